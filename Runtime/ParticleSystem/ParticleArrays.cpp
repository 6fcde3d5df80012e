/*
 * Stores particles as one array per field component, with optional fields that take part only once
 * their flag is set. An Enable method fills its arrays with defaults for the particles that
 * already exist and then sets the flag; from then on Reserve, Resize and CopyParticle include the
 * field. Trails are rings of points laid end to end in one block, so changing the ring length
 * moves all of them. The script conversions copy between these arrays and ScriptParticle records,
 * translating between age percent with inverse lifetime and remaining with start lifetime.
 */
#include "Runtime/ParticleSystem/ParticleArrays.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void ParticleBitSet::resize(size_t bits)
{
    // Rounds up to whole words, so 33 bits take two. Added words start at zero, which leaves only
    // the tail of the old last word to clear: growing from 5 to 40 bits clears bits 5 to 31.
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

// Slot i owns the points from i * maxPoints up to the next slot's first, so a new ring length
// means copying every ring to a new place. Each ring is unrolled on the way, with its oldest kept
// point at index 0.
void ParticleTrails::Reserve(size_t slots, uint32_t pointsPerParticle)
{
    // At least one point, since the ring arithmetic takes remainders by this number.
    pointsPerParticle = std::max(pointsPerParticle, 1u);
    head.reserve(slots);
    start.reserve(slots);
    count.reserve(slots);
    if (slots <= slotCapacity && pointsPerParticle == maxPoints)
        return;
    // The slot capacity never shrinks here, even when only the ring length changes.
    slots = std::max(slots, slotCapacity);
    dynamic_array<ParticleTrailPoint, 16> moved(kMemParticles);
    moved.resize_uninitialized(slots * pointsPerParticle, true);
    for (size_t i = 0; i < head.size(); ++i)
    {
        // Shrinking a full ring of 4 with start 3 to length 2 keeps 2 and skips 2, so old indices
        // (3 + 2) % 4 = 1 and then 2, the newest two, are copied.
        const uint64_t kept = std::min<uint64_t>(count[i], pointsPerParticle);
        const uint64_t skipped = count[i] - kept; // the oldest points when the ring shrinks
        for (uint64_t k = 0; k < kept; ++k)
            moved[i * pointsPerParticle + k] = points[(start[i] + skipped + k) % maxPoints + i * maxPoints];
        start[i] = 0;
        count[i] = kept;
        // The index of the newest point. An empty ring gets the last index, so that the next
        // AddPoint steps round to 0.
        head[i] = (kept + pointsPerParticle - 1) % pointsPerParticle;
    }
    points = std::move(moved);
    // Updated only after the copy, which still needs the old ring length to find its source
    // points.
    slotCapacity = slots;
    maxPoints = pointsPerParticle;
}

void ParticleTrails::Resize(size_t particleCount)
{
    // Comes before the head values are set, because Reserve may raise a ring length of 0 to 1.
    if (particleCount > slotCapacity)
        Reserve(particleCount, maxPoints);
    // New slots start as empty rings; slots that already existed keep their points.
    head.resize_initialized(particleCount, maxPoints - 1);
    start.resize_initialized(particleCount, 0);
    count.resize_initialized(particleCount, 0);
}

void ParticleTrails::Clear()
{
    // The points themselves stay in memory, but a count of 0 makes them unreachable.
    std::fill(head.begin(), head.end(), static_cast<uint64_t>(maxPoints - 1));
    std::fill(start.begin(), start.end(), 0);
    std::fill(count.begin(), count.end(), 0);
}

void ParticleTrails::CopyParticle(size_t destination, size_t source)
{
    if (destination == source)
        return;
    // Copies the whole ring, used or not, so that head and start mean the same places in the
    // destination.
    std::copy_n(points.data() + source * maxPoints, maxPoints, points.data() + destination * maxPoints);
    head[destination] = head[source];
    start[destination] = start[source];
    count[destination] = count[source];
}

// Appends the newest point to one ring. A full ring first makes room, either by doubling the
// length of all rings or by dropping its own oldest point, so count never passes maxPoints.
void ParticleTrails::AddPoint(size_t slot, float x, float y, float z, float time, size_t slots)
{
    if (count[slot] >= maxPoints)
    {
        // Every ring doubles at once: grow only when that memory can be had (probed without
        // aborting), else, as at the cap, the oldest point goes.
        bool grown = false;
        if (maxPoints < kMaxPoints)
        {
            // The probe asks for the same number of points that Reserve will allocate, so slots
            // must cover at least the current capacity, as Reserve does.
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
            // In a full ring of 4 with start 1 and head 0, start moves to 2 and count to 3; head
            // then steps onto index 1, the place just given up.
            start[slot] = (start[slot] + 1) % maxPoints;
            --count[slot];
        }
    }
    // Read only now, since Reserve may have rewritten head and maxPoints and moved the points.
    head[slot] = (head[slot] + 1) % maxPoints;
    ParticleTrailPoint& point = points[slot * maxPoints + head[slot]];
    point.values[0] = x;
    point.values[1] = y;
    point.values[2] = z;
    point.values[3] = time;
    ++count[slot];
}

// Calls f on the float arrays currently in use, which keeps resizing, reserving and copying in
// step. A float field left out here would keep its old length after Resize. Colours, seeds, bit
// sets, trails and custom data are not covered, so the callers handle them on their own.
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
    // Rotation about z and the x size are always live: they stand for the whole rotation and the
    // uniform size while the 3D flags are off.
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
        // The x and y angular velocities need both flags, matching what EnableAngularVelocity and
        // Enable3DRotation fill.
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
    // Bit sets are resized rather than reserved, and only upwards, so their size can exceed the
    // particle count.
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

// Reserve for callers that can live with a refusal. It returns false when the probe allocation
// fails, and the arrays are then exactly as before.
bool ParticleArrays::TryReserve(size_t capacity)
{
    // Rounded before the comparison, so the test uses the same figure that Reserve will work with.
    capacity = RoundCapacity(capacity);
    if (capacity <= Capacity())
        return true;
    // Every array of a particle, the optional ones included, at once: 40 words is more than all
    // of them together without trails.
    constexpr size_t kProbeBytesPerParticle = 40 * sizeof(float);
    // For a capacity of 1000 without trails this is 1000 * 40 * 4 = 160000 bytes.
    size_t bytes = capacity * kProbeBytesPerParticle;
    if (hasTrails)
        bytes +=
            capacity * std::max(trails.maxPoints, ParticleTrails::kMinAutomaticPoints) * sizeof(ParticleTrailPoint);
    void* probe = TARVO_MALLOC_NULL(kMemParticles, bytes);
    if (probe == nullptr)
        return false;
    // Freed before Reserve runs, so that the probe and the real arrays need not fit in memory
    // together.
    TARVO_FREE(kMemParticles, probe);
    Reserve(capacity);
    return true;
}

// Sets the particle count. Added entries of the float fields, colours and seeds are uninitialised,
// so the caller must write them before they are read; added trails start empty and added custom
// data starts at 0.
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

// Overwrites the particle at destination and leaves the source in place. Both indices must be
// below the current count, and the count does not change.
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

// Brings an optional array to the shared capacity and count. The fill reaches only added elements,
// so callers clear the array first; otherwise values from an earlier use would survive.
void ParticleArrays::SizeLike(ParticleFloatArray& array, float fill)
{
    array.reserve(Capacity());
    array.resize_initialized(Count(), fill);
}

void ParticleArrays::EnableAxisOfRotation()
{
    if (hasAxisOfRotation)
        return;
    // The same axis ToScriptParticles reports while the field is off, so enabling it does not
    // change what scripts read.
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
    // Without 3D rotation only z is filled. Enable3DRotation adds x and y if it comes later, so
    // the two may be enabled in either order.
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
        // The other half of the arrangement with EnableAngularVelocity: if that ran first, its x
        // and y arrays are still to be filled.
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
        // Copying the x size keeps existing particles uniform: a size of 2 becomes (2, 2, 2).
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
    // Sized for the full capacity at once, as Reserve does, with all bits clear if the set was
    // empty.
    lightBits.resize(std::max(Capacity(), Count()));
    hasLightBits = true;
}

void ParticleArrays::EnableTrails()
{
    if (hasTrails)
        return;
    trails.Reserve(std::max(Capacity(), Count()), std::max(trails.maxPoints, ParticleTrails::kMinAutomaticPoints));
    // Gives the particles that already exist empty trails; they gather points only from here on.
    trails.Resize(Count());
    hasTrails = true;
}

void ParticleArrays::EnableCustomData(int stream)
{
    // An unknown stream is ignored, and a stream already on keeps its data.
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
    // Only newly added accumulators are reset. Lowering the count leaves the arrays alone but out
    // of use, so going from 2 to 1 and back to 2 restarts the second at 0.
    for (int32_t i = subEmitterAccumulatorCount; i < n; ++i)
    {
        subEmitterAccumulators[i].clear();
        SizeLike(subEmitterAccumulators[i], 0.0f);
    }
    subEmitterAccumulatorCount = n;
}

// Switching off releases the bits, so switching on again starts with every particle outside.
// Switching on while already on keeps the bits of the current particles.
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
    // Setting the same state again must not drop events already collected.
    if (collisionEventsEnabled == on)
        return;
    collisionEventsEnabled = on;
    if (!on)
        collisionEvents.resize_uninitialized(0);
}

