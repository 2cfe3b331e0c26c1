// The four insets of a control's text rectangle.
#pragma once

#include "vcl/Events.h"
#include "vcl/TPersistent.h"

namespace gs {

class GsTextMargins : public TPersistent {
public:
    GsTextMargins() = default;

    int GetLeft() const { return m_left; }
    int GetRight() const { return m_right; }
    int GetTop() const { return m_top; }
    int GetBottom() const { return m_bottom; }
    // Each write is reported, even of the value already held.
    void SetLeft(int value);
    void SetRight(int value);
    void SetTop(int value);
    void SetBottom(int value);

    TNotifyEvent OnChange;

protected:
    void AssignTo(TPersistent* dest) override;

private:
    int m_left = 0;
    int m_right = 0;
    int m_top = 0;
    int m_bottom = 0;
};

}  // namespace gs
