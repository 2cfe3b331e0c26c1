/*
 * Checks LoadPngFile on every kind of file it reads: plain RGB and RGBA, palette, grey, 16-bit,
 * keyed and interlaced pictures all arrive as a 32-bit bitmap of straight BGRA, with fully clear
 * pixels zeroed. A file that cannot be opened or decoded leaves the bitmap's size and pixels,
 * though its format still becomes 32-bit. Pictures come from MakePng and EncodePng, written into a
 * TempFolder. Where the decoder DLL is found, and how a decoder's odd sizes are taken, are checked
 * by running the child program from a scratch folder and reading its one debugger line.
 * PathInCodePage and PathConversionFlags are checked for the decoder's path in narrow code pages.
 */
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

// Copies one scan line as width * 4 bytes, so it fits only a 32-bit bitmap, and lets whole rows be
// compared with expected bytes.
std::vector<uint8_t> Row(TBitmap& bitmap, int row)
{
    auto* bytes = static_cast<uint8_t*>(bitmap.GetScanLine(row));
    return std::vector<uint8_t>(bytes, bytes + bitmap.GetWidth() * 4);
}

// Runs the copy of the child in the folder with the picture's path quoted. A failed start or a
// nonzero exit adds a failure but still returns; the report is the last debugger line, empty when
// the child sent none, so the caller's comparison fails as well.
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
    // Three RGBA pixels (12 samples) with alpha 0, 128 and 255, and four RGB pixels (also 12
    // samples) in two rows.
    folder.WriteFile(L"rgba.png", MakePng(3, 1, 6, {200, 100, 50, 0, 200, 100, 50, 128, 1, 2, 3, 255}));
    folder.WriteFile(L"rgb.png", MakePng(2, 2, 2, {200, 100, 50, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    TBitmap rgba;
    LoadPngFile(folder / L"rgba.png", &rgba);
    ASSERT_EQ(rgba.GetWidth(), 3);
    ASSERT_EQ(rgba.GetHeight(), 1);
    EXPECT_EQ(rgba.GetPixelFormat(), pf32bit);
    // Bytes are B, G, R, A. The clear pixel becomes all zero, while the half-clear one keeps 200,
    // 100, 50 unscaled, which shows that no premultiplication takes place.
    EXPECT_EQ(Row(rgba, 0), (std::vector<uint8_t>{0, 0, 0, 0, 50, 100, 200, 128, 3, 2, 1, 255}));

    TBitmap rgb;
    LoadPngFile(folder / L"rgb.png", &rgb);
    ASSERT_EQ(rgb.GetHeight(), 2);
    // RGB without alpha gets 255 in every fourth byte; row 1 starts at the third input pixel (4,
    // 5, 6).
    EXPECT_EQ(Row(rgb, 0), (std::vector<uint8_t>{50, 100, 200, 255, 3, 2, 1, 255}));
    EXPECT_EQ(Row(rgb, 1), (std::vector<uint8_t>{6, 5, 4, 255, 9, 8, 7, 255}));
}

TEST(PngReaderTest, AFileThatCannotBeOpenedLeavesTheBitmapAndDoesNotLoadTheDecoder)
{
    // Once the DLL is in the process the last check here could not fail, so the test only means
    // something when it runs first.
    if (GetModuleHandleA("picrw.dll")) GTEST_SKIP() << "the decoder was loaded by an earlier test in this process";
    TempFolder folder;
    TBitmap bitmap;
    // missing.png is never written.
    LoadPngFile(folder / L"missing.png", &bitmap);
    EXPECT_TRUE(bitmap.GetEmpty());
    // The format is set to 32 bits even though nothing was read.
    EXPECT_EQ(bitmap.GetPixelFormat(), pf32bit);
    EXPECT_EQ(GetModuleHandleA("picrw.dll"), nullptr);

    // A readable file then does load the decoder, so the first call skipped it only because
    // opening failed.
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
    // Marks one byte of row 1 to show whether the pixels get rewritten.
    static_cast<uint8_t*>(bitmap.GetScanLine(1))[0] = 77;
    LoadPngFile(folder / L"bad.png", &bitmap);
    EXPECT_EQ(bitmap.GetWidth(), 2);
    EXPECT_EQ(bitmap.GetHeight(), 2);
    // Size and the marked byte stay, yet the pixel format still turns 32-bit.
    EXPECT_EQ(bitmap.GetPixelFormat(), pf32bit);
    EXPECT_EQ(static_cast<uint8_t*>(bitmap.GetScanLine(1))[0], 77);
}

TEST(PngReaderTest, TheDecoderIsTakenFromTheProgramsOwnFolder)
{
    TempFolder folder;
    // The child runs from the scratch folder, so the decoder it finds depends on that folder
    // alone; FALSE lets the copy overwrite.
    CopyFileW(BesideTestProgram(L"pngreader_child.exe").c_str(), (folder / L"pngreader_child.exe").c_str(), FALSE);
    folder.WriteFile(L"pic.png", MakePng(4, 2, 6, std::vector<uint8_t>(32, 9)));

    // Without the DLL beside it, the child's 5 by 3 bitmap is kept and is still reported as 32
    // bits.
    EXPECT_EQ(RunChildOn(folder, folder / L"pic.png"), "5 3 32 unloaded");   // no picrw.dll beside it
    CopyFileW(BesideTestProgram(L"picrw.dll").c_str(), (folder / L"picrw.dll").c_str(), FALSE);
    EXPECT_EQ(RunChildOn(folder, folder / L"pic.png"), "4 2 32 loaded");
}

// Files written sample by sample, as optimisers and other tools save them: every kind of
// transparency arrives as straight alpha, 16-bit samples are rounded to 8 bits.
TEST(PngReaderTest, EveryKindOfTransparencyArrivesAsStraightAlpha)
{
    struct Case {
        const char* name;
        RawPng png;
        std::vector<uint8_t> bgra;   // the bitmap's top row
    };
    // After the interlace flag come the samples, the palette and the tRNS bytes. In the first
    // case, index 0 gets alpha 128, index 1 alpha 0, and index 2, past the two tRNS bytes, 255. A
    // tRNS colour of 10, 20, 30 clears only the pixel that matches it exactly. In the 16-bit case,
    // alpha 0x64FA becomes 101, not the 100 that dropping the low byte would give, so rounding is
    // what is checked.
    const Case cases[] = {
        {"palette with a tRNS alpha",
         {3, 1, 8, 3, false, {0, 1, 2}, {200, 100, 50, 10, 20, 30, 1, 2, 3}, {128, 0}},
         {50, 100, 200, 128, 0, 0, 0, 0, 3, 2, 1, 255}},
        {"palette without tRNS", {2, 1, 8, 3, false, {1, 0}, {200, 100, 50, 10, 20, 30}, {}},
         {30, 20, 10, 255, 50, 100, 200, 255}},
        {"grey with alpha", {3, 1, 8, 4, false, {90, 100, 7, 0, 255, 255}, {}, {}},
         {90, 90, 90, 100, 0, 0, 0, 0, 255, 255, 255, 255}},
        {"grey", {2, 1, 8, 0, false, {90, 255}, {}, {}}, {90, 90, 90, 255, 255, 255, 255, 255}},
        {"RGB with a tRNS colour",
         {2, 1, 8, 2, false, {10, 20, 30, 200, 100, 50}, {}, {0, 10, 0, 20, 0, 30}},
         {0, 0, 0, 0, 50, 100, 200, 255}},
        {"16-bit RGBA",
         {2, 1, 16, 6, false, {0x01, 0xC9, 0x80, 0x80, 0xFF, 0xFF, 0x64, 0xFA, 0x12, 0x34, 0, 0, 0, 0, 0, 0}, {}, {}},
         {255, 128, 2, 101, 0, 0, 0, 0}},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case overwrites the same file, and a fresh bitmap reads it, so nothing carries
        // over from the case before.
        folder.WriteFile(L"case.png", EncodePng(c.png));
        TBitmap bitmap;
        LoadPngFile(folder / L"case.png", &bitmap);
        ASSERT_EQ(bitmap.GetWidth(), int(c.png.width));
        ASSERT_EQ(bitmap.GetHeight(), int(c.png.height));
        EXPECT_EQ(bitmap.GetPixelFormat(), pf32bit);
        EXPECT_EQ(Row(bitmap, 0), c.bgra);
    }
}

// 9 by 9, so that every pass of the interlacing has pixels.
TEST(PngReaderTest, AnInterlacedPictureArrivesRowByRow)
{
    // Eight-bit RGBA with interlacing on; the samples are filled row by row below.
    RawPng png{9, 9, 8, 6, true, {}, {}, {}};
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            png.samples.insert(png.samples.end(), {uint8_t(25 * x), uint8_t(25 * y), 99, uint8_t(250 - x - 10 * y)});
    TempFolder folder;
    folder.WriteFile(L"interlaced.png", EncodePng(png));
    TBitmap bitmap;
    LoadPngFile(folder / L"interlaced.png", &bitmap);
    ASSERT_EQ(bitmap.GetWidth(), 9);
    ASSERT_EQ(bitmap.GetHeight(), 9);
    for (int y = 0; y < 9; ++y) {
        std::vector<uint8_t> expected;
        for (int x = 0; x < 9; ++x)
            expected.insert(expected.end(), {99, uint8_t(25 * y), uint8_t(25 * x), uint8_t(250 - x - 10 * y)});
        EXPECT_EQ(Row(bitmap, y), expected) << "row " << y;
    }
}

// A decoder that reports a picture of no width: the bitmap takes the size and no pixel; one
// too big to allocate leaves the bitmap empty. Nothing is thrown at the caller.
TEST(PngReaderTest, APictureOfNoWidthGivesABitmapOfThatSize)
{
    TempFolder folder;
    CopyFileW(BesideTestProgram(L"pngreader_child.exe").c_str(), (folder / L"pngreader_child.exe").c_str(), FALSE);
    // The fake decoder takes the real one's place beside the child.
    ASSERT_TRUE(CopyFileW(BesideTestProgram(L"fakepicrw\\picrw.dll").c_str(), (folder / L"picrw.dll").c_str(),
                          FALSE));
    folder.WriteFile(L"size.png", "0 3");   // the fake decoder reads the size from the file
    // A zero width still gives height 3, replacing the child's 5 by 3 bitmap.
    EXPECT_EQ(RunChildOn(folder, folder / L"size.png"), "0 3 32 loaded");
    folder.WriteFile(L"size.png", "2 1");
    EXPECT_EQ(RunChildOn(folder, folder / L"size.png"), "2 1 32 loaded");
    folder.WriteFile(L"size.png", "65536 65536");   // 16 GiB of pixels: no DIB section holds them
    // 65536 * 65536 * 4 bytes cannot be allocated, so the bitmap is left 0 by 0 and the child
    // still exits with 0.
    EXPECT_EQ(RunChildOn(folder, folder / L"size.png"), "0 0 32 loaded");
}

// The platform refuses WC_NO_BEST_FIT_CHARS for UTF-8 (wine does not, so the flags are
// checked as well as the spellings).
TEST(PngReaderTest, TheDecodersPathIsSpelledExactlyOrNotAtAll)
{
    struct Case {
        const char* name;
        unsigned codePage;
        std::wstring path;
        std::string expected;   // empty: refused
    };
    // Each case converts a wide path to the code page's bytes. Anything the page cannot hold
    // exactly gives an empty string: an unpaired surrogate, a letter with no byte, or a letter the
    // page would replace by a similar one.
    const Case cases[] = {
        {"UTF-8, any letters", 65001, L"C:\\\u00c9t\u00e9\\\u65e5\u672c\\\u0141\\picrw.dll",
         "C:\\\xc3\x89t\xc3\xa9\\\xe6\x97\xa5\xe6\x9c\xac\\\xc5\x81\\picrw.dll"},
        {"UTF-8, an unpaired surrogate", 65001, L"C:\\\xd800x\\picrw.dll", ""},
        {"1252, Western letters", 1252, L"C:\\\u00c9t\u00e9\\picrw.dll", "C:\\\xc9t\xe9\\picrw.dll"},
        {"1252, a letter it has no byte for", 1252, L"C:\\\u65e5\\picrw.dll", ""},
        {"1252, a letter it would best-fit", 1252, L"C:\\\u0100\\picrw.dll", ""},
        {"932, Japanese", 932, L"C:\\\u65e5\u672c\\picrw.dll", "C:\\\x93\xfa\x96{\\picrw.dll"},
        {"932, a Western letter", 932, L"C:\\\u00e9\\picrw.dll", ""},
        {"empty", 1252, L"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PathInCodePage(c.path, c.codePage), c.expected);
    }
    // UTF-8 uses WC_ERR_INVALID_CHARS instead of WC_NO_BEST_FIT_CHARS, and that flag makes the
    // conversion fail on an unpaired surrogate; the other pages use WC_NO_BEST_FIT_CHARS.
    EXPECT_EQ(PathConversionFlags(65001), static_cast<unsigned long>(WC_ERR_INVALID_CHARS));
    EXPECT_EQ(PathConversionFlags(1252), static_cast<unsigned long>(WC_NO_BEST_FIT_CHARS));
    EXPECT_EQ(PathConversionFlags(932), static_cast<unsigned long>(WC_NO_BEST_FIT_CHARS));
}
