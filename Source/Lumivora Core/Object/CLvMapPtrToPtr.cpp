/*
 * Chains associations in hash buckets, taking them from blocks through a free list and relinking
 * them into a larger table as their number grows. Lookup and operator[] both search through
 * GetAssocAt, but only operator[] inserts, creating the table on first use. Associations are not
 * freed singly: RemoveAll drops the table and the blocks together.
 */
#include "CLvMapPtrToPtr.h"

#include "CLvPlex.h"

#include <cassert>
#include <cstring>

LV_IMPLEMENT_DYNAMIC(CLvMapPtrToPtr, CLvObject)

CLvMapPtrToPtr::CLvMapPtrToPtr(int nBlockSize) : m_nBlockSize(nBlockSize > 0 ? nBlockSize : 10) {}

CLvMapPtrToPtr::~CLvMapPtrToPtr()
{
    RemoveAll();
}

// Replaces the table without touching the associations or the count, so it belongs on an empty
// map; entries already chained would become unreachable.
void CLvMapPtrToPtr::InitHashTable(unsigned nSize, bool bAllocNow)
{
    assert(nSize > 0);
    delete[] m_pHashTable;
    m_pHashTable = nullptr;
    if (bAllocNow)
        m_pHashTable = new CAssoc*[nSize]();
    m_nHashTableSize = nSize;
}

// Sets bucket even when nothing is found, so that operator[] can insert there without hashing
// again.
CLvMapPtrToPtr::CAssoc* CLvMapPtrToPtr::GetAssocAt(void* key, unsigned& bucket) const
{
    // Key 0x1230 hashes to 0x123, which is 291, and falls in bucket 2 of 17.
    bucket = HashKey(key) % m_nHashTableSize;
    if (!m_pHashTable)
        return nullptr;
    for (CAssoc* p = m_pHashTable[bucket]; p; p = p->pNext)
    {
        if (p->key == key)
            return p;
    }
    return nullptr;
}

CLvMapPtrToPtr::CAssoc* CLvMapPtrToPtr::NewAssoc()
{
    if (!m_pFreeList)
    {
        CLvPlex* block = CLvPlex::Create(m_pBlocks, static_cast<unsigned>(m_nBlockSize), sizeof(CAssoc));
        // Chained so that the free list hands them out in address order.
        auto* assocs = static_cast<CAssoc*>(block->data());
        for (int i = m_nBlockSize - 1; i >= 0; --i)
        {
            assocs[i].pNext = m_pFreeList;
            m_pFreeList = &assocs[i];
        }
    }
    CAssoc* p = m_pFreeList;
    m_pFreeList = p->pNext;
    p->key = nullptr;
    p->value = nullptr;
    ++m_nCount;
    return p;
}

void*& CLvMapPtrToPtr::operator[](void* key)
{
    unsigned bucket = 0;
    CAssoc* p = GetAssocAt(key, bucket);
    if (p)
        return p->value;
    // The bucket found above stays valid, because the table is created with the size it was
    // computed from.
    if (!m_pHashTable)
        InitHashTable(m_nHashTableSize, true);
    p = NewAssoc();
    p->key = key;
    p->pNext = m_pHashTable[bucket];
    m_pHashTable[bucket] = p;
    // With 17 buckets the 35th association grows the table to 69. Growing relinks associations
    // without moving them, so p is still good for the return.
    if (static_cast<unsigned>(m_nCount) > 2 * m_nHashTableSize)
        Grow();
    return p->value;
}

void CLvMapPtrToPtr::Grow()
{
    // Chains stay short however many objects an archive holds: a fixed table made storing
    // hundreds of thousands of objects quadratic.
    const unsigned newSize = m_nHashTableSize * 4 + 1;
    auto** table = new CAssoc*[newSize]();
    for (unsigned b = 0; b < m_nHashTableSize; ++b)
    {
        CAssoc* p = m_pHashTable[b];
        while (p)
        {
            CAssoc* next = p->pNext;
            const unsigned nb = HashKey(p->key) % newSize;
            p->pNext = table[nb];
            table[nb] = p;
            p = next;
        }
    }
    delete[] m_pHashTable;
    m_pHashTable = table;
    m_nHashTableSize = newSize;
}

bool CLvMapPtrToPtr::Lookup(void* key, void*& value) const
{
    unsigned bucket = 0;
    const CAssoc* p = GetAssocAt(key, bucket);
    if (!p)
        return false;
    value = p->value;
    return true;
}

// The table size is kept, so a map filled again starts with as many buckets as it had grown to.
void CLvMapPtrToPtr::RemoveAll()
{
    delete[] m_pHashTable;
    m_pHashTable = nullptr;
    m_nCount = 0;
    // The free list points into the blocks released next, so it must be emptied with them.
    m_pFreeList = nullptr;
    if (m_pBlocks)
        m_pBlocks->FreeDataChain();
    m_pBlocks = nullptr;
}
