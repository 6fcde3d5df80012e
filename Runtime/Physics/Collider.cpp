/*
 * Gives a collider its kit shape and keeps that shape in step with the component's settings,
 * transform and layer. A shape lives in one of two places: on the actor of the nearest active
 * Rigidbody up the hierarchy, or on a static actor made for this collider alone. The actor's
 * userData tells the two apart (the body, or null), and updating, reporting and releasing all
 * branch on it. CreateWithGeometry picks the place, CreateShapeOnActor fills in flags and filter
 * words, and DestroyShape undoes both. Setters store their value even without a shape, so that the
 * next creation picks it up.
 */
#include "Runtime/Physics/Collider.h"

#include "Platform/PhysX/PxActor.h"
#include "Platform/PhysX/PxGeometryQuery.h"
#include "Platform/PhysX/PxPhysics.h"
#include "Platform/PhysX/PxScene.h"
#include "Platform/PhysX/PxShape.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsMath.h"
#include "Runtime/Physics/PhysicsQueries.h"
#include "Runtime/Physics/PhysicsSDK.h"
#include "Runtime/Physics/Rigidbody.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace collider_detail
{
constexpr physx::PxShapeFlags kQueryTriggerFlags =
    physx::PxShapeFlag::eSCENE_QUERY_SHAPE | physx::PxShapeFlag::eTRIGGER_SHAPE;
// Fields of word2 in the simulation filter data. They don't overlap, so SetCollisionDetectionBits
// and SetCollisionsOffBit can each rewrite their own bits and leave the others alone.
constexpr uint32_t kStaticActorBits = 1;
constexpr uint32_t kDynamicActorBits = 2;
constexpr uint32_t kDetectionBits = 0xC;
constexpr uint32_t kCollisionsOffBit = 0x10;

// Shapes without a physic material of their own use the kit's first material.
physx::PxMaterial* DefaultMaterial()
{
    physx::PxPhysics* physics = GetPhysicsSDK().physics;
    physx::PxMaterial* material = nullptr;
    // With no materials in the kit nothing is written, so the result stays null and callers have
    // to test for it.
    if (physics != nullptr)
        physics->getMaterials(&material, 1, 0);
    return material;
}

physx::PxMaterial* MaterialFor(PPtr<PhysicMaterial> reference)
{
    PhysicMaterial* material = reference.Dereference();
    if (material != nullptr && material->GetKitMaterial() != nullptr)
        return material->GetKitMaterial();
    return DefaultMaterial();
}

// The collider's address is split over two 32-bit filter words: 0x00007F1234567890 gives low
// 0x34567890 and high 0x00007F12.
uint32_t AddressLow(const Collider* c)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(c) & 0xFFFFFFFFu);
}
uint32_t AddressHigh(const Collider* c)
{
    // Widened to 64 bits before the shift, because shifting a 32-bit uintptr_t by 32 would be
    // undefined.
    return static_cast<uint32_t>(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(c)) >> 32);
}

// Mesh and height-field shapes take no part in the simulation of a dynamic, non-kinematic body.
physx::PxShapeFlags ShapeFlagsFor(physx::PxShapeFlags flags, bool trigger, physx::PxGeometryType::Enum type,
                                  const physx::PxRigidActor& actor)
{
    using namespace physx;
    // Clearing the low three bits (simulation, query, trigger) keeps the rest, such as
    // visualization: 0xB becomes 0xE for a trigger. The kit does not accept a shape that is both
    // trigger and simulation shape.
    if (trigger)
        return static_cast<PxShapeFlags>((flags & ~7u) | kQueryTriggerFlags);
    bool simulate = true;
    if (type == PxGeometryType::eTRIANGLEMESH || type == PxGeometryType::eHEIGHTFIELD)
    {
        const PxRigidDynamic* dynamic = actor.is<PxRigidDynamic>();
        if (dynamic != nullptr && (dynamic->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) == 0)
            simulate = false;
    }
    return static_cast<PxShapeFlags>((flags & ~7u) | PxShapeFlag::eSCENE_QUERY_SHAPE |
                                     (simulate ? PxShapeFlag::eSIMULATION_SHAPE : 0));
}

