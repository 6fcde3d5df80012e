// Mesh filters and mesh renderers: the filter keeps the renderer on its mesh, the renderer follows
// its mesh's bounds and deletion, and its render nodes draw sub-meshes from the references they hold.
#include "RenderingTestSupport.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedDefaultStreamChannels.h"
#include "Tests/Common/ScopedGlobal.h"

#include <vector>

namespace
{
// What a draw bound: its index buffer, streams and declaration.
struct BoundBuffers
{
    // Records of draws are compared by pointer, stream by stream, so two records are equal when
    // they name the same buffer objects in the same order. Equal contents in different buffers do
    // not count.
    GfxBuffer* indices;
    std::vector<GfxBuffer*> streams;
    VertexDeclaration* declaration;
    bool operator==(const BoundBuffers&) const = default;
};

// Keeps the ranges and the bound buffers of every draw; a deleted buffer's record stays until the
// device goes, so that no later buffer takes its address.
class DrawRangeDevice : public GfxDeviceNull
{
  public:
    // The qualified call goes past the override below. A plain virtual call would push onto
    // retired while this loop walks it, and would delete nothing.
    ~DrawRangeDevice() override
    {
        for (GfxBuffer* buffer : retired)
            GfxDeviceNull::DeleteBuffer(buffer);
    }
    void DeleteBuffer(GfxBuffer* buffer) override { retired.push_back(buffer); }
    void DrawBuffers(GfxBuffer* indices, GfxBuffer* const* streams, const int*, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override
    {
        // The ranges of a call are flattened into draws, while bound gains one record per call.
        // With one range per call the two lists stay in step, and the reuse test reads the back of
        // both as the same draw.
        draws.insert(draws.end(), ranges, ranges + rangeCount);
        // The stream pointers are copied into a vector, so the record does not depend on the
        // caller's array once the call has returned.
        bound.push_back(BoundBuffers{indices, std::vector<GfxBuffer*>(streams, streams + streamCount), declaration});
    }
    std::vector<DrawBuffersRange> draws;
    std::vector<BoundBuffers> bound;
    std::vector<GfxBuffer*> retired;
};

// Fixture that runs each test on a DrawRangeDevice in place of the current graphics device.
// Declaration order matters: m_DeviceScope takes the address of device, so it is constructed after
// it and destroyed before it.
class MeshRendererTest : public RendererTest
{
  protected:
    MeshRendererTest() : m_DeviceScope(&SetGfxDevice, &device, GetGfxDevicePtr()) {}
    ~MeshRendererTest() override
    {
        // Nodes are released before the meshes are destroyed, and both happen in the destructor
        // body, while m_DeviceScope and device still exist. Buffers freed here therefore reach the
        // recording device.
        for (RenderNode& node : nodes)
            ReleaseMeshRenderNode(&node, 0);
        // Meshes are kept by instance ID, not by pointer, because a test may already have
        // destroyed one. The lookup then gives null and the ID is skipped.
        for (int32_t id : m_MeshIDs)
            if (Mesh* mesh = PPtr<Mesh>(id))
                DestroySingleObject(mesh);
    }

    // Two sub-meshes: a triangle at x 0..1 and one at x 4..6.
    Mesh* NewMesh()
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        mesh->ResetDefaults();
        // The numbers the bounds tests rely on: x runs from 0 to 6, so the whole mesh has centre 3
        // and extent 3, while the second triangle alone has centre 5 and extent 1.
        const Vector3f positions[6] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {4, 0, 0}, {6, 0, 0}, {4, 2, 0}};
        mesh->SetVertices(positions, 6);
        mesh->SetSubMeshCount(2, false);
        // Three 16-bit indices take 6 bytes, so the second sub-mesh starts at byte 6 of the index
        // buffer. The draw tests tell the sub-meshes apart by that offset.
        const uint16_t first[3] = {0, 1, 2}, second[3] = {3, 4, 5};
        EXPECT_TRUE(mesh->SetIndices(first, 3, 0, kMeshTopologyTriangles, kMeshIndices16Bit));
        EXPECT_TRUE(mesh->SetIndices(second, 3, 1, kMeshTopologyTriangles, kMeshIndices16Bit));
        mesh->RecalculateBounds();
        m_MeshIDs.push_back(mesh->GetInstanceID());
        return mesh;
    }

