// The USB host-controller and hub driver requests and their byte layouts, as the drivers use them.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace portwalk {

// The shown code never decodes these codes, so use each as an opaque value. The two equal codes
// below are told apart only by which handle they are sent to.
constexpr DWORD IoctlGetHcdDriverKeyName = 0x220424;
constexpr DWORD IoctlGetRootHubName = 0x220408;          // on a host controller
constexpr DWORD IoctlGetNodeInformation = 0x220408;      // the same code on a hub
constexpr DWORD IoctlGetNodeConnectionInformationEx = 0x220448;
constexpr DWORD IoctlGetNodeConnectionInformation = 0x22040C;
constexpr DWORD IoctlGetDescriptorFromNodeConnection = 0x220410;
constexpr DWORD IoctlGetNodeConnectionName = 0x220414;

constexpr ULONG DeviceConnected = 1;
// These equal the bDescriptorType bytes. In UsbDescriptors.h, ConfigDescriptorValue 0x0200 and
// StringDescriptorValue 0x0300 put types 2 and 3 in the high byte of the request's wValue.
constexpr UCHAR ConfigurationDescriptorType = 2;
constexpr UCHAR StringDescriptorType = 3;
constexpr UCHAR InterfaceDescriptorType = 4;

#pragma pack(push, 1)

struct UsbDeviceDescriptor {
    UCHAR bLength;
    UCHAR bDescriptorType;
    USHORT bcdUSB;
    UCHAR bDeviceClass;
    UCHAR bDeviceSubClass;
    UCHAR bDeviceProtocol;
    UCHAR bMaxPacketSize0;
    USHORT idVendor;
    USHORT idProduct;
    USHORT bcdDevice;
    UCHAR iManufacturer;
    UCHAR iProduct;
    UCHAR iSerialNumber;
    UCHAR bNumConfigurations;
};
// Every struct here is read straight from driver answer bytes, so each size and offset is pinned.
// A change to a field or to the pack(1) block fails to compile rather than misreading the buffer.
static_assert(sizeof(UsbDeviceDescriptor) == 18);
static_assert(offsetof(UsbDeviceDescriptor, idVendor) == 8);
static_assert(offsetof(UsbDeviceDescriptor, iManufacturer) == 14);

struct UsbEndpointDescriptor {
    UCHAR bLength;
    UCHAR bDescriptorType;
    UCHAR bEndpointAddress;
    UCHAR bmAttributes;
    USHORT wMaxPacketSize;
    UCHAR bInterval;
};
// Under pack(1) wMaxPacketSize sits unaligned after four bytes, giving 7 bytes in all. UsbPipeInfo
// then adds a 4-byte ULONG with no padding: 7 + 4 = 11.
static_assert(sizeof(UsbEndpointDescriptor) == 7);

struct UsbPipeInfo {
    UsbEndpointDescriptor EndpointDescriptor;
    ULONG ScheduleOffset;
};
static_assert(sizeof(UsbPipeInfo) == 11);

struct UsbNodeConnectionInformationEx {
    ULONG ConnectionIndex;
    UsbDeviceDescriptor DeviceDescriptor;
    UCHAR CurrentConfigurationValue;
    UCHAR Speed;                     // 0 low, 1 full, 2 high
    BOOLEAN DeviceIsHub;
    USHORT DeviceAddress;
    ULONG NumberOfOpenPipes;
    ULONG ConnectionStatus;
};
// 4 (ConnectionIndex) + 18 (device descriptor) + 1 + 1 + 1 + 2 (DeviceAddress) + 4 + 4 = 35, with
// Speed at 4 + 18 + 1 = 23 and ConnectionStatus at 35 - 4 = 31.
static_assert(sizeof(UsbNodeConnectionInformationEx) == 35);
static_assert(offsetof(UsbNodeConnectionInformationEx, Speed) == 23);
static_assert(offsetof(UsbNodeConnectionInformationEx, ConnectionStatus) == 31);

// The older answer: LowSpeed where the extended one has Speed.
struct UsbNodeConnectionInformation {
    ULONG ConnectionIndex;
    UsbDeviceDescriptor DeviceDescriptor;
    UCHAR CurrentConfigurationValue;
    BOOLEAN LowSpeed;
    BOOLEAN DeviceIsHub;
    USHORT DeviceAddress;
    ULONG NumberOfOpenPipes;
    ULONG ConnectionStatus;
};
// LowSpeed and Speed are each one byte at the same offset, so the older answer keeps the extended
// answer's 35-byte layout.
static_assert(sizeof(UsbNodeConnectionInformation) == 35);

