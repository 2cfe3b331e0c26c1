// The button and image factories, and the caption controls of the main window in this process,
// with pictures this test writes into the launcher's picture folder beside the test program.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../vcl/PrintedPixels.h"
#include "MessageBoxes.h"
#include "PngFiles.h"
#include "TempFolder.h"
#include "gui/controls/GsButton.h"
#include "gui/controls/GsButtonAppearance.h"
#include "gui/controls/GsButtonOuterGlowTextEffect.h"
#include "gui/controls/GsImage.h"
#include "launcher/CaptionControls.h"
#include "launcher/MainForm.h"
#include "launcher/ModulePaths.h"
#include "vcl/MessageBoxHook.h"
#include "vcl/MouseTracking.h"
#include "vcl/TApplication.h"
#include "vcl/TForm.h"
#include "vcl/TImage.h"

using gs::GsCtrlState;
using testsupport::MessageBoxSeen;

namespace {

struct Rgba {
    uint8_t r, g, b, a;
};

// Builds the rows top to bottom, left to right, four bytes a pixel in r, g, b, a order, and hands
// the flat buffer to MakePng with colour type 6, which in the PNG standard means RGBA at eight
// bits a channel. For example, width 2 and height 1 give an 8-byte buffer.
std::string Png(int width, int height, const std::function<Rgba(int x, int y)>& pixel)
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Rgba p = pixel(x, y);
            pixels.insert(pixels.end(), {p.r, p.g, p.b, p.a});
        }
    return testsupport::MakePng(uint32_t(width), uint32_t(height), 6, pixels);
}

// The lambda ignores its coordinates, so every pixel gets the same colour.
std::string SolidPng(int width, int height, Rgba colour)
{
    return Png(width, height, [colour](int, int) { return colour; });
}

void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    // The search starts at index 3 to pass the separator after a drive such as "C:\". Each later
    // backslash ends a parent folder, and these are created outermost first. Failures, such as a
    // folder that already exists, are not checked.
    for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1))
        CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
    // The byte count is checked only after the handle is closed. A short write therefore fails the
    // test without leaving the file open.
    ASSERT_EQ(written, bytes.size());
}

// Every message box the launcher shows, answered with OK.
class BoxRecorder {
public:
    std::vector<MessageBoxSeen> seen;

private:
    // The handler captures this, so each box shown while the recorder lives is appended to its own
    // seen list, caption first, and is answered with IDOK.
    ScopedMessageBoxHandler m_handler{
        [this](HWND, const std::wstring& text, const std::wstring& caption, UINT) {
            seen.push_back({caption, text});
            return IDOK;
        }};
};

// Tests compare whole vectors of these against seen, so both the number of boxes and their order
// matter.
MessageBoxSeen CannotLoad(const std::wstring& path)
{
    return {L"LoadImage", L"Can not load image " + path};
}

// Splits the COLORREF with the GDI macros and writes it fully opaque, so ColourOf can read it back
// unchanged.
std::string PngOf(int width, int height, COLORREF colour)
{
    return SolidPng(width, height, {GetRValue(colour), GetGValue(colour), GetBValue(colour), 255});
}

// RGB() always leaves the top byte zero, so this all-ones value can never equal a colour read back
// from a picture.
constexpr COLORREF NoPicture = 0xFFFFFFFF;

// The top-left pixel of an opaque picture; NoPicture for an empty one.
COLORREF ColourOf(TBitmap* bitmap)
{
    // Reads the first three bytes of row 0 as blue, green and red and ignores alpha. For example,
    // Red (200, 60, 60) is stored as bytes 60, 60, 200 and comes back as RGB(200, 60, 60).
    if (bitmap->GetEmpty())
        return NoPicture;
    auto* pixel = static_cast<const uint8_t*>(bitmap->GetScanLine(0));
    return RGB(pixel[2], pixel[1], pixel[0]);
}

