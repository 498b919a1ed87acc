// Helpers for the end-to-end tests: run Windows programs under Wine in the
// test display, wait for them with a timeout, drive the X display, and read
// back the screen and the registry.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumenface::e2e {

using namespace std::chrono_literals;
using Milliseconds = std::chrono::milliseconds;

// Generous bounds for a busy machine (two cores, both loaded): every wait
// ends as soon as what it waits for has happened, so these only bound a
// failure.
inline constexpr Milliseconds StartTimeout = 90s;  // a program's window is ready
inline constexpr Milliseconds ExitTimeout = 60s;   // a program has ended

// The Windows build holding lumenface.scr: $LUMENFACE_WINDOWS_BUILD, or the
// build/windows directory of this tree.
std::string WindowsBuildDir();
// build/windows/lumenface.scr (a Unix path; wine takes those).
std::string SaverPath();
// The Windows helper program of these tests (tests/win32/harness).
std::string HelperPath();
// "Z:\..." for a Unix path: how a Windows program names it.
std::string WindowsPath(const std::string& unixPath);

// Fails the current test (with the reason) unless DISPLAY and WINEPREFIX are
// set and the saver and helper have been built. Returns false on failure, so
// callers can stop.
bool RequireEnvironment();

// A child process with its standard output (and error) captured. Killed when
// destroyed if it is still running.
class TProcess {
public:
    explicit TProcess(const std::vector<std::string>& argv);
    ~TProcess();
    TProcess(const TProcess&) = delete;
    TProcess& operator=(const TProcess&) = delete;

    bool Started() const { return Pid > 0; }
    pid_t Id() const { return Pid; }
    bool Running();
    // The exit code, or nothing when the process is still running after the
    // timeout. A process ended by a signal reports 128 + the signal.
    std::optional<int> Wait(Milliseconds timeout);
    void Kill();
    // Sends the signal to the process while it runs.
    void Signal(int signal);
    // Everything written so far.
    const std::string& Output();

private:
    void Drain();
    pid_t Pid = -1;
    int OutFd = -1;
    std::optional<int> ExitCode;
    std::string Captured;
};

// Runs "wine" with the arguments.
std::vector<std::string> WineCommand(const std::vector<std::string>& args);

struct TCommandResult {
    std::optional<int> ExitCode;  // nothing on timeout (the process is killed)
    std::string Output;
};
TCommandResult RunCommand(const std::vector<std::string>& argv, Milliseconds timeout = 30s);

// Polls the condition every `interval` until it holds or the timeout passes.
bool WaitUntil(const std::function<bool()>& condition, Milliseconds timeout, Milliseconds interval = 100ms);

// The value of "key=value" on a line of the text (the first such line).
std::optional<std::string> Field(const std::string& text, const std::string& key);

// The X screen.
struct TScreenSize {
    int Width;
    int Height;
};
TScreenSize ScreenSize();

// xdotool: a key by its keysym name ("space", "a") to the window under the
// pointer (focused first), a mouse button (1 left, 2 middle, 3 right),
// absolute and relative pointer movement.
void XKey(const std::string& keysym);
void XClick(int button);
void XMouseMove(int x, int y);
void XMouseMoveRelative(int dx, int dy);

// Whether the pointer is over a window mapped on the X screen (not the root):
// a full-screen window has been mapped, so keys, clicks and movement reach it.
bool PointerOverAWindow();

// Starts lumenface.scr with the arguments (its path first) and waits until its
// full-screen window is ready for a user: shown, its style settled, its run in
// the message loop (the cursor anchor and start tick taken), and mapped on the
// X screen under the pointer. Fills `report` with what the helper's
// find-saver printed then. Fails the test when that does not happen.
std::unique_ptr<TProcess> StartFullScreenSaver(const std::vector<std::string>& args, std::string* report = nullptr);

// Saves the whole X screen as an image file (PNG by the extension).
bool Screenshot(const std::string& path);

// wine reg: the data of a value ("REG_DWORD", "0x1" etc. as printed), or
// nothing when the key or value is missing.
std::optional<std::string> RegQuery(const std::string& key, const std::string& value);
bool RegAdd(const std::string& key, const std::string& value, const std::string& type, const std::string& data);
bool RegDeleteKey(const std::string& key);

// Waits until every Wine process of the prefix has ended.
void WaitWineIdle();

// The saver's settings key in the prefix's registry, and its six values.
extern const std::string SettingsKey;
extern const char* const SettingNames[6];

// The stored settings as they were when made; Restore puts them back (and
// drops any value that was not there) once Wine has let go of the registry.
class TSavedSettings {
public:
    TSavedSettings();
    void Restore() const;

private:
    std::map<std::string, std::optional<std::string>> Values;
};

}  // namespace lumenface::e2e
