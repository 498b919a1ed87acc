// The settings file store on a file holding the input, against a plain
// reading of its rules: lines of "Name=value", blanks (space, tab, carriage
// return) around either side, names of letters, digits and "_", values
// decimal 0..4294967295 or down to -2147483648 as the 32-bit pattern, and
// "#RRGGBB" for Color; "#" lines and blank lines skipped, garbled lines
// reported by number and skipped, a later line winning; a file over 64 KiB
// is reported and not read. Then a round trip: the six settings saved, one
// more value set, each save checked for the exact text it writes (the values
// set in their order, then the file's other values in theirs, each in the
// line that gave it), for what reads back and for leaving no temporary file
// behind; a save that sets nothing leaves the text as it was. Every step of
// the model is linear in the input, so inputs near 64 KiB run as fast as
// small ones.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <unistd.h>

#include "Checks.h"
#include "FileStore.h"
#include "Settings.h"

namespace lumenface::fuzz {
namespace {

namespace fs = std::filesystem;

struct TModelLine {
    std::string Name;
    std::uint32_t Value;
    std::string Text;  // the line that gave the value, blanks around it dropped
};

// The values in order of first appearance, found by name through Index.
struct TValues {
    std::vector<TModelLine> Lines;
    std::unordered_map<std::string, std::size_t> Index;
    std::vector<int> Unreadable;  // the numbers of the lines that cannot be read

    void Put(const std::string& name, std::uint32_t value, std::string text) {
        const auto [it, inserted] = Index.try_emplace(name, Lines.size());
        if (inserted)
            Lines.push_back({name, value, std::move(text)});
        else
            Lines[it->second] = {name, value, std::move(text)};
    }
    const TModelLine* Find(const std::string& name) const {
        const auto it = Index.find(name);
        return it == Index.end() ? nullptr : &Lines[it->second];
    }
};

constexpr std::size_t MaxFileSize = 64 * 1024;
const char* const SettingNames[] = {"FaceKind", "DisplayDate", "DisplaySeconds", "Glow", "Afterglow", "Color"};

// One scratch directory for the whole run: in memory where the system has
// /dev/shm, as every input is written, saved over and synced.
class TScratch {
public:
    TScratch() {
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "lumenface-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        Dir = pattern;
    }
    ~TScratch() {
        std::error_code ignored;
        fs::remove_all(Dir, ignored);
    }
    TScratch(const TScratch&) = delete;
    TScratch& operator=(const TScratch&) = delete;