// Dispatches what is queued; true when a quit request was among it.
bool DispatchQueued()
{
    bool quit = false;
    MSG msg;
    // PeekMessageW with PM_REMOVE empties the queue without waiting. A WM_QUIT is only noted, so
    // the messages after it are still dispatched and the caller learns of the quit from the return
    // value.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quit = true;
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return quit;
}

// The point (2, 2), in client coordinates, lies inside every button picture used here. The message
// is posted, so nothing happens until Shown or a click runs DispatchQueued. The keys value becomes
// wParam, for example MK_LBUTTON for a press.
void PostMouse(HWND window, UINT message, WPARAM keys)
{
    PostMessageW(window, message, keys, MAKELPARAM(2, 2));
}

// The four colours differ, so the top-left pixel alone tells which state picture a bitmap holds.
constexpr COLORREF Red = RGB(200, 60, 60);
constexpr COLORREF Green = RGB(60, 200, 60);
constexpr COLORREF Blue = RGB(60, 60, 200);
constexpr COLORREF Grey = RGB(110, 110, 110);

// Four state pictures: Raised red 24 by 18, Sunken green 20 by 10, Hovered blue, Disabled grey.
class CreateButtonTest : public ::testing::Test {
protected:
    // Sunken is 20 by 10 while the others are 24 by 18, so the 24 by 18 bounds the tests expect
    // cannot come from the Sunken picture.
    void SetUp() override
    {
        m_folder.WriteFile(L"r.png", PngOf(24, 18, Red));
        m_folder.WriteFile(L"s.png", PngOf(20, 10, Green));
        m_folder.WriteFile(L"h.png", PngOf(24, 18, Blue));
        m_folder.WriteFile(L"d.png", PngOf(24, 18, Grey));
        // If MakePng returned nothing, every file would be empty and later failures would look
        // like load errors. This check stops the test here instead.
        ASSERT_FALSE(m_folder.ReadFile(L"r.png").empty());
    }

    std::wstring Path(const wchar_t* name) const { return m_folder / name; }

    gs::GsButton* Make(const std::wstring& raised, const std::wstring& sunken,
                       const std::wstring& hovered, const std::wstring& disabled,
                       const wchar_t* caption, const wchar_t* hint)
    {
        // CreateButton reports the new button through this out pointer. Starting it at null means
        // a factory that never sets it yields nullptr, which the tests catch with ASSERT_NE.
        gs::GsButton* place = nullptr;
        CreateButton(m_owner.get(), &m_background, &place, 12, 34, raised, sunken, hovered,
                     disabled, caption, hint);
        return place;
    }

    testsupport::TempFolder m_folder;
    TBitmap m_background;   // outlives the buttons, which borrow it
    // Declared after m_background, so it is destroyed first. In VCL an owner frees the components
    // it owns, so the buttons go before the bitmap they borrow.
    std::unique_ptr<TForm> m_owner = std::make_unique<TForm>(nullptr);
};

