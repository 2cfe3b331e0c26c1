// A font colour changed for the length of a scope; the one it replaced comes back on every exit.
#pragma once

#include "vcl/TFont.h"

class SavedFontColor {
public:
    SavedFontColor(TFont* font, TColor color) : m_font(font), m_saved(font->GetColor())
    {
        font->SetColor(color);
    }
    ~SavedFontColor() { m_font->SetColor(m_saved); }
    SavedFontColor(const SavedFontColor&) = delete;
    SavedFontColor& operator=(const SavedFontColor&) = delete;

    TColor GetSaved() const { return m_saved; }

private:
    TFont* m_font;
    TColor m_saved;
};
