// Shadow-caster culling: the caster planes a light makes of the view (planes it sees, silhouette
// planes, a point light inside the view or on a plane), the caster test (casting mode, lightmapped
// casters of baked lights, layer distances), the spot and point volumes, the cascade masks, and
// results that do not depend on the worker count.
#include "Runtime/Cameras/Shadows/ShadowCasterCulling.h"
#include "Runtime/Cameras/Shadows/ShadowMatrices.h"
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Tests/Common/ScopedJobWorkers.h"
#include "Tests/Runtime/Cameras/CameraTestSupport.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace
{
BaseRenderer* const kAnyCaster = reinterpret_cast<BaseRenderer*>(uintptr_t{0x100});

// A camera at the origin looking along +z (its view flips z), 60 degrees, aspect 1, near 0.3, far 150.
ShadowCullView TestView()
{
    ShadowCullView v;
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 150.0f);
    v.worldToCamera.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    v.cameraToWorld = v.worldToCamera;
    MultiplyMatrices4x4(projection, v.worldToCamera, v.worldToClip);
    v.forward = Vector3f(0, 0, 1);
    v.pixelWidth = v.pixelHeight = 256;
    v.nearClip = 0.3f;
    v.farClip = 150.0f;
    v.fieldOfView = 60.0f;
    return v;
}

struct CasterScene
{
    std::vector<SceneEntry> entries;
    std::vector<AABB> bounds;
    void Add(const Vector3f& centre, int mode, uint32_t layer = 0, BaseRenderer* renderer = kAnyCaster)
    {
        entries.push_back({renderer, layer, -1, 0, static_cast<uint32_t>(mode) << kSceneEntryShadowCastingShift});
        bounds.emplace_back(centre, Vector3f(0.5f, 0.5f, 0.5f));
    }
};

struct LightCase
{
    int type = kLightDirectional;
    Vector3f position = Vector3f(0, 0, 0);
    Quaternionf rotation = EulerToQuaternion(Vector3f(1.5707964f, 0, 0)); // travelling down
    float range = 10.0f, spotAngle = 30.0f;
    int lightmapping = 1; // baked mask: 1 realtime, 2 baked only, 4 mixed
};

// Culls the casters of one light over the scene with `workers` workers; the caster indices.
std::vector<int32_t> CullCasters(CasterScene& scene, const LightCase& lc, unsigned workers,
                                 const float* layerDistances = nullptr, bool spherical = false,
                                 MinMaxAABB* bounds = nullptr)
{
    ScopedJobWorkers jobs(workers);
    SharedLightData light; // outlives the results' reference on it
    CullResults results;
    results.parameters.rendererLists[kCullListScene] = {scene.bounds.data(), scene.entries.data(),
                                                        scene.entries.size()};
    results.parameters.cullShadowCasters = true;
    ShadowCullView view = TestView();
    view.layerCullDistances = layerDistances;
    view.layerCullSpherical = spherical;
    MultiplyMatrices4x4(Matrix4x4f::identity, view.worldToClip, results.parameters.worldToClip);
    ShadowCullData& data = AcquireShadowCullData(results);
    BuildShadowCullSetup(view, nullptr, 0, results.parameters, 0, data.setup, 40.0f);

    light.m_Type = lc.type;
    light.m_Range = lc.range;
    light.m_SpotAngle = lc.spotAngle;
    light.m_BakingOutput.lightmappingMask = lc.lightmapping;
    light.m_Shadows.m_Type = 1;
    Matrix4x4f lightToWorld, worldToLight;
    lightToWorld.SetTR(lc.position, lc.rotation);
    Matrix4x4f::InvertAffineTransform(lightToWorld, worldToLight);
    light.UpdateMatrices(lightToWorld, worldToLight);
    ActiveLight& active = results.activeLights.Append(light);
    active.onScreen = active.shadowsVisible = true;
    results.activeLights.counts[lc.type == kLightDirectional ? kActiveDirectional : kActivePointOnScreen] = 1;
    const int first = AddShadowedLights(results, 0, 1);
    EXPECT_EQ(active.shadowIndex, 0);
    if (lc.type == kLightDirectional)
        CullShadowCasters(1, results.parameters, results);
    else
        CullShadowCastersForLights(first, first + 1, false, results);
    results.WaitForJobs();
    const ShadowedLight& record = *data.lights[0];
    if (bounds != nullptr)
        *bounds = record.casterBounds;
    const VisibleIndexList& list = record.casters[kCullListScene];
    return std::vector<int32_t>(list.indices, list.indices + list.count);
}
} // namespace

