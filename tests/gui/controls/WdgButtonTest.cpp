// Tests of the widget button: state chosen and drawn, pressed and hover repaints, alpha hit
// test, sizing by the Raised image and drawing the caption on a copy.
#include "gui/controls/WdgButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "../graphics/BitmapFixture.h"
#include "CountingOwner.h"
#include "vcl/TBitmap.h"

namespace {

using gs::GsCtrlState;

// Counts the resize reports of a widget.
struct ResizeCounter {
    int count = 0;
    // Matches the TNotifyEvent signature so it can be bound as OnResize; the sender is ignored and
    // only the number of reports matters.
    void Resized(TObject*) { ++count; }
};

// A button that records each DrawText call before drawing.
class SpyButton : public gs::WdgButton {
public:
    struct Call {
        TBitmap* bitmap;
        int32_t state;
    };
    std::vector<Call> calls;

    // Records the target and state first, then forwards to the base, so the caption is still
    // drawn; the tests compare the recorded bitmap pointer with the appearance's own bitmaps to
    // tell whether the caption went onto one of them.
    void DrawText(TBitmap* bitmap, int32_t state) override
    {
        calls.push_back({bitmap, state});
        gs::WdgButton::DrawText(bitmap, state);
    }
};

// Four distinct opaque colours, one per state image, so a single pixel read from the target shows
// which state image was drawn.
constexpr Bgra RaisedColour{0, 0, 255, 255};
constexpr Bgra SunkenColour{0, 255, 0, 255};
constexpr Bgra HoveredColour{255, 0, 0, 255};
constexpr Bgra DisabledColour{128, 128, 128, 255};
// Differs from every state colour, so pixels the button did not cover can be told apart from drawn
// ones.
constexpr Bgra Background{10, 20, 30, 255};

class WdgButtonTest : public ::testing::Test {
protected:
    // Pointing the owner at the CountingOwner lets each test count the repaint requests the button
    // makes in owner.invalidations.
    void Own(gs::WdgButton& button) { button.Owner = &owner; }

    // Opaque single-colour images for the four states the button draws.
    static void GiveFourStates(gs::WdgButton& button, int width = 20, int height = 10)
    {
        gs::GsButtonAppearance* appearance = button.GetAppearance();
        // Raised is set first; the resize test shows that a new Raised image sets Width and Height
        // to its size, so after this call the button is 20 by 10 by default.
        appearance->SetRaised(MakeBitmap(pf32bit, width, height, RaisedColour).get());
        appearance->SetSunken(MakeBitmap(pf32bit, width, height, SunkenColour).get());
        appearance->SetHovered(MakeBitmap(pf32bit, width, height, HoveredColour).get());
        appearance->SetDisabled(MakeBitmap(pf32bit, width, height, DisabledColour).get());
    }

    // Draws the button into a fresh target and answers the colour it left at (x, y).
    static Bgra DrawAndRead(gs::WdgButton& button, int x = 1, int y = 1)
    {
        // At 40 by 30 the target is larger than the default 20 by 10 button at the origin, so the
        // default read point (1, 1) falls inside the drawn image.
        auto target = MakeBitmap(pf32bit, 40, 30, Background);
        button.Paint(target.get());
        return PixelAt(target.get(), x, y);
    }

