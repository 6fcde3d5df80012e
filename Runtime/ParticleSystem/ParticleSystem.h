#pragma once
// The particle system component (class 198): its main settings, playback state, module set and
// particle arrays, one global update list of the systems with something to simulate, and the
// generator of automatic seeds. The arrays and the module set are shared with jobs through the
// arrays' reference count and outlive the component until the last holder lets go.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Random.h"
#include "Runtime/Core/Math/Simd/Simd4.h"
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

// Bits of the update body's flags.
enum ParticleUpdateFlags : uint32_t
{
    kParticleUpdateUseFixedStep = 1,  // steps of the fixed timestep instead of the frame-derived one
    kParticleUpdateQueueEmission = 2, // record emissions and create them in closed form at the end
};

struct ParticleUpdateJobData;
// Spawns, for parent particle `particleIndex`, what sub-emitter `record` (index `recordIndex` in
// its kind's group) is due between max(0, t - deltaTime) and t of the parent's life, counting
// with `emission`.
using SubEmitterSpawnFunction = void (*)(ParticleUpdateJobData& data, EmissionState& emission,
                                         const SubEmitterRecord& record, ParticleArrays& parent, SubEmitterType kind,
                                         uint32_t recordIndex, size_t particleIndex, float t, float deltaTime,
                                         float duration);

// One update of one system, on a job worker or on the main thread. Made on the main thread (the
// time values are copied then); the job frees it.
struct ParticleUpdateJobData
{
    ParticleSystem* system = nullptr;
    ParticleSystemSettings* settings = nullptr;
    ParticlePlaybackState* state = nullptr;
    ParticleJobData shared; // one reference: the arrays and the module set
    // The sub-emitters of this update, birth records first, then collision, then death (the
    // sub-emitter module builds them on the main thread; empty otherwise).
    dynamic_array<SubEmitterRecord, 16> subEmitterRecords{kMemTempJobAlloc};
    uint32_t birthRecordCount = 0, collisionRecordCount = 0, deathRecordCount = 0;
    // What feeds a sub-emitter: the frame update installs it; without it nothing is spawned.
    SubEmitterSpawnFunction spawnSubEmitter = nullptr;
    void* spawnContext = nullptr;
    // The collision module's resolved planes in world space (empty unless type Planes).
    dynamic_array<CollisionPlane> collisionPlanes{kMemTempJobAlloc};
    // The trigger module's shapes (none unless that module is enabled).
    TriggerShapes triggerShapes;
    // The scene's wind zones as the external-forces module reads them, gathered on the main
    // thread before the update (empty unless that module is enabled).
    dynamic_array<WindSource> windSources{kMemTempJobAlloc};
    float deltaTime = 0.0f;
    float maxParticleTimestep = 0.03f;
    float fixedTimestep = 0.02f; // the time manager's, or 0.02 while the game does not play
    double now = 0.0;
    bool meshParticles = false; // the renderer draws meshes (the lights' size measure is a volume's)
    bool ownsReference = false; // a scheduled job holds its own reference to the shared data
};

// What the render-time module pass writes for count particles (arrays with room up to the next
// multiple of four).
struct ParticleRenderScratch
{
    size_t count = 0;
    ColorRGBA32* colors = nullptr;
    float* sizes[3] = {nullptr, nullptr, nullptr}; // y and z only with 3D size
    float* animationFrames = nullptr;              // may be null
};

// One system of a family being scheduled: the fence of its parent's job (none for the root) and
// its depth in the sub-emitter tree.
struct ParticleFamilyEntry
{
    ParticleSystem* system;
    JobFence* parentFence;
    int32_t depth;
};

// One per process, made by the class init.
struct ParticleSystemGlobals
{
    dynamic_array<ParticleSystem*> updateList{kMemDynamicArray};
    uint32_t cpuFenceA = 0, cpuFenceB = 0;
    JobFence geometryFenceA, geometryFenceB;
    RandomGenerator seedGenerator;
    float frameDeltaTime = 1.0f;
    // The begin step's families waiting for the kick of their lane jobs: their update job data,
    // parents first, and where each family's entries end.
    dynamic_array<ParticleUpdateJobData*> laneJobs{kMemDynamicArray};
    dynamic_array<uint32_t> laneFamilyEnds{kMemDynamicArray};
    bool lanesOpen = false;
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
    void ReleaseBeforeDestroy() override;
    void ResetWithContext() override;
    void Deactivate(int mode) override;

    ParticleArrays& GetArrays() { return *m_Arrays; }
    ParticleSystemSettings& GetSettings() { return *m_Settings; }
    ParticlePlaybackState& GetState() { return *m_State; }
    ParticleModuleSet& GetModules() { return *m_Modules; }

    // A reference for a job (taken when it is scheduled).
    ParticleJobData AcquireJobData();

