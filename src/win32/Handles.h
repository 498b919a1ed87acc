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

// A pen, brush, font or bitmap: DeleteObject.
using TGdiObject = TUniqueHandle<TGdiObjectTraits>;
// A DC from CreateCompatibleDC or CreateDC: DeleteDC.
using TMemoryDC = TUniqueHandle<TMemoryDCTraits>;
// A key from RegOpenKeyEx or RegCreateKeyEx: RegCloseKey.
using TRegKey = TUniqueHandle<TRegKeyTraits>;

// A GDI object of one handle type (HBRUSH, HPEN, HFONT, HBITMAP) with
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

// Ends one piece of DC state on scope exit, or earlier when the owner says:
// State::End() runs once while State::Active() holds, then the state is
// cleared. Moves hand the state on and leave the source cleared.
template <typename State>
class TScopedState {
public:
    ~TScopedState() { Finish(); }
    TScopedState(const TScopedState&) = delete;
    TScopedState& operator=(const TScopedState&) = delete;
    TScopedState(TScopedState&& other) noexcept : Value(std::exchange(other.Value, State{})) {}
    TScopedState& operator=(TScopedState&& other) noexcept {
        if (this != &other) {
            Finish();
            Value = std::exchange(other.Value, State{});
        }
        return *this;
    }

protected:
    TScopedState() = default;
    explicit TScopedState(const State& state) : Value(state) {}

    void Finish() {
        if (Value.Active()) Value.End();
        Value = State{};
    }

    State Value{};
};

struct TWindowDCState {
    HWND Window = nullptr;
    HDC DC = nullptr;
    bool Active() const { return DC != nullptr; }
    void End() { ::ReleaseDC(Window, DC); }
};

// A DC of a window from GetDC / GetWindowDC: ReleaseDC with its window.
class TWindowDC : public TScopedState<TWindowDCState> {
public:
    TWindowDC() = default;
    explicit TWindowDC(HWND window) : TScopedState({window, ::GetDC(window)}) {}
    TWindowDC(HWND window, HDC dc) : TScopedState({window, dc}) {}

    operator HDC() const { return Value.DC; }
    HDC Get() const { return Value.DC; }
    explicit operator bool() const { return Value.DC != nullptr; }
    void Reset() { Finish(); }
};

struct TSelectionState {
    HDC DC = nullptr;
    HGDIOBJ Previous = nullptr;  // nullptr when the selection failed
    bool Active() const { return DC != nullptr && Previous != nullptr; }
    void End() { ::SelectObject(DC, Previous); }
};

// Selects an object into a DC and selects the previous one back on scope exit.
// Failed() tells when the selection itself failed (nothing is restored then).
class TSelectObject : public TScopedState<TSelectionState> {
public:
    TSelectObject(HDC dc, HGDIOBJ object) : TScopedState(Select(dc, object)) {}

    bool Failed() const { return Value.Previous == nullptr; }
    HGDIOBJ PreviousObject() const { return Value.Previous; }
    // Selects the previous object back now.
    void Restore() { Finish(); }

private:
    static TSelectionState Select(HDC dc, HGDIOBJ object) {
        const HGDIOBJ previous = ::SelectObject(dc, object);
        return {dc, previous == HGDI_ERROR ? nullptr : previous};
    }
};

struct TPaintState {
    HWND Window = nullptr;
    PAINTSTRUCT Info{};
    HDC DC = nullptr;
    // EndPaint runs even when BeginPaint answered no DC: it pairs the call.
    bool Active() const { return Window != nullptr; }
    void End() { ::EndPaint(Window, &Info); }
};

// BeginPaint on construction, EndPaint on scope exit.
class TPaintGuard : public TScopedState<TPaintState> {
public:
    explicit TPaintGuard(HWND window) {
        Value.Window = window;
        Value.DC = ::BeginPaint(window, &Value.Info);
    }

    operator HDC() const { return Value.DC; }
    HDC Get() const { return Value.DC; }
    const PAINTSTRUCT& Paint() const { return Value.Info; }
    void End() { Finish(); }
};

struct TSavedDCState {
    HDC DC = nullptr;
    bool Saved = false;
    bool Active() const { return DC != nullptr && Saved; }
    void End() { ::RestoreDC(DC, -1); }
};

// SaveDC on construction, RestoreDC(-1) on scope exit.
class TSavedDC : public TScopedState<TSavedDCState> {
public:
    explicit TSavedDC(HDC dc) : TScopedState({dc, ::SaveDC(dc) != 0}) {}

    bool Failed() const { return !Value.Saved; }
    void Restore() { Finish(); }
};

}  // namespace lumenface
