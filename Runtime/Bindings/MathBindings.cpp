// The natives of the math value types, Mathf, Random and LayerMask: thin adapters over the engine's
// math library; the generator is the engine's one global generator.
#include "Runtime/Bindings/MathBindings.h"

#include "Managed/TarvoEngine/MathTypes.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/PerlinNoise.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Random.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Settings/TagManager.h"

#include <cmath>
#include <cstring>

namespace
{
// Converts managed math values to native ones, calls the engine's math and converts the result
// back into the caller's output reference. Interpolation factors are first limited to 0..1, and
// degenerate input such as a zero axis, a zero quaternion or a singular matrix gets a fixed
// fallback instead of a division by zero. The random natives all draw from one global generator,
// so a seed or a draw here affects every other user of it.
float MathClamp01(float t)
{
    // 1.5 gives 1 and -0.2 gives 0. NaN fails the comparison, and fmin then prefers the number, so
    // it gives 1.
    return t < 0.0f ? 0.0f : std::fmin(t, 1.0f);
}

} // namespace

// The look rotation of the engine, then the rotation turning z into the direction, else nothing.
bool LookRotationOrTurnFromZ(const Vector3f& forward, const Vector3f& up, Quaternionf& out)
{
    Quaternionf look;
    // The output is written only on success; on a false return it keeps the caller's value.
    if (LookRotationToQuaternion(forward, up, &look))
    {
        out = look;
        return true;
    }
    const float m = Magnitude(forward);
    // The fallback ignores the up vector and only turns z onto the direction. The length test
    // protects the division that makes the direction a unit vector.
    if (m > 1e-5f)
    {
        Matrix3x3f turn;
        turn.SetFromToRotation(Vector3f(0, 0, 1), forward / m);
        Matrix3x3ToQuaternion(turn, out);
        return true;
    }
    return false;
}

// ---- Vector3 -----------------------------------------------------------------------------------

void Vector3_INTERNAL_CALL_Slerp(TarvoEngine::Vector3& a, TarvoEngine::Vector3& b, float t, TarvoEngine::Vector3& value)
{
    // The factor is limited first, so the result never runs past either end.
    value = ManagedValueOf(SlerpVector(ToNative(a), ToNative(b), MathClamp01(t)));
}

void Vector3_INTERNAL_CALL_RotateTowards(TarvoEngine::Vector3& current, TarvoEngine::Vector3& target,
                                         float maxRadiansDelta, float maxMagnitudeDelta, TarvoEngine::Vector3& value)
{
    value = ManagedValueOf(RotateTowards(ToNative(current), ToNative(target), maxRadiansDelta, maxMagnitudeDelta));
}

// ---- Quaternion -----------------------------------------------------------------------------------

void Quaternion_INTERNAL_CALL_AngleAxis(float angle, TarvoEngine::Vector3& axis, TarvoEngine::Quaternion& value)
{
    const float m = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // Written as a negated comparison so that a NaN length also takes this branch and yields the
    // identity rotation.
    if (!(m > 1e-6f))
    {
        value = TarvoEngine::Quaternion{0, 0, 0, 1};
        return;
    }
    // Degrees become half the angle in radians: 90 gives about 0.785.
    const float half = angle / 360.0f * 2.0f * 3.1415927f * 0.5f;
    const float s = std::sin(half);
    // Dividing by the length lets the axis have any size. For 90 degrees about (0, 2, 0), y is 2 *
    // 0.7071 / 2 = 0.7071 and w is 0.7071.
    value = TarvoEngine::Quaternion{axis.x * s / m, axis.y * s / m, axis.z * s / m, std::cos(half)};
}

void Quaternion_INTERNAL_CALL_FromToRotation(TarvoEngine::Vector3& fromDirection, TarvoEngine::Vector3& toDirection,
                                             TarvoEngine::Quaternion& value)
{
    value = ManagedValueOf(FromToRotationChecked(ToNative(fromDirection), ToNative(toDirection)));
}

void Quaternion_INTERNAL_CALL_LookRotation(TarvoEngine::Vector3& forward, TarvoEngine::Vector3& upwards,
                                           TarvoEngine::Quaternion& value)
{
    // Starts as identity because a failed look rotation leaves it untouched; that case logs a
    // message and returns no rotation.
    Quaternionf q = Quaternionf::identity();
    if (!LookRotationOrTurnFromZ(ToNative(forward), ToNative(upwards), q))
        LogString("Look rotation viewing vector is zero");
    value = ManagedValueOf(q);
}

void Quaternion_INTERNAL_CALL_Slerp(TarvoEngine::Quaternion& a, TarvoEngine::Quaternion& b, float t,
                                    TarvoEngine::Quaternion& value)
{
    value = ManagedValueOf(Slerp(ToNative(a), ToNative(b), MathClamp01(t)));
}

void Quaternion_INTERNAL_CALL_Lerp(TarvoEngine::Quaternion& a, TarvoEngine::Quaternion& b, float t,
                                   TarvoEngine::Quaternion& value)
{
    t = MathClamp01(t);
    Quaternionf from = ToNative(a);
    Quaternionf to = ToNative(b);
    // q and -q are the same rotation. Flipping one when the dot product is negative makes the
    // blend take the shorter way round.
    if (Dot(from, to) < 0.0f)
        to = -to;
    const Quaternionf r(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t,
                        from.w + (to.w - from.w) * t);
    // A straight blend of two unit quaternions is shorter than 1 between the ends, so it is scaled
    // back to unit length. After the flip above it cannot come near zero for unit inputs.
    value = ManagedValueOf(r / Magnitude(r));
}

