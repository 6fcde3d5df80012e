/*
 * Serves small blocks from one reserved address range cut into 1 MB spans, each holding slots of a
 * single size class for one heap. Allocate normally pops a slot from the calling thread's bin
 * without a lock; an empty bin is refilled from the heap's central list, which takes a new span
 * when it runs out, and an overfull bin spills a batch back. A free finds owner and class in the
 * span table from the address alone. Heap generations tell a thread when its cached slots belong
 * to an earlier heap.
 */
#include "Runtime/Core/Allocator/SmallBlockHeap.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/NativeStaticRanges.h"

#include <immintrin.h>
#include <pthread.h>
#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
// Spans are leak-check roots: blocks from the system heap may be reachable only through them.
#define SBH_ADD_ROOT(index) RootSpan(index)
#define SBH_REMOVE_ROOT(index) UnrootSpan(index)
#define SBH_POISON(addr, size) ASAN_POISON_MEMORY_REGION((addr), (size))
#define SBH_UNPOISON(addr, size) ASAN_UNPOISON_MEMORY_REGION((addr), (size))
// Links and headers of free slots stay poisoned; only the heap itself reads them.
#define SBH_UNCHECKED __attribute__((no_sanitize("address"), noinline))
#else
#define SBH_ADD_ROOT(index) ((void)(index))
#define SBH_REMOVE_ROOT(index) ((void)(index))
#define SBH_POISON(addr, size) ((void)(addr), (void)(size))
#define SBH_UNPOISON(addr, size) ((void)(addr), (void)(size))
#define SBH_UNCHECKED inline
#endif

