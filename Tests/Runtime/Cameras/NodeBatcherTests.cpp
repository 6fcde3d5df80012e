// The node batcher on the null device: dropped nodes after a failed apply, one batch for
// consecutive nodes, and the per-draw values written (and the batch flushed) only on a change.
#include "Runtime/Cameras/RenderLoops/NodeBatcher.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/ShaderData/BuiltinShaderParams.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/Shaders/ShaderRuntimeTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// Draw callbacks are plain function pointers with no user data, so what they saw goes into this
// function-local static, which the tests read back. The list keeps call order: {-3, 3} means a
// batch of three nodes and then node 3 alone.
std::vector<int>& Draws()
{
    static std::vector<int> draws; // a single node's index, or -(count) for a batch
    return draws;
}

void CountSingle(const RenderNode*, int nodeIndex, uint32_t, int)
{
    Draws().push_back(nodeIndex);
}

// Holds the items of the latest batch only, because CountBatch assigns instead of appending. After
// three batches it shows the third.
std::vector<BatchItem>& BatchedItems()
{
    static std::vector<BatchItem> items;
    return items;
}

// Copies the items instead of keeping the pointer, so a test can look at them after Flush has
// returned.
void CountBatch(const RenderNode*, const BatchItem* items, int count, uint32_t)
{
    Draws().push_back(-count);
    BatchedItems().assign(items, items + count);
}

// Gives each test four nodes that may batch with each other, plus one applied-on-demand pass. The
// tests build their own NodeBatcher over m_Nodes.data(), so m_Nodes must not be resized once a
// batcher exists.
class NodeBatcherTest : public ShaderRuntimeTest
{
  protected:
    void SetUp() override
    {
        TestShaderBuilder builder("Test/Batcher");
        SerializedPass pass = MakeTestPass("P", nullptr);
        builder.AddProgramPair(pass, kGood);
        builder.AddSubShader({pass});
        m_Shader = Load(builder);
        m_Material = Material::CreateMaterial(m_Shader, 0);
        // Takes a reference that TearDown has to give back with Release.
        m_Data = m_Material->AcquireSharedDataForRender();
        m_Pass = FirstPass(m_Shader);
        ASSERT_NE(nullptr, m_Pass);
        m_Nodes.resize(4);
        for (RenderNode& node : m_Nodes)
        {
            node.drawCallback = &CountSingle;
            node.batchDrawCallback = &CountBatch;
            // Apply passes the same two bits as its batch flags. A node lacking one of them, as
            // node 3 in the batching test, is drawn by itself.
            node.batchFlags = kNodeBatchDynamicAllowed | kNodeBatchNotStatic;
        }
        // The list is static and outlives a test, so draws left by the previous one are dropped
        // here.
        Draws().clear();
    }
    void TearDown() override
    {
        // The reference from AcquireSharedDataForRender goes back before the material that handed
        // it out is destroyed.
        m_Data->Release(kMemMaterial);
        DestroySingleObject(m_Material);
    }
    // Applies the fixture's single pass and returns the batcher's result, where the tests take -1
    // as a failed apply. A test calls it before adding nodes that are meant to draw.
    int32_t Apply(NodeBatcher& batcher)
    {
        return batcher.ApplyPass(*GetGlobalPassContextPtr(), *m_Data, m_Shader, *m_Pass, 0,
                                 kNodeBatchDynamicAllowed | kNodeBatchNotStatic, false, nullptr);
    }
    // Resolves the name to its slot and points into the device's own value array, so elements 0 to
    // 3 are x, y, z and w as last written.
    const float* Builtin(const char* name)
    {
        int slot = -1;
        EXPECT_TRUE(IsVectorParamName(name, &slot));
        return GetGfxDevice().GetBuiltinParamValues().vectors[slot];
    }

    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    SharedMaterialData* m_Data = nullptr;
    Pallastre::Pass* m_Pass = nullptr;
    std::vector<RenderNode> m_Nodes;
};
} // namespace

