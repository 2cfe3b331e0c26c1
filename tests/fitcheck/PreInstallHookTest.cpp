/*
 * Checks OnBeforeInstallA and RunServiceInstaller against SimFitcheckOs and a fake KvInsHelp
 * library, comparing the ordered event log that the simulation keeps. FullRun is the expected log
 * for a complete folder: check DrvResource, copy both drivers and set their attributes, load the
 * helper and run its calls, free it, then start veldIns.exe and wait for it. The other tests
 * change one condition each, such as a missing entry point, a failing init, failing copies, a
 * missing system folder or paths too long for their buffers, and check which events remain.
 * TearDown checks that both process handles were closed.
 */
#include "PreInstallHook.h"

#include "FakeLibraries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

using namespace fitcheck;
using namespace fitcheck_test;

namespace {

// F contains a blank. P is its DrvResource folder with a trailing backslash. D is the drivers
// folder that the default simulated system folder must produce, as the tests that never set
// SystemFolderPath expect it.
const std::string F = "D:\\Setup Files\\Sky";
const std::string P = F + "\\DrvResource\\";
const std::string D = "C:\\windows\\system32\\drivers\\";

// Widens byte by byte, which only holds for ASCII text such as these paths.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// The whole run on a complete installer folder, in order.
std::vector<std::string> FullRun(bool qlex)
{
    // Attribute value 128 is FILE_ATTRIBUTE_NORMAL, set after each copy. The helper's calls appear
    // by bare name in the same list as the simulation's own events.
    std::vector<std::string> events = {
        "exists " + P,
        "copy " + P + "KvInsHelp32.sys -> " + D + "KvInsHelp32.sys",
        "attributes " + D + "KvInsHelp32.sys 128",
        "copy " + P + "KvInsHelp64.sys -> " + D + "KvInsHelp64.sys",
        "attributes " + D + "KvInsHelp64.sys 128",
        "load " + P + "KvInsHelp.dll",
        "InitInstallHelp",
        "InstallIoDrv " + P,
        "IsQlexSupported",
    };
    if (qlex) events.push_back("InstallQlexProvider " + P + "WOLT\\");
    events.push_back("UninitInstallHelp");
    events.push_back("free " + P + "KvInsHelp.dll");
    // The installer path is quoted because F contains a blank. The wait has no time limit, the
    // thread handle is closed before the wait, and the process handle is closed after the exit
    // code is read.
    events.push_back("start \"" + F + "\\DrvResource\\VeldService\\veldIns.exe\" -I");
    events.push_back("close thread");
    events.push_back("wait process forever");
    events.push_back("exit code");
    events.push_back("close process");
    return events;
}

class PreInstallHookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        os.ExistingPaths.insert(Wide(P));
        AddFakeInsHelp(os, P + "KvInsHelp.dll", helper);
    }
    // StartProcess counts two handles and each close subtracts one. Zero means both were closed,
    // or that no process was started.
    void TearDown() override { EXPECT_EQ(os.KernelHandlesOpen, 0) << "both process handles closed"; }

    // Keeps load, free and start events and the helper's calls, which are the events that begin
    // with a capital letter. Exists, copy and attribute events are dropped.
    std::vector<std::string> LibraryEvents() const
    {
        std::vector<std::string> found;
        for (const std::string& e : os.Events)
            if (e.rfind("load", 0) == 0 || e.rfind("free", 0) == 0 || e.rfind("start", 0) == 0 ||
                isupper(static_cast<unsigned char>(e[0])))
                found.push_back(e);
        return found;
    }

    SimFitcheckOs os;
    FakeInsHelp helper;
};

}  // namespace

TEST_F(PreInstallHookTest, ACompleteFolderRunsTheWholeSequenceInOrder)
{
    // Only an IsQlexSupported answer of 1 adds InstallQlexProvider; answers 0 and 2 both leave it
    // out.
    for (int qlex : {1, 0, 2}) {
        SCOPED_TRACE(qlex);
        os.Events.clear();
        helper.QlexResult = qlex;
        OnBeforeInstallA(os, F.c_str());
        EXPECT_EQ(os.Events, FullRun(qlex == 1));
    }
}

TEST_F(PreInstallHookTest, TheInstallerStartsMinimisedFromItsQuotedPathWithNothingInherited)
{
    // The scripted exit code 7 must come back as RunServiceInstaller's result.
    os.ExitCode = 7;
    EXPECT_EQ(RunServiceInstaller(os, Wide(F).c_str()), 7u);
    ASSERT_EQ(os.CommandLines.size(), 1u);
    EXPECT_EQ(os.CommandLines[0], L"\"D:\\Setup Files\\Sky\\DrvResource\\VeldService\\veldIns.exe\" -I");
    // With no application name, the first token of the command line names the program, which is
    // why that token must be quoted.
    EXPECT_EQ(os.LastApplication, nullptr);
    EXPECT_FALSE(os.LastInherit);
    EXPECT_EQ(os.LastFlags, 0u);
    EXPECT_EQ(os.LastStartup.cb, sizeof(STARTUPINFOW));
    EXPECT_EQ(os.LastStartup.dwFlags, DWORD(STARTF_USESHOWWINDOW));
    EXPECT_EQ(os.LastStartup.wShowWindow, SW_SHOWMINIMIZED);
}

TEST_F(PreInstallHookTest, TheInstallerAnswersOneWhenItCannotStartAndReadsNoExitCodeAfterAFailedWait)
{
    // A start that fails gives 1. A wait that fails must then skip the exit-code query entirely.
    os.StartFails = true;
    EXPECT_EQ(RunServiceInstaller(os, Wide(F).c_str()), 1u);
    os.StartFails = false;
    os.Events.clear();
    os.WaitResult = WAIT_FAILED;
    os.ExitCode = 0;
    RunServiceInstaller(os, Wide(F).c_str());
    EXPECT_EQ(std::count(os.Events.begin(), os.Events.end(), "exit code"), 0);
}

