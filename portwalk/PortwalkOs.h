// The one door of the library to Windows: raw calls only, each with its own failure signal.
#pragma once

#include <windows.h>
#include <cfgmgr32.h>
#include <setupapi.h>

#include <string>
#include <vector>

namespace portwalk {

struct PortwalkOs {
    virtual ~PortwalkOs() = default;

    // Devices opened by name with write access and write sharing.
    virtual HANDLE OpenDevice(const char* path) = 0;   // INVALID_HANDLE_VALUE on failure
    virtual BOOL IoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out,
                           DWORD outSize, DWORD* returned) = 0;
    virtual void CloseDevice(HANDLE device) = 0;

    // Device paths of the present host-controller interfaces; false when the set cannot be made.
    virtual bool HostControllerPaths(std::vector<std::string>& paths) = 0;

    // The configuration manager's device tree.
    virtual CONFIGRET LocateRootNode(DEVINST* root) = 0;
    virtual CONFIGRET ChildNode(DEVINST node, DEVINST* child) = 0;
    virtual CONFIGRET SiblingNode(DEVINST node, DEVINST* sibling) = 0;
    virtual CONFIGRET ParentNode(DEVINST node, DEVINST* parent) = 0;
    // CM_DRP_DRIVER or CM_DRP_DEVICEDESC as ANSI text; *length is in and out.
    virtual CONFIGRET NodeProperty(DEVINST node, ULONG property, char* buffer, ULONG* length) = 0;
    virtual CONFIGRET NodeInstanceId(DEVINST node, char* buffer, ULONG length) = 0;

    // Present devices of a setup class.
    virtual HDEVINFO OpenClassSet(const GUID& classGuid) = 0;  // INVALID_HANDLE_VALUE on failure
    virtual BOOL EnumDevice(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* device) = 0;
    virtual BOOL DeviceProperty(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property,
                                BYTE* buffer, DWORD size) = 0;
    virtual void CloseClassSet(HDEVINFO set) = 0;

    // Full file name of the host process's executable; 0 on failure, size when cut.
    virtual DWORD HostFileName(wchar_t* buffer, DWORD size) = 0;

    virtual void DebugLine(const char* text) = 0;      // one OutputDebugStringA call
    virtual void DebugLineW(const wchar_t* text) = 0;  // one OutputDebugStringW call
};

// Closes a device through the seam that opened it.
class DeviceHandle {
public:
    DeviceHandle(PortwalkOs& os, HANDLE handle) : m_os(os), m_handle(handle) {}
    ~DeviceHandle() { if (IsOpen()) m_os.CloseDevice(m_handle); }
    DeviceHandle(const DeviceHandle&) = delete;
    DeviceHandle& operator=(const DeviceHandle&) = delete;

    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_handle; }

private:
    PortwalkOs& m_os;
    HANDLE m_handle;
};

// Releases a device set through the seam that made it.
class ClassSet {
public:
    ClassSet(PortwalkOs& os, const GUID& classGuid) : m_os(os), m_set(os.OpenClassSet(classGuid)) {}
    ~ClassSet() { if (IsOpen()) m_os.CloseClassSet(m_set); }
    ClassSet(const ClassSet&) = delete;
    ClassSet& operator=(const ClassSet&) = delete;

    bool IsOpen() const { return m_set != INVALID_HANDLE_VALUE; }
    HDEVINFO Get() const { return m_set; }

private:
    PortwalkOs& m_os;
    HDEVINFO m_set;
};

}  // namespace portwalk
