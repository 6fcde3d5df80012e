/*
 * Registers the two asset bundle request types and pulls in their generated methods, which forward
 * to the natives.
 */
#include "Managed/TarvoEngine/AssetBundles.h"

QV_DEFINE_TYPE(TarvoEngine::AssetBundleCreateRequest, "TarvoEngine", "AssetBundleCreateRequest") {}
QV_DEFINE_TYPE(TarvoEngine::AssetBundleRequest, "TarvoEngine", "AssetBundleRequest") {}

// The forwarding methods generated from AssetBundles.api.
#include "Managed/TarvoEngine/AssetBundles.api.inc"
