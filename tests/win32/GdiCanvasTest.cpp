// The GDI canvas under Wine: the frame buffer's layout, GDI and direct pixel
// writes meeting in the same memory, text, ellipses, the copy to a target,
// GDI objects over many frames, and the error of an impossible frame buffer.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "CanvasChecks.h"
#include "FaceFactory.h"
#include "GdiCanvas.h"
#include "Handles.h"
#include "OSError.h"
#include "OSErrorWin.h"
#include "Publisher.h"
#include "Renderer.h"
#include "Text.h"
#include "Win32Locale.h"

namespace lumenface {
namespace {

std::uint32_t& PixelAt(TGdiCanvas& canvas, int x, int y) {
    const TPixelSurface s = canvas.Surface();
    return s.Bits[y * s.Stride + x];
}

void FillAll(TGdiCanvas& canvas, std::uint32_t pixel) {
    const TPixelSurface s = canvas.Surface();
    std::fill(s.Bits, s.Bits + s.Stride * s.Height, pixel);
}

// The smallest rectangle holding every pixel that differs from background.
TRect ChangedBounds(TGdiCanvas& canvas, std::uint32_t background) {
    TRect box{canvas.Width(), canvas.Height(), 0, 0};
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x)
            if (PixelAt(canvas, x, y) != background) {
                box.Left = std::min(box.Left, x);
                box.Top = std::min(box.Top, y);
                box.Right = std::max(box.Right, x + 1);
                box.Bottom = std::max(box.Bottom, y + 1);
            }
    return box;
}

// Arial (Liberation Sans in the test prefix) at a character height of 20 pixels.
TCanvasObject CreateArial20(TGdiCanvas& canvas) {
    TFontDesc desc;
    desc.Height = -20;
    desc.FaceName = "Arial";
    return canvas.CreateFont(desc);
}

TEST(GdiCanvas, FrameBufferIsATopDown32BitDibWhoseBitsStartAtTheTopLeftPixel) {
    TGdiCanvas canvas(8, 4);
    DIBSECTION dib{};
    ASSERT_EQ(GetObjectW(canvas.Bitmap(), sizeof dib, &dib), int(sizeof dib));
    EXPECT_EQ(dib.dsBm.bmBits, canvas.Surface().Bits);
    EXPECT_EQ(dib.dsBmih.biWidth, 8);
    EXPECT_EQ(std::abs(dib.dsBmih.biHeight), 4);  // Wine answers the height unsigned
    EXPECT_EQ(dib.dsBmih.biBitCount, 32);
    EXPECT_EQ(GetCurrentObject(canvas.DC(), OBJ_BITMAP), canvas.Bitmap());

    const TPixelSurface s = canvas.Surface();
    EXPECT_EQ(s.Width, 8);
    EXPECT_EQ(s.Height, 4);
    EXPECT_EQ(s.Stride, 8);

    // GDI's (0, 0) is the first pixel in memory and (7, 3) the last.
    canvas.FillBlack({0, 0, 8, 4});
    SetPixelV(canvas.DC(), 0, 0, RGB(0x12, 0x34, 0x56));
    SetPixelV(canvas.DC(), 7, 3, RGB(0xAB, 0xCD, 0xEF));
    canvas.Flush();
    EXPECT_EQ(s.Bits[0], 0x00123456u);
    EXPECT_EQ(s.Bits[3 * 8 + 7], 0x00ABCDEFu);
}

TEST(GdiCanvas, GdiAndDirectWritesChangeTheSameMemory) {
    TGdiCanvas canvas(16, 16);
    canvas.FillBlack({0, 0, 16, 16});
    canvas.Flush();

    PixelAt(canvas, 5, 9) = 0x00102030;  // red 0x10, green 0x20, blue 0x30
    EXPECT_EQ(GetPixel(canvas.DC(), 5, 9), RGB(0x10, 0x20, 0x30));

    {
        const TSelectedColor color(canvas, RGB(0xFF, 0x80, 0x00));
        canvas.Ellipse({2, 2, 12, 12});
    }
    canvas.Flush();
    EXPECT_EQ(PixelAt(canvas, 7, 7), PixelFromColor(RGB(0xFF, 0x80, 0x00)));
}

TEST(GdiCanvas, FillBlackZeroesExactlyItsRectangle) {
    TGdiCanvas canvas(10, 6);
    FillAll(canvas, 0xFFFFFFFF);
    canvas.FillBlack({2, 1, 7, 4});
    canvas.Flush();
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x < 7 && y >= 1 && y < 4;
            EXPECT_EQ(PixelAt(canvas, x, y), inside ? 0u : 0xFFFFFFFFu) << x << "," << y;
        }
}

