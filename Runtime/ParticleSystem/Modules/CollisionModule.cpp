/*
 * Finds the particles that touch planes or world colliders and bounces, damps, ages or kills them.
 * PrepareUpdate turns the referenced transforms into world planes and creates the surface cache;
 * it must come before Update, which uses the cache but does not create it. Update gathers hits
 * through CollidePlanes or CollideWorld, and ApplyHits then changes the particles, spawns
 * sub-emitters and records events. The playback state carries the query budget and the position of
 * the query window from one update to the next. Hits reach ApplyHits with point and normal in the
 * simulation space.
 */
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"

#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/Physics2DInterfaces.h"
#include "Runtime/Modules/PhysicsInterfaces.h"
#include "Runtime/ParticleSystem/ParticleCollisionCache.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
// Just above 100, so a particle set to it passes the same age > 100 test that a worn-out one does.
constexpr float kCollisionDeadAgePercent = 100.00001f;
constexpr size_t kHitFactorStackFloats = 512; // 2 KB per factor array

bool SimulatesInWorld(const ParticleSystemSettings& settings)
{
    return settings.moveWithTransform == 1;
}

// The largest axis counts, so a stretched particle collides as a sphere around its longest side.
float CollisionSizeOf(const ParticleArrays& p, size_t i)
{
    float s = p.size[0][i];
    if (p.has3DSize)
        s = std::max(s, std::max(p.size[1][i], p.size[2][i]));
    return s;
}

Vector3f LoadVector(const ParticleFloatArray (&a)[3], size_t i)
{
    return Vector3f(a[0][i], a[1][i], a[2][i]);
}

void StoreVector(ParticleFloatArray (&a)[3], size_t i, const Vector3f& v)
{
    a[0][i] = v.x;
    a[1][i] = v.y;
    a[2][i] = v.z;
}

// The plane through the transform's position facing along its up axis; distance scaled with the
// normal so the plane stays the same when the normal needed normalising.
CollisionPlane MakePlane(const Vector3f& up, const Vector3f& origin, int32_t instanceID)
{
    float inverseLength = 0.0f;
    const Vector3f n = NormalizeStable(up, &inverseLength);
    CollisionPlane plane;
    plane.distance = -Dot(up, origin) * inverseLength;
    plane.normal = n;
    plane.instanceID = instanceID;
    return plane;
}

// An orthonormal frame of worldToLocal's columns, for normals.
Vector3f NormalToSpace(const Vector3f& n, const Matrix4x4f& worldToLocal)
{
    Vector3f a = worldToLocal.GetAxis(0), b = worldToLocal.GetAxis(1);
    const float la = Magnitude(a);
    Vector3f bb = b - Dot(a / (la > 1e-30f ? la : 1.0f), b) * (a / (la > 1e-30f ? la : 1.0f));
    const float lb = Magnitude(bb);
    // With a collapsed column no frame can be built; the unit axes then return n unchanged.
    if (la <= 1e-30f || lb <= 1e-30f)
    {
        a = Vector3f(1.0f, 0.0f, 0.0f);
        bb = Vector3f(0.0f, 1.0f, 0.0f);
    }
    else
    {
        a = a / la;
        bb = bb / lb;
    }
    const Vector3f c = Cross(a, bb);
    return a * n.x + bb * n.y + c * n.z;
}

// Stack arrays for small hit counts, temporary memory otherwise.
class HitFactors
{
  public:
    // Up to and including 512 hits the stack arrays serve. Beyond that one block holds the three
    // arrays one after another, count floats apart. A count that is a multiple of four, as
    // ApplyHits passes, keeps each of them on a 16-byte boundary.
    explicit HitFactors(size_t count) : m_Count(count)
    {
        if (count > kHitFactorStackFloats)
            m_Heap = static_cast<float*>(TARVO_MALLOC_ALIGNED(kMemTempAlloc, count * 3 * sizeof(float), 16));
    }
    ~HitFactors()
    {
        if (m_Heap != nullptr)
            TARVO_FREE(kMemTempAlloc, m_Heap);
    }
    // The destructor frees m_Heap, so a copy would free it a second time.
    HitFactors(const HitFactors&) = delete;
    HitFactors& operator=(const HitFactors&) = delete;
    float* Keep() { return m_Heap != nullptr ? m_Heap : m_Stack[0]; }
    float* Loss() { return m_Heap != nullptr ? m_Heap + m_Count : m_Stack[1]; }
    float* Damp() { return m_Heap != nullptr ? m_Heap + 2 * m_Count : m_Stack[2]; }

