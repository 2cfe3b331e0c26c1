// The message record that window procedures, message maps and Perform pass around.
#pragma once

#include <windows.h>

struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

// Client coordinates packed in a mouse message's LParam; signed, so points left of or above
// the window (under capture) stay negative.
inline int MessageX(LPARAM lParam) { return short(LOWORD(lParam)); }
inline int MessageY(LPARAM lParam) { return short(HIWORD(lParam)); }
inline LPARAM PointToLParam(int x, int y) { return MAKELPARAM(WORD(short(x)), WORD(short(y))); }

// The class library's own messages.
constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_MOUSEENTER = CM_BASE + 19;   // to a graphic control: the pointer came over it
constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;   // to a graphic control: the pointer left it

inline bool IsMouseMessage(UINT msg) { return msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST; }
