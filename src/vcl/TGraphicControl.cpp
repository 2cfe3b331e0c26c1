// WM_PAINT comes from the parent's PaintControls with the prepared DC in WParam.
#include "vcl/TGraphicControl.h"

#include "vcl/CanvasHandleScope.h"

TGraphicControl::TGraphicControl(TComponent* owner)
    : TControl(owner), m_canvas(std::make_unique<TCanvas>())
{
    ControlStyle << csReplicatable;
}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::Dispatch(void* message)
{
    auto& m = *static_cast<TMessage*>(message);
    if (m.Msg != WM_PAINT || !m.WParam) {
        TControl::Dispatch(message);
        return;
    }
    CanvasHandleScope attached(m_canvas.get(), reinterpret_cast<HDC>(m.WParam));
    Paint();
}
