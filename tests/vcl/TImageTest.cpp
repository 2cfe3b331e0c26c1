// Image sizing by its picture, and its drawing: blended when premultiplied, copied otherwise;
// a picture that covers its parent's client with opaque pixels spares the parent's erase.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "PrintedPixels.h"
#include "vcl/TForm.h"
#include "vcl/TImage.h"

namespace {

void SetPixel32(TBitmap* bitmap, int x, int y, uint8_t b, uint8_t g, uint8_t r, uint8_t a)
{
    auto* row = static_cast<uint8_t*>(bitmap->GetScanLine(y));
    row[x * 4 + 0] = b;
    row[x * 4 + 1] = g;
    row[x * 4 + 2] = r;
    row[x * 4 + 3] = a;
}

TEST(TImageTest, AutoSizeFollowsThePicture)
{
    auto image = std::make_unique<TImage>(nullptr);
    EXPECT_EQ(image->GetBoundsRect(), Bounds(0, 0, 105, 105));
    image->SetBounds(7, 8, 105, 105);
    image->SetAutoSize(true);   // an empty picture at run time: 0 by 0
    EXPECT_EQ(image->GetBoundsRect(), Bounds(7, 8, 0, 0));

    image->GetPicture()->GetBitmap()->SetSize(120, 40);

    EXPECT_EQ(image->GetBoundsRect(), Bounds(7, 8, 120, 40));
}

TEST(TImageTest, WithoutAutoSizeThePictureLeavesTheSize)
{
    auto image = std::make_unique<TImage>(nullptr);
    image->GetPicture()->GetBitmap()->SetSize(120, 40);
    EXPECT_EQ(image->GetBoundsRect(), Bounds(0, 0, 105, 105));
}

TEST(TImageTest, AtDesignTimeAnEmptyPictureKeepsTheSize)
{
    auto image = std::make_unique<TImage>(nullptr);
    image->SetComponentState(TComponentState{csDesigning});
    image->SetAutoSize(true);
    EXPECT_EQ(image->GetBoundsRect(), Bounds(0, 0, 105, 105));
}

class ImagePaintFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 40, 20);
        form->SetColor(clWhite);
        image = new TImage(form.get());
        image->SetBounds(10, 5, 3, 1);
        image->SetParent(form.get());
        bitmap = image->GetPicture()->GetBitmap();
    }

    std::unique_ptr<TForm> form;
    TImage* image = nullptr;
    TBitmap* bitmap = nullptr;
};

TEST_F(ImagePaintFixture, APremultipliedPictureIsBlendedOverTheFormColour)
{
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetSize(3, 1);
    SetPixel32(bitmap, 0, 0, 0, 0, 0, 0);         // fully transparent
    SetPixel32(bitmap, 1, 0, 0, 0, 255, 128);     // half-covering red
    SetPixel32(bitmap, 2, 0, 10, 20, 30, 255);    // opaque
    bitmap->SetAlphaFormat(afPremultiplied);      // premultiplies: red becomes 128

    PrintedPixels pixels(form.get());

    EXPECT_EQ(pixels.At(10, 5), RGB(255, 255, 255));
    COLORREF half = pixels.At(11, 5);   // 128 + 255 * 127 / 255 for red, 255 * 127 / 255 else
    EXPECT_NEAR(GetRValue(half), 255, 1);
    EXPECT_NEAR(GetGValue(half), 127, 1);
    EXPECT_NEAR(GetBValue(half), 127, 1);
    EXPECT_EQ(pixels.At(12, 5), RGB(30, 20, 10));
    EXPECT_EQ(pixels.At(13, 5), RGB(255, 255, 255));   // beside the image
}

