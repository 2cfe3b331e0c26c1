// A fault for the array form of new, for tests of clean-up when an allocation fails. The test
// program replaces the global operator new[] and delete[] (FailingArrayNew.cpp); while no
// fault is armed they behave as the library's.
#pragma once

#include <cstddef>

namespace faults {

// While it lives, every array new of exactly `bytes` bytes throws std::bad_alloc, and the
// arrays made meanwhile are tracked until they are deleted. One at a time.
class ArrayNewFault {
public:
    explicit ArrayNewFault(std::size_t bytes);
    ~ArrayNewFault();
    ArrayNewFault(const ArrayNewFault&) = delete;
    ArrayNewFault& operator=(const ArrayNewFault&) = delete;

    int Refused() const;       // array news that threw
    int Outstanding() const;   // arrays made while armed and not deleted yet
};

}  // namespace faults
