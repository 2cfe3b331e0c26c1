/*
 * Tests for TPicture. A picture keeps one bitmap object for its whole life, and SetBitmap and
 * Assign copy into it. Every change of that bitmap is reported through the picture's OnChange with
 * the picture as sender. Assign accepts a picture, a bitmap or nullptr and rejects other classes.
 */
#include "vcl/TPicture.h"

#include <gtest/gtest.h>

#include "vcl/Exception.h"
#include "vcl/TFont.h"

namespace {

struct ChangeCounter : TObject {
    int count = 0;
    TObject* lastSender = nullptr;
    void Changed(TObject* sender) { ++count; lastSender = sender; }
};

}  // namespace

TEST(TPictureTest, HoldsOneBitmapForItsWholeLife)
{
    TPicture picture;
    TBitmap* bitmap = picture.GetBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(picture.GetGraphic(), bitmap);
    TBitmap other;
    other.SetSize(120, 40);
    picture.SetBitmap(&other);
    // SetBitmap copies the other bitmap's contents into the kept bitmap instead of replacing the
    // pointer.
    EXPECT_EQ(picture.GetBitmap(), bitmap);
    EXPECT_EQ(picture.GetWidth(), 120);
    EXPECT_EQ(picture.GetHeight(), 40);
}

TEST(TPictureTest, ReportsEveryChangeOfItsBitmapAsItself)
{
    TPicture picture;
    ChangeCounter counter;
    picture.OnChange = TNotifyEvent(&counter, &ChangeCounter::Changed);
    TBitmap source;
    source.SetSize(3, 3);
    picture.Assign(&source);
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(counter.lastSender, &picture);
    picture.GetBitmap()->SetSize(5, 5);
    picture.GetBitmap()->GetCanvas()->FillRect(TRect(0, 0, 1, 1));
    // Three reports: the Assign, the SetSize and the FillRect drawn through the bitmap's canvas.
    EXPECT_EQ(counter.count, 3);
    picture.GetBitmap();   // reading changes nothing
    EXPECT_EQ(counter.count, 3);
}

TEST(TPictureTest, AssignsBetweenPicturesBitmapsAndNothing)
{
    TPicture first;
    first.GetBitmap()->SetSize(7, 2);
    TPicture second;
    second.Assign(&first);
    EXPECT_EQ(second.GetWidth(), 7);
    TBitmap bitmap;
    bitmap.Assign(&second);   // through the picture's AssignTo
    EXPECT_EQ(bitmap.GetWidth(), 7);
    // Assigning nullptr empties the bitmap.
    second.Assign(nullptr);
    EXPECT_TRUE(second.GetBitmap()->GetEmpty());
    TFont font;
    // A font is neither a picture nor a bitmap, so it is rejected.
    EXPECT_THROW(second.Assign(&font), EConvertError);
}
