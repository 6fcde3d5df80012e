#pragma once
// The engine's growable array: one buffer under a memory label and alignment, doubling on growth,
// able to wrap memory it does not own (the top bit of the capacity word marks borrowed memory,
// which is never freed nor reallocated in place; the next bit marks a view of outside memory, which
// the array never writes on its own decision). Trivially copyable elements move as raw bytes;
// other element types are constructed, moved and destroyed properly.
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

template <typename T, size_t Align = alignof(T)> class dynamic_array
{
  public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;
    typedef size_t size_type;
    typedef T& reference;
    typedef const T& const_reference;

    static constexpr uint64_t kBorrowedBit = uint64_t(1) << 63;
    // Set beside kBorrowedBit by assign_external: the memory may be read-only or another owner's.
    static constexpr uint64_t kViewBit = uint64_t(1) << 62;
    static constexpr size_t kAlignment = Align < alignof(T) ? alignof(T) : Align;

    explicit dynamic_array(MemLabel label = kMemDynamicArray) noexcept
        : m_data(nullptr), m_label(label), m_size(0), m_capacity(0)
    {
    }
    // A single integer argument is a label; a size alone is refused so that it is not taken for one.
    explicit dynamic_array(size_t count) = delete;
    dynamic_array(size_t count, MemLabel label) : dynamic_array(label) { resize_initialized(count, T(), true); }
    dynamic_array(size_t count, const T& value, MemLabel label) : dynamic_array(label)
    {
        resize_initialized(count, value, true);
    }
    // The label has no default: `dynamic_array<int> a{kMemFoo}` must make an empty array with that
    // label, not an array holding the label's value.
    dynamic_array(std::initializer_list<T> items, MemLabel label) : dynamic_array(label)
    {
        assign(items.begin(), items.end());
    }
    dynamic_array(const dynamic_array& other) : dynamic_array(other.m_label)
    {
        if (other.m_size != 0)
        {
            reserve(other.m_size);
            copy_construct(m_data, other.m_data, other.m_size);
            m_size = other.m_size;
        }
    }
    dynamic_array(const dynamic_array& other, MemLabel label) : dynamic_array(label) { *this = other; }
    dynamic_array(dynamic_array&& other) noexcept
        : m_data(other.m_data), m_label(other.m_label), m_size(other.m_size), m_capacity(other.m_capacity)
    {
        other.m_data = nullptr;
        other.m_size = 0;
        other.m_capacity = 0;
    }
    ~dynamic_array() { clear_dealloc(); }

    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this == &other)
            return *this;
        clear();
        drop_view();
        reserve(other.m_size);
        copy_construct(m_data, other.m_data, other.m_size);
        m_size = other.m_size;
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this == &other)
            return *this;
        if (other.m_label != m_label && other.owns_data())
        {
            // Keep our own label: blocks never change label.
            *this = static_cast<const dynamic_array&>(other);
            other.clear_dealloc();
            return *this;
        }
        clear_dealloc();
        m_data = other.m_data;
        m_size = other.m_size;
        m_capacity = other.m_capacity;
        other.m_data = nullptr;
        other.m_size = 0;
        other.m_capacity = 0;
        return *this;
    }

    // Reading
    size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    size_t capacity() const noexcept { return static_cast<size_t>(m_capacity & ~(kBorrowedBit | kViewBit)); }
    bool owns_data() const noexcept { return (m_capacity & kBorrowedBit) == 0; }
    MemLabel get_memory_label() const noexcept { return m_label; }
    // Only meaningful while nothing is allocated.
    void set_memory_label(MemLabel label) noexcept
    {
        if (m_data == nullptr)
            m_label = label;
    }
    T* data() noexcept { return m_data; }
    const T* data() const noexcept { return m_data; }
    T* begin() noexcept { return m_data; }
    T* end() noexcept { return m_data + m_size; }
    const T* begin() const noexcept { return m_data; }
    const T* end() const noexcept { return m_data + m_size; }
    T& operator[](size_t i) noexcept { return m_data[i]; }
    const T& operator[](size_t i) const noexcept { return m_data[i]; }
    T& front() noexcept { return m_data[0]; }
    const T& front() const noexcept { return m_data[0]; }
    T& back() noexcept { return m_data[m_size - 1]; }
    const T& back() const noexcept { return m_data[m_size - 1]; }

    // Writing
    void reserve(size_t n)
    {
        if (capacity() >= n)
            return;
        const storage grown = reallocate_storage(m_data, m_size, m_capacity, m_label, n);
        m_data = grown.data;
        m_capacity = grown.capacity;
    }

    void resize_uninitialized(size_t n, bool exact = false)
    {
        grow_to(n, exact);
        if constexpr (!std::is_trivially_default_constructible_v<T>)
        {
            for (size_t i = m_size; i < n; ++i)
                new (m_data + i) T();
        }
        shrink_to(n);
        m_size = n;
    }

    // Grows without constructing the new elements, for callers that construct them in place (on
    // several threads); only for trivially copyable, trivially destructible elements.
    void resize_unconstructed(size_t n, bool exact = false)
    {
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
        grow_to(n, exact);
        m_size = n;
    }

    void resize_initialized(size_t n, const T& value = T(), bool exact = false)
    {
        if (n > m_size && !(&value >= m_data && &value < m_data + m_size))
        {
            grow_to(n, exact);
            fill_constructed(m_size, n, value);
        }
        else if (n > m_size)
        {
            T copy(value);
            grow_to(n, exact);
            fill_constructed(m_size, n, copy);
        }
        shrink_to(n);
        m_size = n;
    }
    void resize(size_t n) { resize_initialized(n, T(), false); }
    void resize(size_t n, const T& value) { resize_initialized(n, value, false); }

    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }
    template <typename... Args> T& emplace_back(Args&&... args)
    {
        if (__builtin_expect(!has_owned_room(), 0))
        {
            if constexpr (std::is_trivially_copyable_v<T>)
            {
                // Growth is handed the fields by value so that this array's own address does not
                // escape: the caller's loop can then keep size and pointer in registers.
                T made(std::forward<Args>(args)...);
                const storage grown = grow_storage(m_data, m_size, m_capacity, m_label);
                m_data = grown.data;
                m_capacity = grown.capacity;
                new (m_data + m_size) T(std::move(made));
                return m_data[m_size++];
            }
            else
                return emplace_back_grow(std::forward<Args>(args)...);
        }
        new (m_data + m_size) T(std::forward<Args>(args)...);
        return m_data[m_size++];
    }
    // Appends one default element and returns it.
    T& push_back() { return emplace_back(); }
    void pop_back() noexcept
    {
        --m_size;
        if constexpr (!std::is_trivially_destructible_v<T>)
            m_data[m_size].~T();
    }

    T* insert(T* position, const T& value) { return insert(position, &value, &value + 1); }
    T* insert(T* position, const T* first, const T* last)
    {
        const size_t index = static_cast<size_t>(position - m_data);
        const size_t count = static_cast<size_t>(last - first);
        if (count == 0)
            return m_data + index;
        // Copy the source first: it may live in this array.
        dynamic_array source(m_label);
        const T* src = first;
        if (m_data != nullptr && first >= m_data && first < m_data + m_size)
        {
            source.assign(first, last);
            src = source.m_data;
        }
        if (m_size + count > capacity())
            reserve(m_size + count > 2 * capacity() ? m_size + count : 2 * capacity());
        move_up(index, count);
        copy_construct(m_data + index, src, count);
        m_size += count;
        return m_data + index;
    }
    T* erase(T* position) { return erase(position, position + 1); }
    T* erase(T* first, T* last)
    {
        const size_t index = static_cast<size_t>(first - m_data);
        const size_t count = static_cast<size_t>(last - first);
        if (count == 0)
            return first;
        make_owned();
        T* f = m_data + index;
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            memmove(f, f + count, (m_size - index - count) * sizeof(T));
        }
        else
        {
            for (T* p = f; p + count < m_data + m_size; ++p)
                *p = std::move(p[count]);
            for (size_t i = m_size - count; i < m_size; ++i)
                m_data[i].~T();
        }
        m_size -= count;
        return m_data + index;
    }
    // Removes one element by moving the last one into its place (order not kept).
    void erase_swap_back(T* position)
    {
        // The index before make_owned: position points into the old buffer.
        const size_t index = static_cast<size_t>(position - m_data);
        make_owned();
        T* last = m_data + m_size - 1;
        T* p = m_data + index;
        if (p != last)
            *p = std::move(*last);
        pop_back();
    }

    template <typename It> void assign(It first, It last)
    {
        clear();
        const size_t count = static_cast<size_t>(last - first);
        drop_view();
        reserve(count);
        for (size_t i = 0; i < count; ++i, ++first)
            new (m_data + i) T(*first);
        m_size = count;
    }
    // Wraps [first, last) without owning it. Assigning new contents (assign, copy) takes storage
    // of its own first; writes the caller asks for (element access, appends into room left by a
    // shrink, inserts) go where the caller put them.
    void assign_external(T* first, T* last)
    {
        clear_dealloc();
        m_data = first;
        m_size = static_cast<size_t>(last - first);
        m_capacity = m_size | kBorrowedBit | kViewBit;
    }
    void assign_external(const T* first, const T* last)
    {
        assign_external(const_cast<T*>(first), const_cast<T*>(last));
    }
    // Wraps writable room for `count` elements that it does not own, empty: elements are placed
    // in it while they fit (appends, resizes, inserts) and moved to owned memory when they do not,
    // or on any erase. For a small buffer that lives exactly as long as the array (beside it in
    // the same owner); never freed. A move or swap hands the room's address over: such an array
    // stays where it is.
    void assign_external_room(T* room, size_t count)
    {
        // Elements in the room are never destroyed (the array does not own it).
        static_assert(std::is_trivially_destructible_v<T>, "room is for trivially destructible elements");
        clear_dealloc();
        m_data = room;
        m_size = 0;
        m_capacity = static_cast<uint64_t>(count) | kBorrowedBit;
    }

    void clear() noexcept
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
        {
            if (owns_data())
                for (size_t i = 0; i < m_size; ++i)
                    m_data[i].~T();
        }
        m_size = 0;
    }
    void clear_dealloc() noexcept
    {
        clear();
        if (owns_data() && m_data != nullptr)
            FreeWithLabelNoExcept(m_data, m_label);
        m_data = nullptr;
        m_size = 0;
        m_capacity = 0;
    }
    void shrink_to_fit()
    {
        if (!owns_data() || capacity() == m_size)
            return;
        if (m_size == 0)
        {
            clear_dealloc();
            return;
        }
        T* block = allocate(m_size);
        relocate(block, m_data, m_size, true);
        FreeWithLabel(m_data, m_label);
        m_data = block;
        m_capacity = m_size;
    }
    void swap(dynamic_array& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_label, other.m_label);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

    bool operator==(const dynamic_array& other) const
    {
        if (m_size != other.m_size)
            return false;
        for (size_t i = 0; i < m_size; ++i)
            if (!(m_data[i] == other.m_data[i]))
                return false;
        return true;
    }

  private:
    struct storage
    {
        T* data;
        uint64_t capacity;
    };
    static T* allocate(size_t n, MemLabel label)
    {
        return static_cast<T*>(MallocWithLabel(n * sizeof(T), kAlignment, label, kAllocateOptionNone, "", __LINE__));
    }
    T* allocate(size_t n) { return allocate(n, m_label); }
    // Moves the elements into room for n (> capacity); borrowed memory is copied, never freed.
    static storage reallocate_storage(T* data, size_t size, uint64_t capacityWord, MemLabel label, size_t n)
    {
        const bool owned = (capacityWord & kBorrowedBit) == 0;
        if (owned && data != nullptr && std::is_trivially_copyable_v<T>)
            return {static_cast<T*>(
                        ReallocWithLabel(data, n * sizeof(T), kAlignment, label, kAllocateOptionNone, "", __LINE__)),
                    n};
        T* block = allocate(n, label);
        relocate(block, data, size, owned);
        if (owned && data != nullptr)
            FreeWithLabel(data, label);
        return {block, n};
    }
    // Room for one more element; a borrowed buffer with room left keeps using it.
    __attribute__((noinline, cold)) static storage grow_storage(T* data, size_t size, uint64_t capacityWord,
                                                                MemLabel label)
    {
        const size_t cap = static_cast<size_t>(capacityWord & ~(kBorrowedBit | kViewBit));
        if (size < cap)
            return {data, capacityWord};
        return reallocate_storage(data, size, capacityWord, label, cap == 0 ? 1 : cap * 2);
    }
    // Moves (owned source) or copies (borrowed source) count elements into fresh storage.
    static void relocate(T* dst, T* src, size_t count, bool sourceOwned)
    {
        if (count == 0)
            return;
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            (void)sourceOwned;
            memcpy(static_cast<void*>(dst), src, count * sizeof(T));
        }
        else if (sourceOwned)
        {
            for (size_t i = 0; i < count; ++i)
            {
                new (dst + i) T(std::move(src[i]));
                src[i].~T();
            }
        }
        else
            copy_construct(dst, src, count);
    }
    static void copy_construct(T* dst, const T* src, size_t count)
    {
        if (count == 0)
            return;
        if constexpr (std::is_trivially_copyable_v<T>)
            memcpy(static_cast<void*>(dst), src, count * sizeof(T));
        else
            for (size_t i = 0; i < count; ++i)
                new (dst + i) T(src[i]);
    }
    void move_up(size_t index, size_t count)
    {
        if constexpr (std::is_trivially_copyable_v<T>)
            memmove(static_cast<void*>(m_data + index + count), m_data + index, (m_size - index) * sizeof(T));
        else
        {
            for (size_t i = m_size; i-- > index;)
            {
                new (m_data + i + count) T(std::move(m_data[i]));
                m_data[i].~T();
            }
        }
    }
    // The new element is built first: its arguments may refer into this array.
    // Signed compare: a borrowed buffer (top bit set) always takes the slow path, which still
    // writes into its room when it has some.
    // Readers size arrays of file bytes with this: byte elements are one memset, other trivial ones
    // copied from a local (which the stores cannot change, so the loop vectorizes). Not std::fill:
    // <algorithm> would cost every includer of this header its parse.
    void fill_constructed(size_t from, size_t to, const T& value)
    {
        if constexpr (std::is_trivially_copyable_v<T> && sizeof(T) == 1)
        {
            unsigned char byte;
            memcpy(&byte, &value, 1);
            memset(static_cast<void*>(m_data + from), byte, to - from);
        }
        else if constexpr (std::is_trivially_copyable_v<T>)
        {
            const T item = value;
            for (size_t i = from; i < to; ++i)
                m_data[i] = item;
        }
        else
            for (size_t i = from; i < to; ++i)
                new (m_data + i) T(value);
    }
    bool has_owned_room() const noexcept { return static_cast<int64_t>(m_capacity) > static_cast<int64_t>(m_size); }
    template <typename... Args> __attribute__((noinline, cold)) T& emplace_back_grow(Args&&... args)
    {
        if (m_size < capacity())
        {
            new (m_data + m_size) T(std::forward<Args>(args)...);
            return m_data[m_size++];
        }
        T made(std::forward<Args>(args)...);
        grow_one();
        new (m_data + m_size) T(std::move(made));
        return m_data[m_size++];
    }
    void grow_one()
    {
        const size_t cap = capacity();
        reserve(cap == 0 ? 1 : cap * 2);
    }
    void grow_to(size_t n, bool exact)
    {
        const size_t cap = capacity();
        if (cap < n)
            reserve((exact || n >= 2 * cap) ? n : 2 * cap);
    }
    void shrink_to(size_t n)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
        {
            if (owns_data())
                for (size_t i = n; i < m_size; ++i)
                    m_data[i].~T();
        }
        (void)n;
    }
    // Forgets a view (never freed; the source of an assign may be in it and stays valid), so that
    // the next reserve allocates.
    void drop_view() noexcept
    {
        if (m_capacity & kViewBit)
        {
            m_data = nullptr;
            m_size = 0;
            m_capacity = 0;
        }
    }
    void make_owned()
    {
        if (owns_data() || m_data == nullptr)
            return;
        T* block = allocate(m_size == 0 ? 1 : m_size);
        relocate(block, m_data, m_size, false);
        m_data = block;
        m_capacity = m_size == 0 ? 1 : m_size;
    }

    T* m_data;
    MemLabel m_label;
    size_t m_size;
    uint64_t m_capacity;
};
