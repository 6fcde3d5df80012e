/*
 * Caches two cooked forms of a mesh's geometry, one triangle mesh and one convex mesh, behind a
 * single mutex. Requests and load-time preparation go through the same Locked helpers, which cook
 * when their slot is null. Meshes rebuilt from stored bytes enter through AdoptBaked and replace
 * the cached pointer. Kit meshes to be given back are taken out of their slots under the lock and
 * released after it is dropped.
 */
#include "Runtime/Meshes/CollisionMeshData.h"

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/PhysicsInterfaces.h"

namespace
{
// The untyped result is a convex or a triangle mesh according to `convex`, so the caller's cast
// has to match the flag it passed.
void* Cook(Mesh& mesh, bool convex)
{
    IPhysics* physics = GetPhysicsModule();
    if (physics == nullptr)
        return nullptr;
    // Identity and no scale flags: the mesh in its own coordinates, unscaled.
    return physics->CreateKitMesh(mesh, convex, false, Matrix4x4f::identity, 0, 0.0f);
}
} // namespace

CollisionMeshData::~CollisionMeshData()
{
    Release();
}

// Needs m_Lock held by the caller: std::mutex is not recursive, so locking here would deadlock
// under GetTriangleMesh and Prepare.
physx::PxTriangleMesh* CollisionMeshData::TriangleLocked(Mesh& mesh)
{
    if (m_Triangle == nullptr)
        m_Triangle = static_cast<physx::PxTriangleMesh*>(Cook(mesh, false));
    return m_Triangle;
}

physx::PxConvexMesh* CollisionMeshData::ConvexLocked(Mesh& mesh)
{
    if (m_Convex == nullptr)
        m_Convex = static_cast<physx::PxConvexMesh*>(Cook(mesh, true));
    return m_Convex;
}

physx::PxTriangleMesh* CollisionMeshData::GetTriangleMesh(Mesh& mesh)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return TriangleLocked(mesh);
}

physx::PxConvexMesh* CollisionMeshData::GetConvexMesh(Mesh& mesh)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return ConvexLocked(mesh);
}

void CollisionMeshData::Prepare(Mesh& mesh)
{
    const int32_t usage = mesh.GetMeshUsageFlags();
    std::lock_guard<std::mutex> lock(m_Lock);
    // The bits are independent: usage 6 cooks both kinds, 2 just the convex one, 0 neither.
    if (usage & kMeshUsageTriangleCollision)
        TriangleLocked(mesh);
    if (usage & kMeshUsageConvexCollision)
        ConvexLocked(mesh);
}

void CollisionMeshData::MarkModified()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // With both slots empty nothing is stale: the next cooking reads the changed geometry anyway.
    if (m_Triangle != nullptr || m_Convex != nullptr)
        m_Modified = true;
}

bool CollisionMeshData::IsModified() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Modified;
}

bool CollisionMeshData::HasTriangleMesh() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Triangle != nullptr;
}

bool CollisionMeshData::HasConvexMesh() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Convex != nullptr;
}

void CollisionMeshData::Release()
{
    physx::PxTriangleMesh* triangle = nullptr;
    physx::PxConvexMesh* convex = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Swapping with null empties the slots, so a second Release, such as the destructor's,
        // finds nothing to give back.
        std::swap(triangle, m_Triangle);
        std::swap(convex, m_Convex);
    }
    if (triangle == nullptr && convex == nullptr)
        return;
    // Cooked meshes exist only where a physics module made them.
    IPhysics* physics = GetPhysicsModule();
    if (physics == nullptr)
        return;
    if (triangle != nullptr)
        physics->ReleaseTriangleMesh(*triangle);
    if (convex != nullptr)
        physics->ReleaseConvexMesh(*convex);
}

void CollisionMeshData::AdoptBaked(bool convex, void* kitMesh)
{
    void* previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (convex)
        {
            previous = m_Convex;
            // A null kitMesh leaves the slot empty, and the next request cooks it.
            m_Convex = static_cast<physx::PxConvexMesh*>(kitMesh);
        }
        else
        {
            previous = m_Triangle;
            m_Triangle = static_cast<physx::PxTriangleMesh*>(kitMesh);
        }
    }
    IPhysics* physics = GetPhysicsModule();
    if (previous == nullptr || physics == nullptr)
        return;
    if (convex)
        physics->ReleaseConvexMesh(*static_cast<physx::PxConvexMesh*>(previous));
    else
        physics->ReleaseTriangleMesh(*static_cast<physx::PxTriangleMesh*>(previous));
}
