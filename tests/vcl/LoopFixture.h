// The application object's tests' fixture: a fresh application object whose main form counts
// what its window procedure dispatches and misbehaves on request.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <vector>

#include "vcl/TApplication.h"
#include "vcl/TForm.h"

constexpr UINT WM_PROBE = WM_APP + 10;
constexpr UINT WM_THROW = WM_APP + 11;
constexpr UINT WM_CLOSE_LATER = WM_APP + 12;
constexpr UINT WM_RAISE = WM_APP + 13;              // an OS exception in the window procedure
constexpr UINT WM_THROW_THEN_RAISE = WM_APP + 14;   // posts WM_RAISE, then throws
constexpr UINT WM_OPEN_INNER = WM_APP + 15;         // a box of the window's own (a library's)
constexpr UINT WM_OWN_LOOP = WM_APP + 16;           // a modal loop of its own, which faults
constexpr DWORD CustomCode = 0xE0001234;

// Counts what its window procedure dispatches; throws on WM_THROW.
class TLoopForm : public TForm {
public:
    explicit TLoopForm(TComponent* owner);
    bool referenceSetBeforeBody = false;
    std::vector<UINT> dispatched;
    int innerAnswer = -1;

    void Dispatch(void* message) override;
};

// The fixture's form, set before its constructor body runs.
extern TLoopForm* g_loopForm;

// A fresh application object for each test, in the place of the program's own.
class ApplicationFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = Application;
        MakeApplication();
    }
    // A new application object with a new main form (a loop that ended stays terminated).
    void MakeApplication()
    {
        m_app.reset();
        m_app = std::make_unique<TApplication>(nullptr);
        Application = m_app.get();
        m_app->SetShowMainForm(false);
        m_app->CreateForm(g_loopForm);
        form = g_loopForm;
        window = form->GetHandle();
    }
    void TearDown() override
    {
        m_app.reset();
        Application = m_saved;
        g_loopForm = nullptr;
    }

    void Post(UINT msg) { PostMessageW(window, msg, 0, 0); }

    TLoopForm* form = nullptr;
    HWND window = nullptr;
    std::unique_ptr<TApplication> m_app;

private:
    TApplication* m_saved = nullptr;
};

// The dialog windows (message boxes among them) that the thread has, shown or not.
std::vector<HWND> DialogsOf(DWORD thread);