    // The filter is added and given its mesh before the renderer exists, so the renderer has to
    // pick the mesh up when it is added. A null mesh is assigned as ID 0.
    std::pair<MeshFilter*, MeshRenderer*> MakeMeshObject(Mesh* mesh)
    {
        GameObject* go = MakeObject("Meshed");
        MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(*go, TypeOf<MeshFilter>()));
        filter->SetSharedMesh(mesh != nullptr ? mesh->GetInstanceID() : 0);
        MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(*go, TypeOf<MeshRenderer>()));
        return {filter, renderer};
    }

    DrawRangeDevice device;
    dynamic_array<RenderNode> nodes{kMemTempAlloc};

  private:
    ScopedGlobal<GfxDevice*> m_DeviceScope;
    std::vector<int32_t> m_MeshIDs;
};
} // namespace

TEST_F(MeshRendererTest, RendererAddedAfterItsFilterShowsTheFiltersMesh)
{
    Mesh* mesh = NewMesh();
    auto [filter, renderer] = MakeMeshObject(mesh);
    EXPECT_EQ(mesh->GetInstanceID(), renderer->GetSharedMeshID());
    EXPECT_EQ(mesh, renderer->GetCachedMesh());
    EXPECT_FLOAT_EQ(3.0f, renderer->GetTransformInfo().localAABB.m_Extent.x);

    // The same mesh again still re-links; a changed mesh's bounds reach the renderer.
    filter->SetSharedMesh(mesh->GetInstanceID());
    const Vector3f wider[6] = {{0, 0, 0}, {10, 0, 0}, {0, 1, 0}, {4, 0, 0}, {6, 0, 0}, {4, 2, 0}};
    // Vertex 1 moves from x 1 to x 10, so the range becomes 0 to 10 and the extent 5. The filter
    // is not touched again after this, so the new bounds have to come to the renderer from the
    // mesh itself.
    mesh->SetVertices(wider, 6);
    mesh->RecalculateBounds();
    EXPECT_FLOAT_EQ(5.0f, renderer->GetTransformInfo().localAABB.m_Extent.x);
    EXPECT_EQ(filter->GetSharedMesh(), mesh);
}

TEST_F(MeshRendererTest, DestroyingTheMeshLeavesZeroBoundsAndNoNode)
{
    Mesh* mesh = NewMesh();
    auto [filter, renderer] = MakeMeshObject(mesh);
    DestroySingleObject(mesh);
    EXPECT_EQ(nullptr, renderer->GetCachedMesh());
    EXPECT_FLOAT_EQ(0.0f, renderer->GetTransformInfo().localAABB.m_Extent.x);
    // A result of -1 means that no node was made. The index 0 expected further down also shows
    // that this refused call left nothing in the list.
    EXPECT_EQ(-1, renderer->AddAsRenderNode(nodes));

    Mesh* other = NewMesh();
    filter->SetSharedMesh(other->GetInstanceID());
    EXPECT_EQ(other, renderer->GetCachedMesh()) << "re-assigning relinks";
    EXPECT_EQ(0, renderer->AddAsRenderNode(nodes));
}

