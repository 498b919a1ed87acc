#include "GdiCanvas.h"

#include <algorithm>

#include "OSErrorWin.h"
#include "Text.h"

namespace lumenface {
namespace {

// Every canvas of the process; one GUI thread uses them.
TGdiObjectCounts ProcessCounts;

HGDIOBJ ToHandle(TCanvasObject object) { return reinterpret_cast<HGDIOBJ>(object); }
TCanvasObject ToObject(HGDIOBJ handle) { return reinterpret_cast<TCanvasObject>(handle); }

}  // namespace

TGdiCanvas::TGdiCanvas(std::int32_t width, std::int32_t height) : FrameWidth(width), FrameHeight(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // negative: the first row in memory is the top row
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    static_assert(sizeof(BITMAPINFOHEADER) == 40);

    // Each step that fails raises with its own last-error code; the owners of
    // what was already made release it while the error leaves. The code is
    // cleared before each call, so an error never names an older failure.
    void* bits = nullptr;
    SetLastError(0);
    FrameBitmap.Reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!FrameBitmap || bits == nullptr) {
        DWORD code = GetLastError();
        // Some systems (Wine among them) fail a section too large to map
        // without setting a code; say what the failure is.
        if (code == 0) code = width > 0 && height > 0 ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER;
        RaiseOSError(code);
    }
    Bits = static_cast<std::uint32_t*>(bits);

    SetLastError(0);
    MemDC.Reset(CreateCompatibleDC(nullptr));
    if (!MemDC) RaiseLastOSError();

    SetLastError(0);
    OriginalBitmap = ::SelectObject(MemDC, FrameBitmap);
    if (OriginalBitmap == nullptr || OriginalBitmap == HGDI_ERROR) {
        OriginalBitmap = nullptr;
        RaiseLastOSError();
    }
    OriginalFont = GetCurrentObject(MemDC, OBJ_FONT);
    OriginalBrush = GetCurrentObject(MemDC, OBJ_BRUSH);
    OriginalPen = GetCurrentObject(MemDC, OBJ_PEN);

    ProcessCounts.Created += 2;  // the bitmap and the DC
}

TGdiCanvas::~TGdiCanvas() {
    // Nothing of ours may stay selected when the DC and the objects go.
    if (OriginalFont) ::SelectObject(MemDC, OriginalFont);
    if (OriginalBrush) ::SelectObject(MemDC, OriginalBrush);
    if (OriginalPen) ::SelectObject(MemDC, OriginalPen);
    if (OriginalBitmap) ::SelectObject(MemDC, OriginalBitmap);
    MemDC.Reset();
    // Objects the caller did not delete are released with the canvas.
    for (HGDIOBJ object : LiveObjects) {
        if (::DeleteObject(object)) {
            ++Counts.Deleted;
            ++ProcessCounts.Deleted;
        }
    }
    FrameBitmap.Reset();
    ProcessCounts.Deleted += 2;
}

TGdiObjectCounts TGdiCanvas::ProcessObjectCounts() { return ProcessCounts; }

TCanvasObject TGdiCanvas::Track(HGDIOBJ object) {
    if (object == nullptr) return 0;
    if (SpareNodes.empty()) {
        LiveObjects.insert(object);
    } else {
        auto node = std::move(SpareNodes.back());
        SpareNodes.pop_back();
        node.value() = object;
        LiveObjects.insert(std::move(node));
    }
    ++Counts.Created;
    ++ProcessCounts.Created;
    return ToObject(object);
}

TPixelSurface TGdiCanvas::Surface() { return {Bits, FrameWidth, FrameHeight, FrameWidth}; }

void TGdiCanvas::SaveState() { SaveDC(MemDC); }

void TGdiCanvas::RestoreState() { RestoreDC(MemDC, -1); }

TCanvasObject TGdiCanvas::CreateFont(const TFontDesc& desc) {
    LOGFONTW font{};
    font.lfHeight = desc.Height;
    font.lfWeight = desc.Weight;
    font.lfCharSet = desc.CharSet;
    const std::wstring face = Utf8ToWide(desc.FaceName);
    const size_t length = std::min(face.size(), size_t{LF_FACESIZE - 1});
    std::copy_n(face.begin(), length, font.lfFaceName);
    font.lfFaceName[length] = L'\0';
    return Track(CreateFontIndirectW(&font));
}

TCanvasObject TGdiCanvas::CreateSolidBrush(COLORREF color) { return Track(::CreateSolidBrush(color)); }

