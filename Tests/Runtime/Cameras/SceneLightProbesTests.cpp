// The scene's light probes reaching the render nodes: lightmap settings and their probe set written
// to a file and loaded back make the set current, a probe-lit node inside a tetrahedron gets the SH
// of the probes around it, a built scene keeps reading its copy after the set goes away, and a
// scene built afterwards has no probes; the copies under node jobs on four workers.
#include "Runtime/Assets/Scene.h"
#include "Runtime/Cameras/RenderLoops/RenderLoopContext.h"
#include "Runtime/Cameras/RenderLoops/SceneLightProbes.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedJobWorkers.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/Meshes/MeshTestSupport.h"
#include "Tests/Runtime/Persistence/WriteObjectsToFile.h"
#include "Tests/Runtime/Shaders/ShaderRuntimeTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace
{
// Drives probe data from a LightProbes object through the current lightmap settings into built
// renderer scenes, and checks the cell, weights and blended coefficients that come out. The
// fixture supplies one shader, material and mesh, and grows a list of renderers that the tests
// mark visible by hand, with no culling run. A test must install the settings and name the probe
// set before it builds a scene, because the build takes its probe snapshot then. Expected values
// follow from one unit tetrahedron, where a node's bounds centre directly gives three of its four
// weights.
class SceneLightProbesTest : public ShaderRuntimeTest
{
  protected:
    void SetUp() override
    {
        TestShaderBuilder builder("Test/ProbeLit");
        SerializedPass pass = MakeTestPass("P", nullptr);
        builder.AddProgramPair(pass, kGood);
        builder.AddSubShader({pass});
        m_Shader = Load(builder);
        m_Material = Material::CreateMaterial(m_Shader, 0);
        m_Mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Mesh->ResetDefaults();
        ASSERT_NO_FATAL_FAILURE(MakeUploadedTriangle(*m_Mesh));
    }
    // The objects carrying the renderers go first, since those renderers name the mesh and
    // material by instance ID.
    void TearDown() override
    {
        for (GameObject* go : m_Objects)
            DestroyGameObjectTree(go);
        DestroySingleObject(m_Mesh);
        DestroySingleObject(m_Material);
        ForgetBuiltinMaterials();
    }

    // A renderer that blends probes, its bounds centred on `center`.
    MeshRenderer* MakeProbeLitRenderer(const Vector3f& center)
    {
        GameObject* go = MakeGameObject("R", false);
        m_Objects.push_back(go);
        MeshRenderer* renderer = AddComponent<MeshRenderer>(go);
        renderer->SetSharedMesh(m_Mesh->GetInstanceID());
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(0, m_Material->GetInstanceID());
        TransformInfo& info = renderer->GetTransformInfo();
        // Clears the whole usage field before writing 1 into it, so an earlier value cannot mix
        // with the new one and the other renderer flags stay as they were.
        info.rendererFlags = (info.rendererFlags & ~kLightProbeUsageField) | (1u << kLightProbeUsageShift);
        // The centre is the point whose weights the tests expect: a centre of (0.2, 0.3, 0.1)
        // leads to weights 0.2, 0.3, 0.1 and 0.4.
        info.worldAABB = AABB(center, Vector3f(0.1f, 0.1f, 0.1f));
        // Entry and bounds are appended together, because index i must mean the same renderer in
        // both arrays.
        m_Entries.push_back(SceneEntry{renderer, 0, -1, 0, 0});
        m_Bounds.push_back(info.worldAABB);
        return renderer;
    }
    // Lists every renderer made so far as visible, in creation order, so entry i lands at position
    // i. Call it after the last renderer a scene needs.
    void Visible(CullResults& results)
    {
        // The results borrow raw pointers into the fixture's vectors. Adding a renderer afterwards
        // may reallocate them and leave these pointers dangling.
        results.parameters.rendererLists[kCullListScene] = {m_Bounds.data(), m_Entries.data(), m_Entries.size()};
        results.AllocateVisibleLists();
        VisibleIndexList& list = results.visible[kCullListScene];
        for (size_t i = 0; i < m_Entries.size(); ++i)
            list.indices[i] = static_cast<int32_t>(i);
        list.count = static_cast<int32_t>(m_Entries.size());
    }

    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    Mesh* m_Mesh = nullptr;
    std::vector<GameObject*> m_Objects;
    std::vector<SceneEntry> m_Entries;
    std::vector<AABB> m_Bounds;
};

// Four probes at the unit axes and the origin, one tetrahedron (identity weight matrix); probe k has
// k + 1 in the first red coefficient, 10 (k + 1) in the first green and -(k + 1) in the last blue.
LightProbes* MakeTetrahedronProbes()
{
    LightProbeCells cells;
    dynamic_array<SphericalHarmonicsL2> coefficients(kMemTempAlloc);
    // The origin comes last, so with an identity matrix the first three weights are simply x, y
    // and z, and the origin probe takes the remainder, 1 - x - y - z.
    const Vector3f corners[4] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, 0)};
    LightProbeCellRecord cell;
    for (int k = 0; k < 4; ++k)
    {
        cell.probes[k] = k;
        cells.positions.push_back(corners[k]);
        cells.hullNormals.push_back(Vector3f(0, 1, 0));
        SphericalHarmonicsL2 sh;
        // Each colour channel owns nine consecutive floats: red starts at 0, green at 9, and blue
        // ends at 26. Different factors and a negative sign make swapped channels or a wrong
        // stride show up in the blend.
        sh.sh[0] = static_cast<float>(k + 1);
        sh.sh[9] = 10.0f * static_cast<float>(k + 1);
        sh.sh[26] = -static_cast<float>(k + 1);
        coefficients.push_back(sh);
    }
    cell.matrix[0] = cell.matrix[4] = cell.matrix[8] = 1.0f;
    cells.cells.push_back(cell);
    auto* probes =
        static_cast<LightProbes*>(Object::Produce(TypeOf<LightProbes>(), 0, kMemBaseObject, kCreateObjectDefault));
    probes->ResetDefaults();
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
    // used in a function that returns a pointer. The two empty arrays mean no occlusion records
    // and no probe sets.
    EXPECT_TRUE(probes->SetData(cells, coefficients, dynamic_array<LightProbeOcclusionRecord>(kMemTempAlloc),
                                dynamic_array<LightProbeSetRecord>(kMemTempAlloc)));
    return probes;
}
} // namespace

