// The search of the device tree for a controller's node by its driver key.
#pragma once

#include <string>

#include "PortwalkOs.h"

namespace portwalk {

constexpr ULONG DevnodeTextSize = 200;

// Every search writes its result here, over the previous one.
extern char DevnodeText[DevnodeTextSize];

// The node's instance identifier (or its description) in DevnodeText, or nullptr; nullptr
// also where the tree's answers loop.
const char* FindDevnodeByDriverKey(PortwalkOs& os, const std::string& driverKey,
                                   bool wantInstanceId);

}  // namespace portwalk
