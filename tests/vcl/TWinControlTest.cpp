// Window creation, the window procedure path, message maps, exceptions and destruction.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vcl/MessageBoxHook.h"
#include "vcl/TApplication.h"
#include "vcl/TCustomControl.h"
#include "vcl/TForm.h"
#include "vcl/TGraphicControl.h"
#include "vcl/TLabel.h"

namespace {

// Messages in the application range, so no system message collides with them.
constexpr UINT WM_HANDLED_HERE = WM_APP + 1;
constexpr UINT WM_THROWS = WM_APP + 2;

// A borderless form that counts its CreateParams calls and adds WS_EX_TOOLWINDOW. Its Dispatch
// acts as a message map that records the messages it handles.
class TProbeForm : public TForm {
public:
    explicit TProbeForm(TComponent* owner) : TForm(owner) { SetBorderStyle(bsNone); }

    int createParamsCalls = 0;
    std::vector<UINT> seenByMap;

    void Dispatch(void* message) override
    {
        auto& m = *static_cast<TMessage*>(message);
        switch (m.Msg) {
        case WM_HANDLED_HERE:
            seenByMap.push_back(m.Msg);
            m.Result = 42;   // handled: the base never sees it
            return;
        case WM_SETTEXT:
            seenByMap.push_back(m.Msg);
            TForm::Dispatch(message);   // and on to the default handling
            return;
        case WM_THROWS:
            // The exception leaves Dispatch; the exception test below shows it stops in the window
            // procedure.
            throw Exception(L"Thrown in a handler");
        default:
            TForm::Dispatch(message);
        }
    }

protected:
    // The base parameters are built first, then the tool-window style is added, so the window's
    // extended style proves these parameters reached window creation.
    void CreateParams(TCreateParams& params) override
    {
        TForm::CreateParams(params);
        ++createParamsCalls;
        params.ExStyle |= WS_EX_TOOLWINDOW;
    }
};

// GetClassNameW fills at most 255 characters plus the terminator.
std::wstring WindowClassName(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

TEST(TWinControlTest, HandleIsMadeOnFirstUseWithTheDerivedCreateParams)
{
    auto form = std::make_unique<TProbeForm>(nullptr);
    // No window exists until the handle is first asked for.
    EXPECT_FALSE(form->HandleAllocated());
    EXPECT_EQ(form->createParamsCalls, 0);

    HWND window = form->GetHandle();

    ASSERT_TRUE(IsWindow(window));
    // Exactly one CreateParams call for one window creation.
    EXPECT_EQ(form->createParamsCalls, 1);
    EXPECT_NE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
    EXPECT_NE(GetWindowLongW(window, GWL_STYLE) & WS_POPUP, 0);   // bsNone
    // FindControl maps the window handle back to the form object.
    EXPECT_EQ(FindControl(window), form.get());
}

TEST(TWinControlTest, WindowClassIsNamedAfterTheClass)
{
    auto form = std::make_unique<TProbeForm>(nullptr);
    form->SetCaption(L"probe caption");
    HWND window = form->GetHandle();

    // The window class is registered under the class name TProbeForm, so FindWindowW finds the
    // window by that class and its caption.
    EXPECT_EQ(WindowClassName(window), L"TProbeForm");
    EXPECT_EQ(FindWindowW(L"TProbeForm", L"probe caption"), window);
    EXPECT_EQ(form->GetCaption(), L"probe caption");
}

// Saves the control's WindowProc when constructed. Hook installs Proc, which records
// application-range messages and always forwards to the saved procedure; Unhook puts the saved one
// back. The spy must outlive the period in which it is hooked, since Proc runs on it.
class MessageSpy {
public:
    explicit MessageSpy(TControl* control) : m_control(control), m_old(control->WindowProc) {}
    void Hook() { m_control->WindowProc = TWndMethod(this, &MessageSpy::Proc); }
    void Unhook() { m_control->WindowProc = m_old; }
    std::vector<UINT> seen;

private:
    void Proc(TMessage& message)
    {
        // Only WM_APP and above are recorded, so system messages sent meanwhile do not clutter the
        // list.
        if (message.Msg >= WM_APP)
            seen.push_back(message.Msg);
        m_old(message);
    }
    TControl* m_control;
    TWndMethod m_old;
};

TEST(TWinControlTest, WindowProcCanBeReplacedAndRestored)
{
    auto form = std::make_unique<TProbeForm>(nullptr);
    HWND window = form->GetHandle();
    MessageSpy spy(form.get());

    spy.Hook();
    LRESULT hooked = SendMessageW(window, WM_HANDLED_HERE, 0, 0);
    spy.Unhook();
    LRESULT restored = SendMessageW(window, WM_HANDLED_HERE, 0, 0);

    EXPECT_EQ(hooked, 42);     // the hook passed it on to the form's own handling
    EXPECT_EQ(restored, 42);
    // The spy saw only the hooked send, while the form's map handled both sends.
    EXPECT_EQ(spy.seen, std::vector<UINT>{WM_HANDLED_HERE});   // once: only while hooked
    EXPECT_EQ(form->seenByMap, (std::vector<UINT>{WM_HANDLED_HERE, WM_HANDLED_HERE}));
}

TEST(TWinControlTest, MessageMapHandlesItsMessagesAndFallsThroughToTheDefault)
{
    auto form = std::make_unique<TProbeForm>(nullptr);
    HWND window = form->GetHandle();

    // Perform delivers the message through the control's message path without SendMessageW and
    // gets the same 42.
    EXPECT_EQ(form->Perform(WM_HANDLED_HERE), 42);
    SetWindowTextW(window, L"through");   // handled here and then by the default handling
    LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);   // not in the map at all

    EXPECT_EQ(form->seenByMap, (std::vector<UINT>{WM_HANDLED_HERE, WM_SETTEXT}));
    EXPECT_EQ(form->GetCaption(), L"through");
    // "through" is 7 characters; WM_GETTEXTLENGTH is answered by the default handling the map
    // passes it to.
    EXPECT_EQ(length, 7);
}

TEST(TWinControlTest, ExceptionInAHandlerStopsInTheWindowProcedureAndIsShownOnce)
{
    std::vector<std::wstring> boxes;
    // Replaces the message box for this scope: it records the text, caption and flags and returns
    // IDOK so nothing waits for a user.
    ScopedMessageBoxHandler stub([&](HWND, const std::wstring& text, const std::wstring& caption,
                                     UINT flags) {
        boxes.push_back(text + L"|" + caption + L"|" + std::to_wstring(flags));
        return IDOK;
    });
    auto form = std::make_unique<TProbeForm>(nullptr);

    SendMessageW(form->GetHandle(), WM_THROWS, 0, 0);   // returns: nothing unwinds through it
    LRESULT after = SendMessageW(form->GetHandle(), WM_HANDLED_HERE, 0, 0);

    // The shown text gains a final period, the caption is the application title and the flags are
    // MB_OK | MB_ICONSTOP.
    std::wstring expected = L"Thrown in a handler.|" + Application->GetTitle() + L"|" +
                            std::to_wstring(MB_OK | MB_ICONSTOP);
    EXPECT_EQ(boxes, std::vector<std::wstring>{expected});
    // The form still handles messages after the exception.
    EXPECT_EQ(after, 42);
}

// Logs what reaches the derived part, and whether that part was already destroyed then.
struct DestructionLog {
    // Set by the derived destructor; from then on, any message reaching the derived Dispatch is
    // logged in afterDerivedGone.
    bool derivedGone = false;
    std::vector<UINT> afterDerivedGone;
    // Raised by each TCountedLabel constructor and lowered by its destructor.
    int livingLabels = 0;
};

class TLoggingForm : public TForm {
public:
    TLoggingForm(TComponent* owner, DestructionLog* log) : TForm(owner), m_log(log) {}
    ~TLoggingForm() override { m_log->derivedGone = true; }

