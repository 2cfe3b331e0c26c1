// A text label without a window: the class library's label paint (background, a DT_CALCRECT
// pass for the vertical layout, then the text) and its auto-size to the text.
#pragma once

#include <string>

#include "vcl/TGraphicControl.h"

// The DrawText flags that an alignment and an ellipsis position ask for.
int AlignmentFlag(TAlignment alignment);
int EllipsisFlag(TEllipsisPosition position);

class TCustomLabel : public TGraphicControl {
public:
    // 65 by 17, opaque, left-aligned at the top, auto-sized, not wrapping.
    explicit TCustomLabel(TComponent* owner);

    bool GetTransparent() const { return !ControlStyle.Contains(csOpaque); }
    void SetTransparent(bool transparent);
    TAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(TAlignment alignment);
    TTextLayout GetLayout() const { return m_layout; }
    void SetLayout(TTextLayout layout);
    bool GetWordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool wordWrap);
    // Applies while AutoSize is off.
    TEllipsisPosition GetEllipsisPosition() const { return m_ellipsisPosition; }
    void SetEllipsisPosition(TEllipsisPosition position);
    // On: "&" marks the next character as a mnemonic instead of showing itself.
    bool GetShowAccelChar() const { return m_showAccelChar; }
    void SetShowAccelChar(bool show);

    void SetAutoSize(bool autoSize) override;

protected:
    virtual std::wstring GetLabelText() { return GetCaption(); }
    // Draws (or with DT_CALCRECT measures into rect) the label text on the canvas.
    virtual void DoDrawText(TRect& rect, int flags);
    // With AutoSize on (and not reading), sizes the label to its text measured on a screen
    // DC; a right-justified label keeps its right edge.
    virtual void AdjustBounds();
    void Paint() override;

    void FontChanged(TObject* sender) override;
    void TextChanged() override;

private:
    TAlignment m_alignment = taLeftJustify;
    TTextLayout m_layout = tlTop;
    bool m_wordWrap = false;
    TEllipsisPosition m_ellipsisPosition = epNone;
    bool m_showAccelChar = true;
};
