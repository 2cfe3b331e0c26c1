// The message loop, CreateForm, the exception box, minimise and restore.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "ChildProcess.h"
#include "MessageBoxes.h"
#include "vcl/MessageBoxHook.h"
#include "vcl/ModalLoopGuard.h"
#include "vcl/TApplication.h"
#include "vcl/TForm.h"
#include "vcl/TScreen.h"

namespace {

constexpr UINT WM_PROBE = WM_APP + 10;
constexpr UINT WM_THROW = WM_APP + 11;
constexpr UINT WM_CLOSE_LATER = WM_APP + 12;
constexpr UINT WM_RAISE = WM_APP + 13;              // an OS exception in the window procedure
constexpr UINT WM_THROW_THEN_RAISE = WM_APP + 14;   // posts WM_RAISE, then throws
constexpr UINT WM_OPEN_INNER = WM_APP + 15;         // a box of the window's own (a library's)
constexpr UINT WM_OWN_LOOP = WM_APP + 16;           // a modal loop of its own, which faults
constexpr DWORD CustomCode = 0xE0001234;

class TLoopForm;
TLoopForm* g_loopForm = nullptr;

// Counts what its window procedure dispatches; throws on WM_THROW.
class TLoopForm : public TForm {
public:
    explicit TLoopForm(TComponent* owner) : TForm(owner)
    {
        referenceSetBeforeBody = g_loopForm == this;
        SetBorderStyle(bsNone);
    }
    bool referenceSetBeforeBody = false;
    std::vector<UINT> dispatched;
    int innerAnswer = -1;

    void Dispatch(void* message) override
    {
        auto& m = *static_cast<TMessage*>(message);
        if (m.Msg >= WM_APP)
            dispatched.push_back(m.Msg);
        if (m.Msg == WM_THROW)
            throw Exception(L"Handler failed");
        if (m.Msg == WM_RAISE)
            RaiseException(CustomCode, 0, 0, nullptr);

        if (m.Msg == WM_THROW_THEN_RAISE) {
            PostMessageW(GetHandle(), WM_RAISE, 0, 0);
            throw Exception(L"Handler failed");
        }
        if (m.Msg == WM_CLOSE_LATER) {
            Close();
            return;
        }
        if (m.Msg == WM_OPEN_INNER) {
            innerAnswer = MessageBoxW(GetHandle(), L"inner", L"Inner", MB_YESNOCANCEL);
            return;
        }
        if (m.Msg == WM_OWN_LOOP) {
            // As a modal loop that the dialog manager does not run: no filter hook sees it.
            EnableWindow(GetHandle(), FALSE);
            PostMessageW(GetHandle(), WM_RAISE, 0, 0);
            MSG msg{};
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            EnableWindow(GetHandle(), TRUE);
            return;
        }
        TForm::Dispatch(message);
    }
};

class TFailingForm : public TForm {
public:
    explicit TFailingForm(TComponent* owner) : TForm(owner) { throw Exception(L"no form"); }
};

// A fresh application object for each test, in the place of the program's own.
class ApplicationFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = Application;
        MakeApplication();
    }
    // A new application object with a new main form (a loop that ended stays terminated).
    void MakeApplication()
    {
        m_app.reset();
        m_app = std::make_unique<TApplication>(nullptr);
        Application = m_app.get();
        m_app->SetShowMainForm(false);
        m_app->CreateForm(g_loopForm);
        form = g_loopForm;
        window = form->GetHandle();
    }
    void TearDown() override
    {
        m_app.reset();
        Application = m_saved;
        g_loopForm = nullptr;
    }

    void Post(UINT msg) { PostMessageW(window, msg, 0, 0); }

    TLoopForm* form = nullptr;
    HWND window = nullptr;
    std::unique_ptr<TApplication> m_app;

private:
    TApplication* m_saved = nullptr;
};

struct LoopSpy {
    std::vector<UINT> seen;
    UINT swallow = 0;
    int idles = 0;
    int idlesWhenLateMessageCame = -1;
    std::thread poster;

    void Message(MSG& msg, bool& handled)
    {
        if (msg.message < WM_APP)
            return;
        seen.push_back(msg.message);
        if (msg.message == swallow)
            handled = true;
        if (msg.message == WM_CLOSE_LATER && idlesWhenLateMessageCame < 0)
            idlesWhenLateMessageCame = idles;
    }
};

