// The manual page against the program it documents: every option that
// `lumenface --help` lists has an entry in the page and the page has no entry
// the help lacks; the page's example settings file holds the store's six
// names with their defaults; man renders the page without a warning.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "Options.h"
#include "Settings.h"

namespace lumenface::linuxhost {
namespace {

namespace fs = std::filesystem;

const fs::path ManPage = fs::path(LUMENFACE_BUILD_DIR) / "linux-docs" / "lumenface.6";

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// roff's escaped minus as the plain one the program prints.
std::string Unescape(std::string line) {
    for (std::size_t at; (at = line.find("\\-")) != std::string::npos;) line.replace(at, 2, "-");
    return line;
}

std::set<std::string> OptionsIn(const std::string& text) {
    static const std::regex option("--[a-z][a-z-]*");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        found.insert(it->str());
    return found;
}

// The options that have entries of their own: the tag line after each .TP.
std::set<std::string> EntryOptions(const std::string& page) {
    std::set<std::string> found;
    const std::vector<std::string> lines = Lines(page);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].starts_with(".TP"))
            for (const std::string& option : OptionsIn(Unescape(lines[i + 1]))) found.insert(option);
    return found;
}

std::string Listed(const std::set<std::string>& options) {
    std::string text;
    for (const std::string& option : options) text += (text.empty() ? "" : " ") + option;
    return text.empty() ? "none" : text;
}

TEST(ManPage, HasAnEntryForEveryOptionOfTheHelpAndNoOther) {
    ASSERT_TRUE(fs::exists(ManPage)) << ManPage << " was not configured";
    const e2e::TCommandResult help = e2e::RunCommand({LUMENFACE_HOST_PATH, "--help"});
    ASSERT_EQ(help.ExitCode, 0) << help.Output;
    const std::set<std::string> inHelp = OptionsIn(help.Output);
    const std::set<std::string> inPage = EntryOptions(ReadText(ManPage));
    ASSERT_GE(inHelp.size(), 5u) << "the help lists too few options to compare: " << help.Output;

    std::set<std::string> onlyHelp, onlyPage;
    for (const std::string& option : inHelp)
        if (!inPage.count(option)) onlyHelp.insert(option);
    for (const std::string& option : inPage)
        if (!inHelp.count(option)) onlyPage.insert(option);
    EXPECT_TRUE(onlyHelp.empty()) << "in --help but without an entry in the page: " << Listed(onlyHelp);
    EXPECT_TRUE(onlyPage.empty()) << "entries in the page that --help does not list: " << Listed(onlyPage);
}

// Collects what SaveSettings writes: the store's names and values in order.
class TRecordingStore : public TSettingsStore {
public:
    std::unique_ptr<TSettingsReader> OpenForRead() override { return nullptr; }
    std::unique_ptr<TSettingsWriter> OpenForWrite() override { return std::make_unique<TWriter>(Values); }
    std::vector<std::pair<std::string, std::uint32_t>> Values;

private:
    class TWriter : public TSettingsWriter {
    public:
        explicit TWriter(std::vector<std::pair<std::string, std::uint32_t>>& values) : Values(values) {}
        void Set(const char* name, std::uint32_t value) override { Values.emplace_back(name, value); }

    private:
        std::vector<std::pair<std::string, std::uint32_t>>& Values;
    };
};

// The "Name=value" lines of the page's example file (between .nf and .fi),
// the colour in its #RRGGBB form read as the store's value.
std::vector<std::pair<std::string, std::uint32_t>> ExampleSettings(const std::string& page) {
    static const std::regex setting("([A-Za-z]+)=(#?[0-9A-Fa-f]+)");
    std::vector<std::pair<std::string, std::uint32_t>> values;
    bool inBlock = false;
    for (const std::string& line : Lines(page)) {
        if (line == ".nf") inBlock = true;
        else if (line == ".fi") inBlock = false;
        std::smatch match;
        if (!inBlock || !std::regex_match(line, match, setting)) continue;
        const std::string value = match[2];
        values.emplace_back(match[1], value.starts_with("#") ? ParseColor(value) : std::stoul(value));
    }
    return values;
}

TEST(ManPage, ExampleSettingsFileHoldsTheStoresNamesWithTheirDefaults) {
    ASSERT_TRUE(fs::exists(ManPage)) << ManPage << " was not configured";
    TRecordingStore store;
    SaveSettings(store, DefaultSettings());
    ASSERT_EQ(store.Values.size(), 6u);
    EXPECT_EQ(ExampleSettings(ReadText(ManPage)), store.Values);
}

TEST(ManPage, RendersWithoutWarnings) {
    ASSERT_TRUE(fs::exists(ManPage)) << ManPage << " was not configured";
    // As lintian checks a page: man's warnings on, the rendered page discarded.
    const e2e::TCommandResult man = e2e::RunCommand(
        {"sh", "-c", "LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \"$1\" >/dev/null",
         "sh", ManPage.string()});
    ASSERT_TRUE(man.ExitCode) << "man did not finish";
    EXPECT_EQ(*man.ExitCode, 0) << man.Output;
    EXPECT_EQ(man.Output, "") << "man's warnings on " << ManPage;
}

}  // namespace
}  // namespace lumenface::linuxhost
