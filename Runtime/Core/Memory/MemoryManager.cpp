/*
 * Routes labelled allocations and the global new and delete to a set of allocators built in a
 * static buffer. Until the main thread attaches, and again after it detaches, a fallback heap
 * serves the requests; in between a table indexed by label picks the allocator. A free that misses
 * its label's allocator searches for the owner by address. Small requests and reallocations of
 * heap-backed labels bypass the manager through two atomic route tables, which are opened after
 * the allocators exist and closed before they are destroyed.
 */
#include "Runtime/Core/Memory/MemoryManager.h"

#include "Runtime/Core/Allocator/AllocationHeader.h"
#include "Runtime/Core/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Core/Allocator/SmallBlockHeap.h"
#include "Runtime/Core/Allocator/TarvoDefaultAllocator.h"
#include "Runtime/Core/Allocator/TempAllocators.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/NativeStaticRanges.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/CommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

namespace
{
// The manager and every allocator it creates live here, never on the heap.
constexpr size_t kStaticStorageSize = 256 * 1024;
// StaticAllocate rounds offsets only, so this alignment is what makes the resulting addresses
// multiples of 64.
alignas(64) char g_StaticStorage[kStaticStorageSize];
size_t g_StaticStorageUsed = 0;
MemoryManager* g_MemoryManager = nullptr;

void* StaticAllocate(size_t size)
{
    // Bump allocation in 64-byte steps: with 100 bytes used the next object starts at 128. Space
    // is never given back, and the offset is advanced without a lock.
    const size_t start = (g_StaticStorageUsed + 63) & ~size_t(63);
    if (start + size > kStaticStorageSize)
    {
        fputs("Memory manager: static storage exhausted\n", stderr);
        abort();
    }
    g_StaticStorageUsed = start + size;
    return g_StaticStorage + start;
}

// Nothing destroys these objects automatically; DetachThread calls the destructors of the
// registered allocators by hand.
template <class T, class... Args> T* StaticNew(Args&&... args)
{
    return new (StaticAllocate(sizeof(T))) T(static_cast<Args&&>(args)...);
}

constexpr size_t kFallbackPoolSize = 0x100000;
constexpr size_t kMainThreadTempSize = 0x100000;

// At least 16 and a multiple of 16; alignments that are no power of two (48) go up to the next
// one, since the allocators align by masking.
size_t RoundAlignment(size_t alignment)
{
    // 0 gives 16, and 20 gives (19 | 15) + 1 = 32. 48 survives this step as 48, which is no power
    // of two, so the shift below lifts it to 64.
    const size_t rounded = ((alignment == 0 ? 0 : alignment - 1) | 15) + 1;
    return (rounded & (rounded - 1)) == 0 ? rounded : size_t(1) << (64 - __builtin_clzll(rounded));
}

bool CheckOverflow(size_t size, size_t alignment, uint32_t options)
{
    // The sum stands against SIZE_MAX - size so that the test itself cannot wrap. Besides the
    // alignment slack it demands 65536 spare bytes: at alignment 16, sizes above SIZE_MAX - 65551
    // are refused.
    const size_t aligned = (alignment == 0 ? 0 : alignment - 1) | 15;
    if (aligned + 65536 > SIZE_MAX - size)
    {
        LogMessage("Overflow in memory allocator.", 0, "", __LINE__,
                   (options & kAllocateOptionReturnNullIfOutOfMemory) ? kLogModeWarning : kLogModeError, 0);
        return true;
    }
    return false;
}

// Labels whose allocator keeps a small-block heap: their small requests skip the routing. Filled
// while the routing is active, read without a lock.
SmallBlockHeap* g_SmallRoutes[kMemLabelCount];
// The same labels' allocators, for reallocation without the routing.
TarvoDefaultAllocator<LowLevelAllocator>* g_HeapRoutes[kMemLabelCount];

// The release stores pair with the acquire loads in MallocWithLabelRouted and ReallocWithLabel, so
// a thread that sees a pointer also sees the finished allocator behind it. The two stores are not
// one atomic step, which is fine because each reader uses just one of the tables. A null allocator
// closes both routes.
void SetSmallRoute(MemLabel label, TarvoDefaultAllocator<LowLevelAllocator>* allocator)
{
    __atomic_store_n(&g_SmallRoutes[label], allocator ? allocator->GetSmallBlockHeap() : nullptr, __ATOMIC_RELEASE);
    __atomic_store_n(&g_HeapRoutes[label], allocator, __ATOMIC_RELEASE);
}

bool IsCustomLabel(MemLabel label)
{
    return label >= kMemFirstCustomLabel && label < kMemFirstCustomLabel + kMemCustomLabelSlots;
}
} // namespace

