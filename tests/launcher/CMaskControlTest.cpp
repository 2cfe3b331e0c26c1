// Tests of the mask controller on plain forms of this process: where the mask lies, its window's
// owner, styles and shape, and how shows and hides replace and forget it.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "launcher/CMaskControl.h"
#include "launcher/TMaskForm.h"
#include "vcl/MessageBoxHook.h"
#include "vcl/TBitmap.h"
#include "vcl/TForm.h"
#include "vcl/TImage.h"
#include "vcl/UniqueHandle.h"

namespace {

// The mask windows of this thread (each test's masks are made on it).
std::vector<HWND> MaskWindows()
{
    // EnumThreadWindows visits only the thread's top-level windows. The vector's address travels
    // through the LPARAM, so the callback can append to it. A result of exactly one window proves
    // that no earlier mask window is left behind.
    std::vector<HWND> windows;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM found) CALLBACK -> BOOL {
            // GetClassNameW cuts a class name at 63 units plus the null, so a longer name cannot
            // compare equal to TMaskForm.
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (std::wstring(name) == L"TMaskForm")
                reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
            // TRUE keeps the enumeration going, so every mask window is gathered and not only the
            // first.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

HWND CurrentMask()
{
    TMaskForm* mask = CMaskControl::Instance()->GetMask();
    // Gives null when the controller holds no mask, so tests can compare with nullptr without
    // dereferencing anything.
    return mask ? mask->GetHandle() : nullptr;
}

RECT WindowRect(HWND window)
{
    RECT rect{};
    // The rectangle is the outer frame in screen coordinates, borders included. If the call fails
    // it stays all zero.
    GetWindowRect(window, &rect);
    return rect;
}

bool SameRect(const RECT& a, const RECT& b)
{
    // EqualRect returns nonzero for equal rectangles; the result is turned into a plain bool for
    // EXPECT_TRUE.
    return EqualRect(&a, &b) != 0;
}

// A visible form to cover; the shape, when asked for, is a rectangle with a notch in its top.
std::unique_ptr<TForm> CoveredForm(TFormBorderStyle style, bool shaped)
{
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(style);
    // Left 150, top 100, width 200, height 120.
    form->SetBounds(150, 100, 200, 120);
    form->SetVisible(true);
    if (shaped) {
        // The shape is in window coordinates: the whole 200 by 120 rectangle minus the 40 by 30
        // block at x 80 to 120 along the top, which leaves a COMPLEXREGION. On success
        // SetWindowRgn takes ownership of the shape, so only the notch is wrapped in UniqueRegion.
        HRGN shape = CreateRectRgn(0, 0, 200, 120);
        UniqueRegion notch(CreateRectRgn(80, 0, 120, 30));
        CombineRgn(shape, shape, notch.Get(), RGN_DIFF);
        SetWindowRgn(form->GetHandle(), shape, TRUE);
    }
    return form;
}

// Ends every test without a mask, also when a check failed midway.
class CMaskControlTest : public testing::Test {
protected:
    // TearDown also runs after a failed ASSERT. Hiding the singleton's mask here keeps one test's
    // mask from reaching the next.
    void TearDown() override { CMaskControl::Instance()->Hide(); }

    std::vector<std::wstring> boxes;
    // Every message box is answered with IDOK and its text is recorded. An unexpected box then
    // cannot block the run, and tests can check that none appeared.
    ScopedMessageBoxHandler recordBoxes{
        [this](HWND, const std::wstring& text, const std::wstring&, UINT) {
            boxes.push_back(text);
            return IDOK;
        }};
};

}  // namespace

TEST_F(CMaskControlTest, TheMaskCoversTheWholeWindowWithItsShapeAndStaysAboveIt)
{
    struct Case {
        const char* name;
        TFormBorderStyle style;
        bool shaped;
    };
    const Case cases[] = {
        {"borderless with a shape", bsNone, true},
        {"bordered, no shape", bsSingle, false},   // the outer rectangle, not the client area
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = CoveredForm(c.style, c.shaped);
        HWND covered = form->GetHandle();
        // Show runs once per case on a fresh form. The Hide at the end of the loop body lets the
        // second case start with no mask.
        CMaskControl::Instance()->Show(form.get());

        HWND mask = CurrentMask();
        ASSERT_NE(mask, nullptr);
        // Exactly one mask window exists on the thread, and it is the one the controller reports.
        EXPECT_EQ(MaskWindows(), std::vector<HWND>{mask});
        EXPECT_TRUE(IsWindowVisible(mask));
        // Being owned by the covered form keeps the mask above it in the z-order.
        EXPECT_EQ(GetWindow(mask, GW_OWNER), covered);
        EXPECT_EQ(GetAncestor(mask, GA_PARENT), GetDesktopWindow());   // top-level, not a child
        EXPECT_EQ(CMaskControl::Instance()->GetMask()->GetOwner(), form.get());
        TImage* image = CMaskControl::Instance()->GetMask()->GetImage();
        const RECT outer = WindowRect(covered);
        // The mask picture's bitmap has the size of the outer window rectangle, so in the bordered
        // case the frame is covered too.
        EXPECT_EQ(image->GetPicture()->GetBitmap()->GetWidth(), outer.right - outer.left);
        EXPECT_EQ(image->GetPicture()->GetBitmap()->GetHeight(), outer.bottom - outer.top);
        EXPECT_TRUE(SameRect(WindowRect(mask), outer));

        LONG exStyle = GetWindowLongW(mask, GWL_EXSTYLE);
        // WS_EX_LAYERED lets the mask be drawn with alpha over the form. WS_EX_TOOLWINDOW keeps it
        // off the taskbar.
        EXPECT_EQ(exStyle & (WS_EX_LAYERED | WS_EX_TOOLWINDOW), WS_EX_LAYERED | WS_EX_TOOLWINDOW);
        EXPECT_EQ(exStyle & WS_EX_TRANSPARENT, 0);   // the mask takes the clicks

        // GetWindowRgn copies into an existing region, so empty regions are made first to receive
        // the two shapes.
        UniqueRegion coveredShape(CreateRectRgn(0, 0, 0, 0));
        UniqueRegion maskShape(CreateRectRgn(0, 0, 0, 0));
        // GetWindowRgn returns ERROR when a window has no shape. Equal kinds therefore also prove
        // that the mask stays unshaped when the form is.
        int coveredKind = GetWindowRgn(covered, coveredShape.Get());
        EXPECT_EQ(GetWindowRgn(mask, maskShape.Get()), coveredKind);
        if (c.shaped) {
            EXPECT_EQ(coveredKind, COMPLEXREGION);
            EXPECT_TRUE(EqualRgn(coveredShape.Get(), maskShape.Get()));
        } else {
            EXPECT_EQ(coveredKind, ERROR);   // no shape: the mask stays a plain rectangle
        }
        CMaskControl::Instance()->Hide();
    }
    // Neither case may raise a message box.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CMaskControlTest, ASecondShowReplacesTheFirstMask)
{
    auto form = CoveredForm(bsNone, false);
    CMaskControl::Instance()->Show(form.get());
    HWND first = CurrentMask();
    ASSERT_NE(first, nullptr);
    // The second Show covers the same form while the first mask still exists.
    CMaskControl::Instance()->Show(form.get());
    HWND second = CurrentMask();

    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(MaskWindows(), std::vector<HWND>{second});
    // The form holds the new mask alone; a count of 2 would mean the old mask was still attached.
    EXPECT_EQ(form->GetComponentCount(), 1);   // the old mask left the form's components
}

TEST_F(CMaskControlTest, OverAHiddenWindowNoMaskIsMadeAndAnEarlierOneStays)
{
    auto form = CoveredForm(bsNone, false);
    form->SetVisible(false);
    CMaskControl::Instance()->Show(form.get());
    // The form is hidden, so nothing is made. The owner window is still recorded, as checked
    // below.
    EXPECT_EQ(CurrentMask(), nullptr);
    EXPECT_TRUE(MaskWindows().empty());
    EXPECT_EQ(TMaskForm::GetOwnerWindow(), form->GetHandle());   // stored all the same

    form->SetVisible(true);
    CMaskControl::Instance()->Show(form.get());
    HWND shown = CurrentMask();
    ASSERT_NE(shown, nullptr);
    // Hiding the form and showing again leaves the mask from the visible Show in place, with the
    // same handle.
    form->SetVisible(false);
    CMaskControl::Instance()->Show(form.get());
    EXPECT_EQ(CurrentMask(), shown);
    EXPECT_EQ(MaskWindows(), std::vector<HWND>{shown});
}

TEST_F(CMaskControlTest, HideDestroysTheMaskAndDoesNothingWithoutOne)
{
    // Hide with no mask must return quietly and leave the controller empty.
    CMaskControl::Instance()->Hide();   // none yet
    EXPECT_EQ(CurrentMask(), nullptr);

    auto form = CoveredForm(bsNone, true);
    CMaskControl::Instance()->Show(form.get());
    HWND mask = CurrentMask();
    ASSERT_NE(mask, nullptr);
    CMaskControl::Instance()->Hide();
    EXPECT_EQ(CurrentMask(), nullptr);
    EXPECT_FALSE(IsWindow(mask));
    EXPECT_TRUE(MaskWindows().empty());
    // After Hide the mask is neither a window nor one of the form's components, and the covered
    // form itself stays visible.
    EXPECT_EQ(form->GetComponentCount(), 0);
    EXPECT_TRUE(IsWindowVisible(form->GetHandle()));

    CMaskControl::Instance()->Hide();   // again, once it is gone
    EXPECT_EQ(CurrentMask(), nullptr);
}

TEST_F(CMaskControlTest, DestroyingTheCoveredFormTakesTheMaskAndTheControllerForgetsIt)
{
    auto form = CoveredForm(bsNone, true);
    CMaskControl::Instance()->Show(form.get());
    HWND mask = CurrentMask();
    ASSERT_NE(mask, nullptr);
    // Destroying the form destroys the mask it owns. The controller must then clear its pointer by
    // itself, without any call to Hide.
    form.reset();

    EXPECT_FALSE(IsWindow(mask));
    EXPECT_EQ(CMaskControl::Instance()->GetMask(), nullptr);
    CMaskControl::Instance()->Hide();   // must not touch the freed mask

    auto next = CoveredForm(bsNone, false);
    CMaskControl::Instance()->Show(next.get());
    // A Show after that starts cleanly and leaves a single mask window.
    EXPECT_EQ(MaskWindows(), std::vector<HWND>{CurrentMask()});
}
