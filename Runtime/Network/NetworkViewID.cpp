/*
 * Turns view IDs into text, and to and from a packed bit form whose first two or three bits tell
 * the reader which fields follow. The writer takes a 16-bit form when the fields fit and a 32-bit
 * one otherwise. The reader decodes the same prefixes, so widths and field order must change on
 * both sides together. An allocated ID's level prefix is not sent and reads back as 0.
 */
#include "Runtime/Network/NetworkViewID.h"

#include "Platform/RakNet/BitStream.h"

#include <cstdio>

core::string NetworkViewID::ToString() const
{
    char text[128];
    if (type == kScene)
        std::snprintf(text, sizeof text, "SceneID: %u Level Prefix: %u", id, levelPrefix);
    else
        std::snprintf(text, sizeof text, "AllocatedID: %u", id);
    return core::string(text);
}

namespace
{
// A raw field of `bits` bits from the value as it lies in memory (little-endian host).
void WriteField(RakNet::BitStream& stream, uint32_t value, uint32_t bits)
{
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    // Right alignment takes a partial last byte from its low bits: 1000 in 10 bits is the byte E8
    // whole, then the low two bits of 03.
    stream.WriteBits(bytes, bits, true);
}

uint32_t ReadField(RakNet::BitStream& stream, uint32_t bits)
{
    // Zeroed because a short field fills only some of the bytes, while all four go into the
    // result.
    uint8_t bytes[4] = {};
    stream.ReadBits(bytes, bits, true);
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}
} // namespace

bool WritePackedViewID(RakNet::BitStream& stream, const NetworkViewID& v)
{
    if (v.type == NetworkViewID::kScene)
    {
        if (v.id < 1024 && v.levelPrefix <= 15)
        {
            stream.Write0(), stream.Write0();
            WriteField(stream, v.levelPrefix, 4);
            WriteField(stream, v.id, 10);
            return true;
        }
        if (v.id > 16383 || v.levelPrefix > 32767)
            return false;
        // Scene ID 1024 with prefix 0 lands here: 3 + 15 + 14 = 32 bits.
        stream.Write1(), stream.Write0(), stream.Write0();
        WriteField(stream, v.levelPrefix, 15);
        WriteField(stream, v.id, 14);
        return true;
    }
    if (v.id <= 16383)
    {
        stream.Write0(), stream.Write1();
        WriteField(stream, v.id, 14);
        return true;
    }
    if (v.id > 536870911)
        return false;
    stream.Write1(), stream.Write0(), stream.Write1();
    WriteField(stream, v.id, 29);
    return true;
}

bool ReadPackedViewID(RakNet::BitStream& stream, NetworkViewID& v)
{
    v = NetworkViewID();
    // The short forms take exactly 16 bits, so this one test covers every read of the short
    // branch.
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    bool longForm = false;
    bool allocated = false;
    stream.ReadBit(longForm);
    if (!longForm)
    {
        stream.ReadBit(allocated);
        if (allocated)
            v.id = ReadField(stream, 14);
        else
        {
            v.type = NetworkViewID::kScene;
            v.levelPrefix = ReadField(stream, 4);
            v.id = ReadField(stream, 10);
        }
        return true;
    }
    bool second = false;
    stream.ReadBit(second);
    // Two bits are consumed by now; the third prefix bit and 29 bits of fields must remain.
    if (second || stream.GetNumberOfUnreadBits() < 30)
        return false;
    stream.ReadBit(allocated);
    if (allocated)
        v.id = ReadField(stream, 29);
    else
    {
        v.type = NetworkViewID::kScene;
        v.levelPrefix = ReadField(stream, 15);
        v.id = ReadField(stream, 14);
    }
    return true;
}
