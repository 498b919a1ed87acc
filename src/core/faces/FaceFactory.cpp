/*
 * Turns settings into a ready renderer that the caller owns. CreateFace picks the class and fills
 * the fields peculiar to that face; CreateClockRenderer then sets those common to every face
 * through the base type.
 */
#include "FaceFactory.h"

#include <algorithm>

#include "rr7segClock.h"
#include "rrAnalogClock.h"
#include "rrTextClock.h"

namespace lumenface {
namespace {

std::unique_ptr<TClockBitmapRenderer> CreateFace(const TClockSettings& settings,
                                                 const TRect& clockRect,
                                                 const TRenderServices& services) {
    switch (FaceKindOf(settings.FaceKind)) {
        case TFaceKind::SevenSegment: {
            auto face = std::make_unique<T7segClockRenderer>(clockRect, services);
            face->DigitColor = DrawnColor(settings.Color);
            // Height is known only once the constructor has measured the rectangle; 1080 gives
            // digits 216 high.
            face->DigitHeight = face->Height / 5;
            face->Slant = 10;
            return face;
        }
        case TFaceKind::Text: {
            auto face = std::make_unique<TTextClockRenderer>(clockRect, services);
            face->TextColor = DrawnColor(settings.Color);
            return face;
        }
        case TFaceKind::Analog:
        // Sharing this label with the analog case makes every path return a face.
        default: {  // FaceKindOf answers no other kind
            auto face = std::make_unique<TAnalogClockRenderer>(clockRect, services);
            face->OriginX = face->Width / 2;
            face->OriginY = face->Height / 2;
            // The shorter side decides, so the dial fits either orientation: 1920 by 1080 gives
            // 10800 / 26 = 415. Multiplying first matters, as 10 / 26 alone would be 0 in
            // integers.
            face->Radius = std::min(face->Width, face->Height) * 10 / 26;
            face->HandColor = DrawnColor(settings.Color);
            face->MinuteDotColor = face->HandColor;
            face->HourDotColor = face->HandColor;
            return face;
        }
    }
}

}  // namespace

std::unique_ptr<TClockBitmapRenderer> CreateClockRenderer(const TClockSettings& settings,
                                                          const TRect& clockRect,
                                                          const TRenderServices& services) {
    std::unique_ptr<TClockBitmapRenderer> renderer = CreateFace(settings, clockRect, services);
    // Larger values overflow Width * Glow and carry channels into their
    // neighbours; the dialog never stores them, a hand-edited value might.
    renderer->Glow = std::clamp(settings.Glow, 0, 100);
    // The lower limit matters as well: Paint clears the frame at exactly 0 and fades it above 0,
    // so a negative value would do neither.
    renderer->Afterglow = std::clamp(settings.Afterglow, 0, 100);
    renderer->DisplayDate = settings.DisplayDate;
    renderer->DisplaySeconds = settings.DisplaySeconds;
    return renderer;
}

}  // namespace lumenface
