// The forward loop on the recording device: draw slices (their split, and every entry drawn once
// whatever the split), grab passes prepared ahead (a named grab made and copied once per loop,
// the entries marked, the textures released after the loop), records of a replacement shader; the
// depth pass's casters drawn once whatever its slices, its plain mesh nodes drawn straight with the
// calls of the batcher.
#include "Runtime/Cameras/Lights/ForwardLights.h"
#include "Runtime/Cameras/Lights/LightCulling.h"
#include "Runtime/Cameras/RenderLoops/DepthPass.h"
#include "Runtime/Cameras/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Cameras/RenderLoops/MotionVectors.h"
#include "Runtime/Cameras/RenderLoops/RenderLoopContext.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/ShaderData/ShaderTags.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/ScopedJobWorkers.h"
#include "Tests/Runtime/Meshes/MeshTestSupport.h"
#include "Tests/Runtime/Shaders/MaterialTestSupport.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
// State behind LoopGrabCamera, which is installed as a plain function pointer and so cannot carry
// any of its own. The fixture's constructor writes it again for each test.
GrabCameraInfo g_LoopGrabCamera;

// Answering true tells the grab code that there is a camera. The test without a camera installs a
// null source instead of changing this function.
bool LoopGrabCamera(GrabCameraInfo& out)
{
    out = g_LoopGrabCamera;
    return true;
}

// Graphics jobs on for the loop (the global pass state's flag), put back on every exit.
class GraphicsJobsScope
{
  public:
    // The member initializer reads the flag before the body overwrites it, so the destructor puts
    // back what was there even if it was already true.
    GraphicsJobsScope() : m_Saved(GetGlobalPassContextPtr()->jobifiedRendering)
    {
        GetGlobalPassContextPtr()->jobifiedRendering = true;
    }
    ~GraphicsJobsScope() { GetGlobalPassContextPtr()->jobifiedRendering = m_Saved; }
    // A copy would put the flag back a second time, possibly while the first scope is still meant
    // to hold it on.
    GraphicsJobsScope(const GraphicsJobsScope&) = delete;
    GraphicsJobsScope& operator=(const GraphicsJobsScope&) = delete;

  private:
    bool m_Saved;
};

// Tests add renderers first, then run code over them with WithContext, which builds a fresh scene
// from m_Entries and m_Bounds at each call. Changes to a renderer's transform or material
// therefore have to be made before that call, while changes made to nodes inside a body last only
// for that body.
class ForwardLoopTest : public MaterialTest
{
  protected:
    // Grab textures made on the device, not from a render-texture pool.
    ForwardLoopTest()
        : m_Source(&SetGrabCameraSource, &LoopGrabCamera, GetGrabCameraSource()),
          m_Textures(&SetGrabTextureSource, GrabTextureSource{}, GetGrabTextureSource())
    {
        // Written in the constructor, so the value is in place before SetUp and before any test
        // body asks for the camera.
        g_LoopGrabCamera = GrabCameraInfo{RectInt{0, 0, 64, 32}, false, 0, 0, false, false};
    }
    void SetUp() override
    {
        m_Mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Mesh->ResetDefaults();
        // A fatal assertion inside the helper would only leave the helper. This wrapper makes it
        // end SetUp as well, so no test runs with a mesh that was not uploaded.
        ASSERT_NO_FATAL_FAILURE(MakeUploadedTriangle(*m_Mesh));
    }
    void TearDown() override
    {
        // The renderers name the mesh by its instance ID, so their objects are destroyed before
        // it.
        for (GameObject* go : m_Objects)
            DestroyGameObjectTree(go);
        DestroySingleObject(m_Mesh);
        // The fixture forgets the built-in materials: the default one (made here or by an earlier
        // test) goes first.
        DestroySingleObject(GetDefaultMaterial());
        // Tests that prepare pass entries without running the loop leave grab textures behind.
        // They are released here so that the next test starts with none and its count of created
        // textures holds.
        ReleaseGrabTextures();
        // The property sheet of the pass context is global, so values left by one test's loop
        // would otherwise be there for the next.
        GetGlobalPassContextPtr()->properties.Clear(false);
    }

    // Answers the last renderer added.
    MeshRenderer* AddRenderers(Material* material, int count, Mesh* mesh = nullptr)
    {
        // Stays null when the count is 0, and that is then the answer.
        MeshRenderer* renderer = nullptr;
        for (int i = 0; i < count; ++i)
        {
            GameObject* go = MakeGameObject("R", false);
            m_Objects.push_back(go);
            renderer = AddComponent<MeshRenderer>(go);
            // A null mesh argument means the fixture's triangle. Renderers hold meshes and
            // materials by instance ID, so both must stay alive while a scene is built from them.
            renderer->SetSharedMesh((mesh != nullptr ? mesh : m_Mesh)->GetInstanceID());
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(0, material->GetInstanceID());
            // m_Entries and m_Bounds are parallel arrays: the entry and the bounds at one index
            // belong to the same renderer, so both get an element here and neither may grow
            // without the other.
            m_Entries.push_back(SceneEntry{renderer, 0, -1, 0, 0});
            // The bounds can be empty because WithContext lists every entry as visible without
            // testing it against a frustum. Tests with lights write real bounds over these.
            m_Bounds.push_back(AABB::Zero());
        }
        return renderer;
    }

    // Runs `body` with a context over every renderer (records built, opaque list first), lit by
    // `lights` (seen by an identity camera).
    template <typename Body> void WithContext(Body&& body, SharedLightData* const* lights = nullptr, int lightCount = 0)
    {
        // Stands in for the culling step: lights are culled first, then each entry is put in the
        // visible list, and only then is the scene built from these results. The scene, its nodes
        // and its records live for this one call, so a body must copy out what it wants to keep.
        CullResults results;
        if (lightCount > 0)
        {
            LightCullingSetup setup; // no planes: nothing is culled
            // Clip space spans x in [-2000, 2000], z in [-100, 100]: every light is on screen.
            setup.worldToClip.SetScale(Vector3f(0.0005f, 0.0005f, 0.01f));
            CullLightRecords(setup, lights, lightCount, results.activeLights);
        }
        // The list points straight into the fixture's vectors, so a body must not add renderers
        // while the context is alive. It is set before the visible lists are allocated, as the
        // loop below writes one index for each entry.
        results.parameters.rendererLists[kCullListScene] = {m_Bounds.data(), m_Entries.data(), m_Entries.size()};
        results.AllocateVisibleLists();
        for (size_t i = 0; i < m_Entries.size(); ++i)
            results.visible[kCullListScene].indices[i] = static_cast<int32_t>(i);
        // The indices are the identity, so visible position i is entry i. Tests rely on this order
        // when they match nodes or records to the renderers they added.
        results.visible[kCullListScene].count = static_cast<int32_t>(m_Entries.size());
        SharedRendererScene* scene = SharedRendererScene::Build(results);
        RenderLoopContext* context = TARVO_NEW(RenderLoopContext, kMemTempJobAlloc)();
        // The context takes a reference to the scene, and its node queue pointer leads into that
        // same scene. The queue is valid no longer than the scene is.
        scene->Retain();
        context->sharedScene = scene;
        context->nodeQueue = &scene->renderNodeQueue;
        context->viewMatrix.SetIdentity();
        // Fills the opaque and the transparent list from the nodes. A body that sets a replacement
        // shader has to call this again to get records that follow it.
        BuildRenderObjectRecords(*context);
        body(*context, results);
        // Reached even when an ASSERT fails in the body, as that returns from the lambda alone. A
        // failing test therefore still gives its context back.
        context->Release();
    }

    // Draw calls of the opaque list (no dynamic batching: one draw per entry).
    uint32_t OpaqueDraws()
    {
        uint32_t draws = 0;
        WithContext(
            [&](RenderLoopContext& context, CullResults& results)
            {
                // Cleared after the scene and its records are built, so the count covers the loop
                // and nothing of the setup.
                m_Recording.ClearCalls();
                RenderForwardShaderLoop(context, context.opaqueObjects, results, true, true, false, 0);
                draws = static_cast<uint32_t>(m_Recording.CountCalls(kGfxOp_DrawBuffers));
            });
        return draws;
    }

