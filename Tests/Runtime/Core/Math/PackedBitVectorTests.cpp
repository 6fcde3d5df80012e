/*
 * Checks the packed vectors that store integers, floats and quaternions as tightly joined bit
 * fields. The first tests pack small inputs and compare sizes, bytes and decoded values with
 * hand-worked results. The later ones fill the stored form with random bytes and compare the fast
 * decoders with slow reference functions that read one bit at a time, over many bit sizes, strides
 * and starting points. Output buffers carry marker values in gaps and past the end, so a stray
 * write shows up. Data is cut to the exact byte count, which puts the last items at the very end
 * of the buffer.
 */
#include "Runtime/Core/Math/PackedBitVector.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

TEST(PackedBitVector, IntegersTakeTheSignificantBitsOfTheLargestValue)
{
    struct Case
    {
        std::vector<uint32_t> values;
        int bits;
    };
    // The width is the position of the highest set bit in the largest value: 256 is bit 8 and
    // needs 9 bits. An empty list and a list of zeros both need none.
    const Case cases[] = {{{}, 0}, {{0, 0}, 0}, {{1}, 1}, {{2, 3}, 2}, {{256, 1}, 9}, {{0xFFFFFFFFu, 7}, 32}};
    for (const Case& c : cases)
    {
        PackedIntVector v;
        v.PackInts(c.values.data(), c.values.size());
        EXPECT_EQ(v.m_BitSize, c.bits);
        EXPECT_EQ(v.m_NumItems, c.values.size());
        // The total is rounded up to whole bytes: two items of 9 bits are 18 bits and take 3
        // bytes.
        EXPECT_EQ(v.m_Data.size(), (c.values.size() * c.bits + 7) / 8);
        // Filled with a value that occurs in none of the cases, so zeros decoded from 0-bit items
        // must really have been written.
        std::vector<uint32_t> out(c.values.size(), 12345);
        ASSERT_TRUE(v.UnpackInts(out.data()));
        EXPECT_EQ(out, c.values);
    }
}

TEST(PackedBitVector, BitsGoLeastSignificantFirstAcrossBytes)
{
    // 3-bit items 5, 1, 7: 101 | 001 | 111 -> bits 0..8 = 1,0,1, 1,0,0, 1,1,1.
    const uint16_t values[] = {5, 1, 7};
    PackedIntVector v;
    // The largest value, 7, sets the width to 3 bits, so three items take 9 bits. The last bit of
    // the third item spills alone into a second byte.
    v.PackInts(values, 3);
    ASSERT_EQ(v.m_Data.size(), 2u);
    EXPECT_EQ(v.m_Data[0], 0xCDu); // 1100 1101
    EXPECT_EQ(v.m_Data[1], 0x01u);
}

TEST(PackedBitVector, FloatsQuantiseOverTheirRange)
{
    const float values[] = {-1.0f, 0.0f, 0.5f, 1.0f};
    PackedFloatVector v;
    // The arguments are one float per chunk, the stride in bytes, four chunks, 8 bits per item and
    // no adjustment of that width. Eight bits give 255 steps across the range of 2, so a value
    // moves by less than 2 / 255.
    v.PackFloats(values, 1, sizeof(float), 4, 8, false);
    EXPECT_EQ(v.m_BitSize, 8);
    EXPECT_EQ(v.m_Start, -1.0f);
    EXPECT_EQ(v.m_Range, 2.0f);
    float out[4];
    ASSERT_TRUE(v.UnpackFloats(out, 1, sizeof(float)));
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out[i], values[i], 2.0f / 255.0f);
    // The smallest and largest values get the first and last code, so they come back exact while
    // values in between may shift.
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_EQ(out[3], 1.0f);

    // Equal values: no bits and no data, every item is the start.
    const float same[] = {0.25f, 0.25f, 0.25f};
    // The vector is used again, so packing must also drop the bytes left from the previous call.
    v.PackFloats(same, 1, sizeof(float), 3, 6, false);
    EXPECT_EQ(v.m_BitSize, 0);
    EXPECT_TRUE(v.m_Data.empty());
    ASSERT_TRUE(v.UnpackFloats(out, 1, sizeof(float)));
    EXPECT_EQ(out[2], 0.25f);

    // No items: the range stays inverted and the asked bit size is kept.
    v.PackFloats(nullptr, 4, 16, 0, 6, false);
    EXPECT_EQ(v.m_NumItems, 0u);
    EXPECT_EQ(v.m_BitSize, 6);
    // These are what a search for minimum and maximum leaves when it sees no value: the minimum
    // stays at +infinity, and -infinity minus that is -infinity.
    EXPECT_EQ(v.m_Range, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(v.m_Start, std::numeric_limits<float>::infinity());
}

