// Sky geometry and reflection probes without a device: the cube's faces, the sphere's triangle
// counts after each step (all on the unit sphere), the infinite projection, the default probe
// record for every probe usage, the two-probe blend of nested boxes, the probe texture's
// resolution limits with their warnings, and refresh requests (sliced, immediate, kept while the
// realtime switch is off, dropped for probes that are not listed).
#include "Runtime/Cameras/Environment/ReflectionProbes.h"
#include "Runtime/Cameras/Environment/Skybox.h"
#include "Runtime/Cameras/RenderLoops/RenderLoopContext.h"
#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/GraphicsSettings/QualitySettings.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/ShaderData/BuiltinShaderParams.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Runtime/Cameras/CameraTestSupport.h"

#include <cmath>
#include <limits>

TEST(SkyboxGeometry, TheCubeHasSixFacesOfTwoTrianglesFacingOutward)
{
    // Six vertices per face, stored face after face, so vertex i of face f is v[f * 6 + i].
    SkyboxCubeVertex v[36];
    BuildSkyboxCube(v);
    // The order of these normals is the face order: +Z, -Z, +X, -X, +Y, -Y. A face's number
    // follows from its position here, so reordering the cube would change which face a pass
    // colours.
    const Vector3f normals[6] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        for (int i = 0; i < 6; ++i)
        {
            const SkyboxCubeVertex& x = v[face * 6 + i];
            // Every vertex lies on its face's plane, white, with corner texture coordinates.
            EXPECT_FLOAT_EQ(Dot(Vector3f(x.x, x.y, x.z), normals[face]), 1.0f);
            EXPECT_EQ(x.color, 0xFFFFFFFFu);
            EXPECT_TRUE((x.u == 0.0f || x.u == 1.0f) && (x.v == 0.0f || x.v == 1.0f));
        }
        // (A, B, C), (A, C, D): A (0, 1), B (1, 1), C (1, 0), D (0, 0).
        const float uv[6][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 1}, {1, 0}, {0, 0}};
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ(v[face * 6 + i].u, uv[i][0]);
            EXPECT_EQ(v[face * 6 + i].v, uv[i][1]);
        }
    }
    // Face 0's first corner is (-1, 1, 1) and face 5's last (-1, -1, -1).
    EXPECT_EQ(v[0].x, -1.0f);
    EXPECT_EQ(v[0].y, 1.0f);
    EXPECT_EQ(v[35].z, -1.0f);
}

TEST(SkyboxGeometry, TheSphereHas512ThenRefines960And1680Triangles)
{
    // The points form a plain triangle list without indices, so 1680 triangles need 5040 entries.
    const struct
    {
        int refinements;
        size_t triangles;
    } cases[] = {{0, 512}, {1, 960}, {2, 1680}};
    for (const auto& c : cases)
    {
        std::vector<Vector3f> points;
        BuildSkyboxSphere(points, c.refinements);
        EXPECT_EQ(points.size(), c.triangles * 3) << c.refinements;
        // Points added by a refinement must lie on the unit sphere too. The tolerance covers only
        // float rounding.
        for (const Vector3f& p : points)
            ASSERT_NEAR(Magnitude(p), 1.0f, 1e-5f);
    }
    std::vector<Vector3f> points;
    // Without a count the builder has to give the same result as two refinements.
    BuildSkyboxSphere(points);
    EXPECT_EQ(points.size(), 5040u);
    // 141120 / 5040 = 28 bytes per vertex; a change to the vertex struct's size shows up here.
    EXPECT_EQ(points.size() * sizeof(SkyboxSphereVertex), 141120u);
    // No degenerate triangle, and the horizon band is finer than the caps.
    float horizonArea = 0.0f, capArea = 0.0f;
    int horizon = 0, cap = 0;
    for (size_t i = 0; i < points.size(); i += 3)
    {
        // Half the length of the cross product of two edges is the triangle's area. It is zero
        // when two corners coincide or all three lie on a line.
        const float area = 0.5f * Magnitude(Cross(points[i + 1] - points[i], points[i + 2] - points[i]));
        ASSERT_GT(area, 1e-6f);
        // The highest |y| of the three corners decides: a triangle belongs to the horizon band
        // only if it lies wholly within 0.25 of the horizon. One with corners at 0.2, 0.2 and 0.3
        // counts as cap.
        const float top = std::max({std::fabs(points[i].y), std::fabs(points[i + 1].y), std::fabs(points[i + 2].y)});
        (top <= 0.25f ? horizonArea : capArea) += area;
        (top <= 0.25f ? horizon : cap) += 1;
    }
    // Mean areas are compared, not totals, because the two groups differ in size. An empty group
    // would give 0 / 0, a NaN, and the comparison would fail.
    EXPECT_LT(horizonArea / horizon, capArea / cap);
}

