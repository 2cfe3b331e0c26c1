// The test program's global operator new[] and delete[]: malloc and free, with the fault of
// FailingArrayNew.h on top.
#include "FailingArrayNew.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <new>

namespace {

// Shared by ArrayNewFault and the replaced operators; count only grows, and deleted slots are
// nulled rather than removed.
struct FaultState {
    bool armed = false;
    std::size_t bytes = 0;
    int refused = 0;
    int outstanding = 0;
    void* made[1024] = {};   // arrays made while armed; null where one was deleted
    int count = 0;
};

FaultState g_fault;

void Forget(void* memory)
{
    // Pointers made before arming, or after the 1024 slots fill, are not found and leave
    // outstanding unchanged.
    if (!g_fault.armed || !memory)
        return;
    void** end = g_fault.made + g_fault.count;
    void** found = std::find(g_fault.made, end, memory);
    if (found != end) {
        *found = nullptr;
        --g_fault.outstanding;
    }
}

}  // namespace

namespace faults {

ArrayNewFault::ArrayNewFault(std::size_t bytes)
{
    // Resetting the whole state keeps counts from an earlier fault out of this one.
    g_fault = FaultState{};
    g_fault.bytes = bytes;
    g_fault.armed = true;
}

ArrayNewFault::~ArrayNewFault() { g_fault.armed = false; }

int ArrayNewFault::Refused() const { return g_fault.refused; }
int ArrayNewFault::Outstanding() const { return g_fault.outstanding; }

}  // namespace faults

void* operator new[](std::size_t size)
{
    // The refused request throws before malloc, so nothing is allocated or tracked.
    if (g_fault.armed && size == g_fault.bytes) {
        ++g_fault.refused;
        throw std::bad_alloc();
    }
    // A zero-size request asks for 1 byte, so malloc is not asked for zero bytes and a distinct
    // pointer comes back.
    void* memory = std::malloc(size ? size : 1);
    if (!memory)
        throw std::bad_alloc();
    // Arrays beyond the 1024th are not tracked, so Outstanding leaves them out.
    if (g_fault.armed && g_fault.count < int(std::size(g_fault.made))) {
        g_fault.made[g_fault.count++] = memory;
        ++g_fault.outstanding;
    }
    return memory;
}

void operator delete[](void* memory) noexcept
{
    Forget(memory);
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    Forget(memory);
    std::free(memory);
}
