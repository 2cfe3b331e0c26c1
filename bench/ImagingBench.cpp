// Times the image routines on 1020 x 558 bitmaps and prints each median beside a memcpy of
// the same bytes.  Run by hand:  build/x64/wine-run.sh build/x64/bin/imaging_bench.exe
#include <cstdio>
#include <cstring>
#include <string>

#include "Harness.h"
#include "ReferenceGlow.h"
#include "gui/Painter/OuterGlowFilterFactory.h"

namespace {

constexpr int Width = 1020;
constexpr int Height = 558;

struct Plane {
    IntensityPlane cells = nullptr;
    Plane() { AllocPlane(cells, Height, Width); }
    ~Plane() { FreePlane(cells, Height); }
    Plane(const Plane&) = delete;
    Plane& operator=(const Plane&) = delete;
};

// White strokes on black, like a mask of text lines: the glow's usual input.
void FillTextLikeMask(Plane& plane)
{
    for (int i = 0; i < Height; ++i)
        for (int j = 0; j < Width; ++j) {
            const bool line = (i / 18) % 2 == 0 && (i % 18) > 3;
            const bool stroke = ((j * 7 + i * 3) % 23) < 4 || (j % 11) == 0;
            plane.cells[i][j] = line && stroke ? 255 : 0;
        }
}

bool SamePlanes(const Plane& a, const Plane& b)
{
    for (int i = 0; i < Height; ++i)
        if (std::memcmp(a.cells[i], b.cells[i], Width * sizeof(int32_t)) != 0) return false;
    return true;
}

void BenchGlow(const Harness& harness)
{
    Plane source, fast, reference;
    FillTextLikeMask(source);
    OuterGlowFilterFactory factory;
    factory.SetOpacity(192 / 255.0f);
    Filter* filter = factory.CreateFilter(3, 3);
    ReferenceWeightedFilter plain(*static_cast<NeighborWeightedFilter*>(filter));

    const Measurement glow = harness.Measure([] {}, [&] {
        ApplyFilter(factory.CreateFilter(3, 3), source.cells, 0, 0, Height, Width, fast.cells, 0,
                    0);
    });
    const Measurement yardstick = harness.Measure([] {}, [&] {
        ReferenceApplyFilter(plain, source.cells, Height, Width, reference.cells);
    });
    const Measurement copy = harness.MeasureMemcpy(size_t(Width) * Height * sizeof(int32_t));
    PrintRow("glow filter R=3 (plane of int32)", glow, "reference", yardstick,
             "faster than reference by 2x or more");
    PrintRow("glow filter R=3, reference", yardstick, "memcpy", copy, "-");
    PrintRow("glow filter R=3", glow, "memcpy", copy, "-");
    std::printf("glow output identical to the reference: %s\n",
                SamePlanes(fast, reference) ? "yes" : "NO");
    factory.ReleaseFilter(filter);
}

}  // namespace

int main()
{
    const Harness harness(3, 21);
    std::printf("1020 x 558, median of %d runs after warm-up\n", harness.Samples());
    PrintHeader();
    BenchGlow(harness);
    return 0;
}
