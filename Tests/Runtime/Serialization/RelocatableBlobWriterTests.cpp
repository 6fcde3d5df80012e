/*
 * Drives RelocatableBlobWriter with small hand-built structures and compares the bytes it appends
 * to a dynamic_array with offsets worked out by hand. TransferRoot opens the outermost block; each
 * structure's Transfer then writes its values, and the pointer helpers write a self-relative
 * offset, open a block for the pointee and offer the finished block for sharing. Later tests
 * switch sharing on, swap the byte order, vary the platform number and misuse the writer. The
 * layout checks rest on the kBlobSize constants and the order of the Transfer calls, so a changed
 * field means recomputing the expected offsets.
 */
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Serialization/RelocatableBlobWriter.h"
#include "Tests/Common/ConsoleCapture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
constexpr int kWidePlatform = -2;   // 8-byte offsets
constexpr int kNarrowPlatform = 13; // 4-byte offsets

template <typename T> T Load(const uint8_t* p)
{
    T v;
    memcpy(&v, p, sizeof(T));
    return v;
}

// Follows an 8-byte self-relative offset field; null for 0.
const uint8_t* Follow(const uint8_t* field)
{
    // The offset counts from the field itself, not from the start of the blob: a field at 8 that
    // holds 8 leads to 16, and a negative value leads back to earlier data. Zero would name the
    // field itself, so it is free to mean null.
    const int64_t offset = Load<int64_t>(field);
    return offset == 0 ? nullptr : field + offset;
}

std::vector<uint8_t> Bytes(const dynamic_array<uint8_t>& blob)
{
    return std::vector<uint8_t>(blob.begin(), blob.end());
}

// The caller side, as the runtime's field functions drive the writer: a pointer field to `count`
// plain elements, written as its own block right behind everything written so far.
template <typename E>
void TransferArrayPointer(RelocatableBlobWriter& w, const E* data, uint32_t count, size_t step = alignof(E),
                          BlobPointerRecord* outRecord = nullptr)
{
    // Aligned to 8 on every platform, also where the offset takes four bytes, so that the fields
    // keep their positions and one kBlobSize serves both widths.
    w.AlignCurrentField(8);
    BlobPointerRecord record;
    // The offset is fixed here, before the pointee exists, from the target's size rounded up to
    // the alignment. The pointee must therefore be the next block begun, with the same alignment.
    w.WriteOffsetPointer(count != 0, &record, alignof(E));
    if (count != 0)
    {
        w.BeginBlock(uint64_t(count) * sizeof(E), data, alignof(E));
        for (uint32_t i = 0; i < count; ++i)
        {
            E e = data[i];
            w.Transfer(e, "data");
        }
        w.EndBlock();
        // Sharing comes after EndBlock, once the pointee's bytes are complete. The record still
        // names the pointer field, which a fold rewrites when it drops the new copy.
        w.ShareIdenticalData(record, step);
    }
    if (outRecord)
        *outRecord = record;
}

// A pointer field to one structure (or null).
template <typename S> void TransferStructPointer(RelocatableBlobWriter& w, S* data)
{
    w.AlignCurrentField(8);
    BlobPointerRecord record;
    w.WriteOffsetPointer(data != nullptr, &record, 8);
    if (data != nullptr)
    {
        // The lambda runs inside a block of kBlobSize bytes, so that constant must cover the
        // structure's own fields and padding. Pointees get blocks of their own and do not count.
        w.TransferField(S::kBlobSize, data, 8, [&] { data->Transfer(w); });
        w.ShareIdenticalData(record, 8);
    }
}

template <typename S> void TransferRoot(RelocatableBlobWriter& w, S& root)
{
    w.TransferField(S::kBlobSize, &root, 8, [&] { root.Transfer(w); });
}

