#include "CairoCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "OSError.h"
#include "Sse2.h"

namespace lumenface {

// A realised font: cairo's scaled font at the pixel size GDI would choose,
// with GDI's whole-pixel ascent and descent.
struct TCairoCanvas::TFont {
    cairo_scaled_font_t* Scaled = nullptr;
    FcCharSet* Coverage = nullptr;  // the characters the font has glyphs for
    TFontMetrics Metrics;

    TFont() = default;
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;
    ~TFont() {
        if (Scaled) cairo_scaled_font_destroy(Scaled);
        if (Coverage) FcCharSetDestroy(Coverage);
    }
};

namespace {

// The cell height a font of height 0 gets: GDI's default size on a 96-dpi screen.
constexpr std::int32_t DefaultCellHeight = 16;

struct TPatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using TPatternPtr = std::unique_ptr<FcPattern, TPatternDeleter>;

std::string PatternString(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
    return reinterpret_cast<const char*>(value);
}

// The face name through fontconfig's substitutions ("Arial" -> a
// metric-compatible family), with grayscale antialiasing and light hinting
// whatever the user's desktop configuration says, so frames are the same
// everywhere.
TPatternPtr MatchFont(const TFontDesc& desc) {
    TPatternPtr pattern(FcPatternCreate());
    if (!pattern) return nullptr;
    const std::string family = desc.FaceName.empty() ? "sans-serif" : desc.FaceName;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    const int weight = desc.Weight <= 0 ? 400 : std::min(desc.Weight, 1000);
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    if (!FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern)) return nullptr;
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    TPatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match || result != FcResultMatch) return nullptr;
    FcPatternDel(match.get(), FC_ANTIALIAS);
    FcPatternAddBool(match.get(), FC_ANTIALIAS, FcTrue);
    FcPatternDel(match.get(), FC_RGBA);
    FcPatternAddInteger(match.get(), FC_RGBA, FC_RGBA_NONE);
    FcPatternDel(match.get(), FC_HINTING);
    FcPatternAddBool(match.get(), FC_HINTING, FcTrue);
    FcPatternDel(match.get(), FC_HINT_STYLE);
    FcPatternAddInteger(match.get(), FC_HINT_STYLE, FC_HINT_SLIGHT);
    return match;
}

cairo_font_options_t* RenderOptions() {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);  // whole-pixel advances
    return options;
}

cairo_scaled_font_t* MakeScaledFont(cairo_font_face_t* face, double size) {
    cairo_matrix_t fontMatrix;
    cairo_matrix_t ctm;
    cairo_matrix_init_scale(&fontMatrix, size, size);
    cairo_matrix_init_identity(&ctm);
    cairo_font_options_t* options = RenderOptions();
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(face, &fontMatrix, &ctm, options);
    cairo_font_options_destroy(options);
    if (cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) {
        cairo_scaled_font_destroy(scaled);
        return nullptr;
    }
    return scaled;
}

// The font's design units per em and the ascent and descent GDI uses for the
// cell: the Windows metrics of the OS/2 table, or the face's own.
struct TDesignMetrics {
    double UnitsPerEm;
    double Ascent;
    double Descent;
};

bool ReadDesignMetrics(cairo_font_face_t* face, TDesignMetrics& metrics) {
    cairo_scaled_font_t* probe = MakeScaledFont(face, 16);
    if (!probe) return false;
    bool ok = false;
    if (FT_Face ft = cairo_ft_scaled_font_lock_face(probe)) {
        metrics.UnitsPerEm = ft->units_per_EM;
        metrics.Ascent = ft->ascender;
        metrics.Descent = -ft->descender;
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
        if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
            metrics.Ascent = os2->usWinAscent;
            metrics.Descent = os2->usWinDescent;
        }
        ok = metrics.UnitsPerEm > 0 && metrics.Ascent + metrics.Descent > 0;
        cairo_ft_scaled_font_unlock_face(probe);
    }
    cairo_scaled_font_destroy(probe);
    return ok;
}

