// A drawing surface over a DC, with a font and a brush that are realised in it lazily.
#pragma once

#include <windows.h>

#include <memory>

#include "vcl/Events.h"
#include "vcl/Set.h"
#include "vcl/TBrush.h"
#include "vcl/TFont.h"
#include "vcl/TPersistent.h"
#include "vcl/Types.h"

class TGraphic;

enum TCanvasStateItem { csHandleValid, csFontValid, csPenValid, csBrushValid };
using TCanvasState = Set<TCanvasStateItem>;

using TCopyMode = DWORD;
constexpr TCopyMode cmBlackness = BLACKNESS;
constexpr TCopyMode cmDstInvert = DSTINVERT;
constexpr TCopyMode cmMergeCopy = MERGECOPY;
constexpr TCopyMode cmMergePaint = MERGEPAINT;
constexpr TCopyMode cmNotSrcCopy = NOTSRCCOPY;
constexpr TCopyMode cmNotSrcErase = NOTSRCERASE;
constexpr TCopyMode cmPatCopy = PATCOPY;
constexpr TCopyMode cmPatInvert = PATINVERT;
constexpr TCopyMode cmPatPaint = PATPAINT;
constexpr TCopyMode cmSrcAnd = SRCAND;
constexpr TCopyMode cmSrcCopy = SRCCOPY;
constexpr TCopyMode cmSrcErase = SRCERASE;
constexpr TCopyMode cmSrcInvert = SRCINVERT;
constexpr TCopyMode cmSrcPaint = SRCPAINT;
constexpr TCopyMode cmWhiteness = WHITENESS;

class TCanvas : public TPersistent {
public:
    TCanvas();
    ~TCanvas() override;

    // The DC, made when needed (CreateHandle); reading it selects the font with its text
    // colour and the brush with its background colour and mode, where they changed since.
    // State set directly on the DC (origin, clip, modes) stays until the DC is replaced.
    // Reading it reports no change: drawing done through the DC is not seen by OnChange.
    HDC GetHandle();
    // Adopts a DC the canvas does not own (a paint DC); null detaches it.
    void SetHandle(HDC dc);
    bool HandleAllocated() const { return m_handle != nullptr; }

    TFont* GetFont() const { return m_font.get(); }
    void SetFont(TFont* font) { m_font->Assign(font); }
    TBrush* GetBrush() const { return m_brush.get(); }
    void SetBrush(TBrush* brush) { m_brush->Assign(brush); }
    TCopyMode GetCopyMode() const { return m_copyMode; }
    void SetCopyMode(TCopyMode mode) { m_copyMode = mode; }

    // Drawing operations; each reports OnChanging before and OnChange after.
    void FillRect(const TRect& rect);                      // with the brush
    // StretchBlt of canvas's source area onto dest with the copy mode.
    void CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source);
    // The graphic at its own size at (x, y); nothing for a null or empty graphic.
    void Draw(int x, int y, TGraphic* graphic);
    // The graphic scaled to rect; nothing for a null or empty graphic.
    void StretchDraw(const TRect& rect, TGraphic* graphic);
    TColor GetPixel(int x, int y);    // CLR_INVALID outside the surface
    void SetPixel(int x, int y, TColor color);

    // Deselects font and brush, so the next use realises them again.
    void Refresh();

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    // Makes the DC (through SetHandle) when one is needed; the base has none to make.
    virtual void CreateHandle() {}
    // Raises EInvalidOperation when a DC is needed and none can be made.
    void RequiredState(TCanvasState state);
    virtual void Changing();
    virtual void Changed();

private:
    void FontChanged(TObject* sender);
    void BrushChanged(TObject* sender);
    void DeselectHandles();
    void SelectFont();
    void SelectBrush();

    HDC m_handle = nullptr;
    TCanvasState m_state;
    std::unique_ptr<TFont> m_font;
    std::unique_ptr<TBrush> m_brush;
    TCopyMode m_copyMode = cmSrcCopy;
};
