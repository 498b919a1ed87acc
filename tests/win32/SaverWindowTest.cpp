// The saver window in-process under Wine: the window procedure's rows and
// results through a real window of the saver's class, the paint path, the
// error handler and its log, and the whole run including a failed start.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Clock.h"
#include "GdiCanvas.h"
#include "Handles.h"
#include "OSError.h"
#include "SaverRules.h"
#include "SaverWindow.h"
#include "Startup.h"
#include "Win32Locale.h"
#include "uOdsf.h"

namespace lumenface {
namespace {

const wchar_t SaverClassName[] = L"WindowsScreenSaverClass";

std::vector<std::wstring> LogLines;
void CaptureLog(const wchar_t* line) { LogLines.emplace_back(line); }

// What a test renderer does in Paint.
enum class TPaintBehaviour { Record, ThrowOSError, ThrowOther };

// A clock renderer whose Paint records the target or raises.
class TProbeRenderer : public TClockBitmapRenderer {
public:
    using TClockBitmapRenderer::TClockBitmapRenderer;
    void Paint(TCopyTarget dc) override {
        Targets.push_back(dc);
        if (Behaviour == TPaintBehaviour::ThrowOSError) throw EOSError(5, "Access is denied.");
        if (Behaviour == TPaintBehaviour::ThrowOther) throw 42;
    }
    TPaintBehaviour Behaviour = TPaintBehaviour::Record;
    std::vector<TCopyTarget> Targets;
};

bool TakeMessage(HWND window, UINT message, MSG* out = nullptr) {
    MSG m;
    const bool found = PeekMessageW(&m, window, message, message, PM_REMOVE) != 0;
    if (found && out != nullptr) *out = m;
    return found;
}

// Discards what is queued. WM_PAINT keeps coming while a window is invalid or
// has an internal paint pending (which ValidateRect alone does not clear), so
// it is answered by validating both instead.
void DrainQueue() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
        if (m.message == WM_PAINT)
            RedrawWindow(m.hwnd, nullptr, nullptr, RDW_VALIDATE | RDW_NOINTERNALPAINT);
}

void EnsureSaverClass() {
    WNDCLASSW wc{};
    if (GetClassInfoW(GetModuleHandleW(nullptr), SaverClassName, &wc)) return;
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = SaverWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = SaverClassName;
    ASSERT_NE(RegisterClassW(&wc), 0);
}

// A 200 x 150 window of the saver's class with the clock at (40, 30, 140, 110).
class SaverWindowProcTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureSaverClass();
        DrainQueue();
        SaverMode = smSaver;
        ParentWindow = nullptr;
        WindowRect = {0, 0, 200, 150};
        ScreenRect = {0, 0, 100, 80};
        ClockRect = {40, 30, 140, 110};
        CursorAnchor = {0, 0};
        StartTick = GetTickCount();
        ClosingGuard = false;
        Window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, SaverClassName, L"abc", WS_POPUP, 0, 0, 200,
                                 150, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(Window, nullptr);
        // Visible, so that it can be invalid; not activated, because Wine
        // with no window manager waits 2 s to destroy an activated window.
        ShowWindow(Window, SW_SHOWNOACTIVATE);
        SaverWindow = Window;
        LogLines.clear();
        SetDebugSink(CaptureLog);
    }

    void TearDown() override {
        SetDebugSink(nullptr);
        Renderer.reset();
        if (IsWindow(Window)) DestroyWindow(Window);
        SaverWindow = nullptr;
        InvisibleCursor = nullptr;
        DrainQueue();
        MSG m;
        PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    }

    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessageW(Window, message, wParam, lParam);
    }

    TProbeRenderer& InstallProbe() {
        auto probe = std::make_unique<TProbeRenderer>(ClockRect, TRenderServices{Canvases, Locale, Clock});
        TProbeRenderer& ref = *probe;
        Renderer = std::move(probe);
        return ref;
    }

    // Makes the current message's cursor position known: a posted message
    // records the cursor where it is now.
    TPoint CurrentMessagePos() {
        PostMessageW(Window, WM_NULL, 0, 0);
        MSG m;
        PeekMessageW(&m, Window, WM_NULL, WM_NULL, PM_REMOVE);
        const DWORD pos = GetMessagePos();
        return {static_cast<SHORT>(LOWORD(pos)), static_cast<SHORT>(HIWORD(pos))};
    }

    HWND Window = nullptr;
    TGdiCanvasFactory Canvases;
    TWin32Locale Locale;
    TFixedClock Clock{TSystemTime{2026, 12, 2, 22, 10, 8, 30, 0}};
};

