// An in-memory USB topology behind the library's OS seam: controllers, hubs, devices, the device
// tree and device sets. It answers the driver requests byte for byte, can fail or corrupt any
// answer, and logs every request it saw.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PortwalkOs.h"

namespace usbsim {

constexpr ULONG AnyPort = 0xFFFFFFFF;

struct SimDevice {
    USHORT Vendor = 0;
    USHORT Product = 0;
    UCHAR Speed = 1;                  // 0 low, 1 full, 2 high
    UCHAR DeviceClass = 0;
    UCHAR iManufacturer = 0;
    UCHAR iProduct = 0;
    UCHAR iSerialNumber = 0;
    std::vector<uint8_t> Config;      // the whole configuration descriptor set
    std::map<std::pair<UCHAR, USHORT>, std::vector<uint8_t>> Strings;   // (index, language)
};

struct SimHub;

struct SimPort {
    bool Connected = false;
    SimDevice Device;
    SimHub* Hub = nullptr;            // the hub that hangs on this port, if any
};

struct SimHub {
    std::string Name;
    UCHAR PortCount = 4;
    std::map<ULONG, SimPort> Ports;   // a port not listed answers "no device"
};

struct SimController {
    int Hcd = -1;                     // reachable as "\\.\HCDn" when not negative
    std::string InterfacePath;        // reachable through the interface set when not empty
    std::string DriverKey;
    std::string RootHubName;
    SimHub* RootHub = nullptr;
    DEVINST Node = 0;
};

struct SimNode {
    DEVINST Parent = 0;
    std::vector<DEVINST> Children;
    std::optional<std::string> DriverKey;     // none: the read fails
    std::optional<std::string> InstanceId;
    std::optional<std::string> Description;
    bool ParentAnswers = true;                // false: asking for the parent fails (the root)
};

struct SimClassDevice {
    std::optional<std::vector<std::wstring>> LocationPaths;   // none: the read fails
    std::optional<std::vector<std::wstring>> HardwareIds;
};

// One driver request as the simulator saw it.
struct SimRequest {
    std::string Object;   // the controller's driver key or the hub's name
    DWORD Code = 0;
    ULONG Port = 0;       // ConnectionIndex, where the request has one
    USHORT Value = 0;     // descriptor requests: wValue, wIndex, wLength
    USHORT Index = 0;
    USHORT Length = 0;
    DWORD InSize = 0;
    DWORD OutSize = 0;
};

struct SimPropertyRead {
    GUID ClassGuid;
    DWORD DeviceIndex;
    DWORD Property;
};

using Corruption = std::function<void(const SimRequest&, std::vector<uint8_t>& answer)>;

class UsbTopologySim : public portwalk::PortwalkOs {
public:
    UsbTopologySim();
    ~UsbTopologySim() override;

    // Building. A controller gets a device-tree node with its PCI identity, an interface path
    // and a root hub of four empty ports.
    SimController& AddController(USHORT vendor, USHORT device);
    SimHub& AddHub(SimHub& parent, ULONG port, UCHAR portCount);
    SimDevice& AddDevice(SimHub& hub, ULONG port, USHORT vendor, USHORT product);
    DEVINST AddNode(DEVINST parent, std::optional<std::string> driverKey,
                    std::optional<std::string> instanceId);
    SimNode& Node(DEVINST node) { return m_nodes.at(node); }
    DEVINST BusNode() const { return m_busNode; }
    std::vector<SimClassDevice>& ClassDevices(const GUID& classGuid);
    void FailClassSet(const GUID& classGuid);

    // A configuration set of one configuration and one interface with these string indexes.
    static std::vector<uint8_t> PlainConfig(UCHAR iConfiguration = 0, UCHAR iInterface = 0);
    // A string descriptor of this text (bLength, type 3, UTF-16).
    static std::vector<uint8_t> StringDescriptor(const std::wstring& text);
    static std::vector<uint8_t> LanguageTable(const std::vector<USHORT>& languages);

