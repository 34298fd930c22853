/*
 * Stores and loads a graph of objects as little-endian bytes, in a file or in memory. Loading goes
 * through a window of bytes at hand: Read copies from it and FillWindow refills it from the file,
 * while a memory archive has its whole input as the window. Classes and objects share one sequence
 * of indices, and a repeated class or object is written as its index alone. Writer and reader must
 * therefore number in exactly the same order, since no index is stored when it is first given out.
 * Create or CreateMemory has to succeed before values move, and errors in the data leave through
 * ThrowException.
 */
#include "CLvArchive.h"

#include "UniqueFd.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace
{
// Tags of object references.
constexpr uint16_t kNullTag = 0x0000;
// Escape for indices too large for 15 bits: a 32-bit tag follows, in which kBigClassTag marks a
// class.
constexpr uint16_t kBigObjectTag = 0x7FFF;
constexpr uint16_t kClassTag = 0x8000;
// Cannot be mistaken for a class reference, because the largest short one is 0x8000 + 0x7FFE =
// 0xFFFE.
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint32_t kBigClassTag = 0x80000000u;
constexpr uint32_t kMaxSmallIndex = 0x7FFE;

// String length markers.
constexpr uint8_t kLongStringMarker = 0xFF;
// A length field holding this value is refused by ReadString, so WriteString moves to the 4-byte
// form from 65534 on.
constexpr uint16_t kUnreadableMarker = 0xFFFE;
constexpr uint16_t kHugeStringMarker = 0xFFFF;
constexpr uint16_t kBigCountMarker = 0xFFFF;

// The stdio lock is pure overhead for a single-threaded writer that makes one call per value.
size_t WriteStream(const void* buf, size_t n, FILE* f)
{
#ifdef __GLIBC__
    return fwrite_unlocked(buf, 1, n, f);
#else
    return std::fwrite(buf, 1, n, f);
#endif
}

// The pointer maps hold indices and schema numbers in their value slots; these pointers are never
// dereferenced.
void* IndexAsPtr(uint32_t i)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(i));
}

uint32_t PtrAsIndex(void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}
} // namespace

// A failing fclose goes unnoticed here; a writer that must know its last buffered bytes arrived
// calls Close first.
CLvArchive::~CLvArchive()
{
    if (m_pFile)
        std::fclose(m_pFile);
}

// The array is emptied but its objects go to the archive, because the load table may still hold
// their addresses and a later tag can refer back to them.
void CLvArchive::RetireLoaded(CLvObArray& arr)
{
    for (int i = 0; i < arr.GetSize(); ++i)
        m_arrRetired.emplace_back(arr[i]);
    arr.RemoveAll();
}

void CLvArchive::HoldUnowned(CLvObject* pOb)
{
    m_arrUnowned.emplace_back(pOb);
}

// Hands pOb over to the caller: release comes before erase, as erasing the entry while it still
// held the object would delete it. False means the object was not being held.
bool CLvArchive::ClaimUnowned(CLvObject* pOb)
{
    for (auto it = m_arrUnowned.begin(); it != m_arrUnowned.end(); ++it)
    {
        if (it->get() == pOb)
        {
            static_cast<void>(it->release());
            m_arrUnowned.erase(it);
            return true;
        }
    }
    return false;
}

// An object that is still held here was loaded but claimed by nobody, which is treated as a fault
// in the data.
void CLvArchive::CheckAllOwned() const
{
    if (!m_arrUnowned.empty())
        ThrowException(CLvArchiveException::kBadIndex);
}

