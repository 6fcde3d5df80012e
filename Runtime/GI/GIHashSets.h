#pragma once
// The GI runtime's containers keyed by 128-bit hashes: sets that sort and drop duplicates on the
// next read and cache a combined hash of their keys (two sets compare in one step), their
// difference as two key lists, ordered maps and a sorted vector without duplicates. A key orders
// by its bytes 0-7 read as one little-endian unsigned integer, then by bytes 8-15. Main thread only.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Hashes/Hashes.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>

using Hash128 = SerializedHash128;

inline uint64_t Hash128Word(const Hash128& h, int word)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | h.bytes[word * 8 + i];
    return v;
}

inline Hash128 MakeHash128(uint64_t first, uint64_t second)
{
    Hash128 h;
    for (int i = 0; i < 8; ++i)
    {
        h.bytes[i] = static_cast<uint8_t>(first >> (8 * i));
        h.bytes[8 + i] = static_cast<uint8_t>(second >> (8 * i));
    }
    return h;
}

inline bool Hash128Less(const Hash128& a, const Hash128& b)
{
    const uint64_t a0 = Hash128Word(a, 0), b0 = Hash128Word(b, 0);
    return a0 != b0 ? a0 < b0 : Hash128Word(a, 1) < Hash128Word(b, 1);
}

inline bool IsZeroHash(const Hash128& h)
{
    for (uint8_t b : h.bytes)
        if (b != 0)
            return false;
    return true;
}

struct Hash128Compare
{
    bool operator()(const Hash128& a, const Hash128& b) const { return Hash128Less(a, b); }
};

// A set item's key: the item itself, or its `key` field.
inline const Hash128& HashSetKey(const Hash128& item)
{
    return item;
}
template <typename Item> const Hash128& HashSetKey(const Item& item)
{
    return item.key;
}

// {key, GUID}: the runtime manager's system and probe-set sets.
struct HashWithGuid
{
    Hash128 key;
    Hash128 guid;
};
// {key, instance ID}: the light set.
struct HashWithInstanceID
{
    Hash128 key;
    int32_t instanceID = 0;
};

template <typename Item> class GIHashSet
{
  public:
    explicit GIHashSet(MemLabel label = kMemDefault) : m_Elements(label) {}

    void Add(const Item& item)
    {
        m_Elements.push_back(item);
        Touch();
    }
    void Assign(const dynamic_array<Hash128>& keys)
    {
        m_Elements.clear();
        m_Elements.reserve(keys.size());
        for (const Hash128& key : keys)
            m_Elements.push_back(Item{key});
        Touch();
    }
    void EnsureSorted()
    {
        if (m_NeedsSort && m_Elements.size() >= 2)
        {
            std::sort(m_Elements.begin(), m_Elements.end(),
                      [](const Item& a, const Item& b) { return Hash128Less(HashSetKey(a), HashSetKey(b)); });
            size_t out = 1;
            for (size_t i = 1; i < m_Elements.size(); ++i)
                if (!(HashSetKey(m_Elements[i]) == HashSetKey(m_Elements[out - 1])))
                    m_Elements[out++] = m_Elements[i];
            m_Elements.resize_uninitialized(out);
        }
        m_NeedsSort = false;
    }
    const Item* Find(const Hash128& key)
    {
        EnsureSorted();
        const Item* it =
            std::lower_bound(m_Elements.begin(), m_Elements.end(), key,
                             [](const Item& a, const Hash128& k) { return Hash128Less(HashSetKey(a), k); });
        return it != m_Elements.end() && HashSetKey(*it) == key ? it : end();
    }
    bool Contains(const Hash128& key) { return Find(key) != end(); }
    bool Erase(const Hash128& key)
    {
        const Item* found = Find(key);
        if (found == end())
            return false;
        Item* at = m_Elements.begin() + (found - m_Elements.begin());
        *at = m_Elements.back();
        m_Elements.pop_back();
        Touch();
        return true;
    }
    void Clear()
    {
        m_Elements.clear_dealloc();
        Touch();
    }
    Hash128 CombinedHash()
    {
        if (m_HashStale)
        {
            EnsureSorted();
            uint64_t h1 = 0, h2 = 0;
            for (const Item& item : m_Elements)
                SpookyHash::Hash128(HashSetKey(item).bytes, 16, &h1, &h2);
            m_Combined = MakeHash128(h1, h2);
            m_HashStale = false;
        }
        return m_Combined;
    }

    // Sorted reads.
    const Item* begin()
    {
        EnsureSorted();
        return m_Elements.begin();
    }
    const Item* end()
    {
        EnsureSorted();
        return m_Elements.begin() + m_Elements.size();
    }
    size_t size()
    {
        EnsureSorted();
        return m_Elements.size();
    }
    bool empty() const { return m_Elements.empty(); }
    // The elements in their present order (unsorted after Add).
    const dynamic_array<Item>& RawElements() const { return m_Elements; }

  private:
    void Touch()
    {
        m_NeedsSort = true;
        m_HashStale = true;
    }
    dynamic_array<Item> m_Elements;
    bool m_NeedsSort = false;
    Hash128 m_Combined;
    bool m_HashStale = false;
};

