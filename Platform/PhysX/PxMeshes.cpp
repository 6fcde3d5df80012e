// Read access of cooked meshes.
#include "Platform/PhysX/PxMeshes.h"

namespace physx
{
bool PxConvexMesh::getPolygonData(PxU32 index, PxHullPolygon& data) const
{
    if (index >= m_Polygons.size())
        return false;
    data = m_Polygons[index];
    return true;
}

void PxConvexMesh::getMassInformation(PxReal& mass, PxMat33& localInertia, PxVec3& localCenterOfMass) const
{
    mass = m_Mass;
    localInertia = m_Inertia;
    localCenterOfMass = m_CenterOfMass;
}
} // namespace physx
