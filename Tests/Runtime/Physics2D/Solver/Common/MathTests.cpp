/*
 * Checks the solver's vectors, matrices, rotations, transforms, boxes and sweeps against values
 * worked out by hand or against identities such as an inverse undoing its matrix. Exact comparison
 * is used where the result is a small whole number, a stored value or a defined zero, and a
 * tolerance where rounding enters. Matrix constructors take columns, which matters when reading
 * the literals. The last test covers the millisecond timer.
 */
#include "Runtime/Physics2D/Solver/Common/SolverMath.h"
#include "Runtime/Physics2D/Solver/Common/SolverTimer.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <random>

TEST(SolverMath, RecordsKeepTheirFieldOrder)
{
    // Pins the memory layout: position first, then the rotation with the sine before the cosine.
    // Code that reads these records as raw floats, as this test does below, depends on that order.
    static_assert(sizeof(b2Transform) == 16 && offsetof(b2Transform, q) == 8);
    static_assert(offsetof(b2Rot, s) == 0 && offsetof(b2Rot, c) == 4);
    // Three vectors take 24 bytes and two angles 8, which puts alpha0 at offset 32.
    static_assert(sizeof(b2Sweep) == 36 && offsetof(b2Sweep, alpha0) == 32);
    static_assert(sizeof(b2Mat33) == 36 && sizeof(b2AABB) == 16);
    b2Transform xf;
    xf.Set(b2Vec2(1.0f, 2.0f), 0.5f);
    const float* raw = reinterpret_cast<const float*>(&xf);
    EXPECT_EQ(raw[0], 1.0f);
    EXPECT_EQ(raw[1], 2.0f);
    EXPECT_EQ(raw[2], std::sin(0.5f));
    EXPECT_EQ(raw[3], std::cos(0.5f));
}

TEST(SolverMath, SingularMatricesSolveToZero)
{
    // The second column is twice the first, so the determinant is zero. The solve must return
    // zeros instead of dividing by it.
    const b2Mat33 singular(b2Vec3(1, 2, 3), b2Vec3(2, 4, 6), b2Vec3(0, 1, 1));
    const b2Vec3 x = singular.Solve33(b2Vec3(1, 1, 1));
    EXPECT_EQ(x.x, 0.0f);
    EXPECT_EQ(x.y, 0.0f);
    EXPECT_EQ(x.z, 0.0f);
    // The upper 2x2 block has the columns (1, 2) and (2, 4), with the determinant 1 * 4 - 2 * 2 =
    // 0.
    const b2Vec2 y = singular.Solve22(b2Vec2(1, 1));
    EXPECT_EQ(y.x, 0.0f);
    EXPECT_EQ(y.y, 0.0f);
    const b2Mat22 flat(b2Vec2(1, 2), b2Vec2(2, 4));
    EXPECT_EQ(flat.Solve(b2Vec2(3, 4)).LengthSquared(), 0.0f);
    // A sum of squared lengths is zero only when both columns are zero.
    EXPECT_EQ(flat.GetInverse().ex.LengthSquared() + flat.GetInverse().ey.LengthSquared(), 0.0f);
    b2Mat33 inverse;
    singular.GetInverse22(&inverse);
    EXPECT_EQ(inverse.ex.x + inverse.ey.y, 0.0f) << "the upper block is singular too";
}

