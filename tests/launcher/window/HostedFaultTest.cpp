// The launcher with a hosted library that fails: OS exceptions from its idle function, its
// message hook, its minimise command, a load command and its window procedure (also while the
// launcher's box is up, and for a message sent from another process), its dialogs' procedures
// (a modeless one under the launcher's box, a modal one with no box up), stack overflows;
// requests from its window while the launcher closes; a status text without its end; window
// lists with a count but no items or a count past its items.
// The launcher and the library come from beside this program, or from the folder that
// TAPGRID_PROGRAM_DIR names (another build tree's binaries).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <optional>
#include <regex>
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
// boxes are read and closed as they come. missing: a file of the launcher's folder to take away.
FaultRun RunFaultApp(const std::string& plan, testsupport::ChildOptions options = {},
                     const wchar_t* missing = nullptr)
{
    LauncherSetup setup;
    setup.mainDll = "FaultApp.dll";
    LauncherRun launcher(setup);
    std::wstring program = launcher.ProgramPath();
    std::wstring folder = program.substr(0, program.rfind(L'\\') + 1);
    std::wstring appFolder = folder + Widen(setup.name) + L"\\";
    EXPECT_TRUE(CopyFileW(ProgramFile(L"Tapgrid.exe").c_str(), program.c_str(), FALSE));
    for (const wchar_t* file : {L"FaultApp.dll", L"FaultSender.exe"})
        EXPECT_TRUE(CopyFileW(ProgramFile(file).c_str(), (appFolder + file).c_str(), FALSE));
    WriteWholeFile(appFolder + L"FaultApp.ini", "[FaultApp]\r\n" + plan);
    if (missing) {
        EXPECT_TRUE(DeleteFileW((folder + missing).c_str()));
    }

    options.workingFolder = folder;
    FaultRun run;
    run.child = testsupport::RunChild(L"\"" + program + L"\"", options);
    EXPECT_TRUE(run.child.started);
    EXPECT_FALSE(run.child.timedOut);
    run.log = ParseLog(testsupport::ReadWholeFile(appFolder + L"FaultLog.txt"));
    return run;
}

// How long the launcher keeps quiet after any of its boxes was closed (its exception throttle).
constexpr uint64_t QuietMs = 5000;

// For the plans that run for many seconds (up to 20 s of their own).
testsupport::ChildOptions LongRun()
{
    testsupport::ChildOptions options;
    options.timeoutMs = testsupport::HangLimitMs() + 20000;
    return options;
}

// The number a box of the launcher's reports when it counted exceptions that it did not show;
// nothing for any other box.
std::optional<uint64_t> CountIn(const testsupport::MessageBoxSeen& box)
{
    std::smatch match;
    std::string text = ToUtf8(box.text);
    static const std::regex counted(
        "^([0-9]+) more exceptions? occurred and (were|was) not shown\\.$");
    if (!std::regex_match(text, match, counted))
        return std::nullopt;
    return std::stoull(match[1].str());
}

bool IsCustomFault(const testsupport::MessageBoxSeen& box)
{
    return ToUtf8(box.text).rfind("External exception E0001234 at address ", 0) == 0;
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

// The boxes' captions and texts, one per line, for a failure's message.
std::string BoxesSeen(const FaultRun& run)
{
    std::string seen;
    for (const testsupport::MessageBoxSeen& box : run.child.messageBoxes)
        seen += "\n  " + ToUtf8(box.caption) + ": " + ToUtf8(box.text);
    return seen;
}

void ExpectOneFaultBox(const FaultRun& run, const FaultKind& kind)
{
    ASSERT_EQ(run.child.messageBoxes.size(), 1u) << BoxesSeen(run);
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

// After the fault the launcher went on as usual: it answered the library's size request, its
// main window is enabled and no box is left, the library got its stop command once, and the
// program ended with 0.
void ExpectTheLauncherWentOn(const FaultRun& run)
{
    EXPECT_EQ(run.child.exitCode, 0u);
    auto closes = EntriesOf(run.log, "close");
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].Text("size"), "0,0,1020,558");
    EXPECT_EQ(closes[0].Text("hostEnabled"), "1");
    EXPECT_EQ(closes[0].Text("boxes"), "0");
    EXPECT_EQ(run.CountCommand(0x20003), 1u);
}

