// The label class that forms place.
#pragma once

#include "vcl/TCustomLabel.h"

class TLabel : public TCustomLabel {
public:
    explicit TLabel(TComponent* owner) : TCustomLabel(owner) {}
};
