// The lumenface binary of this build on a private Xvfb: each mode draws the
// face where the core's geometry puts it (the analog face's hour dots, which
// stand still whatever the time, in the face colour; the yellow caption at
// the lower right; black elsewhere), follows size changes, takes or ignores
// input as its mode says, and ends with the exit code it should.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "HostChecks.h"
#include "HostWaits.h"
#include "ScopedEnv.h"
#include "XTestDisplay.h"

namespace lumenface::linuxhost {
namespace {

namespace fs = std::filesystem;
using e2e::TProcess;
using e2e::WaitUntil;

// Each wait below returns as soon as its condition holds, so a high limit costs time only when a
// test is failing.
constexpr auto Generous = 30s;  // an upper bound on a busy machine, never a wait

// Holds one X server and one host at a time, with a folder and environment values of their own. A
// test calls StartServer before it touches X, then StartHost, and waits for a picture or an exit
// before it judges the result; the command-line tests start hosts with no server at all. SetUp
// changes the environment before any host starts, because a process gets its environment at its
// start.
class LinuxHost : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(LUMENFACE_HOST_PATH)) << LUMENFACE_HOST_PATH << " was not built";
        std::string pattern = (fs::temp_directory_path() / "lumenface-linux-XXXXXX").string();
        // mkdtemp writes the generated name over the X's in the buffer itself, so the pattern must
        // be writable, and it names the real folder only after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
        // Never the user's own settings.
        Config.emplace("XDG_CONFIG_HOME", (Dir / "config").c_str());
        // With --root the host draws in the window this variable names, so a value inherited from
        // the session would send it somewhere other than the root window.
        DaemonWindow.emplace("XSCREENSAVER_WINDOW", nullptr);
    }
    // The host is released before the server it draws on, and the folder goes last because the
    // host's settings path lies in it.
    void TearDown() override {
        Host.reset();
        X.reset();
        fs::remove_all(Dir);
    }

    // May be called again within a test, as the depth test does. Assignment alone would build the
    // new server before destroying the old one, whose end would then put DISPLAY back over the new
    // server's value.
    void StartServer(int width, int height, int depth = 24) {
        X.reset();  // first: its end sets DISPLAY back
        X = std::make_unique<TXServer>(width, height, depth);
        ASSERT_TRUE(X->Ready());
    }
    // The binary's path goes in front as the command to run. The new process is built before the
    // assignment destroys the previous one, so tests that start several hosts wait for each to
    // exit before starting the next.
    void StartHost(std::vector<std::string> args) {
        args.insert(args.begin(), LUMENFACE_HOST_PATH);
        Host = std::make_unique<TProcess>(args);
        ASSERT_TRUE(Host->Started());
    }
    // The host's own top-level window, once it is mapped.
    Window WaitForHostWindow() {
        Window window = 0;
        // A host that has ended also stops the wait, so a failed start shows its output at once
        // instead of after 30 seconds. The variable keeps the last lookup: 0 means no window was
        // found, which is recorded as a failure here, and callers check for it before using the
        // result.
        WaitUntil(
            [&] {
                window = FindByClass(X->Dpy, "lumenface");
                const auto info = window ? WindowInfo(X->Dpy, window) : std::nullopt;
                return (info && info->Viewable) || !Host->Running();
            },
            Generous, 20ms);
        EXPECT_NE(window, 0u) << "no lumenface window: " << Host->Output();
        return window;
    }
    std::string WaitForFace(Window window, const TRect& clock) {
        // The qualified name is needed because, inside the class, the member of the same name
        // hides the free function.
        return linuxhost::WaitForFace(X->Dpy, window, clock, *Host);
    }
    bool WaitForNewFrames(Window window) { return linuxhost::WaitForNewFrames(X->Dpy, window, *Host); }
    // An empty optional never equals a number, so comparing the result with an exit code also
    // fails when there is no code.
    std::optional<int> WaitForExit() { return Host->Wait(Generous); }
    // Keys go to the focused window, as a window manager would give it; the
    // pointer rests in its middle.
    void Focus(Window window) {
        const auto info = WindowInfo(X->Dpy, window);
        ASSERT_TRUE(info);
        // For a window of 960 x 540 at (0, 0) this is (480, 270).
        MovePointer(X->Dpy, info->X + info->Width / 2, info->Y + info->Height / 2);
        // The window must be viewable by now, or the server answers with a BadMatch error. The
        // XSync after it makes sure the focus is set before the caller sends a key.
        XSetInputFocus(X->Dpy, window, RevertToPointerRoot, CurrentTime);
        XSync(X->Dpy, False);
    }

    fs::path Dir;
    // Optional because its value is built from Dir, which is known only once SetUp has run.
    std::optional<TScopedEnv> Config;
    std::optional<TScopedEnv> DaemonWindow;
    std::unique_ptr<TXServer> X;
    std::unique_ptr<TProcess> Host;
};

