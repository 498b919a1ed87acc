/*
 * Checks that without seconds the colon is dark at 0 and 499 ms and lit at 500 and 999, while with
 * seconds it is lit at 0 and 499 alike.
 */
#include "ColonBlink.h"

#include <gtest/gtest.h>

namespace lumenface {
namespace {

TEST(ColonBlink, BlinksWithoutSecondsAndStaysWithThem) {
    struct Case {
        std::uint16_t Ms;
        bool Seconds;
        bool Lit;
    };
    const Case cases[] = {{0, false, false},  {499, false, false}, {500, false, true},
                          {999, false, true}, {0, true, true},     {499, true, true}};
    for (const Case& c : cases) {
        const TSystemTime t{2026, 3, 6, 14, 10, 41, 7, c.Ms};
        EXPECT_EQ(ColonLit(t, c.Seconds), c.Lit) << c.Ms << " " << c.Seconds;
    }
}

}  // namespace
}  // namespace lumenface