// A 4-byte value and a pointer to an array of 4-byte values: 16 bytes of its own.
struct ValueAndArray
{
    static constexpr uint64_t kBlobSize = 16;
    int32_t value = 0;
    std::vector<int32_t> items;
    void Transfer(RelocatableBlobWriter& w)
    {
        w.Transfer(value, "m_Value");
        TransferArrayPointer(w, items.data(), static_cast<uint32_t>(items.size()));
    }
};

// Two nesting levels: an array of structures, each with its own array of shorts.
struct Child
{
    // The flag ends at 17; rounding up to 24 puts the pointer of the next Child in an array on a
    // multiple of 8 again.
    static constexpr uint64_t kBlobSize = 24; // n@0, values@8, flag@16
    uint32_t n = 0;
    std::vector<uint16_t> values;
    bool flag = false;
    void Transfer(RelocatableBlobWriter& w)
    {
        n = static_cast<uint32_t>(values.size());
        w.Transfer(n, "n");
        TransferArrayPointer(w, values.data(), n);
        w.Transfer(flag, "flag");
    }
};

struct Tree
{
    static constexpr uint64_t kBlobSize = 32; // count@0, children@8, weight@16, extra@24
    uint32_t count = 0;
    std::vector<Child> children;
    float weight = 0;
    Child* extra = nullptr;
    void Transfer(RelocatableBlobWriter& w)
    {
        count = static_cast<uint32_t>(children.size());
        w.Transfer(count, "count");
        w.AlignCurrentField(8);
        BlobPointerRecord record;
        w.WriteOffsetPointer(count != 0, &record, 8);
        if (count != 0)
        {
            // One block holds all the children side by side: three take 3 * 24 = 72 bytes. Each
            // child's shorts go into a nested block behind this whole array, not between two
            // children. This array is not offered for sharing.
            w.BeginBlock(uint64_t(count) * Child::kBlobSize, children.data(), 8);
            for (Child& c : children)
                w.TransferField(Child::kBlobSize, &c, 8, [&] { c.Transfer(w); });
            w.EndBlock();
        }
        // Closing the children's block returns the writer to this structure's own block, right
        // after the pointer, so weight lands at 16 although the target has grown far beyond it.
        w.Transfer(weight, "weight");
        TransferStructPointer(w, extra);
    }
};

void ExpectChildAt(const uint8_t* p, const Child& expected)
{
    ASSERT_EQ(Load<uint32_t>(p), expected.values.size());
    const uint8_t* values = Follow(p + 8);
    if (expected.values.empty())
        EXPECT_EQ(values, nullptr);
    else
    {
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(values) % alignof(uint16_t), 0u);
        for (size_t i = 0; i < expected.values.size(); ++i)
            EXPECT_EQ(Load<uint16_t>(values + 2 * i), expected.values[i]);
    }
    EXPECT_EQ(Load<bool>(p + 16), expected.flag);
}

Tree MakeTree()
{
    Tree tree;
    // Child 1 stays empty and gives a null pointer between two filled ones. The three shorts of
    // child 0 take 6 bytes, which leaves the next array at a position that is a multiple of 2 but
    // not of 4.
    tree.children.resize(3);
    tree.children[0].values = {1, 2, 3};
    tree.children[0].flag = true;
    tree.children[2].values = {0x1234, 0x5678, 0x9ABC, 0xDEF0, 7};
    tree.weight = 2.5f;
    return tree;
}
} // namespace

TEST(RelocatableBlobWriter, RootWithValueAndArrayHasTheDocumentedLayout)
{
    dynamic_array<uint8_t> blob;
    RelocatableBlobWriter w(blob, 0, kWidePlatform);
    ValueAndArray root;
    root.value = 0x11223344;
    root.items = {10, 20, 30};
    TransferRoot(w, root);

    // 16 bytes of root plus 3 * 4 bytes of items. The pointer at 8 leads to 16, so it holds 16 - 8
    // = 8.
    ASSERT_EQ(blob.size(), 28u);
    EXPECT_EQ(Load<int32_t>(&blob[0]), 0x11223344);
    EXPECT_EQ(Load<uint32_t>(&blob[4]), 0u);
    EXPECT_EQ(Load<int64_t>(&blob[8]), 8);
    EXPECT_EQ(Load<int32_t>(&blob[16]), 10);
    EXPECT_EQ(Load<int32_t>(&blob[20]), 20);
    EXPECT_EQ(Load<int32_t>(&blob[24]), 30);
    EXPECT_EQ(w.GetBlockDepth(), 0u);
    EXPECT_FALSE(w.HasError());
}

