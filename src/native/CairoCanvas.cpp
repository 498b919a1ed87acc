#include "CairoCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "OSError.h"
#include "Sse2.h"

namespace lumenface {
namespace {

// Raises the canvas's error with cairo's (or fontconfig's) reason.
[[noreturn]] void RaiseCairoError(const std::string& reason) { throw EOSError(0, reason); }
[[noreturn]] void RaiseCairoError(cairo_status_t status) { RaiseCairoError(cairo_status_to_string(status)); }

// A pixel coordinate held to the 32-bit range (glyphs may lie far off the frame).
std::int32_t ToPixel(double v) {
    return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// Cairo's source colour for a COLORREF (red in the low byte).
void SetSource(cairo_t* cr, COLORREF color) {
    cairo_set_source_rgb(cr, (color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                         ((color >> 16) & 0xFF) / 255.0);
}

// Writes to the pixels behind cairo's back: cairo finishes its own drawing
// first (flush) and learns afterwards that the pixels changed (mark dirty).
class TRawWrite {
public:
    explicit TRawWrite(cairo_surface_t* surface) : Surface(surface) { cairo_surface_flush(Surface); }
    ~TRawWrite() { cairo_surface_mark_dirty(Surface); }
    TRawWrite(const TRawWrite&) = delete;
    TRawWrite& operator=(const TRawWrite&) = delete;

private:
    cairo_surface_t* Surface;
};

}  // namespace

TCairoCanvas::TCairoCanvas(std::int32_t width, std::int32_t height) : Width(width), Height(height) {
    if (width < 0 || height < 0) RaiseCairoError(CAIRO_STATUS_INVALID_SIZE);
    OwnPixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    Pixels = OwnPixels.data();
    Start();
}

TCairoCanvas::TCairoCanvas(std::int32_t width, std::int32_t height, std::uint32_t* pixels)
    : Width(width), Height(height), Pixels(pixels) {
    if (width < 0 || height < 0) RaiseCairoError(CAIRO_STATUS_INVALID_SIZE);
    if (!pixels) RaiseCairoError(CAIRO_STATUS_NULL_POINTER);
    Start();
}

void TCairoCanvas::Start() {
    if (cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, Width) != std::int64_t{Width} * 4)
        RaiseCairoError(CAIRO_STATUS_INVALID_STRIDE);
    // An ellipse's row spans take at most the frame's rows and one on each side.
    SpanFirsts.reserve(static_cast<std::size_t>(Height) + 2);
    SpanLasts.reserve(static_cast<std::size_t>(Height) + 2);
    CairoSurface.reset(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(Pixels),
                                                           CAIRO_FORMAT_RGB24, Width, Height, Width * 4));
    if (const cairo_status_t status = cairo_surface_status(CairoSurface.get()); status != CAIRO_STATUS_SUCCESS)
        RaiseCairoError(status);
    Cairo.reset(cairo_create(CairoSurface.get()));
    if (const cairo_status_t status = cairo_status(Cairo.get()); status != CAIRO_STATUS_SUCCESS)
        RaiseCairoError(status);

