/*
 * Tests the process-wide AcpiLibrary binding against FakeAcpi entries registered in a
 * SimFitcheckOs. Each test starts and ends with ForgetInstance, because Instance binds to the
 * first path it is given and keeps that binding. Assertions read the simulator's Events, which
 * list loads and fake calls in order, and its Messages, which list the messages shown. The cases
 * cover one load per process, the message for a missing file or entry point, and how
 * ProbeFeatureItem walks the groups, including when the library answers null handles.
 */
#include "AcpiLibrary.h"

#include "FakeLibraries.h"

#include <gtest/gtest.h>

using namespace fitcheck;
using namespace fitcheck_test;

namespace {

const char* const LibraryPath = "C:\\Kelv\\KvAcpi.dll";
const SimMessage CanNotLoad{"Can not load kvacpi.dll", ""};

class AcpiLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { AcpiLibrary::ForgetInstance(); }
    void TearDown() override { AcpiLibrary::ForgetInstance(); }

    // Binds to LibraryPath unless an instance already exists, in which case that instance comes
    // back.
    const AcpiLibrary& Bind() { return AcpiLibrary::Instance(os, LibraryPath); }

    int Count(const std::string& prefix) const
    {
        int n = 0;
        // rfind at position 0 can match only at the start, so this counts the events that begin
        // with prefix.
        for (const std::string& e : os.Events) n += e.rfind(prefix, 0) == 0;
        return n;
    }

    SimFitcheckOs os;
    FakeAcpi acpi;
};

}  // namespace

TEST_F(AcpiLibraryTest, BindsOnceAndCallsAcpiInitOnce)
{
    AddFakeAcpi(os, LibraryPath, acpi);
    EXPECT_TRUE(Bind().IsReady());
    // The second path is ignored: there is still one load and one AcpiInit.
    EXPECT_TRUE(AcpiLibrary::Instance(os, "C:\\elsewhere\\KvAcpi.dll").IsReady());
    EXPECT_EQ(os.Events, (std::vector<std::string>{std::string("load ") + LibraryPath, "AcpiInit"}));
    EXPECT_TRUE(os.Messages.empty());
}

TEST_F(AcpiLibraryTest, AMissingLibraryShowsOneMessageAndIsNeverRetried)
{
    EXPECT_FALSE(Bind().IsReady());
    AddFakeAcpi(os, LibraryPath, acpi);   // appears later: too late for this process
    // The failed binding is kept, so the fake added afterwards is never loaded.
    EXPECT_FALSE(Bind().IsReady());
    EXPECT_FALSE(Bind().ProbeFeatureItem());
    EXPECT_EQ(os.Messages, std::vector<SimMessage>{CanNotLoad});
    EXPECT_EQ(Count("load "), 1);
}

TEST_F(AcpiLibraryTest, AnyMissingEntryPointLeavesTheLibraryUnusedAndLoaded)
{
    for (const char* missing : {"AcpiInit", "AcpiGetArgType", "AcpiGetArgData", "AcpiMbif"}) {
        SCOPED_TRACE(missing);
        AcpiLibrary::ForgetInstance();
        os.Events.clear();
        os.Messages.clear();
        // AcpiMbif is required too, although its fake is AcpiUnused.
        AddFakeAcpi(os, LibraryPath, acpi, missing);
        const AcpiLibrary& library = Bind();
        EXPECT_FALSE(library.IsReady());
        EXPECT_FALSE(library.ProbeFeatureItem());
        EXPECT_EQ(library.ReadFeatureItem(), 0u);
        EXPECT_EQ(os.Messages, std::vector<SimMessage>{CanNotLoad});
        EXPECT_EQ(os.Events, std::vector<std::string>{std::string("load ") + LibraryPath});   // no init, no free
    }
}

