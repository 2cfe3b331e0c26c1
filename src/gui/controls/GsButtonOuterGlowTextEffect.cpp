// Text painters per control state: the abstract provider and the six-effect button version.
#include "gui/controls/GsButtonOuterGlowTextEffect.h"

namespace gs {

void GsCtrlTextEffect::Changed(TObject*)
{
    OnChange(this);
}

GsButtonOuterGlowTextEffect::GsButtonOuterGlowTextEffect()
{
    m_effects[size_t(GsCtrlState::Raised)] = std::make_unique<GsTextRadiationEffect>(
        TNotifyEvent(this, &GsCtrlTextEffect::Changed));
}

GsButtonOuterGlowTextEffect::~GsButtonOuterGlowTextEffect()
{
    for (auto& effect : m_effects) effect.reset();   // Raised first, Active last
}

TTextPainter* GsButtonOuterGlowTextEffect::GetPainter(int32_t state)
{
    const auto index = static_cast<uint32_t>(state);   // a negative state is out of range too
    if (index == 0 || index >= m_effects.size()) return GetRaised()->GetPainter();
    return Effect(static_cast<GsCtrlState>(index))->GetPainter();
}

GsTextRadiationEffect* GsButtonOuterGlowTextEffect::Effect(GsCtrlState state)
{
    auto& effect = m_effects[size_t(state)];
    if (!effect) effect = MakeEffect(state);
    return effect.get();
}

// Reports through the new effect's callback: Sunken twice (its two offsets), the others once
// (the assignment); Disabled's grey font is not reported.
std::unique_ptr<GsTextRadiationEffect> GsButtonOuterGlowTextEffect::MakeEffect(
    GsCtrlState state)
{
    GsTextRadiationEffect* raised = m_effects[size_t(GsCtrlState::Raised)].get();
    auto effect = std::make_unique<GsTextRadiationEffect>(
        TNotifyEvent(this, &GsCtrlTextEffect::Changed));
    if (state == GsCtrlState::Sunken) {
        effect->GetFont()->Assign(raised->GetFont());   // the font only: the pressed text
        effect->SetOffsetX(2);                          // sits 2 pixels right and down
        effect->SetOffsetY(2);
        return effect;
    }
    effect->Assign(raised);
    if (state == GsCtrlState::Disabled) effect->GetFont()->SetColor(clGrayText);
    return effect;
}

void GsButtonOuterGlowTextEffect::SetEffect(GsCtrlState state, GsTextRadiationEffect* value)
{
    GsTextRadiationEffect* own = Effect(state);
    if (value != own) own->Assign(value);
}

// Afterwards both sides hold all six effects.
void GsButtonOuterGlowTextEffect::AssignTo(TPersistent* dest)
{
    auto* to = dynamic_cast<GsButtonOuterGlowTextEffect*>(dest);
    if (!to) {
        GsCtrlTextEffect::AssignTo(dest);
        return;
    }
    to->GetRaised()->Assign(GetRaised());
    for (GsCtrlState state : {GsCtrlState::Sunken, GsCtrlState::Hovered, GsCtrlState::Disabled,
                              GsCtrlState::Focused, GsCtrlState::Active}) {
        GsTextRadiationEffect* target = to->Effect(state);
        target->Assign(Effect(state));
    }
}

}  // namespace gs
