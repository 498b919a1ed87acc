// ParseHandle and ParseCommandLine against a plain reading of their rules.
// The input is argument 1, a zero byte, then argument 2 (no zero byte: no
// argument 2). Each argument is handed over in memory of exactly its size,
// so a read past the end of a view is caught by the address sanitizer. The
// whole input is also parsed as one handle text.
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Checks.h"
#include "CommandLine.h"

namespace lumenface::fuzz {
namespace {

// A copy of text in a block of exactly its size.
class TExactText {
public:
    explicit TExactText(std::string_view text) : Size(text.size()), Memory(new char[text.size()]) {
        text.copy(Memory.get(), text.size());
    }
    std::string_view View() const { return {Memory.get(), Size}; }

private:
    std::size_t Size;
    std::unique_ptr<char[]> Memory;
};

bool AllOf(std::string_view text, std::string_view allowed) {
    return text.find_first_not_of(allowed) == std::string_view::npos;
}

// Blanks (code 32 only), an optional sign, then decimal digits or hex digits
// behind $, x, X, 0x or 0X, and nothing after. Decimal must fit in a signed
// 32-bit value, hex in 8 digits; the handle is the number's 32-bit pattern,
// a sign negating it modulo 2^32. Anything else gives 0.
std::uint32_t ModelHandle(std::string_view text) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return 0;
    text.remove_prefix(start);
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) text.remove_prefix(1);
    std::optional<std::string_view> hex;
    for (std::string_view prefix : {"0x", "0X", "$", "x", "X"})
        if (!hex && text.starts_with(prefix)) hex = text.substr(prefix.size());
    std::uint64_t value = 0;
    if (hex) {
        if (hex->empty() || hex->size() > 8 || !AllOf(*hex, "0123456789abcdefABCDEF")) return 0;
        std::from_chars(hex->data(), hex->data() + hex->size(), value, 16);
    } else {
        if (text.empty() || !AllOf(text, "0123456789")) return 0;
        const std::size_t significant = text.find_first_not_of('0');
        const std::string_view digits = significant == std::string_view::npos ? "0" : text.substr(significant);
        if (digits.size() > 10) return 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), value, 10);
        if (value > (negative ? 2147483648u : 2147483647u)) return 0;
    }
    const auto bits = static_cast<std::uint32_t>(value);
    return negative ? 0u - bits : bits;
}

TCommandLine ModelCommandLine(std::string_view arg1, std::string_view arg2) {
    if (arg1 == "/p") return {smPreview, static_cast<std::int32_t>(ModelHandle(arg2))};
    if (arg1 == "/a") return {smChangePassword, static_cast<std::int32_t>(ModelHandle(arg2))};
    if (arg1.size() >= 3 && arg1[0] == '/' && arg1[1] == 'c' && arg1[2] == ':')
        return {smConfigure, static_cast<std::int32_t>(ModelHandle(arg1.substr(3)))};
    return {smSaver, 0};
}

std::string Quoted(std::string_view text) {
    std::string s = "'";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 32 && u < 127 && c != '\\' && c != '\'') {
            s += c;
        } else {
            static const char digits[] = "0123456789abcdef";
            s += "\\x";
            s += digits[u >> 4];
            s += digits[u & 15];
        }
    }
    return s + "'";
}

std::string HandleFault(std::string_view text) {
    const TExactText exact(text);
    const auto got = static_cast<std::uint32_t>(ParseHandle(exact.View()));
    const std::uint32_t want = ModelHandle(text);
    if (got == want) return "";
    return "ParseHandle(" + Quoted(text) + ") is " + std::to_string(got) + ", the rules give " +
           std::to_string(want);
}

}  // namespace

std::string CheckCommandLine(TBytes input) {
    const std::string_view all(reinterpret_cast<const char*>(input.data()), input.size());
    const std::size_t zero = all.find('\0');
    const std::string_view arg1 = all.substr(0, zero);
    const std::string_view arg2 = zero == std::string_view::npos ? std::string_view() : all.substr(zero + 1);
    for (std::string_view text : {all, arg1, arg2}) {
        const std::string fault = HandleFault(text);
        if (!fault.empty()) return fault;
    }
    const TExactText exact1(arg1), exact2(arg2);
    const TCommandLine got = ParseCommandLine(exact1.View(), exact2.View());
    const TCommandLine want = ModelCommandLine(arg1, arg2);
    if (got.Mode != want.Mode || got.ParentWindow != want.ParentWindow)
        return "ParseCommandLine(" + Quoted(arg1) + ", " + Quoted(arg2) + ") gives mode " +
               std::to_string(got.Mode) + " parent " + std::to_string(got.ParentWindow) +
               ", the rules give mode " + std::to_string(want.Mode) + " parent " +
               std::to_string(want.ParentWindow);
    return "";
}

}  // namespace lumenface::fuzz
