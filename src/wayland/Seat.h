// The seat's keyboard and pointer, taken as the compositor offers them
// (they come and go with its capabilities), handed to the host as keys by
// their symbol, pointer positions on a surface, buttons and the wheel.
#pragma once

#include <cstdint>

#include "WaylandHandles.h"

namespace lumenface {

class TInputSink {
public:
    virtual ~TInputSink() = default;
    virtual void KeyPressed(xkb_keysym_t key) = 0;
    // The pointer on a surface of ours, in its surface coordinates; `enter`
    // for the position it came in at, with the serial to set its cursor.
    virtual void PointerAt(wl_pointer* pointer, wl_surface* surface, double x, double y, bool enter,
                           std::uint32_t serial) = 0;
    virtual void ButtonPressed(std::uint32_t button) = 0;  // linux/input-event-codes.h
    virtual void Wheel() = 0;
};

class TSeat {
public:
    // Binds the seat global; raises EOSError when the keyboard's key map
    // context cannot be made.
    TSeat(wl_registry* registry, std::uint32_t global, std::uint32_t version, TInputSink& sink);
    TSeat(const TSeat&) = delete;
    TSeat& operator=(const TSeat&) = delete;

    std::uint32_t Global() const { return GlobalName; }

private:
    static const wl_seat_listener SeatListener;
    static const wl_keyboard_listener KeyboardListener;
    static const wl_pointer_listener PointerListener;
    void Capabilities(std::uint32_t capabilities);
    void Keymap(std::uint32_t format, int fd, std::uint32_t size);

    std::uint32_t GlobalName;
    TInputSink& Sink;
    TXkbContext Context;
    TXkbKeymap Map;
    TXkbState State;
    TWlSeat Seat;
    TWlKeyboard Keyboard;
    TWlPointer Pointer;
    wl_surface* PointerSurface = nullptr;
};

}  // namespace lumenface
