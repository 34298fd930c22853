#pragma once

#include "CLvObject.h"
#include "LvArrayStorage.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

// The growth step shared by every array of the core when no fixed step is set: small arrays grow
// by 4, mid-sized ones by an eighth, large ones by 1024.
constexpr int Lv_ArrayGrowStep(int nSize)
{
    if (nSize < 32)
        return 4;
    if (nSize < 8192)
        return nSize / 8;
    return 1024;
}

// Each array's change count starts in a range of its own, so an array made where another one
// was never continues that one's count.
inline std::atomic<uint64_t> gLvArrayGenerations{0};

// The next unused range. Each thread takes ranges from the shared count a block at a time: a
// locked add per array showed in the time to make a particle type, which holds thirty arrays.
inline uint64_t Lv_NextArrayGeneration()
{
    constexpr uint64_t kBlock = 1024;
    thread_local uint64_t next = 0;
    thread_local uint64_t end = 0;
    if (next == end)
    {
        next = gLvArrayGenerations.fetch_add(kBlock, std::memory_order_relaxed);
        end = next + kBlock;
    }
    return next++;
}

// Storage and growth of the core's arrays. Elements are plain bytes (pointers, 32-bit words,
// inline strings): they are moved with memcpy and a new element is all zero bytes. The array
// never owns what its elements point to.
template <class TYPE>
class CLvArray : public CLvObject
{
    static_assert(std::is_trivially_copyable_v<TYPE>, "array elements are moved byte for byte");

public:
    CLvArray() : m_nChanges(Lv_NextArrayGeneration() << 32) {}
    CLvArray(const CLvArray&) = delete;
    CLvArray& operator=(const CLvArray&) = delete;
    ~CLvArray() override { Free(); }

    int GetSize() const { return m_nSize; }
    int GetMaxSize() const { return m_nMaxSize; }
    const TYPE* GetData() const { return m_pData; }
    TYPE GetAt(int i) const { return m_pData[i]; }
    TYPE operator[](int i) const { return m_pData[i]; }
    TYPE& ElementAt(int i)
    {
        MarkChanged();
        return m_pData[i];
    }

    // Moves on with every change made through the array, and with MarkChanged, which the key
    // operations call when they edit the elements themselves; what is derived from the
    // elements stays valid while the count stays.
    uint64_t GetChangeCount() const { return m_nChanges; }
    void MarkChanged() { ++m_nChanges; }

    void SetSize(int n, int nGrowBy = -1)
    {
        assert(n >= 0);
        MarkChanged();
        if (nGrowBy != -1)
            m_nGrowBy = nGrowBy;
        if (n <= 0)
        {
            Free();
            return;
        }
        if (!m_pData)
        {
            m_pData = Allocate(n);
            Clear(0, n);
            m_nSize = m_nMaxSize = n;
            return;
        }
        if (n <= m_nMaxSize)
        {
            if (n > m_nSize)
                Clear(m_nSize, n);
            m_nSize = n;
            return;
        }
        const int64_t step = m_nGrowBy > 0 ? m_nGrowBy : Lv_ArrayGrowStep(m_nSize);
        const int newMax =
            static_cast<int>(std::min<int64_t>(std::max<int64_t>(n, m_nMaxSize + step), INT32_MAX));
        TYPE* pNew = Allocate(newMax);
        std::memcpy(static_cast<void*>(pNew), m_pData, sizeof(TYPE) * static_cast<size_t>(m_nSize));
        Lv_ArrayFree(m_pData, Bytes(m_nMaxSize));
        m_pData = pNew;
        m_nMaxSize = newMax;
        Clear(m_nSize, n);
        m_nSize = n;
    }

    void SetAtGrow(int i, const TYPE& value)
    {
        MarkChanged();
        if (i >= m_nSize)
        {
            // value may live in the block that growing frees.
            const TYPE copy = value;
            SetSize(i + 1);
            m_pData[i] = copy;
            return;
        }
        m_pData[i] = value;
    }

    int Add(const TYPE& value)
    {
        const int i = m_nSize;
        SetAtGrow(i, value);
        return i;
    }

    void InsertAt(int i, const TYPE& value, int count = 1)
    {
        const TYPE copy = value;
        MarkChanged();
        if (i >= m_nSize)
        {
            SetSize(i + count);
        }
        else
        {
            const int oldSize = m_nSize;
            SetSize(m_nSize + count);
            std::memmove(static_cast<void*>(m_pData + i + count), m_pData + i,
                         sizeof(TYPE) * static_cast<size_t>(oldSize - i));
        }
        for (int k = i; k < i + count; ++k)
            m_pData[k] = copy;
    }

    void RemoveAt(int i, int count = 1)
    {
        MarkChanged();
        const int moved = m_nSize - (i + count);
        if (moved > 0)
            std::memmove(static_cast<void*>(m_pData + i), m_pData + i + count,
                         sizeof(TYPE) * static_cast<size_t>(moved));
        m_nSize -= count;
    }

    void RemoveAll() { SetSize(0); }

protected:
    static size_t Bytes(int n) { return sizeof(TYPE) * static_cast<size_t>(n); }
    static TYPE* Allocate(int n) { return static_cast<TYPE*>(Lv_ArrayAllocate(Bytes(n))); }
    void Clear(int from, int to)
    {
        std::memset(static_cast<void*>(m_pData + from), 0, sizeof(TYPE) * static_cast<size_t>(to - from));
    }
    void Free()
    {
        Lv_ArrayFree(m_pData, Bytes(m_nMaxSize));
        m_pData = nullptr;
        m_nSize = m_nMaxSize = 0;
    }

    TYPE* m_pData = nullptr;
    int m_nSize = 0;
    int m_nMaxSize = 0;
    int m_nGrowBy = 0;
    uint64_t m_nChanges = 0;
};
