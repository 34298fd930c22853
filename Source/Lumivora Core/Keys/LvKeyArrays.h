// Helpers for the owners of key and gradient-stop arrays.
#pragma once

#include "CLvObArray.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <type_traits>
#include <typeinfo>

class CLvArchive;
class CLvRuntimeClass;

// Deletes every element through its virtual destructor (null elements are skipped) and
// empties the array: what an owning array does when its owner lets go of it.
void Lv_DeleteObjects(CLvObArray& arr);

// The same for an array that holds keys of TKey alone, as the key arrays of a keyed property
// and of a motion path do: their load checks each key's class, and every edit makes keys of
// the array's own class. The destructor is bound at compile time, so a key goes back to its
// pool without being read; closing a large library used to wait on a cache miss per key just
// to find its destructor.
template <class TKey>
void Lv_DeleteKeys(CLvObArray& arr)
{
    static_assert(std::is_final_v<TKey>, "only a class nothing derives from is deleted by its static type");
    const int count = arr.GetSize();
    // Pooled keys of a long array go back to their pool a chunk at a time rather than through a
    // call each: closing a large project frees them by the million.
    constexpr int kFewKeys = 8;
    if constexpr (requires(void* const* blocks, std::size_t n) { TKey::FreeBlocks(blocks, n); })
    {
        if (count > kFewKeys)
        {
            constexpr int kChunk = 256;
            void* blocks[kChunk];
            for (int first = 0; first < count; first += kChunk)
            {
                const int n = std::min(kChunk, count - first);
                for (int k = 0; k < n; ++k)
                {
                    assert(arr[first + k] == nullptr || typeid(*arr[first + k]) == typeid(TKey));
                    auto* key = static_cast<TKey*>(arr[first + k]);
                    if (key != nullptr)
                        key->~TKey();
                    blocks[k] = key;
                }
                TKey::FreeBlocks(blocks, static_cast<std::size_t>(n));
            }
            arr.RemoveAll();
            return;
        }
    }
    for (int i = 0; i < count; ++i)
    {
        assert(arr[i] == nullptr || typeid(*arr[i]) == typeid(TKey));
        delete static_cast<TKey*>(arr[i]);
    }
    arr.RemoveAll();
}

// To be called by an owner right after it has read a key or gradient-stop array. Curve
// evaluation trusts each element to be a key of the array's class and the keys to ascend,
// so a damaged file must not hand it anything else: a null element or one of another class
// raises the archive's wrong-class cause (6); keys out of order are put in ascending order
// of frame, life position or gradient position (a stable sort: keys on one frame keep their
// stored order).
void Lv_CheckLoadedKeys(CLvArchive& ar, CLvObArray& keys, const CLvRuntimeClass* keyClass);
// Its second half, for arrays whose every element is already known to be a key of keyClass.
void Lv_SortLoadedKeys(CLvObArray& keys, const CLvRuntimeClass* keyClass);

// The key of a CDataKey array at frame gets value (result 0), or a new key with it is put in
// frame order (result 1).
int Lv_SetDataKey(CLvObArray& keys, int frame, float value);
