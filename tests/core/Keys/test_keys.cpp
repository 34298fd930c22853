/*
 * Checks that key objects survive storing and loading, and that keys in memory are ordered,
 * interpolated, shifted and copied as expected. StoreObject turns an object into bytes through a
 * memory archive, while ByteWriter builds streams by hand for layouts or contents that storing an
 * ordinary object would not give. Bytes from either source can go to LoadWithSentinel, which reads
 * one object and then an int placed right behind it, so a body of the wrong size shows up even
 * when its fields look right. The later tests use no archive and work on objects built in place.
 */
#include "CAlphaPoint.h"
#include "CColorPoint.h"
#include "CDataKey.h"
#include "CDataOverLifeKey.h"
#include "CEPoint.h"
#include "CKey.h"
#include "CLvArchive.h"
#include "CPointKey.h"
#include "LvKeyArrays.h"
#include "LvKeyShift.h"
#include "LvKeyValues.h"
#include "support_global.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// CreateMemory takes 1 here for writing and 0 in LoadWithSentinel for reading. The stream operator
// writes the class tag as well as the body, so the result starts with the same bytes that
// NewObject builds.
Bytes StoreObject(const CLvObject* ob)
{
    CLvArchive ar;
    ar.CreateMemory(1);
    ar << ob;
    return ar.GetMemoryData();
}

// Little-endian byte builder for hand-made archives.
struct ByteWriter
{
    // Left open to the callers: WithSentinel starts a writer from existing bytes, and
    // EmissionPointWithKeys appends whole objects straight to it.
    Bytes out;
    ByteWriter& U8(uint8_t v)
    {
        out.push_back(v);
        return *this;
    }
    // The low byte goes first, so 0x8003 is stored as 03 80.
    ByteWriter& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
    // Shifting the unsigned value moves the plain bit pattern, so negative numbers need no special
    // case. 0x5EED comes out as ED 5E 00 00.
    ByteWriter& I32(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            U8(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    // Copying the bits keeps the exact float, where a numeric cast would round it: 1.0f is
    // 0x3F800000 and is stored as 00 00 80 3F.
    ByteWriter& F32(float v)
    {
        int32_t bits;
        std::memcpy(&bits, &v, 4);
        return I32(bits);
    }
    // Eight bytes, low byte first. The value keys of the combined library's layout 2 are what
    // needs doubles here.
    ByteWriter& F64(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i)
            U8(uint8_t(bits >> (8 * i)));
        return *this;
    }
    // The tag of a new object: a new class with its stored layout number and name.
    ByteWriter& NewObject(const char* className, uint16_t layout)
    {
        // 0xFFFF announces a class not yet seen in this stream. The name follows its length and
        // has no terminating zero, so "CKey" with layout 3 becomes FF FF, 03 00, 04 00 and four
        // letters.
        U16(0xFFFF).U16(layout).U16(uint16_t(std::strlen(className)));
        for (const char* c = className; *c; ++c)
            U8(uint8_t(*c));
        return *this;
    }
};

// Reads one object reference from bytes and then a trailing int sentinel, so that a test
// sees both the object and how many bytes its body took.
struct Loaded
{
    // Owns the object that ReadObject created. RoundTrip releases it to pass it on under its real
    // type.
    std::unique_ptr<CLvObject> pOb;
    int nSentinel = 0;
};

// The object must be read before the int. If its reader stops 4 bytes early or late, nSentinel is
// filled from the wrong place and differs from 0x5EED.
Loaded LoadWithSentinel(const Bytes& bytes, const CLvRuntimeClass* requested)
{
    CLvArchive ar;
    ar.CreateMemory(0, bytes.data(), bytes.size());
    Loaded result;
    // The object gets its owner before the next read, so it is still deleted if reading the
    // sentinel throws.
    result.pOb.reset(ar.ReadObject(requested));
    ar >> result.nSentinel;
    return result;
}

// Returns 0 when the object and the sentinel both load, otherwise the cause of the archive
// exception. Exceptions of other types pass through and fail the calling test.
int CauseOfLoading(const Bytes& bytes, const CLvRuntimeClass* requested)
{
    try
    {
        LoadWithSentinel(bytes, requested);
    }
    catch (const CLvArchiveException& e)
    {
        return e.m_cause;
    }
    return 0;
}

// The bytes are taken by value and moved into the writer, so the caller's own copy stays as it
// was.
Bytes WithSentinel(Bytes bytes)
{
    ByteWriter w{std::move(bytes)};
    w.I32(0x5EED);
    return w.out;
}

// The object's own runtime class is the one requested, which is what the static_cast back to T
// relies on. The sentinel is tested with EXPECT_EQ because the ASSERT macros need a function that
// returns void.
template <class T>
std::unique_ptr<T> RoundTrip(const T& ob)
{
    Loaded loaded = LoadWithSentinel(WithSentinel(StoreObject(&ob)), ob.GetRuntimeClass());
    EXPECT_EQ(loaded.nSentinel, 0x5EED) << "the body read back is not the size written";
    return std::unique_ptr<T>(static_cast<T*>(loaded.pOb.release()));
}

// The tangents and flags every curve key carries.
struct STangents
{
    // Grouping the six values lets one EXPECT_EQ compare them all. The comparison is exact, which
    // suits values that are stored and read back bit for bit.
    float fInX, fInY, fOutX, fOutY;
    int nJoined, nLinear;
    bool operator==(const STangents&) const = default;
};

// GoogleTest uses this operator to print both sides when a comparison fails.
std::ostream& operator<<(std::ostream& out, const STangents& t)
{
    return out << "in (" << t.fInX << ", " << t.fInY << ") out (" << t.fOutX << ", " << t.fOutY << ") joined "
               << t.nJoined << " linear " << t.nLinear;
}

// A template, since it needs nothing from the key class but the six member names. It is used with
// CDataKey, CDataOverLifeKey and CKey.
template <class K>
void SetTangents(K& key, const STangents& t)
{
    key.m_fInX = t.fInX, key.m_fInY = t.fInY;
    key.m_fOutX = t.fOutX, key.m_fOutY = t.fOutY;
    key.m_bJoined = t.nJoined, key.m_bLinear = t.nLinear;
}

template <class K>
STangents TangentsOf(const K& key)
{
    return {key.m_fInX, key.m_fInY, key.m_fOutX, key.m_fOutY, key.m_bJoined, key.m_bLinear};
}

// GoogleTest builds a new fixture for each test, so m_global is constructed before the test body
// runs and destroyed after it.
class KeysTest : public ::testing::Test
{
protected:
    StTestGlobal m_global;
};
} // namespace

