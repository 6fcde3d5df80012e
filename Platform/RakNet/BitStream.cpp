#include "Platform/RakNet/BitStream.h"

namespace RakNet
{
BitStream::BitStream(const uint8_t* data, uint32_t length)
{
    m_Data.assign(data, data + length);
    m_BitsUsed = length * 8;
}

void BitStream::Reset()
{
    m_BitsUsed = 0;
    m_ReadOffset = 0;
}

void BitStream::Reserve(uint32_t bitCount)
{
    const size_t bytes = (static_cast<size_t>(m_BitsUsed) + bitCount + 7) / 8;
    if (bytes > m_Data.size())
        m_Data.resize(bytes < m_Data.size() * 2 ? m_Data.size() * 2 : bytes);
}

void BitStream::WriteBits(const uint8_t* input, uint32_t bitCount, bool rightAligned)
{
    if (bitCount == 0)
        return;
    Reserve(bitCount);
    const uint32_t shift = m_BitsUsed % 8;
    uint8_t* out = m_Data.data() + m_BitsUsed / 8;
    if (shift == 0 && bitCount % 8 == 0)
    {
        std::memcpy(out, input, bitCount / 8);
        m_BitsUsed += bitCount;
        return;
    }
    for (uint32_t left = bitCount; left > 0;)
    {
        const uint32_t take = left < 8 ? left : 8;
        // The bits to write, at the top of the byte.
        uint8_t bits = *input++;
        if (take < 8 && rightAligned)
            bits = static_cast<uint8_t>(bits << (8 - take));
        bits = static_cast<uint8_t>(bits & (0xFFu << (8 - take)));
        // Keep the bits already written in the current byte; anything after them is stale.
        *out = static_cast<uint8_t>((*out & (0xFFu << (8 - shift))) | (bits >> shift));
        if (shift + take > 8)
            out[1] = static_cast<uint8_t>(bits << (8 - shift));
        if (shift + take >= 8)
            ++out;
        m_BitsUsed += take;
        left -= take;
    }
}

bool BitStream::ReadBit(bool& out)
{
    if (m_ReadOffset >= m_BitsUsed)
        return false;
    out = (m_Data[m_ReadOffset / 8] & (0x80u >> (m_ReadOffset % 8))) != 0;
    ++m_ReadOffset;
    return true;
}

bool BitStream::ReadBits(uint8_t* output, uint32_t bitCount, bool alignRight)
{
    if (bitCount > GetNumberOfUnreadBits())
        return false;
    // Nothing to copy (an empty block's buffer may be null, which memcpy may not be given).
    if (bitCount == 0)
        return true;
    const uint32_t shift = m_ReadOffset % 8;
    const uint8_t* in = m_Data.data() + m_ReadOffset / 8;
    if (shift == 0 && bitCount % 8 == 0)
    {
        std::memcpy(output, in, bitCount / 8);
        m_ReadOffset += bitCount;
        return true;
    }
    for (uint32_t left = bitCount; left > 0;)
    {
        const uint32_t take = left < 8 ? left : 8;
        uint8_t bits = static_cast<uint8_t>(in[0] << shift);
        if (shift + take > 8)
            bits = static_cast<uint8_t>(bits | (in[1] >> (8 - shift)));
        bits = static_cast<uint8_t>(bits & (0xFFu << (8 - take)));
        if (take < 8 && alignRight)
            bits = static_cast<uint8_t>(bits >> (8 - take));
        *output++ = bits;
        if (shift + take >= 8)
            ++in;
        m_ReadOffset += take;
        left -= take;
    }
    return true;
}

bool BitStream::IgnoreBits(uint32_t bitCount)
{
    if (bitCount > GetNumberOfUnreadBits())
        return false;
    m_ReadOffset += bitCount;
    return true;
}
} // namespace RakNet