// --- the window --------------------------------------------------------

class LinuxHostWindow : public LinuxHost, public ::testing::WithParamInterface<bool> {};

// Runs with and without --no-shm, so both ways of sending a frame must give the same first face,
// the same layout after each resize and the same exit.
TEST_P(LinuxHostWindow, DrawsTheFaceAndLaysItOutAgainOnEveryResize) {
    StartServer(1024, 768);
    std::vector<std::string> args{"--face", "analog", "--color", FaceColorOption};
    if (GetParam()) args.push_back("--no-shm");
    StartHost(args);
    const Window window = WaitForHostWindow();
    ASSERT_NE(window, 0u);
    const auto info = WindowInfo(X->Dpy, window);
    ASSERT_TRUE(info);
    // No size is given on the command line, so this is the size the host picks by itself.
    EXPECT_EQ(info->Width, 960);
    EXPECT_EQ(info->Height, 540);
    EXPECT_FALSE(info->OverrideRedirect) << "a window of the desktop, for the window manager";
    EXPECT_EQ(WindowTitle(X->Dpy, window), "Lumenface");
    EXPECT_EQ(WaitForFace(window, {0, 0, 960, 540}), "");

    // One size is taller than wide and the other wider than tall, so a layout kept from the size
    // before would not match. Both fit in the 1024 x 768 screen.
    for (const auto& [w, h] : {std::pair{500, 700}, {1000, 300}}) {
        XResizeWindow(X->Dpy, window, static_cast<unsigned>(w), static_cast<unsigned>(h));
        XSync(X->Dpy, False);
        EXPECT_EQ(WaitForFace(window, {0, 0, w, h}), "") << "after the resize to " << w << " x " << h;
    }
    Focus(window);
    PressKey(X->Dpy, "Escape");
    EXPECT_EQ(WaitForExit(), 0) << Host->Output();
}

INSTANTIATE_TEST_SUITE_P(ShmAndPutImage, LinuxHostWindow, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "XPutImage" : "XShmPutImage"; });

// Each case ends its host, so the loop starts a new one per case and first shows that other input
// leaves it running.
TEST_F(LinuxHost, WindowEndsOnEscapeQAndTheCloseButtonOnly) {
    StartServer(1024, 768);
    struct TCase {
        const char* What;
        void (*End)(Display*, Window);
    };
    // The lambdas capture nothing, which is what lets them convert to the plain function pointer
    // in TCase.
    const TCase cases[] = {
        {"Escape", [](Display* d, Window) { PressKey(d, "Escape"); }},
        {"q", [](Display* d, Window) { PressKey(d, "q"); }},
        {"WM_DELETE_WINDOW", [](Display* d, Window w) { SendDeleteWindow(d, w); }},
    };
    for (const TCase& c : cases) {
        StartHost({"--color", FaceColorOption});
        const Window window = WaitForHostWindow();
        ASSERT_NE(window, 0u);
        Focus(window);
        // Other keys and buttons leave it running.
        PressKey(X->Dpy, "space");
        PressKey(X->Dpy, "a");
        ClickButton(X->Dpy, 1);
        // This wait separates the two kinds of input: without it, an exit caused by the space, the
        // letter or the click could be taken for the one that c.End asks for.
        EXPECT_TRUE(WaitForNewFrames(window)) << c.What << ": ended by other input: " << Host->Output();
        c.End(X->Dpy, window);
        EXPECT_EQ(WaitForExit(), 0) << c.What << ": " << Host->Output();
    }
}

// --- screen depths ------------------------------------------------------