// The fields of an object mostly get different values, so that two fields swapped between writing
// and reading would be noticed.
TEST_F(KeysTest, EveryKeyClassRoundTripsItsNewestLayout)
{
    CDataKey data(7.5f);
    data.m_nFrame = 42;
    // Both flags are 0 here because a CDataKey that reads no flags keeps 1 in both, and a lost
    // flag would then go unseen.
    const STangents dataTangents{-3.25f, 1.5f, 2.75f, -0.5f, 0, 0};
    SetTangents(data, dataTangents);
    auto data2 = RoundTrip(data);
    EXPECT_EQ(data2->m_nFrame, 42);
    EXPECT_EQ(data2->m_fValue, 7.5f);
    EXPECT_EQ(TangentsOf(*data2), dataTangents);

    // The constructor takes the value first and the time second, the reverse of the order in which
    // the archive stores them.
    CDataOverLifeKey life(1.25f, 0.625f);
    const STangents lifeTangents{-0.1f, 0, 0, 0.3f, 0, 1};
    SetTangents(life, lifeTangents);
    auto life2 = RoundTrip(life);
    EXPECT_EQ(life2->m_fTime, 0.625f);
    EXPECT_EQ(life2->m_fValue, 1.25f);
    EXPECT_EQ(TangentsOf(*life2), lifeTangents);

    CKey path;
    path.m_nFrame = 9;
    path.m_fX = 320;
    path.m_fY = -12.5f;
    const STangents pathTangents{-4, 5, 6, -7, 1, 0};
    SetTangents(path, pathTangents);
    auto path2 = RoundTrip(path);
    EXPECT_EQ(path2->m_nFrame, 9);
    EXPECT_EQ(path2->m_fX, 320);
    EXPECT_EQ(path2->m_fY, -12.5f);
    EXPECT_EQ(TangentsOf(*path2), pathTangents);

    CPointKey point;
    point.m_nFrame = 3;
    point.m_fX = 1.5f;
    point.m_fY = 2.5f;
    auto point2 = RoundTrip(point);
    EXPECT_EQ(point2->m_nFrame, 3);
    EXPECT_EQ(point2->m_fX, 1.5f);
    EXPECT_EQ(point2->m_fY, 2.5f);

    CColorPoint color(10, 20, 30);
    color.m_fPos = 0.75f;
    auto color2 = RoundTrip(color);
    EXPECT_EQ(color2->m_byRed, 10);
    EXPECT_EQ(color2->m_byGreen, 20);
    EXPECT_EQ(color2->m_byBlue, 30);
    EXPECT_EQ(color2->m_fPos, 0.75f);

    CAlphaPoint alpha(200);
    alpha.m_fPos = 0.5f;
    auto alpha2 = RoundTrip(alpha);
    EXPECT_EQ(alpha2->m_byAlpha, 200);
    EXPECT_EQ(alpha2->m_fPos, 0.5f);

    CEPoint emission(11, 22);
    // One key repeats the point's own position at frame 0 and the other differs in every field, so
    // the checks on index 1 can't be met by the first key.
    emission.AddKey(0, 11, 22);
    emission.AddKey(30, 40, 50);
    emission.m_fDX = 5; // never stored
    auto emission2 = RoundTrip(emission);
    EXPECT_EQ(emission2->m_fX, 11);
    EXPECT_EQ(emission2->m_fY, 22);
    EXPECT_EQ(emission2->m_fDX, 0);
    ASSERT_EQ(emission2->m_arrKeys.GetSize(), 2);
    const auto* key1 = static_cast<CPointKey*>(emission2->m_arrKeys[1]);
    EXPECT_EQ(key1->m_nFrame, 30);
    EXPECT_EQ(key1->m_fX, 40);
    EXPECT_EQ(key1->m_fY, 50);
}