TEST_F(NodeBatcherTest, AFailedApplyDropsEveryNodeUntilTheNextGoodApply)
{
    NodeBatcher batcher(m_Nodes.data(), true, false, false);
    ASSERT_NE(-1, Apply(batcher));
    batcher.AddNode(0, 0);
    batcher.FailPass(); // the setup's material lost its shader: the pending node still draws
    batcher.AddNode(1, 0);
    batcher.AddNode(2, 0);
    batcher.Flush();
    // Node 0 was pending when FailPass came and still drew; nodes 1 and 2 arrived afterwards and
    // left no trace, even at Flush.
    EXPECT_EQ((std::vector<int>{0}), Draws());
    // Flush does not reset the failure; the next successful Apply is what lets nodes in again.
    EXPECT_TRUE(batcher.LastApplyFailed());
    ASSERT_NE(-1, Apply(batcher));
    batcher.AddNode(3, 0);
    batcher.Flush();
    EXPECT_EQ((std::vector<int>{0, 3}), Draws());
}

TEST_F(NodeBatcherTest, ConsecutiveNodesDrawAsOneBatchAndANodeThatMayNotBatchAlone)
{
    NodeBatcher batcher(m_Nodes.data(), true, false, false);
    ASSERT_NE(-1, Apply(batcher));
    batcher.AddNode(0, 0);
    // A different sub-mesh does not split the batch: nodes 0, 1 and 2 use sub-meshes 0, 1, 0 and
    // still go out together.
    batcher.AddNode(1, 1);
    batcher.AddNode(2, 0);
    m_Nodes[3].batchFlags = kNodeBatchNotStatic; // its renderer may not be batched
    batcher.AddNode(3, 0);
    batcher.Flush();
    // Node 3 ends the pending batch of three, then reaches the single-node callback as its plain
    // index.
    EXPECT_EQ((std::vector<int>{-3, 3}), Draws());
    // The batch callback gets each item's sub-mesh (the material slot of custom-drawn nodes).
    ASSERT_EQ(3u, BatchedItems().size());
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(i, BatchedItems()[i].nodeIndex);
        EXPECT_EQ(i == 1 ? 1u : 0u, BatchedItems()[i].subMeshIndex);
    }
}

