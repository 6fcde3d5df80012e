// Playback control (play, stop, clear, simulate, prewarm), culling and its catch-up, script
// access to the particles, the frame preparation and the synchronisation with the update job.
// Main thread only.
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/Physics2DInterfaces.h"
#include "Runtime/Modules/PhysicsInterfaces.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

#include <algorithm>
#include <cmath>

namespace
{
// OnBecameInvisible looks the renderer type up by this number in the type registry; if that lookup
// finds nothing, the system isn't culled.
constexpr int32_t kParticleRendererClassID = 199;
constexpr float kDefaultFixedTimestep = 0.02f;

double CurrentGameTime()
{
    const TimeManager* tm = GetTimeManagerPtr();
    return tm != nullptr ? tm->GetCurTime() : 0.0;
}

// Outside play mode the step is the constant 0.02 s, whatever the time manager holds, so
// simulation there doesn't depend on its setting.
float FixedTimestep()
{
    const TimeManager* tm = GetTimeManagerPtr();
    return tm != nullptr && IsGamePlaying() ? tm->GetFixedDeltaTime() : kDefaultFixedTimestep;
}

// The time values an update needs, copied on the main thread.
void FillTimeValues(ParticleUpdateJobData& d)
{
    const TimeManager* tm = GetTimeManagerPtr();
    d.maxParticleTimestep = tm != nullptr ? tm->GetMaximumParticleDeltaTime() : 0.03f;
    d.fixedTimestep = FixedTimestep();
    d.now = CurrentGameTime();
    const ParticleSystemGlobals* g = GetParticleSystemGlobals();
    d.deltaTime = g != nullptr ? g->frameDeltaTime : 0.0f;
}

// The draw comes from a generator freshly seeded with the system's seed, so one seed gives one
// delay. Play must therefore choose the new seed before calling this. Negative curve values become
// 0.
float EvaluateStartDelay(const ParticleSystemSettings& s)
{
    return std::max(s.startDelay.Evaluate(0.0f, RandomGenerator(s.randomSeed).NextFloat()), 0.0f);
}
} // namespace

// Answers from the clock alone whether a culled system could still have particles, since nothing
// is simulated while it is culled. With a 5 s duration, a 2 s lifetime and culling at cycle time
// 4, a non-looping system is alive 2 s later (6 against 7) and dead after 3.5 s (7.5).
bool ParticleSystem::IsAliveAt(double now) const
{
    const ParticlePlaybackState& st = *m_State;
    const double lifetime = m_Modules->initialModule.startLifetime.scalar;
    if (!m_Settings->looping && now - st.culledAtTime + st.cycleTime > m_Settings->lengthInSec + lifetime)
        return false;
    // The youngest particle was born no later than stopTime, so one lifetime after it none is
    // left. This holds for looping systems too.
    if (st.emissionStopped && now - st.stopTime > lifetime)
        return false;
    return true;
}

// A culled system gets no updates that could move playState off 1, so its end has to be worked out
// from the time instead.
bool ParticleSystem::IsPlaying() const
{
    if (m_State->culled && !IsAliveAt(CurrentGameTime()))
        return false;
    return m_State->playState == 1;
}

// Starts, restarts or resumes. restartPending, set by StopAt, selects the full reset; without it
// only the flags at the end change, so Play after Simulate carries on from the simulated state.
// allowPrewarm is false when Simulate calls back in here, which ends the recursion between the
// two.
void ParticleSystem::Play(bool allowPrewarm)
{
    if (GetGameObjectPtr() == nullptr || !IsActive())
        return;
    ParticlePlaybackState& st = *m_State;
    ParticleSystemSettings& s = *m_Settings;
    ParticleSystemGlobals* globals = GetParticleSystemGlobals();
    ReserveForExpectedParticles();
    if (st.drivenByParent)
    {
        // An already playing child keeps its seed and state. Otherwise it is only marked and
        // listed: no module reset or start delay is done for it here.
        if (st.playState == 1)
            return;
        st.playState = 1;
        st.restartPending = true;
        AddToUpdateList();
        if (s.autoRandomSeed && globals != nullptr)
            s.randomSeed = globals->seedGenerator.Next();
        return;
    }
    if (st.restartPending)
    {
        // The seed comes first because the start delay, the emission state and ResetModules below
        // all derive from it.
        if (s.autoRandomSeed && globals != nullptr)
            s.randomSeed = globals->seedGenerator.Next();
        st.playState = 1;
        if (s.prewarm)
        {
            if (allowPrewarm && s.looping)
                Simulate(3, 0.0f);
        }
        else
            st.startDelayRemaining = EvaluateStartDelay(s);
        st.cycleTime = 0.0f;
        st.loopCount = 0;
        // A restart forgets what scripts did to the previous run: SetParticles and the emission
        // setters mark the system non-procedural, and only while it is procedural may it be
        // culled.
        st.nonProcedural = false;
        st.scriptUsed3DRotation = false;
        st.scriptUsed3DSize = false;
        st.proceduralAllowed = SupportsProceduralMode();
        st.pendingTime = 0.0f;
        st.emission.Restart(s.randomSeed);
        ResetModules();
        // Restarted: until the next Stop, Play only sets the flags.
        st.restartPending = false;
    }
    st.playState = 1;
    st.emissionStopped = false;
    // Makes UpdateBodyVelocity take the body's present position as its previous one too, so a move
    // made before Play doesn't count as motion.
    st.firstUpdateAfterPlay = true;
    // Playing while out of view: the matrices and bounds are refreshed so the renderer has the
    // current place, then Cull stamps a new culledAtTime. OnBecameVisible later makes up the time
    // from that stamp.
    if (st.culled && st.proceduralAllowed && !st.nonProcedural)
    {
        if (Transform* t = GetGameObject().QueryTransform())
            UpdateEmitterMatrices(*t, st.localToWorld, st.emitterRotation, st.shapeScale, st.particleScale);
        Matrix4x4f::Invert_Affine(st.localToWorld, st.worldToLocal);
        ReportBoundsToRenderer();
        Cull();
    }
    else
        AddToUpdateList();
}

