/*
 * Checks how the six clock settings are loaded and saved, against a store held in memory. Loading
 * queries values through a reader and falls back to a default for each one it cannot get; saving
 * sets them through a writer, either all six or only those that differ from an earlier record. The
 * store logs each write and counts the readers and writers alive, so the tests can check order,
 * untouched values and that every key is closed again.
 */
#include "Settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumenface {
namespace {

// A store of named 32-bit values in memory. A value held as nullopt stands for
// one the platform cannot read (too long, wrong size): its query fails.
class TMemoryStore : public TSettingsStore {
public:
    std::map<std::string, std::optional<std::uint32_t>> Values;
    // When false, opening for reading gives null. A successful opening for writing sets it to
    // true.
    bool KeyExists = true;
    bool CreateFails = false;
    // Every Set adds its name, even when the value stays the same. The store does not empty the
    // list, so a test that saves twice clears it in between.
    std::vector<std::string> WriteOrder;
    // Raised and lowered by the constructors and destructors of the reader and writer; anything
    // but 0 after a call means that one is still held.
    int OpenKeys = 0;

    std::unique_ptr<TSettingsReader> OpenForRead() override {
        if (!KeyExists) return nullptr;
        return std::make_unique<TReader>(*this);
    }
    std::unique_ptr<TSettingsWriter> OpenForWrite() override {
        if (CreateFails) return nullptr;
        // Opening alone makes the key, before any value is set. That is how a test can tell that
        // the store was opened at all.
        KeyExists = true;
        return std::make_unique<TWriter>(*this);
    }

private:
    // Holds a reference, so the store must outlive it. The override on the destructor compiles
    // only if the base's is virtual, so deleting through the base pointer lowers the count as
    // well.
    struct TReader : TSettingsReader {
        explicit TReader(TMemoryStore& s) : Store(s) { ++Store.OpenKeys; }
        ~TReader() override { --Store.OpenKeys; }
        bool Query(const char* name, std::uint32_t& value) override {
            const auto it = Store.Values.find(name);
            // A missing name and an unreadable value fail alike, and the caller's variable is left
            // as it was.
            if (it == Store.Values.end() || !it->second) return false;
            value = *it->second;
            return true;
        }
        TMemoryStore& Store;
    };
    struct TWriter : TSettingsWriter {
        explicit TWriter(TMemoryStore& s) : Store(s) { ++Store.OpenKeys; }
        ~TWriter() override { --Store.OpenKeys; }
        void Set(const char* name, std::uint32_t value) override {
            Store.Values[name] = value;
            Store.WriteOrder.push_back(name);
        }
        TMemoryStore& Store;
    };
};

// Spelled out as numbers rather than taken from DefaultSettings, so that the function can be
// checked against it.
constexpr TClockSettings kDefaults{0, false, true, 25, 0, 65280};

TEST(Settings, StoreContentsGiveTheseRecords) {
    struct Case {
        const char* What;
        bool KeyExists;
        std::map<std::string, std::optional<std::uint32_t>> Values;
        TClockSettings Expected;
    };
    // Numbers come back as stored, whatever their range: Glow stays 250, and the bits 0xFFFFFFFB
    // are read as the signed value -5. Booleans are true for any value but 0.
    const Case cases[] = {
        {"no key at all", false, {}, kDefaults},
        {"an empty key", true, {}, kDefaults},
        {"only Glow 80", true, {{"Glow", 80}}, {0, false, true, 80, 0, 65280}},
        {"DisplayDate 2 reads as true", true, {{"DisplayDate", 2}}, {0, true, true, 25, 0, 65280}},
        {"DisplaySeconds 0 reads as false", true, {{"DisplaySeconds", 0}}, {0, false, false, 25, 0, 65280}},
        {"an unreadable value takes its default", true, {{"Color", std::nullopt}, {"Glow", 3}},
         {0, false, true, 3, 0, 65280}},
        {"no clamping in the store", true,
         {{"FaceKind", 5}, {"Glow", 250}, {"Afterglow", 0xFFFFFFFBu}, {"Color", 0xFF123456u}},
         {5, false, true, 250, -5, 0xFF123456u}},
        {"unknown names are ignored", true, {{"Other", 9}}, kDefaults},
    };
    for (const Case& c : cases) {
        TMemoryStore store;
        store.KeyExists = c.KeyExists;
        store.Values = c.Values;
        // Every field starts out different from its default, so one that LoadSettings failed to
        // fill would show up in each case that expects the default.
        TClockSettings loaded{7, true, false, -1, -1, 1};
        LoadSettings(store, loaded);
        EXPECT_EQ(loaded, c.Expected) << c.What;
        EXPECT_EQ(store.OpenKeys, 0) << c.What << ": key left open";
    }
}

TEST(Settings, DefaultsMatchAnEmptyStore) { EXPECT_EQ(DefaultSettings(), kDefaults); }

TEST(Settings, SaveWritesAllSixInOrderWithBooleansAsZeroOrOne) {
    TMemoryStore store;
    store.Values["DisplayDate"] = 2;
    TClockSettings settings;
    LoadSettings(store, settings);
    SaveSettings(store, settings);
    const std::vector<std::string> order{"FaceKind", "DisplayDate", "DisplaySeconds",
                                         "Glow", "Afterglow", "Color"};
    EXPECT_EQ(store.WriteOrder, order);
    // The stored 2 was loaded as true, and true is written as 1.
    EXPECT_EQ(store.Values["DisplayDate"], 1u);
    EXPECT_EQ(store.Values["DisplaySeconds"], 1u);
    EXPECT_EQ(store.Values["Color"], 65280u);
    EXPECT_EQ(store.OpenKeys, 0);
}

TEST(Settings, AFailedCreateLeavesTheOldValues) {
    TMemoryStore store;
    store.Values["Glow"] = 80;
    store.CreateFails = true;
    // The save returns without an error although no writer could be had.
    SaveSettings(store, TClockSettings{2, true, false, 10, 10, 255});
    TClockSettings loaded;
    LoadSettings(store, loaded);
    EXPECT_EQ(loaded.Glow, 80);
    // The store holds only Glow, so the face kind is the default and not the 2 that was to be
    // saved.
    EXPECT_EQ(loaded.FaceKind, 0);
    EXPECT_TRUE(store.WriteOrder.empty());
}

TEST(Settings, SaveAndLoadRoundTrip) {
    TMemoryStore store;
    // No value equals its default, so one lost on the way would come back as the default and fail
    // the comparison.
    const TClockSettings saved{1, true, false, 100, 42, 0x00FF00FFu};
    SaveSettings(store, saved);
    TClockSettings loaded;
    LoadSettings(store, loaded);
    EXPECT_EQ(loaded, saved);
}

TEST(Settings, StoredFaceKindsNameTheirFacesAndAnyOtherValueIsTheAnalogFace) {
    EXPECT_EQ(StoredFaceKind(TFaceKind::Analog), 0);
    EXPECT_EQ(StoredFaceKind(TFaceKind::SevenSegment), 1);
    EXPECT_EQ(StoredFaceKind(TFaceKind::Text), 2);
    // Several numbers lead to the analog face, so the way back is not exact: 77 gives Analog, and
    // Analog is stored as 0.
    const std::pair<std::int32_t, TFaceKind> cases[] = {
        {0, TFaceKind::Analog},       {1, TFaceKind::SevenSegment},        {2, TFaceKind::Text},
        {3, TFaceKind::Analog},       {-1, TFaceKind::Analog},             {77, TFaceKind::Analog},
        {INT32_MIN, TFaceKind::Analog}, {INT32_MAX, TFaceKind::Analog},
    };
    for (const auto& [stored, face] : cases) EXPECT_EQ(FaceKindOf(stored), face) << stored;
}

// Changed values only: each case's store holds `before` as six values plus
// one of its own; saving `edited` over it writes exactly the values named.
TEST(Settings, SaveChangedWritesOnlyTheValuesThatDiffer) {
    struct TCase {
        const char* Name;
        TClockSettings Edited;
        std::vector<std::pair<std::string, std::uint32_t>> Written;
    };
    // Glow and Afterglow lie outside 0 to 100 on purpose: a change to another value must not bring
    // them into range or write them.
    const TClockSettings before{1, true, false, 250, -5, 0xFF00FF00};
    const TCase cases[] = {
        {"Nothing", before, {}},
        {"Face", {2, true, false, 250, -5, 0xFF00FF00}, {{"FaceKind", 2}}},
        {"DateOff", {1, false, false, 250, -5, 0xFF00FF00}, {{"DisplayDate", 0}}},
        {"SecondsOn", {1, true, true, 250, -5, 0xFF00FF00}, {{"DisplaySeconds", 1}}},
        {"GlowHeldToTheSlider", {1, true, false, 100, -5, 0xFF00FF00}, {{"Glow", 100}}},
        {"AfterglowAndColorInOrder", {1, true, false, 250, 0, 0x0000FF00},
         {{"Afterglow", 0}, {"Color", 0x0000FF00}}},
        {"AllSix", {0, false, true, 1, 2, 3},
         {{"FaceKind", 0}, {"DisplayDate", 0}, {"DisplaySeconds", 1}, {"Glow", 1}, {"Afterglow", 2}, {"Color", 3}}},
    };
    for (const TCase& c : cases) {
        TMemoryStore store;
        SaveSettings(store, before);
        store.Values["Other"] = 9;
        // Copied after the extra name is added, so that a value which is not one of the settings
        // is also checked for staying as it was.
        const auto stored = store.Values;
        // Drops the six names logged by the first save, leaving only what SaveChangedSettings
        // writes.
        store.WriteOrder.clear();
        SaveChangedSettings(store, before, c.Edited);
        std::vector<std::pair<std::string, std::uint32_t>> written;
        // The log holds names only, so each value is looked up in the store as it stands after the
        // save.
        for (const std::string& name : store.WriteOrder) written.emplace_back(name, *store.Values[name]);
        EXPECT_EQ(written, c.Written) << c.Name;
        for (const auto& [name, value] : stored) {
            bool rewritten = false;
            for (const auto& w : c.Written) rewritten = rewritten || w.first == name;
            // Names the case expects to be written were compared above; all others must still hold
            // their earlier value.
            if (!rewritten) {
                EXPECT_EQ(store.Values[name], value) << c.Name << ": " << name;
            }
        }
        EXPECT_EQ(store.OpenKeys, 0) << c.Name;
    }
}

TEST(Settings, SaveChangedOfNothingDoesNotOpenTheStore) {
    TMemoryStore store;
    store.KeyExists = false;  // opening for writing would make it
    SaveChangedSettings(store, kDefaults, kDefaults);
    EXPECT_FALSE(store.KeyExists);
    EXPECT_TRUE(store.Values.empty());
}

TEST(Settings, SaveChangedIntoAStoreThatCannotBeOpenedIsSilent) {
    TMemoryStore store;
    SaveSettings(store, kDefaults);
    // Affects writing only; the load below still reads the values saved before.
    store.CreateFails = true;
    SaveChangedSettings(store, kDefaults, TClockSettings{2, true, false, 1, 1, 1});
    TClockSettings loaded{};
    LoadSettings(store, loaded);
    EXPECT_EQ(loaded, kDefaults);
}

}  // namespace
}  // namespace lumenface
