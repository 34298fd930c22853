#pragma once

#include "CLvArray.h"
#include "CLvString.h"

// File lists, folder lists, layout names, recent files, undo step names. Each element is a whole
// 2048-byte string; operator[] hands out a copy.
class CLvStringArray : public CLvArray<CLvString>
{
public:
    void Serialize(CLvArchive& ar) override;
};
