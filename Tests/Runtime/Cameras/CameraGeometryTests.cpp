/*
 * These tests check a camera's geometry numerically: viewport rectangles in pixels, the
 * world-to-screen mapping and its inverse, projection overrides, and the limits placed on
 * settings. Most go through the camera's public calls: they set a state, read back a derived value
 * and compare it with a hand-worked number, a freshly inverted matrix or the point they started
 * from. The expected pixel values rest on a 1024 by 768 target. Several tests reuse one camera
 * across their cases, so state carries over from case to case and the order of setter calls
 * matters.
 */
#include "CameraTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Common/ConsoleCapture.h"

#include <cmath>
#include <functional>
#include <limits>

namespace
{
using CameraGeometryTest = CameraTest;

TEST_F(CameraGeometryTest, ViewportFractionsBecomePixelRectAndImplicitAspect)
{
    Camera* camera = MakeCamera("Camera");
    camera->SetNormalizedViewportRect(Rectf{0.5f, 0.0f, 0.5f, 1.0f});
    const RectInt pixels = camera->GetPixelRect();
    // Half of the 1024-pixel width starts at 512 and spans 512, at the full height of 768.
    EXPECT_EQ(pixels, (RectInt{512, 0, 512, 768}));
    EXPECT_FLOAT_EQ(camera->GetAspect(), 512.0f / 768.0f);
    // An explicit aspect survives viewport changes; the reset follows the rectangle again.
    camera->SetAspect(2.0f);
    camera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});
    EXPECT_FLOAT_EQ(camera->GetAspect(), 2.0f);
    camera->ResetAspect();
    EXPECT_FLOAT_EQ(camera->GetAspect(), 1024.0f / 768.0f);
    // Partly outside the target is clipped; wholly outside has no size and is not renderable.
    camera->SetNormalizedViewportRect(Rectf{0.75f, -0.5f, 0.5f, 1.0f});
    // Horizontally the rectangle runs from 768 to 1280 and is cut at 1024, leaving 256. Vertically
    // it runs from -384 to 384 and is cut at 0, leaving 384.
    EXPECT_EQ(camera->GetPixelRect(), (RectInt{768, 0, 256, 384}));
    camera->SetNormalizedViewportRect(Rectf{1.5f, 0.0f, 0.5f, 1.0f});
    EXPECT_EQ(camera->GetScreenViewportRect().width, 0.0f);
    EXPECT_FALSE(camera->IsValidToRender());
}

TEST(RoundRectToPixels, FloorsTheCornerTruncatesTheFarEdgesAndClampsWhatCannotConvert)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        Rectf in;
        RectInt out;
    };
    // The expected values fit adding one half before converting each edge, with the size taken as
    // far edge minus corner. In the first row x gives floor(-0.5 + 0.5) = 0 and the far edge gives
    // 99.7 + 0.5, truncated to 100, so the width is 100. In the third row the corner is
    // floor(-3.2) = -4 and the far edge is 6, so the width is 10.
    const Case cases[] = {
        {{-0.5f, 10.4f, 100.2f, 20.0f}, {0, 10, 100, 20}},
        {{0.0f, 0.0f, 1024.0f, 768.0f}, {0, 0, 1024, 768}},
        {{-3.7f, -2.0f, 10.0f, 1.0f}, {-4, -2, 10, 2}}, // the far edges never go below 0
        {{nan, nan, nan, nan}, {0, 0, 0, 0}},
        {{0.0f, 0.0f, -50.0f, -1.0f}, {0, 0, 0, 0}},
        {{0.0f, 0.0f, inf, 1e12f}, {0, 0, -1, -1}}, // clamped to 2^32 - 1, as 32-bit ints
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundRectToPixels(c.in), c.out) << c.in.x << " " << c.in.y << " " << c.in.width << " " << c.in.height;
    // Converting a NaN, a negative value or one beyond the range of the unsigned type is undefined
    // in C++, so these inputs must be caught before the cast. In-range values are truncated, not
    // rounded: 767.9 gives 767.
    EXPECT_EQ(ClampPixelSize(nan), 0u);
    EXPECT_EQ(ClampPixelSize(-1.0f), 0u);
    EXPECT_EQ(ClampPixelSize(1e20f), 0xFFFFFFFFu);
    EXPECT_EQ(ClampPixelSize(767.9f), 767u);
}

