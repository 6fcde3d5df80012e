#pragma once
// A bit set of run-time size. `resize` gives the bits it adds the fill value (the network views'
// scope bits start in scope); `clear_storage` frees the storage.
#include <cstddef>
#include <cstdint>
#include <vector>

class dynamic_bitset
{
  public:
    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    bool test(size_t i) const { return i < m_Size && (m_Words[i / 64] >> (i % 64) & 1u) != 0; }
    void set(size_t i, bool value = true)
    {
        if (i >= m_Size)
            return;
        const uint64_t bit = uint64_t{1} << (i % 64);
        m_Words[i / 64] = value ? (m_Words[i / 64] | bit) : (m_Words[i / 64] & ~bit);
    }
    void reset(size_t i) { set(i, false); }
    void resize(size_t count, bool fill = false)
    {
        const size_t old = m_Size;
        m_Words.resize((count + 63) / 64, 0);
        m_Size = count;
        for (size_t i = old; i < count; ++i)
            set(i, fill);
        // Bits past the end stay clear, so a later growth starts from its fill value alone.
        if (count % 64 != 0)
            m_Words.back() &= (uint64_t{1} << (count % 64)) - 1;
    }
    // The lowest clear bit, or size() when every bit is set.
    size_t find_first_clear() const
    {
        for (size_t i = 0; i < m_Size; ++i)
            if (!test(i))
                return i;
        return m_Size;
    }
    void clear_storage()
    {
        std::vector<uint64_t>().swap(m_Words);
        m_Size = 0;
    }

  private:
    std::vector<uint64_t> m_Words;
    size_t m_Size = 0;
};
