// Lays the dimming mask over a visible borderless form at (120, 90), 64 by 32, and writes what
// it got to the debugger: whether a mask was made, its window rectangle, the size of its
// picture and the premultiplied pixels at the points named on the command line ("x,y" each).
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <string>

#include "launcher/CMaskControl.h"
#include "launcher/TMaskForm.h"
#include "vcl/TBitmap.h"
#include "vcl/TForm.h"
#include "vcl/TImage.h"

namespace {

void Line(const std::string& text)
{
    OutputDebugStringA(text.c_str());
}

std::string Pixel(TBitmap* bitmap, int x, int y)
{
    if (x < 0 || y < 0 || x >= bitmap->GetWidth() || y >= bitmap->GetHeight())
        return "outside";
    const auto* p = static_cast<const uint8_t*>(bitmap->GetScanLine(y)) + x * 4;
    char text[32];
    std::snprintf(text, sizeof text, "%u %u %u %u", p[0], p[1], p[2], p[3]);
    return text;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(120, 90, 64, 32);
    form->SetVisible(true);

    CMaskControl::Instance()->Show(form.get());
    TMaskForm* mask = CMaskControl::Instance()->GetMask();
    Line("mask=" + std::to_string(mask != nullptr));
    if (mask) {
        RECT r{};
        GetWindowRect(mask->GetHandle(), &r);
        Line("window=" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
             std::to_string(r.right) + "," + std::to_string(r.bottom));
        TBitmap* picture = mask->GetImage()->GetPicture()->GetBitmap();
        Line("picture=" + std::to_string(picture->GetWidth()) + "x" +
             std::to_string(picture->GetHeight()));
        int count = 0;
        wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
        for (int i = 1; i < count; ++i) {
            int x = 0, y = 0;
            if (swscanf(args[i], L"%d,%d", &x, &y) == 2)
                Line("pixel " + std::to_string(x) + "," + std::to_string(y) + "=" +
                     Pixel(picture, x, y));
        }
        LocalFree(args);
    }
    Line(std::string("picrw=") + (GetModuleHandleA("picrw.dll") ? "loaded" : "unloaded"));
    CMaskControl::Instance()->Hide();
    return 0;
}