TEST(GdiCanvas, EllipseIsFilledInsideItsBoundsWithRightAndBottomExcluded) {
    TGdiCanvas canvas(40, 30);
    canvas.FillBlack({0, 0, 40, 30});
    {
        const TSelectedColor color(canvas, RGB(255, 255, 255));
        canvas.Ellipse({10, 8, 30, 20});
    }
    canvas.Flush();
    EXPECT_EQ(ChangedBounds(canvas, 0), (TRect{10, 8, 30, 20}));
    EXPECT_EQ(PixelAt(canvas, 20, 14), 0x00FFFFFFu);  // the centre is filled
    EXPECT_EQ(PixelAt(canvas, 10, 8), 0u);            // the corners are not
    EXPECT_EQ(PixelAt(canvas, 29, 19), 0u);
}

// Every pixel that text and ellipses change lies in the boxes the canvas
// hands over (a frame that starts black clears only those).
TEST(GdiCanvas, DrawnAreaHoldsEveryPixelTextAndEllipsesChange) {
    TGdiCanvas canvas(220, 90);
    const TCanvasObject font = canvas.CreateFont({-30, 700, 1, "Arial"});
    const TCanvasObject oldFont = canvas.SelectObject(font);
    canvas.SetTextColor(RGB(255, 255, 0));
    canvas.SetBkColor(RGB(0, 0, 90));
    const auto check = [&](const char* what, auto draw) {
        test::ExpectDrawnAreaHoldsWhatIsDrawn(canvas, what, draw);
    };
    check("opaque text", [&] { canvas.TextOut(4, 6, "W\u00c5jy 12:59"); });
    canvas.SetBkMode(TBkMode::Transparent);
    check("transparent text off the left edge", [&] { canvas.TextOut(-12, 50, "Wjg"); });
    {
        const TSelectedColor color(canvas, RGB(255, 255, 255));
        check("ellipse", [&] { canvas.Ellipse({200, 80, 150, 20}); });
        check("clipped ellipse", [&] { canvas.Ellipse({-20, -20, 30, 30}); });
    }
    canvas.SelectObject(oldFont);
    canvas.DeleteObject(font);
}

TEST(GdiCanvas, ArialIsTheSubstitutedLiberationSans) {
    TGdiCanvas canvas(200, 60);
    const TCanvasObject font = CreateArial20(canvas);
    ASSERT_NE(font, 0u);
    const TCanvasObject previous = canvas.SelectObject(font);

    TEXTMETRICW metrics{};
    ASSERT_TRUE(GetTextMetricsW(canvas.DC(), &metrics));
    // A negative height asks for the character height: the cell without its
    // internal leading.
    EXPECT_EQ(metrics.tmHeight - metrics.tmInternalLeading, 20);
    // Without the prefix's font replacement another family answers and every
    // picture of the clock changes; fail loudly then.
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(canvas.DC(), LF_FACESIZE, face);
    EXPECT_TRUE(std::wstring(face) == L"Liberation Sans" || std::wstring(face) == L"Arial")
        << WideToUtf8(face);
    const TSize extent = canvas.TextExtent("Hello");
    EXPECT_EQ(extent.Cy, metrics.tmHeight);
    // Liberation Sans has Arial's widths: "Hello" at a 20-pixel character
    // height is 45 pixels wide; a different family lands elsewhere.
    EXPECT_NEAR(extent.Cx, 45, 2);

    canvas.SelectObject(previous);
    canvas.DeleteObject(font);
}

TEST(GdiCanvas, TextExtentAndTextOutTakeUtf8) {
    TGdiCanvas canvas(200, 60);
    const TCanvasObject font = CreateArial20(canvas);
    const TCanvasObject previous = canvas.SelectObject(font);

    const std::wstring wide = L"Z\u00FCrich \u2013 12:05";
    SIZE expected{};
    GetTextExtentPoint32W(canvas.DC(), wide.c_str(), int(wide.size()), &expected);
    const TSize extent = canvas.TextExtent(WideToUtf8(wide));
    EXPECT_EQ(extent, (TSize{expected.cx, expected.cy}));

    canvas.SelectObject(previous);
    canvas.DeleteObject(font);
}

// Text out: the cell's top-left corner lands at (x, y); an opaque background
// fills exactly the measured cell, a transparent one leaves it alone.
struct TTextCase {
    TBkMode Mode;
    bool CellFilled;
};

