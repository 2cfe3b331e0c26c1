// The assignment protocol and its error.
#include "vcl/TPersistent.h"

#include "vcl/Exception.h"

void TPersistent::Assign(TPersistent* source)
{
    // AssignError never returns, so a null source never reaches AssignTo.
    if (!source)
        AssignError(nullptr);
    source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* dest)
{
    // Reaching the base means neither side could copy; the error names this as the source.
    dest->AssignError(this);
}

void TPersistent::AssignError(const TPersistent* source) const
{
    std::wstring sourceName = source ? source->ClassName() : L"nil";
    throw EConvertError(L"Cannot assign a " + sourceName + L" to a " + ClassName());
}
