// Fixed-size blocks for small objects made and freed by the million (the keys of a loaded
// project). A heap allocation per key left loading and closing a large project spending most
// of its time inside malloc and free; here a block comes off a per-thread stack, and blocks
// move between threads a whole batch at a time under one lock. A block may be freed on any
// thread: it joins that thread's stack. Memory stays with the pool for reuse, never returns
// to the system, so the pool holds what the largest project needed.
//
// The free blocks' addresses are kept beside the blocks, never inside them: a list chained
// through the blocks made every allocation wait for the cache miss of reading the next link,
// and freeing wrote to every block it freed.
#pragma once

#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__)
#define LV_BLOCK_POOL_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LV_BLOCK_POOL_BYPASS 1
#endif
#endif

// TTag keeps apart pools of one block size that must not share their blocks.
template <std::size_t kBlockSize, class TTag = void>
class CLvBlockPool
{
public:
    static constexpr std::size_t kBatch = 256;

private:
    // Free blocks waiting in the shared list, or (with nCount 0) a spare record for the next
    // batch given.
    struct SBatch
    {
        SBatch* pNext;
        std::size_t nCount;
        void* arrBlocks[kBatch];
    };

    // Each thread keeps up to two batches, so a thread that frees and allocates around the
    // batch boundary does not take the lock every time.
    // Zero-filled so that it is constant-initialized: a thread_local that needs dynamic
    // initialization is reached through a guard call on every access.
    struct SCache
    {
        void* arrBlocks[2 * kBatch] = {};
        std::size_t nCount = 0;
        bool bLive = false; // set while the thread's exit hook is armed
        bool bGone = false; // after the thread's exit hook ran: every call takes the lock
    };

    struct SExitHook
    {
        ~SExitHook() { ReturnCache(); }
    };

    // The thread's exit hook is a thread-specific value where the system gives one: arming a
    // thread_local's destructor takes the dynamic loader's lock, which a library loading on
    // another thread holds throughout (the GL driver's, for tens of milliseconds while a render
    // steps its project beside it). Each pool takes a key; the system has room for a thousand.
    static void ReturnCacheAtExit(void*) noexcept { ReturnCache(); }
    static bool ArmExitKey()
    {
        static pthread_key_t s_key;
        static const bool s_bKey = pthread_key_create(&s_key, ReturnCacheAtExit) == 0;
        return s_bKey && pthread_setspecific(s_key, &tl_cache) == 0;
    }

public:
    static void* Allocate(std::size_t n)
    {
#ifdef LV_BLOCK_POOL_BYPASS
        return ::operator new(n);
#else
        if (n != kBlockSize)
            return ::operator new(n);
        SCache& c = tl_cache;
        if (c.nCount != 0)
            return c.arrBlocks[--c.nCount];
        return AllocateSlow(c);
#endif
    }

    static void Free(void* p, std::size_t n) noexcept
    {
#ifdef LV_BLOCK_POOL_BYPASS
        // Unsized: clang 14 declares the sized global delete only with -fsized-deallocation,
        // and the fuzz builds use clang.
        (void)n;
        ::operator delete(p);
#else
        if (!p)
            return;
        if (n != kBlockSize)
        {
            ::operator delete(p);
            return;
        }
        SCache& c = tl_cache;
        if (c.bLive && c.nCount < 2 * kBatch)
        {
            c.arrBlocks[c.nCount++] = p;
            return;
        }
        FreeSlow(c, p);
#endif
    }

