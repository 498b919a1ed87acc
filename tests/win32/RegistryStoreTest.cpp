// The registry store under Wine: what the key holds -> the loaded record, and
// what a save writes. Every test works on a scratch key of its own under
// HKEY_CURRENT_USER and deletes it afterwards; the real key is never touched.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Handles.h"
#include "RegistryStore.h"
#include "Settings.h"
#include "Text.h"

namespace lumenface {
namespace {

const wchar_t* const ScratchParent = L"Software\\Varnholt\\LumenfaceTests";

// Holds the type and the raw bytes separately, so that a test can store values that a proper save
// would not write, such as a number kept as a string.
struct TRawValue {
    const wchar_t* Name;
    DWORD Type;
    std::vector<BYTE> Data;
};

// Lays the number out in little-endian order, lowest byte first: 0x00123456 becomes 56 34 12 00.
// The explicit BYTE casts are needed because a braced list does not allow narrowing.
TRawValue Dword(const wchar_t* name, std::uint32_t v) {
    return {name, REG_DWORD, {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}};
}

class RegistryStoreTest : public ::testing::Test {
protected:
    // The path joins the process id and the test's name, so neither parallel runs nor two tests of
    // this fixture share a key.
    RegistryStoreTest()
        : Path(std::wstring(ScratchParent) + L"\\" + std::to_wstring(GetCurrentProcessId()) + L"-" +
               Utf8ToWide(::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        // Clears what an interrupted earlier run may have left under the same process id.
        RegDeleteTreeW(HKEY_CURRENT_USER, Path.c_str());
    }
    ~RegistryStoreTest() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, Path.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, ScratchParent);  // only when no other run uses it
    }

    // Creates the key even when the list is empty, which is what separates the "an empty key" case
    // from "no key at all". A failed assertion here leaves only this helper, not the test.
    void Put(const std::vector<TRawValue>& values) {
        TRegKey key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  key.Receive(), nullptr),
                  ERROR_SUCCESS);
        for (const TRawValue& v : values) {
            ASSERT_EQ(RegSetValueExW(key, v.Name, 0, v.Type, v.Data.data(), DWORD(v.Data.size())),
                      ERROR_SUCCESS);
        }
    }

    // Every value of the key: name -> (type, data), in the key's own order.
    struct TStored {
        std::wstring Name;
        DWORD Type;
        std::vector<BYTE> Data;
    };
    // A key that cannot be opened gives an empty list rather than a failure, so callers check the
    // size or that a name was found.
    std::vector<TStored> Stored() {
        std::vector<TStored> result;
        TRegKey key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, Path.c_str(), 0, KEY_READ, key.Receive()) != ERROR_SUCCESS)
            return result;
        for (DWORD i = 0;; ++i) {
            wchar_t name[64];
            // Both lengths go in as capacities and come back as actual sizes, so they must be set
            // again on each turn; otherwise a short first name would leave too little room for the
            // next one.
            DWORD nameLength = 64, type = 0;
            BYTE data[64];
            DWORD size = sizeof data;
            if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
            result.push_back({name, type, std::vector<BYTE>(data, data + size)});
        }
        return result;
    }

    // Builds a new store each time, so the record comes from what the key holds now and not from
    // an object used for saving.
    TClockSettings Load() {
        TRegistryStore store(HKEY_CURRENT_USER, Path);
        TClockSettings settings{};
        settings.FaceKind = 77;  // Load fills every field
        LoadSettings(store, settings);
        return settings;
    }

    std::wstring Path;
};

// Starts from the defaults, so each expected record names only the fields its case changes. The
// parameter is a plain function pointer, so the lambdas passed in cannot capture anything.
TClockSettings With(void (*change)(TClockSettings&)) {
    TClockSettings s = DefaultSettings();
    change(s);
    return s;
}

struct TLoadCase {
    const char* What;
    // When false, Values is not written and the store finds no key.
    bool KeyExists;
    std::vector<TRawValue> Values;
    TClockSettings Expected;
};

