// The canvas holds the paint DC for the length of Paint only.
#include "vcl/TCustomControl.h"

namespace {

// Detaches the canvas from a DC it does not own on every way out.
class CanvasOnDc {
public:
    CanvasOnDc(TCanvas* canvas, HDC dc) : m_canvas(canvas) { canvas->SetHandle(dc); }
    ~CanvasOnDc() { m_canvas->SetHandle(nullptr); }
    CanvasOnDc(const CanvasOnDc&) = delete;
    CanvasOnDc& operator=(const CanvasOnDc&) = delete;

private:
    TCanvas* m_canvas;
};

}  // namespace

TCustomControl::TCustomControl(TComponent* owner)
    : TWinControl(owner), m_canvas(std::make_unique<TCanvas>())
{
}

TCustomControl::~TCustomControl() = default;

void TCustomControl::PaintWindow(HDC dc)
{
    CanvasOnDc attached(m_canvas.get(), dc);
    Paint();
}
