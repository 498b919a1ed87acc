#include "rrTextClock.h"

namespace lumenface {

std::string BlinkTimeText(std::string text, const TSystemTime& t, bool displaySeconds) {
    if (!ColonLit(t, displaySeconds)) {
        // Only a ':' blinks, whatever the locale's separator is.
        const std::string::size_type colon = text.find(':');
        if (colon != std::string::npos) text[colon] = ' ';
    }
    return text;
}

TRect TextRecordBox(std::int32_t width, std::int32_t height, const TSize& text, std::int32_t r) {
    return {(width - text.Cx) / 2 - r, (height - text.Cy) / 2 - r, (width + text.Cx) / 2 + r,
            (height + text.Cy) / 2 + r};
}

TFontDesc TTextClockRenderer::FaceFontDesc(std::int32_t frameHeight) {
    TFontDesc desc;
    desc.Height = -(frameHeight / 6);
    desc.Weight = 700;
    desc.CharSet = 1;
    desc.FaceName = "Courier New";
    return desc;
}

TTextClockRenderer::TTextClockRenderer(const TRect& bounds, const TRenderServices& services)
    : TClockBitmapRenderer(bounds, services), FaceFont(*MemDC, FaceFontDesc(Height)) {}

void TTextClockRenderer::DrawFace() {
    TCanvas& dc = *MemDC;
    {
        const TSavedState saved(dc);
        if (FaceFont != 0) dc.SelectObject(FaceFont);
        dc.SetBkMode(TBkMode::Transparent);
        dc.SetTextColor(TextColor);

        // The frame's stamp broken down to whole milliseconds: the text and
        // the blink both come from it.
        const TSystemTime t = DateToSystemTime(FrameTime);
        const std::string text = BlinkTimeText(
            DisplaySeconds ? Locale().LongTime(t) : Locale().ShortTime(t), t, DisplaySeconds);

        const TSize extent = dc.TextExtent(text);
        dc.TextOut((Width - extent.Cx) / 2, (Height - extent.Cy) / 2, text);

        AdvanceHistory();
        const TRect box = TextRecordBox(Width, Height, extent, GlowRadius());
        RecordRect(box.Left, box.Top, box.Right, box.Bottom);
    }
    dc.Flush();  // glow and afterglow read the frame buffer's memory directly
    TClockBitmapRenderer::DrawFace();
}

}  // namespace lumenface
