// Skinned mesh renderers: preparation and skinning into the renderer's buffer, blend-shape weights
// and their binding, the stored form, bounds and the skinned renderer manager's records.
#include "RenderingTestSupport.h"
#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Rendering/BlendShapeBinding.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/SkinnedMeshRenderer.h"
#include "Runtime/Rendering/SkinnedMeshRendererManager.h"
#include "Runtime/Rendering/Skinning.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/StoredFormTestSupport.h"

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
// A strip of three rows of two vertices (y = 0, 1, 2) on two bones at y = 0 and y = 1: the lower
// row follows bone 0, the others bone 1. Positions and normals, 24-byte vertices.
Mesh* NewStripMesh(bool weights = true, bool bindPoses = true)
{
    // The caller owns the mesh; tests pass it to Track so that the fixture destroys it.
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->ResetDefaults();
    const Vector3f positions[6] = {{-0.5f, 0, 0}, {0.5f, 0, 0},  {-0.5f, 1, 0},
                                   {0.5f, 1, 0},  {-0.5f, 2, 0}, {0.5f, 2, 0}};
    Vector3f normals[6];
    for (Vector3f& n : normals)
        n = Vector3f(0, 0, -1);
    mesh->SetVertices(positions, 6);
    mesh->SetNormals(normals, 6);
    // Four triangles, two for each quad between neighbouring rows; the middle row's vertices 2 and
    // 3 are shared by both quads.
    const uint16_t indices[12] = {0, 2, 1, 1, 2, 3, 2, 4, 3, 3, 4, 5};
    mesh->SetIndices(indices, 12, 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    mesh->RecalculateBounds();
    SharedMeshData& data = mesh->GetWritableSharedData();
    if (bindPoses)
    {
        Matrix4x4f identity, down;
        identity.SetIdentity();
        down.SetIdentity();
        // Bone 1's bind pose undoes its rest position at y = 1: a top-row vertex at y = 2 lies at
        // y = 1 in that bone's space.
        down.Get(1, 3) = -1.0f;
        data.bindPoses.push_back(identity);
        data.bindPoses.push_back(down);
    }
    // Each vertex has a single influence of weight 1, so expected positions follow from one bone
    // without blending.
    if (weights)
        for (int v = 0; v < 6; ++v)
            data.skin.push_back(BoneInfluence{{1, 0, 0, 0}, {v < 2 ? 0 : 1, 0, 0, 0}});
    // The skin and bind poses were written straight into the shared data, so whatever was cached
    // from them has to be dropped by hand.
    mesh->ClearSkinCaches();
    return mesh;
}

// Channels named as given, one frame each (full weight 100) moving every vertex by +x (channel
// k by k + 1).
void AddChannels(Mesh& mesh, std::initializer_list<const char*> names)
{
    BlendShapeData& shapes = mesh.GetWritableBlendShapes();
    for (const char* name : names)
    {
        MeshBlendShapeChannel channel;
        channel.name = name;
        channel.nameHash = ComputeCRC32(name, std::strlen(name));
        // Frame index, first vertex and offset are taken from the array sizes before anything is
        // appended. The second channel thus gets frame 1, first vertex 6 and an offset of 2. A
        // later call on the same mesh continues the numbering, so a third channel moves vertices
        // by 3.
        channel.frameIndex = static_cast<int32_t>(shapes.shapes.size());
        channel.frameCount = 1;
        const float d = static_cast<float>(shapes.channels.size() + 1);
        shapes.shapes.push_back(MeshBlendShape{static_cast<uint32_t>(shapes.vertices.size()), 6, false, false});
        for (uint32_t v = 0; v < 6; ++v)
            shapes.vertices.push_back(BlendShapeVertex{Vector3f(d, 0, 0), Vector3f(), Vector3f(), v});
        shapes.fullWeights.push_back(100.0f);
        shapes.channels.push_back(channel);
    }
    mesh.ClearSkinCaches();
}

std::vector<float> BufferFloats(const SkinnedMeshRenderer& renderer)
{
    const SharedGfxBuffer* shared = renderer.GetSkinnedBuffer();
    // A renderer that has not been skinned yields an empty vector, which the callers' size checks
    // report before they index into it.
    if (shared == nullptr || shared->GetBuffer() == nullptr)
        return {};
    const GfxBuffer* buffer = shared->GetBuffer();
    // The size is in bytes. The strip's six vertices of 24 bytes give 144 bytes, or 36 floats: six
    // per vertex, position then normal. Callers release the geometry job first, so the skinning
    // has finished writing when this copy is taken.
    std::vector<float> out(buffer->desc.size / 4);
    std::memcpy(out.data(), GetNullBufferData(buffer), buffer->desc.size);
    return out;
}

// Adds a null graphics device, a skinned renderer manager and a blend-weight setting of 4 to the
// base fixture. The device and manager are declared before the scopes that publish them, so they
// are constructed before the scopes take their addresses and outlive them on teardown.
class SkinnedTest : public RendererTest
{
  protected:
    SkinnedTest()
        : m_DeviceScope(&SetGfxDevice, &device, GetGfxDevicePtr()),
          m_ManagerScope(&SetSkinnedMeshRendererManager, &skinned, GetSkinnedMeshRendererManager()),
          m_WeightsScope(&SetSkinningBlendWeights, 4, GetSkinningBlendWeights())
    {
        // Runs after the base constructor has renewed the transform dispatches and after the
        // scopes above have installed the manager, so the registration meets this test's objects.
        RegisterSkinnedRendererUpdates();
    }
    ~SkinnedTest() override
    {
        // Render nodes hold references to skinned buffers, so they are released while the device
        // member still exists.
        for (RenderNode& node : nodes)
            ReleaseMeshRenderNode(&node, 0);
        // Meshes are remembered by instance ID, not by pointer: one that a test has already
        // destroyed resolves to null and is skipped.
        for (int32_t id : m_MeshIDs)
            if (Mesh* mesh = PPtr<Mesh>(id))
                DestroySingleObject(mesh);
    }

    Mesh* Track(Mesh* mesh)
    {
        m_MeshIDs.push_back(mesh->GetInstanceID());
        return mesh;
    }

    // A root with two bone children (at y 0 and 1) and the renderer on the root.
    SkinnedMeshRenderer* MakeSkinned(Mesh* mesh, Transform** bonesOut = nullptr)
    {
        GameObject* go = MakeObject("Skinned");
        GameObject* b0 = MakeObject("Bone0");
        GameObject* b1 = MakeObject("Bone1");
        // The bones form a chain, root, bone 0, bone 1, so moving bone 0 carries bone 1 along. The
        // parent is set before the local position, which makes (0, 1, 0) relative to bone 0.
        b0->QueryTransform()->SetParent(go->QueryTransform(), Transform::kLocalPositionStays);
        b1->QueryTransform()->SetParent(b0->QueryTransform(), Transform::kLocalPositionStays);
        b1->QueryTransform()->SetLocalPosition(Vector3f(0, 1, 0));
        auto* renderer = static_cast<SkinnedMeshRenderer*>(AddComponent(*go, TypeOf<SkinnedMeshRenderer>()));
        // A null mesh is allowed and becomes ID 0, which leaves the renderer without a mesh.
        renderer->SetMesh(mesh != nullptr ? mesh->GetInstanceID() : 0);
        const int32_t bones[2] = {b0->QueryTransform()->GetInstanceID(), b1->QueryTransform()->GetInstanceID()};
        renderer->SetBones(bones, 2);
        if (bonesOut != nullptr)
        {
            bonesOut[0] = b0->QueryTransform();
            bonesOut[1] = b1->QueryTransform();
        }
        return renderer;
    }

    GfxDeviceNull device;
    SkinnedMeshRendererManager skinned;
    dynamic_array<RenderNode> nodes{kMemTempAlloc};

  private:
    ScopedGlobal<GfxDevice*> m_DeviceScope;
    ScopedGlobal<SkinnedMeshRendererManager*> m_ManagerScope;
    ScopedGlobal<int> m_WeightsScope;
    std::vector<int32_t> m_MeshIDs;
};
} // namespace