    // Fills out with n blocks of kBlockSize, as n calls of Allocate would: a reader that makes
    // a whole run of objects at once takes their blocks in one go. Throws std::bad_alloc with
    // none taken.
    static void AllocateMany(void** out, std::size_t n)
    {
#ifdef LV_BLOCK_POOL_BYPASS
        for (std::size_t i = 0; i < n; ++i)
        {
            try
            {
                out[i] = ::operator new(kBlockSize);
            }
            catch (...)
            {
                FreeMany(out, i);
                throw;
            }
        }
#else
        SCache& c = tl_cache;
        std::size_t got = 0;
        while (got < n)
        {
            if (c.nCount == 0)
            {
                void* p = nullptr;
                try
                {
                    p = AllocateSlow(c);
                }
                catch (...)
                {
                    FreeMany(out, got);
                    throw;
                }
                out[got++] = p;
                continue;
            }
            // The top of the stack, taken in the order Allocate would take it.
            const std::size_t take = n - got < c.nCount ? n - got : c.nCount;
            for (std::size_t k = 0; k < take; ++k)
                out[got + k] = c.arrBlocks[c.nCount - 1 - k];
            c.nCount -= take;
            got += take;
        }
#endif
    }

    // Frees n blocks of kBlockSize (null entries are skipped), as Free would one by one: an
    // owner letting go of a whole array of pooled objects frees them in one tight loop.
    static void FreeMany(void* const* blocks, std::size_t n) noexcept
    {
#ifdef LV_BLOCK_POOL_BYPASS
        for (std::size_t i = 0; i < n; ++i)
            ::operator delete(blocks[i]);
#else
        SCache& c = tl_cache;
        std::size_t i = 0;
        while (i < n)
        {
            if (blocks[i] == nullptr)
            {
                ++i;
                continue;
            }
            if (!c.bLive || c.nCount == 2 * kBatch)
            {
                FreeSlow(c, blocks[i++]);
                continue;
            }
            const std::size_t room = 2 * kBatch - c.nCount;
            const std::size_t end = n - i < room ? n : i + room;
            for (; i < end; ++i)
            {
                if (void* p = blocks[i])
                    c.arrBlocks[c.nCount++] = p;
            }
        }
#endif
    }

    // Blocks waiting in the shared list and in this thread's cache; for tests.
    static std::size_t CountFreeForTest()
    {
        std::size_t n = tl_cache.nCount;
        std::lock_guard lock(Shared().mutex);
        for (SBatch* b = Shared().pBatches; b; b = b->pNext)
            n += b->nCount;
        return n;
    }

private:
    struct SShared
    {
        std::mutex mutex;
        SBatch* pBatches = nullptr;
        SBatch* pSpare = nullptr;
    };

    // Never destroyed: blocks may still be freed while other statics are torn down.
    static SShared& Shared()
    {
        static SShared* shared = new SShared;
        return *shared;
    }

    // Fills out with a batch of free blocks (from the shared list, or a new slab) and returns
    // how many.
    static std::size_t TakeBatch(void** out)
    {
        SShared& s = Shared();
        {
            std::lock_guard lock(s.mutex);
            if (SBatch* b = s.pBatches)
            {
                s.pBatches = b->pNext;
                const std::size_t n = b->nCount;
                std::memcpy(out, b->arrBlocks, n * sizeof(void*));
                b->nCount = 0;
                b->pNext = s.pSpare;
                s.pSpare = b;
                return n;
            }
        }
        char* slab = static_cast<char*>(::operator new(kBatch* kBlockSize));
        for (std::size_t i = 0; i < kBatch; ++i)
            out[i] = slab + (kBatch - 1 - i) * kBlockSize;
        return kBatch;
    }

    static void GiveBlocks(void* const* blocks, std::size_t n) noexcept
    {
        SShared& s = Shared();
        std::lock_guard lock(s.mutex);
        while (n != 0)
        {
            // A batch given in part (by a thread that has ended, a block at a time) is filled
            // up first, so single blocks do not each take a record.
            if (SBatch* head = s.pBatches; head && head->nCount < kBatch)
            {
                const std::size_t room = kBatch - head->nCount;
                const std::size_t put = n < room ? n : room;
                std::memcpy(head->arrBlocks + head->nCount, blocks, put * sizeof(void*));
                head->nCount += put;
                blocks += put;
                n -= put;
                continue;
            }
            SBatch* b = s.pSpare;
            if (b)
                s.pSpare = b->pNext;
            else
                b = new (std::nothrow) SBatch;
            // Out of memory for the record: the blocks are not reused, which is all it costs.
            if (!b)
                return;
            const std::size_t take = n < kBatch ? n : kBatch;
            std::memcpy(b->arrBlocks, blocks, take * sizeof(void*));
            b->nCount = take;
            b->pNext = s.pBatches;
            s.pBatches = b;
            blocks += take;
            n -= take;
        }
    }

