// In this file: actor lifecycle; mass; velocities and poses; forces; messages.

#include "Runtime/Physics/Rigidbody.h"

#include "Platform/PhysX/PxActor.h"
#include "Platform/PhysX/PxPhysics.h"
#include "Platform/PhysX/PxRigidBodyExt.h"
#include "Platform/PhysX/PxScene.h"
#include "Platform/PhysX/PxShape.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsMath.h"
#include "Runtime/Physics/PhysicsSDK.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace rigidbody_detail
{
// Bounds for m_Mass. Both limits are positive and finite, so a clamped mass can't hand the kit
// zero, a negative value or infinity.
constexpr float kMinMass = 1e-7f;
constexpr float kMaxMass = 1e9f;

// Brings a script's mass into [kMinMass, kMaxMass]: 0 and -5 give 1e-7, 2e9 gives 1e9.
float ClampMass(float mass)
{
    // The negated comparison is deliberate: every comparison with NaN is false, so `mass <
    // kMinMass` would let NaN through.
    if (!(mass >= kMinMass)) // NaN too
        return kMinMass;
    return mass > kMaxMass ? kMaxMass : mass;
}

// Accepts a length strictly within 0.01 of 1: (0, 0, 0, 1.005) passes, (0, 0, 0, 2) does not.
// Callers still normalize what passes, as the small error allowed here would otherwise reach the
// kit.
bool IsUnitRotation(const Quaternionf& q)
{
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return false;
    return std::fabs(Magnitude(q) - 1.0f) < 0.01f;
}

// Reads the actor's own flag and not m_IsKinematic, as the two can differ between a load and the
// next SetIsKinematic.
bool IsKinematicActor(const physx::PxRigidDynamic& actor)
{
    return (actor.getRigidBodyFlags() & physx::PxRigidBodyFlag::eKINEMATIC) != 0;
}

// 0 becomes 1 and 300 becomes 255. A negative count cast to PxU32 by a caller is huge, so it ends
// at 255, not at 1.
physx::PxU32 ClampIterations(physx::PxU32 count)
{
    return std::clamp<physx::PxU32>(count, 1, 255);
}

// The force to hand the kit for a script force and mode: velocity change and acceleration are the
// mass-scaled impulse and force.
physx::PxForceMode::Enum KitForce(int scriptMode, float mass, physx::PxVec3& force)
{
    const auto mode = static_cast<physx::PxForceMode::Enum>(MapScriptForceMode(scriptMode));
    // An impulse of mass * dv changes the velocity by dv. With mass 2, a velocity change of (0, 3,
    // 0) goes out as the impulse (0, 6, 0). The conversion is needed because the PxRigidBodyExt
    // calls that apply a force at a point take only eFORCE and eIMPULSE.
    if (mode == physx::PxForceMode::eVELOCITY_CHANGE)
    {
        force *= mass;
        return physx::PxForceMode::eIMPULSE;
    }
    // The same scaling for a continuous force: F = mass * a.
    if (mode == physx::PxForceMode::eACCELERATION)
    {
        force *= mass;
        return physx::PxForceMode::eFORCE;
    }
    return mode;
}

// The message carries the change bits as a signed int; OnTransformChanged tests them as unsigned
// flags.
void OnBodyTransformChangedMessage(void* receiver, int, MessageData& data)
{
    static_cast<Rigidbody*>(receiver)->OnTransformChanged(static_cast<uint32_t>(data.value.intValue));
}

// A message without a record is ignored. The record is passed on by reference, so the consumed
// mark set by ApplyRootMotion is seen by the sender and by later receivers.
void OnAnimatorMoveMessage(void* receiver, int, MessageData& data)
{
    if (data.value.objectValue != nullptr)
        static_cast<Rigidbody*>(receiver)->ApplyRootMotion(*static_cast<AnimatorMoveRecord*>(data.value.objectValue));
}

void BroadcastForceRecreate(Transform& transform)
{
    // Without recursion (hierarchies may be far deeper than the stack), parent before children;
    // the targets are taken first and looked up again by ID, as a receiver may destroy one.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    // Explicit stack of transforms still to visit; ids collects the game objects in visiting
    // order.
    dynamic_array<Transform*> stack(kMemTempAlloc);
    stack.push_back(&transform);
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        if (GameObject* go = t->GetGameObjectPtr())
            ids.push_back(go->GetInstanceID());
        // Children are pushed last to first so that they pop first to last: for children 0, 1, 2
        // the pushes are 2, 1, 0. The test `i-- > 0` also ends the unsigned loop correctly when
        // there are no children.
        for (size_t i = t->GetChildrenCount(); i-- > 0;)
            stack.push_back(&t->GetChild(i));
    }
    for (int32_t id : ids)
    {
        // Gives null for an object destroyed by an earlier receiver, which is then skipped. The
        // type is checked again before the cast.
        Object* o = InstanceIDToObjectNoLoad(id);
        if (o == nullptr || !o->IsDerivedFrom<GameObject>())
            continue;
        MessageData data;
        static_cast<GameObject*>(o)->SendMessage(kForceRecreateCollider, data);
    }
}
} // namespace rigidbody_detail

