// An allocator whose elements are left as they are when a container grows, instead of being
// value-initialised: for byte buffers that are filled whole before they are read, where
// clearing them first costs a pass over memory, and in fresh memory a page fault for every
// page cleared, for nothing.
#pragma once

#include <memory>
#include <new>

template <typename T>
struct UnsetAllocator : std::allocator<T>
{
    UnsetAllocator() = default;
    template <typename U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
};
