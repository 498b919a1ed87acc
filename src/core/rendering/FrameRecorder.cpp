/*
 * Records a frame's canvas calls instead of drawing them, and finds which stretch of calls differs
 * from the frame before. Calls that change state or make objects also go to the target at once, so
 * its text and ellipse boxes are measured with the right selections; drawing calls and flushes are
 * only noted. Two frames alternate as current and previous, each holding its calls with their
 * points, text and boxes in shared arrays. Begin must come before a frame's first call, and the
 * comparison after its last.
 */
#include "FrameRecorder.h"

#include <algorithm>
#include <cstdlib>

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

// The flip comes before the clearing, so the frame recorded last stays as the previous one and the
// older one is emptied. Handles are numbered anew for each frame.
void TFrameRecorder::Begin() {
    Now = 1 - Now;
    Frame().Clear();
    MadeHandles.clear();
    CanReplay = true;
}

// The returned reference points into the call list and holds only until the next Add. A call's
// boxes start at the current end of the box list, so they must all be added before another call
// is.
TFrameRecorder::TCall& TFrameRecorder::Add(TKind kind, std::int64_t a, std::int64_t b, std::int64_t c,
                                           std::int64_t d) {
    TCall& call = Frame().Calls.emplace_back();
    call.Kind = kind;
    call.A = a;
    call.B = b;
    call.C = c;
    call.D = d;
    call.BoxFirst = Frame().Boxes.size();
    return call;
}

void TFrameRecorder::AddBox(TCall& call, const TRect& box) {
    Frame().Boxes.push_back(box);
    ++call.BoxCount;
}

// The target may return different handle values in each frame, so an object made in this frame is
// recorded by its order of making: the third is MadeTag + 2. Any other handle, such as a font,
// keeps its own value, and so equals itself across frames.
std::int64_t TFrameRecorder::Canonical(TCanvasObject object) const {
    // The latest made: a deleted handle may come back for a new object.
    for (std::size_t i = MadeHandles.size(); i-- > 0;)
        if (MadeHandles[i] == object) return MadeTag + static_cast<std::int64_t>(i);
    return static_cast<std::int64_t>(object);
}

// One handle and one call are added together, which keeps a handle's index equal to its place
// among the frame's brush and pen creations.
TCanvasObject TFrameRecorder::Made(TCanvasObject object, TKind kind, COLORREF color) {
    MadeHandles.push_back(object);
    Add(kind, color);
    return object;
}

void TFrameRecorder::SaveState() {
    Target.SaveState();
    Add(TKind::SaveState);
}

void TFrameRecorder::RestoreState() {
    Target.RestoreState();
    Add(TKind::RestoreState);
}

TCanvasObject TFrameRecorder::CreateFont(const TFontDesc& desc) {
    // Playback could not make it again: the face draws this frame itself.
    CanReplay = false;
    return Target.CreateFont(desc);
}

TCanvasObject TFrameRecorder::CreateSolidBrush(COLORREF color) {
    return Made(Target.CreateSolidBrush(color), TKind::CreateBrush, color);
}

TCanvasObject TFrameRecorder::CreatePen(COLORREF color) {
    return Made(Target.CreatePen(color), TKind::CreatePen, color);
}

TCanvasObject TFrameRecorder::SelectObject(TCanvasObject object) {
    Add(TKind::Select, Canonical(object));
    return Target.SelectObject(object);
}

void TFrameRecorder::DeleteObject(TCanvasObject object) {
    Add(TKind::Delete, Canonical(object));
    Target.DeleteObject(object);
}

void TFrameRecorder::SetTextColor(COLORREF color) {
    Target.SetTextColor(color);
    Add(TKind::TextColor, color);
}

void TFrameRecorder::SetBkColor(COLORREF color) {
    Target.SetBkColor(color);
    Add(TKind::BkColor, color);
}

void TFrameRecorder::SetBkMode(TBkMode mode) {
    Target.SetBkMode(mode);
    Add(TKind::BkMode, static_cast<std::int64_t>(mode));
}

void TFrameRecorder::Flush() { Add(TKind::Flush); }

void TFrameRecorder::TextOut(std::int32_t x, std::int32_t y, std::string_view text) {
    TCall& call = Add(TKind::Text, x, y);
    call.First = Frame().Text.size();
    call.Count = text.size();
    Frame().Text.append(text);
    TRect box{};
    // The box depends on the font selected in the target at this moment. Without a prediction the
    // whole frame is ruled out for replay, though recording goes on.
    if (!Target.TextBox(x, y, text, box)) CanReplay = false;
    AddBox(call, box);
}

void TFrameRecorder::Ellipse(const TRect& bounds) {
    TCall& call = Add(TKind::Ellipse, bounds.Left, bounds.Top, bounds.Right, bounds.Bottom);
    TRect box{};
    if (!Target.EllipseBox(bounds, box)) CanReplay = false;
    AddBox(call, box);
}

