/*
 * Runs a private sway and drives it through command-line tools: swaymsg for commands and queries,
 * grim for pictures, wtype for keys. Start writes the configuration, launches sway, enters its
 * session and only then adds and places further outputs, as swaymsg needs SWAYSOCK to find this
 * compositor. With the X11 backend an Xvfb has to be up first and has to outlive sway. Changes are
 * confirmed by polling what the compositor reports or shows, not by trusting that a command was
 * accepted.
 */
#include "SwaySession.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace lumenface::wayland {

namespace fs = std::filesystem;
using e2e::RunCommand;
using e2e::TCommandResult;
using e2e::WaitUntil;

namespace {

constexpr auto Generous = 60s;  // an upper bound on a busy machine, never a wait

// The atoms wlroots' X11 backend names its windows and their close button
// with: it only looks them up, and a fresh server knows none of them until a
// client makes them (without them the windows cannot be closed).
constexpr const char* WlrootsAtoms[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME", "UTF8_STRING"};

// The title of the X11 backend's window for the output.
std::string WindowTitleOf(const std::string& output) { return "wlroots - " + output; }

// Gives an empty name for a window without the property.
std::string NetWmName(Display* display, Window window) {
    XTextProperty text{};
    std::string name;
    if (XGetTextProperty(display, window, &text, XInternAtom(display, "_NET_WM_NAME", False)) && text.value)
        name.assign(reinterpret_cast<const char*>(text.value), text.nitems);
    if (text.value) XFree(text.value);
    return name;
}

// The top-level window of the server titled so, 0 when there is none.
Window TopLevelTitled(Display* display, const std::string& title) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    // Only direct children of the root are looked at, which holds while no window manager puts
    // frames around them.
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i)
            if (NetWmName(display, children[i]) == title) found = children[i];
        // The list of children is allocated by Xlib and belongs to the caller.
        XFree(children);
    }
    return found;
}

}  // namespace

std::string TSwaySession::OutputPrefix() const { return Backend == TSwayBackend::X11 ? "X11-" : "HEADLESS-"; }

std::string TSwaySession::OutputName(int n) const { return OutputPrefix() + std::to_string(n); }

// A private Xvfb for the X11 backend, knowing the atoms it needs. It is
// sway's alone: the test's DISPLAY stays as it was.
bool TSwaySession::StartX11() {
    {
        // The guard takes the present value so that DISPLAY is put back at the end of the block,
        // whatever making the server did to it; the server itself lives on.
        const TScopedEnv keep("DISPLAY", std::getenv("DISPLAY"));
        XServer.emplace(OutputWidth, OutputHeight);
    }
    if (!XServer->Ready()) {
        Failure = "the X11 backend's Xvfb did not start";
        return false;
    }
    // False as the last argument makes Xlib create a missing atom. This has to be done before sway
    // is launched.
    for (const char* atom : WlrootsAtoms) XInternAtom(XServer->Dpy, atom, False);
    XSync(XServer->Dpy, False);
    return true;
}

bool TSwaySession::RemoveOutput(const std::string& name) {
    if (Backend != TSwayBackend::X11) return false;  // sway cannot take a headless output away
    const Window window = TopLevelTitled(XServer->Dpy, WindowTitleOf(name));
    if (!window) return false;
    // This only asks for the window to be closed, so the list of outputs is polled until the name
    // is gone.
    linuxhost::SendDeleteWindow(XServer->Dpy, window);
    return WaitUntil(
        [&] {
            const std::vector<std::string> names = Outputs();
            return std::find(names.begin(), names.end(), name) == names.end();
        },
        Generous, 50ms);
}

TSwaySession::TSwaySession(int outputs, TSwayBackend backend) : TPrivateSession("lumenface-sway"), Backend(backend) {
    if (!Failure.empty()) return;
    // A reason that Start has set itself is kept; the general one only fills an empty Failure. The
    // log is added when there was a process to write one.
    if (!Start(outputs) && Failure.empty()) Failure = "sway did not start";
    if (!Failure.empty() && Sway) Failure += "\n" + Log();
}

bool TSwaySession::Start(int outputs) {
    const fs::path& runtime = Runtime();
    // The temporary stream closes at the end of the statement, so the file is complete before sway
    // reads it. The colour and mode repeat Background, OutputWidth and OutputHeight and must
    // change with them.
    std::ofstream(Dir / "config") << "xwayland disable\n"
                                     "default_border none\n"
                                     "output * bg #800000 solid_color\n"
                                     "output * mode 1280x720\n"
                                     "output " << OutputName(1) << " position 0 0\n";
    // WLR_BACKENDS has to stay first, as the X11 branch replaces the front entry.
    std::vector<std::string> variables{"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"};
    if (Backend == TSwayBackend::X11) {
        if (!StartX11()) return false;
        variables.front() = "WLR_BACKENDS=x11";
        variables.push_back("DISPLAY=" + XServer->Name);
    }
    // Ready once its sockets are there.
    fs::path ipc;
    // The rest of the socket's name is not known beforehand, so it is found by its prefix and its
    // path kept for SWAYSOCK.
    const auto answering = [&] {
        for (const auto& entry : fs::directory_iterator(runtime))
            if (entry.path().filename().string().starts_with("sway-ipc.")) ipc = entry.path();
        return !ipc.empty();
    };
    if (!Launch(Sway, variables, {"sway", "-c", (Dir / "config").string()}, runtime / "wayland-1", answering))
        return false;
    // From here on swaymsg and grim, run from the test's own environment, reach this session.
    Enter("wayland-1");
    Socket.emplace("SWAYSOCK", ipc.c_str());
    // The socket's file can exist before sway answers on it, so a harmless query is repeated until
    // it succeeds.
    if (!WaitUntil([&] { return Msg({"-t", "get_version"}).ExitCode == 0 || !Sway->Running(); }, Generous, 50ms))
        return false;
    // The backend brings the first output itself. Each further one must be listed before it is
    // placed; the third goes to (3 - 1) * 1280 = 2560.
    for (int n = 2; n <= outputs; ++n) {
        if (Msg({"create_output"}).ExitCode != 0) return false;
        const std::string name = OutputName(n);
        if (!WaitUntil([&] { return Outputs().size() >= static_cast<std::size_t>(n); }, Generous, 50ms)) return false;
        Msg({"output", name, "position", std::to_string((n - 1) * OutputWidth), "0"});
    }
    // The background is drawn once every output shows it.
    for (const std::string& output : Outputs())
        if (!WaitUntil([&] {
                // One pixel at the centre stands for the whole output: (640, 360) at 1280 x 720.
                const auto shot = Shot(output);
                return shot && shot->Width > 0 && shot->At(shot->Width / 2, shot->Height / 2) == Background;
            }, Generous, 50ms)) {
            Failure = output + " never showed the background";
            return false;
        }
    return true;
}