namespace
{
constexpr int kSpanShift = 20;
constexpr size_t kSpanSize = size_t(1) << kSpanShift;
#if defined(__SANITIZE_THREAD__)
constexpr size_t kRangeSize = size_t(4) << 30;
#else
constexpr size_t kRangeSize = size_t(32) << 30;
#endif
// 32 GB in spans of 1 MB make 32768 entries; the 4 GB used under the thread sanitizer make 4096.
constexpr uint32_t kSpanCount = static_cast<uint32_t>(kRangeSize >> kSpanShift);
constexpr uint32_t kBatch = 32;
// The 65th cached slot triggers a spill of 32 and leaves 33, so a thread that alternates between
// freeing and allocating at the limit does not take the central lock each time.
constexpr uint32_t kCacheLimit = 2 * kBatch;
// Shares the low byte of a span entry with slot + 1, so no heap slot may produce this value.
constexpr uint32_t kOrphanOwner = 0xFF;
// A slot starts with an 8-byte link and an 8-byte header, and the block follows at 16. The header
// holds twice the requested size; 0 marks a free slot.
constexpr size_t kSlotPrefix = 16;
const char kDoubleFreeMessage[] = "A memory block was freed twice.";

// Until the range exists this lies above every user address, so no pointer is "in range".
uintptr_t g_RangeBase = ~uintptr_t(0) - kRangeSize + 1;
int g_RangeState = 0; // 0 not tried, 1 reserved, 2 refused

// Span table: (owner slot + 1) | class << 8; 0 for a span no heap holds.
uint32_t g_SpanInfo[kSpanCount];
uint32_t g_SpanNext[kSpanCount]; // chains of spans (index + 1): per heap, and the released ones
uint32_t g_ReleasedSpans = 0;
uint32_t g_FreshSpans = 0;

// Changed under the thread lock, but FreeByOwner reads it without one, hence the atomic stores.
SmallBlockHeap* g_Heaps[SmallBlockHeap::kMaxHeaps];
uint32_t g_SlotGeneration[SmallBlockHeap::kMaxHeaps];
uint32_t g_NextGeneration = 0;

// Lock order: thread list, then a central list, then the span table.
int g_SpanLock = 0;
int g_ThreadLock = 0;
pthread_key_t g_ExitKey;

// floor(n / k) == (n * kMagic.value[k]) >> 32 for every n below 2^16.
constexpr uint64_t Magic(uint32_t k)
{
    // Rounds 2^32 / k up. For k = 3 this is 1431655766, and 10 times that, shifted right by 32,
    // gives 3.
    return k < 2 ? 0 : ((uint64_t(1) << 32) + k - 1) / k;
}
constexpr auto kMagic = []
{
    struct Table
    {
        uint64_t value[SmallBlockHeap::kClassCount + 2];
    } table{};
    for (uint32_t k = 0; k < SmallBlockHeap::kClassCount + 2; ++k)
        table.value[k] = Magic(k);
    return table;
}();

// Not recursive: a thread that asks for a lock it already holds spins forever.
void Lock(int& lock)
{
    while (__atomic_exchange_n(&lock, 1, __ATOMIC_ACQUIRE) != 0)
    {
        while (__atomic_load_n(&lock, __ATOMIC_RELAXED) != 0)
            _mm_pause();
    }
}

void Unlock(int& lock)
{
    __atomic_store_n(&lock, 0, __ATOMIC_RELEASE);
}

class Guard
{
  public:
    explicit Guard(int& lock) : m_Lock(lock) { Lock(m_Lock); }
    ~Guard() { Unlock(m_Lock); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

  private:
    int& m_Lock;
};

// The order of link accesses comes from the bins' single owner and the central locks. Contains may
// read a header while another thread changes it, so the access is atomic but needs no ordering.
SBH_UNCHECKED uint64_t LoadWord(const void* p)
{
    return __atomic_load_n(static_cast<const uint64_t*>(p), __ATOMIC_RELAXED);
}
SBH_UNCHECKED void StoreWord(void* p, uint64_t value)
{
    __atomic_store_n(static_cast<uint64_t*>(p), value, __ATOMIC_RELAXED);
}

char* LoadLink(const char* slot)
{
    return reinterpret_cast<char*>(LoadWord(slot));
}
void StoreLink(char* slot, const char* next)
{
    StoreWord(slot, reinterpret_cast<uint64_t>(next));
}

uintptr_t RangeBase()
{
    return __atomic_load_n(&g_RangeBase, __ATOMIC_ACQUIRE);
}

#if defined(__SANITIZE_ADDRESS__)
// The leak check reads the process's whole memory map once per root region (a thousand lines
// under the sanitizer, about 4 ms each at exit): adjacent held spans are one region. A span is
// held, and rooted, while its table entry is not 0; the first and last span of each region keep
// the region's length in spans. Called under the span lock, the span's entry already set (root)
// or cleared (unroot). The new regions are registered before the old ones leave: a check between
// the two calls scans a span twice, never misses one.
uint32_t g_RootRun[kSpanCount];

bool Rooted(uint32_t index)
{
    // RootSpan asks about index + 1, which is past the table for the last span.
    return index < kSpanCount && __atomic_load_n(&g_SpanInfo[index], __ATOMIC_RELAXED) != 0;
}

void RegisterRun(uint32_t first, uint32_t length)
{
    __lsan_register_root_region(reinterpret_cast<void*>(RangeBase() + uintptr_t(first) * kSpanSize),
                                uintptr_t(length) * kSpanSize);
    g_RootRun[first] = length;
    g_RootRun[first + length - 1] = length;
}

void UnregisterRun(uint32_t first, uint32_t length)
{
    __lsan_unregister_root_region(reinterpret_cast<void*>(RangeBase() + uintptr_t(first) * kSpanSize),
                                  uintptr_t(length) * kSpanSize);
}

// With spans 3 and 4 in one region and 6 in another, adding 5 finds left = 2 and right = 1,
// registers 3 to 6 as a run of 4 and then drops both old regions.
void RootSpan(uint32_t index)
{
    const uint32_t left = index > 0 && Rooted(index - 1) ? g_RootRun[index - 1] : 0;
    const uint32_t right = Rooted(index + 1) ? g_RootRun[index + 1] : 0;
    RegisterRun(index - left, left + 1 + right);
    if (left > 0)
        UnregisterRun(index - left, left);
    if (right > 0)
        UnregisterRun(index + 1, right);
}

void UnrootSpan(uint32_t index)
{
    // Inner spans may hold stale lengths, so the walk goes back to the first span of the run,
    // whose length is current.
    uint32_t first = index;
    while (first > 0 && Rooted(first - 1))
        --first;
    // Must be read before the calls below, because registering the left part overwrites this
    // entry.
    const uint32_t length = g_RootRun[first];
    const uint32_t end = first + length;
    if (index > first)
        RegisterRun(first, index - first);
    if (end > index + 1)
        RegisterRun(index + 1, end - index - 1);
    UnregisterRun(first, length);
}
#endif
// Class 0 has 32-byte slots for blocks up to 16 bytes, class 1 has 48-byte slots for up to 32.
size_t Stride(int cls)
{
    return static_cast<size_t>(cls + 2) * 16;
}

// True when offset (from the range base) is the start of a block in a span of class cls.
bool IsBlockStart(uintptr_t offset, int cls)
{
    const uint32_t inSpan = static_cast<uint32_t>(offset & (kSpanSize - 1));
    if (inSpan < kSlotPrefix || (inSpan & 15) != 0)
        return false;
    const uint32_t n = (inSpan - static_cast<uint32_t>(kSlotPrefix)) >> 4;
    const uint32_t k = static_cast<uint32_t>(cls) + 2;
    // With a stride of 48, blocks start at 16, 64, 112 and so on: offset 64 gives n = 3 and q = 1,
    // which matches, while offset 48 gives n = 2 and q = 0, which does not.
    const uint32_t q = static_cast<uint32_t>((n * kMagic.value[k]) >> 32);
    // The second test refuses the tail of a span. A stride of 112 fits 9362 times and leaves 32
    // bytes, where offset 1048560 would otherwise pass as a block start.
    return q * k == n && (q + 1) * k * 16 <= kSpanSize;
}

struct Bin
{
    char* head;
    uint32_t count;
};

struct HeapCache
{
    uint32_t generation; // 0, or the generation of the heap these bins and counters belong to
    Bin bins[SmallBlockHeap::kClassCount];
    size_t used;
    long count;
};

struct ThreadCache
{
    int state; // 0 unregistered, 1 registered, 2 exiting
    ThreadCache* previous;
    ThreadCache* next;
    HeapCache heaps[SmallBlockHeap::kMaxHeaps];
};

// Constant initialisation means no constructor runs on first access. The zero generations send a
// new thread through Adopt on its first use of a heap.
constinit thread_local ThreadCache t_Cache __attribute__((tls_model("initial-exec"))) = {};
ThreadCache* g_Threads = nullptr;

// Written by the owning thread only; other threads read them under the thread-list lock.
void Count(HeapCache& cache, size_t usedDelta, long countDelta)
{
    __atomic_store_n(&cache.used, cache.used + usedDelta, __ATOMIC_RELAXED);
    __atomic_store_n(&cache.count, cache.count + countDelta, __ATOMIC_RELAXED);
}

void ThreadExit(void* data);

void ForkPrepare();
void ForkRelease();

bool ReserveRange()
{
    Guard guard(g_SpanLock);
    if (g_RangeState == 0)
    {
        // Refusal is assumed up front, so a failed attempt is not repeated for later heaps.
        g_RangeState = 2;
        // This claims addresses, not memory: pages appear zeroed on first touch, and the heap
        // relies on that zero header to mark fresh slots as free.
        void* range =
            mmap(nullptr, kRangeSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (range != MAP_FAILED)
        {
            if (pthread_key_create(&g_ExitKey, ThreadExit) == 0)
            {
                pthread_atfork(ForkPrepare, ForkRelease, ForkRelease);
                // Published only once the exit key exists; from here on addresses can test as in
                // range.
                __atomic_store_n(&g_RangeBase, reinterpret_cast<uintptr_t>(range), __ATOMIC_RELEASE);
                g_RangeState = 1;
            }
            else
                munmap(range, kRangeSize);
        }
    }
    return g_RangeState == 1;
}
} // namespace

struct SmallBlockHeapAccess
{
    // The first slot describes the batch: its link at 0 chains the slots, the word at 16 links the
    // next batch and the word at 24 holds the count. This needs the 16 block bytes that even the
    // smallest class has, and leaves the header at 8 zero.
    static void PushBatch(SmallBlockHeap& heap, int cls, char* chain, uint32_t count)
    {
        SmallBlockHeap::Central& central = heap.m_Central[cls];
        Guard guard(central.lock);
        StoreLink(chain + kSlotPrefix, static_cast<char*>(central.batches));
        StoreWord(chain + kSlotPrefix + 8, count);
        central.batches = chain;
    }