// The box of a read of the unreadable page that the library logged as "end".
void ExpectReadPastTheEnd(const FaultRun& run, const std::string& loggedEnd)
{
    ASSERT_EQ(run.child.messageBoxes.size(), 1u);
    std::string text = ToUtf8(run.child.messageBoxes[0].text);
    EXPECT_EQ(run.child.messageBoxes[0].caption, L"Tapgrid");
    if (testsupport::HardwareFaultCodesAreEmulated())
        return;   // another code there, and the address is not given
    EXPECT_EQ(text.rfind("Access violation (C0000005) at address ", 0), 0u) << text;
    uint64_t end = std::stoull(loggedEnd, nullptr, 16);
    char address[64];
    std::snprintf(address, sizeof address, ". Read of address %0*llX.", int(sizeof(void*) * 2),
                  static_cast<unsigned long long>(end));
    EXPECT_TRUE(text.ends_with(address)) << text << " (end " << loggedEnd << ")";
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
            EXPECT_EQ(run.Count("returned"), 0u);   // the library's frame was left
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

TEST(HostedFaultTest, AFaultInTheLibrarysWindowProcedureIsShownAndTheLauncherGoesOn)
{
    for (const FaultKind& kind : Kinds) {
        SCOPED_TRACE(kind.name);
        FaultRun run = RunFaultApp(std::string("Fault=window\r\n") + kind.plan);
        ExpectOneFaultBox(run, kind);
        auto raised = EntriesOf(run.log, "raise");
        ASSERT_EQ(raised.size(), 1u);
        EXPECT_EQ(raised[0].Text("at"), "window");
        EXPECT_EQ(run.Count("returned"), 0u);
        ExpectTheLauncherWentOn(run);
    }
}

// The system gives such a fault to nobody in the launcher; it must just live on.
TEST(HostedFaultTest, AFaultForAMessageSentFromAnotherProcessLeavesTheLauncherRunning)
{
    FaultRun run = RunFaultApp("Fault=sent\r\n");
    auto windowMessages = EntriesOf(run.log, "window");
    ASSERT_EQ(windowMessages.size(), 1u);
    EXPECT_EQ(windowMessages[0].Text("inSend"), "1");   // it came through the send
    EXPECT_EQ(EntriesOf(run.log, "raise").size(), 1u);
    auto senders = EntriesOf(run.log, "sender");
    ASSERT_EQ(senders.size(), 1u);
    EXPECT_TRUE(senders[0].Text("exit") == "1" || senders[0].Text("exit") == "2");
    EXPECT_LE(run.child.messageBoxes.size(), 1u);
    ExpectTheLauncherWentOn(run);
}

// The box's loop dispatches the library's message, which faults: counted, not shown on top of
// the box, and reported once the box has been closed for a while.
TEST(HostedFaultTest, AFaultWhileTheBoxIsUpIsCountedAndReportedAfterTheBox)
{
    FaultRun run = RunFaultApp("Fault=boxed\r\nSettle=7000\r\n", LongRun());
    ASSERT_EQ(run.child.messageBoxes.size(), 2u);
    const auto& boxes = run.child.messageBoxes;
    EXPECT_TRUE(IsCustomFault(boxes[0])) << ToUtf8(boxes[0].text);
    EXPECT_EQ(ToUtf8(boxes[1].text), "1 more exception occurred and was not shown.");
    auto raised = EntriesOf(run.log, "raise");
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised[0].Text("at"), "idle");
    EXPECT_EQ(raised[1].Text("at"), "window");   // dispatched by the box's loop
    ExpectTheLauncherWentOn(run);
    EXPECT_LE(EntriesOf(run.log, "close")[0].Number("maxBoxes"), 1u);
}

