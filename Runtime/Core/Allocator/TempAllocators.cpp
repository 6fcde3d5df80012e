/*
 * Provides short-lived memory in two ways: a per-thread stack that frees in LIFO order, and a
 * lock-light bump allocator whose blocks any thread may free. StackAllocator itself takes no lock;
 * TLSAllocator forwards each call to the stack attached to the calling thread, so a thread must be
 * attached before it can allocate there. ThreadsafeLinearAllocator reserves space with atomic adds
 * and takes its mutex only to switch records, track overflow blocks or tear down. Both kinds keep
 * a 16-byte header before each block and turn to another allocator when their own memory runs out.
 * EndFrame does the periodic work: resizing an empty stack, or looking for overdue blocks.
 */
#include "Runtime/Core/Allocator/TempAllocators.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstring>
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TARVO_POISON(addr, size) ASAN_POISON_MEMORY_REGION((addr), (size))
#define TARVO_UNPOISON(addr, size) ASAN_UNPOISON_MEMORY_REGION((addr), (size))
#else
// The void casts keep the arguments in use, so a variable needed only for poisoning, such as
// usedEnd in TryDeallocate, causes no warning in a build without the sanitizer.
#define TARVO_POISON(addr, size) ((void)(addr), (void)(size))
#define TARVO_UNPOISON(addr, size) ((void)(addr), (void)(size))
#endif

// ---------------------------------------------------------------------------------------------
// StackAllocator: header of 16 bytes in front of each block: previous top at -16, then
// (size << 1) | freed as 32 bits at -8.

namespace
{
// The accessors below use the literal offsets 16 and 8, so a change of the header size has to be
// made in them as well.
constexpr size_t kStackHeaderSize = 16;

char*& PreviousTop(const void* block)
{
    return *reinterpret_cast<char**>(const_cast<char*>(static_cast<const char*>(block)) - 16);
}

// Returns a reference, so callers both read and write through it. A live block of 100 bytes holds
// 200 and a freed one 201; the shift leaves 31 bits for the size, which is why larger requests
// never enter the stack.
uint32_t& SizeWord(const void* block)
{
    return *reinterpret_cast<uint32_t*>(const_cast<char*>(static_cast<const char*>(block)) - 8);
}

size_t StackBlockSize(const void* block)
{
    return SizeWord(block) >> 1;
}
bool IsFreed(const void* block)
{
    return (SizeWord(block) & 1) != 0;
}

// Rounds up, and needs a power of two for the mask to work: 0x1009 with alignment 16 becomes
// 0x1018, then 0x1010.
char* AlignPointer(char* p, size_t alignment)
{
    return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(p) + alignment - 1) & ~(alignment - 1));
}

// Rounds up to a multiple of 16 for requests passed to the overflow allocator: 1 gives 16, 24
// gives 32, and 32 stays 32. Zero and negative values count as 1.
int RaiseTo16(int alignment)
{
    return static_cast<int>(((static_cast<unsigned>(alignment < 1 ? 1 : alignment) - 1) | 15) + 1);
}

// Reallocation that cannot stay in place: new block, copy what fits, free the old one.
template <class Alloc> void* MoveToNewBlock(Alloc& allocator, void* block, size_t oldSize, size_t size, int alignment)
{
    // The new block is taken before the old one is released, so on failure the caller still owns
    // the old block with its contents intact.
    void* newBlock = allocator.Allocate(size, alignment);
    if (newBlock == nullptr)
        return nullptr;
    memcpy(newBlock, block, oldSize < size ? oldSize : size);
    // On a stack the old block lies below the new one, so this only marks it as freed; its space
    // returns when the new block is popped.
    allocator.Deallocate(block);
    return newBlock;
}
} // namespace

StackAllocator::StackAllocator(size_t blockSize, MemLabel overflowLabel, const char* name)
    : BaseAllocator(name), m_State(), m_BlockSize(0), m_RequestedBlockSize(blockSize), m_OverflowLabel(overflowLabel)
{
    char* block = static_cast<char*>(LowLevelAllocator::Malloc(blockSize));
    // With both sizes at 0, EndFrame sees nothing to resize, and each request goes to the overflow
    // allocator.
    if (block == nullptr)
        m_RequestedBlockSize = 0;
    SetBlock(block, block ? blockSize : 0);
    TARVO_POISON(m_State.block, m_BlockSize);
}

