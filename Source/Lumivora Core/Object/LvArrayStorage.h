// Where the storage of the core's arrays comes from.
#pragma once

#include <cstddef>

// Most arrays of a loaded library or project hold one or two elements (a property's keys):
// storage of up to 16 bytes comes from a block pool, since a heap block each left closing a
// library freeing and merging hundreds of thousands of tiny chunks; anything larger comes from
// the heap. The choice is made out of line, once, as the core was compiled: an array made by
// the core may be freed by code built with other options (a sanitizer-built test program
// linking the plain core), and the end that frees must agree with the end that allocated.
void* Lv_ArrayAllocate(std::size_t bytes);
// p came from Lv_ArrayAllocate(bytes), or is null.
void Lv_ArrayFree(void* p, std::size_t bytes) noexcept;

// Whether small storage comes from the pool in this build (sanitizer builds give the heap
// every request, so it sees each exact size), and how many of the pool's blocks are free
// (this thread's cache and the shared list); for tests.
bool Lv_ArrayPoolInUse();
std::size_t Lv_ArrayPoolCountFreeForTest();
