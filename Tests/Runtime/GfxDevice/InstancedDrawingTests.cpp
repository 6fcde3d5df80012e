/*
 * Draws lists of mesh nodes, and matrices held in a property sheet, through the instancing path
 * and checks how they are cut into batches and draws. BuildLayout makes the pass description whose
 * array size limits a batch. The fixture's recording device then keeps the draws and the applied
 * sheets, which the tests compare. Instances get their index as x translation, so the recorded
 * translations tell which instance landed in which batch.
 */
#include "BatchTestSupport.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/InstancedDrawing.h"
#include "Runtime/GfxDevice/InstancingLayout.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// A pass whose instancing buffer declares world matrices and one colour array of `arraySize`.
InstancingLayout BuildLayout(int arraySize, bool worldToObject)
{
    // The program description lives just as long as this function, so the returned layout has to
    // stand without it.
    GpuProgramParameters vertex;
    vertex.constantBuffers.push_back(GpuValueGroup());
    GpuValueGroup& group = vertex.constantBuffers.back();
    group.nameID = FastPropertyName("TarvoInstancing_Draw").index;
    group.values.push_back(
        GpuValueParameter{FastPropertyName("tarvo_ObjectToWorldArray").index, 0, arraySize, 0, 4, 4, 1});
    if (worldToObject)
        group.values.push_back(
            GpuValueParameter{FastPropertyName("tarvo_WorldToObjectArray").index, 0, arraySize, 0, 4, 4, 1});
    group.values.push_back(GpuValueParameter{FastPropertyName("_InstTint").index, 0, arraySize, 0, 1, 4, 0});
    // Just the first of the six stages has a program; the null entries stand for stages without
    // one.
    const GpuProgramParameters* stages[6] = {&vertex, nullptr, nullptr, nullptr, nullptr, nullptr};
    InstancingLayout layout;
    layout.Build(stages);
    return layout;
}

class InstancedDrawing : public ::testing::Test
{
  protected:
    // Node i is placed at x = i. The nodes share one mesh and one mesh ID, so by themselves they
    // give no reason to split a draw.
    std::vector<RenderNode> Nodes(int count, uint32_t meshID = 1)
    {
        std::vector<RenderNode> nodes;
        for (int i = 0; i < count; ++i)
            nodes.push_back(MeshNode(mesh.data, static_cast<float>(i), meshID));
        return nodes;
    }
    // Puts one item per node into the list, in node order. The list holds plain pointers to the
    // items and the layout, so both must stay alive until DrawBatchedNodes returns.
    void Draw(const InstancingLayout& layout, const std::vector<RenderNode>& nodes)
    {
        std::vector<BatchItem> items;
        for (size_t i = 0; i < nodes.size(); ++i)
            items.push_back(BatchItem{static_cast<uint32_t>(i), 0});
        BatchList list;
        list.items = items.data();
        list.count = static_cast<int>(items.size());
        list.instancing = &layout;
        DrawBatchedNodes(device, nodes.data(), list, 0x01);
    }
    // The sheets that carried object-to-world arrays, in order.
    std::vector<AppliedSheet> BatchSheets() const
    {
        std::vector<AppliedSheet> out;
        for (const AppliedSheet& s : device.sheets)
            if (s.objectToWorldCount > 0)
                out.push_back(s);
        return out;
    }

    BatchRecordingDevice device;
    MeshVertexFormatManager formats;
    // Built from formats, so it has to be declared after it: members are initialised in
    // declaration order and destroyed in reverse.
    TestMesh mesh{formats, 3, {0, 1, 2}, {SubMesh(0, 3, kPrimitiveTriangles, 0, 3)}};
};
} // namespace

