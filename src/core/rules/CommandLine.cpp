#include "CommandLine.h"

#include <cstdint>

namespace lumenface {

TCommandLine ParseCommandLine(std::string_view arg1, std::string_view arg2) {
    TCommandLine result;
    if (arg1 == "/p") {
        result.Mode = smPreview;
        result.ParentWindow = ParseHandle(arg2);
    } else if (arg1 == "/a") {
        result.Mode = smChangePassword;
        result.ParentWindow = ParseHandle(arg2);
    } else if (arg1.substr(0, 3) == "/c:") {
        result.Mode = smConfigure;
        result.ParentWindow = ParseHandle(arg1.substr(3));
    }
    // Anything else (no argument, /s, /S, /P, /c without a colon, ...) is the
    // full-screen saver with no parent.
    return result;
}

namespace {

int DigitValue(char c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (!hex) return -1;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::int32_t ParseHandle(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;

    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }

    bool hex = false;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        i += 1;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }

    const std::size_t firstDigit = i;
    // Wide enough for 8 hex digits or any in-range decimal, with room to
    // notice overflow before it happens.
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i], hex);
        if (digit < 0) return 0;  // any other character, a trailing blank included
        if (hex) {
            if (i - firstDigit >= 8) return 0;  // wider than 8 hex digits
            value = value * 16 + digit;
        } else {
            value = value * 10 + digit;
            if (value > std::int64_t{INT32_MAX} + 1) return 0;
        }
    }
    if (i == firstDigit) return 0;  // no digits at all

    if (negative) value = -value;
    if (!hex && (value < INT32_MIN || value > INT32_MAX)) return 0;
    // Hex digits give a 32-bit pattern; a sign negates it modulo 2^32.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

}  // namespace lumenface
