#include "Runtime/Bindings/AudioBindings.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Modules/AudioInterfaces.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"

namespace
{
// Array handles are GC handles plus one, so that 0 means none.
ScriptingArrayPtr ArrayOf(uintptr_t array)
{
    return reinterpret_cast<ScriptingArrayPtr>(ScriptingGCHandleGetTarget(static_cast<int32_t>(array - 1)));
}

FMOD::DSP* ComponentFilterDSP(Component& component, bool create)
{
    if (!component.IsDerivedFrom<GameBehaviour>())
        return nullptr;
    GameBehaviour& behaviour = static_cast<GameBehaviour&>(component);
    return create ? behaviour.GetOrCreateAudioFilterDSP() : behaviour.GetAudioFilterDSP();
}

void ForEachScriptFilterOwner(void (*visit)(Component&, void*), void* context)
{
    dynamic_array<Object*> behaviours(kMemTempAlloc);
    FindObjectsOfType(TypeOf<GameBehaviour>(), behaviours, false);
    for (Object* object : behaviours)
        visit(*static_cast<GameBehaviour*>(object), context);
}

uintptr_t NewFloatArray(uint32_t length)
{
    ScriptingClassPtr single = GetCommonScriptingClasses().single;
    if (single == nullptr)
        return 0;
    ScriptingArrayPtr array = CreateScriptingArray(single, sizeof(float), static_cast<int32_t>(length));
    if (array == nullptr)
        return 0;
    const int32_t handle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(array), kScriptingGCHandleStrong);
    return static_cast<uintptr_t>(static_cast<uint32_t>(handle)) + 1;
}

void FreeFloatArray(uintptr_t array)
{
    ScriptingGCHandleFree(static_cast<int32_t>(array - 1));
}

float* FloatArrayData(uintptr_t handle, uint32_t* length)
{
    ScriptingArrayPtr array = ArrayOf(handle);
    if (array == nullptr)
        return nullptr;
    *length = static_cast<uint32_t>(GetScriptingArrayLength(array));
    return static_cast<float*>(GetScriptingArrayElementAddress(array, 0, sizeof(float)));
}

bool InvokeFilterRead(Behaviour& behaviour, uintptr_t array, int channels)
{
    return static_cast<GameBehaviour&>(behaviour).CallAudioFilterRead(
        reinterpret_cast<ScriptingObjectPtr>(ArrayOf(array)), channels);
}

void AttachKitThread()
{
    AttachCurrentThreadIfNeeded(GetScriptingRootDomain());
}

void InvokeConfigurationChanged(bool deviceWasChanged)
{
    ScriptingInvocation invocation("TarvoEngine.dll", "TarvoEngine", "AudioSettings",
                                   "InvokeOnAudioConfigurationChanged");
    if (invocation.method.IsNull())
        return;
    invocation.arguments.AddBoolean(deviceWasChanged);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}
} // namespace

void InstallAudioScriptingHooks()
{
    AudioScriptHooks hooks;
    hooks.getComponentFilterDSP = &ComponentFilterDSP;
    hooks.forEachScriptFilterOwner = &ForEachScriptFilterOwner;
    hooks.newFloatArray = &NewFloatArray;
    hooks.freeFloatArray = &FreeFloatArray;
    hooks.floatArrayData = &FloatArrayData;
    hooks.invokeFilterRead = &InvokeFilterRead;
    hooks.attachCurrentThread = &AttachKitThread;
    hooks.invokeConfigurationChanged = &InvokeConfigurationChanged;
    SetAudioScriptHooks(hooks);
}
