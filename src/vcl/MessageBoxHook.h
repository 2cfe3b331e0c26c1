// Every message box of the launcher goes through ShowMessageBox, whose handler tests replace.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// Shows a message box and answers the button pressed (IDOK ...), like MessageBoxW.
using MessageBoxHandler =
    std::function<int(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags)>;

// Through the installed handler; MessageBoxW when none is installed. Either way the box is up
// for the application (ModalLoopGuard) until it closes. A box that a fault took down answers 0;
// the fault is counted by the application object.
int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags);

// Installs handler (an empty one restores MessageBoxW) and answers the one it replaces.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// Installs a handler for one scope and puts the previous one back at its end.
class ScopedMessageBoxHandler {
public:
    explicit ScopedMessageBoxHandler(MessageBoxHandler handler)
        : m_previous(SetMessageBoxHandler(std::move(handler))) {}
    ~ScopedMessageBoxHandler() { SetMessageBoxHandler(std::move(m_previous)); }
    ScopedMessageBoxHandler(const ScopedMessageBoxHandler&) = delete;
    ScopedMessageBoxHandler& operator=(const ScopedMessageBoxHandler&) = delete;

private:
    MessageBoxHandler m_previous;
};
