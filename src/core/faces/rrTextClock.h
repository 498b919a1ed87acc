// The text face: the time as one line of large bold monospaced text, centred,
// its first colon blinking when the seconds are hidden.
#pragma once

#include <cstdint>
#include <string>

#include "ColonBlink.h"
#include "Renderer.h"

namespace lumenface {

// The time text of a frame of local time t: the locale's short or long time
// (already formatted), with the first ':' blanked while the colon is dark
// (ColonLit).
std::string BlinkTimeText(std::string text, const TSystemTime& t, bool displaySeconds);

// What the face records: the centred text box of a (width x height) frame,
// widened by r on every side.
TRect TextRecordBox(std::int32_t width, std::int32_t height, const TSize& text, std::int32_t r);

class TTextClockRenderer : public TClockBitmapRenderer {
public:
    TTextClockRenderer(const TRect& bounds, const TRenderServices& services);

    void DrawFace() override;
    bool DrawsOnlyThroughCanvas() const override { return true; }

    // "Courier New", bold, height -(frameHeight div 6), default charset.
    static TFontDesc FaceFontDesc(std::int32_t frameHeight);

    COLORREF TextColor = 0;
    TCanvasFont FaceFont;  // 0 when it could not be made: MemDC's font serves
};

}  // namespace lumenface