TEST(SkinPreparation, ActiveBlendShapesEndAtTheLastWeightAboveTheThreshold)
{
    struct Case
    {
        std::vector<float> weights;
        int active;
    };
    // The result is one past the last weight that counts, so zeros before it are included: {0,
    // 0.2} gives 2. Trailing small or negative weights are cut off, and a weight of exactly 0.0001
    // does not count, which shows that the comparison is strict.
    const Case cases[] = {
        {{0.5f, 0.0f, 0.00005f}, 1}, {{0.0f, -3.0f}, 0}, {{0.0f, 0.2f}, 2}, {{}, 0}, {{-1.0f, 0.0001f}, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.active, CountActiveBlendShapes(c.weights.data(), static_cast<int>(c.weights.size())))
            << c.weights.size();
}

TEST_F(SkinnedTest, BonesDeformTheStripIntoTheRendererBuffer)
{
    Transform* bones[2];
    SkinnedMeshRenderer* renderer = MakeSkinned(Track(NewStripMesh()), bones);
    // Bend the upper bone 90 degrees about z: (x, y) above it becomes (-(y - 1), 1 + x).
    bones[1]->SetLocalRotation(EulerToQuaternion(Vector3f(0, 0, static_cast<float>(M_PI) / 2)));
    ASSERT_TRUE(renderer->SkinImmediate());
    // The job is released before the buffer is read, since SkinImmediate may leave the write to a
    // geometry job.
    renderer->ReleaseGeometryJob();
    const std::vector<float> out = BufferFloats(*renderer);
    // A fatal check, because the loops below index up to element 35.
    ASSERT_EQ(out.size(), 36u);
    const float expected[6][3] = {{-0.5f, 0, 0}, {0.5f, 0, 0},  {0, 0.5f, 0},
                                  {0, 1.5f, 0},  {-1, 0.5f, 0}, {-1, 1.5f, 0}};
    for (int v = 0; v < 6; ++v)
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(expected[v][a], out[static_cast<size_t>(v * 6 + a)], 1e-5f) << v << "," << a;
    // Float 6 * 4 + 5 is the z of vertex 4's normal. The normal points along the rotation axis, so
    // it stays at -1.
    EXPECT_NEAR(-1.0f, out[6 * 4 + 5], 1e-5f) << "a turn about the normal keeps it";
}

TEST_F(SkinnedTest, BindPosesWithoutWeightsDeformByBlendShapesOnly)
{
    // The mesh keeps its two bind poses but has no bone influences, so there is nothing to tie a
    // vertex to a bone.
    Mesh* mesh = Track(NewStripMesh(false));
    AddChannels(*mesh, {"Smile"});
    Transform* bones[2];
    SkinnedMeshRenderer* renderer = MakeSkinned(mesh, bones);
    bones[0]->SetLocalPosition(Vector3f(0, 0, 50)); // ignored: nothing is weighted
    renderer->SetBlendShapeWeight(0, 50.0f);
    ASSERT_TRUE(renderer->SkinImmediate());
    renderer->ReleaseGeometryJob();
    const std::vector<float> out = BufferFloats(*renderer);
    ASSERT_EQ(out.size(), 36u);
    // Weight 50 of 100 applies half of the +1 offset: vertex 0 goes from x = -0.5 to 0 and vertex
    // 5 from 0.5 to 1. The z of vertex 0 stays 0, although bone 0 sits at z = 50.
    EXPECT_FLOAT_EQ(0.0f, out[0]);
    EXPECT_FLOAT_EQ(0.0f, out[2]);
    EXPECT_FLOAT_EQ(1.0f, out[6 * 5]);
}

TEST_F(SkinnedTest, AHashAndBindPoseMismatchLogsAndLeavesTheRendererUnbound)
{
    Mesh* mesh = Track(NewStripMesh());
    AddChannels(*mesh, {"Smile"});
    SkinnedMeshRenderer* renderer = MakeSkinned(mesh);
    // No bones against the mesh's two bind poses makes the mismatch. Skinning still succeeds
    // below, because the blend shape alone can deform the mesh.
    renderer->SetBones(nullptr, 0);
    renderer->SetBlendShapeWeight(0, 100.0f);
    ConsoleCapture console;
    ASSERT_TRUE(renderer->SkinImmediate());
    renderer->ReleaseGeometryJob();
    EXPECT_TRUE(console.Contains("Bones do not match bindpose.")) << console.Text();
    EXPECT_TRUE(renderer->GetSkeletonIndices().empty());
    const std::vector<float> out = BufferFloats(*renderer);
    ASSERT_EQ(out.size(), 36u);
    // Blend shapes only: the upper row keeps its y (bone 1's bind pose would move it by -1).
    EXPECT_FLOAT_EQ(1.5f, out[6]);
    EXPECT_FLOAT_EQ(2.0f, out[6 * 4 + 1]);
}

TEST_F(SkinnedTest, ABoneIndexPastTheBindPosesLogsAndBuildsNoNode)
{
    Mesh* mesh = Track(NewStripMesh());
    // Two bind poses allow bone indices 0 and 1, so 2 is the first invalid one. The caches are
    // cleared so that the altered influence is examined again instead of an earlier result.
    mesh->GetWritableSharedData().skin[3].boneIndex[0] = 2;
    mesh->ClearSkinCaches();
    SkinnedMeshRenderer* renderer = MakeSkinned(mesh);
    ConsoleCapture console;
    // The failure is reported by -1 and an untouched node list, so a caller needs no cleanup. The
    // message is counted, not merely searched for, to show that it is logged once.
    EXPECT_EQ(-1, renderer->AddAsRenderNode(nodes));
    EXPECT_EQ(1, console.Count("Bone influences do not match bones.")) << console.Text();
    EXPECT_TRUE(nodes.empty());
}

TEST_F(SkinnedTest, ARenderNodeDrawsTheSkinnedBufferAndHoldsIt)
{
    SkinnedMeshRenderer* renderer = MakeSkinned(Track(NewStripMesh()));
    ASSERT_EQ(0, renderer->AddAsRenderNode(nodes));
    const MeshRenderNodeData& data = MeshRenderNodeData::FromBatch(*nodes[0].rendererData.mesh);
    EXPECT_EQ(data.skinnedVertices, renderer->GetSkinnedBuffer());
    // One reference belongs to the renderer and one to the node. The extra reference is what makes
    // the renderer switch buffers in the second half of the test.
    EXPECT_EQ(2, renderer->GetSkinnedBuffer()->GetRefCount());
    EXPECT_EQ(0u, renderer->GetGeometryJob()) << "the write finished before the node";
    // Held by the node: the next skin gets a new buffer instead of overwriting it.
    const SharedGfxBuffer* held = renderer->GetSkinnedBuffer();
    // The node is still in the fixture's list here, so its reference is alive; the fixture's
    // destructor releases it.
    ASSERT_TRUE(renderer->SkinImmediate());
    EXPECT_NE(held, renderer->GetSkinnedBuffer());
    renderer->ReleaseGeometryJob();
}

TEST_F(SkinnedTest, BlendShapeWeightsGrowWithZerosAndRefuseIndicesPastTheChannels)
{
    Mesh* mesh = Track(NewStripMesh());
    AddChannels(*mesh, {"A", "B", "C"});
    SkinnedMeshRenderer* renderer = MakeSkinned(mesh);
    EXPECT_EQ(3, renderer->GetBlendShapeChannelCount());
    // No weight has been set yet, and reading a valid channel gives 0 instead of an error.
    EXPECT_EQ(0.0f, renderer->GetBlendShapeWeight(1));
    // Setting channel 1 sizes the array to the mesh's three channels at once, not just to index 1,
    // and the untouched entries are zero.
    renderer->SetBlendShapeWeight(1, 7.0f);
    EXPECT_EQ(3u, renderer->GetBlendShapeWeights().size());
    EXPECT_EQ(0.0f, renderer->GetBlendShapeWeight(2));
    // 3 is the first index past the end and -1 the first below it. Each gets a fresh capture, so
    // the first message cannot satisfy the second check.
    for (int index : {3, -1})
    {
        ConsoleCapture console;
        renderer->SetBlendShapeWeight(index, 9.0f);
        EXPECT_TRUE(console.Contains(index == 3 ? "Array index (3) is out of bounds (size=3)"
                                                : "Array index (-1) is out of bounds (size=3)"))
            << console.Text();
    }
    // The refused writes left the stored weight alone, and reading a bad index gives 0.
    EXPECT_EQ(7.0f, renderer->GetBlendShapeWeight(1));
    EXPECT_EQ(0.0f, renderer->GetBlendShapeWeight(-1));
}

TEST_F(SkinnedTest, QualityPicksBonesPerVertexAndSetsTransformTypeBitOne)
{
    SkinnedMeshRenderer* renderer = MakeSkinned(Track(NewStripMesh()));
    struct Case
    {
        int quality;
        int levelWeights;
        int bones;
        bool bit1;
    };
    // Qualities 1 and 2 fix the count whatever the level setting is: quality 2 keeps two bones
    // with a setting of 1, and quality 1 keeps one bone with a setting of 4. Quality 0 follows the
    // setting, so it gives one bone for 1 and two for 2.
    for (const Case& c : {Case{2, 1, 2, true}, Case{1, 4, 1, false}, Case{0, 1, 1, false}, Case{0, 2, 2, true}})
    {
        SetSkinningBlendWeights(c.levelWeights);
        renderer->SetQuality(c.quality);
        EXPECT_EQ(c.bones, renderer->GetBonesPerVertex()) << c.quality;
        // The type bits are refreshed by this update, so it has to run after the quality and level
        // setting change and before the mask is read.
        renderer->UpdateSkinnedTransformInfo(1, nullptr, nullptr);
        EXPECT_EQ(c.bit1, (renderer->GetTransformInfo().transformType & 2) != 0) << c.quality;
    }
}

namespace
{
float ReadFloatAt(const std::vector<uint8_t>& bytes, size_t at)
{
    float f;
    // Copied with memcpy because FindAABB tries every byte offset, and a float read through a cast
    // pointer would need alignment. The caller must ensure that four bytes remain after the
    // offset.
    std::memcpy(&f, &bytes[at], 4);
    return f;
}

int32_t ReadIntAt(const std::vector<uint8_t>& bytes, size_t at)
{
    int32_t i;
    std::memcpy(&i, &bytes[at], 4);
    return i;
}

// Where the stored m_AABB starts: its centre's x is a marker no other field holds.
size_t FindAABB(const std::vector<uint8_t>& bytes)
{
    // Written as i + 4 <= size, since size - 4 would wrap around for a vector shorter than four
    // bytes. The marker 1234.5 is exact in a float, so comparing with == is sound.
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (ReadFloatAt(bytes, i) == 1234.5f)
            return i;
    // Zero stands for not found; the tests assert an offset above 64, which catches it.
    return 0;
}

// Writes the mesh under the name m_LodMesh, plus one flag, so a stream made from it has a
// different layout from the current class and can be read only with its own type tree.
struct OldSkinnedMeshRenderer
{
    PPtr<Mesh> mesh;
    bool animation = true;
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(mesh, "m_LodMesh");
        t.Transfer(animation, "m_Animation");
    }
};
} // namespace

