// The port match: is the device on this port the one the check asks for?
#include "PortMatch.h"

#include <cwchar>
#include <cwctype>

#include "Trace.h"

namespace portwalk {

// The question and the answer, shared by the device checks, the walk and the device-class match; a
// new question overwrites the old one.
wchar_t VendorText[VendorTextUnits];
const wchar_t* ProductList = nullptr;
int32_t ProductCount = 0;
int32_t PortMode = 0;
bool FoundFlag = false;

namespace {

const std::wstring AnyId = L"0000";

// Maps a mode to the port numbers it names; for example, mode 3 accepts ports 1 and 3. Modes
// outside 0 to 5 act like mode 1.
bool IsTargetPort(int32_t mode, ULONG port)
{
    switch (mode) {
    case 0: return port == 4;
    case 1: return port == 1;
    case 2: return port == 5;
    case 3: return port == 1 || port == 3;
    case 4: return port == 2;
    case 5: return port == 4 || port == 25;
    default: return port == 1;
    }
}

std::wstring FormatId(USHORT id)
{
    wchar_t text[8];
    // Four lowercase hexadecimal digits, so 0x1A2B becomes "1a2b"; the comparisons fold case, so
    // "1A2B" from the caller still matches.
    swprintf(text, 8, L"%04x", id);
    return text;
}

}  // namespace

bool EqualsIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    // ASCII folding only: identifiers are hexadecimal digits, and the locale must not matter.
    auto fold = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; };
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

std::wstring ProductEntry(const wchar_t* products, int32_t index)
{
    // Entries are five units each, so entry 2 starts at unit 10; the caller's list must hold count
    // entries.
    const wchar_t* entry = products + static_cast<size_t>(index) * ProductEntryUnits;
    size_t length = 0;
    while (length < ProductEntryUnits && entry[length] != L'\0')
        ++length;
    return std::wstring(entry, length);
}

void StoreQuestion(const wchar_t* vendor, const wchar_t* products, int32_t count)
{
    size_t length = 0;
    // At most 255 units are copied, so a longer vendor text is cut and the terminator stays inside
    // the buffer.
    while (vendor && length < VendorTextUnits - 1 && vendor[length] != L'\0')
        ++length;
    if (vendor)
        wmemcpy(VendorText, vendor, length);
    VendorText[length] = L'\0';
    ProductList = products;
    // A null list stores a count of 0, so the loops over the list do nothing.
    ProductCount = products ? count : 0;
}

MatchResult MatchPort(PortwalkOs& os, ULONG port, const ConnectionInformation& connection)
{
    if (!IsTargetPort(PortMode, port))
        return MatchResult::GoOn;
    const std::wstring vendorId = FormatId(connection.Info.DeviceDescriptor.idVendor);
    const std::wstring productId = FormatId(connection.Info.DeviceDescriptor.idProduct);
    os.DebugLineW(vendorId.c_str());
    os.DebugLineW(productId.c_str());

    // The vendor "0000" accepts the device on any target port without looking at its identifiers.
    if (EqualsIgnoringCase(VendorText, AnyId)) {
        Trace(os, "Others ....");
        FoundFlag = true;
        return MatchResult::End;
    }
    if (!EqualsIgnoringCase(VendorText, vendorId))
        return MatchResult::GoOn;
    for (int32_t i = 0; ProductList && i < ProductCount; ++i) {   // every port from the first
        const std::wstring entry = ProductEntry(ProductList, i);
        // A "0000" entry accepts any product of the vendor.
        if (EqualsIgnoringCase(entry, AnyId) || EqualsIgnoringCase(entry, productId)) {
            Trace(os, "Found !!!!!");
            FoundFlag = true;
            return MatchResult::End;
        }
    }
    // GoOn lets the walk go on to the remaining ports.
    return MatchResult::GoOn;
}

}  // namespace portwalk