// A library that polls through a bad pointer: one box for the fault, never a box on top of a
// box, and every fault that was not shown is counted in a box that comes after.
TEST(HostedFaultTest, AFaultThatRecursForSecondsIsShownOnceAndTheRestCounted)
{
    FaultRun run = RunFaultApp("Fault=timer\r\nFaultFor=10000\r\nSettle=7000\r\n", LongRun());
    ExpectTheLauncherWentOn(run);
    auto closes = EntriesOf(run.log, "close");
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_LE(closes[0].Number("maxBoxes"), 1u);   // never a box on top of a box
    size_t faultBoxes = 0;
    uint64_t counted = 0;
    for (const testsupport::MessageBoxSeen& box : run.child.messageBoxes) {
        if (std::optional<uint64_t> count = CountIn(box)) {
            counted += *count;
            continue;
        }
        EXPECT_TRUE(IsCustomFault(box)) << ToUtf8(box.text);
        ++faultBoxes;
    }
    EXPECT_EQ(faultBoxes, 1u);
    EXPECT_GT(counted, 0u);
    EXPECT_EQ(faultBoxes + counted, run.Count("raise"));   // nothing lost
    EXPECT_EQ(run.Count("returned"), 0u);
}

// The box does not come back after every OK: the user reaches the close button and the launcher
// ends as a close by the button does.
TEST(HostedFaultTest, AFaultThatNeverStopsLeavesTheUserTheCloseButton)
{
    FaultRun run = RunFaultApp("Fault=timer\r\nCloseButton=1\r\n", LongRun());
    EXPECT_EQ(run.child.exitCode, 0u);
    ASSERT_GE(run.child.messageBoxes.size(), 1u);
    EXPECT_TRUE(IsCustomFault(run.child.messageBoxes[0]));
    for (size_t i = 1; i < run.child.messageBoxes.size(); ++i)
        EXPECT_TRUE(CountIn(run.child.messageBoxes[i])) << ToUtf8(run.child.messageBoxes[i].text);
    EXPECT_GT(run.Count("raise"), 1u);   // it went on faulting after its box
    auto clicks = EntriesOf(run.log, "click");
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].Text("host"), "0");   // the button, not the main window
    EXPECT_EQ(clicks[0].Text("hostEnabled"), "1");
    EXPECT_EQ(clicks[0].Text("boxes"), "0");
    EXPECT_EQ(run.CountCommand(0x20003), 2u);   // the close button's stop and the close's
}

// The library's own box, opened from a message that the launcher's box dispatches, answers
// its keys as it would anywhere else, also under a filter hook of the library's that passes
// each message on as a copy (as the system does): each key message reaches that hook at most
// twice (the box's loop and the dialog manager's own call), so the launcher handled it once.
TEST(HostedFaultTest, TheLibrarysOwnBoxOpenedWhileTheLaunchersBoxIsUpTakesItsKeys)
{
    struct Case {
        const char* key;
        bool copyHook;
        const char* result;   // what MessageBoxW answered
    };
    const Case cases[] = {   // IDYES, the default; IDCANCEL
        {"enter", false, "6"}, {"escape", false, "2"}, {"enter", true, "6"}, {"escape", true, "2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.copyHook ? ", a hook that passes copies" : ""));
        testsupport::ChildOptions options;
        options.leaveBoxesCaptioned = L"FaultApp";
        FaultRun run = RunFaultApp(std::string("Fault=dialog\r\nKey=") + c.key +
                                       (c.copyHook ? "\r\nCopyHook=1\r\n" : "\r\n"),
                                   options);
        auto dialogs = EntriesOf(run.log, "dialog");
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].Text("result"), c.result);
        EXPECT_EQ(dialogs[0].Text("presses"), "1");
        ExpectOneFaultBox(run, Kinds[0]);
        ExpectTheLauncherWentOn(run);
        if (c.copyHook) {
            const uint64_t most = EntriesOf(run.log, "close")[0].Number("filterMost");
            EXPECT_GE(most, 1u);
            EXPECT_LE(most, 2u);
        }
    }
}

