// The date line across local midnight, through the cairo canvas: whether the
// new date is narrower or wider than the old, no pixel of the old text
// stays, with or without glow and afterglow, on every face.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CairoCanvas.h"
#include "Clock.h"
#include "FaceFactory.h"
#include "IcuLocale.h"

namespace lumenface {
namespace {

// Wide enough that no face or its glow comes near the date line.
constexpr std::int32_t W = 1280, H = 400;

struct TMidnight {
    const char* Name;
    TSystemTime Before;  // 23:59:58 on the old date
    TSystemTime After;   // the new date at 00:00:00
    bool Narrows;        // the old text reaches past the new one's cell
};

// en_US long dates: "Thursday, December 31, 2026" gives way to the
// narrower "Friday, January 1, 2027", which gives way to the wider
// "Saturday, January 2, 2027".
const TMidnight Midnights[] = {
    {"narrower", {2026, 12, 4, 31, 23, 59, 58, 0}, {2027, 1, 5, 1, 0, 0, 0, 0}, true},
    {"wider", {2027, 1, 5, 1, 23, 59, 58, 0}, {2027, 1, 6, 2, 0, 0, 0, 0}, false},
};

// The box the date line draws in, its opaque cell and its glyphs, in a
// frame of the renderer.
TRect DateBox(TClockBitmapRenderer& renderer, TLocale& locale, const TSystemTime& t) {
    TCanvas& dc = *renderer.MemDC;
    const TSavedState saved(dc);
    dc.SelectObject(renderer.CaptionFont);
    dc.SetBkMode(TBkMode::Opaque);
    const std::string text = locale.LongDate(t);
    const TSize caption = dc.TextExtent(PublisherUrl);
    const TSize date = dc.TextExtent(text);
    const std::int32_t top = H - caption.Cy - 5;
    const TRect cell{5, top, 5 + date.Cx, top + date.Cy};
    TRect glyphs{};
    EXPECT_TRUE(dc.TextBox(5, top, text, glyphs));
    return BoundingBox(cell, glyphs);
}

// The first pixel of the date line's band, left quarter of the frame, where the
// frame differs from the twin without a date outside the box, as text.
std::string DifferenceOutside(const std::uint32_t* dated, const std::uint32_t* plain, const TRect& band,
                              const TRect& box) {
    for (std::int32_t y = band.Top; y < band.Bottom; ++y)
        for (std::int32_t x = band.Left; x < band.Right; ++x) {
            const bool inBox = x >= box.Left && x < box.Right && y >= box.Top && y < box.Bottom;
            const std::size_t i = std::size_t(y) * W + std::size_t(x);
            if (!inBox && dated[i] != plain[i]) return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    return "";
}

class DateLine : public ::testing::Test {
protected:
    TCairoCanvasFactory Canvases;
    TIcuLocale Locale{"en_US"};
};

// A twin without the date shows what the band holds apart from the date:
// beside the date's own cell the frames must agree once the date changed.
TEST_F(DateLine, NoPixelOfTheOldDateStaysAfterMidnight) {
    for (const TMidnight& m : Midnights)
        for (std::int32_t kind : {0, 1, 2})
            for (std::int32_t glow : {0, 25, 100})
                for (std::int32_t afterglow : {0, 50, 100}) {
                    SCOPED_TRACE(std::string(m.Name) + " face " + std::to_string(kind) + " glow " +
                                 std::to_string(glow) + " afterglow " + std::to_string(afterglow));
                    TFixedClock clock{m.Before};
                    const TRenderServices services{Canvases, Locale, clock};
                    auto dated = CreateClockRenderer({kind, true, true, glow, afterglow, RGB(0, 255, 0)},
                                                     {0, 0, W, H}, services);
                    auto plain = CreateClockRenderer({kind, false, true, glow, afterglow, RGB(0, 255, 0)},
                                                     {0, 0, W, H}, services);
                    std::vector<std::uint32_t> screen(std::size_t(W) * H);
                    TPixelSurface target{screen.data(), W, H, W};
                    const TRect oldBox = DateBox(*dated, Locale, m.Before);
                    const TRect newBox = DateBox(*dated, Locale, m.After);
                    const TRect band{0, oldBox.Top - 2, W / 4, oldBox.Bottom + 2};
                    bool crossed = false;
                    for (int frame = 0; frame < 20; ++frame) {
                        dated->Paint(&target);
                        plain->Paint(&target);
                        const TRect& box = crossed ? newBox : oldBox;
                        ASSERT_EQ(DifferenceOutside(dated->FrameBits, plain->FrameBits, band, box), "")
                            << "frame " << frame << (crossed ? " after" : " before") << " midnight";
                        if (!crossed && m.Narrows) {
                            // The case shows the fault: the old text reaches past the new box.
                            ASSERT_NE(DifferenceOutside(dated->FrameBits, plain->FrameBits, band, newBox), "");
                        }
                        clock.Advance(200);
                        if (!crossed && clock.Time.Hour == 0) {
                            const TSystemTime t = clock.Time;
                            clock.Time = m.After;
                            clock.Time.Milliseconds = t.Milliseconds;
                            clock.Time.Second = t.Second;
                            crossed = true;
                        }
                    }
                    ASSERT_TRUE(crossed);
                }
}

}  // namespace
}  // namespace lumenface
