// The factories of the main window's skinned controls, which take their pictures from files.
#pragma once

#include <cstdint>

class TWinControl;

namespace gs {
class GsImage;
}  // namespace gs

// A visible alpha image on owner (also its parent) at (left, top), sized to the picture at path.
// A file without a picture is reported by the loader; the image is then empty and 0 by 0.
gs::GsImage* CreateImage(TWinControl* owner, const wchar_t* path, int32_t left, int32_t top);
