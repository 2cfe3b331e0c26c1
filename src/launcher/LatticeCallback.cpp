// The host callback and the services behind it: status text, dimming mask, the main window's
// size and background bitmaps for the hosted windows.
#include "launcher/Lattice.h"

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>

#include "gui/controls/GsImage.h"
#include "gui/graphics/Image.h"
#include "launcher/CMaskControl.h"
#include "launcher/GuardedCall.h"
#include "launcher/MainForm.h"
#include "launcher/ModulePaths.h"
#include "vcl/TBitmap.h"
#include "vcl/TImage.h"

namespace {

constexpr int StatusTop = 10;
constexpr int32_t StripMaxWidth = 800;   // wider windows get no side images

// The status label stands beside the title of the two applications that have one this long.
int StatusLeft(const std::wstring& displayName)
{
    if (displayName == L"Sky-Lane!")
        return 130;
    if (displayName == L"Far-Lane!")
        return 150;
    return 0;
}

// The record is the library's: it is read under the guard, so that a broken one (a text
// without its zero unit before an unreadable page) is shown as the fault it is and the
// request ends here, with the library's frames intact.
void ReceiveStatus(const StatusInfo* status)
{
    int32_t state = 0;
    if (!CallLibrary([status, &state]() noexcept { state = status->State; }))
        return;
    char line[260] = {};
    std::snprintf(line, sizeof line, "Lattice Receive Data: %d", static_cast<int>(state));
    OutputDebugStringA(line);
    if (state != 1 && state != 0)
        return;
    size_t length = 0;   // the text ends at its zero unit, however far that is
    if (!CallLibrary([status, &length]() noexcept { length = std::wcslen(status->Text); }))
        return;
    Lattice::Instance()->UpdateStatus(
        state, Lattice::WideToAnsi(std::wstring(status->Text, length)));
}

void ReceiveWindowSize(RECT* rect)
{
    *rect = RECT{0, 0, MainForm->GetWidth(), MainForm->GetHeight()};
}

std::unique_ptr<TBitmap> LoadSideImage(const wchar_t* fileName)
{
    auto image = std::make_unique<TBitmap>();
    LoadImageFile((GetImageDir() + fileName).c_str(), image.get());
    return image;
}

// The left and right side images joined into one premultiplied strip as high as the left one.
// A missing image counts as 0 by 0: without the left one the strip is empty.
std::unique_ptr<TBitmap> MakeSideStrip()
{
    auto left = LoadSideImage(L"left_bg01.png");
    auto right = LoadSideImage(L"right_bg01.png");
    auto strip = std::make_unique<TBitmap>();
    strip->SetPixelFormat(pf32bit);
    int width = left->GetWidth() + right->GetWidth();
    int height = left->GetHeight();
    strip->SetSize(width, height);
    CopyBitmapRect(strip.get(), TRect(0, 0, left->GetWidth(), height), left.get(), TPoint(0, 0));
    CopyBitmapRect(strip.get(), TRect(left->GetWidth(), 0, width, height), right.get(),
                   TPoint(0, 0));
    return strip;
}

}  // namespace

int32_t __stdcall Lattice::ReceiveData(uint32_t code, void* data)
{
    // The library calls in with its own frames below us: an exception must end here.
    try {
        Lattice* lattice = Instance();
        if (lattice->m_mainWindowDestroying) {
            if (code == RequestBackground && data)
                static_cast<BackgroundInfo*>(data)->Bitmap = nullptr;
            return 1;
        }
        switch (code) {
        case RequestStatus:
            if (data)
                ReceiveStatus(static_cast<const StatusInfo*>(data));
            break;
        case RequestShowMask: lattice->ShowMask(true); break;
        case RequestHideMask: lattice->ShowMask(false); break;
        case RequestWindowSize:
            if (data)
                ReceiveWindowSize(static_cast<RECT*>(data));
            break;
        case RequestBackground:
            if (auto* background = static_cast<BackgroundInfo*>(data)) {
                background->Bitmap = nullptr;   // stays null when building it fails
                background->Bitmap = lattice->GetBackground(background->Width,
                                                            background->Height);
            }
            break;
        default: break;
        }
    } catch (...) {
        // answered like any request; what was not done stays undone
    }
    return 1;
}

void Lattice::UpdateStatus(int32_t state, const std::string& text)
{
    _AppData* data = Current();
    if (!data)
        return;
    int left = StatusLeft(data->Info->DisplayName);
    std::string initialText = state == 1 ? "Relay enable" : "";
    MainForm->InfoLineImage->SetVisible(state == 1);   // made before the library was loaded
    MainForm->ShowStatusText(initialText, left, StatusTop, text);
}

void Lattice::ShowMask(bool show)
{
    if (show)
        CMaskControl::Instance()->Show(MainForm);
    else
        CMaskControl::Instance()->Hide();
}

HBITMAP Lattice::GetBackground(int32_t width, int32_t height)
{
    // No window is that small or that large; such a size gets no bitmap rather than an empty
    // one or an allocation that exhausts the process.
    if (width < 1 || height < 1 || width > MaxBackgroundSide || height > MaxBackgroundSide)
        return nullptr;
    TBitmap* source = MainForm->Background->GetPicture()->GetBitmap();
    TPoint position = CalcAppPos(width, height);
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(source->GetPixelFormat());
    bitmap->SetSize(width, height);
    // Only what lies inside the background is copied; the rest keeps the new bitmap's fill.
    BlendStraight(bitmap.get(), TRect(0, 0, width, height), source,
                  TPoint(position.X - MainForm->GetLeft(), position.Y - MainForm->GetTop()),
                  255);
    if (width <= StripMaxWidth) {
        auto strip = MakeSideStrip();
        BlendPremultipliedClipped(bitmap.get(),
                                  TRect(0, 0, strip->GetWidth(), strip->GetHeight()),
                                  strip.get(), TPoint(0, 0), 255);
    }
    return bitmap->ReleaseHandle();
}
