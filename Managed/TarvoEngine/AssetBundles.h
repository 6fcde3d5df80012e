#pragma once
// The script side of loading an asset bundle: wrappers over internal calls (natives in
// Runtime/Bindings/AssetBundleBindings.cpp).
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/YieldInstructions.h"
#include "Platform/Qorvex/InternalCalls.h"

namespace TarvoEngine
{
// The handle of a bundle load. Its native operation is the base's (an
// AssetBundleLoadFromAsyncOperation); one made with `new` has none and raises NullReferenceException.
class AssetBundleCreateRequest : public AsyncOperation
{
    QV_CLASS(AssetBundleCreateRequest, AsyncOperation)
  public:
    AssetBundleCreateRequest() = default;

    // Completes the load first (the preload queue is stepped until it is done); null when no bundle
    // was made.
    qv::Ref<TarvoEngine::Object> get_assetBundle();
    // Loads files whose types do not match this runtime (call before the load is integrated).
    void DisableCompatibilityChecks();
};

// The handle of an asset load from a bundle (same ownership as AsyncOperation).
class AssetBundleRequest : public AsyncOperation
{
    QV_CLASS(AssetBundleRequest, AsyncOperation)
  public:
    AssetBundleRequest() = default;

    // The first loaded asset of the requested type, null when none.
    qv::Ref<TarvoEngine::Object> get_asset();
    // Every loaded asset of the requested type (an array of TarvoEngine.Object).
    qv::Ref<System::Array> get_allAssets();
};
} // namespace TarvoEngine

// clang-format off
#define TARVO_ASSETBUNDLECREATEREQUEST_ICALLS(QV_ICALL)                                                                \
    QV_ICALL("TarvoEngine", AssetBundleCreateRequest, get_assetBundle, qv::Ref<TarvoEngine::Object>,                   \
             (qv::Ref<TarvoEngine::AssetBundleCreateRequest> self), "()")                                              \
    QV_ICALL("TarvoEngine", AssetBundleCreateRequest, DisableCompatibilityChecks, void,                                \
             (qv::Ref<TarvoEngine::AssetBundleCreateRequest> self), "()")
#define TARVO_ASSETBUNDLEREQUEST_ICALLS(QV_ICALL)                                                                      \
    QV_ICALL("TarvoEngine", AssetBundleRequest, get_asset, qv::Ref<TarvoEngine::Object>,                               \
             (qv::Ref<TarvoEngine::AssetBundleRequest> self), "()")                                                    \
    QV_ICALL("TarvoEngine", AssetBundleRequest, get_allAssets, qv::Ref<System::Array>,                                 \
             (qv::Ref<TarvoEngine::AssetBundleRequest> self), "()")
// clang-format on

namespace TarvoEngine
{
QV_ICALL_STUBS(TARVO_ASSETBUNDLECREATEREQUEST_ICALLS)
QV_ICALL_STUBS(TARVO_ASSETBUNDLEREQUEST_ICALLS)
} // namespace TarvoEngine
