// The scan over simulated topologies: which controllers and hubs are walked, what is recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

#include "DeviceChecks.h"
#include "DeviceTree.h"
#include "PortwalkTestSupport.h"
#include "TopologyWalk.h"
#include "UsbDescriptors.h"
#include "UsbDriverTypes.h"
#include "UsbTopologySim.h"

using namespace portwalk;
using namespace portwalktest;
using usbsim::SimRequest;
using usbsim::UsbTopologySim;

namespace {

// Each test gets a fresh simulator and a one-entry product list. SetUp clears the library's global
// tables left by earlier tests, and TearDown checks that every handle the walk opened was closed
// again.
class TopologyWalkTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLibraryState(); }
    void TearDown() override { EXPECT_EQ(sim.OpenDevices(), 0) << "a device was left open"; }

    // Mode 0 (port 4) for vendor abcd, product beef.
    bool CheckForBeef() { return CheckDeviceNew(sim, L"abcd", beef.data(), 1, 0); }
    // For a name N this gives \\.\N, the form in which the simulator records an open of N.
    std::string Path(const std::string& name) { return "\\\\.\\" + name; }

    // Both indexes are zero-based, so RootPort(0, 3) is root port 4 of the controller in the first
    // slot.
    PortRecord* RootPort(size_t slot, size_t index)
    {
        return ControllerTable[slot].RootHub->Ports.Ports[index].get();
    }

    UsbTopologySim sim;
    std::vector<wchar_t> beef = Products({L"beef"});
};

