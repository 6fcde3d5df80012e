// Particle geometry jobs: the records and buffer bookkeeping one camera's preparation builds, the
// shared quad indices, the render-time sort keys and the reference each job drops (a destroyed
// system is freed by its last job). The stress test runs under the tsan preset (it found the
// deactivation clearing arrays that geometry jobs still read).
#include "Runtime/Cameras/RenderLoops/RenderLoopContext.h"
#include "Runtime/Cameras/RenderLoops/RenderNodeQueueBuild.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ParticleSystem/ParticleGeometryJobs.h"
#include "Runtime/ParticleSystem/ParticleRenderNodes.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/ScopedJobWorkers.h"
#include "Tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// A game object with one system and one renderer, its particles laid out so that a test can
// predict them: particle k sits at (0, 0, k) with size 1, no velocity and opaque white. The
// fixture owns the object, so system and renderer are gone once it is destroyed.
struct SystemWithRenderer
{
    // Declared first because members are initialised in declaration order and the two components
    // below are added to this object.
    GameObject* go;
    ParticleSystem* system;
    ParticleSystemRenderer* renderer;
    explicit SystemWithRenderer(size_t particles, int mode = kParticleRenderBillboard)
        : go(MakeGameObject("Particles", true)), system(AddComponent<ParticleSystem>(go)),
          renderer(AddComponent<ParticleSystemRenderer>(go))
    {
        renderer->SetRenderMode(mode);
        ParticleArrays& p = system->GetArrays();
        // The arrays are sized before the loop, which writes by index. The fields are filled by
        // hand and no simulation step runs, so the particle count is exactly the one asked for.
        p.Resize(particles);
        for (size_t i = 0; i < particles; ++i)
        {
            for (int a = 0; a < 3; ++a)
            {
                p.position[a][i] = 0.0f;
                p.velocity[a][i] = 0.0f;
                p.animatedVelocity[a][i] = 0.0f;
            }
            // The index doubles as the depth, so a written vertex tells by its z which particle it
            // came from.
            p.position[2][i] = static_cast<float>(i);
            p.size[0][i] = 1.0f;
            p.rotation[2][i] = 0.0f;
            p.color[i] = 0xFFFFFFFFu;
            // Wraps at 100, so ages stay within 0 to 99 percent even with thousands of particles:
            // particle 250 gets 50.
            p.agePercent[i] = static_cast<float>(i % 100);
            p.invStartLifetime[i] = 1.0f;
            p.randomSeed[i] = static_cast<uint32_t>(i * 7919u);
        }
    }
    ~SystemWithRenderer()
    {
        if (go != nullptr)
            DestroyGameObjectTree(go);
    }
    // A copy would hold the same object pointer and destroy the tree a second time.
    SystemWithRenderer(const SystemWithRenderer&) = delete;
    SystemWithRenderer& operator=(const SystemWithRenderer&) = delete;
};

Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

// The jobs on this thread, then the block's release, as the device would.
void RunInline(ParticleGeometryJobHeader* header, void (*job)(void*, unsigned))
{
    // Preparation leaves a block null when it has no job of that kind, so callers can pass both
    // blocks without checking.
    if (header == nullptr)
        return;
    // A job gets the start of the output array plus its own index, not a pointer to its own entry.
    DynamicGeometryJobData* outputs = header->Outputs();
    for (int i = 0; i < header->jobCount; ++i)
        job(outputs, static_cast<unsigned>(i));
    // Comes after the last job because the jobs still use the block. Outputs and records taken
    // from it must not be read afterwards.
    ReleaseParticleGeometryJobData(outputs);
}

// Runs both kinds of jobs, which also gives back the references their records hold. Resetting the
// batches leaves null pointers, so a second call does nothing instead of touching released blocks.
// Tests read records and outputs before calling this.
void RunInline(ParticleGeometryBatches& b)
{
    RunInline(b.geometry, &ParticleGeometryJob);
    RunInline(b.trails, &ParticleTrailJob);
    b = ParticleGeometryBatches();
}

// The smallest useful mesh for mesh particles: four corners and two triangles that share the
// diagonal from vertex 0 to vertex 2. It belongs to no game object, so the fixture has to destroy
// it itself. Declare it before the systems that use it, so that it outlives them.
struct QuadMesh
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    QuadMesh()
    {
        mesh->ResetDefaults();
        const Vector3f positions[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        mesh->SetVertices(positions, 4);
        const uint16_t list[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh->SetIndices(list, 6, 0, kMeshTopologyTriangles, kMeshIndices16Bit));
    }
    ~QuadMesh()
    {
        // The mesh gives up what it holds while it is still a whole object; the next call ends its
        // life.
        mesh->ReleaseBeforeDestroy();
        DestroySingleObject(mesh);
    }
    QuadMesh(const QuadMesh&) = delete;
    QuadMesh& operator=(const QuadMesh&) = delete;
};
} // namespace

TEST(ParticleGeometryPreparation, BillboardsGetWholeQuadGroupsAndOneSharedIndexJob)
{
    // The counts are chosen to need rounding: 10 particles become 12 quads and 3 become 4.
    SystemWithRenderer a(10), b(3);
    ParticleSystemRenderer* const renderers[] = {a.renderer, b.renderer};
    ParticleGeometryBatches batches = BuildParticleGeometryJobs(renderers, 2, ParticleCameraValues(), Identity());
    ASSERT_NE(batches.geometry, nullptr);
    EXPECT_EQ(batches.trails, nullptr);
    // One job for each of the two renderers and a last one that writes the quad indices both of
    // them use.
    ASSERT_EQ(batches.geometry->jobCount, 3);
    const DynamicGeometryJobData* out = batches.geometry->Outputs();
    // 12 quads of 4 vertices; the next line is 4 quads of 4.
    EXPECT_EQ(out[0].vertexCount, 48u);
    EXPECT_EQ(out[1].vertexCount, 16u);
    EXPECT_EQ(out[0].stride, 36u);
    // The larger of the two rounded counts, not their sum, because both renderers read the same
    // index list from its start. It gives the 72 indices below: 12 quads of 6.
    EXPECT_EQ(batches.maxQuads, 12u);
    EXPECT_EQ(out[2].vertexCount, 0u);
    EXPECT_EQ(out[2].indexCount, 72u);
    EXPECT_EQ(out[2].stride, 1u);
    // The index job reads no particles, so its record holds no system and there is no reference to
    // give back.
    EXPECT_EQ(batches.geometry->GeometryRecords()[2].shared.arrays, nullptr);
    EXPECT_EQ(a.renderer->GetDrawState().vertexByteOffset, 0u);
    // The second renderer's vertices follow the first one's 48, padding included, which puts them
    // at byte 1728.
    EXPECT_EQ(b.renderer->GetDrawState().vertexByteOffset, 48u * 36u);
    EXPECT_EQ(a.renderer->GetDrawState().indexOffset, 0u);
    EXPECT_EQ(b.renderer->GetDrawState().indexOffset, 0u);
    // Padding affects the buffer size alone; the count to draw stays at the real 10.
    EXPECT_EQ(a.renderer->GetDrawState().particleCount, 10u);
    // One reference belongs to the system and one to the record. The check has to come before the
    // jobs run, since they give the second one back.
    EXPECT_EQ(a.system->GetArrays().refCount.load(), 2) << "the record holds a reference";
    RunInline(batches);
    EXPECT_EQ(a.system->GetArrays().refCount.load(), 1) << "the job dropped it";
    EXPECT_EQ(b.system->GetArrays().refCount.load(), 1);
}