void OnLayersChangedMessage(void* receiver, int, MessageData&)
{
    static_cast<Collider*>(receiver)->OnLayersChanged();
}

// Works for a collider that has no shape yet, where RecreateShape would return without doing
// anything.
void ForceRecreateColliderMessage(void* receiver, int, MessageData&)
{
    Collider* collider = static_cast<Collider*>(receiver);
    if (collider->IsActive() && collider->GetEnabled())
        collider->CreateShape(nullptr);
}

void OnColliderTransformChangedMessage(void* receiver, int, MessageData& data)
{
    // The flags travel as a signed int; the cast keeps the bit pattern, so bit 31 can still be
    // tested as 0x80000000.
    static_cast<Collider*>(receiver)->TransformChanged(static_cast<uint32_t>(data.value.intValue));
}
} // namespace collider_detail

Collider::Collider(MemLabel label) : Component(label)
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        m_ContactOffset = manager->GetDefaultContactOffset();
}

Collider::~Collider() = default;

// The order of the fields is the stored layout, and the two Supports calls decide which fields a
// collider type has, so their answers must be the same when writing and reading.
template <typename TransferFunction> void Collider::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    if (SupportsMaterial())
        transfer.Transfer(m_Material, "m_Material");
    // Remapping is concerned with object references, and the bools hold none.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        if (SupportsTrigger())
            transfer.Transfer(m_IsTrigger, "m_IsTrigger");
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
    }
}

// The template body is defined here, so code elsewhere that calls Collider::Transfer links against
// the explicit instantiations below. A further transfer type needs its own line.
TARVO_IMPLEMENT_TRANSFERS(Collider)
template void Collider::Transfer<BinaryStreamWriter>(BinaryStreamWriter&);
template void Collider::Transfer<BinaryStreamReader>(BinaryStreamReader&);
template void Collider::Transfer<PPtrRemapper>(PPtrRemapper&);
template void Collider::Transfer<TypeTreeBuilder>(TypeTreeBuilder&);
template void Collider::Transfer<SwappedBinaryStreamReader>(SwappedBinaryStreamReader&);
template void Collider::Transfer<VersionTolerantReader>(VersionTolerantReader&);

// Stay is tested first because its value contains the other one: 0x21C00 is 0x21400 plus 0x800.
// Both leave the low byte clear, where word0 holds the layer.
uint32_t Collider::ContactReportBits(uint32_t messageMask)
{
    if (MessageMaskHolds(messageMask, kOnCollisionStay))
        return 0x21C00u;
    if (MessageMaskHolds(messageMask, kOnCollisionEnter) || MessageMaskHolds(messageMask, kOnCollisionExit))
        return 0x21400u;
    return 0;
}

Transform& Collider::GetOwnTransform() const
{
    return *GetGameObject().QueryTransform();
}

// The shape is released here and not in the destructor, since a virtual DestroyShape call still
// reaches a derived override at this point.
void Collider::ReleaseBeforeDestroy()
{
    // Leave every ignore set that names this collider (the loop edits our own set too).
    const std::vector<Collider*> ignored = m_IgnoredColliders;
    // Reaches just the colliders in our own set, so it depends on an ignored pair being entered on
    // both sides.
    for (Collider* other : ignored)
        other->SetIgnoreCollision(*this, false);
    m_IgnoredColliders.clear();
    // The manager's pair maps and the kit's shape must not outlive the collider they point at.
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ForgetTriggerPairsOfCollider(*this);
    DestroyShape();
    Component::ReleaseBeforeDestroy();
}

void Collider::OnAfterLoad(uint32_t mode)
{
    Component::OnAfterLoad(mode);
    if (GetGameObjectPtr() != nullptr && IsActive() && m_Enabled)
    {
        // Loading writes the fields directly, so a shape that already exists gets them pushed
        // through the setters. CreateShapeIfNeeded then does nothing for it, and builds one where
        // there was none.
        if (m_Shape != nullptr)
        {
            SetMaterial(m_Material);
            SetIsTrigger(m_IsTrigger);
        }
        CreateShapeIfNeeded();
        UpdateAttachedBodyMass();
    }
    else
        DestroyShape();
}

