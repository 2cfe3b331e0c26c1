// KvAcpi.dll stand-in: a board whose ACPI firmware is described by KvAcpi.ini beside the DLL.
// Every call is appended to KvAcpi.log beside the DLL.
//
// [KvAcpi]
// GGrpResult=1      ; what AcpiGGrp answers (0: failure)
// GroupCount=3      ; groups listed by AcpiGGrp, numbered from 1
// FeatureGroup=0    ; the group whose method answers the feature item (0: none)
// FailingGroups=    ; groups whose method fails, e.g. 1,3
// ItemValue=0       ; the value AcpiGetItem reports
//
// Argument lists: [uint32 count][entry]...[end entry]; an entry is {uint32 size; size bytes};
// the end entry has size EndOfList. An argument handle points at its entry.
#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t EndOfList = 0xFFFFFFFF;
constexpr DWORD FeatureItem = 0x0007000E;

HMODULE g_module = nullptr;

std::wstring Beside(const wchar_t* name)
{
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(g_module, path, MAX_PATH);
    std::wstring folder(path, n);
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + name;
}

void Log(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(line, sizeof line - 2, format, args);
    va_end(args);
    if (n < 0) return;
    if (n > int(sizeof line - 3)) n = int(sizeof line - 3);
    line[n++] = '\r';
    line[n++] = '\n';
    HANDLE file = CreateFileW(Beside(L"KvAcpi.log").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written;
    WriteFile(file, line, DWORD(n), &written, nullptr);
    CloseHandle(file);
}

int Setting(const wchar_t* key, int fallback)
{
    return int(GetPrivateProfileIntW(L"KvAcpi", key, fallback, Beside(L"KvAcpi.ini").c_str()));
}

bool GroupFails(uint32_t group)
{
    wchar_t text[256];
    GetPrivateProfileStringW(L"KvAcpi", L"FailingGroups", L"", text, 256, Beside(L"KvAcpi.ini").c_str());
    for (wchar_t* p = text; *p;) {
        wchar_t* end;
        unsigned long n = wcstoul(p, &end, 10);
        if (end == p) { ++p; continue; }
        if (n == group) return true;
        p = end;
    }
    return false;
}

// Writes a list of 4-byte arguments; false when it does not fit in *size bytes.
bool WriteList(void* buffer, DWORD* size, const uint32_t* values, uint32_t count)
{
    const DWORD needed = 4 + count * 8 + 4;
    if (!buffer || !size || *size < needed) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    memcpy(out, &count, 4);
    size_t at = 4;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t four = 4;
        memcpy(out + at, &four, 4);
        memcpy(out + at + 4, &values[i], 4);
        at += 8;
    }
    memcpy(out + at, &EndOfList, 4);
    *size = needed;
    return true;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) g_module = instance;
    return TRUE;
}

int WINAPI AcpiInit()
{
    Log("AcpiInit");
    return 1;
}

int WINAPI AcpiGetItem(DWORD item, DWORD* value)
{
    Log("AcpiGetItem item=0x%lx value=%lu", static_cast<unsigned long>(item),
        value ? static_cast<unsigned long>(*value) : 0UL);
    if (!value) return 0;
    *value = item == FeatureItem ? DWORD(Setting(L"ItemValue", 0)) : 0;
    return 1;
}

// Bound by the caller but never called.
int WINAPI AcpiGetItemEx() { Log("AcpiGetItemEx UNEXPECTED"); return 0; }
int WINAPI AcpiGetItemBuffer() { Log("AcpiGetItemBuffer UNEXPECTED"); return 0; }
int WINAPI AcpiSetItem() { Log("AcpiSetItem UNEXPECTED"); return 0; }
int WINAPI AcpiMbif() { Log("AcpiMbif UNEXPECTED"); return 0; }
int WINAPI AcpiGetArgType() { Log("AcpiGetArgType UNEXPECTED"); return 0; }

int WINAPI AcpiGGrp(DWORD selector, void* buffer, DWORD* size)
{
    Log("AcpiGGrp selector=%lu size=%lu", static_cast<unsigned long>(selector),
        size ? static_cast<unsigned long>(*size) : 0UL);
    if (!Setting(L"GGrpResult", 1)) return 0;
    uint32_t groups[64];
    const int count = Setting(L"GroupCount", 3);
    const uint32_t n = count < 0 ? 0 : count > 64 ? 64 : uint32_t(count);
    for (uint32_t i = 0; i < n; ++i) groups[i] = i + 1;
    return WriteList(buffer, size, groups, n) ? 1 : 0;
}

int WINAPI AcpiCallMethod(void* groupData, void* buffer, DWORD* size)
{
    uint32_t group = 0;
    if (groupData) memcpy(&group, groupData, 4);
    Log("AcpiCallMethod group=%u size=%lu", group, size ? static_cast<unsigned long>(*size) : 0UL);
    if (!groupData || GroupFails(group)) return 0;
    const uint32_t item = int(group) == Setting(L"FeatureGroup", 0) ? FeatureItem : 0x00010000 + group;
    return WriteList(buffer, size, &item, 1) ? 1 : 0;
}

void* WINAPI AcpiFirstArg(void* argList)
{
    Log("AcpiFirstArg");
    if (!argList) return nullptr;
    uint32_t count;
    memcpy(&count, argList, 4);
    return count ? static_cast<uint8_t*>(argList) + 4 : nullptr;
}

int32_t WINAPI AcpiGetArgCount(void* argList)
{
    uint32_t count = 0;
    if (argList) memcpy(&count, argList, 4);
    Log("AcpiGetArgCount count=%u", count);
    return int32_t(count);
}

void* WINAPI AcpiNextArg(void* arg)
{
    Log("AcpiNextArg");
    if (!arg) return nullptr;
    uint32_t size;
    memcpy(&size, arg, 4);
    auto* next = static_cast<uint8_t*>(arg) + 4 + size;
    memcpy(&size, next, 4);
    return size == EndOfList ? nullptr : next;
}

void* WINAPI AcpiGetArgData(void* arg)
{
    Log("AcpiGetArgData");
    return arg ? static_cast<uint8_t*>(arg) + 4 : nullptr;
}

}  // extern "C"
