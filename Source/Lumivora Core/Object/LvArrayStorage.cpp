#include "LvArrayStorage.h"

#include "CLvBlockPool.h"

#include <bit>
#include <new>

namespace
{
constexpr std::size_t kSmallBytes = 16;
constexpr std::size_t kPooledBytes = 4096;

// Pools of their own, instantiated in this file alone: no other translation unit, whatever its
// build options, shares their code or their free lists.
struct SArrayBlocks;
template <std::size_t kBytes>
using Pool = CLvBlockPool<kBytes, SArrayBlocks>;

// The pool's block size for storage of up to kPooledBytes: the next power of two.
constexpr std::size_t BlockBytes(std::size_t bytes)
{
    return std::bit_ceil(bytes < kSmallBytes ? kSmallBytes : bytes);
}

// Calls fn with a pool of blocks of exactly size bytes (a power of two up to kPooledBytes).
template <class TFn>
auto WithPool(std::size_t size, TFn fn)
{
    switch (size)
    {
    case 16:
        return fn(Pool<16>());
    case 32:
        return fn(Pool<32>());
    case 64:
        return fn(Pool<64>());
    case 128:
        return fn(Pool<128>());
    case 256:
        return fn(Pool<256>());
    case 512:
        return fn(Pool<512>());
    case 1024:
        return fn(Pool<1024>());
    case 2048:
        return fn(Pool<2048>());
    default:
        return fn(Pool<kPooledBytes>());
    }
}
} // namespace

void* Lv_ArrayAllocate(std::size_t bytes)
{
#ifndef LV_BLOCK_POOL_BYPASS
    if (bytes <= kPooledBytes)
    {
        const std::size_t size = BlockBytes(bytes);
        return WithPool(size, [size]<class TPool>(TPool) { return TPool::Allocate(size); });
    }
#endif
    return ::operator new(bytes);
}

void Lv_ArrayFree(void* p, std::size_t bytes) noexcept
{
#ifndef LV_BLOCK_POOL_BYPASS
    if (bytes <= kPooledBytes)
    {
        const std::size_t size = BlockBytes(bytes);
        WithPool(size, [p, size]<class TPool>(TPool) { TPool::Free(p, size); });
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

std::size_t Lv_ArrayPoolCountFreeForTest(std::size_t bytes)
{
    if (bytes > kPooledBytes)
        return 0;
    return WithPool(BlockBytes(bytes), []<class TPool>(TPool) { return TPool::CountFreeForTest(); });
}