TEST_F(SceneLightProbesTest, ANodeTakesTheSHOfTheLoadedProbesAroundIt)
{
    const TemporaryFolder folder;
    const std::string path = folder.Path("level0");
    {
        LightProbes* probes = MakeTetrahedronProbes();
        auto* settings = static_cast<LightmapSettings*>(
            Object::Produce(TypeOf<LightmapSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        settings->ResetDefaults();
        settings->SetLightProbesInstanceID(probes->GetInstanceID());
        // The settings become object 1 in the file and the probes object 2; the lookups below use
        // these same numbers.
        WriteObjectsToFile(path, {{settings, 1}, {probes, 2}});
        // The originals are destroyed before loading, so whatever is found later must have come
        // from the file.
        DestroySingleObject(settings);
        DestroySingleObject(probes);
    }
    PathNamePersistentManager pm;
    const ScopedPersistentManager installed(pm);
    auto* settings = dynamic_cast<LightmapSettings*>(LoadObjectByInstanceID(pm.GetInstanceIDFromPath(path.c_str(), 1)));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(GetCurrentLightProbes(), nullptr) << "not the active settings yet";
    const ScopedManager slot(kLightmapSettings, settings);
    // The loader installs the scene's managers, then announces the load: the set loads and is current.
    LightmapSettings::OnSceneLoaded(1, nullptr, kSceneLoadSingle);
    LightProbes* probes = GetCurrentLightProbes();
    ASSERT_NE(probes, nullptr);
    // Matching the ID of object 2 proves that the reference stored in the settings was resolved to
    // the set in this file.
    EXPECT_EQ(probes->GetInstanceID(), pm.GetInstanceIDFromPath(path.c_str(), 2));
    ASSERT_EQ(probes->GetProbeCount(), 4);

    MeshRenderer* inside = MakeProbeLitRenderer(Vector3f(0.2f, 0.3f, 0.1f));
    CullResults results;
    Visible(results);
    SharedRendererScene* scene = SharedRendererScene::Build(results);
    ASSERT_NE(scene->lightingSnapshot.probes, nullptr);
    ASSERT_EQ(scene->renderNodeQueue.GetSize(), 1);
    const RenderNode& node = scene->renderNodeQueue.GetNode(0);
    // Fatal, because the weights below mean something only for the expected cell.
    ASSERT_EQ(node.lightProbeData.cell, 0);
    const float expectedWeights[4] = {0.2f, 0.3f, 0.1f, 0.4f};
    for (int v = 0; v < 4; ++v)
        EXPECT_NEAR(node.lightProbeData.weights[v], expectedWeights[v], 1e-5f) << v;
    EXPECT_EQ(inside->GetTransformInfo().lightProbeHint, 0) << "the next search starts there";
    // 0.2 x 1 + 0.3 x 2 + 0.1 x 3 + 0.4 x 4
    const float blend = 2.7f;
    float sh[kProbeSHFloats];
    InterpolateProbeSH(scene->lightingSnapshot, node.lightProbeData, sh);
    EXPECT_NEAR(sh[0], blend, 1e-5f);
    // The tolerance is wider than for red because the value is ten times larger, about 27.
    EXPECT_NEAR(sh[9], 10.0f * blend, 1e-4f);
    EXPECT_NEAR(sh[26], -blend, 1e-5f);
    // All four probes hold zero in this coefficient, so the blend is exactly zero and needs no
    // tolerance.
    EXPECT_EQ(sh[1], 0.0f);

    // The set goes away: the built scene keeps its copy; the next scene has no probes.
    DestroySingleObject(probes);
    // The settings are still installed and still carry the ID, but the object behind it is gone,
    // so the lookup yields null.
    EXPECT_EQ(GetCurrentLightProbes(), nullptr);
    InterpolateProbeSH(scene->lightingSnapshot, node.lightProbeData, sh);
    EXPECT_NEAR(sh[0], blend, 1e-5f);
    CullResults later;
    Visible(later);
    SharedRendererScene* next = SharedRendererScene::Build(later);
    EXPECT_EQ(next->lightingSnapshot.probes, nullptr);
    ASSERT_EQ(next->renderNodeQueue.GetSize(), 1);
    // A cell of -1 marks a node without probe data; 0 would be a valid cell index.
    EXPECT_EQ(next->renderNodeQueue.GetNode(0).lightProbeData.cell, -1);
    DestroySingleObject(settings);
}

TEST_F(SceneLightProbesTest, TheRenderCopyFollowsTheCurrentSet)
{
    auto* settings = static_cast<LightmapSettings*>(
        Object::Produce(TypeOf<LightmapSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    settings->ResetDefaults();
    const ScopedManager slot(kLightmapSettings, settings);
    EXPECT_EQ(AcquireSceneLightProbes(), nullptr) << "no set";
    LightProbes* probes = MakeTetrahedronProbes();
    settings->SetLightProbesInstanceID(probes->GetInstanceID());
    // Each non-null result carries a reference that the caller must give back with Release, as
    // done for all three acquired here.
    SceneLightProbes* first = AcquireSceneLightProbes();
    ASSERT_NE(first, nullptr);
    SceneLightProbes* again = AcquireSceneLightProbes();
    EXPECT_EQ(again, first) << "one copy while nothing changes";
    // Gives back only the second reference; the copy stays alive through the first, which is read
    // next.
    again->Release();
    EXPECT_EQ(first->GetData().cellCount, 1u);
    EXPECT_EQ(first->GetData().shCount, 4u);
    EXPECT_EQ(first->GetData().occlusion, nullptr);

    // New data in the set: a new copy; the old one stays whole for its holder.
    LightProbeCells cells = probes->GetCells();
    // Only the tetrahedra are dropped while the four positions stay, so the cell count alone, 1
    // against 0, tells the old copy from the new.
    cells.cells.clear();
    ASSERT_TRUE(
        probes->SetData(cells, probes->GetBakedCoefficients(), probes->GetBakedOcclusion(), probes->GetProbeSets()));
    SceneLightProbes* second = AcquireSceneLightProbes();
    ASSERT_NE(second, nullptr);
    // The first copy is still held here, so its address cannot have been reused and the comparison
    // is meaningful.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GetData().cellCount, 0u);
    EXPECT_EQ(first->GetData().cellCount, 1u);
    first->Release();
    second->Release();

    // The settings name nothing: no copy.
    settings->SetLightProbesInstanceID(0);
    // The probe object still exists at this point; clearing the reference in the settings is
    // enough to end up with no copy.
    EXPECT_EQ(AcquireSceneLightProbes(), nullptr);
    DestroySingleObject(probes);
    DestroySingleObject(settings);
}

// Run under the tsan preset: node jobs walk the probe copy on four workers, and a reader thread
// blends SH from a built scene while the main thread replaces the set's data and builds new scenes.
TEST_F(SceneLightProbesTest, ProbeCopiesStressOnFourWorkers)
{
    auto* settings = static_cast<LightmapSettings*>(
        Object::Produce(TypeOf<LightmapSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    settings->ResetDefaults();
    LightProbes* probes = MakeTetrahedronProbes();
    {
        const ScopedManager slot(kLightmapSettings, settings);
        settings->SetLightProbesInstanceID(probes->GetInstanceID());
        // x runs from 0.05 to 0.3495 with y + z = 0.3, so the coordinates sum to at most 0.6495
        // and every node lies inside the tetrahedron. The red blend is 3.5 - 3x, hence between
        // about 2.45 and 3.35.
        for (int i = 0; i < 600; ++i)
            MakeProbeLitRenderer(Vector3f(0.05f + 0.0005f * static_cast<float>(i), 0.2f, 0.1f));
        const ScopedJobWorkers jobs(4);
        CullResults first;
        Visible(first);
        SharedRendererScene* held = SharedRendererScene::Build(first);
        // The extra reference keeps this scene alive for the reader through the twenty later
        // builds; it is released only after the join.
        held->Retain();
        std::atomic<bool> stop{false};
        std::atomic<int> wrong{0};
        std::thread reader(
            [&]
            {
                float sh[kProbeSHFloats];
                while (!stop.load())
                    for (int n = 0; n < held->renderNodeQueue.GetSize(); n += 37)
                    {
                        InterpolateProbeSH(held->lightingSnapshot, held->renderNodeQueue.GetNode(n).lightProbeData, sh);
                        // Red values at the probes are 1 to 4, so a blend with positive weights
                        // must fall strictly between them. Writing the test as a negated range
                        // also counts a NaN as wrong, which two direct comparisons would miss.
                        if (!(sh[0] > 1.0f && sh[0] < 4.0f))
                            wrong.fetch_add(1);
                    }
            });
        for (int round = 0; round < 20; ++round)
        {
            // Writes the set's own values back, so its data is replaced each round while the
            // expected cell stays 0.
            ASSERT_TRUE(probes->SetData(probes->GetCells(), probes->GetBakedCoefficients(), probes->GetBakedOcclusion(),
                                        probes->GetProbeSets()));
            CullResults results;
            Visible(results);
            SharedRendererScene* scene = SharedRendererScene::Build(results);
            ASSERT_EQ(scene->renderNodeQueue.GetSize(), 600);
            // Samples seven nodes, from 0 to 582, spread over the whole queue.
            for (int n = 0; n < 600; n += 97)
                ASSERT_EQ(scene->renderNodeQueue.GetNode(n).lightProbeData.cell, 0) << round;
        }
        // The order matters: the flag ends the reader's loop, the join guarantees it no longer
        // touches the held scene, and only then may the reference be dropped and the error count
        // be read as final.
        stop.store(true);
        reader.join();
        held->Release();
        EXPECT_EQ(wrong.load(), 0);
    }
    // Destroyed only after the inner block has closed, when the manager slot and the job workers
    // are out of scope.
    DestroySingleObject(probes);
    DestroySingleObject(settings);
}
