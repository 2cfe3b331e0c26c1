// The four insets of a control's text rectangle.
#include "gui/controls/GsTextMargins.h"

namespace gs {

// Margins report every write, even of the same value (an effect's setters don't).
void GsTextMargins::SetLeft(int value) { m_left = value; OnChange(this); }
void GsTextMargins::SetRight(int value) { m_right = value; OnChange(this); }
void GsTextMargins::SetTop(int value) { m_top = value; OnChange(this); }
void GsTextMargins::SetBottom(int value) { m_bottom = value; OnChange(this); }

// The destination reports once, changed or not.
void GsTextMargins::AssignTo(TPersistent* dest)
{
    auto* margins = dynamic_cast<GsTextMargins*>(dest);
    if (!margins) {
        TPersistent::AssignTo(dest);
        return;
    }
    margins->m_left = m_left;
    margins->m_top = m_top;
    margins->m_right = m_right;
    margins->m_bottom = m_bottom;
    margins->OnChange(margins);
}

}  // namespace gs
