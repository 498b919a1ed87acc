// The twin check every canvas backend must pass, shared by the tests of
// each: a renderer that draws its frames in part where it can gives, frame
// by frame, the pixels of a twin with its own frame buffer that draws every
// frame whole (the face drawing straight onto its canvas), and every pixel
// that changed from the frame before lies in the changed area it names.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "Canvas.h"
#include "Clock.h"
#include "DrawnArea.h"
#include "FaceFactory.h"
#include "Locale.h"

namespace lumenface::test {

struct TTwinCase {
    std::int32_t Glow, Afterglow;
    bool Date, Seconds;
    std::int32_t Width, Height;
};

inline std::ostream& operator<<(std::ostream& out, const TTwinCase& c) {
    return out << "glow " << c.Glow << " afterglow " << c.Afterglow << (c.Date ? " date" : " no date")
               << (c.Seconds ? " seconds " : " no seconds ") << c.Width << "x" << c.Height;
}

// Glow 0, 25 and 100, afterglow 0 and 50, the date and the seconds on and
// off, each in one of a few sizes (landscape, portrait, a preview, tiles
// cut by the frame's edges).
inline std::vector<TTwinCase> TwinCases() {
    const std::int32_t sizes[][2] = {{320, 200}, {200, 320}, {152, 112}, {37, 23}, {400, 250}};
    std::vector<TTwinCase> cases;
    for (std::int32_t glow : {0, 25, 100})
        for (std::int32_t afterglow : {0, 50})
            for (bool date : {false, true})
                for (bool seconds : {true, false}) {
                    const auto& size = sizes[cases.size() % std::size(sizes)];
                    cases.push_back({glow, afterglow, date, seconds, size[0], size[1]});
                }
    return cases;
}

constexpr int TwinFrames = 320;

// The clock's moves: mostly a frame period, now and then a second, a
// minute, or hours at once, and late in the run on to just before midnight,
// past which the date turns.
inline void StepTwinClock(TFixedClock& clock, int frame) {
    const std::uint16_t hour = clock.Time.Hour;
    if (frame == 230) {
        clock.Time.Hour = 23, clock.Time.Minute = 59, clock.Time.Second = 58, clock.Time.Milliseconds = 300;
        return;
    }
    if (frame % 97 == 96) clock.Advance(3 * 3600 * 1000 + 17 * 60 * 1000 + 300);
    else if (frame % 41 == 40) clock.Advance(59 * 1000);
    else if (frame % 13 == 12) clock.Advance(1000);
    else clock.Advance(200);
    if (clock.Time.Hour < hour) {  // past midnight: the next day
        ++clock.Time.Day;
        clock.Time.DayOfWeek = static_cast<std::uint16_t>((clock.Time.DayOfWeek + 1) % 7);
    }
}

// The first pixel where the frames differ that no box holds, as text.
inline std::string OutsideChanges(const std::vector<std::uint32_t>& before, const std::uint32_t* now,
                                  std::int32_t width, std::int32_t height, const TDrawnArea& changed) {
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
            if (before[i] == now[i]) continue;
            const auto& boxes = changed.Boxes();
            const bool held = std::any_of(boxes.begin(), boxes.end(), [&](const TRect& b) {
                return x >= b.Left && x < b.Right && y >= b.Top && y < b.Bottom;
            });
            if (!held) return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    return "";
}

// Paints `frames` frames of every face in part and whole through the
// canvases, each copied to the target (the canvases' kind, the case's
// size), comparing each; for each face, at least minimumInPart of them must
// have been drawn in part. Frames start at `start`.
inline void ExpectFramesDrawnInPartEqualWhole(TCanvasFactory& canvases, TLocale& locale, TCopyTarget target,
                                              const TTwinCase& c, int minimumInPart, int frames = TwinFrames,
                                              TSystemTime start = {2026, 3, 5, 6, 14, 23, 55, 100}) {
    const TRect rect{0, 0, c.Width, c.Height};
    const std::size_t pixels = std::size_t(c.Width) * std::size_t(c.Height);
    std::vector<std::uint32_t> before(pixels);
    for (std::int32_t kind : {0, 1, 2}) {
        const TClockSettings settings{kind, c.Date, c.Seconds, c.Glow, c.Afterglow, RGB(40, 255, 90)};
        TFixedClock clock{start};
        auto parts = CreateClockRenderer(settings, rect, {canvases, locale, clock});
        auto whole = CreateClockRenderer(settings, rect, {canvases, locale, clock});
        whole->DrawsChangesOnly = false;
        int inPart = 0;
        for (int frame = 0; frame < frames; ++frame) {
            std::copy(parts->FrameBits, parts->FrameBits + pixels, before.begin());
            parts->Paint(target);
            whole->Paint(target);
            const std::string at = "face " + std::to_string(kind) + " frame " + std::to_string(frame);
            const auto diff = std::mismatch(parts->FrameBits, parts->FrameBits + pixels, whole->FrameBits);
            ASSERT_TRUE(diff.first == parts->FrameBits + pixels)
                << at << ": pixel " << (diff.first - parts->FrameBits) % c.Width << ", "
                << (diff.first - parts->FrameBits) / c.Width << " is " << std::hex << *diff.first
                << " drawn in part and " << *diff.second << " drawn whole";
            if (parts->LastFrameKind() == TFrameKind::InPart) ++inPart;
            TDrawnArea changed;
            if (frame > 0 && parts->ChangedArea(changed)) {
                ASSERT_EQ(OutsideChanges(before, parts->FrameBits, c.Width, c.Height, changed), "")
                    << at << " changed outside its changed area";
            }
            StepTwinClock(clock, frame);
        }
        EXPECT_GE(inPart, minimumInPart) << "face " << kind << " drawn in part";
    }
}

// Frames in part need a black start; in a small frame, or one with the
// widest glow, the tiles to draw again soon cover most of it and many
// frames are drawn whole; so are those a date line near what moves
// takes in.
inline int MinimumInPart(const TTwinCase& c) {
    if (c.Afterglow != 0) return 0;
    return c.Width >= 300 && c.Glow < 100 ? TwinFrames / 20 : 5;
}

}  // namespace lumenface::test
