// Keys come from a block pool shared by all threads: a key made on one thread and deleted on
// another must never hand its block to two live keys, and a thread that ends must give its
// spare blocks back.
#include "CDataKey.h"
#include "CLvObArray.h"
#include "LvKeyArrays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <dlfcn.h>
#include <future>
#include <mutex>
#include <poll.h>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Keys handed from the threads that make them to the threads that delete them.
class CKeyQueue
{
public:
    void Push(std::vector<CDataKey*> batch)
    {
        {
            std::lock_guard lock(m_mutex);
            m_batches.push_back(std::move(batch));
        }
        m_ready.notify_one();
    }

    // An empty batch once every maker has finished and the queue is drained.
    std::vector<CDataKey*> Pop()
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [&] { return !m_batches.empty() || m_nMakersLeft == 0; });
        if (m_batches.empty())
            return {};
        std::vector<CDataKey*> batch = std::move(m_batches.front());
        m_batches.pop_front();
        return batch;
    }

    void MakerDone()
    {
        {
            std::lock_guard lock(m_mutex);
            --m_nMakersLeft;
        }
        m_ready.notify_all();
    }

    int m_nMakersLeft = 0;

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::vector<CDataKey*>> m_batches;
};
} // namespace

TEST(KeyPool, KeysMadeAndDeletedOnDifferentThreadsKeepTheirValues)
{
    constexpr int kMakers = 4;
    constexpr int kDeleters = 3;
    constexpr int kRounds = 200;
    constexpr int kBatch = 300;
    CKeyQueue queue;
    queue.m_nMakersLeft = kMakers;
    std::mutex liveMutex;
    std::set<CDataKey*> live;
    int nReused = 0;

    std::vector<std::thread> threads;
    for (int m = 0; m < kMakers; ++m)
        threads.emplace_back([&, m] {
            for (int r = 0; r < kRounds; ++r)
            {
                std::vector<CDataKey*> batch;
                for (int i = 0; i < kBatch; ++i)
                {
                    auto* key = new CDataKey(float(i));
                    key->m_nFrame = m * 1000000 + r * 1000 + i;
                    batch.push_back(key);
                }
                {
                    std::lock_guard lock(liveMutex);
                    for (CDataKey* key : batch)
                        if (!live.insert(key).second)
                            ++nReused;
                }
                queue.Push(std::move(batch));
            }
            queue.MakerDone();
        });
    std::vector<int> nBad(kDeleters, 0);
    for (int d = 0; d < kDeleters; ++d)
        threads.emplace_back([&, d] {
            while (true)
            {
                std::vector<CDataKey*> batch = queue.Pop();
                if (batch.empty())
                    return;
                {
                    std::lock_guard lock(liveMutex);
                    for (CDataKey* key : batch)
                        live.erase(key);
                }
                for (int i = 0; i < int(batch.size()); ++i)
                {
                    if (batch[i]->m_fValue != float(i) || batch[i]->m_nFrame % 1000 != i ||
                        batch[i]->m_bJoined != 1)
                        ++nBad[d];
                    delete batch[i];
                }
            }
        });
    for (std::thread& t : threads)
        t.join();

    EXPECT_EQ(nReused, 0) << "a block was handed to two live keys";
    for (int d = 0; d < kDeleters; ++d)
        EXPECT_EQ(nBad[d], 0) << "deleter " << d << " found overwritten keys";
    EXPECT_TRUE(live.empty());
}

TEST(KeyPool, AThreadThatEndsGivesItsBlocksBack)
{
#ifdef LV_BLOCK_POOL_BYPASS
    GTEST_SKIP() << "keys come from the heap in sanitizer builds";
#else
    using Pool = CLvBlockPool<sizeof(CDataKey)>;
    // Enough spare blocks in the shared list that the thread below never needs new ones.
    std::vector<CDataKey*> keys;
    for (int i = 0; i < 8 * int(Pool::kBatch); ++i)
        keys.push_back(new CDataKey);
    for (CDataKey* key : keys)
        delete key;
    const std::size_t nFreeBefore = Pool::CountFreeForTest();

    std::thread([] {
        std::vector<CDataKey*> own;
        for (int i = 0; i < 3 * int(Pool::kBatch) + 17; ++i)
            own.push_back(new CDataKey);
        for (CDataKey* key : own)
            delete key;
    }).join();

    EXPECT_GE(Pool::CountFreeForTest(), nFreeBefore);
#endif
}

