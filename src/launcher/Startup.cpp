// The launcher's start: the single-instance test, the main window and the message loop.
#include "launcher/Startup.h"

#include "launcher/MainForm.h"
#include "launcher/SetupFile.h"
#include "launcher/Trace.h"
#include "vcl/Exception.h"
#include "vcl/TApplication.h"

std::wstring ReadLauncherName()
{
    return LauncherSetup().ReadText(L"Name", L"", 260);
}

HWND FindRunningLauncher(const std::wstring& name)
{
    return FindWindowW(L"TMainForm", name.c_str());
}

int RunLauncher()
{
    Trace("RunLauncher");
    // Checked before Initialize, so a second launcher with the same Name makes no window and
    // returns the same 0 as a normal run.
    if (FindRunningLauncher(ReadLauncherName()))
        return 0;
    try {
        Application->Initialize();
        Application->SetMainFormOnTaskBar(true);
        // Run will not show the main form itself; showing is left to MainForm's own calls that
        // follow.
        Application->SetShowMainForm(false);
        Application->CreateForm(MainForm);
        MainForm->Init();
        MainForm->ShowCurrentApp();
        Application->Run();
    } catch (Exception& exception) {
        Application->ShowException(&exception);
    } catch (...) {
        // Anything not derived from Exception is reported as an Exception with an empty message.
        Exception unknown(L"");
        Application->ShowException(&unknown);
    }
    return 0;
}