// On a screen of any depth it draws on, each mode's frames come and a signal
// ends it; on one it cannot draw on, it ends with code 1 and one line naming
// the visual and the depth. (FrameSenderTest.cpp holds the pixels at each.)
TEST_F(LinuxHost, DrawsAtDepthsFifteenSixteenAndThirtyAndNamesAVisualItCannotDrawOn) {
    // Each round replaces the server, which is possible because the round before has waited for
    // its host to exit.
    for (const int depth : {16, 15, 30}) {
        StartServer(640, 480, depth);
        StartHost({"--root", "--color", FaceColorOption});
        EXPECT_TRUE(WaitForNewFrames(X->Root())) << "depth " << depth << ": " << Host->Output();
        Host->Signal(SIGTERM);
        EXPECT_EQ(WaitForExit(), 0) << "depth " << depth << ": " << Host->Output();
        // Output must be empty as well, so a depth that works but prints a warning fails here.
        EXPECT_EQ(Host->Output(), "") << "depth " << depth;
    }
    // At depth 8 the host must give up by itself: no signal is sent, and the exit code is 1 where
    // the signalled hosts above gave 0.
    StartServer(640, 480, 8);
    for (const char* mode : {"--root", "--fullscreen"}) {
        StartHost({mode});
        EXPECT_EQ(WaitForExit(), 1) << mode << ": " << Host->Output();
        const std::string& output = Host->Output();
        EXPECT_NE(output.find("PseudoColor of depth 8"), std::string::npos) << mode << ": " << output;
        EXPECT_NE(output.find("TrueColor visuals of depth 15, 16, 24 or 30"), std::string::npos) << output;
        // Exactly one newline means one finished line, so a second message would fail the test
        // even if the first is right.
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << mode << ": " << output;
    }
}

// --- the hack ----------------------------------------------------------

TEST_F(LinuxHost, WindowIdFillsTheGivenWindowIgnoresInputAndEndsOnSignals) {
    StartServer(800, 600);
    // Each signal gets a new window and a new host, since the host of the round before has ended.
    for (const int signal : {SIGTERM, SIGINT}) {
        const Window target = MakeWindow(X->Dpy, 640, 480);
        std::ostringstream id;
        // The id is written in hexadecimal here and in decimal in the test of the destroyed
        // window, so both spellings of --window-id are used.
        id << "0x" << std::hex << target;
        StartHost({"--window-id", id.str(), "--color", FaceColorOption});
        EXPECT_EQ(WaitForFace(target, {0, 0, 640, 480}), "");
        Focus(target);
        PressKey(X->Dpy, "Escape");
        PressKey(X->Dpy, "q");
        ClickButton(X->Dpy, 1);
        ClickButton(X->Dpy, 4);
        // A move this long would end the full-screen saver, which allows 30 pixels; a host drawing
        // in a given window must go on.
        MovePointer(X->Dpy, 630, 470);
        EXPECT_TRUE(WaitForNewFrames(target)) << "input ended the hack: " << Host->Output();
        Host->Signal(signal);
        EXPECT_EQ(WaitForExit(), 0) << "signal " << signal << ": " << Host->Output();
        // The window goes only after the exit has been checked, because a window that disappears
        // ends the host too and would hide a signal that did nothing.
        XDestroyWindow(X->Dpy, target);
    }
}

TEST_F(LinuxHost, AWindowDestroyedUnderTheHackEndsItWithAMessage) {
    StartServer(800, 600);
    const Window target = MakeWindow(X->Dpy, 600, 400);
    StartHost({"--window-id", std::to_string(target), "--color", FaceColorOption});
    EXPECT_EQ(WaitForFace(target, {0, 0, 600, 400}), "");
    XDestroyWindow(X->Dpy, target);
    // Xlib buffers requests, so without this the destroy request could still be unsent while the
    // test waits for the host to notice it.
    XSync(X->Dpy, False);
    // A window that disappears counts as a normal end: the code is 0, and only the printed line
    // tells it from an end by signal.
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_NE(Host->Output().find("gone"), std::string::npos) << Host->Output();
    EXPECT_EQ(std::count(Host->Output().begin(), Host->Output().end(), '\n'), 1) << Host->Output();

    // A window that is gone before the start ends it the same way.
    StartHost({"--window-id", std::to_string(target)});
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_NE(Host->Output().find("no window"), std::string::npos) << Host->Output();
}

