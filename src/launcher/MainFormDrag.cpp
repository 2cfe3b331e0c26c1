// Dragging the main window by its background, with the hosted windows in the same batch.
#include "launcher/MainForm.h"

#include <vector>

#include "launcher/Lattice.h"

void TMainForm::BackgroundMouseDown(TObject*, TMouseButton button, TShiftState, int x, int y)
{
    if (button != mbLeft)
        return;
    DragX = x;
    DragY = y;
    Dragging = true;
}

// The anchor is in client coordinates, so once the window followed the pointer the offset is 0.
void TMainForm::BackgroundMouseMove(TObject*, TShiftState shift, int x, int y)
{
    if (!shift.Contains(ssLeft) || !Dragging)
        return;
    // Read before the batch opens: a broken list shows its fault in a box.
    std::vector<AppWindow> windows =
        Lattice::Instance()->ReadAppWindows(static_cast<uint32_t>(AppID));
    DeferBatch = BeginDeferWindowPos(5);
    int dx = x - DragX;
    int dy = y - DragY;
    DeferPos(GetHandle(), GetLeft() + dx, GetTop() + dy);
    for (const AppWindow& window : windows) {
        RECT rect{};
        GetWindowRect(window.Handle, &rect);
        DeferPos(window.Handle, rect.left + dx, rect.top + dy);
    }
    if (DeferBatch)   // a failed DeferWindowPos already dropped the batch
        EndDeferWindowPos(DeferBatch);
    DeferBatch = nullptr;
}

void TMainForm::BackgroundMouseUp(TObject*, TMouseButton button, TShiftState, int, int)
{
    if (button == mbLeft && Dragging)
        Dragging = false;
}

bool TMainForm::DeferPos(HWND window, int x, int y)
{
    if (!DeferBatch || !window)
        return false;
    DeferBatch = DeferWindowPos(DeferBatch, window, nullptr, x, y, 0, 0,
                                SWP_NOSIZE | SWP_NOZORDER);
    return DeferBatch != nullptr;
}
