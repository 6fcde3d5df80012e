/*
 * Carries out the arithmetic, comparison, hashing and text output of the vector, quaternion,
 * matrix, colour, rectangle and bounds values, and registers them with the runtime. The indexers
 * and most text methods step through a value's fields from the first one, so they depend on the
 * field order. A boxed Equals checks the class and then hands over to the typed Equals. The scalar
 * Mathf functions serve the other types too, above all for clamping. Mathf's Epsilon is shared
 * state: the static constructor chooses it and Approximately reads it.
 */
#include "Managed/TarvoEngine/MathTypes.h"

#include "Managed/TarvoEngine/EngineString.h"
#include "Platform/Qorvex/FloatToInt.h"

#include <bit>
#include <cmath>
#include <limits>

// Turns Cls into text with #, so the registered name is the struct's own name. The braces after
// each use hold that type's field list.
#define TARVO_MATH_VALUE_TYPE(Cls) QV_DEFINE_STRUCT(TarvoEngine::Cls, "TarvoEngine", #Cls, qv::kTypeAttrPublic)

TARVO_MATH_VALUE_TYPE(Vector2)
{
    t.Field("x", &TarvoEngine::Vector2::x).Field("y", &TarvoEngine::Vector2::y);
}
TARVO_MATH_VALUE_TYPE(Vector3)
{
    t.Field("x", &TarvoEngine::Vector3::x).Field("y", &TarvoEngine::Vector3::y).Field("z", &TarvoEngine::Vector3::z);
}
TARVO_MATH_VALUE_TYPE(Vector4)
{
    t.Field("x", &TarvoEngine::Vector4::x).Field("y", &TarvoEngine::Vector4::y);
    t.Field("z", &TarvoEngine::Vector4::z).Field("w", &TarvoEngine::Vector4::w);
}
TARVO_MATH_VALUE_TYPE(Quaternion)
{
    t.Field("x", &TarvoEngine::Quaternion::x).Field("y", &TarvoEngine::Quaternion::y);
    t.Field("z", &TarvoEngine::Quaternion::z).Field("w", &TarvoEngine::Quaternion::w);
}
TARVO_MATH_VALUE_TYPE(Color)
{
    t.Field("r", &TarvoEngine::Color::r).Field("g", &TarvoEngine::Color::g);
    t.Field("b", &TarvoEngine::Color::b).Field("a", &TarvoEngine::Color::a);
}
TARVO_MATH_VALUE_TYPE(Color32)
{
    t.Field("r", &TarvoEngine::Color32::r).Field("g", &TarvoEngine::Color32::g);
    t.Field("b", &TarvoEngine::Color32::b).Field("a", &TarvoEngine::Color32::a);
}
TARVO_MATH_VALUE_TYPE(Rect)
{
    t.Field("m_XMin", &TarvoEngine::Rect::m_XMin, qv::kFieldAttrPrivate)
        .Field("m_YMin", &TarvoEngine::Rect::m_YMin, qv::kFieldAttrPrivate);
    t.Field("m_Width", &TarvoEngine::Rect::m_Width, qv::kFieldAttrPrivate)
        .Field("m_Height", &TarvoEngine::Rect::m_Height, qv::kFieldAttrPrivate);
}
TARVO_MATH_VALUE_TYPE(Bounds)
{
    t.Field("m_Center", &TarvoEngine::Bounds::m_Center, qv::kFieldAttrPrivate)
        .Field("m_Extents", &TarvoEngine::Bounds::m_Extents, qv::kFieldAttrPrivate);
}
// Listed column by column, the order the flat index follows: index 13 is column 3, row 1, which is
// m13.
TARVO_MATH_VALUE_TYPE(Matrix4x4)
{
    using M = TarvoEngine::Matrix4x4;
    t.Field("m00", &M::m00).Field("m10", &M::m10).Field("m20", &M::m20).Field("m30", &M::m30);
    t.Field("m01", &M::m01).Field("m11", &M::m11).Field("m21", &M::m21).Field("m31", &M::m31);
    t.Field("m02", &M::m02).Field("m12", &M::m12).Field("m22", &M::m22).Field("m32", &M::m32);
    t.Field("m03", &M::m03).Field("m13", &M::m13).Field("m23", &M::m23).Field("m33", &M::m33);
}
TARVO_MATH_VALUE_TYPE(LayerMask)
{
    t.Field("m_Mask", &TarvoEngine::LayerMask::m_Mask, qv::kFieldAttrPrivate);
}
#undef TARVO_MATH_VALUE_TYPE
// Sealed and abstract together are how .NET marks a static class: it can be neither derived from
// nor instantiated.
QV_DEFINE_TYPE_FULL(TarvoEngine::Mathf, "TarvoEngine", "Mathf", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSealed | qv::kTypeAttrAbstract)
{
}
QV_DEFINE_TYPE_FULL(TarvoEngine::MathfFloatLimits, "TarvoEngine", "MathfFloatLimits", nullptr, 0u,
                    qv::kTypeAttrSealed | qv::kTypeAttrAbstract)
{
}
QV_DEFINE_TYPE_FULL(TarvoEngine::Random, "TarvoEngine", "Random", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSealed | qv::kTypeAttrAbstract)
{
}