  private:
    size_t m_Count;
    float* m_Heap = nullptr;
    alignas(16) float m_Stack[3][kHitFactorStackFloats];
};
} // namespace

// What one Update works out for its helpers. The pointers are borrowed and the matrices point into
// the playback state. A null cache means that world collision queries each particle from first on;
// with a cache only a window of them is queried and the rest look up remembered surfaces.
struct CollisionModule::Parameters
{
    // The speeds are squared, so ApplyHits compares them with a squared length and needs no root.
    float minKillSpeed2 = 0.0f, maxKillSpeed2 = 0.0f, radiusFactor = 0.0f;
    ParticleCollisionCache* cache = nullptr;
    IRaycast* raycast = nullptr;
    IPhysics2D* physics2D = nullptr;
    int64_t budget = 0;
    size_t windowStart = 0;
    float voxelSize = 0.5f;
    bool includeDynamic = true;
    bool inWorld = true;
    const Matrix4x4f* localToWorld = nullptr;
    const Matrix4x4f* worldToLocal = nullptr;
};

CollisionModule::CollisionModule() : ParticleSystemModule(false)
{
    Reset();
}

CollisionModule::CollisionModule(const CollisionModule& other) : ParticleSystemModule(other)
{
    CopySettings(other);
}

CollisionModule& CollisionModule::operator=(const CollisionModule& other)
{
    if (this != &other)
    {
        ParticleSystemModule::operator=(other);
        CopySettings(other);
    }
    return *this;
}

// m_Cache is left out because each module frees its own; a shared pointer would be freed twice. An
// assigned module therefore keeps the cache it had. A new setting has to be added here, as both
// copy operations rely on this list.
void CollisionModule::CopySettings(const CollisionModule& o)
{
    type = o.type;
    collisionMode = o.collisionMode;
    m_Dampen = o.m_Dampen;
    m_Bounce = o.m_Bounce;
    m_EnergyLossOnCollision = o.m_EnergyLossOnCollision;
    minKillSpeed = o.minKillSpeed;
    maxKillSpeed = o.maxKillSpeed;
    radiusScale = o.radiusScale;
    collidesWithDynamic = o.collidesWithDynamic;
    interiorCollisions = o.interiorCollisions;
    maxCollisionShapes = o.maxCollisionShapes;
    collidesWith = o.collidesWith;
    quality = o.quality;
    voxelSize = o.voxelSize;
    collisionMessages = o.collisionMessages;
    for (int i = 0; i < kMaxPlanes; ++i)
        planes[i] = o.planes[i];
    random = o.random;
}

CollisionModule::~CollisionModule()
{
    if (m_Cache != nullptr)
    {
        // The cache was built by placement new in PrepareUpdate, so its destructor is called by
        // hand before the memory goes back under the same label.
        m_Cache->~ParticleCollisionCache();
        TARVO_FREE(kMemParticles, m_Cache);
    }
}

// The defaults describe a perfect bounce: no dampening, full bounce, no loss of lifetime. The
// cache and the random generator are left as they are.
void CollisionModule::Reset()
{
    enabled = false;
    type = static_cast<int32_t>(CollisionType::Planes);
    collisionMode = static_cast<int32_t>(CollisionMode::Collision3D);
    m_Dampen.Reset(MinMaxCurveMode::Constant, 0.0f);
    m_Bounce.Reset(MinMaxCurveMode::Constant, 1.0f);
    m_EnergyLossOnCollision.Reset(MinMaxCurveMode::Constant, 0.0f);
    minKillSpeed = 0.0f;
    maxKillSpeed = 10000.0f;
    radiusScale = 1.0f;
    collidesWithDynamic = true;
    interiorCollisions = true;
    maxCollisionShapes = 256;
    collidesWith.m_Bits = 0xFFFFFFFFu;
    quality = static_cast<int32_t>(CollisionQuality::High);
    voxelSize = 0.5f;
    collisionMessages = false;
    for (PPtr<Transform>& plane : planes)
        plane = PPtr<Transform>();
}

