// Shadow-map sizes, formats, cascade splits and grids, and the light matrices fitted to a view:
// the size and layout rules, the stable fit's invariance under camera rotation and its whole-texel
// moves, and the local lights' near planes and faces.
#include "Runtime/Cameras/Shadows/ShadowMapLayout.h"
#include "Runtime/Cameras/Shadows/ShadowMatrices.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>

// Checks the sizing, layout and matrix code for shadow maps against tables of inputs with
// hand-computed results, and against geometric properties where no single number would do. The
// first tests cover plain rules: map size, resolution shift, cascade grid, split distances and
// texture format. The cascade-fit tests build their input through MakeFit, which feeds the same
// split and grid functions into the fit, so a fault in those rules can surface there too. BoxWidth
// and ViewPosition then read the fitted box's size and position back out of the matrices. The last
// test covers point and spot lights, which do not go through MakeFit.
TEST(ShadowMapSize, FollowsTheLightTypeQualityCustomResolutionAndDeviceLimits)
{
    // The rows pin the order of the steps as well as their results. In "directional, shifted" 8192
    // is shifted by 2 to 2048; capping at 4096 first would give 1024. In "directional, tiny
    // camera" int(4 x 3.8) = 15 rounds up to 16, shifts by 3 to 2 and is raised to the minimum of
    // 32.
    const struct
    {
        const char* what;
        int lightType, shift;
        // Zero means no custom size. A custom size is rounded up to a power of two, 1000 to 1024,
        // and the quality shift does not reduce it. INT32_MAX has no larger power of two in 32
        // bits, so those rows show that rounding must not overflow before the cap for the light
        // type applies.
        int32_t custom;
        float memory;
        int32_t maxTexture;
        float width, height, projected;
        int32_t expected;
    } cases[] = {
        // nextPowerOfTwo(int(1920 x 3.8) = 7296) = 8192, limited by memory and the device.
        {"directional, full resolution", kLightDirectional, 0, 0, 512, 16384, 1920, 1080, 1, 4096},
        {"directional, small device", kLightDirectional, 0, 0, 512, 2048, 1920, 1080, 1, 2048},
        {"directional, little memory", kLightDirectional, 0, 0, 256, 16384, 1920, 1080, 1, 2048},
        {"directional, shifted", kLightDirectional, 2, 0, 512, 16384, 1920, 1080, 1, 2048},
        {"directional, tiny camera", kLightDirectional, 3, 0, 512, 16384, 4, 4, 1, 32},
        {"custom 1000 at full quality", kLightDirectional, 0, 1000, 512, 16384, 1920, 1080, 1, 1024},
        {"custom 1000 at low quality", kLightDirectional, 3, 1000, 256, 16384, 1920, 1080, 1, 1024},
        {"custom 2^31 - 1, directional", kLightDirectional, 0, INT32_MAX, 512, 16384, 1920, 1080, 1, 4096},
        {"custom 2^31 - 1, spot", kLightSpot, 0, INT32_MAX, 512, 16384, 640, 480, 1, 2048},
        {"custom 2^31 - 1, point", kLightPoint, 0, INT32_MAX, 512, 16384, 640, 480, 1, 1024},
        {"spot, a quarter of the screen", kLightSpot, 0, 0, 512, 16384, 640, 480, 0.25f, 512},
        {"spot, a speck", kLightSpot, 0, 0, 512, 16384, 640, 480, 0.001f, 16},
        {"point, half the screen", kLightPoint, 1, 0, 512, 16384, 640, 480, 0.5f, 256},
        {"point, little memory", kLightPoint, 0, 0, 256, 16384, 1920, 1080, 1, 512},
        {"area light", kLightArea, 0, 0, 512, 16384, 640, 480, 1, 128},
    };
    for (const auto& c : cases)
    {
        ShadowMapSizeSetup setup;
        setup.cameraPixelWidth = c.width;
        setup.cameraPixelHeight = c.height;
        setup.projectedWidth = setup.projectedHeight = c.projected;
        setup.videoMemoryMB = c.memory;
        setup.maxTextureSize = c.maxTexture;
        // Held at a large value for all rows, so the point-light results of 1024 and below come
        // from the other limits, not from the cube-map limit.
        setup.maxCubeMapSize = 16384;
        EXPECT_EQ(GetShadowMapSize(setup, c.lightType, c.shift, c.custom), c.expected) << c.what;
    }
}

