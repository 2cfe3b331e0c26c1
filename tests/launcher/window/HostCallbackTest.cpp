// The launcher's answers to a hosted library that makes the host requests itself: status lines
// on the debugger, the window size, background bitmaps and the mask.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "LauncherRun.h"
#include "TempFolder.h"

using testsupport::BesideTestProgram;
using testsupport::MessageBoxSeen;
using testsupport::RunChild;

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::string pixels;   // rows top down, 3 bytes per pixel: blue, green, red
};

struct ProbeRun {
    testsupport::ChildResult child;
    std::vector<LogEntry> entries;       // the probe's lines
    std::map<int, Picture> pictures;     // by the step that asked for them
};

Picture ReadPicture(const std::wstring& path)
{
    std::string bytes = testsupport::ReadWholeFile(path);
    Picture picture;
    if (bytes.size() < 8)
        return picture;
    int32_t size[2];
    std::memcpy(size, bytes.data(), sizeof size);
    picture.width = size[0];
    picture.height = size[1];
    picture.pixels = bytes.substr(8);
    return picture;
}

// Runs the launcher with the probe as its application until the probe has closed it.
// removedFiles are deleted from the launcher's folder first.
ProbeRun RunProbe(const std::string& steps, const std::vector<std::wstring>& removedFiles = {})
{
    LauncherSetup setup;
    setup.mainDll = "CallbackProbe.dll";
    LauncherRun launcher(setup);
    std::wstring program = launcher.ProgramPath();
    std::wstring folder = program.substr(0, program.rfind(L'\\') + 1);
    std::wstring appFolder = folder + Widen(setup.name) + L"\\";
    EXPECT_TRUE(CopyFileW(BesideTestProgram(L"CallbackProbe.dll").c_str(),
                          (appFolder + L"CallbackProbe.dll").c_str(), FALSE));
    WritePrivateProfileStringW(L"Probe", L"Steps", Widen(steps).c_str(),
                               (appFolder + L"CallbackProbe.ini").c_str());
    for (const std::wstring& file : removedFiles)
        EXPECT_TRUE(DeleteFileW((folder + file).c_str()));

    testsupport::ChildOptions options;
    options.workingFolder = folder;
    ProbeRun run;
    run.child = RunChild(L"\"" + program + L"\"", options);
    EXPECT_TRUE(run.child.started);
    EXPECT_FALSE(run.child.timedOut);
    EXPECT_EQ(run.child.exitCode, 0u);
    for (const std::string& line : run.child.debugLines)
        run.entries.push_back(ParseLogLine(line));
    EXPECT_EQ(EntriesOf(run.entries, "done").size(), 1u) << "the probe did not finish";
    for (const LogEntry& entry : EntriesOf(run.entries, "background")) {
        int step = std::stoi(entry.Text("step"));
        if (entry.Has("bpp"))
            run.pictures[step] =
                ReadPicture(appFolder + L"background" + std::to_wstring(step) + L".bin");
    }
    return run;
}

LogEntry StepEntry(const ProbeRun& run, const std::string& event, int step)
{
    for (const LogEntry& entry : EntriesOf(run.entries, event))
        if (entry.Text("step") == std::to_string(step))
            return entry;
    ADD_FAILURE() << "no " << event << " line for step " << step;
    return {};
}

struct Bgr {
    int b, g, r;
    bool operator==(const Bgr&) const = default;
};

// The sample skin's background at (x, y): magenta corners, the caption strip, and below it a
// colour that encodes the coordinates.
Bgr SkinBackground(int x, int y)
{
    const int radius = 8;
    int cx = std::min(x, 1019 - x);
    int cy = std::min(y, 557 - y);
    if (cx < radius && cy < radius &&
        (radius - cx) * (radius - cx) + (radius - cy) * (radius - cy) > radius * radius)
        return {255, 0, 255};
    if (y < 26)
        return {58, 48, 44};
    if (y < 28)
        return {110, 96, 90};
    return {0x80 | (x / 256) << 2 | (y / 256), y % 256, x % 256};
}

