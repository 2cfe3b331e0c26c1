/*
 * Checks the six-state button image set. Each state owns one bitmap object that setters copy into
 * and that is never replaced. GetBitmap falls back along a chain of states when a bitmap has no
 * pixels. Every write to a state bitmap, and every drawing on one, reports that state's index,
 * with the appearance as sender, through the change event given at construction. Assign copies all
 * six images in index order and throws EConvertError for another class or for null.
 */
#include "gui/controls/GsButtonAppearance.h"

#include <gtest/gtest.h>

#include <vector>

#include "gui/controls/GsTextMargins.h"
#include "vcl/Exception.h"

namespace {

using gs::GsButtonAppearance;
using gs::IsEmptyBitmap;

// Records every report as (sender, index).
struct Reports {
    void Record(TObject* sender, int32_t index)
    {
        senders.push_back(sender);
        indexes.push_back(index);
    }
    // Binds Record to this object as the appearance's change callback, so a Reports must outlive
    // any appearance it is given to.
    gs::GsAppearanceChangeEvent Event() { return {this, &Reports::Record}; }

    std::vector<TObject*> senders;
    std::vector<int32_t> indexes;
};

std::unique_ptr<TBitmap> MakeImage(int width, int height)
{
    // A 32-bit image of the given size; in the Assign test the width serves as a tag.
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetSize(width, height);
    return bitmap;
}

TEST(GsButtonAppearanceTest, NewAppearanceGivesTheEmptyRaisedBitmapForEveryState)
{
    Reports reports;
    GsButtonAppearance appearance(reports.Event());
    // Includes -1 and 6, one past each end of the states 0..5; both fall back to Raised.
    for (int32_t state = -1; state <= 6; ++state) {
        SCOPED_TRACE(state);
        EXPECT_EQ(appearance.GetBitmap(state), appearance.GetRaised());
    }
    EXPECT_TRUE(IsEmptyBitmap(appearance.GetRaised()));
    EXPECT_TRUE(reports.indexes.empty());   // construction reports nothing
}

TEST(GsButtonAppearanceTest, MissingImagesFallBackAlongTheirChains)
{
    // R and H are the indexes of Raised and Hovered.
    enum Which { R = 0, H = 2 };   // the state whose own bitmap comes back
    struct Case {
        const char* name;
        bool raised, hovered;
        Which expected[8];   // for states -1, 0, 1, ..., 6
    };
    // From the first row: Sunken (1), Focused (4) and Active (5) fall back to Hovered, while
    // Disabled (3) and out-of-range states fall back to Raised. Once Hovered is empty, those
    // states end at Raised too.
    const Case cases[] = {
        {"raised and hovered set", true, true, {R, R, H, H, R, H, H, R}},
        {"only raised set", true, false, {R, R, R, R, R, R, R, R}},
        {"only hovered set", false, true, {R, R, H, H, R, H, H, R}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GsButtonAppearance appearance;
        // A 4 by 4 size gives the bitmap pixels, which is what counts as present.
        if (c.raised) appearance.GetRaised()->SetSize(4, 4);
        if (c.hovered) appearance.GetHovered()->SetSize(4, 4);
        for (int32_t state = -1; state <= 6; ++state) {
            SCOPED_TRACE(state);
            TBitmap* expected = c.expected[state + 1] == H ? appearance.GetHovered()
                                                           : appearance.GetRaised();
            EXPECT_EQ(appearance.GetBitmap(state), expected);
        }
    }
}

TEST(GsButtonAppearanceTest, AStateWithItsOwnImageGetsItWhereverItsChainLeads)
{
    GsButtonAppearance appearance;
    appearance.GetRaised()->SetSize(4, 4);
    appearance.GetSunken()->SetSize(4, 4);
    appearance.GetDisabled()->SetSize(4, 4);
    // A state that has its own image gets it before any fallback is tried.
    EXPECT_EQ(appearance.GetBitmap(1), appearance.GetSunken());
    EXPECT_EQ(appearance.GetBitmap(3), appearance.GetDisabled());
    EXPECT_EQ(appearance.GetBitmap(4), appearance.GetRaised());   // Hovered missing too
}

TEST(GsButtonAppearanceTest, ABitmapWithoutPixelsCountsAsMissing)
{
    struct Case { const char* name; int width, height; bool empty; };
    const Case cases[] = {
        {"0 by 0", 0, 0, true},
        {"0 by 20", 0, 20, true},
        {"20 by 0", 20, 0, true},
        {"1 by 1", 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap bitmap;
        bitmap.SetSize(c.width, c.height);
        EXPECT_EQ(IsEmptyBitmap(&bitmap), c.empty);

        GsButtonAppearance appearance;
        appearance.GetRaised()->SetSize(4, 4);
        // Hovered comes back for its own state only when it has both a width and a height.
        appearance.GetHovered()->SetSize(c.width, c.height);
        EXPECT_EQ(appearance.GetBitmap(2) == appearance.GetHovered(), !c.empty);
    }
    // A null bitmap also counts as empty.
    EXPECT_TRUE(IsEmptyBitmap(nullptr));
}

TEST(GsButtonAppearanceTest, WritingAStateCopiesTheImageAndReportsItsIndex)
{
    struct Case {
        const char* name;
        // Member pointers let one loop drive all six setter and getter pairs.
        void (GsButtonAppearance::*set)(TBitmap*);
        TBitmap* (GsButtonAppearance::*get)() const;
        int32_t index;
    };
    const Case cases[] = {
        {"Raised", &GsButtonAppearance::SetRaised, &GsButtonAppearance::GetRaised, 0},
        {"Sunken", &GsButtonAppearance::SetSunken, &GsButtonAppearance::GetSunken, 1},
        {"Hovered", &GsButtonAppearance::SetHovered, &GsButtonAppearance::GetHovered, 2},
        {"Disabled", &GsButtonAppearance::SetDisabled, &GsButtonAppearance::GetDisabled, 3},
        {"Focused", &GsButtonAppearance::SetFocused, &GsButtonAppearance::GetFocused, 4},
        {"Active", &GsButtonAppearance::SetActive, &GsButtonAppearance::GetActive, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reports reports;
        GsButtonAppearance appearance(reports.Event());
        // Taken before the set, to show that the setter copies into this same object.
        TBitmap* own = (appearance.*c.get)();
        auto image = MakeImage(7, 3);
        (appearance.*c.set)(image.get());

        EXPECT_EQ((appearance.*c.get)(), own);   // the object stays, its contents change
        EXPECT_EQ(own->GetWidth(), 7);
        EXPECT_EQ(own->GetHeight(), 3);
        // Once through the bitmap's own change event, once by the setter.
        ASSERT_GE(reports.indexes.size(), 2u);
        // Every report carries this state's index and the appearance as sender.
        for (size_t i = 0; i < reports.indexes.size(); ++i) {
            EXPECT_EQ(reports.indexes[i], c.index);
            EXPECT_EQ(reports.senders[i], &appearance);
        }
    }
}

TEST(GsButtonAppearanceTest, TheCopyAndTheCallersImageChangeApart)
{
    GsButtonAppearance appearance;
    auto image = MakeImage(2, 2);
    image->GetCanvas()->GetBrush()->SetColor(clRed);
    // Fills the caller's image red before it is copied in.
    image->GetCanvas()->FillRect(TRect(0, 0, 2, 2));
    appearance.SetHovered(image.get());

    // Repainting the caller's image after the set must not reach the copy, and below, painting the
    // copy must not reach the caller's image.
    image->GetCanvas()->GetBrush()->SetColor(clBlue);
    image->GetCanvas()->FillRect(TRect(0, 0, 2, 2));
    EXPECT_EQ(appearance.GetHovered()->GetCanvas()->GetPixel(1, 1), clRed);

    appearance.GetHovered()->GetCanvas()->GetBrush()->SetColor(clLime);
    appearance.GetHovered()->GetCanvas()->FillRect(TRect(0, 0, 2, 2));
    EXPECT_EQ(image->GetCanvas()->GetPixel(1, 1), clBlue);
}

TEST(GsButtonAppearanceTest, DrawingOnAStateBitmapReportsItsIndex)
{
    Reports reports;
    GsButtonAppearance appearance(reports.Event());
    appearance.GetDisabled()->SetSize(3, 3);
    // Drops the reports caused by SetSize, so only those from the fill are checked.
    reports.indexes.clear();
    appearance.GetDisabled()->GetCanvas()->FillRect(TRect(0, 0, 3, 3));
    ASSERT_FALSE(reports.indexes.empty());
    for (int32_t index : reports.indexes) EXPECT_EQ(index, 3);
}

TEST(GsButtonAppearanceTest, AnIndexOutsideTheStatesWritesAndReportsNothing)
{
    Reports reports;
    GsButtonAppearance appearance(reports.Event());
    auto image = MakeImage(5, 5);
    // 6 and -1 lie outside 0..5: nothing is copied and nothing is reported.
    appearance.SetBitmap(6, image.get());
    appearance.SetBitmap(-1, image.get());
    EXPECT_TRUE(reports.indexes.empty());
    for (int32_t state = 0; state < 6; ++state) {
        SCOPED_TRACE(state);
        EXPECT_TRUE(IsEmptyBitmap(appearance.GetBitmap(state)));
    }
}

TEST(GsButtonAppearanceTest, AssigningCopiesAllSixImagesAndTheDestinationReportsInOrder)
{
    Reports sourceReports, destReports;
    GsButtonAppearance source(sourceReports.Event());
    for (int32_t index = 0; index < 6; ++index) {
        // Width index + 1 tags each image, so any mix-up between states shows.
        auto image = MakeImage(index + 1, 2);
        source.SetBitmap(index, image.get());
    }
    sourceReports.indexes.clear();
    GsButtonAppearance dest(destReports.Event());

    dest.Assign(&source);

    // The destination reports once per state, 0 through 5 in order; the source is only read and
    // reports nothing.
    EXPECT_EQ(destReports.indexes, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(sourceReports.indexes.empty());
    for (int32_t index = 0; index < 6; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(dest.GetBitmap(index)->GetWidth(), index + 1);
        // The destination keeps its own bitmap objects rather than sharing the source's.
        EXPECT_NE(dest.GetBitmap(index), source.GetBitmap(index));
    }
}

TEST(GsButtonAppearanceTest, AssigningAcrossClassesOrFromNothingRaises)
{
    GsButtonAppearance appearance;
    gs::GsTextMargins margins;
    // Both directions, and a null source, throw EConvertError.
    EXPECT_THROW(appearance.Assign(&margins), EConvertError);
    EXPECT_THROW(margins.Assign(&appearance), EConvertError);
    EXPECT_THROW(appearance.Assign(nullptr), EConvertError);
}

}  // namespace
