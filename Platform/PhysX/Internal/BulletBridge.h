#pragma once
// Kit-internal bridge to Bullet: conversions, the Bullet shape of a kit geometry and the tree over a
// cooked triangle mesh (shared by the queries and the step).
#include "Platform/PhysX/PxGeometry.h"
#include "Platform/PhysX/PxMeshes.h"

#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <btBulletCollisionCommon.h>
#include <memory>

namespace physx::bullet
{
inline btVector3 ToBt(const PxVec3& v)
{
    return {v.x, v.y, v.z};
}
inline btQuaternion ToBt(const PxQuat& q)
{
    return {q.x, q.y, q.z, q.w};
}
inline btTransform ToBt(const PxTransform& t)
{
    return btTransform(ToBt(t.q), ToBt(t.p));
}
inline PxVec3 ToPx(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}
inline PxTransform ToPx(const btTransform& t)
{
    const btQuaternion q = t.getRotation();
    return PxTransform(ToPx(t.getOrigin()), PxQuat(q.x(), q.y(), q.z(), q.w()));
}
inline btDbvtVolume ToBt(const PxBounds3& box)
{
    return btDbvtVolume::FromMM(ToBt(box.minimum), ToBt(box.maximum));
}

// The shape Bullet collides for the geometry (null for kinds the step does not collide). Boxes and
// hulls keep their true surface: Bullet's margin lies inside them. A hull may be made at `pose` in
// its frame, which saves a compound around it.
std::unique_ptr<btCollisionShape> MakeShape(const PxGeometry& geometry, const PxTransform& pose = PxTransform());

// Bullet's quantised tree over a cooked triangle mesh, in vertex space.
struct MeshTree
{
    explicit MeshTree(const PxTriangleMesh& mesh);
    btTriangleIndexVertexArray triangles;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    // Angles at the triangles' shared edges, so contacts at an inner edge push along the face.
    std::unique_ptr<btTriangleInfoMap> edges;
};
} // namespace physx::bullet
