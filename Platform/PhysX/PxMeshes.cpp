// Read access of cooked meshes.
#include "Platform/PhysX/PxMeshes.h"

#include "Platform/PhysX/Internal/BulletBridge.h"

namespace physx
{
PxTriangleMesh::PxTriangleMesh() = default;
PxTriangleMesh::~PxTriangleMesh() = default;

// The acquire load pairs with the release store below, so a thread that sees the pointer also sees
// the finished tree.
const bullet::MeshTree& PxTriangleMesh::tree() const
{
    if (const bullet::MeshTree* made = m_TreeReady.load(std::memory_order_acquire))
        return *made;
    // Threads arriving together before the tree exists wait here while one of them builds it; the
    // rest then use the same tree.
    std::call_once(m_TreeMade,
                   [this]
                   {
                       m_BulletTree = std::make_unique<bullet::MeshTree>(*this);
                       m_TreeReady.store(m_BulletTree.get(), std::memory_order_release);
                   });
    return *m_BulletTree;
}

// An index past the end answers false and leaves `data` untouched.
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