TEST_F(NodeBatcherTest, PerDrawValuesAreWrittenAndFlushOnlyOnAChange)
{
    struct FadeCase
    {
        float first, second;
        bool flushes;
    };
    // Positive fades compare by sixteenth: 0.27 * 16 = 4.32 and 0.31 * 16 = 4.96 both fall in step
    // 4, while 0.40 * 16 = 6.4 is in step 6 and flushes. Negative fades do not get this tolerance,
    // so -0.27 and -0.31 flush although their sizes share a step. A change of sign flushes too.
    const FadeCase fades[] = {
        {0.27f, 0.31f, false}, // the same sixteenth: cross-fades compare by step
        {-0.27f, -0.31f, true}, {-0.3f, -0.3f, false}, {0.0f, 0.0f, false}, {0.27f, 0.40f, true}, {0.27f, -0.27f, true},
    };
    for (const FadeCase& c : fades)
    {
        // A new batcher for each pair keeps the last fade of one case from being compared with the
        // first of the next.
        NodeBatcher batcher(m_Nodes.data(), true, false, false);
        ASSERT_NE(-1, Apply(batcher));
        batcher.SetLODFade(c.first);
        // Cleared after the first fade, so that the count below belongs to the second one alone.
        Draws().clear();
        batcher.AddNode(0, 0);
        batcher.SetLODFade(c.second);
        EXPECT_EQ(c.flushes ? 1u : 0u, Draws().size()) << c.first << " then " << c.second;
        batcher.Flush();
        if (c.second != 0.0f)
        {
            // The device gets the fade without its sign. When nothing flushed, the second value
            // was not written either: after 0.27 then 0.31 the parameter still reads 0.27.
            EXPECT_FLOAT_EQ(c.flushes ? std::fabs(c.second) : std::fabs(c.first), Builtin("tarvo_LODFade")[0]);
        }
    }

    // Lightmap scale-offsets: the identity once for nodes without lightmaps, always for a static batch.
    NodeBatcher batcher(m_Nodes.data(), true, false, false);
    ASSERT_NE(-1, Apply(batcher));
    RenderNode plain = m_Nodes[0];
    // The first call on a fresh batcher sets the starting state; the later calls are compared with
    // it.
    batcher.SetLightmapST(plain);
    Draws().clear();
    batcher.AddNode(0, 0);
    batcher.SetLightmapST(plain);
    EXPECT_TRUE(Draws().empty()) << "a second node without lightmaps writes nothing";
    RenderNode lightmapped = plain;
    lightmapped.lightmapIndex = 3;
    lightmapped.lightmapST = Vector4f(0.5f, 0.5f, 0.25f, 0.0f);
    batcher.SetLightmapST(lightmapped);
    EXPECT_EQ(1u, Draws().size()) << "a change flushes the batch first";
    EXPECT_EQ(0.5f, Builtin("tarvo_LightmapST")[0]);
    RenderNode batched = lightmapped;
    // A sub-mesh count above zero marks the node as statically batched, so its own scale of 0.5
    // and offset of 0.25 are replaced by scale 1 and offset 0.
    batched.subMeshCount = 2;
    batcher.SetLightmapST(batched);
    EXPECT_EQ(1.0f, Builtin("tarvo_LightmapST")[0]);
    EXPECT_EQ(0.0f, Builtin("tarvo_LightmapST")[2]);
}

namespace
{
int g_PropertiesDrawSubMesh = -1;
// Leaves Draws() alone on purpose of the test below: an empty list there shows that the ordinary
// callback did not run as well.
void CountWithProperties(const RenderNode*, int, uint32_t, int subMesh)
{
    g_PropertiesDrawSubMesh = subMesh;
}
} // namespace

TEST_F(NodeBatcherTest, DrawingOneNodeTakesThePreferredCallbackOnlyWhenAsked)
{
    // The preference is its own flag: every bit of the 32-bit sub-mesh word reaches the callback.
    NodeBatcher batcher(m_Nodes.data(), true, false, false);
    m_Nodes[1].drawWithPropertiesCallback = &CountWithProperties;
    PassContext& context = *GetGlobalPassContextPtr();
    // 0x7FFFFFFF is the largest positive int, so it passes from the unsigned argument to the
    // callback's int unchanged. A flag packed into one of its bits would show up as a different
    // number.
    batcher.DrawNode(context, *m_Data, m_Shader, *m_Pass, 0, nullptr, 1, 0x7FFFFFFFu, true);
    EXPECT_EQ(0x7FFFFFFF, g_PropertiesDrawSubMesh);
    EXPECT_TRUE(Draws().empty());
    batcher.DrawNode(context, *m_Data, m_Shader, *m_Pass, 0, nullptr, 1, 2, false);
    EXPECT_EQ((std::vector<int>{1}), Draws());
    // Node 0 has no properties callback, so the preference falls back to its ordinary draw
    // callback instead of skipping the node.
    batcher.DrawNode(context, *m_Data, m_Shader, *m_Pass, 0, nullptr, 0, 2, true); // no such callback
    EXPECT_EQ((std::vector<int>{1, 0}), Draws());
}