// Translates the script's numbering into the kit's. A plain cast would not do, as script mode 5 is
// eACCELERATION, whose kit value is 3. Mode 0 and every number not listed fall back to a
// continuous force.
int MapScriptForceMode(int mode)
{
    switch (mode)
    {
    case 1:
        return physx::PxForceMode::eIMPULSE;
    case 2:
        return physx::PxForceMode::eVELOCITY_CHANGE;
    case 5:
        return physx::PxForceMode::eACCELERATION;
    default:
        return physx::PxForceMode::eFORCE;
    }
}

Rigidbody::Rigidbody(MemLabel label) : Component(label) {}

// The actor is not released here: ReleaseBeforeDestroy does that, and it also leaves
// m_InterpolationNode null, which makes this delete a no-op on the normal path.
Rigidbody::~Rigidbody()
{
    delete m_InterpolationNode;
}

template <typename TransferFunction> void Rigidbody::Transfer(TransferFunction& transfer)
{
    // Version 2 replaced the single rotation switch with the m_Constraints bits. Changing the
    // layout again needs a new number and another branch beside the one for version 1.
    transfer.SetVersion(2);
    Component::Transfer(transfer);
    // A pass that only remaps object references has nothing to do here, as the fields below are
    // plain values.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Mass, "m_Mass");
        transfer.Transfer(m_Drag, "m_Drag");
        transfer.Transfer(m_AngularDrag, "m_AngularDrag");
        transfer.Transfer(m_UseGravity, "m_UseGravity");
        transfer.Transfer(m_IsKinematic, "m_IsKinematic");
        transfer.Transfer(m_Interpolate, "m_Interpolate");
        transfer.Align();
        // Set once m_Constraints has been derived from the old layout, so the current field is not
        // transferred over it.
        bool read = false;
        if constexpr (TransferFunction::IsVersionTolerant())
        {
            // The first layout had one switch for all three rotation axes.
            if (transfer.IsVersionSmallerOrEqual(1))
            {
                bool freezeRotation = false;
                transfer.Transfer(freezeRotation, "m_FreezeRotation");
                // Old data with the switch on becomes all three rotation bits; with it off, no
                // constraint at all. Position bits can't come from old data.
                m_Constraints = freezeRotation ? kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ : 0;
                read = true;
            }
        }
        if (!read)
            transfer.Transfer(m_Constraints, "m_Constraints");
        transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    }
}

TARVO_IMPLEMENT_TRANSFERS(Rigidbody)

// ---------------------------------------------------------------------------------------------
// Actor lifecycle

