// The frame plan: how each frame is drawn. The planner owns what lets a
// frame be drawn only where it changed (the recorder of the face's canvas
// calls, the changed and redrawn tile sets, the rule for when the glow's
// area cannot matter, the history's changes followed after their warm-up)
// and where the frame buffer may hold non-black pixels. Paint asks it for a
// plan, draws what the plan says, and tells it the frame was drawn.
//
// Plain rule: every pixel comes out as the face drawing the whole frame
// onto the canvas would leave it, and ChangedArea holds every pixel that
// changed. Held there by the twin check (tests/common/TwinFrameChecks.h),
// which compares every frame with a renderer that draws whole and checks
// the changed area, on the core's fake canvas, the cairo canvas and the
// GDI canvas; and by tests/core/rendering/ChangedAreaTest.cpp.
//
// The tiles of the changed calls' boxes (old and new), grown by the blur's
// reach, are Changed: the pixels that may differ. Those grown once more
// are Redrawn: what the blur of Changed reads. Both take in the boxes of
// every call other than a movable polygon that draws in them, so such calls
// are played back whole; movable polygons are filled within the tiles only.
// Redrawn is cleared, drawn, blurred and drawn sharp again within Changed;
// the ring of Redrawn outside Changed gets its pixels back. Tiles farther
// than the blur's reach from every drawing call's box are black before and
// after: they are neither cleared nor kept, nor named changed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "Canvas.h"
#include "DrawnArea.h"
#include "FrameRecorder.h"
#include "HistoryChanges.h"
#include "KeptPixels.h"
#include "LitTiles.h"
#include "RegionHistory.h"
#include "TileMirror.h"
#include "TileSet.h"
#include "Types.h"

namespace lumenface {

enum class TFrameKind : std::uint8_t {
    FaceDrawn,  // the face draws the whole frame itself
    Replayed,   // the recorded calls are played back over the whole frame
    Unchanged,  // the same calls as the last frame, which the buffer holds
    InPart,     // drawn again only in tiles
    // With afterglow: drawn or played back whole, faded and blurred only
    // over the tiles where the buffer may be lit.
    LitPart,
    // With afterglow: faded, played back, blurred and drawn sharp again in
    // tiles only, near where the frame before really changed.
    FadedInPart,
};

// How the tiles of a frame drawn in part are blurred.
enum class TTileBlur : std::uint8_t {
    None,      // no glow
    Recorded,  // the history's area within the tiles
    Whole,     // all of the tiles, as if recorded: the history cannot matter
};

struct TFramePlan {
    TFrameKind Kind = TFrameKind::FaceDrawn;
    // The rest is for a frame drawn in part, valid until the next plan.
    // Redrawn as runs: played back and blurred.
    std::span<const TRect> Tiles;
    // Changed as runs: where the frame may differ from the last, drawn
    // sharp again on the blur. A frame that starts black clears them first
    // (the ring is cleared as it is kept, KeepRing; the rest is black).
    std::span<const TRect> Changed;
    // Changed with the blur's reach above and below, along columns with x
    // and y exchanged: what the column pass works on.
    std::span<const TRect> Columns;
    // Per recorded call, whether it is played back whole within Tiles, and
    // within Changed; movable polygons are filled within the runs instead.
    std::span<const std::uint8_t> WholeInTiles, WholeInChanged;
    TTileBlur Blur = TTileBlur::None;
    // With afterglow, a frame drawn whole that keeps the tiles that may be
    // lit before its fade, to learn which it really changed (KeepLit).
    bool Probe = false;
};

// What a frame is drawn with.
struct TFrameSettings {
    std::int32_t GlowRadius = 0;
    bool Glow = false;         // Glow > 0, even when the radius is 0
    bool StartsBlack = true;   // no afterglow
    bool operator==(const TFrameSettings&) const = default;
};

class TFramePlanner {
public:
    TFramePlanner(std::int32_t width, std::int32_t height, TRegionHistory& history);

    // The face's calls for this frame, into the recorder: draw() runs with
    // the recorder in place of `canvas` (the renderer's MemDC), and `canvas`
    // is put back when it returns or throws.
    template <typename TDraw>
    void Capture(std::unique_ptr<TCanvas>& canvas, TDraw draw);
    bool Capturing() const { return IsCapturing; }
    TFrameRecorder& Recorder() { return *RecorderOf; }

    // Every frame starts here, before Capture: until Finished, the frame
    // counts as not drawn to the end.
    void BeginFrame();
    // A frame the face draws itself, not taken down.
    TFramePlan PlanFaceDrawn();
    // A frame taken down by Capture.
    TFramePlan PlanRecorded(const TFrameSettings& settings);
    // The frame was drawn to the end as planned into `surface`, what it drew
    // through the canvas taken into Drawn().
    void Finished(const TFramePlan& plan, const TFrameSettings& settings, const TPixelSurface& surface);