void Collider::OnMessageMaskChanged(uint32_t mask)
{
    // On a body, the report bits come from the masks of both the collider's and the body's objects
    // (see CreateShapeOnActor); writing this one mask would lose the other's share.
    if (m_Shape == nullptr || m_Shape->getActor()->userData != nullptr)
        return;
    const uint32_t bits = ContactReportBits(mask);
    if (MessageMaskHolds(mask, kOnTriggerStay))
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->PromoteTriggerPairsOfCollider(*this);
    physx::PxFilterData data = m_Shape->getSimulationFilterData();
    // Keeps the layer byte and replaces everything above it: layer 8 with an enter handler gives
    // 0x21408.
    data.word0 = (data.word0 & 0xFFu) | bits;
    m_Shape->setSimulationFilterData(data);
}

// The trigger pairs are dropped while the shape still exists, and both are gone before the base
// class deactivates.
void Collider::Deactivate(int mode)
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ForgetTriggerPairsOfCollider(*this);
    DestroyShape();
    Component::Deactivate(mode);
}

void Collider::SetEnabled(bool enabled)
{
    if (m_Enabled == enabled)
        return;
    m_Enabled = enabled;
    if (!enabled)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->ForgetTriggerPairsOfCollider(*this);
    // One sequence serves both directions, because m_Enabled is already set: when disabling,
    // CreateShapeIfNeeded sees false and stops after the old shape is gone.
    DestroyShape();
    CreateShapeIfNeeded();
}

void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    m_Shape->setFlags(
        collider_detail::ShapeFlagsFor(m_Shape->getFlags(), trigger, m_Shape->getGeometryType(), *m_Shape->getActor()));
    UpdateAttachedBodyMass();
}

// Answers from the shape, not the hierarchy: without a shape it is null even if a Rigidbody sits
// above. FindAttachedRigidbody does the hierarchy search.
Rigidbody* Collider::GetAttachedRigidbody() const
{
    return m_Shape != nullptr ? static_cast<Rigidbody*>(m_Shape->getActor()->userData) : nullptr;
}

void Collider::GetBounds(Vector3f& center, Vector3f& extents) const
{
    if (m_Shape != nullptr)
    {
        GetShapeWorldBounds(center, extents);
        return;
    }
    center = GetOwnTransform().GetPosition();
    extents = Vector3f(0, 0, 0);
}

void Collider::DestroyShape()
{
    if (m_Shape == nullptr)
        return;
    physx::PxShape* shape = m_Shape;
    physx::PxRigidActor* actor = shape->getActor();
    // Cleared and unlinked from the body's list first, so neither refers to the shape once the kit
    // frees it. The actor was read beforehand because it decides how to release.
    m_Shape = nullptr;
    m_BodyNode.Unlink();
    // A body's actor belongs to the Rigidbody and may carry other shapes, so just this shape is
    // detached; true wakes whatever was touching it.
    if (actor->userData != nullptr)
        actor->detachShape(*shape, true);
    else
        actor->release(); // our own static actor, with the shape
}

void Collider::RecreateShape()
{
    if (m_Shape == nullptr)
        return;
    DestroyShape();
    CreateShape(nullptr);
}

void Collider::CreateShapeIfNeeded()
{
    if (m_Shape == nullptr && GetGameObjectPtr() != nullptr && IsActive() && m_Enabled)
        CreateShape(nullptr);
}

void Collider::ComputeCenterPose(Transform& transform, Vector3f& position, Quaternionf& rotation) const
{
    transform.GetPositionAndRotation(position, rotation);
}

// Rotation and translation without scale, to match the scale-free body matrix in
// ComputeLocalPoseInBody.
void Collider::ComputeCenterMatrix(Transform& transform, Matrix4x4f& out) const
{
    Vector3f position;
    Quaternionf rotation;
    ComputeCenterPose(transform, position, rotation);
    out.SetTR(position, rotation);
}

