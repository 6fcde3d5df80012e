// Emission: room under the particle limit, start values, start speed, and each new particle placed
// where it would be had it been born at its own moment inside the span; the closed-form variant
// of prewarm.
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/ParticleSystem/ParticleKernelData.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <algorithm>
#include <cmath>

namespace
{

// The next multiple of four: 5 becomes 8, and 8 stays 8.
size_t RoundUpToFour(size_t n)
{
    return (n + 3) & ~static_cast<size_t>(3);
}

// The module's limit as loaded (clamped to the ceiling then); a value set past the load still
// never goes above it.
uint64_t ParticleLimit(const ParticleModuleSet& m)
{
    return static_cast<uint64_t>(std::clamp(m.initialModule.maxNumParticles, 0, kParticleCountCeiling));
}

// Particles simulated in the emitter's own space need no transform at birth. The result may refer
// into the playback state, so it must not outlive it.
const Matrix4x4f& EmitterMatrixFor(const ParticleSystemSettings& settings, const ParticlePlaybackState& state)
{
    return settings.moveWithTransform == 0 ? Matrix4x4f::identity : state.emitterMatrix;
}
} // namespace

// Newborns are written from a group boundary behind the live particles, then moved down to close
// the gap. With 5 alive and 3 wanted they start at 8, the arrays grow to 12, lane 11 is filler,
// and 8 particles remain if none dies.
void ParticleSystem::EmitParticles(ParticleUpdateJobData& d, ParticleArrays& p, uint64_t spreadCount, uint64_t count,
                                   float cycleTime, float span, float remainingSteps)
{
    if (count == 0)
        return;
    size_t oldCount = 0, first = 0;
    // A full system reports success with a count of zero and leaves the arrays alone, so both
    // results must be tested before anything is written.
    if (!ReserveForEmission(*d.shared.modules, p, count, oldCount, first) || count == 0)
        return;
    const ParticleSystemSettings& settings = *d.settings;
    ParticlePlaybackState& st = *d.state;
    // Goes in as the index after the last real newborn and comes back lowered by those that died
    // at birth, so live - first is the number of survivors.
    size_t live = first + static_cast<size_t>(count);
    EmitInto(d, st.emission, settings.moveWithTransform == 1, st.emitterVelocity, EmitterMatrixFor(settings, st), p,
             first, spreadCount, span, cycleTime, remainingSteps, live, true);
    CloseEmissionGap(p, first, oldCount, live - first);
}

// Cuts count to the free room and grows the arrays to whole groups. With a limit of 100, 98 alive
// and 10 wanted, count becomes 2, first 100 and the size 104; CloseEmissionGap brings it back to
// at most 100.
bool ParticleSystem::ReserveForEmission(const ParticleModuleSet& m, ParticleArrays& p, uint64_t& count,
                                        size_t& oldCount, size_t& first)
{
    oldCount = p.Count();
    first = RoundUpToFour(oldCount);
    const uint64_t limit = ParticleLimit(m);
    // The limit may have been lowered below the live count, where a plain unsigned subtraction
    // would wrap to a huge number.
    const uint64_t allowed = limit > oldCount ? limit - oldCount : 0;
    count = std::min(count, allowed);
    if (count == 0)
        return true;
    // first + count stays far below 2^64: the limit is at most the ceiling.
    const size_t size = RoundUpToFour(first + static_cast<size_t>(count));
    if (!p.TryReserve(ParticleArrays::RoundCapacity(size)))
    {
        ErrorFormat("Particle system could not allocate room for %llu particles; nothing is emitted",
                    static_cast<unsigned long long>(size));
        count = 0;
        return false;
    }
    p.Resize(size);
    return true;
}