TEST_F(NodeBatcherTest, ProxyVolumeAndProbeOcclusionAreWrittenOnlyOnAChange)
{
    LightProbeProxyVolumeRecord volumes[2];
    volumes[0].center = Vector3f(1.0f, 2.0f, 3.0f);
    volumes[0].extents = Vector3f(2.0f, 4.0f, 0.5f);
    volumes[0].texelSize = 0.25f;
    volumes[0].volumeLocal = 0;
    volumes[1].extents = Vector3f(0.0f, 0.0f, 0.0f); // degenerate: no scale
    RenderNode node = m_Nodes[0];
    // The usage is a multi-bit field, so it is cleared before the new value is put in; OR alone
    // would mix it with the old value. Here 2 selects the proxy volume and 1, used below, blended
    // probes.
    node.rendererFlags = (node.rendererFlags & ~kLightProbeUsageField) | (2u << kLightProbeUsageShift);

    struct Case
    {
        uint16_t index;
        bool usesVolume;
        float min0, sizeInv0, param0, param1, param2;
    };
    // Volume 0 has centre x 1 and half-size x 2, so its minimum is 1 - 2 = -1 and its inverse size
    // 1 / (2 * 2) = 0.25. The three parameters are whether the volume is sampled, its local-space
    // flag and its texel size. With blended probes the minimum and texel size are still written,
    // but the inverse size is 1.
    const Case cases[] = {
        {0, true, -1.0f, 0.25f, 1.0f, 0.0f, 0.25f},
        {1, true, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f},                   // extents near zero: (1, 1, 1)
        {0, false, -1.0f, 1.0f, 0.0f, 0.0f, 0.25f},                // blend probes: the volume is not sampled
        {kNoProxyVolume, true, -INFINITY, 1.0f, 0.0f, 1.0f, 1.0f}, // the default volume
        {7, true, -INFINITY, 1.0f, 0.0f, 1.0f, 1.0f},              // past the scene's volumes: the default
    };
    for (const Case& c : cases)
    {
        // A fresh batcher has no earlier volume to compare with, so each case gets its values
        // written.
        NodeBatcher batcher(m_Nodes.data(), true, false, false);
        ASSERT_NE(-1, Apply(batcher));
        RenderNode n = node;
        n.lightProbeVolumeIndex = c.index;
        if (!c.usesVolume)
            n.rendererFlags = (n.rendererFlags & ~kLightProbeUsageField) | (1u << kLightProbeUsageShift);
        batcher.SetProxyVolume(n, volumes, 2);
        EXPECT_FLOAT_EQ(c.min0, Builtin("tarvo_ProbeVolumeMin")[0]) << "volume " << c.index;
        EXPECT_FLOAT_EQ(c.sizeInv0, Builtin("tarvo_ProbeVolumeSizeInv")[0]) << "volume " << c.index;
        EXPECT_FLOAT_EQ(c.param0, Builtin("tarvo_ProbeVolumeParams")[0]) << "volume " << c.index;
        EXPECT_FLOAT_EQ(c.param1, Builtin("tarvo_ProbeVolumeParams")[1]) << "volume " << c.index;
        EXPECT_FLOAT_EQ(c.param2, Builtin("tarvo_ProbeVolumeParams")[2]) << "volume " << c.index;
    }

    // The same index again writes nothing and keeps the batch; another one flushes it first.
    NodeBatcher batcher(m_Nodes.data(), true, false, false);
    ASSERT_NE(-1, Apply(batcher));
    node.lightProbeVolumeIndex = 0;
    batcher.SetProxyVolume(node, volumes, 2);
    Draws().clear();
    batcher.AddNode(0, 0);
    batcher.SetProxyVolume(node, volumes, 2);
    EXPECT_TRUE(Draws().empty());
    node.lightProbeVolumeIndex = 1;
    batcher.SetProxyVolume(node, volumes, 2);
    EXPECT_EQ(1u, Draws().size());

    // Probe occlusion starts at (1, 1, 1, 1); changes below 1e-10 (squared) are not written.
    EXPECT_EQ(1.0f, Builtin("tarvo_ProbesOcclusion")[3]);
    Draws().clear();
    batcher.AddNode(0, 0);
    // The difference of about 1e-6 squares to about 1e-12, below the threshold, so the old 1.0
    // stays on the device. The next value differs by 0.75, or 0.5625 squared, and is written.
    const float same[4] = {1.0f, 1.0f, 1.0f, 1.0f - 1e-6f};
    batcher.SetProbeOcclusion(same);
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(1.0f, Builtin("tarvo_ProbesOcclusion")[3]);
    const float shadowed[4] = {1.0f, 1.0f, 1.0f, 0.25f};
    batcher.SetProbeOcclusion(shadowed);
    EXPECT_EQ(1u, Draws().size());
    EXPECT_EQ(0.25f, Builtin("tarvo_ProbesOcclusion")[3]);
}