    // Frames with afterglow, before the fade: where the buffer may be lit
    // (none when it is not known). With `inPart` off the frame is drawn the
    // plain way, every pixel of the history faded and blurred.
    std::optional<std::span<const TRect>> StartAfterglow(bool inPart);
    // The fade dimmed these rectangles.
    void Faded(std::span<const TRect> rects);
    // A black fill the face made in the box; with afterglow it darkens
    // pixels that were lit.
    void NoteCleared(const TRect& box);
    // Where a frame drawn whole blurs, after its first pass: near what it
    // drew for a frame that started black, near what may be lit with
    // afterglow.
    TGlowArea GlowArea(const TFrameSettings& settings);

    // Frames drawn whole. StartWhole makes a frame that starts black black:
    // only the boxes the last frame drew in when they are known, the whole
    // frame otherwise. Drawn() is where this frame may hold non-black pixels
    // (complete once Finished).
    void StartWhole(TCanvas& canvas, const TFrameSettings& settings);
    TDrawnArea& Drawn() { return DrawnNow; }

    // Frames drawn in part: the pixels of the ring (Redrawn outside Changed)
    // kept before the frame is drawn, and put back after; a frame that starts
    // black clears them as it keeps them. With afterglow the mirror holds all
    // of Redrawn, to compare Changed with when the frame finishes; it copies
    // in only the tiles it did not hold yet.
    void KeepRing(const TFramePlan& plan, const TPixelSurface& surface);
    void PutBackRing(const TFramePlan& plan, const TPixelSurface& surface) const;
    // A probe (TFramePlan::Probe), before the fade: the mirror holds the
    // tiles that may be lit, to be compared when it finishes.
    void KeepLit(const TPixelSurface& surface);

    // After a frame: whether the boxes where it may differ from the frame
    // before are known; when they are, adds them to `into` (for a frame
    // drawn in part the tiles drawn again; otherwise the boxes the frame
    // before drew in, which the black start cleared, and those this frame
    // drew in, every other pixel black in both; with afterglow the tiles it
    // changed). Not known after the first frame, a frame that did not
    // finish or the one after it, a frame that starts black drawn whole
    // after one drawn in part, or a frame with afterglow drawn the plain
    // way or the one after it.
    bool ChangedArea(TDrawnArea& into) const;
    // How the last frame that was drawn to the end was drawn, and whether it
    // was a probe (TFramePlan::Probe).
    TFrameKind LastKind() const { return Last; }
    bool LastProbed() const { return Probed; }

private:
    // After a frame with afterglow drawn whole: the tiles it changed read
    // again, and what is lit kept as the drawn area.
    void FinishAfterglow(const TFramePlan& plan, const TFrameSettings& settings, const TPixelSurface& surface);
    // After a frame with afterglow drawn in part: the tiles it really
    // changed, and what is lit read again within them.
    void FinishFadedInPart(const TPixelSurface& surface);
    // After a probe: the tiles that were lit and changed, and those that were
    // black and are lit now, into Really.
    void FinishProbe(const TPixelSurface& surface);
    // Whether a frame with afterglow may be drawn in part: the frame before
    // finished with what it really changed known, the calls compared, and
    // where the history changed followed for both.
    bool MayFadeInPart(const TFrameSettings& settings);
    // With afterglow, whether drawing Redrawn costs clearly less than the
    // tiles that may be lit; when not, the probes back off.
    bool FadingInPartPays();
    TFramePlan AfterglowWhole(const TFramePlan& whole);
    // What the planner knows of the frame buffer.
    enum class TBuffer : std::uint8_t {
        Unknown,   // any pixel may be lit
        Drawn,     // black outside DrawnNow
        Recorded,  // black outside DrawnNow, and the recorder's last frame drawn to the end
        InPart,    // the recorder's last frame drawn to the end; where it is lit is not known
    };
    // Whether the frame may be drawn in part at all, and where the history
    // changed (HistoryChanged) when the blur needs it.
    bool MayDrawInPart(const TFrameSettings& settings);
    // The tiles for the change, and the calls drawn whole in each; false
    // when nothing changed.
    bool MarkChanges(const TFrameRecorder::TChange& change, const TFrameSettings& settings);
    // The runs of a frame drawn in part: the tiles within the blur's reach
    // of a drawing call's box (this frame's, or a changed one of the last)
    // are the only ones of Redrawn that may hold light before or after it,
    // so the only ones cleared, kept in the ring and named changed. With
    // afterglow: all of Redrawn's ring and of Changed.
    void MarkRuns(const TFrameRecorder::TChange& change, const TFrameSettings& settings);
    TFramePlan InPartPlan(const TFrameSettings& settings) const;
    // Whether the glow of this frame's drawing comes out the same whatever
    // the recorded area is, within any tiles that keep clear of the calls
    // marked in Unrecorded: each drawing call lies, grown by the radius,
    // inside a shape recorded for this frame, or, grown by the radius too,
    // clear of everything recorded (marked). When the last frame's drawing
    // was so too, its calls clear of the history are the same calls, and
    // the history changed nowhere near what either frame drew.
    bool HistoryCannotMatter(std::int32_t radius);
    // Whether the calls marked in Unrecorded keep out of Redrawn by the radius.
    bool UnrecordedStayOut(std::int32_t radius) const;
    std::int32_t Width, Height;
    TRegionHistory& History;
    TBuffer Buffer = TBuffer::Unknown;
    TBuffer BufferBefore = TBuffer::Unknown;  // at the start of this frame
    TFrameSettings LastSettings;  // of the recorder's last frame drawn to the end
    // What ChangedArea knows of the last frame: nothing, the boxes cleared
    // and drawn, or the tiles drawn again (PartChanged).
    enum class TChangeKnown : std::uint8_t { No, Whole, InPart };
    TChangeKnown ChangeKnown = TChangeKnown::No;
    bool ClearedKnown = false;  // this frame's black start cleared only Cleared
    TDrawnArea PartChanged;
    TFrameKind Last = TFrameKind::FaceDrawn;
    bool Probed = false;

