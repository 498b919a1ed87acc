// The full-screen geometry from the monitors: the window covers the X screen,
// the clock the primary monitor, wherever it lies (Xvfb has one monitor, so
// the layouts of several are checked here).
#include <gtest/gtest.h>

#include "Monitors.h"

namespace lumenface {
namespace {

TEST(Monitors, TheClockGoesOnThePrimaryMonitorWhereverItLies) {
    struct TCase {
        const char* What;
        TMonitors Monitors;
        TRect Clock;
    };
    const TCase cases[] = {
        {"one monitor", {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}}, {0, 0, 1920, 1080}},
        {"primary on the right of a 1280-wide one", {{0, 0, 3200, 1080}, {1280, 0, 3200, 1080}},
         {1280, 0, 3200, 1080}},
        {"primary on the left", {{0, 0, 3200, 1080}, {0, 0, 1920, 1080}}, {0, 0, 1920, 1080}},
        {"primary below", {{0, 0, 1920, 2160}, {0, 1080, 1920, 2160}}, {0, 1080, 1920, 2160}},
        {"primary in the middle of three", {{0, 0, 5760, 1200}, {1920, 120, 3840, 1200}},
         {1920, 120, 3840, 1200}},
    };
    for (const TCase& c : cases) {
        const TSaverGeometry g = FullScreenLayout(c.Monitors);
        EXPECT_EQ(g.WindowRect, c.Monitors.Screen) << c.What << ": the window covers the screen";
        EXPECT_EQ(g.ClockRect, c.Clock) << c.What;
        EXPECT_EQ(g.ScreenRect.Width(), c.Monitors.Primary.Width()) << c.What;
        EXPECT_EQ(g.ScreenRect.Height(), c.Monitors.Primary.Height()) << c.What;
    }
}

TEST(Monitors, TheCoreSeesTheScreenFromThePrimaryMonitorsCorner) {
    const TScreenMetrics m = MetricsOf({{0, 0, 3200, 1080}, {1280, 0, 3200, 1080}});
    EXPECT_EQ(m.VirtualLeft, -1280);
    EXPECT_EQ(m.VirtualTop, 0);
    EXPECT_EQ(m.VirtualWidth, 3200);
    EXPECT_EQ(m.VirtualHeight, 1080);
    EXPECT_EQ(m.PrimaryWidth, 1920);
    EXPECT_EQ(m.PrimaryHeight, 1080);
}

}  // namespace
}  // namespace lumenface
