// Descriptor requests on a hub port, with the checks that keep a broken answer out.
#include "UsbDescriptors.h"

#include <algorithm>
#include <cstring>

namespace portwalk {
namespace {

// Each request buffer begins with this header, with the descriptor bytes after it; the returned
// counts include the header.
constexpr DWORD HeaderSize = sizeof(UsbDescriptorRequest);

// The header is written to the front of buffer, which serves as both input and output. wLength
// asks for every byte after the header, so a buffer of HeaderSize + 32 bytes requests 32.
bool RequestDescriptor(PortwalkOs& os, HANDLE hub, ULONG port, USHORT value, USHORT index,
                       std::vector<uint8_t>& buffer, DWORD& returned)
{
    UsbDescriptorRequest request = {};
    request.ConnectionIndex = port;
    request.wValue = value;
    request.wIndex = index;
    request.wLength = static_cast<USHORT>(buffer.size() - HeaderSize);
    std::memcpy(buffer.data(), &request, HeaderSize);
    const DWORD size = static_cast<DWORD>(buffer.size());
    returned = 0;
    return os.IoControl(hub, IoctlGetDescriptorFromNodeConnection, buffer.data(), size,
                        buffer.data(), size, &returned) != FALSE;
}

// Copied rather than cast, so the bytes need no alignment for the structure.
USHORT TotalLength(const uint8_t* configData)
{
    UsbConfigurationDescriptor head;
    std::memcpy(&head, configData, sizeof head);
    return head.wTotalLength;
}

// Non-zero string indexes of configuration and interface descriptors, in set order. The walk
// stops at a descriptor of a wrong size or of length 0, so a broken set cannot loop it.
std::vector<UCHAR> ConfigStringIndexes(const ConfigDescriptor& config)
{
    std::vector<UCHAR> indexes;
    // A set too short to hold even the configuration descriptor yields no indexes.
    if (config.size() < HeaderSize + sizeof(UsbConfigurationDescriptor))
        return indexes;
    const uint8_t* data = config.data() + HeaderSize;
    // Never past the bytes held, whatever the set claims.
    const size_t total = std::min<size_t>(TotalLength(data), config.size() - HeaderSize);
    size_t offset = 0;
    // Stops when two bytes or fewer remain; offset never passes total, because a descriptor
    // running past it ends the walk first.
    while (total - offset > 2) {
        const UCHAR length = data[offset];
        const UCHAR type = data[offset + 1];
        // For example, with total 20, a descriptor at offset 15 claiming length 8 would end at 23,
        // so the walk stops there.
        if (length == 0 || offset + length > total)
            break;
        if (type == ConfigurationDescriptorType) {
            if (length != sizeof(UsbConfigurationDescriptor))
                break;
            if (UCHAR i = data[offset + offsetof(UsbConfigurationDescriptor, iConfiguration)])
                indexes.push_back(i);
        } else if (type == InterfaceDescriptorType) {
            if (length != sizeof(UsbInterfaceDescriptor) && length != 11)
                break;
            if (UCHAR i = data[offset + offsetof(UsbInterfaceDescriptor, iInterface)])
                indexes.push_back(i);
        }
        // Descriptors of other types are stepped over by their own length without further checks.
        offset += length;
    }
    return indexes;
}

}  // namespace

ConfigDescriptor RequestConfigDescriptor(PortwalkOs& os, HANDLE hub, ULONG port)
{
    // The first request fetches only the configuration descriptor to learn wTotalLength; the
    // second fetches the whole set at that length.
    std::vector<uint8_t> head(HeaderSize + sizeof(UsbConfigurationDescriptor));
    DWORD returned = 0;
    // A short answer counts as a failure, so a partial descriptor never reaches TotalLength.
    if (!RequestDescriptor(os, hub, port, ConfigDescriptorValue, 0, head, returned) ||
        returned != head.size())
        return {};
    const USHORT totalLength = TotalLength(head.data() + HeaderSize);
    // A total smaller than the descriptor itself cannot hold it, so the result is empty.
    if (totalLength < sizeof(UsbConfigurationDescriptor))
        return {};

    // For wTotalLength 32 the buffer is HeaderSize + 32 bytes, and the answer must fill it
    // exactly.
    ConfigDescriptor whole(HeaderSize + totalLength);
    if (!RequestDescriptor(os, hub, port, ConfigDescriptorValue, 0, whole, returned) ||
        returned != whole.size())
        return {};
    return whole;
}

bool HasStringDescriptors(const UsbDeviceDescriptor& device, const ConfigDescriptor& config)
{
    // Any device-level string index is enough; the configuration set is parsed only when all three
    // are 0.
    if (device.iManufacturer || device.iProduct || device.iSerialNumber)
        return true;
    return !ConfigStringIndexes(config).empty();
}

StringDescriptorList RequestAllStringDescriptors(PortwalkOs& os, HANDLE hub, ULONG port,
                                                 const UsbDeviceDescriptor& device,
                                                 const ConfigDescriptor& config)
{
    StringDescriptorList list;
    // Index 0 with language 0 asks for the language table; without the table, no string is
    // requested at all.
    auto languageTable = RequestStringDescriptor(os, hub, port, 0, 0);
    if (!languageTable)
        return list;
    // The table passed the checks in RequestStringDescriptor, so it has at least 2 bytes and an
    // even length; bLength 6 gives (6 - 2) / 2 = 2 language ids.
    std::vector<USHORT> languages((languageTable->Bytes.size() - 2) / 2);
    std::memcpy(languages.data(), languageTable->Bytes.data() + 2, languages.size() * 2);
    // The language table is always the first node of a non-empty list.
    list.push_back(std::move(*languageTable));

    // Index 0 is the language table itself, not a string of the device.
    for (UCHAR index : {device.iManufacturer, device.iProduct, device.iSerialNumber})
        if (index)
            RequestStringsForIndex(os, hub, port, index, languages, list);
    // Each index is requested in every language, and an index named twice is requested and listed
    // twice.
    for (UCHAR index : ConfigStringIndexes(config))
        RequestStringsForIndex(os, hub, port, index, languages, list);
    return list;
}

void RequestStringsForIndex(PortwalkOs& os, HANDLE hub, ULONG port, UCHAR index,
                            const std::vector<USHORT>& languages, StringDescriptorList& list)
{
    for (USHORT language : languages)
        if (auto node = RequestStringDescriptor(os, hub, port, index, language))
            list.push_back(std::move(*node));
}

std::optional<StringDescriptorNode> RequestStringDescriptor(PortwalkOs& os, HANDLE hub, ULONG port,
                                                            UCHAR index, USHORT language)
{
    std::vector<uint8_t> buffer(HeaderSize + StringRequestLength);
    DWORD returned = 0;
    if (!RequestDescriptor(os, hub, port, StringDescriptorValue | index, language, buffer, returned))
        return std::nullopt;
    // returned includes the header, so at least the descriptor's length and type bytes must have
    // arrived.
    if (returned < HeaderSize + 2 || returned > buffer.size())
        return std::nullopt;
    const UCHAR length = buffer[HeaderSize];
    const UCHAR type = buffer[HeaderSize + 1];
    // bLength must equal the bytes received and be even: with returned = HeaderSize + 10, bLength
    // 10 passes and bLength 12 fails.
    if (type != StringDescriptorType || length != returned - HeaderSize || length % 2 != 0)
        return std::nullopt;

    StringDescriptorNode node;
    node.DescriptorIndex = index;
    node.LanguageId = language;
    // Only bLength bytes are kept, without the request header.
    node.Bytes.assign(buffer.begin() + HeaderSize, buffer.begin() + HeaderSize + length);
    return node;
}

}  // namespace portwalk
