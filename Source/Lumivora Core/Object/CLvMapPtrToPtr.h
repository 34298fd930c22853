#pragma once

#include "CLvObject.h"

struct CLvPlex;

// Hash map from pointer to pointer; the archive's table from object or class record to index.
// Associations come from blocks so that a large archive costs one allocation per block; the
// bucket table grows when it holds more than two associations per bucket.
class CLvMapPtrToPtr : public CLvObject
{
    LV_DECLARE_DYNAMIC(CLvMapPtrToPtr)

public:
    struct CAssoc
    {
        CAssoc* pNext;
        void* key;
        void* value;
    };

    explicit CLvMapPtrToPtr(int nBlockSize = 10);
    CLvMapPtrToPtr(const CLvMapPtrToPtr&) = delete;
    CLvMapPtrToPtr& operator=(const CLvMapPtrToPtr&) = delete;
    ~CLvMapPtrToPtr() override;

    int GetCount() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }
    unsigned GetHashTableSize() const { return m_nHashTableSize; }

    void InitHashTable(unsigned nSize, bool bAllocNow = true);
    static unsigned HashKey(void* key)
    {
        return static_cast<unsigned>(reinterpret_cast<uintptr_t>(key) >> 4);
    }
    CAssoc* GetAssocAt(void* key, unsigned& bucket) const;

    void*& operator[](void* key);
    void SetAt(void* key, void* value) { (*this)[key] = value; }
    bool Lookup(void* key, void*& value) const;
    void RemoveAll();

private:
    CAssoc* NewAssoc();
    void Grow();

    CAssoc** m_pHashTable = nullptr;
    unsigned m_nHashTableSize = 17;
    int m_nCount = 0;
    CAssoc* m_pFreeList = nullptr;
    CLvPlex* m_pBlocks = nullptr;
    int m_nBlockSize;
};
