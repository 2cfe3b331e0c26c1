/*
 * Checks the geometry and set types: rectangles exclude their right and bottom edges, so width is
 * right minus left and an inverted rectangle is empty; intersection and containment; round trips
 * through Win32 RECT and POINT; and Set's add, remove, union, difference and intersection
 * operators.
 */
#include "vcl/Types.h"

#include <gtest/gtest.h>

#include "vcl/Set.h"

TEST(TypesTest, RectanglesMeasureExclusiveEdgesAndInvertedOnesAreEmpty)
{
    struct Case { const char* name; TRect r; int width, height; bool empty; };
    const Case cases[] = {
        {"plain", TRect(10, 5, 110, 25), 100, 20, false},
        {"no width", TRect(3, 3, 3, 9), 0, 6, true},
        {"inverted", TRect(10, 0, 5, 10), -5, 10, true},
        {"from bounds", Bounds(-2, -3, 4, 5), 4, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.r.Width(), c.width);
        EXPECT_EQ(c.r.Height(), c.height);
        EXPECT_EQ(c.r.IsEmpty(), c.empty);
    }
}

TEST(TypesTest, IntersectionIsTheCommonPartOrNothing)
{
    EXPECT_EQ(IntersectRects(TRect(0, 0, 10, 10), TRect(5, -5, 20, 5)), TRect(5, 0, 10, 5));
    // The rectangles only touch at x = 10, which the first excludes, so the result is a default
    // TRect.
    EXPECT_EQ(IntersectRects(TRect(0, 0, 10, 10), TRect(10, 0, 20, 10)), TRect());
    EXPECT_TRUE(TRect(0, 0, 2, 2).Contains(TPoint(1, 1)));
    EXPECT_FALSE(TRect(0, 0, 2, 2).Contains(TPoint(2, 1)));
}

TEST(TypesTest, RectanglesAndPointsPassToWin32Unchanged)
{
    RECT r = TRect(1, 2, 3, 4);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.bottom, 4);
    EXPECT_EQ(TRect(RECT{5, 6, 7, 8}), TRect(5, 6, 7, 8));
    POINT p = TPoint(-1, 9);
    EXPECT_EQ(TPoint(p), TPoint(-1, 9));
}

TEST(TypesTest, SetsIncludeAndExcludeTheirItems)
{
    enum Item { a, b, c };
    Set<Item> s{a};
    s << c;
    EXPECT_TRUE(s.Contains(a));
    EXPECT_FALSE(s.Contains(b));
    EXPECT_TRUE(s.Contains(c));
    s >> a;
    EXPECT_EQ(s, Set<Item>{c});
    EXPECT_EQ((Set<Item>{a, b} + Set<Item>{c}) - Set<Item>{b}, (Set<Item>{a, c}));
    EXPECT_EQ((Set<Item>{a, b} * Set<Item>{b, c}), Set<Item>{b});
    EXPECT_TRUE(Set<Item>().Empty());
}
