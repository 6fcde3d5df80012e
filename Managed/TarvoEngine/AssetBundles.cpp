#include "Managed/TarvoEngine/AssetBundles.h"

QV_DEFINE_TYPE(TarvoEngine::AssetBundleCreateRequest, "TarvoEngine", "AssetBundleCreateRequest") {}
QV_DEFINE_TYPE(TarvoEngine::AssetBundleRequest, "TarvoEngine", "AssetBundleRequest") {}
