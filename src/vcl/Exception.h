// The exceptions of the class library: Exception and the kinds the launcher raises or catches.
#pragma once

#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::wstring message);

    // The text shown to the user.
    std::wstring Message;

    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    std::string m_utf8;
};

#define VCL_EXCEPTION_CLASS(Name, Base) \
    class Name : public Base {          \
    public:                             \
        using Base::Base;               \
    }

VCL_EXCEPTION_CLASS(EConvertError, Exception);             // "Cannot assign a X to a Y"
VCL_EXCEPTION_CLASS(EInvalidOperation, Exception);
VCL_EXCEPTION_CLASS(EInvalidGraphic, Exception);
VCL_EXCEPTION_CLASS(EInvalidGraphicOperation, Exception);  // e.g. a scan line out of range
VCL_EXCEPTION_CLASS(EOutOfResources, Exception);           // GDI refused to make an object
VCL_EXCEPTION_CLASS(EStreamError, Exception);
VCL_EXCEPTION_CLASS(EFOpenError, EStreamError);
VCL_EXCEPTION_CLASS(EFCreateError, EStreamError);
VCL_EXCEPTION_CLASS(EReadError, EStreamError);
VCL_EXCEPTION_CLASS(EWriteError, EStreamError);
VCL_EXCEPTION_CLASS(EExternal, Exception);                 // an OS (structured) exception
VCL_EXCEPTION_CLASS(EAccessViolation, EExternal);
VCL_EXCEPTION_CLASS(EExternalException, EExternal);        // any other code

#undef VCL_EXCEPTION_CLASS