    // --- Playback (main thread) ---
    // False when culled and no longer alive; otherwise whether playState is 1.
    bool IsPlaying() const;
    bool IsAliveAt(double now) const;
    // Restarts from the beginning after a Stop (fresh seed when automatic, prewarm when allowed
    // and asked for); on a playing system only the flags change. Nothing without an active game
    // object.
    void Play(bool allowPrewarm = true);
    void Stop(bool keepParticles);
    // Stop at a given time (the update body stops a finished system with the time copied for it).
    void StopAt(bool keepParticles, double now);
    void Clear();
    // bit 0: the fixed step; bit 1: restart with prewarm.
    void Simulate(uint32_t flags, float time);
    // One synchronous update of `time` on the main thread.
    void SimulateNow(uint32_t updateFlags, float time);
    bool ComputePrewarm(float& outTime, float requested);
    float SubEmitterChainLifetime(float base) const;
    void Cull();
    void OnBecameInvisible();
    void OnBecameVisible();
    // The run-time states of the modules (seeds, phases, scroll), then those of the sub-emitter
    // systems.
    void ResetModules();
    void ResetOwnModuleStates();
    // count structures in; remaining lifetimes above the start lifetime are clamped in place.
    void SetParticles(ScriptParticle* particles, size_t count);
    void GetParticles(ScriptParticle* particles, size_t count);

    // What the natives of scripts call: each first waits for the system's jobs and the geometry
    // jobs. SetParticles takes size particles, or the whole array when size is negative or
    // larger; GetParticles answers how many it copied.
    bool ScriptIsPlaying();
    int32_t ScriptGetParticleCount();
    void ScriptSetStartColor(const ColorRGBAf& color);
    void ScriptSetParticles(ScriptParticle* particles, size_t arrayLength, int32_t size);
    int32_t ScriptGetParticles(ScriptParticle* particles, size_t arrayLength);
    // The particles the trigger module listed for one situation (0 inside, 1 outside, 2 enter,
    // 3 exit; valid while "OnParticleTrigger" runs): copies up to arrayLength, answers the list's
    // length. Another situation gives 0.
    int32_t ScriptGetTriggerParticles(int32_t situation, ScriptParticle* particles, size_t arrayLength);
    void ScriptPlay();
    // A stop behaviour other than 0 keeps the particles.
    void ScriptStop(int32_t stopBehavior);
    void ScriptClear();
    // The emission module as scripts change it: the switch and the rate over time (copied). Either
    // change means the particles so far no longer follow from the settings alone.
    void ScriptSetEmissionEnabled(bool enabled);
    void ScriptSetRateOverTime(const MinMaxCurve& rate);

    // --- Bounds and capacity ---
    void UpdateBounds();
    static void UpdateBounds(const ParticleModuleSet& modules, const ParticleSystemSettings& settings,
                             ParticlePlaybackState& state, ParticleArrays& arrays);
    void ComputeWorldBounds(Vector3f& center, Vector3f& extents) const;
    // The world bounds go to the renderer on the same game object, whose culling follows.
    void ReportBoundsToRenderer();
    bool SupportsProceduralMode() const;
    uint64_t EstimateMaxParticles() const;
    void ReserveForExpectedParticles();

    // --- Frame preparation and jobs (main thread) ---
    void PrepareFrame();
    // In world space: the velocity and positions of the nearest rigid body (3D, else 2D) on the
    // game object or above it; none, or a kinematic one, leaves hasRigidbody false.
    void UpdateBodyVelocity();
    void UpdateEmitterMatrices(Transform& transform, Matrix4x4f& localToWorld, Matrix3x3f& emitterRotation,
                               Vector3f& shapeScale, Vector3f& particleScale);
    // A job data for this system (time values copied now); the caller runs or schedules it.
    ParticleUpdateJobData* CreateUpdateJobData();
    static void DestroyUpdateJobData(ParticleUpdateJobData* data);
    void PrepareUpdateJob(ParticleUpdateJobData& data);
    // Waits for the system's update job and applies its results; with waitForRendering also for
    // the geometry jobs.
    void SyncJobs(bool waitForRendering);
    void ApplyJobResults();
    static void SyncRenderingJobs();
    // The end of the frame's particle update: every listed system's job is waited for; a system
    // that stopped emitting and has no particle left stops and leaves the list.
    static void EndUpdateAll();
    // The frame's begin step: prepare every listed system, share the raycast budget and schedule
    // the families: those with world collisions or triggers one job per system, finished before it
    // returns; the others in lane jobs kicked at its end.
    static void BeginUpdateAll();
    // SyncJobs without rendering for every listed system (the module interface's sync).
    static void SyncAllJobs();
    // Marks the sub-emitters below this system as driven by a parent (emission stopped,
    // non-procedural); a system met again on its own path is reported and skipped.
    void MarkSubEmitters();
    // Appends this system's sub-emitters, parents before children, each at its deepest position.
    void BuildFamily(dynamic_array<ParticleFamilyEntry>& list, int32_t depth);
    // family holds the root; fences collects the jobs to finish within the begin step. While the
    // begin step's lanes are open, a family without world collisions or triggers waits there.
    static void ScheduleFamily(dynamic_array<ParticleFamilyEntry>& family, dynamic_array<JobFence*>& fences, double t);
    static void DistributeCollisionBudget();
    // A share of budget per system: an even share first, then what is left in list order.
    static void DistributeRaycastBudget(int32_t budget, const int32_t* counts, int32_t* shares, size_t n);
    // "OnParticleCollision" per run of one hit object, "OnParticleTrigger".
    void SendParticleEvents();
    // The culling-extension callback (a LightCullingContribution): the lights module of every
    // visible particle renderer's system adds its lights of the asked type. Registered once by
    // the first applied update of a system with the module enabled, removed by the module's
    // shut-down.
    static void LightsRenderCallback(void* contribution);
    // The frame update's spawn routine (ParticleUpdateJobData::spawnSubEmitter).
    static void SpawnSubEmitter(ParticleUpdateJobData& data, EmissionState& emission, const SubEmitterRecord& record,
                                ParticleArrays& parent, SubEmitterType kind, uint32_t recordIndex, size_t particleIndex,
                                float t, float deltaTime, float duration);

