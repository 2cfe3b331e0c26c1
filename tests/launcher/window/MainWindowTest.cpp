// The launcher program with the sample application: its window, the placement of the hosted
// windows, the private messages, dragging and closing.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <ostream>

#include "LauncherRun.h"

namespace {

// Codes in the order the sample logs them: first the load commands while the main window is built,
// then the start commands. The last start command, 0x20002, is the one Start waits for.
constexpr uint64_t LoadCommands[] = {0x20015, 0x20010, 0x20006, 0x20008, 0x2000b};
constexpr uint64_t StartCommands[] = {0x2000d, 0x20009, 0x20002};

struct Pos {
    long x = 0;
    long y = 0;
    bool operator==(const Pos&) const = default;
    // Lets gtest print positions in failure messages instead of raw bytes.
    friend void PrintTo(const Pos& pos, std::ostream* out)
    {
        *out << "(" << pos.x << ", " << pos.y << ")";
    }
};

// The top-left corner in screen coordinates.
Pos TopLeft(HWND window)
{
    RECT rect = WindowRect(window);
    return {rect.left, rect.top};
}

// Moves the main window alone; a pure move passes the size lock.
void MoveMainWindow(HWND window, int x, int y)
{
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The focus inside the launcher's GUI thread.
HWND FocusOf(HWND main)
{
    // GetGUIThreadInfo fails unless cbSize is set; on failure hwndFocus stays null.
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &thread);
    return thread.hwndFocus;
}

int Int(const LogEntry& entry, const char* key)
{
    // std::stoi throws on non-numeric text, which fails the test with an exception.
    return std::stoi(entry.Text(key));
}

}  // namespace

