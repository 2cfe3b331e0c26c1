// The modal loop guard: a message-filter hook (called by the dialog manager before it handles
// each message of a dialog's loop) that handles the messages itself, under the guard, and a
// creation hook that learns a box's window.
#include "vcl/ModalLoopGuard.h"

#include <cwchar>
#include <vector>

#include "vcl/TApplication.h"
#include "vcl/TCustomForm.h"

namespace {

struct Level {
    HWND box = nullptr;     // the first dialog made while the guard lived
    HWND owner = nullptr;   // the top-level window of the box's owner
    bool ownerEnabled = false;
};

thread_local std::vector<Level> t_levels;
// One filter hook for the thread, however many filters: each level of hooks that wine calls
// within another counts against its limit of nested hook calls.
thread_local int t_filters = 0;
thread_local HHOOK t_filter = nullptr;
thread_local HHOOK t_creation = nullptr;   // while the innermost guard's box is not known
// The message that the guard is handing to the dialog manager, from the hand-off until the
// dialog manager's first filter call, which comes back with it. Told by its contents: the
// system hands every hook a copy of the message, and so may another hook of the thread.
thread_local MSG t_handing{};
thread_local bool t_handingArmed = false;

bool IsDialogWindow(HWND window)
{
    wchar_t name[16] = {};
    return window && GetClassNameW(window, name, 16) && std::wcscmp(name, L"#32770") == 0;
}

bool SameMessage(const MSG& a, const MSG& b)
{
    return a.hwnd == b.hwnd && a.message == b.message && a.wParam == b.wParam &&
           a.lParam == b.lParam && a.time == b.time;
}

// The dialog manager's own filter call for the message the guard handed it: taken once.
bool IsHandBack(const MSG& msg)
{
    if (!t_handingArmed || !SameMessage(msg, t_handing))
        return false;
    t_handingArmed = false;
    return true;
}

void Unhook(HHOOK& hook)
{
    if (hook)
        UnhookWindowsHookEx(hook);
    hook = nullptr;
}

// A guard went: the box it stood for is no longer up.
void BoxGone()
{
    t_levels.pop_back();
    Unhook(t_creation);
    if (Application)
        Application->BoxClosed();
}

HWND MainWindow()
{
    TCustomForm* form = Application ? Application->GetMainForm() : nullptr;
    return form && form->HandleAllocated() ? form->GetHandle() : nullptr;
}

LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam)
{
    auto window = reinterpret_cast<HWND>(wParam);
    auto* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
    if (code == HCBT_CREATEWND && !t_levels.empty() && !t_levels.back().box && create &&
        create->lpcs && !(create->lpcs->style & WS_CHILD) && IsDialogWindow(window)) {
        t_levels.back().box = window;
        LRESULT next = CallNextHookEx(nullptr, code, wParam, lParam);
        Unhook(t_creation);
        return next;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK FilterHook(int code, WPARAM wParam, LPARAM lParam)
{
    auto* msg = reinterpret_cast<MSG*>(lParam);
    // Thread messages (a quit above all) go on to the loop, and so does the message that the
    // guard is handing to the dialog manager itself.
    if (code != MSGF_DIALOGBOX || !Application || !msg || !msg->hwnd || IsHandBack(*msg))
        return CallNextHookEx(nullptr, code, wParam, lParam);
    HWND root = GetAncestor(msg->hwnd, GA_ROOT);
    Application->DispatchGuarded(*msg, IsDialogWindow(root) ? root : nullptr);   // on a copy
    return 1;   // handled: the loop neither translates nor dispatches it
}

}  // namespace

ModalLoopGuard::ModalLoopGuard(HWND owner)
{
    Level level;
    level.owner = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    level.ownerEnabled = level.owner && IsWindowEnabled(level.owner);
    t_levels.push_back(level);
    if (!t_creation)
        t_creation = SetWindowsHookExW(WH_CBT, &CreationHook, nullptr, GetCurrentThreadId());
}

ModalLoopGuard::~ModalLoopGuard()
{
    BoxGone();
}

ModalLoopGuard::Filter::Filter()
{
    if (t_filters++ == 0)
        t_filter = SetWindowsHookExW(WH_MSGFILTER, &FilterHook, nullptr, GetCurrentThreadId());
}

ModalLoopGuard::Filter::~Filter()
{
    if (--t_filters == 0)
        Unhook(t_filter);
}

int ModalLoopGuard::Depth()
{
    return int(t_levels.size());
}

ModalLoopGuard::State ModalLoopGuard::Now()
{
    State state;
    state.depth = Depth();
    state.mainWindow = MainWindow();
    state.mainEnabled = state.mainWindow && IsWindowEnabled(state.mainWindow);
    return state;
}

void ModalLoopGuard::Abandoned(const State& before)
{
    while (Depth() > before.depth) {
        // Taken off the list first: what runs below calls window procedures, which may open
        // boxes of their own or fault.
        const Level level = t_levels.back();
        BoxGone();
        // As EndDialog: the owner enabled before the box goes, so activation passes to it.
        if (level.ownerEnabled)
            EnableWindow(level.owner, TRUE);
        if (level.box && IsWindow(level.box))
            DestroyWindow(level.box);
    }
    if (before.mainEnabled && MainWindow() == before.mainWindow &&
        !IsWindowEnabled(before.mainWindow))
        EnableWindow(before.mainWindow, TRUE);
}

bool ModalLoopGuard::HandToDialog(HWND dialog, MSG& msg)
{
    // A nested hand-off happens only once the dialog manager took this one back.
    t_handing = msg;
    t_handingArmed = true;
    const bool handled = IsDialogMessageW(dialog, &msg) != FALSE;
    t_handingArmed = false;
    return handled;
}