TEST(PackedBitVector, RangeAdjustmentAddsTheRangesBits)
{
    struct Case
    {
        float range;
        int bits;
    };
    // The bits asked for grow or shrink with the base-two logarithm of the range: 0.5 gives 16 - 1
    // = 15 and 4 gives 16 + 2 = 18. The extreme ranges show the limits, at least 1 bit and at most
    // 24.
    for (const Case& c : {Case{0.5f, 15}, Case{4.0f, 18}, Case{1e-9f, 1}, Case{1e9f, 24}})
    {
        const float values[] = {0.0f, c.range};
        PackedFloatVector v;
        v.PackFloats(values, 1, sizeof(float), 2, 16, true);
        EXPECT_EQ(v.m_BitSize, c.bits) << c.range;
    }
}

TEST(PackedBitVector, StridedChunksUnpackFromAnyItem)
{
    struct Vertex
    {
        float xyz[3];
        float pad;
    };
    Vertex in[3] = {{{1, 2, 3}, 0}, {{4, 5, 6}, 0}, {{7, 8, 9}, 0}};
    PackedFloatVector v;
    // Each vertex is a chunk of three floats, and the stride skips the padding, so 9 items are
    // stored and not 12.
    v.PackFloats(in[0].xyz, 3, sizeof(Vertex), 3, 24, false);
    EXPECT_EQ(v.m_NumItems, 9u);
    Vertex out[2] = {};
    // The last two arguments are the first item, counted in floats, and the number of chunks. Item
    // 3 is the x of the second vertex.
    ASSERT_TRUE(v.UnpackFloats(out[0].xyz, 3, sizeof(Vertex), 3, 2));
    EXPECT_NEAR(out[0].xyz[0], 4.0f, 1e-5f);
    EXPECT_NEAR(out[1].xyz[2], 9.0f, 1e-5f);
    // Past the last item: refused, nothing written.
    out[0].xyz[0] = -5.0f;
    // Two chunks from item 6 would need items 6 to 11, but only 9 are stored. The whole call is
    // refused, including the first chunk, which would have fitted.
    EXPECT_FALSE(v.UnpackFloats(out[0].xyz, 3, sizeof(Vertex), 6, 2));
    EXPECT_EQ(out[0].xyz[0], -5.0f);
}

TEST(PackedBitVector, QuaternionsDropTheirLargestComponent)
{
    const Quaternionf values[] = {Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, -1, 0),
                                  Quaternionf(0.5f, 0.5f, 0.5f, 0.5f),
                                  Quaternionf(0.1825742f, 0.3651484f, -0.5477226f, 0.7302967f)};
    PackedQuatVector v;
    v.PackQuats(values, 4);
    // Each quaternion takes 32 bits: 3 for the index and sign of the dropped component, then 9 +
    // 10 + 10 for the other three.
    ASSERT_EQ(v.m_Data.size(), 16u);
    // (0, 0, -1, 0): index 2 with the sign flag.
    EXPECT_EQ(v.m_Data[4] & 7, 6);
    // Ties keep the first component.
    EXPECT_EQ(v.m_Data[8] & 7, 0);
    Quaternionf out[4];
    ASSERT_TRUE(v.UnpackQuats(out));
    // The identity: x follows the dropped w and keeps 9 bits, y and z 10.
    EXPECT_NEAR(out[0].x, -0.0019569f, 1e-6f);
    EXPECT_NEAR(out[0].y, -0.00097752f, 1e-7f);
    EXPECT_NEAR(out[0].z, -0.00097752f, 1e-7f);
    // The dropped component is not stored but worked out from unit length, so it takes up the
    // small errors of the other three.
    EXPECT_NEAR(out[0].w, 0.9999971f, 1e-6f);
    // Without the sign flag the recomputed root would come back as +1.
    EXPECT_NEAR(out[1].z, -1.0f, 1e-5f);
    for (int i = 2; i < 4; ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(out[i][c], values[i][c], 0.004f);
}

