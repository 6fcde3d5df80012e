/*
 * Keeps a PhysX sphere in step with a radius, a local centre and the world scale of the transform.
 * Setters store the value first and touch the shape only if one exists; CreateShape reads the
 * stored radius later. Creation, resizing and bounds share ComputeScaledRadius, so they agree on
 * the size.
 */
#include "Runtime/Physics/SphereCollider.h"

#include "Platform/PhysX/PxShape.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"

#include <algorithm>
#include <cmath>

SphereCollider::SphereCollider(MemLabel label) : Collider(label) {}

SphereCollider::~SphereCollider() = default;

template <typename TransferFunction> void SphereCollider::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Collider::Transfer(transfer);
    // Reference remapping concerns object references only, and the radius and centre hold none.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Align();
        transfer.Transfer(m_Radius, "m_Radius");
        transfer.Transfer(m_Center, "m_Center");
    }
}

TARVO_IMPLEMENT_TRANSFERS(SphereCollider)

void SphereCollider::OnAfterLoad(uint32_t mode)
{
    if (m_Shape != nullptr)
    {
        // Loading may have changed the fields under a live shape, so size and pose are applied
        // again.
        ApplyRadius();
        TransformChanged(0x80000003u);
    }
    Collider::OnAfterLoad(mode);
}

void SphereCollider::ResetDefaults()
{
    Collider::ResetDefaults();
    m_Radius = 0.5f;
    m_Center = Vector3f(0, 0, 0);
}

// Goes through the setters, so a live shape follows; ResetDefaults writes the fields alone.
void SphereCollider::ResetWithContext()
{
    // No renderer bounds to fit: the default sphere.
    SetRadius(0.5f);
    SetCenter(Vector3f(0, 0, 0));
}

float SphereCollider::ComputeScaledRadius() const
{
    // Absolute values keep a mirrored axis from losing the comparison: radius 0.5 with scale (1,
    // -3, 2) gives 0.5 * 3 = 1.5.
    const Vector3f s = Abs(GetOwnTransform().GetWorldScaleLossy());
    const float r = std::fabs(m_Radius * std::max(s.x, std::max(s.y, s.z)));
    // PhysX needs a radius above zero, so a zero scale or radius ends at this floor.
    return std::max(r, 1e-5f);
}

void SphereCollider::CreateShape(Rigidbody* ignoredBody)
{
    DestroyShape();
    CreateWithGeometry(physx::PxSphereGeometry(ComputeScaledRadius()), ignoredBody);
}

void SphereCollider::UpdateShapeScale()
{
    physx::PxSphereGeometry geometry;
    if (m_Shape == nullptr || !m_Shape->getSphereGeometry(geometry))
        return;
    geometry.radius = ComputeScaledRadius();
    m_Shape->setGeometry(geometry);
}

void SphereCollider::ComputeCenterPose(Transform& transform, Vector3f& position, Quaternionf& rotation) const
{
    ComputeOffsetPose(transform, m_Center, nullptr, position, rotation);
}

void SphereCollider::TransformChanged(uint32_t flags)
{
    Collider::TransformChanged(flags);
    UpdateShapeAfterTransformChange(flags);
}

void SphereCollider::GetBounds(Vector3f& center, Vector3f& extents) const
{
    if (m_Shape == nullptr)
    {
        Collider::GetBounds(center, extents);
        return;
    }
    center = GetOwnTransform().TransformPoint(m_Center);
    const float r = ComputeScaledRadius();
    extents = Vector3f(r, r, r);
}

void SphereCollider::ApplyRadius()
{
    if (m_Shape == nullptr)
        return;
    UpdateShapeScale();
    // Runs after the resize so that the mass update sees the new geometry.
    UpdateAttachedBodyMass();
}

void SphereCollider::SetRadius(float radius)
{
    if (radius == m_Radius)
        return;
    m_Radius = radius;
    ApplyRadius();
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    if (center == m_Center)
        return;
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(0x80000003u);
}
