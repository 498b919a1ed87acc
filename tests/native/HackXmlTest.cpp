// The settings description that XScreenSaver's settings program builds the
// hack's page from (resources/linux/lumenface.xml), against the host's own
// parser: every command line the page can make is one the host accepts;
// each list's first entry passes nothing, so the stored value holds, and its
// other entries each set the list's one setting to a value of their own; a
// slider spans exactly what the option accepts and passes nothing at the
// stored default.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Options.h"
#include "Settings.h"

namespace lumenface {
namespace {

using TAttributes = std::map<std::string, std::string>;

std::string HackXml() {
    std::ifstream in(LUMENFACE_HACK_XML);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every element `tag` in the text with its attributes.
std::vector<TAttributes> Elements(const std::string& text, const std::string& tag) {
    // The backslash before the last quote matters to the compiler, not to the pattern: a closing
    // bracket followed directly by a quote would end the raw string there.
    static const std::regex attribute(R"(([\w-]+)="([^"]*)\")");
    // The word boundary keeps a longer element name that merely begins with the tag from matching.
    // Everything up to the first '>' counts as attributes, so an attribute value holding that
    // character would be cut short.
    const std::regex element("<" + tag + R"(\b([^>]*)>)");
    std::vector<TAttributes> found;
    for (auto e = std::sregex_iterator(text.begin(), text.end(), element); e != std::sregex_iterator(); ++e) {
        // This must be a named string, because the inner iterator and its matches point into it
        // for the whole inner loop.
        const std::string inside = (*e)[1];
        TAttributes attributes;
        for (auto a = std::sregex_iterator(inside.begin(), inside.end(), attribute); a != std::sregex_iterator(); ++a)
            attributes[(*a)[1]] = (*a)[2];
        found.push_back(attributes);
    }
    return found;
}

// The host's options for the hack's fixed argument and the words given.
THostOptions Parse(const std::string& words) {
    std::vector<std::string> args = {"lumenface", "--root"};
    std::istringstream in(words);
    for (std::string word; in >> word;) args.push_back(word);
    // The pointers are taken once args is complete; a later push_back could move the strings and
    // leave them dangling. The closing null is not in the count, as in the argv of main.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return ParseHostOptions(static_cast<int>(args.size()), argv.data());
}

// "Name=value" for each setting the overrides set.
std::map<std::string, std::string> SetByOverrides(const TSettingsOverrides& o) {
    // An override that was not given leaves no entry, so the size of the map tells how many
    // settings an argument touched. An override added to the struct needs a line here, or the
    // tests cannot see it.
    std::map<std::string, std::string> set;
    if (o.FaceKind) set["FaceKind"] = std::to_string(StoredFaceKind(*o.FaceKind));
    if (o.DisplayDate) set["DisplayDate"] = std::to_string(*o.DisplayDate);
    if (o.DisplaySeconds) set["DisplaySeconds"] = std::to_string(*o.DisplaySeconds);
    if (o.Glow) set["Glow"] = std::to_string(*o.Glow);
    if (o.Afterglow) set["Afterglow"] = std::to_string(*o.Afterglow);
    if (o.Color) set["Color"] = std::to_string(*o.Color);
    return set;
}

TEST(HackXml, TheHackRunsOnTheDaemonsWindow) {
    const std::vector<TAttributes> commands = Elements(HackXml(), "command");
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].at("arg"), "--root");
}

TEST(HackXml, EachListStartsWithAnEntryThatPassesNothingAndTheOthersSetOneSettingEach) {
    const std::string xml = HackXml();
    // [\s\S] also matches line ends, which a dot would not, and the lazy repeat stops at the
    // nearest closing tag; a greedy one would take everything up to the end of the last list as a
    // single match.
    static const std::regex list(R"(<select\b[^>]*>([\s\S]*?)</select>)");
    std::set<std::string> settingsOfLists;
    int lists = 0;
    for (auto l = std::sregex_iterator(xml.begin(), xml.end(), list); l != std::sregex_iterator(); ++l, ++lists) {
        const std::vector<TAttributes> options = Elements((*l)[1], "option");
        ASSERT_GE(options.size(), 3u) << (*l)[0];
        EXPECT_EQ(options[0].count("arg-set"), 0u) << "the first entry keeps the stored value: " << (*l)[0];
        std::string setting;
        std::set<std::string> values;
        for (std::size_t i = 1; i < options.size(); ++i) {
            const std::string arg = options[i].count("arg-set") ? options[i].at("arg-set") : "";
            ASSERT_FALSE(arg.empty()) << options[i].at("_label") << " passes nothing";
            // Declared outside the assertion, which runs its statement in a block of its own.
            THostOptions parsed;
            ASSERT_NO_THROW(parsed = Parse(arg)) << arg;
            EXPECT_EQ(parsed.Mode, THostMode::Root) << arg;
            const std::map<std::string, std::string> set = SetByOverrides(parsed.Settings);
            ASSERT_EQ(set.size(), 1u) << arg << " sets " << set.size() << " settings";
            if (setting.empty()) setting = set.begin()->first;
            EXPECT_EQ(set.begin()->first, setting) << arg << ": another list's setting";
            EXPECT_TRUE(values.insert(set.begin()->second).second) << arg << ": the same as another entry";
        }
        EXPECT_TRUE(settingsOfLists.insert(setting).second) << setting << " has two lists";
    }
    EXPECT_EQ(settingsOfLists, (std::set<std::string>{"FaceKind", "Color", "DisplayDate", "DisplaySeconds"}));
    EXPECT_TRUE(Elements(xml, "boolean").empty()) << "a check box passes one of its two states whatever is stored";
}

TEST(HackXml, SlidersSpanTheOptionsRangeAndTheirDefaultIsTheStoredDefault) {
    const TClockSettings defaults = DefaultSettings();
    const std::map<std::string, std::int32_t> storedDefault = {{"Glow", defaults.Glow},
                                                               {"Afterglow", defaults.Afterglow}};
    const std::vector<TAttributes> sliders = Elements(HackXml(), "number");
    ASSERT_EQ(sliders.size(), 2u);
    for (const TAttributes& slider : sliders) {
        const std::string arg = slider.at("arg");
        // Puts the value in place of the '%': with an arg of "--glow %", 101 gives "--glow 101".
        // An arg without a '%' makes replace throw, which fails the test.
        const auto with = [&](long value) {
            std::string words = arg;
            words.replace(words.find('%'), 1, std::to_string(value));
            return Parse(words);
        };
        const long low = std::stol(slider.at("low")), high = std::stol(slider.at("high"));
        const long byDefault = std::stol(slider.at("default"));
        const std::map<std::string, std::string> set = SetByOverrides(with(low).Settings);
        ASSERT_EQ(set.size(), 1u) << arg;
        // The setting is learned from what the parser did with the low end, not from the option's
        // spelling; at() then throws if the high end sets a different one.
        const std::string setting = set.begin()->first;
        EXPECT_EQ(set.begin()->second, std::to_string(low)) << arg;
        EXPECT_EQ(SetByOverrides(with(high).Settings).at(setting), std::to_string(high)) << arg;
        // One step beyond either end has to be refused. A slider narrower than the option's range
        // fails here, since the parser would accept the next value.
        EXPECT_THROW(with(low - 1), EUsage) << arg;
        EXPECT_THROW(with(high + 1), EUsage) << arg;
        ASSERT_TRUE(storedDefault.count(setting)) << setting;
        // The slider passes nothing at its default, so the stored value then applies; with unequal
        // defaults a user with untouched settings would see one number and get another.
        EXPECT_EQ(byDefault, storedDefault.at(setting)) << arg << ": the page's default is not the stored default";
    }
}

}  // namespace
}  // namespace lumenface