TEST_F(ApplicationFixture, OnMessageSeesEachPostedMessageOnceAndAHandledOneIsNotDispatched)
{
    LoopSpy spy;
    spy.swallow = WM_PROBE + 1;
    m_app->OnMessage = TMessageEvent(&spy, &LoopSpy::Message);
    Post(WM_PROBE);
    Post(WM_PROBE + 1);
    Post(WM_PROBE + 2);
    Post(WM_CLOSE_LATER);

    m_app->Run();

    EXPECT_EQ(spy.seen, (std::vector<UINT>{WM_PROBE, WM_PROBE + 1, WM_PROBE + 2, WM_CLOSE_LATER}));
    EXPECT_EQ(form->dispatched, (std::vector<UINT>{WM_PROBE, WM_PROBE + 2, WM_CLOSE_LATER}));
    EXPECT_TRUE(m_app->GetTerminated());
    EXPECT_TRUE(IsWindow(window));   // closing the main form ends the loop, not the form
}

TEST_F(ApplicationFixture, OnIdleRunsOnceTheQueueIsEmptyAndThenTheLoopWaits)
{
    struct IdleSpy : LoopSpy {
        HWND target = nullptr;
        void Idle(TObject*, bool& done)
        {
            ++idles;
            EXPECT_TRUE(done);   // the loop's default
            if (idles == 1)      // a message that comes while the loop waits
                poster = std::thread([this] {
                    Sleep(300);
                    PostMessageW(target, WM_CLOSE_LATER, 0, 0);
                });
        }
    } spy;
    spy.target = window;
    m_app->OnMessage = TMessageEvent(&spy, &IdleSpy::Message);
    m_app->OnIdle = TIdleEvent(&spy, &IdleSpy::Idle);
    Post(WM_PROBE);
    Post(WM_PROBE);

    m_app->Run();
    spy.poster.join();

    // both queued messages came before the first idle; a spinning loop would have idled many
    // times while the late message was on its way
    EXPECT_EQ(spy.seen, (std::vector<UINT>{WM_PROBE, WM_PROBE, WM_CLOSE_LATER}));
    EXPECT_EQ(spy.idlesWhenLateMessageCame, 1);
}

TEST_F(ApplicationFixture, AnExceptionFromAHandlerIsShownAndTheLoopGoesOn)
{
    std::vector<std::wstring> boxes;
    ScopedMessageBoxHandler stub([&](HWND, const std::wstring& text, const std::wstring& caption,
                                     UINT) {
        boxes.push_back(caption + L": " + text);
        return IDOK;
    });
    struct ThrowingIdle {
        HWND target = nullptr;
        int idles = 0;
        void Idle(TObject*, bool&)
        {
            if (++idles == 1) {
                PostMessageW(target, WM_PROBE, 0, 0);   // so the loop does not wait forever
                throw Exception(L"Idle failed");
            }
            PostMessageW(target, WM_CLOSE_LATER, 0, 0);   // the loop is still going
        }
    } idle;
    idle.target = window;
    m_app->OnIdle = TIdleEvent(&idle, &ThrowingIdle::Idle);
    m_app->SetTitle(L"Loop");
    Post(WM_THROW);
    Post(WM_PROBE);

    m_app->Run();

    // the second came in the quiet spell after the first box: counted, not shown
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"Loop: Handler failed."}));
    EXPECT_EQ(form->dispatched,
              (std::vector<UINT>{WM_THROW, WM_PROBE, WM_PROBE, WM_CLOSE_LATER}));
}