TEST(PackedBitVector, StoredVectorsThatCannotHoldTheirItemsUnpackNothing)
{
    PackedIntVector ints;
    ints.m_NumItems = 3;
    // Three items of 33 bits would fit in the 16 bytes, so the refusal comes from the item width
    // itself, which may not exceed 32.
    ints.m_BitSize = 33;
    ints.m_Data.resize(16, 0);
    uint32_t out[3] = {7, 7, 7};
    EXPECT_FALSE(ints.UnpackInts(out));
    ints.m_BitSize = 200;
    EXPECT_FALSE(ints.UnpackInts(out));
    ints.m_BitSize = 32;
    // Three items of 32 bits need exactly 12 bytes. Eleven are refused without touching the
    // output, and twelve are accepted.
    ints.m_Data.resize(11);
    EXPECT_FALSE(ints.UnpackInts(out));
    EXPECT_EQ(out[0], 7u);
    ints.m_Data.resize(12, 0);
    EXPECT_TRUE(ints.UnpackInts(out));

    PackedFloatVector floats;
    floats.m_NumItems = 0xFFFFFFFFu;
    floats.m_BitSize = 25;
    EXPECT_FALSE(floats.IsValid());
    // 24 bits is a width the packer itself produces, but this many items would need almost 13
    // billion bytes and m_Data is empty.
    floats.m_BitSize = 24;
    EXPECT_FALSE(floats.IsValid());
    floats.m_BitSize = 0;
    EXPECT_TRUE(floats.IsValid()) << "no bits need no data";

    PackedQuatVector quats;
    // Two quaternions need 8 bytes, one more than is present.
    quats.m_NumItems = 2;
    quats.m_Data.resize(7, 0);
    Quaternionf q[2];
    EXPECT_FALSE(quats.UnpackQuats(q));
}

namespace
{
// The stored form read one bit at a time: item k is stream bits k*b .. k*b+b-1.
uint32_t ReferenceItem(const dynamic_array<uint8_t>& data, uint64_t item, int bits)
{
    // Stays 0 when bits is 0, as the loop then reads nothing and needs no data.
    uint32_t value = 0;
    for (int i = 0; i < bits; ++i)
    {
        // The item index is 64 bits wide, so the product is too. The byte is bit / 8 and the place
        // within it bit % 8, lowest first: item 1 of 3-bit items is bits 3 to 5 of byte 0.
        const uint64_t bit = item * bits + i;
        value |= static_cast<uint32_t>((data[bit >> 3] >> (bit & 7)) & 1u) << i;
    }
    return value;
}

float ReferenceFloat(const PackedFloatVector& v, uint64_t item)
{
    // With 0 bits the divisor 2^0 - 1 would be zero, so the range itself becomes the scale. It is
    // then multiplied by item 0, which gives the start value for a finite range and NaN for an
    // infinite one.
    const double scale =
        v.m_BitSize == 0 ? v.m_Range : v.m_Range / static_cast<double>((uint64_t(1) << v.m_BitSize) - 1);
    // Scale, product and sum are all held in double and rounded to float once, at the end. A
    // decoder that rounds at an earlier step can differ in the last bit.
    return static_cast<float>(scale * ReferenceItem(v.m_Data, item, v.m_BitSize) + v.m_Start);
}

// Random bytes, exactly as many as the items need (the last items sit at the data's end).
void FillRandom(dynamic_array<uint8_t>& data, uint64_t items, int bits, uint32_t seed)
{
    data.resize_uninitialized(static_cast<size_t>(PackedByteCount(items, bits)));
    // The added 1 keeps a seed of 0 from producing a zero state, which the shifts and xors below
    // could never leave. The same seed gives the same bytes on each run, so a failure can be
    // repeated.
    uint32_t x = seed * 2654435761u + 1u;
    for (uint8_t& b : data)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Takes the top byte of the 32-bit state for each output byte.
        b = static_cast<uint8_t>(x >> 24);
    }
}
} // namespace

