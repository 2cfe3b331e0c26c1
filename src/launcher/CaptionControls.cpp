// The main window's caption controls: the logo and the information line beside it, the close
// and the minimise button.
#include "launcher/CaptionControls.h"

#include <memory>
#include <string>

#include "gui/controls/GsImage.h"
#include "launcher/MainForm.h"
#include "launcher/ModulePaths.h"
#include "vcl/TBitmap.h"

gs::GsImage* CreateImage(TWinControl* owner, const wchar_t* path, int32_t left, int32_t top)
{
    auto scratch = std::make_unique<TBitmap>();
    scratch->SetPixelFormat(pf32bit);
    LoadImageFile(path, scratch.get());
    auto* image = new gs::GsImage(owner);
    image->SetParent(owner);
    image->SetAutoSize(true);   // an empty picture leaves it 0 by 0
    image->GetPicture()->GetBitmap()->Assign(scratch.get());   // takes the picture's size
    image->SetAlphaChannel(true);
    image->SetLeft(left);
    image->SetTop(top);
    image->SetVisible(true);
    return image;
}

// Made after the background, so it paints above it.
void TMainForm::LoadLogo()
{
    LogoImage = CreateImage(this, (GetImageDir() + L"AppFrame\\KELV_logo01.png").c_str(), 5, 5);
}

// Hidden until a status text shows it; made after the logo, so it paints above it.
void TMainForm::LoadInfoLine()
{
    InfoLineImage =
        CreateImage(this, (GetImageDir() + L"AppFrame\\APInfoLine.png").c_str(), 150, 10);
    InfoLineImage->SetVisible(false);
}

// Not made yet: they wait for the skinned button control. Until then CloseButton and
// MinimizeButton stay null. The close button's click goes to Exit1Click, the minimise
// button's to OnMinimize.
void TMainForm::MakeWindowMinimizeControlButton()
{
}
