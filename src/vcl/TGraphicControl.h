// A control without a window: it paints on its parent's DC, moved to its corner and clipped
// to it, after the parent's own paint.
#pragma once

#include <memory>

#include "vcl/TCanvas.h"
#include "vcl/TControl.h"

class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* owner);
    ~TGraphicControl() override;

    // Holds the parent's paint DC while Paint runs; no DC at other times.
    TCanvas* GetCanvas() const { return m_canvas.get(); }

    void Dispatch(void* message) override;

protected:
    virtual void Paint() {}

private:
    std::unique_ptr<TCanvas> m_canvas;
};
