// The settings file's fuzz check on an input near the 64 KiB limit (5000
// names), against the store itself reading that file and saving over it: the
// check's model must stay linear, or large inputs time out in fuzz runs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "Checks.h"
#include "FileStore.h"
#include "Settings.h"

namespace lumenface::bench {
namespace {

std::string ManyNames() {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "Nm" + std::to_string(1000 + i) + "=" + std::to_string(i) + "\n";
    return text + "Color=#00B0FF\nGlow=12x\n";
}

void CheckOurs(benchmark::State& state) {
    const std::string text = ManyNames();
    const std::vector<std::uint8_t> input(text.begin(), text.end());
    for (auto _ : state) benchmark::DoNotOptimize(fuzz::CheckSettingsFile(input));
}

void StorePeer(benchmark::State& state) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("lumenface-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "settings").string();
    for (auto _ : state) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << ManyNames();
        TFileSettingsStore store(file, nullptr);
        TClockSettings settings{};
        LoadSettings(store, settings);
        SaveSettings(store, settings);
        benchmark::DoNotOptimize(settings);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(CheckOurs)->Name("SettingsFile/Check5000Names/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(StorePeer)->Name("SettingsFile/Check5000Names/peer")->Unit(benchmark::kMillisecond);

}  // namespace lumenface::bench