    // One sub-shader of two passes, each a (pass name, light mode).
    Shader* TwoPassShader(const char* name, std::pair<const char*, const char*> first,
                          std::pair<const char*, const char*> second)
    {
        // The programs are added to a pass before it goes to AddSubShader, because the braced list
        // copies the passes. Programs added to the local variables afterwards would not reach the
        // shader.
        TestShaderBuilder builder(name);
        AddMaterialTestProperties(builder);
        SerializedPass a = MakeTestPass(first.first, first.second);
        builder.AddProgramPair(a, kGood);
        SerializedPass b = MakeTestPass(second.first, second.second);
        builder.AddProgramPair(b, kGood);
        builder.AddSubShader({a, b});
        return Load(builder);
    }

    // A forward pass and a shadow-caster pass in one sub-shader.
    Shader* CasterShader(const char* name) { return TwoPassShader(name, {"F", "ForwardBase"}, {"C", "ShadowCaster"}); }

    // The depth pass over every renderer: its entries and its draw calls.
    std::pair<uint32_t, uint32_t> DepthPassCounts()
    {
        // Holds the entries first and the draws second, and starts at zero for both. With dynamic
        // batching off the two must agree, since no draw can then take in several entries.
        std::pair<uint32_t, uint32_t> counts;
        WithContext(
            [&](RenderLoopContext& context, CullResults&)
            {
                m_Recording.ClearCalls();
                Matrix4x4f view;
                view.SetIdentity();
                counts.first =
                    RenderDepthPass(*context.sharedScene, view, ReplacementInfo(), kDepthPassNoDynamicBatching).entries;
                counts.second = static_cast<uint32_t>(m_Recording.CountCalls(kGfxOp_DrawBuffers));
            });
        return counts;
    }

    // A named grab pass followed by an ordinary pass, so each object with this shader gives two
    // entries, and the loop draws one of them.
    Shader* GrabShader()
    {
        TestShaderBuilder builder("Test/Refraction");
        AddMaterialTestProperties(builder);
        SerializedPass grab;
        // The type by which the loaded pass becomes one of kind kPassKindGrab, the kind the tests
        // count. This pass gets no program pair, as it copies the screen and draws nothing.
        grab.m_Type = 2;
        grab.m_TextureName = "_Refraction";
        SerializedPass pass = MakeTestPass("P", nullptr);
        builder.AddProgramPair(pass, kGood);
        builder.AddSubShader({grab, pass});
        return Load(builder);
    }

    // A forward base pass and an additive pass (drawn once per per-pixel light).
    Shader* LitShader() { return TwoPassShader("Test/Lit", {"B", "ForwardBase"}, {"A", "ForwardAdd"}); }

    // Forward passes in sub-shader 0 and a "Vertex" pass in sub-shader 1, the vertex-lit path's.
    Shader* VertexLitShader()
    {
        // The order of the two sub-shaders matters: the vertex-lit test expects index 1 in each
        // record, so a sub-shader added in front would break it.
        TestShaderBuilder builder("Test/VertexLit");
        AddMaterialTestProperties(builder);
        SerializedPass base = MakeTestPass("B", "ForwardBase");
        builder.AddProgramPair(base, kGood);
        SerializedPass add = MakeTestPass("A", "ForwardAdd");
        builder.AddProgramPair(add, kGood);
        builder.AddSubShader({base, add});
        SerializedPass vertex = MakeTestPass("V", "Vertex");
        builder.AddProgramPair(vertex, kGood);
        builder.AddSubShader({vertex});
        return Load(builder);
    }

    // Each ScopedGlobal takes the setter, the value for the test and the value to put back. The
    // old value is read while the arguments are evaluated, before the new one is set, and goes
    // back when the fixture is destroyed.
    ScopedGlobal<GrabCameraSource> m_Source;
    ScopedGlobal<GrabTextureSource> m_Textures;
    Mesh* m_Mesh = nullptr;
    // Owned by the fixture: TearDown destroys these objects, and with them the renderers that
    // m_Entries points to.
    std::vector<GameObject*> m_Objects;
    std::vector<SceneEntry> m_Entries;
    std::vector<AABB> m_Bounds;
};
} // namespace

// The slice size is the larger of 128 and entries / jobs + 1, in whole numbers. For 200 entries
// and 4 jobs that is max(128, 51), giving slices that end at 128 and 200; for 1000 and 4 it is
// 251, and the last slice is cut short at 1000.
TEST(ForwardDrawSlices, SlicesHoldAtLeast128EntriesAndCoverTheListInOrder)
{
    struct Case
    {
        uint32_t entries;
        int jobs;
        // The exclusive end of each slice in order. Their number is the expected slice count, and
        // each slice has to begin where the one before it ended.
        std::vector<uint32_t> ends;
    };
    const Case cases[] = {
        {0, 1, {0}},                      // an empty list still has one (empty) slice
        {0, 8, {0}},                      //
        {127, 4, {127}},                  // fewer than the minimum: one slice
        {200, 4, {128, 200}},             // the minimum decides
        {1000, 4, {251, 502, 753, 1000}}, // count / jobs + 1 each
        {1000, 1, {1000}},                // graphics jobs off
        {1000, 0, {1000}},                // no worker: one slice
        {256, 2, {129, 256}},             //
    };
    for (const Case& c : cases)
    {
        DrawSliceRange ranges[kMaxForwardDrawSlices];
        const int count = SplitForwardDrawSlices(c.entries, c.jobs, ranges);
        // Fatal, because the loop below indexes the expected ends with the returned count and
        // would read past them if it were larger.
        ASSERT_EQ(c.ends.size(), static_cast<size_t>(count)) << c.entries << " entries, " << c.jobs << " jobs";
        // Carries the end of the previous slice, so a gap or an overlap between two slices fails
        // as surely as a wrong end does.
        uint32_t first = 0;
        for (int i = 0; i < count; ++i)
        {
            EXPECT_EQ(first, ranges[i].first) << c.entries << "/" << c.jobs << " slice " << i;
            EXPECT_EQ(c.ends[static_cast<size_t>(i)], ranges[i].end) << c.entries << "/" << c.jobs << " slice " << i;
            first = ranges[i].end;
        }
    }
    // Many workers: never more than the slice limit, the last slice ends at the count.
    DrawSliceRange ranges[kMaxForwardDrawSlices];
    // By the rule above the size would be 100000 / 64 + 1 = 1563 entries. The slice limit may ask
    // for larger ones, so the test pins down the bound and the last end, not the exact split.
    const int count = SplitForwardDrawSlices(100000, 64, ranges);
    EXPECT_LE(count, kMaxForwardDrawSlices);
    EXPECT_EQ(100000u, ranges[count - 1].end);
}