// The expected shifts fit 3 minus the level, held at zero or above: level 2 gives 1, and level 7
// gives 0 instead of a negative shift. A light's own resolution wins over the quality level, so
// (0, 3) gives 3 where the quality level alone would give 0. The value -1 hands the choice to the
// quality level.
TEST(ShadowMapSize, ALightResolutionOutsideItsRangeIsRepairedAndTheQualityLevelDecides)
{
    SharedLightData light;
    light.m_Shadows.m_Resolution = 5;
    light.CheckConsistency();
    EXPECT_EQ(light.m_Shadows.m_Resolution, -1);
    EXPECT_EQ(GetShadowResolutionShift(light.m_Shadows.m_Resolution, 2), 1);
    EXPECT_EQ(GetShadowResolutionShift(0, 3), 3);
    EXPECT_EQ(GetShadowResolutionShift(-1, 7), 0); // a quality level read from anywhere stays a valid shift
}

// Two cascades sit side by side, so the map is halved in height to keep the cells square: 1024 / 2
// columns = 512 wide, and 512 / 1 row = 512 high. Four cascades use the full square as 2 x 2 cells
// of 512.
TEST(ShadowMapLayout, CascadeGridsAndMapDimensions)
{
    const struct
    {
        int cascades;
        int32_t width, height, columns, rows, cell;
    } cases[] = {{1, 1024, 1024, 1, 1, 1024}, {2, 1024, 512, 2, 1, 512}, {4, 1024, 1024, 2, 2, 512}};
    for (const auto& c : cases)
    {
        int32_t w = 0, h = 0;
        GetShadowMapDimensions(1024, c.cascades, w, h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        const ShadowCascadeGrid g = GetShadowCascadeGrid(c.cascades, w, h);
        EXPECT_EQ(g.columns, c.columns);
        EXPECT_EQ(g.rows, c.rows);
        EXPECT_EQ(g.cellWidth, c.cell); // every cell square
        EXPECT_EQ(g.cellHeight, c.cell);
    }
}

TEST(ShadowMapLayout, CascadeSplitsCountsAndHostileFractions)
{
    // The slices cover 1, 2, 4 and 8 fifteenths of the range, each twice as deep as the one
    // before.
    const float split4[3] = {1.0f / 15.0f, 3.0f / 15.0f, 7.0f / 15.0f};
    // The fractions must come out ordered and inside 0..1: NaN becomes 0, 2 is cut to 1, and -1 is
    // raised to the split before it, which is 1. The NaN has to be replaced, since EXPECT_NEAR
    // fails on it.
    const float badSplit4[3] = {NAN, 2.0f, -1.0f};
    const struct
    {
        const char* what;
        int lightType;
        bool orthographic, tier;
        int cascades;
        float split2;
        const float* split4;
        int expectedCount;
        // Entries past the last cascade in use keep growing by 1 percent, 1 then 1.01 then 1.0201,
        // so the unused slices lie beyond the shadow range.
        float fractions[5];
    } cases[] = {
        {"four", kLightDirectional, false, true, 4, 0.3f, split4, 4, {0, 1.0f / 15, 3.0f / 15, 7.0f / 15, 1}},
        {"two", kLightDirectional, false, true, 2, 0.25f, split4, 2, {0, 0.25f, 1, 1.01f, 1.0201f}},
        {"tier without cascades",
         kLightDirectional,
         false,
         false,
         4,
         0.3f,
         split4,
         1,
         {0, 1, 1.01f, 1.0201f, 1.030301f}},
        {"orthographic camera", kLightDirectional, true, true, 4, 0.3f, split4, 1, {0, 1, 1.01f, 1.0201f, 1.030301f}},
        {"spot light", kLightSpot, false, true, 4, 0.3f, split4, 1, {0, 1, 1.01f, 1.0201f, 1.030301f}},
        {"three cascades", kLightDirectional, false, true, 3, 0.3f, split4, 1, {0, 1, 1.01f, 1.0201f, 1.030301f}},
        {"splits outside 0..1", kLightDirectional, false, true, 4, 0.3f, badSplit4, 4, {0, 0, 1, 1, 1}},
        {"split 2 above 1", kLightDirectional, false, true, 2, 7.0f, split4, 2, {0, 1, 1, 1.01f, 1.0201f}},
    };
    for (const auto& c : cases)
    {
        const ShadowCascadeSplits s = CalculateShadowCascadeSplits(c.lightType, c.orthographic, c.tier, c.cascades,
                                                                   0.5f, 40.5f, c.split2, c.split4);
        EXPECT_EQ(s.count, c.expectedCount) << c.what;
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(s.fractions[i], c.fractions[i], 1e-5f) << c.what << " fraction " << i;
        // The near and far distances of 0.5 and 40.5 leave a range of 40, so a fraction of 0.25
        // lies at 0.5 + 40 x 0.25 = 10.5. The loop includes s.count because a slice needs its end
        // as well as its start.
        for (int i = 0; i <= s.count; ++i)
            EXPECT_NEAR(s.distances[i], 0.5f + 40.0f * s.fractions[i], 1e-4f) << c.what << " distance " << i;
        // With four cascades the last distance is the far end itself. With fewer it lies in the
        // unused tail, where the distances, not just the fractions, grow by 1 percent.
        EXPECT_NEAR(s.distances[4], s.count == 4 ? 40.5f : s.distances[3] * 1.01f, 1e-4f) << c.what;
    }
}

// Point lights choose from a different list than directional and spot lights. Format 12 wins when
// 14 is missing although 15 is supported too, and a device that prefers colour still falls back to
// 15 when that is all it has. A result of -1 means no usable format.
TEST(ShadowMapLayout, FormatFollowsTheDeviceAndIsNoneWithoutASupportedOne)
{
    const struct
    {
        const char* what;
        int lightType;
        bool native, cube, colorPoint;
        int supported[4]; // -1 ends
        int expected;
    } cases[] = {
        {"directional, native maps", kLightDirectional, true, true, false, {3, 1, -1}, kRTFormatShadowMap},
        {"spot, depth only", kLightSpot, false, true, false, {3, 1, -1}, kRTFormatDepth},
        {"directional, nothing renderable", kLightDirectional, true, true, false, {1, -1}, -1},
        {"point into colour", kLightPoint, true, true, true, {0, 14, -1}, kRTFormatARGB32},
        {"point, first of 14 12 15", kLightPoint, true, true, false, {0, 12, 15, -1}, 12},
        {"point, 15 only", kLightPoint, true, true, true, {15, -1}, 15},
        {"point without cube shadows", kLightPoint, true, false, false, {0, 14, -1}, -1},
        {"point, no format", kLightPoint, true, true, false, {3, 1, -1}, -1},
    };
    for (const auto& c : cases)
    {
        GraphicsCaps caps;
        // Start from no supported formats, so that a row's result depends on its own list and not
        // on the defaults of GraphicsCaps.
        for (bool& s : caps.supportsRenderTextureFormat)
            s = false;
        for (int f : c.supported)
        {
            // Stopping here matters: the array slots after -1 are zero-filled, and reading them
            // would mark format 0 as supported in rows that do not list it.
            if (f < 0)
                break;
            caps.supportsRenderTextureFormat[f] = true;
        }
        caps.hasNativeShadowMaps = c.native;
        caps.hasPointLightShadows = c.cube;
        caps.pointShadowsUseColorFormat = c.colorPoint;
        EXPECT_EQ(ChooseShadowMapFormat(caps, c.lightType), c.expected) << c.what;
    }
}

namespace
{
// A perspective camera at `position` turned by `rotation` (camera space looks along -z).
DirectionalShadowFitSetup MakeFit(const Vector3f& position, const Quaternionf& rotation, int projection, int cascades)
{
    // `projection` is 1 for the stable fit and 0 for the close fit. The shadow range ends at 40
    // while the camera's far plane is at 100, so the slices cover just the front part of the view.
    DirectionalShadowFitSetup s;
    s.projection = projection;
    const float split4[3] = {1.0f / 15.0f, 3.0f / 15.0f, 7.0f / 15.0f};
    s.splits = CalculateShadowCascadeSplits(kLightDirectional, false, true, cascades, 0.3f, 40.0f, 1.0f / 3.0f, split4);
    // Two cascades need the half-height map; with 1024 x 1024 their cells would not be square.
    s.grid = GetShadowCascadeGrid(s.splits.count, 1024, cascades == 2 ? 512 : 1024);
    s.nearClip = 0.3f;
    s.farClip = 100.0f;
    s.fieldOfView = 60.0f;
    s.shadowDistance = 40.0f;
    Matrix4x4f projectionMatrix;
    projectionMatrix.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f);
    s.cameraToWorld.SetTR(position, rotation);
    Matrix4x4f worldToCamera, worldToClip;
    Matrix4x4f::InvertAffineTransform(s.cameraToWorld, worldToCamera);
    MultiplyMatrices4x4(projectionMatrix, worldToCamera, worldToClip);
    // The affine inverse used for the camera matrix would be wrong here, because a perspective
    // projection has a last row other than (0, 0, 0, 1).
    Matrix4x4f::InvertGaussJordan(worldToClip, s.clipToWorld);
    Matrix4x4f::InvertGaussJordan(projectionMatrix, s.clipToCamera);
    s.receiverBounds = MinMaxAABB(Vector3f(-200, -1, -200), Vector3f(200, 1, 200));
    s.casterBounds = MinMaxAABB(Vector3f(-20, 0, -20), Vector3f(20, 4, 20));
    // Light travelling along (1, -1, 0) / sqrt(2).
    s.lightZ = Normalize(Vector3f(1, -1, 0));
    s.lightX = Vector3f(0, 0, 1);
    // Z cross X gives Y = (-1, -1, 0) / sqrt(2), which completes an orthonormal basis. Both inputs
    // are unit length and perpendicular, so no normalization is needed.
    s.lightY = Cross(s.lightZ, s.lightX);
    return s;
}

// An orthographic projection scales x by 2 / width, so the width is recovered from element (0, 0).
// The result is in world units.
float BoxWidth(const ShadowCascade& c)
{
    return 2.0f / c.projection.Get(0, 0);
}

// The inverse of a view matrix maps view space to world space, so its translation is the view's
// origin in the world.
Vector3f ViewPosition(const Matrix4x4f& view)
{
    Matrix4x4f inverse;
    Matrix4x4f::InvertGaussJordan(view, inverse);
    return inverse.GetPosition();
}
} // namespace

