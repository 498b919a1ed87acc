// The twin check every canvas backend must pass, shared by the tests of
// each: a renderer that draws its frames in part where it can gives, frame
// by frame, the pixels of a twin with its own frame buffer that draws every
// frame whole (the face drawing straight onto its canvas), and every pixel
// that changed from the frame before lies in the changed area it names.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Canvas.h"
#include "Clock.h"
#include "FaceFactory.h"
#include "Locale.h"
#include "TwinFrames.h"

namespace lumenface::test {

// How many frames must be drawn in part at least: Any of each face's in
// tiles, or with afterglow over the tiles that may be lit naming less than
// the whole frame changed, or faded in tiles; Faded of all the faces'
// frames together with afterglow faded in tiles, or left as they were.
struct TInPartMinimum {
    TInPartMinimum(int any, int faded = 0) : Any(any), Faded(faded) {}
    int Any, Faded;
};

// Paints `frames` frames of every face in part and whole through the
// canvases, each copied to the target (the canvases' kind, the case's
// size), comparing each; for each face, at least the minimum of them must
// have been drawn in part. Frames start at `start`.
inline void ExpectFramesDrawnInPartEqualWhole(TCanvasFactory& canvases, TLocale& locale, TCopyTarget target,
                                              const TTwinCase& c, TInPartMinimum minimum, int frames = TwinFrames,
                                              TSystemTime start = {2026, 3, 5, 6, 14, 23, 55, 100}) {
    const TRect rect{0, 0, c.Width, c.Height};
    std::vector<std::uint32_t> before;
    int faded = 0;
    for (std::int32_t kind : {0, 1, 2}) {
        const TClockSettings settings{kind, c.Date, c.Seconds, c.Glow, c.Afterglow, RGB(40, 255, 90)};
        TFixedClock clock{start};
        auto parts = CreateClockRenderer(settings, rect, {canvases, locale, clock});
        auto whole = CreateClockRenderer(settings, rect, {canvases, locale, clock});
        whole->DrawsChangesOnly = false;
        int inPart = 0;
        for (int frame = 0; frame < frames; ++frame) {
            ASSERT_EQ(PaintTwins(*parts, *whole, target, before), "")
                << "face " << kind << " frame " << frame;
            const TFrameKind drawn = parts->LastFrameKind();
            const bool fadedInPart =
                drawn == TFrameKind::FadedInPart || (c.Afterglow != 0 && drawn == TFrameKind::Unchanged);
            faded += fadedInPart;
            if (drawn == TFrameKind::InPart || fadedInPart ||
                (drawn == TFrameKind::LitPart && NamesLessThanTheFrame(*parts)))
                ++inPart;
            StepTwinClock(clock, frame);
        }
        EXPECT_GE(inPart, minimum.Any) << "face " << kind << " drawn in part";
    }
    EXPECT_GE(faded, minimum.Faded) << "faded in tiles";
}

// Frames in tiles need a black start; in a small frame, or one with the
// widest glow, the tiles to draw again soon cover most of it and many
// frames are drawn whole; so are those a date line near what moves
// takes in. Without the seconds most frames are the last one again. With
// afterglow every frame after the first is faded and blurred where it may
// be lit and, but in a frame of a tile or two, leaves something of the
// frame unchanged; without glow many are faded in tiles once the history
// is followed, while in these small frames the glow's reach soon covers
// what is lit.
inline TInPartMinimum MinimumInPart(const TTwinCase& c) {
    if (c.Afterglow != 0)
        return c.Width >= 152 ? TInPartMinimum{TwinFrames - 1, c.Glow == 0 ? TwinFrames : 0} : 0;
    return c.Width >= 240 && c.Glow < 100 && c.Seconds ? TwinFrames / 20 : 5;
}

}  // namespace lumenface::test
