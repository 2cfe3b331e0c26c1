// The painter that draws a text over its glow, which has a colour and an offset of its own.
#pragma once

#include "gui/Painter/RadiateTextPainter.h"

// Draws the glow in a colour of its own, displaced by Offset, and the text over it.
class TOuterGlowTextPainter : public TRadiateTextPainter {
public:
    TOuterGlowTextPainter() = default;

    void PaintText(TCanvas* canvas, const char* text, const TRect& rect, UINT format,
                   int replace, bool premultiplied) override;
    void PaintText(TCanvas* canvas, const wchar_t* text, const TRect& rect, UINT format,
                   int replace, bool premultiplied) override;
    void PaintText(TBitmap* bitmap, const char* text, const TRect& rect, UINT format,
                   int replace, bool premultiplied) override;
    void PaintText(TBitmap* bitmap, const wchar_t* text, const TRect& rect, UINT format,
                   int replace, bool premultiplied) override;
    // The glow measure grown by Offset (an empty measure stays as it is).
    int CalcTextRect(TCanvas* canvas, const char* text, TRect& rect, UINT format) override;
    int CalcTextRect(TCanvas* canvas, const wchar_t* text, TRect& rect, UINT format) override;
    void Release() override;
    ~TOuterGlowTextPainter() override = default;

    void BlendText(TCanvas* canvas, const char* text, const TRect& rect, UINT format,
                   bool premultiplied);
    void BlendText(TCanvas* canvas, const wchar_t* text, const TRect& rect, UINT format,
                   bool premultiplied);
    void BlendText(TBitmap* bitmap, const char* text, const TRect& rect, UINT format,
                   bool premultiplied);
    void BlendText(TBitmap* bitmap, const wchar_t* text, const TRect& rect, UINT format,
                   bool premultiplied);
    void CopyText(TCanvas* canvas, const char* text, const TRect& rect, UINT format,
                  bool premultiplied);
    void CopyText(TCanvas* canvas, const wchar_t* text, const TRect& rect, UINT format,
                  bool premultiplied);
    void CopyText(TBitmap* bitmap, const char* text, const TRect& rect, UINT format,
                  bool premultiplied);
    void CopyText(TBitmap* bitmap, const wchar_t* text, const TRect& rect, UINT format,
                  bool premultiplied);

    // Where the text goes: inset by Radius, less the offset on the right and at the bottom,
    // never inverted.
    TRect TextBox(const TRect& rect) const;
    // Where the glow goes: the rectangle with its top-left corner moved by the offset.
    TRect GlowRect(const TRect& rect) const;

    TColor Color = static_cast<TColor>(0xBFFFFF);
    TPoint Offset{0, 0};   // the glow's displacement from the text

private:
    template <typename Target, typename Char>
    void BlendTextOf(Target* target, const Char* text, const TRect& rect, UINT format,
                     bool premultiplied);
    template <typename Char>
    void CopyTextOf(TCanvas* canvas, const Char* text, const TRect& rect, UINT format,
                    bool premultiplied);
    template <typename Char>
    void CopyTextOf(TBitmap* bitmap, const Char* text, const TRect& rect, UINT format,
                    bool premultiplied);
    template <typename Target, typename Char>
    void Paint(Target* target, const Char* text, const TRect& rect, UINT format, int replace,
               bool premultiplied);
    template <typename Char>
    int CalcOffsetRect(TCanvas* canvas, const Char* text, TRect& rect, UINT format);
};

// A new outer-glow painter with the defaults; end its use with Release.
TOuterGlowTextPainter* CreateOuterGlowTextPainter();
// A new 32-bit bitmap whose pixels are all 0 (transparent black); the caller owns it.
TBitmap* CreateBlackLayer(int width, int height);
