// The settings file and the device-class match over simulated device sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>

#include "DeviceChecks.h"
#include "DeviceClassMatch.h"
#include "PortMatch.h"
#include "PortwalkTestSupport.h"
#include "TempFolder.h"
#include "TopologyWalk.h"
#include "UsbTopologySim.h"

using namespace portwalk;
using namespace portwalktest;
using testsupport::TempFolder;
using usbsim::SimClassDevice;
using usbsim::UsbTopologySim;

namespace {

// The three device classes the search goes through, in the order the trace markers show: USB, then
// portable, then imaging.
constexpr GUID UsbClass = {0x36FC9E60, 0xC465, 0x11CF, {0x80, 0x56, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr GUID PortableClass = {0xEEC5AD98, 0x8080, 0x425F, {0x92, 0x2A, 0xDA, 0xBF, 0x3D, 0xE3, 0xF6, 0x9A}};
constexpr GUID ImageClass = {0x6BDD1FC6, 0x810F, 0x11D0, {0xBE, 0xC7, 0x08, 0x00, 0x2B, 0xE2, 0x09, 0x2F}};

// A line of 35 hyphens, which the scan writes before and after the location it chose.
const char* Hyphens = "-----------------------------------";
// The XHCI location of the fixture's settings. Only devices placed at this location can be found
// by a scan of the first port with an xHCI controller.
const std::wstring Location = L"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(4)";

// The device's first location path is `location`, followed by a fixed second path. A hardware id
// list is set only when one is given; without one the device has none, which
// HardwareIdentifierRules uses as an unreadable id.
SimClassDevice At(const std::wstring& location, std::optional<std::wstring> hardwareId)
{
    SimClassDevice device;
    device.LocationPaths = std::vector<std::wstring>{location, L"ACPI(_SB_)#ACPI(PCI0)"};
    if (hardwareId)
        device.HardwareIds = std::vector<std::wstring>{*hardwareId, L"USB\\Class_FF"};
    return device;
}

class DeviceClassMatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Library globals such as HostFolder, XhciPresent, PortMode and VendorText are reset so
        // that no earlier test leaks into this one. The default settings give Count=2 and four
        // locations, with XHCI equal to Location.
        ResetLibraryState();
        sim.HostFile = folder / L"host.exe";
        WriteSettings("[Dock]\r\nCount=2\r\nXHCI=" + Narrow(Location) +
                      "\r\nEHCI=EHCI-LOCATION\r\nXHCI2=XHCI2-LOCATION\r\nEHCI2=EHCI2-LOCATION\r\n");
    }
    // Every device set the code under test makes must be released by the end of each test.
    void TearDown() override { EXPECT_EQ(sim.OpenSets(), 0) << "a device set was not released"; }

    static std::string Narrow(const std::wstring& text) { return usbsim::Narrow(text); }
    void WriteSettings(const std::string& text) const
    {
        folder.WriteFile(L"Volt Dock+\\VoltDock.ini", text);
    }
    std::string SettingsPath() const { return Narrow(folder / L"Volt Dock+\\VoltDock.ini"); }
    void AddXhci() { sim.AddController(0x8086, 0x8C31); }

    // The product texts go through Products before they are passed with the fixture's sim. The
    // port index defaults to the first port and the section to Dock.
    bool Enum(const wchar_t* vendor, std::initializer_list<const wchar_t*> products, int32_t count,
              int32_t portIndex = 0, const wchar_t* section = L"Dock")
    {
        const auto list = Products(products);
        return EnumDeviceFromTable(sim, section, vendor, list.data(), count, portIndex);
    }

    // The lines after the settings path: the location block and what the classes wrote.
    std::vector<std::string> LinesAfterPath() const
    {
        // The search is for the exact settings path line, and the result is empty when that line
        // was never written.
        auto at = std::find(sim.DebugLines.begin(), sim.DebugLines.end(), SettingsPath());
        return at == sim.DebugLines.end() ? std::vector<std::string>{}
                                          : std::vector<std::string>(at + 1, sim.DebugLines.end());
    }

    // True when any property read asked for SPDRP_HARDWAREID. This shows whether the scan needed
    // the device's hardware id at all.
    bool ReadHardwareIds() const
    {
        return std::any_of(sim.PropertyReads.begin(), sim.PropertyReads.end(),
                           [](auto& r) { return r.Property == SPDRP_HARDWAREID; });
    }

    // Holds the settings file in a subfolder beside the host program that sim.HostFile names.
    TempFolder folder;
    UsbTopologySim sim;
};

// Each case uses a fresh host folder. Count is read from the named section of the settings file
// beside HostFile. A missing Count, section, file or section name gives 1, and HostFolder is set
// to the host's folder every time.
TEST_F(DeviceClassMatchTest, SupportPortsComeFromTheSectionBesideTheHostProgram)
{
    struct Case {
        const char* name;
        const char* settings;   // nullptr: no settings file
        const wchar_t* section;
        uint32_t ports;
    };
    const Case cases[] = {
        {"Count set", "[Dock]\r\nCount=3\r\n", L"Dock", 3},
        {"no Count in the section", "[Dock]\r\nXHCI=x\r\n", L"Dock", 1},
        {"no such section", "[Other]\r\nCount=3\r\n", L"Dock", 1},
        {"no settings file", nullptr, L"Dock", 1},
        {"no section named", "[Dock]\r\nCount=3\r\n", nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder host;
        sim.HostFile = host / L"host.exe";
        if (c.settings)
            host.WriteFile(L"Volt Dock+\\VoltDock.ini", c.settings);
        EXPECT_EQ(GetSupportPorts(sim, c.section), c.ports);
        EXPECT_EQ(std::wstring(HostFolder), host.Path());
    }
}

// HostFolder keeps at most 255 characters. A host path that is cut, or a folder of 256 characters,
// leaves it empty and gives the default of 1 port. For example, "C:\" plus 253 characters is 256
// and fails, while "C:\" plus 252 characters is 255 and fits.
TEST_F(DeviceClassMatchTest, HostFolderThatDoesNotFitGivesTheDefaults)
{
    WriteSettings("[Dock]\r\nCount=3\r\n");
    struct Case {
        const char* name;
        std::wstring hostFile;
    };
    const Case cases[] = {
        {"file name cut", folder.Path() + L"\\" + std::wstring(300, L'a') + L"\\host.exe"},
        {"folder of 256 characters", L"C:\\" + std::wstring(253, L'b') + L"\\h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.HostFile = c.hostFile;
        EXPECT_EQ(GetSupportPorts(sim, L"Dock"), 1u);
        EXPECT_EQ(std::wstring(HostFolder), L"");
    }
    sim.HostFile = L"C:\\" + std::wstring(252, L'c') + L"\\h";   // 255: fits
    GetSupportPorts(sim, L"Dock");
    EXPECT_EQ(wcslen(HostFolder), 255u);
}

// The settings key follows the port index and whether an xHCI controller was found. Index 0 reads
// XHCI or EHCI, index 1 reads XHCI2 or EHCI2, and any other index reads no key and writes an empty
// location line. The location is the fourth debug line, between the two hyphen lines.
TEST_F(DeviceClassMatchTest, PortIndexAndXhciPresenceChooseTheKey)
{
    struct Case {
        const char* name;
        bool xhci;
        int32_t portIndex;
        std::string location;
    };
    const Case cases[] = {
        {"first port, xHCI", true, 0, Narrow(Location)},
        {"first port, no xHCI", false, 0, "EHCI-LOCATION"},
        {"second port, xHCI", true, 1, "XHCI2-LOCATION"},
        {"second port, no xHCI", false, 1, "EHCI2-LOCATION"},
        {"third port", true, 2, ""},
        {"negative index", false, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetLibraryState();
        UsbTopologySim s;
        s.HostFile = sim.HostFile;
        if (c.xhci)
            s.AddController(0x8086, 0x8C31);
        // Setting the flag beforehand shows that the scan recomputes XhciPresent instead of
        // keeping a value from an earlier call.
        XhciPresent = true;   // left by an earlier call: cleared before the scan
        const auto list = Products({L"BEEF"});
        // No class device is added, so the scan answers false here and only its trace is checked.
        EXPECT_FALSE(EnumDeviceFromTable(s, L"Dock", L"ABCD", list.data(), 1, c.portIndex));
        EXPECT_EQ(XhciPresent, c.xhci);
        ASSERT_GE(s.DebugLines.size(), 5u);
        EXPECT_EQ(s.DebugLines[2], Hyphens);
        EXPECT_EQ(s.DebugLines[3], c.location);
        EXPECT_EQ(s.DebugLines[4], Hyphens);
    }
}

// Port indexes 2 and 7 choose no key, so the location is empty. A device whose location path is
// also empty is still not matched, even with the any-vendor text 0000.
TEST_F(DeviceClassMatchTest, EmptyLocationMatchesNoDevice)
{
    sim.ClassDevices(UsbClass).push_back(At(L"", L"USB\\VID_ABCD&PID_BEEF"));
    EXPECT_FALSE(Enum(L"0000", {L"BEEF"}, 1, 2));
    EXPECT_FALSE(Enum(L"0000", {L"BEEF"}, 1, 7));
}

// With no Dock section the location falls back to the text NULL. It is compared like any other
// location, so a device whose path reads NULL is found, and the same holds when no section name is
// given.
TEST_F(DeviceClassMatchTest, MissingSettingsGiveTheNullLocation)
{
    folder.WriteFile(L"Volt Dock+\\VoltDock.ini", "[Other]\r\nXHCI=x\r\n");
    sim.ClassDevices(UsbClass).push_back(At(L"NULL", L"USB\\VID_ABCD&PID_BEEF"));
    EXPECT_TRUE(Enum(L"0000", {L"BEEF"}, 1));   // the default is only a text
    // Entry 0 after the path is the hyphen line; entry 1 is the location.
    EXPECT_EQ(LinesAfterPath()[1], "NULL");
    sim.DebugLines.clear();
    EXPECT_TRUE(Enum(L"0000", {L"BEEF"}, 1, 0, nullptr));
    EXPECT_EQ(LinesAfterPath()[1], "NULL");
}

// A class is searched only when the classes before it had no device at the location. Each class
// searched writes one marker and makes one device set, and every set is released. Every class also
// holds a device elsewhere, so no set is empty.
TEST_F(DeviceClassMatchTest, ClassesAreSearchedUsbThenPortableThenImaging)
{
    struct Case {
        const char* name;
        const GUID* holder;   // nullptr: no class has the location
        bool found;
        std::vector<std::string> markers;
    };
    const std::vector<std::string> all = {"*************USB", "*************WFD",
                                          "*************Image"};
    const Case cases[] = {
        {"USB", &UsbClass, true, {"*************USB"}},
        {"portable", &PortableClass, true, {"*************USB", "*************WFD"}},
        {"imaging", &ImageClass, true, all},
        {"nowhere", nullptr, false, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetLibraryState();
        UsbTopologySim s;
        s.HostFile = sim.HostFile;
        s.AddController(0x8086, 0x8C31);
        for (const GUID* g : {&UsbClass, &PortableClass, &ImageClass})
            s.ClassDevices(*g).push_back(At(L"ELSEWHERE", L"USB\\VID_ABCD&PID_BEEF"));
        if (c.holder)
            s.ClassDevices(*c.holder).push_back(At(Location, L"USB\\VID_ABCD&PID_BEEF"));
        const auto list = Products({L"BEEF"});
        EXPECT_EQ(EnumDeviceFromTable(s, L"Dock", L"ABCD", list.data(), 1, 0), c.found);
        std::vector<std::string> markers;
        for (const std::string& line : s.DebugLines)
            if (line.rfind("*************", 0) == 0)
                markers.push_back(line);
        EXPECT_EQ(markers, c.markers);
        EXPECT_EQ(s.SetsMade(), static_cast<int>(c.markers.size()));
        EXPECT_EQ(s.OpenSets(), 0);
    }
}

// The USB device elsewhere writes only its first location path, and the search moves on to the
// portable class. There the device at the location writes its path, its hardware id and the Found
// line, and the imaging class is never searched.
TEST_F(DeviceClassMatchTest, HitWritesItsLinesInOrder)
{
    AddXhci();
    sim.ClassDevices(UsbClass).push_back(At(L"ELSEWHERE", L"USB\\VID_1111&PID_2222"));
    sim.ClassDevices(PortableClass).push_back(At(Location, L"USB\\VID_ABCD&PID_BEEF&MI_00"));

    // A count of 2 lets BEEF, the second listed product, be compared.
    EXPECT_TRUE(Enum(L"ABCD", {L"1111", L"BEEF"}, 2));
    const std::vector<std::string> expected = {
        "*************USB", SettingsPath(), Hyphens, Narrow(Location), Hyphens,
        "ELSEWHERE", "*************WFD", Narrow(Location), "USB\\VID_ABCD&PID_BEEF&MI_00",
        "Found !!!!!",
    };
    EXPECT_EQ(sim.DebugLines, expected);
}

// The first device at the location decides the result. Its vendor 1111 does not match, so the
// search ends false without trying the second USB device or the portable class, and only one set
// is made.
TEST_F(DeviceClassMatchTest, FirstDeviceAtTheLocationDecides)
{
    AddXhci();
    sim.ClassDevices(UsbClass).push_back(At(Location, L"USB\\VID_1111&PID_BEEF"));
    sim.ClassDevices(UsbClass).push_back(At(Location, L"USB\\VID_ABCD&PID_BEEF"));
    sim.ClassDevices(PortableClass).push_back(At(Location, L"USB\\VID_ABCD&PID_BEEF"));
    EXPECT_FALSE(Enum(L"ABCD", {L"BEEF"}, 1));
    EXPECT_EQ(sim.SetsMade(), 1);
}

// A device whose location cannot be read is passed over rather than ending the search, so the next
// device at the location is still found.
TEST_F(DeviceClassMatchTest, DeviceWithoutReadableLocationIsSkipped)
{
    AddXhci();
    SimClassDevice unreadable = At(Location, L"USB\\VID_1111&PID_1111");
    unreadable.LocationPaths.reset();
    sim.ClassDevices(UsbClass).push_back(unreadable);
    sim.ClassDevices(UsbClass).push_back(At(Location, L"USB\\VID_ABCD&PID_BEEF"));
    EXPECT_TRUE(Enum(L"ABCD", {L"BEEF"}, 1));
}

// Vendor 0000 accepts whatever device is at the location. The trace then ends with "Others ...."
// and no hardware id is read.
TEST_F(DeviceClassMatchTest, AnyVendorAnswersWithoutReadingHardwareIds)
{
    AddXhci();
    sim.ClassDevices(ImageClass).push_back(At(Location, L"USB\\VID_1111&PID_2222"));
    EXPECT_TRUE(Enum(L"0000", {L"BEEF"}, 1));
    EXPECT_EQ(sim.DebugLines.back(), "Others ....");
    EXPECT_FALSE(ReadHardwareIds());
}

// Vendor and product are compared as case-sensitive text against the hardware id. A first product
// entry of 0000 means any product, even with count 0. A later 0000 only matches a product id that
// reads 0000, and count 0 otherwise matches nothing. An unreadable id or an entry like BEEFX never
// matches, and in each case exactly one set is made.
TEST_F(DeviceClassMatchTest, HardwareIdentifierRules)
{
    struct Case {
        const char* name;
        std::optional<std::wstring> hardwareId;   // none: unreadable
        const wchar_t* vendor;
        std::vector<wchar_t> products;
        int32_t count;
        bool found;
    };
    const std::wstring id = L"USB\\VID_ABCD&PID_BEEF&REV_0100";
    const Case cases[] = {
        {"product listed later", id, L"ABCD", Products({L"1111", L"BEEF"}), 2, true},
        {"first entry any", id, L"ABCD", Products({L"0000"}), 1, true},
        {"first entry any, count zero", id, L"ABCD", Products({L"0000"}), 0, true},
        {"later any is only a text", id, L"ABCD", Products({L"1111", L"0000"}), 2, false},
        {"later any found as a text", L"USB\\VID_ABCD&PID_0000", L"ABCD",
         Products({L"1111", L"0000"}), 2, true},
        {"count zero", id, L"ABCD", Products({L"BEEF"}), 0, false},
        {"vendor in another case", id, L"abcd", Products({L"BEEF"}), 1, false},
        {"product in another case", id, L"ABCD", Products({L"beef"}), 1, false},
        {"other vendor", id, L"ABCE", Products({L"BEEF"}), 1, false},
        {"hardware identifier unreadable", std::nullopt, L"ABCD", Products({L"0000"}), 1, false},
        {"entry without its terminator", id, L"ABCD", Products({L"BEEFX", L"1111"}), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetLibraryState();
        UsbTopologySim s;
        s.HostFile = sim.HostFile;
        s.AddController(0x8086, 0x8C31);
        s.ClassDevices(UsbClass).push_back(At(Location, c.hardwareId));
        EXPECT_EQ(EnumDeviceFromTable(s, L"Dock", c.vendor, c.products.data(), c.count, 0),
                  c.found);
        EXPECT_EQ(s.DebugLines.back() == "Found !!!!!", c.found);
        EXPECT_EQ(s.SetsMade(), 1);   // the device at the location decided
    }
}

// For a device with OwnUsbVendorId, the USB and portable classes skip the product list, so count 0
// still finds it, but without the Found line. In the imaging class the product must be listed, and
// a hit there writes the Found line.
TEST_F(DeviceClassMatchTest, OwnVendorSkipsTheProductTestOutsideTheImagingClass)
{
    const std::wstring ownId = std::wstring(L"USB\\VID_") + OwnUsbVendorId + L"&PID_BEEF";
    struct Case {
        const char* name;
        const GUID* holder;
        int32_t count;
        bool found;
        bool foundLine;
    };
    const Case cases[] = {
        {"USB, no products", &UsbClass, 0, true, false},
        {"portable, no products", &PortableClass, 0, true, false},
        {"imaging, no products", &ImageClass, 0, false, false},
        {"imaging, product listed", &ImageClass, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetLibraryState();
        UsbTopologySim s;
        s.HostFile = sim.HostFile;
        s.AddController(0x8086, 0x8C31);
        s.ClassDevices(*c.holder).push_back(At(Location, ownId));
        const auto list = Products({L"BEEF"});
        EXPECT_EQ(EnumDeviceFromTable(s, L"Dock", OwnUsbVendorId, list.data(), c.count, 0),
                  c.found);
        EXPECT_EQ(s.DebugLines.back() == "Found !!!!!", c.foundLine);
    }
}

// A class whose set cannot be made counts as empty, so the USB device is never seen and the
// imaging device is found. The failed set is not counted, so the portable and imaging sets make up
// the two.
TEST_F(DeviceClassMatchTest, ClassWhoseSetCannotBeMadeHasNoDevices)
{
    AddXhci();
    sim.FailClassSet(UsbClass);
    sim.ClassDevices(UsbClass).push_back(At(Location, L"USB\\VID_1111&PID_1111"));
    sim.ClassDevices(ImageClass).push_back(At(Location, L"USB\\VID_ABCD&PID_BEEF"));
    EXPECT_TRUE(Enum(L"ABCD", {L"BEEF"}, 1));
    EXPECT_EQ(sim.SetsMade(), 2);
}

// The class search opens no root hub and leaves PortMode at 0. A null vendor or null product list
// answers false. A 400-character vendor is kept as its first 255 characters in VendorText.
TEST_F(DeviceClassMatchTest, ScanOnlyOpensNoHubAndCallerInputIsChecked)
{
    auto& controller = sim.AddController(0x8086, 0x8C31);
    sim.AddDevice(*controller.RootHub, 4, 0xABCD, 0xBEEF);
    sim.ClassDevices(UsbClass).push_back(At(Location, L"USB\\VID_ABCD&PID_BEEF"));

    EXPECT_TRUE(Enum(L"ABCD", {L"BEEF"}, 1));
    EXPECT_FALSE(sim.WasOpened("\\\\.\\" + controller.RootHubName));
    EXPECT_EQ(PortMode, 0);

    EXPECT_FALSE(EnumDeviceFromTable(sim, L"Dock", nullptr, Products({L"BEEF"}).data(), 1, 0));
    EXPECT_FALSE(EnumDeviceFromTable(sim, L"Dock", L"0000", nullptr, 1, 0));
    std::wstring longVendor(400, L'A');
    EXPECT_FALSE(Enum(longVendor.c_str(), {L"BEEF"}, 1));
    EXPECT_EQ(wcslen(VendorText), 255u);
}

}  // namespace
