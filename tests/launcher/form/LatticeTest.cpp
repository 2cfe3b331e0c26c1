// The application manager and the main window's handlers in this process, with made-up
// application records: what no single hosted application or caption button can show yet.
#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "launcher/Lattice.h"
#include "launcher/MainForm.h"
#include "vcl/MessageBoxHook.h"
#include "vcl/TApplication.h"
#include "vcl/TLabel.h"

namespace {

// One command as a fake entry point saw it: which application got it, the code and, for a stop
// only, the AppID read from its StopInfo. The defaulted equality lets whole call sequences be
// compared with EXPECT_EQ, and PrintTo shows a failing call as A:0x…/id.
struct Call {
    char app;
    uint32_t code;
    uint32_t stopAppId = 0;
    bool operator==(const Call&) const = default;
    friend void PrintTo(const Call& call, std::ostream* out)
    {
        *out << call.app << ":0x" << std::hex << call.code << std::dec << "/" << call.stopAppId;
    }
};

// Every command either fake entry point received, in arrival order. It outlives each test, so
// SetUp clears it, and tests clear it again just before the step they check.
std::vector<Call> g_calls;
// The argument of each IdleA call.
std::vector<int32_t> g_idleCalls;
// The data byte of each hook call, so the order in which the hooks ran shows.
std::vector<char> g_hookCalls;

// A made-up hosted application: its record, description and two windows of 600 and 200 by 400.
struct FakeApp {
    char name;
    uint32_t appId;
    // The record put in the manager's map. Its Info and MessageHook point into this same object,
    // so a FakeApp must keep its address, which is why g_apps holds unique_ptrs.
    _AppData data{};
    AppInfo info{};
    std::array<AppWindow, 2> items{};
    // Points at items with a count of 2, and is handed out in the start command.
    AppWindows list{};
    MessageHook hook{};
};

// Indexed by name - 'A', so only 'A' and 'B' fit.
std::array<std::unique_ptr<FakeApp>, 2> g_apps;

// Linear search; null when that name was never registered.
FakeApp* AppOf(char name)
{
    for (auto& app : g_apps)
        if (app && app->name == name)
            return app.get();
    return nullptr;
}

// Records the call and returns 1 for every code. For a stop it reads the StopInfo's AppID. For a
// start it writes this application's window list into the HostInfo, which test 386 expects to end
// up in the record's Windows. Both codes need non-null data, and a start needs the name to be
// registered.
int32_t Command(char name, uint32_t code, void* data)
{
    Call call{name, code};
    if (code == CommandStop)
        call.stopAppId = static_cast<StopInfo*>(data)->AppID;
    if (code == CommandStart)
        static_cast<HostInfo*>(data)->Windows = &AppOf(name)->list;
    g_calls.push_back(call);
    return 1;
}

// Two entry points so each recorded call carries which record it came through.
int32_t __stdcall CommandA(uint32_t code, void* data) { return Command('A', code, data); }
int32_t __stdcall CommandB(uint32_t code, void* data) { return Command('B', code, data); }

void HOST_REGISTER_CALL IdleA(int32_t zero) { g_idleCalls.push_back(zero); }

// Writes 2 rather than 1 into the flag; the OnMessage test expects that to come back as handled.
void HOST_REGISTER_CALL HookA(void* data, MSG*, unsigned char* handled)
{
    g_hookCalls.push_back(*static_cast<char*>(data));
    *handled = 2;   // any non-zero byte counts
}

// Leaves the flag alone, so it shows whether hooks after one that set it still run.
void HOST_REGISTER_CALL HookB(void* data, MSG*, unsigned char*)
{
    g_hookCalls.push_back(*static_cast<char*>(data));
}

class LatticeTest : public ::testing::Test {
protected:
    // The globals outlive a test and are cleared first. The asserts pin the main form to AppID
    // 0x21 and an empty map, so every test starts with no records.
    void SetUp() override
    {
        g_calls.clear();
        g_idleCalls.clear();
        g_hookCalls.clear();
        // The launcher's setup beside this program names no library, and there is no skin.
        Application->CreateForm(MainForm);
        ASSERT_EQ(MainForm->GetAppID(), 0x21);
        ASSERT_TRUE(Lattice::Instance()->GetApps().empty());
    }

    // The map is cleared before MainForm goes so nothing points at freed FakeApps. MainForm's
    // deletion destroys the owned popups before the FakeApps holding their handles are reset. The
    // queue is drained last, or a WM_QUIT posted by a close would leak into the next test.
    void TearDown() override
    {
        Lattice::Instance()->GetApps().clear();
        Application->OnIdle = nullptr;
        Application->OnMessage = nullptr;
        delete MainForm;   // takes the owned windows with it
        MainForm = nullptr;
        for (auto& app : g_apps)
            app.reset();
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {   // a close posts a quit
        }
    }

