// Tests of the skinned control base: pointer tracking and auto-repeat driven by window
// messages, forwarding to the root widget, keys, focus, enable, and the off-screen paint.
#include "gui/controls/GsCustomControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../../vcl/PrintedPixels.h"
#include "../graphics/BitmapFixture.h"
#include "ChildProcess.h"
#include "gui/controls/GsWidget.h"
#include "gui/controls/WdgButton.h"
#include "vcl/ContractAssert.h"
#include "vcl/MouseTracking.h"
#include "vcl/TBitmap.h"
#include "vcl/TForm.h"

namespace {

using Log = std::vector<std::string>;

// Formats a point as "x,y", the form used in the log lines.
std::string Where(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

std::string ButtonName(TMouseButton button)
{
    // Any button other than left or right is logged as middle.
    return button == mbLeft ? "left" : button == mbRight ? "right" : "middle";
}

// A root widget that logs what reaches its hooks (moves are too many to be worth a line).
class LogWidget : public gs::GsWidget {
public:
    // Writes into the fixture's log, held by reference; the form that owns the control is
    // destroyed before that log.
    explicit LogWidget(Log& log) : m_log(log) {}
    void DoMouseDown(TMouseButton button, TShiftState, int x, int y) override
    {
        // Logs the point so the tests see where the widget got the press, for example "widget down
        // left 5,5".
        m_log.push_back("widget down " + ButtonName(button) + " " + Where(x, y));
    }
    void DoMouseUp(TMouseButton button, TShiftState, int, int) override
    {
        m_log.push_back("widget up " + ButtonName(button));
    }
    void DoMouseLeave() override { m_log.push_back("widget leave"); }
    void DoClick() override { m_log.push_back("widget click"); }

private:
    Log& m_log;
};

// One record per DrawContent call: the bitmap's size and format and whether the content was copied
// to the canvas. The defaulted == lets whole vectors of records be compared.
struct ContentCall {
    int width, height;
    TPixelFormat format;
    bool toCanvas;
    bool operator==(const ContentCall&) const = default;
};

// A concrete control over a LogWidget; its events and content draws go to the log.
class ProbeControl : public gs::GsCustomControl {
public:
    ProbeControl(TComponent* owner, Log& log) : gs::GsCustomControl(owner), m_log(log)
    {
        // Every handler is bound to this object, so each event the control fires ends up in the
        // log or in a counter.
        OnMouseDown = TMouseEvent(this, &ProbeControl::Down);
        OnMouseUp = TMouseEvent(this, &ProbeControl::Up);
        OnMouseEnter = TNotifyEvent(this, &ProbeControl::Entered);
        OnMouseLeave = TNotifyEvent(this, &ProbeControl::Left_);
        OnClick = TNotifyEvent(this, &ProbeControl::Clicked);
        OnKeyDown = TKeyEvent(this, &ProbeControl::KeyWentDown);
        OnEnter = TNotifyEvent(this, &ProbeControl::FocusCame);
        OnExit = TNotifyEvent(this, &ProbeControl::FocusWent);
    }
    ~ProbeControl() override { FreeWidget(); }

    int widgetsMade = 0;
    int invalidations = 0;
    int erases = 0;
    int keyDowns = 0;
    bool logInvalidate = false;
    std::vector<ContentCall> contentCalls;

    void Invalidate() override
    {
        // Counts each repaint request and, when logInvalidate is set, logs it so its order against
        // the focus events can be checked; the base repaint still runs.
        ++invalidations;
        if (logInvalidate)
            m_log.push_back("invalidate");
        gs::GsCustomControl::Invalidate();
    }
    void DrawOnLayer(TBitmap*, bool, bool) override {}

protected:
    gs::GsWidget* CreateWidget() override
    {
        // Counts the root widgets made, so a test can show that only one is made and only when it
        // is first needed.
        ++widgetsMade;
        return new LogWidget(m_log);
    }
    // Fills the bitmap red; with toCanvas copies it to the control's canvas.
    void DrawContent(TBitmap* bitmap, bool toCanvas) override
    {
        contentCalls.push_back(
            {bitmap->GetWidth(), bitmap->GetHeight(), bitmap->GetPixelFormat(), toCanvas});
        bitmap->GetCanvas()->GetBrush()->SetColor(clRed);
        bitmap->GetCanvas()->FillRect(TRect(0, 0, bitmap->GetWidth(), bitmap->GetHeight()));
        // The window paint test expects toCanvas to be set and red on the window, so this copy is
        // what reaches the screen.
        if (toCanvas)
            GetCanvas()->Draw(0, 0, bitmap);
    }
    // Counts the erases passed on to the control; the erase tests expect exactly one.
    void DoEraseBackground() override { ++erases; }

private:
    void Down(TObject*, TMouseButton button, TShiftState shift, int x, int y)
    {
        // Shift is listed before Ctrl, as in "down right 3,4+shift+ctrl".
        std::string keys = std::string(shift.Contains(ssShift) ? "+shift" : "") +
                           (shift.Contains(ssCtrl) ? "+ctrl" : "");
        m_log.push_back("down " + ButtonName(button) + " " + Where(x, y) + keys);
    }
    void Up(TObject*, TMouseButton button, TShiftState, int, int)
    {
        m_log.push_back("up " + ButtonName(button));
    }
    void Entered(TObject*) { m_log.push_back("enter"); }
    void Left_(TObject*) { m_log.push_back("leave"); }
    void Clicked(TObject*) { m_log.push_back("click"); }
    // Counts every key-down message, repeats included.
    void KeyWentDown(TObject*, WORD&, TShiftState) { ++keyDowns; }
    void FocusCame(TObject*) { m_log.push_back("OnEnter"); }
    void FocusWent(TObject*) { m_log.push_back("OnExit"); }

    Log& m_log;
};

// A control whose root widget holds one widget button over the whole control.
class TreeControl : public gs::GsCustomControl {
public:
    explicit TreeControl(TComponent* owner) : gs::GsCustomControl(owner) {}
    ~TreeControl() override { FreeWidget(); }

    gs::WdgButton* button = nullptr;   // owned by the root widget
    int invalidations = 0;
    int widgetClicks = 0;

    void Invalidate() override
    {
        ++invalidations;
        gs::GsCustomControl::Invalidate();
    }
    void DrawOnLayer(TBitmap*, bool, bool) override {}

protected:
    gs::GsWidget* CreateWidget() override
    {
        // A 40 x 20 root holding one WdgButton of the same size, so every point of the control
        // lies on the widget button.
        auto* root = new gs::GsWidget;
        // The comma operator sets both fields in one statement.
        root->Width = 40, root->Height = 20;
        button = new gs::WdgButton;
        button->Width = 40, button->Height = 20;
        // Counts the clicks the widget button itself receives.
        button->OnClick = TNotifyEvent(this, &TreeControl::ButtonClicked);
        button->SetParent(root);
        return root;
    }
    void DrawContent(TBitmap*, bool) override {}

private:
    void ButtonClicked(TObject*) { ++widgetClicks; }
};

// A form with one 40 x 20 probe control at (10, 10); every tracking request is recorded
// (and logged as "track <hover time>") instead of reaching the system.
class GsCustomControlTest : public ::testing::Test {
public:   // the case tables below drive the fixture
    void SetUp() override
    {
        form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 200, 100);
        control = new ProbeControl(form.get(), log);
        control->SetBounds(10, 10, 40, 20);
        control->SetParent(form.get());
        // GetHandle makes the control's window now, so messages can be sent to window from the
        // first line of a test.
        window = control->GetHandle();
    }
    void TearDown() override
    {
        // A test that ends in the middle of a press still holds the capture; releasing it here
        // keeps the capture from outlasting the test.
        if (GetCapture())
            ReleaseCapture();
    }

    LRESULT Send(UINT msg, WPARAM keys, int x, int y)
    {
        // Sent synchronously to the control's window, with the keys in wParam and the point packed
        // into lParam.
        return SendMessageW(window, msg, keys, PointToLParam(x, y));
    }
    void MoveTo(int x, int y, WPARAM keys = 0) { Send(WM_MOUSEMOVE, keys, x, y); }
    // Defaults to (5, 5), inside the control.
    void Hover(WPARAM keys, int x = 5, int y = 5) { Send(WM_MOUSEHOVER, keys, x, y); }
    void Leave() { SendMessageW(window, WM_MOUSELEAVE, 0, 0); }

    Log log;
    std::vector<TRACKMOUSEEVENT> tracked;
    // The lambda uses log and tracked, which are declared above it and so are made before the
    // handler and destroyed after it.
    ScopedTrackMouseEventHandler recorder{[this](TRACKMOUSEEVENT& request) {
        tracked.push_back(request);
        log.push_back("track " + std::to_string(request.dwHoverTime));
        return TRUE;
    }};
    std::unique_ptr<TForm> form;
    ProbeControl* control = nullptr;   // owned by the form
    HWND window = nullptr;
};

// ---- hit test and tracking ----

TEST_F(GsCustomControlTest, HitTestTakesTheClientAreaWithoutItsRightAndBottomEdges)
{
    struct Case { int x, y; bool hit; };
    // The client area is 40 x 20: x from 0 to 39 and y from 0 to 19 are hits, while 40, 20 and any
    // negative value are not.
    const Case cases[] = {
        {0, 0, true}, {39, 19, true}, {40, 0, false}, {-1, 0, false}, {0, 20, false}, {0, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Where(c.x, c.y));
        EXPECT_EQ(control->HitTest(c.x, c.y), c.hit);
    }
}

TEST_F(GsCustomControlTest, TrackingAsksForLeaveReportsAndForHoverReportsOnlyWhenRepeated)
{
    for (bool repeated : {false, true}) {
        SCOPED_TRACE(repeated ? "Repeated" : "not Repeated");
        control->Repeated = repeated;
        tracked.clear();
        control->TrackMouse();
        ASSERT_EQ(tracked.size(), 1u);
        EXPECT_EQ(tracked[0].cbSize, sizeof(TRACKMOUSEEVENT));
        // TME_LEAVE is always asked for; TME_HOVER is added only for a Repeated control.
        EXPECT_EQ(tracked[0].dwFlags, DWORD(repeated ? TME_LEAVE | TME_HOVER : TME_LEAVE));
        EXPECT_EQ(tracked[0].hwndTrack, window);
        // 200 is the starting wait, the same as a new control's repeat interval.
        EXPECT_EQ(tracked[0].dwHoverTime, 200u);
    }
}

TEST_F(GsCustomControlTest, EnterFiresOncePerEntryAndTheLeaveReportEndsTheHover)
{
    MoveTo(5, 5);
    MoveTo(6, 6);   // already hovered, nothing pressed: no new tracking
    EXPECT_TRUE(control->IsHovered());
    Leave();
    EXPECT_FALSE(control->IsHovered());
    MoveTo(7, 7);

    // The widget hears the leave before the OnMouseLeave event, and a new entry tracks again
    // before its enter fires.
    EXPECT_EQ(log, (Log{"track 200", "enter", "widget leave", "leave", "track 200", "enter"}));
}

TEST_F(GsCustomControlTest, ComingBackWhilePressedRearmsTheTrackingWithoutEnter)
{
    MoveTo(5, 5);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 5, 5);
    EXPECT_TRUE(control->IsPressed());
    MoveTo(-5, 5, MK_LBUTTON);   // outside, the capture still ours
    EXPECT_FALSE(control->IsHovered());
    MoveTo(5, 5, MK_LBUTTON);
    EXPECT_TRUE(control->IsHovered());
    MoveTo(6, 5, MK_LBUTTON);    // every move of a press under way restarts the hover wait

