// The drawing port on Windows: a 32-bit top-down DIB section selected into a
// memory DC for the canvas's whole life, drawn on with real GDI.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "Canvas.h"
#include "Handles.h"

namespace lumenface {

// How many GDI objects were created and deleted. A canvas counts the fonts,
// brushes and pens made through it; the process-wide view adds the frame
// bitmaps and memory DCs of every canvas.
struct TGdiObjectCounts {
    std::int64_t Created = 0;
    std::int64_t Deleted = 0;
    // DeleteObject calls for handles this canvas did not create (or already
    // deleted); they are not passed on to GDI.
    std::int64_t StrayDeletes = 0;
    std::int64_t Live() const { return Created - Deleted; }
};

class TGdiCanvas : public TCanvas {
public:
    // Raises the operating-system error when the bitmap, the DC or the
    // selection fails, after releasing what was already created.
    TGdiCanvas(std::int32_t width, std::int32_t height);
    ~TGdiCanvas() override;
    TGdiCanvas(const TGdiCanvas&) = delete;
    TGdiCanvas& operator=(const TGdiCanvas&) = delete;

    TPixelSurface Surface() override;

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

    TSize TextExtent(std::string_view text) override;
    void TextOut(std::int32_t x, std::int32_t y, std::string_view text) override;
    void Ellipse(const TRect& bounds) override;
    bool TextBox(std::int32_t x, std::int32_t y, std::string_view text, TRect& box) override;
    bool EllipseBox(const TRect& bounds, TRect& box) override;
    bool PredictsDrawing() const override { return true; }
    void FillBlack(const TRect& rect) override;
    void Flush() override;
    // target is an HDC.
    void CopyTo(TCopyTarget target, std::int32_t x, std::int32_t y) override;

    HDC DC() const { return MemDC; }
    HBITMAP Bitmap() const { return FrameBitmap; }
    std::int32_t Width() const { return FrameWidth; }
    std::int32_t Height() const { return FrameHeight; }

    // Fonts, brushes and pens created and deleted through this canvas.
    const TGdiObjectCounts& ObjectCounts() const { return Counts; }
    // Every canvas of the process, frame bitmaps and DCs included.
    static TGdiObjectCounts ProcessObjectCounts();

private:
    TCanvasObject Track(HGDIOBJ object);
    // The box TextOut of the converted text at (x, y) notes.
    TRect WideTextBox(std::int32_t x, std::int32_t y, const std::wstring& wide) const;

    std::int32_t FrameWidth;
    std::int32_t FrameHeight;
    std::uint32_t* Bits = nullptr;
    TBitmap FrameBitmap;
    TMemoryDC MemDC;
    // What the new DC held before anything of ours was selected into it.
    HGDIOBJ OriginalBitmap = nullptr;
    HGDIOBJ OriginalFont = nullptr;
    HGDIOBJ OriginalBrush = nullptr;
    HGDIOBJ OriginalPen = nullptr;
    std::unordered_set<HGDIOBJ> LiveObjects;
    // Nodes of deleted objects, reused by the next ones: a frame creates and
    // deletes a brush and a pen per colour, and allocates nothing for them.
    std::vector<std::unordered_set<HGDIOBJ>::node_type> SpareNodes;
    std::wstring WideText;  // the text being measured or drawn, its storage reused
    TGdiObjectCounts Counts;
};

class TGdiCanvasFactory : public TCanvasFactory {
public:
    std::unique_ptr<TCanvas> CreateCanvas(std::int32_t width, std::int32_t height) override;
};

}  // namespace lumenface
