#include "Runtime/ParticleSystem/ParticleArrays.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <cmath>

void ParticleBitSet::resize(size_t bits)
{
    m_Words.resize_initialized((bits + 31) / 32, 0u);
    // Bits past the old size may be set in a reused word: clear them before they count.
    for (size_t i = m_Bits; i < bits && (i & 31) != 0; ++i)
        set(i, false);
    m_Bits = bits;
}

void ParticleBitSet::clear_dealloc()
{
    m_Words.clear_dealloc();
    m_Bits = 0;
}

void ParticleTrails::Reserve(size_t slots, uint32_t pointsPerParticle)
{
    pointsPerParticle = std::max(pointsPerParticle, 1u);
    head.reserve(slots);
    start.reserve(slots);
    count.reserve(slots);
    if (slots <= slotCapacity && pointsPerParticle == maxPoints)
        return;
    slots = std::max(slots, slotCapacity);
    dynamic_array<ParticleTrailPoint, 16> moved(kMemParticles);
    moved.resize_uninitialized(slots * pointsPerParticle, true);
    for (size_t i = 0; i < head.size(); ++i)
    {
        const uint64_t kept = std::min<uint64_t>(count[i], pointsPerParticle);
        const uint64_t skipped = count[i] - kept; // the oldest points when the ring shrinks
        for (uint64_t k = 0; k < kept; ++k)
            moved[i * pointsPerParticle + k] = points[(start[i] + skipped + k) % maxPoints + i * maxPoints];
        start[i] = 0;
        count[i] = kept;
        head[i] = (kept + pointsPerParticle - 1) % pointsPerParticle;
    }
    points = std::move(moved);
    slotCapacity = slots;
    maxPoints = pointsPerParticle;
}

void ParticleTrails::Resize(size_t particleCount)
{
    if (particleCount > slotCapacity)
        Reserve(particleCount, maxPoints);
    head.resize_initialized(particleCount, maxPoints - 1);
    start.resize_initialized(particleCount, 0);
    count.resize_initialized(particleCount, 0);
}

void ParticleTrails::Clear()
{
    std::fill(head.begin(), head.end(), static_cast<uint64_t>(maxPoints - 1));
    std::fill(start.begin(), start.end(), 0);
    std::fill(count.begin(), count.end(), 0);
}

void ParticleTrails::CopyParticle(size_t destination, size_t source)
{
    if (destination == source)
        return;
    std::copy_n(points.data() + source * maxPoints, maxPoints, points.data() + destination * maxPoints);
    head[destination] = head[source];
    start[destination] = start[source];
    count[destination] = count[source];
}

void ParticleTrails::AddPoint(size_t slot, float x, float y, float z, float time, size_t slots)
{
    if (count[slot] >= maxPoints)
    {
        // Every ring doubles at once: grow only when that memory can be had (probed without
        // aborting), else, as at the cap, the oldest point goes.
        bool grown = false;
        if (maxPoints < kMaxPoints)
        {
            const size_t grownSlots = std::max(slots, slotCapacity);
            const uint32_t grownPoints = std::min<uint32_t>(maxPoints * 2, kMaxPoints);
            if (void* probe = TARVO_MALLOC_NULL(kMemParticles, grownSlots * grownPoints * sizeof(ParticleTrailPoint)))
            {
                TARVO_FREE(kMemParticles, probe);
                Reserve(grownSlots, grownPoints);
                grown = true;
            }
        }
        if (!grown)
        {
            start[slot] = (start[slot] + 1) % maxPoints;
            --count[slot];
        }
    }
    head[slot] = (head[slot] + 1) % maxPoints;
    ParticleTrailPoint& point = points[slot * maxPoints + head[slot]];
    point.values[0] = x;
    point.values[1] = y;
    point.values[2] = z;
    point.values[3] = time;
    ++count[slot];
}

