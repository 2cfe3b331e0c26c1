// Tests of the skinned button: its settings, sizing by the Raised picture, font and click,
// the backgrounds it paints on, its window paint through hover and press, layer drawing with
// its children, and the opacity it spreads.
#include "gui/controls/GsButton.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../../vcl/PrintedPixels.h"
#include "../Painter/LayerFixture.h"
#include "../graphics/BitmapFixture.h"
#include "gui/controls/GsButtonAppearance.h"
#include "gui/controls/GsButtonOuterGlowTextEffect.h"
#include "gui/controls/GsImage.h"
#include "gui/controls/GsLabel.h"
#include "gui/controls/GsTextMargins.h"
#include "gui/controls/GsTextRadiationEffect.h"
#include "gui/controls/GsWidget.h"
#include "vcl/MouseTracking.h"
#include "vcl/TBitmap.h"
#include "vcl/TForm.h"

namespace {

// Opaque colours of the state pictures, premultiplied as loaded pictures are.
constexpr Bgra Red{0, 0, 255, 255};
constexpr Bgra Green{0, 255, 0, 255};
constexpr Bgra Blue{255, 0, 0, 255};
constexpr Bgra Grey{128, 128, 128, 255};
constexpr Bgra Clear{0, 0, 0, 0};
constexpr Bgra Magenta{255, 0, 255, 255};

bool SameColour(Bgra a, Bgra b) { return a.b == b.b && a.g == b.g && a.r == b.r; }

// A picture whose left half is colour and whose right half is fully transparent.
std::unique_ptr<TBitmap> HalfPicture(int width, int height, Bgra colour)
{
    auto picture = MakeBitmap(pf32bit, width, height, Clear);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x) SetPixelAt(picture.get(), x, y, colour);
    return picture;
}

// Counts the repaint requests it makes itself, and lets tests run its content draw.
class CountingButton : public gs::GsButton {
public:
    explicit CountingButton(TComponent* owner) : gs::GsButton(owner) {}
    int invalidations = 0;
    void Invalidate() override
    {
        ++invalidations;
        gs::GsButton::Invalidate();
    }
};

struct Clicks {
    int count = 0;
    void Clicked(TObject*) { ++count; }
};

class GsButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 100, 60);
    }

    // A button of size width x height (from its Raised picture) at (left, top) on parent.
    gs::GsButton* AddButton(TWinControl* parent, int left, int top,
                            std::unique_ptr<TBitmap> raised)
    {
        auto* button = new gs::GsButton(form.get());
        button->SetParent(parent);
        // The appearance must keep its own copy, since raised is a local unique_ptr that frees its
        // picture when AddButton returns. Setting the Raised picture also sizes the button, so
        // only its place is set after it.
        button->GetAppearance()->SetRaised(raised.get());
        button->SetLeft(left);
        button->SetTop(top);
        return button;
    }

    std::unique_ptr<TForm> form;
    // Answers every mouse-tracking request made during a test with TRUE, so the buttons' tracking
    // calls succeed without asking the system.
    ScopedTrackMouseEventHandler noTracking{[](TRACKMOUSEEVENT&) { return TRUE; }};
};

// ---- settings and sizing ----

TEST_F(GsButtonTest, ANewButtonHoldsItsDocumentedValues)
{
    // Made with an owner but no parent or window, so these are the values straight after
    // construction.
    auto* button = new gs::GsButton(form.get());
    EXPECT_EQ(button->GetAlphaValue(), 255);
    EXPECT_EQ(button->GetHitAlphaLimit(), 40);
    EXPECT_TRUE(button->GetTransparentHit());
    EXPECT_EQ(button->GetAlignment(), taCenter);
    EXPECT_EQ(button->GetLayout(), tlCenter);
    EXPECT_FALSE(button->GetWordWrap());
    EXPECT_EQ(button->AlphaFormat, gs::gafDefined);
    EXPECT_EQ(button->ModalResult, 0);
    EXPECT_FALSE(button->ParentBackground);
    EXPECT_FALSE(button->Repeated);
    EXPECT_TRUE(button->GetAutoSize());
    EXPECT_TRUE(button->ControlStyle.Contains(csOpaque));
    // The root widget is owned by the button, not by the form.
    EXPECT_EQ(button->GetWidget()->Owner, button);
}