class GdiCanvasText : public ::testing::TestWithParam<TTextCase> {};

TEST_P(GdiCanvasText, CellSitsAtThePointWithTheMeasuredSize) {
    const TTextCase c = GetParam();
    TGdiCanvas canvas(200, 60);
    const std::uint32_t white = 0x00FFFFFF;
    FillAll(canvas, white);
    canvas.Flush();

    const TCanvasObject font = CreateArial20(canvas);
    canvas.SaveState();
    canvas.SelectObject(font);
    canvas.SetTextColor(RGB(255, 255, 0));
    canvas.SetBkColor(RGB(0, 0, 0));
    canvas.SetBkMode(c.Mode);
    const TSize cell = canvas.TextExtent("Hello");
    canvas.TextOut(11, 7, "Hello");
    canvas.RestoreState();
    canvas.Flush();

    bool anyYellow = false;
    int blackInCell = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x) {
            const std::uint32_t p = PixelAt(canvas, x, y);
            const bool inCell = x >= 11 && x < 11 + cell.Cx && y >= 7 && y < 7 + cell.Cy;
            if (!inCell) {
                ASSERT_EQ(p, white) << "outside the cell at " << x << "," << y;
                continue;
            }
            if (p == PixelFromColor(RGB(255, 255, 0))) anyYellow = true;
            if (p == 0) ++blackInCell;
            if (c.CellFilled) {
                ASSERT_NE(p, white) << "unfilled cell pixel at " << x << "," << y;
            }
        }
    EXPECT_TRUE(anyYellow);
    if (c.CellFilled) {
        // The background reaches every edge of the cell.
        EXPECT_EQ(PixelAt(canvas, 11, 7), 0u);
        EXPECT_EQ(PixelAt(canvas, 11 + cell.Cx - 1, 7 + cell.Cy - 1), 0u);
    } else {
        EXPECT_EQ(blackInCell, 0);
    }
    // RestoreState deselected the font, so it can go.
    canvas.DeleteObject(font);
    EXPECT_EQ(canvas.ObjectCounts().Live(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, GdiCanvasText,
                         ::testing::Values(TTextCase{TBkMode::Opaque, true},
                                           TTextCase{TBkMode::Transparent, false}));

TEST(GdiCanvas, SaveAndRestoreStateBringBackColoursModeAndObjects) {
    TGdiCanvas canvas(4, 4);
    const HDC dc = canvas.DC();
    const HGDIOBJ fontBefore = GetCurrentObject(dc, OBJ_FONT);
    canvas.SetTextColor(RGB(1, 2, 3));
    canvas.SetBkMode(TBkMode::Transparent);

    canvas.SaveState();
    TFontDesc desc;
    desc.FaceName = "Arial";
    const TCanvasObject font = canvas.CreateFont(desc);
    canvas.SelectObject(font);
    canvas.SetTextColor(RGB(200, 100, 50));
    canvas.SetBkMode(TBkMode::Opaque);
    canvas.RestoreState();

    EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), fontBefore);
    canvas.DeleteObject(font);
}

TEST(GdiCanvas, CopyToLandsAtThePointInTheTarget) {
    TGdiCanvas source(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) PixelAt(source, x, y) = 0x00010000u * (y + 1) + 0x100u * (x + 1) + 7;
    TGdiCanvas target(20, 10);
    target.FillBlack({0, 0, 20, 10});
    target.Flush();

    source.CopyTo(target.DC(), 7, 5);
    target.Flush();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool inside = x >= 7 && x < 11 && y >= 5 && y < 8;
            const std::uint32_t expected = inside ? PixelAt(source, x - 7, y - 5) : 0u;
            EXPECT_EQ(PixelAt(target, x, y), expected) << x << "," << y;
        }
}

TEST(GdiCanvas, CopyToAFailingTargetRaisesTheOSError) {
    TGdiCanvas source(4, 3);
    EXPECT_THROW(source.CopyTo(nullptr, 0, 0), EOSError);
}

TEST(GdiCanvas, DeletingWhatItDidNotCreateIsCountedNotPassedOn) {
    TGdiCanvas canvas(4, 4);
    canvas.DeleteObject(reinterpret_cast<TCanvasObject>(GetStockObject(BLACK_BRUSH)));
    const TCanvasObject brush = canvas.CreateSolidBrush(RGB(1, 2, 3));
    canvas.DeleteObject(brush);
    canvas.DeleteObject(brush);
    EXPECT_EQ(canvas.ObjectCounts().Created, 1);
    EXPECT_EQ(canvas.ObjectCounts().Deleted, 1);
    EXPECT_EQ(canvas.ObjectCounts().StrayDeletes, 2);
}

