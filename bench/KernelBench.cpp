// The frame kernels on whole frames at 1920 x 1080 and 3840 x 2160, each
// against memcpy of the same bytes (its floor: "<case>/memcpy") and its peer
// library ("<case>/peer"): the fade (ScaleRects) against OpenCV's scaling
// convertTo, the blur (BlurSpans, both passes at the radius of glow 100)
// against single-threaded cv::blur, the clear (the canvas's FillBlack)
// against pixman_fill. Each kernel runs on the analog face as a frame holds
// it (mostly black) and, for the fade and the blur, on a full picture, on
// each instruction set the processor has ("_sse2", "_avx2").
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <string>
#include <utility>

#include "BenchUtil.h"
#include "CairoCanvas.h"
#include "FX.h"

namespace lumenface::bench {
namespace {

struct TFrameCase {
    std::int32_t W, H;
    bool Face;  // the analog face on black, else a full picture
    TSimdPath Path = BestSimdPath();
};

std::vector<std::uint32_t> Picture(const TFrameCase& c) {
    return c.Face ? AnalogFacePicture(c.W, c.H, 33) : TestPicture(c.W, c.H);
}

std::int64_t Pixels(const TFrameCase& c) { return std::int64_t(c.W) * c.H; }

// The radius of glow 100 on a frame Width wide, as the renderer takes it.
std::int32_t Glow100Radius(std::int32_t Width) { return Width * 100 / 3000; }

// The floor: the same bytes copied from another buffer.
void CopyFrame(benchmark::State& State, TFrameCase c) {
    auto To = Picture(c);
    const auto From = TestPicture(c.W, c.H);
    for (auto _ : State) {
        std::memcpy(To.data(), From.data(), To.size() * 4);
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(State.iterations() * Pixels(c));
}

// The fade of afterglow 100 over the whole frame, again and again: a frame
// fades to black after a few dozen rounds, so the picture is put back,
// untimed, every 16th.
void ScaleFrame(benchmark::State& State, TFrameCase c) {
    const auto Original = Picture(c);
    auto Frame = Original;
    const TPixelSurface S{Frame.data(), c.W, c.H, c.W};
    const TRect All{0, 0, c.W, c.H};
    std::int64_t n = 0;
    for (auto _ : State) {
        ScaleRects(S, &All, 1, 100, 150, c.Path);
        benchmark::ClobberMemory();
        if (++n % 16 == 0) {
            State.PauseTiming();
            Frame = Original;
            State.ResumeTiming();
        }
    }
    State.SetItemsProcessed(State.iterations() * Pixels(c));
}

void ScaleOpenCV(benchmark::State& State, TFrameCase c) {
    cv::setNumThreads(1);
    auto Frame = Picture(c);
    cv::Mat M(c.H, c.W, CV_8UC4, Frame.data());
    for (auto _ : State) {
        M.convertTo(M, -1, 100.0 / 150.0);
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(State.iterations() * Pixels(c));
}

// Both passes of the blur of glow 100 over the whole frame; the picture is
// put back, untimed, before each.
void BlurFrame(benchmark::State& State, TFrameCase c) {
    const auto Original = Picture(c);
    auto Frame = Original;
    const TPixelSurface S{Frame.data(), c.W, c.H, c.W};
    const TRect Rows{0, 0, c.W, c.H}, Cols{0, 0, c.H, c.W};
    const std::int32_t r = Glow100Radius(c.W);
    TBlurBuffers Buffers;
    Buffers.Path = c.Path;
    for (auto _ : State) {
        BlurSpans(S, &Rows, 1, r, &Cols, 1, r, Buffers);
        benchmark::ClobberMemory();
        State.PauseTiming();
        Frame = Original;
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * Pixels(c));
}

void BlurOpenCV(benchmark::State& State, TFrameCase c) {
    cv::setNumThreads(1);
    const auto Original = Picture(c);
    auto Frame = Original;
    cv::Mat M(c.H, c.W, CV_8UC4, Frame.data());
    const int D = 2 * Glow100Radius(c.W) + 1;
    for (auto _ : State) {
        cv::blur(M, M, cv::Size(D, D), cv::Point(-1, -1), cv::BORDER_CONSTANT);
        benchmark::ClobberMemory();
        State.PauseTiming();
        Frame = Original;
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * Pixels(c));
}

void ClearFrame(benchmark::State& State, TFrameCase c) {
    auto Frame = Picture(c);
    TCairoCanvas Canvas(c.W, c.H, Frame.data());
    for (auto _ : State) {
        Canvas.FillBlack({0, 0, c.W, c.H});
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(State.iterations() * Pixels(c));
}

void ClearPixman(benchmark::State& State, TFrameCase c) {
    auto Frame = Picture(c);
    for (auto _ : State) {
        pixman_fill(Frame.data(), c.W, 32, 0, 0, c.W, c.H, 0);
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(State.iterations() * Pixels(c));
}

const bool Registered = [] {
    using TRun = void (*)(benchmark::State&, TFrameCase);
    const std::pair<const char*, TFrameCase> Sizes[] = {
        {"1080_face", {1920, 1080, true}}, {"1080_full", {1920, 1080, false}},
        {"4K_face", {3840, 2160, true}}, {"4K_full", {3840, 2160, false}},
    };
    const std::tuple<const char*, TRun, TRun> Kernels[] = {
        {"Kernel/Scale", ScaleFrame, ScaleOpenCV},
        {"Kernel/Blur_glow100", BlurFrame, BlurOpenCV},
        {"Kernel/Clear", ClearFrame, ClearPixman},
    };
    // The fade and the blur on each instruction set the processor has.
    const std::pair<const char*, TSimdPath> Paths[] = {
        {"", TSimdPath::Plain}, {"_sse2", TSimdPath::Sse2}, {"_avx2", TSimdPath::Avx2}};
    for (const auto& [Kernel, Ours, Peer] : Kernels)
        for (auto [Size, c] : Sizes)
            for (const auto& [PathName, Path] : Paths) {
                if (!CanRun(Path) || (Ours == ClearFrame && Path != BestSimdPath())) continue;
                if (Ours == ClearFrame && !c.Face) continue;  // a clear does not read the picture
                c.Path = Path;
                // The clear is the canvas's memset: one path, no suffix.
                const std::string Name = std::string(Kernel) + (Ours == ClearFrame ? "" : PathName) + "/" + Size;
                benchmark::RegisterBenchmark((Name + "/ours").c_str(), Ours, c)->Unit(benchmark::kMicrosecond);
                benchmark::RegisterBenchmark((Name + "/memcpy").c_str(), CopyFrame, c)->Unit(benchmark::kMicrosecond);
                benchmark::RegisterBenchmark((Name + "/peer").c_str(), Peer, c)->Unit(benchmark::kMicrosecond);
            }
    return true;
}();

}  // namespace
}  // namespace lumenface::bench
