/*
 * Turns a font description into a cairo scaled font whose cell is sized by GDI's rules, and lays
 * text out as positioned glyphs that can be measured. Realise goes from fontconfig match to face,
 * design metrics, cell size and scaled font, in that order because each step needs the one before.
 * A step that fails ends it with null and a reason in the caller's string. A glyph run first
 * passes its text through the font's coverage check, then has cairo place the glyphs; advance and
 * ink are both measured on that one array.
 */
#include "CairoFont.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

namespace lumenface {
namespace {

// The cell height a font of height 0 gets: GDI's default size on a 96-dpi screen.
constexpr std::int32_t DefaultCellHeight = 16;

// The largest height honoured; larger requests are held to it.
constexpr std::int64_t MaxHeight = 1 << 20;

// The pattern owns the string it hands out, so the copy is what may outlive it. A missing property
// gives an empty string, and of several values the first is taken.
std::string PatternString(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
    return reinterpret_cast<const char*>(value);
}

// The face name through fontconfig's substitutions ("Arial" -> a
// metric-compatible family), with grayscale antialiasing and light hinting
// whatever the user's desktop configuration says, so frames are the same
// everywhere.
TCairoOwner<FcPattern> MatchFont(const TFontDesc& desc) {
    TCairoOwner<FcPattern> pattern(FcPatternCreate());
    if (!pattern) return nullptr;
    const std::string family = desc.FaceName.empty() ? "sans-serif" : desc.FaceName;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Zero or less means regular, 400, and more than 1000 is held to 1000. Fontconfig has its own
    // weight scale, hence the conversion: 400 becomes 80.
    const int weight = desc.Weight <= 0 ? 400 : std::min(desc.Weight, 1000);
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    // The matcher expects a pattern that has been through both substitutions; the family aliases
    // come from this one.
    if (!FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern)) return nullptr;
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    TCairoOwner<FcPattern> match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match || result != FcResultMatch) return nullptr;
    // Adding appends to a property's values, and readers take the first, so the old value has to
    // be deleted or it would still win.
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

TCairoOwner<cairo_font_options_t> RenderOptions() {
    TCairoOwner<cairo_font_options_t> options(cairo_font_options_create());
    cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_subpixel_order(options.get(), CAIRO_SUBPIXEL_ORDER_DEFAULT);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_ON);  // whole-pixel advances
    return options;
}

// The face at `size` pixels per em; its status tells whether cairo made it.
TCairoOwner<cairo_scaled_font_t> MakeScaledFont(cairo_font_face_t* face, double size) {
    // With an identity ctm one user unit is one pixel, so the font matrix alone sets the size.
    cairo_matrix_t fontMatrix;
    cairo_matrix_t ctm;
    cairo_matrix_init_scale(&fontMatrix, size, size);
    cairo_matrix_init_identity(&ctm);
    return TCairoOwner<cairo_scaled_font_t>(
        cairo_scaled_font_create(face, &fontMatrix, &ctm, RenderOptions().get()));
}

// The font's design units per em and the ascent and descent GDI uses for the
// cell: the Windows metrics of the OS/2 table, or the face's own.
struct TDesignMetrics {
    double UnitsPerEm;
    double Ascent;
    // Positive below the baseline, the opposite sign to FreeType's descender.
    double Descent;
};

bool ReadDesignMetrics(cairo_font_face_t* face, TDesignMetrics& metrics) {
    // The FreeType face is reached through a scaled font. The size 16 has no effect on the result,
    // as the values read are in design units.
    const TCairoOwner<cairo_scaled_font_t> probe = MakeScaledFont(face, 16);
    if (cairo_scaled_font_status(probe.get()) != CAIRO_STATUS_SUCCESS) return false;
    // No return may come between this lock and the unlock below. The face and its tables stay
    // cairo's, so the numbers are copied out while it is held.
    FT_Face ft = cairo_ft_scaled_font_lock_face(probe.get());
    if (!ft) return false;
    metrics.UnitsPerEm = ft->units_per_EM;
    metrics.Ascent = ft->ascender;
    metrics.Descent = -ft->descender;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    // FreeType marks a missing OS/2 table with version 0xFFFF. A table whose two values are zero
    // is passed over too, leaving the face's own metrics.
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        metrics.Ascent = os2->usWinAscent;
        metrics.Descent = os2->usWinDescent;
    }
    cairo_ft_scaled_font_unlock_face(probe.get());
    // SizeCell divides by both of these; a face without scalable outlines can have zero units per
    // em.
    return metrics.UnitsPerEm > 0 && metrics.Ascent + metrics.Descent > 0;
}

