// A borderless, unscaled form with one image on it, as the shaped-form makers want it, and a
// form that records the messages its own handling receives.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "vcl/TBitmap.h"
#include "vcl/TForm.h"
#include "vcl/TImage.h"

namespace shapedtest {

// Keeps WM_NCLBUTTONDOWN from the platform, so no move loop runs in a test.
class TRecordingForm : public TForm {
public:
    TRecordingForm() : TForm(nullptr) {}
    std::vector<UINT> messages;   // of interest: erase and caption presses
    std::vector<TMessage> captionPresses;
    std::vector<std::string>* order = nullptr;   // shared with mouse handlers, when set

protected:
    void WndProc(TMessage& message) override
    {
        if (message.Msg == WM_ERASEBKGND)
            messages.push_back(message.Msg);
        if (message.Msg == WM_NCLBUTTONDOWN) {
            captionPresses.push_back(message);
            if (order)
                order->push_back("caption press");
            return;
        }
        TForm::WndProc(message);
    }
};

// A picture of width by height, 32 bits, every pixel bgra.
inline void FillPicture(TImage* image, int width, int height, uint32_t bgra)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<uint32_t*>(bitmap.GetScanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = bgra;
    }
    image->GetPicture()->Assign(&bitmap);
}

struct ShapedForm {
    ShapedForm()
    {
        form->SetName(L"ShapedForm");
        form->SetBorderStyle(bsNone);
        form->SetScaled(false);
        form->SetBounds(200, 150, 300, 200);
        image = new TImage(form.get());
        image->SetParent(form.get());
    }
    std::unique_ptr<TRecordingForm> form = std::make_unique<TRecordingForm>();
    TImage* image = nullptr;   // owned by the form
};

}  // namespace shapedtest