// Works once per archive. The members are set only after every check has passed, so a failed
// attempt leaves the archive free for another try.
int CLvArchive::Create(const char* path, int bStoring)
{
    if (m_bCreated || !path)
        return 0;
    // The reader's checks need the true size, which only a regular file has; anything else is
    // refused before it is read, and a FIFO without waiting in open() for a writer.
    std::string why;
    FILE* f = bStoring ? std::fopen(path, "wb") : OpenRegularFileStream(path, &why);
    if (!f)
    {
        std::printf("Couldn't open file %s; %s\n", path, bStoring ? std::strerror(errno) : why.c_str());
        return 0;
    }
    uint64_t size = 0;
    if (!bStoring)
    {
        struct stat st
        {
        };
        if (fstat(fileno(f), &st) != 0)
        {
            std::printf("Couldn't open file %s; %s\n", path, std::strerror(errno));
            std::fclose(f);
            return 0;
        }
        size = static_cast<uint64_t>(st.st_size);
    }
    m_pFile = f;
    m_bCreated = 1;
    m_nMode = bStoring ? 1 : 0;
    m_nSize = size;
    m_nPos = 0;
    m_strFileName = path;
    return 1;
}

// The input is not copied, so pData has to outlive the reading. A null pData gives an empty input.
int CLvArchive::CreateMemory(int bStoring, const void* pData, size_t nBytes)
{
    if (m_bCreated)
        return 0;
    m_bCreated = 1;
    m_bMemory = true;
    m_nMode = bStoring ? 1 : 0;
    m_pMemIn = bStoring ? nullptr : static_cast<const uint8_t*>(pData);
    m_nSize = (bStoring || !pData) ? 0 : nBytes;
    m_nPos = 0;
    m_pWindow = m_pMemIn;
    m_nWindowStart = 0;
    m_nWindowSize = m_nSize;
    m_strFileName = "";
    return 1;
}

// Call it only when the window is used up, since the old window is dropped. At the end of the
// data, and for a memory archive, it returns false.
bool CLvArchive::FillWindow()
{
    if (m_bMemory || !m_pFile || m_nPos >= m_nSize)
        return false;
    // The file's position is always the window's end, which the reader has reached.
    const uint64_t want = std::min<uint64_t>(m_nSize - m_nPos, m_nReadAhead);
    // The buffer is kept between calls and grows only when a larger piece is wanted.
    if (m_nReadAheadSize < want)
    {
        // Not cleared first: the read fills it.
        m_pReadAhead = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(want));
        m_nReadAheadSize = want;
    }
    const size_t got = std::fread(m_pReadAhead.get(), 1, static_cast<size_t>(want), m_pFile);
    m_pWindow = m_pReadAhead.get();
    m_nWindowStart = m_nPos;
    m_nWindowSize = got;
    return got > 0;
}

// Returns how many bytes were copied, fewer than n only when the data ends or the file fails, and
// 0 on a storing archive. ReadBytes is the variant that throws instead.
uint32_t CLvArchive::Read(void* buf, uint32_t n)
{
    if (m_nMode)
        return 0;
    auto* out = static_cast<uint8_t*>(buf);
    uint32_t got = 0;
    while (got < n)
    {
        // Cannot wrap below zero, because m_nPos never passes the window's end: Skip moves the
        // window along when it goes further.
        const uint64_t atHand = m_nWindowStart + m_nWindowSize - m_nPos;
        if (atHand == 0)
        {
            if (!FillWindow())
                break;
            continue;
        }
        const auto take = static_cast<uint32_t>(std::min<uint64_t>(n - got, atHand));
        std::memcpy(out + got, m_pWindow + (m_nPos - m_nWindowStart), take);
        got += take;
        m_nPos += take;
    }
    return got;
}

void CLvArchive::ReadBytes(void* buf, uint32_t n)
{
    if (Read(buf, n) != n)
        ThrowException(CLvArchiveException::kFileError);
}

// Moves within the window by changing m_nPos alone. Beyond it the file must seek too: with the
// window ending at 100, m_nPos at 90 and n 50, the file moves on 40 bytes and an empty window
// starts at 140.
void CLvArchive::Skip(uint64_t n)
{
    if (n == 0)
        return;
    // Checked before anything moves, because fseeko would go past the end of the file without an
    // error.
    if (n > GetRemaining())
        ThrowException(CLvArchiveException::kShortString);
    const uint64_t windowEnd = m_nWindowStart + m_nWindowSize;
    if (m_pFile && m_nPos + n > windowEnd)
    {
        // Past what was read ahead: the file moves on from the window's end.
        if (fseeko(m_pFile, static_cast<off_t>(m_nPos + n - windowEnd), SEEK_CUR) != 0)
            ThrowException(CLvArchiveException::kShortString);
        m_nWindowStart = m_nPos + n;
        m_nWindowSize = 0;
    }
    m_nPos += n;
}

