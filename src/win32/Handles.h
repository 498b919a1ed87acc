// One small owner per kind of Windows handle, so that an exception cannot leak
// a handle and a routine cannot forget to release or deselect one. Each owner
// converts to its raw handle for API calls, cannot be copied and can be moved.
#pragma once

#include <windows.h>

#include <utility>

namespace lumenface {

// Owns a handle and releases it with Release(handle) when destroyed.
// Traits: a Handle type, a static Release, and Invalid (the "no handle" value).
template <typename Traits>
class TUniqueHandle {
public:
    using Handle = typename Traits::Handle;

    TUniqueHandle() = default;
    explicit TUniqueHandle(Handle handle) : Value(handle) {}
    ~TUniqueHandle() { Reset(); }

    TUniqueHandle(const TUniqueHandle&) = delete;
    TUniqueHandle& operator=(const TUniqueHandle&) = delete;
    TUniqueHandle(TUniqueHandle&& other) noexcept : Value(other.Release()) {}
    TUniqueHandle& operator=(TUniqueHandle&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }

    operator Handle() const { return Value; }
    Handle Get() const { return Value; }
    explicit operator bool() const { return Value != Traits::Invalid(); }

    // Gives the handle up without releasing it.
    Handle Release() { return std::exchange(Value, Traits::Invalid()); }
    void Reset(Handle handle = Traits::Invalid()) {
        Handle old = std::exchange(Value, handle);
        if (old != Traits::Invalid()) Traits::Close(old);
    }
    // The address of the (released) handle, for APIs that return one through
    // an output argument.
    Handle* Receive() {
        Reset();
        return &Value;
    }

private:
    Handle Value = Traits::Invalid();
};

struct TGdiObjectTraits {
    using Handle = HGDIOBJ;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { ::DeleteObject(h); }
};
struct TMemoryDCTraits {
    using Handle = HDC;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { ::DeleteDC(h); }
};
struct TRegKeyTraits {
    using Handle = HKEY;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { ::RegCloseKey(h); }
};
struct TModuleTraits {
    using Handle = HMODULE;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { ::FreeLibrary(h); }
};

// A pen, brush, font, bitmap or region: DeleteObject.
using TGdiObject = TUniqueHandle<TGdiObjectTraits>;
// A DC from CreateCompatibleDC or CreateDC: DeleteDC.
using TMemoryDC = TUniqueHandle<TMemoryDCTraits>;
// A key from RegOpenKeyEx or RegCreateKeyEx: RegCloseKey.
using TRegKey = TUniqueHandle<TRegKeyTraits>;
// A library from LoadLibrary(Ex): FreeLibrary.
using TModule = TUniqueHandle<TModuleTraits>;

// A GDI object of one handle type (HBRUSH, HPEN, HFONT, HBITMAP, HRGN) with
// DeleteObject as its release; converts to that type.
template <typename T>
class TTypedGdiObject {
public:
    TTypedGdiObject() = default;
    explicit TTypedGdiObject(T handle) : Object(handle) {}
    operator T() const { return static_cast<T>(Object.Get()); }
    T Get() const { return static_cast<T>(Object.Get()); }
    explicit operator bool() const { return static_cast<bool>(Object); }
    T Release() { return static_cast<T>(Object.Release()); }
    void Reset(T handle = nullptr) { Object.Reset(handle); }

private:
    TGdiObject Object;
};

using TBrush = TTypedGdiObject<HBRUSH>;
using TPen = TTypedGdiObject<HPEN>;
using TFont = TTypedGdiObject<HFONT>;
using TBitmap = TTypedGdiObject<HBITMAP>;
using TRgn = TTypedGdiObject<HRGN>;

// A DC of a window from GetDC / GetWindowDC: ReleaseDC with its window.
class TWindowDC {
public:
    TWindowDC() = default;
    explicit TWindowDC(HWND window) : Window(window), DC(::GetDC(window)) {}
    TWindowDC(HWND window, HDC dc) : Window(window), DC(dc) {}
    ~TWindowDC() { Reset(); }
    TWindowDC(const TWindowDC&) = delete;
    TWindowDC& operator=(const TWindowDC&) = delete;
    TWindowDC(TWindowDC&& other) noexcept
        : Window(std::exchange(other.Window, nullptr)), DC(std::exchange(other.DC, nullptr)) {}
    TWindowDC& operator=(TWindowDC&& other) noexcept {
        if (this != &other) {
            Reset();
            Window = std::exchange(other.Window, nullptr);
            DC = std::exchange(other.DC, nullptr);
        }
        return *this;
    }

