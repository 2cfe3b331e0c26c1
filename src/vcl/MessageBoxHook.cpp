// The replaceable message box.
#include "vcl/MessageBoxHook.h"

#include "vcl/ModalLoopGuard.h"

namespace {

MessageBoxHandler& Installed()
{
    static MessageBoxHandler handler;
    return handler;
}

}  // namespace

int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags)
{
    if (const MessageBoxHandler& handler = Installed())
        return handler(owner, text, caption, flags);
    ModalLoopGuard guard;   // the box's loop dispatches the other windows' messages guarded
    return MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    MessageBoxHandler previous = std::move(Installed());
    Installed() = std::move(handler);
    return previous;
}
