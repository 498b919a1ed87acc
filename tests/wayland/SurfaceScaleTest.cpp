// A surface's device size at a fractional scale: the logical size times the
// scale in 120ths, rounded half away from zero as the compositor rounds it.
#include <gtest/gtest.h>

#include <cstdint>

#include "SurfaceScale.h"

namespace lumenface {
namespace {

TEST(SurfaceScale, DeviceSizesRoundHalfAwayFromZero) {
    struct TCase {
        std::int32_t Logical, Scale, Device;
    };
    const TCase cases[] = {
        {1280, 180, 1920},    // 1.5, exact
        {1, 180, 2},          // 1.5 rounds up
        {3, 150, 4},          // 3.75
        {5, 132, 6},          // 5.5 rounds up
        {7, 126, 7},          // 7.35 rounds down
        {960, 120, 960},      // 1
        {0, 180, 0},
        {16384, 360, 49152},  // 3, the largest frame side
        {16383, 121, 16520},  // 16519.525
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TSurfaceScale::Device(c.Logical, c.Scale), c.Device) << c.Logical << " at " << c.Scale << "/120";
}

}  // namespace
}  // namespace lumenface