TEST_F(PreInstallHookTest, EachFailingLibraryStepEndsTheHookBeforeTheInstaller)
{
    // missing names an entry point the fake library leaves out, init is what InitInstallHelp
    // returns, and events lists the expected load, free, start and helper events.
    struct Case { const char* name; const char* missing; int init; bool noLibrary; std::vector<std::string> events; };
    const std::string load = "load " + P + "KvInsHelp.dll", free = "free " + P + "KvInsHelp.dll";
    // A missing library leaves only the load. A missing entry point frees the library before any
    // call is made. A failing init still uninitialises and frees. No case reaches start.
    const Case cases[] = {
        {"library missing", nullptr, 1, true, {load}},
        {"InstallAcpiDrv missing", "InstallAcpiDrv", 1, false, {load, free}},
        {"InstallServiceProvider missing", "InstallServiceProvider", 1, false, {load, free}},
        {"IsQlexSupported missing", "IsQlexSupported", 1, false, {load, free}},
        {"InitInstallHelp fails", nullptr, 0, false, {load, "InitInstallHelp", "UninitInstallHelp", free}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        os.Events.clear();
        os.Libraries.clear();
        helper.InitResult = c.init;
        if (!c.noLibrary) AddFakeInsHelp(os, P + "KvInsHelp.dll", helper, c.missing);
        OnBeforeInstallA(os, F.c_str());
        EXPECT_EQ(LibraryEvents(), c.events);
    }
}

TEST_F(PreInstallHookTest, AFolderWithoutDrvResourceDoesNothing)
{
    // Without DrvResource, the existence check is the only event: there is no copy, no load and no
    // start.
    os.ExistingPaths.clear();
    OnBeforeInstallA(os, F.c_str());
    EXPECT_EQ(os.Events, std::vector<std::string>{"exists " + P});
}

TEST_F(PreInstallHookTest, NoFolderDoesNothing)
{
    // A null or an empty folder gives no event at all, not even the existence check.
    OnBeforeInstallA(os, nullptr);
    OnBeforeInstallA(os, "");
    EXPECT_TRUE(os.Events.empty());
}

TEST_F(PreInstallHookTest, CopyFailuresAndAMissingSystemFolderAreIgnored)
{
    // Failing copies and attribute calls are still logged, and the sequence goes on unchanged.
    os.CopiesFail = true;
    OnBeforeInstallA(os, F.c_str());
    EXPECT_EQ(os.Events, FullRun(true));

    os.Events.clear();
    os.SystemFolderPath.reset();
    OnBeforeInstallA(os, F.c_str());
    std::vector<std::string> withoutCopies = FullRun(true);
    // Without a system folder, the four copy and attribute events at indices 1 to 4 disappear and
    // nothing else changes.
    withoutCopies.erase(withoutCopies.begin() + 1, withoutCopies.begin() + 5);
    EXPECT_EQ(os.Events, withoutCopies);
}

TEST_F(PreInstallHookTest, TheDriversFolderIsJoinedWithOneBackslash)
{
    // With or without a trailing backslash on the system folder, the drivers path must come out
    // the same, so the log equals FullRun.
    for (const wchar_t* system : {L"C:\\windows\\system32", L"C:\\windows\\system32\\"}) {
        SCOPED_TRACE(Narrow(system));
        os.Events.clear();
        os.SystemFolderPath = system;
        OnBeforeInstallA(os, F.c_str());
        EXPECT_EQ(os.Events, FullRun(true));
    }
}

TEST_F(PreInstallHookTest, APathThatDoesNotFitFailsItsStepInsteadOfBeingCut)
{
    // Folder lengths: P fits up to 259 units with its terminator.
    const size_t pLimit = PathUnits - 1 - std::string("\\DrvResource\\").size();
    struct Case { const char* name; size_t length; std::vector<std::string> kinds; };
    const Case cases[] = {
        {"folder too long for the conversion buffer", 260, {}},
        {"DrvResource path does not fit", pLimit + 1, {}},
        {"library path does not fit", pLimit, {"exists"}},
        {"installer path does not fit", PathUnits - 1 - std::string("\\DrvResource\\VeldService\\veldIns.exe").size() + 1,
         {"exists", "load", "InitInstallHelp", "InstallIoDrv", "IsQlexSupported", "InstallQlexProvider",
          "UninitInstallHelp", "free"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = "D:\\" + std::string(c.length - 3, 'f');
        os.Events.clear();
        os.ExistingPaths = {Wide(folder + "\\DrvResource\\")};
        os.SystemFolderPath.reset();
        os.Libraries.clear();
        AddFakeInsHelp(os, folder + "\\DrvResource\\KvInsHelp.dll", helper);
        OnBeforeInstallA(os, folder.c_str());
        std::vector<std::string> kinds;
        // Only the first word of each event is kept, so each case compares which steps ran, not
        // their paths.
        for (const std::string& e : os.Events) kinds.push_back(e.substr(0, e.find(' ')));
        EXPECT_EQ(kinds, c.kinds);
    }
}

TEST_F(PreInstallHookTest, LongDriverFileNamesThatDoNotFitAreNotCopied)
{
    os.SystemFolderPath = L"C:\\" + std::wstring(PathUnits - 1 - 3 - 8 - 15, L's');   // D + name: 260 units
    OnBeforeInstallA(os, F.c_str());
    for (const std::string& e : os.Events) EXPECT_NE(e.rfind("copy", 0), 0u) << e;
    EXPECT_EQ(os.CommandLines.size(), 1u) << "the hook goes on";
}
