// Depth-first search of the configuration manager's device tree.
#include "DeviceTree.h"

#include <cstring>
#include <string.h>
#include <unordered_set>

namespace portwalk {

char DevnodeText[DevnodeTextSize];

namespace {

// A read that filled the buffer without a terminator is no text.
bool IsTerminated(const char* text, size_t size) { return std::memchr(text, '\0', size) != nullptr; }

bool ReadNodeProperty(PortwalkOs& os, DEVINST node, ULONG property)
{
    std::memset(DevnodeText, 0, sizeof DevnodeText);
    ULONG length = DevnodeTextSize;   // in and out: reset for every read
    return os.NodeProperty(node, property, DevnodeText, &length) == CR_SUCCESS &&
           IsTerminated(DevnodeText, sizeof DevnodeText);
}

bool ReadInstanceId(PortwalkOs& os, DEVINST node)
{
    std::memset(DevnodeText, 0, sizeof DevnodeText);
    return os.NodeInstanceId(node, DevnodeText, DevnodeTextSize) == CR_SUCCESS &&
           IsTerminated(DevnodeText, sizeof DevnodeText);
}

// In a sound tree the search reaches each node once from above or beside and climbs back
// through it at most once; a node met again either way means the tree's answers loop.
struct VisitedNodes {
    std::unordered_set<DEVINST> Entered;
    std::unordered_set<DEVINST> Climbed;
};

// Next node in depth-first order: child, else sibling, else the nearest ancestor's sibling.
// False at the end of the tree and where it loops.
bool NextNode(PortwalkOs& os, DEVINST& node, VisitedNodes& visited)
{
    DEVINST next = 0;
    if (os.ChildNode(node, &next) == CR_SUCCESS) {
        node = next;
        return visited.Entered.insert(node).second;
    }
    for (;;) {
        if (os.SiblingNode(node, &next) == CR_SUCCESS) {
            node = next;
            return visited.Entered.insert(node).second;
        }
        if (os.ParentNode(node, &next) != CR_SUCCESS || !visited.Climbed.insert(next).second)
            return false;
        node = next;
    }
}

}  // namespace

const char* FindDevnodeByDriverKey(PortwalkOs& os, const std::string& driverKey,
                                   bool wantInstanceId)
{
    DEVINST node = 0;
    if (os.LocateRootNode(&node) != CR_SUCCESS)
        return nullptr;
    VisitedNodes visited;
    visited.Entered.insert(node);
    do {
        if (ReadNodeProperty(os, node, CM_DRP_DRIVER) &&
            _stricmp(DevnodeText, driverKey.c_str()) == 0) {
            bool read = wantInstanceId ? ReadInstanceId(os, node)
                                       : ReadNodeProperty(os, node, CM_DRP_DEVICEDESC);
            return read ? DevnodeText : nullptr;
        }
    } while (NextNode(os, node, visited));
    return nullptr;
}

}  // namespace portwalk
