#pragma once
// Particles of the collision module against the 2D world: the fixtures near the particles come
// from the world's proxy query, then each particle's swept circle finds the earliest fixture it
// touches (time of impact), the solver's own contact code gives the normal, and a particle ending
// inside is pushed out by at most the maximum linear correction. Particle jobs run it
// concurrently: it only reads the world, the settings and transforms, and allocates from its own
// block allocator per call.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Modules/ParticleQueryTypes.h"
#include "Runtime/Physics2D/Solver/Common/SolverMath.h"
#include "Runtime/Physics2D/Solver/Dynamics/WorldCallbacks.h"

#include <cstddef>
#include <cstdint>

class b2Fixture;

class ParticleIntersectQuery2D : public b2QueryProxyCallback
{
  public:
    struct ProxyEntry
    {
        b2AABB aabb;
        const b2Fixture* fixture;
        int32_t childIndex;
        // All ones in lane i when particle i of the record being tested may touch this proxy.
        int32_t laneMask[4];
    };

    ParticleIntersectQuery2D(int32_t layerMask, int32_t maxProxies, int64_t particleCount);

    // Every lane's old and new position padded by the largest radius (+0.00001); inverted with no
    // records. Lanes that are not finite take no part.
    void ComputeBounds(const ParticleSegmentBlock* blocks, size_t blockCount);
    // Gathers non-trigger fixtures (triggers only when the settings let queries hit them) of
    // colliders on the mask's layers, up to the maximum number of proxies.
    bool ReportProxy(b2FixtureProxy* proxy) override;
    // At most one event per colliding particle, appended in record and lane order.
    void CollideParticles(const ParticleSegmentBlock* blocks, size_t blockCount,
                          dynamic_array<ParticleCollisionHit>& events);

    b2AABB m_Bounds;
    int32_t m_LayerMask;
    int32_t m_MaxProxies;
    int64_t m_ParticleCount;
    dynamic_array<ProxyEntry> m_Proxies;
};
