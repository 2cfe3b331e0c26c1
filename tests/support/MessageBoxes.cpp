// Message boxes are dialogs of class "#32770"; their text is the static that is not the icon.
#include "MessageBoxes.h"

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

BOOL CALLBACK FindText(HWND child, LPARAM param)
{
    wchar_t className[16] = {};
    GetClassNameW(child, className, 16);
    if (_wcsicmp(className, L"Static") != 0) return TRUE;
    if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) return TRUE;
    int length = GetWindowTextLengthW(child);
    std::wstring text(length + 1, L'\0');
    text.resize(GetWindowTextW(child, text.data(), length + 1));
    if (text.empty()) return TRUE;
    *reinterpret_cast<std::wstring*>(param) = text;
    return FALSE;
}

std::wstring WindowText(HWND window)
{
    int length = GetWindowTextLengthW(window);
    std::wstring text(length + 1, L'\0');
    text.resize(GetWindowTextW(window, text.data(), length + 1));
    return text;
}

}  // namespace

std::vector<MessageBoxSeen> CloseMessageBoxes(DWORD processId)
{
    Search search{processId, {}};
    EnumWindows(CollectBox, reinterpret_cast<LPARAM>(&search));
    std::vector<MessageBoxSeen> seen;
    for (HWND box : search.boxes) {
        MessageBoxSeen entry{WindowText(box), {}};
        EnumChildWindows(box, FindText, reinterpret_cast<LPARAM>(&entry.text));
        seen.push_back(entry);
        // A posted OK, not a sent one: the box's thread may be busy, and this must not block.
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        ShowWindow(box, SW_HIDE);   // not found again while the close is on its way
    }
    return seen;
}

}  // namespace testsupport