TEST_F(RegistryStoreTest, StoreContentsGiveTheLoadedRecord) {
    // Values are judged by size rather than by type: up to 4 bytes are taken as a little-endian
    // number and anything longer gives the default. The string "7" is stored as 37 00 00 00 and
    // therefore loads as 0x37, not as 7.
    const std::vector<TLoadCase> cases = {
        {"no key at all", false, {}, DefaultSettings()},
        {"an empty key", true, {}, DefaultSettings()},
        {"only Glow 80", true, {Dword(L"Glow", 80)}, With([](TClockSettings& s) { s.Glow = 80; })},
        {"DisplayDate 2 reads as true", true, {Dword(L"DisplayDate", 2)},
         With([](TClockSettings& s) { s.DisplayDate = true; })},
        {"DisplaySeconds 0 reads as false", true, {Dword(L"DisplaySeconds", 0)},
         With([](TClockSettings& s) { s.DisplaySeconds = false; })},
        {"data longer than 4 bytes gives the default", true,
         {{L"FaceKind", REG_BINARY, {2, 0, 0, 0, 0, 0, 0, 0}},
          {L"Color", REG_SZ, {'1', 0, '2', 0, '3', 0, 0, 0, 0, 0}},
          {L"Glow", REG_QWORD, {50, 0, 0, 0, 0, 0, 0, 0}}},
         DefaultSettings()},
        {"REG_BINARY of 4 bytes reads as a number", true,
         {{L"Color", REG_BINARY, {0x11, 0x22, 0x33, 0x00}}},
         With([](TClockSettings& s) { s.Color = 0x00332211; })},
        {"a string that fits in 4 bytes is taken as its bytes", true,
         {{L"Afterglow", REG_SZ, {'7', 0, 0, 0}}}, With([](TClockSettings& s) { s.Afterglow = 0x37; })},
        {"2 bytes fill the low bytes only", true,
         {Dword(L"FaceKind", 0xFFFFFFFF), {L"Glow", REG_BINARY, {0x34, 0x12}}},
         With([](TClockSettings& s) {
             // All 32 bits set read as -1 in this signed field.
             s.FaceKind = -1;
             s.Glow = 0x1234;
         })},
        {"out-of-range values pass through", true,
         {Dword(L"FaceKind", 5), Dword(L"Glow", 250), Dword(L"Afterglow", 0xFFFFFFF6),
          Dword(L"Color", 0xFF0000FF)},
         With([](TClockSettings& s) {
             s.FaceKind = 5;
             s.Glow = 250;
             // 0xFFFFFFF6 is -10 as a signed 32-bit number; loading neither clamps it nor falls
             // back to the default.
             s.Afterglow = -10;
             s.Color = 0xFF0000FF;
         })},
        {"names are matched exactly", true, {Dword(L"Glow ", 80), Dword(L"Colour", 1)}, DefaultSettings()},
    };
    for (const TLoadCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Without this, values from the case before would still be in the key and could hide a
        // wrong default.
        RegDeleteTreeW(HKEY_CURRENT_USER, Path.c_str());
        if (c.KeyExists) Put(c.Values);
        const TClockSettings loaded = Load();
        // Compared field by field so that a failure names the one that is wrong.
        EXPECT_EQ(loaded.FaceKind, c.Expected.FaceKind);
        EXPECT_EQ(loaded.DisplayDate, c.Expected.DisplayDate);
        EXPECT_EQ(loaded.DisplaySeconds, c.Expected.DisplaySeconds);
        EXPECT_EQ(loaded.Glow, c.Expected.Glow);
        EXPECT_EQ(loaded.Afterglow, c.Expected.Afterglow);
        EXPECT_EQ(loaded.Color, c.Expected.Color);
    }
}

TEST_F(RegistryStoreTest, SaveWritesSixDwordsThatLoadBack) {
    // The two flags differ and every number is distinct, so a save that mixed up two fields would
    // be noticed.
    TClockSettings settings{2, true, false, 40, 60, 0x00123456};
    TRegistryStore store(HKEY_CURRENT_USER, Path);
    SaveSettings(store, settings);

    const std::vector<TStored> stored = Stored();
    // Together with the search below, the exact count shows that nothing beyond the six expected
    // names was written.
    ASSERT_EQ(stored.size(), 6u);
    const std::vector<std::pair<std::wstring, std::uint32_t>> expected = {
        {L"FaceKind", 2}, {L"DisplayDate", 1}, {L"DisplaySeconds", 0},
        {L"Glow", 40},    {L"Afterglow", 60},  {L"Color", 0x00123456}};
    for (const auto& [name, value] : expected) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        bool found = false;
        for (const TStored& s : stored) {
            // The registry promises no order for its values, so each name is searched for.
            if (s.Name != name) continue;
            found = true;
            EXPECT_EQ(s.Type, DWORD{REG_DWORD});
            ASSERT_EQ(s.Data.size(), 4u);
            EXPECT_EQ(s.Data, (std::vector<BYTE>{BYTE(value), BYTE(value >> 8), BYTE(value >> 16),
                                                 BYTE(value >> 24)}));
        }
        EXPECT_TRUE(found);
    }
    EXPECT_EQ(Load(), settings);
}

