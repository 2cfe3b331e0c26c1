// The control state index: it selects a skinned button's appearance bitmap and text effect.
#pragma once

#include <cstdint>

namespace gs {

enum class GsCtrlState : int32_t {
    Raised = 0,     // normal
    Sunken = 1,     // pressed while hovered
    Hovered = 2,
    Disabled = 3,
    Focused = 4,
    Active = 5,
};

constexpr int32_t GsCtrlStateCount = 6;

}  // namespace gs