TEST_F(LinuxHost, RootDrawsInTheDaemonsWindowWhenNamedAndOnTheRootWindowOtherwise) {
    StartServer(800, 600);
    const Window target = MakeWindow(X->Dpy, 560, 360);
    std::ostringstream id;
    id << "0x" << std::hex << target;
    {
        // The variable has to be set only while the host starts, so the block can end before the
        // picture is checked, and the second host below starts without it.
        const TScopedEnv daemonWindow("XSCREENSAVER_WINDOW", id.str().c_str());
        StartHost({"--root", "--color", FaceColorOption});
    }
    EXPECT_EQ(WaitForFace(target, {0, 0, 560, 360}), "") << "in $XSCREENSAVER_WINDOW";
    Host->Signal(SIGTERM);
    EXPECT_EQ(WaitForExit(), 0) << Host->Output();
    // The window would cover part of the root window, where the next host's face has to show.
    XDestroyWindow(X->Dpy, target);
    XSync(X->Dpy, False);

    StartHost({"--root", "--color", FaceColorOption});
    EXPECT_EQ(WaitForFace(X->Root(), {0, 0, 800, 600}), "") << "on the root window";
    ClickButton(X->Dpy, 1);
    PressKey(X->Dpy, "Escape");
    EXPECT_TRUE(WaitForNewFrames(X->Root())) << "input ended the hack: " << Host->Output();
    Host->Signal(SIGTERM);
    EXPECT_EQ(WaitForExit(), 0) << Host->Output();
}

// Names three places to draw at once and expects only the --window-id one to be used, although
// --root comes before it on the command line.
TEST_F(LinuxHost, WindowIdWinsOverRootAndTheDaemonsWindow) {
    StartServer(800, 600);
    const Window daemonWindow = MakeWindow(X->Dpy, 380, 280);
    const Window preview = MakeWindow(X->Dpy, 400, 300);
    // The 400 x 300 preview then spans (400, 300) to (800, 600), the lower right quarter of the
    // 800 x 600 screen.
    XMoveWindow(X->Dpy, preview, 400, 300);  // apart, so each shows only itself
    XSync(X->Dpy, False);
    // Taken before the host starts, as the state that the daemon's window must still have at the
    // end.
    const std::optional<TPicture> untouched = Capture(X->Dpy, daemonWindow);
    ASSERT_TRUE(untouched);
    {
        const TScopedEnv named("XSCREENSAVER_WINDOW", std::to_string(daemonWindow).c_str());
        StartHost({"--root", "--color", FaceColorOption, "--window-id", std::to_string(preview)});
    }
    EXPECT_EQ(WaitForFace(preview, {0, 0, 400, 300}), "") << "in the --window-id window";
    // Gives the host time to draw further frames, so that drawing in the wrong window would show
    // in the comparison that follows. A failed second capture fails it too, since an empty
    // optional differs from the picture held.
    EXPECT_TRUE(WaitForNewFrames(preview)) << Host->Output();
    EXPECT_TRUE(Capture(X->Dpy, daemonWindow) == untouched) << "drawn in $XSCREENSAVER_WINDOW too";
    Host->Signal(SIGTERM);
    EXPECT_EQ(WaitForExit(), 0) << Host->Output();
}

// --- full screen ---------------------------------------------------------

class LinuxHostFullScreen : public LinuxHost {
protected:
    // Asks the server on each call, so the answer follows a mode change. On failure it gives 0 x
    // 0, which no real window matches.
    std::pair<int, int> RootSize() {
        const auto info = WindowInfo(X->Dpy, X->Root());
        return info ? std::pair{info->Width, info->Height} : std::pair{0, 0};
    }
    // The saver over the whole screen with the pointer resting at (400, 300).
    Window StartSaver() {
        // The pointer is placed before the host starts, so the distances in the tests can be
        // counted from (400, 300) as the anchor.
        MovePointer(X->Dpy, 400, 300);
        StartHost({"--fullscreen", "--color", FaceColorOption});
        const Window window = WaitForHostWindow();
        if (!window) return 0;
        const auto info = WindowInfo(X->Dpy, window);
        EXPECT_TRUE(info && info->OverrideRedirect) << "over everything, outside the window manager";
        EXPECT_TRUE(info && info->X == 0 && info->Y == 0 && info->Width == RootSize().first &&
                    info->Height == RootSize().second)
            << "not over the whole screen";
        // The picture is taken of the root window, not the saver's own, so it checks what the
        // screen shows.
        EXPECT_EQ(WaitForFace(X->Root(), {0, 0, RootSize().first, RootSize().second}), "");
        return window;
    }
};