// A round trip would still pass if reader and writer changed together. Comparing with hand-built
// bytes catches that, and so protects files that are already stored.
TEST_F(KeysTest, StoredBytesFollowTheWrittenLayouts)
{
    CDataKey data(1.0f);
    data.m_nFrame = 1;
    const Bytes bytes = StoreObject(&data);
    // Tag, layout 2, name "CDataKey", then eight 4-byte fields.
    ByteWriter expected;
    // The frame 1 and the value 1.0f have different bytes (01 00 00 00 and 00 00 80 3F), so
    // swapping them would fail. The tag takes 2 + 2 + 2 + 8 = 14 bytes and the body 32.
    expected.NewObject("CDataKey", 2).I32(1).F32(1.0f).F32(0).F32(0).F32(0).F32(0).I32(1).I32(1);
    EXPECT_EQ(bytes, expected.out);

    CColorPoint color(1, 2, 3);
    ByteWriter colorBytes;
    // The three colour bytes are followed directly by the position with no padding, which makes a
    // body of 7 bytes.
    colorBytes.NewObject("CColorPoint", 1).U8(1).U8(2).U8(3).F32(0);
    EXPECT_EQ(StoreObject(&color), colorBytes.out);
}

// Layout 1 holds just two fields. The reader must stop after them and leave the tangents at 0 and
// both flags at 1.
TEST_F(KeysTest, ValueKeysOfLayoutOneKeepDefaultTangentsAndFlags)
{
    ByteWriter data;
    data.NewObject("CDataKey", 1).I32(12).F32(3.5f).I32(0x5EED);
    Loaded loaded = LoadWithSentinel(data.out, LV_RUNTIME_CLASS(CDataKey));
    const auto* key = static_cast<CDataKey*>(loaded.pOb.get());
    EXPECT_EQ(loaded.nSentinel, 0x5EED);
    EXPECT_EQ(key->m_nFrame, 12);
    EXPECT_EQ(key->m_fValue, 3.5f);
    EXPECT_EQ(key->m_fInX, 0);
    EXPECT_EQ(key->m_fOutY, 0);
    EXPECT_EQ(key->m_bJoined, 1);
    EXPECT_EQ(key->m_bLinear, 1);

    ByteWriter life;
    // The time comes first in the stream: 0.25 is expected in m_fTime and 1.5 in m_fValue.
    life.NewObject("CDataOverLifeKey", 1).F32(0.25f).F32(1.5f).I32(0x5EED);
    // Assigning to loaded deletes the object that key points to, so key must not be used from here
    // on.
    loaded = LoadWithSentinel(life.out, LV_RUNTIME_CLASS(CDataOverLifeKey));
    const auto* lifeKey = static_cast<CDataOverLifeKey*>(loaded.pOb.get());
    EXPECT_EQ(loaded.nSentinel, 0x5EED);
    EXPECT_EQ(lifeKey->m_fTime, 0.25f);
    EXPECT_EQ(lifeKey->m_fValue, 1.5f);
    EXPECT_EQ(lifeKey->m_bLinear, 1);
}