void Collider::ComputeOffsetPose(Transform& transform, const Vector3f& center, const Quaternionf* axisRotation,
                                 Vector3f& position, Quaternionf& rotation)
{
    const Quaternionf own = transform.GetRotation();
    position = transform.TransformPoint(center);
    // The axis rotation stands on the right, so it applies in the collider's own space before the
    // transform's rotation. Normalizing takes out rounding drift from the product.
    rotation = axisRotation ? Normalize(own * *axisRotation) : own;
}

void Collider::TransformChanged(uint32_t flags)
{
    // A shape can't move between actors, so it is rebuilt when the hierarchy now leads to another
    // body than the one it hangs on. Two nulls compare equal, so a static collider that stays
    // static is left alone.
    if ((flags & 0x80u) != 0 && m_Shape != nullptr &&
        FindAttachedRigidbody(nullptr) != static_cast<Rigidbody*>(m_Shape->getActor()->userData))
        RecreateShape();
}

void Collider::UpdateShapeAfterTransformChange(uint32_t flags)
{
    if (m_Shape == nullptr)
        return;
    // The size is brought up to date before the pose and the mass, since the mass depends on the
    // shape's geometry.
    if (flags & 8u)
        UpdateShapeScale();
    Rigidbody* body = GetAttachedRigidbody();
    if (body == nullptr)
    {
        UpdateStaticActorPose();
        return;
    }
    Matrix4x4f local;
    // If the pose came out non-finite, the shape keeps its previous local pose.
    if (ComputeLocalPoseInBody(*body->GetGameObject().QueryTransform(), local))
        ApplyLocalPose(*m_Shape, *m_Shape->getActor(), local);
    // A collider on the body's own object moves rigidly with it, so plain movement leaves the mass
    // properties valid. On a child object, movement shifts the shape relative to the body, and
    // they are worked out again.
    if ((flags & (8u | 0x80000000u)) != 0 || body->GetGameObjectPtr() != GetGameObjectPtr())
        UpdateAttachedBodyMass();
}

void Collider::UpdateStaticActorPose()
{
    if (m_Shape == nullptr || m_Shape->getActor()->userData != nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    ComputeCenterPose(GetOwnTransform(), position, rotation);
    const physx::PxTransform pose = physics_math::PoseFrom(position, rotation);
    // A NaN or infinite transform leaves the actor at its last good pose instead of reaching the
    // kit.
    if (!pose.isFinite())
        return;
    m_Shape->getActor()->setGlobalPose(pose, true);
}

// Starts at the collider's own object and climbs. An inactive owner or the ignored body is passed
// over and the climb goes on, so the result can be a body farther up, or null for a static
// collider.
Rigidbody* Collider::FindAttachedRigidbody(Rigidbody* ignoredBody) const
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return nullptr;
    for (Transform* t = go->QueryTransform(); t != nullptr; t = t->GetParent())
    {
        GameObject* owner = t->GetGameObjectPtr();
        if (owner == nullptr)
            continue;
        Rigidbody* body = owner->QueryComponent<Rigidbody>();
        if (body != nullptr && owner->IsActive() && body != ignoredBody)
            return body;
    }
    return nullptr;
}

void Collider::CreateWithGeometry(const physx::PxGeometry& geometry, Rigidbody* ignoredBody)
{
    PhysicsSDK& sdk = GetPhysicsSDK();
    if (sdk.physics == nullptr || sdk.scene == nullptr)
        return;
    static const char* const kActorFailed =
        "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";

    if (Rigidbody* body = FindAttachedRigidbody(ignoredBody))
    {
        // The body is asked for its actor before the actor is read; a null after that is reported
        // and leaves the collider without a shape.
        body->Create(true);
        physx::PxRigidDynamic* actor = body->GetActor();
        if (actor == nullptr)
        {
            ErrorStringObject(kActorFailed, GetInstanceID());
            return;
        }
        CreateShapeOnActor(geometry, *actor, body->GetCollisionDetectionMode(), !body->GetDetectCollisions());
        if (m_Shape == nullptr)
            return;
        // Linked once the shape is known to exist; DestroyShape unlinks the node again.
        body->AttachColliderNode(m_BodyNode);
        Matrix4x4f local;
        if (ComputeLocalPoseInBody(*body->GetGameObject().QueryTransform(), local))
            m_Shape->setLocalPose(physics_math::PoseFromMatrix(local));
        // Comes last because the mass properties depend on where the shape sits on the body.
        body->UpdateMassProperties();
        return;
    }

    physx::PxRigidStatic* actor = sdk.physics->createRigidStatic(physx::PxTransform());
    if (actor == nullptr)
    {
        ErrorStringObject(kActorFailed, GetInstanceID());
        return;
    }
    // Null userData marks the actor as this collider's own, which makes DestroyShape release it
    // whole.
    actor->userData = nullptr;
    CreateShapeOnActor(geometry, *actor, 0, false);
    if (m_Shape == nullptr)
    {
        // The kit refused the geometry (and said why); an empty actor is of no use.
        actor->release();
        return;
    }
    // Posed before it joins the scene, so it never appears at the origin first.
    UpdateStaticActorPose();
    sdk.scene->addActor(*actor);
    // The report bits are already in place from CreateShapeOnActor; what this adds is promoting
    // the trigger pairs when the object handles OnTriggerStay.
    OnMessageMaskChanged(GetGameObject().GetMessageMask());
}