TEST_F(CreateButtonTest, MakesAVisibleButtonOfItsRaisedPictureWithTheCaptionButtonsText)
{
    BoxRecorder boxes;
    gs::GsButton* button = Make(Path(L"r.png"), Path(L"s.png"), Path(L"h.png"),
                                Path(L"d.png"), L"Go", L"Leave");

    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetOwner(), m_owner.get());
    EXPECT_EQ(button->GetParent(), m_owner.get());
    // The position is the (12, 34) passed by Make, and the size is the 24 by 18 of the Raised
    // picture.
    EXPECT_EQ(button->GetBoundsRect(), Bounds(12, 34, 24, 18));
    EXPECT_TRUE(button->GetVisible());
    gs::GsButtonAppearance* appearance = button->GetAppearance();
    EXPECT_EQ(ColourOf(appearance->GetRaised()), Red);
    EXPECT_EQ(ColourOf(appearance->GetSunken()), Green);
    EXPECT_EQ(ColourOf(appearance->GetHovered()), Blue);
    EXPECT_EQ(ColourOf(appearance->GetDisabled()), Grey);
    EXPECT_EQ(button->GetInputBkgnd(), &m_background);
    EXPECT_TRUE(button->GetWordWrap());
    EXPECT_EQ(button->GetCaption(), L"Go");
    EXPECT_EQ(button->GetHint(), L"Leave");
    EXPECT_TRUE(button->GetShowHint());
    EXPECT_TRUE(boxes.seen.empty());

    gs::GsButtonOuterGlowTextEffect* effect = button->GetTextEffect();
    struct Text {
        const char* name;
        gs::GsTextRadiationEffect* effect;
        TColor colour;
        uint8_t opacity;
        uint32_t radius;
        TPoint offset;
    };
    // The Raised effect's opacity, radius and offset are read back and used as the reference. The
    // table then pins only the colours, Hovered's fixed opacity 160 and radius 0, and Sunken's
    // offset (1, 1). The other states must equal Raised in everything else.
    gs::GsTextRadiationEffect* raised = effect->GetRaised();
    const uint8_t opacity = raised->GetOpacity();
    const uint32_t radius = raised->GetRadius();
    const TPoint offset(raised->GetOffsetX(), raised->GetOffsetY());
    const Text texts[] = {
        {"Raised", raised, 0xD2D2D2, opacity, radius, offset},
        {"Hovered", effect->GetHovered(), 0xFFFFFF, 160, 0, offset},
        {"Sunken", effect->GetSunken(), 0x8A8A8A, opacity, radius, TPoint(1, 1)},
        {"Disabled", effect->GetDisabled(), 0x474747, opacity, radius, offset},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.effect->GetFont()->GetName(), L"Arial");
        EXPECT_EQ(t.effect->GetFont()->GetHeight(), 15);
        EXPECT_EQ(t.effect->GetFont()->GetColor(), t.colour);
        EXPECT_EQ(t.effect->GetOpacity(), t.opacity);
        EXPECT_EQ(t.effect->GetRadius(), t.radius);
        EXPECT_EQ(TPoint(t.effect->GetOffsetX(), t.effect->GetOffsetY()), t.offset);
    }
    // No effect is set for the Focused and Active states.
    EXPECT_FALSE(effect->HasEffect(GsCtrlState::Focused));
    EXPECT_FALSE(effect->HasEffect(GsCtrlState::Active));
}

