// The modal loop guard: a message-filter hook (called by the dialog manager before it handles
// each message of a dialog's loop) that handles the messages itself, under the guard, and a
// creation hook that learns the box's window.
#include "vcl/ModalLoopGuard.h"

#include <cwchar>
#include <utility>
#include <vector>

#include "vcl/TApplication.h"

namespace {

struct Level {
    HWND box = nullptr;     // the first dialog made while the guard lived
    HWND owner = nullptr;   // the top-level window of the box's owner
    bool ownerEnabled = false;
};

// One filter hook for the thread, however many guards nest: each level of hooks that wine
// calls within another counts against its limit of nested hook calls.
thread_local std::vector<Level> t_levels;
thread_local HHOOK t_filter = nullptr;
thread_local HHOOK t_creation = nullptr;   // while the innermost guard's box is not known
// The message that the guard itself is handing to the dialog manager: the filter call that
// comes back with it is the dialog manager's own.
thread_local const MSG* t_handing = nullptr;

bool IsDialogWindow(HWND window)
{
    wchar_t name[16] = {};
    return window && GetClassNameW(window, name, 16) && std::wcscmp(name, L"#32770") == 0;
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
    if (t_levels.empty())
        Unhook(t_filter);
    if (Application)
        Application->BoxClosed();
}

}  // namespace

ModalLoopGuard::ModalLoopGuard(HWND owner)
{
    Level level;
    level.owner = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    level.ownerEnabled = level.owner && IsWindowEnabled(level.owner);
    t_levels.push_back(level);
    if (!t_filter)
        t_filter = SetWindowsHookExW(WH_MSGFILTER, &FilterHook, nullptr, GetCurrentThreadId());
    if (!t_creation)
        t_creation = SetWindowsHookExW(WH_CBT, &CreationHook, nullptr, GetCurrentThreadId());
}

ModalLoopGuard::~ModalLoopGuard()
{
    BoxGone();
}

int ModalLoopGuard::Depth()
{
    return int(t_levels.size());
}

void ModalLoopGuard::Abandoned(int depth)
{
    while (int(t_levels.size()) > depth) {
        const Level& level = t_levels.back();
        if (level.box && IsWindow(level.box))
            DestroyWindow(level.box);
        if (level.ownerEnabled)
            EnableWindow(level.owner, TRUE);
        BoxGone();
    }
}

LRESULT CALLBACK ModalLoopGuard::CreationHook(int code, WPARAM wParam, LPARAM lParam)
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

LRESULT CALLBACK ModalLoopGuard::FilterHook(int code, WPARAM wParam, LPARAM lParam)
{
    auto* msg = reinterpret_cast<MSG*>(lParam);
    // Thread messages (a quit above all) go on to the loop, and so does the message that the
    // guard is handing to the dialog manager itself.
    if (code != MSGF_DIALOGBOX || !Application || !msg || !msg->hwnd || msg == t_handing)
        return CallNextHookEx(nullptr, code, wParam, lParam);
    MSG copy = *msg;
    const MSG* outer = std::exchange(t_handing, &copy);
    HWND root = GetAncestor(copy.hwnd, GA_ROOT);
    Application->DispatchGuarded(copy, IsDialogWindow(root) ? root : nullptr);
    t_handing = outer;
    return 1;   // handled: the loop neither translates nor dispatches it
}