// Reports failure solely by leaving m_Shape as it was, so callers that test it for null need it to
// be null on entry.
void Collider::CreateShapeOnActor(const physx::PxGeometry& geometry, physx::PxRigidActor& actor, int detectionMode,
                                  bool collisionsOff)
{
    using namespace physx;
    PxMaterial* material = collider_detail::MaterialFor(m_Material);
    if (material == nullptr)
        return;
    PxShape* shape = actor.createShape(geometry, *material,
                                       PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE |
                                           PxShapeFlag::eVISUALIZATION);
    if (shape == nullptr)
        return;
    m_Shape = shape;
    shape->userData = this;

    const PxShapeFlags flags =
        collider_detail::ShapeFlagsFor(shape->getFlags(), m_IsTrigger, geometry.getType(), actor);

    uint32_t mask = GetGameObject().GetMessageMask();
    // Handlers on either object are enough to turn reports on, hence the OR. A static actor has
    // null userData and adds nothing.
    if (Rigidbody* body = static_cast<Rigidbody*>(actor.userData))
        mask |= body->GetGameObject().GetMessageMask();
    // Layer 5 with an enter handler gives 0x21405. The same word0 goes into simulation and query
    // data, while word2 differs: actor, detection and off bits there, the layer's query bit here.
    const uint32_t word0 = (GetGameObject().GetLayer() & 0xFFu) | ContactReportBits(mask);
    const bool dynamic = actor.is<PxRigidDynamic>() != nullptr;
    shape->setSimulationFilterData(
        PxFilterData(word0, collider_detail::AddressLow(this),
                     dynamic ? collider_detail::kDynamicActorBits : collider_detail::kStaticActorBits,
                     collider_detail::AddressHigh(this)));
    shape->setQueryFilterData(
        PxFilterData(word0, collider_detail::AddressLow(this), LayerQueryBit(), collider_detail::AddressHigh(this)));
    shape->setFlags(flags);
    shape->setRestOffset(0);
    // A collider made before any physics manager existed has offset 0, which the kit refuses (the
    // offset must lie above the rest offset): it keeps the kit's default then.
    if (m_ContactOffset > 0)
        shape->setContactOffset(m_ContactOffset);
    // These two edit word2 in place, so they must follow the call that writes the whole filter
    // data. A dynamic actor with mode 2 and collisions off ends at 0x2 + 0xC + 0x10 = 0x1E.
    SetCollisionsOffBit(collisionsOff);
    SetCollisionDetectionBits(detectionMode);
}

bool Collider::ComputeLocalPoseInBody(Transform& bodyTransform, Matrix4x4f& out) const
{
    Matrix4x4f center;
    ComputeCenterMatrix(GetOwnTransform(), center);
    Matrix4x4f bodyInverse;
    bodyTransform.GetWorldToLocalMatrixNoScale(bodyInverse);
    // World to body space after collider to world: with no rotation, a body at x = 10 and a
    // collider centre at x = 12 give a local x of 2.
    MultiplyMatrices4x4(bodyInverse, center, out);
    // The matrix has already been written to out, so callers must look at the return value before
    // using it.
    if (physics_math::HasNonFiniteElement(out))
    {
        core::string text = "Infinity or NaN floating point numbers appear when calculating the transform matrix for a "
                            "Collider. ";
        text += FormatHierarchyPathForMessage(const_cast<Collider*>(this));
        ErrorStringObject(text.c_str(), GetInstanceID());
        return false;
    }
    return true;
}

