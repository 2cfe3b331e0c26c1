// Which of the loop's exceptions get a box of their own and which are only counted.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// A box shown on top of a box would stack up without end under a fault that recurs, and one
// that came back after every OK would keep the user from ever reaching the main window. So
// while one of the application's boxes is up, every exception is only counted; so is, after a
// box was closed, a repeat of an exception shown since, until the box has been closed for a
// quiet spell. Once the spell is over, what was counted falls due: its number is shown in a
// box of its own, which starts a new spell. Times are GetTickCount64 values.
class ExceptionThrottle {
public:
    static constexpr ULONGLONG QuietMs = 5000;

    // An exception with this key happened: true when it is to be shown now (call Closed when
    // its box is closed), false when it was counted.
    bool Admit(const std::wstring& key, bool boxUp, ULONGLONG now);
    // A box of the application's (an exception or a count) was closed.
    void Closed(ULONGLONG now);
    // The count that is due now, taken (0 when none is).
    unsigned TakeDue(bool boxUp, ULONGLONG now);
    // When the exceptions counted so far fall due; 0 when none were counted.
    ULONGLONG DueAt() const { return m_counted ? m_quietUntil : 0; }

private:
    std::vector<std::wstring> m_shown;   // keys shown since the last spell ended
    ULONGLONG m_quietUntil = 0;
    unsigned m_counted = 0;
};
