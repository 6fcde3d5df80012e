#include "Runtime/Core/Math/PackedBitVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Appends values of a fixed width to a zeroed byte array.
class BitWriter
{
  public:
    explicit BitWriter(uint8_t* data) : m_Data(data) {}
    void Write(uint32_t value, int bits)
    {
        if (bits == 0)
            return;
        uint64_t v = bits == 32 ? value : (value & ((1u << bits) - 1u));
        int left = bits;
        while (left > 0)
        {
            const int used = static_cast<int>(m_Bit & 7);
            const int take = std::min(8 - used, left);
            m_Data[m_Bit >> 3] |= static_cast<uint8_t>((v & ((1u << take) - 1u)) << used);
            v >>= take;
            left -= take;
            m_Bit += static_cast<uint64_t>(take);
        }
    }

  private:
    uint8_t* m_Data;
    uint64_t m_Bit = 0;
};

// Reads values of a fixed width; callers check that the data holds them. A value of up to 32 bits
// spans at most five bytes: one 8-byte load where the data goes on that far, else byte by byte
// (never past the data's end).
class BitReader
{
  public:
    BitReader(const uint8_t* data, size_t size, uint64_t firstBit) : m_Data(data), m_Size(size), m_Bit(firstBit) {}
    uint32_t Read(int bits)
    {
        if (bits == 0)
            return 0;
        const uint64_t at = m_Bit >> 3;
        const int shift = static_cast<int>(m_Bit & 7);
        uint64_t v = 0;
        if (at + 8 <= m_Size)
            memcpy(&v, m_Data + at, 8);
        else
        {
            const int bytes = (shift + bits + 7) >> 3;
            for (int i = 0; i < bytes; ++i)
                v |= static_cast<uint64_t>(m_Data[at + i]) << (8 * i);
        }
        m_Bit += static_cast<uint64_t>(bits);
        return static_cast<uint32_t>((v >> shift) & ((uint64_t(1) << bits) - 1));
    }

  private:
    const uint8_t* m_Data;
    size_t m_Size;
    uint64_t m_Bit;
};

uint32_t MaxValue(int bits)
{
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}

int SignificantBits(uint32_t v)
{
    return v == 0 ? 0 : 32 - __builtin_clz(v);
}

// q = trunc(m * clamp(t, 0, 1) + 0.5) in 32-bit floats; NaN (an infinite slope) packs as 0.
uint32_t QuantizeUnit(float t, uint32_t m)
{
    if (!(t > 0.0f))
        return 0;
    if (t > 1.0f)
        t = 1.0f;
    const float q = static_cast<float>(m) * t + 0.5f;
    return q >= static_cast<float>(m) ? m : static_cast<uint32_t>(q);
}

template <typename T> void PackIntegers(PackedIntVector& v, const T* values, size_t count)
{
    uint32_t largest = 0;
    for (size_t i = 0; i < count; ++i)
        largest = std::max<uint32_t>(largest, values[i]);
    const int bits = SignificantBits(largest);
    v.m_NumItems = static_cast<uint32_t>(count);
    v.m_BitSize = static_cast<uint8_t>(bits);
    v.m_Data.clear();
    v.m_Data.resize(static_cast<size_t>(PackedByteCount(count, static_cast<uint64_t>(bits))), 0);
    BitWriter writer(v.m_Data.data());
    for (size_t i = 0; i < count; ++i)
        writer.Write(values[i], bits);
}

template <typename T> bool UnpackIntegers(const PackedIntVector& v, T* out)
{
    if (!v.IsValid())
        return false;
    BitReader reader(v.m_Data.data(), v.m_Data.size(), 0);
    for (uint32_t i = 0; i < v.m_NumItems; ++i)
        out[i] = static_cast<T>(reader.Read(v.m_BitSize));
    return true;
}
} // namespace

// ---- floats ----------------------------------------------------------------------------------------------

void PackedFloatVector::PackFloats(const float* data, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize,
                                   bool adjustBitSize)
{
    const auto item = [&](int chunk, int i)
    { return reinterpret_cast<const float*>(reinterpret_cast<const char*>(data) + chunk * chunkStride)[i]; };
    float lo = std::numeric_limits<float>::infinity();
    float hi = -std::numeric_limits<float>::infinity();
    for (int c = 0; c < chunkCount; ++c)
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            const float v = item(c, i);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    m_Range = hi - lo;
    if (adjustBitSize && m_Range > 0.0f)
        bitSize += static_cast<int>(std::ceil(std::log2(m_Range)));
    bitSize = std::min(bitSize, kMaxBitSize);
    // A range too small for the adjustment still keeps one bit, so its two ends stay apart.
    if (bitSize < 1)
        bitSize = 1;
    if (lo == hi)
        bitSize = 0;
    m_Start = lo;
    m_BitSize = static_cast<uint8_t>(bitSize);
    m_NumItems = static_cast<uint32_t>(itemsPerChunk * chunkCount);
    m_Data.clear();
    m_Data.resize(static_cast<size_t>(PackedByteCount(m_NumItems, static_cast<uint64_t>(bitSize))), 0);
    if (bitSize == 0)
        return;
    const uint32_t m = MaxValue(bitSize);
    const float scale = 1.0f / m_Range;
    BitWriter writer(m_Data.data());
    for (int c = 0; c < chunkCount; ++c)
        for (int i = 0; i < itemsPerChunk; ++i)
            writer.Write(QuantizeUnit((item(c, i) - lo) * scale, m), bitSize);
}