struct TRowCase {
    const char* Name;
    TSaverMode Mode;
    UINT Message;
    WPARAM WParam;
    LRESULT Result;
    bool ClosePosted;
};

// Input within the grace period: the full-screen saver asks to close (no
// password check yet), the preview swallows it; SC_SCREENSAVE is swallowed in
// both modes, any other system command closes.
const TRowCase InputRows[] = {
    {"key, saver", smSaver, WM_KEYDOWN, VK_SPACE, 0, true},
    {"key, preview", smPreview, WM_KEYDOWN, VK_SPACE, 0, false},
    {"left button, saver", smSaver, WM_LBUTTONDOWN, MK_LBUTTON, 0, true},
    {"left button, preview", smPreview, WM_LBUTTONDOWN, MK_LBUTTON, 0, false},
    {"right button, saver", smSaver, WM_RBUTTONDOWN, MK_RBUTTON, 0, true},
    {"right button, preview", smPreview, WM_RBUTTONDOWN, MK_RBUTTON, 0, false},
    {"middle button, saver", smSaver, WM_MBUTTONDOWN, MK_MBUTTON, 0, true},
    {"middle button, preview", smPreview, WM_MBUTTONDOWN, MK_MBUTTON, 0, false},
    {"wheel, saver", smSaver, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0, true},
    {"wheel, preview", smPreview, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0, false},
    {"SC_SCREENSAVE, saver", smSaver, WM_SYSCOMMAND, SC_SCREENSAVE, 0, false},
    {"SC_SCREENSAVE, preview", smPreview, WM_SYSCOMMAND, SC_SCREENSAVE, 0, false},
    {"SC_CLOSE, saver", smSaver, WM_SYSCOMMAND, SC_CLOSE, 0, true},
    {"SC_CLOSE, preview", smPreview, WM_SYSCOMMAND, SC_CLOSE, 0, true},
    {"SC_MONITORPOWER, preview", smPreview, WM_SYSCOMMAND, SC_MONITORPOWER, 0, true},
    {"erase background", smSaver, WM_ERASEBKGND, 0, 1, false},
    {"inactive", smSaver, WM_ACTIVATE, WA_INACTIVE, 0, false},
};

TEST_F(SaverWindowProcTest, InputRowsAnswerTheirResultAndCloseOnlyWhereTheyShould) {
    for (const TRowCase& row : InputRows) {
        SaverMode = row.Mode;
        EXPECT_EQ(Send(row.Message, row.WParam), row.Result) << row.Name;
        EXPECT_EQ(TakeMessage(Window, WM_CLOSE), row.ClosePosted) << row.Name;
        EXPECT_TRUE(IsWindow(Window)) << row.Name;
        DrainQueue();
    }
}

TEST_F(SaverWindowProcTest, UnlistedMessagesReachTheDefaultProcedure) {
    EXPECT_EQ(Send(WM_GETTEXTLENGTH), 3);  // "abc"
    EXPECT_EQ(Send(WM_NCHITTEST, 0, MAKELPARAM(10, 10)), HTCLIENT);
    // Keys other than key-down are not rows: the default procedure answers 0
    // and nothing closes.
    EXPECT_EQ(Send(WM_KEYUP, VK_SPACE), 0);
    EXPECT_FALSE(TakeMessage(Window, WM_CLOSE));
}

TEST_F(SaverWindowProcTest, CloseDestroysTheWindowAndEndsTheLoopWithCodeZero) {
    SetTimer(Window, FrameTimerId, FramePeriodMs, nullptr);
    EXPECT_EQ(Send(WM_CLOSE), 0);
    EXPECT_FALSE(IsWindow(Window));
    MSG quit;
    ASSERT_TRUE(TakeMessage(nullptr, WM_QUIT, &quit));
    EXPECT_EQ(quit.wParam, 0u);
}

