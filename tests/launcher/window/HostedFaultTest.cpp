// The launcher with a hosted library that fails: OS exceptions from its idle function, its
// message hook, its minimise command and a load command; requests from its window while the
// launcher closes; a window list with a count but no items.
// The launcher and the library come from beside this program, or from the folder that
// TAPGRID_PROGRAM_DIR names (another build tree's binaries).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "LauncherRun.h"
#include "TempFolder.h"

using testsupport::BesideTestProgram;
using testsupport::ToUtf8;

namespace {

std::wstring ProgramFile(const std::wstring& name)
{
    wchar_t folder[MAX_PATH] = {};
    DWORD length = GetEnvironmentVariableW(L"TAPGRID_PROGRAM_DIR", folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return BesideTestProgram(name);
    std::wstring path(folder, length);
    if (path.back() != L'\\' && path.back() != L'/')
        path += L'\\';
    return path + name;
}

void WriteWholeFile(const std::wstring& path, const std::string& text)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(file);
}

struct FaultRun {
    testsupport::ChildResult child;
    std::vector<LogEntry> log;   // the library's, in order

    size_t Count(const std::string& event) const { return EntriesOf(log, event).size(); }
    size_t CountCommand(uint64_t code) const
    {
        auto commands = EntriesOf(log, "command");
        return size_t(std::count_if(commands.begin(), commands.end(),
                                    [code](const LogEntry& e) { return e.Number("code") == code; }));
    }
    std::vector<uint64_t> Commands() const
    {
        std::vector<uint64_t> codes;
        for (const LogEntry& entry : EntriesOf(log, "command"))
            codes.push_back(entry.Number("code"));
        return codes;
    }
    // Where the first entry of event stands in the log; the log's size when there is none.
    size_t IndexOf(const std::string& event) const
    {
        auto found = std::find_if(log.begin(), log.end(),
                                  [&event](const LogEntry& e) { return e.event == event; });
        return size_t(found - log.begin());
    }
    bool SawAccessViolation() const
    {
        // Under emulation an access violation arrives as an illegal instruction.
        auto seen = [this](DWORD code) {
            return std::find(child.exceptions.begin(), child.exceptions.end(), code) !=
                   child.exceptions.end();
        };
        return seen(EXCEPTION_ACCESS_VIOLATION) ||
               (testsupport::HardwareFaultCodesAreEmulated() && seen(EXCEPTION_ILLEGAL_INSTRUCTION));
    }
};

// The launcher with the fault library as its application, run until it ends; its message
// boxes are read and closed as they come.
FaultRun RunFaultApp(const std::string& plan)
{
    LauncherSetup setup;
    setup.mainDll = "FaultApp.dll";
    LauncherRun launcher(setup);
    std::wstring program = launcher.ProgramPath();
    std::wstring folder = program.substr(0, program.rfind(L'\\') + 1);
    std::wstring appFolder = folder + Widen(setup.name) + L"\\";
    EXPECT_TRUE(CopyFileW(ProgramFile(L"Tapgrid.exe").c_str(), program.c_str(), FALSE));
    EXPECT_TRUE(CopyFileW(ProgramFile(L"FaultApp.dll").c_str(),
                          (appFolder + L"FaultApp.dll").c_str(), FALSE));
    WriteWholeFile(appFolder + L"FaultApp.ini", "[FaultApp]\r\n" + plan);

    testsupport::ChildOptions options;
    options.workingFolder = folder;
    FaultRun run;
    run.child = testsupport::RunChild(L"\"" + program + L"\"", options);
    EXPECT_TRUE(run.child.started);
    EXPECT_FALSE(run.child.timedOut);
    run.log = ParseLog(testsupport::ReadWholeFile(appFolder + L"FaultLog.txt"));
    return run;
}

// "Write of address " and the address 0x10 in the width of the launcher's pointers.
bool EndsWithWriteOf0x10(const std::string& text)
{
    for (const char* address : {"00000010.", "0000000000000010."})
        if (text.ends_with(std::string(". Write of address ") + address))
            return true;
    return false;
}

struct FaultKind {
    const char* name;
    const char* plan;
    std::string textStart;   // of the box
};

const FaultKind Kinds[] = {
    {"custom code", "Kind=custom\r\n", "External exception E0001234 at address "},
    {"write to 0x10", "Kind=write\r\n", "Access violation (C0000005) at address "},
};

void ExpectOneFaultBox(const FaultRun& run, const FaultKind& kind)
{
    ASSERT_EQ(run.child.messageBoxes.size(), 1u);
    const testsupport::MessageBoxSeen& box = run.child.messageBoxes[0];
    std::string text = ToUtf8(box.text);
    EXPECT_EQ(box.caption, L"Tapgrid");
    if (std::string(kind.name) == "write to 0x10" && testsupport::HardwareFaultCodesAreEmulated()) {
        // Another code, but the place is right.
        EXPECT_NE(text.find(" in module 'FaultApp.dll'"), std::string::npos) << text;
        return;
    }
    EXPECT_EQ(text.rfind(kind.textStart, 0), 0u) << text;
    if (std::string(kind.name) == "write to 0x10") {
        EXPECT_NE(text.find(" in module 'FaultApp.dll'. "), std::string::npos) << text;
        EXPECT_TRUE(EndsWithWriteOf0x10(text)) << text;
    }
}

}  // namespace

