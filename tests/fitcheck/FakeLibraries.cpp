// In-process fakes of the two outside libraries.
#include "FakeLibraries.h"

#include <cstring>
#include <string>

namespace fitcheck_test {
namespace {

// The fakes' argument lists: [count][4-byte argument]...; a handle points at an argument.
SimFitcheckOs* g_os = nullptr;
// These point at the objects last passed to AddFakeAcpi and AddFakeInsHelp. The fakes read them on
// every call, so a test's later edits to those objects take effect.
FakeAcpi* g_acpi = nullptr;
FakeInsHelp* g_helper = nullptr;

// Needs g_os, which either Add function sets.
void Log(const std::string& event) { g_os->Events.push_back(event); }

std::string Hex(DWORD v)
{
    char text[16];
    // Lowercase hex without padding, for example 0x7000e.
    snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(v));
    return text;
}

int WINAPI AcpiInit() { Log("AcpiInit"); return 1; }

int WINAPI AcpiGetItem(DWORD item, DWORD* value)
{
    // Logs the incoming value before overwriting it, so a test can see what the caller preset.
    Log("AcpiGetItem " + Hex(item) + " in=" + std::to_string(*value));
    *value = g_acpi->ItemValue;
    return 1;
}

// Stands behind every entry the library is not expected to call, so a stray call shows as
// "UNEXPECTED".
int WINAPI AcpiUnused() { Log("UNEXPECTED"); return 0; }

int WINAPI AcpiGGrp(DWORD selector, void* buffer, DWORD* size)
{
    Log("AcpiGGrp " + std::to_string(selector) + " size=" + std::to_string(*size));
    // A zero result returns before anything is written to the buffer.
    if (!g_acpi->GGrpResult) return 0;
    auto* list = static_cast<DWORD*>(buffer);
    list[0] = DWORD(g_acpi->Groups.size());
    // Four groups give the list 4, 1, 2, 3, 4: the count, then the group numbers counted from 1.
    for (size_t i = 0; i < g_acpi->Groups.size(); ++i) list[1 + i] = DWORD(i + 1);   // group numbers
    return g_acpi->GGrpResult;
}

int WINAPI AcpiCallMethod(void* groupData, void* buffer, DWORD* size)
{
    DWORD group;
    memcpy(&group, groupData, 4);
    Log("AcpiCallMethod group=" + std::to_string(group) + " size=" + std::to_string(*size));
    // The handle holds the group number; at throws for a number outside the groups.
    const FakeGroup& g = g_acpi->Groups.at(group - 1);
    if (g.MethodFails) return 0;
    auto* list = static_cast<DWORD*>(buffer);
    // The answer list is [count][item]; a count of 0 makes AcpiFirstArg answer null.
    list[0] = g.NullAnswerArg ? 0 : 1;
    list[1] = g.ItemId;
    return 1;
}

void* WINAPI AcpiFirstArg(void* argList)
{
    auto* list = static_cast<DWORD*>(argList);
    if (list[0] == 0) return nullptr;
    // list[1] == 1 marks group 1 of a group list. Method answers hold item identifiers, so they
    // pass.
    if (g_acpi->NullFirstGroup && list[1] == 1) return nullptr;
    return list + 1;
}

int32_t WINAPI AcpiGetArgCount(void* argList)
{
    // A ReportedCount of 0 or more replaces the list's own count.
    return g_acpi->ReportedCount >= 0 ? g_acpi->ReportedCount : int32_t(*static_cast<DWORD*>(argList));
}

void* WINAPI AcpiNextArg(void* arg)
{
    if (g_acpi->NullNextGroup) return nullptr;
    // Steps one 4-byte argument; the count decides where the walk ends.
    return static_cast<DWORD*>(arg) + 1;
}

void* WINAPI AcpiGetArgData(void* arg)
{
    DWORD group;
    memcpy(&group, arg, 4);
    // Group numbers count from 1; answers hold item identifiers, far above the group count.
    if (group >= 1 && group <= g_acpi->Groups.size() && g_acpi->Groups[group - 1].NullGroupData)
        return nullptr;
    return arg;
}

int __cdecl InitInstallHelp() { Log("InitInstallHelp"); return g_helper->InitResult; }
int __cdecl UninitInstallHelp() { Log("UninitInstallHelp"); return 1; }
int __cdecl InstallUnused() { Log("UNEXPECTED"); return 0; }
int __cdecl InstallIoDrv(const char* folder) { Log(std::string("InstallIoDrv ") + folder); return 1; }
int __cdecl InstallQlexProvider(const char* folder)
{
    Log(std::string("InstallQlexProvider ") + folder);
    return 1;
}
int __cdecl IsQlexSupported() { Log("IsQlexSupported"); return g_helper->QlexResult; }

template <class Fn>
FARPROC Entry(Fn fn)
{
    // The cast through void* turns each fake into the FARPROC that the simulator's entry table
    // stores.
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(fn));
}

void Add(SimFitcheckOs& os, const std::string& path, std::map<std::string, FARPROC> entries,
         const char* missing)
{
    // entries is a copy, so the erase removes the named entry only for this registration; the
    // library's entry table at path is then replaced as a whole.
    if (missing) entries.erase(missing);
    os.Libraries[path].Entries = std::move(entries);
}

}  // namespace

void AddFakeAcpi(SimFitcheckOs& os, const std::string& path, FakeAcpi& acpi, const char* missing)
{
    g_os = &os;
    g_acpi = &acpi;
    // Eight entries answer; AcpiGetItemEx, AcpiGetItemBuffer, AcpiSetItem, AcpiMbif and
    // AcpiGetArgType share AcpiUnused.
    Add(os, path,
        {{"AcpiInit", Entry(AcpiInit)}, {"AcpiGetItem", Entry(AcpiGetItem)},
         {"AcpiGetItemEx", Entry(AcpiUnused)}, {"AcpiGetItemBuffer", Entry(AcpiUnused)},
         {"AcpiSetItem", Entry(AcpiUnused)}, {"AcpiMbif", Entry(AcpiUnused)},
         {"AcpiGGrp", Entry(AcpiGGrp)}, {"AcpiCallMethod", Entry(AcpiCallMethod)},
         {"AcpiFirstArg", Entry(AcpiFirstArg)}, {"AcpiGetArgCount", Entry(AcpiGetArgCount)},
         {"AcpiNextArg", Entry(AcpiNextArg)}, {"AcpiGetArgType", Entry(AcpiUnused)},
         {"AcpiGetArgData", Entry(AcpiGetArgData)}},
        missing);
}

void AddFakeInsHelp(SimFitcheckOs& os, const std::string& path, FakeInsHelp& helper, const char* missing)
{
    g_os = &os;
    g_helper = &helper;
    // InitInstallHelp and IsQlexSupported answer from helper; InstallAcpiDrv and
    // InstallServiceProvider share InstallUnused.
    Add(os, path,
        {{"InitInstallHelp", Entry(InitInstallHelp)}, {"UninitInstallHelp", Entry(UninitInstallHelp)},
         {"InstallAcpiDrv", Entry(InstallUnused)}, {"InstallIoDrv", Entry(InstallIoDrv)},
         {"InstallServiceProvider", Entry(InstallUnused)},
         {"InstallQlexProvider", Entry(InstallQlexProvider)},
         {"IsQlexSupported", Entry(IsQlexSupported)}},
        missing);
}

}  // namespace fitcheck_test
