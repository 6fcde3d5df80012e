#pragma once
// A shape: one geometry with its pose in the actor, materials, flags, filter data and offsets.
// Shapes are created by PxRigidActor::createShape and belong to that actor alone. A shape holds a
// reference on its materials and on the cooked mesh of its geometry.
#include "Platform/PhysX/PxFiltering.h"
#include "Platform/PhysX/PxGeometry.h"

#include <vector>

namespace physx
{
class PxMaterial;
class PxRefCounted;
class PxGeometryHolder;
class PxRigidActor;

struct PxShapeFlag
{
    enum Enum : PxU8
    {
        eSIMULATION_SHAPE = 1,
        eSCENE_QUERY_SHAPE = 2,
        eTRIGGER_SHAPE = 4,
        eVISUALIZATION = 8
    };
};
using PxShapeFlags = PxU8;

// Kit-internal: the cooked mesh a geometry refers to, or null.
PxRefCounted* PxShapeMeshOf(const PxGeometryHolder& geometry);

class PxShape
{
  public:
    // Replaces the geometry; the kind must stay the same (an error otherwise, nothing changes).
    void setGeometry(const PxGeometry& geometry);
    PxGeometryType::Enum getGeometryType() const { return m_Geometry.getType(); }
    PxGeometryHolder getGeometry() const { return m_Geometry; }
    bool getBoxGeometry(PxBoxGeometry& geometry) const;
    bool getSphereGeometry(PxSphereGeometry& geometry) const;
    bool getCapsuleGeometry(PxCapsuleGeometry& geometry) const;
    bool getPlaneGeometry(PxPlaneGeometry& geometry) const;
    bool getConvexMeshGeometry(PxConvexMeshGeometry& geometry) const;
    bool getTriangleMeshGeometry(PxTriangleMeshGeometry& geometry) const;

    void setLocalPose(const PxTransform& pose);
    PxTransform getLocalPose() const { return m_LocalPose; }

    // Writing the simulation filter data (even unchanged) makes the scene filter the shape's pairs again.
    void setSimulationFilterData(const PxFilterData& data);
    PxFilterData getSimulationFilterData() const { return m_SimulationFilter; }
    void setQueryFilterData(const PxFilterData& data);
    PxFilterData getQueryFilterData() const { return m_QueryFilter; }

    void setMaterials(PxMaterial* const* materials, PxU16 count);
    PxU16 getNbMaterials() const { return static_cast<PxU16>(m_Materials.size()); }
    PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;

    // A shape may not be simulation and trigger at once (an error, nothing changes). A change makes the
    // scene filter the shape's pairs again.
    void setFlag(PxShapeFlag::Enum flag, bool value);
    void setFlags(PxShapeFlags flags);
    PxShapeFlags getFlags() const { return m_Flags; }

    // The contact offset stays above the rest offset (an error, nothing changes).
    void setContactOffset(PxReal offset);
    PxReal getContactOffset() const { return m_ContactOffset; }
    void setRestOffset(PxReal offset);
    PxReal getRestOffset() const { return m_RestOffset; }

    PxRigidActor* getActor() const { return m_Actor; }
    // Actor pose times local pose.
    PxTransform getGlobalPose() const;

    void* userData = nullptr;

    // Kit-internal.
    PxShape(PxRigidActor& actor, const PxGeometry& geometry, PxMaterial* const* materials, PxU16 count,
            PxShapeFlags flags);
    ~PxShape();
    PxU32 m_FilterEpoch = 0; // bumped by every simulation filter-data write and flag change

  private:
    PxRigidActor* m_Actor;
    PxGeometryHolder m_Geometry;
    PxTransform m_LocalPose;
    PxFilterData m_SimulationFilter, m_QueryFilter;
    std::vector<PxMaterial*> m_Materials;
    PxShapeFlags m_Flags;
    PxReal m_ContactOffset = 0.02f;
    PxReal m_RestOffset = 0;
};
} // namespace physx
