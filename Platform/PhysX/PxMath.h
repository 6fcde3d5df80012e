/*
 * Supplies the value types the kit calculates with: each operation returns a new value or edits
 * its own object, and no state is shared. Rotation rests on the quaternion's rotate, which poses
 * use to carry points and to chain, and which also fills the columns of a rotation matrix. Those
 * formulas assume a unit quaternion and do not check it, so callers validate or renormalise first.
 * Boxes grow from an inverted start through the component-wise minimum and maximum, which in turn
 * use the NaN-dropping helpers.
 */
#pragma once
// Vector, rotation, pose and box types of the physics kit (single precision, inline).
#include "Platform/PhysX/PxFoundation.h"

#include <cmath>

namespace physx
{
namespace detail
{
// The smaller/larger of two numbers, a NaN losing to a number (as fmin/fmax), inline: the library calls are
// not inlined without finite-only math and dominate the per-particle box updates.
// Two selects the compiler makes without branches (a minimum, then an unordered test), not one
// condition of two tests: scattered particle data mispredicts branches. m is NaN only when a is.
inline PxReal minNumber(PxReal a, PxReal b)
{
    // With a NaN and b = 3 the comparison is false, so m is NaN and the second select gives 3.
    // With a = 3 and b NaN it is false again, but m is already 3. Two NaNs give NaN.
    const PxReal m = b < a ? b : a;
    return m != m ? b : m;
}
inline PxReal maxNumber(PxReal a, PxReal b)
{
    const PxReal m = b > a ? b : a;
    return m != m ? b : m;
}
} // namespace detail

struct PxVec3
{
    // The indexing operators step from x to y and z by address, so these three must stay adjacent
    // and in this order.
    PxReal x = 0, y = 0, z = 0;

    constexpr PxVec3() = default;
    constexpr explicit PxVec3(PxReal a) : x(a), y(a), z(a) {}
    constexpr PxVec3(PxReal ax, PxReal ay, PxReal az) : x(ax), y(ay), z(az) {}

    // The index is not checked: 0, 1 and 2 are the valid values.
    PxReal& operator[](unsigned i) { return (&x)[i]; }
    const PxReal& operator[](unsigned i) const { return (&x)[i]; }

    PxVec3 operator-() const { return {-x, -y, -z}; }
    PxVec3 operator+(const PxVec3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    PxVec3 operator-(const PxVec3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    PxVec3 operator*(PxReal f) const { return {x * f, y * f, z * f}; }
    // No test for zero: dividing by it gives infinities or NaN, which isFinite then reports.
    PxVec3 operator/(PxReal f) const { return {x / f, y / f, z / f}; }
    PxVec3& operator+=(const PxVec3& v)
    {
        x += v.x, y += v.y, z += v.z;
        return *this;
    }
    PxVec3& operator-=(const PxVec3& v)
    {
        x -= v.x, y -= v.y, z -= v.z;
        return *this;
    }
    PxVec3& operator*=(PxReal f)
    {
        x *= f, y *= f, z *= f;
        return *this;
    }
    // Exact comparison without tolerance; a vector holding a NaN is unequal even to itself.
    bool operator==(const PxVec3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const PxVec3& v) const { return !(*this == v); }

    PxReal dot(const PxVec3& v) const { return x * v.x + y * v.y + z * v.z; }
    PxVec3 cross(const PxVec3& v) const { return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x}; }
    PxVec3 multiply(const PxVec3& v) const { return {x * v.x, y * v.y, z * v.z}; }
    PxVec3 abs() const { return {std::fabs(x), std::fabs(y), std::fabs(z)}; }
    PxVec3 minimum(const PxVec3& v) const
    {
        return {detail::minNumber(x, v.x), detail::minNumber(y, v.y), detail::minNumber(z, v.z)};
    }
    PxVec3 maximum(const PxVec3& v) const
    {
        return {detail::maxNumber(x, v.x), detail::maxNumber(y, v.y), detail::maxNumber(z, v.z)};
    }
    // The largest signed component, not the largest magnitude: (-5, 1, 2) gives 2.
    PxReal maxElement() const { return std::fmax(x, std::fmax(y, z)); }
    PxReal magnitudeSquared() const { return dot(*this); }
    PxReal magnitude() const { return std::sqrt(magnitudeSquared()); }
    bool isZero() const { return x == 0 && y == 0 && z == 0; }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
    bool isNormalized() const { return isFinite() && std::fabs(magnitude() - 1) < 1e-4f; }
    // Normalises in place and answers the old length; a zero vector stays zero.
    PxReal normalize()
    {
        const PxReal m = magnitude();
        // False for a NaN length as well as for zero, and the vector is then left as it was.
        if (m > 0)
            *this = *this / m;
        return m;
    }
    PxVec3 getNormalized() const
    {
        // Components near 1e-23 have squares that underflow to 0, so such a tiny vector comes back
        // as zero here, while normalize() leaves it unchanged.
        const PxReal m = magnitudeSquared();
        return m > 0 ? *this * (1.0f / std::sqrt(m)) : PxVec3();
    }
};

inline PxVec3 operator*(PxReal f, const PxVec3& v)
{
    return v * f;
}

struct PxQuat
{
    // The defaults form the identity rotation, so a default pose is the identity too.
    PxReal x = 0, y = 0, z = 0, w = 1;