TEST_F(SkinnedTest, TheStoredFormHasItsLayoutAndRoundTripsUnderEveryReader)
{
    Mesh* mesh = Track(NewStripMesh());
    AddChannels(*mesh, {"A", "B"});
    SkinnedMeshRenderer* stored = MakeSkinned(mesh);
    // The third bone is a null reference, so the array holds more entries than the mesh has bind
    // poses. The stored form must keep it, and the round trip below expects three bones back.
    const int32_t bones[3] = {stored->GetBones()[0].GetInstanceID(), stored->GetBones()[1].GetInstanceID(), 0};
    stored->SetBones(bones, 3);
    stored->SetBlendShapeWeight(0, 0.25f);
    stored->SetBlendShapeWeight(1, 0.75f);
    stored->SetQuality(2);
    stored->SetUpdateWhenOffscreen(true);
    stored->SetStoredAABB(AABB(Vector3f(1234.5f, 2, 3), Vector3f(4, 5, 6)));
    const std::vector<uint8_t> bytes = WriteStoredForm(*stored);
    const size_t aabb = FindAABB(bytes);
    // The furthest read below goes 12 + 8 + 4 + 36 + 4 = 64 bytes back from the box, so this check
    // also keeps the unsigned offsets from wrapping.
    ASSERT_GT(aabb, 64u);
    // m_RootBone (12) ends at the box; before it two weights, their count, three bones, their count.
    EXPECT_EQ(ReadIntAt(bytes, aabb - 12 - 8 - 4), 2);
    // A stored reference takes 12 bytes, so three bones fill 36 and their count sits just before
    // them.
    EXPECT_EQ(ReadIntAt(bytes, aabb - 12 - 8 - 4 - 36 - 4), 3);
    EXPECT_EQ(ReadFloatAt(bytes, aabb - 12 - 8), 0.25f);
    EXPECT_EQ(bytes.size(), aabb + 24 + 4) << "the box, then the dirty flag padded to 4";

    const TypeTree tree = StoredTypeTree(*stored, "SkinnedMeshRenderer");
    ExpectStoredRoundTrip(
        bytes, tree,
        []
        {
            // A fresh object is made for each read and destroyed by the check below, so no state
            // carries over from one reader to the next.
            return static_cast<SkinnedMeshRenderer*>(
                Object::Produce(TypeOf<SkinnedMeshRenderer>(), 0, kMemBaseObject, kCreateObjectDefault));
        },
        [](SkinnedMeshRenderer& read)
        {
            EXPECT_EQ(read.GetQuality(), 2);
            EXPECT_TRUE(read.GetUpdateWhenOffscreen());
            EXPECT_EQ(read.GetBones().size(), 3u);
            EXPECT_EQ(read.GetBlendShapeWeights().size(), 2u);
            DestroySingleObject(&read);
        });
}

