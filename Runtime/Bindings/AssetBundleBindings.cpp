#include "Managed/TarvoEngine/AssetBundles.h"
#include "Runtime/Assets/AssetBundleLoadOperation.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scripting/AssetRequestOperation.h"
#include "Runtime/Scripting/ScriptingChecks.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
AssetBundleLoadFromAsyncOperation& BundleLoadOf(qv::Ref<TarvoEngine::AssetBundleCreateRequest> self)
{
    return NativeRecordOf<AssetBundleLoadFromAsyncOperation>(self);
}

AssetRequestOperation& AssetRequestOf(qv::Ref<TarvoEngine::AssetBundleRequest> self)
{
    return NativeRecordOf<AssetRequestOperation>(self);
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

qv::Ref<TarvoEngine::Object> AssetBundleRequest_get_asset(qv::Ref<TarvoEngine::AssetBundleRequest> self)
{
    Object* asset = AssetRequestOf(self).GetAsset();
    return qv::AsObject<TarvoEngine::Object>(asset != nullptr ? GetOrCreateScriptingWrapper(asset) : nullptr);
}

qv::Ref<System::Array> AssetBundleRequest_get_allAssets(qv::Ref<TarvoEngine::AssetBundleRequest> self)
{
    std::vector<Object*> assets;
    AssetRequestOf(self).GetAllAssets(assets);
    // The array is a root while the wrappers are made; each wrapper is held by its object. An
    // object that is gone by the time its wrapper is asked for leaves its element null.
    qv::Ref<System::Array> result =
        CreateScriptingArray(&TarvoEngine::Object::s_Type, 8, static_cast<int32_t>(assets.size()));
    for (size_t i = 0; i < assets.size(); ++i)
        if (ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(assets[i]))
            SetScriptingArrayElementRef(result.get(), static_cast<int32_t>(i), wrapper);
    return result;
}

// The native adaptors and table generated from AssetBundles.api.
#include "Managed/TarvoEngine/AssetBundles.natives.inc"
