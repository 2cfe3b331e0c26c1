// Tests of the image control: sizing, repaint rules, the paint table and the layer draws.
#include "gui/controls/GsImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../graphics/BitmapFixture.h"
#include "vcl/TBitmap.h"

namespace {

// Counts the repaint requests instead of sending them to a parent window.
class CountingImage : public gs::GsImage {
public:
    CountingImage() : gs::GsImage(nullptr) {}
    // The override only takes effect once construction is done, because calls made while the
    // GsImage base is being constructed go to the base Invalidate. The tests still reset this
    // count to 0 just before the step they check.
    int repaints = 0;
    void Invalidate() override { ++repaints; }
    // Exposes the protected CanAutoSize so a test can pass in a proposed width and height and read
    // back what the image changes them to.
    bool AskCanAutoSize(int& width, int& height) { return CanAutoSize(width, height); }
};

// Paints the control onto target as its parent's paint would: through the DC in WParam.
void PaintOnto(gs::GsImage& image, TBitmap* target)
{
    image.Perform(WM_PAINT, reinterpret_cast<WPARAM>(target->GetCanvas()->GetHandle()), 0);
}

// Eight columns: the left four red, the right four blue, all opaque.
std::unique_ptr<TBitmap> HalfRedHalfBlue(TPixelFormat format)
{
    // Fill values are in blue, green, red, alpha order, so {0, 0, 255, 255} is opaque red. The
    // loop then overwrites columns 4 to 7 with opaque blue.
    auto bitmap = MakeBitmap(format, 8, 8, {0, 0, 255, 255});
    for (int y = 0; y < 8; ++y)
        for (int x = 4; x < 8; ++x) SetPixelAt(bitmap.get(), x, y, {255, 0, 0, 255});
    return bitmap;
}

// One letter per column of the first row: R red, B blue, . black.
std::string FirstRow(TBitmap* bitmap)
{
    std::string row;
    for (int x = 0; x < bitmap->GetWidth(); ++x) {
        // Green is never looked at. A pixel with both red and blue at 255, or a partly blended one
        // such as red 128, becomes '?', so any mixed pixel fails the row comparison.
        const Bgra p = PixelAt(bitmap, x, 0);
        row += p.r == 255 && p.b == 0 ? 'R' : p.b == 255 && p.r == 0 ? 'B'
             : p.r == 0 && p.b == 0 ? '.' : '?';
    }
    return row;
}

TEST(GsImageTest, AutoSizeTakesThePicturesSizeAtTheCurrentPlace)
{
    CountingImage image;
    image.SetBounds(5, 6, 30, 30);
    image.SetAutoSize(true);
    auto picture = MakeBitmap(pf32bit, 120, 40);
    // Reset after SetBounds and SetAutoSize so that only repaints caused by the picture change are
    // counted. The check below asks for at least one, since the resize and the new picture may
    // each request one.
    image.repaints = 0;
    image.GetPicture()->Assign(picture.get());
    // The left and top stay at 5, 6, and the size becomes the picture's 120 by 40 in place of the
    // 30 by 30 set above.
    EXPECT_EQ(image.GetBoundsRect(), Bounds(5, 6, 120, 40));
    EXPECT_GE(image.repaints, 1);

    image.repaints = 0;
    image.GetPicture()->Assign(nullptr);   // an empty picture keeps the size, still repaints
    EXPECT_EQ(image.GetBoundsRect(), Bounds(5, 6, 120, 40));
    EXPECT_EQ(image.repaints, 1);
}

TEST(GsImageTest, WithoutAutoSizeAPictureOnlyRepaints)
{
    CountingImage image;
    image.SetBounds(0, 0, 10, 10);
    image.repaints = 0;
    TPicture picture;
    auto bitmap = MakeBitmap(pf32bit, 120, 40);
    picture.Assign(bitmap.get());
    image.SetPicture(&picture);
    // Without auto-size the 10 by 10 bounds stay as they were, although the picture is 120 by 40.
    EXPECT_EQ(image.GetBoundsRect(), Bounds(0, 0, 10, 10));
    EXPECT_EQ(image.repaints, 1);
    EXPECT_EQ(image.GetPicture()->GetWidth(), 120);   // a copy, not the caller's picture
    EXPECT_NE(image.GetPicture(), &picture);
}

TEST(GsImageTest, SettersRepaintOnlyOnARealChangeInUse)
{
    struct Case {
        const char* name;
        void (*change)(CountingImage&);
        int repaints;
    };
    // The zero-repaint cases show a fresh image's defaults: alpha channel on, alpha blend on,
    // alpha value 255. AlphaFormat is assigned directly rather than through a setter, and that
    // assignment is expected to request no repaint.
    const Case cases[] = {
        {"same alpha channel", [](CountingImage& i) { i.SetAlphaChannel(true); }, 0},
        {"alpha channel off", [](CountingImage& i) { i.SetAlphaChannel(false); }, 1},
        {"same alpha blend", [](CountingImage& i) { i.SetAlphaBlend(true); }, 0},
        {"alpha blend off", [](CountingImage& i) { i.SetAlphaBlend(false); }, 1},
        {"same alpha value", [](CountingImage& i) { i.SetAlphaValue(255); }, 0},
        {"new alpha value", [](CountingImage& i) { i.SetAlphaValue(100); }, 1},
        {"new alpha value while blending is off",
         [](CountingImage& i) { i.SetAlphaBlend(false); i.repaints = 0; i.SetAlphaValue(100); },
         0},
        {"alpha format", [](CountingImage& i) { i.AlphaFormat = gs::gafDefined; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingImage image;
        // A case's lambda may reset repaints part way through, as the blending-off case does, so
        // only its last setter is counted.
        c.change(image);
        EXPECT_EQ(image.repaints, c.repaints);
    }
    CountingImage image;
    image.SetAlphaBlend(false);
    image.SetAlphaValue(100);
    EXPECT_EQ(image.GetAlphaValue(), 100);   // stored for when blending comes back
}

TEST(GsImageTest, CanAutoSizeFollowsThePictureAlongTheFreeSides)
{
    struct Case { const char* name; TAlign align; int width, height; };
    // The proposed size is always 9 by 7 and the picture 120 by 40. A side that the alignment
    // stretches keeps the proposed value, so alLeft gives 120 by 7, alTop gives 9 by 40 and
    // alClient leaves 9 by 7.
    const Case cases[] = {
        {"none", alNone, 120, 40},   {"left", alLeft, 120, 7},     {"right", alRight, 120, 7},
        {"top", alTop, 9, 40},       {"bottom", alBottom, 9, 40},  {"client", alClient, 9, 7},
    };
    auto picture = MakeBitmap(pf32bit, 120, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingImage image;
        image.GetPicture()->Assign(picture.get());
        image.SetAlign(c.align);
        int width = 9, height = 7;
        EXPECT_TRUE(image.AskCanAutoSize(width, height));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }

    CountingImage designed;   // at design time an empty picture leaves the size alone
    designed.SetComponentState(TComponentState{csDesigning});
    int width = 9, height = 7;
    // It still answers true although nothing changes, the same answer as in the aligned cases.
    EXPECT_TRUE(designed.AskCanAutoSize(width, height));
    EXPECT_EQ(TSize(width, height), TSize(9, 7));
}

TEST(GsImageTest, PaintScalesOnlyWithoutAnAlphaChannel)
{
    struct Case {
        const char* name;
        TPixelFormat picture;
        bool alphaChannel;
        int width;
        std::string row;
    };
    // The picture is 8 wide and the bounds 4. Drawn unscaled, only the red left half fits, giving
    // RRRR; stretched, both colours halve to RRBB. Columns 4 to 7 keep the target's black in every
    // case. The 24-bit case shows that the alpha-channel flag stops scaling only for a 32-bit
    // picture.
    const Case cases[] = {
        {"32-bit with alpha channel: unscaled, cut at the edge", pf32bit, true, 4, "RRRR...."},
        {"32-bit without alpha channel: scaled", pf32bit, false, 4, "RRBB...."},
        {"24-bit with alpha channel: scaled", pf24bit, true, 4, "RRBB...."},
        {"no width: nothing", pf32bit, true, 0, "........"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto target = MakeBitmap(pf32bit, 8, 8, {0, 0, 0, 255});
        auto picture = HalfRedHalfBlue(c.picture);
        // Only the 32-bit picture is marked premultiplied. Opaque red reads the same either way,
        // so the row letters do not change.
        if (c.picture == pf32bit)
            picture->SetAlphaFormat(afPremultiplied);
        CountingImage image;
        image.SetBounds(0, 0, c.width, 4);
        image.GetPicture()->Assign(picture.get());
        image.SetAlphaChannel(c.alphaChannel);
        PaintOnto(image, target.get());
        EXPECT_EQ(FirstRow(target.get()), c.row);
    }
}

TEST(GsImageTest, PaintBlendsByAlphaBlendAlphaFormatAndAlphaValue)
{
    struct Case {
        const char* name;
        bool alphaBlend;
        gs::GsAlphaFormat format;
        uint8_t alphaValue;
        // The expected colour bytes in blue, green, red order; the alpha byte is not checked.
        // Straight alpha first scales each byte by 128/255, so 200 becomes about 100.
        // Premultiplied alpha adds the bytes as they are, and the black underneath adds nothing.
        Bgra drawn;
    };
    // The picture's pixel (200, 100, 50, 128) over black.
    const Case cases[] = {
        {"premultiplied", true, gs::gafPremultiplied, 255, {200, 100, 50, 0}},
        {"straight", true, gs::gafDefined, 255, {100, 50, 25, 0}},
        {"ignored still uses the alpha channel", true, gs::gafIgnored, 255, {100, 50, 25, 0}},
        {"premultiplied at opacity 0", true, gs::gafPremultiplied, 0, {0, 0, 0, 0}},
        {"blending off: straight at full opacity", false, gs::gafPremultiplied, 0,
         {100, 50, 25, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto target = MakeBitmap(pf32bit, 2, 2, {0, 0, 0, 255});
        auto picture = MakeBitmap(pf32bit, 1, 1, {200, 100, 50, 128});
        CountingImage image;
        image.SetBounds(0, 0, 2, 2);
        image.GetPicture()->Assign(picture.get());
        image.SetAlphaBlend(c.alphaBlend);
        image.SetAlphaValue(c.alphaValue);
        image.AlphaFormat = c.format;
        PaintOnto(image, target.get());
        const Bgra got = PixelAt(target.get(), 0, 0);
        // A tolerance of 1 absorbs rounding, for example 200 * 128 / 255 = 100.4.
        EXPECT_NEAR(got.b, c.drawn.b, 1);
        EXPECT_NEAR(got.g, c.drawn.g, 1);
        EXPECT_NEAR(got.r, c.drawn.r, 1);
        EXPECT_EQ(PixelAt(target.get(), 1, 1).r, 0);   // only the picture's own size
    }
}

TEST(GsImageTest, DrawOnLayerBlendsAtFullOpacityAtItsPlace)
{
    auto layer = MakeBitmap(pf32bit, 6, 6);
    auto picture = MakeBitmap(pf32bit, 2, 2, {0, 0, 128, 128});   // premultiplied
    CountingImage image;
    image.GetPicture()->Assign(picture.get());
    image.SetBounds(2, 1, 2, 2);
    // Neither the alpha value 10 nor gafIgnored shows in the result. On the zeroed layer the
    // premultiplied pixel lands unchanged, which is what full-opacity premultiplied blending over
    // zero gives.
    image.SetAlphaValue(10);
    image.AlphaFormat = gs::gafIgnored;
    image.DrawOnLayer(layer.get(), true);
    // (2, 1) and (3, 2) are opposite corners of the 2 by 2 picture at its place. (1, 1) and (4, 1)
    // lie just left and just right of it.
    EXPECT_EQ(PixelAt(layer.get(), 2, 1), (Bgra{0, 0, 128, 128}));
    EXPECT_EQ(PixelAt(layer.get(), 3, 2), (Bgra{0, 0, 128, 128}));
    EXPECT_EQ(PixelAt(layer.get(), 1, 1), Bgra{});
    EXPECT_EQ(PixelAt(layer.get(), 4, 1), Bgra{});
}

TEST(GsImageTest, DrawOnLayerOfAnEmptyPictureDrawsNothing)
{
    auto layer = MakeBitmap(pf32bit, 6, 6);
    CountingImage empty;
    empty.SetBounds(0, 0, 4, 4);
    empty.DrawOnLayer(layer.get(), false);
    // All 36 pixels of the 6 by 6 layer stay zero, even though the bounds cover 4 by 4 of it.
    EXPECT_EQ(Pixels(layer.get()), std::vector<Bgra>(36, Bgra{}));
}

// A picture without an alpha channel is an opaque one: on a layer it covers the image's
// bounds, stretched as the window paint stretches it, with alpha 255.
TEST(GsImageTest, DrawOnLayerStretchesAPictureWithoutAlphaOpaqueAsPaintDoes)
{
    for (TPixelFormat format : {pf24bit, pfDevice}) {
        SCOPED_TRACE(format == pf24bit ? "24-bit" : "device format");
        // left half red, right half blue; a device-format picture's fourth bytes are 0
        auto picture = MakeBitmap(format, 8, 8, {0, 0, 255, 0});
        for (int y = 0; y < 8; ++y)
            for (int x = 4; x < 8; ++x) SetPixelAt(picture.get(), x, y, {255, 0, 0, 0});
        CountingImage image;
        image.GetPicture()->Assign(picture.get());
        image.SetBounds(1, 1, 4, 3);
        auto painted = MakeBitmap(pf32bit, 4, 3);
        // The window paint into a 4 by 3 bitmap is the reference. Each layer pixel inside the
        // bounds must equal it, shifted by the bounds' origin (1, 1) and with alpha raised to 255,
        // and each pixel outside must stay zero.
        PaintOnto(image, painted.get());
        ASSERT_EQ(FirstRow(painted.get()), "RRBB");   // scaled down to the bounds

        auto layer = MakeBitmap(pf32bit, 6, 5);
        image.DrawOnLayer(layer.get(), false);

        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
                // Bounds(1, 1, 4, 3) covers x 1 to 4 and y 1 to 3 of the 6 by 5 layer.
                const bool inside = x >= 1 && x < 5 && y >= 1 && y < 4;
                Bgra expected{};
                if (inside) {
                    expected = PixelAt(painted.get(), x - 1, y - 1);
                    expected.a = 255;
                }
                EXPECT_EQ(PixelAt(layer.get(), x, y), expected);
            }
    }
}

TEST(GsImageTest, RenderToCopiesIntoTheTargetWithoutResizingIt)
{
    auto target = MakeBitmap(pf32bit, 10, 10);
    auto picture = MakeBitmap(pf32bit, 8, 8, {1, 2, 3, 4});
    CountingImage image;
    image.GetPicture()->Assign(picture.get());
    // The place 30, 30 lies outside the 10 by 10 target, yet the copy lands at the target's
    // corner. Its extent is the 3 by 3 bounds, not the picture's 8 by 8, so (2, 2) is written and
    // (3, 3) stays zero.
    image.SetBounds(30, 30, 3, 3);
    image.RenderTo(target.get());
    EXPECT_EQ(target->GetWidth(), 10);
    EXPECT_EQ(target->GetHeight(), 10);
    EXPECT_EQ(PixelAt(target.get(), 0, 0), (Bgra{1, 2, 3, 4}));   // no blend: alpha copied
    EXPECT_EQ(PixelAt(target.get(), 2, 2), (Bgra{1, 2, 3, 4}));
    EXPECT_EQ(PixelAt(target.get(), 3, 3), Bgra{});
}

}  // namespace