// Without a stream, or with no bytes, this does nothing; on a loading archive it throws.
void CLvArchive::Write(const void* buf, uint32_t n)
{
    if (!HasStream() || n == 0)
        return;
    if (!m_nMode)
        ThrowException(CLvArchiveException::kFileError);
    if (m_bMemory)
    {
        const auto* p = static_cast<const uint8_t*>(buf);
        m_vecMemOut.insert(m_vecMemOut.end(), p, p + n);
    }
    else if (WriteStream(buf, n, m_pFile) != n)
    {
        ThrowException(CLvArchiveException::kFileError);
    }
    m_nPos += n;
}

// Buffered bytes may reach the disk only in fclose, so its failure counts as a failed write.
// Returns 0 when no file is open, as for a memory archive.
int CLvArchive::Close()
{
    if (!m_pFile)
        return 0;
    FILE* f = m_pFile;
    // Cleared before fclose, which ends the stream even when it fails; the destructor must not
    // close it again after the throw.
    m_pFile = nullptr;
    if (std::fclose(f) != 0)
        ThrowException(CLvArchiveException::kFileError);
    return 1;
}

// Drops the file and the index tables without throwing. Swapping with empty vectors gives their
// memory back, which clear() would not do.
void CLvArchive::Abort()
{
    if (m_pFile)
        std::fclose(m_pFile);
    m_pFile = nullptr;
    std::vector<void*>().swap(m_vecLoaded);
    std::vector<uint8_t>().swap(m_vecLoadKind);
    m_vecLoadedClasses.clear();
    m_pSchemaMap.reset();
    m_pStoreMap.reset();
}

void CLvArchive::ThrowException(int cause) const
{
    LvThrowArchiveException(cause, m_strFileName);
}

// The bit pattern is stored, not a converted number, so each float comes back exactly.
CLvArchive& CLvArchive::operator<<(float v)
{
    return PutLE(std::bit_cast<uint32_t>(v));
}

CLvArchive& CLvArchive::operator<<(double v)
{
    return PutLE(std::bit_cast<uint64_t>(v));
}

CLvArchive& CLvArchive::operator>>(int16_t& v)
{
    uint16_t u = 0;
    GetLE(u);
    v = static_cast<int16_t>(u);
    return *this;
}

CLvArchive& CLvArchive::operator>>(int32_t& v)
{
    uint32_t u = 0;
    GetLE(u);
    v = static_cast<int32_t>(u);
    return *this;
}

CLvArchive& CLvArchive::operator>>(float& v)
{
    uint32_t u = 0;
    GetLE(u);
    v = std::bit_cast<float>(u);
    return *this;
}

uint64_t CLvArchive::ReadU64()
{
    uint64_t u = 0;
    GetLE(u);
    return u;
}

CLvArchive& CLvArchive::operator>>(double& v)
{
    v = std::bit_cast<double>(ReadU64());
    return *this;
}

// 500 takes two bytes; 70000 takes the marker 0xFFFF and four more. 65535 itself needs the long
// form, because its short form would read as the marker.
void CLvArchive::WriteCount(uint32_t n)
{
    if (n < kBigCountMarker)
    {
        *this << static_cast<uint16_t>(n);
        return;
    }
    *this << kBigCountMarker << n;
}

// nMinBytesEach is the least one item can take in the file. A count of 1000000 at 4 bytes each is
// refused unless 4000000 bytes remain, so callers can size an array by the result.
uint32_t CLvArchive::ReadCount(uint32_t nMinBytesEach)
{
    uint16_t w = 0;
    *this >> w;
    uint32_t n = w;
    if (w == kBigCountMarker)
        *this >> n;
    // Counts size int-indexed arrays.
    if (n > static_cast<uint32_t>(INT32_MAX))
        ThrowException(CLvArchiveException::kBadIndex);
    CheckRemaining(n, nMinBytesEach);
    return n;
}

