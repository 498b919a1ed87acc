// The clock base drawn through the cairo canvas: caption and date measured
// from the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CairoCanvas.h"
#include "Clock.h"
#include "IcuLocale.h"
#include "Publisher.h"
#include "Renderer.h"

namespace lumenface {
namespace {

// Draws the clock's caption and date line into an in-memory frame and checks their place, colour
// and text by reading pixels back. A fixture holds a settable clock, a recording locale and a
// renderer; its helper fills the frame with gray, draws the face and copies the result to a screen
// buffer, which the measuring helpers scan. Expected sizes come from measuring the same strings in
// the same font on a separate canvas. A parameterised test at the end ties the font size to the
// frame height.
constexpr std::uint32_t Gray = 0x00404040;
constexpr std::uint32_t YellowPixel = 0x00FFFF00;

// ICU's en_US formats, remembering which times the renderer asked for.
class TRecordingLocale : public TLocale {
public:
    // Only the long date is recorded, so the length of Asked is the number of date lines drawn so
    // far.
    std::string LongDate(const TSystemTime& t) override {
        Asked.push_back(t);
        return Icu.LongDate(t);
    }
    std::string ShortTime(const TSystemTime& t) override { return Icu.ShortTime(t); }
    std::string LongTime(const TSystemTime& t) override { return Icu.LongTime(t); }
    std::vector<TSystemTime> Asked;
    TIcuLocale Icu{"en_US"};
};

// The text cell a string gets in the caption font of a frame height.
TSize CaptionCell(std::int32_t frameHeight, const std::string& text) {
    // One pixel is enough, because the canvas only measures text. The font comes from the
    // renderer's own description, so the expected cell follows any change to it.
    TCairoCanvas canvas(1, 1);
    const TCanvasObject font = canvas.CreateFont(TClockBitmapRenderer::CaptionFontDesc(frameHeight));
    canvas.SelectObject(font);
    return canvas.TextExtent(text);
}

// The start values lose to the first pixel that is compared: a lone pixel at (10, 4) gives 10, 4,
// 11, 5. With an exclusive right edge, Right - Left is the width.
struct TBox {
    int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;  // exclusive right and bottom
    bool Empty() const { return Right < 0; }
};

struct ClockBase : ::testing::Test {
    static constexpr int W = 640, H = 360;
    TCairoCanvasFactory Canvases;
    TRecordingLocale Locale;
    TFixedClock Clock{TSystemTime{2026, 12, 1, 21, 13, 5, 9, 0}};
    // Members initialise in declaration order, so the three services must stay above the renderer
    // that receives them, and Screen above Target, which keeps its data pointer. Resizing Screen
    // would leave that pointer dangling.
    TClockBitmapRenderer Renderer{TRect{0, 0, W, H}, TRenderServices{Canvases, Locale, Clock}};
    std::vector<std::uint32_t> Screen = std::vector<std::uint32_t>(W * H, Gray);
    TPixelSurface Target{Screen.data(), W, H, W};

