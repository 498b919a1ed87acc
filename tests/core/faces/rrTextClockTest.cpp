/*
 * Checks the text clock face in two layers: its helper functions on plain values, then whole
 * frames painted on a fake canvas. The fixture owns the canvas factory, the recording locale and
 * the fixed clock, and each face is built on these three. A test sets the clock, makes a face,
 * adjusts its settings, calls Paint, then reads the canvas log, the locale's record or the face's
 * history. The canvas can be looked at only after a face has been made, and changes to the clock
 * must show in the next Paint of an existing face.
 */
#include "rrTextClock.h"

#include <gtest/gtest.h>

#include "Clock.h"
#include "FakeCanvas.h"
#include "FaceTestUtil.h"
#include "Locale.h"

namespace lumenface {
namespace {

TEST(TextFaceFont, BoldCourierNewOfASixthOfTheHeight) {
    const TFontDesc desc = TTextClockRenderer::FaceFontDesc(768);
    EXPECT_EQ(desc.Height, -128);
    EXPECT_EQ(desc.Weight, 700);
    EXPECT_EQ(desc.CharSet, 1);
    EXPECT_EQ(desc.FaceName, "Courier New");
    // The height is divided as an integer and negated: 1080 / 6 = 180, while 5 / 6 leaves 0.
    EXPECT_EQ(TTextClockRenderer::FaceFontDesc(1080).Height, -180);
    EXPECT_EQ(TTextClockRenderer::FaceFontDesc(5).Height, 0);  // the default size
}

TEST(TextFaceBlink, FirstColonBlankWhileTheColonIsDark) {
    struct Case {
        const char* Text;
        std::uint16_t Hour, Ms;
        bool Seconds;
        const char* Shown;
    };
    // The 499 and 500 rows pin the switch: the colon is dark for milliseconds 0 to 499 and lit
    // from 500 on.
    const Case cases[] = {
        {"10:41", 10, 300, false, "10 41"},
        {"10:41", 10, 600, false, "10:41"},
        {"10:41", 10, 0, false, "10 41"},
        {"10:41", 10, 499, false, "10 41"},
        {"10:41", 10, 500, false, "10:41"},
        {"10:41:07", 10, 300, true, "10:41:07"},  // never with seconds
        {"10.41", 10, 300, false, "10.41"},       // another separator never blinks
        {"AM 10:41", 10, 300, false, "AM 10 41"}, // AM/PM in front
        {"10:41 PM", 22, 300, false, "10 41 PM"},
        {"", 10, 300, false, ""},
    };
    for (const Case& c : cases) {
        const TSystemTime t{2026, 3, 6, 14, c.Hour, 41, 7, c.Ms};
        EXPECT_EQ(BlinkTimeText(c.Text, t, c.Seconds), c.Shown) << c.Text << " ." << c.Ms;
    }
}

TEST(TextFaceBox, CentredAndWidenedByTheGlowRadius) {
    struct Case {
        std::int32_t W, H;
        TSize Text;
        std::int32_t R;
        TRect Box;
    };
    // Each edge is halved on its own, then moved out by R. In the first case (1024 - 600) / 2 - 8
    // = 204 and (1024 + 600) / 2 + 8 = 820. The last case shows why this matters: (1024 - 1025) /
    // 2 truncates to 0, so the left edge is -1, and (1024 + 1025) / 2 = 1024 puts the right edge
    // at 1025.
    const Case cases[] = {
        // 1024 x 768 at Glow 25: r = 8 on every side.
        {1024, 768, {600, 150}, 8, {204, 301, 820, 467}},
        {1024, 768, {600, 150}, 0, {212, 309, 812, 459}},
        {1024, 768, {601, 151}, 0, {211, 308, 812, 459}},
        // Wider than the frame: starts left of 0; divisions truncate toward zero.
        {1024, 768, {2000, 150}, 0, {-488, 309, 1512, 459}},
        {1024, 768, {1025, 150}, 1, {-1, 308, 1025, 460}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextRecordBox(c.W, c.H, c.Text, c.R), c.Box) << c.Text.Cx;
}


// Formats like a locale would, and remembers what it was asked.
struct TRecordingLocale : TLocale {
    // Leaves no entry in Asked, so a request for the date does not upset the tests that count time
    // requests.
    std::string LongDate(const TSystemTime&) override { return "Saturday, 14 March 2026"; }
    std::string ShortTime(const TSystemTime& t) override {
        Asked.push_back("short");
        Times.push_back(t);
        // (Hour + 11) % 12 + 1 maps 0 and 12 to 12, and 13 to 1.
        return TwelveHour ? (t.Hour < 12 ? "AM " : "PM ") + Two((t.Hour + 11) % 12 + 1) + ":" +
                                Two(t.Minute)
                          : Two(t.Hour) + ":" + Two(t.Minute);
    }
    std::string LongTime(const TSystemTime& t) override {
        Asked.push_back("long");
        Times.push_back(t);
        return Two(t.Hour) + ":" + Two(t.Minute) + ":" + Two(t.Second);
    }
    // Holds for 0 to 99 only; a larger value would give a first character that is no digit.
    static std::string Two(int v) { return std::string{char('0' + v / 10), char('0' + v % 10)}; }
    bool TwelveHour = false;
    std::vector<std::string> Asked;
    std::vector<TSystemTime> Times;
};

class TextFace : public ::testing::Test {
protected:
    std::unique_ptr<TTextClockRenderer> Make(std::int32_t w, std::int32_t h) {
        auto face = std::make_unique<TTextClockRenderer>(TRect{0, 0, w, h},
                                                         TRenderServices{Canvases, Locale, Clock});
        face->TextColor = RGB(0, 200, 255);
        return face;
    }
    // Refers to the newest canvas, so a test that makes several faces sees the log of the last
    // one.
    test::TFakeCanvas& Canvas() { return *Canvases.Last; }
    // Returns "x y text" for each TextOut entry, in drawing order; the time is drawn first, so the
    // tests look for it at index 0.
    std::vector<std::string> TextOuts() {
        std::vector<std::string> t;
        for (const std::string& e : Canvas().Log)
            if (e.rfind("TextOut ", 0) == 0) t.push_back(e.substr(8));
        return t;
    }

    test::TFakeCanvasFactory Canvases;
    TRecordingLocale Locale;
    // The third field is the day of the week, 6 for Saturday. At .300 the colon is dark, hence "10
    // 41" in tests that leave the clock alone.
    TFixedClock Clock{TSystemTime{2026, 3, 6, 14, 10, 41, 7, 300}};
};

TEST_F(TextFace, ConstructorMakesTheFaceFontAndTheDestructorDeletesIt) {
    auto face = Make(1024, 768);
    ASSERT_EQ(Canvas().CreatedFonts.size(), 2u);  // the caption's, then the face's
    const std::optional<TFontDesc> font = Canvas().FontOf(face->FaceFont);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->Height, -128);
    EXPECT_EQ(font->Weight, 700);
    EXPECT_EQ(font->FaceName, "Courier New");
    face.reset();
    // The counts are read from the factory because the face has been destroyed by now.
    EXPECT_EQ(Canvases.Counts->Live(), 0);
    EXPECT_EQ(Canvases.Counts->BadDeletes, 0);
    EXPECT_EQ(Canvases.Counts->DeletedWhileSelected, 0);
}

TEST_F(TextFace, BlinksTheFirstColonWithoutSeconds) {
    // The fake canvas's cells are 8 x 16: five cells centred in 1024 x 768.
    struct Case {
        bool Seconds, TwelveHour;
        std::uint16_t Ms;
        const char* Text;
    };
    // Five characters start at (1024 - 5 * 8) / 2 = 492, eight at (1024 - 8 * 8) / 2 = 480; y is
    // (768 - 16) / 2 = 376.
    const Case cases[] = {
        {false, false, 300, "492 376 10 41"},
        {false, false, 600, "492 376 10:41"},
        {true, false, 300, "480 376 10:41:07"},
        {false, true, 300, "480 376 AM 10 41"},
    };
    for (const Case& c : cases) {
        Locale.TwelveHour = c.TwelveHour;
        Locale.Asked.clear();
        Clock.Time.Milliseconds = c.Ms;
        auto face = Make(1024, 768);
        face->DisplaySeconds = c.Seconds;
        face->Paint(nullptr);
        const std::vector<std::string> texts = TextOuts();
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(texts[0], c.Text);
        ASSERT_EQ(Locale.Asked.size(), 1u);
        EXPECT_EQ(Locale.Asked[0], c.Seconds ? "long" : "short");
        // The time comes from the frame's stamp, broken down again.
        EXPECT_EQ(Locale.Times.back().Minute, 41);
        // The milliseconds must survive the trip through the frame's stamp, or the blink would
        // switch at the wrong moment.
        EXPECT_EQ(Locale.Times.back().Milliseconds, c.Ms);
    }
}

// The frame time is a DATE; at exactly .500 of a second Frac(FrameTime *
// 86400) falls just below 0.5 on 10,368 of the day's seconds, where a blink
// read from that float blanked the colon that the seven-segment face shows.
// On each of them the colon shows at .500 and is blank at .499.
TEST_F(TextFace, ShowsTheColonFromHalfASecondOnEverySecondOfTheDay) {
    auto face = Make(64, 48);
    int belowHalf = 0;
    for (int second = 0; second < 86400; ++second) {
        Clock.Time.Hour = static_cast<std::uint16_t>(second / 3600);
        Clock.Time.Minute = static_cast<std::uint16_t>(second / 60 % 60);
        Clock.Time.Second = static_cast<std::uint16_t>(second % 60);
        Clock.Time.Milliseconds = 500;
        // Keeps only the seconds where the float misjudges .500; the others are passed over
        // without painting.
        if (Frac(SystemTimeToDate(Clock.Time) * 86400) >= 0.5) continue;
        ++belowHalf;
        for (const std::uint16_t ms : {499, 500}) {
            Clock.Time.Milliseconds = ms;
            // One face serves the whole loop, so without this texts[0] would still be the first
            // frame's time.
            Canvas().Log.clear();
            face->Paint(nullptr);
            const std::vector<std::string> texts = TextOuts();
            ASSERT_FALSE(texts.empty());
            const bool shown = texts[0].find(':') != std::string::npos;
            ASSERT_EQ(shown, ms == 500) << "second " << second << " of the day at ." << ms;
        }
    }
    // Guards the loop itself: if no second fell below half, nothing above would have been checked.
    EXPECT_EQ(belowHalf, 10368);
}

TEST_F(TextFace, DrawsTransparentInItsColourAndRestoresTheContext) {
    auto face = Make(1024, 768);
    face->Paint(nullptr);
    const auto& log = Canvas().Log;
    // Gives the index of the first matching entry, or log.size() if there is none. The chain from
    // text through restore and flush to log.size() therefore also proves that these entries exist.
    const auto at = [&](const std::string& e) {
        return std::find(log.begin(), log.end(), e) - log.begin();
    };
    const auto save = at("SaveState");
    EXPECT_LT(save, at("SelectObject " + std::to_string(face->FaceFont)));
    EXPECT_LT(save, at("SetBkMode Transparent"));
    // The colour value holds red in its lowest byte: 0, 200, 255 reads as 0xFFC800.
    EXPECT_LT(at("SetTextColor 0xFFC800"), at("TextOut 492 376 10 41"));
    const auto restore = at("RestoreState");
    const auto flush = at("Flush");
    EXPECT_LT(at("TextOut 492 376 10 41"), restore);
    EXPECT_LT(restore, flush);
    EXPECT_LT(flush, static_cast<std::ptrdiff_t>(log.size()));
    EXPECT_EQ(Canvas().SavedStates(), 0u);
    EXPECT_EQ(Canvas().SelectedFont(), test::TFakeCanvas::StockFont);
    // The text lands in its colour, centred.
    EXPECT_EQ(Canvas().At(492 + 4, 376 + 8), PixelFromColor(RGB(0, 200, 255)));
}

TEST_F(TextFace, RecordsTheTextBoxWidenedByTheGlowRadius) {
    struct Case {
        std::int32_t Glow, Afterglow;
        bool Recorded;
        TRect Box;
    };
    const Case cases[] = {
        {25, 0, true, {484, 368, 540, 400}},  // r = 1024 * 25 / 3000 = 8
        {0, 40, true, {492, 376, 532, 392}},
        {0, 0, false, {}},
    };
    for (const Case& c : cases) {
        auto face = Make(1024, 768);
        face->Glow = c.Glow;
        face->Afterglow = c.Afterglow;
        face->Paint(nullptr);
        // After Paint, HistoryPos must index the slot of the frame just painted. A new face per
        // case keeps an earlier record from passing for this one.
        const THistorySlot& slot = face->History[static_cast<std::size_t>(face->HistoryPos)];
        ASSERT_EQ(slot.Rows.has_value(), c.Recorded) << c.Glow;
        if (c.Recorded) {
            EXPECT_EQ(RectList(*slot.Rows), std::vector<TRect>{c.Box});
        }
    }
}

TEST_F(TextFace, TextWiderThanTheFrameIsClippedAndStillRecorded) {
    auto face = Make(24, 5);  // font height 0: the default size
    face->Afterglow = 10;
    face->Paint(nullptr);
    EXPECT_EQ(Canvas().CreatedFonts.back().Height, 0);
    EXPECT_EQ(TextOuts()[0], "-8 -5 10 41");
    const THistorySlot& slot = face->History[static_cast<std::size_t>(face->HistoryPos)];
    ASSERT_TRUE(slot.Rows);
    // Five cells are 40 x 16: left (24 - 40) / 2 = -8, right (24 + 40) / 2 = 32, top (5 - 16) / 2
    // = -5, bottom (5 + 16) / 2 = 10. The record is not cut to the frame.
    EXPECT_EQ(RectList(*slot.Rows), (std::vector<TRect>{{-8, -5, 32, 10}}));
}

}  // namespace
}  // namespace lumenface
