// The application object's tests' fixture.
#include "LoopFixture.h"

#include <string>

TLoopForm* g_loopForm = nullptr;

TLoopForm::TLoopForm(TComponent* owner) : TForm(owner)
{
    // True only when whoever creates the form has already stored it in g_loopForm before this
    // constructor body runs.
    referenceSetBeforeBody = g_loopForm == this;
    SetBorderStyle(bsNone);
}

void TLoopForm::Dispatch(void* message)
{
    auto& m = *static_cast<TMessage*>(message);
    // Only application messages are recorded, so the system messages the form also receives don't
    // disturb the lists the tests compare.
    if (m.Msg >= WM_APP)
        dispatched.push_back(m.Msg);
    if (m.Msg == WM_THROW)
        throw Exception(L"Handler failed");
    if (m.Msg == WM_RAISE)
        RaiseException(CustomCode, 0, 0, nullptr);

    if (m.Msg == WM_THROW_THEN_RAISE) {
        // WM_RAISE is posted before the throw, so it is already waiting in the queue when handling
        // of the exception returns to the loop.
        PostMessageW(GetHandle(), WM_RAISE, 0, 0);
        throw Exception(L"Handler failed");
    }
    if (m.Msg == WM_CLOSE_LATER) {
        Close();
        return;
    }
    if (m.Msg == WM_OPEN_INNER) {
        innerAnswer = MessageBoxW(GetHandle(), L"inner", L"Inner", MB_YESNOCANCEL);
        return;
    }
    if (m.Msg == WM_OWN_LOOP) {
        // As a modal loop that the dialog manager does not run: no filter hook sees it.
        EnableWindow(GetHandle(), FALSE);
        // This loop dispatches the posted WM_RAISE itself, so the OS exception comes from inside
        // the form's own modal loop.
        PostMessageW(GetHandle(), WM_RAISE, 0, 0);
        MSG msg{};
        // The loop runs until GetMessageW returns 0 on WM_QUIT, or -1 on an error.
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        EnableWindow(GetHandle(), TRUE);
        return;
    }
    // All other messages get the form's usual handling.
    TForm::Dispatch(message);
}

namespace {

BOOL CALLBACK CollectDialog(HWND candidate, LPARAM list)
{
    // 16 characters are enough for the comparison: a longer class name comes back cut to 15
    // characters and can never equal the 6-character dialog class name.
    wchar_t name[16] = {};
    GetClassNameW(candidate, name, 16);
    if (std::wstring(name) == L"#32770")
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(candidate);
    return TRUE;
}

}  // namespace

std::vector<HWND> DialogsOf(DWORD thread)
{
    std::vector<HWND> found;
    // EnumThreadWindows visits the thread's top-level windows and passes the vector's address
    // through to CollectDialog as the LPARAM.
    EnumThreadWindows(thread, CollectDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