// The device sits on port 4 of an external hub on root port 1. The check can succeed only when the
// controller is walked and its hubs are descended. A walked controller opens its root hub and
// prints "Is Hub ...." for the hub on port 1. A skip-hubs controller stops there and never opens
// the hub.
TEST_F(TopologyWalkTest, ControllerTableDecidesWhichRootHubsAreWalked)
{
    struct Case {
        const char* name;
        USHORT vendor, device;
        bool walked, skipHubs;
    };
    const Case cases[] = {
        {"8086:1E31 skips hubs", 0x8086, 0x1E31, true, true},
        {"8086:1E26", 0x8086, 0x1E26, true, false},
        {"8086:8C31", 0x8086, 0x8C31, true, false},
        {"8086:8C26", 0x8086, 0x8C26, true, false},
        {"8086:8CB1", 0x8086, 0x8CB1, true, false},
        {"8086:8D31", 0x8086, 0x8D31, true, false},
        {"8086:9C31", 0x8086, 0x9C31, true, false},
        {"other Intel", 0x8086, 0x1234, false, false},
        {"1022:7812 skips hubs", 0x1022, 0x7812, true, true},
        {"1022:7808 skips hubs", 0x1022, 0x7808, true, true},
        {"1022:7814 is only xHCI", 0x1022, 0x7814, false, false},
        {"other vendor", 0x10DE, 0x8C31, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses its own simulator s, so the library's global tables must be reset here as
        // well; SetUp runs only once per test.
        ResetLibraryState();
        UsbTopologySim s;
        auto& controller = s.AddController(c.vendor, c.device);
        auto& hub = s.AddHub(*controller.RootHub, 1, 4);
        s.AddDevice(hub, 4, 0xABCD, 0xBEEF);

        // For example, 8086:1E31 is walked but skips hubs, so the device behind the hub is not
        // found and this expects false.
        EXPECT_EQ(CheckDeviceNew(s, L"abcd", beef.data(), 1, 0), c.walked && !c.skipHubs);
        EXPECT_EQ(s.WasOpened(Path(controller.RootHubName)), c.walked);
        EXPECT_EQ(HasLine(s, "Is Hub ...."), c.walked);
        EXPECT_EQ(s.WasOpened(Path(hub.Name)), c.walked && !c.skipHubs);
        char pid[32];
        // %x prints lower-case hex without leading zeros, so 0x7812 gives "PID = 7812"; only
        // 0x1022 controllers are expected to print this line.
        snprintf(pid, sizeof pid, "PID = %x", c.device);
        EXPECT_EQ(LinesStartingWith(s, "PID"),
                  c.vendor == 0x1022 ? std::vector<std::string>{pid} : std::vector<std::string>{});
    }
}

// In ScanOnly mode the walk only notes whether a listed xHCI controller exists: no root hub is
// opened and nothing is printed. 1022:7814 counts here even though the previous test does not walk
// it, and 1022:7812 is walked there but is not xHCI here.
TEST_F(TopologyWalkTest, ScanOnlyNotesListedXhciWithoutOpeningAnyHub)
{
    struct Case {
        const char* name;
        USHORT vendor, device;
        bool xhci;
    };
    const Case cases[] = {
        {"8086:1E31", 0x8086, 0x1E31, true},  {"8086:8C31", 0x8086, 0x8C31, true},
        {"8086:8CB1", 0x8086, 0x8CB1, true},  {"8086:8D31", 0x8086, 0x8D31, true},
        {"8086:9C31", 0x8086, 0x9C31, true},  {"1022:7814", 0x1022, 0x7814, true},
        {"8086:1E26 is EHCI", 0x8086, 0x1E26, false},
        {"8086:8C26 is EHCI", 0x8086, 0x8C26, false},
        {"1022:7812", 0x1022, 0x7812, false}, {"other vendor", 0x1B21, 0x8C31, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetLibraryState();
        UsbTopologySim s;
        auto& controller = s.AddController(c.vendor, c.device);
        s.AddDevice(*controller.RootHub, 4, 0xABCD, 0xBEEF);
        // ScanOnly is set after ResetLibraryState, so each case starts with XhciPresent cleared.
        ScanOnly = true;
        WalkHostControllers(s);
        EXPECT_EQ(XhciPresent, c.xhci);
        EXPECT_FALSE(s.WasOpened(Path(controller.RootHubName)));
        EXPECT_TRUE(s.DebugLines.empty());
    }
}

// When the root hub name cannot be read, the scan does not set XhciPresent. The second part shows
// that a scan only ever sets the flag, so a true value left by an earlier scan survives a scan
// that finds nothing.
TEST_F(TopologyWalkTest, ScanOnlyNeedsTheRootHubNameAndNeverClearsTheFlag)
{
    auto& controller = sim.AddController(0x8086, 0x8C31);
    sim.Fail(IoctlGetRootHubName, controller.DriverKey);
    ScanOnly = true;
    WalkHostControllers(sim);
    EXPECT_FALSE(XhciPresent);

    XhciPresent = true;   // left by an earlier scan
    WalkHostControllers(sim);
    EXPECT_TRUE(XhciPresent);
}

// Hcd = 3 makes the controller reachable as \\.\HCD3 as well as through its interface path. Both
// are opened, but the controller is recorded and walked once, so only one "[Port4]" line appears.
TEST_F(TopologyWalkTest, ControllerReachedByNameAndInterfaceIsWalkedOncePerScan)
{
    auto& controller = sim.AddController(0x8086, 0x8C31);
    controller.Hcd = 3;
    sim.AddDevice(*controller.RootHub, 4, 0xABCD, 0xBEEF);

    EXPECT_TRUE(CheckForBeef());
    EXPECT_TRUE(sim.WasOpened("\\\\.\\HCD3"));
    EXPECT_TRUE(sim.WasOpened(controller.InterfacePath));
    EXPECT_EQ(LinesStartingWith(sim, "[Port4]").size(), 1u);
    EXPECT_EQ(ControllerCount, 1u);

    // The clear makes the count below cover the second call alone. One line again shows that
    // duplicates are told apart within a scan, not across scans.
    sim.DebugLines.clear();
    EXPECT_TRUE(CheckForBeef());   // a second call walks it again
    EXPECT_EQ(LinesStartingWith(sim, "[Port4]").size(), 1u);
}

// When interface enumeration fails, only the controller with an Hcd number is found. Its device
// 1111 is printed once, and the beef device on the other controller is never reached.
TEST_F(TopologyWalkTest, WithoutAnInterfaceSetOnlyLegacyNamedControllersAreWalked)
{
    auto& named = sim.AddController(0x8086, 0x8C31);
    named.Hcd = 0;
    sim.AddDevice(*named.RootHub, 4, 0xABCD, 0x1111);
    auto& unnamed = sim.AddController(0x8086, 0x8C31);
    sim.AddDevice(*unnamed.RootHub, 4, 0xABCD, 0xBEEF);
    sim.InterfaceSetFails = true;

    EXPECT_FALSE(CheckForBeef());
    EXPECT_EQ(ControllerCount, 1u);
    EXPECT_EQ(LinesStartingWith(sim, "1111").size(), 1u);
    EXPECT_FALSE(sim.WasOpened(unnamed.InterfacePath));
}

// Either failure ends only the broken controller. The scan goes on to the second controller, whose
// four root ports give the four "[Port" lines, and every handle is still closed afterwards.
TEST_F(TopologyWalkTest, RootHubThatCannotBeOpenedOrAnsweredEndsThatController)
{
    struct Case {
        const char* name;
        bool openFails;
    };
    const Case cases[] = {{"open fails", true}, {"node information fails", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetLibraryState();
        UsbTopologySim s;
        auto& broken = s.AddController(0x8086, 0x8C31);
        s.AddDevice(*broken.RootHub, 4, 0xABCD, 0xBEEF);
        if (c.openFails)
            s.FailOpen(Path(broken.RootHubName));
        else
            s.Fail(IoctlGetNodeInformation, broken.RootHubName);
        auto& sound = s.AddController(0x8086, 0x8C31);
        s.AddDevice(*sound.RootHub, 1, 0x1111, 0x2222);

        EXPECT_FALSE(CheckDeviceNew(s, L"abcd", beef.data(), 1, 0));
        EXPECT_EQ(LinesStartingWith(s, "[Port").size(), 4u);   // the second controller's only
        EXPECT_EQ(s.OpenDevices(), 0);
    }
}

// The first two controllers are reached both by Hcd name and by interface, and the third only by
// interface. Slots are filled in the order the controllers are first recorded. Meeting a
// controller again does not overwrite its slot or use a new one, so slot 3 stays empty.
TEST_F(TopologyWalkTest, ControllersTakeSlotsInRecordingOrderWithoutOverwriting)
{
    auto& first = sim.AddController(0x8086, 0x8C31);
    first.Hcd = 2;
    auto& second = sim.AddController(0x8086, 0x8C31);
    second.Hcd = 7;
    auto& third = sim.AddController(0x8086, 0x8C31);   // reached through its usbInterface only

    WalkHostControllers(sim);
    ASSERT_EQ(ControllerCount, 3u);
    EXPECT_EQ(ControllerTable[0].Controller->DriverKeyName, first.DriverKey);
    EXPECT_EQ(ControllerTable[1].Controller->DriverKeyName, second.DriverKey);
    EXPECT_EQ(ControllerTable[2].Controller->DriverKeyName, third.DriverKey);
    EXPECT_EQ(ControllerTable[0].RootHub->Name, first.RootHubName);
    EXPECT_EQ(ControllerTable[2].RootHub->Name, third.RootHubName);
    EXPECT_EQ(ControllerTable[3].Controller, nullptr);
}

// With 17 controllers the count and WalkedControllers go beyond the table. The device on the last
// controller is still matched, and each table slot holds the controller recorded at that position.
TEST_F(TopologyWalkTest, ControllersPastTheTableAreStillWalkedAndMatched)
{
    std::vector<usbsim::SimController*> controllers;
    for (int i = 0; i < 17; ++i)
        controllers.push_back(&sim.AddController(0x8086, 0x8C31));
    sim.AddDevice(*controllers.back()->RootHub, 4, 0xABCD, 0xBEEF);

    EXPECT_TRUE(CheckForBeef());
    EXPECT_EQ(ControllerCount, 17u);
    EXPECT_EQ(WalkedControllers.size(), 17u);
    for (size_t i = 0; i < MaxControllerSlots; ++i)
        EXPECT_EQ(ControllerTable[i].Controller->DriverKeyName, controllers[i]->DriverKey);
}

// Clearing the instance identifier makes the devnode lookup fail. The controller is then recorded
// with zero ids, and its root hub is not opened. The twin has the same driver key, so it is taken
// as the same controller: it is neither recorded again nor asked for its root hub name.
TEST_F(TopologyWalkTest, ControllerWithoutDevnodeIsRecordedButNotWalked)
{
    auto& unknown = sim.AddController(0x8086, 0x8C31);
    sim.Node(unknown.Node).InstanceId.reset();
    sim.AddDevice(*unknown.RootHub, 4, 0xABCD, 0xBEEF);
    auto& twin = sim.AddController(0x8086, 0x8C31);
    twin.DriverKey = unknown.DriverKey;   // the same controller again, another way in

    EXPECT_FALSE(CheckForBeef());
    ASSERT_EQ(ControllerCount, 1u);
    EXPECT_EQ(ControllerTable[0].Controller->VendorId, 0u);
    EXPECT_EQ(ControllerTable[0].Controller->DeviceId, 0u);
    EXPECT_FALSE(sim.WasOpened(Path(unknown.RootHubName)));
    EXPECT_FALSE(sim.WasOpened(Path(twin.RootHubName)));
    EXPECT_EQ(sim.CountRequests(IoctlGetRootHubName, unknown.DriverKey), 2u);   // one two-step ask
}

// The fields are read from the instance identifier as hex: SUBSYS_1234ABCD gives 0x1234ABCD and
// REV_05 gives 5. Fields the identifier lacks, as in the second controller, stay zero.
TEST_F(TopologyWalkTest, PciIdentityIsReadFromTheInstanceIdentifier)
{
    auto& controller = sim.AddController(0x8086, 0x8C31);
    sim.Node(controller.Node).InstanceId = "PCI\\VEN_8086&DEV_8C31&SUBSYS_1234ABCD&REV_05\\3&1";
    auto& partial = sim.AddController(0x1022, 0x7812);
    sim.Node(partial.Node).InstanceId = "PCI\\VEN_1022&DEV_7812";

    WalkHostControllers(sim);
    const ControllerRecord& full = *ControllerTable[0].Controller;
    EXPECT_EQ(full.VendorId, 0x8086u);
    EXPECT_EQ(full.DeviceId, 0x8C31u);
    EXPECT_EQ(full.SubsystemId, 0x1234ABCDu);
    EXPECT_EQ(full.Revision, 5u);
    const ControllerRecord& cut = *ControllerTable[1].Controller;
    EXPECT_EQ(cut.DeviceId, 0x7812u);
    EXPECT_EQ(cut.SubsystemId, 0u);
    EXPECT_EQ(cut.Revision, 0u);
}

// KEY-B is found only after the search has gone down through A's subtree and climbed back up. The
// key is compared without regard to case. With wantId false the description is returned instead. A
// 200-character identifier gives nothing while 199 characters fit, so the expected room is 200
// units including the terminator.
TEST_F(TopologyWalkTest, DeviceTreeSearchClimbsComparesWithoutCaseAndChecksEachRead)
{
    // bus -> A (no driver key) -> A1 -> A1a ; bus -> B ; bus -> C (no instance identifier)
    DEVINST a = sim.AddNode(sim.BusNode(), std::nullopt, "A");
    DEVINST a1 = sim.AddNode(a, "KEY-A1", "A1");
    sim.AddNode(a1, "KEY-A1A", "A1A");
    sim.AddNode(sim.BusNode(), "KEY-B", "PCI\\VEN_1&DEV_2");
    sim.AddNode(sim.BusNode(), "KEY-C", std::nullopt);
    DEVINST longId = sim.AddNode(sim.BusNode(), "KEY-LONG", std::string(200, 'X'));
    sim.AddNode(longId, "KEY-FITS", std::string(199, 'Y'));

    struct Case {
        const char* name;
        const char* key;
        bool wantId;
        std::optional<std::string> found;
    };
    const Case cases[] = {
        {"after climbing two levels", "KEY-B", true, "PCI\\VEN_1&DEV_2"},
        {"key in another case", "key-b", true, "PCI\\VEN_1&DEV_2"},
        {"deep node", "KEY-A1A", true, "A1A"},
        {"description asked for", "KEY-B", false, "a device"},
        {"second read fails", "KEY-C", true, std::nullopt},
        {"identifier without room for its end", "KEY-LONG", true, std::nullopt},
        {"identifier that just fits", "KEY-FITS", true, std::string(199, 'Y')},
        {"no such key", "KEY-Z", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is the text that was read, or nullptr when the key is missing or a read
        // fails.
        const char* text = FindDevnodeByDriverKey(sim, c.key, c.wantId);
        if (!c.found) {
            EXPECT_EQ(text, nullptr);
        } else {
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(std::string(text), *c.found);
        }
    }
}

// CallLimit stops a runaway search in the simulator. LimitReached staying false shows that the
// library ended the search by itself. When the root appears as A's child, A is still found, but B,
// which comes after the repeat, is not. A root that is its own parent still lets B be found.
TEST_F(TopologyWalkTest, DeviceTreeSearchEndsWhenTheTreeLoops)
{
    struct Case {
        const char* name;
        bool childIsRoot;   // else the root answers itself as its parent
        const char* key;
        std::optional<std::string> found;
    };
    const Case cases[] = {
        {"a child that is the root, key before it", true, "KEY-A", "A"},
        {"a child that is the root, key beyond it", true, "KEY-B", std::nullopt},
        {"a child that is the root, no such key", true, "KEY-Z", std::nullopt},
        {"a root that is its own parent, key in the tree", false, "KEY-B", "B"},
        {"a root that is its own parent, no such key", false, "KEY-Z", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UsbTopologySim s;
        s.CallLimit = 10000;   // a sound search of this tree takes a few dozen
        // root -> bus -> A ; bus -> B
        DEVINST a = s.AddNode(s.BusNode(), "KEY-A", "A");
        s.AddNode(s.BusNode(), "KEY-B", "B");
        if (c.childIsRoot)
            s.Node(a).Children.push_back(0);
        else
            s.Node(0).ParentAnswers = true;   // and its parent is node 0

        const char* text = FindDevnodeByDriverKey(s, c.key, true);
        EXPECT_FALSE(s.LimitReached());
        if (!c.found) {
            EXPECT_EQ(text, nullptr);
        } else {
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(std::string(text), *c.found);
        }
    }
}

// Each case overwrites the length field in the first four bytes of the driver key name answer.
// Every case must give no name at all: no controller is recorded, and no root hub name is asked
// for.
TEST_F(TopologyWalkTest, DriverNamesWithBadLengthsGiveNoName)
{
    struct Case {
        const char* name;
        std::function<void(const SimRequest&, std::vector<uint8_t>&)> corrupt;
    };
    auto setLength = [](ULONG length) {
        return [length](const SimRequest&, std::vector<uint8_t>& answer) {
            std::memcpy(answer.data(), &length, sizeof length);
        };
    };
    const Case cases[] = {
        {"length of the header alone", setLength(6)},
        {"length below the header", setLength(2)},
        {"absurd length", setLength(0x40000000)},
        {"nothing after the header",
         [](const SimRequest& r, std::vector<uint8_t>& a) { if (r.OutSize > 6) a.resize(4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetLibraryState();
        UsbTopologySim s;
        auto& controller = s.AddController(0x8086, 0x8C31);
        s.Corrupt(IoctlGetHcdDriverKeyName, controller.DriverKey, usbsim::AnyPort, c.corrupt);
        WalkHostControllers(s);
        EXPECT_EQ(ControllerCount, 0u);
        EXPECT_EQ(s.CountRequests(IoctlGetRootHubName, controller.DriverKey), 0u);
    }
}

// exact counts the four-byte length field plus two bytes per character, leaving no room for a
// terminator. For example, a ten-character name gives 24. The terminator bytes are overwritten
// with 'X'. The root hub still opens under its real name, so the length alone bounds the name.
TEST_F(TopologyWalkTest, NameIsTakenFromTheBytesHeldNotFromATerminator)
{
    auto& controller = sim.AddController(0x8086, 0x8C31);
    // The answer claims no room for the terminator: the name ends where the answer ends.
    const ULONG exact = static_cast<ULONG>(4 + controller.RootHubName.size() * 2);
    sim.Corrupt(IoctlGetRootHubName, controller.DriverKey, usbsim::AnyPort,
                [exact](const SimRequest&, std::vector<uint8_t>& answer) {
                    std::memcpy(answer.data(), &exact, sizeof exact);
                    answer.back() = 'X';   // where the terminator was
                    answer[answer.size() - 2] = 'X';
                });
    WalkHostControllers(sim);
    EXPECT_TRUE(sim.WasOpened(Path(controller.RootHubName)));
}

TEST_F(TopologyWalkTest, HubsOnSkipHubsControllersAreNotDescendedOthersAlways)
{
    auto& skipping = sim.AddController(0x8086, 0x1E31);
    auto& skippedHub = sim.AddHub(*skipping.RootHub, 2, 4);
    sim.AddDevice(skippedHub, 4, 0xABCD, 0xBEEF);

    auto& descending = sim.AddController(0x8086, 0x8C31);
    auto& hub = sim.AddHub(*descending.RootHub, 1, 4);
    auto& inner = sim.AddHub(hub, 2, 4);
    sim.AddDevice(inner, 4, 0xABCD, 0xBEEF);

    EXPECT_TRUE(CheckForBeef());
    EXPECT_FALSE(sim.WasOpened(Path(skippedHub.Name)));
    // The walk is depth first, and each hub's ports are finished before its parent's next port. A
    // root port holding a hub prints "Is Hub ...." in place of its "[PortN] " line, and an
    // external hub's port holding a hub prints "[HubN] ". The walk goes on after "Found !!!!!".
    const std::vector<std::string> expected = {
        "********** Input *************", "abcd",
        // the skipping controller: a hub on port 2, not descended
        "[Port1] ", "Is Hub ....", "[Port3] ", "[Port4] ",
        // the other: a hub on port 1, a hub on its port 2, the device on that one's port 4
        "Is Hub ....", "[Port1] ", "[Hub2] ", "[Port1] ", "[Port2] ", "[Port3] ", "[Port4] ",
        "abcd", "beef", "Found !!!!!", "[Port3] ", "[Port4] ",
        "[Port2] ", "[Port3] ", "[Port4] ",
    };
    EXPECT_EQ(sim.DebugLines, expected);
    // Hubs on root ports are kept in the root hub's Hubs list, and deeper hubs are taken from
    // HubPool in order. LatestHub links the first hub to the pool record of the hub found behind
    // it.
    const RootHubRecord& root = *ControllerTable[1].RootHub;
    EXPECT_EQ(root.Ports.HubCount, 1u);
    EXPECT_EQ(root.Hubs[0]->Name, hub.Name);
    EXPECT_EQ(root.Hubs[0]->LatestHub, HubPool[0].get());
    EXPECT_EQ(HubPool[0]->Name, inner.Name);
}

// When the extended request fails, the older request fills the record instead. High speed (2) is
// recorded as 1, while low (0) and full (1) speed keep their value. The other fields are still
// filled and the device is matched.
TEST_F(TopologyWalkTest, OlderConnectionRequestStandsInWithItsSpeed)
{
    struct Case {
        const char* name;
        UCHAR deviceSpeed;
        UCHAR recorded;
    };
    const Case cases[] = {{"low speed", 0, 0}, {"full speed", 1, 1}, {"high speed", 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetLibraryState();
        UsbTopologySim s;
        auto& controller = s.AddController(0x8086, 0x8C31);
        s.AddDevice(*controller.RootHub, 4, 0xABCD, 0xBEEF).Speed = c.deviceSpeed;
        s.Fail(IoctlGetNodeConnectionInformationEx, controller.RootHubName);

        EXPECT_TRUE(CheckDeviceNew(s, L"abcd", beef.data(), 1, 0));
        const UsbNodeConnectionInformationEx& info = RootPort(0, 3)->Connection->Info;
        EXPECT_EQ(info.Speed, c.recorded);
        EXPECT_EQ(info.ConnectionIndex, 4u);
        EXPECT_EQ(info.DeviceDescriptor.idProduct, 0xBEEF);
        EXPECT_EQ(info.ConnectionStatus, DeviceConnected);
        EXPECT_EQ(info.DeviceAddress, 5);
    }
}

// When both connection requests fail, port 4 gets no line at all and its device is never compared.
TEST_F(TopologyWalkTest, PortWhoseConnectionRequestsBothFailIsSkipped)
{
    auto& controller = sim.AddController(0x8086, 0x8C31);
    sim.AddDevice(*controller.RootHub, 4, 0xABCD, 0xBEEF);
    sim.Fail(IoctlGetNodeConnectionInformationEx, controller.RootHubName, 4);
    sim.Fail(IoctlGetNodeConnectionInformation, controller.RootHubName, 4);

    EXPECT_FALSE(CheckForBeef());
    EXPECT_EQ(LinesStartingWith(sim, "[Port"),
              (std::vector<std::string>{"[Port1] ", "[Port2] ", "[Port3] "}));
}

// The descriptor is fetched twice: first 9 bytes (Length 9) to learn the total length, then the
// whole descriptor. A sound answer is kept as 12 leading bytes plus the 18-byte descriptor. Byte
// 14 is offset 2 after those 12 bytes, the low byte of wTotalLength, so setting it to 8 makes the
// total shorter than the descriptor's own header.
TEST_F(TopologyWalkTest, ConfigurationDescriptorCountsOnlyWhenTheSizesAddUp)
{
    auto shortenWhen = [](bool first) {
        return [first](const SimRequest& r, std::vector<uint8_t>& a) {
            if ((r.Length == 9) == first)
                a.pop_back();
        };
    };
    struct Case {
        const char* name;
        usbsim::Corruption corrupt;   // empty: the device answers well
        size_t kept;
    };
    const Case cases[] = {
        {"sound answers", {}, 12 + 18},
        {"first answer short", shortenWhen(true), 0},
        {"second answer short", shortenWhen(false), 0},
        {"total length below 9",
         [](const SimRequest& r, std::vector<uint8_t>& a) { if (r.Length == 9) a[14] = 8; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetLibraryState();
        UsbTopologySim s;
        auto& controller = s.AddController(0x8086, 0x8C31);
        s.AddDevice(*controller.RootHub, 1, 0xABCD, 0xBEEF);
        if (c.corrupt)
            s.Corrupt(IoctlGetDescriptorFromNodeConnection, controller.RootHubName, 1, c.corrupt);
        WalkHostControllers(s);
        const ConfigDescriptor& config = RootPort(0, 0)->Config;
        EXPECT_EQ(config.size(), c.kept);
        if (c.kept) {
            EXPECT_EQ(std::vector<uint8_t>(config.begin() + 12, config.end()),
                      UsbTopologySim::PlainConfig());
        }
    }
}

// A device on root port 1 with manufacturer 1 and product 2 in two languages, configuration
// string 4 and usbInterface string 5; answers the root hub's name.
std::string AddNamedDevice(UsbTopologySim& s)
{
    auto& controller = s.AddController(0x8086, 0x8C31);
    auto& device = s.AddDevice(*controller.RootHub, 1, 0xABCD, 0xBEEF);
    device.iManufacturer = 1;
    device.iProduct = 2;
    device.Config = UsbTopologySim::PlainConfig(4, 5);
    // String 0 with language 0 is the language table, and it lists two languages.
    device.Strings[{0, 0}] = UsbTopologySim::LanguageTable({0x0409, 0x0407});
    for (UCHAR index : {1, 2, 4, 5})
        for (USHORT language : {0x0409, 0x0407})
            device.Strings[{index, language}] = UsbTopologySim::StringDescriptor(L"text");
    return controller.RootHubName;
}

// Returns the (index, language) pairs of the strings recorded for root port 1 of the first
// controller, in the order they were fetched.
std::vector<std::pair<int, int>> FetchedStrings()
{
    std::vector<std::pair<int, int>> list;
    for (const StringDescriptorNode& node : ControllerTable[0].RootHub->Ports.Ports[0]->Strings)
        list.emplace_back(node.DescriptorIndex, node.LanguageId);
    return list;
}

using StringDescriptorTest = TopologyWalkTest;

// The language table comes first as (0, 0). Then each string index the device uses follows in
// ascending order, fetched in each listed language. Index 3 is unused, and 4 and 5 come from the
// configuration and interface descriptors.
TEST_F(StringDescriptorTest, EveryStringInEveryLanguageAfterTheLanguageTable)
{
    AddNamedDevice(sim);
    WalkHostControllers(sim);
    const std::vector<std::pair<int, int>> expected = {
        {0, 0},      {1, 0x409}, {1, 0x407}, {2, 0x409},
        {2, 0x407},  {4, 0x409}, {4, 0x407}, {5, 0x409}, {5, 0x407},
    };
    EXPECT_EQ(FetchedStrings(), expected);
    EXPECT_EQ(RootPort(0, 0)->Strings[1].Bytes, UsbTopologySim::StringDescriptor(L"text"));
}

// A string request's Value holds the descriptor type (3) in its high byte and the index in its low
// byte, and Index holds the language. Bytes 12 and 13 of an answer are the descriptor's length and
// type. A broken string drops only that one pair, but a broken language table drops every string.
TEST_F(StringDescriptorTest, BrokenStringAnswersAreLeftOut)
{
    auto onString = [](USHORT value, USHORT language,
                       std::function<void(std::vector<uint8_t>&)> change) {
        return [=](const SimRequest& r, std::vector<uint8_t>& a) {
            if (r.Value == value && r.Index == language)
                change(a);
        };
    };
    struct Case {
        const char* name;
        usbsim::Corruption corrupt;
        std::vector<std::pair<int, int>> fetched;
    };
    const std::vector<std::pair<int, int>> withoutFirst = {
        {0, 0}, {1, 0x407}, {2, 0x409}, {2, 0x407}, {4, 0x409}, {4, 0x407}, {5, 0x409}, {5, 0x407},
    };
    const Case cases[] = {
        {"odd length", onString(0x301, 0x409, [](auto& a) { a[12] = 7; a.pop_back(); }),
         withoutFirst},
        {"wrong type", onString(0x301, 0x409, [](auto& a) { a[13] = 4; }), withoutFirst},
        {"length disagrees with the answer", onString(0x301, 0x409, [](auto& a) { a[12] += 2; }),
         withoutFirst},
        {"answer too short for a descriptor", onString(0x301, 0x409, [](auto& a) { a.resize(13); }),
         withoutFirst},
        {"no language table", onString(0x300, 0, [](auto& a) { a[13] = 4; }), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetLibraryState();
        UsbTopologySim s;
        const std::string hubName = AddNamedDevice(s);
        s.Corrupt(IoctlGetDescriptorFromNodeConnection, hubName, 1, c.corrupt);
        WalkHostControllers(s);
        EXPECT_EQ(FetchedStrings(), c.fetched);
    }
}

// The helper builds a configuration descriptor and writes the summed size into bytes 2 and 3 as
// wTotalLength. For example, 9 + 9 gives 18. The device descriptor is all zero, so only the
// configuration set can report strings. Interfaces of 9 or 11 bytes pass, while an interface of 10
// bytes, a zero length, a configuration of 10 bytes or a descriptor past the total each end the
// walk with no strings.
TEST_F(StringDescriptorTest, StringIndexWalkStopsAtBrokenDescriptors)
{
    auto set = [](std::vector<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> bytes;
        for (auto& p : parts)
            bytes.insert(bytes.end(), p.begin(), p.end());
        const USHORT total = static_cast<USHORT>(bytes.size());
        std::memcpy(&bytes[2], &total, 2);
        return bytes;
    };
    const std::vector<uint8_t> config = {9, 2, 0, 0, 1, 1, 0, 0x80, 50};
    auto usbInterface = [](UCHAR length, UCHAR iInterface) {
        std::vector<uint8_t> d(length, 0);
        d[0] = length;
        d[1] = 4;
        // Offset 8 of an interface descriptor is iInterface.
        d[8] = iInterface;
        return d;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> config;
        bool strings;
    };
    const Case cases[] = {
        {"usbInterface of 9", set({config, usbInterface(9, 5)}), true},
        {"usbInterface of 11", set({config, usbInterface(11, 5)}), true},
        {"usbInterface of 10 ends the walk", set({config, usbInterface(10, 5)}), false},
        {"zero-length descriptor ends the walk", set({config, {0, 5, 0, 0}, usbInterface(9, 5)}),
         false},
        {"configuration of 10 ends the walk",
         set({{10, 2, 0, 0, 1, 1, 4, 0x80, 50, 0}, usbInterface(9, 5)}), false},
        {"descriptor past the total", set({config, {9, 4, 0, 0, 0, 0, 0, 0}}), false},
        {"configuration string", set({{9, 2, 0, 0, 1, 1, 4, 0x80, 50}}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The helper is handed the form in which a walk holds the descriptor, with 12 bytes in
        // front of it.
        ConfigDescriptor held(12 + c.config.size(), 0);
        std::memcpy(held.data() + 12, c.config.data(), c.config.size());
        UsbDeviceDescriptor device = {};
        EXPECT_EQ(HasStringDescriptors(device, held), c.strings);
    }
}

// When a hub answers no node information, it is still counted on its parent. Its record is left
// empty, with no name, no connection and no configuration, and nothing behind it is found.
TEST_F(TopologyWalkTest, HubThatDoesNotAnswerIsCountedAndItsRecordCleared)
{
    auto& controller = sim.AddController(0x8086, 0x8C31);
    auto& hub = sim.AddHub(*controller.RootHub, 1, 4);
    sim.AddDevice(hub, 4, 0xABCD, 0xBEEF);
    sim.Fail(IoctlGetNodeInformation, hub.Name);

    EXPECT_FALSE(CheckForBeef());
    const RootHubRecord& root = *ControllerTable[0].RootHub;
    EXPECT_EQ(root.Ports.HubCount, 1u);
    EXPECT_TRUE(root.Hubs[0]->Name.empty());
    EXPECT_EQ(root.Hubs[0]->Connection, nullptr);
    EXPECT_TRUE(root.Hubs[0]->Config.empty());
}

// Twenty hubs on the root hub are all counted, a record exists at index 15, and the device behind
// the twentieth hub is still found.
TEST_F(TopologyWalkTest, HubsPastTheRootHubTableAreStillWalkedAndMatched)
{
    auto& controller = sim.AddController(0x8086, 0x8C31);
    controller.RootHub->PortCount = 20;
    usbsim::SimHub* last = nullptr;
    for (ULONG port = 1; port <= 20; ++port)
        last = &sim.AddHub(*controller.RootHub, port, 4);
    sim.AddDevice(*last, 4, 0xABCD, 0xBEEF);

    EXPECT_TRUE(CheckForBeef());
    const RootHubRecord& root = *ControllerTable[0].RootHub;
    EXPECT_EQ(root.Ports.HubCount, 20u);
    EXPECT_NE(root.Hubs[15], nullptr);
}

// The 255 hubs under the wide hub and the three behind its last one all go to the pool, since the
// wide hub itself sits on a root port. The pool fills up, yet the device behind the 258th hub is
// matched. The last hub of the wide one still counts its three hubs and points to the 256th.
TEST_F(TopologyWalkTest, HubsPastThePoolAreStillWalkedAndMatched)
{
    auto& controller = sim.AddController(0x8086, 0x8C31);
    auto& wide = sim.AddHub(*controller.RootHub, 1, 255);
    usbsim::SimHub* lastOfWide = nullptr;
    for (ULONG port = 1; port <= 255; ++port)
        lastOfWide = &sim.AddHub(wide, port, 0);
    lastOfWide->PortCount = 3;
    std::vector<usbsim::SimHub*> behind;
    for (ULONG port = 1; port <= 3; ++port)
        behind.push_back(&sim.AddHub(*lastOfWide, port, 4));   // the 256th, 257th and 258th
    sim.AddDevice(*behind.back(), 4, 0xABCD, 0xBEEF);

    EXPECT_TRUE(CheckForBeef());
    EXPECT_EQ(HubPoolNext, HubPoolSize);
    EXPECT_EQ(HubPool[254]->Name, lastOfWide->Name);
    EXPECT_EQ(HubPool[255]->Name, behind[0]->Name);
    EXPECT_EQ(HubPool[254]->LatestHub, HubPool[255].get());   // the spares never become it
    EXPECT_EQ(HubPool[254]->Ports.HubCount, 3u);
}

// Only 32 port records are kept, the last one for port 32, but all 40 ports are walked and
// printed.
TEST_F(TopologyWalkTest, PortsPastTheRecordTableAreStillWalked)
{
    auto& controller = sim.AddController(0x8086, 0x8C31);
    controller.RootHub->PortCount = 40;
    for (ULONG port = 1; port <= 40; ++port)
        sim.AddDevice(*controller.RootHub, port, 0x1111, 0x2222);

    WalkHostControllers(sim);
    const RootHubRecord& root = *ControllerTable[0].RootHub;
    EXPECT_EQ(root.Ports.PortCount, 32u);
    EXPECT_EQ(root.Ports.Ports[31]->Connection->Info.ConnectionIndex, 32u);
    EXPECT_EQ(LinesStartingWith(sim, "[Port").size(), 40u);
}

// The chain has MaxExternalHubDepth + 1 hubs. All but the last are opened, and the 1111 device on
// the deepest walked hub is printed. chain[0] is in the root hub's table, so chain[i] is HubPool[i
// - 1]. The last walked hub therefore counts one hub, and the record at MaxExternalHubDepth - 1 is
// the cleared one past the limit.
TEST_F(TopologyWalkTest, HubDepthGuardStopsAChainDeeperThanABusGoes)
{
    auto& controller = sim.AddController(0x8086, 0x8C31);
    std::vector<usbsim::SimHub*> chain;   // each on port 1 of the one before
    usbsim::SimHub* parent = controller.RootHub;
    for (int i = 0; i <= MaxExternalHubDepth; ++i) {   // one hub past the limit
        chain.push_back(&sim.AddHub(*parent, 1, 4));
        parent = chain.back();
    }
    sim.AddDevice(*chain[MaxExternalHubDepth - 1], 4, 0xABCD, 0x1111);
    sim.AddDevice(*chain.back(), 4, 0xABCD, 0xBEEF);

    EXPECT_FALSE(CheckForBeef());
    for (int i = 0; i < MaxExternalHubDepth; ++i)
        EXPECT_TRUE(sim.WasOpened(Path(chain[i]->Name))) << "hub " << i;
    EXPECT_FALSE(sim.WasOpened(Path(chain.back()->Name)));
    EXPECT_EQ(LinesStartingWith(sim, "1111").size(), 1u);   // the deepest hub walked
    // The first hub is in the root hub's table, the others in the pool in order; the one past
    // the limit is counted and cleared like a hub that cannot be opened.
    EXPECT_EQ(HubPool[MaxExternalHubDepth - 2]->Ports.HubCount, 1u);
    EXPECT_TRUE(HubPool[MaxExternalHubDepth - 1]->Name.empty());
}

// Every port of each hub in the list names the next hub; the last hub's ports name `back`.
void LoopHubs(const std::vector<usbsim::SimHub*>& hubs, usbsim::SimHub& back,
              const usbsim::SimPort& hubPort)
{
    for (size_t i = 0; i < hubs.size(); ++i) {
        for (ULONG port = 1; port <= hubs[i]->PortCount; ++port) {
            hubs[i]->Ports[port] = hubPort;
            hubs[i]->Ports[port].Hub = i + 1 < hubs.size() ? hubs[i + 1] : &back;
        }
    }
}

// The hub names in a hub's connection name answers, in lower case.
void LowerCaseConnectionNames(const SimRequest&, std::vector<uint8_t>& answer)
{
    // Answer units are UTF-16 little-endian, so a unit is upper-case ASCII when its low byte is A
    // to Z and its high byte is zero. Only those units are lowered.
    for (size_t at = 8; at + 1 < answer.size(); at += 2)   // after ConnectionIndex, ActualLength
        if (answer[at] >= 'A' && answer[at] <= 'Z' && answer[at + 1] == 0)
            answer[at] += 'a' - 'A';
}

// A hub is skipped only when it is already on the current path from the root, not whenever it has
// been seen before. With two hubs, the second is walked once from each of the first's 7 ports,
// giving 7 walks. Each of those walks meets the first hub on all 7 of its ports and skips it,
// which gives 49 skipped hubs and 7 + 49 = 56 hub lines. The comparison ignores case.
TEST_F(TopologyWalkTest, HubAlreadyOnThePathIsCountedButNotWalkedAgain)
{
    struct Case {
        const char* name;
        int hubs;                     // in the loop, each of 7 ports, the first on root port 1
        bool backToRoot;              // the last hub's ports name the root hub, else the first
        bool lowerCase;               // the loop's hubs answer their ports' names in lower case
        std::vector<size_t> walks;    // node information requests per hub of the loop
        size_t hubsOnPorts, skipped;  // "[Hub%d] " lines and pool records, cleared ones
    };
    const Case cases[] = {
        {"one hub naming itself", 1, false, false, {1}, 7, 7},
        {"two hubs naming each other", 2, false, false, {1, 7}, 56, 49},
        {"a hub naming the root hub", 1, true, false, {1}, 7, 7},
        {"one hub naming itself in another case", 1, false, true, {1}, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetLibraryState();
        UsbTopologySim s;
        s.CallLimit = 100000;   // the walk of this topology takes a few hundred
        auto& controller = s.AddController(0x8086, 0x8C31);
        std::vector<usbsim::SimHub*> loop;
        usbsim::SimHub* parent = controller.RootHub;
        for (int i = 0; i < c.hubs; ++i)
            parent = loop.emplace_back(&s.AddHub(*parent, 1, 7));
        LoopHubs(loop, c.backToRoot ? *controller.RootHub : *loop.front(),
                 controller.RootHub->Ports[1]);
        if (c.lowerCase)
            for (usbsim::SimHub* hub : loop)
                s.Corrupt(IoctlGetNodeConnectionName, hub->Name, usbsim::AnyPort,
                          LowerCaseConnectionNames);
        s.AddDevice(*controller.RootHub, 4, 0xABCD, 0xBEEF);

        EXPECT_TRUE(CheckDeviceNew(s, L"abcd", beef.data(), 1, 0));
        EXPECT_FALSE(s.LimitReached());
        EXPECT_EQ(s.CountRequests(IoctlGetNodeInformation, controller.RootHubName), 1u);
        for (size_t i = 0; i < loop.size(); ++i)
            EXPECT_EQ(s.CountRequests(IoctlGetNodeInformation, loop[i]->Name), c.walks[i])
                << "hub " << i;
        EXPECT_EQ(LinesStartingWith(s, "[Hub").size(), c.hubsOnPorts);
        // The last six lines show that after the loop the walk returns to root ports 2 to 4 and
        // finds the device on port 4.
        const size_t tail = std::min<size_t>(s.DebugLines.size(), 6);
        EXPECT_EQ(std::vector<std::string>(s.DebugLines.end() - tail, s.DebugLines.end()),
                  (std::vector<std::string>{"[Port2] ", "[Port3] ", "[Port4] ", "abcd", "beef",
                                            "Found !!!!!"}));
        const RootHubRecord& root = *ControllerTable[0].RootHub;
        EXPECT_EQ(root.Ports.HubCount, 1u);
        EXPECT_EQ(root.Hubs[0]->Name, loop.front()->Name);
        EXPECT_EQ(root.Hubs[0]->Ports.HubCount, 7u);   // a hub not walked still counts
        EXPECT_EQ(HubPoolNext, c.hubsOnPorts);
        EXPECT_EQ(static_cast<size_t>(std::count_if(
                      HubPool.begin(), HubPool.begin() + HubPoolNext,
                      [](const auto& hub) { return hub->Name.empty() && !hub->Connection; })),
                  c.skipped);
        EXPECT_EQ(s.OpenDevices(), 0);
    }
}

// After the first scan, later scans keep the same number of live library records, so each scan
// frees what the one before it built. ResetLibraryState then frees them all.
TEST_F(TopologyWalkTest, ScansFreeThePreviousScansRecords)
{
    auto& controller = sim.AddController(0x8086, 0x8C31);
    auto& hub = sim.AddHub(*controller.RootHub, 1, 4);
    auto& inner = sim.AddHub(hub, 2, 4);
    auto& device = sim.AddDevice(inner, 3, 0xABCD, 0x1111);
    device.iProduct = 1;
    device.Strings[{0, 0}] = UsbTopologySim::LanguageTable({0x0409});
    device.Strings[{1, 0x0409}] = UsbTopologySim::StringDescriptor(L"Widget");
    sim.AddDevice(*controller.RootHub, 3, 0xABCD, 0x2222);

    EXPECT_FALSE(CheckForBeef());
    const long afterOne = LiveRecord::Count();
    EXPECT_GT(afterOne, 10);
    for (int i = 0; i < 1000; ++i) {
        // Clearing the simulator's own logs keeps them from growing over 1000 scans;
        // LiveRecord::Count covers only the library's records.
        sim.Requests.clear();
        sim.DebugLines.clear();
        sim.Opens.clear();
        CheckForBeef();
    }
    EXPECT_EQ(LiveRecord::Count(), afterOne);
    ResetLibraryState();
    EXPECT_EQ(LiveRecord::Count(), 0);
}

}  // namespace
