/*
 * Keeps unique keys in ascending order in one contiguous array, so a lookup takes logarithmic time
 * while insert and erase shift the pairs behind the position. find and insert start from
 * lower_bound, and keys are compared with < alone. Iterators give write access to the keys, but
 * changing one in place would break the order the search relies on.
 */
#pragma once
// A map kept as a vector of pairs sorted by key; find is a binary search.
#include "Runtime/Core/Containers/DynamicArray.h"

#include <algorithm>
#include <utility>

template <typename Key, typename Value> class vector_map
{
  public:
    typedef std::pair<Key, Value> value_type;
    typedef value_type* iterator;
    typedef const value_type* const_iterator;

    explicit vector_map(MemLabel label = kMemDynamicArray) : m_Pairs(label) {}

    iterator begin() { return m_Pairs.begin(); }
    iterator end() { return m_Pairs.end(); }
    const_iterator begin() const { return m_Pairs.begin(); }
    const_iterator end() const { return m_Pairs.end(); }
    size_t size() const { return m_Pairs.size(); }
    bool empty() const { return m_Pairs.empty(); }

    iterator lower_bound(const Key& key)
    {
        return std::lower_bound(m_Pairs.begin(), m_Pairs.end(), key,
                                [](const value_type& p, const Key& k) { return p.first < k; });
    }
    const_iterator lower_bound(const Key& key) const
    {
        return std::lower_bound(m_Pairs.begin(), m_Pairs.end(), key,
                                [](const value_type& p, const Key& k) { return p.first < k; });
    }
    iterator find(const Key& key)
    {
        iterator it = lower_bound(key);
        // lower_bound may land on a larger key: with keys 2, 5 and 9, find(6) reaches 9, and 6 < 9
        // turns that into end().
        return (it != end() && !(key < it->first)) ? it : end();
    }
    const_iterator find(const Key& key) const
    {
        const_iterator it = lower_bound(key);
        return (it != end() && !(key < it->first)) ? it : end();
    }
    std::pair<iterator, bool> insert(const value_type& v)
    {
        iterator it = lower_bound(v.first);
        // An existing key keeps its value; the caller gets its position and false.
        if (it != end() && !(v.first < it->first))
            return std::make_pair(it, false);
        // Saved as an offset because inserting may move the storage and leave the iterator
        // dangling.
        const size_t index = static_cast<size_t>(it - begin());
        m_Pairs.insert(it, v);
        return std::make_pair(begin() + index, true);
    }
    // A missing key is added with a default Value, so even a read through this can grow the map.
    Value& operator[](const Key& key) { return insert(value_type(key, Value())).first->second; }
    size_t erase(const Key& key)
    {
        iterator it = find(key);
        if (it == end())
            return 0;
        m_Pairs.erase(it);
        return 1;
    }
    void clear() { m_Pairs.clear(); }
    void reserve(size_t n) { m_Pairs.reserve(n); }

  private:
    dynamic_array<value_type> m_Pairs;
};