    CountingOwner owner;
    // Passed as the shift state of mouse events: left means the left button is held, as in a drag
    // back over the button; none means no button is held.
    const TShiftState left{ssLeft};
    const TShiftState none{};
};

TEST_F(WdgButtonTest, StartsRaisedUnpressedAndFollowsTheTextControlDefaults)
{
    gs::WdgButton button;
    EXPECT_EQ(button.DrawnState, GsCtrlState::Raised);
    EXPECT_FALSE(button.IsPressed());
    EXPECT_TRUE(button.TransparentHit);
    EXPECT_EQ(button.HitAlphaLimit, 40);
    EXPECT_EQ(button.Alignment, taCenter);
    EXPECT_EQ(button.Layout, tlCenter);
    // The appearance has a change handler attached, which is how new state images reach the
    // button, while the text effect starts with none.
    EXPECT_FALSE(button.GetAppearance()->OnChange.IsEmpty());
    EXPECT_TRUE(button.GetTextEffect()->OnChange.IsEmpty());
    // The size stays 0 by 0 until a Raised image is assigned.
    EXPECT_EQ(button.Width, 0);
    EXPECT_EQ(button.Height, 0);
}

TEST_F(WdgButtonTest, DrawsTheBitmapOfTheStateItChooses)
{
    struct Case {
        bool enabled, hovered, pressed;
        GsCtrlState state;
        Bgra colour;
    };
    // Disabled wins over hovered and pressed; Sunken needs both hovered and pressed, and a press
    // with the pointer off the button draws Raised.
    const Case cases[] = {
        {true, false, false, GsCtrlState::Raised, RaisedColour},
        {true, true, false, GsCtrlState::Hovered, HoveredColour},
        {true, true, true, GsCtrlState::Sunken, SunkenColour},
        {true, false, true, GsCtrlState::Raised, RaisedColour},   // pressed, pointer off
        {false, false, false, GsCtrlState::Disabled, DisabledColour},
        {false, true, false, GsCtrlState::Disabled, DisabledColour},
        {false, true, true, GsCtrlState::Disabled, DisabledColour},
        {false, false, true, GsCtrlState::Disabled, DisabledColour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << " hovered " << c.hovered
                                        << " pressed " << c.pressed);
        gs::WdgButton button;
        GiveFourStates(button);
        button.Enabled = c.enabled;
        button.Hovered = c.hovered;
        button.Pressed = c.pressed;
        // Active is a state no case expects, so a passing check proves that Paint itself stored
        // the state it chose.
        button.DrawnState = GsCtrlState::Active;   // anything the draw must overwrite

        EXPECT_EQ(DrawAndRead(button), c.colour);
        EXPECT_EQ(button.DrawnState, c.state);
    }
}

TEST_F(WdgButtonTest, DrawsTheCopyAtTheWidgetsPlaceAndLeavesTheRestOfTheTarget)
{
    gs::WdgButton button;
    button.GetAppearance()->SetRaised(MakeBitmap(pf32bit, 4, 3, RaisedColour).get());
    button.SetLeft(5);
    button.SetTop(2);
    auto target = MakeBitmap(pf32bit, 12, 8, Background);

    button.Paint(target.get());

    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 12; ++x) {
            // The 4 by 3 image placed at (5, 2) covers columns 5 to 8 and rows 2 to 4; every other
            // pixel must keep the background.
            const bool inside = x >= 5 && x < 9 && y >= 2 && y < 5;
            EXPECT_EQ(PixelAt(target.get(), x, y), inside ? RaisedColour : Background)
                << x << "," << y;
        }
    }
}

TEST_F(WdgButtonTest, CaptionGoesOnAScratchCopyInTheDrawnState)
{
    SpyButton button;
    GiveFourStates(button, 40, 20);
    gs::GsButtonAppearance* appearance = button.GetAppearance();
    // A snapshot of the hovered image, used after painting to show that drawing the caption left
    // the appearance's own bitmap unchanged.
    const std::vector<Bgra> hoveredBefore = Pixels(appearance->GetHovered());

    button.Paint(MakeBitmap(pf32bit, 40, 30, Background).get());
    // With empty Text, Paint never calls DrawText.
    EXPECT_TRUE(button.calls.empty());   // no text, no text work

    button.Text = L"WWW";
    button.Hovered = true;
    auto target = MakeBitmap(pf32bit, 40, 30, Background);
    button.Paint(target.get());

    ASSERT_EQ(button.calls.size(), 1u);
    // DrawText receives the state as a plain int32_t, so the expected enum value is cast before
    // comparing.
    EXPECT_EQ(button.calls[0].state, int32_t(GsCtrlState::Hovered));
    // The bitmap handed to DrawText matches none of the state images, so the caption is drawn on a
    // separate copy.
    for (int32_t state = 0; state < gs::GsCtrlStateCount; ++state)
        EXPECT_NE(button.calls[0].bitmap, appearance->GetBitmap(state));
    EXPECT_EQ(Pixels(appearance->GetHovered()), hoveredBefore);

    // The caption reached the target: some pixel of the button is no longer plain blue.
    int changed = 0;
    // Only the 40 by 20 button area is scanned; at least one of its pixels must differ from the
    // hovered colour for the caption to count as drawn.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) changed += PixelAt(target.get(), x, y) != HoveredColour;
    EXPECT_GT(changed, 0);
}