void CLvArchive::CheckRemaining(uint64_t nItems, uint32_t nMinBytesEach) const
{
    // The product is formed in 64 bits, so a count from ReadCount cannot overflow it.
    if (nItems * nMinBytesEach > GetRemaining())
        ThrowException(CLvArchiveException::kFileError);
}

// Length 200 is one byte, 300 is 0xFF and two bytes, 70000 is 0xFF, 0xFFFF and four bytes. Each
// limit is the first value that would read as a marker.
void CLvArchive::WriteString(const char* s, uint32_t len)
{
    if (len < kLongStringMarker)
    {
        *this << static_cast<uint8_t>(len);
    }
    else if (len < kUnreadableMarker)
    {
        *this << kLongStringMarker << static_cast<uint16_t>(len);
    }
    else
    {
        *this << kLongStringMarker << kHugeStringMarker << len;
    }
    Write(s, len);
}

// Undoes the three length forms of WriteString, then reads the text straight into the string's own
// buffer.
void CLvArchive::ReadString(CLvString& s)
{
    uint8_t b = 0;
    *this >> b;
    uint32_t len = b;
    if (b == kLongStringMarker)
    {
        uint16_t w = 0;
        *this >> w;
        if (w == kUnreadableMarker)
            ThrowException(CLvArchiveException::kBadLengthMarker);
        len = w;
        if (w == kHugeStringMarker)
            *this >> len;
    }
    // Refused before the string is touched, so a length beyond the data leaves s as it was.
    if (len > GetRemaining())
        ThrowException(CLvArchiveException::kShortString);
    // A longer stored text is consumed whole and cut to what the string holds.
    const uint32_t keep = std::min<uint32_t>(len, CLvString::kMaxLength);
    char* buf = s.GetData();
    if (Read(buf, keep) != keep)
        ThrowException(CLvArchiveException::kShortString);
    buf[keep] = '\0';
    // Without this the cut-off rest of the text would be read as the next value.
    Skip(len - keep);
}

CLvArchive& operator<<(CLvArchive& ar, const CLvString& s)
{
    ar.WriteString(s, static_cast<uint32_t>(s.GetLength()));
    return ar;
}

CLvArchive& operator>>(CLvArchive& ar, CLvString& s)
{
    ar.ReadString(s);
    return ar;
}

CLvArchive& operator<<(CLvArchive& ar, const CLvObject* pOb)
{
    ar.WriteObject(pOb);
    return ar;
}

CLvArchive& operator>>(CLvArchive& ar, CLvObject*& pOb)
{
    pOb = ar.ReadObject(nullptr);
    return ar;
}

// Runs on first use and returns at once when the tables exist. Index 0 stands for null in both
// directions, so real entries start at 1.
void CLvArchive::InitTables()
{
    if (m_nMode)
    {
        if (m_pStoreMap)
            return;
        // Sized so a library of a few thousand objects stores without long chains.
        m_pStoreMap = std::make_unique<CLvMapPtrToPtr>(16);
        m_pStoreMap->InitHashTable(137);
        m_pStoreMap->SetAt(nullptr, IndexAsPtr(0));
    }
    else
    {
        if (!m_vecLoaded.empty())
            return;
        // Sized once for the objects the file probably holds: growing the table as it filled
        // copied it again and again while a large project loaded. The estimate stays well below
        // the most objects the bytes could hold (each takes at least its 2-byte tag), so a
        // crafted size asks for no more than a fraction of the file's own size.
        const uint64_t estimate = std::min<uint64_t>(m_nSize / kBytesPerObjectEstimate, kMaxTableReserve) + 1;
        m_vecLoaded.reserve(static_cast<size_t>(estimate));
        m_vecLoadKind.reserve(static_cast<size_t>(estimate));
        m_vecLoaded.assign(1, nullptr);
        m_vecLoadKind.assign(1, kSlotObject);
        m_vecLoadedClasses.clear();
    }
    m_nMapCount = 1;
}

