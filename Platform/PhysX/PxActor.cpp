// Actors: poses, shapes, flags and the stored values of rigid bodies (the step reads them).
#include "Platform/PhysX/PxActor.h"

#include "Platform/PhysX/Internal/SceneSimulation.h"
#include "Platform/PhysX/PxMaterial.h"
#include "Platform/PhysX/PxScene.h"

#include <algorithm>

namespace physx
{
namespace
{
// Stores what the host sets on actors so that the step can read it later, and ties the lifetime of
// shapes to their actor. Setters that refuse bad input check it first, report an error and leave
// the stored value as it was. Changes to poses, shapes, mass values and flags raise m_Revision,
// the sign that data cached from the actor is stale; pose and shape changes also notify the scene
// queries. Flags that affect pairing raise the filter epoch of the actor's shapes as well.
// Teardown runs through release(), which leaves the scene before the destructor frees the shapes.
void PxActorReport(PxErrorCode::Enum code, int line, const char* message)
{
    if (PxFoundation* foundation = PxGetFoundation())
        foundation->report(code, __FILE__, line, "%s", message);
}

bool PxNonNegativeFinite(PxReal value)
{
    // NaN and infinity fail the first test; zero passes, so a massless or undamped body is legal
    // input.
    return std::isfinite(value) && value >= 0;
}

// Flags that decide whether and how an actor's shapes pair up: the scene filters them again.
void PxActorRefilterShapes(PxRigidActor& actor)
{
    for (PxShape* shape : actor.m_Shapes)
        ++shape->m_FilterEpoch;
}
} // namespace

void PxActor::release()
{
    // The scene lists the actor, so it has to let go while the object is still alive.
    if (m_Scene)
        m_Scene->removeActor(*this);
    // The virtual destructor frees the shapes too; neither the actor nor its shape pointers may be
    // used afterwards.
    PxDelete(this);
}

void PxActor::setActorFlag(PxActorFlag::Enum flag, bool value)
{
    // Flags 2 with 8 switched on give 10; switching 2 off again leaves 8. The casts are there
    // because the bit operators widen to int.
    const PxActorFlags flags = value ? PxActorFlags(m_ActorFlags | flag) : PxActorFlags(m_ActorFlags & ~flag);
    // Setting a flag to the value it has must not raise the revision or refilter the shapes.
    if (flags == m_ActorFlags)
        return;
    m_ActorFlags = flags;
    ++m_Revision;
    if (flag == PxActorFlag::eDISABLE_SIMULATION)
        if (PxRigidActor* rigid = is<PxRigidActor>())
            PxActorRefilterShapes(*rigid);
}

PxRigidActor::~PxRigidActor()
{
    for (PxShape* shape : m_Shapes)
        PxDelete(shape);
}

void PxRigidActor::setGlobalPose(const PxTransform& pose, bool autowake)
{
    // A refused pose changes nothing: no revision, no query update, no wake-up.
    if (!pose.isValid())
    {
        PxActorReport(PxErrorCode::eINVALID_PARAMETER, __LINE__,
                      "PxRigidActor::setGlobalPose: the pose is not finite or its rotation is not a unit quaternion");
        return;
    }
    m_GlobalPose = pose;
    ++m_Revision;
    OnQueryShapesChanged(*this);
    // A body moved by hand wakes up so that it reacts to its new place.
    if (autowake && m_Scene)
        if (PxRigidDynamic* body = is<PxRigidDynamic>())
            if (!(body->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC))
            {
                body->m_Sleeping = false;
                // Taking the maximum never shortens a longer wake time: with a reset value of 0.4,
                // a counter of 0.1 becomes 0.4 and one of 1.0 stays.
                body->m_WakeCounter = std::max(body->m_WakeCounter, m_Scene->m_WakeCounterResetValue);
            }
}

PxShape* PxRigidActor::createShape(const PxGeometry& geometry, const PxMaterial& material, PxShapeFlags flags)
{
    // The array overload takes non-const pointers and does all the checks, so one material goes
    // through it as a list of one.
    PxMaterial* materials[1] = {const_cast<PxMaterial*>(&material)};
    return createShape(geometry, materials, 1, flags);
}

PxShape* PxRigidActor::createShape(const PxGeometry& geometry, PxMaterial* const* materials, PxU16 materialCount,
                                   PxShapeFlags flags)
{
    if (!PxGeometryIsValid(geometry))
    {
        PxActorReport(PxErrorCode::eINVALID_PARAMETER, __LINE__,
                      "PxRigidActor::createShape: the geometry is not valid");
        return nullptr;
    }
    // The null and zero tests come first because the search reads the array.
    if (!materials || materialCount == 0 ||
        std::find(materials, materials + materialCount, nullptr) != materials + materialCount)
    {
        PxActorReport(PxErrorCode::eINVALID_PARAMETER, __LINE__,
                      "PxRigidActor::createShape: a shape needs at least one material and no null entries");
        return nullptr;
    }
    if ((flags & PxShapeFlag::eSIMULATION_SHAPE) && (flags & PxShapeFlag::eTRIGGER_SHAPE))
    {
        PxActorReport(PxErrorCode::eINVALID_PARAMETER, __LINE__,
                      "PxRigidActor::createShape: a shape cannot be a simulation shape and a trigger at once");
        return nullptr;
    }
    PxShape* shape = PxNew<PxShape>("PxShape", *this, geometry, materials, materialCount, flags);
    // A failed allocation is not stored, so the loops over m_Shapes need no null check; the caller
    // gets the null.
    if (shape)
        m_Shapes.push_back(shape);
    ++m_Revision;
    OnQueryShapesChanged(*this);
    return shape;
}

void PxRigidActor::detachShape(PxShape& shape, bool wakeOnLostTouch)
{
    // Ownership is decided by address, so a shape of another actor is refused and not freed.
    const auto it = std::find(m_Shapes.begin(), m_Shapes.end(), &shape);
    if (it == m_Shapes.end())
    {
        PxActorReport(PxErrorCode::eINVALID_PARAMETER, __LINE__,
                      "PxRigidActor::detachShape: the shape does not belong to this actor");
        return;
    }
    // Pairs are ended while the shape is still alive and listed; after the delete below the
    // reference is dangling.
    if (m_Scene)
        OnShapeRemoved(*m_Scene, shape, wakeOnLostTouch);
    // Later shapes move down one place, so indices used with getShapes shift.
    m_Shapes.erase(it);
    PxDelete(&shape);
    ++m_Revision;
    OnQueryShapesChanged(*this);
}

PxU32 PxRigidActor::getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    if (!buffer || startIndex >= m_Shapes.size())
        return 0;
    // The early return keeps this subtraction from wrapping. With 5 shapes, start 3 and room for
    // 4, the count is min(4, 2) = 2. The pointers copied stay owned by the actor.
    const PxU32 count = std::min<PxU32>(bufferSize, static_cast<PxU32>(m_Shapes.size()) - startIndex);
    std::copy_n(m_Shapes.begin() + startIndex, count, buffer);
    return count;
}