std::int32_t RoundToInt(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

// A pixel coordinate held to the 32-bit range (glyphs may lie far off the frame).
std::int32_t ToPixel(double v) {
    return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

bool IsSpaceSeparator(FcChar32 c) {
    return c == 0x00A0 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The text with the space separators the font has no glyph for (a monospaced
// font may lack the narrow no-break space that locales put before AM/PM)
// written as plain spaces rather than missing-glyph boxes. Into out, whose
// storage is reused.
std::string_view Displayable(const FcCharSet* coverage, std::string_view text, std::string& out) {
    out.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        FcChar32 c = 0;
        const int length = FcUtf8ToUcs4(reinterpret_cast<const FcChar8*>(text.data() + i), &c,
                                        static_cast<int>(std::min<std::size_t>(text.size() - i, 6)));
        if (length <= 0) {  // not UTF-8: left for cairo to refuse
            out.append(text.substr(i));
            break;
        }
        if (coverage && IsSpaceSeparator(c) && !FcCharSetHasChar(coverage, c)) out += ' ';
        else out.append(text.substr(i, static_cast<std::size_t>(length)));
        i += static_cast<std::size_t>(length);
    }
    return out;
}

// Cairo's source colour for a COLORREF (red in the low byte).
void SetSource(cairo_t* cr, COLORREF color) {
    cairo_set_source_rgb(cr, (color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                         ((color >> 16) & 0xFF) / 255.0);
}

// The text's glyphs laid out with the pen at (x, baseline); empty for no text
// or text that is not valid UTF-8.
struct TGlyphRun {
    cairo_glyph_t* Glyphs = nullptr;
    int Count = 0;
    TGlyphRun(cairo_scaled_font_t* font, double x, double baseline, std::string_view text) {
        if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return;
        if (cairo_scaled_font_text_to_glyphs(font, x, baseline, text.data(), static_cast<int>(text.size()),
                                             &Glyphs, &Count, nullptr, nullptr,
                                             nullptr) != CAIRO_STATUS_SUCCESS) {
            Glyphs = nullptr;
            Count = 0;
        }
    }
    ~TGlyphRun() {
        if (Glyphs) cairo_glyph_free(Glyphs);
    }
    TGlyphRun(const TGlyphRun&) = delete;
    TGlyphRun& operator=(const TGlyphRun&) = delete;
};

std::int32_t Advance(cairo_scaled_font_t* font, const TGlyphRun& run) {
    if (run.Count == 0) return 0;
    cairo_text_extents_t extents;
    cairo_scaled_font_glyph_extents(font, run.Glyphs, run.Count, &extents);
    return RoundToInt(extents.x_advance);
}

}  // namespace

TCairoCanvas::TCairoCanvas(std::int32_t width, std::int32_t height) : Width(width), Height(height) {
    if (width < 0 || height < 0) throw EOSError(0, "");
    if (cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width) != std::int64_t{width} * 4) throw EOSError(0, "");
    Pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    // An ellipse's row spans take at most the frame's rows and one on each side.
    SpanFirsts.reserve(static_cast<std::size_t>(height) + 2);
    SpanLasts.reserve(static_cast<std::size_t>(height) + 2);
    CairoSurface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(Pixels.data()),
                                                       CAIRO_FORMAT_RGB24, width, height, width * 4);
    if (cairo_surface_status(CairoSurface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(CairoSurface);
        throw EOSError(0, "");
    }
    Cairo = cairo_create(CairoSurface);
    if (cairo_status(Cairo) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(Cairo);
        cairo_surface_destroy(CairoSurface);
        throw EOSError(0, "");
    }

    // A device context's defaults: the system font, a white brush, a black
    // pen, black text on a white opaque background.
    const TCanvasObject font = CreateFont(TFontDesc{});
    if (font == 0) {
        cairo_destroy(Cairo);
        cairo_surface_destroy(CairoSurface);
        throw EOSError(0, "");
    }
    StockFont = font;
    StockBrush = CreateSolidBrush(RGB(255, 255, 255));
    StockPen = CreatePen(0);
    for (TCanvasObject stock : {StockFont, StockBrush, StockPen}) Objects[stock].Stock = true;
    ObjectsCreated = 0;
    Current = {StockFont, StockBrush, StockPen, 0, RGB(255, 255, 255), TBkMode::Opaque};
}

TCairoCanvas::~TCairoCanvas() {
    Objects.clear();
    cairo_destroy(Cairo);
    cairo_surface_destroy(CairoSurface);
}

TPixelSurface TCairoCanvas::Surface() { return {Pixels.data(), Width, Height, Width}; }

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

TCanvasObject TCairoCanvas::CreateFont(const TFontDesc& desc) {
    const TPatternPtr match = MatchFont(desc);
    if (!match) return 0;
    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(match.get());
    if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(face);
        return 0;
    }
    auto font = std::make_shared<TFont>();
    TDesignMetrics design{};
    bool ok = ReadDesignMetrics(face, design);
    if (ok) {
        const double cellPerEm = (design.Ascent + design.Descent) / design.UnitsPerEm;
        // Negative: the character (em) height; positive: the cell height.
        const std::int64_t requested = desc.Height;
        if (requested < 0) {
            const double em = static_cast<double>(std::min<std::int64_t>(-requested, 1 << 20));
            font->Metrics.EmSize = em;
            font->Metrics.Ascent = RoundToInt(em * design.Ascent / design.UnitsPerEm);
            font->Metrics.Descent = RoundToInt(em * design.Descent / design.UnitsPerEm);
        } else {
            const double cell = requested == 0 ? DefaultCellHeight
                                               : static_cast<double>(std::min<std::int64_t>(requested, 1 << 20));
            font->Metrics.EmSize = cell / cellPerEm;
            font->Metrics.Ascent = RoundToInt(cell * design.Ascent / (design.Ascent + design.Descent));
            font->Metrics.Descent = static_cast<std::int32_t>(cell) - font->Metrics.Ascent;
        }
        font->Metrics.Family = PatternString(match.get(), FC_FAMILY);
        font->Metrics.File = PatternString(match.get(), FC_FILE);
        FcCharSet* coverage = nullptr;
        if (FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &coverage) == FcResultMatch && coverage)
            font->Coverage = FcCharSetCopy(coverage);
        font->Scaled = MakeScaledFont(face, font->Metrics.EmSize);
        ok = font->Scaled != nullptr;
    }
    cairo_font_face_destroy(face);  // the scaled font holds its own reference
    if (!ok) return 0;
    TObject object;
    object.Kind = TKind::Font;
    object.Font = std::move(font);
    return Add(std::move(object));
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

const TCairoCanvas::TFont& TCairoCanvas::SelectedFontData() const {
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
    return object->Font->Metrics;
}

void TCairoCanvas::BeginRawWrite() { cairo_surface_flush(CairoSurface); }
void TCairoCanvas::EndRawWrite() { cairo_surface_mark_dirty(CairoSurface); }

void TCairoCanvas::FillPixels(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                              std::uint32_t pixel) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, Width);
    bottom = std::min(bottom, Height);
    if (left >= right || top >= bottom) return;
    for (std::int32_t y = top; y < bottom; ++y) {
        std::uint32_t* row = Pixels.data() + static_cast<std::size_t>(y) * Width;
        std::fill(row + left, row + right, pixel);
    }
}