TEST_F(LinuxHostFullScreen, ThirtyPixelsOfMovementKeepItAndThirtyOneEndIt) {
    StartServer(800, 600);
    const Window window = StartSaver();
    ASSERT_NE(window, 0u);
    MovePointer(X->Dpy, 420, 310);  // 20 across and 10 down: 30
    EXPECT_TRUE(WaitForNewFrames(window)) << "ended by 30 pixels: " << Host->Output();
    // From the previous point this is 30 + 30 = 60 pixels, so staying alive shows that distance
    // counts from the anchor and is neither taken from the last position nor summed up.
    MovePointer(X->Dpy, 390, 280);  // back and up: 10 + 20, still 30 from where it started
    EXPECT_TRUE(WaitForNewFrames(window)) << "ended by 30 pixels: " << Host->Output();
    MovePointer(X->Dpy, 420, 311);  // 20 across and 11 down: 31
    EXPECT_EQ(WaitForExit(), 0) << Host->Output();
}

TEST_F(LinuxHostFullScreen, AKeyAButtonOrTheWheelEndsIt) {
    StartServer(640, 480);
    struct TCase {
        const char* What;
        void (*Act)(Display*);
    };
    // X reports a wheel step as a press of button 4 or 5, so the wheel case is a click of button
    // 5.
    const TCase cases[] = {
        {"a key", [](Display* d) { PressKey(d, "shift_L"); }},
        {"the left button", [](Display* d) { ClickButton(d, 1); }},
        {"the right button", [](Display* d) { ClickButton(d, 3); }},
        {"the wheel", [](Display* d) { ClickButton(d, 5); }},
    };
    // Every round waits until the old window is gone, because StartSaver finds its window by class
    // and could otherwise pick up the one from the round before.
    for (const TCase& c : cases) {
        ASSERT_NE(StartSaver(), 0u) << c.What;
        c.Act(X->Dpy);
        EXPECT_EQ(WaitForExit(), 0) << c.What << ": " << Host->Output();
        // Gone from the screen with its grab.
        EXPECT_TRUE(WaitUntil([&] { return FindByClass(X->Dpy, "lumenface") == 0; }, Generous, 20ms)) << c.What;
    }
}

TEST_F(LinuxHostFullScreen, FollowsTheScreenWhenItsModeChanges) {
    StartServer(1024, 768);
    const Window window = StartSaver();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(SetScreenMode(X->Dpy, 800, 600));
    // The saver has to resize its own window here: the test changes only the screen mode and never
    // touches the window.
    EXPECT_TRUE(WaitUntil(
        [&] {
            const auto info = WindowInfo(X->Dpy, window);
            return info && info->Width == 800 && info->Height == 600;
        },
        Generous, 20ms))
        << "the window kept its first size";
    EXPECT_EQ(WaitForFace(X->Root(), {0, 0, 800, 600}), "") << "after the change to 800 x 600";
    const std::optional<TPicture> screen = Capture(X->Dpy, X->Root());
    ASSERT_TRUE(screen);
    EXPECT_TRUE(BlackOutside(*screen, {0, 0, 800, 600}));
    // Growing back checks the other direction, where a window left at 800 x 600 would cover only
    // part of the screen.
    ASSERT_TRUE(SetScreenMode(X->Dpy, 1024, 768));
    EXPECT_EQ(WaitForFace(X->Root(), {0, 0, 1024, 768}), "") << "after the change back to 1024 x 768";
    PressKey(X->Dpy, "space");
    EXPECT_EQ(WaitForExit(), 0) << Host->Output();
}

// The server moves the pointer into a screen that shrank under it: that is
// no movement of the user's, and the saver takes the new position as its
// anchor. Movement after it still ends the saver.
TEST_F(LinuxHostFullScreen, APointerTheScreenChangeMovedIsTheNewAnchor) {
    StartServer(1024, 768);
    // StartSaver is not used because its (400, 300) lies inside both modes. This point lies
    // outside 800 x 600: the nearest point inside is (799, 599), 201 + 141 = 342 pixels away, so
    // the server has to move the pointer well past the limit of 30.
    MovePointer(X->Dpy, 1000, 740);
    StartHost({"--fullscreen", "--color", FaceColorOption});
    const Window window = WaitForHostWindow();
    ASSERT_NE(window, 0u);
    ASSERT_EQ(WaitForFace(X->Root(), {0, 0, 1024, 768}), "");
    ASSERT_TRUE(SetScreenMode(X->Dpy, 800, 600));
    Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    // The test reads the new position from the server instead of assuming where it put the
    // pointer; the moves below are counted from it.
    XQueryPointer(X->Dpy, X->Root(), &root, &child, &x, &y, &wx, &wy, &mask);
    // Without a jump of more than 30 pixels the saver would survive even with its old anchor, and
    // the test would prove nothing.
    ASSERT_GT(std::abs(x - 1000) + std::abs(y - 740), 30) << "the mode change did not move the pointer";
    EXPECT_TRUE(WaitForNewFrames(window)) << "ended by the mode change: " << Host->Output();
    MovePointer(X->Dpy, x - 20, y - 10);  // 30 from the new anchor
    EXPECT_TRUE(WaitForNewFrames(window)) << "ended by 30 pixels: " << Host->Output();
    // Only one pixel from the previous point, but 20 + 11 = 31 from the new anchor.
    MovePointer(X->Dpy, x - 20, y - 11);  // 31
    EXPECT_EQ(WaitForExit(), 0) << Host->Output();
}