TEST_F(CreateButtonTest, AnEmptyPathRepeatsTheStateBeforeAndAMissingFileLeavesItsStateEmpty)
{
    struct Case {
        const char* name;
        std::wstring raised, sunken, hovered, disabled;
        COLORREF expected[4];   // Raised, Sunken, Hovered, Disabled
        TRect bounds;
        std::vector<std::wstring> reported;
    };
    const std::wstring missing = Path(L"missing.png");
    // An empty path copies the state before it, in the order Raised, Sunken, Hovered, Disabled. So
    // an empty Hovered becomes Sunken's green, and in the second case the empty Disabled becomes
    // Hovered's blue. A missing file leaves its state empty, shows one box, and a following empty
    // path copies that emptiness. Bounds are 0 by 0 whenever Raised is empty.
    const Case cases[] = {
        {"empty Hovered path", Path(L"r.png"), Path(L"s.png"), L"", Path(L"d.png"),
         {Red, Green, Green, Grey}, Bounds(12, 34, 24, 18), {}},
        {"empty Raised path", L"", Path(L"s.png"), Path(L"h.png"), L"",
         {NoPicture, Green, Blue, Blue}, Bounds(12, 34, 0, 0), {}},
        {"missing Hovered file", Path(L"r.png"), Path(L"s.png"), missing, L"",
         {Red, Green, NoPicture, NoPicture}, Bounds(12, 34, 24, 18), {missing}},
        {"missing Raised file", missing, Path(L"s.png"), Path(L"h.png"), Path(L"d.png"),
         {NoPicture, Green, Blue, Grey}, Bounds(12, 34, 0, 0), {missing}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A recorder per case keeps each case's boxes apart.
        BoxRecorder boxes;
        gs::GsButton* button = Make(c.raised, c.sunken, c.hovered, c.disabled, nullptr, nullptr);
        ASSERT_NE(button, nullptr);
        gs::GsButtonAppearance* appearance = button->GetAppearance();
        EXPECT_EQ(ColourOf(appearance->GetRaised()), c.expected[0]);
        EXPECT_EQ(ColourOf(appearance->GetSunken()), c.expected[1]);
        EXPECT_EQ(ColourOf(appearance->GetHovered()), c.expected[2]);
        EXPECT_EQ(ColourOf(appearance->GetDisabled()), c.expected[3]);
        EXPECT_EQ(button->GetBoundsRect(), c.bounds);
        EXPECT_TRUE(button->GetVisible());
        std::vector<MessageBoxSeen> expected;
        for (const std::wstring& path : c.reported)
            expected.push_back(CannotLoad(path));
        EXPECT_EQ(boxes.seen, expected);
    }
}

TEST_F(CreateButtonTest, WithoutACaptionOrHintTheButtonKeepsItsOwnAndAnEmptyHintSwitchesItOn)
{
    // A null caption or hint is not applied, so the button keeps an empty caption and hints stay
    // off.
    gs::GsButton* plain = Make(Path(L"r.png"), L"", L"", L"", nullptr, nullptr);
    EXPECT_EQ(plain->GetCaption(), L"");
    EXPECT_FALSE(plain->GetShowHint());

    // Empty strings are applied, and any hint given switches ShowHint on, even an empty one.
    gs::GsButton* empty = Make(Path(L"r.png"), L"", L"", L"", L"", L"");
    EXPECT_EQ(empty->GetCaption(), L"");
    EXPECT_EQ(empty->GetHint(), L"");
    EXPECT_TRUE(empty->GetShowHint());
}

TEST(CreateImageTest, MakesAVisibleAlphaImageOfThePicturesSizeOnItsOwner)
{
    testsupport::TempFolder folder;
    // The first column is fully transparent red and every other column is opaque blue.
    std::string png = Png(30, 12, [](int x, int) {
        return x == 0 ? Rgba{255, 0, 0, 0} : Rgba{0, 0, 255, 255};
    });
    ASSERT_FALSE(png.empty());
    folder.WriteFile(L"pic.png", png);
    BoxRecorder boxes;
    auto owner = std::make_unique<TForm>(nullptr);

    gs::GsImage* image = CreateImage(owner.get(), (folder / L"pic.png").c_str(), 7, 9);

    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetOwner(), owner.get());
    EXPECT_EQ(image->GetParent(), owner.get());
    EXPECT_EQ(image->GetBoundsRect(), Bounds(7, 9, 30, 12));
    EXPECT_TRUE(image->GetVisible());
    EXPECT_TRUE(image->GetAutoSize());
    EXPECT_TRUE(image->GetAlphaChannel());
    TBitmap* picture = image->GetPicture()->GetBitmap();
    EXPECT_EQ(picture->GetPixelFormat(), pf32bit);
    EXPECT_EQ(picture->GetAlphaFormat(), afPremultiplied);
    // Rows are stored blue, green, red, alpha and premultiplied. The clear red pixel becomes all
    // zeros, and opaque blue (0, 0, 255) becomes bytes 255, 0, 0, 255.
    auto* row = static_cast<const uint8_t*>(picture->GetScanLine(0));
    EXPECT_EQ(std::vector<uint8_t>(row, row + 8), (std::vector<uint8_t>{0, 0, 0, 0,   // cleared
                                                                        255, 0, 0, 255}));
    EXPECT_TRUE(boxes.seen.empty());
}

