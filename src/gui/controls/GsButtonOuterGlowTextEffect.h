// Text painters per control state: the abstract provider and the six-effect button version.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "gui/controls/GsCtrlState.h"
#include "gui/controls/GsTextRadiationEffect.h"

namespace gs {

// Provides a text painter for each control state.
class GsCtrlTextEffect : public TPersistent {
public:
    virtual TTextPainter* GetPainter(int32_t state) = 0;

    // The callback of the per-state effects: reports with this object as the sender.
    void Changed(TObject* sender);

    TNotifyEvent OnChange;
};

// One effect per state. Raised exists from the start; each other state's effect is made from
// what Raised holds when it is first needed, and does not follow Raised afterwards.
class GsButtonOuterGlowTextEffect : public GsCtrlTextEffect {
public:
    GsButtonOuterGlowTextEffect();
    ~GsButtonOuterGlowTextEffect() override;

    GsTextRadiationEffect* GetRaised() { return Effect(GsCtrlState::Raised); }
    GsTextRadiationEffect* GetSunken() { return Effect(GsCtrlState::Sunken); }
    GsTextRadiationEffect* GetHovered() { return Effect(GsCtrlState::Hovered); }
    GsTextRadiationEffect* GetDisabled() { return Effect(GsCtrlState::Disabled); }
    GsTextRadiationEffect* GetFocused() { return Effect(GsCtrlState::Focused); }
    GsTextRadiationEffect* GetActive() { return Effect(GsCtrlState::Active); }
    // Copies into the state's own effect (made first if needed); never replaces it.
    void SetRaised(GsTextRadiationEffect* value) { SetEffect(GsCtrlState::Raised, value); }
    void SetSunken(GsTextRadiationEffect* value) { SetEffect(GsCtrlState::Sunken, value); }
    void SetHovered(GsTextRadiationEffect* value) { SetEffect(GsCtrlState::Hovered, value); }
    void SetDisabled(GsTextRadiationEffect* value) { SetEffect(GsCtrlState::Disabled, value); }
    void SetFocused(GsTextRadiationEffect* value) { SetEffect(GsCtrlState::Focused, value); }
    void SetActive(GsTextRadiationEffect* value) { SetEffect(GsCtrlState::Active, value); }

    // The painter of the state's effect; a state outside 1 to 5 gives Raised's.
    TTextPainter* GetPainter(int32_t state) override;

    // Whether a state's effect has been made yet.
    bool HasEffect(GsCtrlState state) const { return m_effects[size_t(state)] != nullptr; }

protected:
    void AssignTo(TPersistent* dest) override;

private:
    GsTextRadiationEffect* Effect(GsCtrlState state);
    std::unique_ptr<GsTextRadiationEffect> MakeEffect(GsCtrlState state);
    void SetEffect(GsCtrlState state, GsTextRadiationEffect* value);

    std::array<std::unique_ptr<GsTextRadiationEffect>, GsCtrlStateCount> m_effects;
};

}  // namespace gs
