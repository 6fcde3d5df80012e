#include "Managed/TarvoEngine/AssetBundles.h"

QV_DEFINE_TYPE(TarvoEngine::AssetBundleCreateRequest, "TarvoEngine", "AssetBundleCreateRequest") {}
QV_DEFINE_TYPE(TarvoEngine::AssetBundleRequest, "TarvoEngine", "AssetBundleRequest") {}

namespace TarvoEngine
{
qv::Ref<TarvoEngine::Object> AssetBundleCreateRequest::get_assetBundle()
{
    return icall::AssetBundleCreateRequest::get_assetBundle(this);
}
void AssetBundleCreateRequest::DisableCompatibilityChecks()
{
    icall::AssetBundleCreateRequest::DisableCompatibilityChecks(this);
}
qv::Ref<TarvoEngine::Object> AssetBundleRequest::get_asset()
{
    return icall::AssetBundleRequest::get_asset(this);
}
qv::Ref<System::Array> AssetBundleRequest::get_allAssets()
{
    return icall::AssetBundleRequest::get_allAssets(this);
}
} // namespace TarvoEngine