TEST_F(GsButtonTest, TextSettingsAreTheRootWidgetsAndDoNotRepaint)
{
    auto* button = new CountingButton(form.get());
    gs::GsTextMargins margins;
    margins.SetLeft(3);
    margins.SetBottom(4);
    // Construction may already have asked for repaints, so only the setters below are counted.
    button->invalidations = 0;

    button->SetWordWrap(true);
    button->SetAlignment(taRightJustify);
    button->SetLayout(tlBottom);
    button->SetTextMargins(&margins);
    button->SetTransparentHit(false);
    button->SetHitAlphaLimit(90);

    // None of the six setters asked the button itself to repaint.
    EXPECT_EQ(button->invalidations, 0);
    EXPECT_TRUE(button->GetWordWrap());
    EXPECT_EQ(button->GetAlignment(), taRightJustify);
    EXPECT_EQ(button->GetLayout(), tlBottom);
    EXPECT_NE(button->GetTextMargins(), &margins);   // copied into the widget's own
    EXPECT_EQ(button->GetTextMargins()->GetLeft(), 3);
    EXPECT_EQ(button->GetTextMargins()->GetBottom(), 4);
    EXPECT_FALSE(button->GetWidget()->TransparentHit);
    EXPECT_EQ(button->GetWidget()->HitAlphaLimit, 90);
}

TEST_F(GsButtonTest, TheButtonTakesTheSizeOfItsRaisedPicture)
{
    // Sizing must hold both before and after the button has a window; with a window the client
    // area is checked too.
    for (bool withWindow : {false, true}) {
        SCOPED_TRACE(withWindow ? "with a window" : "without a window");
        auto* button = new gs::GsButton(form.get());
        button->SetParent(form.get());
        button->SetBounds(7, 8, 10, 10);
        if (withWindow)
            button->HandleNeeded();

        // The temporary picture is freed at the end of this statement, so the size comes from the
        // appearance's copy.
        button->GetAppearance()->SetRaised(MakeBitmap(pf32bit, 60, 20, Red).get());

        EXPECT_EQ(button->GetBoundsRect(), Bounds(7, 8, 60, 20));
        button->SetBounds(7, 8, 30, 30);   // another size is refused; the place is not
        EXPECT_EQ(button->GetBoundsRect(), Bounds(7, 8, 60, 20));
        // Only the Raised picture decides the size; a 5 x 5 Sunken picture leaves it at 60 x 20.
        button->GetAppearance()->SetSunken(MakeBitmap(pf32bit, 5, 5, Green).get());
        EXPECT_EQ(button->GetBoundsRect(), Bounds(7, 8, 60, 20));
        if (withWindow) {
            RECT client{};
            GetClientRect(button->GetHandle(), &client);
            EXPECT_EQ(client.right, 60);
            EXPECT_EQ(client.bottom, 20);
        }
        // Deleted on each pass so the second run starts from a new button.
        delete button;
    }
}

TEST_F(GsButtonTest, EveryFontChangeReachesTheRaisedTextEffect)
{
    auto* button = new gs::GsButton(form.get());
    TFont* font = button->GetFont();
    // Taken once before the changes, so each change below must reach this same font object.
    TFont* raised = button->GetTextEffect()->GetRaised()->GetFont();

    font->SetName(L"Courier New");
    EXPECT_EQ(raised->GetName(), L"Courier New");
    font->SetHeight(-21);
    EXPECT_EQ(raised->GetHeight(), -21);
    font->SetColor(0x123456);
    EXPECT_EQ(raised->GetColor(), TColor(0x123456));
    EXPECT_NE(raised, font);   // a copy, not the control's font
}

TEST_F(GsButtonTest, AClickGivesTheFormTheModalResultAndFiresOnClickOnce)
{
    // The form's result is preset to 7, so the case 0 shows that a button with no result still
    // writes 0 over it.
    for (TModalResult result : {0, 2}) {
        SCOPED_TRACE(result);
        auto* panel = new TWinControl(form.get());   // the form is found above any panel
        panel->SetParent(form.get());
        panel->SetBounds(0, 0, 50, 50);
        // A 20 x 10 button at (5, 5) in the panel; the point (3, 3) used below lies inside it.
        gs::GsButton* button = AddButton(panel, 5, 5, MakeBitmap(pf32bit, 20, 10, Red));
        Clicks clicks;
        button->OnClick = TNotifyEvent(&clicks, &Clicks::Clicked);
        button->ModalResult = result;
        form->SetModalResult(7);

        // A down and an up at the same point inside the button make one click.
        SendMessageW(button->GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        SendMessageW(button->GetHandle(), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));

        EXPECT_EQ(form->GetModalResult(), result);
        EXPECT_EQ(clicks.count, 1);
        delete panel;
    }
}