    // The return while pressed tracks again but fires no enter, and moving out fired no leave.
    EXPECT_EQ(log, (Log{"track 200", "enter", "widget down left 5,5", "down left 5,5",
                        "track 200", "track 200"}));
    EXPECT_TRUE(control->IsPressed());
}

TEST_F(GsCustomControlTest, AnotherWindowTakingTheCaptureEndsThePress)
{
    MoveTo(5, 5);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 5, 5);
    // The press took the capture for the control's window.
    ASSERT_EQ(GetCapture(), window);
    MoveTo(-5, 5, MK_LBUTTON);
    log.clear();

    // Taking the capture for the form is enough to end the press; no release is sent.
    SetCapture(form->GetHandle());

    EXPECT_FALSE(control->IsPressed());
    MoveTo(5, 5, MK_LBUTTON);   // back in, no press of ours under way: an entry
    EXPECT_EQ(log, (Log{"track 200", "enter"}));
}

// A popup, a message box opened from a handler or another application takes the capture: no
// release comes back to end the press, so the loss ends it in every widget, with one repaint.
TEST_F(GsCustomControlTest, AnotherWindowTakingTheCaptureEndsEveryWidgetsPressWithOneRepaint)
{
    auto* tree = new TreeControl(form.get());
    tree->SetBounds(60, 10, 40, 20);
    tree->SetParent(form.get());
    HWND treeWindow = tree->GetHandle();
    gs::GsWidget* root = tree->GetWidget();
    SendMessageW(treeWindow, WM_MOUSEMOVE, 0, PointToLParam(5, 5));
    SendMessageW(treeWindow, WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(5, 5));
    // The press reached the widget button, which now holds the root's capture.
    ASSERT_TRUE(tree->button->Pressed);
    ASSERT_EQ(root->Capture, tree->button);
    ASSERT_EQ(GetCapture(), treeWindow);
    tree->invalidations = 0;

    SetCapture(form->GetHandle());

    EXPECT_FALSE(tree->IsPressed());
    EXPECT_FALSE(tree->button->Pressed);
    EXPECT_EQ(root->Capture, nullptr);
    EXPECT_EQ(tree->button->Capture, nullptr);
    // Ending the press in both the control and its widget asks for exactly one repaint.
    EXPECT_EQ(tree->invalidations, 1);

    // a release that reaches the control later belongs to no press of a widget
    ReleaseCapture();
    SendMessageW(treeWindow, WM_LBUTTONUP, 0, PointToLParam(5, 5));
    EXPECT_EQ(tree->widgetClicks, 0);
    // and the next press and release is a whole click
    SendMessageW(treeWindow, WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(5, 5));
    SendMessageW(treeWindow, WM_LBUTTONUP, 0, PointToLParam(5, 5));
    EXPECT_EQ(tree->widgetClicks, 1);
    EXPECT_FALSE(tree->button->Pressed);
}

