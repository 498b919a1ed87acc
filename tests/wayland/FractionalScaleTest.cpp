// The Wayland host on KWin, which offers fractional scale: at 1.5 the saver
// and the window draw their frames at 1.5 times their logical size, shown
// through a viewport of the logical size, and their pictures on the output
// are the clock drawn at the device size itself, as sharp as at scale 1; at
// scale 1 the same holds at the logical size.
#include <gtest/gtest.h>

#include <signal.h>

#include <cmath>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "HostChecks.h"
#include "KWinSession.h"

namespace lumenface::wayland {
namespace {

namespace fs = std::filesystem;
using e2e::RunCommand;
using e2e::TProcess;
using e2e::WaitUntil;
using namespace std::chrono_literals;
using linuxhost::FaceColorOption;
using linuxhost::FaceProblem;

constexpr auto Generous = 60s;  // an upper bound on a busy machine, never a wait
constexpr int LogicalWidth = 1280;
constexpr int LogicalHeight = 720;
constexpr int WindowWidth = 960;  // the window's own size, which KWin leaves it
constexpr int WindowHeight = 540;

// The clock of width x height as the core draws it (lumenface-snap, the
// host's settings), a second before or after the host's: the dial's dots
// and their glow stand still.
std::optional<TPicture> DrawnClock(const fs::path& dir, int width, int height) {
    const fs::path file = dir / "drawn.png";
    const auto result = RunCommand({LUMENFACE_SNAP_PATH, "--face", "analog", "--color", FaceColorOption, "--size",
                                    std::to_string(width) + "x" + std::to_string(height), "--out", file.string()});
    if (result.ExitCode != 0) return std::nullopt;
    return ReadPng(file);
}

// Of the pixels the drawn clock lights, the share the picture shows exactly
// so: most of them at the device resolution (all but the hands and the
// caption's time), next to none drawn at another size and rescaled.
double ShareAsDrawn(const TPicture& picture, const TPicture& drawn) {
    if (picture.Width != drawn.Width || picture.Height != drawn.Height) return 0;
    std::size_t lit = 0, same = 0;
    for (std::size_t i = 0; i < drawn.Pixels.size(); ++i) {
        if (drawn.Pixels[i] == 0) continue;
        ++lit;
        if (picture.Pixels[i] == drawn.Pixels[i]) ++same;
    }
    return lit ? static_cast<double>(same) / static_cast<double>(lit) : 0;
}

// The sizes of the shared-memory buffers the client made (in order) and the
// viewport destinations it set, from its protocol log (WAYLAND_DEBUG).
struct TSizes {
    std::vector<std::pair<int, int>> Buffers;
    std::set<std::pair<int, int>> Destinations;
    std::set<int> BufferScales;
};

TSizes ReadSizes(const std::string& log) {
    static const std::regex buffer(R"(-> wl_shm_pool@\d+\.create_buffer\(new id wl_buffer@\d+, \d+, (\d+), (\d+),)");
    static const std::regex destination(R"(-> wp_viewport@\d+\.set_destination\((-?\d+), (-?\d+)\))");
    static const std::regex scale(R"(-> wl_surface@\d+\.set_buffer_scale\((\d+)\))");
    TSizes sizes;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, buffer)) sizes.Buffers.push_back({std::stoi(m[1]), std::stoi(m[2])});
        if (std::regex_search(line, m, destination)) sizes.Destinations.insert({std::stoi(m[1]), std::stoi(m[2])});
        if (std::regex_search(line, m, scale)) sizes.BufferScales.insert(std::stoi(m[1]));
    }
    return sizes;
}

struct TScaleCase {
    const char* Name;
    double Scale;
    bool Saver;  // the saver's layer surface, else the window
};
void PrintTo(const TScaleCase& c, std::ostream* out) { *out << c.Name; }

class FractionalScale : public ::testing::TestWithParam<TScaleCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(LUMENFACE_HOST_PATH)) << LUMENFACE_HOST_PATH << " was not built";
        KWin = std::make_unique<TKWinSession>(LogicalWidth, LogicalHeight, GetParam().Scale);
        ASSERT_EQ(KWin->Problem(), "");
        Config.emplace("XDG_CONFIG_HOME", (KWin->Dir / "config-home").c_str());
    }
    void TearDown() override {
        Host.reset();
        Config.reset();
        KWin.reset();
    }

    std::unique_ptr<TKWinSession> KWin;
    std::optional<TScopedEnv> Config;
    std::optional<TProcess> Host;
};

TEST_P(FractionalScale, FramesAreDrawnAtTheDeviceSizeAndShownAtTheLogicalSize) {
    const TScaleCase& c = GetParam();
    const int logicalWidth = c.Saver ? LogicalWidth : WindowWidth;
    const int logicalHeight = c.Saver ? LogicalHeight : WindowHeight;
    const int width = static_cast<int>(std::lround(logicalWidth * c.Scale));
    const int height = static_cast<int>(std::lround(logicalHeight * c.Scale));
    {
        TScopedEnv debug("WAYLAND_DEBUG", "client");
        std::vector<std::string> args{LUMENFACE_HOST_PATH, "--face", "analog", "--color", FaceColorOption};
        if (c.Saver) args.insert(args.begin() + 1, "--fullscreen");
        Host.emplace(args);
    }
    ASSERT_TRUE(Host->Started());
    const std::optional<TPicture> drawn = DrawnClock(KWin->Dir, width, height);
    ASSERT_TRUE(drawn) << "lumenface-snap failed";
    std::string problem = "nothing captured";
    double share = 0;
    WaitUntil(
        [&] {
            const std::optional<TPicture> shot = c.Saver ? KWin->Shot() : KWin->ActiveWindowShot();
            if (!shot) problem = "the screen cannot be read";
            else if (shot->Width != width || shot->Height != height)
                problem = "the picture is " + std::to_string(shot->Width) + " x " + std::to_string(shot->Height);
            else {
                problem = FaceProblem(*shot, TRect{0, 0, width, height});
                share = ShareAsDrawn(*shot, *drawn);
            }
            return (problem.empty() && share >= 0.8) || !Host->Running();
        },
        Generous, 100ms);
    EXPECT_EQ(problem, "") << Host->Output();
    EXPECT_GE(share, 0.8) << "the lit pixels are not those of the clock drawn at " << width << " x " << height;

    Host->Signal(SIGTERM);
    ASSERT_EQ(Host->Wait(Generous), 0) << Host->Output();
    // The compositor may prefer another scale before the surface is on its
    // output (KWin says 1 until then): the last pair of buffers is the
    // frames' at the scale it prefers there.
    const TSizes sizes = ReadSizes(Host->Output());
    ASSERT_GE(sizes.Buffers.size(), 2u);
    const std::pair<int, int> device{width, height};
    EXPECT_EQ(sizes.Buffers.back(), device);
    EXPECT_EQ(sizes.Buffers[sizes.Buffers.size() - 2], device);
    EXPECT_EQ(sizes.Destinations, (std::set<std::pair<int, int>>{{logicalWidth, logicalHeight}}));
    for (const int scale : sizes.BufferScales) EXPECT_EQ(scale, 1) << "a buffer scale beside the viewport";
}

INSTANTIATE_TEST_SUITE_P(Surfaces, FractionalScale,
                         ::testing::Values(TScaleCase{"SaverAtOneAndAHalf", 1.5, true},
                                           TScaleCase{"WindowAtOneAndAHalf", 1.5, false},
                                           TScaleCase{"SaverAtOne", 1, true},
                                           TScaleCase{"WindowAtOne", 1, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace lumenface::wayland
