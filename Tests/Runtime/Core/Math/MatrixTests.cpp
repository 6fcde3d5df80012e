/*
 * Checks the 4x4 and 3x3 matrix classes: storage order, products, inverses, projections, and
 * building from position, rotation and scale. Products and inverses are measured against a plain
 * multiplication done in double, so the matrix code does not vouch for itself. Outputs are often
 * filled with other values before a call that is expected to fail, because what a failed call
 * leaves behind is part of what is tested. Projection entries are compared with fractions worked
 * out from the planes.
 */
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
// A fixed invertible matrix without symmetry, whose bottom row is not 0, 0, 0, 1. It therefore
// exercises the general paths and shows which routines disregard that row.
Matrix4x4f Sample()
{
    return Matrix4x4f(2, 0.5f, -1, 3, 0.25f, 1.5f, 0.75f, -2, 1, -0.5f, 3, 4, 0.1f, 0.2f, 0.3f, 1);
}

// Row times column, summed in double and rounded once per element, so that the error measured
// belongs to the routine under test.
Matrix4x4f ReferenceMultiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r;
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c)
        {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += (double)a.Get(row, k) * b.Get(k, c);
            r.Get(row, c) = (float)s;
        }
    return r;
}

bool IsAllZero(const Matrix4x4f& m)
{
    for (float v : m.m_Data)
        if (v != 0.0f)
            return false;
    return true;
}
} // namespace

TEST(Matrix4x4, LayoutIsColumnMajorWithTranslationIn12To14)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 2, 3));
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(m[13], 2.0f);
    EXPECT_EQ(m[14], 3.0f);
    // An element's index is row + 4 * column, so row 0 of column 3 is element 12.
    EXPECT_EQ(m.Get(0, 3), 1.0f);
    const Vector3f p = m.MultiplyPoint3(Vector3f(1, 1, 1));
    EXPECT_EQ(p, Vector3f(2, 3, 4));
}

TEST(Matrix4x4, MultiplyMatchesReferenceAndComposesRightToLeft)
{
    Matrix4x4f a = Sample();
    Matrix4x4f b;
    b.SetTRS(Vector3f(1, -2, 3), EulerToQuaternion(Vector3f(0.3f, 0.2f, 0.1f)), Vector3f(1, 2, 3));
    // Multiply works in place with its argument on the right, so a is copied first to stay
    // available for the reference.
    Matrix4x4f ab = a;
    ab.Multiply(b);
    EXPECT_TRUE(MatricesNearlyEqual(ab, ReferenceMultiply(a, b), 1e-5f));

    // (a*b)*p == a*(b*p) for an affine pair.
    Matrix4x4f t;
    t.SetTranslate(Vector3f(5, 0, 0));
    Matrix4x4f s;
    s.SetScale(Vector3f(2, 2, 2));
    // The right-hand factor acts first: (1, 1, 1) is scaled to (2, 2, 2) and then moved to (7, 2,
    // 2). The other order would give x = 12.
    Matrix4x4f ts = t;
    ts.Multiply(s);
    EXPECT_EQ(ts.MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(7, 2, 2));
}

TEST(Matrix4x4, MultiplyAffineIgnoresBottomRow)
{
    Matrix4x4f a = Sample(), b = Sample();
    b.m_Data[3] = 99.0f; // ignored
    Matrix4x4f out;
    MultiplyAffine(a, b, out);
    // Elements 3, 7, 11 and 15 form the bottom row. Setting them to 0, 0, 0, 1 in copies gives the
    // product the affine routine is expected to produce from the unmodified inputs.
    Matrix4x4f a3 = a, b3 = b;
    a3.m_Data[3] = a3.m_Data[7] = a3.m_Data[11] = 0;
    a3.m_Data[15] = 1;
    b3.m_Data[3] = b3.m_Data[7] = b3.m_Data[11] = 0;
    b3.m_Data[15] = 1;
    EXPECT_TRUE(MatricesNearlyEqual(out, ReferenceMultiply(a3, b3), 1e-5f));
    EXPECT_EQ(out.m_Data[3], 0.0f);
    EXPECT_EQ(out.m_Data[15], 1.0f);
}