TEST_F(GsButtonTest, TheSameBackgroundAgainDoesNotRepaint)
{
    auto* button = new CountingButton(form.get());
    // Two distinct bitmaps of the same size and content: whether a repaint happens depends on
    // which object is set, not on its pixels.
    auto first = MakeBitmap(pf24bit, 4, 4);
    auto second = MakeBitmap(pf24bit, 4, 4);
    button->SetInputBkgnd(first.get());
    button->invalidations = 0;

    // Setting the pointer that is already held asks for no repaint.
    button->SetInputBkgnd(first.get());
    EXPECT_EQ(button->invalidations, 0);
    button->SetInputBkgnd(second.get());
    EXPECT_EQ(button->invalidations, 1);
    EXPECT_EQ(button->GetInputBkgnd(), second.get());
}

TEST_F(GsButtonTest, AssigningAnAppearanceCopiesItsSixPictures)
{
    auto* button = new gs::GsButton(form.get());
    // Made with an empty change event; it lives only until the reset below, so every check after
    // that reads the button's copies.
    auto other = std::make_unique<gs::GsButtonAppearance>(gs::GsAppearanceChangeEvent());
    // Each state gets a different width, 10 + state, so a picture copied under the wrong state
    // would show.
    for (int state = 0; state < 6; ++state)
        other->SetBitmap(state, MakeBitmap(pf32bit, 10 + state, 4, Green).get());

    button->SetAppearance(other.get());
    other.reset();

    for (int state = 0; state < 6; ++state) {
        SCOPED_TRACE(state);
        TBitmap* own = button->GetAppearance()->GetBitmap(state);
        EXPECT_EQ(own->GetWidth(), 10 + state);
        EXPECT_TRUE(SameColour(PixelAt(own, 0, 0), Green));
    }
    // State 0 is the Raised picture: its width 10 + 0 becomes the button's width.
    EXPECT_EQ(button->GetWidth(), 10);   // sized by the copied Raised picture
}

// ---- backgrounds and the window paint ----