TEST(ShadowCascadeFit, StableBoxesAreTheSliceSpheresWidenedByTenTexelsOnlyWithSeveralCascades)
{
    for (int cascades : {1, 2, 4})
    {
        const DirectionalShadowFitSetup s = MakeFit(Vector3f(0, 2, 10), Quaternionf::identity(), 1, cascades);
        ShadowCascade c[kMaxShadowCascades];
        Matrix4x4f toShadow[kMaxShadowCascades];
        SetNoShadowMatrices(toShadow, false);
        ASSERT_EQ(FitDirectionalCascades(s, c, toShadow), cascades);
        for (int k = 0; k < cascades; ++k)
        {
            const float fitted = 2.0f * c[k].sphereRadius;
            // With four cascades the cell is 512 texels wide and the factor is 1 + 10 / 512, about
            // 1.0195. A single cascade has no neighbour in the map and stays at the sphere's
            // diameter.
            const float widened = cascades > 1 ? fitted * (1.0f + 10.0f / float(s.grid.cellWidth)) : fitted;
            EXPECT_NEAR(BoxWidth(c[k]), widened, widened * 1e-4f) << cascades << " cascades, cascade " << k;
            EXPECT_NEAR(2.0f / c[k].projection.Get(1, 1), widened, widened * 1e-4f);
            EXPECT_NEAR(c[k].texelSizeX, widened / float(s.grid.cellWidth), 1e-5f);
            // The split sphere's centre lands in the cascade's own atlas cell.
            Vector3f uv;
            ASSERT_TRUE(toShadow[k].PerspectiveMultiplyPoint3(c[k].sphereCenter, uv));
            // Cells fill row by row: cascade 3 in a 2 x 2 grid is column 1, row 1, with its centre
            // at (0.75, 0.75). The tolerance leaves room for the shift that snapping to texels
            // causes.
            const int column = k % s.grid.columns, row = k / s.grid.columns;
            EXPECT_NEAR(uv.x, (column + 0.5f) / s.grid.columns, 0.01f);
            EXPECT_NEAR(uv.y, (row + 0.5f) / s.grid.rows, 0.01f);
            EXPECT_GT(uv.z, 0.0f);
            EXPECT_LT(uv.z, 1.0f);
        }
        // Later cascades reach farther and are larger.
        for (int k = 1; k < cascades; ++k)
            EXPECT_GT(BoxWidth(c[k]), BoxWidth(c[k - 1]));
    }
}

