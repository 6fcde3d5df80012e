// The deferred light draw's plan: quad or volume, stencil marking and the light-layer bits,
// culling and depth test, the mesh, the shadows under the quality level, and hostile lights.
#include "Runtime/Cameras/Lights/ActiveLights.h"
#include "Runtime/Cameras/Lights/ForwardLights.h"
#include "Runtime/Cameras/RenderLoops/DeferredLights.h"
#include "Runtime/Cameras/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Cameras/SceneCulling.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Geometry/Shapes.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Tests/Common/ConsoleCapture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{
class DeferredLightsTest : public ::testing::Test
{
  protected:
    // Starts with no excluded layers, so no layer has a stencil bit until a test rebuilds the
    // table.
    DeferredLightsTest() { BuildLightLayerStencilBits(layers, 0); }
    ~DeferredLightsTest() override { light->Release(); }
    // The defaults describe a small light with shadow data at the highest quality tested, so a
    // test names just what it varies. The height of 0.1 stays below the quarter of the viewport at
    // which the mesh changes.
    DeferredLightPlan Plan(bool nearPlane, bool farPlane, int bakeUsage = 0, int quality = 2, float height = 0.1f)
    {
        DeferredLightInput input;
        input.light = light;
        input.bakeUsage = bakeUsage;
        input.crossesNearPlane = nearPlane;
        input.crossesFarPlane = farPlane;
        input.screenRectHeight = height;
        input.hasShadowData = true;
        return PlanDeferredLight(input, layers, quality);
    }
    // The fixture holds the reference that creation gives and drops it in its destructor.
    SharedLightData* light = TARVO_NEW(SharedLightData, kMemRenderer)();
    LightLayerStencilTable layers;
};

TEST_F(DeferredLightsTest, VolumesQuadsCullingAndDepthTestFollowTheClipPlanesTheLightCrosses)
{
    // A directional light is a quad whatever it crosses; a point light becomes one when it crosses
    // both planes. Marking needs a volume that crosses neither plane, because a clipped face would
    // leave its stencil inversion out. Crossing the near plane alone switches to cull 1 and depth
    // 5; the other rows keep 2 and 4.
    const struct
    {
        int type;
        bool nearPlane, farPlane;
        bool asQuad, mark;
        int cull, depth, mesh;
    } cases[] = {
        {kLightPoint, false, false, false, true, 2, 4, kDeferredLightIcosahedron},
        // Holding the camera, not the far plane: the back faces behind the surface, unmarked.
        {kLightPoint, true, false, false, false, 1, 5, kDeferredLightIcosahedron},
        {kLightPoint, true, true, true, false, 2, 4, kDeferredLightQuad},
        {kLightPoint, false, true, false, false, 2, 4, kDeferredLightIcosahedron},
        {kLightSpot, false, false, false, true, 2, 4, kDeferredLightPyramid},
        {kLightSpot, true, false, false, false, 1, 5, kDeferredLightPyramid},
        {kLightDirectional, false, false, true, false, 2, 4, kDeferredLightQuad},
        {kLightDirectional, true, false, true, false, 2, 4, kDeferredLightQuad},
    };
    for (const auto& c : cases)
    {
        // The same light serves every row; the plan is computed anew from its current type.
        light->m_Type = c.type;
        const DeferredLightPlan plan = Plan(c.nearPlane, c.farPlane);
        const char* what = c.type == kLightPoint ? "point" : (c.type == kLightSpot ? "spot" : "directional");
        EXPECT_EQ(plan.asQuad, c.asQuad) << what << " near " << c.nearPlane << " far " << c.farPlane;
        EXPECT_EQ(plan.mark, c.mark) << what << " near " << c.nearPlane << " far " << c.farPlane;
        EXPECT_EQ(plan.cullMode, c.cull) << what << " near " << c.nearPlane << " far " << c.farPlane;
        EXPECT_EQ(plan.depthFunc, c.depth) << what << " near " << c.nearPlane << " far " << c.farPlane;
        EXPECT_EQ(plan.mesh, c.mesh) << what << " near " << c.nearPlane << " far " << c.farPlane;
    }
    // The loop ended on a directional light, which would give a quad at any height.
    light->m_Type = kLightPoint;
    EXPECT_EQ(Plan(false, false, 0, 2, 0.3f).mesh, kDeferredLightIcosphere) << "over a quarter of the viewport";
    // Exactly a quarter still takes the coarser mesh: the comparison is strict.
    EXPECT_EQ(Plan(false, false, 0, 2, 0.25f).mesh, kDeferredLightIcosahedron);
}

