// The stored form of the spherical-harmonics value: 27 floats in order with their space-padded
// names, the last one flagged, and the same values back under every reading kind.
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/SphericalHarmonicsTransfer.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
// The integers on both sides show a reader that takes the wrong number of bytes for the probe: its
// 27 floats fill bytes 4 to 111, so a slip moves the read of after away from offset 112.
struct AmbientHolder
{
    int32_t before = 7;
    SphericalHarmonicsL2 probe;
    int32_t after = 9;
    static const char* GetTypeString() { return "AmbientHolder"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(before, "before");
        t.Transfer(probe, "m_AmbientProbe");
        t.Transfer(after, "after");
    }
};

// The values run from -3.25 to 9.75 in steps of 0.5. They are exact in binary, all different and
// none is zero, so a swapped, repeated or lost coefficient changes the comparison.
AmbientHolder Filled()
{
    AmbientHolder h;
    for (int i = 0; i < 27; ++i)
        h.probe.sh[i] = static_cast<float>(i) * 0.5f - 3.25f;
    return h;
}

void ExpectSame(const AmbientHolder& a, const AmbientHolder& b, const char* kind)
{
    EXPECT_EQ(a.before, b.before) << kind;
    EXPECT_EQ(a.after, b.after) << kind;
    // Comparing the bytes asks for the same bit patterns, which is stricter than comparing floats
    // with ==.
    EXPECT_EQ(std::memcmp(a.probe.sh, b.probe.sh, sizeof a.probe.sh), 0) << kind;
}
} // namespace

TEST(SphericalHarmonicsTransfer, NamesOrderAndTheLastFieldsFlag)
{
    AmbientHolder h = Filled();
    TypeTree tree;
    GenerateTypeTree(h, "AmbientHolder", tree, 0);
    TypeTreeIterator probe = TypeTreeIterator(&tree, 0).FindByPath("m_AmbientProbe");
    ASSERT_FALSE(probe.IsNull());
    EXPECT_STREQ(probe.Type(), "SphericalHarmonicsL2");
    EXPECT_EQ(probe->m_ByteSize, 27 * 4);
    int index = 0;
    for (TypeTreeIterator field = probe.Children(); !field.IsNull(); field = field.Next(), ++index)
    {
        char expected[16];
        // The width of 2 pads one-digit indices with a space, so 5 gives "sh[ 5]" and 15 gives
        // "sh[15]". Fields are looked up by name, so the space is part of the stored format.
        std::snprintf(expected, sizeof expected, "sh[%2d]", index);
        EXPECT_STREQ(field.Name(), expected);
        EXPECT_STREQ(field.Type(), "float");
        EXPECT_EQ((field->m_MetaFlag & kSphericalHarmonicsLastFieldMetaFlag) != 0, index == 26) << index;
    }
    // Without this check a probe with no children, or too few, would pass, because the loop body
    // would simply not run for the absent ones.
    EXPECT_EQ(index, 27);
    EXPECT_STREQ(SphericalHarmonicsFieldName(5), "sh[ 5]");
    EXPECT_STREQ(SphericalHarmonicsFieldName(15), "sh[15]");
}

TEST(SphericalHarmonicsTransfer, EveryReadingKindGetsTheWrittenValues)
{
    AmbientHolder in = Filled();
    LabelVector<uint8_t> bytes;
    BinaryStreamWriter writer(0, bytes);
    writer.TransferRoot(in, "AmbientHolder");
    ASSERT_EQ(bytes.size(), 4u + 27 * 4 + 4);
    float third = 0.0f;
    // Coefficient 2 starts at byte 12, after the 4 bytes of before and two floats.
    std::memcpy(&third, bytes.data() + 4 + 2 * 4, 4);
    EXPECT_EQ(third, in.probe.sh[2]) << "the coefficients are stored in order";
    TypeTree tree;
    GenerateTypeTree(in, "AmbientHolder", tree, 0);
    LabelVector<uint8_t> swapped = bytes;
    // The swap works in place and follows the tree, so it is done on a copy and the plain bytes
    // stay usable for the other reads.
    ASSERT_TRUE(SwapObjectBytes(tree, swapped.data(), swapped.size()));

    {
        AmbientHolder out;
        BinaryStreamReader reader(0);
        MemoryRangeCacher source(bytes.data(), bytes.size(), "sh");
        reader.GetCursor().Begin(source, 0, bytes.size());
        reader.TransferRoot(out, "AmbientHolder");
        reader.GetCursor().End();
        ExpectSame(in, out, "stream");
    }
    {
        AmbientHolder out;
        SwappedBinaryStreamReader reader(kSwapEndianess);
        MemoryRangeCacher source(swapped.data(), swapped.size(), "sh");
        reader.GetCursor().Begin(source, 0, swapped.size());
        reader.TransferRoot(out, "AmbientHolder");
        reader.GetCursor().End();
        ExpectSame(in, out, "swapped");
    }
    // This reader is one class for both byte orders and learns the order from its flags, so the
    // same tree serves both passes.
    for (const bool swap : {false, true})
    {
        AmbientHolder out;
        const LabelVector<uint8_t>& data = swap ? swapped : bytes;
        MemoryRangeCacher source(data.data(), data.size(), "sh");
        VersionTolerantReader reader(swap ? static_cast<uint32_t>(kSwapEndianess) : 0u, TypeTreeIterator(&tree, 0),
                                     source, 0, data.size());
        reader.TransferRoot(out, "AmbientHolder");
        reader.End();
        ExpectSame(in, out, swap ? "tolerant swapped" : "tolerant");
    }
}