void TFrameRecorder::FillBlack(const TRect& rect) {
    TCall& call = Add(TKind::FillBlack, rect.Left, rect.Top, rect.Right, rect.Bottom);
    AddBox(call, rect);
}

void TFrameRecorder::AddPolygon(const TPoint* points, std::int32_t count, COLORREF color,
                                std::int32_t factor) {
    TCall& call = Add(TKind::Polygon, color, factor);
    call.First = Frame().Points.size();
    // A negative count is stored as 0, so no points are copied.
    call.Count = static_cast<std::size_t>(std::max(count, 0));
    Frame().Points.insert(Frame().Points.end(), points, points + call.Count);
    // C becomes 1 when every coordinate lies within MovableLimit of 0, and for an empty polygon.
    // Widening to 64 bits first keeps the absolute value of the lowest 32-bit number from
    // overflowing.
    call.C = std::all_of(points, points + call.Count, [](const TPoint& p) {
        return std::abs(std::int64_t{p.X}) <= MovableLimit && std::abs(std::int64_t{p.Y}) <= MovableLimit;
    });
    Strips.Clear();
    // One polygon may add several boxes, one for each strip box, rather than a single bounding
    // box.
    Strips.AddPolygon(points, count, factor);
    for (const TRect& box : Strips.Boxes()) AddBox(call, box);
}

namespace {

// Relies on the order of TKind: the drawing kinds must stand from Ellipse on, and the state kinds
// before it.
bool IsDrawing(TFrameRecorder::TKind kind) { return kind >= TFrameRecorder::TKind::Ellipse; }

// First is left out because it is an offset into each frame's own arrays, and equal calls may lie
// at different places. The counts are compared before the contents, so the point comparison never
// runs past the second polygon.
bool SameCall(const TFrameRecorder::TFrame& a, const TFrameRecorder::TCall& x,
              const TFrameRecorder::TFrame& b, const TFrameRecorder::TCall& y) {
    if (x.Kind != y.Kind || x.A != y.A || x.B != y.B || x.C != y.C || x.D != y.D || x.Count != y.Count)
        return false;
    if (x.Kind == TFrameRecorder::TKind::Polygon)
        return std::equal(a.Points.begin() + static_cast<std::ptrdiff_t>(x.First),
                          a.Points.begin() + static_cast<std::ptrdiff_t>(x.First + x.Count),
                          b.Points.begin() + static_cast<std::ptrdiff_t>(y.First),
                          [](const TPoint& p, const TPoint& q) { return p.X == q.X && p.Y == q.Y; });
    if (x.Kind == TFrameRecorder::TKind::Text)
        return std::string_view(a.Text).substr(x.First, x.Count) == std::string_view(b.Text).substr(y.First, y.Count);
    return true;
}

// The state calls of calls [first, end), in order, are the same in both.
bool SameStateCalls(const TFrameRecorder::TFrame& a, std::size_t aFirst, std::size_t aEnd,
                    const TFrameRecorder::TFrame& b, std::size_t bFirst, std::size_t bEnd) {
    std::size_t i = aFirst, j = bFirst;
    for (;;) {
        while (i < aEnd && IsDrawing(a.Calls[i].Kind)) ++i;
        while (j < bEnd && IsDrawing(b.Calls[j].Kind)) ++j;
        // Both must run out together; a state call left over on one side makes the stretches
        // differ.
        if (i == aEnd || j == bEnd) return i == aEnd && j == bEnd;
        if (!SameCall(a, a.Calls[i], b, b.Calls[j])) return false;
        ++i;
        ++j;
    }
}

}  // namespace

// Trims the equal calls at both ends and returns what lies between. Old calls P Q R S against new
// P T R S give First 1 and both ends 2, so only Q and T differ.
TFrameRecorder::TChange TFrameRecorder::Compare() const {
    const TFrame& old = Previous();
    const TFrame& now = Current();
    const std::size_t n = old.Calls.size(), m = now.Calls.size();
    std::size_t first = 0;
    while (first < n && first < m && SameCall(old, old.Calls[first], now, now.Calls[first])) ++first;
    std::size_t tail = 0;
    // The tail may not reach into the common start, or repeated calls would count twice: for old P
    // P and new P P P, First is 2, the tail 0, and the change is the one new call at index 2.
    while (tail < n - first && tail < m - first &&
           SameCall(old, old.Calls[n - 1 - tail], now, now.Calls[m - 1 - tail]))
        ++tail;
    TChange change;
    change.First = first;
    change.OldEnd = n - tail;
    change.NewEnd = m - tail;
    // Drawing calls may differ in the stretch, but its state calls must match in order. An empty
    // previous frame, as on the first recording, is not comparable.
    change.Comparable = n > 0 && SameStateCalls(old, first, change.OldEnd, now, first, change.NewEnd);
    return change;
}

}  // namespace lumenface
