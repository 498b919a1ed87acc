#include "SwaySession.h"

#include <fstream>
#include <sstream>

namespace lumenface::wayland {

namespace fs = std::filesystem;
using e2e::RunCommand;
using e2e::TCommandResult;
using e2e::WaitUntil;

namespace {

constexpr auto Generous = 60s;  // an upper bound on a busy machine, never a wait

}  // namespace

TSwaySession::TSwaySession(int outputs) : TPrivateSession("lumenface-sway") {
    if (!Failure.empty()) return;
    if (!Start(outputs) && Failure.empty()) Failure = "sway did not start";
    if (!Failure.empty() && Sway) Failure += "\n" + Log();
}

bool TSwaySession::Start(int outputs) {
    const fs::path& runtime = Runtime();
    std::ofstream(Dir / "config") << "xwayland disable\n"
                                     "default_border none\n"
                                     "output * bg #800000 solid_color\n"
                                     "output * mode 1280x720\n"
                                     "output HEADLESS-1 position 0 0\n";
    // Ready once its sockets are there.
    fs::path ipc;
    const auto answering = [&] {
        for (const auto& entry : fs::directory_iterator(runtime))
            if (entry.path().filename().string().starts_with("sway-ipc.")) ipc = entry.path();
        return !ipc.empty();
    };
    if (!Launch(Sway, {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"},
                {"sway", "-c", (Dir / "config").string()}, runtime / "wayland-1", answering))
        return false;
    Enter("wayland-1");
    Socket.emplace("SWAYSOCK", ipc.c_str());
    if (!WaitUntil([&] { return Msg({"-t", "get_version"}).ExitCode == 0 || !Sway->Running(); }, Generous, 50ms))
        return false;
    for (int n = 2; n <= outputs; ++n) {
        if (Msg({"create_output"}).ExitCode != 0) return false;
        const std::string name = "HEADLESS-" + std::to_string(n);
        if (!WaitUntil([&] { return Outputs().size() >= static_cast<std::size_t>(n); }, Generous, 50ms)) return false;
        Msg({"output", name, "position", std::to_string((n - 1) * OutputWidth), "0"});
    }
    // The background is drawn once every output shows it.
    for (const std::string& output : Outputs())
        if (!WaitUntil([&] {
                const auto shot = Shot(output);
                return shot && shot->Width > 0 && shot->At(shot->Width / 2, shot->Height / 2) == Background;
            }, Generous, 50ms)) {
            Failure = output + " never showed the background";
            return false;
        }
    return true;
}

TSwaySession::~TSwaySession() {
    if (Sway && Sway->Running()) {
        Msg({"exit"});
        if (!Sway->Wait(10s)) Sway->Kill();
    }
    Sway.reset();
    Socket.reset();
}

TCommandResult TSwaySession::Msg(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"swaymsg"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, 30s);
}

std::optional<TPicture> TSwaySession::Grab(const std::vector<std::string>& where) {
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
    geometry << area.Left << "," << area.Top << " " << area.Width() << "x" << area.Height();
    return Grab({"-g", geometry.str()});
}

std::vector<std::string> TSwaySession::TypeCommand(const std::vector<std::string>& keys) {
    std::vector<std::string> argv{"wtype", "-s", "1500"};
    for (const std::string& key : keys) argv.insert(argv.end(), {"-k", key});
    argv.insert(argv.end(), {"-s", "1500"});
    return argv;
}

bool TSwaySession::Type(const std::vector<std::string>& keys) {
    return RunCommand(TypeCommand(keys), 30s).ExitCode == 0;
}

std::vector<std::string> TSwaySession::Outputs() {
    const TCommandResult result = RunCommand(
        {"sh", "-c", "swaymsg -r -t get_outputs | python3 -c 'import json,sys; [print(o[\"name\"]) for o in json.load(sys.stdin)]'"},
        30s);
    std::vector<std::string> names;
    std::istringstream in(result.Output);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("HEADLESS-")) names.push_back(line);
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
    const e2e::TCommandResult result =
        RunCommand({"sh", "-c", "swaymsg -r -t get_tree | python3 -c \"$0\" \"$1\"", script, appId}, 30s);
    std::istringstream in(result.Output);
    TView view;
    int x = 0, y = 0, w = 0, h = 0, focused = 0;
    if (!(in >> x >> y >> w >> h >> focused)) return std::nullopt;
    std::getline(in >> std::ws, view.Title);
    view.Rect = {x, y, x + w, y + h};
    view.Focused = focused != 0;
    return view;
}

}  // namespace lumenface::wayland
