// The images of a stateful image button: one bitmap per control state, with substitutes.
#include "gui/controls/GsButtonAppearance.h"

namespace gs {

GsButtonAppearance::GsButtonAppearance(GsAppearanceChangeEvent onChange)
    : OnChange(onChange)
{
    for (auto& bitmap : m_bitmaps) {
        bitmap = std::make_unique<TBitmap>();
        bitmap->OnChange = TNotifyEvent(this, &GsButtonAppearance::BitmapChanged);
    }
}

GsButtonAppearance::~GsButtonAppearance()
{
    for (auto& bitmap : m_bitmaps) bitmap.reset();   // in index order
}

TBitmap* GsButtonAppearance::GetBitmap(int32_t state)
{
    auto index = static_cast<uint32_t>(state);   // a negative state is out of range too
    if (index >= m_bitmaps.size()) index = 0;
    TBitmap* bitmap = m_bitmaps[index].get();
    if (!IsEmptyBitmap(bitmap) || index == 0) return bitmap;
    switch (static_cast<GsCtrlState>(index)) {
    case GsCtrlState::Sunken:
    case GsCtrlState::Focused:
    case GsCtrlState::Active:
        return GetBitmap(int32_t(GsCtrlState::Hovered));
    default:
        return GetBitmap(int32_t(GsCtrlState::Raised));
    }
}

void GsButtonAppearance::SetBitmap(int32_t index, TBitmap* bitmap)
{
    if (index < 0 || index >= GsCtrlStateCount) return;
    m_bitmaps[index]->Assign(bitmap);   // reports the index through the bitmap's OnChange too
    Changed(index);
}

void GsButtonAppearance::Changed(int32_t index)
{
    OnChange(this, index);
}

void GsButtonAppearance::BitmapChanged(TObject* sender)
{
    for (size_t index = 0; index < m_bitmaps.size(); ++index) {
        if (m_bitmaps[index].get() == sender) {
            Changed(static_cast<int32_t>(index));
            return;
        }
    }
}

// The destination reports each index through its bitmaps; this side reports nothing.
void GsButtonAppearance::AssignTo(TPersistent* dest)
{
    auto* appearance = dynamic_cast<GsButtonAppearance*>(dest);
    if (!appearance) {
        GsCtrlAppearance::AssignTo(dest);
        return;
    }
    for (size_t index = 0; index < m_bitmaps.size(); ++index)
        appearance->m_bitmaps[index]->Assign(m_bitmaps[index].get());
}

bool IsEmptyBitmap(const TBitmap* bitmap)
{
    return !bitmap || bitmap->GetWidth() == 0 || bitmap->GetHeight() == 0;
}

}  // namespace gs
