#pragma once
// Sub-emitters: other particle systems a system feeds with particles of its own, over each
// particle's life (birth), where a particle collides and where it dies. Before each update the
// list becomes records grouped birth, collision, death (ParticleUpdateJobData), which the kernels
// read without touching the sub-emitter systems' settings again.
#include "Runtime/Objects/PPtr.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class ParticleArrays;
class ParticleSystem;
struct ParticleUpdateJobData;

enum class SubEmitterType : int32_t
{
    Birth = 0,
    Collision = 1,
    Death = 2,
};

enum SubEmitterProperties : int32_t
{
    kSubEmitterInheritColor = 1,
    kSubEmitterInheritSize = 2,
    kSubEmitterInheritRotation = 4,
};

struct SubEmitterData
{
    PPtr<ParticleSystem> emitter;
    int32_t type = 0;
    int32_t properties = 0;

    static const char* GetTypeString() { return "SubEmitterData"; }
    template <typename TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(emitter, "emitter");
        transfer.Transfer(type, "type");
        transfer.Transfer(properties, "properties");
    }
};

// One sub-emitter of one update. The first three fields are written for birth records only.
struct SubEmitterRecord
{
    float startLifetime;
    float startDelay;
    float duration; // 3.4028235e38 for a looping system
    int32_t properties;
    ParticleSystem* system;
};

class SubModule : public ParticleSystemModule
{
  public:
    static constexpr const char* kSelfReferenceError = "Sub-emitters must be children of the system that spawns them";

    SubModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "SubModule"; }

    std::vector<SubEmitterData> subEmitters;

    void Reset()
    {
        enabled = false;
        subEmitters.clear();
    }
    template <typename TF> void Transfer(TF& transfer);
    void Validate() {}

    // Main thread (may load objects). Only a ParticleSystem resolves.
    static ParticleSystem* ResolveEmitter(const SubEmitterData& entry);
    // An upper bound for CollectSubEmitters: the entry count, but a lone entry counts only when it
    // resolves.
    size_t GetSubEmitterCount() const;
    // The entries with a system on an active game object, sorted by type then instance ID,
    // duplicates and types outside 0..2 dropped, and `owner` itself dropped with an error once.
    // The arrays need GetSubEmitterCount entries; properties may be null. Answers the number
    // written.
    size_t CollectSubEmitters(const ParticleSystem* owner, ParticleSystem** systems, int32_t* properties,
                              uint32_t& birthCount, uint32_t& collisionCount, uint32_t& deathCount) const;
    // Main thread, before the update: the records of `data` and each sub-emitter system readied.
    void BuildUpdateRecords(ParticleUpdateJobData& data, const ParticleSystem& owner) const;
    static void PrepareSubEmitterSystem(SubEmitterRecord& record, ParticleSystem& system, int32_t properties);
    // The update job: feeds the birth records for particles [first, end).
    static void UpdateBirthSubEmitters(ParticleUpdateJobData& data, ParticleArrays& p, size_t first, size_t end,
                                       float deltaTime);

  private:
    mutable bool m_SelfReferenceReported = false;
};

template <typename TF> void SubModule::Transfer(TF& transfer)
{
    transfer.SetVersion(2);
    TransferEnabled(transfer);
    transfer.Transfer(subEmitters, "subEmitters");
    if constexpr (TF::IsVersionTolerant())
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            subEmitters.clear();
            static const char* const kNames[6] = {"subEmitterBirth",      "subEmitterBirth1", "subEmitterCollision",
                                                  "subEmitterCollision1", "subEmitterDeath",  "subEmitterDeath1"};
            for (int i = 0; i < 6; ++i)
            {
                PPtr<ParticleSystem> reference;
                transfer.Transfer(reference, kNames[i]);
                if (!reference.IsNull())
                    subEmitters.push_back(SubEmitterData{reference, i / 2, 0});
            }
            if (subEmitters.empty())
                subEmitters.push_back(SubEmitterData{});
        }
    }
}