TEST_F(DeferredLightsTest, StencilStatesReadTheGBufferBitsTheLightCaresAbout)
{
    light->m_Type = kLightPoint;
    // Culling mask all ones: L = 0, the mark compares always, the draw reads bits 7 and 4.
    DeferredLightPlan plan = Plan(false, false);
    EXPECT_EQ(plan.excludedBits, 0);
    EXPECT_EQ(plan.markStencil.frontFunc, 8);
    EXPECT_EQ(plan.markStencil.backFunc, 8);
    EXPECT_EQ(plan.markStencil.writeMask, 0x10);
    // A surface inside the volume hides the back face but not the front one, so bit 4 flips once
    // and stays set. A surface in front of the whole volume hides both, and the two flips cancel.
    // A surface behind the volume hides neither.
    EXPECT_EQ(plan.markStencil.frontZFail, 5) << "hidden faces invert bit 4";
    EXPECT_EQ(plan.markStencil.backZFail, 5);
    EXPECT_EQ(plan.markReference, 0xC0);
    // Traced for a pixel that starts at 0xC0: one inversion makes it 0xD0, masked with 0x90 it
    // equals the reference 0x90, and the light is drawn. Without the mark, 0xC0 masked gives 0x80
    // and the pixel is skipped.
    EXPECT_EQ(plan.drawStencil.readMask, 0x90);
    // Limits the clearing to bit 4, so the bits of the G-buffer pass survive for the next light.
    EXPECT_EQ(plan.drawStencil.writeMask, 0x10);
    EXPECT_EQ(plan.drawStencil.frontFunc, 3);
    EXPECT_EQ(plan.drawStencil.frontPass, 1) << "the marked bit is cleared behind the light";
    EXPECT_EQ(plan.drawReference, 0x90);

    // Bake usage 1: no mark, only pixels with bits 7 and 6 (objects without baked lighting).
    plan = Plan(false, false, 1);
    EXPECT_FALSE(plan.mark);
    // A pixel with bit 7 alone gives 0x80 under this mask, not 0xC0, and is left out.
    EXPECT_EQ(plan.drawStencil.readMask, 0xC0);
    EXPECT_EQ(plan.drawReference, 0xC0);
    EXPECT_EQ(plan.drawStencil.writeMask, 0xFF);
    // Nothing was marked, so there is no bit to clear on passing.
    EXPECT_EQ(plan.drawStencil.frontPass, 0);

    // Excluded layers 3 and 9 of three layers with bits: those layers' bits join the read mask, the
    // mark compares not-equal; a layer without a bit (the fifth excluded one) adds nothing.
    BuildLightLayerStencilBits(layers, (1 << 1) | (1 << 3) | (1 << 5) | (1 << 7) | (1 << 9));
    // Bits go to the four lowest excluded layers, from bit 3 down: layer 1 gets 3, layer 3 gets 2,
    // layer 5 gets 1 and layer 7 gets 0. Layer 9 is the fifth and gets none.
    ASSERT_EQ(layers.bitOfLayer[9], -1);
    // This light leaves out two of the five layers in the table; the bits of layers 1, 5 and 7
    // must not enter its masks.
    light->m_CullingMask = ~((1u << 3) | (1u << 9));
    plan = Plan(false, false);
    // Layer 3 has bit 2, so the excluded bits are 4, the mark reference is 0xC4 and the draw's
    // read mask 0x94.
    EXPECT_EQ(plan.excludedBits, 1 << layers.bitOfLayer[3]);
    EXPECT_EQ(plan.markStencil.frontFunc, 6);
    EXPECT_EQ(plan.markReference, 0xC0 | plan.excludedBits);
    EXPECT_EQ(plan.drawStencil.readMask, 0x90 | plan.excludedBits);
}

