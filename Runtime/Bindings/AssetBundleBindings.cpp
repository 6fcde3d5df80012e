#include "Runtime/Bindings/AssetBundleBindings.h"

#include "Managed/TarvoEngine/AssetBundles.h"
#include "Runtime/Assets/AssetBundleLoadOperation.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scripting/ScriptingChecks.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
AssetBundleLoadFromAsyncOperation& BundleLoadOf(qv::Ref<TarvoEngine::AssetBundleCreateRequest> self)
{
    const intptr_t address = self.IsNull() ? 0 : self->GetNativeOperation();
    if (address == 0)
        RaiseNullReferenceExceptionFormat("GetRef");
    return *reinterpret_cast<AssetBundleLoadFromAsyncOperation*>(address);
}
} // namespace

qv::Ref<TarvoEngine::Object>
AssetBundleCreateRequest_get_assetBundle(qv::Ref<TarvoEngine::AssetBundleCreateRequest> self)
{
    AssetBundleLoadFromAsyncOperation& operation = BundleLoadOf(self);
    PreloadManager& preload = GetPreloadManager();
    while (!operation.IsDone())
    {
        // An operation nobody queued never completes: stop once the queue has nothing left to run.
        if (!preload.UpdatePreloadingSingleStep(PreloadManager::kStepWaitingForAll, PreloadManager::kUnlimitedBudget) &&
            !preload.IsLoadingOrQueued())
            break;
    }
    const int32_t bundleID = operation.GetAssetBundleInstanceID();
    Object* bundle = bundleID != 0 ? DereferencePPtr(bundleID) : nullptr;
    return qv::AsObject<TarvoEngine::Object>(bundle != nullptr ? GetOrCreateScriptingWrapper(bundle) : nullptr);
}

void AssetBundleCreateRequest_DisableCompatibilityChecks(qv::Ref<TarvoEngine::AssetBundleCreateRequest> self)
{
    BundleLoadOf(self).DisableCompatibilityChecks();
}

QV_ICALL_TABLE(AssetBundleCreateRequestInternalCalls, TARVO_ASSETBUNDLECREATEREQUEST_ICALLS)
