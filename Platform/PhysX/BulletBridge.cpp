// Bullet shapes of the kit's geometries and the triangle mesh tree.
#include "Platform/PhysX/Internal/BulletBridge.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <LinearMath/btConvexHullComputer.h>
#include <algorithm>

namespace physx::bullet
{
namespace
{
// Bullet's default skin, kept well inside small shapes.
PxReal MarginFor(const PxVec3& halfExtents)
{
    // A fifth of the smallest half extent, capped at 0.04: half extents (1, 1, 0.05) give 0.01,
    // while (1, 1, 1) give the full 0.04.
    return std::min(0.04f, 0.2f * std::min({halfExtents.x, halfExtents.y, halfExtents.z}));
}

// A tree over baked (scaled) vertices, for mesh scales Bullet's scaled shape cannot express.
struct BakedTriangles
{
    BakedTriangles(const PxTriangleMesh& mesh, const PxMat33& scale)
    {
        const std::vector<PxU32>& t = mesh.m_Triangles;
        // The bound `i + 2` leaves out an incomplete triple at the end of the index list.
        for (size_t i = 0; i + 2 < t.size(); i += 3)
            triangles.addTriangle(ToBt(scale * mesh.m_Vertices[t[i]]), ToBt(scale * mesh.m_Vertices[t[i + 1]]),
                                  ToBt(scale * mesh.m_Vertices[t[i + 2]]));
    }
    btTriangleMesh triangles{true, false};
};
// The triangles sit in a base class listed before Bullet's shape because bases are built in that
// order: the shape's constructor walks them to build its tree, and a member would not exist yet.
class BakedMeshShape : private BakedTriangles, public btBvhTriangleMeshShape
{
  public:
    BakedMeshShape(const PxTriangleMesh& mesh, const PxMat33& scale)
        : BakedTriangles(mesh, scale), btBvhTriangleMeshShape(&triangles, true)
    {
        // Bullet's shape keeps a plain pointer to this map, so both live in one object.
        btGenerateInternalEdgeInfo(this, &edges);
    }