void StackAllocator::SetBlock(char* block, size_t size)
{
    m_State.block = block;
    m_State.end = block + size;
    m_BlockSize = size;
    m_ReservedBytes = size;
}

StackAllocator::~StackAllocator()
{
    // The range must be made accessible again before it goes back to the system heap, because
    // poisoning set by hand would otherwise outlive this object.
    TARVO_UNPOISON(m_State.block, m_BlockSize);
    LowLevelAllocator::Free(m_State.block, m_BlockSize);
}

// The label is looked up on every call and the result is not kept. It may be null, and callers
// then report failure or go on without it.
BaseAllocator* StackAllocator::OverflowAllocator() const
{
    return GetMemoryManager().GetAllocatorForLabel(m_OverflowLabel);
}

// The stack grows from here. Without a top block this is the start of the memory; the size comes
// from the shifted word, so the freed bit does not disturb it.
char* StackAllocator::FreePosition() const
{
    return m_State.top ? m_State.top + StackBlockSize(m_State.top) : m_State.block;
}

// Places header and block after the current top, or passes the request on if they do not fit. For
// example, with a 64-aligned base, a 1024-byte stack filled up to offset 116 and a request for 100
// bytes aligned to 64, start is 128, the header takes 64, the block lies at 192, and 192 of the
// 896 remaining bytes are needed.
void* StackAllocator::Allocate(size_t size, int alignment)
{
    const size_t align = static_cast<size_t>(alignment < 1 ? 1 : alignment);
    char* start = AlignPointer(FreePosition(), align);
    // The header space grows with the alignment so that the block stays aligned; the header fields
    // still sit in the last 16 bytes before it.
    const size_t header = AlignSize(kStackHeaderSize, align);
    char* end = m_State.block + m_BlockSize;
    // The size limit comes first: it keeps the size within the 31 bits of the size word and keeps
    // size + header from wrapping. Comparing start with both ends catches an alignment step that
    // leaves the memory.
    if (m_State.block != nullptr && size <= 0x7FFFFFFF && start >= m_State.block && start < end &&
        static_cast<size_t>(end - start) >= AlignSize(size + header, align))
    {
        char* block = start + header;
        TARVO_UNPOISON(block - kStackHeaderSize, size + kStackHeaderSize);
        PreviousTop(block) = m_State.top;
        SizeWord(block) = static_cast<uint32_t>(size << 1);
        m_State.top = block;
        TempStack::SetCounters(m_State, m_State.used + size, m_State.count + 1);
        return block;
    }
    BaseAllocator* overflow = OverflowAllocator();
    return overflow ? overflow->Allocate(size, RaiseTo16(alignment)) : nullptr;
}

// Returns true on every path, since a block from elsewhere is handed on rather than refused.
// Blocks may be freed out of order: with A, B and C on the stack, freeing B only marks it, and
// freeing C then pops both and leaves A on top.
bool StackAllocator::TryDeallocate(void* block)
{
    if (block == nullptr)
        return true;
    if (!InOwnBlock(block))
    {
        // Normally an overflow block; anything else (a block of another thread's stack, say)
        // goes to the memory manager, which finds its owner or reports it.
        BaseAllocator* overflow = OverflowAllocator();
        if (overflow == nullptr || !overflow->TryDeallocate(block))
            GetMemoryManager().FreeByOwner(block);
        return true;
    }
    TempStack::SetCounters(m_State, m_State.used - StackBlockSize(block), m_State.count - 1);
    // The mark has to be set before the loop below, which pops the top block only because it is
    // marked as freed.
    SizeWord(block) |= 1;
    if (block == m_State.top)
    {
        // Pop this block and every freed block below it; only the popped range is marked as
        // unusable again for the sanitizer.
        char* usedEnd = FreePosition();
        while (m_State.top != nullptr && IsFreed(m_State.top))
            m_State.top = PreviousTop(m_State.top);
        char* freePosition = FreePosition();
        TARVO_POISON(freePosition, static_cast<size_t>(usedEnd - freePosition));
    }
    return true;
}

