// Which of the loop's exceptions get a box of their own and which are only counted.
#pragma once

#include <windows.h>

// A box shown on top of a box would stack up without end under a fault that recurs, and one
// that came back after every OK would keep the user from ever reaching the main window. So
// while one of the application's boxes is up, every exception is only counted; so is every
// exception in the quiet spell that follows the closing of any of its boxes, however it differs
// from the one shown. Once the spell is over, what was counted falls due: its number is shown
// in a box of its own, whose closing starts a new spell. Times are GetTickCount64 values.
class ExceptionThrottle {
public:
    static constexpr ULONGLONG QuietMs = 5000;

    // An exception happened: true when it is to be shown now, false when it was counted.
    bool Admit(bool boxUp, ULONGLONG now);
    // Exceptions that were not seen after all, counted.
    void Count(ULONGLONG count) { m_counted += count; }
    // One of the application's boxes was closed.
    void Closed(ULONGLONG now);
    // The count that is due now, taken (0 when none is).
    ULONGLONG TakeDue(bool boxUp, ULONGLONG now);
    // When the exceptions counted so far fall due; 0 when none were counted.
    ULONGLONG DueAt() const { return m_counted ? m_quietUntil : 0; }

private:
    ULONGLONG m_quietUntil = 0;
    ULONGLONG m_counted = 0;   // 64 bits: no number of faults reaches its limit
};