TEST(ParticleGeometryPreparation, FiveParticlesWriteEightQuadsAndTheirNodeDrawsFive)
{
    SystemWithRenderer a(5);
    ParticleSystemRenderer* const renderers[] = {a.renderer};
    ParticleGeometryBatches batches = BuildParticleGeometryJobs(renderers, 1, ParticleCameraValues(), Identity());
    ASSERT_NE(batches.geometry, nullptr);
    EXPECT_EQ(batches.geometry->Outputs()[0].vertexCount, 32u) << "two whole groups of four";
    // The node data is built in storage of the caller, so the block must be suitably aligned and
    // outlive the pointer returned below.
    alignas(ParticleNodeData) unsigned char block[sizeof(ParticleNodeData)];
    const ParticleNodeData* data = MakeParticleNodeData(*a.renderer, block);
    ASSERT_NE(data, nullptr);
    DrawBuffersRange ranges[2];
    // There is room for two ranges, but a plain billboard renderer needs one.
    ASSERT_EQ(BuildParticleRanges(*data, ranges, 2), 1);
    // 5 quads of 4 vertices, and 5 of 6 indices below. The three padding quads lie behind the
    // drawn range, so they are written but not shown.
    EXPECT_EQ(ranges[0].vertexCount, 20u);
    EXPECT_EQ(ranges[0].indexCount, 30u);
    RunInline(batches);
}

// Quad indices are 16 bits wide, so they reach 65536 vertices at most, which is 16384 quads. The
// vertex side has no such limit: all 20000 particles still get their 4 vertices.
TEST(ParticleGeometryPreparation, TheSharedIndicesStopAtSixteenThousandQuads)
{
    SystemWithRenderer big(20000);
    ParticleSystemRenderer* const renderers[] = {big.renderer};
    ParticleGeometryBatches batches = BuildParticleGeometryJobs(renderers, 1, ParticleCameraValues(), Identity());
    ASSERT_NE(batches.geometry, nullptr);
    const DynamicGeometryJobData* out = batches.geometry->Outputs();
    EXPECT_EQ(out[0].vertexCount, 80000u);
    // Without the cap the list would hold 20000 quads and its values would wrap round to vertex 0
    // after quad 16383.
    EXPECT_EQ(out[1].indexCount, 16384u * 6u);
    RunInline(batches);
}

TEST(ParticleGeometryPreparation, MeshIndicesComeBeforeTheQuadIndices)
{
    QuadMesh quad;
    SystemWithRenderer meshes(5, kParticleRenderMesh), billboard(2);
    meshes.renderer->SetMesh(0, quad.mesh);
    // Called after the mesh is assigned, so that the preparation finds it in the renderer's mesh
    // list.
    meshes.renderer->RefreshMeshes();
    ParticleSystemRenderer* const renderers[] = {meshes.renderer, billboard.renderer};
    ParticleGeometryBatches batches = BuildParticleGeometryJobs(renderers, 2, ParticleCameraValues(), Identity());
    ASSERT_NE(batches.geometry, nullptr);
    // The mesh job, the billboard job and the quad index job, in that order.
    ASSERT_EQ(batches.geometry->jobCount, 3);
    const DynamicGeometryJobData* out = batches.geometry->Outputs();
    // 5 copies of 4 vertices, without rounding: groups of four apply to quads, not to mesh copies.
    // The mesh job also writes its own indices, 5 copies of 6.
    EXPECT_EQ(out[0].vertexCount, 20u);
    EXPECT_EQ(out[0].indexCount, 30u);
    const ParticleRendererDrawState& mesh = meshes.renderer->GetDrawState();
    EXPECT_EQ(mesh.meshChunks.meshCount, 1);
    EXPECT_EQ(mesh.meshChunks.chunkCount, 1);
    EXPECT_EQ(mesh.indexOffset, 0u);
    // Offsets are in bytes, so the 30 mesh indices of 2 bytes put the quad indices at byte 60.
    EXPECT_EQ(billboard.renderer->GetDrawState().indexOffset, 2u * 30u);
    // Mesh vertices may have another stride, so the bytes before this renderer need not be a
    // multiple of 36. A draw addresses vertices by whole strides from the start of the buffer,
    // hence the rounding.
    EXPECT_EQ(billboard.renderer->GetDrawState().vertexByteOffset % 36u, 0u) << "rounded up to its stride";
    const ParticleGeometryJobRecord& record = batches.geometry->GeometryRecords()[0];
    EXPECT_NE(record.flags & kParticleFlagsLocalSpaceMeshes, 0u) << "local simulation space";
    EXPECT_EQ(record.meshChunks.meshes[0].indexCount, 6u);
    RunInline(batches);

    // A mesh renderer without a usable mesh gets no job.
    SystemWithRenderer empty(5, kParticleRenderMesh);
    ParticleSystemRenderer* const alone[] = {empty.renderer};
    ParticleGeometryBatches none = BuildParticleGeometryJobs(alone, 1, ParticleCameraValues(), Identity());
    EXPECT_EQ(none.geometry, nullptr);
    // A count of 1 shows that no reference taken for this system is left behind when no record is
    // made for it.
    EXPECT_EQ(empty.system->GetArrays().refCount.load(), 1);
}

