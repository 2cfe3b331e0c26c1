// Lays the dimming mask over a visible borderless main form at (120, 90), 64 by 32, made the
// way the launcher makes its main window, and writes what it got to the debugger: whether a
// mask was made, its window rectangle and extended style, whether it is the active window, the
// size of its picture and its pixels at the points named on the command line ("x,y" each).
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "launcher/CMaskControl.h"
#include "launcher/TMaskForm.h"
#include "vcl/TApplication.h"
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
    Application->SetMainFormOnTaskBar(true);
    TForm* form = nullptr;
    Application->CreateForm(form);   // the main form, owned by the application
    form->SetBorderStyle(bsNone);
    form->SetBounds(120, 90, 64, 32);
    form->SetVisible(true);

    CMaskControl::Instance()->Show(form);
    TMaskForm* mask = CMaskControl::Instance()->GetMask();
    Line("mask=" + std::to_string(mask != nullptr));
    if (mask) {
        RECT r{};
        GetWindowRect(mask->GetHandle(), &r);
        Line("window=" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
             std::to_string(r.right) + "," + std::to_string(r.bottom));
        char exStyle[16];
        std::snprintf(exStyle, sizeof exStyle, "%08lx",
                      static_cast<unsigned long>(GetWindowLongW(mask->GetHandle(), GWL_EXSTYLE)));
        Line(std::string("exstyle=") + exStyle);
        Line("active=" + std::to_string(GetActiveWindow() == mask->GetHandle()));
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
