// The host's frame loop: a frame that overruns its tick skips the ticks it
// missed, and SIGTERM or SIGINT ends the run after the frame it came in,
// however long frames take (the host in process on a private Xvfb, its
// frames made slow by a clock of the test's own).
// GoogleTest and the core's headers (through Host.h) before X's, whose
// macros (None) would break them.
#include <gtest/gtest.h>

#include "Host.h"
#include "TickSchedule.h"

#include <signal.h>

#include <chrono>
#include <thread>

#include "XTestDisplay.h"

namespace lumenface::linuxhost {
namespace {

using std::chrono::milliseconds;

TEST(TickSchedule, AFrameThatOverranSkipsTheTicksItMissed) {
    struct TCase {
        const char* What;
        int Scheduled, Now, Next;  // milliseconds, a period of 200
    };
    const TCase cases[] = {
        {"on time", 1000, 1000, 1200},
        {"a little late", 1000, 1150, 1200},
        {"just at the next tick", 1000, 1200, 1400},
        {"one tick missed", 1000, 1201, 1400},
        {"many missed", 1000, 4321, 4400},
        {"exactly on a later tick", 1000, 5000, 5200},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(NextTick(milliseconds(c.Scheduled), milliseconds(c.Now), milliseconds(200)),
                  milliseconds(c.Next))
            << c.What;
}

// Every reading takes Delay, so every frame does. Reading number SignalAt
// raises the signal first: it comes in while that frame is drawn. A few
// readings later the clock turns fast, so a loop that keeps on drawing
// frames still polls in the end, and the test ends either way.
class TSlowClock : public TClock {
public:
    TSlowClock(milliseconds delay, int signal, int signalAt) : Delay(delay), Signal(signal), SignalAt(signalAt) {}
    TSystemTime LocalNow() override {
        ++Reads;
        if (Reads == SignalAt) raise(Signal);  // blocked: pending on the host's descriptor
        if (Reads < SignalAt + 4) std::this_thread::sleep_for(Delay);
        return {2027, 1, 5, 1, 12, 0, static_cast<std::uint16_t>(Reads % 60), 0};
    }
    int Reads = 0;

private:
    milliseconds Delay;
    int Signal;
    int SignalAt;
};

TEST(HostLoop, ASignalEndsTheRunAfterTheFrameItCameInHoweverLongFramesTake) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        TXServer x(640, 480);
        ASSERT_TRUE(x.Ready());
        TSignalFd signals;
        // Frames of three ticks each; the first is drawn as the window is laid out.
        TSlowClock clock(milliseconds(3 * FramePeriodMs), signal, 3);
        THostOptions options;
        options.Mode = THostMode::Window;
        THost host(x.Dpy, options, DefaultSettings(), 0, signals, clock);
        EXPECT_EQ(host.Run(), 0);
        EXPECT_EQ(clock.Reads, 3) << "frames were drawn after the signal";
    }
}

}  // namespace
}  // namespace lumenface::linuxhost