TEST_F(DeferredLightsTest, QualityShadowsLowerSoftToHardOrSwitchShadowsOff)
{
    light->m_Type = kLightSpot;
    // Asks for soft shadows, so the quality level alone decides what is left: 2 keeps them, 1
    // lowers them to type 1, and 0 turns them off.
    light->m_Shadows.m_Type = 2;
    const struct
    {
        int quality;
        bool render;
        int type;
    } cases[] = {{2, true, 2}, {1, true, 1}, {0, false, 0}};
    for (const auto& c : cases)
    {
        const DeferredLightPlan plan = Plan(false, false, 0, c.quality);
        EXPECT_EQ(plan.renderShadows, c.render) << "quality " << c.quality;
        EXPECT_EQ(plan.shadowType, c.type) << "quality " << c.quality;
    }
    // hasShadowData is left at its default here. Even at quality 2, a light without shadow data
    // renders no shadows.
    DeferredLightInput noData;
    noData.light = light;
    EXPECT_FALSE(PlanDeferredLight(noData, layers, 2).renderShadows);
}

TEST_F(DeferredLightsTest, ALightWithANonFiniteRangeSpotAngleOrCookieSizeIsSkippedWithOneWarning)
{
    // A default light has to pass first, or the refusals below would prove nothing about the
    // changed field.
    EXPECT_TRUE(IsDeferredLightDrawable(*light));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Pointers to members let one loop try three bad values in each of three fields, nine lights
    // in all.
    float SharedLightData::*fields[] = {&SharedLightData::m_Range, &SharedLightData::m_SpotAngle,
                                        &SharedLightData::m_CookieSize};
    for (float SharedLightData::*field : fields)
    {
        for (float bad : {nan, inf, -inf})
        {
            // A new light each time, so that exactly one field is bad.
            SharedLightData* hostile = TARVO_NEW(SharedLightData, kMemRenderer)();
            hostile->*field = bad;
            // The log-once memory outlives the light, so a message from an earlier round could
            // otherwise keep this one from being logged.
            ClearLogMessageOnceHistory();
            ConsoleCapture console;
            EXPECT_FALSE(IsDeferredLightDrawable(*hostile));
            // The second call must refuse as well, but without a second message.
            EXPECT_FALSE(IsDeferredLightDrawable(*hostile));
            EXPECT_EQ(console.Count("is not a finite number; it is not drawn"), 1u) << console.Text();
            hostile->Release();
        }
    }
}
} // namespace

namespace
{
// A transformed point before the division by w, since the sign of w is itself tested.
struct Projected
{
    float x, y, z, w;
};
Projected Apply(const Matrix4x4f& m, const Vector3f& p)
{
    float out[4];
    // Row times column vector with an implied w of 1, so column 3 adds the translation.
    for (int r = 0; r < 4; ++r)
        out[r] = m.Get(r, 0) * p.x + m.Get(r, 1) * p.y + m.Get(r, 2) * p.z + m.Get(r, 3);
    return Projected{out[0], out[1], out[2], out[3]};
}
} // namespace

