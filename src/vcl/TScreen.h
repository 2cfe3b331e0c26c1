// The screen object: the primary monitor's work area.
#pragma once

#include "vcl/TComponent.h"

class TScreen : public TComponent {
public:
    explicit TScreen(TComponent* owner) : TComponent(owner) {}

    // The work area's size (the screen without the task bar), read when asked.
    int GetWorkAreaWidth() const;
    int GetWorkAreaHeight() const;
};

extern TScreen* Screen;
