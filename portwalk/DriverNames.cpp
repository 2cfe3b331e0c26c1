// Two-step name requests: a fixed header reports ActualLength, then a buffer of that size.
#include "DriverNames.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "UsbDriverTypes.h"

namespace portwalk {
namespace {

// A name longer than this is a broken answer, not a name.
constexpr ULONG MaxNameAnswer = 64 * 1024;

// Describes one of the three name requests: where ActualLength and the name sit in its structure
// and whether it sends input.
struct NameRequest {
    DWORD code;
    DWORD headerSize;        // also the size of the first request
    DWORD lengthOffset;      // of ActualLength
    DWORD nameOffset;
    bool sendsInput;         // the root hub name request is output only
    ULONG connectionIndex;   // written first when the request carries one
    bool hasConnectionIndex;
};

ULONG ReadUlong(const std::vector<uint8_t>& bytes, DWORD offset)
{
    ULONG value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

bool Send(PortwalkOs& os, HANDLE device, const NameRequest& request, std::vector<uint8_t>& buffer,
          DWORD& returned)
{
    // Zeroed before each send, so no bytes of an earlier answer remain in the buffer.
    std::fill(buffer.begin(), buffer.end(), 0);
    if (request.hasConnectionIndex)
        std::memcpy(buffer.data(), &request.connectionIndex, sizeof(ULONG));
    const DWORD size = static_cast<DWORD>(buffer.size());
    returned = 0;
    // An output-only request passes no input buffer and an input size of 0.
    return os.IoControl(device, request.code, request.sendsInput ? buffer.data() : nullptr,
                        request.sendsInput ? size : 0, buffer.data(), size, &returned) != FALSE;
}

std::optional<std::string> QueryName(PortwalkOs& os, HANDLE device, const NameRequest& request)
{
    std::vector<uint8_t> header(request.headerSize);
    DWORD returned = 0;
    // The header answer must reach through the four bytes of ActualLength, or that field cannot be
    // read.
    if (!Send(os, device, request, header, returned) || returned < request.lengthOffset + 4)
        return std::nullopt;
    const ULONG actualLength = ReadUlong(header, request.lengthOffset);
    // ActualLength is the size of the whole structure; an answer no larger than the header, or
    // above 64 KiB, is taken as no name.
    if (actualLength <= request.headerSize || actualLength > MaxNameAnswer)
        return std::nullopt;

    std::vector<uint8_t> answer(actualLength);
    if (!Send(os, device, request, answer, returned) || returned <= request.nameOffset)
        return std::nullopt;
    // The name's length comes from the bytes we hold, never from a terminator the driver owes us.
    size_t units = (std::min<DWORD>(returned, actualLength) - request.nameOffset) / sizeof(wchar_t);
    std::vector<wchar_t> name(units);
    std::memcpy(name.data(), answer.data() + request.nameOffset, units * sizeof(wchar_t));
    // The name stops at the first terminator; without one, all units held are used.
    for (size_t i = 0; i < units; ++i) {
        if (name[i] == L'\0') {
            units = i;
            break;
        }
    }
    if (units == 0)
        return std::nullopt;
    return WideToAnsiCopy(name.data(), units);
}

}  // namespace

std::string WideToAnsiCopy(const wchar_t* text, size_t length)
{
    // The explicit length means no terminator is read or written, and a zero size from the first
    // conversion call gives an empty string.
    if (length == 0)
        return {};
    const int units = static_cast<int>(length);
    const int size = WideCharToMultiByte(CP_ACP, 0, text, units, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string ansi(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, units, ansi.data(), size, nullptr, nullptr);
    return ansi;
}

std::optional<std::string> QueryHcdDriverKey(PortwalkOs& os, HANDLE controller)
{
    // ActualLength is at offset 0 here, and the zeroed header is sent as input.
    return QueryName(os, controller, {IoctlGetHcdDriverKeyName, sizeof(UsbHcdDriverKeyName), 0,
                                      offsetof(UsbHcdDriverKeyName, DriverKeyName), true, 0, false});
}

std::optional<std::string> QueryRootHubName(PortwalkOs& os, HANDLE controller)
{
    // The root hub request sends no input.
    return QueryName(os, controller, {IoctlGetRootHubName, sizeof(UsbRootHubName), 0,
                                      offsetof(UsbRootHubName, RootHubName), false, 0, false});
}

std::optional<std::string> QueryPortHubName(PortwalkOs& os, HANDLE hub, ULONG port)
{
    // This request carries the port in its first field, so ActualLength sits after it.
    return QueryName(os, hub, {IoctlGetNodeConnectionName, sizeof(UsbNodeConnectionName),
                               offsetof(UsbNodeConnectionName, ActualLength),
                               offsetof(UsbNodeConnectionName, NodeName), true, port, true});
}

}  // namespace portwalk