TEST_F(CameraGeometryTest, ScreenPointsUnprojectToTheWorldPointsTheyCameFrom)
{
    Camera* camera = MakeCamera("Camera");
    Transform* transform = camera->GetGameObject().QueryTransform();
    transform->SetPosition(Vector3f(1.0f, 2.0f, -10.0f));
    // The components are the sine and cosine of the half angle, 5 degrees. Turning and offsetting
    // the camera keeps an inverse that ignores its transform from passing.
    transform->SetRotation(Quaternionf(0.0f, 0.0871557f, 0.0f, 0.9961947f)); // 10 degrees about y
    for (bool ortho : {false, true})
    {
        camera->SetOrthographic(ortho);
        for (int i = 0; i < 10; ++i)
        {
            // The points run from (-3, 1.5, 2) to (3.3, -1.2, 19.1), all in front of the camera at
            // z = -10, so each one must project.
            const Vector3f p(-3.0f + 0.7f * static_cast<float>(i), 1.5f - 0.3f * static_cast<float>(i),
                             2.0f + 1.9f * static_cast<float>(i));
            bool ok = false;
            const Vector3f s = camera->WorldToScreenPoint(p, &ok);
            ASSERT_TRUE(ok);
            // The depth in s must survive the trip along with x and y, since it alone says how far
            // along the view the point lies.
            const Vector3f back = camera->ScreenToWorldPoint(s);
            EXPECT_NEAR(back.x, p.x, 2e-3f) << (ortho ? "ortho " : "perspective ") << i;
            EXPECT_NEAR(back.y, p.y, 2e-3f) << (ortho ? "ortho " : "perspective ") << i;
            EXPECT_NEAR(back.z, p.z, 2e-3f) << (ortho ? "ortho " : "perspective ") << i;
            const Vector3f v = camera->WorldToViewportPoint(p);
            const Vector3f fromViewport = camera->ViewportToWorldPoint(v);
            EXPECT_NEAR(fromViewport.x, p.x, 2e-3f);
        }
    }
}

