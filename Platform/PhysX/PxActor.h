#pragma once
// Actors: a static actor (never moves by itself) or a dynamic one (a rigid body the simulation
// integrates, or a kinematic one that follows its targets). Actors own their shapes.
#include "Platform/PhysX/PxGeometry.h"
#include "Platform/PhysX/PxShape.h"

#include <type_traits>
#include <vector>

namespace physx
{
class PxScene;
class PxMaterial;

struct PxActorType
{
    enum Enum : PxU16
    {
        eRIGID_STATIC,
        eRIGID_DYNAMIC
    };
};

struct PxActorFlag
{
    enum Enum : PxU8
    {
        eVISUALIZATION = 1,
        eDISABLE_GRAVITY = 2,
        eSEND_SLEEP_NOTIFIES = 4,
        eDISABLE_SIMULATION = 8
    };
};
using PxActorFlags = PxU8;

class PxActor
{
  public:
    PxActorType::Enum getType() const { return m_Type; }
    PxScene* getScene() const { return m_Scene; }
    // Removes the actor from its scene (if any) and frees it with its shapes.
    void release();
    void setActorFlag(PxActorFlag::Enum flag, bool value);
    PxActorFlags getActorFlags() const { return m_ActorFlags; }
    template <typename T> T* is();
    template <typename T> const T* is() const;

    void* userData = nullptr;

    // Kit-internal.
    PxScene* m_Scene = nullptr;
    PxU32 m_SceneIndex = 0xFFFFFFFFu; // place in the scene's actor list
    // Counts the host's changes to what the step reads of the actor and its shapes (not the motion
    // the step writes back): while the count (and the materials' count) stays, a static actor is not
    // read again and a body keeps its Bullet objects and shape values.
    PxU32 m_Revision = 0;
    void* m_SimulationRecord = nullptr; // the step's record of the actor while it has one
    // In its scene's query tree's list of actors to place again (a body moved every step is
    // listed once, not looked up again for every move).
    mutable bool m_QueryDirty = false;

  protected:
    explicit PxActor(PxActorType::Enum type) : m_Type(type) {}
    virtual ~PxActor() = default;
    template <typename T> friend void PxDelete(T*);

    PxActorType::Enum m_Type;
    PxActorFlags m_ActorFlags = 0;
};

class PxRigidActor : public PxActor
{
  public:
    PxTransform getGlobalPose() const { return m_GlobalPose; }
    // A pose that is not finite with a unit rotation is refused with an error.
    void setGlobalPose(const PxTransform& pose, bool autowake = true);
    // Flags default to simulation | scene query | visualization. Null (with an error) for an invalid
    // geometry or without a material.
    PxShape* createShape(const PxGeometry& geometry, const PxMaterial& material,
                         PxShapeFlags flags = PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE |
                                              PxShapeFlag::eVISUALIZATION);
    PxShape* createShape(const PxGeometry& geometry, PxMaterial* const* materials, PxU16 materialCount,
                         PxShapeFlags flags);
    // Removes and frees the shape; its pairs end (touch lost) as if it had been removed.
    void detachShape(PxShape& shape, bool wakeOnLostTouch = true);
    PxU32 getNbShapes() const { return static_cast<PxU32>(m_Shapes.size()); }
    PxU32 getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;

    // Kit-internal.
    std::vector<PxShape*> m_Shapes;

