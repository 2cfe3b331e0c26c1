// One way of drawing text: a font and the settings of an outer-glow painter, and the painter
// that draws with them.
#include "gui/controls/GsTextRadiationEffect.h"

#include "gui/graphics/Image.h"

namespace gs {

// The effect painter keeps only a pointer back to this effect and reads the glow painter and font
// through it on every call. The members are built in declaration order, so the glow painter and
// font exist before that wrapper is made.
GsTextRadiationEffect::GsTextRadiationEffect(TNotifyEvent onChange)
    : OnChange(onChange),
      m_glowPainter(CreateOuterGlowTextPainter()),
      m_font(std::make_unique<TFont>()),
      m_effectPainter(std::make_unique<GsOuterGlowTextEffectPainter>(this))
{
}

GsTextRadiationEffect::~GsTextRadiationEffect()
{
    // The members are released explicitly in this order, and the effect painter, which points back
    // at this effect, goes last.
    m_font.reset();
    m_glowPainter.reset();   // handed back with Release, which deletes it
    m_effectPainter.reset();
}

// Shared by the glow setters: it writes straight into the glow painter's field and reports only a
// real change, e.g. SetRadius(5) twice in a row fires OnChange once.
template <typename T>
void GsTextRadiationEffect::Store(T& field, T value)
{
    if (field == value) return;
    field = value;
    OnChange(this);
}

void GsTextRadiationEffect::SetOpacity(uint8_t value) { Store(m_glowPainter->Opacity, value); }
void GsTextRadiationEffect::SetRadius(uint32_t value) { Store(m_glowPainter->Radius, value); }
void GsTextRadiationEffect::SetSpread(uint8_t value) { Store(m_glowPainter->Spread, value); }
void GsTextRadiationEffect::SetColor(TColor value) { Store(m_glowPainter->Color, value); }
// The bitmap paths of GsOuterGlowTextEffectPainter move the text rectangle by this offset; the
// canvas paths pass the rectangle unchanged.
void GsTextRadiationEffect::SetRadiationX(int value) { Store(m_glowPainter->Offset.X, value); }
void GsTextRadiationEffect::SetRadiationY(int value) { Store(m_glowPainter->Offset.Y, value); }

void GsTextRadiationEffect::SetFont(TFont* value)
{
    // Passing the effect's own font (GetFont()) returns with no report; any other font object is
    // copied in and reported.
    if (value == m_font.get()) return;   // the object decides, not its attributes
    m_font->Assign(value);
    OnChange(this);
}

TTextPainter* GsTextRadiationEffect::GetPainter() const
{
    // Hands out the wrapper rather than the glow painter, so callers get the font selection and
    // the bitmap shift.
    return m_effectPainter.get();
}

void GsTextRadiationEffect::AssignTo(TPersistent* dest)
{
    auto* effect = dynamic_cast<GsTextRadiationEffect*>(dest);
    if (!effect) {
        TPersistent::AssignTo(dest);
        return;
    }
    // Fields are written directly, not through Store, so the destination's OnChange fires just
    // once below rather than once per changed field.
    TOuterGlowTextPainter& to = *effect->m_glowPainter;
    to.Opacity = m_glowPainter->Opacity;
    to.Radius = m_glowPainter->Radius;
    to.Spread = m_glowPainter->Spread;
    to.Color = m_glowPainter->Color;
    to.Offset = m_glowPainter->Offset;
    effect->m_font->Assign(m_font.get());
    effect->OnChange(effect);   // once, changed or not
}

void GsOuterGlowTextEffectPainter::PaintText(TCanvas* canvas, const char* text,
                                             const TRect& rect, UINT format, int replace,
                                             bool premultiplied)
{
    // Canvas drawing selects the effect's font into the canvas, then draws at rect through the
    // glow painter with no shift.
    m_effect->GetGlowPainter()->PaintText(SelectFont(canvas), text, rect, format, replace,
                                          premultiplied);
}

void GsOuterGlowTextEffectPainter::PaintText(TCanvas* canvas, const wchar_t* text,
                                             const TRect& rect, UINT format, int replace,
                                             bool premultiplied)
{
    m_effect->GetGlowPainter()->PaintText(SelectFont(canvas), text, rect, format, replace,
                                          premultiplied);
}

void GsOuterGlowTextEffectPainter::PaintText(TBitmap* bitmap, const char* text,
                                             const TRect& rect, UINT format, int replace,
                                             bool premultiplied)
{
    // Bitmap drawing goes through DrawShifted, which applies the effect's offset.
    DrawShifted(bitmap, text, rect, format, replace, premultiplied);
}

void GsOuterGlowTextEffectPainter::PaintText(TBitmap* bitmap, const wchar_t* text,
                                             const TRect& rect, UINT format, int replace,
                                             bool premultiplied)
{
    DrawShifted(bitmap, text, rect, format, replace, premultiplied);
}

int GsOuterGlowTextEffectPainter::CalcTextRect(TCanvas* canvas, const char* text, TRect& rect,
                                               UINT format)
{
    // Measures with the effect's font, so the result matches what PaintText draws; the canvas
    // keeps that font afterwards.
    return m_effect->GetGlowPainter()->CalcTextRect(SelectFont(canvas), text, rect, format);
}

int GsOuterGlowTextEffectPainter::CalcTextRect(TCanvas* canvas, const wchar_t* text,
                                               TRect& rect, UINT format)
{
    return m_effect->GetGlowPainter()->CalcTextRect(SelectFont(canvas), text, rect, format);
}

void GsOuterGlowTextEffectPainter::DrawShifted(TBitmap* bitmap, const char* text,
                                               const TRect& rect, UINT format, int replace,
                                               bool premultiplied)
{
    DrawShiftedOf(bitmap, text, rect, format, replace, premultiplied);
}

void GsOuterGlowTextEffectPainter::DrawShifted(TBitmap* bitmap, const wchar_t* text,
                                               const TRect& rect, UINT format, int replace,
                                               bool premultiplied)
{
    DrawShiftedOf(bitmap, text, rect, format, replace, premultiplied);
}

// The canvas keeps the effect's font afterwards.
TCanvas* GsOuterGlowTextEffectPainter::SelectFont(TCanvas* canvas) const
{
    // Copies the font's attributes into the canvas font. Later changes to the effect's font reach
    // a canvas only at its next call.
    canvas->GetFont()->Assign(m_effect->GetFont());
    return canvas;
}

// Draws moved into a full copy of the target and copies only the given rectangle back, so
// the shifted text is clipped to it and no pixel outside it changes.
template <typename Char>
void GsOuterGlowTextEffectPainter::DrawShiftedOf(TBitmap* bitmap, const Char* text,
                                                 const TRect& rect, UINT format, int replace,
                                                 bool premultiplied)
{
    TTextPainter* glow = m_effect->GetGlowPainter();
    const int dx = m_effect->GetOffsetX();
    const int dy = m_effect->GetOffsetY();
    // With no offset the text goes straight into the target, and the full-bitmap copy is skipped.
    if (dx == 0 && dy == 0) {
        SelectFont(bitmap->GetCanvas());
        glow->PaintText(bitmap, text, rect, format, replace, premultiplied);
        return;
    }
    // E.g. rect (10,10,110,30) with offset (3,-2) gives shifted (13,8,113,28). The copy back takes
    // only (10,10)-(110,30), so text drawn in rows 8 and 9 or right of 110 is dropped.
    TRect shifted = rect;
    shifted.Offset(dx, dy);

    // The copy draws at the target's viewport origin, so that the copy back (which both DCs
    // map through their origins) takes the text's pixels from where they were drawn.
    POINT origin{};
    GetViewportOrgEx(bitmap->GetCanvas()->GetHandle(), &origin);
    // The copy starts as the whole target, so pixels under rect that the glow leaves alone return
    // unchanged.
    TBitmap copy;
    copy.Assign(bitmap);
    SetViewportOrgEx(copy.GetCanvas()->GetHandle(), origin.x, origin.y, nullptr);

    // The font goes onto the copy's canvas, because the glow draws into the copy; in this path the
    // target's canvas font stays as it was.
    copy.GetCanvas()->GetFont()->Assign(m_effect->GetFont());
    glow->PaintText(&copy, text, shifted, format, replace, premultiplied);
    // The source point equals rect's corner, so each pixel returns to the place it had in the
    // target.
    CopyBitmapRect(bitmap, rect, &copy, TPoint(rect.Left, rect.Top));
}

}  // namespace gs
