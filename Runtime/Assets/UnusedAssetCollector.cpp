/*
 * Unloads the loaded objects that nothing in use refers to. One collection lists the loaded
 * objects, drops those that are not candidates, and marks the roots. It then maps instance IDs to
 * list positions and follows references from marked objects until no new ones turn up. What is
 * still unmarked is deleted. The scripting hooks add what managed code holds, and they report it
 * through the same marking call as the engine's own references.
 */
#include "Runtime/Assets/UnusedAssetCollector.h"

#include "Runtime/Assets/AssetReferenceStorage.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Assets/RuntimeSceneManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/HashMap.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/DeleteBatch.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialization/PPtrRemapper.h"

namespace
{
UnusedAssetScriptingHooks g_UnusedAssetScriptingHooks;

// Only the objects of the first 25 manager slots are roots; the level managers (25-28) come from
// the scenes.
constexpr int kGlobalManagerRootCount = 25;
// Hide flag that keeps an object (and what it refers to) from being unloaded.

// Classes whose objects are marked without following what they refer to: a PreloadData or the
// resource manager lists assets without keeping them loaded, and textures and meshes refer to
// nothing that matters.
const char* const kNeverFollowedClassNames[] = {
    "TagManager",   "Mesh",           "AssetBundle",     "RenderTexture",       "Cubemap",
    "CubemapArray", "Texture2DArray", "Texture3D",       "LowerResBlitTexture", "Texture2D",
    "Texture",      "PreloadData",    "ResourceManager", "GameScript",          "NetworkManager",
};

// The type and flags are read once, when the object is listed, so the later steps need not ask the
// object for them again.
struct CollectorEntry
{
    Object* object;
    uint32_t typeIndex;
    // Set means the object stays; entries still unmarked after MarkObjects are deleted.
    bool marked;
    bool persistent;
    bool dontUnload;
};

// Positions in m_Entries link the steps: the map, the roots and the work stack all store them, so
// the list must not change once FindLiveObjects has returned.
class UnusedAssetCollection final : public UnusedAssetMarker, public GenerateIDFunctor
{
  public:
    explicit UnusedAssetCollection(bool includeScripts);
    UnusedAssetCollectionResult Run();

    void MarkInstanceIDAsReferenced(int32_t instanceID) override;
    // Lets a remapping pass serve as a reference visitor: the ID is marked and returned unchanged,
    // so the object's references keep their values.
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t) override
    {
        MarkInstanceIDAsReferenced(instanceID);
        return instanceID;
    }

  private:
    struct ClassSet
    {
        const TypeRecord* gameObject;
        const TypeRecord* transform;
        const TypeRecord* component;
        const TypeRecord* gameBehaviour;
        const TypeRecord* assetBundle;
        dynamic_array<uint32_t> neverFollowed;
    };

    // Matches the class itself and not classes derived from it; a type that was not found matches
    // nothing.
    bool IsExactly(const CollectorEntry& entry, const TypeRecord* type) const
    {
        return type != nullptr && entry.typeIndex == type->runtimeTypeIndex;
    }
    bool IsNeverFollowed(uint32_t typeIndex) const;
    void FindLiveObjects();
    void CreateObjectMapping();
    void MarkObjects();
    void MarkRoot(uint32_t index);
    void FollowReferences(uint32_t index);
    void DeleteObjects();

    bool m_IncludeScripts;
    ClassSet m_Classes;
    dynamic_array<CollectorEntry> m_Entries;
    // Instance ID to position in m_Entries, for the candidates that were not already roots.
    core::hash_map<int32_t, uint32_t> m_ObjectMap;
    // Roots found while listing, marked but not yet followed.
    dynamic_array<uint32_t> m_Roots;
    // Objects marked through a reference and still to be followed.
    dynamic_array<uint32_t> m_WorkStack;
    size_t m_LoadedAtStart = 0;
    int32_t m_UnmarkedCount = 0;
};