    constexpr PxQuat() = default;
    constexpr PxQuat(PxReal ax, PxReal ay, PxReal az, PxReal aw) : x(ax), y(ay), z(az), w(aw) {}
    // Rotation of `angle` radians about a unit axis.
    PxQuat(PxReal angle, const PxVec3& unitAxis)
    {
        // Half the angle, because rotate() applies the quaternion twice in effect. A quarter turn
        // about z gives (0, 0, 0.7071, 0.7071).
        const PxReal s = std::sin(angle * 0.5f);
        x = unitAxis.x * s, y = unitAxis.y * s, z = unitAxis.z * s, w = std::cos(angle * 0.5f);
    }

    // Compares components, not rotations: q and -q turn a vector alike yet are unequal here.
    bool operator==(const PxQuat& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    // The product turns by q first and by this rotation second, so the order of the operands
    // matters.
    PxQuat operator*(const PxQuat& q) const
    {
        return {w * q.x + q.w * x + y * q.z - q.y * z, w * q.y + q.w * y + z * q.x - q.z * x,
                w * q.z + q.w * z + x * q.y - q.x * y, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    PxQuat operator*(PxReal f) const { return {x * f, y * f, z * f, w * f}; }
    PxQuat operator+(const PxQuat& q) const { return {x + q.x, y + q.y, z + q.z, w + q.w}; }
    PxQuat operator-() const { return {-x, -y, -z, -w}; }
    PxReal dot(const PxQuat& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }
    PxReal magnitudeSquared() const { return dot(*this); }
    PxReal magnitude() const { return std::sqrt(magnitudeSquared()); }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }
    bool isUnit() const { return isFinite() && std::fabs(magnitude() - 1) < 1e-4f; }
    // The same test as isUnit with a hundred times the tolerance: a length of 1.005 passes here
    // and fails there.
    bool isSane() const { return isFinite() && std::fabs(magnitude() - 1) < 1e-2f; }
    PxQuat getNormalized() const
    {
        const PxReal m = magnitude();
        // A quaternion of zero length has no direction to keep, so the identity stands in for it.
        return m > 0 ? *this * (1.0f / m) : PxQuat();
    }
    // Equals the inverse only at unit length; rotateInv and the pose inverse rely on that.
    PxQuat getConjugate() const { return {-x, -y, -z, w}; }
    PxVec3 getImaginaryPart() const { return {x, y, z}; }

    PxVec3 rotate(const PxVec3& v) const
    {
        // Expands q * v * q^-1 into two cross products, valid for a unit quaternion. For the
        // quarter turn about z and v = (1, 0, 0): t = (0, 1.4142, 0), t * w = (0, 1, 0), u x t =
        // (-1, 0, 0), and the sum is (0, 1, 0).
        const PxVec3 u(x, y, z);
        const PxVec3 t = u.cross(v) * 2.0f;
        return v + t * w + u.cross(t);
    }
    PxVec3 rotateInv(const PxVec3& v) const { return getConjugate().rotate(v); }
    PxVec3 getBasisVector0() const { return rotate(PxVec3(1, 0, 0)); }
    PxVec3 getBasisVector1() const { return rotate(PxVec3(0, 1, 0)); }
    PxVec3 getBasisVector2() const { return rotate(PxVec3(0, 0, 1)); }
};

struct PxTransform
{
    PxQuat q;
    PxVec3 p;

    constexpr PxTransform() = default;
    constexpr explicit PxTransform(const PxVec3& position) : p(position) {}
    constexpr explicit PxTransform(const PxQuat& rotation) : q(rotation) {}
    constexpr PxTransform(const PxVec3& position, const PxQuat& rotation) : q(rotation), p(position) {}

    PxVec3 transform(const PxVec3& v) const { return q.rotate(v) + p; }
    // Undoes transform() in reverse order: the position comes off before the rotation is turned
    // back.
    PxVec3 transformInv(const PxVec3& v) const { return q.rotateInv(v - p); }
    PxVec3 rotate(const PxVec3& v) const { return q.rotate(v); }
    PxVec3 rotateInv(const PxVec3& v) const { return q.rotateInv(v); }
    // Applies t first, then this pose: a child's local pose on the right of its parent's pose
    // gives the child's world pose. Long chains of products drift from unit length through
    // rounding; getNormalized() restores it.
    PxTransform operator*(const PxTransform& t) const { return {q.rotate(t.p) + p, q * t.q}; }
    PxTransform getInverse() const { return {q.rotateInv(-p), q.getConjugate()}; }
    // this^-1 * t
    PxTransform transformInv(const PxTransform& t) const { return getInverse() * t; }
    PxTransform getNormalized() const { return {p, q.getNormalized()}; }
    bool isFinite() const { return p.isFinite() && q.isFinite(); }
    // A pose the kit accepts: finite with a unit rotation.
    bool isValid() const { return p.isFinite() && q.isUnit(); }
    bool isSane() const { return p.isFinite() && q.isSane(); }
};

// Column-major 3x3 matrix.
struct PxMat33
{
    PxVec3 column0, column1, column2;

    // Gives the zero matrix, not the identity, since each column defaults to zero.
    constexpr PxMat33() = default;
    constexpr PxMat33(const PxVec3& c0, const PxVec3& c1, const PxVec3& c2) : column0(c0), column1(c1), column2(c2) {}
    // The columns are the rotated axes, so multiplying by this matrix matches q.rotate() up to
    // rounding.
    explicit PxMat33(const PxQuat& q)
        : column0(q.getBasisVector0()), column1(q.getBasisVector1()), column2(q.getBasisVector2())
    {
    }
    static PxMat33 createDiagonal(const PxVec3& d) { return {{d.x, 0, 0}, {0, d.y, 0}, {0, 0, d.z}}; }
    static PxMat33 identity() { return createDiagonal(PxVec3(1)); }

    PxVec3& operator[](unsigned i) { return (&column0)[i]; }
    const PxVec3& operator[](unsigned i) const { return (&column0)[i]; }
    PxVec3 operator*(const PxVec3& v) const { return column0 * v.x + column1 * v.y + column2 * v.z; }
    PxMat33 operator*(const PxMat33& m) const { return {*this * m.column0, *this * m.column1, *this * m.column2}; }
    PxMat33 operator+(const PxMat33& m) const
    {
        return {column0 + m.column0, column1 + m.column1, column2 + m.column2};
    }
    PxMat33 operator-(const PxMat33& m) const
    {
        return {column0 - m.column0, column1 - m.column1, column2 - m.column2};
    }
    PxMat33 operator*(PxReal f) const { return {column0 * f, column1 * f, column2 * f}; }
    PxMat33 getTranspose() const
    {
        return {
            {column0.x, column1.x, column2.x}, {column0.y, column1.y, column2.y}, {column0.z, column1.z, column2.z}};
    }
    // Multiplies by the transpose without building it; for a rotation matrix that is the inverse
    // rotation.
    PxVec3 transformTranspose(const PxVec3& v) const { return {column0.dot(v), column1.dot(v), column2.dot(v)}; }
    PxReal getDeterminant() const { return column0.dot(column1.cross(column2)); }
    PxMat33 getInverse() const
    {
        // Only an exact zero counts as singular and yields the zero matrix; a nearly singular
        // matrix yields very large entries instead.
        const PxReal det = getDeterminant();
        if (det == 0)
            return PxMat33();
        const PxReal inv = 1.0f / det;
        // These cross products are the rows of the inverse times the determinant, stored as
        // columns and hence transposed below. For the diagonal (2, 4, 5) the determinant is 40 and
        // the first product (20, 0, 0), giving 0.5 = 1 / 2.
        const PxMat33 t(column1.cross(column2), column2.cross(column0), column0.cross(column1));
        return t.getTranspose() * inv;
    }
};

struct PxBounds3
{
    // Starts inverted, so the first point included becomes both corners without a special case.
    PxVec3 minimum{PX_MAX_F32};
    PxVec3 maximum{-PX_MAX_F32};

    constexpr PxBounds3() = default;
    constexpr PxBounds3(const PxVec3& lo, const PxVec3& hi) : minimum(lo), maximum(hi) {}
    static PxBounds3 empty() { return {}; }
    static PxBounds3 centerExtents(const PxVec3& c, const PxVec3& e) { return {c - e, c + e}; }

    // One axis is enough for the default box, whose three axes start inverted together.
    bool isEmpty() const { return minimum.x > maximum.x; }
    void include(const PxVec3& v) { minimum = minimum.minimum(v), maximum = maximum.maximum(v); }
    void include(const PxBounds3& b) { minimum = minimum.minimum(b.minimum), maximum = maximum.maximum(b.maximum); }
    // Every axis tested (| rather than ||): boxes of scattered particles make the early outs
    // unpredictable branches.
    bool intersects(const PxBounds3& b) const
    {
        // Strict comparisons make boxes that merely touch intersect.
        return !((b.minimum.x > maximum.x) | (minimum.x > b.maximum.x) | (b.minimum.y > maximum.y) |
                 (minimum.y > b.maximum.y) | (b.minimum.z > maximum.z) | (minimum.z > b.maximum.z));
    }
    // Points on the faces count as inside; a NaN coordinate fails its comparisons and counts as
    // outside.
    bool contains(const PxVec3& v) const
    {
        return v.x >= minimum.x && v.x <= maximum.x && v.y >= minimum.y && v.y <= maximum.y && v.z >= minimum.z &&
               v.z <= maximum.z;
    }
    PxVec3 getCenter() const { return (minimum + maximum) * 0.5f; }
    // Half sizes, the form centerExtents() takes: 2 to 6 on an axis gives centre 4 and extent 2.
    PxVec3 getExtents() const { return (maximum - minimum) * 0.5f; }
    void fattenFast(PxReal distance) { minimum -= PxVec3(distance), maximum += PxVec3(distance); }
};
} // namespace physx
