// A brush description with a lazily made GDI brush.
#pragma once

#include <windows.h>

#include "vcl/Events.h"
#include "vcl/TColor.h"
#include "vcl/TPersistent.h"
#include "vcl/UniqueHandle.h"

enum TBrushStyle { bsSolid, bsClear };

class TBrush : public TPersistent {
public:
    TBrush();   // solid white
    ~TBrush() override;

    void Assign(TPersistent* source) override;   // colour and style of another TBrush

    // Setters report a change through OnChange when the value differs.
    TColor GetColor() const { return m_color; }
    void SetColor(TColor color);
    TBrushStyle GetStyle() const { return m_style; }
    void SetStyle(TBrushStyle style);

    // The GDI brush (hollow for bsClear), made on first use after a change; the brush owns it.
    HBRUSH GetHandle();

    TNotifyEvent OnChange;

protected:
    void Changed();

private:
    TColor m_color = clWhite;
    TBrushStyle m_style = bsSolid;
    UniqueBrush m_handle;
    bool m_handleStale = false;   // replaced on the next GetHandle, after users deselected it
};
