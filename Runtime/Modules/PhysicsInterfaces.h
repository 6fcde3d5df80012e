#pragma once
// The physics module as the rest of the engine reaches it, through the two interface objects held in
// the module slots (GetPhysicsModule, GetRaycastInterface): no link-time dependency on physics.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Modules/ParticleQueryTypes.h"

#include <cstdint>

class Collider;
class Component;
class Rigidbody;
class GameObject;
class Mesh;
class Matrix4x4f;

namespace physx
{
class PxConvexMesh;
class PxTriangleMesh;
class PxHeightField;
struct PxHeightFieldDesc;
} // namespace physx

// 48 bytes, laid out as the managed struct (the managed form holds the collider's managed object).
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    int32_t faceIndex;
    float distance;
    float u, v;
    Collider* collider;
};

// 0 use the physics manager's setting, 1 ignore triggers, 2 hit triggers.
enum QueryTriggerInteraction : int32_t
{
    kQueryTriggerUseGlobal = 0,
    kQueryTriggerIgnore = 1,
    kQueryTriggerCollide = 2,
};

// Receives each collider a box overlap finds.
class IOverlapCallback
{
  public:
    virtual ~IOverlapCallback() = default;
    virtual void OnOverlap(Collider& collider) = 0;
};

struct RigidbodyState
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f velocity;
    Vector3f angularVelocity;
};

// What a collider looks like: kind 0 mesh, 1 box, 2 sphere, 3 capsule; world centre, rotation, size.
struct ColliderDescription
{
    Collider* collider = nullptr;
    int32_t kind = 0;
    Vector3f center;
    Quaternionf rotation;
    Vector3f size;
    Mesh* mesh = nullptr;
};

struct Collision;
namespace qv
{
struct Object;
}

class IPhysics
{
  public:
    IPhysics() = default;
    IPhysics(const IPhysics&) = delete;
    IPhysics& operator=(const IPhysics&) = delete;
    virtual ~IPhysics() = default;

    virtual void OverlapBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation,
                            int32_t layerMask, QueryTriggerInteraction triggers, IOverlapCallback& callback) = 0;
    virtual bool DescribeCollider(Collider& collider, ColliderDescription& out) = 0;
    virtual void CollectEnabledColliders(GameObject& gameObject, bool includeInactive, bool includeDisabled,
                                         dynamic_array<Collider*>& out) = 0;
    virtual void SetRigidbodyState(Rigidbody& body, const RigidbodyState& state) = 0;
    virtual void GetRigidbodyState(Rigidbody& body, RigidbodyState& out) = 0;
    virtual Vector3f GetRigidbodyVelocity(Rigidbody& body) = 0;
    virtual Vector3f GetGravity() = 0;
    virtual bool IsRigidbodyKinematic(Rigidbody& body) = 0;
    virtual void SetCapsuleHeight(Collider& capsule, float height) = 0;
    // The managed Collision for the record's current receiver side.
    virtual qv::Object* CreateManagedCollision(Collision& collision) = 0;
    virtual int32_t GetColliderMaterial(Collider& collider) = 0;
    virtual int32_t GetMeshColliderMesh(Collider& meshCollider) = 0;
    virtual void* CreateKitMesh(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix, int32_t scaleFlags,
                                float skinWidth) = 0;
    virtual bool CookMeshToBytes(Mesh& mesh, bool convex, bool inflate, bool forTarget,
                                 dynamic_array<uint8_t>& out) = 0;
    virtual void ReleaseHeightField(physx::PxHeightField& heightField) = 0;
    virtual physx::PxHeightField* CreateHeightField(const physx::PxHeightFieldDesc& desc) = 0;
    virtual void ReleaseTriangleMesh(physx::PxTriangleMesh& mesh) = 0;
    virtual void ReleaseConvexMesh(physx::PxConvexMesh& mesh) = 0;
    virtual void* CreateMeshFromBakedData(bool convex, const void* buffer, uint32_t length) = 0;
    virtual void FreeBlock(void* block) = 0;
};

class IRaycast
{
  public:
    IRaycast() = default;
    IRaycast(const IRaycast&) = delete;
    IRaycast& operator=(const IRaycast&) = delete;
    virtual ~IRaycast() = default;
    // Closest hit of a normalised ray.
    virtual bool Raycast(const Vector3f& origin, const Vector3f& direction, RaycastHit& hit, float maxDistance,
                         int32_t layerMask, QueryTriggerInteraction triggers) = 0;
    // Every hit, in the kit's order (not sorted by distance).
    virtual void RaycastAll(const Vector3f& origin, const Vector3f& direction, float maxDistance, int32_t layerMask,
                            QueryTriggerInteraction triggers, dynamic_array<RaycastHit>& hits) = 0;
    // The hit collider's body's game object, else the collider's; null without a collider.
    virtual GameObject* GetHitGameObject(const RaycastHit& hit) const = 0;
    // Each particle of the blocks below particleCount sweeps its sphere from start to end against
    // at most maxColliders colliders overlapping the blocks' bounds (static ones, dynamic ones too
    // when asked); the nearest hit of each particle is appended, position its start and direction
    // the unit segment. With acceptZeroDistance a sphere starting inside a collider hits it. Safe
    // for concurrent callers between physics steps; allocates per call only.
    virtual void CollideParticleSegments(const ParticleSegmentBlock* blocks, size_t blockCount, int32_t particleCount,
                                         dynamic_array<ParticleCollisionHit>& hits, int32_t layerMask,
                                         QueryTriggerInteraction triggers, int32_t maxColliders, bool includeDynamic,
                                         bool acceptZeroDistance) = 0;
    // Sets bit 0 of each lane's result whose sphere, swept from start to end, touches one of the
    // colliders (Collider components; their trigger flag does not matter, other components are
    // skipped). Same threading as above.
    virtual void TestParticleTriggers(TriggerQueryBlock* blocks, size_t blockCount, Component* const* colliders,
                                      size_t colliderCount) = 0;
};
