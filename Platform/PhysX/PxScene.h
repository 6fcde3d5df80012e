#pragma once
// The simulation scene: its actors, the step (simulate on the dispatcher, fetchResults on the
// host thread, which delivers the events) and the scene queries.
#include "Platform/PhysX/PxActor.h"
#include "Platform/PhysX/PxFiltering.h"
#include "Platform/PhysX/PxQuery.h"
#include "Platform/PhysX/PxTask.h"

#include <vector>

namespace physx
{
class PxCpuDispatcher;
class PxPhysics;
class PxSimulationEventCallback;
class PxGeometry;
struct PxTolerancesScale;

struct PxSceneFlag
{
    enum Enum : PxU32
    {
        eENABLE_ACTIVETRANSFORMS = 1,
        eENABLE_CCD = 4,
        eADAPTIVE_FORCE = 16,
        eENABLE_PCM = 512
    };
};
using PxSceneFlags = PxU32;

struct PxFrictionType
{
    enum Enum
    {
        ePATCH,
        eONE_DIRECTIONAL,
        eTWO_DIRECTIONAL
    };
};

struct PxSceneDesc
{
    explicit PxSceneDesc(const PxTolerancesScale& scale);
    bool isValid() const;

    PxVec3 gravity;
    PxSimulationEventCallback* simulationEventCallback = nullptr;
    // Without a shader the scene uses one that solves every pair and reports trigger touches.
    PxSimulationFilterShader filterShader = nullptr;
    // Copied by the scene: the block need not outlive createScene.
    const void* filterShaderData = nullptr;
    PxU32 filterShaderDataSize = 0;
    PxCpuDispatcher* cpuDispatcher = nullptr;
    PxSceneFlags flags = 0;
    PxFrictionType::Enum frictionType = PxFrictionType::ePATCH;
    PxReal bounceThresholdVelocity;
    PxReal frictionOffsetThreshold;
    PxReal contactCorrelationDistance;
    PxReal meshContactMargin;
    PxU32 dynamicTreeRebuildRateHint = 100;
    PxU32 solverBatchSize = 32;
    PxU32 nbContactDataBlocks = 0;
    PxU32 maxNbContactDataBlocks = 1 << 16;
    PxU32 contactReportStreamBufferSize = 8192;
    PxU32 ccdMaxPasses = 1;
    PxReal wakeCounterResetValue = 0.4f;
};

struct PxActorTypeSelectionFlag
{
    enum Enum : PxU16
    {
        eRIGID_STATIC = 1,
        eRIGID_DYNAMIC = 2
    };
};
using PxActorTypeSelectionFlags = PxU16;

struct PxSimulationStatistics
{
    PxU32 nbActiveConstraints = 0;
    PxU32 nbActiveDynamicBodies = 0;
    PxU32 nbActiveKinematicBodies = 0;
    PxU32 nbStaticBodies = 0;
    PxU32 nbDynamicBodies = 0; // kinematic bodies included
};

class SceneSimulation; // kit-internal step state
class SceneQueryTree;  // kit-internal query trees

class PxScene
{
  public:
    void release();
    PxPhysics& getPhysics() const { return *m_Physics; }

    // Releasing a scene takes its actors out of it; they stay alive for the host to release.
    // An actor lives in at most one scene (an error otherwise). Actors keep the order they were added
    // in: getActors and the queries' touches follow it.
    void addActor(PxActor& actor);
    void removeActor(PxActor& actor, bool wakeOnLostTouch = true);
    PxU32 getNbActors(PxActorTypeSelectionFlags types) const;
    PxU32 getActors(PxActorTypeSelectionFlags types, PxActor** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;

    // Refused with an error when not finite.
    void setGravity(const PxVec3& gravity);
    PxVec3 getGravity() const { return m_Gravity; }
    void setBounceThresholdVelocity(PxReal velocity) { m_BounceThreshold = velocity; }
    PxReal getBounceThresholdVelocity() const { return m_BounceThreshold; }
    void setSimulationEventCallback(PxSimulationEventCallback* callback) { m_EventCallback = callback; }
    PxSimulationEventCallback* getSimulationEventCallback() const { return m_EventCallback; }
    PxSceneFlags getFlags() const { return m_Flags; }
    PxTaskManager* getTaskManager() const { return const_cast<PxTaskManager*>(&m_TaskManager); }
    PxCpuDispatcher* getCpuDispatcher() const { return m_TaskManager.getCpuDispatcher(); }
    void getSimulationStatistics(PxSimulationStatistics& stats) const;

    // Starts one step on the dispatcher. The completion task gets a reference that is removed when
    // the step's work is done. Actors and shapes must not change until fetchResults.
    void simulate(PxReal elapsedTime, PxBaseTask* completionTask = nullptr, void* scratchMemBlock = nullptr,
                  PxU32 scratchMemBlockSize = 0, bool controlSimulation = true);
    // Whether the step's work is done (true when no step runs); blocking waits for it.
    bool checkResults(bool block = false);
    // Ends the step: writes the results into the actors and delivers the events on this thread (the
    // one that called simulate). False when no step was started or, not blocking, it is not done.
    bool fetchResults(bool block = false);

    // Queries. Each answers whether any hit was found. Only shapes with the scene-query flag take
    // part; a shape's own query filter data is what the filter callback reads.
    bool raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall,
                 PxHitFlags hitFlags = PxHitFlag::eDEFAULT, const PxQueryFilterData& filterData = PxQueryFilterData(),
                 PxQueryFilterCallback* filterCall = nullptr, const PxQueryCache* cache = nullptr) const;
    // Sweeps a sphere, capsule, box or convex geometry; an infinite distance is accepted.
    bool sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, PxReal distance,
               PxSweepCallback& hitCall, PxHitFlags hitFlags = PxHitFlag::eDEFAULT,
               const PxQueryFilterData& filterData = PxQueryFilterData(), PxQueryFilterCallback* filterCall = nullptr,
               const PxQueryCache* cache = nullptr, PxReal inflation = 0) const;
    bool overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                 const PxQueryFilterData& filterData = PxQueryFilterData(),
                 PxQueryFilterCallback* filterCall = nullptr) const;

    // Kit-internal.
    PxScene(PxPhysics& physics, const PxSceneDesc& desc);
    ~PxScene();
    std::vector<PxActor*> m_Actors;
    SceneSimulation* m_Simulation = nullptr;
    SceneQueryTree* m_QueryTree = nullptr;
    PxSimulationFilterShader m_FilterShader;
    const void* m_FilterShaderData;
    PxU32 m_FilterShaderDataSize;
    PxReal m_BounceThreshold;
    PxReal m_WakeCounterResetValue;

  private:
    PxPhysics* m_Physics;
    PxTaskManager m_TaskManager;
    PxVec3 m_Gravity;
    PxSimulationEventCallback* m_EventCallback;
    PxSceneFlags m_Flags;
    std::vector<PxU8> m_FilterShaderDataCopy;
};
} // namespace physx
