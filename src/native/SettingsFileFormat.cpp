/*
 * Turns the settings text into name and value entries, and one entry back into a line.
 * ParseSettingsFile cuts the text at newlines, trims each line and its two sides, checks the name,
 * then converts the value. A line that fails goes to the optional callback and parsing goes on, so
 * one bad line does not lose the others.
 */
#include "SettingsFileFormat.h"

#include <unordered_map>

#include "Types.h"

namespace lumenface {
namespace {

std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Decimal 0..4294967295, or down to -2147483648 as the signed value's bits.
bool ParseDecimal(std::string_view text, std::uint32_t& value) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    // Ten digits at most keep the sum far below the 64-bit limit, so the range check below sees
    // the true number. Leading zeros count towards the ten.
    if (text.empty() || text.size() > 10) return false;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (negative ? v > 0x80000000u : v > 0xFFFFFFFFu) return false;
    // Subtracting from zero wraps to the two's complement pattern: "-1" gives 4294967295 and
    // "-2147483648" gives 0x80000000.
    value = static_cast<std::uint32_t>(negative ? (0 - v) : v);
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#RRGGBB" as the COLORREF the store keeps (red in the low byte).
bool ParseHexColor(std::string_view text, std::uint32_t& value) {
    if (text.size() != 7 || text.front() != '#') return false;
    std::uint8_t channel[3] = {};
    for (int i = 0; i < 3; ++i) {
        const int high = HexDigit(text[1 + 2 * i]), low = HexDigit(text[2 + 2 * i]);
        if (high < 0 || low < 0) return false;
        channel[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    // "#FF8000" gives channels 255, 128 and 0, stored as 0x000080FF.
    value = RGB(channel[0], channel[1], channel[2]);
    return true;
}

bool ParseValue(std::string_view name, std::string_view text, std::uint32_t& value) {
    // A Color that is not "#RRGGBB" still gets the decimal reading, the form SettingsFileLine
    // writes.
    if (name == "Color" && ParseHexColor(text, value)) return true;
    return ParseDecimal(text, value);
}

}  // namespace

bool ValidSettingName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

std::string SettingsFileLine(std::string_view name, std::uint32_t value) {
    return std::string(name) + "=" + std::to_string(value);
}

TSettingsLines ParseSettingsFile(std::string_view text, const TUnreadableLine& unreadable) {
    TSettingsLines lines;
    std::unordered_map<std::string, std::size_t> index;  // name -> its place in lines
    for (int number = 1; !text.empty(); ++number) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        // Consumed before any `continue`, so skipped lines also advance the loop; a last line
        // without a newline takes all that is left.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#') continue;
        const std::size_t eq = line.find('=');
        const std::string_view name = Trim(line.substr(0, eq));
        std::uint32_t value = 0;
        // The npos test must come first: npos + 1 wraps to 0, and the whole line would be read as
        // the value.
        if (eq == std::string_view::npos || !ValidSettingName(name) ||
            !ParseValue(name, Trim(line.substr(eq + 1)), value)) {
            if (unreadable) unreadable(number, line);
            continue;
        }
        // For A=1, B=2, A=3 the result is A=3, B=2. An unreadable repeat never gets here, so the
        // earlier value stands.
        const auto [it, inserted] = index.try_emplace(std::string(name), lines.size());
        if (inserted)
            lines.push_back({it->first, value, std::string(line)});
        else
            lines[it->second] = {it->first, value, std::string(line)};
    }
    return lines;
}

}  // namespace lumenface