    static void Arm(SCache& c)
    {
        if (c.bLive || c.bGone)
            return;
        if (!ArmExitKey())
        {
            thread_local SExitHook hook;
        }
        c.bLive = true;
    }

    static void* AllocateSlow(SCache& c)
    {
        if (c.bGone)
        {
            {
                SShared& s = Shared();
                std::lock_guard lock(s.mutex);
                if (SBatch* b = s.pBatches)
                {
                    void* p = b->arrBlocks[--b->nCount];
                    if (b->nCount == 0)
                    {
                        s.pBatches = b->pNext;
                        b->pNext = s.pSpare;
                        s.pSpare = b;
                    }
                    return p;
                }
            }
            void* batch[kBatch];
            const std::size_t n = TakeBatch(batch);
            GiveBlocks(batch, n - 1);
            return batch[n - 1];
        }
        Arm(c);
        c.nCount = TakeBatch(c.arrBlocks);
        return c.arrBlocks[--c.nCount];
    }

    static void FreeSlow(SCache& c, void* p) noexcept
    {
        if (c.bGone)
        {
            GiveBlocks(&p, 1);
            return;
        }
        Arm(c);
        if (c.nCount == 2 * kBatch)
        {
            GiveBlocks(c.arrBlocks + kBatch, kBatch);
            c.nCount = kBatch;
        }
        c.arrBlocks[c.nCount++] = p;
    }

    static void ReturnCache() noexcept
    {
        SCache& c = tl_cache;
        GiveBlocks(c.arrBlocks, c.nCount);
        c.nCount = 0;
        c.bLive = false;
        c.bGone = true;
    }

    // Trivially destructible, so it stays usable after the thread's exit hook has run.
    static inline thread_local constinit SCache tl_cache;
};

// Inside a class body: its objects come from the pool of blocks of its size. A derived class
// of another size falls through to the heap, and the sized delete gets the right size through
// the virtual destructor. AllocateBlocks takes the storage of n objects of exactly the class
// at once (to be built with placement new); FreeBlocks gives it back (objects already
// destroyed; null entries skipped).
#define LV_DECLARE_POOLED()                                                                                  \
    static void* operator new(std::size_t n);                                                                \
    static void operator delete(void* p, std::size_t n) noexcept;                                            \
    static void AllocateBlocks(void** blocks, std::size_t n);                                                \
    static void FreeBlocks(void* const* blocks, std::size_t n) noexcept;

#define LV_IMPLEMENT_POOLED(class_name)                                                                      \
    void* class_name::operator new(std::size_t n)                                                            \
    {                                                                                                        \
        return CLvBlockPool<sizeof(class_name)>::Allocate(n);                                                \
    }                                                                                                        \
    void class_name::operator delete(void* p, std::size_t n) noexcept                                        \
    {                                                                                                        \
        CLvBlockPool<sizeof(class_name)>::Free(p, n);                                                        \
    }                                                                                                        \
    void class_name::AllocateBlocks(void** blocks, std::size_t n)                                            \
    {                                                                                                        \
        CLvBlockPool<sizeof(class_name)>::AllocateMany(blocks, n);                                           \
    }                                                                                                        \
    void class_name::FreeBlocks(void* const* blocks, std::size_t n) noexcept                                 \
    {                                                                                                        \
        CLvBlockPool<sizeof(class_name)>::FreeMany(blocks, n);                                               \
    }
