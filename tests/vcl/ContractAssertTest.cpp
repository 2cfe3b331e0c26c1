/*
 * Runs a helper program in a child process with a contract that either breaks or holds. It checks
 * the child's exit code and the lines it writes as debug output, and that no message box appears
 * when the contract breaks.
 */
#include "vcl/ContractAssert.h"

#include <gtest/gtest.h>

#include "ChildProcess.h"

using namespace testsupport;

namespace {

// Builds the child's command line from the helper program that sits beside the test program. The
// expression and the file are quoted because they can contain spaces, as in "layer->PixelFormat ==
// pf32bit".
ChildResult Check(const wchar_t* holds, const wchar_t* expression, const wchar_t* file, const wchar_t* line)
{
    return RunChild(L"\"" + BesideTestProgram(L"vcl_contract_child.exe") + L"\" " + holds + L" \"" +
                    expression + L"\" \"" + file + L"\" " + line);
}

}  // namespace

TEST(ContractAssertTest, ABrokenContractNamesExpressionFileAndLineAndEndsTheProcess)
{
    ChildResult r = Check(L"0", L"layer->PixelFormat == pf32bit", L"src\\gui\\graphics\\image", L"279");
    ASSERT_TRUE(r.started);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, ContractFailedExitCode);
    EXPECT_EQ(r.debugLines, std::vector<std::string>{
        "Assertion failed: layer->PixelFormat == pf32bit, file src\\gui\\graphics\\image, line 279"});
    EXPECT_TRUE(r.messageBoxes.empty());
}

TEST(ContractAssertTest, AContractThatHoldsLetsTheProgramGoOn)
{
    ChildResult r = Check(L"1", L"r == c", L"src\\gui\\Painter\\TextPainter", L"593");
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_TRUE(r.debugLines.empty());
}
