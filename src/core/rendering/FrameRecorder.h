// A canvas that takes down a face's drawing instead of doing it: the calls
// that set state (objects, colours, modes, saved states) go through to the
// real canvas as they come, so measuring text sees the face's font; the
// calls that change pixels are kept with the box each would draw in. The
// renderer then compares the frame's calls with the last frame's, and plays
// back onto the real canvas every state call and only the drawing calls it
// chooses.
//
// Plain rule: playing back every call gives the same pixels as the face
// drawing straight onto the canvas, and two frames whose calls are the same
// outside a middle stretch, with the same state calls in it, differ only
// inside the boxes of that stretch's drawing calls. Held there by
// tests/core/rendering/FrameRecorderTest.cpp (a table of frames and where
// they differ, playback against drawing straight onto the canvas) and by
// the twin check (tests/common/TwinFrameChecks.h), whose frames drawn
// through this equal those a face draws directly.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "Canvas.h"
#include "DrawnArea.h"
#include "Types.h"

namespace lumenface {

// A visitor made of lambdas, one for each type.
template <typename... TFns>
struct TOverloaded : TFns... {
    using TFns::operator()...;
};
template <typename... TFns>
TOverloaded(TFns...) -> TOverloaded<TFns...>;

class TFrameRecorder final : public TCanvas {
public:
    // The calls, one type each. Objects made while taking down a frame are
    // named by Canonical; a text's bytes and a polygon's points lie in the
    // frame's shared lists, at [First, First + Count).
    struct TSaveState {
        friend bool operator==(const TSaveState&, const TSaveState&) = default;
    };
    struct TRestoreState {
        friend bool operator==(const TRestoreState&, const TRestoreState&) = default;
    };
    struct TCreateBrush {
        COLORREF Color;
        friend bool operator==(const TCreateBrush&, const TCreateBrush&) = default;
    };
    struct TCreatePen {
        COLORREF Color;
        friend bool operator==(const TCreatePen&, const TCreatePen&) = default;
    };
    struct TSelect {
        std::int64_t Object;
        friend bool operator==(const TSelect&, const TSelect&) = default;
    };
    struct TDelete {
        std::int64_t Object;
        friend bool operator==(const TDelete&, const TDelete&) = default;
    };
    struct TTextColor {
        COLORREF Color;
        friend bool operator==(const TTextColor&, const TTextColor&) = default;
    };
    struct TBkColor {
        COLORREF Color;
        friend bool operator==(const TBkColor&, const TBkColor&) = default;
    };
    struct TSetBkMode {
        TBkMode Mode;
        friend bool operator==(const TSetBkMode&, const TSetBkMode&) = default;
    };
    struct TFlush {
        friend bool operator==(const TFlush&, const TFlush&) = default;
    };
    // The drawing calls.
    struct TEllipse {
        TRect Bounds;
        friend bool operator==(const TEllipse&, const TEllipse&) = default;
    };
    struct TFillBlack {
        TRect Rect;
        friend bool operator==(const TFillBlack&, const TFillBlack&) = default;
    };
    struct TText {
        std::int32_t X, Y;
        std::size_t First, Count;
    };
    struct TPolygon {
        COLORREF Color;
        std::int32_t Factor;
        // Its points all lie within MovableLimit: it can be filled in pieces.
        bool Movable;
        std::size_t First, Count;
    };
    using TWhat = std::variant<TSaveState, TRestoreState, TCreateBrush, TCreatePen, TSelect, TDelete, TTextColor,
                               TBkColor, TSetBkMode, TFlush, TEllipse, TFillBlack, TText, TPolygon>;
    struct TCall {
        TWhat What;
        // Drawing calls: the boxes the call may change, into the frame's Boxes.
        std::size_t BoxFirst = 0, BoxCount = 0;
        bool Draws() const {
            return std::holds_alternative<TEllipse>(What) || std::holds_alternative<TFillBlack>(What) ||
                   std::holds_alternative<TText>(What) || std::holds_alternative<TPolygon>(What);
        }
    };
    // One frame's calls.
    struct TFrame {
        std::vector<TCall> Calls;
        std::vector<TPoint> Points;
        std::string Text;
        std::vector<TRect> Boxes;
        void Clear();
        std::span<const TRect> BoxesOf(const TCall& call) const {
            return {Boxes.data() + call.BoxFirst, call.BoxCount};
        }
    };
    // Where two frames' calls differ: [First, OldEnd) of the old and
    // [First, NewEnd) of the new frame, the rest alike in order. Comparable
    // when the state calls in both stretches are the same, so every call
    // after them draws with the same state.
    struct TChange {
        bool Comparable = false;
        std::size_t First = 0, OldEnd = 0, NewEnd = 0;
    };

    // A polygon whose points all lie within MovableLimit can be moved by a
    // frame's width without overflow, and so filled in pieces.
    static constexpr std::int64_t MovableLimit = std::int64_t{1} << 29;
    static bool Movable(const TCall& call) {
        const TPolygon* polygon = std::get_if<TPolygon>(&call.What);
        return polygon != nullptr && polygon->Movable;
    }

