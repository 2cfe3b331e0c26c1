// The modal loop guard: a message-filter hook (called by the dialog manager before it handles
// each message of a dialog's loop) that dispatches the messages of windows outside dialogs.
#include "vcl/ModalLoopGuard.h"

#include <cwchar>

#include "vcl/TApplication.h"

namespace {

// One hook for the thread, however many guards nest: each level of hooks that wine calls
// within another counts against its limit of nested hook calls.
thread_local int t_depth = 0;
thread_local HHOOK t_hook = nullptr;

bool InDialog(HWND window)
{
    HWND root = GetAncestor(window, GA_ROOT);
    wchar_t name[16] = {};
    return root && GetClassNameW(root, name, 16) && std::wcscmp(name, L"#32770") == 0;
}

void Unhook()
{
    if (t_hook)
        UnhookWindowsHookEx(t_hook);
    t_hook = nullptr;
}

}  // namespace

ModalLoopGuard::ModalLoopGuard()
{
    if (t_depth++ == 0)
        t_hook = SetWindowsHookExW(WH_MSGFILTER, &FilterHook, nullptr, GetCurrentThreadId());
}

ModalLoopGuard::~ModalLoopGuard()
{
    if (--t_depth == 0)
        Unhook();
}

int ModalLoopGuard::Depth()
{
    return t_depth;
}

void ModalLoopGuard::Abandoned(int depth)
{
    if (t_depth <= depth)
        return;
    t_depth = depth;
    if (depth == 0)
        Unhook();
}

LRESULT CALLBACK ModalLoopGuard::FilterHook(int code, WPARAM wParam, LPARAM lParam)
{
    auto* msg = reinterpret_cast<MSG*>(lParam);
    // A dialog's own messages (its keys above all) and thread messages go on to the loop, whose
    // dialog handles them as it would without the hook.
    if (code == MSGF_DIALOGBOX && Application && msg && msg->hwnd && !InDialog(msg->hwnd)) {
        Application->DispatchGuarded(*msg);
        return 1;   // handled: the loop neither translates nor dispatches it
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
