#pragma once

#include "CLvRuntimeClass.h"

// Root of every class the archive can write, and of the core's containers and exceptions.
class CLvObject
{
public:
    static CLvRuntimeClass classCLvObject;

    CLvObject() = default;
    CLvObject(const CLvObject&) = default;
    CLvObject& operator=(const CLvObject&) = default;
    virtual ~CLvObject() = default;

    virtual void Serialize(CLvArchive& ar);
    virtual const CLvRuntimeClass* GetRuntimeClass() const;

    bool IsKindOf(const CLvRuntimeClass* rc) const { return GetRuntimeClass()->IsDerivedFrom(rc); }
};