    // Registers an application whose windows are owned by the main window, like a library's.
    FakeApp& Register(char name, uint32_t appId, const wchar_t* displayName)
    {
        // name - 'A' must be 0 or 1; a second Register with the same name replaces the first
        // FakeApp.
        auto& slot = g_apps[name - 'A'];
        slot = std::make_unique<FakeApp>();
        FakeApp& app = *slot;
        app.name = name;
        app.appId = appId;
        app.data.Command = name == 'A' ? CommandA : CommandB;
        app.data.Info = &app.info;
        app.data.MessageHook = &app.hook;
        app.data.Enabled = 1;
        app.info.AppID = static_cast<int32_t>(appId);
        wcscpy(app.info.DisplayName, displayName);
        const int widths[] = {600, 200};
        for (int i = 0; i < 2; ++i) {
            // Owned by the main form's handle, so deleting MainForm destroys these windows too.
            HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, widths[i], 400,
                                          MainForm->GetHandle(), nullptr, nullptr, nullptr);
            app.items[size_t(i)] = AppWindow{0, window, widths[i], 400, 0};
        }
        app.list = AppWindows{2, app.items.data()};
        // Keyed by appId; an existing record under that key is replaced.
        Lattice::Instance()->GetApps()[appId] = &app.data;
        return app;
    }

    std::vector<Call> CallsOf(char name) const
    {
        std::vector<Call> calls;
        for (const Call& call : g_calls)
            if (call.app == name)
                calls.push_back(call);
        return calls;
    }

    // Screen coordinates, as GetWindowRect reports them.
    static POINT TopLeft(HWND window)
    {
        RECT rect{};
        GetWindowRect(window, &rect);
        return {rect.left, rect.top};
    }

    // Answers every message box with IDOK so the missing-picture reports don't block a test.
    ScopedMessageBoxHandler m_boxes{[](HWND, const std::wstring&, const std::wstring&, UINT) {
        return IDOK;   // the missing pictures
    }};
};

// The order expected on a first show: idle procedure, message hook, then start.
const std::vector<Call> StartOf(char name)
{
    return {{name, CommandIdleProc}, {name, CommandMessageHook}, {name, CommandStart}};
}

}  // namespace

TEST_F(LatticeTest, PlacementCentresBelowTheCaptionStripWithIntegerDivisions)
{
    // Both child placements are measured from the main window's current bounds, so they are fixed
    // first.
    MainForm->SetBounds(450, 241, 1020, 558);
    EXPECT_EQ(MainForm->GetChildLeft(800), 558);
    EXPECT_EQ(MainForm->GetChildTop(500), 285);
    EXPECT_EQ(MainForm->GetChildLeft(1023), 450 - 3);   // -3 / 2 truncates to -1
    EXPECT_EQ(MainForm->GetChildTop(535), 241 + 27);    // -3 / 2 truncates to -1
    // A 600 by 400 child lands 208 right and 94 below the window's corner.
    TPoint position = Lattice::Instance()->CalcAppPos(600, 400);
    EXPECT_EQ(position, TPoint(450 + 208, 241 + 94));
    // With no record under the current AppID there is no position to report.
    EXPECT_EQ(Lattice::Instance()->GetAppPos(), TPoint(-1, -1));   // nothing registered
}

TEST_F(LatticeTest, InitCentresInTheWorkAreaAndKeepsTheTopOnScreen)
{
    // The desktop's work area is put back however the test ends.
    struct SavedWorkArea {
        // Saved on construction and restored in the destructor, so the desktop is put back even
        // when an ASSERT leaves the test early.
        RECT area{};
        SavedWorkArea() { SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0); }
        ~SavedWorkArea() { SystemParametersInfoW(SPI_SETWORKAREA, 0, &area, 0); }
    } saved;
    struct Case {
        const char* name;
        RECT workArea;
        int left;
        int top;
    };
    // The expected values are half the leftover space around a 1020 by 558 window. (1920−1020)/2 =
    // 450 and (1040−558)/2 = 241. (1000−1020)/2 = −10 is kept. (500−558)/2 = −29 would put the top
    // off screen, and 3 is expected instead.
    const Case cases[] = {
        {"1920 by 1040", {0, 0, 1920, 1040}, 450, 241},
        {"1000 wide: a negative left stays", {0, 0, 1000, 800}, -10, 121},
        {"500 high: the top becomes 3", {0, 0, 1280, 500}, 130, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RECT area = c.workArea;
        // Init reads the work area, so the case is void if setting it failed.
        ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, &area, 0));
        MainForm->Init();
        RECT rect{};
        GetWindowRect(MainForm->GetHandle(), &rect);
        EXPECT_EQ(rect.left, c.left);
        EXPECT_EQ(rect.top, c.top);
        // The form's own Left must agree with the real window.
        EXPECT_EQ(MainForm->GetLeft(), c.left);
    }
    EXPECT_TRUE(MainForm->Initialized);
}

