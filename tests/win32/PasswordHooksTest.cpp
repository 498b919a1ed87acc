// The Windows 9x password hooks: first over a fake platform, which runs the 9x
// path anywhere and records every platform call in order; then over the real
// system (Wine) for the registry read and the loading from the system directory.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "PasswordHooks.h"
#include "PasswordPlatform.h"
#include "SaverWindow.h"
#include "Startup.h"

namespace lumenface {
namespace {

using TCalls = std::vector<std::string>;

// Each wide character is cut down to one char, so the result is exact only for ASCII text such as
// the library names compared here. The text must end in a null character.
std::string Narrow(const wchar_t* text) {
    std::string result;
    for (; *text != 0; ++text) result += static_cast<char>(*text);
    return result;
}

// Gives lowercase digits with no prefix and no leading zeros: 0x4242 becomes "4242", null becomes
// "0", and a 64-bit handle of -1 becomes sixteen f's. The expected call strings below are written
// in this form, which "%p" would not guarantee across C runtimes.
std::string Hex(const void* pointer) {
    char text[32];
    std::snprintf(text, sizeof text, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(pointer)));
    return text;
}

// ---------------------------------------------------------------------------
// The fake platform

class TFakePlatform;
// The fake components are plain WINAPI functions with no context argument, so this pointer is
// their only way to the running test's record. It is set only between SetUp and TearDown of
// PasswordHooksFake.
TFakePlatform* ActiveFake = nullptr;  // read by the fake components below

// The default values describe a 9x system with a password wanted and a component that accepts, so
// a test sets only what it varies. Each override records its call before it answers, which lets a
// test compare the whole sequence with one list of strings.
class TFakePlatform final : public TPasswordPlatform {
public:
    bool NT = false;
    bool HasValue = true;
    DWORD Value = 1;
    // The lookup is by exact spelling, case included: a hook asking for "password.cpl" would get
    // null here, although the Windows file system would find it.
    std::map<std::string, HMODULE> Libraries;  // what LoadSystemLibrary finds
    std::map<std::string, FARPROC> Procs;      // what GetProc finds, in any library
    // Kept as BOOL rather than bool so that a nonzero answer other than TRUE, such as -7, reaches
    // the hook unchanged.
    BOOL Answer = TRUE;                        // VerifyScreenSavePwd's result
    bool ComponentThrows = false;
    int CursorCount = 0;
    TCalls Calls;