TEST(ParticleGeometryPreparation, CameraSizeLimitsModeNoneAndMissingSystems)
{
    SystemWithRenderer s(4);
    s.renderer->SetMinParticleSize(0.1f);
    // Infinity stands for having no limit. It must not reach the size arithmetic as a number, so
    // the record carries -1 instead.
    s.renderer->SetMaxParticleSize(std::numeric_limits<float>::infinity());
    ParticleSystemRenderer* const renderers[] = {s.renderer};
    ParticleCameraValues ortho;
    ortho.orthographic = true;
    ortho.viewWidth = 20.0f;
    ParticleGeometryBatches batches = BuildParticleGeometryJobs(renderers, 1, ortho, Identity());
    ASSERT_NE(batches.geometry, nullptr);
    const ParticleGeometryJobRecord& o = batches.geometry->GeometryRecords()[0];
    // In an orthographic view the limit does not depend on depth: 0.1 of a view width of 20 gives
    // 2 units. The part that scales with depth is therefore 0 below.
    EXPECT_FLOAT_EQ(o.minSizeConstant, 2.0f);
    EXPECT_EQ(o.maxSizeConstant, -1.0f) << "no upper limit";
    EXPECT_EQ(o.minSizePerDepth, 0.0f);
    EXPECT_EQ(o.flags, 4097u);
    // Run even though no vertices are checked, because the record's reference on the system is
    // given back by the job.
    RunInline(batches);

    s.renderer->SetMaxParticleSize(0.5f);
    ParticleCameraValues perspective;
    perspective.viewWidth = 2.0f;
    perspective.nearPlane = 0.5f;
    batches = BuildParticleGeometryJobs(renderers, 1, perspective, Identity());
    ASSERT_NE(batches.geometry, nullptr);
    const ParticleGeometryJobRecord& p = batches.geometry->GeometryRecords()[0];
    // The view width grows with distance by 2 / 0.5 = 4 per unit of depth. The factor is negative
    // because view space looks down -z: at z = -10, 0.1 * -4 * -10 gives a minimum size of 4.
    EXPECT_FLOAT_EQ(p.minSizePerDepth, 0.1f * -4.0f);
    EXPECT_FLOAT_EQ(p.maxSizePerDepth, 0.5f * -4.0f);
    // With perspective the upper limit comes from the depth term alone. This 0 is a real value,
    // unlike the -1 that means no limit.
    EXPECT_EQ(p.maxSizeConstant, 0.0f);
    RunInline(batches);

    // Mode 5 draws nothing but trails: no record, no reference kept.
    s.renderer->SetRenderMode(kParticleRenderNone);
    batches = BuildParticleGeometryJobs(renderers, 1, perspective, Identity());
    EXPECT_EQ(batches.geometry, nullptr);
    EXPECT_EQ(s.system->GetArrays().refCount.load(), 1);

    // A renderer without a system has no particles.
    GameObject* go = MakeGameObject("Lonely", true);
    // Built by hand because the fixture always adds a system. The object must then be destroyed at
    // the end of the test.
    auto* lonely = AddComponent<ParticleSystemRenderer>(go);
    ParticleSystemRenderer* const alone[] = {lonely};
    batches = BuildParticleGeometryJobs(alone, 1, perspective, Identity());
    EXPECT_EQ(batches.geometry, nullptr);
    EXPECT_EQ(lonely->GetDrawState().particleCount, 0u);
    DestroyGameObjectTree(go);
}

TEST(ParticleGeometryPreparation, TrailsGetTheirOwnBlockAndModeNoneOnlyTrails)
{
    // The first system draws trails alone, the second draws quads and trails, so one call covers
    // both combinations.
    SystemWithRenderer a(4, kParticleRenderNone), b(4);
    for (SystemWithRenderer* s : {&a, &b})
    {
        s->system->GetModules().trailModule.enabled = true;
        s->system->GetModules().trailModule.worldSpace = true;
    }
    // The vertex counts are set directly, as no trail update runs here. They differ so that the
    // offsets show whose range comes first.
    a.system->GetModules().trailModule.trailVertexCount = 10;
    b.system->GetModules().trailModule.trailVertexCount = 6;
    a.system->GetSettings().moveWithTransform = 0;
    ParticleSystemRenderer* const renderers[] = {a.renderer, b.renderer};
    ParticleGeometryBatches batches = BuildParticleGeometryJobs(renderers, 2, ParticleCameraValues(), Identity());
    ASSERT_NE(batches.trails, nullptr);
    ASSERT_EQ(batches.trails->jobCount, 2);
    const DynamicGeometryJobData* trails = batches.trails->Outputs();
    EXPECT_EQ(trails[0].vertexCount, 10u);
    EXPECT_EQ(trails[0].stride, 24u);
    EXPECT_EQ(trails[1].vertexCount, 6u);
    EXPECT_EQ(a.renderer->GetDrawState().trailVertexCount, 10u);
    // The second trail starts after the first one's 10 vertices of 24 bytes, at byte 240. Trail
    // vertices are not padded to groups of four.
    EXPECT_EQ(b.renderer->GetDrawState().trailVertexByteOffset, 10u * 24u);
    EXPECT_TRUE(batches.trails->TrailRecords()[0].worldSpace);
    // Mode 5 has no quad job; the billboard's is the first record.
    ASSERT_NE(batches.geometry, nullptr);
    // The second system's quads and the shared index job. The first system adds nothing to this
    // block.
    EXPECT_EQ(batches.geometry->jobCount, 2);
    EXPECT_EQ(batches.geometry->GeometryRecords()[0].shared.arrays, &b.system->GetArrays());
    EXPECT_EQ(a.system->GetArrays().refCount.load(), 2) << "the trail record's reference";
    // The system's own reference, one for the quad record and one for the trail record: the two
    // jobs are independent and each gives back its own.
    EXPECT_EQ(b.system->GetArrays().refCount.load(), 3);
    RunInline(batches);
    EXPECT_EQ(a.system->GetArrays().refCount.load(), 1);
    EXPECT_EQ(b.system->GetArrays().refCount.load(), 1);
    // Without trail vertices this frame no trail job is made and the reference goes back.
    a.system->GetModules().trailModule.trailVertexCount = 0;
    // This system loses its trails in another way, through the module switch, while the first
    // keeps the module on with nothing to draw. Neither may leave a trail job.
    b.system->GetModules().trailModule.enabled = false;
    batches = BuildParticleGeometryJobs(renderers, 2, ParticleCameraValues(), Identity());
    EXPECT_EQ(batches.trails, nullptr);
    EXPECT_EQ(a.renderer->GetDrawState().trailVertexCount, 0u);
    EXPECT_EQ(a.system->GetArrays().refCount.load(), 1);
    // The billboard of the second system still got a quad job, which must run to drop its
    // reference.
    RunInline(batches);
}

