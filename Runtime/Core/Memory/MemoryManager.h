#pragma once
// Global labelled allocation entry points. Every engine allocation goes through these; only the
// allocators themselves touch the system heap.
#include "Runtime/Core/Allocator/TempStackState.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

// Allocation option bit 0: the allocation may fail quietly (null, no out-of-memory report).
enum AllocateOptions : uint32_t
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1,
};

constexpr size_t kDefaultMemoryAlignment = 16;

void* MallocWithLabelRouted(size_t size, size_t alignment, MemLabel label, uint32_t options, const char* file,
                            int line);
void FreeWithLabelRouted(void* block, MemLabel label);

// Temporary memory is served inline from the calling thread's stack; everything else, and every
// request in sanitizer builds (which mark stack memory for AddressSanitizer), takes the routed path.
inline void* MallocWithLabel(size_t size, size_t alignment, MemLabel label, uint32_t options, const char* file,
                             int line)
{
#if !defined(__SANITIZE_ADDRESS__)
    if (label == kMemTempAlloc && alignment <= 16 && size != 0)
    {
        if (TempStackState* state = t_TempStackState)
        {
            if (void* block = TempStack::TryAllocate(*state, size))
                return block;
        }
    }
#endif
    return MallocWithLabelRouted(size, alignment, label, options, file, line);
}

inline void FreeWithLabel(void* block, MemLabel label)
{
#if !defined(__SANITIZE_ADDRESS__)
    if (label == kMemTempAlloc)
    {
        if (TempStackState* state = t_TempStackState)
        {
            if (TempStack::TryFreeTop(*state, block))
                return;
        }
    }
#endif
    FreeWithLabelRouted(block, label);
}

void* MallocWithLabelNoOptions(size_t size, MemLabel label, size_t alignment, const char* file, int line);
void* ReallocWithLabel(void* block, size_t size, size_t alignment, MemLabel label, uint32_t options, const char* file,
                       int line);
void FreeWithLabelNoExcept(void* block, MemLabel label) noexcept;
// Zeroed block straight from the system heap; null (with "Overflow in memory allocator.") when
// count * size overflows.
void* CheckedCalloc(size_t count, size_t size);

class BaseAllocator;
class StackAllocator;
template <class Alloc> class TLSAllocator;
class Mutex;

// Maps labels to allocators. One instance per process (GetMemoryManager); it and the allocators it
// creates live in static storage, so it works before any heap exists and can be torn down last.
// Until the main thread attaches (and again after shut-down) every label is served by the
// fallback heap.
class MemoryManager
{
  public:
    static constexpr int kMaxAllocators = 16;

    MemoryManager();
    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    void* Allocate(size_t size, size_t alignment, MemLabel label, uint32_t options, const char* file, int line);
    void* Reallocate(void* block, size_t size, size_t alignment, MemLabel label, uint32_t options, const char* file,
                     int line);
    void Deallocate(void* block, MemLabel label);

    BaseAllocator* GetAllocatorContainingPtr(const void* block);
    void FreeByOwner(void* block);
    // Label for copies that another thread may free: TempAlloc becomes TempJobAlloc.
    MemLabel GetCrossThreadLabel(MemLabel label) const;

    // Main-thread start-up: creates the allocator set and the main thread's 1 MB stack allocator.
    void InitializeMainThread();
    void AttachThread(size_t tempBlockSize);
    // On the main thread this shuts the manager down (everything goes to the fallback heap).
    void DetachThread();
    void Shutdown();
    void EndFrame(bool final);
    void EndFrameForThread();
    void ReportOutOfMemory(size_t size, size_t alignment, MemLabel label, int line, const char* file);

    // Custom labels: binds an allocator to a free slot; -1 when every slot is taken.
    MemLabel RegisterCustomAllocator(BaseAllocator* allocator);
    void UnregisterCustomAllocator(MemLabel label);