TEST(CreateImageTest, AFileWithoutAPictureIsReportedOnceAndGivesAnEmptyImageOfNoSize)
{
    testsupport::TempFolder folder;
    folder.WriteFile(L"broken.png", "not a picture");
    struct Case {
        const char* name;
        std::wstring path;
    };
    // Both a missing file and unreadable content must give exactly one box naming the path, and a
    // visible but empty image of size 0 at (150, 10).
    const Case cases[] = {
        {"missing file", folder / L"missing.png"},
        {"file that is no picture", folder / L"broken.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxRecorder boxes;
        auto owner = std::make_unique<TForm>(nullptr);

        gs::GsImage* image = CreateImage(owner.get(), c.path.c_str(), 150, 10);

        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetParent(), owner.get());
        EXPECT_EQ(image->GetBoundsRect(), Bounds(150, 10, 0, 0));
        EXPECT_TRUE(image->GetVisible());
        EXPECT_TRUE(image->GetPicture()->GetBitmap()->GetEmpty());
        EXPECT_EQ(boxes.seen, std::vector<MessageBoxSeen>{CannotLoad(c.path)});
    }
}

// The same colour appears twice: as Rgba for writing pictures and as COLORREF for comparing pixels
// read back.
constexpr Rgba BackgroundColour{40, 60, 90, 255};
constexpr COLORREF BackgroundRgb = RGB(40, 60, 90);
constexpr COLORREF LogoGreen = RGB(0, 200, 0);
constexpr COLORREF LogoRed = RGB(255, 0, 0);
constexpr COLORREF InfoYellow = RGB(230, 180, 40);

struct StateFiles {
    const wchar_t* name;
    int width, height;
    COLORREF colour;
};

// The close button's pictures are 24 by 18, the minimise button's 28 by 18.
const StateFiles ButtonFiles[] = {
    {L"x_n.png", 24, 18, RGB(200, 60, 60)},   {L"x_d.png", 24, 18, RGB(140, 30, 30)},
    {L"x_o.png", 24, 18, RGB(240, 100, 100)}, {L"x_un.png", 24, 18, RGB(110, 110, 110)},
    {L"small_n.png", 28, 18, RGB(60, 90, 200)},  {L"small_d.png", 28, 18, RGB(30, 50, 140)},
    {L"small_o.png", 28, 18, RGB(100, 140, 240)}, {L"small_un.png", 28, 18, RGB(100, 100, 100)},
};
// These match the close button's x_n, x_d and x_o colours in ButtonFiles. The tests show them when
// the button is raised, pressed and hovered.
constexpr COLORREF CloseNormal = RGB(200, 60, 60);
constexpr COLORREF ClosePressed = RGB(140, 30, 30);
constexpr COLORREF CloseHovered = RGB(240, 100, 100);

// The main window built from the picture folder beside this program, which the fixture fills
// and empties again. The logo is 160 by 20 at (5, 5): opaque green, then transparent, then
// opaque red from x = 125 on, so the information line (100 by 16 at (150, 10)) lies over its
// red end.
class MainWindowCaptionTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The Application event handlers are cleared before the form is deleted, since they may
        // refer to it.
        if (MainForm) {
            Application->OnIdle = nullptr;
            Application->OnMessage = nullptr;
            delete MainForm;
            MainForm = nullptr;
        }
        std::wstring dir = GetImageDir();
        // GetImageDir ends with a separator, which is dropped here before the folder is deleted.
        // The next test then starts without pictures, and the test that builds the window with no
        // pictures relies on that.
        testsupport::DeleteTree(dir.substr(0, dir.size() - 1));
    }

    void WritePicture(const std::wstring& relativePath, const std::string& png)
    {
        ASSERT_FALSE(png.empty());
        // The path is relative to the launcher's picture folder. WriteBytes creates subfolders
        // such as Monitor\x as needed.
        WriteBytes(GetImageDir() + relativePath, png);
    }

    void WriteSkin(const std::wstring& leaveOut = L"")
    {
        // With the default empty leaveOut no file name matches, so all eight button pictures are
        // written.
        for (const StateFiles& file : ButtonFiles)
            if (file.name != leaveOut)
                WritePicture(std::wstring(L"Monitor\\x\\") + file.name,
                             PngOf(file.width, file.height, file.colour));
        WritePicture(L"Monitor\\big_bg02_for_tuning.png", SolidPng(400, 60, BackgroundColour));
        // Columns are the picture's own: 0 to 79 green, 80 to 119 clear, 120 to 159 red. With the
        // logo at (5, 5), column 120 is window column 125.
        WritePicture(L"AppFrame\\KELV_logo01.png", Png(160, 20, [](int x, int) {
            return x < 80 ? Rgba{0, 200, 0, 255} : x < 120 ? Rgba{0, 0, 255, 0}
                                                           : Rgba{255, 0, 0, 255};
        }));
        WritePicture(L"AppFrame\\APInfoLine.png",
                     SolidPng(100, 16, {GetRValue(InfoYellow), GetGValue(InfoYellow),
                                        GetBValue(InfoYellow), 255}));
    }

    // CreateForm stores the new form in MainForm, which TearDown deletes.
    void MakeMainWindow() { Application->CreateForm(MainForm); }

    // The top-left pixel of the button as its window paints it now.
    static COLORREF Shown(gs::GsButton* button)
    {
        // Dispatches first, so posted mouse messages and pending repaints take effect before the
        // button is printed.
        DispatchQueued();
        return PrintedPixels(button).At(0, 0);
    }

    static TRect PlaceInClient(gs::GsButton* button)
    {
        RECT rect{};
        GetWindowRect(button->GetHandle(), &rect);
        // Passing two points maps both corners of the screen rectangle into the main form's client
        // coordinates.
        MapWindowPoints(nullptr, MainForm->GetHandle(), reinterpret_cast<POINT*>(&rect), 2);
        return TRect(rect.left, rect.top, rect.right, rect.bottom);
    }

    BoxRecorder m_boxes;
    // The real pointer is not over the buttons: no leave reports from the system.
    ScopedTrackMouseEventHandler m_noTracking{[](TRACKMOUSEEVENT&) { return TRUE; }};
};

