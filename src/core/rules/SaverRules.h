// The saver window's rules, free of any window system: where the window and
// the clock go, which input ends the run, the close request with its guard and
// grace period, and the window procedure's message table.
#pragma once

#include <array>
#include <cstdint>

#include "CommandLine.h"
#include "Types.h"

namespace lumenface {

constexpr std::uint32_t FrameTimerId = 0;
constexpr std::uint32_t FramePeriodMs = 200;
constexpr std::uint32_t PasswordGraceMs = 7000;
constexpr std::int32_t MouseMoveThreshold = 30;

// The screen metrics the full-screen geometry is made from.
struct TScreenMetrics {
    std::int32_t VirtualLeft;    // SM_XVIRTUALSCREEN
    std::int32_t VirtualTop;     // SM_YVIRTUALSCREEN
    std::int32_t VirtualWidth;   // SM_CXVIRTUALSCREEN
    std::int32_t VirtualHeight;  // SM_CYVIRTUALSCREEN
    std::int32_t PrimaryWidth;   // SM_CXSCREEN
    std::int32_t PrimaryHeight;  // SM_CYSCREEN
};

struct TSaverGeometry {
    TRect WindowRect;  // where the window is (screen, or parent coordinates)
    TRect ScreenRect;  // the primary screen, or the parent's size at (0, 0)
    TRect ClockRect;   // ScreenRect in the window's client coordinates
};

// The window covers the virtual screen; the clock is the primary screen's
// place inside it. A system without multi-monitor metrics reports a virtual
// screen of size 0: the primary screen is taken instead.
TSaverGeometry FullScreenGeometry(const TScreenMetrics& metrics);
// The window and the clock fill the parent's area at (0, 0).
TSaverGeometry PreviewGeometry(const TRect& parentRect);

// The position as packed with a message (x in the low 16 bits, y in the high
// 16 bits, each signed) lies more than 30 pixels from the anchor, counted as
// |dx| + |dy|.
bool CursorMovedFar(std::uint32_t packedPosition, const TPoint& anchor);

// More than 7000 ms have passed since start, across the wrap of the 32-bit
// tick count.
bool GracePeriodOver(std::uint32_t now, std::uint32_t start);

// What RequestClose needs of the platform.
class TCloseHost {
public:
    virtual ~TCloseHost() = default;
    virtual std::uint32_t TickCount() = 0;
    virtual TPoint CursorPos() = 0;
    // True when the saver may end. May run a modal loop that re-enters
    // RequestClose.
    virtual bool VerifySaverPassword() = 0;
    // Posts WM_CLOSE to the saver window.
    virtual void PostClose() = 0;
};

// The close request: does nothing while another request runs (closingGuard);
// in smSaver after the grace period asks for the password, and a refusal
// keeps the saver running with the anchor moved to the cursor. The guard is
// cleared on every way out, errors included.
void RequestClose(TSaverMode mode, TCloseHost& host, TPoint& cursorAnchor, std::uint32_t startTick,
                  bool& closingGuard);

// Window messages the saver window handles, with their Windows values.
namespace msg {
constexpr std::uint32_t Destroy = 0x0002;
constexpr std::uint32_t Activate = 0x0006;
constexpr std::uint32_t Paint = 0x000F;
constexpr std::uint32_t Close = 0x0010;
constexpr std::uint32_t EraseBkgnd = 0x0014;
constexpr std::uint32_t SetCursor = 0x0020;
constexpr std::uint32_t DisplayChange = 0x007E;
constexpr std::uint32_t KeyDown = 0x0100;
constexpr std::uint32_t SysCommand = 0x0112;
constexpr std::uint32_t Timer = 0x0113;
constexpr std::uint32_t MouseMove = 0x0200;
constexpr std::uint32_t LButtonDown = 0x0201;
constexpr std::uint32_t RButtonDown = 0x0204;
constexpr std::uint32_t MButtonDown = 0x0207;
constexpr std::uint32_t MouseWheel = 0x020A;
constexpr std::uintptr_t ScScreenSave = 0xF140;
}  // namespace msg

enum class TSaverAction : std::uint8_t {
    None,             // answered with the row's result, nothing done
    Default,          // the platform's default window procedure
    EndLoop,          // stop timer 0, post the quit message
    ShowCursor,       // make InvisibleCursor current when loaded
    PaintClock,
    DestroyWindow,
    RequestClose,
    FrameTick,        // ClockRect becomes invalid without erasing; in smPreview a
                      // parent that is no longer a window first ends the run as
                      // its destruction would (the window is destroyed)
    FollowDisplay,    // the geometry is worked out again, the window moved and
                      // sized over the new virtual screen, and a new renderer
                      // made for the new clock rectangle
    CloseIfMovedFar,  // RequestClose when the message's cursor position moved far
};

enum class TMessageCondition : std::uint8_t {
    Always,
    Activating,     // low 16 bits of wParam not 0
    SaverMode,      // SaverMode is smSaver
    NotScreenSave,  // wParam, compared whole, is not SC_SCREENSAVE
    TimerZero,      // wParam is FrameTimerId
};

struct TMessageRow {
    std::uint32_t Message;
    TMessageCondition Condition;
    TSaverAction Action;
    std::int32_t Result;
    // What the message gets when the condition does not hold: swallowed with
    // the row's result, or handed to the default procedure.
    TSaverAction Otherwise = TSaverAction::None;
};

// Every message the saver window answers itself. A row whose condition does
// not hold does its Otherwise: most answer with their result and do nothing.
extern const std::array<TMessageRow, 15> SaverMessageTable;

struct TMessageDecision {
    TSaverAction Action;
    std::int32_t Result;  // meaningless for Default
    friend bool operator==(const TMessageDecision&, const TMessageDecision&) = default;
};

TMessageDecision DecideMessage(std::uint32_t message, std::uintptr_t wParam, TSaverMode mode);

}  // namespace lumenface
