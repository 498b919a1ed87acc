#include "FramePlan.h"

#include <algorithm>
#include <cstdint>


namespace lumenface {
namespace {

// Adds to tiles the boxes of every drawing call that touches them, until
// every call that touches them lies inside, so that they can be drawn whole
// there; in[i] says which calls do.
void CloseOver(const TFrameRecorder::TFrame& frame, TTileSet& tiles, std::vector<std::uint8_t>& in) {
    in.assign(frame.Calls.size(), 0);
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t i = 0; i < frame.Calls.size(); ++i) {
            const TFrameRecorder::TCall& call = frame.Calls[i];
            // Polygons that can be are filled within the tiles only.
            if (in[i] || call.BoxCount == 0 || TFrameRecorder::Movable(call)) continue;
            const std::span<const TRect> boxes = frame.BoxesOf(call);
            if (std::none_of(boxes.begin(), boxes.end(), [&](const TRect& b) { return tiles.Touches(b); }))
                continue;
            in[i] = 1;
            for (const TRect& b : boxes) tiles.Add(b);
            grew = true;
        }
    }
}

// Adds the boxes of calls [first, end), their parts within `within` only.
void AddCallBoxes(const TFrameRecorder::TFrame& frame, std::size_t first, std::size_t end, TTileSet& tiles,
                  const TRect& within = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}) {
    for (std::size_t i = first; i < end; ++i)
        for (const TRect& b : frame.BoxesOf(frame.Calls[i])) tiles.Add(Intersection(b, within));
}

}  // namespace

TFramePlanner::TFramePlanner(std::int32_t width, std::int32_t height, TRegionHistory& history)
    : Width(width),
      Height(height),
      History(history),
      Followed(width, height),
      Changed(width, height),
      Redrawn(width, height),
      Columns(width, height),
      NearCalls(width, height),
      ToClear(width, height),
      Lit(width, height),
      Really(width, height),
      Mirror(width, height, Changed.TileSize()) {
    // Runs of tiles: at most one for every other tile.
    const std::size_t tiles =
        static_cast<std::size_t>(Changed.TilesFor(width)) * static_cast<std::size_t>(Changed.TilesFor(height));
    for (std::vector<TRect>* runs : {&Runs, &InnerRuns, &ColumnRuns, &RingRuns, &KeptRuns, &ReallyRuns})
        runs->reserve(tiles / 2 + 1);
    InChanged.reserve(1024);
    InRedrawn.reserve(1024);
    Unrecorded.reserve(1024);
}

void TFramePlanner::BeginFrame() {
    ChangeKnown = TChangeKnown::No;
    LitFollowed = false;
    ReallyKnownBefore = ReallyKnown;
    ReallyKnown = false;
    BufferBefore = Buffer;
    // The recorder's last frame no longer counts as drawn until this one is.
    if (Buffer == TBuffer::Recorded) Buffer = TBuffer::Drawn;
    else if (Buffer == TBuffer::InPart) Buffer = TBuffer::Unknown;
}

TFramePlan TFramePlanner::PlanFaceDrawn() {
    // The history's changes are not followed through this frame.
    HistoryFree = false;
    Followed.Forget();
    return {};
}

TFramePlan TFramePlanner::PlanRecorded(const TFrameSettings& settings) {
    if (!RecorderOf->Replayable()) return PlanFaceDrawn();
    const bool inPart = MayDrawInPart(settings);
    const TFrameRecorder::TChange change = inPart ? RecorderOf->Compare() : TFrameRecorder::TChange{};
    TFramePlan plan;
    plan.Kind = TFrameKind::Replayed;
    if (!change.Comparable) return AfterglowWhole(plan);
    if (!MarkChanges(change, settings)) {
        InnerRuns.clear();
        plan.Kind = TFrameKind::Unchanged;
        return plan;
    }
    // Blurring all of Redrawn as if recorded holds while the calls clear of
    // the history stay out of it; when they do not, the history is followed
    // for a while.
    if (settings.Glow && HistoryFree && !UnrecordedStayOut(settings.GlowRadius)) {
        HistoryFree = false;
        HistoryFreePause = HistorySize + 1;
        return plan;
    }
    MarkRuns(change, settings);
    if (!settings.StartsBlack && !FadingInPartPays()) return AfterglowWhole(plan);
    if (settings.Glow) {
        // The column pass need only reach Changed's columns; the row pass
        // gives it its input in all of Redrawn.
        Columns = Changed;
        Columns.Grow(0, Columns.TilesFor(settings.GlowRadius));
        Columns.ColumnRuns(ColumnRuns);
    }
    return InPartPlan(settings);
}

