#pragma once
// The kit's bit stream: bits packed most significant first within each byte, byte-exact with what
// the engine's messages lay out. Values written with Write go out in the host's byte order (as they
// lie in memory); WriteNetworkOrder swaps multi-byte values to big-endian first and
// ReadNetworkOrder swaps back.
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace RakNet
{
// Values written whole: numbers but bool (a bool is one bit).
template <typename T>
concept StreamValue = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;

class BitStream
{
  public:
    BitStream() = default;
    // A stream holding a copy of `length` bytes, read from the start.
    BitStream(const uint8_t* data, uint32_t length);

    // Empties the stream (the storage is kept for reuse).
    void Reset();
    void ResetReadPointer() { m_ReadOffset = 0; }
    void ResetWritePointer() { m_BitsUsed = 0; }

    void Write0() { WriteBit(false); }
    void Write1() { WriteBit(true); }
    void Write(bool value) { WriteBit(value); }
    // `bitCount` bits from `input`: whole bytes first, then the rest of the next byte; with
    // `rightAligned` those are its low bits, otherwise its high bits.
    void WriteBits(const uint8_t* input, uint32_t bitCount, bool rightAligned = true);
    void WriteBytes(const void* input, uint32_t byteCount)
    {
        WriteBits(static_cast<const uint8_t*>(input), byteCount * 8);
    }
    // Another stream's written bits.
    void Write(const BitStream& other) { WriteBits(other.GetData(), other.GetNumberOfBitsUsed(), false); }

    template <StreamValue T> void Write(T value) { WriteBytes(&value, sizeof(T)); }
    template <StreamValue T> void WriteNetworkOrder(T value)
    {
        if constexpr (sizeof(T) == 4)
        {
            uint32_t word = 0;
            std::memcpy(&word, &value, 4);
            WriteWord32(word);
        }
        else
        {
            uint8_t bytes[sizeof(T)];
            std::memcpy(bytes, &value, sizeof(T));
            SwapToNetwork(bytes, sizeof(T));
            WriteBytes(bytes, sizeof(T));
        }
    }

    // False, with nothing read and the output untouched, when fewer bits are left.
    bool ReadBit(bool& out);
    bool Read(bool& out) { return ReadBit(out); }
    bool ReadBits(uint8_t* output, uint32_t bitCount, bool alignRight = true);
    bool ReadBytes(void* output, uint32_t byteCount) { return ReadBits(static_cast<uint8_t*>(output), byteCount * 8); }
    template <StreamValue T> bool Read(T& out) { return ReadBytes(&out, sizeof(T)); }
    template <StreamValue T> bool ReadNetworkOrder(T& out)
    {
        uint8_t bytes[sizeof(T)];
        if (!ReadBytes(bytes, sizeof(T)))
            return false;
        SwapToNetwork(bytes, sizeof(T));
        std::memcpy(&out, bytes, sizeof(T));
        return true;
    }
    // Skips bits; false (nothing skipped) past the end.
    bool IgnoreBits(uint32_t bitCount);
    bool IgnoreBytes(uint32_t byteCount) { return IgnoreBits(byteCount * 8); }

    // Raw writing for hot loops: room for `maxBits` more bits from GetNumberOfBitsUsed() on, written
    // with PutBit and PutWord32 at a bit position the caller keeps, then CommitBits.
    uint8_t* PrepareBits(uint32_t maxBits)
    {
        // Inline when the room is there already (the usual case of a reused stream).
        if ((static_cast<size_t>(m_BitsUsed) + maxBits + 15) / 8 > m_Data.size())
            Reserve(maxBits + 8);
        return m_Data.data();
    }
    void CommitBits(uint32_t bitsUsed) { m_BitsUsed = bitsUsed; }
    static void PutBit(uint8_t* data, uint32_t& at, bool value)
    {
        uint8_t& byte = data[at >> 3];
        const uint8_t mask = static_cast<uint8_t>(0x80u >> (at & 7));
        byte = value ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
        ++at;
    }
    static void PutWord32(uint8_t* data, uint32_t& at, uint32_t word)
    {
        uint8_t* out = data + (at >> 3);
        const uint32_t shift = at & 7;
        // The bits already written in the first byte stay; everything after them is replaced.
        const uint64_t kept = static_cast<uint64_t>(out[0] & (0xFF00u >> shift)) << 32;
        const uint64_t bits = kept | (static_cast<uint64_t>(word) << (8 - shift));
        for (int i = 0; i < 5; ++i)
            out[i] = static_cast<uint8_t>(bits >> (32 - 8 * i));
        at += 32;
    }

    const uint8_t* GetData() const { return m_Data.data(); }
    uint32_t GetNumberOfBitsUsed() const { return m_BitsUsed; }
    uint32_t GetNumberOfBytesUsed() const { return (m_BitsUsed + 7) / 8; }
    uint32_t GetReadOffset() const { return m_ReadOffset; }
    void SetReadOffset(uint32_t bit) { m_ReadOffset = bit < m_BitsUsed ? bit : m_BitsUsed; }
    uint32_t GetNumberOfUnreadBits() const { return m_BitsUsed - m_ReadOffset; }

  private:
    static void SwapToNetwork(uint8_t* bytes, size_t size)
    {
        if constexpr (std::endian::native == std::endian::little)
            for (size_t i = 0; i < size / 2; ++i)
            {
                const uint8_t t = bytes[i];
                bytes[i] = bytes[size - 1 - i];
                bytes[size - 1 - i] = t;
            }
    }
    void WriteBit(bool value)
    {
        if ((m_BitsUsed >> 3) >= m_Data.size())
            Reserve(1);
        PutBit(m_Data.data(), m_BitsUsed, value);
    }
    // 32 bits, most significant first, at any bit offset (the state stream's floats and ints).
    void WriteWord32(uint32_t word)
    {
        if ((m_BitsUsed >> 3) + 5 > m_Data.size())
            Reserve(40);
        PutWord32(m_Data.data(), m_BitsUsed, word);
    }
    // Room for `bitCount` more bits.
    void Reserve(uint32_t bitCount);

    std::vector<uint8_t> m_Data;
    uint32_t m_BitsUsed = 0;
    uint32_t m_ReadOffset = 0;
};
} // namespace RakNet
