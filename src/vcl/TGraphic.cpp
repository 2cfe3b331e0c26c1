// Shared behaviour of graphics.
#include "vcl/TGraphic.h"

void TGraphic::SetSize(int width, int height)
{
    SetWidth(width);
    SetHeight(height);
}

void TGraphic::Changed()
{
    m_modified = true;
    OnChange(this);
}