// Built on first use, because operator new can be called by static constructors before main. There
// is no lock, so the first call has to happen while a single thread runs.
MemoryManager& GetMemoryManager()
{
    if (__builtin_expect(g_MemoryManager == nullptr, 0))
        g_MemoryManager = StaticNew<MemoryManager>();
    return *g_MemoryManager;
}

MemoryManager::MemoryManager()
    : m_AllocatorCount(0), m_AllocatorsCreated(false), m_RoutingActive(false), m_DebugAllocatorMode(false),
      m_TLSAllocator(nullptr), m_PreStartupTempCount(0), m_Allocators(), m_CustomFreeHead(0)
{
    // The fallback heap must exist before the routes are set, as each of them starts out pointing
    // to it.
    m_FallbackHeap =
        StaticNew<DynamicHeapAllocator<LowLevelAllocator>>(kFallbackPoolSize, size_t(0), true, "ALLOC_FALLBACK");
    m_CustomSlotMutex = StaticNew<Mutex>();
    // Free slots form a linked list inside the array: slot i holds the index of the next free one,
    // and the last holds kMemCustomLabelSlots as the end mark. A larger value is an allocator's
    // address, which is how CustomAllocator tells the two apart.
    for (int i = 0; i < kMemCustomLabelSlots; ++i)
        m_CustomSlots[i] = static_cast<uint64_t>(i + 1);
    for (LabelRoute& route : m_Routes)
        route = {m_FallbackHeap, 0};
}

void MemoryManager::RegisterAllocator(BaseAllocator* allocator)
{
    if (m_AllocatorCount >= kMaxAllocators)
    {
        fputs("Memory manager: too many allocators\n", stderr);
        abort();
    }
    // The position matters later: owner searches go through this array from the front, destruction
    // runs from the back, and debug mode expects its allocator at index 0.
    m_Allocators[m_AllocatorCount++] = allocator;
}

// Runs once, on the main thread, from AttachThread. Either the debug allocator takes all labels or
// the regular set is built; the per-thread temporary allocator is added in both cases.
void MemoryManager::CreateAllocators()
{
    TarvoDefaultAllocator<LowLevelAllocator>* heaps[4] = {};
    if (HasCommandLineArgument("debugallocator"))
    {
        DebugAllocator* debug = StaticNew<DebugAllocator>("ALLOC_DEBUG");
        const char* value = GetFirstCommandLineValue("debugallocator");
        // Just the first character counts: '0' and '1' select modes 0 and 1, anything else mode 2.
        debug->SetGuardMode(value[0] == '0' ? 0 : value[0] == '1' ? 1 : 2);
        RegisterAllocator(debug);
        for (LabelRoute& route : m_Routes)
            route.allocator = debug;
        m_DebugAllocatorMode = true;
    }
    if (!m_DebugAllocatorMode)
    {
        auto* defaultAllocator = StaticNew<TarvoDefaultAllocator<LowLevelAllocator>>("ALLOC_DEFAULT");
        RegisterAllocator(defaultAllocator);
        // All labels get the default allocator first, and the assignments below then replace
        // single ones. Moving this loop further down would undo them.
        for (LabelRoute& route : m_Routes)
            route.allocator = defaultAllocator;

        BaseAllocator* jobTemp = StaticNew<ThreadsafeLinearAllocator>(0x40000, 64, "ALLOC_TEMP_JOB");
        RegisterAllocator(jobTemp);
        m_Routes[kMemTempJobAlloc].allocator = jobTemp;

        BaseAllocator* newDelete = StaticNew<IphoneNewLabelAllocator>();
        RegisterAllocator(newDelete);
        m_Routes[kMemNewDelete].allocator = newDelete;
        // Kept apart from the list because this allocator outlives it: DetachThread skips its
        // destructor, and GetAllocatorContainingPtr still asks it once the list is empty.
        m_NewDeleteAllocator = newDelete;

        auto* gameObject = StaticNew<TarvoDefaultAllocator<LowLevelAllocator>>("ALLOC_GAMEOBJECT");
        RegisterAllocator(gameObject);
        m_Routes[kMemBaseObject].allocator = gameObject;

        auto* gfx = StaticNew<TarvoDefaultAllocator<LowLevelAllocator>>("ALLOC_GFX");
        RegisterAllocator(gfx);
        for (MemLabel label : {kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry,
                               kMemBatchedGeometry, kMemTexture})
            m_Routes[label].allocator = gfx;

        auto* profiler = StaticNew<TarvoDefaultAllocator<LowLevelAllocator>>("ALLOC_PROFILER");
        RegisterAllocator(profiler);
        for (MemLabel label : {kMemProfiler, kMemMemoryProfiler, kMemMemoryProfilerString})
            m_Routes[label].allocator = profiler;
        heaps[0] = defaultAllocator;
        heaps[1] = gameObject;
        heaps[2] = gfx;
        heaps[3] = profiler;
    }
    m_TLSAllocator = StaticNew<TLSAllocator<StackAllocator>>("ALLOC_TEMP_THREAD");
    // The second value is the label GetCrossThreadLabel substitutes for temporary memory that has
    // to leave its thread.
    m_Routes[kMemTempAlloc] = {m_TLSAllocator, kMemTempJobAlloc};
    RegisterAllocator(m_TLSAllocator);
    m_AllocatorsCreated = true;
    m_RoutingActive = true;
    // Opens the shortcuts for labels served by one of the four heaps. Labels on the job,
    // new/delete or temporary allocator match none and keep the routed path. In debug mode heaps
    // holds only nulls, so no label gets a shortcut and the debug allocator sees each request.
    for (MemLabel label = 0; label < kMemLabelCount; ++label)
    {
        for (TarvoDefaultAllocator<LowLevelAllocator>* allocator : heaps)
        {
            if (m_Routes[label].allocator == allocator)
                SetSmallRoute(label, allocator);
        }
    }
}