    // DrawFace over a gray frame, so the opaque black cells show.
    void DrawOnGray() {
        // The fill writes straight to the frame and must come before DrawFace. Paint is bypassed
        // because it clears to black, which would hide the edges of the black text cells.
        std::fill(Renderer.FrameBits, Renderer.FrameBits + W * H, Gray);
        Renderer.DrawFace();
        Renderer.MemDC->CopyTo(&Target, 0, 0);
    }
    std::uint32_t At(int x, int y) const { return Screen[y * W + x]; }
    // The bounding box of the pixels that are not gray within [x0, x1).
    TBox Changed(int x0, int x1) const {
        TBox box;
        for (int y = 0; y < H; ++y)
            for (int x = x0; x < x1; ++x)
                if (At(x, y) != Gray) {
                    box.Left = std::min(box.Left, x), box.Top = std::min(box.Top, y);
                    box.Right = std::max(box.Right, x + 1), box.Bottom = std::max(box.Bottom, y + 1);
                }
        return box;
    }
    // Every pixel of the box is yellow at some coverage over black.
    void ExpectYellowOnBlack(const TBox& box, const char* what) const {
        // Coverage scales red and green together and leaves blue at 0, so 0x00808000 passes and
        // counts as strong (128), and plain black passes too. An empty box skips the loops and
        // then fails both ink counts.
        int full = 0, strong = 0;
        for (int y = box.Top; y < box.Bottom; ++y)
            for (int x = box.Left; x < box.Right; ++x) {
                const std::uint32_t p = At(x, y);
                // The unmasked shift also requires the top byte to be 0. A failure leaves only
                // this helper, and the calling test goes on.
                ASSERT_TRUE((p & 0xFF) == 0 && (p >> 16) == ((p >> 8) & 0xFF))
                    << what << ": not yellow over black at " << x << "," << y << ": " << std::hex << p;
                full += p == YellowPixel;
                strong += (p >> 16) >= 128;
            }
        EXPECT_GT(full, 0) << what << ": no fully covered yellow pixel";
        EXPECT_GT(strong, 40) << what << ": hardly any ink";
    }
};

TEST_F(ClockBase, CaptionIsYellowOnBlackFiveFromTheLowerRight) {
    DrawOnGray();
    const TSize cell = CaptionCell(H, PublisherUrl);
    const TBox box = Changed(0, W);
    // A cell of 100 by 13, for example, would span x 535 to 635 and y 342 to 355.
    EXPECT_EQ(box.Left, W - cell.Cx - 5);
    EXPECT_EQ(box.Top, H - cell.Cy - 5);
    EXPECT_EQ(box.Right, W - 5);
    EXPECT_EQ(box.Bottom, H - 5);
    // The bounding box proves only the extremes; this loop shows that no gray is left inside the
    // cell.
    for (int y = box.Top; y < box.Bottom; ++y)
        for (int x = box.Left; x < box.Right; ++x) ASSERT_NE(At(x, y), Gray) << "cell not opaque";
    ExpectYellowOnBlack(box, "caption");
    EXPECT_TRUE(Locale.Asked.empty()) << "no date line without DisplayDate";
}

TEST_F(ClockBase, DateLineSharesTheCaptionsTopAndStartsAtFive) {
    Renderer.DisplayDate = true;
    // Paint is not called here, so the time the date line reads has to be set by hand.
    Renderer.FrameTime = SystemTimeToDate(Clock.Time);
    DrawOnGray();
    const TSize caption = CaptionCell(H, PublisherUrl);
    const TSize date = CaptionCell(H, "Monday, December 21, 2026");
    // Splitting at x = 320 separates the two texts, which works only while neither crosses the
    // middle.
    const TBox left = Changed(0, W / 2);
    EXPECT_EQ(left.Left, 5);
    EXPECT_EQ(left.Top, H - caption.Cy - 5);
    EXPECT_EQ(left.Right, 5 + date.Cx);
    EXPECT_EQ(left.Bottom, H - 5);
    ExpectYellowOnBlack(left, "date");
    const TBox right = Changed(W / 2, W);
    EXPECT_EQ(right.Top, left.Top);
    EXPECT_EQ(right.Right, W - 5);
}

TEST_F(ClockBase, StateAndObjectsAreRestoredAfterDrawing) {
    auto* canvas = dynamic_cast<TCairoCanvas*>(Renderer.MemDC.get());
    ASSERT_NE(canvas, nullptr);
    const TCanvasObject font = canvas->SelectedFont();
    Renderer.DisplayDate = true;
    DrawOnGray();
    // The second pass shows that repeated drawing neither adds live objects nor leaves another
    // font selected.
    DrawOnGray();
    EXPECT_EQ(canvas->SelectedFont(), font);
    EXPECT_EQ(canvas->LiveObjects(), 1) << "only the caption font lives";
    EXPECT_EQ(canvas->FontMetrics(Renderer.CaptionFont).Family, "Liberation Sans");
}

TEST_F(ClockBase, PaintCopiesTheFrameWithTheCaption) {
    Renderer.Paint(&Target);
    const TSize cell = CaptionCell(H, PublisherUrl);
    // Paint clears to black first: the caption's glyphs are the only colour.
    int yellow = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::uint32_t p = At(x, y);
            // Screen starts gray, so if Paint copied nothing, the first pixel would already fail
            // the position check below.
            if (p == 0) continue;
            ASSERT_TRUE(x >= W - cell.Cx - 5 && x < W - 5 && y >= H - cell.Cy - 5 && y < H - 5)
                << "colour outside the caption cell at " << x << "," << y;
            yellow += p == YellowPixel;
        }
    EXPECT_GT(yellow, 0);
}

TEST_F(ClockBase, DateChangesAtLocalMidnightFromTheFrameTime) {
    Renderer.DisplayDate = true;
    const TSize caption = CaptionCell(H, PublisherUrl);
    // Reads whatever Screen holds at the call, so it has to run before the next Paint overwrites
    // it. The date starts at x = 5, hence the subtraction.
    const auto dateWidth = [&] {
        const TBox box = Changed(0, W / 2);
        EXPECT_EQ(box.Top, H - caption.Cy - 5);
        return box.Right - 5;
    };

    Clock.Time = {2026, 12, 1, 21, 23, 59, 59, 900};
    Renderer.Paint(&Target);
    Clock.Time = {2026, 12, 1, 21, 0, 0, 0, 0};  // a later clock reading is not used
    // Paint has set the frame time; drawing again over gray makes the cell measurable and asks the
    // locale a second time.
    std::fill(Renderer.FrameBits, Renderer.FrameBits + W * H, Gray);
    Renderer.DrawFace();
    Renderer.MemDC->CopyTo(&Target, 0, 0);
    const int before = dateWidth();

    Clock.Time = {2026, 12, 2, 22, 0, 0, 0, 100};
    Renderer.Paint(&Target);
    std::fill(Renderer.FrameBits, Renderer.FrameBits + W * H, Gray);
    Renderer.DrawFace();
    Renderer.MemDC->CopyTo(&Target, 0, 0);
    const int after = dateWidth();

    // Two draws per day, by Paint and by DrawFace, make four requests. The assertion stops the
    // test before the indexing below could run past the end.
    ASSERT_EQ(Locale.Asked.size(), 4u);
    for (int i : {0, 1}) EXPECT_EQ(Locale.Asked[i].Day, 21) << i;
    for (int i : {2, 3}) EXPECT_EQ(Locale.Asked[i].Day, 22) << i;
    // Days count from Sunday as 0, so 2 is Tuesday.
    EXPECT_EQ(Locale.Asked[3].DayOfWeek, 2);
    EXPECT_EQ(before, CaptionCell(H, "Monday, December 21, 2026").Cx);
    EXPECT_EQ(after, CaptionCell(H, "Tuesday, December 22, 2026").Cx);
}

// An EmSize of 0 marks the case where the font falls back to its default size.
struct THeightCase {
    std::int32_t FrameHeight;
    std::int32_t FontHeight;
    double EmSize;
};

class CaptionFontHeight : public ::testing::TestWithParam<THeightCase> {};

TEST_P(CaptionFontHeight, FollowsTheFrameHeight) {
    const THeightCase& p = GetParam();
    const TFontDesc desc = TClockBitmapRenderer::CaptionFontDesc(p.FrameHeight);
    EXPECT_EQ(desc.Height, p.FontHeight);
    TCairoCanvas canvas(1, 1);
    const TCanvasObject font = canvas.CreateFont(desc);
    ASSERT_NE(font, 0u);
    const TFontMetrics metrics = canvas.FontMetrics(font);
    EXPECT_EQ(metrics.Family, "Liberation Sans");
    if (p.EmSize > 0) {
        EXPECT_DOUBLE_EQ(metrics.EmSize, p.EmSize);
    } else {
        EXPECT_EQ(metrics.Ascent + metrics.Descent, 16) << "the default size";
    }
}

// The expected heights are the frame height divided by 32, truncated and negated: 1080 / 32 =
// 33.75 gives -33, and 112 / 32 = 3.5 gives -3. Frames of 31 and 32 sit on either side of the step
// from 0 to -1.
INSTANTIATE_TEST_SUITE_P(Frames, CaptionFontHeight,
                         ::testing::Values(THeightCase{1080, -33, 33}, THeightCase{112, -3, 3},
                                           THeightCase{31, 0, 0}, THeightCase{32, -1, 1}));

}  // namespace
}  // namespace lumenface