// Layout number 2 means two different bodies: 32 bytes of 4-byte fields normally, but 44 bytes
// with doubles while m_bCombinedRead is set. The number alone doesn't tell them apart, so the flag
// has to be set before loading.
TEST_F(KeysTest, CombinedLibraryKeysReadTheirOwnLayouts)
{
    m_app.m_bCombinedRead = 1;

    // Layout 2: position, value, four doubles and an int: 4 + 4 + 32 + 4 = 44 bytes, of which
    // only the first two fields are kept.
    ByteWriter data;
    data.NewObject("CDataKey", 2).I32(8).F32(6.5f);
    // Steps back over the frame and the value, 8 bytes already written, so that the size check
    // below covers the whole body.
    const size_t bodyStart = data.out.size() - 8;
    // The doubles are nonzero and the int is 0, while the loaded key must show tangents of 0 and
    // flags of 1. Any of them leaking into the key would be seen.
    data.F64(-1.0).F64(2.0).F64(3.0).F64(-4.0).I32(0);
    EXPECT_EQ(data.out.size() - bodyStart, 44u);
    data.I32(0x5EED);
    Loaded loaded = LoadWithSentinel(data.out, LV_RUNTIME_CLASS(CDataKey));
    const auto* key = static_cast<CDataKey*>(loaded.pOb.get());
    EXPECT_EQ(loaded.nSentinel, 0x5EED);
    EXPECT_EQ(key->m_nFrame, 8);
    EXPECT_EQ(key->m_fValue, 6.5f);
    EXPECT_EQ(key->m_fInX, 0);
    EXPECT_EQ(key->m_fOutX, 0);
    EXPECT_EQ(key->m_bJoined, 1);
    EXPECT_EQ(key->m_bLinear, 1);

    ByteWriter life;
    life.NewObject("CDataOverLifeKey", 2).F32(0.5f).F32(0.75f);
    life.F64(1).F64(1).F64(1).F64(1).I32(7).I32(0x5EED);
    loaded = LoadWithSentinel(life.out, LV_RUNTIME_CLASS(CDataOverLifeKey));
    const auto* lifeKey = static_cast<CDataOverLifeKey*>(loaded.pOb.get());
    EXPECT_EQ(loaded.nSentinel, 0x5EED);
    EXPECT_EQ(lifeKey->m_fTime, 0.5f);
    EXPECT_EQ(lifeKey->m_fValue, 0.75f);
    EXPECT_EQ(lifeKey->m_fOutY, 0);

    // With the flag set, layout 1 is still the short body of time and value.
    ByteWriter lifeOld;
    lifeOld.NewObject("CDataOverLifeKey", 1).F32(0.5f).F32(0.25f).I32(0x5EED);
    loaded = LoadWithSentinel(lifeOld.out, LV_RUNTIME_CLASS(CDataOverLifeKey));
    EXPECT_EQ(loaded.nSentinel, 0x5EED);
    EXPECT_EQ(static_cast<CDataOverLifeKey*>(loaded.pOb.get())->m_fValue, 0.25f);

    // The flag changes only how value keys read; path keys keep their one layout.
    CKey path;
    path.m_fX = 3;
    EXPECT_EQ(RoundTrip(path)->m_fX, 3);
}

