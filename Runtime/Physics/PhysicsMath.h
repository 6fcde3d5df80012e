#pragma once
// Conversions between the engine's math types and the kit's, for the physics module's sources.
#include "Platform/PhysX/PxMath.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cmath>

namespace physics_math
{
inline physx::PxVec3 ToPx(const Vector3f& v)
{
    return {v.x, v.y, v.z};
}
inline physx::PxQuat ToPx(const Quaternionf& q)
{
    return {q.x, q.y, q.z, q.w};
}
inline Vector3f FromPx(const physx::PxVec3& v)
{
    return {v.x, v.y, v.z};
}
inline Quaternionf FromPx(const physx::PxQuat& q)
{
    return {q.x, q.y, q.z, q.w};
}

// A position and a rotation as a pose (the rotation normalised).
inline physx::PxTransform PoseFrom(const Vector3f& position, const Quaternionf& rotation)
{
    return physx::PxTransform(ToPx(position), ToPx(Normalize(rotation)));
}

// A rigid matrix as a pose (rotation from its upper 3x3, position from its last column).
inline physx::PxTransform PoseFromMatrix(const Matrix4x4f& m)
{
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return physx::PxTransform(ToPx(m.GetPosition()), ToPx(Normalize(q)));
}

// True when any of the 16 elements is infinite or NaN.
inline bool HasNonFiniteElement(const Matrix4x4f& m)
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i]))
            return true;
    return false;
}
} // namespace physics_math
