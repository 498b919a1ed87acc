// The host's frame loop: a frame that overruns its tick skips the ticks it
// missed, SIGTERM or SIGINT ends the run after the frame it came in,
// however long frames take, and a burst of resizes is followed to its last
// size only (the host in process on a private Xvfb, its frames counted, or
// made slow, by a clock of the test's own).
// GoogleTest and the core's headers (through Host.h) before X's, whose
// macros (None) would break them.
#include <gtest/gtest.h>

#include "Host.h"
#include "TickSchedule.h"

#include <signal.h>

#include <chrono>
#include <thread>

#include "HostChecks.h"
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

// Counts its readings, one a frame; reading number SignalAt raises SIGTERM.
class TCountingClock : public TClock {
public:
    explicit TCountingClock(int signalAt) : SignalAt(signalAt) {}
    TSystemTime LocalNow() override {
        if (++Reads == SignalAt) raise(SIGTERM);
        return {2027, 1, 5, 1, 10, 9, 30, 0};
    }
    int Reads = 0;

private:
    int SignalAt;
};

// Thousands of resizes come in before the host reads any: it lays out and
// draws the last size alone, at once, rather than every size in turn.
TEST(HostLoop, ABurstOfResizesIsFollowedToItsLastSizeOnly) {
    TXServer x(1024, 768);
    ASSERT_TRUE(x.Ready());
    TSignalFd signals;
    TCountingClock clock(2);  // the first frame after the burst ends the run
    THostOptions options;
    options.Mode = THostMode::Window;
    TClockSettings settings = DefaultSettings();
    settings.Color = RGB(FaceColor >> 16 & 0xFF, FaceColor >> 8 & 0xFF, FaceColor & 0xFF);
    THost host(x.Dpy, options, settings, 0, signals, clock);
    const Window window = FindByClass(x.Dpy, "lumenface");
    ASSERT_NE(window, 0u);
    constexpr int Resizes = 3000;
    for (int i = 1; i <= Resizes; ++i)
        XResizeWindow(x.Dpy, window, static_cast<unsigned>(300 + i % 401), static_cast<unsigned>(200 + i % 307));
    XSync(x.Dpy, False);
    const int width = 300 + Resizes % 401, height = 200 + Resizes % 307;
    EXPECT_EQ(host.Run(), 0);
    EXPECT_EQ(clock.Reads, 2) << "frames drawn for the sizes of the burst";
    XSync(x.Dpy, False);
    const std::optional<TPicture> picture = Capture(x.Dpy, window);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->Width, width);
    ASSERT_EQ(picture->Height, height);
    EXPECT_EQ(FaceProblem(*picture, {0, 0, width, height}), "") << "the last size is not drawn";
}

}  // namespace
}  // namespace lumenface::linuxhost
