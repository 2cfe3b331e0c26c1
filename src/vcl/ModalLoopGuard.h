// The guard for the modal loop of a message box, which dispatches every message of the thread.
#pragma once

#include <windows.h>

// While one lives, what a dialog's modal loop hands to any window that is not in a dialog is
// translated and dispatched as a turn of the application's loop does: under the OS exception
// guard, with what it raises shown or counted. A fault in a hosted window thus never abandons
// the box (which would stay on screen with its owner disabled). The dialogs' own messages go
// on to their loops untouched, so a box or dialog of anybody's, opened meanwhile, still takes
// its keys. Made on the GUI thread just before the box; guards nest with nested boxes.
class ModalLoopGuard {
public:
    ModalLoopGuard();
    ~ModalLoopGuard();
    ModalLoopGuard(const ModalLoopGuard&) = delete;
    ModalLoopGuard& operator=(const ModalLoopGuard&) = delete;

    // The guards alive on this thread: nonzero while one of its boxes is up.
    static int Depth();
    // After a fault abandoned frames (guarded calls resume here): the guards made since Depth
    // answered depth are gone without their destructors; forget them.
    static void Abandoned(int depth);

private:
    static LRESULT CALLBACK FilterHook(int code, WPARAM wParam, LPARAM lParam);
};
