// The seam's real side: the system's device, setup and configuration-manager calls.
#pragma once

#include "PortwalkOs.h"

namespace portwalk {

// Each override forwards to one system call, or to a short sequence of them for
// HostControllerPaths. The class holds no fields, so one instance can serve a whole scan.
class RealPortwalkOs : public PortwalkOs {
public:
    HANDLE OpenDevice(const char* path) override;
    BOOL IoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                   DWORD* returned) override;
    void CloseDevice(HANDLE device) override;
    // Appends the device path of each present host-controller interface; returns false only when
    // the interface set cannot be opened.
    bool HostControllerPaths(std::vector<std::string>& paths) override;
    CONFIGRET LocateRootNode(DEVINST* root) override;
    CONFIGRET ChildNode(DEVINST node, DEVINST* child) override;
    CONFIGRET SiblingNode(DEVINST node, DEVINST* sibling) override;
    CONFIGRET ParentNode(DEVINST node, DEVINST* parent) override;
    // length is in and out: the buffer size on entry, and the bytes needed or written on return.
    CONFIGRET NodeProperty(DEVINST node, ULONG property, char* buffer, ULONG* length) override;
    CONFIGRET NodeInstanceId(DEVINST node, char* buffer, ULONG length) override;
    // The returned set lists present devices of the setup class, not interfaces, and must be
    // passed to CloseClassSet.
    HDEVINFO OpenClassSet(const GUID& classGuid) override;
    BOOL EnumDevice(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* device) override;
    BOOL DeviceProperty(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property, BYTE* buffer,
                        DWORD size) override;
    void CloseClassSet(HDEVINFO set) override;
    DWORD HostFileName(wchar_t* buffer, DWORD size) override;
    void DebugLine(const char* text) override;
    void DebugLineW(const wchar_t* text) override;
};

}  // namespace portwalk
