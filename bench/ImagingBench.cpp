// Times the image routines on 1020 x 558 bitmaps and prints each median beside a memcpy of
// the same bytes (the 32-bit source image, 1020 * 558 * 4).
// Run by hand:  build/x64/wine-run.sh build/x64/bin/imaging_bench.exe
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Harness.h"
#include "ReferenceGlow.h"
#include "gui/Painter/OuterGlowFilterFactory.h"
#include "gui/graphics/BitmapToRegion.h"
#include "gui/graphics/Image.h"
#include "vcl/TBitmap.h"

namespace {

constexpr int Width = 1020;
constexpr int Height = 558;
// 1020 * 558 * 4 = 2,276,640 bytes; the size_t cast comes first so the product is not formed in
// int.
constexpr size_t ImageBytes = size_t(Width) * Height * 4;

std::unique_ptr<TBitmap> NewBitmap(TPixelFormat format)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(format);
    bitmap->SetSize(Width, Height);
    return bitmap;
}

// A skin-like straight-alpha image: opaque inside, a soft 24-pixel border fading out,
// transparent beyond it, and colour gradients throughout.
std::unique_ptr<TBitmap> SkinImage()
{
    auto bitmap = NewBitmap(pf32bit);
    for (int y = 0; y < Height; ++y) {
        auto* row = static_cast<uint8_t*>(bitmap->GetScanLine(y));
        for (int x = 0; x < Width; ++x) {
            // edge is the distance to the nearest border. Alpha is 0 below 16, 255 from 40 on, and
            // ramps over the 24 pixels between: edge 28 gives (28 - 16) * 255 / 24 = 127.
            const int edge = std::min(std::min(x, Width - 1 - x), std::min(y, Height - 1 - y));
            const int alpha = edge >= 40 ? 255 : edge < 16 ? 0 : (edge - 16) * 255 / 24;
            uint8_t* p = row + 4 * x;
            p[0] = uint8_t(x * 255 / Width);
            p[1] = uint8_t(y * 255 / Height);
            // The third channel wraps every 256 pixels of x + y.
            p[2] = uint8_t((x + y) & 0xFF);
            p[3] = uint8_t(alpha);
        }
    }
    return bitmap;
}

// The main window's kind of background: opaque, magenta where the rounded corners are cut.
std::unique_ptr<TBitmap> BackgroundWithCutCorners()
{
    auto bitmap = NewBitmap(pf32bit);
    constexpr int Radius = 14;
    for (int y = 0; y < Height; ++y) {
        auto* row = static_cast<uint8_t*>(bitmap->GetScanLine(y));
        for (int x = 0; x < Width; ++x) {
            // dx and dy measure how far a corner pixel lies past the corner circle's centre column
            // and row. x = 0, y = 0 gives 14 and 14, and 392 > 196 is cut; x = 4, y = 10 gives 10
            // and 4, and 116 is kept.
            const int dx = x < Radius ? Radius - x : x >= Width - Radius ? x - (Width - 1 - Radius) : 0;
            const int dy = y < Radius ? Radius - y : y >= Height - Radius ? y - (Height - 1 - Radius) : 0;
            const bool cut = dx * dx + dy * dy > Radius * Radius;
            uint8_t* p = row + 4 * x;
            if (cut) {
                // These bytes are the colour BenchRegion passes to BitmapToRegion as RGB(255, 0,
                // 255).
                p[0] = 255, p[1] = 0, p[2] = 255;
            } else {
                p[0] = uint8_t(40 + (x & 31)), p[1] = uint8_t(30 + (y & 63)), p[2] = 25;
            }
            // Cut pixels stay opaque too: only the colour marks them.
            p[3] = 255;
        }
    }
    return bitmap;
}

// Saves and restores a bitmap's pixels, so an in-place routine starts from the same input.
class Snapshot {
public:
    // Rows are copied one scan line at a time through GetScanLine, so no layout between rows is
    // assumed. The bitmap is not owned and must outlive the snapshot.
    explicit Snapshot(TBitmap* bitmap) : m_bitmap(bitmap)
    {
        for (int y = 0; y < Height; ++y) {
            const auto* row = static_cast<const uint8_t*>(bitmap->GetScanLine(y));
            m_rows.emplace_back(row, row + RowBytes());
        }
    }
    void Restore() const
    {
        for (int y = 0; y < Height; ++y)
            std::memcpy(m_bitmap->GetScanLine(y), m_rows[y].data(), RowBytes());
    }

private:
    // Three bytes a pixel for pf24bit and four for any other format, so only 24- and 32-bit
    // bitmaps are copied whole.
    size_t RowBytes() const { return size_t(Width) * (m_bitmap->GetPixelFormat() == pf24bit ? 3 : 4); }
    TBitmap* m_bitmap;
    std::vector<std::vector<uint8_t>> m_rows;
};

