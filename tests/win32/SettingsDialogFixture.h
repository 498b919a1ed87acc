// The settings dialog's tests' fixture: the dialog created from template 101
// of the test executable's resources (the program's own), over an in-memory
// store and a recording colour chooser, so that no test touches the user's
// registry or needs a person.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "SettingsDialog.h"
#include "resource.h"

namespace lumenface::test {

// Named 32-bit values in memory; counts what the dialog asks of it.
class TMemoryStore : public TSettingsStore {
public:
    std::map<std::string, std::uint32_t> Values;
    int Reads = 0;
    int Writes = 0;

    std::unique_ptr<TSettingsReader> OpenForRead() override {
        ++Reads;
        return std::make_unique<TReader>(Values);
    }
    std::unique_ptr<TSettingsWriter> OpenForWrite() override {
        ++Writes;
        return std::make_unique<TWriter>(Values);
    }

private:
    struct TReader : TSettingsReader {
        explicit TReader(const std::map<std::string, std::uint32_t>& v) : Values(v) {}
        bool Query(const char* name, std::uint32_t& value) override {
            const auto it = Values.find(name);
            if (it == Values.end()) return false;
            value = it->second;
            return true;
        }
        const std::map<std::string, std::uint32_t>& Values;
    };
    struct TWriter : TSettingsWriter {
        explicit TWriter(std::map<std::string, std::uint32_t>& v) : Values(v) {}
        void Set(const char* name, std::uint32_t value) override { Values[name] = value; }
        std::map<std::string, std::uint32_t>& Values;
    };
};

// What the colour chooser was handed, call by call.
struct TChooserCall {
    DWORD Size;
    HWND Owner;
    ::COLORREF Initial;
    DWORD Flags;
    std::vector<::COLORREF> Custom;
};

// Dialog 101's template as the program carries it; empty when it is missing.
inline std::span<const BYTE> SettingsTemplate() {
    const HMODULE module = ::GetModuleHandleW(nullptr);
    const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(IDD_SETTINGS), MAKEINTRESOURCEW(5));  // RT_DIALOG
    const auto* data = found ? static_cast<const BYTE*>(::LockResource(::LoadResource(module, found))) : nullptr;
    if (data == nullptr) return {};
    return {data, ::SizeofResource(module, found)};
}

class SettingsDialogTest : public ::testing::Test {
public:
    void SetUp() override {
        INITCOMMONCONTROLSEX init{sizeof(init), ICC_BAR_CLASSES};
        ASSERT_TRUE(::InitCommonControlsEx(&init));
        SettingsDialogSeams().Store = &Store;
        SettingsDialogSeams().ChooseColor = [this](CHOOSECOLORW& choose) {
            TChooserCall call{choose.lStructSize, choose.hwndOwner, choose.rgbResult, choose.Flags, {}};
            if (choose.lpCustColors) call.Custom.assign(choose.lpCustColors, choose.lpCustColors + 16);
            Calls.push_back(call);
            // The user defines custom colours, then confirms or cancels.
            if (choose.lpCustColors)
                for (int i = 0; i < 16; ++i) choose.lpCustColors[i] = 0x123456;
            choose.rgbResult = ChooserAnswer;
            return ChooserConfirms;
        };
    }
    void TearDown() override {
        if (Dialog) ::DestroyWindow(Dialog);
        SettingsDialogSeams() = TSettingsDialogSeams{};
    }

    // The dialog modeless, from the program's template with its controls as
    // the modal run creates them, shown but neither framed nor active: under
    // Wine with no window manager a window with a caption or system menu, or
    // one that is active when shown, takes 2 s to go away. So the copy of the
    // template drops those styles and WS_VISIBLE, and the activation that the
    // dialog manager's first focus brings is handed back before the dialog is
    // shown. The template itself is checked in SettingsTemplateTest.cpp, and
    // the modal run uses it as it is.
    void Open() {
        const std::span<const BYTE> data = SettingsTemplate();
        ASSERT_FALSE(data.empty());
        std::vector<DWORD> copy((data.size() + 3) / 4);
        std::memcpy(copy.data(), data.data(), data.size());
        copy[3] &= ~static_cast<DWORD>(WS_VISIBLE | WS_CAPTION | WS_SYSMENU);  // DLGTEMPLATEEX style
        Dialog = ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr),
                                              reinterpret_cast<LPCDLGTEMPLATEW>(copy.data()), nullptr,
                                              SettingsDialogProc, 0);
        ASSERT_NE(Dialog, nullptr) << "CreateDialogIndirectParam failed: " << ::GetLastError();
        ::SetActiveWindow(nullptr);
        ::ShowWindow(Dialog, SW_SHOWNOACTIVATE);
        ASSERT_TRUE(::IsWindowVisible(Dialog));
    }
    HWND Item(int id) const { return ::GetDlgItem(Dialog, id); }
    bool Checked(int id) const { return ::IsDlgButtonChecked(Dialog, id) == BST_CHECKED; }
    LRESULT Position(int id) const { return ::SendDlgItemMessageW(Dialog, id, TBM_GETPOS, 0, 0); }
    ::COLORREF SwatchColor() const {
        return static_cast<::COLORREF>(::GetWindowLongPtrW(Item(IDC_COLOR), GWLP_USERDATA));
    }
    // The swatch's centre pixel as painted on the screen.
    ::COLORREF SwatchCentre() const {
        const HWND swatch = Item(IDC_COLOR);
        RECT client{};
        ::GetClientRect(swatch, &client);
        const HDC dc = ::GetDC(swatch);
        const ::COLORREF centre = ::GetPixel(dc, client.right / 2, client.bottom / 2);
        ::ReleaseDC(swatch, dc);
        return centre;
    }
    void Command(int id, WORD code = 0) {
        ::SendMessageW(Dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(Item(id)));
    }
    // EndDialog on a modeless dialog hides it and leaves it alive.
    bool Ended() const { return !::IsWindowVisible(Dialog); }
    void Pump() {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!::IsDialogMessageW(Dialog, &msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
    }
    // Changes every setting away from what was stored.
    void ChangeEverything() {
        ::SendMessageW(Item(IDC_FACE_TEXT), BM_CLICK, 0, 0);
        ::SendMessageW(Item(IDC_DISPLAY_DATE), BM_CLICK, 0, 0);
        ::SendMessageW(Item(IDC_DISPLAY_SECONDS), BM_CLICK, 0, 0);
        ::SendDlgItemMessageW(Dialog, IDC_GLOW, TBM_SETPOS, TRUE, 60);
        ::SendDlgItemMessageW(Dialog, IDC_AFTERGLOW, TBM_SETPOS, TRUE, 40);
        ChooserAnswer = 0x00336699;
        ChooserConfirms = TRUE;
        ::SendMessageW(Item(IDC_COLOR), BM_CLICK, 0, 0);
    }

    TMemoryStore Store;
    std::vector<TChooserCall> Calls;
    ::COLORREF ChooserAnswer = 0;
    BOOL ChooserConfirms = FALSE;
    HWND Dialog = nullptr;
};

}  // namespace lumenface::test