    explicit TFrameRecorder(TCanvas& target);

    // Starts taking down a new frame, Current(); the last one becomes
    // Previous(), for Compare.
    void Begin();
    const TFrame& Current() const { return Frames[Now]; }
    const TFrame& Previous() const { return Frames[1 - Now]; }
    // False when the face made a font while drawing (it may delete it before
    // playback) or the canvas could not tell where a call draws; then the
    // frame must be drawn by the face itself.
    bool Replayable() const { return CanReplay; }
    TChange Compare() const;

    // A polygon fill of the frame buffer (FillPolygon's arguments).
    void AddPolygon(const TPoint* points, std::int32_t count, COLORREF color, std::int32_t factor);

    // Plays the current frame back onto the target: every state call, and the
    // drawing calls i with draw(i) true. Polygons go to fill(call, points,
    // count, colour, factor).
    template <typename TDraw, typename TFill>
    void Replay(TDraw draw, TFill fill);

    // TCanvas: state calls go through and are kept; drawing calls are kept.
    TPixelSurface Surface() override { return Target.Surface(); }
    void SaveState() override;
    void RestoreState() override;
    TCanvasObject CreateFont(const TFontDesc& desc) override;
    TCanvasObject CreateSolidBrush(COLORREF color) override;
    TCanvasObject CreatePen(COLORREF color) override;
    TCanvasObject SelectObject(TCanvasObject object) override;
    void DeleteObject(TCanvasObject object) override;
    void SetTextColor(COLORREF color) override;
    void SetBkColor(COLORREF color) override;
    void SetBkMode(TBkMode mode) override;
    TSize TextExtent(std::string_view text) override { return Target.TextExtent(text); }
    void TextOut(std::int32_t x, std::int32_t y, std::string_view text) override;
    void Ellipse(const TRect& bounds) override;
    void FillBlack(const TRect& rect) override;
    void Flush() override;
    void CopyTo(TCopyTarget target, std::int32_t x, std::int32_t y) override { Target.CopyTo(target, x, y); }

private:
    // Objects made while taking down a frame are named by the order they
    // were made in (tagged), so the same calls compare equal from frame to
    // frame whatever handles the canvas gives out; others keep their handle.
    static constexpr std::int64_t MadeTag = std::int64_t{1} << 62;
    std::int64_t Canonical(TCanvasObject object) const;
    TCanvasObject Made(TCanvasObject object, TWhat what);
    TCall& Add(TWhat what);
    void AddBox(TCall& call, const TRect& box);
    TFrame& Frame() { return Frames[Now]; }

    TCanvas& Target;
    TFrame Frames[2];
    int Now = 0;
    bool CanReplay = true;
    // Handles made in this frame, by canonical number - MadeTag; and the ones
    // playback made in their place.
    std::vector<TCanvasObject> MadeHandles;
    std::vector<TCanvasObject> ReplayHandles;
    TDrawnArea Strips;  // a polygon's boxes
};

template <typename TDraw, typename TFill>
void TFrameRecorder::Replay(TDraw draw, TFill fill) {
    const TFrame& frame = Current();
    ReplayHandles.clear();
    const auto object = [&](std::int64_t canonical) {
        if (canonical < MadeTag) return static_cast<TCanvasObject>(canonical);
        return ReplayHandles[static_cast<std::size_t>(canonical - MadeTag)];
    };
    for (std::size_t i = 0; i < frame.Calls.size(); ++i) {
        const TCall& call = frame.Calls[i];
        if (call.Draws() && !draw(i)) continue;
        std::visit(TOverloaded{
                       [&](const TSaveState&) { Target.SaveState(); },
                       [&](const TRestoreState&) { Target.RestoreState(); },
                       [&](const TCreateBrush& c) { ReplayHandles.push_back(Target.CreateSolidBrush(c.Color)); },
                       [&](const TCreatePen& c) { ReplayHandles.push_back(Target.CreatePen(c.Color)); },
                       [&](const TSelect& c) { Target.SelectObject(object(c.Object)); },
                       [&](const TDelete& c) { Target.DeleteObject(object(c.Object)); },
                       [&](const TTextColor& c) { Target.SetTextColor(c.Color); },
                       [&](const TBkColor& c) { Target.SetBkColor(c.Color); },
                       [&](const TSetBkMode& c) { Target.SetBkMode(c.Mode); },
                       [&](const TFlush&) { Target.Flush(); },
                       [&](const TEllipse& c) { Target.Ellipse(c.Bounds); },
                       [&](const TFillBlack& c) { Target.FillBlack(c.Rect); },
                       [&](const TText& c) { Target.TextOut(c.X, c.Y, std::string_view(frame.Text).substr(c.First, c.Count)); },
                       [&](const TPolygon& c) {
                           fill(call, frame.Points.data() + c.First, static_cast<std::int32_t>(c.Count), c.Color, c.Factor);
                       },
                   },
                   call.What);
    }
}

}  // namespace lumenface
