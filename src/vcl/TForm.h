// The form class that applications derive their forms from.
#pragma once

#include "vcl/TCustomForm.h"

class TForm : public TCustomForm {
public:
    explicit TForm(TComponent* owner) : TCustomForm(owner) {}
};
