/*
 * Keeps a PhysX box shape in step with a full size, a local centre and the transform's world
 * scale. Creating the shape and rescaling it both take their half extents from
 * ComputeScaledHalfExtents, which also withdraws or queues the negative-scale warning. The setters
 * store the value first and touch PhysX only when a shape exists: size goes through the geometry
 * and mass update, centre through the transform-change path. The warnings are list nodes inside
 * the collider, so they are unlinked before the shape or the object goes away.
 */
#include "Runtime/Physics/BoxCollider.h"

#include "Platform/PhysX/PxShape.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsMath.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"

#include <algorithm>
#include <cmath>

namespace box_collider_detail
{
// PhysX accepts only box half extents above zero, so a size or scale of 0 on an axis ends up at
// this floor.
constexpr float kMinHalfExtent = 1.1920929e-7f;
const char* const kNegativeScaleMessage =
    "BoxColliders does not support negative scale or size.\nThe effective box size has been forced positive and is "
    "likely to give unexpected collision geometry.\nIf you absolutely need to use negative scaling you can use the "
    "convex MeshCollider.";
} // namespace box_collider_detail

BoxCollider::BoxCollider(MemLabel label) : Collider(label) {}

BoxCollider::~BoxCollider()
{
    UnlinkWarnings();
}

template <typename TransferFunction> void BoxCollider::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Collider::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Align();
        bool read = false;
        if constexpr (TransferFunction::IsVersionTolerant())
        {
            // Older data stored the half size.
            if (transfer.IsVersionSmallerOrEqual(1))
            {
                // Seeding with half the current size keeps m_Size unchanged if the transfer leaves
                // extents untouched. A stored extent of 0.5 becomes a size of 1.
                Vector3f extents = m_Size * 0.5f;
                transfer.Transfer(extents, "m_Extents");
                m_Size = extents * 2.0f;
                read = true;
            }
        }
        if (!read)
            transfer.Transfer(m_Size, "m_Size");
        transfer.Transfer(m_Center, "m_Center");
    }
}

TARVO_IMPLEMENT_TRANSFERS(BoxCollider)

void BoxCollider::UnlinkWarnings()
{
    m_NegativeScaleWarning.node.Unlink();
    m_StaticBatchWarning.node.Unlink();
}

void BoxCollider::ReleaseBeforeDestroy()
{
    UnlinkWarnings();
    Collider::ReleaseBeforeDestroy();
}

void BoxCollider::DestroyShape()
{
    UnlinkWarnings();
    Collider::DestroyShape();
}

void BoxCollider::OnAfterLoad(uint32_t mode)
{
    // A shape that exists already was built from the values held before the load, so the new size
    // and centre are pushed into it.
    if (m_Shape != nullptr)
    {
        ApplySize();
        ApplyCenter();
    }
    Collider::OnAfterLoad(mode);
}

void BoxCollider::ResetDefaults()
{
    Collider::ResetDefaults();
    m_Size = Vector3f(1, 1, 1);
    m_Center = Vector3f(0, 0, 0);
}

void BoxCollider::ResetWithContext()
{
    // No renderer bounds to fit: the unit box. (The static-batch check needs a renderer.)
    SetSize(Vector3f(1, 1, 1));
    SetCenter(Vector3f(0, 0, 0));
    m_StaticBatchWarning.node.Unlink();
}

Vector3f BoxCollider::ComputeScaledHalfExtents()
{
    // Each computation withdraws the earlier warning first, so it stays queued only while the
    // latest result is still negative.
    m_NegativeScaleWarning.node.Unlink();
    const Vector3f scale = GetOwnTransform().GetWorldScaleLossy();
    bool negative = false;
    Vector3f half;
    for (int i = 0; i < 3; ++i)
    {
        // The sign is that of the product: size 2 with scale -3 gives -3, so half becomes 3 and
        // negative is set, while size -2 with scale -3 gives +3 and no warning.
        const float e = m_Size[i] * scale[i] * 0.5f;
        negative |= e < 0.0f;
        half[i] = std::max(std::fabs(e), box_collider_detail::kMinHalfExtent);
    }
    if (negative && m_Shape != nullptr)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
        {
            m_NegativeScaleWarning.message = box_collider_detail::kNegativeScaleMessage;
            m_NegativeScaleWarning.context = this;
            m_NegativeScaleWarning.kind = 1;
            manager->QueueColliderWarning(m_NegativeScaleWarning.node);
        }
    return half;
}

void BoxCollider::CreateShape(Rigidbody* ignoredBody)
{
    DestroyShape();
    const physx::PxBoxGeometry geometry(physics_math::ToPx(ComputeScaledHalfExtents()));
    CreateWithGeometry(geometry, ignoredBody);
}

void BoxCollider::UpdateShapeScale()
{
    physx::PxBoxGeometry geometry;
    if (m_Shape == nullptr || !m_Shape->getBoxGeometry(geometry))
        return;
    geometry.halfExtents = physics_math::ToPx(ComputeScaledHalfExtents());
    // The geometry read above is a copy, so the shape changes only once it is written back.
    m_Shape->setGeometry(geometry);
}

void BoxCollider::ComputeCenterPose(Transform& transform, Vector3f& position, Quaternionf& rotation) const
{
    ComputeOffsetPose(transform, m_Center, nullptr, position, rotation);
}

void BoxCollider::TransformChanged(uint32_t flags)
{
    Collider::TransformChanged(flags);
    UpdateShapeAfterTransformChange(flags);
}

void BoxCollider::ApplySize()
{
    if (m_Shape == nullptr)
        return;
    UpdateShapeScale();
    UpdateAttachedBodyMass();
}

void BoxCollider::ApplyCenter()
{
    // The centre is part of the shape's pose, not of its geometry, so a new centre is handled as
    // if the transform had moved.
    if (m_Shape != nullptr)
        TransformChanged(0x80000003u);
}

void BoxCollider::SetSize(const Vector3f& size)
{
    if (size == m_Size)
        return;
    m_Size = size;
    ApplySize();
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    if (center == m_Center)
        return;
    m_Center = center;
    ApplyCenter();
}