TEST_F(MainWindowCaptionTest, TheLogoShowsAtItsPlaceAndTheInformationLineWaitsHidden)
{
    WriteSkin();
    MakeMainWindow();

    gs::GsImage* logo = MainForm->LogoImage;
    gs::GsImage* infoLine = MainForm->InfoLineImage;
    ASSERT_NE(logo, nullptr);
    ASSERT_NE(infoLine, nullptr);
    EXPECT_EQ(logo->GetBoundsRect(), Bounds(5, 5, 160, 20));
    EXPECT_TRUE(logo->GetVisible());
    EXPECT_EQ(infoLine->GetBoundsRect(), Bounds(150, 10, 100, 16));
    EXPECT_FALSE(infoLine->GetVisible());
    for (gs::GsImage* image : {logo, infoLine}) {
        EXPECT_EQ(image->GetOwner(), MainForm);
        EXPECT_EQ(image->GetParent(), MainForm);
        EXPECT_TRUE(image->GetAlphaChannel());
    }
    EXPECT_TRUE(m_boxes.seen.empty());
}

TEST_F(MainWindowCaptionTest, TheImagesPaintAboveTheBackgroundInTheOrderTheyWereMade)
{
    WriteSkin();
    MakeMainWindow();

    PrintedPixels hidden(MainForm);
    // The logo covers window columns 5 to 164. Window (100, 10) is picture column 95, in the clear
    // band, and (200, 20) lies inside the hidden information line's area, so both show the
    // background.
    EXPECT_EQ(hidden.At(2, 2), BackgroundRgb);
    EXPECT_EQ(hidden.At(10, 10), LogoGreen);
    EXPECT_EQ(hidden.At(100, 10), BackgroundRgb);   // through the logo's transparent part
    EXPECT_EQ(hidden.At(160, 20), LogoRed);
    EXPECT_EQ(hidden.At(200, 20), BackgroundRgb);   // the information line is hidden

    // The information line covers columns 150 to 249 and rows 10 to 25. Because it was made after
    // the logo, it now covers (160, 20). The point (140, 20), logo column 135, is outside it and
    // stays red.
    MainForm->InfoLineImage->SetVisible(true);
    PrintedPixels shown(MainForm);
    EXPECT_EQ(shown.At(10, 10), LogoGreen);
    EXPECT_EQ(shown.At(140, 20), LogoRed);
    EXPECT_EQ(shown.At(160, 20), InfoYellow);   // above the logo
    EXPECT_EQ(shown.At(249, 25), InfoYellow);
    EXPECT_EQ(shown.At(249, 26), BackgroundRgb);   // below its last row
}