TEST_F(GsButtonTest, TheContentIsDrawnOverTheBackgroundThatTheSettingsChoose)
{
    auto background = MakeBitmap(pf24bit, 40, 30);
    // The checks below compare exact pixels at shifted places, so they depend on the background's
    // pixels differing from one place to another.
    FillDistinct(background.get());
    struct Case {
        const char* name;
        bool parentBackground, parentIsButton, inputBkgnd;
        int sourceX, sourceY;   // where the expected background comes from; -1: unchanged
    };
    // Each expected pixel is the background at (sourceX + x, sourceY + y): the button's own place
    // (5, 3), or through the outer button at (2, 1) the sum (7, 4). With a skinned parent and
    // ParentBackground the parent's rendering wins even over the button's own shared picture;
    // without a skinned parent, ParentBackground falls back to that picture.
    const Case cases[] = {
        {"no background", false, false, false, -1, -1},
        {"shared picture at the button's place", false, false, true, 5, 3},
        {"parent button's rendering", true, true, false, 2 + 5, 1 + 3},
        {"parent background without a skinned parent", true, false, true, 5, 3},
        {"parent background before the shared picture", true, true, true, 2 + 5, 1 + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWinControl* parent = form.get();
        if (c.parentIsButton) {
            // a transparent parent at (2, 1) over the same picture: it shows the picture
            gs::GsButton* outer = AddButton(form.get(), 2, 1, MakeBitmap(pf32bit, 30, 20, Clear));
            outer->SetInputBkgnd(background.get());
            parent = outer;
        }
        // Columns 0 and 1 are red and columns 2 and 3 transparent, so only columns 2 and 3 are
        // checked against the background.
        gs::GsButton* button = AddButton(parent, 5, 3, HalfPicture(4, 4, Red));
        button->ParentBackground = c.parentBackground;
        if (c.inputBkgnd)
            button->SetInputBkgnd(background.get());
        // Magenta marks pixels nothing was drawn on; the no-background case expects it to remain.
        auto target = MakeBitmap(pf32bit, 4, 4, Magenta);

        button->RenderTo(target.get());

        EXPECT_TRUE(SameColour(PixelAt(target.get(), 1, 1), Red));   // the picture's half
        for (int y = 0; y < 4; ++y) {
            for (int x = 2; x < 4; ++x) {
                SCOPED_TRACE(testing::Message() << "at " << x << "," << y);
                // For example, in the parent-button cases the target pixel (2, 0) must match
                // background (9, 4).
                Bgra expected = c.sourceX < 0
                    ? Magenta : PixelAt(background.get(), c.sourceX + x, c.sourceY + y);
                EXPECT_TRUE(SameColour(PixelAt(target.get(), x, y), expected));
            }
        }
        // Deletes the outer button when there is one, otherwise the button itself.
        delete (c.parentIsButton ? static_cast<TControl*>(parent) : button);
    }
}

TEST_F(GsButtonTest, TheWindowShowsThePictureOfTheStateOverTheSharedBackground)
{
    auto background = MakeBitmap(pf24bit, 40, 30);
    FillDistinct(background.get());
    gs::GsButton* button = AddButton(form.get(), 5, 3, HalfPicture(4, 4, Red));
    gs::GsButtonAppearance* appearance = button->GetAppearance();
    appearance->SetHovered(HalfPicture(4, 4, Blue).get());
    appearance->SetSunken(HalfPicture(4, 4, Green).get());
    button->SetInputBkgnd(background.get());
    HWND window = button->GetHandle();

    struct Step { const char* name; UINT msg; WPARAM keys; Bgra shown; };
    // Hovered alone shows Hovered, hovered and pressed shows Sunken, and pressed without the
    // pointer shows Raised. After the release the pointer is still over the button, so it shows
    // Blue.
    const Step steps[] = {
        {"at rest", 0, 0, Red},
        {"pointer over it", WM_MOUSEMOVE, 0, Blue},
        {"pressed", WM_LBUTTONDOWN, MK_LBUTTON, Green},
        {"pointer gone, still pressed", WM_MOUSELEAVE, MK_LBUTTON, Red},
        {"back over it, still pressed", WM_MOUSEMOVE, MK_LBUTTON, Green},
        {"released", WM_LBUTTONUP, 0, Blue},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The first step sends nothing and checks the resting paint.
        if (step.msg)
            SendMessageW(window, step.msg, step.keys, MAKELPARAM(1, 1));
        // Takes what the button's window paints for the state now in force.
        PrintedPixels pixels(button);
        const Bgra shown = step.shown;
        // The Bgra channels are put back into COLORREF order through RGB.
        EXPECT_EQ(pixels.At(0, 0), RGB(shown.r, shown.g, shown.b));
        // The transparent pixel at column 3, row 2 shows the shared background at the button's
        // place (5, 3) plus (3, 2), that is (8, 5).
        const Bgra under = PixelAt(background.get(), 5 + 3, 3 + 2);
        EXPECT_EQ(pixels.At(3, 2), RGB(under.r, under.g, under.b));
    }
}

// The launcher's caption buttons: pressed, then a popup, a message box or another application
// takes the capture; back over the button with no button held it must not look pressed.
TEST_F(GsButtonTest, OnceAnotherWindowTookTheCaptureTheButtonNoLongerLooksPressed)
{
    gs::GsButton* button = AddButton(form.get(), 0, 0, MakeBitmap(pf32bit, 4, 4, Red));
    button->GetAppearance()->SetSunken(MakeBitmap(pf32bit, 4, 4, Green).get());
    HWND window = button->GetHandle();
    // The move first makes the button hovered, so the press below starts over it.
    SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
    ASSERT_EQ(PrintedPixels(button).At(0, 0), RGB(0, 255, 0));   // Sunken while pressed

    // The form takes the capture and then gives it up, which leaves the button's press with no
    // release to end it.
    SetCapture(form->GetHandle());
    ReleaseCapture();
    SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));   // back over it, nothing held

    EXPECT_EQ(PrintedPixels(button).At(0, 0), RGB(255, 0, 0));   // Raised: no Hovered picture
}

