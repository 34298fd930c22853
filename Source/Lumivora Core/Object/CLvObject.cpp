/*
 * Ends the chain of base classes: the root's record has no base, no factory and a schema that
 * marks it not storable.
 */
#include "CLvObject.h"

constinit CLvRuntimeClass CLvObject::classCLvObject{"CLvObject", nullptr, CLvRuntimeClass::kSchemaNotStorable,
                                                    nullptr};

void CLvObject::Serialize(CLvArchive& /*ar*/) {}

const CLvRuntimeClass* CLvObject::GetRuntimeClass() const
{
    return &classCLvObject;
}

void Lv_RegisterClass_CLvObject()
{
    CLvObject::classCLvObject.Register();
}
