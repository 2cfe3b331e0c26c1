/*
 * Checks the margin holder as the tests see it: all four sides start at zero with no handler, and
 * each setter stores its value and calls OnChange with the margins as sender on every call, even
 * when the value is unchanged. Assign copies the four sides from another margins object, firing
 * the destination's handler once per call and never the source's. It raises EConvertError for an
 * object of another class or for a null pointer.
 */
#include "gui/controls/GsTextMargins.h"

#include <gtest/gtest.h>

#include <vector>

#include "vcl/Exception.h"
#include "vcl/TFont.h"

namespace {

using gs::GsTextMargins;

// Collects the sender of each OnChange call in order, so a test can compare both how many reports
// came and which object sent them.
struct Reports {
    void Record(TObject* sender) { senders.push_back(sender); }
    // Binds a TNotifyEvent to this recorder, so the recorder must outlive the object that holds
    // the event.
    TNotifyEvent Event() { return {this, &Reports::Record}; }
    std::vector<TObject*> senders;
};

TEST(GsTextMarginsTest, StartsAtZeroWithoutCallback)
{
    GsTextMargins margins;
    EXPECT_EQ(margins.GetLeft(), 0);
    EXPECT_EQ(margins.GetRight(), 0);
    EXPECT_EQ(margins.GetTop(), 0);
    EXPECT_EQ(margins.GetBottom(), 0);
    EXPECT_TRUE(margins.OnChange.IsEmpty());
    margins.SetLeft(3);   // firing the empty callback does nothing
    EXPECT_EQ(margins.GetLeft(), 3);
}

TEST(GsTextMarginsTest, SetterFiresEvenForTheSameValue)
{
    struct Case {
        const char* name;
        // Member-function pointers let one loop drive each side's setter and getter.
        void (GsTextMargins::*set)(int);
        int (GsTextMargins::*get)() const;
    };
    const Case cases[] = {
        {"Left", &GsTextMargins::SetLeft, &GsTextMargins::GetLeft},
        {"Right", &GsTextMargins::SetRight, &GsTextMargins::GetRight},
        {"Top", &GsTextMargins::SetTop, &GsTextMargins::GetTop},
        {"Bottom", &GsTextMargins::SetBottom, &GsTextMargins::GetBottom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reports reports;
        GsTextMargins margins;
        margins.OnChange = reports.Event();
        (margins.*c.set)(4);
        (margins.*c.set)(4);
        (margins.*c.set)(0);
        EXPECT_EQ((margins.*c.get)(), 0);
        // Setting 4, then 4 again, then 0 gives three reports, all from this margins object, so no
        // equality check holds a report back.
        EXPECT_EQ(reports.senders, (std::vector<TObject*>(3, &margins)));
    }
}

TEST(GsTextMarginsTest, AssignCopiesAllFourAndTheDestinationReportsOnce)
{
    GsTextMargins source;
    source.SetLeft(1);
    source.SetRight(2);
    source.SetTop(3);
    source.SetBottom(4);
    Reports sourceReports, destReports;
    source.OnChange = sourceReports.Event();
    GsTextMargins dest;
    dest.OnChange = destReports.Event();

    dest.Assign(&source);
    dest.Assign(&source);   // unchanged values report as well

    EXPECT_EQ(dest.GetLeft(), 1);
    EXPECT_EQ(dest.GetRight(), 2);
    EXPECT_EQ(dest.GetTop(), 3);
    EXPECT_EQ(dest.GetBottom(), 4);
    // Two Assign calls give exactly two reports, although four sides changed on the first, so
    // Assign reports once per call rather than once per side.
    EXPECT_EQ(destReports.senders, (std::vector<TObject*>(2, &dest)));
    EXPECT_TRUE(sourceReports.senders.empty());
}

TEST(GsTextMarginsTest, AssigningFromAnotherClassOrNothingRaises)
{
    GsTextMargins margins;
    TFont font;
    EXPECT_THROW(margins.Assign(&font), EConvertError);
    // A null source is refused the same way as an object of a foreign class.
    EXPECT_THROW(margins.Assign(nullptr), EConvertError);
}

}  // namespace
