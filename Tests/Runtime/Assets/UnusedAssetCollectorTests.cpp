/*
 * Runs the unused-asset collection on small object graphs and checks which objects survive, what
 * is counted and what is printed. A test makes assets through the fixture, links them by behaviour
 * targets, listings, stored references or scripting hooks, collects, and then asks by instance id
 * what is still alive. Objects from before the test are reported as live through a global
 * callback, so the counts concern only what the test made. Callbacks, hooks and type records are
 * shared state, which TearDown resets.
 */
#include "Runtime/Assets/AssetReferenceStorage.h"
#include "Runtime/Assets/PreloadData.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Assets/UnusedAssetCollector.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace
{
// Objects of the map before a test keep their lives: the fixture reports them as used through the
// collector's extra-live callbacks, the way engine subsystems do.
class UnusedAssetCollectorTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Registration writes to this shared record, so the old contents are kept for TearDown.
        m_SavedPreloadData = TypeContainer<PreloadData>::rtti;
        RegisterClass_PreloadData();
        // The snapshot is taken before the test makes anything; objects made later are not in it
        // and stay open to collection.
        ForEachObjectInInstanceIDMap([](Object* object, void* user)
                                     { static_cast<std::vector<int32_t>*>(user)->push_back(object->GetInstanceID()); },
                                     &m_Existing);
        GetGlobalCallbacks().collectExtraLiveObjects.Register(&KeepExisting, this);
    }
    void TearDown() override
    {
        // Needs the same function and pointer pair as the registration. It must go because the
        // fixture that the callback reads is about to be destroyed.
        GetGlobalCallbacks().collectExtraLiveObjects.Unregister(&KeepExisting, this);
        SetUnusedAssetScriptingHooks(UnusedAssetScriptingHooks());
        for (GameObject* go : m_GameObjects)
            if (IsAlive(go->GetInstanceID()))
                DestroyGameObjectTree(go);
        // The list may name assets that a collection has already destroyed, which is why it holds
        // ids and not pointers.
        for (int32_t id : m_Made)
            DestroyObjectByInstanceID(id);
        // Restored last, after the PreloadData objects made by the test are gone.
        TypeContainer<PreloadData>::rtti = m_SavedPreloadData;
    }
    // Static so that it can be registered as a plain function, with the fixture passed back
    // through self.
    static void KeepExisting(const void* self, void* marker)
    {
        for (int32_t id : static_cast<const UnusedAssetCollectorTest*>(self)->m_Existing)
            MarkInstanceIDAsReferenced(marker, id);
    }

    template <typename T> T* Make()
    {
        T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Made.push_back(object->GetInstanceID());
        return object;
    }
    GameObject* MakeSceneObject()
    {
        GameObject* go = MakeGameObject("scene", true);
        // Kept apart from m_Made because these are destroyed as whole trees, components included.
        m_GameObjects.push_back(go);
        return go;
    }
    // Takes an id because a pointer to a collected object must not be dereferenced, not even to
    // ask for its id.
    static bool IsAlive(int32_t id) { return InstanceIDToObjectNoLoad(id) != nullptr; }

    UnusedAssetCollectionResult Collect(bool includeScripts, std::string* printed = nullptr)
    {
        ConsoleCapture capture;
        UnusedAssetCollectionResult result = GarbageCollectSharedAssets(includeScripts);
        // The text is copied while the capture still exists; without a destination the summary is
        // dropped.
        if (printed != nullptr)
            *printed = capture.Text();
        return result;
    }

    TypeRecord m_SavedPreloadData;
    std::vector<int32_t> m_Existing;
    std::vector<int32_t> m_Made;
    std::vector<GameObject*> m_GameObjects;
};
} // namespace