void BenchPremultiply(const Harness& harness, const Measurement& copy)
{
    auto image = SkinImage();
    // PremultiplyAlpha changes the image in place. Restoring before each run keeps every sample
    // working on straight alpha rather than on an already premultiplied image.
    const Snapshot input(image.get());
    const Measurement m = harness.Measure([&] { input.Restore(); },
                                          [&] { PremultiplyAlpha(image.get()); });
    PrintRow("PremultiplyAlpha", m, "memcpy", copy, "within 2x memcpy");
}

void BenchBlendStraight(const Harness& harness, const Measurement& copy, uint8_t opacity)
{
    auto source = SkinImage();
    auto target = NewBitmap(pf24bit);
    target->GetCanvas()->GetBrush()->SetColor(TColor(0x00404060));
    target->GetCanvas()->FillRect(TRect(0, 0, Width, Height));
    // The blend writes into target, so its solid fill is restored before every run.
    const Snapshot input(target.get());
    const Measurement m = harness.Measure([&] { input.Restore(); }, [&] {
        BlendStraight(target.get(), TRect(0, 0, Width, Height), source.get(), TPoint(0, 0),
                      opacity);
    });
    PrintRow("BlendStraight, opacity " + std::to_string(opacity), m, "memcpy", copy,
             "within 6x memcpy");
}

void BenchBlendPremultiplied(const Harness& harness, const Measurement& copy)
{
    auto layer = SkinImage();
    // Premultiplied once, untimed: the blend reads a premultiplied layer, and the layer itself is
    // never written.
    PremultiplyAlpha(layer.get());
    auto target = NewBitmap(pf32bit);
    const Snapshot input(target.get());
    const Measurement m = harness.Measure([&] { input.Restore(); }, [&] {
        BlendPremultipliedClipped(target.get(), TRect(0, 0, Width, Height), layer.get(),
                                  TPoint(0, 0), 255);
    });
    PrintRow("BlendPremultipliedClipped (AlphaBlend)", m, "memcpy", copy, "-");
}

// The same pixels in a top-down 32-bit DIB section (as a decoder may hand them over).
HBITMAP TopDownCopy(TBitmap* bitmap)
{
    BITMAPINFO info{};
    // A negative height makes the section top-down; at 32 bits a row is exactly Width * 4 bytes,
    // which the copy below relies on.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), Width, -Height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP handle = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    for (int y = 0; y < Height; ++y)
        std::memcpy(static_cast<uint8_t*>(bits) + size_t(y) * Width * 4, bitmap->GetScanLine(y),
                    size_t(Width) * 4);
    return handle;
}

void BenchRegion(const Harness& harness, const Measurement& copy)
{
    auto background = BackgroundWithCutCorners();
    HBITMAP topDown = TopDownCopy(background.get());
    HBITMAP handle = background->GetHandle();
    // The launcher calls it once, in a process that has not called it before.
    const Measurement first = harness.MeasureOnce([&] {
        DeleteObject(BitmapToRegion(handle, RGB(255, 0, 255), 0));
    });
    PrintRow("BitmapToRegion, first call", first, "memcpy", copy, "-");
    const Measurement m = harness.Measure([] {}, [&] {
        DeleteObject(BitmapToRegion(handle, RGB(255, 0, 255), 0));
    });
    PrintRow("BitmapToRegion, background with cut corners", m, "memcpy", copy,
             "within 30x memcpy");
    const Measurement t = harness.Measure([] {}, [&] {
        DeleteObject(BitmapToRegion(topDown, RGB(255, 0, 255), 0));
    });
    PrintRow("BitmapToRegion, the same, top-down section", t, "memcpy", copy, "within 30x memcpy");
    DeleteObject(topDown);
    auto shallow = BackgroundWithCutCorners();
    // The same cut-corner pixels converted to 24 bits.
    shallow->SetPixelFormat(pf24bit);
    HBITMAP shallowHandle = shallow->GetHandle();
    const Measurement c = harness.Measure([] {}, [&] {
        DeleteObject(BitmapToRegion(shallowHandle, RGB(255, 0, 255), 0));
    });
    PrintRow("BitmapToRegion, the same, 24-bit (copied)", c, "memcpy", copy, "-");
}

// Owns one Height by Width plane; copying is deleted because the destructor frees it.
struct Plane {
    IntensityPlane cells = nullptr;
    Plane() { AllocPlane(cells, Height, Width); }
    ~Plane() { FreePlane(cells, Height); }
    Plane(const Plane&) = delete;
    Plane& operator=(const Plane&) = delete;
};