UnusedAssetCollection::UnusedAssetCollection(bool includeScripts)
    : m_IncludeScripts(includeScripts), m_ObjectMap(kMemGarbageCollector), m_Roots(kMemGarbageCollector),
      m_WorkStack(kMemGarbageCollector)
{
    m_Classes.gameObject = TypeOf<GameObject>();
    m_Classes.transform = TypeOf<Transform>();
    m_Classes.component = TypeOf<Component>();
    m_Classes.gameBehaviour = FindTypeByName("GameBehaviour");
    m_Classes.assetBundle = FindTypeByName("AssetBundle");
    // A name without a registered class is passed over, so a build may lack some of them.
    for (const char* name : kNeverFollowedClassNames)
        if (const TypeRecord* type = FindTypeByName(name))
            m_Classes.neverFollowed.push_back(type->runtimeTypeIndex);
}

bool UnusedAssetCollection::IsNeverFollowed(uint32_t typeIndex) const
{
    for (uint32_t index : m_Classes.neverFollowed)
        if (index == typeIndex)
            return true;
    return false;
}

// Marks at once but puts off following, because the ID map does not exist yet while the objects
// are being listed. A class that is not followed is marked and goes no further.
void UnusedAssetCollection::MarkRoot(uint32_t index)
{
    CollectorEntry& entry = m_Entries[index];
    entry.marked = true;
    if (!IsNeverFollowed(entry.typeIndex))
        m_Roots.push_back(index);
}

void UnusedAssetCollection::FindLiveObjects()
{
    // Kept for two uses in Run: to notice objects loaded during marking, and to work out how many
    // were unloaded.
    m_LoadedAtStart = GetInstanceIDMapSize();
    m_Entries.reserve(m_LoadedAtStart);
    ForEachObjectInInstanceIDMap(
        [](Object* object, void* user)
        {
            auto* entries = static_cast<dynamic_array<CollectorEntry>*>(user);
            entries->push_back({object, object->GetRuntimeTypeIndex(), false, object->IsPersistent(),
                                (object->GetHideFlags() & kHideFlagDontUnloadUnusedAsset) != 0});
        },
        &m_Entries);

    // A removed entry is replaced by the last one, which is examined next.
    for (size_t i = 0; i < m_Entries.size();)
    {
        const CollectorEntry& entry = m_Entries[i];
        bool remove = false;
        // The hide flag makes a root only of an object that stays in the list; a bundle or a scene
        // game object is dropped even with the flag set.
        bool root = entry.dontUnload;
        if (IsExactly(entry, m_Classes.assetBundle))
            remove = true; // bundles are unloaded by their owners only
        else if (!entry.persistent)
        {
            // Objects that are not persistent belong to scenes or were made at run time. Game
            // objects and transforms leave the list, while their other components become roots, so
            // what a scene uses is kept through those components. A game behaviour without a game
            // object stays an ordinary candidate.
            if (IsExactly(entry, m_Classes.gameObject) || entry.object->IsDerivedFrom(m_Classes.transform))
                remove = true; // scene objects are never candidates
            else if (m_Classes.gameBehaviour != nullptr && entry.object->IsDerivedFrom(m_Classes.gameBehaviour))
                root = root || static_cast<Component*>(entry.object)->GetGameObjectPtr() != nullptr;
            else if (entry.object->IsDerivedFrom(m_Classes.component))
                root = true;
        }
        if (remove)
        {
            // With entries A, B and C, dropping A at i = 0 leaves C and B, and C is looked at
            // next, so i must not advance.
            m_Entries[i] = m_Entries.back();
            m_Entries.pop_back();
            continue;
        }
        // Entries before i no longer move, since a removal only brings the last entry to i, so the
        // position passed on stays right.
        if (root)
            MarkRoot(static_cast<uint32_t>(i));
        ++i;
    }
}

// Must run after FindLiveObjects, whose removals change positions. Roots are left out, as marking
// them again would have no effect.
void UnusedAssetCollection::CreateObjectMapping()
{
    m_ObjectMap.reserve(m_Entries.size() * 2);
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (!m_Entries[i].marked)
            m_ObjectMap[m_Entries[i].object->GetInstanceID()] = static_cast<uint32_t>(i);
}

// The one way into the marked set for managers, callbacks, scripts and object references. It only
// looks in the map and loads nothing: an ID that is 0, not loaded, dropped from the list or
// already a root is ignored.
void UnusedAssetCollection::MarkInstanceIDAsReferenced(int32_t instanceID)
{
    if (instanceID == 0)
        return;
    auto it = m_ObjectMap.find(instanceID);
    if (it == m_ObjectMap.end())
        return;
    CollectorEntry& entry = m_Entries[it->second];
    if (entry.marked)
        return;
    // Marked before it is pushed, so an object enters the stack once at most and two objects that
    // refer to each other do not loop for ever.
    entry.marked = true;
    if (!IsNeverFollowed(entry.typeIndex))
        m_WorkStack.push_back(it->second);
}