TEST_F(ImagePaintFixture, OtherPicturesAreCopied)
{
    struct Case {
        const char* name;
        TPixelFormat format;
        TAlphaFormat alpha;
    };
    const Case cases[] = {
        {"32-bit with ignored alpha", pf32bit, afIgnored},
        {"24-bit", pf24bit, afIgnored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bitmap->SetPixelFormat(pf32bit);
        bitmap->SetSize(3, 1);
        SetPixel32(bitmap, 0, 0, 0, 0, 0, 0);   // alpha 0 does not make it see-through
        SetPixel32(bitmap, 1, 0, 0, 0, 128, 128);
        SetPixel32(bitmap, 2, 0, 10, 20, 30, 255);
        bitmap->SetPixelFormat(c.format);
        bitmap->SetAlphaFormat(c.alpha);

        PrintedPixels pixels(form.get());

        EXPECT_EQ(pixels.At(10, 5), RGB(0, 0, 0));
        EXPECT_EQ(pixels.At(11, 5), RGB(128, 0, 0));
        EXPECT_EQ(pixels.At(12, 5), RGB(30, 20, 10));
    }
}

TEST_F(ImagePaintFixture, AnEmptyPictureDrawsNothing)
{
    PrintedPixels pixels(form.get());
    EXPECT_EQ(pixels.At(10, 5), RGB(255, 255, 255));
}

// The form's erase on a black 32-bit DIB of the form's size; the colour it leaves at (x, y).
COLORREF ErasedPixel(TForm* form, int x, int y)
{
    PrintedPixels erased(form, [form](HDC dc) {
        form->Perform(WM_ERASEBKGND, WPARAM(dc), LPARAM(dc));
    });
    return erased.At(x, y);
}

// Only a picture that fills the whole client and leaves no pixel see-through makes the form's
// erase unnecessary; under any other the form colour must be there to show through.
TEST_F(ImagePaintFixture, TheFormIsErasedUnlessAnOpaquePictureCoversItsClient)
{
    struct Case {
        const char* name;
        TRect bounds;                // the image on the 40 by 20 form
        TPixelFormat format;
        TAlphaFormat alpha;
        uint8_t cornerAlpha;         // of the pixel at (0, 0); the others are opaque
        bool visible;
        bool erased;
    };
    const Case cases[] = {
        {"premultiplied, every pixel opaque", Bounds(0, 0, 40, 20), pf32bit, afPremultiplied,
         255, true, false},
        {"premultiplied, one pixel see-through", Bounds(0, 0, 40, 20), pf32bit, afPremultiplied,
         0, true, true},
        {"premultiplied, one pixel nearly opaque", Bounds(0, 0, 40, 20), pf32bit,
         afPremultiplied, 254, true, true},
        {"copied 32-bit, alpha ignored", Bounds(0, 0, 40, 20), pf32bit, afIgnored, 0, true,
         false},
        {"copied 24-bit", Bounds(0, 0, 40, 20), pf24bit, afIgnored, 0, true, false},
        {"opaque but one column short", Bounds(0, 0, 39, 20), pf32bit, afPremultiplied, 255,
         true, true},
        {"opaque but moved off the corner", Bounds(1, 0, 40, 20), pf32bit, afPremultiplied, 255,
         true, true},
        {"opaque but hidden", Bounds(0, 0, 40, 20), pf32bit, afPremultiplied, 255, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image->SetBounds(c.bounds.Left, c.bounds.Top, c.bounds.Width(), c.bounds.Height());
        image->SetVisible(c.visible);
        bitmap->Assign(nullptr);
        bitmap->SetPixelFormat(pf32bit);
        bitmap->SetSize(c.bounds.Width(), c.bounds.Height());
        for (int y = 0; y < c.bounds.Height(); ++y)
            for (int x = 0; x < c.bounds.Width(); ++x)
                SetPixel32(bitmap, x, y, 10, 20, 30, 255);
        SetPixel32(bitmap, 0, 0, 0, 0, 0, c.cornerAlpha);
        bitmap->SetPixelFormat(c.format);
        bitmap->SetAlphaFormat(c.alpha);

        EXPECT_EQ(ErasedPixel(form.get(), 39, 19), c.erased ? RGB(255, 255, 255) : RGB(0, 0, 0));
        PrintedPixels printed(form.get());
        if (!c.erased) {   // the picture alone makes every pixel
            EXPECT_EQ(printed.At(0, 0), RGB(0, 0, 0));
            EXPECT_EQ(printed.At(39, 19), RGB(30, 20, 10));
        }
        if (c.visible && c.cornerAlpha == 0 && c.alpha == afPremultiplied) {
            EXPECT_EQ(printed.At(0, 0), RGB(255, 255, 255));   // the form colour shows through
        }
    }
}

}  // namespace