TEST_F(SkinnedTest, HostileStoredCountsFailTheLoadWithOneError)
{
    SkinnedMeshRenderer* stored = MakeSkinned(Track(NewStripMesh()));
    stored->SetStoredAABB(AABB(Vector3f(1234.5f, 2, 3), Vector3f(4, 5, 6)));
    const std::vector<uint8_t> bytes = WriteStoredForm(*stored);
    const size_t aabb = FindAABB(bytes);
    ASSERT_GT(aabb, 64u);
    // Counting back from the box: the root bone (12), the weight count (4) with no weights behind
    // it, two bones (24) and the bone count (4). The bone count is therefore 44 bytes before the
    // box.
    const size_t boneCountAt = aabb - 12 - 4 - 24 - 4;
    const size_t weightCountAt = aabb - 12 - 4;
    ASSERT_EQ(ReadIntAt(bytes, boneCountAt), 2);
    // The counts cover a negative number, the largest positive one, and 2^30 weights, whose size
    // of 2^30 * 4 bytes is 2^32 and would wrap to 0 in 32-bit arithmetic.
    for (auto [at, count] :
         {std::pair<size_t, int32_t>{boneCountAt, INT32_MIN}, std::pair<size_t, int32_t>{boneCountAt, INT32_MAX},
          std::pair<size_t, int32_t>{weightCountAt, 1 << 30}})
    {
        // Each case damages its own copy, so one bad count is tested at a time.
        std::vector<uint8_t> damaged = bytes;
        std::memcpy(&damaged[at], &count, 4);
        auto* read = static_cast<SkinnedMeshRenderer*>(
            Object::Produce(TypeOf<SkinnedMeshRenderer>(), 0, kMemBaseObject, kCreateObjectDefault));
        ConsoleCapture console;
        ReadStoredForm(damaged, *read, StoredReadKind::Stream);
        EXPECT_EQ(1, console.Count("The stored skinned mesh renderer is corrupt")) << count;
        // A failed load leaves both arrays empty instead of partly filled, and the object can
        // still be destroyed normally.
        EXPECT_TRUE(read->GetBones().empty());
        EXPECT_TRUE(read->GetBlendShapeWeights().empty());
        DestroySingleObject(read);
    }
}

