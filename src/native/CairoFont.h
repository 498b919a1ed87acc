// A font on cairo with GDI's meaning: the face name goes through fontconfig's
// substitutions ("Arial" and "Courier New" resolve to the metric-compatible
// Liberation fonts), the pixel size is the one GDI chooses for the requested
// height, and the cell has GDI's whole-pixel ascent and descent.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "CairoHandles.h"
#include "Canvas.h"

namespace lumenface {

// A font as the canvas realised it, in whole pixels as GDI reports them.
struct TFontMetrics {
    std::string Family;   // the family fontconfig resolved the face name to
    std::string File;     // the font file
    double EmSize;        // pixels per em
    std::int32_t Ascent;  // baseline to the top of the cell
    std::int32_t Descent; // baseline to the bottom of the cell
};

class TCairoFont {
public:
    // nullptr when no font matches the description or cairo cannot make it;
    // `failure` then says why (cairo's own words where cairo failed).
    static std::shared_ptr<const TCairoFont> Realise(const TFontDesc& desc, std::string& failure);

    cairo_scaled_font_t* Scaled() const { return ScaledFont.get(); }
    const TFontMetrics& Metrics() const { return FontMetrics; }

    // The text with the space separators the font has no glyph for (a
    // monospaced font may lack the narrow no-break space that locales put
    // before AM/PM) written as plain spaces rather than missing-glyph boxes.
    // Into out, whose storage is reused.
    std::string_view Displayable(std::string_view text, std::string& out) const;

private:
    TCairoFont() = default;

    TCairoOwner<cairo_scaled_font_t> ScaledFont;
    TCairoOwner<FcCharSet> Coverage;  // the characters the font has glyphs for
    TFontMetrics FontMetrics{};
};

// The displayable form of a text laid out in a font with the pen at
// (x, baseline); no glyphs for no text or text that is not valid UTF-8.
// `scratch` holds the displayable form, its storage reused from run to run.
class TGlyphRun {
public:
    TGlyphRun(const TCairoFont& font, double x, double baseline, std::string_view text, std::string& scratch);

    const cairo_glyph_t* Glyphs() const { return GlyphArray.get(); }
    int Count() const { return GlyphCount; }
    // The pen's advance in whole pixels (0 without glyphs).
    std::int32_t Advance() const;
    // The glyphs' ink box relative to the first glyph's origin; Count() > 0.
    cairo_text_extents_t Ink() const;

private:
    cairo_scaled_font_t* Font;
    TCairoOwner<cairo_glyph_t> GlyphArray;
    int GlyphCount = 0;
};

}  // namespace lumenface
