// The layered window maker: mode choice, extended style and the layered update.
#include "gui/util/TPerPixelLayeredWindowMaker.h"

#include "vcl/TBitmap.h"
#include "vcl/TWinControl.h"
#include "vcl/UniqueHandle.h"

namespace gs {

namespace {

constexpr LONG LayeredBits = WS_EX_LAYERED | WS_EX_TRANSPARENT;
constexpr UINT RedrawAfterUnlayer = RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE;

BLENDFUNCTION DefaultBlend()
{
    BLENDFUNCTION blend{};
    blend.BlendOp = AC_SRC_OVER;
    blend.BlendFlags = 0;
    blend.SourceConstantAlpha = 255;
    blend.AlphaFormat = AC_SRC_ALPHA;
    return blend;
}

// False when the handle describes no bitmap (an empty bitmap has a null handle).
bool DescribeBitmap(HBITMAP bitmap, BITMAP& description)
{
    description = BITMAP{};
    return bitmap && GetObjectW(bitmap, sizeof description, &description) == sizeof description;
}

}  // namespace

PerPixelLayeredWindowBase::PerPixelLayeredWindowBase()
{
    BindUpdateLayeredWindow();
}

PerPixelLayeredWindowBase::~PerPixelLayeredWindowBase() = default;

void PerPixelLayeredWindowBase::BindUpdateLayeredWindow()
{
    // Only looked up: user32 stays loaded for the process's life, so it is never freed here.
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32)
        m_updateEntry = reinterpret_cast<UpdateLayeredWindowEntry>(
            reinterpret_cast<void*>(GetProcAddress(user32, "UpdateLayeredWindow")));
}

void PerPixelLayeredWindowBase::Update(HWND window, TGraphic* graphic)
{
    HBITMAP bitmap = GetBitmapHandle(graphic);
    bool perPixel = IsPerPixelBitmap(bitmap);
    if (ConstantAlphaEnabled || perPixel) {
        // AC_SRC_ALPHA even without per-pixel alpha: the update uses the bitmap's fourth byte
        BLENDFUNCTION blend = DefaultBlend();
        SetLayeredStyle(window, true, ClickThrough);
        if (ConstantAlphaEnabled)
            blend.SourceConstantAlpha = ConstantAlpha;
        CallUpdateLayeredWindow(window, bitmap, blend, ULW_ALPHA);
    } else if (ColorKeyEnabled) {
        UpdateColorKey(window, bitmap);
    } else {
        RemoveLayered(window, false);
    }
}

void PerPixelLayeredWindowBase::Update(TWinControl* control, TGraphic* graphic)
{
    Update(control->GetHandle(), graphic);
}

void PerPixelLayeredWindowBase::Unlayer(HWND window)
{
    RemoveLayered(window, true);
}

void PerPixelLayeredWindowBase::Unlayer(TWinControl* control)
{
    Unlayer(control->GetHandle());
}

bool PerPixelLayeredWindowBase::IsPerPixelBitmap(HBITMAP bitmap) const
{
    BITMAP description;
    return DescribeBitmap(bitmap, description) && description.bmBitsPixel == 32 && PerPixelAlpha;
}

bool PerPixelLayeredWindowBase::SetLayeredStyle(HWND window, bool layered, bool transparent)
{
    LONG wanted = (transparent ? WS_EX_TRANSPARENT : 0) | (layered ? WS_EX_LAYERED : 0);
    LONG style = GetWindowLongW(window, GWL_EXSTYLE);
    if ((style & LayeredBits) == wanted)
        return false;
    SetWindowLongW(window, GWL_EXSTYLE, (style & ~LayeredBits) | wanted);
    return true;
}

void PerPixelLayeredWindowBase::RemoveLayered(HWND window, bool dropTransparent)
{
    if (SetLayeredStyle(window, false, dropTransparent ? false : ClickThrough))
        RedrawWindow(window, nullptr, nullptr, RedrawAfterUnlayer);
}

void PerPixelLayeredWindowBase::UpdateColorKey(HWND window, HBITMAP bitmap)
{
    SetLayeredStyle(window, true, ClickThrough);
    CallUpdateLayeredWindow(window, bitmap, DefaultBlend(), ULW_COLORKEY);
}

void PerPixelLayeredWindowBase::CallUpdateLayeredWindow(HWND window, HBITMAP bitmap,
                                                        BLENDFUNCTION blend, DWORD flags)
{
    // Without a bitmap there is no size to give: the window keeps what it shows. Without the
    // entry there is nothing to call.
    BITMAP description;
    if (!DescribeBitmap(bitmap, description) || description.bmWidth <= 0 ||
        description.bmHeight == 0 || !m_updateEntry)
        return;

    COLORREF key = ColorKey;
    POINT source{0, 0};
    WindowDc windowDc(window);
    UniqueMemDc memoryDc(CreateCompatibleDC(windowDc.Get()));
    RECT bounds{};
    GetWindowRect(window, &bounds);
    POINT destination{bounds.left, bounds.top};   // the window stays where it is
    SIZE size{description.bmWidth,
              description.bmHeight < 0 ? -description.bmHeight : description.bmHeight};
    ScopedSelect selected(memoryDc.Get(), bitmap);
    m_updateEntry(window, windowDc.Get(), &destination, &size, memoryDc.Get(), &source, key,
                  &blend, flags);
}

TPerPixelLayeredWindowMaker::~TPerPixelLayeredWindowMaker() = default;

HBITMAP TPerPixelLayeredWindowMaker::GetBitmapHandle(TGraphic* graphic)
{
    auto* bitmap = dynamic_cast<TBitmap*>(graphic);
    return bitmap ? bitmap->GetHandle() : nullptr;
}

}  // namespace gs
