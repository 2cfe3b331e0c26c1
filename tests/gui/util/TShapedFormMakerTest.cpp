// Tests of attaching a shaped-form maker: finding and preparing the form, the erase hook,
// the drag switch, the contracts, and what the maker's destruction gives back.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ShapedFormFixture.h"
#include "gui/util/TPerPixelLayeredFormMaker.h"
#include "vcl/ContractAssert.h"
#include "vcl/MessageBoxHook.h"

using shapedtest::FillPicture;
using shapedtest::ShapedForm;
using testsupport::BesideTestProgram;
using testsupport::ChildResult;
using testsupport::MessageBoxSeen;
using testsupport::RunChild;

namespace {

struct Box {
    std::wstring text, caption;
    HWND owner;
    UINT flags;
};

// Records every message box instead of showing it.
class BoxRecorder {
public:
    BoxRecorder()
        : m_scope([this](HWND owner, const std::wstring& text, const std::wstring& caption,
                         UINT flags) {
              boxes.push_back({text, caption, owner, flags});
              return IDOK;
          })
    {
    }
    // Declared before m_scope, so the vector is built before the handler that captures this is
    // installed and is destroyed only after that handler has been removed.
    std::vector<Box> boxes;

private:
    ScopedMessageBoxHandler m_scope;
};

// Stands in as the image's own mouse-down handler. It records every button it is given and, when
// order is set, appends "old handler" so a test can see when it ran compared with the caption
// press.
struct Pressed {
    std::vector<std::string>* order;
    std::vector<TMouseButton> buttons;
    void Handler(TObject*, TMouseButton button, TShiftState, int, int)
    {
        buttons.push_back(button);
        if (order)
            order->push_back("old handler");
    }
};

// Runs formmaker_child.exe from the test program's folder with the mode as its only argument. The
// path is quoted, so spaces in the folder do not split it.
ChildResult RunFormMakerChild(const char* mode, const testsupport::ChildOptions& options = {})
{
    // Each char becomes one wchar_t, which gives the right text only for plain ASCII mode names
    // such as "attach-twice".
    std::wstring wideMode(mode, mode + std::strlen(mode));
    return RunChild(L"\"" + BesideTestProgram(L"formmaker_child.exe") + L"\" " + wideMode, options);
}

}  // namespace

TEST(TShapedFormMakerTest, AttachFindsTheNearestFormAmongTheImagesParents)
{
    {
        SCOPED_TRACE("straight on the form");
        ShapedForm shaped;
        // With the image placed straight on the form, the form is its direct parent.
        EXPECT_EQ(gs::TShapedFormMaker::FindParentForm(shaped.image), shaped.form.get());
    }
    {
        SCOPED_TRACE("on a panel of the form");
        ShapedForm shaped;
        // The panel and the image are both owned by the form, which frees them. Their parent chain
        // runs image, then panel, then form, so Attach has to climb two levels to reach the form.
        auto* panel = new TWinControl(shaped.form.get());
        panel->SetParent(shaped.form.get());
        auto* image = new TImage(shaped.form.get());
        image->SetParent(panel);
        FillPicture(image, 12, 9, 0xFF336699);
        gs::TPerPixelLayeredFormMaker maker;
        ASSERT_TRUE(maker.Attach(image));
        EXPECT_EQ(maker.GetForm(), shaped.form.get());
        EXPECT_EQ(maker.GetImage(), image);
    }
}

TEST(TShapedFormMakerTest, AttachWithoutImageOrFormAnswersFalseAndStaysDetached)
{
    gs::TPerPixelLayeredFormMaker maker;
    // A null image fails at once and attaches nothing.
    EXPECT_FALSE(maker.Attach(nullptr));
    EXPECT_FALSE(maker.IsAttached());

    // Has neither owner nor parent, so there is no form above it for the search to find.
    TImage orphan(nullptr);
    EXPECT_EQ(gs::TShapedFormMaker::FindParentForm(&orphan), nullptr);
    EXPECT_FALSE(maker.Attach(&orphan));
    // A failed Attach must leave both getters null rather than half set.
    EXPECT_EQ(maker.GetForm(), nullptr);
    EXPECT_EQ(maker.GetImage(), nullptr);

    ShapedForm shaped;   // still free to attach afterwards
    EXPECT_TRUE(maker.Attach(shaped.image));
}

