#pragma once
// Assets by path from the build's resources, the engine's built-in resources, and the unloading
// of assets: wrappers over internal calls (natives in Runtime/Bindings/ResourceBindings.cpp).
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/YieldInstructions.h"

// The members of Resources, from Resources.api.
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
} // namespace TarvoEngine