TEST_F(UnusedAssetCollectorTest, UnreferencedAssetsGoAndReferencedOnesStay)
{
    TestAsset* unreferenced = Make<TestAsset>();
    TestAsset* fromScene = Make<TestAsset>();
    GameObject* go = MakeSceneObject();
    AddComponent<ReferencingBehaviour>(go)->target = fromScene;

    // A prefab-like chain: a persistent behaviour (no scene object) reached from the scene keeps
    // what it refers to; an unreached one does not.
    TestAsset* throughChain = Make<TestAsset>();
    ReferencingBehaviour* prefabPart = Make<ReferencingBehaviour>();
    // Persistence makes this behaviour an asset and not a scene object. The unreached one below
    // gets the same flag, so the two differ only in whether the scene refers to them.
    prefabPart->SetIsPersistent(true);
    prefabPart->target = throughChain;
    AddComponent<ReferencingBehaviour>(go)->target = prefabPart;
    TestAsset* behindUnreached = Make<TestAsset>();
    ReferencingBehaviour* unreached = Make<ReferencingBehaviour>();
    unreached->SetIsPersistent(true);
    unreached->target = behindUnreached;

    // Ids are copied up front because three of these pointers dangle after the collection.
    const int32_t ids[] = {unreferenced->GetInstanceID(),    fromScene->GetInstanceID(),
                           throughChain->GetInstanceID(),    prefabPart->GetInstanceID(),
                           behindUnreached->GetInstanceID(), unreached->GetInstanceID()};
    // Taken once everything is made, so the drop in the map equals the number of unloaded objects.
    const size_t before = GetInstanceIDMapSize();
    UnusedAssetCollectionResult result = Collect(false);

    EXPECT_FALSE(IsAlive(ids[0]));
    EXPECT_TRUE(IsAlive(ids[1])) << "referenced from a scene component";
    EXPECT_TRUE(IsAlive(ids[2])) << "referenced through a reached asset";
    EXPECT_TRUE(IsAlive(ids[3]));
    EXPECT_FALSE(IsAlive(ids[4])) << "only an unreached asset refers to it";
    EXPECT_FALSE(IsAlive(ids[5]));
    // The three are unreferenced, behindUnreached and unreached. With 50 objects before, the
    // result would report 3 unloaded and 47 loaded.
    EXPECT_EQ(3, result.unloadedCount);
    EXPECT_EQ(static_cast<int32_t>(before - 3), result.loadedObjectCount);
    EXPECT_TRUE(IsAlive(go->GetInstanceID())) << "scene objects are never candidates";
}

TEST_F(UnusedAssetCollectorTest, AListingAssetDoesNotKeepWhatItLists)
{
    // PreloadData (like the resource manager) is marked but never followed.
    TestAsset* listed = Make<TestAsset>();
    PreloadData* preload = Make<PreloadData>();
    // Without the flag the listing itself could be collected, and losing the listed asset would
    // then not show that the listing is left unfollowed.
    preload->SetHideFlags(32);
    preload->GetAssets().push_back(PPtr<Object>(listed));
    // The same asset listed and referenced from a scene stays.
    TestAsset* listedAndUsed = Make<TestAsset>();
    preload->GetAssets().push_back(PPtr<Object>(listedAndUsed));
    AddComponent<ReferencingBehaviour>(MakeSceneObject())->target = listedAndUsed;
    const int32_t listedID = listed->GetInstanceID();

    Collect(false);
    EXPECT_TRUE(IsAlive(preload->GetInstanceID())) << "hide flag 32 keeps it";
    EXPECT_FALSE(IsAlive(listedID));
    EXPECT_TRUE(IsAlive(listedAndUsed->GetInstanceID()));
}

TEST_F(UnusedAssetCollectorTest, TheResourceManagerStaysButDoesNotKeepWhatItLists)
{
    // The fixture saves only the PreloadData record, so this test keeps and restores this one
    // itself.
    const TypeRecord saved = TypeContainer<ResourceManager>::rtti;
    RegisterClass_ResourceManager();
    ResourceManager* resources = Make<ResourceManager>();
    // Held in an optional so that the manager slot can be given back before the scope ends.
    std::optional<ScopedManager> installed(std::in_place, kResourceManager, resources);
    TestAsset* listed = Make<TestAsset>();
    resources->GetContainer().insert({core::string("textures/a"), PPtr<Object>(listed)});
    const int32_t listedID = listed->GetInstanceID();

    Collect(false);
    // Both answers are taken while the manager is installed and its type registered; the
    // expectations run after the shared state is restored.
    const bool managerAlive = IsAlive(resources->GetInstanceID());
    const bool listedAlive = IsAlive(listedID);
    installed.reset();
    TypeContainer<ResourceManager>::rtti = saved;
    EXPECT_TRUE(managerAlive) << "managers are roots";
    EXPECT_FALSE(listedAlive) << "a resource is loaded again by path when asked for";
}