// Loading turns any nonzero number into true, and saving writes true as 1, so the original 2 does
// not survive a load and save.
TEST_F(RegistryStoreTest, DisplayDateStoredAsTwoIsSavedBackAsOne) {
    Put({Dword(L"DisplayDate", 2)});
    TClockSettings settings = Load();
    ASSERT_TRUE(settings.DisplayDate);
    TRegistryStore store(HKEY_CURRENT_USER, Path);
    SaveSettings(store, settings);
    bool found = false;
    for (const TStored& s : Stored()) {
        if (s.Name != L"DisplayDate") continue;
        found = true;
        EXPECT_EQ(s.Data, (std::vector<BYTE>{1, 0, 0, 0}));
    }
    EXPECT_TRUE(found);
}

TEST_F(RegistryStoreTest, SaveOverwritesWhatTheKeyHeld) {
    // One old value is longer than a DWORD and the other has a different type, so the save must
    // replace type and length as well as the bytes.
    Put({{L"Glow", REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8}}, {L"Color", REG_SZ, {'x', 0, 0, 0}}});
    const TClockSettings settings{1, false, true, 10, 20, 0x00FF00FF};
    TRegistryStore store(HKEY_CURRENT_USER, Path);
    SaveSettings(store, settings);
    EXPECT_EQ(Load(), settings);
    for (const TStored& s : Stored()) EXPECT_EQ(s.Type, DWORD{REG_DWORD});
}

// Stores that cannot create or open their key for writing: a non-volatile key
// under a volatile one (the registry refuses: a volatile key's children must be
// volatile too), and a root that is no key at all. Saving through them is silent and the values stored
// before are what the next load returns.
TEST_F(RegistryStoreTest, AFailedCreateWritesNothingAndLeavesTheOldValues) {
    const TClockSettings before{2, true, false, 40, 60, 0x00123456};
    TRegistryStore real(HKEY_CURRENT_USER, Path);
    SaveSettings(real, before);
    const TClockSettings other{0, false, true, 99, 1, 0x000000FF};

    TRegKey volatileKey;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (Path + L"\\Volatile").c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, volatileKey.Receive(), nullptr),
              ERROR_SUCCESS);
    TRegistryStore underVolatile(HKEY_CURRENT_USER, Path + L"\\Volatile\\Store");
    // An arbitrary number that is not an open key handle, so every registry call through this
    // store is expected to fail.
    TRegistryStore noRoot(reinterpret_cast<HKEY>(std::uintptr_t{0x7654321}), Path);
    for (TRegistryStore* store : {&underVolatile, &noRoot}) {
        // Checks that the store really cannot be written; otherwise the steps below would be
        // testing an ordinary save.
        ASSERT_EQ(store->OpenForWrite(), nullptr);
        SaveSettings(*store, other);
        TClockSettings loaded{};
        // Read through the working store, since it is the only one that can show whether the old
        // values were disturbed.
        LoadSettings(real, loaded);
        EXPECT_EQ(loaded, before);
        // Nothing new appeared: the failing store still reads as no key.
        TClockSettings viaFailing{};
        LoadSettings(*store, viaFailing);
        EXPECT_EQ(viaFailing, DefaultSettings());
    }
    // The Volatile key is a subkey and not a value, so it does not add to the count.
    EXPECT_EQ(Stored().size(), 6u);
    // Shows that the refused key was not created at all. The temporary TRegKey lives until the end
    // of the whole expression, so the pointer it hands out is valid during the call.
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, (Path + L"\\Volatile\\Store").c_str(), 0, KEY_READ,
                            TRegKey().Receive()),
              ERROR_SUCCESS);
}

// Checks only the root and the path, which decide where users' settings are found; changing either
// would leave settings already saved under the old key unread.
TEST(RegistryStore, DefaultStoreIsTheUsersLumenfaceKey) {
    const TRegistryStore store;
    EXPECT_EQ(store.Root(), HKEY_CURRENT_USER);
    EXPECT_EQ(store.Path(), L"Software\\Varnholt\\Lumenface");
}

}  // namespace
}  // namespace lumenface
