/*
 * Keeps two frames of canvas calls in turn and finds the stretch in which they differ. State calls
 * other than Flush reach the target at once, so the boxes of text and ellipses are asked for under
 * the state the face has set by then; drawing calls are only listed, with their boxes. Begin has
 * to come before a frame's first call, as it swaps the two frames and restarts the numbering of
 * made objects. Compare reads both lists, so it belongs after the newer frame's last call.
 */
#include "FrameRecorder.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <type_traits>
#include <variant>

namespace lumenface {

void TFrameRecorder::TFrame::Clear() {
    Calls.clear();
    Points.clear();
    Text.clear();
    Boxes.clear();
}

TFrameRecorder::TFrameRecorder(TCanvas& target) : Target(target) {
    // Room for a frame of any face from the start, so that frames with more
    // calls than the first (other digits, a longer date) do not allocate.
    for (TFrame& frame : Frames) {
        frame.Calls.reserve(1024);
        frame.Points.reserve(4096);
        frame.Text.reserve(1024);
        frame.Boxes.reserve(4096);
    }
    MadeHandles.reserve(64);
    ReplayHandles.reserve(64);
}

// Overwrites the frame before last, whose lists keep their capacity. Numbering made objects from 0
// again is what gives the same object the same name in both frames.
void TFrameRecorder::Begin() {
    Now = 1 - Now;
    Frame().Clear();
    MadeHandles.clear();
    CanReplay = true;
}

TFrameRecorder::TCall& TFrameRecorder::Add(TWhat what) {
    TCall& call = Frame().Calls.emplace_back();
    call.What = what;
    call.BoxFirst = Frame().Boxes.size();
    return call;
}

// The call must be the last one added: BoxesOf reads its boxes as one unbroken run from BoxFirst.
void TFrameRecorder::AddBox(TCall& call, const TRect& box) {
    Frame().Boxes.push_back(box);
    ++call.BoxCount;
}

// With handles 7, 9, 7 made in this order, 7 is named MadeTag + 2 and 9 MadeTag + 1. Replay tells
// the two kinds of name apart by comparing with MadeTag.
std::int64_t TFrameRecorder::Canonical(TCanvasObject object) const {
    // The latest made: a deleted handle may come back for a new object.
    for (std::size_t i = MadeHandles.size(); i-- > 0;)
        if (MadeHandles[i] == object) return MadeTag + static_cast<std::int64_t>(i);
    return static_cast<std::int64_t>(object);
}

// One handle and one create call are added together, so the n-th create call played back fills the
// n-th place in ReplayHandles.
TCanvasObject TFrameRecorder::Made(TCanvasObject object, TWhat what) {
    MadeHandles.push_back(object);
    Add(what);
    return object;
}

void TFrameRecorder::SaveState() {
    Target.SaveState();
    Add(TSaveState{});
}

void TFrameRecorder::RestoreState() {
    Target.RestoreState();
    Add(TRestoreState{});
}

TCanvasObject TFrameRecorder::CreateFont(const TFontDesc& desc) {
    // Playback could not make it again: the face draws this frame itself.
    CanReplay = false;
    return Target.CreateFont(desc);
}

TCanvasObject TFrameRecorder::CreateSolidBrush(COLORREF color) {
    return Made(Target.CreateSolidBrush(color), TCreateBrush{color});
}

TCanvasObject TFrameRecorder::CreatePen(COLORREF color) {
    return Made(Target.CreatePen(color), TCreatePen{color});
}

TCanvasObject TFrameRecorder::SelectObject(TCanvasObject object) {
    Add(TSelect{Canonical(object)});
    return Target.SelectObject(object);
}

void TFrameRecorder::DeleteObject(TCanvasObject object) {
    // The handle stays in MadeHandles, since removing it would shift the numbers of those made
    // later.
    Add(TDelete{Canonical(object)});
    Target.DeleteObject(object);
}

void TFrameRecorder::SetTextColor(COLORREF color) {
    Target.SetTextColor(color);
    Add(TTextColor{color});
}

void TFrameRecorder::SetBkColor(COLORREF color) {
    Target.SetBkColor(color);
    Add(TBkColor{color});
}

void TFrameRecorder::SetBkMode(TBkMode mode) {
    Target.SetBkMode(mode);
    Add(TSetBkMode{mode});
}

// Nothing has been drawn on the target yet, so the flush waits for playback. It counts as a state
// call in Compare.
void TFrameRecorder::Flush() { Add(TFlush{}); }

void TFrameRecorder::TextOut(std::int32_t x, std::int32_t y, std::string_view text) {
    // The text's offset is read before its bytes are appended.
    TCall& call = Add(TText{x, y, Frame().Text.size(), text.size()});
    Frame().Text.append(text);
    TRect box{};
    if (!Target.TextBox(x, y, text, box)) CanReplay = false;
    AddBox(call, box);
}

void TFrameRecorder::Ellipse(const TRect& bounds) {
    TCall& call = Add(TEllipse{bounds});
    TRect box{};
    if (!Target.EllipseBox(bounds, box)) CanReplay = false;
    AddBox(call, box);
}

void TFrameRecorder::FillBlack(const TRect& rect) {
    TCall& call = Add(TFillBlack{rect});
    AddBox(call, rect);
}

void TFrameRecorder::AddPolygon(const TPoint* points, std::int32_t count, COLORREF color,
                                std::int32_t factor) {
    const std::size_t n = static_cast<std::size_t>(std::max(count, 0));
    // Widened to 64 bits first, because the absolute value of the lowest 32-bit integer does not
    // fit in 32 bits. A polygon without points counts as movable.
    const bool movable = std::all_of(points, points + n, [](const TPoint& p) {
        return std::abs(std::int64_t{p.X}) <= MovableLimit && std::abs(std::int64_t{p.Y}) <= MovableLimit;
    });
    TCall& call = Add(TPolygon{color, factor, movable, Frame().Points.size(), n});
    Frame().Points.insert(Frame().Points.end(), points, points + n);
    // Strips is reused for each polygon, so the last one's boxes must go first.
    Strips.Clear();
    Strips.AddPolygon(points, count, factor);
    for (const TRect& box : Strips.Boxes()) AddBox(call, box);
}

namespace {

// The same call: the same type and values, a text's bytes and a polygon's
// points compared rather than where they lie in the frames' lists.
bool SameCall(const TFrameRecorder::TFrame& a, const TFrameRecorder::TCall& x,
              const TFrameRecorder::TFrame& b, const TFrameRecorder::TCall& y) {
    using R = TFrameRecorder;
    // Equal indexes ensure that std::get below finds the type it asks for.
    if (x.What.index() != y.What.index()) return false;
    return std::visit(
        [&](const auto& p) {
            using T = std::decay_t<decltype(p)>;
            const T& q = std::get<T>(y.What);
            if constexpr (std::is_same_v<T, R::TPolygon>) {
                // The counts are compared before the points, so std::equal never reads past the
                // other polygon's points.
                return p.Color == q.Color && p.Factor == q.Factor && p.Movable == q.Movable && p.Count == q.Count &&
                       std::equal(a.Points.begin() + static_cast<std::ptrdiff_t>(p.First),
                                  a.Points.begin() + static_cast<std::ptrdiff_t>(p.First + p.Count),
                                  b.Points.begin() + static_cast<std::ptrdiff_t>(q.First));
            } else if constexpr (std::is_same_v<T, R::TText>) {
                return p.X == q.X && p.Y == q.Y &&
                       std::string_view(a.Text).substr(p.First, p.Count) ==
                           std::string_view(b.Text).substr(q.First, q.Count);
            } else {
                return p == q;
            }
        },
        x.What);
}

// The state calls of calls [first, end), in order, are the same in both.
bool SameStateCalls(const TFrameRecorder::TFrame& a, std::size_t aFirst, std::size_t aEnd,
                    const TFrameRecorder::TFrame& b, std::size_t bFirst, std::size_t bEnd) {
    std::size_t i = aFirst, j = bFirst;
    for (;;) {
        while (i < aEnd && a.Calls[i].Draws()) ++i;
        while (j < bEnd && b.Calls[j].Draws()) ++j;
        // True only if both stretches run out together; a state call left over in one makes them
        // differ.
        if (i == aEnd || j == bEnd) return i == aEnd && j == bEnd;
        if (!SameCall(a, a.Calls[i], b, b.Calls[j])) return false;
        ++i;
        ++j;
    }
}

}  // namespace

TFrameRecorder::TChange TFrameRecorder::Compare() const {
    const TFrame& old = Previous();
    const TFrame& now = Current();
    const std::size_t n = old.Calls.size(), m = now.Calls.size();
    std::size_t first = 0;
    while (first < n && first < m && SameCall(old, old.Calls[first], now, now.Calls[first])) ++first;
    std::size_t tail = 0;
    // Bounded by what the common start left over, so no call is counted twice. For old A A and new
    // A, first is 1 and tail stays 0, giving OldEnd 2 and NewEnd 1.
    while (tail < n - first && tail < m - first &&
           SameCall(old, old.Calls[n - 1 - tail], now, now.Calls[m - 1 - tail]))
        ++tail;
    TChange change;
    change.First = first;
    change.OldEnd = n - tail;
    change.NewEnd = m - tail;
    // An empty old frame, as before the first one taken down, is never comparable. Identical
    // frames are, with both stretches empty.
    change.Comparable = n > 0 && SameStateCalls(old, first, change.OldEnd, now, first, change.NewEnd);
    return change;
}

}  // namespace lumenface
