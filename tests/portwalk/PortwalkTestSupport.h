// Small helpers shared by the Portwalk tests.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "UsbTopologySim.h"

namespace portwalktest {

// A product list: five units per entry, four digits and a terminator.
std::vector<wchar_t> Products(std::initializer_list<const wchar_t*> entries);

// The lines of the simulator's debugger output that start with `prefix`.
std::vector<std::string> LinesStartingWith(const usbsim::UsbTopologySim& sim,
                                           const std::string& prefix);
bool HasLine(const usbsim::UsbTopologySim& sim, const std::string& line);

}  // namespace portwalktest
