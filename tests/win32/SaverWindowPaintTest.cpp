// The saver window's paint path: into a DC handed over in wParam, or
// between BeginPaint and EndPaint.
#include <cstdint>
#include <optional>

#include "Handles.h"
#include "SaverWindowFixture.h"

namespace lumenface::test {
namespace {

// Paints into a white memory DC handed over in wParam.
class PaintIntoDCTest : public SaverWindowProcTest {
protected:
    void SetUp() override {
        SaverWindowProcTest::SetUp();
        DC.Reset(CreateCompatibleDC(nullptr));
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), 200, -150, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        Bitmap.Reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        ASSERT_TRUE(Bitmap);
        Pixels = static_cast<std::uint32_t*>(bits);
        Selected.emplace(DC, Bitmap);
        const RECT all{0, 0, 200, 150};
        FillRect(DC, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    void TearDown() override {
        Selected.reset();
        SaverWindowProcTest::TearDown();
    }
    std::uint32_t Pixel(int x, int y) {
        GdiFlush();
        return Pixels[y * 200 + x] & 0xFFFFFF;
    }

    TMemoryDC DC;
    TBitmap Bitmap;
    std::optional<TSelectObject> Selected;
    std::uint32_t* Pixels = nullptr;
};

TEST_F(PaintIntoDCTest, PaintsIntoTheGivenDCWithoutBeginPaint) {
    TProbeRenderer& probe = InstallProbe();
    InvalidateRect(Window, nullptr, FALSE);
    EXPECT_EQ(Send(WM_PAINT, reinterpret_cast<WPARAM>(DC.Get())), 0);
    ASSERT_EQ(probe.Targets.size(), 1u);
    EXPECT_EQ(probe.Targets[0], DC.Get());
    // BeginPaint would have validated the window.
    EXPECT_TRUE(GetUpdateRect(Window, nullptr, FALSE));
    // Outside the clock black, inside untouched by the host.
    EXPECT_EQ(Pixel(0, 0), 0u);
    EXPECT_EQ(Pixel(39, 50), 0u);
    EXPECT_EQ(Pixel(199, 149), 0u);
    EXPECT_EQ(Pixel(40, 30), 0xFFFFFFu);
    EXPECT_EQ(Pixel(139, 109), 0xFFFFFFu);
    EXPECT_EQ(Pixel(140, 109), 0u);
}

TEST_F(PaintIntoDCTest, WithoutARendererOnlyTheOutsideIsPainted) {
    EXPECT_EQ(Send(WM_PAINT, reinterpret_cast<WPARAM>(DC.Get())), 0);
    EXPECT_EQ(Pixel(10, 10), 0u);
    EXPECT_EQ(Pixel(90, 70), 0xFFFFFFu);
}

TEST_F(SaverWindowProcTest, PaintWithoutADCUsesBeginAndEndPaint) {
    TProbeRenderer& probe = InstallProbe();
    InvalidateRect(Window, nullptr, FALSE);
    EXPECT_EQ(Send(WM_PAINT), 0);
    ASSERT_EQ(probe.Targets.size(), 1u);
    EXPECT_NE(probe.Targets[0], nullptr);
    EXPECT_FALSE(GetUpdateRect(Window, nullptr, FALSE));  // BeginPaint validated it
}

}  // namespace
}  // namespace lumenface::test