template <typename F> void ParticleArrays::ForEachLiveArray(F&& f)
{
    for (int a = 0; a < 3; ++a)
    {
        f(position[a]);
        f(velocity[a]);
        f(animatedVelocity[a]);
        if (hasEmitterVelocity)
            f(emitterVelocity[a]);
        if (hasAxisOfRotation)
            f(axisOfRotation[a]);
    }
    f(rotation[2]);
    f(size[0]);
    if (has3DRotation)
    {
        f(rotation[0]);
        f(rotation[1]);
    }
    if (hasAngularVelocity)
    {
        f(angularVelocity[2]);
        if (has3DRotation)
        {
            f(angularVelocity[0]);
            f(angularVelocity[1]);
        }
    }
    if (has3DSize)
    {
        f(size[1]);
        f(size[2]);
    }
    f(agePercent);
    f(invStartLifetime);
    for (int i = 0; i < subEmitterAccumulatorCount; ++i)
        f(subEmitterAccumulators[i]);
}

void ParticleArrays::Reserve(size_t capacity)
{
    capacity = RoundCapacity(capacity);
    ForEachLiveArray([capacity](ParticleFloatArray& a) { a.reserve(capacity); });
    color.reserve(capacity);
    randomSeed.reserve(capacity);
    if (hasLightBits && lightBits.size() < capacity)
        lightBits.resize(capacity);
    if (hasTriggerInsideBits && triggerInsideBits.size() < capacity)
        triggerInsideBits.resize(capacity);
    if (hasTrails)
        trails.Reserve(capacity, std::max(trails.maxPoints, ParticleTrails::kMinAutomaticPoints));
    for (int s = 0; s < kCustomDataStreams; ++s)
        if (hasCustomData[s])
            for (ParticleFloatArray& a : customData[s])
                a.reserve(capacity);
}

bool ParticleArrays::TryReserve(size_t capacity)
{
    capacity = RoundCapacity(capacity);
    if (capacity <= Capacity())
        return true;
    // Every array of a particle, the optional ones included, at once: 40 words is more than all
    // of them together without trails.
    constexpr size_t kProbeBytesPerParticle = 40 * sizeof(float);
    size_t bytes = capacity * kProbeBytesPerParticle;
    if (hasTrails)
        bytes +=
            capacity * std::max(trails.maxPoints, ParticleTrails::kMinAutomaticPoints) * sizeof(ParticleTrailPoint);
    void* probe = TARVO_MALLOC_NULL(kMemParticles, bytes);
    if (probe == nullptr)
        return false;
    TARVO_FREE(kMemParticles, probe);
    Reserve(capacity);
    return true;
}

void ParticleArrays::Resize(size_t count)
{
    if (count > Capacity())
        Reserve(count);
    ForEachLiveArray([count](ParticleFloatArray& a) { a.resize_uninitialized(count); });
    color.resize_uninitialized(count);
    randomSeed.resize_uninitialized(count);
    if (hasLightBits && lightBits.size() < count)
        lightBits.resize(count);
    if (hasTriggerInsideBits && triggerInsideBits.size() < count)
        triggerInsideBits.resize(count);
    if (hasTrails)
        trails.Resize(count);
    for (int s = 0; s < kCustomDataStreams; ++s)
        if (hasCustomData[s])
            for (ParticleFloatArray& a : customData[s])
                a.resize_initialized(count, 0.0f);
}

void ParticleArrays::CopyParticle(size_t destination, size_t source)
{
    ForEachLiveArray([destination, source](ParticleFloatArray& a) { a[destination] = a[source]; });
    color[destination] = color[source];
    randomSeed[destination] = randomSeed[source];
    if (hasLightBits)
        lightBits.set(destination, lightBits.test(source));
    if (hasTrails)
        trails.CopyParticle(destination, source);
    for (int s = 0; s < kCustomDataStreams; ++s)
        if (hasCustomData[s])
            for (ParticleFloatArray& a : customData[s])
                a[destination] = a[source];
}

