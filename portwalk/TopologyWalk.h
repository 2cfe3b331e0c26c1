// The scan: every USB host controller, its root hub, the hubs behind it and their ports.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PortwalkOs.h"
#include "ScanRecords.h"

namespace portwalk {

// Scan state, one copy for the process.
extern bool ScanOnly;       // true: only note whether a listed xHCI controller is present
extern bool XhciPresent;    // set by a scan-only scan; never cleared by the scan itself
extern std::vector<std::unique_ptr<ControllerRecord>> WalkedControllers;
extern uint32_t ControllerCount;
extern std::array<ControllerSlot, MaxControllerSlots> ControllerTable;
extern std::array<std::unique_ptr<HubRecord>, HubPoolSize> HubPool;
extern size_t HubPoolNext;

// A bus has at most five tiers of hubs below the root; deeper than this the answers are broken.
constexpr int MaxExternalHubDepth = 8;

// The names of the hubs from the root hub down to the one at hand. A hub already on it is not
// walked again: the drivers' answers loop there.
using HubPath = std::vector<std::string>;

void WalkHostControllers(PortwalkOs& os);
void WalkHostController(PortwalkOs& os, HANDLE controller);
void WalkRootHub(PortwalkOs& os, RootHubRecord& record, const std::string& rootHubName,
                 bool skipHubs);
void WalkRootHubPorts(PortwalkOs& os, RootHubRecord& record, HANDLE hub, ULONG portCount,
                      bool skipHubs);
void WalkExternalHub(PortwalkOs& os, HubRecord& record, const std::string& hubName,
                     std::unique_ptr<ConnectionInformation> connection, ConfigDescriptor config,
                     StringDescriptorList strings, const HubPath& above);
void WalkExternalHubPorts(PortwalkOs& os, HubRecord& record, HANDLE hub, ULONG portCount,
                          const HubPath& path);

// Frees the records of the last scan; a scan starts with this.
void ClearScanRecords();

}  // namespace portwalk
