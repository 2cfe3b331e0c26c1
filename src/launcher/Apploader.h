// Brings the hosted application in: its library, its load commands and its description.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "launcher/HostProtocol.h"

constexpr size_t AppInfoTextSize = 256;   // 255 characters and the terminator

// The application's description from its "AppSetup.ini" and "SubAppSetup.ini".
struct AppInfo {
    wchar_t Name[AppInfoTextSize];
    int32_t AppID;   // the manager keeps it as an unsigned key
    wchar_t BarIcon[AppInfoTextSize];
    int32_t GroupID;
    int32_t SubGroupID;
    int32_t Order;
    int32_t BarItem;
    int32_t StartType;
    int32_t IsLattice;
    wchar_t InstallDir[AppInfoTextSize];
    wchar_t Version[AppInfoTextSize];
    int32_t Appendable;
    int32_t IsHideInAppStatus;
    wchar_t SubTitle[AppInfoTextSize];
    int32_t NextReplace;
    wchar_t FileExt[AppInfoTextSize];
    wchar_t AppIcon[AppInfoTextSize];
    uint8_t HasAppIcon;
    wchar_t DisplayName[AppInfoTextSize];
};

// The manager's applications by AppID, in ascending order; the records are never freed.
using AppMap = std::map<uint32_t, _AppData*>;

// Loads the application named by the launcher's "AppSetup.ini" and registers it in apps.
void LoadMainApp(AppMap& apps);
// The same with the launcher's folder given; an empty folder loads nothing.
void LoadMainAppFrom(AppMap& apps, const std::wstring& launcherDir);

// Loads the library at path into data and sends the load commands. On false nothing was sent
// and data has been discarded; on true data is the application's record.
bool LoadAppDll(std::unique_ptr<_AppData>& data, const std::wstring& path);

// Fills info from the setup files in folder, which ends with a backslash.
void ReadAppInfo(AppInfo* info, const std::wstring& folder, const std::wstring& installDir);
