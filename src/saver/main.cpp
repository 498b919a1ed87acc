// The program's entry: Windows starts it with a screen-saver switch.
#include <windows.h>

#include <exception>

#include "PasswordHooks.h"
#include "SaverWindow.h"
#include "SettingsDialog.h"
#include "Startup.h"
#include "uOdsf.h"

namespace {

// Exit code of a run whose start-up failed; every normal run ends with 0.
constexpr int StartupFailedExitCode = 1;

void Dispatch() {
    using namespace lumenface;
    switch (SaverMode) {
        case smSaver:
        case smPreview: RunSaverWindow(); break;
        case smConfigure: RunSettingsDialog(ParentWindow); break;  // the result is of no use here
        case smChangePassword: ChangeSaverPassword(); break;
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    SetErrorMode(SEM_NOGPFAULTERRORBOX);
    // An error that escapes the run has already had the run's clean-up; it is
    // logged for a debugger and the process ends quietly, with no dialog:
    // a screen saver has no user to answer one.
    try {
        lumenface::ParseCommandLine();
        Dispatch();
        return 0;
    } catch (const std::exception& e) {
        lumenface::DebugOutFmt("Exception in start-up: %s", e.what());
    } catch (...) {
        lumenface::DebugOutFmt("Exception in start-up: %s", "unknown error");
    }
    return StartupFailedExitCode;
}
