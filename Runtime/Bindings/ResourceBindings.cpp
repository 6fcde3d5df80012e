#include "Runtime/Bindings/ResourceBindings.h"

#include "Managed/TarvoEngine/Resources.h"
#include "Managed/TarvoEngine/SceneManagement.h"
#include "Runtime/Assets/LoadSceneOperation.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Assets/RuntimeSceneManager.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/ComponentSearch.h"
#include "Runtime/Scripting/ObjectQueries.h"
#include "Runtime/Scripting/ScriptingChecks.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <cstring>

namespace
{
// What Resources.Load asked for and, once matched, the managed object to answer (the stack is a
// root of the collector).
struct ResourceLoadRequest
{
    ScriptingObjectPtr systemType;
    ScriptingClassPtr klass;
    ScriptingObjectPtr result;
};

// An object of the requested managed class (or a subclass), else a game object's first component
// of it, inactive ones included.
Object* MatchResourceForScripting(Object* candidate, void* user)
{
    ResourceLoadRequest& request = *static_cast<ResourceLoadRequest*>(user);
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(candidate);
    if (wrapper != nullptr && ScriptingClassIsSubclassOf(GetScriptingObjectClass(wrapper), request.klass))
    {
        request.result = wrapper;
        return candidate;
    }
    if (!candidate->IsDerivedFrom<GameObject>())
        return nullptr;
    ComponentSearchRequest search;
    search.gameObject = static_cast<GameObject*>(candidate);
    search.systemType = request.systemType;
    search.firstOnly = true;
    search.includeInactive = true;
    search.arrayOfRequestedType = true;
    ScriptingObjectPtr component = GetComponentsImpl(search);
    if (component == nullptr)
        return nullptr;
    request.result = component;
    return GetCachedNativePointer(component);
}

qv::Ref<TarvoEngine::Object> AsManagedObject(ScriptingObjectPtr object)
{
    return qv::AsObject<TarvoEngine::Object>(object);
}

// The managed handle of an operation; it takes over the caller's reference (none when the
// operation is null, and then the answer is null).
qv::Ref<TarvoEngine::AsyncOperation> WrapOperation(qv::Ref<TarvoEngine::AsyncOperation> managed, AsyncOperation* native)
{
    if (native == nullptr)
        return nullptr;
    managed->SetNativeOperation(reinterpret_cast<intptr_t>(native));
    return managed;
}

// Made before the operation, so that a failed allocation cannot leave the operation's reference
// without an owner.
qv::Ref<TarvoEngine::AsyncOperation> NewManagedOperation()
{
    return qv::Cast<TarvoEngine::AsyncOperation>(qv::NewUninit(&TarvoEngine::AsyncOperation::s_Type));
}

// Scene values go by address (they live until the call returns), modes as enums.
void Add(ScriptingArguments& arguments, TarvoEngine::SceneManagement::Scene& scene)
{
    arguments.AddStruct(&scene);
}
void Add(ScriptingArguments& arguments, int32_t mode)
{
    arguments.AddEnum(mode);
}
template <class... A> void InvokeSceneManagerMethod(const char* name, A... values)
{
    ScriptingInvocation invocation("TarvoEngine.dll", "TarvoEngine.SceneManagement", "SceneManager", name);
    if (invocation.method == nullptr)
        return;
    (Add(invocation.arguments, values), ...);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

using TarvoEngine::SceneManagement::Scene;
void NotifySceneLoaded(int32_t handle, int32_t mode)
{
    InvokeSceneManagerMethod("Internal_SceneLoaded", Scene{handle}, mode);
}
void NotifySceneUnloaded(int32_t handle)
{
    InvokeSceneManagerMethod("Internal_SceneUnloaded", Scene{handle});
}
void NotifyActiveSceneChanged(int32_t previousHandle, int32_t newHandle)
{
    InvokeSceneManagerMethod("Internal_ActiveSceneChanged", Scene{previousHandle}, Scene{newHandle});
}
} // namespace

// ---- TarvoEngine.Resources ------------------------------------------------------------------------------

qv::Ref<System::Array> Resources_FindObjectsOfTypeAll(qv::Ref<System::Type> type)
{
    return static_cast<System::Array*>(FindAllObjectsOfType(type.get(), kFindObjectsAll));
}

qv::Ref<TarvoEngine::Object> Resources_Load(qv::Ref<System::String> path, qv::Ref<System::Type> systemTypeInstance)
{
    if (systemTypeInstance.IsNull())
        RaiseNullReferenceExceptionFormat("(null)");
    ResourceLoadRequest request{systemTypeInstance.get(), GetScriptingClassFromSystemType(systemTypeInstance.get()),
                                nullptr};
    const ResourceManager* resources = GetResourceManagerPtr();
    if (request.klass == nullptr || resources == nullptr)
        return nullptr;
    resources->LoadResource(ScriptingStringObjectToCoreString(path.get()), &MatchResourceForScripting, &request);
    return AsManagedObject(request.result);
}

qv::Ref<TarvoEngine::Object> Resources_GetBuiltinResource(qv::Ref<System::Type> type, qv::Ref<System::String> path)
{
    if (type.IsNull())
        RaiseNullReferenceExceptionFormat("(null)");
    ScriptingClassPtr klass = GetScriptingClassFromSystemType(type.get());
    const core::string name = ScriptingStringObjectToCoreString(path.get());
    bool invalidPath = false;
    Object* object = GetBuiltinResourceForScripting(FindNativeTypeForScriptingClass(klass), name.c_str(), &invalidPath);
    if (invalidPath)
        RaiseArgumentException("Invalid path");
    ScriptingObjectPtr wrapper = object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr;
    if (wrapper == nullptr || !ScriptingClassIsSubclassOf(GetScriptingObjectClass(wrapper), klass))
        return nullptr;
    return AsManagedObject(wrapper);
}

void Resources_UnloadAsset(qv::Ref<TarvoEngine::Object> assetToUnload)
{
    if (Object* native = assetToUnload.IsNull() ? nullptr : GetCachedNativePointer(assetToUnload.get()))
        UnloadAssetFromScripting(native);
}

qv::Ref<TarvoEngine::AsyncOperation> Resources_UnloadUnusedAssets()
{
    qv::Ref<TarvoEngine::AsyncOperation> managed = NewManagedOperation();
    // Objects only managed code holds stay: the collection walks the managed heap.
    return WrapOperation(managed, CreateUnloadUnusedAssetsOperation(true));
}

// ---- TarvoEngine.AsyncOperation -------------------------------------------------------------------------

void AsyncOperation_InternalDestroy(qv::Ref<TarvoEngine::AsyncOperation> self)
{
    const intptr_t address = self.IsNull() ? 0 : self->GetNativeOperation();
    if (address == 0)
        return;
    // Cleared first: the reference is given back once, however often this runs.
    self->SetNativeOperation(0);
    reinterpret_cast<AsyncOperation*>(address)->Release();
}
void AsyncOperation_set_priority(qv::Ref<TarvoEngine::AsyncOperation> self, int32_t value)
{
    if (value < 0)
    {
        ErrorString("Priority can't be set to negative value");
        value = 0;
    }
    NativeRecordOf<AsyncOperation>(self).SetPriority(value);
}

// ---- TarvoEngine.SceneManagement.SceneManager -----------------------------------------------------------

qv::Ref<TarvoEngine::AsyncOperation> SceneManager_LoadSceneAsyncNameIndexInternal(qv::Ref<System::String> sceneName,
                                                                                  int32_t sceneBuildIndex,
                                                                                  bool isAdditive,
                                                                                  bool mustCompleteNextFrame)
{
    RuntimeSceneManager* scenes = GetSceneManagerPtr();
    if (scenes == nullptr)
        return nullptr;
    qv::Ref<TarvoEngine::AsyncOperation> managed = NewManagedOperation();
    return WrapOperation(managed,
                         scenes->LoadScene(ScriptingStringObjectToCoreString(sceneName.get()), sceneBuildIndex,
                                           isAdditive ? kSceneLoadAdditive : kSceneLoadSingle, mustCompleteNextFrame));
}

void InstallSceneScriptingHooks()
{
    SceneManagerHooks hooks = GetSceneManagerHooks();
    hooks.sceneLoaded = &NotifySceneLoaded;
    hooks.sceneUnloaded = &NotifySceneUnloaded;
    hooks.activeSceneChanged = &NotifyActiveSceneChanged;
    SetSceneManagerHooks(hooks);
}

// The native adaptors and table generated from Resources.api.
#include "Managed/TarvoEngine/Resources.natives.inc"

// The native adaptors and table generated from SceneManagement.api.
#include "Managed/TarvoEngine/SceneManagement.natives.inc"
