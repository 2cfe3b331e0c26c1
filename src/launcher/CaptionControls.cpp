// The main window's caption controls: the logo and the information line beside it, the close
// and the minimise button.
#include "launcher/MainForm.h"

// Not made yet: they wait for the skinned button control. Until then the window has no logo,
// no information line and no caption buttons, and InfoLineImage, LogoImage, CloseButton and
// MinimizeButton stay null. The close button's click goes to Exit1Click, the minimise
// button's to OnMinimize.
void TMainForm::LoadLogo()
{
}

void TMainForm::LoadInfoLine()
{
}

void TMainForm::MakeWindowMinimizeControlButton()
{
}
