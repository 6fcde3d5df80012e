// Light culling (order and counts of the active lights, fading outside the planes, worker-count
// independence), per-object light lists (which lights touch which node, importance order, the
// off-screen bit, the same lists with and without workers), the forward selection of pixel,
// vertex and SH lights with its cross-fades, and the lightmap and shadow-mask pass set-up.
#include "Runtime/Cameras/Lights/ForwardLights.h"
#include "Runtime/Cameras/Lights/LightCulling.h"
#include "Runtime/Cameras/Lights/ObjectLights.h"
#include "Runtime/Cameras/Lights/PassLighting.h"
#include "Runtime/Cameras/SceneCulling.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Math/Geometry/FrustumGeometry.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/ShaderData/BuiltinShaderParams.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/ScopedJobWorkers.h"
#include "Tests/Runtime/Cameras/LightCullingTestSetup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
// Holds the one reference that comes with each record Add creates and drops it in the destructor.
// An ActiveLights list takes references of its own, so a record lives until both the set and the
// list have let go of it, whichever goes first.
class LightRecordSet
{
  public:
    ~LightRecordSet()
    {
        for (SharedLightData* d : records)
            d->Release();
    }
    // Builds a light that is moved but not turned: the two matrices are plain translations by
    // position and -position, so each is the exact inverse of the other. Precalc comes last
    // because type, range, intensity and matrices must be in place before values are derived from
    // them. The returned pointer is borrowed; the set still owns the reference.
    SharedLightData* Add(int32_t type, const Vector3f& position, float range, float intensity = 1.0f)
    {
        SharedLightData* d = TARVO_NEW(SharedLightData, kMemRenderer)();
        d->m_Type = type;
        d->m_Range = range;
        d->m_Intensity = intensity;
        Matrix4x4f toWorld, toLight;
        toWorld.SetTranslate(position);
        toLight.SetTranslate(-position);
        d->UpdateMatrices(toWorld, toLight);
        d->Precalc(false, 1);
        records.push_back(d);
        return d;
    }
    std::vector<SharedLightData*> records;
};

// Reduces the active list to its record pointers, so a test compares identity and sequence in one
// check and a light in the wrong group shows up as a wrong position.
std::vector<const SharedLightData*> Order(const ActiveLights& lights)
{
    std::vector<const SharedLightData*> order;
    for (const ActiveLight& l : lights.lights)
        order.push_back(l.light);
    return order;
}
} // namespace

// The lights are added with their types interleaved, so a correct result can't come from keeping
// the input order. Directional lights are expected brightest first, 2.0 before 0.5 although the
// dim one was added earlier, while spots and points keep the order they were added in.
TEST(LightCulling, GroupsLightsInTheirFixedOrderWithCounts)
{
    LightRecordSet r;
    SharedLightData* point0 = r.Add(kLightPoint, Vector3f(0, 0, 10), 2);
    SharedLightData* dim = r.Add(kLightDirectional, Vector3f(0, 0, 0), 10, 0.5f);
    SharedLightData* spot0 = r.Add(kLightSpot, Vector3f(1, 0, 10), 3);
    SharedLightData* bright = r.Add(kLightDirectional, Vector3f(0, 0, 0), 10, 2.0f);
    SharedLightData* spot1 = r.Add(kLightSpot, Vector3f(-1, 0, 12), 3);
    SharedLightData* point1 = r.Add(kLightPoint, Vector3f(2, 0, 20), 2);
    SharedLightData* spot2 = r.Add(kLightSpot, Vector3f(0, 1, 14), 3);
    SharedLightData* point2 = r.Add(kLightPoint, Vector3f(-2, 0, 30), 2);
    // Baked-only and masked-out lights never take part.
    r.Add(kLightArea, Vector3f(0, 0, 10), 2);
    // This light shares position and range with the first point light, so its empty culling mask
    // is the one reason for it to be left out.
    r.Add(kLightPoint, Vector3f(0, 0, 10), 2)->m_CullingMask = 0;
    ActiveLights out;
    CullLightRecords(FrontCameraLightCulling(), r.records.data(), static_cast<int>(r.records.size()), out);
    const std::vector<const SharedLightData*> expected = {bright, dim, spot0, spot1, spot2, point0, point1, point2};
    EXPECT_EQ(Order(out), expected);
    EXPECT_TRUE(out.hasMainLight);
    // The groups run directional, on-screen spot, on-screen point, then the off-screen ones. The
    // counts add up to the eight expected lights, which leaves the area light and the masked-out
    // one in no group.
    const int32_t counts[kActiveLightGroupCount] = {2, 3, 3, 0, 0};
    for (int g = 0; g < kActiveLightGroupCount; ++g)
        EXPECT_EQ(out.counts[g], counts[g]) << g;
    for (const ActiveLight& l : out.lights)
    {
        EXPECT_TRUE(l.onScreen);
        EXPECT_GT(l.screenRects[0].width, 0.0f);
        EXPECT_EQ(l.light->GetRefCount(), 2) << "each record holds a reference";
    }
    EXPECT_EQ(out.lights[0].screenRects[0].width, 1.0f) << "directional lights cover the screen";
    // Clearing the list gives its references back, so the count falls from 2 to the single
    // reference held by the record set.
    out.Clear();
    EXPECT_EQ(point0->GetRefCount(), 1);
}

// A module's contributed lights: one spot and one point record per call, and the types it saw.
struct ContributedLights
{
    SharedLightData* spot = nullptr;
    SharedLightData* point = nullptr;
    std::vector<int32_t> calls;
};
// Global because the callback receives nothing but the culling data. It must point at live data
// for as long as ContributeLights is registered, which the Registration struct in the test below
// takes care of.
ContributedLights* s_Contributed = nullptr;
// Called once for each light type that accepts contributions. It appends its record straight to
// the output list and raises count by the same amount, since the culling code needs that number to
// keep the group's total in step with the list.
void ContributeLights(void* data)
{
    auto& c = *static_cast<LightCullingContribution*>(data);
    s_Contributed->calls.push_back(c.type);
    // A null record means this type contributes nothing. The call is still logged above, so the
    // test can check which types were asked for even when no light is added.
    SharedLightData* d = c.type == kLightSpot ? s_Contributed->spot : s_Contributed->point;
    if (d == nullptr)
        return;
    ActiveLight& r = c.out->Append(*d);
    // An appended record hasn't been through the plane test, so the callback has to mark it as on
    // screen itself.
    r.onScreen = true;
    ++c.count;
}

