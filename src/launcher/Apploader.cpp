// Brings the hosted application in: its library, its load commands and its description.
#include "launcher/Apploader.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <limits>
#include <new>

#include "launcher/GuardedCall.h"
#include "launcher/ModulePaths.h"
#include "launcher/SetupFile.h"

namespace {

constexpr DWORD PathValueSize = 260;   // values that are joined into paths
constexpr DWORD NumberTextSize = 32;

// Text longer than a field is cut to its 255 characters.
void StoreText(wchar_t (&field)[AppInfoTextSize], const std::wstring& text)
{
    size_t length = std::min(text.size(), AppInfoTextSize - 1);
    std::copy_n(text.data(), length, field);
    field[length] = L'\0';
}

void ReadTextField(wchar_t (&field)[AppInfoTextSize], const SetupFile& file, const wchar_t* key,
                   const wchar_t* fallback)
{
    StoreText(field, file.ReadText(key, fallback, AppInfoTextSize));
}

// The field was set to 0 beforehand: text that does not begin with a number leaves it there.
void ReadNumber(int32_t& field, const SetupFile& file, const wchar_t* key,
                const wchar_t* fallback, DWORD flags)
{
    std::wstring text = file.ReadText(key, fallback, NumberTextSize);
    int value = 0;
    if (StrToIntExW(text.c_str(), flags, &value))
        field = value;
}

void ReadDecimal(int32_t& field, const SetupFile& file, const wchar_t* key,
                 const wchar_t* fallback = L"")
{
    ReadNumber(field, file, key, fallback, 0);
}

void ReadDecimalOrHex(int32_t& field, const SetupFile& file, const wchar_t* key)
{
    ReadNumber(field, file, key, L"", STIF_SUPPORT_HEX);
}

void UpperCaseAsciiLetters(wchar_t* text)
{
    for (; *text; ++text)
        if (*text >= L'a' && *text <= L'z')
            *text = static_cast<wchar_t>(*text - L'a' + L'A');
}

// The folder is the path up to and including its last backslash or, without one, its last colon.
std::wstring AppFolderOf(const std::wstring& path)
{
    size_t end = path.find_last_of(L"\\:");
    return end == std::wstring::npos ? std::wstring() : path.substr(0, end + 1);
}

void* NewBlockWithZeroFirstWord(size_t size)
{
    auto* block = static_cast<uint32_t*>(::operator new(size));
    block[0] = 0;
    return block;
}

// The load commands run inside the main window's constructor: a fault inside the library is
// thrown on and reaches the entry point, which shows it and ends the program.
void Send(const _AppData& data, uint32_t code, void* argument)
{
    AppCommandFunc command = data.Command;
    CallLibraryOrThrow([command, code, argument]() noexcept { command(code, argument); });
}

// The items block between the two 0x20008 calls. A count whose size does not fit in 32 bits,
// or a block that cannot be had, gets no second call.
void SendItemList(_AppData& data)
{
    data.ItemList = new ItemList{0, nullptr};
    Send(data, CommandItemList, &data.ItemList);
    uint32_t count = data.ItemList->Count;
    if (count == 0 || count > std::numeric_limits<uint32_t>::max() / ItemListItemSize)
        return;
    void* items = ::operator new(count * ItemListItemSize, std::nothrow);
    if (!items)
        return;
    data.ItemList->Items = items;
    Send(data, CommandItemList, &data.ItemList);
}

void LoadMainAppWith(AppMap& apps, const std::wstring& launcherDir, const SetupFile& setup)
{
    std::wstring name = setup.ReadText(L"Name", L"", 260);
    std::wstring mainDll = setup.ReadText(L"MainDll", L"", 260);
    std::wstring libraryPath = launcherDir + name + L"\\" + mainDll;

    auto data = std::make_unique<_AppData>();
    if (!LoadAppDll(data, libraryPath))
        return;
    auto key = static_cast<uint32_t>(data->Info->AppID);
    apps.insert({key, data.release()});   // a key already present keeps its record
}

}  // namespace

// The launcher's setup file was read once at the start; the same holder answers here.
void LoadMainApp(AppMap& apps)
{
    std::wstring launcherDir = GetModuleDir();
    if (!launcherDir.empty())
        LoadMainAppWith(apps, launcherDir, LauncherSetup());
}

