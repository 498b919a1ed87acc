// A soak of each face: 100,000 frames at 1920 x 1080 with heavy settings
// (glow and afterglow 100, the date and seconds on) through the cairo canvas
// and the ICU locale, the clock moving 200 ms a frame as in a run (about 5.5
// hours of clock time, over midnight). It prints the heap in use (mallinfo2)
// and the resident set size at the start, once the first frame is drawn,
// and at the end; the counters carry the same figures (KiB) and their
// growth. No peer: the figures are what it is for.
//   tools/bench --benchmark_filter=Soak
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "CairoCanvas.h"
#include "Clock.h"
#include "FaceFactory.h"
#include "IcuLocale.h"
#include "OleDate.h"

namespace lumenface {
namespace {

constexpr std::int64_t SoakFrames = 100000;
constexpr std::uint32_t FrameMilliseconds = 200;

struct TMemory {
    double HeapKiB;  // allocated and not freed, mmapped blocks included
    double RssKiB;
};

TMemory MemoryNow() {
    const struct mallinfo2 info = ::mallinfo2();
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0, resident = 0;
    statm >> pages >> resident;
    const double pageKiB = static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1024;
    return {static_cast<double>(info.uordblks + info.hblkhd) / 1024, static_cast<double>(resident) * pageKiB};
}

// The time of day moves on; past midnight the date moves on a day.
void NextFrame(TFixedClock& clock) {
    const std::uint16_t hour = clock.Time.Hour;
    clock.Advance(FrameMilliseconds);
    if (clock.Time.Hour < hour) {
        const TSystemTime next = DateToSystemTime(SystemTimeToDate(clock.Time) + 1);
        clock.Time.Year = next.Year;
        clock.Time.Month = next.Month;
        clock.Time.Day = next.Day;
        clock.Time.DayOfWeek = next.DayOfWeek;
    }
}

// Argument: face kind (0 analog, 1 seven-segment, 2 text). One iteration is
// one frame.
void BM_Soak(benchmark::State& state) {
    const auto kind = static_cast<std::int32_t>(state.range(0));
    TCairoCanvasFactory canvases;
    TIcuLocale locale{"en_GB"};
    TFixedClock clock{TSystemTime{2026, 3, 5, 13, 21, 30, 0, 0}};
    const TClockSettings settings{kind, true, true, 100, 100, RGB(0, 255, 0)};
    auto renderer = CreateClockRenderer(settings, {0, 0, 1920, 1080}, {canvases, locale, clock});
    std::vector<std::uint32_t> screen(std::size_t(1920) * 1080);
    TPixelSurface target{screen.data(), 1920, 1080, 1920};
    renderer->Paint(&target);
    NextFrame(clock);
    const TMemory start = MemoryNow();
    for (auto _ : state) {
        renderer->Paint(&target);
        NextFrame(clock);
    }
    benchmark::DoNotOptimize(screen.data());
    const TMemory end = MemoryNow();
    std::fprintf(stderr,
                 "soak face %d, %lld frames: heap in use %.0f KiB at the start, %.0f KiB at the end; "
                 "RSS %.0f KiB at the start, %.0f KiB at the end\n",
                 kind, static_cast<long long>(state.iterations()), start.HeapKiB, end.HeapKiB, start.RssKiB,
                 end.RssKiB);
    state.counters["heap_start_kib"] = start.HeapKiB;
    state.counters["heap_end_kib"] = end.HeapKiB;
    state.counters["heap_growth_kib"] = end.HeapKiB - start.HeapKiB;
    state.counters["rss_start_kib"] = start.RssKiB;
    state.counters["rss_end_kib"] = end.RssKiB;
    state.counters["rss_growth_kib"] = end.RssKiB - start.RssKiB;
}
BENCHMARK(BM_Soak)->ArgName("face")->DenseRange(0, 2)->Iterations(SoakFrames)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumenface
