// An owner control for widget tests: no window, and it counts the repaint requests that its
// widgets send up.
#pragma once

#include "gui/controls/GsCustomControl.h"

class CountingOwner : public gs::GsCustomControl {
public:
    CountingOwner() : gs::GsCustomControl(nullptr) {}
    int invalidations = 0;
    void Invalidate() override { ++invalidations; }
    void DrawOnLayer(TBitmap*, bool, bool) override {}

protected:
    void DrawContent(TBitmap*, bool) override {}
};
