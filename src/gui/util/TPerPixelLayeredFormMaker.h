// The shaped-form maker that draws its form as a per-pixel-alpha, constant-alpha or
// colour-keyed layered window.
#pragma once

#include <cstdint>
#include <memory>

#include "gui/util/TShapedFormMaker.h"

namespace gs {

class TPerPixelLayeredWindowMaker;

// Setters change the form at once when attached, and only when the value changes.
class TPerPixelLayeredFormMaker : public TShapedFormMaker {
public:
    TPerPixelLayeredFormMaker();   // the colour key on, every other mode off
    ~TPerPixelLayeredFormMaker() override;

    void Apply(TForm* form, TImage* image) override;
    void Unlayer(TForm* form) override;

    void SetColorKey(TColor key) override;
    TColor GetColorKey() override;
    void SetColorKeyEnabled(bool enabled);
    bool GetColorKeyEnabled() const;
    void SetClickThrough(bool clickThrough);
    bool GetClickThrough() const;
    void SetConstantAlphaEnabled(bool enabled);
    bool GetConstantAlphaEnabled() const;
    void SetConstantAlpha(uint8_t alpha);
    uint8_t GetConstantAlpha() const;
    void SetPerPixelAlpha(bool perPixel);

private:
    void ApplyIfAttached();

    std::unique_ptr<TPerPixelLayeredWindowMaker> m_windowMaker;
};

}  // namespace gs