namespace
{
// The lifetime forms of four particles at once: their divisions are most of a conversion's time,
// and four-wide divisions round exactly as one-wide ones do.
void StoredLifetimes4(const float* start, const float* remaining, float* agePercent, float* invStartLifetime)
{
#if defined(__SSE2__)
    // Unaligned loads, because the caller's first particle can be any index.
    const __m128 s = _mm_loadu_ps(start);
    const __m128 zero = _mm_setzero_ps();
    const __m128 infinite = _mm_set1_ps(INFINITY);
    // Removes the sign bit, so one comparison finds both infinities.
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), s);
    const __m128 none = _mm_or_ps(_mm_cmpeq_ps(s, zero), _mm_cmpeq_ps(magnitude, infinite));
    // A start of 5 with 2 remaining gives (5 - 2) / 5 * 100 = 60. A start of zero or infinity can
    // give NaN here, which the mask turns into age 0.
    const __m128 age = _mm_mul_ps(_mm_div_ps(_mm_sub_ps(s, _mm_loadu_ps(remaining)), s), _mm_set1_ps(100.0f));
    _mm_storeu_ps(agePercent, _mm_andnot_ps(none, age));
    // Not masked: a zero start stores infinity and an infinite start stores 0, and
    // ScriptLifetimes4 relies on both to restore the start.
    _mm_storeu_ps(invStartLifetime, _mm_div_ps(_mm_set1_ps(1.0f), s));
