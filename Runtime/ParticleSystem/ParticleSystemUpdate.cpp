// The update body: clock, sub-steps, the fixed module orders, ageing, moving and killing.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/ParticleSystem/ParticleKernelData.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The float just above 100: a particle is dead once its age passes 100.
constexpr float kDeadAgePercent = 100.00001f;
// Steps derived by dividing a frame evenly must consume it whole despite rounding.
constexpr float kStepTolerance = 1e-4f;

// Accepts a backlog up to 0.01% short of the step: a step of 0.02 is taken from 0.019998 on.
// Without this slack the last part of an evenly divided frame could slip into the next update.
bool HasWholeStep(float pending, float step)
{
    return pending + step * kStepTolerance >= step;
}
} // namespace

// The job owns its data: it is destroyed here once the update is done, so whoever scheduled the
// job must not touch it afterwards.
void ParticleSystem::UpdateJob(void* raw)
{
    ParticleUpdateJobData* data = static_cast<ParticleUpdateJobData*>(raw);
    Update(*data, 0, data->system->raycastBudget, data->deltaTime);
    DestroyUpdateJobData(data);
}

// Runs one frame in a fixed order: emitter velocity, array set-up, step size, distance emission,
// the step loop, then trail vertex count and bounds. A system whose playState is not 1 skips the
// emission and steps but still refreshes the last two.
void ParticleSystem::Update(ParticleUpdateJobData& d, uint32_t flags, int32_t raycastBudget, float deltaTime)
{
    ParticleArrays& p = *d.shared.arrays;
    const ParticleModuleSet& m = *d.shared.modules;
    const ParticleSystemSettings& settings = *d.settings;
    ParticlePlaybackState& st = *d.state;
    // The mesh data the shape took for this update goes back on every path out.
    struct ShapeMeshRelease
    {
        ShapeModule& shape;
        ~ShapeMeshRelease() { shape.ReleaseMeshData(); }
    } shapeMeshRelease{d.shared.modules->shapeModule};

    if (m.subModule.enabled && d.birthRecordCount > 0)
        p.SetSubEmitterAccumulatorCount(static_cast<int32_t>(std::min<uint32_t>(d.birthRecordCount, 2)));
    // Rounds up to a multiple of four: 5 becomes 8, 4 stays 4 and a negative budget becomes 0. The
    // 64-bit maximum keeps the + 3 from overflowing.
    st.raycastBudgetRounded = (std::max<int64_t>(raycastBudget, 0) + 3) / 4 * 4;

    const Vector3f emitterPosition = st.localToWorld.GetPosition();
    if (st.firstUpdateAfterPlay)
    {
        // Without this the first update would see a jump from a stale position and take it for
        // emitter speed.
        st.previousEmitterPosition = emitterPosition;
        // The delay is drawn only for a start from time zero that was not culled. It comes from a
        // generator seeded with randomSeed, so the same seed gives the same delay.
        if (st.cycleTime == 0.0f && st.culledAtTime == 0.0)
            st.startDelayRemaining =
                std::max(settings.startDelay.Evaluate(0.0f, RandomGenerator(settings.randomSeed).NextFloat()), 0.0f);
        st.firstUpdateAfterPlay = false;
    }
    // Keeps the divisions below away from tiny frame times; on such a frame the last
    // emitterVelocity stays in force.
    if (deltaTime > 0.0001f && st.playState == 1)
    {
        // Only world space (1) gets an emitter velocity; local and custom space get zero.
        if (settings.moveWithTransform == 1)
        {
            // Takes the emitter's own motion beyond the body's and adds the body's velocity. If in
            // 0.5 seconds the emitter moves 3 units and the body 2, (3 - 2) / 0.5 = 2 is added to
            // bodyVelocity.
            if (st.hasRigidbody)
                st.emitterVelocity = ((st.previousBodyPosition - st.previousEmitterPosition) -
                                      (st.currentBodyPosition - emitterPosition)) /
                                         deltaTime +
                                     st.bodyVelocity;
            else
                st.emitterVelocity = (emitterPosition - st.previousEmitterPosition) / deltaTime;
        }
        else
            st.emitterVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    }

    // Emptied ahead of the early return below, so events of the previous update do not linger on a
    // frame that takes no step.
    p.collisionEvents.resize_uninitialized(0);
    EnsureArraysForModules(m, st, p);

    const float scaled = std::max(settings.simulationSpeed, 0.0f) * deltaTime;
    float step = scaled;
    if ((flags & kParticleUpdateUseFixedStep) != 0)
        step = d.fixedTimestep;
    else if (d.maxParticleTimestep > 0.0f && scaled > d.maxParticleTimestep)
        step = scaled / std::ceil(scaled / d.maxParticleTimestep);
    // The negated comparison also catches a NaN step. Returning before pendingTime grows means
    // that such a frame leaves no backlog, and that trail counts and bounds keep their last
    // values.
    if (!(step >= 0.00001f) || !std::isfinite(scaled))
        return;

    if (st.playState == 1)
    {
        // Time that does not fill a whole step stays here for the next update.
        st.pendingTime += scaled;
        const EmissionModule& emission = m.emissionModule;
        if (!st.emissionStopped && emission.enabled && emission.rateOverDistance.scalar > 0.0f)
        {
            // Distance emission happens once per frame, ahead of the steps, at the cycle time the
            // whole backlog leads to. With a length of 5, 4.9 + 0.3 gives 0.2 when looping and 5
            // when not.
            float t = st.pendingTime + st.cycleTime;
            t = settings.looping ? std::fmod(t, settings.lengthInSec) : std::min(t, settings.lengthInSec);
            const uint64_t n =
                emission.EmitOverDistance(st.emission, st.emitterVelocity, t, scaled, settings.lengthInSec);
            EmitParticles(d, p, n, n, t, scaled, 0.0f);
        }
        StepLoop(d, p, step, flags);
        // With this flag the steps only queue and age emissions, so the queue is handed over once
        // the last step has aged it.
        if ((flags & kParticleUpdateQueueEmission) != 0)
            EmitQueuedInClosedForm(d, p);
    }
    if (m.trailModule.enabled)
        d.shared.modules->trailModule.UpdateVertexCount(p);
    UpdateBounds(m, settings, st, p);
}