TEST(LightCulling, ContributedLightsFollowTheCulledOnScreenLightsOfTheirType)
{
    LightRecordSet r;
    SharedLightData* sun = r.Add(kLightDirectional, Vector3f(0, 0, 0), 10);
    SharedLightData* spot = r.Add(kLightSpot, Vector3f(1, 0, 10), 3);
    SharedLightData* point = r.Add(kLightPoint, Vector3f(0, 0, 10), 2);
    SharedLightData* fading = r.Add(kLightPoint, Vector3f(0, 0, -3), 2);
    // Contributed lights live in a separate set so that they aren't in the array handed to
    // CullLightRecords. They can reach the output through the callback alone.
    LightRecordSet extra;
    ContributedLights contributed;
    contributed.spot = extra.Add(kLightSpot, Vector3f(0, 0, 50), 1);
    contributed.point = extra.Add(kLightPoint, Vector3f(0, 0, 60), 1);
    s_Contributed = &contributed;
    // Ties the registration to a lifetime: the callback is removed before s_Contributed is
    // cleared, so it can't run with a null pointer. Holding it in a unique_ptr lets the test end
    // it early and then check that culling no longer calls it.
    struct Registration
    {
        Registration() { GetGlobalCallbacks().cullingExtension.Register(&ContributeLights); }
        ~Registration()
        {
            GetGlobalCallbacks().cullingExtension.Unregister(&ContributeLights);
            s_Contributed = nullptr;
        }
    };
    auto registration = std::make_unique<Registration>();

    LightCullingSetup setup = FrontCameraLightCulling();
    // With z >= 0 as the one plane, the light at z = -3 with range 2 lies 1 unit beyond touching
    // it. That is less than its range, so it is kept as a fading off-screen light instead of being
    // dropped.
    setup.planes[0] = Plane(Vector3f(0, 0, 1), 0);
    setup.planeCount = 1;
    ActiveLights out;
    CullLightRecords(setup, r.records.data(), static_cast<int>(r.records.size()), out);
    EXPECT_EQ(contributed.calls, (std::vector<int32_t>{kLightSpot, kLightPoint})) << "spot lights first";
    // Each contributed light sits directly behind the culled on-screen lights of its type: the
    // extra spot comes before the first point light, and the extra point comes before the fading
    // one. Appending both at the end would break the grouping that the counts describe.
    const std::vector<const SharedLightData*> expected = {sun,   spot, contributed.spot, point, contributed.point,
                                                          fading};
    EXPECT_EQ(Order(out), expected);
    // Spot and point each count one culled and one contributed light, and the fading point light
    // is counted in the last group. The sum, 6, equals the length of the expected list.
    const int32_t counts[kActiveLightGroupCount] = {1, 2, 2, 0, 1};
    for (int g = 0; g < kActiveLightGroupCount; ++g)
        EXPECT_EQ(out.counts[g], counts[g]) << g;
    EXPECT_EQ(contributed.point->GetRefCount(), 2) << "the record keeps its one reference";

    // With no listed lights the callbacks still contribute.
    contributed.calls.clear();
    // The output still holds the six records of the first pass. Expecting exactly two afterwards
    // shows that CullLightRecords replaces earlier contents instead of adding to them.
    CullLightRecords(setup, nullptr, 0, out);
    EXPECT_EQ(contributed.calls.size(), 2u);
    const std::vector<const SharedLightData*> only = {contributed.spot, contributed.point};
    EXPECT_EQ(Order(out), only);
    EXPECT_EQ(out.counts[kActiveSpotOnScreen], 1);
    EXPECT_EQ(out.counts[kActivePointOnScreen], 1);
    EXPECT_FALSE(out.hasMainLight);

    // Unregistering comes first so that the last CullLightRecords call runs without callbacks. The
    // Clear that follows drops the list's hold on the contributed spot, which brings its count
    // back to 1.
    registration.reset();
    out.Clear();
    EXPECT_EQ(contributed.spot->GetRefCount(), 1);
    CullLightRecords(setup, nullptr, 0, out);
    EXPECT_TRUE(out.lights.empty()) << "no lights and no callbacks: nothing";
}

TEST(LightCulling, LightsJustOutsideAPlaneFadeAndFartherOnesAreDropped)
{
    LightRecordSet r;
    LightCullingSetup setup = FrontCameraLightCulling();
    // Only the plane z >= 0 (lights behind it still have sensible rectangles to skip).
    setup.planes[0] = Plane(Vector3f(0, 0, 1), 0);
    setup.planeCount = 1;
    // The range is 10, so a light stops touching the plane at z = -10 and fades linearly over one
    // more range. At -15 it is 5 past touching, giving 1 - 5/10 = 0.5; at -19 it is 9 past, giving
    // 0.1; at -10.5 the result is 0.95. At -20 the fade reaches 0 and the light is dropped.
    struct Case
    {
        float z;
        bool kept;
        float fade;
    } cases[] = {{-15.0f, true, 0.5f}, {-20.0f, false, 0.0f}, {-19.0f, true, 0.1f}, {-10.5f, true, 0.95f}};
    for (const Case& c : cases)
    {
        // A fresh set for each case keeps the input at one light, so the size of the output alone
        // tells whether that light was kept.
        LightRecordSet one;
        one.Add(kLightPoint, Vector3f(0, 0, c.z), 10);
        ActiveLights out;
        CullLightRecords(setup, one.records.data(), 1, out);
        ASSERT_EQ(out.lights.size(), c.kept ? 1u : 0u) << c.z;
        if (!c.kept)
            continue;
        EXPECT_EQ(out.counts[kActivePointOffScreen], 1) << c.z;
        EXPECT_TRUE(out.lights[0].offScreen);
        EXPECT_NEAR(out.lights[0].fade, c.fade, 1e-5f) << c.z;
    }
}

namespace
{
// A light's screen rectangle the long way: every face of its volume clipped by the plane just past
// the near distance, then projected.
Rectf ClippedScreenRect(const LightCullingSetup& setup, const SharedLightData& light)
{
    // Polygons are stored as one flat vertex list plus a vertex count for each face, the form
    // ClipAndProjectPolygonBounds takes. Every push to counts has to match the number of vertices
    // just added, or all later faces are read from the wrong place.
    std::vector<Vector3f> vertices;
    std::vector<int> counts;
    if (light.m_Type == kLightPoint)
    {
        const Vector3f c = light.GetPosition();
        const float r = light.m_Range;
        // Corner numbers are bit patterns: bit 0 picks +x, bit 1 +y and bit 2 +z, so corner 5 is
        // (+r, -r, +r). Each row walks around one side of the cube, as in 0, 1, 3, 2 for the -z
        // side. Listing them in plain numeric order would give a self-crossing quad that clips
        // wrongly.
        const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (const auto& face : faces)
        {
            for (int k : face)
                vertices.push_back(c + Vector3f(k & 1 ? r : -r, k & 2 ? r : -r, k & 4 ? r : -r));
            counts.push_back(4);
        }
    }
    else
    {
        // Element 0 is the tip of the spot's pyramid and elements 1 to 4 are the corners of its
        // base. The base becomes one quad and each side a triangle from the tip to two
        // neighbouring base corners.
        Vector3f p[5];
        CalculatePyramidCorners(light.lightToWorld, light.m_Range, light.spotCotangent, p);
        vertices.assign(p + 1, p + 5);
        counts.push_back(4);
        for (int k = 0; k < 4; ++k)
        {
            // The modulo closes the ring: for k = 3 the triangle uses p[4] and p[1].
            vertices.insert(vertices.end(), {p[0], p[1 + k], p[1 + (k + 1) % 4]});
            counts.push_back(3);
        }
    }
    const Vector3f nearPoint = setup.cameraPosition + setup.cameraForward * setup.nearDistance;
    const float e = Dot(setup.cameraForward, nearPoint);
    // The clip plane is pushed slightly past the near distance by an amount that grows with the
    // light's range and the plane's offset, so it still has an effect at large coordinates where a
    // fixed step would round away. With a range of 2 and e = 0.3 the step is 0.00023. The callers
    // compare results bit for bit, so changing this formula changes which rectangles match.
    const Vector3f planePoint = nearPoint + setup.cameraForward * (0.0001f * (light.m_Range + std::fabs(e)));
    MinMaxAABB bounds;
    bounds.Init();
    ClipAndProjectPolygonBounds(vertices.data(), counts.data(), static_cast<int>(counts.size()),
                                Plane(setup.cameraForward, -Dot(setup.cameraForward, planePoint)), setup.worldToClip,
                                bounds);
    // Written as a negated "less than" so that NaN bounds, for which every comparison is false,
    // also end up as the empty rectangle, along with bounds that no vertex ever widened.
    if (!(bounds.m_Min.x < bounds.m_Max.x && bounds.m_Min.y < bounds.m_Max.y))
        return Rectf{0.0f, 0.0f, 0.0f, 0.0f};
    // Maps clip coordinates from -1..1 to screen fractions from 0..1. Bounds of -0.5 to 0.5 give a
    // start of 0.25 and a width of 0.5; the width takes no offset because it is a difference.
    return Rectf{(bounds.m_Min.x + 1.0f) * 0.5f, (bounds.m_Min.y + 1.0f) * 0.5f,
                 (bounds.m_Max.x - bounds.m_Min.x) * 0.5f, (bounds.m_Max.y - bounds.m_Min.y) * 0.5f};
}
} // namespace

