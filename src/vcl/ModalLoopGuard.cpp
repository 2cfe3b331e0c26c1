// The modal loop guard: a creation hook learns the box's window, a message-filter hook (called
// by the dialog manager before it handles each message of its loop) dispatches the others.
#include "vcl/ModalLoopGuard.h"

#include <cwchar>

#include "vcl/TApplication.h"

namespace {

thread_local ModalLoopGuard* t_innermost = nullptr;

bool IsDialogWindow(HWND window)
{
    wchar_t name[16] = {};
    return GetClassNameW(window, name, 16) && std::wcscmp(name, L"#32770") == 0;
}

}  // namespace

ModalLoopGuard::ModalLoopGuard() : m_outer(t_innermost)
{
    t_innermost = this;
    const DWORD thread = GetCurrentThreadId();
    m_creationHook = SetWindowsHookExW(WH_CBT, &CreationHook, nullptr, thread);
    m_filterHook = SetWindowsHookExW(WH_MSGFILTER, &FilterHook, nullptr, thread);
}

ModalLoopGuard::~ModalLoopGuard()
{
    if (m_filterHook)
        UnhookWindowsHookEx(m_filterHook);
    if (m_creationHook)
        UnhookWindowsHookEx(m_creationHook);
    t_innermost = m_outer;
}

bool ModalLoopGuard::IsBoxWindow(HWND window) const
{
    return !m_box || window == m_box || IsChild(m_box, window);   // unknown yet: leave it be
}

LRESULT CALLBACK ModalLoopGuard::CreationHook(int code, WPARAM wParam, LPARAM lParam)
{
    ModalLoopGuard* guard = t_innermost;
    auto window = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_CREATEWND && guard && !guard->m_box && IsDialogWindow(window))
        guard->m_box = window;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK ModalLoopGuard::FilterHook(int code, WPARAM wParam, LPARAM lParam)
{
    ModalLoopGuard* guard = t_innermost;
    auto* msg = reinterpret_cast<MSG*>(lParam);
    // Thread messages and the box's own go on to the box's loop.
    if (code == MSGF_DIALOGBOX && guard && Application && msg && msg->hwnd &&
        !guard->IsBoxWindow(msg->hwnd)) {
        Application->DispatchGuarded(*msg);
        return 1;   // handled: the loop neither translates nor dispatches it
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