// Quad q uses vertices 4q to 4q + 3 in the pattern 0 1 2, 0 2 3. The sort part then checks the
// keys for each sort mode and the entries that pad the list.
TEST(ParticleGeometryExecution, QuadIndicesSortKeysAndPadding)
{
    // Filled with a value the writer does not produce for three quads, so a skipped index would
    // show.
    std::vector<uint16_t> indices(18, 0xFFFF);
    WriteParticleQuadIndices(indices.data(), 18);
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11}));

    ParticleArrays p;
    p.Resize(5);
    // The values cover particles in front of the camera, one exactly on its plane and one behind
    // it. The smallest view z is the farthest, so the order by distance starts at particle 3, then
    // 0, then 2.
    const float depths[5] = {-3.0f, 0.0f, -1.0f, -7.0f, 2.0f}; // camera at the origin looking down -z
    // One age lies above 100 percent to check that its key is clamped.
    const float ages[5] = {10.0f, 150.0f, 50.0f, 99.0f, 0.0f};
    for (size_t i = 0; i < 5; ++i)
    {
        p.position[0][i] = p.position[1][i] = 0.0f;
        p.position[2][i] = depths[i];
        p.agePercent[i] = ages[i];
    }
    ParticleJobScratch scratch;
    ASSERT_TRUE(AllocateParticleRenderScratch(scratch, 5, false, false, true));
    const Matrix4x4f view = Identity();
    // Both matrices are identity, so a particle's view depth is simply its z position.
    SortParticlesForRender(view, view, p, kParticleSortByDistance, scratch);
    ASSERT_EQ(scratch.sortCount, 8u) << "padded to whole groups of four";
    EXPECT_EQ(scratch.sortEntries[0].index, 3u) << "farthest first";
    EXPECT_EQ(scratch.sortEntries[0].key, -7.0f);
    // On the camera plane and behind it: the forced-negative key, last.
    EXPECT_EQ(scratch.sortEntries[3].key, -1.1920929e-7f);
    // Particles 1 and 4, at z = 0 and z = 2, share this key and sort behind the one at -1. Their
    // order between themselves is left open.
    EXPECT_EQ(scratch.sortEntries[4].key, -1.1920929e-7f);
    // The last real entry is repeated into the padding. Code that works on whole groups of four
    // thus finds a valid particle index in every slot.
    for (size_t i = 5; i < 8; ++i)
    {
        EXPECT_EQ(scratch.sortEntries[i].index, scratch.sortEntries[4].index);
        EXPECT_EQ(scratch.sortEntries[i].key, scratch.sortEntries[4].key);
    }
    // The same scratch is sorted again, so a sort has to rebuild indices as well as keys. By age
    // the order is 4, 0, 2, 3, 1 for 0, 10, 50, 99 and 150 percent.
    SortParticlesForRender(view, view, p, kParticleSortYoungestFirst, scratch);
    EXPECT_EQ(scratch.sortEntries[0].index, 4u) << "the youngest first";
    EXPECT_EQ(scratch.sortEntries[4].index, 1u) << "past 100 keys 0, drawn last";
    EXPECT_EQ(scratch.sortEntries[4].key, 0.0f);
    SortParticlesForRender(view, view, p, kParticleSortOldestFirst, scratch);
    // The particle past 100 percent counts as the oldest, so it moves from the last place to the
    // first.
    EXPECT_EQ(scratch.sortEntries[0].index, 1u);
    FreeParticleRenderScratch(scratch);
}

TEST(ParticleGeometryExecution, AxesNormalsAndTheGeneratorChoice)
{
    SystemWithRenderer s(4);
    ParticleGeometryJobRecord r;
    r.worldToCamera = r.cameraToWorld = r.particleToCamera = Identity();
    // Takes a reference on the arrays by hand, since no preparation and no job is involved here.
    // It is given back at the end of the test.
    r.shared = s.system->AcquireJobData();
    ParticleJobScratch scratch;
    ASSERT_TRUE(AllocateParticleRenderScratch(scratch, 4, false, false, false));
    // At 1 the normal points entirely at the camera and nothing is blended in. At 0, further down,
    // the fixed part vanishes and the blend becomes the square root of one half.
    r.settings.normalDirection = 1.0f;
    PrepareParticleJobAxes(s.system->GetModules(), scratch, s.system->GetArrays(), r);
    // The camera looks down -z, so with an identity camera matrix its backward axis is +z.
    EXPECT_NEAR(r.normalBase.z, 1.0f, 1e-6f) << "the camera's backward axis";
    EXPECT_NEAR(r.normalBlend, 0.0f, 1e-6f);
    EXPECT_EQ(r.axisA.x, -1.0f);
    EXPECT_EQ(r.axisB.z, 1.0f);
    EXPECT_EQ(r.tileCount, 1.0f);
    r.settings.normalDirection = 0.0f;
    PrepareParticleJobAxes(s.system->GetModules(), scratch, s.system->GetArrays(), r);
    EXPECT_FLOAT_EQ(r.normalBlend, 0.70710677f);
    EXPECT_EQ(r.normalBase.z, 0.0f);
    FreeParticleRenderScratch(scratch);

    // Each row gives the settings and the expected choice. The third row differs from the first by
    // its pivot alone: the generator stays the same but the general family is needed.
    const struct
    {
        int mode, alignment;
        Vector3f pivot;
        ParticleGenerator generator;
        bool general;
    } cases[] = {
        {kParticleRenderBillboard, 0, {0, 0, 0}, ParticleGenerator::ViewWorldLocal, false},
        {kParticleRenderBillboard, 3, {0, 0, 0}, ParticleGenerator::Facing, false},
        {kParticleRenderBillboard, 0, {0.5f, 0, 0}, ParticleGenerator::ViewWorldLocal, true},
        {kParticleRenderStretched, 0, {0, 0, 0}, ParticleGenerator::Stretched, false},
        {kParticleRenderHorizontal, 0, {0, 0, 0}, ParticleGenerator::Horizontal, false},
        {kParticleRenderVertical, 0, {0, 0, 0}, ParticleGenerator::Vertical, false},
    };
    for (const auto& c : cases)
    {
        r.settings.renderMode = static_cast<uint16_t>(c.mode);
        r.settings.renderAlignment = c.alignment;
        r.settings.pivot = c.pivot;
        const ParticleGeneratorChoice choice = ChooseParticleGenerator(r, s.system->GetArrays());
        EXPECT_EQ(choice.generator, c.generator);
        EXPECT_EQ(choice.generalFamily, c.general);
    }
    // The render mode is still the vertical one from the last row, so this shows that the mesh
    // count is looked at before the mode.
    r.meshChunks.meshCount = 2;
    EXPECT_EQ(ChooseParticleGenerator(r, s.system->GetArrays()).generator, ParticleGenerator::MultiMesh);
    r.meshChunks.meshCount = 0;
    ReleaseParticleJobData(r.shared);
}

