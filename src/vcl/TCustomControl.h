// A windowed control that paints itself on its canvas.
#pragma once

#include <memory>

#include "vcl/TCanvas.h"
#include "vcl/TWinControl.h"

class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* owner);
    ~TCustomControl() override;

    // Draws on the window's paint DC while Paint runs.
    TCanvas* GetCanvas() const { return m_canvas.get(); }

protected:
    virtual void Paint() {}
    void PaintWindow(HDC dc) override;

private:
    std::unique_ptr<TCanvas> m_canvas;
};