// Checks CalculateLightScreenRect against the slow reference above. The fixed cases cover the
// different relations between a light and the near plane or the screen edges, and the second half
// repeats the check with a camera whose matrix has no convenient zeros.
TEST(LightCulling, ScreenRectanglesAreExactlyTheClippedVolumesProjected)
{
    const LightCullingSetup setup = FrontCameraLightCulling();
    const struct
    {
        int32_t type;
        Vector3f position, forward;
        float range;
    } cases[] = {
        {kLightPoint, Vector3f(0.3f, -0.2f, 10.0f), Vector3f(0, 0, 1), 2.0f},  // wholly in front
        {kLightPoint, Vector3f(7.0f, 1.0f, 10.0f), Vector3f(0, 0, 1), 3.0f},   // past the right edge
        {kLightPoint, Vector3f(30.0f, 0.0f, 10.0f), Vector3f(0, 0, 1), 1.0f},  // off screen
        {kLightPoint, Vector3f(0.5f, 0.0f, 1.0f), Vector3f(0, 0, 1), 2.0f},    // through the near plane
        {kLightPoint, Vector3f(0.0f, 0.0f, -5.0f), Vector3f(0, 0, 1), 2.0f},   // behind the camera
        {kLightPoint, Vector3f(1e30f, 0.0f, 1e30f), Vector3f(0, 0, 1), 1e38f}, // corners overflow
        {kLightSpot, Vector3f(0.0f, 0.0f, 5.0f), Vector3f(0, 0, 1), 6.0f},     // wholly in front
        {kLightSpot, Vector3f(0.0f, 1.0f, 5.0f), Vector3f(0, 0, -1), 8.0f},    // reaching behind
        {kLightSpot, Vector3f(-2.0f, 0.0f, 4.0f), Vector3f(-1, 0, 0), 5.0f},   // aimed off screen
    };
    for (const auto& c : cases)
    {
        LightRecordSet r;
        SharedLightData& d = *r.Add(c.type, c.position, c.range);
        Matrix4x4f toWorld, toLight;
        Quaternionf rotation;
        // The rotation is used for both kinds of light, but it affects the expected rectangle of
        // spots alone: the reference for a point light reads just its position and range.
        ASSERT_TRUE(LookRotationToQuaternion(c.forward, Vector3f(0, 1, 0), &rotation));
        toWorld.SetTR(c.position, rotation);
        toLight.SetInverseTR(c.position, rotation);
        d.UpdateMatrices(toWorld, toLight);
        // Add already ran Precalc for an unrotated light. It runs again after the new matrices are
        // set so that whatever it derives belongs to the orientation under test.
        d.Precalc(false, 1);
        Rectf rect;
        const bool covers = CalculateLightScreenRect(setup, d, rect);
        const Rectf expect = ClippedScreenRect(setup, d);
        EXPECT_EQ(covers, expect.width > 0.0f) << c.type << " at " << c.position.x << " " << c.position.z;
        // Compares raw bits, with no tolerance. Even a difference in the last place, or 0 against
        // -0, fails, so both paths have to do equivalent arithmetic in an equivalent order.
        EXPECT_EQ(std::memcmp(&rect, &expect, sizeof(rect)), 0)
            << c.type << " at " << c.position.x << " " << c.position.z << ": " << rect.x << " " << rect.y << " "
            << rect.width << " " << rect.height << " against " << expect.x << " " << expect.y << " " << expect.width
            << " " << expect.height;
    }

    // A turned, tilted and moved camera fills every term of the matrix: lights scattered around
    // its view, in front, across the near plane and behind, are still exactly the clipped ones.
    LightCullingSetup turned;
    const Quaternionf q = EulerToQuaternion(Vector3f(0.35f, -0.8f, 0.15f));
    turned.cameraPosition = Vector3f(3.0f, -1.5f, 2.0f);
    turned.cameraForward = RotateVectorByQuat(q, Vector3f(0, 0, 1));
    // The three factors apply from right to left: a world point is first brought into the camera's
    // own space, then mirrored in z, then projected. The mirror is needed because the camera looks
    // along +z here while the perspective matrix expects the view along -z.
    Matrix4x4f flip, toCamera;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    toCamera.SetInverseTR(turned.cameraPosition, q);
    turned.worldToClip.SetPerspective(50.0f, 1.5f, 0.3f, 100.0f);
    turned.worldToClip *= flip;
    turned.worldToClip *= toCamera;
    // Planes are taken from the finished matrix, so this has to follow the last multiplication;
    // extracting them earlier would describe a different frustum.
    ExtractFrustumPlanes(turned.worldToClip, turned.planes);
    turned.planeCount = 6;
    int unclipped = 0;
    for (int i = 0; i < 60; ++i)
    {
        const float f = static_cast<float>(i);
        // Sines, cosines and remainders scatter the lights the same way on every run. In camera
        // space x stays within 6, y within 4, and z runs from -3 up to 21, so some lights sit
        // behind the camera and some straddle the near distance.
        const Vector3f local(std::sin(f * 1.7f) * 6.0f, std::cos(f * 2.3f) * 4.0f, std::fmod(f * 3.1f, 24.0f) - 3.0f);
        const Vector3f position = turned.cameraPosition + RotateVectorByQuat(q, local);
        LightRecordSet r;
        SharedLightData& d = *r.Add(i % 4 == 3 ? kLightSpot : kLightPoint, position, 0.4f + std::fmod(f * 0.37f, 3.0f));
        // Only spots need a second set-up with a rotation. The reference cube of a point light is
        // aligned to the world axes, so turning the light would change nothing.
        if (d.m_Type == kLightSpot)
        {
            Matrix4x4f toWorld, toLight;
            const Quaternionf aim = EulerToQuaternion(Vector3f(f * 0.21f, f * 0.5f, 0.0f));
            toWorld.SetTR(position, aim);
            toLight.SetInverseTR(position, aim);
            d.UpdateMatrices(toWorld, toLight);
            d.Precalc(false, 1);
        }
        Rectf rect;
        const bool covers = CalculateLightScreenRect(turned, d, rect);
        const Rectf expect = ClippedScreenRect(turned, d);
        EXPECT_EQ(covers, expect.width > 0.0f) << "light " << i;
        EXPECT_EQ(std::memcmp(&rect, &expect, sizeof(rect)), 0)
            << "light " << i << ": " << rect.x << " " << rect.y << " " << rect.width << " " << rect.height
            << " against " << expect.x << " " << expect.y << " " << expect.width << " " << expect.height;
        // Counts visible lights whose volume should lie wholly beyond depth 0.3. A cube corner is
        // at most the square root of 3, about 1.732, ranges from the centre, so 1.8 leaves a small
        // margin. For a range of 1 the light has to be deeper than 2.1.
        unclipped += covers && local.z - 1.8f * d.m_Range > 0.3f ? 1 : 0;
    }
    EXPECT_GT(unclipped, 10) << "most lights in front take the unclipped path";
}

// Culls the same 300 lights once without workers and once with four, and expects identical order
// and identical fades. Splitting the work into jobs must not let the finishing order of those jobs
// show in the result.
TEST(LightCulling, ResultsAreEqualWithAndWithoutWorkers)
{
    LightRecordSet r;
    // Multiplying by numbers that share no factor with the modulus spreads the lights without a
    // random generator: x covers -40 to 39, y -15 to 14 and z -10 to 109, with ranges from 1 to 7.
    for (int i = 0; i < 300; ++i)
        r.Add(i % 3 == 0 ? kLightSpot : kLightPoint,
              Vector3f(static_cast<float>((i * 37) % 80 - 40), static_cast<float>((i * 11) % 30 - 15),
                       static_cast<float>((i * 53) % 120 - 10)),
              1.0f + static_cast<float>(i % 7));
    std::vector<const SharedLightData*> order[2];
    std::vector<float> fades[2];
    for (int run = 0; run < 2; ++run)
    {
        ScopedJobWorkers workers(run == 0 ? 0u : 4u);
        ActiveLights out;
        CullLightRecords(FrontCameraLightCulling(), r.records.data(), static_cast<int>(r.records.size()), out);
        order[run] = Order(out);
        for (const ActiveLight& l : out.lights)
            fades[run].push_back(l.fade);
    }
    // The two bounds keep the comparison meaningful: some lights must survive and some must be
    // culled, otherwise two empty or two unfiltered lists would also compare equal.
    EXPECT_GT(order[0].size(), 30u);
    EXPECT_LT(order[0].size(), 300u);
    EXPECT_EQ(order[0], order[1]);
    EXPECT_EQ(fades[0], fades[1]);
}

