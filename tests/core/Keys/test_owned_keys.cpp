// Key arrays are read in runs straight from the archive's bytes; every stream, whole or
// damaged, must read exactly as it does one object at a time through ReadObject.

#include "CDataKey.h"
#include "CDataOverLifeKey.h"
#include "CKey.h"
#include "CLvArchive.h"
#include "CLvObArray.h"
#include "CPointKey.h"
#include "LvKeyArrays.h"
#include "LvOwnedObjects.h"
#include "support_global.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// The reader every element went through before runs were read in bulk.
void ReadOneByOne(CLvArchive& ar, CLvObArray& arr, const CLvRuntimeClass* pClass)
{
    Lv_DeleteObjects(arr);
    const uint32_t count = ar.ReadCount(2);
    arr.SetSize(static_cast<int>(count));
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t roomBefore = ar.GetObjectRoom();
        CLvObject* pOb = ar.ReadObject(pClass);
        if (pOb == nullptr)
            ar.ThrowException(CLvArchiveException::kBadClass);
        // Only a new object takes an entry of the archive's table.
        if (ar.GetObjectRoom() == roomBefore && !ar.ClaimUnowned(pOb))
            ar.ThrowException(CLvArchiveException::kBadIndex);
        arr.ElementAt(static_cast<int>(i)) = pOb;
    }
    Lv_SortLoadedKeys(arr, pClass);
}

using ArrayReader = std::function<void(CLvArchive&, CLvObArray&, const CLvRuntimeClass*)>;

const CLvRuntimeClass* const kArrayClasses[] = {&CDataKey::classCDataKey,
                                                &CDataOverLifeKey::classCDataOverLifeKey, &CKey::classCKey,
                                                &CDataKey::classCDataKey};

// Everything a reading leaves behind, as text: each array's keys by their stored bodies, where
// the trailing references point, where the reading stopped and with which cause.
std::string DescribeReading(const Bytes& bytes, const ArrayReader& read, uint64_t readAhead = 0,
                            bool bPadded = false)
{
    std::string out;
    CLvArchive ar;
    std::string path;
    if (readAhead == 0)
    {
        ar.CreateMemory(0, bytes.data(), bytes.size());
    }
    else
    {
        path = (std::filesystem::temp_directory_path() / ("owned_keys_" + std::to_string(getpid()))).string();
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        ar.SetReadAheadSize(readAhead);
        ar.Create(path.c_str(), 0);
    }
    CLvObArray arrays[std::size(kArrayClasses)];
    CLvObArray refs;
    CLvObArray padding;
    try
    {
        if (bPadded)
            padding.Serialize(ar);
        for (size_t a = 0; a < std::size(kArrayClasses); ++a)
            read(ar, arrays[a], kArrayClasses[a]);
        refs.Serialize(ar);
        uint32_t sentinel = 0;
        ar >> sentinel;
        out += "sentinel " + std::to_string(sentinel) + "\n";
    }
    catch (const CLvArchiveException& e)
    {
        out += "cause " + std::to_string(e.m_cause) + "\n";
    }
    out += "at " + std::to_string(ar.GetPosition()) + "\n";
    for (auto& arr : arrays)
    {
        out += "array";
        for (int i = 0; i < arr.GetSize(); ++i)
        {
            out += " ";
            if (arr[i] == nullptr)
            {
                out += "null";
                continue;
            }
            CLvArchive body;
            body.CreateMemory(1);
            arr[i]->Serialize(body);
            for (uint8_t b : body.GetMemoryData())
                out += std::to_string(b) + ".";
        }
        out += "\n";
    }
    for (int r = 0; r < refs.GetSize(); ++r)
    {
        for (size_t a = 0; a < std::size(kArrayClasses); ++a)
        {
            for (int i = 0; i < arrays[a].GetSize(); ++i)
            {
                if (refs[r] != nullptr && arrays[a][i] == refs[r])
                    out += "ref " + std::to_string(a) + ":" + std::to_string(i) + "\n";
            }
        }
    }
    for (auto& arr : arrays)
        Lv_DeleteObjects(arr);
    Lv_DeleteObjects(padding);
    if (!path.empty())
        std::remove(path.c_str());
    return out;
}