BaseAllocator* MemoryManager::CustomAllocator(MemLabel label) const
{
    // Values up to kMemCustomLabelSlots are free-list links, not addresses, and yield null. The
    // allocation path reads the slot without the mutex, so a label must not be unregistered while
    // it is in use.
    const uint64_t word = m_CustomSlots[label - kMemFirstCustomLabel];
    return word > static_cast<uint64_t>(kMemCustomLabelSlots) ? reinterpret_cast<BaseAllocator*>(word) : nullptr;
}

BaseAllocator* MemoryManager::SelectAllocator(MemLabel label) const
{
    // Custom labels are resolved before the debug check and therefore keep their own allocator in
    // debug mode. A negative label, such as the -1 of a failed registration, yields null, which
    // Allocate treats like exhausted memory.
    if (label >= kMemLabelCount)
        return IsCustomLabel(label) ? CustomAllocator(label) : nullptr;
    if (label < 0)
        return nullptr;
    if (m_DebugAllocatorMode)
        return m_Allocators[0];
    return m_Routes[label].allocator;
}

BaseAllocator* MemoryManager::GetAllocatorForLabel(MemLabel label) const
{
    if (!m_RoutingActive)
        return m_FallbackHeap;
    return SelectAllocator(label);
}

MemLabel MemoryManager::GetCrossThreadLabel(MemLabel label) const
{
    // A crossThreadLabel of 0 means no substitute. Only kMemTempAlloc is given one, so other
    // labels come back unchanged.
    if (label >= 0 && label < kMemLabelCount && m_Routes[label].crossThreadLabel != 0)
        return m_Routes[label].crossThreadLabel;
    return label;
}

void* MemoryManager::Allocate(size_t size, size_t alignment, MemLabel label, uint32_t options, const char* file,
                              int line)
{
    // A zero-byte request is served as one byte, so it still gets a block that can be freed.
    if (size == 0)
        size = 1;
    if (CheckOverflow(size, alignment, options))
        return nullptr;
    const int align = static_cast<int>(RoundAlignment(alignment));
    if (!m_RoutingActive)
    {
        // Counts temporary blocks handed out by the fallback heap; Deallocate applies the same
        // label test to count them down.
        if (label <= kMemTempOverflow)
            ++m_PreStartupTempCount;
        return m_FallbackHeap->Allocate(size, align);
    }
    if (label == kMemTempAlloc)
    {
        if (m_TLSAllocator != nullptr)
        {
            if (void* block = m_TLSAllocator->Allocate(size, align))
                return block;
        }
        // A thread stack that is absent or full is no failure: the request is repeated under
        // kMemTempOverflow. That label skips this branch, so the recursion is one level deep.
        return Allocate(size, alignment, kMemTempOverflow, options, file, line);
    }
    BaseAllocator* allocator = SelectAllocator(label);
    void* block = allocator ? allocator->Allocate(size, align) : nullptr;
    // Also reached when the label has no allocator. Callers that pass the null-returning option
    // get null without a report.
    if (block == nullptr && !(options & kAllocateOptionReturnNullIfOutOfMemory))
        ReportOutOfMemory(size, static_cast<size_t>(align), label, line, file);
    return block;
}