    // A device context's defaults: the system font, a white brush, a black
    // pen, black text on a white opaque background.
    std::string failure;
    StockFont = AddFont(TFontDesc{}, failure);
    if (StockFont == 0) RaiseCairoError(failure);
    StockBrush = CreateSolidBrush(RGB(255, 255, 255));
    StockPen = CreatePen(0);
    for (TCanvasObject stock : {StockFont, StockBrush, StockPen}) Objects[stock].Stock = true;
    ObjectsCreated = 0;
    Current = {StockFont, StockBrush, StockPen, 0, RGB(255, 255, 255), TBkMode::Opaque};
}

TCairoCanvas::~TCairoCanvas() = default;

TPixelSurface TCairoCanvas::Surface() { return {Pixels, Width, Height, Width}; }

void TCairoCanvas::SaveState() { Saved.push_back(Current); }

void TCairoCanvas::RestoreState() {
    if (Saved.empty()) return;  // RestoreDC fails with nothing saved
    Current = Saved.back();
    Saved.pop_back();
    // An object deleted while its state was saved cannot come back.
    if (!Find(Current.Font)) Current.Font = StockFont;
    if (!Find(Current.Brush)) Current.Brush = StockBrush;
    if (!Find(Current.Pen)) Current.Pen = StockPen;
}

TCanvasObject TCairoCanvas::Add(TObject object) {
    const TCanvasObject handle = NextHandle++;
    if (SpareNodes.empty()) {
        Objects.emplace(handle, std::move(object));
    } else {
        auto node = std::move(SpareNodes.back());
        SpareNodes.pop_back();
        node.key() = handle;
        node.mapped() = std::move(object);
        Objects.insert(std::move(node));
    }
    ++ObjectsCreated;
    return handle;
}

const TCairoCanvas::TObject* TCairoCanvas::Find(TCanvasObject handle) const {
    const auto it = Objects.find(handle);
    return it == Objects.end() ? nullptr : &it->second;
}

TCanvasObject TCairoCanvas::AddFont(const TFontDesc& desc, std::string& failure) {
    std::shared_ptr<const TCairoFont> font = TCairoFont::Realise(desc, failure);
    if (!font) return 0;
    TObject object;
    object.Kind = TKind::Font;
    object.Font = std::move(font);
    return Add(std::move(object));
}

TCanvasObject TCairoCanvas::CreateFont(const TFontDesc& desc) {
    std::string failure;  // the port answers 0 alone
    return AddFont(desc, failure);
}

TCanvasObject TCairoCanvas::CreateSolidBrush(COLORREF color) {
    TObject object;
    object.Kind = TKind::Brush;
    object.Color = color;
    return Add(std::move(object));
}

TCanvasObject TCairoCanvas::CreatePen(COLORREF color) {
    TObject object;
    object.Kind = TKind::Pen;
    object.Color = color;
    return Add(std::move(object));
}

TCanvasObject TCairoCanvas::SelectObject(TCanvasObject handle) {
    const TObject* object = Find(handle);
    if (!object) return 0;
    TCanvasObject* slot = nullptr;
    switch (object->Kind) {
    case TKind::Font: slot = &Current.Font; break;
    case TKind::Brush: slot = &Current.Brush; break;
    case TKind::Pen: slot = &Current.Pen; break;
    }
    const TCanvasObject previous = *slot;
    *slot = handle;
    return previous;
}

void TCairoCanvas::DeleteObject(TCanvasObject handle) {
    const auto it = Objects.find(handle);
    if (it == Objects.end() || it->second.Stock) return;
    if (handle == Current.Font || handle == Current.Brush || handle == Current.Pen) return;
    auto node = Objects.extract(it);
    node.mapped() = TObject{};  // a font goes now
    // Grows only past the most objects ever deleted and not yet replaced.
    SpareNodes.push_back(std::move(node));
    ++ObjectsDeleted;
}

void TCairoCanvas::SetTextColor(COLORREF color) { Current.TextColor = color; }
void TCairoCanvas::SetBkColor(COLORREF color) { Current.BkColor = color; }
void TCairoCanvas::SetBkMode(TBkMode mode) {
    if (mode == TBkMode::Opaque || mode == TBkMode::Transparent) Current.BkMode = mode;
}

const TCairoFont& TCairoCanvas::SelectedFontData() const {
    const TObject* object = Find(Current.Font);
    if (!object) object = Find(StockFont);
    return *object->Font;
}

COLORREF TCairoCanvas::SelectedColor(TCanvasObject handle, COLORREF fallback) const {
    const TObject* object = Find(handle);
    return object ? object->Color : fallback;
}

TFontMetrics TCairoCanvas::FontMetrics(TCanvasObject font) const {
    const TObject* object = Find(font == 0 ? Current.Font : font);
    if (!object || object->Kind != TKind::Font) return {};
    return object->Font->Metrics();
}

void TCairoCanvas::FillPixels(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                              std::uint32_t pixel) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, Width);
    bottom = std::min(bottom, Height);
    if (left >= right || top >= bottom) return;
    for (std::int32_t y = top; y < bottom; ++y) {
        std::uint32_t* row = Pixels + static_cast<std::size_t>(y) * Width;
        std::fill(row + left, row + right, pixel);
    }
}

void TCairoCanvas::ClearTopByte(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, Width);
    bottom = std::min(bottom, Height);
    for (std::int32_t y = top; y < bottom; ++y) {
        std::uint32_t* row = Pixels + static_cast<std::size_t>(y) * Width;
        for (std::int32_t x = left; x < right; ++x) row[x] &= 0x00FFFFFF;
    }
}

