// The frame's particle update: the begin step prepares every listed system and schedules one job
// per family (a system, then its sub-emitters, each after its parent); the end step waits and
// applies the results. Also the module interface and the player-loop hooks.
#include "Runtime/Cameras/Lights/LightCulling.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GraphicsSettings/QualitySettings.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/ParticleSystemInterfaces.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Rendering/RenderableScene.h"

#include <algorithm>

namespace
{
// The sub-emitter systems of `system` (only with its sub-emitter module enabled).
void CollectSubEmitterSystems(const ParticleSystem& system, dynamic_array<ParticleSystem*>& out)
{
    // Emptied first, so a caller can reuse one array for many systems and gets an empty result on
    // the early returns.
    out.resize_uninitialized(0);
    const SubModule& sub = const_cast<ParticleSystem&>(system).GetModules().subModule;
    if (!sub.enabled)
        return;
    const size_t n = sub.GetSubEmitterCount();
    if (n == 0)
        return;
    // Sized for the largest possible result, since the call fills a raw pointer, then cut to the
    // number it returns. The three counters are required arguments and are not used here.
    out.resize_uninitialized(n);
    uint32_t birth = 0, collision = 0, death = 0;
    out.resize_uninitialized(sub.CollectSubEmitters(&system, out.data(), nullptr, birth, collision, death));
}

bool OnPath(const dynamic_array<const ParticleSystem*>& path, const ParticleSystem* system)
{
    // The path holds only the chain from the starting system down to the current one, so a linear
    // search is enough.
    return std::find(path.begin(), path.end(), system) != path.end();
}

void ReportRepeatedSubEmitter(const ParticleSystem& owner)
{
    ErrorStringObject(SubModule::kSelfReferenceError, owner.GetInstanceID());
}

void MarkSubEmittersOnPath(ParticleSystem& system, dynamic_array<const ParticleSystem*>& path)
{
    // Walks down the sub-emitter tree and flags each child as driven by a parent, which keeps it
    // from becoming a root in the begin step. The path stops cycles: with A -> B -> A, the second
    // A is reported and skipped. Two different parents sharing one child is no cycle, because each
    // system leaves the path when its call ends.
    dynamic_array<ParticleSystem*> children(kMemTempAlloc);
    CollectSubEmitterSystems(system, children);
    path.push_back(&system);
    for (ParticleSystem* child : children)
    {
        if (OnPath(path, child))
        {
            ReportRepeatedSubEmitter(system);
            continue;
        }
        ParticlePlaybackState& st = child->GetState();
        st.emissionStopped = true;
        st.nonProcedural = true;
        st.drivenByParent = true;
        // A child in the update list is not descended into, as the begin step starts a marking
        // walk from every listed system anyway.
        if (child->GetUpdateListIndex() < 0)
            MarkSubEmittersOnPath(*child, path);
    }
    path.pop_back();
}

void BuildFamilyOnPath(ParticleSystem& system, dynamic_array<ParticleFamilyEntry>& list, int32_t depth,
                       dynamic_array<const ParticleSystem*>& path)
{
    // Appends descendants depth first, each parent ahead of its children. The caller has already
    // put the starting system into the list; only the systems below it are added here.
    dynamic_array<ParticleSystem*> children(kMemTempAlloc);
    CollectSubEmitterSystems(system, children);
    path.push_back(&system);
    for (ParticleSystem* child : children)
    {
        if (OnPath(path, child))
        {
            ReportRepeatedSubEmitter(system);
            continue;
        }
        // Updated only at its deepest position, after all its parents. An entry at this depth or
        // deeper was added below a sibling, so it already follows this system: one job is enough.
        bool placedDeeper = false;
        // Say R has children A and B, and B also has A. A is first listed at depth 0 and then met
        // again at depth 1 under B: the first entry is nulled and A is appended after B. If B
        // comes first, A already stands at depth 1 and the later visit at depth 0 is skipped.
        for (ParticleFamilyEntry& earlier : list)
            if (earlier.system == child)
            {
                // Nulled and not erased, so the walk over the list stays valid; scheduling skips
                // such entries. The children of a moved system move too, since the recursion below
                // visits them again one level deeper.
                if (earlier.depth < depth)
                    earlier.system = nullptr;
                else
                    placedDeeper = true;
            }
        if (placedDeeper)
            continue;
        // Holds the address of the parent's fence, not its value: the fence is only filled when
        // the parent is scheduled, which happens earlier in list order.
        list.push_back(ParticleFamilyEntry{child, &system.updateFence, depth});
        BuildFamilyOnPath(*child, list, depth + 1, path);
    }
    path.pop_back();
}

double CurrentTime()
{
    const TimeManager* tm = GetTimeManagerPtr();
    return tm != nullptr ? tm->GetCurTime() : 0.0;
}

bool DoesWorldCollisions(const ParticleSystem& system)
{
    const CollisionModule& c = const_cast<ParticleSystem&>(system).GetModules().collisionModule;
    // Type 1 is the collision mode that casts rays into the scene; other types need no raycast
    // budget.
    return c.enabled && c.type == 1;
}

// World collisions and triggers finish within the begin step (physics queries, callbacks).
bool FinishesInBeginStep(ParticleSystem& system)
{
    return system.GetModules().triggerModule.enabled || DoesWorldCollisions(system);
}

// --- Lanes ---
//
// A system's job mostly streams its arrays, and they are still in the caches of the thread that
// wrote them the frame before: run there again, a job takes about half the time it takes on
// another processor. So the kicked families go to lane jobs, one per thread that can run them; a
// lane runs whole families (parents first), first those its thread ran last frame, then any no
// thread has taken yet, from the end (where the other threads' own come last).

struct ParticleLaneBatch
{
    // Jobs of all families lie back to back, and each end is one past a family's last job:
    // families of 3, 1 and 2 jobs give ends 3, 4 and 6. The other two arrays hold one entry per
    // family.
    dynamic_array<ParticleUpdateJobData*> jobs{kMemTempJobAlloc};
    dynamic_array<uint32_t> familyEnds{kMemTempJobAlloc};
    dynamic_array<int32_t> preferredWorkers{kMemTempJobAlloc};
    dynamic_array<uint8_t> claimed{kMemTempJobAlloc};
};

void RunLaneFamily(ParticleLaneBatch& batch, size_t family, int32_t worker)
{
    // Several lanes may reach the same family; the one whose exchange returns 0 owns it and the
    // others leave. This makes each family run exactly once without a lock.
    if (__atomic_exchange_n(&batch.claimed[family], static_cast<uint8_t>(1), __ATOMIC_ACQ_REL) != 0)
        return;
    const uint32_t first = family == 0 ? 0 : batch.familyEnds[family - 1];
    // Written before the jobs run, because their data is gone afterwards. The first job belongs to
    // the family's root, and that is where the next kick looks up the preferred worker.
    batch.jobs[first]->system->laneWorker = worker;
    // Running in list order on one thread takes the place of fences between parents and children.
    for (uint32_t i = first; i < batch.familyEnds[family]; ++i)
        ParticleSystem::UpdateJob(batch.jobs[i]);
}

void RunLane(void* raw, unsigned)
{
    ParticleLaneBatch& batch = *static_cast<ParticleLaneBatch*>(raw);
    const int32_t worker = GetJobWorkerNumber();
    const size_t n = batch.familyEnds.size();
    // First pass: families this worker ran last time, whose data may still be in its caches.
    for (size_t f = 0; f < n; ++f)
        if (batch.preferredWorkers[f] == worker)
            RunLaneFamily(batch, f, worker);
    // Second pass: whatever is still unclaimed, so no family is left over when its preferred
    // worker is busy or gets no lane. The decrement inside the condition lets the unsigned index
    // stop cleanly after 0.
    for (size_t f = n; f-- > 0;)
        RunLaneFamily(batch, f, worker);
}

void FreeLaneBatch(void* raw)
{
    TARVO_DELETE(static_cast<ParticleLaneBatch*>(raw), kMemTempJobAlloc);
}

// Hands the complete families waiting in the lanes to lane jobs; every system among them takes the
// lanes' fence. The entries of a family still being prepared stay.
void KickLanes(ParticleSystemGlobals& g)
{
    if (g.laneFamilyEnds.empty())
        return;
    // The last complete end; jobs beyond it belong to a family that is still being prepared and
    // must not run yet.
    const uint32_t jobCount = g.laneFamilyEnds.back();
    auto* batch = TARVO_NEW(ParticleLaneBatch, kMemTempJobAlloc)();
    batch->jobs.assign(g.laneJobs.begin(), g.laneJobs.begin() + jobCount);
    batch->familyEnds.assign(g.laneFamilyEnds.begin(), g.laneFamilyEnds.end());
    const size_t families = batch->familyEnds.size();
    batch->preferredWorkers.resize_uninitialized(families);
    // The first job of a family starts where the previous family ends, and at 0 for the first one.
    for (size_t f = 0; f < families; ++f)
        batch->preferredWorkers[f] = batch->jobs[f == 0 ? 0 : batch->familyEnds[f - 1]]->system->laneWorker;
    batch->claimed.resize_initialized(families, 0);
    // Read before the kick: the lanes free the job data (and, with no job system, run at once).
    dynamic_array<ParticleSystem*> systems(kMemTempAlloc);
    systems.resize_uninitialized(jobCount);
    for (uint32_t i = 0; i < jobCount; ++i)
        systems[i] = g.laneJobs[i]->system;
    // The unfinished family's jobs move to the front. Together with the emptied ends this makes
    // its start index 0 again, which the scheduling code relies on when it closes the family.
    g.laneJobs.erase(g.laneJobs.begin(), g.laneJobs.begin() + jobCount);
    g.laneFamilyEnds.resize_uninitialized(0);

    // No more lanes than families: 3 families on 8 workers give 3 lanes, 20 families give 9. The
    // extra one is for the thread that schedules.
    const unsigned lanes = static_cast<unsigned>(std::min<size_t>(families, GetJobWorkerCount() + 1));
    JobFence fence;
    // From here the batch belongs to the jobs, which free it when the last lane is done; it must
    // not be touched below.
    ScheduleJobForEach(fence, &RunLane, batch, lanes, &FreeLaneBatch);
    // All systems share one fence, so waiting for any of them waits for every lane of this kick.
    for (ParticleSystem* system : systems)
        system->updateFence = fence;
}

// Kicks the lanes when a complete family waiting there holds `system`, so that it can be waited
// for.
void KickLanesHolding(ParticleSystemGlobals* g, const ParticleSystem& system)
{
    // A system whose job still sits in the lanes has no fence for that job yet, so waiting for it
    // without a kick would wait for nothing. Only complete families are searched.
    if (g == nullptr || g->laneFamilyEnds.empty())
        return;
    for (uint32_t i = 0; i < g->laneFamilyEnds.back(); ++i)
        if (g->laneJobs[i]->system == &system)
        {
            KickLanes(*g);
            return;
        }
}

// --- The module interface ---

class ParticlesModule final : public IParticleSystem
{
  public:
    void SyncAllParticleSystems() override { ParticleSystem::SyncAllJobs(); }
};

void ParticleBeginUpdateStep()
{
    ParticleSystem::BeginUpdateAll();
}

void ParticleEndUpdateStep()
{
    ParticleSystem::EndUpdateAll();
}

void ParticleModuleStartup(ModuleRegistry&)
{
    // Built with placement new in labelled memory, so the shut-down has to call the destructor
    // itself and free with the same label.
    void* memory = MallocWithLabel(sizeof(ParticlesModule), 16, kMemParticles, kAllocateOptionNone, "", __LINE__);
    SetParticleSystemModule(new (memory) ParticlesModule());
    InstallParticleSystemPlayerLoopSteps();
}

void ParticleModuleSecondary(ModuleRegistry&) {}

void ParticleModuleShutdown(ModuleRegistry&)
{
    UninstallParticleSystemPlayerLoopSteps();
    GetGlobalCallbacks().cullingExtension.Unregister(&ParticleSystem::LightsRenderCallback);
    IParticleSystem* module = GetParticleSystemModule();
    // The global pointer is cleared before the object is destroyed, so nobody can fetch a module
    // that is going away. Shutting down without a module stops here.
    SetParticleSystemModule(nullptr);
    if (module == nullptr)
        return;
    module->~IParticleSystem();
    FreeWithLabel(module, kMemParticles);
}
} // namespace