TEST_F(SkinnedTest, AnOldFilesLodMeshFillsTheMesh)
{
    Mesh* mesh = Track(NewStripMesh());
    OldSkinnedMeshRenderer old;
    old.mesh = PPtr<Mesh>(mesh->GetInstanceID());
    TypeTree tree;
    // The tree describes the old layout. The tolerant reader gets it together with the bytes,
    // which lets it find m_LodMesh by name and carry its value over to the mesh field.
    GenerateTypeTree(old, "SkinnedMeshRenderer", tree, 0);
    LabelVector<uint8_t> out{LabelAllocator<uint8_t>(kMemDefault)};
    BinaryStreamWriter writer(0, out);
    writer.TransferRoot(old, "SkinnedMeshRenderer");
    auto* read = static_cast<SkinnedMeshRenderer*>(
        Object::Produce(TypeOf<SkinnedMeshRenderer>(), 0, kMemBaseObject, kCreateObjectDefault));
    ReadStoredForm(std::vector<uint8_t>(out.begin(), out.end()), *read, StoredReadKind::Tolerant, &tree);
    EXPECT_EQ(read->GetMeshID(), mesh->GetInstanceID());
    EXPECT_TRUE(read->GetSkinnedMotionVectors()) << "absent fields keep their defaults";
    DestroySingleObject(read);
}