TEST(PackedBitVector, IntegerRangesDecodeEveryBitSizeAsTheStoredBits)
{
    for (int bits = 0; bits <= 32; ++bits)
        for (const uint32_t items : {1u, 7u, 37u, 600u})
        {
            PackedIntVector v;
            v.m_NumItems = items;
            // The stored fields are set directly instead of by packing, so widths are covered that
            // have nothing to do with the size of the values.
            v.m_BitSize = static_cast<uint8_t>(bits);
            FillRandom(v.m_Data, items, bits, bits * 131u + items);
            std::vector<uint32_t> all(items);
            std::vector<uint16_t> narrow(items);
            ASSERT_TRUE(v.UnpackInts(all.data()));
            ASSERT_TRUE(v.UnpackInts(narrow.data()));
            for (uint32_t k = 0; k < items; ++k)
            {
                ASSERT_EQ(all[k], ReferenceItem(v.m_Data, k, bits)) << bits << " bits, item " << k << " of " << items;
                // A narrower output type keeps the low 16 bits of a wider item and does not clamp
                // it.
                ASSERT_EQ(narrow[k], static_cast<uint16_t>(all[k]));
            }
            // Short vectors make some of these starts repeat or run past the end. The check below
            // skips those at or beyond the item count.
            for (const uint32_t first : {0u, 1u, 5u, items / 2, items - 1})
            {
                if (first >= items)
                    continue;
                const uint32_t count = items - first;
                // One element more than the range, holding a marker that must survive the call.
                std::vector<uint32_t> part(count + 1, 0xDEADBEEFu);
                ASSERT_TRUE(v.UnpackInts(part.data(), first, count));
                for (uint32_t k = 0; k < count; ++k)
                    ASSERT_EQ(part[k], all[first + k]) << bits << " bits from " << first;
                EXPECT_EQ(part[count], 0xDEADBEEFu) << "nothing past the range";
                // One item past the end: refused, nothing written.
                part[0] = 0xDEADBEEFu;
                EXPECT_FALSE(v.UnpackInts(part.data(), first, count + 1));
                EXPECT_EQ(part[0], 0xDEADBEEFu);
            }
            // A range whose end wraps around is refused too.
            uint32_t one = 0xDEADBEEFu;
            // The first index is the largest 64-bit value, so first + count wraps to 1, which
            // would look in range if only the sum were compared with the item count.
            EXPECT_FALSE(v.UnpackInts(&one, ~uint64_t(0), 2));
            EXPECT_EQ(one, 0xDEADBEEFu);
        }
}

TEST(PackedBitVector, FloatChunksDecodeExactlyAsTheDoubleFormula)
{
    // Items enough for the converted-table path (2 * 2^bits at up to 12 bits) and few enough for
    // the direct one; the last chunks end at the data's last byte.
    struct Range
    {
        float start, range;
    };
    // The second range is tiny beside its start: near 0.1 neighbouring floats are about 7e-9
    // apart, so many codes share a float and rounding at the wrong step shows. The last two lead
    // to NaN results, which must match the formula as well.
    const Range ranges[] = {{-1.5f, 3.0f},
                            {0.1f, 1e-7f},
                            {-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()},
                            {0.0f, std::numeric_limits<float>::quiet_NaN()}};
    for (int bits = 0; bits <= PackedFloatVector::kMaxBitSize; ++bits)
        for (const uint32_t chunks : {3u, 700u})
            for (int itemsPerChunk = 1; itemsPerChunk <= 5; ++itemsPerChunk)
                for (const Range& r : ranges)
                {
                    PackedFloatVector v;
                    v.m_NumItems = chunks * itemsPerChunk;
                    v.m_BitSize = static_cast<uint8_t>(bits);
                    v.m_Start = r.start;
                    v.m_Range = r.range;
                    FillRandom(v.m_Data, v.m_NumItems, bits, bits * 7u + chunks + itemsPerChunk);
                    // Chunks back to back, and with a gap after each that stays untouched.
                    for (const int gap : {0, 1})
                        for (const uint32_t firstChunk : {0u, 1u, chunks - 1})
                        {
                            // Counted in floats, and multiplied by 4 for the stride in bytes. With
                            // a gap, one float after each chunk belongs to nobody and keeps its
                            // marker.
                            const int step = itemsPerChunk + gap;
                            const uint32_t count = chunks - firstChunk;
                            std::vector<float> out(static_cast<size_t>(count) * step + 1, -7.0f);
                            ASSERT_TRUE(v.UnpackFloats(out.data(), itemsPerChunk, step * 4,
                                                       static_cast<int>(firstChunk * itemsPerChunk),
                                                       static_cast<int>(count)));
                            for (uint32_t c = 0; c < count; ++c)
                            {
                                for (int i = 0; i < itemsPerChunk; ++i)
                                {
                                    const float expected =
                                        ReferenceFloat(v, static_cast<uint64_t>(firstChunk + c) * itemsPerChunk + i);
                                    const float got = out[c * step + i];
                                    // Bytes are compared because NaN is never equal to itself, and
                                    // because == would take -0.0f for 0.0f.
                                    ASSERT_EQ(0, std::memcmp(&expected, &got, 4))
                                        << bits << " bits, " << itemsPerChunk << " per chunk, gap " << gap << ", range "
                                        << r.range << ", chunk " << firstChunk + c << " item " << i << ": " << got
                                        << " vs " << expected;
                                }
                                if (gap != 0)
                                {
                                    ASSERT_EQ(out[c * step + itemsPerChunk], -7.0f);
                                }
                            }
                            ASSERT_EQ(out.back(), -7.0f) << "nothing past the last chunk";
                        }
                }
}

