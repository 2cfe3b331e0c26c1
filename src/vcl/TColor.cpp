// System colours are looked up when a colour is used, so they follow the system's settings.
#include "vcl/TColor.h"

COLORREF ColorToRGB(TColor color)
{
    if (color < 0)
        return GetSysColor(int(color & 0xFF));
    return COLORREF(color);
}