TEST_F(NodeBatcherTest, ReflectionProbesAreWrittenFirstAndThenOnlyOnAChange)
{
    int cube0 = -1;
    ASSERT_TRUE(IsTextureParamName("tarvo_SpecCube0", &cube0));
    // Reads the device each time it is called, so it sees both the batcher's writes and the zeros
    // the test plants.
    const auto texture0 = [&] { return GetGfxDevice().GetBuiltinParamValues().textures[cube0][0]; };
    ReflectionProbeBlendRecord sky;
    sky.probes[0].boxCenter = Vector3f(1.0f, 2.0f, 3.0f);
    sky.probes[0].boxExtents = Vector3f(1.0f, 1.0f, 1.0f);
    sky.probes[0].textureID.m_ID = 41;
    sky.probes[0].hdr = Vector4f(2.0f, 1.0f, 0.0f, 0.0f);
    sky.blend = 0.75f;

    NodeBatcher batcher(m_Nodes.data(), true, false, false);
    ASSERT_NE(-1, Apply(batcher));
    batcher.SetReflectionProbes(sky);
    EXPECT_EQ(41, texture0());
    EXPECT_EQ(2.0f, Builtin("tarvo_SpecCube0_HDR")[0]);
    // The box is sent as corners, not as centre and extents: z is 3 + 1 = 4.
    EXPECT_EQ(4.0f, Builtin("tarvo_SpecCube0_BoxMax")[2]);
    EXPECT_EQ(0.75f, Builtin("tarvo_SpecCube0_BoxMin")[3]) << "the blend weight rides on BoxMin.w";

    // The same record keeps the batch and writes nothing; a change in any field flushes it first.
    Draws().clear();
    batcher.AddNode(0, 0);
    // Plants a zero where the batcher last wrote 41. If it stays zero the batcher skipped the
    // write; if 41 comes back the record was sent again.
    GetGfxDevice().GetBuiltinParamValues().textures[cube0][0] = 0;
    batcher.SetReflectionProbes(sky);
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(0, texture0()) << "an equal record is not written again";
    const auto changed = [&](void (*change)(ReflectionProbeBlendRecord&))
    {
        ReflectionProbeBlendRecord other = sky;
        change(other);
        return other;
    };
    // Each entry differs from sky in one field. Two of them touch only the second probe, yet the
    // first probe's texture must come back as 41, so one changed field rewrites the whole record.
    const ReflectionProbeBlendRecord changes[] = {
        changed([](ReflectionProbeBlendRecord& r) { r.blend = 0.5f; }),
        changed([](ReflectionProbeBlendRecord& r) { r.probes[1].textureID.m_ID = 7; }),
        changed([](ReflectionProbeBlendRecord& r) { r.probes[0].hdr.w = 1.0f; }),
        changed([](ReflectionProbeBlendRecord& r) { r.probes[1].probePosition.w = 1.0f; }),
    };
    for (const ReflectionProbeBlendRecord& record : changes)
    {
        Draws().clear();
        batcher.AddNode(0, 0);
        GetGfxDevice().GetBuiltinParamValues().textures[cube0][0] = 0;
        batcher.SetReflectionProbes(record);
        EXPECT_EQ(1u, Draws().size()) << "the pending node is drawn with the old probes";
        EXPECT_EQ(41, texture0());
        // Puts sky back so that the next record again differs from the batcher's last one in a
        // single field. No node is pending here, so this adds no draw.
        batcher.SetReflectionProbes(sky);
    }
}