void UnusedAssetCollection::FollowReferences(uint32_t index)
{
    const CollectorEntry entry = m_Entries[index];
    Object& object = *entry.object;
    if (IsExactly(entry, m_Classes.gameObject))
    {
        // A prefab's game object keeps its components, so reaching one part of it leads to the
        // rest.
        if (entry.persistent)
        {
            GameObject& go = static_cast<GameObject&>(object);
            for (size_t i = 0; i < go.GetComponentCount(); ++i)
                MarkInstanceIDAsReferenced(go.GetComponentAtIndex(i).GetInstanceID());
        }
        return;
    }
    // A transform leads to its game object, its children and its parent, so one reached part keeps
    // the whole hierarchy. A referenced child marks its parent, the parent marks the other
    // children, and their game objects mark their components.
    if (object.IsDerivedFrom(m_Classes.transform))
    {
        Transform& transform = static_cast<Transform&>(object);
        if (entry.persistent && transform.GetGameObjectPtr() != nullptr)
            MarkInstanceIDAsReferenced(transform.GetGameObjectPtr()->GetInstanceID());
        for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
            MarkInstanceIDAsReferenced(transform.GetChild(i).GetInstanceID());
        if (transform.GetParent() != nullptr)
            MarkInstanceIDAsReferenced(transform.GetParent()->GetInstanceID());
        return;
    }
    const UnusedAssetScriptingHooks& hooks = g_UnusedAssetScriptingHooks;
    // With scripts included, the hook takes the place of the general reference pass, since it also
    // sees what the managed instance holds. Without scripts or without the hook, a behaviour goes
    // through the remapper below like other objects.
    if (m_IncludeScripts && hooks.followBehaviour != nullptr && m_Classes.gameBehaviour != nullptr &&
        object.IsDerivedFrom(m_Classes.gameBehaviour))
    {
        Component& behaviour = static_cast<Component&>(object);
        if (entry.persistent && behaviour.GetGameObjectPtr() != nullptr)
            MarkInstanceIDAsReferenced(behaviour.GetGameObjectPtr()->GetInstanceID());
        hooks.followBehaviour(object, *this);
        return;
    }
    // The remapper calls GenerateInstanceID on this collection for the references it meets, and
    // that marks them.
    PPtrRemapper remapper(*this, 0, false);
    object.TransferPPtrRemapper(remapper);
}

void UnusedAssetCollection::MarkObjects()
{
    ManagerContext& managers = GetManagerContext();
    for (int i = 0; i < kGlobalManagerRootCount; ++i)
        if (managers.managers[i] != nullptr)
            MarkInstanceIDAsReferenced(managers.managers[i]->GetInstanceID());

    const UnusedAssetScriptingHooks& hooks = g_UnusedAssetScriptingHooks;
    // beginLiveness decides for the whole walk: without it, neither the statics hook nor the end
    // hook is called.
    const bool walkHeap = m_IncludeScripts && hooks.beginLiveness != nullptr;
    if (walkHeap)
        hooks.beginLiveness(*this);

    if (RuntimeSceneManager* scenes = GetSceneManagerPtr())
    {
        dynamic_array<int32_t> levelManagers(kMemTempAlloc);
        scenes->CollectLevelManagerIDs(levelManagers);
        for (int32_t id : levelManagers)
            MarkInstanceIDAsReferenced(id);
    }
    GetGlobalCallbacks().collectExtraLiveObjects.Invoke(static_cast<UnusedAssetMarker*>(this));

    if (walkHeap && hooks.markFromStatics != nullptr)
        hooks.markFromStatics();

    // Taking from the end follows references depth first. The inner loop empties the whole stack,
    // earlier marks included, so the last loop finds work only when there was no root.
    while (!m_Roots.empty())
    {
        const uint32_t root = m_Roots.back();
        m_Roots.pop_back();
        FollowReferences(root);
        while (!m_WorkStack.empty())
        {
            const uint32_t next = m_WorkStack.back();
            m_WorkStack.pop_back();
            FollowReferences(next);
        }
    }
    // Marks made before the roots were taken (managers, callbacks, statics) wait on the work stack.
    while (!m_WorkStack.empty())
    {
        const uint32_t next = m_WorkStack.back();
        m_WorkStack.pop_back();
        FollowReferences(next);
    }
    // Ends only after the last object was followed, because followBehaviour still goes through
    // managed objects.
    if (walkHeap && hooks.endLiveness != nullptr)
        hooks.endLiveness();
}