TEST(ForwardOcclusionBias, BakedOcclusionGivesWayNearTheCameraInTheDistanceShadowMaskModeOnly)
{
    // The fade is a line over distance, distance * scale + bias. For a distance of 50 it is 0.1 *
    // d - 4, which is 0 at 40, 0.5 at 45 and 1 at 50.
    float scale = 0.0f, bias = 0.0f;
    CalculateShadowDistanceFade(50.0f, 50.0f, scale, bias);
    EXPECT_FLOAT_EQ(scale, 0.1f);
    EXPECT_FLOAT_EQ(bias, -4.0f) << "1 at the fade radius, 0 a fifth of the distance nearer";
    // The expected value is 1 minus the fade held between 0 and 1. At 10 the line gives -3, held
    // at 0, so the result is 1; at 60 it gives 2, held at 1, so the result is 0.
    struct Case
    {
        bool proxyVolume;
        int32_t mode;
        float distance, expected;
    } cases[] = {
        {false, 2, 10.0f, 1.0f},                         // well inside the shadow distance: realtime shadows only
        {false, 2, 45.0f, 0.5f},                         // half way through the fade
        {false, 2, 60.0f, 0.0f},                         // beyond it: the baked occlusion
        {false, 1, 10.0f, 0.0f},                         // the plain shadow-mask mode never biases
        {false, 0, 10.0f, 0.0f}, {true, 0, 60.0f, 1.0f}, // a proxy volume always does
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(CalculateOcclusionBias(c.proxyVolume, c.mode, c.distance, scale, bias), c.expected)
            << "mode " << c.mode << " at " << c.distance;
    // A shadow distance of zero is the degenerate input, as the fade spans a fifth of it. The
    // result has to be 0 at any distance, the same as beyond the fade.
    CalculateShadowDistanceFade(0.0f, 0.0f, scale, bias);
    EXPECT_FLOAT_EQ(CalculateOcclusionBias(false, 2, 10.0f, scale, bias), 0.0f) << "no shadow distance: no fade";
}

TEST(ForwardSetupSharing, ObjectsShareASetupOnlyWithEqualLightBlocksButForTheirSH)
{
    // The lights are made alike and never filled in, so they differ by address alone. The cases
    // that swap one for another still expect no sharing, which means that the identity of a light
    // counts.
    ActiveLight lights[3];
    ObjectLightBlock base;
    base.mainLight = &lights[0];
    // The two counts split the list of lights: one per-pixel light, then one vertex light, each
    // with a factor at the same index. The case that changes the counts keeps their sum at 2 and
    // moves the split alone.
    base.pixelCount = 1;
    base.vertexCount = 1;
    base.lights.push_back(&lights[1]);
    base.lights.push_back(&lights[2]);
    base.factors.push_back(1.0f);
    base.factors.push_back(0.5f);
    struct Case
    {
        const char* change;
        // A plain function pointer, which the lambdas of the table convert to because they capture
        // nothing. The lights are passed in for the cases that need another address.
        void (*apply)(ObjectLightBlock&, ActiveLight*);
        // Factors are compared with a tolerance. Adding 1e-7 to 0.5 does change the float, whose
        // steps there are about 6e-8, and must still count as equal, while 1e-3 must not.
        bool same;
    } cases[] = {
        {"nothing but the SH", [](ObjectLightBlock& b, ActiveLight*) { b.sh.sh[0] = 3.0f; }, true},
        {"a factor by 1e-7", [](ObjectLightBlock& b, ActiveLight*) { b.factors[1] += 1e-7f; }, true},
        {"a factor by 1e-3", [](ObjectLightBlock& b, ActiveLight*) { b.factors[1] += 1e-3f; }, false},
        {"the main light's factor", [](ObjectLightBlock& b, ActiveLight*) { b.mainLightFactor = 0.25f; }, false},
        {"the main light", [](ObjectLightBlock& b, ActiveLight* l) { b.mainLight = &l[2]; }, false},
        {"a light", [](ObjectLightBlock& b, ActiveLight* l) { b.lights[1] = &l[0]; }, false},
        {"the counts", [](ObjectLightBlock& b, ActiveLight*) { b.pixelCount = 0, b.vertexCount = 2; }, false},
        {"the last vertex fade", [](ObjectLightBlock& b, ActiveLight*) { b.lastVertexFade = 0.5f; }, false},
    };
    for (const Case& c : cases)
    {
        // A new copy for each case, so that changes do not add up. The fields not copied keep
        // their defaults, and so do those of the base block, which leaves the applied change as
        // the one difference.
        ObjectLightBlock other;
        other.mainLight = base.mainLight;
        other.pixelCount = base.pixelCount;
        other.vertexCount = base.vertexCount;
        other.lights = base.lights;
        other.factors = base.factors;
        c.apply(other, lights);
        EXPECT_EQ(SameObjectLights(base, &other), c.same) << c.change;
    }
    // The first object of a run has no setup before it, so a null pointer must answer false and
    // not be followed.
    EXPECT_FALSE(SameObjectLights(base, nullptr)) << "no earlier setup";
}

TEST_F(ForwardLoopTest, EveryEntryIsDrawnOnceWhateverTheSlices)
{
    AddRenderers(NewMaterial(MakeShader()), 300);
    // The reference count is taken before the workers and the graphics jobs are switched on, and
    // the later run is compared with it.
    const uint32_t oneSlice = OpaqueDraws();
    EXPECT_EQ(300u, oneSlice);
    // The size is max(128, 300 / 4 + 1) = 128, so the slices end at 128, 256 and 300. Both scopes
    // are needed: workers to run the slices, and the flag to let the loop use them.
    ScopedJobWorkers workers(4);
    GraphicsJobsScope graphicsJobs;
    EXPECT_EQ(oneSlice, OpaqueDraws()) << "300 entries over 4 jobs: three slices";
}

TEST_F(ForwardLoopTest, TheDepthPassDrawsEveryCasterOnceWhateverTheSlices)
{
    AddRenderers(NewMaterial(CasterShader("Test/DepthCaster")), 600);
    // Entries and draws, in the order DepthPassCounts answers them. An entry lost or drawn twice
    // at a slice border would upset the second number even if the first were right.
    const std::pair<uint32_t, uint32_t> all(600u, 600u);
    EXPECT_EQ(all, DepthPassCounts());
    ScopedJobWorkers workers(4);
    GraphicsJobsScope graphicsJobs;
    // Repeated because the order in which workers finish differs from run to run, and one round
    // could miss a fault that depends on it.
    for (int round = 0; round < 10; ++round)
        EXPECT_EQ(all, DepthPassCounts()) << "600 entries over 4 jobs: three slices of 200";
}

TEST_F(ForwardLoopTest, TheDepthPassResolvesEachOfManyMaterialsByItsOwnShaderAndQueue)
{
    // More materials than the pass keeps apart by address without comparing: casters drawn,
    // casters raised above the opaque queues and shaders without a caster pass, interleaved.
    Shader* casterShader = CasterShader("Test/ManyCasters");
    Shader* plainShader = MakeShader();
    uint32_t expected = 0;
    for (int m = 0; m < 200; ++m)
    {
        // Kind 0 is the one that is drawn. Kind 1 shares its shader but has a queue above the
        // opaque ones, and kind 2 has a shader without a caster pass, so taking a neighbour's
        // result for a material would change the total.
        const int kind = m % 3;
        Material* material = NewMaterial(kind == 2 ? plainShader : casterShader);
        if (kind == 1)
            material->SetRenderQueue(2501);
        // The material count per kind runs 1, 2, 3 and round again. Kind 0 has 67 materials, 22
        // full rounds of 6 and one more renderer, so 133 entries are expected.
        const int count = 1 + (m / 3) % 3;
        AddRenderers(material, count);
        expected += kind == 0 ? static_cast<uint32_t>(count) : 0u;
    }
    // Entries and draws are checked together: a material wrongly let in raises both, one wrongly
    // left out lowers both.
    EXPECT_EQ(std::make_pair(expected, expected), DepthPassCounts()) << "entries, draws";
}

namespace
{
// The recording device's calls with what identifies their values: the world matrix's translation
// and the winding, the drawn buffers and ranges, the property sheets and programs applied.
class CallStreamDevice : public StateRecordingDevice
{
  public:
    // The base device records which operations were called, and this class adds a line of text for
    // the values of some of them. Both are needed, since two streams can hold the same operations
    // in the same order and still draw different nodes.
    CallStreamDevice() { SetRenderer(11); }
    void SetWorldMatrix(const Matrix4x4f& m) override
    {
        StateRecordingDevice::SetWorldMatrix(m);
        // The translation is enough to tell nodes apart here, because the test moves node i to (i,
        // 0, 0). Node 5 logs "world 5 0 0".
        Log("world", m.Get(0, 3), m.Get(1, 3), m.Get(2, 3));
    }
    void SetNegativeScaleWinding(bool negative) override
    {
        StateRecordingDevice::SetNegativeScaleWinding(negative);
        Log("winding", negative);
    }
    void ApplySharedShaderProperties(ShaderPropertySheet* sheet) override
    {
        StateRecordingDevice::ApplySharedShaderProperties(sheet);
        // Sheets, programs and buffers are logged by address. Two streams can therefore be
        // compared only when both were recorded over the same scene within one process.
        Log("properties", sheet);
    }
    void SetShadersMainThread(GpuProgram* const* programs, const GpuProgramParameters* const* params,
                              const ShaderPropertySheet* sheet) override
    {
        StateRecordingDevice::SetShadersMainThread(programs, params, sheet);
        Log("shaders", programs[0], programs[1]);
    }
    void DrawBuffers(GfxBuffer* indexBuffer, GfxBuffer* const* vertexBuffers, const int* strides, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override
    {
        StateRecordingDevice::DrawBuffers(indexBuffer, vertexBuffers, strides, streamCount, ranges, rangeCount,
                                          declaration);
        // With no vertex stream there is no first buffer to read, so a null is logged in its
        // place.
        Log("draw", indexBuffer, streamCount > 0 ? vertexBuffers[0] : nullptr, declaration);
        // One line for each range, so draws merged into one call differ from the same ranges sent
        // in separate calls.
        for (int r = 0; r < rangeCount; ++r)
            Log("range", ranges[r].firstIndexByte, ranges[r].indexCount, ranges[r].topology);
    }
    std::vector<std::string> values;

  private:
    template <typename... A> void Log(const char* what, const A&... args)
    {
        std::ostringstream line;
        // The fold writes each argument after a space, in the order given, so one call makes one
        // line and a mismatch can be read directly in the test's output.
        line << what;
        ((line << ' ' << args), ...);
        values.push_back(line.str());
    }
};
} // namespace

TEST_F(ForwardLoopTest, PlainMeshNodesDrawnStraightSendTheCallsOfTheBatcherInTheSameOrder)
{
    // Plain mesh nodes among nodes that are not: per-object properties (with the neighbours' key
    // and with one of their own), fades of both signs, negative scale, a static batch, no mesh
    // data; two slots, three meshes (one over the dynamic batches' vertex limit), a shader without
    // a caster pass. With dynamic batching, nodes drawn alone among ones the batcher merges.
    Mesh* second = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    second->ResetDefaults();
    // The same shape as the fixture's mesh but with buffers of its own, so going from one to the
    // other has to show in the buffers drawn.
    ASSERT_NO_FATAL_FAILURE(MakeUploadedTriangle(*second));
    Mesh* big = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    big->ResetDefaults();
    {
        std::vector<Vector3f> positions;
        std::vector<uint16_t> indices;
        // 330 vertices in 110 triangles, each vertex used once. Vertex 4 lies at (1, 1, 0); the
        // shape does not matter, as the test compares calls and not pixels, but the vertex count
        // has to stay above the batching limit.
        for (int v = 0; v < 330; ++v)
        {
            positions.emplace_back(static_cast<float>(v % 3), static_cast<float>(v / 3), 0.0f);
            indices.push_back(static_cast<uint16_t>(v));
        }
        big->SetVertices(positions.data(), static_cast<int>(positions.size()));
        ASSERT_TRUE(big->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kMeshTopologyTriangles,
                                    kMeshIndices16Bit));
        big->UploadMeshData();
    }
    Shader* casterShader = CasterShader("Test/StraightCasters");
    std::vector<Material*> materials;
    for (int m = 0; m < 3; ++m)
        materials.push_back(NewMaterial(casterShader));
    materials.push_back(NewMaterial(MakeShader()));
    // The properties of a node follow from its index by different remainders, so they meet in many
    // combinations. For i = 14 the material is 14 % 3 = 2 and the mesh is the big one; for i = 5
    // the test for the second mesh comes first and wins, although 5 % 9 is 5 too.
    for (int i = 0; i < 240; ++i)
    {
        MeshRenderer* renderer = AddRenderers(materials[static_cast<size_t>(i % 7 == 6 ? 3 : i % 3)], 1,
                                              i % 4 == 1 ? second : (i % 9 == 5 ? big : nullptr));
        // At i = 3 the first slot has material 0 and the second material 1, so one node gives the
        // pass two different materials to deal with.
        if (i % 19 == 3)
        {
            renderer->SetMaterialCount(2);
            renderer->SetMaterial(1, materials[static_cast<size_t>((i + 1) % 3)]->GetInstanceID());
        }
    }
    // Declared outside the loop over the rows because nodes point to it. It is shared by all nodes
    // that have per-object properties, so the key alone sets them apart.
    ShaderPropertySheet sheet;
    // With dynamic batching a node is drawn straight when no dynamic batch can take it: alone in
    // its setup, a mesh over the vertex limit, a node never batched.
    struct Case
    {
        uint32_t flags;
        int neverBatchEvery;          // every n-th node never batched (0 none)
        bool bigMeshes;               // false: the big mesh's nodes draw the triangle
        // Names a row by its index in the table, which has to be an earlier one, since its count
        // is read from straightByRow after that row has run.
        uint32_t moreStraightThanRow; // draws more nodes straight than that row (-1u none)
        bool alone; // every other node may not be batched with others (drawn straight beside ones that may)
    };
    // The first row has dynamic batching off and the others have it on. Row 2 brings the big
    // meshes back and must beat row 1, row 3 adds nodes that are never batched and must beat row
    // 2, and the last row alternates nodes that may and may not be batched.
    const Case cases[] = {{kDepthPassNoDynamicBatching, 0, true, ~0u, false},
                          {0, 0, false, ~0u, false},
                          {0, 0, true, 1u, false},
                          {0, 3, true, 2u, false},
                          {0, 0, true, ~0u, true}};
    uint32_t straightByRow[5] = {};
    for (const Case& c : cases)
    {
        // The loop variable refers to the element in the array itself, so the difference of the
        // addresses is the row's index.
        const size_t row = static_cast<size_t>(&c - cases);
        WithContext(
            [&](RenderLoopContext& context, CullResults&)
            {
                RenderNodeQueue& queue = context.sharedScene->renderNodeQueue;
                // The nodes are changed in place below. This copy holds the values they had, for
                // the fields that are put back before the scene is released.
                std::vector<RenderNode> saved(queue.GetNodes(), queue.GetNodes() + queue.GetSize());
                for (int i = 0; i < queue.GetSize(); ++i)
                {
                    RenderNode& node = queue.GetNode(i);
                    node.worldMatrix.SetTranslate(Vector3f(static_cast<float>(i), 0.0f, 0.0f));
                    // Depth bands of a few nodes each.
                    node.worldAABB.m_Center = Vector3f(0.0f, 0.0f, 1.0f + static_cast<float>((i * 37) % 11));
                    // Nodes 1, 15, 29 and so on get the sheet but keep their key, so they look
                    // like their neighbours by key while their sheet differs. Nodes 8, 22, 36 and
                    // so on get a key of their own as well.
                    if (i % 14 == 1 || i % 14 == 8)
                    {
                        node.sharedProperties = &sheet;
                        node.propertyKey = i % 14 == 8 ? 77u : node.propertyKey;
                    }
                    // Node 2 fades with 0.5 and node 13 with -0.25, then the two take turns every
                    // 11 nodes.
                    if (i % 11 == 2)
                        node.lodFade = i % 22 == 2 ? 0.5f : -0.25f;
                    // The flag is set without changing the matrix. It is enough here, since the
                    // test looks at the winding calls and not at a mirrored picture.
                    if (i % 5 == 3)
                        node.transformType |= kTransformTypeNegativeScale;
                    if (i % 23 == 7)
                        node.rendererData.mesh = nullptr;
                    // The remainders repeat the choice of the big mesh made when the renderers
                    // were added, so the two places must change together. Node 0 has the plain
                    // triangle and is touched by none of the mesh changes here, which makes it a
                    // good source.
                    if (!c.bigMeshes && i % 4 != 1 && i % 9 == 5)
                        node.rendererData.mesh = queue.GetNode(0).rendererData.mesh;
                    if (c.neverBatchEvery != 0 && i % c.neverBatchEvery == 0)
                        node.flags |= kRenderNodeNeverBatch;
                    // Nodes 4 and 5 of each 13 are neighbours with the same batch ID. The flags
                    // are assigned, not added to, so dynamic batching is the one thing left
                    // allowed by them.
                    if (i % 13 == 4 || i % 13 == 5)
                    {
                        node.staticBatchMarker = 1;
                        node.staticBatchID = 9;
                        node.batchFlags = kNodeBatchDynamicAllowed;
                    }
                    // Comes after the assignment above, so even nodes of a static batch lose the
                    // permission too.
                    if (c.alone && i % 2 == 0)
                        node.batchFlags &= ~static_cast<uint32_t>(kNodeBatchDynamicAllowed);
                }
                // Index 0 is the run through the batcher alone and index 1 the run with straight
                // draws. Both go over the same changed nodes, so addresses and keys agree and a
                // difference can come only from the way of drawing.
                CallStreamDevice streams[2];
                DepthPassStats stats[2];
                for (int straight = 0; straight < 2; ++straight)
                {
                    // Lives for one turn of the loop, so the previous device is back before the
                    // other stream takes its place.
                    ScopedGlobal<GfxDevice*> device(&SetGfxDevice, &streams[straight], GetGfxDevicePtr());
                    Matrix4x4f view;
                    view.SetIdentity();
                    stats[straight] = RenderDepthPass(*context.sharedScene, view, ReplacementInfo(),
                                                      c.flags | (straight != 0 ? 0u : kDepthPassNoStraightDraws));
                }
                EXPECT_EQ(0u, stats[0].straightDraws);
                // Without a straight draw both runs would take the same way, and the comparison
                // below would prove nothing.
                EXPECT_GT(stats[1].straightDraws, 0u) << "row " << row;
                // Stored before the comparison, which reads both this row and an earlier one.
                straightByRow[row] = stats[1].straightDraws;
                if (c.moreStraightThanRow != ~0u)
                {
                    EXPECT_GT(straightByRow[row], straightByRow[c.moreStraightThanRow]) << "row " << row;
                }
                EXPECT_EQ(stats[0].entries, stats[1].entries);
                const dynamic_array<GfxOperationId>& general = streams[0].GetCalls();
                const dynamic_array<GfxOperationId>& straight = streams[1].GetCalls();
                // Fatal, because the loop indexes both lists with one counter.
                ASSERT_EQ(general.size(), straight.size()) << "row " << row;
                for (size_t k = 0; k < general.size(); ++k)
                    ASSERT_EQ(general[k], straight[k]) << "call " << k << ": " << GetGfxOperationName(general[k])
                                                       << " / " << GetGfxOperationName(straight[k]);
                // The operations matched one by one above; this compares what was passed with
                // them. A node drawn in the wrong place shows up here even when the kinds of calls
                // agree.
                EXPECT_EQ(streams[0].values, streams[1].values) << "row " << row;
                // These two guard against an empty comparison: the streams must hold property
                // changes and a good number of draws, or equality would be easy to reach.
                EXPECT_GT(streams[0].CountCalls(kGfxOp_ApplySharedShaderProperties), 0u);
                EXPECT_GT(streams[0].CountCalls(kGfxOp_DrawBuffers), 100u);
                // Taken back before the context is released, so the nodes no longer point to the
                // test's own sheet or to a changed mesh when the scene goes. The other changed
                // fields are plain values, and the next row builds new nodes anyway.
                for (int i = 0; i < queue.GetSize(); ++i)
                {
                    queue.GetNode(i).sharedProperties = saved[static_cast<size_t>(i)].sharedProperties;
                    queue.GetNode(i).rendererData.mesh = saved[static_cast<size_t>(i)].rendererData.mesh;
                    queue.GetNode(i).flags = saved[static_cast<size_t>(i)].flags;
                }
            });
    }
    // These meshes were made by the test and the fixture does not know of them, so they are
    // destroyed here, after the last scene that draws them.
    DestroySingleObject(second);
    DestroySingleObject(big);
}

TEST_F(ForwardLoopTest, ANamedGrabIsPreparedOnceAndCopiedOncePerLoop)
{
    Material* material = NewMaterial(GrabShader());
    AddRenderers(material, 3);
    WithContext(
        [&](RenderLoopContext& context, CullResults&)
        {
            dynamic_array<ForwardPassEntry> entries(kMemTempAlloc);
            // Preparing writes the chosen sub-shader into the records, so a copy is handed over
            // and the context's own list stays as it was built.
            dynamic_array<RenderObjectRecord> objects = context.opaqueObjects;
            PrepareAndSortForwardPassEntries(context, objects, true, 1, entries);
            // Three objects with a grab pass and a drawn pass each.
            ASSERT_EQ(6u, entries.size());
            int grabs = 0;
            for (const ForwardPassEntry& entry : entries)
                if (entry.pass->kind == Pallastre::kPassKindGrab)
                {
                    ++grabs;
                    // The mark is set on the entries of all three objects, though they share one
                    // texture. It tells that a texture is ready, not that this entry is the one
                    // that copies.
                    EXPECT_NE(0u, entry.flags & kPassEntryGrabAvailable);
                }
                else
                    EXPECT_EQ(0u, entry.flags & kPassEntryGrabAvailable);
            EXPECT_EQ(3, grabs);
        });
    // The preparation above made the texture and no loop ran to release it. It has to go before
    // the calls are cleared, or the counts below would not begin from nothing.
    ReleaseGrabTextures();
    m_Recording.ClearCalls();

    WithContext([&](RenderLoopContext& context, CullResults& results)
                { RenderForwardShaderLoop(context, context.opaqueObjects, results, true, true, false, 0); });
    EXPECT_EQ(1u, m_Recording.CountCalls(kGfxOp_CreateRenderColorSurface)) << "one texture for the name";
    EXPECT_EQ(1u, m_Recording.CountCalls(kGfxOp_GrabIntoRenderTexture)) << "copied at the first application only";
    EXPECT_EQ(1u, m_Recording.CountCalls(kGfxOp_DestroyRenderSurface)) << "released when the loop ends";
}

// Objects are prepared on jobs above a size: the entries (passes, flags, order) and the records'
// sub-shaders do not depend on the worker count, and every grab entry is still marked. Run under
// the tsan preset too.
TEST_F(ForwardLoopTest, PassEntriesDoNotDependOnTheWorkerCount)
{
    Material* plain = NewMaterial(MakeShader());
    Material* grab = NewMaterial(GrabShader());
    // One object in three has the grab shader, from index 1 to 2497, which makes 833 of 2500.
    // Mixing them puts grab entries into whatever parts the jobs cut the list into.
    for (int i = 0; i < 2500; ++i)
        AddRenderers(i % 3 == 1 ? grab : plain, 1);
    std::vector<ForwardPassEntry> expected;
    std::vector<uint16_t> expectedSubShaders;
    // Zero workers must come first, since that run fills the expected values that the others are
    // compared with.
    for (unsigned workers : {0u, 1u, 4u, 7u})
    {
        ScopedJobWorkers jobs(workers);
        // More rounds with four workers, to give different timings a chance to show.
        for (int round = 0; round < (workers == 4 ? 5 : 1); ++round)
        {
            WithContext(
                [&](RenderLoopContext& context, CullResults&)
                {
                    dynamic_array<ForwardPassEntry> entries(kMemTempAlloc);
                    dynamic_array<RenderObjectRecord> objects = context.opaqueObjects;
                    PrepareAndSortForwardPassEntries(context, objects, true, 1, entries);
                    ASSERT_EQ(2500u, objects.size());
                    std::vector<uint16_t> subShaders;
                    for (const RenderObjectRecord& r : objects)
                        subShaders.push_back(r.subShaderIndex);
                    if (workers == 0)
                    {
                        // Copied out because the entries end with the body. The pass pointers in
                        // them stay valid after that, as the passes belong to the shaders, and
                        // they are followed at the end of the test.
                        expected.assign(entries.begin(), entries.end());
                        expectedSubShaders = subShaders;
                        return;
                    }
                    ASSERT_EQ(expected.size(), entries.size()) << workers << " workers";
                    for (size_t e = 0; e < entries.size(); ++e)
                    {
                        ASSERT_EQ(expected[e].pass, entries[e].pass) << "entry " << e << ", " << workers;
                        ASSERT_EQ(expected[e].objectIndex, entries[e].objectIndex) << "entry " << e << ", " << workers;
                        ASSERT_EQ(expected[e].flags, entries[e].flags) << "entry " << e << ", " << workers;
                    }
                    EXPECT_EQ(expectedSubShaders, subShaders) << workers << " workers";
                });
            // Nothing in this test runs the loop, so each round releases its textures itself and
            // the next one has to make and mark them again.
            ReleaseGrabTextures();
        }
    }
    // One drawn pass for each object, and one grab pass more for each of the 833, 3333 in all.
    ASSERT_EQ(2500u + 833u, expected.size());
    size_t grabs = 0;
    for (const ForwardPassEntry& entry : expected)
        if (entry.pass->kind == Pallastre::kPassKindGrab)
        {
            ++grabs;
            EXPECT_NE(0u, entry.flags & kPassEntryGrabAvailable);
        }
    EXPECT_EQ(833u, grabs);
}

namespace
{
// The caller owns the returned light and gives it back with Release, after the last context that
// uses it.
SharedLightData* MakePointLight(const Vector3f& position, float range)
{
    SharedLightData* d = TARVO_NEW(SharedLightData, kMemRenderer)();
    d->m_Type = kLightPoint;
    d->m_Range = range;
    d->m_Color = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
    Matrix4x4f toWorld, toLight;
    toWorld.SetTranslate(position);
    // The inverse of a pure translation is the opposite translation, so no matrix has to be
    // inverted.
    toLight.SetTranslate(-position);
    d->UpdateMatrices(toWorld, toLight);
    d->Precalc(false, 1);
    return d;
}
} // namespace

// Lit objects prepared on jobs: each object's lights (which decide its additive passes) are those
// of the serial walk, and the light blocks filled on workers are freed on the main thread (ASan).
// Run under the tsan preset too.
TEST_F(ForwardLoopTest, LitObjectsPreparedOnJobsGetTheLightsOfTheSerialWalk)
{
    Material* lit = NewMaterial(LitShader());
    AddRenderers(lit, 2000);
    // The fixture's renderers all sit in one place with empty bounds, which would give them all
    // the same lights. Placed one unit apart with boxes one unit wide, they form a closed row, and
    // object i covers x from i - 0.5 to i + 0.5.
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        // A row along x; the lights reach some stretches of it.
        const Vector3f at(static_cast<float>(i), 0.0f, 5.0f);
        TransformInfo& info = m_Entries[i].renderer->GetTransformInfo();
        info.worldMatrix.SetTranslate(at);
        info.transformType = 1;
        info.localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f));
        info.worldAABB = AABB(at, Vector3f(0.5f, 0.5f, 0.5f));
        // The bounds exist twice, in the renderer and in the list given to the scene, and both
        // must say the same.
        m_Bounds[i] = info.worldAABB;
    }
    // The stretches lie far apart, so no object is reached by two lights. With ranges 20, 40 and
    // 10 they cover about 41, 81 and 21 objects.
    SharedLightData* lights[3] = {MakePointLight(Vector3f(100.0f, 0.0f, 5.0f), 20.0f),
                                  MakePointLight(Vector3f(900.0f, 0.0f, 5.0f), 40.0f),
                                  MakePointLight(Vector3f(1700.0f, 0.0f, 5.0f), 10.0f)};
    std::vector<ForwardPassEntry> expected;
    for (unsigned workers : {0u, 4u, 7u})
    {
        ScopedJobWorkers jobs(workers);
        for (int round = 0; round < (workers == 4 ? 5 : 1); ++round)
            WithContext(
                [&](RenderLoopContext& context, CullResults&)
                {
                    dynamic_array<ForwardPassEntry> entries(kMemTempAlloc);
                    dynamic_array<RenderObjectRecord> objects = context.opaqueObjects;
                    PrepareAndSortForwardPassEntries(context, objects, true, 1, entries);
                    if (workers == 0)
                    {
                        // The serial run fills the reference and returns before the comparison.
                        expected.assign(entries.begin(), entries.end());
                        return;
                    }
                    ASSERT_EQ(expected.size(), entries.size()) << workers << " workers";
                    for (size_t e = 0; e < entries.size(); ++e)
                    {
                        ASSERT_EQ(expected[e].pass, entries[e].pass) << "entry " << e << ", " << workers;
                        // The object index shows an additive pass given to the wrong neighbour,
                        // which neither the pass nor the number of entries would.
                        ASSERT_EQ(expected[e].objectIndex, entries[e].objectIndex) << "entry " << e << ", " << workers;
                        ASSERT_EQ(expected[e].flags, entries[e].flags) << "entry " << e << ", " << workers;
                    }
                },
                lights, 3);
    }
    // Every object has its base pass; those the lights reach also their additive pass.
    size_t additive = 0;
    // The pass type sits in eight bits of the flags, so it is shifted down and masked before it is
    // compared.
    for (const ForwardPassEntry& entry : expected)
        additive += ((entry.flags >> kPassEntryTypeShift) & 0xFF) == Pallastre::kPassTypeForwardAdd ? 1 : 0;
    EXPECT_EQ(2000u, expected.size() - additive);
    // About 143 additive entries are expected from the three stretches. The loose limits leave
    // room at the ends of each range, but still rule out both no light at all and lights on the
    // whole row.
    EXPECT_GT(additive, 50u);
    EXPECT_LT(additive, 200u);
    for (SharedLightData* light : lights)
        light->Release();
}