// Turning the camera must not resize the boxes, since a change in texel size would make shadow
// edges shimmer. Moving it may shift a box, but by whole texels along the light's x and y axes, so
// that static geometry keeps falling on the same texel positions.
TEST(ShadowCascadeFit, StableFitKeepsBoxSizesUnderRotationAndMovesInWholeTexels)
{
    ShadowCascade base[kMaxShadowCascades], turned[kMaxShadowCascades];
    Matrix4x4f toShadow[kMaxShadowCascades];
    FitDirectionalCascades(MakeFit(Vector3f(0, 2, 10), Quaternionf::identity(), 1, 4), base, toShadow);
    FitDirectionalCascades(MakeFit(Vector3f(0, 2, 10), EulerToQuaternion(Vector3f(0.3f, 1.1f, 0.2f)), 1, 4), turned,
                           toShadow);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(BoxWidth(turned[k]), BoxWidth(base[k]), BoxWidth(base[k]) * 1e-5f) << "cascade " << k;

    // These axes must match the light basis in MakeFit; along other directions the steps need not
    // be whole texels.
    const Vector3f lightX(0, 0, 1);
    const Vector3f lightY = Cross(Normalize(Vector3f(1, -1, 0)), lightX);
    for (const Vector3f& move : {Vector3f(0.37f, 0, 0), Vector3f(1.3f, 0.2f, -2.71f), Vector3f(-5.05f, 0, 3.3f)})
    {
        ShadowCascade moved[kMaxShadowCascades];
        FitDirectionalCascades(MakeFit(Vector3f(0, 2, 10) + move, Quaternionf::identity(), 1, 4), moved, toShadow);
        for (int k = 0; k < 4; ++k)
        {
            // The texel size is the unit for the step below, so the comparison makes sense only if
            // it is the same before and after the move.
            ASSERT_NEAR(moved[k].texelSizeX, base[k].texelSizeX, 1e-6f);
            const Vector3f step = ViewPosition(moved[k].view) - ViewPosition(base[k].view);
            for (const Vector3f& axis : {lightX, lightY})
            {
                // Movement along the light's direction is left out because it changes depth, not
                // the texel a point falls on. A step of 3.01 texels passes and one of 3.5 fails.
                const float texels = Dot(step, axis) / base[k].texelSizeX;
                EXPECT_NEAR(texels, std::round(texels), 0.02f) << "cascade " << k;
            }
        }
    }
}

