#pragma once
// Unloading of unused assets: a stop-the-world mark-and-sweep over the instance-ID map, run on the
// main thread by the unload-unused-assets operation. Roots are the scene components, objects that
// must not be unloaded (hide flag 32), the managers, the scenes' level managers, the extra-live
// callbacks (global callback array 7) and, with scripts included, what managed code holds.
#include <cstdint>

class Object;
class UnusedAssetMarker;

// What the scripting layer adds to a collection. Every member may be null.
struct UnusedAssetScriptingHooks
{
    // Starts the managed heap walk; every engine object whose wrapper it reaches goes to the marker.
    void (*beginLiveness)(UnusedAssetMarker& marker) = nullptr;
    // Walks the managed static fields.
    void (*markFromStatics)() = nullptr;
    // Ends the walk and lets the managed world run again.
    void (*endLiveness)() = nullptr;
    // Follows a script behaviour with scripts included: its script, its managed instance and its
    // coroutines' managed objects.
    void (*followBehaviour)(Object& behaviour, UnusedAssetMarker& marker) = nullptr;
    // Lets an unreachable script behaviour disable itself before it is destroyed.
    void (*disableBeforeUnload)(Object& behaviour) = nullptr;
};
void SetUnusedAssetScriptingHooks(const UnusedAssetScriptingHooks& hooks);
const UnusedAssetScriptingHooks& GetUnusedAssetScriptingHooks();

struct UnusedAssetCollectionResult
{
    int32_t unloadedCount = 0; // loaded objects at the start minus loaded objects now
    int32_t loadedObjectCount = 0;
};

// Runs one collection (main thread only). Install it with SetUnusedAssetCollector.
UnusedAssetCollectionResult GarbageCollectSharedAssets(bool includeScripts);
// Installs GarbageCollectSharedAssets as the unload operation's collector.
void InstallUnusedAssetCollector();