TEST(MainWindowTest, ShowsCentredShapedAndCaptionedWithTheHostedWindowPlacedAndFocused)
{
    LauncherSetup setup;
    // Asks the sample to add the host fields checked below to each command entry.
    setup.plan = "LogHost=1\r\n";
    LauncherRun run(setup);
    ASSERT_TRUE(run.Start());
    HWND main = run.MainWindow();

    RECT workArea{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
    // Centred in the work area. For a 1920 x 1040 area: left = (1920 - 1020) / 2 = 450 and top =
    // (1040 - 558) / 2 = 241. A 560-high area gives 1, which is raised to 3.
    int left = int(workArea.right - workArea.left - 1020) / 2;
    int top = std::max(int(workArea.bottom - workArea.top - 558) / 2, 3);
    RECT rect = WindowRect(main);
    EXPECT_EQ(TopLeft(main), (Pos{left, top}));
    EXPECT_EQ(rect.right - rect.left, 1020);
    EXPECT_EQ(rect.bottom - rect.top, 558);

    wchar_t caption[64] = {};
    GetWindowTextW(main, caption, 64);
    EXPECT_STREQ(caption, L"TestApp");
    LONG style = GetWindowLongW(main, GWL_STYLE);
    LONG exStyle = GetWindowLongW(main, GWL_EXSTYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & WS_CAPTION);
    EXPECT_FALSE(exStyle & WS_EX_APPWINDOW);
    // Asserted because the colour-key checks that follow need a layered window.
    ASSERT_TRUE(exStyle & WS_EX_LAYERED);
    COLORREF key = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(main, &key, nullptr, &flags));
    // Pixels in the button-face colour are drawn transparent.
    EXPECT_EQ(key, GetSysColor(COLOR_BTNFACE));
    EXPECT_TRUE(flags & LWA_COLORKEY);
    // The background's magenta corner is cut out of the window, its inside is not.
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    // Region points are relative to the window: (0, 0) lies in the cut corner, and (500, 300) lies
    // inside.
    EXPECT_NE(GetWindowRgn(main, shape), ERROR);
    EXPECT_FALSE(PtInRegion(shape, 0, 0));
    EXPECT_TRUE(PtInRegion(shape, 500, 300));
    DeleteObject(shape);

    // One window of 600 x 400: centred, 2 pixels left, and below the caption strip.
    std::vector<HWND> windows = run.AppWindows();
    ASSERT_EQ(windows.size(), 1u);
    // 208 = (1020 - 600) / 2 - 2; 94 is the offset below the caption strip.
    EXPECT_EQ(TopLeft(windows[0]), (Pos{left + 208, top + 94}));
    EXPECT_TRUE(IsWindowVisible(windows[0]));
    EXPECT_TRUE(IsWindowEnabled(windows[0]));
    EXPECT_EQ(FocusOf(main), windows[0]);

    // The load commands come while the window is being built: captioned and shaped, not yet
    // shown; the start commands once it is shown and centred.
    std::vector<uint64_t> expected(std::begin(LoadCommands), std::end(LoadCommands));
    expected.insert(expected.end(), std::begin(StartCommands), std::end(StartCommands));
    EXPECT_EQ(run.Commands(), expected);
    auto commands = EntriesOf(run.Log(), "command");
    ASSERT_EQ(commands.size(), expected.size());
    for (size_t i = 0; i < commands.size(); ++i) {
        SCOPED_TRACE(commands[i].Text("code"));
        // The first five entries are load commands; from index 5 on they are start commands.
        bool start = i >= std::size(LoadCommands);
        EXPECT_EQ(commands[i].Text("hostCaption"), "TestApp");
        EXPECT_EQ(commands[i].Text("hostShaped"), "1");
        EXPECT_EQ(commands[i].Text("hostVisible"), start ? "1" : "0");
        EXPECT_EQ(commands[i].Text("hostWidth"), "1020");
        if (start) {
            EXPECT_EQ(Int(commands[i], "hostLeft"), left);
            EXPECT_EQ(Int(commands[i], "hostTop"), top);
        }
    }
    // The start command handed over the application object, the window and the callback.
    auto start = commands.back();
    EXPECT_NE(start.Number("Application"), 0u);
    // The host window handed over is the launcher's main window itself.
    EXPECT_EQ(start.Number("HostWindow"), reinterpret_cast<uintptr_t>(main));
    EXPECT_NE(start.Number("Callback"), 0u);
    EXPECT_EQ(start.Text("Enabled"), "1");
    auto idle = EntriesOf(run.Log(), "idle");
    // Exactly one idle entry, the one Start waited for.
    ASSERT_EQ(idle.size(), 1u);
    EXPECT_EQ(idle[0].Text("zero"), "0");
}

