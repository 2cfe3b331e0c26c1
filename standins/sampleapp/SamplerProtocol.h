// The host's records and codes as this library sees them, declared on its own so that a
// mistake in the launcher's declarations shows as a disagreement.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace sampler {

using HostCallback = int32_t(__stdcall*)(uint32_t code, void* data);

#if defined(__i386__)
#define SAMPLER_REGISTER_CALL __attribute__((regparm(3)))   // EAX, EDX, ECX
#else
#define SAMPLER_REGISTER_CALL
#endif
typedef void(SAMPLER_REGISTER_CALL* IdleFunc)(int32_t zero);
typedef void(SAMPLER_REGISTER_CALL* HookFunc)(void* self, MSG* msg, unsigned char* handled);

struct Window {
    uint32_t reserved0;
    HWND handle;
    int32_t width;
    int32_t height;
    uint32_t reserved16;
};

struct WindowList {
    uint32_t count;
    Window* items;
};

struct Items {
    uint32_t count;
    void* items;
};

struct Hook {
    HookFunc code;
    void* data;
};

struct Record {   // the launcher's record of this application, received with 0x20010
    int32_t layoutMode;
    int32_t startupValue;
    int32_t started;
    int32_t enabled;
    void* command;
    HMODULE module;
    WindowList* windows;
    void* info;
    void* buffer20006;
    Items* itemList;
    Hook* messageHook;
    void* buffer2000b;
    IdleFunc idleProc;
};

struct Host {
    void* application;
    HWND hostWindow;
    HostCallback callback;
    WindowList* windows;
};

struct Stop {
    uint32_t appId;
    uint32_t zero4;
    uint32_t zero8;
};

struct Background {
    int32_t width;
    int32_t height;
    HBITMAP bitmap;
};

#if defined(__i386__)
static_assert(sizeof(Record) == 52 && offsetof(Record, idleProc) == 48);
static_assert(offsetof(Record, itemList) == 36 && offsetof(Record, messageHook) == 40);
static_assert(sizeof(Host) == 16 && offsetof(Host, windows) == 12);
static_assert(sizeof(Window) == 20 && offsetof(Window, handle) == 4);
static_assert(sizeof(WindowList) == 8 && sizeof(Items) == 8 && sizeof(Hook) == 8);
static_assert(sizeof(Stop) == 12 && sizeof(Background) == 12);
#endif

constexpr size_t Buffer20006Size = 3344;
constexpr size_t Buffer2000bSize = 36228;
constexpr size_t ItemSize = 20;

}  // namespace sampler