void CollisionModule::Validate()
{
    const auto clampScalar = [](MinMaxCurve& c, float high)
    {
        c.scalar = c.scalar >= 0.0f ? std::fmin(c.scalar, high) : 0.0f; // NaN 0
        c.Rebuild();
    };
    clampScalar(m_Dampen, 1.0f);
    clampScalar(m_Bounce, 2.0f);
    clampScalar(m_EnergyLossOnCollision, 1.0f);
    // maxKillSpeed is corrected first because it then bounds minKillSpeed: min 5 with max -1
    // becomes max 0 and min 0.
    maxKillSpeed = maxKillSpeed >= 0.0f ? maxKillSpeed : 0.0f;
    minKillSpeed = std::fmin(minKillSpeed, maxKillSpeed);
    radiusScale = radiusScale >= 0.01f ? radiusScale : 0.01f;
    maxCollisionShapes = std::max(maxCollisionShapes, 0);
    voxelSize = ParticleCollisionCache::SafeVoxelSize(voxelSize);
}

void CollisionModule::PrepareUpdate(dynamic_array<CollisionPlane>& out)
{
    out.resize_uninitialized(0);
    // The same condition by which Update decides to use the cache, so the two must change
    // together. Once created, the cache stays until the module is destroyed, even if type or
    // quality changes.
    if (m_Cache == nullptr && type == static_cast<int32_t>(CollisionType::World) && quality >= 1)
    {
        void* memory = TARVO_MALLOC_ALIGNED(kMemParticles, sizeof(ParticleCollisionCache), 16);
        m_Cache = new (memory) ParticleCollisionCache;
    }
    if (type != static_cast<int32_t>(CollisionType::Planes))
        return;
    for (const PPtr<Transform>& reference : planes)
    {
        Transform* transform = reference.Dereference();
        // Empty references leave no gap, so an index into out need not match the slot in planes.
        if (transform == nullptr)
            continue;
        // Only the rotation enters the normal; the transform's scale plays no part.
        const Vector3f up = RotateVectorByQuat(transform->GetRotation(), Vector3f(0.0f, 1.0f, 0.0f));
        out.push_back(MakePlane(up, transform->GetPosition(), transform->GetInstanceID()));
    }
}

void CollisionModule::TransformPlanesToSimulationSpace(const CollisionPlane* planeList, size_t count,
                                                       const Matrix4x4f& worldToLocal, CollisionPlane* out)
{
    for (size_t i = 0; i < count; ++i)
    {
        const CollisionPlane& plane = planeList[i];
        Vector3f n = worldToLocal.MultiplyVector3(plane.normal);
        // For a unit normal, normal * -distance is the point of the plane closest to the origin:
        // normal (0, 1, 0) with distance -3 gives (0, 3, 0). Carrying this point over lets
        // MakePlane derive the new distance.
        const Vector3f point = worldToLocal.MultiplyPoint3(plane.normal * -plane.distance);
        const float length = Magnitude(n);
        n = length > 0.00001f ? n / length : Vector3f(0.0f, 0.0f, 1.0f);
        out[i] = MakePlane(n, point, plane.instanceID);
    }
}

// Answers how many particles may be queried this frame. At Low quality one call in
// kLowQualityFrameInterval gets the share and the others get 0; at other qualities each call gets
// it. countdown and cachedQuality belong to the caller and must survive between calls. A negative
// share counts as 0.
int32_t CollisionModule::FrameRaycastBudget(int32_t q, int32_t share, int32_t& countdown, int32_t& cachedQuality)
{
    if (q != cachedQuality)
    {
        cachedQuality = q;
        countdown = kLowQualityFrameInterval - 1;
        // The frame of the change queries at once.
        if (q == static_cast<int32_t>(CollisionQuality::Low))
            return std::max(share, 0);
    }
    if (q != static_cast<int32_t>(CollisionQuality::Low))
        return std::max(share, 0);
    // For an interval of N the countdown starts at N - 1, so N - 1 calls return 0 and the next one
    // queries and starts over.
    if (countdown > 0)
    {
        --countdown;
        return 0;
    }
    countdown = kLowQualityFrameInterval - 1;
    return std::max(share, 0);
}