  private:
    btTriangleInfoMap edges;
};
} // namespace

// The index and vertex arrays are wrapped, not copied: the mesh must outlive this tree and must
// not resize its vectors. Reading PxVec3 as btScalar also needs Bullet built with single
// precision.
MeshTree::MeshTree(const PxTriangleMesh& mesh)
    : triangles(static_cast<int>(mesh.m_Triangles.size() / 3),
                reinterpret_cast<int*>(const_cast<PxU32*>(mesh.m_Triangles.data())), 3 * sizeof(PxU32),
                static_cast<int>(mesh.m_Vertices.size()),
                reinterpret_cast<btScalar*>(const_cast<PxVec3*>(mesh.m_Vertices.data())), sizeof(PxVec3))
{
    // An empty mesh leaves `shape` null, which MakeShape answers with null in turn.
    if (mesh.m_Triangles.size() < 3 || mesh.m_Vertices.empty())
        return;
    shape = std::make_unique<btBvhTriangleMeshShape>(&triangles, true);
    edges = std::make_unique<btTriangleInfoMap>();
    btGenerateInternalEdgeInfo(shape.get(), edges.get());
}

// Only the convex case bakes `pose` into its points; for the other kinds the caller still has to
// apply it.
std::unique_ptr<btCollisionShape> MakeShape(const PxGeometry& geometry, const PxTransform& pose)
{
    switch (geometry.getType())
    {
    case PxGeometryType::eSPHERE:
        return std::make_unique<btSphereShape>(static_cast<const PxSphereGeometry&>(geometry).radius);
    case PxGeometryType::eCAPSULE:
    {
        const auto& capsule = static_cast<const PxCapsuleGeometry&>(geometry);
        // Bullet takes the whole distance between the cap centres: halfHeight 0.5 becomes 1.
        return std::make_unique<btCapsuleShapeX>(capsule.radius, 2 * capsule.halfHeight);
    }
    case PxGeometryType::eBOX:
    {
        const PxVec3 h = static_cast<const PxBoxGeometry&>(geometry).halfExtents;
        auto box = std::make_unique<btBoxShape>(ToBt(h));
        // Bullet shrinks its inner box by the new margin, so the outer faces stay at `h`.
        box->setMargin(MarginFor(h));
        return box;
    }
    case PxGeometryType::ePLANE:
        // The plane is x = 0 with its normal along +X in the shape's own frame.
        return std::make_unique<btStaticPlaneShape>(btVector3(1, 0, 0), 0);
    case PxGeometryType::eCONVEXMESH:
    {
        const auto& convex = static_cast<const PxConvexMeshGeometry&>(geometry);
        if (!convex.convexMesh || convex.convexMesh->m_Vertices.size() < 4)
            return nullptr;
        const PxMat33 scale = convex.scale.toMat33();
        std::vector<PxVec3> points;
        PxBounds3 bounds;
        for (const PxVec3& v : convex.convexMesh->m_Vertices)
            bounds.include(points.emplace_back(pose.transform(scale * v)));
        // Bullet adds its margin around the corners: each corner moves in so that the faces next to
        // it move in by the margin (exact where three meet, least squares where more do).
        btConvexHullComputer hull;
        // The two zeros turn off Bullet's own shrinking; the corners are moved in below instead.
        hull.compute(&points[0].x, sizeof(PxVec3), static_cast<int>(points.size()), 0, 0);
        const int count = hull.vertices.size();
        if (count < 4)
            return nullptr;
        const PxReal margin = MarginFor(bounds.getExtents());
        // Per corner, the sums of n * nT and n * margin over its faces: the normal equations for a
        // shift with n.shift = margin. At a cube's corner the matrix is the identity and the shift
        // (margin, margin, margin).
        std::vector<PxMat33> normalSums(static_cast<size_t>(count), PxMat33::createDiagonal(PxVec3(0)));
        std::vector<PxVec3> sums(static_cast<size_t>(count));
        for (int f = 0; f < hull.faces.size(); ++f)
        {
            const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
            btVector3 normal(0, 0, 0);
            for (const btConvexHullComputer::Edge* e = first->getNextEdgeOfFace(); e != first;
                 e = e->getNextEdgeOfFace())
                normal += (hull.vertices[e->getSourceVertex()] - hull.vertices[first->getSourceVertex()])
                              .cross(hull.vertices[e->getTargetVertex()] - hull.vertices[first->getSourceVertex()]);
            const PxVec3 n = ToPx(normal).getNormalized();
            const btConvexHullComputer::Edge* e = first;
            do
            {
                const auto v = static_cast<size_t>(e->getSourceVertex());
                normalSums[v] = normalSums[v] + PxMat33(n * n.x, n * n.y, n * n.z);
                sums[v] += n * margin;
                e = e->getNextEdgeOfFace();
            } while (e != first);
        }
        auto shape = std::make_unique<btConvexHullShape>();
        for (int v = 0; v < count; ++v)
        {
            const PxMat33& m = normalSums[static_cast<size_t>(v)];
            // A determinant near zero means the normals fix no single point, so that corner stays
            // where it is.
            PxVec3 shift = m.getDeterminant() > 1e-6f ? m.getInverse() * sums[static_cast<size_t>(v)] : PxVec3();
            // At a sharp spike the shift grows without bound, so it is capped at three margins; a
            // cube's corner needs about 1.73.
            if (!(shift.magnitude() < 3 * margin))
                shift = shift.getNormalized() * (3 * margin);
            // `false` puts off the bounds update, done once after the last point.
            shape->addPoint(hull.vertices[v] - ToBt(shift), false);
        }
        shape->recalcLocalAabb();
        shape->setMargin(margin);
        return shape;
    }
    case PxGeometryType::eTRIANGLEMESH:
    {
        const auto& geometryMesh = static_cast<const PxTriangleMeshGeometry&>(geometry);
        const PxTriangleMesh* mesh = geometryMesh.triangleMesh;
        if (!mesh || !mesh->tree().shape)
            return nullptr;
        const PxMeshScale& scale = geometryMesh.scale;
        // Bullet's scaled shape stretches along the mesh's own axes, so it serves unrotated
        // scales. It refers to the mesh's shared tree, so the mesh must outlive it.
        if (scale.rotation == PxQuat() || scale.isIdentity())
            return std::make_unique<btScaledBvhTriangleMeshShape>(mesh->tree().shape.get(), ToBt(scale.scale));
        // A rotated scale costs a tree of its own, over copied vertices.
        return std::make_unique<BakedMeshShape>(*mesh, scale.toMat33());
    }
    default:
        return nullptr;
    }
}
} // namespace physx::bullet