TEST(RelocatableBlobWriter, PointerRecordAndNullPointer)
{
    dynamic_array<uint8_t> blob;
    RelocatableBlobWriter w(blob, 0, kWidePlatform);
    EXPECT_TRUE(w.IsBeginningNextBlock());
    w.BeginBlock(24, nullptr, 8);
    EXPECT_FALSE(w.IsBeginningNextBlock());

    int32_t v = 5;
    w.Transfer(v, "v");
    w.AlignCurrentField(8);
    BlobPointerRecord record;
    w.WriteOffsetPointer(false, &record, 4);
    EXPECT_EQ(record.pointerPosition, kBlobNullPointerRecordValue);
    EXPECT_EQ(record.targetPosition, kBlobNullPointerRecordValue);
    EXPECT_EQ(record.targetSizeBefore, kBlobNullPointerRecordValue);
    EXPECT_FALSE(w.IsBeginningNextBlock());
    EXPECT_EQ(Load<int64_t>(&blob[8]), 0);
    EXPECT_EQ(w.GetCurrentBlock()->position, 16u);
    // No block follows a null pointer: the next value stays in the current block.
    int32_t after = 9;
    w.Transfer(after, "after");
    EXPECT_EQ(Load<int32_t>(&blob[16]), 9);
    // BeginBlock claimed all 24 bytes up front, so writing at 16 did not make the target grow.
    EXPECT_EQ(blob.size(), 24u);

    // A non-null pointer records where its pointee will land (the size rounded up to its alignment).
    w.AlignCurrentField(8);
    w.EndBlock();
    w.BeginBlock(8, nullptr, 8);
    // The open block covers 24..32. With the target grown to 37, the pointee starts at 40, and the
    // offset is 40 - 24 = 16.
    blob.resize(37, 0xEE); // something else appended meanwhile; the block lies before it
    w.WriteOffsetPointer(true, &record, 4);
    EXPECT_EQ(record.pointerPosition, 24u);
    EXPECT_EQ(record.targetPosition, 40u);
    EXPECT_EQ(record.targetSizeBefore, 37u);
    EXPECT_TRUE(w.IsBeginningNextBlock());
    EXPECT_EQ(Load<int64_t>(&blob[24]), 16);
    float pointee = 1.5f;
    w.Transfer(pointee, "pointee"); // opens its own block where the offset says
    EXPECT_EQ(blob.size(), 44u);
    EXPECT_EQ(Load<float>(&blob[40]), 1.5f);
    for (size_t i = 37; i < 40; ++i)
        EXPECT_EQ(blob[i], 0) << i;
    EXPECT_EQ(w.GetBlockDepth(), 1u);
}