// The inverses a ray reads are cached: after each change, a ray through a point's screen position
// (found through the forward matrix) still passes through the point, and the cached inverses match
// a fresh inversion. A ray is taken before each change, so a stale cache would be used.
TEST_F(CameraGeometryTest, RaysFollowTheCameraAfterEveryChangeToItsMatrices)
{
    Camera* camera = MakeCamera("Camera");
    GameObject* rig = MakeObject("Rig");
    Transform* transform = camera->GetGameObject().QueryTransform();
    transform->SetParent(rig->QueryTransform());
    transform->SetPosition(Vector3f(1.0f, 2.0f, -10.0f));
    // The state is saved before any case runs, so restoring it later has to replace the explicit
    // matrices set in between.
    Camera::MatrixState saved;
    camera->SaveMatrixState(saved);
    Matrix4x4f explicitView;
    explicitView.SetTranslate(Vector3f(0.0f, -1.0f, -12.0f));
    struct Case
    {
        const char* change;
        std::function<void()> apply;
    };
    // The changes accumulate on one camera, so their order counts. The orthographic size changes
    // while the orthographic mode is on, where it affects the projection. The second viewport
    // change comes after an explicit aspect, which viewport changes leave alone, so there the
    // screen mapping moves while the aspect stays at 3. The lambdas capture locals by reference
    // and must run inside this test.
    const Case cases[] = {
        {"move", [&] { transform->SetPosition(Vector3f(-2.0f, 0.5f, -8.0f)); }},
        {"turn", [&] { transform->SetRotation(Quaternionf(0.0f, 0.0871557f, 0.0f, 0.9961947f)); }},
        {"parent move", [&] { rig->QueryTransform()->SetPosition(Vector3f(0.0f, 3.0f, 1.0f)); }},
        {"field of view", [&] { camera->SetFieldOfView(35.0f); }},
        {"near plane", [&] { camera->SetNear(1.5f); }},
        {"orthographic", [&] { camera->SetOrthographic(true); }},
        {"orthographic size", [&] { camera->SetOrthographicSize(2.0f); }},
        {"perspective", [&] { camera->SetOrthographic(false); }},
        {"viewport",
         [&] {
             camera->SetNormalizedViewportRect(Rectf{0.25f, 0.0f, 0.5f, 0.75f});
         }},
        {"aspect", [&] { camera->SetAspect(3.0f); }},
        {"viewport, explicit aspect",
         [&] {
             camera->SetNormalizedViewportRect(Rectf{0.0f, 0.5f, 1.0f, 0.5f});
         }},
        {"explicit projection",
         [&]
         {
             Matrix4x4f m;
             m.SetPerspective(80.0f, 1.2f, 0.5f, 200.0f);
             camera->SetProjectionMatrix(m);
         }},
        {"explicit view", [&] { camera->SetWorldToCameraMatrix(explicitView); }},
        {"restored state", [&] { camera->RestoreMatrixState(saved); }},
        {"reset matrices",
         [&]
         {
             camera->ResetWorldToCameraMatrix();
             camera->ResetProjectionMatrix();
         }},
    };
    const Vector3f points[] = {Vector3f(0.5f, 1.0f, 4.0f), Vector3f(-1.5f, 2.5f, 9.0f)};
    for (const Case& c : cases)
    {
        (void)camera->ScreenPointToRay(Vector3f(300.0f, 200.0f, 0.0f));
        c.apply();
        for (const Vector3f& p : points)
        {
            bool ok = false;
            const Vector3f s = camera->WorldToScreenPoint(p, &ok);
            ASSERT_TRUE(ok) << c.change;
            const Ray ray = camera->ScreenPointToRay(s);
            // For a unit direction, the length of this cross product is the distance from the
            // point to the ray's line, so the check needs no matching depth.
            EXPECT_LT(Magnitude(Cross(p - ray.m_Origin, ray.m_Direction)), 2e-3f) << c.change;
        }
        // Comparing with a direct inversion also covers parts of the matrices that the two sample
        // points might not exercise.
        Matrix4x4f fresh;
        Matrix4x4f::InvertGaussJordan(camera->GetWorldToClipMatrix(), fresh);
        EXPECT_TRUE(MatricesNearlyEqual(camera->GetClipToWorldMatrix(), fresh, 1e-5f)) << c.change;
        Matrix4x4f::InvertGaussJordan(camera->GetWorldToCameraMatrix(), fresh);
        EXPECT_TRUE(MatricesNearlyEqual(camera->GetCameraToWorldMatrix(), fresh, 1e-5f)) << c.change;
    }
}

