/*
 * Decides where the saver window and its clock go, when a close request goes through, and how each
 * window message is answered. DecideMessage looks the message up in SaverMessageTable and only
 * names an action; carrying it out is left to the caller. RequestClose reaches the platform
 * through TCloseHost. The cursor anchor and the closing guard belong to the caller and must
 * outlive a single call, as they carry state from one request to the next.
 */
#include "SaverRules.h"

#include <cstdlib>

namespace lumenface {

TSaverGeometry FullScreenGeometry(const TScreenMetrics& m) {
    TSaverGeometry g;
    if (m.VirtualWidth <= 0 || m.VirtualHeight <= 0) {
        g.WindowRect = {0, 0, m.PrimaryWidth, m.PrimaryHeight};
    } else {
        g.WindowRect = {m.VirtualLeft, m.VirtualTop, m.VirtualLeft + m.VirtualWidth,
                        m.VirtualTop + m.VirtualHeight};
    }
    g.ScreenRect = {0, 0, m.PrimaryWidth, m.PrimaryHeight};
    // Subtracting the window's origin turns screen into client coordinates. With a 1280-wide
    // monitor left of a 1920 x 1080 primary, the window starts at x = -1280 and the clock runs
    // from 1280 to 3200 inside it.
    g.ClockRect = {g.ScreenRect.Left - g.WindowRect.Left, g.ScreenRect.Top - g.WindowRect.Top,
                   g.ScreenRect.Right - g.WindowRect.Left, g.ScreenRect.Bottom - g.WindowRect.Top};
    return g;
}

TSaverGeometry PreviewGeometry(const TRect& parentRect) {
    const TRect area{0, 0, parentRect.Width(), parentRect.Height()};
    return {area, area, area};
}

bool CursorMovedFar(std::uint32_t packedPosition, const TPoint& anchor) {
    // The 16-bit cast restores the sign, needed for monitors left of or above the primary:
    // 0xFFF6000A unpacks to x = 10, y = -10. From anchor (0, 0) that is a distance of 20, not far;
    // exactly 30 is not far either.
    const std::int32_t x = static_cast<std::int16_t>(packedPosition & 0xFFFF);
    const std::int32_t y = static_cast<std::int16_t>(packedPosition >> 16);
    // 64-bit, so an anchor anywhere in the 32-bit range cannot overflow.
    const std::int64_t distance = std::llabs(std::int64_t{x} - anchor.X) + std::llabs(std::int64_t{y} - anchor.Y);
    return distance > MouseMoveThreshold;
}

bool GracePeriodOver(std::uint32_t now, std::uint32_t start) {
    // With start 256 ms before the wrap and now at 7000, the difference is 7256 and the period is
    // over. Exactly 7000 ms still counts as within it.
    return static_cast<std::uint32_t>(now - start) > PasswordGraceMs;  // unsigned: modulo 2^32
}

namespace {

// Clears the close guard on every way out of RequestClose.
class TGuardReset {
public:
    // Sets the flag without looking at it, so the caller tests it first: a nested instance would
    // clear the outer request's flag when it ended.
    explicit TGuardReset(bool& guard) : Guard(guard) { Guard = true; }
    ~TGuardReset() { Guard = false; }
    TGuardReset(const TGuardReset&) = delete;
    TGuardReset& operator=(const TGuardReset&) = delete;

private:
    bool& Guard;
};

}  // namespace

void RequestClose(TSaverMode mode, TCloseHost& host, TPoint& cursorAnchor, std::uint32_t startTick,
                  bool& closingGuard) {
    if (closingGuard) return;  // a request from inside the password dialog's loop
    const TGuardReset guard(closingGuard);
    // The order matters: outside smSaver, or within the grace period, the password is never asked
    // for and the close is posted at once.
    if (mode == smSaver && GracePeriodOver(host.TickCount(), startTick) && !host.VerifySaverPassword()) {
        cursorAnchor = host.CursorPos();  // the next 30 pixels count from here
        return;
    }
    host.PostClose();
}

// Each message has one row, so the order of rows is free. The array size must match the row count:
// a row too few would leave a zeroed one that answers message 0 with None.
const std::array<TMessageRow, 15> SaverMessageTable = {{
    {msg::Destroy, TMessageCondition::Always, TSaverAction::EndLoop, 0},
    {msg::Activate, TMessageCondition::Activating, TSaverAction::ShowCursor, 0},
    {msg::Paint, TMessageCondition::Always, TSaverAction::PaintClock, 0},
    {msg::Close, TMessageCondition::Always, TSaverAction::DestroyWindow, 0},
    {msg::EraseBkgnd, TMessageCondition::Always, TSaverAction::None, 1},  // nothing is erased
    {msg::SetCursor, TMessageCondition::Always, TSaverAction::ShowCursor, 0},
    // A monitor added or removed, or a resolution changed; the preview
    // follows its parent instead, and the message goes on as if unlisted.
    {msg::DisplayChange, TMessageCondition::SaverMode, TSaverAction::FollowDisplay, 0, TSaverAction::Default},
    {msg::KeyDown, TMessageCondition::SaverMode, TSaverAction::RequestClose, 0},
    {msg::LButtonDown, TMessageCondition::SaverMode, TSaverAction::RequestClose, 0},
    {msg::RButtonDown, TMessageCondition::SaverMode, TSaverAction::RequestClose, 0},
    {msg::MButtonDown, TMessageCondition::SaverMode, TSaverAction::RequestClose, 0},
    {msg::MouseWheel, TMessageCondition::SaverMode, TSaverAction::RequestClose, 0},
    {msg::SysCommand, TMessageCondition::NotScreenSave, TSaverAction::RequestClose, 0},
    {msg::Timer, TMessageCondition::TimerZero, TSaverAction::FrameTick, 0},
    {msg::MouseMove, TMessageCondition::SaverMode, TSaverAction::CloseIfMovedFar, 0},
}};

namespace {

bool ConditionHolds(TMessageCondition condition, std::uintptr_t wParam, TSaverMode mode) {
    switch (condition) {
        case TMessageCondition::Always: return true;
        case TMessageCondition::Activating: return (wParam & 0xFFFF) != 0;
        case TMessageCondition::SaverMode: return mode == smSaver;
        case TMessageCondition::NotScreenSave: return wParam != msg::ScScreenSave;
        case TMessageCondition::TimerZero: return wParam == FrameTimerId;
    }
    return false;
}

}  // namespace

TMessageDecision DecideMessage(std::uint32_t message, std::uintptr_t wParam, TSaverMode mode) {
    for (const TMessageRow& row : SaverMessageTable) {
        if (row.Message != message) continue;
        // The row's result is returned whether or not its condition holds. A Timer message with
        // wParam 5 gives None and 0; DisplayChange in smPreview gives Default, just like an
        // unlisted message.
        const TSaverAction action = ConditionHolds(row.Condition, wParam, mode) ? row.Action : row.Otherwise;
        return {action, row.Result};
    }
    return {TSaverAction::Default, 0};
}

}  // namespace lumenface
