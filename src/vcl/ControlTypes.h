// The enumerations, flag sets, creation parameters and event types of controls and forms.
#pragma once

#include <windows.h>

#include <string>

#include "vcl/Events.h"
#include "vcl/Messages.h"
#include "vcl/Set.h"

class TObject;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = Set<TShiftStateItem>;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

enum TAlignment : unsigned char { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout : unsigned char { tlTop, tlCenter, tlBottom };
enum TEllipsisPosition { epNone, epPathEllipsis, epEndEllipsis, epWordEllipsis };

enum TControlStyleItem {
    csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque, csDoubleClicks,
    csFixedWidth, csFixedHeight, csReplicatable, csNoStdEvents, csParentBackground
};
using TControlStyle = Set<TControlStyleItem>;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = Set<TBorderIcon>;

using TModalResult = int;
constexpr TModalResult mrNone = 0;

// What CreateWnd hands to CreateWindowExW; a derived CreateParams edits it.
struct TCreateParams {
    std::wstring Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    HWND WndParent = nullptr;
    void* Param = nullptr;
    UINT WindowClassStyle = 0;   // the class style of a newly registered window class
    std::wstring WinClassName;   // the control's class name unless changed
};

using TWndMethod = TClosure<void(TMessage& message)>;
using TMouseEvent = TClosure<void(TObject* sender, TMouseButton button, TShiftState shift,
                                  int x, int y)>;
using TMouseMoveEvent = TClosure<void(TObject* sender, TShiftState shift, int x, int y)>;
using TKeyEvent = TClosure<void(TObject* sender, WORD& key, TShiftState shift)>;
using TKeyPressEvent = TClosure<void(TObject* sender, wchar_t& key)>;
using TCloseEvent = TClosure<void(TObject* sender, TCloseAction& action)>;
using TIdleEvent = TClosure<void(TObject* sender, bool& done)>;
using TMessageEvent = TClosure<void(MSG& msg, bool& handled)>;

// The buttons and keys of a mouse message's WParam; Alt is not in it and is asked for.
TShiftState KeysToShiftState(WPARAM keys);
// The modifier keys as they are now, for key messages.
TShiftState KeyboardShiftState();
