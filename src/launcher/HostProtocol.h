// The records, codes and call types shared by address with the hosted application library.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// On i386 the idle function and the message hook take their arguments in EAX, EDX and ECX.
// GCC's fastcall would use ECX first, so it must never be used here. x86_64 has one convention.
#if defined(__i386__)
#define HOST_REGISTER_CALL __attribute__((regparm(3)))
#else
#define HOST_REGISTER_CALL
#endif

struct AppInfo;   // the application's description, filled by the loader
struct AppWindows;
struct ItemList;
struct MessageHook;

using AppCommandFunc = int32_t(__stdcall*)(uint32_t code, void* data);
using HostCallbackFunc = int32_t(__stdcall*)(uint32_t code, void* data);
typedef void(HOST_REGISTER_CALL* AppIdleFunc)(int32_t zero);
// handled is a byte: a library may store any non-zero value, which a C++ bool could not hold
typedef void(HOST_REGISTER_CALL* AppHookFunc)(void* data, MSG* msg, unsigned char* handled);

// Commands the launcher sends through Command.
constexpr uint32_t CommandStartupValue = 0x20015;   // &_AppData::StartupValue
constexpr uint32_t CommandAppData = 0x20010;        // &_AppData
constexpr uint32_t CommandBuffer20006 = 0x20006;    // &_AppData::Buffer20006
constexpr uint32_t CommandItemList = 0x20008;       // &_AppData::ItemList, once or twice
constexpr uint32_t CommandBuffer2000b = 0x2000b;    // &_AppData::Buffer2000b
constexpr uint32_t CommandIdleProc = 0x2000d;       // &_AppData::IdleProc
constexpr uint32_t CommandMessageHook = 0x20009;    // &_AppData::MessageHook
constexpr uint32_t CommandStart = 0x20002;          // HostInfo*
constexpr uint32_t CommandMinimize = 0x20016;       // NULL
constexpr uint32_t CommandRestore = 0x20017;        // NULL
constexpr uint32_t CommandStop = 0x20003;           // StopInfo*

// Requests the library makes through the host callback.
constexpr uint32_t RequestStatus = 0x10005;         // StatusInfo*
constexpr uint32_t RequestShowMask = 0x10007;
constexpr uint32_t RequestHideMask = 0x10008;
constexpr uint32_t RequestWindowSize = 0x10009;     // RECT*
constexpr uint32_t RequestBackground = 0x10018;     // BackgroundInfo*

constexpr uintptr_t MessageHookMinCode = 0x10000;   // a hook below this address is not set
constexpr size_t Buffer20006Size = 3344;
constexpr size_t Buffer2000bSize = 36228;
constexpr size_t ItemListItemSize = 20;

// The records keep natural alignment: on i386 every field is 32 bits, so that is the byte layout
// the library expects (asserted below); on x86_64 pointers and handles stay aligned.

struct _AppData {
    int32_t LayoutMode;
    int32_t StartupValue;
    int32_t Started;
    int32_t Enabled;
    AppCommandFunc Command;
    HMODULE Module;
    AppWindows* Windows;
    AppInfo* Info;
    void* Buffer20006;
    struct ItemList* ItemList;
    struct MessageHook* MessageHook;
    void* Buffer2000b;
    AppIdleFunc IdleProc;
};

struct HostInfo {
    void* Application;   // opaque to the library
    HWND HostWindow;
    HostCallbackFunc Callback;
    AppWindows* Windows;   // out: the library's window list
};

struct AppWindow {
    uint32_t Reserved0;
    HWND Handle;
    int32_t Width;
    int32_t Height;
    uint32_t Reserved16;
};

struct AppWindows {
    uint32_t Count;
    AppWindow* Items;
};

struct ItemList {
    uint32_t Count;
    void* Items;   // Count items of ItemListItemSize bytes
};

struct MessageHook {   // a method pointer: Data is the object the hook runs on
    AppHookFunc Code;
    void* Data;
};

struct StopInfo {
    uint32_t AppID;
    uint32_t Reserved4;
    uint32_t Reserved8;
};

struct StatusInfo {
    int32_t State;
    wchar_t Text[1];   // zero-terminated, as long as it needs
};

struct BackgroundInfo {
    int32_t Width;
    int32_t Height;
    HBITMAP Bitmap;   // out: belongs to the library
};

#if defined(__i386__)
static_assert(sizeof(_AppData) == 52);
static_assert(offsetof(_AppData, LayoutMode) == 0);
static_assert(offsetof(_AppData, StartupValue) == 4);
static_assert(offsetof(_AppData, Started) == 8);
static_assert(offsetof(_AppData, Enabled) == 12);
static_assert(offsetof(_AppData, Command) == 16);
static_assert(offsetof(_AppData, Module) == 20);
static_assert(offsetof(_AppData, Windows) == 24);
static_assert(offsetof(_AppData, Info) == 28);
static_assert(offsetof(_AppData, Buffer20006) == 32);
static_assert(offsetof(_AppData, ItemList) == 36);
static_assert(offsetof(_AppData, MessageHook) == 40);
static_assert(offsetof(_AppData, Buffer2000b) == 44);
static_assert(offsetof(_AppData, IdleProc) == 48);

static_assert(sizeof(HostInfo) == 16);
static_assert(offsetof(HostInfo, Application) == 0);
static_assert(offsetof(HostInfo, HostWindow) == 4);
static_assert(offsetof(HostInfo, Callback) == 8);
static_assert(offsetof(HostInfo, Windows) == 12);

static_assert(sizeof(AppWindow) == 20);
static_assert(offsetof(AppWindow, Reserved0) == 0);
static_assert(offsetof(AppWindow, Handle) == 4);
static_assert(offsetof(AppWindow, Width) == 8);
static_assert(offsetof(AppWindow, Height) == 12);
static_assert(offsetof(AppWindow, Reserved16) == 16);

static_assert(sizeof(AppWindows) == 8);
static_assert(offsetof(AppWindows, Count) == 0);
static_assert(offsetof(AppWindows, Items) == 4);

static_assert(sizeof(ItemList) == 8);
static_assert(offsetof(ItemList, Count) == 0);
static_assert(offsetof(ItemList, Items) == 4);

static_assert(sizeof(MessageHook) == 8);
static_assert(offsetof(MessageHook, Code) == 0);
static_assert(offsetof(MessageHook, Data) == 4);

static_assert(sizeof(StopInfo) == 12);
static_assert(offsetof(StopInfo, AppID) == 0);
static_assert(offsetof(StopInfo, Reserved4) == 4);
static_assert(offsetof(StopInfo, Reserved8) == 8);

static_assert(offsetof(StatusInfo, State) == 0);
static_assert(offsetof(StatusInfo, Text) == 4);

static_assert(sizeof(BackgroundInfo) == 12);
static_assert(offsetof(BackgroundInfo, Width) == 0);
static_assert(offsetof(BackgroundInfo, Height) == 4);
static_assert(offsetof(BackgroundInfo, Bitmap) == 8);

static_assert(sizeof(RECT) == 16);
#endif

// The widths the protocol fixes hold on both architectures.
static_assert(sizeof(wchar_t) == 2);
static_assert(sizeof(AppWindow::Width) == 4 && sizeof(AppWindows::Count) == 4);
static_assert(sizeof(ItemList::Count) == 4 && sizeof(StopInfo) == 12);
