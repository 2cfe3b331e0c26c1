/*
 * Checks the path helpers and the image loader. ExtractDir and ExtractDrive are driven by a table
 * of paths. The running program's own path, folder and image folder are checked directly, and also
 * in a probe process copied to folders whose full path has a chosen length. LoadImageFile is
 * checked twice: once on a small PNG written to a temporary folder, where it must give a
 * premultiplied 32-bit bitmap, and once on a missing file, where it must report the path in a
 * message box.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <gdiplus.h>

#include <iterator>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "LogFile.h"
#include "TempFolder.h"
#include "launcher/ModulePaths.h"
#include "vcl/MessageBoxHook.h"
#include "vcl/TBitmap.h"

using testsupport::BesideTestProgram;
using testsupport::FromUtf8;
using testsupport::MessageBoxSeen;
using testsupport::RunChild;
using testsupport::TempFolder;

TEST(ModulePathsTest, ExtractDirAndDriveCutAtTheLastBackslashOrTheFirstColon)
{
    struct Case {
        const char* name;
        const wchar_t* path;
        const wchar_t* dir;
        const wchar_t* drive;
    };
    const Case cases[] = {
        {"full path",            L"C:\\a\\b.exe",   L"C:\\a\\",  L"C:"},
        {"folder only",          L"C:\\a\\",        L"C:\\a\\",  L"C:"},
        {"drive and file",       L"C:b.exe",        L"C:",       L"C:"},
        {"drive only",           L"C:",             L"C:",       L"C:"},
        {"bare file",            L"b.exe",          L"",         L""},
        {"empty",                L"",               L"",         L""},
        {"relative folder",      L"a\\b.exe",       L"a\\",      L""},
        {"first colon wins",     L"x:y:z",          L"x:",       L"x:"},
        {"stream after folder",  L"C:\\a\\b:s",     L"C:\\a\\",  L"C:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dir ends after the last backslash, or after the first colon when there is none.
        // Tracing "x:y:z": it has no backslash and its first colon is at index 1, so both the dir
        // and the drive are "x:".
        EXPECT_EQ(ExtractDir(c.path), c.dir);
        EXPECT_EQ(ExtractDrive(c.path), c.drive);
    }
}

TEST(ModulePathsTest, ModulePathOfThisProgramGivesItsFolderAndImageFolder)
{
    std::wstring path = BesideTestProgram(L"launcher_tests.exe");
    // The paths are compared without letter case. The expected dir keeps its trailing backslash,
    // and the image folder is that dir plus "image\".
    EXPECT_EQ(_wcsicmp(GetModulePath().c_str(), path.c_str()), 0);
    std::wstring dir = path.substr(0, path.rfind(L'\\') + 1);
    EXPECT_EQ(_wcsicmp(GetModuleDir().c_str(), dir.c_str()), 0);
    EXPECT_EQ(_wcsicmp(GetImageDir().c_str(), (dir + L"image\\").c_str()), 0);
}

// The probe copied to a folder whose name makes its full path exactly pathLength units long.
TEST(ModulePathsTest, ModulePathIsReadWholeAtEveryLengthAroundTheBufferSizes)
{
    const wchar_t probeName[] = L"module_path_probe.exe";
    // The lengths sit around 128 and 256. 259 is the longest path that still fits MAX_PATH with
    // its terminating null.
    for (size_t pathLength : {127u, 128u, 129u, 200u, 256u, 259u}) {
        SCOPED_TRACE(pathLength);
        TempFolder root;
        // The fixed part is the root, two separators and the 21-unit probe name. With a root of 40
        // units it is 63, so a length of 127 gets a folder name of 64 'p's.
        size_t fixed = root.Path().size() + 1 + 1 + wcslen(probeName);   // two separators
        ASSERT_LT(fixed, pathLength);
        std::wstring folder = root / std::wstring(pathLength - fixed, L'p');
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        std::wstring probe = folder + L"\\" + probeName;
        ASSERT_EQ(probe.size(), pathLength);
        ASSERT_TRUE(CopyFileW(BesideTestProgram(probeName).c_str(), probe.c_str(), FALSE));

        // The path is quoted so that the command line's first token stays the whole path even if
        // it contains spaces.
        auto result = RunChild(L"\"" + probe + L"\"");
        ASSERT_TRUE(result.started);
        // The probe writes exactly three debug lines: path, dir and image, in that order.
        ASSERT_EQ(result.debugLines.size(), 3u);
        EXPECT_EQ(FromUtf8(result.debugLines[0]), L"path=" + probe);
        EXPECT_EQ(FromUtf8(result.debugLines[1]), L"dir=" + folder + L"\\");
        EXPECT_EQ(FromUtf8(result.debugLines[2]), L"image=" + folder + L"\\image\\");
    }
}

namespace {

// GDI+ for the length of a test.
class GdiplusSession {
public:
    GdiplusSession()
    {
        Gdiplus::GdiplusStartupInput input;
        // A failed startup is recorded by EXPECT but does not stop the test, and the destructor
        // still shuts down with whatever token was set.
        EXPECT_EQ(Gdiplus::GdiplusStartup(&m_token, &input, nullptr), Gdiplus::Ok);
    }
    ~GdiplusSession() { Gdiplus::GdiplusShutdown(m_token); }

private:
    // Stays 0 until GdiplusStartup fills it in.
    ULONG_PTR m_token = 0;
};

// Two pixels: opaque (10, 20, 30) and a transparent white.
const unsigned char TwoPixelPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4,
    0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00, 0x0f, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xe0,
    0x12, 0x91, 0xfb, 0x0f, 0x04, 0x0c, 0x00, 0x0f, 0x8b, 0x04, 0x39, 0x62, 0x4f, 0xf4, 0x7a,
    0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

}  // namespace

TEST(ModulePathsTest, LoadImageFileGivesThePictureAsPremultiplied32BitPixels)
{
    GdiplusSession gdiplus;
    TempFolder folder;
    folder.WriteFile(L"two.png", std::string(std::begin(TwoPixelPng), std::end(TwoPixelPng)));
    std::vector<MessageBoxSeen> boxes;
    ScopedMessageBoxHandler handler([&](HWND, const std::wstring& text,
                                        const std::wstring& caption, UINT) {
        boxes.push_back({caption, text});
        return IDOK;
    });

    TBitmap bitmap;
    LoadImageFile((folder / L"two.png").c_str(), &bitmap);
    // A successful load shows no message box.
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(bitmap.GetWidth(), 2);
    ASSERT_EQ(bitmap.GetHeight(), 1);
    EXPECT_EQ(bitmap.GetPixelFormat(), pf32bit);
    EXPECT_EQ(bitmap.GetAlphaFormat(), afPremultiplied);
    auto* pixels = static_cast<const unsigned char*>(bitmap.GetScanLine(0));
    // Premultiplied pixels carry colour channels scaled by alpha. The opaque pixel keeps 30, 20,
    // 10 with alpha 255, and the transparent white becomes four zeros.
    EXPECT_EQ(std::vector<unsigned char>(pixels, pixels + 8),
              (std::vector<unsigned char>{30, 20, 10, 255, 0, 0, 0, 0}));   // blue first
}

TEST(ModulePathsTest, LoadImageFileOfAMissingFileLeavesTheBitmapEmptyAndSaysSo)
{
    GdiplusSession gdiplus;
    TempFolder folder;
    std::vector<MessageBoxSeen> boxes;
    ScopedMessageBoxHandler handler([&](HWND, const std::wstring& text,
                                        const std::wstring& caption, UINT) {
        boxes.push_back({caption, text});
        return IDOK;
    });

    std::wstring path = folder / L"missing.png";
    TBitmap bitmap;
    LoadImageFile(path.c_str(), &bitmap);
    EXPECT_TRUE(bitmap.GetEmpty());
    // The failure is reported once, with caption LoadImage and the full path in the text, and the
    // bitmap is left empty.
    EXPECT_EQ(boxes, (std::vector<MessageBoxSeen>{{L"LoadImage", L"Can not load image " + path}}));
}
