#pragma once
// The animation benchmarks' engine start-up (once per process): the engine with the animation
// classes; and the objects their scenes are made of.
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

inline void StartAnimationBenchEngine()
{
    StartSceneBenchEngine(&RegisterAnimationClasses);
}

// An active game object with a transform.
inline GameObject* MakeBenchGameObject(const char* name)
{
    GameObject* go = MakeBenchObject<GameObject>();
    go->ResetDefaults();
    go->SetName(name);
    go->AddComponentAtFront(MakeBenchObject<Transform>());
    go->Activate();
    return go;
}
