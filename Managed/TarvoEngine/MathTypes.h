/*
 * Plain value types do their arithmetic inline on their own fields, while work that needs the
 * engine goes through members brought in by the QV_API_ macros. Two kinds of equality run side by
 * side: Equals compares field by field and goes with GetHashCode, while == on vectors, colours,
 * quaternions and bounds allows a tolerance. Setters that take a derived value, such as an edge, a
 * centre or Euler angles, convert it at once to the stored fields, so nothing is cached and there
 * is no refresh step. Degrees are the public unit for angles, and radians appear only at the call
 * into the engine.
 */
#pragma once
// The managed math of the scripting API: vectors, quaternions, matrices, colours, rectangles,
// bounds, layer masks and the static Mathf and Random. The structs keep the engine's layouts (the
// natives read them in place) and stay aggregates: `Vector3{x, y, z}` is the managed constructor.
// Arithmetic is single precision and grouped exactly as the API defines it (scripts compare results
// with the tolerances here); rotation constructions, interpolation and inversion are internal calls
// (Math.api).
#include "Platform/Qorvex/Runtime.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace TarvoEngine
{
// Names are enough at this point: a function declaration may take or return an incomplete struct
// by value, so the header included next can mention these types before their definitions.
struct Vector2;
struct Vector3;
struct Vector4;
struct Quaternion;
struct Matrix4x4;
struct Color;
} // namespace TarvoEngine

#include "Managed/TarvoEngine/Math.api.h"

namespace TarvoEngine
{
// The vector tolerances: normalisation needs a magnitude above 1e-5; == needs a squared distance
// below the single-precision square of 1e-5.
constexpr float kVectorEpsilon = 1e-5f;
// Compared with squared lengths, so == needs no square root. A difference of 0.000005 in one
// component squares to 2.5e-11 and counts as equal; 0.00002 squares to 4e-10 and does not. The
// tolerance is absolute and does not grow with the size of the vectors.
constexpr float kVectorEqualitySqr = 9.9999994e-11f;
constexpr float kRad2Deg = 57.29578f;
constexpr float kDeg2Rad = 0.017453292f;

// Hash of a float field: its bit pattern as a signed integer.
int32_t FloatBitsHash(float f);
// h(a) ^ (h(b) << 2) ^ (h(c) >> 2) ^ (h(d) >> 1), the shape of every vector hash (arithmetic right shifts).
int32_t CombineHash4(int32_t a, int32_t b, int32_t c, int32_t d);
// System.Single.Equals: NaN equals NaN.
bool SingleEquals(float a, float b);
// The text of up to sixteen floats through a composite-format literal.
qv::Ref<System::String> FormatFloats(const char* format, const float* values, int count);

struct Vector2
{
    QV_POINTER_FREE_STRUCT(Vector2)
    float x, y;

    static Vector2 get_zero() { return Vector2{0, 0}; }
    static Vector2 get_one() { return Vector2{1, 1}; }
    static Vector2 get_up() { return Vector2{0, 1}; }

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);
    float get_sqrMagnitude() const { return x * x + y * y; }
    float get_magnitude() const;
    Vector2 get_normalized() const;
    // The normalised copy is complete before it is assigned, so no component is divided by a
    // magnitude that has already changed.
    void Normalize() { *this = get_normalized(); }

    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static Vector2 Scale(Vector2 a, Vector2 b) { return Vector2{a.x * b.x, a.y * b.y}; }
    static float Distance(Vector2 a, Vector2 b);
    static Vector2 Lerp(Vector2 a, Vector2 b, float t);
    static float Angle(Vector2 from, Vector2 to);
    static Vector2 Min(Vector2 a, Vector2 b);
    static Vector2 Max(Vector2 a, Vector2 b);

