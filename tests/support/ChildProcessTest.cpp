/*
 * Tests RunChild on child_fixture.exe, whose arguments are steps. Fixture quotes the path of the
 * fixture beside the test program and appends the steps as given. The tests cover the debug lines
 * and exit codes RunChild collects, a program that cannot start, the kill after a time limit, and
 * the reading and closing of message boxes.
 */
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace testsupport;

namespace {

std::wstring Fixture(const std::wstring& steps)
{
    return L"\"" + BesideTestProgram(L"child_fixture.exe") + L"\" " + steps;
}

}  // namespace

TEST(ChildProcessTest, CollectsNarrowAndWideDebugLinesInOrderAndTheExitCode)
{
    // The \\n is a backslash and an n, which come back as those two characters. The é is sent as
    // UTF-16 through OutputDebugStringW and comes back as its UTF-8 bytes C3 A9.
    ChildResult r = RunChild(Fixture(L"a=first w=second a=third\\n w=caf\u00e9 exit=7"));
    ASSERT_TRUE(r.started);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 7u);
    EXPECT_EQ(r.debugLines, (std::vector<std::string>{"first", "second", "third\\n", "caf\xc3\xa9"}));
}

TEST(ChildProcessTest, AProgramThatDoesNotExistDoesNotStart)
{
    ChildResult r = RunChild(L"\"" + BesideTestProgram(L"no_such_program.exe") + L"\"");
    EXPECT_FALSE(r.started);
}

TEST(ChildProcessTest, KillsAChildThatOutlivesItsTimeLimit)
{
    ChildOptions options;
    options.timeoutMs = 3000;
    const ULONGLONG started = GetTickCount64();
    // The child sleeps for 60 seconds but has a limit of 3, so only the kill can end it this
    // early.
    ChildResult r = RunChild(Fixture(L"a=before sleep=60000 a=after"), options);
    ASSERT_TRUE(r.started);
    EXPECT_TRUE(r.timedOut);
    EXPECT_LT(GetTickCount64() - started, 50000u);   // killed, not waited for
    // A loaded machine may not even reach the first line in time; it never reaches the last.
    EXPECT_LE(r.debugLines.size(), 1u);
    EXPECT_EQ(std::count(r.debugLines.begin(), r.debugLines.end(), "after"), 0);
}

TEST(ChildProcessTest, ReadsAndClosesTheMessageBoxesAChildShows)
{
    // The quotes keep the spaces of a step together. "box=|Second" shows a box with an empty
    // caption.
    ChildResult r = RunChild(Fixture(L"a=one \"box=First caption|First text\" a=two \"box=|Second\" exit=3"));
    ASSERT_TRUE(r.started);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 3u);
    EXPECT_EQ(r.messageBoxes, (std::vector<MessageBoxSeen>{{L"First caption", L"First text"}, {L"", L"Second"}}));
    // The debug lines before and after each box still come back in their own order.
    EXPECT_EQ(r.debugLines, (std::vector<std::string>{"one", "two"}));
}
