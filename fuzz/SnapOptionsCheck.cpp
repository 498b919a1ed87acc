// lumenface-snap's command line against a plain reading of its rules. The
// input is the arguments after the program's name, each ended by a zero
// byte (the last one may end with the input), each handed over in memory of
// exactly its size. The options: --help or -h, --version, --settings,
// --date, --no-date, --seconds and --no-seconds take no value; --face,
// --glow, --afterglow, --color or --colour, --size, --time, --locale,
// --frames and --out take the next argument, or an inline "--name=value"; a
// later option wins; anything else is refused, and so is a run without
// --out unless it asks for help or the version. --out names a file ending in
// ".png" in any case, or something that is neither a file nor a folder. A
// refusal's message starts with the option's name.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Checks.h"
#include "Options.h"

namespace lumenface::fuzz {
namespace {

using TArgs = std::vector<std::string>;

// The shared test for digit strings: at least one digit and at most `most` bytes, leading zeros
// counted. An empty string fails, so callers may convert whatever passes without std::stoll
// finding nothing to read.
bool Digits(std::string_view text, std::size_t most) {
    return !text.empty() && text.size() <= most && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Digits only, nine at most, within [low, high].
std::optional<std::int32_t> Number(std::string_view text, std::int64_t low, std::int64_t high) {
    // Nine digits reach 999999999 at most, which fits std::int32_t, so neither the conversion nor
    // the cast below can overflow. The limit is on length, not value: "000000100" gives 100, while
    // a tenth character refuses the text even if it is another leading zero.
    if (!Digits(text, 9)) return std::nullopt;
    const std::int64_t v = std::stoll(std::string(text));
    if (v < low || v > high) return std::nullopt;
    return static_cast<std::int32_t>(v);
}

int Hex(char c) {
    const std::string_view digits = "0123456789abcdef";
    const char lower = c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
    // The position in the table is the digit's value: 'B' becomes 'b', found at 11. Only A to F
    // are lowered, so other letters stay unknown and give -1.
    const std::size_t at = digits.find(lower);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// Six hex digits of either case, with at most one "#" before them; a second "#" makes the length
// wrong or fails as a digit.
std::optional<COLORREF> Colour(std::string_view text) {
    if (text.starts_with('#')) text.remove_prefix(1);
    if (text.size() != 6) return std::nullopt;
    int channel[3];
    for (int k = 0; k < 3; ++k) {
        const int high = Hex(text[2 * k]), low = Hex(text[2 * k + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        channel[k] = high * 16 + low;
    }
    // The first pair lands in the low byte, the order COLORREF uses: "#FF8000" gives channels 255,
    // 128 and 0, hence 0x000080FF.
    return static_cast<COLORREF>(channel[0] | channel[1] << 8 | channel[2] << 16);
}

// Gregorian rule: 2024 and 2000 are leap years, 1900 and 2023 are not.
bool LeapYear(std::int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

// "YYYY-MM-DD HH:MM:SS" (or a T for the blank), years 1900..9999, a real
// date, and an optional "." with one to three digits of a second.
std::optional<TLocalTime> Time(std::string_view text) {
    // The lengths left are 19 (no fraction) and 21 to 23 (one to three digits after the point).
    // Length 20 would be a point with no digit behind it.
    if (text.size() < 19 || text.size() == 20 || text.size() > 23) return std::nullopt;
    // Matched position by position over the text's own length, so a shorter text uses only the
    // start of the pattern. Once this passes, each field read below is known to be plain digits
    // and std::stoll cannot throw.
    const std::string_view shape = "dddd-dd-dd?dd:dd:dd.ddd";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i], want = shape[i];
        const bool ok = want == 'd' ? (c >= '0' && c <= '9') : want == '?' ? (c == ' ' || c == 'T') : c == want;
        if (!ok) return std::nullopt;
    }
    const auto field = [&](std::size_t at, std::size_t n) { return std::stoll(std::string(text.substr(at, n))); };
    const std::int64_t y = field(0, 4), mo = field(5, 2), d = field(8, 2);
    const std::int64_t h = field(11, 2), mi = field(14, 2), s = field(17, 2);
    std::int64_t ms = 0;
    if (text.size() > 19) {
        ms = field(20, text.size() - 20);
        // Scales the fraction to milliseconds by its number of digits: ".5" is multiplied by ten
        // twice and gives 500, ".05" once and gives 50, ".123" stays 123.
        for (std::size_t n = text.size() - 20; n < 3; ++n) ms *= 10;
    }
    const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month has to be checked here, before it indexes monthDays below. A second of 60 is
    // refused, so leap seconds are not accepted.
    if (y < 1900 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 59) return std::nullopt;
    // February gets its extra day only in a leap year: 2024-02-29 passes against 28 + 1,
    // 2023-02-29 fails against 28.
    if (d > monthDays[mo - 1] + (mo == 2 && LeapYear(y) ? 1 : 0)) return std::nullopt;
    using namespace std::chrono;
    const year_month_day date{year{static_cast<int>(y)}, month{static_cast<unsigned>(mo)},
                              day{static_cast<unsigned>(d)}};
    // The sum stays in local time; no time zone enters into it.
    return local_days{date} + hours{h} + minutes{mi} + seconds{s} + milliseconds{ms};
}

bool LocaleName(std::string_view text) {
    return !text.empty() && text.size() < 100 &&
           text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-.@=") ==
               std::string_view::npos;
}

bool OutName(std::string_view text) {
    // Text under four bytes is taken whole, as size() - 4 would wrap around for it.
    std::string suffix(text.substr(text.size() < 4 ? 0 : text.size() - 4));
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    // A bare ".png" is four bytes long and fails here; it then has to pass the file system test
    // below like any other name.
    if (text.size() > 4 && suffix == ".png") return true;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(std::string(text), error);
    // Lets through existing things such as a device or a pipe, for example /dev/null. A path that
    // does not exist is refused, so the answer for names without ".png" depends on the machine.
    return !error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
           !std::filesystem::is_directory(status);
}

// The options the rules give, or the name of the option they refuse.
struct TModel {
    // Meaningful only while Refused is empty; after a refusal it still holds whatever the earlier
    // arguments set.
    TSnapOptions Options;
    std::optional<std::string> Refused;
};

// Applies one option with a value; false when the value is refused.
bool Apply(const std::string& name, std::string_view v, TSnapOptions& o, bool& haveOut) {
    TSettingsOverrides& s = o.Settings;
    if (name == "--face") {
        if (v == "analog") s.FaceKind = TFaceKind::Analog;
        else if (v == "seven-segment") s.FaceKind = TFaceKind::SevenSegment;
        else if (v == "text") s.FaceKind = TFaceKind::Text;
        else return false;
    } else if (name == "--glow" || name == "--afterglow") {
        const auto n = Number(v, 0, 100);
        if (!n) return false;
        (name == "--glow" ? s.Glow : s.Afterglow) = *n;
    } else if (name == "--color" || name == "--colour") {
        s.Color = Colour(v);
        if (!s.Color) return false;
    } else if (name == "--size") {
        // The first "x" splits the text, and a second one falls into the height, where Number
        // refuses it: "800x600x2" leaves "600x2".
        const std::size_t x = v.find_first_of("xX");
        if (x == std::string_view::npos) return false;
        const auto w = Number(v.substr(0, x), 1, 16384), h = Number(v.substr(x + 1), 1, 16384);
        if (!w || !h) return false;
        o.Width = *w;
        o.Height = *h;
    } else if (name == "--time") {
        o.Time = Time(v);
        if (!o.Time) return false;
    } else if (name == "--locale") {
        if (!LocaleName(v)) return false;
        o.Locale = std::string(v);
    } else if (name == "--frames") {
        const auto n = Number(v, 1, 1000);
        if (!n) return false;
        o.Frames = *n;
    } else {  // --out
        // Reached for every name not tested above, so the caller must pass only the names it lists
        // as taking a value.
        if (!OutName(v)) return false;
        o.Out = std::string(v);
        haveOut = true;
    }
    return true;
}

// Walks the arguments from left to right and stops at the first refusal, so that one alone decides
// which name the message must carry. Later options win simply by overwriting earlier ones.
TModel ModelSnapOptions(const TArgs& args) {
    TModel m;
    TSnapOptions& o = m.Options;
    bool haveOut = false;
    const auto refuse = [&](const std::string& option) {
        m.Refused = option;
        return m;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        // Only names with two dashes are split, so "-h=1" stays whole and is refused as unknown.
        // The split is at the first "=": "--locale=a=b" has the value "a=b", and "--time=" has an
        // empty value, which is not the same as a missing one.
        if (name.starts_with("--") && name.find('=') != std::string::npos) {
            inlineValue = name.substr(name.find('=') + 1);
            name = name.substr(0, name.find('='));
        }
        const bool flag = name == "--help" || name == "-h" || name == "--version" || name == "--settings" ||
                          name == "--date" || name == "--no-date" || name == "--seconds" || name == "--no-seconds";
        const bool valued = name == "--face" || name == "--glow" || name == "--afterglow" || name == "--color" ||
                            name == "--colour" || name == "--size" || name == "--time" || name == "--locale" ||
                            name == "--frames" || name == "--out";
        if (flag) {
            if (inlineValue) return refuse(name);
            if (name == "--help" || name == "-h") o.Help = true;
            if (name == "--version") o.Version = true;
            if (name == "--settings") o.UseStored = true;
            if (name == "--date" || name == "--no-date") o.Settings.DisplayDate = name == "--date";
            if (name == "--seconds" || name == "--no-seconds") o.Settings.DisplaySeconds = name == "--seconds";
        } else if (valued) {
            if (!inlineValue && i + 1 >= args.size()) return refuse(name);
            // The next argument is consumed whatever it looks like: "--face --glow" tries "--glow"
            // as a face and refuses "--face".
            const std::string value = inlineValue ? *inlineValue : args[++i];
            // A bad value is reported under "--color" for both spellings, while a missing value,
            // refused above, keeps the spelling given.
            if (!Apply(name, value, o, haveOut)) return refuse(name == "--colour" ? "--color" : name);
        } else {
            return refuse(name);
        }
    }
    // Tested after the loop, so a bad argument is refused first, even after "--help".
    if (!o.Help && !o.Version && !haveOut) return refuse("--out");
    return m;
}

// The arguments in blocks of exactly their size, zero included, as argv.
class TArgv {
public:
    // Blocks owns the text and Pointers only borrows it, so the object has to outlive every use of
    // Values(). The closing null pointer follows the argv convention and is left out of Count().
    explicit TArgv(const TArgs& args) {
        Blocks.push_back(Copy("lumenface-snap"));
        for (const std::string& a : args) Blocks.push_back(Copy(a));
        for (const auto& b : Blocks) Pointers.push_back(b.get());
        Pointers.push_back(nullptr);
    }
    int Count() const { return static_cast<int>(Blocks.size()); }
    char** Values() { return Pointers.data(); }

private:
    // With no spare bytes after the zero, a parser that reads past an argument leaves the
    // allocation, where a memory checker can notice it.
    static std::unique_ptr<char[]> Copy(std::string_view text) {
        auto block = std::make_unique<char[]>(text.size() + 1);
        text.copy(block.get(), text.size());
        block[text.size()] = '\0';
        return block;
    }
    std::vector<std::unique_ptr<char[]>> Blocks;
    std::vector<char*> Pointers;
};

std::string Show(const TArgs& args) {
    std::string s;
    for (const std::string& a : args) {
        s += s.empty() ? "'" : " '";
        // Bytes outside printable ASCII become "?", which keeps a report readable for arbitrary
        // input.
        for (char c : a) s += (c >= 32 && c < 127) ? c : '?';
        s += "'";
    }
    return s;
}

// Names each field that differs, separated by commas; an empty result means the two agree.
std::string Differences(const TSnapOptions& got, const TSnapOptions& want) {
    const TSettingsOverrides &g = got.Settings, &w = want.Settings;
    std::string d;
    const auto note = [&](bool same, const char* field) {
        if (!same) d += std::string(d.empty() ? "" : ", ") + field;
    };
    note(got.Help == want.Help, "help");
    note(got.Version == want.Version, "version");
    note(got.UseStored == want.UseStored, "settings");
    note(g.FaceKind == w.FaceKind, "face");
    note(g.DisplayDate == w.DisplayDate, "date");
    note(g.DisplaySeconds == w.DisplaySeconds, "seconds");
    note(g.Glow == w.Glow, "glow");
    note(g.Afterglow == w.Afterglow, "afterglow");
    note(g.Color == w.Color, "colour");
    note(got.Width == want.Width && got.Height == want.Height, "size");
    note(got.Time == want.Time, "time");
    note(got.Frames == want.Frames, "frames");
    note(got.Locale == want.Locale, "locale");
    note(got.Out == want.Out, "out");
    return d;
}

}  // namespace

std::string CheckSnapOptions(TBytes input) {
    TArgs args;
    const std::string_view all(reinterpret_cast<const char*>(input.data()), input.size());
    for (std::size_t start = 0; start < all.size();) {
        // With no zero byte left, find gives npos and min turns it into the end of the input.
        // "a\0b" and "a\0b\0" both give two arguments, while "a\0\0b" gives three, the middle one
        // empty.
        const std::size_t end = std::min(all.find('\0', start), all.size());
        args.emplace_back(all.substr(start, end - start));
        start = end + 1;
    }
    const TModel want = ModelSnapOptions(args);
    TArgv argv(args);
    try {
        const TSnapOptions got = ParseSnapOptions(argv.Count(), argv.Values());
        // Arriving here means the parser accepted the arguments, so a refusal by the model is
        // already a disagreement and its Options are not compared.
        if (want.Refused) return Show(args) + " is taken; the rules refuse " + *want.Refused;
        const std::string d = Differences(got, want.Options);
        if (!d.empty()) return Show(args) + " gives other values for " + d;
    } catch (const EUsage& e) {
        if (!want.Refused) return Show(args) + " is refused (" + e.what() + "); the rules take it";
        // The colon makes the name match in full, so a message about a longer option sharing the
        // same beginning does not pass.
        if (!std::string_view(e.what()).starts_with(*want.Refused + ":"))
            return Show(args) + " is refused with '" + e.what() + "', not naming " + *want.Refused;
    }
    return "";
}

}  // namespace lumenface::fuzz