    bool Equals(qv::Ref<System::Object> other) const;
    // Stricter than operator==: (1, 0) and (1.000001, 0) are == but not Equals. In the other
    // direction, a vector holding NaN can match here and not with ==.
    bool Equals(const Vector2& other) const { return SingleEquals(x, other.x) && SingleEquals(y, other.y); }
    // The two unused slots are 0 and drop out of the XOR, which leaves h(x) ^ (h(y) << 2), so (1,
    // 2) and (2, 1) hash differently.
    int32_t GetHashCode() const { return CombineHash4(FloatBitsHash(x), FloatBitsHash(y), 0, 0); }
    qv::Ref<System::String> ToString() const;
};

struct Vector3
{
    QV_POINTER_FREE_STRUCT(Vector3)
    float x, y, z;
    QV_API_TarvoEngine_Vector3

        static Vector3
        get_zero()
    {
        return Vector3{0, 0, 0};
    }
    static Vector3 get_one() { return Vector3{1, 1, 1}; }
    static Vector3 get_forward() { return Vector3{0, 0, 1}; }
    static Vector3 get_back() { return Vector3{0, 0, -1}; }
    static Vector3 get_up() { return Vector3{0, 1, 0}; }
    static Vector3 get_down() { return Vector3{0, -1, 0}; }
    static Vector3 get_left() { return Vector3{-1, 0, 0}; }
    static Vector3 get_right() { return Vector3{1, 0, 0}; }

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);
    float get_sqrMagnitude() const { return SqrMagnitude(*this); }
    float get_magnitude() const { return Magnitude(*this); }
    Vector3 get_normalized() const { return Normalize(*this); }
    void Normalize() { *this = Normalize(*this); }
    void Scale(Vector3 s)
    {
        x *= s.x;
        y *= s.y;
        z *= s.z;
    }

    // The sum runs left to right, (x + y) + z. Regrouping it can change the last bits of the
    // result, which scripts can observe.
    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order of the operands sets the sign: get_right() crossed with get_up() gives (0, 0, 1),
    // which is get_forward(), and swapping them gives get_back(). Parallel inputs have no
    // perpendicular and give zero, so check the length before normalising.
    static Vector3 Cross(Vector3 a, Vector3 b)
    {
        return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static Vector3 Scale(Vector3 a, Vector3 b) { return Vector3{a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vector3 Reflect(Vector3 direction, Vector3 normal);
    static float Magnitude(Vector3 a);
    static float SqrMagnitude(Vector3 a) { return a.x * a.x + a.y * a.y + a.z * a.z; }
    static float Distance(Vector3 a, Vector3 b);
    static Vector3 Normalize(Vector3 a);
    static Vector3 Lerp(Vector3 a, Vector3 b, float t);
    static float Angle(Vector3 from, Vector3 to);
    static Vector3 ClampMagnitude(Vector3 vector, float maxLength);
    static Vector3 Min(Vector3 a, Vector3 b);
    static Vector3 Max(Vector3 a, Vector3 b);

    bool Equals(qv::Ref<System::Object> other) const;
    bool Equals(const Vector3& o) const { return SingleEquals(x, o.x) && SingleEquals(y, o.y) && SingleEquals(z, o.z); }
    int32_t GetHashCode() const { return CombineHash4(FloatBitsHash(x), FloatBitsHash(y), FloatBitsHash(z), 0); }
    qv::Ref<System::String> ToString() const;
};

struct Vector4
{
    QV_POINTER_FREE_STRUCT(Vector4)
    float x, y, z, w;

    static Vector4 get_zero() { return Vector4{0, 0, 0, 0}; }
    static Vector4 get_one() { return Vector4{1, 1, 1, 1}; }

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);
    float get_sqrMagnitude() const { return SqrMagnitude(*this); }
    Vector4 get_normalized() const { return Normalize(*this); }

    static float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static float Magnitude(Vector4 a);
    static float SqrMagnitude(Vector4 a) { return Dot(a, a); }
    static float Distance(Vector4 a, Vector4 b);
    static Vector4 Normalize(Vector4 a);
    static Vector4 Lerp(Vector4 a, Vector4 b, float t);

    bool Equals(qv::Ref<System::Object> other) const;
    bool Equals(const Vector4& o) const
    {
        return SingleEquals(x, o.x) && SingleEquals(y, o.y) && SingleEquals(z, o.z) && SingleEquals(w, o.w);
    }
    int32_t GetHashCode() const
    {
        // The shifts keep equal components from cancelling. For (1, 1, 1, 1) each field has the
        // bits 0x3F800000, and the four terms 0x3F800000, 0xFE000000, 0x0FE00000 and 0x1FC00000
        // combine to 0xD1A00000, where a plain XOR would give 0.
        return CombineHash4(FloatBitsHash(x), FloatBitsHash(y), FloatBitsHash(z), FloatBitsHash(w));
    }
    qv::Ref<System::String> ToString() const;
};

// Component-wise operators; == within the vector tolerance (false when either side holds NaN).
inline Vector2 operator+(Vector2 a, Vector2 b)
{
    return Vector2{a.x + b.x, a.y + b.y};
}
inline Vector2 operator-(Vector2 a, Vector2 b)
{
    return Vector2{a.x - b.x, a.y - b.y};
}
inline Vector2 operator-(Vector2 a)
{
    return Vector2{-a.x, -a.y};
}
inline Vector2 operator*(Vector2 a, float d)
{
    return Vector2{a.x * d, a.y * d};
}
inline Vector2 operator*(float d, Vector2 a)
{
    return Vector2{a.x * d, a.y * d};
}
inline Vector2 operator/(Vector2 a, float d)
{
    // A zero divisor raises nothing: nonzero components become infinite and zero components become
    // NaN. Callers that may divide by zero have to test first.
    return Vector2{a.x / d, a.y / d};
}
inline bool operator==(Vector2 a, Vector2 b)
{
    // Equal infinities subtract to NaN, so a vector with an infinite component is not == itself,
    // although Equals matches it.
    return (a - b).get_sqrMagnitude() < kVectorEqualitySqr;
}

inline Vector3 operator+(Vector3 a, Vector3 b)
{
    return Vector3{a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vector3 operator-(Vector3 a, Vector3 b)
{
    return Vector3{a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vector3 operator-(Vector3 a)
{
    return Vector3{-a.x, -a.y, -a.z};
}
inline Vector3 operator*(Vector3 a, float d)
{
    return Vector3{a.x * d, a.y * d, a.z * d};
}
inline Vector3 operator*(float d, Vector3 a)
{
    return Vector3{a.x * d, a.y * d, a.z * d};
}
inline Vector3 operator/(Vector3 a, float d)
{
    return Vector3{a.x / d, a.y / d, a.z / d};
}
// Every component finite (scene data and saves are outside input).
inline bool IsFinite(Vector3 v)
{
    // One NaN or infinite component fails the whole vector. Test before doing arithmetic, because
    // NaN carries over into whatever is computed from it.
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
// Not transitive: with x values 0, 0.000008 and 0.000016, each neighbouring pair is equal but the
// outer two are not. Code that groups or looks up vectors should rely on Equals and GetHashCode
// instead.
inline bool operator==(Vector3 a, Vector3 b)
{
    return Vector3::SqrMagnitude(a - b) < kVectorEqualitySqr;
}

inline Vector4 operator+(Vector4 a, Vector4 b)
{
    return Vector4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline Vector4 operator-(Vector4 a, Vector4 b)
{
    return Vector4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline Vector4 operator*(Vector4 a, float d)
{
    return Vector4{a.x * d, a.y * d, a.z * d, a.w * d};
}
inline Vector4 operator/(Vector4 a, float d)
{
    return Vector4{a.x / d, a.y / d, a.z / d, a.w / d};
}
inline bool operator==(Vector4 a, Vector4 b)
{
    return Vector4::SqrMagnitude(a - b) < kVectorEqualitySqr;
}

// The conversions between the vector types.
inline Vector2 ToVector2(Vector3 v)
{
    return Vector2{v.x, v.y};
}
inline Vector3 ToVector3(Vector2 v)
{
    return Vector3{v.x, v.y, 0};
}
// Drops w without dividing by it, so a homogeneous point has to be divided by w beforehand.
inline Vector3 ToVector3(Vector4 v)
{
    return Vector3{v.x, v.y, v.z};
}
// w becomes 0 and not 1, so in a matrix product the translation column contributes nothing and the
// vector acts as a direction. To transform a point, set w to 1 afterwards.
inline Vector4 ToVector4(Vector3 v)
{
    return Vector4{v.x, v.y, v.z, 0};
}
inline Vector4 ToVector4(Vector2 v)
{
    return Vector4{v.x, v.y, 0, 0};
}

struct Quaternion
{
    QV_POINTER_FREE_STRUCT(Quaternion)
    float x, y, z, w;
    // LookRotation and Internal_FromEulerRad, which the members below call, come in through this
    // macro.
    QV_API_TarvoEngine_Quaternion

        static Quaternion
        get_identity()
    {
        // Not the same as Quaternion{}, whose four zeros are no rotation: its dot product with
        // itself is 0, so it is not even == itself.
        return Quaternion{0, 0, 0, 1};
    }
    static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static float Angle(Quaternion a, Quaternion b);
    static Quaternion Euler(float x, float y, float z) { return Euler(Vector3{x, y, z}); }
    // Takes degrees and converts them once, here; (0, 90, 0) reaches the engine as about 1.5708
    // radians in y. Passing radians would scale them down a second time.
    static Quaternion Euler(Vector3 euler) { return Internal_FromEulerRad(euler * kDeg2Rad); }
    // Degrees, each component wrapped into [0, 360) (up to the thresholds of MakePositive).
    Vector3 get_eulerAngles() const;
    // Replaces all four fields, so changing one angle means reading, editing and writing back the
    // whole vector. The angles read back need not be the ones set, since the getter wraps them:
    // -10 about one axis comes back near 350.
    void set_eulerAngles(Vector3 value) { *this = Euler(value); }
    void ToAngleAxis(float& angle, Vector3& axis) const;
    void SetLookRotation(Vector3 view, Vector3 up = Vector3::get_up()) { *this = LookRotation(view, up); }
    static Vector3 MakePositive(Vector3 euler);

    bool Equals(qv::Ref<System::Object> other) const;
    bool Equals(const Quaternion& o) const
    {
        return SingleEquals(x, o.x) && SingleEquals(y, o.y) && SingleEquals(z, o.z) && SingleEquals(w, o.w);
    }
    int32_t GetHashCode() const
    {
        return CombineHash4(FloatBitsHash(x), FloatBitsHash(y), FloatBitsHash(z), FloatBitsHash(w));
    }
    qv::Ref<System::String> ToString() const;
};

Quaternion operator*(Quaternion a, Quaternion b);
// Rotates (and, for a quaternion that is not of unit length, scales) the point.
Vector3 operator*(Quaternion q, Vector3 p);
// The same rotation when the dot product is above 0.999999 (q and -q differ).
inline bool operator==(Quaternion a, Quaternion b)
{
    // Meant for unit quaternions, where the dot product is the cosine of half the angle between
    // the rotations; the threshold then accepts differences up to about 0.16 degrees. Length
    // matters as well: a quaternion of length 0.9 gives 0.81 with itself and is not == itself.
    return Quaternion::Dot(a, b) > 0.999999f;
}

// Column-major: element (row r, column c) is m[c * 4 + r].
struct Matrix4x4
{
    QV_POINTER_FREE_STRUCT(Matrix4x4)
    float m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33;
    // Provides Inverse and TRS, which get_inverse and SetTRS forward to.
    QV_API_TarvoEngine_Matrix4x4

        static Matrix4x4
        get_zero()
    {
        return Matrix4x4{};
    }
    static Matrix4x4 get_identity();
    static Matrix4x4 Scale(Vector3 v);
    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);
    // Row 0, column 3 becomes index 12, which is m03, the x translation of an affine matrix. Only
    // the combined index is passed on, so (4, 0) and (0, 1) both name element 4.
    float get_Item(int32_t row, int32_t column) const { return get_Item(row + column * 4); }
    void set_Item(int32_t row, int32_t column, float value) { set_Item(row + column * 4, value); }
    Vector4 GetColumn(int32_t i) const;
    void SetRow(int32_t i, Vector4 v);
    Vector3 MultiplyPoint(Vector3 p) const;
    Vector3 MultiplyPoint3x4(Vector3 p) const;
    Vector3 MultiplyVector(Vector3 v) const;
    Matrix4x4 get_inverse() const { return Inverse(*this); }
    void SetTRS(Vector3 pos, Quaternion q, Vector3 s) { *this = TRS(pos, q, s); }

    bool Equals(qv::Ref<System::Object> other) const;
    bool Equals(const Matrix4x4& o) const;
    int32_t GetHashCode() const;
    qv::Ref<System::String> ToString() const;
};
// Sixteen 4-byte floats with no padding. The flat index and the natives that read the struct in
// place both depend on this, so adding a field has to fail the build.
static_assert(sizeof(Matrix4x4) == 64);

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
Vector4 operator*(const Matrix4x4& m, Vector4 v);

// The limits of single-precision floats that Mathf's Epsilon is chosen from.
class MathfFloatLimits final : public System::Object
{
    QV_CLASS(MathfFloatLimits, System::Object)
  public:
    QV_API_TarvoEngine_MathfFloatLimits
};

class Mathf final : public System::Object
{
    QV_CLASS(Mathf, System::Object)
  public:
    QV_API_TarvoEngine_Mathf
        // Epsilon: the smallest normal float while the runtime flushes denormals to zero (it does),
        // else the smallest denormal one.
        static void
        StaticConstructorBody(Statics& s);
    static constexpr float PI = 3.14159274f;
    static constexpr float Infinity = __builtin_huge_valf();
    static constexpr float Deg2Rad = kDeg2Rad;
    static constexpr float Rad2Deg = kRad2Deg;

    static float Sin(float f);
    static float Cos(float f);
    static float Tan(float f);
    static float Asin(float f);
    static float Acos(float f);
    static float Atan(float f);
    static float Atan2(float y, float x);
    static float Sqrt(float f);
    static float Abs(float f);
    static int32_t Abs(int32_t value);
    // a when it is strictly smaller (larger), else b.
    static float Min(float a, float b) { return a < b ? a : b; }
    // Comparisons with NaN are false, so the second argument is returned, here and in Min:
    // Max(NaN, 1) is 1, but Max(1, NaN) is NaN. Swapping the arguments therefore changes the
    // result for NaN input.
    static float Max(float a, float b) { return a > b ? a : b; }
    static int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
    static int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
    // Null raises NullReferenceException; empty gives 0.
    static float Min(qv::Ref<qv::Array<float>> values);
    static float Max(qv::Ref<qv::Array<float>> values);
    static float Pow(float f, float p);
    static float Exp(float power);
    static float Log(float f);
    static float Log(float f, float p);
    static float Log10(float f);
    static float Ceil(float f);
    static float Floor(float f);
    // Half to even.
    static float Round(float f);
    // Saturating at the int range; NaN gives 0.
    static int32_t CeilToInt(float f);
    static int32_t FloorToInt(float f);
    static int32_t RoundToInt(float f);
    // Zero, negative zero and NaN all give 1, so the result is never 0 and can be used as a factor
    // without wiping out the other operand.
    static float Sign(float f) { return f < 0 ? -1.0f : 1.0f; }
    static float Clamp(float value, float min, float max);
    static int32_t Clamp(int32_t value, int32_t min, int32_t max);
    static float Clamp01(float value);
    // t is limited to [0, 1], so Lerp(10, 20, 0.25) is 12.5 and t = 3 stops at 20. At t = 1 the
    // result is a + (b - a), which rounding can move away from b: Lerp(1e8, 1, 1) gives 0.
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static float LerpAngle(float a, float b, float t);
    static float SmoothStep(float from, float to, float t);
    static bool Approximately(float a, float b);
    static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                            float deltaTime);
    static float Repeat(float t, float length);
    static float InverseLerp(float a, float b, float value);
    static float DeltaAngle(float current, float target);
};

struct Color
{
    QV_POINTER_FREE_STRUCT(Color)
    float r, g, b, a;

    static Color get_red() { return Color{1, 0, 0, 1}; }
    static Color get_green() { return Color{0, 1, 0, 1}; }
    static Color get_blue() { return Color{0, 0, 1, 1}; }
    static Color get_white() { return Color{1, 1, 1, 1}; }
    static Color get_black() { return Color{0, 0, 0, 1}; }
    // Not the pure mix (1, 1, 0): green and blue are far enough from it that a comparison with
    // Color{1, 1, 0, 1} fails even with the tolerance of ==.
    static Color get_yellow() { return Color{1, 0.921568632f, 0.0156862754f, 1}; }
    static Color get_cyan() { return Color{0, 1, 1, 1}; }
    static Color get_magenta() { return Color{1, 0, 1, 1}; }
    static Color get_gray() { return Color{0.5f, 0.5f, 0.5f, 1}; }
    static Color get_clear() { return Color{0, 0, 0, 0}; }
    static Color Lerp(Color a, Color b, float t);
    // Hashing and == both go through this mapping of r, g, b, a to x, y, z, w. FromVector4 has to
    // mirror it, or a round trip would swap channels.
    Vector4 ToVector4() const { return Vector4{r, g, b, a}; }
    static Color FromVector4(Vector4 v) { return Color{v.x, v.y, v.z, v.w}; }

    bool Equals(qv::Ref<System::Object> other) const;
    bool Equals(const Color& o) const
    {
        return SingleEquals(r, o.r) && SingleEquals(g, o.g) && SingleEquals(b, o.b) && SingleEquals(a, o.a);
    }
    int32_t GetHashCode() const { return ToVector4().GetHashCode(); }
    qv::Ref<System::String> ToString() const;
};

using ColorArray = qv::Array<Color>;

inline Color operator+(Color x, Color y)
{
    // Channels are not limited to 1: white plus white holds 2 in each, alpha included. The excess
    // is kept until a conversion such as Color32::FromColor clamps it.
    return Color{x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
}
inline Color operator-(Color x, Color y)
{
    return Color{x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
}
// Alpha is scaled with the rest, so white * 0.5f is grey and also half transparent. To dim a
// colour only, restore alpha afterwards.
inline Color operator*(Color x, float d)
{
    return Color{x.r * d, x.g * d, x.b * d, x.a * d};
}
inline Color operator*(float d, Color x)
{
    return x * d;
}
inline Color operator/(Color x, float d)
{
    return Color{x.r / d, x.g / d, x.b / d, x.a / d};
}
inline bool operator==(Color x, Color y)
{
    return x.ToVector4() == y.ToVector4();
}

// One byte per channel, so converting from Color loses precision: 0.5 * 255 is 127.5 and is stored
// as 127.
struct Color32
{
    QV_POINTER_FREE_STRUCT(Color32)
    uint8_t r, g, b, a;

    // Each channel clamped to [0, 1], times 255, truncated (NaN gives 0).
    static Color32 FromColor(Color c);
    Color ToColor() const;

    bool Equals(qv::Ref<System::Object> other) const;
    bool Equals(const Color32& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    // Packs the channels with r in the low byte, so different colours never share a hash: (1, 2,
    // 3, 255) gives the bits 0xFF030201. Alpha is made unsigned before the shift because a value
    // of 128 or more would move into the sign bit of an int.
    int32_t GetHashCode() const { return int32_t(r | g << 8 | b << 16 | uint32_t(a) << 24); }
    qv::Ref<System::String> ToString() const;
};

// An axis-aligned rectangle; no invariant (extents may be negative or NaN).
struct Rect
{
    QV_POINTER_FREE_STRUCT(Rect)
    float m_XMin, m_YMin, m_Width, m_Height;

    static Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax)
    {
        // Edges (1, 2) to (4, 6) are stored as position (1, 2) and size (3, 4). Reversed edges are
        // not sorted; they give a negative width or height.
        return Rect{xmin, ymin, xmax - xmin, ymax - ymin};
    }
    void Set(float x, float y, float width, float height) { *this = Rect{x, y, width, height}; }
    float get_x() const { return m_XMin; }
    // Moves the whole rectangle, since the width is stored apart from the position. set_xMin
    // differs: it moves one edge and so changes the width.
    void set_x(float value) { m_XMin = value; }
    float get_y() const { return m_YMin; }
    void set_y(float value) { m_YMin = value; }
    float get_width() const { return m_Width; }
    void set_width(float value) { m_Width = value; }
    float get_height() const { return m_Height; }
    void set_height(float value) { m_Height = value; }
    Vector2 get_position() const { return Vector2{m_XMin, m_YMin}; }
    Vector2 get_center() const { return Vector2{m_XMin + m_Width * 0.5f, m_YMin + m_Height * 0.5f}; }
    // Keeps the size and moves the corner: a width of 4 centred on 10 puts m_XMin at 8.
    void set_center(Vector2 value)
    {
        m_XMin = value.x - m_Width * 0.5f;
        m_YMin = value.y - m_Height * 0.5f;
    }
    Vector2 get_min() const { return Vector2{m_XMin, m_YMin}; }
    Vector2 get_max() const { return Vector2{get_xMax(), get_yMax()}; }
    Vector2 get_size() const { return Vector2{m_Width, m_Height}; }
    float get_xMin() const { return m_XMin; }
    float get_yMin() const { return m_YMin; }
    // Computed on each call and not stored. With a negative width it lies left of get_xMin(): x 10
    // and width -4 give 6.
    float get_xMax() const { return m_XMin + m_Width; }
    float get_yMax() const { return m_YMin + m_Height; }
    // The far edge stays.
    void set_xMin(float value);
    void set_yMin(float value);
    // Changes only the width: with m_XMin at 2, a value of 5 gives 3, and a value of 1 gives -1.
    void set_xMax(float value) { m_Width = value - m_XMin; }
    void set_yMax(float value) { m_Height = value - m_YMin; }
    // Minimum edges in, maximum edges out.
    bool Contains(Vector2 point) const;
    // z plays no part, so points at different depths get the same answer.
    bool Contains(Vector3 point) const { return Contains(ToVector2(point)); }
    static Rect OrderMinMax(Rect r);
    bool Overlaps(Rect other) const;
    bool Overlaps(Rect other, bool allowInverse) const;

    bool Equals(qv::Ref<System::Object> other) const;
    bool Equals(const Rect& o) const;
    int32_t GetHashCode() const;
    qv::Ref<System::String> ToString() const;
};
// Float comparisons: a rectangle holding NaN is not == itself.
inline bool operator==(const Rect& a, const Rect& b)
{
    // Exact, with no tolerance, unlike == on the vectors. It compares stored sizes and not edges,
    // so two rectangles whose far edges round to the same number can still differ.
    return a.m_XMin == b.m_XMin && a.m_YMin == b.m_YMin && a.m_Width == b.m_Width && a.m_Height == b.m_Height;
}

// Centre and half-extents; min and max are derived.
struct Bounds
{
    QV_POINTER_FREE_STRUCT(Bounds)
    Vector3 m_Center;
    Vector3 m_Extents;

    // Takes the full size, while Bounds{...} takes half of it: Make with centre 0 and size (2, 4,
    // 6) stores extents (1, 2, 3) and spans (-1, -2, -3) to (1, 2, 3).
    static Bounds Make(Vector3 center, Vector3 size) { return Bounds{center, size * 0.5f}; }
    Vector3 get_center() const { return m_Center; }
    void set_center(Vector3 value) { m_Center = value; }
    Vector3 get_extents() const { return m_Extents; }
    void set_extents(Vector3 value) { m_Extents = value; }
    Vector3 get_size() const { return m_Extents * 2.0f; }
    void set_size(Vector3 value) { m_Extents = value * 0.5f; }
    Vector3 get_min() const { return m_Center - m_Extents; }
    Vector3 get_max() const { return m_Center + m_Extents; }
    // The current maximum is read before the call changes the fields, so the opposite corner stays
    // in place while centre and extents both move.
    void set_min(Vector3 value) { SetMinMax(value, get_max()); }
    void set_max(Vector3 value) { SetMinMax(get_min(), value); }
    void SetMinMax(Vector3 min, Vector3 max);
    // Grows the box just enough to hold the point: centre 0 with extents 1 and the point (3, 0, 0)
    // spans (-1, -1, -1) to (3, 1, 1). An all-zero Bounds already contains the origin, so when
    // enclosing a set of points, start from the first point with size zero.
    void Encapsulate(Vector3 point) { SetMinMax(Vector3::Min(get_min(), point), Vector3::Max(get_max(), point)); }
    void Encapsulate(Bounds bounds);

    bool Equals(qv::Ref<System::Object> other) const;
    bool Equals(const Bounds& o) const { return m_Center.Equals(o.m_Center) && m_Extents.Equals(o.m_Extents); }
    // The shift is done unsigned, so high bits simply fall off, and it keeps a centre equal to the
    // extents from cancelling to 0.
    int32_t GetHashCode() const { return m_Center.GetHashCode() ^ int32_t(uint32_t(m_Extents.GetHashCode()) << 2); }
    qv::Ref<System::String> ToString() const;
};
inline bool operator==(const Bounds& a, const Bounds& b)
{
    // The tolerance applies to half-extents, so full sizes may differ by up to about 0.00002 and
    // still be equal.
    return a.m_Center == b.m_Center && a.m_Extents == b.m_Extents;
}

// A set of the 32 layers, bit n for layer n.
struct LayerMask
{
    QV_POINTER_FREE_STRUCT(LayerMask)
    int32_t m_Mask;
    QV_API_TarvoEngine_LayerMask

        int32_t
        get_value() const
    {
        // The top layer uses the sign bit: layer 31 alone reads as a negative number and all 32
        // layers read as -1. Test a layer with & and != 0, not with > 0.
        return m_Mask;
    }
    void set_value(int32_t value) { m_Mask = value; }
    // Expects a mask, not a layer number: 5 is binary 101 and selects layers 0 and 2, while layer
    // 5 alone is 1 << 5, or 32.
    static LayerMask FromInt(int32_t mask) { return LayerMask{mask}; }
};

// The engine's one generator (xorshift128), shared by every caller.
class Random final : public System::Object
{
    QV_CLASS(Random, System::Object)
  public:
    QV_API_TarvoEngine_Random
        // min <= result < max (max < result <= min when max is smaller); min when equal.
        static int32_t
        Range(int32_t min, int32_t max)
    {
        // The exclusive maximum suits indexing: Range(0, 3) gives 0, 1 or 2. For an empty array
        // Range(0, 0) still gives 0, so check the length first. A draw changes state shared with
        // other callers, so adding or removing one shifts the values they get.
        return RandomRangeInt(min, max);
    }
};
} // namespace TarvoEngine