void TCairoCanvas::ClearTopByte(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, Width);
    bottom = std::min(bottom, Height);
    for (std::int32_t y = top; y < bottom; ++y) {
        std::uint32_t* row = Pixels.data() + static_cast<std::size_t>(y) * Width;
        for (std::int32_t x = left; x < right; ++x) row[x] &= 0x00FFFFFF;
    }
}

TSize TCairoCanvas::TextExtent(std::string_view text) {
    const TFont& font = SelectedFontData();
    const TGlyphRun run(font.Scaled, 0, 0, Displayable(font.Coverage, text, DisplayText));
    return {Advance(font.Scaled, run), font.Metrics.Ascent + font.Metrics.Descent};
}

void TCairoCanvas::TextOut(std::int32_t x, std::int32_t y, std::string_view text) {
    const TFont& font = SelectedFontData();
    const std::int64_t baseline = std::int64_t{y} + font.Metrics.Ascent;
    const TGlyphRun run(font.Scaled, x, static_cast<double>(baseline),
                        Displayable(font.Coverage, text, DisplayText));
    cairo_surface_mark_dirty(CairoSurface);
    if (Current.BkMode == TBkMode::Opaque) {
        const std::int64_t right = std::int64_t{x} + Advance(font.Scaled, run);
        const std::int64_t bottom = baseline + font.Metrics.Descent;
        const TRect cell{x, y, static_cast<std::int32_t>(std::min<std::int64_t>(right, Width)),
                         static_cast<std::int32_t>(std::min<std::int64_t>(bottom, Height))};
        FillPixels(cell.Left, cell.Top, cell.Right, cell.Bottom, PixelFromColor(Current.BkColor));
        NoteDrawn(cell);
        EndRawWrite();
    }
    if (run.Count > 0) {
        cairo_save(Cairo);
        cairo_set_scaled_font(Cairo, font.Scaled);
        SetSource(Cairo, Current.TextColor);
        cairo_show_glyphs(Cairo, run.Glyphs, run.Count);
        cairo_restore(Cairo);
        // Pixman fills the unused top byte of the pixels it composites; the
        // frame buffer keeps it 0. The ink box, with a pixel of margin for
        // antialiasing, holds every pixel the glyphs touched.
        cairo_text_extents_t ink;
        cairo_scaled_font_glyph_extents(font.Scaled, run.Glyphs, run.Count, &ink);
        cairo_surface_flush(CairoSurface);
        const double inkLeft = run.Glyphs[0].x + ink.x_bearing;
        const double inkTop = run.Glyphs[0].y + ink.y_bearing;
        const TRect inkBox{ToPixel(std::floor(inkLeft) - 1), ToPixel(std::floor(inkTop) - 1),
                           ToPixel(std::ceil(inkLeft + ink.width) + 2),
                           ToPixel(std::ceil(inkTop + ink.height) + 2)};
        ClearTopByte(inkBox.Left, inkBox.Top, inkBox.Right, inkBox.Bottom);
        NoteDrawn(inkBox);
        EndRawWrite();
    }
    cairo_surface_flush(CairoSurface);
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

    cairo_surface_mark_dirty(CairoSurface);
    BeginRawWrite();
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
        std::uint32_t* row = Pixels.data() + static_cast<std::size_t>(y) * Width;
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
    EndRawWrite();
    cairo_surface_flush(CairoSurface);
}