// Half-transparent red (255, 0, 0, 128) over the background (40, 60, 90): the picture's colour
// counts once, 128 of red, and the background shows through by 127/255.
TEST_F(MainWindowCaptionTest, HalfTransparentPicturesShowTheirColourOnceOverTheBackground)
{
    WriteSkin();
    // The background is widened to 1020 columns so it lies under the close button at columns 990
    // to 1013. The 400-column default would not reach that far.
    WritePicture(L"Monitor\\big_bg02_for_tuning.png", SolidPng(1020, 60, BackgroundColour));
    WritePicture(L"Monitor\\x\\x_n.png", SolidPng(24, 18, {255, 0, 0, 128}));
    WritePicture(L"AppFrame\\KELV_logo01.png", Png(160, 20, [](int x, int) {
        return x < 80 ? Rgba{0, 200, 0, 255} : Rgba{255, 0, 0, 128};
    }));
    MakeMainWindow();
    // Integer division gives RGB(147, 29, 44). Red is 128 + 40 * 127 / 255 = 128 + 19, green is
    // 7620 / 255 = 29, and blue is 11430 / 255 = 44.
    const COLORREF expected = RGB(128 + 40 * 127 / 255, 60 * 127 / 255, 90 * 127 / 255);
    auto nearExpected = [expected](COLORREF seen) {   // the platform's blend may round either way
        return std::abs(GetRValue(seen) - GetRValue(expected)) <= 1 &&
               std::abs(GetGValue(seen) - GetGValue(expected)) <= 1 &&
               std::abs(GetBValue(seen) - GetBValue(expected)) <= 1;
    };

    const COLORREF button = Shown(MainForm->CloseButton);
    EXPECT_PRED1(nearExpected, button) << std::hex << button;
    PrintedPixels window(MainForm);
    EXPECT_EQ(window.At(10, 10), LogoGreen);
    // Window column 120 is logo column 115, inside the half-transparent red part.
    EXPECT_PRED1(nearExpected, window.At(120, 10)) << std::hex << window.At(120, 10);
    EXPECT_TRUE(m_boxes.seen.empty());
}

TEST_F(MainWindowCaptionTest, WithoutPicturesTheWindowIsStillBuiltWithEmptyControlsOfNoSize)
{
    MakeMainWindow();

    ASSERT_NE(MainForm->LogoImage, nullptr);
    ASSERT_NE(MainForm->InfoLineImage, nullptr);
    EXPECT_EQ(MainForm->LogoImage->GetBoundsRect(), Bounds(5, 5, 0, 0));
    EXPECT_TRUE(MainForm->LogoImage->GetVisible());
    EXPECT_EQ(MainForm->InfoLineImage->GetBoundsRect(), Bounds(150, 10, 0, 0));
    EXPECT_FALSE(MainForm->InfoLineImage->GetVisible());
    std::wstring dir = GetImageDir();
    // The whole vector is compared, so this fixes the load order: background, logo, information
    // line, then the eight button pictures in the order of ButtonFiles.
    std::vector<MessageBoxSeen> expected = {
        CannotLoad(dir + L"Monitor\\big_bg02_for_tuning.png"),
        CannotLoad(dir + L"AppFrame\\KELV_logo01.png"),
        CannotLoad(dir + L"AppFrame\\APInfoLine.png"),
    };
    for (const StateFiles& file : ButtonFiles)
        expected.push_back(CannotLoad(dir + L"Monitor\\x\\" + file.name));
    EXPECT_EQ(m_boxes.seen, expected);
    for (gs::GsButton* button : {MainForm->CloseButton, MainForm->MinimizeButton}) {
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetWidth(), 0);
        EXPECT_EQ(button->GetHeight(), 0);
    }
}

