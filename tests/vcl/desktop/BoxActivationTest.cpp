// The application's boxes and the dialog loops under them where the active window and the focus
// matter: a box that a fault takes down gives activation back to its owner, which owns the next
// box; keys on boxes under another filter hook of the thread. Each test runs alone on a desktop.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "LoopFixture.h"
#include "vcl/MessageBoxHook.h"
#include "vcl/ModalLoopGuard.h"

namespace {

class BoxActivationTest : public ApplicationFixture {};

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
TEST_F(BoxActivationTest, AFaultThatEscapesTheBoxsLoopTakesTheBoxDownAndIsCountedAfterIt)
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
TEST_F(BoxActivationTest, WhatABoxThatAFaultTakesDownShowedIsOwedAgain)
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
TEST_F(BoxActivationTest, BoxesUnderAHookThatPassesCopiesHandleEachMessageOnceAndTakeTheirKeys)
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

}  // namespace