TEST(SkyboxGeometry, TheSkyProjectionHasAnInfiniteFarPlane)
{
    GameObject* go = MakeGameObject("Cam", false);
    Camera* camera = AddComponent<Camera>(go);
    camera->ResetDefaults();
    camera->SetAspect(1.0f);
    // With the far plane at infinity, -(f + n) / (f - n) tends to -1 and -2fn / (f - n) to -2n.
    // The last entry checked shows that n is a hundredth of the camera's near distance.
    const Matrix4x4f p = CalculateSkyboxProjection(camera->GetSkyboxView(), 0.0f);
    EXPECT_FLOAT_EQ(p.Get(2, 2), -1.0f);
    EXPECT_FLOAT_EQ(p.Get(3, 2), -1.0f);
    EXPECT_FLOAT_EQ(p.Get(2, 3), -2.0f * camera->GetNear() * 0.01f);
    // A point a million units away still lands inside the depth range.
    Vector3f clip;
    ASSERT_TRUE(p.PerspectiveMultiplyPoint3(Vector3f(0.0f, 0.0f, -1.0e6f), clip));
    // The depth is 1 - 2n / 1e6, so close to 1 that float rounding may give exactly 1. The bound
    // therefore includes 1.
    EXPECT_LE(clip.z, 1.0f);
    EXPECT_GT(clip.z, 0.99f);
    // An orthographic camera gets no infinite perspective: its sky projection is expected to be
    // the identity in all 16 entries.
    camera->SetOrthographic(true);
    const Matrix4x4f ortho = CalculateSkyboxProjection(camera->GetSkyboxView(), 0.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(ortho[i], Matrix4x4f::identity[i]);
    DestroyGameObjectTree(go);
}

namespace
{
// Builds the smallest node the blending needs: the probe usage, shifted into its field of the
// renderer flags, and the bounds that are tested against the probes' boxes.
RenderNode NodeWithUsage(int usage, const AABB& sample)
{
    RenderNode node;
    node.rendererFlags = static_cast<uint32_t>(usage) << kReflectionProbeUsageShift;
    node.probeSampleBounds = sample;
    return node;
}

// Each test starts with an empty manager of its own. Probes are added, Rebuild makes the snapshot,
// and blending reads that snapshot. The manager refers to the added probes instead of copying
// them, so later edits to a probe count from the next Rebuild on.
class ReflectionProbeTest : public CameraTest
{
  protected:
    ReflectionProbeManager manager;
};
} // namespace

TEST_F(ReflectionProbeTest, WithoutProbesEveryUsageGetsTheDefaultRecord)
{
    manager.SetDefaultReflection(0, 0.5f);
    manager.Rebuild();
    // The default record has boxes of infinite extent around the origin and w = 0 in the probe
    // position, the value of a probe without box projection. The tests below recognise the default
    // by its infinite extents.
    const ReflectionProbeBlendRecord& def = manager.GetDefaultData();
    EXPECT_EQ(def.blend, 0.0f);
    for (const ReflectionProbeBlendSlot& slot : def.probes)
    {
        EXPECT_TRUE(std::isinf(slot.boxExtents.x) && std::isinf(slot.boxExtents.y) && std::isinf(slot.boxExtents.z));
        EXPECT_EQ(slot.boxCenter.x, 0.0f);
        EXPECT_EQ(slot.probePosition.w, 0.0f);
    }
    for (int usage = 0; usage <= 3; ++usage)
    {
        ReflectionProbeBlendRecord out;
        // A value no blend can have: a function that returned without writing the record would
        // leave the 7 and fail.
        out.blend = 7.0f;
        BlendReflectionProbes(manager.GetSnapshot(), NodeWithUsage(usage, AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1))),
                              def, out);
        EXPECT_EQ(out.blend, 0.0f) << usage;
        EXPECT_TRUE(std::isinf(out.probes[0].boxExtents.x)) << usage;
        EXPECT_TRUE(std::isinf(out.probes[1].boxExtents.z)) << usage;
    }
}