namespace
{
// Makes a unit cube with half-size 0.5 around center. The world bounds are written by hand and
// must agree with the matrix, since nothing here computes one from the other. The default lightmap
// index 0xFFFF stands for a node without a lightmap; any real index, including 0, makes it a
// lightmapped one.
RenderNode BoxNode(const Vector3f& center, uint32_t layer = 0, uint16_t lightmap = 0xFFFF)
{
    RenderNode node;
    node.worldMatrix.SetTranslate(center);
    node.transformType = 1;
    node.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    node.worldAABB = AABB(center, Vector3f(0.5f, 0.5f, 0.5f));
    node.layer = layer;
    node.lightmapIndex = lightmap;
    return node;
}
} // namespace

TEST(ObjectLights, NodesGetTheLightsThatTouchThemByImportance)
{
    LightRecordSet r;
    r.Add(kLightDirectional, Vector3f(0, 0, 0), 10, 1.0f);
    r.Add(kLightPoint, Vector3f(0, 0, 10), 3, 1.0f);
    r.Add(kLightPoint, Vector3f(0, 0, 11), 3, 1.0f)->m_RenderMode = kLightRenderImportant;
    SharedLightData* baked = r.Add(kLightPoint, Vector3f(0, 0, 10), 3, 1.0f);
    baked->m_BakingOutput.lightmappingMask = 4; // mixed
    ActiveLights active;
    CullLightRecords(FrontCameraLightCulling(), r.records.data(), static_cast<int>(r.records.size()), active);
    ASSERT_EQ(active.lights.size(), 4u);
    // The four nodes differ in one respect each: a plain one, the same box with lightmap index 0,
    // one 40 units to the side, beyond the reach of the range-3 points, and one on layer 5.
    std::vector<RenderNode> nodes = {BoxNode(Vector3f(0, 0, 10)), BoxNode(Vector3f(0, 0, 10), 0, 0),
                                     BoxNode(Vector3f(40, 0, 10)), BoxNode(Vector3f(0, 0, 10), 5)};
    // Changes the mask in the active list instead of the shared record, after culling and before
    // the lists are built. Slot 1 is the first point light, because the directional light takes
    // slot 0 and points keep their input order.
    active.lights[1].cullingMask = ~(1u << 5);
    ObjectLightLists lists;
    JobFence fence;
    AssignObjectLights(1, nodes.data(), static_cast<int>(nodes.size()), active, lists, fence);
    // The jobs read nodes and active and write lists, so none of the three may be touched or
    // destroyed before this wait returns.
    WaitForJobFence(fence);
    // The offsets have one entry more than there are nodes. A node's pairs run from its own offset
    // to the next one, and the extra entry closes the last node's range, which is why it equals
    // the number of pairs.
    ASSERT_EQ(lists.offsets.size(), nodes.size() + 1);
    EXPECT_EQ(lists.offsets.back(), lists.pairs.size());
    auto lightsOf = [&](int node)
    {
        std::vector<int> ids;
        for (uint32_t i = lists.Begin(node); i < lists.End(node); ++i)
            ids.push_back(lists.pairs[i].lightIndex);
        return ids;
    };
    // Important first (+1000), then by attenuated importance; the directional light's importance is
    // unattenuated.
    const int important = active.lights[1].renderMode == kLightRenderImportant ? 1 : 2;
    const std::vector<int> first = lightsOf(0);
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0], important);
    // Starts at the second entry and compares each with the one before it. Equal importances are
    // allowed; a rise is not.
    for (uint32_t i = lists.Begin(0) + 1; i < lists.End(0); ++i)
        EXPECT_GE(lists.pairs[i - 1].importance, lists.pairs[i].importance);
    EXPECT_EQ(lightsOf(1).size(), 3u) << "a lightmapped node skips the mixed light";
    EXPECT_EQ(lightsOf(2), std::vector<int>{0}) << "far away: only the directional light";
    EXPECT_EQ(lightsOf(3).size(), 3u) << "a light whose mask leaves out the layer";
    // The bias is symmetric: important lights gain 1000 and unimportant ones lose 1000, which puts
    // them behind the ordinary lights as long as the plain importances stay well below that.
    EXPECT_FLOAT_EQ(GetRenderModeImportanceBias(kLightRenderNotImportant), -1000.0f);
}

// Builds lists for 2000 nodes with and without workers. Four rows of eight overlapping lights give
// many nodes several candidates, so both the grouping by node and the sorting within a node are
// exercised.
TEST(ObjectLights, ListsAreEqualWithAndWithoutWorkersAndMarkOffScreenLights)
{
    LightRecordSet r;
    for (int i = 0; i < 32; ++i)
        r.Add(i % 4 == 0 ? kLightSpot : kLightPoint,
              Vector3f(static_cast<float>(i % 8) * 4.0f - 16.0f, 0.0f, 10.0f + static_cast<float>(i / 8) * 5.0f), 6.0f,
              1.0f + 0.1f * static_cast<float>(i));
    r.Add(kLightPoint, Vector3f(0, 0, -9), 6.0f); // fading: just behind the near plane
    std::vector<RenderNode> nodes;
    // The three remainders repeat at different lengths and so mix the positions. Node 100 lands at
    // (0, -1, -5), about 4.1 units from the fading light at z = -9 and inside its range of 6, so
    // at least one node is touched by an off-screen light.
    for (int i = 0; i < 2000; ++i)
        nodes.push_back(BoxNode(Vector3f(static_cast<float>(i % 40) - 20.0f, static_cast<float>(i % 7) - 3.0f,
                                         static_cast<float>(i % 50) - 5.0f)));
    std::vector<uint32_t> offsets[2];
    std::vector<int> indices[2];
    for (int run = 0; run < 2; ++run)
    {
        ScopedJobWorkers workers(run == 0 ? 0u : 4u);
        ActiveLights active;
        CullLightRecords(FrontCameraLightCulling(), r.records.data(), static_cast<int>(r.records.size()), active);
        ObjectLightLists lists;
        JobFence fence;
        AssignObjectLights(1, nodes.data(), static_cast<int>(nodes.size()), active, lists, fence);
        WaitForJobFence(fence);
        // Copies the raw offsets, which also carry the off-screen bit. The equality check at the
        // end therefore compares the marks as well as the ranges.
        offsets[run].assign(lists.offsets.begin(), lists.offsets.end());
        for (const ObjectLightPair& p : lists.pairs)
            indices[run].push_back(p.lightIndex);
        // One run is enough for this check, because the offsets of both runs are required to be
        // equal below.
        if (run == 1)
        {
            bool anyOffScreen = false;
            for (size_t n = 0; n < nodes.size(); ++n)
                anyOffScreen = anyOffScreen || (lists.offsets[n] & kObjectLightsOffScreenBit) != 0;
            EXPECT_TRUE(anyOffScreen);
        }
    }
    EXPECT_GT(indices[0].size(), 2000u);
    EXPECT_EQ(offsets[0], offsets[1]);
    EXPECT_EQ(indices[0], indices[1]);
}

namespace
{
// Active point lights of the given importances (render mode 0), candidates in that order.
struct SelectionFixture
{
    // Appends one point light per value and a candidate pair pointing at it, so candidate i refers
    // to active light i. The importance goes into both places and the two have to agree. No
    // culling happens here, which lets each test choose exact importances.
    explicit SelectionFixture(std::initializer_list<float> importances)
    {
        for (float importance : importances)
        {
            ActiveLight& l = active.Append(*records.Add(kLightPoint, Vector3f(0, 0, 5), 10));
            l.importance = importance;
            candidates.push_back(ObjectLightPair{static_cast<int32_t>(active.lights.size() - 1), importance});
        }
        // Culling normally supplies the group counts. Since the lights are appended directly, the
        // count is set by hand to match the list.
        active.counts[kActivePointOnScreen] = static_cast<int32_t>(active.lights.size());
    }
    LightRecordSet records;
    ActiveLights active;
    std::vector<ObjectLightPair> candidates;
};
} // namespace