constexpr Bgr LeftSide = {160, 40, 90};    // 20 by 100
constexpr Bgr RightSide = {160, 120, 40};  // 20 by 100
constexpr Bgr NoSource = {255, 255, 255};  // the new bitmap's own fill

enum class Strip { None, Both, LeftOnly };

// Every pixel of the picture: the strip where it lies, else the background at origin + (x, y),
// else, outside the background, the fill. Reports the first few differences.
void ExpectBackground(const Picture& picture, int width, int height, POINT origin, Strip strip)
{
    ASSERT_EQ(picture.width, width);
    ASSERT_EQ(picture.height, height);
    ASSERT_EQ(picture.pixels.size(), size_t(width) * height * 3);
    int differences = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Bgr expected;
            int sx = origin.x + x, sy = origin.y + y;
            if (strip != Strip::None && y < 100 && x < 20)
                expected = LeftSide;
            else if (strip == Strip::Both && y < 100 && x < 40)
                expected = RightSide;
            else if (sx < 0 || sy < 0 || sx >= 1020 || sy >= 558)
                expected = NoSource;
            else
                expected = SkinBackground(sx, sy);
            const auto* p = reinterpret_cast<const uint8_t*>(picture.pixels.data()) +
                            (size_t(y) * width + x) * 3;
            Bgr seen = {p[0], p[1], p[2]};
            if (seen != expected && ++differences <= 3)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << seen.b << " " << seen.g
                              << " " << seen.r << " instead of " << expected.b << " "
                              << expected.g << " " << expected.r;
        }
    }
    EXPECT_EQ(differences, 0);
}

}  // namespace

TEST(HostCallbackTest, EachStatusMessageWritesOneDebuggerLineAndEveryRequestIsAnswered1)
{
    ProbeRun run = RunProbe(
        "status:1:Ready status:0:Idle status:2:Ignored status:-3:Ignored null:0x10005 "
        "other:0x10006 other:0x10019 other:0xFFFFFFFF null:0x10009 null:0x10018 "
        "status:1:Again");
    // The launcher's line comes while the request runs, before the probe reports its answer;
    // a request without data and codes the launcher does not serve touch nothing.
    const std::vector<std::string> expected = {
        "Lattice Receive Data: 1", "status state=1 result=1",
        "Lattice Receive Data: 0", "status state=0 result=1",
        "Lattice Receive Data: 2", "status state=2 result=1",
        "Lattice Receive Data: -3", "status state=-3 result=1",
        "other code=0x10005 result=1 untouched=1",
        "other code=0x10006 result=1 untouched=1",
        "other code=0x10019 result=1 untouched=1",
        "other code=0xffffffff result=1 untouched=1",
        "other code=0x10009 result=1 untouched=1",
        "other code=0x10018 result=1 untouched=1",
        "Lattice Receive Data: 1", "status state=1 result=1",
        "done",
    };
    EXPECT_EQ(run.child.debugLines, expected);
    EXPECT_TRUE(run.child.messageBoxes.empty());
}

