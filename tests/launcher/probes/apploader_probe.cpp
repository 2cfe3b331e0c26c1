// Runs the application loader from its own folder and writes the map it filled to the debugger.
//   prefill=KEY   put a record of our own under KEY first
//   nodir         load with an empty launcher folder
//   loaded=FILE   afterwards, say whether a library of that name is still loaded
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "launcher/Apploader.h"

namespace {

// Prepends one lowercase hex digit per step. The do-while makes a null pointer print as 0x0 rather
// than an empty string.
std::wstring Hex(const void* pointer)
{
    auto value = static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer));
    std::wstring digits;
    do {
        digits.insert(digits.begin(), L"0123456789abcdef"[value % 16]);
        value /= 16;
    } while (value != 0);
    return L"0x" + digits;
}

std::wstring Int(long long value)
{
    return std::to_wstring(value);
}

// One debugger line per map entry. A prefilled entry points at the zeroed sentinel, whose pointer
// fields are null, so only its key and address are printed.
void WriteEntry(uint32_t key, const _AppData* data, const _AppData* sentinel)
{
    std::wstring line = L"entry key=" + Int(key) + L" sentinel=" + Int(data == sentinel) +
                        L" record=" + Hex(data);
    if (data != sentinel) {
        line += L" LayoutMode=" + Int(data->LayoutMode) + L" StartupValue=" +
                Int(data->StartupValue) + L" Started=" + Int(data->Started) + L" Enabled=" +
                Int(data->Enabled) + L" Module=" + Hex(data->Module) + L" Command=" +
                Hex(reinterpret_cast<void*>(data->Command)) + L" Windows=" + Hex(data->Windows) +
                L" Buffer20006=" + Hex(data->Buffer20006) + L" Buffer2000b=" +
                Hex(data->Buffer2000b) + L" ItemCount=" + Int(data->ItemList->Count) +
                L" Items=" + Hex(data->ItemList->Items) + L" HookCode=" +
                Hex(reinterpret_cast<void*>(data->MessageHook->Code)) + L" HookData=" +
                Hex(data->MessageHook->Data) + L" IdleProc=" +
                Hex(reinterpret_cast<void*>(data->IdleProc)) + L" AppID=" +
                Int(data->Info->AppID) + L" DisplayName=" + data->Info->DisplayName;
    }
    OutputDebugStringW(line.c_str());
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    AppMap apps;
    _AppData sentinel = {};
    bool noDir = false;
    std::wstring loadedCheck;
    // Starts at 1 because args[0] is the program path.
    for (int i = 1; i < count; ++i) {
        std::wstring arg = args[i];
        // stoul reads the key after the 8-character prefix in base 10, and throws on a non-number.
        if (arg.rfind(L"prefill=", 0) == 0)
            apps[static_cast<uint32_t>(std::stoul(arg.substr(8)))] = &sentinel;
        else if (arg == L"nodir")
            noDir = true;
        else if (arg.rfind(L"loaded=", 0) == 0)
            loadedCheck = arg.substr(7);
    }
    if (noDir)
        LoadMainAppFrom(apps, L"");
    else
        LoadMainApp(apps);

    // The count comes first so a reader knows how many entry lines follow.
    OutputDebugStringW((L"map entries=" + std::to_wstring(apps.size())).c_str());
    for (const auto& [key, data] : apps)
        WriteEntry(key, data, &sentinel);
    if (!loadedCheck.empty()) {
        // Only a library still mapped in this process is found, so this reports whether the loader
        // released it.
        bool loaded = GetModuleHandleW(loadedCheck.c_str()) != nullptr;
        OutputDebugStringW((L"library loaded=" + std::to_wstring(loaded)).c_str());
    }
    return 0;
}
