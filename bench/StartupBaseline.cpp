// The start-up bench's yardsticks: a plain 1020 by 558 pop-up window, centred in the work area
// as the launcher centres its own, that shows either a picture decoded through GDI+ or one
// colour. The bench times it from process creation to its first picture on the screen.
//
//     startup_baseline.exe PICTURE      GDI+ started, the picture decoded, then the window
//     startup_baseline.exe --fill RGB   no GDI+: the window filled with 0xRRGGBB
#include <windows.h>
#include <gdiplus.h>

#include <cstdint>
#include <cwchar>
#include <string>

namespace {

constexpr wchar_t ClassName[] = L"TapgridStartupBaseline";
constexpr int Width = 1020;
constexpr int Height = 558;

HBITMAP g_picture = nullptr;
COLORREF g_fill = 0;

// Decodes the file through GDI+ straight into a top-down 32-bit DIB section, the shortest way
// from a file to pixels that GDI can draw.
HBITMAP DecodePicture(const wchar_t* path)
{
    using namespace Gdiplus;
    GpBitmap* decoded = nullptr;
    if (DllExports::GdipCreateBitmapFromFile(path, &decoded) != Ok || !decoded)
        return nullptr;
    UINT width = 0, height = 0;
    DllExports::GdipGetImageWidth(decoded, &width);
    DllExports::GdipGetImageHeight(decoded, &height);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = LONG(width);
    info.bmiHeader.biHeight = -LONG(height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib && bits) {
        BitmapData locked{};
        locked.Width = width;
        locked.Height = height;
        locked.Stride = INT(width * 4);
        locked.PixelFormat = PixelFormat32bppARGB;
        locked.Scan0 = bits;
        const Rect all(0, 0, INT(width), INT(height));
        if (DllExports::GdipBitmapLockBits(decoded, &all,
                                           ImageLockModeRead | ImageLockModeUserInputBuf,
                                           PixelFormat32bppARGB, &locked) == Ok)
            DllExports::GdipBitmapUnlockBits(decoded, &locked);
    }
    DllExports::GdipDisposeImage(decoded);
    return dib;
}

void Paint(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (g_picture) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, g_picture);
        BitBlt(dc, 0, 0, Width, Height, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    } else {
        HBRUSH brush = CreateSolidBrush(g_fill);
        RECT all{0, 0, Width, Height};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }
    EndPaint(window, &paint);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: Paint(window); return 0;
    case WM_ERASEBKGND: return 1;   // the paint covers everything
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The argument as written, or within its quotation marks (no shell32: its load would count).
std::wstring Unquoted(const wchar_t* text)
{
    std::wstring argument(text);
    if (argument.size() >= 2 && argument.front() == L'"' && argument.back() == L'"')
        argument = argument.substr(1, argument.size() - 2);
    return argument;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int)
{
    ULONG_PTR token = 0;
    if (std::wcsncmp(commandLine, L"--fill ", 7) == 0) {
        auto rgb = uint32_t(std::wcstoul(commandLine + 7, nullptr, 16));
        g_fill = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    } else if (*commandLine) {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
        g_picture = DecodePicture(Unquoted(commandLine).c_str());
        if (!g_picture)
            return 2;
    } else {
        return 1;
    }

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = ClassName;
    RegisterClassExW(&windowClass);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    int left = (work.right - work.left - Width) / 2;
    int top = (work.bottom - work.top - Height) / 2;
    HWND window = CreateWindowExW(0, ClassName, L"", WS_POPUP, left, top, Width, Height, nullptr,
                                  nullptr, instance, nullptr);
    ShowWindow(window, SW_SHOW);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (g_picture)
        DeleteObject(g_picture);
    if (token)
        Gdiplus::GdiplusShutdown(token);
    return 0;
}