// The vertex-lit path prepared on jobs: every object takes its shader's vertex-lit sub-shader and
// its one "Vertex" pass, its lights collected as vertex lights on the workers; the entries equal the
// serial walk's and the loop draws each object once. Run under the tsan preset too.
TEST_F(ForwardLoopTest, VertexLitObjectsPreparedOnJobsTakeTheVertexLitSubShader)
{
    // One material for the whole row, so any difference between the entries of two objects has to
    // come from their lights or their order.
    AddRenderers(NewMaterial(VertexLitShader()), 2000);
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        const Vector3f at(static_cast<float>(i), 0.0f, 5.0f);
        TransformInfo& info = m_Entries[i].renderer->GetTransformInfo();
        info.worldMatrix.SetTranslate(at);
        info.transformType = 1;
        info.localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f));
        info.worldAABB = AABB(at, Vector3f(0.5f, 0.5f, 0.5f));
        m_Bounds[i] = info.worldAABB;
    }
    SharedLightData* lights[2] = {MakePointLight(Vector3f(100.0f, 0.0f, 5.0f), 20.0f),
                                  MakePointLight(Vector3f(1500.0f, 0.0f, 5.0f), 40.0f)};
    std::vector<ForwardPassEntry> expected;
    for (unsigned workers : {0u, 4u, 7u})
    {
        ScopedJobWorkers jobs(workers);
        for (int round = 0; round < (workers == 4 ? 5 : 1); ++round)
            WithContext(
                [&](RenderLoopContext& context, CullResults& results)
                {
                    dynamic_array<ForwardPassEntry> entries(kMemTempAlloc);
                    dynamic_array<RenderObjectRecord> objects = context.opaqueObjects;
                    // The fourth argument is 0 here and 1 in the other tests, and with it the
                    // records take the vertex-lit sub-shader. The loop below gets the same choice
                    // through results.renderingPath, so the two have to agree.
                    PrepareAndSortForwardPassEntries(context, objects, true, 0, entries);
                    for (const RenderObjectRecord& object : objects)
                        ASSERT_EQ(1u, object.subShaderIndex);
                    if (workers == 0)
                    {
                        expected.assign(entries.begin(), entries.end());
                        // The loop reads its path from the results, so this is set before it runs.
                        // It runs in the serial round alone, because the other rounds compare
                        // entries and draw nothing.
                        results.renderingPath = 0;
                        m_Recording.ClearCalls();
                        RenderForwardShaderLoop(context, context.opaqueObjects, results, true, true, false, 0);
                        // Vertex lights are handled inside the one pass, so the objects near a
                        // light are drawn once like the rest.
                        EXPECT_EQ(2000u, m_Recording.CountCalls(kGfxOp_DrawBuffers));
                        return;
                    }
                    ASSERT_EQ(expected.size(), entries.size()) << workers << " workers";
                    for (size_t e = 0; e < entries.size(); ++e)
                    {
                        ASSERT_EQ(expected[e].pass, entries[e].pass) << "entry " << e << ", " << workers;
                        ASSERT_EQ(expected[e].flags, entries[e].flags) << "entry " << e << ", " << workers;
                    }
                },
                lights, 2);
    }
    // One entry for each object, which shows that none of the forward passes of sub-shader 0 got
    // in.
    ASSERT_EQ(2000u, expected.size());
    for (const ForwardPassEntry& entry : expected)
        EXPECT_EQ(static_cast<uint32_t>(Pallastre::kPassTypeVertex), (entry.flags >> kPassEntryTypeShift) & 0xFF);
    for (SharedLightData* light : lights)
        light->Release();
}

