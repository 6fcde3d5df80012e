/*
 * Solves and inverts the small column-major matrices by Cramer's rule. Each method takes its
 * reciprocal determinant from one helper, which turns a zero determinant into a zero factor, so
 * singular input yields zeros instead of a division by zero.
 */
#include "Runtime/Physics2D/Solver/Common/SolverMath.h"

namespace
{
// Only an exact zero counts as singular; a tiny determinant is still inverted and gives large
// results.
float InvertOrZero(float det)
{
    return det != 0.0f ? 1.0f / det : 0.0f;
}
} // namespace

b2Mat22 b2Mat22::GetInverse() const
{
    const float a = ex.x, b = ey.x, c = ex.y, d = ey.y;
    const float det = InvertOrZero(a * d - b * c);
    return b2Mat22(b2Vec2(det * d, -det * c), b2Vec2(-det * b, det * a));
}

// Avoids forming the inverse. With columns (2, 0) and (0, 4) and b = (2, 4), the factor is 1/8 and
// the result (1, 1).
b2Vec2 b2Mat22::Solve(const b2Vec2& b) const
{
    const float a11 = ex.x, a12 = ey.x, a21 = ex.y, a22 = ey.y;
    const float det = InvertOrZero(a11 * a22 - a12 * a21);
    return b2Vec2(det * (a22 * b.x - a12 * b.y), det * (a11 * b.y - a21 * b.x));
}

b2Vec3 b2Mat33::Solve33(const b2Vec3& b) const
{
    const float det = InvertOrZero(b2Dot(ex, b2Cross(ey, ez)));
    return b2Vec3(det * b2Dot(b, b2Cross(ey, ez)), det * b2Dot(ex, b2Cross(b, ez)), det * b2Dot(ex, b2Cross(ey, b)));
}

b2Vec2 b2Mat33::Solve22(const b2Vec2& b) const
{
    const float a11 = ex.x, a12 = ey.x, a21 = ex.y, a22 = ey.y;
    const float det = InvertOrZero(a11 * a22 - a12 * a21);
    return b2Vec2(det * (a22 * b.x - a12 * b.y), det * (a11 * b.y - a21 * b.x));
}

void b2Mat33::GetInverse22(b2Mat33* M) const
{
    const float a = ex.x, b = ey.x, c = ex.y, d = ey.y;
    const float det = InvertOrZero(a * d - b * c);
    M->ex = b2Vec3(det * d, -det * c, 0.0f);
    M->ey = b2Vec3(-det * b, det * a, 0.0f);
    M->ez = b2Vec3(0.0f, 0.0f, 0.0f);
}

// Reads only the diagonal and the upper triangle, so the matrix must be symmetric; the lower half
// of the result is mirrored.
void b2Mat33::GetSymInverse33(b2Mat33* M) const
{
    const float det = InvertOrZero(b2Dot(ex, b2Cross(ey, ez)));
    const float a11 = ex.x, a12 = ey.x, a13 = ez.x;
    const float a22 = ey.y, a23 = ez.y;
    const float a33 = ez.z;
    M->ex.x = det * (a22 * a33 - a23 * a23);
    M->ex.y = det * (a13 * a23 - a12 * a33);
    M->ex.z = det * (a12 * a23 - a13 * a22);
    M->ey.x = M->ex.y;
    M->ey.y = det * (a11 * a33 - a13 * a13);
    M->ey.z = det * (a13 * a12 - a11 * a23);
    M->ez.x = M->ex.z;
    M->ez.y = M->ey.z;
    M->ez.z = det * (a11 * a22 - a12 * a12);
}
