// Resources, AsyncOperation and SceneManager through their internal calls: resource loads by path
// and managed type, built-in resource refusals, the managed operation's reference and properties,
// scene loads by name and index from scripts and the scene notifications that reach them.
#include "Managed/TarvoEngine/Resources.h"
#include "Managed/TarvoEngine/SceneManagement.h"
#include "Platform/Qorvex/Box.h"
#include "Runtime/Assets/LoadSceneOperation.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Bindings/ResourceBindings.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Scripting/GameScript.h"
#include "Runtime/Scripting/ScriptableObjectCreation.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingPlayerLoop.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/Assets/SceneTestSupport.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace QueryTest;
using TarvoEngine::SceneManagement::LoadSceneMode;
using TarvoEngine::SceneManagement::Scene;
using TarvoEngine::SceneManagement::SceneManager;

namespace
{
std::string MessageOf(System::Exception* e)
{
    return e != nullptr ? std::string(e->GetClass()->name) + ": " + e->get_Message()->ToUtf8() : std::string("<none>");
}

// An operation the test drives by hand.
struct HandOperation : AsyncOperation
{
    // Both IsDone and GetProgress follow this one flag: progress reads 0.25 until it is set and 1
    // afterwards.
    bool done = false;
    int priority = 0;
    bool IsDone() override { return done; }
    float GetProgress() override { return done ? 1.0f : 0.25f; }
    int GetPriority() override { return priority; }
    // Stores whatever it is given, negatives included, so any clamping a test observes was done
    // before the value reached this object.
    void SetPriority(int value) override { priority = value; }
};

// The resource manager in slot 12 for one test (its class completed as start-up does).
class ResourceLoads : public QueryFixture
{
  protected:
    // The type record is saved before registration and the slot's old manager before it is
    // replaced, because TearDown has to put both back for the tests that follow. Registration must
    // come before Produce, which creates the manager from that type.
    void SetUp() override
    {
        QueryFixture::SetUp();
        m_SavedType = ::TypeContainer<ResourceManager>::rtti;
        RegisterClass_ResourceManager();
        m_Manager = static_cast<ResourceManager*>(
            Object::Produce(::TypeOf<ResourceManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Previous = GetManagerByIndexUnchecked(kResourceManager);
        SetManagerByIndex(kResourceManager, m_Manager);
    }
    void TearDown() override
    {
        // The slot is handed back first so it never points at a destroyed manager. The type record
        // is restored only after the instance created from it is gone.
        SetManagerByIndex(kResourceManager, m_Previous);
        DestroySingleObject(m_Manager);
        ::TypeContainer<ResourceManager>::rtti = m_SavedType;
        QueryFixture::TearDown();
    }
    // Inserts the path exactly as written, without lower-casing it or changing slashes. One path
    // may be added several times, and each call makes a further entry under it. The entry refers
    // to the object by instance ID.
    void Add(const char* path, Object* object)
    {
        m_Manager->GetContainer().insert(std::make_pair(core::string(path), PPtr<Object>(object->GetInstanceID())));
    }
    static qv::Ref<TarvoEngine::Object> Load(const char16_t* path, const qv::TypeInfo& klass)
    {
        return TarvoEngine::Resources::Load(System::String::FromUtf16(path), qv::GetTypeObject(&klass));
    }

    ResourceManager* m_Manager = nullptr;
    Object* m_Previous = nullptr;
    TypeRecord m_SavedType;
};
} // namespace

// Stores three objects under one path and checks which one each requested type selects. Entries
// are tried in turn until one can supply the type, either as the object itself or, for a game
// object, as one of its components.
TEST_F(ResourceLoads, LoadFindsByLowerCasedSlashedPathAndChoosesByManagedType)
{
    ScriptingObjectPtr settings = CreateScriptableObjectOfClass(TypeOf(Settings::s_Type), false);
    ASSERT_NE(nullptr, settings);
    // The container stores the native host, while the expected results are managed instances, so
    // each load also has to get from one to the other.
    Object* settingsHost = Keep(GetCachedNativePointer(settings));
    GameObject* moverObject = Make("withMover");
    GameBehaviour* mover = AddScript(moverObject, Mover::s_Type);
    GameObject* targetObject = Make("withTarget", false); // inactive components are found too
    GameBehaviour* target = AddScript(targetObject, Target::s_Type);
    Add("level/thing", settingsHost);
    Add("level/thing", moverObject);
    Add("level/thing", targetObject);
    Add("Level/Upper", settingsHost);
    // A dependency cycle through the game object and the asset ends.
    dynamic_array<ResourceManagerDependency> records(kMemResource);
    // The settings asset lists the game object as a dependency and the game object lists the
    // asset. A load that followed these records without noticing what it had already visited would
    // never return.
    records.resize_initialized(2);
    records[0].object = PPtr<Object>(settingsHost->GetInstanceID());
    records[0].dependencies.push_back(PPtr<Object>(moverObject->GetInstanceID()));
    records[1].object = PPtr<Object>(moverObject->GetInstanceID());
    records[1].dependencies.push_back(PPtr<Object>(settingsHost->GetInstanceID()));
    m_Manager->SetDependentAssets(records);

    struct Case
    {
        const char16_t* path;
        const qv::TypeInfo* klass;
        ScriptingObjectPtr expected;
    };
    // The requested path is lower-cased and its backslashes become slashes, so "Level\Thing" looks
    // up "level/thing". A trailing slash is not trimmed and therefore misses. With Object as the
    // type the first entry added wins, while Target passes over the settings asset and the first
    // game object and is found on the third entry.
    const Case cases[] = {
        {u"level/thing", &TarvoEngine::Object::s_Type, settings},
        {u"Level\\Thing", &Settings::s_Type, settings},
        {u"LEVEL/THING", &TarvoEngine::GameObject::s_Type, GetOrCreateScriptingWrapper(moverObject)},
        {u"level/thing", &Mover::s_Type, mover->GetInstance()},
        {u"level/thing", &Target::s_Type, target->GetInstance()}, // the next entry under the path
        {u"level/thing", &TarvoEngine::Component::s_Type, GetOrCreateScriptingWrapper(moverObject->QueryTransform())},
        {u"level/thing", &FastMover::s_Type, nullptr},
        {u"level/thing/", &TarvoEngine::Object::s_Type, nullptr},
        {u"level/upper", &TarvoEngine::Object::s_Type, nullptr}, // stored keys are not lower-cased
        {u"", &TarvoEngine::Object::s_Type, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.klass->name));
        // Compares object identity: a load must return the existing managed instance or wrapper,
        // not a new one for the same native object.
        EXPECT_EQ(c.expected, Load(c.path, *c.klass).get());
    }
    // The form without a type asks for any object.
    EXPECT_EQ(settings, TarvoEngine::Resources::Load(QV_STR(u"level\\THING")).get());
    // The generic form takes the requested type from its template argument and must reach the same
    // asset.
    EXPECT_EQ(settings, TarvoEngine::Resources::Load<Settings>(QV_STR(u"level/thing")).get());
}

// A request keeps only the path and type and does the lookup inside get_asset. The same request
// therefore answers null before the entry exists and the asset after Add, with no null remembered
// from the first call.
TEST_F(ResourceLoads, ARequestLoadsItsAssetWhenAskedAndAgainEveryTime)
{
    ScriptingObjectPtr settings = CreateScriptableObjectOfClass(TypeOf(Settings::s_Type), false);
    ASSERT_NE(nullptr, settings);
    Object* host = Keep(GetCachedNativePointer(settings));
    qv::Ref<TarvoEngine::ResourceRequest> request = qv::New<TarvoEngine::ResourceRequest>();
    request->SetRequest(QV_STR(u"late/thing"), qv::GetTypeObject(&Settings::s_Type));
    EXPECT_TRUE(request->get_asset().IsNull()) << "nothing stored under the path yet";
    Add("late/thing", host);
    EXPECT_EQ(settings, request->get_asset().get());
    // This request was never given a native operation. get_asset works without one, but isDone has
    // to read it and raises.
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { request->get_isDone(); }).get()), "NullReferenceException: GetRef");
}