// Takes steps out of pendingTime until less than a whole one is left. Each step moves the clock,
// simulates the existing particles and only then emits, so new particles are not moved twice:
// EmitParticles receives their share of the step as emitTime.
void ParticleSystem::StepLoop(ParticleUpdateJobData& d, ParticleArrays& p, float s, uint32_t flags)
{
    const ParticleModuleSet& m = *d.shared.modules;
    const ParticleSystemSettings& settings = *d.settings;
    ParticlePlaybackState& st = *d.state;
    const bool queue = (flags & kParticleUpdateQueueEmission) != 0;
    if (!HasWholeStep(st.pendingTime, s))
        return;
    // The clock stands still during a start delay, so a cycle time of 0 on entry marks a system
    // that may still be waiting. Reading it once keeps the delay branch on for the whole loop,
    // even after the clock starts.
    const float entryCycleTime = st.cycleTime;
    float step = s;
    while (HasWholeStep(st.pendingTime, step))
    {
        // Long backlogs take longer steps, so their number stays bounded.
        const float previous = step;
        // With s = 0.02, a length of 5 and a backlog of 12, seven steps of 1 second bring it down
        // to 5; the middle branch keeps the longer step it inherits. The last 5 seconds then go in
        // steps of 0.02. Capping by lengthInSec keeps a lengthened step within the one wrap
        // AdvanceTime can do.
        if (st.pendingTime > 10.0f)
            step = previous <= 1.0f ? std::min(settings.lengthInSec, 1.0f) : previous;
        else if (st.pendingTime > 5.0f)
            step = previous <= 0.2f ? std::min(settings.lengthInSec, 0.2f) : previous;
        else
            step = s;
        if (!(step > 0.0f))
            step = s;

        const float before = st.cycleTime;
        if (st.startDelayRemaining == 0.0f)
            st.AdvanceTime(settings, step);
        float after = st.cycleTime;
        // AdvanceTime holds a non-looping clock at exactly lengthInSec, hence >=. The stop comes
        // before this step's emission, which tests emissionStopped again.
        if (after >= settings.lengthInSec && !settings.looping && !st.emissionStopped)
            d.system->StopAt(true, d.now);

        if (queue)
        {
            for (QueuedEmission& e : st.queuedEmissions)
                e.age += step;
        }
        else
            SimulateStep(d, p, 0, nullptr, step);

        if (!st.emissionStopped)
        {
            // The part of the step left for emission; the start delay may use up some or all of
            // it.
            float emitTime = step;
            if (entryCycleTime == 0.0f)
            {
                // Tells a delay ending now from one that was already 0. With 0.01 left and a step
                // of 0.02, the remainder becomes -0.01, so 0.01 is emitted and the clock moves by
                // 0.01. With no delay the full step is emitted, and the clock, already moved
                // above, must not move again.
                const bool delaying = st.startDelayRemaining > 0.0f;
                st.startDelayRemaining -= emitTime;
                if (st.startDelayRemaining < 0.0f)
                {
                    emitTime = -st.startDelayRemaining;
                    st.startDelayRemaining = 0.0f;
                    // The cycle starts where the delay ended: the step's part after it counts.
                    if (delaying)
                    {
                        st.AdvanceTime(settings, emitTime);
                        after = st.cycleTime;
                    }
                }
                else
                    emitTime = 0.0f;
            }
            if (emitTime > 0.0f && m.emissionModule.enabled)
            {
                uint64_t rateCount = 0;
                const uint64_t n =
                    m.emissionModule.EmitOverTime(st.emission, rateCount, before, after, settings.lengthInSec);
                if (queue)
                    QueueEmission(d, rateCount, n, after, emitTime);
                else
                    EmitParticles(d, p, rateCount, n, after, emitTime, std::max(st.pendingTime / step - 1.0f, 0.0f));
            }
        }

        const float left = st.pendingTime - step;
        if (!(left < st.pendingTime))
        {
            // The step no longer changes the backlog (float precision): drop it rather than spin.
            st.pendingTime = 0.0f;
            break;
        }
        // The tolerance can let a step take slightly more than was pending, so the remainder is
        // held at 0.
        st.pendingTime = std::max(left, 0.0f);
        // Refreshes the bounds between steps for external forces only if another step follows;
        // Update does it after the last one.
        if (!queue && HasWholeStep(st.pendingTime, step) && m.externalForcesModule.enabled)
            UpdateBounds(m, settings, st, p);
    }
}

