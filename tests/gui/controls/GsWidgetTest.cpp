// Tests of the windowless widget: state rules, child ownership, mouse routing and drawing.
#include "gui/controls/GsWidget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../graphics/BitmapFixture.h"
#include "CountingOwner.h"
#include "vcl/TBitmap.h"

namespace {

using Log = std::vector<std::string>;

// A widget that records its hooks and events, and fills its rectangle when drawn.
class SpyWidget : public gs::GsWidget {
public:
    // Writes the bounds fields directly rather than calling SetBounds, and wires every event to a
    // private recorder, so the log shows the virtual Do* hooks and the published events in the
    // order the widget calls them.
    SpyWidget(std::string name, Log& log, int left, int top, int width, int height)
        : m_name(std::move(name)), m_log(log)
    {
        Left = left, Top = top, Width = width, Height = height;
        OnClick = TNotifyEvent(this, &SpyWidget::Clicked);
        OnMouseDown = TMouseEvent(this, &SpyWidget::MouseWentDown);
        OnMouseUp = TMouseEvent(this, &SpyWidget::MouseWentUp);
        OnMouseMove = TMouseMoveEvent(this, &SpyWidget::MouseMoved);
        OnMouseEnter = TNotifyEvent(this, &SpyWidget::Entered);
        OnMouseLeave = TNotifyEvent(this, &SpyWidget::Left_);
        OnAfterPaint = TNotifyEvent(this, &SpyWidget::AfterPaint);
    }
    // Logging destruction lets the tests check the order in which a parent deletes its children.
    ~SpyWidget() override { m_log.push_back(m_name + ".destroyed"); }

    TColor Color = clRed;

    // Fills the rectangle it is given with Color, so the drawing tests can see where, and how far,
    // a widget painted.
    void DrawSelf(TBitmap* bitmap, const TRect& rect) override
    {
        m_log.push_back(m_name + ".DrawSelf");
        bitmap->GetCanvas()->GetBrush()->SetColor(Color);
        bitmap->GetCanvas()->FillRect(rect);
    }
    void DoMouseMove(TShiftState, int x, int y) override { Add("DoMouseMove", x, y); }
    void DoMouseDown(TMouseButton, TShiftState, int x, int y) override { Add("DoMouseDown", x, y); }
    void DoMouseUp(TMouseButton, TShiftState, int x, int y) override { Add("DoMouseUp", x, y); }
    void DoMouseLeave() override { m_log.push_back(m_name + ".DoMouseLeave"); }
    void DoMouseEnter() override { m_log.push_back(m_name + ".DoMouseEnter"); }
    void DoClick() override { m_log.push_back(m_name + ".DoClick"); }

private:
    // Entries read name.what(x,y), with the coordinates as the widget received them, so the tests
    // can check translation into each widget's own space.
    void Add(const char* what, int x, int y)
    {
        m_log.push_back(m_name + "." + what + "(" + std::to_string(x) + "," + std::to_string(y) +
                        ")");
    }
    void Clicked(TObject*) { m_log.push_back(m_name + ".OnClick"); }
    void MouseWentDown(TObject*, TMouseButton, TShiftState, int x, int y) { Add("OnMouseDown", x, y); }
    void MouseWentUp(TObject*, TMouseButton, TShiftState, int x, int y) { Add("OnMouseUp", x, y); }
    void MouseMoved(TObject*, TShiftState, int x, int y) { Add("OnMouseMove", x, y); }
    void Entered(TObject*) { m_log.push_back(m_name + ".OnMouseEnter"); }
    void Left_(TObject*) { m_log.push_back(m_name + ".OnMouseLeave"); }
    void AfterPaint(TObject*) { m_log.push_back(m_name + ".OnAfterPaint"); }

    std::string m_name;
    Log& m_log;
};

class GsWidgetTest : public ::testing::Test {
protected:
    // A child made and linked the way its owner does it.
    SpyWidget* AddSpy(gs::GsWidget& parent, const std::string& name, int left, int top, int width,
                      int height)
    {
        // The child lives on the heap and belongs to its parent once linked; the parent's
        // destructor deletes it, as the destruction-order test shows.
        auto* child = new SpyWidget(name, log, left, top, width, height);
        child->SetParent(&parent);
        return child;
    }

