// The picture forwards its bitmap's change reports.
#include "vcl/TPicture.h"

TPicture::TPicture() : m_bitmap(std::make_unique<TBitmap>())
{
    m_bitmap->OnChange = TNotifyEvent(this, &TPicture::BitmapChanged);
}

TPicture::~TPicture() = default;

void TPicture::Assign(TPersistent* source)
{
    if (source == this)
        return;
    // Another picture's bitmap is copied; a null or a TBitmap goes to the held bitmap's Assign;
    // other sources take the base path through their AssignTo.
    if (auto* picture = dynamic_cast<TPicture*>(source))
        m_bitmap->Assign(picture->m_bitmap.get());
    else if (!source || dynamic_cast<TBitmap*>(source))
        m_bitmap->Assign(source);
    else
        TPersistent::Assign(source);
}

void TPicture::AssignTo(TPersistent* dest)
{
    if (auto* bitmap = dynamic_cast<TBitmap*>(dest))
        bitmap->Assign(m_bitmap.get());
    else
        TPersistent::AssignTo(dest);
}

void TPicture::BitmapChanged(TObject*)
{
    // Sent on with the picture as sender, so listeners see the picture rather than its bitmap.
    OnChange(this);
}
