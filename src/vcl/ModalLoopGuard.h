// The guard for the dialog loops of the application's thread (its own boxes, a hosted library's
// modal dialogs and message boxes), which dispatch every message of the thread.
#pragma once

#include <windows.h>

// While the thread's filter lives, what a dialog's loop hands to a window is handled as the loop
// would (the dialog's own handling for a window in a dialog, else translation and dispatch), but
// under the OS exception guard, with what it raises shown or counted: a fault in a hosted window,
// or in a dialog of the hosted library's, never leaves through the loop's frames.
//
// A guard object stands for one of the application's boxes: made on the GUI thread just before
// the box, it learns the dialog window that its box makes first and the box's owner, so that a
// box whose frames a fault abandoned can be taken down. Guards nest with nested boxes.
class ModalLoopGuard {
public:
    // owner: the window the box is shown for (its top-level window is disabled meanwhile).
    explicit ModalLoopGuard(HWND owner);
    ~ModalLoopGuard();
    ModalLoopGuard(const ModalLoopGuard&) = delete;
    ModalLoopGuard& operator=(const ModalLoopGuard&) = delete;

    // Hooks the dialog loops of the thread that makes it until it goes (the application object
    // holds one); one hook serves every filter of a thread.
    class Filter {
    public:
        Filter();
        ~Filter();
        Filter(const Filter&) = delete;
        Filter& operator=(const Filter&) = delete;
    };

    // The boxes up on this thread: nonzero while one of them is.
    static int Depth();

    // What the thread's modal loops hold at the start of a guarded call.
    struct State {
        int depth = 0;
        HWND mainWindow = nullptr;   // the application's main form
        bool mainEnabled = false;
    };
    static State Now();
    // After a fault abandoned frames (guarded calls resume here): the boxes made since before
    // are gone without their guards' destructors; each is taken down as closing it would have
    // done (its owner enabled, then its window destroyed). A main window that a dialog loop
    // among the frames left disabled is enabled again.
    static void Abandoned(const State& before);

    // IsDialogMessageW(dialog, msg), made by the guard itself: the filter call with which the
    // dialog manager comes back for msg goes on to the dialog manager.
    static bool HandToDialog(HWND dialog, MSG& msg);
};
