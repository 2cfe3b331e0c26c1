// The base of pictures that a canvas can draw: a size, emptiness and a change event.
#pragma once

#include "vcl/Events.h"
#include "vcl/TPersistent.h"
#include "vcl/Types.h"

class TCanvas;

class TGraphic : public TPersistent {
public:
    virtual int GetWidth() const = 0;
    virtual void SetWidth(int width) = 0;
    virtual int GetHeight() const = 0;
    virtual void SetHeight(int height) = 0;
    virtual void SetSize(int width, int height);
    virtual bool GetEmpty() const = 0;

    bool GetModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

    TNotifyEvent OnChange;

protected:
    friend class TCanvas;
    // Draws the whole graphic scaled into rect of canvas (TCanvas::Draw and StretchDraw).
    virtual void Draw(TCanvas* canvas, const TRect& rect) = 0;
    // Marks the graphic modified and fires OnChange with the graphic as sender.
    void Changed();

private:
    bool m_modified = false;
};
