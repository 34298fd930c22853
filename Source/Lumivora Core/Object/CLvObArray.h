#pragma once

#include "CLvArray.h"

// Persistent objects of the data model, archived as object references. Never deletes them.
class CLvObArray : public CLvArray<CLvObject*>
{
public:
    void Serialize(CLvArchive& ar) override;
};