#else
    for (int k = 0; k < 4; ++k)
    {
        agePercent[k] =
            (start[k] == 0.0f || std::isinf(start[k])) ? 0.0f : (start[k] - remaining[k]) / start[k] * 100.0f;
        invStartLifetime[k] = 1.0f / start[k];
    }
#endif
}

// The reverse of StoredLifetimes4: age 60 with inverse 0.2 gives (1 - 0.6) / 0.2 = 2 remaining and
// 1 / 0.2 = 5 at the start. An inverse of 0 gives infinity for both, and an infinite inverse gives
// 0 for both.
void ScriptLifetimes4(const float* agePercent, const float* invStartLifetime, float* remaining, float* start)
{
#if defined(__SSE2__)
    const __m128 inv = _mm_loadu_ps(invStartLifetime);
    const __m128 left = _mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(_mm_loadu_ps(agePercent), _mm_set1_ps(0.01f)));
    _mm_storeu_ps(remaining, _mm_div_ps(left, inv));
    _mm_storeu_ps(start, _mm_div_ps(_mm_set1_ps(1.0f), inv));
#else
    for (int k = 0; k < 4; ++k)
    {
        remaining[k] = (1.0f - agePercent[k] * 0.01f) / invStartLifetime[k];
        start[k] = 1.0f / invStartLifetime[k];
    }
#endif
}
} // namespace