// Here count is an end index, not a number of particles. The loops run to the arrays' size, filler
// lanes included, and only the final kill pass looks at count.
void ParticleSystem::EmitInto(ParticleUpdateJobData& d, EmissionState& emission, bool inheritEmitterVelocity,
                              const Vector3f& emitterVelocity, const Matrix4x4f& emitterMatrix, ParticleArrays& p,
                              size_t first, uint64_t spreadCount, float span, float cycleTime, float remainingSteps,
                              size_t& count, bool shapeFlag)
{
    ParticleModuleSet& m = *d.shared.modules;
    const size_t end = p.Count();
    m.initialModule.StartParticles(*d.settings, p, emitterMatrix, first, cycleTime);
    if (m.shapeModule.enabled)
        m.shapeModule.Emit(*d.state, p, emission, emitterMatrix, first, shapeFlag, end - first);
    if (m.lightsModule.enabled)
        m.lightsModule.ChooseLightParticles(p, first, end - first);
    // Comes after the start values and the shape, because it multiplies the velocity, which must
    // already hold the direction.
    ApplyStartSpeed(d, p, first, emitterVelocity, cycleTime, inheritEmitterVelocity);

    for (size_t group = first; group < end; group += 4)
    {
        float fraction[4], lived[4];
        for (size_t k = 0; k < 4; ++k)
        {
            const uint64_t lane = group + k - first;
            // The share of the span each particle has already lived. With stepFraction 0.25 and
            // carry 0.5, lanes 0 to 3 get 0.125, 0.375, 0.625 and 0.875. Lanes from spreadCount on
            // get 0 and are born at the end of the span.
            fraction[k] =
                lane < spreadCount
                    ? std::clamp(emission.stepFraction * (emission.carry + static_cast<float>(lane)), 0.0f, 1.0f)
                    : 0.0f;
            // clamp lets NaN through, so the negated test turns it into 0.
            if (!(fraction[k] >= 0.0f))
                fraction[k] = 0.0f;
            lived[k] = span * fraction[k];
        }
        const size_t groupEnd = std::min(group + 4, end);
        ApplyStepModules(d, p, group, groupEnd, float4::Load(lived), false);
        for (size_t n = group; n < groupEnd; ++n)
        {
            const size_t k = n - group;
            // How long ago the particle was born, counting the steps still to come. At emitter
            // velocity 10, span 0.02, 2 remaining steps and fraction 0.5, back is 0.05 and the
            // birth position moves 0.5 against the motion. The particle's own movement covers only
            // the time lived in this span.
            const float back = (remainingSteps + fraction[k]) * span;
            const float t = lived[k];
            for (int a = 0; a < 3; ++a)
                p.position[a][n] += -(&emitterVelocity.x)[a] * back + (p.velocity[a][n] + p.animatedVelocity[a][n]) * t;
            // Age is a percentage of the lifetime: 0.5 seconds of a 2 second life adds 25.
            p.agePercent[n] += t * 100.0f * p.invStartLifetime[n];
            if (p.hasAngularVelocity)
                for (int a = p.has3DRotation ? 0 : 2; a < 3; ++a)
                    p.rotation[a][n] += p.angularVelocity[a][n] * t;
        }
        // Birth sub-emitters run for the group here once the sub-emitter module exists.
    }
    // A lifetime shorter than the time already lived puts the age above 100 here, so such
    // particles go before they are ever counted as live.
    KillDeadInRange(d, p, false, first, count, nullptr);
}

// Fills the gap from the tail, so at most three particles are copied. With oldCount 5, first 8 and
// 10 survivors, entries 15 to 17 move to 5 to 7 and the size becomes 15. Sources start at first
// and destinations end before it, so they never overlap. The order of newborns is not kept.
void ParticleSystem::CloseEmissionGap(ParticleArrays& p, size_t first, size_t oldCount, size_t count)
{
    if (first > oldCount)
    {
        const size_t moved = std::min(first - oldCount, count);
        for (size_t j = 0; j < moved; ++j)
            p.CopyParticle(oldCount + j, first + count - moved + j);
    }
    p.Resize(oldCount + count);
}

