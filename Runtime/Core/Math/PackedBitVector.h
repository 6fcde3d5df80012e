#pragma once
// Packed bit vectors: arrays of values stored in a fixed number of bits each, least significant bit
// first (item k takes stream bits k*b .. k*b+b-1; stream bit j is bit j%8 of byte j/8). Compressed
// meshes and compressed rotation curves store their data in them; the stored forms are in
// Runtime/Serialization/PackedBitVectorTransfers.h.
//
// The vectors come from files: every Unpack checks the bit size and that the data holds every item
// first, and writes nothing when it does not (IsValid).
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Quaternion.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The stream bits from `bit` on, in the low bits (zeros past the data's end): an item of up to 57
// bits starting there is whole. Never reads past `size` bytes.
inline uint64_t LoadPackedBits(const uint8_t* data, size_t size, uint64_t bit)
{
    const uint64_t at = bit >> 3;
    uint64_t v = 0;
    if (at + 8 <= size)
        std::memcpy(&v, data + at, 8);
    else
        for (uint64_t i = at; i < size; ++i)
            v |= static_cast<uint64_t>(data[i]) << (8 * (i - at));
    return v >> (bit & 7);
}

// Floats quantised over [start, start + range].
struct PackedFloatVector
{
    static constexpr int kMaxBitSize = 24;

    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    uint8_t m_BitSize = 0;
    dynamic_array<uint8_t> m_Data = dynamic_array<uint8_t>(kMemDynamicArray);

    // Packs itemsPerChunk floats from each of chunkCount chunks (chunk i at data + i * chunkStride
    // bytes). With adjustBitSize the bit size grows by ceil(log2(range)).
    void PackFloats(const float* data, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize,
                    bool adjustBitSize);
    // Unpacks chunkCount chunks (-1: all the items) starting at item `first`; false, with nothing
    // written, when the vector is invalid or the asked items lie outside it.
    bool UnpackFloats(float* out, int itemsPerChunk, int chunkStride, int first = 0, int chunkCount = -1) const;
    bool IsValid() const;
};

// Decodes a valid vector range by range (items of 8 or 16 bits convert straight from their bytes; a
// vector of few other bits that decodes many items converts each possible value once, into a
// table). UnpackFloats is one Decode; callers that decode a vector in pieces keep one decoder. The
// caller checks validity and that the items lie inside the vector.
class PackedFloatDecoder
{
  public:
    // kWidest converts with the widest vector operations the processor has (AVX), kBaseline with
    // those of every x86-64 processor; both give the same bits.
    enum class Width
    {
        kWidest,
        kBaseline
    };
    PackedFloatDecoder(const PackedFloatVector& vector, size_t itemsToDecode, Width width = Width::kWidest);
    bool UsesWideVectors() const { return m_Wide; }
    // Item q decodes to float(Scale() * q + Start()), computed in doubles.
    double Scale() const { return m_Scale; }
    double Start() const { return m_Start; }
    // chunkCount chunks of itemsPerChunk items from item `first`, chunk i at out + i * chunkStride bytes.
    void Decode(float* out, int itemsPerChunk, int chunkStride, uint64_t first, size_t chunkCount) const;

    // Bytes of four-item chunks: each possible value converted once to a float and then by
    // `convert`. False (nothing prepared) when too few items are decoded for a table to pay or
    // a chunk does not fit one load; the caller then decodes floats.
    bool PrepareBytes(uint8_t (*convert)(float));
    // After PrepareBytes: chunk i's four bytes at out + i * chunkStride, item `first` on.
    void DecodeBytes(uint8_t* out, int chunkStride, uint64_t first, size_t chunkCount) const;

  private:
    void BuildTable();
    // Items of 8 or 16 bits, converted straight from their bytes.
    void DecodeItems(float* out, uint64_t first, size_t count) const;

    const PackedFloatVector& m_Vector;
    bool m_Wide = false;
    bool m_Aligned = false;
    bool m_TablePays = false;
    double m_Scale = 0.0;
    double m_Start = 0.0;
    dynamic_array<float> m_Table = dynamic_array<float>(kMemTempAlloc);
    dynamic_array<uint8_t> m_Bytes = dynamic_array<uint8_t>(kMemTempAlloc);
    // The single items' bytes of a table of up to 64 entries (the rest zero), for in-register lookups.
    uint8_t m_ItemBytes[64] = {};
};

// Unsigned integers of up to 32 bits.
struct PackedIntVector
{
    static constexpr int kMaxBitSize = 32;

    uint32_t m_NumItems = 0;
    uint8_t m_BitSize = 0;
    dynamic_array<uint8_t> m_Data = dynamic_array<uint8_t>(kMemDynamicArray);

    void PackInts(const uint32_t* values, size_t count);
    void PackInts(const uint16_t* values, size_t count);
    // m_NumItems values; false, with nothing written, when the vector is invalid.
    bool UnpackInts(uint32_t* out) const;
    bool UnpackInts(uint16_t* out) const;
    // Items [first, first + count); false, with nothing written, outside the vector or when invalid.
    bool UnpackInts(uint32_t* out, uint64_t first, uint64_t count) const;
    bool IsValid() const;
};

// Unit quaternions in 32 bits each: 3 bits name the dropped (largest) component and its sign, the
// one after it is kept in 9 bits and the other two in 10.
struct PackedQuatVector
{
    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data = dynamic_array<uint8_t>(kMemDynamicArray);

    void PackQuats(const Quaternionf* values, size_t count);
    bool UnpackQuats(Quaternionf* out) const;
    bool IsValid() const;
};

// Bytes needed by `items` values of `bits` bits (64-bit: stored counts may be anything).
inline uint64_t PackedByteCount(uint64_t items, uint64_t bits)
{
    return (items * bits + 7) / 8;
}