void ExpectSameReading(const Bytes& bytes, bool bPadded = false)
{
    EXPECT_EQ(DescribeReading(bytes, Lv_ReadOwnedObjects, 0, bPadded),
              DescribeReading(bytes, ReadOneByOne, 0, bPadded));
}

// Arrays of each key class, one of them (nLong keys, out of frame order unless bLongAscends)
// longer, and references back to some keys.
Bytes StoreKeyArrays(int nPadding = 0, int nLong = 40, bool bLongAscends = false)
{
    CLvObArray arrays[std::size(kArrayClasses)];
    for (int i = 0; i < 5; ++i)
    {
        auto* data = new CDataKey(0.5f * float(i));
        data->m_nFrame = i * 10;
        data->m_fInX = -1.25f * float(i);
        data->m_fOutY = 3.0f;
        data->m_bJoined = i % 2;
        arrays[0].Add(data);
        auto* life = new CDataOverLifeKey(float(i), 0.25f * float(i));
        life->m_fInY = 0.125f;
        life->m_bLinear = 0;
        arrays[1].Add(life);
        auto* path = new CKey;
        path->m_nFrame = i;
        path->m_fX = float(i) + 0.5f;
        path->m_fY = -float(i);
        path->m_fOutX = 2.0f;
        path->m_bJoined = 1;
        arrays[2].Add(path);
    }
    for (int i = 0; i < nLong; ++i)
    {
        auto* data = new CDataKey(float(i) * 0.75f);
        data->m_nFrame = bLongAscends ? i : (i * 7) % 40;
        arrays[3].Add(data);
    }
    // Objects ahead of the keys push the key classes' indices past the 16-bit tags.
    CLvObArray padding;
    for (int i = 0; i < nPadding; ++i)
        padding.Add(new CPointKey);
    CLvObArray refs;
    refs.Add(arrays[0][4]);
    refs.Add(arrays[2][0]);
    refs.Add(arrays[3][std::min(39, nLong - 1)]);
    refs.Add(nullptr);

    CLvArchive ar;
    ar.CreateMemory(1);
    if (nPadding != 0)
        padding.Serialize(ar);
    for (auto& arr : arrays)
        arr.Serialize(ar);
    refs.Serialize(ar);
    ar << uint32_t{0x5EED};
    for (auto& arr : arrays)
        Lv_DeleteObjects(arr);
    Lv_DeleteObjects(padding);
    return ar.GetMemoryData();
}

class OwnedKeysTest : public ::testing::Test
{
protected:
    StTestGlobal m_global;
};
} // namespace

TEST_F(OwnedKeysTest, WholeStreamsReadAsOneByOne)
{
    const Bytes bytes = StoreKeyArrays();
    const std::string reading = DescribeReading(bytes, Lv_ReadOwnedObjects);
    EXPECT_NE(reading.find("sentinel 24301"), std::string::npos) << reading;
    EXPECT_NE(reading.find("ref 0:4\nref 2:0\nref 3:33"), std::string::npos) << reading;
    EXPECT_EQ(reading, DescribeReading(bytes, ReadOneByOne));
    // A file read ahead in pieces that split runs and keys anywhere.
    for (uint64_t readAhead : {1, 7, 33, 100, 4096})
    {
        SCOPED_TRACE(readAhead);
        EXPECT_EQ(DescribeReading(bytes, Lv_ReadOwnedObjects, readAhead), reading);
    }
}

TEST_F(OwnedKeysTest, EveryCutAndDamagedByteReadsAsOneByOne)
{
    const Bytes bytes = StoreKeyArrays();
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        ExpectSameReading(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
    }
    for (size_t at = 0; at < bytes.size(); ++at)
    {
        for (uint8_t value :
             {uint8_t(0x00), uint8_t(0xFF), uint8_t(bytes[at] + 1), uint8_t(bytes[at] ^ 0x80)})
        {
            SCOPED_TRACE("byte " + std::to_string(at) + " set to " + std::to_string(value));
            Bytes damaged = bytes;
            damaged[at] = value;
            ExpectSameReading(damaged);
        }
    }
}

