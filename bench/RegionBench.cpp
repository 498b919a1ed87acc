// The region history's work for the analog face at 1080p, against pixman's
// region32 doing the same unions and intersections of the same rectangles:
//   Record: one frame's shapes (60 + 12 dots and the centre box as
//     rectangles, three hand boxes as 4-point polygons, all widened by a glow
//     margin of 32) united into a slot, as drawn and exchanged;
//   Passes: the afterglow pass (20 slots' rows united and clipped to the
//     frame, read back) and the glow pass (rows and columns likewise);
//   Steady: what a renderer does each frame once the history is full: the
//     ring advances, the next frame's shapes (200 ms later) are recorded
//     into the emptied slot, and the glow pass unites both forms of the 20
//     slots (a blur radius of 0, so no pixel work), through the renderer.
// pixman gets each polygon as the rectangles our region makes of it.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "CairoCanvas.h"
#include "Clock.h"
#include "Locale.h"
#include "Region.h"
#include "Renderer.h"

namespace lumenface::bench {
namespace {

// Measures region bookkeeping on synthetic clock frames, with both sides fed from the same shape
// lists. FrameShapes turns a tick into shapes, and RecordOurs or RecordPixman unites them into a
// slot that holds the area twice, once as rows and once with x and y exchanged. The Passes
// functions then unite the slots and clip the result, while the Steady cases keep replacing one
// slot of a ring and uniting all of them. Shapes for the Passes and Steady cases are built before
// their timed loops start. The pixman regions need a matching init and fini around each use, which
// the slot type does for its own two.
constexpr std::int32_t Width = 1920, Height = 1080, Margin = 32, Slots = 20;

// IsPolygon selects the valid members: Box when false, Corners and both rectangle lists when true.
// RecordOurs starts from Corners, RecordPixman from the prepared lists, so converting a polygon to
// rectangles falls inside the timed work on our side only.
struct TShape {
    bool IsPolygon;
    TRect Box;                                 // a rectangle shape
    std::array<TPoint, 4> Corners;             // a polygon shape
    std::vector<TRect> RowRects, ColumnRects;  // the polygon as rectangles, both forms
};

// One frame's shapes at a time of day given in fifths of a second.
std::vector<TShape> FrameShapes(int tick) {
    // On 1920 x 1080 this gives X = 960, Y = 540 and R = 1080 * 10 / 26 = 415 in integer
    // arithmetic, and the dot and box sizes below follow from it.
    const auto [X, Y, R] = AnalogPlace(Width, Height);
    std::vector<TShape> shapes;
    const auto box = [&](std::int32_t x, std::int32_t y, std::int32_t r) {
        // The aggregate order matters: the flag, the box, then empty corners and lists, which a
        // rectangle shape leaves unused.
        shapes.push_back({false, {x - r, y - r, x + r, y + r}, {}, {}, {}});
    };
    // With R = 415 the 60 dots have radius 8 and the 12 have radius 16, so their boxes reach 40
    // and 48 pixels from the centre once the margin of 32 is added.
    for (auto [n, dot] : {std::pair{60, R / 50}, std::pair{12, R / 25}})
        for (int i = 0; i < n; ++i) {
            const TPoint centre = DotCentre(X, Y, R, i, n);
            box(centre.X, centre.Y, Margin + dot);
        }
    // A DATE counts days, hence the division by 86400. Dividing by 5.0 keeps the fraction of a
    // second: tick 7 is 1.4 s after 10:10:00, where an integer division would give 1 s.
    const DATE t = TimeOfDay(10, 10, 0) + tick / 5.0 / 86400.0;
    for (const std::array<TPoint, 4>& corners : AnalogHandBoxes(Width, Height, t, Margin)) {
        TShape hand{true, {}, corners, {}, {}};
        const TRegion rows = TRegion::FromPolygon(hand.Corners.data(), 4);
        // Swapping x and y of the corners and banding the result by lines yields the column form,
        // so one polygon routine serves both directions.
        std::array<TPoint, 4> exchanged = hand.Corners;
        for (TPoint& p : exchanged) std::swap(p.X, p.Y);
        const TRegion columns = TRegion::FromPolygon(exchanged.data(), 4);
        // The rectangles are copied into the shape because both regions are local to this loop
        // pass, while the shape lives on in the returned list.
        hand.RowRects.assign(rows.Rects().begin(), rows.Rects().end());
        hand.ColumnRects.assign(columns.Rects().begin(), columns.Rects().end());
        shapes.push_back(hand);
    }
    // Here the box is {920, 500, 1000, 580}. It comes last, which makes 60 + 12 + 3 + 1 = 76
    // shapes a frame.
    box(X, Y, R / 50 + Margin);
    return shapes;
}

// ---- ours ----

struct TOurSlot {
    // Columns covers the same pixels as Rows with x and y exchanged, so its rectangles must be
    // clipped against a Height x Width frame.
    TRegion Rows, Columns;
};

// Starts from an empty slot and adds the shapes one union at a time in list order, as RecordPixman
// does, so the two results can be compared rectangle by rectangle.
TOurSlot RecordOurs(const std::vector<TShape>& shapes) {
    TOurSlot slot;
    for (const TShape& s : shapes) {
        if (s.IsPolygon) {
            // A working copy, since the corners are swapped in place below and the shape lists are
            // shared between iterations. The row form has to be taken before the swap.
            std::array<TPoint, 4> p = s.Corners;
            slot.Rows.Union(TRegion::FromPolygon(p.data(), 4));
            for (TPoint& q : p) std::swap(q.X, q.Y);
            slot.Columns.Union(TRegion::FromPolygon(p.data(), 4));
        } else {
            const TRect& r = s.Box;
            slot.Rows.Union(TRegion::FromRect(r.Left, r.Top, r.Right, r.Bottom));
            slot.Columns.Union(TRegion::FromRect(r.Top, r.Left, r.Bottom, r.Right));
        }
    }
    return slot;
}

// Fade and rows unite the same slots on purpose: they stand for two separate passes, and each pays
// for its own unions. The returned count therefore includes the row rectangles twice, and handing
// it back gives the caller a value that depends on all three regions.
std::size_t PassesOurs(const std::vector<TOurSlot>& slots, const TRegion& fullRows,
                       const TRegion& fullColumns) {
    TRegion fade;
    for (const TOurSlot& s : slots) fade.Union(s.Rows);
    fade.Intersect(fullRows);
    TRegion rows, columns;
    for (const TOurSlot& s : slots) {
        rows.Union(s.Rows);
        columns.Union(s.Columns);
    }
    rows.Intersect(fullRows);
    columns.Intersect(fullColumns);
    return fade.Rects().size() + rows.Rects().size() + columns.Rects().size();
}

// ---- pixman ----

struct TPixmanSlot {
    pixman_region32_t Rows, Columns;
    // A pixman region must be initialised before it can be a source or destination, so a new slot
    // starts as two valid empty regions.
    TPixmanSlot() {
        pixman_region32_init(&Rows);
        pixman_region32_init(&Columns);
    }
    ~TPixmanSlot() {
        pixman_region32_fini(&Rows);
        pixman_region32_fini(&Columns);
    }
    // A pixman region may point to heap storage, and a member-wise copy would have two destructors
    // free it. With copying deleted there is no implicit move either, so a vector of slots is
    // built at its full size instead of with push_back.
    TPixmanSlot(const TPixmanSlot&) = delete;
    TPixmanSlot& operator=(const TPixmanSlot&) = delete;
};

void AddRect(pixman_region32_t* into, const TRect& r) {
    pixman_region32_t n;
    // This call takes a corner with a width and height, not two corners, and the sizes are
    // unsigned, so Right must not be less than Left nor Bottom less than Top.
    pixman_region32_init_rect(&n, r.Left, r.Top, static_cast<unsigned>(r.Right - r.Left),
                              static_cast<unsigned>(r.Bottom - r.Top));
    pixman_region32_union(into, into, &n);
    pixman_region32_fini(&n);
}

// Builds one region from the whole list and unites it once, so a hand costs a single union here,
// as it does in RecordOurs. The boxes take the edges unchanged, unlike the width and height form
// in AddRect.
void AddRects(pixman_region32_t* into, const std::vector<TRect>& rects) {
    std::vector<pixman_box32_t> boxes;
    boxes.reserve(rects.size());
    for (const TRect& r : rects) boxes.push_back({r.Left, r.Top, r.Right, r.Bottom});
    pixman_region32_t n;
    pixman_region32_init_rects(&n, boxes.data(), static_cast<int>(boxes.size()));
    pixman_region32_union(into, into, &n);
    pixman_region32_fini(&n);
}

// Adds to whatever the slot already holds and never clears it, so callers pass a new slot or clear
// both regions first.
void RecordPixman(TPixmanSlot& slot, const std::vector<TShape>& shapes) {
    for (const TShape& s : shapes) {
        if (s.IsPolygon) {
            AddRects(&slot.Rows, s.RowRects);
            AddRects(&slot.Columns, s.ColumnRects);
        } else {
            AddRect(&slot.Rows, s.Box);
            AddRect(&slot.Columns, {s.Box.Top, s.Box.Left, s.Box.Bottom, s.Box.Right});
        }
    }
}

// Mirrors PassesOurs step by step, including the second union of the rows, so that the two counts
// and the two times are comparable.
std::size_t PassesPixman(std::vector<TPixmanSlot>& slots, pixman_region32_t* fullRows,
                         pixman_region32_t* fullColumns) {
    pixman_region32_t fade, rows, columns;
    pixman_region32_init(&fade);
    pixman_region32_init(&rows);
    pixman_region32_init(&columns);
    for (TPixmanSlot& s : slots) pixman_region32_union(&fade, &fade, &s.Rows);
    pixman_region32_intersect(&fade, &fade, fullRows);
    for (TPixmanSlot& s : slots) {
        pixman_region32_union(&rows, &rows, &s.Rows);
        pixman_region32_union(&columns, &columns, &s.Columns);
    }
    pixman_region32_intersect(&rows, &rows, fullRows);
    pixman_region32_intersect(&columns, &columns, fullColumns);
    int a = 0, b = 0, c = 0;
    // The call stores the number of rectangles through its second argument; the counts must be
    // read before the regions are released below.
    pixman_region32_rectangles(&fade, &a);
    pixman_region32_rectangles(&rows, &b);
    pixman_region32_rectangles(&columns, &c);
    pixman_region32_fini(&fade);
    pixman_region32_fini(&rows);
    pixman_region32_fini(&columns);
    return static_cast<std::size_t>(a + b + c);
}

// ---- cases ----

const std::vector<TShape>& Frame0() {
    // Built on the first call and kept for the rest of the run, so both record cases work on the
    // same shapes, those of 10:10:00.
    static const std::vector<TShape> shapes = FrameShapes(0);
    return shapes;
}

void RecordFrameOurs(benchmark::State& state) {
    for (auto _ : state) {
        TOurSlot slot = RecordOurs(Frame0());
        benchmark::DoNotOptimize(slot.Rows.Rects().data());
        benchmark::DoNotOptimize(slot.Columns.Rects().data());
    }
    // The slot of the timed loop is gone by now, so the frame is recorded once more, untimed, to
    // report its rectangle count.
    state.counters["x_rects"] = double(RecordOurs(Frame0()).Rows.Rects().size());
}

// Both sides must arrive at the same rectangles, or the race means nothing.
bool SameRects(const TRegion& ours, pixman_region32_t* theirs) {
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(theirs, &n);
    // The comparison is by position, so equal areas are not enough: both sides must cut them into
    // the same bands and list them in the same order. Comparing the sizes first keeps the index
    // below within both lists.
    const auto rects = ours.Rects();
    if (rects.size() != static_cast<std::size_t>(n)) return false;
    for (int i = 0; i < n; ++i)
        if (rects[std::size_t(i)] != TRect{boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2})
            return false;
    return true;
}

void RecordFramePixman(benchmark::State& state) {
    for (auto _ : state) {
        TPixmanSlot slot;
        RecordPixman(slot, Frame0());
        benchmark::DoNotOptimize(pixman_region32_n_rects(&slot.Rows));
        benchmark::DoNotOptimize(pixman_region32_n_rects(&slot.Columns));
    }
    // The check runs after the loop on a newly recorded slot and so adds nothing to the measured
    // time. It covers both forms, and a mismatch turns this benchmark's result into an error.
    TPixmanSlot slot;
    RecordPixman(slot, Frame0());
    const TOurSlot ours = RecordOurs(Frame0());
    if (!SameRects(ours.Rows, &slot.Rows) || !SameRects(ours.Columns, &slot.Columns))
        state.SkipWithError("pixman and our region disagree");
}

void PassesOursCase(benchmark::State& state) {
    std::vector<TOurSlot> slots;
    // Twenty successive ticks, from 10:10:00 to 10:10:03.8, so the slots differ as the frames of a
    // moving clock do.
    for (int tick = 0; tick < Slots; ++tick) slots.push_back(RecordOurs(FrameShapes(tick)));
    const TRegion fullRows = TRegion::FromRect(0, 0, Width, Height);
    const TRegion fullColumns = TRegion::FromRect(0, 0, Height, Width);
    std::size_t n = 0;
    // The slots are taken as const, so each iteration repeats the same work, and n keeps the last
    // count for the counter.
    for (auto _ : state) benchmark::DoNotOptimize(n = PassesOurs(slots, fullRows, fullColumns));
    state.counters["x_rects"] = double(n);
}

void PassesPixmanCase(benchmark::State& state) {
    // Sized up front because slots cannot be copied or moved; the recording then fills them in
    // place.
    std::vector<TPixmanSlot> slots(Slots);
    for (int tick = 0; tick < Slots; ++tick) RecordPixman(slots[std::size_t(tick)], FrameShapes(tick));
    pixman_region32_t fullRows, fullColumns;
    pixman_region32_init_rect(&fullRows, 0, 0, Width, Height);
    pixman_region32_init_rect(&fullColumns, 0, 0, Height, Width);
    std::size_t n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(n = PassesPixman(slots, &fullRows, &fullColumns));
    state.counters["x_rects"] = double(n);
    pixman_region32_fini(&fullRows);
    pixman_region32_fini(&fullColumns);
}

// ---- steady state ----

constexpr int SteadyTicks = 300;  // one minute of frames: the second hand goes round

// Holds the shapes of all 300 ticks, computed once. The Steady cases fetch the list before their
// loops, which keeps the geometry out of the timing, and pointers into it stay valid because it is
// never changed or destroyed during a run.
const std::vector<std::vector<TShape>>& SteadyFrames() {
    static const std::vector<std::vector<TShape>> frames = [] {
        std::vector<std::vector<TShape>> f;
        for (int tick = 0; tick < SteadyTicks; ++tick) f.push_back(FrameShapes(tick));
        return f;
    }();
    return frames;
}

// Fills the locale's place in TRenderServices with constant text; the recording face draws no
// text.
class TNoLocale : public TLocale {
public:
    std::string LongDate(const TSystemTime&) override { return "date"; }
    std::string ShortTime(const TSystemTime&) override { return "time"; }
    std::string LongTime(const TSystemTime&) override { return "time"; }
};

// A renderer whose face records one frame's shapes and draws nothing.
class TRecordingFace : public TBitmapRenderer {
public:
    using TBitmapRenderer::TBitmapRenderer;
    // Not owned, and DrawFace follows it unchecked, so it must be set before each frame is drawn.
    const std::vector<TShape>* Shapes = nullptr;
    void DrawFace() override {
        // Comes before the recording so that the shapes land in the new frame's slot rather than
        // being added to the previous frame's.
        AdvanceHistory();
        for (const TShape& s : *Shapes) {
            if (s.IsPolygon) {
                std::array<TPoint, 4> p = s.Corners;
                RecordPolygon(p.data(), 4);
            } else {
                RecordRect(s.Box.Left, s.Box.Top, s.Box.Right, s.Box.Bottom);
            }
        }
    }
};

void SteadyOurs(benchmark::State& state) {
    TCairoCanvasFactory canvases;
    TNoLocale locale;
    // This clock is never advanced: the movement comes from the tick that selects the prepared
    // shapes.
    TFixedClock clock({2026, 3, 6, 14, 10, 9, 30, 0});
    TRecordingFace face({0, 0, Width, Height}, TRenderServices{canvases, locale, clock});
    const TPixelSurface surface = face.Surface();
    const auto& frames = SteadyFrames();
    int tick = 0;
    const auto frame = [&] {
        face.Shapes = &frames[std::size_t(tick)];
        // After tick 299, which is 10:10:59.8, the sequence starts again at 10:10:00.
        tick = (tick + 1) % SteadyTicks;
        // DrawFace is called directly here, not through Paint, so the flag is set by hand.
        // GlowPass follows the drawing so that its unions take in the slot just recorded.
        face.Recording = true;
        face.DrawFace();
        face.GlowPass(surface, 0);
    };
    // Forty frames: the first 20 go round the ring once, the next 20 already replace older slots,
    // so the timed loop starts in the steady state at tick 40.
    for (int i = 0; i < 2 * Slots; ++i) frame();  // the history full
    for (auto _ : state) frame();
}

void SteadyPixman(benchmark::State& state) {
    std::vector<TPixmanSlot> slots(Slots);
    pixman_region32_t fullRows, fullColumns;
    pixman_region32_init_rect(&fullRows, 0, 0, Width, Height);
    pixman_region32_init_rect(&fullColumns, 0, 0, Height, Width);
    const auto& frames = SteadyFrames();
    int tick = 0;
    std::size_t pos = 0;
    const auto frame = [&] {
        // The ring is advanced by hand: the first frame goes to slot 1, and slot 0 is reached on
        // the twentieth.
        pos = (pos + 1) % Slots;
        TPixmanSlot& slot = slots[pos];
        // RecordPixman only adds, so without clearing, the shapes recorded 20 frames earlier would
        // stay in the slot and the areas would keep growing.
        pixman_region32_clear(&slot.Rows);
        pixman_region32_clear(&slot.Columns);
        RecordPixman(slot, frames[std::size_t(tick)]);
        tick = (tick + 1) % SteadyTicks;
        pixman_region32_t rows, columns;
        pixman_region32_init(&rows);
        pixman_region32_init(&columns);
        for (TPixmanSlot& s : slots) {
            pixman_region32_union(&rows, &rows, &s.Rows);
            pixman_region32_union(&columns, &columns, &s.Columns);
        }
        pixman_region32_intersect(&rows, &rows, &fullRows);
        pixman_region32_intersect(&columns, &columns, &fullColumns);
        int a = 0, b = 0;
        benchmark::DoNotOptimize(pixman_region32_rectangles(&rows, &a));
        benchmark::DoNotOptimize(pixman_region32_rectangles(&columns, &b));
        // These two regions are initialised anew in each frame and must be released in it too, or
        // each iteration would leak their storage. The slots stay alive for the whole run.
        pixman_region32_fini(&rows);
        pixman_region32_fini(&columns);
    };
    for (int i = 0; i < 2 * Slots; ++i) frame();
    for (auto _ : state) frame();
    pixman_region32_fini(&fullRows);
    pixman_region32_fini(&fullColumns);
}

// Within a pair the names must match up to the last part, since that is what joins ours and peer
// into one case.
BENCHMARK(RecordFrameOurs)->Name("Region/RecordAnalogFrame/1920x1080/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(RecordFramePixman)->Name("Region/RecordAnalogFrame/1920x1080/peer")->Unit(benchmark::kMicrosecond);
BENCHMARK(PassesOursCase)->Name("Region/Passes20Slots/1920x1080/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(PassesPixmanCase)->Name("Region/Passes20Slots/1920x1080/peer")->Unit(benchmark::kMicrosecond);
BENCHMARK(SteadyOurs)->Name("Region/SteadyRing20/1920x1080/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(SteadyPixman)->Name("Region/SteadyRing20/1920x1080/peer")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumenface::bench