TEST_F(AcpiLibraryTest, TheProbeWalksTheGroupsUntilOneAnswersTheFeatureItem)
{
    // Groups answer in order. Group 3 matches, so the method of group 4 is never called.
    acpi.Groups = {{0x00010001}, {0x00020002}, {FeatureItem}, {FeatureItem}};
    AddFakeAcpi(os, LibraryPath, acpi);
    EXPECT_TRUE(Bind().ProbeFeatureItem());
    EXPECT_EQ(os.Events, (std::vector<std::string>{
        std::string("load ") + LibraryPath, "AcpiInit", "AcpiGGrp 0 size=4096",
        "AcpiCallMethod group=1 size=4096", "AcpiCallMethod group=2 size=4096",
        "AcpiCallMethod group=3 size=4096"}));
}

TEST_F(AcpiLibraryTest, TheProbeIsFalseWhenNoGroupAnswersTheItem)
{
    struct Case { const char* name; FakeAcpi acpi; int methodCalls; };
    FakeAcpi ggrpFails; ggrpFails.GGrpResult = 0; ggrpFails.Groups = {{FeatureItem}};
    // A reported count of 0 stops the walk before any method call, even though the list holds one
    // group.
    FakeAcpi noGroups; noGroups.Groups = {{FeatureItem}}; noGroups.ReportedCount = 0;
    // The method of group 1 fails, and the probe goes on to group 2, which answers another item:
    // two calls.
    FakeAcpi failing; failing.Groups = {{FeatureItem, true}, {0x00020002}};
    FakeAcpi otherItems; otherItems.Groups = {{0x0007000D}, {0x0107000E}};
    const Case cases[] = {
        {"AcpiGGrp fails", ggrpFails, 0},
        {"no groups", noGroups, 0},
        {"the method of the item's group fails", failing, 2},
        {"other items only", otherItems, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AcpiLibrary::ForgetInstance();
        os.Events.clear();
        acpi = c.acpi;
        AddFakeAcpi(os, LibraryPath, acpi);
        EXPECT_FALSE(Bind().ProbeFeatureItem());
        EXPECT_EQ(Count("AcpiCallMethod"), c.methodCalls);
    }
}

TEST_F(AcpiLibraryTest, NullHandlesOrDataFromTheLibraryEndOrSkipAGroup)
{
    struct Case { const char* name; FakeAcpi acpi; bool found; int methodCalls; };
    FakeAcpi nullFirst; nullFirst.Groups = {{FeatureItem}}; nullFirst.NullFirstGroup = true;
    FakeAcpi nullNext; nullNext.Groups = {{0x00010001}, {FeatureItem}}; nullNext.NullNextGroup = true;
    // Null data skips group 1 without a method call; group 2 is then called and matches.
    FakeAcpi nullData; nullData.Groups = {{FeatureItem}, {FeatureItem}}; nullData.Groups[0].NullGroupData = true;
    // The method of group 1 runs, but its answer is empty, so two calls are made before group 2
    // matches.
    FakeAcpi nullAnswer; nullAnswer.Groups = {{FeatureItem}, {FeatureItem}}; nullAnswer.Groups[0].NullAnswerArg = true;
    const Case cases[] = {
        {"null first group ends the probe", nullFirst, false, 0},
        {"null next group ends the probe", nullNext, false, 1},
        {"null group data skips the group", nullData, true, 1},
        {"null answer argument skips the group", nullAnswer, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AcpiLibrary::ForgetInstance();
        os.Events.clear();
        acpi = c.acpi;
        AddFakeAcpi(os, LibraryPath, acpi);
        EXPECT_EQ(Bind().ProbeFeatureItem(), c.found);
        EXPECT_EQ(Count("AcpiCallMethod"), c.methodCalls);
    }
}

TEST_F(AcpiLibraryTest, ReadingTheItemPresetsTheValueToZero)
{
    acpi.ItemValue = 5;
    AddFakeAcpi(os, LibraryPath, acpi);
    EXPECT_EQ(Bind().ReadFeatureItem(), 5u);
    // The fake logs the value it received before writing ItemValue, so "in=0" shows the caller's
    // preset.
    EXPECT_EQ(os.Events.back(), "AcpiGetItem 0x7000e in=0");
}
