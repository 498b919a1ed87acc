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
// tests/native/FrameUpdateTest.cpp, whose frames drawn through this equal
// those a face draws directly.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Canvas.h"
#include "DrawnArea.h"
#include "Types.h"

namespace lumenface {

class TFrameRecorder final : public TCanvas {
public:
    enum class TKind : std::uint8_t {
        SaveState, RestoreState, CreateBrush, CreatePen, Select, Delete,
        TextColor, BkColor, BkMode, Flush,
        Ellipse, Text, Polygon, FillBlack,
    };
    struct TCall {
        TKind Kind;
        // The call's numbers: a rectangle (Ellipse, FillBlack), a point
        // (Text), a colour or mode (A), an object (A, as Canonical gives
        // it); for a polygon its colour (A), factor (B) and whether it is
        // Movable (C).
        std::int64_t A = 0, B = 0, C = 0, D = 0;
        // A polygon's points, a text's bytes: into the frame's shared lists.
        std::size_t First = 0, Count = 0;
        // Drawing calls: the boxes the call may change, into Boxes.
        std::size_t BoxFirst = 0, BoxCount = 0;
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
    static bool Movable(const TCall& call) { return call.Kind == TKind::Polygon && call.C != 0; }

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
    TCanvasObject Made(TCanvasObject object, TKind kind, COLORREF color);
    TCall& Add(TKind kind, std::int64_t a = 0, std::int64_t b = 0, std::int64_t c = 0, std::int64_t d = 0);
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
        const TCall& c = frame.Calls[i];
        switch (c.Kind) {
            case TKind::SaveState: Target.SaveState(); break;
            case TKind::RestoreState: Target.RestoreState(); break;
            case TKind::CreateBrush: ReplayHandles.push_back(Target.CreateSolidBrush(static_cast<COLORREF>(c.A))); break;
            case TKind::CreatePen: ReplayHandles.push_back(Target.CreatePen(static_cast<COLORREF>(c.A))); break;
            case TKind::Select: Target.SelectObject(object(c.A)); break;
            case TKind::Delete: Target.DeleteObject(object(c.A)); break;
            case TKind::TextColor: Target.SetTextColor(static_cast<COLORREF>(c.A)); break;
            case TKind::BkColor: Target.SetBkColor(static_cast<COLORREF>(c.A)); break;
            case TKind::BkMode: Target.SetBkMode(static_cast<TBkMode>(c.A)); break;
            case TKind::Flush: Target.Flush(); break;
            default:
                if (!draw(i)) break;
                if (c.Kind == TKind::Ellipse)
                    Target.Ellipse({static_cast<std::int32_t>(c.A), static_cast<std::int32_t>(c.B),
                                    static_cast<std::int32_t>(c.C), static_cast<std::int32_t>(c.D)});
                else if (c.Kind == TKind::FillBlack)
                    Target.FillBlack({static_cast<std::int32_t>(c.A), static_cast<std::int32_t>(c.B),
                                      static_cast<std::int32_t>(c.C), static_cast<std::int32_t>(c.D)});
                else if (c.Kind == TKind::Text)
                    Target.TextOut(static_cast<std::int32_t>(c.A), static_cast<std::int32_t>(c.B),
                                   std::string_view(frame.Text).substr(c.First, c.Count));
                else
                    fill(c, frame.Points.data() + c.First, static_cast<std::int32_t>(c.Count),
                         static_cast<COLORREF>(c.A), static_cast<std::int32_t>(c.B));
                break;
        }
    }
}

}  // namespace lumenface
