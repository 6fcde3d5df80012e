#pragma once
// The particle benchmarks' object model, once per process: the particle and light classes, a
// playing game and a time manager on a clock the benchmark moves.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

inline double g_FrameBenchNow = 100.0;
inline double FrameBenchClock()
{
    return g_FrameBenchNow;
}

inline TimeManager& FrameBenchWorld()
{
    static TimeManager* time = []
    {
        GetMemoryManager().InitializeMainThread();
        ObjectModelStaticInit();
        RegisterAllNativeClasses();
        RegisterParticleSystemClass();
        RegisterLightClass();
        AssignRuntimeTypeIndices(*GetTypeRegistry());
        GetMessageHandler().Initialize(GetTypeRegistry(), TypeOf<Object>());
        InitializeManagerContextTypes();
        CallTypeInitCallbacks(*GetTypeRegistry());
        GetMessageHandler().Build();
        SetParticleGravityWarningLogged(true); // no physics module here: the default gravity
        SetGamePlaying(true);
        auto* tm =
            static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        tm->SetPlatformClock(&FrameBenchClock);
        tm->ResetTime(true);
        SetManagerByIndex(kTimeManager, tm);
        return tm;
    }();
    return *time;
}