TEST_F(ReflectionProbeTest, NestedBoxesOfEqualImportanceGiveTheInnerProbeItsShareOfTheSample)
{
    ReflectionProbe outer, inner, far;
    // Sizes are full edge lengths while the records hold half extents: 20 becomes 10, 4 becomes 2.
    // The far probe spans x from 99 to 101 and stays out of reach of the samples below.
    outer.size = Vector3f(20, 20, 20);
    inner.size = Vector3f(4, 4, 4);
    far.size = Vector3f(2, 2, 2);
    far.localToWorld.SetTranslate(Vector3f(100, 0, 0));
    outer.instanceID = 1;
    inner.instanceID = 2;
    inner.boxProjection = true;
    for (ReflectionProbe* p : {&outer, &inner, &far})
        manager.AddProbe(*p);
    manager.Rebuild();
    ASSERT_EQ(manager.GetSnapshot().count, 3);
    // A 2 x 2 x 2 sample straddling the inner box's face: half of it (4 units) inside.
    const AABB sample(Vector3f(2, 0, 0), Vector3f(1, 1, 1));
    ReflectionProbeBlendRecord out;
    BlendReflectionProbes(manager.GetSnapshot(), NodeWithUsage(1, sample), manager.GetDefaultData(), out);
    // Equal importance: the larger overlap first (the outer box holds all 8 units).
    EXPECT_EQ(out.probes[0].boxExtents.x, 10.0f);
    // The inner box spans x from -2 to 2 and the sample reaches 3. Growing it to -2 to 3 gives a
    // length of 5 and a half extent of 2.5.
    EXPECT_EQ(out.probes[1].boxExtents.x, 2.0f + 0.5f) << "box-projected: grown to hold the sample";
    EXPECT_FLOAT_EQ(out.blend, 1.0f - 4.0f / 8.0f) << "slot 1 lies inside slot 0: 1 - w1 / v";
    // A higher importance wins slot 0 whatever the overlap; then w0 / v.
    inner.importance = 5;
    // The snapshot still holds the old importance, so the change needs a Rebuild before it can
    // affect the blend.
    manager.Rebuild();
    BlendReflectionProbes(manager.GetSnapshot(), NodeWithUsage(1, sample), manager.GetDefaultData(), out);
    // A w of 1 marks the box-projected probe, which is the inner one, now in slot 0. The blend
    // stays at 0.5, since 4 / 8 equals 1 - 4 / 8, so it is this w that shows the swap.
    EXPECT_EQ(out.probes[0].probePosition.w, 1.0f);
    EXPECT_FLOAT_EQ(out.blend, 4.0f / 8.0f);
    // Usage 3 always blends fully to slot 0.
    BlendReflectionProbes(manager.GetSnapshot(), NodeWithUsage(3, sample), manager.GetDefaultData(), out);
    EXPECT_FLOAT_EQ(out.blend, 1.0f);
    // A sample overlapping nothing gets the default.
    BlendReflectionProbes(manager.GetSnapshot(), NodeWithUsage(2, AABB(Vector3f(50, 50, 50), Vector3f(1, 1, 1))),
                          manager.GetDefaultData(), out);
    EXPECT_TRUE(std::isinf(out.probes[0].boxExtents.x));
}