TEST_F(GsCustomControlTest, ClickGoesToThePlatformAndToTheWidget)
{
    MoveTo(5, 5);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 5, 5);
    Send(WM_LBUTTONUP, 0, 6, 5);

    // OnClick fires before the widget's click, and both come before the up events. The release at
    // (6, 5) is still inside the control, so it counts as a click.
    EXPECT_EQ(log, (Log{"track 200", "enter", "widget down left 5,5", "down left 5,5", "click",
                        "widget click", "widget up left", "up left"}));
    EXPECT_FALSE(control->IsPressed());
    // The release gave the capture back.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(GsCustomControlTest, TheLeaveReportKeepsThePressAndTheInterval)
{
    control->Repeated = true;
    MoveTo(5, 5);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 5, 5);
    // One hover while pressed brings the interval from 200 down to 180.
    Hover(MK_LBUTTON);
    log.clear();

    Leave();

    EXPECT_EQ(log, (Log{"widget leave", "leave"}));
    EXPECT_FALSE(control->IsHovered());
    EXPECT_TRUE(control->IsPressed());
    // The leave report changes neither the press nor the 180 wait.
    EXPECT_EQ(control->GetRepeatInterval(), 180u);
}

// ---- auto-repeat ----

TEST_F(GsCustomControlTest, HoldingTheLeftButtonRepeatsMouseDownSoonerEachTimeDownTo20)
{
    control->Repeated = true;
    MoveTo(5, 5);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 5, 5);
    tracked.clear();
    log.clear();

    // Each hover with the left button held repeats the press.
    for (int i = 0; i < 12; ++i)
        Hover(MK_LBUTTON, 5, 5);

    std::vector<DWORD> waits;
    for (const TRACKMOUSEEVENT& request : tracked) {
        waits.push_back(request.dwHoverTime);
        EXPECT_EQ(request.dwFlags, DWORD(TME_LEAVE | TME_HOVER));
    }
    // The wait falls by 20 from 200 with each hover and stays at 20 from the ninth hover on.
    EXPECT_EQ(waits, (std::vector<DWORD>{180, 160, 140, 120, 100, 80, 60, 40, 20, 20, 20, 20}));
    EXPECT_EQ(std::count(log.begin(), log.end(), "down left 5,5"), 12);
    EXPECT_EQ(std::count(log.begin(), log.end(), "widget down left 5,5"), 12);
    EXPECT_TRUE(control->IsPressed());

    tracked.clear();
    MoveTo(6, 5, MK_LBUTTON);   // a move restarts the wait but keeps the interval
    ASSERT_EQ(tracked.size(), 1u);
    EXPECT_EQ(tracked[0].dwHoverTime, 20u);

    Send(WM_LBUTTONUP, 0, 6, 5);
    // The release puts the interval back to 200.
    EXPECT_EQ(control->GetRepeatInterval(), 200u);
}