TEST_F(SkinnedTest, TheBlendShapeBindingNamesChannelsByHashAndPath)
{
    Mesh* mesh = Track(NewStripMesh());
    AddChannels(*mesh, {"Frown", "Smile"});
    SkinnedMeshRenderer* renderer = MakeSkinned(mesh);
    BlendShapePropertyBinding binding;
    uint32_t attribute = 0;
    // Generating a binding needs no renderer: the name is turned into an attribute, and the
    // channel is looked up when BindValue runs.
    ASSERT_TRUE(binding.GenerateBinding("blendShape.Smile", false, attribute));
    int channel = -1;
    EXPECT_EQ(binding.BindValue(renderer, attribute, false, channel), TypeOf<float>());
    // Smile was added second, so the attribute resolves to channel 1, the index the set and get
    // calls below work with.
    EXPECT_EQ(channel, 1);
    binding.SetFloatValue(renderer, channel, 40.0f);
    EXPECT_EQ(renderer->GetBlendShapeWeight(1), 40.0f);
    EXPECT_EQ(binding.GetFloatValue(renderer, 1), 40.0f);
    uint32_t ignored = 0;
    // The prefix is case-sensitive, and a true second argument is refused even with a valid name.
    EXPECT_FALSE(binding.GenerateBinding("BlendShape.Smile", false, ignored));
    EXPECT_FALSE(binding.GenerateBinding("blendShape.Smile", true, ignored));
    // An unknown name still generates an attribute, because no mesh is consulted at that point.
    // Binding it to this renderer is what fails, with a null type.
    ASSERT_TRUE(binding.GenerateBinding("blendShape.Nobody", false, attribute));
    EXPECT_EQ(binding.BindValue(renderer, attribute, false, channel), nullptr);
    EXPECT_EQ(binding.AttributeToPropertyPath(7), "m_BlendShapeWeights.Array.data[7]");

    struct Case
    {
        const char* path;
        const char* attribute;
    };
    // With two channels, index 1 is the last valid one. 4294967297 is 2^32 + 1 and would pass for
    // index 1 if it were cut to 32 bits, so it must be refused as too large. The remaining paths
    // are malformed or name another array, and each gives an empty attribute.
    const Case twoChannels[] = {{"m_BlendShapeWeights.Array.data[1]", "blendShape.Smile"},
                                {"m_BlendShapeWeights.Array.data[2]", ""},
                                {"m_BlendShapeWeights.Array.data[99999999999]", ""},
                                {"m_BlendShapeWeights.Array.data[4294967297]", ""},
                                {"m_BlendShapeWeights.Array.data[-1]", ""},
                                {"m_BlendShapeWeights.Array.data[]", ""},
                                {"m_BlendShapeWeights.Array.data[1", ""},
                                {"m_Materials.Array.data[0]", ""}};
    for (const Case& c : twoChannels)
        EXPECT_EQ(binding.PropertyPathToAttribute(renderer, c.path), c.attribute) << c.path;
    AddChannels(*mesh, {"Third"});
    // The channel was added to the mesh behind the renderer's back, so the renderer refreshes its
    // cached mesh before index 2 is looked up.
    renderer->UpdateCachedMesh();
    EXPECT_EQ(binding.PropertyPathToAttribute(renderer, "m_BlendShapeWeights.Array.data[2]"), "blendShape.Third");
    renderer->SetMesh(0);
    EXPECT_EQ(binding.PropertyPathToAttribute(renderer, "m_BlendShapeWeights.Array.data[0]"), "");
}

// ---- Manager ----

TEST_F(SkinnedTest, BonesUnderAnotherRootGetNoRecordAndTheMainThreadUpdatesThem)
{
    Transform* bones[2];
    SkinnedMeshRenderer* renderer = MakeSkinned(Track(NewStripMesh()), bones);
    renderer->SetStoredAABB(AABB(Vector3f(0, 1, 0), Vector3f(1, 1, 1)));
    GameObject* elsewhere = MakeObject("Elsewhere");
    // Elsewhere is a root of its own, so the two bones have no common ancestor from which a single
    // record could be built.
    const int32_t ids[2] = {bones[0]->GetInstanceID(), elsewhere->QueryTransform()->GetInstanceID()};
    renderer->SetBones(ids, 2);
    const int slot = renderer->GetManagerSlot();
    ASSERT_NE(slot, -1);
    // A failed rebuild leaves the slot without a record, yet the renderer keeps its slot and is
    // still updated in the pass below.
    EXPECT_FALSE(skinned.RebuildRecord(slot));
    EXPECT_EQ(skinned.GetRecord(slot), nullptr);
    renderer->GetGameObject().QueryTransform()->SetLocalPosition(Vector3f(5, 0, 0));
    manager.AdvanceFrame();
    manager.UpdateAll(scene);
    EXPECT_EQ(skinned.GetRecord(slot), nullptr);
    EXPECT_EQ(skinned.GetPassUpdateCount(slot), 1u);
    // The stored box is centred at x = 0, so a world centre of 5 shows that the renderer's move
    // was picked up without a record.
    EXPECT_FLOAT_EQ(renderer->GetTransformInfo().worldAABB.m_Center.x, 5.0f);
}

