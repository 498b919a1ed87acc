/*
 * Builds faces through CreateClockRenderer and checks what reached them, first in their fields and
 * then in the pixels of an in-memory canvas. The fixture holds the settings, canvas factory,
 * locale and clock that its faces share; Make writes the kind into Settings, so a test has to
 * change the other settings before calling it. The last two tests paint: one watches for leaked or
 * misused drawing objects over many frame sizes, the other runs a face beside a twin and compares
 * their canvases frame by frame.
 */
#include "FaceFactory.h"

#include <span>

#include <gtest/gtest.h>

#include "Clock.h"
#include "FakeCanvas.h"
#include "Locale.h"
#include "rr7segClock.h"
#include "rrAnalogClock.h"
#include "rrTextClock.h"

namespace lumenface {
namespace {

class FaceFactory : public ::testing::Test {
protected:
    // The texts ignore the time passed in, so the wording stays the same from frame to frame.
    struct TLocaleStub : TLocale {
        std::string LongDate(const TSystemTime&) override { return "Saturday, 14 March 2026"; }
        std::string ShortTime(const TSystemTime&) override { return "10:41"; }
        std::string LongTime(const TSystemTime&) override { return "10:41:07"; }
    };

    std::unique_ptr<TClockBitmapRenderer> Make(std::int32_t kind, const TRect& rect) {
        Settings.FaceKind = kind;
        return CreateClockRenderer(Settings, rect, TRenderServices{Canvases, Locale, Clock});
    }

    // In order: face kind, date shown, seconds shown, glow, afterglow, colour.
    TClockSettings Settings{0, true, false, 25, 30, RGB(10, 20, 30)};
    test::TFakeCanvasFactory Canvases;
    TLocaleStub Locale;
    TFixedClock Clock{TSystemTime{2026, 3, 6, 14, 10, 41, 7, 0}};
};

TEST_F(FaceFactory, AnalogFaceIsCentredWithItsRadiusAndColours) {
    struct Case {
        TRect Rect;
        std::int32_t OriginX, OriginY, Radius;
    };
    // The origin is half the width and height, and the radius is the shorter side times 10 / 26,
    // truncated: 1080 * 10 / 26 = 415 in landscape and portrait alike, 112 * 10 / 26 = 43.
    const Case cases[] = {
        {{0, 0, 1920, 1080}, 960, 540, 415},
        {{0, 0, 1080, 1920}, 540, 960, 415},
        {{1280, 0, 2304, 768}, 512, 384, 295},  // frame coordinates, not the window's
        {{0, 0, 152, 112}, 76, 56, 43},
    };
    for (const Case& c : cases) {
        auto renderer = Make(0, c.Rect);
        auto* face = dynamic_cast<TAnalogClockRenderer*>(renderer.get());
        // A face of the wrong type gives null here, and the assertion ends the test before the
        // pointer is used.
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->OriginX, c.OriginX);
        EXPECT_EQ(face->OriginY, c.OriginY);
        EXPECT_EQ(face->Radius, c.Radius);
        EXPECT_EQ(face->HandColor, RGB(10, 20, 30));
        EXPECT_EQ(face->MinuteDotColor, RGB(10, 20, 30));
        EXPECT_EQ(face->HourDotColor, RGB(10, 20, 30));
    }
}

TEST_F(FaceFactory, SevenSegmentFace) {
    // The digits are a fifth of the frame height, rounded down: 768 / 5 = 153 and 112 / 5 = 22.
    for (auto [rect, height] : {std::pair<TRect, std::int32_t>{{0, 0, 1920, 1080}, 216},
                                {{0, 0, 1024, 768}, 153},
                                {{0, 0, 152, 112}, 22}}) {
        auto renderer = Make(1, rect);
        auto* face = dynamic_cast<T7segClockRenderer*>(renderer.get());
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->DigitHeight, height);
        EXPECT_EQ(face->Slant, 10);
        EXPECT_EQ(face->DigitColor, RGB(10, 20, 30));
    }
}

TEST_F(FaceFactory, TextFace) {
    auto renderer = Make(2, {0, 0, 1024, 768});
    auto* face = dynamic_cast<TTextClockRenderer*>(renderer.get());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->TextColor, RGB(10, 20, 30));
    EXPECT_NE(face->FaceFont, 0u);
}

TEST_F(FaceFactory, UnknownKindsFallBackToTheAnalogFace) {
    // The valid kinds are 0 to 2, so -1 and 3 are the nearest misses; the two extremes would show
    // a lookup that trusts the number.
    for (std::int32_t kind : {-1, 3, 99, INT32_MIN, INT32_MAX}) {
        auto renderer = Make(kind, {0, 0, 640, 480});
        EXPECT_NE(dynamic_cast<TAnalogClockRenderer*>(renderer.get()), nullptr) << kind;
    }
}