void ParticleSystem::Stop(bool keepParticles)
{
    StopAt(keepParticles, CurrentGameTime());
}

// Takes the time as an argument so that OnBecameVisible stops at the same instant it tested. When
// particles are kept, playState stays as it is, and EndUpdateAll sets it to 0 once the last one
// has died.
void ParticleSystem::StopAt(bool keepParticles, double now)
{
    m_State->restartPending = true;
    m_State->emissionStopped = true;
    m_State->stopTime = now;
    // Must follow the flag above: Clear sets playState to 0 only if emissionStopped is already
    // true.
    if (!keepParticles || m_Arrays->Count() == 0)
        Clear();
}

// Removes the particles and what refers to them: lights, trigger lists and queued emissions. A
// system still emitting keeps its play state and goes on with new particles.
void ParticleSystem::Clear()
{
    ParticleArrays& p = *m_Arrays;
    ParticlePlaybackState& st = *m_State;
    p.Resize(0);
    m_Modules->lightsModule.DeactivateLights();
    p.triggerInside.resize_uninitialized(0);
    p.triggerOutside.resize_uninitialized(0);
    p.triggerEnter.resize_uninitialized(0);
    p.triggerExit.resize_uninitialized(0);
    // Emptied and grown back to its former length, so the old inside marks go while the size stays
    // as the trigger code left it.
    const size_t insideBits = p.triggerInsideBits.size();
    p.triggerInsideBits.resize(0);
    p.triggerInsideBits.resize(insideBits);
    st.queuedEmissions.resize_uninitialized(0);
    st.culledAtTime = 0.0;
    st.stopTime = 0.0;
    if (st.emissionStopped)
        st.playState = 0; // the lights module lets its lights go here once it has them
    UpdateBounds();
}

// Runs the system by hand on the calling thread. Bit 0 of flags is handed on to the update; bit 1
// asks for a restart first, without which the time is added to the current state. A successful run
// leaves playState 2, off the update list and with no restart pending, so a later Play continues
// from here.
void ParticleSystem::Simulate(uint32_t flags, float time)
{
    ParticlePlaybackState& st = *m_State;
    const uint32_t fixed = flags & 1u;
    if ((flags & 2u) == 0)
    {
        st.playState = 1;
        SimulateNow(fixed, time);
        st.playState = 2;
        st.restartPending = false;
        RemoveFromUpdateList();
        return;
    }
    // The order matters: emissionStopped before Clear brings playState to 0, without which Play
    // would return early for a child driven by its parent, and restartPending makes Play take its
    // reset branch.
    ResetModules();
    st.restartPending = true;
    st.emissionStopped = true;
    st.stopTime = CurrentGameTime();
    Clear();
    Play(false);
    // A non-looping run folds the whole time into the prewarm computation, which may skip most of
    // it. A looping one prewarms for time 0 and then steps through all of the requested time in a
    // second run.
    const bool direct = time == 0.0f || !m_Settings->looping;
    float x = 0.0f;
    if (direct)
    {
        x = time;
        if (st.cycleTime == 0.0f)
        {
            // The start delay uses up the time first. A delay of 1.5 with time 2 leaves x = 0.5
            // and no delay; a delay of 3 leaves x = 0 and 1 s still to wait.
            st.startDelayRemaining -= x;
            x = st.startDelayRemaining < 0.0f ? -st.startDelayRemaining : 0.0f;
            st.startDelayRemaining = std::max(st.startDelayRemaining, 0.0f);
        }
    }
    float prewarmTime = 0.0f;
    // Fails when no particle could be left at that time or the floats are too coarse to step; the
    // system then ends stopped and empty.
    if (!ComputePrewarm(prewarmTime, x))
    {
        Stop(false);
        return;
    }
    const uint32_t queue = st.proceduralAllowed && !st.nonProcedural ? kParticleUpdateQueueEmission : 0u;
    SimulateNow(fixed | queue, prewarmTime);
    if (!direct)
        SimulateNow(fixed, time);
    st.playState = 2;
    st.restartPending = false;
    RemoveFromUpdateList();
}

