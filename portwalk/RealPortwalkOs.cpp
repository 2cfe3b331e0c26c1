// The seam's real side: thin pass-throughs to the system.
#include "RealPortwalkOs.h"

#include <memory>

namespace portwalk {
namespace {

// The device interface class that HostControllerPaths both enumerates and details; it is passed by
// address to each SetupAPI call.
constexpr GUID HostControllerInterface = {0x3ABF6F2D, 0x71C4, 0x462A, {0x8A, 0x92, 0x1E, 0x68, 0x61, 0xE6, 0xAF, 0x27}};

// The interface set, released on every way out.
class InterfaceSet {
public:
    // Asks for present devices exposing that interface; a failed call leaves INVALID_HANDLE_VALUE,
    // which IsOpen reports and the destructor skips.
    InterfaceSet()
        : m_set(SetupDiGetClassDevsA(&HostControllerInterface, nullptr, nullptr,
                                     DIGCF_PRESENT | DIGCF_DEVICEINTERFACE)) {}
    ~InterfaceSet() { if (IsOpen()) SetupDiDestroyDeviceInfoList(m_set); }
    // Not copyable, so only one object ever destroys the list.
    InterfaceSet(const InterfaceSet&) = delete;
    InterfaceSet& operator=(const InterfaceSet&) = delete;
    bool IsOpen() const { return m_set != INVALID_HANDLE_VALUE; }
    HDEVINFO Get() const { return m_set; }

private:
    HDEVINFO m_set;
};

}  // namespace

// Opens an existing device for writing and lets others write too; on failure the system's
// INVALID_HANDLE_VALUE goes back to the caller.
HANDLE RealPortwalkOs::OpenDevice(const char* path)
{
    return CreateFileA(path, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

BOOL RealPortwalkOs::IoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out,
                               DWORD outSize, DWORD* returned)
{
    // No OVERLAPPED is passed, so the call returns only once the request completes.
    return DeviceIoControl(device, code, in, inSize, out, outSize, returned, nullptr);
}

void RealPortwalkOs::CloseDevice(HANDLE device) { CloseHandle(device); }

// Appends to paths without clearing it. Returns false only when the interface set cannot be
// opened, so zero controllers gives true with nothing added.
bool RealPortwalkOs::HostControllerPaths(std::vector<std::string>& paths)
{
    InterfaceSet set;
    if (!set.IsOpen())
        return false;
    // Enumeration ends at the first index the system rejects, which is normally once the set is
    // exhausted.
    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA data = {};
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInterfaces(set.Get(), nullptr, &HostControllerInterface, index,
                                         &data))
            break;
        DWORD size = 0;
        // This first call passes no buffer and only reports the required size; its failure is
        // expected and ignored.
        SetupDiGetDeviceInterfaceDetailA(set.Get(), &data, nullptr, 0, &size, nullptr);
        // A size too small to hold the detail structure skips this interface rather than
        // overrunning it.
        if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A))
            continue;
        // The buffer is zero-filled and lives only for this iteration; the path is copied into a
        // string before the buffer is freed.
        std::unique_ptr<BYTE[]> bytes(new BYTE[size]());
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(bytes.get());
        // cbSize must be the fixed structure size, not the buffer size, or the system rejects the
        // call; the path fills the bytes after it.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
        if (SetupDiGetDeviceInterfaceDetailA(set.Get(), &data, detail, size, nullptr, nullptr))
            paths.emplace_back(detail->DevicePath);
    }
    return true;
}

CONFIGRET RealPortwalkOs::LocateRootNode(DEVINST* root)
{
    return CM_Locate_DevNodeA(root, nullptr, CM_LOCATE_DEVNODE_NORMAL);
}

CONFIGRET RealPortwalkOs::ChildNode(DEVINST node, DEVINST* child)
{
    // The wrapper takes the node first while CM_Get_Child takes its output first, so the arguments
    // are reordered here, as in SiblingNode and ParentNode.
    return CM_Get_Child(child, node, 0);
}

CONFIGRET RealPortwalkOs::SiblingNode(DEVINST node, DEVINST* sibling)
{
    return CM_Get_Sibling(sibling, node, 0);
}

CONFIGRET RealPortwalkOs::ParentNode(DEVINST node, DEVINST* parent)
{
    return CM_Get_Parent(parent, node, 0);
}

CONFIGRET RealPortwalkOs::NodeProperty(DEVINST node, ULONG property, char* buffer, ULONG* length)
{
    // length is in and out: the buffer size on entry, and the bytes needed or written on return.
    // The property type is not asked for.
    return CM_Get_DevNode_Registry_PropertyA(node, property, nullptr, buffer, length, 0);
}

CONFIGRET RealPortwalkOs::NodeInstanceId(DEVINST node, char* buffer, ULONG length)
{
    return CM_Get_Device_IDA(node, buffer, length, 0);
}

HDEVINFO RealPortwalkOs::OpenClassSet(const GUID& classGuid)
{
    // Without DIGCF_DEVICEINTERFACE the GUID names a setup class, so the set lists present devices
    // of that class; the caller releases it with CloseClassSet.
    return SetupDiGetClassDevsW(&classGuid, nullptr, nullptr, DIGCF_PRESENT);
}

BOOL RealPortwalkOs::EnumDevice(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* device)
{
    return SetupDiEnumDeviceInfo(set, index, device);
}

BOOL RealPortwalkOs::DeviceProperty(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property,
                                    BYTE* buffer, DWORD size)
{
    // The required size is not reported back, so the caller must pass a buffer that is already
    // large enough.
    return SetupDiGetDeviceRegistryPropertyW(set, device, property, nullptr, buffer, size,
                                             nullptr);
}

void RealPortwalkOs::CloseClassSet(HDEVINFO set) { SetupDiDestroyDeviceInfoList(set); }

DWORD RealPortwalkOs::HostFileName(wchar_t* buffer, DWORD size)
{
    // A null module gives the running executable's own path; the return is the number of
    // characters copied, or 0 on failure.
    return GetModuleFileNameW(nullptr, buffer, size);
}

void RealPortwalkOs::DebugLine(const char* text) { OutputDebugStringA(text); }

void RealPortwalkOs::DebugLineW(const wchar_t* text) { OutputDebugStringW(text); }

}  // namespace portwalk