TEST(ParticleGeometryExecution, ADestroyedSystemIsFreedByItsJob)
{
    // Held by pointer so that the test can destroy the system at a chosen moment, between
    // preparation and the job.
    auto s = std::make_unique<SystemWithRenderer>(8);
    ParticleSystemRenderer* const renderers[] = {s->renderer};
    ParticleGeometryBatches batches = BuildParticleGeometryJobs(renderers, 1, ParticleCameraValues(), Identity());
    ASSERT_NE(batches.geometry, nullptr);
    // Taken from the record before the system goes, because afterwards the component can no longer
    // be asked for it.
    ParticleArrays* arrays = batches.geometry->GeometryRecords()[0].shared.arrays;
    s.reset(); // the component goes; its arrays live on in the record
    // The record's reference is now the last one, so the arrays are still valid here. The job
    // below frees them, after which this pointer must not be used.
    EXPECT_EQ(arrays->refCount.load(), 1);
    // The leak check of the suite sees the arrays and module set freed by the job.
    RunInline(batches);
}

TEST(ParticleGeometryExecution, ScheduledOnTheDeviceTheIndexJobFillsTheChunk)
{
    const ScopedJobWorkers workers(2);
    TestRecordingDevice device;
    // Restores the previous device on leaving. The systems are declared later and so are destroyed
    // first, while the workers and this device are still in place.
    ScopedGlobal<GfxDevice*> installed(&SetGfxDevice, &device, GetGfxDevicePtr());
    SystemWithRenderer a(5), b(2);
    ParticleSystemRenderer* const renderers[] = {a.renderer, b.renderer};
    // Unlike the tests above, this hands the jobs to the device, which provides the buffers and
    // runs the jobs on workers.
    PrepareParticleGeometryJobs(renderers, 2, ParticleCameraValues(), Identity());
    // Waits for the jobs. Before this the index values and the reference counts below could still
    // be changing.
    device.FinishDynamicGeometryJobs();
    const ParticleRendererDrawState& draw = a.renderer->GetDrawState();
    ASSERT_NE(draw.chunk.indices, nullptr);
    // 5 particles round up to 8 quads and 2 round up to 4; the shared list covers the larger.
    EXPECT_EQ(draw.chunk.indexCount, 8u * 6u);
    EXPECT_EQ(b.renderer->GetDrawState().chunk.id, draw.chunk.id);
    // The offset is in bytes and the pointer steps in 16-bit indices, so it is halved.
    const uint16_t* indices = draw.chunk.indices + draw.indexOffset / 2;
    // The first index of quad 1. The one below is the last index of quad 7: 4 * 7 + 3 = 31.
    EXPECT_EQ(indices[6], 4);
    EXPECT_EQ(indices[47], 31);
    EXPECT_EQ(a.system->GetArrays().refCount.load(), 1);
    ParticleSystem::SyncRenderingJobs();
    device.EndGeometryJobFrame();
}

TEST(ParticleGeometryExecution, RenderersOfAnotherVertexSizeGetAChunkOfTheirOwn)
{
    const ScopedJobWorkers workers(2);
    TestRecordingDevice device;
    ScopedGlobal<GfxDevice*> installed(&SetGfxDevice, &device, GetGfxDevicePtr());
    // 36-byte billboards on either side of 16-byte ones (position and colour).
    SystemWithRenderer a(5), b(3), c(2);
    // Three floats and four colour bytes make 16 bytes per vertex.
    const uint8_t streams[] = {kParticleStreamPosition, kParticleStreamColor};
    b.renderer->SetUseCustomVertexStreams(true);
    b.renderer->SetVertexStreams(streams, 2);
    ParticleSystemRenderer* const renderers[] = {a.renderer, b.renderer, c.renderer};
    PrepareParticleGeometryJobs(renderers, 3, ParticleCameraValues(), Identity());
    device.FinishDynamicGeometryJobs();
    const ParticleRendererDrawState& da = a.renderer->GetDrawState();
    const ParticleRendererDrawState& db = b.renderer->GetDrawState();
    const ParticleRendererDrawState& dc = c.renderer->GetDrawState();
    EXPECT_EQ(da.drawStride, 36u);
    EXPECT_EQ(db.drawStride, 16u);
    EXPECT_EQ(da.chunk.id, dc.chunk.id) << "one chunk per vertex size";
    EXPECT_NE(da.chunk.id, db.chunk.id);
    for (const ParticleRendererDrawState* d : {&da, &db, &dc})
    {
        // The chunk is addressed in units of its own stride, so a renderer of another vertex size
        // could not draw from it.
        EXPECT_EQ(d->chunk.stride, d->drawStride) << "every range is addressable in its chunk";
        EXPECT_EQ(d->vertexByteOffset % d->drawStride, 0u);
        // Indices are part of a chunk, so the second chunk cannot borrow those of the first. For
        // the first renderer this is 48 >= 0 + 30.
        EXPECT_GE(d->chunk.indexCount, d->indexOffset / 2 + 6 * d->particleCount) << "each chunk has quad indices";
    }
    EXPECT_EQ(device.VBO().chunksTaken, 2);
    // The third renderer continues the chunk of the first although the second lies between them in
    // the list: byte 1152, with no gap for the 16-byte vertices.
    EXPECT_EQ(dc.vertexByteOffset, 32u * 36u) << "after the first renderer's eight quads (two groups of four)";
    EXPECT_EQ(db.vertexByteOffset, 0u);
    ParticleSystem::SyncRenderingJobs();
    device.EndGeometryJobFrame();
}

