// A windowed control paints itself on its canvas, then its graphic children over it.
#include <gtest/gtest.h>

#include <memory>

#include "PrintedPixels.h"
#include "vcl/TCustomControl.h"
#include "vcl/TForm.h"
#include "vcl/TGraphicControl.h"

namespace {

class TPanelLike : public TCustomControl {
public:
    explicit TPanelLike(TComponent* owner) : TCustomControl(owner) {}
    // Counts Paint calls, so the test can check the panel painted exactly once.
    int paints = 0;

protected:
    void Paint() override
    {
        ++paints;
        GetCanvas()->GetBrush()->SetColor(0x0000FF);
        GetCanvas()->FillRect(GetClientRect());
    }
};

class TDot : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;

protected:
    void Paint() override
    {
        GetCanvas()->GetBrush()->SetColor(0xFF0000);
        GetCanvas()->FillRect(TRect(0, 0, GetWidth(), GetHeight()));
    }
};

TEST(TCustomControlTest, PaintsOnItsCanvasAndThenItsGraphicChildren)
{
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    auto* panel = new TPanelLike(form.get());
    panel->SetBounds(0, 0, 30, 20);
    panel->SetParent(form.get());
    // Owned by the form but parented by the panel, so the panel is the one that paints it.
    auto* dot = new TDot(form.get());
    // At (5,5) with size 2 by 2 the dot covers pixels 5..6 on both axes.
    dot->SetBounds(5, 5, 2, 2);
    dot->SetParent(panel);

    PrintedPixels pixels(panel);

    EXPECT_EQ(panel->paints, 1);
    EXPECT_EQ(pixels.At(0, 0), COLORREF(0x0000FF));
    EXPECT_EQ(pixels.At(5, 5), COLORREF(0xFF0000));
    EXPECT_EQ(pixels.At(6, 6), COLORREF(0xFF0000));
    // (7,7) lies just past the dot, so it shows the panel's colour again.
    EXPECT_EQ(pixels.At(7, 7), COLORREF(0x0000FF));
    EXPECT_FALSE(panel->GetCanvas()->HandleAllocated());   // the paint DC was given back
}

TEST(TCustomControlTest, SwallowingTheEraseThroughWindowProcKeepsThePaintOnly)
{
    struct Swallow {
        TWndMethod old;
        int erases = 0;
        // Answers WM_ERASEBKGND itself with Result 1 and counts it, so the form's own erase never
        // runs; every other message goes to the saved handler.
        void Proc(TMessage& message)
        {
            if (message.Msg == WM_ERASEBKGND) {
                ++erases;
                message.Result = 1;
                return;
            }
            old(message);
        }
    } swallow;
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 10, 10);
    form->SetColor(0x00FF00);
    form->HandleNeeded();
    swallow.old = form->WindowProc;
    form->WindowProc = TWndMethod(&swallow, &Swallow::Proc);

    // the printing DC starts black; the form's erase would have made it green
    PrintedPixels pixels(form.get());
    // Restored as soon as printing is done, so only the printing messages pass through Swallow.
    form->WindowProc = swallow.old;

    EXPECT_EQ(swallow.erases, 1);
    EXPECT_EQ(pixels.At(3, 3), COLORREF(0x000000));
}

class TAutoPanel : public TCustomControl {
public:
    explicit TAutoPanel(TComponent* owner) : TCustomControl(owner) { SetAutoSize(true); }
    int asked = 0;

protected:
    bool CanAutoSize(int& width, int& height) override
    {
        // Counts calls, so the test can see that the constructor's SetAutoSize(true) asked
        // nothing.
        ++asked;
        width = 40;
        height = 30;
        return true;
    }
};

TEST(TCustomControlTest, AutoSizeOfAWindowedControlWaitsForItsWindow)
{
    auto form = std::make_unique<TForm>(nullptr);
    auto* panel = new TAutoPanel(form.get());
    int askedByConstructor = panel->asked;
    panel->SetBounds(1, 2, 10, 10);   // without a window the size chain still applies
    EXPECT_EQ(panel->GetBoundsRect(), Bounds(1, 2, 40, 30));

    panel->SetParent(form.get());
    form->HandleNeeded();
    panel->SetAutoSize(false);
    // With auto-size off, the window is shrunk directly to 5 by 5, and SWP_NOMOVE keeps it at
    // (1,2). Switching auto-size back on must bring it back to 40 by 30.
    SetWindowPos(panel->GetHandle(), nullptr, 0, 0, 5, 5, SWP_NOMOVE | SWP_NOZORDER);
    panel->SetAutoSize(true);

    EXPECT_EQ(askedByConstructor, 0);
    EXPECT_EQ(panel->GetBoundsRect(), Bounds(1, 2, 40, 30));
}

}  // namespace