// Covers the arguments that raise an exception and, in contrast, the lookups that merely find
// nothing and return null.
TEST_F(ResourceLoads, RefusalsRaiseTheirExceptions)
{
    // Calls the internal call directly with a null type. The path is valid, so the exception can
    // only come from the type.
    System::Exception* e = qv::Catch([] { TarvoEngine::icall::Resources_Load(QV_STR(u"a"), nullptr); }).get();
    EXPECT_EQ("NullReferenceException: (null)", MessageOf(e));
    e = qv::Catch([] { TarvoEngine::Resources::GetBuiltinResource(nullptr, QV_STR(u"Soft.psd")); }).get();
    EXPECT_EQ("NullReferenceException: (null)", MessageOf(e));
    // A null string and an empty one are refused alike, with the same exception and message.
    for (qv::Ref<System::String> empty : {qv::Ref<System::String>(QV_STR(u"")), qv::Ref<System::String>(nullptr)})
    {
        e = qv::Catch([&] { TarvoEngine::Resources::GetBuiltinResource<TarvoEngine::Object>(empty); }).get();
        EXPECT_EQ("ArgumentException: Invalid path", MessageOf(e));
    }
    // An unknown name gives null (the built-in table has not been read here).
    EXPECT_TRUE(TarvoEngine::Resources::GetBuiltinResource<TarvoEngine::Object>(QV_STR(u"nothing.mat")).IsNull());

    // Without a resource manager nothing is found.
    const ScopedManager none(kResourceManager, nullptr);
    EXPECT_TRUE(Load(u"level/thing", TarvoEngine::Object::s_Type).IsNull());
}