TEST(ParticleGeometryExecution, StressJobsOfSystemsDestroyedWhileTheyRun)
{
    const ScopedJobWorkers workers(4);
    TestRecordingDevice device;
    ScopedGlobal<GfxDevice*> installed(&SetGfxDevice, &device, GetGfxDevicePtr());
    // Repeated because the overlap of destruction and running jobs differs from round to round.
    for (int round = 0; round < 20; ++round)
    {
        std::vector<std::unique_ptr<SystemWithRenderer>> systems;
        std::vector<ParticleSystemRenderer*> renderers;
        for (int i = 0; i < 12; ++i)
        {
            // From 50 to 457 particles, so that jobs take different times and the counts are not
            // all multiples of four.
            systems.push_back(std::make_unique<SystemWithRenderer>(static_cast<size_t>(50 + 37 * i)));
            // Cycles through sort modes 1 to 3, which makes the jobs read the particle arrays for
            // sorting too.
            systems.back()->renderer->SetSortMode(1 + i % 3);
            if (i % 4 == 3)
            {
                // Another vertex size: a second chunk, scheduled after the first one's jobs.
                const uint8_t streams[] = {kParticleStreamPosition, kParticleStreamColor, kParticleStreamUV};
                systems.back()->renderer->SetUseCustomVertexStreams(true);
                systems.back()->renderer->SetVertexStreams(streams, 3);
            }
            // These raw pointers do not keep anything alive. After the resets below the even ones
            // dangle, so the list must not be used again in this round.
            renderers.push_back(systems.back()->renderer);
        }
        PrepareParticleGeometryJobs(renderers.data(), static_cast<int>(renderers.size()), ParticleCameraValues(),
                                    Identity());
        // Half the systems go while their jobs may still run: a deactivation waits for the geometry
        // jobs before it clears the arrays, and the last reference frees them. Renderers of two
        // vertex sizes make two chunks.
        for (size_t i = 0; i < systems.size(); i += 2)
            systems[i].reset();
        // Waits until the surviving systems' jobs have dropped their references; only then is a
        // count of 1 certain.
        device.FinishDynamicGeometryJobs();
        for (size_t i = 1; i < systems.size(); i += 2)
            EXPECT_EQ(systems[i]->system->GetArrays().refCount.load(), 1);
        // Ends the frame in each round, so that the next one starts with the geometry of this one
        // finished.
        device.EndGeometryJobFrame();
    }
}

TEST(ParticleGeometryExecution, TheJobWritesItsQuadsThroughTheChosenGenerator)
{
    SystemWithRenderer a(5);
    ParticleSystemRenderer* const renderers[] = {a.renderer};
    ParticleCameraValues camera;
    camera.viewWidth = 0.6f;
    // View depths run from -10 for particle 0 to -6 for particle 4.
    camera.worldToCamera.Get(2, 3) = -10.0f; // at z = 10 looking down -z: every particle in front
    ParticleGeometryBatches batches = BuildParticleGeometryJobs(renderers, 1, camera, camera.worldToCamera);
    ASSERT_NE(batches.geometry, nullptr);
    DynamicGeometryJobData* out = batches.geometry->Outputs();
    ASSERT_EQ(out[0].vertexCount, 32u);
    // 36 bytes are 9 floats per vertex. NaN compares unequal to everything, so a vertex the job
    // did not write fails the checks below.
    std::vector<float> vertices(32 * 9, std::numeric_limits<float>::quiet_NaN());
    std::vector<uint16_t> indices(out[1].indexCount);
    // Stands in for the device, which would supply these buffers. They must be set before the run,
    // because the run also releases the outputs.
    out[0].vertices = vertices.data();
    out[1].indices = indices.data();
    RunInline(batches);
    // Particle k sits at z = k: half size 0.5 around (0, 0, k); whole groups of four written.
    for (size_t v = 0; v < 32; ++v)
    {
        // Quads 5 to 7 are padding and repeat particle 4, so vertex 31, in quad 7, is expected at
        // z = 4.
        const size_t particle = std::min<size_t>(v / 4, 4);
        // Corners lie at plus or minus half the size of 1. The sign depends on the corner, so its
        // absolute value is compared.
        EXPECT_NEAR(std::fabs(vertices[9 * v]), 0.5f, 1e-5f) << v;
        EXPECT_EQ(vertices[9 * v + 2], static_cast<float>(particle)) << v;
    }
    EXPECT_EQ(indices[5], 3u);
}

namespace
{
// A mesh of `vertices` vertices along x with one triangle list over them (indices repeat
// vertex 0 up to a whole triangle), optionally coloured and with one UV set.
struct LineMesh
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    LineMesh(uint32_t vertices, uint32_t indexCount, const ColorRGBA32* colour = nullptr, bool uv = false)
    {
        mesh->ResetDefaults();
        std::vector<Vector3f> positions(vertices);
        // The x position repeats 0 to 6, so a vertex can be recognised by it: vertex 3 has x = 3.
        for (uint32_t v = 0; v < vertices; ++v)
            positions[v] = Vector3f(static_cast<float>(v % 7), 0.0f, 0.0f);
        mesh->SetVertices(positions.data(), vertices);
        if (colour != nullptr)
        {
            std::vector<ColorRGBA32> colours(vertices, *colour);
            mesh->SetColors32(colours.data(), vertices);
        }
        if (uv)
        {
            // All coordinates are 1, so a sheet test finds the far corner of the chosen tile.
            std::vector<float> uvs(2 * vertices, 1.0f);
            mesh->SetUVs(0, uvs.data(), 2, vertices);
        }
        std::vector<uint16_t> list(indexCount);
        // 36 indices over 24 vertices run from 0 to 23 and then from 0 to 11, so the last index is
        // 11.
        for (uint32_t k = 0; k < indexCount; ++k)
            list[k] = static_cast<uint16_t>(k % vertices);
        EXPECT_TRUE(mesh->SetIndices(list.data(), indexCount, 0, kMeshTopologyTriangles, kMeshIndices16Bit));
    }
    ~LineMesh()
    {
        mesh->ReleaseBeforeDestroy();
        DestroySingleObject(mesh);
    }
    LineMesh(const LineMesh&) = delete;
    LineMesh& operator=(const LineMesh&) = delete;
};

// Runs the mesh job of `batches` into buffers of its planned size; returns the vertex bytes.
std::vector<uint8_t> RunMeshJob(ParticleGeometryBatches& batches, std::vector<uint16_t>& indices)
{
    // Fills the buffers of output 0 alone, so the batch must be non-null and its first job the
    // mesh job.
    DynamicGeometryJobData* out = batches.geometry->Outputs();
    // The extra 64 bytes, and the 8 extra indices below, take a write slightly past the plan
    // without touching foreign memory. The index fill value lets callers check that nothing was
    // written there.
    std::vector<uint8_t> vertices(size_t(out[0].vertexCount) * out[0].stride + 64, 0xCD);
    indices.assign(out[0].indexCount + 8, 0xEEEE);
    out[0].vertices = vertices.data();
    out[0].indices = indices.data();
    RunInline(batches);
    return vertices;
}
} // namespace

