#include "Managed/TarvoEngine/Resources.h"

QV_DEFINE_TYPE(TarvoEngine::Resources, "TarvoEngine", "Resources") {}

namespace TarvoEngine
{
qv::Ref<TarvoEngine::Object> Resources::Load(qv::Ref<System::String> path)
{
    return icall::Resources::Load(path, TypeObjectOf<Object>());
}
qv::Ref<TarvoEngine::Object> Resources::Load(qv::Ref<System::String> path, qv::Ref<System::Type> systemTypeInstance)
{
    return icall::Resources::Load(path, systemTypeInstance);
}
qv::Ref<System::Array> Resources::FindObjectsOfTypeAll(qv::Ref<System::Type> type)
{
    return icall::Resources::FindObjectsOfTypeAll(type);
}
qv::Ref<TarvoEngine::Object> Resources::GetBuiltinResource(qv::Ref<System::Type> type, qv::Ref<System::String> path)
{
    return icall::Resources::GetBuiltinResource(type, path);
}
void Resources::UnloadAsset(qv::Ref<TarvoEngine::Object> assetToUnload)
{
    icall::Resources::UnloadAsset(assetToUnload);
}
qv::Ref<AsyncOperation> Resources::UnloadUnusedAssets()
{
    return icall::Resources::UnloadUnusedAssets();
}
} // namespace TarvoEngine
