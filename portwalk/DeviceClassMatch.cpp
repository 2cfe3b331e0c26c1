// The settings file beside the host program and the match of the device at a configured location
// among the present USB, portable and imaging devices.
#include "DeviceClassMatch.h"

#include <cwchar>
#include <optional>
#include <string>

#include "PortMatch.h"
#include "TopologyWalk.h"
#include "Trace.h"

// The two levels let PORTWALK_OWN_USB_VENDOR_ID expand to its string literal before L is pasted
// onto it; pasting directly would put L onto the macro's name.
#define PORTWALK_WIDE2(s) L##s
#define PORTWALK_WIDE(s) PORTWALK_WIDE2(s)

namespace portwalk {

wchar_t HostFolder[HostFolderUnits];
const wchar_t OwnUsbVendorId[] = PORTWALK_WIDE(PORTWALK_OWN_USB_VENDOR_ID);

namespace {

constexpr GUID UsbClass = {0x36FC9E60, 0xC465, 0x11CF, {0x80, 0x56, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr GUID PortableDeviceClass = {0xEEC5AD98, 0x8080, 0x425F, {0x92, 0x2A, 0xDA, 0xBF, 0x3D, 0xE3, 0xF6, 0x9A}};
constexpr GUID ImageClass = {0x6BDD1FC6, 0x810F, 0x11D0, {0xBE, 0xC7, 0x08, 0x00, 0x2B, 0xE2, 0x09, 0x2F}};

constexpr DWORD ModuleNameUnits = 260;
constexpr size_t LocationUnits = 256;
constexpr DWORD PropertyBytes = 512;
constexpr int SettingsPathUnits = 300;   // a full host folder and the two names fit
const wchar_t SettingsFileName[] = L"VoltDock.ini";
const wchar_t AnyId[] = L"0000";

// A multi-string property with room for its double terminator whatever the device wrote.
struct PropertyText {
    // 512 / 2 + 2 = 258 units, but the read is given only 512 bytes, so the last two units stay
    // zero and end even a property that fills the buffer.
    wchar_t Units[PropertyBytes / sizeof(wchar_t) + 2] = {};
    const wchar_t* First() const { return Units; }
};

bool ReadProperty(PortwalkOs& os, HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property,
                  PropertyText& text)
{
    // A failed read leaves the zero-filled units, so First() then reads as an empty text.
    return os.DeviceProperty(set, &device, property, reinterpret_cast<BYTE*>(text.Units),
                             PropertyBytes) != FALSE;
}

// The settings path, or empty when the host folder did not fit.
std::wstring SettingsPath(PortwalkOs& os)
{
    if (!LoadHostFolder(os))
        return {};
    wchar_t path[SettingsPathUnits];
    // The longest host folder is 255 units, and the two names add 12 + 12, giving 279 units plus
    // the terminator, under the 300 here.
    swprintf(path, SettingsPathUnits, L"%ls\\Volt Dock+\\%ls", HostFolder, SettingsFileName);
    return path;
}

// XhciPresent is whatever the preceding scan-only walk left. Any index other than 0 or 1 gives
// nullptr, the location then stays empty, and no device can match it.
const wchar_t* LocationKey(int32_t portIndex)
{
    switch (portIndex) {
    case 0: return XhciPresent ? L"XHCI" : L"EHCI";
    case 1: return XhciPresent ? L"XHCI2" : L"EHCI2";
    default: return nullptr;
    }
}

bool ContainsWithCase(const wchar_t* text, const wchar_t* format, const std::wstring& value)
{
    // 255 vendor units plus the four-unit prefix and the terminator fit in 264.
    wchar_t needle[VendorTextUnits + 8];
    swprintf(needle, sizeof needle / sizeof needle[0], format, value.c_str());
    // wcsstr compares with case, so "VID_12AB" is found in "USB\VID_12AB&PID_0001" but "VID_12ab"
    // is not.
    return wcsstr(text, needle) != nullptr;
}

// The answer for the device at the location; its first hardware identifier decides.
bool MatchLocatedDevice(PortwalkOs& os, HDEVINFO set, SP_DEVINFO_DATA& device, bool ownVendorWins)
{
    // The vendor "0000" accepts any device at the location without reading its identifiers.
    if (EqualsIgnoringCase(VendorText, AnyId)) {
        Trace(os, "Others ....");
        return true;
    }
    PropertyText hardwareIds;
    ReadProperty(os, set, device, SPDRP_HARDWAREID, hardwareIds);   // unreadable: empty
    os.DebugLineW(hardwareIds.First());
    const wchar_t* hardwareId = hardwareIds.First();
    // Only the first string of the multi-string hardware-identifier list is searched.
    if (!ContainsWithCase(hardwareId, L"VID_%ls", VendorText))
        return false;
    // With ownVendorWins, the maker's own vendor answers true whatever the product list says; this
    // comparison is exact, with case.
    if (ownVendorWins && wcscmp(VendorText, OwnUsbVendorId) == 0)
        return true;
    // Only the first entry is checked as a wildcard here; a "0000" later in the list is searched
    // as "PID_0000" in the loop.
    if (ProductList && EqualsIgnoringCase(ProductEntry(ProductList, 0), AnyId)) {
        Trace(os, "Found !!!!!");
        return true;
    }
    for (int32_t i = 0; ProductList && i < ProductCount; ++i) {
        if (ContainsWithCase(hardwareId, L"PID_%ls", ProductEntry(ProductList, i))) {
            Trace(os, "Found !!!!!");
            return true;
        }
    }
    return false;
}

// The answer of the first device of the set at the location, or nothing when none is there.
std::optional<bool> MatchInClass(PortwalkOs& os, const ClassSet& set, const wchar_t* location,
                                 bool ownVendorWins)
{
    if (!set.IsOpen())
        return std::nullopt;
    // The loop ends with nothing when EnumDevice fails past the last device. Devices whose
    // location paths cannot be read are skipped, and the first device whose path equals the
    // location decides, even when its answer is false.
    for (DWORD index = 0;; ++index) {
        SP_DEVINFO_DATA device = {};
        device.cbSize = sizeof device;
        if (!os.EnumDevice(set.Get(), index, &device))
            return std::nullopt;
        PropertyText paths;
        if (!ReadProperty(os, set.Get(), device, SPDRP_LOCATION_PATHS, paths))
            continue;
        os.DebugLineW(paths.First());
        // An empty location names no device, even one whose own path reads empty.
        if (location[0] != L'\0' && wcscmp(paths.First(), location) == 0)
            return MatchLocatedDevice(os, set.Get(), device, ownVendorWins);
    }
}

}  // namespace

bool LoadHostFolder(PortwalkOs& os)
{
    // Cleared first so that every failure below leaves HostFolder empty.
    HostFolder[0] = L'\0';
    wchar_t name[ModuleNameUnits] = {};
    const DWORD length = os.HostFileName(name, ModuleNameUnits);
    // The seam reports the full size when it cut the name, so equality with the buffer size counts
    // as a failure.
    if (length == 0 || length >= ModuleNameUnits)
        return false;   // a cut name would lead to another folder
    // length is below 260 here, so this terminator always lands inside the buffer.
    name[length] = L'\0';
    // Only the last backslash is cut, dropping the file name; a name without any backslash is kept
    // whole.
    if (wchar_t* slash = wcsrchr(name, L'\\'))
        *slash = L'\0';
    if (wcslen(name) >= HostFolderUnits)
        return false;
    wcscpy(HostFolder, name);
    return true;
}

uint32_t GetSupportPorts(PortwalkOs& os, const wchar_t* section)
{
    const std::wstring path = SettingsPath(os);
    // The answer is 1 when the settings path cannot be built or no section is given, as it is when
    // the key is missing from the file.
    if (path.empty() || !section)
        return 1;
    return GetPrivateProfileIntW(section, L"Count", 1, path.c_str());
}

bool EnumDeviceFromTable(PortwalkOs& os, const wchar_t* section, const wchar_t* vendor,
                         const wchar_t* products, int32_t count, int32_t portIndex)
{
    // The scan-only walk runs before the arguments are checked, so XhciPresent is refreshed even
    // for a call that answers false.
    ScanOnly = true;
    XhciPresent = false;
    WalkHostControllers(os);
    if (!vendor || !products)
        return false;
    StoreQuestion(vendor, products, count);

    Trace(os, "*************USB");
    // The USB set is opened before the location is read and stays open until the function returns.
    const ClassSet usbDevices(os, UsbClass);
    const std::wstring path = SettingsPath(os);
    os.DebugLineW(path.c_str());

    wchar_t location[LocationUnits] = {};
    const wchar_t* key = LocationKey(portIndex);
    // Without a settings path or section the location becomes "NULL", the same text a missing key
    // gives; an unknown port index leaves it empty.
    if (key && (path.empty() || !section))
        wcscpy(location, L"NULL");
    else if (key)
        GetPrivateProfileStringW(section, key, L"NULL", location, LocationUnits, path.c_str());
    Trace(os, "-----------------------------------");
    os.DebugLineW(location);
    Trace(os, "-----------------------------------");

    // Classes are tried in the order USB, portable, imaging; the first class with a device at the
    // location gives the answer. The own-vendor shortcut applies only to the first two.
    if (auto answer = MatchInClass(os, usbDevices, location, true))
        return *answer;
    {
        const ClassSet portableDevices(os, PortableDeviceClass);
        Trace(os, "*************WFD");
        if (auto answer = MatchInClass(os, portableDevices, location, true))
            return *answer;
    }
    Trace(os, "*************Image");
    const ClassSet imageDevices(os, ImageClass);
    if (auto answer = MatchInClass(os, imageDevices, location, false))
        return *answer;
    return false;
}

}  // namespace portwalk
