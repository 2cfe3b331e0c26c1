// A small set of enumeration values, like the flag sets of the class library.
#pragma once

#include <cstdint>
#include <initializer_list>

// Holds values from 0 to 63, each as one bit of a 64-bit word.
template <typename E>
class Set {
public:
    constexpr Set() = default;
    constexpr Set(std::initializer_list<E> items)
    {
        for (E item : items)
            m_bits |= Bit(item);
    }

    constexpr bool Contains(E item) const { return (m_bits & Bit(item)) != 0; }
    constexpr bool Empty() const { return m_bits == 0; }
    constexpr uint64_t ToInt() const { return m_bits; }

    // Both change this set in place and return it, so calls chain: s << a << b.
    Set& operator<<(E item) { m_bits |= Bit(item); return *this; }    // include
    Set& operator>>(E item) { m_bits &= ~Bit(item); return *this; }   // exclude
    constexpr Set operator+(Set other) const { return FromBits(m_bits | other.m_bits); }
    // Keeps this set's bits that other lacks: {0, 2} - {2} gives {0}.
    constexpr Set operator-(Set other) const { return FromBits(m_bits & ~other.m_bits); }
    constexpr Set operator*(Set other) const { return FromBits(m_bits & other.m_bits); }
    // Compares the bit words, so the order items were added in does not matter.
    constexpr bool operator==(const Set&) const = default;

private:
    // Item 3 gives 1 << 3, which is 8.
    static constexpr uint64_t Bit(E item) { return uint64_t(1) << static_cast<unsigned>(item); }
    static constexpr Set FromBits(uint64_t bits) { Set s; s.m_bits = bits; return s; }

    uint64_t m_bits = 0;
};
