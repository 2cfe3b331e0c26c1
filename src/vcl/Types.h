// Rectangles, points and sizes, with the same layout as the Win32 RECT, POINT and SIZE.
#pragma once

#include <windows.h>

#include <algorithm>

struct TPoint {
    int X = 0;
    int Y = 0;

    constexpr TPoint() = default;
    constexpr TPoint(int x, int y) : X(x), Y(y) {}
    // Converts both ways with POINT, so a TPoint goes wherever Win32 takes one by value.
    constexpr TPoint(const POINT& p) : X(p.x), Y(p.y) {}
    constexpr operator POINT() const { return POINT{X, Y}; }
    constexpr bool operator==(const TPoint&) const = default;
};

struct TSize {
    int cx = 0;
    int cy = 0;

    constexpr TSize() = default;
    constexpr TSize(int width, int height) : cx(width), cy(height) {}
    constexpr bool operator==(const TSize&) const = default;
};

// Right and Bottom are exclusive.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    constexpr TRect() = default;
    constexpr TRect(int left, int top, int right, int bottom)
        : Left(left), Top(top), Right(right), Bottom(bottom) {}
    // bottomRight is the exclusive corner, one past the last pixel.
    constexpr TRect(const TPoint& topLeft, const TPoint& bottomRight)
        : Left(topLeft.X), Top(topLeft.Y), Right(bottomRight.X), Bottom(bottomRight.Y) {}
    constexpr TRect(const RECT& r) : Left(r.left), Top(r.top), Right(r.right), Bottom(r.bottom) {}
    constexpr operator RECT() const { return RECT{Left, Top, Right, Bottom}; }

    // Negative for an inverted rectangle, which IsEmpty also reports.
    constexpr int Width() const { return Right - Left; }
    constexpr int Height() const { return Bottom - Top; }
    constexpr TPoint TopLeft() const { return {Left, Top}; }
    constexpr TPoint BottomRight() const { return {Right, Bottom}; }
    // Empty also when inverted.
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    constexpr bool Contains(const TPoint& p) const
    {
        // Half-open test: Rect(0,0,10,10) holds (9,9) but not (10,5).
        return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom;
    }
    // Moves both edges on each axis, so Width and Height stay the same.
    constexpr void Offset(int dx, int dy) { Left += dx; Right += dx; Top += dy; Bottom += dy; }
    constexpr bool operator==(const TRect&) const = default;
};

// Only sizes are compared; the member order must also follow RECT and POINT for the layouts to
// agree.
static_assert(sizeof(TRect) == sizeof(RECT) && sizeof(TPoint) == sizeof(POINT));

constexpr TRect Rect(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }
constexpr TPoint Point(int x, int y) { return {x, y}; }
constexpr TRect Bounds(int left, int top, int width, int height)
{
    // Bounds(10,20,30,40) gives Right 40 and Bottom 60.
    return {left, top, left + width, top + height};
}

// The common part of two rectangles; empty (0,0,0,0) when they do not overlap.
constexpr TRect IntersectRects(const TRect& a, const TRect& b)
{
    // For (0,0,10,10) and (5,5,20,20) this gives (5,5,10,10); rectangles that only touch, like
    // (0,0,10,10) and (10,0,20,10), give Left = Right = 10, which is empty and becomes (0,0,0,0).
    TRect r(std::max(a.Left, b.Left), std::max(a.Top, b.Top),
            std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom));
    return r.IsEmpty() ? TRect() : r;
}