TEST_F(ApplicationFixture, AnOsExceptionFromAnyPartOfATurnIsShownOnceAndTheLoopGoesOn)
{
    struct Raiser : LoopSpy {
        const char* where = "";
        HWND target = nullptr;
        void Message(MSG& msg, bool& handled)
        {
            LoopSpy::Message(msg, handled);
            if (msg.message == WM_PROBE && std::string(where) == "message hook")
                RaiseException(CustomCode, 0, 0, nullptr);
        }
        void Idle(TObject*, bool&)
        {
            if (++idles > 1)
                return;
            PostMessageW(target, WM_CLOSE_LATER, 0, 0);   // the loop must still get it
            if (std::string(where) == "idle")
                RaiseException(CustomCode, 0, 0, nullptr);
        }
    };
    struct Case {
        const char* where;
        UINT posted;
        std::vector<UINT> dispatched;
    };
    const Case cases[] = {
        {"message hook", WM_PROBE, {WM_CLOSE_LATER}},
        {"window procedure", WM_RAISE, {WM_RAISE, WM_CLOSE_LATER}},
        {"idle", WM_PROBE, {WM_PROBE, WM_CLOSE_LATER}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        MakeApplication();
        std::vector<std::wstring> boxes;
        ScopedMessageBoxHandler stub([&](HWND, const std::wstring& text,
                                         const std::wstring& caption, UINT) {
            boxes.push_back(caption + L": " + text);
            return IDOK;
        });
        Raiser raiser;
        raiser.where = c.where;
        raiser.target = window;
        m_app->OnMessage = TMessageEvent(&raiser, &Raiser::Message);
        m_app->OnIdle = TIdleEvent(&raiser, &Raiser::Idle);
        m_app->SetTitle(L"Loop");
        SetCapture(window);   // a fault cancels the capture, as an exception does
        Post(c.posted);

        m_app->Run();

        ASSERT_EQ(boxes.size(), 1u) << testing::PrintToString(boxes);
        EXPECT_EQ(boxes[0].rfind(L"Loop: External exception E0001234 at address ", 0), 0u);
        EXPECT_EQ(form->dispatched, c.dispatched);
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

BOOL CALLBACK CollectDialog(HWND candidate, LPARAM list)
{
    wchar_t name[16] = {};
    GetClassNameW(candidate, name, 16);
    if (std::wstring(name) == L"#32770")
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(candidate);
    return TRUE;
}

// The dialog windows (message boxes among them) that the thread has, shown or not.
std::vector<HWND> DialogsOf(DWORD thread)
{
    std::vector<HWND> found;
    EnumThreadWindows(thread, CollectDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

// A real box: its modal loop dispatches the window's messages, and one of them faults. The
// fault is counted, not shown on top of the box; the box goes and leaves nothing behind.
TEST_F(ApplicationFixture, AFaultWhileTheBoxIsUpIsCountedNotShownOnTopAndLeavesNoBoxBehind)
{
    form->Show();
    SetActiveWindow(window);
    const DWORD thread = GetCurrentThreadId();
    // Answers the boxes as they come; once none is left, lets the loop end.
    std::vector<testsupport::MessageBoxSeen> seen;
    std::thread closer([&] {
        std::vector<HWND> answered;
        const ULONGLONG giveUp = GetTickCount64() + testsupport::HangLimitMs();
        while (GetTickCount64() < giveUp) {
            auto now = testsupport::CloseMessageBoxes(GetCurrentProcessId(), answered);
            seen.insert(seen.end(), now.begin(), now.end());
            if (!seen.empty() && DialogsOf(thread).empty())
                break;
            Sleep(50);
        }
        PostMessageW(window, WM_CLOSE_LATER, 0, 0);
    });
    m_app->SetTitle(L"Loop");
    Post(WM_THROW_THEN_RAISE);

    m_app->Run();
    closer.join();

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, L"Handler failed.");
    EXPECT_TRUE(DialogsOf(thread).empty());
    EXPECT_TRUE(IsWindowEnabled(window));
    EXPECT_EQ(ModalLoopGuard::Depth(), 0);
    EXPECT_EQ(form->dispatched, (std::vector<UINT>{WM_THROW_THEN_RAISE, WM_RAISE, WM_CLOSE_LATER}));
}

// A box whose loop a fault leaves (a path that no hook sees; played by a handler that makes a
// dialog, disables the owner as a box does, and faults).
int FaultingBox(HWND owner)
{
    alignas(4) WORD dialog[16] = {};   // a template: no controls, menu, class or title
    reinterpret_cast<DLGTEMPLATE*>(dialog)->style = WS_POPUP | WS_VISIBLE;
    HWND made = CreateDialogIndirectParamW(nullptr, reinterpret_cast<DLGTEMPLATE*>(dialog), owner,
                                           nullptr, 0);
    EXPECT_NE(made, nullptr);
    EnableWindow(owner, FALSE);
    RaiseException(CustomCode, 0, 0, nullptr);
    return IDOK;
}

// The box goes with the frames as EndDialog takes a box down (its owner enabled and active
// again), ShowMessageBox answers 0, and the fault is counted and reported a spell later.
TEST_F(ApplicationFixture, AFaultThatEscapesTheBoxsLoopTakesTheBoxDownAndIsCountedAfterIt)
{
    form->Show();
    SetActiveWindow(window);
    const DWORD thread = GetCurrentThreadId();
    int answer = -1;
    {
        ScopedMessageBoxHandler box([](HWND owner, const std::wstring&, const std::wstring&,
                                       UINT) { return FaultingBox(owner); });
        answer = ShowMessageBox(window, L"up", L"Loop", MB_OK);
    }

    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(DialogsOf(thread).empty());
    EXPECT_TRUE(IsWindowEnabled(window));
    EXPECT_EQ(GetActiveWindow(), window);
    EXPECT_EQ(ModalLoopGuard::Depth(), 0);
    std::vector<std::wstring> boxes;
    ScopedMessageBoxHandler stub([&](HWND, const std::wstring& text, const std::wstring&, UINT) {
        boxes.push_back(text);
        Post(WM_CLOSE_LATER);
        return IDOK;
    });
    m_app->Run();   // until the count has been shown
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"1 more exception occurred and was not shown."}));
}

// What a box that a fault takes down was showing is owed again, with the fault that took it
// down, and shown a spell later in a box owned by the main window, which is active again.
TEST_F(ApplicationFixture, WhatABoxThatAFaultTakesDownShowedIsOwedAgain)
{
    struct Case {
        const char* name;
        int throws;        // posted at once: the first is shown, the rest counted in its spell
        size_t faultyBox;  // the box that the fault takes down
        std::vector<std::wstring> shown;
    };
    const Case cases[] = {
        {"an exception's box", 1, 0, {L"2 more exceptions occurred and were not shown."}},
        {"a count's box", 3, 1,
         {L"Handler failed.", L"3 more exceptions occurred and were not shown."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeApplication();
        form->Show();
        SetActiveWindow(window);
        struct Box {
            std::wstring text;
            HWND owner;
            HWND active;
        };
        std::vector<Box> shown;
        size_t calls = 0;
        ScopedMessageBoxHandler boxes([&](HWND owner, const std::wstring& text,
                                          const std::wstring&, UINT) {
            if (calls++ == c.faultyBox)
                return FaultingBox(owner);
            shown.push_back({text, owner, GetActiveWindow()});
            if (shown.size() == c.shown.size())
                Post(WM_CLOSE_LATER);
            return IDOK;
        });
        for (int i = 0; i < c.throws; ++i)
            Post(WM_THROW);

        m_app->Run();

        ASSERT_EQ(shown.size(), c.shown.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].text, c.shown[i]);
            EXPECT_EQ(shown[i].owner, window);
        }
        EXPECT_EQ(shown.back().active, window);
        EXPECT_TRUE(IsWindowEnabled(window));
        EXPECT_EQ(ModalLoopGuard::Depth(), 0);
    }
}

// A modal loop that no hook sees (a library's own: it disables the main window, then gets and
// dispatches messages) and that a fault leaves: the main window is enabled again, unless it was
// disabled before the loop began.
TEST_F(ApplicationFixture, AFaultThatLeavesAModalLoopLeavesTheMainWindowAsTheLoopFoundIt)
{
    for (bool disabledBefore : {false, true}) {
        SCOPED_TRACE(disabledBefore ? "disabled before" : "enabled before");
        MakeApplication();
        form->Show();
        std::vector<std::wstring> boxes;
        ScopedMessageBoxHandler stub([&](HWND, const std::wstring& text, const std::wstring&,
                                         UINT) {
            boxes.push_back(text);
            Post(WM_CLOSE_LATER);
            return IDOK;
        });
        if (disabledBefore)
            EnableWindow(window, FALSE);
        Post(WM_OWN_LOOP);

        m_app->Run();

        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].rfind(L"External exception E0001234 at address ", 0), 0u);
        EXPECT_EQ(form->dispatched, (std::vector<UINT>{WM_OWN_LOOP, WM_RAISE, WM_CLOSE_LATER}));
        EXPECT_EQ(IsWindowEnabled(window) != FALSE, !disabledBefore);
    }
}

