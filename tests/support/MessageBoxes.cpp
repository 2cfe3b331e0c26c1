// Message boxes are dialogs of class "#32770"; their text is the static that is not the icon.
// Nothing here sends a message to the other process: its threads may be stopped (a debuggee
// at a debug event) or not pumping, and a sent message would then wait for ever.
#include "MessageBoxes.h"

#include <algorithm>

namespace testsupport {
namespace {

struct Search {
    DWORD processId;
    std::vector<HWND> boxes;
};

BOOL CALLBACK CollectBox(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<Search*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (owner == search->processId && IsWindowVisible(window) && wcscmp(className, L"#32770") == 0)
        search->boxes.push_back(window);
    return TRUE;
}

// Another process's window text comes from the system's copy (GetWindowTextLengthW would
// send a message).
std::wstring WindowText(HWND window)
{
    std::wstring text(4096, L'\0');
    text.resize(size_t(std::max(GetWindowTextW(window, text.data(), int(text.size())), 0)));
    return text;
}

BOOL CALLBACK FindText(HWND child, LPARAM param)
{
    wchar_t className[16] = {};
    GetClassNameW(child, className, 16);
    if (_wcsicmp(className, L"Static") != 0) return TRUE;
    if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) return TRUE;
    std::wstring text = WindowText(child);
    if (text.empty()) return TRUE;
    *reinterpret_cast<std::wstring*>(param) = text;
    return FALSE;
}

}  // namespace

std::vector<MessageBoxSeen> CloseMessageBoxes(DWORD processId, std::vector<HWND>& answered,
                                              const std::wstring& leaveCaption)
{
    Search search{processId, {}};
    EnumWindows(CollectBox, reinterpret_cast<LPARAM>(&search));
    std::vector<MessageBoxSeen> seen;
    for (HWND box : search.boxes) {
        if (std::find(answered.begin(), answered.end(), box) != answered.end())
            continue;
        MessageBoxSeen entry{WindowText(box), {}};
        if (!leaveCaption.empty() && entry.caption == leaveCaption)
            continue;
        EnumChildWindows(box, FindText, reinterpret_cast<LPARAM>(&entry.text));
        // Shown before its caption and text were set (a busy machine sees one now and then):
        // judged at a later look.
        if (entry.caption.empty() && entry.text.empty())
            continue;
        seen.push_back(entry);
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        answered.push_back(box);
    }
    return seen;
}

}  // namespace testsupport