TEST_F(LatticeTest, AShowStartsOnceAndRestoreWith0ShowsEnablesAndTellsTheCurrentApplication)
{
    FakeApp& a = Register('A', 0x21, L"Alpha");
    Lattice* lattice = Lattice::Instance();
    MainForm->SetBounds(100, 50, 1020, 558);
    // Called twice, but StartOf is expected only once: a second show does not start again.
    lattice->ShowApp(0x21);
    lattice->ShowApp(0x21);
    EXPECT_EQ(g_calls, StartOf('A'));
    EXPECT_EQ(a.data.Started, 1);
    EXPECT_EQ(a.data.Windows, &a.list);
    // The 600- and 200-wide windows sit side by side. The first is at 100 + 108, the same offset
    // GetChildLeft(800) gave above, and the second is 600 further right.
    EXPECT_EQ(TopLeft(a.items[0].Handle).x, 208);
    EXPECT_EQ(TopLeft(a.items[1].Handle).x, 808);
    EXPECT_EQ(GetFocus(), a.items[0].Handle);
    ASSERT_NE(MainForm->TitleLabel, nullptr);
    // The title comes from the record's DisplayName.
    EXPECT_EQ(MainForm->TitleLabel->GetCaption(), L"Alpha");
    EXPECT_EQ(MainForm->TitleLabel->GetLeft(), 90);
    EXPECT_EQ(MainForm->TitleLabel->GetTop(), 9);

    lattice->EnableApp(false);
    EXPECT_FALSE(IsWindowEnabled(a.items[1].Handle));
    g_calls.clear();
    // 0 means the current application: only CommandRestore is sent, and its windows are enabled
    // and shown again.
    lattice->RestoreApp(0);
    EXPECT_EQ(g_calls, (std::vector<Call>{{'A', CommandRestore}}));
    EXPECT_TRUE(IsWindowEnabled(a.items[0].Handle));
    EXPECT_TRUE(IsWindowEnabled(a.items[1].Handle));
    EXPECT_TRUE(IsWindowVisible(a.items[1].Handle));
}

TEST_F(LatticeTest, RestoreWithAnotherApplicationHidesTheCurrentAndStartsAndShowsTheOther)
{
    FakeApp& a = Register('A', 0x21, L"Alpha");
    FakeApp& b = Register('B', 0x22, L"Beta");
    Lattice* lattice = Lattice::Instance();
    lattice->ShowApp(0x21);
    g_calls.clear();
    // Switching sends B the full start sequence plus a restore, and hides both of A's windows.
    lattice->RestoreApp(0x22);
    std::vector<Call> expected = StartOf('B');
    expected.push_back({'B', CommandRestore});
    EXPECT_EQ(g_calls, expected);
    EXPECT_EQ(lattice->GetCurrentAppID(), 0x22u);
    EXPECT_FALSE(IsWindowVisible(a.items[0].Handle));
    EXPECT_FALSE(IsWindowVisible(a.items[1].Handle));
    EXPECT_TRUE(IsWindowVisible(b.items[0].Handle));
    EXPECT_EQ(MainForm->TitleLabel->GetCaption(), L"Beta");

    // A stop goes to the record asked for but always names the current application.
    g_calls.clear();
    lattice->CloseApp(0x21);
    EXPECT_EQ(g_calls, (std::vector<Call>{{'A', CommandStop, 0x22}}));
}

TEST_F(LatticeTest, AnUnregisteredApplicationBecomesCurrentAndNothingActsOnTheOldOne)
{
    FakeApp& a = Register('A', 0x21, L"Alpha");
    Lattice* lattice = Lattice::Instance();
    lattice->ShowApp(0x21);
    POINT placed = TopLeft(a.items[0].Handle);
    g_calls.clear();

    // An unregistered ID still becomes current. Every later call then finds no record and does
    // nothing, leaving A's windows where they were.
    lattice->ShowApp(0x99);
    EXPECT_EQ(lattice->GetCurrentAppID(), 0x99u);
    lattice->MinimizeApp();
    lattice->EnableApp(false);
    MainForm->SetBounds(10, 20, 1020, 558);
    lattice->MoveApp();
    lattice->CloseApp(0x99);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(IsWindowEnabled(a.items[0].Handle));
    EXPECT_EQ(TopLeft(a.items[0].Handle).x, placed.x);
    EXPECT_EQ(lattice->GetAppPos(), TPoint(-1, -1));
}

