#pragma once

#include "CLvArray.h"

#include <cstdint>

// 32-bit values (texture names, undo actions and indices, menu IDs, layout sizes). Not archived.
class CLvDWordArray : public CLvArray<uint32_t>
{
public:
    using CLvArray<uint32_t>::operator[];
    uint32_t& operator[](int i) { return m_pData[i]; }
};