// Long runs are made a chunk of keys at a time: runs that end on, just past and far past a
// chunk's end, in order and not, whole and cut or damaged inside the run.
TEST_F(OwnedKeysTest, LongRunsReadAsOneByOne)
{
    struct Case
    {
        int nLong;
        bool bAscends;
    };
    for (const Case c : {Case{9, true}, Case{256, true}, Case{257, false}, Case{600, true}, Case{600, false}})
    {
        SCOPED_TRACE(std::to_string(c.nLong) + (c.bAscends ? " ascending" : " unordered"));
        const Bytes bytes = StoreKeyArrays(0, c.nLong, c.bAscends);
        const std::string reading = DescribeReading(bytes, Lv_ReadOwnedObjects);
        EXPECT_NE(reading.find("sentinel 24301"), std::string::npos);
        EXPECT_EQ(reading, DescribeReading(bytes, ReadOneByOne));
        EXPECT_EQ(DescribeReading(bytes, Lv_ReadOwnedObjects, 1000), reading);
        // The long array's keys are the last 34 bytes each before the references.
        const size_t longEnd = bytes.size() - 4 - 2 - 4 * 2;
        for (const int fromEnd : {1, c.nLong / 2, c.nLong - 1})
        {
            const size_t at = longEnd - size_t(fromEnd) * 34;
            SCOPED_TRACE("key " + std::to_string(c.nLong - fromEnd));
            ExpectSameReading(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(at + 17)));
            Bytes damaged = bytes;
            damaged[at] ^= 0x80;
            ExpectSameReading(damaged);
        }
    }
}

TEST_F(OwnedKeysTest, OlderLayoutsCombinedLibrariesAndLongTagsReadAsOneByOne)
{
    // Value keys stored in layout 1: a new-class record naming layout 1, then known-class tags
    // (index 1) with 8-byte bodies.
    Bytes layoutOne = {3, 0, 0xFF, 0xFF, 1, 0, 8, 0};
    for (char c : std::string("CDataKey"))
        layoutOne.push_back(uint8_t(c));
    const auto addBody = [&layoutOne](int frame) {
        for (uint32_t v : {uint32_t(frame), 0x3F800000u})
            for (int b = 0; b < 4; ++b)
                layoutOne.push_back(uint8_t(v >> (8 * b)));
    };
    addBody(2);
    for (int frame : {1, 0})
    {
        layoutOne.push_back(0x01);
        layoutOne.push_back(0x80);
        addBody(frame);
    }
    ExpectSameReading(layoutOne);
    EXPECT_NE(
        DescribeReading(layoutOne, Lv_ReadOwnedObjects).find("array 0.0.0.0.0.0.128.63.0.0.0.0.0.0.0.0"),
        std::string::npos);

    // A combined library's value keys have bodies of another length.
    {
        m_app.m_bCombinedRead = 1;
        CLvArchive ar;
        ar.CreateMemory(1);
        ar.WriteCount(2);
        ar << uint16_t{0xFFFF} << uint16_t{2} << uint16_t{8};
        ar.Write("CDataKey", 8);
        for (int k = 0; k < 2; ++k)
        {
            if (k == 1)
                ar << uint16_t{0x8001};
            ar << int32_t{k} << 1.5f << 0.0 << 0.0 << 0.0 << 0.0 << int32_t{0};
        }
        const Bytes bytes = ar.GetMemoryData();
        CLvArchive in;
        in.CreateMemory(0, bytes.data(), bytes.size());
        CLvObArray keys;
        Lv_ReadOwnedObjects(in, keys, &CDataKey::classCDataKey);
        m_app.m_bCombinedRead = 0;
        EXPECT_EQ(in.GetRemaining(), 0u);
        ASSERT_EQ(keys.GetSize(), 2);
        EXPECT_EQ(static_cast<CDataKey*>(keys[1])->m_nFrame, 1);
        EXPECT_EQ(static_cast<CDataKey*>(keys[1])->m_fValue, 1.5f);
        Lv_DeleteObjects(keys);
    }

    // Key classes whose indices need the escaped 32-bit tags: many objects come first.
    const Bytes padded = StoreKeyArrays(0x8000);
    const std::string reading = DescribeReading(padded, Lv_ReadOwnedObjects, 0, true);
    EXPECT_NE(reading.find("sentinel 24301"), std::string::npos) << reading.substr(0, 200);
    EXPECT_EQ(reading, DescribeReading(padded, ReadOneByOne, 0, true));
    // Damage in the escaped tags of the first keys after the class records.
    CLvObArray padding;
    for (int i = 0; i < 0x8000; ++i)
        padding.Add(new CPointKey);
    CLvArchive ar;
    ar.CreateMemory(1);
    padding.Serialize(ar);
    Lv_DeleteObjects(padding);
    const size_t keysAt = ar.GetMemoryData().size();
    for (size_t at = keysAt; at < keysAt + 80 && at < padded.size(); ++at)
    {
        SCOPED_TRACE(at);
        Bytes damaged = padded;
        damaged[at] ^= 0x01;
        ExpectSameReading(damaged, true);
    }
}

