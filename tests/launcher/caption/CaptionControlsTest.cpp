// The image factory, and the logo and information line on the main window in this process, with
// pictures this test writes into the launcher's picture folder beside the test program.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../vcl/PrintedPixels.h"
#include "MessageBoxes.h"
#include "PngFiles.h"
#include "TempFolder.h"
#include "gui/controls/GsImage.h"
#include "launcher/CaptionControls.h"
#include "launcher/MainForm.h"
#include "launcher/ModulePaths.h"
#include "vcl/MessageBoxHook.h"
#include "vcl/TApplication.h"
#include "vcl/TForm.h"

using testsupport::MessageBoxSeen;

namespace {

struct Rgba {
    uint8_t r, g, b, a;
};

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

std::string SolidPng(int width, int height, Rgba colour)
{
    return Png(width, height, [colour](int, int) { return colour; });
}

void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1))
        CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
    ASSERT_EQ(written, bytes.size());
}

// Every message box the launcher shows, answered with OK.
class BoxRecorder {
public:
    std::vector<MessageBoxSeen> seen;

private:
    ScopedMessageBoxHandler m_handler{
        [this](HWND, const std::wstring& text, const std::wstring& caption, UINT) {
            seen.push_back({caption, text});
            return IDOK;
        }};
};

MessageBoxSeen CannotLoad(const std::wstring& path)
{
    return {L"LoadImage", L"Can not load image " + path};
}

TEST(CreateImageTest, MakesAVisibleAlphaImageOfThePicturesSizeOnItsOwner)
{
    testsupport::TempFolder folder;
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

constexpr Rgba BackgroundColour{40, 60, 90, 255};
constexpr COLORREF BackgroundRgb = RGB(40, 60, 90);
constexpr COLORREF LogoGreen = RGB(0, 200, 0);
constexpr COLORREF LogoRed = RGB(255, 0, 0);
constexpr COLORREF InfoYellow = RGB(230, 180, 40);

// The main window built from the picture folder beside this program, which the fixture fills
// and empties again. The logo is 160 by 20 at (5, 5): opaque green, then transparent, then
// opaque red from x = 125 on, so the information line (100 by 16 at (150, 10)) lies over its
// red end.
class MainWindowImagesTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (MainForm) {
            Application->OnIdle = nullptr;
            Application->OnMessage = nullptr;
            delete MainForm;
            MainForm = nullptr;
        }
        std::wstring dir = GetImageDir();
        testsupport::DeleteTree(dir.substr(0, dir.size() - 1));
    }

    void WritePicture(const std::wstring& relativePath, const std::string& png)
    {
        ASSERT_FALSE(png.empty());
        WriteBytes(GetImageDir() + relativePath, png);
    }

    void WriteSkin()
    {
        WritePicture(L"Monitor\\big_bg02_for_tuning.png", SolidPng(400, 60, BackgroundColour));
        WritePicture(L"AppFrame\\KELV_logo01.png", Png(160, 20, [](int x, int) {
            return x < 80 ? Rgba{0, 200, 0, 255} : x < 120 ? Rgba{0, 0, 255, 0}
                                                           : Rgba{255, 0, 0, 255};
        }));
        WritePicture(L"AppFrame\\APInfoLine.png",
                     SolidPng(100, 16, {GetRValue(InfoYellow), GetGValue(InfoYellow),
                                        GetBValue(InfoYellow), 255}));
    }

    void MakeMainWindow() { Application->CreateForm(MainForm); }

    BoxRecorder m_boxes;
};

TEST_F(MainWindowImagesTest, TheLogoShowsAtItsPlaceAndTheInformationLineWaitsHidden)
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

TEST_F(MainWindowImagesTest, TheImagesPaintAboveTheBackgroundInTheOrderTheyWereMade)
{
    WriteSkin();
    MakeMainWindow();

    PrintedPixels hidden(MainForm);
    EXPECT_EQ(hidden.At(2, 2), BackgroundRgb);
    EXPECT_EQ(hidden.At(10, 10), LogoGreen);
    EXPECT_EQ(hidden.At(100, 10), BackgroundRgb);   // through the logo's transparent part
    EXPECT_EQ(hidden.At(160, 20), LogoRed);
    EXPECT_EQ(hidden.At(200, 20), BackgroundRgb);   // the information line is hidden

    MainForm->InfoLineImage->SetVisible(true);
    PrintedPixels shown(MainForm);
    EXPECT_EQ(shown.At(10, 10), LogoGreen);
    EXPECT_EQ(shown.At(140, 20), LogoRed);
    EXPECT_EQ(shown.At(160, 20), InfoYellow);   // above the logo
    EXPECT_EQ(shown.At(249, 25), InfoYellow);
    EXPECT_EQ(shown.At(249, 26), BackgroundRgb);   // below its last row
}

TEST_F(MainWindowImagesTest, WithoutPicturesTheWindowIsStillBuiltWithEmptyImagesOfNoSize)
{
    MakeMainWindow();

    ASSERT_NE(MainForm->LogoImage, nullptr);
    ASSERT_NE(MainForm->InfoLineImage, nullptr);
    EXPECT_EQ(MainForm->LogoImage->GetBoundsRect(), Bounds(5, 5, 0, 0));
    EXPECT_TRUE(MainForm->LogoImage->GetVisible());
    EXPECT_EQ(MainForm->InfoLineImage->GetBoundsRect(), Bounds(150, 10, 0, 0));
    EXPECT_FALSE(MainForm->InfoLineImage->GetVisible());
    std::wstring dir = GetImageDir();
    const std::vector<MessageBoxSeen> expected = {
        CannotLoad(dir + L"Monitor\\big_bg02_for_tuning.png"),
        CannotLoad(dir + L"AppFrame\\KELV_logo01.png"),
        CannotLoad(dir + L"AppFrame\\APInfoLine.png"),
    };
    EXPECT_EQ(m_boxes.seen, expected);
}

}  // namespace