TEST_F(FaceFactory, SettingsReachEveryFace) {
    for (std::int32_t kind : {0, 1, 2}) {
        // Kind 0 has the date without seconds, kind 1 seconds without the date, kind 2 both. Each
        // flag is thus seen on and off, and two flags swapped on the way would fail for kinds 0
        // and 1.
        Settings.DisplayDate = kind != 1;
        Settings.DisplaySeconds = kind != 0;
        auto renderer = Make(kind, {0, 0, 640, 480});
        EXPECT_EQ(renderer->Glow, 25);
        EXPECT_EQ(renderer->Afterglow, 30);
        EXPECT_EQ(renderer->DisplayDate, kind != 1);
        EXPECT_EQ(renderer->DisplaySeconds, kind != 0);
    }
}

TEST_F(FaceFactory, GlowAndAfterglowAreHeldToTheDialogsRange) {
    struct Case {
        std::int32_t Glow, Afterglow, HeldGlow, HeldAfterglow;
    };
    // Both values are held to 0 to 100, each on its own: the third case pushes one up and the
    // other down, and the last shows that the two ends themselves pass unchanged.
    const Case cases[] = {{-5, -1, 0, 0}, {101, 151, 100, 100}, {INT32_MAX, INT32_MIN, 100, 0},
                          {0, 100, 0, 100}};
    for (const Case& c : cases) {
        Settings.Glow = c.Glow;
        Settings.Afterglow = c.Afterglow;
        auto renderer = Make(0, {0, 0, 640, 480});
        EXPECT_EQ(renderer->Glow, c.HeldGlow);
        EXPECT_EQ(renderer->Afterglow, c.HeldAfterglow);
    }
}


// The store keeps all 32 bits; the faces draw the low 24.
TEST_F(FaceFactory, AColourWithItsTopByteSetReachesTheFacesAsItsLow24Bits) {
    const std::pair<COLORREF, COLORREF> cases[] = {
        {0xFFFFFFFF, 0x00FFFFFF}, {0x80000000, 0}, {0x01123456, 0x00123456}, {0x00ABCDEF, 0x00ABCDEF}};
    for (const auto& [stored, drawn] : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << stored);
        Settings.Color = stored;
        auto analog = Make(0, {0, 0, 640, 480});
        // A cast to a reference throws on the wrong type, so no null check is needed. The
        // reference points into the object that analog owns and is good only as long as analog
        // lives.
        const auto& dial = dynamic_cast<TAnalogClockRenderer&>(*analog);
        EXPECT_EQ(dial.HandColor, drawn);
        EXPECT_EQ(dial.MinuteDotColor, drawn);
        EXPECT_EQ(dial.HourDotColor, drawn);
        auto digits = Make(1, {0, 0, 640, 480});
        EXPECT_EQ(dynamic_cast<T7segClockRenderer&>(*digits).DigitColor, drawn);
        auto text = Make(2, {0, 0, 640, 480});
        EXPECT_EQ(dynamic_cast<TTextClockRenderer&>(*text).TextColor, drawn);
    }
}

// Every face at every kind of frame, from a single pixel to 4K, portrait and
// landscape: nothing may be written outside the frame buffer (the sanitizer
// build checks every access), and every frame releases what it made.
TEST_F(FaceFactory, EveryFaceAtEverySize) {
    // Large marks the frames that run with the one heavy setting instead of the six in all, which
    // keeps the time down: 8 small sizes * 3 faces * 6 settings + 6 large * 3 * 1 = 162 faces,
    // each painted twice.
    struct Size {
        std::int32_t W, H;
        bool Large;
    };
    const Size sizes[] = {{1, 1, false},    {1, 7, false},     {7, 1, false},     {2, 3, false},
                          {24, 5, false},   {5, 24, false},    {152, 112, false}, {112, 152, false},
                          {1080, 1920, true}, {1920, 1080, true}, {4096, 2160, true},
                          {2160, 4096, true}, {4096, 16, true},  {16, 4096, true}};
    struct Effects {
        std::int32_t Glow, Afterglow;
        bool Seconds;
    };
    // No effect with and without seconds, glow alone, afterglow alone, and both at full strength
    // with and without seconds.
    const Effects all[] = {{0, 0, false}, {0, 0, true},    {25, 0, true},
                           {0, 60, false}, {100, 100, true}, {100, 100, false}};
    const Effects heavy[] = {{100, 100, true}};
    for (const Size& size : sizes)
        for (std::int32_t kind : {0, 1, 2})
            for (const Effects& e : size.Large ? std::span<const Effects>(heavy)
                                               : std::span<const Effects>(all)) {
                Settings = {kind, true, e.Seconds, e.Glow, e.Afterglow, RGB(200, 220, 255)};
                auto renderer = CreateClockRenderer(Settings, {0, 0, size.W, size.H},
                                                    TRenderServices{Canvases, Locale, Clock});
                // Counted after the face is built, because what it holds for its whole life is not
                // a leak. Painting must bring the count back to this number.
                const int live = Canvases.Counts->Live();
                // Without seconds the colon is dark at 0 ms and lit at 600, so the two frames
                // cover both pictures.
                for (std::uint16_t ms : {0, 600}) {
                    Clock.Time.Milliseconds = ms;
                    renderer->Paint(nullptr);
                }
                const test::TFakeCanvas& canvas = *Canvases.Last;
                // One copy for each of the two paints.
                EXPECT_EQ(canvas.Copies, 2);
                EXPECT_EQ(canvas.SavedStates(), 0u);
                EXPECT_EQ(Canvases.Counts->Live(), live);
                EXPECT_EQ(canvas.SelectedBrush(), test::TFakeCanvas::StockBrush);
                EXPECT_EQ(canvas.SelectedPen(), test::TFakeCanvas::StockPen);
                // Pixels carry colour in their low 24 bits; blending or blurring that spilled out
                // of a channel could show up in the top byte.
                for (std::uint32_t pixel : canvas.Pixels) ASSERT_EQ(pixel >> 24, 0u);
            }
    // The counters belong to the factory and add up over the whole loop, so they are read once,
    // after the last face has been destroyed.
    EXPECT_EQ(Canvases.Counts->BadDeletes, 0);
    EXPECT_EQ(Canvases.Counts->DeletedWhileSelected, 0);
    EXPECT_EQ(Canvases.Counts->UnbalancedRestores, 0);
}

