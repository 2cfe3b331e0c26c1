// Small helpers shared by the Portwalk tests.
#include "PortwalkTestSupport.h"

#include <algorithm>
#include <cwchar>

namespace portwalktest {

// Each entry is copied into its own zeroed five-unit slot, at most five units long, and anything
// past its end stays zero. For example, L"beef" becomes b, e, e, f, 0, so a four-digit entry keeps
// its terminator.
std::vector<wchar_t> Products(std::initializer_list<const wchar_t*> entries)
{
    std::vector<wchar_t> list;
    for (const wchar_t* entry : entries) {
        wchar_t unit[5] = {};
        wmemcpy(unit, entry, std::min<size_t>(wcslen(entry), 5));
        list.insert(list.end(), unit, unit + 5);
    }
    if (list.empty())
        list.resize(5);   // a valid pointer for an empty list
    return list;
}

// rfind(prefix, 0) can match only at position 0, so this is a starts-with test. For example, the
// prefix "[Port" keeps "[Port4] " but not "Is Hub ....".
std::vector<std::string> LinesStartingWith(const usbsim::UsbTopologySim& sim,
                                           const std::string& prefix)
{
    std::vector<std::string> lines;
    for (const std::string& line : sim.DebugLines)
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    return lines;
}

// Only a whole-line match counts: "Is Hub" would not find "Is Hub ....".
bool HasLine(const usbsim::UsbTopologySim& sim, const std::string& line)
{
    return std::find(sim.DebugLines.begin(), sim.DebugLines.end(), line) != sim.DebugLines.end();
}

}  // namespace portwalktest
