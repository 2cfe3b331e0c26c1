// The simulated USB topology: answers built field by field in the drivers' byte layouts.
#include "UsbTopologySim.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "UsbDriverTypes.h"

using namespace portwalk;

namespace usbsim {
namespace {

// Appends size raw bytes from data to the end of bytes; the memcpy is skipped when size is zero,
// so data may be null for an empty append.
void Append(std::vector<uint8_t>& bytes, const void* data, size_t size)
{
    const size_t at = bytes.size();
    bytes.resize(at + size);
    if (size)
        std::memcpy(bytes.data() + at, data, size);
}

// Appends the object representation of value, so an answer carries the driver structure's exact
// in-memory layout, padding included.
template <class T>
void AppendValue(std::vector<uint8_t>& bytes, const T& value) { Append(bytes, &value, sizeof value); }

// Writes name as null-terminated UTF-16 by widening each byte. The cast through unsigned char
// keeps bytes above 0x7F as code points 128–255 instead of sign-extending them. "HUB" becomes 8
// bytes: H,0,U,0,B,0,0,0.
void AppendName(std::vector<uint8_t>& bytes, const std::string& name)
{
    for (char c : name)
        AppendValue(bytes, static_cast<wchar_t>(static_cast<unsigned char>(c)));
    AppendValue(bytes, L'\0');
}

// Reads a T at offset, or returns a value-initialized T when the bytes are too short, so a short
// request buffer decodes as zero fields rather than being read past its end.
template <class T>
T ReadValue(const std::vector<uint8_t>& bytes, size_t offset)
{
    T value = {};
    if (offset + sizeof value <= bytes.size())
        std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// Builds the device descriptor reported for a connected port: USB 2.0, one configuration, ids and
// string indexes from the SimDevice. A port with a hub reports class 9, the USB hub class,
// whatever DeviceClass holds.
UsbDeviceDescriptor DescriptorOf(const SimPort& port)
{
    UsbDeviceDescriptor d = {};
    d.bLength = sizeof d;
    d.bDescriptorType = 1;
    d.bcdUSB = 0x0200;
    d.bDeviceClass = port.Hub ? 9 : port.Device.DeviceClass;
    d.bMaxPacketSize0 = 64;
    d.idVendor = port.Device.Vendor;
    d.idProduct = port.Device.Product;
    d.iManufacturer = port.Device.iManufacturer;
    d.iProduct = port.Device.iProduct;
    d.iSerialNumber = port.Device.iSerialNumber;
    d.bNumConfigurations = 1;
    return d;
}

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Builds a multi-string: each text with its own terminator, then one more terminator ending the
// list. {L"A", L"BC"} gives A\0 B C \0 \0, six wide characters or 12 bytes; an empty list gives a
// single terminator.
std::vector<uint8_t> MultiString(const std::vector<std::wstring>& texts)
{
    std::vector<uint8_t> bytes;
    for (const std::wstring& text : texts)
        Append(bytes, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    AppendValue(bytes, L'\0');
    return bytes;
}

}  // namespace

// Converts to UTF-8 in two calls, the first sizing and the second filling. Passing the explicit
// length leaves no terminator inside the string. Empty input returns early without calling the
// conversion.
std::string Narrow(const std::wstring& text)
{
    if (text.empty())
        return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                   nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), narrow.data(),
                        size, nullptr, nullptr);
    return narrow;
}

// Node 0 is the tree root and answers no parent request; the bus node, created next as node 1
// under the root, is where every controller's node is hung.
UsbTopologySim::UsbTopologySim()
{
    m_nodes.push_back(SimNode{0, {}, std::nullopt, "HTREE\\ROOT\\0", "root"});
    m_nodes.back().ParentAnswers = false;
    m_busNode = AddNode(0, std::nullopt, "ACPI\\PNP0A08\\0");
}

UsbTopologySim::~UsbTopologySim() = default;

// A DEVINST is the node's index in m_nodes, handed out in creation order. parent must already
// exist and is not checked. The new node is appended to its parent's children, which is the order
// ChildNode and SiblingNode walk.
DEVINST UsbTopologySim::AddNode(DEVINST parent, std::optional<std::string> driverKey,
                                std::optional<std::string> instanceId)
{
    const DEVINST node = static_cast<DEVINST>(m_nodes.size());
    m_nodes.push_back(SimNode{parent, {}, std::move(driverKey), std::move(instanceId),
                              "a device"});
    m_nodes[parent].Children.push_back(node);
    return node;
}

// The controller's serial n (0, 1, ...) goes into every name: the driver key ends in four digits
// (the second controller gets \0001), the PCI instance id in two hex digits, plus the interface
// path and "USB#ROOT_HUB#1". Hcd stays -1, so until a test sets it the controller opens only by
// InterfacePath. The root hub is stored in m_hubs so OpenDevice finds it by name.
SimController& UsbTopologySim::AddController(USHORT vendor, USHORT device)
{
    const size_t n = m_controllers.size();
    auto controller = std::make_unique<SimController>();
    char text[160];
    snprintf(text, sizeof text, "{36fc9e60-c465-11cf-8056-444553540000}\\%04zu", n);
    controller->DriverKey = text;
    snprintf(text, sizeof text, "PCI\\VEN_%04X&DEV_%04X&SUBSYS_05311028&REV_04\\3&1158&0&%02zX",
             vendor, device, n);
    controller->Node = AddNode(m_busNode, controller->DriverKey, std::string(text));
    snprintf(text, sizeof text,
             "\\\\?\\pci#ven_%04x&dev_%04x#%zu#{3abf6f2d-71c4-462a-8a92-1e6861e6af27}", vendor,
             device, n);
    controller->InterfacePath = text;
    controller->RootHubName = "USB#ROOT_HUB#" + std::to_string(n);
    m_hubs.push_back(std::make_unique<SimHub>());
    controller->RootHub = m_hubs.back().get();
    controller->RootHub->Name = controller->RootHubName;
    m_controllers.push_back(std::move(controller));
    return *m_controllers.back();
}

// The hub is named after the hub count including itself, so the first hub added under one
// controller is "USB#HUB#2", the root hub being number 1. Whatever was on the port is replaced. A
// port above parent.PortCount is stored but AnswerHub never reports it. The hub's own port shows
// high speed and a plain configuration.
SimHub& UsbTopologySim::AddHub(SimHub& parent, ULONG port, UCHAR portCount)
{
    m_hubs.push_back(std::make_unique<SimHub>());
    SimHub& hub = *m_hubs.back();
    hub.Name = "USB#HUB#" + std::to_string(m_hubs.size());
    hub.PortCount = portCount;
    SimPort& slot = parent.Ports[port];
    slot.Connected = true;
    slot.Hub = &hub;
    slot.Device = SimDevice{};
    slot.Device.Vendor = 0x05E3;
    slot.Device.Product = 0x0608;
    slot.Device.Speed = 2;
    slot.Device.Config = PlainConfig();
    return hub;
}

// Replaces the port with a fresh device and clears any hub link. The returned reference stays
// valid while other ports are added, since std::map does not move its elements.
SimDevice& UsbTopologySim::AddDevice(SimHub& hub, ULONG port, USHORT vendor, USHORT product)
{
    SimPort& slot = hub.Ports[port];
    slot.Connected = true;
    slot.Hub = nullptr;
    slot.Device = SimDevice{};
    slot.Device.Vendor = vendor;
    slot.Device.Product = product;
    slot.Device.Config = PlainConfig();
    return slot.Device;
}

// Standard USB layout: total length 18 is the two 9-byte descriptors, configuration value 1,
// attributes 0x80, power 50 in 2 mA units. The interface has no endpoints and class 0xFF.
std::vector<uint8_t> UsbTopologySim::PlainConfig(UCHAR iConfiguration, UCHAR iInterface)
{
    UsbConfigurationDescriptor config = {9, 2, 18, 1, 1, iConfiguration, 0x80, 50};
    UsbInterfaceDescriptor usbInterface = {9, 4, 0, 0, 0, 0xFF, 0, 0, iInterface};
    std::vector<uint8_t> bytes;
    AppendValue(bytes, config);
    AppendValue(bytes, usbInterface);
    return bytes;
}

// bLength is 2 header bytes plus 2 per UTF-16 unit: L"Hub" gives 8, 3, H, 0, u, 0, b, 0.
std::vector<uint8_t> UsbTopologySim::StringDescriptor(const std::wstring& text)
{
    std::vector<uint8_t> bytes(2);
    bytes[0] = static_cast<uint8_t>(2 + text.size() * 2);
    bytes[1] = 3;
    Append(bytes, text.data(), text.size() * 2);
    return bytes;
}

// Same header as a string descriptor, followed by 16-bit language ids: {0x0409} gives 4, 3, 0x09,
// 0x04.
std::vector<uint8_t> UsbTopologySim::LanguageTable(const std::vector<USHORT>& languages)
{
    std::vector<uint8_t> bytes(2);
    bytes[0] = static_cast<uint8_t>(2 + languages.size() * 2);
    bytes[1] = 3;
    Append(bytes, languages.data(), languages.size() * 2);
    return bytes;
}

// Faults accumulate and are never removed. One without a change makes every matching request fail.
void UsbTopologySim::Fail(DWORD code, const std::string& object, ULONG port)
{
    m_faults.push_back(Fault{code, object, port, {}});
}

// The change edits an answer after it is built, and only runs when the request was otherwise
// answered.
void UsbTopologySim::Corrupt(DWORD code, const std::string& object, ULONG port,
                             Corruption corruption)
{
    m_faults.push_back(Fault{code, object, port, std::move(corruption)});
}

// object is a controller's driver key or a hub's name, as logged by IoControl.
size_t UsbTopologySim::CountRequests(DWORD code, const std::string& object) const
{
    return std::count_if(Requests.begin(), Requests.end(), [&](const SimRequest& r) {
        return r.Code == code && r.Object == object;
    });
}

bool UsbTopologySim::WasOpened(const std::string& path) const
{
    return std::find(Opens.begin(), Opens.end(), path) != Opens.end();
}

// Every attempt is logged in Opens before any check, so the log also holds opens refused by the
// call limit or FailOpen. A controller matches by "\\.\HCDn" or its interface path, a hub by
// "\\.\" plus its name. When several controllers match, the last one wins.
HANDLE UsbTopologySim::OpenDevice(const char* path)
{
    const std::string name = path;
    Opens.push_back(name);
    if (!WithinLimit())
        return INVALID_HANDLE_VALUE;
    if (std::find(m_failedOpens.begin(), m_failedOpens.end(), name) != m_failedOpens.end())
        return INVALID_HANDLE_VALUE;
    // Device names are found without regard to case, as the system finds them.
    auto names = [&name](const std::string& other) {
        return _stricmp(name.c_str(), other.c_str()) == 0;
    };
    OpenObject object;
    for (auto& c : m_controllers) {
        if ((c->Hcd >= 0 && names("\\\\.\\HCD" + std::to_string(c->Hcd))) ||
            (!c->InterfacePath.empty() && names(c->InterfacePath)))
            object.Controller = c.get();
    }
    for (auto& h : m_hubs)
        if (names("\\\\.\\" + h->Name))
            object.Hub = h.get();
    if (!object.Controller && !object.Hub) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Handles are counters stepped by 4 from 0x1000 (0x1004, 0x1008, ...), shared with
    // OpenClassSet so device handles and set handles never coincide.
    HANDLE handle = reinterpret_cast<HANDLE>(m_nextHandle += 4);
    m_handles[handle] = object;
    return handle;
}

// Closing an unknown handle does nothing.
void UsbTopologySim::CloseDevice(HANDLE device) { m_handles.erase(device); }

BOOL UsbTopologySim::IoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out,
                               DWORD outSize, DWORD* returned)
{
    *returned = 0;
    auto it = m_handles.find(device);
    if (!WithinLimit() || it == m_handles.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::vector<uint8_t> input;
    if (in)
        Append(input, in, inSize);
    SimRequest request;
    request.Code = code;
    request.InSize = inSize;
    request.OutSize = outSize;
    // Every request is decoded as if its input were a UsbDescriptorRequest: the leading ULONG as
    // port, then wValue, wIndex and wLength at their offsets. Fields a request does not have hold
    // whatever bytes are there, or zero past the end.
    request.Port = ReadValue<ULONG>(input, 0);
    request.Value = ReadValue<USHORT>(input, offsetof(UsbDescriptorRequest, wValue));
    request.Index = ReadValue<USHORT>(input, offsetof(UsbDescriptorRequest, wIndex));
    request.Length = ReadValue<USHORT>(input, offsetof(UsbDescriptorRequest, wLength));

    std::vector<uint8_t> answer;
    bool answered = false;
    // The same code means one thing to a controller and another to a hub.
    if (OpenObject& object = it->second; object.Controller) {
        // Controller requests are logged with port 0, so a fault on a controller needs port 0 or
        // AnyPort.
        request.Object = object.Controller->DriverKey;
        request.Port = 0;
        answered = AnswerController(*object.Controller, code, answer);
    } else {
        request.Object = object.Hub->Name;
        answered = AnswerHub(*object.Hub, request, input, answer);
    }
    // The request is logged before faults apply, so failed requests are counted too.
    Requests.push_back(request);

    // Every matching fault applies, in order of registration. Corruptions run while the request is
    // still answered. Any plain Fail leaves it failed, even one registered after a corruption that
    // already ran.
    for (const Fault& fault : m_faults) {
        if (fault.Code != code || fault.Object != request.Object ||
            (fault.Port != AnyPort && fault.Port != request.Port))
            continue;
        if (!fault.Change)
            answered = false;
        else if (answered)
            fault.Change(request, answer);
    }
    if (!answered) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    // The answer is cut to outSize and still succeeds: a 34-byte answer into an 8-byte buffer
    // copies 8 and reports 8. A caller learns the full size only from a length field inside the
    // answer.
    const DWORD size = std::min<DWORD>(static_cast<DWORD>(answer.size()), outSize);
    if (size)
        std::memcpy(out, answer.data(), size);
    *returned = size;
    return TRUE;
}

// Answers the two controller codes as a ULONG ActualLength, which counts itself plus the UTF-16
// name and terminator, followed by the name. "USB#ROOT_HUB#0" has 14 characters, giving 4 + 30 =
// 34. Any other code is left unanswered and fails.
bool UsbTopologySim::AnswerController(SimController& controller, DWORD code,
                                      std::vector<uint8_t>& answer)
{
    const std::string* name = nullptr;
    if (code == IoctlGetHcdDriverKeyName)
        name = &controller.DriverKey;
    else if (code == IoctlGetRootHubName)
        name = &controller.RootHubName;
    else
        return false;
    const ULONG actualLength = static_cast<ULONG>(sizeof(ULONG) + (name->size() + 1) * 2);
    AppendValue(answer, actualLength);
    AppendName(answer, *name);
    return true;
}

bool UsbTopologySim::AnswerHub(SimHub& hub, const SimRequest& request,
                               const std::vector<uint8_t>& input, std::vector<uint8_t>& answer)
{
    // Node information is answered for any hub without a port check. Only the hub descriptor's
    // length, type 0x29 and port count are set; everything else is zero.
    if (request.Code == IoctlGetNodeInformation) {
        UsbNodeInformation info = {};
        info.HubDescriptor.bDescriptorLength = 9;
        info.HubDescriptor.bDescriptorType = 0x29;
        info.HubDescriptor.bNumberOfPorts = hub.PortCount;
        AppendValue(answer, info);
        return true;
    }
    // Connection indexes run from 1 to PortCount. A port in range but absent from the map is
    // answered from a default SimPort, as empty.
    if (request.Port < 1 || request.Port > hub.PortCount)
        return false;
    auto found = hub.Ports.find(request.Port);
    const SimPort empty;
    const SimPort& port = found == hub.Ports.end() ? empty : found->second;

    switch (request.Code) {
    // An unconnected port answers with only the index set, so its status reads zero. The device
    // address is the port plus one: port 3 gives address 4.
    case IoctlGetNodeConnectionInformationEx: {
        UsbNodeConnectionInformationEx info = {};
        info.ConnectionIndex = request.Port;
        if (port.Connected) {
            info.DeviceDescriptor = DescriptorOf(port);
            info.CurrentConfigurationValue = 1;
            info.Speed = port.Device.Speed;
            info.DeviceIsHub = port.Hub != nullptr;
            info.DeviceAddress = static_cast<USHORT>(request.Port + 1);
            info.ConnectionStatus = DeviceConnected;
        }
        AppendValue(answer, info);
        return true;
    }
    // The older form has no speed field, only LowSpeed, which is set for speed 0.
    case IoctlGetNodeConnectionInformation: {
        UsbNodeConnectionInformation info = {};
        info.ConnectionIndex = request.Port;
        if (port.Connected) {
            info.DeviceDescriptor = DescriptorOf(port);
            info.CurrentConfigurationValue = 1;
            info.LowSpeed = port.Device.Speed == 0;
            info.DeviceIsHub = port.Hub != nullptr;
            info.DeviceAddress = static_cast<USHORT>(request.Port + 1);
            info.ConnectionStatus = DeviceConnected;
        }
        AppendValue(answer, info);
        return true;
    }
    // Needs a full UsbDescriptorRequest as input. The high byte of wValue selects the type: 2 for
    // configuration, 3 for string, with the low byte as the index and wIndex as the language.
    // wValue 0x0302 with wIndex 0x0409 looks up Strings[{2, 0x0409}]. Index 0, the language table,
    // is looked up the same way.
    case IoctlGetDescriptorFromNodeConnection: {
        if (!port.Connected || input.size() < sizeof(UsbDescriptorRequest))
            return false;
        const std::vector<uint8_t>* data = nullptr;
        if (request.Value >> 8 == 2) {
            data = &port.Device.Config;
        } else if (request.Value >> 8 == 3) {
            auto s = port.Device.Strings.find({static_cast<UCHAR>(request.Value & 0xFF),
                                               request.Index});
            if (s == port.Device.Strings.end())
                return false;
            data = &s->second;
        } else {
            return false;
        }
        // The answer echoes the request header, then at most wLength bytes of the descriptor.
        // wLength 9 on a PlainConfig returns only the configuration descriptor, so a caller can
        // read wTotalLength before asking for all of it.
        Append(answer, input.data(), sizeof(UsbDescriptorRequest));
        Append(answer, data->data(), std::min<size_t>(request.Length, data->size()));
        return true;
    }
    // Answered only for ports holding a hub. The answer is ConnectionIndex, then ActualLength
    // counting both ULONGs plus the UTF-16 name and terminator, then the name. "USB#HUB#2" gives 8
    // + 20 = 28.
    case IoctlGetNodeConnectionName: {
        if (!port.Hub)
            return false;
        const ULONG actualLength =
            static_cast<ULONG>(2 * sizeof(ULONG) + (port.Hub->Name.size() + 1) * 2);
        AppendValue(answer, request.Port);
        AppendValue(answer, actualLength);
        AppendName(answer, port.Hub->Name);
        return true;
    }
    }
    return false;
}

bool UsbTopologySim::HostControllerPaths(std::vector<std::string>& paths)
{
    // Appends without clearing, in controller creation order, skipping controllers that have no
    // interface path.
    if (InterfaceSetFails)
        return false;
    for (auto& c : m_controllers)
        if (!c->InterfacePath.empty())
            paths.push_back(c->InterfacePath);
    return true;
}

CONFIGRET UsbTopologySim::LocateRootNode(DEVINST* root)
{
    // The root is always node 0; this call still counts toward the call limit.
    if (!WithinLimit())
        return CR_FAILURE;
    *root = 0;
    return CR_SUCCESS;
}

CONFIGRET UsbTopologySim::ChildNode(DEVINST node, DEVINST* child)
{
    // Returns the first child in creation order. A childless node fails just as an unknown node
    // does.
    if (!WithinLimit() || node >= m_nodes.size() || m_nodes[node].Children.empty())
        return CR_NO_SUCH_DEVNODE;
    *child = m_nodes[node].Children.front();
    return CR_SUCCESS;
}

CONFIGRET UsbTopologySim::SiblingNode(DEVINST node, DEVINST* sibling)
{
    if (!WithinLimit() || node == 0 || node >= m_nodes.size())
        return CR_NO_SUCH_DEVNODE;
    // The sibling is the next entry in the parent's child list, so the last child fails. The root
    // is refused outright, since it has no siblings.
    const auto& siblings = m_nodes[m_nodes[node].Parent].Children;
    auto it = std::find(siblings.begin(), siblings.end(), node);
    if (it == siblings.end() || ++it == siblings.end())
        return CR_NO_SUCH_DEVNODE;
    *sibling = *it;
    return CR_SUCCESS;
}

CONFIGRET UsbTopologySim::ParentNode(DEVINST node, DEVINST* parent)
{
    // The root's Parent field holds 0, but it is refused through ParentAnswers.
    if (!WithinLimit() || node >= m_nodes.size() || !m_nodes[node].ParentAnswers)
        return CR_NO_SUCH_DEVNODE;
    *parent = m_nodes[node].Parent;
    return CR_SUCCESS;
}

CONFIGRET UsbTopologySim::NodeProperty(DEVINST node, ULONG property, char* buffer, ULONG* length)
{
    if (!WithinLimit() || node >= m_nodes.size())
        return CR_NO_SUCH_DEVNODE;
    // Only the driver key and the description are known. Any other property, or one left empty,
    // gives CR_NO_SUCH_VALUE.
    const auto& value = property == CM_DRP_DRIVER       ? m_nodes[node].DriverKey
                        : property == CM_DRP_DEVICEDESC ? m_nodes[node].Description
                                                        : std::optional<std::string>();
    if (!value)
        return CR_NO_SUCH_VALUE;
    // The size includes the terminator. "root" needs 5, and a 4-byte buffer gets CR_BUFFER_SMALL
    // with *length set to 5.
    const ULONG needed = static_cast<ULONG>(value->size() + 1);
    if (needed > *length) {
        *length = needed;
        return CR_BUFFER_SMALL;
    }
    std::memcpy(buffer, value->c_str(), needed);
    *length = needed;
    return CR_SUCCESS;
}

CONFIGRET UsbTopologySim::NodeInstanceId(DEVINST node, char* buffer, ULONG length)
{
    if (!WithinLimit() || node >= m_nodes.size())
        return CR_NO_SUCH_DEVNODE;
    const auto& id = m_nodes[node].InstanceId;
    if (!id)
        return CR_NO_SUCH_VALUE;
    // Like the system: an identifier that fills the buffer exactly comes without terminator.
    if (id->size() > length)
        return CR_BUFFER_SMALL;
    // With a 12-character id, a 12-byte buffer receives the 12 characters and a 13-byte buffer
    // receives the terminator as well.
    std::memcpy(buffer, id->c_str(), std::min<size_t>(id->size() + 1, length));
    return CR_SUCCESS;
}

// A class is created on its first mention, so ClassDevices, FailClassSet and OpenClassSet each
// register an empty class that does not fail.
UsbTopologySim::ClassData& UsbTopologySim::ClassFor(const GUID& classGuid)
{
    for (ClassData& data : m_classes)
        if (SameGuid(data.Guid, classGuid))
            return data;
    m_classes.push_back(ClassData{classGuid, {}, false});
    return m_classes.back();
}

std::vector<SimClassDevice>& UsbTopologySim::ClassDevices(const GUID& classGuid)
{
    return ClassFor(classGuid).Devices;
}

void UsbTopologySim::FailClassSet(const GUID& classGuid) { ClassFor(classGuid).Fails = true; }

// SetsMade counts every successful open, while OpenSets counts those not closed yet.
HDEVINFO UsbTopologySim::OpenClassSet(const GUID& classGuid)
{
    if (ClassFor(classGuid).Fails)
        return INVALID_HANDLE_VALUE;
    HDEVINFO set = reinterpret_cast<HDEVINFO>(m_nextHandle += 4);
    m_sets[set] = classGuid;
    ++m_setsMade;
    return set;
}

BOOL UsbTopologySim::EnumDevice(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* device)
{
    auto it = m_sets.find(set);
    if (it == m_sets.end() || index >= ClassFor(it->second).Devices.size()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    // DevInst holds the device's index in the class list, not a tree node; DeviceProperty uses it
    // to find the device again.
    device->DevInst = index;
    return TRUE;
}

BOOL UsbTopologySim::DeviceProperty(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property,
                                    BYTE* buffer, DWORD size)
{
    auto it = m_sets.find(set);
    if (it == m_sets.end())
        return FALSE;
    // Each read on a known set is logged before the property is checked, so failed reads appear in
    // PropertyReads too.
    PropertyReads.push_back(SimPropertyRead{it->second, device->DevInst, property});
    const SimClassDevice& d = ClassFor(it->second).Devices.at(device->DevInst);
    const auto& value = property == SPDRP_LOCATION_PATHS ? d.LocationPaths
                        : property == SPDRP_HARDWAREID   ? d.HardwareIds
                                                         : std::nullopt;
    if (!value) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    const std::vector<uint8_t> bytes = MultiString(*value);
    // The buffer must hold the whole multi-string, and no required size is reported back. {L"A",
    // L"BC"} needs 12 bytes.
    if (bytes.size() > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, bytes.data(), bytes.size());
    return TRUE;
}

void UsbTopologySim::CloseClassSet(HDEVINFO set) { m_sets.erase(set); }

DWORD UsbTopologySim::HostFileName(wchar_t* buffer, DWORD size)
{
    // As the system does: a name that does not fit is cut and the full size is answered.
    const DWORD length = static_cast<DWORD>(HostFile.size());
    // With HostFile at 16 characters, size 17 copies all 16 plus the terminator and returns 16.
    // Size 16 copies 15 plus the terminator and returns 16.
    const DWORD copied = std::min(length, size - 1);
    wmemcpy(buffer, HostFile.c_str(), copied);
    buffer[copied] = L'\0';
    return length < size ? length : size;
}

void UsbTopologySim::DebugLine(const char* text) { DebugLines.push_back(text); }

// Wide lines are stored as UTF-8, next to the narrow ones, in call order.
void UsbTopologySim::DebugLineW(const wchar_t* text) { DebugLines.push_back(Narrow(text)); }

}  // namespace usbsim
