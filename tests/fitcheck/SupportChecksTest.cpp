/*
 * Tests the support checks against a simulated OS and a fake ACPI library registered at
 * LibraryPath: the version test, Fitcheck, FitcheckFarLane, GetSupportedType and the registry
 * values they read and write. Each test starts from the passing machine that SetUp builds and
 * breaks one condition at a time. It then compares the debug trace, the DWORD writes and the load
 * events the simulator recorded. TearDown checks that every opened registry key was closed.
 */
#include "SupportChecks.h"

#include "AcpiLibrary.h"
#include "FakeLibraries.h"
#include "NetDeviceFinder.h"

#include <gtest/gtest.h>

using namespace fitcheck;
using namespace fitcheck_test;

namespace {

const char* const ExeFolder = "C:\\Program Files\\Kelv\\Veld";
// The fake library is registered at this path, so only a load built from EXEFOLDER plus
// "\KvAcpi.dll" reaches it.
const std::string LibraryPath = std::string(ExeFolder) + "\\KvAcpi.dll";

// Builds an adapter whose single hardware identifier embeds the given code before
// OwnSubsystemVendorId; the byte-by-byte widening holds only for ASCII text.
SimAdapter Module(const char* module)
{
    std::string id = std::string("PCI\\VEN_14E4&DEV_43B1&SUBSYS_") + module + OwnSubsystemVendorId;
    return {{std::wstring(id.begin(), id.end())}};
}

// A machine that passes every check: 6.1, module 855C, the feature item in the second group.
class SupportChecksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Forgetting the instance makes the next check load the library again, so each test sees
        // its own load events.
        AcpiLibrary::ForgetInstance();
        os.Adapters = {Module("855C")};
        os.SetText(VeldKey, "EXEFOLDER", ExeFolder);
        // The feature item sits in the second group, so the probe must look past the first; the
        // test at 246 drops that group to see the check fail.
        acpi.Groups = {{0x00010001}, {FeatureItem}};
        // Value 4 passes Fitcheck; value 1 fails it, as the "item bit 2 clear" case shows.
        acpi.ItemValue = 4;
        AddFakeAcpi(os, LibraryPath, acpi);
    }
    void TearDown() override
    {
        EXPECT_EQ(os.KeysOpen, 0) << "every registry key is closed";
        AcpiLibrary::ForgetInstance();
        DeleteNetDeviceFinder();
    }

    SimFitcheckOs os;
    FakeAcpi acpi;
};

}  // namespace

