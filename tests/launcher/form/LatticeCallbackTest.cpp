// The host callback in this process: the status label and the information line, and a
// background request while the main window has no background picture.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/controls/GsImage.h"
#include "launcher/Lattice.h"
#include "launcher/MainForm.h"
#include "vcl/MessageBoxHook.h"
#include "vcl/TApplication.h"
#include "vcl/TLabel.h"

namespace {

int32_t __stdcall IgnoreCommand(uint32_t, void*)
{
    return 1;
}

// A status request as a library lays it out: the state, then the text up to its zero unit.
struct Status {
    int32_t state;
    wchar_t text[64];
};

int32_t SendStatus(int32_t state, const wchar_t* text)
{
    Status status = {state, {}};
    wcsncpy(status.text, text, 63);
    return Lattice::ReceiveData(RequestStatus, &status);
}

class LatticeCallbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The launcher's setup beside this program names no library, and there is no skin.
        Application->CreateForm(MainForm);
        ASSERT_EQ(MainForm->GetAppID(), 0x21);
        ASSERT_TRUE(Lattice::Instance()->GetApps().empty());
        m_data.Command = IgnoreCommand;
        m_data.Info = &m_info;
        m_data.Enabled = 1;
        m_info.AppID = 0x21;
    }

    void TearDown() override
    {
        Lattice::Instance()->GetApps().clear();
        Application->OnIdle = nullptr;
        Application->OnMessage = nullptr;
        delete MainForm;
        MainForm = nullptr;
    }

    // Makes the main window's application current under this name.
    void Register(const wchar_t* displayName)
    {
        wcscpy(m_info.DisplayName, displayName);
        Lattice::Instance()->GetApps()[0x21] = &m_data;
        ASSERT_EQ(Lattice::Instance()->GetCurrentAppID(), 0x21u);
    }

    _AppData m_data{};
    AppInfo m_info{};
    std::vector<std::wstring> m_boxes;
    ScopedMessageBoxHandler m_boxHandler{
        [this](HWND, const std::wstring& text, const std::wstring&, UINT) {
            m_boxes.push_back(text);
            return IDOK;
        }};
};

}  // namespace

TEST_F(LatticeCallbackTest, TheStatusLabelStandsBesideTheTitleOfTheTwoNamedApplicationsOnly)
{
    struct Case {
        const wchar_t* displayName;
        int left;
    };
    const Case cases[] = {
        {L"Sky-Lane!", 130}, {L"Far-Lane!", 150}, {L"sky-lane!", 0},
        {L"Far-Lane", 0},    {L"Sky-Lane! ", 0},  {L"Tester", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.displayName)));
        Register(c.displayName);
        EXPECT_EQ(SendStatus(1, L"Ready"), 1);
        TLabel* label = MainForm->StatusLabel;
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetLeft(), c.left);
        EXPECT_EQ(label->GetTop(), 10);
        EXPECT_EQ(label->GetCaption(), L"Ready");
    }
}

TEST_F(LatticeCallbackTest, State1ShowsAndState0HidesTheInformationLineAndBothSetTheText)
{
    Register(L"Tester");
    gs::GsImage* infoLine = MainForm->InfoLineImage;
    ASSERT_NE(infoLine, nullptr);
    EXPECT_FALSE(infoLine->GetVisible());   // hidden until the first status

    struct Step {
        int32_t state;
        const wchar_t* text;
        const wchar_t* caption;
        bool infoLine;
    };
    const Step steps[] = {
        {1, L"Relay on", L"Relay on", true},
        {2, L"Ignored", L"Relay on", true},
        {0, L"Relay off", L"Relay off", false},
        {-1, L"Ignored", L"Relay off", false},
        {0, L"", L"", false},
        {1, L"Again", L"Again", true},
    };
    TLabel* label = nullptr;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.state);
        EXPECT_EQ(SendStatus(step.state, step.text), 1);
        ASSERT_NE(MainForm->StatusLabel, nullptr);
        if (!label)
            label = MainForm->StatusLabel;
        EXPECT_EQ(MainForm->StatusLabel, label);   // made once, then changed
        EXPECT_EQ(label->GetCaption(), step.caption);
        EXPECT_TRUE(label->GetVisible());
        EXPECT_EQ(infoLine->GetVisible(), step.infoLine);
    }
}

TEST_F(LatticeCallbackTest, NoStatusLabelForOtherStatesOrWithoutARegisteredApplication)
{
    EXPECT_EQ(SendStatus(1, L"Nobody"), 1);   // the current application is not registered
    EXPECT_EQ(MainForm->StatusLabel, nullptr);
    Register(L"Tester");
    EXPECT_EQ(SendStatus(2, L"Other"), 1);
    EXPECT_EQ(MainForm->StatusLabel, nullptr);
    EXPECT_EQ(Lattice::ReceiveData(RequestStatus, nullptr), 1);
    EXPECT_EQ(MainForm->StatusLabel, nullptr);
}

TEST_F(LatticeCallbackTest, WithoutABackgroundPictureABackgroundRequestGetsItsSizeUnpainted)
{
    // The window's picture failed to load: nothing to copy, and the side images are missing too.
    m_boxes.clear();
    BackgroundInfo request = {300, 200, nullptr};
    EXPECT_EQ(Lattice::ReceiveData(RequestBackground, &request), 1);
    ASSERT_NE(request.Bitmap, nullptr);
    DIBSECTION dib{};
    ASSERT_EQ(GetObjectW(request.Bitmap, sizeof dib, &dib), int(sizeof dib));
    EXPECT_EQ(dib.dsBm.bmWidth, 300);
    EXPECT_EQ(dib.dsBm.bmHeight, 200);
    EXPECT_EQ(dib.dsBm.bmBitsPixel, 24);
    const auto* first = static_cast<const uint8_t*>(dib.dsBm.bmBits);
    EXPECT_EQ(std::vector<uint8_t>(first, first + 3), (std::vector<uint8_t>{255, 255, 255}));
    EXPECT_TRUE(DeleteObject(request.Bitmap));
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_TRUE(m_boxes[0].ends_with(L"image\\left_bg01.png"));
    EXPECT_TRUE(m_boxes[1].ends_with(L"image\\right_bg01.png"));
}