// The synchronous counterpart of the update job: the data lives on the stack and takes no
// reference on the arrays and modules. PrepareFrame has to run before PrepareUpdateJob, which
// hands worldToLocal to the shape module.
void ParticleSystem::SimulateNow(uint32_t updateFlags, float time)
{
    ParticleUpdateJobData d;
    d.system = this;
    d.settings = m_Settings;
    d.state = m_State;
    d.shared = ParticleJobData{m_Arrays, m_Modules};
    FillTimeValues(d);
    PrepareFrame();
    PrepareUpdateJob(d);
    Update(d, updateFlags, 0, time);
    ApplyJobResults();
}

// Finds the shortest run that gives the same living particles as simulating x seconds, and sets
// cycleTime and the emission carry as if the skipped part had passed. With x = 10.1, a longest
// life of 3, a step of 0.25 and a duration of 4, h is 7, the run 3.1 and cycleTime 3. Returns
// false if there is nothing to simulate or the step is lost in rounding.
bool ParticleSystem::ComputePrewarm(float& outTime, float x)
{
    const ParticleSystemSettings& s = *m_Settings;
    ParticlePlaybackState& st = *m_State;
    const ParticleModuleSet& m = *m_Modules;
    const float f = FixedTimestep();
    const float D = s.lengthInSec;
    const float lifetime = m.initialModule.startLifetime.FindValueRange().second;
    // Past the duration plus the longest life everything has died: with 5 s and 2 s, x = 8 leaves
    // nothing to show.
    if (!s.looping && lifetime + D < x)
        return false;
    // Sub-emitter particles can outlive the parent's, so the run must cover the longest chain of
    // births as well.
    const float chain = m.subModule.enabled ? SubEmitterChainLifetime(lifetime) : 0.0f;
    const float L = std::max(lifetime, chain);
    // The part of x that doesn't fill a fixed step goes into the run, so the skipped part is a
    // whole number of steps.
    const float r = std::fmod(x, f);
    float h = x - L - r;
    outTime = r + L;
    // Without prewarm there is no time before 0: for x = 1 and a life of 3, h rises from -2 to 0
    // and the run is cut from 3 to 1.
    if (!s.prewarm)
    {
        h = std::max(h, 0.0f);
        outTime = std::min(outTime, x);
    }
    // At speed 2 half the time is enough. The lower bound keeps a speed of 0 from dividing by
    // zero.
    outTime /= std::max(s.simulationSpeed, 0.001f);
    const float sign = h < 0.0f ? -1.0f : 1.0f;
    // A negative h is moved up by whole durations, so the run ends on a cycle boundary when x is
    // 0. For a duration of 5 and a life of 7, h = -7 gives start 3 and end 10, and 7 s from cycle
    // time 3 land on 10.
    const float start = h < 0.0f ? h + D * std::ceil(-h / D) : h;
    const float end = std::fabs(h) + start;
    st.cycleTime = std::fmod(start, D);
    // If adding a step doesn't change the float, the loop below would never end. With a step of
    // 0.02 that happens from 524288 on, where neighbouring floats are 0.0625 apart. Written as a
    // negated test so that NaN is refused too.
    if (!(end + f > end && start + f > start))
    {
        ErrorStringObject(
            "Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large "
            "value.",
            GetInstanceID());
        return false;
    }
    // A scratch state with the system's seed: the loop emits nothing and only its fractional carry
    // is taken over at the end.
    EmissionState local;
    local.Restart(s.randomSeed);
    const Vector3f still(0.0f, 0.0f, 0.0f);
    bool stepped = false;
    // The small margin keeps rounding in t from adding one more step at the end.
    for (float t = start; t + 0.0001f < end; t += f)
    {
        stepped = true;
        if (!m.emissionModule.enabled)
            continue;
        // Both ends are wrapped separately, so b is below a in the step that crosses the end of
        // the duration.
        const float a = std::fmod(t, D), b = std::fmod(t + f, D);
        m.emissionModule.EmitOverDistance(local, still, a, f, D);
        uint64_t rateCount = 0;
        m.emissionModule.EmitOverTime(local, rateCount, a, b, D);
    }
    const float u = stepped ? local.carry : 0.0f;
    // For a negative h the fraction is mirrored: a carry of 0.3 becomes 0.7001, against 0.3001
    // otherwise.
    st.emission.carry = (sign > 0.0f ? u : 1.0f - u) + 0.0001f;
    return true;
}