    // Inspection.
    BaseAllocator* GetAllocatorForLabel(MemLabel label) const;
    BaseAllocator* GetFallbackHeap() const { return m_FallbackHeap; }
    int GetAllocatorCount() const { return m_AllocatorCount; }
    BaseAllocator* GetAllocator(int index) const { return m_Allocators[index]; }
    bool AllocatorsCreated() const { return m_AllocatorsCreated; }
    bool IsRoutingActive() const { return m_RoutingActive; }
    bool IsDebugAllocatorMode() const { return m_DebugAllocatorMode; }
    int GetPreStartupTempAllocationCount() const { return m_PreStartupTempCount; }

  private:
    struct LabelRoute
    {
        BaseAllocator* allocator;
        MemLabel crossThreadLabel;
    };

    void CreateAllocators();
    void RegisterAllocator(BaseAllocator* allocator);
    BaseAllocator* SelectAllocator(MemLabel label) const;
    BaseAllocator* CustomAllocator(MemLabel label) const;

    int m_AllocatorCount;
    bool m_AllocatorsCreated;
    bool m_RoutingActive;
    bool m_DebugAllocatorMode;
    TLSAllocator<StackAllocator>* m_TLSAllocator;
    BaseAllocator* m_FallbackHeap;
    // The new/delete allocator outlives shut-down: libraries unloaded after it (a driver's static
    // destructors) still delete what they made, and those system-heap blocks must reach free.
    BaseAllocator* m_NewDeleteAllocator = nullptr;
    int m_PreStartupTempCount;
    BaseAllocator* m_Allocators[kMaxAllocators];
    Mutex* m_CustomSlotMutex;
    uint64_t m_CustomSlots[kMemCustomLabelSlots];
    uint64_t m_CustomFreeHead;
    LabelRoute m_Routes[kMemLabelCount];
};

MemoryManager& GetMemoryManager();
void ReportOutOfMemory(size_t size, size_t alignment, MemLabel label, int line, const char* file);

// Call-site convenience. Engine call sites pass an empty file name and their own line.
#define TARVO_MALLOC(label, size)                                                                                      \
    MallocWithLabel((size), kDefaultMemoryAlignment, (label), kAllocateOptionNone, "", __LINE__)
#define TARVO_MALLOC_ALIGNED(label, size, align)                                                                       \
    MallocWithLabel((size), (align), (label), kAllocateOptionNone, "", __LINE__)
#define TARVO_MALLOC_NULL(label, size)                                                                                 \
    MallocWithLabel((size), kDefaultMemoryAlignment, (label), kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__)
#define TARVO_REALLOC(label, block, size)                                                                              \
    ReallocWithLabel((block), (size), kDefaultMemoryAlignment, (label), kAllocateOptionNone, "", __LINE__)
#define TARVO_REALLOC_ALIGNED(label, block, size, align)                                                               \
    ReallocWithLabel((block), (size), (align), (label), kAllocateOptionNone, "", __LINE__)
#define TARVO_FREE(label, block) FreeWithLabel((block), (label))

// Object construction under a label. TARVO_NEW(T, label)(args...) / TARVO_DELETE(ptr, label).
namespace tarvo_memory_detail
{
template <typename T> struct LabelledNew
{
    MemLabel label;
    int line;
    template <typename... Args> T* operator()(Args&&... args) const
    {
        void* p =
            MallocWithLabel(sizeof(T), alignof(T) > kDefaultMemoryAlignment ? alignof(T) : kDefaultMemoryAlignment,
                            label, kAllocateOptionNone, "", line);
        if (p == nullptr)
            return nullptr;
        return new (p) T(std::forward<Args>(args)...);
    }
};

template <typename T> inline void LabelledDelete(T* p, MemLabel label) noexcept
{
    if (p == nullptr)
        return;
    p->~T();
    FreeWithLabelNoExcept(const_cast<void*>(static_cast<const void*>(p)), label);
}
} // namespace tarvo_memory_detail

#define TARVO_NEW(type, label) (::tarvo_memory_detail::LabelledNew<type>{(label), __LINE__})
#define TARVO_DELETE(ptr, label) ::tarvo_memory_detail::LabelledDelete((ptr), (label))