TEST(TShapedFormMakerTest, AttachPreparesTheFormAndLayersItFromThePicture)
{
    ShapedForm shaped;
    FillPicture(shaped.image, 64, 48, 0xFF102030);
    BoxRecorder boxes;
    gs::TPerPixelLayeredFormMaker maker;
    maker.SetPerPixelAlpha(true);

    // SetPerPixelAlpha was called before Attach, so the form is prepared with that setting.
    ASSERT_TRUE(maker.Attach(shaped.image));

    // No warning box is expected for the fixture's form as it stands.
    EXPECT_TRUE(boxes.boxes.empty());
    // After Attach the form is opaque, the image sizes itself to its picture, and the client area
    // takes the picture's 64 by 48.
    EXPECT_TRUE(shaped.form->ControlStyle.Contains(csOpaque));
    EXPECT_TRUE(shaped.image->GetAutoSize());
    EXPECT_EQ(shaped.form->GetClientWidth(), 64);
    EXPECT_EQ(shaped.form->GetClientHeight(), 48);
    TBitmap* bitmap = shaped.image->GetPicture()->GetBitmap();
    // Attach leaves the bitmap at 32 bits per pixel with automatic transparency.
    EXPECT_EQ(bitmap->GetPixelFormat(), pf32bit);
    EXPECT_EQ(bitmap->GetTransparentMode(), tmAuto);
    // the bottom-left pixel, as the bitmap reports it
    EXPECT_EQ(uint32_t(maker.GetColorKey()), 0x02302010u);
    // The form's background color is set to the same key the maker reports.
    EXPECT_EQ(shaped.form->GetColor(), maker.GetColorKey());
    HWND window = shaped.form->GetHandle();
    // The layered extended style must be present on the real window handle, not just recorded by
    // the maker.
    EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED);
    RECT bounds{};
    GetWindowRect(window, &bounds);
    EXPECT_EQ(bounds.left, 200);
    // The window's outer width and height equal the picture, so no frame remains around it.
    EXPECT_EQ(bounds.right - bounds.left, 64);
    EXPECT_EQ(bounds.bottom - bounds.top, 48);
}

TEST(TShapedFormMakerTest, ABorderedFormIsReportedAndShapedAnyway)
{
    ShapedForm shaped;
    // bsSingle breaks the maker's border requirement. The maker warns once with MB_OK and no owner
    // window, then carries on attaching.
    shaped.form->SetBorderStyle(bsSingle);
    FillPicture(shaped.image, 20, 10, 0xFF000000);
    BoxRecorder boxes;
    gs::TPerPixelLayeredFormMaker maker;

    ASSERT_TRUE(maker.Attach(shaped.image));

    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, L"BorderStyle is not set to bsNone");
    EXPECT_EQ(boxes.boxes[0].caption, L"ShapedForm");
    EXPECT_EQ(boxes.boxes[0].owner, nullptr);
    EXPECT_EQ(boxes.boxes[0].flags, UINT(MB_OK));
    EXPECT_TRUE(maker.IsAttached());
    HWND window = shaped.form->GetHandle();
    EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED);
    RECT bounds{};
    GetWindowRect(window, &bounds);   // the whole window, frame included, shows the picture
    EXPECT_EQ(bounds.right - bounds.left, 20);
    EXPECT_EQ(bounds.bottom - bounds.top, 10);
}

TEST(TShapedFormMakerTest, AnEmptyPictureAttachesWithTheImagesCurrentSize)
{
    ShapedForm shaped;
    // No picture is loaded, so the client area follows whatever size the image already has.
    gs::TPerPixelLayeredFormMaker maker;
    ASSERT_TRUE(maker.Attach(shaped.image));
    EXPECT_TRUE(maker.IsAttached());
    EXPECT_EQ(shaped.form->GetClientWidth(), shaped.image->GetWidth());
    EXPECT_EQ(shaped.form->GetClientHeight(), shaped.image->GetHeight());
    EXPECT_EQ(uint32_t(maker.GetColorKey()), 0xFFFFFFFFu);   // an empty bitmap's key

    FillPicture(shaped.image, 30, 25, 0xFF0000FF);
    // Refresh is what picks up the changed picture: it reapplies the sizing, so the client area
    // and the outer window both follow the new 30 by 25.
    maker.Refresh();
    EXPECT_EQ(shaped.form->GetClientWidth(), 30);
    EXPECT_EQ(shaped.form->GetClientHeight(), 25);
    RECT bounds{};
    GetWindowRect(shaped.form->GetHandle(), &bounds);
    EXPECT_EQ(bounds.right - bounds.left, 30);
}

