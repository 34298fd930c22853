#pragma once

#include "CLvArchiveException.h"
#include "CLvMapPtrToPtr.h"
#include "CLvObArray.h"
#include "CLvObject.h"
#include "CLvPtrArray.h"
#include "CLvString.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

// The serialisation format of every file the system writes: little-endian primitive values,
// compact counts and strings, and tagged object references that write each class and object
// once and refer back to it by index. An archive works on a file or on a memory buffer, in one
// direction, for one pass.
//
// Everything read is checked against the bytes that remain before it is trusted: a damaged or
// hostile file raises CLvArchiveException, never a huge allocation or a crash.
class CLvArchive : public CLvObject
{
public:
    CLvArchive() = default;
    CLvArchive(const CLvArchive&) = delete;
    CLvArchive& operator=(const CLvArchive&) = delete;
    ~CLvArchive() override;

    // One file (or buffer) per archive: 0 when already created or the file cannot be opened.
    int Create(const char* path, int bStoring);
    // Storing collects the bytes in GetMemoryData(); loading reads pData, which the caller keeps
    // alive for the archive's life.
    int CreateMemory(int bStoring, const void* pData = nullptr, size_t nBytes = 0);

    int IsStoring() const { return m_nMode; }
    int IsLoading() const { return !m_nMode; }
    const char* GetFileName() const { return m_strFileName; }
    void SetFileName(const char* name) { m_strFileName = name; }
    uint64_t GetPosition() const { return m_nPos; }
    // Loading: bytes not yet read. Storing: 0.
    uint64_t GetRemaining() const { return m_nMode ? 0 : m_nSize - m_nPos; }
    const std::vector<uint8_t>& GetMemoryData() const { return m_vecMemOut; }
    // Loading a file: the most read ahead at once (kReadAheadCap unless set; at least 1).
    void SetReadAheadSize(uint64_t n) { m_nReadAhead = std::max<uint64_t>(n, 1); }

    // Up to n bytes; returns how many were read. Never raises.
    uint32_t Read(void* buf, uint32_t n);
    // Exactly n bytes, or cause 8.
    void ReadBytes(void* buf, uint32_t n);
    void Write(const void* buf, uint32_t n);
    int Close();
    void Abort();

    CLvArchive& operator<<(uint8_t v) { return PutLE(v); }
    CLvArchive& operator<<(int16_t v) { return PutLE(static_cast<uint16_t>(v)); }
    CLvArchive& operator<<(uint16_t v) { return PutLE(v); }
    CLvArchive& operator<<(int32_t v) { return PutLE(static_cast<uint32_t>(v)); }
    CLvArchive& operator<<(uint32_t v) { return PutLE(v); }
    CLvArchive& operator<<(float v);
    CLvArchive& operator<<(double v);
    // A file value has a fixed width; these would silently pick one, so say it explicitly.
    CLvArchive& operator<<(bool) = delete;
    CLvArchive& operator<<(char) = delete;
    CLvArchive& operator<<(signed char) = delete;
    CLvArchive& operator<<(long) = delete;
    CLvArchive& operator<<(unsigned long) = delete;
    CLvArchive& operator<<(long long) = delete;
    CLvArchive& operator<<(unsigned long long) = delete;

    CLvArchive& operator>>(uint8_t& v) { return GetLE(v); }
    CLvArchive& operator>>(int16_t& v);
    CLvArchive& operator>>(uint16_t& v) { return GetLE(v); }
    CLvArchive& operator>>(int32_t& v);
    CLvArchive& operator>>(uint32_t& v) { return GetLE(v); }
    CLvArchive& operator>>(float& v);
    CLvArchive& operator>>(double& v);

    void WriteCount(uint32_t n);
    // A count of items that each take at least nMinBytesEach bytes in the archive; a count the
    // rest of the archive cannot hold raises cause 8 before anyone allocates for it. Pass 0 only
    // for items that take no bytes at all.
    uint32_t ReadCount(uint32_t nMinBytesEach = 1);
    void CheckRemaining(uint64_t nItems, uint32_t nMinBytesEach) const;

    // The string encoding for text of any length (CLvString's operators use it).
    void WriteString(const char* s, uint32_t len);
    void ReadString(CLvString& s);

    void WriteObject(const CLvObject* pOb);
    CLvObject* ReadObject(const CLvRuntimeClass* pClassRequested);
    void WriteClass(const CLvRuntimeClass* pClass);
    CLvRuntimeClass* ReadClass(const CLvRuntimeClass* pClassRequested, uint32_t* pSchema, uint32_t* pObTag);
    void MapObject(const CLvObject* pOb);
    // The stored layout of the object being loaded, once; -1 afterwards.
    int GetObjectSchema();
    // Loading: takes the objects of arr (emptying it) and deletes them only with the archive.
    // A reader that replaces objects it has just read hands the old ones over here, because
    // the rest of the file may still refer back to them.
    void RetireLoaded(CLvObArray& arr);
    // Loading a library: a super emitter may use a template of a folder stored after its own,
    // so the template arrives inside the emitter's list, before the folder that owns it. Such
    // an object waits here (deleted with the archive) until an owner's list claims it; reading
    // without SetOwnersMayFollow refuses it instead. CheckAllOwned raises cause 5 when one was
    // never claimed.
    void SetOwnersMayFollow(bool bMay) { m_bOwnersMayFollow = bMay; }
    bool OwnersMayFollow() const { return m_bOwnersMayFollow; }
    void HoldUnowned(CLvObject* pOb);
    bool ClaimUnowned(CLvObject* pOb);
    void CheckAllOwned() const;

    [[noreturn]] void ThrowException(int cause) const;