void TFramePlanner::MarkRuns(const TFrameRecorder::TChange& change, const TFrameSettings& settings) {
    Redrawn.Runs(Runs);
    if (!settings.StartsBlack) {
        // With afterglow, pixels far from every call may hold light: all
        // of the ring is put back (PutBackRing).
        Changed.Runs(InnerRuns);
        Redrawn.Runs(RingRuns, &Changed);
        return;
    }
    // Light reaches no farther than the radius from what a call draws: a
    // pixel farther from every box of either frame is black in both, and
    // the blur of Redrawn reads it as black whether cleared or not.
    // Only boxes within reach of Redrawn matter, and only their part there.
    const std::int32_t reach = settings.Glow ? NearCalls.TilesFor(settings.GlowRadius) : 0;
    const TRect area = Grown(Redrawn.Bounds(), reach * NearCalls.TileSize());
    NearCalls.Clear();
    const TFrameRecorder::TFrame& now = RecorderOf->Current();
    AddCallBoxes(now, 0, now.Calls.size(), NearCalls, area);
    AddCallBoxes(RecorderOf->Previous(), change.First, change.OldEnd, NearCalls, area);
    NearCalls.Grow(reach);
    ToClear = Redrawn;
    ToClear.Intersect(NearCalls);
    ToClear.Runs(RingRuns, &Changed);
    NearCalls.Intersect(Changed);
    NearCalls.Runs(InnerRuns);
}

TFramePlan TFramePlanner::InPartPlan(const TFrameSettings& settings) const {
    TFramePlan plan;
    plan.Kind = settings.StartsBlack ? TFrameKind::InPart : TFrameKind::FadedInPart;
    plan.Tiles = Runs;
    plan.Changed = InnerRuns;
    plan.Columns = ColumnRuns;
    plan.WholeInTiles = InRedrawn;
    plan.WholeInChanged = InChanged;
    plan.Blur = !settings.Glow ? TTileBlur::None : HistoryFree ? TTileBlur::Whole : TTileBlur::Recorded;
    return plan;
}

bool TFramePlanner::MayDrawInPart(const TFrameSettings& settings) {
    const bool kept = BufferBefore == TBuffer::Recorded || BufferBefore == TBuffer::InPart;
    const bool glow = settings.Glow;
    const bool startsBlack = settings.StartsBlack;
    // With glow, a frame drawn in part needs to know where the history
    // changed, unless that cannot matter in this frame or the last.
    const bool wasFree = HistoryFree;
    HistoryFree = glow && startsBlack && HistoryFreePause == 0 && HistoryCannotMatter(settings.GlowRadius);
    if (HistoryFreePause > 0) --HistoryFreePause;
    bool historyKnown = !glow;
    if (HistoryFree) {
        Followed.Forget();
        historyKnown = wasFree;
    } else if (glow && startsBlack) {
        historyKnown = Followed.Follow(History, HistoryChanged);
    } else if (!startsBlack) {
        return MayFadeInPart(settings);
    } else {
        Followed.Forget();
    }
    // Settings changed since the last frame (a glow of radius 0 switched on
    // or off, say) change pixels no call's box names.
    return kept && startsBlack && historyKnown && settings == LastSettings;
}