// Gives out indices when storing; MapLoaded does the same when loading, under the same limit.
uint32_t CLvArchive::NextIndex()
{
    if (m_nMapCount >= kMaxMapCount)
        ThrowException(CLvArchiveException::kBadIndex);
    return m_nMapCount++;
}

// An entry's place in the two vectors is its index, so both must stay exactly m_nMapCount long.
// That is why a failed second push takes back the first.
void CLvArchive::MapLoaded(void* p, uint8_t kind)
{
    // The index is taken only once both tables hold the entry.
    if (m_nMapCount >= kMaxMapCount)
        ThrowException(CLvArchiveException::kBadIndex);
    m_vecLoaded.push_back(p);
    try
    {
        m_vecLoadKind.push_back(kind);
    }
    catch (...)
    {
        m_vecLoaded.pop_back();
        throw;
    }
    ++m_nMapCount;
}

// Gives pOb the next index without reading or writing a byte, so later references to it resolve.
// The writer and the reader must both call it at the same point, or every index after it differs.
void CLvArchive::MapObject(const CLvObject* pOb)
{
    InitTables();
    if (!pOb)
        return;
    if (m_nMode)
        m_pStoreMap->SetAt(const_cast<CLvObject*>(pOb), IndexAsPtr(NextIndex()));
    else
        MapLoaded(const_cast<CLvObject*>(pOb), kSlotObject);
}

// Answers once per object: a second call returns -1, so a Serialize that needs the number again
// has to keep it.
int CLvArchive::GetObjectSchema()
{
    const int schema = m_nObjectSchema;
    m_nObjectSchema = -1;
    return schema;
}

// A class is described in full the first time and named by index afterwards: index 5 becomes the
// tag 0x8005.
void CLvArchive::WriteClass(const CLvRuntimeClass* pClass)
{
    if (pClass->m_nSchema == CLvRuntimeClass::kSchemaNotStorable)
        ThrowException(CLvArchiveException::kNotStorable);
    InitTables();
    void* found = nullptr;
    if (m_pStoreMap->Lookup(const_cast<CLvRuntimeClass*>(pClass), found))
    {
        const uint32_t i = PtrAsIndex(found);
        if (i <= kMaxSmallIndex)
            *this << static_cast<uint16_t>(kClassTag + i);
        else
            *this << kBigObjectTag << (kBigClassTag + i);
        return;
    }
    // The class takes its index before the object does, in the order ReadClass and ReadObject
    // follow.
    m_pStoreMap->SetAt(const_cast<CLvRuntimeClass*>(pClass), IndexAsPtr(NextIndex()));
    *this << kNewClassTag;
    pClass->Store(*this);
}

// The first object of a new class gives the class index 1 and itself 2. A second object of that
// class writes 0x8001 and gets 3, and storing the first one again writes only 0x0002.
void CLvArchive::WriteObject(const CLvObject* pOb)
{
    InitTables();
    if (!pOb)
    {
        *this << kNullTag;
        return;
    }
    void* found = nullptr;
    if (m_pStoreMap->Lookup(const_cast<CLvObject*>(pOb), found))
    {
        const uint32_t i = PtrAsIndex(found);
        if (i <= kMaxSmallIndex)
            *this << static_cast<uint16_t>(i);
        else
            *this << kBigObjectTag << i;
        return;
    }
    WriteClass(pOb->GetRuntimeClass());
    // Mapped before its data, so references to itself inside that data resolve.
    MapObject(pOb);
    const_cast<CLvObject*>(pOb)->Serialize(*this);
}