void InstallParticleSystemPlayerLoopSteps()
{
    NoteSeamInstalled("InstallParticleSystemPlayerLoopSteps", true);
    PlayerLoopStep* steps = GetPlayerLoopStepTable().steps;
    steps[kStepParticleSystemBeginUpdate] = &ParticleBeginUpdateStep;
    steps[kStepParticleSystemEndUpdate] = &ParticleEndUpdateStep;
}

void UninstallParticleSystemPlayerLoopSteps()
{
    // Uses the same name as the installation, with false, so that both notes concern one seam.
    NoteSeamInstalled("InstallParticleSystemPlayerLoopSteps", false);
    PlayerLoopStep* steps = GetPlayerLoopStepTable().steps;
    // Each slot is cleared only if it still holds this module's step; a replacement stays in
    // place.
    if (steps[kStepParticleSystemBeginUpdate] == &ParticleBeginUpdateStep)
        steps[kStepParticleSystemBeginUpdate] = nullptr;
    if (steps[kStepParticleSystemEndUpdate] == &ParticleEndUpdateStep)
        steps[kStepParticleSystemEndUpdate] = nullptr;
}

void RegisterParticleSystemModuleCallbacks(ModuleRegistry& registry)
{
    registry.moduleSecondary.Register(&ParticleModuleSecondary);
    registry.moduleStartup.Register(&ParticleModuleStartup);
    registry.moduleShutdown.Register(&ParticleModuleShutdown);
}

