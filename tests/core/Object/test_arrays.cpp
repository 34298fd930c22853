#include "CLvDWordArray.h"
#include "CLvMapPtrToPtr.h"
#include "CLvObArray.h"
#include "CLvPtrArray.h"
#include "support_testclasses.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::vector<uint32_t> Contents(const CLvDWordArray& arr)
{
    std::vector<uint32_t> v;
    for (int i = 0; i < arr.GetSize(); ++i)
        v.push_back(arr[i]);
    return v;
}

CLvDWordArray* Make(std::initializer_list<uint32_t> values)
{
    auto* arr = new CLvDWordArray;
    for (uint32_t v : values)
        arr->Add(v);
    return arr;
}
} // namespace

TEST(CLvArray, GrowthStepFollowsSizeBands)
{
    struct Case
    {
        int size;
        int step;
    };
    const Case cases[] = {{0, 4}, {31, 4}, {32, 4}, {40, 5}, {8191, 1023}, {8192, 1024}, {100000, 1024}};
    for (const Case& c : cases)
        EXPECT_EQ(Lv_ArrayGrowStep(c.size), c.step) << c.size;

    CLvPtrArray big;
    big.SetSize(8192);
    big.Add(nullptr);
    EXPECT_EQ(big.GetMaxSize(), 8192 + 1024);

    CLvDWordArray fixed;
    fixed.SetSize(1, 100);
    fixed.Add(1);
    EXPECT_EQ(fixed.GetMaxSize(), 101);
}

TEST(CLvArray, SetSizeAllocatesExactlyThenGrows)
{
    CLvDWordArray arr;
    arr.SetSize(3);
    EXPECT_EQ(arr.GetMaxSize(), 3);
    EXPECT_EQ(Contents(arr), (std::vector<uint32_t>{0, 0, 0}));
    arr.Add(9);
    EXPECT_EQ(arr.GetMaxSize(), 7);

    // Shrinking keeps the block; growing back inside it clears the reused elements.
    arr.SetSize(1);
    arr.SetSize(4);
    EXPECT_EQ(Contents(arr), (std::vector<uint32_t>{0, 0, 0, 0}));
    EXPECT_EQ(arr.GetMaxSize(), 7);
}

TEST(CLvArray, InsertAndRemove)
{
    struct Case
    {
        const char* name;
        std::initializer_list<uint32_t> start;
        void (*op)(CLvDWordArray&);
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {"insert two at front", {1, 2}, [](CLvDWordArray& a) { a.InsertAt(0, 7, 2); }, {7, 7, 1, 2}},
        {"insert inside", {1, 2, 3}, [](CLvDWordArray& a) { a.InsertAt(1, 7); }, {1, 7, 2, 3}},
        {"insert past end", {1, 2}, [](CLvDWordArray& a) { a.InsertAt(5, 7); }, {1, 2, 0, 0, 0, 7}},
        {"remove middle two", {1, 2, 3, 4}, [](CLvDWordArray& a) { a.RemoveAt(1, 2); }, {1, 4}},
        {"remove last", {1, 2, 3}, [](CLvDWordArray& a) { a.RemoveAt(2); }, {1, 2}},
        {"set past end", {1}, [](CLvDWordArray& a) { a.SetAtGrow(3, 5); }, {1, 0, 0, 5}},
        {"write through reference", {1, 2}, [](CLvDWordArray& a) { a[1] = 8; }, {1, 8}},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<CLvDWordArray> arr(Make(c.start));
        c.op(*arr);
        EXPECT_EQ(Contents(*arr), c.expected) << c.name;
    }

    std::unique_ptr<CLvDWordArray> arr(Make({1, 2, 3, 4}));
    const int capacity = arr->GetMaxSize();
    arr->RemoveAt(1, 2);
    EXPECT_EQ(arr->GetMaxSize(), capacity);
    arr->RemoveAll();
    EXPECT_EQ(arr->GetMaxSize(), 0);
}

