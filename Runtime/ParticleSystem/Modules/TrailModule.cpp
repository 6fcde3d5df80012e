/*
 * Keeps a ring of past positions for each particle slot, from which trails are drawn. Update
 * advances trailClock, drops expired points from the old end of each ring and then may add the
 * current position, stamped with that clock. UpdateVertexCount works from the point counts that
 * Update leaves, so it has to run after it.
 */
#include "Runtime/ParticleSystem/Modules/TrailModule.h"

#include "Runtime/Core/Math/Random.h"
#include "Runtime/ParticleSystem/ParticleArrays.h"
#include "Runtime/ParticleSystem/ParticlePlaybackState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"

#include <algorithm>
#include <cmath>

TrailModule::TrailModule()
    : ParticleSystemModule(false), ratio(1.0f), minVertexDistance(0.2f), textureMode(0), worldSpace(false),
      dieWithParticles(true), sizeAffectsWidth(true), sizeAffectsLifetime(false), inheritParticleColor(true)
{
    lifetime.Reset(MinMaxCurveMode::Constant, 1.0f);
    widthOverTrail.Reset(MinMaxCurveMode::Constant, 1.0f);
}

void TrailModule::Validate()
{
    ratio = ratio >= 0.0f ? std::fmin(ratio, 1.0f) : 0.0f;
    lifetime.scalar = lifetime.scalar >= 0.0f ? std::fmin(lifetime.scalar, 1.0f) : 0.0f;
    lifetime.Rebuild();
    minVertexDistance = minVertexDistance >= 0.0f ? minVertexDistance : 0.0f;
    widthOverTrail.scalar = widthOverTrail.scalar >= 0.0f ? widthOverTrail.scalar : 0.0f;
    widthOverTrail.Rebuild();
    textureMode = static_cast<int32_t>(GetTextureMode());
}

TrailTextureMode TrailModule::GetTextureMode() const
{
    return textureMode >= 0 && textureMode <= 3 ? static_cast<TrailTextureMode>(textureMode)
                                                : TrailTextureMode::StretchByDistance;
}

void TrailModule::Update(const ParticleSystemSettings& settings, const ParticlePlaybackState& state, ParticleArrays& p,
                         size_t first, float deltaTime)
{
    ParticleTrails& trails = p.trails;
    // Points recorded before worldSpace changed are in the other space, so they are dropped before
    // any new one joins them. This happens even while trails are off.
    if (resetTrailsPending)
    {
        trails.Clear();
        resetTrailsPending = false;
    }
    trailClock += deltaTime;
    if (!p.hasTrails)
        return;
    const float minDistance2 = minVertexDistance * minVertexDistance;
    const bool recordWorld = worldSpace && settings.moveWithTransform != 1;
    const size_t count = std::min(p.Count(), trails.count.size());
    for (size_t i = first; i < count; ++i)
    {
        const uint32_t seed = p.randomSeed[i];
        const float age = p.agePercent[i];
        // Seeding from the particle's own seed repeats the same draw each step, so a random
        // lifetime does not jump between steps.
        float pointLifetime = lifetime.Evaluate(age * 0.01f, RandomGenerator(seed + kLifetimeRandomOffset).NextFloat());
        if (sizeAffectsLifetime)
        {
            float size = p.size[0][i];
            if (p.has3DSize)
                size = std::max(size, std::max(p.size[1][i], p.size[2][i]));
            pointLifetime *= size;
        }
        const uint64_t capacity = trails.maxPoints;
        ParticleTrailPoint* const ring = trails.points.data() + i * capacity;
        // The curve gives a fraction of the particle's lifetime: 0.5 with an inverse lifetime of
        // 0.25 is 2 seconds.
        const float lifeSeconds = pointLifetime / p.invStartLifetime[i];
        // Stamps grow from start to head, so the loop can stop at the first point still alive.
        while (trails.count[i] > 0 && trailClock > lifeSeconds + ring[trails.start[i]].values[3])
        {
            trails.start[i] = (trails.start[i] + 1) % capacity;
            --trails.count[i];
        }
        // Placed after expiry, so a particle that records nothing still loses its old points. The
        // separate test for 0 matters because a draw of exactly 0 would pass the comparison.
        if (ratio == 0.0f || ratio < RandomGenerator(seed + kRatioRandomOffset).NextFloat() || age >= 100.0f)
            continue;
        Vector3f position(p.position[0][i], p.position[1][i], p.position[2][i]);
        if (recordWorld)
            position = state.localToWorld.MultiplyPoint3(position);
        if (trails.count[i] != 0)
        {
            const float* newest = ring[trails.head[i]].values;
            const Vector3f delta(position.x - newest[0], position.y - newest[1], position.z - newest[2]);
            // Compared as squares: at a minimum of 0.2, a move of 0.1 gives 0.01 against 0.04 and
            // is skipped. Even with a minimum of 0, a particle at rest adds no point.
            if (!(Dot(delta, delta) > minDistance2))
                continue;
        }
        trails.AddPoint(i, position.x, position.y, position.z, trailClock, std::max(p.Count(), trails.slotCapacity));
    }
}

// Slots holding 3, 0 and 1 points give 10 + 0 + 6 = 16 vertices.
void TrailModule::UpdateVertexCount(const ParticleArrays& p)
{
    uint64_t vertices = 0;
    const size_t slots = std::min(p.Count(), p.trails.count.size());
    for (size_t i = 0; i < slots; ++i)
        if (p.trails.count[i] > 0)
            vertices += 2 * p.trails.count[i] + 4;
    trailVertexCount = vertices;
}
