/*
 * Turns a system's list of sub-emitter entries into records grouped by type, then spawns from the
 * birth records as the parent's particles age. BuildUpdateRecords sizes its arrays with
 * GetSubEmitterCount, lets CollectSubEmitters filter, sort and deduplicate, and passes each child
 * to PrepareSubEmitterSystem. UpdateBirthSubEmitters relies on that order: it takes the first
 * birthRecordCount records without checking a type, so the records have to be built before the
 * update that reads them.
 */
#include "Runtime/ParticleSystem/Modules/SubModule.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
struct CollectedSubEmitter
{
    const SubEmitterData* entry;
    ParticleSystem* system;
};

// On the stack up to about 2 KB, else temporary memory.
constexpr size_t kCollectStackEntries = 2048 / sizeof(CollectedSubEmitter);
} // namespace

ParticleSystem* SubModule::ResolveEmitter(const SubEmitterData& entry)
{
    return entry.emitter.Dereference();
}

size_t SubModule::GetSubEmitterCount() const
{
    // Loading old data with no references leaves one empty entry in the list. Resolving a lone
    // entry lets BuildUpdateRecords stop before it allocates anything for that case.
    if (subEmitters.size() == 1)
        return ResolveEmitter(subEmitters[0]) != nullptr ? 1 : 0;
    return subEmitters.size();
}

size_t SubModule::CollectSubEmitters(const ParticleSystem* owner, ParticleSystem** systems, int32_t* properties,
                                     uint32_t& birthCount, uint32_t& collisionCount, uint32_t& deathCount) const
{
    // Zeroed before the early return, so a disabled module reports three empty groups along with
    // its result of 0.
    birthCount = collisionCount = deathCount = 0;
    if (!enabled || subEmitters.empty())
        return 0;
    const size_t n = subEmitters.size();
    CollectedSubEmitter stackEntries[kCollectStackEntries];
    dynamic_array<CollectedSubEmitter> heapEntries(kMemTempAlloc);
    CollectedSubEmitter* kept = stackEntries;
    // Each entry is kept at most once, so room for n is enough. With 8-byte pointers an entry
    // takes 16 bytes and the stack array holds 128.
    if (n > kCollectStackEntries)
    {
        heapEntries.resize_uninitialized(n);
        kept = heapEntries.data();
    }
    size_t keptCount = 0;
    for (const SubEmitterData& entry : subEmitters)
    {
        // The type later indexes counts[3], so a value outside 0..2 must not get past this point.
        if (entry.type < 0 || entry.type > 2)
            continue;
        ParticleSystem* system = ResolveEmitter(entry);
        if (system == nullptr)
            continue;
        const GameObject* gameObject = system->GetGameObjectPtr();
        if (gameObject == nullptr || !gameObject->IsSelfActive())
            continue;
        if (system == owner)
        {
            // A system feeding itself would recurse until its buffer is full.
            if (!m_SelfReferenceReported)
            {
                m_SelfReferenceReported = true;
                ErrorStringObject(kSelfReferenceError, owner->GetInstanceID());
            }
            continue;
        }
        kept[keptCount++] = CollectedSubEmitter{&entry, system};
    }
    // Sorting by type makes each group contiguous, and sorting by instance ID within a type puts
    // duplicates next to each other for the loop below.
    std::sort(kept, kept + keptCount,
              [](const CollectedSubEmitter& a, const CollectedSubEmitter& b)
              {
                  if (a.entry->type != b.entry->type)
                      return a.entry->type < b.entry->type;
                  return a.system->GetInstanceID() < b.system->GetInstanceID();
              });
    size_t written = 0;
    uint32_t counts[3] = {0, 0, 0};
    for (size_t k = 0; k < keptCount; ++k)
    {
        // The comparison is with the previous kept entry even if that one was skipped, so three
        // equal entries still give one. The same system under birth and under death stays as two.
        if (k > 0 && kept[k].entry->type == kept[k - 1].entry->type && kept[k].system == kept[k - 1].system)
            continue;
        if (properties != nullptr)
            properties[written] = kept[k].entry->properties;
        systems[written] = kept[k].system;
        ++counts[kept[k].entry->type];
        ++written;
    }
    birthCount = counts[0];
    collisionCount = counts[1];
    deathCount = counts[2];
    return written;
}

