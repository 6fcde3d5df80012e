#pragma once
// Extension helpers on rigid bodies: mass from shapes, forces at points.
#include "Platform/PhysX/PxActor.h"

namespace physx
{
class PxRigidBodyExt
{
  public:
    // Sets the mass and computes centre of mass and inertia from the shapes (uniform density; only
    // simulation shapes unless includeNonSimShapes). A given massLocalPose fixes the centre of mass.
    // False when no shape contributes (the body keeps its values).
    static bool setMassAndUpdateInertia(PxRigidBody& body, PxReal mass, const PxVec3* massLocalPose = nullptr,
                                        bool includeNonSimShapes = false);
    static void addForceAtPos(PxRigidBody& body, const PxVec3& force, const PxVec3& position,
                              PxForceMode::Enum mode = PxForceMode::eFORCE, bool wakeup = true);
    static void addForceAtLocalPos(PxRigidBody& body, const PxVec3& force, const PxVec3& position,
                                   PxForceMode::Enum mode = PxForceMode::eFORCE, bool wakeup = true);
    static void addLocalForceAtLocalPos(PxRigidBody& body, const PxVec3& force, const PxVec3& position,
                                        PxForceMode::Enum mode = PxForceMode::eFORCE, bool wakeup = true);
};
} // namespace physx
