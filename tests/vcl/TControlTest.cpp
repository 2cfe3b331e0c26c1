// Mouse routing to graphic children, capture and click order; the size chain of SetBounds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vcl/MouseTracking.h"
#include "vcl/TForm.h"
#include "vcl/TGraphicControl.h"

namespace {

using Log = std::vector<std::string>;

std::string Where(int x, int y)
{
    // Formats a point as x,y for the log entries.
    return std::to_string(x) + "," + std::to_string(y);
}

// Records its mouse events in its own coordinates, with whether its parent held the capture.
class TRecorder : public TGraphicControl {
public:
    TRecorder(TComponent* owner, Log* log, std::string name)
        : TGraphicControl(owner), m_log(log), m_name(std::move(name)) {}

protected:
    // Passes on to the base MouseDown after logging; the move and up overrides only log.
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override
    {
        Add("down " + ButtonName(button) + " " + Where(x, y));
        TGraphicControl::MouseDown(button, shift, x, y);
    }
    void MouseMove(TShiftState, int x, int y) override { Add("move " + Where(x, y)); }
    void MouseUp(TMouseButton button, TShiftState, int x, int y) override
    {
        Add("up " + ButtonName(button) + " " + Where(x, y));
    }
    void Click() override { Add("click"); }

private:
    static std::string ButtonName(TMouseButton button)
    {
        return button == mbLeft ? "left" : button == mbRight ? "right" : "middle";
    }
    void Add(const std::string& event)
    {
        // A graphic control has no window, so capture on its behalf is held by its parent's
        // window. [captured] means that window held it when the event arrived.
        bool captured = GetParent() && GetCapture() == GetParent()->GetHandle();
        m_log->push_back(m_name + " " + event + (captured ? " [captured]" : ""));
    }

    Log* m_log;
    std::string m_name;
};

class MouseFixture : public ::testing::Test {
protected:
    // The form is 300 by 200 and first covers x 10..59, y 20..49, so the form point (15, 25)
    // reaches first as (5, 5).
    void SetUp() override
    {
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 300, 200);
        first = Add("first", Bounds(10, 20, 50, 30));
        window = form->GetHandle();
    }

    TRecorder* Add(const std::string& name, const TRect& bounds)
    {
        auto* control = new TRecorder(form.get(), &log, name);
        control->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        control->SetParent(form.get());
        return control;
    }

    void Send(UINT msg, WPARAM keys, int x, int y)
    {
        // Sends straight to the form's window with the point packed into lParam by PointToLParam.
        SendMessageW(window, msg, keys, PointToLParam(x, y));
    }

    std::unique_ptr<TForm> form;
    TRecorder* first = nullptr;
    HWND window = nullptr;
    Log log;
};

TEST_F(MouseFixture, GraphicChildGetsTheMouseInItsOwnCoordinatesAndKeepsItUnderCapture)
{
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 15, 25);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 200, 150);   // far outside, still the child's
    Send(WM_MOUSEMOVE, MK_LBUTTON, 2, 3);       // left of and above it: negative
    Send(WM_LBUTTONUP, 0, 200, 150);            // released outside: no click

    // Every point is first's local one: (200,150) minus its origin (10,20) gives (190,130), and
    // (2,3) gives (-8,-17). The up entry lacks [captured] because the capture is already gone when
    // MouseUp runs.
    EXPECT_EQ(log, (Log{"first down left 5,5 [captured]", "first move 190,130 [captured]",
                        "first move -8,-17 [captured]", "first up left 190,130"}));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(MouseFixture, ClickComesAfterTheCaptureIsReleasedAndBeforeMouseUp)
{
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 15, 25);
    Send(WM_LBUTTONUP, 0, 20, 30);

    // The click lacks [captured] and comes before the up entry, so the order is capture released,
    // then Click, then MouseUp. The up at (20,30) is (10,10) locally.
    EXPECT_EQ(log, (Log{"first down left 5,5 [captured]", "first click", "first up left 10,10"}));
}

TEST_F(MouseFixture, RightButtonNeitherCapturesNorClicks)
{
    Send(WM_RBUTTONDOWN, MK_RBUTTON, 15, 25);
    Send(WM_RBUTTONUP, 0, 15, 25);

    // Neither entry is marked captured and no click entry appears.
    EXPECT_EQ(log, (Log{"first down right 5,5", "first up right 5,5"}));
}

