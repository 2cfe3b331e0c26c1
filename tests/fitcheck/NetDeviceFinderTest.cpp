/*
 * Checks the adapter search that maps a fitted Wi-Fi module to its type and its Z77 answer, run
 * against SimFitcheckOs so that device sets, hardware identifiers, enumeration errors and messages
 * are all scripted by the test. Each adapter is described by its hardware identifier list, and
 * PciId builds the identifier from a module code and OwnSubsystemVendorId. The tests cover the
 * module table order, one set opened per module searched, case-insensitive matching on the first
 * identifier only, one message per failed search, and a read buffer that stays terminated.
 * TearDown checks that every opened set was closed, then calls DeleteNetDeviceFinder.
 */
#include "NetDeviceFinder.h"

#include "SimFitcheckOs.h"

#include <gtest/gtest.h>

using namespace fitcheck;
using namespace fitcheck_test;

namespace {

// A PCI hardware identifier carrying the module's subsystem identifier.
std::wstring PciId(const char* module, bool upper = true)
{
    // For module 850C this gives PCI\VEN_14E4&DEV_43B1&SUBSYS_850C, then OwnSubsystemVendorId,
    // then &REV_03. The module argument is folded to one case along with the rest of the text.
    std::string id = std::string("PCI\\VEN_14E4&DEV_43B1&SUBSYS_") + module + OwnSubsystemVendorId + "&REV_03";
    for (char& c : id) c = char(upper ? toupper(c) : tolower(c));
    return std::wstring(id.begin(), id.end());
}

// The first identifier carries the module; the second, shorter identifier has no subsystem part.
SimAdapter Adapter(const char* module) { return {{PciId(module), L"PCI\\VEN_14E4&DEV_43B1"}}; }

// The message and caption shown once for each search whose enumeration fails.
const SimMessage EnumerationFailed{"Enumerate the USB device Fail !!", "Message"};

class NetDeviceFinderTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        EXPECT_EQ(os.SetsOpened, os.SetsClosed) << "every device set is released";
        DeleteNetDeviceFinder();
    }
    SimFitcheckOs os;
};

}  // namespace

