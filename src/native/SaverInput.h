// The full-screen saver's input as the Linux hosts take it, through the
// core's rules: a key, a button or the wheel asks to close, and so does a
// pointer that moved more than 30 pixels from its anchor. The anchor is
// the first pointer position after the saver shows, unless given before.
#pragma once

#include <cstdint>
#include <optional>

#include "SaverRules.h"
#include "Types.h"

namespace lumenface {

class TSaverInput : private TCloseHost {
public:
    TSaverInput();

    // The saver starts now, the pointer at `at` its anchor.
    void Start(const TPoint& at);
    // The pointer moved without the user (a screen that shrank under it):
    // its new place is the anchor.
    void Reanchor(const TPoint& at) {
        CursorAnchor = at;
        Last = at;
    }
    // The pointer is about to be moved without the user (its output went
    // away): the next place it is reported at is the anchor.
    void ForgetAnchor() { CursorAnchor.reset(); }
    // A message of the saver window's (msg::KeyDown, the buttons',
    // msg::MouseWheel, msg::MouseMove) with the pointer at `at`; true once
    // the saver is to end. The first position when there is no anchor yet
    // becomes the anchor.
    bool Take(std::uint32_t message, const TPoint& at);
    bool Ended() const { return Closed; }

private:
    // TCloseHost
    std::uint32_t TickCount() override;
    TPoint CursorPos() override { return Last; }
    bool VerifySaverPassword() override { return true; }  // the lock belongs to the screen-saver daemon
    void PostClose() override { Closed = true; }

    std::optional<TPoint> CursorAnchor;
    TPoint Last{};
    std::uint32_t StartTick = 0;
    bool ClosingGuard = false;
    bool Closed = false;
};

}  // namespace lumenface