// Scales the start directions by the speed curve, then lets newborns inherit the emitter's
// velocity if that module is in its initial mode. Start at a group boundary: random values are
// drawn for four seeds at a time.
void ParticleSystem::ApplyStartSpeed(ParticleUpdateJobData& d, ParticleArrays& p, size_t first,
                                     const Vector3f& emitterVelocity, float cycleTime, bool inheritEmitterVelocity)
{
    const ParticleModuleSet& m = *d.shared.modules;
    const float4 u(cycleTime / d.settings->lengthInSec);
    const size_t end = p.Count();
    for (size_t i = first; i < end; i += 4)
    {
        float r[4];
        ParticleRandomFloats(&p.randomSeed[i], InitialModule::kStartSpeedOffset, r);
        const float4 speed = m.initialModule.startSpeed.Evaluate4(u, float4::Load(r));
        for (size_t k = 0; k < 4 && i + k < end; ++k)
            for (int a = 0; a < 3; ++a)
                p.velocity[a][i + k] *= speed.Lane(static_cast<int>(k));
    }
    const InheritVelocityModule& inherit = m.inheritVelocityModule;
    if (!inheritEmitterVelocity || !inherit.enabled || inherit.GetMode() != InheritVelocityMode::Initial)
        return;
    const MinMaxCurveMode mode = inherit.m_Curve.GetMode();
    // A constant factor can be added to the velocity once and for all at birth.
    if (mode == MinMaxCurveMode::Constant || mode == MinMaxCurveMode::RandomBetweenConstants)
    {
        for (size_t i = first; i < end; i += 4)
        {
            float r[4];
            ParticleRandomFloats(&p.randomSeed[i], InheritVelocityModule::kRandomOffset, r);
            const float4 factor = inherit.m_Curve.Evaluate4(u, float4::Load(r));
            for (size_t k = 0; k < 4 && i + k < end; ++k)
                for (int a = 0; a < 3; ++a)
                    p.velocity[a][i + k] += (&emitterVelocity.x)[a] * factor.Lane(static_cast<int>(k));
        }
    }
    else if (p.hasEmitterVelocity)
    {
        // Curves apply the velocity over the lifetime: the particle keeps its emitter's.
        for (int a = 0; a < 3; ++a)
            std::fill(p.emitterVelocity[a].begin() + static_cast<std::ptrdiff_t>(first),
                      p.emitterVelocity[a].begin() + static_cast<std::ptrdiff_t>(end), (&emitterVelocity.x)[a]);
    }
}

// Records an emission instead of performing it, for EmitQueuedInClosedForm to carry out. All
// queued batches share one limit: with 90 queued of 100, a request for 20 is cut to 10.
void ParticleSystem::QueueEmission(ParticleUpdateJobData& d, uint64_t spreadCount, uint64_t count, float cycleTime,
                                   float span)
{
    ParticlePlaybackState& st = *d.state;
    uint64_t queued = 0;
    for (const QueuedEmission& e : st.queuedEmissions)
        queued += static_cast<uint64_t>(e.count);
    const uint64_t limit = ParticleLimit(*d.shared.modules);
    // Also keeps the subtraction below from wrapping.
    if (count == 0 || queued >= limit)
        return;
    count = std::min(count, limit - queued);
    QueuedEmission e;
    e.time = cycleTime;
    e.age = 0.0f;
    // Phase and spacing are copied now because they describe this step's emission state, not the
    // one at the time the queue is worked off.
    e.phase = st.emission.carry;
    e.spacingSpan = st.emission.stepFraction * span;
    e.count = static_cast<int32_t>(count); // at most the ceiling
    e.spreadCount = spreadCount;
    st.queuedEmissions.push_back(e);
}

