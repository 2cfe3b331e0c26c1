// Pixel routines between bitmaps and canvases: blends, copies, draws through a scratch bitmap,
// premultiplication and image loading.
#pragma once

#include <windows.h>
#undef LoadImage   // ours, not the Win32 macro for LoadImageA/W

#include <cstdint>

#include "vcl/Types.h"

class TBitmap;
class TCanvas;

// The source pixel at (origin.X + j, origin.Y + i) meets the target pixel at
// (rect.Left + j, rect.Top + i); no scaling. An empty or inverted rectangle touches nothing.

// Software blend of a straight-alpha 32-bit source; the target is made 24-bit first (even for
// an empty rectangle). Only pixels inside both bitmaps are blended. Each colour becomes
// s * a + d * (1 - a) with a = opacity/255 * alpha/255, computed exactly and truncated.
void BlendStraight(TBitmap* target, const TRect& rect, TBitmap* source, const TPoint& origin,
                   uint8_t opacity);
// AlphaBlend of the source area (per-pixel alpha when the source is 32-bit); the target keeps
// its format.
void BlendPremultiplied(TBitmap* target, const TRect& rect, TBitmap* source,
                        const TPoint& origin, uint8_t opacity);
// The rectangle clipped to both bitmaps; origin moves with its top-left corner. The result may
// be empty or inverted when the areas do not overlap.
TRect ClipBlendRect(TBitmap* target, const TRect& rect, TBitmap* source, TPoint& origin);
// Clip a copy of the origin, then blend; the caller's origin is not changed.
void BlendStraightClipped(TBitmap* target, const TRect& rect, TBitmap* source,
                          const TPoint& origin, uint8_t opacity);
void BlendPremultipliedClipped(TBitmap* target, const TRect& rect, TBitmap* layer,
                               const TPoint& origin, uint8_t opacity);

// Sizes the bitmap to the rectangle (its format unchanged, an empty rectangle included) and
// copies the canvas area into it. An inverted rectangle changes nothing.
void CopyFromCanvas(TCanvas* canvas, TBitmap* bitmap, const TRect& rect);
// Copies the bitmap area of the rectangle's size at origin onto the canvas rectangle.
void CopyToCanvas(TCanvas* canvas, const TRect& rect, TBitmap* bitmap, const TPoint& origin);
void CopyBitmapRect(TBitmap* target, const TRect& rect, TBitmap* source, const TPoint& origin);

// Blend a graphic onto a canvas area through a scratch bitmap of the rectangle's size:
// 24-bit for a straight-alpha graphic, 32-bit for a premultiplied one.
void DrawStraight(TCanvas* canvas, const TRect& rect, TBitmap* graphic, const TPoint& origin,
                  uint8_t opacity);
void DrawPremultiplied(TCanvas* canvas, const TRect& rect, TBitmap* graphic,
                       const TPoint& origin, uint8_t opacity);

// c := c * a / 255, truncated, on a 32-bit bitmap; other formats are left alone. The alpha
// format flag is not changed.
void PremultiplyAlpha(TBitmap* bitmap);

// A picture of any format but pf32bit has no alpha channel: it becomes 32-bit with its colours
// and alpha 255 everywhere, so the premultiplied blends draw it as the opaque picture it is.
// A 32-bit bitmap is left alone.
void MakeOpaque32Bit(TBitmap* bitmap);

// Decodes an image file through GDI+ (which must be started) into a premultiplied 32-bit
// bitmap. An empty result is reported in a message box and leaves the bitmap empty.
void LoadImage(const wchar_t* path, TBitmap* bitmap);