TEST_F(UnusedAssetCollectorTest, DontUnloadFlagKeepsTheObjectAndWhatItRefersTo)
{
    TestAsset* kept = Make<TestAsset>();
    kept->SetHideFlags(32);
    TestAsset* otherFlags = Make<TestAsset>();
    // 0x7f without 32 is 0x5f: the other six of the low seven bits are set, and together they
    // still do not protect the asset.
    otherFlags->SetHideFlags(0x7f & ~32u);
    TestAsset* target = Make<TestAsset>();
    ReferencingBehaviour* holder = Make<ReferencingBehaviour>();
    holder->SetIsPersistent(true);
    holder->SetHideFlags(32);
    // The holder has no reference to it from a scene, so target survives only because a flagged
    // object is followed, unlike a listing.
    holder->target = target;
    const int32_t otherID = otherFlags->GetInstanceID();

    Collect(false);
    EXPECT_TRUE(IsAlive(kept->GetInstanceID()));
    EXPECT_TRUE(IsAlive(holder->GetInstanceID()));
    EXPECT_TRUE(IsAlive(target->GetInstanceID()));
    EXPECT_FALSE(IsAlive(otherID)) << "no other hide flag protects an asset";
}

TEST_F(UnusedAssetCollectorTest, StoredAssetReferencesSurviveUntilReleased)
{
    AssetReferenceStorage storage;
    TestAsset* held = Make<TestAsset>();
    const int32_t id = held->GetInstanceID();
    // Acquired twice on purpose: references are counted per id, so the first release must not free
    // the asset.
    storage.Acquire(id);
    storage.Acquire(id);

    Collect(false);
    EXPECT_TRUE(IsAlive(id));
    storage.Release(id);
    // Scripts are included this time to show that a stored reference holds in both modes.
    Collect(true);
    EXPECT_TRUE(IsAlive(id)) << "one reference is still held";
    storage.Release(id);
    Collect(false);
    EXPECT_FALSE(IsAlive(id));
}

TEST_F(UnusedAssetCollectorTest, ManagedRootsCountOnlyWithScriptsIncluded)
{
    // The hooks are lambdas without captures, so they reach the test through statics. These
    // outlive the test, hence the reset of the counters for a repeated run.
    static int32_t s_ManagedID;
    static int s_Calls[3];
    s_Calls[0] = s_Calls[1] = s_Calls[2] = 0;
    UnusedAssetScriptingHooks hooks;
    hooks.beginLiveness = [](UnusedAssetMarker& marker)
    {
        ++s_Calls[0];
        // Nothing else refers to this object, so the mark is what makes it a root.
        marker.MarkInstanceIDAsReferenced(s_ManagedID);
    };
    hooks.markFromStatics = [] { ++s_Calls[1]; };
    hooks.endLiveness = [] { ++s_Calls[2]; };
    SetUnusedAssetScriptingHooks(hooks);

    // What a managed field holds is followed like any other root.
    TestAsset* behind = Make<TestAsset>();
    ReferencingBehaviour* managedHeld = Make<ReferencingBehaviour>();
    managedHeld->SetIsPersistent(true);
    managedHeld->target = behind;
    s_ManagedID = managedHeld->GetInstanceID();

    Collect(true);
    EXPECT_TRUE(IsAlive(s_ManagedID));
    EXPECT_TRUE(IsAlive(behind->GetInstanceID()));
    EXPECT_EQ(1, s_Calls[0]);
    EXPECT_EQ(1, s_Calls[1]);
    EXPECT_EQ(1, s_Calls[2]) << "the managed world is started again";

    // Read while the asset is still alive; the next collection destroys it.
    const int32_t behindID = behind->GetInstanceID();
    // The hooks are still installed but beginLiveness is not called, so the behaviour loses its
    // only root and takes the asset behind it along.
    Collect(false);
    EXPECT_EQ(1, s_Calls[0]) << "no heap walk without scripts";
    EXPECT_FALSE(IsAlive(s_ManagedID));
    EXPECT_FALSE(IsAlive(behindID));
}