TEST_F(GsCustomControlTest, AHoverPressesTheFirstHeldButtonAndSetsTheNextWait)
{
    struct Case {
        const char* name;
        WPARAM keys;
        int x;
        const char* press;   // the logged mouse-down, or null for none
        DWORD nextWait;
    };
    // Only the left button shortens the wait, here to 160; a hover with any other button, or with
    // none, puts it back to 200. Left wins over right, and right over middle. The x of -16 comes
    // back as 65520, that is 65536 - 16, read as a 16-bit unsigned value.
    const Case cases[] = {
        {"left before right", MK_LBUTTON | MK_RBUTTON, 3, "down left 3,4", 160},
        {"right before middle", MK_RBUTTON | MK_MBUTTON, 3, "down right 3,4", 200},
        {"middle", MK_MBUTTON, 3, "down middle 3,4", 200},
        {"keys come along", MK_RBUTTON | MK_SHIFT | MK_CONTROL, 3, "down right 3,4+shift+ctrl", 200},
        {"x taken as unsigned", MK_RBUTTON, -16, "down right 65520,4", 200},
        {"no button", 0, 3, nullptr, 200},
        {"keys without a button", MK_SHIFT, 3, nullptr, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control->Repeated = true;
        Hover(MK_LBUTTON);   // brings the wait down to 180 first
        log.clear();
        tracked.clear();

        Hover(c.keys, c.x, 4);

        Log expected;
        if (c.press)
            expected.push_back(c.press);
        expected.push_back("track " + std::to_string(c.nextWait));
        // Drops the widget's own lines, so only the control's events and its tracking are
        // compared.
        std::erase_if(log, [](const std::string& line) { return line.starts_with("widget"); });
        EXPECT_EQ(log, expected);
        EXPECT_EQ(control->GetRepeatInterval(), c.nextWait);
        // The release ends any press and resets the wait before the next case.
        Send(WM_LBUTTONUP, 0, 3, 4);
    }
}

TEST_F(GsCustomControlTest, TheWaitGoesBackTo200OnEveryReleaseAndEveryMoveWithoutTheLeftButton)
{
    struct Case {
        const char* name;
        void (*act)(GsCustomControlTest&);
        DWORD interval;
    };
    // Each case starts from 160. A release of either button (even the right one with MK_LBUTTON
    // still in wParam) and a move without the left button give 200; a move with the left button
    // and the leave report keep 160.
    const Case cases[] = {
        {"left release", [](GsCustomControlTest& t) { t.Send(WM_LBUTTONUP, 0, 5, 5); }, 200},
        {"right release", [](GsCustomControlTest& t) { t.Send(WM_RBUTTONUP, MK_LBUTTON, 5, 5); }, 200},
        {"move without left", [](GsCustomControlTest& t) { t.MoveTo(5, 5, MK_RBUTTON); }, 200},
        {"move with left", [](GsCustomControlTest& t) { t.MoveTo(5, 5, MK_LBUTTON); }, 160},
        {"leave report", [](GsCustomControlTest& t) { t.Leave(); }, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control->Repeated = true;
        MoveTo(5, 5);
        Send(WM_LBUTTONDOWN, MK_LBUTTON, 5, 5);
        Hover(MK_LBUTTON);
        Hover(MK_LBUTTON);
        ASSERT_EQ(control->GetRepeatInterval(), 160u);

        c.act(*this);

        EXPECT_EQ(control->GetRepeatInterval(), c.interval);
        Send(WM_LBUTTONUP, 0, 5, 5);
    }
}

// ---- keys, focus, enable ----

TEST_F(GsCustomControlTest, SpaceAndEnterCountAsOnePressWhileTheEventSeesEveryRepeat)
{
    struct Case { const char* name; WORD key; bool pressKey; };
    // Space and Enter set the key-down state; any other key leaves it unset, though OnKeyDown
    // still fires.
    const Case cases[] = {{"Space", VK_SPACE, true}, {"Enter", VK_RETURN, true}, {"A", 'A', false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control->keyDowns = 0;
        SendMessageW(window, WM_KEYDOWN, c.key, 1);
        EXPECT_EQ(control->IsKeyDown(), c.pressKey);
        // Bit 30 of lParam set marks a repeat of a key that is already down.
        SendMessageW(window, WM_KEYDOWN, c.key, 0x40000001);   // the system's repeats
        SendMessageW(window, WM_KEYDOWN, c.key, 0x40000001);
        EXPECT_EQ(control->IsKeyDown(), c.pressKey);
        EXPECT_EQ(control->keyDowns, 3);
        // Bits 30 and 31 set mark the release.
        SendMessageW(window, WM_KEYUP, c.key, 0xC0000001);
        EXPECT_FALSE(control->IsKeyDown());
    }
}

TEST_F(GsCustomControlTest, FocusChangesRepaintBeforeTheirEvents)
{
    control->logInvalidate = true;
    SendMessageW(window, WM_SETFOCUS, 0, 0);
    SendMessageW(window, WM_KILLFOCUS, 0, 0);
    // Each focus change asks for the repaint before its event fires.
    EXPECT_EQ(log, (Log{"invalidate", "OnEnter", "invalidate", "OnExit"}));
}

TEST_F(GsCustomControlTest, DisablingReachesTheWindowAndTheWidgetAndRepaints)
{
    control->invalidations = 0;
    control->SetEnabled(false);
    EXPECT_FALSE(IsWindowEnabled(window));
    EXPECT_FALSE(control->GetWidget()->Enabled);
    // At least one repaint is required; more than one is allowed.
    EXPECT_GE(control->invalidations, 1);

    control->SetEnabled(true);
    EXPECT_TRUE(IsWindowEnabled(window));
    EXPECT_TRUE(control->GetWidget()->Enabled);
}

// ---- the root widget ----

TEST_F(GsCustomControlTest, TheRootWidgetIsMadeOnceOwnedByTheControlAndRepaintsIt)
{
    // SetUp already made the window, yet no widget exists, so making the window does not need the
    // widget.
    EXPECT_EQ(control->widgetsMade, 0);   // nothing needed it yet
    gs::GsWidget* widget = control->GetWidget();
    EXPECT_EQ(control->GetWidget(), widget);
    EXPECT_EQ(control->widgetsMade, 1);
    EXPECT_EQ(widget->Owner, control);

    control->invalidations = 0;
    widget->SetText(L"new");
    // A change inside the widget asks the control to repaint once.
    EXPECT_EQ(control->invalidations, 1);
}

TEST_F(GsCustomControlTest, TheControlFollowsTheWidgetsSizeThroughSizeToWidget)
{
    gs::GsWidget* widget = control->GetWidget();
    // SizeToWidget is bound to the widget's resize, so resizing the widget resizes the control and
    // keeps it at (10, 10).
    widget->OnResize = TNotifyEvent(control, &gs::GsCustomControl::SizeToWidget);
    widget->SetBounds(0, 0, 60, 25);

    EXPECT_EQ(control->GetBoundsRect(), Bounds(10, 10, 60, 25));
    RECT rect{};
    GetClientRect(window, &rect);
    EXPECT_EQ(rect.right, 60);
    EXPECT_EQ(rect.bottom, 25);
}

TEST(GsCustomControlContractTest, AControlClassWithoutAWidgetEndsTheProgram)
{
    const testsupport::ChildResult result = testsupport::RunChild(
        L"\"" + testsupport::BesideTestProgram(L"control_contract_child.exe") + L"\"");
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, ContractFailedExitCode);
    ASSERT_EQ(result.debugLines.size(), 1u);
    EXPECT_TRUE(result.debugLines[0].starts_with(
        "Assertion failed: widget != nullptr, file src\\gui\\controls\\GsCustomControl, line "))
        << result.debugLines[0];
}

// ---- painting ----

TEST_F(GsCustomControlTest, TheEraseIsSwallowedWithoutTouchingTheDc)
{
    // Green with alpha 0, used only to show that the DC's pixels are left as they were.
    auto target = MakeBitmap(pf32bit, 8, 8, {0, 255, 0, 0});
    const LRESULT result = SendMessageW(
        window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(target->GetCanvas()->GetHandle()), 0);

    // A result of 1 tells the system the erase is done.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(control->erases, 1);
    EXPECT_EQ(PixelAt(target.get(), 3, 3), (Bgra{0, 255, 0, 0}));
}

TEST_F(GsCustomControlTest, PaintComposesOffscreenAtTheControlsSizeAndCopiesItOnce)
{
    // the window's erase (asked for) and paint, printed into a black DIB
    PrintedPixels pixels(control);

    // One content draw at the control's 40 x 20 size, in device format and copied to the canvas;
    // the window's erase reaches DoEraseBackground once.
    EXPECT_EQ(control->contentCalls, (std::vector<ContentCall>{{40, 20, pfDevice, true}}));
    EXPECT_EQ(control->erases, 1);
    EXPECT_EQ(pixels.At(0, 0), COLORREF(clRed));
    EXPECT_EQ(pixels.At(39, 19), COLORREF(clRed));
}

TEST_F(GsCustomControlTest, RenderToSizesTheCallersBitmapAndKeepsItsFormat)
{
    auto target = MakeBitmap(pf24bit, 5, 5);
    control->RenderTo(target.get());

    EXPECT_EQ(target->GetWidth(), 40);
    EXPECT_EQ(target->GetHeight(), 20);
    EXPECT_EQ(control->contentCalls, (std::vector<ContentCall>{{40, 20, pf24bit, false}}));
    // DrawContent's red, read through the 24-bit bitmap with an alpha byte of 0.
    EXPECT_EQ(PixelAt(target.get(), 39, 19), (Bgra{0, 0, 255, 0}));
}

TEST_F(GsCustomControlTest, ANewControlHasItsOwnFontAndTheDeclaredDefaults)
{
    // The control does not take its parent's font.
    EXPECT_FALSE(control->GetParentFont());
    EXPECT_FALSE(control->Repeated);
    EXPECT_EQ(control->AlphaFormat, gs::gafDefined);
    EXPECT_EQ(control->GetInputBkgnd(), nullptr);
    EXPECT_EQ(control->GetRepeatInterval(), 200u);
    EXPECT_FALSE(control->IsHovered());
    EXPECT_FALSE(control->IsPressed());
}

}  // namespace
