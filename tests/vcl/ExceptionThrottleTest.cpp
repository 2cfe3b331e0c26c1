// Which exceptions the loop shows and which it counts, step by step on a clock of our own.
#include <gtest/gtest.h>

#include <vector>

#include "vcl/ExceptionThrottle.h"

namespace {

// Quiet is the length of the spell after a box closes; during the spell, exceptions are counted
// rather than shown.
constexpr ULONGLONG Quiet = ExceptionThrottle::QuietMs;

// Each step is one call on the throttle at clock time "at". boxUp tells Admit and TakeDue whether
// a box is currently up.
struct Step {
    enum Kind { Admit, Closed, TakeDue, DueAt } kind;
    ULONGLONG at;
    bool boxUp = false;
    ULONGLONG expected = 0;   // Admit: 1 shown, 0 counted; TakeDue: the count; DueAt: the time
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

TEST(ExceptionThrottleTest, CountsWhileABoxIsUpAndForASpellAfterAnyBoxAndOwesWhatItCounted)
{
    // Trace of the first case: at 0, with no box up, the exception is shown. At 10 and 20, with
    // the box up, both are counted. At 30 nothing is owed while the box stays up. Closing at 100
    // makes the count due at 100 + Quiet. One tick earlier TakeDue gives 0. At the due time it
    // gives the 2 counted. A second take gives 0, and DueAt is then 0, meaning nothing is owed.
    const Case cases[] = {
        {"while a box is up everything is counted; it falls due a spell after the box closed",
         {{Step::Admit, 0, false, 1},
          {Step::Admit, 10, true, 0},
          {Step::Admit, 20, true, 0},
          {Step::TakeDue, 30, true, 0},
          {Step::Closed, 100},
          {Step::DueAt, 100, false, 100 + Quiet},
          {Step::TakeDue, 100 + Quiet - 1, false, 0},
          {Step::TakeDue, 100 + Quiet, false, 2},
          {Step::TakeDue, 100 + Quiet, false, 0},
          {Step::DueAt, 100 + Quiet, false, 0}}},
        {"within the spell every exception is counted, however it differs",
         {{Step::Admit, 0, false, 1},
          {Step::Closed, 10},
          {Step::Admit, 20, false, 0},
          {Step::Admit, 30, false, 0},
          {Step::Admit, 10 + Quiet - 1, false, 0},
          {Step::TakeDue, 10 + Quiet, false, 3}}},
        {"a spell that owes nothing ends it: the next exception is shown at once",
         {{Step::Admit, 0, false, 1},
          {Step::Closed, 10},
          {Step::DueAt, 10, false, 0},
          {Step::Admit, 10 + Quiet, false, 1}}},
        {"a box that showed no exception starts a spell too, and what it saw counted falls due",
         {{Step::Admit, 0, true, 0},
          {Step::Admit, 5, true, 0},
          {Step::Admit, 9, true, 0},
          {Step::Closed, 10},
          {Step::DueAt, 10, false, 10 + Quiet},
          {Step::Admit, 20, false, 0},
          {Step::TakeDue, 10 + Quiet, false, 4}}},
        {"the count's box starts a new spell; faults that never stop give one box a spell",
         {{Step::Admit, 0, false, 1},
          {Step::Closed, 10},
          {Step::Admit, 20, false, 0},
          {Step::TakeDue, 10 + Quiet, false, 1},
          {Step::Closed, 20 + Quiet},
          {Step::Admit, 30 + Quiet, false, 0},
          {Step::TakeDue, 20 + 2 * Quiet - 1, false, 0},
          {Step::TakeDue, 20 + 2 * Quiet, false, 1},
          {Step::Closed, 30 + 2 * Quiet},
          {Step::Admit, 30 + 3 * Quiet, false, 1}}},
        {"the clock of a machine up for years",
         {{Step::Closed, 1ull << 40},
          {Step::Admit, (1ull << 40) + 1, false, 0},
          {Step::DueAt, 0, false, (1ull << 40) + Quiet},
          {Step::Admit, (1ull << 40) + Quiet, false, 1}}},
    };
    // In the fourth case, three exceptions seen while the box was up plus one during the spell
    // make the 4 owed. In the last case, a 1 << 40 clock shows that times stay exact far beyond 32
    // bits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new throttle for each case, so no count or spell carries over from one case to the
        // next.
        ExceptionThrottle throttle;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i + 1));
            const Step& step = c.steps[i];
            switch (step.kind) {
            case Step::Admit:
                // Admit answers true when the exception is to be shown, which is what an expected
                // value of 1 stands for.
                EXPECT_EQ(throttle.Admit(step.boxUp, step.at), step.expected == 1);
                break;
            case Step::Closed: throttle.Closed(step.at); break;
            case Step::TakeDue:
                EXPECT_EQ(throttle.TakeDue(step.boxUp, step.at), step.expected);
                break;
            // DueAt takes no time argument, so the step's "at" is not used; that is why the last
            // case can put 0 there.
            case Step::DueAt: EXPECT_EQ(throttle.DueAt(), step.expected); break;
            }
        }
    }
}

}  // namespace