void StackAllocator::Deallocate(void* block)
{
    TryDeallocate(block);
}

// The top block can grow or shrink in place, a lower one can only shrink, and all else moves. An
// overflow block stays with the overflow allocator even if the stack has room again.
void* StackAllocator::Reallocate(void* block, size_t size, int alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    if (!InOwnBlock(block))
    {
        BaseAllocator* overflow = OverflowAllocator();
        return overflow ? overflow->Reallocate(block, size, RaiseTo16(alignment)) : nullptr;
    }
    const size_t align = static_cast<size_t>(alignment < 1 ? 1 : alignment);
    const size_t oldSize = StackBlockSize(block);
    // Measured from the aligned free position, so the limit is slightly tighter than the real
    // space. In a 1024-byte stack with a 16-aligned base, a 100-byte top block at offset 16 ends
    // at 116, rounded to 128; that leaves 896, so the new size must be below 996.
    const size_t freeSpace = m_BlockSize - static_cast<size_t>(AlignPointer(FreePosition(), align) - m_State.block);
    if ((block == m_State.top || size <= oldSize) && IsPointerAligned(block, align) && size < oldSize + freeSpace &&
        size <= 0x7FFFFFFF)
    {
        SizeWord(block) = static_cast<uint32_t>(size << 1) | (SizeWord(block) & 1);
        TARVO_UNPOISON(block, size);
        if (block == m_State.top && size < oldSize)
            TARVO_POISON(static_cast<char*>(block) + size, oldSize - size);
        TempStack::SetCounters(m_State, m_State.used + size - oldSize, m_State.count);
        return block;
    }
    return MoveToNewBlock(*this, block, oldSize, size, alignment);
}

// Checks an address range, not a list of live blocks, so an address inside a block also counts as
// contained. An empty stack claims nothing itself, but blocks owned by the overflow allocator are
// reported as contained too.
bool StackAllocator::Contains(const void* block) const
{
    if (block != nullptr && block == m_State.top)
        return true;
    if (m_State.top != nullptr && InOwnBlock(block))
        return true;
    BaseAllocator* overflow = OverflowAllocator();
    return overflow ? overflow->Contains(block) : false;
}

size_t StackAllocator::GetBlockSize(const void* block) const
{
    if (!InOwnBlock(block))
    {
        BaseAllocator* overflow = OverflowAllocator();
        return overflow ? overflow->GetBlockSize(block) : 0;
    }
    return StackBlockSize(block);
}

// Resizes the memory to the requested size, only while the stack is empty, because Realloc may
// move it and live blocks would be left dangling.
void StackAllocator::EndFrame(bool)
{
    if (m_RequestedBlockSize == m_BlockSize || m_State.top != nullptr)
        return;
    TARVO_UNPOISON(m_State.block, m_BlockSize);
    char* block = static_cast<char*>(LowLevelAllocator::Realloc(m_State.block, m_RequestedBlockSize));
    // If Realloc fails, the old memory and size stay in use; the sizes still differ, so a later
    // call tries again.
    if (block != nullptr)
        SetBlock(block, m_RequestedBlockSize);
    TARVO_POISON(m_State.block, m_BlockSize);
}

// ---------------------------------------------------------------------------------------------
// TLSAllocator

constinit thread_local BaseAllocator* t_TempThreadAllocator __attribute__((tls_model("initial-exec"))) = nullptr;
// Set and cleared together with t_TempThreadAllocator, so the two refer to the same stack. The
// initial-exec model reads them at a fixed offset from the thread pointer, without a call into the
// runtime; a library loaded late needs spare static TLS space for that.
constinit thread_local TempStackState* t_TempStackState __attribute__((tls_model("initial-exec"))) = nullptr;

