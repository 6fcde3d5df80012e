#pragma once
// The 2D physics module as the rest of the engine reaches it: one interface object in the module
// slot (GetPhysics2DModule), installed by the module's start-up. Callers skip the work on null.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Modules/ParticleQueryTypes.h"

#include <cstdint>

class GameObject;
class Rigidbody2D;
class Collider2D;
struct Collision2D;
class Ray;
namespace qv
{
struct Object;
}

// One 2D query hit, the layout scripts see (40 bytes) with the engine collider in the last word.
// centroid equals point for ray and line casts; fraction is the share of the cast's length.
struct RaycastHit2D
{
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance = 0.0f;
    float fraction = 0.0f;
    Collider2D* collider = nullptr;
};
static_assert(sizeof(RaycastHit2D) == 40, "the managed record's layout");

// Four particle segments (start, end) and a hit flag each, structure of arrays.
struct ParticleSegmentBatch2D
{
    float startX[4];
    float startY[4];
    float endX[4];
    float endY[4];
    int32_t hit[4];
};

// The particle collision module's question to the 2D world: the blocks' segments (z ignored)
// against at most maxColliders fixtures of the layer mask; at most one hit per particle appended.
struct ParticleCollision2DArgs
{
    const ParticleSegmentBlock* blocks = nullptr;
    size_t blockCount = 0;
    int32_t particleCount = 0;
    int32_t layerMask = -1;
    int32_t maxColliders = 0;
    dynamic_array<ParticleCollisionHit>* hits = nullptr;
};

// The slots in their fixed order. IntersectParticles and TestParticleSegments only read the world,
// the settings and transforms: particle jobs call them concurrently while the world stands still.
class IPhysics2D
{
  public:
    IPhysics2D() = default;
    IPhysics2D(const IPhysics2D&) = delete;
    IPhysics2D& operator=(const IPhysics2D&) = delete;
    virtual ~IPhysics2D() = default;

    // One fixed step: the world step, the write-back, joint breaks, contact messages.
    virtual void FixedUpdate() = 0;
    // Once per frame after the fixed loop: interpolated and extrapolated bodies.
    virtual void Interpolate() = 0;
    virtual qv::Object* ConvertCollision(Collision2D& collision) = 0;
    // True when exactly one hit was found.
    virtual bool GetRayIntersection(const Ray& ray, int32_t layerMask, RaycastHit2D& hit, float distance) = 0;
    virtual GameObject* GetHitGameObject(const RaycastHit2D& hit) = 0;
    virtual void IntersectParticles(ParticleCollision2DArgs& query) = 0;
    // For each ID whose object is loaded and has one, its first Collider2D; the number written.
    virtual int32_t GetCollidersFromInstanceIDs(const int32_t* ids, int32_t count, Collider2D** out) = 0;
    // Flag 1 for each particle that starts inside or crosses a fixture of a listed collider.
    virtual void TestParticleSegments(ParticleSegmentBatch2D* batches, int32_t batchCount, Collider2D* const* colliders,
                                      int32_t colliderCount) = 0;
    // Zero without a body or for a static one; the pending velocity when one is pending.
    virtual Vector2f GetRigidbodyVelocity(const Rigidbody2D& rigidbody) = 0;
    virtual bool IsRigidbodyKinematic(const Rigidbody2D& rigidbody) = 0;
};