TEST_F(DeferredLightsTest, TheWorldToLightMatrixPutsASpotsConeOnTheCookieAsTheForwardPassesDo)
{
    // A spot at (1, 2, 3) looking along world +x, a 60-degree cone, range 8.
    light->m_Type = kLightSpot;
    light->m_Range = 8.0f;
    // The cotangent of half the cone angle: cot 30 degrees, about 1.732. It is set by hand along
    // with the matrices, to match the 60-degree cone.
    light->spotCotangent = 1.0f / std::tan(0.5f * 60.0f * 3.14159265f / 180.0f);
    // The axes after the position are the light's x, y and z in world space; z, the direction it
    // looks in, is world +x.
    light->lightToWorld.SetPositionAndBasis(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.0f, 0.0f, -1.0f),
                                            Vector3f(0.0f, 1.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f));
    // The inverse is a separate field and has to be refreshed whenever lightToWorld changes.
    ASSERT_TRUE(Matrix4x4f::InvertAffineTransform(light->lightToWorld, light->worldToLight));
    Matrix4x4f forward;
    ASSERT_TRUE(CalculateWorldToLightMatrix(*light, forward));
    const Matrix4x4f deferred = DeferredWorldToLightMatrix(*light);
    // In front of the light (q.w < 0 exactly there) the deferred cookie coordinate q.xy / q.w is
    // the forward one, p.xy / p.w + 0.5.
    for (const Vector3f& point : {Vector3f(5.0f, 2.0f, 3.0f), Vector3f(4.0f, 3.0f, 2.5f), Vector3f(8.0f, 0.5f, 4.0f),
                                  Vector3f(1.5f, 2.1f, 2.9f)})
    {
        const Projected f = Apply(forward, point), q = Apply(deferred, point);
        // The sign of w must tell front from back. The division alone cannot, as it would also
        // give coordinates for points behind the light.
        EXPECT_LT(q.w, 0.0f) << point.x << " " << point.y << " " << point.z;
        EXPECT_NEAR(q.x / q.w, f.x / f.w + 0.5f, 1e-5f) << point.x << " " << point.y << " " << point.z;
        EXPECT_NEAR(q.y / q.w, f.y / f.w + 0.5f, 1e-5f) << point.x << " " << point.y << " " << point.z;
    }
    EXPECT_GT(Apply(deferred, Vector3f(-2.0f, 2.0f, 3.0f)).w, 0.0f) << "behind the light";
    // A point light's is its world-to-light matrix; a directional light's maps its cookie size to
    // the unit square about (0.5, 0.5).
    light->m_Type = kLightPoint;
    // Relative to the light this is (-0.5, 2, 2) in world axes, so (-2, 2, -0.5) in the light's
    // own. The matrices set for the spot stay in use for the next two types.
    const Vector3f somewhere(0.5f, 4.0f, 5.0f);
    const Vector3f local = light->worldToLight.MultiplyPoint3(somewhere);
    const Projected point = Apply(DeferredWorldToLightMatrix(*light), somewhere);
    EXPECT_NEAR(point.x, local.x, 1e-5f);
    EXPECT_NEAR(point.z, local.z, 1e-5f);
    light->m_Type = kLightDirectional;
    light->m_CookieSize = 4.0f;
    const Projected sun = Apply(DeferredWorldToLightMatrix(*light), somewhere);
    // With a cookie size of 4, x gives 0.5 - 2/4 = 0 and y gives 0.5 + 2/4 = 1, a corner of the
    // unit square.
    EXPECT_NEAR(sun.x, 0.5f + local.x / 4.0f, 1e-5f);
    EXPECT_NEAR(sun.y, 0.5f + local.y / 4.0f, 1e-5f);
}

TEST_F(DeferredLightsTest, PreparedEntriesAreTheOnScreenLightsInListOrderWithTheMainLightApart)
{
    // Main directional, a spot on screen, one off screen that the groups still count, a point on
    // screen, and a fading point past the drawn groups.
    struct Case
    {
        bool hasMain;
        size_t additional;
    };
    for (const Case& c : {Case{true, 2}, Case{false, 3}})
    {
        ActiveLights lights;
        const bool onScreen[5] = {true, true, false, true, true};
        // The same light is appended five times, so the entries below are told apart by their
        // address in the list and not by their light.
        for (bool on : onScreen)
            lights.Append(*light).onScreen = on;
        lights.counts[kActiveDirectional] = 1;
        // The groups cover the list in order: entry 0 directional, 1 and 2 spots, 3 the point on
        // screen. Entry 4 belongs to the off-screen group and is left out although its flag is
        // true; entry 2 is left out by its flag.
        lights.counts[kActiveSpotOnScreen] = 2;
        lights.counts[kActivePointOnScreen] = 1;
        lights.counts[kActivePointOffScreen] = 1;
        lights.hasMainLight = c.hasMain;
        CullResults results; // no shadow culling: no light gets a shadow preparation
        MinMaxAABB receivers;
        DeferredLightEntries entries;
        PrepareDeferredLights(entries, lights, results, receivers);
        // With a main light, entries 1 and 3 remain; without one, entry 0 joins them and makes
        // three. Stops on failure, because back() needs a non-empty list.
        ASSERT_EQ(entries.additional.size(), c.additional);
        // The entries point into lights.lights, so that list must stay alive and unmoved while
        // they are used.
        EXPECT_EQ(entries.main.active, c.hasMain ? &lights.lights[0] : nullptr);
        EXPECT_EQ(entries.additional.back().active, &lights.lights[3]);
        EXPECT_EQ(entries.additional[c.hasMain ? 0 : 1].active, &lights.lights[1]);
        for (const DeferredLightEntry& entry : entries.additional)
            EXPECT_EQ(entry.shadowJob, nullptr);
        // Releasing also empties the result, so no pointer into the local list is left behind.
        ReleaseDeferredLights(entries);
        EXPECT_TRUE(entries.additional.empty());
        EXPECT_EQ(entries.main.active, nullptr);
    }
}
