#pragma once
// Allocator for standard containers: every node or buffer comes from MallocWithLabel with a
// memory label and 16-byte alignment. The label is normally fixed at compile time; with
// kMemLabelRunTime the allocator carries the label instead, so containers of one type can be
// accounted to different labels (e.g. a serialized file's tables use the file's label).
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <new>

// Not a real label: selects the stl_allocator form whose label is chosen at run time.
constexpr MemLabel kMemLabelRunTime = -1;

namespace stl_allocator_detail
{
template <typename T> T* Allocate(size_t n, MemLabel label)
{
    // A wrapped byte count would hand back a block smaller than the caller believes it owns.
    if (n > SIZE_MAX / sizeof(T) / 2)
        throw std::bad_alloc();
    const size_t align = alignof(T) > kDefaultMemoryAlignment ? alignof(T) : kDefaultMemoryAlignment;
    void* p = MallocWithLabel(n * sizeof(T), align, label, kAllocateOptionNone, "", __LINE__);
    if (p == nullptr)
        throw std::bad_alloc();
    return static_cast<T*>(p);
}
} // namespace stl_allocator_detail

template <typename T, MemLabel Label = kMemSTL> class stl_allocator
{
  public:
    typedef T value_type;
    template <typename U> struct rebind
    {
        typedef stl_allocator<U, Label> other;
    };

    stl_allocator() noexcept = default;
    template <typename U> stl_allocator(const stl_allocator<U, Label>&) noexcept {}

    MemLabel GetLabel() const noexcept { return Label; }

    T* allocate(size_t n) { return stl_allocator_detail::Allocate<T>(n, Label); }
    void deallocate(T* p, size_t) noexcept { FreeWithLabelNoExcept(p, Label); }

    template <typename U> bool operator==(const stl_allocator<U, Label>&) const noexcept { return true; }
    template <typename U> bool operator!=(const stl_allocator<U, Label>&) const noexcept { return false; }
};

template <typename T> class stl_allocator<T, kMemLabelRunTime>
{
  public:
    typedef T value_type;
    template <typename U> struct rebind
    {
        typedef stl_allocator<U, kMemLabelRunTime> other;
    };

    stl_allocator() noexcept = default;
    explicit stl_allocator(MemLabel label) noexcept : m_Label(label) {}
    template <typename U>
    stl_allocator(const stl_allocator<U, kMemLabelRunTime>& other) noexcept : m_Label(other.GetLabel())
    {
    }

    MemLabel GetLabel() const noexcept { return m_Label; }

    T* allocate(size_t n) { return stl_allocator_detail::Allocate<T>(n, m_Label); }
    void deallocate(T* p, size_t) noexcept { FreeWithLabelNoExcept(p, m_Label); }

    // Blocks must be freed with the label they were allocated with, so only same-label
    // allocators may take over each other's storage.
    template <typename U> bool operator==(const stl_allocator<U, kMemLabelRunTime>& other) const noexcept
    {
        return m_Label == other.GetLabel();
    }
    template <typename U> bool operator!=(const stl_allocator<U, kMemLabelRunTime>& other) const noexcept
    {
        return m_Label != other.GetLabel();
    }

  private:
    MemLabel m_Label = kMemDefault;
};