void MemoryManager::Deallocate(void* block, MemLabel label)
{
    if (block == nullptr)
        return;
    if (!m_RoutingActive)
    {
        if (label <= kMemTempOverflow)
            --m_PreStartupTempCount;
        // With routing off the label says nothing about the owner: the block may come from the
        // fallback heap or from the surviving new/delete allocator, so it is looked up by address.
        FreeByOwner(block);
        return;
    }
    if (label == kMemTempAlloc && m_TLSAllocator != nullptr && m_TLSAllocator->IsAvailable())
    {
        m_TLSAllocator->Deallocate(block);
        return;
    }
    // Without an available thread stack, Allocate would have served the request under the overflow
    // label, so the free starts looking there too.
    if (label == kMemTempAlloc)
        label = kMemTempOverflow;
    // A block freed under another label than it was allocated with is freed by its real owner.
    BaseAllocator* allocator = SelectAllocator(label);
    if (allocator == nullptr || !allocator->TryDeallocate(block))
        FreeByOwner(block);
}

void* MemoryManager::Reallocate(void* block, size_t size, size_t alignment, MemLabel label, uint32_t options,
                                const char* file, int line)
{
    // Follows realloc: a null block allocates, and size 0 frees the block and returns null.
    if (block == nullptr)
        return Allocate(size, alignment, label, options, file, line);
    if (size == 0)
    {
        Deallocate(block, label);
        return nullptr;
    }
    if (CheckOverflow(size, alignment, options))
        return nullptr;
    const int align = static_cast<int>(RoundAlignment(alignment));
    if (!m_RoutingActive)
        return m_FallbackHeap->Reallocate(block, size, align);

    void* result = nullptr;
    if (label == kMemTempAlloc && m_TLSAllocator != nullptr && m_TLSAllocator->IsAvailable())
        result = m_TLSAllocator->Reallocate(block, size, align);
    else
    {
        if (label == kMemTempAlloc)
            label = kMemTempOverflow;
        BaseAllocator* allocator = SelectAllocator(label);
        // Ownership is checked first, since an allocator can only resize its own blocks. A block
        // from another allocator is copied over to the label's one instead.
        if (allocator != nullptr && allocator->Contains(block))
            result = allocator->Reallocate(block, size, align);
        else
        {
            // The block moves between allocators.
            BaseAllocator* owner = GetAllocatorContainingPtr(block);
            // The temporary stack of another thread holds this block. The call is refused with
            // null, and the block stays valid for its own thread.
            if (owner == nullptr && m_TLSAllocator != nullptr && m_TLSAllocator->IsInAnyThreadBlock(block))
            {
                ErrorString("A temporary allocation was reallocated on another thread than the one that made it.");
                return nullptr;
            }
            // Allocated before the old block is touched: on failure the caller still owns the old
            // block with its contents intact.
            void* newBlock = Allocate(size, alignment, label, options, file, line);
            if (newBlock == nullptr)
                return nullptr;
            // Without an owner the block is a system-heap block (the same contract as FreeByOwner),
            // or a small block left behind by an allocator that is gone.
            const size_t oldSize = owner                            ? owner->GetBlockSize(block)
                                   : SmallBlockHeap::InRange(block) ? AllocationHeader::GetSize(block)
                                                                    : malloc_usable_size(block);
            // Copies the smaller size: growing from 100 to 200 bytes copies 100, shrinking to 40
            // copies 40. The old block is freed only afterwards.
            memcpy(newBlock, block, oldSize < size ? oldSize : size);
            FreeByOwner(block);
            return newBlock;
        }
    }
    // Covers failures of an allocator resizing in place or within itself; a failed move was
    // already reported by Allocate.
    if (result == nullptr && !(options & kAllocateOptionReturnNullIfOutOfMemory))
        ReportOutOfMemory(size, static_cast<size_t>(align), label, line, file);
    return result;
}

