// The widget text control: a widget that lays out and draws its Text through a text painter
// that its subclass chooses for each control state.
#pragma once

#include <windows.h>
#undef DrawText   // ours, not the Win32 macro for DrawTextA/W

#include <cstdint>
#include <memory>

#include "gui/controls/GsTextMargins.h"
#include "gui/controls/GsWidget.h"
#include "vcl/ControlTypes.h"
#include "vcl/Types.h"

class TBitmap;
class TTextPainter;

namespace gs {

class WdgCustomControl : public GsWidget {
public:
    WdgCustomControl();
    ~WdgCustomControl() override;

    bool WordWrap = false;   // no setter: the owner writes it directly
    TAlignment Alignment = taCenter;
    TTextLayout Layout = tlCenter;

    // Draws Text into the bitmap with the state's painter, blended as a premultiplied layer.
    virtual void DrawText(TBitmap* bitmap, int32_t state);
    // The painter for a GsCtrlState; the subclass keeps owning it.
    virtual TTextPainter* GetTextPainter(int32_t state) = 0;
    // The three setters store only; the owner repaints when it wants to.
    virtual void SetAlignment(TAlignment value);
    virtual void SetLayout(TTextLayout value);
    // Copies the four values; the given object stays the caller's.
    virtual void SetTextMargins(GsTextMargins* margins);

    GsTextMargins* GetTextMargins() const { return m_textMargins.get(); }
    // Single-line text always carries DT_VCENTER, whatever Layout says.
    UINT GetDrawFlags() const;
    // (0, 0, Width, Height) inset by the margins.
    TRect GetTextRect() const;

private:
    std::unique_ptr<GsTextMargins> m_textMargins;
};

}  // namespace gs
