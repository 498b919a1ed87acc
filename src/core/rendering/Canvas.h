// The drawing port: what the renderers ask of the platform's 2D library on the
// frame buffer. It mirrors the GDI operations they use (objects are created,
// selected, deselected and deleted by the caller), so the Windows backend is a
// thin shell over GDI and the native one reproduces GDI's meaning with cairo.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "DrawnArea.h"
#include "Types.h"

// windows.h maps CreateFont and TextOut to its A/W functions by macro; the
// port's methods keep their own names in every translation unit that sees
// this header after windows.h (Windows code calls CreateFontW / TextOutW).
#ifdef CreateFont
#undef CreateFont
#endif
#ifdef TextOut
#undef TextOut
#endif

namespace lumenface {

// A font, brush or pen of a canvas; 0 is none. Only the canvas that created a
// handle may use it.
using TCanvasObject = std::uintptr_t;

// A device context (or other target) that a finished frame is copied to.
// Opaque to the core: the host knows what it is.
using TCopyTarget = void*;

enum class TBkMode : int { Transparent = 1, Opaque = 2 };

// The LOGFONT fields the renderers set; everything else is 0.
struct TFontDesc {
    std::int32_t Height = 0;  // negative: character height; positive: cell height; 0: default
    std::int32_t Weight = 0;  // 0 normal, 700 bold
    std::uint8_t CharSet = 1; // DEFAULT_CHARSET
    std::string FaceName;     // UTF-8
};

class TCanvas {
public:
    virtual ~TCanvas() = default;

    // The frame buffer's pixels, Stride = Width; valid for the canvas's life.
    virtual TPixelSurface Surface() = 0;

    // SaveDC / RestoreDC(-1): font, colours, background mode, brush and pen.
    virtual void SaveState() = 0;
    virtual void RestoreState() = 0;

    // 0 when the object cannot be created.
    virtual TCanvasObject CreateFont(const TFontDesc& desc) = 0;
    virtual TCanvasObject CreateSolidBrush(COLORREF color) = 0;
    virtual TCanvasObject CreatePen(COLORREF color) = 0;  // solid, width 1
    // Selects a font, brush or pen and returns the previously selected one of
    // that kind (which may be the canvas's stock object).
    virtual TCanvasObject SelectObject(TCanvasObject object) = 0;
    virtual void DeleteObject(TCanvasObject object) = 0;

    virtual void SetTextColor(COLORREF color) = 0;
    virtual void SetBkColor(COLORREF color) = 0;
    virtual void SetBkMode(TBkMode mode) = 0;

    // Text is UTF-8. The extent is the text cell: width and ascent + descent.
    virtual TSize TextExtent(std::string_view text) = 0;
    // Draws with the top-left corner of the text cell at (x, y).
    virtual void TextOut(std::int32_t x, std::int32_t y, std::string_view text) = 0;

    // Filled with the selected brush, outlined with the selected pen, not
    // antialiased, inside the bounding rectangle (right and bottom exclusive).
    virtual void Ellipse(const TRect& bounds) = 0;

    // Every pixel of the rectangle becomes 0 (FillRect with the black stock brush).
    virtual void FillBlack(const TRect& rect) = 0;

    // Where TextOut(x, y, text) or Ellipse(bounds) would draw with the state
    // selected now: a box holding every pixel the call may change, without
    // drawing. False when the canvas cannot tell beforehand; a renderer then
    // draws each of its frames whole.
    virtual bool TextBox(std::int32_t x, std::int32_t y, std::string_view text, TRect& box);
    virtual bool EllipseBox(const TRect& bounds, TRect& box);
    // Whether both of the above can tell.
    virtual bool PredictsDrawing() const { return false; }

    // Everything drawn so far has reached the pixels (GdiFlush).
    virtual void Flush() = 0;

    // Copies the whole frame to the target with its top-left corner at (x, y).
    // Raises an operating-system error when the copy fails.
    virtual void CopyTo(TCopyTarget target, std::int32_t x, std::int32_t y) = 0;

    // Where drawing through this canvas may have made pixels non-black since
    // the last call (every drawing call but FillBlack notes its box), moved
    // into `into`.
    void TakeDrawnArea(TDrawnArea& into) { Drawn.MoveInto(into); }

protected:
    // Implementations call this with a box holding every pixel a drawing
    // call may have changed; it may be larger than the frame.
    void NoteDrawn(const TRect& box) { Drawn.Add(box); }

private:
    TDrawnArea Drawn;
};

// Makes the frame buffer of a renderer. Raises an operating-system error when
// the buffer or its drawing context cannot be created.
class TCanvasFactory {
public:
    virtual ~TCanvasFactory() = default;
    virtual std::unique_ptr<TCanvas> CreateCanvas(std::int32_t width, std::int32_t height) = 0;
};

// Creates a solid brush and a solid pen of one colour, selects both, and on
// scope exit selects the previous brush and pen back and deletes the new ones.
class TSelectedColor {
public:
    TSelectedColor(TCanvas& canvas, COLORREF color);
    ~TSelectedColor();
    TSelectedColor(const TSelectedColor&) = delete;
    TSelectedColor& operator=(const TSelectedColor&) = delete;

private:
    TCanvas& Canvas;
    TCanvasObject Brush;
    TCanvasObject Pen;
    TCanvasObject OldBrush;
    TCanvasObject OldPen;
};

// A font of a canvas made from its description, deleted with its owner;
// converts to the handle, which is 0 when the canvas could not make the font.
class TCanvasFont {
public:
    TCanvasFont(TCanvas& canvas, const TFontDesc& desc) : Canvas(canvas), Handle(canvas.CreateFont(desc)) {}
    ~TCanvasFont() {
        if (Handle != 0) Canvas.DeleteObject(Handle);
    }
    TCanvasFont(const TCanvasFont&) = delete;
    TCanvasFont& operator=(const TCanvasFont&) = delete;

    operator TCanvasObject() const { return Handle; }

private:
    TCanvas& Canvas;
    TCanvasObject Handle;
};

// SaveState on construction, RestoreState on scope exit.
class TSavedState {
public:
    explicit TSavedState(TCanvas& canvas) : Canvas(canvas) { Canvas.SaveState(); }
    ~TSavedState() { Canvas.RestoreState(); }
    TSavedState(const TSavedState&) = delete;
    TSavedState& operator=(const TSavedState&) = delete;

private:
    TCanvas& Canvas;
};

}  // namespace lumenface