TEST_F(LatticeTest, TheCloseButtonStopsTheApplicationTwiceAndEndsTheLoop)
{
    Register('A', 0x21, L"Alpha");
    Lattice::Instance()->ShowApp(0x21);
    g_calls.clear();
    // The close handler sends the stop twice.
    MainForm->Exit1Click(nullptr);
    EXPECT_EQ(g_calls, (std::vector<Call>{{'A', CommandStop, 0x21}, {'A', CommandStop, 0x21}}));
    MSG msg;
    // PM_NOREMOVE leaves the quit in the queue for TearDown to drain.
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

TEST_F(LatticeTest, TheMinimiseButtonMinimisesTheWindowAndTellsTheApplication)
{
    Register('A', 0x21, L"Alpha");
    Lattice::Instance()->ShowApp(0x21);
    g_calls.clear();
    MainForm->OnMinimize(nullptr);
    EXPECT_TRUE(IsIconic(MainForm->GetHandle()));
    EXPECT_EQ(g_calls, (std::vector<Call>{{'A', CommandMinimize}}));
}

TEST_F(LatticeTest, IdleAndMessagesGoToEveryEnabledRecordThatSetThem)
{
    FakeApp& a = Register('A', 0x21, L"Alpha");
    FakeApp& b = Register('B', 0x22, L"Beta");
    // Static so the hook data pointers stay valid after this line's scope.
    static char nameA = 'A';
    static char nameB = 'B';
    a.data.IdleProc = IdleA;
    a.hook = MessageHook{HookA, &nameA};
    b.hook = MessageHook{HookB, &nameB};   // after A set the flag, B still runs

    bool done = true;
    MSG msg{};
    bool handled = false;
    // done starts true, and the idle pass is expected to leave it so.
    Lattice::Instance()->OnIdle(nullptr, done);
    Lattice::Instance()->OnMessage(msg, handled);
    EXPECT_EQ(g_idleCalls, (std::vector<int32_t>{0}));
    EXPECT_TRUE(done);
    EXPECT_EQ(g_hookCalls, (std::vector<char>{'A', 'B'}));
    EXPECT_TRUE(handled);

    // A disabled record, and a hook below 0x10000, are left out.
    a.data.Enabled = 0;
    b.hook.Code = reinterpret_cast<AppHookFunc>(uintptr_t(0x1234));
    handled = false;
    Lattice::Instance()->OnIdle(nullptr, done);
    Lattice::Instance()->OnMessage(msg, handled);
    // The counts stay at 1 and 2: disabled A's idle procedure and hook are skipped, and so is B's
    // low hook code.
    EXPECT_EQ(g_idleCalls.size(), 1u);
    EXPECT_EQ(g_hookCalls.size(), 2u);
    EXPECT_FALSE(handled);
}

TEST_F(LatticeTest, EachLabelIsMadeOnceAndChangedByLaterCalls)
{
    // The first call creates the label with these font settings and the main form as parent.
    MainForm->ShowStatusText("Relay enable", 130, 10, "Ready");
    TLabel* status = MainForm->StatusLabel;
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetCaption(), L"Ready");
    EXPECT_EQ(status->GetLeft(), 130);
    EXPECT_EQ(status->GetFont()->GetColor(), TColor(0x8A8A8A));
    EXPECT_EQ(status->GetFont()->GetHeight(), 15);
    EXPECT_EQ(status->GetFont()->GetName(), L"Arial");
    EXPECT_TRUE(status->GetTransparent());
    EXPECT_EQ(status->GetParent(), MainForm);
    // A later call, even with an empty first argument, changes caption and left on the same label
    // instead of making another.
    MainForm->ShowStatusText("", 0, 10, "Other");
    EXPECT_EQ(MainForm->StatusLabel, status);
    EXPECT_EQ(status->GetCaption(), L"Other");
    EXPECT_EQ(status->GetLeft(), 0);

    MainForm->ShowTitle("Title", 90, 9);
    TLabel* title = MainForm->TitleLabel;
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetFont()->GetColor(), TColor(0xFFFFFF));
    EXPECT_EQ(title->GetFont()->GetHeight(), 17);
    // An empty title still replaces the caption.
    MainForm->ShowTitle("", 91, 8);
    EXPECT_EQ(MainForm->TitleLabel, title);
    EXPECT_EQ(title->GetCaption(), L"");
    EXPECT_EQ(title->GetTop(), 8);
}