// With no box up, a modal dialog of the library's (owned by the main window) faults once in its
// procedure: the fault is shown, and after its OK the dialog goes on: it takes Esc and closes,
// DialogBox returns, and the main window is enabled again.
TEST(HostedFaultTest, ALibrarysModalDialogThatFaultsWithNoBoxUpIsShownAndGoesOn)
{
    testsupport::ChildOptions options;
    options.leaveBoxesCaptioned = L"FaultApp";
    FaultRun run = RunFaultApp("Fault=modal\r\nKey=escape\r\n", options);
    auto raised = EntriesOf(run.log, "raise");
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].Text("at"), "modal");
    EXPECT_EQ(raised[0].Text("boxes"), "0");
    auto modal = EntriesOf(run.log, "modal");
    ASSERT_EQ(modal.size(), 1u);
    EXPECT_EQ(modal[0].values, (std::map<std::string, std::string>{
                                   {"result", "2"}, {"presses", "1"}, {"hostEnabled", "1"}}));
    ExpectOneFaultBox(run, Kinds[0]);
    ExpectTheLauncherWentOn(run);
}

TEST(HostedFaultTest, AStatusTextWithoutItsEndIsShownAsAFaultAndTheRequestIsStillAnswered)
{
    FaultRun run = RunFaultApp("Fault=status\r\n");
    auto statuses = EntriesOf(run.log, "status");
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0].Text("result"), "1");   // the library's frames went on
    ExpectReadPastTheEnd(run, statuses[0].Text("end"));
    ExpectTheLauncherWentOn(run);
}

TEST(HostedFaultTest, AWindowListWhoseCountRunsPastItsItemsIsPlacedAndDraggedAsFarAsItIsRead)
{
    FaultRun run = RunFaultApp("Fault=list\r\n");
    auto drags = EntriesOf(run.log, "drag");
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].values, (std::map<std::string, std::string>{
                                   {"dx", "30"}, {"dy", "20"}, {"windowDx", "30"}, {"windowDy", "20"}}));
    // The list ends where the library's memory does: the read past it is the fault shown.
    auto pages = EntriesOf(run.log, "list");
    ASSERT_EQ(pages.size(), 1u);
    ExpectReadPastTheEnd(run, pages[0].Text("end"));
    auto closes = EntriesOf(run.log, "close");
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].Text("windowVisible"), "1");   // placed and shown
    ExpectTheLauncherWentOn(run);
}

// The second overflow, at the same place, is a repeat of the first: caught as well, and only
// counted.
TEST(HostedFaultTest, AStackOverflowIsShownAndASecondOneAtTheSamePlaceIsCaughtAsWell)
{
    FaultRun run = RunFaultApp("Fault=overflow\r\n");
    EXPECT_EQ(run.Count("overflow"), 2u);
    EXPECT_EQ(run.Count("returned"), 0u);
    ASSERT_EQ(run.child.messageBoxes.size(), 1u);
    if (!testsupport::HardwareFaultCodesAreEmulated()) {
        std::string text = ToUtf8(run.child.messageBoxes[0].text);
        EXPECT_EQ(text.rfind("Stack overflow (C00000FD) at address ", 0), 0u) << text;
    }
    ExpectTheLauncherWentOn(run);
}

