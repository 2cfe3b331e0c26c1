// Image files through GDI+ into premultiplied 32-bit bitmaps, and the box for a failure.
#include "gui/graphics/Image.h"

#include <gtest/gtest.h>

#include <gdiplus.h>

#include <string>
#include <vector>

#include "BitmapFixture.h"
#include "TempFolder.h"
#include "vcl/MessageBoxHook.h"

namespace {

using namespace Gdiplus;

// GDI+ is running for the test's lifetime, as the main window keeps it for the launcher.
class GdiplusSession {
public:
    // The flag records whether startup succeeded, so the destructor shuts down only a session that
    // started.
    GdiplusSession()
    {
        GdiplusStartupInput input;
        m_started = GdiplusStartup(&m_token, &input, nullptr) == Ok;
    }
    ~GdiplusSession() { if (m_started) GdiplusShutdown(m_token); }
    bool Started() const { return m_started; }

private:
    ULONG_PTR m_token = 0;
    bool m_started = false;
};

// Writes straight-alpha pixels (0xAARRGGBB, row by row) as a PNG file through GDI+.
bool WritePng(const std::wstring& path, int width, int height, std::vector<uint32_t> pixels)
{
    const CLSID png = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
    GpBitmap* image = nullptr;
    // The bitmap reads the vector's own memory at a stride of width * 4, so the by-value vector
    // must outlive the save below.
    if (DllExports::GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppARGB,
                                              reinterpret_cast<BYTE*>(pixels.data()), &image) != Ok)
        return false;
    const bool saved = DllExports::GdipSaveImageToFile(image, path.c_str(), &png, nullptr) == Ok;
    DllExports::GdipDisposeImage(image);
    return saved;
}

struct SeenBox {
    std::wstring text, caption;
    UINT flags;
    HWND owner;
};

}  // namespace

TEST(LoadImageTest, MissingFileShowsTheBoxAndLeavesTheBitmapEmpty)
{
    GdiplusSession gdiplus;
    ASSERT_TRUE(gdiplus.Started());
    testsupport::TempFolder folder;
    const std::wstring path = folder / L"no such image.png";
    std::vector<SeenBox> boxes;
    // Each box is recorded instead of shown, and the answer IDOK returns as if the user had
    // pressed OK.
    ScopedMessageBoxHandler handler([&](HWND owner, const std::wstring& text,
                                        const std::wstring& caption, UINT flags) {
        boxes.push_back({text, caption, flags, owner});
        return IDOK;
    });
    TBitmap bitmap;
    LoadImage(path.c_str(), &bitmap);
    ASSERT_EQ(boxes.size(), 1u);
    // The message carries the full path as passed, with no quotes.
    EXPECT_EQ(boxes[0].text, L"Can not load image " + path);
    EXPECT_EQ(boxes[0].caption, L"LoadImage");
    EXPECT_EQ(boxes[0].flags, UINT(MB_OK));
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(bitmap.GetWidth(), 0);
    EXPECT_EQ(bitmap.GetHeight(), 0);
}

TEST(LoadImageTest, FileThatIsNoImageEmptiesABitmapThatHadPixels)
{
    GdiplusSession gdiplus;
    testsupport::TempFolder folder;
    // The file begins like a PNG but holds nothing decodable, so the load fails after opening it.
    folder.WriteFile(L"broken.png", "\x89PNG\r\n\x1a\n but nothing after");
    int boxes = 0;
    ScopedMessageBoxHandler handler([&](HWND, const std::wstring&, const std::wstring&, UINT) {
        ++boxes;
        return IDOK;
    });
    // The bitmap already has pixels, so the failed load must empty it rather than leave the old
    // picture.
    auto bitmap = MakeBitmap(pf32bit, 3, 3, {1, 2, 3, 4});
    LoadImage((folder / L"broken.png").c_str(), bitmap.get());
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(bitmap->GetEmpty());
}