// Run alone in a child process by the test below, since a broken blend contract ends the
// program: a picture that is not 32-bit has no alpha channel and is drawn opaque.
TEST(GsButtonPictureTest, DISABLED_PicturesWithoutAnAlphaChannelAreDrawnOpaque)
{
    // This test has no fixture, so it installs its own tracking handler for the run in the child
    // process.
    ScopedTrackMouseEventHandler noTracking{[](TRACKMOUSEEVENT&) { return TRUE; }};
    for (TPixelFormat format : {pf24bit, pfDevice}) {
        SCOPED_TRACE(format == pf24bit ? "24-bit" : "device format");
        auto form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 40, 30);
        auto* button = new gs::GsButton(form.get());
        button->SetParent(form.get());
        // a device-format picture's fourth bytes are 0: no alpha to go by
        button->GetAppearance()->SetRaised(MakeBitmap(format, 6, 4, {0, 0, 255, 0}).get());
        // Sets the place (3, 2); the size 6 x 4 matches the picture's.
        button->SetBounds(3, 2, 6, 4);

        PrintedPixels painted(button);
        // Red although the picture's alpha bytes are all 0: both corners of the 6 x 4 picture are
        // drawn opaque.
        EXPECT_EQ(painted.At(0, 0), RGB(255, 0, 0));
        EXPECT_EQ(painted.At(5, 3), RGB(255, 0, 0));

        auto rendered = MakeBitmap(pf32bit, 6, 4, Blue);
        button->RenderTo(rendered.get());
        // Drawn over a blue target, the pixel is exactly Red, alpha included.
        EXPECT_EQ(PixelAt(rendered.get(), 5, 3), Red);

        // On a 12 x 8 clear layer the button covers x 3 to 8 and y 2 to 5, so (9, 5), just right
        // of it, must stay Clear.
        auto layer = MakeBitmap(pf32bit, 12, 8, Clear);
        button->DrawOnLayer(layer.get(), false, false);
        EXPECT_EQ(PixelAt(layer.get(), 3, 2), Red);
        EXPECT_EQ(PixelAt(layer.get(), 8, 5), Red);
        EXPECT_EQ(PixelAt(layer.get(), 9, 5), Clear);
    }
}

TEST(GsButtonPictureTest, APictureWithoutAnAlphaChannelPaintsWithoutEndingTheProgram)
{
    // Runs the disabled test by its full name in a child process, where a contract that ends the
    // program cannot end this one.
    const testsupport::ChildResult result = layers::RunTestInChild(
        "GsButtonPictureTest.DISABLED_PicturesWithoutAnAlphaChannelAreDrawnOpaque");
    ASSERT_TRUE(result.started);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0u);   // 3: a contract ended it; 1: a check above failed
    // No output line may name the check that the layer's format is 32-bit.
    EXPECT_FALSE(layers::SawLineWith(result, {"layer->PixelFormat == pf32bit"}));
}

TEST_F(GsButtonTest, TheCaptionIsDrawnWithTheCurrentText)
{
    gs::GsButton* button = AddButton(form.get(), 0, 0, MakeBitmap(pf32bit, 60, 20, Grey));
    button->GetFont()->SetColor(clWhite);
    button->GetFont()->SetHeight(-16);
    auto target = MakeBitmap(pf32bit, 60, 20);

    // An empty caption gives the baseline pixels; the same target is then drawn again with text.
    button->SetCaption(L"");
    button->RenderTo(target.get());
    const std::vector<Bgra> plain = Pixels(target.get());
    button->SetCaption(L"OK");
    button->RenderTo(target.get());

    EXPECT_EQ(button->GetWidget()->Text, L"OK");
    // Only a difference is checked, not the text's pixels themselves.
    EXPECT_NE(Pixels(target.get()), plain);
}

// ---- layers ----

class GsButtonLayerTest : public GsButtonTest {
protected:
    void SetUp() override
    {
        GsButtonTest::SetUp();
        // A fresh 40 x 30 fully transparent layer for each test; tests that loop make their own
        // for each case.
        layer = MakeBitmap(pf32bit, 40, 30, Clear);
    }
    Bgra At(int x, int y) { return PixelAt(layer.get(), x, y); }
    std::unique_ptr<TBitmap> layer;
};