TEST_F(SkinnedTest, RecordsSharingAKeyClearTheRootInterestOnlyWhenTheLastGoes)
{
    Transform* bones[2];
    SkinnedMeshRenderer* first = MakeSkinned(Track(NewStripMesh()), bones);
    first->SetRootBone(bones[0]->GetInstanceID());
    first->SetStoredAABB(AABB::Zero());
    // A second renderer on the first bone's object, driven by the same bones: same key object.
    GameObject& boneObject = bones[0]->GetGameObject();
    auto* second = static_cast<SkinnedMeshRenderer*>(AddComponent(boneObject, TypeOf<SkinnedMeshRenderer>()));
    second->SetMesh(first->GetMeshID());
    const int32_t ids[2] = {bones[0]->GetInstanceID(), bones[1]->GetInstanceID()};
    second->SetBones(ids, 2);
    // The first renderer sits on the root object and the second on bone 0, but root bone and bones
    // are the same for both, so their records end up under the same key.
    second->SetRootBone(bones[0]->GetInstanceID());
    second->SetStoredAABB(AABB::Zero());
    ASSERT_TRUE(skinned.RebuildRecord(first->GetManagerSlot()));
    ASSERT_TRUE(skinned.RebuildRecord(second->GetManagerSlot()));
    const BoneHierarchyRecord* a = skinned.GetRecord(first->GetManagerSlot());
    const BoneHierarchyRecord* b = skinned.GetRecord(second->GetManagerSlot());
    ASSERT_TRUE(a != nullptr && b != nullptr);
    EXPECT_EQ(a->rootKey, boneObject.GetInstanceID()) << "the lowest object above the root bone and every bone";
    EXPECT_EQ(a->rootKey, b->rootKey);
    EXPECT_EQ(a->nodeParents.size(), 4u) << "identity, root, bone 0, bone 1";
    // Node 3 is bone 1 and its parent is node 2, bone 0, as in the transform chain that
    // MakeSkinned builds.
    EXPECT_EQ(a->nodeParents[3], 2u);
    const TransformHierarchy& h = *bones[0]->GetHierarchy();
    const uint32_t keyNode = static_cast<uint32_t>(bones[0]->GetHierarchyIndex());
    // Each transform node carries a mask with one bit per system, and this one tells whether the
    // manager's root system is listening to the key's node.
    const uint32_t bit = 1u << skinned.GetRootSystem();
    EXPECT_NE(h.m_HierarchySystemInterested[keyNode] & bit, 0u);
    // Marking a renderer dirty gives up its record. The interest bit has to outlive the first
    // record, or changes under the key would no longer reach the second.
    skinned.MarkDirty(*first);
    EXPECT_NE(h.m_HierarchySystemInterested[keyNode] & bit, 0u) << "the second record still holds the key";
    skinned.MarkDirty(*second);
    EXPECT_EQ(h.m_HierarchySystemInterested[keyNode] & bit, 0u);
    // A hierarchy change under the key drops every record of it.
    ASSERT_TRUE(skinned.RebuildRecord(first->GetManagerSlot()));
    ASSERT_TRUE(skinned.RebuildRecord(second->GetManagerSlot()));
    GameObject* extra = MakeObject("Extra");
    // The new child is not one of the bones; attaching it below bone 1 is enough to drop both
    // records, because it changes the hierarchy under their key.
    extra->QueryTransform()->SetParent(bones[1], Transform::kLocalPositionStays);
    EXPECT_EQ(skinned.GetRecord(first->GetManagerSlot()), nullptr);
    EXPECT_EQ(skinned.GetRecord(second->GetManagerSlot()), nullptr);
    EXPECT_TRUE(skinned.IsDirty(first->GetManagerSlot()));
}

TEST_F(SkinnedTest, AForcedRendererWhoseTransformAlsoMovedUpdatesOncePerFrame)
{
    Transform* bones[2];
    SkinnedMeshRenderer* renderer = MakeSkinned(Track(NewStripMesh()), bones);
    renderer->SetStoredAABB(AABB(Vector3f(0, 1, 0), Vector3f(1, 1, 1)));
    renderer->SetRootBone(bones[0]->GetInstanceID());
    const int slot = renderer->GetManagerSlot();
    // The renderer is due for an update even in frames where nothing moves, which is why frames 0
    // and 2 also expect a count of 1.
    EXPECT_TRUE(skinned.NeedsForcedUpdate(slot));
    for (int frame = 0; frame < 3; ++frame)
    {
        // In frame 1 the renderer has two reasons to update, the forced one and its moved
        // transform. A count of 2 would mean that it was handled once for each.
        if (frame == 1)
            renderer->GetGameObject().QueryTransform()->SetLocalPosition(Vector3f(0, 0, 3));
        manager.AdvanceFrame();
        manager.UpdateAll(scene);
        EXPECT_EQ(skinned.GetPassUpdateCount(slot), 1u) << frame;
        EXPECT_NE(skinned.GetRecord(slot), nullptr);
        EXPECT_EQ(renderer->GetTransformUpdateFrame(), manager.GetFrameCounter());
    }
    // Element (2, 3) is the z translation. The move from frame 1 is still in place after frame 2.
    EXPECT_FLOAT_EQ(renderer->GetTransformInfo().worldMatrix.Get(2, 3), 3.0f);
}