// Both conversions run over every particle of a frame that scripts touch: the arrays' pointers and
// the optional fields' flags are read once, so the loop keeps them in registers instead of reloading
// them after each store.
void ParticleArrays::ToScriptParticles(ScriptParticle* destination, size_t count, size_t first) const
{
    // Particle first + n goes to destination[n], so first + count must not exceed the particle
    // count. Pointers of optional fields are fetched even when the field is off, but are read only
    // behind its flag.
    const float *const px = position[0].data(), *const py = position[1].data(), *const pz = position[2].data();
    const float *const vx = velocity[0].data(), *const vy = velocity[1].data(), *const vz = velocity[2].data();
    const float *const ax = animatedVelocity[0].data(), *const ay = animatedVelocity[1].data(),
                       *const az = animatedVelocity[2].data();
    const float *const ex = emitterVelocity[0].data(), *const ey = emitterVelocity[1].data(),
                       *const ez = emitterVelocity[2].data();
    const float *const rx = axisOfRotation[0].data(), *const ry = axisOfRotation[1].data(),
                       *const rz = axisOfRotation[2].data();
    const float *const ox = rotation[0].data(), *const oy = rotation[1].data(), *const oz = rotation[2].data();
    const float *const wx = angularVelocity[0].data(), *const wy = angularVelocity[1].data(),
                       *const wz = angularVelocity[2].data();
    const float *const sx = size[0].data(), *const sy = size[1].data(), *const sz = size[2].data();
    const uint32_t* const colors = color.data();
    const uint32_t* const seeds = randomSeed.data();
    const float* const ages = agePercent.data();
    const float* const invLifetimes = invStartLifetime.data();
    const float* const accumulators0 = subEmitterAccumulatorCount > 0 ? subEmitterAccumulators[0].data() : nullptr;
    const float* const accumulators1 = subEmitterAccumulatorCount > 1 ? subEmitterAccumulators[1].data() : nullptr;
    const bool emitter = hasEmitterVelocity, axis = hasAxisOfRotation, rotation3D = has3DRotation,
               angular = hasAngularVelocity, size3D = has3DSize;
    // Fills everything but the two lifetimes, which the loops below add, four at a time where they
    // can.
    const auto convert = [&](size_t n) __attribute__((always_inline))
    {
        const size_t i = first + n;
        ScriptParticle& p = destination[n];
        p.position = Vector3f(px[i], py[i], pz[i]);
        p.velocity = Vector3f(vx[i], vy[i], vz[i]);
        p.animatedVelocity = Vector3f(ax[i], ay[i], az[i]);
        p.emitterVelocity = emitter ? Vector3f(ex[i], ey[i], ez[i]) : Vector3f(0.0f, 0.0f, 0.0f);
        p.axisOfRotation = axis ? Vector3f(rx[i], ry[i], rz[i]) : Vector3f(0.0f, 1.0f, 0.0f);
        p.rotation = rotation3D ? Vector3f(ox[i], oy[i], oz[i]) : Vector3f(0.0f, 0.0f, oz[i]);
        p.angularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
        if (angular)
        {
            p.angularVelocity.z = wz[i];
            if (rotation3D)
            {
                p.angularVelocity.x = wx[i];
                p.angularVelocity.y = wy[i];
            }
        }
        p.startSize = size3D ? Vector3f(sx[i], sy[i], sz[i]) : Vector3f(sx[i], sx[i], sx[i]);
        p.color = colors[i];
        p.randomSeed = seeds[i];
        p.subEmitterAccumulators[0] = accumulators0 != nullptr ? accumulators0[i] : 0.0f;
        p.subEmitterAccumulators[1] = accumulators1 != nullptr ? accumulators1[i] : 0.0f;
    };
    size_t n = 0;
    // Written as n + 4 <= count because count - 4 would wrap for fewer than four particles. A
    // count of 6 takes one group here and two single steps below.
    for (; n + 4 <= count; n += 4)
    {
        float remaining[4], start[4];
        ScriptLifetimes4(ages + first + n, invLifetimes + first + n, remaining, start);
        for (size_t k = 0; k < 4; ++k)
        {
            convert(n + k);
            destination[n + k].remainingLifetime = remaining[k];
            destination[n + k].startLifetime = start[k];
        }
    }
    for (; n < count; ++n)
    {
        convert(n);
        const size_t i = first + n;
        destination[n].remainingLifetime = (1.0f - ages[i] * 0.01f) / invLifetimes[i];
        destination[n].startLifetime = 1.0f / invLifetimes[i];
    }
}

