// Scene resolution, scene loads through the preload queue (single, additive, first scene), the
// DontDestroyOnLoad scene, the active scene and the quit path, with scene files made by the
// engine's own writer.
#include "Runtime/Assets/LoadSceneOperation.h"
#include "Runtime/Assets/PreloadData.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Assets/RuntimeSceneManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Persistence/ObjectWriting.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/Assets/SceneTestSupport.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Runs a RuntimeSceneManager against small scene files written to a temporary folder and checks
// both the objects that come to life and the order of the notifications. The SceneLoading fixture
// installs hooks that append text lines to one shared log, so a test typically clears the log,
// triggers a load and compares the whole list. LoadScene hands back an operation on the preload
// queue; a test either waits for the queue to finish or pumps UpdatePreloading frame by frame to
// look at a load part way, and then releases the operation. Tests that fill in process-wide type
// records or callbacks put them back before they end.
class RenderSettings;

// Stands in for the render settings (a level manager whose class this player does not build):
// objects of the class's record, with the level manager's empty stored form.
class RenderSettingsStandIn : public LevelGameManager
{
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    using Super = LevelGameManager;
    explicit RenderSettingsStandIn(MemLabel label) : LevelGameManager(label) {}
    // Returning the record of RenderSettings makes type queries such as
    // IsDerivedFrom(TypeOf<RenderSettings>()) accept this object. The record has to be completed
    // first, as the level manager test does.
    const TypeRecord* GetTypeRecord() const override { return &TypeContainer<RenderSettings>::rtti; }
    template <typename TransferFunction> void Transfer(TransferFunction&) {}
};
TARVO_IMPLEMENT_TRANSFERS(RenderSettingsStandIn)

namespace
{
// All hooks write to this one list, so the order between different kinds of notification shows.
// Tests compare it whole, which makes an unexpected extra entry fail as well as a lost one.
std::vector<std::string> g_SceneEvents;
int g_UnusedAssetCollections = 0;
// Null means that no bundle offers a scene. The pointer is not owned; tests set it to a string
// literal and SetUp clears it again.
const char* g_BundleSceneName = nullptr;

// The mode is logged as its number: the tests expect 0 for a single load, 1 for an additive one
// and 2 for the first scene.
void RecordSceneLoaded(int32_t handle, int32_t mode)
{
    g_SceneEvents.push_back("loaded " + std::to_string(handle) + " " + std::to_string(mode));
}
void RecordSceneUnloaded(int32_t handle)
{
    g_SceneEvents.push_back("unloaded " + std::to_string(handle));
}
// A previous handle of 0 stands for "no active scene", which is what a single load reports once
// the old scene has gone.
void RecordActiveSceneChanged(int32_t previous, int32_t next)
{
    g_SceneEvents.push_back("active " + std::to_string(previous) + " " + std::to_string(next));
}
void RecordLevelWasLoaded(int32_t buildIndex)
{
    g_SceneEvents.push_back("OnLevelWasLoaded " + std::to_string(buildIndex));
}
void RecordHousekeeping()
{
    g_SceneEvents.push_back("housekeeping");
}
// Not one of the hooks installed by SetUp: the first-scene test registers it on the global
// callbacks for the length of one call.
void RecordSceneLoadProcessed(int handle, void* awakeQueue, int mode)
{
    EXPECT_NE(nullptr, awakeQueue);
    g_SceneEvents.push_back("processed " + std::to_string(handle) + " " + std::to_string(mode));
}
// Compares the text exactly, case included, and leaves both outputs untouched when it answers
// false, so that resolution goes on to the build scenes.
bool FindTestBundleScene(const char* name, core::string* scenePath, core::string* filePath)
{
    if (g_BundleSceneName == nullptr || std::string(name) != g_BundleSceneName)
        return false;
    *scenePath = "Assets/Bundled/Forest.tarvo";
    *filePath = "bundlescene";
    return true;
}
void CountUnusedAssetCollection(bool includeScripts)
{
    EXPECT_TRUE(includeScripts);
    ++g_UnusedAssetCollections;
}

// Tests often take this text before a load, because the scene may be gone by the time the expected
// log lines are put together.
std::string SceneHandleText(const TarvoScene* scene)
{
    return std::to_string(scene->GetHandle());
}

// Walks the list from front to back, so the result keeps the list order. That matters where a test
// checks that a new root is appended last.
std::vector<std::string> SceneRootNames(const TarvoScene& scene)
{
    std::vector<std::string> names;
    const SceneRootList& roots = scene.GetRoots();
    for (Transform* t = roots.Front(); t != nullptr; t = roots.Next(*t))
        names.push_back(t->GetGameObjectPtr()->GetName());
    return names;
}

// Loaded roots: the order within one file is the loader's.
std::vector<std::string> SortedSceneRootNames(const TarvoScene& scene)
{
    std::vector<std::string> names = SceneRootNames(scene);
    std::sort(names.begin(), names.end());
    return names;
}

// Returns the first game object with that name, so callers rely on names that are unique at that
// moment. Null is a result tests look for: the object was destroyed, or its load has not been
// integrated yet.
GameObject* FindSceneGameObject(const char* name)
{
    std::vector<Object*> all;
    FindObjectsOfType(TypeOf<GameObject>(), all, true);
    for (Object* o : all)
        if (std::string(static_cast<GameObject*>(o)->GetName()) == name)
            return static_cast<GameObject*>(o);
    return nullptr;
}

// Holds the preload thread until released, so that later queued operations compete by priority.
class SceneGateOperation : public PreloadManagerOperation
{
  public:
    // Priority 100 is above the 5 that the priority test gives its most urgent load, so the gate
    // is taken first.
    explicit SceneGateOperation(std::atomic<bool>& open) : m_Open(open) { SetPriority(100); }
    void Perform() override
    {
        // Polls with a short sleep instead of spinning. Until the test stores true, this call does
        // not return and the preload thread can take nothing else from the queue.
        while (!m_Open.load())
            SleepSeconds(0.0005);
    }