void Rigidbody::Create(bool addToScene)
{
    // Makes sure an actor exists and is in the scene, or out of it, as asked. A change of scene
    // state doesn't move the old actor: a new one is built, the old one's state is copied over and
    // the old one is released.
    PhysicsSDK& sdk = GetPhysicsSDK();
    if (sdk.physics == nullptr)
        return;
    // Already in the wanted state. Field values changed by a load are not pushed in this case,
    // which is why OnAfterLoad calls the setters itself.
    if (m_Actor != nullptr && m_InScene == addToScene)
        return;
    physx::PxRigidDynamic* actor = sdk.physics->createRigidDynamic(physx::PxTransform());
    // Tested before the old actor is touched, so a failed creation leaves the body as it was.
    if (actor == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager != nullptr)
    {
        actor->setSolverIterationCounts(
            rigidbody_detail::ClampIterations(static_cast<physx::PxU32>(manager->GetDefaultSolverIterations())),
            rigidbody_detail::ClampIterations(
                static_cast<physx::PxU32>(manager->GetDefaultSolverVelocityIterations())));
        actor->setSleepThreshold(manager->GetSleepThreshold());
    }
    // The way back from a kit actor to its component.
    actor->userData = this;
    actor->setRigidBodyFlag(physx::PxRigidBodyFlag::eENABLE_CCD, m_CollisionDetection != 0);

    if (physx::PxRigidDynamic* old = m_Actor)
    {
        // Everything is read out before ReleaseActor, which frees the old actor and sets m_Actor
        // to null.
        const physx::PxTransform massPose = old->getCMassLocalPose();
        const physx::PxVec3 inertia = old->getMassSpaceInertiaTensor();
        const physx::PxVec3 velocity = old->getLinearVelocity();
        const physx::PxVec3 angularVelocity = old->getAngularVelocity();
        physx::PxU32 positionIterations = 4, velocityIterations = 1;
        old->getSolverIterationCounts(positionIterations, velocityIterations);
        const physx::PxReal sleepThreshold = old->getSleepThreshold();
        const physx::PxReal wakeCounter = old->getWakeCounter();
        const physx::PxReal reportThreshold = old->getContactReportThreshold();
        // The pose too: the new actor would otherwise sit at the origin until the next sync.
        const physx::PxTransform pose = old->getGlobalPose();

        // Takes the shapes off the old actor and has their colliders rebuilt. During this call
        // m_Actor is null; the new actor is installed only afterwards.
        ReleaseActor(true);
        m_Actor = actor;
        m_InScene = addToScene;
        actor->setGlobalPose(pose, false);
        physx::PxTransform newMassPose = actor->getCMassLocalPose();
        // Only values set by hand are carried over. Automatic ones stay as the new actor has them
        // and are worked out by UpdateMassProperties.
        if (!m_AutomaticInertiaTensor)
        {
            newMassPose.q = massPose.q;
            actor->setMassSpaceInertiaTensor(inertia);
        }
        if (!m_AutomaticCenterOfMass)
            newMassPose.p = massPose.p;
        actor->setCMassLocalPose(newMassPose);
        // Comes before SetIsKinematic because the kit refuses velocities on a kinematic actor, and
        // the new actor is still dynamic here. The setters also zero the frozen axes.
        SetVelocity(physics_math::FromPx(velocity));
        SetAngularVelocity(physics_math::FromPx(angularVelocity));
        actor->setSolverIterationCounts(rigidbody_detail::ClampIterations(positionIterations),
                                        rigidbody_detail::ClampIterations(velocityIterations));
        actor->setSleepThreshold(sleepThreshold);
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        actor->setLinearDamping(m_Drag);
        actor->setAngularDamping(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetDetectCollisions(m_DetectCollisions);
        actor->setWakeCounter(wakeCounter);
        actor->setContactReportThreshold(reportThreshold);
    }
    else
    {
        // First actor of this body: the plain kit calls are enough, as there is no earlier state,
        // and the pose follows from SyncPoseFromTransform. The unit inertia tensor stands until
        // mass properties are computed from shapes.
        m_Actor = actor;
        actor->setMassSpaceInertiaTensor(physx::PxVec3(1.0f));
        actor->setMass(m_Mass);
        actor->setLinearDamping(m_Drag);
        actor->setAngularDamping(m_AngularDrag);
        actor->setActorFlag(physx::PxActorFlag::eDISABLE_GRAVITY, !m_UseGravity);
        actor->setRigidBodyFlag(physx::PxRigidBodyFlag::eKINEMATIC, m_IsKinematic);
        m_AppliedCollisionDetection = m_CollisionDetection;
    }

    // m_InScene is taken from the actor after the add, not from the request, so it stays false
    // when there is no scene or the add did not take effect.
    m_InScene = false;
    if (addToScene && sdk.scene != nullptr)
    {
        sdk.scene->addActor(*actor);
        m_InScene = actor->getScene() != nullptr;
        // Shapes already on the actor get the report bits that match the game object's current
        // message mask.
        if (GameObject* go = GetGameObjectPtr())
            OnMessageMaskChanged(go->GetMessageMask());
    }
    UpdateInterpolationNode();
}

// Removes the actor and all that hangs on it: shapes, scene membership, interpolation node and
// depth link. With reattach set, the colliders whose shapes were on it are asked to rebuild;
// without it they stay without those shapes. Also works when there is no actor.
void Rigidbody::ReleaseActor(bool reattach)
{
    std::vector<Collider*> colliders;
    if (physx::PxRigidDynamic* actor = m_Actor)
    {
        // The shape pointers are copied first, as DestroyShape changes the actor's own shape list
        // while the loop runs.
        std::vector<physx::PxShape*> shapes(actor->getNbShapes());
        if (!shapes.empty())
            actor->getShapes(shapes.data(), static_cast<physx::PxU32>(shapes.size()));
        for (physx::PxShape* shape : shapes)
            if (Collider* collider = static_cast<Collider*>(shape->userData))
            {
                colliders.push_back(collider);
                collider->DestroyShape();
            }
        // The second argument wakes bodies that were touching this one; otherwise a sleeping stack
        // could stay hanging where its support was.
        if (physx::PxScene* scene = actor->getScene())
            scene->removeActor(*actor, true);
        actor->release();
        m_Actor = nullptr;
        m_InScene = false;
    }
    // Done after m_Actor is null, so no collider can attach itself to the released actor.
    if (reattach)
        for (Collider* collider : colliders)
            collider->RecreateIfActive(this);
    delete m_InterpolationNode; // unlinks itself from the manager's list
    m_InterpolationNode = nullptr;
    // With no actor left, the applied copies are set equal to the wanted values, so the next
    // setter call pushes only a real change.
    m_AppliedCollisionDetection = m_CollisionDetection;
    m_AppliedDetectCollisions = m_DetectCollisions;
    m_DepthNode.Unlink();
}

// Final teardown: colliders are not rebuilt, and the list is emptied so that none stays linked to
// a dying body.
void Rigidbody::ReleaseBeforeDestroy()
{
    ReleaseActor(false);
    m_AttachedColliders.Clear();
    Component::ReleaseBeforeDestroy();
}

void Rigidbody::OnAfterLoad(uint32_t mode)
{
    Component::OnAfterLoad(mode);
    // The actor exists for an inactive body too, but outside the scene. That keeps mass, velocity
    // and the like available until activation.
    Create(IsActive());
    // Create returns early when the actor already fits, so freshly loaded fields are pushed here.
    // The setters compare against the actor or the applied copies, not against the fields that the
    // load has just overwritten.
    if ((mode & 1u) == 0 && m_Actor != nullptr)
    {
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        m_Actor->setLinearDamping(m_Drag);
        m_Actor->setAngularDamping(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetDetectCollisions(m_DetectCollisions);
    }
    UpdateInterpolationNode();
    // Follows Create, as a kinematic body gets its target here only if it is already in the scene.
    if (IsActive())
        SyncPoseFromTransform();
    // A pending kinematic target has no meaning for a dynamic body, so a mark left from before the
    // load is dropped.
    if (!m_IsKinematic)
        m_Flags &= ~kKinematicTargetPending;
    // A body made by code (added after its colliders) or activated takes the colliders below it,
    // which were built static or on another body.
    if ((mode & (4u | 8u)) != 0)
        if (Transform* transform = GetGameObject().QueryTransform())
            rigidbody_detail::BroadcastForceRecreate(*transform);
    UpdateDepth();
}

void Rigidbody::CheckConsistency()
{
    Component::CheckConsistency();
    // Written negated so that NaN in loaded data is replaced too.
    if (!(m_Mass > rigidbody_detail::kMinMass))
        m_Mass = rigidbody_detail::kMinMass;
}

void Rigidbody::ResetDefaults()
{
    Component::ResetDefaults();
    // With an actor the setters are used, so the actor changes along with the fields. Without one
    // the fields are enough, as Create reads them; the applied copies are then reset as well to
    // stay in step.
    if (m_Actor != nullptr)
    {
        SetMass(1.0f);
        m_AngularDrag = 0.05f;
        m_Actor->setAngularDamping(m_AngularDrag);
        m_Drag = 0.0f;
        m_Actor->setLinearDamping(m_Drag);
        SetConstraints(0);
        SetIsKinematic(false);
        SetUseGravity(true);
        SetCollisionDetectionMode(0);
    }
    else
    {
        m_Mass = 1.0f;
        m_Drag = 0.0f;
        m_AngularDrag = 0.05f;
        m_Constraints = 0;
        m_CollisionDetection = m_AppliedCollisionDetection = 0;
        m_UseGravity = true;
        m_IsKinematic = false;
        m_DetectCollisions = m_AppliedDetectCollisions = true;
    }
    m_Interpolate = 0;
}

// Rewrites the contact report bits in the filter word of each shape on the actor when the set of
// messages the game object listens to changes.
void Rigidbody::OnMessageMaskChanged(uint32_t mask)
{
    if (m_Actor == nullptr)
        return;
    const uint32_t bits = Collider::ContactReportBits(mask);
    if (MessageMaskHolds(mask, kOnTriggerStay))
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->PromoteTriggerPairsOfBody(*this);
    // Shapes are fetched eight at a time into a fixed buffer, which avoids an allocation. With 20
    // shapes the starts are 0, 8 and 16, and the last batch holds 4.
    physx::PxShape* batch[8];
    const physx::PxU32 count = m_Actor->getNbShapes();
    for (physx::PxU32 start = 0; start < count; start += 8)
    {
        const physx::PxU32 n = m_Actor->getShapes(batch, 8, start);
        for (physx::PxU32 i = 0; i < n; ++i)
        {
            physx::PxFilterData data = batch[i]->getSimulationFilterData();
            // The low 8 bits of word0 belong to someone else and are kept; all bits above them are
            // replaced. With word0 0x305 and bits 0x100 the result is 0x105.
            data.word0 = bits | (data.word0 & 0xFFu);
            batch[i]->setSimulationFilterData(data);
        }
    }
}

void Rigidbody::Deactivate(int mode)
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ForgetTriggerPairsOfBody(*this);
    // Swaps the actor for one outside the scene that keeps the velocities and settings, ready for
    // reactivation. In mode 2 the actor is left as it is.
    if (mode != 2)
        Create(false);
    m_DepthNode.Unlink();
    Component::Deactivate(mode);
}

// Keeps one rule: a node exists only while there is an actor in the scene and interpolation is on.
// Safe to call repeatedly, so every place that changes one of these inputs just calls it.
void Rigidbody::UpdateInterpolationNode()
{
    const bool wanted = m_Actor != nullptr && m_InScene && m_Interpolate != 0;
    if (!wanted)
    {
        delete m_InterpolationNode;
        m_InterpolationNode = nullptr;
        return;
    }
    if (m_InterpolationNode != nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager == nullptr)
        return;
    m_InterpolationNode = new RigidbodyInterpolationNode();
    m_InterpolationNode->body = this;
    manager->AddInterpolatedBody(m_InterpolationNode->node);
}

// Files the body in the manager's list for its depth, the number of transforms above it: a root
// has 0, a grandchild 2. Unlinking first keeps the body in one list at most, and a body outside
// the scene is in none.
void Rigidbody::UpdateDepth()
{
    m_DepthNode.Unlink();
    if (!m_InScene)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    Transform* transform = GetGameObject().QueryTransform();
    if (manager == nullptr || transform == nullptr)
        return;
    int depth = 0;
    for (Transform* parent = transform->GetParent(); parent != nullptr; parent = parent->GetParent())
        ++depth;
    manager->SetBodyDepth(depth, m_DepthNode);
}

void Rigidbody::AttachColliderNode(PhysicsListNode<Collider>& node)
{
    m_AttachedColliders.PushFront(node);
}

void Rigidbody::RecreateAttachedColliders()
{
    // The colliders are copied out first, as creating a shape may relink nodes of the list being
    // walked.
    std::vector<Collider*> colliders;
    m_AttachedColliders.ForEach([&](Collider& c) { colliders.push_back(&c); });
    for (Collider* collider : colliders)
        if (collider->IsActive() && collider->GetEnabled())
            collider->CreateShape(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Mass

void Rigidbody::UpdateMassProperties()
{
    if (m_Actor == nullptr)
        return;
    // A kinematic body is not moved by forces, so its inertia is left alone. SetIsKinematic calls
    // this method again after the switch, and the full computation happens then.
    if (rigidbody_detail::IsKinematicActor(*m_Actor))
    {
        m_Actor->setMass(m_Mass);
        return;
    }
    // Both the tensor and the center were set by hand, so there is nothing to derive from the
    // shapes.
    if (!m_AutomaticInertiaTensor && !m_AutomaticCenterOfMass)
        return;
    // Triggers have no mass, so they don't count. The loop fetches one shape at a time and stops
    // at the first solid one.
    bool hasSolidShape = false;
    const physx::PxU32 count = m_Actor->getNbShapes();
    for (physx::PxU32 i = 0; i < count && !hasSolidShape; ++i)
    {
        physx::PxShape* shape = nullptr;
        m_Actor->getShapes(&shape, 1, i);
        hasSolidShape = shape != nullptr && (shape->getFlags() & physx::PxShapeFlag::eTRIGGER_SHAPE) == 0;
    }
    if (hasSolidShape)
    {
        // Saved because the kit call below overwrites the mass pose and the tensor, including
        // parts set by hand.
        const physx::PxTransform massPose = m_Actor->getCMassLocalPose();
        const physx::PxVec3 inertia = m_Actor->getMassSpaceInertiaTensor();
        const physx::PxVec3 fixedCenter = massPose.p;
        // A null center lets the kit derive it from the shapes; a given one is kept, and the
        // inertia is computed about it. The last argument leaves out shapes that don't take part
        // in simulation.
        physx::PxRigidBodyExt::setMassAndUpdateInertia(*m_Actor, m_Mass,
                                                       m_AutomaticCenterOfMass ? nullptr : &fixedCenter, false);
        if (!m_AutomaticInertiaTensor)
        {
            // Puts back the hand-set tensor together with its rotation. The two belong together,
            // as the tensor is a diagonal in the axes that the rotation gives. The center just
            // computed is kept.
            physx::PxTransform pose = m_Actor->getCMassLocalPose();
            pose.q = massPose.q;
            m_Actor->setCMassLocalPose(pose);
            m_Actor->setMassSpaceInertiaTensor(inertia);
        }
    }
    else
    {
        // Without a solid shape there is no volume to compute from: an automatic center goes to
        // the actor's origin and an automatic tensor becomes (1, 1, 1).
        if (m_AutomaticCenterOfMass)
        {
            physx::PxTransform pose = m_Actor->getCMassLocalPose();
            pose.p = physx::PxVec3(0.0f);
            m_Actor->setCMassLocalPose(pose);
        }
        if (m_AutomaticInertiaTensor)
        {
            m_Actor->setMass(m_Mass);
            m_Actor->setMassSpaceInertiaTensor(physx::PxVec3(1.0f));
        }
    }
    if (m_Constraints != 0)
        ApplyConstraintsToPose();
}

// Stores the clamped mass, which Create applies later if there is no actor yet. With automatic
// inertia the tensor must be recomputed, as it grows with the mass: twice the mass gives twice the
// tensor for the same shapes.
void Rigidbody::SetMass(float mass)
{
    m_Mass = rigidbody_detail::ClampMass(mass);
    if (m_Actor == nullptr)
        return;
    if (m_AutomaticInertiaTensor)
        UpdateMassProperties();
    else
        m_Actor->setMass(m_Mass);
}

float Rigidbody::GetMass() const
{
    return m_Actor != nullptr ? m_Actor->getMass() : m_Mass;
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (m_Actor != nullptr)
        m_Actor->setLinearDamping(drag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (m_Actor != nullptr)
        m_Actor->setAngularDamping(drag);
}

void Rigidbody::SetConstraints(int32_t constraints)
{
    if (constraints == m_Constraints)
        return;
    // Nonzero when at least one axis is being released. Going from X and Y frozen to only Y frozen
    // leaves the X bit, so the body wakes and can start to move along X; adding a freeze alone
    // wakes nothing.
    if ((m_Constraints & ~constraints) != 0)
        WakeUp();
    m_Constraints = constraints;
    UpdateMassProperties();
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    // Compared with the actor's flag, not the old field, because a load may already have changed
    // the field.
    if (m_Actor == nullptr || rigidbody_detail::IsKinematicActor(*m_Actor) == kinematic)
        return;
    // In both directions the shapes are rebuilt while the actor is kinematic: before the flag is
    // cleared, and after it is set. The kit doesn't support some simulation shapes, such as
    // triangle meshes, on a dynamic actor, so these must not be present when the flag goes off.
    if (!kinematic && m_InScene)
        RecreateAttachedColliders();
    m_Actor->setRigidBodyFlag(physx::PxRigidBodyFlag::eKINEMATIC, kinematic);
    if (kinematic && m_InScene)
        RecreateAttachedColliders();
    UpdateInterpolationNode();
    UpdateMassProperties();
    // Read back so the field tells what the actor really is, even if the kit refused the change.
    m_IsKinematic = rigidbody_detail::IsKinematicActor(*m_Actor);
    m_Flags &= ~kKinematicTargetPending;
    if (!m_IsKinematic)
        WakeUp();
}

void Rigidbody::SetUseGravity(bool useGravity)
{
    if (m_Actor != nullptr)
    {
        // Must run before m_UseGravity is overwritten, as it needs the old value. A body that fell
        // asleep without gravity would otherwise keep floating after gravity is turned on.
        if (useGravity && !m_UseGravity)
            WakeUp();
        m_Actor->setActorFlag(physx::PxActorFlag::eDISABLE_GRAVITY, !useGravity);
    }
    m_UseGravity = useGravity;
}

void Rigidbody::SetCollisionDetectionMode(int32_t mode)
{
    // m_CollisionDetection holds the wanted mode, m_AppliedCollisionDetection the one last pushed
    // to the actor and colliders. Comparing with the applied one makes a value changed by a load
    // count as a change.
    m_CollisionDetection = mode;
    if (mode == m_AppliedCollisionDetection)
        return;
    m_AppliedCollisionDetection = mode;
    if (m_Actor == nullptr)
        return;
    m_Actor->setRigidBodyFlag(physx::PxRigidBodyFlag::eENABLE_CCD, mode != 0);
    m_AttachedColliders.ForEach([mode](Collider& c) { c.SetCollisionDetectionBits(mode); });
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    // Uses the same pair of wanted and applied values. The colliders hold the inverse, a bit that
    // is set when collisions are off.
    m_DetectCollisions = detect;
    if (detect == m_AppliedDetectCollisions)
        return;
    m_AppliedDetectCollisions = detect;
    m_AttachedColliders.ForEach([detect](Collider& c) { c.SetCollisionsOffBit(!detect); });
}

void Rigidbody::SetInertiaTensor(const Vector3f& tensor)
{
    const float kMin = 1.1920929e-7f;
    // Each component must be above the limit. (1, 0, 1) is rejected, and so is NaN, since the test
    // is negated as a whole.
    if (!(tensor.x > kMin && tensor.y > kMin && tensor.z > kMin))
    {
        ErrorStringObject("Inertia tensor must be larger then zero in all coordinates.", GetInstanceID());
        return;
    }
    // From now on UpdateMassProperties saves and restores the tensor and its rotation instead of
    // deriving them.
    m_AutomaticInertiaTensor = false;
    if (m_Actor != nullptr)
        m_Actor->setMassSpaceInertiaTensor(physics_math::ToPx(tensor));
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    m_AutomaticInertiaTensor = false;
    if (m_Actor == nullptr)
        return;
    physx::PxTransform pose = m_Actor->getCMassLocalPose();
    pose.q = physics_math::ToPx(rotation);
    m_Actor->setCMassLocalPose(pose);
}

void Rigidbody::SetCenterOfMass(const Vector3f& position)
{
    m_AutomaticCenterOfMass = false;
    if (m_Actor == nullptr)
        return;
    // The new center must be on the actor before UpdateMassProperties runs, which reads it from
    // there and computes an automatic tensor about it.
    physx::PxTransform pose = m_Actor->getCMassLocalPose();
    pose.p = physics_math::ToPx(position);
    m_Actor->setCMassLocalPose(pose);
    UpdateMassProperties();
}

// ---------------------------------------------------------------------------------------------
// Velocities and poses

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor != nullptr ? physics_math::FromPx(m_Actor->getLinearVelocity()) : Vector3f(0, 0, 0);
}

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    // Frozen world axes are dropped: with Y frozen, (3, 4, 5) becomes (3, 0, 5). The body is woken
    // even if the result is zero.
    Vector3f v = velocity;
    if (m_Constraints & kFreezePositionX)
        v.x = 0;
    if (m_Constraints & kFreezePositionY)
        v.y = 0;
    if (m_Constraints & kFreezePositionZ)
        v.z = 0;
    m_Actor->setLinearVelocity(physics_math::ToPx(v), true);
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? physics_math::FromPx(m_Actor->getAngularVelocity()) : Vector3f(0, 0, 0);
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    // Same filter as in SetVelocity, with the rotation bits and the world axes.
    Vector3f w = velocity;
    if (m_Constraints & kFreezeRotationX)
        w.x = 0;
    if (m_Constraints & kFreezeRotationY)
        w.y = 0;
    if (m_Constraints & kFreezeRotationZ)
        w.z = 0;
    m_Actor->setAngularVelocity(physics_math::ToPx(w), true);
}

// The actor's pose comes first; the transform is asked only while there is no actor.
Vector3f Rigidbody::GetPosition() const
{
    if (m_Actor != nullptr)
        return physics_math::FromPx(m_Actor->getGlobalPose().p);
    return GetGameObject().QueryTransform()->GetPosition();
}

Quaternionf Rigidbody::GetRotation() const
{
    if (m_Actor != nullptr)
        return physics_math::FromPx(m_Actor->getGlobalPose().q);
    return GetGameObject().QueryTransform()->GetRotation();
}

void Rigidbody::SyncPoseFromTransform()
{
    if (m_Actor == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    GetGameObject().QueryTransform()->GetPositionAndRotation(position, rotation);
    const physx::PxTransform pose(physics_math::ToPx(position), physics_math::ToPx(Normalize(rotation)));
    // The kit takes a kinematic target only for an actor in a scene. The pending bit marks a
    // target that came from the transform; setters called with an explicit pose clear it.
    if (rigidbody_detail::IsKinematicActor(*m_Actor) && m_InScene)
    {
        m_Actor->setKinematicTarget(pose);
        m_Flags |= kKinematicTargetPending;
    }
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    // Starts from the current pose so that the rotation stays as it is.
    physx::PxTransform pose = m_Actor->getGlobalPose();
    pose.p = physics_math::ToPx(position);
    if (rigidbody_detail::IsKinematicActor(*m_Actor))
    {
        SetKinematicTargetPosition(position);
        m_Flags &= ~kKinematicTargetPending;
    }
    else if (m_InterpolationNode != nullptr)
        m_InterpolationNode->skip = true;
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (!rigidbody_detail::IsUnitRotation(rotation))
    {
        ErrorStringObject("Rotation quaternions must be unit length.", GetInstanceID());
        return;
    }
    if (m_Actor == nullptr)
        return;
    physx::PxTransform pose = m_Actor->getGlobalPose();
    // Normalized because IsUnitRotation lets small length errors pass.
    pose.q = physics_math::ToPx(rotation).getNormalized();
    if (rigidbody_detail::IsKinematicActor(*m_Actor))
    {
        SetKinematicTargetRotation(rotation);
        m_Flags &= ~kKinematicTargetPending;
    }
    else if (m_InterpolationNode != nullptr)
        m_InterpolationNode->skip = true;
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (!rigidbody_detail::IsUnitRotation(rotation))
    {
        ErrorStringObject("Rotation quaternions must be unit length.", GetInstanceID());
        return;
    }
    if (m_Actor == nullptr)
        return;
    // A kinematic body only gets a target, so the kit turns it there during the next step.
    // SetRotation also sets the pose at once.
    if (rigidbody_detail::IsKinematicActor(*m_Actor))
    {
        SetKinematicTargetRotation(rotation);
        m_Flags &= ~kKinematicTargetPending;
        return;
    }
    physx::PxTransform pose = m_Actor->getGlobalPose();
    pose.q = physics_math::ToPx(rotation).getNormalized();
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::SetKinematicTargetPosition(const Vector3f& position)
{
    if (m_Actor == nullptr || !m_InScene)
        return;
    physx::PxTransform target;
    // Builds on a target already set for this step. A position call followed by a rotation call
    // therefore keeps both; starting from the current pose each time would lose the first.
    if (!m_Actor->getKinematicTarget(target))
        target = m_Actor->getGlobalPose();
    target.p = physics_math::ToPx(position);
    m_Actor->setKinematicTarget(target);
}

void Rigidbody::SetKinematicTargetRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr || !m_InScene)
        return;
    physx::PxTransform target;
    if (!m_Actor->getKinematicTarget(target))
        target = m_Actor->getGlobalPose();
    target.q = physics_math::ToPx(rotation).getNormalized();
    m_Actor->setKinematicTarget(target);
}

void Rigidbody::WakeUp()
{
    // The kit allows sleep queries and waking only for an actor in a scene, and a kinematic one
    // can't be woken this way. The checks make the call harmless at any time, also while Create is
    // copying state.
    if (m_Actor != nullptr && !rigidbody_detail::IsKinematicActor(*m_Actor) && m_Actor->getScene() != nullptr &&
        m_Actor->isSleeping())
        m_Actor->wakeUp();
}

// ---------------------------------------------------------------------------------------------
// Forces

void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    // A zero force returns early because the kit call below would wake a sleeping body for
    // nothing.
    if (m_Actor == nullptr || !m_InScene || m_Actor->getScene() == nullptr || force == Vector3f(0, 0, 0) ||
        rigidbody_detail::IsKinematicActor(*m_Actor))
        return;
    physx::PxVec3 f = physics_math::ToPx(force);
    const physx::PxForceMode::Enum kitMode = rigidbody_detail::KitForce(mode, m_Mass, f);
    m_Actor->addForce(f, kitMode, true);
}

void Rigidbody::AddRelativeForce(const Vector3f& force, int mode)
{
    if (m_Actor == nullptr || !m_InScene || m_Actor->getScene() == nullptr || force == Vector3f(0, 0, 0) ||
        rigidbody_detail::IsKinematicActor(*m_Actor))
        return;
    physx::PxVec3 f = physics_math::ToPx(force);
    const physx::PxForceMode::Enum kitMode = rigidbody_detail::KitForce(mode, m_Mass, f);
    // The force is in the body's axes and acts at the center of mass, so it adds no torque.
    physx::PxRigidBodyExt::addLocalForceAtLocalPos(*m_Actor, f, m_Actor->getCMassLocalPose().p, kitMode, true);
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode)
{
    if (m_Actor == nullptr || !m_InScene || m_Actor->getScene() == nullptr || force == Vector3f(0, 0, 0) ||
        rigidbody_detail::IsKinematicActor(*m_Actor))
        return;
    physx::PxVec3 f = physics_math::ToPx(force);
    const physx::PxForceMode::Enum kitMode = rigidbody_detail::KitForce(mode, m_Mass, f);
    // Force and position are both in world space. A force whose line misses the center of mass
    // also turns the body.
    physx::PxRigidBodyExt::addForceAtPos(*m_Actor, f, physics_math::ToPx(position), kitMode, true);
}

void Rigidbody::AddTorque(const Vector3f& torque, int mode)
{
    if (m_Actor == nullptr || !m_InScene || m_Actor->getScene() == nullptr || torque == Vector3f(0, 0, 0) ||
        rigidbody_detail::IsKinematicActor(*m_Actor))
        return;
    // The mode goes to the kit unscaled, unlike for forces: turning depends on the inertia tensor,
    // so multiplying by the mass would give a wrong result.
    m_Actor->addTorque(physics_math::ToPx(torque), static_cast<physx::PxForceMode::Enum>(MapScriptForceMode(mode)),
                       true);
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, int mode)
{
    if (m_Actor == nullptr || !m_InScene || m_Actor->getScene() == nullptr || torque == Vector3f(0, 0, 0) ||
        rigidbody_detail::IsKinematicActor(*m_Actor))
        return;
    // Turns the torque from body axes into world axes. AddTorque then maps the mode, so the
    // script's number must be passed on unmapped.
    AddTorque(physics_math::FromPx(m_Actor->getGlobalPose().q.rotate(physics_math::ToPx(torque))), mode);
}

// ---------------------------------------------------------------------------------------------
// Messages

void Rigidbody::OnTransformChanged(uint32_t flags)
{
    if (m_Actor == nullptr)
        return;
    const bool kinematic = rigidbody_detail::IsKinematicActor(*m_Actor);
    // An awake dynamic body is driven by the simulation, so transform changes are taken from it
    // only while the manager lets them through. Sleeping and kinematic bodies always follow the
    // transform.
    if (!kinematic && !m_Actor->isSleeping())
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            if (!manager->CollidersReceiveTransformChanges())
                return; // the write-back itself moved the transform
    Transform& transform = *GetGameObject().QueryTransform();
    physx::PxTransform pose = m_Actor->getGlobalPose();
    // Bit 1 means position and bit 2 rotation; both together, or bit 8, take the whole pose. With
    // flags 2 the actor keeps its position, and with flags 64 alone nothing happens.
    const bool full = (flags & 3u) == 3u || (flags & 8u) != 0;
    Vector3f position;
    Quaternionf rotation;
    transform.GetPositionAndRotation(position, rotation);
    if (full)
        pose = physx::PxTransform(physics_math::ToPx(position), physics_math::ToPx(Normalize(rotation)));
    else if (flags & 2u)
        pose.q = physics_math::ToPx(Normalize(rotation));
    else if (flags & 1u)
        pose.p = physics_math::ToPx(position);
    else
        return;

    if (!kinematic)
    {
        m_Actor->setGlobalPose(pose, true);
        if (m_InterpolationNode != nullptr)
            m_InterpolationNode->skip = true;
        return;
    }
    // Bit 64 holds back the immediate jump. The body then only gets the target below and moves
    // there in the next step, so it can push what is in its way.
    if ((flags & 64u) == 0)
        m_Actor->setGlobalPose(pose, true);
    if (m_InScene)
    {
        // A partial change goes through the helpers, which keep the other half of a target already
        // set.
        if (full)
            m_Actor->setKinematicTarget(pose);
        else if (flags & 2u)
            SetKinematicTargetRotation(physics_math::FromPx(pose.q));
        else
            SetKinematicTargetPosition(physics_math::FromPx(pose.p));
    }
    m_Flags |= kKinematicTargetPending;
}

void Rigidbody::ApplyRootMotion(AnimatorMoveRecord& record)
{
    // The first body to use the record marks it consumed, so its motion is applied once.
    if (m_Actor == nullptr || record.consumed)
        return;
    if (rigidbody_detail::IsKinematicActor(*m_Actor))
    {
        // A kinematic body takes the motion directly: the position is advanced by the delta, while
        // the rotation is absolute.
        SetPosition(physics_math::FromPx(m_Actor->getGlobalPose().p) + record.deltaPosition);
        SetRotation(record.rotation);
    }
    else
    {
        // Turns the frame's displacement into a velocity: 0.1 units over 0.02 s, an inverse of 50,
        // gives 5 units per second. Without a time manager the factor is 0.
        const float inverseDelta = GetTimeManagerPtr() != nullptr ? GetTimeManager().GetInverseDeltaTime() : 0.0f;
        const physx::PxQuat frame = m_Actor->getGlobalPose().q;
        physx::PxVec3 local = frame.rotateInv(physics_math::ToPx(record.deltaPosition * inverseDelta));
        const physx::PxVec3 current = frame.rotateInv(m_Actor->getLinearVelocity());
        const float g = record.gravityWeight;
        // Blends along the body's own up axis only; x and z come wholly from the animation. Weight
        // 1 keeps the current vertical speed, 0 takes the animated one. With current -4, animated
        // 2 and weight 0.25 the result is -1 + 1.5 = 0.5.
        local.y = g * current.y + (1.0f - g) * local.y;
        if ((m_Actor->getActorFlags() & physx::PxActorFlag::eDISABLE_GRAVITY) == 0)
            if (PhysicsManager* manager = GetPhysicsManagerPtr())
                AddForce(manager->GetGravity() * -(1.0f - g), 0);
        // Back to world space; SetVelocity then zeroes the frozen axes, so root motion can't move
        // the body along them.
        SetVelocity(physics_math::FromPx(frame.rotate(local)));
        MoveRotation(record.rotation);
    }
    record.consumed = true;
}

// Connects the two messages to the static functions above, which cast the receiver back to
// Rigidbody. Until this has run, bodies react to neither transform changes nor root motion.
void RegisterRigidbodyMessages()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<Rigidbody>(), kOnTransformChanged,
                                    &rigidbody_detail::OnBodyTransformChangedMessage, TypeOf<int>());
    handler.RegisterMessageCallback(TypeOf<Rigidbody>(), kOnAnimatorMoveBuiltin,
                                    &rigidbody_detail::OnAnimatorMoveMessage, TypeOf<RootMotionData>());
}