TEST(TShapedFormMakerTest, EraseBackgroundIsAnsweredWithoutReachingTheForm)
{
    {
        SCOPED_TRACE("hooked");
        ShapedForm shaped;
        FillPicture(shaped.image, 10, 10, 0xFF000000);
        gs::TPerPixelLayeredFormMaker maker;
        ASSERT_TRUE(maker.Attach(shaped.image));
        HWND window = shaped.form->GetHandle();
        HDC dc = GetDC(window);
        // Sent to the real window, the erase is answered with 1 and never reaches the form's own
        // handler, so its messages log stays empty.
        EXPECT_EQ(SendMessageW(window, WM_ERASEBKGND, WPARAM(dc), 0), 1);
        ReleaseDC(window, dc);
        EXPECT_TRUE(shaped.form->messages.empty());
        EXPECT_EQ(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0), 0);   // others pass
    }
    {
        SCOPED_TRACE("kept");
        ShapedForm shaped;
        FillPicture(shaped.image, 10, 10, 0xFF000000);
        gs::TPerPixelLayeredFormMaker maker;
        // Set before Attach, so the maker attaches with the erase message passed through to the
        // form.
        maker.KeepEraseBackground = true;
        ASSERT_TRUE(maker.Attach(shaped.image));
        // Perform goes through the form's WindowProc chain, so the form's log shows whether the
        // message got through.
        shaped.form->Perform(WM_ERASEBKGND, 0, 0);
        EXPECT_EQ(shaped.form->messages, std::vector<UINT>{WM_ERASEBKGND});
    }
}

TEST(TShapedFormMakerTest, DestructionGivesBackTheWindowProcedureAndTheMouseHandler)
{
    ShapedForm shaped;
    FillPicture(shaped.image, 10, 10, 0xFF000000);
    Pressed pressed{nullptr, {}};
    TMouseEvent own(&pressed, &Pressed::Handler);
    shaped.image->OnMouseDown = own;
    // Saved before attaching, so the restored procedure can be compared by value once the maker's
    // scope ends.
    const TWndMethod formProc = shaped.form->WindowProc;
    {
        gs::TPerPixelLayeredFormMaker maker;
        ASSERT_TRUE(maker.Attach(shaped.image));
        // While the maker is attached, both the form's procedure and the image's mouse-down
        // handler are replaced.
        EXPECT_FALSE(shaped.form->WindowProc == formProc);
        EXPECT_FALSE(shaped.image->OnMouseDown == own);
    }
    EXPECT_TRUE(shaped.form->WindowProc == formProc);
    EXPECT_TRUE(shaped.image->OnMouseDown == own);
    // The erase message reaches the form again, which shows the restored procedure is the one in
    // use.
    shaped.form->Perform(WM_ERASEBKGND, 0, 0);
    EXPECT_EQ(shaped.form->messages, std::vector<UINT>{WM_ERASEBKGND});
}

TEST(TShapedFormMakerTest, AMakerOutlivingItsImageStillGivesBackTheWindowProcedure)
{
    ShapedForm shaped;
    FillPicture(shaped.image, 10, 10, 0xFF000000);
    const TWndMethod formProc = shaped.form->WindowProc;
    auto maker = std::make_unique<gs::TPerPixelLayeredFormMaker>();
    ASSERT_TRUE(maker->Attach(shaped.image));
    // The image is freed while its OnMouseDown still points at the maker's drag delegate. Only
    // after that is the maker destroyed, and the form's procedure must still come back.
    delete shaped.image;   // with the drag delegate still attached to it
    maker.reset();
    EXPECT_TRUE(shaped.form->WindowProc == formProc);
}

TEST(TShapedFormMakerTest, DraggableDecidesWhetherTheImageIsHooked)
{
    ShapedForm shaped;
    FillPicture(shaped.image, 10, 10, 0xFF000000);
    Pressed pressed{nullptr, {}};
    TMouseEvent own(&pressed, &Pressed::Handler);
    shaped.image->OnMouseDown = own;
    gs::TPerPixelLayeredFormMaker maker;
    // Dragging is on by default.
    EXPECT_TRUE(maker.GetDraggable());

    maker.SetDraggable(false);
    ASSERT_TRUE(maker.Attach(shaped.image));
    // With dragging off, Attach leaves the image's own handler in place.
    EXPECT_TRUE(shaped.image->OnMouseDown == own);

    // After Attach, switching dragging on or off installs or removes the delegate immediately, and
    // this can be repeated.
    maker.SetDraggable(true);
    EXPECT_FALSE(shaped.image->OnMouseDown == own);
    maker.SetDraggable(false);
    EXPECT_TRUE(shaped.image->OnMouseDown == own);
    maker.SetDraggable(true);   // the delegate attaches again
    EXPECT_FALSE(shaped.image->OnMouseDown == own);
}

