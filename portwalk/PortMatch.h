// The device checks' question and the match of one port against it.
#pragma once

#include <cstdint>
#include <string>

#include "PortwalkOs.h"
#include "UsbDriverTypes.h"

namespace portwalk {

constexpr size_t VendorTextUnits = 256;   // 255 characters and the terminator
constexpr size_t ProductEntryUnits = 5;   // four hexadecimal digits and the terminator

// The question of the last check or device-class match, one copy for the process.
extern wchar_t VendorText[VendorTextUnits];
extern const wchar_t* ProductList;   // the caller's, not copied
extern int32_t ProductCount;
extern int32_t PortMode;
extern bool FoundFlag;

enum class MatchResult { GoOn, End };

// For a port whose device is connected and is not a hub.
MatchResult MatchPort(PortwalkOs& os, ULONG port, const ConnectionInformation& connection);

// Stores the vendor text with a bound, and the product list and count.
void StoreQuestion(const wchar_t* vendor, const wchar_t* products, int32_t count);

// Entry `index` of a product list: the text up to its terminator, never past its five units.
std::wstring ProductEntry(const wchar_t* products, int32_t index);

bool EqualsIgnoringCase(const std::wstring& a, const std::wstring& b);

}  // namespace portwalk