TEST_F(ReflectionProbeTest, TheSharedSceneKeepsTheProbesAsTheyWereWhenItWasBuilt)
{
    ReflectionProbe near, far;
    near.size = Vector3f(4, 4, 4);
    far.size = Vector3f(2, 2, 2);
    far.localToWorld.SetTranslate(Vector3f(100, 0, 0));
    far.importance = 3;
    manager.AddProbe(near);
    manager.AddProbe(far);
    manager.SetDefaultReflection(0, 0.5f);
    manager.Rebuild();
    SharedRendererScene* scene = TARVO_NEW(SharedRendererScene, kMemTempJobAlloc)();
    // The copy is taken after the Rebuild and before the manager changes, so the scene has to hold
    // two probes and the first default intensity.
    scene->CopyReflectionProbes(&manager);
    EXPECT_EQ(scene->defaultReflectionProbes.probes[0].textureID, manager.GetDefaultData().probes[0].textureID);
    EXPECT_TRUE(std::isinf(scene->defaultReflectionProbes.probes[1].boxExtents.y));
    // The manager moves on: a probe leaves and the default's intensity changes.
    manager.RemoveProbe(far);
    manager.SetDefaultReflection(0, 2.0f);
    manager.Rebuild();
    // The manager itself is down to one probe. This makes sure the two probes found below come
    // from the scene's copy and not from the live snapshot.
    ASSERT_EQ(manager.GetSnapshot().count, 1);

    const ReflectionProbeSnapshot copy = scene->GetReflectionProbes();
    ASSERT_EQ(copy.count, 2);
    // Index 1 is the probe added second, the one just removed from the manager.
    EXPECT_EQ(copy.data[1].importance, 3);
    EXPECT_EQ(copy.bounds[1].m_Center.x, 100.0f);
    // An object sampling beside the far probe blends it from the copy.
    ReflectionProbeBlendRecord out;
    // The sample lies wholly inside the far box, which has half extents of 1, and the near box
    // ends at x = 2. Only the removed probe can give the extent of 1.
    BlendReflectionProbes(copy, NodeWithUsage(1, AABB(Vector3f(100, 0, 0), Vector3f(0.5f, 0.5f, 0.5f))),
                          scene->defaultReflectionProbes, out);
    EXPECT_EQ(out.probes[0].boxExtents.x, 1.0f);

    scene->CopyReflectionProbes(nullptr);
    EXPECT_EQ(scene->GetReflectionProbes().count, 0) << "no manager: no probes";
    EXPECT_EQ(scene->defaultReflectionProbes.blend, 0.0f);
    // The scene is given back through Release, not deleted, so nothing may use it after this line.
    scene->Release();
}

TEST_F(ReflectionProbeTest, ProbeTexturesStayBetween16And2048WithAWarning)
{
    // Values outside 16 to 2048 are clamped to the nearer limit and reported; a negative one is
    // treated like any other that is too small. The last text is a shorter part of the message
    // because Contains looks for a substring.
    const struct
    {
        int32_t resolution;
        int32_t expected;
        const char* warning; // null: none
    } cases[] = {
        {8, 16, "The minimum cubemap resolution is 16. The reflection probe 'Hall' will use this resolution"},
        {4096, 2048, "The maximum cubemap resolution is 2048. The reflection probe 'Hall' will use this resolution"},
        {256, 256, nullptr},
        {-5, 16, "The minimum cubemap resolution is 16."},
    };
    for (const auto& c : cases)
    {
        ReflectionProbe probe;
        probe.name = "Hall";
        probe.resolution = c.resolution;
        // A fresh capture per case keeps the warning of one case from satisfying or spoiling the
        // next.
        ConsoleCapture console;
        EXPECT_EQ(GetProbeTextureResolution(probe), c.expected);
        if (c.warning != nullptr)
            EXPECT_TRUE(console.Contains(c.warning)) << console.Text();
        else
            EXPECT_TRUE(console.Text().empty()) << console.Text();
    }
    ConsoleCapture console;
    ReflectionProbe odd;
    // A mode the function does not know yields texture 0 and a message with the number, instead of
    // falling into one of the known modes.
    odd.mode = 9;
    EXPECT_EQ(GetProbeTexture(odd), 0);
    EXPECT_TRUE(console.Contains("Unknown probe mode: 9"));
}

