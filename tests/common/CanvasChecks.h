// Checks every canvas backend must pass, shared by the tests of each.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "Canvas.h"
#include "DrawnArea.h"

namespace lumenface::test {

// Every pixel that draw() makes non-black lies in the boxes the canvas then
// hands over, and taking them forgets them. The frame is made black first
// straight in its pixels, so that nothing is noted for it.
template <typename TDraw>
void ExpectDrawnAreaHoldsWhatIsDrawn(TCanvas& canvas, const char* what, TDraw draw) {
    canvas.Flush();
    const TPixelSurface s = canvas.Surface();
    std::fill(s.Bits, s.Bits + static_cast<std::size_t>(s.Stride) * s.Height, 0u);
    TDrawnArea ignored;
    canvas.TakeDrawnArea(ignored);
    draw();
    canvas.Flush();
    TDrawnArea area;
    canvas.TakeDrawnArea(area);
    int changed = 0;
    for (int y = 0; y < s.Height; ++y)
        for (int x = 0; x < s.Width; ++x) {
            if (s.Bits[static_cast<std::size_t>(y) * s.Stride + x] == 0) continue;
            ++changed;
            const bool held = std::any_of(area.Boxes().begin(), area.Boxes().end(), [&](const TRect& b) {
                return x >= b.Left && x < b.Right && y >= b.Top && y < b.Bottom;
            });
            ASSERT_TRUE(held) << what << ": pixel " << x << "," << y;
        }
    EXPECT_GT(changed, 0) << what;
    TDrawnArea again;
    canvas.TakeDrawnArea(again);
    EXPECT_TRUE(again.IsEmpty()) << what << ": taking forgets";
}

}  // namespace lumenface::test