void ParticleArrays::SizeLike(ParticleFloatArray& array, float fill)
{
    array.reserve(Capacity());
    array.resize_initialized(Count(), fill);
}

void ParticleArrays::EnableAxisOfRotation()
{
    if (hasAxisOfRotation)
        return;
    const float up[3] = {0.0f, 1.0f, 0.0f};
    for (int a = 0; a < 3; ++a)
    {
        axisOfRotation[a].clear();
        SizeLike(axisOfRotation[a], up[a]);
    }
    hasAxisOfRotation = true;
}

void ParticleArrays::EnableAngularVelocity()
{
    if (hasAngularVelocity)
        return;
    for (int a = has3DRotation ? 0 : 2; a < 3; ++a)
    {
        angularVelocity[a].clear();
        SizeLike(angularVelocity[a], 0.0f);
    }
    hasAngularVelocity = true;
}

void ParticleArrays::Enable3DRotation()
{
    if (has3DRotation)
        return;
    for (int a = 0; a < 2; ++a)
    {
        rotation[a].clear();
        SizeLike(rotation[a], 0.0f);
        if (hasAngularVelocity)
        {
            angularVelocity[a].clear();
            SizeLike(angularVelocity[a], 0.0f);
        }
    }
    has3DRotation = true;
}

void ParticleArrays::Enable3DSize()
{
    if (has3DSize)
        return;
    for (int a = 1; a < 3; ++a)
    {
        size[a].reserve(Capacity());
        size[a].assign(size[0].begin(), size[0].end());
    }
    has3DSize = true;
}

void ParticleArrays::EnableEmitterVelocity()
{
    if (hasEmitterVelocity)
        return;
    for (ParticleFloatArray& a : emitterVelocity)
    {
        a.clear();
        SizeLike(a, 0.0f);
    }
    hasEmitterVelocity = true;
}

void ParticleArrays::EnableLightBits()
{
    if (hasLightBits)
        return;
    lightBits.resize(std::max(Capacity(), Count()));
    hasLightBits = true;
}

void ParticleArrays::EnableTrails()
{
    if (hasTrails)
        return;
    trails.Reserve(std::max(Capacity(), Count()), std::max(trails.maxPoints, ParticleTrails::kMinAutomaticPoints));
    trails.Resize(Count());
    hasTrails = true;
}

void ParticleArrays::EnableCustomData(int stream)
{
    if (stream < 0 || stream >= kCustomDataStreams || hasCustomData[stream])
        return;
    for (ParticleFloatArray& a : customData[stream])
    {
        a.clear();
        SizeLike(a, 0.0f);
    }
    hasCustomData[stream] = true;
}

void ParticleArrays::SetSubEmitterAccumulatorCount(int32_t n)
{
    n = std::min(std::max(n, 0), 2);
    for (int32_t i = subEmitterAccumulatorCount; i < n; ++i)
    {
        subEmitterAccumulators[i].clear();
        SizeLike(subEmitterAccumulators[i], 0.0f);
    }
    subEmitterAccumulatorCount = n;
}

void ParticleArrays::SetTriggerInsideBits(bool on)
{
    if (on)
        triggerInsideBits.resize(Count());
    else
        triggerInsideBits.clear_dealloc();
    hasTriggerInsideBits = on;
}

void ParticleArrays::SetCollisionEventsEnabled(bool on)
{
    if (collisionEventsEnabled == on)
        return;
    collisionEventsEnabled = on;
    if (!on)
        collisionEvents.resize_uninitialized(0);
}

