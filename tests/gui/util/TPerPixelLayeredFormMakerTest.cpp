// Tests of the layered form maker's settings: defaults, change tests and when they apply.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>

#include "ShapedFormFixture.h"
#include "gui/util/TPerPixelLayeredFormMaker.h"

using shapedtest::FillPicture;
using shapedtest::ShapedForm;

namespace {

// Counts each Apply and then forwards to the base, so the window still changes and the count shows
// how often a setter reapplied.
class CountingMaker : public gs::TPerPixelLayeredFormMaker {
public:
    int applies = 0;
    void Apply(TForm* form, TImage* image) override
    {
        ++applies;
        gs::TPerPixelLayeredFormMaker::Apply(form, image);
    }
};

// One row per setter: setCurrent writes the value the maker starts the row with, setNew writes a
// different one, and holdsNew reads it back where a getter exists.
struct Setting {
    const char* name;
    std::function<void(CountingMaker&)> setCurrent;   // the value it holds now
    std::function<void(CountingMaker&)> setNew;
    std::function<bool(CountingMaker&)> holdsNew;
};

// The first five setCurrent values equal the defaults checked in StartsWithOnlyTheColourKeyOn, so
// writing them is no change.
const Setting Settings[] = {
    {"ColorKey", [](CountingMaker& m) { m.SetColorKey(TColor(0xFFFFFFFF)); },
     [](CountingMaker& m) { m.SetColorKey(0x00FF00FF); },
     [](CountingMaker& m) { return m.GetColorKey() == 0x00FF00FF; }},
    {"ColorKeyEnabled", [](CountingMaker& m) { m.SetColorKeyEnabled(true); },
     [](CountingMaker& m) { m.SetColorKeyEnabled(false); },
     [](CountingMaker& m) { return !m.GetColorKeyEnabled(); }},
    {"ClickThrough", [](CountingMaker& m) { m.SetClickThrough(false); },
     [](CountingMaker& m) { m.SetClickThrough(true); },
     [](CountingMaker& m) { return m.GetClickThrough(); }},
    {"ConstantAlphaEnabled", [](CountingMaker& m) { m.SetConstantAlphaEnabled(false); },
     [](CountingMaker& m) { m.SetConstantAlphaEnabled(true); },
     [](CountingMaker& m) { return m.GetConstantAlphaEnabled(); }},
    {"ConstantAlpha", [](CountingMaker& m) { m.SetConstantAlpha(255); },
     [](CountingMaker& m) { m.SetConstantAlpha(128); },
     [](CountingMaker& m) { return m.GetConstantAlpha() == 128; }},
    // PerPixelAlpha has no getter of its own here: a second set of the same value shows it
    {"PerPixelAlpha", [](CountingMaker& m) { m.SetPerPixelAlpha(false); },
     [](CountingMaker& m) { m.SetPerPixelAlpha(true); }, nullptr},
};

}  // namespace

TEST(TPerPixelLayeredFormMakerTest, StartsWithOnlyTheColourKeyOn)
{
    gs::TPerPixelLayeredFormMaker maker;
    EXPECT_EQ(uint32_t(maker.GetColorKey()), 0xFFFFFFFFu);
    EXPECT_TRUE(maker.GetColorKeyEnabled());
    EXPECT_FALSE(maker.GetClickThrough());
    EXPECT_FALSE(maker.GetConstantAlphaEnabled());
    EXPECT_EQ(maker.GetConstantAlpha(), 255);
    EXPECT_TRUE(maker.GetDraggable());
    EXPECT_FALSE(maker.KeepEraseBackground);
    EXPECT_FALSE(maker.IsAttached());
}

