// Names asked of the USB drivers: a controller's driver key, its root hub, a hub on a port.
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>

#include "PortwalkOs.h"

namespace portwalk {

std::optional<std::string> QueryHcdDriverKey(PortwalkOs& os, HANDLE controller);
std::optional<std::string> QueryRootHubName(PortwalkOs& os, HANDLE controller);
std::optional<std::string> QueryPortHubName(PortwalkOs& os, HANDLE hub, ULONG port);

// An ANSI copy of exactly `length` UTF-16 units.
std::string WideToAnsiCopy(const wchar_t* text, size_t length);

}  // namespace portwalk