TEST_F(MainWindowCaptionTest, TheCaptionButtonsSitAtTheTopRightWithThePicturesSizes)
{
    WriteSkin();
    MakeMainWindow();

    struct Expected {
        const char* name;
        gs::GsButton* button;
        TRect bounds;
    };
    // Both buttons take their picture sizes. The close button sits at (990, 8) and the minimise
    // button at (955, 5), in client coordinates.
    const Expected buttons[] = {
        {"close", MainForm->CloseButton, Bounds(990, 8, 24, 18)},
        {"minimise", MainForm->MinimizeButton, Bounds(955, 5, 28, 18)},
    };
    for (const Expected& e : buttons) {
        SCOPED_TRACE(e.name);
        ASSERT_NE(e.button, nullptr);
        EXPECT_EQ(e.button->GetOwner(), MainForm);
        // The Win32 parent window is checked, not just the control's Parent property.
        EXPECT_EQ(GetParent(e.button->GetHandle()), MainForm->GetHandle());
        EXPECT_EQ(PlaceInClient(e.button), e.bounds);
        EXPECT_TRUE(IsWindowVisible(e.button->GetHandle()));
        // Both buttons borrow the main form's background bitmap as their input background.
        EXPECT_EQ(e.button->GetInputBkgnd(), MainForm->Background->GetPicture()->GetBitmap());
        EXPECT_EQ(e.button->GetCaption(), L"");
        EXPECT_TRUE(e.button->GetShowHint());   // with nothing to show
    }
    EXPECT_TRUE(m_boxes.seen.empty());
}

TEST_F(MainWindowCaptionTest, TheCloseButtonShowsItsHoveredAndPressedPictures)
{
    WriteSkin();
    MakeMainWindow();
    gs::GsButton* button = MainForm->CloseButton;
    HWND window = button->GetHandle();

    // Each Shown call dispatches the message posted just before it. The move turns on the hovered
    // picture, and the button-down then shows the pressed one.
    EXPECT_EQ(Shown(button), CloseNormal);
    PostMouse(window, WM_MOUSEMOVE, 0);
    EXPECT_EQ(Shown(button), CloseHovered);
    PostMouse(window, WM_LBUTTONDOWN, MK_LBUTTON);
    EXPECT_EQ(Shown(button), ClosePressed);
}

TEST_F(MainWindowCaptionTest, WithoutItsHoveredPictureTheCloseButtonStaysRaisedUnderThePointer)
{
    WriteSkin(L"x_o.png");
    MakeMainWindow();
    gs::GsButton* button = MainForm->CloseButton;

    // Only x_o.png is missing, so the Hovered state is empty and exactly one box names that file.
    EXPECT_TRUE(button->GetAppearance()->GetHovered()->GetEmpty());
    PostMouse(button->GetHandle(), WM_MOUSEMOVE, 0);
    EXPECT_EQ(Shown(button), CloseNormal);
    EXPECT_EQ(m_boxes.seen,
              std::vector<MessageBoxSeen>{CannotLoad(GetImageDir() + L"Monitor\\x\\x_o.png")});
}

TEST_F(MainWindowCaptionTest, AClickOnTheMinimiseButtonMinimisesAndOneOnTheCloseButtonCloses)
{
    WriteSkin();
    MakeMainWindow();
    // All three messages are posted and then dispatched in one pass. The result is whether a
    // WM_QUIT came up among them.
    auto click = [](gs::GsButton* button) {
        PostMouse(button->GetHandle(), WM_MOUSEMOVE, 0);
        PostMouse(button->GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON);
        PostMouse(button->GetHandle(), WM_LBUTTONUP, 0);
        return DispatchQueued();
    };

    // Minimising posts no quit request, and the window ends up iconic.
    EXPECT_FALSE(click(MainForm->MinimizeButton));
    EXPECT_TRUE(IsIconic(MainForm->GetHandle()));

    EXPECT_TRUE(click(MainForm->CloseButton));   // the main form closed: the loop is to end
}

}  // namespace