TCanvasObject TGdiCanvas::CreatePen(COLORREF color) { return Track(::CreatePen(PS_SOLID, 1, color)); }

TCanvasObject TGdiCanvas::SelectObject(TCanvasObject object) {
    const HGDIOBJ previous = ::SelectObject(MemDC, ToHandle(object));
    if (previous == nullptr || previous == HGDI_ERROR) return 0;
    return ToObject(previous);
}

void TGdiCanvas::DeleteObject(TCanvasObject object) {
    if (object == 0) return;
    const auto found = LiveObjects.find(ToHandle(object));
    if (found == LiveObjects.end()) {
        ++Counts.StrayDeletes;  // a stock object, another canvas's, or deleted twice
        return;
    }
    // GDI refuses to delete an object still selected into a DC; it then stays
    // live here too, so the counts show the leak.
    if (!::DeleteObject(*found)) return;
    // Grows only past the most objects ever deleted and not yet replaced.
    SpareNodes.push_back(LiveObjects.extract(found));
    ++Counts.Deleted;
    ++ProcessCounts.Deleted;
}

void TGdiCanvas::SetTextColor(COLORREF color) { ::SetTextColor(MemDC, color); }

void TGdiCanvas::SetBkColor(COLORREF color) { ::SetBkColor(MemDC, color); }

void TGdiCanvas::SetBkMode(TBkMode mode) { ::SetBkMode(MemDC, mode == TBkMode::Opaque ? OPAQUE : TRANSPARENT); }

TSize TGdiCanvas::TextExtent(std::string_view text) {
    const std::wstring& wide = Utf8ToWide(text, WideText);
    SIZE size{};
    GetTextExtentPoint32W(MemDC, wide.c_str(), static_cast<int>(wide.size()), &size);
    return {size.cx, size.cy};
}

void TGdiCanvas::TextOut(std::int32_t x, std::int32_t y, std::string_view text) {
    const std::wstring& wide = Utf8ToWide(text, WideText);
    TextOutW(MemDC, x, y, wide.c_str(), static_cast<int>(wide.size()));
    NoteDrawn(WideTextBox(x, y, wide));
}

bool TGdiCanvas::TextBox(std::int32_t x, std::int32_t y, std::string_view text, TRect& box) {
    box = WideTextBox(x, y, Utf8ToWide(text, WideText));
    return true;
}

TRect TGdiCanvas::WideTextBox(std::int32_t x, std::int32_t y, const std::wstring& wide) const {
    // Glyphs may reach past their cell (overhangs, stacked accents); a cell
    // height on every side holds them.
    SIZE cell{};
    GetTextExtentPoint32W(MemDC, wide.c_str(), static_cast<int>(wide.size()), &cell);
    const std::int64_t pad = std::max<LONG>(cell.cy, 1);
    return ClampedBox(std::int64_t{x} - pad, std::int64_t{y} - pad, std::int64_t{x} + std::max<LONG>(cell.cx, 0) + pad,
                      std::int64_t{y} + std::max<LONG>(cell.cy, 0) + pad);
}

void TGdiCanvas::Ellipse(const TRect& bounds) {
    ::Ellipse(MemDC, bounds.Left, bounds.Top, bounds.Right, bounds.Bottom);
    TRect box{};
    EllipseBox(bounds, box);
    NoteDrawn(box);
}

bool TGdiCanvas::EllipseBox(const TRect& bounds, TRect& box) {
    // A pixel of margin: the pen's outline is the driver's to place.
    box = Grown({std::min(bounds.Left, bounds.Right), std::min(bounds.Top, bounds.Bottom),
                 std::max(bounds.Left, bounds.Right), std::max(bounds.Top, bounds.Bottom)},
                1);
    return true;
}

void TGdiCanvas::FillBlack(const TRect& rect) {
    const RECT area{rect.Left, rect.Top, rect.Right, rect.Bottom};
    FillRect(MemDC, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

void TGdiCanvas::Flush() { GdiFlush(); }

void TGdiCanvas::CopyTo(TCopyTarget target, std::int32_t x, std::int32_t y) {
    SetLastError(0);
    if (!BitBlt(static_cast<HDC>(target), x, y, FrameWidth, FrameHeight, MemDC, 0, 0, SRCCOPY)) {
        RaiseLastOSError();
    }
}

std::unique_ptr<TCanvas> TGdiCanvasFactory::CreateCanvas(std::int32_t width, std::int32_t height) {
    return std::make_unique<TGdiCanvas>(width, height);
}

}  // namespace lumenface
