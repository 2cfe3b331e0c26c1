// The loop's count of exceptions that it did not show.
#include "vcl/ExceptionThrottle.h"

bool ExceptionThrottle::Admit(bool boxUp, ULONGLONG now)
{
    if (boxUp || now < m_quietUntil) {
        ++m_counted;
        return false;
    }
    return true;
}

void ExceptionThrottle::Closed(ULONGLONG now)
{
    m_quietUntil = now + QuietMs;
}

ULONGLONG ExceptionThrottle::TakeDue(bool boxUp, ULONGLONG now)
{
    if (boxUp || !m_counted || now < m_quietUntil)
        return 0;
    ULONGLONG due = m_counted;
    m_counted = 0;
    return due;
}