TEST(ShadowCascadeFit, CloseFitClipsToTheReceiversAndDropsSlicesThatMissThem)
{
    // One cascade keeps the box free of the ten-texel border, so its size can be compared directly
    // with that of the receivers.
    DirectionalShadowFitSetup s = MakeFit(Vector3f(0, 2, 10), Quaternionf::identity(), 0, 1);
    // Receivers: a 2 x 2 patch of floor in front of the camera.
    s.receiverBounds = MinMaxAABB(Vector3f(-1, 0, 0), Vector3f(1, 0, 2));
    ShadowCascade c[kMaxShadowCascades];
    Matrix4x4f toShadow[kMaxShadowCascades];
    ASSERT_EQ(FitDirectionalCascades(s, c, toShadow), 1);
    // The patch seen from the light: 2 wide along light x (world z), sqrt(2) along light y.
    EXPECT_NEAR(BoxWidth(c[0]), 2.0f, 1e-3f);
    EXPECT_NEAR(2.0f / c[0].projection.Get(1, 1), std::sqrt(2.0f), 1e-3f);
    for (const Vector3f& p : {Vector3f(-1, 0, 0), Vector3f(1, 0, 2), Vector3f(0, 0, 1)})
    {
        Vector3f uv;
        ASSERT_TRUE(toShadow[0].PerspectiveMultiplyPoint3(p, uv));
        EXPECT_GE(uv.x, -0.01f);
        EXPECT_LE(uv.x, 1.01f);
        EXPECT_GE(uv.y, -0.01f);
        EXPECT_LE(uv.y, 1.01f);
    }
    // The camera stands at z = 10 and looks along -z, so receivers at z = 30 to 32 share no volume
    // with its view.
    s.receiverBounds = MinMaxAABB(Vector3f(-1, 0, 30), Vector3f(1, 0, 32)); // behind the camera
    // The array still holds the matrix from the first fit, so it is refilled before the call that
    // is expected to fit nothing.
    SetNoShadowMatrices(toShadow, true);
    EXPECT_EQ(FitDirectionalCascades(s, c, toShadow), 0);
    // c[0] was filled by the first fit, so the flag has to be cleared even when no cascade is
    // fitted.
    EXPECT_FALSE(c[0].valid);
    Vector3f uv;
    toShadow[0].PerspectiveMultiplyPoint3(Vector3f(3, 4, 5), uv);
    EXPECT_EQ(uv.x, 0.0f); // a no-shadow matrix: every receiver in front of the cleared depth
    EXPECT_EQ(uv.z, 0.0f);
    EXPECT_EQ(toShadow[0].Get(2, 3), 1.0f);
}