    // Runs of new objects of one class, read in bulk by a caller that knows the class's stored
    // body (a property's keys, which a large project holds by the million). Only the form a
    // writer gives a known class's new object is taken this way; anything else (the class's
    // first appearance, a back-reference, another class, bytes not yet at hand) goes through
    // ReadObject, so a damaged file fails there exactly as before.
    struct SNewObjectTag
    {
        uint8_t bytes[6];
        uint32_t nBytes;
        // The stored layout number, as GetObjectSchema would give it inside Serialize.
        uint32_t nSchema;
    };
    // False when pClass has not been read in this archive yet, or no object may be read at the
    // current depth.
    bool FindNewObjectTag(const CLvRuntimeClass* pClass, SNewObjectTag& tag) const;
    // Loading: the bytes from the current position on that are at hand without reading.
    const uint8_t* GetBytesAtHand(uint64_t& nBytes) const;
    // How many more objects the archive's table can take.
    uint32_t GetObjectRoom() const { return kMaxMapCount - m_nMapCount; }
    // Consumes nBytes of GetBytesAtHand, which held the n new objects obs, and maps them in order.
    void TakeNewObjects(CLvObject* const* obs, uint32_t n, uint64_t nBytes);

    // Index space: classes and objects share it; 0 is the null reference.
    static constexpr uint32_t kMaxMapCount = 0x3FFFFFFE;
    // Deeper nesting of objects than any real file has; a crafted file could otherwise run the
    // reader out of stack.
    static constexpr int kMaxObjectDepth = 256;
    // The most of a file read ahead at once.
    static constexpr uint64_t kReadAheadCap = 4u << 20;
    // The loading table is reserved for one object per this many bytes of the file (a key of a
    // large project takes 34), up to kMaxTableReserve entries; beyond that it grows as needed.
    static constexpr uint64_t kBytesPerObjectEstimate = 32;
    static constexpr uint64_t kMaxTableReserve = 4u << 20;

private:
    enum : uint8_t
    {
        kSlotObject,
        kSlotClass
    };

    template <class U>
    CLvArchive& PutLE(U v)
    {
        uint8_t bytes[sizeof(U)];
        for (size_t i = 0; i < sizeof(U); ++i)
            bytes[i] = static_cast<uint8_t>(v >> (8 * i));
        Write(bytes, sizeof(U));
        return *this;
    }
    template <class U>
    CLvArchive& GetLE(U& v)
    {
        uint8_t bytes[sizeof(U)];
        // Nearly every value lies inside the bytes already read: taken from there directly.
        if (m_nPos - m_nWindowStart + sizeof(U) <= m_nWindowSize)
        {
            std::memcpy(bytes, m_pWindow + (m_nPos - m_nWindowStart), sizeof(U));
            m_nPos += sizeof(U);
        }
        else
        {
            ReadBytes(bytes, sizeof(U));
        }
        U r = 0;
        for (size_t i = 0; i < sizeof(U); ++i)
            r = static_cast<U>(r | static_cast<U>(static_cast<U>(bytes[i]) << (8 * i)));
        v = r;
        return *this;
    }
    uint64_t ReadU64();
    void Skip(uint64_t n);
    // Loading from a file: reads the next bytes of the file into the window; false at its end.
    bool FillWindow();
    bool HasStream() const { return m_pFile || m_bMemory; }
    void InitTables();
    uint32_t NextIndex();
    void MapLoaded(void* p, uint8_t kind);
    uint32_t LoadedSchema(const CLvRuntimeClass* pClass) const;

    CLvString m_strFileName;
    FILE* m_pFile = nullptr;
    int m_nMode = 0;
    int m_bCreated = 0;
    int m_nObjectSchema = -1;
    uint32_t m_nMapCount = 0;
    int m_nDepth = 0;

    // Multi-byte values are composed from their bytes, so no host-order flag is needed.
    bool m_bMemory = false;
    const uint8_t* m_pMemIn = nullptr;
    std::vector<uint8_t> m_vecMemOut;
    uint64_t m_nPos = 0;
    uint64_t m_nSize = 0;

    // Loading: the bytes at hand, file offsets m_nWindowStart up to m_nWindowStart +
    // m_nWindowSize. A memory archive's window is its whole buffer; a file's holds the whole
    // file when it fits m_nReadAhead and successive chunks of that size otherwise, so a value
    // costs no call into the C library.
    const uint8_t* m_pWindow = nullptr;
    uint64_t m_nWindowStart = 0;
    uint64_t m_nWindowSize = 0;
    std::unique_ptr<uint8_t[]> m_pReadAhead;
    uint64_t m_nReadAheadSize = 0;
    uint64_t m_nReadAhead = kReadAheadCap;

    // Loading: every class and object read, by index (0 is the null reference), and which of
    // the two each entry is.
    std::vector<void*> m_vecLoaded;
    std::vector<std::unique_ptr<CLvObject>> m_arrRetired;
    std::vector<std::unique_ptr<CLvObject>> m_arrUnowned;
    bool m_bOwnersMayFollow = false;
    std::vector<uint8_t> m_vecLoadKind;
    // Loading: each class read, with its index, in the order read.
    std::vector<std::pair<const CLvRuntimeClass*, uint32_t>> m_vecLoadedClasses;
    std::unique_ptr<CLvMapPtrToPtr> m_pSchemaMap;
    std::unique_ptr<CLvMapPtrToPtr> m_pStoreMap;
};

CLvArchive& operator<<(CLvArchive& ar, const CLvString& s);
CLvArchive& operator>>(CLvArchive& ar, CLvString& s);
CLvArchive& operator<<(CLvArchive& ar, const CLvObject* pOb);
CLvArchive& operator>>(CLvArchive& ar, CLvObject*& pOb);