// The search must count a component on an inactive game object. UnloadAsset must report an object
// that is not an asset and leave it alive.
TEST_F(ResourceLoads, FindObjectsOfTypeAllAndUnloadAssetOfAnObjectThatIsNoAsset)
{
    GameObject* hidden = Make("hidden", false);
    AddScript(hidden, Mover::s_Type);
    qv::Ref<System::Array> found = TarvoEngine::Resources::FindObjectsOfTypeAll(TarvoEngine::TypeObjectOf<Mover>());
    ASSERT_FALSE(found.IsNull());
    EXPECT_EQ(1, found->Length());

    ConsoleCapture console;
    TarvoEngine::Resources::UnloadAsset(nullptr); // nothing
    TarvoEngine::Resources::UnloadAsset(qv::AsObject<TarvoEngine::Object>(GetOrCreateScriptingWrapper(hidden)));
    EXPECT_NE(std::string::npos, console.Text().find("UnloadAsset"));
    // Looks the object up without loading, so the check cannot bring back an object that
    // UnloadAsset had destroyed.
    EXPECT_NE(nullptr, InstanceIDToObjectNoLoad(hidden->GetInstanceID()));
}

using ManagedOperations = QueryFixture;

// Follows one native operation through its managed handle. The reference count starts at 1 for the
// test and becomes 2 with the handle's share. However often the handle gives its share back, the
// count may drop only to 1.
TEST_F(ManagedOperations, PropertiesReachTheNativeOperationAndTheReferenceIsGivenBackOnce)
{
    auto* native = new HandOperation();
    native->Retain(); // the managed object's
    qv::Ref<TarvoEngine::AsyncOperation> op =
        qv::Cast<TarvoEngine::AsyncOperation>(qv::NewUninit(&TarvoEngine::AsyncOperation::s_Type));
    // The handle holds the native operation as a plain integer, so storing it takes no reference.
    // That is why Retain was called separately above.
    op->SetNativeOperation(reinterpret_cast<intptr_t>(native));
    EXPECT_FALSE(op->get_isDone());
    EXPECT_FLOAT_EQ(0.25f, op->get_progress());
    EXPECT_TRUE(op->get_allowSceneActivation()); // kinds without the flag answer true
    op->set_allowSceneActivation(false);
    EXPECT_TRUE(op->get_allowSceneActivation());
    // The value goes down to the native object's field and is read back from there.
    op->set_priority(7);
    EXPECT_EQ(7, op->get_priority());
    {
        ConsoleCapture console;
        // A negative priority is reported and replaced by 0 before it is passed on: -5 goes in and
        // 0 is read back, though the native object would have stored -5.
        op->set_priority(-5);
        EXPECT_EQ(0, op->get_priority());
        EXPECT_NE(std::string::npos, console.Text().find("Priority can't be set to negative value"));
    }
    // Changed on the native side only, so the managed property has to ask the operation each time
    // and not remember its earlier false.
    native->done = true;
    EXPECT_TRUE(op->get_isDone());

    EXPECT_EQ(2, native->GetRefCount());
    // Two explicit destroys and a finalizer run all try to return the same reference. The first
    // must clear the handle, or the later ones would take the test's own reference and free the
    // operation early.
    TarvoEngine::icall::AsyncOperation_InternalDestroy(op);
    TarvoEngine::icall::AsyncOperation_InternalDestroy(op);
    op->Finalize();
    EXPECT_EQ(1, native->GetRefCount());
    // Drops the last reference. The native pointer must not be used after this.
    native->Release();

    // One made with `new` has no operation: every property raises, giving back does nothing.
    qv::Ref<TarvoEngine::AsyncOperation> empty = qv::New<TarvoEngine::AsyncOperation>();
    EXPECT_EQ("NullReferenceException: GetRef", MessageOf(qv::Catch([&] { empty->get_isDone(); }).get()));
    EXPECT_EQ("NullReferenceException: GetRef", MessageOf(qv::Catch([&] { empty->get_progress(); }).get()));
    {
        ConsoleCapture console;
        // The sign of the value is checked before the operation is fetched, so -1 on an empty
        // handle produces both the logged error and the exception.
        EXPECT_EQ("NullReferenceException: GetRef", MessageOf(qv::Catch([&] { empty->set_priority(-1); }).get()));
        EXPECT_NE(std::string::npos, console.Text().find("Priority can't be set to negative value"));
    }
    EXPECT_EQ(nullptr, qv::Catch([&] { TarvoEngine::icall::AsyncOperation_InternalDestroy(empty); }).get());
}

