// The main window: construction, shape, placement of the hosted windows, the message map,
// minimise, restore and close.
#include "launcher/MainForm.h"

#include <windows.h>
#include <gdiplus.h>
#include <objbase.h>
#include <shlwapi.h>

#include "gui/graphics/BitmapToRegion.h"
#include "launcher/Lattice.h"
#include "launcher/ModulePaths.h"
#include "launcher/SetupFile.h"
#include "launcher/Trace.h"
#include "vcl/TApplication.h"
#include "vcl/TBitmap.h"
#include "vcl/TImage.h"
#include "vcl/TLabel.h"
#include "vcl/TScreen.h"
#include "vcl/UniqueHandle.h"

TMainForm* MainForm = nullptr;

namespace {

// Filled before the entry point runs: version 1, no debug callback, the background thread and
// the external codecs not suppressed.
Gdiplus::GdiplusStartupInput g_gdiplusStartupInput;
ULONG_PTR g_gdiplusToken = 0;

constexpr COLORREF ShapeKey = 0xFF00FF;   // magenta is cut out of the window
constexpr int CaptionStripHeight = 26;

std::wstring ReadLauncherSetup(const wchar_t* key)
{
    return LauncherSetup().ReadText(key, L"", 260);
}

// 0 for text that is not a number.
int32_t ParseAppID(const std::wstring& text)
{
    int value = 0;
    if (!StrToIntExA(Lattice::WideToAnsi(text).c_str(), STIF_SUPPORT_HEX, &value))
        return 0;
    return value;
}

std::wstring AnsiToWide(const std::string& text)
{
    if (text.empty())
        return {};
    int length = static_cast<int>(text.size());
    int size = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    std::wstring result(static_cast<size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), length, result.data(), size);
    return result;
}

}  // namespace

TMainForm::TMainForm(TComponent* owner) : TForm(owner)
{
    // The designed form.
    SetName(L"MainForm");
    SetBorderStyle(bsNone);
    SetScaled(false);
    SetDoubleBuffered(true);
    SetColor(clBtnFace);
    SetTransparentColorValue(clBtnFace);
    SetTransparentColor(true);
    SetBounds(50, 50, MainFormWidth, MainFormHeight);
    OnClose = TCloseEvent(this, &TMainForm::FormClose);
    OnDestroy = TNotifyEvent(this, &TMainForm::FormDestroy);
    Background = new TImage(this);
    Background->SetName(L"Background");
    Background->SetBounds(0, 0, 105, 105);
    Background->OnMouseDown = TMouseEvent(this, &TMainForm::BackgroundMouseDown);
    Background->OnMouseMove = TMouseMoveEvent(this, &TMainForm::BackgroundMouseMove);
    Background->OnMouseUp = TMouseEvent(this, &TMainForm::BackgroundMouseUp);
    Background->SetParent(this);

    Trace("TMainForm::TMainForm");
    CoInitialize(nullptr);   // never uninitialised; the result is not needed
    Application->OnMessage = TMessageEvent(this, &TMainForm::ApplicationMessage);
    Application->OnIdle = TIdleEvent(this, &TMainForm::ApplicationIdle);
    Gdiplus::GdiplusStartup(&g_gdiplusToken, &g_gdiplusStartupInput, nullptr);

    UpdatLayout();

    std::wstring appIdText = ReadLauncherSetup(L"AppID");
    std::wstring name = ReadLauncherSetup(L"Name");
    SetWindowTextW(GetHandle(), name.c_str());
    AppID = ParseAppID(appIdText);

    MakeWindowMinimizeControlButton();
    Lattice::Instance()->Initialize(Application);

    SetVisible(true);   // shown once construction is over, still at its designed place
}

TMainForm::~TMainForm() = default;

void TMainForm::CreateParams(TCreateParams& params)
{
    TForm::CreateParams(params);
    params.ExStyle &= ~DWORD(WS_EX_APPWINDOW);
}

void TMainForm::UpdatLayout()
{
    LoadBackground();
    LoadLogo();
    LoadInfoLine();
}

// The picture is decoded straight into the bitmap that keeps it: a scratch bitmap and its copy
// would cost one more full-size buffer on the way to the first paint.
void TMainForm::LoadBackground()
{
    TBitmap* picture = Background->GetPicture()->GetBitmap();
    picture->SetPixelFormat(pf32bit);
    LoadImageFile((GetImageDir() + L"Monitor\\big_bg02_for_tuning.png").c_str(), picture);
    // No picture gives no region: the window keeps its whole rectangle.
    UniqueRegion shape(BitmapToRegion(picture->GetHandle(), ShapeKey, 0));
    if (SetWindowRgn(GetHandle(), shape.Get(), TRUE))
        shape.Release();   // the window owns it now
    Background->SetAutoSize(true);
    SetWidth(MainFormWidth);
    SetHeight(MainFormHeight);
}

void TMainForm::Init()
{
    Trace("TMainForm::Init");
    int left = (Screen->GetWorkAreaWidth() - MainFormWidth) / 2;
    int top = (Screen->GetWorkAreaHeight() - MainFormHeight) / 2;
    if (top < 0)
        top = 3;   // keeps the caption strip reachable; a negative left is left alone
    SetBounds(left, top, GetWidth(), GetHeight());
    SetInitialized();
}

void TMainForm::ShowCurrentApp()
{
    Lattice::Instance()->ShowApp(static_cast<uint32_t>(AppID));
    Lattice::Instance()->EnableApp(true);
}

