#pragma once
// One engine start-up for every benchmark of this program: each file's classes are registered
// before the class indices are assigned, whichever benchmark runs first.
#include "Benchmarks/Common/SceneBenchSupport.h"

void RegisterSceneOperationBenchClasses();
void RegisterUnusedAssetBenchClasses();

inline void StartAssetsBenchEngine()
{
    StartSceneBenchEngine(
        []
        {
            RegisterSceneOperationBenchClasses();
            RegisterUnusedAssetBenchClasses();
        });
}