void ParticleArrays::ToScriptParticles(ScriptParticle* destination, size_t count, size_t first) const
{
    for (size_t n = 0; n < count; ++n)
    {
        const size_t i = first + n;
        ScriptParticle& p = destination[n];
        p.position = Vector3f(position[0][i], position[1][i], position[2][i]);
        p.velocity = Vector3f(velocity[0][i], velocity[1][i], velocity[2][i]);
        p.animatedVelocity = Vector3f(animatedVelocity[0][i], animatedVelocity[1][i], animatedVelocity[2][i]);
        p.emitterVelocity = hasEmitterVelocity
                                ? Vector3f(emitterVelocity[0][i], emitterVelocity[1][i], emitterVelocity[2][i])
                                : Vector3f(0.0f, 0.0f, 0.0f);
        p.axisOfRotation = hasAxisOfRotation
                               ? Vector3f(axisOfRotation[0][i], axisOfRotation[1][i], axisOfRotation[2][i])
                               : Vector3f(0.0f, 1.0f, 0.0f);
        p.rotation = has3DRotation ? Vector3f(rotation[0][i], rotation[1][i], rotation[2][i])
                                   : Vector3f(0.0f, 0.0f, rotation[2][i]);
        p.angularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
        if (hasAngularVelocity)
        {
            p.angularVelocity.z = angularVelocity[2][i];
            if (has3DRotation)
            {
                p.angularVelocity.x = angularVelocity[0][i];
                p.angularVelocity.y = angularVelocity[1][i];
            }
        }
        p.startSize =
            has3DSize ? Vector3f(size[0][i], size[1][i], size[2][i]) : Vector3f(size[0][i], size[0][i], size[0][i]);
        p.color = color[i];
        p.randomSeed = randomSeed[i];
        p.remainingLifetime = (1.0f - agePercent[i] * 0.01f) / invStartLifetime[i];
        p.startLifetime = 1.0f / invStartLifetime[i];
        for (int k = 0; k < 2; ++k)
            p.subEmitterAccumulators[k] = k < subEmitterAccumulatorCount ? subEmitterAccumulators[k][i] : 0.0f;
    }
}

void ParticleArrays::FromScriptParticles(const ScriptParticle* source, size_t count, size_t first)
{
    for (size_t n = 0; n < count; ++n)
    {
        const size_t i = first + n;
        const ScriptParticle& p = source[n];
        const float* vectors[3] = {&p.position.x, &p.velocity.x, &p.animatedVelocity.x};
        for (int a = 0; a < 3; ++a)
        {
            position[a][i] = vectors[0][a];
            velocity[a][i] = vectors[1][a];
            animatedVelocity[a][i] = vectors[2][a];
            if (hasEmitterVelocity)
                emitterVelocity[a][i] = (&p.emitterVelocity.x)[a];
            if (hasAxisOfRotation)
                axisOfRotation[a][i] = (&p.axisOfRotation.x)[a];
        }
        rotation[2][i] = p.rotation.z;
        if (has3DRotation)
        {
            rotation[0][i] = p.rotation.x;
            rotation[1][i] = p.rotation.y;
        }
        if (hasAngularVelocity)
        {
            angularVelocity[2][i] = p.angularVelocity.z;
            if (has3DRotation)
            {
                angularVelocity[0][i] = p.angularVelocity.x;
                angularVelocity[1][i] = p.angularVelocity.y;
            }
        }
        size[0][i] = p.startSize.x;
        if (has3DSize)
        {
            size[1][i] = p.startSize.y;
            size[2][i] = p.startSize.z;
        }
        color[i] = p.color;
        randomSeed[i] = p.randomSeed;
        const float start = p.startLifetime;
        agePercent[i] = (start == 0.0f || std::isinf(start)) ? 0.0f : (start - p.remainingLifetime) / start * 100.0f;
        invStartLifetime[i] = 1.0f / start;
        for (int k = 0; k < subEmitterAccumulatorCount; ++k)
            subEmitterAccumulators[k][i] = p.subEmitterAccumulators[k];
        if (hasTriggerInsideBits && i < triggerInsideBits.size())
            triggerInsideBits.set(i, false);
    }
}