// --- Marking and families ---

void ParticleSystem::MarkSubEmitters()
{
    dynamic_array<const ParticleSystem*> path(kMemTempAlloc);
    MarkSubEmittersOnPath(*this, path);
}

void ParticleSystem::BuildFamily(dynamic_array<ParticleFamilyEntry>& list, int32_t depth)
{
    dynamic_array<const ParticleSystem*> path(kMemTempAlloc);
    BuildFamilyOnPath(*this, list, depth, path);
}

void ParticleSystem::DistributeRaycastBudget(int32_t budget, const int32_t* counts, int32_t* shares, size_t n)
{
    if (n == 0)
        return;
    // First round: everyone gets at most an equal share. With a budget of 100 and counts 10, 80
    // and 50 the share is 33, giving 10, 33 and 33 and leaving 24. Negative counts are treated as
    // 0.
    const int32_t share = std::max(0, budget / static_cast<int32_t>(n));
    for (size_t i = 0; i < n; ++i)
    {
        shares[i] = std::min(std::max(counts[i], 0), share);
        budget = std::max(0, budget - shares[i]);
    }
    // Second round: the rest goes to those still short, in list order. In the example the second
    // system takes all 24 and ends with 57, for a total of 100. When the budget is smaller than n
    // the share is 0, and this round alone hands it out to the first systems.
    for (size_t i = 0; i < n && budget > 0; ++i)
    {
        const int32_t more = std::min(std::max(counts[i], 0) - shares[i], budget);
        if (more > 0)
        {
            shares[i] += more;
            budget -= more;
        }
    }
}