bool PackedFloatVector::UnpackFloats(float* out, int itemsPerChunk, int chunkStride, int first, int chunkCount) const
{
    if (!IsValid() || itemsPerChunk <= 0 || first < 0)
        return false;
    if (chunkCount < 0)
        chunkCount = static_cast<int>(m_NumItems / static_cast<uint32_t>(itemsPerChunk));
    if (static_cast<uint64_t>(first) + static_cast<uint64_t>(chunkCount) * static_cast<uint64_t>(itemsPerChunk) >
        m_NumItems)
        return false;
    const double scale = m_BitSize == 0 ? m_Range : m_Range / static_cast<double>(MaxValue(m_BitSize));
    BitReader reader(m_Data.data(), m_Data.size(), static_cast<uint64_t>(first) * m_BitSize);
    for (int c = 0; c < chunkCount; ++c)
    {
        float* chunk = reinterpret_cast<float*>(reinterpret_cast<char*>(out) + c * chunkStride);
        for (int i = 0; i < itemsPerChunk; ++i)
            chunk[i] = static_cast<float>(scale * reader.Read(m_BitSize) + m_Start);
    }
    return true;
}

bool PackedFloatVector::IsValid() const
{
    return m_BitSize <= kMaxBitSize && m_Data.size() >= PackedByteCount(m_NumItems, m_BitSize);
}

// ---- integers --------------------------------------------------------------------------------------------

void PackedIntVector::PackInts(const uint32_t* values, size_t count)
{
    PackIntegers(*this, values, count);
}

void PackedIntVector::PackInts(const uint16_t* values, size_t count)
{
    PackIntegers(*this, values, count);
}

bool PackedIntVector::UnpackInts(uint32_t* out) const
{
    return UnpackIntegers(*this, out);
}

bool PackedIntVector::UnpackInts(uint16_t* out) const
{
    return UnpackIntegers(*this, out);
}

bool PackedIntVector::IsValid() const
{
    return m_BitSize <= kMaxBitSize && m_Data.size() >= PackedByteCount(m_NumItems, m_BitSize);
}

// ---- quaternions -----------------------------------------------------------------------------------------

namespace
{
int KeptBits(int component, int dropped)
{
    return component == ((dropped + 1) & 3) ? 9 : 10;
}
} // namespace

void PackedQuatVector::PackQuats(const Quaternionf* values, size_t count)
{
    m_NumItems = static_cast<uint32_t>(count);
    m_Data.clear();
    m_Data.resize(count * 4, 0);
    BitWriter writer(m_Data.data());
    for (size_t k = 0; k < count; ++k)
    {
        const Quaternionf& q = values[k];
        // Ties keep the earlier component.
        int dropped = 0;
        for (int c = 1; c < 4; ++c)
            if (std::fabs(q[c]) > std::fabs(q[dropped]))
                dropped = c;
        writer.Write(static_cast<uint32_t>(dropped) | (q[dropped] < 0.0f ? 4u : 0u), 3);
        for (int c = 0; c < 4; ++c)
        {
            if (c == dropped)
                continue;
            const int bits = KeptBits(c, dropped);
            const uint32_t m = MaxValue(bits);
            float t = (q[c] + 1.0f) * 0.5f;
            t = t > 0.0f ? std::min(t, 1.0f) : 0.0f;
            writer.Write(static_cast<uint32_t>(static_cast<float>(m) * t), bits);
        }
    }
}

bool PackedQuatVector::UnpackQuats(Quaternionf* out) const
{
    // q / (m / 2) for the 9- and 10-bit components.
    static const double kInverseHalf9 = 2.0 / 511.0;
    static const double kInverseHalf10 = 2.0 / 1023.0;
    if (!IsValid())
        return false;
    BitReader reader(m_Data.data(), m_Data.size(), 0);
    for (uint32_t k = 0; k < m_NumItems; ++k)
    {
        const uint32_t code = reader.Read(3);
        const int dropped = static_cast<int>(code & 3);
        Quaternionf q;
        float sum = 0.0f;
        for (int c = 0; c < 4; ++c)
        {
            if (c == dropped)
                continue;
            const int bits = KeptBits(c, dropped);
            q[c] = static_cast<float>(reader.Read(bits) * (bits == 9 ? kInverseHalf9 : kInverseHalf10) - 1.0);
            sum += q[c] * q[c];
        }
        // Stored components need not come from a unit quaternion: the rest is never negative.
        const float rest = std::sqrt(std::max(0.0f, 1.0f - sum));
        q[dropped] = (code & 4) ? -rest : rest;
        out[k] = q;
    }
    return true;
}

bool PackedQuatVector::IsValid() const
{
    return m_Data.size() >= static_cast<uint64_t>(m_NumItems) * 4;
}
