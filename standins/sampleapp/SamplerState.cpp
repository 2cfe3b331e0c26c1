// What the sample application knows: its plan, its log and what the host handed over.
#include "SamplerState.h"

#include <charconv>
#include <cwchar>

namespace sampler {

namespace {

// Reads one key of section "Sampler". A missing or empty key gives fallback; any other text goes
// through wcstoull with base 0, so "0x20" and "32" both give 32, and text with no leading digits
// gives 0.
uint64_t ReadNumber(const std::wstring& file, const wchar_t* key, uint64_t fallback)
{
    wchar_t text[64] = {};
    GetPrivateProfileStringW(L"Sampler", key, L"", text, 64, file.c_str());
    if (!text[0])
        return fallback;
    return std::wcstoull(text, nullptr, 0);   // decimal or 0x hex
}

// Each fallback is the Plan member's own initializer, except for Log, WindowList and Idle, whose
// fallbacks 0, 1 and 1 are written here. The narrowing casts keep the low 32 bits, so
// StartupValue=0xFFFFFFFF gives -1.
Plan ReadPlan()
{
    Plan plan;
    std::wstring file = BesideLibrary(L"Sampler.ini");
    plan.log = ReadNumber(file, L"Log", 0) != 0;
    plan.startupValue = static_cast<int32_t>(ReadNumber(file, L"StartupValue", plan.startupValue));
    plan.layoutMode = static_cast<int32_t>(ReadNumber(file, L"LayoutMode", plan.layoutMode));
    plan.itemCount = static_cast<uint32_t>(ReadNumber(file, L"ItemCount", plan.itemCount));
    plan.windowList = ReadNumber(file, L"WindowList", 1) != 0;
    plan.windowCount = static_cast<uint32_t>(ReadNumber(file, L"WindowCount", plan.windowCount));
    // Only the window count is clamped, to MaxWindows; widths and heights are read for all four
    // slots whatever the count.
    if (plan.windowCount > MaxWindows)
        plan.windowCount = MaxWindows;
    for (uint32_t i = 0; i < MaxWindows; ++i) {
        std::wstring n = std::to_wstring(i + 1);
        plan.width[i] =
            static_cast<int32_t>(ReadNumber(file, (L"Width" + n).c_str(), plan.width[i]));
        plan.height[i] =
            static_cast<int32_t>(ReadNumber(file, (L"Height" + n).c_str(), plan.height[i]));
    }
    plan.hookCode = static_cast<uintptr_t>(ReadNumber(file, L"HookCode", 0));
    plan.idle = ReadNumber(file, L"Idle", 1) != 0;
    plan.callbackIn20002 = ReadNumber(file, L"CallbackIn20002", 0) != 0;
    plan.hookLogMessage = static_cast<UINT>(ReadNumber(file, L"HookLogMessage", 0));
    plan.hookHandled = static_cast<uint32_t>(ReadNumber(file, L"HookHandled", 0));
    plan.logHost = ReadNumber(file, L"LogHost", 0) != 0;
    plan.restoreInLoad = ReadNumber(file, L"RestoreInLoad", 0) != 0;
    return plan;
}

// to_chars writes lowercase digits without leading zeros, so 255 gives "0xff" and 0 gives "0x0";
// 20 chars hold the 16 digits of any uint64_t.
std::string HexText(uint64_t value)
{
    char digits[20];
    auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    return "0x" + std::string(digits, end);
}

}  // namespace

const Plan& GetPlan()
{
    // Read once, on the first call, through BesideLibrary. State().module must therefore be set
    // before anything logs or asks for the plan; while it is null, the ini is looked for beside
    // the host's executable.
    static const Plan plan = ReadPlan();
    return plan;
}

HostState& State()
{
    static HostState state;
    return state;
}

std::wstring BesideLibrary(const wchar_t* fileName)
{
    wchar_t path[MAX_PATH * 4] = {};
    DWORD length = GetModuleFileNameW(State().module, path, MAX_PATH * 4);
    std::wstring folder(path, length);
    // Keeps everything through the last backslash. With none, rfind gives npos, npos + 1 wraps to
    // 0 and the result is the bare file name.
    folder.erase(folder.rfind(L'\\') + 1);
    return folder + fileName;
}

LogLine::LogLine(const char* event) : m_text(event) {}

LogLine& LogLine::Int(const char* key, long long value)
{
    m_text += std::string(" ") + key + "=" + std::to_string(value);
    return *this;
}

LogLine& LogLine::Hex(const char* key, uint64_t value)
{
    m_text += std::string(" ") + key + "=" + HexText(value);
    return *this;
}

LogLine& LogLine::Ptr(const char* key, const void* value)
{
    return Hex(key, reinterpret_cast<uintptr_t>(value));
}

LogLine& LogLine::Text(const char* key, const std::string& value)
{
    m_text += std::string(" ") + key + "=" + value;
    return *this;
}

void LogLine::Write()
{
    // Checked for each line, so no file is opened while logging is off.
    if (!GetPlan().log)
        return;
    std::string line = m_text + "\r\n";
    // Opened for each line, so a log survives a host that ends abruptly.
    HANDLE file = CreateFileW(BesideLibrary(L"SamplerLog.txt").c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace sampler
