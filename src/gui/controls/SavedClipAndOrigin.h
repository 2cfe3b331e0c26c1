// The clip region and viewport origin of a DC saved for one scope, and the step that narrows
// the clip to a rectangle and moves the origin to its corner; used by everything that draws
// into a layer bitmap through its canvas.
#pragma once

#include <windows.h>

#include "vcl/Types.h"
#include "vcl/UniqueHandle.h"

namespace gs {

// Puts the clip region (or no clip) and the viewport origin back when the guard ends.
class SavedClipAndOrigin {
public:
    explicit SavedClipAndOrigin(HDC dc) : m_dc(dc), m_clip(CreateRectRgn(0, 0, 0, 0))
    {
        m_hadClip = GetClipRgn(dc, m_clip.Get()) == 1;
        GetViewportOrgEx(dc, &m_origin);
    }
    ~SavedClipAndOrigin()
    {
        SelectClipRgn(m_dc, m_hadClip ? m_clip.Get() : nullptr);
        SetViewportOrgEx(m_dc, m_origin.x, m_origin.y, nullptr);
    }
    SavedClipAndOrigin(const SavedClipAndOrigin&) = delete;
    SavedClipAndOrigin& operator=(const SavedClipAndOrigin&) = delete;

    HDC Dc() const { return m_dc; }
    bool HadClip() const { return m_hadClip; }
    POINT Origin() const { return m_origin; }

private:
    HDC m_dc;
    UniqueRegion m_clip;   // freed after the destructor body has selected it back
    bool m_hadClip = false;
    POINT m_origin{};
};

// Clips to bounds (relative to the saved origin, made device coordinates) and puts the origin
// at its corner.
inline void NarrowClipAndMoveOrigin(const SavedClipAndOrigin& saved, const TRect& bounds)
{
    const POINT origin{saved.Origin().x + bounds.Left, saved.Origin().y + bounds.Top};
    UniqueRegion own(CreateRectRgn(origin.x, origin.y, origin.x + bounds.Width(),
                                   origin.y + bounds.Height()));
    if (saved.HadClip())
        ExtSelectClipRgn(saved.Dc(), own.Get(), RGN_AND);
    else
        SelectClipRgn(saved.Dc(), own.Get());   // the DC keeps a copy; ours is freed here
    SetViewportOrgEx(saved.Dc(), origin.x, origin.y, nullptr);
}

}  // namespace gs