void SubModule::BuildUpdateRecords(ParticleUpdateJobData& d, const ParticleSystem& owner) const
{
    // Emptied before the early return, so no record of the previous update survives when there are
    // no sub-emitters.
    d.subEmitterRecords.resize_uninitialized(0);
    d.birthRecordCount = d.collisionRecordCount = d.deathRecordCount = 0;
    const size_t n = GetSubEmitterCount();
    if (n == 0)
        return;
    dynamic_array<ParticleSystem*> systems(kMemTempAlloc);
    dynamic_array<int32_t> properties(kMemTempAlloc);
    systems.resize_uninitialized(n);
    properties.resize_uninitialized(n);
    const size_t total = CollectSubEmitters(&owner, systems.data(), properties.data(), d.birthRecordCount,
                                            d.collisionRecordCount, d.deathRecordCount);
    d.subEmitterRecords.resize_uninitialized(total);
    for (size_t i = 0; i < total; ++i)
    {
        SubEmitterRecord& record = d.subEmitterRecords[i];
        ParticleSystem& system = *systems[i];
        // Birth has the lowest type value, so its records come first. In the others the three
        // timing fields stay uninitialized and must not be read.
        if (i < d.birthRecordCount)
        {
            const ParticleSystemSettings& s = system.GetSettings();
            record.startLifetime = system.GetModules().initialModule.startLifetime.scalar;
            // A fresh generator from the child's own seed gives the same delay on every update
            // while the seed and the curve stay the same.
            record.startDelay = s.startDelay.Evaluate(0.0f, RandomGenerator(s.randomSeed).NextFloat());
            record.duration = s.looping ? FLT_MAX : s.lengthInSec;
        }
        PrepareSubEmitterSystem(record, system, properties[i]);
    }
}

void SubModule::PrepareSubEmitterSystem(SubEmitterRecord& record, ParticleSystem& system, int32_t properties)
{
    system.EnsureArraysForModules();
    // Fed by this parent for the update: its own rates and bursts wait.
    system.GetState().drivenByParent = true;
    // The child's shape mesh data is taken with the spawn routine that reads it, once the frame
    // update runs children inside their parent's job: a child with a job of its own would share
    // the one mesh-data slot with the parent's job.
    record.properties = properties;
    record.system = &system;
}

void SubModule::UpdateBirthSubEmitters(ParticleUpdateJobData& d, ParticleArrays& p, size_t first, size_t end,
                                       float deltaTime)
{
    if (first >= end || d.birthRecordCount == 0 || d.spawnSubEmitter == nullptr)
        return;
    const float* const age = p.agePercent.data();
    const float* const inverseLifetime = p.invStartLifetime.data();
    for (uint32_t r = 0; r < d.birthRecordCount; ++r)
    {
        const SubEmitterRecord& record = d.subEmitterRecords[r];
        const EmissionModule& emission = record.system->GetModules().emissionModule;
        const float rate = emission.rateOverTime.scalar + emission.rateOverDistance.scalar;
        for (size_t i = first; i < end; ++i)
        {
            // Seconds the child has been running for this particle. Age 25 with an inverse
            // lifetime of 0.5 is 0.5 s lived; a delay of 0.25 leaves t = 0.25.
            const float t = age[i] * 0.01f / inverseLifetime[i] - record.startDelay;
            // Written as a negation so that a NaN time is skipped too.
            if (!(t >= 0.0f) || t >= record.duration)
                continue;
            EmissionState state;
            state.generator.Seed(d.state->emission.generator.x);
            // Only the first two birth records can have a stored carry per particle. For the rest
            // it is derived from the time: t = 0.25 at rate 10 gives f = 2.5 and a carry of 0.5.
            const bool carried = r < 2 && static_cast<int32_t>(r) < p.subEmitterAccumulatorCount;
            const float f = t * rate;
            state.carry = carried ? p.subEmitterAccumulators[r][i] : f - std::floor(f);
            d.spawnSubEmitter(d, state, record, p, SubEmitterType::Birth, r, i, t, deltaTime, record.duration);
            if (carried)
                p.subEmitterAccumulators[r][i] = state.carry;
        }
    }
}