TEST(ShadowCasterPlanes, ALocalLightInsideTheViewKeepsEveryPlaneAsItIs)
{
    ShadowCullSetup s;
    BuildShadowCullSetup(TestView(), nullptr, 0, CullingParameters(), 0, s, 40.0f);
    Plane out[CullingParameters::kMaxPlanes];
    ASSERT_EQ(CalculateShadowCasterPlanes(s, s.shadowPlanes, 0x3Fu, false, Vector3f(1, 2, 20), 1.0f,
                                          s.shadowDistanceOverFar, out),
              6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(out[i].normal, s.shadowPlanes[i].normal) << "plane " << i;
        EXPECT_EQ(out[i].distance, s.shadowPlanes[i].distance) << "plane " << i;
    }
}

TEST(ShadowCasterPlanes, ALightOnAPlaneKeepsItPushedOntoTheLightWithoutASilhouettePlane)
{
    ShadowCullSetup s;
    BuildShadowCullSetup(TestView(), nullptr, 0, CullingParameters(), 0, s, 40.0f);
    // Behind the near plane (which it cannot see) and 0.005 outside the left plane at that depth.
    const Plane& left = s.shadowPlanes[0];
    Vector3f onLeft(-std::tan(0.5235988f) * 0.1f, 0, 0.1f);
    onLeft = onLeft - left.normal * (left.GetDistanceToPoint(onLeft) + 0.005f);
    Plane out[CullingParameters::kMaxPlanes];
    const int count =
        CalculateShadowCasterPlanes(s, s.shadowPlanes, 0x3Fu, false, onLeft, 1.0f, s.shadowDistanceOverFar, out);
    // Left, right, bottom, top and far kept; the near plane dropped; silhouette planes between the
    // near plane and right, bottom and top, none along the left edge.
    EXPECT_EQ(count, 8);
    EXPECT_NEAR(out[0].GetDistanceToPoint(onLeft), 0.0f, 1e-5f);
    EXPECT_NEAR(out[0].distance, left.distance + 0.005f, 1e-5f);
    for (int i = 5; i < count; ++i)
        EXPECT_NEAR(out[i].GetDistanceToPoint(onLeft), 0.0f, 1e-4f); // through the light
    // Clearly outside the left plane: that plane goes too, and its edges with the bottom, top and
    // far planes become silhouette planes (4 kept, 2 ring edges, 3 near and 1 far edge).
    const Vector3f outside = onLeft - Vector3f(0.5f, 0, 0);
    EXPECT_EQ(CalculateShadowCasterPlanes(s, s.shadowPlanes, 0x3Fu, false, outside, 1.0f, s.shadowDistanceOverFar, out),
              10);
}

TEST(ShadowCasterCulling, CastersOfADirectionalLightBetweenItAndTheViewModesAndLayerDistances)
{
    CasterScene scene;
    scene.Add(Vector3f(0, 0, 20), 1);    // 0: in view
    scene.Add(Vector3f(0, 40, 20), 3);   // 1: shadows only, above the view, under the light
    scene.Add(Vector3f(0, -40, 20), 1);  // 2: below the view: its shadow falls away from it
    scene.Add(Vector3f(0, 0, 20), 0);    // 3: casts no shadow
    scene.Add(Vector3f(0, 0, 25), 1, 7); // 4: layer 7, 25 from the camera
    scene.Add(Vector3f(0, 0, 15), 1, 7); // 5: layer 7, 15 from the camera
    scene.Add(Vector3f(0, 0, 80), 1);    // 6: beyond the shadow distance
    MinMaxAABB bounds;
    EXPECT_EQ(CullCasters(scene, LightCase(), 0, nullptr, false, &bounds), (std::vector<int32_t>{0, 1, 4, 5}));
    EXPECT_EQ(bounds.m_Min, Vector3f(-0.5f, -0.5f, 14.5f));
    EXPECT_EQ(bounds.m_Max, Vector3f(0.5f, 40.5f, 25.5f));
    float distances[32] = {};
    distances[7] = 20.0f;
    EXPECT_EQ(CullCasters(scene, LightCase(), 0, distances, true), (std::vector<int32_t>{0, 1, 5}));
}

TEST_F(CameraTest, SpotAndPointLightsKeepTheCastersInTheirVolumes)
{
    CasterScene scene;
    // 0: under both lights; 1: outside the 30 degree cone, in the point's range; 2: out of range of
    // both; 3: beside the cone, in the point's range.
    for (const Vector3f& p : {Vector3f(0, 0, 20), Vector3f(8, 0, 20), Vector3f(0, 0, 35), Vector3f(0, 0, 12.5f)})
    {
        CameraTestRenderer* r = MakeRenderer("Caster", p);
        r->GetTransformInfo().worldMatrix.SetTranslate(p);
        scene.Add(p, 1, 0, r);
    }
    LightCase spot;
    spot.type = kLightSpot;
    spot.position = Vector3f(0, 9, 20);
    spot.range = 12.0f;
    EXPECT_EQ(CullCasters(scene, spot, 0), (std::vector<int32_t>{0}));
    LightCase point = spot;
    point.type = kLightPoint;
    EXPECT_EQ(CullCasters(scene, point, 0), (std::vector<int32_t>{0, 1, 3}));
}

