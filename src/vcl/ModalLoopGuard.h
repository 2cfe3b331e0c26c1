// The guard for the modal loop of a message box, which dispatches every message of the thread.
#pragma once

#include <windows.h>

// While one lives, the messages that a message box's modal loop takes for any window but the
// box itself are translated and dispatched as a turn of the application's loop does: under the
// OS exception guard, with what they raise shown in a box of its own. A fault in a hosted
// window thus never abandons the box (which would stay on screen with its owner disabled).
// Made on the GUI thread just before the box; guards nest with nested boxes.
class ModalLoopGuard {
public:
    ModalLoopGuard();
    ~ModalLoopGuard();
    ModalLoopGuard(const ModalLoopGuard&) = delete;
    ModalLoopGuard& operator=(const ModalLoopGuard&) = delete;

private:
    static LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK FilterHook(int code, WPARAM wParam, LPARAM lParam);
    bool IsBoxWindow(HWND window) const;

    ModalLoopGuard* m_outer;
    HWND m_box = nullptr;        // the first dialog made while this guard is the innermost
    HHOOK m_creationHook = nullptr;
    HHOOK m_filterHook = nullptr;
};
