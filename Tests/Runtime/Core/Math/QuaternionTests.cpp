#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
const float kPi = 3.1415927f;
const float kDeg = kPi / 180.0f;

void ExpectSameRotation(const Quaternionf& a, const Quaternionf& b, float eps)
{
    const Vector3f probes[] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    for (const Vector3f& p : probes)
    {
        const Vector3f ra = RotateVectorByQuat(a, p), rb = RotateVectorByQuat(b, p);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(ra[i], rb[i], eps);
    }
}

// Which angle comes from the arcsine and which one is forced to zero in gimbal lock.
struct OrderInfo
{
    RotationOrder order;
    int asinAxis;
    int zeroedAxis;
};
const OrderInfo kOrders[] = {
    {kRotationOrderXYZ, 1, 0}, {kRotationOrderXZY, 2, 0}, {kRotationOrderYZX, 2, 1},
    {kRotationOrderYXZ, 0, 1}, {kRotationOrderZXY, 0, 2}, {kRotationOrderZYX, 1, 2},
};
} // namespace

TEST(Quaternion, HamiltonProductAppliesRightOperandFirst)
{
    const Quaternionf qx = EulerToQuaternion(Vector3f(kPi / 2, 0, 0), kRotationOrderXYZ);
    const Quaternionf qz = EulerToQuaternion(Vector3f(0, 0, kPi / 2), kRotationOrderXYZ);
    // qz * qx: x first (y axis -> z axis), then z (z stays).
    const Vector3f r = RotateVectorByQuat(qz * qx, Vector3f(0, 1, 0));
    EXPECT_NEAR(r.z, 1.0f, 1e-6f);
}

TEST(Quaternion, EulerOrdersMatchTheirProducts)
{
    const Vector3f e(0.3f, -0.5f, 0.9f);
    const Quaternionf qX = EulerToQuaternion(Vector3f(e.x, 0, 0)), qY = EulerToQuaternion(Vector3f(0, e.y, 0)),
                      qZ = EulerToQuaternion(Vector3f(0, 0, e.z));
    ExpectSameRotation(EulerToQuaternion(e, kRotationOrderXYZ), qZ * qY * qX, 1e-6f);
    ExpectSameRotation(EulerToQuaternion(e, kRotationOrderXZY), qY * qZ * qX, 1e-6f);
    ExpectSameRotation(EulerToQuaternion(e, kRotationOrderYZX), qX * qZ * qY, 1e-6f);
    ExpectSameRotation(EulerToQuaternion(e, kRotationOrderYXZ), qZ * qX * qY, 1e-6f);
    ExpectSameRotation(EulerToQuaternion(e, kRotationOrderZXY), qY * qX * qZ, 1e-6f);
    ExpectSameRotation(EulerToQuaternion(e, kRotationOrderZYX), qX * qY * qZ, 1e-6f);
}

TEST(Quaternion, EulerRoundTripInAllSixOrders)
{
    const Vector3f angles[] = {
        Vector3f(10, 20, 30) * kDeg, Vector3f(-45, 60, -120) * kDeg, Vector3f(170, -80, 5) * kDeg,
        Vector3f(0, 0, 0),           Vector3f(-179, 1, 89) * kDeg,   Vector3f(33, -89, 150) * kDeg,
    };
    for (const OrderInfo& info : kOrders)
    {
        for (Vector3f e : angles)
        {
            // Keep the arcsine angle inside its principal range so the answer is unique.
            e[info.asinAxis] = std::fmax(std::fmin(e[info.asinAxis], 85 * kDeg), -85 * kDeg);
            const Quaternionf q = EulerToQuaternion(e, info.order);
            const Vector3f back = QuaternionToEuler(q, info.order);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(back[i], e[i], 2e-4f) << "order " << info.order << " axis " << i;
        }
    }
}

TEST(Quaternion, EulerGimbalLockForcesOneAngleToZero)
{
    for (const OrderInfo& info : kOrders)
    {
        for (float sign : {1.0f, -1.0f})
        {
            Vector3f e(0.4f, 0.7f, -0.3f);
            e[info.asinAxis] = sign * kPi / 2;
            const Quaternionf q = EulerToQuaternion(e, info.order);
            const Vector3f back = QuaternionToEuler(q, info.order);
            EXPECT_EQ(back[info.zeroedAxis], 0.0f) << "order " << info.order;
            EXPECT_NEAR(std::fabs(back[info.asinAxis]), kPi / 2, 2e-3f);
            ExpectSameRotation(EulerToQuaternion(back, info.order), q, 2e-3f);
        }
    }
}

TEST(Quaternion, PureXRotationInDefaultOrder)
{
    for (float a : {10.0f, 45.0f, 89.0f})
    {
        const float r = a * kDeg;
        const Quaternionf q(std::sin(r / 2), 0, 0, std::cos(r / 2));
        const Vector3f e = QuaternionToEuler(q, kRotationOrderZXY);
        EXPECT_NEAR(e.x, r, 1e-5f);
        EXPECT_EQ(e.y, 0.0f);
        EXPECT_EQ(e.z, 0.0f);
    }
}