std::int32_t RoundToInt(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

// GDI's pixel size and whole-pixel cell for the requested height: negative
// asks for the character (em) height, positive for the cell height, 0 for
// the default cell.
void SizeCell(std::int32_t height, const TDesignMetrics& design, TFontMetrics& metrics) {
    // With ascent 1900, descent 500 and 2000 units per em this is 1.2. Height -20 then gives em
    // 20, ascent 19 and descent 5; height 24 gives the same three numbers from the other branch.
    const double cellPerEm = (design.Ascent + design.Descent) / design.UnitsPerEm;
    // Widened first, because negating the lowest 32-bit value would overflow.
    const std::int64_t requested = height;
    if (requested < 0) {
        const double em = static_cast<double>(std::min<std::int64_t>(-requested, MaxHeight));
        metrics.EmSize = em;
        metrics.Ascent = RoundToInt(em * design.Ascent / design.UnitsPerEm);
        metrics.Descent = RoundToInt(em * design.Descent / design.UnitsPerEm);
    } else {
        const double cell =
            requested == 0 ? DefaultCellHeight : static_cast<double>(std::min<std::int64_t>(requested, MaxHeight));
        metrics.EmSize = cell / cellPerEm;
        metrics.Ascent = RoundToInt(cell * design.Ascent / (design.Ascent + design.Descent));
        // The remainder, not a second rounding, so the two add up to the requested cell: 15 split
        // evenly is 8 and 7, where rounding both would give 16.
        metrics.Descent = static_cast<std::int32_t>(cell) - metrics.Ascent;
    }
}

bool IsSpaceSeparator(FcChar32 c) {
    return c == 0x00A0 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::shared_ptr<const TCairoFont> TCairoFont::Realise(const TFontDesc& desc, std::string& failure) {
    const TCairoOwner<FcPattern> match = MatchFont(desc);
    if (!match) {
        failure = "no font matches \"" + desc.FaceName + "\"";
        return nullptr;
    }
    // The scaled font takes its own reference to the face.
    const TCairoOwner<cairo_font_face_t> face(cairo_ft_font_face_create_for_pattern(match.get()));
    // Cairo reports failure through an object in an error state, not a null pointer, so the status
    // is what must be tested.
    if (const cairo_status_t status = cairo_font_face_status(face.get()); status != CAIRO_STATUS_SUCCESS) {
        failure = cairo_status_to_string(status);
        return nullptr;
    }
    TDesignMetrics design{};
    if (!ReadDesignMetrics(face.get(), design)) {
        failure = "the font has no usable metrics";
        return nullptr;
    }
    std::shared_ptr<TCairoFont> font(new TCairoFont());
    SizeCell(desc.Height, design, font->FontMetrics);
    font->FontMetrics.Family = PatternString(match.get(), FC_FAMILY);
    font->FontMetrics.File = PatternString(match.get(), FC_FILE);
    FcCharSet* coverage = nullptr;
    // The set belongs to the pattern, which goes at the end of this function; the copy keeps it
    // alive for the font. Without a set, Displayable replaces nothing.
    if (FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &coverage) == FcResultMatch && coverage)
        font->Coverage.reset(FcCharSetCopy(coverage));
    // The em size may be fractional: a cell of 16 at 1.2 cells per em gives 13.33.
    font->ScaledFont = MakeScaledFont(face.get(), font->FontMetrics.EmSize);
    if (const cairo_status_t status = cairo_scaled_font_status(font->Scaled()); status != CAIRO_STATUS_SUCCESS) {
        failure = cairo_status_to_string(status);
        return nullptr;
    }
    return font;
}

// Swaps space characters the font lacks for a plain space, so they don't show as missing-glyph
// boxes. The result views out and lasts only until out changes; text must not point into out,
// which is cleared first.
std::string_view TCairoFont::Displayable(std::string_view text, std::string& out) const {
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
        if (Coverage && IsSpaceSeparator(c) && !FcCharSetHasChar(Coverage.get(), c)) out += ' ';
        else out.append(text.substr(i, static_cast<std::size_t>(length)));
        i += static_cast<std::size_t>(length);
    }
    return out;
}

TGlyphRun::TGlyphRun(const TCairoFont& font, double x, double baseline, std::string_view text,
                     std::string& scratch)
    : Font(font.Scaled()) {
    const std::string_view shown = font.Displayable(text, scratch);
    // Cairo takes the length as an int and reads a negative one as zero-terminated text, so a
    // longer size must not be narrowed.
    if (shown.empty() || shown.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return;
    // A null array asks cairo to allocate one.
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    const cairo_status_t status = cairo_scaled_font_text_to_glyphs(
        Font, x, baseline, shown.data(), static_cast<int>(shown.size()), &glyphs, &count, nullptr, nullptr, nullptr);
    GlyphArray.reset(glyphs);  // whatever array cairo handed back (none after a failure)
    if (status == CAIRO_STATUS_SUCCESS) GlyphCount = count;
}

std::int32_t TGlyphRun::Advance() const {
    if (GlyphCount == 0) return 0;
    cairo_text_extents_t extents;
    cairo_scaled_font_glyph_extents(Font, GlyphArray.get(), GlyphCount, &extents);
    // Measured from the first glyph's origin to the end of the last advance, so the starting x
    // cancels out and trailing spaces count.
    return RoundToInt(extents.x_advance);
}

// The bearings are relative to the first glyph's origin, not to the surface. Blank text gives a
// zero width and height.
cairo_text_extents_t TGlyphRun::Ink() const {
    cairo_text_extents_t ink;
    cairo_scaled_font_glyph_extents(Font, GlyphArray.get(), GlyphCount, &ink);
    return ink;
}

}  // namespace lumenface