TEST(RelocatableBlobWriter, OffsetWidthFollowsTheTargetPlatform)
{
    struct Case
    {
        int platform;
        bool wide;
    };
    // Width follows neither range nor sign: 19, 24 and 25 are wide while 20 and 26 are not, and -2
    // is wide while -1 is not.
    const Case cases[] = {{19, true},  {24, true},  {25, true},  {-2, true}, {0, false},
                          {13, false}, {20, false}, {26, false}, {-1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.platform);
        dynamic_array<uint8_t> blob;
        RelocatableBlobWriter w(blob, 0, c.platform);
        EXPECT_EQ(w.Uses64BitOffsets(), c.wide);
        ValueAndArray root;
        root.value = 3;
        root.items = {-1, 7};
        TransferRoot(w, root);
        // 16 + 2 * 4 bytes for either width, because the structure keeps an eight-byte slot for
        // its pointer; a narrow offset leaves the upper four bytes at zero.
        ASSERT_EQ(blob.size(), 24u);
        if (c.wide)
            EXPECT_EQ(Load<int64_t>(&blob[8]), 8);
        else
        {
            EXPECT_EQ(Load<int32_t>(&blob[8]), 8);
            EXPECT_EQ(Load<int32_t>(&blob[12]), 0);
        }
        EXPECT_EQ(Load<int32_t>(&blob[16]), -1);
        EXPECT_EQ(Load<int32_t>(&blob[20]), 7);

        // The pointer advances the write position by its own width.
        dynamic_array<uint8_t> other;
        RelocatableBlobWriter w2(other, 0, c.platform);
        w2.BeginBlock(16, nullptr, 8);
        w2.WriteOffsetPointer(false, nullptr, 4);
        EXPECT_EQ(w2.GetCurrentBlock()->position, c.wide ? 8u : 4u);
    }
}

TEST(RelocatableBlobWriter, SwapReversesValuesAndOffsetsButNotBytes)
{
    for (int platform : {kWidePlatform, kNarrowPlatform})
    {
        SCOPED_TRACE(platform);
        dynamic_array<uint8_t> blob;
        RelocatableBlobWriter w(blob, kSwapEndianess, platform);
        EXPECT_TRUE(w.ShouldSwapEndian());
        // one@0, yes@4, s@6 after one byte of padding, d@8, pointer@16. Bytes 24..32 of the block
        // stay unused.
        w.BeginBlock(32, nullptr, 8);
        int32_t one = 1;
        w.Transfer(one, "one");
        bool yes = true;
        w.Transfer(yes, "yes");
        uint16_t s = 0x0102;
        w.Transfer(s, "s");
        double d = 1.0;
        w.Transfer(d, "d");
        w.AlignCurrentField(8);
        w.WriteOffsetPointer(true, nullptr, 8);
        w.EndBlock();

        const std::vector<uint8_t> head(blob.begin(), blob.begin() + 8);
        EXPECT_EQ(head, (std::vector<uint8_t>{0, 0, 0, 1, 1, 0, 0x01, 0x02}));
        // 1.0 as an IEEE double is 0x3FF0000000000000; swapped on a little-endian host, its top
        // byte comes first.
        EXPECT_EQ(blob[8], 0x3F);
        EXPECT_EQ(blob[9], 0xF0);
        // The pointer at 16 points to 32: offset 16.
        if (platform == kWidePlatform)
            EXPECT_EQ(std::vector<uint8_t>(blob.begin() + 16, blob.begin() + 24),
                      (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 16}));
        else
            EXPECT_EQ(std::vector<uint8_t>(blob.begin() + 16, blob.begin() + 20), (std::vector<uint8_t>{0, 0, 0, 16}));
    }
}

