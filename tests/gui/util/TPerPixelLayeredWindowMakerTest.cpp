// Tests of the layered window maker on real windows: styles, redraws, the update's arguments.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <memory>

#include "ChildProcess.h"
#include "LayeredWindowFixture.h"
#include "gui/util/TPerPixelLayeredWindowMaker.h"
#include "vcl/TBitmap.h"
#include "vcl/TForm.h"

using layeredtest::PlainWindow;
using layeredtest::RecordedCalls;
using layeredtest::WatchedMaker;

namespace {

constexpr LONG Layered = WS_EX_LAYERED;
constexpr LONG Transparent = WS_EX_TRANSPARENT;

// Sets the format before the size, so the bitmap is made at that depth.
std::unique_ptr<TBitmap> MakeBitmap(TPixelFormat format, int width, int height)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(format);
    bitmap->SetSize(width, height);
    return bitmap;
}

}  // namespace

TEST(TPerPixelLayeredWindowMakerTest, StartsWithItsDefaultsAndBindsTheUpdateEntry)
{
    // WasBound records that the base constructor found an update entry before WatchedMaker
    // replaced it with the recording one.
    WatchedMaker maker;
    EXPECT_TRUE(maker.WasBound());
    EXPECT_EQ(maker.GetColorKey(), 0xFFFFFFFFu);
    // Unlike the form maker, this maker starts with the key disabled, so a fresh maker has no
    // mode.
    EXPECT_FALSE(maker.GetColorKeyEnabled());
    EXPECT_FALSE(maker.GetClickThrough());
    EXPECT_FALSE(maker.GetConstantAlphaEnabled());
    EXPECT_EQ(maker.GetConstantAlpha(), 255);
    EXPECT_FALSE(maker.GetPerPixelAlpha());
}

