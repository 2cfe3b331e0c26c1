// The application object: the forms it creates, the message loop with its message and idle
// events, the exception box, minimising and restoring the main form.
#pragma once

#include <windows.h>

#include <new>
#include <string>

#include "vcl/ControlTypes.h"
#include "vcl/Exception.h"
#include "vcl/ExceptionThrottle.h"
#include "vcl/ModalLoopGuard.h"
#include "vcl/OsExceptionGuard.h"
#include "vcl/TComponent.h"

class TCustomForm;

class TApplication : public TComponent {
public:
    explicit TApplication(TComponent* owner);
    ~TApplication() override;

    void Initialize() {}

    bool GetMainFormOnTaskBar() const { return m_mainFormOnTaskBar; }
    void SetMainFormOnTaskBar(bool onTaskBar) { m_mainFormOnTaskBar = onTaskBar; }
    // Off: Run does not show the main form itself.
    bool GetShowMainForm() const { return m_showMainForm; }
    void SetShowMainForm(bool show) { m_showMainForm = show; }
    TCustomForm* GetMainForm() const { return m_mainForm; }
    bool GetTerminated() const { return m_terminated; }

    // The caption of the exception box; the program's file name without extension by default.
    std::wstring GetTitle() const;
    void SetTitle(const std::wstring& title) { m_title = title; }
    // The program's full path.
    std::wstring GetExeName() const;

    // Makes a form owned by this object. reference points at the form before its constructor
    // body runs (code inside it reaches the form through it) and is null again when the
    // constructor throws. The first form made becomes the main form.
    template <typename T>
    void CreateForm(T*& reference)
    {
        void* memory = ::operator new(sizeof(T));
        reference = static_cast<T*>(memory);
        T* form = nullptr;
        try {
            form = ::new (memory) T(this);
        } catch (...) {
            reference = nullptr;
            ::operator delete(memory);
            throw;
        }
        FormCreated(form);
    }

    // The message loop, until the main form closes (or Terminate): each message goes to
    // OnMessage, then unless handled to translation and dispatch; when the queue is empty
    // OnIdle runs once and, when it leaves done set, the loop waits for the next message.
    // An exception from any of it, C++ or OS, is shown (or counted: ExceptionThrottle) and the
    // loop goes on; a count that fell due is shown before the next message.
    void Run();
    // Handles the messages in the queue now and returns.
    void ProcessMessages();
    // One turn of the loop: the next message, or the idle processing and the wait. It runs under
    // the OS exception guard (retrieving, which also runs the handlers of messages sent from
    // elsewhere, OnMessage, translation, dispatch into any window procedure); a fault abandons
    // the rest of the turn.
    void HandleMessage();
    // Handles msg as a dialog's loop does (for a window in dialog, the dialog's own handling of
    // it, IsDialogMessage; else, or where that declines it, translation and dispatch), under the
    // guard, with what it raises shown or counted. The thread's dialog loops hand their
    // messages to the program's application object here (ModalLoopGuard) while one lives.
    void DispatchGuarded(const MSG& msg, HWND dialog);
    // Ends the loop (a quit message).
    void Terminate();

    void Minimize();
    void Restore();

    // The exception box: the message (with a full stop added when it ends in neither "." nor
    // a character below it), Title as caption, OK and the stop icon.
    void ShowException(Exception* exception);
    // To be called inside a catch block: shows the exception being handled in the exception
    // box, or counts it (see ExceptionThrottle), after a mouse capture is cancelled.
    void HandleException(TObject* sender);
    // The same for an OS exception that a guard caught.
    void HandleFault(const OsFault& fault);
    // One of the application's boxes (any message box of the program's) was closed, or went
    // with the frames a fault abandoned: the quiet spell begins.
    void BoxClosed();

    TMessageEvent OnMessage;
    TIdleEvent OnIdle;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    void FormCreated(TCustomForm* form);
    bool ProcessMessage(MSG& msg);
    void Idle();
    // WaitMessage, but no longer than until the counted exceptions fall due.
    void Wait();
    // Shows exception, or counts it.
    void Report(Exception& exception);
    // An exception box with text; false when its OK was never pressed (a fault took it down).
    bool ShowBox(const std::wstring& text);
    // Shows the number of the exceptions counted when it is due.
    void ShowDueCount();
    // Runs work under the guard; a C++ exception or a fault that leaves it is shown.
    template <typename Work>
    void RunGuarded(Work work);

    bool m_mainFormOnTaskBar = false;
    bool m_showMainForm = true;
    bool m_terminated = false;
    TCustomForm* m_mainForm = nullptr;
    std::wstring m_title;
    ExceptionThrottle m_throttle;
    ModalLoopGuard::Filter m_dialogLoops;
};

// The program's application object; made before main, freed with its forms at exit.
extern TApplication* Application;

// What a window procedure does with an exception it caught: the application object shows it.
// To be called inside a catch block.
void HandleWindowException(TObject* sender);