TEST(PackedBitVector, TableDecodingOfStridedChunksAndBytesMatchesTheFormula)
{
    // Items enough for the converted table at every bit size it serves (up to 16); chunks of 1-4
    // items with a gap after each go straight from the bits to the output, and four-item chunks
    // turn into bytes through the table (pairs of items up to 6 bits). Ranges with NaN and
    // infinities too; the last chunks end at the data's last byte.
    const float inf = std::numeric_limits<float>::infinity();
    const float ranges[][2] = {
        {-1.25f, 2.5f}, {0.2f, 0.6f}, {-inf, inf}, {0.0f, std::numeric_limits<float>::quiet_NaN()}};
    // Limits the value to 0..1 and rounds to the nearest byte, so 0.5 becomes 128. NaN fails the
    // first comparison and becomes 0, never reaching the cast to an integer.
    const auto toByte = [](float f) -> uint8_t { return f > 0.0f ? (f < 1.0f ? uint8_t(f * 255.0f + 0.5f) : 255) : 0; };
    for (int bits = 1; bits <= 16; ++bits)
        for (int itemsPerChunk = 1; itemsPerChunk <= 4; ++itemsPerChunk)
            for (const auto& r : ranges)
            {
                // Makes the item count exceed twice the number of codes. For 1 bit and four items
                // per chunk that is (4 + 5) / 4 + 3 = 5 chunks, or 20 items.
                const uint32_t chunks = ((2u << bits) + 5u) / itemsPerChunk + 3u;
                PackedFloatVector v;
                v.m_NumItems = chunks * itemsPerChunk;
                v.m_BitSize = static_cast<uint8_t>(bits);
                v.m_Start = r[0];
                v.m_Range = r[1];
                FillRandom(v.m_Data, v.m_NumItems, bits, bits * 31u + itemsPerChunk);
                const int step = itemsPerChunk + 1;
                for (const uint32_t firstChunk : {0u, 1u})
                {
                    const uint32_t count = chunks - firstChunk;
                    std::vector<float> out(static_cast<size_t>(count) * step, -7.0f);
                    ASSERT_TRUE(v.UnpackFloats(out.data(), itemsPerChunk, step * 4,
                                               static_cast<int>(firstChunk * itemsPerChunk), static_cast<int>(count)));
                    for (uint32_t c = 0; c < count; ++c)
                    {
                        for (int i = 0; i < itemsPerChunk; ++i)
                        {
                            const float expected =
                                ReferenceFloat(v, static_cast<uint64_t>(firstChunk + c) * itemsPerChunk + i);
                            ASSERT_EQ(0, std::memcmp(&expected, &out[c * step + i], 4))
                                << bits << " bits, " << itemsPerChunk << " per chunk, range " << r[1] << ", chunk "
                                << firstChunk + c;
                        }
                        ASSERT_EQ(out[c * step + itemsPerChunk], -7.0f) << "the gap stays";
                    }
                }
                if (itemsPerChunk != 4)
                    continue;
                PackedFloatDecoder decoder(v, v.m_NumItems);
                // Preparing bytes can be declined, which happens here above 14 bits. DecodeBytes
                // is called only after it has succeeded.
                const bool prepared = decoder.PrepareBytes(toByte);
                EXPECT_EQ(bits <= 14, prepared) << bits << " bits: bytes through the table";
                if (!prepared)
                    continue;
                // Four bytes per chunk in an eight-byte stride: the other four stay.
                std::vector<uint8_t> bytes(static_cast<size_t>(chunks) * 8, 0xA5);
                // Decoding starts at item 4, the second chunk, and writes from the second stride
                // on. Chunk c therefore lands at c * 8, and the first eight bytes must keep their
                // marker.
                decoder.DecodeBytes(bytes.data() + 8, 8, 4, chunks - 1);
                for (uint32_t c = 0; c < chunks; ++c)
                    for (int i = 0; i < 8; ++i)
                    {
                        const uint8_t expected =
                            c >= 1 && i < 4 ? toByte(ReferenceFloat(v, static_cast<uint64_t>(c) * 4 + i)) : 0xA5;
                        ASSERT_EQ(expected, bytes[c * 8 + i]) << bits << " bits, chunk " << c << " byte " << i;
                    }
            }
}