// Simulates the particles from first to the end, leaving earlier ones alone. The step modules run
// before the integration so that their velocity changes act in this same step, and the post-step
// modules see only what survived it. A null counter means that the caller does not track deaths.
void ParticleSystem::SimulateStep(ParticleUpdateJobData& d, ParticleArrays& p, size_t first, size_t* counter,
                                  float step)
{
    ApplyStepModules(d, p, first, p.Count(), float4(step), true);
    AgeAndIntegrate(d, p, first, step, counter);
    ApplyPostStepModules(d, p, first, step);
}

// Works on the range from first up to but not including end, with the step given per lane. The
// order of the modules matters, since they change the same arrays one after another.
void ParticleSystem::ApplyStepModules(ParticleUpdateJobData& d, ParticleArrays& p, size_t first, size_t end,
                                      const float4& step, bool includeShape)
{
    ParticleModuleSet& m = *d.shared.modules;
    const ParticleSystemSettings& settings = *d.settings;
    const ParticlePlaybackState& st = *d.state;
    // The shape's sweep phases advance once per whole step, before the step's emission.
    if (includeShape && m.shapeModule.enabled)
        m.shapeModule.UpdatePhases(settings, st, step.Lane(0));
    // Tested after the shape phases, so these advance even while there are no particles.
    if (first >= end)
        return;
    if (m.initialModule.enabled)
        m.initialModule.ApplyGravity(settings, st, p, first, end, step,
                                     m.rotationModule.enabled || m.rotationBySpeedModule.enabled);
    const float flipChance = m.initialModule.randomizeRotationDirection;
    if (m.rotationModule.enabled)
        m.rotationModule.Update(p, flipChance, first, end);
    if (m.velocityModule.enabled)
        m.velocityModule.Update(settings, st, p, first, end);
    // Noise and the per-frame force factors are this system's own run-time state: only its
    // update writes them.
    if (m.noiseModule.enabled)
        m.noiseModule.Update(settings, p, first, end, step, includeShape, st.cycleTime);
    if (m.inheritVelocityModule.enabled)
        m.inheritVelocityModule.Update(settings, st, p, first, end);
    if (m.forceModule.enabled)
        m.forceModule.Update(settings, st, p, first, end, step);
    if (m.externalForcesModule.enabled)
        m.externalForcesModule.Update(settings, st, d.windSources.data(), d.windSources.size(), p, first, end, step);
    if (m.clampVelocityModule.enabled)
        m.clampVelocityModule.Update(settings, st, p, first, end, step);
    // Comes after the clamp, so any speed it reads already has this step's forces and limits in
    // it.
    if (m.rotationBySpeedModule.enabled)
        m.rotationBySpeedModule.Update(p, flipChance, first, end);
    if (m.customDataModule.enabled)
        m.customDataModule.Update(p, first, end);
}