TEST_F(InstancedDrawing, OneMoreNodeThanABatchHoldsDrawsTwiceTheSecondAtBaseZero)
{
    const InstancingLayout layout = BuildLayout(4, true);
    ASSERT_EQ(4, layout.maxInstances);
    std::vector<RenderNode> nodes = Nodes(5);
    ShaderPropertySheet* tinted = CreateShaderPropertySheet(kMemShader);
    tinted->SetVector(FastPropertyName("_InstTint").index, Vector4f(1, 2, 3, 4), 0);
    // The hashes are computed once the values are set and before the layout hash is read, so that
    // the node carries the hash of the final contents.
    tinted->ComputeHashes();
    nodes[1].sharedProperties = tinted;
    nodes[1].propertyLayoutHash = tinted->GetLayoutHash();
    Draw(layout, nodes);

    // Five nodes with room for four give draws of 4 and 1. The second batch brings its own arrays,
    // so its base instance starts again at 0 instead of going on at 4.
    ASSERT_EQ(2u, device.draws.size());
    EXPECT_EQ(4u, device.draws[0][0].instanceCount);
    EXPECT_EQ(0u, device.draws[0][0].baseInstance);
    EXPECT_EQ(1u, device.draws[1][0].instanceCount);
    EXPECT_EQ(0u, device.draws[1][0].baseInstance);
    const std::vector<AppliedSheet> batches = BatchSheets();
    ASSERT_EQ(2u, batches.size());
    EXPECT_EQ((std::vector<float>{0, 1, 2, 3}), batches[0].translationsX);
    // The nodes are only translated, so the inverse matrices hold the negated x.
    EXPECT_EQ((std::vector<float>{0, -1, -2, -3}), batches[0].inverseTranslationsX);
    EXPECT_EQ((std::vector<float>{4}), batches[1].translationsX);
    // The tint: node 1's own value, zeros (no default sheet) for the others.
    ASSERT_EQ(4u, batches[0].vectors.size());
    EXPECT_EQ(2.0f, batches[0].vectors[1].y);
    EXPECT_EQ(0.0f, batches[0].vectors[0].y);
    // Each of the two draws gets a sheet with its base instance. The shader value is the base plus
    // one half: 0 + 0.5 here, and 3 + 0.5 in the mesh change test.
    int baseInstanceSheets = 0;
    for (const AppliedSheet& s : device.sheets)
        if (s.hasBaseInstance)
        {
            EXPECT_EQ(0.5f, s.baseInstance);
            ++baseInstanceSheets;
        }
    EXPECT_EQ(2, baseInstanceSheets);
    tinted->Release();
}

TEST_F(InstancedDrawing, MeshChangeSplitsADrawWithinOneBatch)
{
    // Has the same vertex format as the fixture's mesh and differs in its index order, so the
    // split comes from the mesh and not from the format.
    TestMesh other(formats, 3, {0, 2, 1}, {SubMesh(0, 3, kPrimitiveTriangles, 0, 3)});
    const InstancingLayout layout = BuildLayout(8, false);
    std::vector<RenderNode> nodes = Nodes(5);
    for (int i = 3; i < 5; ++i)
    {
        // Mesh pointer and mesh ID are changed together, so the node stays consistent whichever of
        // them is compared.
        nodes[i].rendererData.mesh = &other.data;
        nodes[i].meshID = 2;
    }
    Draw(layout, nodes);
    ASSERT_EQ(2u, device.draws.size());
    // Nodes 0 to 2 form the first draw and nodes 3 and 4 the second. Both read the same arrays of
    // five, so the second draw has to start at instance 3.
    EXPECT_EQ(3u, device.draws[0][0].instanceCount);
    EXPECT_EQ(2u, device.draws[1][0].instanceCount);
    EXPECT_EQ(3u, device.draws[1][0].baseInstance);
    ASSERT_EQ(1u, BatchSheets().size()); // one sheet for the batch of five
    EXPECT_EQ(5, BatchSheets()[0].objectToWorldCount);
    EXPECT_EQ(3.5f, device.sheets.back().baseInstance);
}