TEST(PackedBitVector, ConvertedItemsDecodeTheSameBitsAtEveryVectorWidth)
{
    // Items of 8 and 16 bits convert straight from their bytes, strided chunks of 2 or 3 items of up
    // to 14 bits four chunks at a time; with AVX where the processor has it and with the baseline
    // operations: both against the double formula, contiguous and strided, from several first
    // chunks, with counts around the four-chunk steps and enough for a table (its chunks at the
    // data's end decode through it).
    const float inf = std::numeric_limits<float>::infinity();
    const float ranges[][2] = {
        {-1.25f, 2.5f}, {0.1f, 1e-7f}, {-inf, inf}, {0.0f, std::numeric_limits<float>::quiet_NaN()}};
    // Remembers whether any decoder used the wide path, since on some processors that half of the
    // test cannot run. The note at the end then says so without failing the test.
    bool wideSeen = false;
    for (const int bits : {1, 3, 5, 8, 9, 10, 12, 14, 16})
        for (int itemsPerChunk = 1; itemsPerChunk <= 4; ++itemsPerChunk)
            for (const uint32_t chunks : {1u, 4u, 7u, 9u, 37u, 1100u})
                for (const auto& r : ranges)
                {
                    PackedFloatVector v;
                    v.m_NumItems = chunks * itemsPerChunk;
                    v.m_BitSize = static_cast<uint8_t>(bits);
                    v.m_Start = r[0];
                    v.m_Range = r[1];
                    FillRandom(v.m_Data, v.m_NumItems, bits, bits * 17u + chunks + itemsPerChunk);
                    for (const auto width : {PackedFloatDecoder::Width::kWidest, PackedFloatDecoder::Width::kBaseline})
                    {
                        const PackedFloatDecoder decoder(v, v.m_NumItems, width);
                        wideSeen = wideSeen || decoder.UsesWideVectors();
                        // Asking for the baseline must turn the wide path off even where the
                        // processor has it, or both passes would test the same code.
                        if (width == PackedFloatDecoder::Width::kBaseline)
                        {
                            ASSERT_FALSE(decoder.UsesWideVectors());
                        }
                        for (const int gap : {0, 1})
                            for (const uint32_t firstChunk : {0u, 1u, 3u})
                            {
                                // With a single chunk only the start at 0 exists. Skipping the
                                // others also keeps the unsigned subtraction below from wrapping.
                                if (firstChunk >= chunks)
                                    continue;
                                const int step = itemsPerChunk + gap;
                                const uint32_t count = chunks - firstChunk;
                                std::vector<float> out(static_cast<size_t>(count) * step + 1, -7.0f);
                                // The start is given as an item index, so the chunk number is
                                // multiplied by the chunk size. Decode reports no failure here, so
                                // the range passed to it is kept within the stored items.
                                decoder.Decode(out.data(), itemsPerChunk, step * 4,
                                               static_cast<uint64_t>(firstChunk) * itemsPerChunk, count);
                                for (uint32_t c = 0; c < count; ++c)
                                {
                                    for (int i = 0; i < itemsPerChunk; ++i)
                                    {
                                        const float expected = ReferenceFloat(
                                            v, static_cast<uint64_t>(firstChunk + c) * itemsPerChunk + i);
                                        ASSERT_EQ(0, std::memcmp(&expected, &out[c * step + i], 4))
                                            << bits << " bits, " << itemsPerChunk << " per chunk, gap " << gap
                                            << ", wide " << decoder.UsesWideVectors() << ", chunk " << firstChunk + c;
                                    }
                                    if (gap != 0)
                                    {
                                        ASSERT_EQ(out[c * step + itemsPerChunk], -7.0f) << "the gap stays";
                                    }
                                }
                                ASSERT_EQ(out.back(), -7.0f) << "nothing past the last chunk";
                            }
                    }
                }
    if (!wideSeen)
        std::printf("note: no AVX on this processor; only the baseline conversion ran\n");
}

