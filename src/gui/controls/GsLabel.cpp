// The glow label and its glow settings.
#include "gui/controls/GsLabel.h"

#include <string>

#include "gui/controls/SavedClipAndOrigin.h"
#include "vcl/TBitmap.h"
#include "vcl/TCanvas.h"
#include "vcl/UniqueHandle.h"

namespace gs {

namespace {

// The label owns the returned painter through UniquePainter.
TOuterGlowTextPainter* CreateLabelGlowPainter()
{
    TOuterGlowTextPainter* painter = CreateOuterGlowTextPainter();
    painter->Offset = TPoint(1, 1);
    painter->Radius = 3;
    painter->Spread = 0;
    painter->Opacity = 192;
    painter->Color = TColor(0);
    return painter;
}

}  // namespace

GsRadiation::GsRadiation(GsLabel* label) : m_label(label) {}

// Every getter and setter reaches into the label's painter, so this object keeps no values of its
// own.
TOuterGlowTextPainter& GsRadiation::Painter() const { return *m_label->m_glowPainter; }

uint8_t GsRadiation::GetOpacity() const { return Painter().Opacity; }
uint32_t GsRadiation::GetRadius() const { return Painter().Radius; }
uint8_t GsRadiation::GetSpread() const { return Painter().Spread; }
TColor GsRadiation::GetColor() const { return Painter().Color; }
int GsRadiation::GetX() const { return Painter().Offset.X; }
int GsRadiation::GetY() const { return Painter().Offset.Y; }

// A value is written, and reported, only when it changes: setting Radius to 3 on a radius of 3
// does nothing, while 4 stores the value and runs Changed once.
template <typename T>
void GsRadiation::Store(T& field, T value)
{
    if (field == value) return;
    field = value;
    Changed();
}

void GsRadiation::SetOpacity(uint8_t value) { Store(Painter().Opacity, value); }
void GsRadiation::SetRadius(uint32_t value) { Store(Painter().Radius, value); }
void GsRadiation::SetSpread(uint8_t value) { Store(Painter().Spread, value); }
void GsRadiation::SetColor(TColor value) { Store(Painter().Color, value); }
void GsRadiation::SetX(int value) { Store(Painter().Offset.X, value); }
void GsRadiation::SetY(int value) { Store(Painter().Offset.Y, value); }

void GsRadiation::Changed()
{
    if (!m_label->GetComponentState().Contains(csReading))
        m_label->AdjustBounds();
}

// The direct writes skip Store's comparison, so Changed runs once after all six values rather than
// up to six times. Any other destination goes to TPersistent's handling.
void GsRadiation::AssignTo(TPersistent* dest)
{
    auto* radiation = dynamic_cast<GsRadiation*>(dest);
    if (!radiation) {
        TPersistent::AssignTo(dest);
        return;
    }
    const TOuterGlowTextPainter& from = Painter();
    TOuterGlowTextPainter& to = radiation->Painter();
    to.Opacity = from.Opacity;
    to.Radius = from.Radius;
    to.Spread = from.Spread;
    to.Color = from.Color;
    to.Offset = from.Offset;
    radiation->Changed();   // once, changed or not
}

// The painter is made before the Radiation object that reads it, matching the order in which the
// members are declared.
GsLabel::GsLabel(TComponent* owner)
    : TCustomLabel(owner),
      m_glowPainter(CreateLabelGlowPainter()),
      m_radiation(std::make_unique<GsRadiation>(this))
{
}

GsLabel::~GsLabel()
{
    m_glowPainter.reset();   // handed back with Release, which deletes it
    m_radiation.reset();
}

// TPersistent's Assign hands over to value's AssignTo, which copies the glow into this label's
// painter and refits the label once.
void GsLabel::SetRadiation(GsRadiation* value)
{
    m_radiation->Assign(value);
}

// A DT_CALCRECT request is a measuring pass: rect is grown to fit the text and nothing is drawn.
void GsLabel::DoDrawText(TRect& rect, int flags)
{
    TCanvas* canvas = GetCanvas();
    canvas->SetFont(GetFont());
    // The ellipsis flag is added here just as GetDrawFlags adds it for the layer path, so both
    // paths measure and draw alike.
    flags |= EllipsisFlag(GetEllipsisPosition());
    if (flags & DT_CALCRECT)
        MeasureText(canvas, rect, flags);
    else
        DrawLabelText(canvas, rect, flags);
}

void GsLabel::MeasureText(TCanvas* canvas, TRect& rect, int flags)
{
    canvas->SetFont(GetFont());
    const std::wstring text = GetLabelText();
    m_glowPainter->CalcTextRect(canvas, text.c_str(), rect, UINT(flags));
}

void GsLabel::DrawLabelText(TCanvas* canvas, const TRect& rect, int flags)
{
    canvas->SetFont(GetFont());
    if (!GetTransparent()) {
        canvas->GetBrush()->SetColor(GetColor());
        canvas->FillRect(rect);
    }
    const std::wstring text = GetLabelText();
    if (GetEnabled()) {
        m_glowPainter->PaintText(canvas, text.c_str(), rect, UINT(flags), 0, true);
        return;
    }
    // A disabled label uses a temporary default painter, so no glow is drawn. The painter is
    // handed back when plain leaves scope.
    UniquePainter<TTextPainter> plain(TTextPainter::DefaultPainter());
    canvas->GetFont()->SetColor(clGrayText);
    plain->PaintText(canvas, text.c_str(), rect, UINT(flags), 0, true);
}

int GsLabel::GetDrawFlags() const
{
    return DT_EXPANDTABS | AlignmentFlag(GetAlignment()) | (GetWordWrap() ? DT_WORDBREAK : 0) |
           EllipsisFlag(GetEllipsisPosition());
}

// spare is the label's height minus the measured text height. For example, a label 40 high with
// text 15 high moves the text down 25 for tlBottom and 12 for tlCenter. Text taller than the label
// gives a negative spare and moves the text up.
void GsLabel::ApplyLayout(TCanvas* canvas, TRect& rect, int flags)
{
    if (GetLayout() == tlTop) return;
    TRect measured = rect;
    MeasureText(canvas, measured, flags);
    int spare = GetHeight() - (measured.Bottom - rect.Top);
    if (GetLayout() == tlCenter)
        spare /= 2;   // toward zero, as the label's own paint does
    rect.Offset(0, spare);
}

void GsLabel::RenderTo(TBitmap* bitmap)
{
    // The label is drawn at (0, 0), and a transparent label leaves the bitmap's earlier pixels
    // beneath its text.
    bitmap->SetWidth(GetWidth());
    bitmap->SetHeight(GetHeight());
    DrawWithin(bitmap->GetCanvas(), TRect(0, 0, GetWidth(), GetHeight()));
}

void GsLabel::DrawOnLayer(TBitmap* bitmap, bool /*drawChildren: a label has none*/)
{
    // An empty caption leaves the layer untouched, including the background an opaque label would
    // fill.
    if (GetCaption().empty()) return;
    DrawWithin(bitmap->GetCanvas(),
               TRect(GetLeft(), GetTop(), GetLeft() + GetWidth(), GetTop() + GetHeight()));
}

// Drawn as the label's own paint draws it: the whole of its bounds filled (the laid-out text
// rectangle lies lower for a centred or bottom layout) and nothing outside them touched (the
// text rectangle then reaches below them).
void GsLabel::DrawWithin(TCanvas* canvas, TRect bounds)
{
    // saved restores the clip when the function returns, so clipping to bounds does not affect
    // later drawing on the same canvas.
    const SavedClipAndOrigin saved(canvas->GetHandle());
    IntersectClipRect(canvas->GetHandle(), bounds.Left, bounds.Top, bounds.Right,
                      bounds.Bottom);
    if (!GetTransparent()) {
        canvas->GetBrush()->SetColor(GetColor());
        canvas->FillRect(bounds);
    }
    const int flags = GetDrawFlags();
    ApplyLayout(canvas, bounds, flags);
    DrawLabelText(canvas, bounds, flags);
}

}  // namespace gs
