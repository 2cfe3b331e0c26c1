// The glow label's enter and leave events from real pointer moves on a shown form. The pointer
// of the display is shared with every other test program, so this program runs under the
// "real_input" resource lock (see CMakeLists.txt) and keeps its form above other windows.
#include "gui/controls/GsLabel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "vcl/TForm.h"

namespace {

using Log = std::vector<std::string>;

void PumpPending()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Dispatches this thread's messages until done() holds. The bound only ends a wait for
// something that never comes; the caller's check then says what was missing.
void PumpUntil(const std::function<bool()>& done)
{
    const ULONGLONG giveUp = GetTickCount64() + testsupport::HangLimitMs();
    while (!done() && GetTickCount64() < giveUp) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        PumpPending();
    }
}

struct Watcher {
    Log log;
    void Entered(TObject*) { log.push_back("enter"); }
    void Left(TObject*) { log.push_back("leave"); }
};

TEST(GsLabelRealInputTest, ALabelOnAShownFormHearsThePointerComeAndGo)
{
    // away from the middle of the screen, where other programs' windows tend to appear
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const TRect place = Bounds(screenWidth - 260, screenHeight - 160, 200, 100);
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(place.Left, place.Top, place.Width(), place.Height());
    auto* label = new gs::GsLabel(form.get());
    label->SetParent(form.get());
    label->SetAutoSize(false);
    label->SetBounds(50, 30, 100, 40);
    label->SetCaption(L"Hover");
    Watcher watcher;
    label->OnMouseEnter = TNotifyEvent(&watcher, &Watcher::Entered);
    label->OnMouseLeave = TNotifyEvent(&watcher, &Watcher::Left);
    form->Show();
    HWND window = form->GetHandle();
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    PumpPending();

    const POINT beside{place.Left + 10, place.Top + 10};        // on the form, off the label
    const POINT onLabel{place.Left + 60, place.Top + 40};
    const POINT away{place.Left - 40, place.Top - 40};          // off the form
    ASSERT_EQ(WindowFromPoint(beside), window);
    ASSERT_EQ(WindowFromPoint(onLabel), window);
    ASSERT_NE(WindowFromPoint(away), window);

    SetCursorPos(beside.x, beside.y);
    SetCursorPos(onLabel.x, onLabel.y);
    PumpUntil([&] { return !watcher.log.empty(); });
    EXPECT_EQ(watcher.log, Log{"enter"});

    SetCursorPos(away.x, away.y);
    PumpUntil([&] { return watcher.log.size() >= 2; });
    EXPECT_EQ(watcher.log, (Log{"enter", "leave"}));
}

}  // namespace
