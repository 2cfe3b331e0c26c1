// The widget text control: text layout, draw flags and drawing through the state's painter.
#include "gui/controls/WdgCustomControl.h"

#include "gui/Painter/TextPainter.h"
#include "vcl/TBitmap.h"
#include "vcl/TColor.h"

namespace gs {

WdgCustomControl::WdgCustomControl() : m_textMargins(std::make_unique<GsTextMargins>()) {}

WdgCustomControl::~WdgCustomControl() = default;

// Gets the rectangle and flags first, greys the canvas font when disabled, then asks the subclass
// for the state's painter. For wrapped text under Center or Bottom, the text is measured and Top
// moves down by half or all of the spare height. Example: a 40-pixel rectangle holding 16 pixels
// of text leaves 24 spare, so Top moves down 12 for Center or 24 for Bottom. Text taller than the
// rectangle leaves it starting at the top.
void WdgCustomControl::DrawText(TBitmap* bitmap, int32_t state)
{
    TRect rect = GetTextRect();
    const UINT flags = GetDrawFlags();
    if (!Enabled)
        bitmap->GetCanvas()->GetFont()->SetColor(clGrayText);   // a painter's own font wins
    TTextPainter* painter = GetTextPainter(state);
    if (WordWrap && Layout != tlTop) {
        // DrawTextW places only single-line text vertically: wrapped text is moved here.
        TRect measure = rect;
        painter->CalcTextRect(bitmap->GetCanvas(), Text.c_str(), measure, flags);
        const int spare = rect.Height() - measure.Height();
        if (spare > 0)
            rect.Top += Layout == tlCenter ? spare / 2 : spare;
    }
    painter->PaintText(bitmap, Text.c_str(), rect, flags, 0, true);
}

void WdgCustomControl::SetAlignment(TAlignment value) { Alignment = value; }
void WdgCustomControl::SetLayout(TTextLayout value) { Layout = value; }

void WdgCustomControl::SetTextMargins(GsTextMargins* margins)
{
    m_textMargins->Assign(margins);
}

// Alignment and Layout each add one DT flag. With WordWrap off, DT_SINGLELINE and DT_VCENTER are
// added on top of the layout's flag.
UINT WdgCustomControl::GetDrawFlags() const
{
    UINT flags = 0;
    switch (Alignment) {
    case taLeftJustify: flags |= DT_LEFT; break;
    case taRightJustify: flags |= DT_RIGHT; break;
    case taCenter: flags |= DT_CENTER; break;
    }
    switch (Layout) {
    case tlTop: flags |= DT_TOP; break;
    case tlCenter: flags |= DT_VCENTER; break;
    case tlBottom: flags |= DT_BOTTOM; break;
    }
    flags |= WordWrap ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER;
    return flags;
}

// Example: Width 100 with left and right margins of 5 gives columns 5 to 95. Margins wider than
// the control give an inverted rectangle.
TRect WdgCustomControl::GetTextRect() const
{
    return TRect(m_textMargins->GetLeft(), m_textMargins->GetTop(),
                 Width - m_textMargins->GetRight(), Height - m_textMargins->GetBottom());
}

}  // namespace gs