int32_t TMainForm::GetChildLeft(int32_t width)
{
    return GetLeft() + (GetWidth() - width) / 2 - 2;
}

int32_t TMainForm::GetChildTop(int32_t height)
{
    return GetTop() + (GetHeight() - CaptionStripHeight - height) / 2 + 28;
}

void TMainForm::ApplicationIdle(TObject* sender, bool& done)
{
    Lattice::Instance()->OnIdle(sender, done);
}

void TMainForm::ApplicationMessage(MSG& msg, bool& handled)
{
    Lattice::Instance()->OnMessage(msg, handled);
}

void TMainForm::Dispatch(void* message)
{
    auto& m = *static_cast<TMessage*>(message);
    switch (m.Msg) {
    case WM_SETTINGCHANGE: WMSettingChange(m); return;
    case WM_WINDOWPOSCHANGING: WMWindowPosChanging(m); return;
    case WM_DISPLAYCHANGE: WMDisplayChange(m); return;
    case CloseRequestMessage: WMCloseRequest(m); return;
    case RestoreRequestMessage: WMRestore(m); return;
    default: TForm::Dispatch(message);
    }
}

void TMainForm::WMSettingChange(TMessage&)
{
    MoveAppsIfVisible();
}

void TMainForm::WMDisplayChange(TMessage&)
{
    MoveAppsIfVisible();
}

void TMainForm::MoveAppsIfVisible()
{
    if (IsWindowVisible(GetHandle()))
        Lattice::Instance()->MoveApp();
}

// Any size change, a maximise included, keeps 1020 by 558; a move alone passes.
void TMainForm::WMWindowPosChanging(TMessage& message)
{
    auto* position = reinterpret_cast<WINDOWPOS*>(message.LParam);
    TComponentState state = GetComponentState();
    if (!state.Contains(csLoading) && !state.Contains(csDestroying) && position &&
        !(position->flags & SWP_NOSIZE)) {
        position->cx = MainFormWidth;
        position->cy = MainFormHeight;
    }
    TForm::Dispatch(&message);
}

void TMainForm::WMCloseRequest(TMessage&)
{
    Close();
}

void TMainForm::WMRestore(TMessage& message)
{
    if (LOBYTE(message.WParam) != RestoreRequestKey) {
        TForm::Dispatch(&message);
        return;
    }
    if (Initialized)   // before the window is centred the request is swallowed
        RestoreWindow();
}

void TMainForm::RestoreWindow()
{
    Trace("TMainForm::RestoreWindow");
    Application->Restore();
    SetVisible(true);
    ShowWindow(GetHandle(), SW_RESTORE);
    SetForegroundWindow(GetHandle());
    Update();
    Lattice::Instance()->RestoreApp(static_cast<uint32_t>(AppID));
}

void TMainForm::OnMinimize(TObject*)
{
    MinimizeWindow();
}

void TMainForm::MinimizeWindow()
{
    Trace("TMainForm::MinimizeWindow");
    Application->Minimize();
    Lattice::Instance()->MinimizeApp();
}

// The close button stops the application and closes, and the close stops it once more.
void TMainForm::Exit1Click(TObject*)
{
    Lattice::Instance()->CloseApp(static_cast<uint32_t>(AppID));
    Close();
}

void TMainForm::FormClose(TObject*, TCloseAction&)
{
    Lattice::Instance()->CloseApp(static_cast<uint32_t>(AppID));
}

void TMainForm::FormDestroy(TObject*)
{
    // Before anything goes: the library's windows, owned by this one, are destroyed with it and
    // may still call the host.
    Lattice::Instance()->MainWindowDestroying();
    Gdiplus::GdiplusShutdown(g_gdiplusToken);
}

void TMainForm::ShowTitle(const std::string& text, int x, int y)
{
    if (!TitleLabel)
        TitleLabel = CreateLabel(this, text, TColor(0xFFFFFF), 17, x, y, taLeftJustify);
    TitleLabel->GetFont()->SetColor(TColor(0xFFFFFF));
    TitleLabel->SetLeft(x);
    TitleLabel->SetTop(y);
    TitleLabel->GetFont()->SetHeight(17);
    TitleLabel->SetCaption(AnsiToWide(text));
    TitleLabel->SetVisible(true);
}

// The initial text only names the label when it is made: the text replaces it at once.
void TMainForm::ShowStatusText(const std::string& initialText, int x, int y,
                               const std::string& text)
{
    if (!StatusLabel)
        StatusLabel = CreateLabel(this, initialText, TColor(0x8A8A8A), 15, x, y, taLeftJustify);
    StatusLabel->GetFont()->SetColor(TColor(0x8A8A8A));
    StatusLabel->SetLeft(x);
    StatusLabel->SetTop(y);
    StatusLabel->SetCaption(AnsiToWide(text));
    StatusLabel->SetVisible(true);
}

TLabel* CreateLabel(TWinControl* owner, const std::string& text, TColor color, int height,
                    int left, int top, TAlignment alignment)
{
    auto* label = new TLabel(owner);
    label->SetCaption(AnsiToWide(text));
    label->GetFont()->SetColor(color);
    label->GetFont()->SetHeight(height);
    label->SetLeft(left);
    label->SetTop(top);
    label->GetFont()->SetName(L"Arial");
    label->SetTransparent(true);
    label->SetAlignment(alignment);
    label->SetVisible(true);
    label->SetParent(owner);
    return label;
}