void LoadMainAppFrom(AppMap& apps, const std::wstring& launcherDir)
{
    if (launcherDir.empty())
        return;   // the library path would be relative and searched for along the DLL path
    LoadMainAppWith(apps, launcherDir, SetupFile(launcherDir + L"AppSetup.ini"));
}

bool LoadAppDll(std::unique_ptr<_AppData>& data, const std::wstring& path)
{
    std::wstring folder = AppFolderOf(path);
    data->Module = LoadLibraryW(path.c_str());
    if (!data->Module) {
        data.reset();
        return false;
    }
    data->Command = reinterpret_cast<AppCommandFunc>(
        reinterpret_cast<void*>(GetProcAddress(data->Module, "Command")));
    if (!data->Command) {
        FreeLibrary(data->Module);   // nothing refers to a library without the entry
        data.reset();
        return false;
    }

    data->Windows = nullptr;
    data->StartupValue = 0;
    Send(*data, CommandStartupValue, &data->StartupValue);
    data->LayoutMode = 0;
    Send(*data, CommandAppData, data.get());

    data->Info = new AppInfo();
    ReadAppInfo(data->Info, folder, folder);

    data->Buffer20006 = NewBlockWithZeroFirstWord(Buffer20006Size);
    Send(*data, CommandBuffer20006, &data->Buffer20006);
    SendItemList(*data);
    data->Buffer2000b = NewBlockWithZeroFirstWord(Buffer2000bSize);
    Send(*data, CommandBuffer2000b, &data->Buffer2000b);

    data->MessageHook = new MessageHook{nullptr, nullptr};
    data->IdleProc = nullptr;
    return true;
}

void ReadAppInfo(AppInfo* info, const std::wstring& folder, const std::wstring& installDir)
{
    // The folder ends with a backslash, so these paths hold two in a row; the profile
    // functions accept that. Each file is read once, the second where its key comes.
    SetupFile setupFile(folder + L"\\AppSetup.ini");
    std::wstring subSetupFile = folder + L"\\SubAppSetup.ini";

    info->Name[0] = info->SubTitle[0] = info->BarIcon[0] = L'\0';
    info->AppID = info->GroupID = info->SubGroupID = info->Order = 0;
    info->BarItem = info->StartType = info->IsLattice = 0;
    info->Appendable = info->IsHideInAppStatus = info->NextReplace = 0;

    ReadTextField(info->Name, setupFile, L"Name", L"");
    ReadTextField(info->DisplayName, setupFile, L"DisplayName", info->Name);
    ReadDecimalOrHex(info->AppID, setupFile, L"AppID");
    std::wstring barIcon = setupFile.ReadText(L"BarIcon", L"", PathValueSize);
    StoreText(info->BarIcon, folder + L"\\" + barIcon);
    std::wstring appIcon = setupFile.ReadText(L"AppIcon", L"", PathValueSize);
    info->HasAppIcon = appIcon.empty() ? 0 : 1;
    StoreText(info->AppIcon, folder + appIcon);
    ReadDecimalOrHex(info->GroupID, setupFile, L"GroupID");
    ReadDecimalOrHex(info->SubGroupID, setupFile, L"SubGroupID");
    ReadDecimalOrHex(info->Order, setupFile, L"Order");
    ReadDecimal(info->BarItem, setupFile, L"BarItem");
    ReadDecimal(info->StartType, setupFile, L"StartType");
    ReadDecimal(info->IsLattice, setupFile, L"IsLattice", L"0");
    ReadDecimal(info->IsHideInAppStatus, setupFile, L"IsHideInAppStatus", L"0");
    StoreText(info->InstallDir, installDir);
    ReadTextField(info->Version, setupFile, L"Version", L"");
    ReadDecimal(info->Appendable, setupFile, L"Appendable", L"0");
    ReadTextField(info->SubTitle, SetupFile(subSetupFile), L"SubTitle", L"");
    ReadDecimal(info->NextReplace, setupFile, L"NextReplace", L"0");
    ReadTextField(info->FileExt, setupFile, L"FileExt", L"");
    UpperCaseAsciiLetters(info->FileExt);
}
