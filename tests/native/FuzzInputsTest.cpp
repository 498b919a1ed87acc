// Every fuzz target's check over its seed corpus and over the inputs a fuzz
// run has kept (fuzz/regressions/<target>/, one file per fault found), so a
// fault a fuzz run found stays mended. The checks are the fuzz targets' own.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Checks.h"

namespace lumenface::fuzz {
namespace {

namespace fs = std::filesystem;

struct TTarget {
    const char* Name;
    TCheck Check;
};

const TTarget Targets[] = {
    {"fill", CheckFill},
    {"region", CheckRegion},
    {"polygon_limits", CheckPolygonLimits},
    {"command_line", CheckCommandLine},
    {"settings_file", CheckSettingsFile},
    {"snap_options", CheckSnapOptions},
    {"frames", CheckFrames},
};

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FuzzInputsTest : public ::testing::TestWithParam<TTarget> {};

TEST_P(FuzzInputsTest, CorpusAndKeptInputsPassTheCheck) {
    const fs::path root = LUMENFACE_FUZZ_DIR;
    int seeds = 0;
    for (const char* folder : {"corpus", "regressions"}) {
        const fs::path dir = root / folder / GetParam().Name;
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (!entry.is_regular_file()) continue;
            seeds += std::string(folder) == "corpus";
            const std::vector<std::uint8_t> input = ReadBytes(entry.path());
            EXPECT_EQ(GetParam().Check(input), "") << entry.path();
        }
    }
    EXPECT_GT(seeds, 0) << "no seed corpus for " << GetParam().Name;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzInputsTest, ::testing::ValuesIn(Targets),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace lumenface::fuzz