TEST_F(ForwardLoopTest, WithoutACameraAGrabPassIsNotMarkedAvailable)
{
    // Lies inside the fixture's own scope for the same global, so it puts back the fixture's
    // source, which in turn puts back the one before it.
    ScopedGlobal<GrabCameraSource> noCamera(&SetGrabCameraSource, nullptr, GetGrabCameraSource());
    AddRenderers(NewMaterial(GrabShader()), 1);
    WithContext(
        [&](RenderLoopContext& context, CullResults& results)
        {
            dynamic_array<ForwardPassEntry> entries(kMemTempAlloc);
            dynamic_array<RenderObjectRecord> objects = context.opaqueObjects;
            PrepareAndSortForwardPassEntries(context, objects, true, 1, entries);
            // The grab entry is still listed without a camera. What is missing is the mark, and
            // without it the loop makes no copy but still draws the pass that follows.
            ASSERT_EQ(2u, entries.size());
            for (const ForwardPassEntry& entry : entries)
                EXPECT_EQ(0u, entry.flags & kPassEntryGrabAvailable);
            m_Recording.ClearCalls();
            RenderForwardShaderLoop(context, context.opaqueObjects, results, true, true, false, 0);
        });
    EXPECT_EQ(0u, m_Recording.CountCalls(kGfxOp_GrabIntoRenderTexture));
    EXPECT_EQ(1u, m_Recording.CountCalls(kGfxOp_DrawBuffers));
}