TEST_F(ReflectionProbeTest, RefreshRequestsAreSlicedAndWaitForTheRealtimeSwitch)
{
    ReflectionProbe probe;
    probe.name = "Hall";
    {
        ConsoleCapture console;
        // The probe has not been added yet, and a probe the manager does not list counts as
        // disabled: the request is reported and nothing is queued.
        manager.ScheduleProbeRefresh(probe, 0, 0, false);
        EXPECT_TRUE(console.Contains("Attempting to update a disabled Reflection Probe. Action will be ignored."));
        EXPECT_EQ(manager.GetSlicedRequestCount(), 0u);
    }
    manager.AddProbe(probe);
    // One face per frame: six face requests, a convolution and the finish.
    manager.ScheduleProbeRefresh(probe, 1, 0, false);
    EXPECT_EQ(manager.GetSlicedRequestCount(), 8u);
    // The flag is set when the request is queued, not when the first face is drawn. It is what
    // turns away the unforced request that follows.
    EXPECT_TRUE(probe.refreshInProgress);
    // In progress: a second request is not queued unless forced.
    manager.ScheduleProbeRefresh(probe, 1, 0, false);
    EXPECT_EQ(manager.GetSlicedRequestCount(), 8u);
    // No quality settings here: the realtime switch counts as off and requests wait.
    EXPECT_FALSE(manager.ProcessRequests());
    EXPECT_EQ(manager.GetSlicedRequestCount(), 8u);
    EXPECT_EQ(manager.GetRealtimeSetting(), 0);
    // "Everything at once" goes to the immediate list once per probe.
    ReflectionProbe other;
    manager.AddProbe(other);
    manager.ScheduleProbeRefresh(other, 2, 0, false);
    // Even a forced second request adds no second entry: the immediate list holds a probe once.
    manager.ScheduleProbeRefresh(other, 2, 0, true);
    EXPECT_EQ(manager.GetImmediateRequestCount(), 1u);
    // A probe that leaves takes its requests along.
    manager.RemoveProbe(probe);
    EXPECT_EQ(manager.GetSlicedRequestCount(), 0u);
    manager.RemoveProbe(other);
    EXPECT_EQ(manager.GetImmediateRequestCount(), 0u);
}