TEST(LoadImageTest, PngBecomesAPremultiplied32BitBitmapOfItsSize)
{
    GdiplusSession gdiplus;
    testsupport::TempFolder folder;
    const std::wstring path = folder / L"image.png";
    // 3 x 2: opaque colours and one fully transparent pixel
    ASSERT_TRUE(WritePng(path, 3, 2,
                         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                          0x00FFFFFF, 0xFF102030, 0xFFFFFFFF}));
    int boxes = 0;
    ScopedMessageBoxHandler handler([&](HWND, const std::wstring&, const std::wstring&, UINT) {
        ++boxes;
        return IDOK;
    });
    TBitmap bitmap;
    LoadImage(path.c_str(), &bitmap);
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(bitmap.GetPixelFormat(), pf32bit);
    EXPECT_EQ(bitmap.GetAlphaFormat(), afPremultiplied);
    ASSERT_EQ(bitmap.GetWidth(), 3);
    ASSERT_EQ(bitmap.GetHeight(), 2);
    // Bgra lists blue first, so 0xFF102030 reads back as {0x30, 0x20, 0x10}.
    EXPECT_EQ(Pixels(&bitmap), (std::vector<Bgra>{{0, 0, 255, 255}, {0, 255, 0, 255},
                                                  {255, 0, 0, 255}, {0, 0, 0, 0},
                                                  {0x30, 0x20, 0x10, 255},
                                                  {255, 255, 255, 255}}));
}

// Partly transparent pixels are multiplied by their alpha once, rounded to nearest: red 255 at
// alpha 128 gives 128 and green 200 at alpha 64 gives 50; the picture is the right way up.
TEST(LoadImageTest, PartlyTransparentPixelsArePremultipliedOnce)
{
    GdiplusSession gdiplus;
    testsupport::TempFolder folder;
    const std::wstring path = folder / L"edges.png";
    ASSERT_TRUE(WritePng(path, 2, 3,
                         {0x80FF0000, 0x4000C800,
                          0xFF3060C0, 0x00FFFFFF,
                          0xFF000000, 0xFFFFFFFF}));
    TBitmap bitmap;
    LoadImage(path.c_str(), &bitmap);
    EXPECT_EQ(bitmap.GetAlphaFormat(), afPremultiplied);
    ASSERT_EQ(bitmap.GetWidth(), 2);
    ASSERT_EQ(bitmap.GetHeight(), 3);
    // Rows come top-down, so the first PNG row appears first in the pixel list.
    EXPECT_EQ(Pixels(&bitmap), (std::vector<Bgra>{{0, 0, 128, 128}, {0, 50, 0, 64},
                                                  {0xC0, 0x60, 0x30, 255}, {0, 0, 0, 0},
                                                  {0, 0, 0, 255}, {255, 255, 255, 255}}));

    // A bitmap that held a premultiplied picture before gets the new one multiplied once too.
    LoadImage(path.c_str(), &bitmap);
    // A second multiplication would turn 128 into 64, so equal values show the fresh picture was
    // premultiplied only once.
    EXPECT_EQ(Pixels(&bitmap)[0], (Bgra{0, 0, 128, 128}));
    EXPECT_EQ(Pixels(&bitmap)[1], (Bgra{0, 50, 0, 64}));
}

TEST(LoadImageTest, WithoutGdiplusTheBitmapStaysEmptyAndTheBoxShows)
{
    std::vector<std::wstring> texts;
    ScopedMessageBoxHandler handler([&](HWND, const std::wstring& text, const std::wstring&,
                                        UINT) {
        texts.push_back(text);
        return IDOK;
    });
    TBitmap bitmap;
    // No GDI+ session is started in this test, and the same box as for a missing file is expected.
    LoadImage(L"C:\\any.png", &bitmap);
    EXPECT_EQ(texts, std::vector<std::wstring>{L"Can not load image C:\\any.png"});
    EXPECT_TRUE(bitmap.GetEmpty());
}