TEST_F(MouseFixture, TheTopmostVisibleEnabledChildUnderThePointerGetsIt)
{
    TRecorder* second = Add("second", Bounds(40, 30, 50, 30));   // overlaps first at (40..59, 30..49)
    struct Case {
        const char* name;
        bool secondVisible, secondEnabled;
        const char* expected;
    };
    // (45,35) is (5,5) in second and (35,15) in first. Each case's up at (300,300) is outside both
    // children, so no click is logged and the capture is released before the next case.
    const Case cases[] = {
        {"later child is on top", true, true, "second down left 5,5 [captured]"},
        {"hidden child is passed over", false, true, "first down left 35,15 [captured]"},
        {"disabled child is passed over", true, false, "first down left 35,15 [captured]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        second->SetVisible(c.secondVisible);
        second->SetEnabled(c.secondEnabled);
        log.clear();
        Send(WM_LBUTTONDOWN, MK_LBUTTON, 45, 35);
        Send(WM_LBUTTONUP, 0, 300, 300);
        // Only the first entry, the down, shows which child got the pointer.
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), c.expected);
    }
}

TEST_F(MouseFixture, PointerOutsideEveryChildReachesTheFormItself)
{
    struct Watcher {
        Log* log;
        void Down(TObject*, TMouseButton, TShiftState shift, int x, int y)
        {
            log->push_back("form down " + Where(x, y) + (shift.Contains(ssLeft) ? " ssLeft" : ""));
        }
    } watcher{&log};
    // Only the form's OnMouseDown handler logs, so the entry shows the form got the down in its
    // own coordinates, with ssLeft coming from MK_LBUTTON.
    form->OnMouseDown = TMouseEvent(&watcher, &Watcher::Down);

    Send(WM_LBUTTONDOWN, MK_LBUTTON, 150, 100);
    // Read between the down and the up, because the up releases the capture.
    bool formCaptured = GetCapture() == window;
    Send(WM_LBUTTONUP, 0, 150, 100);

    EXPECT_EQ(log, Log{"form down 150,100 ssLeft"});
    EXPECT_TRUE(formCaptured);
}

// Graphic controls have no window of their own to hear the pointer come and go: their parent
// window tells them, leaving the window included.
TEST_F(MouseFixture, GraphicChildrenHearThePointerComeAndGo)
{
    std::vector<TRACKMOUSEEVENT> tracked;
    // Collects every TRACKMOUSEEVENT request it is handed and answers TRUE, so the test can count
    // and inspect them.
    ScopedTrackMouseEventHandler recorder{[&](TRACKMOUSEEVENT& request) {
        tracked.push_back(request);
        return TRUE;
    }};
    // second covers x 100..149 and hidden covers x 200..249, both at y 20..49. hidden is
    // invisible, so the pointer over it counts as over the form.
    TRecorder* second = Add("second", Bounds(100, 20, 50, 30));
    TRecorder* hidden = Add("hidden", Bounds(200, 20, 50, 30));
    hidden->SetVisible(false);
    struct Watcher {
        Log* log;
        void Entered(TObject* sender) { log->push_back(Name(sender) + " enter"); }
        void Left(TObject* sender) { log->push_back(Name(sender) + " leave"); }
        static std::string Name(TObject* sender)
        {
            // first is the only control placed at x 10, which is how the handlers tell it from the
            // others.
            return static_cast<TControl*>(sender)->GetLeft() == 10 ? "first" : "other";
        }
    } watcher{&log};
    for (TControl* control : {static_cast<TControl*>(first), static_cast<TControl*>(second),
                              static_cast<TControl*>(hidden)}) {
        control->OnMouseEnter = TNotifyEvent(&watcher, &Watcher::Entered);
        control->OnMouseLeave = TNotifyEvent(&watcher, &Watcher::Left);
    }

    Send(WM_MOUSEMOVE, 0, 5, 5);       // over the form alone
    EXPECT_TRUE(log.empty());
    Send(WM_MOUSEMOVE, 0, 15, 25);     // onto first
    Send(WM_MOUSEMOVE, 0, 20, 30);     // still on it
    ASSERT_EQ(tracked.size(), 1u);     // the window's leave report will leave it too
    EXPECT_EQ(tracked[0].dwFlags, DWORD(TME_LEAVE));
    EXPECT_EQ(tracked[0].hwndTrack, window);
    // Going from first to second gives first leave, then other enter, then second's move at local
    // (10,10), with no step over the bare form in between.
    Send(WM_MOUSEMOVE, 0, 110, 30);    // straight onto second
    Send(WM_MOUSEMOVE, 0, 210, 30);    // onto the hidden one: the form alone
    // From here second still hears enter and leave, but while disabled it logs no move at
    // (110,30).
    second->SetEnabled(false);
    Send(WM_MOUSEMOVE, 0, 110, 30);    // a disabled control hears it too
    // The window's own leave report ends the hover over second, giving other leave.
    SendMessageW(window, WM_MOUSELEAVE, 0, 0);
    Send(WM_MOUSEMOVE, 0, 15, 25);
    delete first;                      // it goes while the pointer is on it: nothing to tell
    // No leave is logged for the deleted first, and the log ends with its last move.
    Send(WM_MOUSEMOVE, 0, 5, 5);

    // entering comes before the move it was seen in; a disabled control gets no moves
    EXPECT_EQ(log, (Log{"first enter", "first move 5,5", "first move 10,10", "first leave",
                        "other enter", "second move 10,10", "other leave", "other enter",
                        "other leave", "first enter", "first move 5,5"}));
}

