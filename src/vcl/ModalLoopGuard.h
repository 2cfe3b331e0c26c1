// The guard for the modal loop of a message box, which dispatches every message of the thread.
#pragma once

#include <windows.h>

// While one lives, what a dialog's modal loop hands to a window is handled as the loop would
// (the dialog's own handling for a window in a dialog, else translation and dispatch), but
// under the OS exception guard, with what it raises shown or counted: a fault in a hosted
// window, or in a dialog of the hosted library's, never leaves through the box's frames. Made
// on the GUI thread just before the box; guards nest with nested boxes. Each guard learns the
// dialog window its box makes first, and the box's owner, so that a box whose frames a fault
// abandoned can be taken down.
class ModalLoopGuard {
public:
    // owner: the window the box is shown for (its top-level window is disabled meanwhile).
    explicit ModalLoopGuard(HWND owner);
    ~ModalLoopGuard();
    ModalLoopGuard(const ModalLoopGuard&) = delete;
    ModalLoopGuard& operator=(const ModalLoopGuard&) = delete;

    // The guards alive on this thread: nonzero while one of its boxes is up.
    static int Depth();
    // After a fault abandoned frames (guarded calls resume here): the guards made since Depth
    // answered depth are gone without their destructors. Their boxes' windows are destroyed and
    // their owners enabled again, as closing the boxes would have done.
    static void Abandoned(int depth);

private:
    static LRESULT CALLBACK FilterHook(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam);
};