TEST(TShapedFormMakerTest, PressesOnTheImageMoveByTheCaptionThenReachTheOldHandler)
{
    ShapedForm shaped;
    FillPicture(shaped.image, 40, 30, 0xFF000000);
    std::vector<std::string> order;
    shaped.form->order = &order;
    Pressed pressed{&order, {}};
    shaped.image->OnMouseDown = TMouseEvent(&pressed, &Pressed::Handler);
    gs::TPerPixelLayeredFormMaker maker;
    ASSERT_TRUE(maker.Attach(shaped.image));
    shaped.form->Show();
    HWND window = shaped.form->GetHandle();

    // A right press reaches only the old handler: the caption move is made for the left button
    // alone.
    SendMessageW(window, WM_RBUTTONDOWN, MK_RBUTTON, PointToLParam(5, 5));
    SendMessageW(window, WM_RBUTTONUP, 0, PointToLParam(5, 5));
    EXPECT_EQ(order, std::vector<std::string>{"old handler"});
    EXPECT_TRUE(shaped.form->captionPresses.empty());

    order.clear();
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(7, 8));
    // Nothing holds mouse capture right after the left press.
    EXPECT_EQ(GetCapture(), nullptr);
    SendMessageW(window, WM_LBUTTONUP, 0, PointToLParam(7, 8));
    // The caption press is sent before the old handler runs, and the old handler still receives
    // both buttons.
    EXPECT_EQ(order, (std::vector<std::string>{"caption press", "old handler"}));
    ASSERT_EQ(shaped.form->captionPresses.size(), 1u);
    // The form receives the caption press with HTCAPTION in WParam and zero in LParam.
    EXPECT_EQ(shaped.form->captionPresses[0].WParam, WPARAM(HTCAPTION));
    EXPECT_EQ(shaped.form->captionPresses[0].LParam, 0);
    EXPECT_EQ(pressed.buttons, (std::vector<TMouseButton>{mbRight, mbLeft}));
}

// Each case runs in a child process, because a broken contract ends that process. The child must
// exit with ContractFailedExitCode and write exactly one assertion line to the debugger. It may
// show only the listed boxes; the scaled form warns with a box before its assertion fires.
TEST(TShapedFormMakerTest, BrokenContractsEndTheProcess)
{
    struct Case {
        const char* mode;
        const char* assertion;
        std::vector<MessageBoxSeen> boxes;
    };
    const Case cases[] = {
        {"attach-twice",
         "Assertion failed: !IsAttached(), file src\\gui\\util\\TShapedForm, line 403", {}},
        {"drag-twice",
         "Assertion failed: !IsAttached(), file src\\gui\\util\\TShapedForm, line 27", {}},
        {"scaled-form",
         "Assertion failed: m_form->Scaled == false, file src\\gui\\util\\TShapedForm, line 503",
         {{L"ChildForm", L"Scaled is not set to false"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ChildResult r = RunFormMakerChild(c.mode);
        ASSERT_TRUE(r.started);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, ContractFailedExitCode);
        EXPECT_EQ(r.debugLines, std::vector<std::string>{c.assertion});
        EXPECT_EQ(r.messageBoxes, c.boxes);
    }
}

// The child must end well within the harness's limit (a hang detector, not a timing) and leave
// nothing of its own running: ctest waits until every holder of a test's output lets go of it.
// Nothing here looks at windows before the child makes its own, so whatever the first window
// of the session starts would be the child's.
TEST(TShapedFormMakerTest, AProcessWithAShownDraggableFormEndsAndLeavesNothingRunning)
{
    testsupport::ChildOptions options;
    // The harness leaves message boxes open here, so the child has to end by itself.
    options.closeMessageBoxes = false;
    ChildResult r = RunFormMakerChild("shown", options);
    ASSERT_TRUE(r.started);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0u);
    // No process started by the child may still be running once the child has ended.
    EXPECT_EQ(r.leftBehind, std::vector<std::string>{});
}