TEST_F(CameraGeometryTest, APointInTheCameraPlaneDoesNotProject)
{
    Camera* camera = MakeCamera("Camera");
    // Starting from true proves that the call writes the failure itself. The point has a view
    // depth of 0, so the perspective divide has no finite result, and the expected answer is a
    // zero vector with the flag cleared.
    bool ok = true;
    EXPECT_EQ(camera->WorldToScreenPoint(Vector3f(3.0f, 1.0f, 0.0f), &ok), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(ok);
    // The failed projection must not disturb later rays: the centre of the 1024 by 768 target
    // still looks straight along +z.
    const Ray ray = camera->ScreenPointToRay(Vector3f(512.0f, 384.0f, 0.0f));
    EXPECT_NEAR(ray.m_Direction.z, 1.0f, 1e-4f);
}

TEST_F(CameraGeometryTest, ObliqueProjectionsKeepTheComputedNonObliqueOne)
{
    Camera* camera = MakeCamera("Camera");
    // Taken before any override, this is the reference that the oblique matrix must not replace.
    const Matrix4x4f computed = camera->GetNonObliqueProjectionMatrix(camera->GetNear());
    Matrix4x4f oblique = camera->GetProjectionMatrix();
    // This element is zero in a plain perspective matrix; a nonzero value tilts the near plane,
    // which makes the projection oblique.
    oblique.Get(2, 0) = 0.25f;
    camera->SetProjectionMatrix(oblique);
    EXPECT_TRUE(MatricesNearlyEqual(camera->GetNonObliqueProjectionMatrix(camera->GetNear()), computed, 1e-6f));
    // The frustum is recovered at the camera's near plane and rebuilt with its far plane.
    camera->SetNear(1.0f);
    // Near and far must match those given to the plain matrix below, because the rebuild uses the
    // camera's own planes and not ones read from the matrix.
    camera->SetFar(50.0f);
    Matrix4x4f plain;
    plain.SetPerspective(30.0f, 2.0f, 1.0f, 50.0f);
    camera->SetProjectionMatrix(plain);
    EXPECT_TRUE(MatricesNearlyEqual(camera->GetNonObliqueProjectionMatrix(1.0f), plain, 1e-6f));
    // Moving the near plane keeps the frustum's sides.
    Matrix4x4f moved;
    // The same angle and aspect at a new near plane mean the near rectangle grows in proportion:
    // its half height goes from tan(15 degrees) x 1, about 0.268, to about 1.072 at distance 4.
    moved.SetPerspective(30.0f, 2.0f, 4.0f, 50.0f);
    EXPECT_TRUE(MatricesNearlyEqual(camera->GetNonObliqueProjectionMatrix(4.0f), moved, 1e-5f));
}

TEST_F(CameraGeometryTest, ConsistencyClampsPathPlanesAndUnknownClearKinds)
{
    Camera* camera = MakeCamera("Camera");
    struct Case
    {
        int path;
        float nearPlane, farPlane;
        uint32_t clear;
        int wantPath;
        float wantNear, wantFar;
        uint32_t wantClear;
    };
    // The rows show a path range of -1 to 3, a near plane of at least 0.01 and a far plane at
    // least 0.01 beyond it. The far limit is measured from the near plane after its own clamp: in
    // the first row 0.001 becomes 0.01, so far becomes 0.02 and not 0.011. Clear kinds 0 and 5
    // fall back to 1, while 3 is kept.
    const Case cases[] = {
        {7, 0.001f, 0.005f, 0, 3, 0.01f, 0.02f, 1},
        {-9, 0.3f, 1000.0f, 5, -1, 0.3f, 1000.0f, 1},
        {2, 1.0f, 1.0f, 3, 2, 1.0f, 1.01f, 3},
    };
    for (const Case& c : cases)
    {
        // Each row sets all four values, so nothing clamped in the previous row leaks into this
        // one.
        camera->SetRenderingPath(c.path);
        camera->SetNear(c.nearPlane);
        camera->SetFar(c.farPlane);
        camera->SetClearFlags(c.clear);
        camera->CheckConsistency();
        EXPECT_EQ(camera->GetRenderingPath(), c.wantPath);
        EXPECT_FLOAT_EQ(camera->GetNear(), c.wantNear);
        EXPECT_FLOAT_EQ(camera->GetFar(), c.wantFar);
        EXPECT_EQ(camera->GetClearFlags(), c.wantClear);
    }
}

TEST_F(CameraGeometryTest, MotionVectorsAddTheDepthTextureWithAWarning)
{
    Camera* camera = MakeCamera("Camera");
    // Value 4 is the motion vector bit and 1 the depth bit, so 4 is stored as 4 | 1 = 5 and 6 as
    // 7. Modes 5 and 7 already hold the depth bit and are stored unchanged without a warning.
    for (auto [mode, stored, warns] : {std::tuple{4, 5, true}, {6, 7, true}, {5, 5, false}, {7, 7, false}})
    {
        // A new capture for each mode, opened before the setter runs, keeps the warning from mode
        // 6 from being found when mode 5 is checked.
        ConsoleCapture console;
        camera->SetDepthTextureMode(mode);
        EXPECT_EQ(camera->GetDepthTextureMode(), stored);
        EXPECT_EQ(console.Contains("Motion vectors require depth texture."), warns) << mode;
    }
}
} // namespace