    // Called with the central lock held. Spans given back by destroyed heaps go first, then
    // untouched ones. The end of the previous span, shorter than one stride, stays unused.
    static bool NewSpan(SmallBlockHeap& heap, int cls, SmallBlockHeap::Central& central)
    {
        Guard guard(g_SpanLock);
        uint32_t index;
        if (g_ReleasedSpans != 0)
        {
            index = g_ReleasedSpans - 1;
            g_ReleasedSpans = g_SpanNext[index];
        }
        else if (g_FreshSpans < kSpanCount)
            index = g_FreshSpans++;
        else
            return false;
        // The release store pairs with the acquire loads of TryFree, FreeByOwner and Contains,
        // which read the table without the span lock.
        __atomic_store_n(&g_SpanInfo[index], static_cast<uint32_t>(heap.m_Slot + 1) | static_cast<uint32_t>(cls) << 8,
                         __ATOMIC_RELEASE);
        g_SpanNext[index] = heap.m_FirstSpan;
        heap.m_FirstSpan = index + 1;
        char* base = reinterpret_cast<char*>(RangeBase() + static_cast<uintptr_t>(index) * kSpanSize);
        SBH_POISON(base, kSpanSize);
        SBH_ADD_ROOT(index);
        central.cursor = base;
        central.end = base + kSpanSize;
        return true;
    }