bool TFramePlanner::MarkChanges(const TFrameRecorder::TChange& change, const TFrameSettings& settings) {
    const TFrameRecorder::TFrame& now = RecorderOf->Current();
    Changed.Clear();
    AddCallBoxes(RecorderOf->Previous(), change.First, change.OldEnd, Changed);
    AddCallBoxes(now, change.First, change.NewEnd, Changed);
    if (settings.Glow && !HistoryFree) {
        for (const TRect& r : HistoryChanged) Changed.Add(r);
    }
    if (!settings.StartsBlack) {
        // The frame fades its input where the history was one frame ago,
        // and the frame before changed its own.
        for (const TRect& r : HistoryChangedBefore) Changed.Add(r);
        for (const TRect& r : ReallyRuns) Changed.Add(r);
    }
    if (Changed.IsEmpty()) return false;
    // A changed input pixel changes the blur within the radius of it.
    const std::int32_t reach = settings.Glow ? Changed.TilesFor(settings.GlowRadius) : 0;
    Changed.Grow(reach);
    CloseOver(now, Changed, InChanged);
    Redrawn = Changed;
    Redrawn.Grow(reach);
    CloseOver(now, Redrawn, InRedrawn);
    return true;
}

bool TFramePlanner::MayFadeInPart(const TFrameSettings& settings) {
    // Frame N + 1 leaves a pixel as frame N left it when, within the blur's
    // reach of it, frame N changed nothing, the calls are the same, and the
    // history's union did not change: neither the one frame N + 1 fades
    // (frame N's) nor the one it blurs (its own).
    std::swap(HistoryChangedBefore, HistoryChanged);
    const bool followedBefore = HistoryFollowed;
    HistoryFollowed = Followed.Follow(History, HistoryChanged);
    return BufferBefore == TBuffer::Recorded && ReallyKnownBefore && LitKnown && followedBefore &&
           HistoryFollowed && settings == LastSettings;
}

bool TFramePlanner::FadingInPartPays() {
    std::int64_t redrawn = 0, lit = 0;
    for (const TRect& r : Runs) redrawn += std::int64_t{r.Right - r.Left} * (r.Bottom - r.Top);
    for (const TRect& r : Lit.Runs()) lit += std::int64_t{r.Right - r.Left} * (r.Bottom - r.Top);
    // Drawing Redrawn again costs a copy and a comparison of Changed on top
    // of the fade and the blur there, but saves putting what did not change.
    if (redrawn * FadedInPartShare.Denominator <= lit * FadedInPartShare.Numerator) {
        ProbeBackoff = 1;
        return true;
    }
    ProbeWait = ProbeBackoff;
    ProbeBackoff = std::min(ProbeBackoff * 2, MaxProbeWait);
    return false;
}

TFramePlan TFramePlanner::AfterglowWhole(const TFramePlan& whole) {
    TFramePlan plan = whole;
    if (!LitFollowed || !LitKnown) return plan;
    // A probe is worth its copy only when the next frame could use what it
    // learns.
    if (ProbeWait > 0) --ProbeWait;
    else plan.Probe = HistoryFollowed;
    return plan;
}

bool TFramePlanner::HistoryCannotMatter(std::int32_t radius) {
    const TFrameRecorder::TFrame& now = RecorderOf->Current();
    Unrecorded.assign(now.Calls.size(), 0);
    for (std::size_t i = 0; i < now.Calls.size(); ++i) {
        const std::span<const TRect> boxes = now.BoxesOf(now.Calls[i]);
        if (std::all_of(boxes.begin(), boxes.end(),
                        [&](const TRect& b) { return History.InsideOneRecordedShape(Grown(b, radius)); }))
            continue;
        const bool clear = std::none_of(boxes.begin(), boxes.end(),
                                        [&](const TRect& b) { return History.MeetsRecords(Grown(b, radius)); });
        if (!clear) return false;
        Unrecorded[i] = 1;
    }
    return true;
}

bool TFramePlanner::UnrecordedStayOut(std::int32_t radius) const {
    const TFrameRecorder::TFrame& now = RecorderOf->Current();
    for (std::size_t i = 0; i < now.Calls.size(); ++i) {
        if (!Unrecorded[i]) continue;
        const std::span<const TRect> boxes = now.BoxesOf(now.Calls[i]);
        if (std::any_of(boxes.begin(), boxes.end(), [&](const TRect& b) { return Redrawn.Touches(Grown(b, radius)); }))
            return false;
    }
    return true;
}

