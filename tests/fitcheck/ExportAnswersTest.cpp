/*
 * Checks that each answers export turns a std::bad_alloc thrown by the OS layer into its failure
 * answer: 0, or, for OnBeforeInstallA, no exception escaping. ThrowingOs throws from one of three
 * calls as its flags say. A baseline run first shows that the machine passes.
 */
#include "ExportAnswers.h"

#include "AcpiLibrary.h"
#include "FakeLibraries.h"
#include "NetDeviceFinder.h"
#include "SupportChecks.h"

#include <gtest/gtest.h>

#include <new>

using namespace fitcheck;
using namespace fitcheck_test;

namespace {

// A machine where every check would pass, whose OS runs out of memory at a chosen call.
class ThrowingOs : public SimFitcheckOs {
public:
    bool ThrowOnDeviceSet = false, ThrowOnVersion = false, ThrowOnPathCheck = false;
    HDEVINFO OpenClassSet(const GUID& c) override
    {
        if (ThrowOnDeviceSet) throw std::bad_alloc();
        return SimFitcheckOs::OpenClassSet(c);
    }
    BOOL QueryVersion(OSVERSIONINFOEXA* info) override
    {
        if (ThrowOnVersion) throw std::bad_alloc();
        return SimFitcheckOs::QueryVersion(info);
    }
    BOOL PathExists(const wchar_t* path) override
    {
        if (ThrowOnPathCheck) throw std::bad_alloc();
        return SimFitcheckOs::PathExists(path);
    }
};

}  // namespace

TEST(ExportAnswersTest, AnExceptionInsideAnExportBecomesItsFailureAnswer)
{
    ThrowingOs os;
    FakeAcpi acpi;
    acpi.Groups = {{FeatureItem}};
    acpi.ItemValue = 5;
    AddFakeAcpi(os, "C:\\Kelv\\KvAcpi.dll", acpi);
    os.SetText(VeldKey, "EXEFOLDER", "C:\\Kelv");
    AcpiLibrary::ForgetInstance();
    // ForgetInstance just before makes the library bind to this os's fake.
    ASSERT_EQ(answers::FitcheckFarLane(os), 1);   // the machine passes until something throws

    os.ThrowOnVersion = true;
    EXPECT_EQ(answers::Fitcheck(os), 0);
    EXPECT_EQ(answers::FitcheckFarLane(os), 0);
    EXPECT_EQ(answers::GetSupportedType(os), 0);
    os.ThrowOnVersion = false;
    os.ThrowOnDeviceSet = true;
    EXPECT_EQ(answers::GetWiFiType(os), 0);
    EXPECT_EQ(answers::IsZ77WiFi(os), 0);
    // ThrowOnDeviceSet is still set, so both calls throw here.
    os.ThrowOnPathCheck = true;
    EXPECT_NO_THROW(answers::OnBeforeInstallA(os, "D:\\Setup"));

    AcpiLibrary::ForgetInstance();
    // Both singletons are reset so that later tests bind to their own simulator.
    DeleteNetDeviceFinder();
}