TEST_F(SkinnedTest, BoundsFromBonesFollowABoneOffScreen)
{
    Transform* bones[2];
    SkinnedMeshRenderer* renderer = MakeSkinned(Track(NewStripMesh()), bones);
    renderer->SetUpdateWhenOffscreen(true);
    renderer->SetStoredAABB(AABB::Zero());
    manager.AdvanceFrame();
    manager.UpdateAll(scene);
    const int slot = renderer->GetManagerSlot();
    ASSERT_NE(skinned.GetRecord(slot), nullptr);
    // At rest the strip's top row is at y = 2, so the box taken from the bones must reach that
    // height although the stored box is zero.
    EXPECT_NEAR(renderer->GetTransformInfo().worldAABB.GetMax().y, 2.0f, 1e-4f);
    // The upper bone moves far away; neither the renderer's transform nor its visibility changed.
    bones[1]->SetLocalPosition(Vector3f(100, 1, 0));
    manager.AdvanceFrame();
    manager.UpdateAll(scene);
    // The upper rows follow bone 1 to x = 100, and their right-hand vertices lie 0.5 further out,
    // which gives 100.5.
    EXPECT_NEAR(renderer->GetTransformInfo().worldAABB.GetMax().x, 100.5f, 1e-3f);
    // The main-thread computation agrees.
    AABB fromRecord = renderer->GetTransformInfo().worldAABB;
    renderer->UpdateSkinnedTransformInfo(manager.GetFrameCounter(), nullptr, nullptr);
    EXPECT_NEAR(renderer->GetTransformInfo().worldAABB.GetMax().x, fromRecord.GetMax().x, 1e-3f);
    EXPECT_NEAR(renderer->GetTransformInfo().worldAABB.GetMin().y, fromRecord.GetMin().y, 1e-3f);
}

TEST_F(SkinnedTest, TheSkinningStepSkinsVisibleAndOffscreenRenderersOnly)
{
    // The rendering-frame flag is set for the length of this test so that the skinning step runs
    // as it would within a rendered frame.
    ScopedGlobal<bool> rendering(&SetIsRenderingFrame, true, IsRenderingFrame());
    SkinnedMeshRenderer* hidden = MakeSkinned(Track(NewStripMesh()));
    SkinnedMeshRenderer* visible = MakeSkinned(Track(NewStripMesh()));
    SkinnedMeshRenderer* offscreen = MakeSkinned(Track(NewStripMesh()));
    offscreen->SetUpdateWhenOffscreen(true);
    // The three renderers differ in one condition each: this one is visible, the offscreen one has
    // the update flag set, and the hidden one has neither and must stay without a buffer.
    visible->RendererBecameVisible();
    SkinAllRenderers();
    EXPECT_EQ(hidden->GetSkinnedBuffer(), nullptr);
    EXPECT_NE(visible->GetSkinnedBuffer(), nullptr);
    EXPECT_NE(offscreen->GetSkinnedBuffer(), nullptr);
    EXPECT_FALSE(visible->NeedsSkinning());
    visible->ReleaseGeometryJob();
    offscreen->ReleaseGeometryJob();
    EXPECT_EQ(BufferFloats(*visible).size(), 36u);
}

TEST_F(SkinnedTest, SkinningOnWorkersWhileBoundsJobsRun)
{
    // Stress for the thread sanitizer: many renderers skinned as geometry jobs on four workers
    // while the bounds pass runs its jobs; every buffer is finished before it is read.
    CreateJobSystemWithWorkers(4);
    {
        // The inner block ends before the job system is destroyed, so the flag's scope and the
        // local vectors are gone by then.
        ScopedGlobal<bool> rendering(&SetIsRenderingFrame, true, IsRenderingFrame());
        // One mesh serves all 48 renderers, so workers read the same skin and blend-shape data at
        // the same time.
        Mesh* mesh = Track(NewStripMesh());
        AddChannels(*mesh, {"A"});
        std::vector<SkinnedMeshRenderer*> renderers;
        std::vector<Transform*> upper;
        for (int i = 0; i < 48; ++i)
        {
            Transform* bones[2];
            SkinnedMeshRenderer* r = MakeSkinned(mesh, bones);
            // Alternating the flag mixes renderers that follow their bones offscreen with ones
            // that use the stored box, so the bounds pass handles both kinds together.
            r->SetUpdateWhenOffscreen(i % 2 == 0);
            r->SetStoredAABB(AABB(Vector3f(0, 1, 0), Vector3f(1, 1, 1)));
            r->SetBlendShapeWeight(0, static_cast<float>(i));
            r->RendererBecameVisible();
            renderers.push_back(r);
            upper.push_back(bones[1]);
        }
        for (int frame = 0; frame < 6; ++frame)
        {
            for (size_t i = 0; i < upper.size(); ++i)
                upper[i]->SetLocalPosition(Vector3f(static_cast<float>(frame), 1, 0));
            // The player's order: bounds (buffers swap roles), then skinning, then drawing.
            manager.AdvanceFrame();
            manager.UpdateAll(scene);
            SkinAllRenderers();
            // Releasing each job ends the frame's skinning before the next frame moves the bones
            // again.
            for (SkinnedMeshRenderer* r : renderers)
                r->ReleaseGeometryJob();
        }
        for (size_t i = 0; i < renderers.size(); ++i)
        {
            const std::vector<float> out = BufferFloats(*renderers[i]);
            ASSERT_EQ(out.size(), 36u);
            // Vertex 4 starts at x = -0.5, bone 1 ends at x = 5 in the last frame, and weight i of
            // 100 adds i / 100. Renderer 10 therefore ends at 5 - 0.5 + 0.1 = 4.6.
            EXPECT_NEAR(out[6 * 4], 5.0f - 0.5f + 0.01f * static_cast<float>(i), 1e-4f) << i;
        }
    }
    DestroyJobSystem();
}