    Log log;
    // Shift state with the left button held, for moves that must keep a child's capture.
    const TShiftState left{ssLeft};
    const TShiftState none{};
};

// ---- routing ----

TEST_F(GsWidgetTest, ClickOnARootWidgetRunsEnterMovePressClickRelease)
{
    SpyWidget root("root", log, 10, 10, 20, 20);
    // Calls take coordinates in the parent's space, and the root reports them relative to its own
    // corner at (10,10): (13,14) becomes (3,4) and (40,50) becomes (30,40).
    root.MouseMove(none, 13, 14);
    root.MouseDown(mbLeft, left, 13, 14);
    root.MouseUp(mbLeft, none, 40, 50);   // released off the widget: still a click

    // The first move enters before it moves, the release clicks before the up hooks, and each Do*
    // hook runs before its matching event.
    EXPECT_EQ(log, (Log{"root.DoMouseEnter", "root.OnMouseEnter", "root.DoMouseMove(3,4)",
                        "root.OnMouseMove(3,4)", "root.DoMouseDown(3,4)", "root.OnMouseDown(3,4)",
                        "root.DoClick", "root.OnClick", "root.DoMouseUp(30,40)",
                        "root.OnMouseUp(30,40)"}));
    // Release ends the capture, yet the root still counts as hovered, since no leave came.
    EXPECT_FALSE(root.HasCaptureChild());
    EXPECT_TRUE(root.IsHovered());
}

TEST_F(GsWidgetTest, CaptureDecidesWhetherAReleaseClicks)
{
    struct Case {
        const char* name;
        TMouseButton pressed, released;
        bool leaveBetween, clickOnRelease;
        int clicks;
        bool captureAfter;
    };
    // A leave between press and release cancels the click; a right release after a right press
    // neither clicks nor ends the capture, while a left release after a right press does both;
    // with woClickOnRelease taken out, nothing clicks.
    const Case cases[] = {
        {"left press and release", mbLeft, mbLeft, false, true, 1, false},
        {"the owner reported the pointer leaving", mbLeft, mbLeft, true, true, 0, false},
        {"right press, right release keeps the capture", mbRight, mbRight, false, true, 0, true},
        {"right press, left release", mbRight, mbLeft, false, true, 1, false},
        {"click on release turned off", mbLeft, mbLeft, false, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log local;
        SpyWidget root("root", local, 0, 0, 10, 10);
        // >> takes the flag out of Options; the other rows click with the options as constructed,
        // so the flag starts set.
        if (!c.clickOnRelease)
            root.Options >> gs::woClickOnRelease;
        root.MouseMove(none, 1, 1);
        root.MouseDown(c.pressed, left, 1, 1);
        // With no children, the press makes the root capture itself.
        EXPECT_EQ(root.Capture, &root);
        if (c.leaveBetween)
            root.MouseLeave();
        root.MouseUp(c.released, none, 1, 1);
        EXPECT_EQ(std::count(local.begin(), local.end(), "root.OnClick"), c.clicks);
        EXPECT_EQ(root.HasCaptureChild(), c.captureAfter);
    }
}

TEST_F(GsWidgetTest, PressGoesToTheTopmostChildWhichKeepsItUntilRelease)
{
    SpyWidget root("root", log, 0, 0, 100, 100);
    SpyWidget* lower = AddSpy(root, "lower", 10, 10, 30, 30);
    SpyWidget* upper = AddSpy(root, "upper", 20, 20, 30, 30);

    // (25,25) lies inside both children; the one added later is on top and takes the press.
    root.MouseDown(mbLeft, left, 25, 25);
    // Capture is set at both levels: the root's points to the child, and the child's points to
    // itself.
    EXPECT_EQ(root.Capture, upper);
    EXPECT_EQ(upper->Capture, upper);
    log.clear();
    root.MouseMove(left, 15, 15);   // over the lower child, but the upper one holds the press
    root.MouseUp(mbLeft, none, 15, 15);

    // Only root and upper appear: the root enters but gets no move of its own, upper receives
    // (15,15) as (-5,-5) relative to its corner at (20,20), and lower never hears of the move.
    EXPECT_EQ(log, (Log{"root.DoMouseEnter",
                        "root.OnMouseEnter", "upper.DoMouseEnter", "upper.OnMouseEnter",
                        "upper.DoMouseMove(-5,-5)", "upper.OnMouseMove(-5,-5)",
                        "upper.DoClick", "upper.OnClick", "upper.DoMouseUp(-5,-5)",
                        "upper.OnMouseUp(-5,-5)"}));
    EXPECT_FALSE(root.HasCaptureChild());
    EXPECT_FALSE(lower->IsHovered());
}

TEST_F(GsWidgetTest, MoveWithoutTheLeftButtonDropsAChildsCaptureButNotTheWidgetsOwn)
{
    SpyWidget root("root", log, 0, 0, 100, 100);
    SpyWidget* child = AddSpy(root, "child", 10, 10, 10, 10);

    // A right press at (15,15) falls inside the child, which captures it with no button in the
    // shift state.
    root.MouseDown(mbRight, none, 15, 15);
    ASSERT_EQ(root.Capture, child);
    // A move without ssLeft clears the Capture of both the root and the child.
    root.MouseMove(none, 50, 50);
    EXPECT_EQ(root.Capture, nullptr);
    EXPECT_EQ(child->Capture, nullptr);

    root.MouseDown(mbRight, none, 50, 50);   // no child there: the root takes it
    ASSERT_EQ(root.Capture, &root);
    // The root's own capture survives the same kind of move.
    root.MouseMove(none, 60, 60);
    EXPECT_EQ(root.Capture, &root);
}

TEST_F(GsWidgetTest, MovingFromOneChildToAnotherLeavesTheFirst)
{
    SpyWidget root("root", log, 0, 0, 100, 100);
    SpyWidget* a = AddSpy(root, "a", 0, 0, 10, 10);
    SpyWidget* b = AddSpy(root, "b", 20, 0, 10, 10);
    // The first move enters a; the log is cleared so that only the switch gets checked.
    root.MouseMove(none, 5, 5);
    log.clear();
    root.MouseMove(none, 25, 5);

    // a leaves before b enters, and b receives (25,5) as (5,5) relative to its left edge at 20.
    EXPECT_EQ(log, (Log{"a.DoMouseLeave", "a.OnMouseLeave", "b.DoMouseEnter", "b.OnMouseEnter",
                        "b.DoMouseMove(5,5)", "b.OnMouseMove(5,5)"}));
    EXPECT_FALSE(a->IsHovered());
    EXPECT_TRUE(b->IsHovered());

    log.clear();
    // Leaving the root first leaves the hovered child, then the root itself.
    root.MouseLeave();
    EXPECT_EQ(log, (Log{"b.DoMouseLeave", "b.OnMouseLeave", "root.DoMouseLeave",
                        "root.OnMouseLeave"}));
}

TEST_F(GsWidgetTest, PropagateLetsTheParentSeeItsChildsPressAndMove)
{
    for (bool propagate : {false, true}) {
        SCOPED_TRACE(propagate ? "with woPropagate" : "without woPropagate");
        Log local;
        SpyWidget root("root", local, 0, 0, 100, 100);
        // Built like AddSpy, but logging into this iteration's own log.
        auto* child = new SpyWidget("child", local, 10, 10, 10, 10);
        child->SetParent(&root);
        if (propagate)
            root.Options << gs::woPropagate;
        root.MouseMove(left, 12, 13);
        root.MouseDown(mbLeft, left, 12, 13);
        // With woPropagate the parent sees its child's move and press through its events, in its
        // own coordinates (12,13), but never through its own DoMouseMove hook.
        const bool parentSawMove =
            std::count(local.begin(), local.end(), "root.OnMouseMove(12,13)") == 1;
        const bool parentSawPress =
            std::count(local.begin(), local.end(), "root.OnMouseDown(12,13)") == 1;
        EXPECT_EQ(parentSawMove, propagate);
        EXPECT_EQ(parentSawPress, propagate);
        EXPECT_EQ(std::count(local.begin(), local.end(), "root.DoMouseMove(12,13)"), 0);
        EXPECT_EQ(root.Capture, child);   // the child's press, not the root's own
    }
}

TEST_F(GsWidgetTest, HiddenDisabledOrIgnoringWidgetsTakeNoInputAndPassNoneOn)
{
    struct Case { const char* name; bool visible, enabled, ignore; };
    const Case cases[] = {
        {"hidden", false, true, false},
        {"disabled", true, false, false},
        {"mouse ignore", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log local;
        SpyWidget root("root", local, 0, 0, 100, 100);
        auto* child = new SpyWidget("child", local, 0, 0, 50, 50);
        child->SetParent(&root);
        // Only the root is switched off; the visible, enabled child under the point must still
        // receive nothing.
        root.Visible = c.visible, root.Enabled = c.enabled, root.MouseIgnore = c.ignore;
        root.MouseMove(left, 5, 5);
        root.MouseDown(mbLeft, left, 5, 5);
        root.MouseUp(mbLeft, none, 5, 5);
        // An empty log: no hook or event fires at either level, not even enter.
        EXPECT_EQ(local, Log{});
        EXPECT_FALSE(root.HasCaptureChild());
    }
}

TEST_F(GsWidgetTest, ChildCapturedTellsTheObserverWhoTookThePress)
{
    // Overrides ChildCaptured to record what the root reports on each press.
    struct Observer : gs::GsWidget {
        std::vector<gs::GsWidget*> seen;
        void ChildCaptured(gs::GsWidget* child) override { seen.push_back(child); }
    } observer;
    SpyWidget root("root", log, 0, 0, 100, 100);
    SpyWidget* child = AddSpy(root, "child", 0, 0, 10, 10);
    root.CaptureObserver = &observer;
    root.MouseDown(mbLeft, left, 5, 5);
    root.MouseUp(mbLeft, none, 5, 5);
    root.MouseDown(mbLeft, left, 50, 50);
    // The first press lands on the child; the second, at (50,50), hits no child, and the observer
    // is told nullptr.
    EXPECT_EQ(observer.seen, (std::vector<gs::GsWidget*>{child, nullptr}));
}

// ---- hit tests and bounds ----

TEST_F(GsWidgetTest, HitTestLeavesOutTheRightAndBottomEdges)
{
    gs::GsWidget w;
    // Bounds at (10,10) of size 20x20 cover x and y from 10 to 29: (29,29) hits, while (30,10),
    // (10,30) and (9,15) miss.
    w.SetBounds(10, 10, 20, 20);
    struct Case { int x, y; bool hit; };
    const Case cases[] = {{10, 10, true}, {29, 29, true}, {30, 10, false}, {10, 30, false},
                          {9, 15, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(w.HitTest(c.x, c.y), c.hit);
    }
}

TEST_F(GsWidgetTest, ChildAtAnswersTheTopmostEligibleChild)
{
    SpyWidget root("root", log, 0, 0, 100, 100);
    SpyWidget* lower = AddSpy(root, "lower", 0, 0, 50, 50);
    SpyWidget* upper = AddSpy(root, "upper", 10, 10, 50, 50);
    // Later children are on top: (20,20) lies in both and answers upper, while (5,5) lies only in
    // lower.
    EXPECT_EQ(root.ChildAt(20, 20), upper);
    EXPECT_EQ(root.ChildAt(5, 5), lower);
    EXPECT_EQ(root.ChildAt(70, 70), nullptr);
    for (auto exclude : {+[](gs::GsWidget* w) { w->Visible = false; },
                         +[](gs::GsWidget* w) { w->Enabled = false; },
                         +[](gs::GsWidget* w) { w->MouseIgnore = true; }}) {
        // Each pass adds a full-size child on top and then makes it hidden, disabled or
        // mouse-ignoring; ChildAt must skip it and still answer upper, and the skipped children
        // stay in the list across passes.
        SpyWidget* top = AddSpy(root, "top", 0, 0, 100, 100);
        exclude(top);
        EXPECT_EQ(root.ChildAt(20, 20), upper);
    }
    // A widget that never had children answers nullptr.
    gs::GsWidget empty;
    EXPECT_EQ(empty.ChildAt(0, 0), nullptr);
}

// Answers the size queries from a script: the answers of successive CanResize calls, and
// CanAutoSize's answer with the width it proposes.
class SizingWidget : public gs::GsWidget {
public:
    // One answer is taken from the front on each CanResize call; once the list is empty, CanResize
    // agrees.
    std::vector<bool> resizeAnswers;
    bool autoAnswer = true;
    int autoWidth = -1;   // -1: leave the width
    // When not negative, CanResize replaces the proposed width with this value.
    int resizeWidth = -1;
    // Names of the size hooks, in the order they were called.
    Log calls;
    bool CanResize(int& width, int&) override
    {
        calls.push_back("CanResize");
        if (resizeWidth >= 0) width = resizeWidth;
        const bool answer = resizeAnswers.empty() ? true : resizeAnswers.front();
        if (!resizeAnswers.empty()) resizeAnswers.erase(resizeAnswers.begin());
        return answer;
    }
    bool CanAutoSize(int& width, int&) override
    {
        calls.push_back("CanAutoSize");
        if (autoWidth >= 0) width = autoWidth;
        return autoAnswer;
    }
};

TEST_F(GsWidgetTest, CheckNewSizeNegotiatesThroughCanResizeAndCanAutoSize)
{
    struct Case {
        const char* name;
        bool autoSize;
        std::vector<bool> resize;
        bool autoAnswer;
        int autoWidth;
        bool ok;
        int width;
        Log calls;
    };
    // CanResize comes first, and a refusal ends the check. With AutoSize on, CanAutoSize follows;
    // if it agrees without changing the width, that ends it. If it changes the width (50 to 70) or
    // refuses, CanResize is asked again and its answer decides, and a final refusal leaves the
    // caller's width at 50.
    const Case cases[] = {
        {"first resize refuses", true, {false}, true, -1, false, 50, {"CanResize"}},
        {"no auto size", false, {true}, true, -1, true, 50, {"CanResize"}},
        {"auto size agrees", true, {true}, true, -1, true, 50, {"CanResize", "CanAutoSize"}},
        {"auto size changes, resize agrees", true, {true, true}, true, 70, true, 70,
         {"CanResize", "CanAutoSize", "CanResize"}},
        {"auto size changes, resize refuses", true, {true, false}, true, 70, false, 50,
         {"CanResize", "CanAutoSize", "CanResize"}},
        {"auto size refuses, resize agrees", true, {true, true}, false, -1, true, 50,
         {"CanResize", "CanAutoSize", "CanResize"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SizingWidget w;
        w.AutoSize = c.autoSize;
        w.resizeAnswers = c.resize;
        w.autoAnswer = c.autoAnswer;
        w.autoWidth = c.autoWidth;
        int width = 50, height = 40;
        EXPECT_EQ(w.CheckNewSize(width, height), c.ok);
        EXPECT_EQ(width, c.width);
        // None of these cases touches the height.
        EXPECT_EQ(height, 40);
        EXPECT_EQ(w.calls, c.calls);
    }
}

TEST_F(GsWidgetTest, SetBoundsStoresAdjustedSizesAndReportsOnlyRealResizes)
{
    SpyWidget w("w", log, 0, 0, 0, 0);
    int resizes = 0;
    struct Counter {
        int* count;
        void Resized(TObject*) { ++*count; }
    } counter{&resizes};
    w.OnResize = TNotifyEvent(&counter, &Counter::Resized);

    // Going from 0x0 to 30x40 is a real resize.
    w.SetBounds(1, 2, 30, 40);
    EXPECT_EQ(resizes, 1);
    w.SetWidth(30);
    w.SetBounds(5, 6, 30, 40);   // moved only
    // SetWidth with the same width and a pure move both leave the count at 1.
    EXPECT_EQ(resizes, 1);
    EXPECT_EQ(TRect(w.Left, w.Top, w.Width, w.Height), TRect(5, 6, 30, 40));

    SizingWidget refusing;
    // These bounds are stored while CanResize still agrees by default.
    refusing.SetBounds(1, 2, 3, 4);
    refusing.resizeAnswers = {false};
    // A refusal keeps all of the old bounds, the position included.
    refusing.SetBounds(7, 8, 9, 10);
    EXPECT_EQ(TRect(refusing.Left, refusing.Top, refusing.Width, refusing.Height),
              TRect(1, 2, 3, 4));

    SizingWidget adjusting;
    adjusting.resizeWidth = 25;
    adjusting.SetBounds(0, 0, 90, 10);
    // The width that CanResize adjusted is the one stored.
    EXPECT_EQ(adjusting.Width, 25);
}

// ---- state rules and repaint requests ----

TEST_F(GsWidgetTest, SettersRequestARepaintOnlyWhereTheyShould)
{
    struct Case {
        const char* name;
        void (*change)(gs::GsWidget&);
        int repaints;
    };
    // Text, visibility and enable changes ask for a repaint only when the value really changes,
    // but SetAlphaValue asks even for the value it already has; moves and resizes ask for none.
    const Case cases[] = {
        {"same text", [](gs::GsWidget& w) { w.SetText(L"abc"); }, 0},
        {"new text", [](gs::GsWidget& w) { w.SetText(L"xyz"); }, 1},
        {"same alpha value", [](gs::GsWidget& w) { w.SetAlphaValue(255); }, 1},
        {"same visibility", [](gs::GsWidget& w) { w.SetVisible(true); }, 0},
        {"hidden", [](gs::GsWidget& w) { w.SetVisible(false); }, 1},
        {"same enable state", [](gs::GsWidget& w) { w.SetEnabled(true); }, 0},
        {"disabled", [](gs::GsWidget& w) { w.SetEnabled(false); }, 1},
        {"moved", [](gs::GsWidget& w) { w.SetLeft(5); w.SetTop(6); }, 0},
        {"resized", [](gs::GsWidget& w) { w.SetBounds(0, 0, 50, 50); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingOwner owner;
        gs::GsWidget root;
        // The request reaches the owner through the root, so the child needs no owner of its own.
        root.Owner = &owner;
        auto* child = new gs::GsWidget;   // a child's request travels up to the owner
        child->SetParent(&root);
        // The text is written to the field, so this setup asks for no repaint.
        child->Text = L"abc";
        c.change(*child);
        EXPECT_EQ(owner.invalidations, c.repaints);
    }
}

TEST_F(GsWidgetTest, EnableChangesReachTheChildrenOnlyWithPropagate)
{
    for (bool propagate : {false, true}) {
        SCOPED_TRACE(propagate ? "with woPropagate" : "without woPropagate");
        gs::GsWidget root;
        auto* a = new gs::GsWidget;
        auto* b = new gs::GsWidget;
        a->SetParent(&root);
        b->SetParent(&root);
        if (propagate)
            root.Options << gs::woPropagate;
        // Without woPropagate only the root changes; with it, both children follow.
        root.SetEnabled(false);
        EXPECT_EQ(a->Enabled, !propagate);
        EXPECT_EQ(b->Enabled, !propagate);
    }
}

TEST_F(GsWidgetTest, ARootWidgetWithoutOwnerRepaintsNothing)
{
    gs::GsWidget alone;
    alone.SetText(L"x");   // no owner: nothing to tell, and nothing breaks
    EXPECT_EQ(alone.Text, L"x");
}

// ---- the child list ----

TEST_F(GsWidgetTest, DestroyingAWidgetDestroysItsChildrenInOrder)
{
    {
        // Leaving the block destroys the root, which deletes its children in list order, each
        // child's subtree before the next sibling, so b1 goes after b and before c.
        SpyWidget root("root", log, 0, 0, 10, 10);
        AddSpy(root, "a", 0, 0, 1, 1);
        SpyWidget* b = AddSpy(root, "b", 0, 0, 1, 1);
        AddSpy(root, "c", 0, 0, 1, 1);
        AddSpy(*b, "b1", 0, 0, 1, 1);
    }
    EXPECT_EQ(log, (Log{"root.destroyed", "a.destroyed", "b.destroyed", "b1.destroyed",
                        "c.destroyed"}));
}

TEST_F(GsWidgetTest, SetParentMovesAWidgetBetweenLists)
{
    gs::GsWidget first, second;
    auto* child = new gs::GsWidget;
    child->SetParent(&first);
    child->SetParent(&second);
    EXPECT_EQ(child->Parent, &second);
    EXPECT_TRUE(first.Children->empty());   // the list stays, empty
    EXPECT_EQ(*second.Children, std::vector<gs::GsWidget*>{child});
    child->SetParent(nullptr);
    EXPECT_EQ(child->Parent, nullptr);
    EXPECT_TRUE(second.Children->empty());
    // A widget without a parent is deleted by no one, so it has to be deleted here.
    delete child;
}

// A child listed twice, or a widget inside its own subtree, would be destroyed twice or drawn
// without end; such links are refused.
TEST_F(GsWidgetTest, DuplicateAndCircularLinksAreRefused)
{
    {
        SpyWidget root("root", log, 0, 0, 10, 10);
        SpyWidget* child = AddSpy(root, "child", 0, 0, 1, 1);
        // Adding an existing child, the root itself or nullptr leaves the list unchanged.
        root.AddChild(child);
        root.AddChild(&root);
        root.AddChild(nullptr);
        EXPECT_EQ(*root.Children, std::vector<gs::GsWidget*>{child});

        SpyWidget* grandchild = AddSpy(*child, "grandchild", 0, 0, 1, 1);
        // Making root a child of its own grandchild would form a cycle, so it is refused and root
        // keeps no parent.
        root.SetParent(grandchild);
        // A widget can't become its own parent either, so it stays under root.
        child->SetParent(child);
        EXPECT_EQ(root.Parent, nullptr);
        EXPECT_EQ(child->Parent, &root);
        // The grandchild still has no child list at all: the refused links never created one.
        EXPECT_EQ(grandchild->Children, nullptr);
    }
    // Each widget is destroyed exactly once.
    EXPECT_EQ(log, (Log{"root.destroyed", "child.destroyed", "grandchild.destroyed"}));
}

// Copies the child list, treating a widget that never had children, whose list pointer is null, as
// having none.
std::vector<gs::GsWidget*> ChildrenOf(const gs::GsWidget& widget)
{
    return widget.Children ? *widget.Children : std::vector<gs::GsWidget*>{};
}

// AddChild keeps SetParent's rules: one parent at a time, and never a widget's own ancestor
// (the cycle drew and left without end and was deleted twice, as was a shared child).
TEST_F(GsWidgetTest, AddChildRefusesAnAncestorAndAWidgetThatHasAParent)
{
    auto* parent = new SpyWidget("parent", log, 0, 0, 10, 10);
    SpyWidget* child = AddSpy(*parent, "child", 0, 0, 5, 5);
    SpyWidget* grandchild = AddSpy(*child, "grandchild", 0, 0, 2, 2);
    auto* other = new SpyWidget("other", log, 0, 0, 10, 10);
    auto* loose = new SpyWidget("loose", log, 0, 0, 1, 1);

    // child and grandchild both descend from parent, so each of these three links would form a
    // cycle and is refused.
    child->AddChild(parent);
    grandchild->AddChild(parent);
    grandchild->AddChild(child);
    other->AddChild(child);     // it has a parent already
    other->AddChild(loose);     // it has none: taken, and its parent set
    parent->AddChild(loose);    // now it has one

    // checked before anything is destroyed: a wrong link recurses or deletes twice
    ASSERT_EQ(ChildrenOf(*parent), std::vector<gs::GsWidget*>{child});
    ASSERT_EQ(ChildrenOf(*child), std::vector<gs::GsWidget*>{grandchild});
    ASSERT_EQ(ChildrenOf(*grandchild), std::vector<gs::GsWidget*>{});
    ASSERT_EQ(ChildrenOf(*other), std::vector<gs::GsWidget*>{loose});
    ASSERT_EQ(parent->Parent, nullptr);
    ASSERT_EQ(child->Parent, parent);
    ASSERT_EQ(loose->Parent, other);

    log.clear();
    // Each tree frees its own subtree exactly once.
    delete parent;
    delete other;
    EXPECT_EQ(log, (Log{"parent.destroyed", "child.destroyed", "grandchild.destroyed",
                        "other.destroyed", "loose.destroyed"}));
}

// A root widget belongs to its control, which destroys it: no widget may own it too.
TEST_F(GsWidgetTest, AControlsRootWidgetJoinsNoParent)
{
    CountingOwner owner;
    auto* root = new gs::GsWidget;
    // Setting Owner makes this widget a control's root.
    root->Owner = &owner;
    auto* parent = new gs::GsWidget;
    // Both ways of linking are refused for a root, so parent's list stays empty and each widget is
    // deleted separately.
    parent->AddChild(root);
    root->SetParent(parent);
    ASSERT_EQ(ChildrenOf(*parent), std::vector<gs::GsWidget*>{});
    EXPECT_EQ(root->Parent, nullptr);
    delete parent;
    delete root;
}

// Destroying a child directly must not leave its parent pointing at it.
TEST_F(GsWidgetTest, ADestroyedChildLeavesItsParentsListAndCapture)
{
    SpyWidget root("root", log, 0, 0, 100, 100);
    SpyWidget* child = AddSpy(root, "child", 0, 0, 10, 10);
    AddSpy(root, "other", 50, 50, 10, 10);
    // The press at (5,5) gives the child the capture before it is deleted.
    root.MouseDown(mbLeft, left, 5, 5);
    ASSERT_EQ(root.Capture, child);
    // The child's destructor takes it out of the root's list and clears the root's capture.
    delete child;
    EXPECT_EQ(root.Children->size(), 1u);
    EXPECT_EQ(root.Capture, nullptr);

    auto bitmap = MakeBitmap(pf32bit, 4, 4);
    log.clear();
    root.Draw(bitmap.get());
    // Drawing afterwards visits only the remaining child, and the root's OnAfterPaint comes after
    // its child's.
    EXPECT_EQ(log, (Log{"root.DrawSelf", "other.DrawSelf", "other.OnAfterPaint",
                        "root.OnAfterPaint"}));
}

// ---- drawing ----

class GsWidgetDrawTest : public GsWidgetTest {
protected:
    // Root at (1, 1) of 6 x 6 in red; a green child at (3, 3) of 5 x 5 that reaches past the
    // root's right and bottom edges; a hidden blue child over everything.
    void Build(SpyWidget& root)
    {
        root.Color = RGB(255, 0, 0);
        // The green child spills past the root's right and bottom edges, so the root's clip can be
        // checked.
        SpyWidget* green = AddSpy(root, "green", 3, 3, 5, 5);
        green->Color = RGB(0, 255, 0);
        SpyWidget* hidden = AddSpy(root, "hidden", 0, 0, 6, 6);
        hidden->Color = RGB(0, 0, 255);
        hidden->Visible = false;
    }

    // One letter per pixel: . untouched, R red, G green.
    static std::string Picture(TBitmap* bitmap)
    {
        std::string rows;
        for (int y = 0; y < bitmap->GetHeight(); ++y) {
            for (int x = 0; x < bitmap->GetWidth(); ++x) {
                const Bgra p = PixelAt(bitmap, x, y);
                // Pixels are classed by red and green; black counts as untouched, and any other
                // mix shows as ?.
                rows += p.r == 255 && p.g == 0 ? 'R' : p.g == 255 && p.r == 0 ? 'G'
                        : p.r == 0 && p.g == 0 && p.b == 0 ? '.' : '?';
            }
            rows += '\n';
        }
        return rows;
    }
};

TEST_F(GsWidgetDrawTest, AChildDrawsFromItsParentsCornerClippedToItsParent)
{
    auto bitmap = MakeBitmap(pf32bit, 9, 9);
    SpyWidget root("root", log, 1, 1, 6, 6);
    Build(root);
    HDC dc = bitmap->GetCanvas()->GetHandle();

    root.Draw(bitmap.get());

    // The root fills (1,1) to (6,6). Green starts at its parent's corner plus (3,3), which is
    // (4,4), and would reach (8,8), but it is cut at the root's edge to columns and rows 4 to 6;
    // the hidden blue child draws nothing.
    EXPECT_EQ(Picture(bitmap.get()), ".........\n"
                                     ".RRRRRR..\n"
                                     ".RRRRRR..\n"
                                     ".RRRRRR..\n"
                                     ".RRRGGG..\n"
                                     ".RRRGGG..\n"
                                     ".RRRGGG..\n"
                                     ".........\n"
                                     ".........\n");
    // Each widget's DrawSelf comes before its children's and its OnAfterPaint after theirs; the
    // hidden child does not appear.
    EXPECT_EQ(log, (Log{"root.DrawSelf", "green.DrawSelf", "green.OnAfterPaint",
                        "root.OnAfterPaint"}));
    // Seeded with -1, so a read that failed could not pass.
    POINT origin{-1, -1};
    GetViewportOrgEx(dc, &origin);
    EXPECT_EQ(TPoint(origin), TPoint(0, 0));
    UniqueRegion clip(CreateRectRgn(0, 0, 0, 0));
    // GetClipRgn returns 0 when the DC has no clip region, so Draw must remove the clip it set
    // rather than leave one behind.
    EXPECT_EQ(GetClipRgn(dc, clip.Get()), 0);   // no clip before, none after
}

TEST_F(GsWidgetDrawTest, DrawingKeepsTheCallersOriginAndClip)
{
    auto bitmap = MakeBitmap(pf32bit, 9, 9);
    SpyWidget root("root", log, 0, 0, 6, 6);
    Build(root);
    HDC dc = bitmap->GetCanvas()->GetHandle();
    // The caller shifts the origin by (1,1) and clips to device columns 0 to 5.
    SetViewportOrgEx(dc, 1, 1, nullptr);
    UniqueRegion callerClip(CreateRectRgn(0, 0, 6, 9));   // device coordinates
    SelectClipRgn(dc, callerClip.Get());
    TPoint originSeenAfterPaint;
    struct Reader {
        HDC dc;
        TPoint* seen;
        void Read(TObject*) { POINT p; GetViewportOrgEx(dc, &p); *seen = p; }
    } reader{dc, &originSeenAfterPaint};
    root.OnAfterPaint = TNotifyEvent(&reader, &Reader::Read);

    root.Draw(bitmap.get());

    // The root at (0,0) lands at (1,1) through the caller's origin, and the caller's clip stops
    // the drawing after column 5, leaving the root five columns and green only columns 4 and 5.
    EXPECT_EQ(Picture(bitmap.get()), ".........\n"
                                     ".RRRRR...\n"
                                     ".RRRRR...\n"
                                     ".RRRRR...\n"
                                     ".RRRGG...\n"
                                     ".RRRGG...\n"
                                     ".RRRGG...\n"
                                     ".........\n"
                                     ".........\n");
    EXPECT_EQ(originSeenAfterPaint, TPoint(1, 1));   // restored before the event
    POINT origin{};
    GetViewportOrgEx(dc, &origin);
    EXPECT_EQ(TPoint(origin), TPoint(1, 1));
    UniqueRegion clip(CreateRectRgn(0, 0, 0, 0));
    ASSERT_EQ(GetClipRgn(dc, clip.Get()), 1);
    RECT box{};
    GetRgnBox(clip.Get(), &box);
    // After Draw, the caller's clip is back as it was.
    EXPECT_EQ(TRect(box), TRect(0, 0, 6, 9));
}

TEST_F(GsWidgetDrawTest, AHiddenWidgetDrawsNothingAndFiresNoAfterPaint)
{
    auto bitmap = MakeBitmap(pf32bit, 9, 9);
    SpyWidget root("root", log, 1, 1, 6, 6);
    Build(root);
    // Only the root is hidden, yet its visible green child must not draw either.
    root.Visible = false;
    root.Draw(bitmap.get());
    EXPECT_EQ(log, Log{});
    std::string untouched;
    for (int y = 0; y < 9; ++y)
        untouched += ".........\n";
    EXPECT_EQ(Picture(bitmap.get()), untouched);
}

// ---- DrawImage ----

// Draws its image at its own top-left, like a widget button does.
class ImageWidget : public gs::GsWidget {
public:
    Bgra pixel;
    void DrawSelf(TBitmap* bitmap, const TRect& rect) override
    {
        // A 1x1 image filled with pixel, drawn at the top-left corner of the rectangle Draw passes
        // in.
        auto image = MakeBitmap(pf32bit, 1, 1, pixel);
        DrawImage(bitmap, rect.TopLeft(), image.get());
    }
};

TEST_F(GsWidgetTest, DrawImageBlendsByTargetFormatAndAlphaFormat)
{
    const Bgra straight{200, 100, 50, 128};
    // The straight pixel premultiplied by 128/255: 200, 100 and 50 become 100, 50 and 25.
    const Bgra premultiplied{100, 50, 25, 128};
    const Bgra white{255, 255, 255, 255};
    struct Case {
        const char* name;
        TPixelFormat target;
        gs::GsAlphaFormat format;
        uint8_t alphaValue;
        Bgra image, drawn;
    };
    // Blending over white adds 255*(255-128)/255 = 127 to each premultiplied channel: 100+127 =
    // 227, 50+127 = 177, 25+127 = 152. With gafIgnored on 32-bit, the premultiplied values are
    // copied along with alpha 128; 24-bit targets read back alpha 0; at AlphaValue 0 the pixel
    // stays white.
    const Case cases[] = {
        {"32-bit, ignored: premultiplied, then copied", pf32bit, gs::gafIgnored, 255, straight,
         {100, 50, 25, 128}},
        {"32-bit, defined: premultiplied, then blended", pf32bit, gs::gafDefined, 255, straight,
         {227, 177, 152, 255}},
        {"32-bit, premultiplied: blended", pf32bit, gs::gafPremultiplied, 255, premultiplied,
         {227, 177, 152, 255}},
        {"24-bit, defined: blended", pf24bit, gs::gafDefined, 255, straight, {227, 177, 152, 0}},
        {"24-bit, ignored: blended", pf24bit, gs::gafIgnored, 255, straight, {227, 177, 152, 0}},
        {"24-bit, premultiplied: blended", pf24bit, gs::gafPremultiplied, 255, premultiplied,
         {227, 177, 152, 0}},
        {"32-bit, premultiplied at opacity 0", pf32bit, gs::gafPremultiplied, 0, premultiplied,
         white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto target = MakeBitmap(c.target, 2, 2, white);
        ImageWidget w;
        // The widget sits at (1,1), so pixel (0,0) must keep its original value.
        w.SetBounds(1, 1, 1, 1);
        w.AlphaFormat = c.format;
        w.AlphaValue = c.alphaValue;
        w.pixel = c.image;
        w.Draw(target.get());
        const Bgra got = PixelAt(target.get(), 1, 1);
        const int gotBytes[] = {got.b, got.g, got.r, got.a};
        const int wantBytes[] = {c.drawn.b, c.drawn.g, c.drawn.r, c.drawn.a};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(gotBytes[i], wantBytes[i], 1) << "byte " << i;   // the platform rounds
        // On a 24-bit target, even untouched pixels read back with alpha 0.
        const Bgra untouched = c.target == pf24bit ? Bgra{255, 255, 255, 0} : white;
        EXPECT_EQ(PixelAt(target.get(), 0, 0), untouched);
        // Drawing must leave the target's pixel format as it was.
        EXPECT_EQ(target->GetPixelFormat(), c.target);
    }
}

// A straight image in a child lands at the child's place, inside the clip, and leaves the
// target's format (and with it the DC that holds the origin and clip) alone.
TEST_F(GsWidgetTest, DrawImageOfAStraightImageHonoursTheChildsPlace)
{
    auto target = std::make_unique<TBitmap>();
    target->SetSize(4, 4);   // pfDevice, white
    gs::GsWidget root;
    root.SetBounds(0, 0, 4, 4);
    auto* child = new ImageWidget;
    child->SetParent(&root);
    child->SetBounds(2, 3, 1, 1);
    child->AlphaFormat = gs::gafDefined;
    // Bgra order, so this pixel is opaque red; the later sibling's pixel is opaque blue.
    child->pixel = {0, 0, 255, 255};
    auto* later = new ImageWidget;   // a later sibling still draws at its own place
    later->SetParent(&root);
    later->SetBounds(1, 0, 1, 1);
    later->pixel = {255, 0, 0, 255};

    root.Draw(target.get());

    // pfDevice stays, and each image lands at its own widget's place in the target.
    EXPECT_EQ(target->GetPixelFormat(), pfDevice);
    EXPECT_EQ(PixelAt(target.get(), 2, 3), (Bgra{0, 0, 255, 255}));
    EXPECT_EQ(PixelAt(target.get(), 1, 0), (Bgra{255, 0, 0, 255}));
    // (0,0) lies outside both children, so it keeps the white background.
    EXPECT_EQ(PixelAt(target.get(), 0, 0).r, 255);
    EXPECT_EQ(PixelAt(target.get(), 0, 0).b, 255);
}

TEST_F(GsWidgetTest, DrawImageOfAnEmptyImageDrawsNothing)
{
    // Filled with distinctive values, so any write would show.
    auto target = MakeBitmap(pf32bit, 2, 2, {1, 2, 3, 4});
    gs::GsWidget w;
    TBitmap empty;
    // A default TBitmap has no pixels, so DrawImage must leave the target as it was.
    w.DrawImage(target.get(), TPoint(0, 0), &empty);
    EXPECT_EQ(Pixels(target.get()), std::vector<Bgra>(4, Bgra{1, 2, 3, 4}));
}

}  // namespace