TEST(TPerPixelLayeredWindowMakerTest, SettingsSelectTheModeStylesAndBlend)
{
    struct Case {
        const char* name;
        bool constantAlpha, perPixel;
        TPixelFormat format;
        bool colorKey, clickThrough;
        LONG styleAfter;     // of the two layered bits
        bool updated;        // one call of UpdateLayeredWindow
        DWORD flags;
        BYTE sourceAlpha;
    };
    // When constant alpha is enabled it decides the mode and passes 77. Otherwise, per-pixel alpha
    // needs a 32-bit bitmap and passes 255. Otherwise an enabled key gives ULW_COLORKEY. With none
    // of these the window is unlayered and nothing is called. Click-through adds WS_EX_TRANSPARENT
    // in every row.
    const Case cases[] = {
        {"constant alpha, 24-bit", true, false, pf24bit, false, false, Layered, true, ULW_ALPHA,
         77},
        {"constant alpha wins over the key", true, false, pf24bit, true, true,
         Layered | Transparent, true, ULW_ALPHA, 77},
        {"constant and per-pixel alpha, 32-bit", true, true, pf32bit, false, false, Layered, true,
         ULW_ALPHA, 77},
        {"per-pixel alpha, 32-bit", false, true, pf32bit, true, false, Layered, true, ULW_ALPHA,
         255},
        {"per-pixel alpha, 32-bit, click-through", false, true, pf32bit, false, true,
         Layered | Transparent, true, ULW_ALPHA, 255},
        {"per-pixel alpha on 24 bits falls to the key", false, true, pf24bit, true, false,
         Layered, true, ULW_COLORKEY, 255},
        {"per-pixel alpha on 24 bits without key: no layering", false, true, pf24bit, false,
         false, 0, false, 0, 0},
        {"32 bits without per-pixel alpha: the key", false, false, pf32bit, true, true,
         Layered | Transparent, true, ULW_COLORKEY, 255},
        {"no mode", false, false, pf32bit, false, false, 0, false, 0, 0},
        {"no mode, click-through", false, false, pf32bit, false, true, Transparent, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an already layered window, so the rows whose style ends at 0 show
        // the bit being cleared.
        PlainWindow window(100, 120, WS_EX_LAYERED);
        auto bitmap = MakeBitmap(c.format, 8, 6);
        WatchedMaker maker;
        maker.SetConstantAlphaEnabled(c.constantAlpha);
        // 77 is set in every case but reaches the blend only when constant alpha is enabled.
        maker.SetConstantAlpha(77);
        maker.SetPerPixelAlpha(c.perPixel);
        maker.SetColorKeyEnabled(c.colorKey);
        maker.SetClickThrough(c.clickThrough);
        maker.SetColorKey(0x00123456);
        // Cleared after the setters, so only the call made by Update is counted.
        RecordedCalls().clear();

        maker.Update(window.Get(), bitmap.get());

        EXPECT_EQ(window.ExStyle() & (Layered | Transparent), c.styleAfter);
        ASSERT_EQ(RecordedCalls().size(), c.updated ? 1u : 0u);
        if (!c.updated)
            continue;
        const auto& call = RecordedCalls()[0];
        EXPECT_EQ(call.window, window.Get());
        EXPECT_EQ(call.flags, c.flags);
        EXPECT_EQ(call.blend.BlendOp, AC_SRC_OVER);
        EXPECT_EQ(call.blend.BlendFlags, 0);
        EXPECT_EQ(call.blend.SourceConstantAlpha, c.sourceAlpha);
        EXPECT_EQ(call.blend.AlphaFormat, AC_SRC_ALPHA);   // also without per-pixel alpha
        EXPECT_EQ(call.key, 0x00123456u);                  // passed in every mode
        EXPECT_EQ(call.source.x, 0);
        EXPECT_EQ(call.source.y, 0);
        // For the call, the bitmap's own handle is selected into the source DC.
        EXPECT_EQ(call.selected, bitmap->GetHandle());
    }
}

TEST(TPerPixelLayeredWindowMakerTest, WindowKeepsItsPlaceAndTakesTheBitmapsSize)
{
    // Created without the layered bit; Update adds it.
    PlainWindow window(130, 90);
    auto bitmap = MakeBitmap(pf32bit, 57, 23);
    WatchedMaker maker;
    maker.SetPerPixelAlpha(true);
    RecordedCalls().clear();

    maker.Update(window.Get(), bitmap.get());

    ASSERT_EQ(RecordedCalls().size(), 1u);
    EXPECT_TRUE(RecordedCalls()[0].result);
    // The destination is the window's current top-left, so the window stays put, while its 40 by
    // 30 size becomes the bitmap's 57 by 23.
    EXPECT_EQ(RecordedCalls()[0].destination.x, 130);
    EXPECT_EQ(RecordedCalls()[0].destination.y, 90);
    RECT bounds = window.Bounds();
    EXPECT_EQ(bounds.left, 130);
    EXPECT_EQ(bounds.top, 90);
    EXPECT_EQ(bounds.right - bounds.left, 57);
    EXPECT_EQ(bounds.bottom - bounds.top, 23);
}

TEST(TPerPixelLayeredWindowMakerTest, NoLayeringRedrawsOnlyWhenTheStyleChanged)
{
    auto bitmap = MakeBitmap(pf32bit, 8, 8);
    {
        SCOPED_TRACE("plain window: nothing written, nothing redrawn");
        // A tool window that was never layered: with no mode Update writes nothing, so the
        // validated window gets no update region and the tool bit stays.
        PlainWindow window(60, 60, WS_EX_TOOLWINDOW);
        WatchedMaker maker;
        maker.Update(window.Get(), bitmap.get());
        EXPECT_EQ(window.ExStyle() & (Layered | Transparent | WS_EX_TOOLWINDOW),
                  WS_EX_TOOLWINDOW);
        EXPECT_FALSE(window.HasUpdateRegion());
    }
    {
        SCOPED_TRACE("layered, click-through window: both bits cleared, redrawn");
        PlainWindow window(60, 60, WS_EX_LAYERED | WS_EX_TRANSPARENT);
        // Gives the layered window attributes and then validates it, so an update region found
        // afterwards comes from Update.
        SetLayeredWindowAttributes(window.Get(), 0, 255, LWA_ALPHA);
        window.Validate();
        WatchedMaker maker;
        maker.Update(window.Get(), bitmap.get());
        // No mode clears WS_EX_TRANSPARENT too, although ClickThrough is off, and the style change
        // asks for a repaint.
        EXPECT_EQ(window.ExStyle() & (Layered | Transparent), 0);
        EXPECT_TRUE(window.HasUpdateRegion());
    }
}

TEST(TPerPixelLayeredWindowMakerTest, UnlayerClearsClickThroughThatUpdateKeeps)
{
    PlainWindow window(70, 50, WS_EX_LAYERED);
    SetLayeredWindowAttributes(window.Get(), 0, 255, LWA_ALPHA);
    window.Validate();
    auto bitmap = MakeBitmap(pf32bit, 8, 8);
    WatchedMaker maker;
    maker.SetClickThrough(true);

    // No mode with click-through removes WS_EX_LAYERED but keeps WS_EX_TRANSPARENT.
    maker.Update(window.Get(), bitmap.get());
    EXPECT_EQ(window.ExStyle() & (Layered | Transparent), Transparent);

    window.Validate();
    // Unlayer clears both bits and, because the style changed, asks for a repaint.
    maker.Unlayer(window.Get());
    EXPECT_EQ(window.ExStyle() & (Layered | Transparent), 0);
    EXPECT_TRUE(window.HasUpdateRegion());

    window.Validate();
    // With nothing to change there is no repaint.
    maker.Unlayer(window.Get());   // already as wanted
    EXPECT_FALSE(window.HasUpdateRegion());
}

TEST(TPerPixelLayeredWindowMakerTest, OtherExtendedStyleBitsSurviveEveryStep)
{
    PlainWindow window(80, 80, WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    // A snapshot of every other bit, taken after the window is created.
    const LONG others = window.ExStyle() & ~(Layered | Transparent);
    ASSERT_TRUE(others & WS_EX_TOOLWINDOW);
    auto bitmap = MakeBitmap(pf32bit, 8, 8);
    WatchedMaker maker;
    maker.SetClickThrough(true);
    maker.SetPerPixelAlpha(true);
    // Per-pixel alpha, then the key, then no mode: each path rewrites only the two layered bits.
    maker.Update(window.Get(), bitmap.get());
    EXPECT_EQ(window.ExStyle() & ~(Layered | Transparent), others);
    maker.SetPerPixelAlpha(false);
    maker.SetColorKeyEnabled(true);
    maker.Update(window.Get(), bitmap.get());
    EXPECT_EQ(window.ExStyle() & ~(Layered | Transparent), others);
    maker.SetColorKeyEnabled(false);
    maker.Update(window.Get(), bitmap.get());
    EXPECT_EQ(window.ExStyle() & ~(Layered | Transparent), others);
    maker.Unlayer(window.Get());
    // Being equal to others means Unlayer left neither layered bit and changed nothing else.
    EXPECT_EQ(window.ExStyle(), others);
}

TEST(TPerPixelLayeredWindowMakerTest, SettersNeverTouchTheWindow)
{
    PlainWindow window(90, 90);
    auto bitmap = MakeBitmap(pf32bit, 8, 8);
    WatchedMaker maker;
    RecordedCalls().clear();
    // Setters only store their values: no style bit and no call appear until Update.
    maker.SetConstantAlphaEnabled(true);
    maker.SetClickThrough(true);
    maker.SetColorKeyEnabled(true);
    maker.SetPerPixelAlpha(true);
    maker.SetConstantAlpha(10);
    maker.SetColorKey(0x00FF00FF);
    EXPECT_EQ(window.ExStyle() & (Layered | Transparent), 0);
    EXPECT_TRUE(RecordedCalls().empty());
    EXPECT_EQ(maker.GetConstantAlpha(), 10);
    EXPECT_EQ(maker.GetColorKey(), 0x00FF00FFu);
}

TEST(TPerPixelLayeredWindowMakerTest, WithoutBitmapOrEntryTheStyleIsWrittenButNothingCalled)
{
    {
        SCOPED_TRACE("empty bitmap");
        PlainWindow window(50, 40);
        TBitmap empty;
        empty.SetPixelFormat(pf32bit);
        WatchedMaker maker;
        maker.SetConstantAlphaEnabled(true);
        RecordedCalls().clear();
        // An empty bitmap still gets the layered style but no call, so the window keeps its 40 by
        // 30 size.
        maker.Update(window.Get(), &empty);
        EXPECT_EQ(window.ExStyle() & Layered, Layered);
        EXPECT_TRUE(RecordedCalls().empty());
        RECT bounds = window.Bounds();
        EXPECT_EQ(bounds.right - bounds.left, 40);   // the size it had
    }
    {
        SCOPED_TRACE("unbound entry");
        PlainWindow window(50, 40);
        auto bitmap = MakeBitmap(pf32bit, 8, 8);
        WatchedMaker maker;
        // With a null entry, Update still writes the style and calls nothing.
        maker.Unbind();
        maker.SetColorKeyEnabled(true);
        maker.Update(window.Get(), bitmap.get());
        EXPECT_EQ(window.ExStyle() & Layered, Layered);
    }
}

TEST(TPerPixelLayeredWindowMakerTest, ControlOverloadsWorkOnTheControlsWindowMadeOnDemand)
{
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    // The form has no window yet; Update on the control creates it.
    ASSERT_FALSE(form.HandleAllocated());
    auto bitmap = MakeBitmap(pf32bit, 31, 17);
    WatchedMaker maker;
    maker.SetPerPixelAlpha(true);
    RecordedCalls().clear();

    maker.Update(&form, bitmap.get());

    ASSERT_TRUE(form.HandleAllocated());
    ASSERT_EQ(RecordedCalls().size(), 1u);
    EXPECT_EQ(RecordedCalls()[0].window, form.GetHandle());
    // The size comes from the bitmap, not from the form.
    EXPECT_EQ(RecordedCalls()[0].size.cx, 31);
    EXPECT_EQ(RecordedCalls()[0].size.cy, 17);
    EXPECT_TRUE(GetWindowLongW(form.GetHandle(), GWL_EXSTYLE) & WS_EX_LAYERED);

    // Unlayer on the control reaches the same window.
    maker.Unlayer(&form);
    EXPECT_FALSE(GetWindowLongW(form.GetHandle(), GWL_EXSTYLE) & WS_EX_LAYERED);
}

// Read from the screen, away from where the other tests put their windows.
TEST(TPerPixelLayeredWindowMakerTest, TheWindowShowsTheBitmap)
{
    PlainWindow window(1000, 820);
    auto bitmap = MakeBitmap(pf32bit, 20, 10);
    // As 32-bit values in BGRA memory, 0xFF2040C0 is alpha FF, red 20, green 40 and blue C0, which
    // matches RGB(0x20, 0x40, 0xC0); fully opaque, the colours reach the screen unchanged.
    for (int y = 0; y < 10; ++y) {
        auto* row = static_cast<uint32_t*>(bitmap->GetScanLine(y));
        for (int x = 0; x < 20; ++x)
            row[x] = x < 10 ? 0xFF2040C0 : 0xFF10A030;   // opaque left and right halves
    }
    WatchedMaker maker;
    maker.SetPerPixelAlpha(true);
    maker.Update(window.Get(), bitmap.get());

    // A compositing manager puts the window on the screen a moment later: wait for it (the
    // limit only ends a wait that would never succeed).
    HDC screen = GetDC(nullptr);
    COLORREF left = 0, right = 0;
    // Polls every 20 ms until both points match or the limit passes.
    const ULONGLONG giveUp = GetTickCount64() + testsupport::HangLimitMs();
    for (; GetTickCount64() < giveUp; Sleep(20)) {
        // The screen points are pixel (2, 5) of the left half and pixel (17, 8) of the right half,
        // inside the window at 1000, 820.
        left = GetPixel(screen, 1002, 825);
        right = GetPixel(screen, 1017, 828);
        if (left == RGB(0x20, 0x40, 0xC0) && right == RGB(0x10, 0xA0, 0x30)) break;
    }
    ReleaseDC(nullptr, screen);
    // After a timeout the last values read are compared, so the failure shows the colours actually
    // seen.
    EXPECT_EQ(left, RGB(0x20, 0x40, 0xC0));
    EXPECT_EQ(right, RGB(0x10, 0xA0, 0x30));
}