TEST(HostedFaultTest, AnOsExceptionFromIdleHookOrMinimiseIsShownAndTheLauncherGoesOn)
{
    const char* places[] = {"idle", "hook", "minimize"};
    for (const char* place : places) {
        for (const FaultKind& kind : Kinds) {
            SCOPED_TRACE(std::string(place) + ", " + kind.name);
            FaultRun run = RunFaultApp(std::string("Fault=") + place + "\r\n" + kind.plan);
            EXPECT_EQ(run.child.exitCode, 0u);
            ExpectOneFaultBox(run, kind);
            auto raised = EntriesOf(run.log, "raise");
            ASSERT_EQ(raised.size(), 1u);
            EXPECT_EQ(raised[0].Text("at"), place);
            EXPECT_EQ(run.Count("raise returned"), 0u);   // the library's frame was left
            // The idle function is called again after the fault, and only then does the
            // library close the launcher: one stop command, and the program ends cleanly.
            auto idles = EntriesOf(run.log, "idle");
            EXPECT_TRUE(std::any_of(idles.begin(), idles.end(), [](const LogEntry& e) {
                return e.Text("raised") == "1";
            }));
            EXPECT_LT(run.IndexOf("raise"), run.IndexOf("close"));
            EXPECT_EQ(run.CountCommand(0x20003), 1u);
            EXPECT_EQ(run.CountCommand(0x20016), std::string(place) == "minimize" ? 1u : 0u);
        }
    }
}

TEST(HostedFaultTest, AnOsExceptionDuringALoadCommandIsShownOnceAndEndsTheLauncher)
{
    struct Case {
        const char* loadCode;
        std::vector<uint64_t> commands;   // what the library received
    };
    const Case cases[] = {
        {"0x20015", {0x20015}},
        {"0x20006", {0x20015, 0x20010, 0x20006}},
    };
    for (const Case& c : cases) {
        for (const FaultKind& kind : Kinds) {
            SCOPED_TRACE(std::string(c.loadCode) + ", " + kind.name);
            FaultRun run = RunFaultApp(std::string("Fault=load\r\nLoadCode=") + c.loadCode +
                                       "\r\n" + kind.plan);
            EXPECT_EQ(run.child.exitCode, 0u);
            ExpectOneFaultBox(run, kind);
            EXPECT_EQ(run.Commands(), c.commands);   // nothing after it, not even a stop
            EXPECT_EQ(run.Count("idle"), 0u);
        }
    }
}

TEST(HostedFaultTest, RequestsFromAWindowDestroyedWithTheLauncherAreAnswered1AndDoNothing)
{
    FaultRun run = RunFaultApp("DestroyRequests=1\r\n");
    EXPECT_EQ(run.child.exitCode, 0u);
    EXPECT_FALSE(run.SawAccessViolation());
    EXPECT_TRUE(run.child.messageBoxes.empty());   // no side image is loaded either
    auto destroyed = EntriesOf(run.log, "destroy");
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(destroyed[0].values, (std::map<std::string, std::string>{
                                       {"status", "1"},
                                       {"background", "1"},
                                       {"bitmap", "0x0"},
                                       {"size", "1"},
                                       {"rect", "-7,-7,-7,-7"}}));
    EXPECT_EQ(run.CountCommand(0x20003), 1u);
}

TEST(HostedFaultTest, AWindowListWithACountButNoItemsCountsAsNoWindows)
{
    FaultRun run = RunFaultApp("NullItems=1\r\nDrag=1\r\n");
    EXPECT_EQ(run.child.exitCode, 0u);
    EXPECT_FALSE(run.SawAccessViolation());
    EXPECT_TRUE(run.child.messageBoxes.empty());
    auto drags = EntriesOf(run.log, "drag");
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].Text("dx"), "30");   // the main window alone moved
    EXPECT_EQ(drags[0].Text("dy"), "20");
    auto closes = EntriesOf(run.log, "close");
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].Text("windowVisible"), "0");   // never shown
    EXPECT_EQ(run.CountCommand(0x20003), 1u);
}