  private:
    // A reference to the test's own flag, which must outlive Perform. It is atomic because the
    // test's thread writes it while the preload thread reads it.
    std::atomic<bool>& m_Open;
};

// Gives each test three scene files, four build scenes, recording hooks and a fresh manager. SetUp
// and TearDown depend on their order: files and settings come before the manager, and the queue
// goes before everything that a running load could still use.
class SceneLoading : public TemporaryFolderTest
{
  protected:
    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        g_SceneEvents.clear();
        g_UnusedAssetCollections = 0;
        g_BundleSceneName = nullptr;
        // Build scenes resolve to bare names such as "level1", so the temporary folder has to be
        // the current directory for the loads to find the files.
        m_Directory = std::make_unique<ScopedCurrentDirectory>(m_Folder.c_str());
        // The number is the count of roots, which are named by the prefix and an index: "forest"
        // with 2 gives forest0 and forest1, "cave" with 3 gives cave0 to cave2. Each root also has
        // one child, such as forest1.child.
        WriteSceneFile(Path("level0").c_str(), "first", 1);
        WriteSceneFile(Path("level1").c_str(), "forest", 2);
        WriteSceneFile(Path("level2").c_str(), "cave", 3);
        m_Installed = std::make_unique<ScopedPersistentManager>(m_PersistentManager);
        // The position in this list is the build index. Entries 1 and 3 share a name apart from
        // case, to test which one wins. Entry 3 has no scene file and serves only for resolving.
        m_Settings = std::make_unique<ScopedBuildSettings>(
            std::initializer_list<const char*>{"Assets/Scenes/First.tarvo", "Assets/Levels/Forest.tarvo",
                                               "Assets/Levels/Cave.tarvo", "Assets/Other/forest.tarvo"});
        // Value initialisation leaves every hook that is not assigned below null.
        SceneManagerHooks hooks = {};
        hooks.sceneLoaded = &RecordSceneLoaded;
        hooks.sceneUnloaded = &RecordSceneUnloaded;
        hooks.activeSceneChanged = &RecordActiveSceneChanged;
        hooks.levelWasLoaded = &RecordLevelWasLoaded;
        hooks.afterLoadHousekeeping = &RecordHousekeeping;
        hooks.findBundleScene = &FindTestBundleScene;
        SetSceneManagerHooks(hooks);
        SetUnusedAssetCollector(&CountUnusedAssetCollection);
        m_Manager = std::make_unique<RuntimeSceneManager>();
    }
    void TearDown() override
    {
        // The queue goes first, so that no load is still running when the hooks, the scenes and
        // the files' manager are taken away.
        ReleasePreloadManager();
        SetUnusedAssetCollector(nullptr);
        SetSceneManagerHooks(SceneManagerHooks{});
        // Done while the manager still exists, since the scenes it holds own the root lists that
        // these objects are linked into.
        DestroyAllGameObjects();
        m_Manager.reset();
        // From here on the scoped helpers are undone in the reverse of the order in which SetUp
        // made them.
        m_Settings.reset();
        m_Installed.reset();
        m_Directory.reset();
    }

    // Loads and waits; the scene the operation loaded.
    TarvoScene* Load(const char* name, int index, SceneLoadingMode mode)
    {
        // Null means that the scene did not resolve and nothing was queued, which callers check
        // with ASSERT_NE.
        LoadSceneOperation* operation = m_Manager->LoadScene(name, index, mode, false);
        if (operation == nullptr)
            return nullptr;
        // Read while the operation is still held, because Release below may end its life. The
        // returned pointer carries no reference of its own, so it is good only for as long as the
        // manager keeps the scene.
        TarvoScene* scene = operation->GetScene();
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        EXPECT_TRUE(operation->IsDone());
        EXPECT_EQ(1.0f, operation->GetProgress());
        operation->Release();
        return scene;
    }

    // Declared ahead of m_Installed, which is built from it: members are destroyed in reverse
    // order, so this object outlives the helper even if TearDown did not reset it.
    PathNamePersistentManager m_PersistentManager;
    std::unique_ptr<ScopedCurrentDirectory> m_Directory;
    std::unique_ptr<ScopedPersistentManager> m_Installed;
    std::unique_ptr<ScopedBuildSettings> m_Settings;
    std::unique_ptr<RuntimeSceneManager> m_Manager;
};
} // namespace

// Checks the order of the rules: a valid index wins and the name is then ignored, while index -1
// means a search by name or path.
TEST_F(SceneLoading, ResolvesByIndexNameCaseAndPath)
{
    struct Case
    {
        const char* name;
        int index;
        int expected; // -2: not resolved
    };
    const Case cases[] = {
        {"", 0, 0},
        {"ignored", 2, 2},
        {"forest", -1, 1}, // two scenes are called forest: the first in build order
        {"FoReSt", -1, 1},
        {"Cave", -1, 2},
        {"Levels/Cave", -1, 2},  // without "Assets/" and the extension
        {"Other/Forest", -1, 3}, // case ignored in paths as well
        {"Assets/Other/forest.tarvo", -1, 3},
        {"Nowhere", -1, -2},
        {"", -1, -2},
        {"", 4, -2},
        {"Cave", -2, -2}, // a negative index other than -1 is never resolved by name
    };
    for (const Case& c : cases)
    {
        SceneLocation location;
        const bool resolved = RuntimeSceneManager::ResolveScene(c.name, c.index, location);
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.index));
        // The marker is -2 because -1 is a real answer: it is the build index of a scene that
        // comes from a bundle.
        if (c.expected == -2)
        {
            EXPECT_FALSE(resolved);
            continue;
        }
        ASSERT_TRUE(resolved);
        EXPECT_EQ(c.expected, location.buildIndex);
        // Both file names follow from the index alone: 2 gives "level2" and
        // "sharedassets2.assets". Index 3 resolves as well although no level3 was written, so
        // resolving does not need the file to exist.
        EXPECT_EQ("level" + std::to_string(c.expected), location.filePath.c_str());
        EXPECT_EQ("sharedassets" + std::to_string(c.expected) + ".assets", location.sharedAssetsPath.c_str());
    }
    // A scene of a loaded asset bundle comes before a build scene of the same name.
    g_BundleSceneName = "Forest";
    SceneLocation bundled;
    // Without the bundle this same name resolves to build index 1, as the table above shows.
    ASSERT_TRUE(RuntimeSceneManager::ResolveScene("Forest", -1, bundled));
    EXPECT_EQ(-1, bundled.buildIndex);
    EXPECT_STREQ("Assets/Bundled/Forest.tarvo", bundled.path.c_str());
    EXPECT_STREQ("bundlescene", bundled.filePath.c_str());
    // For a bundle scene the shared assets path is the scene's file path with ".sharedAssets"
    // added, not a name made from a number.
    EXPECT_STREQ("bundlescene.sharedAssets", bundled.sharedAssetsPath.c_str());
}

