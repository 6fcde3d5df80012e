/*
 * Tests how the particle shape module emits from meshes: triangle, edge and vertex placement,
 * index data it can't use, tints from vertex or material colours, skinning of corners, and a mesh
 * destroyed during an update. The first four tests pair a ShapeMesh with a MeshShapeRun, which
 * resolves the mesh on construction and then acquires, emits and releases in each Emit. Particles
 * are reset to the origin, white and moving along +z before each emission, so an untouched
 * particle is easy to tell from a placed one. The skinning test calls its function on plain
 * arrays, and the last test drives a whole ParticleSystem through the job system.
 */
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/ParticleSystem/ParticleArrays.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// These three constants exist for their initialisers, which add the class lists during static
// initialisation, ahead of the test bodies that produce meshes, materials and renderers.
const bool s_ShapeMeshClasses = AddSuiteClassList(&RegisterMeshClasses);
const bool s_ShapeShaderClasses = AddSuiteClassList(&RegisterShaderRuntimeClasses);
const bool s_ShapeRendererClasses = AddSuiteClassList(&RegisterRenderingClasses);

// A mesh made through the class factory, destroyed by the fixture unless a test does.
struct ShapeMesh
{
    // Owned by this struct; null once Destroy has run.
    Mesh* mesh;
    ShapeMesh() : mesh(static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault)))
    {
        mesh->ResetDefaults();
    }
    // Safe after an explicit Destroy, which leaves the pointer null and so turns this second call
    // into a no-op.
    ~ShapeMesh() { Destroy(); }
    // A copy would hold the same pointer and destroy the mesh twice.
    ShapeMesh(const ShapeMesh&) = delete;
    ShapeMesh& operator=(const ShapeMesh&) = delete;
    void Destroy()
    {
        if (mesh == nullptr)
            return;
        mesh->ReleaseBeforeDestroy();
        DestroySingleObject(mesh);
        mesh = nullptr;
    }
    // Two triangles in the xy plane, of areas 3 and 1, normals +z.
    void TwoTriangles()
    {
        // The triangles lie far apart in x, 0 to 3 against 10 to 12, so a test can tell from x < 5
        // which one a particle landed on.
        const Vector3f positions[6] = {{0, 0, 0}, {3, 0, 0}, {0, 2, 0}, {10, 0, 0}, {12, 0, 0}, {10, 1, 0}};
        const Vector3f normals[6] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        mesh->SetVertices(positions, 6);
        mesh->SetNormals(normals, 6);
        // The smaller triangle comes first in the index list, so finding area 3 at the front of
        // the cache proves a sort and not just index order.
        const uint16_t indices[6] = {3, 4, 5, 0, 1, 2};
        ASSERT_TRUE(mesh->SetIndices(indices, 6, 0, kMeshTopologyTriangles, kMeshIndices16Bit));
    }
};

// count particles at the origin with velocity (0, 0, 1) and white colour.
void ResetMeshParticles(ParticleArrays& p, size_t count)
{
    p.Reserve(ParticleArrays::RoundCapacity(count + 4));
    p.Resize(count);
    // Fills whole groups of four, past the live count: for count 10 the bound is 13 & ~3 = 12.
    // Reserving count + 4 beforehand leaves room for those extra slots.
    for (size_t i = 0; i < ((count + 3) & ~size_t(3)); ++i)
    {
        for (int a = 0; a < 3; ++a)
        {
            p.position[a].data()[i] = 0.0f;
            p.velocity[a].data()[i] = a == 2 ? 1.0f : 0.0f;
        }
        p.color.data()[i] = 0xffffffffu;
    }
}