TEST(LocalShadowMatrices, NearPlanesFacesAndSpotProjection)
{
    // The minimum near plane fits 1 percent of the range, capped at 0.1: range 5 gives 0.05, and
    // range 50 gives 0.1 instead of 0.5. A larger setting, such as 0.3 for the point light, is
    // kept.
    EXPECT_FLOAT_EQ(SpotShadowNearPlane(0.02f, 5.0f), 0.05f);
    EXPECT_FLOAT_EQ(SpotShadowNearPlane(0.02f, 50.0f), 0.1f);
    EXPECT_FLOAT_EQ(PointShadowNearPlane(0.3f, 5.0f), 0.3f);

    const Vector3f light(1, 3, -2);
    Matrix4x4f views[6], projection;
    CalculatePointShadowFaces(light, 10.0f, 0.2f, views, projection);
    // The order is the cube-map face order +X, -X, +Y, -Y, +Z, -Z. A point 2 units along a face's
    // direction must land at (0, 0, -2) in that face's view, so swapped or mirrored-away faces
    // fail here. The light sits off the origin so that a missing translation shows as well.
    const Vector3f looks[6] = {Vector3f(1, 0, 0),  Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                               Vector3f(0, -1, 0), Vector3f(0, 0, 1),  Vector3f(0, 0, -1)};
    for (int f = 0; f < 6; ++f)
    {
        const Vector3f p = views[f].MultiplyPoint3(light + looks[f] * 2.0f);
        EXPECT_NEAR(p.x, 0.0f, 1e-5f) << "face " << f;
        EXPECT_NEAR(p.y, 0.0f, 1e-5f) << "face " << f;
        EXPECT_NEAR(p.z, -2.0f, 1e-5f) << "face " << f;
    }
    Vector3f clip;
    // The range of 10 times 1.01 puts the far plane at 10.1, and view space looks along -z, hence
    // the negative input.
    projection.PerspectiveMultiplyPoint3(Vector3f(0, 0, -10.1f), clip);
    EXPECT_NEAR(clip.z, 1.0f, 1e-4f); // far at 1.01 x range

    // A spot at (0, 3, 0) pointing down: a floor point under it lands in the map's centre, the
    // cone's edge at the map's edge.
    Matrix4x4f lightToWorld, worldToLight, view, toShadow;
    // A quarter turn about x takes the light's +z direction to -y, straight down.
    lightToWorld.SetTR(Vector3f(0, 3, 0), EulerToQuaternion(Vector3f(1.5707964f, 0, 0)));
    Matrix4x4f::InvertAffineTransform(lightToWorld, worldToLight);
    CalculateSpotShadowMatrices(worldToLight, 90.0f, 10.0f, 0.02f, false, view, projection, toShadow);
    Vector3f uv;
    ASSERT_TRUE(toShadow.PerspectiveMultiplyPoint3(Vector3f(0, 0, 0), uv));
    EXPECT_NEAR(uv.x, 0.5f, 1e-5f);
    EXPECT_NEAR(uv.y, 0.5f, 1e-5f);
    // A 90 degree cone has a half angle of 45 degrees, so from a height of 3 it reaches a radius
    // of 3 on the floor, and (3, 0, 0) lies exactly on its edge.
    ASSERT_TRUE(toShadow.PerspectiveMultiplyPoint3(Vector3f(3, 0, 0), uv));
    // Summing both offsets accepts any of the four edge midpoints, such as (1, 0.5) or (0.5, 0),
    // so the check does not depend on which map axis world x ends up on.
    EXPECT_NEAR(std::fabs(uv.x - 0.5f) + std::fabs(uv.y - 0.5f), 0.5f, 1e-4f);
}
