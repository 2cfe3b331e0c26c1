// The blends' pixel-format contracts end the process naming their expression, file and line.
#include <gtest/gtest.h>

#include <string>

#include "ChildProcess.h"

namespace {

// Quotes the child's path so a folder name with spaces stays one argument; the argument picks
// which call breaks its contract.
testsupport::ChildResult RunContractChild(const std::wstring& argument)
{
    return testsupport::RunChild(
        L"\"" + testsupport::BesideTestProgram(L"imaging_contract_child.exe") + L"\" " + argument);
}

}  // namespace

TEST(ImageContractTest, NonThirtyTwoBitSourcesEndTheProcessAtTheirLines)
{
    // Both premultiplied calls report the same layer check and line, so the draw is expected to
    // end at the check inside the layered blend rather than one of its own.
    struct Case { const char* name; std::wstring argument; std::string line; };
    const Case cases[] = {
        {"straight blend", L"straight",
         "Assertion failed: src->PixelFormat == pf32bit, file src\\gui\\graphics\\image, line 26"},
        {"premultiplied blend", L"layer",
         "Assertion failed: layer->PixelFormat == pf32bit, file src\\gui\\graphics\\image, "
         "line 279"},
        {"premultiplied draw", L"draw",
         "Assertion failed: layer->PixelFormat == pf32bit, file src\\gui\\graphics\\image, "
         "line 279"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::ChildResult result = RunContractChild(c.argument);
        ASSERT_TRUE(result.started);
        EXPECT_FALSE(result.timedOut);
        // Exit code 3 comes from the failed check, while a child whose call returned would end
        // with 1.
        EXPECT_EQ(result.exitCode, 3u);
        EXPECT_EQ(result.debugLines, std::vector<std::string>{c.line});
    }
}

TEST(ImageContractTest, ThirtyTwoBitSourcesPass)
{
    // "keep" makes every source 32-bit and gives the glow equal radii, so code 0 and no debug
    // lines mean no check fired.
    const testsupport::ChildResult result = RunContractChild(L"keep");
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_TRUE(result.debugLines.empty());
}
