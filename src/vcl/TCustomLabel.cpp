// Label painting and auto-sizing.
#include "vcl/TCustomLabel.h"

#include "vcl/CanvasHandleScope.h"
#include "vcl/UniqueHandle.h"

// taLeftJustify and any value not listed give DT_LEFT, which is zero, so it adds no bit to the
// flags.
int AlignmentFlag(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify: return DT_RIGHT;
    case taCenter: return DT_CENTER;
    default: return DT_LEFT;
    }
}

int EllipsisFlag(TEllipsisPosition position)
{
    switch (position) {
    case epPathEllipsis: return DT_PATH_ELLIPSIS;
    case epEndEllipsis: return DT_END_ELLIPSIS;
    case epWordEllipsis: return DT_WORD_ELLIPSIS;
    default: return 0;
    }
}

namespace {

// With DT_CALCRECT in flags, DrawTextW draws nothing and writes the measured extent back into
// rect, which is why rect is taken by reference.
void DrawLabelText(TCanvas* canvas, const std::wstring& text, TRect& rect, int flags)
{
    DrawTextW(canvas->GetHandle(), text.c_str(), int(text.size()), reinterpret_cast<RECT*>(&rect),
              UINT(flags));
}

}  // namespace

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner)
{
    ControlStyle << csOpaque;
    SetColor(clBtnFace);
    StoreBounds(0, 0, 65, 17);
    StoreAutoSize(true);   // sized when the text or font first changes
}

// Transparency is only the absence of csOpaque, so this flips that style bit and leaves the size
// alone.
void TCustomLabel::SetTransparent(bool transparent)
{
    if (transparent == GetTransparent())
        return;
    if (transparent)
        ControlStyle >> csOpaque;
    else
        ControlStyle << csOpaque;
    Invalidate();
}

void TCustomLabel::SetAlignment(TAlignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout layout)
{
    if (layout == m_layout)
        return;
    m_layout = layout;
    Invalidate();
}

// Wrapping changes the measured extent, so an auto-sized label is measured again.
void TCustomLabel::SetWordWrap(bool wordWrap)
{
    if (wordWrap == m_wordWrap)
        return;
    m_wordWrap = wordWrap;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetEllipsisPosition(TEllipsisPosition position)
{
    if (position == m_ellipsisPosition)
        return;
    m_ellipsisPosition = position;
    Invalidate();
}

// Prefix handling changes what is measured ("&&" shows one character), so the bounds are measured
// again.
void TCustomLabel::SetShowAccelChar(bool show)
{
    if (show == m_showAccelChar)
        return;
    m_showAccelChar = show;
    AdjustBounds();
    Invalidate();
}

// Switching AutoSize on sizes the label at once; switching it off keeps the current bounds, as
// AdjustBounds then returns early.
void TCustomLabel::SetAutoSize(bool autoSize)
{
    if (autoSize == GetAutoSize())
        return;
    TGraphicControl::SetAutoSize(autoSize);
    AdjustBounds();
}

void TCustomLabel::FontChanged(TObject* sender)
{
    TGraphicControl::FontChanged(sender);
    AdjustBounds();
}

void TCustomLabel::TextChanged()
{
    Invalidate();
    AdjustBounds();
}

void TCustomLabel::DoDrawText(TRect& rect, int flags)
{
    std::wstring text = GetLabelText();
    // an empty label still measures one line high
    if ((flags & DT_CALCRECT) && (text.empty() || (m_showAccelChar && text == L"&")))
        text += L' ';
    if (!m_showAccelChar)
        flags |= DT_NOPREFIX;
    // Ellipses apply only to a fixed size; an auto-sized label grows to fit its text instead.
    if (!GetAutoSize())
        flags |= EllipsisFlag(m_ellipsisPosition);
    TCanvas* canvas = GetCanvas();
    canvas->SetFont(GetFont());
    if (GetEnabled()) {
        DrawLabelText(canvas, text, rect, flags);
        return;
    }
    // A disabled label is embossed: the text in clBtnHighlight one pixel down and right, then in
    // clBtnShadow at its true place over it.
    rect.Offset(1, 1);
    canvas->GetFont()->SetColor(clBtnHighlight);
    DrawLabelText(canvas, text, rect, flags);
    rect.Offset(-1, -1);
    canvas->GetFont()->SetColor(clBtnShadow);
    DrawLabelText(canvas, text, rect, flags);
}

void TCustomLabel::Paint()
{
    TCanvas* canvas = GetCanvas();
    // An opaque label fills its client area with Color first; a transparent one leaves the
    // parent's painting showing.
    if (!GetTransparent()) {
        canvas->GetBrush()->SetColor(GetColor());
        canvas->GetBrush()->SetStyle(bsSolid);
        canvas->FillRect(GetClientRect());
    }
    canvas->GetBrush()->SetStyle(bsClear);
    TRect rect = GetClientRect();
    int flags = DT_EXPANDTABS | (m_wordWrap ? DT_WORDBREAK : 0) | AlignmentFlag(m_alignment);
    if (m_layout != tlTop) {
        TRect measured = rect;
        DoDrawText(measured, flags | DT_CALCRECT);
        // For a 40-pixel label whose text measures to Bottom 13, spare is 27: tlBottom moves the
        // text down 27, tlCenter 13. Taller text gives a negative spare and moves up.
        int spare = GetHeight() - measured.Bottom;
        rect.Offset(0, m_layout == tlBottom ? spare : spare / 2);
    }
    DoDrawText(rect, flags);
}

void TCustomLabel::AdjustBounds()
{
    if (GetComponentState().Contains(csReading) || !GetAutoSize())
        return;
    TRect rect = GetClientRect();
    {
        // The canvas has no DC outside Paint, so the text is measured on a screen DC attached only
        // inside these braces, before SetBounds.
        WindowDc screen(nullptr);
        CanvasHandleScope attached(GetCanvas(), screen.Get());
        DoDrawText(rect, DT_EXPANDTABS | DT_CALCRECT | (m_wordWrap ? DT_WORDBREAK : 0));
    }
    int left = GetLeft();
    // With Left 100, Width 65 and a measured width of 40, Left becomes 125, keeping the right edge
    // at 165.
    if (m_alignment == taRightJustify)
        left += GetWidth() - rect.Right;
    // The measured Right and Bottom become the new width and height.
    SetBounds(left, GetTop(), rect.Right, rect.Bottom);
}