    // --- The update body (a job worker or the main thread) ---
    static void UpdateJob(void* data);
    static void Update(ParticleUpdateJobData& data, uint32_t flags, int32_t raycastBudget, float deltaTime);
    static void StepLoop(ParticleUpdateJobData& data, ParticleArrays& p, float step, uint32_t flags);
    static void SimulateStep(ParticleUpdateJobData& data, ParticleArrays& p, size_t first, size_t* counter, float step);
    static void AgeAndIntegrate(ParticleUpdateJobData& data, ParticleArrays& p, size_t first, float step,
                                size_t* counter);
    static void KillDeadParticles(ParticleUpdateJobData& data, ParticleArrays& p, bool trailCheck, size_t first,
                                  size_t* counter);
    static void KillParticle(ParticleUpdateJobData& data, ParticleArrays& p, size_t index, size_t& count);
    // KillDeadParticles over [first, count) without the final resize.
    static void KillDeadInRange(ParticleUpdateJobData& data, ParticleArrays& p, bool trailCheck, size_t first,
                                size_t& count, size_t* counter);
    static void ApplyStepModules(ParticleUpdateJobData& data, ParticleArrays& p, size_t first, size_t end,
                                 const float4& step, bool includeShape);
    static void ApplyPostStepModules(ParticleUpdateJobData& data, ParticleArrays& p, size_t first, float step);
    static void ApplyRenderModules(const ParticleModuleSet& modules, const ParticleArrays& p,
                                   ParticleRenderScratch& scratch);

    // --- Emission ---
    static void EmitParticles(ParticleUpdateJobData& data, ParticleArrays& p, uint64_t spreadCount, uint64_t count,
                              float cycleTime, float span, float remainingSteps);
    // Limits count to what "maxNumParticles" allows; false (nothing reserved, count 0, an error
    // logged) when the arrays cannot grow.
    static bool ReserveForEmission(const ParticleModuleSet& modules, ParticleArrays& p, uint64_t& count,
                                   size_t& oldCount, size_t& first);
    static void EmitInto(ParticleUpdateJobData& data, EmissionState& emission, bool inheritEmitterVelocity,
                         const Vector3f& emitterVelocity, const Matrix4x4f& emitterMatrix, ParticleArrays& p,
                         size_t first, uint64_t spreadCount, float span, float cycleTime, float remainingSteps,
                         size_t& count, bool shapeFlag);
    static void CloseEmissionGap(ParticleArrays& p, size_t first, size_t oldCount, size_t count);
    static void ApplyStartSpeed(ParticleUpdateJobData& data, ParticleArrays& p, size_t first,
                                const Vector3f& emitterVelocity, float cycleTime, bool inheritEmitterVelocity);
    static void QueueEmission(ParticleUpdateJobData& data, uint64_t spreadCount, uint64_t count, float cycleTime,
                              float span);
    static void EmitQueuedInClosedForm(ParticleUpdateJobData& data, ParticleArrays& p);
    // Creates the optional particle arrays the enabled modules need (never frees any); the 3D
    // flags drop when neither a module nor script data needs them.
    void EnsureArraysForModules();
    static void EnsureArraysForModules(const ParticleModuleSet& modules, const ParticlePlaybackState& state,
                                       ParticleArrays& arrays);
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
    // The worker number (GetJobWorkerNumber) of the thread that last ran this root's family in a
    // lane job; -1 before any.
    int32_t laneWorker = -1;

  private:
    ParticleArrays* m_Arrays;
    ParticleSystemSettings* m_Settings;
    ParticlePlaybackState* m_State;
    ParticleModuleSet* m_Modules;
};

// Completes the class-198 record of the object model's list.
void RegisterParticleSystemClass();
// The frame steps' player-loop hooks (the module's start-up and shut-down).
void InstallParticleSystemPlayerLoopSteps();
void UninstallParticleSystemPlayerLoopSteps();
class ModuleRegistry;
void RegisterParticleSystemModuleCallbacks(ModuleRegistry& registry);
// The module's registration function: the only entry point of the particle system library.
void RegisterParticleSystemModule();
