// Move-only owners for the handles the library opens through its OS interface.
#pragma once

#include "FitcheckOs.h"

#include <utility>

namespace fitcheck {

// Traits give the empty value and the seam call that frees the handle.
template <class Traits>
class OsOwned {
public:
    using Handle = typename Traits::Handle;

    // Takes ownership of handle; os must outlive the owner because closing goes through it.
    explicit OsOwned(FitcheckOs& os, Handle handle = Traits::Empty()) : m_os(&os), m_handle(handle) {}
    ~OsOwned() { Reset(); }
    // The source is left empty, so only one owner ever closes the handle.
    OsOwned(OsOwned&& other) noexcept : m_os(other.m_os), m_handle(other.Release()) {}
    OsOwned& operator=(OsOwned&& other) noexcept
    {
        if (this != &other) { Reset(); m_os = other.m_os; m_handle = other.Release(); }
        return *this;
    }
    OsOwned(const OsOwned&) = delete;
    OsOwned& operator=(const OsOwned&) = delete;

    Handle Get() const { return m_handle; }
    // Closes any held handle first, then hands out the slot, so an out-parameter call writes
    // straight into the owner and the destructor closes what it returned.
    Handle* Receive() { Reset(); return &m_handle; }   // for calls that return through a pointer
    explicit operator bool() const { return m_handle != Traits::Empty(); }
    // Gives up ownership without closing; the caller must then free the handle.
    Handle Release() { return std::exchange(m_handle, Traits::Empty()); }
    void Reset(Handle handle = Traits::Empty())
    {
        // Empty handles are never passed to Close, so an open that returned the empty value is not
        // freed.
        if (m_handle != Traits::Empty()) Traits::Close(*m_os, m_handle);
        m_handle = handle;
    }

private:
    FitcheckOs* m_os;
    Handle m_handle;
};

struct DevSetTraits {
    using Handle = HDEVINFO;
    // Matches what OpenClassSet returns on failure.
    static Handle Empty() { return INVALID_HANDLE_VALUE; }
    static void Close(FitcheckOs& os, Handle h) { os.CloseClassSet(h); }
};

struct RegKeyTraits {
    using Handle = HKEY;
    static Handle Empty() { return nullptr; }
    static void Close(FitcheckOs& os, Handle h) { os.CloseRegKey(h); }
};

struct ModuleTraits {
    using Handle = HMODULE;
    static Handle Empty() { return nullptr; }
    static void Close(FitcheckOs& os, Handle h) { os.FreeLib(h); }
};

struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle Empty() { return nullptr; }
    static void Close(FitcheckOs& os, Handle h) { os.CloseKernelHandle(h); }
};

using OsDevSet = OsOwned<DevSetTraits>;
using OsRegKey = OsOwned<RegKeyTraits>;
using OsModule = OsOwned<ModuleTraits>;
using OsKernelHandle = OsOwned<KernelHandleTraits>;

}  // namespace fitcheck
