// The message loop, CreateForm, the exception box, minimise and restore.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "LoopFixture.h"
#include "MessageBoxes.h"
#include "vcl/MessageBoxHook.h"
#include "vcl/ModalLoopGuard.h"
#include "vcl/TApplication.h"
#include "vcl/TScreen.h"

namespace {

class TFailingForm : public TForm {
public:
    explicit TFailingForm(TComponent* owner) : TForm(owner) { throw Exception(L"no form"); }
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
