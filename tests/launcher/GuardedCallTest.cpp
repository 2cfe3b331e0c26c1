// The calls into the hosted library: a fault is shown in the application object's exception
// box, or thrown on where it ends the program.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "ChildProcess.h"
#include "launcher/GuardedCall.h"
#include "vcl/Exception.h"
#include "vcl/MessageBoxHook.h"

namespace {

int* volatile g_address0x10 = reinterpret_cast<int*>(0x10);   // hidden from the compiler

// The write goes through the volatile pointer, so the fault happens at run time inside the guarded
// call.
void WriteTo0x10() noexcept
{
    *g_address0x10 = 1;
}

void RaiseCustom() noexcept
{
    // Raises a software exception with code E0001234, no flags and no arguments. The expected
    // messages show this code in hex.
    RaiseException(0xE0001234, 0, 0, nullptr);
}

std::string Narrow(const std::wstring& text)
{
    // Each wide unit is cut to one char, which keeps the ASCII box texts readable in failure
    // messages.
    return std::string(text.begin(), text.end());
}

}  // namespace

TEST(GuardedCallTest, ALibraryCallShowsItsFaultInTheExceptionBoxOrThrowsItOn)
{
    std::vector<std::wstring> boxes;
    ScopedMessageBoxHandler handler([&boxes](HWND, const std::wstring& text,
                                             const std::wstring& caption, UINT flags) {
        // Caption, text and flags are joined with '|' so that one string check covers all three.
        boxes.push_back(caption + L"|" + text + L"|" + std::to_wstring(flags));
        return IDOK;
    });
    auto custom = []() noexcept { RaiseCustom(); };
    EXPECT_FALSE(CallLibrary(custom));
    ASSERT_EQ(boxes.size(), 1u);
    std::string box = Narrow(boxes[0]);
    // rfind at position 0 is a starts-with test. The address that follows changes between runs, so
    // only the prefix is compared.
    EXPECT_EQ(box.rfind("launcher_tests|External exception E0001234 at address ", 0), 0u) << box;
    // The text ends with a quote, and the flags are MB_OK | MB_ICONSTOP, which is the exception
    // box the test name refers to.
    EXPECT_TRUE(box.ends_with("'|" + std::to_string(MB_OK | MB_ICONSTOP))) << box;
    auto clean = []() noexcept {};
    EXPECT_TRUE(CallLibrary(clean));
    EXPECT_EQ(boxes.size(), 1u);

    auto write = []() noexcept { WriteTo0x10(); };
    // Where hardware fault codes are emulated, only the general EExternal is expected instead of
    // EAccessViolation.
    if (testsupport::HardwareFaultCodesAreEmulated()) {
        EXPECT_THROW(CallLibraryOrThrow(write), EExternal);
    } else {
        EXPECT_THROW(CallLibraryOrThrow(write), EAccessViolation);
    }
    EXPECT_THROW(CallLibraryOrThrow(custom), EExternalException);
    try {
        CallLibraryOrThrow(custom);
    } catch (const EExternal& exception) {
        EXPECT_EQ(exception.Message.rfind(L"External exception E0001234", 0), 0u);
    }
    // A call that raises nothing returns normally and shows no box.
    CallLibraryOrThrow(clean);
    EXPECT_EQ(boxes.size(), 1u);   // thrown, not shown
}
