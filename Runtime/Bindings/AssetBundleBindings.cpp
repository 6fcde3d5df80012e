#include "Managed/TarvoEngine/AssetBundles.h"
#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/AssetBundleLoadOperation.h"
#include "Runtime/Bindings/BindingAdaptors.h"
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
    Object* bundle = BundleLoadOf(self).CompleteAndGetAssetBundle();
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
