// The simulated Windows of the library's tests.
#include "SimFitcheckOs.h"

#include <algorithm>
#include <cstring>

namespace fitcheck_test {
namespace {

// Fixed handle values the simulation hands out and checks on use, so a handle from elsewhere is
// rejected or logged as other.
const HDEVINFO SimSet = reinterpret_cast<HDEVINFO>(uintptr_t(0x5E7));
const HANDLE SimProcess = reinterpret_cast<HANDLE>(uintptr_t(0x3000));
const HANDLE SimThread = reinterpret_cast<HANDLE>(uintptr_t(0x3004));

std::string KeyName(const std::string& key)
{
    return !key.empty() && key.back() == '\\' ? key.substr(0, key.size() - 1) : key;
}

}  // namespace

// Converts in two passes, first for the length and then for the text. An empty input returns early
// because a zero length would make the first call fail.
std::string Narrow(const std::wstring& text)
{
    if (text.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

void SimFitcheckOs::SetText(const std::string& key, const std::string& name, const std::string& text)
{
    // REG_SZ values keep their terminator in the stored bytes.
    Registry[KeyName(key)][name] = {REG_SZ, text + '\0'};
}

void SimFitcheckOs::SetDword(const std::string& key, const std::string& name, DWORD value)
{
    // A DWORD is stored as its four raw bytes in host order.
    Registry[KeyName(key)][name] = {REG_DWORD, std::string(reinterpret_cast<const char*>(&value), 4)};
}

std::optional<DWORD> SimFitcheckOs::Dword(const std::string& key, const std::string& name) const
{
    auto k = Registry.find(KeyName(key));
    if (k == Registry.end()) return std::nullopt;
    auto v = k->second.find(name);
    // Any value whose bytes are not exactly four long reads as absent, whatever its type.
    if (v == k->second.end() || v->second.Bytes.size() != 4) return std::nullopt;
    DWORD value;
    memcpy(&value, v->second.Bytes.data(), 4);
    return value;
}

HDEVINFO SimFitcheckOs::OpenClassSet(const GUID&)
{
    // A failed open returns INVALID_HANDLE_VALUE and is not counted, so the opened-equals-closed
    // balance holds when nothing is closed.
    if (ClassSetFails) {
        m_lastError = ERROR_INVALID_PARAMETER;
        return INVALID_HANDLE_VALUE;
    }
    ++SetsOpened;
    return SimSet;
}

BOOL SimFitcheckOs::EnumDevice(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* device)
{
    // The caller must pass the simulated set and a device record with cbSize filled in; otherwise
    // the call fails.
    if (set != SimSet || device->cbSize != sizeof(SP_DEVINFO_DATA)) {
        m_lastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    // An error at index n lets the devices before n be found first; EnumErrorAt 0 fails the very
    // first call.
    if (EnumErrorAt && index >= *EnumErrorAt) {
        m_lastError = EnumError;
        return FALSE;
    }
    if (index >= Adapters.size()) {
        m_lastError = ERROR_NO_MORE_ITEMS;
        return FALSE;
    }
    // DevInst carries the adapter index so that DeviceRegistryProperty can find the adapter again.
    device->DevInst = index;
    return TRUE;
}

BOOL SimFitcheckOs::DeviceRegistryProperty(HDEVINFO, SP_DEVINFO_DATA* device, DWORD property,
                                           BYTE* buffer, DWORD size)
{
    // at throws for an index outside Adapters, instead of reading some other adapter.
    const SimAdapter& adapter = Adapters.at(device->DevInst);
    if (property != SPDRP_HARDWAREID || adapter.Unreadable) {
        m_lastError = ERROR_INVALID_DATA;
        return FALSE;
    }
    if (adapter.Unterminated) {
        // The caller must keep zeros after the size it declares, or the text runs on.
        const wchar_t* id = adapter.HardwareIds.at(0).c_str();
        // Fills the declared size with x and copies as much of the first identifier as fits, then
        // records whether the four bytes just past size are zero.
        memset(buffer, 'x', size);
        memcpy(buffer, id, std::min<size_t>(size, wcslen(id) * sizeof(wchar_t)));
        TerminatorRoomSeen.push_back(buffer[size] == 0 && buffer[size + 1] == 0 &&
                                     buffer[size + 2] == 0 && buffer[size + 3] == 0);
        return TRUE;
    }
    // Builds a REG_MULTI_SZ: each identifier with its terminator, then one more terminator.
    // Identifiers of 5 and 3 units take 5+1+3+1+1 = 11 units, which is 22 bytes.
    std::wstring list;
    for (const std::wstring& id : adapter.HardwareIds) list += id + L'\0';
    list += L'\0';
    const DWORD bytes = DWORD(list.size() * sizeof(wchar_t));
    // A buffer that is too small fails with ERROR_INSUFFICIENT_BUFFER and nothing is written.
    if (bytes > size) {
        m_lastError = ERROR_INSUFFICIENT_BUFFER;
        return FALSE;
    }
    // Like the platform, trust the stored data: a list cut short has no terminators.
    memcpy(buffer, list.data(), bytes);
    return TRUE;
}

void SimFitcheckOs::CloseClassSet(HDEVINFO set)
{
    // Only the simulated set is counted, so closing any other handle leaves SetsClosed unchanged.
    if (set == SimSet) ++SetsClosed;
}

void SimFitcheckOs::ShowMessage(const char* text, const char* caption)
{
    Messages.push_back({text, caption});
}

BOOL SimFitcheckOs::QueryVersion(OSVERSIONINFOEXA* info)
{
    // Every size the caller tried is kept in order, so tests can check which structure versions
    // were asked for.
    VersionSizesSeen.push_back(info->dwOSVersionInfoSize);
    // Only the two known structure sizes can succeed, each switched by its own flag; any other
    // size fails.
    const bool works = info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXA) ? ExtendedQueryWorks
                     : info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOA)   ? PlainQueryWorks
                                                                             : false;
    if (!works) {
        info->dwMajorVersion = 99;   // a failed query must not be trusted
        return FALSE;
    }
    info->dwMajorVersion = Major;
    info->dwMinorVersion = Minor;
    return TRUE;
}

LSTATUS SimFitcheckOs::OpenRegKey(HKEY root, const char* subkey, REGSAM, HKEY* key)
{
    // Only keys already in Registry under HKEY_LOCAL_MACHINE open. The handle is 0x1000 plus the
    // key's position in m_openKeys, so the first one is 0x1001.
    if (root != HKEY_LOCAL_MACHINE || !Registry.count(KeyName(subkey))) return ERROR_FILE_NOT_FOUND;
    m_openKeys.push_back(KeyName(subkey));
    ++KeysOpen;
    *key = reinterpret_cast<HKEY>(uintptr_t(0x1000 + m_openKeys.size()));
    return ERROR_SUCCESS;
}

LSTATUS SimFitcheckOs::QueryRegValue(HKEY key, const char* name, DWORD* type, BYTE* data, DWORD* size)
{
    // Maps the handle back to its key name by subtracting 0x1001. A handle that did not come from
    // OpenRegKey or CreateRegKey throws.
    const std::string& keyName = m_openKeys.at(uintptr_t(key) - 0x1001);
    auto& values = Registry[keyName];
    auto v = values.find(name);
    if (v == values.end()) return ERROR_FILE_NOT_FOUND;
    if (type) *type = v->second.Type;
    const DWORD needed = DWORD(v->second.Bytes.size());
    // A data buffer that is too small gets the needed size and ERROR_MORE_DATA. A null data
    // pointer only reports the size and the type.
    if (data && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (data) memcpy(data, v->second.Bytes.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LSTATUS SimFitcheckOs::CreateRegKey(HKEY root, const char* subkey, REGSAM, HKEY* key)
{
    if (root != HKEY_LOCAL_MACHINE || WritesFail) return ERROR_ACCESS_DENIED;
    // operator[] creates a missing key and leaves an existing key's values in place.
    Registry[KeyName(subkey)];
    m_openKeys.push_back(KeyName(subkey));
    ++KeysOpen;
    *key = reinterpret_cast<HKEY>(uintptr_t(0x1000 + m_openKeys.size()));
    return ERROR_SUCCESS;
}

LSTATUS SimFitcheckOs::SetRegValue(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size)
{
    const std::string& keyName = m_openKeys.at(uintptr_t(key) - 0x1001);
    // Each write replaces the stored value and is logged to RegWrites; a value that is not a
    // four-byte REG_DWORD is logged as =0.
    Registry[keyName][name] = {type, std::string(reinterpret_cast<const char*>(data), size)};
    DWORD value = 0;
    if (type == REG_DWORD && size == 4) memcpy(&value, data, 4);
    RegWrites.push_back(std::string(name) + "=" + std::to_string(value));
    return ERROR_SUCCESS;
}

// Only counts down. KeysOpen back at zero shows that each opened or created key was closed.
void SimFitcheckOs::CloseRegKey(HKEY) { --KeysOpen; }

// Each attempt is logged before the lookup, so a missing library still shows as a load. The handle
// is 0x2000 plus the module's position in m_loaded.
HMODULE SimFitcheckOs::Load(const std::string& path)
{
    Events.push_back("load " + path);
    if (!Libraries.count(path)) return nullptr;
    m_loaded.push_back(path);
    return reinterpret_cast<HMODULE>(uintptr_t(0x2000 + m_loaded.size()));
}

HMODULE SimFitcheckOs::LoadLibraryNarrow(const char* path) { return Load(path); }

// The wide path is converted, so both entry points log and look up the same UTF-8 text.
HMODULE SimFitcheckOs::LoadLibraryWide(const wchar_t* path) { return Load(Narrow(path)); }

FARPROC SimFitcheckOs::FindProc(HMODULE module, const char* name)
{
    // A name missing from Entries gives nullptr.
    const SimLibrary& library = Libraries.at(m_loaded.at(uintptr_t(module) - 0x2001));
    auto entry = library.Entries.find(name);
    return entry == library.Entries.end() ? nullptr : entry->second;
}

void SimFitcheckOs::FreeLib(HMODULE module)
{
    // Freeing only logs. m_loaded keeps the path, so handles handed out earlier still resolve.
    Events.push_back("free " + m_loaded.at(uintptr_t(module) - 0x2001));
}

HRESULT SimFitcheckOs::SystemFolder(wchar_t* path)
{
    // Without SystemFolderPath the query fails with E_FAIL; otherwise the stored text is copied
    // into the caller's buffer.
    if (!SystemFolderPath) return E_FAIL;
    wcscpy(path, SystemFolderPath->c_str());
    return S_OK;
}

BOOL SimFitcheckOs::PathExists(const wchar_t* path)
{
    Events.push_back("exists " + Narrow(path));
    // Existence is an exact match on the path text, trailing backslash included.
    return ExistingPaths.count(path) ? TRUE : FALSE;
}

BOOL SimFitcheckOs::CopyFileReplacing(const wchar_t* from, const wchar_t* to)
{
    Events.push_back("copy " + Narrow(from) + " -> " + Narrow(to));
    // CopiesFail makes both copying and setting attributes fail, though both are still logged.
    return CopiesFail ? FALSE : TRUE;
}

BOOL SimFitcheckOs::SetAttributes(const wchar_t* path, DWORD attributes)
{
    Events.push_back("attributes " + Narrow(path) + " " + std::to_string(attributes));
    return CopiesFail ? FALSE : TRUE;
}

BOOL SimFitcheckOs::StartProcess(const wchar_t* application, wchar_t* commandLine, BOOL inheritHandles,
                                 DWORD creationFlags, STARTUPINFOW* startup, PROCESS_INFORMATION* info)
{
    // The start and its arguments are recorded before StartFails is checked, so a failed start can
    // still be inspected.
    Events.push_back("start " + Narrow(commandLine));
    CommandLines.push_back(commandLine);
    LastApplication = application;
    LastInherit = inheritHandles;
    LastFlags = creationFlags;
    LastStartup = *startup;
    if (StartFails) return FALSE;
    info->hProcess = SimProcess;
    info->hThread = SimThread;
    // Two handles are counted as open, one for the process and one for the thread, and
    // CloseKernelHandle counts each one down.
    KernelHandlesOpen += 2;
    return TRUE;
}

DWORD SimFitcheckOs::WaitFor(HANDLE handle, DWORD milliseconds)
{
    // Logs whether the process handle was the one waited on and whether the wait had no time
    // limit, then returns the scripted WaitResult.
    Events.push_back(std::string("wait ") + (handle == SimProcess ? "process" : "other") +
                     (milliseconds == INFINITE ? " forever" : " limited"));
    return WaitResult;
}

BOOL SimFitcheckOs::ProcessExitCode(HANDLE process, DWORD* exitCode)
{
    Events.push_back("exit code");
    // A foreign handle is logged too, but it fails without touching exitCode.
    if (process != SimProcess) return FALSE;
    *exitCode = ExitCode;
    return TRUE;
}

void SimFitcheckOs::CloseKernelHandle(HANDLE handle)
{
    // Counts down for any handle, including foreign ones logged as close other.
    Events.push_back(handle == SimProcess ? "close process" : handle == SimThread ? "close thread"
                                                                                  : "close other");
    --KernelHandlesOpen;
}

}  // namespace fitcheck_test