    operator HDC() const { return DC; }
    HDC Get() const { return DC; }
    explicit operator bool() const { return DC != nullptr; }
    void Reset() {
        if (DC) ::ReleaseDC(Window, DC);
        DC = nullptr;
        Window = nullptr;
    }

private:
    HWND Window = nullptr;
    HDC DC = nullptr;
};

// Selects an object into a DC and selects the previous one back on scope exit.
// Failed() tells when the selection itself failed (nothing is restored then).
class TSelectObject {
public:
    TSelectObject(HDC dc, HGDIOBJ object) : DC(dc), Previous(::SelectObject(dc, object)) {
        if (Previous == HGDI_ERROR) Previous = nullptr;
    }
    ~TSelectObject() { Restore(); }
    TSelectObject(const TSelectObject&) = delete;
    TSelectObject& operator=(const TSelectObject&) = delete;
    TSelectObject(TSelectObject&& other) noexcept
        : DC(std::exchange(other.DC, nullptr)), Previous(std::exchange(other.Previous, nullptr)) {}
    TSelectObject& operator=(TSelectObject&& other) noexcept {
        if (this != &other) {
            Restore();
            DC = std::exchange(other.DC, nullptr);
            Previous = std::exchange(other.Previous, nullptr);
        }
        return *this;
    }

    bool Failed() const { return Previous == nullptr; }
    HGDIOBJ PreviousObject() const { return Previous; }
    // Selects the previous object back now.
    void Restore() {
        if (DC && Previous) ::SelectObject(DC, Previous);
        Previous = nullptr;
    }

private:
    HDC DC = nullptr;
    HGDIOBJ Previous = nullptr;
};

// BeginPaint on construction, EndPaint on scope exit.
class TPaintGuard {
public:
    explicit TPaintGuard(HWND window) : Window(window), DC(::BeginPaint(window, &Info)) {}
    ~TPaintGuard() { End(); }
    TPaintGuard(const TPaintGuard&) = delete;
    TPaintGuard& operator=(const TPaintGuard&) = delete;
    TPaintGuard(TPaintGuard&& other) noexcept
        : Window(std::exchange(other.Window, nullptr)), Info(other.Info), DC(std::exchange(other.DC, nullptr)) {}
    TPaintGuard& operator=(TPaintGuard&& other) noexcept {
        if (this != &other) {
            End();
            Window = std::exchange(other.Window, nullptr);
            Info = other.Info;
            DC = std::exchange(other.DC, nullptr);
        }
        return *this;
    }

    operator HDC() const { return DC; }
    HDC Get() const { return DC; }
    const PAINTSTRUCT& Paint() const { return Info; }
    // EndPaint runs even when BeginPaint answered no DC: it pairs the call.
    void End() {
        if (Window) ::EndPaint(Window, &Info);
        Window = nullptr;
        DC = nullptr;
    }

private:
    HWND Window = nullptr;
    PAINTSTRUCT Info{};
    HDC DC = nullptr;
};

// SaveDC on construction, RestoreDC(-1) on scope exit.
class TSavedDC {
public:
    explicit TSavedDC(HDC dc) : DC(dc), Saved(::SaveDC(dc) != 0) {}
    ~TSavedDC() { Restore(); }
    TSavedDC(const TSavedDC&) = delete;
    TSavedDC& operator=(const TSavedDC&) = delete;
    TSavedDC(TSavedDC&& other) noexcept
        : DC(std::exchange(other.DC, nullptr)), Saved(std::exchange(other.Saved, false)) {}
    TSavedDC& operator=(TSavedDC&& other) noexcept {
        if (this != &other) {
            Restore();
            DC = std::exchange(other.DC, nullptr);
            Saved = std::exchange(other.Saved, false);
        }
        return *this;
    }

    bool Failed() const { return !Saved; }
    void Restore() {
        if (DC && Saved) ::RestoreDC(DC, -1);
        Saved = false;
    }

private:
    HDC DC = nullptr;
    bool Saved = false;
};

}  // namespace lumenface
