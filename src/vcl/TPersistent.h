// Objects that can be assigned from one another (Assign asks the source's AssignTo).
#pragma once

#include "vcl/TObject.h"

class TFiler;   // no streaming: DefineProperties takes it only to be overridden

class TPersistent : public TObject {
public:
    // Copies source into this object. The base asks source->AssignTo(this); a null source, or
    // a source that cannot do it, raises EConvertError "Cannot assign a <source> to a <this>".
    virtual void Assign(TPersistent* source);

protected:
    // Copies this object into dest; the base raises EConvertError.
    virtual void AssignTo(TPersistent* dest);
    virtual void DefineProperties(TFiler*) {}

    // Raises "Cannot assign a <source's class, or nil> to a <this class>".
    [[noreturn]] void AssignError(const TPersistent* source) const;
};