TEST_F(NodeBatcherTest, TheLightmapMatrixHoldsTheNodesScaleAndOffset)
{
    int slot = -1;
    ASSERT_TRUE(IsMatrixParamName("tarvo_LightmapMatrix", &slot));
    // Points at the device's storage, so the same pointer shows the new matrix after each case.
    const float* m = GetGfxDevice().GetBuiltinParamValues().matrices[slot];
    struct Case
    {
        uint16_t lightmapIndex;
        int32_t subMeshCount;
        float scaleX, scaleY, offsetX, offsetY;
    } cases[] = {
        {0, 0, 0.5f, 0.25f, 0.125f, 0.75f},
        {0xFFFE, 0, 1.0f, 1.0f, 0.0f, 0.0f}, // no lightmap
        {3, 2, 1.0f, 1.0f, 0.0f, 0.0f},      // statically batched: the batch holds its coordinates
    };
    for (const Case& c : cases)
    {
        NodeBatcher batcher(m_Nodes.data(), true, false, false);
        ASSERT_NE(-1, Apply(batcher));
        RenderNode node = m_Nodes[0];
        node.lightmapIndex = c.lightmapIndex;
        node.subMeshCount = c.subMeshCount;
        node.lightmapST = Vector4f(0.5f, 0.25f, 0.125f, 0.75f);
        Draws().clear();
        // Added before the batcher's first SetLightmapMatrix, so even the identity cases have to
        // flush it.
        batcher.AddNode(0, 0);
        batcher.SetLightmapMatrix(node);
        EXPECT_EQ(1u, Draws().size()) << "the pending node keeps the matrix it was added under";
        // Column-major: (0, 0) at 0, (1, 1) at 5, the translation at 12 and 13.
        EXPECT_EQ(m[0], c.scaleX) << c.lightmapIndex;
        EXPECT_EQ(m[5], c.scaleY) << c.lightmapIndex;
        EXPECT_EQ(m[12], c.offsetX) << c.lightmapIndex;
        EXPECT_EQ(m[13], c.offsetY) << c.lightmapIndex;
        EXPECT_EQ(m[10], 1.0f);
        EXPECT_EQ(m[15], 1.0f);
    }
}

TEST_F(NodeBatcherTest, NodesOfAnotherCustomDrawKindOrKeyStartANewBatch)
{
    // {kind, key} per node: a node batches only with its like (a particle renderer's stream list).
    const uint32_t words[6][2] = {{1, 5}, {1, 5}, {1, 6}, {1, 6}, {2, 6}, {2, 6}};
    // Must come before the batcher is built, since growing the vector can move the nodes. The two
    // added nodes have no callbacks yet, which is why the loop sets them again.
    m_Nodes.resize(6);
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        m_Nodes[i].drawCallback = &CountSingle;
        m_Nodes[i].batchDrawCallback = &CountBatch;
        m_Nodes[i].batchFlags = kNodeBatchDynamicAllowed | kNodeBatchNotStatic;
        m_Nodes[i].customDrawKind = words[i][0];
        m_Nodes[i].customDrawKey = words[i][1];
    }
    NodeBatcher batcher(m_Nodes.data(), true, false, false);
    ASSERT_NE(-1, Apply(batcher));
    for (uint32_t i = 0; i < 6; ++i)
        batcher.AddNode(i, 0);
    batcher.Flush();
    // The key changes from 5 to 6 after node 1 and the kind from 1 to 2 after node 3; either
    // change alone ends the batch.
    EXPECT_EQ((std::vector<int>{-2, -2, -2}), Draws());
    ASSERT_EQ(2u, BatchedItems().size());
    EXPECT_EQ(4u, BatchedItems()[0].nodeIndex);
}
