// GoogleTest before X, whose macros (None) would break it.
#include <gtest/gtest.h>

#include "XTestDisplay.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>

namespace lumenface::linuxhost {

namespace {

// A failed request fails the test instead of ending the process (Xlib's
// default), which would leave the server and the host running.
int FailOnError(Display* display, XErrorEvent* event) {
    // XGetErrorText fills this buffer with text for the error code.
    char text[256] = {};
    XGetErrorText(display, event->error_code, text, sizeof text);
    // The codes are unsigned chars, which a stream would print as characters; int makes them
    // numbers.
    ADD_FAILURE() << "X error: " << text << " (request " << int{event->request_code} << "."
                  << int{event->minor_code} << ")";
    return 0;
}

// Whether the server that holds display n is the process given: its lock
// file names it. Another server that took the number at the same moment,
// or one that listens without a lock file, answers a connection too, and
// ours then gives up.
bool HoldsDisplay(int n, pid_t pid) {
    std::ifstream lock("/tmp/.X" + std::to_string(n) + "-lock");
    long holder = 0;
    return lock >> holder && holder == pid;
}

}  // namespace

TXServer::TXServer(int width, int height, int depth) {
    XSetErrorHandler(FailOnError);
    if (const char* old = std::getenv("DISPLAY")) OldDisplay = old;
    const char* from = std::getenv("LUMENFACE_DISPLAY_FROM");
    const int first = (from ? std::atoi(from) : 90) + 1;
    const std::string size = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    for (int n = first; n < first + 100 && !Dpy; ++n) {
        // Appended rather than ":" + ...: GCC 12's -Wrestrict misreads that in release builds.
        std::string name = ":";
        name += std::to_string(n);
        if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") ||
            std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)))
            continue;
        Server.emplace(std::vector<std::string>{"Xvfb", name, "-screen", "0", size, "-nolisten", "tcp", "-noreset"});
        // Up to 20 s for a busy machine; the server answers in well under one.
        e2e::WaitUntil([&] { return (Dpy = XOpenDisplay(name.c_str())) != nullptr || !Server->Running(); }, 20s,
                       50ms);
        if (Dpy && !HoldsDisplay(n, Server->Id())) {
            XCloseDisplay(Dpy);
            Dpy = nullptr;
        }
        if (!Dpy) {
            Server->Signal(SIGTERM);  // taken by someone else meanwhile: the next one
            Server->Wait(10s);
            Server.reset();
            continue;
        }
        Name = name;
        setenv("DISPLAY", name.c_str(), 1);
    }
    if (!Dpy) ADD_FAILURE() << "could not start Xvfb";
}

TXServer::~TXServer() {
    // The connection closes while the server still runs: Xlib ends the process when it finds its
    // connection broken.
    if (Dpy) XCloseDisplay(Dpy);
    if (Server) {
        // SIGTERM, so the server removes its lock file and socket (SIGKILL
        // would leave them, and the display number taken).
        Server->Signal(SIGTERM);
        Server->Wait(10s);
        Server.reset();
    }
    if (OldDisplay) setenv("DISPLAY", OldDisplay->c_str(), 1);
    else unsetenv("DISPLAY");
}

namespace {

// Ignores the errors of requests on windows that may be gone.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// Swaps the error handler for one scope. X errors arrive later than the requests that cause them,
// so both ends need a round trip to the server.
struct TQuiet {
    explicit TQuiet(Display* display) : Dpy(display) {
        // Errors of earlier requests are brought in first and still reach the previous handler, so
        // they go on failing the test.
        XSync(Dpy, False);
        Previous = XSetErrorHandler(IgnoreErrors);
    }
    ~TQuiet() {
        // Waits for the errors of this scope's requests; without it they would arrive after the
        // strict handler is back.
        XSync(Dpy, False);
        XSetErrorHandler(Previous);
    }
    Display* Dpy;
    XErrorHandler Previous;
};

}  // namespace

std::optional<TPicture> Capture(Display* display, Window window) {
    const TQuiet quiet(display);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return std::nullopt;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    const Visual* visual = attributes.visual;
    const unsigned long colour = visual->red_mask | visual->green_mask | visual->blue_mask;
    TPicture picture;
    picture.Width = attributes.width;
    picture.Height = attributes.height;
    picture.Pixels.resize(static_cast<std::size_t>(picture.Width) * picture.Height);
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x)
            picture.Pixels[static_cast<std::size_t>(y) * picture.Width + x] =
                static_cast<std::uint32_t>(XGetPixel(image, x, y) & colour);
    XDestroyImage(image);
    return picture;
}

std::vector<Window> FindAllByClass(Display* display, const std::string& instance) {
    const TQuiet quiet(display);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> found;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count; ++i) {
        XClassHint hint{};
        if (XGetClassHint(display, children[i], &hint)) {
            if (hint.res_name && instance == hint.res_name) found.push_back(children[i]);
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
    }
    XFree(children);
    return found;
}

Window FindByClass(Display* display, const std::string& instance) {
    const std::vector<Window> found = FindAllByClass(display, instance);
    return found.empty() ? 0 : found.front();
}