TEST_F(SaverWindowProcTest, FrameTimerInvalidatesTheClockOnly) {
    ValidateRect(Window, nullptr);
    EXPECT_EQ(Send(WM_TIMER, 1), 0);  // not the frame timer
    EXPECT_FALSE(GetUpdateRect(Window, nullptr, FALSE));

    EXPECT_EQ(Send(WM_TIMER, FrameTimerId), 0);
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(Window, &update, FALSE));
    EXPECT_EQ(update.left, 40);
    EXPECT_EQ(update.top, 30);
    EXPECT_EQ(update.right, 140);
    EXPECT_EQ(update.bottom, 110);
}

// A preview whose handle was 0 (missing, or not a number) is a full-screen
// pop-up with no parent: its frame ticks draw and never end it.
TEST_F(SaverWindowProcTest, PreviewWithoutAParentKeepsRunningOnFrameTicks) {
    SaverMode = smPreview;
    ParentWindow = nullptr;
    for (int tick = 0; tick < 3; ++tick) {
        ValidateRect(Window, nullptr);
        EXPECT_EQ(Send(WM_TIMER, FrameTimerId), 0);
        EXPECT_TRUE(IsWindow(Window)) << "tick " << tick;
        EXPECT_TRUE(GetUpdateRect(Window, nullptr, FALSE)) << "tick " << tick << ": the clock was not invalidated";
        EXPECT_FALSE(TakeMessage(nullptr, WM_QUIT)) << "tick " << tick;
        DrainQueue();
    }
}

// A preview's parent can go without a WM_DESTROY reaching the preview (its
// process was killed): each frame tick ends the run once the parent is no
// longer a window, and only then.
TEST_F(SaverWindowProcTest, PreviewFrameTickEndsTheRunOnceTheParentIsGone) {
    const HWND parent = CreateWindowExW(0, SaverClassName, L"parent", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
    SaverMode = smPreview;
    ParentWindow = parent;
    SetTimer(Window, FrameTimerId, FramePeriodMs, nullptr);
    ValidateRect(Window, nullptr);
    EXPECT_EQ(Send(WM_TIMER, FrameTimerId), 0);
    EXPECT_TRUE(IsWindow(Window));
    EXPECT_TRUE(GetUpdateRect(Window, nullptr, FALSE)) << "the clock was not invalidated";
    EXPECT_FALSE(TakeMessage(nullptr, WM_QUIT));

    DestroyWindow(parent);
    DrainQueue();
    MSG stray;
    PeekMessageW(&stray, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);  // the parent's own WM_DESTROY
    EXPECT_EQ(Send(WM_TIMER, FrameTimerId), 0);
    EXPECT_FALSE(IsWindow(Window));
    MSG quit;
    ASSERT_TRUE(TakeMessage(nullptr, WM_QUIT, &quit));
    EXPECT_EQ(quit.wParam, 0u);
    ParentWindow = nullptr;
}

// The full-screen saver's frame tick never looks at a parent.
TEST_F(SaverWindowProcTest, FullScreenFrameTickIgnoresTheParentHandle) {
    ParentWindow = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x7FFFFFF0));
    ASSERT_FALSE(IsWindow(ParentWindow));
    EXPECT_EQ(Send(WM_TIMER, FrameTimerId), 0);
    EXPECT_TRUE(IsWindow(Window));
    ParentWindow = nullptr;
}

TEST_F(SaverWindowProcTest, CursorMessagesShowTheInvisibleCursorOnlyWhenLoaded) {
    const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    SetCursor(arrow);
    EXPECT_EQ(Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(Window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), 0);
    EXPECT_EQ(GetCursor(), arrow);  // none loaded (preview, or no resource)

    const HCURSOR invisible = static_cast<HCURSOR>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1),
                                                              IMAGE_CURSOR, 0, 0, 0));
    ASSERT_NE(invisible, nullptr) << "cursor resource 1 is missing";
    InvisibleCursor = invisible;
    EXPECT_EQ(Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(Window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), 0);
    EXPECT_EQ(GetCursor(), invisible);

    SetCursor(arrow);
    EXPECT_EQ(Send(WM_ACTIVATE, WA_INACTIVE), 0);
    EXPECT_EQ(GetCursor(), arrow);
    EXPECT_EQ(Send(WM_ACTIVATE, WA_ACTIVE), 0);
    EXPECT_EQ(GetCursor(), invisible);

    SetCursor(arrow);
    InvisibleCursor = nullptr;
    DestroyCursor(invisible);
}

