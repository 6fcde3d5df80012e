#pragma once
// Assets by path from the build's resources, the engine's built-in resources, and the unloading
// of assets: wrappers over internal calls (natives in Runtime/Bindings/ResourceBindings.cpp).
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/YieldInstructions.h"
#include "Platform/Qorvex/InternalCalls.h"

// clang-format off
#define TARVO_RESOURCES_ICALLS(QV_ICALL)                                                                               \
    QV_ICALL("TarvoEngine", Resources, FindObjectsOfTypeAll, qv::Ref<System::Array>, (qv::Ref<System::Type> type),     \
             "(System.Type)")                                                                                          \
    QV_ICALL("TarvoEngine", Resources, Load, qv::Ref<TarvoEngine::Object>,                                             \
             (qv::Ref<System::String> path, qv::Ref<System::Type> systemTypeInstance), "(System.String,System.Type)")  \
    QV_ICALL("TarvoEngine", Resources, GetBuiltinResource, qv::Ref<TarvoEngine::Object>,                               \
             (qv::Ref<System::Type> type, qv::Ref<System::String> path), "(System.Type,System.String)")                \
    QV_ICALL("TarvoEngine", Resources, UnloadAsset, void, (qv::Ref<TarvoEngine::Object> assetToUnload),               \
             "(TarvoEngine.Object)")                                                                                   \
    QV_ICALL("TarvoEngine", Resources, UnloadUnusedAssets, qv::Ref<TarvoEngine::AsyncOperation>, (), "()")
// clang-format on

namespace TarvoEngine
{
QV_ICALL_STUBS(TARVO_RESOURCES_ICALLS)

class Resources : public System::Object
{
    QV_CLASS(Resources, System::Object)
  public:
    // The first asset stored under the path (letter case and "\" separators do not matter) that is
    // of the type, or a game object's component of it; null when none. Without a type: any object.
    static qv::Ref<TarvoEngine::Object> Load(qv::Ref<System::String> path);
    static qv::Ref<TarvoEngine::Object> Load(qv::Ref<System::String> path, qv::Ref<System::Type> systemTypeInstance);
    template <class T> static qv::Ref<T> Load(qv::Ref<System::String> path)
    {
        return qv::Cast<T>(Load(path, TypeObjectOf<T>()));
    }
    // Every loaded object of the type: assets, hidden and inactive objects included.
    static qv::Ref<System::Array> FindObjectsOfTypeAll(qv::Ref<System::Type> type);
    // A resource the engine ships, by type and name. Raises ArgumentException for an empty path.
    static qv::Ref<TarvoEngine::Object> GetBuiltinResource(qv::Ref<System::Type> type, qv::Ref<System::String> path);
    // An object of another class raises InvalidCastException.
    template <class T> static qv::Ref<T> GetBuiltinResource(qv::Ref<System::String> path)
    {
        return qv::Cast<T>(GetBuiltinResource(TypeObjectOf<T>(), path));
    }
    static void UnloadAsset(qv::Ref<TarvoEngine::Object> assetToUnload);
    // Queues the unloading of every asset nothing references.
    static qv::Ref<AsyncOperation> UnloadUnusedAssets();
};
} // namespace TarvoEngine
