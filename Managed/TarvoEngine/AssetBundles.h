#pragma once
// The script side of loading an asset bundle: wrappers over internal calls (natives in
// Runtime/Bindings/AssetBundleBindings.cpp).
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/YieldInstructions.h"

// The members of the two request classes, from AssetBundles.api.
#include "Managed/TarvoEngine/AssetBundles.api.h"

namespace TarvoEngine
{
// The handle of a bundle load. Its native operation is the base's (an
// AssetBundleLoadFromAsyncOperation); one made with `new` has none and raises NullReferenceException.
class AssetBundleCreateRequest : public AsyncOperation
{
    QV_CLASS(AssetBundleCreateRequest, AsyncOperation)
    // assetBundle completes the load first (the preload queue is stepped until it is done); null
    // when no bundle was made. DisableCompatibilityChecks loads files whose types do not match this
    // runtime (call before the load is integrated).
    QV_API_TarvoEngine_AssetBundleCreateRequest AssetBundleCreateRequest() = default;
};

// The handle of an asset load from a bundle (same ownership as AsyncOperation).
class AssetBundleRequest : public AsyncOperation
{
    QV_CLASS(AssetBundleRequest, AsyncOperation)
    // asset: the first loaded asset of the requested type, null when none; allAssets: every one
    // (an array of TarvoEngine.Object).
    QV_API_TarvoEngine_AssetBundleRequest AssetBundleRequest() = default;
};
} // namespace TarvoEngine