    // The recorder is RecorderCanvas's; while the face draws, it is the
    // renderer's MemDC and RecorderCanvas holds the real canvas.
    std::unique_ptr<TCanvas> RecorderCanvas;
    TFrameRecorder* RecorderOf = nullptr;
    bool IsCapturing = false;

    // The glow's area: whether it could not matter for this frame and the
    // last (HistoryCannotMatter), and frames to go before it is asked again
    // after it failed within a frame.
    bool HistoryFree = false;
    std::int32_t HistoryFreePause = 0;
    std::vector<std::uint8_t> Unrecorded;
    // Where the history changed (the warm-up over), when followed.
    THistoryChanges Followed;
    std::vector<TRect> HistoryChanged;

    TTileSet Changed;  // where this frame differs from the last
    TTileSet Redrawn;  // where it is drawn again: Changed, and the glow's input around it
    TTileSet Columns;  // what the blur's column pass works on
    TTileSet NearCalls;  // within the blur's reach of a drawing call's box
    TTileSet ToClear;    // Redrawn within NearCalls
    std::vector<std::uint8_t> InChanged, InRedrawn;  // the calls drawn whole in each
    std::vector<TRect> Runs, InnerRuns, ColumnRuns, RingRuns;

    // Where the frame buffer may be lit (complete in Buffer Drawn or
    // Recorded), and what the last black start cleared.
    TDrawnArea DrawnNow;
    TDrawnArea Cleared;
    // With afterglow: where the buffer may be lit, tile by tile, followed
    // through this frame (LitFollowed) from a known start (LitKnown).
    TLitTiles Lit;
    bool LitFollowed = false;
    bool LitKnown = false;
    // With afterglow: the tiles the last frame really changed (Really, when
    // ReallyKnown); the buffer's pixels for the comparison (Mirror: a
    // probe's KeptRuns and then each Redrawn, equal to the buffer from the
    // probe on while every frame learns what it really changed);
    // where the history changed one frame before (for the fade, which
    // works on the union as it was then).
    TTileSet Really;
    bool ReallyKnown = false, ReallyKnownBefore = false;
    TTileMirror Mirror;
    std::vector<TRect> KeptRuns, ReallyRuns, HistoryChangedBefore;
    // The ring of a frame that starts black, kept while it is drawn.
    TKeptPixels Kept;
    bool HistoryFollowed = false;  // in the last frame with afterglow
    // Frames drawn whole to go before the next probe, and the wait after the
    // next probe that does not lead to frames drawn in part.
    std::int32_t ProbeWait = 0, ProbeBackoff = 1;
    static constexpr std::int32_t MaxProbeWait = 32;
    // Frames with afterglow are drawn in part while Redrawn holds at most
    // this share of the tiles that may be lit. Measured on the analog face
    // at 3840 x 2160, the frame alone: at glow 25 and afterglow 50 (Redrawn
    // mostly 0.7-0.9 of what is lit) drawing in part up to 9/10 costs 0.65
    // of drawing up to 3/4; at glow and afterglow 100 no more; the X server
    // copies only the tiles that really changed besides.
    static constexpr struct {
        std::int64_t Numerator, Denominator;
    } FadedInPartShare{9, 10};
};

template <typename TDraw>
void TFramePlanner::Capture(std::unique_ptr<TCanvas>& canvas, TDraw draw) {
    if (!RecorderOf) {
        auto recorder = std::make_unique<TFrameRecorder>(*canvas);
        RecorderOf = recorder.get();
        RecorderCanvas = std::move(recorder);
    }
    RecorderOf->Begin();
    struct TSwap {
        TFramePlanner& P;
        std::unique_ptr<TCanvas>& Canvas;
        TSwap(TFramePlanner& p, std::unique_ptr<TCanvas>& canvas) : P(p), Canvas(canvas) {
            std::swap(Canvas, P.RecorderCanvas);
            P.IsCapturing = true;
        }
        ~TSwap() {
            P.IsCapturing = false;
            std::swap(Canvas, P.RecorderCanvas);
        }
    } swap(*this, canvas);
    draw();
}

}  // namespace lumenface