TEST(CLvArray, SmallArraysKeepTheirElementsAcrossGrowthAndGiveTheirStorageBack)
{
    // Storage of up to 16 bytes comes from the pool of 16-byte blocks, anything larger from
    // others or the heap; each case crosses that line.
    struct SCase
    {
        int nFirst;
        int nThen;
    };
    const SCase cases[] = {{1, 2}, {2, 3}, {4, 5}, {1, 40}, {40, 1}, {3, 3}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.nFirst) + " then " + std::to_string(c.nThen));
        CLvDWordArray words;
        for (int i = 0; i < c.nFirst; ++i)
            words.Add(uint32_t(0xA0000000u + uint32_t(i)));
        words.SetSize(c.nThen);
        for (int i = 0; i < c.nThen; ++i)
            EXPECT_EQ(words[i], i < c.nFirst ? 0xA0000000u + uint32_t(i) : 0u) << i;
        CLvPtrArray ptrs;
        for (int i = 0; i < c.nFirst; ++i)
            ptrs.Add(&words);
        ptrs.InsertAt(0, nullptr);
        EXPECT_EQ(ptrs.GetSize(), c.nFirst + 1);
        EXPECT_EQ(ptrs[0], nullptr);
        EXPECT_EQ(ptrs[c.nFirst], &words);
    }
    if (!Lv_ArrayPoolInUse())
        GTEST_SKIP() << "sanitizer builds give arrays heap storage";
    // Whatever a thread's cache holds, a pool block is taken and given back exactly once.
    std::vector<CLvPtrArray*> arrays;
    for (int i = 0; i < 600; ++i)
    {
        arrays.push_back(new CLvPtrArray);
        arrays.back()->Add(nullptr);
    }
    const std::size_t nFree = Lv_ArrayPoolCountFreeForTest();
    for (int i = 0; i < 300; ++i)
        delete arrays[size_t(i)];
    EXPECT_EQ(Lv_ArrayPoolCountFreeForTest(), nFree + 300);
    // Freed on another thread: the blocks join the shared list when it ends.
    std::thread([&arrays] {
        for (size_t i = 300; i < arrays.size(); ++i)
            delete arrays[i];
    }).join();
    EXPECT_EQ(Lv_ArrayPoolCountFreeForTest(), nFree + 600);
}

// Storage up to 4 KB comes from pools of blocks of the next power of two: a block must hold
// all the storage asked for, and go back to the pool it came from, whichever size asked.
TEST(CLvArray, PooledStorageHoldsEverySizeAndReturnsToItsOwnPool)
{
    // Element counts of 4-byte words, each just past or right at a block size, and past the
    // largest pooled size.
    const int counts[] = {5, 8, 9, 33, 300, 512, 513, 1024, 1025};
    constexpr int kArrays = 40;
    std::vector<std::unique_ptr<CLvDWordArray>> arrays;
    for (const int n : counts)
        for (int a = 0; a < kArrays; ++a)
        {
            arrays.push_back(std::make_unique<CLvDWordArray>());
            arrays.back()->SetSize(n);
            for (int i = 0; i < n; ++i)
                (*arrays.back())[i] = uint32_t(n) << 20 | uint32_t(a) << 12 | uint32_t(i);
        }
    // Blocks too small for what they hold, or handed out twice, show as words of another array.
    size_t at = 0;
    for (const int n : counts)
        for (int a = 0; a < kArrays; ++a, ++at)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ((*arrays[at])[i], uint32_t(n) << 20 | uint32_t(a) << 12 | uint32_t(i))
                    << n << " words, array " << a << ", word " << i;
    if (!Lv_ArrayPoolInUse())
        GTEST_SKIP() << "sanitizer builds give arrays heap storage";
    at = 0;
    for (const int n : counts)
    {
        SCOPED_TRACE(std::to_string(n) + " words");
        const std::size_t bytes = std::size_t(n) * sizeof(uint32_t);
        const std::size_t nFree = Lv_ArrayPoolCountFreeForTest(bytes);
        for (int a = 0; a < kArrays; ++a, ++at)
            arrays[at].reset();
        EXPECT_EQ(Lv_ArrayPoolCountFreeForTest(bytes), bytes <= 4096 ? nFree + kArrays : 0u);
    }
}