// Writes through raw pointers, so the arrays must already hold first + count particles. Values for
// optional fields that are off are dropped, so a field scripts have set must be enabled before
// this call.
void ParticleArrays::FromScriptParticles(const ScriptParticle* source, size_t count, size_t first)
{
    float *const px = position[0].data(), *const py = position[1].data(), *const pz = position[2].data();
    float *const vx = velocity[0].data(), *const vy = velocity[1].data(), *const vz = velocity[2].data();
    float *const ax = animatedVelocity[0].data(), *const ay = animatedVelocity[1].data(),
                 *const az = animatedVelocity[2].data();
    float *const ex = emitterVelocity[0].data(), *const ey = emitterVelocity[1].data(),
                 *const ez = emitterVelocity[2].data();
    float *const rx = axisOfRotation[0].data(), *const ry = axisOfRotation[1].data(),
                 *const rz = axisOfRotation[2].data();
    float *const ox = rotation[0].data(), *const oy = rotation[1].data(), *const oz = rotation[2].data();
    float *const wx = angularVelocity[0].data(), *const wy = angularVelocity[1].data(),
                 *const wz = angularVelocity[2].data();
    float *const sx = size[0].data(), *const sy = size[1].data(), *const sz = size[2].data();
    uint32_t* const colors = color.data();
    uint32_t* const seeds = randomSeed.data();
    float* const ages = agePercent.data();
    float* const invLifetimes = invStartLifetime.data();
    float* const accumulators0 = subEmitterAccumulatorCount > 0 ? subEmitterAccumulators[0].data() : nullptr;
    float* const accumulators1 = subEmitterAccumulatorCount > 1 ? subEmitterAccumulators[1].data() : nullptr;
    const bool emitter = hasEmitterVelocity, axis = hasAxisOfRotation, rotation3D = has3DRotation,
               angular = hasAngularVelocity, size3D = has3DSize;
    const auto convert = [&](size_t n) __attribute__((always_inline))
    {
        const size_t i = first + n;
        const ScriptParticle& p = source[n];
        px[i] = p.position.x;
        py[i] = p.position.y;
        pz[i] = p.position.z;
        vx[i] = p.velocity.x;
        vy[i] = p.velocity.y;
        vz[i] = p.velocity.z;
        ax[i] = p.animatedVelocity.x;
        ay[i] = p.animatedVelocity.y;
        az[i] = p.animatedVelocity.z;
        if (emitter)
        {
            ex[i] = p.emitterVelocity.x;
            ey[i] = p.emitterVelocity.y;
            ez[i] = p.emitterVelocity.z;
        }
        if (axis)
        {
            rx[i] = p.axisOfRotation.x;
            ry[i] = p.axisOfRotation.y;
            rz[i] = p.axisOfRotation.z;
        }
        oz[i] = p.rotation.z;
        if (rotation3D)
        {
            ox[i] = p.rotation.x;
            oy[i] = p.rotation.y;
        }
        if (angular)
        {
            wz[i] = p.angularVelocity.z;
            if (rotation3D)
            {
                wx[i] = p.angularVelocity.x;
                wy[i] = p.angularVelocity.y;
            }
        }
        // With uniform size only x is kept; differing y and z sizes need Enable3DSize first.
        sx[i] = p.startSize.x;
        if (size3D)
        {
            sy[i] = p.startSize.y;
            sz[i] = p.startSize.z;
        }
        colors[i] = p.color;
        seeds[i] = p.randomSeed;
        if (accumulators0 != nullptr)
            accumulators0[i] = p.subEmitterAccumulators[0];
        if (accumulators1 != nullptr)
            accumulators1[i] = p.subEmitterAccumulators[1];
    };
    size_t n = 0;
    for (; n + 4 <= count; n += 4)
    {
        float start[4], remaining[4];
        for (size_t k = 0; k < 4; ++k)
        {
            convert(n + k);
            start[k] = source[n + k].startLifetime;
            remaining[k] = source[n + k].remainingLifetime;
        }
        StoredLifetimes4(start, remaining, ages + first + n, invLifetimes + first + n);
    }
    for (; n < count; ++n)
    {
        convert(n);
        const size_t i = first + n;
        const float start = source[n].startLifetime;
        // Repeats the rule of StoredLifetimes4, so a particle is stored alike whether it falls in
        // a group of four or in the remainder.
        ages[i] = (start == 0.0f || std::isinf(start)) ? 0.0f : (start - source[n].remainingLifetime) / start * 100.0f;
        invLifetimes[i] = 1.0f / start;
    }
    // Every particle written here goes back to being outside; the size test keeps the loop within
    // the bits that exist.
    if (hasTriggerInsideBits)
        for (size_t i = first; i < first + count && i < triggerInsideBits.size(); ++i)
            triggerInsideBits.set(i, false);
}
