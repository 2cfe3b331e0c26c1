// A child that uses a skinned control whose class makes no root widget; the tests read how it
// ended.
#include "gui/controls/GsCustomControl.h"

namespace {

class WithoutWidget : public gs::GsCustomControl {
public:
    WithoutWidget() : gs::GsCustomControl(nullptr) {}
    void DrawOnLayer(TBitmap*, bool, bool) override {}

protected:
    void DrawContent(TBitmap*, bool) override {}
};

}  // namespace

int main()
{
    WithoutWidget control;
    control.GetWidget();
    return 0;
}
