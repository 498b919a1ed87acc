// Through MIT-SHM the server reads a frame's pixels only as it handles the
// put, so no frame may be painted while a put is unanswered. The host runs
// in process on a private Xvfb, in a window of the test's (so no exposure
// puts the image again and waits), and a clock of the test's own holds the
// server stopped (SIGSTOP) from the start of a frame: at start-up, where
// the whole image was put and waited for just before, its answer left
// queued, and again after a resize, which puts the new image the same way.
// A frame painted while the server is held did not wait for the put before
// it.
// GoogleTest and the core's headers (through Host.h) before X's, whose
// macros (None) would break them.
#include <gtest/gtest.h>

#include "Host.h"

#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "XTestDisplay.h"

namespace lumenface::linuxhost {
namespace {

class THoldingClock : public TClock {
public:
    THoldingClock(TXServer& server, int resizeAt, int endAt) : Server(server), ResizeAt(resizeAt), EndAt(endAt) {}
    ~THoldingClock() override {
        if (Release.joinable()) Release.join();
    }

    TSystemTime LocalNow() override {
        ++Reads;
        if (Held) ++PaintedWhileHeld;
        if (Reads == 1 || Reads == ResizeAt + 1) Hold();
        if (Reads == ResizeAt) {
            // Through the host's own connection, as the test runs in it.
            XResizeWindow(Server.Dpy, Window, 500, 330);
            XFlush(Server.Dpy);
        }
        if (Reads == EndAt) raise(SIGTERM);  // blocked: pending on the host's descriptor
        return {2027, 1, 5, 1, 12, 0, static_cast<std::uint16_t>(Reads % 60), 0};
    }

    int Reads = 0;
    int PaintedWhileHeld = 0;
    ::Window Window = 0;

private:
    // The frame now painted puts its image after this: the server stays
    // stopped well past the next tick, then goes on. A host that waits for
    // that put blocks until then; one that does not paints its next frame
    // while the server is held.
    void Hold() {
        if (Release.joinable()) Release.join();
        Server.Signal(SIGSTOP);
        Held = true;
        Release = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(8 * FramePeriodMs));
            Held = false;
            Server.Signal(SIGCONT);
        });
    }

    TXServer& Server;
    int ResizeAt;
    int EndAt;
    std::atomic<bool> Held{false};
    std::thread Release;
};

TEST(ShmWait, NoFrameIsPaintedWhileAPutIsUnansweredAtStartUpOrAfterAResize) {
    TXServer x(800, 600);
    ASSERT_TRUE(x.Ready());
    TSignalFd signals;
    THoldingClock clock(x, 4, 8);
    // Shrunk, its contents stay where they are: no exposure.
    clock.Window = MakeWindow(x.Dpy, 640, 480);
    XSetWindowAttributes attributes{};
    attributes.bit_gravity = NorthWestGravity;
    XChangeWindowAttributes(x.Dpy, clock.Window, CWBitGravity, &attributes);
    XSync(x.Dpy, False);
    THostOptions options;
    options.Mode = THostMode::WindowId;
    options.WindowId = static_cast<std::uint32_t>(clock.Window);
    THost host(x.Dpy, options, DefaultSettings(), clock.Window, signals, clock);
    ASSERT_TRUE(host.UsesShm()) << "the server offers no MIT-SHM";
    EXPECT_EQ(host.Run(), 0);
    EXPECT_EQ(clock.Reads, 8);
    EXPECT_EQ(clock.PaintedWhileHeld, 0) << "frames painted while the server had not read the put before them";
}

}  // namespace
}  // namespace lumenface::linuxhost
