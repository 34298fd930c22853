#include "LvOwnedObjects.h"

#include "CDataKey.h"
#include "CDataOverLifeKey.h"
#include "CKey.h"
#include "CLvArchive.h"
#include "CLvObArray.h"
#include "LvKeyArrays.h"
#include "LvLibraryStore.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace
{
// Reads one element of a stored array; bNew tells whether it was a new object rather than a
// reference back to one read earlier. Only a new object takes an entry of the archive's table
// (a reference maps nothing), so the table, not the length of the bytes, tells them apart: a
// new object with a short body (a shape folder with no name and no shapes) takes no more bytes
// than the long form of a reference.
CLvObject* ReadElement(CLvArchive& ar, const CLvRuntimeClass* pClass, bool& bNew)
{
    const uint32_t roomBefore = ar.GetObjectRoom();
    CLvObject* pOb = ar.ReadObject(pClass);
    bNew = ar.GetObjectRoom() < roomBefore;
    return pOb;
}

CLvObject* ReadOwnedObject(CLvArchive& ar, const CLvRuntimeClass* pClass)
{
    bool bNew = false;
    CLvObject* pOb = ReadElement(ar, pClass, bNew);
    if (pOb == nullptr)
        ar.ThrowException(CLvArchiveException::kBadClass);
    if (!bNew && !ar.ClaimUnowned(pOb))
        ar.ThrowException(CLvArchiveException::kBadIndex);
    return pOb;
}

uint32_t LoadLE32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

int32_t LoadInt(const uint8_t* p)
{
    return static_cast<int32_t>(LoadLE32(p));
}

float LoadFloat(const uint8_t* p)
{
    return std::bit_cast<float>(LoadLE32(p));
}

// What each key's Serialize reads, for the layouts read in bulk. A parse of 0 bytes means the
// layout (or the global reading mode) is left to Serialize.
struct SValueKeyBody
{
    template <class TKey, class TPos>
    static uint32_t Bytes(int layout, TPos TKey::*)
    {
        // A combined library's tangents are stored in another form.
        if (m_appLibrary.m_bCombinedRead && layout == 2)
            return 0;
        return layout == 1 ? 8 : layout == 2 ? 32 : 0;
    }
    template <class TKey, class TPos>
    static void Parse(TKey& key, TPos TKey::*pos, const uint8_t* p, uint32_t nBytes)
    {
        if constexpr (std::is_same_v<TPos, int>)
            key.*pos = LoadInt(p);
        else
            key.*pos = LoadFloat(p);
        key.m_fValue = LoadFloat(p + 4);
        if (nBytes == 8)
            return;
        key.m_fInX = LoadFloat(p + 8);
        key.m_fInY = LoadFloat(p + 12);
        key.m_fOutX = LoadFloat(p + 16);
        key.m_fOutY = LoadFloat(p + 20);
        key.m_bJoined = LoadInt(p + 24);
        key.m_bLinear = LoadInt(p + 28);
    }
};

// The layout Serialize sees for a stored layout number (Lv_KeyLayout).
int KeyLayout(uint32_t schema, int current)
{
    const int layout = static_cast<int>(schema);
    return layout < 0 ? current : layout;
}

uint32_t BodyBytes(const CDataKey*, uint32_t schema)
{
    return SValueKeyBody::Bytes(KeyLayout(schema, 2), &CDataKey::m_nFrame);
}

uint32_t BodyBytes(const CDataOverLifeKey*, uint32_t schema)
{
    return SValueKeyBody::Bytes(KeyLayout(schema, 2), &CDataOverLifeKey::m_fTime);
}

uint32_t BodyBytes(const CKey*, uint32_t schema)
{
    return KeyLayout(schema, 2) == 2 ? 36 : 0;
}

void ParseBody(CDataKey& key, const uint8_t* p, uint32_t nBytes)
{
    SValueKeyBody::Parse(key, &CDataKey::m_nFrame, p, nBytes);
}

void ParseBody(CDataOverLifeKey& key, const uint8_t* p, uint32_t nBytes)
{
    SValueKeyBody::Parse(key, &CDataOverLifeKey::m_fTime, p, nBytes);
}

void ParseBody(CKey& key, const uint8_t* p, uint32_t)
{
    key.m_nFrame = LoadInt(p);
    key.m_fX = LoadFloat(p + 4);
    key.m_fY = LoadFloat(p + 8);
    key.m_fInX = LoadFloat(p + 12);
    key.m_fInY = LoadFloat(p + 16);
    key.m_fOutX = LoadFloat(p + 20);
    key.m_fOutY = LoadFloat(p + 24);
    key.m_bJoined = LoadInt(p + 28);
    key.m_bLinear = LoadInt(p + 32);
}

// Where a key stands in its array's order (Lv_SortLoadedKeys).
int KeyPosition(const CDataKey& key)
{
    return key.m_nFrame;
}

float KeyPosition(const CDataOverLifeKey& key)
{
    return key.m_fTime;
}

int KeyPosition(const CKey& key)
{
    return key.m_nFrame;
}

// The keys of one array: whole runs of new keys in the form a writer stores them are parsed
// straight from the bytes at hand, with one bounds check per run; every other element is read
// through ReadObject, as any owned object. True when every key was parsed here and none stands
// before the one preceding it: the array is in order already, as a saved array always is, and
// sorting would only read every key again.
template <class TKey>
bool ReadKeys(CLvArchive& ar, CLvObArray& arr, uint32_t count, const CLvRuntimeClass* pClass)
{
    bool bAscending = true;
    decltype(KeyPosition(std::declval<const TKey&>())) previous{};
    CLvArchive::SNewObjectTag tag{};
    uint32_t nBody = 0;
    const auto findTag = [&] {
        nBody = ar.FindNewObjectTag(pClass, tag) ? BodyBytes(static_cast<TKey*>(nullptr), tag.nSchema) : 0;
    };
    findTag();
    uint32_t i = 0;
    while (i < count)
    {
        if (nBody != 0)
        {
            uint64_t atHand = 0;
            const uint8_t* p = ar.GetBytesAtHand(atHand);
            const uint32_t nRecord = tag.nBytes + nBody;
            const uint64_t nFit = std::min<uint64_t>({atHand / nRecord, count - i, ar.GetObjectRoom()});
            CLvObject** out = nFit ? &arr.ElementAt(static_cast<int>(i)) : nullptr;
            uint32_t n = 0;
            // The short tag of two bytes is by far the most common: compared without a call.
            const auto isTag = [&tag](const uint8_t* q) {
                return q[0] == tag.bytes[0] && q[1] == tag.bytes[1] &&
                       (tag.nBytes == 2 || std::memcmp(q + 2, tag.bytes + 2, 4) == 0);
            };
            uint32_t nRun = 0;
            while (nRun < nFit && isTag(p + uint64_t(nRun) * nRecord))
                ++nRun;
            const auto keep = [&](TKey* key) {
                ParseBody(*key, p + tag.nBytes, nBody);
                if (i + n != 0 && KeyPosition(*key) < previous)
                    bAscending = false;
                previous = KeyPosition(*key);
                out[n++] = key;
                p += nRecord;
            };
            // A long run's blocks are taken a chunk at a time and written ahead of use: nearly
            // all of a key's cost is the first touch of its block. A short one (a library's
            // property holds one or two keys) is not worth the bookkeeping.
            constexpr uint32_t kFewKeys = 8;
            constexpr uint32_t kChunk = 256;
            constexpr uint32_t kAhead = 8;
            if (nRun <= kFewKeys)
            {
                while (n < nRun)
                    keep(new TKey);
            }
            void* blocks[kChunk];
            while (n < nRun)
            {
                const uint32_t m = std::min(kChunk, nRun - n);
                TKey::AllocateBlocks(blocks, m);
                for (uint32_t k = 0; k < m; ++k)
                {
                    if (k + kAhead < m)
                        __builtin_prefetch(blocks[k + kAhead], 1);
                    keep(::new (blocks[k]) TKey);
                }
            }
            if (n != 0)
            {
                ar.TakeNewObjects(out, n, uint64_t(n) * nRecord);
                i += n;
                continue;
            }
        }
        arr.ElementAt(static_cast<int>(i)) = ReadOwnedObject(ar, pClass);
        bAscending = false;
        ++i;
        // The element may have been the class's first appearance.
        findTag();
    }
    return bAscending;
}
} // namespace

