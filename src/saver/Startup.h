// Start-up: the process-wide mode and parent window, read once from the
// command line before any window exists and never changed afterwards.
#pragma once

#include <windows.h>

#include "CommandLine.h"

namespace lumenface {

extern TSaverMode SaverMode;   // smSaver before parsing
extern HWND ParentWindow;      // 0 before parsing; the 32-bit handle sign-extended

// Splits the process's command line by the platform's rule and sets
// SaverMode and ParentWindow. Cannot fail.
void ParseCommandLine();

}  // namespace lumenface