// These two classes accept layout numbers they do not write themselves, such as 9 for CColorPoint,
// whereas the classes in the next test refuse unknown ones.
TEST_F(KeysTest, GradientStopsReadTheSameFieldsWhateverLayoutIsStored)
{
    ByteWriter color;
    color.NewObject("CColorPoint", 9).U8(4).U8(5).U8(6).F32(0.5f).I32(0x5EED);
    Loaded loaded = LoadWithSentinel(color.out, LV_RUNTIME_CLASS(CColorPoint));
    EXPECT_EQ(loaded.nSentinel, 0x5EED);
    EXPECT_EQ(static_cast<CColorPoint*>(loaded.pOb.get())->m_byBlue, 6);

    ByteWriter alpha;
    alpha.NewObject("CAlphaPoint", 2).U8(99).F32(0.25f).I32(0x5EED);
    loaded = LoadWithSentinel(alpha.out, LV_RUNTIME_CLASS(CAlphaPoint));
    EXPECT_EQ(loaded.nSentinel, 0x5EED);
    EXPECT_EQ(static_cast<CAlphaPoint*>(loaded.pOb.get())->m_byAlpha, 99);
}

TEST_F(KeysTest, UnknownLayoutsRaiseCauseSeven)
{
    struct Case
    {
        const char* name;
        uint16_t layout;
    };
    // The numbers lie on both sides of what loads elsewhere: CEPoint reads 3 but refuses 2, and
    // CDataKey reads 1 and 2 but refuses 3.
    const Case cases[] = {
        {"CKey", 1}, {"CKey", 3}, {"CEPoint", 2}, {"CPointKey", 2}, {"CDataKey", 3}, {"CDataOverLifeKey", 0},
    };
    for (const Case& c : cases)
    {
        ByteWriter w;
        w.NewObject(c.name, c.layout);
        // 64 zero bytes give a reader that wrongly accepts the layout enough data to go on, so it
        // can't fail by running out of bytes instead.
        for (int i = 0; i < 16; ++i)
            w.I32(0);
        EXPECT_EQ(CauseOfLoading(w.out, nullptr), CLvArchiveException::kBadSchema)
            << c.name << " layout " << c.layout;
    }
}

namespace
{
// A stored emission point at (1, 2) whose key array holds the given objects' bytes.
Bytes EmissionPointWithKeys(const std::vector<Bytes>& keys, uint16_t count)
{
    // The count is written as given and not taken from keys. The two must agree, or the reader
    // would look for an object in the sentinel or leave a key unread.
    ByteWriter w;
    w.NewObject("CEPoint", 3).F32(1).F32(2).U16(count);
    for (const Bytes& k : keys)
        w.out.insert(w.out.end(), k.begin(), k.end());
    w.I32(0x5EED);
    return w.out;
}

// Pass first as true for the first CPointKey of a stream and false for the rest, because the class
// is described once and referred to by its index afterwards.
Bytes PointKeyBody(int frame, float x, bool first)
{
    ByteWriter w;
    if (first)
        w.NewObject("CPointKey", 1);
    else
        w.U16(0x8000 + 3); // the CPointKey class: index 3 after the CEPoint class and object
    w.I32(frame).F32(x).F32(0);
    return w.out;
}
} // namespace

