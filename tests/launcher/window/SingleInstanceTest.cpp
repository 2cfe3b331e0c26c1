// A second launcher for the same Name ends at once; one for another Name runs beside it.
#include <gtest/gtest.h>

#include <windows.h>

#include "ChildProcess.h"
#include "LauncherRun.h"

using testsupport::RunChild;

// Each case starts one launcher and then runs a second copy of the same program. The second must
// end with exit code 0, show no message box and add no launcher window. It must also write nothing
// to the first one's log and leave the foreground window where it was. The first must keep running
// until it is closed.
TEST(SingleInstanceTest, ASecondLauncherForTheSameNameEndsWithExitCode0AndLeavesTheFirstAlone)
{
    struct Case {
        const char* name;
        bool setupFile;
        std::wstring caption;
    };
    // Without a setup file, both launchers look for the empty caption, and they still count as the
    // same Name.
    const Case cases[] = {
        {"same Name", true, L"TestApp"},
        {"no setup file: both have the empty caption", false, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LauncherSetup setup;
        setup.setupFile = c.setupFile;
        LauncherRun first(setup);
        ASSERT_TRUE(first.Start());
        // The foreground window and the log size are taken before the second launch, so the checks
        // after it show that the second launcher changed neither.
        HWND foreground = GetForegroundWindow();
        size_t logLines = first.Log().size();

        auto second = RunChild(L"\"" + first.ProgramPath() + L"\"");
        EXPECT_TRUE(second.started);
        EXPECT_FALSE(second.timedOut);
        EXPECT_EQ(second.exitCode, 0u);
        EXPECT_TRUE(second.messageBoxes.empty());
        EXPECT_EQ(CountLauncherWindows(c.caption), 1);
        EXPECT_EQ(first.Log().size(), logLines);
        EXPECT_EQ(GetForegroundWindow(), foreground);
        EXPECT_TRUE(first.Running());

        // WM_CLOSE lets the first launcher end normally, so its exit code can be checked as 0.
        PostMessageW(first.MainWindow(), WM_CLOSE, 0, 0);
        EXPECT_EQ(first.WaitForExit(), 0u);
    }
}

// Two Names give two windows. Renaming the first window then lets a third launcher with the first
// setup start, because running launchers are found by caption.
TEST(SingleInstanceTest, LaunchersForDifferentNamesOrARenamedWindowBothRun)
{
    LauncherSetup setupA;
    setupA.name = "FirstApp";
    LauncherRun a(setupA);
    ASSERT_TRUE(a.Start());
    LauncherSetup setupB;
    setupB.name = "SecondApp";
    LauncherRun b(setupB);
    ASSERT_TRUE(b.Start());
    EXPECT_EQ(CountLauncherWindows(L"FirstApp"), 1);
    EXPECT_EQ(CountLauncherWindows(L"SecondApp"), 1);

    // Once the running window's caption changed, a launcher for its old Name no longer sees it.
    SetWindowTextW(a.MainWindow(), L"Renamed");
    LauncherRun c(setupA);
    ASSERT_TRUE(c.Start());
    // Launcher c made a new FirstApp window while a's window now reads Renamed, so the count is 1
    // again and not 2.
    EXPECT_EQ(CountLauncherWindows(L"FirstApp"), 1);
    EXPECT_TRUE(a.Running());

    // Each of the three launchers is closed in turn and must end with 0.
    for (LauncherRun* run : {&a, &b, &c}) {
        PostMessageW(run->MainWindow(), WM_CLOSE, 0, 0);
        EXPECT_EQ(run->WaitForExit(), 0u);
    }
}