TEST(RelocatableBlobWriter, FieldsAlignToTheirSizeCountedFromTheTargetStart)
{
    dynamic_array<uint8_t> blob;
    blob.resize(5, 0xEE); // the target need not start empty
    RelocatableBlobWriter w(blob, 0, kWidePlatform);
    w.BeginBlock(40, nullptr, 4);
    ASSERT_EQ(w.GetCurrentBlock()->offset, 8u);
    for (size_t i = 5; i < 8; ++i)
        EXPECT_EQ(blob[i], 0) << "padding before a block is zero";

    bool b = true;
    int32_t i32 = -7;
    bool b2 = true;
    int64_t i64 = 0x0102030405060708;
    uint16_t u16 = 0xBEEF;
    double d = 3.25;
    w.Transfer(b, "b");   // 8
    w.Transfer(i32, "i"); // 12
    w.Transfer(b2, "b2"); // 16
    w.Transfer(i64, "l"); // 24 (absolute), not block offset + 16
    w.Transfer(u16, "u"); // 32
    w.Transfer(d, "d");   // 40
    w.EndBlock();
    EXPECT_FALSE(w.HasError());
    ASSERT_EQ(blob.size(), 48u);
    EXPECT_EQ(blob[8], 1);
    EXPECT_EQ(Load<int32_t>(&blob[12]), -7);
    EXPECT_EQ(blob[16], 1);
    EXPECT_EQ(Load<int64_t>(&blob[24]), 0x0102030405060708);
    EXPECT_EQ(Load<uint16_t>(&blob[32]), 0xBEEF);
    EXPECT_EQ(Load<double>(&blob[40]), 3.25);
    for (size_t k : {9, 10, 11, 17, 18, 19, 20, 21, 22, 23, 34, 35, 36, 37, 38, 39})
        EXPECT_EQ(blob[k], 0) << k;

    // A block aligned to 16 after 48 bytes starts at 48; after 49 bytes at 64.
    w.BeginBlock(4, nullptr, 16);
    EXPECT_EQ(w.GetCurrentBlock()->offset, 48u);
    w.EndBlock();
    blob.resize(49, 0xEE);
    w.BeginBlock(4, nullptr, 16);
    EXPECT_EQ(w.GetCurrentBlock()->offset, 64u);
    // The block's four bytes exist as soon as it begins, before any Transfer: 64 + 4.
    EXPECT_EQ(blob.size(), 68u);
    w.EndBlock();
}

TEST(RelocatableBlobWriter, NestedTreeIsWrittenDepthFirstAndReadsBackAfterRelocation)
{
    Tree tree = MakeTree();
    Child extra;
    extra.values = {42};
    extra.flag = true;
    tree.extra = &extra;

    dynamic_array<uint8_t> blob;
    RelocatableBlobWriter w(blob, 0, kWidePlatform);
    TransferRoot(w, tree);
    ASSERT_FALSE(w.HasError());
    EXPECT_EQ(w.GetBlockDepth(), 0u);

    // Root 0..32, children 32..104, child 0's shorts 104..110, child 2's 110..120, extra at 120,
    // its short at 144.
    EXPECT_EQ(Load<int64_t>(&blob[8]), 24);
    // A child's pointer lies 8 bytes into its 24-byte slot, so these fields are at 40, 64 and 88.
    // Child 2's shorts follow child 0's directly, because shorts need only even positions.
    EXPECT_EQ(Load<int64_t>(&blob[32 + 8]), 104 - 40);
    EXPECT_EQ(Load<int64_t>(&blob[56 + 8]), 0);
    EXPECT_EQ(Load<int64_t>(&blob[80 + 8]), 110 - 88);
    // extra is written last: child 2's five shorts end at 120, already a multiple of 8. Its block
    // ends at 144, where its one short starts, and 144 + 2 gives the final 146.
    EXPECT_EQ(Load<int64_t>(&blob[24]), 120 - 24);
    EXPECT_EQ(Load<int64_t>(&blob[128]), 144 - 128);
    EXPECT_EQ(blob.size(), 146u);

    // Offsets are relative: a copy anywhere else (16-byte aligned, as the runtime allocates it)
    // reads the same tree.
    void* copy = TARVO_MALLOC_ALIGNED(kMemTest, blob.size() + 16, 16);
    uint8_t* base = static_cast<uint8_t*>(copy) + 16;
    memcpy(base, blob.data(), blob.size());
    // Overwriting the source makes the reads below fail if anything in the copy still led back to
    // it.
    memset(blob.data(), 0xCD, blob.size());

    EXPECT_EQ(Load<uint32_t>(base), 3u);
    EXPECT_EQ(Load<float>(base + 16), 2.5f);
    const uint8_t* children = Follow(base + 8);
    ASSERT_NE(children, nullptr);
    for (size_t i = 0; i < tree.children.size(); ++i)
    {
        SCOPED_TRACE(i);
        ExpectChildAt(children + i * Child::kBlobSize, tree.children[i]);
    }
    const uint8_t* extraBlock = Follow(base + 24);
    ASSERT_NE(extraBlock, nullptr);
    ExpectChildAt(extraBlock, extra);
    TARVO_FREE(kMemTest, copy);
}