TSize TCairoCanvas::TextExtent(std::string_view text) {
    const TCairoFont& font = SelectedFontData();
    const TGlyphRun run(font, 0, 0, text, DisplayText);
    return {run.Advance(), font.Metrics().Ascent + font.Metrics().Descent};
}

TCairoCanvas::TTextBoxes TCairoCanvas::TextBoxes(const TGlyphRun& run, std::int32_t x, std::int32_t y) const {
    const TFontMetrics& metrics = SelectedFontData().Metrics();
    const std::int64_t baseline = std::int64_t{y} + metrics.Ascent;
    TTextBoxes boxes;
    if (Current.BkMode == TBkMode::Opaque) {
        const std::int64_t right = std::int64_t{x} + run.Advance();
        const std::int64_t bottom = baseline + metrics.Descent;
        boxes.Cell = {x, y, static_cast<std::int32_t>(std::min<std::int64_t>(right, Width)),
                      static_cast<std::int32_t>(std::min<std::int64_t>(bottom, Height))};
    }
    if (run.Count() > 0) {
        const cairo_text_extents_t ink = run.Ink();
        const double inkLeft = run.Glyphs()[0].x + ink.x_bearing;
        const double inkTop = run.Glyphs()[0].y + ink.y_bearing;
        boxes.Ink = {ToPixel(std::floor(inkLeft) - 1), ToPixel(std::floor(inkTop) - 1),
                     ToPixel(std::ceil(inkLeft + ink.width) + 2), ToPixel(std::ceil(inkTop + ink.height) + 2)};
    }
    return boxes;
}

void TCairoCanvas::TextOut(std::int32_t x, std::int32_t y, std::string_view text) {
    const TCairoFont& font = SelectedFontData();
    const std::int64_t baseline = std::int64_t{y} + font.Metrics().Ascent;
    const TGlyphRun run(font, x, static_cast<double>(baseline), text, DisplayText);
    const TTextBoxes boxes = TextBoxes(run, x, y);
    if (Current.BkMode == TBkMode::Opaque) {
        const TRawWrite write(CairoSurface.get());
        FillPixels(boxes.Cell.Left, boxes.Cell.Top, boxes.Cell.Right, boxes.Cell.Bottom,
                   PixelFromColor(Current.BkColor));
        NoteDrawn(boxes.Cell);
    }
    if (run.Count() > 0) {
        // The renderers write the pixels through Surface() too, which cairo
        // cannot see: it rereads them before it draws.
        cairo_surface_mark_dirty(CairoSurface.get());
        cairo_t* cr = Cairo.get();
        cairo_save(cr);
        cairo_set_scaled_font(cr, font.Scaled());
        SetSource(cr, Current.TextColor);
        cairo_show_glyphs(cr, run.Glyphs(), run.Count());
        cairo_restore(cr);
        // Pixman fills the unused top byte of the pixels it composites; the
        // frame buffer keeps it 0. The ink box holds every pixel the glyphs
        // touched.
        const TRawWrite write(CairoSurface.get());  // the glyphs reach the pixels first
        ClearTopByte(boxes.Ink.Left, boxes.Ink.Top, boxes.Ink.Right, boxes.Ink.Bottom);
        NoteDrawn(boxes.Ink);
    }
}

bool TCairoCanvas::TextBox(std::int32_t x, std::int32_t y, std::string_view text, TRect& box) {
    const TCairoFont& font = SelectedFontData();
    const std::int64_t baseline = std::int64_t{y} + font.Metrics().Ascent;
    const TGlyphRun run(font, x, static_cast<double>(baseline), text, DisplayText);
    const TTextBoxes boxes = TextBoxes(run, x, y);
    const bool cell = boxes.Cell.Left < boxes.Cell.Right && boxes.Cell.Top < boxes.Cell.Bottom;
    const bool ink = boxes.Ink.Left < boxes.Ink.Right && boxes.Ink.Top < boxes.Ink.Bottom;
    box = cell && ink ? BoundingBox(boxes.Cell, boxes.Ink) : cell ? boxes.Cell : ink ? boxes.Ink : TRect{0, 0, 0, 0};
    return true;
}

bool TCairoCanvas::EllipseBox(const TRect& bounds, TRect& box) {
    box = {std::min(bounds.Left, bounds.Right), std::min(bounds.Top, bounds.Bottom),
           std::max(bounds.Left, bounds.Right), std::max(bounds.Top, bounds.Bottom)};
    return true;
}