void Collider::ApplyLocalPose(physx::PxShape& shape, physx::PxRigidActor& actor, const Matrix4x4f& matrix)
{
    shape.setLocalPose(physics_math::PoseFromMatrix(matrix));
    physx::PxRigidDynamic* dynamic = actor.is<physx::PxRigidDynamic>();
    // The kit allows wakeUp just for a non-kinematic actor that is in a scene.
    if (dynamic != nullptr && dynamic->getScene() != nullptr &&
        (dynamic->getRigidBodyFlags() & physx::PxRigidBodyFlag::eKINEMATIC) == 0)
        dynamic->wakeUp();
}

void Collider::UpdateAttachedBodyMass()
{
    if (Rigidbody* body = GetAttachedRigidbody())
        body->UpdateMassProperties();
}

void Collider::SetMaterial(PPtr<PhysicMaterial> material)
{
    m_Material = material;
    if (m_Shape == nullptr)
        return;
    physx::PxMaterial* kitMaterial = collider_detail::MaterialFor(material);
    if (kitMaterial != nullptr)
        m_Shape->setMaterials(&kitMaterial, 1);
}

// Edits this collider's set alone; the other side needs the mirrored call.
void Collider::SetIgnoreCollision(Collider& other, bool ignore)
{
    if (&other == this)
        return;
    if (m_Shape != nullptr)
        m_Shape->setSimulationFilterData(m_Shape->getSimulationFilterData()); // the kit filters our pairs anew
    // The set is kept sorted by address and free of duplicates. IsIgnoring's binary search relies
    // on that order, and repeating a call changes nothing.
    auto at = std::lower_bound(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), &other);
    const bool present = at != m_IgnoredColliders.end() && *at == &other;
    if (ignore && !present)
        m_IgnoredColliders.insert(at, &other);
    else if (!ignore && present)
        m_IgnoredColliders.erase(at);
}

bool Collider::IsIgnoring(const Collider& other) const
{
    return std::binary_search(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), const_cast<Collider*>(&other));
}

void Collider::SetCollisionDetectionBits(int mode)
{
    if (m_Shape == nullptr)
        return;
    physx::PxFilterData data = m_Shape->getSimulationFilterData();
    // Any mode other than 1 or 2 clears both bits. For a dynamic actor, mode 1 turns word2 from
    // 0x2 into 0x6.
    const uint32_t bits = mode == 2 ? 0xCu : mode == 1 ? 0x4u : 0u;
    data.word2 = (data.word2 & ~collider_detail::kDetectionBits) | bits;
    m_Shape->setSimulationFilterData(data);
}

void Collider::SetCollisionsOffBit(bool off)
{
    if (m_Shape == nullptr)
        return;
    physx::PxFilterData data = m_Shape->getSimulationFilterData();
    data.word2 =
        off ? (data.word2 | collider_detail::kCollisionsOffBit) : (data.word2 & ~collider_detail::kCollisionsOffBit);
    m_Shape->setSimulationFilterData(data);
}

void Collider::RecreateIfActive(Rigidbody* ignoredBody)
{
    if (GetGameObjectPtr() != nullptr && IsActive() && m_Enabled)
        CreateShape(ignoredBody);
}

// Needs a shape; callers test for one first. The inflation of 1.0 asks for bounds without the
// kit's usual margin.
void Collider::GetShapeWorldBounds(Vector3f& center, Vector3f& extents) const
{
    const physx::PxTransform pose = m_Shape->getActor()->getGlobalPose() * m_Shape->getLocalPose();
    const physx::PxBounds3 bounds = physx::PxGeometryQuery::getWorldBounds(m_Shape->getGeometry().any(), pose, 1.0f);
    center = physics_math::FromPx((bounds.minimum + bounds.maximum) * 0.5f);
    extents = physics_math::FromPx((bounds.maximum - bounds.minimum) * 0.5f);
}

