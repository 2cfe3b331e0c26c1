// The factories of the main window's skinned controls, which take their pictures from files.
#pragma once

#include <cstdint>
#include <string>

class TBitmap;
class TWinControl;

namespace gs {
class GsButton;
class GsImage;
}  // namespace gs

// A visible skinned button on owner (also its parent) at (left, top), stored in *place as soon as
// it exists. The pictures are those of Raised, Sunken, Hovered and Disabled; an empty path
// repeats the picture of the state before (Raised: none). The button takes the size of its
// Raised picture and the caption buttons' text settings. inputBkgnd stays the caller's. A null
// caption or hint leaves the button's own; an empty one is still set (and switches the hint on).
void CreateButton(TWinControl* owner, TBitmap* inputBkgnd, gs::GsButton** place, int32_t left,
                  int32_t top, const std::wstring& raisedPath, const std::wstring& sunkenPath,
                  const std::wstring& hoveredPath, const std::wstring& disabledPath,
                  const wchar_t* caption, const wchar_t* hint);

// A visible alpha image on owner (also its parent) at (left, top), sized to the picture at path.
// A file without a picture is reported by the loader; the image is then empty and 0 by 0.
gs::GsImage* CreateImage(TWinControl* owner, const wchar_t* path, int32_t left, int32_t top);
