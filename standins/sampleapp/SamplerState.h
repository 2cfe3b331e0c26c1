// What the sample application knows: its plan, its log and what the host handed over.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "SamplerProtocol.h"

namespace sampler {

constexpr uint32_t MaxWindows = 4;

// How the application behaves, from "Sampler.ini" beside it (section "Sampler"). Without the
// file it is the demo: one window, no log.
struct Plan {
    bool log = false;
    int32_t startupValue = 7;      // written for 0x20015
    int32_t layoutMode = 0;        // set during 0x20010
    uint32_t itemCount = 0;        // stored by the first 0x20008
    bool windowList = true;        // false: 0x20002 hands back no list
    uint32_t windowCount = 1;
    int32_t width[MaxWindows] = {600, 200, 100, 100};
    int32_t height[MaxWindows] = {400, 400, 100, 100};
    uintptr_t hookCode = 0;        // 0: the real hook; else this value is stored as its address
    bool idle = true;              // false: 0x2000d leaves the idle function NULL
    bool callbackIn20002 = false;  // ask the host for size, background and status inside 0x20002
    UINT hookLogMessage = 0;       // the hook logs this message
    uint32_t hookHandled = 0;      // and stores this byte in the handled flag when not 0
    bool logHost = false;          // every command line also tells the host window's state
    bool restoreInLoad = false;    // sends the host its restore request during 0x2000b
};

const Plan& GetPlan();   // read on first use

// One line of the log "SamplerLog.txt" beside the library: an event and key=value pairs.
class LogLine {
public:
    explicit LogLine(const char* event);
    LogLine& Int(const char* key, long long value);
    LogLine& Hex(const char* key, uint64_t value);
    LogLine& Ptr(const char* key, const void* value);
    LogLine& Text(const char* key, const std::string& value);
    void Write();   // appends the line when the plan asks for a log

private:
    std::string m_text;
};

// What the host handed over, kept for the life of the process.
struct HostState {
    HMODULE module = nullptr;
    Record* record = nullptr;   // from 0x20010
    HWND hostWindow = nullptr;
    HostCallback callback = nullptr;
    WindowList windows = {};
    Window items[MaxWindows] = {};
};

HostState& State();
std::wstring BesideLibrary(const wchar_t* fileName);

}  // namespace sampler