namespace
{
// Adds shaders whose sub-shaders carry tags, for tests in which a replacement shader is matched to
// a material's shader by the value of one tag.
class ReplacementRecordTest : public ForwardLoopTest
{
  protected:
    // One sub-shader per entry, each with its "RenderType" value (null: no tag) and queue name.
    Shader* Tagged(const char* name, const std::vector<std::pair<const char*, const char*>>& subShaders)
    {
        TestShaderBuilder builder(name);
        AddMaterialTestProperties(builder);
        for (const auto& [renderType, queue] : subShaders)
        {
            SerializedPass pass = MakeTestPass("P", nullptr);
            builder.AddProgramPair(pass, kGood);
            builder.AddSubShader({pass});
            // The tags belong to the sub-shader just added, so this has to come after
            // AddSubShader. Names and values are both turned into registry IDs, and the matching
            // compares those.
            auto& tags = builder.Parsed().m_SubShaders.back().m_Tags.tags;
            // A null leaves the tag out altogether, which is a different case from a value that
            // the replacement does not have. The test covers both.
            if (renderType != nullptr)
                tags[ShaderTagRegistry::GetID("RenderType")] = ShaderTagRegistry::GetID(renderType);
            if (queue != nullptr)
                tags[kShaderTagQueue] = ShaderTagRegistry::GetID(queue);
        }
        return Load(builder);
    }
};
} // namespace

