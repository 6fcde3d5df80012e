#pragma once
// The fixed step's plumbing inside the module: the player-loop steps, the completion task the
// main thread waits on, and the scene's simulation filter shader.
#include "Platform/PhysX/PxFiltering.h"
#include "Platform/PhysX/PxTask.h"

namespace physx
{
class PxScene;
}

// The three player-loop steps: before the fixed-step loop (when a step is due), once per fixed step,
// and after the loop. Each does nothing without the kit or a physics manager.
void PhysicsRestoreInterpolatedPosesStep();
void PhysicsFixedUpdateStep();
void PhysicsInterpolationStep();
void InstallPhysicsPlayerLoopSteps();
void UninstallPhysicsPlayerLoopSteps();

// Marks the end of one step's work: run() sets done; the main thread helps with jobs until then.
class CompletionTask final : public physx::PxLightCpuTask
{
  public:
    void run() override { m_Done.store(true, std::memory_order_release); }
    const char* getName() const override { return "Completion Task"; }
    // Task manager of the scene, one reference, no continuation, not done.
    void Start(physx::PxScene& scene);
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    physx::PxScene* GetScene() const { return m_Scene; }

  private:
    std::atomic<bool> m_Done{false};
    physx::PxScene* m_Scene = nullptr;
};

// Which shape pairs collide and what they report (layer matrix, ignored pairs, switched-off bodies,
// report and CCD flags from the filter words).
physx::PxFilterFlags SimulationFilterShader(physx::PxFilterObjectAttributes attributes0,
                                            physx::PxFilterData filterData0,
                                            physx::PxFilterObjectAttributes attributes1,
                                            physx::PxFilterData filterData1, physx::PxPairFlags& pairFlags,
                                            const void* constantBlock, physx::PxU32 constantBlockSize);