template <typename A, typename B> bool EqualContent(GIHashSet<A>& a, GIHashSet<B>& b)
{
    return a.CombinedHash() == b.CombinedHash();
}

// Keys to add (in requested only) and items to remove (in current only).
template <typename Item> struct GIHashSetDifference
{
    dynamic_array<Hash128> toAdd{kMemTempAlloc};
    dynamic_array<Item> toRemove{kMemTempAlloc};
};

template <typename Item, typename Requested>
size_t Difference(GIHashSet<Item>& current, GIHashSet<Requested>& requested, GIHashSetDifference<Item>& out)
{
    if (current.CombinedHash() == requested.CombinedHash())
        return 0;
    const Item* c = current.begin();
    const Item* ce = current.end();
    const Requested* r = requested.begin();
    const Requested* re = requested.end();
    const size_t before = out.toAdd.size() + out.toRemove.size();
    while (c != ce || r != re)
    {
        if (r == re || (c != ce && Hash128Less(HashSetKey(*c), HashSetKey(*r))))
            out.toRemove.push_back(*c++);
        else if (c == ce || Hash128Less(HashSetKey(*r), HashSetKey(*c)))
            out.toAdd.push_back(HashSetKey(*r++));
        else
        {
            ++c;
            ++r;
        }
    }
    return out.toAdd.size() + out.toRemove.size() - before;
}

// Moves every element of the source into the target.
template <typename Item> void AppendAll(GIHashSet<Item>& target, GIHashSet<Item>& source)
{
    for (const Item* it = source.begin(); it != source.end(); ++it)
        target.Add(*it);
    source.Clear();
}

// An ordered map; inserting a present key keeps the existing node and reports false.
template <typename Value> class GIHashMap
{
  public:
    using Map = std::map<Hash128, Value, Hash128Compare>;
    using iterator = typename Map::iterator;

    Value* Find(const Hash128& key)
    {
        auto it = m_Map.find(key);
        return it != m_Map.end() ? &it->second : nullptr;
    }
    std::pair<iterator, bool> InsertUnique(const Hash128& key, const Value& value) { return m_Map.emplace(key, value); }
    bool Erase(const Hash128& key) { return m_Map.erase(key) != 0; }
    void Destroy() { m_Map.clear(); }
    size_t size() const { return m_Map.size(); }
    bool empty() const { return m_Map.empty(); }
    iterator begin() { return m_Map.begin(); }
    iterator end() { return m_Map.end(); }
    iterator erase(iterator it) { return m_Map.erase(it); }

  private:
    Map m_Map;
};

// Ascending, without duplicates; label "GI", 16-byte aligned, capacity doubling.
class SortedHashVector
{
  public:
    std::pair<size_t, bool> InsertUnique(const Hash128& key)
    {
        const Hash128* it = std::lower_bound(m_Keys.begin(), m_Keys.end(), key, Hash128Less);
        const size_t at = static_cast<size_t>(it - m_Keys.begin());
        if (it != m_Keys.end() && *it == key)
            return {at, false};
        m_Keys.insert(m_Keys.begin() + at, key);
        return {at, true};
    }
    size_t size() const { return m_Keys.size(); }
    const Hash128& operator[](size_t i) const { return m_Keys[i]; }

  private:
    dynamic_array<Hash128, 16> m_Keys{kMemGI};
};
