// Helper of the shaped-form tests: breaks one of the makers' contracts, named on the command
// line, so the tests can watch the process end; or (shown) builds a shown, draggable shaped
// form, switches its drag off and on, handles its messages and ends normally.
// Usage: formmaker_child attach-twice | drag-twice | scaled-form | shown
#include <cstring>

#include "gui/util/TDragDelegate.h"
#include "gui/util/TPerPixelLayeredFormMaker.h"
#include "vcl/TApplication.h"
#include "vcl/TBitmap.h"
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
    if (std::strcmp(argv[1], "shown") == 0) {
        TBitmap picture;
        picture.SetPixelFormat(pf32bit);
        picture.SetSize(40, 30);
        image->GetPicture()->Assign(&picture);
    }
    gs::TPerPixelLayeredFormMaker maker;
    maker.Attach(image);
    if (std::strcmp(argv[1], "attach-twice") == 0)
        maker.Attach(image);
    if (std::strcmp(argv[1], "shown") == 0) {
        maker.SetDraggable(false);
        maker.SetDraggable(true);
        form.Show();
        Application->ProcessMessages();
    }
    return 0;
}
