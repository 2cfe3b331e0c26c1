// Support checks for Sky-Lane! and Far-Lane!, and their registry records.
#include "SupportChecks.h"

#include "AcpiLibrary.h"
#include "NetDeviceFinder.h"
#include "OsHandles.h"
#include "Trace.h"

#include <cstdio>
#include <cstring>

namespace fitcheck {
namespace {

// GetOsInfo passes either size inside the same OSVERSIONINFOEXA, which relies on these two
// layouts.
static_assert(sizeof(OSVERSIONINFOEXA) == 156 && sizeof(OSVERSIONINFOA) == 148);

// These are bits of the feature item value: bit 1 marks the Sky-Lane type and bit 4 the Z97
// series.
constexpr DWORD ItemBitSkyLaneType = 1;
constexpr DWORD ItemBitZ97 = 4;
// RecordSupport writes these to the registry as they stand.
constexpr DWORD SkyLaneSupport = 105;
constexpr DWORD MbModel = 2;

// The ready ACPI binding when the firmware lists the feature item; null otherwise.
const AcpiLibrary* BoardFirmware(FitcheckOs& os, bool tracePath)
{
    char folder[RegTextBytes + 1] = {};
    if (!ReadHklmValue(os, VeldKey, REG_SZ, "EXEFOLDER", folder) || !folder[0])
        return nullptr;   // an empty folder would load from the current drive's root
    char path[RegTextBytes + 1];
    const int length = snprintf(path, sizeof path, "%s\\KvAcpi.dll", folder);
    // Rejects a negative result from snprintf and any path whose length reaches RegTextBytes.
    if (length < 0 || length >= int(RegTextBytes))
        return nullptr;   // a path that does not fit fails: a cut path names another file
    if (tracePath) os.DebugLine(path);
    // The binding is process-wide: the folder read on the first call is the one loaded, and the
    // feature probe runs again on every call.
    const AcpiLibrary& library = AcpiLibrary::Instance(os, path);
    if (!library.IsReady() || !library.ProbeFeatureItem()) return nullptr;
    return &library;
}

void RecordSupport(FitcheckOs& os)
{
    WriteSkyLaneDword(os, "SkyLane_Support", SkyLaneSupport);
    WriteSkyLaneDword(os, "MB_Model", MbModel);
}

bool IsKnownWiFiType(int32_t type)
{
    return type == 0x14E4 || type == 0x168C || type == 0x10EC || type == 0x168D;
}

}  // namespace

void GetOsInfo(FitcheckOs& os, OSVERSIONINFOEXA* info)
{
    *info = {};
    info->dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
    // The extended form is tried first, then the short form; if both fail, the zeroed info reads
    // as version 0.0 and fails the OS test.
    if (os.QueryVersion(info)) return;
    *info = {};
    info->dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    if (os.QueryVersion(info)) return;
    *info = {};
}

bool PassesOsTest(FitcheckOs& os)
{
    OSVERSIONINFOEXA info;
    GetOsInfo(os, &info);
    // 6.1 or later; a later major version passes whatever its minor.
    return info.dwMajorVersion > 6 || (info.dwMajorVersion == 6 && info.dwMinorVersion >= 1);
}

bool ReadHklmValue(FitcheckOs& os, const char* key, DWORD type, const char* name, void* result)
{
    // opened closes the key on every return.
    OsRegKey opened(os);
    if (os.OpenRegKey(HKEY_LOCAL_MACHINE, key, KEY_QUERY_VALUE, opened.Receive()) != ERROR_SUCCESS)
        return false;
    DWORD storedType = 0;
    if (type == REG_SZ) {
        // The value need not end in a terminator: read into zeros, end the text at the size read.
        char text[RegTextBytes + 1] = {};
        DWORD size = RegTextBytes;
        if (os.QueryRegValue(opened.Get(), name, &storedType, reinterpret_cast<BYTE*>(text), &size)
            != ERROR_SUCCESS)
            return false;
        // For example, a 10-byte value puts the terminator at text[10]; a value larger than
        // RegTextBytes already failed the query with ERROR_MORE_DATA.
        text[size < RegTextBytes ? size : RegTextBytes] = '\0';
        // result must hold RegTextBytes + 1 bytes, because the whole buffer is copied.
        memcpy(result, text, sizeof text);
        return true;
    }
    // Any type other than REG_SZ is read as a four-byte number; the stored type is read but not
    // compared.
    DWORD number = 0;
    DWORD size = sizeof number;
    if (os.QueryRegValue(opened.Get(), name, &storedType, reinterpret_cast<BYTE*>(&number), &size)
        != ERROR_SUCCESS || size != sizeof number)
        return false;   // a shorter value would leave part of the number undefined
    *static_cast<DWORD*>(result) = number;
    return true;
}

bool ReadFitcheckValue(FitcheckOs& os, DWORD* result)
{
    return ReadHklmValue(os, SkyLaneKey, REG_DWORD, "Fitcheck", result);
}

bool WriteSkyLaneDword(FitcheckOs& os, const char* name, DWORD value)
{
    OsRegKey key(os);
    // Creates the key when it is absent; the key is closed on return whatever the write did.
    if (os.CreateRegKey(HKEY_LOCAL_MACHINE, SkyLaneKey, KEY_WRITE, key.Receive()) != ERROR_SUCCESS)
        return false;
    return os.SetRegValue(key.Get(), name, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof value) == ERROR_SUCCESS;
}

bool WriteSkyLaneType(FitcheckOs& os, DWORD value)
{
    return WriteSkyLaneDword(os, "SkyLane_Type", value);
}

bool IsZ97SeriesBoard(FitcheckOs& os)
{
    const AcpiLibrary* library = BoardFirmware(os, true);
    if (!library) return false;
    Trace(os, "Far-Lane! %x support", unsigned(FeatureItem));
    const DWORD value = library->ReadFeatureItem();
    Trace(os, "Far-Lane! %x value : %d", unsigned(FeatureItem), int(value));
    // For example, value 5 has bits 1 and 4, so the board counts as Z97; value 1 does not.
    return (value & ItemBitZ97) != 0;
}

bool Fitcheck(FitcheckOs& os)
{
    if (!PassesOsTest(os)) return false;
    const int32_t type = GetWiFiType(os);
    Trace(os, "GetWiFiType : %x", unsigned(type));
    // A found module that is Z77 fails at once, even though its type is known; no module at all
    // gives type 0, which also fails.
    if (!IsKnownWiFiType(type) || IsZ77WiFi(os)) return false;
    os.DebugLine("Not Z77 Wifi");
    // The firmware is read only after the Wi-Fi checks pass.
    if (!IsZ97SeriesBoard(os)) {
        os.DebugLine("Z87 series");
        return false;
    }
    os.DebugLine("Z97 series");
    RecordSupport(os);   // a failed write still answers yes
    return true;
}

bool FitcheckFarLane(FitcheckOs& os)
{
    if (!PassesOsTest(os)) return false;
    const AcpiLibrary* library = BoardFirmware(os, false);
    if (!library) return false;
    const DWORD value = library->ReadFeatureItem();
    // Value 1 records the type and answers false; value 5 records the type and support and answers
    // true; value 4 writes nothing and answers false.
    if (!(value & ItemBitSkyLaneType)) return false;
    WriteSkyLaneType(os, 1);
    if (!(value & ItemBitZ97)) return false;
    RecordSupport(os);
    return true;
}

int32_t GetSupportedType(FitcheckOs& os)
{
    // Fitcheck runs first and may write the support record; FitcheckFarLane then runs its own
    // checks and writes; a stored Fitcheck value of 1 answers 1 even when both live checks fail.
    if (Fitcheck(os)) return 1;
    if (FitcheckFarLane(os)) return 2;
    DWORD stored = 0;
    if (ReadFitcheckValue(os, &stored) && stored == 1) return 1;
    return 0;
}

}  // namespace fitcheck