TEST(PackedBitVector, ChunkBytesDecodeTheSameAtEveryVectorWidth)
{
    // Four-item chunks to bytes through the table: four chunks per load with AVX where the
    // processor has it (up to 6 bits), and the baseline form. Counts around the four-chunk steps
    // and past a 16-byte load, from several first chunks (odd bit sizes start mid-byte); the last
    // chunks end at the data's last byte; the bytes between chunks stay.
    const auto toByte = [](float f) -> uint8_t { return f > 0.0f ? (f < 1.0f ? uint8_t(f * 255.0f + 0.5f) : 255) : 0; };
    // The second range runs from -0.25 to 1.25, so both ends of the byte conversion are limited.
    // The third turns results into NaN, which must come out as 0.
    const float ranges[][2] = {{0.1f, 0.8f}, {-0.25f, 1.5f}, {0.0f, std::numeric_limits<float>::quiet_NaN()}};
    for (int bits = 1; bits <= 8; ++bits)
        for (const uint32_t chunks : {1u, 3u, 4u, 5u, 9u, 37u, 301u})
            for (const auto& r : ranges)
            {
                PackedFloatVector v;
                // Four items of an odd width do not fill whole bytes: at 3 bits a chunk is 12 bits
                // long, so chunk 1 begins in the middle of byte 1.
                v.m_NumItems = chunks * 4;
                v.m_BitSize = static_cast<uint8_t>(bits);
                v.m_Start = r[0];
                v.m_Range = r[1];
                FillRandom(v.m_Data, v.m_NumItems, bits, bits * 41u + chunks);
                for (const auto width : {PackedFloatDecoder::Width::kWidest, PackedFloatDecoder::Width::kBaseline})
                {
                    // Told of enough items for the table to pay whatever the count.
                    PackedFloatDecoder decoder(v, size_t(4) << bits, width);
                    // Must succeed before DecodeBytes is used, and does for all the widths tried
                    // here, even with a single stored chunk.
                    ASSERT_TRUE(decoder.PrepareBytes(toByte)) << bits << " bits";
                    for (const uint32_t firstChunk : {0u, 1u, 2u, 3u})
                    {
                        if (firstChunk >= chunks)
                            continue;
                        const uint32_t count = chunks - firstChunk;
                        // Six bytes per chunk leave two untouched after the four that are written,
                        // and one more marker follows the last chunk.
                        std::vector<uint8_t> out(static_cast<size_t>(count) * 6 + 1, 0xA5);
                        decoder.DecodeBytes(out.data(), 6, uint64_t(firstChunk) * 4, count);
                        for (uint32_t c = 0; c < count; ++c)
                        {
                            // The expected byte comes from the bit-by-bit reference passed through
                            // the same conversion, so a mismatch points to the table or to the way
                            // codes are read.
                            for (int i = 0; i < 4; ++i)
                                ASSERT_EQ(toByte(ReferenceFloat(v, uint64_t(firstChunk + c) * 4 + i)), out[c * 6 + i])
                                    << bits << " bits, " << chunks << " chunks from " << firstChunk << ", wide "
                                    << decoder.UsesWideVectors() << ", chunk " << firstChunk + c << " item " << i;
                            ASSERT_EQ(0xA5, out[c * 6 + 4]);
                            ASSERT_EQ(0xA5, out[c * 6 + 5]);
                        }
                        ASSERT_EQ(0xA5, out.back()) << "nothing past the last chunk";
                    }
                }
            }
}