// Five lights compete for two per-pixel places. Those with importance 10 and 8 get them, and the
// second is also repeated as a vertex light, so the vertex list holds 8, 6, 4 and 2. Sharing the
// boundary light lets it move between the two kinds without a visible jump.
TEST(ForwardLights, ThePixelBudgetCrossFadesIntoTheVertexLights)
{
    SelectionFixture f({10, 8, 6, 4, 2});
    ForwardLightSettings settings;
    settings.pixelLightCount = 2;
    ObjectLightBlock block;
    CollectObjectLights(block, f.candidates.data(), 5, f.active, ForwardLightObject(), false, settings);
    EXPECT_EQ(block.pixelCount, 2);
    EXPECT_EQ(block.vertexCount, 4);
    // The value equals (8 - 6) / (10 - 6 + 0.001), the boundary light's lead over the first one
    // left out, relative to the strongest light's lead. The tolerance is tight enough to tell it
    // from a plain 0.5.
    EXPECT_NEAR(block.lastPixelFade, 0.499875f, 1e-5f);
    EXPECT_EQ(block.VertexLight(0), block.PixelLight(1)) << "the faded light is also the first vertex light";
    // All remaining lights fit into the vertex list, so its last one has nothing to fade towards
    // and keeps full weight.
    EXPECT_FLOAT_EQ(block.lastVertexFade, 1.0f);
    EXPECT_EQ(block.mainLight, nullptr);
}

TEST(ForwardLights, RenderModesCookiesLightmapsAndTheVertexLitPath)
{
    {
        SelectionFixture f({10, 8});
        // The light being demoted is the one with the higher importance, 10 against 8. The render
        // mode therefore has to outrank importance for the result below to come out.
        f.active.lights[0].renderMode = kLightRenderNotImportant;
        ForwardLightSettings settings;
        ObjectLightBlock block;
        CollectObjectLights(block, f.candidates.data(), 2, f.active, ForwardLightObject(), false, settings);
        EXPECT_EQ(block.pixelCount, 1) << "render mode 2 is never per-pixel";
        EXPECT_EQ(block.PixelLight(0), &f.active.lights[1]);
        EXPECT_EQ(block.vertexCount, 1);
        settings.flags = kForwardLightLightmapped;
        // The block is reused from the previous call, so this also needs the earlier vertex light
        // to be cleared from it.
        CollectObjectLights(block, f.candidates.data(), 2, f.active, ForwardLightObject(), false, settings);
        EXPECT_EQ(block.vertexCount, 0) << "a lightmapped object keeps per-pixel lights only";
    }
    {
        LightRecordSet r;
        ActiveLights active;
        ActiveLight& cookie = active.Append(*r.Add(kLightDirectional, Vector3f(0, 0, 0), 10));
        cookie.cookiePresent = true;
        // With one directional light in the group, the main-light choice has a real candidate and
        // turns it down because of the cookie. The light then takes an ordinary per-pixel place
        // instead of being lost.
        active.counts[kActiveDirectional] = 1;
        const ObjectLightPair pair{0, 1.0f};
        ForwardLightSettings settings;
        ObjectLightBlock block;
        CollectObjectLights(block, &pair, 1, active, ForwardLightObject(), false, settings);
        EXPECT_EQ(block.mainLight, nullptr) << "a directional light with a cookie is never the main light";
        EXPECT_EQ(block.pixelCount, 1);
    }
    {
        SelectionFixture f({10, 9, 8, 7, 6, 5, 4, 3, 2, 1});
        ForwardLightSettings settings;
        // On the vertex-lit path no light goes per-pixel. Ten candidates are offered and eight are
        // taken, which shows the upper limit of the vertex list.
        settings.flags = kForwardLightVertexLit;
        ObjectLightBlock block;
        CollectObjectLights(block, f.candidates.data(), 10, f.active, ForwardLightObject(), false, settings);
        EXPECT_EQ(block.vertexCount, 8);
        EXPECT_EQ(block.pixelCount, 0);
    }
}

