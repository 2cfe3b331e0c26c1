// The real Portwalk.dll under wine, loaded by a host program that lives in another folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempFolder.h"

using namespace testsupport;

namespace {

// Each test copies the host program into a temporary folder, so the host runs from a different
// folder than the library beside the test program.
class PortwalkDllTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CopyFileW(BesideTestProgram(L"portwalk_host.exe").c_str(),
                              (host / L"portwalk_host.exe").c_str(), FALSE));
    }

    // The command line names the host program, then the library, then the export and its
    // arguments. The exit code carries the export's answer, as the support-port checks show.
    ChildResult Call(const std::wstring& arguments)
    {
        const std::wstring commandLine = L"\"" + (host / L"portwalk_host.exe") + L"\" \"" +
                                         BesideTestProgram(L"Portwalk.dll") + L"\" " + arguments;
        ChildResult result = RunChild(commandLine);
        EXPECT_TRUE(result.started);
        EXPECT_FALSE(result.timedOut);
        return result;
    }

    TempFolder host;
};

// Dock has Count=3. Bare has no Count beside the host and gives 1, although a decoy file beside
// the library sets Count=7 in Bare. A missing section also gives 1, and the decoy folder is
// removed at the end.
TEST_F(PortwalkDllTest, SupportPortsAreReadBesideTheHostProgram)
{
    host.WriteFile(L"Volt Dock+\\VoltDock.ini", "[Dock]\r\nCount=3\r\n[Bare]\r\nXHCI=x\r\n");
    // A decoy beside the library must not be read.
    const std::wstring besideLibrary = BesideTestProgram(L"Volt Dock+");
    CreateDirectoryW(besideLibrary.c_str(), nullptr);
    WritePrivateProfileStringW(L"Bare", L"Count", L"7", (besideLibrary + L"\\VoltDock.ini").c_str());

    EXPECT_EQ(Call(L"GetSupportPorts Dock").exitCode, 3u);
    EXPECT_EQ(Call(L"GetSupportPorts Bare").exitCode, 1u);
    EXPECT_EQ(Call(L"GetSupportPorts Missing").exitCode, 1u);
    DeleteTree(besideLibrary);
}

// With no controller found, both checks answer 0 and write only the Input header and the vendor.
TEST_F(PortwalkDllTest, ChecksAnswerNoOnAMachineWithoutControllers)
{
    struct Case {
        const char* name;
        std::wstring arguments;
    };
    const Case cases[] = {
        {"CheckDeviceNew", L"CheckDeviceNew 0000 0 0000"},
        {"CheckDevice", L"CheckDevice 0000 1 0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult result = Call(c.arguments);
        EXPECT_EQ(result.exitCode, 0u);
        EXPECT_EQ(result.debugLines,
                  (std::vector<std::string>{"********** Input *************", "0000"}));
    }
}

// Only EHCI is set and no xHCI controller is present, so the EHCI location is used. All three
// classes are searched without a hit, and the trace ends with the imaging marker.
TEST_F(PortwalkDllTest, DeviceClassMatchAnswersNoAndTracesItsSearch)
{
    host.WriteFile(L"Volt Dock+\\VoltDock.ini", "[Dock]\r\nEHCI=PCIROOT(0)#PCI(1D00)\r\n");
    ChildResult result = Call(L"EnumDeviceFromTable Dock ABCD 0 BEEF");
    EXPECT_EQ(result.exitCode, 0u);
    const std::string hyphens(35, '-');
    const std::vector<std::string> expected = {
        "*************USB", ToUtf8(host / L"Volt Dock+\\VoltDock.ini"), hyphens,
        "PCIROOT(0)#PCI(1D00)", hyphens, "*************WFD", "*************Image",
    };
    EXPECT_EQ(result.debugLines, expected);
}

}  // namespace
