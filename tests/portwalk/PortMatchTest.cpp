// The device checks: port modes, vendor and product rules, and the lines of a hit.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "DeviceChecks.h"
#include "PortMatch.h"
#include "PortwalkTestSupport.h"
#include "TopologyWalk.h"
#include "UsbTopologySim.h"

using namespace portwalk;
using namespace portwalktest;
using usbsim::UsbTopologySim;

namespace {

class PortMatchTest : public ::testing::Test {
protected:
    // Each test starts from reset library state, because PortMode, VendorText and FoundFlag
    // outlive a single call.
    void SetUp() override { ResetLibraryState(); }

    // An Intel controller that walks into hubs, with a root hub of `ports` ports.
    usbsim::SimHub& Root(UsbTopologySim& s, UCHAR ports = 4)
    {
        auto& controller = s.AddController(0x8086, 0x8C31);
        // The port count is set after AddController, so each test can choose how many root ports
        // are walked; the default is 4.
        controller.RootHub->PortCount = ports;
        return *controller.RootHub;
    }

    UsbTopologySim sim;
};

// For each mode, a device is placed on each of 25 root ports in turn, and the ports where
// CheckDeviceNew matches must equal the mode's targets. Modes outside 0 to 5, such as -1 and 6,
// behave like mode 1.
TEST_F(PortMatchTest, EachPortModeExaminesItsTargetPortsOnly)
{
    struct Case {
        const char* name;
        int32_t mode;
        std::set<ULONG> targets;
    };
    const Case cases[] = {
        {"mode 0", 0, {4}},     {"mode 1", 1, {1}},      {"mode 2", 2, {5}},
        {"mode 3", 3, {1, 3}},  {"mode 4", 4, {2}},      {"mode 5", 5, {4, 25}},
        {"mode -1", -1, {1}},   {"mode 6", 6, {1}},
    };
    const auto products = Products({L"beef"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<ULONG> found;
        for (ULONG port = 1; port <= 25; ++port) {
            // A fresh sim and library state for every port keeps a match on one port from carrying
            // over to the next.
            ResetLibraryState();
            UsbTopologySim s;
            s.AddDevice(Root(s, 25), port, 0xABCD, 0xBEEF);
            if (CheckDeviceNew(s, L"abcd", products.data(), 1, c.mode))
                found.insert(port);
        }
        EXPECT_EQ(found, c.targets);
    }
}

// Mode 3 finds the device on port 3 of a hub behind root port 2, because target ports are checked
// on every hub. Mode 0 targets only port 4, so it misses that device.
TEST_F(PortMatchTest, TargetPortsCountOnHubsBehindPortsToo)
{
    auto& hub = sim.AddHub(Root(sim), 2, 4);
    sim.AddDevice(hub, 3, 0xABCD, 0xBEEF);
    const auto products = Products({L"beef"});
    EXPECT_TRUE(CheckDeviceNew(sim, L"abcd", products.data(), 1, 3));
    EXPECT_FALSE(CheckDeviceNew(sim, L"abcd", products.data(), 1, 0));
}

// CheckDevice ignores its last argument and uses PortMode, which only CheckDeviceNew sets. Before
// any CheckDeviceNew call, mode 0 targets port 4. After CheckDeviceNew with mode 2, port 5 is the
// target, even though that call itself failed.
TEST_F(PortMatchTest, CheckDeviceUsesTheModeOfTheLastCheckDeviceNew)
{
    auto& root = Root(sim, 6);
    sim.AddDevice(root, 4, 0xABCD, 0x0004);
    sim.AddDevice(root, 5, 0xABCD, 0x0005);
    const auto onFour = Products({L"0004"});
    const auto onFive = Products({L"0005"});

    EXPECT_TRUE(CheckDevice(sim, L"abcd", onFour.data(), 1, 1));    // never set: mode 0
    EXPECT_FALSE(CheckDevice(sim, L"abcd", onFive.data(), 1, 0));
    EXPECT_FALSE(CheckDeviceNew(sim, L"abcd", onFour.data(), 1, 2));
    EXPECT_TRUE(CheckDevice(sim, L"abcd", onFive.data(), 1, 0));
    EXPECT_FALSE(CheckDevice(sim, L"abcd", onFour.data(), 1, 1));
    EXPECT_EQ(PortMode, 2);
}

// Vendor and product are compared without regard to case, and the vendor must match in full.
// Vendor 0000 accepts any device and writes "Others ....". A product entry of 0000 anywhere within
// the counted list accepts any product. A count of zero or less compares nothing.
TEST_F(PortMatchTest, VendorAndProductRules)
{
    struct Case {
        const char* name;
        const wchar_t* vendor;
        std::vector<wchar_t> products;
        int32_t count;
        bool found;
        const char* verdict;   // the last line, when the port matched
    };
    const Case cases[] = {
        {"exact", L"abcd", Products({L"beef"}), 1, true, "Found !!!!!"},
        {"upper-case texts", L"ABCD", Products({L"BEEF"}), 1, true, "Found !!!!!"},
        {"any vendor, empty list", L"0000", Products({}), 0, true, "Others ...."},
        {"any vendor, another product", L"0000", Products({L"1111"}), 1, true, "Others ...."},
        {"any product first", L"abcd", Products({L"0000"}), 1, true, "Found !!!!!"},
        {"any product later", L"abcd", Products({L"1111", L"0000"}), 2, true, "Found !!!!!"},
        {"right product later", L"abcd", Products({L"1111", L"beef"}), 2, true, "Found !!!!!"},
        {"count stops before it", L"abcd", Products({L"1111", L"beef"}), 1, false, nullptr},
        {"count zero", L"abcd", Products({L"beef"}), 0, false, nullptr},
        {"count negative", L"abcd", Products({L"beef"}), -3, false, nullptr},
        {"other vendor", L"abce", Products({L"beef"}), 1, false, nullptr},
        {"vendor with more after it", L"abcd1", Products({L"beef"}), 1, false, nullptr},
        {"entry without its terminator", L"abcd", Products({L"beef!"}), 1, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetLibraryState();
        UsbTopologySim s;
        s.AddDevice(Root(s), 4, 0xABCD, 0xBEEF);
        EXPECT_EQ(CheckDeviceNew(s, c.vendor, c.products.data(), c.count, 0), c.found);
        // A matching port writes exactly one verdict line; otherwise neither verdict line appears.
        if (c.verdict)
            EXPECT_EQ(LinesStartingWith(s, c.verdict).size(), 1u);
        else
            EXPECT_TRUE(LinesStartingWith(s, "Found").empty() &&
                        LinesStartingWith(s, "Others").empty());
    }
}

// The trace starts with the Input header and the vendor, then a "[PortN] " line for each port up
// to the target. The match writes vendor, product and Found, and ends that root hub's loop, so
// root port 5 is never visited. The second controller is still walked, and its port 4 device
// writes its ids without a verdict.
TEST_F(PortMatchTest, HitWritesItsLinesInOrderAndEndsOnlyThatHubsLoop)
{
    auto& root = Root(sim, 5);
    sim.AddDevice(root, 4, 0xABCD, 0xBEEF);
    sim.AddDevice(root, 5, 0xABCD, 0xBEEF);
    auto& second = Root(sim, 4);
    sim.AddDevice(second, 4, 0x1234, 0x0042);
    const auto products = Products({L"beef"});

    EXPECT_TRUE(CheckDeviceNew(sim, L"abcd", products.data(), 1, 0));
    const std::vector<std::string> expected = {
        "********** Input *************", "abcd",
        "[Port1] ", "[Port2] ", "[Port3] ", "[Port4] ", "abcd", "beef", "Found !!!!!",
        // the first root hub's loop ended; the next controller is still walked
        "[Port1] ", "[Port2] ", "[Port3] ", "[Port4] ", "1234", "0042",
    };
    EXPECT_EQ(sim.DebugLines, expected);
}

// Each of three hubs carries a device on its port 4, and each device is compared against the list
// from its first entry. So 1111 matches nothing, 2222 matches the second entry and 3333 matches
// the first.
TEST_F(PortMatchTest, EveryEligiblePortComparesTheListFromItsStart)
{
    auto& root = Root(sim);
    const USHORT products[] = {0x1111, 0x2222, 0x3333};
    for (ULONG port = 1; port <= 3; ++port)
        sim.AddDevice(sim.AddHub(root, port, 4), 4, 0xABCD, products[port - 1]);
    const auto list = Products({L"3333", L"2222"});

    EXPECT_TRUE(CheckDeviceNew(sim, L"abcd", list.data(), 2, 0));
    const std::vector<std::string> expected = {"1111", "2222", "Found !!!!!", "3333",
                                               "Found !!!!!"};
    std::vector<std::string> seen;
    for (const std::string& line : sim.DebugLines)
        if (line == "1111" || line == "2222" || line == "3333" || line == "Found !!!!!")
            seen.push_back(line);
    EXPECT_EQ(seen, expected);
}

// A hub on the target port is not itself a candidate, even with matching ids, and port 1 of that
// hub is no target. Once a device sits on the hub's own port 4, it is found.
TEST_F(PortMatchTest, HubOnATargetPortIsNoCandidateButItsPortsAre)
{
    auto& root = Root(sim);
    auto& hub = sim.AddHub(root, 4, 4);
    sim.AddDevice(hub, 1, 0xABCD, 0xBEEF);
    root.Ports[4].Device.Vendor = 0xABCD;   // the hub itself looks like the device
    root.Ports[4].Device.Product = 0xBEEF;
    const auto products = Products({L"beef"});

    EXPECT_FALSE(CheckDeviceNew(sim, L"abcd", products.data(), 1, 0));
    sim.AddDevice(hub, 4, 0xABCD, 0xBEEF);
    EXPECT_TRUE(CheckDeviceNew(sim, L"abcd", products.data(), 1, 0));
}

// Even vendor 0000 needs a device connected on a target port. Port 3 is no target and port 4 is
// disconnected, so no "Others" line is written.
TEST_F(PortMatchTest, RightDeviceOnAnotherPortOrUnpluggedIsNotFound)
{
    auto& root = Root(sim, 6);
    sim.AddDevice(root, 3, 0xABCD, 0xBEEF);
    sim.AddDevice(root, 4, 0xABCD, 0xBEEF);
    root.Ports[4].Connected = false;
    const auto products = Products({L"beef"});
    EXPECT_FALSE(CheckDeviceNew(sim, L"0000", products.data(), 1, 0));
    EXPECT_TRUE(LinesStartingWith(sim, "Others").empty());
}

TEST_F(PortMatchTest, CallerInputIsReadWithinItsBounds)
{
    sim.AddDevice(Root(sim), 4, 0xABCD, 0xBEEF);
    const auto products = Products({L"beef"});

    // A 300-character vendor is cut to 255 characters in VendorText and matches nothing.
    std::wstring longVendor(300, L'a');
    EXPECT_FALSE(CheckDeviceNew(sim, longVendor.c_str(), products.data(), 1, 0));
    EXPECT_EQ(std::wstring(VendorText), longVendor.substr(0, 255));

    sim.Opens.clear();
    // A null vendor or null product list answers false before any device is opened and leaves
    // PortMode at 0.
    EXPECT_FALSE(CheckDeviceNew(sim, nullptr, products.data(), 1, 0));
    EXPECT_FALSE(CheckDeviceNew(sim, L"0000", nullptr, 1, 0));
    EXPECT_FALSE(CheckDevice(sim, nullptr, nullptr, 1, 0));
    EXPECT_TRUE(sim.Opens.empty());
    EXPECT_EQ(PortMode, 0);

    // A match is not left standing for the next call.
    EXPECT_TRUE(CheckDeviceNew(sim, L"abcd", products.data(), 1, 0));
    EXPECT_FALSE(CheckDeviceNew(sim, nullptr, products.data(), 1, 0));
    // The failing call cleared the flag that the previous match set.
    EXPECT_FALSE(FoundFlag);
}

}  // namespace
