#pragma once
// A mesh's cooked collision meshes: the triangle mesh and the convex hull of its unscaled geometry,
// cooked through the physics module on first use (or at load, as the usage flags ask) and shared by
// every mesh collider that can express its transform as a mesh scale. The cache holds the creator's
// reference of each kit mesh; shapes hold their own, so a release here never frees a mesh in use.
// Thread-safe: the loading thread may prepare while the main thread asks; one cooking per kind.
#include <cstddef>
#include <cstdint>
#include <mutex>

class Mesh;
namespace physx
{
class PxConvexMesh;
class PxTriangleMesh;
} // namespace physx

// m_MeshUsageFlags bits.
enum MeshCollisionUsage : int32_t
{
    kMeshUsageConvexCollision = 2,
    kMeshUsageTriangleCollision = 4,
};

class CollisionMeshData
{
  public:
    CollisionMeshData() = default;
    ~CollisionMeshData();
    CollisionMeshData(const CollisionMeshData&) = delete;
    CollisionMeshData& operator=(const CollisionMeshData&) = delete;

    // The cached mesh, cooked when there is none; a failed cooking is stored as null and asked
    // again next time. Null without a physics module.
    physx::PxTriangleMesh* GetTriangleMesh(Mesh& mesh);
    physx::PxConvexMesh* GetConvexMesh(Mesh& mesh);
    // Cooks what the mesh's usage flags ask for and is not cached yet.
    void Prepare(Mesh& mesh);
    // The geometry changed: once something is cooked, colliders stop using these (they cook
    // their own) until the cache is released.
    void MarkModified();
    bool IsModified() const;
    // Gives back both kit meshes (the modified flag stays).
    void Release();
    // Takes a kit mesh made from stored bytes; one already cached of that kind is released.
    void AdoptBaked(bool convex, void* kitMesh);

    bool HasTriangleMesh() const;
    bool HasConvexMesh() const;

  private:
    physx::PxTriangleMesh* TriangleLocked(Mesh& mesh);
    physx::PxConvexMesh* ConvexLocked(Mesh& mesh);

    mutable std::mutex m_Lock;
    physx::PxConvexMesh* m_Convex = nullptr;
    physx::PxTriangleMesh* m_Triangle = nullptr;
    bool m_Modified = false;
};
