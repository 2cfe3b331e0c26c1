// The images of a stateful image button: one bitmap per control state, with substitutes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "gui/controls/GsCtrlState.h"
#include "vcl/Events.h"
#include "vcl/TBitmap.h"
#include "vcl/TPersistent.h"

namespace gs {

// Reports which state's bitmap changed: (the appearance, the state index).
using GsAppearanceChangeEvent = TClosure<void(TObject* sender, int32_t index)>;

// Provides a bitmap for each control state.
class GsCtrlAppearance : public TPersistent {
public:
    virtual TBitmap* GetBitmap(int32_t state) = 0;
};

// Six bitmaps of its own, indexed by GsCtrlState. Every change the platform reports for one of
// them reaches OnChange with that bitmap's index.
class GsButtonAppearance : public GsCtrlAppearance {
public:
    explicit GsButtonAppearance(GsAppearanceChangeEvent onChange = {});
    ~GsButtonAppearance() override;

    // The image to draw for a state: Sunken, Focused and Active fall back to Hovered, Hovered
    // and Disabled to Raised; a state outside 0 to 5 means Raised. Never null.
    TBitmap* GetBitmap(int32_t state) override;

    // A state's own bitmap, no substitute; drawing into it or assigning it is reported.
    TBitmap* GetRaised() const { return Own(GsCtrlState::Raised); }
    TBitmap* GetSunken() const { return Own(GsCtrlState::Sunken); }
    TBitmap* GetHovered() const { return Own(GsCtrlState::Hovered); }
    TBitmap* GetDisabled() const { return Own(GsCtrlState::Disabled); }
    TBitmap* GetFocused() const { return Own(GsCtrlState::Focused); }
    TBitmap* GetActive() const { return Own(GsCtrlState::Active); }
    void SetRaised(TBitmap* value) { SetBitmap(int32_t(GsCtrlState::Raised), value); }
    void SetSunken(TBitmap* value) { SetBitmap(int32_t(GsCtrlState::Sunken), value); }
    void SetHovered(TBitmap* value) { SetBitmap(int32_t(GsCtrlState::Hovered), value); }
    void SetDisabled(TBitmap* value) { SetBitmap(int32_t(GsCtrlState::Disabled), value); }
    void SetFocused(TBitmap* value) { SetBitmap(int32_t(GsCtrlState::Focused), value); }
    void SetActive(TBitmap* value) { SetBitmap(int32_t(GsCtrlState::Active), value); }

    // Copies the image into the state's bitmap, then reports the index. An index outside
    // 0 to 5 changes and reports nothing.
    void SetBitmap(int32_t index, TBitmap* bitmap);
    void Changed(int32_t index);

    GsAppearanceChangeEvent OnChange;

protected:
    void AssignTo(TPersistent* dest) override;

private:
    TBitmap* Own(GsCtrlState state) const { return m_bitmaps[size_t(state)].get(); }
    void BitmapChanged(TObject* sender);

    std::array<std::unique_ptr<TBitmap>, GsCtrlStateCount> m_bitmaps;
};

// True when there is no bitmap or it has no pixels (a width or a height of 0).
bool IsEmptyBitmap(const TBitmap* bitmap);

}  // namespace gs
