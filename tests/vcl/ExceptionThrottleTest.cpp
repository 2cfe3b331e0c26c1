// Which exceptions the loop shows and which it counts, step by step on a clock of our own.
#include <gtest/gtest.h>

#include <vector>

#include "vcl/ExceptionThrottle.h"

namespace {

constexpr ULONGLONG Quiet = ExceptionThrottle::QuietMs;

struct Step {
    enum Kind { Admit, Closed, TakeDue, DueAt } kind;
    ULONGLONG at;
    const wchar_t* key = L"";
    bool boxUp = false;
    ULONGLONG expected = 0;   // Admit: 1 shown, 0 counted; TakeDue: the count; DueAt: the time
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

TEST(ExceptionThrottleTest, CountsWhileABoxIsUpAndRepeatsForASpellAndOwesWhatItCounted)
{
    const Case cases[] = {
        {"while a box is up everything is counted; it falls due a spell after the box closed",
         {{Step::Admit, 0, L"A", false, 1},
          {Step::Admit, 10, L"A", true, 0},
          {Step::Admit, 20, L"B", true, 0},
          {Step::TakeDue, 30, L"", true, 0},
          {Step::Closed, 100},
          {Step::DueAt, 100, L"", false, 100 + Quiet},
          {Step::TakeDue, 100 + Quiet - 1, L"", false, 0},
          {Step::TakeDue, 100 + Quiet, L"", false, 2},
          {Step::TakeDue, 100 + Quiet, L"", false, 0},
          {Step::DueAt, 100 + Quiet, L"", false, 0}}},
        {"within the spell a repeat is counted and another exception is shown",
         {{Step::Admit, 0, L"A", false, 1},
          {Step::Closed, 10},
          {Step::Admit, 20, L"A", false, 0},
          {Step::Admit, 30, L"B", false, 1},
          {Step::Closed, 40},
          {Step::Admit, 50, L"B", false, 0},
          {Step::Admit, 60, L"A", false, 0},
          {Step::TakeDue, 40 + Quiet, L"", false, 3}}},
        {"a spell that owes nothing ends it: the repeat is shown again",
         {{Step::Admit, 0, L"A", false, 1},
          {Step::Closed, 10},
          {Step::DueAt, 10, L"", false, 0},
          {Step::Admit, 10 + Quiet, L"A", false, 1}}},
        {"the count's box starts a new spell that remembers what was shown",
         {{Step::Admit, 0, L"A", false, 1},
          {Step::Closed, 10},
          {Step::Admit, 20, L"A", false, 0},
          {Step::TakeDue, 10 + Quiet, L"", false, 1},
          {Step::Closed, 20 + Quiet},
          {Step::Admit, 30 + Quiet, L"A", false, 0},
          {Step::TakeDue, 20 + 2 * Quiet - 1, L"", false, 0},
          {Step::TakeDue, 20 + 2 * Quiet, L"", false, 1},
          {Step::Closed, 30 + 2 * Quiet},
          {Step::Admit, 30 + 3 * Quiet, L"A", false, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExceptionThrottle throttle;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i + 1));
            const Step& step = c.steps[i];
            switch (step.kind) {
            case Step::Admit:
                EXPECT_EQ(throttle.Admit(step.key, step.boxUp, step.at), step.expected == 1);
                break;
            case Step::Closed: throttle.Closed(step.at); break;
            case Step::TakeDue:
                EXPECT_EQ(throttle.TakeDue(step.boxUp, step.at), step.expected);
                break;
            case Step::DueAt: EXPECT_EQ(throttle.DueAt(), step.expected); break;
            }
        }
    }
}

}  // namespace