namespace
{
// Holds the flag of each collection request in order. It is a global because the collector is
// installed as a plain function, which cannot carry state of its own.
std::vector<bool> g_Collections;
void RecordCollection(bool includeScripts)
{
    g_Collections.push_back(includeScripts);
}
} // namespace

// Replaces the collector with a recorder, so the test sees that a collection was asked for, how
// often and with which flag, without assets really being collected.
TEST_F(ManagedOperations, UnloadUnusedAssetsQueuesACollectionThatKeepsWhatScriptsHold)
{
    g_Collections.clear();
    // Wrapped in an optional so the previous collector can be put back at a chosen point in the
    // test instead of at the end of the scope.
    std::optional<ScopedGlobal<UnusedAssetCollector>> collector(std::in_place, &SetUnusedAssetCollector,
                                                                &RecordCollection, GetUnusedAssetCollector());
    qv::Ref<TarvoEngine::AsyncOperation> op = TarvoEngine::Resources::UnloadUnusedAssets();
    ASSERT_FALSE(op.IsNull());
    // Runs the queued operation to its end. The recorded flag and the finished state are checked
    // only after this.
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(op->get_isDone());
    EXPECT_FLOAT_EQ(1.0f, op->get_progress());
    // Exactly one entry is expected, so a collection that ran twice would fail here as well as one
    // with the wrong flag.
    EXPECT_EQ(std::vector<bool>{true}, g_Collections);
    TarvoEngine::icall::AsyncOperation_InternalDestroy(op);
    collector.reset();
    ReleasePreloadManager();
}

// Equality needs a boxed Scene with the same handle. A boxed integer 5 holds the same value as
// Scene{5} but is a different type, so it must not compare equal, and null gives false instead of
// raising.
TEST_F(ManagedOperations, SceneValuesCompareByHandleOnlyWithBoxedScenes)
{
    const Scene a{5};
    EXPECT_EQ(5, a.get_handle());
    EXPECT_EQ(5, a.GetHashCode());
    EXPECT_TRUE(a.Equals(qv::BoxOf<Scene>(Scene{5})));
    EXPECT_FALSE(a.Equals(qv::BoxOf<Scene>(Scene{6})));
    EXPECT_FALSE(a.Equals(qv::BoxOf<int32_t>(5)));
    EXPECT_FALSE(a.Equals(nullptr));
}