TEST(OSErrorWin, CarriesTheLastErrorCodeAndTheSystemTextWithoutTheLineBreak) {
    const std::string text = SystemErrorText(ERROR_FILE_NOT_FOUND);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), '\n');
    EXPECT_NE(text.back(), '\r');
    SetLastError(ERROR_FILE_NOT_FOUND);
    try {
        RaiseLastOSError();
        FAIL() << "nothing raised";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.Code(), 2);
        EXPECT_EQ(std::string(e.what()), "System Error.  Code: 2.\r\n" + text);
    }
    SetLastError(0);
    try {
        RaiseLastOSError();
        FAIL() << "nothing raised";
    } catch (const EOSError& e) {
        EXPECT_STREQ(e.what(), "A call to an OS function failed");
    }
}

TEST(Handles, OwnersReleaseOnceAndSelectionsComeBack) {
    TMemoryDC dc(CreateCompatibleDC(nullptr));
    ASSERT_TRUE(dc);
    const HGDIOBJ originalBrush = GetCurrentObject(dc, OBJ_BRUSH);
    TBrush brush(CreateSolidBrush(RGB(9, 9, 9)));
    {
        const TSelectObject selected(dc, brush);
        EXPECT_FALSE(selected.Failed());
        EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), static_cast<HGDIOBJ>(brush));
        const TSavedDC saved(dc);
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
    }
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), originalBrush);

    TBrush moved(std::move(brush));
    EXPECT_FALSE(brush);
    const HBRUSH raw = moved;
    moved.Reset();
    EXPECT_EQ(GetObjectType(raw), 0u);  // deleted, once
}

// A face that draws what every real face draws: an ellipse through a scoped
// brush and pen, then the caption and date of the clock base.
class TEllipseFace : public TClockBitmapRenderer {
public:
    using TClockBitmapRenderer::TClockBitmapRenderer;
    void DrawFace() override {
        {
            const TSelectedColor color(*MemDC, RGB(0, 255, 0));
            MemDC->Ellipse({10, 10, 60, 60});
            RecordRect(10, 10, 60, 60);
        }
        TClockBitmapRenderer::DrawFace();
    }
};

TEST(GdiCanvas, ManyFramesLeaveNoGdiObjectBehind) {
    TFixedClock clock({2026, 12, 1, 21, 23, 59, 0, 0});  // Monday
    TWin32Locale locale(L"en-US");
    TGdiCanvasFactory factory;
    const TRenderServices services{factory, locale, clock};
    TGdiCanvas target(340, 260);
    const TGdiObjectCounts processBefore = TGdiCanvas::ProcessObjectCounts();

    const DWORD guiBefore = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    DWORD guiAfterFirst = 0;
    {
        TEllipseFace face({10, 20, 330, 260}, services);
        face.DisplayDate = true;
        face.Glow = 25;
        face.Afterglow = 40;
        auto& canvas = dynamic_cast<TGdiCanvas&>(*face.MemDC);
        EXPECT_EQ(canvas.ObjectCounts().Live(), 1);  // the caption font

        face.Paint(target.DC());
        guiAfterFirst = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
        for (int frame = 1; frame < 600; ++frame) {
            clock.Time.Second = static_cast<std::uint16_t>(frame % 60);
            face.Paint(target.DC());
        }
        const TGdiObjectCounts counts = canvas.ObjectCounts();
        // Every frame draws twice (glow), each time a brush and a pen.
        EXPECT_GE(counts.Created, 1 + 600 * 2 * 2);
        EXPECT_EQ(counts.Live(), 1);
        EXPECT_EQ(counts.StrayDeletes, 0);
        if (guiAfterFirst != 0) {
            EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), guiAfterFirst);
        }

        // The frames really drew: the caption's yellow (smoothed at this small
        // size: red = green, no blue) in the lower-right of the clock
        // rectangle, which starts at (10, 20) in the target.
        target.Flush();
        int yellow = 0;
        for (int y = 200; y < 260; ++y)
            for (int x = 170; x < 330; ++x) {
                const std::uint32_t p = PixelAt(target, x, y);
                const std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                if (r > 64 && r == g && b == 0) ++yellow;
            }
        EXPECT_GT(yellow, 20);
    }
    // The renderer's bitmap, DC and font went with it.
    const TGdiObjectCounts processAfter = TGdiCanvas::ProcessObjectCounts();
    EXPECT_EQ(processAfter.Live(), processBefore.Live());
    if (guiBefore != 0) {
        EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), guiBefore);
    }
}