TEST_F(KeysTest, LoadedKeysOutOfOrderAreSortedAndForeignElementsRefused)
{
    // Stored as frames 0, 20, 10. After loading, index i must hold frame i * 10, which is true
    // only if the keys were sorted.
    const Bytes shuffled = EmissionPointWithKeys(
        {PointKeyBody(0, 0, true), PointKeyBody(20, 2, false), PointKeyBody(10, 1, false)}, 3);
    Loaded loaded = LoadWithSentinel(shuffled, LV_RUNTIME_CLASS(CEPoint));
    EXPECT_EQ(loaded.nSentinel, 0x5EED);
    const auto* point = static_cast<CEPoint*>(loaded.pOb.get());
    ASSERT_EQ(point->m_arrKeys.GetSize(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<CPointKey*>(point->m_arrKeys[i])->m_nFrame, i * 10);

    // A tag of 0 stands for a null object. It follows a valid key here, so the refusal must come
    // from checking the later elements too.
    ByteWriter nullKey;
    nullKey.U16(0);
    EXPECT_EQ(CauseOfLoading(EmissionPointWithKeys({PointKeyBody(0, 0, true), nullKey.out}, 2), nullptr),
              CLvArchiveException::kBadClass);

    // A complete, loadable object of another class. Only its place in the key array makes it
    // wrong.
    ByteWriter foreign;
    foreign.NewObject("CAlphaPoint", 1).U8(1).F32(0);
    EXPECT_EQ(CauseOfLoading(EmissionPointWithKeys({foreign.out}, 1), nullptr),
              CLvArchiveException::kBadClass);
}

// The return value is 1 when a key was added and 0 when an existing one was moved. The first call
// asks for frame 25 but gets frame 0, so the array ends up with frames 0, 10 and 30.
TEST_F(KeysTest, EmissionPointAddKeyKeepsOrderAndFirstKeyAtFrameZero)
{
    CEPoint point(0, 0);
    EXPECT_EQ(point.AddKey(25, 1, 1), 1);
    EXPECT_EQ(static_cast<CPointKey*>(point.m_arrKeys[0])->m_nFrame, 0) << "the only key sits at frame 0";
    EXPECT_EQ(point.AddKey(30, 3, 3), 1);
    EXPECT_EQ(point.AddKey(10, 2, 2), 1);
    EXPECT_EQ(point.AddKey(10, 5, 6), 0) << "an existing frame moves its key";
    ASSERT_EQ(point.m_arrKeys.GetSize(), 3);
    const int frames[] = {0, 10, 30};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<CPointKey*>(point.m_arrKeys[i])->m_nFrame, frames[i]);
    const auto* moved = static_cast<CPointKey*>(point.m_arrKeys[1]);
    EXPECT_EQ(moved->m_fX, 5);
    EXPECT_EQ(moved->m_fY, 6);

    point.DeleteKey(0);
    EXPECT_EQ(point.m_arrKeys.GetSize(), 3) << "the first key is never deleted";
    // Frame 30 is removed and frame 99 matches no key, which leaves the keys at 0 and 10.
    point.DeleteKey(30);
    point.DeleteKey(99);
    EXPECT_EQ(point.m_arrKeys.GetSize(), 2);
}

TEST_F(KeysTest, EmissionPointGotoFrameInterpolatesBetweenKeys)
{
    CEPoint point(0, 0);
    point.AddKey(0, 0, 10);
    point.AddKey(10, 100, 30);
    point.AddKey(20, 50, 30);
    struct Case
    {
        int frame;
        float x, y;
    };
    // Frame 5 is halfway from (0, 10) to (100, 30), giving (50, 20), and frame 15 is halfway to
    // (50, 30), giving (75, 30). Frame 99 lies past the last key and holds its position.
    const Case cases[] = {{0, 0, 10}, {5, 50, 20}, {10, 100, 30}, {15, 75, 30}, {20, 50, 30}, {99, 50, 30}};
    for (const Case& c : cases)
    {
        point.GotoFrame(c.frame);
        EXPECT_FLOAT_EQ(point.m_fX, c.x) << "frame " << c.frame;
        EXPECT_FLOAT_EQ(point.m_fY, c.y) << "frame " << c.frame;
    }

    // A single key gives its position at whatever frame is asked for, replacing the (7, 8) of the
    // constructor.
    CEPoint single(7, 8);
    single.AddKey(5, 1, 2);
    single.GotoFrame(40);
    EXPECT_EQ(single.m_fX, 1);
    EXPECT_EQ(single.m_fY, 2);

    CEPoint bare(7, 8);
    bare.GotoFrame(3);
    EXPECT_EQ(bare.m_fX, 7) << "without keys the point stays";
}

