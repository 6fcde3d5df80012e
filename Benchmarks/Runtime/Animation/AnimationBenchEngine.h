#pragma once
// The animation benchmarks' engine start-up (once per process): the object model with the animation
// classes.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StaticInitializer.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectModel.h"

inline void StartAnimationBenchEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    GetMemoryManager().InitializeMainThread();
    RunStaticInitializers();
    ObjectModelStaticInit();
    RegisterAllNativeClasses();
    RegisterAnimationClasses();
    AssignRuntimeTypeIndices(*GetTypeRegistry());
    GetMessageHandler().Initialize(GetTypeRegistry(), TypeOf<Object>());
    InitializeManagerContextTypes();
    CallTypeInitCallbacks(*GetTypeRegistry());
    GetMessageHandler().Build();
}