TEST(Matrix4x4, InvertGaussJordanGivesInverseAndZeroesSingular)
{
    Matrix4x4f inv;
    ASSERT_TRUE(Matrix4x4f::InvertGaussJordan(Sample(), inv));
    EXPECT_TRUE(MatricesNearlyEqual(ReferenceMultiply(Sample(), inv), Matrix4x4f::identity, 1e-5f));

    // Needs pivoting: zero on the leading diagonal.
    Matrix4x4f perm(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0);
    ASSERT_TRUE(Matrix4x4f::InvertGaussJordan(perm, inv));
    EXPECT_TRUE(MatricesNearlyEqual(ReferenceMultiply(perm, inv), Matrix4x4f::identity, 0.0f));

    Matrix4x4f singular = Sample();
    for (int r = 0; r < 4; ++r)
        singular.Get(r, 2) = 2.0f * singular.Get(r, 0); // dependent columns
    // Filled with non-zero values so that IsAllZero proves the failing call cleared its output.
    inv = Sample();
    EXPECT_FALSE(Matrix4x4f::InvertGaussJordan(singular, inv));
    EXPECT_TRUE(IsAllZero(inv));
}

TEST(Matrix4x4, InvertAffineTransformThreshold)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, 2, 3), EulerToQuaternion(Vector3f(0.5f, -0.25f, 1.0f)), Vector3f(2, 0.5f, 4));
    Matrix4x4f inv;
    ASSERT_TRUE(Matrix4x4f::InvertAffineTransform(m, inv));
    EXPECT_TRUE(MatricesNearlyEqual(ReferenceMultiply(m, inv), Matrix4x4f::identity, 1e-5f));
    EXPECT_EQ(inv.m_Data[3], 0.0f);
    EXPECT_EQ(inv.m_Data[15], 1.0f);

    // det = 1e-15, det^2 < 1e-25: refused although the 4x4 is invertible.
    Matrix4x4f tiny;
    tiny.SetScale(Vector3f(1e-5f, 1e-5f, 1e-5f));
    inv = m;
    EXPECT_FALSE(Matrix4x4f::InvertAffineTransform(tiny, inv));
    EXPECT_TRUE(IsAllZero(inv));
    // The general inverse accepts the matrix that the affine one has just refused, so the two
    // cannot be swapped freely for very small scales.
    EXPECT_TRUE(Matrix4x4f::InvertGaussJordan(tiny, inv));

    // det = 1e-12, det^2 = 1e-24 >= 1e-25: accepted.
    Matrix4x4f small;
    small.SetScale(Vector3f(1e-4f, 1e-4f, 1e-4f));
    EXPECT_TRUE(Matrix4x4f::InvertAffineTransform(small, inv));
    // The inverse of a scale of 1e-4 is 1e4, and the tolerance of 1 is one part in ten thousand of
    // that.
    EXPECT_NEAR(inv.m_Data[0], 1e4f, 1.0f);
}

TEST(Matrix4x4, DeterminantAndTranspose)
{
    Matrix4x4f s;
    s.SetScale(Vector3f(2, 3, 4));
    EXPECT_FLOAT_EQ(s.GetDeterminant(), 24.0f);
    Matrix4x4f a = Sample(), t = Sample();
    t.Transpose();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(a.Get(r, c), t.Get(c, r));
    EXPECT_NEAR(a.GetDeterminant(), t.GetDeterminant(), 1e-4f);
}