// --- the command line ------------------------------------------------------

TEST_F(LinuxHost, BadFlagsEndWithCodeTwoALineNamingThemAndWhereHelpIs) {
    // Starts no server: code 2 stands for a bad command line, while code 1 is what the other tests
    // expect when a display cannot be opened or drawn on.
    struct TCase {
        std::vector<std::string> Args;
        const char* Named;
    };
    const TCase cases[] = {
        {{"--glow", "101"}, "--glow"},
        {{"--afterglow", "x"}, "--afterglow"},
        {{"--face", "sundial"}, "--face"},
        {{"--color", "GG0000"}, "--color"},
        {{"--seconds=1"}, "--seconds"},
        {{"--window-id", "0"}, "--window-id"},
        {{"--window-id", "0xZZ"}, "--window-id"},
        {{"--root", "--fullscreen"}, "--fullscreen"},
        {{"--size", "10x10"}, "--size"},
        {{"--frobnicate"}, "--frobnicate"},
        {{"--version=2"}, "--version"},
        {{"stray"}, "stray"},
    };
    for (const TCase& c : cases) {
        StartHost(c.Args);
        EXPECT_EQ(WaitForExit(), 2) << c.Named;
        const std::string out = Host->Output();
        const std::string firstLine = out.substr(0, out.find('\n'));
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // line begins with the program's name and the argument at fault.
        EXPECT_EQ(firstLine.rfind("lumenface: " + std::string(c.Named), 0), 0u) << out;
        // substr throws when its start lies past the end. Output of 5 characters without a newline
        // gives a first line of 5 and a start of 6, which min brings down to 5, so the check fails
        // with an empty rest instead.
        EXPECT_EQ(out.substr(std::min(out.size(), firstLine.size() + 1)),
                  "Try 'lumenface --help' for more information.\n")
            << out;
    }
    {
        // A bad value in the variable is treated like a bad flag and ends with the same code 2.
        const TScopedEnv daemonWindow("XSCREENSAVER_WINDOW", "not-a-window");
        StartHost({"--root"});
    }
    EXPECT_EQ(WaitForExit(), 2);
    EXPECT_NE(Host->Output().find("XSCREENSAVER_WINDOW"), std::string::npos) << Host->Output();
}

TEST_F(LinuxHost, HelpPrintsTheUsageVersionTheVersionAndNoDisplayEndsWithCodeOne) {
    StartHost({"--help"});
    EXPECT_EQ(WaitForExit(), 0);
    for (const char* flag : {"--fullscreen", "--root", "--window-id", "--face", "--glow", "--afterglow", "--color",
                             "--no-date", "--no-seconds", "--version"})
        EXPECT_NE(Host->Output().find(flag), std::string::npos) << flag;
    // The output must be the version line alone, even with another valid flag beside it.
    StartHost({"--version", "--face", "text"});
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_EQ(Host->Output(), std::string("lumenface ") + LUMENFACE_VERSION + "\n");

    {
        const TScopedEnv display("DISPLAY", ":999");  // no server there
        for (const char* mode : {"--fullscreen", "--root"}) {
            StartHost({mode});
            EXPECT_EQ(WaitForExit(), 1) << mode;
            EXPECT_NE(Host->Output().find("cannot open the X display ':999'"), std::string::npos) << Host->Output();
        }
    }
    // The starts below name no mode, so a Wayland session on the machine running the tests must
    // not influence them.
    const TScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
    // The cast gives both entries the type const char*; a bare nullptr would leave the braced list
    // without a single element type. Both values must lead to the same message.
    for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
        const TScopedEnv noDisplay("DISPLAY", unset);
        StartHost({});
        EXPECT_EQ(WaitForExit(), 1);
        EXPECT_EQ(Host->Output(), "lumenface: cannot open the X display: DISPLAY is not set\n");
    }
}

}  // namespace
}  // namespace lumenface::linuxhost
