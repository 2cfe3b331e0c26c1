// Lazy realisation of font and brush, and the drawing operations of a canvas.
#include "vcl/TCanvas.h"

#include "vcl/Exception.h"
#include "vcl/TGraphic.h"

TCanvas::TCanvas() : m_font(std::make_unique<TFont>()), m_brush(std::make_unique<TBrush>())
{
    // Font and brush changes reach the canvas, which deselects the stale GDI object from its DC.
    m_font->OnChange = TNotifyEvent(this, &TCanvas::FontChanged);
    m_brush->OnChange = TNotifyEvent(this, &TCanvas::BrushChanged);
}

TCanvas::~TCanvas()
{
    // A derived canvas frees its own DC in its destructor; an adopted one is only let go.
    if (m_handle)
        DeselectHandles();
}

HDC TCanvas::GetHandle()
{
    // Calls Changing but never Changed, because drawing done through the raw DC cannot be tracked.
    Changing();
    RequiredState({csHandleValid, csFontValid, csBrushValid});
    return m_handle;
}

void TCanvas::SetHandle(HDC dc)
{
    if (dc == m_handle)
        return;
    // Font and brush leave the old DC before it is dropped; the flags for the new DC are rebuilt
    // lazily.
    if (m_handle) {
        DeselectHandles();
        m_handle = nullptr;
        m_state >> csHandleValid;
    }
    if (dc) {
        m_handle = dc;
        m_state << csHandleValid;
    }
}

void TCanvas::FillRect(const TRect& rect)
{
    Changing();
    RequiredState({csHandleValid, csBrushValid});
    RECT r = rect;
    ::FillRect(m_handle, &r, m_brush->GetHandle());
    Changed();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source)
{
    Changing();
    RequiredState({csHandleValid, csFontValid, csBrushValid});
    // The source canvas needs its own DC too; its font is not needed for a blit.
    canvas->RequiredState({csHandleValid, csBrushValid});
    StretchBlt(m_handle, dest.Left, dest.Top, dest.Width(), dest.Height(), canvas->m_handle,
               source.Left, source.Top, source.Width(), source.Height(), m_copyMode);
    Changed();
}

void TCanvas::Draw(int x, int y, TGraphic* graphic)
{
    if (!graphic || graphic->GetEmpty())
        return;
    StretchDraw(Bounds(x, y, graphic->GetWidth(), graphic->GetHeight()), graphic);
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic* graphic)
{
    if (!graphic || graphic->GetEmpty())
        return;
    Changing();
    RequiredState({csHandleValid});
    // The brush colour is the background GDI uses when a monochrome source meets a colour DC.
    SetBkColor(m_handle, ColorToRGB(m_brush->GetColor()));
    graphic->Draw(this, rect);
    Changed();
}

TColor TCanvas::GetPixel(int x, int y)
{
    // Reading a pixel fires neither OnChanging nor OnChange.
    RequiredState({csHandleValid});
    return TColor(::GetPixel(m_handle, x, y));
}

void TCanvas::SetPixel(int x, int y, TColor color)
{
    Changing();
    RequiredState({csHandleValid});
    SetPixelV(m_handle, x, y, ColorToRGB(color));
    Changed();
}

void TCanvas::Refresh()
{
    if (m_handle)
        DeselectHandles();
}

void TCanvas::RequiredState(TCanvasState state)
{
    // Only the states still missing are realised. A DC comes first, because font and brush are
    // selected into it.
    TCanvasState needed = state - m_state;
    if (needed.Empty())
        return;
    if (needed.Contains(csHandleValid)) {
        CreateHandle();
        if (!m_handle)
            throw EInvalidOperation(L"Canvas does not allow drawing");
    }
    if (needed.Contains(csFontValid))
        SelectFont();
    if (needed.Contains(csBrushValid))
        SelectBrush();
    m_state = m_state + needed;
}

void TCanvas::Changing()
{
    OnChanging(this);
}

void TCanvas::Changed()
{
    OnChange(this);
}

void TCanvas::FontChanged(TObject*)
{
    // A stock font replaces the old one in the DC only if the font was realised, so the changed
    // TFont's previous handle is no longer selected.
    if (m_state.Contains(csFontValid)) {
        m_state >> csFontValid;
        SelectObject(m_handle, GetStockObject(SYSTEM_FONT));
    }
}

void TCanvas::BrushChanged(TObject*)
{
    if (m_state.Contains(csBrushValid)) {
        m_state >> csBrushValid;
        SelectObject(m_handle, GetStockObject(HOLLOW_BRUSH));
    }
}

void TCanvas::DeselectHandles()
{
    if (m_state.Contains(csFontValid) || m_state.Contains(csBrushValid)) {
        // Stock objects take the place of our brush and font, so those can be replaced or freed
        // while the DC lives on.
        SelectObject(m_handle, GetStockObject(HOLLOW_BRUSH));
        SelectObject(m_handle, GetStockObject(SYSTEM_FONT));
    }
    m_state = m_state - TCanvasState{csFontValid, csPenValid, csBrushValid};
}

void TCanvas::SelectFont()
{
    SelectObject(m_handle, m_font->GetHandle());
    SetTextColor(m_handle, ColorToRGB(m_font->GetColor()));
}

void TCanvas::SelectBrush()
{
    HBRUSH brush = m_brush->GetHandle();
    // Resets the brush origin before the brush is selected.
    UnrealizeObject(brush);
    SelectObject(m_handle, brush);
    if (m_brush->GetStyle() == bsSolid) {
        SetBkColor(m_handle, ColorToRGB(m_brush->GetColor()));
        SetBkMode(m_handle, OPAQUE);
    } else {
        // A clear brush draws no background; the complemented colour only keeps the DC's
        // background colour distinct from the brush colour.
        SetBkColor(m_handle, ~ColorToRGB(m_brush->GetColor()));
        SetBkMode(m_handle, TRANSPARENT);
    }
}