namespace
{
// Notifications as text in the order they arrive: "loaded" with handle and mode, "active" with the
// previous and next handles, "unloaded" with the handle. Comparing the whole list checks order as
// well as content.
std::vector<std::string> g_ManagedSceneEvents;

// Scene files, build settings and a scene manager whose notifications go to scripts.
class ScriptSceneLoads : public QueryFixture
{
  protected:
    // Builds the world from the outside in: working directory, scene files, persistent manager,
    // build settings, hooks, and last the scene manager with the script handlers.
    void SetUp() override
    {
        QueryFixture::SetUp();
        g_ManagedSceneEvents.clear();
        m_Directory = std::make_unique<ScopedCurrentDirectory>(m_Folder.Path().c_str());
        // The files are named by build index: level0 belongs to the first entry of the build
        // settings and level1 to the second.
        WriteSceneFile(m_Folder.Path("level0"), "first", 1);
        WriteSceneFile(m_Folder.Path("level1"), "forest", 2);
        m_Installed = std::make_unique<ScopedPersistentManager>(m_PersistentManager);
        m_Settings = std::make_unique<ScopedBuildSettings>(
            std::initializer_list<const char*>{"Assets/Scenes/First.tarvo", "Assets/Levels/Forest.tarvo"});
        m_SavedHooks = GetSceneManagerHooks();
        // The hooks are emptied before the scripting ones go in, so none left from elsewhere stay
        // active beside them.
        SetSceneManagerHooks(SceneManagerHooks{});
        InstallSceneScriptingHooks();
        m_Manager = std::make_unique<RuntimeSceneManager>();
        // Kept in a member because TearDown must pass this same delegate to remove_sceneLoaded.
        m_Loaded = qv::MakeDelegateFromLambda<System::Action<Scene, LoadSceneMode>>(
            [](Scene scene, LoadSceneMode mode)
            {
                g_ManagedSceneEvents.push_back("loaded " + std::to_string(scene.get_handle()) + " " +
                                               std::to_string(static_cast<int>(mode)));
            });
        SceneManager::add_sceneLoaded(m_Loaded);
        // Assigned directly, which replaces any handler already there, whereas sceneLoaded above
        // is added through its event accessor.
        SceneManager::S().activeSceneChanged = qv::MakeDelegateFromLambda<System::Action<Scene, Scene>>(
            [](Scene previous, Scene next)
            {
                g_ManagedSceneEvents.push_back("active " + std::to_string(previous.get_handle()) + " " +
                                               std::to_string(next.get_handle()));
            });
    }
    // The script handlers go first, so the scenes and objects destroyed below no longer add
    // events. The rest is undone in roughly the reverse order of SetUp, with the working directory
    // last.
    void TearDown() override
    {
        SceneManager::remove_sceneLoaded(m_Loaded);
        SceneManager::S().activeSceneChanged = nullptr;
        SceneManager::S().sceneUnloaded = nullptr;
        m_Loaded = nullptr;
        ReleasePreloadManager();
        // The synchronous load forms drop their operation objects: their finalizers give the
        // operations back.
        for (int i = 0; i < 3; ++i)
        {
            // Repeated because an object may become collectable only after the finalizers of an
            // earlier round have run.
            CollectScriptingGarbage();
            RunPendingScriptingFinalizers();
        }
        SetSceneManagerHooks(m_SavedHooks);
        DestroyAllGameObjects();
        m_Manager.reset();
        m_Settings.reset();
        m_Installed.reset();
        m_Directory.reset();
        QueryFixture::TearDown();
    }

    // Declared first and so destroyed last: by then TearDown has already left this directory. The
    // persistent manager below likewise outlives the scope object that installs it.
    TemporaryFolder m_Folder;
    PathNamePersistentManager m_PersistentManager;
    std::unique_ptr<ScopedCurrentDirectory> m_Directory;
    std::unique_ptr<ScopedPersistentManager> m_Installed;
    std::unique_ptr<ScopedBuildSettings> m_Settings;
    std::unique_ptr<RuntimeSceneManager> m_Manager;
    SceneManagerHooks m_SavedHooks = {};
    qv::Ref<System::Action<Scene, LoadSceneMode>> m_Loaded;
};
} // namespace

