// The sample application as a host sees it: run through the start commands by a stand-in host.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "ChildProcess.h"
#include "LogFile.h"
#include "TempFolder.h"

using testsupport::BesideTestProgram;
using testsupport::RunChild;
using testsupport::TempFolder;

namespace {

struct HostRun {
    std::vector<LogEntry> host;     // what the stand-in host saw
    std::vector<LogEntry> sample;   // the sample application's own log
    // Tells a log that was never written apart from one with no entries, since both parse to an
    // empty vector.
    bool sampleLogWritten = false;
};

// Passing this text makes RunHost write no Sampler.ini at all.
constexpr char NoPlan[] = "no plan";

// Window size, background and status when the first window shows, then two button clicks.
const std::vector<uint64_t> ShownRequests = {0x10009, 0x10018, 0x10005, 0x10007, 0x10008};

HostRun RunHost(const std::string& planKeys)
{
    TempFolder root;
    // The plan's keys are appended to the Sampler section after Log=1, so every plan, "" included,
    // turns the sample's log on.
    if (planKeys != NoPlan)
        root.WriteFile(L"App\\Sampler.ini", "[Sampler]\r\nLog=1\r\n" + planKeys);
    root.WriteFile(L"App\\AppSetup.ini", "[Setup]\r\nName=TestApp\r\nAppID=31\r\n");
    // The source name is the part after the last backslash. For "App\Sampler.dll" that is
    // "Sampler.dll". For "host_probe.exe", rfind gives npos, and npos + 1 wraps to 0, so the whole
    // name is used.
    for (const wchar_t* file : {L"host_probe.exe", L"App\\Sampler.dll"}) {
        std::wstring name = file;
        EXPECT_TRUE(CopyFileW(BesideTestProgram(name.substr(name.rfind(L'\\') + 1)).c_str(),
                              (root / file).c_str(), FALSE));
    }
    auto result = RunChild(L"\"" + (root / L"host_probe.exe") + L"\"");
    EXPECT_TRUE(result.started);
    // The host must finish on its own with exit code 0 before its lines are trusted.
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0u);
    HostRun run;
    // Each debug line of the host becomes one entry.
    for (const std::string& line : result.debugLines)
        run.host.push_back(ParseLogLine(line));
    run.sampleLogWritten = root.Exists(L"App\\SamplerLog.txt");
    run.sample = ParseLog(root.ReadFile(L"App\\SamplerLog.txt"));
    return run;
}

std::vector<uint64_t> Codes(const std::vector<LogEntry>& entries)
{
    // An entry without a code contributes 0, so a missing code shows up as a mismatch and not as a
    // shorter list.
    std::vector<uint64_t> codes;
    for (const LogEntry& entry : entries)
        codes.push_back(entry.Number("code"));
    return codes;
}

}  // namespace

TEST(SampleAppTest, OneOwnedPopupAsksForSizeBackgroundAndStatusWhenFirstShown)
{
    // The empty plan only turns logging on and leaves every other setting at its default.
    HostRun run = RunHost("");

    auto windows = EntriesOf(run.host, "window");
    ASSERT_EQ(windows.size(), 1u);
    // The whole map is compared, so an extra or missing key also fails. The window is owned and a
    // popup, and is still hidden when created.
    EXPECT_EQ(windows[0].values, (std::map<std::string, std::string>{
        {"index", "0"}, {"width", "600"}, {"height", "400"}, {"owned", "1"}, {"popup", "1"},
        {"child", "0"}, {"visible", "0"}}));
    // By the time of the first "shown" line the window is visible.
    EXPECT_EQ(EntriesOf(run.host, "shown").at(0).Text("visible"), "1");

    auto requests = EntriesOf(run.host, "request");
    ASSERT_EQ(Codes(requests), ShownRequests);
    auto clicks = EntriesOf(run.host, "clicked");
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].Text("caption"), "Undim");
    EXPECT_EQ(clicks[1].Text("caption"), "Dim");
    // None of the requests comes from inside a start command, and each arrives after the
    // application counts as started.
    for (const LogEntry& request : requests) {
        EXPECT_EQ(request.Text("inCommand"), "0");
        EXPECT_EQ(request.Text("Started"), "1");
    }
    EXPECT_EQ(requests[1].Text("width"), "600");
    EXPECT_EQ(requests[1].Text("height"), "400");
    EXPECT_EQ(requests[2].Text("state"), "1");
    EXPECT_EQ(requests[2].Text("text"), "____Sampler_ready");

    // The sample's log: every command, and what the host answered.
    EXPECT_EQ(Codes(EntriesOf(run.sample, "command")),
              (std::vector<uint64_t>{0x20015, 0x20010, 0x20006, 0x20008, 0x2000b, 0x2000d,
                                     0x20009, 0x20002, 0x20003, 0x20003}));
    auto callbacks = EntriesOf(run.sample, "callback");
    // The sample logs one callback per request, in the same order as the host saw them.
    ASSERT_EQ(Codes(callbacks), ShownRequests);
    EXPECT_EQ(callbacks[0].Text("right"), "1020");
    EXPECT_EQ(callbacks[0].Text("bottom"), "558");
    EXPECT_EQ(callbacks[1].Text("dib"), "1");
    EXPECT_EQ(callbacks[1].Text("bpp"), "24");
    EXPECT_EQ(callbacks[1].Text("width"), "600");
    // Both 0x20003 commands must carry AppID 31 from AppSetup.ini.
    for (const LogEntry& stop : EntriesOf(run.sample, "command")) {
        if (stop.Number("code") == 0x20003) {
            EXPECT_EQ(stop.Text("AppID"), "31");
        }
    }
    ASSERT_EQ(EntriesOf(run.sample, "idle").size(), 1u);
    EXPECT_EQ(EntriesOf(run.sample, "idle")[0].Text("zero"), "0");
}

