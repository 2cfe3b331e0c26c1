// Exception keeps a UTF-8 copy of its message for what().
#include "vcl/Exception.h"

#include <windows.h>

namespace {

std::string ToUtf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    // The first call, with no buffer, measures the UTF-8 length; the explicit lengths keep the
    // terminator out of both calls.
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                   nullptr, nullptr);
    std::string result(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), result.data(), size,
                        nullptr, nullptr);
    return result;
}

}  // namespace

// m_utf8 is declared after Message, so it is converted from the moved-in text.
Exception::Exception(std::wstring message) : Message(std::move(message)), m_utf8(ToUtf8(Message))
{
}