TEST_F(NetDeviceFinderTest, EachModuleAloneGivesItsWiFiTypeAndZ77Answer)
{
    struct Case { const char* module; int32_t type; bool z77; };
    // Each module code maps to its expected type and Z77 answer. Module 8500 is not in the table,
    // so it answers 0 and false. A USB adapter is listed first, so every search also passes over a
    // device that does not match.
    const Case cases[] = {
        {"850C", 0x14E4, true},  {"855C", 0x14E4, false}, {"850D", 0x168C, true},
        {"850E", 0x168C, false}, {"85B4", 0x10EC, false}, {"85F2", 0x168D, false},
        {"8500", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        os.Adapters = {{{L"USB\\VID_0BDA&PID_8153"}}, Adapter(c.module)};
        EXPECT_EQ(GetWiFiType(os), c.type);
        EXPECT_EQ(IsZ77WiFi(os), c.z77);
    }
    EXPECT_TRUE(os.Messages.empty());
}

TEST_F(NetDeviceFinderTest, TheTableOrderDecidesBetweenTwoFittedModules)
{
    // 85B4 is enumerated first, yet the answer is the type of 855C, so the module table and not
    // the adapter order decides.
    os.Adapters = {Adapter("85B4"), Adapter("855C")};
    EXPECT_EQ(GetWiFiType(os), 0x14E4);
}

TEST_F(NetDeviceFinderTest, SearchesOnceForEachModuleUntilOneIsFound)
{
    os.Adapters = {Adapter("850E")};
    EXPECT_EQ(GetWiFiType(os), 0x168C);
    EXPECT_EQ(os.SetsOpened, 4);   // 850C, 855C, 850D, then 850E found
    // Both counters are reset together, so TearDown's opened-equals-closed check still holds while
    // only the next search is counted.
    os.SetsOpened = os.SetsClosed = 0;
    EXPECT_FALSE(IsZ77WiFi(os));
    EXPECT_EQ(os.SetsOpened, 2);   // 850C, then 850D
}

TEST_F(NetDeviceFinderTest, MatchesWithoutRegardToCase)
{
    const NetDeviceFinder finder;
    os.Adapters = {{{PciId("850c", false)}}};
    // Either side may be in either case: a lower-case identifier matches an upper-case pattern,
    // and the reverse.
    EXPECT_TRUE(finder.FindNetDeviceHardwareId(os, NetClassGuid, "SUBSYS_850C"));
    os.Adapters = {{{PciId("850C", true)}}};
    EXPECT_TRUE(finder.FindNetDeviceHardwareId(os, NetClassGuid, "subsys_850c"));
}

TEST_F(NetDeviceFinderTest, OnlyTheFirstHardwareIdentifierCounts)
{
    // The module appears only in the second identifier of the list, so no module is found.
    os.Adapters = {{{L"PCI\\VEN_14E4&DEV_43B1", PciId("850C")}}};
    EXPECT_EQ(GetWiFiType(os), 0);
}

TEST_F(NetDeviceFinderTest, AnotherSubsystemVendorOrAnUnreadableDeviceIsNotFound)
{
    SimAdapter unreadable = Adapter("850C");
    unreadable.Unreadable = true;
    os.Adapters = {{{L"PCI\\VEN_14E4&DEV_43B1&SUBSYS_850C0001&REV_03"}}, unreadable, Adapter("85F2")};
    // The decoy identifier carries vendor 0001. If OwnSubsystemVendorId were also 0001, the decoy
    // would match and the case would test nothing.
    if (std::string(OwnSubsystemVendorId) == "0001") GTEST_SKIP() << "the decoy vendor is ours";
    EXPECT_EQ(GetWiFiType(os), 0x168D);   // the unreadable device is skipped, the next one read
}

TEST_F(NetDeviceFinderTest, NoAdapterAnswersZeroWithoutAMessage)
{
    EXPECT_EQ(GetWiFiType(os), 0);
    EXPECT_FALSE(IsZ77WiFi(os));
    EXPECT_TRUE(os.Messages.empty());
}

TEST_F(NetDeviceFinderTest, AFailingEnumerationShowsItsMessageOncePerSearch)
{
    struct Case { const char* name; bool setFails; };
    // Both a set that cannot be opened and an error at index 0 count as a failed search.
    // GetWiFiType searches six modules and IsZ77WiFi two, so there are six and two messages.
    for (const Case& c : {Case{"set not created", true}, Case{"enumeration error", false}}) {
        SCOPED_TRACE(c.name);
        os.Messages.clear();
        os.ClassSetFails = c.setFails;
        os.EnumErrorAt = 0;
        EXPECT_EQ(GetWiFiType(os), 0);
        EXPECT_EQ(os.Messages, std::vector<SimMessage>(6, EnumerationFailed));
        os.Messages.clear();
        EXPECT_FALSE(IsZ77WiFi(os));
        EXPECT_EQ(os.Messages, std::vector<SimMessage>(2, EnumerationFailed));
    }
}

TEST_F(NetDeviceFinderTest, AModuleFoundBeforeALaterEnumerationErrorShowsNothing)
{
    os.Adapters = {Adapter("850C"), Adapter("855C")};
    // Enumeration fails from index 1 on. 850C sits at index 0 and is found first, so no message is
    // shown.
    os.EnumErrorAt = 1;
    EXPECT_EQ(GetWiFiType(os), 0x14E4);
    EXPECT_TRUE(os.Messages.empty());
}

TEST_F(NetDeviceFinderTest, AHardwareIdListThatFillsTheBufferStillEndsInTerminators)
{
    // 256 units fill the 512 bytes read; the module text ends exactly at the buffer's end.
    std::wstring id(256, L'A');
    const std::string vendor = OwnSubsystemVendorId;
    const std::wstring module = L"SUBSYS_850D" + std::wstring(vendor.begin(), vendor.end());
    id.replace(id.size() - module.size(), module.size(), module);
    SimAdapter full{{id}};
    // With Unterminated set, the simulation writes exactly the declared size without terminators
    // and records whether four zero bytes follow it. Every read must have left that room, and 850D
    // at the very end must still match.
    full.Unterminated = true;
    os.Adapters = {full};
    EXPECT_EQ(GetWiFiType(os), 0x168C);
    ASSERT_FALSE(os.TerminatorRoomSeen.empty());
    for (bool seen : os.TerminatorRoomSeen) EXPECT_TRUE(seen);
}