void CollisionModule::Update(ParticleUpdateJobData& d, ParticleArrays& p, size_t first, float deltaTime)
{
    const size_t count = p.Count();
    if (first >= count)
        return;
    p.SetCollisionEventsEnabled(collisionMessages);

    ParticlePlaybackState& st = *d.state;
    Parameters params;
    params.minKillSpeed2 = minKillSpeed * minKillSpeed;
    params.maxKillSpeed2 = maxKillSpeed * maxKillSpeed;
    params.radiusFactor = radiusScale * 0.5f;
    const bool world = type == static_cast<int32_t>(CollisionType::World);
    params.cache = world && quality >= 1 ? m_Cache : nullptr;
    // Either getter may leave its pointer null; with both null no hits are gathered and the update
    // ends early.
    if (world && collisionMode == static_cast<int32_t>(CollisionMode::Collision3D))
        params.raycast = GetRaycastInterface();
    else if (world && collisionMode == static_cast<int32_t>(CollisionMode::Collision2D))
        params.physics2D = GetPhysics2DModule();
    params.budget = st.raycastBudgetRounded;
    params.voxelSize = ParticleCollisionCache::SafeVoxelSize(voxelSize);
    // Resumes where the last window ended. A position at or past the count, as after a finished
    // round or when particles have died, starts again at first.
    params.windowStart = st.nextRaycastParticle < count ? std::max(st.nextRaycastParticle, first) : first;
    // Dynamic colliders are asked for only at quality 0 or below, where no cache is in use.
    params.includeDynamic = quality <= 0 && collidesWithDynamic;
    params.inWorld = SimulatesInWorld(*d.settings);
    params.localToWorld = &st.localToWorld;
    params.worldToLocal = &st.worldToLocal;

    dynamic_array<ParticleCollisionHit> hits(kMemTempAlloc);
    hits.reserve(std::min<size_t>(count - first, 32));
    if (!world)
    {
        // The planes in the simulation space, for this call only.
        CollisionPlane local[kMaxPlanes];
        // The copy is capped at the size of local, whatever length the job's list has.
        const size_t planeCount = std::min<size_t>(d.collisionPlanes.size(), kMaxPlanes);
        if (params.inWorld)
            std::copy_n(d.collisionPlanes.data(), planeCount, local);
        else
            TransformPlanesToSimulationSpace(d.collisionPlanes.data(), planeCount, st.worldToLocal, local);
        CollidePlanes(local, planeCount, p, first, hits);
    }
    else if (params.raycast != nullptr || params.physics2D != nullptr)
        CollideWorld(d, params, p, first, deltaTime, hits);

    if (hits.empty())
        return;
    ApplyHits(d, params, p, hits, deltaTime);
    // Sorting places the events of one receiver next to each other. The sort is not stable, so
    // their order within a receiver is not kept.
    if (p.collisionEventsEnabled)
        std::sort(p.collisionEvents.begin(), p.collisionEvents.end(),
                  [](const ParticleCollisionEvent& a, const ParticleCollisionEvent& b)
                  { return a.instanceID < b.instanceID; });
}

// Tests the spheres around the particles against the planes. A particle gets at most one hit, from
// the first plane in list order that it touches, which need not be the deepest.
void CollisionModule::CollidePlanes(const CollisionPlane* planeList, size_t planeCount, const ParticleArrays& p,
                                    size_t first, dynamic_array<ParticleCollisionHit>& hits) const
{
    const size_t count = p.Count();
    const float radiusFactor = radiusScale * 0.5f;
    // Raw pointers: the hit array's growth would otherwise make the compiler reload every array.
    const float *const px = p.position[0].data(), *const py = p.position[1].data(), *const pz = p.position[2].data();
    const float *const vx = p.velocity[0].data(), *const vy = p.velocity[1].data(), *const vz = p.velocity[2].data();
    const float *const ax = p.animatedVelocity[0].data(), *const ay = p.animatedVelocity[1].data(),
                       *const az = p.animatedVelocity[2].data();
    const float* const sx = p.size[0].data();
    const bool size3D = p.has3DSize;
    for (size_t i = first; i < count; ++i)
    {
        const Vector3f position(px[i], py[i], pz[i]);
        const Vector3f v(vx[i] + ax[i], vy[i] + ay[i], vz[i] + az[i]);
        const float r = (size3D ? CollisionSizeOf(p, i) : sx[i]) * radiusFactor;
        for (size_t k = 0; k < planeCount; ++k)
        {
            const CollisionPlane& plane = planeList[k];
            const float distance = Dot(plane.normal, position) + plane.distance;
            if (distance > r)
                continue;
            // Motion parallel to the plane has no moment of contact, and the division below would
            // be by zero.
            const float approach = Dot(plane.normal, v);
            if (approach == 0.0f)
                continue;
            // The time, relative to now, at which the centre lies exactly r from the plane.
            // Distance 0.2, r = 0.5 and approach -2 give t = -0.15, so contact was 0.15 s ago and
            // hit.point is the centre at that moment, not a point on the plane.
            const float t = (r - distance) / approach;
            ParticleCollisionHit hit;
            hit.particleIndex = static_cast<int32_t>(i);
            hit.position = position;
            hit.direction = v;
            hit.normal = plane.normal;
            hit.point = position + v * t;
            hit.colliderInstanceID = plane.instanceID;
            hit.receiverInstanceID = plane.instanceID;
            hits.push_back(hit);
            break;
        }
    }
}