void TCairoCanvas::FillBlack(const TRect& rect) {
    cairo_surface_mark_dirty(CairoSurface);
    BeginRawWrite();
    const std::int32_t top = std::max(rect.Top, 0);
    const std::int32_t bottom = std::min(rect.Bottom, Height);
    if (rect.Left <= 0 && rect.Right >= Width && top < bottom) {
        // Whole rows lie end to end: one clear of the block.
        std::memset(Pixels.data() + static_cast<std::size_t>(top) * Width, 0,
                    static_cast<std::size_t>(bottom - top) * Width * sizeof(std::uint32_t));
    } else {
        FillPixels(rect.Left, rect.Top, rect.Right, rect.Bottom, 0);
    }
    EndRawWrite();
    cairo_surface_flush(CairoSurface);
}

void TCairoCanvas::Flush() { cairo_surface_flush(CairoSurface); }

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
        throw EOSError(0, "");
    cairo_surface_flush(CairoSurface);
    const std::int64_t left = std::max<std::int64_t>(x, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{x} + Width, dest->Width);
    const std::int64_t top = std::max<std::int64_t>(y, 0);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{y} + Height, dest->Height);
    if (left >= right || top >= bottom) return;
    if (left == x && right - left == Width && dest->Stride == Width) {
        // Whole rows that lie end to end on both sides: one copy of the block.
        CopyFrame(dest->Bits + static_cast<std::size_t>(top) * dest->Stride + left,
                  Pixels.data() + static_cast<std::size_t>(top - y) * Width,
                  static_cast<std::size_t>(bottom - top) * Width);
        return;
    }
    for (std::int64_t row = top; row < bottom; ++row) {
        const std::uint32_t* from = Pixels.data() + static_cast<std::size_t>(row - y) * Width + (left - x);
        std::uint32_t* to = dest->Bits + static_cast<std::size_t>(row) * dest->Stride + left;
        std::memcpy(to, from, static_cast<std::size_t>(right - left) * sizeof(std::uint32_t));
    }
}

std::unique_ptr<TCanvas> TCairoCanvasFactory::CreateCanvas(std::int32_t width, std::int32_t height) {
    return std::make_unique<TCairoCanvas>(width, height);
}

}  // namespace lumenface