// A control whose CanResize and CanAutoSize answers are set by the test.
class TSizedControl : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    // Returned by CanResize, which leaves the asked size alone.
    bool allowResize = true;
    bool autoSizeAnswer = true;
    // Written by CanAutoSize into the size it is asked about.
    int autoWidth = 0;
    int autoHeight = 0;

protected:
    bool CanResize(int&, int&) override { return allowResize; }
    bool CanAutoSize(int& width, int& height) override
    {
        width = autoWidth;
        height = autoHeight;
        return autoSizeAnswer;
    }
};

TEST(TControlTest, SetBoundsRunsTheSizeChain)
{
    struct Case {
        const char* name;
        bool autoSize, allowResize, autoSizeAnswer;
        TAlign align;
        TRect expected;
    };
    // The control starts at Bounds(1, 2, 10, 10); SetBounds asks for (3, 4, 30, 40); CanAutoSize
    // answers 70 by 80.
    const Case cases[] = {
        {"no auto-size takes the request", false, true, true, alNone, Bounds(3, 4, 30, 40)},
        {"a refused resize changes nothing", false, false, true, alNone, Bounds(1, 2, 10, 10)},
        {"auto-size takes CanAutoSize's size", true, true, true, alNone, Bounds(3, 4, 70, 80)},
        {"alTop keeps the asked width", true, true, true, alTop, Bounds(3, 4, 30, 80)},
        {"alLeft keeps the asked height", true, true, true, alLeft, Bounds(3, 4, 70, 40)},
        {"alClient asks nothing", true, true, true, alClient, Bounds(3, 4, 30, 40)},
        {"CanAutoSize false refuses", true, true, false, alNone, Bounds(1, 2, 10, 10)},
    };
    // With alTop only the height comes from CanAutoSize (30 by 80), and with alLeft only the width
    // (70 by 40); alClient takes the request unchanged. A false answer from CanResize or
    // CanAutoSize keeps the starting bounds, position included.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh control for each case; its first SetBounds runs while auto-size is still off, so
        // it lands at 1,2,10,10.
        TSizedControl control(nullptr);
        control.SetBounds(1, 2, 10, 10);
        control.autoWidth = 70;
        control.autoHeight = 80;
        control.SetAlign(c.align);
        control.allowResize = c.allowResize;
        control.autoSizeAnswer = c.autoSizeAnswer;
        // set the flag with a size CanAutoSize accepts, so switching it on moves nothing yet
        control.autoWidth = 10;
        control.autoHeight = 10;
        control.SetAutoSize(c.autoSize);
        control.autoWidth = 70;
        control.autoHeight = 80;

        control.SetBounds(3, 4, 30, 40);

        EXPECT_EQ(control.GetBoundsRect(), c.expected);
    }
}

TEST(TControlTest, SwitchingAutoSizeOnSizesAtOnce)
{
    TSizedControl control(nullptr);
    control.SetBounds(5, 6, 10, 10);
    control.autoWidth = 25;
    control.autoHeight = 15;

    // Switching on resizes at once to CanAutoSize's 25 by 15 and keeps the position 5,6.
    control.SetAutoSize(true);

    EXPECT_EQ(control.GetBoundsRect(), Bounds(5, 6, 25, 15));
}

}  // namespace