TEST_F(WdgButtonTest, WrappedCaptionSitsWhereItsLayoutPutsIt)
{
    // Rows of the button that the caption changed, as [first, last].
    auto changedRows = [](TTextLayout layout) {
        gs::WdgButton button;
        GiveFourStates(button, 60, 60);
        button.WordWrap = true;
        button.SetLayout(layout);
        button.Text = L"Hi";
        auto target = MakeBitmap(pf32bit, 60, 60, Background);
        button.Paint(target.get());
        // The sentinels make first greater than last when no pixel changed, which the ASSERT_LE
        // checks below catch as a caption that was never drawn.
        int first = 60, last = -1;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                if (PixelAt(target.get(), x, y) != RaisedColour) {
                    first = std::min(first, y);
                    last = std::max(last, y);
                }
        return std::pair(first, last);
    };
    const auto [topFirst, topLast] = changedRows(tlTop);
    const auto [bottomFirst, bottomLast] = changedRows(tlBottom);
    ASSERT_LE(topFirst, topLast);   // the caption was drawn at all
    ASSERT_LE(bottomFirst, bottomLast);
    // With a 60-pixel-high button, the top layout must keep every changed row above row 30 and the
    // bottom layout must keep every changed row at or below it.
    EXPECT_LT(topLast, 30);
    EXPECT_GE(bottomFirst, 30);
}

TEST_F(WdgButtonTest, AnEmptyStateBitmapDrawsNothingEvenWithText)
{
    SpyButton button;
    // No state image is set, so SetBounds gives the button its size; Paint must still leave the
    // target untouched and skip DrawText, yet record Hovered as the drawn state.
    button.SetBounds(0, 0, 10, 10);
    button.Text = L"caption";
    button.Hovered = true;
    auto target = MakeBitmap(pf32bit, 12, 12, Background);
    const std::vector<Bgra> before = Pixels(target.get());

    button.Paint(target.get());

    EXPECT_EQ(Pixels(target.get()), before);
    EXPECT_TRUE(button.calls.empty());
    EXPECT_EQ(button.DrawnState, GsCtrlState::Hovered);
}

