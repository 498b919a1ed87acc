/*
 * Runs outside programs for the end-to-end tests and turns their printed text into values the
 * tests can check. TProcess spawns a child with its output on a non-blocking pipe; its polling
 * calls drain that pipe and collect the exit status. RunCommand wraps one such child with a
 * timeout, and the xdotool, screenshot and registry helpers go through it, mostly reading results
 * with Field or a small parser. StartFullScreenSaver instead keeps its TProcess alive and hands it
 * to the caller, polling with WaitUntil until the window is usable.
 */
#include "Harness.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <thread>

// Passed to the spawn call, so children inherit the DISPLAY and WINEPREFIX that RequireEnvironment
// checks.
extern char** environ;

namespace lumenface::e2e {

namespace {

bool FileExists(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as unset and gives the fallback.
    return value != nullptr && *value != '\0' ? value : fallback;
}

}  // namespace

std::string WindowsBuildDir() { return EnvOr("LUMENFACE_WINDOWS_BUILD", LUMENFACE_WINDOWS_BUILD); }
std::string SaverPath() { return WindowsBuildDir() + "/lumenface.scr"; }
std::string HelperPath() { return WindowsBuildDir() + "/tests/e2e/lumenface_e2e_helper.exe"; }

// Wine by default maps drive Z: to the Unix root, so an absolute path needs only the prefix and
// swapped slashes: "/tmp/a.scr" becomes "Z:\tmp\a.scr".
std::string WindowsPath(const std::string& unixPath) {
    std::string path = "Z:" + unixPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

bool RequireEnvironment() {
    // ADD_FAILURE does not return, so one run reports each missing piece instead of only the
    // first.
    bool ok = true;
    if (std::getenv("DISPLAY") == nullptr) {
        ADD_FAILURE() << "DISPLAY is not set: run under tools/test, which starts Xvfb";
        ok = false;
    }
    if (std::getenv("WINEPREFIX") == nullptr) {
        ADD_FAILURE() << "WINEPREFIX is not set: source tools/env.sh";
        ok = false;
    }
    for (const std::string& path : {SaverPath(), HelperPath()}) {
        if (!FileExists(path)) {
            ADD_FAILURE() << path << " is missing: build the windows preset";
            ok = false;
        }
    }
    return ok;
}

TProcess::TProcess(const std::vector<std::string>& argv) {
    int fds[2];
    // Without a pipe both Pid and OutFd stay -1: Started is false, and Drain and the destructor
    // skip the descriptor.
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Its own process group, so Kill reaches whatever it starts.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child's own pid the group id, which is what lets Kill address the group as
    // -Pid.
    posix_spawnattr_setpgroup(&attributes, 0);

    std::vector<char*> args;
    // The pointers borrow from argv, which outlives the spawn call; the null entry added below
    // ends the list.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ) == 0) Pid = pid;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(fds[1]);
    OutFd = fds[0];
    // Non-blocking, so that Drain returns when the pipe is empty while the child still runs.
    fcntl(OutFd, F_SETFL, fcntl(OutFd, F_GETFL) | O_NONBLOCK);
}

TProcess::~TProcess() {
    Kill();
    if (OutFd >= 0) close(OutFd);
}

// Stops at end of file, on an empty pipe or on a read error; only an interrupted read is retried.
// It has to be called regularly while the child runs, since a full pipe would block a child that
// keeps writing.
void TProcess::Drain() {
    if (OutFd < 0) return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(OutFd, buffer, sizeof buffer);
        if (n > 0) {
            Captured.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
}

// Also reaps the child and records its exit code. Once ExitCode is set waitpid is not called
// again, because the pid is no longer ours.
bool TProcess::Running() {
    Drain();
    if (Pid <= 0 || ExitCode) return false;
    int status = 0;
    const pid_t done = waitpid(Pid, &status, WNOHANG);
    if (done == 0) return true;
    if (done == Pid) {
        // A child ended by SIGKILL (9) gives 128 + 9 = 137.
        ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else {
        ExitCode = -1;  // lost: count it as an odd exit
    }
    // Picks up what the child wrote between the first drain and its exit.
    Drain();
    return false;
}

// Checks the process before the clock, so even a zero timeout notices one that has ended. A
// process that never started also gives nothing, at once.
std::optional<int> TProcess::Wait(Milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Running()) {
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
    return ExitCode;
}

void TProcess::Kill() {
    if (Running()) {
        kill(-Pid, SIGKILL);
        // SIGKILL takes effect asynchronously; waiting here reaps the child and collects its last
        // output.
        Wait(5s);
    }
}

void TProcess::Signal(int signal) {
    // Goes to the process alone, unlike Kill, which signals the whole group.
    if (Running()) kill(Pid, signal);
}

const std::string& TProcess::Output() {
    Drain();
    return Captured;
}

std::vector<std::string> WineCommand(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"wine"};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

TCommandResult RunCommand(const std::vector<std::string>& argv, Milliseconds timeout) {
    TProcess process(argv);
    TCommandResult result;
    if (!process.Started()) return result;
    result.ExitCode = process.Wait(timeout);
    // Kill sets the exit code inside process, not in result, so result.ExitCode stays empty to
    // mark the timeout while the output up to then is still returned.
    if (!result.ExitCode) process.Kill();
    result.Output = process.Output();
    return result;
}

// Tests the condition before the deadline, so it runs at least once. The time the condition itself
// takes is not cut short, so the call can outlast the timeout.
bool WaitUntil(const std::function<bool()>& condition, Milliseconds timeout, Milliseconds interval) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(interval);
    }
}

std::optional<std::string> Field(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    std::string line;
    // With "=" in the prefix, the key "window1" does not match a line "window1.visible=1". A line
    // "key=" gives an empty string, not nothing.
    const std::string prefix = key + "=";
    while (std::getline(lines, line)) {
        // Windows programs end lines with CR LF, and getline removes only the LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
    }
    return std::nullopt;
}

TScreenSize ScreenSize() {
    const TCommandResult r = RunCommand({"xdotool", "getdisplaygeometry"}, 10s);
    // Stays 0 by 0 when xdotool prints no numbers.
    TScreenSize size{0, 0};
    std::istringstream(r.Output) >> size.Width >> size.Height;
    return size;
}

namespace {

void Xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    const TCommandResult r = RunCommand(argv, 10s);
    EXPECT_EQ(r.ExitCode, 0) << "xdotool failed: " << r.Output;
}

}  // namespace

void XKey(const std::string& keysym) {
    // With no window manager nothing gives a window the keyboard focus, and
    // Wine delivers keys only to the window it has seen focused: focus the
    // window under the pointer first, as a focus-follows-mouse manager would.
    const TCommandResult where = RunCommand({"xdotool", "getmouselocation", "--shell"}, 10s);
    // Only the key press below is checked; a failed lookup or focus does not itself fail the test.
    if (const std::optional<std::string> window = Field(where.Output, "WINDOW"))
        RunCommand({"xdotool", "windowfocus", "--sync", *window}, 10s);
    Xdotool({"key", keysym});
}
void XClick(int button) { Xdotool({"click", std::to_string(button)}); }
void XMouseMove(int x, int y) { Xdotool({"mousemove", std::to_string(x), std::to_string(y)}); }
void XMouseMoveRelative(int dx, int dy) {
    // "--" so that negative distances are not read as options.
    Xdotool({"mousemove_relative", "--", std::to_string(dx), std::to_string(dy)});
}

namespace {

std::string RootWindow() {
    // "xwininfo: Window id: 1293 (the root window) ..."
    const std::string info = RunCommand({"xwininfo", "-root", "-int"}, 10s).Output;
    const std::string marker = "Window id: ";
    const std::size_t at = info.find(marker);
    if (at == std::string::npos) return "";
    const std::size_t start = at + marker.size();
    // Cuts up to the next space, "1293" in the line above. The -int option prints the id in
    // decimal, as xdotool does, so the two compare as strings.
    return info.substr(start, info.find(' ', start) - start);
}

}  // namespace

bool PointerOverAWindow() {
    // Looked up once and kept for the rest of the test process.
    static const std::string root = RootWindow();
    const std::optional<std::string> window =
        Field(RunCommand({"xdotool", "getmouselocation", "--shell"}, 10s).Output, "WINDOW");
    return !root.empty() && window && !window->empty() && *window != root;
}

std::unique_ptr<TProcess> StartFullScreenSaver(const std::vector<std::string>& args, std::string* report) {
    auto saver = std::make_unique<TProcess>(WineCommand(args));
    EXPECT_TRUE(saver->Started());
    std::string found;
    const bool ready = WaitUntil(
        [&] {
            // An ended saver stops the polling early; the check of Running after the wait then
            // reports it.
            if (!saver->Running()) return true;
            found = RunCommand(WineCommand({HelperPath(), "find-saver"}), StartTimeout).Output;
            // The pointer check comes last, so its xdotool call runs only once the helper reports
            // the window as responding and visible.
            return Field(found, "window1.responding") == "1" && Field(found, "window1.visible") == "1" &&
                   PointerOverAWindow();
        },
        StartTimeout, 200ms);
    EXPECT_TRUE(saver->Running()) << "the saver ended by itself: " << saver->Output();
    EXPECT_TRUE(ready) << "the saver's window did not become ready: " << found;
    if (report != nullptr) *report = found;
    return saver;
}

bool Screenshot(const std::string& path) {
    // A timeout leaves ExitCode empty, which is not equal to 0, so it counts as failure; the
    // registry helpers below rely on the same.
    return RunCommand({"import", "-window", "root", path}, ExitTimeout).ExitCode == 0;
}

std::optional<std::string> RegQuery(const std::string& key, const std::string& value) {
    const TCommandResult r = RunCommand(WineCommand({"reg", "query", key, "/v", value}), ExitTimeout);
    if (r.ExitCode != 0) return std::nullopt;
    // "    <name>    <type>    <data>"
    std::istringstream lines(r.Output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name, type, data;
        // Requiring the name and a REG_ type skips the line that prints the key. From "    Glow
        // REG_DWORD    0x3c" this returns "0x3c"; the rest of the line is taken whole, so data may
        // hold spaces. The name is read as one word, so a value name with spaces is not found.
        if (words >> name >> type && name == value && type.rfind("REG_", 0) == 0) {
            std::getline(words >> std::ws, data);
            if (!data.empty() && data.back() == '\r') data.pop_back();
            return data;
        }
    }
    return std::nullopt;
}

bool RegAdd(const std::string& key, const std::string& value, const std::string& type, const std::string& data) {
    // /f overwrites without asking; the child's input is /dev/null, so a prompt could not be
    // answered.
    return RunCommand(WineCommand({"reg", "add", key, "/v", value, "/t", type, "/d", data, "/f"}), ExitTimeout)
               .ExitCode == 0;
}

bool RegDeleteKey(const std::string& key) {
    return RunCommand(WineCommand({"reg", "delete", key, "/f"}), ExitTimeout).ExitCode == 0;
}

void WaitWineIdle() { RunCommand({"wineserver", "-w"}, 2 * ExitTimeout); }

const std::string SettingsKey = "HKCU\\Software\\Varnholt\\Lumenface";
const char* const SettingNames[6] = {"FaceKind", "DisplayDate", "DisplaySeconds", "Glow", "Afterglow", "Color"};

TSavedSettings::TSavedSettings() {
    // A missing value is stored as an empty optional, which Restore skips.
    for (const char* name : SettingNames) Values[name] = RegQuery(SettingsKey, name);
}

void TSavedSettings::Restore() const {
    // Deleting the whole key first removes values added since; only the saved ones are then
    // written back. They go back as REG_DWORD, in the "0x..." form that reg printed.
    RegDeleteKey(SettingsKey);
    for (const auto& [name, data] : Values)
        if (data) RegAdd(SettingsKey, name, "REG_DWORD", *data);
    WaitWineIdle();
}

}  // namespace lumenface::e2e