// A list grown one element at a time passes through every pooled size and on to the heap, and
// keeps its elements all the way; freed on a thread that then ends, its storage is reused.
TEST(CLvArray, ListGrownPastThePoolsKeepsItsElements)
{
    CLvDWordArray words;
    for (int i = 0; i < 3000; ++i)
    {
        words.Add(uint32_t(0xB0000000u + uint32_t(i)));
        ASSERT_EQ(words[0], 0xB0000000u) << i;
        ASSERT_EQ(words[i / 2], 0xB0000000u + uint32_t(i / 2)) << i;
    }
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(words[i], 0xB0000000u + uint32_t(i)) << i;
    if (!Lv_ArrayPoolInUse())
        GTEST_SKIP() << "sanitizer builds give arrays heap storage";
    std::vector<CLvPtrArray*> lists;
    for (int i = 0; i < 300; ++i)
    {
        lists.push_back(new CLvPtrArray);
        lists.back()->SetSize(150);
    }
    const std::size_t bytes = 150 * sizeof(void*);
    const std::size_t nFree = Lv_ArrayPoolCountFreeForTest(bytes);
    std::thread([&lists] {
        for (CLvPtrArray* list : lists)
            delete list;
    }).join();
    EXPECT_EQ(Lv_ArrayPoolCountFreeForTest(bytes), nFree + lists.size());
}

TEST(CLvObArray, DestroyingTheArrayLeavesItsObjectsAlive)
{
    auto* leaf = new CTestLeaf;
    {
        CLvObArray arr;
        arr.Add(leaf);
        arr.Add(leaf);
    }
    EXPECT_EQ(CTestTracked::LiveCount(), 1);
    delete leaf;
}

TEST(CLvMapPtrToPtr, BucketsFollowTheAddressShiftedByFour)
{
    CLvMapPtrToPtr map(4);
    char block[64];
    void* a = block;
    void* b = block + 16;
    unsigned bucketA = 0;
    unsigned bucketB = 0;
    map.GetAssocAt(a, bucketA);
    map.GetAssocAt(b, bucketB);
    EXPECT_EQ((bucketA + 1) % map.GetHashTableSize(), bucketB);

    // Same bucket: addresses differing only in their low four bits.
    void* c = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(a) & ~uintptr_t{15});
    void* d = static_cast<char*>(c) + 1;
    map.SetAt(c, reinterpret_cast<void*>(1));
    map.SetAt(d, reinterpret_cast<void*>(2));
    void* value = nullptr;
    ASSERT_TRUE(map.Lookup(c, value));
    EXPECT_EQ(value, reinterpret_cast<void*>(1));
    ASSERT_TRUE(map.Lookup(d, value));
    EXPECT_EQ(value, reinterpret_cast<void*>(2));
    EXPECT_EQ(map.GetCount(), 2);
}

TEST(CLvMapPtrToPtr, LookupInsertAndRemoveAll)
{
    CLvMapPtrToPtr map(3);
    void* value = reinterpret_cast<void*>(77);
    EXPECT_FALSE(map.Lookup(&map, value));
    EXPECT_EQ(value, reinterpret_cast<void*>(77));

    EXPECT_EQ(map[&map], nullptr);
    EXPECT_EQ(map.GetCount(), 1);
    ASSERT_TRUE(map.Lookup(&map, value));
    EXPECT_EQ(value, nullptr);

    // More keys than one block, and more than the buckets, so chains and new blocks are used.
    std::vector<int> keys(100);
    for (size_t i = 0; i < keys.size(); ++i)
        map.SetAt(&keys[i], reinterpret_cast<void*>(i + 1));
    for (size_t i = 0; i < keys.size(); ++i)
    {
        ASSERT_TRUE(map.Lookup(&keys[i], value));
        EXPECT_EQ(value, reinterpret_cast<void*>(i + 1));
    }
    map.SetAt(&keys[5], reinterpret_cast<void*>(500));
    EXPECT_EQ(map[&keys[5]], reinterpret_cast<void*>(500));
    EXPECT_EQ(map.GetCount(), 101);

    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_FALSE(map.Lookup(&keys[0], value));
    map.SetAt(&keys[0], reinterpret_cast<void*>(9));
    ASSERT_TRUE(map.Lookup(&keys[0], value));
    EXPECT_EQ(value, reinterpret_cast<void*>(9));
}
