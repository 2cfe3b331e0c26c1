// A font description with a lazily made GDI font.
#pragma once

#include <windows.h>

#include <string>

#include "vcl/Events.h"
#include "vcl/Set.h"
#include "vcl/TColor.h"
#include "vcl/TPersistent.h"
#include "vcl/UniqueHandle.h"

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = Set<TFontStyle>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
// In the order of the LOGFONT quality values they stand for.
enum TFontQuality {
    fqDefault, fqDraft, fqProof, fqNonAntialiased, fqAntialiased, fqClearType, fqClearTypeNatural
};
using TFontCharset = BYTE;

class TFont : public TPersistent {
public:
    // Tahoma, height -11 (8 points at 96 dpi), clWindowText, DEFAULT_CHARSET.
    TFont();
    ~TFont() override;

    // Takes name, height, style, colour, charset, pitch and quality of another TFont, and
    // reports one change.
    void Assign(TPersistent* source) override;

    // Every setter reports a change through OnChange when the value differs.
    const std::wstring& GetName() const { return m_name; }
    void SetName(const std::wstring& name);
    int GetHeight() const { return m_height; }   // pixels; negative: character height
    void SetHeight(int height);
    int GetSize() const;                          // points, from the height
    void SetSize(int size);
    TColor GetColor() const { return m_color; }
    void SetColor(TColor color);
    TFontStyles GetStyle() const { return m_style; }
    void SetStyle(TFontStyles style);
    TFontCharset GetCharset() const { return m_charset; }
    void SetCharset(TFontCharset charset);
    TFontPitch GetPitch() const { return m_pitch; }
    void SetPitch(TFontPitch pitch);
    TFontQuality GetQuality() const { return m_quality; }
    void SetQuality(TFontQuality quality);
    int GetPixelsPerInch() const { return m_pixelsPerInch; }

    // The GDI font of the current attributes, made on first use after a change; the font
    // owns it. The colour is not part of it: a canvas sets the text colour itself.
    HFONT GetHandle();

    TNotifyEvent OnChange;

protected:
    void Changed();

private:
    std::wstring m_name;
    int m_height;
    TColor m_color;
    TFontStyles m_style;
    TFontCharset m_charset;
    TFontPitch m_pitch = fpDefault;
    TFontQuality m_quality = fqDefault;
    int m_pixelsPerInch;
    UniqueFont m_handle;
    bool m_handleStale = false;   // replaced on the next GetHandle, after users deselected it
};
