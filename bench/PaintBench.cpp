// Whole frames of each face, timed against the floor every frame must pay:
// one full-frame copy (memcpy of Width x Height pixels) measured in the same
// run. The counter "x_memcpy" is the frame's time over that copy's time,
// each the best of its batches (both buffers warm: the target);
// "x_memcpy_cold" is the same over a copy whose buffers were pushed out of
// the caches first, and "x_memcpy_mean" the mean frame over the warm copy,
// both for reference.
// Arguments of BM_Paint: face kind (0 analog, 1 seven-segment, 2 text),
// width, height, glow, afterglow; seconds shown. Targets: the default
// full-HD frame (glow 25, afterglow 0) within 4x, the 4K frame with glow and
// afterglow 100 within 12x.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "CairoCanvas.h"
#include "Clock.h"
#include "FaceFactory.h"
#include "Locale.h"

namespace lumenface {
namespace {

// Fixed 24-hour formats: the locale's work is not what is measured here.
class TBenchLocale : public TLocale {
public:
    std::string LongDate(const TSystemTime& t) override {
        char text[40];
        std::snprintf(text, sizeof text, "%04u-%02u-%02u", t.Year, t.Month, t.Day);
        return text;
    }
    std::string ShortTime(const TSystemTime& t) override {
        char text[24];
        std::snprintf(text, sizeof text, "%02u:%02u", t.Hour, t.Minute);
        return text;
    }
    std::string LongTime(const TSystemTime& t) override {
        char text[24];
        std::snprintf(text, sizeof text, "%02u:%02u:%02u", t.Hour, t.Minute, t.Second);
        return text;
    }
};

// The clock advances 200 ms per frame, as the saver's timer does, so the
// second hand moves and the afterglow history fills as in a real run.
constexpr std::uint32_t FrameMilliseconds = 200;

// Seconds per full-frame memcpy of width x height pixels: the best of several
// timed batches, so a noisy moment does not inflate the floor.
double MemcpySeconds(std::int32_t width, std::int32_t height) {
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    std::vector<std::uint8_t> from(bytes, 0x5A);
    std::vector<std::uint8_t> to(bytes);
    double best = 1e9;
    for (int batch = 0; batch < 7; ++batch) {
        constexpr int copies = 20;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < copies; ++i) {
            std::memcpy(to.data(), from.data(), bytes);
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count() / copies);
    }
    return best;
}

// The same copy with neither buffer in the caches: before each copy a
// buffer larger than the last-level cache is written. At 1920 x 1080 both
// buffers of the warm copy (8 MB each) fit a 32 MB cache, so the warm floor is
// a cache-to-cache copy, while inside Paint the frame and the target have
// partly left the cache since the last frame. This one shows the other end.
double ColdMemcpySeconds(std::int32_t width, std::int32_t height) {
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    std::vector<std::uint8_t> from(bytes, 0x5A);
    std::vector<std::uint8_t> to(bytes);
    std::vector<std::uint8_t> evict(std::size_t(128) << 20);
    double best = 1e9;
    for (int copy = 0; copy < 7; ++copy) {
        std::memset(evict.data(), copy, evict.size());
        benchmark::ClobberMemory();
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

void BM_Memcpy(benchmark::State& state) {
    const auto width = static_cast<std::int32_t>(state.range(0));
    const auto height = static_cast<std::int32_t>(state.range(1));
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    std::vector<std::uint8_t> from(bytes, 0x5A);
    std::vector<std::uint8_t> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes));
}

// Seconds per frame over the best batch of frames, the statistic the floor
// takes too: on a shared machine a neighbour's burst slows some batches, and
// the best of each side compares the work rather than the moment. A batch is
// one second of the clock, so each holds one move of the second hand, as the
// mean over every frame (kept for reference) does.
class TBestBatch {
public:
    void Count() {
        ++Frames;
        if (++InBatch < BatchFrames) return;
        const auto now = std::chrono::steady_clock::now();
        const std::chrono::duration<double> batch = now - BatchStart;
        Best = std::min(Best, batch.count() / BatchFrames);
        BatchStart = now;
        InBatch = 0;
    }
    // The best batch's, or the mean when no batch was completed.
    double Seconds() const { return Frames >= BatchFrames ? Best : MeanSeconds(); }
    double MeanSeconds() const {
        const std::chrono::duration<double> all = std::chrono::steady_clock::now() - Start;
        return Frames ? all.count() / Frames : 0;
    }

private:
    static constexpr int BatchFrames = 1000 / FrameMilliseconds;
    const std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point BatchStart = Start;
    int Frames = 0, InBatch = 0;
    double Best = std::numeric_limits<double>::infinity();
};

// Arguments: face kind, width, height, glow, afterglow.
void BM_Paint(benchmark::State& state) {
    const auto kind = static_cast<std::int32_t>(state.range(0));
    const auto width = static_cast<std::int32_t>(state.range(1));
    const auto height = static_cast<std::int32_t>(state.range(2));
    TClockSettings settings{kind, false, true, static_cast<std::int32_t>(state.range(3)),
                            static_cast<std::int32_t>(state.range(4)), RGB(0, 255, 128)};

    TCairoCanvasFactory canvases;
    TBenchLocale locale;
    TFixedClock clock({2026, 3, 6, 14, 10, 9, 30, 0});
    const TRenderServices services{canvases, locale, clock};
    const std::unique_ptr<TClockBitmapRenderer> renderer =
        CreateClockRenderer(settings, {0, 0, width, height}, services);
    std::vector<std::uint32_t> screen(std::size_t(width) * std::size_t(height));
    TPixelSurface target{screen.data(), width, height, width};

    // Fill the afterglow history first: a steady-state frame is what runs for hours.
    for (int i = 0; i < 25; ++i) {
        renderer->Paint(&target);
        clock.Advance(FrameMilliseconds);
    }

    const double floor = MemcpySeconds(width, height);
    const double coldFloor = ColdMemcpySeconds(width, height);
    TBestBatch frames;
    for (auto _ : state) {
        renderer->Paint(&target);
        clock.Advance(FrameMilliseconds);
        benchmark::DoNotOptimize(screen.data());
        frames.Count();
    }
    const double ratio = frames.Seconds() / floor;
    state.counters["x_memcpy"] = ratio;
    state.counters["x_memcpy_cold"] = ratio * floor / coldFloor;
    state.counters["x_memcpy_mean"] = frames.MeanSeconds() / floor;
}

void PaintArguments(benchmark::internal::Benchmark* b) {
    for (std::int64_t kind : {0, 1, 2})
        for (auto size : {std::pair<std::int64_t, std::int64_t>{1920, 1080}, {3840, 2160}})
            for (auto effects : {std::pair<std::int64_t, std::int64_t>{25, 0}, {100, 100}})
                b->Args({kind, size.first, size.second, effects.first, effects.second});
}

// Frames drawn in part (ours) against the same face drawn whole (peer),
// each drawing straight into the frame buffer that is shown, as the Linux
// host lends it: no copy. With afterglow, ours fades and blurs only the
// tiles that may be lit, the peer all of the history's area. The clock
// moves 200 ms a frame; the time is the mean over every frame, second-hand
// moves included.
struct TInPartCase {
    std::int32_t Kind, Width, Height, Glow, Afterglow;
};

void PaintInPlace(benchmark::State& state, TInPartCase c, bool inPart) {
    TClockSettings settings{c.Kind, false, true, c.Glow, c.Afterglow, RGB(0, 255, 0)};
    TCairoCanvasFactory canvases;
    TBenchLocale locale;
    TFixedClock clock({2026, 3, 6, 14, 10, 9, 30, 0});
    const std::unique_ptr<TClockBitmapRenderer> renderer =
        CreateClockRenderer(settings, {0, 0, c.Width, c.Height}, {canvases, locale, clock});
    renderer->DrawsChangesOnly = inPart;
    TPixelSurface own = renderer->Surface();
    for (int i = 0; i < 25; ++i) {
        renderer->Paint(&own);
        clock.Advance(FrameMilliseconds);
    }
    for (auto _ : state) {
        renderer->Paint(&own);
        clock.Advance(FrameMilliseconds);
        benchmark::DoNotOptimize(renderer->FrameBits);
    }
}

void RegisterInPlace() {
    const TInPartCase cases[] = {{0, 1920, 1080, 25, 0},   {0, 1920, 1080, 100, 0},  {1, 1920, 1080, 25, 0},
                                 {2, 1920, 1080, 25, 0},   {0, 1920, 1080, 25, 50},  {0, 1920, 1080, 100, 100},
                                 {0, 3840, 2160, 25, 0},   {0, 3840, 2160, 100, 0},  {0, 3840, 2160, 25, 50},
                                 {0, 3840, 2160, 100, 100}, {1, 3840, 2160, 100, 100}, {2, 3840, 2160, 100, 100}};
    for (const TInPartCase& c : cases) {
        const std::string name = "Frame/face" + std::to_string(c.Kind) + "_" + std::to_string(c.Width) + "x" +
                                 std::to_string(c.Height) + "_glow" + std::to_string(c.Glow) + "_afterglow" +
                                 std::to_string(c.Afterglow);
        benchmark::RegisterBenchmark((name + "/ours").c_str(), PaintInPlace, c, true)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((name + "/peer").c_str(), PaintInPlace, c, false)->Unit(benchmark::kMicrosecond);
    }
}
const bool InPlaceRegistered = (RegisterInPlace(), true);

BENCHMARK(BM_Memcpy)->Args({1920, 1080})->Args({3840, 2160});
BENCHMARK(BM_Paint)->Apply(PaintArguments)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumenface
