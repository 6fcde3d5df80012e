#pragma once
// The engine side of 2D physics: the holder of the one solver world (PhysicsWorld2D) and the
// module object the engine talks to (Physics2DManager, the IPhysics2D of the module slot): the
// fixed step with its write-back of poses, parents first, and the per-frame interpolation.
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Modules/Physics2DInterfaces.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Solver/Common/SolverMath.h"
#include "Runtime/Physics2D/WorldContactFilter2D.h"

#include <cstdint>
#include <vector>

class b2World;
class b2Body;
struct ContactFilter2D;
class Rigidbody2D;
struct Rigidbody2DInterpolation;

// The one solver world of the process and its static ground body (colliders without a rigid body
// put their fixtures on it).
struct PhysicsWorld2D
{
    IPhysics2D* physicsInterface = nullptr;
    b2World* world = nullptr;
    b2Body* groundBody = nullptr;
    CollisionListener2D listener;
    WorldContactFilter2D filter;

    void CreateWorld(const b2Vec2& gravity);
    void DestroyWorld();
    // After a scene unload: a world left with only the ground body is made anew with the settings'
    // gravity.
    void ResetIfEmpty();
};

PhysicsWorld2D* GetPhysicsWorld2D();
b2World* GetPhysics2DWorld();
IPhysics2D* GetPhysics2DInterface();
b2Body* GetPhysics2DGroundBody();
// The holder with a world of gravity (0, -9.81) and the two player-loop steps.
void CreatePhysicsWorld2D();
void DestroyPhysicsWorld2D();

class Physics2DManager : public IPhysics2D
{
  public:
    static constexpr int kDepthListCount = 64;

    Physics2DManager();
    ~Physics2DManager() override;

    void FixedUpdate() override;
    void Interpolate() override;
    // The managed Collision2D of the record for its receiver (the bindings' factory).
    qv::Object* ConvertCollision(Collision2D& collision) override;
    bool GetRayIntersection(const Ray& ray, int32_t layerMask, RaycastHit2D& hit, float distance) override;
    // The hit collider's attached rigid body's game object, else the collider's; null without a collider.
    GameObject* GetHitGameObject(const RaycastHit2D& hit) override;
    void IntersectParticles(ParticleCollision2DArgs& query) override;
    int32_t GetCollidersFromInstanceIDs(const int32_t* ids, int32_t count, Collider2D** out) override;

    // The scripting API's entry points (PhysicsQuery2D.h): no collider ignored, no forced start
    // pass; at most `capacity` hits, the count written.
    int32_t Linecast(const b2Vec2& start, const b2Vec2& end, const ContactFilter2D& filter, RaycastHit2D* hits,
                     int32_t capacity);
    int32_t Raycast(const b2Vec2& origin, const b2Vec2& direction, const ContactFilter2D& filter, RaycastHit2D* hits,
                    int32_t capacity, float distance);
    int32_t GetRayIntersectionAll(const Ray& ray, int32_t layerMask, dynamic_array<RaycastHit2D>& hits, float distance);
    void TestParticleSegments(ParticleSegmentBatch2D* batches, int32_t batchCount, Collider2D* const* colliders,
                              int32_t colliderCount) override;
    Vector2f GetRigidbodyVelocity(const Rigidbody2D& rigidbody) override;
    bool IsRigidbodyKinematic(const Rigidbody2D& rigidbody) override;

    // Links the rigid body at the head of the list of its Transform depth (63 and deeper share list 63).
    void AddRigidbody(Rigidbody2D& rigidbody);
    void RemoveRigidbody(Rigidbody2D& rigidbody);
    // "OnTransformChanged" to every collider class on or off.
    void SetColliderTransformMessages(bool enabled);
    bool GetColliderTransformMessages() const { return m_ColliderTransformMessages; }

    const IntrusiveList<Rigidbody2D>& GetDepthList(int depth) const { return m_DepthLists[depth]; }
    const IntrusiveList<Rigidbody2DInterpolation>& GetInterpolationList() const { return m_Interpolated; }
    bool IsInterpolationListDirty() const { return m_InterpolationListDirty; }

    // The write-back of one fixed step (step 6 of FixedUpdate) on its own, for the benchmark.
    void WriteBackPoses();

    // Explicitly ignored collider pairs; nothing adds one yet, so every lookup answers no.
    ColliderPairTable2D<bool>& GetIgnoredPairs() { return m_IgnoredPairs; }

  private:
    // A body that follows a moved parent while physics writes (kinematic or asleep, not static,
    // below the root): only then do the rigid bodies need "OnTransformChanged" during the write-back.
    bool HasParentFollowers();

    ColliderPairTable2D<bool> m_IgnoredPairs;
    IntrusiveList<Rigidbody2D> m_DepthLists[kDepthListCount];
    IntrusiveList<Rigidbody2DInterpolation> m_Interpolated;
    std::vector<uint32_t> m_ColliderClasses;
    bool m_ColliderTransformMessages = true;
    bool m_InterpolationListDirty = true;
};

// The installed module object (null before the module's start-up and after its shut-down).
Physics2DManager* GetPhysics2DManager();

// z rotation of a unit quaternion, in radians (the quaternion taken with w >= 0).
float ZAngleOfRotation(const Quaternionf& q);
// `q` with its world z angle replaced by `angle` (radians); its x and y rotation kept.
Quaternionf ComposeZRotation(const Quaternionf& q, float angle);