TEST(SampleAppTest, WithoutAPlanItIsTheDemoThatWritesNoLog)
{
    // With no Sampler.ini the sample still shows its window and makes the same requests, but
    // writes no log.
    HostRun run = RunHost(NoPlan);
    EXPECT_FALSE(run.sampleLogWritten);
    auto windows = EntriesOf(run.host, "window");
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].Text("width"), "600");
    EXPECT_EQ(windows[0].Text("owned"), "1");
    EXPECT_EQ(Codes(EntriesOf(run.host, "request")),
              ShownRequests);
    // A hook code of at least 0x10000 is the sample's own hook, the same rule the case table below
    // relies on.
    EXPECT_GE(EntriesOf(run.host, "hook").at(0).Number("Code"), 0x10000u);
    EXPECT_NE(EntriesOf(run.host, "idle").at(0).Number("IdleProc"), 0u);
    EXPECT_EQ(EntriesOf(run.host, "done").size(), 1u);
}

TEST(SampleAppTest, PlanShapesWhatTheStartCommandsHandBack)
{
    struct Case {
        const char* name;
        const char* plan;
        const char* listCount;   // "windows" line
        bool listNull;
        const char* hookCode;    // "" for the sample's own hook
        bool idle;
    };
    // Each plan changes one answer of the start commands: the window list, the window count, the
    // hook code or the idle function.
    const Case cases[] = {
        {"no window list",       "WindowList=0\r\n",          "0", true,  "",       true},
        {"no windows",           "WindowCount=0\r\n",         "0", false, "",       true},
        {"two windows",          "WindowCount=2\r\nWidth2=250\r\n", "2", false, "", true},
        {"hook below 0x10000",   "HookCode=0x1234\r\n",       "1", false, "0x1234", true},
        {"no idle function",     "Idle=0\r\n",                "1", false, "",       false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostRun run = RunHost(c.plan);
        auto list = EntriesOf(run.host, "windows");
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].Text("count"), c.listCount);
        EXPECT_EQ(list[0].Number("list") == 0, c.listNull);
        auto hook = EntriesOf(run.host, "hook").at(0);
        // An empty hookCode means the sample's own hook is expected; otherwise the code must be
        // exactly the one the plan set.
        if (*c.hookCode) {
            EXPECT_EQ(hook.Text("Code"), c.hookCode);
            EXPECT_TRUE(EntriesOf(run.host, "hooked").empty());   // the host must not call it
        } else {
            EXPECT_GE(hook.Number("Code"), 0x10000u);
        }
        // The idle function pointer is non-null exactly when the sample also logs an idle call.
        EXPECT_EQ(EntriesOf(run.host, "idle").at(0).Number("IdleProc") != 0, c.idle);
        EXPECT_EQ(EntriesOf(run.sample, "idle").size(), c.idle ? 1u : 0u);
    }
    // A separate run checks the second window. Its width 250 comes from Width2, while its height
    // of 400 and its owner match the first window.
    auto windows = EntriesOf(RunHost("WindowCount=2\r\nWidth2=250\r\n").host, "window");
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[1].Text("width"), "250");
    EXPECT_EQ(windows[1].Text("height"), "400");
    EXPECT_EQ(windows[1].Text("owned"), "1");
}

TEST(SampleAppTest, RequestsFromInside20002SeeTheApplicationNotYetStarted)
{
    HostRun run = RunHost("CallbackIn20002=1\r\n");
    auto requests = EntriesOf(run.host, "request");
    ASSERT_GE(requests.size(), 3u);
    requests.resize(3);   // the button's mask requests follow, outside any command
    ASSERT_EQ(Codes(requests), (std::vector<uint64_t>{0x10009, 0x10018, 0x10005}));
    for (const LogEntry& request : requests) {
        EXPECT_EQ(request.Text("inCommand"), "1");
        EXPECT_EQ(request.Text("Started"), "0");
        // Inside 0x20002 the host reports no windows yet.
        EXPECT_EQ(request.Number("Windows"), 0u);
    }
}

TEST(SampleAppTest, HookStoresTheHandledByteItWasToldAndRunsOnItsOwnData)
{
    // The plan makes the hook log message 0x8005 and answer with handled set to 2.
    HostRun run = RunHost("HookLogMessage=0x8005\r\nHookHandled=2\r\n");
    auto hooked = EntriesOf(run.host, "hooked");
    ASSERT_EQ(hooked.size(), 1u);
    EXPECT_EQ(hooked[0].Text("handled"), "2");
    auto seen = EntriesOf(run.sample, "hook");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Text("self"), "1");
    EXPECT_EQ(seen[0].Number("message"), 0x8005u);
    EXPECT_EQ(seen[0].Number("wParam"), 0x55u);
    // The host reads back the 2 the plan set, while the sample's own record of the call shows
    // handled as 0.
    EXPECT_EQ(seen[0].Text("handled"), "0");
}
