/*
 * Runs each input message through the shared saver rules. Take stores the position, gets a
 * decision from DecideMessage, and hands RequestClose this object as its host; PostClose sets
 * Closed, which nothing here resets.
 */
#include "SaverInput.h"

#include <chrono>

namespace lumenface {
namespace {

// A position as the saver's rules take it: x in the low 16 bits, y in the high.
std::uint32_t PackPosition(const TPoint& at) {
    // The 16-bit casts keep a negative x from spilling its sign bits into y: (-1, 2) packs to
    // 0x0002FFFF.
    return static_cast<std::uint16_t>(at.X) | static_cast<std::uint32_t>(static_cast<std::uint16_t>(at.Y)) << 16;
}

}  // namespace

TSaverInput::TSaverInput() : StartTick(TickCount()) {}

void TSaverInput::Start(const TPoint& at) {
    CursorAnchor = at;
    Last = at;
    StartTick = TickCount();
}

bool TSaverInput::Take(std::uint32_t message, const TPoint& at) {
    Last = at;
    if (message == msg::MouseMove && !CursorAnchor) {
        CursorAnchor = at;
        return Closed;
    }
    // A key or button can come before any pointer move; Last, just set to `at`, then serves as the
    // anchor.
    TPoint& anchor = CursorAnchor ? *CursorAnchor : Last;
    const TMessageDecision decision = DecideMessage(message, 0, smSaver);
    const bool close = decision.Action == TSaverAction::RequestClose ||
                       (decision.Action == TSaverAction::CloseIfMovedFar && CursorMovedFar(PackPosition(at), anchor));
    if (close) RequestClose(smSaver, *this, anchor, StartTick, ClosingGuard);
    return Closed;
}

std::uint32_t TSaverInput::TickCount() {
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(now.count());
}

}  // namespace lumenface