void ParticleSystem::DistributeCollisionBudget()
{
    ParticleSystemGlobals* g = GetParticleSystemGlobals();
    if (g == nullptr)
        return;
    dynamic_array<ParticleSystem*> shared(kMemTempAlloc);
    dynamic_array<int32_t> counts(kMemTempAlloc);
    for (ParticleSystem* system : g->updateList)
    {
        CollisionModule& c = system->GetModules().collisionModule;
        // Reset for every listed system before any test, so one that is skipped this frame does
        // not cast with last frame's budget. The frame check below runs ahead of the other tests
        // too, and asks with a budget of 1 just to learn whether any ray is allowed.
        system->raycastBudget = 0;
        // Low quality collides every fifth frame; a change of quality collides at once.
        const bool frameDue = CollisionModule::FrameRaycastBudget(c.quality, 1, system->collisionCountdown,
                                                                  system->cachedCollisionQuality) > 0;
        if (!DoesWorldCollisions(*system) || !frameDue || system->GetGameObjectPtr() == nullptr ||
            !system->GetGameObject().IsActive())
            continue;
        const int32_t count = static_cast<int32_t>(std::min<size_t>(system->GetArrays().Count(), INT32_MAX));
        // Quality 0 gets one ray per particle and takes nothing from the shared budget; the other
        // qualities compete for it.
        if (c.quality == 0)
            system->raycastBudget = count;
        else
        {
            shared.push_back(system);
            counts.push_back(count);
        }
    }
    if (shared.empty())
        return;
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Without quality settings the budget is 0, so the sharing systems cast no rays this frame.
    const int32_t budget = quality != nullptr ? quality->GetCurrent().particleRaycastBudget : 0;
    dynamic_array<int32_t> shares(kMemTempAlloc);
    shares.resize_initialized(shared.size(), 0);
    DistributeRaycastBudget(budget, counts.data(), shares.data(), shared.size());
    for (size_t i = 0; i < shared.size(); ++i)
        shared[i]->raycastBudget = shares[i];
}