TEST_F(SaverWindowProcTest, MouseMoveIsMeasuredFromTheMessagesCursorPosition) {
    const TPoint at = CurrentMessagePos();
    struct {
        TPoint Anchor;
        TSaverMode Mode;
        bool Closes;
    } cases[] = {
        {{at.X - 20, at.Y - 10}, smSaver, false},  // 30
        {{at.X - 20, at.Y - 11}, smSaver, true},   // 31
        {{at.X + 31, at.Y}, smSaver, true},
        {{at.X + 31, at.Y}, smPreview, false},     // preview ignores movement
        {{at.X, at.Y}, smSaver, false},
    };
    for (const auto& c : cases) {
        SaverMode = c.Mode;
        CursorAnchor = c.Anchor;
        // lParam, far from everything, is not what counts.
        EXPECT_EQ(Send(WM_MOUSEMOVE, 0, MAKELPARAM(1000, 1000)), 0);
        EXPECT_EQ(TakeMessage(Window, WM_CLOSE), c.Closes)
            << "anchor (" << c.Anchor.X << ", " << c.Anchor.Y << ") cursor (" << at.X << ", " << at.Y << ")";
    }
}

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

TEST_F(SaverWindowProcTest, AnErrorInAHandlerIsLoggedAndTheNextMessageIsHandled) {
    TProbeRenderer& probe = InstallProbe();
    probe.Behaviour = TPaintBehaviour::ThrowOSError;
    InvalidateRect(Window, nullptr, FALSE);
    EXPECT_EQ(Send(WM_PAINT), 0);
    ASSERT_EQ(LogLines.size(), 1u);
    EXPECT_EQ(LogLines[0], L"<scr> Exception in WndProc: System Error.  Code: 5.\r\nAccess is denied.");
    // The paint was ended although Paint raised: the window is valid again.
    EXPECT_FALSE(GetUpdateRect(Window, nullptr, FALSE));

    probe.Behaviour = TPaintBehaviour::ThrowOther;
    const TWindowDC dc(Window);
    EXPECT_EQ(Send(WM_PAINT, reinterpret_cast<WPARAM>(dc.Get())), 0);
    ASSERT_EQ(LogLines.size(), 2u);
    EXPECT_EQ(LogLines[1], L"<scr> Exception in WndProc: unknown error");

    probe.Behaviour = TPaintBehaviour::Record;
    EXPECT_EQ(Send(WM_ERASEBKGND), 1);
    InvalidateRect(Window, nullptr, FALSE);
    EXPECT_EQ(Send(WM_PAINT), 0);
    EXPECT_EQ(probe.Targets.size(), 3u);
    EXPECT_EQ(LogLines.size(), 2u);
    EXPECT_EQ(Send(WM_KEYDOWN, VK_SPACE), 0);
    EXPECT_TRUE(TakeMessage(Window, WM_CLOSE));
}

TEST(DebugLogTest, LinesArePrefixedAndNothingIsAppended) {
    LogLines.clear();
    const TDebugSink previous = SetDebugSink(CaptureLog);
    DebugOut("plain");
    DebugOutFmt("%s=%d", "value", -12);
    DebugOutFmt("%s", std::string(5000, 'x').c_str());  // longer than any fixed buffer
    DebugOutFmt("caf\xC3\xA9");
    SetDebugSink(previous);
    ASSERT_EQ(LogLines.size(), 4u);
    EXPECT_EQ(LogLines[0], L"<scr> plain");
    EXPECT_EQ(LogLines[1], L"<scr> value=-12");
    EXPECT_EQ(LogLines[2], L"<scr> " + std::wstring(5000, L'x'));
    EXPECT_EQ(LogLines[3], L"<scr> caf\u00E9");
}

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
}  // namespace lumenface