TEST_F(KeysTest, EmissionPointWithKeysOnOneFrameStaysFinite)
{
    CEPoint point(0, 0);
    point.AddKey(0, 0, 0);
    point.AddKey(10, 10, 10);
    // Two keys on one frame can only come from a damaged file.
    auto* twin = new CPointKey;
    twin->m_nFrame = 0;
    twin->m_fX = 4;
    point.m_arrKeys.InsertAt(1, twin);
    point.m_arrKeys.InsertAt(0, new CPointKey(twin));
    static_cast<CPointKey*>(point.m_arrKeys[0])->m_nFrame = 5;
    static_cast<CPointKey*>(point.m_arrKeys[1])->m_nFrame = 5;
    // The array now holds frames 5, 5, 0 and 10 in that order. The first two are 0 frames apart,
    // and dividing by that distance would give infinity or NaN instead of a position.
    point.GotoFrame(2);
    EXPECT_EQ(point.m_fX, 4);
}

// Frames from a file may be any int; shifting or interpolating between the ends of the range
// must neither wrap around nor overflow (a sanitizer build stops on the first overflow).
TEST_F(KeysTest, KeysAtTheEndsOfInt_ShiftAndInterpolateWithoutOverflow)
{
    // Each key's value is its index, so two keys run from 0 to 1 and an interpolated value reads
    // as a fraction of the way. The keys come from plain new, and the test frees them with
    // Lv_DeleteObjects.
    auto keysAt = [](std::vector<int> frames) {
        auto keys = std::make_unique<CLvObArray>();
        for (size_t i = 0; i < frames.size(); ++i)
        {
            auto* key = new CDataKey(static_cast<float>(i));
            key->m_nFrame = frames[i];
            keys->Add(key);
        }
        return keys;
    };
    auto framesOf = [](const CLvObArray& keys) {
        std::vector<int> out;
        for (int i = 0; i < keys.GetSize(); ++i)
            out.push_back(static_cast<CDataKey*>(keys[i])->m_nFrame);
        return out;
    };
    struct Case
    {
        const char* what;
        std::vector<int> frames;
        int shift;
        bool later; // Lv_ShiftKeysLater by shift, or Lv_ShiftKeysBack by shift
        std::vector<int> expected;
    };
    // Shifting later leaves a key at frame 0 in front of the moved ones: 0 and INT_MAX - 1 moved
    // by 4 become 4 and INT_MAX. Shifting back adds no key: 20 - 9 = 11, and INT_MIN - 9 ends at
    // 0.
    const Case CASES[] = {
        {"later past INT_MAX stops there", {0, INT_MAX - 1}, 4, true, {0, 4, INT_MAX}},
        {"later by INT_MIN stops at INT_MIN", {0, 5}, INT_MIN, true, {0, INT_MIN, INT_MIN + 5}},
        {"back from INT_MIN stops at 0", {INT_MIN, 20}, 9, false, {0, 11}},
        {"back by INT_MIN stops at INT_MAX", {5}, INT_MIN, false, {INT_MAX}},
    };
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.what);
        auto keys = keysAt(c.frames);
        if (c.later)
            Lv_ShiftKeysLater(*keys, c.shift);
        else
            Lv_ShiftKeysBack<CDataKey>(*keys, c.shift);
        EXPECT_EQ(framesOf(*keys), c.expected);
        Lv_DeleteObjects(*keys);
    }

    // The ends are 2^32 - 1 frames apart, more than an int can hold. Frame 0 is 2^31 frames in,
    // about 0.5 of the way, and INT_MIN + 1 is one frame in, about 2e-10.
    auto ends = keysAt({INT_MIN, INT_MAX});
    EXPECT_NEAR(Lv_LinearValue(*ends, 0), 0.5f, 1e-6f);
    EXPECT_NEAR(Lv_LinearValue(*ends, INT_MIN + 1), 0.0f, 1e-6f);
    Lv_DeleteObjects(*ends);
}