// Replaces all live particles with the queued batches, each placed directly at its present age
// instead of being stepped there. An empty queue leaves the existing particles alone.
void ParticleSystem::EmitQueuedInClosedForm(ParticleUpdateJobData& d, ParticleArrays& p)
{
    ParticlePlaybackState& st = *d.state;
    dynamic_array<QueuedEmission>& queue = st.queuedEmissions;
    if (queue.empty())
        return;
    ParticleModuleSet& m = *d.shared.modules;
    const ParticleSystemSettings& settings = *d.settings;
    Vector3f g = m.initialModule.GetGravity() * m.initialModule.gravityModifier.scalar;
    if (settings.moveWithTransform != 1)
        g = st.worldToLocal.MultiplyVector3(g);

    uint64_t total = 0;
    for (const QueuedEmission& e : queue)
        total += static_cast<uint64_t>(std::max(e.count, 0));
    // Each batch writes whole groups of four past its running index.
    if (!p.TryReserve(ParticleArrays::RoundCapacity(static_cast<size_t>(total) + 4)))
    {
        ErrorFormat("Particle system could not allocate room for %llu particles; nothing is emitted",
                    static_cast<unsigned long long>(total));
        // The queue is dropped on failure too, so the same batches are not tried again later.
        queue.resize_uninitialized(0);
        return;
    }
    // Shrinking to zero discards the old particles; growing to the full capacity then lets the
    // batches write whole groups past their own end.
    p.Resize(0);
    p.Resize(p.Capacity());
    const Matrix4x4f& emitter = EmitterMatrixFor(settings, st);
    const Vector3f noVelocity(0.0f, 0.0f, 0.0f);
    size_t running = 0;
    for (const QueuedEmission& e : queue)
    {
        const size_t start = running;
        ProceduralEmissionBatch batch;
        batch.time = e.time;
        batch.baseAge = e.age;
        batch.spacingStart = e.phase;
        batch.spacingStep = e.spacingSpan;
        batch.count = e.count;
        batch.spacedCount = e.spreadCount;
        // Advances running past the batch, so the next one begins where this one ended, not
        // necessarily at a multiple of four.
        m.initialModule.StartProceduralBatch(settings, p, emitter, noVelocity, batch, running);
        // Start speed at the batch's time, then the ballistic motion over each particle's age.
        const float4 u(e.time / settings.lengthInSec);
        for (size_t i = start; i < running; i += 4)
        {
            float r[4];
            ParticleRandomFloats(&p.randomSeed[i], InitialModule::kStartSpeedOffset, r);
            const float4 speed = m.initialModule.startSpeed.Evaluate4(u, float4::Load(r));
            for (size_t k = 0; k < 4 && i + k < running; ++k)
            {
                const size_t n = i + k;
                // Percent back to seconds: age 25 with an inverse lifetime of 0.5 is 0.5 seconds.
                // A negative age counts as not having moved yet.
                const float age = std::max(p.agePercent[n], 0.0f) * 0.01f / p.invStartLifetime[n];
                const float j = speed.Lane(static_cast<int>(k));
                for (int a = 0; a < 3; ++a)
                {
                    const float ga = (&g.x)[a];
                    // Position comes first because the velocity still holds the bare start
                    // direction, which the next line overwrites. With gravity -10, age 0.5, speed
                    // 4 and direction 1, the position changes by -1.25 + 2 = 0.75 and the velocity
                    // becomes -5 + 4 = -1.
                    p.position[a][n] += ga * age * (0.5f * age) + age * j * p.velocity[a][n];
                    p.velocity[a][n] = ga * age + j * p.velocity[a][n];
                }
            }
        }
    }
    queue.resize_uninitialized(0);
    // Cuts the unwritten tail off before the kill pass goes over the arrays. The module passes
    // below read the count again, so they see only the survivors.
    p.Resize(running);
    KillDeadParticles(d, p, false, 0, nullptr);
    // The closed forms of the rotation, velocity and force modules over each particle's age.
    if (m.rotationModule.enabled)
        m.rotationModule.UpdateProcedural(p, m.initialModule.randomizeRotationDirection, 0, p.Count());
    if (m.velocityModule.enabled)
        m.velocityModule.UpdateProcedural(settings, st, p, 0, p.Count());
    if (m.forceModule.enabled)
        m.forceModule.UpdateProcedural(settings, st, p, 0, p.Count());
}