TEST_F(ReplacementRecordTest, SlotsDrawWithTheMatchingReplacementSubShaderOrNotAtAll)
{
    Shader* replacement = Tagged("Test/Replacement", {{"Opaque", nullptr}, {"Transparent", "Transparent"}});
    Material* opaque = NewMaterial(Tagged("Test/Opaque", {{"Opaque", nullptr}}));
    Material* transparent = NewMaterial(Tagged("Test/Transparent", {{"Transparent", nullptr}}));
    Material* other = NewMaterial(Tagged("Test/Other", {{"Other", nullptr}}));
    Material* untagged = NewMaterial(Tagged("Test/Untagged", {{nullptr, nullptr}}));
    Material* raised = NewMaterial(Tagged("Test/Raised", {{"Opaque", nullptr}}));
    raised->SetRenderQueue(2600);
    // The order fixes the renderer indices used in the table below: opaque 0, transparent 1, other
    // 2, untagged 3, raised 4.
    for (Material* m : {opaque, transparent, other, untagged, raised})
        AddRenderers(m, 1);

    struct Expected
    {
        size_t renderer;
        bool inOpaque;
        uint16_t subShader;
        uint16_t queue;
    };
    // The rows follow the opaque list and then the transparent one. Renderers 2 and 3 have no row,
    // as one has a tag value without a match and the other has no tag. Renderer 1 comes before
    // renderer 4 despite its higher queue, so the records are not yet sorted by queue here.
    const Expected withReplacement[] = {
        {0, true, 0, 2000},  // the material's tag value picks sub-shader 0
        {1, false, 1, 3000}, // sub-shader 1: its queue, not the material shader's
        {4, false, 0, 2600}, // the slot's own queue still wins
    };
    WithContext(
        [&](RenderLoopContext& context, CullResults&)
        {
            const size_t all = context.opaqueObjects.size() + context.transparentObjects.size();
            EXPECT_EQ(5u, all) << "without a replacement every slot draws with its own shader";
            // The value of a record whose sub-shader has not been chosen yet. Without a
            // replacement that happens when the passes are prepared, while a replacement settles
            // it as the records are built.
            for (const RenderObjectRecord& r : context.opaqueObjects)
                EXPECT_EQ(0xFFFF, r.subShaderIndex);

            context.replacementShader = replacement;
            context.replacementTag = ShaderTagRegistry::GetID("RenderType");
            // Both the shader and the tag have to be set before this call. It replaces the lists
            // that WithContext built, so the counts below are not added to the earlier five.
            BuildRenderObjectRecords(context);
            ASSERT_EQ(1u, context.opaqueObjects.size());
            ASSERT_EQ(2u, context.transparentObjects.size());
            // Joined in the order of the expected rows, so record i is compared with row i, and
            // its list follows from whether i is below the opaque count.
            std::vector<RenderObjectRecord> records(context.opaqueObjects.begin(), context.opaqueObjects.end());
            records.insert(records.end(), context.transparentObjects.begin(), context.transparentObjects.end());
            for (size_t i = 0; i < records.size(); ++i)
            {
                const RenderObjectRecord& r = records[i];
                const Expected& e = withReplacement[i];
                // The record knows its node by index, and the node leads back to the renderer that
                // was added.
                const RenderNode& node = context.nodeQueue->GetNode(static_cast<int>(r.nodeIndex));
                EXPECT_EQ(m_Entries[e.renderer].renderer, node.renderer) << "record " << i;
                EXPECT_EQ(replacement, r.shader) << "record " << i;
                EXPECT_EQ(e.subShader, r.subShaderIndex) << "record " << i;
                EXPECT_EQ(e.queue, r.renderQueue) << "record " << i;
                EXPECT_EQ(e.inOpaque, i < context.opaqueObjects.size()) << "record " << i;
            }

            // The forward loop draws the replacement's sub-shader (one pass each here).
            dynamic_array<ForwardPassEntry> entries(kMemTempAlloc);
            // The transparent list holds both sub-shaders of the replacement, index 1 from one
            // renderer and index 0 from the other, so the pass of each entry must follow its own
            // record.
            dynamic_array<RenderObjectRecord> objects = context.transparentObjects;
            PrepareAndSortForwardPassEntries(context, objects, false, 1, entries);
            ASSERT_EQ(2u, entries.size());
            for (const ForwardPassEntry& entry : entries)
            {
                const RenderObjectRecord& r = objects[static_cast<size_t>(entry.objectIndex)];
                EXPECT_EQ(replacement->GetRuntime()->subShaders[r.subShaderIndex]->passes[0], entry.pass);
            }
        });
}

TEST_F(ReplacementRecordTest, TheReplacementPassDrawsTransparentAndShadowsOnlySlotsThatTheDepthPassLeavesOut)
{
    // Material shaders tagged "Opaque" with a shadow caster; a two-pass replacement for "Opaque".
    TestShaderBuilder builder("Test/TaggedCaster");
    AddMaterialTestProperties(builder);
    SerializedPass forward = MakeTestPass("F", "ForwardBase");
    builder.AddProgramPair(forward, kGood);
    SerializedPass caster = MakeTestPass("C", "ShadowCaster");
    builder.AddProgramPair(caster, kGood);
    builder.AddSubShader({forward, caster});
    builder.Parsed().m_SubShaders.back().m_Tags.tags[ShaderTagRegistry::GetID("RenderType")] =
        ShaderTagRegistry::GetID("Opaque");
    Shader* tagged = Load(builder);
    TestShaderBuilder twoPasses("Test/TwoPassReplacement");
    AddMaterialTestProperties(twoPasses);
    // Neither pass has a light mode, and both must be drawn: the replacement pass goes through the
    // whole sub-shader and does not look for one kind of pass.
    SerializedPass first = MakeTestPass("A", nullptr), second = MakeTestPass("B", nullptr);
    twoPasses.AddProgramPair(first, kGood);
    twoPasses.AddProgramPair(second, kGood);
    twoPasses.AddSubShader({first, second});
    twoPasses.Parsed().m_SubShaders.back().m_Tags.tags[ShaderTagRegistry::GetID("RenderType")] =
        ShaderTagRegistry::GetID("Opaque");
    Shader* replacement = Load(twoPasses);

    Material* opaque = NewMaterial(tagged);
    Material* raised = NewMaterial(tagged);
    // Just above the opaque queues, where the depth pass stops taking slots, although the shader
    // has a caster pass.
    raised->SetRenderQueue(2501);
    AddRenderers(opaque, 1);
    AddRenderers(raised, 1);
    AddRenderers(opaque, 1);
    // The entry holds a pointer to a constant base renderer, so the cast is needed to change the
    // mode. It must happen before the context is made, since the nodes are built from the
    // renderers there.
    dynamic_cast<MeshRenderer*>(const_cast<BaseRenderer*>(m_Entries[2].renderer))->SetShadowCastingMode(3);
    WithContext(
        [&](RenderLoopContext& context, CullResults&)
        {
            Matrix4x4f view;
            view.SetIdentity();
            m_Recording.ClearCalls();
            EXPECT_EQ(
                1u, RenderDepthPass(*context.sharedScene, view, ReplacementInfo(), kDepthPassNoDynamicBatching).entries)
                << "queue 2501 and the shadows-only renderer stay out";
            EXPECT_EQ(1, m_Recording.CountCalls(kGfxOp_DrawBuffers));
            // Both passes run over the same scene, so the calls of the first are dropped before
            // those of the second are counted.
            m_Recording.ClearCalls();
            // All three slots match, including the two that the depth pass left out. With two
            // passes in the sub-shader that makes 3 * 2 = 6 draws.
            EXPECT_EQ(3u, RenderReplacementPass(*context.sharedScene, view, *replacement,
                                                ShaderTagRegistry::GetID("RenderType"))
                              .entries);
            EXPECT_EQ(6, m_Recording.CountCalls(kGfxOp_DrawBuffers)) << "every pass of the matching sub-shader";
        });
}