    // Fills an empty bin from the central list (a spilled batch, else fresh slots) and returns
    // one slot of it; null when the range is exhausted.
    static char* Refill(SmallBlockHeap& heap, Bin& bin, int cls)
    {
        // The bin is overwritten below, so it must be empty on entry; on failure it is left alone.
        SmallBlockHeap::Central& central = heap.m_Central[cls];
        Guard guard(central.lock);
        char* chain = static_cast<char*>(central.batches);
        uint32_t count = 0;
        if (chain != nullptr)
        {
            // A batch is taken whole, whatever its length: 1 slot from FreeDirect, 32 from a
            // spill, up to 64 from an exiting thread.
            central.batches = LoadLink(chain + kSlotPrefix);
            count = static_cast<uint32_t>(LoadWord(chain + kSlotPrefix + 8));
        }
        else
        {
            const size_t stride = Stride(cls);
            if (central.cursor == nullptr || central.cursor + stride > central.end)
            {
                if (!NewSpan(heap, cls, central))
                    return nullptr;
            }
            // Each new slot links to the one cut before it, so the chain starts at the highest
            // address. The check above ensures room for at least one; the end of a span may yield
            // fewer than 32.
            while (count < kBatch && central.cursor + stride <= central.end)
            {
                StoreLink(central.cursor, chain);
                chain = central.cursor;
                central.cursor += stride;
                ++count;
            }
        }
        bin.head = LoadLink(chain);
        bin.count = count - 1;
        return chain;
    }

    // Moves the first kBatch slots of an overfull bin to the central list.
    static void Spill(SmallBlockHeap& heap, Bin& bin, int cls)
    {
        char* first = bin.head;
        char* last = first;
        // 31 steps lead from the first slot to the 32nd, the last of the batch. These are the
        // slots freed most recently.
        for (uint32_t i = 1; i < kBatch; ++i)
            last = LoadLink(last);
        bin.head = LoadLink(last);
        bin.count -= kBatch;
        StoreLink(last, nullptr);
        PushBatch(heap, cls, first, kBatch);
    }

    static void RegisterThread()
    {
        {
            Guard guard(g_ThreadLock);
            t_Cache.previous = nullptr;
            t_Cache.next = g_Threads;
            if (g_Threads != nullptr)
                g_Threads->previous = &t_Cache;
            g_Threads = &t_Cache;
        }
        // The key's destructor runs at thread exit only when the thread has stored a non-null
        // value.
        pthread_setspecific(g_ExitKey, &t_Cache);
        t_Cache.state = 1;
    }

