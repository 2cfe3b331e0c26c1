// The canvas holds the paint DC for the length of Paint only.
#include "vcl/TCustomControl.h"

#include "vcl/CanvasHandleScope.h"

TCustomControl::TCustomControl(TComponent* owner)
    : TWinControl(owner), m_canvas(std::make_unique<TCanvas>())
{
}

TCustomControl::~TCustomControl() = default;

void TCustomControl::PaintWindow(HDC dc)
{
    CanvasHandleScope attached(m_canvas.get(), dc);
    Paint();
}
