// The binding of KvAcpi.dll and the probe for the feature item.
#include "AcpiLibrary.h"

#include <cstring>
#include <vector>

namespace fitcheck {
namespace {

// Bound in this order; every one must be present, called or not.
const char* const EntryNames[13] = {
    "AcpiInit", "AcpiGetItem", "AcpiGetItemEx", "AcpiGetItemBuffer", "AcpiSetItem",
    "AcpiMbif", "AcpiGGrp", "AcpiCallMethod", "AcpiFirstArg", "AcpiGetArgCount",
    "AcpiNextArg", "AcpiGetArgType", "AcpiGetArgData",
};
// Indexes into EntryNames and m_entries; only these entries are called, and the rest are bound so
// that binding fails if any of them is absent.
enum Entry { Init = 0, GetItem = 1, GGrp = 6, CallMethod = 7, FirstArg = 8, GetArgCount = 9,
             NextArg = 10, GetArgData = 12 };

// The in-out byte size of each argument-list buffer, set again before every call that fills one.
constexpr DWORD ArgListBytes = 4096;

AcpiLibrary* g_instance = nullptr;

template <class Fn>
Fn As(FARPROC entry)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(entry));
}

}  // namespace

AcpiLibrary& AcpiLibrary::Instance(FitcheckOs& os, const char* path)
{
    // Only the first call's path is ever loaded; a later call with another folder gets the
    // existing binding.
    if (!g_instance) g_instance = new AcpiLibrary(os, path);
    return *g_instance;
}

void AcpiLibrary::ForgetInstance()
{
    delete g_instance;
    g_instance = nullptr;
}

AcpiLibrary::AcpiLibrary(FitcheckOs& os, const char* path)
{
    m_module = os.LoadLibraryNarrow(path);
    // On any failure m_ready stays false, so later probes answer false and reads answer 0.
    if (!m_module || !BindAcpiFunctions(os)) {
        os.ShowMessage("Can not load kvacpi.dll", "");
        return;
    }
    // Runs once per binding, before any other entry is called; its result is not checked.
    As<AcpiInitFn>(m_entries[Init])();
    m_ready = true;
}

bool AcpiLibrary::BindAcpiFunctions(FitcheckOs& os)
{
    // Stops at the first name that does not resolve, leaving the later slots null.
    for (int i = 0; i < 13; ++i) {
        m_entries[i] = os.FindProc(m_module, EntryNames[i]);
        if (!m_entries[i]) return false;
    }
    return true;
}

bool AcpiLibrary::ProbeFeatureItem() const
{
    if (!m_ready) return false;
    const auto firstArg = As<AcpiFirstArgFn>(m_entries[FirstArg]);
    const auto nextArg = As<AcpiNextArgFn>(m_entries[NextArg]);
    const auto argData = As<AcpiGetArgDataFn>(m_entries[GetArgData]);
    const auto callMethod = As<AcpiCallMethodFn>(m_entries[CallMethod]);

    std::vector<BYTE> groups(ArgListBytes), answer(ArgListBytes);
    DWORD size = ArgListBytes;
    int32_t count = 0;
    void* group = nullptr;
    // If AcpiGGrp fails, count stays 0 and the probe answers false.
    if (As<AcpiGGrpFn>(m_entries[GGrp])(0, groups.data(), &size)) {
        count = As<AcpiGetArgCountFn>(m_entries[GetArgCount])(groups.data());
        group = firstArg(groups.data());
    }
    for (int32_t i = 0; i < count; ++i) {
        // The first group came from FirstArg; each later pass advances by one.
        if (i > 0) group = nextArg(group);
        if (!group) break;   // a list that ends early ends the probe
        void* groupData = argData(group);
        if (!groupData) continue;
        DWORD answerSize = ArgListBytes;
        if (!callMethod(groupData, answer.data(), &answerSize)) continue;
        // The first argument of a group's answer holds the item identifier, which is read as four
        // bytes.
        void* first = firstArg(answer.data());
        const void* item = first ? argData(first) : nullptr;
        if (!item) continue;
        DWORD id;
        memcpy(&id, item, sizeof id);   // the data need not be aligned
        if (id == FeatureItem) return true;
    }
    return false;
}

DWORD AcpiLibrary::ReadFeatureItem() const
{
    DWORD value = 0;
    // Answers 0 when the binding is not ready; the entry's own result is not checked.
    if (m_ready) As<AcpiGetItemFn>(m_entries[GetItem])(FeatureItem, &value);
    return value;
}

}  // namespace fitcheck
