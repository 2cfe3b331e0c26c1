// The message loop, form creation, the exception box.
#include "vcl/TApplication.h"

#include <exception>
#include <memory>
#include <vector>

#include "vcl/MessageBoxHook.h"
#include "vcl/ModalLoopGuard.h"
#include "vcl/TCustomForm.h"

namespace {

constexpr ULONG StackGuarantee = 32 * 1024;

std::wstring FromAnsi(const char* text)
{
    int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (size <= 1)
        return {};
    std::wstring result(size_t(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, result.data(), size);
    result.resize(size_t(size) - 1);
    return result;
}

void CancelCapture()
{
    if (HWND capture = GetCapture())
        SendMessageW(capture, WM_CANCELMODE, 0, 0);
}

// One of the application's boxes is up on this thread.
bool BoxUp()
{
    return ModalLoopGuard::Depth() > 0;
}

// The message with a full stop added when it ends in neither "." nor a character below it.
std::wstring BoxText(const Exception& exception)
{
    std::wstring text = exception.Message;
    if (!text.empty() && text.back() > L'.')
        text += L'.';
    return text;
}

std::wstring CountText(ULONGLONG count)
{
    return std::to_wstring(count) + (count == 1 ? L" more exception occurred and was not shown."
                                                : L" more exceptions occurred and were not shown.");
}

// Frees the application object, and with it the forms it owns, when the program ends.
struct ApplicationOwner {
    ~ApplicationOwner()
    {
        delete Application;
        Application = nullptr;
    }
} g_applicationOwner;

}  // namespace

TApplication* Application = new TApplication(nullptr);

void HandleWindowException(TObject* sender)
{
    if (Application) {
        Application->HandleException(sender);
        return;
    }
    // Without an application object there is nobody to show it; it must still stop here.
}

TApplication::TApplication(TComponent* owner) : TComponent(owner)
{
    // Stack that the system keeps for raising a stack overflow on this thread, so that the
    // guard can take it and the loop go on.
    ULONG guarantee = StackGuarantee;
    SetThreadStackGuarantee(&guarantee);
}

TApplication::~TApplication()
{
    Destroying();
    DestroyComponents();   // the forms go while this object is still whole
}

std::wstring TApplication::GetExeName() const
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return std::wstring(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring TApplication::GetTitle() const
{
    if (!m_title.empty())
        return m_title;
    std::wstring name = GetExeName();
    size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos)
        name.erase(0, slash + 1);
    size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos)
        name.erase(dot);
    return name;
}

void TApplication::FormCreated(TCustomForm* form)
{
    if (!m_mainForm) {
        m_mainForm = form;
        form->FreeNotification(this);   // forgotten when freed, whoever owns it
    }
}

void TApplication::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == m_mainForm)
        m_mainForm = nullptr;
}

void TApplication::Run()
{
    if (m_mainForm && m_showMainForm)
        m_mainForm->SetVisible(true);
    while (!m_terminated)
        HandleMessage();
}

template <typename Work>
void TApplication::RunGuarded(Work work)
{
    std::exception_ptr thrown;
    auto call = [&work, &thrown]() noexcept {
        try {
            work();
        } catch (...) {
            thrown = std::current_exception();
        }
    };
    OsFault fault;
    if (!GuardedCall(call, fault)) {
        HandleFault(fault);
        return;
    }
    if (!thrown)
        return;
    try {
        std::rethrow_exception(thrown);
    } catch (...) {
        HandleException(this);
    }
}

void TApplication::HandleMessage()
{
    bool queueEmpty = false;   // stays false when the turn fails: no idle after a failure
    RunGuarded([this, &queueEmpty] {
        ShowDueCount();
        MSG msg{};
        queueEmpty = !ProcessMessage(msg);
    });
    if (queueEmpty)
        Idle();
}

void TApplication::DispatchGuarded(const MSG& msg, HWND dialog)
{
    RunGuarded([copy = msg, dialog]() mutable {
        if (dialog && ModalLoopGuard::HandToDialog(dialog, copy))
            return;
        TranslateMessage(&copy);
        DispatchMessageW(&copy);
    });
}

void TApplication::ProcessMessages()
{
    MSG msg{};
    while (ProcessMessage(msg)) {
    }
}

bool TApplication::ProcessMessage(MSG& msg)
{
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        return false;
    if (msg.message == WM_QUIT) {
        m_terminated = true;
        return true;
    }
    bool handled = false;
    OnMessage(msg, handled);
    if (!handled) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return true;
}

void TApplication::Idle()
{
    bool done = true;
    RunGuarded([this, &done] { OnIdle(this, done); });   // what it raises is shown; the wait follows
    if (done)
        RunGuarded([this] { Wait(); });
}

void TApplication::Wait()
{
    const ULONGLONG due = m_throttle.DueAt();
    const ULONGLONG now = GetTickCount64();
    if (!due || BoxUp())
        WaitMessage();
    else if (due > now)
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(due - now), QS_ALLINPUT);
    // else it is due now: the next turn shows it
}

void TApplication::Terminate()
{
    PostQuitMessage(0);
}

void TApplication::Minimize()
{
    if (m_mainForm && m_mainForm->HandleAllocated() && !IsIconic(m_mainForm->GetHandle()))
        ShowWindow(m_mainForm->GetHandle(), SW_MINIMIZE);
}

void TApplication::Restore()
{
    if (m_mainForm && m_mainForm->HandleAllocated() && IsIconic(m_mainForm->GetHandle()))
        ShowWindow(m_mainForm->GetHandle(), SW_RESTORE);
}

void TApplication::ShowException(Exception* exception)
{
    ShowBox(BoxText(*exception));
}

bool TApplication::ShowBox(const std::wstring& text)
{
    return ShowMessageBox(GetActiveWindow(), text, GetTitle(), MB_OK | MB_ICONSTOP) != 0;
}

void TApplication::HandleException(TObject*)
{
    if (!std::current_exception())
        return;
    CancelCapture();
    try {
        try {
            throw;
        } catch (Exception& exception) {
            Report(exception);
        } catch (std::exception& exception) {
            Exception shown(FromAnsi(exception.what()));
            Report(shown);
        } catch (...) {
            Exception shown(L"");
            Report(shown);
        }
    } catch (...) {
        // showing failed as well: nothing more can be done for it here
    }
}

void TApplication::HandleFault(const OsFault& fault)
{
    CancelCapture();
    try {
        Exception shown(DescribeOsFault(fault));
        Report(shown);
    } catch (...) {
        // as above
    }
}

void TApplication::Report(Exception& exception)
{
    ShowDueCount();   // what was counted before comes first
    if (m_throttle.Admit(BoxUp(), GetTickCount64()) && !ShowBox(BoxText(exception)))
        m_throttle.Count(1);   // its box went before its OK: never seen
}

void TApplication::ShowDueCount()
{
    if (!m_throttle.DueAt())
        return;
    const ULONGLONG due = m_throttle.TakeDue(BoxUp(), GetTickCount64());
    if (due && !ShowBox(CountText(due)))
        m_throttle.Count(due);   // owed again, after what took its box down
}

void TApplication::BoxClosed()
{
    m_throttle.Closed(GetTickCount64());
}
