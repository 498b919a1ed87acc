// The screen-saver command line: which mode this run serves, and the window
// handle that came with the switch.
#pragma once

#include <cstdint>
#include <string_view>

namespace lumenface {

enum TSaverMode : std::uint8_t {
    smSaver = 0,           // full screen over every monitor
    smPreview = 1,         // inside the window named on the command line
    smConfigure = 2,       // the settings dialog
    smChangePassword = 3,  // the system's password dialog (Windows 9x)
};

struct TCommandLine {
    TSaverMode Mode = smSaver;
    std::int32_t ParentWindow = 0;  // 32-bit pattern of the handle; 0 = none
};

// Reads arguments 1 and 2 (UTF-8, counted without the program's name; a
// missing argument is empty). Every command line selects a mode.
TCommandLine ParseCommandLine(std::string_view arg1, std::string_view arg2);

// Decimal, or hexadecimal behind "$", "x", "X", "0x" or "0X", with an optional
// sign after leading blanks; anything else, or a value out of range, gives 0.
std::int32_t ParseHandle(std::string_view text);

}  // namespace lumenface