TEST_F(InstancedDrawing, TwoThousandElementArrayDrawsInBatchesOfAtMost1023)
{
    const InstancingLayout layout = BuildLayout(2000, true);
    // The declared 2000 is cut to 1023, which leaves 2000 - 1023 = 977 nodes for the second batch.
    EXPECT_EQ(1023, layout.maxInstances);
    Draw(layout, Nodes(2000));
    ASSERT_EQ(2u, device.draws.size());
    EXPECT_EQ(1023u, device.draws[0][0].instanceCount);
    EXPECT_EQ(977u, device.draws[1][0].instanceCount);
    const std::vector<AppliedSheet> batches = BatchSheets();
    ASSERT_EQ(2u, batches.size());
    EXPECT_EQ(1023, batches[0].objectToWorldCount);
    EXPECT_EQ(977, batches[1].objectToWorldCount);
    // The last node, at x = 1999, must close the second batch, which shows that no node was lost
    // at the cut.
    EXPECT_EQ(1999.0f, batches[1].translationsX.back());
    EXPECT_EQ(-1999.0f, batches[1].inverseTranslationsX.back());
}

TEST_F(InstancedDrawing, PropertySheetPathSplitsIntoBatchesAndFillsMissingArrays)
{
    const InstancingLayout layout = BuildLayout(100, true);
    ShaderPropertySheet* sheet = CreateShaderPropertySheet(kMemShader);
    std::vector<Matrix4x4f> matrices(250);
    for (int i = 0; i < 250; ++i)
    {
        // Starting from identity leaves the x translation as the sole difference between the
        // matrices, so each inverse is simply the negated x.
        matrices[i].SetIdentity();
        matrices[i].Get(0, 3) = static_cast<float>(i);
    }
    sheet->SetArray(FastPropertyName("tarvo_ObjectToWorldArray").index, kShaderPropMatrix, matrices.data(), 250);
    PreparedMeshBuffers buffers;
    DrawBuffersRange range = {};
    range.indexCount = 3;
    // No instance count is passed: it comes from the 250 matrices in the sheet. With 100 per batch
    // that makes 100, 100 and 50.
    DrawInstancedFromPropertySheet(device, layout, *sheet, buffers, range, 0x01);

    ASSERT_EQ(3u, device.draws.size());
    EXPECT_EQ(100u, device.draws[0][0].instanceCount);
    EXPECT_EQ(100u, device.draws[1][0].instanceCount);
    EXPECT_EQ(50u, device.draws[2][0].instanceCount);
    // The tint is missing from the caller's sheet: one sheet of 100 defaults serves every draw.
    ASSERT_FALSE(device.sheets.empty());
    // The base instance sheet comes first and the defaults follow. The defaults are sized for a
    // full batch, so the last draw of 50 can use them as well.
    EXPECT_TRUE(device.sheets[0].hasBaseInstance);
    EXPECT_EQ(100u, device.sheets[1].vectors.size());
    // The first draw uses the caller's sheet itself, later ones copies of their part of it.
    const std::vector<AppliedSheet> batches = BatchSheets();
    ASSERT_EQ(3u, batches.size());
    EXPECT_EQ(sheet, batches[0].sheet);
    EXPECT_EQ(100, batches[1].objectToWorldCount);
    EXPECT_EQ(100.0f, batches[1].translationsX[0]);
    // The caller gave no world-to-object array, so the inverses are derived from its matrices: the
    // last one, at x = 249, yields -249.
    EXPECT_EQ(-249.0f, batches[2].inverseTranslationsX.back());

    // Without object-to-world matrices nothing is drawn.
    ShaderPropertySheet* empty = CreateShaderPropertySheet(kMemShader);
    // The count stays at the three draws from before, so this call added none.
    DrawInstancedFromPropertySheet(device, layout, *empty, buffers, range, 0x01);
    EXPECT_EQ(3u, device.draws.size());
    empty->Release();
    sheet->Release();
}