void ParticleSystem::ApplyPostStepModules(ParticleUpdateJobData& d, ParticleArrays& p, size_t first, float step)
{
    ParticleModuleSet& m = *d.shared.modules;
    // Sub-emitters, collision, trigger, lights and trails in that order.
    if (m.subModule.enabled)
        SubModule::UpdateBirthSubEmitters(d, p, first, p.Count(), step);
    if (m.collisionModule.enabled)
        m.collisionModule.Update(d, p, first, step);
    if (m.triggerModule.enabled)
        m.triggerModule.Update(d, p, first, step);
    if (m.lightsModule.enabled)
        m.lightsModule.Update(m, *d.settings, *d.state, p, d.meshParticles);
    if (m.trailModule.enabled)
        m.trailModule.Update(*d.settings, *d.state, p, first, step);
    else if (p.trails.maxPoints != 0 && !p.trails.head.empty())
        p.ClearTrails();
}

// Ages and moves the particles from first on, then removes the dead and turns the rest. Moving
// comes before killing, so a death sub-emitter sees the position reached in this step.
void ParticleSystem::AgeAndIntegrate(ParticleUpdateJobData& d, ParticleArrays& p, size_t first, float step,
                                     size_t* counter)
{
    const size_t count = p.Count();
    if (first >= count)
        return;
    // Whole groups of four: the arrays have room up to the next multiple of four.
    const size_t end = (count + 3) & ~static_cast<size_t>(3);
    float* const age = p.agePercent.data();
    const float* const inverseLifetime = p.invStartLifetime.data();
    // Ages are percentages: a step of 0.02 and a lifetime of 2 seconds add 0.02 * 100 * 0.5 = 1.
    const float ageScale = step * 100.0f;
    // Four lanes at a time from the first whole group (the compiler keeps these loops scalar, as
    // the arrays might overlap), with the same operations in the same order per particle:
    // Min(dead, x) is std::min(x, dead), a NaN age included.
    // The ageing also tells whether any lane died, so that the kill scan reads the ages again only
    // then (spare lanes may count: the scan still finds nothing there).
    const size_t head = std::min((first + 3) & ~static_cast<size_t>(3), end);
    bool anyDead = false;
    for (size_t i = first; i < head; ++i)
    {
        // The cap keeps a particle held back for its trail at one fixed age just above 100.
        age[i] = std::min(age[i] + ageScale * inverseLifetime[i], kDeadAgePercent);
        anyDead |= age[i] > 100.0f;
    }
    const float4 ageScale4(ageScale), dead4(kDeadAgePercent), alive4(100.0f);
    float4 deadLanes(0.0f);
    for (size_t i = head; i < end; i += 4)
    {
        const float4 aged = Min(dead4, float4::Load(age + i) + ageScale4 * float4::Load(inverseLifetime + i));
        aged.Store(age + i);
        deadLanes = BitOr(deadLanes, CompareGreater(aged, alive4));
    }
    // A lane of the mask is non-zero if any group had a dead particle in that position.
    for (int k = 0; k < 4; ++k)
        anyDead |= AsInt4(deadLanes).Lane(k) != 0;
    const float4 step4(step);
    for (int a = 0; a < 3; ++a)
    {
        float* const position = p.position[a].data();
        const float* const velocity = p.velocity[a].data();
        const float* const animated = p.animatedVelocity[a].data();
        for (size_t i = first; i < head; ++i)
            position[i] += (velocity[i] + animated[i]) * step;
        for (size_t i = head; i < end; i += 4)
            (float4::Load(position + i) + (float4::Load(velocity + i) + float4::Load(animated + i)) * step4)
                .Store(position + i);
    }
    // Particles outliving their trails stay, motionless, until their last point expires.
    const TrailModule& trail = d.shared.modules->trailModule;
    const bool keepForTrails = trail.enabled && !trail.dieWithParticles && p.hasTrails;
    if (anyDead)
        KillDeadParticles(d, p, keepForTrails, first, counter);
    else
        p.Resize(count);
    if (keepForTrails)
    {
        // Read again after the kills. The age pointer taken at the top is still used here, so
        // Resize must not move the array when the count shrinks or stays the same.
        const size_t left = p.Count();
        for (size_t i = first; i < left; ++i)
            if (age[i] > 100.0f)
                for (int a = 0; a < 3; ++a)
                    p.velocity[a][i] = p.animatedVelocity[a][i] = 0.0f;
    }
    if (p.hasAngularVelocity)
    {
        const size_t left = p.Count();
        // Without 3D rotation only axis 2 turns.
        for (int a = p.has3DRotation ? 0 : 2; a < 3; ++a)
        {
            float* const rotation = p.rotation[a].data();
            const float* const angular = p.angularVelocity[a].data();
            for (size_t i = first; i < left; ++i)
                rotation[i] += angular[i] * step;
        }
    }
}