BaseAllocator* MemoryManager::GetAllocatorContainingPtr(const void* block)
{
    // Each candidate is asked whether the address is its own, so the cost grows with the number of
    // allocators. This is the slow path for blocks whose label did not lead to their owner.
    for (int i = 0; i < m_AllocatorCount; ++i)
    {
        BaseAllocator* allocator = m_Allocators[i];
        if (allocator->IsAvailable() && allocator->Contains(block))
            return allocator;
    }
    if (m_FallbackHeap->Contains(block))
        return m_FallbackHeap;
    // While the list is filled it already contains this allocator. The extra question matters
    // after shut-down, when global objects may still be deleted.
    if (m_AllocatorCount == 0 && m_NewDeleteAllocator != nullptr && m_NewDeleteAllocator->Contains(block))
        return m_NewDeleteAllocator;
    {
        // The lock keeps slots from changing between reading an allocator's address and calling
        // it.
        Mutex::AutoLock lock(*m_CustomSlotMutex);
        for (int i = 0; i < kMemCustomLabelSlots; ++i)
        {
            BaseAllocator* allocator = CustomAllocator(kMemFirstCustomLabel + i);
            if (allocator != nullptr && allocator->Contains(block))
                return allocator;
        }
    }
    // The loop above skips this allocator while it reports itself unavailable; here it is asked
    // regardless.
    if (m_TLSAllocator != nullptr && m_TLSAllocator->Contains(block))
        return m_TLSAllocator;
    return nullptr;
}

void MemoryManager::FreeByOwner(void* block)
{
    // With routing off, a block nobody claims is left alone. With routing on, it is taken for a C
    // library block and passed to free, once another thread's temporary memory is ruled out.
    if (BaseAllocator* owner = GetAllocatorContainingPtr(block))
        owner->Deallocate(block);
    else if (SmallBlockHeap::InRange(block))
    {
        // A small block outliving its allocator (freed after shut-down): its span is not reused.
    }
    else if (m_RoutingActive)
    {
        // A temporary block freed on another thread than its own is no system block: handing it
        // to free would corrupt the heap.
        if (m_TLSAllocator != nullptr && m_TLSAllocator->IsInAnyThreadBlock(block))
        {
            ErrorString("A temporary allocation was freed on another thread than the one that made it.");
            return;
        }
        free(block);
    }
}

MemLabel MemoryManager::RegisterCustomAllocator(BaseAllocator* allocator)
{
    Mutex::AutoLock lock(*m_CustomSlotMutex);
    // Pops the head of the free list. On a new manager the head is 0 and slot 0 holds 1, so the
    // first call returns kMemFirstCustomLabel and leaves 1 as head. A head equal to the slot count
    // means that all are taken. The manager stores the pointer only and never destroys the
    // allocator.
    const uint64_t slot = m_CustomFreeHead;
    if (slot >= static_cast<uint64_t>(kMemCustomLabelSlots))
        return -1;
    m_CustomFreeHead = m_CustomSlots[slot];
    m_CustomSlots[slot] = reinterpret_cast<uint64_t>(allocator);
    return kMemFirstCustomLabel + static_cast<MemLabel>(slot);
}

void MemoryManager::UnregisterCustomAllocator(MemLabel label)
{
    if (!IsCustomLabel(label))
        return;
    Mutex::AutoLock lock(*m_CustomSlotMutex);
    const uint64_t slot = static_cast<uint64_t>(label - kMemFirstCustomLabel);
    // A link value means the slot is already free. Pushing it a second time would tie the list
    // into a loop and hand one label to two allocators.
    if (m_CustomSlots[slot] <= static_cast<uint64_t>(kMemCustomLabelSlots))
        return;
    m_CustomSlots[slot] = m_CustomFreeHead;
    // The freed slot becomes the head, so the next registration receives this same label; old
    // copies of it must be gone by then.
    m_CustomFreeHead = slot;
}

void MemoryManager::InitializeMainThread()
{
    if (!m_AllocatorsCreated)
        AttachThread(kMainThreadTempSize);
}

void MemoryManager::AttachThread(size_t tempBlockSize)
{
    const bool mainThread = IsMainThread();
    if (mainThread && !m_AllocatorsCreated)
        CreateAllocators();
    // Debug mode uses no thread stacks, and a thread that already has one keeps it, so repeated
    // calls are harmless. A worker attached before the main thread finds no temporary allocator
    // and gets nothing.
    if (m_DebugAllocatorMode || m_TLSAllocator == nullptr || m_TLSAllocator->GetCurrentAllocator() != nullptr)
        return;
    // Comes from the manager's own label and not from static storage, which could not be reclaimed
    // as threads come and go.
    void* memory = Allocate(sizeof(StackAllocator), 16, kMemManager, kAllocateOptionNone, "", __LINE__);
    if (memory == nullptr)
        return;
    StackAllocator* stack = new (memory)
        StackAllocator(tempBlockSize, mainThread ? kMemTempJobAlloc : kMemTempOverflow, "ALLOC_TEMP_THREAD");
    m_TLSAllocator->AttachThread(stack);
}