    fs::path Dir;
};

std::string_view Trim(std::string_view s) {
    const std::size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

bool ModelName(std::string_view name) {
    return !name.empty() && name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") ==
                                std::string_view::npos;
}

// "#RRGGBB" as the COLORREF 0x00BBGGRR.
bool ModelHexColor(std::string_view text, std::uint32_t& value) {
    if (text.size() != 7 || text[0] != '#' || text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string_view::npos)
        return false;
    const unsigned long rgb = std::strtoul(std::string(text.substr(1)).c_str(), nullptr, 16);
    value = static_cast<std::uint32_t>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
    return true;
}

bool ModelValue(std::string_view name, std::string_view text, std::uint32_t& value) {
    if (name == "Color" && ModelHexColor(text, value)) return true;
    const bool negative = text.starts_with('-');
    if (negative) text.remove_prefix(1);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
    if (text.size() > 10) return false;  // ten digits at most, leading zeros counted
    const unsigned long long v = std::strtoull(std::string(text).c_str(), nullptr, 10);
    if (v > (negative ? 2147483648ull : 4294967295ull)) return false;
    value = static_cast<std::uint32_t>(negative ? 0 - v : v);
    return true;
}

TValues ModelParse(std::string_view text) {
    TValues values;
    if (text.size() > MaxFileSize) return values;
    std::istringstream lines{std::string(text)};
    int number = 0;
    for (std::string raw; std::getline(lines, raw);) {
        ++number;
        const std::string_view line = Trim(raw);
        if (line.empty() || line[0] == '#') continue;
        const std::size_t eq = line.find('=');
        const std::string name(Trim(line.substr(0, eq)));
        std::uint32_t value = 0;
        if (eq == std::string_view::npos || !ModelName(name) || !ModelValue(name, Trim(line.substr(eq + 1)), value))
            values.Unreadable.push_back(number);
        else
            values.Put(name, value, std::string(line));
    }
    return values;
}

// The text a save writes: the values set in their order, in decimal, then
// the file's other values in theirs, each in the line that gave it.
std::string ModelSave(const TValues& set, const TValues& old) {
    std::string text;
    for (const TModelLine& line : set.Lines) text += line.Name + "=" + std::to_string(line.Value) + "\n";
    for (const TModelLine& line : old.Lines)
        if (!set.Find(line.Name)) text += line.Text + "\n";
    return text;
}

void WriteFile(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), std::streamsize(text.size()));
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The reports of one read name the file and, in order, the lines that
// cannot be read by number; a file too large gets one line of its own.
std::string ReportFault(const std::string& reports, const std::string& path, std::string_view text,
                        const TValues& values) {
    if (text.size() > MaxFileSize)
        return reports == path + ": larger than 64 KiB, not read; the defaults are used\n"
                   ? ""
                   : "a file over 64 KiB was reported as\n" + reports;
    std::vector<int> numbers;
    std::istringstream lines(reports);
    for (std::string line; std::getline(lines, line);) {
        const std::string prefix = path + ":";
        const std::size_t digits = line.find_first_not_of("0123456789", prefix.size());
        if (!line.starts_with(prefix) || digits == prefix.size() || digits == std::string::npos ||
            line.compare(digits, 15, ": cannot read '") != 0)
            return "a report that names no line: " + line;
        numbers.push_back(std::atoi(line.c_str() + prefix.size()));
    }
    if (numbers == values.Unreadable) return "";
    std::string want, got;
    for (const int n : values.Unreadable) want.append(" ").append(std::to_string(n));
    for (const int n : numbers) got.append(" ").append(std::to_string(n));
    return "the lines reported unreadable are" + got + ", the rules give" + want;
}

// What the store reads agrees with the values: every name among them and
// every name the text mentions (valid or not) queries as the values say, and
// the reading reports the lines that cannot be read.
std::string ReadFault(TFileSettingsStore& store, std::ostringstream& reports, std::string_view text,
                      const TValues& values) {
    reports.str("");
    const auto reader = store.OpenForRead();
    if (const std::string fault = ReportFault(reports.str(), store.Path(), text, values); !fault.empty())
        return fault;
    if (!reader) return text.size() > MaxFileSize ? "" : "a regular file of the right size was not read";
    std::vector<std::string> names(std::begin(SettingNames), std::end(SettingNames));
    for (const TModelLine& line : values.Lines) names.push_back(line.Name);
    std::istringstream lines{std::string(text)};
    for (std::string raw; std::getline(lines, raw);)
        if (const std::size_t eq = raw.find('='); eq != std::string::npos) names.push_back(raw.substr(0, eq));
    for (const std::string& name : names) {
        if (name.find('\0') != std::string::npos) continue;
        const TModelLine* line = values.Find(name);
        const bool known = line != nullptr;
        const std::uint32_t want = known ? line->Value : 0;
        std::uint32_t got = 0;
        const bool read = reader->Query(name.c_str(), got);
        if (read != known || got != want)
            return "'" + name + "' reads " + (read ? std::to_string(got) : "nothing") + ", the rules give " +
                   (known ? std::to_string(want) : "nothing");
    }
    return "";
}

// The six settings as LoadSettings must give them from these values.
TClockSettings ModelLoad(const TValues& values) {
    TClockSettings s = DefaultSettings();
    for (const auto& [name, v, line] : values.Lines) {
        if (name == "FaceKind") s.FaceKind = static_cast<std::int32_t>(v);
        if (name == "DisplayDate") s.DisplayDate = v != 0;
        if (name == "DisplaySeconds") s.DisplaySeconds = v != 0;
        if (name == "Glow") s.Glow = static_cast<std::int32_t>(v);
        if (name == "Afterglow") s.Afterglow = static_cast<std::int32_t>(v);
        if (name == "Color") s.Color = v;
    }
    return s;
}

std::uint64_t Hash(std::string_view text) {
    std::uint64_t h = 1469598103934665603ull;
    for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

std::string OnlyTheFile(const fs::path& dir) {
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename() != "settings")
            return "a save left " + entry.path().filename().string() + " behind";
    return "";
}

// Saves through a writer that sets the given values, and checks the text
// written, that the save reported nothing, and what reads back.
std::string SaveFault(TFileSettingsStore& store, std::ostringstream& reports, const fs::path& dir,
                      const std::vector<std::pair<std::string, std::uint32_t>>& set, const char* what) {
    const std::string before = ReadFile(store.Path());
    const TValues old = ModelParse(before);
    reports.str("");
    {
        const auto writer = store.OpenForWrite();
        if (!writer) return std::string(what) + ": the store cannot be opened for writing";
        for (const auto& [name, value] : set) writer->Set(name.c_str(), value);
    }
    if (!reports.str().empty()) return std::string(what) + ": the save reported\n" + reports.str();
    TValues valid;
    for (const auto& [name, value] : set)
        if (ModelName(name)) valid.Put(name, value, "");
    const std::string text = ReadFile(store.Path()), want = ModelSave(valid, old);
    if (text != want) return std::string(what) + ": the file holds\n" + text + "instead of\n" + want;
    const std::string fault = ReadFault(store, reports, text, ModelParse(text));
    if (!fault.empty()) return std::string(what) + ", read back: " + fault;
    return OnlyTheFile(dir);
}

}  // namespace

std::string CheckSettingsFile(TBytes input) {
    static TScratch scratch;
    const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
    const fs::path file = scratch.Dir / "settings";
    WriteFile(file, text);
    std::ostringstream reports;
    TFileSettingsStore store(file.string(), &reports);
    const TValues values = ModelParse(text);
    std::string fault = ReadFault(store, reports, text, values);
    if (!fault.empty()) return fault;
    TClockSettings loaded{};
    LoadSettings(store, loaded);
    if (!(loaded == ModelLoad(values))) return "LoadSettings disagrees with the values read";

    // The six settings saved: they come first, the file's other values after.
    const std::uint64_t h = Hash(text);
    TClockSettings saved{static_cast<std::int32_t>(h), (h >> 32) % 2 == 0, (h >> 33) % 2 == 0,
                         static_cast<std::int32_t>(h >> 34) % 101, static_cast<std::int32_t>(h >> 41) % 101,
                         static_cast<COLORREF>(h >> 20)};
    TValues six;
    six.Put("FaceKind", static_cast<std::uint32_t>(saved.FaceKind), "");
    six.Put("DisplayDate", saved.DisplayDate ? 1u : 0u, "");
    six.Put("DisplaySeconds", saved.DisplaySeconds ? 1u : 0u, "");
    six.Put("Glow", static_cast<std::uint32_t>(saved.Glow), "");
    six.Put("Afterglow", static_cast<std::uint32_t>(saved.Afterglow), "");
    six.Put("Color", saved.Color, "");
    SaveSettings(store, saved);
    const std::string afterSix = ReadFile(file);
    if (afterSix != ModelSave(six, values)) return "saving the six settings wrote\n" + afterSix;
    TClockSettings reloaded{};
    LoadSettings(store, reloaded);
    if (!(reloaded == saved)) return "the saved settings do not load back";
    fault = ReadFault(store, reports, afterSix, ModelParse(afterSix));
    if (!fault.empty()) return "after saving the six settings: " + fault;
    fault = OnlyTheFile(scratch.Dir);
    if (!fault.empty()) return fault;

    // A name taken from the input's first line (valid or not) set twice, and
    // a save that sets nothing.
    const std::string_view first = text.substr(0, text.find('\n'));
    std::string name(Trim(first.substr(0, first.find('='))));
    if (name.find('\0') != std::string::npos) name = "Named";
    fault = SaveFault(store, reports, scratch.Dir, {{name, 7}, {"Glow", 99}, {name, static_cast<std::uint32_t>(h)}},
                      "a name from the input");
    if (!fault.empty()) return fault;
    const std::string before = ReadFile(file);
    fault = SaveFault(store, reports, scratch.Dir, {}, "a save of nothing");
    if (!fault.empty()) return fault;
    if (ReadFile(file) != before) return "a save of nothing changed the file";
    return "";
}

}  // namespace lumenface::fuzz