TEST_F(CameraTest, LightmappedCastersCastNoRealtimeShadowFromBakedOrMixedLights)
{
    CameraTestRenderer* lightmapped = MakeRenderer("Lightmapped", Vector3f(0, 0, 20));
    lightmapped->GetTransformInfo().lightmapIndex = 0;
    CameraTestRenderer* dynamic = MakeRenderer("Dynamic", Vector3f(0, 0, 22));
    CasterScene casters;
    casters.Add(Vector3f(0, 0, 20), 1, 0, lightmapped);
    casters.Add(Vector3f(0, 0, 22), 1, 0, dynamic);
    const struct
    {
        int lightmapping;
        std::vector<int32_t> expected;
    } cases[] = {{1, {0, 1}}, {2, {1}}, {4, {1}}};
    for (const auto& c : cases)
    {
        LightCase light;
        light.lightmapping = c.lightmapping;
        EXPECT_EQ(CullCasters(casters, light, 0), c.expected) << "lightmapping " << c.lightmapping;
    }
}

TEST(ShadowCasterCulling, ResultsDoNotDependOnTheWorkerCount)
{
    CasterScene scene;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> position(-60.0f, 60.0f);
    std::uniform_int_distribution<int> mode(0, 3), layer(0, 31);
    for (int i = 0; i < 20000; ++i)
        scene.Add(Vector3f(position(random), position(random), position(random) + 40.0f), mode(random),
                  static_cast<uint32_t>(layer(random)));
    for (const LightCase& light : {LightCase(), []
                                   {
                                       LightCase p;
                                       p.type = kLightPoint;
                                       p.position = Vector3f(0, 10, 20);
                                       p.range = 30.0f;
                                       return p;
                                   }()})
    {
        MinMaxAABB serialBounds, parallelBounds;
        const std::vector<int32_t> serial = CullCasters(scene, light, 0, nullptr, false, &serialBounds);
        const std::vector<int32_t> parallel = CullCasters(scene, light, 4, nullptr, false, &parallelBounds);
        EXPECT_GT(serial.size(), 200u);
        EXPECT_EQ(serial, parallel);
        EXPECT_TRUE(std::is_sorted(serial.begin(), serial.end()));
        EXPECT_EQ(serialBounds.m_Min, parallelBounds.m_Min);
        EXPECT_EQ(serialBounds.m_Max, parallelBounds.m_Max);
    }
}

TEST(ShadowCasterCulling, CascadeMasksKeepOnlyTheCascadesACasterCanReach)
{
    ShadowCullSetup s;
    BuildShadowCullSetup(TestView(), nullptr, 0, CullingParameters(), 1, s, 40.0f);
    DirectionalShadowFitSetup fit;
    fit.projection = 1;
    const float split4[3] = {1.0f / 15.0f, 3.0f / 15.0f, 7.0f / 15.0f};
    fit.splits = CalculateShadowCascadeSplits(kLightDirectional, false, true, 4, 0.3f, 40.0f, 0.3f, split4);
    fit.grid = GetShadowCascadeGrid(4, 1024, 1024);
    fit.clipToWorld = s.clipToWorld;
    Matrix4x4f::InvertGaussJordan(s.standardProjection, fit.clipToCamera);
    fit.cameraToWorld = s.cameraToWorld;
    fit.nearClip = 0.3f;
    fit.farClip = 150.0f;
    fit.shadowDistance = 40.0f;
    fit.casterBounds = MinMaxAABB(Vector3f(-5, 0, 0), Vector3f(5, 2, 40));
    fit.lightZ = Vector3f(0, -1, 0); // straight down
    fit.lightX = Vector3f(1, 0, 0);
    fit.lightY = Vector3f(0, 0, 1);
    ShadowCascade cascades[4];
    Matrix4x4f toShadow[4];
    ASSERT_EQ(FitDirectionalCascades(fit, cascades, toShadow), 4);
    const AABB nearBox(Vector3f(0, 0, 1.5f), Vector3f(0.5f, 0.5f, 0.5f));
    const AABB farBox(Vector3f(0, 0, 30), Vector3f(0.5f, 0.5f, 0.5f));
    ShadowCasterNode nodes[2] = {{&nearBox, 0, 0, 0, 1}, {&farBox, 1, 0, 1, 2}};
    Matrix4x4f lightMatrix;
    lightMatrix.SetBasis(fit.lightX, fit.lightY, fit.lightZ);
    AssignCastersToCascades(nodes, 2, cascades, 4, lightMatrix, fit.lightZ, s, 1);
    EXPECT_EQ(nodes[0].cascadeMask & 1u, 1u); // the nearest cascade holds the near box
    EXPECT_EQ(nodes[1].cascadeMask & 1u, 0u); // but not the far one
    EXPECT_EQ(nodes[1].cascadeMask & 8u, 8u); // the farthest does
}
