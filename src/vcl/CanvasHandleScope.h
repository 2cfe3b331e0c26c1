// Lends a DC the canvas does not own for one scope, and takes it back on every way out.
#pragma once

#include <windows.h>

#include "vcl/TCanvas.h"

class CanvasHandleScope {
public:
    CanvasHandleScope(TCanvas* canvas, HDC dc) : m_canvas(canvas) { canvas->SetHandle(dc); }
    ~CanvasHandleScope() { m_canvas->SetHandle(nullptr); }
    CanvasHandleScope(const CanvasHandleScope&) = delete;
    CanvasHandleScope& operator=(const CanvasHandleScope&) = delete;

private:
    TCanvas* m_canvas;
};
