/*
 * Checks how SetBillboardCameraParams turns a view matrix and a camera position into a normal, a
 * tangent, a position and a heading angle, and how it switches the face-camera keyword. The
 * results land in a BuiltinShaderParamValues and a ShaderKeywordSet local to the test; the keyword
 * registry is shared, so the tests that look at the keyword start it first. BillboardShadowScope
 * is checked as a temporary override of the same vectors and keyword. The last test compares the
 * vertex layout's stride with its constant.
 */
#include "Runtime/Cameras/BillboardParams.h"
#include "Runtime/ShaderData/BuiltinShaderParams.h"
#include "Runtime/ShaderData/ShaderKeywords.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
// Sets rows 0 and 2 and leaves the rest as identity, so the result need not be a rotation; the
// inputs can be picked freely to reach each case.
Matrix4x4f ViewWithRows(const Vector3f& first, const Vector3f& third)
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 0) = first.x;
    m.Get(0, 1) = first.y;
    m.Get(0, 2) = first.z;
    m.Get(2, 0) = third.x;
    m.Get(2, 1) = third.y;
    m.Get(2, 2) = third.z;
    return m;
}

Vector3f VectorOf(const BuiltinShaderParamValues& v, int index)
{
    return Vector3f(v.vectors[index][0], v.vectors[index][1], v.vectors[index][2]);
}

constexpr float kPi = 3.14159265f;

TEST(BillboardParams, TangentNormalAndHeadingFollowTheViewsThirdRow)
{
    // The expected angle is atan2(normal.z, normal.x) brought into 0 to 2 pi: a normal of (0, 0,
    // -1) gives -pi/2, hence 3 pi/2.
    struct Case
    {
        Vector3f first, third;
        Vector3f tangent, normal;
        float angle;
    } cases[] = {
        {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, 1}, kPi / 2},
        {{1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 0}, 0},
        {{2, 0, 0}, {0, -1, 0}, {2, 0, 0}, {0, 0, -1}, 3 * kPi / 2}, // straight down: the first row as it is
        {{0, 0, 1}, {-1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, kPi},
    };
    for (const Case& c : cases)
    {
        BuiltinShaderParamValues values{};
        ShaderKeywordSet keywords{};
        const float angle =
            SetBillboardCameraParams(keywords, values, false, ViewWithRows(c.first, c.third), Vector3f(4, 5, 6));
        // Packs the third row into one number to name the failing case: (0, -1, 0) shows as -10.
        SCOPED_TRACE(c.third.x + 10 * c.third.y + 100 * c.third.z);
        EXPECT_NEAR(angle, c.angle, 1e-5f);
        const Vector3f tangent = VectorOf(values, kBillboardTangentVector);
        const Vector3f normal = VectorOf(values, kBillboardNormalVector);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(tangent[i], c.tangent[i], 1e-6f);
            EXPECT_NEAR(normal[i], c.normal[i], 1e-6f);
        }
        EXPECT_EQ(VectorOf(values, kBillboardCameraParamsVector), Vector3f(4, 5, 6));
        // The fourth component carries the same angle that the function returns.
        EXPECT_NEAR(values.vectors[kBillboardCameraParamsVector][3], c.angle, 1e-5f);
    }
}

TEST(BillboardParams, TheKeywordFollowsTheQualitySetting)
{
    ShaderKeywordRegistry::Startup();
    BuiltinShaderParamValues values{};
    ShaderKeywordSet keywords{};
    const int keyword = GetBillboardFaceCameraKeyword();
    ASSERT_GE(keyword, 0);
    SetBillboardCameraParams(keywords, values, true, Matrix4x4f::identity, Vector3f(0, 0, 0));
    EXPECT_TRUE(keywords.IsEnabled(keyword));
    SetBillboardCameraParams(keywords, values, false, Matrix4x4f::identity, Vector3f(0, 0, 0));
    EXPECT_FALSE(keywords.IsEnabled(keyword));
}

TEST(BillboardParams, AShadowScopeRestoresWhatItChangedAndNothingWhenUnset)
{
    ShaderKeywordRegistry::Startup();
    BuiltinShaderParamValues values{};
    ShaderKeywordSet keywords{};
    SetBillboardCameraParams(keywords, values, false, ViewWithRows({1, 0, 0}, {0, 0, 1}), Vector3f(1, 2, 3));
    const BuiltinShaderParamValues camera = values;
    {
        BillboardShadowScope scope(keywords, values);
        // Six calls in one scope: what comes back must be the values from before the first call,
        // not those of the previous face.
        for (int face = 0; face < 6; ++face)
        {
            scope.Set(true, Matrix4x4f::identity, Vector3f(7, 8, 9));
            EXPECT_EQ(VectorOf(values, kBillboardCameraParamsVector), Vector3f(7, 8, 9));
            EXPECT_TRUE(keywords.IsEnabled(GetBillboardFaceCameraKeyword()));
        }
    }
    // All four components are compared, as the camera vector's last one holds the angle.
    for (int v : {kBillboardNormalVector, kBillboardTangentVector, kBillboardCameraParamsVector})
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(values.vectors[v][i], camera.vectors[v][i]);
    EXPECT_FALSE(keywords.IsEnabled(GetBillboardFaceCameraKeyword()));

    {
        // Set is not called on this scope, so its end must write nothing back and the 42 has to
        // survive.
        BillboardShadowScope unset(keywords, values);
        values.vectors[kBillboardNormalVector][0] = 42.0f; // written meanwhile by someone else
    }
    EXPECT_EQ(values.vectors[kBillboardNormalVector][0], 42.0f);
}

TEST(BillboardParams, TheVertexLayoutHoldsPositionAndTwoTextureCoordinates)
{
    InitializeBillboardModule();
    uint32_t stride = 0;
    GetBillboardVertexLayout(&stride);
    EXPECT_EQ(stride, kBillboardVertexStride);
}
} // namespace
