// One way of drawing text: a font and the settings of an outer-glow painter, and the painter
// that draws with them.
#pragma once

#include <cstdint>
#include <memory>

#include "gui/Painter/OuterGlowTextPainter.h"
#include "vcl/Events.h"
#include "vcl/TFont.h"
#include "vcl/TPersistent.h"

namespace gs {

class GsOuterGlowTextEffectPainter;

// The glow settings live in the effect's own glow painter and nowhere else. Setters report
// only a change; Assign always reports; changes made on the Font object are not reported.
class GsTextRadiationEffect : public TPersistent {
public:
    explicit GsTextRadiationEffect(TNotifyEvent onChange = {});
    ~GsTextRadiationEffect() override;

    uint8_t GetOpacity() const { return m_glowPainter->Opacity; }
    uint32_t GetRadius() const { return m_glowPainter->Radius; }
    uint8_t GetSpread() const { return m_glowPainter->Spread; }
    TColor GetColor() const { return m_glowPainter->Color; }
    // RadiationX and OffsetX are two names of one value, as are RadiationY and OffsetY.
    int GetRadiationX() const { return m_glowPainter->Offset.X; }
    int GetRadiationY() const { return m_glowPainter->Offset.Y; }
    int GetOffsetX() const { return m_glowPainter->Offset.X; }
    int GetOffsetY() const { return m_glowPainter->Offset.Y; }
    TFont* GetFont() const { return m_font.get(); }

    void SetOpacity(uint8_t value);
    void SetRadius(uint32_t value);
    void SetSpread(uint8_t value);
    void SetColor(TColor value);
    void SetRadiationX(int value);
    void SetRadiationY(int value);
    void SetOffsetX(int value) { SetRadiationX(value); }
    void SetOffsetY(int value) { SetRadiationY(value); }
    // Copies another font object into the own font and reports, even when the attributes
    // are equal; the own font object changes and reports nothing.
    void SetFont(TFont* value);

    // The painter that draws with this effect; it lives as long as the effect.
    TTextPainter* GetPainter() const;
    TOuterGlowTextPainter* GetGlowPainter() const { return m_glowPainter.get(); }

    TNotifyEvent OnChange;

protected:
    void AssignTo(TPersistent* dest) override;

private:
    template <typename T>
    void Store(T& field, T value);

    UniquePainter<TOuterGlowTextPainter> m_glowPainter;
    std::unique_ptr<TFont> m_font;
    std::unique_ptr<GsOuterGlowTextEffectPainter> m_effectPainter;
};

// Draws with an effect: the effect's font, then its glow painter. On a bitmap the text is
// drawn moved by the effect's offset and clipped to the given rectangle.
class GsOuterGlowTextEffectPainter : public TTextPainter {
public:
    explicit GsOuterGlowTextEffectPainter(GsTextRadiationEffect* effect) : m_effect(effect) {}

    void PaintText(TCanvas* canvas, const char* text, const TRect& rect, UINT format,
                   int replace, bool premultiplied) override;
    void PaintText(TCanvas* canvas, const wchar_t* text, const TRect& rect, UINT format,
                   int replace, bool premultiplied) override;
    void PaintText(TBitmap* bitmap, const char* text, const TRect& rect, UINT format,
                   int replace, bool premultiplied) override;
    void PaintText(TBitmap* bitmap, const wchar_t* text, const TRect& rect, UINT format,
                   int replace, bool premultiplied) override;
    int CalcTextRect(TCanvas* canvas, const char* text, TRect& rect, UINT format) override;
    int CalcTextRect(TCanvas* canvas, const wchar_t* text, TRect& rect, UINT format) override;
    // Release stays the inherited no-op: the effect owns the painter.

    void DrawShifted(TBitmap* bitmap, const char* text, const TRect& rect, UINT format,
                     int replace, bool premultiplied);
    void DrawShifted(TBitmap* bitmap, const wchar_t* text, const TRect& rect, UINT format,
                     int replace, bool premultiplied);

private:
    template <typename Char>
    void DrawShiftedOf(TBitmap* bitmap, const Char* text, const TRect& rect, UINT format,
                       int replace, bool premultiplied);
    TCanvas* SelectFont(TCanvas* canvas) const;

    GsTextRadiationEffect* m_effect;   // not owned: the effect owns this painter
};

}  // namespace gs
