/*
 * Turns the first two arguments of the process's command line into the mode and parent window that
 * the run is dispatched on.
 */
#include "Startup.h"

#include <shellapi.h>

#include <string>

#include "Text.h"

namespace lumenface {

TSaverMode SaverMode = smSaver;
HWND ParentWindow = nullptr;

void ParseCommandLine() {
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    std::string arg1;
    std::string arg2;
    // If the split fails, both strings stay empty and are parsed like a command line without
    // arguments.
    if (args != nullptr) {
        if (count > 1) arg1 = WideToUtf8(args[1]);
        if (count > 2) arg2 = WideToUtf8(args[2]);
        LocalFree(args);
    }
    const TCommandLine parsed = lumenface::ParseCommandLine(arg1, arg2);
    SaverMode = parsed.Mode;
    // The 32-bit handle is sign-extended, so -1 gives all bits set.
    ParentWindow = reinterpret_cast<HWND>(static_cast<INT_PTR>(parsed.ParentWindow));
}

}  // namespace lumenface