// Collects IDs first and deletes in one batch at the end, so the disable hooks all run before this
// batch deletes anything.
void UnusedAssetCollection::DeleteObjects()
{
    dynamic_array<int32_t> doomed(kMemGarbageCollector);
    for (const CollectorEntry& entry : m_Entries)
        if (!entry.marked)
            doomed.push_back(entry.object->GetInstanceID());
    const UnusedAssetScriptingHooks& hooks = g_UnusedAssetScriptingHooks;
    if (hooks.disableBeforeUnload != nullptr && m_Classes.gameBehaviour != nullptr)
        for (int32_t id : doomed)
        {
            // A disable callback may destroy other objects: look each one up again.
            Object* object = InstanceIDToObjectNoLoad(id);
            if (object != nullptr && object->IsDerivedFrom(m_Classes.gameBehaviour))
                hooks.disableBeforeUnload(*object);
        }
    DeleteObjectsByInstanceID(doomed.data(), doomed.size());
}

double MillisecondsSince(uint64_t start, uint64_t end)
{
    // The clock counts nanoseconds: a difference of 2500000 gives 2.5.
    return static_cast<double>(end - start) / 1e6;
}

UnusedAssetCollectionResult UnusedAssetCollection::Run()
{
    const uint64_t t0 = GetPreloadClockNanoseconds();
    FindLiveObjects();
    const uint64_t t1 = GetPreloadClockNanoseconds();
    CreateObjectMapping();
    const uint64_t t2 = GetPreloadClockNanoseconds();
    MarkObjects();
    const uint64_t t3 = GetPreloadClockNanoseconds();
    // Marking must not load anything, because a new object is in neither the list nor the map and
    // could not be marked. The collection reports this and goes on.
    if (GetInstanceIDMapSize() != m_LoadedAtStart)
        ErrorString("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or "
                    "crashes.");
    DeleteObjects();
    const uint64_t t4 = GetPreloadClockNanoseconds();

    UnusedAssetCollectionResult result;
    result.loadedObjectCount = static_cast<int32_t>(GetInstanceIDMapSize());
    // From 1000 objects at the start to 940 now gives 60. Objects destroyed by a disable hook
    // count as well.
    result.unloadedCount = static_cast<int32_t>(m_LoadedAtStart) - result.loadedObjectCount;
    PrintToConsole("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                   result.unloadedCount, result.loadedObjectCount);
    PrintToConsole("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  "
                   "DeleteObjects: %f ms)\n\n",
                   MillisecondsSince(t0, t4), MillisecondsSince(t0, t1), MillisecondsSince(t1, t2),
                   MillisecondsSince(t2, t3), MillisecondsSince(t3, t4));
    return result;
}

// Passes the call on and drops the result, which the installed collector does not return.
void RunUnusedAssetCollector(bool includeScripts)
{
    GarbageCollectSharedAssets(includeScripts);
}
} // namespace

void SetUnusedAssetScriptingHooks(const UnusedAssetScriptingHooks& hooks)
{
    NoteSeamInstalled("SetUnusedAssetScriptingHooks", hooks.beginLiveness != nullptr);
    // Copied, so the caller's structure need not outlive the call.
    g_UnusedAssetScriptingHooks = hooks;
}

const UnusedAssetScriptingHooks& GetUnusedAssetScriptingHooks()
{
    return g_UnusedAssetScriptingHooks;
}

// Each call uses a new collection, so no marks carry over from one run to the next.
UnusedAssetCollectionResult GarbageCollectSharedAssets(bool includeScripts)
{
    UnusedAssetCollection collection(includeScripts);
    return collection.Run();
}

void InstallUnusedAssetCollector()
{
    SetUnusedAssetCollector(&RunUnusedAssetCollector);
}
