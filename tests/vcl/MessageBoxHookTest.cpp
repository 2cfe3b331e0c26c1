/*
 * Checks that ScopedMessageBoxHandler receives each ShowMessageBox call with its owner, text,
 * caption and flags, and that the handler's answer becomes the call's result. It also checks that
 * handlers nest, and that leaving a scope brings back the handler that was there before.
 */
#include "vcl/MessageBoxHook.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Box {
    HWND owner;
    std::wstring text, caption;
    UINT flags;
    bool operator==(const Box&) const = default;
};

}  // namespace

TEST(MessageBoxHookTest, AnInstalledHandlerReceivesEveryBoxAndAnswersForIt)
{
    std::vector<Box> boxes;
    {
        ScopedMessageBoxHandler recorder([&](HWND owner, const std::wstring& text,
                                             const std::wstring& caption, UINT flags) {
            boxes.push_back({owner, text, caption, flags});
            return IDCANCEL;
        });
        // The handler's answer, IDCANCEL, is what ShowMessageBox returns.
        EXPECT_EQ(ShowMessageBox(nullptr, L"Can not load image x.png", L"LoadImage", MB_OK), IDCANCEL);
        ShowMessageBox(nullptr, L"second", L"", MB_OKCANCEL);
    }
    EXPECT_EQ(boxes, (std::vector<Box>{{nullptr, L"Can not load image x.png", L"LoadImage", MB_OK},
                                       {nullptr, L"second", L"", MB_OKCANCEL}}));
}

TEST(MessageBoxHookTest, TheScopeRestoresThePreviousHandler)
{
    int outer = 0, inner = 0;
    ScopedMessageBoxHandler first([&](HWND, const std::wstring&, const std::wstring&, UINT) {
        ++outer;
        return IDOK;
    });
    {
        ScopedMessageBoxHandler second([&](HWND, const std::wstring&, const std::wstring&, UINT) {
            ++inner;
            return IDOK;
        });
        // Only the innermost handler sees this box. After its scope ends, the outer handler sees
        // the next box.
        ShowMessageBox(nullptr, L"a", L"", MB_OK);
    }
    ShowMessageBox(nullptr, L"b", L"", MB_OK);
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(outer, 1);
}