// A frame that starts black clears only where the previous frame drew, and
// its glow leaves out what lies beyond the radius of what it drew. Each
// face, run over a stretch of time that changes its picture (the hour's tens
// digit appearing, the colon blinking, text changing length), must give the
// same pixels as a twin that declares the whole frame drawn on every call
// (so it clears and blurs everything the regions hold).
TEST_F(FaceFactory, ClearingAndGlowWhereFramesDrewGiveTheSamePixels) {
    // Unlike the fixture's stub, this text changes length: the date is short on odd seconds and
    // long on even ones, and the hour is not padded, so 9:59 grows to 10:00. Pixels left from a
    // longer text would show.
    struct TClockText : TLocale {
        std::string LongDate(const TSystemTime& t) override {
            return t.Second % 2 ? "Sat 14" : "Saturday, 14 March 2026";
        }
        std::string ShortTime(const TSystemTime& t) override {
            return std::to_string(t.Hour) + ":" + (t.Minute < 10 ? "0" : "") + std::to_string(t.Minute);
        }
        std::string LongTime(const TSystemTime& t) override {
            return ShortTime(t) + ":" + (t.Second < 10 ? "0" : "") + std::to_string(t.Second);
        }
    } locale;
    struct Case {
        std::int32_t W, H, Glow;
        bool Seconds, Date;
    };
    const Case cases[] = {{320, 200, 25, true, true},  {320, 200, 100, false, true},
                          {320, 200, 0, true, false},  {152, 112, 25, true, true},
                          {152, 112, 10, false, true}, {200, 320, 60, true, false},
                          {40, 30, 100, true, true},   {1, 1, 100, true, true}};
    for (const Case& c : cases)
        for (std::int32_t kind : {0, 1, 2}) {
            // The 0 is the afterglow. The twin's canvas is blacked out before each paint, so a
            // trace kept from older frames would make the two differ for a reason this test is not
            // about.
            Settings = {kind, c.Date, c.Seconds, c.Glow, 0, RGB(200, 220, 255)};
            const TRect rect{0, 0, c.W, c.H};
            auto tracked = CreateClockRenderer(Settings, rect, {Canvases, locale, Clock});
            // Last moves on with each new canvas, so this reference must be taken before the twin
            // is built.
            test::TFakeCanvas& trackedCanvas = *Canvases.Last;
            auto cleared = CreateClockRenderer(Settings, rect, {Canvases, locale, Clock});
            test::TFakeCanvas& clearedCanvas = *Canvases.Last;
            // Set on the twin alone; with it on both canvases the comparison would no longer test
            // the tracking.
            clearedCanvas.NoteWholeFrame = true;
            // Reset for each face, since the clock is shared and the previous run left it later.
            // Thirty frames 300 ms apart run from 9:59:57.1 to 10:00:05.8, and the hour changes at
            // frame 10.
            Clock.Time = {2026, 3, 6, 14, 9, 59, 57, 100};
            for (int frame = 0; frame < 30; ++frame) {
                tracked->Paint(nullptr);
                clearedCanvas.Fill({0, 0, c.W, c.H}, 0);
                cleared->Paint(nullptr);
                // Compared after each frame and stopped at the first difference, so the message
                // names the frame where the pictures part.
                ASSERT_EQ(trackedCanvas.Pixels, clearedCanvas.Pixels)
                    << "face " << kind << " " << c.W << "x" << c.H << " glow " << c.Glow << " frame " << frame;
                Clock.Advance(300);
            }
        }
}

}  // namespace
}  // namespace lumenface