    bool IsNTFamily() override {
        Calls.push_back("IsNTFamily");
        return NT;
    }
    bool ReadUsePassword(DWORD& value) override {
        Calls.push_back("ReadUsePassword");
        // A missing value leaves the caller's variable untouched, so the hook has to go by the
        // returned bool and not by the number.
        if (HasValue) value = Value;
        return HasValue;
    }
    HMODULE LoadSystemLibrary(const wchar_t* name) override {
        Calls.push_back("Load " + Narrow(name));
        const auto found = Libraries.find(Narrow(name));
        return found != Libraries.end() ? found->second : nullptr;
    }
    FARPROC GetProc(HMODULE module, const char* name) override {
        Calls.push_back("GetProc " + LibraryName(module) + " " + name);
        const auto found = Procs.find(name);
        return found != Procs.end() ? found->second : nullptr;
    }
    void FreeLibrary(HMODULE module) override { Calls.push_back("Free " + LibraryName(module)); }
    int ShowCursor(BOOL show) override {
        Calls.push_back(show ? "ShowCursor TRUE" : "ShowCursor FALSE");
        // Answers the count after the change, as the Win32 function does. Starting from 0, a
        // balanced pair of calls goes to 1 and back to 0.
        return CursorCount += show ? 1 : -1;
    }
    void MessageBeep(UINT type) override { Calls.push_back("MessageBeep " + std::to_string(type)); }

private:
    // Turns a handle back into its name for the record. A handle that is not in the map is logged
    // as a question mark and its hex digits, for example "?30000", so freeing the wrong module
    // shows up as a mismatch in the call list.
    std::string LibraryName(HMODULE module) const {
        for (const auto& [name, handle] : Libraries)
            if (handle == module) return name;
        return "?" + Hex(module);
    }
};

// The step through void (*)() avoids the warning some compilers give for a direct cast between
// unlike function types. The pointer must be cast back to its real signature, calling convention
// included, before it is called.
template <typename F>
FARPROC AsProc(F function) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

// Writes down the cursor count at the moment of the call, which is how the tests prove that the
// cursor was already shown when the component ran.
BOOL WINAPI FakeVerifyScreenSavePwd(HWND window) {
    ActiveFake->Calls.push_back("VerifyScreenSavePwd " + Hex(window) + " cursor " +
                                std::to_string(ActiveFake->CursorCount));
    // Thrown after the call is recorded, so the log still shows that the component was reached and
    // what it was given.
    if (ActiveFake->ComponentThrows) throw std::runtime_error("component failed");
    return ActiveFake->Answer;
}

// Records all four arguments, so a change to the provider name, the owner, the flags or the
// reserved pointer fails the comparison. With no owner the line reads "PwdChangePasswordA SCRSAVE
// 0 0 0".
DWORD WINAPI FakePwdChangePasswordA(LPCSTR provider, HWND owner, DWORD flags, LPVOID reserved) {
    ActiveFake->Calls.push_back("PwdChangePasswordA " + std::string(provider) + " " + Hex(owner) +
                                " " + std::to_string(flags) + " " + Hex(reserved));
    if (ActiveFake->ComponentThrows) throw std::runtime_error("component failed");
    return 0xDEAD;  // ignored by the hook
}

// These handles are only compared and looked up, never used to reach memory, so any two distinct
// nonzero values would do.
const HMODULE PasswordCpl = reinterpret_cast<HMODULE>(0x10000);
const HMODULE MprDll = reinterpret_cast<HMODULE>(0x20000);

// Installs the fake as the hooks' platform and gives the process-wide windows
// known values, all put back after the test.
class PasswordHooksFake : public ::testing::Test {
protected:
    // Runs before each test body, so a test that needs a missing library or function erases it
    // from these maps afterwards.
    void SetUp() override {
        Fake.Libraries = {{"PASSWORD.CPL", PasswordCpl}, {"MPR.DLL", MprDll}};
        Fake.Procs = {{"VerifyScreenSavePwd", AsProc(&FakeVerifyScreenSavePwd)},
                      {"PwdChangePasswordA", AsProc(&FakePwdChangePasswordA)}};
        ActiveFake = &Fake;
        Previous = SetPasswordPlatform(&Fake);
        SavedSaverWindow = SaverWindow;
        SavedParentWindow = ParentWindow;
        // A recognisable value that shows up as "4242" in the recorded component call.
        SaverWindow = reinterpret_cast<HWND>(0x4242);
    }
    // The hooks must stop pointing at Fake here, because Fake is a member of the fixture and is
    // destroyed soon after. This also runs when the test body failed.
    void TearDown() override {
        SetPasswordPlatform(Previous);
        ActiveFake = nullptr;
        SaverWindow = SavedSaverWindow;
        ParentWindow = SavedParentWindow;
    }

