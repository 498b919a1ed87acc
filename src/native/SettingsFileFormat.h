// The settings file's text: one "Name=value" line per value. A value is
// decimal (the 32 bits the store holds; a hand-written negative number down
// to -2147483648 stands for its 32-bit pattern), and "Color" also takes
// "#RRGGBB", red, green and blue in hex. Blanks (space, tab, carriage return)
// around either side are dropped, blank lines and "#" comments skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lumenface {

// One value of the file: the name, the value, and the line that gave it,
// without its surrounding blanks.
struct TSettingsLine {
    std::string Name;
    std::uint32_t Value;
    std::string Text;
};

// The readable values in the order their names first appear; a later line
// for the same name gives the value and the text.
using TSettingsLines = std::vector<TSettingsLine>;

// Called with the number (from 1) and the text of a line that cannot be read.
using TUnreadableLine = std::function<void(int number, std::string_view line)>;

TSettingsLines ParseSettingsFile(std::string_view text, const TUnreadableLine& unreadable = {});

// Letters, digits and "_", at least one.
bool ValidSettingName(std::string_view name);

// The line a save writes for a value: "Name=decimal".
std::string SettingsFileLine(std::string_view name, std::uint32_t value);

}  // namespace lumenface