// Drives an additive load by hand to the point where only activation is left, shows that it waits
// there, then allows it and checks what scripts are told.
TEST_F(ScriptSceneLoads, AsyncLoadByNameIsHeldUntilActivationIsAllowedAndNotifiesScripts)
{
    qv::Ref<TarvoEngine::AsyncOperation> op = SceneManager::LoadSceneAsync(QV_STR(u"forest"), LoadSceneMode::Additive);
    ASSERT_FALSE(op.IsNull());
    // Borrowed from the handle, which keeps its reference until the destroy call on the last line.
    // Every use of this pointer must come before that.
    auto* native = reinterpret_cast<LoadSceneOperation*>(op->GetNativeOperation());
    EXPECT_EQ(kSceneLoadAdditive, native->GetMode());
    EXPECT_FALSE(native->MustCompleteNextFrame());
    op->set_allowSceneActivation(false);
    EXPECT_FALSE(op->get_allowSceneActivation());
    // Loading continues in the background, so frames are pumped with a short sleep between them.
    // The limit of 4000 frames makes a stuck load fail the checks below instead of hanging the
    // run.
    for (int frame = 0; frame < 4000 && native->GetState() != PreloadManagerOperation::kPerformed; ++frame)
    {
        GetPreloadManager().UpdatePreloading();
        SleepSeconds(0.001);
    }
    // A few extra frames after the work is performed show that the operation really stays held and
    // was not just about to finish.
    for (int frame = 0; frame < 3; ++frame)
        GetPreloadManager().UpdatePreloading();
    EXPECT_FALSE(op->get_isDone());
    // Progress stops at 0.9 while activation is withheld and reaches 1 only once the scene is
    // activated.
    EXPECT_FLOAT_EQ(0.9f, op->get_progress());
    EXPECT_TRUE(g_ManagedSceneEvents.empty());

    op->set_allowSceneActivation(true);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(op->get_isDone());
    EXPECT_FLOAT_EQ(1.0f, op->get_progress());
    const std::string handle = std::to_string(native->GetScene()->GetHandle());
    // No scene was active before, so the previous handle is 0 and even this additive scene becomes
    // the active one. That change is reported before the load, whose final 1 is the additive mode.
    EXPECT_EQ((std::vector<std::string>{"active 0 " + handle, "loaded " + handle + " 1"}), g_ManagedSceneEvents);
    TarvoEngine::icall::AsyncOperation_InternalDestroy(op);
}

TEST_F(ScriptSceneLoads, HandlesStillLiveAtShutDownGiveTheirOperationsBackOnce)
{
    // The collector never finalizes what a script still reaches at exit: shut-down gives back the
    // reference of every handle not finalized yet, and only those.
    qv::Ref<TarvoEngine::AsyncOperation> kept =
        SceneManager::LoadSceneAsync(QV_STR(u"forest"), LoadSceneMode::Additive);
    qv::Ref<TarvoEngine::AsyncOperation> finalized = SceneManager::LoadSceneAsync(0, LoadSceneMode::Additive);
    ASSERT_FALSE(kept.IsNull());
    ASSERT_FALSE(finalized.IsNull());
    auto* keptNative = reinterpret_cast<AsyncOperation*>(kept->GetNativeOperation());
    auto* finalizedNative = reinterpret_cast<AsyncOperation*>(finalized->GetNativeOperation());
    // The test takes its own references so both operations can still be inspected after their
    // handles have let go.
    keptNative->Retain();
    finalizedNative->Retain();
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    TarvoEngine::icall::AsyncOperation_InternalDestroy(finalized);
    // The queue has finished with the operation and the handle has returned its share, which
    // leaves the test's reference alone.
    EXPECT_EQ(1, finalizedNative->GetRefCount());

    // Clears the handle that is still live and releases its reference. The handle destroyed above
    // must be passed over, or its count would fall from 1 to 0.
    ReleaseOperationsHeldByScripts();
    EXPECT_EQ(0, kept->GetNativeOperation());
    EXPECT_EQ(1, keptNative->GetRefCount()); // only the test's
    EXPECT_EQ(1, finalizedNative->GetRefCount());
    // A repeated call finds no live handle and changes no count.
    ReleaseOperationsHeldByScripts();
    TarvoEngine::icall::AsyncOperation_InternalDestroy(kept); // a finalizer after it: nothing left to give
    EXPECT_EQ(1, keptNative->GetRefCount());
    keptNative->Release();
    finalizedNative->Release();
}

