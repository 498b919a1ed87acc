// A renderer that draws its frames in part where it can, beside a twin with
// its own frame buffer that draws every frame whole (the face drawing
// straight onto its canvas): the cases, the clock's moves and one frame's
// comparison, shared by the twin tests (TwinFrameChecks.h) and the frames
// fuzz target. No test framework here.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "Canvas.h"
#include "Clock.h"
#include "DrawnArea.h"
#include "Renderer.h"
#include "TileSet.h"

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

// Glow 0, 25 and 100, afterglow 0, 50 and 100, the date and the seconds on and
// off, each in one of a few sizes (landscape, portrait, a preview, tiles
// cut by the frame's edges); afterglow 100 after the rest, so that the
// others keep their sizes.
inline std::vector<TTwinCase> TwinCases() {
    const std::int32_t sizes[][2] = {{256, 160}, {160, 256}, {152, 112}, {37, 23}, {240, 150}};
    std::vector<TTwinCase> cases;
    for (const auto& afterglows : {std::vector<std::int32_t>{0, 50}, std::vector<std::int32_t>{100}})
        for (std::int32_t glow : {0, 25, 100})
            for (std::int32_t afterglow : afterglows)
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

// Whether the renderer's last frame names a changed area that leaves out
// at least one pixel of the frame: a frame the host need not copy whole.
inline bool NamesLessThanTheFrame(const TBitmapRenderer& r) {
    TDrawnArea changed;
    if (!r.ChangedArea(changed)) return false;
    std::vector<std::uint8_t> inside(std::size_t(r.Width) * std::size_t(r.Height), 0);
    for (const TRect& box : changed.Boxes()) {
        const TRect b = Intersection(box, {0, 0, r.Width, r.Height});
        for (std::int32_t y = b.Top; y < b.Bottom; ++y)
            std::fill_n(inside.begin() + std::ptrdiff_t(y) * r.Width + b.Left, std::max(b.Right - b.Left, 0), 1);
    }
    return std::find(inside.begin(), inside.end(), 0) != inside.end();
}

// With afterglow faded in tiles, the changed area names the tiles that
// really changed: the first of its tiles (TTileSet's) where no pixel
// changed, as text.
inline std::string UnchangedTileNamed(const std::vector<std::uint32_t>& before, const TBitmapRenderer& r) {
    TDrawnArea changed;
    if (!r.ChangedArea(changed)) return "no changed area";
    const std::int32_t size = TTileSet::DefaultTileSize;
    for (const TRect& box : changed.Boxes())
        for (std::int32_t top = box.Top; top < box.Bottom; top += size)
            for (std::int32_t left = box.Left; left < box.Right; left += size) {
                bool any = false;
                for (std::int32_t y = top; y < std::min(top + size, box.Bottom) && !any; ++y)
                    for (std::int32_t x = left; x < std::min(left + size, box.Right) && !any; ++x) {
                        const std::size_t i = std::size_t(y) * std::size_t(r.Width) + std::size_t(x);
                        any = before[i] != r.FrameBits[i];
                    }
                if (!any) return "tile (" + std::to_string(left) + ", " + std::to_string(top) + ")";
            }
    return "";
}

// Paints one frame on both renderers (same size, same clock) and returns
// what went wrong: the first pixel where they differ, or one that changed
// from the frame before outside the changed area named. `before` is storage
// for the frame before.
inline std::string PaintTwins(TBitmapRenderer& parts, TBitmapRenderer& whole, TCopyTarget target,
                              std::vector<std::uint32_t>& before) {
    const std::size_t pixels = std::size_t(parts.Width) * std::size_t(parts.Height);
    before.assign(parts.FrameBits, parts.FrameBits + pixels);
    parts.Paint(target);
    whole.Paint(target);
    const auto diff = std::mismatch(parts.FrameBits, parts.FrameBits + pixels, whole.FrameBits);
    if (diff.first != parts.FrameBits + pixels) {
        std::ostringstream out;
        out << "pixel " << (diff.first - parts.FrameBits) % parts.Width << ", "
            << (diff.first - parts.FrameBits) / parts.Width << " is " << std::hex << *diff.first
            << " drawn in part and " << *diff.second << " drawn whole";
        return out.str();
    }
    TDrawnArea changed;
    if (parts.ChangedArea(changed)) {
        const std::string outside = OutsideChanges(before, parts.FrameBits, parts.Width, parts.Height, changed);
        if (!outside.empty()) return "changed outside its changed area at " + outside;
    }
    if (parts.LastFrameKind() == TFrameKind::FadedInPart) {
        const std::string unchanged = UnchangedTileNamed(before, parts);
        if (!unchanged.empty()) return "faded in tiles, named unchanged " + unchanged;
    }
    return "";
}

}  // namespace lumenface::test
