// Owners of cairo's and fontconfig's objects: each holds one reference (or
// one allocation) and drops it once, on every way out.
#pragma once

#include <memory>

#include <cairo.h>
#include <fontconfig/fontconfig.h>

namespace lumenface {

// The release of each kind of object.
struct TCairoRelease {
    void operator()(cairo_t* p) const { cairo_destroy(p); }
    void operator()(cairo_surface_t* p) const { cairo_surface_destroy(p); }
    void operator()(cairo_font_face_t* p) const { cairo_font_face_destroy(p); }
    void operator()(cairo_scaled_font_t* p) const { cairo_scaled_font_destroy(p); }
    void operator()(cairo_font_options_t* p) const { cairo_font_options_destroy(p); }
    void operator()(cairo_glyph_t* p) const { cairo_glyph_free(p); }
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
    void operator()(FcCharSet* p) const { FcCharSetDestroy(p); }
};

template <typename T>
using TCairoOwner = std::unique_ptr<T, TCairoRelease>;

}  // namespace lumenface
