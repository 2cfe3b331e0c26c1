// In-process fakes of KvAcpi.dll and KvInsHelp.dll for the simulated OS, with the calling
// conventions the library uses; each call is logged to the simulator's event list.
#pragma once

#include "SimFitcheckOs.h"

#include <vector>

namespace fitcheck_test {

struct FakeGroup {
    DWORD ItemId = 0x00010001;   // the first argument of the group's method answer
    bool MethodFails = false;
    bool NullGroupData = false;  // AcpiGetArgData answers null for the group
    bool NullAnswerArg = false;  // AcpiFirstArg answers null for the method's answer
};

struct FakeAcpi {
    int GGrpResult = 1;
    std::vector<FakeGroup> Groups;
    int ReportedCount = -1;       // -1: the number of groups
    bool NullFirstGroup = false;
    bool NullNextGroup = false;   // AcpiNextArg answers null
    DWORD ItemValue = 0;
};

// Registers a KvAcpi.dll at path with all 13 entries (minus `missing`) that answer from acpi.
void AddFakeAcpi(SimFitcheckOs& os, const std::string& path, FakeAcpi& acpi,
                 const char* missing = nullptr);

struct FakeInsHelp {
    int InitResult = 1;
    int QlexResult = 1;
};

void AddFakeInsHelp(SimFitcheckOs& os, const std::string& path, FakeInsHelp& helper,
                    const char* missing = nullptr);

}  // namespace fitcheck_test
