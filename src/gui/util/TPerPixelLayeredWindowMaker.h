// Shows one bitmap as the whole content of a top-level window: a layered window with per-pixel
// alpha, a constant alpha or a colour key, and turns it back into an ordinary window.
#pragma once

#include <windows.h>

#include <cstdint>

class TGraphic;
class TWinControl;

namespace gs {

using UpdateLayeredWindowEntry = BOOL(WINAPI*)(HWND window, HDC windowDc, POINT* destination,
                                               SIZE* size, HDC sourceDc, POINT* source,
                                               COLORREF key, BLENDFUNCTION* blend, DWORD flags);

// Keeps no state about the windows it treats: every call works from the current settings and
// the window's current extended style. Setters only store; the owner calls Update again.
class PerPixelLayeredWindowBase {
public:
    PerPixelLayeredWindowBase();
    virtual ~PerPixelLayeredWindowBase();
    PerPixelLayeredWindowBase(const PerPixelLayeredWindowBase&) = delete;
    PerPixelLayeredWindowBase& operator=(const PerPixelLayeredWindowBase&) = delete;

    void Update(HWND window, TGraphic* graphic);
    // Asking the control for its handle creates the window when it has none yet.
    void Update(TWinControl* control, TGraphic* graphic);
    // Clears WS_EX_LAYERED and WS_EX_TRANSPARENT whatever ClickThrough says.
    void Unlayer(HWND window);
    void Unlayer(TWinControl* control);

    void SetColorKey(uint32_t key) { ColorKey = key; }
    uint32_t GetColorKey() const { return ColorKey; }
    void SetColorKeyEnabled(bool enabled) { ColorKeyEnabled = enabled; }
    bool GetColorKeyEnabled() const { return ColorKeyEnabled; }
    void SetClickThrough(bool clickThrough) { ClickThrough = clickThrough; }
    bool GetClickThrough() const { return ClickThrough; }
    void SetConstantAlphaEnabled(bool enabled) { ConstantAlphaEnabled = enabled; }
    bool GetConstantAlphaEnabled() const { return ConstantAlphaEnabled; }
    void SetConstantAlpha(uint8_t alpha) { ConstantAlpha = alpha; }
    uint8_t GetConstantAlpha() const { return ConstantAlpha; }
    void SetPerPixelAlpha(bool perPixel) { PerPixelAlpha = perPixel; }
    bool GetPerPixelAlpha() const { return PerPixelAlpha; }

    // The bitmap to show; null when the graphic has none.
    virtual HBITMAP GetBitmapHandle(TGraphic* graphic) = 0;

protected:
    // The platform's UpdateLayeredWindow, or null when user32 was not loaded; bound once by the
    // constructor. Protected so that a derived class can watch the calls.
    UpdateLayeredWindowEntry m_updateEntry = nullptr;

private:
    void BindUpdateLayeredWindow();
    bool IsPerPixelBitmap(HBITMAP bitmap) const;
    bool SetLayeredStyle(HWND window, bool layered, bool transparent);
    void RemoveLayered(HWND window, bool dropTransparent);
    void UpdateColorKey(HWND window, HBITMAP bitmap);
    void CallUpdateLayeredWindow(HWND window, HBITMAP bitmap, BLENDFUNCTION blend, DWORD flags);

    uint32_t ColorKey = 0xFFFFFFFF;
    bool ColorKeyEnabled = false;
    bool ClickThrough = false;
    bool ConstantAlphaEnabled = false;
    uint8_t ConstantAlpha = 255;
    bool PerPixelAlpha = false;
};

// Shows a TBitmap's handle (made by the bitmap when it has none yet).
class TPerPixelLayeredWindowMaker : public PerPixelLayeredWindowBase {
public:
    ~TPerPixelLayeredWindowMaker() override;

    // Null for a graphic that is no TBitmap, or an empty bitmap.
    HBITMAP GetBitmapHandle(TGraphic* graphic) override;
};

}  // namespace gs