TEST_F(SceneLoading, UnresolvedScenesLogTheirErrorAndQueueNothing)
{
    struct Case
    {
        const char* name;
        int index;
        const char* message;
    };
    // The choice of message depends on both arguments. An index of 0 or more is reported by
    // number, a name with -1 gets the build settings hint, a name with another negative index gets
    // the same text without the hint, and an empty name with a negative index is reported as
    // invalid.
    const Case cases[] = {
        {"", 7,
         "Scene with build index: 7 couldn't be loaded because it has not been added to the build settings.\n"
         "To add a scene to the build settings use the menu File->Build Settings..."},
        {"Nowhere", -1,
         "Scene 'Nowhere' couldn't be loaded because it has not been added to the build settings or the AssetBundle "
         "has not been loaded.\nTo add a scene to the build settings use the menu File->Build Settings..."},
        {"Cave", -3,
         "Scene 'Cave' couldn't be loaded because it has not been added to the build settings or the AssetBundle "
         "has not been loaded."},
        {"", -1, "Cannot load scene: Invalid scene name (empty string) and invalid build index -1"},
        {"", -5, "Cannot load scene: Invalid scene name (empty string) and invalid build index -5"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // A new capture for each case, so that a message logged by an earlier case cannot satisfy
        // this one.
        ConsoleCapture console;
        EXPECT_EQ(nullptr, m_Manager->LoadScene(c.name, c.index, kSceneLoadSingle, false));
        EXPECT_TRUE(console.Contains(c.message));
    }
    // A refused load must leave no half-made scene in the list and no operation in the queue.
    EXPECT_EQ(0u, m_Manager->GetSceneCount());
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
}

// Follows one object that is kept, its child and one that is lost through two single loads in a
// row. The second load shows that being kept does not wear off after the first.
TEST_F(SceneLoading, SingleLoadKeepsOnlyDontDestroyOnLoadObjectsAndQueuesOneUnload)
{
    TarvoScene* empty = m_Manager->CreateAndActivateEmptyScene();
    ASSERT_EQ(empty, m_Manager->GetActiveScene());
    GameObject& kept = CreateGameObject("kept", {"Transform"});
    GameObject& keptChild = CreateGameObject("keptChild", {"Transform"});
    keptChild.QueryTransform()->SetParent(kept.QueryTransform());
    GameObject& lost = CreateGameObject("lost", {"Transform"});
    // keptChild is missing from the list because giving it a parent took it out of the roots.
    EXPECT_EQ((std::vector<std::string>{"kept", "lost"}), SceneRootNames(*empty));
    // The IDs are taken now because the reference to the lost object must not be used after the
    // load destroys it; its ID can still be looked up.
    const int32_t keptID = kept.GetInstanceID(), keptChildID = keptChild.GetInstanceID(), lostID = lost.GetInstanceID();
    ASSERT_TRUE(DontDestroyOnLoad(kept.QueryTransform()));
    // The load below unloads the empty scene, so its handle has to be saved as text beforehand.
    const std::string emptyHandle = SceneHandleText(empty);
    EXPECT_EQ((std::vector<std::string>{"lost"}), SceneRootNames(*empty));
    g_SceneEvents.clear();

    TarvoScene* forest = Load("Forest", -1, kSceneLoadSingle);
    ASSERT_NE(nullptr, forest);
    EXPECT_EQ(1, g_UnusedAssetCollections);
    EXPECT_EQ(nullptr, InstanceIDToObjectNoLoad(lostID));
    ASSERT_NE(nullptr, InstanceIDToObjectNoLoad(keptID));
    ASSERT_NE(nullptr, InstanceIDToObjectNoLoad(keptChildID));
    // The load marks what it keeps with this hide flag, on children as well as roots, and has to
    // clear the mark again from all of them.
    EXPECT_EQ(0u, kept.GetHideFlags() & kSceneLoadKeepHideFlag);
    EXPECT_EQ(0u, keptChild.GetHideFlags() & kSceneLoadKeepHideFlag);
    EXPECT_EQ((std::vector<std::string>{"kept"}), SceneRootNames(m_Manager->GetDontDestroyOnLoadScene()));

    // Neither the replaced empty scene nor the DontDestroyOnLoad scene is counted here.
    ASSERT_EQ(1u, m_Manager->GetSceneCount());
    EXPECT_EQ(forest, m_Manager->GetSceneAt(0));
    EXPECT_EQ(forest, m_Manager->GetActiveScene());
    EXPECT_EQ(kSceneLoaded, forest->GetState());
    EXPECT_STREQ("Forest", forest->GetName().c_str());
    EXPECT_EQ(1, forest->GetBuildIndex());
    EXPECT_EQ(0u, m_Manager->GetLoadingSceneCount());
    EXPECT_EQ((std::vector<std::string>{"forest0", "forest1"}), SortedSceneRootNames(*forest));
    GameObject* child = FindSceneGameObject("forest1.child");
    ASSERT_NE(nullptr, child);
    EXPECT_EQ(FindSceneGameObject("forest1")->QueryTransform(), child->QueryTransform()->GetParent());
    EXPECT_FALSE(child->IsPersistent()); // scene objects belong to the scene, not to the file
    // The old scene is unloaded before the new one is announced, so the active scene changes from
    // 0 and not from the empty scene's handle. The "loaded" entry comes last, with mode 0 for a
    // single load.
    EXPECT_EQ(
        (std::vector<std::string>{"unloaded " + emptyHandle, "housekeeping", "OnLevelWasLoaded 1",
                                  "active 0 " + SceneHandleText(forest), "loaded " + SceneHandleText(forest) + " 0"}),
        g_SceneEvents);

    // The next single load replaces the forest but still keeps the DontDestroyOnLoad objects.
    TarvoScene* cave = Load("", 2, kSceneLoadSingle);
    ASSERT_NE(nullptr, cave);
    // The counter runs on through the test: one collection for each of the two single loads.
    EXPECT_EQ(2, g_UnusedAssetCollections);
    EXPECT_EQ(nullptr, FindSceneGameObject("forest0"));
    EXPECT_EQ(nullptr, FindSceneGameObject("forest1.child"));
    EXPECT_NE(nullptr, InstanceIDToObjectNoLoad(keptChildID));
    EXPECT_EQ((std::vector<std::string>{"cave0", "cave1", "cave2"}), SortedSceneRootNames(*cave));
    EXPECT_EQ(cave, m_Manager->GetActiveScene());
}

// The scene-loaded notification ends a load's integration: every object of the scene, single or
// additive, has woken before it (a script hooking the notification as it wakes hears its own
// scene's load), and it comes once per load.
TEST_F(SceneLoading, TheSceneLoadedNotificationFollowsTheSceneObjectsAwakening)
{
    // Rewrites level1 so that its two roots leave awake entries in the test event log, two for
    // each load.
    WriteSceneFile(Path("level1").c_str(), "forest", 2, 1);
    // Starts from the installed hooks and changes just one of them, so the others stay in force.
    // TearDown clears the replacement.
    SceneManagerHooks hooks = GetSceneManagerHooks();
    // Writes to the same log as the awakening components; with two separate logs the order between
    // them could not be seen.
    hooks.sceneLoaded = [](int32_t, int32_t mode) { TestEventLog().push_back("loaded " + std::to_string(mode)); };
    SetSceneManagerHooks(hooks);
    for (SceneLoadingMode mode : {kSceneLoadSingle, kSceneLoadAdditive})
    {
        TestEventLog().clear();
        ASSERT_NE(nullptr, Load("Forest", -1, mode));
        std::vector<std::string> order;
        // Keeps two kinds of entry and cuts each awake entry down to a plain "awake". Calling
        // rfind with position 0 is a starts-with test, so "loaded 1" passes through unchanged.
        for (const std::string& e : TestEventLog())
            if (e.find(":awake:") != std::string::npos || e.rfind("loaded ", 0) == 0)
                order.push_back(e.rfind("loaded ", 0) == 0 ? e : "awake");
        // On the additive pass the first forest is still there, yet two awake entries are still
        // expected: objects that are already awake must not wake again.
        EXPECT_EQ((std::vector<std::string>{"awake", "awake", "loaded " + std::to_string(mode)}), order);
    }
}

TEST_F(SceneLoading, AdditiveLoadKeepsEverythingAndQueuesNoUnload)
{
    TarvoScene* forest = Load("Forest", -1, kSceneLoadSingle);
    ASSERT_NE(nullptr, forest);
    // Created between the loads, while the forest is active, so it becomes a root of the forest.
    // The additive load must leave it there.
    GameObject& made = CreateGameObject("made", {"Transform"});
    g_SceneEvents.clear();

    TarvoScene* cave = Load("Cave", -1, kSceneLoadAdditive);
    ASSERT_NE(nullptr, cave);
    EXPECT_EQ(1, g_UnusedAssetCollections); // the single load's only
    EXPECT_EQ((std::vector<std::string>{"forest0", "forest1", "made"}), SortedSceneRootNames(*forest));
    // Uses the unsorted names on purpose, since this check is about position in the list.
    EXPECT_EQ("made", SceneRootNames(*forest).back()); // new roots are appended
    EXPECT_EQ((std::vector<std::string>{"cave0", "cave1", "cave2"}), SortedSceneRootNames(*cave));
    // Tells the owning scene by the address of its root list: the expression gives the forest if
    // the object is linked there and null otherwise.
    EXPECT_EQ(forest, made.QueryTransform()->GetRootListScene() == &forest->GetRoots() ? forest : nullptr);
    EXPECT_EQ(forest, m_Manager->GetActiveScene());
    EXPECT_EQ(2u, m_Manager->GetSceneCount());
    // The entries that are absent matter here: no unload, no housekeeping, no level message and no
    // change of active scene.
    EXPECT_EQ((std::vector<std::string>{"loaded " + SceneHandleText(cave) + " 1"}), g_SceneEvents);
}

TEST_F(SceneLoading, FirstSceneReplacesTheEmptySceneWithoutLevelMessage)
{
    TarvoScene* empty = m_Manager->CreateAndActivateEmptyScene();
    EXPECT_TRUE(empty->GetName().empty());
    const std::string emptyHandle = SceneHandleText(empty);
    g_SceneEvents.clear();
    // Registered for this one call and removed before the first ASSERT, because a failing ASSERT
    // returns from the test and would leave the callback registered for later tests.
    GetGlobalCallbacks().sceneLoadedProcessed.Register(&RecordSceneLoadProcessed);
    bool fileLoaded = false;
    TarvoScene* first = m_Manager->LoadFirstSceneSync(&fileLoaded);
    GetGlobalCallbacks().sceneLoadedProcessed.Unregister(&RecordSceneLoadProcessed);
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(fileLoaded);
    EXPECT_EQ(first, m_Manager->GetActiveScene());
    EXPECT_EQ(0, first->GetBuildIndex());
    EXPECT_STREQ("sharedassets0.assets", first->GetSharedAssetsPath().c_str());
    EXPECT_EQ((std::vector<std::string>{"first0"}), SortedSceneRootNames(*first));
    // The empty scene is replaced without a collection of unused assets, unlike in an ordinary
    // single load.
    EXPECT_EQ(0, g_UnusedAssetCollections);
    // Mode 2 marks the first scene. There is no OnLevelWasLoaded entry, and the "processed"
    // callback comes after the "loaded" hook.
    EXPECT_EQ((std::vector<std::string>{"unloaded " + emptyHandle, "housekeeping", "active 0 " + SceneHandleText(first),
                                        "loaded " + SceneHandleText(first) + " 2",
                                        "processed " + SceneHandleText(first) + " 2"}),
              g_SceneEvents);
}

TEST_F(SceneLoading, ActivationIsHeldAtNinetyPercentUntilAllowed)
{
    LoadSceneOperation* operation = m_Manager->LoadScene("Cave", -1, kSceneLoadAdditive, false);
    ASSERT_NE(nullptr, operation);
    // Has to be set before the first UpdatePreloading, otherwise a quick load could be integrated
    // before the hold takes effect.
    operation->SetAllowSceneActivation(false);
    // Pumps frames until the background part is done. The limit of 4000 frames, each with a 1 ms
    // sleep, turns a stuck load into a failed check after some seconds instead of a hang.
    for (int frame = 0; frame < 4000 && operation->GetState() != PreloadManagerOperation::kPerformed; ++frame)
    {
        GetPreloadManager().UpdatePreloading();
        SleepSeconds(0.001);
    }
    ASSERT_EQ(PreloadManagerOperation::kPerformed, operation->GetState());
    // Extra frames show that a held load stays held however often the queue is updated.
    for (int frame = 0; frame < 5; ++frame)
        GetPreloadManager().UpdatePreloading();
    EXPECT_FALSE(operation->IsDone());
    EXPECT_FLOAT_EQ(LoadSceneOperation::kProgressBeforeActivation, operation->GetProgress());
    EXPECT_EQ(kSceneLoading, operation->GetScene()->GetState());
    EXPECT_EQ(nullptr, FindSceneGameObject("cave0")); // loaded, but not in the instance-ID map yet

    operation->SetAllowSceneActivation(true);
    // A single update is enough once activation is allowed, because the reading is already
    // finished and just the integration is left.
    GetPreloadManager().UpdatePreloading();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(1.0f, operation->GetProgress());
    EXPECT_EQ(kSceneLoaded, operation->GetScene()->GetState());
    EXPECT_NE(nullptr, FindSceneGameObject("cave0"));
    operation->Release();
}

TEST_F(SceneLoading, QueuedLoadsRunByPriority)
{
    // Declared before the gate and still alive when the wait below returns, by which time Perform
    // has ended and no longer reads it.
    std::atomic<bool> open{false};
    SceneGateOperation* gate = new SceneGateOperation(open);
    GetPreloadManager().AddToQueue(gate);
    for (int frame = 0; frame < 50; ++frame)
        GetPreloadManager().UpdatePreloading(); // starts the thread, which takes the gate
    // Both loads are queued while the gate holds the thread. Without it the forest, queued first,
    // could start before the cave's priority is raised.
    LoadSceneOperation* low = m_Manager->LoadScene("Forest", -1, kSceneLoadAdditive, false);
    LoadSceneOperation* high = m_Manager->LoadScene("Cave", -1, kSceneLoadAdditive, false);
    ASSERT_NE(nullptr, low);
    ASSERT_NE(nullptr, high);
    high->SetPriority(5);
    g_SceneEvents.clear();
    // The gate must open before the wait, which would otherwise wait for an operation that cannot
    // finish.
    open = true;
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    // The cave comes first although it was queued second. No scene was active before, so the first
    // one integrated becomes active, and the forest that follows changes nothing.
    EXPECT_EQ((std::vector<std::string>{"active 0 " + SceneHandleText(high->GetScene()),
                                        "loaded " + SceneHandleText(high->GetScene()) + " 1",
                                        "loaded " + SceneHandleText(low->GetScene()) + " 1"}),
              g_SceneEvents);
    gate->Release();
    low->Release();
    high->Release();
}

// Goes through each refusal first, then one accepted change. A refused call must also stay silent,
// which the empty log confirms.
TEST_F(SceneLoading, SetActiveSceneAcceptsOnlyAnotherLoadedScene)
{
    TarvoScene* forest = Load("Forest", -1, kSceneLoadSingle);
    TarvoScene* cave = Load("Cave", -1, kSceneLoadAdditive);
    ASSERT_NE(nullptr, cave);
    g_SceneEvents.clear();
    EXPECT_FALSE(m_Manager->SetActiveScene(forest)); // already active
    EXPECT_FALSE(m_Manager->SetActiveScene(nullptr));
    EXPECT_FALSE(m_Manager->SetActiveScene(&m_Manager->GetDontDestroyOnLoadScene()));
    // No update runs between this call and the next check, so the scene is certain to be still
    // loading.
    LoadSceneOperation* loading = m_Manager->LoadScene("First", -1, kSceneLoadAdditive, false);
    EXPECT_FALSE(m_Manager->SetActiveScene(loading->GetScene())); // still loading
    EXPECT_TRUE(g_SceneEvents.empty());

    EXPECT_TRUE(m_Manager->SetActiveScene(cave));
    EXPECT_EQ(cave, m_Manager->GetActiveScene());
    EXPECT_EQ((std::vector<std::string>{"active " + SceneHandleText(forest) + " " + SceneHandleText(cave)}),
              g_SceneEvents);
    // New roots go to the active scene.
    GameObject& made = CreateGameObject("made", {"Transform"});
    EXPECT_EQ(&cave->GetRoots(), made.QueryTransform()->GetRootListScene());
    EXPECT_EQ(cave, m_Manager->GetSceneByHandle(cave->GetHandle()));
    // The DontDestroyOnLoad scene can be found by its handle, although GetSceneCount leaves it out
    // and it cannot be made active.
    EXPECT_EQ(&m_Manager->GetDontDestroyOnLoadScene(),
              m_Manager->GetSceneByHandle(m_Manager->GetDontDestroyOnLoadScene().GetHandle()));
    // Lets the third load finish, so that it does not stay in the queue when its operation is
    // released.
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    loading->Release();
}

namespace
{
// Holds an instance ID rather than a pointer, so the test can look the object up after the load
// even if it did not survive.
int32_t g_CreatedDuringIntegration = 0;
void CreateRootDuringIntegration(int, void*, int)
{
    g_CreatedDuringIntegration = CreateGameObject("made during load", {"Transform"}).GetInstanceID();
}
} // namespace

// The fixture makes no active scene and this test does not either, so a root created in the
// callback has just the scene being integrated to go to.
TEST_F(SceneLoading, RootsMadeWhileNoSceneIsActiveJoinTheSceneBeingIntegrated)
{
    GetGlobalCallbacks().sceneLoaded.Register(&CreateRootDuringIntegration);
    TarvoScene* forest = Load("Forest", -1, kSceneLoadSingle);
    GetGlobalCallbacks().sceneLoaded.Unregister(&CreateRootDuringIntegration);
    ASSERT_NE(nullptr, forest);
    auto* made = static_cast<GameObject*>(InstanceIDToObjectNoLoad(g_CreatedDuringIntegration));
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(&forest->GetRoots(), made->QueryTransform()->GetRootListScene());
}

TEST_F(SceneLoading, SingleLoadKeepsAVeryDeepDontDestroyOnLoadHierarchy)
{
    m_Manager->CreateAndActivateEmptyScene();
    // A chain this deep catches a walk that uses a stack frame for each level, both when the
    // hierarchy is marked as kept and when the mark is cleared.
    GameObject* kept = MakeGameObjectChain(kDeepHierarchy, true);
    // The deepest object is the one to watch: if it survives and loses its mark, both walks went
    // all the way down.
    const int32_t leafID = DeepestFirstDescendant(kept)->GetInstanceID();
    ASSERT_TRUE(DontDestroyOnLoad(kept));
    ASSERT_NE(nullptr, Load("Forest", -1, kSceneLoadSingle));
    Object* leaf = InstanceIDToObjectNoLoad(leafID);
    ASSERT_NE(nullptr, leaf);
    EXPECT_EQ(0u, leaf->GetHideFlags() & kSceneLoadKeepHideFlag);
}

TEST_F(SceneLoading, DontDestroyOnLoadTakesOnlyRoots)
{
    m_Manager->CreateAndActivateEmptyScene();
    GameObject& root = CreateGameObject("root", {"Transform"});
    GameObject& child = CreateGameObject("child", {"Transform"});
    child.QueryTransform()->SetParent(root.QueryTransform());
    {
        ConsoleCapture console;
        EXPECT_FALSE(DontDestroyOnLoad(&child));
        EXPECT_TRUE(
            console.Contains("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects."));
    }
    {
        // A null target or an object that is no game object or component is refused without a
        // message. The empty console text tells this apart from the refusal of a child.
        ConsoleCapture console;
        EXPECT_FALSE(DontDestroyOnLoad(nullptr));
        EXPECT_FALSE(DontDestroyOnLoad(GetManagerByIndexUnchecked(kBuildSettings)));
        EXPECT_EQ("", console.Text());
    }
    EXPECT_TRUE(DontDestroyOnLoad(root.QueryTransform())); // a component of a root
    EXPECT_TRUE(DontDestroyOnLoad(&root));                 // twice is harmless
    // The root is listed once, although it was passed twice, and has left the active scene.
    EXPECT_EQ((std::vector<std::string>{"root"}), SceneRootNames(m_Manager->GetDontDestroyOnLoadScene()));
    EXPECT_TRUE(SceneRootNames(*m_Manager->GetActiveScene()).empty());
}

TEST_F(SceneLoading, QuitWhileLoadingDropsTheSceneAndItsObjects)
{
    TarvoScene* forest = Load("Forest", -1, kSceneLoadSingle);
    LoadSceneOperation* operation = m_Manager->LoadScene("Cave", -1, kSceneLoadAdditive, false);
    // Holds the load after its background part, so that the quit finds a scene that is read but
    // not yet integrated.
    operation->SetAllowSceneActivation(false);
    TarvoScene* cave = operation->GetScene();
    const std::string caveHandle = SceneHandleText(cave);
    for (int frame = 0; frame < 4000 && operation->GetState() != PreloadManagerOperation::kPerformed; ++frame)
    {
        GetPreloadManager().UpdatePreloading();
        SleepSeconds(0.001);
    }
    g_SceneEvents.clear();
    // Drops just the scenes that are still loading: the forest keeps its place and stays active.
    m_Manager->UnloadLoadingScenes();
    EXPECT_EQ(0u, m_Manager->GetLoadingSceneCount());
    EXPECT_EQ(1u, m_Manager->GetSceneCount());
    EXPECT_EQ(forest, m_Manager->GetActiveScene());
    // The cave is reported as unloaded although no "loaded" entry was ever sent for it.
    EXPECT_EQ((std::vector<std::string>{"unloaded " + caveHandle}), g_SceneEvents);
    // The player stops the queue at quit: the dropped scene's objects are not brought to life.
    ReleasePreloadManager();
    EXPECT_EQ(nullptr, FindSceneGameObject("cave0"));
    EXPECT_EQ(kSceneNotLoaded, cave->GetState()); // the operation still holds the scene
    operation->Release();
    // Letting go of the last handle must not send the unload notification a second time.
    EXPECT_EQ((std::vector<std::string>{"unloaded " + caveHandle}), g_SceneEvents);
}

TEST_F(SceneLoading, ALoadStillHeldAtShutdownGivesItsSceneBackWithTheManager)
{
    // A script's handle keeps its load past the player's shut-down (quit, unload what is loading,
    // stop the queue, delete the manager): the scene must not outlive the manager through it,
    // whether the quit finished the load or dropped it half loaded.
    for (bool finished : {true, false})
    {
        SCOPED_TRACE(finished ? "finished at quit" : "dropped at quit");
        // The first pass ends by deleting the manager, so the second pass needs a new one.
        if (m_Manager == nullptr)
            m_Manager = std::make_unique<RuntimeSceneManager>();
        LoadSceneOperation* operation = m_Manager->LoadScene("Cave", -1, kSceneLoadAdditive, false);
        ASSERT_NE(nullptr, operation);
        operation->SetAllowSceneActivation(false);
        TarvoScene* cave = operation->GetScene();
        // The test's own reference keeps the scene readable after the manager is gone, so that its
        // state and reference count can be checked.
        cave->Retain(); // the test's own look at the scene
        for (int frame = 0; frame < 4000 && operation->GetState() == PreloadManagerOperation::kWaitingOrPerforming;
             ++frame)
        {
            GetPreloadManager().UpdatePreloading();
            SleepSeconds(0.001);
        }
        // Waiting for the queue completes even a load whose activation is held, so the scene ends
        // up loaded. Without the wait it is dropped in its half-loaded state.
        if (finished)
            GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        m_Manager->UnloadLoadingScenes();
        ReleasePreloadManager();
        EXPECT_TRUE(operation->IsDone());
        EXPECT_EQ(finished ? kSceneLoaded : kSceneNotLoaded, cave->GetState());
        DestroyAllGameObjects();
        m_Manager.reset();
        // The operation outlives the manager but must have given its scene back by now.
        EXPECT_EQ(nullptr, operation->GetScene());
        // A count above 1 would mean that the manager or the operation still holds the scene. The
        // release that follows drops the last reference, so the scene is not touched after it.
        EXPECT_EQ(1, cave->GetRefCount()); // only the test's
        cave->Release();
        operation->Release();
    }
}

TEST_F(SceneLoading, ManyBackgroundLoadsWhileTheMainThreadRunsFrames)
{
    std::vector<LoadSceneOperation*> operations;
    for (int i = 0; i < 24; ++i)
    {
        // Even numbers load the forest and odd ones the cave. Numbers 0, 5, 10, 15 and 20 are
        // single loads that clear what came before, while the rest are additive.
        LoadSceneOperation* operation = m_Manager->LoadScene(i % 2 ? "Cave" : "Forest", -1,
                                                             i % 5 == 0 ? kSceneLoadSingle : kSceneLoadAdditive, false);
        ASSERT_NE(nullptr, operation);
        // Priorities go round 0, 1 and 2, so loads need not finish in the order in which they were
        // queued.
        operation->SetPriority(i % 3);
        operations.push_back(operation);
        GetPreloadManager().UpdatePreloading();
    }
    // Short sleeps give the preload thread time to work between frames. The limit of 20000 frames
    // keeps a stuck queue from looping here for ever.
    for (int frame = 0; frame < 20000 && GetPreloadManager().IsLoadingOrQueued(); ++frame)
    {
        GetPreloadManager().UpdatePreloading();
        SleepSeconds(0.0002);
    }
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    for (LoadSceneOperation* operation : operations)
    {
        EXPECT_TRUE(operation->IsDone());
        operation->Release();
    }
    EXPECT_EQ(0u, m_Manager->GetLoadingSceneCount());
    // Which scenes remain depends on when the last single load was integrated, so the test checks
    // relations that hold for any outcome instead of a fixed number of scenes.
    size_t roots = 0;
    for (size_t i = 0; i < m_Manager->GetSceneCount(); ++i)
    {
        EXPECT_EQ(kSceneLoaded, m_Manager->GetSceneAt(i)->GetState());
        roots += m_Manager->GetSceneAt(i)->GetRoots().Size();
    }
    std::vector<Object*> all;
    FindObjectsOfType(TypeOf<GameObject>(), all, false);
    // Each root in the files has one child: a forest and a cave together have 5 roots and so 10
    // game objects. A larger total would mean objects left over from a dropped scene.
    EXPECT_EQ(roots * 2, all.size()); // every live game object is a listed root or its child
}

TEST_F(SceneLoading, SharedAssetsPreloadListLoadsFirstAndSceneObjectsTakeTheSceneLabel)
{
    // A copy of the process-wide record, since the next call changes it for the entire process. It
    // goes back at the end, after the objects of the class are destroyed.
    const TypeRecord savedPreloadData = TypeContainer<PreloadData>::rtti;
    RegisterClass_PreloadData();
    // "extra.assets" holds an asset only the preload list names; "sharedassets1.assets" holds that
    // list first (local identifier 1) and an asset of its own.
    {
        auto* extra =
            static_cast<TestAsset*>(Object::Produce(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
        auto* own =
            static_cast<TestAsset*>(Object::Produce(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
        auto* list =
            static_cast<PreloadData*>(Object::Produce(TypeOf<PreloadData>(), 0, kMemBaseObject, kCreateObjectDefault));
        list->GetAssets().push_back(PPtr<Object>(extra->GetInstanceID()));
        WriteObjectsToFile("extra.assets", {{extra, 1}});
        // A separate manager just for writing, installed until the end of this block. Its
        // instance-ID bindings stay out of the fixture's manager, which later assigns its own IDs
        // to the same files.
        PathNamePersistentManager pm;
        const ScopedPersistentManager writing(pm);
        const int shared = pm.InsertPathName("sharedassets1.assets", true);
        const int other = pm.InsertPathName("extra.assets", true);
        // Binding ties each object to a file and a local identifier, which lets the list's
        // reference to the extra asset be stored as a file and identifier instead of an instance
        // ID.
        ASSERT_TRUE(pm.BindForWrite(list->GetInstanceID(), shared, 1));
        ASSERT_TRUE(pm.BindForWrite(own->GetInstanceID(), shared, 2));
        ASSERT_TRUE(pm.BindForWrite(extra->GetInstanceID(), other, 1));
        SerializedFileWriter writer;
        // The list refers to an object in another file, so that file has to be added to the writer
        // as an external before the list is written.
        AddExternalStream(writer, pm, shared, other);
        pm.SetActiveStream(shared);
        ASSERT_TRUE(WriteObject(writer, 1, *list));
        ASSERT_TRUE(WriteObject(writer, 2, *own));
        pm.SetActiveStream(-1);
        ASSERT_TRUE(writer.WriteToFile("sharedassets1.assets"));
        // The originals are destroyed so that whatever the lookups below find can only have come
        // from the load.
        for (Object* o : std::initializer_list<Object*>{extra, own, list})
            DestroySingleObject(o);
    }
    const int32_t extraID = m_PersistentManager.GetInstanceIDFromPath("extra.assets", 1);
    const int32_t ownID = m_PersistentManager.GetInstanceIDFromPath("sharedassets1.assets", 2);
    const int32_t listID = m_PersistentManager.GetInstanceIDFromPath("sharedassets1.assets", 1);

    TarvoScene* forest = Load("Forest", -1, kSceneLoadAdditive);
    ASSERT_NE(nullptr, forest);
    Object* extra = InstanceIDToObjectNoLoad(extraID);
    ASSERT_NE(nullptr, extra) << "the preload list's asset is loaded with the scene";
    ASSERT_NE(nullptr, InstanceIDToObjectNoLoad(ownID));
    // Assets from the shared files take the base object label, while the scene's own objects below
    // take the scene load label.
    EXPECT_EQ(kMemBaseObject, InstanceIDToObjectNoLoad(ownID)->GetMemoryLabel());
    EXPECT_EQ(kMemBaseObject, extra->GetMemoryLabel());
    GameObject* root = FindSceneGameObject("forest0");
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(kMemSceneLoad, root->GetMemoryLabel());
    EXPECT_EQ(kMemSceneLoad, root->QueryTransform()->GetMemoryLabel());

    DestroyAllGameObjects();
    // These are not game objects, so the call above leaves them alone. The lookup may give null
    // for one that is not in memory.
    for (int32_t id : {extraID, ownID, listID})
        if (Object* o = InstanceIDToObjectNoLoad(id))
            DestroySingleObject(o);
    TypeContainer<PreloadData>::rtti = savedPreloadData;
}

TEST_F(SceneLoading, LevelManagersComeFromTheSceneOrAreMadeAndSingleLoadsInstallThem)
{
    const TypeRecord savedRenderSettings = TypeContainer<RenderSettings>::rtti;
    ASSERT_TRUE(
        CompleteNativeClass({&TypeContainer<RenderSettings>::rtti, TypeOf<LevelGameManager>(), "RenderSettings", "",
                             104, sizeof(RenderSettingsStandIn), &ProduceObjectOfClass<RenderSettingsStandIn>, false,
                             false, nullptr, nullptr, nullptr}));
    // The manager table refers to the record by address, so filling the record in place is enough
    // for the scene code to find the class.
    ASSERT_EQ(&TypeContainer<RenderSettings>::rtti, GetManagerContext().managerTypes[kRenderSettings]);
    Object* const previousInstalled = GetManagerByIndexUnchecked(kRenderSettings);
    // "level1" holds a root and two render settings; the second one is refused.
    {
        std::vector<std::pair<Object*, int64_t>> objects;
        GameObject* root = MakeGameObject("forest0", false);
        objects.push_back({root, 1});
        objects.push_back({root->QueryTransform(), 2});
        Object* first = Object::Produce(TypeOf<RenderSettings>(), 0, kMemBaseObject, kCreateObjectDefault);
        Object* second = Object::Produce(TypeOf<RenderSettings>(), 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(nullptr, first);
        // Identifiers 3 and 4 put two managers of the same class in one file, which provokes the
        // message about multiple managers.
        objects.push_back({first, 3});
        objects.push_back({second, 4});
        WriteObjectsToFile(Path("level1").c_str(), objects);
        DestroyGameObjectTree(root);
        DestroySingleObject(first);
        DestroySingleObject(second);
    }
    TarvoScene* forest = nullptr;
    {
        ConsoleCapture console;
        forest = Load("Forest", -1, kSceneLoadSingle);
        ASSERT_NE(nullptr, forest);
        EXPECT_TRUE(console.Contains("Multiple managers are loaded of type: RenderSettings")) << console.Text();
    }
    // Level managers are returned as instance IDs, with 0 for none. Index 1 is the render settings
    // slot here, as the type check below confirms.
    const int32_t forestSettings = forest->GetLevelManager(1);
    ASSERT_NE(0, forestSettings);
    EXPECT_TRUE(InstanceIDToObjectNoLoad(forestSettings)->IsDerivedFrom(TypeOf<RenderSettings>()));
    EXPECT_EQ(InstanceIDToObjectNoLoad(forestSettings), GetManagerByIndexUnchecked(kRenderSettings));
    EXPECT_EQ(0, forest->GetLevelManager(3)) << "a class this player does not have gets no manager";

    // A scene without one gets one made at its defaults; an additive load does not install it.
    TarvoScene* cave = Load("Cave", -1, kSceneLoadAdditive);
    ASSERT_NE(nullptr, cave);
    const int32_t caveSettings = cave->GetLevelManager(1);
    ASSERT_NE(0, caveSettings);
    EXPECT_NE(forestSettings, caveSettings);
    EXPECT_STREQ("RenderSettings", InstanceIDToObjectNoLoad(caveSettings)->GetName());
    // The cave now has its own settings, but those of the active forest stay installed.
    EXPECT_EQ(InstanceIDToObjectNoLoad(forestSettings), GetManagerByIndexUnchecked(kRenderSettings));
    dynamic_array<int32_t> roots(kMemTempAlloc);
    // The collected IDs have to cover the additive scene's managers as well as the installed ones.
    m_Manager->CollectLevelManagerIDs(roots);
    EXPECT_NE(roots.end(), std::find(roots.begin(), roots.end(), forestSettings));
    EXPECT_NE(roots.end(), std::find(roots.begin(), roots.end(), caveSettings));
    // Making a scene active installs its managers.
    ASSERT_TRUE(m_Manager->SetActiveScene(cave));
    EXPECT_EQ(InstanceIDToObjectNoLoad(caveSettings), GetManagerByIndexUnchecked(kRenderSettings));

    // The installed pointer is the cave's manager, which is about to be destroyed, so the earlier
    // one is put back first.
    SetManagerByIndex(kRenderSettings, previousInstalled);
    for (size_t i = 0; i < m_Manager->GetSceneCount(); ++i)
        m_Manager->GetSceneAt(i)->DestroyLevelManagers();
    std::vector<Object*> leftovers;
    // Picks up settings that no scene owns, so that no object of the class is left when its record
    // is restored.
    FindObjectsOfType(TypeOf<RenderSettings>(), leftovers, true);
    for (Object* o : leftovers)
        DestroySingleObject(o);
    TypeContainer<RenderSettings>::rtti = savedRenderSettings;
}

namespace
{
// Keeps the entries that begin with the prefix, in their logged order; a match further along an
// entry does not count.
std::vector<std::string> Filtered(const std::vector<std::string>& log, const std::string& prefix)
{
    std::vector<std::string> kept;
    for (const std::string& e : log)
        if (e.rfind(prefix, 0) == 0)
            kept.push_back(e);
    return kept;
}
} // namespace

// What a component woken by the scene's load adds to objects of that scene, before, at and after
// its own, stays and wakes once; a listed component that the file does not hold is still cleaned
// up with the loader's error.
TEST_F(SceneLoading, ComponentsAddedWhileTheSceneWakesStayAndAComponentTheFileLacksGoes)
{
    // Static, because the local class and the lambda inside it, which captures nothing, cannot use
    // an automatic variable of the test.
    static constexpr const char* kTargets[] = {"early", "waker", "late"};
    {
        std::vector<std::pair<Object*, int64_t>> objects;
        std::vector<GameObject*> made;
        // The identifiers run on through the file: early takes 1 and 2, waker 3 and 4 with its
        // component at 5, late 6 and 7, and broken 8 and 9. The component of broken gets no number
        // and so is not written.
        int64_t pathID = 1;
        for (const char* name : {"early", "waker", "late", "broken"})
        {
            GameObject* go = MakeGameObject(name, false);
            go->SetSelfActiveFromData(true); // stored active; nothing wakes before the load
            made.push_back(go);
            objects.push_back({go, pathID++});
            objects.push_back({go->QueryTransform(), pathID++});
            // "broken" lists a component its file does not hold.
            if (std::string(name) == "waker")
                objects.push_back({AddComponent<RecordingComponent>(go), pathID++});
            else if (std::string(name) == "broken")
                AddComponent<RecordingComponent>(go);
        }
        WriteObjectsToFile(Path("level1").c_str(), objects);
        for (GameObject* go : made)
            DestroyGameObjectTree(go);
    }
    // Clears the static hook when the scope ends, even when the ASSERT around the load returns
    // early, so no later load runs it.
    struct HookScope
    {
        HookScope()
        {
            RecordingComponent::onAnyAfterLoad = [](RecordingComponent* c, uint32_t mode)
            {
                const std::string where = c->GetGameObject().GetName();
                // The hook also runs for the components that it adds. Those are logged and left
                // here, so that they do not add more.
                if (c->IsDerivedFrom<OverridingComponent>())
                {
                    TestEventLog().push_back("added to " + where + " woke " + std::to_string(mode));
                    return;
                }
                // Mode 3 is what a component woken by the scene's load reports, so just the
                // component of waker that came from the file does the adding.
                if (mode != 3 || where != "waker")
                    return;
                for (const char* name : kTargets)
                {
                    GameObject* target = FindSceneGameObject(name);
                    ASSERT_NE(nullptr, target) << name;
                    core::string error;
                    EXPECT_NE(nullptr, AddComponent(*target, TypeOf<OverridingComponent>(), &error)) << error.c_str();
                }
            };
        }
        ~HookScope() { RecordingComponent::onAnyAfterLoad = nullptr; }
    };
    for (SceneLoadingMode mode : {kSceneLoadSingle, kSceneLoadAdditive})
    {
        SCOPED_TRACE(mode == kSceneLoadSingle ? "single" : "additive");
        // Clears what the previous pass loaded. An additive load would otherwise leave two objects
        // of each name, and the search could find the old one.
        DestroyAllGameObjects();
        TestEventLog().clear();
        ConsoleCapture console;
        {
            const HookScope hook;
            ASSERT_NE(nullptr, Load("Forest", -1, mode));
        }
        // Exactly one message is expected, from broken. A second would mean that an added
        // component was taken for a missing one.
        EXPECT_EQ(1u, console.Count("Component could not be loaded when loading game object. Cleaning up!"))
            << console.Text();
        for (const char* name : kTargets)
        {
            SCOPED_TRACE(name);
            GameObject* go = FindSceneGameObject(name);
            ASSERT_NE(nullptr, go);
            size_t added = 0;
            for (size_t i = 0; i < go->GetComponentCount(); ++i)
                added += go->GetComponentAtIndex(i).IsDerivedFrom<OverridingComponent>() ? 1 : 0;
            EXPECT_EQ(1u, added);
            const std::string prefix = std::string("added to ") + name + " woke ";
            // One entry for each target with mode 4 shows that the added component woke once, and
            // not again as part of the load's own mode 3 pass.
            EXPECT_EQ((std::vector<std::string>{prefix + "4"}), Filtered(TestEventLog(), prefix));
        }
        GameObject* broken = FindSceneGameObject("broken");
        ASSERT_NE(nullptr, broken);
        // Just the Transform is left: the listed component that was missing has been removed, not
        // kept as an empty slot.
        EXPECT_EQ(1u, broken->GetComponentCount());
    }
}