// A chunk's indices are 16 bits wide, so it holds at most 65535 / 24 = 2730 whole copies. The
// other 270 particles go to a second chunk whose indices start again at 0.
TEST(MeshParticles, ChunksOfATwentyFourVertexMeshAndTheirRebasedIndices)
{
    LineMesh cube(24, 36);
    SystemWithRenderer s(3000, kParticleRenderMesh);
    s.renderer->SetMesh(0, cube.mesh);
    s.renderer->RefreshMeshes();
    ParticleSystemRenderer* const renderers[] = {s.renderer};
    ParticleGeometryBatches batches = BuildParticleGeometryJobs(renderers, 1, ParticleCameraValues(), Identity());
    ASSERT_NE(batches.geometry, nullptr);
    const MeshParticleChunks& c = s.renderer->GetDrawState().meshChunks;
    ASSERT_EQ(c.chunkCount, 2);
    // The ends are running totals over particles, not counts per chunk. Vertices and indices add
    // up in the same way: 2730 * 24 = 65520, then 3000 * 24 = 72000.
    EXPECT_EQ(c.chunkEnds[0], 2730u);
    EXPECT_EQ(c.chunkEnds[1], 3000u);
    EXPECT_EQ(c.chunkVertices[0], 65520u);
    EXPECT_EQ(c.chunkVertices[1], 72000u);
    EXPECT_EQ(c.chunkIndices[1], 3000u * 36u);
    std::vector<uint16_t> indices;
    const std::vector<uint8_t> vertices = RunMeshJob(batches, indices);
    EXPECT_EQ(indices[2729 * 36 + 35], 2729u * 24u + 11u) << "the last copy of the first chunk";
    EXPECT_EQ(indices[2730 * 36], 0u) << "the second chunk starts at vertex 0";
    // Particle 2999 is copy 269 of the second chunk (2999 - 2730), so its last index is 269 * 24 +
    // 11 = 6467.
    EXPECT_EQ(indices[2999 * 36 + 35], 269u * 24u + 11u);
    EXPECT_EQ(indices[3000 * 36], 0xEEEEu) << "no index past the plan";
    // Particle k sits at z = k (local space: copies stay in particle space).
    const uint32_t stride = s.renderer->GetDrawState().drawStride;
    ASSERT_GT(stride, 0u);
    float position[3];
    // Vertices are not rebased: the copy of particle 2999 lies at 2999 * 24 in the whole buffer.
    // Vertex 3 has x = 3 in the mesh, and the particle adds its z.
    std::memcpy(position, vertices.data() + size_t(2999 * 24 + 3) * stride, 12);
    EXPECT_FLOAT_EQ(position[0], 3.0f);
    EXPECT_FLOAT_EQ(position[2], 2999.0f);
}

TEST(MeshParticles, AMeshOfTheWholeChunkLimitDrawsSevenParticlesAndWarns)
{
    // One copy fills a chunk completely, so no two particles can share one.
    LineMesh big(65535, 3);
    SystemWithRenderer s(9, kParticleRenderMesh);
    s.renderer->SetMesh(0, big.mesh);
    s.renderer->RefreshMeshes();
    ParticleSystemRenderer* const renderers[] = {s.renderer};
    // Must exist before the preparation, which is where the warning is printed.
    ConsoleCapture console;
    ParticleGeometryBatches batches = BuildParticleGeometryJobs(renderers, 1, ParticleCameraValues(), Identity());
    // 9 copies of 65535 vertices make 589815; the limit is 8 chunks of 65535, or 524280.
    EXPECT_TRUE(console.Contains("Mesh particle system has too many vertices - some particles will be ignored "
                                 "(589815 exceeds limit of 524280)"))
        << console.Text();
    const MeshParticleChunks& c = s.renderer->GetDrawState().meshChunks;
    ASSERT_EQ(c.chunkCount, 8);
    // Chunk 0 ends at particle 0, which leaves seven chunks for seven particles. A reader of the
    // chunk list must therefore cope with an empty chunk.
    EXPECT_EQ(c.chunkEnds[0], 0u) << "the first chunk is empty";
    EXPECT_EQ(c.chunkEnds[7], 7u) << "particles 0-6 are drawn";
    EXPECT_EQ(c.chunkVertices[7], 7u * 65535u);
    std::vector<uint16_t> indices;
    RunMeshJob(batches, indices);
    // The three indices of a copy are 0, 1 and 2, with no vertex offset from the copies before it.
    for (int particle = 0; particle < 7; ++particle)
        EXPECT_EQ(indices[3 * particle + 2], 2u) << "every copy opens its own chunk";
    // Seven copies of 3 indices end at 21, so particles 7 and 8 wrote nothing.
    EXPECT_EQ(indices[21], 0xEEEEu);
}