    // First use of a heap slot by this thread, or a new heap in it: anything cached for an earlier
    // heap is dropped unread. False while the thread exits: the caller works on the central lists.
    static bool Adopt(const SmallBlockHeap& heap, HeapCache& cache)
    {
        if (t_Cache.state == 2)
            return false;
        if (t_Cache.state == 0)
            RegisterThread();
        // Links of an earlier heap's slots must not be followed: its spans may have been zeroed or
        // passed to another heap.
        for (Bin& bin : cache.bins)
            bin = {nullptr, 0};
        __atomic_store_n(&cache.used, size_t(0), __ATOMIC_RELAXED);
        __atomic_store_n(&cache.count, 0L, __ATOMIC_RELAXED);
        // Stored last, so that a SumCountersLocked call that sees the new generation also sees the
        // cleared counters.
        __atomic_store_n(&cache.generation, heap.m_Generation, __ATOMIC_RELEASE);
        return true;
    }

    static void LockCentrals(SmallBlockHeap& heap, bool lock)
    {
        for (SmallBlockHeap::Central& central : heap.m_Central)
        {
            if (lock)
                Lock(central.lock);
            else
                Unlock(central.lock);
        }
    }

    // Several threads can write these totals at once, unlike the per-thread counters, so the adds
    // must be atomic.
    static void CountRetired(SmallBlockHeap& heap, size_t usedDelta, long countDelta)
    {
        __atomic_add_fetch(&heap.m_RetiredUsed, usedDelta, __ATOMIC_RELAXED);
        __atomic_add_fetch(&heap.m_RetiredCount, countDelta, __ATOMIC_RELAXED);
    }

    // Borrows a batch, keeps one slot and pushes the rest back at once, since an exiting thread
    // has no bin to hold them.
    static char* AllocateDirect(SmallBlockHeap& heap, int cls)
    {
        Bin bin = {nullptr, 0};
        char* slot = Refill(heap, bin, cls);
        if (bin.head != nullptr)
            PushBatch(heap, cls, bin.head, bin.count);
        return slot;
    }

    static void FreeDirect(SmallBlockHeap& heap, int cls, char* slot)
    {
        StoreLink(slot, nullptr);
        PushBatch(heap, cls, slot, 1);
    }

    // Needs the thread lock, which keeps the list and its caches in place. Other threads go on
    // counting meanwhile, so the result is a snapshot.
    static void SumCountersLocked(const SmallBlockHeap& heap, size_t* usedBytes, long* count)
    {
        size_t used = __atomic_load_n(&heap.m_RetiredUsed, __ATOMIC_RELAXED);
        long blocks = __atomic_load_n(&heap.m_RetiredCount, __ATOMIC_RELAXED);
        for (ThreadCache* thread = g_Threads; thread != nullptr; thread = thread->next)
        {
            const HeapCache& cache = thread->heaps[heap.m_Slot];
            if (__atomic_load_n(&cache.generation, __ATOMIC_ACQUIRE) != heap.m_Generation)
                continue;
            used += __atomic_load_n(&cache.used, __ATOMIC_RELAXED);
            blocks += __atomic_load_n(&cache.count, __ATOMIC_RELAXED);
        }
        *usedBytes = used;
        *count = blocks;
    }

