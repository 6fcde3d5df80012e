#pragma once
// Standard-library allocator that routes through the labelled engine allocator. Serialization
// containers use it so every byte they hold is accounted to a memory label.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryManager.h"

template<typename T>
struct LabelAllocator
{
    using value_type = T;
    MemLabel label = kMemDefault;

    LabelAllocator() noexcept = default;
    LabelAllocator(MemLabel l) noexcept : label(l) {}
    template<typename U>
    LabelAllocator(const LabelAllocator<U>& other) noexcept : label(other.label) {}

    T* allocate(size_t n)
    {
        if (n > SIZE_MAX / sizeof(T) / 2)
            throw std::bad_alloc();
        void* p = TARVO_MALLOC_ALIGNED(label, n * sizeof(T), alignof(T) > kDefaultMemoryAlignment ? alignof(T) : kDefaultMemoryAlignment);
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) noexcept { FreeWithLabelNoExcept(p, label); }

    template<typename U>
    bool operator==(const LabelAllocator<U>& other) const noexcept { return label == other.label; }
    template<typename U>
    bool operator!=(const LabelAllocator<U>& other) const noexcept { return label != other.label; }
};

template<typename T>
using LabelVector = std::vector<T, LabelAllocator<T>>;
using LabelString = std::basic_string<char, std::char_traits<char>, LabelAllocator<char>>;