void Lv_ReadOwnedObjects(CLvArchive& ar, CLvObArray& arr, const CLvRuntimeClass* pClass)
{
    Lv_DeleteObjects(arr);
    // Every reference takes at least its 16-bit tag.
    const uint32_t count = ar.ReadCount(2);
    arr.SetSize(static_cast<int>(count));
    bool bInOrder = false;
    if (pClass == &CDataKey::classCDataKey)
        bInOrder = ReadKeys<CDataKey>(ar, arr, count, pClass);
    else if (pClass == &CDataOverLifeKey::classCDataOverLifeKey)
        bInOrder = ReadKeys<CDataOverLifeKey>(ar, arr, count, pClass);
    else if (pClass == &CKey::classCKey)
        bInOrder = ReadKeys<CKey>(ar, arr, count, pClass);
    else
    {
        for (uint32_t i = 0; i < count; ++i)
            arr.ElementAt(static_cast<int>(i)) = ReadOwnedObject(ar, pClass);
    }
    // Each element read is there and of pClass: ReadObject checked its class against pClass.
    if (pClass != nullptr && !bInOrder)
        Lv_SortLoadedKeys(arr, pClass);
}

void Lv_ReadReferencedObjects(CLvArchive& ar, CLvObArray& arr, const CLvRuntimeClass* pClass)
{
    arr.RemoveAll();
    const uint32_t count = ar.ReadCount(2);
    for (uint32_t i = 0; i < count; ++i)
    {
        bool bNew = false;
        CLvObject* pOb = ReadElement(ar, pClass, bNew);
        if (pOb == nullptr)
        {
            arr.RemoveAll();
            ar.ThrowException(CLvArchiveException::kBadClass);
        }
        if (bNew && ar.OwnersMayFollow())
            ar.HoldUnowned(pOb);
        else if (bNew)
        {
            // Deleting it here would leave the archive's table pointing at its freed parts,
            // which the rest of the file could still refer back to.
            CLvObArray orphan;
            orphan.Add(pOb);
            ar.RetireLoaded(orphan);
            arr.RemoveAll();
            ar.ThrowException(CLvArchiveException::kBadIndex);
        }
        arr.Add(pOb);
    }
}