TEST(RelocatableBlobWriter, EmptyArraysAndNullStructuresAddNoBlocks)
{
    Tree tree;
    dynamic_array<uint8_t> blob;
    RelocatableBlobWriter w(blob, 0, kWidePlatform);
    TransferRoot(w, tree);
    // The 32 bytes are the root block alone: count 0, two null offsets, padding and weight, whose
    // 0.0f is all zero bits.
    EXPECT_EQ(Bytes(blob), std::vector<uint8_t>(32, 0));
    EXPECT_FALSE(w.HasError());
}

namespace
{
struct TwoArrays
{
    static constexpr uint64_t kBlobSize = 16;
    std::vector<uint32_t> a, b;
    size_t step = 4;
    void Transfer(RelocatableBlobWriter& w)
    {
        // a is written first, so its data is in place when b is offered for sharing: b can fold
        // onto a, not the other way round. The pointer fields sit at 0 and 8.
        TransferArrayPointer(w, a.data(), static_cast<uint32_t>(a.size()), step);
        TransferArrayPointer(w, b.data(), static_cast<uint32_t>(b.size()), step);
    }
};
} // namespace

TEST(RelocatableBlobWriter, SharingFoldsAnIdenticalArrayAtAMultipleOfTheStep)
{
    struct Case
    {
        const char* name;
        bool share;
        std::vector<uint32_t> a, b;
        size_t step;
        size_t expectedSize;
        int64_t expectedOffsetOfB; // from the field at 8
    };
    // The arrays start at 16, behind the two pointers. Identical data folded: b's copy at 28 is
    // dropped, its offset becomes 16 - 8 = 8 and the size stays 28. Unfolded, b stays at 28, so 28
    // - 8 = 20 and the size is 40. The tail {7, 9} is found at 20, giving 20 - 8 = 12; with step 8
    // that position does not qualify. In the last row the match at 20..28 would reach into b's own
    // bytes at 24, so b stays.
    const Case cases[] = {
        {"identical, sharing on", true, {1, 2, 3}, {1, 2, 3}, 4, 28, 8},
        {"identical, sharing off", false, {1, 2, 3}, {1, 2, 3}, 4, 40, 20},
        {"different", true, {1, 2, 3}, {1, 2, 4}, 4, 40, 20},
        {"tail of the earlier array", true, {5, 7, 9}, {7, 9}, 4, 28, 12},
        {"tail not at a multiple of the step", true, {5, 7, 9}, {7, 9}, 8, 36, 20},
        {"step 0 folds nothing", true, {1, 2}, {1, 2}, 0, 32, 16},
        // The earlier array's last zero and the new zeros match, but the new ones are dropped.
        {"copy running into the dropped bytes", true, {5, 0}, {0, 0}, 4, 32, 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<uint8_t> blob;
        RelocatableBlobWriter w(blob, 0, kWidePlatform);
        w.SetShareIdenticalData(c.share);
        TwoArrays root;
        root.a = c.a;
        root.b = c.b;
        root.step = c.step;
        TransferRoot(w, root);
        EXPECT_EQ(blob.size(), c.expectedSize);
        EXPECT_EQ(Load<int64_t>(&blob[8]), c.expectedOffsetOfB);
        const uint8_t* b = Follow(&blob[8]);
        for (size_t i = 0; i < c.b.size(); ++i)
            EXPECT_EQ(Load<uint32_t>(b + 4 * i), c.b[i]);
    }
}

TEST(RelocatableBlobWriter, SharingNeverUsesBytesThatAreDroppedOrWrittenLater)
{
    // The pointee's zeros match the pointer's own high bytes (rewritten by the fold) and the
    // pointee itself (dropped by it).
    {
        dynamic_array<uint8_t> blob;
        RelocatableBlobWriter w(blob, 0, kWidePlatform);
        w.SetShareIdenticalData(true);
        const int32_t zeros[2] = {0, 0};
        w.BeginBlock(8, nullptr, 8);
        // In little-endian order the offset 8 is one byte 8 and seven zeros, so bytes 4..12 are
        // all zero and match the pointee at 8..16. Folding to 4 would rely on bytes that the fold
        // itself rewrites or drops, so the pointee stays.
        TransferArrayPointer(w, zeros, 2);
        w.EndBlock();
        EXPECT_EQ(blob.size(), 16u);
        EXPECT_EQ(Load<int64_t>(&blob[0]), 8);
    }
    // The zeros also match the root's fields that are not written yet.
    {
        dynamic_array<uint8_t> blob;
        RelocatableBlobWriter w(blob, 0, kWidePlatform);
        w.SetShareIdenticalData(true);
        const int32_t zeros[2] = {0, 0};
        w.BeginBlock(16, nullptr, 8);
        // The root claims 0..16 but only its pointer is written, so 8..16 still hold zeros and
        // equal the pointee at 16. If the pointer folded to 8, p and q would later overwrite the
        // array with 1 and 2.
        TransferArrayPointer(w, zeros, 2);
        int32_t p = 1, q = 2;
        w.Transfer(p, "p");
        w.Transfer(q, "q");
        w.EndBlock();
        ASSERT_EQ(blob.size(), 24u);
        const uint8_t* a = Follow(&blob[0]);
        EXPECT_EQ(Load<int32_t>(a), 0);
        EXPECT_EQ(Load<int32_t>(a + 4), 0);
    }
}

namespace
{
// Its block is nothing but one self-relative offset, whose meaning depends on where the block
// lies.
struct HoldsArray
{
    static constexpr uint64_t kBlobSize = 8;
    std::vector<int32_t> arr;
    void Transfer(RelocatableBlobWriter& w) { TransferArrayPointer(w, arr.data(), static_cast<uint32_t>(arr.size())); }
};

struct FoldTrap
{
    // Three pointer fields at 0, 8 and 16. first and junk must be in the target before s is
    // written, or there is nothing to fold onto.
    static constexpr uint64_t kBlobSize = 24;
    std::vector<int32_t> first;
    std::vector<int64_t> junk;
    HoldsArray* s = nullptr;
    void Transfer(RelocatableBlobWriter& w)
    {
        TransferArrayPointer(w, first.data(), static_cast<uint32_t>(first.size()));
        TransferArrayPointer(w, junk.data(), static_cast<uint32_t>(junk.size()));
        TransferStructPointer(w, s);
    }
};
} // namespace

TEST(RelocatableBlobWriter, StructureHoldingAFoldedPointerIsNotFolded)
{
    // s.arr folds onto `first`, so s's block holds an offset pointing out of it (-16); `junk` holds
    // the same bytes, yet a copy of s there would point elsewhere.
    HoldsArray s;
    s.arr = {1, 2};
    FoldTrap root;
    root.first = {1, 2};
    // Worked out from the layout: the root ends at 24, first takes 24..32, junk 32..40 and s's
    // block 40..48. s.arr folds back to 24, so its field at 40 holds 24 - 40 = -16. Folding s onto
    // junk at 32 would make the same -16 lead to 16, a pointer field of the root.
    root.junk = {-16};
    root.s = &s;
    dynamic_array<uint8_t> blob;
    RelocatableBlobWriter w(blob, 0, kWidePlatform);
    w.SetShareIdenticalData(true);
    TransferRoot(w, root);

    ASSERT_EQ(blob.size(), 48u);
    EXPECT_EQ(Load<int64_t>(&blob[40]), -16);
    const uint8_t* sBlock = Follow(&blob[16]);
    ASSERT_EQ(sBlock, &blob[40]);
    const uint8_t* arr = Follow(sBlock);
    EXPECT_EQ(Load<int32_t>(arr), 1);
    EXPECT_EQ(Load<int32_t>(arr + 4), 2);
}

TEST(RelocatableBlobWriter, MisuseIsLoggedAndNeverWritesOutsideItsBlock)
{
    // A size pass that undercounts: the value past the root's end must not land in the pointee.
    {
        dynamic_array<uint8_t> blob;
        RelocatableBlobWriter w(blob, 0, kWidePlatform);
        const int32_t items[2] = {7, 8};
        // The pointer fills the 8-byte root completely, so the next position, 8, is where the
        // pointee begins.
        w.BeginBlock(8, nullptr, 8);
        TransferArrayPointer(w, items, 2);
        int32_t extra = -1;
        ConsoleCapture console;
        w.Transfer(extra, "extra");
        w.Transfer(extra, "extra2");
        const std::string log = console.Text();
        w.EndBlock();
        EXPECT_TRUE(w.HasError());
        EXPECT_NE(log.find("Relocatable blob: a value lies past the end of its block"), std::string::npos) << log;
        EXPECT_EQ(log.find("Relocatable blob", log.find("Relocatable blob") + 1), std::string::npos) << "logged once";
        ASSERT_EQ(blob.size(), 16u);
        EXPECT_EQ(Load<int32_t>(&blob[8]), 7);
        EXPECT_EQ(Load<int32_t>(&blob[12]), 8);
    }
    // Writes with no open block, an unbalanced end, an offset outside the target, a block whose
    // size overflows: each is refused without touching memory.
    struct Case
    {
        const char* name;
        void (*run)(RelocatableBlobWriter&);
    };
    const Case cases[] = {
        {"value outside a block",
         [](RelocatableBlobWriter& w)
         {
             // A new writer reports that it is beginning a block, so one is opened and closed
             // first to leave the writer with none open and none expected.
             w.BeginBlock(4, nullptr, 4);
             w.EndBlock();
             int32_t v = 1;
             w.Transfer(v, "v");
         }},
        {"end without a block", [](RelocatableBlobWriter& w) { w.EndBlock(); }},
        {"align outside a block", [](RelocatableBlobWriter& w) { w.AlignCurrentField(8); }},
        {"pointer outside a block", [](RelocatableBlobWriter& w) { w.WriteOffsetPointer(true, nullptr, 8); }},
        {"offset past the target", [](RelocatableBlobWriter& w) { w.WriteOffset(~uint64_t(0) - 2, 5); }},
        {"block size overflow",
         [](RelocatableBlobWriter& w)
         {
             w.BeginBlock(4, nullptr, 8);
             w.EndBlock();
             // The first block leaves 4 bytes, so this one would start at 8, and 8 + (2^64 - 3)
             // wraps round to 5. Without that non-zero start the sum would not overflow.
             w.BeginBlock(~uint64_t(0) - 2, nullptr, 8);
             int32_t v = 1;
             w.Transfer(v, "v");
             w.EndBlock();
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<uint8_t> blob;
        RelocatableBlobWriter w(blob, 0, kWidePlatform);
        ConsoleCapture console;
        c.run(w);
        const std::string log = console.Text();
        EXPECT_TRUE(w.HasError());
        EXPECT_NE(log.find("Relocatable blob: "), std::string::npos) << log;
        EXPECT_LE(blob.size(), 4u);
        // The depth is unsigned, so an EndBlock too many must leave it at 0 rather than wrap.
        EXPECT_EQ(w.GetBlockDepth(), 0u);
    }
}