namespace
{
// The longest life down the sub-emitter tree below `system`; systems already on the path are not
// entered again (a cycle of sub-emitters would never end).
float SubEmitterChainLifetimeOnPath(ParticleSystem& system, float base, dynamic_array<ParticleSystem*>& path)
{
    // Each child's longest life is added to the sum so far and the maximum over the branches wins.
    // From a base of 2, a child of 3 with a child of 1 gives 5, then 6. A leaf returns 0, which is
    // why the child's own sum also takes part in the maximum.
    const SubModule& sub = system.GetModules().subModule;
    const size_t n = sub.GetSubEmitterCount();
    if (n == 0)
        return 0.0f;
    dynamic_array<ParticleSystem*> children(kMemTempAlloc);
    children.resize_uninitialized(n);
    uint32_t births = 0, collisions = 0, deaths = 0;
    // Sized for every slot first, then cut to the number actually collected. The three counters
    // are required by the call but not used here.
    children.resize_uninitialized(
        sub.CollectSubEmitters(&system, children.data(), nullptr, births, collisions, deaths));
    float longest = 0.0f;
    for (ParticleSystem* child : children)
    {
        if (std::find(path.begin(), path.end(), child) != path.end())
            continue;
        const float a = base + child->GetModules().initialModule.startLifetime.FindValueRange().second;
        // Pushed and popped around the descent, so path holds just the ancestors; a system shared
        // by two separate branches is still counted in both.
        path.push_back(child);
        longest = std::max({longest, a, SubEmitterChainLifetimeOnPath(*child, a, path)});
        path.pop_back();
    }
    return longest;
}
} // namespace

// The system itself is put on the path first, so a sub-emitter leading back to it ends there.
float ParticleSystem::SubEmitterChainLifetime(float base) const
{
    ParticleSystem& self = const_cast<ParticleSystem&>(*this);
    dynamic_array<ParticleSystem*> path(kMemTempAlloc);
    path.push_back(&self);
    return SubEmitterChainLifetimeOnPath(self, base, path);
}

// Suspends updates but keeps the particles; the stamped time is what the catch-up is measured
// from. Outside play mode nothing is culled.
void ParticleSystem::Cull()
{
    if (!IsGamePlaying())
        return;
    m_State->culled = true;
    m_State->culledAtTime = CurrentGameTime();
    RemoveFromUpdateList();
}

void ParticleSystem::OnBecameInvisible()
{
    const TypeRecord* rendererType = FindTypeByPersistentClassID(kParticleRendererClassID);
    if (GetGameObjectPtr() == nullptr || rendererType == nullptr ||
        GetGameObject().QueryComponentByType(rendererType) == nullptr)
        return;
    // Only a procedural state can be recomputed from elapsed time. A system changed by scripts
    // must keep updating while invisible.
    const ParticlePlaybackState& st = *m_State;
    if (!st.culled && st.proceduralAllowed && !st.nonProcedural)
        Cull();
}

// Makes up the time spent culled in one or two synchronous runs, then returns the system to normal
// updates. The stop flag and stop time are saved before and put back after, since Play turns
// emission on again.
void ParticleSystem::OnBecameVisible()
{
    ParticlePlaybackState& st = *m_State;
    if (!st.culled)
        return;
    // Cleared first, so that IsPlaying looks at playState alone; whether the system outlived its
    // culling is tested separately below.
    st.culled = false;
    if (!IsPlaying() || !IsGamePlaying())
        return;
    const double now = CurrentGameTime();
    if (!IsAliveAt(now))
    {
        StopAt(false, now);
        return;
    }
    const double elapsed = now - st.culledAtTime;
    const bool wasStopped = st.emissionStopped;
    const double stoppedAt = st.stopTime;
    const float length = m_Settings->lengthInSec;
    const bool looping = m_Settings->looping;
    // A looping system repeats with its duration, so 23 s away with a length of 5 cost only 3 s of
    // simulation. A non-looping one needs the full time.
    const auto wrap = [&](double t) { return static_cast<float>(looping ? std::fmod(t, length) : t); };
    const auto catchUp = [&](float t)
    {
        st.playState = 1;
        SimulateNow(kParticleUpdateUseFixedStep, t);
        st.playState = 2;
        st.restartPending = false;
        RemoveFromUpdateList();
    };
    // Stopped while culled: the catch-up is split at the stop. Culled at 10, stopped at 12 and
    // seen at 13 means 2 s with emission and 1 s without.
    if (st.stopTime > st.culledAtTime)
    {
        const double emitting = st.stopTime - st.culledAtTime;
        st.emissionStopped = false;
        catchUp(wrap(emitting));
        st.emissionStopped = true;
        catchUp(wrap(elapsed - emitting));
    }
    else
        catchUp(wrap(elapsed));
    // With no restart pending, Play resumes from the caught-up state instead of resetting it.
    st.restartPending = false;
    RemoveFromUpdateList();
    Play(true);
    st.emissionStopped = wasStopped;
    st.stopTime = stoppedAt;
}

// Reseeds this system and its direct sub-emitters; deeper levels aren't visited.
void ParticleSystem::ResetModules()
{
    ResetOwnModuleStates();
    const size_t n = m_Modules->subModule.GetSubEmitterCount();
    if (n == 0)
        return;
    dynamic_array<ParticleSystem*> children(kMemTempAlloc);
    children.resize_uninitialized(n);
    uint32_t births = 0, collisions = 0, deaths = 0;
    children.resize_uninitialized(
        m_Modules->subModule.CollectSubEmitters(this, children.data(), nullptr, births, collisions, deaths));
    for (ParticleSystem* child : children)
    {
        // A child with a job of its own may be running it.
        child->SyncJobs(false);
        child->ResetOwnModuleStates();
    }
}

// Everything here starts from the current random seed, so a changed seed takes effect only after
// this has run again.
void ParticleSystem::ResetOwnModuleStates()
{
    m_Modules->lightsModule.SeedDistribution(m_Settings->randomSeed);
    m_Modules->initialModule.Reseed(*m_Settings);
    m_Modules->shapeModule.Reseed(*m_Settings);
    m_Modules->forceModule.SeedFrameRandom(*m_Settings);
    m_Modules->noiseModule.ResetScrollOffset();
    m_Modules->collisionModule.SeedRandom(m_Settings->randomSeed);
}

// Replaces the particles with the script's records. The caller's array is written as well, as
// remaining lifetimes above the start lifetime are lowered in place. The final count can be below
// the requested one, because dead records are removed at the end.
void ParticleSystem::SetParticles(ScriptParticle* particles, size_t count)
{
    ParticlePlaybackState& st = *m_State;
    ParticleArrays& p = *m_Arrays;
    st.nonProcedural = true;
    bool uses3DRotation = false, uses3DSize = false;
    // In a local: the records' stores could otherwise reach it, and it would go through memory on
    // every particle.
    float maxSize = st.maxScriptParticleSize;
    // One pass decides what the whole set needs: any x or y rotation, or unequal size axes, turns
    // on the 3D arrays. The size maximum starts from the stored value, so it only grows.
    for (size_t i = 0; i < count; ++i)
    {
        ScriptParticle& s = particles[i];
        s.remainingLifetime = std::min(s.remainingLifetime, s.startLifetime);
        maxSize = std::max(maxSize, std::max(s.startSize.x, std::max(s.startSize.y, s.startSize.z)));
        uses3DRotation = uses3DRotation || s.rotation.x != 0.0f || s.rotation.y != 0.0f ||
                         s.angularVelocity.x != 0.0f || s.angularVelocity.y != 0.0f;
        uses3DSize = uses3DSize || s.startSize.y != s.startSize.x || s.startSize.z != s.startSize.x;
    }
    st.maxScriptParticleSize = maxSize;
    if (!st.scriptUsed3DRotation && uses3DRotation)
    {
        p.Enable3DRotation();
        st.scriptUsed3DRotation = true;
    }
    if (!st.scriptUsed3DSize && uses3DSize)
    {
        p.Enable3DSize();
        st.scriptUsed3DSize = true;
    }
    p.EnableAxisOfRotation();
    p.SetSubEmitterAccumulatorCount(2);
    // On failure the old particles stay, although the flags and optional arrays above have already
    // changed.
    if (!p.TryReserve(ParticleArrays::RoundCapacity(count)))
    {
        ErrorFormat("Particle system could not allocate room for %llu particles",
                    static_cast<unsigned long long>(count));
        return;
    }
    p.Resize(count);
    p.FromScriptParticles(particles, count, 0);
    ParticleUpdateJobData d;
    d.system = this;
    d.settings = m_Settings;
    d.state = m_State;
    d.shared = ParticleJobData{m_Arrays, m_Modules};
    KillDeadParticles(d, p, false, 0, nullptr);
    UpdateBounds();
}

void ParticleSystem::GetParticles(ScriptParticle* particles, size_t count)
{
    ParticleArrays& p = *m_Arrays;
    p.EnableAxisOfRotation();
    p.SetSubEmitterAccumulatorCount(2);
    p.ToScriptParticles(particles, std::min(count, p.Count()), 0);
}

// --- Frame preparation and jobs ---