    // Faults: a request of this code on this object (and port) fails, or its answer is changed.
    void Fail(DWORD code, const std::string& object, ULONG port = AnyPort);
    void Corrupt(DWORD code, const std::string& object, ULONG port, Corruption corruption);
    void FailOpen(const std::string& path) { m_failedOpens.push_back(path); }
    bool InterfaceSetFails = false;
    // A bound on the library's calls: past it every open, request and move in the device tree
    // fails, so a library caught in a loop still ends, and the test can tell.
    size_t CallLimit = SIZE_MAX;
    bool LimitReached() const { return m_calls > CallLimit; }
    std::wstring HostFile = L"C:\\Host\\host.exe";

    // What the library did.
    std::vector<std::string> DebugLines;
    std::vector<SimRequest> Requests;
    std::vector<std::string> Opens;            // every path opened, in order
    std::vector<SimPropertyRead> PropertyReads;
    int OpenDevices() const { return static_cast<int>(m_handles.size()); }
    int OpenSets() const { return static_cast<int>(m_sets.size()); }
    int SetsMade() const { return m_setsMade; }
    size_t CountRequests(DWORD code, const std::string& object) const;
    bool WasOpened(const std::string& path) const;

    // PortwalkOs
    HANDLE OpenDevice(const char* path) override;
    BOOL IoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                   DWORD* returned) override;
    void CloseDevice(HANDLE device) override;
    bool HostControllerPaths(std::vector<std::string>& paths) override;
    CONFIGRET LocateRootNode(DEVINST* root) override;
    CONFIGRET ChildNode(DEVINST node, DEVINST* child) override;
    CONFIGRET SiblingNode(DEVINST node, DEVINST* sibling) override;
    CONFIGRET ParentNode(DEVINST node, DEVINST* parent) override;
    CONFIGRET NodeProperty(DEVINST node, ULONG property, char* buffer, ULONG* length) override;
    CONFIGRET NodeInstanceId(DEVINST node, char* buffer, ULONG length) override;
    HDEVINFO OpenClassSet(const GUID& classGuid) override;
    BOOL EnumDevice(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* device) override;
    BOOL DeviceProperty(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property, BYTE* buffer,
                        DWORD size) override;
    void CloseClassSet(HDEVINFO set) override;
    DWORD HostFileName(wchar_t* buffer, DWORD size) override;
    void DebugLine(const char* text) override;
    void DebugLineW(const wchar_t* text) override;

private:
    struct OpenObject {
        SimController* Controller = nullptr;
        SimHub* Hub = nullptr;
    };
    struct Fault {
        DWORD Code;
        std::string Object;
        ULONG Port;
        Corruption Change;   // empty: the request fails
    };
    struct ClassData {
        GUID Guid;
        std::vector<SimClassDevice> Devices;
        bool Fails = false;
    };

    bool AnswerController(SimController& controller, DWORD code, std::vector<uint8_t>& answer);
    bool AnswerHub(SimHub& hub, const SimRequest& request, const std::vector<uint8_t>& input,
                   std::vector<uint8_t>& answer);
    ClassData& ClassFor(const GUID& classGuid);
    bool WithinLimit() { return ++m_calls <= CallLimit; }

    std::vector<std::unique_ptr<SimController>> m_controllers;
    std::vector<std::unique_ptr<SimHub>> m_hubs;
    std::vector<SimNode> m_nodes;
    DEVINST m_busNode = 0;
    std::vector<ClassData> m_classes;
    std::vector<Fault> m_faults;
    std::vector<std::string> m_failedOpens;
    std::map<HANDLE, OpenObject> m_handles;
    std::map<HDEVINFO, GUID> m_sets;
    int m_setsMade = 0;
    size_t m_calls = 0;
    uintptr_t m_nextHandle = 0x1000;
};

std::string Narrow(const std::wstring& text);

}  // namespace usbsim