TEST_F(MeshRendererTest, NodesDrawEachMaterialsSubMeshAndClampPastTheEnd)
{
    Mesh* mesh = NewMesh();
    auto [filter, renderer] = MakeMeshObject(mesh);
    // Two material slots give one draw per sub-mesh in the loop below, where GetSubsetIndex maps
    // the slot to its sub-mesh.
    renderer->SetMaterialCount(2);
    const int index = renderer->AddAsRenderNode(nodes);
    ASSERT_EQ(0, index);
    // This refers to an element of the growing array, so it holds only as long as no further node
    // is added. The rest of the test adds none.
    const RenderNode& node = nodes[0];
    EXPECT_EQ(mesh->GetMeshID(), node.meshID);
    EXPECT_EQ(MeshRenderer::kRendererType, node.rendererType);
    ASSERT_NE(node.rendererData.mesh, nullptr);
    EXPECT_EQ(2, node.rendererData.mesh->subMeshCount);
    ASSERT_NE(node.drawCallback, nullptr);
    for (int slot = 0; slot < renderer->GetMaterialCount(); ++slot)
        node.drawCallback(nodes.data(), index, 1u, renderer->GetSubsetIndex(slot));
    // Sub-mesh 7 does not exist in a mesh of two, so the draw is clamped to index 1 and starts at
    // byte 6 again.
    node.drawCallback(nodes.data(), index, 1u, 7);
    ASSERT_EQ(3u, device.draws.size());
    EXPECT_EQ(0u, device.draws[0].firstIndexByte);
    EXPECT_EQ(6u, device.draws[1].firstIndexByte);
    EXPECT_EQ(6u, device.draws[2].firstIndexByte) << "an index past the end draws the last sub-mesh";

    // The node keeps drawing what it was made from after the mesh changes.
    const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The second sub-mesh uses vertices 3 to 5, which a mesh of three vertices lacks, so it is
    // dropped before the vertices are replaced.
    mesh->SetSubMeshCount(1, false);
    mesh->SetVertices(positions, 3);
    mesh->UploadMeshData();
    EXPECT_EQ(2, node.rendererData.mesh->subMeshCount);
    EXPECT_EQ(6u, MeshRenderNodeData::FromBatch(*node.rendererData.mesh).rendering->vertexCount);
}

// In a reuse scope, nodes of one mesh draw what each would prepare alone: its own sub-mesh from the
// mesh's buffers; another mesh, other channels and a default stream the device replaced meanwhile
// (a longer one asked for by another draw) are prepared again.
TEST_F(MeshRendererTest, NodesDrawnInAReuseScopeBindWhatTheyWouldPrepareAlone)
{
    // The meshes are given positions only, so colour has to come from a default stream. A coloured
    // draw therefore binds two streams and a plain one binds one.
    const ScopedDefaultStreamChannels defaults(1 << kShaderChannelColor);
    Mesh* mesh = NewMesh();
    Mesh* other = NewMesh();
    // The first two nodes come from separate renderers that share a mesh, which is the case where
    // prepared buffers can be reused. The third has a mesh of its own.
    const int first = MakeMeshObject(mesh).second->AddAsRenderNode(nodes);
    const int second = MakeMeshObject(mesh).second->AddAsRenderNode(nodes);
    const int third = MakeMeshObject(other).second->AddAsRenderNode(nodes);
    ASSERT_EQ((std::vector<int>{0, 1, 2}), (std::vector<int>{first, second, third}));
    const uint32_t colored = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    const uint32_t plain = 1u << kShaderChannelVertex;
    // Runs one node's callback and returns its record by value, since the next draw can move the
    // elements of bound. It goes by index and nodes.data(), as the callback expects.
    auto draw = [&](int index, uint32_t channels, int subMesh)
    {
        nodes[index].drawCallback(nodes.data(), index, channels, subMesh);
        return std::make_pair(device.bound.back(), device.draws.back().firstIndexByte);
    };
    // The order is the test: another sub-mesh of the same mesh, another mesh, back to the first,
    // fewer channels, colour again, then a draw after the default stream was replaced and one more
    // after that. What one step keeps is what the next might wrongly reuse.
    const struct
    {
        int node;
        uint32_t channels;
        int subMesh;
        bool replaceDefaultsFirst;
    } cases[] = {{first, colored, 0, false}, {second, colored, 1, false}, {third, colored, 0, false},
                 {first, colored, 1, false}, {second, plain, 0, false},   {first, colored, 0, false},
                 {second, colored, 1, true}, {first, colored, 0, false}};
    ASSERT_EQ(nullptr, ScopedMeshNodeDrawReuse::Current());
    ScopedMeshNodeDrawReuse reuse;
    ASSERT_EQ(&reuse, ScopedMeshNodeDrawReuse::Current());
    int step = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(step++);
        if (c.replaceDefaultsFirst)
        {
            int stride = 0;
            // Asking for 100000 vertices, far more than the meshes' 6, makes the device replace
            // its default buffer. The old one stays in retired, so the new one cannot get its
            // address and pass for it.
            device.GetDefaultVertexBuffer(0, 100000, stride);
        }
        const auto [got, gotFirstByte] = draw(c.node, c.channels, c.subMesh);
        ASSERT_EQ(c.channels == colored ? 2u : 1u, got.streams.size());
        // The same draw prepared outside the scope (an inner scope that has kept nothing yet).
        ScopedMeshNodeDrawReuse fresh;
        const auto [want, wantFirstByte] = draw(c.node, c.channels, c.subMesh);
        EXPECT_TRUE(got == want);
        EXPECT_EQ(wantFirstByte, gotFirstByte);
        // Checked against fixed offsets as well, because the two draws could agree with each other
        // and both be wrong.
        EXPECT_EQ(c.subMesh == 0 ? 0u : 6u, gotFirstByte);
    }
}

