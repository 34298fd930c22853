// Fixed-size blocks for small objects made and freed by the million (the keys of a loaded
// project). A heap allocation per key left loading and closing a large project spending most
// of its time inside malloc and free; here a block comes off a per-thread list, and lists
// move between threads a whole batch at a time under one lock. A block may be freed on any
// thread: it joins that thread's list. Memory stays with the pool for reuse, never returns
// to the system, so the pool holds what the largest project needed.
#pragma once

#include <cstddef>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define LV_BLOCK_POOL_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LV_BLOCK_POOL_BYPASS 1
#endif
#endif

template <std::size_t kBlockSize>
class CLvBlockPool
{
    struct SBlock
    {
        SBlock* pNext;      // the next block of the same batch
        SBlock* pNextBatch; // on a batch's first block, while the batch waits in the shared list
        std::size_t nCount; // on a batch's first block: the blocks in the batch
    };
    static_assert(kBlockSize >= sizeof(SBlock) && kBlockSize % alignof(SBlock) == 0);

    // Each thread works on its current list and keeps one full batch in reserve, so a thread
    // that frees and allocates around the batch boundary does not take the lock every time.
    struct SCache
    {
        SBlock* pCur = nullptr;
        std::size_t nCur = 0;
        SBlock* pFull = nullptr;
        bool bLive = false; // set while the thread's exit hook is armed
        bool bGone = false; // after the thread's exit hook ran: every call takes the lock
    };

    struct SExitHook
    {
        ~SExitHook() { ReturnCache(); }
    };

public:
    static constexpr std::size_t kBatch = 256;

    static void* Allocate(std::size_t n)
    {
#ifdef LV_BLOCK_POOL_BYPASS
        return ::operator new(n);
#else
        if (n != kBlockSize)
            return ::operator new(n);
        SCache& c = tl_cache;
        if (SBlock* p = c.pCur)
        {
            c.pCur = p->pNext;
            --c.nCur;
            return p;
        }
        return AllocateSlow(c);
#endif
    }

    static void Free(void* p, std::size_t n) noexcept
    {
#ifdef LV_BLOCK_POOL_BYPASS
        ::operator delete(p, n);
#else
        if (!p)
            return;
        if (n != kBlockSize)
        {
            ::operator delete(p, n);
            return;
        }
        SCache& c = tl_cache;
        if (c.bLive && c.nCur < kBatch)
        {
            SBlock* b = static_cast<SBlock*>(p);
            b->pNext = c.pCur;
            c.pCur = b;
            ++c.nCur;
            return;
        }
        FreeSlow(c, static_cast<SBlock*>(p));
#endif
    }

    // Blocks waiting in the shared list and in this thread's cache; for tests.
    static std::size_t CountFreeForTest()
    {
        std::size_t n = tl_cache.nCur + (tl_cache.pFull ? tl_cache.pFull->nCount : 0);
        std::lock_guard lock(Shared().mutex);
        for (SBlock* b = Shared().pBatches; b; b = b->pNextBatch)
            n += b->nCount;
        return n;
    }

private:
    struct SShared
    {
        std::mutex mutex;
        SBlock* pBatches = nullptr;
    };

    // Never destroyed: blocks may still be freed while other statics are torn down.
    static SShared& Shared()
    {
        static SShared* shared = new SShared;
        return *shared;
    }

    static SBlock* TakeBatch()
    {
        SShared& s = Shared();
        {
            std::lock_guard lock(s.mutex);
            if (SBlock* b = s.pBatches)
            {
                s.pBatches = b->pNextBatch;
                return b;
            }
        }
        char* slab = static_cast<char*>(::operator new(kBatch* kBlockSize));
        SBlock* head = nullptr;
        for (std::size_t i = kBatch; i-- > 0;)
        {
            SBlock* b = reinterpret_cast<SBlock*>(slab + i * kBlockSize);
            b->pNext = head;
            head = b;
        }
        head->nCount = kBatch;
        return head;
    }

    static void GiveBatch(SBlock* b, std::size_t nCount)
    {
        b->nCount = nCount;
        SShared& s = Shared();
        std::lock_guard lock(s.mutex);
        b->pNextBatch = s.pBatches;
        s.pBatches = b;
    }

    static void Arm(SCache& c)
    {
        if (c.bLive || c.bGone)
            return;
        thread_local SExitHook hook;
        c.bLive = true;
    }

    static void* AllocateSlow(SCache& c)
    {
        if (c.bGone)
        {
            SBlock* b = TakeBatch();
            if (SBlock* rest = b->pNext)
                GiveBatch(rest, b->nCount - 1);
            return b;
        }
        Arm(c);
        SBlock* b = c.pFull ? c.pFull : TakeBatch();
        c.pFull = nullptr;
        c.pCur = b->pNext;
        c.nCur = b->nCount - 1;
        return b;
    }

    static void FreeSlow(SCache& c, SBlock* p)
    {
        if (c.bGone)
        {
            p->pNext = nullptr;
            GiveBatch(p, 1);
            return;
        }
        Arm(c);
        if (c.nCur == kBatch)
        {
            if (c.pFull)
                GiveBatch(c.pFull, kBatch);
            c.pFull = c.pCur;
            c.pFull->nCount = kBatch;
            c.pCur = nullptr;
            c.nCur = 0;
        }
        p->pNext = c.pCur;
        c.pCur = p;
        ++c.nCur;
    }

    static void ReturnCache()
    {
        SCache& c = tl_cache;
        if (c.pCur)
            GiveBatch(c.pCur, c.nCur);
        if (c.pFull)
            GiveBatch(c.pFull, kBatch);
        c = SCache{};
        c.bGone = true;
    }

    // Trivially destructible, so it stays usable after the thread's exit hook has run.
    static inline thread_local SCache tl_cache;
};

// Inside a class body: its objects come from the pool of blocks of its size. A derived class
// of another size falls through to the heap, and the sized delete gets the right size through
// the virtual destructor.
#define LV_DECLARE_POOLED()                                                                                  \
    static void* operator new(std::size_t n);                                                                \
    static void operator delete(void* p, std::size_t n) noexcept;

#define LV_IMPLEMENT_POOLED(class_name)                                                                      \
    void* class_name::operator new(std::size_t n)                                                            \
    {                                                                                                        \
        return CLvBlockPool<sizeof(class_name)>::Allocate(n);                                                \
    }                                                                                                        \
    void class_name::operator delete(void* p, std::size_t n) noexcept                                        \
    {                                                                                                        \
        CLvBlockPool<sizeof(class_name)>::Free(p, n);                                                        \
    }