void MemoryManager::DetachThread()
{
    // For a worker thread the work ends with this loop. The main thread goes on to take down the
    // whole set, so the other threads must have stopped allocating by then.
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i]->DetachThread();
    if (!IsMainThread())
        return;
    // Routing and shortcuts are closed before any destructor runs; an allocation made from here on
    // lands in the fallback heap instead of an allocator being destroyed.
    m_TLSAllocator = nullptr;
    m_RoutingActive = false;
    for (MemLabel label = 0; label < kMemLabelCount; ++label)
        SetSmallRoute(label, nullptr);
    // Destroys in reverse order of creation. The destructor is called directly because the storage
    // is static and cannot be deleted.
    for (int i = m_AllocatorCount - 1; i >= 0; --i)
        if (m_Allocators[i] != m_NewDeleteAllocator)
            m_Allocators[i]->~BaseAllocator();
    // m_AllocatorsCreated stays true, so a later attach does not build a second set.
    m_AllocatorCount = 0;
    for (LabelRoute& route : m_Routes)
        route = {m_FallbackHeap, 0};
}

// Has to run on the main thread; on another one it would merely detach that thread.
void MemoryManager::Shutdown()
{
    DetachThread();
}

void MemoryManager::EndFrame(bool final)
{
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i]->EndFrame(final);
}

void MemoryManager::EndFrameForThread()
{
    if (m_TLSAllocator != nullptr)
        m_TLSAllocator->EndFrame(false);
}