namespace
{
// The motion-vector pass's objects over the opaque list of a context: renderers placed with a
// world matrix, a previous one and a motion-vector mode.
class MotionVectorObjectsTest : public ForwardLoopTest
{
  protected:
    // A shader whose only pass is a forward pass, or which has its own "MOTIONVECTORS" pass too.
    Shader* ObjectShader(bool ownPass)
    {
        TestShaderBuilder builder(ownPass ? "Test/OwnMotion" : "Test/PlainMotion");
        AddMaterialTestProperties(builder);
        SerializedPass forward = MakeTestPass("F", "ForwardBase");
        builder.AddProgramPair(forward, kGood);
        // The pass is built in both cases but goes into the sub-shader only when the object is to
        // have its own.
        SerializedPass motion = MakeTestPass("M", "MotionVectors");
        builder.AddProgramPair(motion, kGood);
        if (ownPass)
            builder.AddSubShader({forward, motion});
        else
            builder.AddSubShader({forward});
        return Load(builder);
    }
    // The settings' shader: object motion in its "MOTIONVECTORS" pass, camera motion in 1 and 2.
    Shader* BuiltinShader()
    {
        TestShaderBuilder builder("Test/MotionBuiltin");
        AddMaterialTestProperties(builder);
        SerializedPass object = MakeTestPass("O", "MotionVectors");
        builder.AddProgramPair(object, kGood);
        SerializedPass camera = MakeTestPass("C", nullptr);
        builder.AddProgramPair(camera, kGood);
        SerializedPass cameraOwnDepth = MakeTestPass("D", nullptr);
        builder.AddProgramPair(cameraOwnDepth, kGood);
        builder.AddSubShader({object, camera, cameraOwnDepth});
        return Load(builder);
    }
    // The distance moved is applied to the previous position alone. With 0.1, the object at index
    // 2 stands at x 2 and was at 1.9; with 0 the two matrices are equal and the object counts as
    // still.
    void AddMoving(Material* material, int count, uint32_t mode, float moved, bool lastPositions = false)
    {
        // Remembers where the new renderers begin, so repeated calls with different modes leave
        // the earlier ones as they were and carry on along x.
        const size_t first = m_Entries.size();
        AddRenderers(material, count);
        for (size_t i = first; i < m_Entries.size(); ++i)
        {
            TransformInfo& info = m_Entries[i].renderer->GetTransformInfo();
            info.worldMatrix.SetTranslate(Vector3f(static_cast<float>(i), 0.0f, 5.0f));
            info.prevWorldMatrix.SetTranslate(Vector3f(static_cast<float>(i) - moved, 0.0f, 5.0f));
            // Both fields are cleared before the new values are put in. Combining the mode with
            // the renderer's default bits could otherwise give a third mode.
            info.rendererFlags = (info.rendererFlags & ~(kMotionVectorField | kMotionVectorPassFlag)) |
                                 (mode << kMotionVectorShift) | (lastPositions ? kMotionVectorPassFlag : 0u);
        }
    }
    // Draws the objects of every renderer; answers the run's figures and the draws it made.
    MotionVectorPassStats Draw(Shader& builtinShader, uint32_t& draws)
    {
        Material* builtin = NewMaterial(&builtinShader);
        MotionVectorPassStats stats;
        WithContext(
            [&](RenderLoopContext& context, CullResults&)
            {
                // The render data is acquired for the duration of the draw and released at the end
                // of the body. If it is null, the assertion leaves the body before it is used.
                SharedMaterialData* data = builtin->AcquireSharedDataForRender();
                ASSERT_NE(data, nullptr);
                m_Recording.ClearCalls();
                MotionVectorMatrices matrices;
                // Both matrices are the identity, so the camera adds no motion, and what counts as
                // moving depends on the objects alone.
                matrices.previousViewProjection.SetIdentity();
                matrices.nonJitteredViewProjection.SetIdentity();
                stats = DrawMotionVectorObjects(context, *data, builtinShader, matrices);
                draws = static_cast<uint32_t>(m_Recording.CountCalls(kGfxOp_DrawBuffers));
                data->Release(kMemMaterial);
            });
        return stats;
    }
};
} // namespace

TEST_F(MotionVectorObjectsTest, OnlyMovingForcedOwnPassAndDeformingObjectsAreDrawnEachAlone)
{
    Material* plain = NewMaterial(ObjectShader(false));
    Material* own = NewMaterial(ObjectShader(true));
    AddMoving(plain, 3, 1, 0.1f);       // moved: drawn with the built-in material
    AddMoving(plain, 4, 1, 0.0f);       // static: not drawn
    AddMoving(plain, 2, 2, 0.0f);       // no motion, drawn anyway and told so
    AddMoving(own, 5, 1, 0.0f);         // static with its own pass: drawn
    AddMoving(plain, 6, 0, 0.1f);       // mode 0: camera motion only
    AddMoving(plain, 1, 1, 0.0f, true); // previous positions: drawn, keeps its own draw
    Shader* builtin = BuiltinShader();
    uint32_t draws = 0;
    // Drawn are 3 that moved, 2 that are forced, 5 with their own pass and 1 with previous
    // positions, 11 in all. The 4 still ones and the 6 of mode 0 are left out, although those 6
    // did move.
    const MotionVectorPassStats stats = Draw(*builtin, draws);
    EXPECT_EQ(11u, stats.entries);
    EXPECT_EQ(5u, stats.ownPassEntries);
    EXPECT_EQ(2u, stats.forcedNoMotion);
    EXPECT_EQ(1u, stats.lastPositionData);
    EXPECT_EQ(11u, draws) << "one draw per entry: no batching in the motion pass";
}

TEST_F(MotionVectorObjectsTest, EveryEntryIsDrawnOnceWhateverTheWorkers)
{
    AddMoving(NewMaterial(ObjectShader(false)), 300, 1, 0.1f);
    Shader* builtin = BuiltinShader();
    uint32_t serial = 0;
    // This call also fills the serial draw count that the next line checks. It runs before the
    // workers exist, so it stands for the plain walk.
    EXPECT_EQ(300u, Draw(*builtin, serial).entries);
    EXPECT_EQ(300u, serial);
    ScopedJobWorkers workers(4);
    GraphicsJobsScope graphicsJobs;
    // Each round builds a new scene and splits it again, so the count must hold whichever way the
    // workers happen to interleave.
    for (int round = 0; round < 5; ++round)
    {
        uint32_t draws = 0;
        Draw(*builtin, draws);
        EXPECT_EQ(300u, draws) << "300 entries over 4 workers: slices of at least 128";
    }
}

TEST_F(MotionVectorObjectsTest, ABuiltinShaderWithoutAMotionPassDrawsNothing)
{
    // The objects did move and would be drawn with a suitable built-in shader, so the zero below
    // is due to the missing pass and not to still objects.
    AddMoving(NewMaterial(ObjectShader(false)), 3, 1, 0.1f);
    uint32_t draws = 0;
    // The object shader without a motion pass is handed over in place of the built-in one. Finding
    // no pass has to end in an empty result, not in a draw with some other pass.
    EXPECT_EQ(0u, Draw(*ObjectShader(false), draws).entries);
    EXPECT_EQ(0u, draws);
}