namespace
{
pthread_mutex_t g_TLSTableMutex = PTHREAD_MUTEX_INITIALIZER;
int g_TLSInstanceCount = 0;

struct TableLock
{
    TableLock() { pthread_mutex_lock(&g_TLSTableMutex); }
    ~TableLock() { pthread_mutex_unlock(&g_TLSTableMutex); }
};

// Sums one figure over every attached thread allocator, under the table lock.
template <class Alloc, size_t N, class Get> size_t SumOverThreads(Alloc* const (&allocators)[N], Get get)
{
    // The lock also keeps the allocators alive while they are read, since DetachThread empties a
    // slot under it before destroying the allocator.
    TableLock lock;
    size_t total = 0;
    for (const Alloc* alloc : allocators)
        if (alloc)
            total += get(*alloc);
    return total;
}
} // namespace

template <class Alloc> TLSAllocator<Alloc>::TLSAllocator(const char* name) : BaseAllocator(name), m_ThreadAllocators()
{
    TableLock lock;
    // The thread-local pointers are shared by all instances, so a second one would see the stacks
    // attached through the first.
    if (g_TLSInstanceCount != 0)
        ErrorString("Only one instance of the TLS allocator is allowed because of TLS implementation");
    g_TLSInstanceCount++;
}

template <class Alloc> TLSAllocator<Alloc>::~TLSAllocator()
{
    TableLock lock;
    g_TLSInstanceCount--;
}

// Null on a thread with no attached allocator; the forwarding methods then fail, return 0 or do
// nothing. The cast is unchecked, so AttachThread must be given a real Alloc.
template <class Alloc> Alloc* TLSAllocator<Alloc>::GetCurrentAllocator() const
{
    return static_cast<Alloc*>(t_TempThreadAllocator);
}

template <class Alloc> void* TLSAllocator<Alloc>::Allocate(size_t size, int alignment)
{
    Alloc* alloc = GetCurrentAllocator();
    return alloc ? alloc->Allocate(size, alignment) : nullptr;
}

template <class Alloc> void* TLSAllocator<Alloc>::Reallocate(void* block, size_t size, int alignment)
{
    Alloc* alloc = GetCurrentAllocator();
    return alloc ? alloc->Reallocate(block, size, alignment) : nullptr;
}

template <class Alloc> void TLSAllocator<Alloc>::Deallocate(void* block)
{
    if (Alloc* alloc = GetCurrentAllocator())
        alloc->Deallocate(block);
}

template <class Alloc> bool TLSAllocator<Alloc>::TryDeallocate(void* block)
{
    Alloc* alloc = GetCurrentAllocator();
    if (alloc == nullptr)
        return false;
    // The result can be dropped because StackAllocator takes care of foreign blocks itself and
    // returns true.
    alloc->TryDeallocate(block);
    return true;
}

template <class Alloc> bool TLSAllocator<Alloc>::Contains(const void* block) const
{
    Alloc* alloc = GetCurrentAllocator();
    return alloc ? alloc->Contains(block) : false;
}

template <class Alloc> size_t TLSAllocator<Alloc>::GetBlockSize(const void* block) const
{
    Alloc* alloc = GetCurrentAllocator();
    return alloc ? alloc->GetBlockSize(block) : 0;
}

// Unlike Contains, this searches the stacks of all threads in the table and leaves out overflow
// blocks.
template <class Alloc> bool TLSAllocator<Alloc>::IsInAnyThreadBlock(const void* block) const
{
    TableLock lock;
    for (Alloc* alloc : m_ThreadAllocators)
        if (alloc != nullptr && alloc->InOwnBlock(block))
            return true;
    return false;
}

template <class Alloc> bool TLSAllocator<Alloc>::IsAvailable() const
{
    return GetCurrentAllocator() != nullptr;
}

template <class Alloc> size_t TLSAllocator<Alloc>::GetUsedBytes() const
{
    return SumOverThreads(m_ThreadAllocators, [](const Alloc& a) { return a.GetUsedBytes(); });
}

template <class Alloc> size_t TLSAllocator<Alloc>::GetReservedBytes() const
{
    return SumOverThreads(m_ThreadAllocators, [](const Alloc& a) { return a.GetReservedBytes(); });
}

