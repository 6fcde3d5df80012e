/*
 * Checks a renderer's settings and its stored form. Setter tests cover defaults, sorting keys,
 * sub-mesh indices and slot counts. The storage tests write a renderer to bytes, build the type
 * tree that describes them, and read the bytes back through three kinds of reader, comparing by
 * writing again. Several tests patch bytes at fixed offsets, so they depend on the field order
 * that the type tree test spells out. A change to the stored layout therefore has to be carried
 * through the size sum, the offsets and the list of names together.
 */
#include "RenderingTestSupport.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Tests/Common/ConsoleCapture.h"

#include <cstring>
#include <vector>

namespace
{
using Bytes = LabelVector<uint8_t>;

// Writing the same state twice must give the same bytes, since the round trip test compares a
// second writing with memcmp.
Bytes Write(Renderer& renderer)
{
    Bytes bytes;
    BinaryStreamWriter writer(0, bytes);
    renderer.TransferBinaryStreamWriter(writer);
    return bytes;
}

TypeTree TreeOf(Renderer& renderer)
{
    TypeTree tree;
    GenerateTypeTree(renderer, tree, 0);
    return tree;
}

// 0 stream, 1 swapped stream (of the big-endian copy), 2 version-tolerant; answers whether the
// read stayed inside the bytes.
bool ReadAs(int kind, Renderer& renderer, const Bytes& bytes, const TypeTree& tree)
{
    // The reader borrows the bytes through this source, so both must outlive the read. An empty
    // vector is passed as a null pointer with size 0.
    MemoryRangeCacher source(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "test");
    if (kind == 2)
    {
        // Unlike the two plain stream readers, this one is led by the type tree of the written
        // data and matches fields through it.
        VersionTolerantReader reader(0, TypeTreeIterator(&tree, 0), source, 0, bytes.size());
        renderer.TransferVersionTolerantReader(reader);
        // The bounds question is put to the cursor before the reader is ended, and the answer is
        // kept in a local for the return.
        const bool ok = !reader.GetCursor().IsOutOfBounds();
        reader.End();
        return ok;
    }
    if (kind == 1)
    {
        SwappedBinaryStreamReader reader(0);
        reader.GetCursor().Begin(source, 0, bytes.size());
        renderer.TransferSwappedBinaryStreamReader(reader);
        const bool ok = !reader.GetCursor().IsOutOfBounds();
        reader.GetCursor().End();
        return ok;
    }
    BinaryStreamReader reader(0);
    reader.GetCursor().Begin(source, 0, bytes.size());
    renderer.TransferBinaryStreamReader(reader);
    const bool ok = !reader.GetCursor().IsOutOfBounds();
    reader.GetCursor().End();
    return ok;
}

class RecordingRemap : public GenerateIDFunctor
{
  public:
    // Notes each ID in the order visited, null references included, and answers with a shifted
    // one. The shift shows whether the remapper writes the answer back: 11 must turn into 1011.
    int32_t GenerateInstanceID(int32_t id, uint32_t) override
    {
        seen.push_back(id);
        return id + 1000;
    }
    std::vector<int32_t> seen;
};

class RendererComponentTest : public RendererTest
{
  protected:
    // A renderer with every stored field away from its default.
    TestRenderer* MakeConfigured()
    {
        TestRenderer* r = MakeRenderer("Configured", false);
        r->SetMaterialCount(3);
        // Slot 1 is left at 0, so an empty reference between two set ones goes through storage and
        // remapping as well.
        r->SetMaterial(0, 11);
        r->SetMaterial(2, 13);
        r->SetShadowCastingMode(3);
        r->SetReceiveShadows(false);
        r->SetStaticBatchInfo(2, 1);
        r->SetStaticBatchRoot(21);
        // The order comes before the layer in this call: order -5 in layer 2.
        r->SetSortingOrderAndLayer(-5, 2);
        TransformInfo& info = r->GetTransformInfo();
        info.lightmapIndex = 4;
        info.dynamicLightmapIndex = 7;
        info.lightmapST = Vector4f(0.5f, 0.25f, 0.125f, 2);
        info.dynamicLightmapST = Vector4f(3, 4, 5, 6);
        return r;
    }
};

TEST_F(RendererComponentTest, ResetGivesOneSlotAndTheDefaultSettings)
{
    TestRenderer* r = MakeRenderer();
    EXPECT_EQ(r->GetMaterialCount(), 1);
    EXPECT_TRUE(r->GetEnabled());
    EXPECT_EQ(r->GetShadowCastingMode(), 1);
    EXPECT_TRUE(r->GetReceiveShadows());
    EXPECT_EQ(r->GetMotionVectorMode(), 1);
    EXPECT_EQ(r->GetLightProbeUsage(), 1);
    EXPECT_EQ(r->GetReflectionProbeUsage(), 1);
    EXPECT_EQ(r->GetRendererType(), TestRenderer::kType);
    const TransformInfo& info = r->GetTransformInfo();
    EXPECT_EQ(info.lightmapIndex, 0xFFFF);
    EXPECT_EQ(info.dynamicLightmapIndex, 0xFFFF);
    EXPECT_EQ(info.lightmapST, Vector4f(1, 1, 0, 0));
    EXPECT_EQ(info.dynamicLightmapST, Vector4f(1, 1, 0, 0));
    EXPECT_EQ(info.sortingKey, 0x80008000u);
    EXPECT_EQ(info.sortingGroupWord, 0xFFFFF000u);
    EXPECT_EQ(info.lightProbeHint, -1);
}

TEST_F(RendererComponentTest, SortingKeyPacksLayerAboveOrder)
{
    struct Case
    {
        int16_t layer, order;
        uint32_t key;
    };
    // The layer fills the upper 16 bits and the order the lower 16, each with 0x8000 added so that
    // negative values compare below positive ones as unsigned numbers. Layer -1 gives 0x7FFF above
    // 0x8000; layer 1 with order -32768 gives 0x8001 above 0x0000, so the layer outweighs even the
    // lowest order.
    const Case cases[] = {{0, 0, 0x80008000u}, {-1, 0, 0x7FFF8000u}, {0, -1, 0x80007FFFu}, {1, -32768, 0x80010000u}};
    TestRenderer* r = MakeRenderer();
    for (const Case& c : cases)
    {
        r->SetSortingOrderAndLayer(c.order, c.layer);
        r->UpdateSortingKey();
        EXPECT_EQ(r->GetSortingKey(), c.key) << c.layer << ", " << c.order;
        EXPECT_EQ(r->GetTransformInfo().sortingGroupWord, 0xFFFFF000u);
    }
}

TEST_F(RendererComponentTest, SubMeshIndexFollowsTheStaticBatch)
{
    TestRenderer* r = MakeRenderer();
    // The batch starts at sub-mesh 3 and holds 2, so a slot maps to 3 plus the smaller of the slot
    // and 1. Slot 5 thus lands on 4, the last sub-mesh of the batch.
    r->SetStaticBatchInfo(3, 2);
    EXPECT_EQ(r->GetSubMeshIndex(0), 3);
    EXPECT_EQ(r->GetSubMeshIndex(1), 4);
    EXPECT_EQ(r->GetSubMeshIndex(5), 4);
    EXPECT_EQ(r->GetSubsetIndex(5), 4);
    // A count of 0 means there is no batch range to clamp to, so slot 5 gives 3 + 5 = 8.
    r->SetStaticBatchInfo(3, 0);
    EXPECT_EQ(r->GetSubMeshIndex(5), 8);
}

TEST_F(RendererComponentTest, MaterialCountChangesClampTheStaticBatch)
{
    TestRenderer* r = MakeRenderer();
    r->SetMaterialCount(4);
    r->SetMaterial(3, 99);
    r->SetStaticBatchInfo(1, 4);
    // Setting the count it already has must keep the slots and the batch count as they are.
    r->SetMaterialCount(4);
    EXPECT_EQ(r->GetMaterialID(3), 99);
    EXPECT_EQ(r->GetTransformInfo().subMeshCount, 4);
    // Shrinking to two slots pulls the batch's sub-mesh count from 4 down to 2. Growing again
    // afterwards gives an empty slot.
    r->SetMaterialCount(2);
    EXPECT_EQ(r->GetMaterialCount(), 2);
    EXPECT_EQ(r->GetTransformInfo().subMeshCount, 2);
    r->SetMaterialCount(3);
    EXPECT_EQ(r->GetMaterialID(2), 0);
}

TEST_F(RendererComponentTest, StoredFormRoundTripsUnderEveryKind)
{
    TestRenderer* source = MakeConfigured();
    // The sum below comes to 144 bytes, with each reference taking 12. The corrupt count test
    // relies on the same layout.
    const Bytes bytes = Write(*source);
    // m_GameObject (12), five flag bytes and 3 of padding, two lightmap indices, two vectors, the
    // material count and three references, the batch info, three references, the sorting values.
    EXPECT_EQ(bytes.size(), 12u + 8 + 4 + 32 + 4 + 36 + 4 + 36 + 8);
    const TypeTree tree = TreeOf(*source);
    // The swapped copy is made field by field from the type tree, because the bytes to turn around
    // depend on the width of each field.
    Bytes swapped = bytes;
    ASSERT_TRUE(SwapObjectBytes(tree, swapped.data(), swapped.size()));
    for (int kind = 0; kind < 3; ++kind)
    {
        TestRenderer* copy = MakeRenderer("Copy", false);
        ASSERT_TRUE(ReadAs(kind, *copy, kind == 1 ? swapped : bytes, tree)) << kind;
        EXPECT_FALSE(copy->HasFailedLoad());
        // Comparing a second writing covers the whole stored form, including fields that have no
        // check of their own here.
        const Bytes again = Write(*copy);
        ASSERT_EQ(again.size(), bytes.size()) << kind;
        EXPECT_EQ(memcmp(again.data(), bytes.data(), bytes.size()), 0) << kind;
        EXPECT_EQ(copy->GetShadowCastingMode(), 3);
        EXPECT_FALSE(copy->GetReceiveShadows());
        EXPECT_EQ(copy->GetMaterialID(2), 13);
    }
}

TEST_F(RendererComponentTest, FlagBytesKeepOnlyTheirLowBits)
{
    TestRenderer* source = MakeRenderer("Source", false);
    Bytes bytes = Write(*source);
    // The object reference fills bytes 0 to 11 and m_Enabled byte 12, so the shadow mode sits at
    // 13. 0xFE is 11111110 in binary: its low two bits are 10, or 2, and its low bit is 0. The
    // surplus high bits must not leak into other settings, such as the renderer type checked last.
    bytes[13] = 0xFE; // m_CastShadows: low two bits 2
    bytes[14] = 0xFE; // m_ReceiveShadows: low bit 0
    bytes[16] = 0x07; // m_LightProbeUsage: 3
    TestRenderer* copy = MakeRenderer("Copy", false);
    ASSERT_TRUE(ReadAs(0, *copy, bytes, TreeOf(*source)));
    EXPECT_EQ(copy->GetShadowCastingMode(), 2);
    EXPECT_FALSE(copy->GetReceiveShadows());
    EXPECT_EQ(copy->GetLightProbeUsage(), 3);
    EXPECT_EQ(copy->GetRendererType(), TestRenderer::kType);
}

TEST_F(RendererComponentTest, RemapperVisitsReferencesInOrder)
{
    TestRenderer* r = MakeConfigured();
    RecordingRemap remap;
    // The remapper replaces references in place, so the renderer itself holds the shifted IDs
    // afterwards.
    PPtrRemapper remapper(remap, 0, true);
    r->TransferPPtrRemapper(remapper);
    // m_GameObject, the three slots, the batch root, the probe anchor, the volume override.
    ASSERT_EQ(remap.seen.size(), 7u);
    EXPECT_EQ(remap.seen[1], 11);
    EXPECT_EQ(remap.seen[2], 0);
    EXPECT_EQ(remap.seen[3], 13);
    EXPECT_EQ(remap.seen[4], 21);
    EXPECT_EQ(r->GetMaterialID(0), 1011);
}

TEST_F(RendererComponentTest, TypeTreeNamesTheStoredFields)
{
    TestRenderer* r = MakeRenderer();
    const TypeTree tree = TreeOf(*r);
    std::vector<std::string> names;
    // The walk takes only the direct children of the root, so nested parts such as the elements of
    // a vector do not show up in the names.
    for (TypeTreeIterator c = TypeTreeIterator(&tree, 0).Children(); !c.IsNull(); c = c.Next())
        names.push_back(std::string(c.Type()) + " " + c.Name());
    const std::vector<std::string> expected = {"PPtr<GameObject> m_GameObject",
                                               "bool m_Enabled",
                                               "UInt8 m_CastShadows",
                                               "UInt8 m_ReceiveShadows",
                                               "UInt8 m_MotionVectors",
                                               "UInt8 m_LightProbeUsage",
                                               "UInt8 m_ReflectionProbeUsage",
                                               "UInt16 m_LightmapIndex",
                                               "UInt16 m_LightmapIndexDynamic",
                                               "Vector4f m_LightmapTilingOffset",
                                               "Vector4f m_LightmapTilingOffsetDynamic",
                                               "vector m_Materials",
                                               "StaticBatchInfo m_StaticBatchInfo",
                                               "PPtr<Transform> m_StaticBatchRoot",
                                               "PPtr<Transform> m_ProbeAnchor",
                                               "PPtr<GameObject> m_LightProbeVolumeOverride",
                                               "int m_SortingLayerID",
                                               "SInt16 m_SortingLayer",
                                               "SInt16 m_SortingOrder"};
    EXPECT_EQ(names, expected);
}

// A stored material count that the bytes left cannot hold fails the load with one error, before
// anything is sized by it.
TEST_F(RendererComponentTest, MaterialCountBeyondTheDataFailsTheLoad)
{
    TestRenderer* source = MakeConfigured();
    const Bytes good = Write(*source);
    const TypeTree tree = TreeOf(*source);
    // The count follows the object reference, the flag block, the two lightmap indices and the two
    // vectors, which puts it at byte 56.
    const size_t countAt = 12 + 8 + 4 + 32;
    Bytes swappedGood = good;
    ASSERT_TRUE(SwapObjectBytes(tree, swappedGood.data(), swappedGood.size()));
    // After the count 144 - 60 = 84 bytes are left, room for exactly 7 references of 12 bytes. So
    // 8 is the smallest count that cannot fit, as it needs 96. The negative counts would turn into
    // huge sizes if taken as unsigned.
    const int32_t counts[] = {INT32_MIN, -1, 8, 1000000};
    for (int32_t count : counts)
    {
        for (int kind = 0; kind < 3; ++kind)
        {
            Bytes bad = kind == 1 ? swappedGood : good;
            // The swapped reader turns the four bytes around again, so the count is stored swapped
            // for it and every kind sees the same value.
            const int32_t stored =
                kind == 1 ? static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(count))) : count;
            memcpy(bad.data() + countAt, &stored, 4);
            TestRenderer* copy = MakeRenderer("Bad", false);
            ConsoleCapture console;
            // The answer about bounds is dropped on purpose: the load has to be marked as failed
            // by the count check, whatever the cursor says.
            ReadAs(kind, *copy, bad, tree);
            EXPECT_TRUE(copy->HasFailedLoad()) << count << " kind " << kind;
            EXPECT_EQ(copy->GetMaterialCount(), 0);
            EXPECT_EQ(console.Count("material list is corrupt"), 1u) << console.Text();
            EXPECT_TRUE(copy->ReportLayoutMismatch(0, 0));
            // A failed renderer stays out of the scene.
            copy->GetGameObject().Activate();
            // The object is active by now, so a renderer whose load had succeeded could join the
            // scene here; the failed load is what holds this one back.
            copy->OnAfterLoad(0);
            EXPECT_FALSE(copy->IsInScene());
        }
    }
}
} // namespace