TEST_F(ReflectionProbeTest, TheFrameRunsOneSlicedRequestPerFrameWhileRealtimeProbesAreOn)
{
    // The per-frame functions take no manager and work on the global one, so this test uses that
    // instead of the fixture's.
    ReflectionProbeManager* global = GetReflectionProbeManagerPtr();
    ASSERT_NE(global, nullptr);
    ReflectionProbe probe;
    probe.name = "Hall";
    probe.mode = 1;
    global->AddProbe(probe);
    // This slicing mode draws the faces in one request, which gives 3 entries instead of the 8 of
    // one face per frame.
    global->ScheduleProbeRefresh(probe, 0, 0, false); // faces, convolution, finish
    auto* quality = static_cast<QualitySettings*>(
        Object::Produce(TypeOf<QualitySettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    quality->ResetDefaults();
    {
        // The scope ends before the quality object is destroyed at the end of the test, so the
        // slot does not keep a destroyed object.
        ScopedManager slot(kQualitySettings, quality);
        // The switch belongs to a quality level, so the current level is the one that has to be
        // edited.
        quality->GetLevelsForEdit()[quality->GetCurrentIndex()].realtimeReflectionProbes = false;
        GetRenderManager().RenderOffscreenCameras();
        UpdateReflectionProbesForFrame();
        EXPECT_EQ(global->GetSlicedRequestCount(), 3u) << "switched off: the requests wait";
        quality->GetLevelsForEdit()[quality->GetCurrentIndex()].realtimeReflectionProbes = true;
        // The two calls in the body make up one frame and use up one request: 3 becomes 2, 1 and
        // 0. The probe must not count as rendered before the third frame, when the finishing
        // request runs.
        for (size_t left : {2u, 1u, 0u})
        {
            EXPECT_FALSE(probe.rendered);
            GetRenderManager().RenderOffscreenCameras();
            UpdateReflectionProbesForFrame();
            EXPECT_EQ(global->GetSlicedRequestCount(), left);
        }
        EXPECT_TRUE(probe.rendered);
        EXPECT_FALSE(probe.refreshInProgress);
    }
    // The global manager outlives this test and the probe does not, so the probe has to be taken
    // off its list here.
    global->RemoveProbe(probe);
    DestroySingleObject(quality);
}

TEST_F(ReflectionProbeTest, TheBlendRecordAndTheSHGoIntoTheDevicesBuiltIns)
{
    GfxDeviceRecording device;
    // Declared after the recording device, so it is destroyed first and puts the previous device
    // back while the recording one still exists.
    ScopedGlobal<GfxDevice*> installed(&SetGfxDevice, &device, GetGfxDevicePtr());
    // Values differ between the two slots and mostly between components, so a mixed-up slot or
    // axis shows in the table below.
    ReflectionProbeBlendRecord record;
    record.blend = 0.25f;
    record.probes[0].boxCenter = Vector3f(1, 2, 3);
    record.probes[0].boxExtents = Vector3f(1, 1, 1);
    record.probes[0].textureID.m_ID = 77;
    record.probes[0].hdr = Vector4f(2, 1, 0, 0);
    record.probes[0].probePosition = Vector4f(5, 6, 7, 1);
    record.probes[1].boxCenter = Vector3f(0, 0, 0);
    record.probes[1].boxExtents = Vector3f(4, 4, 4);
    record.probes[1].textureID.m_ID = 78;
    ApplyProbeBlendToDevice(device, record);
    // Finds the slot number for a built-in's name and copies its four floats from the recorded
    // values. An unknown name fails the expectation inside.
    auto vector = [&](const char* name)
    {
        int slot = -1;
        EXPECT_TRUE(IsVectorParamName(name, &slot)) << name;
        const float* v = device.GetBuiltinParamValues().vectors[slot];
        return Vector4f(v[0], v[1], v[2], v[3]);
    };
    // The same lookup for textures: the pair holds the texture ID and the dimension it was bound
    // with.
    auto texture = [&](const char* name)
    {
        int slot = -1;
        EXPECT_TRUE(IsTextureParamName(name, &slot)) << name;
        return std::pair{device.GetBuiltinParamValues().textures[slot][0],
                         device.GetBuiltinParamValues().textures[slot][1]};
    };
    // The box corners are centre plus and minus extents: (1, 2, 3) and (1, 1, 1) give a maximum of
    // (2, 3, 4) and a minimum of (0, 1, 2). The blend factor, 0.25, travels in the w of the first
    // probe's BoxMin, while the other box vectors carry 1 there.
    const struct
    {
        const char* name;
        Vector4f expected;
    } cases[] = {
        {"tarvo_SpecCube0_BoxMax", Vector4f(2, 3, 4, 1)}, {"tarvo_SpecCube0_BoxMin", Vector4f(0, 1, 2, 0.25f)},
        {"tarvo_SpecCube0_HDR", Vector4f(2, 1, 0, 0)},    {"tarvo_SpecCube0_ProbePosition", Vector4f(5, 6, 7, 1)},
        {"tarvo_SpecCube1_BoxMax", Vector4f(4, 4, 4, 1)}, {"tarvo_SpecCube1_BoxMin", Vector4f(-4, -4, -4, 1)},
    };
    for (const auto& c : cases)
    {
        const Vector4f got = vector(c.name);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(got[i], c.expected[i]) << c.name << " " << i;
    }
    EXPECT_EQ(texture("tarvo_SpecCube0"), (std::pair<int32_t, int32_t>{77, kTexDimCube}));
    EXPECT_EQ(texture("tarvo_SpecCube1"), (std::pair<int32_t, int32_t>{78, kTexDimCube}));

    // A constant probe: only the constant terms of tarvo_SHAr/g/b are set.
    SphericalHarmonicsL2 sh;
    // The constant term of each colour channel sits in w. The three channels have different
    // values, so swapped channels would be noticed, and the directional and higher terms must stay
    // 0.
    sh.AddAmbientColor(ColorRGBAf(0.5f, 0.25f, 0.125f, 1.0f));
    ApplySHToDevice(device, sh);
    EXPECT_FLOAT_EQ(vector("tarvo_SHAr").w, 0.5f);
    EXPECT_FLOAT_EQ(vector("tarvo_SHAg").w, 0.25f);
    EXPECT_FLOAT_EQ(vector("tarvo_SHAb").w, 0.125f);
    EXPECT_FLOAT_EQ(vector("tarvo_SHAr").x, 0.0f);
    EXPECT_FLOAT_EQ(vector("tarvo_SHC").x, 0.0f);
}
