/*
 * Serves memory through three allocators and keeps a registry of the addresses handed out, so that
 * a foreign pointer can be refused. The main allocator tries the small-block heap first and
 * otherwise lays an 8-byte header in front of a system block. Its registry entry and byte counters
 * share one shard lock chosen from the block's address, and the getters sum the stripes without
 * locking. The second allocator passes plain system blocks through and asks the system heap for
 * their size. The third gives each block its own mapping ending in a guard page. An address must
 * leave the registry before its memory is released, because another thread may receive the same
 * address at once.
 */
#include "Runtime/Core/Allocator/TarvoDefaultAllocator.h"

#include "Runtime/Core/Allocator/AllocationHeader.h"
#include "Runtime/Core/Logging/Log.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TARVO_POISON(addr, size) ASAN_POISON_MEMORY_REGION((addr), (size))
// Under the sanitizer the usable size of a system block is exactly its requested size.
#define TARVO_UNPOISON_SYSTEM_BLOCK(systemBlock)                                                                       \
    ASAN_UNPOISON_MEMORY_REGION((systemBlock), malloc_usable_size(systemBlock))
#else
// Evaluates both arguments and drops them, so variables used only for poisoning still count as
// used in normal builds.
#define TARVO_POISON(addr, size) ((void)(addr), (void)(size))
#define TARVO_UNPOISON_SYSTEM_BLOCK(systemBlock) ((void)(systemBlock))
#endif

