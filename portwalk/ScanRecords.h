// The records of one scan: controllers, root hubs, hubs behind ports and their ports.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UsbDriverTypes.h"

namespace portwalk {

enum class RecordKind : uint32_t { Controller = 0, RootHub = 1, Hub = 2, Port = 3 };

constexpr size_t MaxControllerSlots = 16;
constexpr size_t MaxRootHubHubs = 16;
constexpr size_t MaxPortRecords = 32;
constexpr size_t HubPoolSize = 256;

// Counts the records alive in the process, so a caller can see that scans free their records.
class LiveRecord {
public:
    LiveRecord() { ++s_live; }
    LiveRecord(const LiveRecord&) { ++s_live; }
    LiveRecord& operator=(const LiveRecord&) = default;
    ~LiveRecord() { --s_live; }
    static long Count() { return s_live; }

private:
    static inline long s_live = 0;
};

struct StringDescriptorNode {
    UCHAR DescriptorIndex = 0;
    USHORT LanguageId = 0;
    std::vector<uint8_t> Bytes;      // bLength bytes, as received
    LiveRecord Live;
};
using StringDescriptorList = std::vector<StringDescriptorNode>;

// The request header followed by the whole configuration descriptor set; empty when none.
using ConfigDescriptor = std::vector<uint8_t>;

struct PortRecord {
    RecordKind Kind = RecordKind::Port;
    std::unique_ptr<ConnectionInformation> Connection;
    ConfigDescriptor Config;
    StringDescriptorList Strings;
    LiveRecord Live;
};

struct HubPorts {
    std::array<std::unique_ptr<PortRecord>, MaxPortRecords> Ports;
    uint32_t HubCount = 0;
    uint32_t PortCount = 0;
};

struct HubRecord {
    RecordKind Kind = RecordKind::Hub;
    UsbNodeInformation NodeInformation = {};
    std::string Name;
    std::unique_ptr<ConnectionInformation> Connection;   // of the port the hub hangs on
    ConfigDescriptor Config;
    StringDescriptorList Strings;
    HubRecord* LatestHub = nullptr;   // not owned: the hub pool holds it
    HubPorts Ports;
    LiveRecord Live;
};

struct RootHubRecord {
    RecordKind Kind = RecordKind::RootHub;
    UsbNodeInformation NodeInformation = {};
    std::string Name;
    std::array<std::unique_ptr<HubRecord>, MaxRootHubHubs> Hubs;
    HubPorts Ports;
    LiveRecord Live;
};

struct ControllerRecord {
    RecordKind Kind = RecordKind::Controller;
    std::string DriverKeyName;
    uint32_t VendorId = 0;
    uint32_t DeviceId = 0;
    uint32_t SubsystemId = 0;
    uint32_t Revision = 0;
    LiveRecord Live;
};

struct ControllerSlot {
    std::unique_ptr<ControllerRecord> Controller;
    std::unique_ptr<RootHubRecord> RootHub;
};

}  // namespace portwalk