TEST_F(OwnedKeysTest, KeysStoredOutOfOrderComeBackInOrderKeepingTiesAsStored)
{
    // Positions as stored; each key's value is its place in the stored array, so the reading
    // shows both the order and which of two keys on one position came first.
    const std::vector<int> stored = {0, 30, 10, 10, 40, 20, 40};
    const std::vector<int> ascending = {0, 10, 10, 20, 30, 40, 40};
    const std::vector<int> storedPlaces = {0, 2, 3, 5, 1, 4, 6};
    struct SCase
    {
        const char* name;
        const CLvRuntimeClass* pClass;
        std::function<CLvObject*(int position, int place)> make;
        std::function<std::pair<float, int>(CLvObject*)> read; // position, place
    };
    const SCase cases[] = {
        {"value keys", &CDataKey::classCDataKey,
         [](int position, int place) {
             auto* k = new CDataKey(float(place));
             k->m_nFrame = position;
             return k;
         },
         [](CLvObject* ob) {
             auto* k = static_cast<CDataKey*>(ob);
             return std::pair{float(k->m_nFrame), int(k->m_fValue)};
         }},
        {"over-life keys", &CDataOverLifeKey::classCDataOverLifeKey,
         [](int position, int place) { return new CDataOverLifeKey(float(place), float(position) / 40.0f); },
         [](CLvObject* ob) {
             auto* k = static_cast<CDataOverLifeKey*>(ob);
             return std::pair{k->m_fTime * 40.0f, int(k->m_fValue)};
         }},
        {"path keys", &CKey::classCKey,
         [](int position, int place) {
             auto* k = new CKey;
             k->m_nFrame = position;
             k->m_fX = float(place);
             return k;
         },
         [](CLvObject* ob) {
             auto* k = static_cast<CKey*>(ob);
             return std::pair{float(k->m_nFrame), int(k->m_fX)};
         }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLvObArray keys;
        for (size_t i = 0; i < stored.size(); ++i)
            keys.Add(c.make(stored[i], int(i)));
        CLvArchive out;
        out.CreateMemory(1);
        keys.Serialize(out);
        Lv_DeleteObjects(keys);
        const Bytes bytes = out.GetMemoryData();

        CLvArchive in;
        in.CreateMemory(0, bytes.data(), bytes.size());
        Lv_ReadOwnedObjects(in, keys, c.pClass);
        ASSERT_EQ(keys.GetSize(), int(stored.size()));
        for (int i = 0; i < keys.GetSize(); ++i)
        {
            EXPECT_EQ(c.read(keys[i]).first, float(ascending[size_t(i)])) << "key " << i;
            EXPECT_EQ(c.read(keys[i]).second, storedPlaces[size_t(i)]) << "key " << i;
        }
        Lv_DeleteObjects(keys);
    }
}