    TFakePlatform Fake;

private:
    TPasswordPlatform* Previous = nullptr;
    HWND SavedSaverWindow = nullptr;
    HWND SavedParentWindow = nullptr;
};

// ---------------------------------------------------------------------------
// VerifySaverPassword over the fake

struct TVerifyCase {
    // Becomes the last part of the test's name, so it may hold only characters that GoogleTest
    // accepts there; a space or a dash would be refused.
    const char* Name;
    bool NT;
    bool HasValue;
    DWORD Value;
    bool HasLibrary;
    bool HasFunction;
    BOOL Answer;
    bool Expected;
    TCalls ExpectedCalls;
};

// The order matters as much as the calls. The cursor is shown before the component runs, the beep
// follows its answer, and the library is freed last because the function being called lives in it.
const TCalls FullCheck = {"IsNTFamily",
                          "ReadUsePassword",
                          "Load PASSWORD.CPL",
                          "GetProc PASSWORD.CPL VerifyScreenSavePwd",
                          "ShowCursor TRUE",
                          "VerifyScreenSavePwd 4242 cursor 1",
                          "MessageBeep 0",
                          "ShowCursor FALSE",
                          "Free PASSWORD.CPL"};

const TVerifyCase VerifyCases[] = {
    // The NT family never asks: nothing read, nothing loaded.
    {"NTFamily", true, true, 1, true, true, FALSE, true, {"IsNTFamily"}},
    // No password wanted: PASSWORD.CPL stays unloaded.
    {"ValueMissing", false, false, 0, true, true, FALSE, true, {"IsNTFamily", "ReadUsePassword"}},
    {"ValueZero", false, true, 0, true, true, FALSE, true, {"IsNTFamily", "ReadUsePassword"}},
    // The component's answer is passed on; the beep sounds either way.
    {"Refused", false, true, 1, true, true, FALSE, false, FullCheck},
    {"Accepted", false, true, 1, true, true, TRUE, true, FullCheck},
    {"AcceptedAnyNonzero", false, true, 1, true, true, -7, true, FullCheck},
    {"AnyNonzeroFlagAsks", false, true, 0x100, true, true, FALSE, false, FullCheck},
    // A missing piece counts as no password; what was loaded is unloaded.
    {"LibraryMissing",
     false, true, 1, false, true, FALSE, true,
     {"IsNTFamily", "ReadUsePassword", "Load PASSWORD.CPL"}},
    {"FunctionMissing",
     false, true, 1, true, false, FALSE, true,
     {"IsNTFamily", "ReadUsePassword", "Load PASSWORD.CPL",
      "GetProc PASSWORD.CPL VerifyScreenSavePwd", "Free PASSWORD.CPL"}},
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// messages; without it the parameter would appear as a dump of its bytes.
void PrintTo(const TVerifyCase& c, std::ostream* os) { *os << c.Name; }

class VerifySaverPasswordCases : public PasswordHooksFake,
                                 public ::testing::WithParamInterface<TVerifyCase> {};

// The returned answer and the complete call list are both checked, since several cases return true
// for different reasons: "ValueZero" stops after two calls, while "Accepted" goes through all
// nine.
TEST_P(VerifySaverPasswordCases, ResultAndPlatformCalls) {
    const TVerifyCase& c = GetParam();
    Fake.NT = c.NT;
    Fake.HasValue = c.HasValue;
    Fake.Value = c.Value;
    Fake.Answer = c.Answer;
    // Erasing the entry makes the fake answer null, which is how both a missing library and a
    // missing function look to the hook.
    if (!c.HasLibrary) Fake.Libraries.erase("PASSWORD.CPL");
    if (!c.HasFunction) Fake.Procs.erase("VerifyScreenSavePwd");

    EXPECT_EQ(VerifySaverPassword(), c.Expected);
    EXPECT_EQ(Fake.Calls, c.ExpectedCalls);
    EXPECT_EQ(Fake.CursorCount, 0) << "cursor display count not restored";
}

// The lambda replaces the default numeric suffix, so a failing case is reported as ".../Refused"
// rather than ".../3".
INSTANTIATE_TEST_SUITE_P(PasswordHooks, VerifySaverPasswordCases, ::testing::ValuesIn(VerifyCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Compared with FullCheck only the beep is absent, because the exception passes it by. Hiding the
// cursor and freeing the library still happen, in the same order, so both must be tied to leaving
// the scope rather than written as plain statements after the call.
TEST_F(PasswordHooksFake, VerifyRestoresCursorAndUnloadsWhenTheComponentThrows) {
    Fake.ComponentThrows = true;
    EXPECT_THROW(VerifySaverPassword(), std::runtime_error);
    const TCalls expected = {"IsNTFamily",
                             "ReadUsePassword",
                             "Load PASSWORD.CPL",
                             "GetProc PASSWORD.CPL VerifyScreenSavePwd",
                             "ShowCursor TRUE",
                             "VerifyScreenSavePwd 4242 cursor 1",
                             "ShowCursor FALSE",
                             "Free PASSWORD.CPL"};
    EXPECT_EQ(Fake.Calls, expected);
    EXPECT_EQ(Fake.CursorCount, 0);
}

// The hook has to read SaverWindow on each call rather than keep an earlier value, and it has to
// call the component even when the window is null. Both calls return true because the fake accepts
// by default.
TEST_F(PasswordHooksFake, VerifyPassesTheCurrentSaverWindow) {
    SaverWindow = nullptr;
    EXPECT_TRUE(VerifySaverPassword());
    // Going through INT_PTR widens -1 to the full pointer size first, so every bit of the handle
    // is set and a cut to 32 bits would show in the log.
    SaverWindow = reinterpret_cast<HWND>(static_cast<INT_PTR>(-1));
    EXPECT_TRUE(VerifySaverPassword());
    TCalls components;
    // Searching backwards from position 0 matches only at the start of the text. The "GetProc
    // PASSWORD.CPL VerifyScreenSavePwd" lines also contain the name, but further on, so they are
    // left out.
    for (const std::string& call : Fake.Calls)
        if (call.rfind("VerifyScreenSavePwd", 0) == 0) components.push_back(call);
    EXPECT_EQ(components, (TCalls{"VerifyScreenSavePwd 0 cursor 1",
                                  "VerifyScreenSavePwd ffffffffffffffff cursor 1"}));
}

// ---------------------------------------------------------------------------
// ChangeSaverPassword over the fake

struct TChangeCase {
    const char* Name;
    // Signed and as wide as a pointer, so that -1 becomes a handle with all its bits set.
    INT_PTR Parent;
    bool NT;
    bool HasLibrary;
    bool HasFunction;
    TCalls ExpectedCalls;
};

// The NT flag differs between "NoOwner" and "Owner", yet neither list contains "IsNTFamily": the
// change path must not start asking for the platform. A missing function still ends with the
// library freed, while a missing library leaves nothing to free.
const TChangeCase ChangeCases[] = {
    // No owner window is still a call, and no platform test is made.
    {"NoOwner", 0, false, true, true,
     {"Load MPR.DLL", "GetProc MPR.DLL PwdChangePasswordA", "PwdChangePasswordA SCRSAVE 0 0 0",
      "Free MPR.DLL"}},
    {"Owner", 0x1234, true, true, true,
     {"Load MPR.DLL", "GetProc MPR.DLL PwdChangePasswordA",
      "PwdChangePasswordA SCRSAVE 1234 0 0", "Free MPR.DLL"}},
    {"SignExtendedOwner", -1, false, true, true,
     {"Load MPR.DLL", "GetProc MPR.DLL PwdChangePasswordA",
      "PwdChangePasswordA SCRSAVE ffffffffffffffff 0 0", "Free MPR.DLL"}},
    {"LibraryMissing", 0x1234, false, false, true, {"Load MPR.DLL"}},
    {"FunctionMissing", 0x1234, false, true, false,
     {"Load MPR.DLL", "GetProc MPR.DLL PwdChangePasswordA", "Free MPR.DLL"}},
};

void PrintTo(const TChangeCase& c, std::ostream* os) { *os << c.Name; }

class ChangeSaverPasswordCases : public PasswordHooksFake,
                                 public ::testing::WithParamInterface<TChangeCase> {};

// No result is checked here; what the hook does can be seen only in the calls it makes, so the
// list is the whole test.
TEST_P(ChangeSaverPasswordCases, PlatformCalls) {
    const TChangeCase& c = GetParam();
    ParentWindow = reinterpret_cast<HWND>(c.Parent);
    Fake.NT = c.NT;
    if (!c.HasLibrary) Fake.Libraries.erase("MPR.DLL");
    if (!c.HasFunction) Fake.Procs.erase("PwdChangePasswordA");

    ChangeSaverPassword();
    EXPECT_EQ(Fake.Calls, c.ExpectedCalls);
}

INSTANTIATE_TEST_SUITE_P(PasswordHooks, ChangeSaverPasswordCases, ::testing::ValuesIn(ChangeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The exception has to reach the caller, and the library still has to be freed on the way out.
TEST_F(PasswordHooksFake, ChangeUnloadsWhenTheComponentThrows) {
    ParentWindow = nullptr;
    Fake.ComponentThrows = true;
    EXPECT_THROW(ChangeSaverPassword(), std::runtime_error);
    EXPECT_EQ(Fake.Calls, (TCalls{"Load MPR.DLL", "GetProc MPR.DLL PwdChangePasswordA",
                                  "PwdChangePasswordA SCRSAVE 0 0 0", "Free MPR.DLL"}));
}

// Uses no fixture, because the fixture would already have put its own fake in place. The value
// that SetPasswordPlatform returns is the one to hand back later to undo the replacement.
TEST(PasswordPlatform, TheRealPlatformIsCurrentUnlessReplaced) {
    TFakePlatform fake;
    EXPECT_EQ(&CurrentPasswordPlatform(), &RealPasswordPlatform());
    TPasswordPlatform* previous = SetPasswordPlatform(&fake);
    EXPECT_EQ(&CurrentPasswordPlatform(), &fake);
    SetPasswordPlatform(previous);
    EXPECT_EQ(&CurrentPasswordPlatform(), &RealPasswordPlatform());
}

// ---------------------------------------------------------------------------
// The real platform under Wine

std::wstring SystemDirectory() {
    wchar_t buffer[MAX_PATH];
    // On success the returned length does not count the terminating null, so it can be given to
    // the string constructor as it is.
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    return std::wstring(buffer, length);
}

// A null module stands for the running executable. The path is cut before its last separator, so
// "C:\bin\tests.exe" gives "C:\bin" and callers add their own backslash.
std::wstring ProgramDirectory() {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    std::wstring path(buffer, length);
    return path.substr(0, path.find_last_of(L"\\/"));
}

// The module must still be loaded when this is called, so callers take the path before they free
// the handle.
std::wstring ModulePath(HMODULE module) {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, buffer, MAX_PATH);
    return std::wstring(buffer, length);
}

// Windows paths may come back in a different case from the one they were built with, so both sides
// of a comparison go through this.
std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(towlower(c));
    return text;
}

// Copies char by char without any decoding, so it is meant for ASCII text only.
std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

const std::wstring FixtureCpl = Widen(LUMENFACE_FIXTURE_BINARIES) + L"/password.cpl";

// Saves "ScreenSaveUsePassword" as it is (bytes and type, or its absence) and
// puts it back when the scope ends.
class TSavedUsePassword {
public:
    // Throws when the key cannot be opened, so a test never goes on to change a value that it
    // could not put back.
    TSavedUsePassword() {
        if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, KEY_READ | KEY_WRITE,
                          &Key) != ERROR_SUCCESS)
            throw std::runtime_error("cannot open HKCU\\Control Panel\\Desktop");
        // Goes in as the capacity of Data and comes back as the number of bytes stored, which is
        // kept in Size for the restore.
        DWORD size = sizeof Data;
        Existed = RegQueryValueExW(Key, Name, nullptr, &Type, Data, &size) == ERROR_SUCCESS;
        Size = size;
    }
    // Runs on every normal way out of the scope, including the early return of a failed fatal
    // assertion.
    ~TSavedUsePassword() {
        if (Existed)
            RegSetValueExW(Key, Name, 0, Type, Data, Size);
        else
            RegDeleteValueW(Key, Name);
        RegCloseKey(Key);
    }
    // A copy would restore the value a second time and close the same key handle twice.
    TSavedUsePassword(const TSavedUsePassword&) = delete;
    TSavedUsePassword& operator=(const TSavedUsePassword&) = delete;

    // A failed ASSERT_EQ leaves only this function, not the test that called it, and is still
    // reported as a failure.
    void Set(DWORD type, const std::vector<BYTE>& bytes) {
        ASSERT_EQ(RegSetValueExW(Key, Name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
    }
    // The result is ignored because the value may already be absent, which is the state wanted
    // here.
    void Remove() { RegDeleteValueW(Key, Name); }

private:
    static constexpr const wchar_t* Name = L"ScreenSaveUsePassword";
    HKEY Key = nullptr;
    bool Existed = false;
    DWORD Type = 0;
    BYTE Data[256] = {};
    DWORD Size = 0;
};

struct TRegistryCase {
    const char* Name;
    bool Present;
    DWORD Type;
    std::vector<BYTE> Bytes;
    bool ExpectedRead;
    // Looked at only when ExpectedRead is true.
    DWORD ExpectedValue;
};

// The bytes are taken in little-endian order whatever type is stored, so {4, 3, 2, 1} reads as
// 0x01020304 and the two binary bytes {0, 1} read as 0x100.
TEST(RealPasswordPlatform, ReadsTheFlagAsFourBytesWhateverItsType) {
    const TRegistryCase cases[] = {
        {"missing", false, REG_DWORD, {}, false, 0},
        {"dword 0", true, REG_DWORD, {0, 0, 0, 0}, true, 0},
        {"dword 1", true, REG_DWORD, {1, 0, 0, 0}, true, 1},
        {"dword bytes in order", true, REG_DWORD, {4, 3, 2, 1}, true, 0x01020304},
        // A shorter value fills the low bytes only; the rest reads as 0.
        {"binary 1 byte", true, REG_BINARY, {1}, true, 1},
        {"binary 2 bytes", true, REG_BINARY, {0, 1}, true, 0x100},
        {"empty", true, REG_BINARY, {}, true, 0},
        // More than 4 bytes do not fit: the query fails, no password.
        {"binary 5 bytes", true, REG_BINARY, {1, 0, 0, 0, 0}, false, 0},
    };
    // Created once, outside the loop, so that the user's own value is saved before the first case
    // changes it and put back after the last.
    TSavedUsePassword saved;
    for (const TRegistryCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Present)
            saved.Set(c.Type, c.Bytes);
        else
            saved.Remove();
        // Starting from a pattern instead of zero shows that the read clears the bytes it does not
        // fill. For the one-byte case a leftover would give 0xCCCCCC01 instead of 1.
        DWORD value = 0xCCCCCCCC;
        const bool read = RealPasswordPlatform().ReadUsePassword(value);
        EXPECT_EQ(read, c.ExpectedRead);
        if (read) {
            EXPECT_EQ(value, c.ExpectedValue);
        }
    }
}

TEST(RealPasswordPlatform, WineReportsTheNTFamilyToThisProgram) {
    // Wine's default version for a program without its own setting is an NT one.
    EXPECT_EQ(PlatformId(), static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_TRUE(RealPasswordPlatform().IsNTFamily());
    TSavedUsePassword saved;
    // The flag asks for a password, so the true result below cannot come from a value that is
    // missing or zero.
    saved.Set(REG_DWORD, {1, 0, 0, 0});
    EXPECT_TRUE(VerifySaverPassword());
}

TEST(RealPasswordPlatform, LoadsSystemLibrariesFromTheSystemDirectory) {
    const HMODULE module = LoadLibraryFromSystemDirectory(L"version.dll");
    ASSERT_NE(module, nullptr) << GetLastError();
    // Taken before the module is freed, since the handle cannot be asked for its path afterwards.
    const std::wstring path = Lower(ModulePath(module));
    FreeLibrary(module);
    EXPECT_EQ(path, Lower(SystemDirectory() + L"\\version.dll"));
}

// A file copied in for the scope and removed after, putting back what was there.
class TPlacedFile {
public:
    // A file already at the target is moved aside first. The move fails when nothing is there, and
    // that failure is what tells the destructor that there is nothing to put back.
    TPlacedFile(const std::wstring& source, std::wstring target) : Target(std::move(target)) {
        Saved = Target + L".lumenface-saved";
        HadOriginal = MoveFileExW(Target.c_str(), Saved.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
        if (!CopyFileW(source.c_str(), Target.c_str(), FALSE))
            throw std::runtime_error("cannot copy " + Narrow(source.c_str()) + " to " +
                                     Narrow(Target.c_str()));
    }
    // The copy must be unloaded by now, because Windows does not delete a DLL that is still
    // mapped. It is deleted before the original is moved back to the same name.
    ~TPlacedFile() {
        DeleteFileW(Target.c_str());
        if (HadOriginal) MoveFileExW(Saved.c_str(), Target.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    // A copied object would remove the file at the end of its own scope, while the first still
    // relied on it.
    TPlacedFile(const TPlacedFile&) = delete;
    TPlacedFile& operator=(const TPlacedFile&) = delete;

private:
    std::wstring Target;
    std::wstring Saved;
    bool HadOriginal = false;
};

// A fresh directory for the stand-in component's log and answer, named to it
// through LUMENFACE_FIXTURE_DIR, and the current directory for the scope.
class TFixtureDirectory {
public:
    TFixtureDirectory() {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // The temporary path already ends in a backslash, so the name is simply appended. The
        // process id keeps test programs running at the same time out of each other's directory.
        Path = std::wstring(temp) + L"lumenface-password-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(Path.c_str(), nullptr);
        SetEnvironmentVariableW(L"LUMENFACE_FIXTURE_DIR", Path.c_str());
        wchar_t current[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, current);
        PreviousCurrent = current;
        // This makes the directory part of the ordinary DLL search, which the decoy copies placed
        // here depend on.
        SetCurrentDirectoryW(Path.c_str());
    }
    // The current directory is left first, because Windows does not remove one that a process is
    // still using. RemoveDirectoryW takes only an empty directory, so any further file written
    // here needs its own delete line.
    ~TFixtureDirectory() {
        SetCurrentDirectoryW(PreviousCurrent.c_str());
        SetEnvironmentVariableW(L"LUMENFACE_FIXTURE_DIR", nullptr);
        DeleteFileW((Path + L"\\calls.log").c_str());
        DeleteFileW((Path + L"\\accept").c_str());
        DeleteFileW((Path + L"\\PASSWORD.CPL").c_str());
        RemoveDirectoryW(Path.c_str());
    }
    TFixtureDirectory(const TFixtureDirectory&) = delete;
    TFixtureDirectory& operator=(const TFixtureDirectory&) = delete;

    // The stream is a temporary, so the file is written and closed by the end of the statement,
    // before the hook is called.
    void SetAnswer(int answer) const { std::ofstream(std::filesystem::path(Path + L"\\accept")) << answer; }
    // A file that does not exist gives an empty list, which is how a test sees that the component
    // was never called.
    TCalls Log() const {
        TCalls lines;
        std::ifstream file(std::filesystem::path(Path + L"\\calls.log"));
        for (std::string line; std::getline(file, line);) lines.push_back(line);
        return lines;
    }
    const std::wstring& Directory() const { return Path; }

private:
    std::wstring Path;
    std::wstring PreviousCurrent;
};

// The real system told to be Windows 9x with a password wanted; the rest
// (loading, entry points, cursor, beep) is the real platform's.
class TRealAs9x final : public TPasswordPlatform {
public:
    bool IsNTFamily() override { return false; }
    // Fixed at 1 so that the outcome does not depend on the user's registry and nothing has to be
    // saved or restored there.
    bool ReadUsePassword(DWORD& value) override {
        value = 1;
        return true;
    }
    HMODULE LoadSystemLibrary(const wchar_t* name) override {
        return RealPasswordPlatform().LoadSystemLibrary(name);
    }
    FARPROC GetProc(HMODULE module, const char* name) override {
        return RealPasswordPlatform().GetProc(module, name);
    }
    void FreeLibrary(HMODULE module) override { RealPasswordPlatform().FreeLibrary(module); }
    int ShowCursor(BOOL show) override { return RealPasswordPlatform().ShowCursor(show); }
    void MessageBeep(UINT type) override { RealPasswordPlatform().MessageBeep(type); }
};

class RealComponent : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GetFileAttributesW(FixtureCpl.c_str()) == INVALID_FILE_ATTRIBUTES, false)
            << "stand-in component not built: " << Narrow(FixtureCpl.c_str());
        // A load by bare name can return a module of that name already in the process, whatever
        // its directory, which would make the checks on where the component comes from
        // meaningless.
        ASSERT_EQ(GetModuleHandleW(L"PASSWORD.CPL"), nullptr);
        Previous = SetPasswordPlatform(&Platform);
    }
    void TearDown() override { SetPasswordPlatform(Previous); }

    TRealAs9x Platform;
    // As a member it exists before SetUp and outlives TearDown, so the environment variable and
    // the current directory hold for the whole test.
    TFixtureDirectory Fixture;

private:
    TPasswordPlatform* Previous = nullptr;
};

// Two decoys cover two places in the ordinary search order. The test first shows that they can be
// found, so that the null from the system-directory load means something.
TEST_F(RealComponent, NeverTakenFromTheProgramFolderOrTheCurrentDirectory) {
    const TPlacedFile besideProgram(FixtureCpl, ProgramDirectory() + L"\\PASSWORD.CPL");
    const TPlacedFile inCurrent(FixtureCpl, Fixture.Directory() + L"\\PASSWORD.CPL");
    // An answer of 0 refuses, so if a decoy were used after all, VerifySaverPassword would return
    // false and the test would fail.
    Fixture.SetAnswer(0);

    // The ordinary search would find these copies ...
    const HMODULE ordinary = LoadLibraryW(L"PASSWORD.CPL");
    ASSERT_NE(ordinary, nullptr) << "the decoys are not where the ordinary search looks";
    // Must come before the next load, which could otherwise be answered with the module still in
    // memory.
    FreeLibrary(ordinary);
    // ... the system-directory load does not, and without a component there
    // is no password to ask for.
    EXPECT_EQ(LoadLibraryFromSystemDirectory(L"PASSWORD.CPL"), nullptr);
    EXPECT_TRUE(VerifySaverPassword());
    EXPECT_EQ(Fixture.Log(), TCalls{});
}

TEST_F(RealComponent, TheSystemCopyAnswersWithTheCursorShown) {
    const std::wstring systemCopy = SystemDirectory() + L"\\PASSWORD.CPL";
    const TPlacedFile installed(FixtureCpl, systemCopy);
    // A second copy in the current directory gives the same answers, so only the path in the log
    // can tell which one was called.
    const TPlacedFile inCurrent(FixtureCpl, Fixture.Directory() + L"\\PASSWORD.CPL");
    const HWND savedWindow = SaverWindow;
    // The desktop window is a real window that exists in the session, so its handle and class name
    // can both be compared with the log.
    SaverWindow = GetDesktopWindow();

    // The display count as the hook finds it: ShowCursor answers the new count.
    const int before = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);

    Fixture.SetAnswer(0);
    // The results are kept and checked later, so that SaverWindow and the cursor count are settled
    // before any expectation is reported.
    const bool refused = VerifySaverPassword();
    EXPECT_EQ(GetModuleHandleW(L"PASSWORD.CPL"), nullptr) << "component left loaded";
    Fixture.SetAnswer(1);
    const bool accepted = VerifySaverPassword();
    SaverWindow = savedWindow;

    const int after = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    EXPECT_FALSE(refused);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(after, before);

    // Each call reached the copy in the system directory with the saver's
    // window, while the cursor was shown one step more.
    char className[256] = "";
    GetClassNameA(GetDesktopWindow(), className, sizeof className);
    // The fields are the function, the path of the loaded copy, the window, its class and the
    // cursor count; the answer is added below. With a count of 0 before the hook, the expected
    // cursor field is 1.
    const std::string common = "VerifyScreenSavePwd|" + Narrow(systemCopy.c_str()) + "|" +
                               Hex(GetDesktopWindow()) + "|" + className + "|" +
                               std::to_string(before + 1) + "|";
    const TCalls log = Fixture.Log();
    // Fatal on purpose, since the lines below index the first two entries.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(Lower(Widen(log[0])), Lower(Widen(common + "0")));
    EXPECT_EQ(Lower(Widen(log[1])), Lower(Widen(common + "1")));
}

}  // namespace
}  // namespace lumenface
