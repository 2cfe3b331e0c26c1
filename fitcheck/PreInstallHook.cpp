// The pre-install hook.
#include "PreInstallHook.h"

#include "OsHandles.h"

#include <cstring>
#include <cwchar>
#include <string>

namespace fitcheck {
namespace {

// All seven names must resolve before anything is called, though only the five in HelperEntry are
// ever called.
const char* const HelperEntryNames[7] = {
    "InitInstallHelp", "UninitInstallHelp", "InstallAcpiDrv", "InstallIoDrv",
    "InstallServiceProvider", "InstallQlexProvider", "IsQlexSupported",
};
enum HelperEntry { Init = 0, Uninit = 1, InstallIoDrv = 3, InstallQlexProvider = 5, IsQlexSupported = 6 };

// Joins parts into out; false when the result does not fit (a cut path names another file).
template <class Char>
bool Compose(Char* out, size_t units, std::initializer_list<const Char*> parts)
{
    std::basic_string<Char> joined;
    for (const Char* part : parts) joined += part;
    // The terminator needs one more unit: with units 260, a 259-unit result fits and a 260-unit
    // one fails, leaving out untouched.
    if (joined.size() >= units) return false;
    std::char_traits<Char>::copy(out, joined.c_str(), joined.size() + 1);
    return true;
}

template <class Fn>
Fn As(FARPROC entry)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(entry));
}

// Copies one driver file into the drivers folder; failures are ignored.
void CopyDriver(FitcheckOs& os, const wchar_t* resources, const wchar_t* drivers, const wchar_t* name)
{
    wchar_t from[PathUnits], to[PathUnits];
    if (!Compose(from, PathUnits, {resources, name}) || !Compose(to, PathUnits, {drivers, name}))
        return;
    os.CopyFileReplacing(from, to);
    // Runs even when the copy failed; neither result is checked.
    os.SetAttributes(to, FILE_ATTRIBUTE_NORMAL);
}

void CopyDrivers(FitcheckOs& os, const wchar_t* resources)
{
    wchar_t system[MAX_PATH] = {};
    if (FAILED(os.SystemFolder(system)) || !system[0]) return;
    wchar_t drivers[PathUnits];
    const size_t length = wcslen(system);
    // Adds a backslash only when it is missing, so "C:\Windows\System32" becomes
    // "C:\Windows\System32\drivers\"; system[0] was checked above, so length - 1 is in range.
    const wchar_t* separator = system[length - 1] == L'\\' ? L"" : L"\\";
    if (!Compose(drivers, PathUnits, {system, separator, L"drivers\\"})) return;
    CopyDriver(os, resources, drivers, L"KvInsHelp32.sys");
    CopyDriver(os, resources, drivers, L"KvInsHelp64.sys");
}

// The library's install sequence; false when it did not run through.
bool RunInstallHelp(FitcheckOs& os, const wchar_t* resources, const char* narrowFolder)
{
    wchar_t libraryPath[PathUnits];
    char ioFolder[PathUnits], qlexFolder[PathUnits];
    // The helper library takes narrow folders, so the io and qlex folders are built from the
    // narrow copy of the install folder.
    if (!Compose(libraryPath, PathUnits, {resources, L"KvInsHelp.dll"})
        || !Compose(ioFolder, PathUnits, {narrowFolder, "\\DrvResource\\"})
        || !Compose(qlexFolder, PathUnits, {narrowFolder, "\\DrvResource\\WOLT\\"}))
        return false;

    OsModule library(os, os.LoadLibraryWide(libraryPath));
    if (!library) return false;
    FARPROC entries[7];
    for (int i = 0; i < 7; ++i) {
        entries[i] = os.FindProc(library.Get(), HelperEntryNames[i]);
        if (!entries[i]) return false;
    }
    const auto uninit = As<UninitInstallHelpFn>(entries[Uninit]);
    // A failed init is still followed by uninit before giving up.
    if (As<InitInstallHelpFn>(entries[Init])() == 0) {
        uninit();
        return false;
    }
    // The io driver's result is ignored; the sequence counts as run through whatever it returns.
    As<InstallIoDrvFn>(entries[InstallIoDrv])(ioFolder);
    // The qlex provider is installed only when IsQlexSupported answers exactly 1.
    if (As<IsQlexSupportedFn>(entries[IsQlexSupported])() == 1)
        As<InstallQlexProviderFn>(entries[InstallQlexProvider])(qlexFolder);
    // Uninit runs before library goes out of scope, so the helper is freed only after it has been
    // shut down.
    uninit();
    return true;
}

}  // namespace

bool ToWide(const char* text, wchar_t* out, size_t units)
{
    // Length -1 converts the terminator too; a result that does not fit in units makes the call
    // return 0, which is false here.
    return MultiByteToWideChar(CP_ACP, 0, text, -1, out, int(units)) > 0;
}

bool ToNarrow(const wchar_t* text, char* out, size_t bytes)
{
    return WideCharToMultiByte(CP_ACP, 0, text, -1, out, int(bytes), nullptr, nullptr) > 0;
}

void OnBeforeInstallA(FitcheckOs& os, const char* folder)
{
    // No folder would put the resources at the current drive's root.
    if (!folder || !folder[0]) return;
    wchar_t wide[PathUnits];
    if (!ToWide(folder, wide, PathUnits)) return;
    InstallDriversFrom(os, wide);
}

void InstallDriversFrom(FitcheckOs& os, const wchar_t* folder)
{
    char narrow[PathUnits];
    // Both forms are needed: wide paths for copying and loading, and the narrow folder for the
    // helper library's entries.
    if (!folder[0] || !ToNarrow(folder, narrow, PathUnits)) return;
    wchar_t resources[PathUnits];
    // Nothing at all is done when the resources folder is absent.
    if (!Compose(resources, PathUnits, {folder, L"\\DrvResource\\"}) || !os.PathExists(resources))
        return;
    CopyDrivers(os, resources);
    // The service installer runs only after the helper sequence ran through, and its exit code is
    // discarded.
    if (!RunInstallHelp(os, resources, narrow)) return;
    RunServiceInstaller(os, folder);
}

DWORD RunServiceInstaller(FitcheckOs& os, const wchar_t* folder)
{
    // It holds a quote, a path of up to 259 units, the four units of the closing quote and switch,
    // and a terminator: 265 units, so it always fits once path has.
    wchar_t commandLine[PathUnits + 6];   // the quoted path and the switch
    wchar_t path[PathUnits];
    if (!Compose(path, PathUnits, {folder, L"\\DrvResource\\VeldService\\veldIns.exe"})
        || !Compose(commandLine, PathUnits + 6, {L"\"", path, L"\" -I"}))
        return 1;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWMINIMIZED;
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line, so it is passed a local array.
    if (!os.StartProcess(nullptr, commandLine, FALSE, 0, &startup, &info)) return 1;
    OsKernelHandle process(os, info.hProcess);
    // The thread handle is not needed and is closed at once; process closes its own handle on
    // every return below.
    os.CloseKernelHandle(info.hThread);
    DWORD exitCode = 1;
    // Blocks until the installer exits; 1 stays the answer when the wait ends any other way.
    if (os.WaitFor(process.Get(), INFINITE) == WAIT_OBJECT_0)
        os.ProcessExitCode(process.Get(), &exitCode);
    return exitCode;
}

}  // namespace fitcheck