TEST(Matrix4x4, FrustumTakesTopThenBottomOrthoBottomThenTop)
{
    Matrix4x4f f;
    f.SetFrustum(-1, 1, 2, -1, 1, 10); // top 2, bottom -1
    // With height t - b = 3 and near 1, element 5 is 2 * 1 / 3 and element 9 is (2 - 1) / 3. The
    // depth entries are -(10 + 1) / 9 and -2 * 10 * 1 / 9.
    EXPECT_FLOAT_EQ(f[5], 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(f[9], 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(f[10], -11.0f / 9.0f);
    EXPECT_FLOAT_EQ(f[14], -20.0f / 9.0f);
    EXPECT_EQ(f[11], -1.0f);
    EXPECT_EQ(f[15], 0.0f);

    Matrix4x4f o;
    o.SetOrtho(-1, 1, -1, 3, 0, 10); // bottom -1, top 3
    // The height is 4, so the scale is 2 / 4 and the offset -(3 - 1) / 4. For depth 0 to 10 they
    // are -2 / 10 and -10 / 10.
    EXPECT_FLOAT_EQ(o[5], 0.5f);
    EXPECT_FLOAT_EQ(o[13], -0.5f);
    EXPECT_FLOAT_EQ(o[10], -0.2f);
    EXPECT_FLOAT_EQ(o[14], -1.0f);
    EXPECT_EQ(o[15], 1.0f);
}

TEST(Matrix4x4, PerspectiveMapsNearAndFarToClipRange)
{
    Matrix4x4f p;
    p.SetPerspective(90.0f, 2.0f, 1.0f, 100.0f);
    // Half of 90 degrees has cotangent 1, which is the y scale, and the x scale is that divided by
    // the aspect of 2.
    EXPECT_NEAR(p[5], 1.0f, 1e-6f);
    EXPECT_NEAR(p[0], 0.5f, 1e-6f);
    Vector3f n, f;
    // The view looks down -z, so the near plane is z = -1 and the far plane z = -100. After the
    // divide by w they land on -1 and 1.
    p.PerspectiveMultiplyPoint3(Vector3f(0, 0, -1), n);
    p.PerspectiveMultiplyPoint3(Vector3f(0, 0, -100), f);
    EXPECT_NEAR(n.z, -1.0f, 1e-5f);
    EXPECT_NEAR(f.z, 1.0f, 1e-5f);
    Matrix4x4f c;
    c.SetPerspectiveFromCotangent(1.0f, 1.0f, 100.0f);
    EXPECT_EQ(c[0], 1.0f);
    // The depth entry depends on near and far alone, so it matches although the two projections
    // have different aspects.
    EXPECT_EQ(c[10], p[10]);
}

TEST(Matrix4x4, SetDepthRange)
{
    Matrix4x4f o;
    o.SetOrtho(-2, 3, -1, 4, 0.5f, 10);
    Matrix4x4f before = o;
    // The arguments are the current near plane, the new near and the new far. Only elements 10 and
    // 14 may change, here to -2 / (5 - 1) = -0.5 and -(5 + 1) / (5 - 1) = -1.5.
    o.SetDepthRange(0.5f, 1.0f, 5.0f);
    for (int i = 0; i < 16; ++i)
    {
        if (i == 10 || i == 14)
            continue;
        EXPECT_EQ(o[i], before[i]) << i;
    }
    EXPECT_FLOAT_EQ(o[10], -0.5f);
    EXPECT_FLOAT_EQ(o[14], -1.5f);

    Matrix4x4f p, expected;
    p.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    // Changing the range afterwards must give the same matrix as building the projection with the
    // new planes, without disturbing the field of view.
    p.SetDepthRange(0.3f, 1.0f, 500.0f);
    expected.SetPerspective(60.0f, 1.5f, 1.0f, 500.0f);
    EXPECT_TRUE(MatricesNearlyEqual(p, expected, 1e-5f));
}

TEST(Matrix4x4, ClassifyScale)
{
    const float eps = 1e-3f;
    Matrix4x4f m;
    // A deviation of a third of eps still counts as no scale, result 0. Results 1 and 2 mean
    // uniform and non-uniform scale, and an all-zero scale is reported as 2 even though its axes
    // are equal.
    m.SetScale(Vector3f(1 + eps / 3, 1, 1));
    EXPECT_EQ(m.ClassifyScale(eps), 0);
    m.SetScale(Vector3f(2, 2, 2));
    EXPECT_EQ(m.ClassifyScale(eps), 1);
    m.SetScale(Vector3f(1, 2, 1));
    EXPECT_EQ(m.ClassifyScale(eps), 2);
    m.SetScale(Vector3f(0, 0, 0));
    EXPECT_EQ(m.ClassifyScale(eps), 2);
}

TEST(Matrix4x4, TRSAndInverseTR)
{
    const Vector3f pos(1, 2, 3);
    const Quaternionf rot = EulerToQuaternion(Vector3f(0.4f, 1.1f, -0.7f));
    Matrix4x4f tr, inv;
    tr.SetTR(pos, rot);
    inv.SetInverseTR(pos, rot);
    EXPECT_TRUE(MatricesNearlyEqual(ReferenceMultiply(tr, inv), Matrix4x4f::identity, 1e-5f));

    Matrix4x4f trs;
    trs.SetTRS(pos, rot, Vector3f(2, 3, 4));
    const Vector3f v(0.5f, -1, 2);
    // SetTRS scales first, then rotates and then moves, and the expected point is built in that
    // order.
    const Vector3f expected = RotateVectorByQuat(rot, Scale(v, Vector3f(2, 3, 4))) + pos;
    const Vector3f got = trs.MultiplyPoint3(v);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-5f);

    Matrix4x4f t = tr;
    // The offset is applied in the matrix's own space: the origin ends up where tr takes (1, 0,
    // 0), so the step is rotated along with it.
    t.Translate(Vector3f(1, 0, 0));
    const Vector3f moved = t.MultiplyPoint3(Vector3f(0, 0, 0));
    const Vector3f expectMoved = tr.MultiplyPoint3(Vector3f(1, 0, 0));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(moved[i], expectMoved[i], 1e-6f);
}

TEST(Matrix4x4, BasisForms)
{
    const Vector3f x(1, 2, 3), y(4, 5, 6), z(7, 8, 9), p(10, 11, 12);
    Matrix4x4f m;
    m.SetPositionAndBasis(p, x, y, z);
    EXPECT_EQ(m.GetAxisX(), x);
    EXPECT_EQ(m.GetAxisZ(), z);
    EXPECT_EQ(m.GetPosition(), p);
    EXPECT_EQ(m[15], 1.0f);
    Matrix4x4f t;
    // Stores the axes as rows where SetBasis stores them as columns, so transposing one must give
    // exactly the other.
    t.SetBasisTransposed(x, y, z);
    Matrix4x4f b;
    b.SetBasis(x, y, z);
    b.Transpose();
    EXPECT_TRUE(MatricesNearlyEqual(t, b, 0.0f));
    m.ScaleColumns(Vector3f(2, 1, 0));
    EXPECT_EQ(m.GetAxisX(), x * 2.0f);
    EXPECT_EQ(m.GetAxisZ(), Vector3f(0, 0, 0));
}

TEST(Matrix4x4, StridedTransformPositionsAndDirections)
{
    // The padding makes the input stride differ from the output stride, so a routine that used one
    // for both would read the wrong positions.
    struct Vertex
    {
        Vector3f p;
        float pad;
    };
    Vertex in[3] = {{Vector3f(1, 0, 0), 7}, {Vector3f(0, 1, 0), 7}, {Vector3f(0, 0, 1), 7}};
    // One element more than is transformed. It must still be zero afterwards, which shows that the
    // count is respected.
    Vector3f out[4] = {};
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, 1, 1), Quaternionf::identity(), Vector3f(2, 2, 2));
    TransformPositions(m, &in[0].p, sizeof(Vertex), out, sizeof(Vector3f), 3);
    EXPECT_EQ(out[0], Vector3f(3, 1, 1));
    EXPECT_EQ(out[2], Vector3f(1, 1, 3));
    EXPECT_EQ(out[3], Vector3f(0, 0, 0));
    // Directions are scaled and rotated but not moved: (0, 1, 0) becomes (0, 2, 0), without the
    // (1, 1, 1) that positions receive.
    TransformDirections(m, &in[0].p, sizeof(Vertex), out, sizeof(Vector3f), 3);
    EXPECT_EQ(out[1], Vector3f(0, 2, 0));
    TransformDirections(m, &in[0].p, sizeof(Vertex), out, sizeof(Vector3f), 0);
    EXPECT_EQ(out[1], Vector3f(0, 2, 0));
}

