// Depth-first search of the configuration manager's device tree.
#include "DeviceTree.h"

#include <cstring>
#include <string.h>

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

// Next node in depth-first order: child, else sibling, else the nearest ancestor's sibling.
bool NextNode(PortwalkOs& os, DEVINST& node)
{
    DEVINST next = 0;
    if (os.ChildNode(node, &next) == CR_SUCCESS) {
        node = next;
        return true;
    }
    for (;;) {
        if (os.SiblingNode(node, &next) == CR_SUCCESS) {
            node = next;
            return true;
        }
        if (os.ParentNode(node, &next) != CR_SUCCESS)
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
    do {
        if (ReadNodeProperty(os, node, CM_DRP_DRIVER) &&
            _stricmp(DevnodeText, driverKey.c_str()) == 0) {
            bool read = wantInstanceId ? ReadInstanceId(os, node)
                                       : ReadNodeProperty(os, node, CM_DRP_DEVICEDESC);
            return read ? DevnodeText : nullptr;
        }
    } while (NextNode(os, node));
    return nullptr;
}

}  // namespace portwalk