void TCairoCanvas::Ellipse(const TRect& bounds) {
    // GDI orders the corners; the ellipse is inscribed in [Left, Right) x
    // [Top, Bottom). A pixel belongs to it when its centre lies inside;
    // the pen draws the pixels of it that touch a pixel outside (a one-pixel
    // outline), the brush the rest.
    const double left = std::min(bounds.Left, bounds.Right);
    const double right = std::max(bounds.Left, bounds.Right);
    const double top = std::min(bounds.Top, bounds.Bottom);
    const double bottom = std::max(bounds.Top, bounds.Bottom);
    if (right - left <= 0 || bottom - top <= 0) return;
    const double cx = (left + right) / 2;
    const double cy = (top + bottom) / 2;
    const double rx = (right - left) / 2;
    const double ry = (bottom - top) / 2;

    // The span [First, Last] of the ellipse's pixels in row y (First > Last: none).
    const auto span = [&](std::int64_t y, std::int64_t& first, std::int64_t& last) {
        first = 1;
        last = 0;
        if (y < top || y >= bottom) return;
        const double dy = (static_cast<double>(y) + 0.5 - cy) / ry;
        const double q = 1 - dy * dy;
        if (q < 0) return;
        const double half = rx * std::sqrt(q);
        // Pixel x is inside when cx - half <= x + 0.5 <= cx + half.
        // The right end mirrors the left one, so the ellipse is symmetric.
        first = std::max<std::int64_t>(static_cast<std::int64_t>(std::ceil(cx - half - 0.5)),
                                       static_cast<std::int64_t>(left));
        last = static_cast<std::int64_t>(left) + static_cast<std::int64_t>(right) - 1 - first;
    };

    const std::int64_t yFirst = std::max<std::int64_t>(static_cast<std::int64_t>(top), 0);
    const std::int64_t yLast = std::min<std::int64_t>(static_cast<std::int64_t>(bottom), Height) - 1;
    if (yFirst > yLast) return;
    // Spans of the rows yFirst - 1 to yLast + 1: each row's outline depends
    // on the rows above and below.
    // Kept from call to call, with room for the frame's height from the start.
    std::vector<std::int64_t>& firsts = SpanFirsts;
    std::vector<std::int64_t>& lasts = SpanLasts;
    firsts.resize(static_cast<std::size_t>(yLast - yFirst + 3));
    lasts.resize(firsts.size());
    for (std::size_t k = 0; k < firsts.size(); ++k)
        span(yFirst - 1 + static_cast<std::int64_t>(k), firsts[k], lasts[k]);

    const TRawWrite write(CairoSurface.get());
    const std::uint32_t brush = PixelFromColor(SelectedColor(Current.Brush, RGB(255, 255, 255)));
    const std::uint32_t pen = PixelFromColor(SelectedColor(Current.Pen, 0));
    for (std::int64_t y = yFirst; y <= yLast; ++y) {
        const std::size_t k = static_cast<std::size_t>(y - yFirst + 1);
        const std::int64_t first = firsts[k], last = lasts[k];
        if (first > last) continue;
        // The pen takes the span's ends and every pixel without a neighbour
        // above or below; an empty neighbouring span leaves the row all pen.
        std::int64_t inner = first + 1, innerLast = last - 1;
        for (const std::size_t n : {k - 1, k + 1}) {
            if (firsts[n] > lasts[n]) {
                inner = last + 1;
                break;
            }
            inner = std::max(inner, firsts[n]);
            innerLast = std::min(innerLast, lasts[n]);
        }
        std::uint32_t* row = Pixels + static_cast<std::size_t>(y) * Width;
        const auto fill = [&](std::int64_t from, std::int64_t to, std::uint32_t pixel) {
            from = std::max<std::int64_t>(from, 0);
            to = std::min<std::int64_t>(to, std::int64_t{Width} - 1);
            if (from <= to) std::fill(row + from, row + to + 1, pixel);
        };
        if (inner > innerLast) {
            fill(first, last, pen);
        } else {
            fill(first, inner - 1, pen);
            fill(inner, innerLast, brush);
            fill(innerLast + 1, last, pen);
        }
    }
    NoteDrawn({static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
               static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)});
}