void Quaternion_INTERNAL_CALL_Inverse(TarvoEngine::Quaternion& rotation, TarvoEngine::Quaternion& value)
{
    // Negating the vector part gives the inverse only for a unit quaternion; the length is not
    // corrected here.
    value = TarvoEngine::Quaternion{-rotation.x, -rotation.y, -rotation.z, rotation.w};
}

void Quaternion_INTERNAL_CALL_Internal_ToEulerRad(TarvoEngine::Quaternion& rotation, TarvoEngine::Vector3& value)
{
    Quaternionf q = ToNative(rotation);
    const float m = Magnitude(q);
    // Scaled to unit length before conversion; a quaternion too short to scale counts as no
    // rotation.
    q = m < 1e-5f ? Quaternionf::identity() : q / m;
    value = ManagedValueOf(QuaternionToEuler(q, kRotationOrderZXY));
}

void Quaternion_INTERNAL_CALL_Internal_FromEulerRad(TarvoEngine::Vector3& euler, TarvoEngine::Quaternion& value)
{
    // Must use the same rotation order as the conversion to Euler angles above, or a round trip
    // would change the rotation.
    value = ManagedValueOf(EulerToQuaternion(ToNative(euler), kRotationOrderZXY));
}

void Quaternion_INTERNAL_CALL_Internal_ToAxisAngleRad(TarvoEngine::Quaternion& q, TarvoEngine::Vector3& axis,
                                                      float& angle)
{
    const float m = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    const float w = m >= 1e-5f ? q.w / m : 1.0f;
    angle = 2.0f * std::acos(w);
    // With no rotation any axis would do, so x is chosen. Returning here also avoids dividing by
    // zero below when w is 1.
    if (std::fabs(angle) <= 1e-6f)
    {
        axis = TarvoEngine::Vector3{1, 0, 0};
        return;
    }
    // The vector part has length sqrt(1 - w * w), and k scales it to 1. For (0, 0.7071, 0, 0.7071)
    // the angle is about 1.571, k about 1.414 and the axis (0, 1, 0).
    const float k = 1.0f / std::sqrt(1.0f - w * w);
    axis = m < 1e-5f ? TarvoEngine::Vector3{0, 0, 0} : TarvoEngine::Vector3{q.x / m * k, q.y / m * k, q.z / m * k};
}

// ---- Matrix4x4 -----------------------------------------------------------------------------------

void Matrix4x4_INTERNAL_CALL_Inverse(TarvoEngine::Matrix4x4& m, TarvoEngine::Matrix4x4& value)
{
    Matrix4x4f inverse = ToNative(m);
    // The inversion works in place on a copy. When it fails, the caller gets an empty matrix
    // rather than the copy.
    if (!inverse.Invert_Full())
    {
        value = TarvoEngine::Matrix4x4{};
        return;
    }
    value = ManagedValueOf(inverse);
}

void Matrix4x4_INTERNAL_CALL_TRS(TarvoEngine::Vector3& pos, TarvoEngine::Quaternion& q, TarvoEngine::Vector3& s,
                                 TarvoEngine::Matrix4x4& value)
{
    Matrix4x4f m;
    m.SetTRS(ToNative(pos), ToNative(q), ToNative(s));
    value = ManagedValueOf(m);
}

// ---- Mathf --------------------------------------------------------------------------------------

bool Mathf_IsPowerOfTwo(int32_t value)
{
    // Clearing the lowest set bit leaves zero when at most one bit is set: 8 & 7 is 0, while 6 & 5
    // is 4. Zero also returns true. Unsigned arithmetic keeps the subtraction defined for every
    // input.
    return (uint32_t(value) & (uint32_t(value) - 1u)) == 0;
}

float Mathf_PerlinNoise(float x, float y)
{
    // Shifts and scales the noise linearly, without clamping: -0.69 becomes 0, 0 becomes about
    // 0.465 and 0.793 becomes 1.
    return (PerlinNoise2D(x, y) + 0.69f) / 1.483f;
}

// ---- Random -------------------------------------------------------------------------------------

void Random_InitState(int32_t seed)
{
    // A negative seed is taken by its bit pattern, so -1 seeds with 4294967295. The same seed
    // restarts the same sequence.
    GetGlobalRandomGenerator().Seed(uint32_t(seed));
}

float Random_Range(float min, float max)
{
    return GetGlobalRandomGenerator().RangeFloat(min, max);
}

int32_t Random_RandomRangeInt(int32_t min, int32_t max)
{
    return GetGlobalRandomGenerator().RangeInt(min, max);
}

float Random_get_value()
{
    return GetGlobalRandomGenerator().NextFloat();
}

void Random_INTERNAL_get_rotationUniform(TarvoEngine::Quaternion& value)
{
    value = ManagedValueOf(GetGlobalRandomGenerator().UniformRotation());
}

// ---- LayerMask ----------------------------------------------------------------------------------

int32_t LayerMask_NameToLayer(qv::Ref<System::String> layerName)
{
    return GetTagManager().NameToLayer(ScriptingStringObjectToCoreString(layerName.get()));
}

// The native adaptors and table generated from Math.api.
#include "Managed/TarvoEngine/Math.natives.inc"