TEST(TPerPixelLayeredFormMakerTest, ASetterAppliesOnlyANewValueAndOnlyWhenAttached)
{
    for (const Setting& s : Settings) {
        SCOPED_TRACE(s.name);
        {
            // Detached, a new value is stored but nothing is applied.
            CountingMaker detached;
            s.setCurrent(detached);
            s.setNew(detached);
            EXPECT_EQ(detached.applies, 0);
            if (s.holdsNew) {
                EXPECT_TRUE(s.holdsNew(detached));
            }
        }
        ShapedForm shaped;
        FillPicture(shaped.image, 16, 16, 0xFF000000);
        CountingMaker maker;
        // Key and drag are set before attaching, so every row attaches the same way.
        maker.SetColorKey(TColor(0xFFFFFFFF));
        maker.SetDraggable(false);
        ASSERT_TRUE(maker.Attach(shaped.image));
        maker.SetColorKey(TColor(0xFFFFFFFF));   // back to the key every row starts from
        // Drops the applies that Attach caused, leaving only those from the row's own setters.
        maker.applies = 0;

        s.setCurrent(maker);
        EXPECT_EQ(maker.applies, 0);
        // A changed value applies exactly once; writing the same value again below is no change.
        s.setNew(maker);
        EXPECT_EQ(maker.applies, 1);
        if (s.holdsNew) {
            EXPECT_TRUE(s.holdsNew(maker));
        }
        s.setNew(maker);
        EXPECT_EQ(maker.applies, 1);
        // The form's colour follows the colour key after every setting.
        EXPECT_EQ(shaped.form->GetColor(), maker.GetColorKey());
    }
}

TEST(TPerPixelLayeredFormMakerTest, EachChangeTestLooksAtItsOwnSetting)
{
    ShapedForm shaped;
    FillPicture(shaped.image, 16, 16, 0xFF000000);
    CountingMaker maker;
    ASSERT_TRUE(maker.Attach(shaped.image));
    // every other flag on, PerPixelAlpha still off
    maker.SetClickThrough(true);
    maker.SetConstantAlphaEnabled(true);
    maker.SetConstantAlpha(1);
    maker.applies = 0;

    // PerPixelAlpha is the one flag still at its starting value, so a change test that read one of
    // the flags just set would see no change and skip this apply.
    maker.SetPerPixelAlpha(true);
    EXPECT_EQ(maker.applies, 1);
    maker.SetColorKeyEnabled(false);   // PerPixelAlpha is on now, the key still on
    EXPECT_EQ(maker.applies, 2);
    // Repeating values already held causes no apply.
    maker.SetConstantAlpha(1);
    maker.SetClickThrough(true);
    EXPECT_EQ(maker.applies, 2);
}

TEST(TPerPixelLayeredFormMakerTest, SettingsChangeTheAttachedWindowAtOnce)
{
    ShapedForm shaped;
    FillPicture(shaped.image, 16, 16, 0x80000000);
    gs::TPerPixelLayeredFormMaker maker;
    maker.SetDraggable(false);
    ASSERT_TRUE(maker.Attach(shaped.image));
    HWND window = shaped.form->GetHandle();
    auto layeredBits = [&] {
        return GetWindowLongW(window, GWL_EXSTYLE) & (WS_EX_LAYERED | WS_EX_TRANSPARENT);
    };
    EXPECT_EQ(layeredBits(), WS_EX_LAYERED);   // the colour key

    maker.SetClickThrough(true);
    EXPECT_EQ(layeredBits(), WS_EX_LAYERED | WS_EX_TRANSPARENT);
    maker.SetColorKeyEnabled(false);
    EXPECT_EQ(layeredBits(), WS_EX_TRANSPARENT);
    maker.SetPerPixelAlpha(true);
    EXPECT_EQ(layeredBits(), WS_EX_LAYERED | WS_EX_TRANSPARENT);

    maker.Unlayer(shaped.form.get());
    EXPECT_EQ(layeredBits(), 0);
    EXPECT_TRUE(maker.IsAttached());
    maker.SetColorKey(0x00010203);
    EXPECT_EQ(shaped.form->GetColor(), 0x00010203);
    EXPECT_EQ(layeredBits(), WS_EX_LAYERED | WS_EX_TRANSPARENT);
}