// Reads the tag in front of an object. Null means the tag names an object already loaded, or null
// itself; its index is then in pObTag and pSchema is left unset.
CLvRuntimeClass* CLvArchive::ReadClass(const CLvRuntimeClass* pClassRequested, uint32_t* pSchema,
                                       uint32_t* pObTag)
{
    if (pClassRequested && pClassRequested->m_nSchema == CLvRuntimeClass::kSchemaNotStorable)
        ThrowException(CLvArchiveException::kNotStorable);
    InitTables();

    uint16_t tag = 0;
    *this >> tag;
    uint32_t obTag = 0;
    if (tag == kBigObjectTag)
        *this >> obTag;
    else
        obTag = (static_cast<uint32_t>(tag & kClassTag) << 16) | (tag & 0x7FFFu);
    *pObTag = obTag;
    if (!(obTag & kBigClassTag))
        return nullptr;

    CLvRuntimeClass* pClass = nullptr;
    uint32_t schema = 0;
    if (tag == kNewClassTag)
    {
        pClass = CLvRuntimeClass::Load(*this, &schema);
        if (!pClass)
            ThrowException(CLvArchiveException::kBadClass);
        // A stored layout other than the current one is accepted only from a class flagged for it.
        // It is remembered per class, because later references carry only the index.
        if (schema != pClass->GetLayoutNumber())
        {
            if (!(pClass->m_nSchema & CLvRuntimeClass::kSchemaReadsOlder))
                ThrowException(CLvArchiveException::kBadSchema);
            if (!m_pSchemaMap)
                m_pSchemaMap = std::make_unique<CLvMapPtrToPtr>(10);
            m_pSchemaMap->SetAt(pClass, IndexAsPtr(schema));
        }
        MapLoaded(pClass, kSlotClass);
        m_vecLoadedClasses.emplace_back(pClass, m_nMapCount - 1);
    }
    else
    {
        const uint32_t i = obTag & ~kBigClassTag;
        // The kind is checked as well as the range, since the table holds both sorts of pointer
        // and an object must not be cast to a class.
        if (i == 0 || i >= m_nMapCount || m_vecLoadKind[i] != kSlotClass)
            ThrowException(CLvArchiveException::kBadIndex);
        pClass = static_cast<CLvRuntimeClass*>(m_vecLoaded[i]);
        schema = LoadedSchema(pClass);
    }
    if (pClassRequested && !pClass->IsDerivedFrom(pClassRequested))
        ThrowException(CLvArchiveException::kBadClass);
    *pSchema = schema;
    return pClass;
}

// Returns either an object loaded earlier or a new one filled by its own Serialize, which may call
// back into this function for the objects inside it. A null pClassRequested accepts any class.
CLvObject* CLvArchive::ReadObject(const CLvRuntimeClass* pClassRequested)
{
    uint32_t schema = 0;
    uint32_t obTag = 0;
    CLvRuntimeClass* pClass = ReadClass(pClassRequested, &schema, &obTag);
    if (!pClass)
    {
        // Index 0 passes and yields null. An index not given out yet is refused, so references can
        // only point backwards.
        if (obTag >= m_nMapCount || m_vecLoadKind[obTag] != kSlotObject)
            ThrowException(CLvArchiveException::kBadIndex);
        auto* pOb = static_cast<CLvObject*>(m_vecLoaded[obTag]);
        if (pOb && pClassRequested && !pOb->IsKindOf(pClassRequested))
            ThrowException(CLvArchiveException::kBadClass);
        return pOb;
    }

    // Each nested object uses more of the call stack, so the depth the data can ask for is
    // bounded.
    if (m_nDepth >= kMaxObjectDepth)
        ThrowException(CLvArchiveException::kBadIndex);
    CLvObject* pOb = pClass->CreateObject();
    if (!pOb)
        ThrowException(CLvArchiveException::kNoFactory);
    // Kept because nested objects raise m_nMapCount. If MapLoaded itself throws, the two are still
    // equal and there is no entry to clear.
    const uint32_t index = m_nMapCount;
    const int savedSchema = m_nObjectSchema;
    ++m_nDepth;
    try
    {
        // Entered before its data is read, as in WriteObject, so a reference back to this object
        // finds it.
        MapLoaded(pOb, kSlotObject);
        m_nObjectSchema = static_cast<int>(schema);
        pOb->Serialize(*this);
    }
    catch (...)
    {
        // Nobody holds an object whose data failed to load: free it here and forget its index.
        if (index < m_nMapCount)
            m_vecLoaded[index] = nullptr;
        delete pOb;
        --m_nDepth;
        m_nObjectSchema = savedSchema;
        throw;
    }
    --m_nDepth;
    // Puts back the enclosing object's schema, which reading this one replaced.
    m_nObjectSchema = savedSchema;
    return pOb;
}

