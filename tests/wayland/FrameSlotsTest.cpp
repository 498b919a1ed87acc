// The buffers of the Wayland host's clock: whichever buffer takes a frame,
// however many frames it missed while the compositor held it, it then holds
// exactly the renderer's picture, having copied only the tiles it lacked.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "CairoCanvas.h"
#include "Clock.h"
#include "FramePainter.h"
#include "FrameSlots.h"
#include "IcuLocale.h"
#include "Settings.h"
#include "TileCover.h"

namespace lumenface {
namespace {

constexpr std::int32_t Width = 320;
constexpr std::int32_t Height = 240;

struct TSettingsCase {
    const char* Name;
    TFaceKind Face;
    std::int32_t Glow;
    std::int32_t Afterglow;
};

class FrameSlots : public ::testing::TestWithParam<TSettingsCase> {};

// Which buffer takes each frame: in turn, one held for a while, at random.
std::vector<std::vector<std::size_t>> Patterns() {
    // The entry at index i is the buffer that takes frame i. In the second pattern buffer 0 takes
    // frames 0 to 4, so buffer 1 starts only at frame 5 and must then hold the whole picture. In
    // the third, buffer 1 takes just the first and the last frame and makes up everything between
    // in one go.
    std::vector<std::vector<std::size_t>> patterns = {
        {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1},
        {0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1},
        {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
    };
    // The fixed seed gives the same mixed pattern in each run, so a failing frame number can be
    // reproduced.
    std::mt19937 random(24);
    std::vector<std::size_t> mixed(40);
    for (std::size_t& slot : mixed) slot = random() % 2;
    patterns.push_back(mixed);
    return patterns;
}

TEST_P(FrameSlots, EveryBufferHoldsTheRenderersPictureOnceItTakesAFrame) {
    const TSettingsCase& c = GetParam();
    TClockSettings settings = DefaultSettings();
    settings.FaceKind = StoredFaceKind(c.Face);
    settings.Glow = c.Glow;
    settings.Afterglow = c.Afterglow;
    settings.DisplaySeconds = true;
    int pattern = 0;
    for (const std::vector<std::size_t>& takers : Patterns()) {
        // Painter, slots and buffers start afresh for each pattern, so nothing caught up on in one
        // can hide a tile missed in the next.
        TCairoCanvasFactory canvases;
        TIcuLocale locale("en_GB");
        TFixedClock clock(TSystemTime{2026, 12, 1, 21, 10, 9, 58, 0});
        TFramePainter painter(settings, Width, Height, canvases, locale, clock);
        TTileCover cover(Width, Height);
        TFrameSlots slots(2, Width, Height, TTileCover::TileSize);
        // Both buffers start with a filler instead of a picture: a tile that CatchUp leaves out
        // keeps it and fails the comparison.
        std::vector<std::vector<std::uint32_t>> buffers(2, std::vector<std::uint32_t>(Width * Height, 0xDEADBEEF));
        for (std::size_t frame = 0; frame < takers.size(); ++frame) {
            clock.Advance(frame % 3 == 2 ? 1000 : 200);
            if (painter.Paint()) {
                // The span lives only in this branch, so Changed must be done with the pointer
                // when it returns.
                const std::span<const TRect> parts = cover.Cover(painter.Changed());
                slots.Changed(&parts);
            } else {
                slots.Changed(nullptr);
            }
            std::vector<std::uint32_t>& buffer = buffers[takers[frame]];
            // The frame is reported to the slots before this, so what the taker lacks includes the
            // frame just painted. The other buffer is not touched and falls further behind until
            // its turn.
            slots.CatchUp(takers[frame], painter.Pixels(), TPixelSurface{buffer.data(), Width, Height, Width});
            const TPixelSurface drawn = painter.Pixels();
            // Taking Width * Height pixels in one run relies on the painter's rows having no gap
            // between them.
            const std::vector<std::uint32_t> expected(drawn.Bits, drawn.Bits + Width * Height);
            ASSERT_TRUE(buffer == expected) << c.Name << ", pattern " << pattern << ", frame " << frame
                                            << ": buffer " << takers[frame] << " differs from the picture";
        }
        ++pattern;
    }
}

INSTANTIATE_TEST_SUITE_P(Faces, FrameSlots,
                         ::testing::Values(TSettingsCase{"analog", TFaceKind::Analog, 25, 0},
                                           TSettingsCase{"analog with afterglow", TFaceKind::Analog, 25, 40},
                                           TSettingsCase{"seven-segment", TFaceKind::SevenSegment, 60, 0},
                                           TSettingsCase{"text", TFaceKind::Text, 25, 0}),
                         [](const auto& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names: seven-segment becomes seven_segment.
                             std::string name = info.param.Name;
                             for (char& ch : name)
                                 if (ch == ' ' || ch == '-') ch = '_';
                             return name;
                         });

}  // namespace
}  // namespace lumenface
