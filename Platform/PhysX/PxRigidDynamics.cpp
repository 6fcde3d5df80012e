// The dynamics members of rigid bodies: forces and torques (kept until the next step), velocities,
// sleep and wake, kinematic targets. Values that are not finite are refused with an error.
#include "Platform/PhysX/PxActor.h"
#include "Platform/PhysX/PxScene.h"

namespace physx
{
namespace dynamics
{
// Collects forces, torques, velocities and kinematic targets on the body for the scene's step to
// use; nothing here moves a body. Forces and torques are converted at once into accelerations or
// velocity changes and added to separate accumulators, so several calls between steps sum up. Each
// setter checks its input before writing, so a refused call reports an error and leaves the body
// as it was. Most changes then go through wakeUp, which needs a scene, while putToSleep undoes the
// motion and drops what was collected.
void ReportDynamicsError(PxErrorCode::Enum code, int line, const char* message)
{
    if (PxFoundation* foundation = PxGetFoundation())
        foundation->report(code, __FILE__, line, "%s", message);
}

// A moment of zero or less yields 0 rather than a division by zero, which means that no torque
// turns the body about that axis. (2, 0, 4) becomes (0.5, 0, 0.25).
PxVec3 ReciprocalInertia(const PxVec3& v)
{
    return {v.x > 0 ? 1.0f / v.x : 0.0f, v.y > 0 ? 1.0f / v.y : 0.0f, v.z > 0 ? 1.0f / v.z : 0.0f};
}
} // namespace dynamics

void PxRigidBody::addForce(const PxVec3& force, PxForceMode::Enum mode, bool autowake)
{
    if (!force.isFinite())
    {
        dynamics::ReportDynamicsError(PxErrorCode::eINVALID_PARAMETER, __LINE__,
                                      "PxRigidBody::addForce: force is not finite");
        return;
    }
    // The accumulators are meant for bodies the step moves by forces; a kinematic body follows its
    // target instead.
    if (!m_Scene || (m_BodyFlags & PxRigidBodyFlag::eKINEMATIC))
    {
        dynamics::ReportDynamicsError(PxErrorCode::eINVALID_OPERATION, __LINE__,
                                      "PxRigidBody::addForce: the body is kinematic or not in a scene");
        return;
    }
    const PxReal invMass = getInvMass();
    // Two choices are made here: whether the value acts over the step (acceleration) or at once
    // (impulse), and whether mass counts. With an inverse mass of 0.5, a force of 10 adds 5 to the
    // acceleration, and an impulse of 10 adds 5 to the velocity change.
    switch (mode)
    {
    case PxForceMode::eFORCE:
        m_LinearAcceleration += force * invMass;
        break;
    case PxForceMode::eACCELERATION:
        m_LinearAcceleration += force;
        break;
    case PxForceMode::eIMPULSE:
        m_LinearImpulse += force * invMass;
        break;
    case PxForceMode::eVELOCITY_CHANGE:
        m_LinearImpulse += force;
        break;
    default:
        dynamics::ReportDynamicsError(PxErrorCode::eINVALID_PARAMETER, __LINE__,
                                      "PxRigidBody::addForce: unknown force mode");
        return;
    }
    // A zero force leaves a sleeping body asleep. The scene was checked above, so wakeUp cannot
    // fail here.
    if (autowake && !force.isZero())
        if (PxRigidDynamic* dynamic = is<PxRigidDynamic>())
            dynamic->wakeUp();
}

void PxRigidBody::addTorque(const PxVec3& torque, PxForceMode::Enum mode, bool autowake)
{
    if (!torque.isFinite())
    {
        dynamics::ReportDynamicsError(PxErrorCode::eINVALID_PARAMETER, __LINE__,
                                      "PxRigidBody::addTorque: torque is not finite");
        return;
    }
    if (!m_Scene || (m_BodyFlags & PxRigidBodyFlag::eKINEMATIC))
    {
        dynamics::ReportDynamicsError(PxErrorCode::eINVALID_OPERATION, __LINE__,
                                      "PxRigidBody::addTorque: the body is kinematic or not in a scene");
        return;
    }
    // Torque becomes an angular velocity change through the world inverse inertia at this pose.
    const PxMat33 frame(m_GlobalPose.q * m_CMassLocalPose.q);
    // Read from the right: the torque is turned into the mass frame, where the inertia is
    // diagonal, divided there per axis and turned back to world space. The pose at the time of
    // this call counts; a later change of pose does not convert the stored value again.
    const PxVec3 scaled = frame * dynamics::ReciprocalInertia(m_Inertia).multiply(frame.transformTranspose(torque));
    switch (mode)
    {
    case PxForceMode::eFORCE:
        m_AngularAcceleration += scaled;
        break;
    case PxForceMode::eACCELERATION:
        // The two modes that ignore mass add the vector as it is, skipping the inertia.
        m_AngularAcceleration += torque;
        break;
    case PxForceMode::eIMPULSE:
        m_AngularImpulse += scaled;
        break;
    case PxForceMode::eVELOCITY_CHANGE:
        m_AngularImpulse += torque;
        break;
    default:
        dynamics::ReportDynamicsError(PxErrorCode::eINVALID_PARAMETER, __LINE__,
                                      "PxRigidBody::addTorque: unknown force mode");
        return;
    }
    if (autowake && !torque.isZero())
        if (PxRigidDynamic* dynamic = is<PxRigidDynamic>())
            dynamic->wakeUp();
}

void PxRigidBody::clearForce()
{
    // Clears both linear accumulators, whatever mode filled them. After addForceAtPos the turning
    // half remains until clearTorque is called.
    m_LinearAcceleration = m_LinearImpulse = PxVec3();
}

void PxRigidBody::clearTorque()
{
    m_AngularAcceleration = m_AngularImpulse = PxVec3();
}

void PxRigidBody::setLinearVelocity(const PxVec3& velocity, bool autowake)
{
    if (!velocity.isFinite())
    {
        dynamics::ReportDynamicsError(PxErrorCode::eINVALID_PARAMETER, __LINE__,
                                      "PxRigidBody::setLinearVelocity: velocity is not finite");
        return;
    }
    // Replaces the velocity instead of adding to it, and is allowed outside a scene, so a body can
    // get its velocity before it is added.
    m_LinearVelocity = velocity;
    // The scene is tested because wakeUp reports an error without one.
    if (autowake && m_Scene && !velocity.isZero())
        if (PxRigidDynamic* dynamic = is<PxRigidDynamic>())
            dynamic->wakeUp();
}

void PxRigidBody::setAngularVelocity(const PxVec3& velocity, bool autowake)
{
    if (!velocity.isFinite())
    {
        dynamics::ReportDynamicsError(PxErrorCode::eINVALID_PARAMETER, __LINE__,
                                      "PxRigidBody::setAngularVelocity: velocity is not finite");
        return;
    }
    m_AngularVelocity = velocity;
    // Same rule as for the linear velocity: no wake-up outside a scene or for a zero vector.
    if (autowake && m_Scene && !velocity.isZero())
        if (PxRigidDynamic* dynamic = is<PxRigidDynamic>())
            dynamic->wakeUp();
}

void PxRigidDynamic::setKinematicTarget(const PxTransform& target)
{
    if (!(m_BodyFlags & PxRigidBodyFlag::eKINEMATIC) || !m_Scene)
    {
        dynamics::ReportDynamicsError(
            PxErrorCode::eINVALID_OPERATION, __LINE__,
            "PxRigidDynamic::setKinematicTarget: the body is not kinematic or not in a scene");
        return;
    }
    if (!target.isValid())
    {
        dynamics::ReportDynamicsError(PxErrorCode::eINVALID_PARAMETER, __LINE__,
                                      "PxRigidDynamic::setKinematicTarget: the target pose is not valid");
        return;
    }
    // One target is held at a time, so a second call before the step replaces the first.
    m_KinematicTarget = target;
    m_HasKinematicTarget = true;
    // Comes after the checks above, so it finds a scene; from here on putToSleep refuses the body
    // while the target is pending.
    wakeUp();
}

bool PxRigidDynamic::getKinematicTarget(PxTransform& target) const
{
    // The kinematic flag is tested too, so a target left from before the flag was cleared is not
    // handed out. On false the caller's pose is left untouched.
    if (!(m_BodyFlags & PxRigidBodyFlag::eKINEMATIC) || !m_HasKinematicTarget)
        return false;
    target = m_KinematicTarget;
    return true;
}

void PxRigidDynamic::wakeUp()
{
    if (!m_Scene)
    {
        dynamics::ReportDynamicsError(PxErrorCode::eINVALID_OPERATION, __LINE__,
                                      "PxRigidDynamic::wakeUp: not in a scene");
        return;
    }
    m_Sleeping = false;
    // The counter is only ever raised. With a reset value of 0.4, a counter of 0.1 becomes 0.4,
    // while one of 0.6 stays.
    if (m_WakeCounter < m_Scene->m_WakeCounterResetValue)
        m_WakeCounter = m_Scene->m_WakeCounterResetValue;
}

void PxRigidDynamic::putToSleep()
{
    if (!m_Scene)
    {
        dynamics::ReportDynamicsError(PxErrorCode::eINVALID_OPERATION, __LINE__,
                                      "PxRigidDynamic::putToSleep: not in a scene");
        return;
    }
    // Sleeping now would strand the target, as the body is expected to move to it.
    if ((m_BodyFlags & PxRigidBodyFlag::eKINEMATIC) && m_HasKinematicTarget)
    {
        dynamics::ReportDynamicsError(PxErrorCode::eINVALID_OPERATION, __LINE__,
                                      "PxRigidDynamic::putToSleep: a kinematic body with a pending target stays awake");
        return;
    }
    m_Sleeping = true;
    m_WakeCounter = 0;
    // Velocities and collected forces are dropped together, so that a later wake-up starts from
    // rest instead of replaying old input.
    m_LinearVelocity = m_AngularVelocity = PxVec3();
    clearForce();
    clearTorque();
}
} // namespace physx
