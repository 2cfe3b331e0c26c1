// Brush attributes, change reports and the GDI brush made from them.
#include "vcl/TBrush.h"

#include "vcl/Exception.h"

TBrush::TBrush() = default;
TBrush::~TBrush() = default;

void TBrush::Assign(TPersistent* source)
{
    // Only another TBrush is copied here; other sources go to the base class.
    if (auto* brush = dynamic_cast<TBrush*>(source)) {
        if (brush == this)
            return;
        m_color = brush->m_color;
        m_style = brush->m_style;
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

void TBrush::SetColor(TColor color)
{
    // A colour set on a bsClear brush always fires a change, even when the colour is the same.
    if (color == m_color && m_style == bsSolid)
        return;
    m_color = color;
    m_style = bsSolid;   // a colour makes a clear brush solid again
    Changed();
}

void TBrush::SetStyle(TBrushStyle style)
{
    if (style == m_style)
        return;
    m_style = style;
    Changed();
}

HBRUSH TBrush::GetHandle()
{
    // Reuses the brush until a change marks it stale.
    if (m_handle && !m_handleStale)
        return m_handle.Get();
    LOGBRUSH lb{};
    lb.lbStyle = m_style == bsClear ? BS_HOLLOW : BS_SOLID;
    lb.lbColor = ColorToRGB(m_color);
    HBRUSH brush = CreateBrushIndirect(&lb);
    if (!brush)
        throw EOutOfResources(L"Out of system resources");
    m_handle.Reset(brush);
    m_handleStale = false;
    return m_handle.Get();
}

void TBrush::Changed()
{
    // The brush is marked stale before listeners run, so the canvas can deselect the old one; the
    // next GetHandle then builds its replacement.
    m_handleStale = true;
    OnChange(this);
}
