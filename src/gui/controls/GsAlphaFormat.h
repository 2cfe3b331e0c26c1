// The alpha convention that a control declares for the bitmaps it draws.
#pragma once

#include <cstdint>

namespace gs {

enum GsAlphaFormat : int32_t {
    gafIgnored = 0,
    gafDefined = 1,        // straight alpha
    gafPremultiplied = 2,
};

}  // namespace gs