void ParticleSystem::PrepareFrame()
{
    ParticlePlaybackState& st = *m_State;
    // What the bounds of this update need of the renderer's settings.
    st.renderer = ParticleBoundsRendererValues();
    if (const ParticleSystemRenderer* renderer = FindParticleSystemRenderer(*this))
        renderer->FillBoundsValues(st.renderer);
    // Has to be read before the matrices are rebuilt below, or the emitter would appear not to
    // have moved.
    st.previousEmitterPosition = st.localToWorld.GetPosition();
    if (GetGameObjectPtr() != nullptr)
        if (Transform* t = GetGameObject().QueryTransform())
            UpdateEmitterMatrices(*t, st.localToWorld, st.emitterRotation, st.shapeScale, st.particleScale);
    Matrix4x4f::Invert_Affine(st.localToWorld, st.worldToLocal);
    UpdateBodyVelocity();
}

void ParticleSystem::UpdateBodyVelocity()
{
    ParticlePlaybackState& st = *m_State;
    const bool hadBody = st.hasRigidbody;
    // Cleared up front, so each early return below leaves the system without a body.
    st.hasRigidbody = false;
    if (m_Settings->moveWithTransform != 1 || GetGameObjectPtr() == nullptr)
        return;
    // The nearest body on the game object or above it, 3D first; the physics modules answer for
    // their own classes (a kinematic body gives no velocity). Without a module nothing is a body.
    Vector3f velocity;
    Component* found = nullptr;
    bool kinematic = false;
    if (IPhysics* physics = GetPhysicsModule())
        if ((found = GetComponentInParents(GetGameObject(), TypeOf<Rigidbody>())) != nullptr)
        {
            auto& body = *reinterpret_cast<Rigidbody*>(found);
            kinematic = physics->IsRigidbodyKinematic(body);
            velocity = physics->GetRigidbodyVelocity(body);
        }
    // The 2D search runs only if no 3D body was found, even when that one is kinematic.
    if (found == nullptr)
        if (IPhysics2D* physics2D = GetPhysics2DModule())
            if ((found = GetComponentInParents(GetGameObject(), TypeOf<Rigidbody2D>())) != nullptr)
            {
                const auto& body = *reinterpret_cast<const Rigidbody2D*>(found);
                kinematic = physics2D->IsRigidbodyKinematic(body);
                const Vector2f v = physics2D->GetRigidbodyVelocity(body);
                velocity = Vector3f(v.x, v.y, 0.0f);
            }
    if (found == nullptr || kinematic || found->GetGameObjectPtr() == nullptr)
        return;
    Transform* bodyTransform = found->GetGameObject().QueryTransform();
    if (bodyTransform == nullptr)
        return;
    const Vector3f position = bodyTransform->GetPosition();
    st.bodyVelocity = velocity;
    // On the first update after Play, or when no body was in use last time, both positions are
    // equal and the displacement is zero.
    st.previousBodyPosition = st.firstUpdateAfterPlay || !hadBody ? position : st.currentBodyPosition;
    st.currentBodyPosition = position;
    st.hasRigidbody = true;
}

// Chooses which scale goes where: mode 0 uses the full hierarchy's scale for matrix and particles,
// mode 1 only the local scale, and the default gives the world scale to the shape and leaves
// particles at 1. Besides the output parameters it writes the state's emitterMatrix.
void ParticleSystem::UpdateEmitterMatrices(Transform& transform, Matrix4x4f& localToWorld, Matrix3x3f& emitterRotation,
                                           Vector3f& shapeScale, Vector3f& particleScale)
{
    const ParticleSystemSettings& s = *m_Settings;
    switch (s.scalingMode)
    {
    case 0:
        shapeScale = Vector3f(1.0f, 1.0f, 1.0f);
        transform.GetLocalToWorldMatrix(localToWorld);
        particleScale = transform.GetWorldScaleLossy();
        break;
    case 1:
        particleScale = transform.GetLocalScale();
        shapeScale = Vector3f(1.0f, 1.0f, 1.0f);
        transform.GetLocalToWorldMatrixNoScale(localToWorld);
        localToWorld.ScaleColumns(particleScale);
        break;
    default:
        particleScale = Vector3f(1.0f, 1.0f, 1.0f);
        transform.GetLocalToWorldMatrixNoScale(localToWorld);
        shapeScale = transform.GetWorldScaleLossy();
        break;
    }
    m_State->emitterMatrix = localToWorld;
    // In a custom space the particles live relative to that transform, or to the world if none is
    // set. emitterMatrix then takes the emitter into that space, and localToWorld becomes the
    // space's own matrix; the product must be formed before it is overwritten.
    if (s.moveWithTransform == 2)
    {
        Matrix4x4f custom = Matrix4x4f::identity;
        if (Transform* space = GetCustomSimulationSpace())
            space->GetLocalToWorldMatrix(custom);
        Matrix4x4f inverse = Matrix4x4f::identity;
        Matrix4x4f::Invert_Full(custom, inverse);
        MultiplyMatrices4x4(inverse, localToWorld, m_State->emitterMatrix);
        localToWorld = custom;
    }
    QuaternionToMatrix3x3(transform.GetLocalRotation(), emitterRotation);
}

