/*
 * Checks a per-state set of glow text effects. Raised exists from the start, and the other five
 * states are made lazily the first time their getter, their setter or GetPainter with state 1 to 5
 * is called. Sunken is made from Raised's font alone, with fixed offsets, and reports twice. The
 * other four are full copies of Raised as it stands at that moment, reported once, with Disabled's
 * font colour switched to clGrayText. Any change to any state's effect reaches OnChange with the
 * text effect as sender.
 */
#include "gui/controls/GsButtonOuterGlowTextEffect.h"

#include <gtest/gtest.h>

#include <vector>

#include "gui/controls/GsTextMargins.h"
#include "vcl/Exception.h"

namespace {

using gs::GsButtonOuterGlowTextEffect;
using gs::GsCtrlState;
using gs::GsTextRadiationEffect;

struct Reports {
    void Record(TObject* sender) { senders.push_back(sender); }
    // Binds Record to this object as an OnChange handler.
    TNotifyEvent Event() { return {this, &Reports::Record}; }
    std::vector<TObject*> senders;
};

// Every state except Raised, which always exists.
constexpr GsCtrlState OtherStates[] = {GsCtrlState::Sunken, GsCtrlState::Hovered,
                                       GsCtrlState::Disabled, GsCtrlState::Focused,
                                       GsCtrlState::Active};

// Counts how many of the five lazy states have been made; HasEffect must not make one, since the
// first test expects 0 after calling this.
int MadeStates(const GsButtonOuterGlowTextEffect& effect)
{
    int made = 0;
    for (GsCtrlState state : OtherStates) made += effect.HasEffect(state) ? 1 : 0;
    return made;
}

// A text effect whose Raised effect holds values other than the defaults.
struct Styled {
    // Raised is styled before OnChange is attached, so each test starts with no reports.
    Styled()
    {
        GsTextRadiationEffect* raised = effect.GetRaised();
        raised->SetOpacity(90);
        raised->SetRadius(3);
        raised->SetSpread(20);
        raised->SetColor(clTeal);
        raised->SetOffsetX(1);
        raised->GetFont()->SetName(L"Courier New");
        raised->GetFont()->SetHeight(-19);
        raised->GetFont()->SetColor(clMaroon);
        effect.OnChange = reports.Event();
    }
    Reports reports;
    GsButtonOuterGlowTextEffect effect;
};

TEST(GsButtonOuterGlowTextEffectTest, OnlyRaisedExistsAtFirstAndMakingItReportsNothing)
{
    GsButtonOuterGlowTextEffect effect;
    EXPECT_TRUE(effect.OnChange.IsEmpty());
    EXPECT_TRUE(effect.HasEffect(GsCtrlState::Raised));
    EXPECT_EQ(MadeStates(effect), 0);
    // State 0 gets Raised's own painter.
    EXPECT_EQ(effect.GetPainter(0), effect.GetRaised()->GetPainter());
}

TEST(GsButtonOuterGlowTextEffectTest, SunkenIsMadeFromRaisedsFontWithOffsetsTwoAndReportsTwice)
{
    Styled styled;
    // Asking for the painter of state 1 makes Sunken.
    TTextPainter* painter = styled.effect.GetPainter(1);

    GsTextRadiationEffect* sunken = styled.effect.GetSunken();
    EXPECT_EQ(painter, sunken->GetPainter());
    EXPECT_EQ(sunken->GetOffsetX(), 2);
    EXPECT_EQ(sunken->GetOffsetY(), 2);
    EXPECT_EQ(sunken->GetOpacity(), 255);   // nothing else of Raised is taken
    EXPECT_EQ(sunken->GetRadius(), 0u);
    EXPECT_EQ(sunken->GetSpread(), 0);
    EXPECT_EQ(sunken->GetColor(), TColor(0xBFFFFF));
    EXPECT_EQ(sunken->GetFont()->GetName(), L"Courier New");
    EXPECT_EQ(sunken->GetFont()->GetHeight(), -19);
    EXPECT_EQ(sunken->GetFont()->GetColor(), clMaroon);
    EXPECT_EQ(styled.reports.senders,
              (std::vector<TObject*>(2, &styled.effect)));   // the text effect is the sender
    EXPECT_EQ(MadeStates(styled.effect), 1);
}

TEST(GsButtonOuterGlowTextEffectTest, CopiesOfRaisedAreSnapshotsMadeOnFirstUse)
{
    struct Case {
        const char* name;
        GsCtrlState state;
        GsTextRadiationEffect* (GsButtonOuterGlowTextEffect::*get)();
        TColor fontColor;   // what the copy's font colour starts as
    };
    const Case cases[] = {
        {"Hovered", GsCtrlState::Hovered, &GsButtonOuterGlowTextEffect::GetHovered, clMaroon},
        {"Focused", GsCtrlState::Focused, &GsButtonOuterGlowTextEffect::GetFocused, clMaroon},
        {"Active", GsCtrlState::Active, &GsButtonOuterGlowTextEffect::GetActive, clMaroon},
        {"Disabled", GsCtrlState::Disabled, &GsButtonOuterGlowTextEffect::GetDisabled,
         clGrayText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Styled styled;
        // The first call makes this state's copy.
        GsTextRadiationEffect* copy = (styled.effect.*c.get)();
        EXPECT_EQ(styled.reports.senders.size(), 1u);   // the assignment from Raised
        EXPECT_EQ(styled.effect.GetPainter(int32_t(c.state)), copy->GetPainter());
        EXPECT_EQ(copy->GetOpacity(), 90);
        EXPECT_EQ(copy->GetRadius(), 3u);
        EXPECT_EQ(copy->GetSpread(), 20);
        EXPECT_EQ(copy->GetColor(), clTeal);
        EXPECT_EQ(copy->GetOffsetX(), 1);
        EXPECT_EQ(copy->GetFont()->GetHeight(), -19);
        // Disabled's copy starts with a grey font, not Raised's maroon.
        EXPECT_EQ(copy->GetFont()->GetColor(), c.fontColor);

        // Later changes of Raised stay with Raised.
        styled.effect.GetRaised()->GetFont()->SetColor(clOlive);
        styled.effect.GetRaised()->SetRadius(8);
        // Later calls return the same object, still holding the old values.
        EXPECT_EQ((styled.effect.*c.get)(), copy);
        EXPECT_EQ(copy->GetFont()->GetColor(), c.fontColor);
        EXPECT_EQ(copy->GetRadius(), 3u);
        EXPECT_EQ(MadeStates(styled.effect), 1);
    }
}

TEST(GsButtonOuterGlowTextEffectTest, StatesOutsideOneToFiveGiveRaisedsPainterAndMakeNothing)
{
    // Out-of-range values, INT32_MIN included, get Raised's painter without making anything or
    // reporting.
    for (int32_t state : {0, 6, -1, 100, INT32_MIN}) {
        SCOPED_TRACE(state);
        Styled styled;
        EXPECT_EQ(styled.effect.GetPainter(state), styled.effect.GetRaised()->GetPainter());
        EXPECT_EQ(MadeStates(styled.effect), 0);
        EXPECT_TRUE(styled.reports.senders.empty());
    }
}

TEST(GsButtonOuterGlowTextEffectTest, SettingAStateCopiesIntoItsOwnEffect)
{
    Styled styled;
    GsTextRadiationEffect* hovered = styled.effect.GetHovered();
    // Drops the report for making Hovered.
    styled.reports.senders.clear();

    GsTextRadiationEffect given;
    given.SetRadius(6);
    given.GetFont()->SetHeight(-30);
    styled.effect.SetHovered(&given);
    EXPECT_EQ(styled.effect.GetHovered(), hovered);   // never replaced
    EXPECT_EQ(hovered->GetRadius(), 6u);
    EXPECT_EQ(hovered->GetFont()->GetHeight(), -30);
    // One report for the copy.
    EXPECT_EQ(styled.reports.senders.size(), 1u);

    styled.effect.SetHovered(hovered);   // its own effect: nothing
    EXPECT_EQ(styled.reports.senders.size(), 1u);

    // A state not made yet is made first (one report), then assigned (one more).
    styled.effect.SetActive(&given);
    EXPECT_EQ(styled.effect.GetActive()->GetRadius(), 6u);
    // One report from SetHovered, then two from SetActive, for 3 in all.
    EXPECT_EQ(styled.reports.senders.size(), 3u);
}

TEST(GsButtonOuterGlowTextEffectTest, ChangesOfAStateEffectReachTheTextEffectsCallback)
{
    Styled styled;
    styled.effect.GetRaised()->SetOpacity(1);
    styled.effect.GetRaised()->SetOpacity(1);   // unchanged: no report
    styled.effect.GetDisabled()->SetSpread(4);
    // One for Raised's opacity, one for making Disabled and one for its spread.
    EXPECT_EQ(styled.reports.senders, (std::vector<TObject*>(3, &styled.effect)));
}

TEST(GsButtonOuterGlowTextEffectTest, AssigningFillsAllSixEffectsOnBothSides)
{
    Styled source;
    Reports destReports;
    GsButtonOuterGlowTextEffect dest;
    dest.OnChange = destReports.Event();

    // Afterwards all five lazy states exist on both sides.
    dest.Assign(&source.effect);

    EXPECT_EQ(MadeStates(source.effect), 5);
    EXPECT_EQ(MadeStates(dest), 5);
    // The destination: six assignments, plus its own five made from its Raised (Sunken twice).
    EXPECT_EQ(destReports.senders.size(), 12u);
    // The source only makes its five.
    EXPECT_EQ(source.reports.senders.size(), 6u);
    EXPECT_EQ(dest.GetRaised()->GetRadius(), 3u);
    // Sunken keeps offsets of 2 and Raised's font height, and Disabled keeps its grey font, so the
    // copied states take the source's own values.
    EXPECT_EQ(dest.GetSunken()->GetOffsetX(), 2);
    EXPECT_EQ(dest.GetSunken()->GetFont()->GetHeight(), -19);
    EXPECT_EQ(dest.GetDisabled()->GetFont()->GetColor(), clGrayText);
    EXPECT_EQ(dest.GetHovered()->GetColor(), clTeal);
}

TEST(GsButtonOuterGlowTextEffectTest, AssigningAcrossClassesRaises)
{
    GsButtonOuterGlowTextEffect effect;
    gs::GsTextMargins margins;
    GsTextRadiationEffect single;
    EXPECT_THROW(effect.Assign(&margins), EConvertError);
    // A single effect and the six-state set cannot be assigned to each other in either direction.
    EXPECT_THROW(effect.Assign(&single), EConvertError);
    EXPECT_THROW(single.Assign(&effect), EConvertError);
    EXPECT_THROW(effect.Assign(nullptr), EConvertError);
}

}  // namespace
