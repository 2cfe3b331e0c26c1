// The loop's count of exceptions that it did not show.
#include "vcl/ExceptionThrottle.h"

#include <algorithm>

bool ExceptionThrottle::Admit(const std::wstring& key, bool boxUp, ULONGLONG now)
{
    const bool shownBefore = std::find(m_shown.begin(), m_shown.end(), key) != m_shown.end();
    if (boxUp || (now < m_quietUntil && shownBefore)) {
        ++m_counted;
        return false;
    }
    if (now >= m_quietUntil && !m_counted)
        m_shown.clear();   // the spell is over and nothing is owed: a fresh start
    if (std::find(m_shown.begin(), m_shown.end(), key) == m_shown.end())
        m_shown.push_back(key);
    return true;
}

void ExceptionThrottle::Closed(ULONGLONG now)
{
    m_quietUntil = now + QuietMs;
}

unsigned ExceptionThrottle::TakeDue(bool boxUp, ULONGLONG now)
{
    if (boxUp || !m_counted || now < m_quietUntil)
        return 0;
    unsigned due = m_counted;
    m_counted = 0;
    return due;
}