void TCairoCanvas::FillBlack(const TRect& rect) {
    const TRawWrite write(CairoSurface.get());
    const std::int32_t top = std::max(rect.Top, 0);
    const std::int32_t bottom = std::min(rect.Bottom, Height);
    if (rect.Left <= 0 && rect.Right >= Width && top < bottom) {
        // Whole rows lie end to end: one clear of the block.
        std::memset(Pixels + static_cast<std::size_t>(top) * Width, 0,
                    static_cast<std::size_t>(bottom - top) * Width * sizeof(std::uint32_t));
    } else {
        FillPixels(rect.Left, rect.Top, rect.Right, rect.Bottom, 0);
    }
}

void TCairoCanvas::Flush() { cairo_surface_flush(CairoSurface.get()); }

namespace {

// Copies whole frames to their target. A frame is far larger than the
// caches and the target is not read back, so past a megabyte the pixels go
// straight to memory (streaming stores) instead of first pulling every
// target line into the cache.
void CopyFrame(std::uint32_t* to, const std::uint32_t* from, std::size_t count) {
#if LUMENFACE_SSE2
    constexpr std::size_t StreamFrom = (std::size_t(1) << 20) / sizeof(std::uint32_t);
    if (count >= StreamFrom) {
        while (reinterpret_cast<std::uintptr_t>(to) % 16 != 0 && count > 0) {
            *to++ = *from++;
            --count;
        }
        std::size_t i = 0;
        for (; i + 16 <= count; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 4));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 8));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 12));
            _mm_stream_si128(reinterpret_cast<__m128i*>(to + i), a);
            _mm_stream_si128(reinterpret_cast<__m128i*>(to + i + 4), b);
            _mm_stream_si128(reinterpret_cast<__m128i*>(to + i + 8), c);
            _mm_stream_si128(reinterpret_cast<__m128i*>(to + i + 12), d);
        }
        _mm_sfence();  // the streamed pixels are visible before the copy returns
        std::memcpy(to + i, from + i, (count - i) * sizeof(std::uint32_t));
        return;
    }
#endif
    std::memcpy(to, from, count * sizeof(std::uint32_t));
}

}  // namespace

void TCairoCanvas::CopyTo(TCopyTarget target, std::int32_t x, std::int32_t y) {
    const auto* dest = static_cast<const TPixelSurface*>(target);
    if (!dest || !dest->Bits || dest->Width < 0 || dest->Height < 0 || dest->Stride < dest->Width)
        throw EOSError(0, "the frame's copy target is no pixel surface (none, or of a negative size or short stride)");
    cairo_surface_flush(CairoSurface.get());
    if (dest->Bits == Pixels && x == 0 && y == 0) return;  // the frame is where it goes already
    const std::int64_t left = std::max<std::int64_t>(x, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{x} + Width, dest->Width);
    const std::int64_t top = std::max<std::int64_t>(y, 0);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{y} + Height, dest->Height);
    if (left >= right || top >= bottom) return;
    if (left == x && right - left == Width && dest->Stride == Width) {
        // Whole rows that lie end to end on both sides: one copy of the block.
        CopyFrame(dest->Bits + static_cast<std::size_t>(top) * dest->Stride + left,
                  Pixels + static_cast<std::size_t>(top - y) * Width,
                  static_cast<std::size_t>(bottom - top) * Width);
        return;
    }
    for (std::int64_t row = top; row < bottom; ++row) {
        const std::uint32_t* from = Pixels + static_cast<std::size_t>(row - y) * Width + (left - x);
        std::uint32_t* to = dest->Bits + static_cast<std::size_t>(row) * dest->Stride + left;
        std::memcpy(to, from, static_cast<std::size_t>(right - left) * sizeof(std::uint32_t));
    }
}

std::unique_ptr<TCanvas> TCairoCanvasFactory::CreateCanvas(std::int32_t width, std::int32_t height) {
    if (!Lent.Bits) return std::make_unique<TCairoCanvas>(width, height);
    if (width != Lent.Width || height != Lent.Height || Lent.Stride != Lent.Width)
        throw EOSError(0, "a canvas of " + std::to_string(width) + " x " + std::to_string(height) +
                              " does not fit the memory of " + std::to_string(Lent.Width) + " x " +
                              std::to_string(Lent.Height) + " (stride " + std::to_string(Lent.Stride) + ")");
    return std::make_unique<TCairoCanvas>(width, height, Lent.Bits);
}

}  // namespace lumenface