TEST_F(GsButtonLayerTest, AnInvisibleButtonIsDrawnOnlyWhenForced)
{
    struct Case { const char* name; bool visible, force, drawn; };
    const Case cases[] = {
        {"visible", true, false, true},
        {"hidden", false, false, false},
        {"hidden, forced", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layer = MakeBitmap(pf32bit, 40, 30, Clear);
        // At (5, 3) a 4 x 4 button covers x 5 to 8 and y 3 to 6; (9, 6) and (4, 3) lie just
        // outside it.
        gs::GsButton* button = AddButton(form.get(), 5, 3, MakeBitmap(pf32bit, 4, 4, Red));
        button->SetVisible(c.visible);

        // Drawn without children and with force set by the case; force is what lets the hidden
        // button draw.
        button->DrawOnLayer(layer.get(), false, c.force);

        EXPECT_EQ(At(5, 3), c.drawn ? Red : Clear);
        EXPECT_EQ(At(8, 6), c.drawn ? Red : Clear);
        EXPECT_EQ(At(9, 6), Clear);
        EXPECT_EQ(At(4, 3), Clear);
        delete button;
    }
}

TEST_F(GsButtonLayerTest, ChildrenAreDrawnInOrderInsideTheirParentAndHiddenOnesSkipped)
{
    // Covers layer x and y 10 to 19. Each child's place below is relative to it, so the child at
    // (1, 1) lands at layer (11, 11).
    gs::GsButton* outer = AddButton(form.get(), 10, 10, MakeBitmap(pf32bit, 10, 10, Blue));
    AddButton(outer, 1, 1, MakeBitmap(pf32bit, 2, 2, Green));
    gs::GsButton* hidden = AddButton(outer, 4, 4, MakeBitmap(pf32bit, 2, 2, Red));
    hidden->SetVisible(false);
    // At (8, 8) with size 4 x 4 it would cover layer 18 to 21, but only 18 and 19 lie inside the
    // parent.
    AddButton(outer, 8, 8, MakeBitmap(pf32bit, 4, 4, Green));   // reaches past the parent
    auto* image = new gs::GsImage(form.get());
    image->SetParent(outer);
    image->GetPicture()->Assign(MakeBitmap(pf32bit, 2, 2, Grey).get());
    image->SetBounds(6, 1, 2, 2);

    // true draws the children after their parent; the image child shows that children which are
    // not buttons are drawn too.
    outer->DrawOnLayer(layer.get(), true, false);

    EXPECT_EQ(At(10, 10), Blue);
    EXPECT_EQ(At(11, 11), Green);
    EXPECT_EQ(At(14, 14), Blue);     // the hidden child
    EXPECT_EQ(At(16, 11), Grey);     // the image child
    EXPECT_EQ(At(19, 19), Green);    // the last child, over its parent
    EXPECT_EQ(At(20, 20), Clear);    // ... but clipped to it
    // (20, 18) is outside the parent on x alone, in a row the last child reaches, so the clip
    // holds on that axis by itself.
    EXPECT_EQ(At(20, 18), Clear);

    layer = MakeBitmap(pf32bit, 40, 30, Clear);
    outer->DrawOnLayer(layer.get(), false, false);   // without the children
    EXPECT_EQ(At(11, 11), Blue);
}

TEST_F(GsButtonLayerTest, TheLayersClipAndOriginAreGivenBack)
{
    gs::GsButton* button = AddButton(form.get(), 5, 3, MakeBitmap(pf32bit, 4, 4, Red));
    // The layer's DC gets an origin of (2, 1) and a clip from x 0 to 9, both in force before the
    // draw.
    HDC dc = layer->GetCanvas()->GetHandle();
    SetViewportOrgEx(dc, 2, 1, nullptr);
    UniqueRegion clip(CreateRectRgn(0, 0, 9, 30));
    SelectClipRgn(dc, clip.Get());

    // With the origin added, the button at (5, 3) lands at (7, 4) to (10, 7); the clip's right
    // edge at 9 is exclusive, so (9, 4) stays Clear.
    button->DrawOnLayer(layer.get(), true, false);

    POINT origin{};
    GetViewportOrgEx(dc, &origin);
    EXPECT_EQ(origin.x, 2);
    EXPECT_EQ(origin.y, 1);
    UniqueRegion after(CreateRectRgn(0, 0, 0, 0));
    // GetClipRgn returns 1 only when a clip region is selected, so the draw must have left one in
    // place.
    ASSERT_EQ(GetClipRgn(dc, after.Get()), 1);
    EXPECT_TRUE(EqualRgn(after.Get(), clip.Get()));
    // drawn at the origin's offset and inside the clip that was there
    EXPECT_EQ(At(7, 4), Red);
    EXPECT_EQ(At(8, 7), Red);
    EXPECT_EQ(At(9, 4), Clear);
}

TEST_F(GsButtonLayerTest, TheOpacityReachesOnlyTheVisibleChildren)
{
    gs::GsButton* outer = AddButton(form.get(), 0, 0, MakeBitmap(pf32bit, 20, 20, Blue));
    gs::GsButton* inner = AddButton(outer, 1, 1, MakeBitmap(pf32bit, 8, 8, Green));
    // A grandchild: the opacity must be passed on through inner.
    gs::GsButton* innerChild = AddButton(inner, 1, 1, MakeBitmap(pf32bit, 2, 2, Red));
    auto* shown = new gs::GsImage(form.get());
    shown->SetParent(outer);
    auto* hidden = new gs::GsImage(form.get());
    hidden->SetParent(outer);
    hidden->SetVisible(false);
    gs::GsButton* hiddenButton = AddButton(outer, 10, 10, MakeBitmap(pf32bit, 2, 2, Red));
    hiddenButton->SetVisible(false);
    auto* label = new gs::GsLabel(form.get());
    label->SetParent(outer);
    auto* hiddenLabel = new gs::GsLabel(form.get());
    hiddenLabel->SetParent(outer);
    hiddenLabel->SetVisible(false);

    // Set only on the outer button; every other value is read back afterwards.
    outer->SetAlphaValue(128);

    EXPECT_EQ(outer->GetAlphaValue(), 128);
    EXPECT_EQ(inner->GetAlphaValue(), 128);
    EXPECT_EQ(innerChild->GetAlphaValue(), 128);   // passed on down the tree
    EXPECT_EQ(shown->GetAlphaValue(), 128);
    // The hidden children keep the default 255.
    EXPECT_EQ(hidden->GetAlphaValue(), 255);
    EXPECT_EQ(hiddenButton->GetAlphaValue(), 255);
    EXPECT_EQ(label->AlphaValue, 128);
    EXPECT_EQ(hiddenLabel->AlphaValue, 255);
}

TEST_F(GsButtonLayerTest, AVisibleLabelChildIsDrawnOnTheLayerAndAHiddenOneIsNot)
{
    // Larger than the fixture's layer, so the 70 x 30 button at (2, 2) fits.
    layer = MakeBitmap(pf32bit, 80, 40, Clear);
    gs::GsButton* outer = AddButton(form.get(), 2, 2, MakeBitmap(pf32bit, 70, 30, Grey));
    auto* shown = new gs::GsLabel(form.get());
    shown->SetParent(outer);
    shown->GetFont()->SetColor(clWhite);
    shown->SetCaption(L"W");
    shown->SetBounds(4, 4, 20, 20);
    auto* hidden = new gs::GsLabel(form.get());
    hidden->SetParent(outer);
    hidden->GetFont()->SetColor(clWhite);
    hidden->SetCaption(L"W");
    hidden->SetBounds(40, 4, 20, 20);
    hidden->SetVisible(false);

    outer->DrawOnLayer(layer.get(), true, false);

    // the label's caption lies within its bounds, which sit at the button's corner
    auto changed = [&](int left) {
        // Counts the pixels inside a label's 20 x 20 box that are no longer the button's Grey.
        // left is the label's place inside the button, so the box starts at layer x 2 + left and y
        // 6.
        int count = 0;
        for (int y = 2 + 4; y < 2 + 4 + 20; ++y)
            for (int x = 2 + left; x < 2 + left + 20; ++x) count += !(At(x, y) == Grey);
        return count;
    };
    EXPECT_GT(changed(4), 0);
    // The hidden label's box, starting at layer x 42, stays plain Grey.
    EXPECT_EQ(changed(40), 0);
}

}  // namespace
