// The saver's whole run: the window it covers the screen with, the display
// change, a failed start and the preview's parents that end it at once.
#include <cstdint>
#include <memory>

#include "SaverWindowFixture.h"

namespace lumenface::test {
namespace {

BOOL ScreenSaverRunning() {
    BOOL running = FALSE;
    SystemParametersInfoW(SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
    return running;
}

// A canvas factory that fails as a frame buffer that cannot be created does;
// before failing it brings the saver window to the front, so that bringing
// the previous window back is observable.
class TFailingCanvasFactory : public TCanvasFactory {
public:
    std::unique_ptr<TCanvas> CreateCanvas(std::int32_t, std::int32_t) override {
        WindowAtFailure = SaverWindow;
        SetForegroundWindow(SaverWindow);
        ForegroundAtFailure = GetForegroundWindow();
        throw EOSError(8, "Not enough memory resources are available to process this command.");
    }
    HWND WindowAtFailure = nullptr;
    HWND ForegroundAtFailure = nullptr;
};

// A whole run from a clean state; the tests of the foreground first bring a
// top-level window of their own to the front (under Wine with no window
// manager an activated window takes 2 s to go away, so only they do).
class SaverRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        DrainQueue();
        SaverMode = smSaver;
        ParentWindow = nullptr;
        LogLines.clear();
        SetDebugSink(CaptureLog);
    }
    void TearDown() override {
        SetDebugSink(nullptr);
        if (Previous) DestroyWindow(Previous);
        // A run that failed half-way must not leave its state to later tests.
        if (IsWindow(SaverWindow)) DestroyWindow(SaverWindow);
        SaverWindow = nullptr;
        Renderer.reset();
        InvisibleCursor = nullptr;
        SaverMode = smSaver;
        ParentWindow = nullptr;
        SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, FALSE, nullptr, 0);
        DrainQueue();
        MSG m;
        PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    }
    void BringUpPrevious() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"LumenfaceTestForeground";
        RegisterClassW(&wc);
        Previous = CreateWindowExW(0, wc.lpszClassName, L"before", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300,
                                   200, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(Previous, nullptr);
        SetForegroundWindow(Previous);
        ASSERT_EQ(GetForegroundWindow(), Previous);
    }
    HWND Previous = nullptr;
};

TEST_F(SaverRunTest, AFailedStartStillRunsTheEndOfTheRun) {
    ASSERT_NO_FATAL_FAILURE(BringUpPrevious());
    SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, TRUE, nullptr, 0);  // as a run in progress would
    ASSERT_TRUE(ScreenSaverRunning()) << "this system does not keep SPI_SETSCREENSAVERRUNNING";
    TFailingCanvasFactory failing;
    try {
        RunSaverWindow(failing);
        ADD_FAILURE() << "the start-up error did not leave the run";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.Code(), 8);
    }
    ASSERT_NE(failing.WindowAtFailure, nullptr);
    EXPECT_EQ(failing.ForegroundAtFailure, failing.WindowAtFailure);
    EXPECT_FALSE(ScreenSaverRunning());
    EXPECT_EQ(GetForegroundWindow(), Previous);
    EXPECT_EQ(Renderer, nullptr);
    EXPECT_EQ(InvisibleCursor, nullptr);
    EXPECT_FALSE(IsWindow(failing.WindowAtFailure));  // nothing would ever end it
    EXPECT_TRUE(LogLines.empty());                     // reporting is the entry's job
}

// Checks the running saver from inside its own message loop, then presses a key.
struct TRunProbe {
    static inline bool SpiOn = false;
    static inline HWND Window = nullptr;
    static inline TRect Clock{};
    static inline bool HadRenderer = false;
    static inline bool HadCursor = false;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        SpiOn = ScreenSaverRunning() != FALSE;
        Window = SaverWindow;
        Clock = ClockRect;
        HadRenderer = Renderer != nullptr;
        HadCursor = InvisibleCursor != nullptr;
        PostMessageW(SaverWindow, WM_KEYDOWN, VK_SPACE, 0);
    }
    // Ends a run the key left going, so that the test fails instead of
    // waiting for ever.
    static inline bool Bitten = false;
    static void CALLBACK Bite(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        Bitten = true;
        if (IsWindow(SaverWindow)) DestroyWindow(SaverWindow);
        PostQuitMessage(0);
    }
};

// Runs the saver with `probe` called once from its loop after `delay` ms (it
// ends with a key) and a watchdog that ends a run the key left going.
void RunWithProbe(TIMERPROC probe, UINT delay) {
    TRunProbe::Bitten = false;
    const UINT_PTR timer = SetTimer(nullptr, 0, delay, probe);
    const UINT_PTR watchdog = SetTimer(nullptr, 0, 10000, TRunProbe::Bite);
    if (!timer || !watchdog) {
        KillTimer(nullptr, timer);
        KillTimer(nullptr, watchdog);
        FAIL() << "SetTimer failed: " << GetLastError();
    }
    RunSaverWindow();
    KillTimer(nullptr, timer);
    KillTimer(nullptr, watchdog);
    EXPECT_FALSE(TRunProbe::Bitten) << "the run did not end on the key";
}

