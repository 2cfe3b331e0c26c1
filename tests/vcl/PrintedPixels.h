// The client area of one of our windows as the window paints it (WM_PRINTCLIENT into a
// 32-bit DIB), so tests read pixels without a screen capture.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "vcl/TWinControl.h"
#include "vcl/UniqueHandle.h"

class PrintedPixels {
public:
    explicit PrintedPixels(TWinControl* control)
        : PrintedPixels(control, [control](HDC dc) {
              SendMessageW(control->GetHandle(), WM_PRINTCLIENT, WPARAM(dc),
                           PRF_CLIENT | PRF_ERASEBKGND);
          })
    {
    }

    // What paint(dc) leaves on a black 32-bit DIB of the control's client size.
    PrintedPixels(TWinControl* control, const std::function<void(HDC)>& paint)
    {
        RECT client{};
        GetClientRect(control->GetHandle(), &client);
        m_width = client.right;
        m_height = client.bottom;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = m_width;
        info.bmiHeader.biHeight = -m_height;   // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        UniqueBitmap dib(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        UniqueMemDc dc(CreateCompatibleDC(nullptr));
        {
            ScopedSelect select(dc.Get(), dib.Get());
            paint(dc.Get());
            GdiFlush();
        }
        auto* pixels = static_cast<const uint32_t*>(bits);
        m_pixels.assign(pixels, pixels + size_t(m_width) * size_t(m_height));
    }

    // The pixel as a COLORREF (0x00BBGGRR).
    COLORREF At(int x, int y) const
    {
        uint32_t bgrx = m_pixels.at(size_t(y) * size_t(m_width) + size_t(x));
        return RGB((bgrx >> 16) & 0xFF, (bgrx >> 8) & 0xFF, bgrx & 0xFF);
    }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint32_t> m_pixels;
};