// Another filter hook of the thread that hands the next hook a copy of each message, as the
// system hands every hook a copy: it counts how often each message reaches it. Installed once
// the box is up, it comes first in the thread's chain.
struct CopyingFilter {
    static inline HHOOK hook = nullptr;
    static inline std::map<std::tuple<HWND, UINT, WPARAM, LPARAM, DWORD>, int> seen;

    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        MSG copy = *reinterpret_cast<MSG*>(lParam);
        ++seen[{copy.hwnd, copy.message, copy.wParam, copy.lParam, copy.time}];
        return CallNextHookEx(nullptr, code, wParam, reinterpret_cast<LPARAM>(&copy));
    }
    static int MostSeen()
    {
        int most = 0;
        for (const auto& [message, times] : seen)
            most = std::max(most, times);
        return most;
    }
};

BOOL CALLBACK FindCaptioned(HWND candidate, LPARAM param)
{
    auto* wanted = reinterpret_cast<std::pair<const wchar_t*, HWND>*>(param);
    wchar_t caption[16] = {};
    GetWindowTextW(candidate, caption, 16);
    if (std::wstring(caption) != wanted->first)
        return TRUE;
    wanted->second = candidate;
    return FALSE;
}

HWND ThreadWindowCaptioned(const wchar_t* caption)
{
    std::pair<const wchar_t*, HWND> wanted{caption, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), FindCaptioned, reinterpret_cast<LPARAM>(&wanted));
    return wanted.second;
}