// One shape module with the state and arrays it emits into. The mesh is only referenced, so it has
// to outlive the emissions that use it.
struct MeshShapeRun
{
    ShapeModule shape;
    ParticlePlaybackState state;
    EmissionState emission;
    ParticleArrays particles;
    explicit MeshShapeRun(Mesh* mesh, MeshPlacement placement)
    {
        shape.type = static_cast<int32_t>(ShapeType::MeshAsset);
        shape.placementMode = static_cast<int32_t>(placement);
        shape.m_Mesh = PPtr<Mesh>(mesh);
        // Turns the m_Mesh reference into the plain mesh pointer; the triangle cache is filled by
        // the time the constructor returns, and tests read it before any Emit.
        shape.ResolveMesh();
    }
    void Emit(size_t count)
    {
        // Starts from fresh particles, so each call's results are independent of the one before.
        ResetMeshParticles(particles, count);
        // Mesh data is held from here to ReleaseMeshData, and the emission between them relies on
        // it. Identity matrices keep positions in mesh space, so tests compare them with vertex
        // coordinates directly.
        shape.AcquireMeshData(Matrix4x4f::identity);
        shape.Emit(state, particles, emission, Matrix4x4f::identity, 0, false, count);
        shape.ReleaseMeshData();
    }
};
} // namespace

TEST(ShapeMeshEmission, TrianglePlacementIsAreaWeighted)
{
    ShapeMesh m;
    m.TwoTriangles();
    MeshShapeRun run(m.mesh, MeshPlacement::Triangle);
    ASSERT_EQ(run.shape.mesh, m.mesh);
    ASSERT_EQ(run.shape.triangles.size(), 2u);
    EXPECT_FLOAT_EQ(run.shape.triangles[0].area, 3.0f) << "largest first";
    EXPECT_FLOAT_EQ(run.shape.totalArea, 4.0f);
    run.Emit(10000);
    int onLarger = 0;
    for (size_t i = 0; i < 10000; ++i)
    {
        onLarger += run.particles.position[0][i] < 5.0f ? 1 : 0;
        ASSERT_NEAR(run.particles.velocity[2][i], 1.0f, 1e-5f) << "along the normal";
    }
    // The larger triangle has 3 of the total area 4, hence 0.75. With 10000 independent draws the
    // standard deviation is about 0.0043, so a tolerance of 0.02 leaves more than four of them.
    EXPECT_NEAR(onLarger / 10000.0, 0.75, 0.02);
    EXPECT_EQ(run.shape.meshData, nullptr) << "held only around the update";

    // Edge placements lie on the perimeter of their triangle; vertices are corners.
    MeshShapeRun edges(m.mesh, MeshPlacement::Edge);
    edges.Emit(400);
    for (size_t i = 0; i < 400; ++i)
    {
        const float x = edges.particles.position[0][i], y = edges.particles.position[1][i];
        const bool big = x < 5.0f;
        // Big: x = 0, y = 0 or x / 3 + y / 2 = 1; small: y = 0, x = 10 or (x - 10) / 2 + y = 1.
        const float a = big ? x : x - 10.0f;
        // Zero on the slanted side: (1.5, 1) on the big triangle gives 0.5 + 0.5 - 1 = 0, and (11,
        // 0.5) on the small one gives the same.
        const float onHypotenuse = big ? a / 3.0f + y / 2.0f - 1.0f : a / 2.0f + y - 1.0f;
        const bool onEdge = std::fabs(a) < 1e-4f || std::fabs(y) < 1e-4f || std::fabs(onHypotenuse) < 1e-4f;
        ASSERT_TRUE(onEdge) << x << ", " << y;
    }
    // r = 0 gives t = 3, corner 0; t = 1.5 halfway between corners 1 and 2.
    const float cases[][4] = {{0.0f, 1.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.5f, 0.5f}, {1.0f, 1.0f, 0.0f, 0.0f}};
    // Each row is r followed by the three expected corner weights. r = 0 and r = 1 both give
    // corner 0, so the walk round the perimeter closes on itself.
    for (const auto& c : cases)
    {
        float w[3];
        MeshEdgeWeights(c[0], w);
        EXPECT_NEAR(w[0], c[1], 1e-6f) << c[0];
        EXPECT_NEAR(w[1], c[2], 1e-6f) << c[0];
        EXPECT_NEAR(w[2], c[3], 1e-6f) << c[0];
    }
    MeshShapeRun corners(m.mesh, MeshPlacement::Vertex);
    corners.Emit(200);
    // Repeats the positions in TwoTriangles and has to change with them. The match is exact, as
    // vertex placement must give a corner's own coordinates with no blending.
    const float cornerX[6] = {0, 3, 0, 10, 12, 10}, cornerY[6] = {0, 0, 2, 0, 0, 1};
    for (size_t i = 0; i < 200; ++i)
    {
        bool found = false;
        for (int k = 0; k < 6; ++k)
            found = found ||
                    (corners.particles.position[0][i] == cornerX[k] && corners.particles.position[1][i] == cornerY[k]);
        ASSERT_TRUE(found) << i;
    }
}

