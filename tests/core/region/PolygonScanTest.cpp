#include "PolygonScan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lumenface {
namespace {

struct TScanCase {
    std::string What;
    std::vector<TPoint> Points;
    std::int32_t Limit = 1 << 20;
};

std::vector<TPoint> Box(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    return {{x, y}, {x + w, y + 3}, {x + w - 4, y + h}, {x - 2, y + h - 5}};
}

// One scratch scans polygon after polygon, as a region records a face's
// boxes frame after frame: every result is the polygon's own scan, whether
// it was kept from before, almost the same as one kept, or new.
TEST(PolygonScanTest, AScratchGivesEachPolygonItsOwnScan) {
    const std::vector<TPoint> a = Box(3, 2, 40, 30);
    std::vector<TPoint> aRight = a, aDown = a, aFirstRight = a;
    aRight[2].X += 1;
    aDown[3].Y += 1;
    aFirstRight[0].X += 1;
    std::vector<TScanCase> cases = {
        {"a box", a},
        {"the same again", a},
        {"one point one to the right", aRight},
        {"one point one lower", aDown},
        {"the first box again", a},
        {"the first point moved", aFirstRight},
        {"the box within a smaller limit", a, 20},
        {"the box within the first limit", a},
        {"its first three points", {a[0], a[1], a[2]}},
        {"nine points", {{0, 0}, {9, 1}, {18, 0}, {20, 9}, {18, 18}, {9, 17}, {0, 18}, {2, 9}, {1, 4}}},
    };
    // More boxes than the scratch keeps, then the first ones again.
    for (std::int32_t k = 0; k < 12; ++k) cases.push_back({"box " + std::to_string(k), Box(5 * k, k, 20 + k, 25)});
    cases.push_back({"the first box after many", a});
    cases.push_back({"one point one lower after many", aDown});
    cases.push_back({"box 0 again", Box(0, 0, 20, 25)});

    TScanScratch scratch;
    std::vector<TRect> out;
    for (int round = 0; round < 2; ++round)
        for (const TScanCase& c : cases) {
            const auto n = static_cast<std::int32_t>(c.Points.size());
            ScanPolygon(c.Points.data(), n, c.Limit, scratch, out);
            EXPECT_EQ(out, ScanPolygon(c.Points.data(), n, c.Limit)) << c.What << ", round " << round;
        }
}

}  // namespace
}  // namespace lumenface