// The buffer has room for at most this many pipe entries: 35 + 30 * 11 = 365 bytes, which both
// asserts below pin.
constexpr int ConnectionPipeRoom = 30;

// The connection buffer of one port: the answer header and room for its open pipes.
struct ConnectionInformation {
    UsbNodeConnectionInformationEx Info;
    UsbPipeInfo PipeList[ConnectionPipeRoom];
};
static_assert(sizeof(ConnectionInformation) == 365);

struct OlderConnectionInformation {
    UsbNodeConnectionInformation Info;
    UsbPipeInfo PipeList[ConnectionPipeRoom];
};
static_assert(sizeof(OlderConnectionInformation) == 365);

struct UsbHubDescriptor {
    UCHAR bDescriptorLength;
    UCHAR bDescriptorType;
    UCHAR bNumberOfPorts;
    USHORT wHubCharacteristics;
    UCHAR bPowerOnToPowerGood;
    UCHAR bHubControlCurrent;
    UCHAR bRemoveAndPowerMask[64];
};
// 2 + 1 + 2 + 1 + 1 header bytes plus the 64-byte mask: 7 + 64 = 71.
static_assert(sizeof(UsbHubDescriptor) == 71);

struct UsbNodeInformation {
    ULONG NodeType;                  // 0 hub, 1 composite parent
    UsbHubDescriptor HubDescriptor;
    BOOLEAN HubIsBusPowered;
};
static_assert(sizeof(UsbNodeInformation) == 76);
// The 4-byte NodeType puts the hub descriptor at offset 4, so its bNumberOfPorts lands at 4 + 2 =
// 6, and 4 + 71 + 1 = 76.
static_assert(offsetof(UsbNodeInformation, HubDescriptor.bNumberOfPorts) == 6);

struct UsbDescriptorRequest {
    ULONG ConnectionIndex;
    UCHAR bmRequest;
    UCHAR bRequest;
    // The descriptor type is in the high byte and the index in the low byte, e.g. 0x0300 | index
    // for a string.
    USHORT wValue;
    // For a string request this is the language, one of the USHORT language values
    // RequestStringsForIndex is given.
    USHORT wIndex;
    USHORT wLength;
};
// 4 + 1 + 1 + 2 + 2 + 2 = 12. As RequestConfigDescriptor's comment says, the descriptor answer
// comes back after this header in the same buffer.
static_assert(sizeof(UsbDescriptorRequest) == 12);

struct UsbConfigurationDescriptor {
    UCHAR bLength;
    UCHAR bDescriptorType;
    // This is the byte length of the whole configuration set with its interface and endpoint
    // descriptors, not just these 9 bytes.
    USHORT wTotalLength;
    UCHAR bNumInterfaces;
    UCHAR bConfigurationValue;
    UCHAR iConfiguration;
    UCHAR bmAttributes;
    UCHAR MaxPower;
};
static_assert(sizeof(UsbConfigurationDescriptor) == 9);

struct UsbInterfaceDescriptor {
    UCHAR bLength;
    UCHAR bDescriptorType;
    UCHAR bInterfaceNumber;
    UCHAR bAlternateSetting;
    UCHAR bNumEndpoints;
    UCHAR bInterfaceClass;
    UCHAR bInterfaceSubClass;
    UCHAR bInterfaceProtocol;
    UCHAR iInterface;
};
static_assert(sizeof(UsbInterfaceDescriptor) == 9);

// Headers of the two-step name answers; the UTF-16 name follows.
struct UsbHcdDriverKeyName {
    ULONG ActualLength;
    WCHAR DriverKeyName[1];
};
static_assert(sizeof(UsbHcdDriverKeyName) == 6);

struct UsbRootHubName {
    ULONG ActualLength;
    WCHAR RootHubName[1];
};
static_assert(sizeof(UsbRootHubName) == 6);

struct UsbNodeConnectionName {
    ULONG ConnectionIndex;
    ULONG ActualLength;
    WCHAR NodeName[1];
};
// The connection index comes first, so the name starts at offset 8; the one placeholder WCHAR
// makes the size 10.
static_assert(sizeof(UsbNodeConnectionName) == 10);

#pragma pack(pop)

}  // namespace portwalk