// --- Scheduling ---

void ParticleSystem::ScheduleFamily(dynamic_array<ParticleFamilyEntry>& family, dynamic_array<JobFence*>& fences,
                                    double t)
{
    // Bound to the system and not to the list entry: the next call grows the list and may move its
    // entries.
    ParticleSystem& root = *family[0].system;
    root.BuildFamily(family, 0);
    ParticleSystemGlobals* g = GetParticleSystemGlobals();
    // A single member that must finish within the begin step takes the whole family off the lanes.
    // It then gets separate jobs with their own fences, so the begin step waits for this family
    // alone and not for a lane kick.
    bool lanes = g != nullptr && g->lanesOpen;
    for (const ParticleFamilyEntry& entry : family)
        if (entry.system != nullptr && FinishesInBeginStep(*entry.system))
            lanes = false;
    dynamic_array<ParticleSystem*> children(kMemTempAlloc);
    for (size_t i = 0; i < family.size(); ++i)
    {
        ParticleSystem* system = family[i].system;
        if (system == nullptr)
            continue;
        ParticlePlaybackState& st = *system->m_State;
        // Index 0 is the root, which plays by its own state. A sub-emitter is put into the playing
        // state with its own emission stopped, so it does not emit by itself, and it joins the
        // update list only while its game object is active.
        if (i > 0)
        {
            if (system->GetGameObjectPtr() != nullptr && system->GetGameObject().IsActive())
            {
                if (st.playState != 1)
                {
                    st.playState = 1;
                    st.emissionStopped = true;
                }
                system->AddToUpdateList();
            }
            st.emissionStopped = true;
            st.stopTime = t;
        }
        // A sub-emitter another family scheduled already: its job is waited for before this
        // system's preparation readies it (the preparation writes the child's arrays).
        CollectSubEmitterSystems(*system, children);
        for (ParticleSystem* child : children)
        {
            if (!child->jobPending)
                continue;
            ReportRepeatedSubEmitter(*system);
            // The kick has to come before the wait, because a job still queued in the lanes gets
            // its fence only there.
            KickLanesHolding(g, *child);
            child->jobPending = false;
            if (!child->updateFence.IsEmpty())
                WaitForJobFence(child->updateFence);
        }
        // The system may itself have a job under way; its arrays must be at rest before the new
        // job data is created from it.
        if (system->jobPending)
        {
            KickLanesHolding(g, *system);
            if (!system->updateFence.IsEmpty())
                WaitForJobFence(system->updateFence);
        }
        ParticleUpdateJobData* data = system->CreateUpdateJobData();
        // Set before the job is handed over, since the job may start at once.
        data->spawnSubEmitter = &ParticleSystem::SpawnSubEmitter;
        system->jobPending = true;
        if (lanes)
        {
            // Its fence comes with the kick (the old one is waited for, as a scheduling call
            // would); the lane runs the family in this order.
            WaitForJobFence(system->updateFence);
            g->laneJobs.push_back(data);
            continue;
        }
        // A child's job depends on its parent's fence, which is already set because parents come
        // earlier in the list. The root has no parent fence and starts freely.
        if (family[i].parentFence != nullptr)
            ScheduleJobDepends(system->updateFence, &ParticleSystem::UpdateJob, data, *family[i].parentFence);
        else
            ScheduleJob(system->updateFence, &ParticleSystem::UpdateJob, data);
        // Collected as pointers, so the begin step can wait for them after all families have been
        // scheduled.
        if (FinishesInBeginStep(*system))
            fences.push_back(&system->updateFence);
    }
    // Closes the family by recording its end, but only if it added jobs. When a kick halfway
    // through emptied the ends, the comparison starts from 0, matching the jobs moved to the
    // front.
    if (lanes && g->laneJobs.size() > (g->laneFamilyEnds.empty() ? 0u : g->laneFamilyEnds.back()))
        g->laneFamilyEnds.push_back(static_cast<uint32_t>(g->laneJobs.size()));
}