template <class Alloc> size_t TLSAllocator<Alloc>::GetOverheadBytes() const
{
    return SumOverThreads(m_ThreadAllocators, [](const Alloc& a) { return a.GetOverheadBytes(); });
}

// Has to run on the thread that will use the allocator, since it sets that thread's own pointers.
// The table entry serves the sums and searches across threads; allocation does not go through it.
template <class Alloc> void TLSAllocator<Alloc>::AttachThread(BaseAllocator* threadAllocator)
{
    t_TempThreadAllocator = threadAllocator;
    t_TempStackState = threadAllocator ? static_cast<Alloc*>(threadAllocator)->GetState() : nullptr;
    TableLock lock;
    for (Alloc*& slot : m_ThreadAllocators)
    {
        if (slot == nullptr)
        {
            slot = static_cast<Alloc*>(threadAllocator);
            break;
        }
    }
}

// Undoes AttachThread on the same thread and destroys the allocator. Its memory must have come
// from kMemManager, as it is freed under that label.
template <class Alloc> void TLSAllocator<Alloc>::DetachThread()
{
    Alloc* alloc = GetCurrentAllocator();
    if (alloc == nullptr)
        return;
    // Cleared before the destructor runs, so nothing on this thread can reach the dying stack
    // through these pointers.
    t_TempThreadAllocator = nullptr;
    t_TempStackState = nullptr;
    {
        TableLock lock;
        for (Alloc*& slot : m_ThreadAllocators)
        {
            if (slot == alloc)
            {
                slot = nullptr;
                break;
            }
        }
    }
    alloc->~Alloc();
    FreeWithLabel(alloc, kMemManager);
}

template <class Alloc> void TLSAllocator<Alloc>::EndFrame(bool final)
{
    if (Alloc* alloc = GetCurrentAllocator())
        alloc->EndFrame(final);
}

// The members are defined here and not in the header, so another Alloc type would need its own
// instantiation line.
template class TLSAllocator<StackAllocator>;

// ---------------------------------------------------------------------------------------------
// ThreadsafeLinearAllocator. Header of 16 bytes in front of each block: requested size, then a
// word with the record index (bits 0-7), overflow flag (bit 8), offset from the raw memory
// (bits 9-31), a live marker (bits 32-59) and the frame index (bits 60-63).

namespace
{
// Each marker fills the 28 bits of its field. A live block in record 3 with offset 16 and frame 2
// has the word 0x2D06F00D00002003; freeing it changes only the marker, giving 0x2DCDCDCD00002003.
// Record indices must stay below 256 and offsets below 8 MiB to fit.
constexpr uint64_t kLiveMarker = 0xD06F00D;
constexpr uint64_t kFreedMarker = 0xDCDCDCD;
constexpr uint64_t kMarkerMask = 0xFFFFFFFull;

uint64_t* LinearHeader(const void* block)
{
    return reinterpret_cast<uint64_t*>(const_cast<char*>(static_cast<const char*>(block)) - 16);
}
} // namespace

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(int blockSize, int maxBlocks, const char* name)
    : BaseAllocator(name), m_CurrentBlock(-1), m_BlockCount(0), m_OverflowCount(0), m_BlockSize(blockSize),
      m_MaxBlocks(maxBlocks), m_FrameIndex(0), m_FrameLiveCounts(), m_LeakReported(false)
{
    m_Blocks =
        static_cast<BlockRecord*>(LowLevelAllocator::Malloc(sizeof(BlockRecord) * static_cast<size_t>(maxBlocks)));
    // Without a record array no record can be added, so m_CurrentBlock stays at -1 and each
    // allocation becomes an overflow block.
    if (m_Blocks == nullptr)
        m_MaxBlocks = 0;
    Mutex::AutoLock lock(m_Mutex);
    AddOrReuseBlock(-1);
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    Mutex::AutoLock lock(m_Mutex);
    for (int i = 0; i < m_BlockCount; ++i)
        LowLevelAllocator::Free(m_Blocks[i].memory);
    LowLevelAllocator::Free(m_Blocks);
}