TEST(ShapeMeshEmission, StripsQuadsAndUnusableIndexData)
{
    ShapeMesh m;
    const Vector3f positions[5] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
    m.mesh->SetVertices(positions, 5);
    // The strip has four windows: (0,1,2), (1,2,2), (2,2,3) and (2,3,4). The middle two repeat an
    // index and have no area, which leaves two triangles.
    const uint16_t strip[6] = {0, 1, 2, 2, 3, 4};
    ASSERT_TRUE(m.mesh->SetIndices(strip, 6, 0, kMeshTopologyTriangleStrip, kMeshIndices16Bit));
    MeshShapeRun run(m.mesh, MeshPlacement::Triangle);
    EXPECT_EQ(run.shape.triangles.size(), 2u);
    EXPECT_EQ(run.shape.mesh, m.mesh);

    // A quad sub-mesh among the contributing ones: nothing is emitted.
    const uint16_t quad[4] = {0, 1, 3, 2};
    ASSERT_TRUE(m.mesh->SetIndices(quad, 4, 0, kMeshTopologyQuads, kMeshIndices16Bit));
    // Rebuilds by hand on a module that had already cached the strip, to show that a failed build
    // drops both the old triangles and the mesh pointer.
    run.shape.BuildTriangleCache();
    EXPECT_EQ(run.shape.mesh, nullptr);
    EXPECT_TRUE(run.shape.triangles.empty());
    // The same mesh met for the first time, through ResolveMesh; the particles must stay at the x
    // = 0 they were reset to.
    MeshShapeRun quads(m.mesh, MeshPlacement::Triangle);
    quads.Emit(8);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(quads.particles.position[0][i], 0.0f);

    // A sub-mesh whose range runs past the index bytes: the unusable path.
    const uint16_t list[3] = {0, 1, 2};
    ASSERT_TRUE(m.mesh->SetIndices(list, 3, 0, kMeshTopologyTriangles, kMeshIndices16Bit));
    MeshShapeRun fine(m.mesh, MeshPlacement::Triangle);
    ASSERT_EQ(fine.shape.triangles.size(), 1u);
    // Edits the range in place, leaving the index buffer alone: 300 16-bit indices would need 600
    // bytes where three take 6.
    SubMesh& sub = const_cast<SubMesh&>(m.mesh->GetSubMesh(0));
    sub.indexCount = 300;
    fine.shape.BuildTriangleCache();
    EXPECT_EQ(fine.shape.mesh, nullptr);
    EXPECT_TRUE(fine.shape.triangles.empty());
    // Restores the true count, so the sub-mesh matches its index data again before the mesh is
    // destroyed.
    sub.indexCount = 3;
}

TEST(ShapeMeshEmission, VertexColoursTintNewParticles)
{
    ShapeMesh m;
    m.TwoTriangles();
    // All six vertices share one colour, so blending between corners must still give red wherever
    // a particle lands.
    std::vector<ColorRGBA32> red(6, ColorRGBA32(255, 0, 0, 255));
    m.mesh->SetColors32(red.data(), red.size());
    MeshShapeRun run(m.mesh, MeshPlacement::Triangle);
    run.Emit(12);
    for (size_t i = 0; i < 12; ++i)
    {
        ColorRGBA32 c;
        std::memcpy(static_cast<void*>(&c), &run.particles.color[i], sizeof c);
        // Leaves two levels for rounding in the blend; green and blue blend zeros and must be
        // exact.
        EXPECT_GE(c.r, 253) << i;
        EXPECT_EQ(c.g, 0) << i;
        EXPECT_EQ(c.b, 0) << i;
    }
    // Emit resets the particles to white first, so white afterwards means that no tint was
    // applied.
    run.shape.m_UseMeshColors = false;
    run.Emit(4);
    EXPECT_EQ(run.particles.color[0], 0xffffffffu) << "colours off: unchanged";
}