// Compares row by row, since each row is reached through its own pointer.
bool SamePlanes(const Plane& a, const Plane& b)
{
    for (int i = 0; i < Height; ++i)
        if (std::memcmp(a.cells[i], b.cells[i], Width * sizeof(int32_t)) != 0) return false;
    return true;
}

// White text drawn on black, taken as luminance: the glow's own input.
void TextMask(Plane& plane)
{
    auto mask = NewBitmap(pf32bit);
    TCanvas* canvas = mask->GetCanvas();
    canvas->GetBrush()->SetColor(TColor(0));
    canvas->FillRect(TRect(0, 0, Width, Height));
    HDC dc = canvas->GetHandle();
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    RECT line = {10, 0, Width - 10, Height};
    const wchar_t* text = L"The quick brown fox jumps over the lazy dog 0123456789";
    // A line every 20 pixels from y = 4: 28 lines, the last at y = 544.
    for (int y = 4; y < Height; y += 20) {
        line.top = y;
        DrawTextW(dc, text, -1, &line, DT_LEFT | DT_SINGLELINE | DT_NOCLIP);
    }
    FreePlane(plane.cells, Height);
    LuminancePlane(mask.get(), TRect(0, 0, Width, Height), plane.cells);
}

// Each form of the folded dilation this processor runs, on the same plane.
void BenchGlowForms(const Harness& harness, const NeighborWeightedFilter& filter,
                    const Plane& source, const Plane& reference, const Measurement& yardstick)
{
    const std::pair<glowrows::Form, const char*> forms[] = {
        {glowrows::Form::Sse2, "sse2"}, {glowrows::Form::Sse41, "sse4.1"},
        {glowrows::Form::Avx2, "avx2"}};
    for (auto [form, name] : forms) {
        // Forms the processor cannot run are left out of the report.
        if (!glowrows::Runs(form)) continue;
        Plane out;
        const Measurement m = harness.Measure([] {}, [&] {
            // Each form writes into a fresh plane; a mismatch with the reference marks the row
            // instead of stopping the bench.
            filter.ComputeArea(form, source.cells, 0, 0, Height, Width, out.cells, 0, 0);
        });
        PrintRow(std::string("glow filter R=3, ") + name + " form" +
                     (SamePlanes(out, reference) ? "" : " (OUTPUT DIFFERS)"),
                 m, "reference", yardstick, "-");
    }
}

void BenchGlow(const Harness& harness, const Measurement& copy)
{
    Plane source, fast, reference;
    TextMask(source);
    OuterGlowFilterFactory factory;
    factory.SetOpacity(192 / 255.0f);
    // Radius 3 in both directions, as the row labels say; the cast takes the factory's filter to
    // be a NeighborWeightedFilter.
    Filter* filter = factory.CreateFilter(3, 3);
    // The reference copies the filter's kernel, divisor and radii, so both paths use the same
    // weights.
    const ReferenceWeightedFilter plain(*static_cast<NeighborWeightedFilter*>(filter));

    const Measurement glow = harness.Measure([] {}, [&] {
        ApplyFilter(factory.CreateFilter(3, 3), source.cells, 0, 0, Height, Width, fast.cells, 0,
                    0);
    });
    const Measurement yardstick = harness.Measure([] {}, [&] {
        ReferenceApplyFilter(plain, source.cells, Height, Width, reference.cells);
    });
    PrintRow("glow filter R=3", glow, "reference", yardstick, "at most 0.1x the reference");
    PrintRow("glow filter R=3", glow, "memcpy", copy, "-");
    PrintRow("glow filter R=3, reference (cell by cell)", yardstick, "memcpy", copy, "-");
    // Compared after both measurements, when fast and reference hold the last run's output.
    std::printf("glow output identical to the reference: %s\n",
                SamePlanes(fast, reference) ? "yes" : "NO");
    BenchGlowForms(harness, *static_cast<NeighborWeightedFilter*>(filter), source, reference,
                   yardstick);
    factory.ReleaseFilter(filter);
}

}  // namespace

int main()
{
    // The header line's "5 warm-up runs" matches the 5 given here only by hand.
    const Harness harness(5, 31);
    std::printf("1020 x 558; median of %d runs after 5 warm-up runs; memcpy of %zu bytes\n",
                harness.Samples(), ImageBytes);
    // memcpy is measured once and serves as the baseline of every row.
    const Measurement copy = harness.MeasureMemcpy(ImageBytes);
    PrintHeader();
    PrintRow("memcpy", copy, "memcpy", copy, "-");
    BenchPremultiply(harness, copy);
    BenchBlendStraight(harness, copy, 255);
    BenchBlendStraight(harness, copy, 128);
    BenchBlendPremultiplied(harness, copy);
    BenchRegion(harness, copy);
    BenchGlow(harness, copy);
    return 0;
}
