// Wireless-module detection.
#include "NetDeviceFinder.h"

#include "OsHandles.h"

#include <cwchar>
#include <cwctype>
#include <cstdio>

#ifndef FITCHECK_OWN_SUBSYSTEM_VENDOR_ID
#error "FITCHECK_OWN_SUBSYSTEM_VENDOR_ID must be defined by the build"
#endif

namespace fitcheck {

const char* const OwnSubsystemVendorId = FITCHECK_OWN_SUBSYSTEM_VENDOR_ID;

const GUID NetClassGuid = {0x4D36E972, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

// Each entry gives a four-digit subsystem device, the type that GetWiFiType answers, and whether
// it counts as Z77. If both "855C" and "850D" are present, "855C" is tried first, so the answer is
// 0x14E4.
const WiFiModule WiFiModules[6] = {
    {"850C", 0x14E4, true},
    {"855C", 0x14E4, false},
    {"850D", 0x168C, true},
    {"850E", 0x168C, false},
    {"85B4", 0x10EC, false},
    {"85F2", 0x168D, false},
};

namespace {

constexpr size_t TextUnits = 256;
constexpr DWORD HardwareIdBytes = 512;

NetDeviceFinder* g_finder = nullptr;

void ToLower(wchar_t* text)
{
    for (; *text; ++text) *text = wchar_t(towlower(*text));
}

// The module's identifier as it stands inside a PCI hardware identifier.
void ModuleText(const WiFiModule& module, char* text, size_t size)
{
    // For module "850C" the text is "SUBSYS_850C" followed by the four digits of
    // OwnSubsystemVendorId; snprintf cuts a result longer than size.
    snprintf(text, size, "SUBSYS_%s%s", module.SubsystemDevice, OwnSubsystemVendorId);
}

bool FindModule(FitcheckOs& os, const WiFiModule& module)
{
    char text[TextUnits];
    ModuleText(module, text, sizeof text);
    return TheNetDeviceFinder().FindNetDeviceHardwareId(os, NetClassGuid, text);
}

}  // namespace

bool NetDeviceFinder::FindNetDeviceHardwareId(FitcheckOs& os, const GUID& setupClass,
                                              const char* text) const
{
    wchar_t wanted[TextUnits] = {};
    // Each byte becomes one unit; at most 255 are kept, so wanted stays terminated.
    for (size_t i = 0; i < TextUnits - 1 && text[i]; ++i)
        wanted[i] = wchar_t(static_cast<unsigned char>(text[i]));
    ToLower(wanted);

    OsDevSet set(os, os.OpenClassSet(setupClass));
    if (set) {
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof device;
        // EnumDevice fails past the last device; a device whose property read fails is skipped,
        // not treated as an error.
        for (DWORD index = 0; os.EnumDevice(set.Get(), index, &device); ++index) {
            // Zeroed with room past the read size, so the list always ends in terminators.
            BYTE ids[HardwareIdBytes + 2 * sizeof(wchar_t)] = {};
            if (!os.DeviceRegistryProperty(set.Get(), &device, SPDRP_HARDWAREID, ids, HardwareIdBytes))
                continue;
            wchar_t first[HardwareIdBytes] = {};
            // The property is a list of strings; wcsncpy stops at the first terminator, so only
            // the first identifier is searched.
            wcsncpy(first, reinterpret_cast<const wchar_t*>(ids), HardwareIdBytes - 1);
            ToLower(first);
            if (wcsstr(first, wanted)) return true;
        }
        // A normal end of the list answers false quietly; an unopened set or any other enumeration
        // error shows a message first.
        if (os.LastError() == ERROR_NO_MORE_ITEMS) return false;
    }
    os.ShowMessage("Enumerate the USB device Fail !!", "Message");
    return false;
}

NetDeviceFinder& TheNetDeviceFinder()
{
    MakeNetDeviceFinder();
    return *g_finder;
}

void MakeNetDeviceFinder()
{
    // new may throw here; the export wrappers turn that into the failure answer.
    if (!g_finder) g_finder = new NetDeviceFinder;
}

void DeleteNetDeviceFinder()
{
    delete g_finder;
    g_finder = nullptr;
}

int32_t GetWiFiType(FitcheckOs& os)
{
    MakeNetDeviceFinder();
    for (const WiFiModule& module : WiFiModules)
        if (FindModule(os, module)) return module.WiFiType;
    return 0;
}

bool IsZ77WiFi(FitcheckOs& os)
{
    for (const WiFiModule& module : WiFiModules)
        if (module.IsZ77 && FindModule(os, module)) return true;
    return false;
}

}  // namespace fitcheck
