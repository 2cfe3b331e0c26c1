// The replaceable message box.
#include "vcl/MessageBoxHook.h"

#include <exception>

#include "vcl/ModalLoopGuard.h"
#include "vcl/OsExceptionGuard.h"
#include "vcl/TApplication.h"

namespace {

MessageBoxHandler& Installed()
{
    static MessageBoxHandler handler;
    return handler;
}

}  // namespace

int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags)
{
    // The box's loop hands every message to the guard's hook, which handles it guarded. What
    // still escapes the loop (a path no hook sees) ends here: the guard takes the box down and
    // the fault is counted. An installed handler stands in for the box, guard and all.
    int answer = 0;
    std::exception_ptr thrown;
    auto show = [&]() noexcept {
        ModalLoopGuard guard(owner);
        try {
            const MessageBoxHandler& handler = Installed();
            answer = handler ? handler(owner, text, caption, flags)
                             : MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
        } catch (...) {
            thrown = std::current_exception();
        }
    };
    OsFault fault;
    if (!GuardedCall(show, fault) && Application)
        Application->HandleFault(fault);
    if (thrown)
        std::rethrow_exception(thrown);
    return answer;
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    MessageBoxHandler previous = std::move(Installed());
    Installed() = std::move(handler);
    return previous;
}
