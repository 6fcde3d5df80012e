#include "Managed/TarvoEngine/AssetBundles.h"

QV_DEFINE_TYPE(TarvoEngine::AssetBundleCreateRequest, "TarvoEngine", "AssetBundleCreateRequest") {}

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
} // namespace TarvoEngine
