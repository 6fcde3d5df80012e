#pragma once
// Allocator for standard containers: every node or buffer comes from MallocWithLabel with a
// fixed memory label and 16-byte alignment.
#include <cstddef>

#include "Runtime/Core/Memory/MemoryManager.h"

template<typename T, MemLabel Label = kMemSTL>
class stl_allocator
{
public:
    typedef T value_type;
    template<typename U>
    struct rebind
    {
        typedef stl_allocator<U, Label> other;
    };

    stl_allocator() noexcept = default;
    template<typename U>
    stl_allocator(const stl_allocator<U, Label>&) noexcept {}

    T* allocate(size_t n)
    {
        const size_t align = alignof(T) > kDefaultMemoryAlignment ? alignof(T) : kDefaultMemoryAlignment;
        return static_cast<T*>(MallocWithLabel(n * sizeof(T), align, Label, kAllocateOptionNone, "", __LINE__));
    }
    void deallocate(T* p, size_t) noexcept { FreeWithLabelNoExcept(p, Label); }

    template<typename U>
    bool operator==(const stl_allocator<U, Label>&) const noexcept { return true; }
    template<typename U>
    bool operator!=(const stl_allocator<U, Label>&) const noexcept { return false; }
};