void PxRigidBody::setCMassLocalPose(const PxTransform& pose)
{
    if (!pose.isValid())
    {
        PxActorReport(PxErrorCode::eINVALID_PARAMETER, __LINE__,
                      "PxRigidBody::setCMassLocalPose: the pose is not valid");
        return;
    }
    m_CMassLocalPose = pose;
    ++m_Revision;
}

void PxRigidBody::setMass(PxReal mass)
{
    // Zero is accepted, and getInvMass then answers 0 instead of dividing by it.
    if (!PxNonNegativeFinite(mass))
    {
        PxActorReport(PxErrorCode::eINVALID_PARAMETER, __LINE__,
                      "PxRigidBody::setMass: the mass must be finite and not negative");
        return;
    }
    m_Mass = mass;
    ++m_Revision;
}

void PxRigidBody::setMassSpaceInertiaTensor(const PxVec3& inertia)
{
    // One bad axis refuses the whole vector, so the tensor is never half updated.
    if (!PxNonNegativeFinite(inertia.x) || !PxNonNegativeFinite(inertia.y) || !PxNonNegativeFinite(inertia.z))
    {
        PxActorReport(PxErrorCode::eINVALID_PARAMETER, __LINE__,
                      "PxRigidBody::setMassSpaceInertiaTensor: the inertia must be finite and not negative");
        return;
    }
    m_Inertia = inertia;
    ++m_Revision;
}

void PxRigidBody::setLinearDamping(PxReal damping)
{
    if (!PxNonNegativeFinite(damping))
    {
        PxActorReport(PxErrorCode::eINVALID_PARAMETER, __LINE__,
                      "PxRigidBody::setLinearDamping: the damping must be finite and not negative");
        return;
    }
    m_LinearDamping = damping;
}

void PxRigidBody::setAngularDamping(PxReal damping)
{
    if (!PxNonNegativeFinite(damping))
    {
        PxActorReport(PxErrorCode::eINVALID_PARAMETER, __LINE__,
                      "PxRigidBody::setAngularDamping: the damping must be finite and not negative");
        return;
    }
    m_AngularDamping = damping;
}

void PxRigidBody::setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value)
{
    const PxRigidBodyFlags flags = value ? PxRigidBodyFlags(m_BodyFlags | flag) : PxRigidBodyFlags(m_BodyFlags & ~flag);
    // This also protects a pending target: making a kinematic body kinematic again does not drop
    // it.
    if (flags == m_BodyFlags)
        return;
    m_BodyFlags = flags;
    ++m_Revision;
    // Runs when the bit is switched on as well as off, so a target set before the switch cannot
    // carry over.
    if (flag == PxRigidBodyFlag::eKINEMATIC)
    {
        // A target belongs to one kinematic episode; the filter sees the kinematic bit.
        if (PxRigidDynamic* body = is<PxRigidDynamic>())
            body->m_HasKinematicTarget = false;
        PxActorRefilterShapes(*this);
    }
}

void PxRigidDynamic::setSolverIterationCounts(PxU32 positionIterations, PxU32 velocityIterations)
{
    // Out-of-range counts are clamped without an error: 0 becomes 1 and 300 becomes 255.
    m_PositionIterations = std::clamp<PxU32>(positionIterations, 1, 255);
    m_VelocityIterations = std::clamp<PxU32>(velocityIterations, 1, 255);
}

void PxRigidDynamic::getSolverIterationCounts(PxU32& positionIterations, PxU32& velocityIterations) const
{
    // These are the clamped counts, which can differ from what the host passed in.
    positionIterations = m_PositionIterations;
    velocityIterations = m_VelocityIterations;
}
} // namespace physx
