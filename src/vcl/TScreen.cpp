// The work area comes from SPI_GETWORKAREA each time.
#include "vcl/TScreen.h"

#include <windows.h>

namespace {

RECT WorkArea()
{
    RECT area{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0))
        area = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return area;
}

}  // namespace

TScreen* Screen = new TScreen(nullptr);   // never freed: it holds nothing

int TScreen::GetWorkAreaWidth() const
{
    RECT area = WorkArea();
    return area.right - area.left;
}

int TScreen::GetWorkAreaHeight() const
{
    RECT area = WorkArea();
    return area.bottom - area.top;
}