void Collider::ClosestPointOnBounds(const Vector3f& position, Vector3f& point, float& sqrDistance) const
{
    sqrDistance = std::numeric_limits<float>::infinity();
    if (m_Shape == nullptr)
    {
        point = GetOwnTransform().GetPosition();
        sqrDistance = SqrMagnitude(point - position);
        return;
    }
    Vector3f center, extents;
    GetShapeWorldBounds(center, extents);
    const Vector3f lo = center - extents;
    const Vector3f hi = center + extents;
    // Clamps each axis to the box: for a box from 0 to 2, (5, 1, 1) gives (2, 1, 1) and a squared
    // distance of 9. A position inside comes back unchanged with distance 0.
    point = Min(Max(position, lo), hi);
    sqrDistance = SqrMagnitude(point - position);
}

// Tests this shape alone, without the scene and its filters. The direction is passed on as given,
// and the kit expects unit length.
bool Collider::Raycast(const Vector3f& origin, const Vector3f& direction, RaycastHit& hit, float maxDistance) const
{
    if (m_Shape == nullptr)
        return false;
    // The kit wants a finite distance, so an unlimited ray uses the largest float.
    if (maxDistance == std::numeric_limits<float>::infinity())
        maxDistance = FLT_MAX;
    physx::PxHitFlags flags =
        physx::PxHitFlag::ePOSITION | physx::PxHitFlag::eNORMAL | physx::PxHitFlag::eDISTANCE | physx::PxHitFlag::eUV;
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        if (manager->GetQueriesHitBackfaces())
            flags |= physx::PxHitFlag::eMESH_BOTH_SIDES;
    const physx::PxTransform pose = m_Shape->getActor()->getGlobalPose() * m_Shape->getLocalPose();
    physx::PxRaycastHit kitHit;
    const physx::PxU32 count =
        physx::PxGeometryQuery::raycast(physics_math::ToPx(origin), physics_math::ToPx(direction),
                                        m_Shape->getGeometry().any(), pose, maxDistance, flags, 1, &kitHit, false);
    // A ray that starts inside or on the shape reports distance 0 and counts as a miss; the
    // negated test turns away NaN too.
    if (count == 0 || !(kitHit.distance > 0))
        return false;
    // A geometry query knows neither shape nor actor, so both are filled in before the conversion.
    kitHit.shape = m_Shape;
    kitHit.actor = m_Shape->getActor();
    ConvertRaycastHit(kitHit, kitHit.u, kitHit.v, hit);
    return true;
}

void Collider::OnLayersChanged()
{
    if (m_Shape == nullptr)
        return;
    physx::PxFilterData simulation = m_Shape->getSimulationFilterData();
    physx::PxFilterData query = m_Shape->getQueryFilterData();
    // Swaps the layer byte and keeps the report bits: 0x21405 moved to layer 9 becomes 0x21409.
    // The simulation word2 stays untouched, as it holds no layer.
    const uint32_t word0 = (simulation.word0 & ~0xFFu) | (GetGameObject().GetLayer() & 0xFFu);
    simulation.word0 = query.word0 = word0;
    simulation.word1 = query.word1 = collider_detail::AddressLow(this);
    simulation.word3 = query.word3 = collider_detail::AddressHigh(this);
    query.word2 = LayerQueryBit();
    m_Shape->setSimulationFilterData(simulation);
    m_Shape->setQueryFilterData(query);
}

void Collider::RegisterMessages()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<Collider>(), kOnLayersChanged, &collider_detail::OnLayersChangedMessage,
                                    nullptr);
    handler.RegisterMessageCallback(TypeOf<Collider>(), kForceRecreateCollider,
                                    &collider_detail::ForceRecreateColliderMessage, nullptr);
    // Declares an int payload because the callback reads intValue; the two messages above carry
    // none. TransformChanged is virtual, so a derived collider's override gets the call.
    handler.RegisterMessageCallback(TypeOf<Collider>(), kOnTransformChanged,
                                    &collider_detail::OnColliderTransformChangedMessage, TypeOf<int>());
}