namespace TarvoEngine
{
namespace
{
// The three vector types' field order, for the indexers.
template <class V> float* MathFieldAt(V& v, int32_t index, int32_t count)
{
    // A null result lets each caller raise the error with its own type's name, so callers must
    // test the pointer before using it.
    if (index < 0 || index >= count)
        return nullptr;
    // Steps on from x, which needs the fields to be consecutive floats in index order: index 2
    // lands on z.
    return &v.x + index;
}

// Being noreturn, it lets the accessors use their pointer right after the null test without an
// else branch.
[[noreturn]] void MathThrowBadIndex(const char* message)
{
    qv::Raise(qv::New<System::IndexOutOfRangeException>(System::String::FromUtf8(message)));
}

// Boxed values of exactly the class V.
template <class V> bool MathEqualsBoxed(const V& self, const qv::Ref<System::Object>& other)
{
    // The class is tested before unboxing, so null or a boxed value of another type answers false:
    // a Vector3 never equals a boxed Vector2.
    if (other.IsNull() || other->GetClass() != qv::TypeOf<V>())
        return false;
    return self.Equals(qv::Unbox<V>(other));
}
} // namespace

// Takes the bits as they are instead of converting the number, so fractions count: 1.0f gives
// 0x3F800000 and 0.5f gives 0x3F000000.
int32_t FloatBitsHash(float f)
{
    return std::bit_cast<int32_t>(f);
}

// The different shifts make the result depend on the order of the parts: (1, 2, 4, 8) gives 1 ^ 8
// ^ 1 ^ 4 = 12. b is shifted as unsigned so that its high bits drop off without signed overflow.
int32_t CombineHash4(int32_t a, int32_t b, int32_t c, int32_t d)
{
    return a ^ int32_t(uint32_t(b) << 2) ^ (c >> 2) ^ (d >> 1);
}

// NaN equals NaN here, which == would deny; 0 and -0 still count as equal.
bool SingleEquals(float a, float b)
{
    return std::isnan(b) ? std::isnan(a) : a == b;
}

// values must point at count consecutive floats; callers pass the address of their first field or
// a local array. Each float is boxed because the formatter takes objects, and entry i fills
// placeholder {i}.
qv::Ref<System::String> FormatFloats(const char* format, const float* values, int count)
{
    qv::Ref<qv::Array<qv::Ref<System::Object>>> args = qv::Array<qv::Ref<System::Object>>::New(count);
    for (int i = 0; i < count; ++i)
        args->Data()[i] = qv::BoxOf(values[i]);
    return EngineString::Format(System::String::FromUtf8(format), args);
}

// ---- Vector2 ------------------------------------------------------------------------------------

float Vector2::get_Item(int32_t index) const
{
    // The const_cast only lets both accessors share the helper; nothing is written through this
    // pointer.
    const float* f = MathFieldAt(const_cast<Vector2&>(*this), index, 2);
    if (f == nullptr)
        MathThrowBadIndex("Invalid Vector2 index!");
    return *f;
}
void Vector2::set_Item(int32_t index, float value)
{
    float* f = MathFieldAt(*this, index, 2);
    if (f == nullptr)
        MathThrowBadIndex("Invalid Vector2 index!");
    *f = value;
}
float Vector2::get_magnitude() const
{
    return std::sqrt(get_sqrMagnitude());
}
Vector2 Vector2::get_normalized() const
{
    const float m = get_magnitude();
    // A length at or below the epsilon gives the zero vector instead of a division by almost
    // nothing. A NaN length fails the comparison and gives zero as well.
    return m > kVectorEpsilon ? *this / m : get_zero();
}
float Vector2::Distance(Vector2 a, Vector2 b)
{
    return (a - b).get_magnitude();
}
Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t)
{
    // A t outside 0 to 1 is pulled to the nearer end, so the result stays between the points: from
    // (0, 0) to (10, 20), 0.25 gives (2.5, 5) and 3 gives b.
    t = Mathf::Clamp01(t);
    return Vector2{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}
// The result is in degrees from 0 to 180, without a sign for the direction. Rounding can push the
// dot product of two unit vectors just past 1, where acos gives NaN, hence the clamp. A zero
// vector normalises to zero, so its dot product is 0 and the angle 90.
float Vector2::Angle(Vector2 from, Vector2 to)
{
    return std::acos(Mathf::Clamp(Dot(from.get_normalized(), to.get_normalized()), -1.0f, 1.0f)) * kRad2Deg;
}
Vector2 Vector2::Min(Vector2 a, Vector2 b)
{
    return Vector2{Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)};
}
Vector2 Vector2::Max(Vector2 a, Vector2 b)
{
    return Vector2{Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)};
}
bool Vector2::Equals(qv::Ref<System::Object> other) const
{
    return MathEqualsBoxed(*this, other);
}
qv::Ref<System::String> Vector2::ToString() const
{
    return FormatFloats("({0:F1}, {1:F1})", &x, 2);
}

