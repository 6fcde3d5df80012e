#pragma once
// The animation benchmarks' engine start-up (once per process): the engine with the animation
// classes.
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Runtime/Animation/AnimationClip.h"

inline void StartAnimationBenchEngine()
{
    StartSceneBenchEngine(&RegisterAnimationClasses);
}
