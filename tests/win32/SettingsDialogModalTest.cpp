// The settings dialog's modal run, driven from a timer inside its own
// message loop.
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "SettingsDialogFixture.h"

namespace lumenface::test {
namespace {

// What the watchdog ends a dialog with that the keys did not close.
constexpr INT_PTR EndedByWatchdog = 0x5AFE;

struct TModalDriver {
    static inline std::vector<UINT> Keys;   // keys to press, in order, at the default button
    static inline HWND Seen = nullptr;
    static inline HWND SeenOwner = nullptr;
    static inline HWND ExpectedOwner = nullptr;
    static inline UINT_PTR KeyTimer = 0;
    static inline UINT_PTR Watchdog = 0;
    // The modal dialog of this run: a visible "Settings" window owned by the
    // test's owner window (windows left by other tests are not it).
    static BOOL CALLBACK FindDialog(HWND window, LPARAM) {
        wchar_t text[32];
        if (::GetWindowTextW(window, text, 32) && std::wstring(text) == L"Settings" && ::IsWindowVisible(window) &&
            ::GetWindow(window, GW_OWNER) == ExpectedOwner) {
            Seen = window;
            return FALSE;
        }
        return TRUE;
    }
    static HWND FindTheDialog() {
        Seen = nullptr;
        ::EnumThreadWindows(::GetCurrentThreadId(), FindDialog, 0);
        return Seen;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        const HWND dialog = FindTheDialog();
        if (!dialog) return;
        ::KillTimer(nullptr, KeyTimer);
        KeyTimer = 0;
        SeenOwner = ::GetWindow(dialog, GW_OWNER);
        // Keys go to the default button, as if it had the focus: where the
        // focus really is depends on what earlier windows of the thread left
        // active, and a focused trackbar would keep Enter for itself.
        const HWND button = ::GetDlgItem(dialog, IDOK);
        for (const UINT key : Keys) {
            ::PostMessageW(button, WM_KEYDOWN, key, 1);
            ::PostMessageW(button, WM_KEYUP, key, 0xC0000001);
        }
    }
    // Ends a dialog the keys left open, so that the test fails instead of
    // waiting for ever.
    static void CALLBACK Bite(HWND, UINT, UINT_PTR, DWORD) {
        ::KillTimer(nullptr, Watchdog);
        Watchdog = 0;
        if (const HWND dialog = FindTheDialog()) ::EndDialog(dialog, EndedByWatchdog);
    }
    static void Start() {
        KeyTimer = ::SetTimer(nullptr, 0, 20, Tick);
        Watchdog = ::SetTimer(nullptr, 0, 5000, Bite);
    }
    static void Stop() {
        if (KeyTimer) ::KillTimer(nullptr, KeyTimer);
        if (Watchdog) ::KillTimer(nullptr, Watchdog);
        KeyTimer = Watchdog = 0;
    }
};

TEST_F(SettingsDialogTest, ModalRunEndsWithZeroOnEnterAndOnEsc) {
    // The owner only needs to exist: hidden, it is not a window that Wine
    // with no window manager takes 2 s to destroy once the dialog has given
    // it the activation back.
    const HWND owner = ::CreateWindowExW(0, L"Static", L"owner", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                                         nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    const std::unique_ptr<std::remove_pointer_t<HWND>, BOOL(WINAPI*)(HWND)> destroyOwner(owner, ::DestroyWindow);
    struct TCase { UINT Key; int Writes; };
    for (const TCase c : {TCase{VK_ESCAPE, 0}, TCase{VK_RETURN, 1}}) {
        SCOPED_TRACE(c.Key == VK_ESCAPE ? "Esc" : "Enter");
        Store.Writes = 0;
        TModalDriver::Keys = {c.Key};
        TModalDriver::SeenOwner = nullptr;
        TModalDriver::ExpectedOwner = owner;
        TModalDriver::Start();
        const bool started = TModalDriver::KeyTimer != 0 && TModalDriver::Watchdog != 0;
        const INT_PTR result = started ? RunSettingsDialog(owner) : -1;
        TModalDriver::Stop();
        ASSERT_TRUE(started) << "SetTimer failed: " << ::GetLastError();
        EXPECT_NE(result, EndedByWatchdog) << "the dialog did not close on the key";
        EXPECT_EQ(result, 0);
        EXPECT_EQ(TModalDriver::SeenOwner, owner);
        EXPECT_EQ(Store.Writes, c.Writes);
    }
    EXPECT_EQ(Store.Values.size(), 6u);
}

}  // namespace
}  // namespace lumenface::test