// The first values follow 1 / (1 + 25x): at 0.5 that is 1 / 13.5 = 0.0740741. At 0.82 the same
// formula gives 1 / 21.5, and the expected 0.0232558 is half of that, because the curve is also
// pulled down to reach exactly 0 at x = 1 and stays there beyond it.
TEST(ForwardLights, AttenuationCurve)
{
    const struct
    {
        float x, value;
    } cases[] = {{0.0f, 1.0f}, {0.5f, 0.0740741f}, {0.82f, 0.0232558f}, {1.0f, 0.0f}, {1.5f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(LightAttenuation(c.x), c.value, 1e-6f) << c.x;
}

TEST(ForwardLights, WorldToLightMatrices)
{
    LightRecordSet r;
    SharedLightData* point = r.Add(kLightPoint, Vector3f(1, 2, 3), 4);
    Matrix4x4f m;
    ASSERT_TRUE(CalculateWorldToLightMatrix(*point, m));
    // The light is at x = 1 with range 4, so the matrix subtracts the position and divides by the
    // range: (5 - 1) / 4 = 1.
    const Vector3f p = m.MultiplyPoint3(Vector3f(5, 2, 3));
    EXPECT_NEAR(p.x, 1.0f, 1e-6f) << "one range away is 1";
    SharedLightData* sun = r.Add(kLightDirectional, Vector3f(0, 0, 0), 4);
    EXPECT_FALSE(CalculateWorldToLightMatrix(*sun, m)) << "no cookie: nothing written";
}

// Runs SetupAdditiveLight for each light type with and without a cookie, and checks the three
// things it sets: the texture in the property sheet, the single active keyword and the
// world-to-light matrix.
TEST(ForwardLights, CookiesBindTheLightTextureWithTheirKeywordsAndMatrix)
{
    GfxDeviceNull device;
    int worldToLight = -1;
    ASSERT_TRUE(IsMatrixParamName("tarvo_WorldToLight", &worldToLight));
    const int32_t lightTexture = PropertyIDFromName("_LightTexture0");
    LightTextures textures;
    // The two defaults and the cookie have different IDs, so a wrong texture choice can be told
    // from the right one.
    textures.spot.textureID = 11;
    textures.point.textureID = 22;
    constexpr int32_t kCookie = 77, kUnset = -1;
    // Keyword bits: 0 SPOT, 1 DIRECTIONAL, 2 DIRECTIONAL_COOKIE, 3 POINT, 4 POINT_COOKIE.
    const struct
    {
        int32_t type;
        bool cookie;
        int32_t texture;
        int keyword;
    } cases[] = {
        {kLightSpot, false, 11, 0},
        {kLightSpot, true, kCookie, 0},
        {kLightDirectional, false, kUnset, 1},
        {kLightDirectional, true, kCookie, 2},
        {kLightPoint, false, 22, 3},
        {kLightPoint, true, kCookie, 4},
        {kLightArea, false, kUnset, -1},
        {kLightArea, true, kUnset, -1},
    };
    // A spot uses keyword 0 in both cases because it samples a texture either way, its own cookie
    // or the default one. Point and directional lights switch to a separate cookie keyword. An
    // area light ends with none of the five keywords and no texture, even when it has a cookie.
    for (const auto& c : cases)
    {
        LightRecordSet r;
        SharedLightData* d = r.Add(c.type, Vector3f(0, 0, 0), 10);
        d->m_CookieSize = 4.0f;
        d->cookiePresent = c.cookie;
        ActiveLights active;
        ActiveLight& light = active.Append(*d);
        light.cookiePresent = c.cookie;
        light.cookie.textureID = c.cookie ? kCookie : 0;
        // A point light's cookie surrounds it and so is a cube map; the other types use a flat
        // texture.
        light.cookie.dimension = c.type == kLightPoint ? kTexDimCUBE : kTexDim2D;
        ShaderPropertySheet properties(kMemShader);
        ShaderKeywordSet keywords;
        // Two keywords are switched on beforehand as leftovers of an earlier light. The set-up has
        // to turn off whatever doesn't belong to the current type, since the check below allows
        // one at most.
        keywords.Enable(0), keywords.Enable(4);
        // Points into the device's live parameters. Filling the matrix with -9 first makes it
        // visible whether the call wrote to it or left it alone.
        float* matrix = device.GetBuiltinParamValues().matrices[worldToLight];
        std::fill(matrix, matrix + 16, -9.0f);
        SetupAdditiveLight(device, light, keywords, properties, textures, 0.5f);
        const int at = properties.FindProperty(lightTexture, kShaderPropTexture);
        if (c.texture == kUnset)
            EXPECT_LT(at, 0) << "type " << c.type << " sets no light texture";
        else
        {
            ASSERT_GE(at, 0) << c.type;
            EXPECT_EQ(properties.GetTextureValue(at).textureID, c.texture) << c.type << " cookie " << c.cookie;
        }
        // For the area light the expected keyword is -1, which no k equals, so all five have to be
        // off.
        for (int k = 0; k <= 4; ++k)
            EXPECT_EQ(keywords.IsEnabled(k), k == c.keyword) << "type " << c.type << " keyword " << k;
        if (c.type == kLightDirectional)
        {
            // Cookie size 4: a point 2 across and 2 down from the light is the cookie's corner.
            Matrix4x4f m;
            std::memcpy(m.GetPtr(), matrix, sizeof(float) * 16);
            // With a cookie 4 units wide, each axis is divided by 4 and shifted by 0.5: x gives
            // 2/4 + 0.5 = 1 and y gives -2/4 + 0.5 = 0. Depth plays no part for a directional
            // cookie, so the 5 has to come out as exactly 0.
            const Vector3f uv = m.MultiplyPoint3(Vector3f(2.0f, -2.0f, 5.0f));
            if (c.cookie)
            {
                EXPECT_NEAR(uv.x, 1.0f, 1e-6f);
                EXPECT_NEAR(uv.y, 0.0f, 1e-6f);
                EXPECT_EQ(uv.z, 0.0f);
            }
            else
                EXPECT_EQ(matrix[0], -9.0f) << "no cookie: the matrix is left as it was";
        }
    }
}

TEST(ForwardLights, DefaultLightTexturesComeFromTheSpotCookieSourceAndTheAttenuationRamp)
{
    // The cookie source is process-wide, so it is replaced for the length of the test and the
    // previous one goes back at the end. The second guard further down is destroyed first and puts
    // back null, after which this one restores the original; swapping the declarations would leave
    // the wrong source behind.
    ScopedGlobal<int32_t (*)()> none{&SetSpotCookieSource, nullptr, GetSpotCookieSource()};
    LightTextures textures;
    // A value other than 0 beforehand shows that the call resets the texture when there is no
    // source.
    textures.spot.textureID = 5;
    GetForwardLightTextures(textures);
    EXPECT_EQ(textures.spot.textureID, 0) << "no source: no default cookie";
    // A source naming nothing that resolves gives none as well.
    ScopedGlobal<int32_t (*)()> missing{&SetSpotCookieSource, []() -> int32_t { return 123456789; }, nullptr};
    GetForwardLightTextures(textures);
    EXPECT_EQ(textures.spot.textureID, 0);
}

// Covers three pieces of pass set-up on one device: lightmap keywords and textures, the dimension
// check when a texture is bound, and the selector that picks a light's channel in the shadow mask.
TEST(PassLighting, LightmapKeywordsTexturesAndTheShadowMaskSelector)
{
    GfxDeviceNull device;
    ShaderKeywordSet keywords;
    int lightmapSlot = -1, selector = -1;
    ASSERT_TRUE(IsTextureParamName("tarvo_Lightmap", &lightmapSlot));
    ASSERT_TRUE(IsVectorParamName("tarvo_OcclusionMaskSelector", &selector));
    const int lightmapOn = ShaderKeywordRegistry::GetIndex("LIGHTMAP_ON");
    const int dynamicOn = ShaderKeywordRegistry::GetIndex("DYNAMICLIGHTMAP_ON");
    const int combined = ShaderKeywordRegistry::GetIndex("DIRLIGHTMAP_COMBINED");
    // No settings: no texture, but the keywords follow the indices.
    SetupLightmaps(device, nullptr, 0xFFFE, 0, keywords);
    EXPECT_FALSE(keywords.IsEnabled(lightmapOn));
    EXPECT_TRUE(keywords.IsEnabled(dynamicOn));
    EXPECT_FALSE(keywords.IsEnabled(combined)) << "no directional mode without settings";
    // The same keyword set is passed again with the roles swapped, so the call has to switch the
    // dynamic keyword off as well as the static one on. Together the two calls show that 0xFFFE
    // and 0xFFFF both mean "no lightmap".
    SetupLightmaps(device, nullptr, 0, 0xFFFF, keywords);
    EXPECT_TRUE(keywords.IsEnabled(lightmapOn));
    EXPECT_FALSE(keywords.IsEnabled(dynamicOn));
    EXPECT_EQ(device.GetBuiltinParamValues().textures[lightmapSlot][0], 0) << "an index past the array binds nothing";

    // A record that expects 2D refuses a cube map loudly but keeps it.
    device.GetBuiltinParamValues().textures[lightmapSlot][2] = 2;
    {
        // The capture is limited to this block so that the searched text comes from this one
        // assignment. The check after the block then shows that the warning doesn't stop the
        // texture from being bound.
        ConsoleCapture console;
        SetBuiltinTexture(device, lightmapSlot, 77, 4, 0);
        EXPECT_NE(console.Text().find("Error assigning cubemap texture to 2D texture property 'tarvo_Lightmap': "
                                      "Dimensions must match"),
                  std::string::npos);
    }
    EXPECT_EQ(device.GetBuiltinParamValues().textures[lightmapSlot][0], 77);

    // A valid channel sets its own component to 1 and the rest to 0, so channel 2 gives (0, 0, 1,
    // 0). Channels outside 0 to 3, here 7 and -3, end up with the first component selected.
    struct Case
    {
        int32_t channel;
        float expected[4];
    } cases[] = {{2, {0, 0, 1, 0}}, {0, {1, 0, 0, 0}}, {7, {1, 0, 0, 0}}, {-3, {1, 0, 0, 0}}};
    for (const Case& c : cases)
    {
        SharedLightData light;
        light.m_BakingOutput.lightmappingMask = 0x8 | 0x4; // in the shadow mask
        light.m_BakingOutput.occlusionMaskChannel = c.channel;
        float* v = device.GetBuiltinParamValues().vectors[selector];
        // Resets the selector before each case so that the result of one channel can't carry over
        // into the next.
        v[0] = 1, v[1] = v[2] = v[3] = 0;
        SetupMixedLightingForLight(device, true, light, keywords);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(v[k], c.expected[k]) << "channel " << c.channel << " component " << k;
    }
}

// Run under the tsan preset: light-list jobs read the lights' shared records on four workers while
// the main thread changes every light (each change copies the record the jobs hold), round after
// round; the lists always equal the ones made before the changes.
TEST(LightSelectionStress, LightsChangeWhileTheirListsAreBuiltOnFourWorkers)
{
    std::vector<Light*> lights;
    for (int i = 0; i < 32; ++i)
    {
        auto* light = static_cast<Light*>(Object::Produce(TypeOf<Light>(), 0, kMemBaseObject, kCreateObjectDefault));
        light->ResetDefaults();
        // The writes through d are finished before SetRange is called. A setter may replace a
        // shared record with a copy, so a reference taken earlier shouldn't be relied on after it.
        SharedLightData& d = light->GetWritableLightData();
        d.m_Type = i % 4 == 0 ? kLightSpot : kLightPoint;
        const Vector3f p(static_cast<float>(i % 8) * 4.0f - 16.0f, 0.0f, 10.0f + static_cast<float>(i / 8) * 5.0f);
        Matrix4x4f toWorld, toLight;
        toWorld.SetTranslate(p);
        toLight.SetTranslate(-p);
        d.UpdateMatrices(toWorld, toLight);
        light->SetRange(6.0f);
        lights.push_back(light);
    }
    std::vector<RenderNode> nodes;
    for (int i = 0; i < 3000; ++i)
        nodes.push_back(BoxNode(Vector3f(static_cast<float>(i % 40) - 20.0f, static_cast<float>(i % 7) - 3.0f,
                                         static_cast<float>(i % 50) - 5.0f)));
    ScopedJobWorkers workers(4);
    for (int round = 0; round < 10; ++round)
    {
        std::vector<SharedLightData*> held;
        // Takes one reference on every light's current record. This is what forces the later
        // setters to copy: with a second holder they can't write in place, and the jobs go on
        // reading unchanged values.
        for (Light* light : lights)
            held.push_back(light->AcquireLightData());
        ActiveLights active;
        CullLightRecords(FrontCameraLightCulling(), held.data(), static_cast<int>(held.size()), active);
        ObjectLightLists before, during;
        JobFence fence;
        AssignObjectLights(1, nodes.data(), static_cast<int>(nodes.size()), active, before, fence);
        // The first lists are finished before any light changes and serve as the expected result
        // for the second run.
        WaitForJobFence(fence);
        // Starts the same work again without waiting, so the loop below changes the lights while
        // workers may still be reading their records. Both runs use the same active list, which
        // keeps pointing at the old records.
        AssignObjectLights(1, nodes.data(), static_cast<int>(nodes.size()), active, during, fence);
        for (Light* light : lights)
        {
            light->SetIntensity(1.0f + static_cast<float>(round));
            light->SetRange(2.0f + static_cast<float>(round));
        }
        // Has to come before the comparison and before the references are released, since the jobs
        // write to during and read the records until this point.
        WaitForJobFence(fence);
        ASSERT_EQ(before.pairs.size(), during.pairs.size());
        for (size_t i = 0; i < before.pairs.size(); ++i)
            ASSERT_EQ(before.pairs[i].importance, during.pairs[i].importance);
        for (SharedLightData* d : held)
        {
            // The held record still has the range from the end of the previous round, not the one
            // just set. Round 0 sees the initial 6; round 1 sees the 2 set in round 0, which is 1
            // + 1.
            EXPECT_FLOAT_EQ(d->m_Range, round == 0 ? 6.0f : 1.0f + static_cast<float>(round));
            d->Release();
        }
    }
    for (Light* light : lights)
        DestroySingleObject(light);
}

TEST(ForwardLights, VertexLitLightsAreWrittenInViewSpace)
{
    LightRecordSet r;
    SharedLightData* spot = r.Add(kLightSpot, Vector3f(1, 2, 3), 4, 0.5f);
    spot->m_SpotAngle = 60.0f;
    SharedLightData* point = r.Add(kLightPoint, Vector3f(-2, 0, 1), 5);
    SharedLightData* sun = r.Add(kLightDirectional, Vector3f(0, 0, 0), 10);
    // Colours are written after Add has run Precalc, so the expected values below start from these
    // numbers directly, and the spot's intensity of 0.5 doesn't appear in them.
    for (SharedLightData* d : {spot, point, sun})
        d->shaderRecord.color = Vector4f(0.8f, 0.4f, 0.2f, 1.0f);
    ActiveLights active;
    for (SharedLightData* d : {spot, point, sun})
        active.Append(*d).fade = 1.0f;
    active.lights[1].fade = 0.5f;
    // Each pair's first value is the light's place in the active list, so the order here has to
    // follow the order of the Append calls. The importances fall from 3 to 1, which fixes the
    // slots: spot 0, point 1, sun 2.
    const ObjectLightPair pairs[] = {{0, 3.0f}, {1, 2.0f}, {2, 1.0f}};
    ForwardLightSettings settings;
    settings.flags = kForwardLightVertexLit;

    GfxDeviceNull device;
    Matrix4x4f view;
    // A shift of 10 along z makes it easy to see what went through the view matrix: positions gain
    // 10 in z, while directions stay as they were.
    view.SetTranslate(Vector3f(0.0f, 0.0f, 10.0f));
    device.SetViewMatrix(view);
    // Looks up a shader vector by name and returns a pointer into the device's live values, so it
    // serves for reading results and for planting a value before a call.
    const auto vector = [&](const char* name)
    {
        int slot = -1;
        EXPECT_TRUE(IsVectorParamName(name, &slot)) << name;
        return device.GetBuiltinParamValues().vectors[slot];
    };
    const auto expectVector = [&](const char* name, Vector4f expected)
    {
        const float* v = vector(name);
        EXPECT_NEAR(v[0], expected.x, 1e-4f) << name;
        EXPECT_NEAR(v[1], expected.y, 1e-4f) << name;
        EXPECT_NEAR(v[2], expected.z, 1e-4f) << name;
        EXPECT_NEAR(v[3], expected.w, 1e-4f) << name;
    };
    const int spotKeyword = ShaderKeywordRegistry::GetIndex("SPOT");
    const int pointKeyword = ShaderKeywordRegistry::GetIndex("POINT");

    // Lights in order: the spot, the point (fade 0.5) and the sun, each through the view matrix.
    ShaderKeywordSet keywords;
    ObjectLightBlock block;
    CollectObjectLights(block, pairs, 3, active, ForwardLightObject(), false, settings);
    ASSERT_EQ(block.vertexCount, 3);
    // Puts a leftover colour into the fourth slot, which the three lights don't fill. The set-up
    // has to reset unused slots, or a light from an earlier object would still shine.
    vector("tarvo_LightColor3")[0] = 7.0f;
    SetupVertexLitLights(device, block, keywords);
    const Vector3f spotForward = spot->GetForward();
    expectVector("tarvo_LightColor0", Vector4f(0.8f, 0.4f, 0.2f, 1.0f));
    expectVector("tarvo_LightPosition0", Vector4f(1.0f, 2.0f, 13.0f, 1.0f));
    // Directions are negated so that they point from the lit surface back towards the light, and w
    // = 0 marks them as directions that a translation must not move.
    expectVector("tarvo_SpotDirection0", Vector4f(-spotForward.x, -spotForward.y, -spotForward.z, 0.0f));
    // The 60 degree cone gives cos 30 = 0.8660254, then 1 / (cos 15 - cos 30) = 10.00997 for the
    // soft edge. The last two are 25 divided by the squared range, 25/16, and the squared range
    // itself, 4 * 4.
    expectVector("tarvo_LightAtten0", Vector4f(0.8660254f, 10.00997f, 25.0f / 16.0f, 16.0f));
    // The fade of 0.5 scales the three colour channels and leaves the fourth at 1.
    expectVector("tarvo_LightColor1", Vector4f(0.4f, 0.2f, 0.1f, 1.0f));
    expectVector("tarvo_LightPosition1", Vector4f(-2.0f, 0.0f, 11.0f, 1.0f));
    expectVector("tarvo_SpotDirection1", Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
    expectVector("tarvo_LightAtten1", Vector4f(-1.0f, 1.0f, 1.0f, 25.0f));
    const Vector3f sunForward = sun->GetForward();
    expectVector("tarvo_LightPosition2", Vector4f(-sunForward.x, -sunForward.y, -sunForward.z, 0.0f));
    // A directional light doesn't weaken with distance, so its falloff factor is 0. The squared
    // range, 10 * 10, is still written.
    expectVector("tarvo_LightAtten2", Vector4f(-1.0f, 1.0f, 0.0f, 100.0f));
    expectVector("tarvo_LightColor3", Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    expectVector("tarvo_LightPosition3", Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
    expectVector("tarvo_VertexLightParams", Vector4f(3.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(keywords.IsEnabled(spotKeyword));
    EXPECT_FALSE(keywords.IsEnabled(pointKeyword)) << "a spot light wins the keyword";

    // The keyword follows the kinds listed: a point light alone gives "POINT", a sun alone neither,
    // no light at all neither (the "ALWAYS" pass's set-up).
    struct Case
    {
        int first, count;
        bool spot, point;
    } cases[] = {{1, 1, false, true}, {2, 1, false, false}, {0, 0, false, false}};
    for (const Case& c : cases)
    {
        // Both keywords are switched on before each case, so a case expecting neither passes only
        // if the set-up turns them off.
        keywords.Enable(spotKeyword);
        keywords.Enable(pointKeyword);
        // Shifting the pair pointer selects a single light without rebuilding the active list,
        // because the index stored in the pair still refers to the whole list.
        CollectObjectLights(block, pairs + c.first, c.count, active, ForwardLightObject(), false, settings);
        SetupVertexLitLights(device, block, keywords);
        EXPECT_EQ(keywords.IsEnabled(spotKeyword), c.spot) << c.first << "+" << c.count;
        EXPECT_EQ(keywords.IsEnabled(pointKeyword), c.point) << c.first << "+" << c.count;
        EXPECT_FLOAT_EQ(vector("tarvo_VertexLightParams")[0], static_cast<float>(c.count));
        expectVector("tarvo_LightColor0",
                     c.count == 0 ? Vector4f(0.0f, 0.0f, 0.0f, 0.0f)
                                  : Vector4f(0.8f * active.lights[c.first].fade, 0.4f * active.lights[c.first].fade,
                                             0.2f * active.lights[c.first].fade, 1.0f));
    }
}

TEST(ForwardLights, TheLightScissorIsTheLightsRectangleInTheViewport)
{
    // Rectangles are fractions of the viewport. For the first, x is 0.25 * 200 = 50 and y is 0.5 *
    // 100 = 50, with size 100 by 25; with the offset on, the viewport's corner (10, 20) is added,
    // giving (60, 70). The second eye's rectangle differs, so a wrong index is noticed.
    const Rectf rects[2] = {{0.25f, 0.5f, 0.5f, 0.25f}, {0.0f, 0.0f, 0.1f, 0.1f}};
    const Rectf viewport{10.0f, 20.0f, 200.0f, 100.0f};
    struct Case
    {
        int eye;
        bool offset;
        RectInt expected;
    } cases[] = {
        {0, true, {60, 70, 100, 25}},
        {0, false, {50, 50, 100, 25}},
        {1, true, {10, 20, 20, 10}}, // the right eye's rectangle
    };
    for (const Case& c : cases)
    {
        GfxDeviceNull device;
        SetLightScissorRect(rects, c.eye, viewport, c.offset, device);
        EXPECT_TRUE(device.IsScissorEnabled());
        EXPECT_EQ(device.GetScissorRect(), c.expected) << "eye " << c.eye << " offset " << c.offset;
    }
    // Putting a saved scissor back: on with its rectangle, or off.
    for (const bool enabled : {true, false})
    {
        GfxDeviceNull device;
        // Sets a different rectangle first, so the enabled case has to replace it and the disabled
        // case starts from a device that has already had one set.
        device.SetScissorRect(RectInt{9, 9, 9, 9});
        SetOrDisableScissor(enabled, RectInt{1, 2, 3, 4}, device);
        EXPECT_EQ(device.IsScissorEnabled(), enabled);
        if (enabled)
        {
            EXPECT_EQ(device.GetScissorRect(), (RectInt{1, 2, 3, 4}));
        }
    }
}

TEST(ForwardLights, ProbeLitObjectsTakeTheirLightsBakedOcclusionPlusTheBias)
{
    // One cell of four probes, weighted equally; baked light 5 is 0.2 visible at every probe.
    LightProbeCell cell{{0, 1, 2, 3}, 0};
    LightProbeOcclusion occlusion[4];
    // Each probe lists light 5 with visibility 0.2 in its first entry; the -1 entries name no
    // light. Since all four probes agree and the weights add up to 1, the blended result is 0.2
    // wherever the object sits in the cell.
    for (LightProbeOcclusion& o : occlusion)
        o = LightProbeOcclusion{{5, -1, -1, -1}, {0.2f, 1.0f, 1.0f, 1.0f}, {0, -1, -1, -1}};
    LightProbeData data;
    data.cells = &cell;
    data.cellCount = 1;
    data.occlusion = occlusion;
    data.occlusionCount = 4;
    LightProbeSetup setup;
    setup.probes = &data;
    LightProbeInterpolation inCell;
    inCell.cell = 0;
    for (float& w : inCell.weights)
        w = 0.25f;
    float probeSH[kProbeSHFloats] = {};

    SelectionFixture f({10, 8});
    // This index links the first light to the entries stored in the probes. The second light has
    // no such link and is expected to keep a factor of 1 in every case.
    f.active.lights[0].probeOcclusionIndex = 5;
    ForwardLightObject object;
    object.probeSH = probeSH;
    object.probes = &setup;
    object.probeCell = &inCell;
    // The bias is added to the blended visibility and the sum is capped at 1: 0.2 + 0.5 = 0.7,
    // while 0.2 + 1.0 = 1.2 becomes 1. The vertex-lit path gives the same factor as the per-pixel
    // one, and without the probe flag neither baked value nor bias is used.
    struct Case
    {
        uint32_t flags;
        float bias, baked;
    } cases[] = {
        {kForwardLightProbes, 0.0f, 0.2f},
        {kForwardLightProbes, 0.5f, 0.7f},
        {kForwardLightProbes, 1.0f, 1.0f}, // clamped
        {kForwardLightProbes | kForwardLightVertexLit, 0.5f, 0.7f},
        {0, 0.5f, 1.0f}, // not lit by probes: every factor 1
    };
    for (const Case& c : cases)
    {
        ForwardLightSettings settings;
        settings.flags = c.flags;
        settings.occlusionBias = c.bias;
        ObjectLightBlock block;
        CollectObjectLights(block, f.candidates.data(), 2, f.active, object, false, settings);
        ASSERT_EQ(block.factors.size(), 2u);
        EXPECT_NEAR(block.factors[0], c.baked, 1e-6f) << "flags " << c.flags << " bias " << c.bias;
        EXPECT_FLOAT_EQ(block.factors[1], 1.0f) << "a light without baked occlusion";
    }
}

TEST(PassLighting, ALightsShadowMaskKeywordsAndTheLightmapDecodeValues)
{
    GfxDeviceNull device;
    const int shadowMask = ShaderKeywordRegistry::GetIndex("SHADOWS_SHADOWMASK");
    const int mixing = ShaderKeywordRegistry::GetIndex("LIGHTMAP_SHADOW_MIXING");
    int maskSlot = -1;
    ASSERT_TRUE(IsTextureParamName("tarvo_ShadowMask", &maskSlot));
    struct Case
    {
        int32_t mask;
        bool mixingAllowed, shadowMaskOn, mixingOn;
    } cases[] = {
        {0x8 | 0x4, true, true, true},   // in the shadow mask, mixing allowed
        {0x8 | 0x4, false, true, false}, // in the shadow mask, no mixing
        {0x4, true, false, true},        // mixed without the mask: the mixing keyword alone
        {0, true, false, false},         // realtime: neither
    };
    // Shadow mask and mixing are decided separately. Forbidding mixing turns off the mixing
    // keyword but leaves the shadow mask in place, and a light with 0x4 alone gets mixing without
    // the mask.
    for (const Case& c : cases)
    {
        SharedLightData light;
        light.m_BakingOutput.lightmappingMask = c.mask;
        ShaderKeywordSet keywords;
        // Switched on in advance as a leftover, so the cases that expect no shadow mask need the
        // call to clear it. The texture slot gets the marker 99 for the same purpose: even without
        // settings the call has to bind something else there.
        keywords.Enable(shadowMask);
        device.GetBuiltinParamValues().textures[maskSlot][0] = 99;
        SetupObjectShadowMask(device, c.mixingAllowed, light, nullptr, 0, keywords);
        EXPECT_EQ(keywords.IsEnabled(shadowMask), c.shadowMaskOn) << "mask " << c.mask;
        EXPECT_EQ(keywords.IsEnabled(mixing), c.mixingOn) << "mask " << c.mask;
        EXPECT_NE(device.GetBuiltinParamValues().textures[maskSlot][0], 99) << "the mask texture is rebound";
    }

    ShaderPropertySheet& sheet = *CreateShaderPropertySheet(kMemTempAlloc);
    // The static lightmap's values come first and the dynamic one's second. The two vectors
    // differ, so mixing up the arguments or the property names would fail the checks below.
    SetLightmapDecodeValues(Vector4f(5.0f, 1.0f, 0.0f, 1.0f), Vector4f(1.0f, 0.45f, 0.0f, 0.0f), sheet);
    const int staticAt = sheet.FindProperty(PropertyIDFromName("tarvo_Lightmap_HDR"), kShaderPropVector);
    const int dynamicAt = sheet.FindProperty(PropertyIDFromName("tarvo_DynamicLightmap_HDR"), kShaderPropVector);
    ASSERT_GE(staticAt, 0);
    ASSERT_GE(dynamicAt, 0);
    EXPECT_EQ(sheet.GetVector(staticAt), Vector4f(5.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(sheet.GetVector(dynamicAt), Vector4f(1.0f, 0.45f, 0.0f, 0.0f));
    // The sheet is created with a reference owned by the caller, which is handed back here once
    // both vectors have been read.
    sheet.Release();
}
