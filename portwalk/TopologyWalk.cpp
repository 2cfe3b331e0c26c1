// The scan: controllers by name and by interface, root hubs, hubs behind ports, their ports.
#include "TopologyWalk.h"

#include <cstdio>
#include <new>
#include <string.h>

#include "DeviceTree.h"
#include "DriverNames.h"
#include "PortMatch.h"
#include "Trace.h"
#include "UsbDescriptors.h"

namespace portwalk {

// Checked only after a controller's root hub name is found; when true, no hub is opened.
bool ScanOnly = false;
// Only ever set to true in this file, never back to false.
bool XhciPresent = false;
// Owns one copy of each controller record of the scan, in walk order. AlreadyWalked searches it by
// driver key, so a controller reached both by legacy name and by interface is walked once.
std::vector<std::unique_ptr<ControllerRecord>> WalkedControllers;
// Counts every controller recorded, including those past the table, so it can exceed
// MaxControllerSlots; TakeSlot indexes the table only while the count is below that limit.
uint32_t ControllerCount = 0;
std::array<ControllerSlot, MaxControllerSlots> ControllerTable;
// Holds the hubs found behind external hubs, handed out in order by TakeHubRecord; HubPoolNext is
// the next free index and stops at HubPoolSize.
std::array<std::unique_ptr<HubRecord>, HubPoolSize> HubPool;
size_t HubPoolNext = 0;

namespace {

constexpr int LegacyControllerNames = 10;   // "\\.\HCD0" to "\\.\HCD9"
constexpr uint32_t IntelVendor = 0x8086;
constexpr uint32_t AmdVendor = 0x1022;

// SkippingHubs walks the root hub's ports but not the hubs on them, IntoHubs walks those hubs too,
// and None leaves the root hub unopened.
enum class RootHubWalk { None, SkippingHubs, IntoHubs };

// Picks the root hub walk from the PCI vendor and device read for the controller; any pair not
// listed, including the zeros left by an unparsed instance id, gives None.
RootHubWalk ControllerAction(uint32_t vendor, uint32_t device)
{
    if (vendor == IntelVendor) {
        switch (device) {
        case 0x1E31:
            return RootHubWalk::SkippingHubs;
        case 0x1E26: case 0x8C31: case 0x8C26: case 0x8CB1: case 0x8D31: case 0x9C31:
            return RootHubWalk::IntoHubs;
        }
    } else if (vendor == AmdVendor && (device == 0x7812 || device == 0x7808)) {
        return RootHubWalk::SkippingHubs;
    }
    return RootHubWalk::None;
}

// Consulted only in scan-only mode, where a match sets XhciPresent.
bool IsListedXhci(uint32_t vendor, uint32_t device)
{
    if (vendor == IntelVendor)
        return device == 0x1E31 || device == 0x8C31 || device == 0x8CB1 || device == 0x8D31 ||
               device == 0x9C31;
    return vendor == AmdVendor && device == 0x7814;
}

// Prefixes the device namespace, so a hub named HUB1 opens as \\.\HUB1.
HANDLE OpenByName(PortwalkOs& os, const std::string& name)
{
    return os.OpenDevice(("\\\\.\\" + name).c_str());
}

// The same structure is passed in and out; when the call fails, the callers stop walking that hub.
bool QueryNodeInformation(PortwalkOs& os, HANDLE hub, UsbNodeInformation& info)
{
    DWORD returned = 0;
    return os.IoControl(hub, IoctlGetNodeInformation, &info, sizeof info, &info, sizeof info,
                        &returned) != FALSE;
}

// Compared with exact case, unlike the hub names on a path.
bool AlreadyWalked(const std::string& driverKey)
{
    for (const auto& walked : WalkedControllers)
        if (walked->DriverKeyName == driverKey)
            return true;
    return false;
}

// Fields sscanf cannot reach stay 0. For example, an instance id not starting with PCI\VEN_ leaves
// all four at 0, and one ending after DEV_ keeps SubsystemId and Revision at 0.
void ReadPciIdentifiers(PortwalkOs& os, ControllerRecord& record)
{
    const char* instanceId = FindDevnodeByDriverKey(os, record.DriverKeyName, true);
    if (!instanceId)
        return;
    unsigned vendor = 0, device = 0, subsystem = 0, revision = 0;
    sscanf(instanceId, "PCI\\VEN_%x&DEV_%x&SUBSYS_%x&REV_%x", &vendor, &device, &subsystem,
           &revision);
    record.VendorId = vendor;
    record.DeviceId = device;
    record.SubsystemId = subsystem;
    record.Revision = revision;
}

// Controllers take slots in recording order; one past the table is walked in a spare slot.
ControllerSlot& TakeSlot(ControllerSlot& spare)
{
    // A table slot is taken only while it is empty. The spare lives in the caller's frame, so a
    // controller walked in it loses its records when WalkHostController returns.
    if (ControllerCount < MaxControllerSlots && !ControllerTable[ControllerCount].Controller)
        return ControllerTable[ControllerCount];
    return spare;
}

// The older request's answer in the extended layout.
void CarryOver(const OlderConnectionInformation& older, ConnectionInformation& connection)
{
    UsbNodeConnectionInformationEx& info = connection.Info;
    info.ConnectionIndex = older.Info.ConnectionIndex;
    info.DeviceDescriptor = older.Info.DeviceDescriptor;
    info.CurrentConfigurationValue = older.Info.CurrentConfigurationValue;
    // The older answer has only a low-speed flag: low speed maps to 0 in Speed, and anything else
    // maps to 1.
    info.Speed = older.Info.LowSpeed ? 0 : 1;
    info.DeviceIsHub = older.Info.DeviceIsHub;
    info.DeviceAddress = older.Info.DeviceAddress;
    info.NumberOfOpenPipes = older.Info.NumberOfOpenPipes;
    info.ConnectionStatus = older.Info.ConnectionStatus;
    std::copy(std::begin(older.PipeList), std::end(older.PipeList), std::begin(connection.PipeList));
}

// The extended request, then the older one; false when both fail.
bool QueryConnection(PortwalkOs& os, HANDLE hub, ULONG port, ConnectionInformation& connection)
{
    DWORD returned = 0;
    // The port index goes in first because the driver reads it from the same buffer it answers
    // into.
    connection.Info.ConnectionIndex = port;
    if (os.IoControl(hub, IoctlGetNodeConnectionInformationEx, &connection, sizeof connection,
                     &connection, sizeof connection, &returned))
        return true;
    // Zeroed so that fields the driver does not fill stay 0 before they are carried over.
    OlderConnectionInformation older = {};
    older.Info.ConnectionIndex = port;
    if (!os.IoControl(hub, IoctlGetNodeConnectionInformation, &older, sizeof older, &older,
                      sizeof older, &returned))
        return false;
    CarryOver(older, connection);
    return true;
}

struct PortDescriptors {
    ConfigDescriptor Config;
    StringDescriptorList Strings;
};

PortDescriptors FetchDescriptors(PortwalkOs& os, HANDLE hub, ULONG port,
                                 const ConnectionInformation& connection)
{
    PortDescriptors descriptors;
    // Only a connected device is asked for descriptors; otherwise both stay empty.
    if (connection.Info.ConnectionStatus != DeviceConnected)
        return descriptors;
    descriptors.Config = RequestConfigDescriptor(os, hub, port);
    const UsbDeviceDescriptor device = connection.Info.DeviceDescriptor;
    // Strings are requested only when the configuration set arrived, since some of their indexes
    // are read from it.
    if (!descriptors.Config.empty() && HasStringDescriptors(device, descriptors.Config))
        descriptors.Strings =
            RequestAllStringDescriptors(os, hub, port, device, descriptors.Config);
    return descriptors;
}

// Whose ports a loop walks: a root hub (root set) or a hub behind a port (external set).
struct PortLoop {
    // WalkRootHubPorts and WalkExternalHubPorts each set exactly one of Root and External; which
    // one is set decides where hub records come from.
    HubPorts& Ports;
    RootHubRecord* Root;
    HubRecord* External;
    // Only ever true in a root hub loop.
    bool SkipHubs;
    const HubPath& Path;   // down to this loop's hub
};

// The next hub record of the loop's table, or the spare once the table is full.
HubRecord& TakeHubRecord(const PortLoop& loop, std::unique_ptr<HubRecord>& spare)
{
    std::unique_ptr<HubRecord>* slot = nullptr;
    // A root hub's hubs fill its own Hubs array by HubCount; an external hub's hubs each take the
    // next index of the shared pool.
    if (loop.Root && loop.Ports.HubCount < MaxRootHubHubs)
        slot = &loop.Root->Hubs[loop.Ports.HubCount];
    else if (loop.External && HubPoolNext < HubPoolSize)
        slot = &HubPool[HubPoolNext++];
    if (!slot)
        slot = &spare;
    *slot = std::make_unique<HubRecord>();
    // LatestHub points into the pool or a root's table, so it is never set to a spare, which
    // WalkHubOnPort frees on return.
    if (loop.External && slot != &spare)
        loop.External->LatestHub = slot->get();
    return **slot;
}

void WalkHubOnPort(PortwalkOs& os, HANDLE hub, ULONG port, const PortLoop& loop,
                   std::unique_ptr<ConnectionInformation> connection, PortDescriptors descriptors)
{
    // On a root hub that skips hubs, the port's connection and descriptors are freed here without
    // any record.
    if (loop.Root) {
        Trace(os, "Is Hub ....");
        if (loop.SkipHubs)
            return;
    }
    auto name = QueryPortHubName(os, hub, port);
    // A hub whose name cannot be read is neither walked nor counted.
    if (!name)
        return;
    std::unique_ptr<HubRecord> spare;   // a hub beyond the tables is walked all the same
    HubRecord& record = TakeHubRecord(loop, spare);
    if (loop.External)
        Trace(os, "[Hub%d] ", static_cast<int>(port));
    WalkExternalHub(os, record, *name, std::move(connection), std::move(descriptors.Config),
                    std::move(descriptors.Strings), loop.Path);
    ++loop.Ports.HubCount;   // a hub counts even when walking it failed
}

MatchResult RecordPort(PortwalkOs& os, ULONG port, HubPorts& ports,
                       std::unique_ptr<ConnectionInformation> connection,
                       PortDescriptors descriptors)
{
    // A failed allocation returns End, which stops this hub's port loop.
    std::unique_ptr<PortRecord> record(new (std::nothrow) PortRecord);
    if (!record)
        return MatchResult::End;
    record->Connection = std::move(connection);
    record->Config = std::move(descriptors.Config);
    record->Strings = std::move(descriptors.Strings);
    Trace(os, "[Port%d] ", static_cast<int>(port));

    // The reference stays valid after the move because only the owner changes, not the PortRecord
    // itself; when the table is full, record still owns it until return.
    const PortRecord& kept = *record;
    if (ports.PortCount < MaxPortRecords)
        ports.Ports[ports.PortCount++] = std::move(record);
    // A port past the table is still matched; only its record is dropped.
    if (kept.Connection->Info.ConnectionStatus != DeviceConnected)
        return MatchResult::GoOn;
    // MatchPort's result decides whether the loop goes on; End stops this hub's remaining ports.
    return MatchPort(os, port, *kept.Connection);
}

void WalkPorts(PortwalkOs& os, HANDLE hub, ULONG portCount, const PortLoop& loop)
{
    // Counts restart on each walk, so a record walked again does not keep its earlier counts.
    loop.Ports.HubCount = 0;
    loop.Ports.PortCount = 0;
    for (ULONG port = 1; port <= portCount; ++port) {   // hub ports count from 1
        std::unique_ptr<ConnectionInformation> connection(new (std::nothrow)
                                                              ConnectionInformation{});
        if (!connection)
            break;
        // A port whose queries both fail is skipped without a record.
        if (!QueryConnection(os, hub, port, *connection))
            continue;
        PortDescriptors descriptors = FetchDescriptors(os, hub, port, *connection);
        // A hub on the port is walked instead of being recorded as a port.
        if (connection->Info.DeviceIsHub) {
            WalkHubOnPort(os, hub, port, loop, std::move(connection), std::move(descriptors));
            continue;
        }
        if (RecordPort(os, port, loop.Ports, std::move(connection), std::move(descriptors)) ==
            MatchResult::End)
            break;   // ends this hub's loop only
    }
}

// Device names are found without regard to case: a name in another case is the same hub.
bool IsOnPath(const HubPath& path, const std::string& name)
{
    // For example, a path holding HUB1 matches a name given as hub1.
    for (const std::string& hub : path)
        if (_stricmp(hub.c_str(), name.c_str()) == 0)
            return true;
    return false;
}

// A hub too deep or already on the path is treated as one that cannot be opened.
bool WalkOpenedExternalHub(PortwalkOs& os, HubRecord& record, const HubPath& above)
{
    // above also holds the root hub name, so a hub plugged straight into the root sees a size of
    // 1; a path of 9 or more names is refused.
    if (above.size() > static_cast<size_t>(MaxExternalHubDepth) || IsOnPath(above, record.Name))
        return false;
    DeviceHandle hub(os, OpenByName(os, record.Name));
    if (!hub.IsOpen() || !QueryNodeInformation(os, hub.Get(), record.NodeInformation))
        return false;
    // The copy extends the path only for this hub's ports, leaving the caller's path unchanged for
    // its sibling ports.
    HubPath path = above;
    path.push_back(record.Name);
    // This call reaches WalkOpenedExternalHub again through WalkPorts and WalkHubOnPort; the depth
    // and path checks above are what end that recursion.
    WalkExternalHubPorts(os, record, hub.Get(), record.NodeInformation.HubDescriptor.bNumberOfPorts,
                         path);
    return true;
}

}  // namespace

void ClearScanRecords()
{
    // Freeing WalkedControllers, the slots and the pool releases every record of the previous
    // scan; ScanOnly and XhciPresent are left as they are.
    WalkedControllers.clear();
    ControllerCount = 0;
    for (ControllerSlot& slot : ControllerTable)
        slot = ControllerSlot{};
    for (auto& hub : HubPool)
        hub.reset();
    HubPoolNext = 0;
}

void WalkHostControllers(PortwalkOs& os)
{
    ClearScanRecords();
    // The ten legacy names come first, then the interface paths; a controller found both ways is
    // skipped the second time by its driver key.
    for (int n = 0; n < LegacyControllerNames; ++n) {
        char path[16];
        snprintf(path, sizeof path, "\\\\.\\HCD%d", n);
        DeviceHandle controller(os, os.OpenDevice(path));
        if (controller.IsOpen())
            WalkHostController(os, controller.Get());
    }
    std::vector<std::string> paths;
    // When the interface set cannot be opened, only the legacy names have been walked.
    if (!os.HostControllerPaths(paths))
        return;
    for (const std::string& path : paths) {
        DeviceHandle controller(os, os.OpenDevice(path.c_str()));
        if (controller.IsOpen())
            WalkHostController(os, controller.Get());
    }
}

void WalkHostController(PortwalkOs& os, HANDLE controller)
{
    // A controller without a driver key is not recorded at all.
    auto driverKey = QueryHcdDriverKey(os, controller);
    if (!driverKey || AlreadyWalked(*driverKey))
        return;   // each controller once per scan, whichever way it was reached
    auto record = std::make_unique<ControllerRecord>();
    record->DriverKeyName = *driverKey;
    ReadPciIdentifiers(os, *record);
    const uint32_t vendor = record->VendorId;
    const uint32_t device = record->DeviceId;

    ControllerSlot spare;
    ControllerSlot& slot = TakeSlot(spare);
    // The slot gets a copy and the original goes to WalkedControllers, so both exist and both
    // count as live records.
    slot.Controller = std::make_unique<ControllerRecord>(*record);
    slot.RootHub = std::make_unique<RootHubRecord>();
    // Counted before the root hub is looked for, so a controller without one still uses up its
    // slot index.
    ++ControllerCount;
    WalkedControllers.push_back(std::move(record));

    auto rootHubName = QueryRootHubName(os, controller);
    if (!rootHubName)
        return;
    // ScanOnly is checked only after a root hub name is found, so a controller without one never
    // sets XhciPresent.
    if (ScanOnly) {
        if (IsListedXhci(vendor, device))
            XhciPresent = true;
        return;   // no hub is opened in this mode
    }
    if (vendor == AmdVendor)
        Trace(os, "PID = %x", static_cast<unsigned>(device));
    switch (ControllerAction(vendor, device)) {
    case RootHubWalk::SkippingHubs:
        WalkRootHub(os, *slot.RootHub, *rootHubName, true);
        break;
    case RootHubWalk::IntoHubs:
        WalkRootHub(os, *slot.RootHub, *rootHubName, false);
        break;
    case RootHubWalk::None:
        break;
    }
}

void WalkRootHub(PortwalkOs& os, RootHubRecord& record, const std::string& rootHubName,
                 bool skipHubs)
{
    // The name is kept even when opening fails, and it starts the path handed to the hubs on its
    // ports.
    record.Name = rootHubName;
    DeviceHandle hub(os, OpenByName(os, rootHubName));
    if (!hub.IsOpen() || !QueryNodeInformation(os, hub.Get(), record.NodeInformation))
        return;
    WalkRootHubPorts(os, record, hub.Get(), record.NodeInformation.HubDescriptor.bNumberOfPorts,
                     skipHubs);
}

void WalkRootHubPorts(PortwalkOs& os, RootHubRecord& record, HANDLE hub, ULONG portCount,
                      bool skipHubs)
{
    // The root's path holds only its own name, so hubs on its ports see a depth of 1.
    const HubPath path = {record.Name};
    WalkPorts(os, hub, portCount, PortLoop{record.Ports, &record, nullptr, skipHubs, path});
}

void WalkExternalHub(PortwalkOs& os, HubRecord& record, const std::string& hubName,
                     std::unique_ptr<ConnectionInformation> connection, ConfigDescriptor config,
                     StringDescriptorList strings, const HubPath& above)
{
    record.Name = hubName;
    record.Connection = std::move(connection);
    record.Config = std::move(config);
    record.Strings = std::move(strings);
    // On failure the whole record is reset, dropping the name, connection and descriptors moved in
    // above; the entry stays allocated but empty, and it still counts in its parent's HubCount.
    if (!WalkOpenedExternalHub(os, record, above))
        record = HubRecord{};   // releases the port's buffers with it
}

void WalkExternalHubPorts(PortwalkOs& os, HubRecord& record, HANDLE hub, ULONG portCount,
                          const HubPath& path)
{
    // External loops never skip hubs, and the hubs found here take their records from HubPool.
    WalkPorts(os, hub, portCount, PortLoop{record.Ports, nullptr, &record, false, path});
}

}  // namespace portwalk