// A modeless dialog of the library's, whose messages the launcher's box hands on, faults three
// times: each is counted under the box, the launcher lives on, and their number comes after.
TEST(HostedFaultTest, ALibrarysModelessDialogThatFaultsUnderTheBoxIsCountedAndTheLauncherLives)
{
    FaultRun run = RunFaultApp("Fault=modeless\r\nSettle=7000\r\n", LongRun());
    auto made = EntriesOf(run.log, "modeless");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].Text("made"), "1");
    auto raised = EntriesOf(run.log, "raise");
    ASSERT_EQ(raised.size(), 4u);
    EXPECT_EQ(raised[0].Text("at"), "idle");
    for (size_t i = 1; i < raised.size(); ++i) {
        EXPECT_EQ(raised[i].Text("at"), "modeless");
        EXPECT_EQ(raised[i].Text("boxes"), "1");   // while the launcher's box was up
    }
    ASSERT_EQ(run.child.messageBoxes.size(), 2u);
    EXPECT_TRUE(IsCustomFault(run.child.messageBoxes[0])) << ToUtf8(run.child.messageBoxes[0].text);
    EXPECT_EQ(ToUtf8(run.child.messageBoxes[1].text), "3 more exceptions occurred and were not shown.");
    EXPECT_EQ(run.Count("returned"), 0u);
    ExpectTheLauncherWentOn(run);
    EXPECT_LE(EntriesOf(run.log, "close")[0].Number("maxBoxes"), 1u);
}

// A fault with another code every time: after each OK the launcher keeps quiet for its spell and
// then shows a count, so the user gets to the close button.
TEST(HostedFaultTest, AFaultThatDiffersEveryTimeGivesNoBoxForASpellAfterEachOk)
{
    FaultRun run = RunFaultApp("Fault=timer\r\nKind=changing\r\nCloseButton=3\r\n", LongRun());
    EXPECT_EQ(run.child.exitCode, 0u);
    auto raised = EntriesOf(run.log, "raise");
    ASSERT_GE(raised.size(), 2u);
    EXPECT_NE(raised[0].Text("code"), raised[1].Text("code"));
    const auto& boxes = run.child.messageBoxes;
    ASSERT_GE(boxes.size(), 3u);
    EXPECT_TRUE(IsCustomFault(boxes[0])) << ToUtf8(boxes[0].text);
    for (size_t i = 1; i < boxes.size(); ++i)
        EXPECT_TRUE(CountIn(boxes[i])) << ToUtf8(boxes[i].text);
    // The library logs each box as it is destroyed and the next as it is made: the spell runs
    // from the close, which comes after the destruction, on the same clock.
    auto states = EntriesOf(run.log, "box");
    size_t gaps = 0;
    for (size_t i = 1; i < states.size(); ++i) {
        if (states[i - 1].Text("state") != "gone" || states[i].Text("state") != "up")
            continue;
        ++gaps;
        EXPECT_GE(states[i].Number("at") - states[i - 1].Number("at"), QuietMs) << i;
    }
    EXPECT_GE(gaps, 2u);
    auto clicks = EntriesOf(run.log, "click");
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].Text("host"), "0");
    EXPECT_EQ(clicks[0].Text("hostEnabled"), "1");
    EXPECT_EQ(clicks[0].Text("boxes"), "0");
}

// The image loader's box reports no exception; what faulted under it is shown after it all the
// same.
TEST(HostedFaultTest, FaultsUnderABoxThatReportsNoExceptionAreCountedAndShownAfterIt)
{
    FaultRun run = RunFaultApp("Fault=image\r\nSettle=7000\r\n", LongRun(), L"image\\left_bg01.png");
    auto raised = EntriesOf(run.log, "raise");
    ASSERT_EQ(raised.size(), 3u);
    for (const LogEntry& raise : raised) {
        EXPECT_EQ(raise.Text("at"), "window");
        EXPECT_EQ(raise.Text("boxes"), "1");
    }
    auto backgrounds = EntriesOf(run.log, "background");
    ASSERT_EQ(backgrounds.size(), 1u);
    EXPECT_EQ(backgrounds[0].Text("result"), "1");
    const auto& boxes = run.child.messageBoxes;
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, L"LoadImage");
    EXPECT_EQ(ToUtf8(boxes[0].text).rfind("Can not load image ", 0), 0u) << ToUtf8(boxes[0].text);
    EXPECT_EQ(boxes[1].caption, L"Tapgrid");
    EXPECT_EQ(ToUtf8(boxes[1].text), "3 more exceptions occurred and were not shown.");
    ExpectTheLauncherWentOn(run);
}
