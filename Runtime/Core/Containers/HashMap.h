#pragma once
// The engine's open-addressing hash map and set. A power-of-two bucket table (never below 32
// buckets) kept at most half full, triangular probing (steps 1, 2, 3, ...), erased buckets
// marked deleted and reused by later insertions, shrinking by halves at the next insertion once
// fewer than a fifth of the buckets are live. A rebuild always leaves a tenth of the buckets free,
// so erasures and insertions churning near the limit rebuild once per that many insertions. A one-byte control word per
// bucket (empty, deleted, or 7 bits of the hash) replaces the reserved empty/deleted keys, so any key value is allowed.
#include "Runtime/Core/Containers/HashFunctions.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

namespace core
{
template <typename T> struct equal_to
{
    bool operator()(const T& a, const T& b) const { return a == b; }
};

namespace hash_detail
{
constexpr uint8_t kEmpty = 0x80;
constexpr uint8_t kDeleted = 0xFE;
constexpr size_t kMinBuckets = 32;

inline uint8_t ControlFromHash(size_t h) noexcept
{
    return static_cast<uint8_t>((h >> 25) & 0x7F);
}

struct MapKeyOf
{
    template <typename P> const auto& operator()(const P& p) const noexcept { return p.first; }
};
struct SetKeyOf
{
    template <typename K> const K& operator()(const K& k) const noexcept { return k; }
};
} // namespace hash_detail

template <typename Value, typename Key, typename KeyOf, typename Hash, typename Equal> class hash_table
{
  public:
    typedef Value value_type;
    typedef Key key_type;

    template <bool Const> class iterator_base
    {
      public:
        typedef std::conditional_t<Const, const hash_table*, hash_table*> table_pointer;
        typedef std::conditional_t<Const, const Value, Value> value_ref;
        iterator_base() noexcept : m_Table(nullptr), m_Index(0) {}
        iterator_base(table_pointer t, size_t i) noexcept : m_Table(t), m_Index(i) { skip(); }
        template <bool C = Const, typename = std::enable_if_t<C>>
        iterator_base(const iterator_base<false>& other) noexcept : m_Table(other.m_Table), m_Index(other.m_Index)
        {
        }

        value_ref& operator*() const noexcept { return m_Table->m_Slots[m_Index]; }
        value_ref* operator->() const noexcept { return &m_Table->m_Slots[m_Index]; }
        iterator_base& operator++() noexcept
        {
            ++m_Index;
            skip();
            return *this;
        }
        iterator_base operator++(int) noexcept
        {
            iterator_base r = *this;
            ++*this;
            return r;
        }
        bool operator==(const iterator_base& o) const noexcept { return m_Index == o.m_Index; }
        bool operator!=(const iterator_base& o) const noexcept { return m_Index != o.m_Index; }

      private:
        friend class hash_table;
        template <bool> friend class iterator_base;
        struct at_index_t
        {
        };
        // For an index that is live or the end already: nothing to skip.
        iterator_base(table_pointer t, size_t i, at_index_t) noexcept : m_Table(t), m_Index(i) {}
        // Free buckets (empty and deleted both have the high bit) are passed eight at a time: a
        // walk over a sparse table, such as one sized up front for its working size, costs its
        // buckets' words rather than each bucket.
        void skip() noexcept
        {
            const size_t n = m_Table->m_BucketCount;
            const uint8_t* control = m_Table->m_Control;
            constexpr uint64_t kHighBits = 0x8080808080808080ull;
            for (uint64_t word; m_Index + sizeof(word) <= n; m_Index += sizeof(word))
            {
                std::memcpy(&word, control + m_Index, sizeof(word));
                if ((word & kHighBits) != kHighBits)
                    break;
            }
            while (m_Index < n && control[m_Index] >= hash_detail::kEmpty)
                ++m_Index;
        }
        table_pointer m_Table;
        size_t m_Index;
    };
    typedef iterator_base<false> iterator;
    typedef iterator_base<true> const_iterator;

    explicit hash_table(MemLabel label = kMemSTL) noexcept
        : m_Slots(nullptr), m_Control(nullptr), m_BucketCount(0), m_Elements(0), m_Deleted(0), m_ShrinkPending(false),
          m_Label(label)
    {
    }
    // Starts with the given number of buckets rounded up to a power of two (at least 32), for a
    // table whose working size is known up front. Erasures may still shrink it later.
    hash_table(MemLabel label, size_t initialBuckets) : hash_table(label)
    {
        size_t n = hash_detail::kMinBuckets;
        while (n < initialBuckets && n <= SIZE_MAX / 2)
            n *= 2;
        allocate(n);
    }
    hash_table(const hash_table& other) : hash_table(other.m_Label) { copy_from(other); }
    hash_table(hash_table&& other) noexcept : hash_table(other.m_Label) { swap(other); }
    ~hash_table() { release(); }
    hash_table& operator=(const hash_table& other)
    {
        if (this != &other)
        {
            clear();
            copy_from(other);
        }
        return *this;
    }
    hash_table& operator=(hash_table&& other) noexcept
    {
        if (this != &other)
        {
            if (other.m_Label == m_Label)
            {
                release();
                swap(other);
            }
            else
            {
                clear();
                copy_from(other);
                other.release();
            }
        }
        return *this;
    }

    size_t size() const noexcept { return m_Elements - m_Deleted; }
    bool empty() const noexcept { return size() == 0; }
    size_t bucket_count() const noexcept { return m_BucketCount; }
    MemLabel get_memory_label() const noexcept { return m_Label; }
    // Whether `element` (taken from this table earlier) is still an element of it: its bucket is in
    // the current table and full. A rebuild or an erasure makes it false; the bucket may since hold
    // another key, so a caller keeping element pointers across insertions checks the key too.
    bool holds(const Value* element) const noexcept
    {
        const uintptr_t at = reinterpret_cast<uintptr_t>(element);
        const uintptr_t slots = reinterpret_cast<uintptr_t>(m_Slots);
        if (at < slots || at >= slots + m_BucketCount * sizeof(Value))
            return false;
        return m_Control[(at - slots) / sizeof(Value)] < hash_detail::kEmpty;
    }
    // Bytes held by the bucket table.
    size_t memory_footprint() const noexcept { return m_BucketCount * (sizeof(Value) + 1); }

    iterator begin() noexcept { return iterator(this, 0); }
    iterator end() noexcept { return iterator(this, m_BucketCount); }
    const_iterator begin() const noexcept { return const_iterator(this, 0); }
    const_iterator end() const noexcept { return const_iterator(this, m_BucketCount); }

    iterator find(const Key& key) noexcept { return iterator(this, find_index(key), typename iterator::at_index_t()); }
    const_iterator find(const Key& key) const noexcept
    {
        return const_iterator(this, find_index(key), typename const_iterator::at_index_t());
    }
    size_t count(const Key& key) const noexcept { return find_index(key) != m_BucketCount ? 1 : 0; }
    // Starts fetching the bucket where a look-up or insertion of `key` begins: a caller walking
    // many keys of a large table asks a few keys ahead, so that the cache misses overlap.
    void prefetch(const Key& key) const noexcept
    {
        if (m_BucketCount == 0)
            return;
        const size_t index = m_Hash(key) & (m_BucketCount - 1);
        __builtin_prefetch(m_Control + index);
        __builtin_prefetch(m_Slots + index);
    }
    bool contains(const Key& key) const noexcept { return find_index(key) != m_BucketCount; }
    // Looks up by another key type that the hash and the equality also take (a string view for
    // string keys), so that no key object is built for the look-up.
    template <typename K> iterator find_as(const K& key) noexcept
    {
        return iterator(this, find_index(key), typename iterator::at_index_t());
    }

    template <typename... Args> std::pair<iterator, bool> emplace_key(const Key& key, Args&&... args)
    {
        resize_delta(1);
        const size_t h = m_Hash(key);
        bool found;
        const size_t index = probe_for_insert(key, h, found);
        if (found)
            return std::make_pair(iterator(this, index), false);
        new (m_Slots + index) Value(std::forward<Args>(args)...);
        if (m_Control[index] == hash_detail::kDeleted)
            --m_Deleted;
        else
            ++m_Elements;
        m_Control[index] = hash_detail::ControlFromHash(h);
        return std::make_pair(iterator(this, index), true);
    }
    std::pair<iterator, bool> insert(const Value& v) { return emplace_key(KeyOf()(v), v); }
    std::pair<iterator, bool> insert(Value&& v)
    {
        const Key& key = KeyOf()(v);
        return emplace_key(key, std::move(v));
    }

    size_t erase(const Key& key)
    {
        const size_t index = find_index(key);
        if (index == m_BucketCount)
            return 0;
        erase_index(index);
        return 1;
    }
    iterator erase(const_iterator it)
    {
        erase_index(it.m_Index);
        return iterator(this, it.m_Index + 1);
    }

    void clear() noexcept
    {
        for (size_t i = 0; i < m_BucketCount; ++i)
        {
            if (m_Control[i] < hash_detail::kEmpty)
                m_Slots[i].~Value();
        }
        if (m_Control)
            memset(m_Control, hash_detail::kEmpty, m_BucketCount);
        m_Elements = 0;
        m_Deleted = 0;
        m_ShrinkPending = false;
    }
    // Frees the bucket table; the next insertion allocates the minimum again.
    void clear_dealloc() noexcept { release(); }
    // Makes room for n elements without rebuilding. Erased buckets that would force a rebuild
    // before n elements are live go now, and no shrink follows (the elements are on their way).
    void reserve(size_t n)
    {
        size_t want = hash_detail::kMinBuckets;
        while (!(n < want / 2))
            want *= 2;
        if (want > m_BucketCount)
            rebuild(want);
        else if (m_Deleted != 0 && m_Deleted + n > m_BucketCount / 2)
            rebuild(m_BucketCount);
        m_ShrinkPending = false;
    }
    void swap(hash_table& o) noexcept
    {
        std::swap(m_Slots, o.m_Slots);
        std::swap(m_Control, o.m_Control);
        std::swap(m_BucketCount, o.m_BucketCount);
        std::swap(m_Elements, o.m_Elements);
        std::swap(m_Deleted, o.m_Deleted);
        std::swap(m_ShrinkPending, o.m_ShrinkPending);
        std::swap(m_Label, o.m_Label);
    }

  protected:
    template <typename K> size_t find_index(const K& key) const noexcept
    {
        if (m_Elements == m_Deleted)
            return m_BucketCount;
        const size_t h = m_Hash(key);
        const uint8_t c = hash_detail::ControlFromHash(h);
        const size_t mask = m_BucketCount - 1;
        size_t index = h & mask;
        for (size_t step = 1;; ++step)
        {
            const uint8_t ctrl = m_Control[index];
            if (ctrl == hash_detail::kEmpty)
                return m_BucketCount;
            if (ctrl == c && m_Equal(KeyOf()(m_Slots[index]), key))
                return index;
            index = (index + step) & mask;
        }
    }

  private:
    template <typename, typename, typename, typename, typename> friend class hash_table;

    size_t probe_for_insert(const Key& key, size_t h, bool& found) const noexcept
    {
        const uint8_t c = hash_detail::ControlFromHash(h);
        const size_t mask = m_BucketCount - 1;
        size_t index = h & mask;
        size_t firstDeleted = SIZE_MAX;
        for (size_t step = 1;; ++step)
        {
            const uint8_t ctrl = m_Control[index];
            if (ctrl == hash_detail::kEmpty)
            {
                found = false;
                return firstDeleted != SIZE_MAX ? firstDeleted : index;
            }
            if (ctrl == hash_detail::kDeleted)
            {
                if (firstDeleted == SIZE_MAX)
                    firstDeleted = index;
            }
            else if (ctrl == c && m_Equal(KeyOf()(m_Slots[index]), key))
            {
                found = true;
                return index;
            }
            index = (index + step) & mask;
        }
    }

    void erase_index(size_t index) noexcept
    {
        m_Slots[index].~Value();
        m_Control[index] = hash_detail::kDeleted;
        ++m_Deleted;
        m_ShrinkPending = true;
    }

    void resize_delta(size_t delta)
    {
        if (m_ShrinkPending)
            maybe_shrink();
        if (m_BucketCount == 0)
        {
            reserve(delta);
            return;
        }
        if (m_Elements + delta <= m_BucketCount / 2)
            return;
        size_t d = hash_detail::kMinBuckets;
        while (!(m_Elements + delta < d / 2))
            d *= 2;
        if (m_BucketCount >= d)
            return;
        const size_t live = m_Elements - m_Deleted + delta;
        size_t n = hash_detail::kMinBuckets;
        while (!(live < n / 2))
            n *= 2;
        // Erased buckets filled the table: a rebuild at a size leaving under a tenth of it free
        // would come back after a few insertions (creation and destruction churning near half
        // full), so it doubles. Still above a fifth live, the table is not shrunk straight back.
        if (live > n / 5 * 2)
            n *= 2;
        rebuild(n);
    }

    void maybe_shrink()
    {
        const size_t live = m_Elements - m_Deleted;
        if (m_BucketCount > hash_detail::kMinBuckets && live < m_BucketCount / 5)
        {
            size_t n = m_BucketCount / 2;
            while (n > hash_detail::kMinBuckets && live < n / 5)
                n /= 2;
            rebuild(n);
        }
        m_ShrinkPending = false;
    }

    void rebuild(size_t n)
    {
        Value* oldSlots = m_Slots;
        uint8_t* oldControl = m_Control;
        const size_t oldCount = m_BucketCount;
        allocate(n);
        const size_t mask = n - 1;
        size_t live = 0;
        for (size_t i = 0; i < oldCount; ++i)
        {
            if (oldControl[i] >= hash_detail::kEmpty)
                continue;
            const size_t h = m_Hash(KeyOf()(oldSlots[i]));
            size_t index = h & mask;
            for (size_t step = 1; m_Control[index] != hash_detail::kEmpty; ++step)
                index = (index + step) & mask;
            new (m_Slots + index) Value(std::move(oldSlots[i]));
            oldSlots[i].~Value();
            m_Control[index] = oldControl[i];
            ++live;
        }
        m_Elements = live;
        m_Deleted = 0;
        if (oldSlots)
            FreeWithLabel(oldSlots, m_Label);
    }

    void allocate(size_t n)
    {
        const size_t slotBytes = (n * sizeof(Value) + 15) & ~size_t(15);
        void* block = MallocWithLabel(slotBytes + n, alignof(Value) > 16 ? alignof(Value) : 16, m_Label,
                                      kAllocateOptionNone, "", __LINE__);
        m_Slots = static_cast<Value*>(block);
        m_Control = static_cast<uint8_t*>(block) + slotBytes;
        memset(m_Control, hash_detail::kEmpty, n);
        m_BucketCount = n;
    }

    void release() noexcept
    {
        clear();
        if (m_Slots)
            FreeWithLabelNoExcept(m_Slots, m_Label);
        m_Slots = nullptr;
        m_Control = nullptr;
        m_BucketCount = 0;
    }

    void copy_from(const hash_table& other)
    {
        if (other.empty())
            return;
        reserve(other.size());
        for (size_t i = 0; i < other.m_BucketCount; ++i)
            if (other.m_Control[i] < hash_detail::kEmpty)
                insert(other.m_Slots[i]);
    }

  protected:
    Value* m_Slots;
    uint8_t* m_Control;
    size_t m_BucketCount;
    size_t m_Elements; // live plus deleted
    size_t m_Deleted;
    bool m_ShrinkPending;
    MemLabel m_Label;
    [[no_unique_address]] Hash m_Hash;
    [[no_unique_address]] Equal m_Equal;
};

template <typename Key, typename Value, typename Hash = core::hash<Key>, typename Equal = core::equal_to<Key>>
class hash_map : public hash_table<std::pair<Key, Value>, Key, hash_detail::MapKeyOf, Hash, Equal>
{
    typedef hash_table<std::pair<Key, Value>, Key, hash_detail::MapKeyOf, Hash, Equal> base;

