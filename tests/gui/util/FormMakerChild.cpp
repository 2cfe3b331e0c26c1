// Helper of the shaped-form tests: breaks one of the makers' contracts, named on the command
// line, so the tests can watch the process end.
// Usage: formmaker_child attach-twice | drag-twice | scaled-form
#include <cstring>

#include "gui/util/TDragDelegate.h"
#include "gui/util/TPerPixelLayeredFormMaker.h"
#include "vcl/TForm.h"
#include "vcl/TImage.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    TForm form(nullptr);
    form.SetName(L"ChildForm");
    form.SetBorderStyle(bsNone);
    form.SetScaled(std::strcmp(argv[1], "scaled-form") == 0);
    auto* image = new TImage(&form);
    image->SetParent(&form);
    if (std::strcmp(argv[1], "drag-twice") == 0) {
        gs::TNormalDrag drag;
        drag.Attach(&form, image);
        drag.Attach(&form, image);
        return 0;
    }
    gs::TPerPixelLayeredFormMaker maker;
    maker.Attach(image);
    if (std::strcmp(argv[1], "attach-twice") == 0)
        maker.Attach(image);
    return 0;
}