TEST(SolverMath, SolvesAndInversesOfRegularMatrices)
{
    // The determinant is 4 * 5 - 1 * 2 = 18, well away from the singular case.
    const b2Mat33 A(b2Vec3(4, 1, 0), b2Vec3(1, 3, 1), b2Vec3(0, 1, 2));
    const b2Vec3 b(1, 2, 3);
    // Multiplies the solution back and measures what is left of b, which avoids writing out the
    // expected solution.
    const b2Vec3 r = b2Mul(A, A.Solve33(b)) - b;
    EXPECT_LT(b2Dot(r, r), 1e-10f);
    const b2Vec2 b2d(1, 2);
    const b2Vec2 r2 = b2Mul22(A, A.Solve22(b2d)) - b2d;
    EXPECT_LT(r2.LengthSquared(), 1e-10f);
    b2Mat33 inverse22;
    A.GetInverse22(&inverse22);
    // First row of the inverse times the first column (4, 1) of the upper block, which must give
    // the identity's 1.
    EXPECT_NEAR(inverse22.ex.x * 4 + inverse22.ey.x * 1, 1.0f, 1e-6f);
    // The inverse of the 2x2 block leaves the third diagonal entry at zero, so it is not a full
    // 3x3 inverse.
    EXPECT_EQ(inverse22.ez.z, 0.0f);
    const b2Mat22 M(b2Vec2(2, 1), b2Vec2(1, 3));
    const b2Mat22 Mi = M.GetInverse();
    const b2Vec2 v(0.7f, -1.3f);
    EXPECT_NEAR(b2Mul(Mi, b2Mul(M, v)).x, v.x, 1e-6f);
    EXPECT_NEAR(b2Mul(Mi, b2Mul(M, v)).y, v.y, 1e-6f);
    EXPECT_NEAR(M.Solve(b2Mul(M, v)).x, v.x, 1e-6f);
}

// The joints' effective masses: symmetric positive definite 3x3 matrices.
TEST(SolverMath, SymmetricInverseTimesTheMatrixIsTheIdentity)
{
    // A fixed seed repeats the same matrices on every run, so the matrix number in a failure
    // message can be reproduced.
    std::mt19937 random(104);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (int n = 0; n < 100; ++n)
    {
        // B^T B + I is symmetric positive definite.
        float B[3][3];
        for (auto& row : B)
            for (float& e : row)
                e = value(random);
        float S[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
            {
                // Starting from the identity keeps every eigenvalue at 1 or more, so no random B
                // can produce a nearly singular matrix.
                S[i][j] = i == j ? 1.0f : 0.0f;
                for (int k = 0; k < 3; ++k)
                    S[i][j] += B[k][i] * B[k][j];
            }
        const b2Mat33 A(b2Vec3(S[0][0], S[1][0], S[2][0]), b2Vec3(S[0][1], S[1][1], S[2][1]),
                        b2Vec3(S[0][2], S[1][2], S[2][2]));
        b2Mat33 inverse;
        A.GetSymInverse33(&inverse);
        // The inverse times column c of A must be column c of the identity.
        const b2Vec3 columns[3] = {b2Mul(inverse, A.ex), b2Mul(inverse, A.ey), b2Mul(inverse, A.ez)};
        for (int c = 0; c < 3; ++c)
        {
            const float e[3] = {columns[c].x, columns[c].y, columns[c].z};
            for (int r = 0; r < 3; ++r)
                ASSERT_NEAR(e[r], r == c ? 1.0f : 0.0f, 1e-5f) << "matrix " << n << " (" << r << ", " << c << ")";
        }
    }
}

TEST(SolverMath, NormalizeLeavesShortVectorsAlone)
{
    // A length of 1e-8 is under the cut-off: Normalize returns 0 and does not scale the vector, so
    // a caller can recognise the case by the result.
    b2Vec2 tiny(1e-8f, 0.0f);
    EXPECT_EQ(tiny.Normalize(), 0.0f);
    EXPECT_EQ(tiny.x, 1e-8f);
    b2Vec2 v(3.0f, 4.0f);
    EXPECT_FLOAT_EQ(v.Normalize(), 5.0f);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);
}

