// The device checks: store the question, run one full scan, answer what the port match found.
#include "DeviceChecks.h"

#include "PortMatch.h"
#include "TopologyWalk.h"
#include "Trace.h"

namespace portwalk {
namespace {

// FoundFlag is cleared before the arguments are checked, so a call with a null vendor or product
// list answers false even after an earlier call found a device. With ScanOnly false the walk runs
// the port match, and the answer is whatever FoundFlag holds when the walk returns.
bool RunCheck(PortwalkOs& os, const wchar_t* vendor, const wchar_t* products, int32_t count)
{
    FoundFlag = false;
    if (!vendor || !products)
        return false;
    StoreQuestion(vendor, products, count);
    Trace(os, "********** Input *************");
    os.DebugLineW(VendorText);
    ScanOnly = false;
    WalkHostControllers(os);
    return FoundFlag;
}

}  // namespace

bool CheckDeviceNew(PortwalkOs& os, const wchar_t* vendor, const wchar_t* products, int32_t count,
                    int32_t portMode)
{
    // The mode changes only when both texts are given, so a rejected call leaves the mode of the
    // last accepted one for CheckDevice.
    if (vendor && products)
        PortMode = portMode;
    return RunCheck(os, vendor, products, count);
}

bool CheckDevice(PortwalkOs& os, const wchar_t* vendor, const wchar_t* products, int32_t count,
                 uint8_t /*flag*/)
{
    return RunCheck(os, vendor, products, count);
}

void ResetLibraryState()
{
    // Each field goes back to the value it has at load, so tests do not see another test's
    // question or answer.
    ClearScanRecords();
    ScanOnly = false;
    XhciPresent = false;
    VendorText[0] = L'\0';
    ProductList = nullptr;
    ProductCount = 0;
    PortMode = 0;
    FoundFlag = false;
}

}  // namespace portwalk
