// The size pass runs the same field routine as the writer and gives the size the writer's block
// then holds exactly.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Serialization/BlobSizer.h"
#include "Runtime/Serialization/RelocatableBlobWriter.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// One routine for both kinds: a byte, a pointer to an array of shorts, a float and a pointer to a
// nested record, whose pointees count for the sizer only as the pointer fields.
struct Record
{
    uint8_t tag = 7;
    std::vector<uint16_t> items;
    float weight = 1.5f;
    Record* next = nullptr;

    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(tag, "tag");
        t.AlignCurrentField(8);
        const bool hasItems = !items.empty();
        t.WriteOffsetPointer(hasItems, nullptr, alignof(uint16_t));
        if (hasItems)
            t.TransferField(items.size() * sizeof(uint16_t), items.data(), alignof(uint16_t),
                            [&]
                            {
                                for (uint16_t& v : items)
                                    t.Transfer(v, "data");
                            });
        t.Transfer(weight, "weight");
        t.AlignCurrentField(8);
        t.WriteOffsetPointer(next != nullptr, nullptr, 8);
        if (next != nullptr)
            TransferRecord(t, *next);
    }

    template <typename TF> static void TransferRecord(TF& t, Record& r)
    {
        uint64_t size = 0;
        if (t.IsBeginningNextBlock())
        {
            BlobSizer sizer(t.Uses64BitOffsets());
            TransferRecord(sizer, r);
            size = sizer.GetSize();
        }
        t.TransferField(size, &r, 8, [&] { r.Transfer(t); });
    }
};
} // namespace

TEST(BlobSizer, SizesWhatTheWriterWritesWithoutPointees)
{
    Record leaf;
    leaf.items = {1, 2, 3};
    Record root;
    root.items = {9, 8, 7, 6, 5};
    root.next = &leaf;

    struct Case
    {
        int platform;
        bool wide;
        uint64_t size; // tag@0, pointer@8, weight@16 (8-byte offsets), pointer@24 -> 32
    } cases[] = {{-2, true, 32}, {13, false, 32}};
    for (const Case& c : cases)
    {
        BlobSizer sizer(c.wide);
        EXPECT_EQ(sizer.GetOffsetSize(), c.wide ? 8u : 4u);
        Record::TransferRecord(sizer, root);
        EXPECT_EQ(sizer.GetSize(), c.size) << c.platform;
        EXPECT_FALSE(sizer.IsBeginningNextBlock());

        dynamic_array<uint8_t> blob;
        RelocatableBlobWriter writer(blob, 0, c.platform);
        Record::TransferRecord(writer, root);
        EXPECT_FALSE(writer.HasError()) << c.platform; // no write fell outside a sized block
        // Root, its 10 bytes of items, then the leaf (32 bytes) and its 6 bytes.
        EXPECT_EQ(blob.size(), 32u + 10u + 6u /* pad to 8 */ + 32u + 6u) << c.platform;
    }
    // A structure's trailing padding counts: a lone byte is a whole 8-byte record.
    struct Byte
    {
        uint8_t b = 0;
    } one;
    BlobSizer sizer;
    sizer.TransferField(0, &one, 8, [&] { sizer.Transfer(one.b, "b"); });
    EXPECT_EQ(sizer.GetSize(), 8u);
}
