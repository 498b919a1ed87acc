// The drawing port on cairo: an RGB24 image surface over the frame buffer's
// pixels (cairo's RGB24 is 0x00RRGGBB, the frame buffer's order), its own or
// memory its maker lends it (an image a host puts on the screen), with
// GDI's meaning for fonts (CairoFont.h), text cells, background modes and
// ellipses.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CairoFont.h"
#include "CairoHandles.h"
#include "Canvas.h"
#include "Types.h"

namespace lumenface {

class TCairoCanvas : public TCanvas {
public:
    // Raises EOSError (code 0) for a negative size or when cairo cannot make
    // the surface or the stock font; its SystemText() is cairo's reason.
    TCairoCanvas(std::int32_t width, std::int32_t height);
    // Draws over the caller's pixels (width * height, Stride = Width), which
    // outlive the canvas; they are not cleared. Raises as above, and for
    // null pixels.
    TCairoCanvas(std::int32_t width, std::int32_t height, std::uint32_t* pixels);
    ~TCairoCanvas() override;
    TCairoCanvas(const TCairoCanvas&) = delete;
    TCairoCanvas& operator=(const TCairoCanvas&) = delete;

    TPixelSurface Surface() override;

    void SaveState() override;
    void RestoreState() override;

    TCanvasObject CreateFont(const TFontDesc& desc) override;
    TCanvasObject CreateSolidBrush(COLORREF color) override;
    TCanvasObject CreatePen(COLORREF color) override;
    TCanvasObject SelectObject(TCanvasObject object) override;
    // Stock objects and objects still selected are not deleted (as in GDI).
    void DeleteObject(TCanvasObject object) override;

    void SetTextColor(COLORREF color) override;
    void SetBkColor(COLORREF color) override;
    void SetBkMode(TBkMode mode) override;

    TSize TextExtent(std::string_view text) override;
    void TextOut(std::int32_t x, std::int32_t y, std::string_view text) override;
    void Ellipse(const TRect& bounds) override;
    void FillBlack(const TRect& rect) override;
    bool TextBox(std::int32_t x, std::int32_t y, std::string_view text, TRect& box) override;
    bool EllipseBox(const TRect& bounds, TRect& box) override;
    bool PredictsDrawing() const override { return true; }
    void Flush() override;
    // The target is a TPixelSurface*: the frame is copied into it with its
    // top-left corner at (x, y), clipped to the target; a target that is the
    // canvas's own pixels at (0, 0) only has the drawing finished. A null
    // target raises EOSError with code 0.
    void CopyTo(TCopyTarget target, std::int32_t x, std::int32_t y) override;

    // The metrics of a font of this canvas (the selected one for 0).
    TFontMetrics FontMetrics(TCanvasObject font = 0) const;
    // The selected objects, for checks.
    TCanvasObject SelectedFont() const { return Current.Font; }
    TCanvasObject SelectedBrush() const { return Current.Brush; }
    TCanvasObject SelectedPen() const { return Current.Pen; }

    // Objects created and deleted through this canvas (stock objects not
    // counted): equal counts mean nothing leaked.
    std::int64_t ObjectsCreated = 0;
    std::int64_t ObjectsDeleted = 0;
    std::int64_t LiveObjects() const { return ObjectsCreated - ObjectsDeleted; }

private:
    enum class TKind { Font, Brush, Pen };
    // What TextOut of this run writes: the opaque cell (empty when
    // transparent) and the glyphs' ink with a pixel of margin for
    // antialiasing (empty without glyphs).
    struct TTextBoxes {
        TRect Cell{0, 0, 0, 0};
        TRect Ink{0, 0, 0, 0};
    };
    TTextBoxes TextBoxes(const TGlyphRun& run, std::int32_t x, std::int32_t y) const;
    struct TObject {
        TKind Kind = TKind::Brush;
        COLORREF Color = 0;                      // brush and pen
        std::shared_ptr<const TCairoFont> Font;  // font
        bool Stock = false;
    };
    struct TState {
        TCanvasObject Font;
        TCanvasObject Brush;
        TCanvasObject Pen;
        COLORREF TextColor;
        COLORREF BkColor;
        TBkMode BkMode;
    };

    TCanvasObject Add(TObject object);
    // CreateFont, saying why when the font cannot be made.
    TCanvasObject AddFont(const TFontDesc& desc, std::string& failure);
    const TObject* Find(TCanvasObject handle) const;
    const TCairoFont& SelectedFontData() const;
    COLORREF SelectedColor(TCanvasObject handle, COLORREF fallback) const;
    // Raw writes to the pixels, each inside a TRawWrite of the surface.
    void FillPixels(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                    std::uint32_t pixel);
    void ClearTopByte(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);

    // Makes the surface over Pixels and the stock objects.
    void Start();

    std::int32_t Width;
    std::int32_t Height;
    std::vector<std::uint32_t> OwnPixels;  // empty over the caller's pixels
    std::uint32_t* Pixels = nullptr;
    // Declared after the pixels they draw on and the context after its
    // surface, so each goes before what it uses.
    TCairoOwner<cairo_surface_t> CairoSurface;
    TCairoOwner<cairo_t> Cairo;
    std::map<TCanvasObject, TObject> Objects;
    // Nodes of deleted objects, reused by the next ones: a frame creates and
    // deletes a brush and a pen per colour, and allocates nothing for them.
    std::vector<std::map<TCanvasObject, TObject>::node_type> SpareNodes;
    // Reused from call to call: the ellipse's row spans and the text as drawn.
    std::vector<std::int64_t> SpanFirsts;
    std::vector<std::int64_t> SpanLasts;
    std::string DisplayText;
    TCanvasObject NextHandle = 1;
    TCanvasObject StockFont = 0;
    TCanvasObject StockBrush = 0;
    TCanvasObject StockPen = 0;
    TState Current{};
    std::vector<TState> Saved;
};

class TCairoCanvasFactory : public TCanvasFactory {
public:
    // Canvases made from now on draw over these pixels, which outlive them,
    // instead of their own; a canvas of another size than the memory's, or
    // memory whose Stride is not its Width, raises EOSError with code 0.
    // Null Bits: each canvas has its own pixels again.
    void LendMemory(const TPixelSurface& memory) { Lent = memory; }

    std::unique_ptr<TCanvas> CreateCanvas(std::int32_t width, std::int32_t height) override;

private:
    TPixelSurface Lent{};
};

}  // namespace lumenface