void ParticleSystem::BeginUpdateAll()
{
    ParticleSystemGlobals* g = GetParticleSystemGlobals();
    const TimeManager* tm = GetTimeManagerPtr();
    if (g == nullptr || tm == nullptr)
        return;
    const float dt = tm->GetDeltaTime();
    // Stored first, so that SyncJobs applies nothing in a frame of no time.
    g->frameDeltaTime = dt;
    if (dt == 0.0f || !IsGamePlaying())
        return;

    // The list can grow while sub-emitters join it: work on a copy.
    dynamic_array<ParticleSystem*> listed(kMemTempAlloc);
    listed.assign(g->updateList.begin(), g->updateList.end());
    // A separate pass, since marking reaches across systems: clearing inside the marking loop
    // would wipe a flag that an earlier parent had just set.
    for (ParticleSystem* system : listed)
        system->m_State->drivenByParent = false;
    for (ParticleSystem* system : listed)
        system->MarkSubEmitters();
    dynamic_array<ParticleSystem*> roots(kMemTempAlloc);
    roots.reserve(listed.size());
    // By now all marks are in place, so a system without the flag has no listed parent and heads a
    // family. The others are scheduled through their parents.
    for (ParticleSystem* system : listed)
    {
        system->PrepareFrame();
        if (!system->m_State->drivenByParent)
            roots.push_back(system);
    }
    // Comes after the preparation of all systems, because the shares depend on their particle
    // counts, and before scheduling, because the jobs use them.
    DistributeCollisionBudget();

    dynamic_array<JobFence*> fences(kMemTempAlloc);
    dynamic_array<ParticleFamilyEntry> family(kMemTempAlloc);
    family.reserve(16);
    SyncRenderingJobs();
    // Read once, so all sub-emitters started in this frame share the same stop time.
    const double t = CurrentTime();
    // Families may only queue in the lanes while this flag is set, because the kick below is what
    // finally starts them.
    g->lanesOpen = true;
    for (ParticleSystem* root : roots)
    {
        family.resize_uninitialized(0);
        family.push_back(ParticleFamilyEntry{root, nullptr, 0});
        ScheduleFamily(family, fences, t);
    }
    g->lanesOpen = false;
    // Started ahead of the waiting below, so the lanes already work while this thread waits for
    // the other families.
    KickLanes(*g);
    // Backwards, because children are scheduled after the parents they depend on: waiting for a
    // late fence usually covers the earlier ones.
    for (size_t i = fences.size(); i-- > 0;)
        if (!fences[i]->IsEmpty())
            WaitForJobFence(*fences[i]);
}

void ParticleSystem::SyncAllJobs()
{
    ParticleSystemGlobals* g = GetParticleSystemGlobals();
    if (g == nullptr)
        return;
    // The size is read again on each round, so the loop stays within the list even if a sync
    // changes its length.
    for (size_t i = 0; i < g->updateList.size(); ++i)
        g->updateList[i]->SyncJobs(false);
}

// --- Messages ---

