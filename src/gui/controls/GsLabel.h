// The glow label: a label whose caption is drawn over a glow of its own, and which renders
// itself into bitmaps for layered composition; and the object that publishes its glow.
#pragma once

#include <cstdint>
#include <memory>

#include "gui/Painter/OuterGlowTextPainter.h"
#include "gui/controls/GsComponent.h"
#include "vcl/TCustomLabel.h"
#include "vcl/TPersistent.h"

class TBitmap;
class TCanvas;

namespace gs {

class GsLabel;

// The label's glow settings. They live in the label's glow painter; a change refits an
// auto-sized label but does not repaint it.
class GsRadiation : public TPersistent {
public:
    explicit GsRadiation(GsLabel* label);

    uint8_t GetOpacity() const;
    uint32_t GetRadius() const;
    uint8_t GetSpread() const;
    TColor GetColor() const;
    int GetX() const;   // the glow's offset from the text
    int GetY() const;

    // Each acts only on a new value.
    void SetOpacity(uint8_t value);
    void SetRadius(uint32_t value);
    void SetSpread(uint8_t value);
    void SetColor(TColor value);
    void SetX(int value);
    void SetY(int value);

protected:
    // Copies the six values into another label's Radiation, which then reports once.
    void AssignTo(TPersistent* dest) override;
    // Runs the label's auto-size step, unless the label is being read from a stream.
    void Changed();

private:
    template <typename T>
    void Store(T& field, T value);
    TOuterGlowTextPainter& Painter() const;

    GsLabel* m_label;   // not owned: the label owns this object
};

class GsLabel : public TCustomLabel, public GsComponent {
public:
    // Draws with a black glow of radius 3 and opacity 192, one pixel right of and below the
    // text.
    explicit GsLabel(TComponent* owner);
    ~GsLabel() override;

    GsRadiation* GetRadiation() const { return m_radiation.get(); }
    // Copies value's settings into the own Radiation object, which stays.
    void SetRadiation(GsRadiation* value);

    void RenderTo(TBitmap* bitmap) override;
    void DrawOnLayer(TBitmap* bitmap, bool drawChildren) override;

    // Grows rect to the caption with the glow's margin, in the label's font.
    void MeasureText(TCanvas* canvas, TRect& rect, int flags);
    // The background (unless Transparent) and the caption: over its glow when enabled, in
    // the grey-text colour without a glow when disabled.
    void DrawLabelText(TCanvas* canvas, const TRect& rect, int flags);
    // DT_EXPANDTABS with the alignment, word-wrap and ellipsis flags.
    int GetDrawFlags() const;
    // Moves rect down by Layout, as the label's own paint places its text.
    void ApplyLayout(TCanvas* canvas, TRect& rect, int flags);

    uint8_t AlphaValue = 255;   // a parent button's opacity, kept for it; not drawn with

protected:
    void DoDrawText(TRect& rect, int flags) override;

private:
    friend class GsRadiation;

    void DrawWithin(TCanvas* canvas, TRect bounds);

    UniquePainter<TOuterGlowTextPainter> m_glowPainter;
    std::unique_ptr<GsRadiation> m_radiation;
};

}  // namespace gs