TEST(ShapeMeshEmission, RendererMaterialColourTintsWithoutVertexColours)
{
    ShapeMesh m;
    m.TwoTriangles();
    GameObject* go = MakeGameObject("Drawn", true);
    MeshRenderer* renderer = AddComponent<MeshRenderer>(go);
    renderer->SetSharedMesh(m.mesh->GetInstanceID());
    Material* material =
        static_cast<Material*>(Object::Produce(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
    material->ResetDefaults();
    material->SetColor(FastPropertyName("_Color").index, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(0, material->GetInstanceID());

    MeshShapeRun run(m.mesh, MeshPlacement::Triangle);
    // The constructor resolved the run as a mesh asset, so after switching to the renderer as
    // source it has to be resolved again.
    run.shape.type = static_cast<int32_t>(ShapeType::MeshRendererMesh);
    run.shape.m_MeshRenderer = PPtr<MeshRenderer>(renderer);
    run.shape.ResolveMesh();
    ASSERT_EQ(run.shape.mesh, m.mesh);
    run.Emit(8);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(run.particles.color[i], 0xff0000ffu) << i; // r 255, g 0, b 0, a 255 in memory order

    // Another mesh assigned to the renderer: the next acquisition re-resolves and rebuilds.
    ShapeMesh other;
    const Vector3f positions[3] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
    other.mesh->SetVertices(positions, 3);
    const uint16_t indices[3] = {0, 1, 2};
    ASSERT_TRUE(other.mesh->SetIndices(indices, 3, 0, kMeshTopologyTriangles, kMeshIndices16Bit));
    renderer->SetSharedMesh(other.mesh->GetInstanceID());
    run.Emit(4);
    EXPECT_EQ(run.shape.mesh, other.mesh);
    EXPECT_EQ(run.shape.triangles.size(), 1u);
    // The new triangle has area 4 * 4 / 2 = 8; a total of 4 here would mean a stale cache.
    EXPECT_FLOAT_EQ(run.shape.totalArea, 8.0f);

    // A reference to an object of another class resolves to nothing.
    run.shape.m_MeshRenderer = PPtr<MeshRenderer>(material->GetInstanceID());
    run.Emit(4);
    EXPECT_EQ(run.shape.mesh, nullptr);
    EXPECT_EQ(run.particles.color[0], 0xffffffffu);
    DestroyGameObjectTree(go);
    DestroySingleObject(material);
}

// Bone 0 moves x by 5 and bone 1 doubles everything. Each corner starts at (1, 0, 0) with normal
// (0, 0, 1), so bone 0 alone gives x = 6 and normal z = 1, and bone 1 alone gives x = 2 and normal
// z = 2.
TEST(ShapeMeshEmission, SkinnedCornersFollowTheirBones)
{
    ShapeSkinningData skin;
    skin.matrices.resize_uninitialized(2);
    skin.matrices[0].SetTranslate(Vector3f(5, 0, 0));
    skin.matrices[1].SetScale(Vector3f(2, 2, 2));
    skin.boneCount = 2;
    // With one bone per vertex the influences are bare bone indices with no weights.
    const int32_t single[4] = {0, 1, 0, 1};
    BoneInfluence2 pairs[4];
    for (int v = 0; v < 4; ++v)
        pairs[v] = {{0.5f, 0.5f}, {0, 1}};
    BoneInfluence quads[4];
    for (int v = 0; v < 4; ++v)
        quads[v] = {{0.25f, 0.75f, 0.0f, 0.0f}, {0, 1, 0, 0}};
    struct Case
    {
        // Must agree with the array behind influences, since the void pointer carries no type.
        int perVertex;
        const void* influences;
        float x[4], nz[4];
    };
    // Two bones give x = 0.5 * 6 + 0.5 * 2 = 4 and normal z = 1.5; four give x = 0.25 * 6 + 0.75 *
    // 2 = 3 and normal z = 0.25 + 1.5 = 1.75.
    const Case cases[] = {{1, single, {6, 2, 6, 2}, {1, 2, 1, 2}},
                          {2, pairs, {4, 4, 4, 4}, {1.5f, 1.5f, 1.5f, 1.5f}},
                          {4, quads, {3, 3, 3, 3}, {1.75f, 1.75f, 1.75f, 1.75f}}};
    const int vertices[4] = {0, 1, 2, 3};
    for (const Case& c : cases)
    {
        skin.bonesPerVertex = c.perVertex;
        skin.influences = c.influences;
        // Indexed by axis, then corner. Skinning overwrites these arrays, so each case needs fresh
        // ones.
        float positions[3][4] = {{1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}};
        float normals[3][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}};
        SkinShapeCorners(skin, vertices, positions, normals);
        for (int j = 0; j < 4; ++j)
        {
            EXPECT_NEAR(positions[0][j], c.x[j], 1e-5f) << c.perVertex << " " << j;
            EXPECT_NEAR(normals[2][j], c.nz[j], 1e-5f) << "not renormalised";
        }
    }
}

// The mesh is destroyed on the main thread while the system's update runs on a worker: the
// delete message waits for the job before the module forgets the mesh, and the job's data stays
// referenced until it ends.
TEST(ShapeMeshEmission, DeletingTheMeshWhileAnUpdateRunsIsSafe)
{
    CreateJobSystemWithWorkers(2);
    // Repeated because the point the worker has reached when the mesh is destroyed varies from
    // round to round.
    for (int round = 0; round < 20; ++round)
    {
        ShapeMesh m;
        m.TwoTriangles();
        GameObject* go = MakeGameObject("Particles", true);
        ParticleSystem* ps = AddComponent<ParticleSystem>(go);
        ps->GetSettings().autoRandomSeed = false;
        ps->GetModules().emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 5000.0f);
        ShapeModule& shape = ps->GetModules().shapeModule;
        shape.type = static_cast<int32_t>(ShapeType::MeshAsset);
        shape.placementMode = static_cast<int32_t>(MeshPlacement::Triangle);
        shape.m_Mesh = PPtr<Mesh>(m.mesh);
        shape.AfterLoad(ps, ps->GetSettings());
        ps->Stop(false);
        ps->Play();
        // Takes the mesh data on the main thread, before the job is scheduled, as the assertion
        // below confirms.
        ParticleUpdateJobData* d = ps->CreateUpdateJobData();
        ASSERT_NE(shape.meshData, nullptr);
        // The test schedules the job itself, so it also sets the pending flag, and does so before
        // the worker can start.
        ps->jobPending = true;
        ScheduleJob(ps->updateFence, &ParticleSystem::UpdateJob, d);
        // The job has finished when this returns, so the checks below can read the module and the
        // arrays without a further wait. The destructor of m then has nothing left to do.
        m.Destroy();
        EXPECT_EQ(shape.mesh, nullptr);
        EXPECT_EQ(shape.meshData, nullptr) << "released at the end of the update";
        EXPECT_GT(ps->GetArrays().Count(), 0u);
        // The next update finds no mesh and emits nothing from it.
        ParticleUpdateJobData* next = ps->CreateUpdateJobData();
        EXPECT_EQ(shape.meshData, nullptr);
        // Called directly on this thread, so there is no fence to wait for before the object is
        // destroyed.
        ParticleSystem::UpdateJob(next);
        DestroyGameObjectTree(go);
    }
    DestroyJobSystem();
}