void ParticleSystem::SendParticleEvents()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    // Scripts may destroy this system or its arrays' owner meanwhile: hold the arrays, and refuse
    // immediate destruction for the dispatch.
    ParticleJobData held = AcquireJobData();
    const uint32_t previousFlags =
        SetDisallowedOperationFlags(GetDisallowedOperationFlags() | kDisallowDestroyImmediate);
    GameObject& self = GetGameObject();
    // Read through the held data and not through the system, as a message handler may change the
    // system during the loop.
    const CollisionModule& collision = held.modules->collisionModule;
    if (collision.enabled && collision.collisionMessages)
    {
        const dynamic_array<ParticleCollisionEvent>& events = held.arrays->collisionEvents;
        int32_t lastSent = 0;
        bool sentAny = false;
        for (size_t i = 0; i < events.size(); ++i)
        {
            const int32_t id = events[i].instanceID;
            // Skips only runs of the same object: ids 7, 7, 9, 7 send messages for 7, 9 and 7
            // again.
            if (sentAny && id == lastSent)
                continue;
            // Events store ids and not pointers, so an object that is gone by now simply yields
            // null. The id may name a game object or one of its components; in the second case the
            // component's owner receives the message.
            Object* hit = InstanceIDToObjectNoLoad(id);
            Component* component = dynamic_cast<Component*>(hit);
            GameObject* other = dynamic_cast<GameObject*>(hit);
            if (other == nullptr && component != nullptr)
                other = component->GetGameObjectPtr();
            // The last sent id is left alone here, so an unresolved event does not affect the
            // duplicate check.
            if (other == nullptr)
                continue;
            MessageData toSelf = MessageData::FromObject(TypeOf<GameObject>(), other);
            self.SendMessage(kOnParticleCollision, toSelf);
            MessageData toOther = MessageData::FromObject(TypeOf<GameObject>(), &self);
            other->SendMessage(kOnParticleCollision, toOther);
            lastSent = id;
            sentAny = true;
        }
    }
    if (held.modules->triggerModule.enabled)
    {
        MessageData none;
        self.SendMessage(kOnParticleTrigger, none);
        ParticleArrays& p = *held.arrays;
        // Handlers may have written ages far past the end; the cap brings them back to just above
        // 100, which still lies beyond a full life.
        for (size_t i = 0; i < p.Count(); ++i)
            p.agePercent[i] = std::min(p.agePercent[i], 100.00001f);
    }
    // Emptied even with the trigger module off, so lists from an earlier frame cannot be read
    // again.
    ParticleArrays& lists = *held.arrays;
    for (dynamic_array<uint32_t>* list :
         {&lists.triggerInside, &lists.triggerOutside, &lists.triggerEnter, &lists.triggerExit})
        list->resize_uninitialized(0);
    // The flags return to what they were before the dispatch, not to zero, so an outer scope's
    // restrictions survive. The hold is released last, and nothing held may be used after it.
    SetDisallowedOperationFlags(previousFlags);
    ReleaseParticleJobData(held);
}

// --- Particle lights ---

void ParticleSystem::LightsRenderCallback(void* contribution)
{
    // The pointer arrives untyped, so this may only be registered with a callback list that passes
    // a light-culling contribution.
    LightCullingContribution& c = *static_cast<LightCullingContribution*>(contribution);
    const LightCullingSetup& setup = *c.setup;
    if (setup.sceneEntries == nullptr)
        return;
    for (int i = 0; i < setup.visibleCount; ++i)
    {
        // Visible indices point into the scene's entries, which hold renderers of all kinds; the
        // cast gives null for those that are not particle renderers, and they are skipped.
        auto* renderer = dynamic_cast<ParticleSystemRenderer*>(setup.sceneEntries[setup.visibleIndices[i]].renderer);
        ParticleSystem* system = renderer != nullptr ? renderer->GetParticleSystem() : nullptr;
        if (system == nullptr || !system->m_Modules->lightsModule.enabled)
            continue;
        // All systems add to the same output and count, so the lights of one follow those of the
        // one before.
        system->m_Modules->lightsModule.AddVisibleLights(setup, *c.out, c.count, c.type);
    }
}