// Once the launcher's box is up: hooks the copying filter, opens the window's own box when
// asked to, and presses the key on the box that is to take it next (the window's own first),
// one press per tick; it posts the window a probe at every tick.
struct KeyPresser {
    static inline UINT key = VK_RETURN;
    static inline bool inner = false;
    static inline bool innerOpened = false;
    static inline TLoopForm* form = nullptr;
    static inline std::map<HWND, int> presses;
    static inline WPARAM probes = 0;

    static void CALLBACK Tick(HWND window, UINT, UINT_PTR, DWORD)
    {
        HWND outer = ThreadWindowCaptioned(L"Loop");
        if (!outer)
            return;
        if (!CopyingFilter::hook)
            CopyingFilter::hook = SetWindowsHookExW(WH_MSGFILTER, &CopyingFilter::Hook, nullptr,
                                                    GetCurrentThreadId());
        PostMessageW(window, WM_PROBE, ++probes, 0);
        if (inner && !innerOpened) {
            innerOpened = true;
            PostMessageW(window, WM_OPEN_INNER, 0, 0);
            return;
        }
        HWND box = inner && form->innerAnswer < 0 ? ThreadWindowCaptioned(L"Inner") : outer;
        if (!box)
            return;
        if (++presses[box] > 3) {   // the keys do nothing: end it with an answer of its own
            PostMessageW(box, WM_COMMAND, IDABORT, 0);
            return;
        }
        HWND focus = GetFocus();
        HWND target = focus && (focus == box || IsChild(box, focus)) ? focus : box;
        const LPARAM scan = LPARAM(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
        PostMessageW(target, WM_KEYDOWN, key, scan | 1);
        PostMessageW(target, WM_KEYUP, key, scan | 1 | (LPARAM(3) << 30));
    }
};

// Under another filter hook that passes copies on, each message of a box's loop is handled once:
// it reaches that hook twice at most (the loop's filter call and the dialog manager's own), and
// the keys work on the launcher's box and on a box of a window's own opened under it.
TEST_F(ApplicationFixture, BoxesUnderAHookThatPassesCopiesHandleEachMessageOnceAndTakeTheirKeys)
{
    struct Case {
        const char* name;
        UINT key;
        bool inner;
        int outerAnswer;
        int innerAnswer;
    };
    const Case cases[] = {
        {"enter", VK_RETURN, false, IDOK, -1},
        {"escape", VK_ESCAPE, false, IDCANCEL, -1},
        {"enter, the window's own box under it", VK_RETURN, true, IDOK, IDYES},
        {"escape, the window's own box under it", VK_ESCAPE, true, IDCANCEL, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeApplication();
        form->Show();
        SetActiveWindow(window);
        CopyingFilter::seen.clear();
        KeyPresser::key = c.key;
        KeyPresser::inner = c.inner;
        KeyPresser::innerOpened = false;
        KeyPresser::form = form;
        KeyPresser::presses.clear();
        KeyPresser::probes = 0;
        SetTimer(window, 1, 100, &KeyPresser::Tick);

        const int answer = ShowMessageBox(window, L"outer", L"Loop", MB_OKCANCEL);

        KillTimer(window, 1);
        ASSERT_NE(CopyingFilter::hook, nullptr);
        UnhookWindowsHookEx(std::exchange(CopyingFilter::hook, nullptr));
        EXPECT_EQ(answer, c.outerAnswer);
        EXPECT_EQ(form->innerAnswer, c.innerAnswer);
        for (const auto& [box, presses] : KeyPresser::presses)
            EXPECT_EQ(presses, 1);
        EXPECT_EQ(KeyPresser::presses.size(), c.inner ? 2u : 1u);
        EXPECT_FALSE(CopyingFilter::seen.empty());
        EXPECT_LE(CopyingFilter::MostSeen(), 2);
        // each probe that came while a box was up was dispatched once
        const auto probes = std::count(form->dispatched.begin(), form->dispatched.end(), WM_PROBE);
        EXPECT_GE(probes, 1);
        EXPECT_LE(WPARAM(probes), KeyPresser::probes);
    }
}

TEST_F(ApplicationFixture, CreateFormSetsTheReferenceBeforeTheConstructorBody)
{
    EXPECT_TRUE(form->referenceSetBeforeBody);
    EXPECT_EQ(m_app->GetMainForm(), form);
    EXPECT_EQ(form->GetOwner(), m_app.get());
}

TEST_F(ApplicationFixture, CreateFormResetsTheReferenceWhenTheConstructorThrows)
{
    TFailingForm* failing = reinterpret_cast<TFailingForm*>(form);   // any non-null value

    EXPECT_THROW(m_app->CreateForm(failing), Exception);

    EXPECT_EQ(failing, nullptr);
    EXPECT_EQ(m_app->GetComponentCount(), 1);   // only the main form
    EXPECT_EQ(m_app->GetMainForm(), form);
}

TEST_F(ApplicationFixture, MainFormIsForgottenWhenItIsDestroyed)
{
    delete form;
    EXPECT_EQ(m_app->GetMainForm(), nullptr);
    EXPECT_EQ(m_app->GetComponentCount(), 0);
}

TEST_F(ApplicationFixture, MinimizeAndRestoreActOnTheMainForm)
{
    form->Show();

    m_app->Minimize();
    bool minimized = IsIconic(window);
    m_app->Restore();

    EXPECT_TRUE(minimized);
    EXPECT_FALSE(IsIconic(window));
}

TEST_F(ApplicationFixture, RunShowsTheMainFormOnlyWhenAskedTo)
{
    for (bool show : {false, true}) {
        SCOPED_TRACE(show ? "shown" : "not shown");
        m_app->SetShowMainForm(show);
        form->Hide();
        Post(WM_CLOSE_LATER);
        m_app->Run();
        EXPECT_EQ(IsWindowVisible(window) != FALSE, show);
    }
}

TEST(TApplicationTest, ExeNameAndTitleComeFromTheProgramFile)
{
    TApplication app(nullptr);
    std::wstring exe = app.GetExeName();

    ASSERT_GE(exe.size(), 14u);
    EXPECT_EQ(exe.substr(exe.size() - 14), L"\\vcl_tests.exe");
    EXPECT_EQ(app.GetTitle(), L"vcl_tests");
}

TEST(TScreenTest, WorkAreaIsThePrimaryMonitorsWorkArea)
{
    RECT area{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));

    EXPECT_EQ(Screen->GetWorkAreaWidth(), area.right - area.left);
    EXPECT_EQ(Screen->GetWorkAreaHeight(), area.bottom - area.top);
    EXPECT_GT(Screen->GetWorkAreaWidth(), 0);
}

}  // namespace
