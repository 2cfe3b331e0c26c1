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

// Every visible message box of processId now on screen that is not in answered yet and shows a
// caption or a text: read, then closed with a posted OK and added to answered (the box may take
// a while to go). Boxes with the caption leaveCaption (when not empty) are left to the process.
std::vector<MessageBoxSeen> CloseMessageBoxes(DWORD processId, std::vector<HWND>& answered,
                                              const std::wstring& leaveCaption = {});

}  // namespace testsupport
