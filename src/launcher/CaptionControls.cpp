// The main window's caption controls: the logo and the information line beside it, the close
// and the minimise button.
#include "launcher/CaptionControls.h"

#include <memory>
#include <string>

#include "gui/controls/GsButton.h"
#include "gui/controls/GsButtonAppearance.h"
#include "gui/controls/GsButtonOuterGlowTextEffect.h"
#include "gui/controls/GsImage.h"
#include "launcher/MainForm.h"
#include "launcher/ModulePaths.h"
#include "vcl/TBitmap.h"
#include "vcl/TImage.h"

namespace {

// The caption buttons' text: light grey at rest, white without a glow under the pointer, mid
// grey one pixel down and right when pressed, dark grey when disabled. The order matters: each
// state's effect is made from Raised on first use, so the font goes first.
void SetCaptionText(gs::GsButton* button)
{
    TFont* font = button->GetFont();   // reaches the Raised effect on every change
    font->SetName(L"Arial");
    font->SetHeight(15);
    font->SetColor(TColor(0xD2D2D2));
}

void SetStateTexts(gs::GsButtonOuterGlowTextEffect* effect)
{
    effect->GetHovered()->GetFont()->SetColor(TColor(0xFFFFFF));
    effect->GetHovered()->GetFont()->SetHeight(15);
    effect->GetDisabled()->GetFont()->SetColor(TColor(0x474747));
    effect->GetHovered()->SetOpacity(160);
    effect->GetHovered()->SetRadius(0);
    effect->GetSunken()->GetFont()->SetColor(TColor(0x8A8A8A));
    effect->GetSunken()->SetOffsetX(1);
    effect->GetSunken()->SetOffsetY(1);
}

}  // namespace

void CreateButton(TWinControl* owner, TBitmap* inputBkgnd, gs::GsButton** place, int32_t left,
                  int32_t top, const std::wstring& raisedPath, const std::wstring& sunkenPath,
                  const std::wstring& hoveredPath, const std::wstring& disabledPath,
                  const wchar_t* caption, const wchar_t* hint)
{
    auto* button = new gs::GsButton(owner);
    button->SetParent(owner);
    auto scratch = std::make_unique<TBitmap>();
    *place = button;
    button->SetLeft(left);
    button->SetTop(top);

    gs::GsButtonAppearance* appearance = button->GetAppearance();
    const std::wstring* paths[] = {&raisedPath, &sunkenPath, &hoveredPath, &disabledPath};
    using gs::GsCtrlState;
    const GsCtrlState states[] = {GsCtrlState::Raised, GsCtrlState::Sunken, GsCtrlState::Hovered,
                                  GsCtrlState::Disabled};
    for (size_t i = 0; i < 4; ++i) {
        if (!paths[i]->empty())   // otherwise the scratch still holds the state before
            LoadImageFile(paths[i]->c_str(), scratch.get());
        appearance->SetBitmap(int32_t(states[i]), scratch.get());
    }
    button->SetWidth(appearance->GetRaised()->GetWidth());
    button->SetHeight(appearance->GetRaised()->GetHeight());

    SetCaptionText(button);
    button->SetInputBkgnd(inputBkgnd);
    SetStateTexts(button->GetTextEffect());
    button->SetWordWrap(true);
    if (caption)
        button->SetCaption(caption);
    if (hint) {
        button->SetHint(hint);
        button->SetShowHint(true);
    }
    button->SetVisible(true);
}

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

// The close button, then the minimise button, at the top right over the background; both are
// made at (990, 5) and then moved to their places.
void TMainForm::MakeWindowMinimizeControlButton()
{
    const std::wstring folder = GetImageDir() + L"Monitor\\x\\";
    TBitmap* background = Background->GetPicture()->GetBitmap();

    CreateButton(this, background, &CloseButton, 990, 5, folder + L"x_n.png",
                 folder + L"x_d.png", folder + L"x_o.png", folder + L"x_un.png", L"", L"");
    CloseButton->SetVisible(true);
    CloseButton->SetLeft(990);
    CloseButton->SetTop(8);
    CloseButton->OnClick = TNotifyEvent(this, &TMainForm::Exit1Click);

    CreateButton(this, background, &MinimizeButton, 990, 5, folder + L"small_n.png",
                 folder + L"small_d.png", folder + L"small_o.png", folder + L"small_un.png", L"",
                 L"");
    MinimizeButton->SetVisible(true);
    MinimizeButton->SetLeft(955);
    MinimizeButton->SetTop(5);
    MinimizeButton->OnClick = TNotifyEvent(this, &TMainForm::OnMinimize);
}