namespace
{
// Reads the two printed lines back; false unless the text is exactly those lines.
bool ParseSummary(const std::string& text, int* unloaded, int* loaded)
{
    double times[5] = {};
    // Stays -1 unless sscanf matches right up to %n, so text that breaks off after the last number
    // is rejected.
    int consumed = -1;
    const int fields = std::sscanf(text.c_str(),
                                   "\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n"
                                   "Total: %lf ms (FindLiveObjects: %lf ms CreateObjectMapping: %lf ms MarkObjects: "
                                   "%lf ms  DeleteObjects: %lf ms)%n",
                                   unloaded, loaded, &times[0], &times[1], &times[2], &times[3], &times[4], &consumed);
    // Two integers and five times make 7; %n does not add to the result. The rest is compared
    // exactly because whitespace in a sscanf format matches any run of whitespace.
    if (fields != 7 || consumed < 0 || text.substr(static_cast<size_t>(consumed)) != "\n\n")
        return false;
    const double phases = times[1] + times[2] + times[3] + times[4];
    // The double space and the leading newline are checked here for the same reason. The phases
    // may exceed the total by 1e-3, which leaves room for rounding in the printed times.
    return text[0] == '\n' && text.find("MarkObjects: ") != std::string::npos &&
           text.find(" ms  DeleteObjects: ") != std::string::npos && times[0] >= 0.0 && phases <= times[0] + 1e-3;
}
} // namespace

TEST_F(UnusedAssetCollectorTest, PrintsCountsAndPhaseTimesEvenWhenNothingGoes)
{
    std::string printed;
    int unloaded = -1;
    int loaded = -1;
    Collect(false, &printed);
    ASSERT_TRUE(ParseSummary(printed, &unloaded, &loaded)) << printed;
    EXPECT_EQ(0, unloaded);
    // The printed number is the map size after the collection, not before it.
    EXPECT_EQ(static_cast<int>(GetInstanceIDMapSize()), loaded);

    // The pointers are dropped, but that alone does not matter: the assets go because no object
    // refers to them.
    Make<TestAsset>();
    Make<TestAsset>();
    Collect(false, &printed);
    ASSERT_TRUE(ParseSummary(printed, &unloaded, &loaded)) << printed;
    EXPECT_EQ(2, unloaded);
    EXPECT_EQ(static_cast<int>(GetInstanceIDMapSize()), loaded);
}

TEST_F(UnusedAssetCollectorTest, InstallsItselfAsTheUnloadOperationsCollector)
{
    const UnusedAssetCollector previous = GetUnusedAssetCollector();
    InstallUnusedAssetCollector();
    const UnusedAssetCollector installed = GetUnusedAssetCollector();
    // Put back before the assertion, which would leave the test early on failure with the new
    // collector still installed.
    SetUnusedAssetCollector(previous);
    ASSERT_NE(nullptr, installed);

    const int32_t id = Make<TestAsset>()->GetInstanceID();
    ConsoleCapture capture;
    // Called through the installed pointer and not through Collect, hence the capture made above.
    installed(false);
    EXPECT_FALSE(IsAlive(id));
    EXPECT_TRUE(capture.Contains("unused Assets to reduce memory usage"));
}

TEST_F(UnusedAssetCollectorTest, ObjectsMadeDuringACollectionAreReportedAndKept)
{
    static int32_t s_MadeID;
    s_MadeID = 0;
    UnusedAssetScriptingHooks hooks;
    // Makes an asset in the middle of the collection. The lambda cannot reach the fixture's Make,
    // so the id is passed out through the static.
    hooks.markFromStatics = []
    { s_MadeID = Object::Produce(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault)->GetInstanceID(); };
    hooks.beginLiveness = [](UnusedAssetMarker&) {};
    SetUnusedAssetScriptingHooks(hooks);
    const int32_t unreferenced = Make<TestAsset>()->GetInstanceID();

    std::string printed;
    Collect(true, &printed);
    // A value other than 0 proves that the hook ran; otherwise the checks below would say nothing.
    ASSERT_NE(0, s_MadeID);
    // Handed to the fixture by hand so that TearDown destroys the surviving asset.
    m_Made.push_back(s_MadeID);
    EXPECT_NE(std::string::npos,
              printed.find("UnloadUnusedAssets incorrect caused some assets to load. This can easily "
                           "cause deadlocks or crashes."));
    EXPECT_TRUE(IsAlive(s_MadeID)) << "not a candidate of this collection";
    EXPECT_FALSE(IsAlive(unreferenced)) << "what was found unreachable still goes";
}