TEST_F(ScriptSceneLoads, LoadFormsPassIndexModeAndCompletionAndRefusalsGiveNull)
{
    // Only mode 1 is additive; the synchronous forms ask for completion in the next frame.
    qv::Ref<TarvoEngine::AsyncOperation> byIndex = SceneManager::LoadSceneAsync(1, static_cast<LoadSceneMode>(5));
    ASSERT_FALSE(byIndex.IsNull());
    auto* native = reinterpret_cast<LoadSceneOperation*>(byIndex->GetNativeOperation());
    EXPECT_EQ(kSceneLoadSingle, native->GetMode());
    EXPECT_EQ(1, native->GetScene()->GetBuildIndex());
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    TarvoEngine::icall::AsyncOperation_InternalDestroy(byIndex);

    // The name matches the file name of Assets/Scenes/First.tarvo, without folder or extension.
    // Even this synchronous form only queues the load: the next check still sees one scene
    // loading.
    SceneManager::LoadScene(QV_STR(u"First"));
    ASSERT_EQ(1u, m_Manager->GetLoadingSceneCount());
    // The scene being loaded is added at the end of the list, so the last entry is the one just
    // requested.
    EXPECT_EQ(0, m_Manager->GetSceneAt(m_Manager->GetSceneCount() - 1)->GetBuildIndex());
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();

    ConsoleCapture console;
    // The build settings hold two scenes, so index 7 is out of range. The refusal is a null
    // operation and a logged message, not an exception.
    EXPECT_TRUE(SceneManager::LoadSceneAsync(7).IsNull());
    EXPECT_NE(std::string::npos, console.Text().find("Scene with build index: 7 couldn't be loaded"));
    EXPECT_TRUE(SceneManager::LoadSceneAsync(QV_STR(u"Nowhere")).IsNull());
    EXPECT_NE(std::string::npos, console.Text().find("Scene 'Nowhere' couldn't be loaded"));
    // A null name is handled as an empty one with no index, which is why the message mentions both
    // the empty string and -1.
    SceneManager::LoadScene(nullptr, LoadSceneMode::Additive);
    EXPECT_NE(std::string::npos,
              console.Text().find("Cannot load scene: Invalid scene name (empty string) and invalid build index -1"));
    // The refused requests must not leave a half-created scene waiting in the manager.
    EXPECT_EQ(0u, m_Manager->GetLoadingSceneCount());
}

// Makes the unload handler throw in the middle of a single load. The exception must end up in the
// log while the load goes on to activate its scene and notify the other handlers.
TEST_F(ScriptSceneLoads, AHandlerThatThrowsIsLoggedAndUnloadsReachScripts)
{
    SceneManager::S().sceneUnloaded = qv::MakeDelegateFromLambda<System::Action<Scene>>(
        [](Scene scene)
        {
            // Recorded before the throw, so the entry proves that the handler ran.
            g_ManagedSceneEvents.push_back("unloaded " + std::to_string(scene.get_handle()));
            qv::Raise(qv::New<System::InvalidOperationException>(QV_STR(u"handler failed")));
        });
    // A single load unloads the scenes already there. This empty scene gives it something to
    // unload and so triggers the handler.
    TarvoScene* empty = m_Manager->CreateAndActivateEmptyScene();
    const std::string emptyHandle = std::to_string(empty->GetHandle());
    // Drops whatever creating the empty scene reported, so the first entry checked below belongs
    // to the load.
    g_ManagedSceneEvents.clear();
    ConsoleCapture console;
    SceneManager::LoadScene(1);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    ASSERT_FALSE(g_ManagedSceneEvents.empty());
    EXPECT_EQ("unloaded " + emptyHandle, g_ManagedSceneEvents.front());
    EXPECT_NE(std::string::npos, console.Text().find("handler failed"));
    // The load went on: the scene is active and scripts heard of it.
    ASSERT_NE(nullptr, m_Manager->GetActiveScene());
    // Still the last event after the failed handler. The final 0 is the single mode, which
    // LoadScene uses when no mode is given.
    EXPECT_EQ("loaded " + std::to_string(m_Manager->GetActiveScene()->GetHandle()) + " 0", g_ManagedSceneEvents.back());
}

// Runs an additive load and then a single load of the same scene. Only the single one may send the
// level message, and it carries the build index.
TEST_F(ScriptSceneLoads, SingleLoadsTellEveryActiveGameObjectWhichLevelLoaded)
{
    const ConsoleCapture quiet; // the message's deprecation warning
    GameObject* keeper = Make("keeper");
    AddScript(keeper, LevelListener::s_Type);
    // Without this the single load would destroy the listener along with the old scenes and no
    // message could be recorded.
    ASSERT_TRUE(DontDestroyOnLoad(keeper));
    SceneManager::LoadScene(1, LoadSceneMode::Additive);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_EQ("", CallsText());
    SceneManager::LoadScene(1);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_EQ("level 1", CallsText());
}