void TFramePlanner::StartWhole(TCanvas& canvas, const TFrameSettings& settings) {
    const bool drawnKnown = Buffer == TBuffer::Drawn;
    ClearedKnown = settings.StartsBlack && drawnKnown;
    if (settings.StartsBlack) {
        if (!drawnKnown) {
            canvas.FillBlack({0, 0, Width, Height});
        } else {
            for (const TRect& box : DrawnNow.Boxes()) {
                const TRect inside = Intersection(box, {0, 0, Width, Height});
                if (inside.Left < inside.Right && inside.Top < inside.Bottom) canvas.FillBlack(inside);
            }
        }
        std::swap(Cleared, DrawnNow);  // kept for ChangedArea; no allocation
    }
    DrawnNow.Clear();
    Buffer = TBuffer::Unknown;  // until everything this frame draws is noted
}

std::optional<std::span<const TRect>> TFramePlanner::StartAfterglow(bool inPart) {
    LitFollowed = inPart;
    // The fade changes the buffer: what is known of it holds again only
    // once the frame is finished.
    Buffer = TBuffer::Unknown;
    if (!inPart) return std::nullopt;
    // Black outside DrawnNow, or after a frame drawn in part or one that
    // did not finish, lit anywhere.
    LitKnown = BufferBefore == TBuffer::Drawn || BufferBefore == TBuffer::Recorded;
    Lit.Start(LitKnown ? &DrawnNow : nullptr);
    if (!LitKnown) return std::nullopt;
    return Lit.Runs();
}

void TFramePlanner::Faded(std::span<const TRect> rects) {
    if (LitFollowed) Lit.Changed(rects);
}

void TFramePlanner::NoteCleared(const TRect& box) {
    if (LitFollowed) Lit.Changed(std::span<const TRect>(&box, 1));
}

TGlowArea TFramePlanner::GlowArea(const TFrameSettings& settings) {
    // After a black start every pixel outside the drawn area is black.
    if (settings.StartsBlack) return TGlowArea::Near(DrawnNow);
    if (!LitFollowed) return {};
    Lit.Drew(DrawnNow.Boxes());
    Lit.BlurArea(settings.GlowRadius);
    return TGlowArea::RecordedIn(Lit.BlurRows(), Lit.BlurColumns());
}

void TFramePlanner::FinishAfterglow(const TFramePlan& plan, const TFrameSettings& settings,
                                    const TPixelSurface& surface) {
    Lit.Drew(DrawnNow.Boxes());
    if (settings.Glow) {
        Lit.Changed(History.BlurredRows());
        Lit.ChangedColumns(History.BlurredColumns());
    }
    Lit.Settle(surface);
    DrawnNow.Clear();
    Lit.LitInto(DrawnNow);
    Buffer = plan.Kind == TFrameKind::Replayed ? TBuffer::Recorded : TBuffer::Drawn;
    // What the host was given last is the frame before, unless that frame
    // did not finish or there was none.
    PartChanged.Clear();
    if (plan.Probe) {
        FinishProbe(surface);
        for (const TRect& r : ReallyRuns) PartChanged.Add(r);
    } else {
        Lit.ChangedInto(PartChanged);
    }
    ChangeKnown = BufferBefore == TBuffer::Unknown ? TChangeKnown::No : TChangeKnown::InPart;
}

void TFramePlanner::FinishProbe(const TPixelSurface& surface) {
    Really.Clear();
    Mirror.TakeChanges(surface, KeptRuns, Really);
    // Tiles that were not lit held only black.
    Lit.NewlyLitRuns(ReallyRuns);
    for (const TRect& r : ReallyRuns) Really.Add(r);
    Really.Runs(ReallyRuns);
    ReallyKnown = true;
}

