// Where the storage of the core's arrays comes from.
#pragma once

#include <cstddef>

// Most arrays of a loaded library or project hold one or two elements (a property's keys):
// storage of up to 16 bytes comes from a block pool, since a heap block each left closing a
// library freeing and merging hundreds of thousands of tiny chunks. Storage of up to 4 KB (a
// property's key list, grown step by step while a project is read) comes from pools of blocks
// of the next power of two: a project replaced in the window is freed on a thread of its own
// while the window draws the next one, and its tens of thousands of lists given back to the
// heap there made every allocation of the drawing wait for that heap and sort what was freed
// (the window took half as long again to show the project). Anything larger comes from the
// heap; pooled storage stays with its pool for reuse, as the keys' blocks do. The choice is made out of line,
// once, as the core was compiled: an array made by the core may be freed by code built with other options (a
// sanitizer-built test program linking the plain core), and the end that frees must agree with the end that
// allocated.
void* Lv_ArrayAllocate(std::size_t bytes);
// p came from Lv_ArrayAllocate(bytes), or is null.
void Lv_ArrayFree(void* p, std::size_t bytes) noexcept;

// Whether storage comes from the pools in this build (sanitizer builds give the heap every
// request, so it sees each exact size), and how many blocks are free (this thread's cache and
// the shared list) in the pool that serves storage of the given size (0 when the heap does);
// for tests.
bool Lv_ArrayPoolInUse();
std::size_t Lv_ArrayPoolCountFreeForTest(std::size_t bytes = 16);
