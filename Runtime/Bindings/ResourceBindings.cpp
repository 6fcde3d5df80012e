#include "Runtime/Bindings/ResourceBindings.h"

#include "Managed/TarvoEngine/Resources.h"
#include "Managed/TarvoEngine/SceneManagement.h"
#include "Managed/TarvoEngine/SceneManagement.raisers.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Assets/RuntimeSceneManager.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Scripting/ObjectQueries.h"
#include "Runtime/Scripting/ScriptingChecks.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <algorithm>
#include <vector>

namespace
{
// The handles that hold their operation's reference (main thread). The collector's heap goes with
// the process without running the finalizers of what is still reachable, so a handle a script
// keeps to the end would never give its reference back; a finalized handle leaves the list (the
// collector keeps an object whose finalizer is pending).
std::vector<TarvoEngine::AsyncOperation*>& HeldOperations()
{
    static std::vector<TarvoEngine::AsyncOperation*> handles;
    return handles;
}

// The managed handle of a new operation (null when none is made). The handle is made first, so that
// a failed allocation cannot leave the operation's reference without an owner; it takes over that
// reference.
template <class Make> qv::Ref<TarvoEngine::AsyncOperation> OperationHandle(Make make)
{
    qv::Ref<TarvoEngine::AsyncOperation> managed =
        qv::Cast<TarvoEngine::AsyncOperation>(qv::NewUninit(&TarvoEngine::AsyncOperation::s_Type));
    AsyncOperation* native = make();
    if (native == nullptr)
        return nullptr;
    managed->SetNativeOperation(reinterpret_cast<intptr_t>(native));
    HeldOperations().push_back(managed.get());
    return managed;
}
} // namespace

// ---- TarvoEngine.AsyncOperation -------------------------------------------------------------------------

void AsyncOperation_InternalDestroy(qv::Ref<TarvoEngine::AsyncOperation> self)
{
    const intptr_t address = self.IsNull() ? 0 : self->GetNativeOperation();
    if (address == 0)
        return;
    // Cleared first: the reference is given back once, however often this runs.
    self->SetNativeOperation(0);
    std::vector<TarvoEngine::AsyncOperation*>& held = HeldOperations();
    if (auto it = std::find(held.begin(), held.end(), self.get()); it != held.end())
    {
        *it = held.back();
        held.pop_back();
    }
    reinterpret_cast<AsyncOperation*>(address)->Release();
}

void ReleaseOperationsHeldByScripts()
{
    std::vector<TarvoEngine::AsyncOperation*> held;
    held.swap(HeldOperations());
    for (TarvoEngine::AsyncOperation* handle : held)
        AsyncOperation_InternalDestroy(qv::Ref<TarvoEngine::AsyncOperation>(handle));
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

void InstallSceneScriptingHooks()
{
    using namespace TarvoEngine::SceneManagement::ManagedRaise;
    using TarvoEngine::SceneManagement::LoadSceneMode;
    SceneManagerHooks hooks = GetSceneManagerHooks();
    hooks.sceneLoaded = [](int32_t s, int32_t mode) { SceneManager_Internal_SceneLoaded({s}, LoadSceneMode(mode)); };
    hooks.sceneUnloaded = [](int32_t s) { SceneManager_Internal_SceneUnloaded({s}); };
    hooks.activeSceneChanged = [](int32_t was, int32_t is) { SceneManager_Internal_ActiveSceneChanged({was}, {is}); };
    SetSceneManagerHooks(hooks);
}

// The native adaptors and table generated from Resources.api.
#include "Managed/TarvoEngine/Resources.natives.inc"

// The native adaptors and table generated from SceneManagement.api.
#include "Managed/TarvoEngine/SceneManagement.natives.inc"