void TFramePlanner::FinishFadedInPart(const TPixelSurface& surface) {
    Really.Clear();
    Mirror.TakeChanges(surface, InnerRuns, Really);
    Really.Runs(ReallyRuns);
    ReallyKnown = true;
    // What is lit changes only where the frame changed.
    Lit.Drew(ReallyRuns);
    Lit.Settle(surface);
    DrawnNow.Clear();
    Lit.LitInto(DrawnNow);
    Buffer = TBuffer::Recorded;
    PartChanged.Clear();
    for (const TRect& r : ReallyRuns) PartChanged.Add(r);
    ChangeKnown = TChangeKnown::InPart;
}

void TFramePlanner::KeepLit(const TPixelSurface& surface) {
    // Settle changes the lit runs: the probe compares those of the start.
    // The mirror starts again from them, whatever it held.
    const std::span<const TRect> lit = Lit.Runs();
    KeptRuns.assign(lit.begin(), lit.end());
    Mirror.Forget();
    Mirror.Hold(surface, KeptRuns);
}

void TFramePlanner::Finished(const TFramePlan& plan, const TFrameSettings& settings, const TPixelSurface& surface) {
    switch (plan.Kind) {
        case TFrameKind::FaceDrawn:
        case TFrameKind::Replayed:
            if (!settings.StartsBlack && LitFollowed) {
                FinishAfterglow(plan, settings, surface);
                break;
            }
            if (settings.StartsBlack) {
                Buffer = plan.Kind == TFrameKind::Replayed ? TBuffer::Recorded : TBuffer::Drawn;
            } else {
                DrawnNow.Clear();
                Buffer = TBuffer::Unknown;
            }
            ChangeKnown = ClearedKnown ? TChangeKnown::Whole : TChangeKnown::No;
            break;
        case TFrameKind::Unchanged:
            Buffer = BufferBefore;  // the same pixels
            PartChanged.Clear();
            ChangeKnown = TChangeKnown::InPart;
            if (!settings.StartsBlack) {
                ReallyRuns.clear();
                ReallyKnown = true;
            }
            break;
        case TFrameKind::FadedInPart: FinishFadedInPart(surface); break;
        case TFrameKind::InPart:
            // Where the frame holds lit pixels is no longer known: the next
            // frame drawn whole clears all of it.
            DrawnNow.Clear();
            Buffer = TBuffer::InPart;
            PartChanged.Clear();
            for (const TRect& r : InnerRuns) PartChanged.Add(r);
            ChangeKnown = TChangeKnown::InPart;
            break;
        case TFrameKind::LitPart: break;  // never planned
    }
    if (plan.Kind != TFrameKind::FaceDrawn) LastSettings = settings;
    const bool whole = plan.Kind == TFrameKind::FaceDrawn || plan.Kind == TFrameKind::Replayed;
    Last = whole && LitFollowed && LitKnown ? TFrameKind::LitPart : plan.Kind;
    Probed = plan.Probe;
}

void TFramePlanner::KeepRing(const TFramePlan& plan, const TPixelSurface& surface) {
    // With afterglow the mirror holds what it held of Redrawn already.
    if (plan.Kind == TFrameKind::FadedInPart) Mirror.Hold(surface, Runs);
    else Kept.KeepAndClear(surface, RingRuns);
}

void TFramePlanner::PutBackRing(const TFramePlan& plan, const TPixelSurface& surface) const {
    if (plan.Kind == TFrameKind::FadedInPart) Mirror.PutBack(surface, RingRuns);
    else Kept.PutBack(surface, RingRuns);
}

bool TFramePlanner::ChangedArea(TDrawnArea& into) const {
    switch (ChangeKnown) {
        case TChangeKnown::No: return false;
        case TChangeKnown::InPart:
            for (const TRect& box : PartChanged.Boxes()) into.Add(box);
            return true;
        case TChangeKnown::Whole:
            for (const TDrawnArea* area : {&Cleared, &DrawnNow})
                for (const TRect& box : area->Boxes()) into.Add(box);
            return true;
    }
    return false;
}

}  // namespace lumenface
