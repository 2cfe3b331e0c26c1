// Form window styles, the colour key, Close and GetParentForm; painting of graphic children.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PrintedPixels.h"
#include "vcl/TApplication.h"
#include "vcl/TCustomControl.h"
#include "vcl/TForm.h"
#include "vcl/TImage.h"

namespace {

TEST(TCustomFormTest, ColourKeyedFormIsLayeredWithThatKey)
{
    struct Case {
        const char* name;
        TColor key;
        bool beforeHandle;
    };
    // The key is read back and compared with ColorToRGB of the value set, so a system colour must
    // reach the window already resolved to RGB.
    const Case cases[] = {
        {"system colour, set before the window exists", clBtnFace, true},
        {"plain colour, set on a live window", 0x00FF00, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = std::make_unique<TForm>(nullptr);
        // Only the live-window case makes the window before setting the key; the other case first
        // reaches the window through GetHandle below.
        if (!c.beforeHandle)
            form->HandleNeeded();
        form->SetTransparentColorValue(c.key);
        form->SetTransparentColor(true);
        HWND window = form->GetHandle();

        COLORREF key = 0;
        BYTE alpha = 0;
        DWORD flags = 0;
        ASSERT_NE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
        ASSERT_TRUE(GetLayeredWindowAttributes(window, &key, &alpha, &flags));
        EXPECT_EQ(key, ColorToRGB(c.key));
        EXPECT_NE(flags & LWA_COLORKEY, 0u);
    }
}

TEST(TCustomFormTest, AFormWithoutTransparentColourIsNotLayered)
{
    auto form = std::make_unique<TForm>(nullptr);
    EXPECT_EQ(GetWindowLongW(form->GetHandle(), GWL_EXSTYLE) & WS_EX_LAYERED, 0);
}

TEST(TCustomFormTest, BorderStyleAndIconsDecideTheWindowStyles)
{
    struct Case {
        const char* name;
        TFormBorderStyle border;
        TBorderIcons icons;
        DWORD styleOn, styleOff, exStyleOn;
    };
    // Every styleOn bit must be set, every styleOff bit clear and every exStyleOn bit set. An
    // empty icon set leaves out the system menu and the boxes.
    const Case cases[] = {
        {"none is a popup", bsNone, {}, WS_POPUP, WS_CAPTION | WS_SYSMENU, 0},
        {"sizeable", bsSizeable, {biSystemMenu, biMinimize, biMaximize},
         WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, WS_POPUP, 0},
        {"single without icons", bsSingle, {}, WS_CAPTION,
         WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX, 0},
        {"tool window", bsToolWindow, {biSystemMenu}, WS_CAPTION | WS_SYSMENU, 0,
         WS_EX_TOOLWINDOW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(c.border);
        form->SetBorderIcons(c.icons);
        HWND window = form->GetHandle();
        DWORD style = DWORD(GetWindowLongW(window, GWL_STYLE));
        DWORD exStyle = DWORD(GetWindowLongW(window, GWL_EXSTYLE));
        EXPECT_EQ(style & c.styleOn, c.styleOn);
        EXPECT_EQ(style & c.styleOff, 0u);
        EXPECT_EQ(exStyle & c.exStyleOn, c.exStyleOn);
        // No border style makes a form a child window.
        EXPECT_EQ(style & WS_CHILD, 0u);
    }
}

class TNoAppWindowForm : public TForm {
public:
    using TForm::TForm;

protected:
    void CreateParams(TCreateParams& params) override
    {
        TForm::CreateParams(params);
        // Runs after the base CreateParams, so it clears any WS_EX_APPWINDOW the base added.
        params.ExStyle &= ~DWORD(WS_EX_APPWINDOW);
    }
};

TEST(TCustomFormTest, MainFormOnTaskBarGivesTheMainFormItsOwnButtonAndOwnsTheOthers)
{
    // Application is global, so the test installs its own and puts the saved one back after
    // app.reset().
    TApplication* saved = Application;
    auto app = std::make_unique<TApplication>(nullptr);
    Application = app.get();
    app->SetMainFormOnTaskBar(true);
    TForm* main = nullptr;
    TForm* other = nullptr;
    TNoAppWindowForm* trimmed = nullptr;
    app->CreateForm(main);
    app->CreateForm(other);
    app->CreateForm(trimmed);

    // All window facts are read before app.reset(); the forms are not touched after it.
    HWND mainWindow = main->GetHandle();
    bool mainHasButton = GetWindowLongW(mainWindow, GWL_EXSTYLE) & WS_EX_APPWINDOW;
    HWND otherOwner = GetWindow(other->GetHandle(), GW_OWNER);
    bool otherHasButton = GetWindowLongW(other->GetHandle(), GWL_EXSTYLE) & WS_EX_APPWINDOW;
    app.reset();
    Application = saved;

    EXPECT_TRUE(mainHasButton);
    // The second form is owned by the main form's window and has no taskbar button of its own.
    EXPECT_EQ(otherOwner, mainWindow);
    EXPECT_FALSE(otherHasButton);
    (void)trimmed;
}

TEST(TCustomFormTest, DerivedCreateParamsCanDropTheTaskBarButton)
{
    TApplication* saved = Application;
    auto app = std::make_unique<TApplication>(nullptr);
    Application = app.get();
    app->SetMainFormOnTaskBar(true);
    TNoAppWindowForm* main = nullptr;
    app->CreateForm(main);

    bool hasButton = GetWindowLongW(main->GetHandle(), GWL_EXSTYLE) & WS_EX_APPWINDOW;
    bool unowned = GetWindow(main->GetHandle(), GW_OWNER) == nullptr;
    app.reset();
    Application = saved;

    EXPECT_FALSE(hasButton);
    // The derived main form keeps WS_EX_APPWINDOW cleared and has no owner window.
    EXPECT_TRUE(unowned);
}

struct Counter {
    int alive = 0;
};

class TCountedForm : public TForm {
public:
    // alive goes up on construction and down on destruction, so the test can tell whether caFree
    // really deleted the form.
    TCountedForm(TComponent* owner, Counter* counter) : TForm(owner), m_counter(counter)
    {
        ++m_counter->alive;
    }
    ~TCountedForm() override { --m_counter->alive; }

private:
    Counter* m_counter;
};

TEST(TCustomFormTest, WmCloseAsksOnCloseAndDoesWhatItAnswers)
{
    struct Case {
        const char* name;
        TCloseAction action;
        bool visible, iconic, alive;
    };
    const Case cases[] = {
        {"caNone keeps it", caNone, true, false, true},
        {"caHide hides it", caHide, false, false, true},
        {"caMinimize minimises it", caMinimize, true, true, true},
        {"caFree frees it once its messages are handled", caFree, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct Closer {
            TCloseAction answer;
            int asked = 0;
            void FormClose(TObject*, TCloseAction& action)
            {
                ++asked;
                EXPECT_EQ(action, caHide);   // the default offered
                action = answer;
            }
        } closer{c.action};
        Counter counter;
        auto* form = new TCountedForm(nullptr, &counter);
        form->SetBorderStyle(bsNone);
        form->OnClose = TCloseEvent(&closer, &Closer::FormClose);
        form->Show();
        HWND window = form->GetHandle();

        SendMessageW(window, WM_CLOSE, 0, 0);
        MSG msg;
        // Drains the queue, because under caFree the form goes only once its queued messages are
        // handled.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);

        EXPECT_EQ(closer.asked, 1);
        EXPECT_EQ(counter.alive == 1, c.alive);
        EXPECT_EQ(IsWindow(window) != FALSE, c.alive);
        // A freed form is never touched again; a live one is checked and then deleted here.
        if (c.alive) {
            EXPECT_EQ(IsWindowVisible(window) != FALSE, c.visible);
            EXPECT_EQ(IsIconic(window) != FALSE, c.iconic);
            delete form;
        }
    }
}

TEST(TCustomFormTest, GetParentFormFindsTheFormAtTheTopOfTheParents)
{
    auto form = std::make_unique<TForm>(nullptr);
    auto* panel = new TCustomControl(form.get());
    panel->SetParent(form.get());
    auto* onPanel = new TImage(form.get());
    onPanel->SetParent(panel);
    auto loose = std::make_unique<TImage>(nullptr);
    auto orphanPanel = std::make_unique<TCustomControl>(nullptr);
    auto* onOrphan = new TImage(orphanPanel.get());
    onOrphan->SetParent(orphanPanel.get());

    // onOrphan's parent is a panel that has no parent itself, so no form sits at the top and the
    // result is null.
    EXPECT_EQ(GetParentForm(onPanel), form.get());
    // A form is its own parent form, while a control with no parent, or a null pointer, gives
    // null.
    EXPECT_EQ(GetParentForm(form.get()), form.get());
    EXPECT_EQ(GetParentForm(loose.get()), nullptr);
    EXPECT_EQ(GetParentForm(onOrphan), nullptr);
    EXPECT_EQ(GetParentForm(nullptr), nullptr);
}

// Fills far beyond its own bounds: only the clip keeps the colour inside it.
class TFiller : public TGraphicControl {
public:
    TFiller(TComponent* owner, TColor color) : TGraphicControl(owner), m_color(color) {}

protected:
    void Paint() override
    {
        GetCanvas()->GetBrush()->SetColor(m_color);
        GetCanvas()->FillRect(TRect(-1000, -1000, 1000, 1000));
    }

private:
    TColor m_color;
};

TEST(TCustomFormTest, GraphicChildrenArePaintedAfterTheFormInOrderClippedToThemselves)
{
    constexpr TColor FormColor = 0x00FF00;
    constexpr TColor First = 0xFF0000;
    constexpr TColor Second = 0x0000FF;
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetColor(FormColor);
    form->SetBounds(0, 0, 100, 80);
    auto* first = new TFiller(form.get(), First);
    first->SetBounds(10, 10, 40, 30);    // 10..49, 10..39
    first->SetParent(form.get());
    auto* second = new TFiller(form.get(), Second);
    second->SetBounds(30, 20, 40, 30);   // 30..69, 20..49
    second->SetParent(form.get());
    // The hidden child covers the bottom strip, y 60..79; it is parented but invisible, so it
    // paints nothing.
    auto* hidden = new TFiller(form.get(), 0x000000);
    hidden->SetBounds(0, 60, 100, 20);
    hidden->SetVisible(false);
    hidden->SetParent(form.get());

    PrintedPixels pixels(form.get());

    struct Probe {
        const char* name;
        int x, y;
        COLORREF expected;
    };
    // (60,12) is right of first's last column 49 and above second's top 20. (15,45) is below
    // first's bottom 39 and left of second's left 30. (50,70) lies in the hidden strip.
    const Probe probes[] = {
        {"form outside both", 5, 5, FormColor},
        {"first alone", 15, 15, First},
        {"overlap: the later child on top", 35, 25, Second},
        {"second alone", 65, 45, Second},
        {"right of first, above second", 60, 12, FormColor},
        {"below first, left of second", 15, 45, FormColor},
        {"first's last column", 49, 15, First},
        {"hidden child paints nothing", 50, 70, FormColor},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(pixels.At(p.x, p.y), p.expected);
    }
}

}  // namespace