void MemoryManager::ReportOutOfMemory(size_t size, size_t alignment, MemLabel label, int line, const char* file)
{
    static const char kHeadline[] = "Could not allocate memory: System out of memory!\n";
    constexpr size_t kBufferSize = 0x8000;
    char stackBuffer[512];
    // The null-returning option is essential: without it a failure here would report itself and
    // recurse without end. If no memory is left, the 512-byte stack buffer takes the message.
    char* buffer = static_cast<char*>(
        Allocate(kBufferSize, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    const size_t capacity = buffer ? kBufferSize : sizeof(stackBuffer);
    char* text = buffer ? buffer : stackBuffer;

    const int length = snprintf(
        text, capacity,
        "%sTrying to allocate: %zuB with %zu alignment. MemoryLabel: %s\nAllocation happened at: Line:%d in %s\n",
        kHeadline, size, alignment, GetMemoryLabelName(label), line, file ? file : "");
    // snprintf returns the length the full text needs, so a value of capacity or more means it was
    // cut, for example by a long path in the stack buffer. The fixed headline is then printed
    // alone.
    if (length < 0 || static_cast<size_t>(length) >= capacity)
    {
        PrintToConsole("%s", kHeadline);
        LogMessage(kHeadline, 0, "", __LINE__, kLogModeFatalError, 0);
    }
    else if (buffer == nullptr)
    {
        PrintToConsole("%s", text);
        LogMessage(text, 0, "", __LINE__, kLogModeFatalError, 0);
    }
    else
    {
        size_t used = static_cast<size_t>(length);
        static const char kOverview[] = "Memory overview\n\n";
        // The heading has 17 characters, so at least 18 free bytes are needed to hold its
        // terminator as well.
        if (capacity - used > 17)
        {
            memcpy(text + used, kOverview, sizeof(kOverview));
            used += sizeof(kOverview) - 1;
            for (int i = 0; i < m_AllocatorCount; ++i)
            {
                BaseAllocator* allocator = m_Allocators[i];
                char piece[256];
                const int pieceLength = snprintf(
                    piece, sizeof(piece), "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", allocator->GetName(),
                    allocator->GetUsedBytes(), allocator->GetPeakUsedBytes(), allocator->GetReservedBytes());
                // An entry too long for piece is skipped, whereas one that no longer fits the
                // buffer ends the list.
                if (pieceLength < 0 || pieceLength >= static_cast<int>(sizeof(piece)))
                    continue;
                if (used + static_cast<size_t>(pieceLength) >= capacity)
                    break;
                // The extra byte is the terminator. The next entry overwrites it, so the text is
                // complete after each step.
                memcpy(text + used, piece, static_cast<size_t>(pieceLength) + 1);
                used += static_cast<size_t>(pieceLength);
            }
        }
        PrintToConsole("%s", text);
        LogMessage(text, 0, "", __LINE__, kLogModeFatalError, 0);
    }
    if (buffer != nullptr)
        Deallocate(buffer, kMemTempAlloc);
}

void ReportOutOfMemory(size_t size, size_t alignment, MemLabel label, int line, const char* file)
{
    GetMemoryManager().ReportOutOfMemory(size, alignment, label, line, file);
}

// ---------------------------------------------------------------------------------------------
// Global entry points

namespace
{
// Kept out of line so that the fast paths below need no stack frame.
__attribute__((noinline)) void* AllocateRouted(size_t size, size_t alignment, MemLabel label, uint32_t options,
                                               const char* file, int line)
{
    return GetMemoryManager().Allocate(size, alignment, label, options, file, line);
}

__attribute__((noinline)) void DeallocateRouted(void* block, MemLabel label)
{
    GetMemoryManager().Deallocate(block, label);
}
} // namespace

// The unsigned casts reject negative labels with the same comparison as too large ones. For size
// 0, size - 1 wraps to the maximum and takes the routed path, where it becomes one byte; a size of
// exactly kMaxSize still passes.
void* MallocWithLabelRouted(size_t size, size_t alignment, MemLabel label, uint32_t options, const char* file, int line)
{
    // Small blocks of the heap-backed labels: straight to the label's heap.
    if (static_cast<uint32_t>(label) < static_cast<uint32_t>(kMemLabelCount) && size - 1 < SmallBlockHeap::kMaxSize &&
        alignment <= 16)
    {
        // A closed route or a heap that returns null is no error here: the manager gets the
        // request next and does any reporting.
        if (SmallBlockHeap* heap = __atomic_load_n(&g_SmallRoutes[label], __ATOMIC_ACQUIRE))
        {
            if (void* block = heap->Allocate(size))
                return block;
        }
    }
    return AllocateRouted(size, alignment, label, options, file, line);
}

void* MallocWithLabelNoOptions(size_t size, MemLabel label, size_t alignment, const char* file, int line)
{
    return GetMemoryManager().Allocate(size, alignment, label, kAllocateOptionNone, file, line);
}

void* ReallocWithLabel(void* block, size_t size, size_t alignment, MemLabel label, uint32_t options, const char* file,
                       int line)
{
    // A block of a heap-backed label's own allocator (a growing array): reallocated by it without
    // the routing. Blocks of other owners take the routed path, which moves them.
    if (block != nullptr && size != 0 && static_cast<uint32_t>(label) < static_cast<uint32_t>(kMemLabelCount))
    {
        if (TarvoDefaultAllocator<LowLevelAllocator>* allocator =
                __atomic_load_n(&g_HeapRoutes[label], __ATOMIC_ACQUIRE))
        {
            if (CheckOverflow(size, alignment, options))
                return nullptr;
            const size_t align = RoundAlignment(alignment);
            bool owned;
            // owned separates two kinds of null: a block of another allocator, which goes on to
            // the routed path, and an own block that could not grow, which must be reported and
            // not tried again.
            void* result = allocator->ReallocateIfOwned(block, size, static_cast<int>(align), &owned);
            if (owned)
            {
                if (result == nullptr && !(options & kAllocateOptionReturnNullIfOutOfMemory))
                    ReportOutOfMemory(size, align, label, line, file);
                return result;
            }
        }
    }
    return GetMemoryManager().Reallocate(block, size, alignment, label, options, file, line);
}

// The label matters only for blocks the small-block heap does not claim.
void FreeWithLabelRouted(void* block, MemLabel label)
{
    // A small block goes back to its own heap under any label.
    if (SmallBlockHeap::FreeByOwner(block))
        return;
    DeallocateRouted(block, label);
}

void FreeWithLabelNoExcept(void* block, MemLabel label) noexcept
{
    FreeWithLabel(block, label);
}

void* CheckedCalloc(size_t count, size_t size)
{
    // Dividing avoids the overflow that count * size could hit, and the size test prevents a
    // division by zero.
    if (size != 0 && count > SIZE_MAX / size)
    {
        LogMessage("Overflow in memory allocator.", 0, "", __LINE__, kLogModeError, 0);
        return nullptr;
    }
    // Comes straight from the C library, so no allocator of the manager owns the block.
    return calloc(count, size);
}

// ---------------------------------------------------------------------------------------------
// Global operator new and delete go through the memory manager under label NewDelete. The
// throwing forms never return null: after the out-of-memory report they throw std::bad_alloc.
// Sanitizer builds keep this routing: the new/delete allocator hands out system-heap blocks of
// the exact size, so AddressSanitizer still sees overruns of every object made after start-up.
// They live in this file so that every program that allocates links them.

namespace new_delete_detail
{
inline void* NewBlock(size_t size, size_t alignment, const char* file)
{
    // Null arrives here only after Allocate has logged the failure. No new-handler is called
    // before the exception.
    void* block =
        GetMemoryManager().Allocate(size == 0 ? 4 : size, alignment, kMemNewDelete, kAllocateOptionNone, file, 0);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

// Failures are reported as in the throwing form, since no null-returning option is passed; only
// the exception is absent.
inline void* NewBlockNoThrow(size_t size, size_t alignment, const char* file) noexcept
{
    return GetMemoryManager().Allocate(size, alignment, kMemNewDelete, kAllocateOptionNone, file, 0);
}

// All delete forms end here. Size and alignment arguments are dropped because the owner is found
// from the block, and a null block is ignored by Deallocate.
inline void DeleteBlock(void* block) noexcept
{
    GetMemoryManager().Deallocate(block, kMemNewDelete);
}

// Raises smaller alignments to the 16 bytes that the plain forms request.
inline size_t NewAlignment(std::align_val_t alignment)
{
    return static_cast<size_t>(alignment) < 16 ? 16 : static_cast<size_t>(alignment);
}
} // namespace new_delete_detail

void* operator new(size_t size)
{
    return new_delete_detail::NewBlock(size, 16, "Overloaded New");
}
void* operator new[](size_t size)
{
    return new_delete_detail::NewBlock(size, 16, "Overloaded New[]");
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return new_delete_detail::NewBlockNoThrow(size, 16, "Overloaded New");
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return new_delete_detail::NewBlockNoThrow(size, 16, "Overloaded New[]");
}
void* operator new(size_t size, std::align_val_t alignment)
{
    return new_delete_detail::NewBlock(size, new_delete_detail::NewAlignment(alignment), "Overloaded New");
}
void* operator new[](size_t size, std::align_val_t alignment)
{
    return new_delete_detail::NewBlock(size, new_delete_detail::NewAlignment(alignment), "Overloaded New[]");
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return new_delete_detail::NewBlockNoThrow(size, new_delete_detail::NewAlignment(alignment), "Overloaded New");
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return new_delete_detail::NewBlockNoThrow(size, new_delete_detail::NewAlignment(alignment), "Overloaded New[]");
}

void operator delete(void* block) noexcept
{
    new_delete_detail::DeleteBlock(block);
}
void operator delete[](void* block) noexcept
{
    new_delete_detail::DeleteBlock(block);
}
void operator delete(void* block, size_t) noexcept
{
    new_delete_detail::DeleteBlock(block);
}
void operator delete[](void* block, size_t) noexcept
{
    new_delete_detail::DeleteBlock(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    new_delete_detail::DeleteBlock(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    new_delete_detail::DeleteBlock(block);
}
void operator delete(void* block, std::align_val_t) noexcept
{
    new_delete_detail::DeleteBlock(block);
}
void operator delete[](void* block, std::align_val_t) noexcept
{
    new_delete_detail::DeleteBlock(block);
}
void operator delete(void* block, size_t, std::align_val_t) noexcept
{
    new_delete_detail::DeleteBlock(block);
}
void operator delete[](void* block, size_t, std::align_val_t) noexcept
{
    new_delete_detail::DeleteBlock(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    new_delete_detail::DeleteBlock(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    new_delete_detail::DeleteBlock(block);
}

NativeStaticRange GetMemoryManagerStaticRange()
{
    // Spans the whole buffer, used or not; the end lies one past the last byte.
    return {g_StaticStorage, g_StaticStorage + kStaticStorageSize};
}

size_t GetNativeStaticRanges(NativeStaticRange* out, size_t capacity)
{
    size_t count = 0;
    if (count < capacity)
        out[count] = GetMemoryManagerStaticRange();
    // Counts even when nothing was written, so the return value is the number of ranges available.
    // With capacity 1 and three spans, one range is stored and 4 is returned.
    ++count;
    NativeStaticRange spans[3];
    const size_t spanCount = GetSmallBlockHeapStaticRanges(spans, 3);
    // The i < 3 test keeps the copy inside spans should spanCount be larger; the surplus is still
    // counted.
    for (size_t i = 0; i < spanCount; ++i, ++count)
        if (count < capacity && i < 3)
            out[count] = spans[i];
    return count;
}