TEST(Matrix3x3, InvertAndInvertTranspose)
{
    Matrix3x3f m(2, 0, 1, 0, 3, 0, 1, 0, 1);
    Matrix3x3f inv = m;
    ASSERT_TRUE(inv.Invert());
    Matrix3x3f prod = m;
    prod.Multiply(inv);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(prod.m_Data[i], Matrix3x3f::identity.m_Data[i], 1e-6f);

    Matrix3x3f it = m;
    ASSERT_TRUE(it.InvertTranspose());
    EXPECT_NEAR(it.Get(0, 2), inv.Get(2, 0), 1e-6f);

    // The second triple is twice the first, so there is no inverse. Invert works in place, so on
    // failure the original values are gone and zeros remain.
    Matrix3x3f singular(1, 2, 3, 2, 4, 6, 0, 0, 1);
    EXPECT_FALSE(singular.Invert());
    for (float v : singular.m_Data)
        EXPECT_EQ(v, 0.0f);
}

TEST(Matrix3x3, AxisAngleAndFromTo)
{
    Matrix3x3f m;
    m.SetAxisAngle(Vector3f(0, 0, 1), 3.1415927f / 2);
    const Vector3f r = m.MultiplyVector3(Vector3f(1, 0, 0));
    EXPECT_NEAR(r.x, 0, 1e-6f);
    EXPECT_NEAR(r.y, 1, 1e-6f);

    // For opposite vectors the cross product is zero and gives no rotation axis, so one has to be
    // picked. The last pair is equal and needs no turn at all.
    const Vector3f cases[][2] = {
        {Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
        {Vector3f(0, 0, 1), Vector3f(0, 0, -1)}, // opposite, first axis choice
        {Vector3f(1, 0, 0), Vector3f(-1, 0, 0)}, // opposite, fallback axis
        {Normalize(Vector3f(1, 2, 3)), Normalize(Vector3f(-3, 1, 0.5f))},
        {Vector3f(0, 1, 0), Vector3f(0, 1, 0)},
    };
    for (const auto& c : cases)
    {
        m.SetFromToRotation(c[0], c[1]);
        const Vector3f got = m.MultiplyVector3(c[0]);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[i], c[1][i], 1e-5f);
    }
}

TEST(Matrix3x3, LookRotation)
{
    Matrix3x3f m = Matrix3x3f::zero;
    // The view vector need not have unit length: 5 along z with y up still gives the identity.
    ASSERT_TRUE(LookRotationToMatrix(Vector3f(0, 0, 5), Vector3f(0, 1, 0), &m));
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m.m_Data[i], Matrix3x3f::identity.m_Data[i], 1e-6f);

    // Cleared first so that the ones found on the diagonal must come from the failing call, which
    // writes its matrix. The quaternion version below instead leaves its output as it was.
    m = Matrix3x3f::zero;
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 0, 0), Vector3f(0, 1, 0), &m));
    EXPECT_EQ(m.m_Data[0], 1.0f);
    m = Matrix3x3f::zero;
    // With up parallel to the view no sideways axis can be derived, so the call fails although
    // neither vector is zero.
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 1, 0), Vector3f(0, 1, 0), &m)); // up along view
    EXPECT_EQ(m.m_Data[4], 1.0f);

    Quaternionf q(1, 2, 3, 4);
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 0, 0), Vector3f(0, 1, 0), &q));
    EXPECT_EQ(q, Quaternionf(1, 2, 3, 4));
}
