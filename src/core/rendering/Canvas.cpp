/*
 * Provides the fallback answers of a canvas that cannot predict its drawing, and the scoped
 * selection of a coloured brush and pen.
 */
#include "Canvas.h"

namespace lumenface {

bool TCanvas::TextBox(std::int32_t, std::int32_t, std::string_view, TRect&) { return false; }

bool TCanvas::EllipseBox(const TRect&, TRect&) { return false; }

TSelectedColor::TSelectedColor(TCanvas& canvas, COLORREF color)
    : Canvas(canvas),
      Brush(canvas.CreateSolidBrush(color)),
      Pen(canvas.CreatePen(color)),
      OldBrush(canvas.SelectObject(Brush)),
      OldPen(canvas.SelectObject(Pen)) {}

TSelectedColor::~TSelectedColor() {
    // The old objects go back first, so neither new one is still selected when deleted.
    Canvas.SelectObject(OldBrush);
    Canvas.SelectObject(OldPen);
    Canvas.DeleteObject(Pen);
    Canvas.DeleteObject(Brush);
}

}  // namespace lumenface
