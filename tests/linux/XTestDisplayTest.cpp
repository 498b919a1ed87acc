// The tests' private X server is their own: a server that answers on the
// display number it picks without holding that number's lock (as one that
// took the number at the same moment does, before ours gives up) is passed
// over, so a test never draws on or reads another run's screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <X11/Xatom.h>

#include "XTestDisplay.h"

namespace lumenface::linuxhost {
namespace {

bool DisplayTaken(int n) {
    return std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") ||
           std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n));
}

TEST(TestDisplay, PassesOverAServerThatDoesNotHoldTheNumber) {
    const char* from = std::getenv("LUMENFACE_DISPLAY_FROM");
    int n = (from ? std::atoi(from) : 90) + 1;
    while (DisplayTaken(n)) ++n;
    const std::string name = ":" + std::to_string(n);
    // No lock file and no socket file: only the abstract socket answers.
    e2e::TProcess other({"Xvfb", name, "-nolock", "-nolisten", "unix", "-nolisten", "tcp", "-noreset"});
    Display* theirs = nullptr;
    ASSERT_TRUE(e2e::WaitUntil([&] { return (theirs = XOpenDisplay(name.c_str())) != nullptr || !other.Running(); },
                               20s, 50ms) && theirs)
        << other.Output();
    XInternAtom(theirs, "LUMENFACE_NOT_OURS", False);
    XSync(theirs, False);

    {
        const TXServer ours(64, 48);
        ASSERT_TRUE(ours.Ready());
        EXPECT_NE(ours.Name, name);
        EXPECT_EQ(XInternAtom(ours.Dpy, "LUMENFACE_NOT_OURS", True), None) << "connected to the other server";
    }
    XCloseDisplay(theirs);
}

}  // namespace
}  // namespace lumenface::linuxhost