// A library being loaded holds the dynamic loader's lock for as long as its loading takes (the
// GL driver's, tens of milliseconds, while a render steps its project on another thread): a
// thread taking its first blocks meanwhile must not wait for it.
TEST(KeyPool, AThreadsFirstBlocksDoNotWaitForALibraryBeingLoaded)
{
#ifdef LV_BLOCK_POOL_BYPASS
    GTEST_SKIP() << "keys come from the heap in sanitizer builds";
#else
    int started[2];
    int release[2];
    ASSERT_EQ(pipe(started), 0);
    ASSERT_EQ(pipe(release), 0);
    setenv("LV_TEST_LOADER_STARTED_FD", std::to_string(started[1]).c_str(), 1);
    setenv("LV_TEST_LOADER_RELEASE_FD", std::to_string(release[0]).c_str(), 1);
    std::thread loader([] {
        if (void* pLibrary = dlopen(LV_TEST_LOADER_HOLDER, RTLD_NOW | RTLD_LOCAL))
            dlclose(pLibrary);
    });
    pollfd holding{started[0], POLLIN, 0};
    const bool bHolding = poll(&holding, 1, 10000) == 1;

    std::promise<void> taken;
    std::future<void> takenYet = taken.get_future();
    std::thread user([&taken] {
        std::vector<CDataKey*> own;
        for (int i = 0; i < 3; ++i)
            own.push_back(new CDataKey);
        for (CDataKey* key : own)
            delete key;
        taken.set_value();
    });
    const bool bTaken = bHolding && takenYet.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    const char c = 1;
    EXPECT_EQ(write(release[1], &c, 1), 1);
    user.join();
    loader.join();
    unsetenv("LV_TEST_LOADER_STARTED_FD");
    unsetenv("LV_TEST_LOADER_RELEASE_FD");
    for (const int fd : {started[0], started[1], release[0], release[1]})
        close(fd);
    ASSERT_TRUE(bHolding) << "the library's loading never reached its constructor";
    EXPECT_TRUE(bTaken) << "the new thread's first keys waited for the library being loaded";
#endif
}

// Blocks taken and given a run at a time, across the thread cache's batches: every block is
// distinct and whole, and every one given back is free again.
TEST(KeyPool, BlocksTakenAndGivenInBulkAreDistinctAndAllReturn)
{
    using Pool = CLvBlockPool<sizeof(CDataKey)>;
    const std::size_t batch = Pool::kBatch;
    for (const std::size_t n :
         {std::size_t{0}, std::size_t{1}, batch - 1, batch, batch + 1, 2 * batch + 1, 5 * batch + 3})
    {
        SCOPED_TRACE(n);
        std::vector<void*> blocks(n + 1, nullptr);
        CDataKey::AllocateBlocks(blocks.data(), n);
        std::vector<std::uintptr_t> sorted;
        for (std::size_t i = 0; i < n; ++i)
        {
            ASSERT_NE(blocks[i], nullptr);
            auto* key = ::new (blocks[i]) CDataKey(float(i));
            key->m_nFrame = static_cast<int>(i);
            sorted.push_back(reinterpret_cast<std::uintptr_t>(blocks[i]));
        }
        EXPECT_EQ(blocks[n], nullptr) << "wrote past the blocks asked for";
        std::sort(sorted.begin(), sorted.end());
        for (std::size_t i = 1; i < sorted.size(); ++i)
            ASSERT_GE(sorted[i] - sorted[i - 1], sizeof(CDataKey)) << "blocks overlap";
        for (std::size_t i = 0; i < n; ++i)
        {
            auto* key = static_cast<CDataKey*>(blocks[i]);
            ASSERT_EQ(key->m_nFrame, static_cast<int>(i));
            ASSERT_EQ(key->m_fValue, float(i));
            key->~CDataKey();
        }
        // Null entries among those given back are skipped.
        std::vector<void*> given;
        for (std::size_t i = 0; i < n; ++i)
        {
            given.push_back(blocks[i]);
            if (i % 7 == 3)
                given.push_back(nullptr);
        }
        const std::size_t nFreeBefore = Pool::CountFreeForTest();
        CDataKey::FreeBlocks(given.data(), given.size());
        if (Lv_ArrayPoolInUse())
        {
            EXPECT_EQ(Pool::CountFreeForTest(), nFreeBefore + n);
        }
    }
}

// Arrays short and long (freed a chunk at a time), with null entries: every key goes back to
// the pool and the array is left empty.
TEST(KeyPool, DeletingKeyArraysGivesEveryKeyBack)
{
    using Pool = CLvBlockPool<sizeof(CDataKey)>;
    for (const int n : {1, 8, 9, 256, 257, 700})
    {
        SCOPED_TRACE(n);
        CLvObArray keys;
        int nKeys = 0;
        for (int i = 0; i < n; ++i)
        {
            const bool bNull = i % 97 == 5;
            keys.Add(bNull ? nullptr : new CDataKey(float(i)));
            nKeys += bNull ? 0 : 1;
        }
        const std::size_t nFreeBefore = Pool::CountFreeForTest();
        Lv_DeleteKeys<CDataKey>(keys);
        EXPECT_EQ(keys.GetSize(), 0);
        if (Lv_ArrayPoolInUse())
        {
            EXPECT_EQ(Pool::CountFreeForTest(), nFreeBefore + std::size_t(nKeys));
        }
    }
}