TEST_F(SupportChecksTest, VersionsFromSixOneOnPassIncludingLaterMajorVersions)
{
    struct Case { DWORD major, minor; bool passes; };
    // Both 7.0 and 10.0 pass with minor 0, so a larger major must pass whatever the minor.
    const Case cases[] = {{5, 1, false}, {5, 2, false}, {6, 0, false}, {6, 1, true},
                          {6, 2, true},  {6, 3, true},  {10, 0, true}, {7, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        os.Major = c.major;
        os.Minor = c.minor;
        EXPECT_EQ(PassesOsTest(os), c.passes);
    }
}

TEST_F(SupportChecksTest, TheVersionQueryFallsBackToThePlainRecordAndFailsWhenBothFail)
{
    os.Major = 10;
    os.ExtendedQueryWorks = false;
    EXPECT_TRUE(PassesOsTest(os));
    // 156 is sizeof(OSVERSIONINFOEXA) for the first query, and 148 is sizeof(OSVERSIONINFOA) for
    // the fallback.
    EXPECT_EQ(os.VersionSizesSeen, (std::vector<DWORD>{156, 148}));

    os.PlainQueryWorks = false;
    OSVERSIONINFOEXA info;
    // The 0x5A fill shows that GetOsInfo writes zeros when both queries fail rather than leaving
    // the record as it was.
    memset(&info, 0x5A, sizeof info);
    GetOsInfo(os, &info);
    EXPECT_EQ(info.dwMajorVersion, 0u);
    EXPECT_EQ(info.dwMinorVersion, 0u);
    EXPECT_FALSE(PassesOsTest(os));
}

TEST_F(SupportChecksTest, FitcheckOnASupportedBoardTracesItsStepsAndRecordsSupport)
{
    EXPECT_TRUE(Fitcheck(os));
    EXPECT_EQ(os.DebugLines, (std::vector<std::string>{
        "GetWiFiType : 14e4", "Not Z77 Wifi", LibraryPath, "Far-Lane! 7000e support",
        "Far-Lane! 7000e value : 4", "Z97 series"}));
    EXPECT_EQ(os.RegWrites, (std::vector<std::string>{"SkyLane_Support=105", "MB_Model=2"}));
    EXPECT_EQ(os.Dword(SkyLaneKey, "SkyLane_Support"), 105u);
    EXPECT_EQ(os.Dword(SkyLaneKey, "MB_Model"), 2u);
}

TEST_F(SupportChecksTest, FitcheckAnswersNoForEachMissingCondition)
{
    struct Case {
        const char* name;
        std::vector<SimAdapter> adapters;
        DWORD minor, itemValue;
        bool exeFolder;
        std::vector<std::string> lines;
    };
    // Each case breaks one condition, and its expected lines show how far the check got: version
    // 6.0 traces nothing, the two Z77 modules stop after the type line, and a missing EXEFOLDER
    // skips the library line.
    const Case cases[] = {
        {"version 6.0", {Module("855C")}, 0, 4, true, {}},
        {"Z77 module 850C", {Module("850C")}, 1, 4, true, {"GetWiFiType : 14e4"}},
        {"Z77 module 850D", {Module("850D")}, 1, 4, true, {"GetWiFiType : 168c"}},
        {"no module", {}, 1, 4, true, {"GetWiFiType : 0"}},
        {"no EXEFOLDER", {Module("85B4")}, 1, 4, false,
         {"GetWiFiType : 10ec", "Not Z77 Wifi", "Z87 series"}},
        {"item bit 2 clear", {Module("85F2")}, 1, 1, true,
         {"GetWiFiType : 168d", "Not Z77 Wifi", LibraryPath, "Far-Lane! 7000e support",
          "Far-Lane! 7000e value : 1", "Z87 series"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the trace is cleared between cases; RegWrites accumulates, so a write from any case
        // fails the emptiness check.
        os.DebugLines.clear();
        os.Adapters = c.adapters;
        os.Minor = c.minor;
        acpi.ItemValue = c.itemValue;
        if (!c.exeFolder) os.Registry.erase("SOFTWARE\\KELV\\VELD");
        EXPECT_FALSE(Fitcheck(os));
        EXPECT_EQ(os.DebugLines, c.lines);
        EXPECT_TRUE(os.RegWrites.empty());
        // The key is restored so the next case starts with a usable EXEFOLDER.
        os.SetText(VeldKey, "EXEFOLDER", ExeFolder);
    }
}

TEST_F(SupportChecksTest, FitcheckFailsWhenTheProbeDoesNotFindTheItem)
{
    acpi.Groups = {{0x00010001}};
    EXPECT_FALSE(Fitcheck(os));
    EXPECT_EQ(os.DebugLines, (std::vector<std::string>{
        "GetWiFiType : 14e4", "Not Z77 Wifi", LibraryPath, "Z87 series"}));
}

TEST_F(SupportChecksTest, FitcheckFarLaneWritesByTheItemBitsAndTracesNothing)
{
    struct Case { DWORD value; bool answer; std::vector<std::string> writes; };
    // Bit 0 alone gives only the SkyLane_Type write and a no; both bits (5) add the support writes
    // and a yes; without bit 0 nothing is written.
    const Case cases[] = {
        {1, false, {"SkyLane_Type=1"}},
        {5, true, {"SkyLane_Type=1", "SkyLane_Support=105", "MB_Model=2"}},
        {4, false, {}},
        {0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        os.RegWrites.clear();
        acpi.ItemValue = c.value;
        EXPECT_EQ(FitcheckFarLane(os), c.answer);
        EXPECT_EQ(os.RegWrites, c.writes);
    }
    EXPECT_TRUE(os.DebugLines.empty());
}

TEST_F(SupportChecksTest, FitcheckFarLaneNeedsTheVersionAndTheFirmware)
{
    acpi.ItemValue = 5;
    os.Minor = 0;
    EXPECT_FALSE(FitcheckFarLane(os));
    os.Minor = 1;
    os.Registry.erase("SOFTWARE\\KELV\\VELD");
    EXPECT_FALSE(FitcheckFarLane(os));
    EXPECT_TRUE(os.RegWrites.empty());
    // An empty event list shows that neither the old version nor a missing EXEFOLDER led to a
    // library load.
    EXPECT_TRUE(os.Events.empty()) << "nothing loaded";
}

TEST_F(SupportChecksTest, AFailedWriteStillAnswersYes)
{
    // The answer does not depend on the registry writes succeeding.
    os.WritesFail = true;
    EXPECT_TRUE(Fitcheck(os));
    acpi.ItemValue = 5;
    EXPECT_TRUE(FitcheckFarLane(os));
    EXPECT_TRUE(os.RegWrites.empty());
}

TEST_F(SupportChecksTest, TheFirstWriteCreatesTheSkyLaneKey)
{
    ASSERT_FALSE(os.Registry.count("SOFTWARE\\KELV\\Nest Vault\\Sky-Lane!"));
    EXPECT_TRUE(WriteSkyLaneType(os, 1));
    EXPECT_EQ(os.Dword(SkyLaneKey, "SkyLane_Type"), 1u);
}

TEST_F(SupportChecksTest, GetSupportedTypeRunsTheChecksInOrderUntilOneAnswers)
{
    // Fitcheck passes: Far-Lane! is not checked (its SkyLane_Type write would show).
    acpi.ItemValue = 5;
    EXPECT_EQ(GetSupportedType(os), 1);
    EXPECT_EQ(os.RegWrites, (std::vector<std::string>{"SkyLane_Support=105", "MB_Model=2"}));

    // A Z77 module fails Fitcheck; Far-Lane! passes.
    os.RegWrites.clear();
    os.Adapters = {Module("850C")};
    // 2 means FitcheckFarLane answered after Fitcheck refused the 850C module.
    EXPECT_EQ(GetSupportedType(os), 2);
    EXPECT_EQ(os.RegWrites, (std::vector<std::string>{"SkyLane_Type=1", "SkyLane_Support=105", "MB_Model=2"}));
}

TEST_F(SupportChecksTest, GetSupportedTypeFallsBackToTheStoredFitcheckValue)
{
    os.Adapters = {Module("850C")};
    acpi.ItemValue = 0;
    struct Case { const char* name; std::optional<std::string> bytes; int32_t answer; };
    // Both checks fail here (module 850C, item value 0), so the answer comes from the stored
    // value: 1 only for a 4-byte DWORD equal to 1.
    const Case cases[] = {
        {"stored 1", std::string("\1\0\0\0", 4), 1},
        {"stored 2", std::string("\2\0\0\0", 4), 0},
        {"missing", std::nullopt, 0},
        {"a 1-byte value", std::string("\1", 1), 0},
        {"an 8-byte value", std::string("\1\0\0\0\0\0\0\0", 8), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Erasing the key first keeps an earlier case's value from carrying into the "missing"
        // case.
        os.Registry.erase("SOFTWARE\\KELV\\Nest Vault\\Sky-Lane!");
        if (c.bytes) os.Registry["SOFTWARE\\KELV\\Nest Vault\\Sky-Lane!"]["Fitcheck"] = {REG_DWORD, *c.bytes};
        EXPECT_EQ(GetSupportedType(os), c.answer);
    }
}

TEST_F(SupportChecksTest, ExeFolderIsReadAsATerminatedTextAndMustBeUsable)
{
    struct Case { const char* name; std::string stored; bool loads; std::string path; };
    // 243 bytes plus the 11 of "\KvAcpi.dll" make 254, and the terminator brings it to 255; one
    // more 'f' no longer fits.
    const std::string longest(254 - 11, 'f');   // with "\KvAcpi.dll": 254 bytes and the terminator
    const Case cases[] = {
        {"no terminator stored", "C:\\Kelv", true, "C:\\Kelv\\KvAcpi.dll"},
        {"empty", std::string(), false, ""},
        {"only a terminator", std::string(1, '\0'), false, ""},
        {"longest path that fits", longest, true, longest + "\\KvAcpi.dll"},
        {"path one byte too long", longest + "f", false, ""},
        {"text too long for the read", std::string(300, 'f'), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AcpiLibrary::ForgetInstance();
        os.Events.clear();
        os.Registry["SOFTWARE\\KELV\\VELD"]["EXEFOLDER"] = {REG_SZ, c.stored};
        FitcheckFarLane(os);
        if (c.loads) {
            ASSERT_FALSE(os.Events.empty());
            EXPECT_EQ(os.Events.front(), "load " + c.path);
        } else {
            // gtest evaluates the streamed message only on failure, so front() is read only when
            // Events is not empty.
            EXPECT_TRUE(os.Events.empty()) << os.Events.front();
        }
    }
}