// Queries the physics interface for a range of particles and, with a cache, serves the others from
// remembered surfaces. Without a cache the range is first..count and the budget does not limit it.
void CollisionModule::CollideWorld(ParticleUpdateJobData& d, const Parameters& params, const ParticleArrays& p,
                                   size_t first, float deltaTime, dynamic_array<ParticleCollisionHit>& hits)
{
    ParticlePlaybackState& st = *d.state;
    const size_t count = p.Count();
    size_t from = first, to = count;
    const int64_t budget = std::max<int64_t>(params.budget, 0);
    if (params.cache != nullptr)
    {
        from = params.windowStart;
        // The sum is formed in 64 bits and held to count. A budget of 0 gives an empty window, and
        // the particles then depend on the cache alone.
        to = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), static_cast<int64_t>(from) + budget));
        to = std::max(to, from);
    }
    // With 100 particles, first = 0 and a budget of 32 each time, the windows start at 0, 32, 64
    // and 96. The last sets 128, which Update finds past the count and turns back into 0.
    st.nextRaycastParticle = params.windowStart + static_cast<size_t>(budget);
    const int64_t left = budget - static_cast<int64_t>(to - from);
    // What the window did not use stays in the state, rounded up to whole groups of four: 32 less
    // 6 queried is 26, kept as 28.
    st.raycastBudgetRounded = left > 0 ? (left + 3) / 4 * 4 : 0;

    if (from < to)
    {
        // Groups start at a multiple of four from `from`; padding lanes copy lane 0.
        const size_t queried = to - from;
        const size_t blockCount = (queried + 3) / 4;
        dynamic_array<ParticleSegmentBlock, 16> blocks(kMemTempAlloc);
        blocks.resize_uninitialized(blockCount);
        const float probe = std::max(params.voxelSize, 4.0f * params.voxelSize);
        for (size_t b = 0; b < blockCount; ++b)
        {
            ParticleSegmentBlock& block = blocks[b];
            for (int k = 0; k < 4; ++k)
            {
                const size_t i = from + b * 4 + static_cast<size_t>(k);
                const size_t source = i < to ? i : from + b * 4;
                const Vector3f position = LoadVector(p.position, source);
                const Vector3f motion =
                    (LoadVector(p.velocity, source) + LoadVector(p.animatedVelocity, source)) * deltaTime;
                Vector3f start = position - motion;
                Vector3f end = position;
                // With a cache the segment reaches four voxel sizes along the motion instead of
                // one step, so surfaces ahead are remembered before the particle gets there.
                // ApplyHits later rejects those this step does not cross. A particle almost at
                // rest gets a segment of no length.
                if (params.cache != nullptr)
                {
                    const Vector3f along = position - start;
                    const float length2 = SqrMagnitude(along);
                    end = start + (length2 > 0.00001f ? along / std::sqrt(length2) : Vector3f(0, 0, 0)) * probe;
                }
                if (!params.inWorld)
                {
                    start = params.localToWorld->MultiplyPoint3(start);
                    end = params.localToWorld->MultiplyPoint3(end);
                }
                block.startX[k] = start.x;
                block.startY[k] = start.y;
                block.startZ[k] = start.z;
                block.endX[k] = end.x;
                block.endY[k] = end.y;
                block.endZ[k] = end.z;
                block.radius[k] = CollisionSizeOf(p, source) * params.radiusFactor;
                // Padding lanes carry count, an index no particle has; ApplyHits skips hits with
                // such an index.
                block.index[k] = i < to ? static_cast<int32_t>(i) : static_cast<int32_t>(count);
            }
        }
        const size_t before = hits.size();
        if (params.raycast != nullptr)
            params.raycast->CollideParticleSegments(blocks.data(), blockCount, static_cast<int32_t>(to), hits,
                                                    static_cast<int32_t>(collidesWith.m_Bits), kQueryTriggerUseGlobal,
                                                    maxCollisionShapes, params.includeDynamic, interiorCollisions);
        else if (params.physics2D != nullptr)
        {
            ParticleCollision2DArgs query;
            query.blocks = blocks.data();
            query.blockCount = blockCount;
            query.particleCount = static_cast<int32_t>(to);
            query.layerMask = static_cast<int32_t>(collidesWith.m_Bits);
            query.maxColliders = maxCollisionShapes;
            query.hits = &hits;
            params.physics2D->IntersectParticles(query);
        }
        // The queries ran in world space, so the point and normal of the new hits are carried back
        // for ApplyHits. Position and direction stay in world space, the space in which
        // CollideFromCache looks surfaces up.
        if (!params.inWorld)
            for (size_t h = before; h < hits.size(); ++h)
            {
                hits[h].point = params.worldToLocal->MultiplyPoint3(hits[h].point);
                hits[h].normal = NormalToSpace(hits[h].normal, *params.worldToLocal);
            }
    }
    if (params.cache == nullptr)
        return;
    // Hits are kept in world space (positions and directions) as the queries gave them.
    for (const ParticleCollisionHit& hit : hits)
        params.cache->Insert(hit.position, hit.direction, hit.normal, hit.point, hit.colliderInstanceID,
                             hit.receiverInstanceID, params.voxelSize);
    // Only particles outside the window look surfaces up; one that was queried without a hit stays
    // without.
    CollideFromCache(params, p, first, from, deltaTime, hits);
    CollideFromCache(params, p, to, count, deltaTime, hits);
}

