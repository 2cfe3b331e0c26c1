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

inline bool IsMouseMessage(UINT msg) { return msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST; }