TEST_F(SaverRunTest, AFullRunCoversThePrimaryScreenAndEndsOnAKey) {
    ASSERT_NO_FATAL_FAILURE(BringUpPrevious());
    TRunProbe::Window = nullptr;
    TRunProbe::SpiOn = TRunProbe::HadRenderer = TRunProbe::HadCursor = false;
    ASSERT_NO_FATAL_FAILURE(RunWithProbe(TRunProbe::Tick, 500));
    EXPECT_TRUE(TRunProbe::SpiOn);
    ASSERT_NE(TRunProbe::Window, nullptr);
    EXPECT_TRUE(TRunProbe::HadRenderer);
    EXPECT_TRUE(TRunProbe::HadCursor);
    EXPECT_EQ(TRunProbe::Clock,
              (TRect{-GetSystemMetrics(SM_XVIRTUALSCREEN), -GetSystemMetrics(SM_YVIRTUALSCREEN),
                     GetSystemMetrics(SM_CXSCREEN) - GetSystemMetrics(SM_XVIRTUALSCREEN),
                     GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_YVIRTUALSCREEN)}));
    EXPECT_FALSE(IsWindow(TRunProbe::Window));
    EXPECT_FALSE(ScreenSaverRunning());
    EXPECT_EQ(Renderer, nullptr);
    EXPECT_EQ(InvisibleCursor, nullptr);
    EXPECT_EQ(GetForegroundWindow(), Previous);
    EXPECT_TRUE(LogLines.empty()) << "a frame failed";
}

// Moves the running saver's window, spoils its renderer's bounds and moves
// its cursor anchor far from the cursor, sends WM_DISPLAYCHANGE, and records
// what the run then holds; then presses a key.
struct TDisplayChangeProbe {
    static inline HWND Window = nullptr;
    static inline RECT WindowAfter{};
    static inline TPoint AnchorAfter{};
    static inline POINT Cursor{};
    static inline TRect ClockAfter{};
    static inline TRect RendererBounds{};
    static inline std::int32_t RendererWidth = 0;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        Window = SaverWindow;
        SetWindowPos(SaverWindow, nullptr, 10, 20, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
        ClockRect = {0, 0, 300, 200};
        if (Renderer) Renderer->Bounds = {1, 2, 3, 4};
        GetCursorPos(&Cursor);
        CursorAnchor = {Cursor.x + 500, Cursor.y - 400};
        SendMessageW(SaverWindow, WM_DISPLAYCHANGE, 32,
                     MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
        GetWindowRect(SaverWindow, &WindowAfter);
        ClockAfter = ClockRect;
        RendererBounds = Renderer ? Renderer->Bounds : TRect{};
        RendererWidth = Renderer ? Renderer->Width : 0;
        AnchorAfter = CursorAnchor;
        PostMessageW(SaverWindow, WM_KEYDOWN, VK_SPACE, 0);
    }
};

TEST_F(SaverRunTest, ADisplayChangeCoversTheNewVirtualScreenWithANewRendererAndMovesTheAnchor) {
    TDisplayChangeProbe::Window = nullptr;
    ASSERT_NO_FATAL_FAILURE(RunWithProbe(TDisplayChangeProbe::Tick, 300));
    ASSERT_NE(TDisplayChangeProbe::Window, nullptr);
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const RECT& after = TDisplayChangeProbe::WindowAfter;
    EXPECT_EQ(after.left, left);
    EXPECT_EQ(after.top, top);
    EXPECT_EQ(after.right - after.left, GetSystemMetrics(SM_CXVIRTUALSCREEN));
    EXPECT_EQ(after.bottom - after.top, GetSystemMetrics(SM_CYVIRTUALSCREEN));
    const TRect clock{-left, -top, GetSystemMetrics(SM_CXSCREEN) - left, GetSystemMetrics(SM_CYSCREEN) - top};
    EXPECT_EQ(TDisplayChangeProbe::ClockAfter, clock);
    EXPECT_EQ(TDisplayChangeProbe::RendererBounds, clock) << "no new renderer for the clock rectangle";
    EXPECT_EQ(TDisplayChangeProbe::RendererWidth, clock.Right - clock.Left);
    // Where a change left the cursor is where movement counts from.
    EXPECT_EQ(TDisplayChangeProbe::AnchorAfter, (TPoint{TDisplayChangeProbe::Cursor.x, TDisplayChangeProbe::Cursor.y}));
    EXPECT_TRUE(LogLines.empty()) << "a handler failed";
}

TEST_F(SaverRunTest, APreviewParentWithAnEmptyClientAreaEndsAtOnce) {
    const HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
    RECT client{1, 1, 1, 1};
    ASSERT_TRUE(GetClientRect(parent, &client));
    ASSERT_TRUE(IsRectEmpty(&client));
    SaverMode = smPreview;
    ParentWindow = parent;
    EXPECT_NO_THROW(RunSaverWindow());
    EXPECT_EQ(SaverWindow, nullptr);
    EXPECT_EQ(Renderer, nullptr);
    EXPECT_FALSE(ScreenSaverRunning());
    DestroyWindow(parent);
}

TEST_F(SaverRunTest, APreviewParentThatNamesNoWindowEndsAtOnce) {
    SaverMode = smPreview;
    ParentWindow = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x7FFFFFF0));
    ASSERT_FALSE(IsWindow(ParentWindow));
    RunSaverWindow();
    EXPECT_EQ(SaverWindow, nullptr);
    EXPECT_EQ(Renderer, nullptr);
    EXPECT_FALSE(ScreenSaverRunning());
    ParentWindow = nullptr;
    SaverMode = smSaver;
}

}  // namespace
}  // namespace lumenface::test