// ---- Vector3 ------------------------------------------------------------------------------------

float Vector3::get_Item(int32_t index) const
{
    const float* f = MathFieldAt(const_cast<Vector3&>(*this), index, 3);
    if (f == nullptr)
        MathThrowBadIndex("Invalid Vector3 index!");
    return *f;
}
void Vector3::set_Item(int32_t index, float value)
{
    float* f = MathFieldAt(*this, index, 3);
    if (f == nullptr)
        MathThrowBadIndex("Invalid Vector3 index!");
    *f = value;
}
// The normal must have length 1, or the reflected part is scaled wrongly. Example: (1, -1, 0)
// against (0, 1, 0) has the dot product -1, so twice the normal is added and the result is (1, 1,
// 0).
Vector3 Vector3::Reflect(Vector3 direction, Vector3 normal)
{
    return direction + normal * (-2.0f * Dot(direction, normal));
}
float Vector3::Magnitude(Vector3 a)
{
    return std::sqrt(SqrMagnitude(a));
}
float Vector3::Distance(Vector3 a, Vector3 b)
{
    return Magnitude(a - b);
}
// Same cut-off as for Vector2: a vector that is too short becomes zero, which Angle then reads as
// 90 degrees. (3, 4, 0) has length 5 and gives (0.6, 0.8, 0).
Vector3 Vector3::Normalize(Vector3 a)
{
    const float m = Magnitude(a);
    return m > kVectorEpsilon ? a / m : get_zero();
}
Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t)
{
    t = Mathf::Clamp01(t);
    return Vector3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
float Vector3::Angle(Vector3 from, Vector3 to)
{
    return std::acos(Mathf::Clamp(Dot(Normalize(from), Normalize(to)), -1.0f, 1.0f)) * kRad2Deg;
}
Vector3 Vector3::ClampMagnitude(Vector3 vector, float maxLength)
{
    // Comparing squares saves the square root for vectors that are short enough, and these come
    // back untouched. (3, 4, 0) with a limit of 2 compares 25 with 4 and becomes (1.2, 1.6, 0).
    if (SqrMagnitude(vector) > maxLength * maxLength)
        return Normalize(vector) * maxLength;
    return vector;
}
Vector3 Vector3::Min(Vector3 a, Vector3 b)
{
    return Vector3{Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
}
Vector3 Vector3::Max(Vector3 a, Vector3 b)
{
    return Vector3{Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
}
bool Vector3::Equals(qv::Ref<System::Object> other) const
{
    return MathEqualsBoxed(*this, other);
}
qv::Ref<System::String> Vector3::ToString() const
{
    return FormatFloats("({0:F1}, {1:F1}, {2:F1})", &x, 3);
}

// ---- Vector4 ------------------------------------------------------------------------------------

float Vector4::get_Item(int32_t index) const
{
    const float* f = MathFieldAt(const_cast<Vector4&>(*this), index, 4);
    if (f == nullptr)
        MathThrowBadIndex("Invalid Vector4 index!");
    return *f;
}
void Vector4::set_Item(int32_t index, float value)
{
    float* f = MathFieldAt(*this, index, 4);
    if (f == nullptr)
        MathThrowBadIndex("Invalid Vector4 index!");
    *f = value;
}
// Counts w like the other components: (2, 2, 0, 1) has length 3.
float Vector4::Magnitude(Vector4 a)
{
    return std::sqrt(Dot(a, a));
}
float Vector4::Distance(Vector4 a, Vector4 b)
{
    return Magnitude(a - b);
}
Vector4 Vector4::Normalize(Vector4 a)
{
    const float m = Magnitude(a);
    return m > kVectorEpsilon ? a / m : get_zero();
}
Vector4 Vector4::Lerp(Vector4 a, Vector4 b, float t)
{
    t = Mathf::Clamp01(t);
    return Vector4{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}
bool Vector4::Equals(qv::Ref<System::Object> other) const
{
    return MathEqualsBoxed(*this, other);
}
// Shared with Quaternion.
constexpr const char* kFourFloatsFormat = "({0:F1}, {1:F1}, {2:F1}, {3:F1})";
qv::Ref<System::String> Vector4::ToString() const
{
    return FormatFloats(kFourFloatsFormat, &x, 4);
}

// ---- Quaternion ---------------------------------------------------------------------------------

Quaternion operator*(Quaternion a, Quaternion b)
{
    // The order matters: rotating a vector by a * b turns it by b first and then by a.
    return Quaternion{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                      a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Vector3 operator*(Quaternion q, Vector3 p)
{
    // Expands the quaternion into the nine entries of a rotation matrix, sharing the doubled
    // products. It doesn't normalise, so q must have length 1 for a pure rotation. A quarter turn
    // about z, (0, 0, 0.7071, 0.7071), makes zz and wz 1 and takes (1, 0, 0) to (0, 1, 0).
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return Vector3{(1.0f - (yy + zz)) * p.x + (xy - wz) * p.y + (xz + wy) * p.z,
                   (xy + wz) * p.x + (1.0f - (xx + zz)) * p.y + (yz - wx) * p.z,
                   (xz - wy) * p.x + (yz + wx) * p.y + (1.0f - (xx + yy)) * p.z};
}

// q and -q are the same rotation, so the sign of the dot product is dropped. The limit of 1 keeps
// rounding out of the range where acos gives NaN. The dot product holds the cosine of half the
// angle, hence the doubling: 0.7071 gives 45, then 90 degrees.
float Quaternion::Angle(Quaternion a, Quaternion b)
{
    return std::acos(Mathf::Min(std::fabs(Dot(a, b)), 1.0f)) * 2.0f * kRad2Deg;
}
Vector3 Quaternion::get_eulerAngles() const
{
    // The conversion to degrees must come before MakePositive, whose limits are in degrees.
    return MakePositive(Internal_ToEulerRad(*this) * kRad2Deg);
}
void Quaternion::ToAngleAxis(float& angle, Vector3& axis) const
{
    // The internal call takes the axis before the angle, the reverse of this method's order, and
    // gives the angle in radians.
    Internal_ToAxisAngleRad(*this, axis, angle);
    angle *= kRad2Deg;
}
// Brings each angle into the range from about 0 to 360 by adding or taking away one full turn at
// most, so the input must already be within a turn of it: -90 becomes 270.
Vector3 Quaternion::MakePositive(Vector3 euler)
{
    // The limits sit slightly below 0 and 360, so a rounding error such as -0.001 stays near 0
    // instead of jumping to 359.999, and 359.999 comes back as about -0.001.
    constexpr float kLow = -0.005729578f;
    constexpr float kHigh = 359.99426f;
    // The pointers lead into the by-value copy, so the caller's vector doesn't change.
    for (float* c : {&euler.x, &euler.y, &euler.z})
    {
        if (*c < kLow)
            *c += 360.0f;
        else if (*c > kHigh)
            *c -= 360.0f;
    }
    return euler;
}
bool Quaternion::Equals(qv::Ref<System::Object> other) const
{
    return MathEqualsBoxed(*this, other);
}
qv::Ref<System::String> Quaternion::ToString() const
{
    return FormatFloats(kFourFloatsFormat, &x, 4);
}

// ---- Matrix4x4 ----------------------------------------------------------------------------------

Matrix4x4 Matrix4x4::get_identity()
{
    Matrix4x4 m{};
    m.m00 = m.m11 = m.m22 = m.m33 = 1.0f;
    return m;
}
Matrix4x4 Matrix4x4::Scale(Vector3 v)
{
    Matrix4x4 m{};
    m.m00 = v.x;
    m.m11 = v.y;
    m.m22 = v.z;
    // Without this 1, MultiplyPoint would divide by zero for a scale matrix.
    m.m33 = 1.0f;
    return m;
}
float Matrix4x4::get_Item(int32_t index) const
{
    // Guards the step from m00, which counts down the columns: index 4 is m01, not m10.
    if (index < 0 || index > 15)
        MathThrowBadIndex("Invalid matrix index!");
    return (&m00)[index];
}
void Matrix4x4::set_Item(int32_t index, float value)
{
    if (index < 0 || index > 15)
        MathThrowBadIndex("Invalid matrix index!");
    (&m00)[index] = value;
}
// Column i fills the four entries from i * 4 on, so column 3 is 12 to 15. A bad column is caught
// by get_Item: 4 asks for entry 16 and raises the index error.
Vector4 Matrix4x4::GetColumn(int32_t i) const
{
    return Vector4{get_Item(i * 4), get_Item(i * 4 + 1), get_Item(i * 4 + 2), get_Item(i * 4 + 3)};
}
// The entries of a row lie 4 apart: row 1 is at 1, 5, 9 and 13. Valid rows are 0 to 3.
void Matrix4x4::SetRow(int32_t i, Vector4 v)
{
    set_Item(i, v.x);
    set_Item(i + 4, v.y);
    set_Item(i + 8, v.z);
    set_Item(i + 12, v.w);
}
// Applies the full matrix to a point with w = 1 and divides by the resulting w, as projection
// matrices need. A resulting w of 0 gives infinities or NaN.
Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const
{
    const Vector3 r = MultiplyPoint3x4(p);
    const float w = 1.0f / (m30 * p.x + m31 * p.y + m32 * p.z + m33);
    return Vector3{r.x * w, r.y * w, r.z * w};
}
// Leaves out the bottom row and the division, so it agrees with MultiplyPoint only where the
// resulting w is 1, as with a bottom row of 0, 0, 0, 1.
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const
{
    return Vector3{m00 * p.x + m01 * p.y + m02 * p.z + m03, m10 * p.x + m11 * p.y + m12 * p.z + m13,
                   m20 * p.x + m21 * p.y + m22 * p.z + m23};
}
// Leaves out the translation m03, m13 and m23, so a direction is turned and scaled but not moved.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const
{
    return Vector3{m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z,
                   m20 * v.x + m21 * v.y + m22 * v.z};
}
bool Matrix4x4::Equals(qv::Ref<System::Object> other) const
{
    return MathEqualsBoxed(*this, other);
}
// Goes column by column and stops at the first pair that differs.
bool Matrix4x4::Equals(const Matrix4x4& o) const
{
    for (int32_t i = 0; i < 4; ++i)
        if (!GetColumn(i).Equals(o.GetColumn(i)))
            return false;
    return true;
}
int32_t Matrix4x4::GetHashCode() const
{
    return CombineHash4(GetColumn(0).GetHashCode(), GetColumn(1).GetHashCode(), GetColumn(2).GetHashCode(),
                        GetColumn(3).GetHashCode());
}
qv::Ref<System::String> Matrix4x4::ToString() const
{
    float rows[16];
    // Turns the column order of the fields into row order, so the text reads as a matrix is
    // written: the second number is m01.
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c)
            rows[r * 4 + c] = get_Item(r, c);
    return FormatFloats("{0:F5}\t{1:F5}\t{2:F5}\t{3:F5}\n{4:F5}\t{5:F5}\t{6:F5}\t{7:F5}\n"
                        "{8:F5}\t{9:F5}\t{10:F5}\t{11:F5}\n{12:F5}\t{13:F5}\t{14:F5}\t{15:F5}\n",
                        rows, 16);
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b)
{
    // The product is built in a local, so a and b stay unchanged and may be the same matrix. Entry
    // (r, c) is row r of a times column c of b; applied to a vector, the product therefore does b
    // first and then a.
    Matrix4x4 m{};
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c)
            m.set_Item(r, c,
                       a.get_Item(r, 0) * b.get_Item(0, c) + a.get_Item(r, 1) * b.get_Item(1, c) +
                           a.get_Item(r, 2) * b.get_Item(2, c) + a.get_Item(r, 3) * b.get_Item(3, c));
    return m;
}
Vector4 operator*(const Matrix4x4& m, Vector4 v)
{
    // Keeps w and doesn't divide by it, unlike MultiplyPoint. A w of 0 drops the translation and a
    // w of 1 applies it in full.
    return Vector4{
        m.m00 * v.x + m.m01 * v.y + m.m02 * v.z + m.m03 * v.w, m.m10 * v.x + m.m11 * v.y + m.m12 * v.z + m.m13 * v.w,
        m.m20 * v.x + m.m21 * v.y + m.m22 * v.z + m.m23 * v.w, m.m30 * v.x + m.m31 * v.y + m.m32 * v.z + m.m33 * v.w};
}

// ---- Mathf --------------------------------------------------------------------------------------

float Mathf::Sin(float f)
{
    // Computed in double and narrowed once at the end, like the other wrappers here. The float
    // overload could differ in the last bit.
    return float(std::sin(double(f)));
}
float Mathf::Cos(float f)
{
    return float(std::cos(double(f)));
}
float Mathf::Tan(float f)
{
    return float(std::tan(double(f)));
}
float Mathf::Asin(float f)
{
    return float(std::asin(double(f)));
}
float Mathf::Acos(float f)
{
    // An input outside -1 to 1 gives NaN; nothing is clamped here.
    return float(std::acos(double(f)));
}
float Mathf::Atan(float f)
{
    return float(std::atan(double(f)));
}
float Mathf::Atan2(float y, float x)
{
    // y comes first. The signs of both pick the quadrant, and x may be 0: (1, 0) gives half of pi.
    return float(std::atan2(double(y), double(x)));
}
float Mathf::Sqrt(float f)
{
    return float(std::sqrt(double(f)));
}
float Mathf::Abs(float f)
{
    return std::fabs(f);
}
// Negates through uint32_t because negating the smallest int32_t directly would overflow, which
// C++ leaves undefined.
int32_t Mathf::Abs(int32_t value)
{
    // The most negative value stays as it is.
    return value < 0 ? int32_t(0u - uint32_t(value)) : value;
}
// An empty array gives 0. A NaN in first place stays the result, since no comparison with it is
// true, while a later NaN is passed over.
float Mathf::Min(qv::Ref<qv::Array<float>> values)
{
    const int32_t n = values->Length();
    if (n == 0)
        return 0;
    float m = values->Data()[0];
    for (int32_t i = 1; i < n; ++i)
        if (values->Data()[i] < m)
            m = values->Data()[i];
    return m;
}
// Mirrors Min, with the same answers for an empty array and for NaN.
float Mathf::Max(qv::Ref<qv::Array<float>> values)
{
    const int32_t n = values->Length();
    if (n == 0)
        return 0;
    float m = values->Data()[0];
    for (int32_t i = 1; i < n; ++i)
        if (values->Data()[i] > m)
            m = values->Data()[i];
    return m;
}
float Mathf::Pow(float f, float p)
{
    return float(std::pow(double(f), double(p)));
}
float Mathf::Exp(float power)
{
    return float(std::exp(double(power)));
}
float Mathf::Log(float f)
{
    return float(std::log(double(f)));
}
float Mathf::Log(float f, float p)
{
    // The quotient of two natural logarithms changes the base: 8 to base 2 gives about 2.079 /
    // 0.693 = 3.
    const double q = std::log(double(f)) / std::log(double(p));
    // Turns a negative zero into a plain 0: the logarithm of 1 to base 0.5 is 0 divided by a
    // negative number, which is -0.
    return float(q == 0 ? 0.0 : q);
}
float Mathf::Log10(float f)
{
    return float(std::log10(double(f)));
}
float Mathf::Ceil(float f)
{
    return float(std::ceil(double(f)));
}
float Mathf::Floor(float f)
{
    return float(std::floor(double(f)));
}
float Mathf::Round(float f)
{
    // The default rounding mode: half to even.
    return float(std::nearbyint(double(f)));
}
int32_t Mathf::CeilToInt(float f)
{
    // FloatToInt32 does the conversion because a plain cast is undefined in C++ for NaN and for
    // values beyond int32_t.
    return qv::FloatToInt32(std::ceil(double(f)));
}
int32_t Mathf::FloorToInt(float f)
{
    // Rounding down first matters below zero: -1.5 gives -2, where a cast alone would cut it to
    // -1.
    return qv::FloatToInt32(std::floor(double(f)));
}
int32_t Mathf::RoundToInt(float f)
{
    // Under the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives
    // 4.
    return qv::FloatToInt32(std::nearbyint(double(f)));
}
// NaN fails both comparisons and comes back as it is, so a caller that can't take NaN must test
// for it.
float Mathf::Clamp(float value, float min, float max)
{
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}
int32_t Mathf::Clamp(int32_t value, int32_t min, int32_t max)
{
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}
float Mathf::Clamp01(float value)
{
    if (value < 0)
        return 0;
    return value > 1 ? 1.0f : value;
}
float Mathf::LerpAngle(float a, float b, float t)
{
    float d = Repeat(b - a, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    return a + d * Clamp01(t);
}
float Mathf::SmoothStep(float from, float to, float t)
{
    t = Clamp01(t);
    // The curve 3t² - 2t³ has slope 0 at both ends, so the blend starts and stops gently: 0.25
    // becomes 0.1875 - 0.03125 = 0.15625.
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}
void Mathf::StaticConstructorBody(Statics& s)
{
    const MathfFloatLimits::Statics& limits = MathfFloatLimits::S();
    // Where the hardware flushes denormals to zero, the smallest denormal would behave as 0 and be
    // useless as a tolerance, so the smallest normal float is taken instead.
    s.Epsilon = limits.IsFlushToZeroEnabled ? limits.FLT_MIN_NORMAL : limits.FLT_MIN_DENORMAL;
}
// The tolerance grows with the larger magnitude: near 1000 it is about 0.001. Around zero that
// product vanishes, so a few Epsilons serve as the floor. The comparison is strict.
bool Mathf::Approximately(float a, float b)
{
    return std::fabs(b - a) < std::fmax(1e-6f * std::fmax(std::fabs(a), std::fabs(b)), S().Epsilon * 8.0f);
}
// Moves current towards target like a critically damped spring. The speed lives in currentVelocity
// between calls, so the caller must keep that variable and pass it back each step.
float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                        float deltaTime)
{
    // Keeps smoothTime above zero, since omega divides by it.
    smoothTime = Max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float k = omega * deltaTime;
    // Approximates exp(-k) without calling exp: k = 1 gives 1 / 2.715 = 0.3683, against 0.3679.
    const float decay = 1.0f / (k + 1.0f + k * (k * 0.48f) + k * (k * (k * 0.235f)));
    float change = current - target;
    const float maxChange = maxSpeed * smoothTime;
    // Limits the distance treated as still to go, and so the speed; the shifted target moves in to
    // match. From 0 to 100 with maxSpeed 10 and smoothTime 1, change is -10 and the shifted target
    // 10.
    change = Clamp(change, -maxChange, maxChange);
    const float shiftedTarget = current - change;
    // Uses the incoming velocity and feeds both the output and the new velocity, so it must be
    // computed before currentVelocity is overwritten.
    const float temp = (currentVelocity + omega * change) * deltaTime;
    float output = shiftedTarget + (change + temp) * decay;
    // True when the step has passed the real target: above it on the way up, or at or below it on
    // the way down. The output then lands on the target itself, so it doesn't swing past.
    if ((target - current > 0.0f) == (output > target))
    {
        output = target;
        currentVelocity = (target - target) / deltaTime;
    }
    else
        currentVelocity = (currentVelocity - omega * temp) * decay;
    return output;
}
float Mathf::Repeat(float t, float length)
{
    // Floor rather than truncation makes negative input wrap upwards: -30 with length 360 gives
    // -30 + 360 = 330.
    return t - Floor(t / length) * length;
}
float Mathf::InverseLerp(float a, float b, float value)
{
    // Equal ends would lead to a division by zero, so they answer 0. The ends may be in falling
    // order: 15 between 20 and 10 is -5 / -10 = 0.5.
    if (a == b)
        return 0;
    return Clamp01((value - a) / (b - a));
}
float Mathf::DeltaAngle(float current, float target)
{
    const float d = Repeat(target - current, 360.0f);
    // Anything over half a turn is shorter the other way: from 10 to 350 the difference 340
    // becomes -20, while exactly 180 stays 180.
    return d > 180.0f ? d - 360.0f : d;
}

// ---- Color, Color32 -----------------------------------------------------------------------------

Color Color::Lerp(Color a, Color b, float t)
{
    t = Mathf::Clamp01(t);
    return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
bool Color::Equals(qv::Ref<System::Object> other) const
{
    return MathEqualsBoxed(*this, other);
}
qv::Ref<System::String> Color::ToString() const
{
    return FormatFloats("RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})", &r, 4);
}

namespace
{
uint8_t MathChannelByte(float c)
{
    // The cast below cuts the fraction off instead of rounding: 0.5 gives 127.5 and then 127, and
    // only 1 or more reaches 255.
    const float scaled = Mathf::Clamp01(c) * 255.0f;
    // Clamp01 lets NaN through, and casting NaN to an integer is undefined, so it becomes 0 here.
    return std::isnan(scaled) ? 0 : uint8_t(scaled);
}
} // namespace

Color32 Color32::FromColor(Color c)
{
    return Color32{MathChannelByte(c.r), MathChannelByte(c.g), MathChannelByte(c.b), MathChannelByte(c.a)};
}
Color Color32::ToColor() const
{
    // The float divisor keeps this from being an integer division: 127 gives about 0.498 and 255
    // exactly 1.
    return Color{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}
bool Color32::Equals(qv::Ref<System::Object> other) const
{
    return MathEqualsBoxed(*this, other);
}
qv::Ref<System::String> Color32::ToString() const
{
    // The channels are boxed as bytes to print as whole numbers, so FormatFloats doesn't fit here.
    qv::Ref<qv::Array<qv::Ref<System::Object>>> args = qv::Array<qv::Ref<System::Object>>::New(4);
    const uint8_t channels[] = {r, g, b, a};
    for (int i = 0; i < 4; ++i)
        args->Data()[i] = qv::BoxOf(channels[i]);
    return EngineString::Format(System::String::FromUtf8("RGBA({0}, {1}, {2}, {3})"), args);
}

// ---- Rect ---------------------------------------------------------------------------------------

void Rect::set_xMin(float value)
{
    // The far edge must be taken before m_XMin changes, since it is what stays in place: x 10 and
    // width 20, moved to 15, leaves width 15 and the edge at 30. A value beyond that edge makes
    // the width negative.
    const float far = m_Width + m_XMin;
    m_XMin = value;
    m_Width = far - value;
}
void Rect::set_yMin(float value)
{
    const float far = m_Height + m_YMin;
    m_YMin = value;
    m_Height = far - value;
}
bool Rect::Contains(Vector2 point) const
{
    // The low edges count as inside and the high ones don't, so a rectangle of zero size contains
    // no point.
    return point.x >= m_XMin && point.x < get_xMax() && point.y >= m_YMin && point.y < get_yMax();
}
// Gives the same area with sizes that aren't negative: x 10 with width -4 becomes x 6 with width
// 4. It works on a copy, so the caller's rectangle stays as it was.
Rect Rect::OrderMinMax(Rect r)
{
    const float farX = r.m_XMin + r.m_Width;
    if (r.m_XMin > farX)
    {
        // The width needs the old m_XMin, so it is set before the edge moves.
        r.m_Width = r.m_XMin - farX;
        r.m_XMin = farX;
    }
    const float farY = r.m_YMin + r.m_Height;
    if (r.m_YMin > farY)
    {
        r.m_Height = r.m_YMin - farY;
        r.m_YMin = farY;
    }
    return r;
}
bool Rect::Overlaps(Rect other) const
{
    // The comparisons are strict, so rectangles that only share an edge don't overlap.
    return other.get_xMax() > m_XMin && other.m_XMin < get_xMax() && other.get_yMax() > m_YMin &&
           other.m_YMin < get_yMax();
}
bool Rect::Overlaps(Rect other, bool allowInverse) const
{
    if (!allowInverse)
        return Overlaps(other);
    // Both rectangles are put in order first, so that a negative width or height counts as the
    // area it covers.
    return OrderMinMax(*this).Overlaps(OrderMinMax(other));
}
bool Rect::Equals(qv::Ref<System::Object> other) const
{
    return MathEqualsBoxed(*this, other);
}
bool Rect::Equals(const Rect& o) const
{
    // Goes through SingleEquals, so rectangles with NaN in the same field can be equal.
    return SingleEquals(m_XMin, o.m_XMin) && SingleEquals(m_YMin, o.m_YMin) && SingleEquals(m_Width, o.m_Width) &&
           SingleEquals(m_Height, o.m_Height);
}
int32_t Rect::GetHashCode() const
{
    // The width comes before m_YMin here, unlike the field order; since the mix depends on
    // position, another order would give other hash values.
    return CombineHash4(FloatBitsHash(m_XMin), FloatBitsHash(m_Width), FloatBitsHash(m_YMin), FloatBitsHash(m_Height));
}
qv::Ref<System::String> Rect::ToString() const
{
    return FormatFloats("(x:{0:F2}, y:{1:F2}, width:{2:F2}, height:{3:F2})", &m_XMin, 4);
}

// ---- Bounds -------------------------------------------------------------------------------------

void Bounds::SetMinMax(Vector3 min, Vector3 max)
{
    // The extents are half the size and must be set first, as the centre is computed from them:
    // (0, 0, 0) to (4, 2, 2) gives extents (2, 1, 1) and the centre (2, 1, 1).
    m_Extents = (max - min) * 0.5f;
    m_Center = min + m_Extents;
}
void Bounds::Encapsulate(Bounds bounds)
{
    // Passes on two opposite corners, which fix an axis-aligned box. The argument is a copy, so
    // growing this box after the first corner can't disturb the second.
    Encapsulate(bounds.m_Center - bounds.m_Extents);
    Encapsulate(bounds.m_Center + bounds.m_Extents);
}
bool Bounds::Equals(qv::Ref<System::Object> other) const
{
    return MathEqualsBoxed(*this, other);
}
qv::Ref<System::String> Bounds::ToString() const
{
    qv::Ref<qv::Array<qv::Ref<System::Object>>> args = qv::Array<qv::Ref<System::Object>>::New(2);
    // Boxes whole vectors, so each placeholder stands for a Vector3 and not for a single float.
    args->Data()[0] = qv::BoxOf(m_Center);
    args->Data()[1] = qv::BoxOf(m_Extents);
    return EngineString::Format(System::String::FromUtf8("Center: {0}, Extents: {1}"), args);
}
} // namespace TarvoEngine

// The forwarding methods generated from Math.api.
#include "Managed/TarvoEngine/Math.api.inc"