  protected:
    using PxActor::PxActor;
    ~PxRigidActor() override;
    PxTransform m_GlobalPose;
};

class PxRigidStatic : public PxRigidActor
{
  public:
    PxRigidStatic() : PxRigidActor(PxActorType::eRIGID_STATIC) {}
};

struct PxForceMode
{
    enum Enum : PxI32
    {
        eFORCE = 0,
        eIMPULSE = 1,
        eVELOCITY_CHANGE = 2,
        eACCELERATION = 3
    };
};

struct PxRigidBodyFlag
{
    enum Enum : PxU8
    {
        eKINEMATIC = 1,
        eUSE_KINEMATIC_TARGET_FOR_SCENE_QUERIES = 2,
        eENABLE_CCD = 4
    };
};
using PxRigidBodyFlags = PxU8;

class PxRigidBody : public PxRigidActor
{
  public:
    // Centre of mass and the frame of the mass-space inertia, relative to the actor.
    void setCMassLocalPose(const PxTransform& pose);
    PxTransform getCMassLocalPose() const { return m_CMassLocalPose; }
    void setMass(PxReal mass);
    PxReal getMass() const { return m_Mass; }
    PxReal getInvMass() const { return m_Mass > 0 ? 1.0f / m_Mass : 0.0f; }
    void setMassSpaceInertiaTensor(const PxVec3& inertia);
    PxVec3 getMassSpaceInertiaTensor() const { return m_Inertia; }
    void setLinearDamping(PxReal damping);
    PxReal getLinearDamping() const { return m_LinearDamping; }
    void setAngularDamping(PxReal damping);
    PxReal getAngularDamping() const { return m_AngularDamping; }
    PxVec3 getLinearVelocity() const { return m_LinearVelocity; }
    void setLinearVelocity(const PxVec3& velocity, bool autowake = true);
    PxVec3 getAngularVelocity() const { return m_AngularVelocity; }
    void setAngularVelocity(const PxVec3& velocity, bool autowake = true);
    // Ignored (with an error) on kinematic bodies and outside a scene.
    void addForce(const PxVec3& force, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true);
    void addTorque(const PxVec3& torque, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true);
    void clearForce();
    void clearTorque();
    void setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value);
    PxRigidBodyFlags getRigidBodyFlags() const { return m_BodyFlags; }

  protected:
    friend class SceneSimulation; // the step reads and writes the body's state
    using PxRigidActor::PxRigidActor;
    PxTransform m_CMassLocalPose;
    PxReal m_Mass = 1;
    PxVec3 m_Inertia{1.0f};
    PxReal m_LinearDamping = 0, m_AngularDamping = 0.05f;
    PxVec3 m_LinearVelocity, m_AngularVelocity;
    // Accumulated until the next step: forces (applied over the step) and impulses (at once), each as
    // a velocity change per second or a velocity change.
    PxVec3 m_LinearAcceleration, m_AngularAcceleration;
    PxVec3 m_LinearImpulse, m_AngularImpulse;
    PxRigidBodyFlags m_BodyFlags = 0;
};

class PxRigidDynamic : public PxRigidBody
{
  public:
    PxRigidDynamic() : PxRigidBody(PxActorType::eRIGID_DYNAMIC) {}
    // Kinematic bodies in a scene only: the pose the body reaches at the end of the next step.
    void setKinematicTarget(const PxTransform& target);
    bool getKinematicTarget(PxTransform& target) const;
    bool isSleeping() const { return m_Sleeping; }
    void wakeUp();
    void putToSleep();
    void setWakeCounter(PxReal seconds) { m_WakeCounter = seconds; }
    PxReal getWakeCounter() const { return m_WakeCounter; }
    void setSleepThreshold(PxReal threshold) { m_SleepThreshold = threshold; }
    PxReal getSleepThreshold() const { return m_SleepThreshold; }
    void setSolverIterationCounts(PxU32 positionIterations, PxU32 velocityIterations = 1);
    void getSolverIterationCounts(PxU32& positionIterations, PxU32& velocityIterations) const;
    void setContactReportThreshold(PxReal threshold) { m_ContactReportThreshold = threshold; }
    PxReal getContactReportThreshold() const { return m_ContactReportThreshold; }

    // Kit-internal simulation state.
    bool m_Sleeping = false;
    bool m_HasKinematicTarget = false;
    PxTransform m_KinematicTarget;
    PxReal m_WakeCounter = 0.4f;
    PxReal m_SleepThreshold = 0.005f;
    PxU32 m_PositionIterations = 4, m_VelocityIterations = 1;
    PxReal m_ContactReportThreshold = PX_MAX_F32;
};

template <typename T> T* PxActor::is()
{
    if constexpr (std::is_same_v<T, PxRigidStatic>)
        return m_Type == PxActorType::eRIGID_STATIC ? static_cast<T*>(this) : nullptr;
    else if constexpr (std::is_same_v<T, PxRigidDynamic> || std::is_same_v<T, PxRigidBody>)
        return m_Type == PxActorType::eRIGID_DYNAMIC ? static_cast<T*>(this) : nullptr;
    else
        return static_cast<T*>(this);
}

template <typename T> const T* PxActor::is() const
{
    return const_cast<PxActor*>(this)->is<T>();
}
} // namespace physx
