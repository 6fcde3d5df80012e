#include "Runtime/Bindings/ResourceBindings.h"

#include "Managed/TarvoEngine/Resources.h"
#include "Managed/TarvoEngine/SceneManagement.h"
#include "Managed/TarvoEngine/SceneManagement.raisers.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Assets/RuntimeSceneManager.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Scripting/ObjectQueries.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingChecks.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
// Each operation a handle holds, with a weak GC handle of that handle (main thread). The
// collector's heap goes with the process without running the finalizers of what is still
// reachable, so a handle a script keeps to the end would never give its reference back.
struct HeldOperation
{
    AsyncOperation* native;
    int64_t handle;
};

std::vector<HeldOperation>& HeldOperations()
{
    static std::vector<HeldOperation> held;
    return held;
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
    HeldOperations().push_back({native, ScriptingGCHandleNew(managed.get(), kScriptingGCHandleWeak)});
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
    AsyncOperation* native = reinterpret_cast<AsyncOperation*>(address);
    std::vector<HeldOperation>& held = HeldOperations();
    auto it = std::find_if(held.begin(), held.end(), [native](const HeldOperation& h) { return h.native == native; });
    if (it != held.end())
    {
        ScriptingGCHandleFree(it->handle);
        *it = held.back();
        held.pop_back();
    }
    native->Release();
}

void ReleaseOperationsHeldByScripts()
{
    std::vector<HeldOperation> held;
    held.swap(HeldOperations());
    for (const HeldOperation& entry : held)
    {
        // A handle already unreachable gives its reference back from its pending finalizer.
        ScriptingObjectPtr target = ScriptingGCHandleGetTarget(entry.handle);
        ScriptingGCHandleFree(entry.handle);
        if (target != nullptr)
            AsyncOperation_InternalDestroy(qv::Cast<TarvoEngine::AsyncOperation>(qv::Ref<System::Object>(target)));
    }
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
