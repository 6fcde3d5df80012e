#pragma once
// Assets by path from the build's resources, the engine's built-in resources, and the unloading
// of assets: wrappers over internal calls (natives in Runtime/Bindings/ResourceBindings.cpp).
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/YieldInstructions.h"

namespace TarvoEngine
{
class ResourceRequest;
} // namespace TarvoEngine

// The members of Resources and ResourceRequest, from Resources.api.
#include "Managed/TarvoEngine/Resources.api.h"

namespace TarvoEngine
{
class Resources : public System::Object
{
    QV_CLASS(Resources, System::Object)
    // Load: the first asset stored under the path (letter case and "\" separators do not matter)
    // that is of the type, or a game object's component of it; null when none.
    // FindObjectsOfTypeAll: every loaded object of the type, assets, hidden and inactive objects
    // included. GetBuiltinResource: a resource the engine ships, by type and name (ArgumentException
    // for an empty path). UnloadUnusedAssets queues the unloading of every asset nothing references.
    QV_API_TarvoEngine_Resources
};

// The path and type of an asset request; its operation address stays zero (nothing native).
#define TARVO_RESOURCE_REQUEST_FIELDS(F)                                                                               \
    F(private, qv::Ref<System::String>, resourcePath, )                                                                \
    F(private, qv::Ref<System::Type>, m_Type, )
class ResourceRequest : public AsyncOperation
{
    QV_CLASS(ResourceRequest, AsyncOperation)
    QV_FIELDS(ResourceRequest, TARVO_RESOURCE_REQUEST_FIELDS)
  public:
    QV_API_TarvoEngine_ResourceRequest void SetRequest(qv::Ref<System::String> path, qv::Ref<System::Type> type)
    {
        resourcePath = path;
        m_Type = type;
    }
};
#undef TARVO_RESOURCE_REQUEST_FIELDS
} // namespace TarvoEngine