// The position and the keys are copied, but m_fDX starts again at 0.
TEST_F(KeysTest, CopiedEmissionPointOwnsItsOwnKeys)
{
    auto original = std::make_unique<CEPoint>(3, 4);
    original->AddKey(0, 3, 4);
    original->AddKey(12, 6, 8);
    original->m_fDX = 2;
    auto copy = std::make_unique<CEPoint>(original.get());
    EXPECT_EQ(copy->m_fX, 3);
    EXPECT_EQ(copy->m_fDX, 0);
    ASSERT_EQ(copy->m_arrKeys.GetSize(), 2);
    EXPECT_NE(copy->m_arrKeys[1], original->m_arrKeys[1]);
    // Deleting the copy first makes the last check meaningful: had the two shared their keys, the
    // original would now point to freed ones.
    copy.reset();
    EXPECT_EQ(static_cast<CPointKey*>(original->m_arrKeys[1])->m_fX, 6);
}

// Tangents are offsets from their own key. The curve uses the out-tangent of the previous key, 0 +
// 30 = 30 in x, and the in-tangent of this one, 60 - 30 = 30 in y.
TEST_F(KeysTest, PathKeyBezierRunsFromPreviousKeyToThisOne)
{
    CKey prev;
    prev.m_fX = 0;
    prev.m_fY = 0;
    prev.m_fOutX = 30;
    prev.m_fOutY = 0;
    CKey key;
    key.m_fX = 90;
    key.m_fY = 60;
    key.m_fInX = 0;
    key.m_fInY = -30;
    // Starting at -1 shows that GetValues really writes 0 to both outputs at t = 0.
    float x = -1;
    float y = -1;
    key.GetValues(&prev, 0, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    key.GetValues(&prev, 1, &x, &y);
    EXPECT_EQ(x, 90);
    EXPECT_EQ(y, 60);
    // At t = 0.5 the weights are 1/8, 3/8, 3/8, 1/8 of P0 (0,0), P1 (30,0), P2 (90,30), P3 (90,60).
    key.GetValues(&prev, 0.5f, &x, &y);
    // This comes to 450 / 8 = 56.25 for x and 150 / 8 = 18.75 for y.
    EXPECT_FLOAT_EQ(x, (0 + 3 * 30 + 3 * 90 + 90) / 8.0f);
    EXPECT_FLOAT_EQ(y, (0 + 0 + 3 * 30 + 60) / 8.0f);
}

TEST_F(KeysTest, CopyConstructorsCopyEveryField)
{
    CDataKey data(2);
    data.m_nFrame = 4;
    data.m_fOutY = 9;
    // Set to 0 because a new CDataKey has 1 here, so a copy that skipped the flag would be
    // noticed.
    data.m_bJoined = 0;
    CDataKey dataCopy(&data);
    EXPECT_EQ(dataCopy.m_nFrame, 4);
    EXPECT_EQ(dataCopy.m_fOutY, 9);
    EXPECT_EQ(dataCopy.m_bJoined, 0);

    CKey path;
    path.m_nFrame = 3;
    path.m_fInY = -2;
    path.m_bLinear = 0;
    CKey pathCopy(&path);
    EXPECT_EQ(pathCopy.m_nFrame, 3);
    EXPECT_EQ(pathCopy.m_fInY, -2);
    EXPECT_EQ(pathCopy.m_bLinear, 0);

    CColorPoint color(1, 2, 3);
    color.m_fPos = 0.5f;
    CColorPoint colorCopy(&color);
    EXPECT_EQ(colorCopy.m_byGreen, 2);
    EXPECT_EQ(colorCopy.m_fPos, 0.5f);
}