// Heap data for an update on another thread. It holds a reference on the arrays and modules until
// DestroyUpdateJobData gives it back. PrepareFrame isn't called here, so the matrices already in
// the state are the ones used.
ParticleUpdateJobData* ParticleSystem::CreateUpdateJobData()
{
    ParticleUpdateJobData* d = TARVO_NEW(ParticleUpdateJobData, kMemTempJobAlloc)();
    d->system = this;
    d->settings = m_Settings;
    d->state = m_State;
    d->shared = AcquireJobData();
    d->ownsReference = true;
    FillTimeValues(*d);
    PrepareUpdateJob(*d);
    return d;
}

void ParticleSystem::DestroyUpdateJobData(ParticleUpdateJobData* d)
{
    if (d == nullptr)
        return;
    if (d->ownsReference)
        ReleaseParticleJobData(d->shared);
    TARVO_DELETE(d, kMemTempJobAlloc);
}

// Gathers on the main thread what the update needs from other objects. The lists are emptied even
// when their module is off, so reused data carries no old entries.
void ParticleSystem::PrepareUpdateJob(ParticleUpdateJobData& d)
{
    // The sub-emitter records before the wind sources, the collision planes after them, the
    // lights' template last.
    d.subEmitterRecords.resize_uninitialized(0);
    d.birthRecordCount = d.collisionRecordCount = d.deathRecordCount = 0;
    if (m_Modules->subModule.enabled)
        m_Modules->subModule.BuildUpdateRecords(d, *this);
    d.windSources.resize_uninitialized(0);
    if (m_Modules->externalForcesModule.enabled)
    {
        const TimeManager* tm = GetTimeManagerPtr();
        const float windTime = tm != nullptr ? static_cast<float>(tm->GetTimeSinceLevelLoad()) : 0.0f;
        ExternalForcesModule::GatherWindSources(d.windSources, windTime);
    }
    d.collisionPlanes.resize_uninitialized(0);
    if (m_Modules->collisionModule.enabled)
        m_Modules->collisionModule.PrepareUpdate(d.collisionPlanes);
    d.triggerShapes = TriggerShapes();
    if (m_Modules->triggerModule.enabled)
        m_Modules->triggerModule.PrepareUpdate(d.triggerShapes, GetInstanceID());
    if (m_Modules->lightsModule.enabled)
    {
        m_Modules->lightsModule.ResolveTemplateLight(GetInstanceID());
        const ParticleSystemRenderer* renderer = FindParticleSystemRenderer(*this);
        d.meshParticles = renderer != nullptr && renderer->GetSettings().renderMode == kParticleRenderMesh;
    }
    // Held for this one update; the update releases it on its own thread.
    if (m_Modules->shapeModule.enabled)
        m_Modules->shapeModule.AcquireMeshData(m_State->worldToLocal);
}

// Waits for this system's update and publishes its results. Call it before touching particles or
// modules that a job may be using.
void ParticleSystem::SyncJobs(bool waitForRendering)
{
    if (jobPending)
    {
        // Cleared before the results are applied, so a nested call finds nothing pending and
        // doesn't apply them twice.
        jobPending = false;
        if (!updateFence.IsEmpty())
            WaitForJobFence(updateFence);
        const ParticleSystemGlobals* g = GetParticleSystemGlobals();
        // A frame with zero delta time still waits for the job but reports no bounds and sends no
        // events.
        if (g != nullptr && g->frameDeltaTime != 0.0f)
            ApplyJobResults();
    }
    if (waitForRendering)
        SyncRenderingJobs();
}

void ParticleSystem::ApplyJobResults()
{
    ReportBoundsToRenderer();
    SendParticleEvents();
    ParticlePlaybackState& st = *m_State;
    if (st.transformChangePending)
        st.transformChangePending = false;
    if (m_Modules->lightsModule.enabled)
    {
        // One callback serves all systems, hence the check before registering.
        CallbackArray<void*>& culling = GetGlobalCallbacks().cullingExtension;
        if (!culling.IsRegistered(&ParticleSystem::LightsRenderCallback))
            culling.Register(&ParticleSystem::LightsRenderCallback);
    }
}

void ParticleSystem::ReportBoundsToRenderer()
{
    ParticleSystemRenderer* renderer = FindParticleSystemRenderer(*this);
    if (renderer == nullptr)
        return;
    Vector3f center, extents;
    ComputeWorldBounds(center, extents);
    renderer->SetWorldBounds(AABB(center, extents), GetSettings().scalingMode);
}