// The map holds only classes whose stored layout differs; the others have the current layout
// number.
uint32_t CLvArchive::LoadedSchema(const CLvRuntimeClass* pClass) const
{
    void* stored = nullptr;
    return (m_pSchemaMap && m_pSchemaMap->Lookup(const_cast<CLvRuntimeClass*>(pClass), stored))
               ? PtrAsIndex(stored)
               : pClass->GetLayoutNumber();
}

// Builds the tag bytes that WriteObject puts before another new object of a known class, so a
// caller can compare them with the input. Nothing is read or moved; false means that ReadObject
// has to do the work.
bool CLvArchive::FindNewObjectTag(const CLvRuntimeClass* pClass, SNewObjectTag& tag) const
{
    if (m_nMode || m_vecLoaded.empty() || m_nDepth >= kMaxObjectDepth)
        return false;
    // The latest reading of the class: a file that names it twice is read through ReadObject
    // whenever it uses the other index.
    auto it = std::find_if(m_vecLoadedClasses.rbegin(), m_vecLoadedClasses.rend(),
                           [pClass](const auto& entry) { return entry.first == pClass; });
    if (it == m_vecLoadedClasses.rend())
        return false;
    const uint32_t i = it->second;
    // Class index 3 gives 0x8003, stored as 03 80. Index 0x7FFF needs the long form FF 7F FF 7F 00
    // 80.
    const auto putLE = [&tag](uint32_t at, uint32_t v, uint32_t n) {
        for (uint32_t b = 0; b < n; ++b)
            tag.bytes[at + b] = static_cast<uint8_t>(v >> (8 * b));
    };
    if (i <= kMaxSmallIndex)
    {
        putLE(0, kClassTag + i, 2);
        tag.nBytes = 2;
    }
    else
    {
        putLE(0, kBigObjectTag, 2);
        putLE(2, kBigClassTag + i, 4);
        tag.nBytes = 6;
    }
    tag.nSchema = LoadedSchema(pClass);
    return true;
}

// Shows the unread part of the window without consuming it. The pointer holds only until the
// window is refilled, and null means the window is used up, not that the data has ended.
const uint8_t* CLvArchive::GetBytesAtHand(uint64_t& nBytes) const
{
    const uint64_t windowEnd = m_nWindowStart + m_nWindowSize;
    if (m_nMode || !m_pWindow || m_nPos < m_nWindowStart || m_nPos >= windowEnd)
    {
        nBytes = 0;
        return nullptr;
    }
    nBytes = windowEnd - m_nPos;
    return m_pWindow + (m_nPos - m_nWindowStart);
}

// Enters n objects the caller has built from the bytes at hand, as if ReadObject had read them one
// by one. They must be in file order, and nBytes must cover their tags and data, or later indices
// and reads go astray.
void CLvArchive::TakeNewObjects(CLvObject* const* obs, uint32_t n, uint64_t nBytes)
{
    uint64_t atHand = 0;
    GetBytesAtHand(atHand);
    // Both limits are tested before the tables change, so a refusal leaves the archive as it was.
    if (nBytes > atHand || n > GetObjectRoom())
        ThrowException(CLvArchiveException::kFileError);
    if (n == 0)
        return;
    m_vecLoaded.insert(m_vecLoaded.end(), obs, obs + n);
    try
    {
        m_vecLoadKind.insert(m_vecLoadKind.end(), n, kSlotObject);
    }
    catch (...)
    {
        // m_nMapCount is still the old length here, so this removes exactly the pointers just
        // added.
        m_vecLoaded.resize(m_nMapCount);
        throw;
    }
    m_nMapCount += n;
    m_nPos += nBytes;
}
