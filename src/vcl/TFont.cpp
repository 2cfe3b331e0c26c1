// Font attributes, change reports and the GDI font made from them.
#include "vcl/TFont.h"

#include "vcl/Exception.h"

namespace {

// Read once per process into a function-local static; no screen DC or a zero reading gives 96.
int ScreenPixelsPerInch()
{
    static const int dpi = [] {
        WindowDc screen(nullptr);
        int value = screen ? GetDeviceCaps(screen.Get(), LOGPIXELSY) : 0;
        return value > 0 ? value : 96;
    }();
    return dpi;
}

}  // namespace

// m_pixelsPerInch comes from the screen and Assign never copies it, so sizes always convert at
// this process's dpi.
TFont::TFont()
    : m_name(L"Tahoma"), m_height(-11), m_color(clWindowText), m_charset(DEFAULT_CHARSET),
      m_pixelsPerInch(ScreenPixelsPerInch())
{
}

TFont::~TFont() = default;

void TFont::Assign(TPersistent* source)
{
    // Assigning a font to itself reports no change; anything but a TFont goes to the base, which
    // asks the source's AssignTo.
    if (auto* font = dynamic_cast<TFont*>(source)) {
        if (font == this)
            return;
        m_name = font->m_name;
        m_height = font->m_height;
        m_color = font->m_color;
        m_style = font->m_style;
        m_charset = font->m_charset;
        m_pitch = font->m_pitch;
        m_quality = font->m_quality;
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

void TFont::SetName(const std::wstring& name)
{
    if (name.empty() || name == m_name)
        return;   // an empty name keeps the face
    m_name = name;
    Changed();
}

void TFont::SetHeight(int height)
{
    if (height == m_height)
        return;
    m_height = height;
    Changed();
}

// MulDiv rounds: at 96 dpi a height of -11 gives -MulDiv(-11, 72, 96) = 8 points (8.25 rounded).
int TFont::GetSize() const
{
    return -MulDiv(m_height, 72, m_pixelsPerInch);
}

void TFont::SetSize(int size)
{
    SetHeight(-MulDiv(size, m_pixelsPerInch, 72));
}

void TFont::SetColor(TColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    Changed();
}

void TFont::SetStyle(TFontStyles style)
{
    if (style == m_style)
        return;
    m_style = style;
    Changed();
}

void TFont::SetCharset(TFontCharset charset)
{
    if (charset == m_charset)
        return;
    m_charset = charset;
    Changed();
}

void TFont::SetPitch(TFontPitch pitch)
{
    if (pitch == m_pitch)
        return;
    m_pitch = pitch;
    Changed();
}

void TFont::SetQuality(TFontQuality quality)
{
    if (quality == m_quality)
        return;
    m_quality = quality;
    Changed();
}

HFONT TFont::GetHandle()
{
    // The handle is reused until Changed marks it stale.
    if (m_handle && !m_handleStale)
        return m_handle.Get();
    LOGFONTW lf{};
    lf.lfHeight = m_height;
    // Style gives only bold or normal weight.
    lf.lfWeight = m_style.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = m_style.Contains(fsItalic);
    lf.lfUnderline = m_style.Contains(fsUnderline);
    lf.lfStrikeOut = m_style.Contains(fsStrikeOut);
    lf.lfCharSet = m_charset;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = BYTE(m_quality);
    lf.lfPitchAndFamily = m_pitch == fpVariable ? VARIABLE_PITCH
                          : m_pitch == fpFixed  ? FIXED_PITCH
                                                : DEFAULT_PITCH;
    // lstrcpynW copies at most LF_FACESIZE - 1 characters plus the terminator, cutting longer
    // names.
    lstrcpynW(lf.lfFaceName, m_name.c_str(), LF_FACESIZE);
    HFONT font = CreateFontIndirectW(&lf);
    // On failure the old handle and the stale flag stay, so the next call tries again.
    if (!font)
        throw EOutOfResources(L"Out of system resources");
    // Reset frees the previous font only now that its replacement exists.
    m_handle.Reset(font);
    m_handleStale = false;
    return m_handle.Get();
}

void TFont::Changed()
{
    // The old GDI font is freed only when a new one is made: users deselect it in OnChange.
    m_handleStale = true;
    OnChange(this);
}