void ParticleSystem::SyncRenderingJobs()
{
    ParticleSystemGlobals* g = GetParticleSystemGlobals();
    if (g == nullptr)
        return;
    // The device's CPU fences of the two geometry streams are waited on by the renderer's side.
    for (JobFence* fence : {&g->geometryFenceA, &g->geometryFenceB})
        if (!fence->IsEmpty())
            WaitForJobFence(*fence);
}

// Finishes the frame's jobs and retires systems that have stopped emitting and run out of
// particles. The index advances only when nothing was removed, as removal puts another system in
// the same slot.
void ParticleSystem::EndUpdateAll()
{
    ParticleSystemGlobals* g = GetParticleSystemGlobals();
    if (g == nullptr)
        return;
    for (size_t i = 0; i < g->updateList.size();)
    {
        ParticleSystem* system = g->updateList[i];
        system->SyncJobs(false);
        if (system->m_Arrays->Count() == 0 && system->m_State->emissionStopped)
        {
            // Its lights go off with it. The last system takes this slot.
            system->m_Modules->lightsModule.DeactivateLights();
            system->m_State->playState = 0;
            system->RemoveFromUpdateList();
        }
        else
            ++i;
    }
}

// --- What scripts call (each first waits for the jobs of the system and of the geometry) ---

bool ParticleSystem::ScriptIsPlaying()
{
    SyncJobs(true);
    return IsPlaying();
}

int32_t ParticleSystem::ScriptGetParticleCount()
{
    SyncJobs(true);
    return static_cast<int32_t>(m_Arrays->Count());
}

void ParticleSystem::ScriptSetStartColor(const ColorRGBAf& color)
{
    SyncJobs(true);
    SetStartColor(color.r, color.g, color.b, color.a);
}

void ParticleSystem::ScriptSetParticles(ScriptParticle* particles, size_t arrayLength, int32_t size)
{
    SyncJobs(true);
    // A negative size, or one beyond the array, means the whole array: for 10 records, -1 and 12
    // give 10, and 4 gives 4. The sign is tested before the cast, which would turn -1 into a huge
    // number.
    const size_t count = size < 0 || static_cast<size_t>(size) > arrayLength ? arrayLength : static_cast<size_t>(size);
    SetParticles(particles, count);
}

int32_t ParticleSystem::ScriptGetParticles(ScriptParticle* particles, size_t arrayLength)
{
    SyncJobs(true);
    const size_t count = std::min(m_Arrays->Count(), arrayLength);
    GetParticles(particles, count);
    return static_cast<int32_t>(count);
}

// Copies the live particles of one trigger list, 0 to 3 in the order of the array below. The
// result counts all of them, not just those copied: 5 live particles and room for 3 write 3
// records and return 5.
int32_t ParticleSystem::ScriptGetTriggerParticles(int32_t situation, ScriptParticle* particles, size_t arrayLength)
{
    SyncJobs(true);
    ParticleArrays& p = *m_Arrays;
    dynamic_array<uint32_t>* const lists[] = {&p.triggerInside, &p.triggerOutside, &p.triggerEnter, &p.triggerExit};
    if (situation < 0 || situation > 3)
        return 0;
    const dynamic_array<uint32_t>& list = *lists[situation];
    // The arrays a script particle reads, as GetParticles makes them.
    p.EnableAxisOfRotation();
    p.SetSubEmitterAccumulatorCount(2);
    // Only live particles count: the list may still name indices past a count shrunk since.
    size_t live = 0;
    for (const uint32_t index : list)
    {
        if (index >= p.Count())
            continue;
        if (live < arrayLength)
            p.ToScriptParticles(particles + live, 1, index);
        ++live;
    }
    return static_cast<int32_t>(live);
}

void ParticleSystem::ScriptPlay()
{
    SyncJobs(true);
    Play(true);
}

void ParticleSystem::ScriptStop(int32_t stopBehavior)
{
    SyncJobs(true);
    Stop(stopBehavior != 0);
}

void ParticleSystem::ScriptClear()
{
    SyncJobs(true);
    Clear();
}

// Marks the system non-procedural, as its state no longer follows from elapsed time alone; it
// isn't culled again until a restart clears the mark. Support is evaluated after the change, so
// that it sees the new value.
void ParticleSystem::ScriptSetEmissionEnabled(bool enabled)
{
    SyncJobs(true);
    m_Modules->emissionModule.enabled = enabled;
    m_State->nonProcedural = true;
    m_State->proceduralAllowed = SupportsProceduralMode();
}

void ParticleSystem::ScriptSetRateOverTime(const MinMaxCurve& rate)
{
    SyncJobs(true);
    m_Modules->emissionModule.rateOverTime = rate;
    m_State->nonProcedural = true;
    m_State->proceduralAllowed = SupportsProceduralMode();
}