// Through GDI, each face with glow and the date gives the same frames when
// it clears only where the last frame drew as when its whole frame buffer is
// cleared before every frame.
TEST(GdiCanvas, FacesClearingWhereTheLastFrameDrewMatchFullyClearedFrames) {
    TFixedClock clock({2026, 12, 1, 21, 9, 59, 58, 0});
    TWin32Locale locale(L"en-US");
    TGdiCanvasFactory factory;
    const TRenderServices services{factory, locale, clock};
    TGdiCanvas target(480, 300);
    for (std::int32_t kind : {0, 1, 2}) {
        const TClockSettings settings{kind, true, kind != 1, 25, 0, RGB(0, 255, 0)};
        const TRect rect{0, 0, 480, 300};
        auto tracked = CreateClockRenderer(settings, rect, services);
        auto cleared = CreateClockRenderer(settings, rect, services);
        cleared->DrawsChangesOnly = false;  // cleared from outside: drawn whole
        clock.Time = {2026, 12, 1, 21, 9, 59, 58, 0};
        for (int frame = 0; frame < 40; ++frame) {
            tracked->Paint(target.DC());
            cleared->MemDC->FillBlack(rect);
            cleared->Paint(target.DC());
            ASSERT_TRUE(std::equal(tracked->FrameBits, tracked->FrameBits + 480 * 300, cleared->FrameBits))
                << "face " << kind << " frame " << frame;
            clock.Advance(400);
        }
    }
}

// GDI reads a colour's top byte as a palette flag: a stored colour with it
// set draws through GDI exactly as its low 24 bits do, text and dots alike.
TEST(GdiCanvas, FacesDrawAColourWithItsTopByteSetAsItsLow24Bits) {
    TFixedClock clock({2026, 12, 1, 21, 10, 41, 7, 0});
    TWin32Locale locale(L"en-US");
    TGdiCanvasFactory factory;
    const TRenderServices services{factory, locale, clock};
    TGdiCanvas target(480, 300);
    const TRect rect{0, 0, 480, 300};
    for (std::int32_t kind : {0, 1, 2}) {
        for (const auto& [stored, drawn] : {std::pair<COLORREF, COLORREF>{0xFFFFFFFF, 0x00FFFFFF},
                                            {0x80FF8040, 0x00FF8040}}) {
            SCOPED_TRACE(testing::Message() << "face " << kind << " colour " << std::hex << stored);
            auto flagged = CreateClockRenderer({kind, false, true, 0, 0, stored}, rect, services);
            auto plain = CreateClockRenderer({kind, false, true, 0, 0, drawn}, rect, services);
            flagged->Paint(target.DC());
            plain->Paint(target.DC());
            ASSERT_TRUE(std::equal(flagged->FrameBits, flagged->FrameBits + 480 * 300, plain->FrameBits));
            // The clock itself was drawn, not only the caption: pixels of the colour.
            const std::uint32_t full = ((drawn & 0xFF) << 16) | (drawn & 0xFF00) | ((drawn >> 16) & 0xFF);
            EXPECT_GT(std::count(plain->FrameBits, plain->FrameBits + 480 * 300, full), 20);
        }
    }
}

TEST(GdiCanvas, AnImpossibleFrameBufferRaisesTheSystemError) {
    TFixedClock clock({2026, 12, 1, 21, 12, 0, 0, 0});
    TWin32Locale locale;
    TGdiCanvasFactory factory;
    const TRenderServices services{factory, locale, clock};
    // An unrelated failure just before must not lend its code to the error.
    SetLastError(ERROR_FILE_NOT_FOUND);
    try {
        TClockBitmapRenderer renderer({0, 0, 100000, 100000}, services);
        FAIL() << "a 100000 x 100000 frame buffer was created";
    } catch (const EOSError& e) {
        ASSERT_NE(e.Code(), 0);
        EXPECT_NE(e.Code(), ERROR_FILE_NOT_FOUND);
        const std::string text = SystemErrorText(static_cast<DWORD>(e.Code()));
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(std::string(e.what()), "System Error.  Code: " + std::to_string(e.Code()) + ".\r\n" + text);
    }
}

}  // namespace
}  // namespace lumenface
