// A child that breaks the contract its argument names; the tests read how it ended.
//   straight   BlendStraight with a 24-bit source
//   layer      BlendPremultipliedClipped with a 24-bit layer
//   draw       DrawPremultiplied with a 24-bit graphic
//   glow       a glow filter of unequal radii
//   keep       every call above with valid arguments (ends with 0)
#include <cstring>

#include "gui/Painter/OuterGlowFilterFactory.h"
#include "gui/graphics/Image.h"
#include "vcl/TBitmap.h"

namespace {

TBitmap* Sized(TPixelFormat format)
{
    auto* bitmap = new TBitmap;
    bitmap->SetPixelFormat(format);
    bitmap->SetSize(4, 4);
    return bitmap;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    const char* what = argv[1];
    const bool keep = std::strcmp(what, "keep") == 0;
    TBitmap* target = Sized(pf24bit);
    TBitmap* source = Sized(keep ? pf32bit : pf24bit);
    const TRect rect(0, 0, 4, 4);
    if (keep || std::strcmp(what, "straight") == 0)
        BlendStraight(target, rect, source, TPoint(0, 0), 255);
    if (keep || std::strcmp(what, "layer") == 0)
        BlendPremultipliedClipped(target, rect, source, TPoint(0, 0), 255);
    if (keep || std::strcmp(what, "draw") == 0)
        DrawPremultiplied(target->GetCanvas(), rect, source, TPoint(0, 0), 255);
    OuterGlowFilterFactory factory;
    if (keep) factory.CreateFilter(2, 2);
    if (std::strcmp(what, "glow") == 0) factory.CreateFilter(2, 3);
    delete source;
    delete target;
    return keep ? 0 : 1;
}
