#pragma once

#include "CLvArray.h"

// Untyped pointers (the archive's load table, particle pools). Not archived.
class CLvPtrArray : public CLvArray<void*>
{
};
