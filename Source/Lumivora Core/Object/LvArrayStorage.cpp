#include "LvArrayStorage.h"

#include "CLvBlockPool.h"

#include <new>

namespace
{
constexpr std::size_t kSmallBytes = 16;

// A pool of its own, instantiated in this file alone: no other translation unit, whatever its
// build options, shares its code or its free lists.
struct SArrayBlocks;
using Pool = CLvBlockPool<kSmallBytes, SArrayBlocks>;
} // namespace

void* Lv_ArrayAllocate(std::size_t bytes)
{
#ifndef LV_BLOCK_POOL_BYPASS
    if (bytes <= kSmallBytes)
        return Pool::Allocate(kSmallBytes);
#endif
    return ::operator new(bytes);
}

void Lv_ArrayFree(void* p, std::size_t bytes) noexcept
{
#ifndef LV_BLOCK_POOL_BYPASS
    if (bytes <= kSmallBytes)
    {
        Pool::Free(p, kSmallBytes);
        return;
    }
#else
    static_cast<void>(bytes);
#endif
    ::operator delete(p);
}

bool Lv_ArrayPoolInUse()
{
#ifndef LV_BLOCK_POOL_BYPASS
    return true;
#else
    return false;
#endif
}

std::size_t Lv_ArrayPoolCountFreeForTest()
{
    return Pool::CountFreeForTest();
}
