// A window region cut from a bitmap: every pixel outside a key colour range is kept.
#pragma once

#include <windows.h>

// The calls BitmapToRegion makes; tests replace them to count and to fail them.
struct RegionCalls {
    HDC (WINAPI* CreateCompatibleDC)(HDC);
    BOOL (WINAPI* DeleteDC)(HDC);
    HBITMAP (WINAPI* CreateDIBSection)(HDC, const BITMAPINFO*, UINT, void**, HANDLE, DWORD);
    HGDIOBJ (WINAPI* SelectObject)(HDC, HGDIOBJ);
    BOOL (WINAPI* BitBlt)(HDC, int, int, int, int, HDC, int, int, DWORD);
    BOOL (WINAPI* DeleteObject)(HGDIOBJ);
    HGLOBAL (WINAPI* GlobalAlloc)(UINT, SIZE_T);
    LPVOID (WINAPI* GlobalLock)(HGLOBAL);
    BOOL (WINAPI* GlobalUnlock)(HGLOBAL);
    HGLOBAL (WINAPI* GlobalReAlloc)(HGLOBAL, SIZE_T, UINT);
    HGLOBAL (WINAPI* GlobalFree)(HGLOBAL);
    HRGN (WINAPI* ExtCreateRegion)(const XFORM*, DWORD, const RGNDATA*);
    int (WINAPI* CombineRgn)(HRGN, HRGN, HRGN, int);
    int (WINAPI* GetDIBits)(HDC, HBITMAP, UINT, UINT, void*, BITMAPINFO*, UINT);
};

const RegionCalls& SystemRegionCalls();

// A pixel is cut away when each of its blue, green and red lies in [key, key + tolerance]
// (capped at 255); alpha is ignored. The caller owns the region. Null when no region was made:
// no bitmap, or any step failed (nothing made along the way is left behind).
// The bitmap must not be selected into another device context.
HRGN BitmapToRegion(HBITMAP bitmap, COLORREF key, COLORREF tolerance);
HRGN BitmapToRegion(const RegionCalls& calls, HBITMAP bitmap, COLORREF key, COLORREF tolerance);
