#pragma once
// Scene queries: the hit record shared with scripts, the engine-wide raycast interface and the
// query entry points the scripting API and the camera use.
#include "Runtime/Modules/PhysicsInterfaces.h"

#include <cstdint>
#include <vector>

namespace physx
{
struct PxRaycastHit;
struct PxLocationHit;
} // namespace physx

class PhysXRaycast final : public IRaycast
{
  public:
    bool Raycast(const Vector3f& origin, const Vector3f& direction, RaycastHit& hit, float maxDistance,
                 int32_t layerMask, QueryTriggerInteraction triggers) override;
    void RaycastAll(const Vector3f& origin, const Vector3f& direction, float maxDistance, int32_t layerMask,
                    QueryTriggerInteraction triggers, dynamic_array<RaycastHit>& hits) override;
    GameObject* GetHitGameObject(const RaycastHit& hit) const override;
    void CollideParticleSegments(const ParticleSegmentBlock* blocks, size_t blockCount, int32_t particleCount,
                                 dynamic_array<ParticleCollisionHit>& hits, int32_t layerMask,
                                 QueryTriggerInteraction triggers, int32_t maxColliders, bool includeDynamic,
                                 bool acceptZeroDistance) override;
    void TestParticleTriggers(TriggerQueryBlock* blocks, size_t blockCount, Component* const* colliders,
                              size_t colliderCount) override;
};

bool RaycastAny(const Vector3f& origin, const Vector3f& direction, float maxDistance, int32_t layerMask,
                QueryTriggerInteraction triggers);
bool CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction,
                 RaycastHit& hit, float maxDistance, int32_t layerMask, QueryTriggerInteraction triggers);
void OverlapBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation, int32_t layerMask,
                QueryTriggerInteraction triggers, IOverlapCallback& callback);
// Kit hit -> engine hit (point, normal, distance, u, v, the shape's collider, the face index through
// the mesh's remap table or -1).
void ConvertRaycastHit(const physx::PxLocationHit& hit, float u, float v, RaycastHit& out);
