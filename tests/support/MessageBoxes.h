// Finds the message boxes another process shows and answers them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testsupport {

struct MessageBoxSeen {
    std::wstring caption;
    std::wstring text;
    bool operator==(const MessageBoxSeen&) const = default;
};

// Every visible message box of processId now on screen: read, then closed with OK.
std::vector<MessageBoxSeen> CloseMessageBoxes(DWORD processId);

}  // namespace testsupport
