#pragma once
// Global labelled allocation entry points. Every engine allocation goes through these; only the
// allocators themselves touch the system heap.
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "Runtime/Core/Memory/MemoryLabels.h"

// Allocation option bit 0: the allocation may fail quietly (null, no out-of-memory report).
enum AllocateOptions : uint32_t
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1,
};

constexpr size_t kDefaultMemoryAlignment = 16;

void* MallocWithLabel(size_t size, size_t alignment, MemLabel label, uint32_t options, const char* file, int line);
void* MallocWithLabelNoOptions(size_t size, MemLabel label, size_t alignment, const char* file, int line);
void* ReallocWithLabel(void* block, size_t size, size_t alignment, MemLabel label, uint32_t options, const char* file, int line);
void FreeWithLabel(void* block, MemLabel label);
void FreeWithLabelNoExcept(void* block, MemLabel label) noexcept;
// Zeroed block straight from the system heap; null (with "Overflow in memory allocator.") when
// count * size overflows.
void* CheckedCalloc(size_t count, size_t size);

// Call-site convenience. Engine call sites pass an empty file name and their own line.
#define TARVO_MALLOC(label, size) MallocWithLabel((size), kDefaultMemoryAlignment, (label), kAllocateOptionNone, "", __LINE__)
#define TARVO_MALLOC_ALIGNED(label, size, align) MallocWithLabel((size), (align), (label), kAllocateOptionNone, "", __LINE__)
#define TARVO_MALLOC_NULL(label, size) MallocWithLabel((size), kDefaultMemoryAlignment, (label), kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__)
#define TARVO_REALLOC(label, block, size) ReallocWithLabel((block), (size), kDefaultMemoryAlignment, (label), kAllocateOptionNone, "", __LINE__)
#define TARVO_REALLOC_ALIGNED(label, block, size, align) ReallocWithLabel((block), (size), (align), (label), kAllocateOptionNone, "", __LINE__)
#define TARVO_FREE(label, block) FreeWithLabel((block), (label))

// Object construction under a label. TARVO_NEW(T, label)(args...) / TARVO_DELETE(ptr, label).
namespace tarvo_memory_detail
{
template<typename T>
struct LabelledNew
{
    MemLabel label;
    int line;
    template<typename... Args>
    T* operator()(Args&&... args) const
    {
        void* p = MallocWithLabel(sizeof(T), alignof(T) > kDefaultMemoryAlignment ? alignof(T) : kDefaultMemoryAlignment,
                                  label, kAllocateOptionNone, "", line);
        if (p == nullptr)
            return nullptr;
        return new (p) T(std::forward<Args>(args)...);
    }
};

template<typename T>
inline void LabelledDelete(T* p, MemLabel label) noexcept
{
    if (p == nullptr)
        return;
    p->~T();
    FreeWithLabelNoExcept(const_cast<void*>(static_cast<const void*>(p)), label);
}
}

#define TARVO_NEW(type, label) (::tarvo_memory_detail::LabelledNew<type>{(label), __LINE__})
#define TARVO_DELETE(ptr, label) ::tarvo_memory_detail::LabelledDelete((ptr), (label))
