// The root of the class library's objects: a virtual destructor and the class name.
#pragma once

#include <string>

class TObject {
public:
    TObject() = default;
    virtual ~TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;

    // The name of the object's most derived class, without namespaces ("TFont").
    std::wstring ClassName() const;
};