  public:
    typedef Value mapped_type;
    typedef typename base::iterator iterator;
    using base::base;

    template <typename... Args> std::pair<iterator, bool> try_emplace(const Key& key, Args&&... args)
    {
        return this->emplace_key(key, std::piecewise_construct, std::forward_as_tuple(key),
                                 std::forward_as_tuple(std::forward<Args>(args)...));
    }
    std::pair<iterator, bool> emplace(const Key& key, const Value& value) { return this->emplace_key(key, key, value); }
    std::pair<iterator, bool> emplace(const Key& key, Value&& value)
    {
        return this->emplace_key(key, key, std::move(value));
    }
    std::pair<iterator, bool> insert_or_assign(const Key& key, const Value& value)
    {
        std::pair<iterator, bool> r = try_emplace(key, value);
        if (!r.second)
            r.first->second = value;
        return r;
    }
    Value& operator[](const Key& key) { return try_emplace(key).first->second; }
    using base::insert;
};

template <typename Key, typename Hash = core::hash<Key>, typename Equal = core::equal_to<Key>>
class hash_set : public hash_table<Key, Key, hash_detail::SetKeyOf, Hash, Equal>
{
    typedef hash_table<Key, Key, hash_detail::SetKeyOf, Hash, Equal> base;

  public:
    using base::base;
};
} // namespace core
