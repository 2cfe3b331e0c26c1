#include "ChildProcess.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

std::wstring Fixture(const std::wstring& steps)
{
    return L"\"" + BesideTestProgram(L"child_fixture.exe") + L"\" " + steps;
}

}  // namespace

TEST(ChildProcessTest, CollectsNarrowAndWideDebugLinesInOrderAndTheExitCode)
{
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
    options.timeoutMs = 4000;   // long enough for a loaded machine to start it
    ChildResult r = RunChild(Fixture(L"a=before sleep=60000 a=after"), options);
    ASSERT_TRUE(r.started);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.debugLines, std::vector<std::string>{"before"});
}

TEST(ChildProcessTest, ReadsAndClosesTheMessageBoxesAChildShows)
{
    ChildResult r = RunChild(Fixture(L"a=one \"box=First caption|First text\" a=two \"box=|Second\" exit=3"));
    ASSERT_TRUE(r.started);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 3u);
    EXPECT_EQ(r.messageBoxes, (std::vector<MessageBoxSeen>{{L"First caption", L"First text"}, {L"", L"Second"}}));
    EXPECT_EQ(r.debugLines, (std::vector<std::string>{"one", "two"}));
}
