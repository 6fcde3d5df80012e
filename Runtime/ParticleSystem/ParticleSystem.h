#pragma once
// The particle system component (class 198): its main settings, playback state, module set and
// particle arrays, one global update list of the systems with something to simulate, and the
// generator of automatic seeds. The arrays and the module set are shared with jobs through the
// arrays' reference count and outlive the component until the last holder lets go.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Random.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/ParticleSystem/ParticleArrays.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"

#include <cstdint>

// What a job holds of a system: valid until ReleaseParticleJobData, whatever happens to the
// component meanwhile.
struct ParticleJobData
{
    ParticleArrays* arrays = nullptr;
    ParticleModuleSet* modules = nullptr;
};
void ReleaseParticleJobData(ParticleJobData& data);

class ParticleSystem;

// One per process, made by the class init.
struct ParticleSystemGlobals
{
    dynamic_array<ParticleSystem*> updateList{kMemDynamicArray};
    uint32_t cpuFenceA = 0, cpuFenceB = 0;
    JobFence geometryFenceA, geometryFenceB;
    RandomGenerator seedGenerator;
    float frameDeltaTime = 1.0f;
};
// Null before the class init and after its cleanup.
ParticleSystemGlobals* GetParticleSystemGlobals();
// The generator's start: the fixed particle seed of the platform settings when given, else the
// wall clock in seconds.
uint32_t GetParticleSeedGeneratorStart();

class ParticleSystem : public Component
{
    TARVO_DECLARE_OBJECT_CLASS(ParticleSystem, Component)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit ParticleSystem(MemLabel label);
    ~ParticleSystem() override;

    void OnAfterLoad(uint32_t mode) override;
    void ResetWithContext() override;
    void Deactivate(int mode) override;

    ParticleArrays& GetArrays() { return *m_Arrays; }
    ParticleSystemSettings& GetSettings() { return *m_Settings; }
    ParticlePlaybackState& GetState() { return *m_State; }
    ParticleModuleSet& GetModules() { return *m_Modules; }

    // A reference for a job (taken when it is scheduled).
    ParticleJobData AcquireJobData();

    bool IsPlaying() const { return m_State->playState == 1; }
    // Starts from the beginning: a fresh seed when automatic, the modules and the emission
    // counting reseeded. Nothing without an active game object.
    void Play();
    // Creates the optional particle arrays the enabled modules need (never frees any); the 3D
    // flags drop when neither a module nor script data needs them.
    void EnsureArraysForModules();
    // The Initial module's constant start colour.
    void SetStartColor(float r, float g, float b, float a);
    // The space of moveWithCustomTransform: only a Transform (null otherwise).
    Transform* GetCustomSimulationSpace() const;

    void AddToUpdateList();
    void RemoveFromUpdateList();
    int32_t GetUpdateListIndex() const { return updateListIndex; }

    // The topmost system up the transform parents while each parent carries a system.
    ParticleSystem* FindRootSystem();
    // playOnAwake of this system and, down through children that carry one, of the systems below.
    void SetPlayOnAwakeRecursive(bool value);

    static void InitializeClass();
    static void CleanupClass();

    template <typename TF> void Transfer(TF& transfer);

    int32_t cachedCollisionQuality = 0;
    int32_t collisionFrameInterval = 0;
    int32_t collisionCountdown = 0;
    int32_t raycastBudget = 0;
    int32_t updateListIndex = -1; // in the global update list; -1 when not listed
    bool jobPending = false;
    JobFence updateFence;

  private:
    ParticleArrays* m_Arrays;
    ParticleSystemSettings* m_Settings;
    ParticlePlaybackState* m_State;
    ParticleModuleSet* m_Modules;
};

// Completes the class-198 record of the object model's list.
void RegisterParticleSystemClass();
// The module's registration function: the only entry point of the particle system library.
void RegisterParticleSystemModule();
