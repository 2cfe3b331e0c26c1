// The text painter interface, plain text painting and the plane-to-alpha writers.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "gui/Painter/IntensityPlane.h"
#include "vcl/TBitmap.h"
#include "vcl/TCanvas.h"
#include "vcl/Types.h"

// Draws and measures text three ways: plain (straight onto the target), blended (a premultiplied
// text layer composed over the target) and replace (the text layer written over the rectangle).
class TTextPainter {
public:
    TTextPainter() = default;
    TTextPainter(const TTextPainter&) = delete;
    TTextPainter& operator=(const TTextPainter&) = delete;

    // The slot order is part of the interface: subclasses override in this order.
    virtual void PaintText(TCanvas* canvas, const char* text, const TRect& rect, UINT format,
                           int replace, bool premultiplied);
    virtual void PaintText(TCanvas* canvas, const wchar_t* text, const TRect& rect, UINT format,
                           int replace, bool premultiplied);
    virtual void PaintText(TBitmap* bitmap, const char* text, const TRect& rect, UINT format,
                           int replace, bool premultiplied);
    virtual void PaintText(TBitmap* bitmap, const wchar_t* text, const TRect& rect, UINT format,
                           int replace, bool premultiplied);
    virtual int CalcTextRect(TCanvas* canvas, const char* text, TRect& rect, UINT format);
    virtual int CalcTextRect(TCanvas* canvas, const wchar_t* text, TRect& rect, UINT format);
    // Ends a user's use of the painter; never delete a painter directly.
    virtual void Release();
    virtual ~TTextPainter() = default;

    // The shared painter: made on first use, never freed; its Release does nothing.
    static TTextPainter* DefaultPainter();

    // The building blocks, for the subclasses and the glow painters (called by class).
    static int DrawPlainText(TCanvas* canvas, const char* text, const TRect& rect, UINT format);
    static int DrawPlainText(TCanvas* canvas, const wchar_t* text, const TRect& rect,
                             UINT format);
    static void BlendText(TCanvas* canvas, const char* text, const TRect& rect, UINT format);
    static void BlendText(TCanvas* canvas, const wchar_t* text, const TRect& rect, UINT format);
    static void BlendText(TBitmap* bitmap, const char* text, const TRect& rect, UINT format);
    static void BlendText(TBitmap* bitmap, const wchar_t* text, const TRect& rect, UINT format);
    static void CopyText(TCanvas* canvas, const char* text, const TRect& rect, UINT format,
                         bool premultiplied);
    static void CopyText(TCanvas* canvas, const wchar_t* text, const TRect& rect, UINT format,
                         bool premultiplied);
    // Writes the premultiplied text layer over the rectangle of a 32-bit bitmap (pixels
    // outside the bitmap are skipped); leaves the bitmap canvas's brush in the font colour.
    static void DrawAlphaText(TBitmap* bitmap, const char* text, const TRect& rect, UINT format,
                              bool premultiplied);
    static void DrawAlphaText(TBitmap* bitmap, const wchar_t* text, const TRect& rect,
                              UINT format, bool premultiplied);
    // A new 32-bit bitmap of the rectangle's size with a copy of the canvas's font; the caller
    // owns it. A negative size counts as 0.
    static TBitmap* CreateLayer(TCanvas* canvas, const TRect& rect);
};

// Hands a painter back; a null painter is ignored.
void ReleasePainter(TTextPainter* painter);

// Owns a painter and hands it back with Release when it goes.
struct TextPainterRelease {
    void operator()(TTextPainter* painter) const { ReleasePainter(painter); }
};
template <typename Painter>
using UniquePainter = std::unique_ptr<Painter, TextPainterRelease>;

// Write a plane of the rectangle's size into the rectangle's alpha bytes of a 32-bit bitmap.
// Values above 255 are clamped in the plane itself; cells outside the bitmap are not written.
void AlphaFromPlane(TBitmap* bitmap, const TRect& rect, IntensityPlane plane);
// The same, premultiplying each written pixel's colour by its new alpha (rounded).
void PremultipliedAlphaFromPlane(TBitmap* bitmap, const TRect& rect, IntensityPlane plane);