// Makes another record current: first an empty one, otherwise a new one up to m_MaxBlocks. The
// caller holds m_Mutex and passes the record it found full, which is skipped, or -1 if there is
// none. False means no record could be provided.
bool ThreadsafeLinearAllocator::AddOrReuseBlock(int expectedCurrent)
{
    const int count = __atomic_load_n(&m_BlockCount, __ATOMIC_ACQUIRE);
    for (int i = 0; i < count; ++i)
    {
        if (i != expectedCurrent && __atomic_load_n(&m_Blocks[i].liveCount, __ATOMIC_ACQUIRE) == 0)
        {
            __atomic_store_n(&m_Blocks[i].usedBytes, 0, __ATOMIC_RELEASE);
            int expected = expectedCurrent;
            // The swap takes effect only if the current record is still the expected one. True is
            // returned either way, as Allocate reads m_CurrentBlock again before it tries once
            // more.
            __atomic_compare_exchange_n(&m_CurrentBlock, &expected, i, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
            return true;
        }
    }
    if (count >= m_MaxBlocks)
        return false;
    char* memory = static_cast<char*>(LowLevelAllocator::Malloc(static_cast<size_t>(m_BlockSize)));
    if (memory == nullptr)
        return false;
    m_Blocks[count].memory = memory;
    __atomic_store_n(&m_Blocks[count].usedBytes, 0, __ATOMIC_RELAXED);
    __atomic_store_n(&m_Blocks[count].liveCount, 0, __ATOMIC_RELAXED);
    // Published last, with release order, so that readers without the lock, such as Contains, find
    // the memory pointer filled in for each index below the count.
    __atomic_store_n(&m_BlockCount, count + 1, __ATOMIC_RELEASE);
    int expected = expectedCurrent;
    __atomic_compare_exchange_n(&m_CurrentBlock, &expected, count, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
    return true;
}

// Reserves size plus room for header and alignment in the current record, switching records until
// it fits, and falls back to an overflow block. The alignment must be a power of two; at 16, a
// request for 100 bytes reserves 131.
void* ThreadsafeLinearAllocator::Allocate(size_t size, int alignment)
{
    const size_t align = static_cast<size_t>(alignment < 16 ? 16 : alignment);
    size_t need;
    if (__builtin_add_overflow(size, align + 15, &need))
        return nullptr;
    char* raw = nullptr;
    int index = 0;
    bool overflow = true;
    // This also guarantees that need fits the int arithmetic on usedBytes below.
    if (need < static_cast<size_t>(m_BlockSize))
    {
        for (;;)
        {
            const int current = __atomic_load_n(&m_CurrentBlock, __ATOMIC_ACQUIRE);
            if (current < 0)
                break;
            BlockRecord& record = m_Blocks[current];
            // The live count goes up before space is taken, because AddOrReuseBlock passes over
            // records whose count is not zero.
            __atomic_add_fetch(&record.liveCount, 1, __ATOMIC_ACQ_REL);
            // The add returns the new end, so each thread gets its own range just below it. A
            // failed add is not taken back: the record stays full until its usedBytes is reset.
            const int used = __atomic_add_fetch(&record.usedBytes, static_cast<int>(need), __ATOMIC_ACQ_REL);
            if (used <= m_BlockSize)
            {
                raw = record.memory + used - static_cast<int>(need);
                index = current;
                overflow = false;
                break;
            }
            __atomic_sub_fetch(&record.liveCount, 1, __ATOMIC_ACQ_REL);
            Mutex::AutoLock lock(m_Mutex);
            // Another thread may have switched records while this one waited for the lock; then
            // there is nothing to add and the loop tries the new record.
            if (__atomic_load_n(&m_CurrentBlock, __ATOMIC_ACQUIRE) == current && !AddOrReuseBlock(current))
            {
                int expected = current;
                // With -1 as the current record, later calls go straight to overflow, without the
                // lock on this path, until Deallocate empties a record.
                __atomic_compare_exchange_n(&m_CurrentBlock, &expected, -1, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
                break;
            }
        }
    }
    if (overflow)
    {
        // Raised before the block is registered and lowered after it is removed, because Contains
        // searches the overflow set only while this count is at least 1.
        __atomic_add_fetch(&m_OverflowCount, 1, __ATOMIC_ACQ_REL);
        raw = static_cast<char*>(MallocWithLabel(need, 16, kMemTempOverflow, kAllocateOptionNone, "", __LINE__));
        if (raw == nullptr)
        {
            __atomic_sub_fetch(&m_OverflowCount, 1, __ATOMIC_ACQ_REL);
            return nullptr;
        }
    }
    // The result is aligned and at least 16 bytes past raw, which leaves room for the header. With
    // alignment 16, raw 0x1000 gives 0x1010 and raw 0x1008 gives 0x1020.
    char* block = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(raw) + align + 15) & ~(align - 1));
    if (overflow)
    {
        Mutex::AutoLock lock(m_Mutex);
        // An unregistered block would be refused by TryDeallocate, so if it cannot be recorded the
        // allocation is undone and fails.
        if (!m_OverflowBlocks.Add(block))
        {
            FreeWithLabel(raw, kMemTempOverflow);
            __atomic_sub_fetch(&m_OverflowCount, 1, __ATOMIC_ACQ_REL);
            return nullptr;
        }
    }
    const int frame = __atomic_load_n(&m_FrameIndex, __ATOMIC_ACQUIRE);
    uint64_t* header = LinearHeader(block);
    header[0] = size;
    // Written after the size and with release order, so a thread that reads the live marker with
    // acquire order also sees the size. The frame is stored so that Deallocate lowers the same
    // counter that is raised here.
    __atomic_store_n(&header[1],
                     static_cast<uint64_t>(overflow ? 0 : index) | (overflow ? 0x100u : 0u) |
                         (static_cast<uint64_t>(block - raw) << 9) | (kLiveMarker << 32) |
                         (static_cast<uint64_t>(frame) << 60),
                     __ATOMIC_RELEASE);
    __atomic_add_fetch(&m_FrameLiveCounts[frame], 1, __ATOMIC_ACQ_REL);
    return block;
}

// Reads the header without checking the owner, so the block must come from this allocator;
// TryDeallocate makes that check first.
void ThreadsafeLinearAllocator::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    uint64_t* header = LinearHeader(block);
    uint64_t word = __atomic_load_n(&header[1], __ATOMIC_ACQUIRE);
    // Claim the block by swapping its marker, so that a double free is caught even when two
    // threads race.
    for (;;)
    {
        if (((word >> 32) & kMarkerMask) != kLiveMarker)
        {
            ErrorString("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!");
            return;
        }
        const uint64_t freed = (word & ~(kMarkerMask << 32)) | (kFreedMarker << 32);
        // On failure the exchange reloads word and the marker is tested again. On success word
        // keeps its old value, from which frame, flag, offset and index are read below.
        if (__atomic_compare_exchange_n(&header[1], &word, freed, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            break;
    }
    const int frame = static_cast<int>(word >> 60);
    __atomic_sub_fetch(&m_FrameLiveCounts[frame], 1, __ATOMIC_ACQ_REL);
    if (word & 0x100)
    {
        const size_t offset = static_cast<size_t>((word >> 9) & 0x7FFFFF);
        {
            Mutex::AutoLock lock(m_Mutex);
            // Removed before the memory is freed; otherwise another thread could get the same
            // address, register it, and lose its entry here.
            m_OverflowBlocks.Remove(block);
        }
        FreeWithLabel(static_cast<char*>(block) - offset, kMemTempOverflow);
        __atomic_sub_fetch(&m_OverflowCount, 1, __ATOMIC_ACQ_REL);
        return;
    }
    const int index = static_cast<int>(word & 0xFF);
    // While a record is current, an emptied one is simply left for AddOrReuseBlock to find. With
    // none current, this is where the allocator leaves overflow mode: both conditions are tested
    // again under the lock, then the record is reset and made current.
    if (__atomic_sub_fetch(&m_Blocks[index].liveCount, 1, __ATOMIC_ACQ_REL) == 0 &&
        __atomic_load_n(&m_CurrentBlock, __ATOMIC_ACQUIRE) < 0)
    {
        Mutex::AutoLock lock(m_Mutex);
        if (__atomic_load_n(&m_CurrentBlock, __ATOMIC_ACQUIRE) < 0 &&
            __atomic_load_n(&m_Blocks[index].liveCount, __ATOMIC_ACQUIRE) == 0)
        {
            __atomic_store_n(&m_Blocks[index].usedBytes, 0, __ATOMIC_RELEASE);
            __atomic_store_n(&m_CurrentBlock, index, __ATOMIC_RELEASE);
        }
    }
}

bool ThreadsafeLinearAllocator::TryDeallocate(void* block)
{
    // A block of another allocator (freed under this label by mistake) is refused, so that the
    // memory manager asks its real owner; its header is never read.
    if (block == nullptr)
        return true;
    if (!Contains(block))
        return false;
    Deallocate(block);
    return true;
}

void* ThreadsafeLinearAllocator::Reallocate(void* block, size_t size, int alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    const size_t oldSize = GetBlockSize(block);
    // Shrinking keeps the block and its header unchanged, so GetBlockSize goes on returning the
    // old, larger size.
    if (oldSize >= size && IsPointerAligned(block, static_cast<size_t>(alignment < 1 ? 1 : alignment)))
        return block;
    return MoveToNewBlock(*this, block, oldSize, size, alignment);
}

// For records this is an address range check, so freed blocks and inner addresses match too;
// overflow blocks match only by their exact address.
bool ThreadsafeLinearAllocator::Contains(const void* block) const
{
    const int count = __atomic_load_n(&m_BlockCount, __ATOMIC_ACQUIRE);
    for (int i = 0; i < count; ++i)
    {
        if (block >= m_Blocks[i].memory && block < m_Blocks[i].memory + m_BlockSize)
            return true;
    }
    if (__atomic_load_n(&m_OverflowCount, __ATOMIC_ACQUIRE) >= 1)
    {
        Mutex::AutoLock lock(m_Mutex);
        return m_OverflowBlocks.Contains(block);
    }
    return false;
}

size_t ThreadsafeLinearAllocator::GetBlockSize(const void* block) const
{
    return static_cast<size_t>(LinearHeader(block)[0]);
}

// Counts reserved space with headers and padding. Freed blocks stay included while any other block
// in their record is live, as space is reclaimed only for a whole record; overflow blocks are not
// counted.
size_t ThreadsafeLinearAllocator::GetUsedBytes() const
{
    size_t total = 0;
    const int count = __atomic_load_n(&m_BlockCount, __ATOMIC_ACQUIRE);
    for (int i = 0; i < count; ++i)
    {
        if (__atomic_load_n(&m_Blocks[i].liveCount, __ATOMIC_ACQUIRE) > 0)
            total += static_cast<size_t>(__atomic_load_n(&m_Blocks[i].usedBytes, __ATOMIC_ACQUIRE));
    }
    return total;
}

size_t ThreadsafeLinearAllocator::GetReservedBytes() const
{
    return static_cast<size_t>(GetBlockCount()) * static_cast<size_t>(m_BlockSize);
}

// Moves to the next of four frame counters. When frame 6 ends, index 2 moves to 3, the slot last
// used by frame 3, so whatever is still counted there has lived for four frames.
void ThreadsafeLinearAllocator::EndFrame(bool final)
{
    const int next = (__atomic_load_n(&m_FrameIndex, __ATOMIC_ACQUIRE) + 1) % 4;
    if (__atomic_exchange_n(&m_FrameLiveCounts[next], 0, __ATOMIC_ACQ_REL) > 0)
        WarningString("Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed "
                      "and likely a leak");
    // Published only after the slot is cleared, so allocations of the new frame are counted from
    // zero.
    __atomic_store_n(&m_FrameIndex, next, __ATOMIC_RELEASE);
    if (final && !m_LeakReported)
    {
        const int count = GetBlockCount();
        for (int i = 0; i < count; ++i)
        {
            if (__atomic_load_n(&m_Blocks[i].liveCount, __ATOMIC_ACQUIRE) > 0)
            {
                WarningString("Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will "
                              "impact performance");
                m_LeakReported = true;
                break;
            }
        }
    }
}