// The scan lowers a local count, and the arrays are resized once at the end rather than at each
// death.
void ParticleSystem::KillDeadParticles(ParticleUpdateJobData& d, ParticleArrays& p, bool trailCheck, size_t first,
                                       size_t* counter)
{
    size_t count = p.Count();
    KillDeadInRange(d, p, trailCheck, first, count, counter);
    p.Resize(count);
}

// Removes dead particles from first up to count by moving the last one into each gap, which does
// not preserve order. The caller must resize to the lowered count.
void ParticleSystem::KillDeadInRange(ParticleUpdateJobData& d, ParticleArrays& p, bool trailCheck, size_t first,
                                     size_t& count, size_t* counter)
{
    const float* const age = p.agePercent.data();
    for (size_t group = first; group < count;)
    {
        // Most groups of four have no dead particle: one test of the whole group skips them.
        if (group + 4 <= count && !(age[group] > 100.0f) && !(age[group + 1] > 100.0f) && !(age[group + 2] > 100.0f) &&
            !(age[group + 3] > 100.0f))
        {
            group += 4;
            continue;
        }
        bool killed = false;
        // Goes backwards so that a particle moved in from the same group has already been tested.
        // With three particles, 0 and 2 dead: 2 is dropped first, then 1 moves into 0, leaving one
        // live particle.
        for (size_t k = 4; k-- > 0;)
        {
            const size_t i = group + k;
            if (i >= count || !(age[i] > 100.0f))
                continue;
            // A dead particle whose trail still has points is kept. It does not set killed, so the
            // group is not scanned again on its account.
            if (trailCheck && p.hasTrails && i < p.trails.count.size() && p.trails.count[i] != 0)
                continue;
            KillParticle(d, p, i, count);
            if (counter != nullptr && *counter > 0)
                --*counter;
            killed = true;
        }
        // The particles moved into the group may be dead as well.
        if (!killed)
            group += 4;
    }
}