TEST(SolverMath, CrossesRotationsAndTransforms)
{
    // 1 * 4 - 2 * 3 = -2.
    EXPECT_EQ(b2Cross(b2Vec2(1, 2), b2Vec2(3, 4)), -2.0f);
    // Vector cross scalar gives (s * y, -s * x); scalar cross vector below gives the opposite
    // signs, so the argument order matters.
    EXPECT_EQ(b2Cross(b2Vec2(1, 2), 2.0f), b2Vec2(4, -2));
    EXPECT_EQ(b2Cross(2.0f, b2Vec2(1, 2)), b2Vec2(-4, 2));

    b2Transform A, B;
    A.Set(b2Vec2(1, -2), 0.7f);
    B.Set(b2Vec2(-3, 0.5f), -1.9f);
    const b2Vec2 v(0.25f, 2.0f);
    // b2MulT applies the inverse transform, so it takes the point back to where it started.
    const b2Vec2 back = b2MulT(A, b2Mul(A, v));
    EXPECT_NEAR(back.x, v.x, 1e-6f);
    EXPECT_NEAR(back.y, v.y, 1e-6f);
    // B seen from A, applied to a point, equals A's inverse of B's image.
    const b2Transform relative = b2MulT(A, B);
    const b2Vec2 viaRelative = b2Mul(relative, v);
    const b2Vec2 direct = b2MulT(A, b2Mul(B, v));
    EXPECT_NEAR(viaRelative.x, direct.x, 1e-5f);
    EXPECT_NEAR(viaRelative.y, direct.y, 1e-5f);
    // The relative angle is B's minus A's: -1.9 - 0.7 = -2.6. It lies between -pi and pi, so
    // GetAngle returns it without a wrap.
    EXPECT_NEAR(relative.q.GetAngle(), -2.6f, 1e-5f);
}

TEST(SolverMath, BoxesCombineContainAndMeasure)
{
    b2AABB a{b2Vec2(0, 0), b2Vec2(2, 1)};
    const b2AABB b{b2Vec2(-1, 0.5f), b2Vec2(1, 3)};
    EXPECT_EQ(a.GetPerimeter(), 6.0f);
    EXPECT_FALSE(a.Contains(b));
    b2AABB both;
    // Takes the smaller lower bounds and the larger upper bounds of the two boxes: (-1, 0) and (2,
    // 3).
    both.Combine(a, b);
    EXPECT_EQ(both.lowerBound, b2Vec2(-1, 0));
    EXPECT_EQ(both.upperBound, b2Vec2(2, 3));
    EXPECT_TRUE(both.Contains(a)) << "touching edges count as inside";
    EXPECT_TRUE(both.Contains(both));
    // The overload with one argument grows the box in place.
    a.Combine(b);
    EXPECT_EQ(a.upperBound, both.upperBound);
}

TEST(SolverMath, SweepsInterpolateAndNormalize)
{
    b2Sweep sweep;
    sweep.localCenter = b2Vec2(1, 0);
    sweep.c0 = b2Vec2(0, 0);
    sweep.c = b2Vec2(2, 0);
    sweep.a0 = 0.0f;
    sweep.a = b2_pi;
    b2Transform xf;
    // Halfway, the centre is at (1, 0) and the angle is pi / 2. The local centre (1, 0) turns into
    // (0, 1), so the origin is (1, 0) - (0, 1) = (1, -1).
    sweep.GetTransform(&xf, 0.5f);
    // Centre (1, 0) turned a quarter: the body origin sits at the centre minus the turned offset.
    EXPECT_NEAR(xf.p.x, 1.0f, 1e-6f);
    EXPECT_NEAR(xf.p.y, -1.0f, 1e-6f);

    // Normalize brings a0 into the range from 0 to 2 pi by whole turns: 7 loses one, -1 gains one
    // and 3 stays.
    const struct
    {
        float a0, a, expectedA0;
    } cases[] = {{7.0f, 8.0f, 7.0f - 6.2831855f}, {-1.0f, 0.0f, -1.0f + 6.2831855f}, {3.0f, 1.0f, 3.0f}};
    for (const auto& c : cases)
    {
        sweep.a0 = c.a0;
        sweep.a = c.a;
        sweep.Normalize();
        EXPECT_NEAR(sweep.a0, c.expectedA0, 1e-5f) << c.a0;
        // The difference between the angles is the rotation of the step, so shifting a0 alone
        // would add a full turn to it.
        EXPECT_NEAR(sweep.a - sweep.a0, c.a - c.a0, 1e-5f) << "a moves by the same amount";
    }
}

TEST(SolverTimer, CountsMillisecondsSinceTheReset)
{
    b2Timer timer;
    // The elapsed time depends on the machine's load, so the limits are wide and no exact value is
    // expected.
    const float first = timer.GetMilliseconds();
    EXPECT_GE(first, 0.0f);
    EXPECT_LT(first, 1000.0f);
    timer.Reset();
    EXPECT_LE(timer.GetMilliseconds(), 1000.0f);
}