std::optional<TWindowInfo> WindowInfo(Display* display, Window window) {
    const TQuiet quiet(display);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, window, &a)) return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent. Translating the window's own origin
    // gives it relative to the root, also for a nested window.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return TWindowInfo{x, y, a.width, a.height, a.map_state == IsViewable, a.override_redirect != 0};
}

std::string WindowTitle(Display* display, Window window) {
    const TQuiet quiet(display);
    char* name = nullptr;
    // A window without a name and one that is gone both give an empty title.
    if (!XFetchName(display, window, &name) || !name) return {};
    std::string title = name;
    XFree(name);
    return title;
}

void MovePointer(Display* display, int x, int y) {
    // Screen -1 means the screen the pointer is on, and CurrentTime, which is 0, means no delay.
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
}

void PressKey(Display* display, const char* keysym) { PressKeys(display, {keysym}); }

void PressKeys(Display* display, std::initializer_list<const char*> keysyms) {
    std::vector<KeyCode> codes;
    for (const char* keysym : keysyms) {
        codes.push_back(XKeysymToKeycode(display, XStringToKeysym(keysym)));
        ASSERT_NE(codes.back(), 0) << keysym;
    }
    for (const KeyCode code : codes) XTestFakeKeyEvent(display, code, True, CurrentTime);
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) XTestFakeKeyEvent(display, *code, False, CurrentTime);
    XSync(display, False);
}

void ClickButton(Display* display, unsigned button) {
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XSync(display, False);
}

Window MakeWindow(Display* display, int width, int height) {
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                                              static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                              BlackPixel(display, screen), BlackPixel(display, screen));
    XMapRaised(display, window);
    XSync(display, False);
    return window;
}

void SendDeleteWindow(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 means the data is read as longs, even where a long has 64 bits.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that created the window.
    // That client decides whether to close.
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

bool SetScreenMode(Display* display, int width, int height) {
    const Window root = DefaultRootWindow(display);
    std::string name = "lumenface-test-" + std::to_string(width) + "x" + std::to_string(height);
    XRRModeInfo mode{};
    mode.width = static_cast<unsigned>(width);
    mode.height = static_cast<unsigned>(height);
    // The sync timings only have to rise in order: a width of 1920 gives 1952, 2032 and a total of
    // 2144.
    mode.hSyncStart = mode.width + 32;
    mode.hSyncEnd = mode.width + 112;
    mode.hTotal = mode.width + 224;
    mode.vSyncStart = mode.height + 3;
    mode.vSyncEnd = mode.height + 7;
    mode.vTotal = mode.height + 24;
    // Total pixels times 60 frames a second: 1920 x 1080 gives 2144 * 1104 * 60 = 142018560. The
    // cast does the product in unsigned long.
    mode.dotClock = static_cast<unsigned long>(mode.hTotal) * mode.vTotal * 60;
    // Only a pointer is stored, so the string has to live until XRRCreateMode has been called.
    mode.name = name.data();
    mode.nameLength = static_cast<unsigned>(name.size());
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (!resources || resources->noutput < 1) return false;
    // The server's own mode of that size when it has one, else a new one.
    RRMode id = 0;
    for (int i = 0; i < resources->nmode && !id; ++i)
        if (resources->modes[i].width == mode.width && resources->modes[i].height == mode.height)
            id = resources->modes[i].id;
    if (!id) id = XRRCreateMode(display, root, &mode);
    RROutput output = resources->outputs[0];
    // The output must list the mode before a CRTC can drive the output with it.
    XRRAddOutputMode(display, output, id);
    XRROutputInfo* info = XRRGetOutputInfo(display, resources, output);
    // A smaller screen first takes the new mode, a larger one first grows.
    // (The root window's size, not DisplayWidth: Xlib updates that only for
    // clients that ask for screen-change events.)
    XWindowAttributes before{};
    XGetWindowAttributes(display, root, &before);
    // The CRTC's area has to lie inside the screen at each step, which decides the order of the
    // two calls below.
    const bool grows = width > before.width || height > before.height;
    // The last two values are millimetres: a quarter per pixel, so 1920 pixels become 480 mm,
    // about 100 dpi.
    const auto resize = [&] { XRRSetScreenSize(display, root, width, height, width / 4, height / 4); };
    if (grows) resize();
    const Status status =
        XRRSetCrtcConfig(display, resources, info->crtc, CurrentTime, 0, 0, id, RR_Rotate_0, &output, 1);
    if (!grows) resize();
    XSync(display, False);
    XRRFreeOutputInfo(info);
    XRRFreeScreenResources(resources);
    // The new size reaches this connection with its own screen-change event.
    int width2 = 0, height2 = 0;
    // Reading the events is what lets Xlib process them. All pending events of this connection are
    // thrown away, so a test must not expect one queued before this call.
    e2e::WaitUntil(
        [&] {
            XEvent event;
            while (XPending(display)) XNextEvent(display, &event);
            XWindowAttributes a{};
            XGetWindowAttributes(display, root, &a);
            width2 = a.width;
            height2 = a.height;
            return width2 == width && height2 == height;
        },
        10s, 20ms);
    EXPECT_EQ(status, RRSetConfigSuccess);
    return status == RRSetConfigSuccess && width2 == width && height2 == height;
}

}  // namespace lumenface::linuxhost
