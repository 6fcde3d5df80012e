/*
 * Keeps a PhysX capsule in step with a radius, a full height, an axis and a local centre, all
 * under the transform's world scale. ComputeScaledGeometry supplies the radius and half height
 * both for creating the shape and for rescaling it. PhysX has no axis setting for a capsule, so
 * the axis is applied as a rotation in ComputeCenterPose. Radius and height therefore change only
 * the geometry, the centre only the pose, and the direction both.
 */
#include "Runtime/Physics/CapsuleCollider.h"

#include "Platform/PhysX/PxShape.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"

#include <algorithm>
#include <cmath>

namespace capsule_collider_detail
{
// Floor for the scaled height, the cylinder length and the radius, so that zero sizes still give
// PhysX the positive values it requires.
constexpr float kMinCapsuleSize = 1e-5f;

bool IsValidDirection(int32_t direction)
{
    return direction >= 0 && direction <= 2;
}
} // namespace capsule_collider_detail

CapsuleCollider::CapsuleCollider(MemLabel label) : Collider(label) {}

CapsuleCollider::~CapsuleCollider() = default;

template <typename TransferFunction> void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Collider::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Align();
        transfer.Transfer(m_Radius, "m_Radius");
        transfer.Transfer(m_Height, "m_Height");
        transfer.Transfer(m_Direction, "m_Direction");
        transfer.Transfer(m_Center, "m_Center");
        if constexpr (TransferFunction::IsReading())
        {
            // The axis indexes the scale's components: stored values outside 0..2 become Y.
            if (!capsule_collider_detail::IsValidDirection(m_Direction))
            {
                char text[128];
                snprintf(text, sizeof text, "CapsuleCollider direction %d is out of range (0..2); using 1 (Y axis).",
                         static_cast<int>(m_Direction));
                WarningStringObject(text, GetInstanceID());
                m_Direction = 1;
            }
        }
    }
}

TARVO_IMPLEMENT_TRANSFERS(CapsuleCollider)

void CapsuleCollider::OnAfterLoad(uint32_t mode)
{
    if (m_Shape != nullptr)
    {
        ApplyGeometry();
        TransformChanged(0x80000000u);
    }
    Collider::OnAfterLoad(mode);
}

void CapsuleCollider::ResetDefaults()
{
    Collider::ResetDefaults();
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f(0, 0, 0);
}

void CapsuleCollider::ResetWithContext()
{
    // No renderer bounds to fit: the default capsule along Y.
    SetRadius(0.5f);
    SetHeight(1.0f);
    SetCenter(Vector3f(0, 0, 0));
    m_Direction = 1;
    TransformChanged(0x80000000u);
}

// Case 2 is a quarter turn about Y, which takes X to -Z; the default is a quarter turn about Z,
// which takes X to -Y. The minus signs do not matter because a capsule is the same from both ends.
// A direction outside 0..2 also lands on the Y case, matching the fallback in
// ComputeScaledGeometry.
Quaternionf CapsuleCollider::AxisRotation(int32_t direction)
{
    switch (direction)
    {
    case 0:
        return Quaternionf(0, 0, 0, 1);
    case 2:
        return Quaternionf(0, 0.70710677f, 0, 0.70710677f);
    default:
        return Quaternionf(0, 0, -0.70710677f, 0.70710677f);
    }
}

void CapsuleCollider::ComputeScaledGeometry(float& radius, float& halfHeight) const
{
    const int a = capsule_collider_detail::IsValidDirection(m_Direction) ? m_Direction : 1;
    const Vector3f s = GetOwnTransform().GetWorldScaleLossy();
    const float hs = std::max(std::fabs(m_Height * s[a]), capsule_collider_detail::kMinCapsuleSize);
    // The modulo picks the two axes across the capsule, and the larger scale wins because the
    // cross section must stay round. With radius 0.5, height 2, direction 1 and scale (1, 2, 3),
    // hs is 4, r is 1.5, length is 1 and halfHeight is 0.5.
    const float r = m_Radius * std::max(std::fabs(s[(a + 1) % 3]), std::fabs(s[(a + 2) % 3]));
    float length = hs - 2.0f * r;
    // A height of no more than two radii leaves no cylinder, and the capsule becomes practically a
    // sphere. The defaults, radius 0.5 and height 1, are such a case at unit scale.
    if (length < capsule_collider_detail::kMinCapsuleSize)
        length = capsule_collider_detail::kMinCapsuleSize;
    radius = std::max(r, capsule_collider_detail::kMinCapsuleSize);
    halfHeight = length * 0.5f;
}

void CapsuleCollider::CreateShape(Rigidbody* ignoredBody)
{
    DestroyShape();
    float radius, halfHeight;
    ComputeScaledGeometry(radius, halfHeight);
    CreateWithGeometry(physx::PxCapsuleGeometry(radius, halfHeight), ignoredBody);
}

void CapsuleCollider::UpdateShapeScale()
{
    physx::PxCapsuleGeometry geometry;
    if (m_Shape == nullptr || !m_Shape->getCapsuleGeometry(geometry))
        return;
    // Writes straight into the local copy of the geometry, which the shape takes over on the next
    // line.
    ComputeScaledGeometry(geometry.radius, geometry.halfHeight);
    m_Shape->setGeometry(geometry);
}

void CapsuleCollider::ComputeCenterPose(Transform& transform, Vector3f& position, Quaternionf& rotation) const
{
    // The axis turn is handed over as an extra rotation, so the transform's own rotation stays
    // free of it.
    const Quaternionf axis = AxisRotation(m_Direction);
    ComputeOffsetPose(transform, m_Center, &axis, position, rotation);
}

void CapsuleCollider::TransformChanged(uint32_t flags)
{
    Collider::TransformChanged(flags);
    UpdateShapeAfterTransformChange(flags);
}

void CapsuleCollider::ApplyGeometry()
{
    if (m_Shape == nullptr)
        return;
    UpdateShapeScale();
    UpdateAttachedBodyMass();
}

void CapsuleCollider::SetRadius(float radius)
{
    if (radius == m_Radius)
        return;
    m_Radius = radius;
    ApplyGeometry();
}

void CapsuleCollider::SetHeight(float height)
{
    if (height == m_Height)
        return;
    m_Height = height;
    ApplyGeometry();
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    if (center == m_Center)
        return;
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(0x80000003u);
}

void CapsuleCollider::SetDirection(int32_t direction)
{
    if (!capsule_collider_detail::IsValidDirection(direction))
        direction = 1;
    // Compared after the fallback, so passing 7 to a capsule already along Y changes nothing.
    if (direction == m_Direction)
        return;
    m_Direction = direction;
    if (m_Shape != nullptr)
    {
        // The direction decides which scale component stretches the height, so the geometry is
        // recomputed as well as the pose.
        UpdateShapeScale();
        TransformChanged(0x80000003u);
    }
}