TEST(MainWindowTest, ASizeChangeIsRefusedAndAMovePasses)
{
    LauncherRun run;
    ASSERT_TRUE(run.Start());
    HWND main = run.MainWindow();
    // A size-only change leaves the window at 1020 x 558.
    SetWindowPos(main, nullptr, 0, 0, 500, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT rect = WindowRect(main);
    EXPECT_EQ(rect.right - rect.left, 1020);
    EXPECT_EQ(rect.bottom - rect.top, 558);

    // A combined move and resize keeps the move and drops the size.
    SetWindowPos(main, nullptr, 40, 30, 800, 600, SWP_NOZORDER | SWP_NOACTIVATE);
    rect = WindowRect(main);
    EXPECT_EQ(rect.left, 40);   // moved, but not sized
    EXPECT_EQ(rect.top, 30);
    EXPECT_EQ(rect.right - rect.left, 1020);

    MoveMainWindow(main, 70, 60);
    EXPECT_EQ(TopLeft(main), (Pos{70, 60}));
}

// Each case runs a fresh launcher, so a restore in one case cannot affect the next.
TEST(MainWindowTest, RestoreRequestActsOnTheLetterUInTheLowByteOnly)
{
    struct Case {
        const char* name;
        WPARAM wParam;
        bool restores;
    };
    const Case cases[] = {
        {"0x55", 0x55, true},
        {"0x155: the higher bytes are not read", 0x155, true},
        {"0x56", 0x56, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LauncherRun run;
        ASSERT_TRUE(run.Start());
        HWND main = run.MainWindow();
        // at(0) throws rather than reading past the end if the sample handed over no window.
        HWND window = run.AppWindows().at(0);
        Pos before = TopLeft(window);
        MoveMainWindow(main, 100, 50);
        // SendMessageW returns only after the main window has handled the message, so the checks
        // right after see its effect.
        SendMessageW(main, WM_USER + 3, c.wParam, 0);
        EXPECT_EQ(run.CountCommand(0x20017), c.restores ? 1u : 0u);
        // With the main window moved to (100, 50), the window goes to (100 + 208, 50 + 94) = (308,
        // 144). Without a restore it stays put, because moving the main window alone does not
        // carry it along.
        EXPECT_EQ(TopLeft(window), (c.restores ? Pos{308, 144} : before));
        // A restore does not send the start command again.
        EXPECT_EQ(run.CountCommand(0x20002), 1u);   // started once only
    }
}

TEST(MainWindowTest, RestoreRequestBeforeTheWindowIsCentredIsSwallowed)
{
    LauncherSetup setup;
    // Makes the sample send the restore request while the load commands run, before the main
    // window shows.
    setup.plan = "RestoreInLoad=1\r\n";
    LauncherRun run(setup);
    ASSERT_TRUE(run.Start());
    auto probes = EntriesOf(run.Log(), "restoreInLoad");
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_NE(probes[0].Number("host"), 0u);
    EXPECT_EQ(probes[0].Text("hostVisible"), "0");
    EXPECT_EQ(run.CountCommand(0x20017), 0u);
}

TEST(MainWindowTest, TwoWindowsSitSideBySideUnlessTheLayoutModeKeepsTheSecond)
{
    struct Case {
        const char* name;
        const char* plan;
        bool secondPlacedAtShow;
    };
    const Case cases[] = {
        {"layout mode 0", "WindowCount=2\r\n", true},
        {"layout mode 1", "WindowCount=2\r\nLayoutMode=1\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LauncherSetup setup;
        setup.plan = c.plan;
        LauncherRun run(setup);
        ASSERT_TRUE(run.Start());
        HWND main = run.MainWindow();
        std::vector<HWND> windows = run.AppWindows();
        ASSERT_EQ(windows.size(), 2u);
        Pos second = TopLeft(windows[1]);
        // In layout mode 1 the second window is still hidden after the start.
        EXPECT_EQ(IsWindowVisible(windows[1]) != 0, c.secondPlacedAtShow);

        // Windows of 600 and 200 by 400 under a main window at (100, 50).
        MoveMainWindow(main, 100, 50);
        SendMessageW(main, WM_USER + 3, 0x55, 0);
        EXPECT_EQ(TopLeft(windows[0]), (Pos{208, 144}));
        // The second window sits right of the first: 208 + 600 = 808.
        EXPECT_EQ(TopLeft(windows[1]), (c.secondPlacedAtShow ? Pos{808, 144} : second));
        EXPECT_EQ(FocusOf(main), windows[0]);

        // A display change puts the second beside the first whatever the layout mode.
        MoveMainWindow(main, 120, 60);
        // The parameters are the usual display-change pair of bit depth and screen size.
        SendMessageW(main, WM_DISPLAYCHANGE, 32, MAKELPARAM(1280, 1024));
        // With the main window at (120, 60): (120 + 208, 60 + 94) = (228, 154), and the second
        // window at 228 + 600 = 828.
        EXPECT_EQ(TopLeft(windows[0]), (Pos{228, 154}));
        EXPECT_EQ(TopLeft(windows[1]), (Pos{828, 154}));
        EXPECT_TRUE(IsWindowVisible(windows[1]));
    }
}

TEST(MainWindowTest, SettingAndDisplayChangesPlaceTheWindowsOnlyWhileTheMainWindowShows)
{
    for (UINT message : {UINT(WM_SETTINGCHANGE), UINT(WM_DISPLAYCHANGE)}) {
        SCOPED_TRACE(message);
        LauncherRun run;
        ASSERT_TRUE(run.Start());
        HWND main = run.MainWindow();
        HWND window = run.AppWindows().at(0);
        MoveMainWindow(main, 100, 50);
        SendMessageW(main, message, 0, 0);
        // After the move to (100, 50), the window lands at (308, 144).
        EXPECT_EQ(TopLeft(window), (Pos{308, 144}));

        // While the main window is hidden the message moves nothing; otherwise (150, 80) would put
        // the window at (358, 174).
        ShowWindow(main, SW_HIDE);
        MoveMainWindow(main, 150, 80);
        SendMessageW(main, message, 0, 0);
        EXPECT_EQ(TopLeft(window), (Pos{308, 144}));
    }
}

TEST(MainWindowTest, DraggingTheBackgroundMovesTheMainAndEveryHostedWindowTogether)
{
    LauncherSetup setup;
    setup.plan = "WindowCount=2\r\n";
    LauncherRun run(setup);
    ASSERT_TRUE(run.Start());
    HWND main = run.MainWindow();
    std::vector<HWND> windows = run.AppWindows();
    ASSERT_EQ(windows.size(), 2u);
    std::vector<HWND> all = {main, windows[0], windows[1]};
    // Positions are listed in the order main, first hosted window, second hosted window.
    auto positions = [&all] {
        std::vector<Pos> points;
        for (HWND window : all)
            points.push_back(TopLeft(window));
        return points;
    };
    auto shifted = [](std::vector<Pos> points, int dx, int dy) {
        for (Pos& point : points) {
            point.x += dx;
            point.y += dy;
        }
        return points;
    };

    // A right press starts no drag, and a move without the left button moves nothing.
    std::vector<Pos> start = positions();
    SendMessageW(main, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(500, 500));
    SendMessageW(main, WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(540, 510));
    SendMessageW(main, WM_RBUTTONUP, 0, MAKELPARAM(540, 510));
    EXPECT_EQ(positions(), start);

    SendMessageW(main, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(500, 500));
    // Without MK_LBUTTON in wParam the move is ignored, even after a left press.
    SendMessageW(main, WM_MOUSEMOVE, 0, MAKELPARAM(520, 520));
    EXPECT_EQ(positions(), start);
    // Each move shifts every window by the cursor's client offset from the press point. The press
    // point stays under the cursor as the window moves, so here the shift is (530 - 500, 520 -
    // 500) = (30, 20).
    SendMessageW(main, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(530, 520));
    EXPECT_EQ(positions(), shifted(start, 30, 20));
    // The offset is (490 - 500, 525 - 500) = (-10, 25), added to the earlier (30, 20) to make (20,
    // 45).
    SendMessageW(main, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(490, 525));
    EXPECT_EQ(positions(), shifted(start, 20, 45));

    // After the left release nothing drags until the next left press.
    SendMessageW(main, WM_LBUTTONUP, 0, MAKELPARAM(490, 525));
    // MK_LBUTTON set in wParam alone does not restart a drag.
    SendMessageW(main, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(600, 600));
    EXPECT_EQ(positions(), shifted(start, 20, 45));
}

TEST(MainWindowTest, EveryCloseStopsTheApplicationOnceAndEndsWithExitCode0)
{
    struct Case {
        const char* name;
        UINT message;
    };
    const Case cases[] = {{"close request", WM_USER + 1}, {"system close", WM_CLOSE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LauncherRun run;
        ASSERT_TRUE(run.Start());
        // Posted rather than sent, so the test does not block while the launcher shuts down.
        PostMessageW(run.MainWindow(), c.message, 0, 0);
        EXPECT_EQ(run.WaitForExit(), 0u);
        auto stops = EntriesOf(run.Log(), "command");
        // Keeps only the stop commands, code 0x20003.
        std::erase_if(stops, [](const LogEntry& e) { return e.Number("code") != 0x20003; });
        ASSERT_EQ(stops.size(), 1u);
        EXPECT_EQ(stops[0].Text("AppID"), "31");
        EXPECT_EQ(stops[0].Text("zero4"), "0");
        EXPECT_EQ(stops[0].Text("zero8"), "0");
    }
}

TEST(MainWindowTest, TheHookSeesEachMessageFirstAndCanKeepItFromTheWindow)
{
    LauncherSetup setup;
    // 0x401 is WM_USER + 1, the close request posted below.
    setup.plan = "HookLogMessage=0x401\r\nHookHandled=1\r\n";
    LauncherRun run(setup);
    ASSERT_TRUE(run.Start());
    HWND main = run.MainWindow();
    PostMessageW(main, WM_USER + 1, 0x55, 0);   // would close the window
    ASSERT_TRUE(WaitUntil([&run] { return !EntriesOf(run.Log(), "hook").empty(); }));
    SendMessageW(main, WM_NULL, 0, 0);   // answered only once the posted message is through
    auto hook = EntriesOf(run.Log(), "hook").at(0);
    EXPECT_EQ(hook.Text("self"), "1");
    EXPECT_EQ(hook.Number("wParam"), 0x55u);
    // Although the message is kept from the window, the logged "handled" field is "0".
    EXPECT_EQ(hook.Text("handled"), "0");
    // The close request never reached the window, so the launcher is still running and no stop was
    // sent.
    EXPECT_TRUE(run.Running());
    EXPECT_EQ(run.CountCommand(0x20003), 0u);

    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(run.WaitForExit(), 0u);
    EXPECT_EQ(run.CountCommand(0x20003), 1u);
}

TEST(MainWindowTest, AHookBelow0x10000AndANullIdleFunctionAreNeverCalled)
{
    LauncherSetup setup;
    // 0x1234 is below 0x10000.
    setup.plan = "HookCode=0x1234\r\nIdle=0\r\n";   // calling either would crash the launcher
    LauncherRun run(setup);
    ASSERT_TRUE(run.Start());
    HWND main = run.MainWindow();
    // Posted messages drive the message loop through several turns, which would give the hook and
    // the idle function chances to be called.
    for (int i = 0; i < 5; ++i)
        PostMessageW(main, WM_USER + 7, 0, 0);
    // Sent, so it is answered only after the posted messages ahead of it have been handled.
    SendMessageW(main, WM_NULL, 0, 0);
    EXPECT_TRUE(run.Running());
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(run.WaitForExit(), 0u);
    EXPECT_TRUE(EntriesOf(run.Log(), "idle").empty());
}

TEST(MainWindowTest, WithoutItsApplicationTheLauncherRunsEmptyAndSendsNoStartOrStop)
{
    struct Case {
        const char* name;
        const char* launcherAppId;
        const char* mainDll;
        std::vector<uint64_t> commands;
    };
    const std::vector<uint64_t> load(std::begin(LoadCommands), std::end(LoadCommands));
    // "0x20" is 32, not the application's 31, and "none" is no number at all; both still get the
    // load commands but never a start. A missing library gives no commands at all.
    const Case cases[] = {
        {"another AppID", "0x20", "Sampler.dll", load},
        {"AppID not a number", "none", "Sampler.dll", load},
        {"no library", "0x1F", "Missing.dll", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LauncherSetup setup;
        setup.launcherAppId = c.launcherAppId;
        setup.mainDll = c.mainDll;
        LauncherRun run(setup);
        ASSERT_TRUE(run.Start());
        EXPECT_TRUE(run.AppWindows().empty());
        // The close request still ends the launcher with exit code 0, and no stop command is added
        // to the list.
        PostMessageW(run.MainWindow(), WM_USER + 1, 0, 0);
        EXPECT_EQ(run.WaitForExit(), 0u);
        EXPECT_EQ(run.Commands(), c.commands);
    }
}