// Fires the death sub-emitters, then overwrites the particle with the last one. The order matters:
// the sub-emitters are given this index and must find the dying particle still there.
void ParticleSystem::KillParticle(ParticleUpdateJobData& d, ParticleArrays& p, size_t index, size_t& count)
{
    if (d.spawnSubEmitter != nullptr && d.shared.modules->subModule.enabled)
    {
        // Turns the age percentage back into seconds lived: 100% of a 2 second lifetime is 1 / 0.5
        // = 2.
        const float t = p.agePercent[index] * 0.01f / p.invStartLifetime[index];
        for (uint32_t j = 0; j < d.deathRecordCount; ++j)
        {
            // A fresh state for each record, seeded from the system's generator without advancing
            // it here.
            EmissionState emission;
            emission.generator.Seed(d.state->emission.generator.x);
            // The records lie in the order birth, collision, death: with 2 birth and 1 collision
            // records, the first death record has index 3.
            d.spawnSubEmitter(d, emission, d.subEmitterRecords[d.birthRecordCount + d.collisionRecordCount + j], p,
                              SubEmitterType::Death, j, index, t, 0.0f, 1.0f);
        }
    }
    // For the last particle this copies it onto itself, and lowering count is what removes it.
    p.CopyParticle(index, count - 1);
    --count;
}

// Applies the colour, size and sheet modules to copies in scratch. The particle arrays are const
// and keep their base values, so the effects do not build up from frame to frame.
void ParticleSystem::ApplyRenderModules(const ParticleModuleSet& m, const ParticleArrays& p,
                                        ParticleRenderScratch& scratch)
{
    // Neither the scratch buffers nor the particle arrays are overrun if their counts differ.
    const size_t n = std::min(scratch.count, p.Count());
    std::memcpy(static_cast<void*>(scratch.colors), p.color.data(), n * sizeof(uint32_t));
    std::copy_n(p.size[0].data(), n, scratch.sizes[0]);
    if (p.has3DSize)
        for (int a = 1; a < 3; ++a)
            if (scratch.sizes[a] != nullptr)
                std::copy_n(p.size[a].data(), n, scratch.sizes[a]);
    // The input only borrows pointers into the arrays, which must not be resized while the modules
    // run.
    ParticleRenderInput input;
    input.count = n;
    input.agePercent = p.agePercent.data();
    input.randomSeed = p.randomSeed.data();
    for (int a = 0; a < 3; ++a)
    {
        input.velocity[a] = p.velocity[a].data();
        input.animatedVelocity[a] = p.animatedVelocity[a].data();
    }
    if (m.colorModule.enabled)
        m.colorModule.Update(input, scratch.colors);
    // Works on the same colour buffer, after the lifetime colours have been applied.
    if (m.colorBySpeedModule.enabled)
        m.colorBySpeedModule.Update(input, scratch.colors);
    // Sizes count as 3D only if the buffers for both further axes exist; otherwise the size
    // modules are told to treat them as uniform.
    const bool sizes3D = p.has3DSize && scratch.sizes[1] != nullptr && scratch.sizes[2] != nullptr;
    if (m.sizeModule.enabled)
        m.sizeModule.Update(input, sizes3D, scratch.sizes);
    if (m.sizeBySpeedModule.enabled)
        m.sizeBySpeedModule.Update(input, sizes3D, scratch.sizes);
    if (m.uvModule.enabled && m.uvModule.NeedsSheetPositions() && scratch.animationFrames != nullptr)
        m.uvModule.Update(input, scratch.animationFrames);
}
