// The painter that draws only the glow of a text.
#pragma once

#include <cstdint>
#include <memory>

#include "gui/Painter/OuterGlowFilterFactory.h"
#include "gui/Painter/TextPainter.h"

// Draws only the glow of a text, in the target's font colour. The text is laid out inset by
// Radius on every side so that the whole glow fits the rectangle.
class TRadiateTextPainter : public TTextPainter {
public:
    TRadiateTextPainter();

    void PaintText(TCanvas* canvas, const char* text, const TRect& rect, UINT format,
                   int replace, bool premultiplied) override;
    void PaintText(TCanvas* canvas, const wchar_t* text, const TRect& rect, UINT format,
                   int replace, bool premultiplied) override;
    void PaintText(TBitmap* bitmap, const char* text, const TRect& rect, UINT format,
                   int replace, bool premultiplied) override;
    void PaintText(TBitmap* bitmap, const wchar_t* text, const TRect& rect, UINT format,
                   int replace, bool premultiplied) override;
    // The plain measure grown by 2 * Radius (an empty measure stays as it is).
    int CalcTextRect(TCanvas* canvas, const char* text, TRect& rect, UINT format) override;
    int CalcTextRect(TCanvas* canvas, const wchar_t* text, TRect& rect, UINT format) override;
    // Deletes the painter.
    void Release() override;
    ~TRadiateTextPainter() override;

    void BlendGlow(TCanvas* canvas, const char* text, const TRect& rect, UINT format,
                   bool premultiplied);
    void BlendGlow(TCanvas* canvas, const wchar_t* text, const TRect& rect, UINT format,
                   bool premultiplied);
    void BlendGlow(TBitmap* bitmap, const char* text, const TRect& rect, UINT format,
                   bool premultiplied);
    void BlendGlow(TBitmap* bitmap, const wchar_t* text, const TRect& rect, UINT format,
                   bool premultiplied);
    void CopyGlow(TCanvas* canvas, const char* text, const TRect& rect, UINT format,
                  bool premultiplied);
    void CopyGlow(TCanvas* canvas, const wchar_t* text, const TRect& rect, UINT format,
                  bool premultiplied);
    // In place: the bitmap must be 32-bit.
    void CopyGlow(TBitmap* bitmap, const char* text, const TRect& rect, UINT format,
                  bool premultiplied);
    void CopyGlow(TBitmap* bitmap, const wchar_t* text, const TRect& rect, UINT format,
                  bool premultiplied);

    // A new black 32-bit layer of the rectangle's size, font of the canvas, font colour white.
    static TBitmap* CreateMaskLayer(TCanvas* canvas, const TRect& rect);
    // Turns white-on-black text inside the rectangle into its glow in the colour: alpha is
    // the glow value, colour premultiplied (rounded) or straight.
    void FillGlowLayer(TBitmap* bitmap, const TRect& rect, bool premultiplied, TColor color);
    // The glow values of the rectangle as a new plane (height rows, width columns).
    IntensityPlane GlowPlane(TBitmap* bitmap, const TRect& rect);

    uint8_t Opacity = 255;   // the kernel's opacity is Opacity / 255
    uint32_t Radius = 0;
    uint8_t Spread = 0;      // the solid core, as a fraction Spread / 255 of the radius

private:
    template <typename Target, typename Char>
    void DrawGlow(Target* target, const Char* text, const TRect& rect, UINT format,
                  int replace, bool premultiplied);
    template <typename Target, typename Char>
    void BlendGlowOf(Target* target, const Char* text, const TRect& rect, UINT format,
                     bool premultiplied);
    template <typename Char>
    void CopyGlowOf(TCanvas* canvas, const Char* text, const TRect& rect, UINT format,
                    bool premultiplied);
    template <typename Char>
    void CopyGlowOf(TBitmap* bitmap, const Char* text, const TRect& rect, UINT format,
                    bool premultiplied);
    template <typename Target, typename Char>
    std::unique_ptr<TBitmap> GlowLayer(Target* target, const Char* text, const TRect& rect,
                                       UINT format, bool premultiplied);
    template <typename Char>
    int CalcGrownRect(TCanvas* canvas, const Char* text, TRect& rect, UINT format);

    std::unique_ptr<OuterGlowFilterFactory> m_filterFactory;
};