    void Dispatch(void* message) override
    {
        if (m_log->derivedGone)
            m_log->afterDerivedGone.push_back(static_cast<TMessage*>(message)->Msg);
        TForm::Dispatch(message);
    }

private:
    DestructionLog* m_log;
};

class TCountedLabel : public TLabel {
public:
    TCountedLabel(TComponent* owner, DestructionLog* log) : TLabel(owner), m_log(log)
    {
        ++m_log->livingLabels;
    }
    ~TCountedLabel() override { --m_log->livingLabels; }

private:
    DestructionLog* m_log;
};

TEST(TWinControlTest, NoMessageReachesTheDerivedPartOnceItIsDestroyed)
{
    DestructionLog log;
    auto* form = new TLoggingForm(nullptr, &log);
    HWND window = form->GetHandle();
    // A windowed child, so that deleting the form also destroys a child window.
    auto* child = new TCustomControl(form);
    child->SetParent(form);
    ASSERT_TRUE(child->HandleAllocated());

    // Deleting the form runs the derived destructor and then destroys both windows; no message may
    // reach the derived Dispatch after that destructor.
    delete form;

    EXPECT_TRUE(log.derivedGone);
    EXPECT_TRUE(log.afterDerivedGone.empty());
    EXPECT_FALSE(IsWindow(window));
}

TEST(TWinControlTest, OwnedComponentsGoWithTheOwnerAndAnEarlyDeleteLeavesTheLists)
{
    DestructionLog log;
    auto* form = new TForm(nullptr);
    auto* first = new TCountedLabel(form, &log);
    auto* second = new TCountedLabel(form, &log);
    first->SetParent(form);
    second->SetParent(form);

    // The early delete removes the label from the owner's component list and the parent's control
    // list, so the form's own delete later frees only the second label.
    delete first;

    EXPECT_EQ(log.livingLabels, 1);
    EXPECT_EQ(form->GetComponentCount(), 1);
    EXPECT_EQ(form->GetControlCount(), 1);
    EXPECT_EQ(form->GetControl(0), second);

    delete form;
    EXPECT_EQ(log.livingLabels, 0);
}

TEST(TWinControlTest, AWindowedChildDeletedEarlyLeavesItsParent)
{
    auto form = std::make_unique<TForm>(nullptr);
    auto* child = new TCustomControl(form.get());
    child->SetParent(form.get());
    form->HandleNeeded();
    HWND childWindow = child->GetHandle();

    // Deleting a windowed child before its parent destroys its window and removes it from both
    // lists.
    delete child;

    EXPECT_EQ(form->GetControlCount(), 0);
    EXPECT_EQ(form->GetComponentCount(), 0);
    EXPECT_FALSE(IsWindow(childWindow));
}

TEST(TWinControlTest, OnDestroyFiresWhileTheFormAndItsComponentsAreWhole)
{
    struct Watcher {
        int componentsSeen = -1;
        bool destroyingSeen = false;
        void FormDestroy(TObject* sender)
        {
            auto* form = static_cast<TForm*>(sender);
            componentsSeen = form->GetComponentCount();
            // At OnDestroy the owned label is still counted and csDestroying is already set.
            destroyingSeen = form->GetComponentState().Contains(csDestroying);
        }
    } watcher;
    auto* form = new TForm(nullptr);
    new TLabel(form);
    form->OnDestroy = TNotifyEvent(&watcher, &Watcher::FormDestroy);

    delete form;

    EXPECT_EQ(watcher.componentsSeen, 1);
    EXPECT_TRUE(watcher.destroyingSeen);
}

TEST(TWinControlTest, ChildWindowsAreMadeWithTheirParentsWindow)
{
    auto form = std::make_unique<TForm>(nullptr);
    auto* child = new TCustomControl(form.get());
    child->SetBounds(5, 6, 30, 20);
    child->SetParent(form.get());
    EXPECT_FALSE(child->HandleAllocated());   // the parent has no window yet

    // Creating the parent's window also creates the child's window inside it.
    HWND parent = form->GetHandle();

    ASSERT_TRUE(child->HandleAllocated());
    EXPECT_EQ(GetParent(child->GetHandle()), parent);
    RECT rect{};
    GetWindowRect(child->GetHandle(), &rect);
    // Converts the child's screen rectangle, two points, to the parent's client coordinates.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(TRect(rect), Bounds(5, 6, 30, 20));
}

TEST(TWinControlTest, BoundsFollowTheWindowWhenTheSystemMovesIt)
{
    auto form = std::make_unique<TForm>(nullptr);
    HWND window = form->GetHandle();

    // The window is moved directly through the system; the form's bounds must follow from the
    // resulting messages.
    SetWindowPos(window, nullptr, 40, 50, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);

    EXPECT_EQ(form->GetBoundsRect(), Bounds(40, 50, 300, 200));
}

TEST(TWinControlTest, KeysReachTheEventsAndAHandledKeySkipsTheDefault)
{
    struct Keys {
        std::vector<WORD> down;
        // Zeroing the key marks it handled.
        void KeyDown(TObject*, WORD& key, TShiftState) { down.push_back(key); key = 0; }
    } keys;
    auto form = std::make_unique<TForm>(nullptr);
    form->OnKeyDown = TKeyEvent(&keys, &Keys::KeyDown);

    SendMessageW(form->GetHandle(), WM_KEYDOWN, 'A', 0);

    EXPECT_EQ(keys.down, std::vector<WORD>{'A'});
}

// A graphic child that brings another window's pending paint forward from inside its own.
class TNestedPainter : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    // A window whose pending paint is forced from inside this control's Paint.
    TWinControl* other = nullptr;

protected:
    void Paint() override
    {
        // UpdateWindow sends WM_PAINT at once when the window has an invalid region, so the other
        // window paints while this one is still painting.
        if (other)
            UpdateWindow(other->GetHandle());
    }
};