TEST(HostCallbackTest, BackgroundsAreTheMainWindowsBackgroundUnderTheWindowWithTheStripUpTo800)
{
    ProbeRun run = RunProbe(
        "move:37,61 size background:600x400 background:800x300 background:801x300 "
        "background:1020x558 background:0x10 background:10x-1 background:5000x10 "
        "background:600x400");
    EXPECT_TRUE(run.child.messageBoxes.empty());
    auto moved = EntriesOf(run.entries, "move").at(0);
    EXPECT_EQ(moved.Text("left"), "37");
    EXPECT_EQ(moved.Text("top"), "61");
    auto size = EntriesOf(run.entries, "size").at(0);
    EXPECT_EQ(size.values, (std::map<std::string, std::string>{
        {"result", "1"}, {"left", "0"}, {"top", "0"}, {"right", "1020"}, {"bottom", "558"}}));

    // Whatever the main window's place, a window of w x h sits at
    // ((1020 - w) / 2 - 2, (532 - h) / 2 + 28) inside it.
    struct Case {
        int step, width, height;
        POINT origin;
        Strip strip;
    };
    const Case cases[] = {
        {2, 600, 400, {208, 94}, Strip::Both},
        {3, 800, 300, {108, 144}, Strip::Both},
        {4, 801, 300, {107, 144}, Strip::None},
        {5, 1020, 558, {-2, 15}, Strip::None},   // partly outside the background
        {9, 600, 400, {208, 94}, Strip::Both},
    };
    std::set<std::string> handles;
    for (const Case& c : cases) {
        SCOPED_TRACE("step " + std::to_string(c.step));
        LogEntry answer = StepEntry(run, "background", c.step);
        EXPECT_EQ(answer.Text("result"), "1");
        EXPECT_EQ(answer.Text("bpp"), "24");
        handles.insert(answer.Text("bitmap"));
        ExpectBackground(run.pictures[c.step], c.width, c.height, c.origin, c.strip);
        // Still the library's after later requests: valid until it deletes it itself.
        LogEntry freed = StepEntry(run, "freed", c.step);
        EXPECT_EQ(freed.Text("valid"), "1");
        EXPECT_EQ(freed.Text("deleted"), "1");
    }
    EXPECT_EQ(handles.size(), std::size(cases));   // a new bitmap for every request

    for (int step : {6, 7, 8}) {   // 0 x 10, 10 x -1 and 5000 x 10 get no bitmap
        SCOPED_TRACE("step " + std::to_string(step));
        LogEntry answer = StepEntry(run, "background", step);
        EXPECT_EQ(answer.Text("result"), "1");
        EXPECT_EQ(answer.Text("bitmap"), "0x0");
    }
}

TEST(HostCallbackTest, AMissingSideImageIsReportedAndCountsAsEmpty)
{
    struct Case {
        const char* name;
        const wchar_t* missing;
        Strip strip;
    };
    const Case cases[] = {
        {"left missing: no strip", L"image\\left_bg01.png", Strip::None},
        {"right missing: the left image alone", L"image\\right_bg01.png", Strip::LeftOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeRun run = RunProbe("background:600x400", {c.missing});
        ASSERT_EQ(run.child.messageBoxes.size(), 1u);
        const MessageBoxSeen& box = run.child.messageBoxes[0];
        EXPECT_EQ(box.caption, L"LoadImage");
        EXPECT_EQ(box.text.rfind(L"Can not load image ", 0), 0u) << testsupport::ToUtf8(box.text);
        EXPECT_TRUE(box.text.ends_with(std::wstring(L"\\") + c.missing))
            << testsupport::ToUtf8(box.text);
        ExpectBackground(run.pictures[0], 600, 400, {208, 94}, c.strip);
    }
}

TEST(HostCallbackTest, TheMaskIsLaidOnOnceRemovedAndNotMadeOverAHiddenMainWindow)
{
    ProbeRun run = RunProbe("mask mask unmask unmask hide mask show mask hide mask");
    std::vector<std::string> seen;
    for (const LogEntry& entry : run.entries)
        if (entry.event == "mask" || entry.event == "unmask" || entry.event == "hide" ||
            entry.event == "show")
            seen.push_back(entry.event + " " +
                           (entry.Has("count") ? entry.Text("count") : entry.Text("visible")));
    EXPECT_EQ(seen, (std::vector<std::string>{"mask 1", "mask 1", "unmask 0", "unmask 0",
                                              "hide 0", "mask 0", "show 1", "mask 1", "hide 0",
                                              "mask 1"}));
    auto masks = EntriesOf(run.entries, "mask");
    ASSERT_EQ(masks.size(), 5u);
    EXPECT_NE(masks[1].Text("window"), masks[0].Text("window"));   // replaced, not kept
    EXPECT_EQ(masks[4].Text("window"), masks[3].Text("window"));   // hidden: left alone
    for (const LogEntry& entry : run.entries) {
        if (entry.Has("result")) {
            EXPECT_EQ(entry.Text("result"), "1");
        }
    }
}