TEST(Quaternion, Slerp)
{
    const Quaternionf a = Quaternionf::identity();
    const Quaternionf b = EulerToQuaternion(Vector3f(0, 0, kPi / 2));
    ExpectSameRotation(Slerp(a, b, 0.5f), EulerToQuaternion(Vector3f(0, 0, kPi / 4)), 1e-6f);
    const Quaternionf s = Slerp(a, b, 0.0f);
    EXPECT_NEAR(s.w, 1.0f, 1e-6f);

    // q and -q: the second operand is flipped, so the result is q.
    const Quaternionf q = EulerToQuaternion(Vector3f(0.3f, 0.2f, 0.1f));
    const Quaternionf r = Slerp(q, -q, 0.7f);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(r[i], q[i], 1e-6f);

    // Close quaternions take the normalised lerp: unit length.
    const Quaternionf c = EulerToQuaternion(Vector3f(0.31f, 0.2f, 0.1f));
    EXPECT_NEAR(Magnitude(Slerp(q, c, 0.37f)), 1.0f, 1e-6f);
}

TEST(Quaternion, MatrixConversionsRoundTrip)
{
    const Quaternionf qs[] = {
        EulerToQuaternion(Vector3f(0.3f, 0.2f, 0.1f)), EulerToQuaternion(Vector3f(kPi, 0, 0)), // trace -1: x largest
        EulerToQuaternion(Vector3f(0, kPi * 0.99f, 0)),                                        // y largest
        EulerToQuaternion(Vector3f(0.1f, 0, kPi * 0.9f)),                                      // z largest
    };
    for (const Quaternionf& q : qs)
    {
        Matrix4x4f m;
        QuaternionToMatrix4x4(q, m);
        EXPECT_EQ(m[15], 1.0f);
        EXPECT_EQ(m[12], 0.0f);
        Quaternionf back;
        MatrixToQuaternion(m, back);
        EXPECT_NEAR(Magnitude(back), 1.0f, 1e-6f);
        ExpectSameRotation(back, q, 1e-5f);
    }
}

TEST(Quaternion, FromToAndLookRotation)
{
    const Quaternionf q = FromToRotationChecked(Vector3f(2, 0, 0), Vector3f(0, 0, 3));
    const Vector3f r = RotateVectorByQuat(q, Vector3f(1, 0, 0));
    EXPECT_NEAR(r.z, 1.0f, 1e-6f);
    EXPECT_EQ(FromToRotationChecked(Vector3f(1e-6f, 0, 0), Vector3f(0, 1, 0)), Quaternionf::identity());

    Quaternionf look;
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(1, 0, 0), Vector3f(0, 1, 0), &look));
    const Vector3f fwd = RotateVectorByQuat(look, Vector3f(0, 0, 1));
    EXPECT_NEAR(fwd.x, 1.0f, 1e-6f);
}

TEST(VectorHelpers, NormalizeStable)
{
    float inv = -1;
    EXPECT_EQ(NormalizeStable(Vector3f(0, 0, 0), &inv), Vector3f(0, 1, 0));
    EXPECT_EQ(inv, 0.0f);
    EXPECT_EQ(NormalizeStable(Vector3f(1e-5f, -1e-5f, 1e-6f), &inv), Vector3f(0, 1, 0));

    const Vector3f n = NormalizeStable(Vector3f(1e-5f, 3, -4), &inv);
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_NEAR(n.y, 0.6f, 1e-7f);
    EXPECT_NEAR(n.z, -0.8f, 1e-7f);
    EXPECT_NEAR(inv, 0.2f, 1e-7f);

    // Huge components would overflow a plain length computation.
    const Vector3f big = NormalizeStable(Vector3f(3e30f, 4e30f, 0), &inv);
    EXPECT_NEAR(big.x, 0.6f, 1e-6f);
    EXPECT_NEAR(big.y, 0.8f, 1e-6f);
}

TEST(VectorHelpers, PerpendicularMoveTowardsRotateTowardsSlerp)
{
    for (Vector3f n : {Vector3f(0, 0, 1), Vector3f(1, 0, 0), Normalize(Vector3f(1, 2, 3))})
    {
        const Vector3f p = PerpendicularVector(n);
        EXPECT_NEAR(Dot(p, n), 0.0f, 1e-6f);
        EXPECT_NEAR(Magnitude(p), 1.0f, 1e-6f);
    }

    EXPECT_EQ(MoveTowards(Vector3f(0, 0, 0), Vector3f(10, 0, 0), 3), Vector3f(3, 0, 0));
    EXPECT_EQ(MoveTowards(Vector3f(0, 0, 0), Vector3f(1, 0, 0), 3), Vector3f(1, 0, 0));

    // Opposite vectors turn by exactly maxAngle about the perpendicular axis.
    const float step = 2.5f;
    const Vector3f r = RotateTowards(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), step, 0);
    EXPECT_NEAR(std::acos(Dot(r, Vector3f(1, 0, 0))), step, 1e-5f);
    EXPECT_NEAR(Magnitude(r), 1.0f, 1e-6f);

    const Vector3f t = RotateTowards(Vector3f(1, 0, 0), Vector3f(0, 3, 0), kPi / 4, 1.0f);
    EXPECT_NEAR(t.x, std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(t.y, std::sqrt(2.0f), 1e-5f);

    const Vector3f s = SlerpVector(Vector3f(2, 0, 0), Vector3f(0, 4, 0), 0.5f);
    EXPECT_NEAR(Magnitude(s), 3.0f, 1e-5f);
    EXPECT_NEAR(s.x, s.y, 1e-5f);
    EXPECT_EQ(SlerpVector(Vector3f(0, 0, 0), Vector3f(2, 0, 0), 0.5f), Vector3f(1, 0, 0));
}

TEST(VectorHelpers, ScaledAsinClampsItsArgument)
{
    EXPECT_FLOAT_EQ(ScaledAsinAngle(2.0f, 1.5f), kPi);
    EXPECT_FLOAT_EQ(ScaledAsinAngle(-1.0f, -7.0f), kPi / 2);
}
