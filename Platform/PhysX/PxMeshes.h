#pragma once
// Cooked meshes: a triangle mesh (vertices, triangles, a bounding-volume tree and the remap table
// back to the source triangles) and a convex hull (vertices, polygons, mass properties). Both are
// reference counted: shapes using one hold a reference; release() drops the creator's.
#include "Platform/PhysX/PxMath.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace physx
{
namespace bullet
{
struct MeshTree;
}

struct PxTriangleMeshFlag
{
    enum Enum : PxU8
    {
        e16_BIT_INDICES = 2
    };
};
using PxTriangleMeshFlags = PxU8;

class PxRefCounted
{
  public:
    void acquireReference() { ++m_References; }
    // Drops one reference; the object is freed with the last.
    void release();
    PxU32 getReferenceCount() const { return m_References.load(); }

  protected:
    PxRefCounted() = default;
    virtual ~PxRefCounted() = default;

  private:
    std::atomic<PxU32> m_References{1};
};

// Node of the triangle mesh's bounding-volume tree: a leaf holds triangles
// [firstTriangle, firstTriangle + triangleCount) of the mesh's (reordered) triangle list.
struct PxMeshTreeNode
{
    PxBounds3 bounds;
    PxU32 left = 0, right = 0; // child node indices, leaves have none
    PxU32 firstTriangle = 0, triangleCount = 0;
    bool isLeaf() const { return triangleCount > 0; }
};

class PxTriangleMesh : public PxRefCounted
{
  public:
    PxU32 getNbVertices() const { return static_cast<PxU32>(m_Vertices.size()); }
    const PxVec3* getVertices() const { return m_Vertices.data(); }
    PxU32 getNbTriangles() const { return static_cast<PxU32>(m_Triangles.size() / 3); }
    // Always 32-bit indices here (getTriangleMeshFlags never has e16_BIT_INDICES).
    const void* getTriangles() const { return m_Triangles.data(); }
    PxTriangleMeshFlags getTriangleMeshFlags() const { return 0; }
    // Source triangle of each cooked triangle.
    const PxU32* getTrianglesRemap() const { return m_Remap.data(); }
    PxBounds3 getLocalBounds() const { return m_Bounds; }

    PxTriangleMesh();
    ~PxTriangleMesh() override;
    // Kit-internal: Bullet's tree over the triangles, made on first use (the data must not change after).
    const bullet::MeshTree& tree() const;

    // Kit-internal data, filled by cooking.
    std::vector<PxVec3> m_Vertices;
    std::vector<PxU32> m_Triangles; // three indices per triangle, tree order
    std::vector<PxU32> m_Remap;
    std::vector<PxMeshTreeNode> m_Tree; // node 0 is the root
    PxBounds3 m_Bounds;

  private:
    mutable std::once_flag m_TreeMade;
    mutable std::unique_ptr<bullet::MeshTree> m_BulletTree;
    // Set once the tree is made: every query after the first skips call_once's thread-local set-up.
    mutable std::atomic<const bullet::MeshTree*> m_TreeReady{nullptr};
};

struct PxHullPolygon
{
    PxReal mPlane[4]; // normal and d: n.x * x + n.y * y + n.z * z + d = 0, normal pointing out
    PxU16 mNbVerts;
    PxU16 mIndexBase;
};

class PxConvexMesh : public PxRefCounted
{
  public:
    PxU32 getNbVertices() const { return static_cast<PxU32>(m_Vertices.size()); }
    const PxVec3* getVertices() const { return m_Vertices.data(); }
    PxU32 getNbPolygons() const { return static_cast<PxU32>(m_Polygons.size()); }
    bool getPolygonData(PxU32 index, PxHullPolygon& data) const;
    const PxU8* getIndexBuffer() const { return m_Indices.data(); }
    // Unit density: mass is the volume.
    void getMassInformation(PxReal& mass, PxMat33& localInertia, PxVec3& localCenterOfMass) const;
    PxBounds3 getLocalBounds() const { return m_Bounds; }

    // Kit-internal data, filled by cooking.
    std::vector<PxVec3> m_Vertices; // at most 255
    std::vector<PxHullPolygon> m_Polygons;
    std::vector<PxU8> m_Indices;
    PxBounds3 m_Bounds;
    PxReal m_Mass = 0;
    PxMat33 m_Inertia;
    PxVec3 m_CenterOfMass;
};

// Height fields are accepted by the interface and never made here.
class PxHeightField
{
  public:
    void release();
};
struct PxHeightFieldDesc
{
    PxU32 nbRows = 0, nbColumns = 0;
};
} // namespace physx