// A script woken by its scene's load adds script components to objects of that scene before, at
// and after its own: each stays and wakes once, in both load modes.
TEST_F(ScriptSceneLoads, ScriptsAddedWhileTheSceneWakesStayAndWakeOnce)
{
    // The player's preload thread joins the managed runtime (it makes the scene's script instances).
    struct PlayerScriptingSteps
    {
        PlayerScriptingSteps() { InstallScriptingPlayerLoopSteps(); }
        ~PlayerScriptingSteps()
        {
            // The preload manager goes first, while the hooks it was running with are still
            // installed. Only then are the saved step table and hooks put back.
            ReleasePreloadManager();
            GetPlayerLoopStepTable() = table;
            SetPreloadManagerHooks(hooks);
        }
        // Member initializers run before the constructor body, so these two hold the state from
        // before the scripting steps were installed.
        const PlayerLoopStepTable table = GetPlayerLoopStepTable();
        const PreloadManagerHooks hooks = GetPreloadManagerHooks();
    };
    const PlayerScriptingSteps steps;
    GameScript* script = Keep(CreateGameScriptForClass(&WakeAdder::s_Type));
    ASSERT_NE(nullptr, script);
    SetBuildScripts({script});
    {
        // Pairs each object with its ID in the scene file. The script takes 1, "early" and its
        // transform 2 and 3, "adder" 4 and 5 with its behaviour at 6, and "late" 7 and 8.
        std::vector<std::pair<Object*, int64_t>> objects = {{script, 1}};
        std::vector<GameObject*> made;
        int64_t pathID = 2;
        int64_t behaviourID = 0;
        for (const char* name : {"early", "adder", "late"})
        {
            GameObject* go = MakeGameObject(name, false);
            go->SetSelfActiveFromData(true); // stored active; nothing wakes before the load
            made.push_back(go);
            objects.push_back({go, pathID++});
            objects.push_back({go->QueryTransform(), pathID++});
            if (std::string(name) == "adder")
            {
                behaviourID = pathID++;
                objects.push_back({AddScript(go, WakeAdder::s_Type), behaviourID});
            }
        }
        // Overwrites the level1 file from SetUp. The last argument ties the behaviour at 6 to the
        // script at 1.
        WriteObjectsToFile(m_Folder.Path("level1"), objects, {{behaviourID, 1}});
        // The originals are destroyed once written, so the objects found after the load can only
        // be the ones read from the file.
        for (GameObject* go : made)
            DestroyGameObjectTree(go);
    }
    for (LoadSceneMode mode : {LoadSceneMode::Single, LoadSceneMode::Additive})
    {
        SCOPED_TRACE(static_cast<int>(mode));
        // Clears the objects of the previous mode's round. Otherwise Find could return one of
        // those, and the component counts would be wrong.
        DestroyAllGameObjects();
        Calls().clear();
        // Must be set before the load, because the script uses it while waking. It is cleared once
        // the load is over so later wake-ups add nothing.
        g_WakeTargets = {"early", "adder", "late"};
        ConsoleCapture console;
        SceneManager::LoadScene(1, mode);
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        g_WakeTargets.clear();
        EXPECT_FALSE(console.Contains("could not be loaded")) << console.Text();
        // The stored script's Awake is still running while the three added ones wake and are
        // enabled in turn, one per target. Its own OnEnable comes only after that Awake returns,
        // which is why the list ends with a second "adder.OnEnable".
        EXPECT_EQ("adder.Awake early.Awake early.OnEnable adder.Awake adder.OnEnable late.Awake late.OnEnable "
                  "adder.OnEnable",
                  CallsText());
        // "adder" has two components, the stored one and the one added during the load. The other
        // two objects have only the added one.
        for (const auto& [name, count] : {std::pair{"early", 1}, std::pair{"adder", 2}, std::pair{"late", 1}})
        {
            qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Find(System::String::FromUtf8(name));
            ASSERT_FALSE(go.IsNull()) << name;
            EXPECT_EQ(count, go->GetComponents<WakeAdder>()->get_Length()) << name;
        }
        // The script asset the scene brought goes with the test.
        std::vector<Object*> scripts;
        // Loading the file created another script object besides the test's own. Those already in
        // the loose list are skipped so the second round does not register the first round's
        // object again.
        FindObjectsOfType(::TypeOf<GameScript>(), scripts, true);
        for (Object* o : scripts)
            if (o != script && std::find(loose.begin(), loose.end(), o->GetInstanceID()) == loose.end())
                Keep(o);
    }
}
