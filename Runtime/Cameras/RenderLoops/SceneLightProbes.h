#pragma once
// The render copy of the scene's current light probes (GetCurrentLightProbes): the cells, the
// probes' SH and occlusion in the form the probe readers take, and the tetrahedral walk over a copy
// of the cells. Shared renderer scenes hold it by reference, so render jobs keep reading it after the
// probe set changes or goes away. Made on the main thread and kept until the light-probes-changed
// callbacks report a change; read-only afterwards, from any thread.
#include "Runtime/Cameras/RenderLoops/LightProbeSampling.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Lighting/LightProbeCells.h"

class LightProbes;

class SceneLightProbes : public ThreadSharedObject
{
  public:
    explicit SceneLightProbes(const LightProbes& probes);
    void Release() { ThreadSharedObject::Release(kMemRenderer); }

    const LightProbeData& GetData() const { return m_Data; }

  private:
    LightProbeData m_Data;
    LightProbeCells m_Cells;
    dynamic_array<LightProbeCell> m_RenderCells{kMemRenderer};
    dynamic_array<float> m_SH{kMemRenderer};
    dynamic_array<LightProbeOcclusion> m_Occlusion{kMemRenderer};
};

// Main thread: one more reference to the copy of the current probes (the caller releases it), null
// when there is no current set or it has no probes.
SceneLightProbes* AcquireSceneLightProbes();
