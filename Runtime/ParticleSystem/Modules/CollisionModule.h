#pragma once
// Collision: particles bounce off up to six planes (each the plane through a Transform's position,
// facing along its up axis) or off the 3D or 2D physics world, swept as spheres over the step. A
// hit reflects the motion by the bounce and dampen curves, may shorten the life (energy loss) or
// kill (kill speeds), feeds the collision sub-emitters and records an event. At quality Medium and
// Low the world is queried for a moving window of the particles within a per-frame budget and the
// rest are answered from the module's cell cache.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Random.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Modules/ParticleQueryTypes.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"

#include <cstddef>
#include <cstdint>

class ParticleArrays;
class ParticleCollisionCache;
struct ParticleUpdateJobData;

enum class CollisionType : int32_t
{
    Planes = 0,
    World = 1,
};

enum class CollisionMode : int32_t
{
    Collision3D = 0,
    Collision2D = 1,
};

enum class CollisionQuality : int32_t
{
    High = 0,
    Medium = 1,
    Low = 2,
};

// n . p + distance = 0, with the Transform's instance ID (20 bytes).
struct CollisionPlane
{
    Vector3f normal;
    float distance;
    int32_t instanceID;
};

class CollisionModule : public ParticleSystemModule
{
  public:
    static constexpr int kMaxPlanes = 6;
    // A system at quality Low queries the world in one frame of this many.
    static constexpr int32_t kLowQualityFrameInterval = 5;

    CollisionModule();
    ~CollisionModule() override;
    // Copies are of the settings and the generator: the cache is the module's own run-time state
    // (a copy starts without one, an assigned module keeps its own).
    CollisionModule(const CollisionModule& other);
    CollisionModule& operator=(const CollisionModule& other);
    static const char* GetTypeString() { return "CollisionModule"; }

    int32_t type;
    int32_t collisionMode;
    MinMaxCurve m_Dampen, m_Bounce, m_EnergyLossOnCollision;
    float minKillSpeed, maxKillSpeed;
    float radiusScale;
    bool collidesWithDynamic;
    bool interiorCollisions;
    int32_t maxCollisionShapes;
    BitField collidesWith;
    int32_t quality;
    float voxelSize;
    bool collisionMessages;
    PPtr<Transform> planes[kMaxPlanes];

    void Reset();
    template <typename TF> void Transfer(TF& transfer);
    // Curve scalars into range (dampen and energy loss [0, 1], bounce [0, 2]), kill speeds, the
    // radius scale at least 0.01, shape count at least 0, a cell size of at least 0.0001.
    void Validate();
    // Lane k of the hit generator from seed + 367 k.
    void SeedRandom(uint32_t seed) { random.Seed(seed); }

    // Main thread, once per update: makes the cache when the world is queried through it and
    // packs the planes that resolve to a Transform (world space) into `out`.
    void PrepareUpdate(dynamic_array<CollisionPlane>& out);
    // The update job, after the step's integration, for [first, count).
    void Update(ParticleUpdateJobData& data, ParticleArrays& p, size_t first, float deltaTime);

    // World-space planes in the system's local space (worldToLocal), for one call.
    static void TransformPlanesToSimulationSpace(const CollisionPlane* planes, size_t count,
                                                 const Matrix4x4f& worldToLocal, CollisionPlane* out);
    // A system's share of the frame's query budget after the Low quality frame rule: `countdown`
    // and `cachedQuality` are the system's; at Low only every fifth frame keeps the share.
    static int32_t FrameRaycastBudget(int32_t quality, int32_t share, int32_t& countdown, int32_t& cachedQuality);

    const ParticleCollisionCache* GetCache() const { return m_Cache; }
    RandomGenerator4& GetRandom() { return random; }

  private:
    struct Parameters;
    void CopySettings(const CollisionModule& other);
    void CollidePlanes(const CollisionPlane* planeList, size_t planeCount, const ParticleArrays& p, size_t first,
                       dynamic_array<ParticleCollisionHit>& hits) const;
    void CollideWorld(ParticleUpdateJobData& data, const Parameters& params, const ParticleArrays& p, size_t first,
                      float deltaTime, dynamic_array<ParticleCollisionHit>& hits);
    void CollideFromCache(const Parameters& params, const ParticleArrays& p, size_t from, size_t to, float deltaTime,
                          dynamic_array<ParticleCollisionHit>& hits) const;
    void ApplyHits(ParticleUpdateJobData& data, const Parameters& params, ParticleArrays& p,
                   const dynamic_array<ParticleCollisionHit>& hits, float deltaTime);

    RandomGenerator4 random;
    ParticleCollisionCache* m_Cache = nullptr;
};

template <typename TF> void CollisionModule::Transfer(TF& transfer)
{
    transfer.SetVersion(3);
    TransferEnabled(transfer);
    transfer.Transfer(type, "type");
    transfer.Transfer(collisionMode, "collisionMode");
    static const char* const kPlaneNames[kMaxPlanes] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
    for (int i = 0; i < kMaxPlanes; ++i)
        transfer.Transfer(planes[i], kPlaneNames[i]);
    transfer.Transfer(m_Dampen, "m_Dampen");
    transfer.Transfer(m_Bounce, "m_Bounce");
    transfer.Transfer(m_EnergyLossOnCollision, "m_EnergyLossOnCollision");
    transfer.Transfer(minKillSpeed, "minKillSpeed");
    transfer.Transfer(maxKillSpeed, "maxKillSpeed");
    transfer.Transfer(radiusScale, "radiusScale");
    transfer.Transfer(collidesWith, "collidesWith");
    transfer.Transfer(maxCollisionShapes, "maxCollisionShapes");
    transfer.Transfer(quality, "quality");
    transfer.Transfer(voxelSize, "voxelSize");
    transfer.Transfer(collisionMessages, "collisionMessages");
    transfer.Transfer(collidesWithDynamic, "collidesWithDynamic");
    transfer.Transfer(interiorCollisions, "interiorCollisions");
    transfer.Align();
    if constexpr (TF::IsVersionTolerant())
    {
        // Version 1 held plain floats; a missing one keeps the curve's scalar.
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            MinMaxCurve* const curves[3] = {&m_Dampen, &m_Bounce, &m_EnergyLossOnCollision};
            static const char* const kOldNames[3] = {"dampen", "bounce", "energyLossOnCollision"};
            for (int i = 0; i < 3; ++i)
            {
                transfer.Transfer(curves[i]->scalar, kOldNames[i]);
                curves[i]->Rebuild();
            }
        }
        if (transfer.IsVersionSmallerOrEqual(2) && type == static_cast<int32_t>(CollisionType::World) &&
            collisionMode == static_cast<int32_t>(CollisionMode::Collision3D))
            radiusScale = 0.01f;
    }
}