    // A thread's cached blocks go back to their heaps and its counters to the heaps' totals.
    static void ThreadExit(ThreadCache* thread)
    {
        // Held to the end: a heap's destructor takes the same lock before it clears its entry in
        // g_Heaps, so the heaps used below stay alive.
        Guard guard(g_ThreadLock);
        if (thread->previous != nullptr)
            thread->previous->next = thread->next;
        else
            g_Threads = thread->next;
        if (thread->next != nullptr)
            thread->next->previous = thread->previous;
        for (int slot = 0; slot < SmallBlockHeap::kMaxHeaps; ++slot)
        {
            HeapCache& cache = thread->heaps[slot];
            SmallBlockHeap* heap = g_Heaps[slot];
            if (cache.generation != 0 && heap != nullptr && cache.generation == g_SlotGeneration[slot])
            {
                CountRetired(*heap, cache.used, cache.count);
                for (int cls = 0; cls < SmallBlockHeap::kClassCount; ++cls)
                {
                    if (cache.bins[cls].head != nullptr)
                        PushBatch(*heap, cls, cache.bins[cls].head, cache.bins[cls].count);
                }
            }
            for (Bin& bin : cache.bins)
                bin = {nullptr, 0};
            __atomic_store_n(&cache.generation, 0u, __ATOMIC_RELEASE);
        }
        // From here on Adopt refuses this thread, and blocks it still allocates or frees go
        // through the central lists.
        thread->state = 2;
    }
};

namespace
{
void ThreadExit(void* data)
{
    SmallBlockHeapAccess::ThreadExit(static_cast<ThreadCache*>(data));
}

// A forked child must not inherit a lock held by a thread that does not exist there: every lock
// is taken (in lock order) around the fork.
void ForkPrepare()
{
    Lock(g_ThreadLock);
    // Holding the thread lock freezes the set of heaps, so ForkRelease, which runs in parent and
    // child, unlocks exactly what was locked here.
    for (SmallBlockHeap* heap : g_Heaps)
    {
        if (heap != nullptr)
            SmallBlockHeapAccess::LockCentrals(*heap, true);
    }
    Lock(g_SpanLock);
}

void ForkRelease()
{
    Unlock(g_SpanLock);
    for (SmallBlockHeap* heap : g_Heaps)
    {
        if (heap != nullptr)
            SmallBlockHeapAccess::LockCentrals(*heap, false);
    }
    Unlock(g_ThreadLock);
}
} // namespace

SmallBlockHeap::SmallBlockHeap()
    : m_Slot(-1), m_Generation(0), m_FirstSpan(0), m_RetiredUsed(0), m_RetiredCount(0), m_Central()
{
    // Without a range or a free slot, m_Slot stays -1. TryFree, Contains and ReadCounters allow
    // for that; Allocate and Resize index the thread caches with it and need a valid slot.
    if (!ReserveRange())
        return;
    Guard guard(g_ThreadLock);
    for (int slot = 0; slot < kMaxHeaps; ++slot)
    {
        if (g_Heaps[slot] != nullptr)
            continue;
        m_Slot = slot;
        // The first heap gets generation 1, because 0 stands for a cache or slot without a heap.
        m_Generation = ++g_NextGeneration;
        g_SlotGeneration[slot] = m_Generation;
        __atomic_store_n(&g_Heaps[slot], this, __ATOMIC_RELEASE);
        break;
    }
}

SmallBlockHeap::~SmallBlockHeap()
{
    if (m_Slot < 0)
        return;
    Guard threadGuard(g_ThreadLock);
    size_t used;
    long count;
    SmallBlockHeapAccess::SumCountersLocked(*this, &used, &count);
    __atomic_store_n(&g_Heaps[m_Slot], nullptr, __ATOMIC_RELEASE);
    g_SlotGeneration[m_Slot] = 0;
    Guard spanGuard(g_SpanLock);
    for (uint32_t span = m_FirstSpan; span != 0;)
    {
        const uint32_t index = span - 1;
        // Read before the entry is reused below to link the span into the released chain.
        span = g_SpanNext[index];
        // The count covers the whole heap, so a single live block turns all its spans into
        // orphans.
        if (count == 0)
        {
            char* base = reinterpret_cast<char*>(RangeBase() + static_cast<uintptr_t>(index) * kSpanSize);
            __atomic_store_n(&g_SpanInfo[index], 0u, __ATOMIC_RELEASE);
            SBH_UNPOISON(base, kSpanSize);
            SBH_REMOVE_ROOT(index);
            madvise(base, kSpanSize, MADV_DONTNEED); // the next holder finds zeroed pages
            g_SpanNext[index] = g_ReleasedSpans;
            g_ReleasedSpans = index + 1;
        }
        else
        {
            // Live blocks stay readable; nobody owns or reuses their span any more.
            const uint32_t info = __atomic_load_n(&g_SpanInfo[index], __ATOMIC_RELAXED);
            // The class bits are kept so that FreeByOwner can still recognise block starts in the
            // span.
            __atomic_store_n(&g_SpanInfo[index], (info & ~0xFFu) | kOrphanOwner, __ATOMIC_RELEASE);
        }
    }
    m_FirstSpan = 0;
}

bool SmallBlockHeap::InRange(const void* p)
{
    // A pointer below the base wraps to a huge value, so one comparison checks both ends.
    return reinterpret_cast<uintptr_t>(p) - RangeBase() < kRangeSize;
}

void* SmallBlockHeap::Allocate(size_t size)
{
    // The size must be from 1 to 16 * kClassCount. For 20 bytes the class is 19 >> 4 = 1, which
    // holds up to 32.
    const int cls = static_cast<int>((size - 1) >> 4);
    HeapCache& cache = t_Cache.heaps[m_Slot];
    char* slot;
    // After a successful Adopt the bins are empty, so the other branch goes on to Refill.
    if (__builtin_expect(cache.generation != m_Generation, 0) && !SmallBlockHeapAccess::Adopt(*this, cache))
    {
        slot = SmallBlockHeapAccess::AllocateDirect(*this, cls);
        if (slot == nullptr)
            return nullptr;
        SmallBlockHeapAccess::CountRetired(*this, size, 1);
    }
    else
    {
        Bin& bin = cache.bins[cls];
        slot = bin.head;
        if (__builtin_expect(slot != nullptr, 1))
        {
            bin.head = LoadLink(slot);
            bin.count--;
            // Recycled slots are scattered: start fetching the next one (its link and the start of
            // its block) while the caller fills this one.
            __builtin_prefetch(bin.head, 1);
        }
        else
        {
            slot = SmallBlockHeapAccess::Refill(*this, bin, cls);
            if (slot == nullptr)
                return nullptr;
        }
        Count(cache, size, 1);
    }
    char* block = slot + kSlotPrefix;
    // Opens the header and the requested bytes only, so the address sanitizer reports an access
    // past the size even inside the slot.
    SBH_UNPOISON(block - 8, size + 8);
    StoreWord(block - 8, static_cast<uint64_t>(size) << 1);
    return block;
}

// Returns -1 for a pointer outside the range, 0 for one inside it that is not a block start of
// this heap, and 1 once the block went to FreeSlot, also when that reports a double free.
int SmallBlockHeap::TryFree(void* block)
{
    const uintptr_t offset = reinterpret_cast<uintptr_t>(block) - RangeBase();
    if (offset >= kRangeSize)
        return -1;
    const uint32_t info = __atomic_load_n(&g_SpanInfo[offset >> kSpanShift], __ATOMIC_ACQUIRE);
    const int cls = static_cast<int>(info >> 8);
    if (m_Slot < 0 || (info & 0xFF) != static_cast<uint32_t>(m_Slot + 1) || !IsBlockStart(offset, cls))
        return 0;
    FreeSlot(static_cast<char*>(block) - kSlotPrefix, cls);
    return 1;
}

// Frees a block whichever heap made it. False means the address is no block start in a held span;
// true with nothing freed means its heap is gone.
bool SmallBlockHeap::FreeByOwner(void* block)
{
    const uintptr_t offset = reinterpret_cast<uintptr_t>(block) - RangeBase();
    if (offset >= kRangeSize)
        return false;
    const uint32_t info = __atomic_load_n(&g_SpanInfo[offset >> kSpanShift], __ATOMIC_ACQUIRE);
    const uint32_t owner = info & 0xFF;
    const int cls = static_cast<int>(info >> 8);
    if (owner == 0 || !IsBlockStart(offset, cls))
        return false;
    if (owner == kOrphanOwner)
        return true;
    // The heap may have been destroyed after the span entry was read, in which case there is no
    // list to return the slot to.
    SmallBlockHeap* heap = __atomic_load_n(&g_Heaps[owner - 1], __ATOMIC_ACQUIRE);
    if (heap == nullptr)
        return true;
    heap->FreeSlot(static_cast<char*>(block) - kSlotPrefix, cls);
    return true;
}

void SmallBlockHeap::FreeSlot(char* slot, int cls)
{
    // Freeing zeroes the header, so a zero here means a second free. Returning early keeps the
    // slot from entering a bin twice, which would hand it to two callers.
    const uint64_t header = LoadWord(slot + 8);
    if (header == 0)
    {
        ErrorString(kDoubleFreeMessage);
        return;
    }
    const size_t size = static_cast<size_t>(header >> 1);
    StoreWord(slot + 8, 0);
    SBH_POISON(slot + 8, size + 8);
    HeapCache& cache = t_Cache.heaps[m_Slot];
    if (__builtin_expect(cache.generation != m_Generation, 0) && !SmallBlockHeapAccess::Adopt(*this, cache))
    {
        SmallBlockHeapAccess::FreeDirect(*this, cls, slot);
        SmallBlockHeapAccess::CountRetired(*this, 0 - size, -1);
        return;
    }
    Bin& bin = cache.bins[cls];
    // Last in, first out: the slot freed last is the next one Allocate returns for this class.
    StoreLink(slot, bin.head);
    bin.head = slot;
    if (++bin.count > kCacheLimit)
        SmallBlockHeapAccess::Spill(*this, bin, cls);
    Count(cache, 0 - size, -1);
}

bool SmallBlockHeap::Contains(const void* block) const
{
    const uintptr_t offset = reinterpret_cast<uintptr_t>(block) - RangeBase();
    if (offset >= kRangeSize || m_Slot < 0)
        return false;
    const uint32_t info = __atomic_load_n(&g_SpanInfo[offset >> kSpanShift], __ATOMIC_ACQUIRE);
    if ((info & 0xFF) != static_cast<uint32_t>(m_Slot + 1) || !IsBlockStart(offset, static_cast<int>(info >> 8)))
        return false;
    // Live blocks have a size of at least 1 and so a non-zero header; a free slot in the right
    // position fails here.
    return LoadWord(static_cast<const char*>(block) - 8) != 0;
}

size_t SmallBlockHeap::CapacityOf(const void* block) const
{
    if (!Contains(block))
        return 0;
    const uintptr_t offset = reinterpret_cast<uintptr_t>(block) - RangeBase();
    // Reports the room in the slot, not the requested size: a 20-byte block is class 1 and yields
    // (1 + 1) * 16 = 32.
    return static_cast<size_t>((__atomic_load_n(&g_SpanInfo[offset >> kSpanShift], __ATOMIC_RELAXED) >> 8) + 1) * 16;
}

// Changes the size in place. The block must be live and the new size between 1 and CapacityOf: a
// size of 0 would write the header that marks a free slot.
void SmallBlockHeap::Resize(void* block, size_t size)
{
    char* bytes = static_cast<char*>(block);
    const size_t oldSize = static_cast<size_t>(LoadWord(bytes - 8) >> 1);
    if (size > oldSize)
        SBH_UNPOISON(bytes + oldSize, size - oldSize);
    else
        SBH_POISON(bytes + size, oldSize - size);
    StoreWord(bytes - 8, static_cast<uint64_t>(size) << 1);
    HeapCache& cache = t_Cache.heaps[m_Slot];
    // The change is booked on the calling thread, whichever thread allocated the block. When
    // shrinking, size - oldSize wraps and the addition takes bytes away.
    if (cache.generation != m_Generation && !SmallBlockHeapAccess::Adopt(*this, cache))
        SmallBlockHeapAccess::CountRetired(*this, size - oldSize, 0);
    else
        Count(cache, size - oldSize, 0);
}

void SmallBlockHeap::ReadCounters(size_t* usedBytes, long* count) const
{
    if (m_Slot < 0)
    {
        *usedBytes = 0;
        *count = 0;
        return;
    }
    Guard guard(g_ThreadLock);
    SmallBlockHeapAccess::SumCountersLocked(*this, usedBytes, count);
}

// Writes at most capacity entries but returns the full number, so a caller can tell from a larger
// result that its array was too small.
size_t GetSmallBlockHeapStaticRanges(NativeStaticRange* out, size_t capacity)
{
    const NativeStaticRange ranges[] = {
        {g_SpanInfo, g_SpanInfo + kSpanCount},
        {g_SpanNext, g_SpanNext + kSpanCount},
#if defined(__SANITIZE_ADDRESS__)
        {g_RootRun, g_RootRun + kSpanCount}
#endif
    };
    const size_t count = sizeof(ranges) / sizeof(ranges[0]);
    for (size_t i = 0; i < count && i < capacity; ++i)
        out[i] = ranges[i];
    return count;
}
