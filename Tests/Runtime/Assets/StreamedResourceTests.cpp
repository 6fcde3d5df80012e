/*
 * Checks StreamedResource as a plain value and as serialized data. One value is written to bytes,
 * compared with the expected layout and read back by the plain and the byte-swapping reader. A
 * type tree generated from it must list the same fields in the same order as the stream.
 */
#include "Runtime/Assets/StreamedResource.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace
{
StreamedResource Make(const char* source, uint64_t offset, uint64_t size)
{
    StreamedResource r;
    r.m_Source = source;
    r.m_Offset = offset;
    r.m_Size = size;
    return r;
}
} // namespace

TEST(StreamedResource, EqualityNeedsSourceOffsetAndSize)
{
    EXPECT_EQ(Make("a.resS", 16, 100), Make("a.resS", 16, 100));
    EXPECT_NE(Make("a.resS", 16, 100), Make("a.resS", 16, 101));
    EXPECT_NE(Make("a.resS", 16, 100), Make("a.resS", 17, 100));
    EXPECT_NE(Make("a.resS", 16, 100), Make("b.resS", 16, 100));
}

TEST(StreamedResource, StreamLayoutIsStringAlignedThenTwoEightByteValues)
{
    // The offset has eight different bytes, so a wrong byte order or position cannot go unnoticed.
    StreamedResource original = Make("sound", 0x0102030405060708ull, 42);
    LabelVector<uint8_t> bytes;
    BinaryStreamWriter writer(0, bytes);
    writer.TransferRoot(original, "StreamedResource");
    // u32 length, 5 characters, 3 bytes of alignment, two u64.
    ASSERT_EQ(bytes.size(), 4u + 5u + 3u + 16u);
    uint32_t length;
    memcpy(&length, bytes.data(), 4);
    EXPECT_EQ(length, 5u);
    uint64_t offset;
    // The offset starts at 4 + 5 + 3 = 12, so this also proves that the padding was written.
    memcpy(&offset, bytes.data() + 12, 8);
    EXPECT_EQ(offset, 0x0102030405060708ull);

    StreamedResource back;
    BinaryStreamReader reader(0);
    MemoryRangeCacher readerSource(bytes.data(), bytes.size(), "test");
    reader.GetCursor().Begin(readerSource, 0, bytes.size());
    reader.TransferRoot(back, "StreamedResource");
    EXPECT_EQ(back, original);

    // The swapped reader reverses both eight-byte values (and the length).
    LabelVector<uint8_t> swapped = bytes;
    // Reverses the length at 0 to 4, the offset at 12 to 20 and the size at 20 to 28. Characters
    // and padding in between are single bytes and have no order to swap.
    std::reverse(swapped.begin(), swapped.begin() + 4);
    std::reverse(swapped.begin() + 12, swapped.begin() + 20);
    std::reverse(swapped.begin() + 20, swapped.begin() + 28);
    StreamedResource fromSwapped;
    SwappedBinaryStreamReader swappedReader(0);
    MemoryRangeCacher swappedReaderSource(swapped.data(), swapped.size(), "test");
    swappedReader.GetCursor().Begin(swappedReaderSource, 0, swapped.size());
    swappedReader.TransferRoot(fromSwapped, "StreamedResource");
    EXPECT_EQ(fromSwapped, original);
}

TEST(StreamedResource, TypeTreeNamesTheThreeFields)
{
    StreamedResource r;
    TypeTree tree;
    GenerateTypeTree(r, "StreamedResource", tree, 0);
    TypeTreeIterator root(&tree, 0);
    // Starts at the first child; Next then walks the siblings and is null after the third.
    TypeTreeIterator field = root.Children();
    ASSERT_FALSE(field.IsNull());
    EXPECT_STREQ(field.Name(), "m_Source");
    EXPECT_STREQ(field.Type(), "string");
    field = field.Next();
    EXPECT_STREQ(field.Name(), "m_Offset");
    EXPECT_STREQ(field.Type(), "UInt64");
    EXPECT_EQ(field->m_ByteSize, 8);
    field = field.Next();
    EXPECT_STREQ(field.Name(), "m_Size");
    EXPECT_STREQ(field.Type(), "UInt64");
    EXPECT_TRUE(field.Next().IsNull());
}