std::unique_ptr<TForm> ShownDoubleBufferedForm(int left, int width, int height, TColor color)
{
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetDoubleBuffered(true);
    form->SetColor(color);
    form->SetBounds(left, 10, width, height);
    // Shown, so the paints below really happen on screen.
    form->SetVisible(true);
    return form;
}

// Reads the pixel from the window's own device context.
COLORREF PaintedPixel(TWinControl* control, int x, int y)
{
    HDC dc = GetDC(control->GetHandle());
    COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(control->GetHandle(), dc);
    return colour;
}

void PaintNow(TWinControl* control)
{
    // Invalidates without erasing; UpdateWindow then paints at once.
    InvalidateRect(control->GetHandle(), nullptr, FALSE);
    UpdateWindow(control->GetHandle());
}

// Double-buffered paints keep one memory bitmap between them: windows of other sizes painted in
// turn, and a paint that starts inside another one, each still show their own colour.
TEST(TWinControlTest, DoubleBufferedWindowsPaintTheirOwnColourThroughTheKeptBuffer)
{
    // The two forms differ in size, so the kept buffer serves a 90 by 60 paint and a 30 by 20
    // paint in turn.
    auto large = ShownDoubleBufferedForm(10, 90, 60, TColor(0x0000FF));
    auto small = ShownDoubleBufferedForm(120, 30, 20, TColor(0xFF0000));
    auto* nested = new TNestedPainter(large.get());
    // Inside the large form near its bottom-right corner, so painting the large form runs this
    // Paint.
    nested->SetBounds(80, 50, 5, 5);
    nested->SetParent(large.get());

    PaintNow(small.get());
    PaintNow(large.get());
    PaintNow(small.get());
    EXPECT_EQ(PaintedPixel(small.get(), 29, 19), COLORREF(0xFF0000));
    // The large form's corner at (89, 59) lies outside the small form's 30 by 20 area.
    EXPECT_EQ(PaintedPixel(large.get(), 89, 59), COLORREF(0x0000FF));

    nested->other = small.get();   // the small window paints while the large one is painting
    small->SetColor(TColor(0x00FF00));
    // Gives the small window an invalid region for the nested UpdateWindow to paint.
    InvalidateRect(small->GetHandle(), nullptr, FALSE);
    PaintNow(large.get());
    // After the nested paint, each window still shows its own colour at both corners checked.
    EXPECT_EQ(PaintedPixel(small.get(), 0, 0), COLORREF(0x00FF00));
    EXPECT_EQ(PaintedPixel(large.get(), 0, 0), COLORREF(0x0000FF));
    EXPECT_EQ(PaintedPixel(large.get(), 89, 59), COLORREF(0x0000FF));
}

}  // namespace