namespace
{
// A 100-byte block therefore counts as 100 used, 23 overhead and 123 reserved bytes, whatever
// slack its alignment really took.
constexpr size_t kHeaderOverhead = 23; // header word plus the worst-case alignment slack of 15
const char kRegistryFullMessage[] = "Using memoryadresses from more that 16GB of memory";

// The registry works on 16-byte granules, so blocks are never aligned to less.
size_t DefaultAlignment(int alignment)
{
    // Zero and negative alignments also end up as 16.
    return alignment < 16 ? 16 : static_cast<size_t>(alignment);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// TarvoDefaultAllocator

template <class LLAlloc>
TarvoDefaultAllocator<LLAlloc>::TarvoDefaultAllocator(const char* name)
    : BaseAllocator(name), m_Stripes(), m_SampledPeak(0)
{
}

template <class LLAlloc> TarvoDefaultAllocator<LLAlloc>::~TarvoDefaultAllocator() {}

// The caller must hold the lock of this shard. Each update is a plain read followed by an atomic
// store, not an atomic add, so two unlocked writers would lose counts.
template <class LLAlloc> void TarvoDefaultAllocator<LLAlloc>::Account(int shard, long sign, size_t size)
{
    // Written under the shard lock; read by the getters without it, hence the atomic accesses.
    Stripe& stripe = m_Stripes[shard];
    // A sign of -1 becomes the largest size_t, and unsigned wrap-around turns the products below
    // into subtractions: delta * 100 adds -100 modulo 2^64.
    const size_t delta = static_cast<size_t>(sign);
    __atomic_store_n(&stripe.used, stripe.used + delta * size, __ATOMIC_RELAXED);
    __atomic_store_n(&stripe.reserved, stripe.reserved + delta * (size + kHeaderOverhead), __ATOMIC_RELAXED);
    __atomic_store_n(&stripe.overhead, stripe.overhead + delta * kHeaderOverhead, __ATOMIC_RELAXED);
    __atomic_store_n(&stripe.count, stripe.count + sign, __ATOMIC_RELAXED);
}

// Adds the registry entry and the counters under one lock, so a block that can be found is also
// counted. When the registry refuses the block nothing is counted, and the caller still owns the
// memory and must free it.
template <class LLAlloc> bool TarvoDefaultAllocator<LLAlloc>::RegisterBlock(void* block, size_t size)
{
    PointerRegistryScopedLock lock(m_Registry.LockFor(block));
    if (!m_Registry.AddLocked(block))
        return false;
    Account(PointerRegistry::ShardOf(block), 1, size);
    return true;
}

template <class LLAlloc> bool TarvoDefaultAllocator<LLAlloc>::UnregisterBlock(void* block, size_t size)
{
    PointerRegistryScopedLock lock(m_Registry.LockFor(block));
    if (!m_Registry.RemoveLocked(block))
        return false;
    Account(PointerRegistry::ShardOf(block), -1, size);
    return true;
}

// Callers pass uninitialised variables, so the small heap's counters have to be written before the
// stripes are added. The stripes are read one after another without locks; while other threads
// allocate, the sum need not match any single moment.
template <class LLAlloc> void TarvoDefaultAllocator<LLAlloc>::ReadTotals(size_t* used, long* count) const
{
    m_Small.ReadCounters(used, count);
    for (const Stripe& stripe : m_Stripes)
    {
        *used += __atomic_load_n(&stripe.used, __ATOMIC_RELAXED);
        *count += __atomic_load_n(&stripe.count, __ATOMIC_RELAXED);
    }
}

// Also raises the sampled peak. A failed exchange reloads peak, so the loop ends once this total
// is stored or another thread has stored one at least as high.
template <class LLAlloc> size_t TarvoDefaultAllocator<LLAlloc>::GetUsedBytes() const
{
    size_t total;
    long count;
    ReadTotals(&total, &count);
    size_t peak = __atomic_load_n(&m_SampledPeak, __ATOMIC_RELAXED);
    while (total > peak &&
           !__atomic_compare_exchange_n(&m_SampledPeak, &peak, total, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED))
    {
    }
    return total;
}

// The peak is only sampled when usage is read, so a spike between two reads goes unseen. The call
// below is made for its side effect: it brings the current total into the peak.
template <class LLAlloc> size_t TarvoDefaultAllocator<LLAlloc>::GetPeakUsedBytes() const
{
    GetUsedBytes();
    return __atomic_load_n(&m_SampledPeak, __ATOMIC_RELAXED);
}

// Small blocks are accounted like system blocks: the requested size plus the header overhead.
template <class LLAlloc> size_t TarvoDefaultAllocator<LLAlloc>::GetReservedBytes() const
{
    size_t total;
    long count;
    m_Small.ReadCounters(&total, &count);
    total += static_cast<size_t>(count) * kHeaderOverhead;
    for (const Stripe& stripe : m_Stripes)
        total += __atomic_load_n(&stripe.reserved, __ATOMIC_RELAXED);
    return total;
}

template <class LLAlloc> size_t TarvoDefaultAllocator<LLAlloc>::GetOverheadBytes() const
{
    size_t used;
    long count;
    m_Small.ReadCounters(&used, &count);
    size_t total = m_Registry.GetOverheadBytes() + static_cast<size_t>(count) * kHeaderOverhead;
    for (const Stripe& stripe : m_Stripes)
        total += __atomic_load_n(&stripe.overhead, __ATOMIC_RELAXED);
    return total;
}

template <class LLAlloc> int TarvoDefaultAllocator<LLAlloc>::GetAllocationCount() const
{
    size_t used;
    long count;
    ReadTotals(&used, &count);
    return static_cast<int>(count);
}

template <class LLAlloc> void* TarvoDefaultAllocator<LLAlloc>::Allocate(size_t size, int alignment)
{
    // Size 0 wraps to the largest size_t and takes the system path. Size 384 gives 383 and passes;
    // 385 gives 384 and does not. If the small heap has no memory left, the request falls through
    // to the system heap.
    if (size - 1 < SmallBlockHeap::kMaxSize && alignment <= 16 && m_Small.IsActive())
    {
        if (void* block = m_Small.Allocate(size))
            return block;
    }
    const size_t align = DefaultAlignment(alignment);
    size_t systemSize;
    if (!AllocationHeader::SystemSize(size, align, &systemSize))
        return nullptr;
    void* systemBlock = LLAlloc::Malloc(systemSize);
    if (systemBlock == nullptr)
        return nullptr;
    void* block = AllocationHeader::Layout(systemBlock, size, align);
    if (!RegisterBlock(block, size))
    {
        ErrorString(kRegistryFullMessage);
        // The block never got an entry or a count, so the raw system block is released directly;
        // TryDeallocate would not recognise it.
        LLAlloc::Free(systemBlock, systemSize);
        return nullptr;
    }
    // Sanitizer builds: the slack behind the block counts as out of bounds.
    TARVO_POISON(static_cast<char*>(block) + size,
                 static_cast<char*>(systemBlock) + systemSize - (static_cast<char*>(block) + size));
    return block;
}

// Returns true for null and for a block that was freed, false for a pointer this allocator does
// not own. A second free of the same address finds no entry and returns false, unless the address
// has been handed out again.
template <class LLAlloc> bool TarvoDefaultAllocator<LLAlloc>::TryDeallocate(void* block)
{
    if (block == nullptr)
        return true;
    // Three outcomes: -1 means outside the small range, so the registry decides; 0 is an address
    // in the range that is no live block of this heap; 1 means freed.
    const int small = m_Small.TryFree(block);
    if (small >= 0)
        return small != 0;
    // The registry answers first, so the header of a foreign block is never read.
    void* systemBlock;
    {
        PointerRegistryScopedLock lock(m_Registry.LockFor(block));
        if (!m_Registry.RemoveLocked(block))
            return false;
        // The size comes from the header, so it must be read before the system block is released
        // below.
        Account(PointerRegistry::ShardOf(block), -1, AllocationHeader::GetSize(block));
        systemBlock = AllocationHeader::GetSystemBlock(block);
    }
    TARVO_UNPOISON_SYSTEM_BLOCK(systemBlock);
    LLAlloc::Free(systemBlock);
    return true;
}

template <class LLAlloc> void TarvoDefaultAllocator<LLAlloc>::Deallocate(void* block)
{
    TryDeallocate(block);
}

// Drops the ownership answer, so a null result here can mean either a foreign block or a lack of
// memory.
template <class LLAlloc> void* TarvoDefaultAllocator<LLAlloc>::Reallocate(void* block, size_t size, int alignment)
{
    bool owned;
    return ReallocateIfOwned(block, size, alignment, &owned);
}

// Null with *owned true means the request failed; null with *owned false means the block is not
// from this allocator and was left alone. Small blocks are resized in place or copied, system
// blocks go through the system realloc with their registry entry following them.
template <class LLAlloc>
void* TarvoDefaultAllocator<LLAlloc>::ReallocateIfOwned(void* block, size_t size, int alignment, bool* owned)
{
    *owned = true;
    if (block == nullptr)
        return Allocate(size, alignment);
    if (SmallBlockHeap::InRange(block))
    {
        const size_t capacity = m_Small.CapacityOf(block);
        if (capacity == 0)
        {
            *owned = false;
            return nullptr;
        }
        // Stays in place only while the size still belongs to the same 16-byte class. With a
        // capacity of 64, sizes 49 to 64 keep the block, while 48 or 65 move it.
        if (size != 0 && size <= capacity && alignment <= 16 && size > capacity - 16)
        {
            m_Small.Resize(block, size);
            return block;
        }
        // The new block is obtained first, so a failure leaves the old one live and unchanged.
        // Allocate may pick the system heap here, for example for sizes above 384 or alignments
        // above 16.
        void* moved = Allocate(size, alignment);
        if (moved == nullptr)
            return nullptr;
        const size_t oldSize = AllocationHeader::GetSize(block);
        memcpy(moved, block, size < oldSize ? size : oldSize);
        m_Small.TryFree(block);
        return moved;
    }
    const size_t align = DefaultAlignment(alignment);
    size_t systemSize;
    if (!AllocationHeader::SystemSize(size, align, &systemSize))
        return nullptr;
    // The old block's shard lock is held until its entry is gone: another thread that gets the
    // released address from the system heap registers it only afterwards. A block that grows in
    // place keeps its entry.
    PointerRegistry::ShardLock& oldLock = m_Registry.LockFor(block);
    oldLock.Lock();
    if (!m_Registry.ContainsLocked(block))
    {
        oldLock.Unlock();
        *owned = false;
        return nullptr;
    }
    const size_t oldSize = AllocationHeader::GetSize(block);
    const size_t oldGap = AllocationHeader::GetGap(block);
    void* oldSystemBlock = AllocationHeader::GetSystemBlock(block);
    TARVO_UNPOISON_SYSTEM_BLOCK(oldSystemBlock);
    // The bytes still sit behind the old gap until they are moved; a smaller alignment than the
    // old one must not cut them off.
    const size_t keep = oldGap + 8 + (size < oldSize ? size : oldSize);
    if (systemSize < keep)
        systemSize = keep;
    char* newSystemBlock = static_cast<char*>(LLAlloc::Realloc(oldSystemBlock, systemSize));
    if (newSystemBlock == nullptr)
    {
        // Neither the entry nor the counters have been touched yet, so the old block stays
        // registered under its old size.
        oldLock.Unlock();
        return nullptr;
    }
    const size_t newGap = AllocationHeader::GapFor(newSystemBlock, align);
    // The gap depends on the address, so it can change even when the alignment does not. Source
    // and target may overlap, hence memmove. This must precede Layout: with the gap going from 8
    // to 40, the new header falls inside the old payload, which starts at offset 16.
    if (newGap != oldGap)
        memmove(newSystemBlock + newGap + 8, newSystemBlock + oldGap + 8, size < oldSize ? size : oldSize);
    void* newBlock = AllocationHeader::Layout(newSystemBlock, size, align);
    // Only the address is used to find the shard; the old block's memory may already be gone.
    Account(PointerRegistry::ShardOf(block), -1, oldSize);
    if (newBlock == block)
    {
        Account(PointerRegistry::ShardOf(block), 1, size);
        oldLock.Unlock();
    }
    else
    {
        m_Registry.RemoveLocked(block);
        // Released before RegisterBlock takes the new address's lock, which may be the same one.
        // Two shard locks are thus never held together. For a moment the block is counted in
        // neither stripe.
        oldLock.Unlock();
        if (!RegisterBlock(newBlock, size))
        {
            ErrorString(kRegistryFullMessage);
            LLAlloc::Free(newSystemBlock, systemSize);
            return nullptr;
        }
    }
    TARVO_POISON(static_cast<char*>(newBlock) + size,
                 newSystemBlock + systemSize - (static_cast<char*>(newBlock) + size));
    return newBlock;
}

// The address range picks the one place to look: addresses in the small range are never searched
// for in the registry.
template <class LLAlloc> bool TarvoDefaultAllocator<LLAlloc>::Contains(const void* block) const
{
    if (SmallBlockHeap::InRange(block))
        return m_Small.Contains(block);
    return m_Registry.Contains(block);
}

// Reads the header without an ownership check, so the block must be a live one of this allocator
// and not null. The result is the requested size, not the capacity.
template <class LLAlloc> size_t TarvoDefaultAllocator<LLAlloc>::GetBlockSize(const void* block) const
{
    return AllocationHeader::GetSize(block);
}

// The member bodies exist only in this source file, so other files can link against this one
// instantiation; a further low-level allocator needs its own line here.
template class TarvoDefaultAllocator<LowLevelAllocator>;

// ---------------------------------------------------------------------------------------------
// IphoneNewLabelAllocator

IphoneNewLabelAllocator::IphoneNewLabelAllocator() : BaseAllocator("IOS new_delete") {}

IphoneNewLabelAllocator::~IphoneNewLabelAllocator() {}

void* IphoneNewLabelAllocator::Allocate(size_t size, int alignment)
{
    void* block = nullptr;
    // malloc already satisfies alignments up to 8. Above that, posix_memalign requires a power of
    // two that is a multiple of the pointer size and reports failure through its return value.
    if (alignment > 8)
    {
        if (posix_memalign(&block, static_cast<size_t>(alignment), size) != 0)
            return nullptr;
    }
    else
        block = malloc(size);
    if (block == nullptr)
        return nullptr;
    if (!m_Registry.Add(block))
    {
        ErrorString(kRegistryFullMessage);
        free(block);
        return nullptr;
    }
    return block;
}

// Always moves the block, even when it shrinks. Size 0 frees it and returns null; a failed
// allocation leaves the old block untouched.
void* IphoneNewLabelAllocator::Reallocate(void* block, size_t size, int alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    if (size == 0)
    {
        Deallocate(block);
        return nullptr;
    }
    // The system heap is only asked about blocks this allocator owns.
    const size_t oldSize = GetBlockSize(block);
    // GetBlockSize gives 0 for a block that is not registered here, so a foreign pointer is
    // neither copied nor freed.
    if (oldSize == 0)
        return nullptr;
    void* newBlock = Allocate(size, alignment);
    if (newBlock == nullptr)
        return nullptr;
    // oldSize is the usable size, which can exceed what was requested, so the copy may include
    // bytes past the caller's data but stays within both blocks.
    memcpy(newBlock, block, size < oldSize ? size : oldSize);
    Deallocate(block);
    return newBlock;
}

void IphoneNewLabelAllocator::Deallocate(void* block)
{
    TryDeallocate(block);
}

bool IphoneNewLabelAllocator::TryDeallocate(void* block)
{
    if (block == nullptr)
        return true;
    // Only blocks this allocator handed out go back to the system heap.
    if (!m_Registry.Remove(block))
        return false;
    free(block);
    return true;
}

bool IphoneNewLabelAllocator::Contains(const void* block) const
{
    return block != nullptr && m_Registry.Contains(block);
}

// Returns what the system heap reports as usable, which may be more than the requested size.
size_t IphoneNewLabelAllocator::GetBlockSize(const void* block) const
{
    // Only ever asked about blocks this allocator owns.
    return Contains(block) ? malloc_usable_size(const_cast<void*>(block)) : 0;
}

// ---------------------------------------------------------------------------------------------
// DebugAllocator

namespace
{
// Present in the header while a block is live and cleared on release; Contains requires it in
// addition to the registry entry.
constexpr uint32_t kDebugMarker = 0x0D09F00D;

// Sits in the 16 bytes directly before the block and holds what Deallocate needs to find the whole
// mapping again.
struct DebugHeader
{
    uint64_t size;
    // Distance from the start of the mapping to the block.
    uint16_t offset;
    // Mapping length minus requested size; size + slack gives the length for munmap.
    uint16_t slack;
    uint32_t marker;
};
static_assert(sizeof(DebugHeader) == 16, "debug header is 16 bytes");

DebugHeader* HeaderOf(const void* block)
{
    return reinterpret_cast<DebugHeader*>(const_cast<char*>(static_cast<const char*>(block)) - 16);
}
} // namespace

DebugAllocator::DebugAllocator(const char* name)
    : BaseAllocator(name), m_PageSize(static_cast<size_t>(getpagesize())), m_Granularity(m_PageSize), m_GuardMode(2),
      m_NextAddressHint(0)
{
    // Maps and releases one page to learn where the system currently places mappings; the search
    // starts just behind it. If the probe fails the hint stays 0, which leaves the first placement
    // to the system.
    void* probe = mmap(nullptr, m_PageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe != MAP_FAILED)
    {
        m_NextAddressHint = reinterpret_cast<uintptr_t>(probe) + m_PageSize;
        munmap(probe, m_PageSize);
    }
}

DebugAllocator::~DebugAllocator() {}

// Maps length bytes, a multiple of the page size, and protects the last page according to the
// guard mode. Returns null after 33 failed attempts.
void* DebugAllocator::Reserve(size_t length)
{
    for (int i = 0; i <= 32; ++i)
    {
        // The step grows with each attempt to get past occupied ranges. With 4096-byte pages,
        // equal granularity and a length of 12288, attempt 0 advances by 12288, attempt 1 by 16384
        // and attempt 3 by 40960.
        const size_t step = (length + (m_PageSize << i) + m_Granularity - m_PageSize - 1) & ~(m_Granularity - 1);
        // Subtracting the step yields the value before the add, so threads that reserve at the
        // same time get separate hints.
        const uintptr_t hint = __atomic_add_fetch(&m_NextAddressHint, step, __ATOMIC_RELAXED) - step;
        void* mapping =
            mmap(reinterpret_cast<void*>(hint), length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED)
            continue;
        // Without MAP_FIXED the address is only a wish. A mapping more than one granule below the
        // hint is given back and the next attempt uses a hint further on.
        if (reinterpret_cast<uintptr_t>(mapping) + m_Granularity >= hint)
        {
            char* guard = static_cast<char*>(mapping) + length - m_PageSize;
            if (m_GuardMode == 2)
            {
                // Mode 2 makes both reads and writes past the block fault, mode 1 only writes.
                mprotect(guard, m_PageSize, PROT_NONE);
                madvise(guard, m_PageSize, MADV_DONTNEED);
            }
            else if (m_GuardMode == 1)
                mprotect(guard, m_PageSize, PROT_READ);
            return mapping;
        }
        munmap(mapping, length);
    }
    return nullptr;
}

// Places the block as close to the guard page as its alignment allows, so an overrun soon hits
// that page. Example with 4096-byte pages, size 100 and alignment 16: the length is 8192, the
// guard starts at 4096, the block lies at offset 3984 and its header at 3968. The 12 bytes between
// 4084 and 4096 are alignment slack.
void* DebugAllocator::Allocate(size_t size, int alignment)
{
    const size_t align = alignment < 16 ? 16 : static_cast<size_t>(alignment);
    size_t length;
    // The 15 together with the rounding down below leaves room for the 16-byte header in front of
    // the block, even after the block is aligned downwards.
    if (__builtin_add_overflow(size, align + 2 * m_PageSize + 15, &length))
        return nullptr;
    length &= ~(m_PageSize - 1);
    // The header's 16-bit offset and slack fields bound the alignment slack; larger alignments
    // than a page are not served here.
    if (align > m_PageSize)
        return nullptr;
    char* mapping = static_cast<char*>(Reserve(length));
    if (mapping == nullptr)
        return nullptr;
    const uintptr_t guard = (reinterpret_cast<uintptr_t>(mapping) + length) & ~(m_PageSize - 1);
    const uintptr_t block = (guard - m_PageSize - size) & ~(align - 1);
    DebugHeader* header = HeaderOf(reinterpret_cast<void*>(block));
    header->size = size;
    header->offset = static_cast<uint16_t>(block - reinterpret_cast<uintptr_t>(mapping));
    header->slack = static_cast<uint16_t>(length - size);
    header->marker = kDebugMarker;
    // Registered before the counters change, so a refusal only has to undo the mapping.
    if (!m_Registry.Add(reinterpret_cast<void*>(block)))
    {
        munmap(mapping, length);
        return nullptr;
    }
    Mutex::AutoLock lock(m_Mutex);
    m_UsedBytes += size;
    m_OverheadBytes += length - size;
    m_ReservedBytes += length;
    UpdatePeak();
    m_AllocationCount++;
    return reinterpret_cast<void*>(block);
}

// Always moves to a fresh mapping. On failure it returns null and the old block stays valid; size
// 0 still yields a block.
void* DebugAllocator::Reallocate(void* block, size_t size, int alignment)
{
    void* newBlock = Allocate(size, alignment);
    if (block != nullptr && newBlock != nullptr)
    {
        const size_t oldSize = GetBlockSize(block);
        memcpy(newBlock, block, oldSize < size ? oldSize : size);
        Deallocate(block);
    }
    return newBlock;
}

// Trusts the header without asking the registry first, so the block must be null or a live block
// of this allocator.
void DebugAllocator::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    DebugHeader* header = HeaderOf(block);
    const size_t size = header->size;
    const size_t length = size + header->slack;
    char* mapping = static_cast<char*>(block) - header->offset;
    {
        Mutex::AutoLock lock(m_Mutex);
        // The entry goes before munmap; afterwards another thread could be given the same address,
        // and its entry would be the one removed.
        m_Registry.Remove(block);
        m_UsedBytes -= size;
        m_OverheadBytes -= header->slack;
        m_ReservedBytes -= length;
        m_AllocationCount--;
    }
    header->marker = 0;
    // The header lies inside this mapping, which is why size, length and start were copied to
    // locals beforehand.
    munmap(mapping, length);
}

bool DebugAllocator::Contains(const void* block) const
{
    // The registry answers first, so memory in front of foreign pointers is never read.
    if (block == nullptr)
        return false;
    return m_Registry.Contains(block) && HeaderOf(block)->marker == kDebugMarker;
}

// Null gives 0; any other pointer must be a live block, since the header is read without a lookup.
size_t DebugAllocator::GetBlockSize(const void* block) const
{
    return block ? HeaderOf(block)->size : 0;
}