TEST_F(MeshRendererTest, StaticBatchBoundsAndRendererWithoutFilter)
{
    Mesh* mesh = NewMesh();
    auto [filter, renderer] = MakeMeshObject(mesh);
    // The arguments are the first sub-mesh and the number of them. (1, 1) covers x 4 to 6 with
    // centre 5, and (0, 2) further down covers 0 to 6 with centre 3. UpdateLocalAABB is called
    // after each change to bring the box up to date.
    renderer->SetStaticBatchInfo(1, 1);
    renderer->UpdateLocalAABB();
    EXPECT_FLOAT_EQ(5.0f, renderer->GetTransformInfo().localAABB.m_Center.x) << "the second sub-mesh's box";
    EXPECT_EQ(mesh->GetInstanceID(), renderer->GetStaticBatchMeshID());
    renderer->SetStaticBatchInfo(0, 2);
    renderer->UpdateLocalAABB();
    EXPECT_FLOAT_EQ(3.0f, renderer->GetTransformInfo().localAABB.m_Center.x) << "the union of both";

    GameObject* bare = MakeObject("Bare");
    MeshRenderer* alone = static_cast<MeshRenderer*>(AddComponent(*bare, TypeOf<MeshRenderer>()));
    EXPECT_FLOAT_EQ(0.0f, alone->GetTransformInfo().localAABB.m_Extent.x);
    EXPECT_EQ(-1, alone->AddAsRenderNode(nodes));
}

TEST_F(MeshRendererTest, FilterMeshInstanceIsMadeOnce)
{
    Mesh* mesh = NewMesh();
    mesh->SetName("Shared");
    auto [filter, renderer] = MakeMeshObject(mesh);
    ConsoleCapture log;
    // The first read copies the mesh, adds " Instance" to its name and puts the copy in the
    // filter, which links the renderer to it as well.
    Mesh* instance = filter->GetInstantiatedMesh();
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance, mesh);
    EXPECT_STREQ("Shared Instance", instance->GetName());
    EXPECT_EQ(instance, renderer->GetCachedMesh());
    EXPECT_EQ(6u, instance->GetVertexCount());
    log.Clear();
    EXPECT_EQ(instance, filter->GetInstantiatedMesh());
    EXPECT_TRUE(log.Text().empty()) << "the second read copies and logs nothing";
    // The copy did not come from NewMesh, so its ID is not in the fixture's list and the test has
    // to destroy it.
    DestroySingleObject(instance);
}
