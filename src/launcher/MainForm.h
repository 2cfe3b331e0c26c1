// The launcher's main window: a borderless 1020 by 558 window shaped by its background, dragged
// by it together with the hosted windows, and the glue between the application object and the
// application manager.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "gui/util/TPerPixelLayeredFormMaker.h"
#include "vcl/TForm.h"

class TImage;
class TLabel;

namespace gs {
class GsButton;
class GsImage;
}  // namespace gs

constexpr UINT CloseRequestMessage = WM_USER + 1;   // closes the window, as any close does
constexpr UINT RestoreRequestMessage = WM_USER + 3;  // restores when WParam's low byte is 'U'
constexpr BYTE RestoreRequestKey = 0x55;
constexpr int MainFormWidth = 1020;
constexpr int MainFormHeight = 558;

class TMainForm : public TForm {
public:
    // Builds the window, loads the hosted library; the window shows when this has ended.
    explicit TMainForm(TComponent* owner);
    ~TMainForm() override;

    void Dispatch(void* message) override;

    // Centres the window in the work area; from then on the restore request acts.
    void Init();
    void SetInitialized() { Initialized = true; }
    void ShowCurrentApp();

    int32_t GetAppID() const { return AppID; }
    // Screen position of a hosted window of this size: centred, 2 pixels left, and centred
    // below the 26-pixel caption strip, 2 pixels down.
    int32_t GetChildLeft(int32_t width);
    int32_t GetChildTop(int32_t height);

    // Texts in the ANSI code page. Each label is made on the first call and changed after.
    void ShowTitle(const std::string& text, int x, int y);
    void ShowStatusText(const std::string& initialText, int x, int y, const std::string& text);

    void ApplicationIdle(TObject* sender, bool& done);
    void ApplicationMessage(MSG& msg, bool& handled);
    void OnMinimize(TObject* sender);

    // Published.
    TImage* Background = nullptr;
    void FormDestroy(TObject* sender);
    void Exit1Click(TObject* sender);
    void BackgroundMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x,
                             int y);
    void BackgroundMouseMove(TObject* sender, TShiftState shift, int x, int y);
    void BackgroundMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    // Adds a move of window to (x, y) to the open batch; false without a batch or window, or
    // when the system dropped the batch.
    bool DeferPos(HWND window, int x, int y);
    void FormClose(TObject* sender, TCloseAction& action);

    int32_t AppID = 0;
    gs::GsImage* InfoLineImage = nullptr;
    gs::GsImage* LogoImage = nullptr;
    gs::GsButton* MinimizeButton = nullptr;
    gs::GsButton* CloseButton = nullptr;
    TLabel* TitleLabel = nullptr;    // owned by the window
    TLabel* StatusLabel = nullptr;   // owned by the window
    int32_t DragX = 0;               // the drag anchor, in client coordinates
    int32_t DragY = 0;
    bool Dragging = false;
    bool Initialized = false;
    HDWP DeferBatch = nullptr;       // open only inside one BackgroundMouseMove
    gs::TPerPixelLayeredFormMaker LayeredMaker;   // never attached

protected:
    void CreateParams(TCreateParams& params) override;

private:
    void UpdatLayout();
    void LoadBackground();
    // The caption controls (logo, information line, close and minimise buttons).
    void LoadLogo();
    void LoadInfoLine();
    void MakeWindowMinimizeControlButton();

    void RestoreWindow();
    void MinimizeWindow();
    void MoveAppsIfVisible();

    void WMSettingChange(TMessage& message);
    void WMDisplayChange(TMessage& message);
    void WMWindowPosChanging(TMessage& message);
    void WMCloseRequest(TMessage& message);
    void WMRestore(TMessage& message);
};

// The one main window; set before its constructor body runs.
extern TMainForm* MainForm;

// A transparent "Arial" label on owner, sized to its text (converted from the ANSI code page).
TLabel* CreateLabel(TWinControl* owner, const std::string& text, TColor color, int height,
                    int left, int top, TAlignment alignment);
