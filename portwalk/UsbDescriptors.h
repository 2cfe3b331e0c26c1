// Configuration and string descriptors of the device on a hub port.
#pragma once

#include <optional>
#include <vector>

#include "PortwalkOs.h"
#include "ScanRecords.h"

namespace portwalk {

constexpr USHORT ConfigDescriptorValue = 0x0200;
constexpr USHORT StringDescriptorValue = 0x0300;
constexpr USHORT StringRequestLength = 255;

// The request header and the whole descriptor set, or empty when the answers do not add up.
ConfigDescriptor RequestConfigDescriptor(PortwalkOs& os, HANDLE hub, ULONG port);

bool HasStringDescriptors(const UsbDeviceDescriptor& device, const ConfigDescriptor& config);

// String descriptor 0 first, then every string of the device in every language; empty when none.
StringDescriptorList RequestAllStringDescriptors(PortwalkOs& os, HANDLE hub, ULONG port,
                                                 const UsbDeviceDescriptor& device,
                                                 const ConfigDescriptor& config);
void RequestStringsForIndex(PortwalkOs& os, HANDLE hub, ULONG port, UCHAR index,
                            const std::vector<USHORT>& languages, StringDescriptorList& list);
std::optional<StringDescriptorNode> RequestStringDescriptor(PortwalkOs& os, HANDLE hub, ULONG port,
                                                            UCHAR index, USHORT language);

}  // namespace portwalk