void CollisionModule::CollideFromCache(const Parameters& params, const ParticleArrays& p, size_t from, size_t to,
                                       float deltaTime, dynamic_array<ParticleCollisionHit>& hits) const
{
    for (size_t i = from; i < to; ++i)
    {
        Vector3f position = LoadVector(p.position, i);
        // The step is traced backwards: position is where the particle is now and start where it
        // was before this step's motion.
        Vector3f start = position - (LoadVector(p.velocity, i) + LoadVector(p.animatedVelocity, i)) * deltaTime;
        if (!params.inWorld)
        {
            start = params.localToWorld->MultiplyPoint3(start);
            position = params.localToWorld->MultiplyPoint3(position);
        }
        ParticleCollisionHit hit;
        if (!params.cache->Lookup(start, position - start, hit.normal, hit.point, hit.colliderInstanceID,
                                  hit.receiverInstanceID, params.voxelSize))
            continue;
        hit.particleIndex = static_cast<int32_t>(i);
        hit.position = start;
        hit.direction = position - start;
        hits.push_back(hit);
    }
}

// Draws the factors of all hits first, then walks the hits from last to first and changes the
// particles.
void CollisionModule::ApplyHits(ParticleUpdateJobData& d, const Parameters& params, ParticleArrays& p,
                                const dynamic_array<ParticleCollisionHit>& hits, float deltaTime)
{
    const size_t m = hits.size();
    // Rounded up to whole groups for the four-lane stores: 5 hits use 8 floats per array.
    const size_t m4 = (m + 3) & ~static_cast<size_t>(3);
    HitFactors factors(m4);
    float* const keep = factors.Keep();
    float* const loss = factors.Loss();
    float* const damp = factors.Damp();
    // Three draws per group, in the order bounce, loss, dampen, whatever mode the curves have, so
    // the generator advances by the number of groups alone. The curves are read at time 0. keep is
    // 1 - bounce and damp is 1 - dampen.
    for (size_t g = 0; g < m4; g += 4)
    {
        float r[4];
        random.NextFloats(r);
        (float4(1.0f) - m_Bounce.Evaluate4(float4(0.0f), float4::Load(r))).Store(keep + g);
        random.NextFloats(r);
        m_EnergyLossOnCollision.Evaluate4(float4(0.0f), float4::Load(r)).Store(loss + g);
        random.NextFloats(r);
        (float4(1.0f) - m_Dampen.Evaluate4(float4(0.0f), float4::Load(r))).Store(damp + g);
    }

    const ParticlePlaybackState& st = *d.state;
    const size_t c0 = p.Count();
    float* const age = p.agePercent.data();
    for (size_t h = m; h-- > 0;)
    {
        const ParticleCollisionHit& hit = hits[h];
        const size_t i = static_cast<size_t>(hit.particleIndex);
        if (i >= p.Count())
            continue;
        // Read afresh for each hit, so a particle with two hits takes the second from the result
        // of the first.
        const Vector3f P = LoadVector(p.position, i);
        const Vector3f V = LoadVector(p.velocity, i);
        const Vector3f A = LoadVector(p.animatedVelocity, i);
        const Vector3f W = V + A;
        const Vector3f n = hit.normal;
        Vector3f Q = hit.point;
        if (params.cache != nullptr)
        {
            // A remembered surface counts only where this step's motion crosses it.
            const Vector3f D = W * deltaTime;
            const float k = Dot(n, D);
            // Motion along or away from the surface is no collision, and a tiny k would blow up
            // the division. The negated comparisons also reject NaN.
            if (!(k < 0.0f) || std::fabs(k) < 1.1920929e-7f)
                continue;
            // The fraction of the step at which the motion meets the plane. Normal (0, 1, 0),
            // surface at y = 0, P at -0.2 and D of -0.5: the start is at 0.3, t = -0.3 / -0.5 =
            // 0.6 and Q lands at y = 0.
            const float t = (Dot(n, Q) - Dot(n, P - D)) / k;
            if (!(t >= 0.0f && t <= 1.0f))
                continue;
            Q = (P - D) + D * t;
        }
        // The loss is a share of the whole lifetime: 0.25 adds 25 to the age percentage.
        age[i] += loss[h] * 100.0f;
        const float speed2 = SqrMagnitude(W);
        // The speed before the bounce decides, animated part included. A killed particle still
        // goes through the steps below, so its sub-emitters and event are not lost.
        if (age[i] > 100.0f || speed2 < params.minKillSpeed2 || speed2 > params.maxKillSpeed2)
            age[i] = kCollisionDeadAgePercent;

        // The way travelled beyond the contact is mirrored, damped, and its normal part scaled by
        // the bounce. Past the contact by (0.3, -0.2, 0), normal (0, 1, 0), damp 1 and bounce 0.5:
        // mirrored (0.3, 0.2, 0), less 0.5 * 0.2, gives (0.3, 0.1, 0).
        Vector3f R = P - Q;
        R = (R - 2.0f * Dot(R, n) * n) * damp[h];
        StoreVector(p.position, i, Q + R - keep[h] * Dot(R, n) * n);
        const Vector3f U = (W - 2.0f * Dot(W, n) * n) * damp[h];
        // The same steps on the whole motion. A is taken off because velocity stores only its own
        // part and A is added again whenever the motion is formed.
        StoreVector(p.velocity, i, U - keep[h] * Dot(U, n) * n - A);

        if (d.spawnSubEmitter != nullptr)
            for (uint32_t j = 0; j < d.collisionRecordCount; ++j)
            {
                EmissionState emission;
                emission.generator.Seed(st.emission.generator.x);
                // Collision records follow the birth records in one array: with 2 birth records, j
                // = 1 is record 3.
                d.spawnSubEmitter(d, emission, d.subEmitterRecords[d.birthRecordCount + j], p,
                                  SubEmitterType::Collision, j, i, 0.0001f, 0.0001f, 1.0f);
            }
        if (p.collisionEventsEnabled && hit.colliderInstanceID != 0)
        {
            // Events report world space, with the velocity from before the bounce.
            Vector3f point = Q, normal = n, velocity = W;
            if (!params.inWorld)
            {
                point = st.localToWorld.MultiplyPoint3(point);
                normal = st.localToWorld.MultiplyVector3(normal);
                velocity = st.localToWorld.MultiplyVector3(velocity);
            }
            ParticleCollisionEvent event;
            // values holds the point in 0..2, the normal in 3..5 and the velocity in 6..8.
            const Vector3f values[3] = {point, normal, velocity};
            for (int a = 0; a < 3; ++a)
            {
                event.values[a * 3] = values[a].x;
                event.values[a * 3 + 1] = values[a].y;
                event.values[a * 3 + 2] = values[a].z;
            }
            event.instanceID = hit.receiverInstanceID;
            event.colliderInstanceID = hit.colliderInstanceID;
            p.collisionEvents.push_back(event);
        }
    }
    // Particles a spawn added to this system meanwhile are dropped.
    if (p.Count() > c0)
        p.Resize(c0);
}