TEST_F(WdgButtonTest, PressLeaveAndReturnWithTheButtonHeldDrawsSunkenAgain)
{
    gs::WdgButton button;
    Own(button);
    GiveFourStates(button);
    struct Step {
        const char* name;
        std::function<void()> act;
        GsCtrlState drawn;
        bool pressed;
    };
    // Leaving while held keeps the press but draws Raised; coming back with the left button held
    // draws Sunken again, and releasing over the button ends the press and draws Hovered.
    const Step steps[] = {
        {"enter", [&] { button.MouseMove(none, 5, 5); }, GsCtrlState::Hovered, false},
        {"press", [&] { button.MouseDown(mbLeft, left, 5, 5); }, GsCtrlState::Sunken, true},
        {"leave", [&] { button.MouseLeave(); }, GsCtrlState::Raised, true},
        {"return held", [&] { button.MouseMove(left, 6, 5); }, GsCtrlState::Sunken, true},
        {"release", [&] { button.MouseUp(mbLeft, none, 6, 5); }, GsCtrlState::Hovered, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Reset on each step, so every single mouse event must cause exactly one repaint request.
        owner.invalidations = 0;
        step.act();
        EXPECT_EQ(owner.invalidations, 1);
        EXPECT_EQ(button.IsPressed(), step.pressed);
        // The drawn state only changes when Paint runs, so a draw is needed before checking it.
        DrawAndRead(button);
        EXPECT_EQ(button.DrawnState, step.drawn);
    }
}

TEST_F(WdgButtonTest, HooksRepaintOnlyWhenTheStateToDrawChanges)
{
    enum Hook { Move, LeftDown, RightDown, LeftUp, RightUp, Leave };
    struct Case {
        const char* name;
        bool pressed;
        GsCtrlState drawn;
        Hook hook;
        int invalidations;
        bool pressedAfter;
        GsCtrlState drawnAfter;
    };
    const auto R = GsCtrlState::Raised, S = GsCtrlState::Sunken, H = GsCtrlState::Hovered;
    // A move invalidates only when the state it leads to (Sunken if pressed, otherwise Hovered)
    // differs from DrawnState; a left press that starts a press, a right press that ends one and
    // any release that ends one each repaint once; a leave sets Raised and repaints unless Raised
    // is already drawn.
    const Case cases[] = {
        {"move, pressed, drawn sunken", true, S, Move, 0, true, S},
        {"move, pressed, drawn hovered", true, H, Move, 1, true, H},
        {"move, not pressed, drawn hovered", false, H, Move, 0, false, H},
        {"move, not pressed, drawn raised", false, R, Move, 1, false, R},
        {"move, not pressed, drawn sunken", false, S, Move, 1, false, S},
        {"left down", false, H, LeftDown, 1, true, H},
        {"left down while pressed", true, S, LeftDown, 0, true, S},
        {"right down while pressed", true, S, RightDown, 1, false, S},
        {"right down", false, H, RightDown, 0, false, H},
        {"left up while pressed", true, S, LeftUp, 1, false, S},
        {"right up while pressed", true, S, RightUp, 1, false, S},
        {"up, not pressed", false, H, LeftUp, 0, false, H},
        {"leave, drawn sunken", true, S, Leave, 1, true, R},
        {"leave, drawn hovered", false, H, Leave, 1, false, R},
        {"leave, drawn raised", true, R, Leave, 0, true, R},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gs::WdgButton button;
        Own(button);
        // The flags are set directly so each case starts from an exact pressed and drawn
        // combination.
        button.Pressed = c.pressed;
        button.DrawnState = c.drawn;
        owner.invalidations = 0;
        switch (c.hook) {
        case Move: button.DoMouseMove(none, 1, 1); break;
        case LeftDown: button.DoMouseDown(mbLeft, left, 1, 1); break;
        case RightDown: button.DoMouseDown(mbRight, none, 1, 1); break;
        case LeftUp: button.DoMouseUp(mbLeft, none, 1, 1); break;
        case RightUp: button.DoMouseUp(mbRight, none, 1, 1); break;
        case Leave: button.DoMouseLeave(); break;
        }
        EXPECT_EQ(owner.invalidations, c.invalidations);
        EXPECT_EQ(button.Pressed, c.pressedAfter);
        EXPECT_EQ(button.DrawnState, c.drawnAfter);
    }
}

TEST_F(WdgButtonTest, SetEnabledEndsAPressAndRepaintsOnlyOnAChange)
{
    gs::WdgButton button;
    Own(button);
    GiveFourStates(button);
    button.Hovered = true;
    button.Pressed = true;

    // Disabling ends the press and repaints once; the next draw shows the disabled image.
    button.SetEnabled(false);
    EXPECT_EQ(owner.invalidations, 1);
    EXPECT_FALSE(button.IsPressed());
    EXPECT_EQ(DrawAndRead(button), DisabledColour);

    button.Pressed = true;
    button.SetEnabled(false);   // unchanged: no repaint, but the press still ends
    EXPECT_EQ(owner.invalidations, 1);
    EXPECT_FALSE(button.IsPressed());

    button.Pressed = true;
    button.SetEnabled(true);
    EXPECT_EQ(owner.invalidations, 2);
    EXPECT_FALSE(button.IsPressed());
    // Hovered is still set and Pressed was cleared, so the chosen state is Hovered rather than
    // Sunken.
    EXPECT_EQ(DrawAndRead(button), HoveredColour);   // still hovered, no longer pressed
}

TEST_F(WdgButtonTest, HitTestReadsTheAlphaOfTheBitmapLastDrawn)
{
    gs::WdgButton button;
    auto raised = MakeBitmap(pf32bit, 20, 10, {0, 0, 0, 255});
    // Row 0 of the image gets alpha 40, 41 and 0 in its first three columns to test the limit
    // exactly.
    SetPixelAt(raised.get(), 0, 0, {0, 0, 0, 40});
    SetPixelAt(raised.get(), 1, 0, {0, 0, 0, 41});
    SetPixelAt(raised.get(), 2, 0, {0, 0, 0, 0});
    button.GetAppearance()->SetRaised(raised.get());
    // The bounds are 30 by 20 at (10, 5) around a 20 by 10 image, so parent points x 10 to 29 and
    // y 5 to 14 fall on the image, while x up to 39 and y up to 24 stay inside the bounds.
    button.SetBounds(10, 5, 30, 20);   // larger than the bitmap

    struct Case {
        const char* name;
        int x, y;
        bool transparentHit;
        uint8_t limit;
        bool hit;
    };
    // A point hits only when its alpha is strictly above HitAlphaLimit (41 hits at limit 40, 40
    // misses, even 255 misses at limit 255); with TransparentHit, any point inside the bounds
    // hits, but x 40 (10 + 30) is already outside.
    const Case cases[] = {
        {"alpha at the limit", 10, 5, false, 40, false},
        {"alpha above the limit", 11, 5, false, 40, true},
        {"alpha 0", 12, 5, false, 40, false},
        {"alpha 0 with limit 0", 12, 5, false, 0, false},
        {"opaque", 15, 10, false, 40, true},
        {"opaque with limit 255", 15, 10, false, 255, false},
        {"inside the bounds, right of the bitmap", 35, 10, false, 40, false},
        {"inside the bounds, below the bitmap", 15, 18, false, 40, false},
        {"left of the bounds", 9, 5, false, 40, false},
        {"transparent hit: alpha 0", 12, 5, true, 40, true},
        {"transparent hit: beyond the bitmap", 35, 10, true, 40, true},
        {"transparent hit: the right edge", 40, 10, true, 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        button.TransparentHit = c.transparentHit;
        button.HitAlphaLimit = c.limit;
        EXPECT_EQ(button.HitTest(c.x, c.y), c.hit);
    }
}

TEST_F(WdgButtonTest, HitTestUsesTheDrawnStateNotTheNextOne)
{
    gs::WdgButton button;
    button.GetAppearance()->SetRaised(MakeBitmap(pf32bit, 10, 10, {0, 0, 0, 0}).get());
    button.GetAppearance()->SetHovered(MakeBitmap(pf32bit, 10, 10, {0, 0, 255, 255}).get());
    button.TransparentHit = false;
    // Hovered only affects the next paint; the hit test reads the image of DrawnState, which is
    // still Raised and fully transparent here.
    button.Hovered = true;   // the next draw would choose Hovered

    EXPECT_FALSE(button.HitTest(3, 3));
    DrawAndRead(button);
    EXPECT_TRUE(button.HitTest(3, 3));
    // The leave hook sets DrawnState to Raised without a paint, so the hit test switches back to
    // the transparent image at once.
    button.DoMouseLeave();   // back to Raised without a draw
    EXPECT_FALSE(button.HitTest(3, 3));
}

TEST_F(WdgButtonTest, HitTestOfA24BitOrEmptyBitmap)
{
    gs::WdgButton opaque;
    opaque.GetAppearance()->SetRaised(MakeBitmap(pf24bit, 10, 10).get());
    opaque.SetBounds(0, 0, 12, 12);
    opaque.TransparentHit = false;
    // The button is 12 by 12 but the 24-bit image is 10 by 10, so x 9 is the last column that can
    // hit.
    EXPECT_TRUE(opaque.HitTest(9, 9));     // no alpha byte: the picture counts as opaque
    EXPECT_FALSE(opaque.HitTest(10, 9));   // beyond the picture

    gs::WdgButton empty;
    empty.SetBounds(0, 0, 12, 12);
    empty.TransparentHit = false;
    // With no image there is nothing to hit unless TransparentHit is on.
    EXPECT_FALSE(empty.HitTest(1, 1));
    empty.TransparentHit = true;
    EXPECT_TRUE(empty.HitTest(1, 1));
}

TEST_F(WdgButtonTest, OnlyANewRaisedBitmapResizesTheWidget)
{
    gs::WdgButton button;
    Own(button);
    ResizeCounter resizes;
    button.OnResize = TNotifyEvent(&resizes, &ResizeCounter::Resized);
    button.SetLeft(3);
    button.SetTop(4);

    button.GetAppearance()->SetRaised(MakeBitmap(pf32bit, 60, 20).get());
    EXPECT_EQ(TRect(button.Left, button.Top, button.Width, button.Height), TRect(3, 4, 60, 20));
    // Width and Height are set one after the other, each raising its own OnResize, and no repaint
    // is requested; Left and Top stay at 3 and 4.
    EXPECT_EQ(resizes.count, 2);   // the width, then the height
    EXPECT_EQ(owner.invalidations, 0);

    button.GetAppearance()->SetSunken(MakeBitmap(pf32bit, 30, 30).get());
    button.GetAppearance()->SetHovered(MakeBitmap(pf32bit, 30, 30).get());
    EXPECT_EQ(button.Width, 60);
    EXPECT_EQ(button.Height, 20);
    EXPECT_EQ(resizes.count, 2);
    EXPECT_EQ(owner.invalidations, 0);

    // Resizing the bitmap the appearance already holds resizes the button too, not just assigning
    // a new Raised image.
    button.GetAppearance()->GetRaised()->SetSize(70, 25);   // a change of the bitmap itself
    EXPECT_EQ(button.Width, 70);
    EXPECT_EQ(button.Height, 25);
}

}  // namespace