TEST(MeshParticles, VertexColoursSheetFramesAndUnusableMeshes)
{
    // Red is about one half, so the product with the particle's colour can be told from either
    // factor.
    const ColorRGBA32 meshColour(127, 255, 255, 255);
    LineMesh coloured(3, 3, &meshColour, true);
    // Holds a reference on the mesh data that the test gives back in its last line.
    SharedMeshData* data = coloured.mesh->AcquireSharedMeshData();
    ParticleVertexLayout layout;
    UpdateParticleVertexLayout(layout, false, ParticleRenderSettings().vertexStreams, true, coloured.mesh, false);
    ASSERT_TRUE(layout.presentFixed & (1u << kParticleStreamColor));
    MeshParticleCopy copy;
    copy.layout = {layout.vertexStride,
                   layout.normalOffset,
                   layout.colorOffset,
                   layout.customOffset,
                   layout.tangentOffset,
                   2,
                   false,
                   true,
                   false};
    // Makes room for the six floats read back below: two UV pairs and two more values, 24 bytes
    // from the custom offset.
    copy.layout.stride = std::max<uint32_t>(copy.layout.stride, copy.layout.customOffset + 24);
    // The diagonal of an identity matrix, so the copy is neither moved nor scaled.
    copy.matrix[0] = copy.matrix[5] = copy.matrix[10] = copy.matrix[15] = 1.0f;
    const uint8_t particle[4] = {255, 0, 0, 128};
    std::memcpy(copy.colour, particle, 4);
    // Sheet 4 x 2 at position 0.5: frame 4 in the first set, frame 5 in the second.
    copy.tilesX = 4;
    copy.tileWidth = 0.25f;
    copy.tileHeight = 0.5f;
    // Bits 0 and 1: both UV sets take part in the sheet.
    copy.uvChannelMask = 3;
    copy.sheetF = 4.0f;
    copy.sheetFrame = 4;
    std::vector<uint8_t> out(3 * copy.layout.stride + 16, 0);
    uint8_t* cursor = out.data();
    WriteMeshParticleVerticesSheet(*data, copy, cursor);
    // The writer advances the cursor it is given, so the next copy can be written straight after
    // this one. Three vertices move it by three strides.
    EXPECT_EQ(cursor, out.data() + 3 * copy.layout.stride);
    uint8_t colour[4];
    std::memcpy(colour, out.data() + copy.layout.colorOffset, 4);
    // Mesh and particle colours are multiplied per channel: 127 * 255 / 255 = 127 for red, 255 * 0
    // = 0 for green and blue, 255 * 128 / 255 = 128 for alpha.
    EXPECT_EQ(colour[0], 127);
    EXPECT_EQ(colour[1], 0);
    EXPECT_EQ(colour[2], 0);
    EXPECT_EQ(colour[3], 128);
    float uv[6];
    std::memcpy(uv, out.data() + copy.layout.customOffset, sizeof uv);
    // Frame 4 of a sheet four tiles wide is column 0 of the second row. The mesh coordinate 1
    // becomes (0 + 1) * 0.25 across and, as that row is the lower half, 0.5 up.
    EXPECT_FLOAT_EQ(uv[0], 0.25f);
    EXPECT_FLOAT_EQ(uv[1], 0.5f);
    // Frame 5 is the next column of the same row: (1 + 1) * 0.25 = 0.5.
    EXPECT_FLOAT_EQ(uv[2], 0.5f) << "the second set repeats set 0, shown at frame 5";
    EXPECT_FLOAT_EQ(uv[3], 0.5f);
    EXPECT_FLOAT_EQ(uv[4], 0.0f);
    EXPECT_FLOAT_EQ(uv[5], 4.0f);

    // Without the sheet the sets are the mesh's own, and a layout without colour writes none.
    std::vector<uint8_t> plain(out.size(), 0);
    copy.layout.hasColour = false;
    cursor = plain.data();
    WriteMeshParticleVertices(*data, copy, cursor);
    EXPECT_EQ(cursor, plain.data() + 3 * copy.layout.stride);
    std::memcpy(colour, plain.data() + copy.layout.colorOffset, 4);
    // The buffer started as zeros, so four zero bytes mean that the colour was left alone.
    EXPECT_EQ(0u, uint32_t(colour[0]) | colour[1] | colour[2] | colour[3]);
    std::memcpy(uv, plain.data() + copy.layout.customOffset, sizeof uv);
    // The mesh has a single UV set, which again serves for both; the two floats behind them stay
    // 0.
    const float ownSets[6] = {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f};
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(uv[k], ownSets[k]) << k;

    // The job trusts only meshes whose indices stay below the vertex count.
    EXPECT_TRUE(MeshParticleDataUsable(*data, data->GetIndices(), 3));
    // Index 3 is the first one outside a mesh of 3 vertices, so this checks the exact edge.
    const uint16_t outside[3] = {0, 1, 3};
    EXPECT_FALSE(MeshParticleDataUsable(*data, outside, 3));
    SharedMeshData empty(kMemVertexData);
    EXPECT_FALSE(MeshParticleDataUsable(empty, nullptr, 0)) << "no positions";
    data->Release(data->GetMemLabel());
}

// The node build for type 7: an entry pending removal makes no node, the mode picks the draw
// callbacks, and the probe record is set up only when the build asks for probes.
TEST(ParticleNodeBuild, PendingRemovalMakesNoNodeAndProbesAreSetUpOnlyWhenAsked)
{
    // Slots without a material take the default one, made on first use.
    struct DefaultMaterialCleanup
    {
        // The object is declared first and so destroyed last, after the renderers that may use the
        // material.
        ~DefaultMaterialCleanup()
        {
            DestroySingleObject(GetDefaultMaterial());
            // Follows the destruction, so that a later test makes a new default material instead
            // of finding a pointer to the destroyed one.
            ForgetBuiltinMaterials();
        }
    } cleanup;
    // Comes before the queue is built, since the build relies on the particle callbacks registered
    // here.
    RegisterParticleRenderNodes();
    SystemWithRenderer billboards(5), removed(5), meshes(5, kParticleRenderMesh);
    std::vector<SceneEntry> entries;
    for (SystemWithRenderer* s : {&billboards, &removed, &meshes})
    {
        // Usage 2 (a proxy volume) becomes blending when the probes are set up: none exists here.
        TransformInfo& info = s->renderer->GetTransformInfo();
        // Clears the whole field before setting it, so no bit of the earlier usage can mix with
        // the 2.
        info.rendererFlags = (info.rendererFlags & ~kLightProbeUsageField) | (2u << kLightProbeUsageShift);
        entries.push_back(SceneEntry{s->renderer, 0, -1, 0, 0});
    }
    // Marks the middle entry, so that the test also shows the nodes after it moving up without a
    // gap.
    entries[1].flagsWord |= kSceneEntryRemovalPending;
    std::vector<AABB> bounds(entries.size(), AABB::Zero());
    // The same scene is built twice, first without probes and then with them, and the callbacks
    // must come out the same.
    for (const uint32_t flags : {0u, uint32_t(kRenderNodeBuildProbes)})
    {
        SCOPED_TRACE(flags);
        CullResults results;
        results.parameters.rendererLists[kCullListScene] = {bounds.data(), entries.data(), entries.size()};
        results.AllocateVisibleLists();
        VisibleIndexList& list = results.visible[kCullListScene];
        // Culling is replaced by a list that names all three entries. The entry pending removal is
        // visible too, so leaving it out is up to the node build.
        for (size_t i = 0; i < entries.size(); ++i)
            list.indices[i] = static_cast<int32_t>(i);
        list.count = static_cast<int32_t>(entries.size());
        RenderNodeQueue queue(kMemTempJobAlloc);
        ASSERT_TRUE(BuildRenderNodeQueue(results, flags, queue, LightProbeSetup()));
        // Three visible entries, one of them skipped.
        ASSERT_EQ(2, queue.GetSize());
        const RenderNode& first = queue.GetNode(0);
        const RenderNode& second = queue.GetNode(1);
        EXPECT_EQ(billboards.renderer, first.renderer);
        EXPECT_EQ(meshes.renderer, second.renderer);
        EXPECT_EQ(&ParticleNodeRender, first.drawCallback);
        EXPECT_EQ(&ParticleNodeRenderBatch, first.batchDrawCallback);
        EXPECT_EQ(&MeshParticleNodeRender, second.drawCallback);
        EXPECT_EQ(&MeshParticleNodeRenderBatch, second.batchDrawCallback);
        // With probes requested the missing volume turns 2 into 1; without them the renderer's 2
        // is passed on unchanged.
        const uint32_t usage = flags != 0 ? 1u : 2u;
        EXPECT_EQ(usage, (first.rendererFlags & kLightProbeUsageField) >> kLightProbeUsageShift);
        EXPECT_EQ(usage, (second.rendererFlags & kLightProbeUsageField) >> kLightProbeUsageShift);
    }
}