// The exit command needs SWAYSOCK, so Socket is reset after sway is gone, and the X server its
// windows are on goes last. The base class then removes the folder.
TSwaySession::~TSwaySession() {
    if (Sway && Sway->Running()) {
        Msg({"exit"});
        if (!Sway->Wait(10s)) Sway->Kill();
    }
    Sway.reset();
    Socket.reset();
    XServer.reset();
}

TCommandResult TSwaySession::Msg(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"swaymsg"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, 30s);
}

std::optional<TPicture> TSwaySession::Grab(const std::vector<std::string>& where) {
    // Every grab writes to the same file, so the exit code is checked first, lest an earlier
    // picture be read as the new one. Compression level 0 spares time on both ends.
    const fs::path file = Dir / "shot.png";
    std::vector<std::string> argv{"grim", "-t", "png", "-l", "0"};
    argv.insert(argv.end(), where.begin(), where.end());
    argv.push_back(file.string());
    if (RunCommand(argv, 30s).ExitCode != 0) return std::nullopt;
    return ReadPng(file);
}

std::optional<TPicture> TSwaySession::Shot(const std::string& output) { return Grab({"-o", output}); }

std::optional<TPicture> TSwaySession::Shot(const TRect& area) {
    std::ostringstream geometry;
    // grim takes "X,Y WxH", as in "0,0 1280x720" for the first output.
    geometry << area.Left << "," << area.Top << " " << area.Width() << "x" << area.Height();
    return Grab({"-g", geometry.str()});
}

std::vector<std::string> TSwaySession::TypeCommand(const std::vector<std::string>& keys) {
    // The pauses, in milliseconds, keep the virtual keyboard alive before and after the keys, so a
    // call takes at least three seconds.
    std::vector<std::string> argv{"wtype", "-s", "1500"};
    for (const std::string& key : keys) argv.insert(argv.end(), {"-k", key});
    argv.insert(argv.end(), {"-s", "1500"});
    return argv;
}

bool TSwaySession::Type(const std::vector<std::string>& keys) {
    return RunCommand(TypeCommand(keys), 30s).ExitCode == 0;
}

std::vector<std::string> TSwaySession::Outputs() {
    // Python prints one name a line, and the prefix then drops whatever is not an output of this
    // backend. A failed query gives an empty list.
    const TCommandResult result = RunCommand(
        {"sh", "-c", "swaymsg -r -t get_outputs | python3 -c 'import json,sys; [print(o[\"name\"]) for o in json.load(sys.stdin)]'"},
        30s);
    std::vector<std::string> names;
    std::istringstream in(result.Output);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(OutputPrefix())) names.push_back(line);
    return names;
}

std::string TSwaySession::Log() { return Sway ? Sway->Output() : ""; }

std::optional<TView> FindView(TSwaySession&, const std::string& appId) {
    const std::string script =
        "import json,sys\n"
        "def walk(n):\n"
        "  if n.get('app_id') == sys.argv[1]:\n"
        "    r = n['rect']\n"
        "    print(r['x'], r['y'], r['width'], r['height'], int(n.get('focused', False)), n.get('name') or '')\n"
        "  for c in n.get('nodes', []) + n.get('floating_nodes', []): walk(c)\n"
        "walk(json.load(sys.stdin))\n";
    // The shell gets the script as $0 and the id as $1, so neither needs quoting inside the
    // command.
    const e2e::TCommandResult result =
        RunCommand({"sh", "-c", "swaymsg -r -t get_tree | python3 -c \"$0\" \"$1\"", script, appId}, 30s);
    std::istringstream in(result.Output);
    TView view;
    int x = 0, y = 0, w = 0, h = 0, focused = 0;
    // No matching window means no output, and so no view; with several matches the first one
    // printed is used.
    if (!(in >> x >> y >> w >> h >> focused)) return std::nullopt;
    // The title comes last on the line because it may hold spaces.
    std::getline(in >> std::ws, view.Title);
    // sway gives a size, the rectangle takes edges: 200 x 100 at (100, 50) ends at (300, 150).
    view.Rect = {x, y, x + w, y + h};
    view.Focused = focused != 0;
    return view;
}

}  // namespace lumenface::wayland
