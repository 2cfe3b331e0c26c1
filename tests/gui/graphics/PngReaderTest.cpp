#include "gui/graphics/PngReader.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "PngFiles.h"
#include "TempFolder.h"
#include "vcl/TBitmap.h"

using namespace testsupport;

namespace {

std::vector<uint8_t> Row(TBitmap& bitmap, int row)
{
    auto* bytes = static_cast<uint8_t*>(bitmap.GetScanLine(row));
    return std::vector<uint8_t>(bytes, bytes + bitmap.GetWidth() * 4);
}

std::string RunChildOn(const TempFolder& folder, const std::wstring& png)
{
    ChildResult r = RunChild(L"\"" + (folder / L"pngreader_child.exe") + L"\" \"" + png + L"\"");
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0u);
    return r.debugLines.empty() ? std::string() : r.debugLines.back();
}

}  // namespace

TEST(PngReaderTest, PixelsArriveAsStraightBgraAndOnlyClearOnesTurnBlack)
{
    TempFolder folder;
    folder.WriteFile(L"rgba.png", MakePng(3, 1, 6, {200, 100, 50, 0, 200, 100, 50, 128, 1, 2, 3, 255}));
    folder.WriteFile(L"rgb.png", MakePng(2, 2, 2, {200, 100, 50, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    TBitmap rgba;
    LoadPngFile(folder / L"rgba.png", &rgba);
    ASSERT_EQ(rgba.GetWidth(), 3);
    ASSERT_EQ(rgba.GetHeight(), 1);
    EXPECT_EQ(rgba.GetPixelFormat(), pf32bit);
    EXPECT_EQ(Row(rgba, 0), (std::vector<uint8_t>{0, 0, 0, 0, 50, 100, 200, 128, 3, 2, 1, 255}));

    TBitmap rgb;
    LoadPngFile(folder / L"rgb.png", &rgb);
    ASSERT_EQ(rgb.GetHeight(), 2);
    EXPECT_EQ(Row(rgb, 0), (std::vector<uint8_t>{50, 100, 200, 255, 3, 2, 1, 255}));
    EXPECT_EQ(Row(rgb, 1), (std::vector<uint8_t>{6, 5, 4, 255, 9, 8, 7, 255}));
}

TEST(PngReaderTest, AFileThatCannotBeOpenedLeavesTheBitmapAndDoesNotLoadTheDecoder)
{
    if (GetModuleHandleA("picrw.dll")) GTEST_SKIP() << "the decoder was loaded by an earlier test in this process";
    TempFolder folder;
    TBitmap bitmap;
    LoadPngFile(folder / L"missing.png", &bitmap);
    EXPECT_TRUE(bitmap.GetEmpty());
    EXPECT_EQ(bitmap.GetPixelFormat(), pf32bit);
    EXPECT_EQ(GetModuleHandleA("picrw.dll"), nullptr);

    folder.WriteFile(L"one.png", MakePng(1, 1, 6, {1, 2, 3, 4}));
    LoadPngFile(folder / L"one.png", &bitmap);
    EXPECT_EQ(bitmap.GetWidth(), 1);
    EXPECT_NE(GetModuleHandleA("picrw.dll"), nullptr);
}

TEST(PngReaderTest, AFileTheDecoderRefusesKeepsTheBitmapsPicture)
{
    TempFolder folder;
    folder.WriteFile(L"bad.png", "\x89PNG but not really");
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(2, 2);
    static_cast<uint8_t*>(bitmap.GetScanLine(1))[0] = 77;
    LoadPngFile(folder / L"bad.png", &bitmap);
    EXPECT_EQ(bitmap.GetWidth(), 2);
    EXPECT_EQ(bitmap.GetHeight(), 2);
    EXPECT_EQ(bitmap.GetPixelFormat(), pf32bit);
    EXPECT_EQ(static_cast<uint8_t*>(bitmap.GetScanLine(1))[0], 77);
}

TEST(PngReaderTest, TheDecoderIsTakenFromTheProgramsOwnFolder)
{
    TempFolder folder;
    CopyFileW(BesideTestProgram(L"pngreader_child.exe").c_str(), (folder / L"pngreader_child.exe").c_str(), FALSE);
    folder.WriteFile(L"pic.png", MakePng(4, 2, 6, std::vector<uint8_t>(32, 9)));

    EXPECT_EQ(RunChildOn(folder, folder / L"pic.png"), "5 3 32 unloaded");   // no picrw.dll beside it
    CopyFileW(BesideTestProgram(L"picrw.dll").c_str(), (folder / L"picrw.dll").c_str(), FALSE);
    EXPECT_EQ(RunChildOn(folder, folder / L"pic.png"), "4 2 32 loaded");
}
