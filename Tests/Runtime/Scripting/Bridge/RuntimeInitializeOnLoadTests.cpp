/*
 * Checks which static managed methods a RuntimeInitializeOnLoadManager runs around the first scene
 * load, in what order, and how its record is stored. The managed methods note their names in one
 * shared list, which the fixture clears before and after each test. The manager's tables are
 * filled by hand: the order lists hold indices of method entries, a method entry names a class
 * entry by index, and a class entry names an assembly and a namespace by index. The phases are
 * then started directly, through the scene hooks or by a real scene load.
 */
#include "Platform/Qorvex/Runtime.h"
#include "Runtime/Assets/LoadSceneOperation.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Assets/RuntimeSceneManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/RuntimeInitializeOnLoadManager.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/Assets/SceneTestSupport.h"
#include "Tests/Runtime/Scripting/Bridge/BridgeTestSupport.h"
#include "Tests/Runtime/Settings/SettingsTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Managed classes whose static methods record their calls.
namespace InitOnLoadTest
{
// Handed out by reference, so the managed methods and the tests work on the same list.
std::vector<std::string>& InitOnLoadCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

// FromBase is registered on this class only, so finding it through Hooks requires a search of the
// parent.
class HookBase : public System::Object
{
    QV_CLASS(HookBase, System::Object)
  public:
    HookBase() = default;
    static void FromBase() { InitOnLoadCalls().push_back("FromBase"); }
};

class Hooks : public HookBase
{
    QV_CLASS(Hooks, HookBase)
  public:
    Hooks() = default;
    static void EngineA() { InitOnLoadCalls().push_back("EngineA"); }
    static void EngineB() { InitOnLoadCalls().push_back("EngineB"); }
    static void Project() { InitOnLoadCalls().push_back("Project"); }
    static void Late() { InitOnLoadCalls().push_back("Late"); }
    // Notes its name before it throws, which lets a test tell a method that ran and failed from
    // one that was skipped.
    static void Throws()
    {
        InitOnLoadCalls().push_back("Throws");
        qv::ThrowInvalidOperation("initialisation failed");
    }
    // Takes a parameter and so must be skipped; its entry in the list would show that it had been
    // called. Instance does the same for a method that is not static.
    static void TakesArgument(int32_t) { InitOnLoadCalls().push_back("TakesArgument"); }
    // What the scene's components had done when the method ran.
    static void SeesScene() { InitOnLoadCalls().push_back("SeesScene after " + SceneEventsText()); }
    // Turns the shared event log into one "awake;" for each awake event and drops the rest. An
    // empty log gives an empty text, a log with one awake event gives "awake;".
    static std::string SceneEventsText()
    {
        std::string text;
        for (const std::string& e : TestEventLog())
            text += e.find(":awake:") != std::string::npos ? "awake;" : "";
        return text;
    }
    void Instance() { InitOnLoadCalls().push_back("Instance"); }
};
} // namespace InitOnLoadTest

QV_DEFINE_TYPE(InitOnLoadTest::HookBase, "InitOnLoadTest", "HookBase")
{
    t.Method<&HookBase::FromBase>("FromBase");
}
QV_DEFINE_TYPE(InitOnLoadTest::Hooks, "InitOnLoadTest", "Hooks")
{
    t.Method<&Hooks::EngineA>("EngineA");
    t.Method<&Hooks::EngineB>("EngineB");
    t.Method<&Hooks::Project>("Project");
    t.Method<&Hooks::Late>("Late");
    t.Method<&Hooks::Throws>("Throws");
    t.Method<&Hooks::TakesArgument>("TakesArgument");
    t.Method<&Hooks::SeesScene>("SeesScene");
    t.Method<&Hooks::Instance>("Instance");
}

namespace
{
using InitOnLoadTest::InitOnLoadCalls;
using CallList = std::vector<std::string>;

class RuntimeInitializeOnLoadTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        BridgeWorld();
        qv::Assembly* assembly = qv::GetOrCreateAssembly("BridgeTest.dll");
        qv::RegisterType(assembly, InitOnLoadTest::HookBase::s_Type);
        qv::RegisterType(assembly, InitOnLoadTest::Hooks::s_Type);
        // The type record is static and outlives the test. It is copied before the registration
        // below, so that TearDown can put back what was there earlier.
        m_Saved = TypeContainer<RuntimeInitializeOnLoadManager>::rtti;
        RegisterClass_RuntimeInitializeOnLoadManager();
        InitOnLoadCalls().clear();
    }
    void TearDown() override
    {
        // The managers are destroyed while their type is still registered; the saved record goes
        // back only afterwards.
        for (Object* o : m_Made)
            DestroySingleObject(o);
        TypeContainer<RuntimeInitializeOnLoadManager>::rtti = m_Saved;
        InitOnLoadCalls().clear();
    }
    // The new manager is also entered in m_Made, and TearDown destroys it from there, so a test
    // must not destroy it itself.
    RuntimeInitializeOnLoadManager* Make()
    {
        m_Made.push_back(
            Object::Produce(TypeOf<RuntimeInitializeOnLoadManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        return static_cast<RuntimeInitializeOnLoadManager*>(m_Made.back());
    }
    // Assembly 0 "BridgeTest.dll", namespace 0 "InitOnLoadTest"; class 0 Hooks, class 1 a class
    // that does not exist; one method entry per name, in this order.
    RuntimeInitializeOnLoadManager* MakeWithMethods(const CallList& methods)
    {
        RuntimeInitializeOnLoadManager* m = Make();
        m->GetAssemblyNames().push_back(core::string("BridgeTest.dll"));
        m->GetNamespaceNames().push_back(core::string("InitOnLoadTest"));
        // The assembly and namespace indices keep their default of 0, which is the single name
        // pushed into each table above.
        RuntimeInitializeClassInfo hooks;
        hooks.className = "Hooks";
        hooks.numOfMethods = static_cast<int32_t>(methods.size());
        m->GetClassInfos().push_back(hooks);
        RuntimeInitializeClassInfo missing;
        missing.className = "NoSuchClass";
        m->GetClassInfos().push_back(missing);
        for (const std::string& name : methods)
        {
            RuntimeInitializeMethodInfo info;
            // Only the name "OnMissingClass" is sent to class 1. Any other name, "Missing"
            // included, points at Hooks, so a missing method and a missing class are two separate
            // cases.
            info.classIndex = name == "OnMissingClass" ? 1 : 0;
            info.methodName = name.c_str();
            m->GetClassMethodInfos().push_back(info);
        }
        return m;
    }
    static void SetOrder(dynamic_array<int32_t>& list, std::initializer_list<int32_t> values)
    {
        list.clear();
        for (int32_t v : values)
            list.push_back(v);
    }
    TypeRecord m_Saved;
    std::vector<Object*> m_Made;
};
} // namespace

TEST_F(RuntimeInitializeOnLoadTest, EachPhaseRunsEngineMethodsThenProjectMethodsInListOrder)
{
    // 0 EngineA, 1 EngineB, 2 Project, 3 Late, 4 FromBase, 5 Throws, 6 Missing, 7 OnMissingClass,
    // 8 TakesArgument, 9 Instance
    RuntimeInitializeOnLoadManager* m = MakeWithMethods({"EngineA", "EngineB", "Project", "Late", "FromBase", "Throws",
                                                         "Missing", "OnMissingClass", "TakesArgument", "Instance"});
    m->GetClassMethodInfos()[0].orderNumber = 100; // order numbers do not matter when running
    // The engine list {1, 0} runs EngineB and then EngineA, which shows that the list decides and
    // not the position in the method table.
    SetOrder(m->GetBeforeEngineMethodOrder(), {1, 0});
    // Runs after the engine list: 4 is FromBase, 6 and 7 do not resolve, 5 throws, 2 is Project
    // and must still run after the exception, and 8 and 9 have the wrong form.
    SetOrder(m->GetBeforeMethodOrder(), {4, 6, 7, 5, 2, 8, 9});
    SetOrder(m->GetAfterEngineMethodOrder(), {3});
    // Entry 0 is also in the before phase's engine list; an entry may be named by more than one
    // list and runs for each.
    SetOrder(m->GetAfterMethodOrder(), {0});

    ConsoleCapture capture;
    m->ExecuteInitializeOnLoad(kRuntimeInitializeBeforeSceneLoad);
    EXPECT_EQ((CallList{"EngineB", "EngineA", "FromBase", "Throws", "Project"}), InitOnLoadCalls())
        << "a base-class method is found; a missing class or method, or one that is not static "
           "without parameters, is skipped; an exception does not stop the list";
    EXPECT_NE(std::string::npos, capture.Text().find("initialisation failed")) << "the exception is logged";
    EXPECT_EQ(std::string::npos, capture.Text().find("NoSuchClass")) << "nothing is logged for a missing class";
    EXPECT_EQ(std::string::npos, capture.Text().find("Missing")) << capture.Text();

    // Cleared so that the after phase is seen alone: entry 3, Late, from the engine list, then
    // entry 0, EngineA, from the project list.
    InitOnLoadCalls().clear();
    m->ExecuteInitializeOnLoad(kRuntimeInitializeAfterSceneLoad);
    EXPECT_EQ((CallList{"Late", "EngineA"}), InitOnLoadCalls());
}

TEST_F(RuntimeInitializeOnLoadTest, EntriesWithIndicesOutsideTheirTablesAreSkippedAndLogged)
{
    RuntimeInitializeOnLoadManager* m = MakeWithMethods({"EngineA", "Project", "Late", "EngineB"});
    // MakeWithMethods gives two classes and four methods. The entries added below bring them to
    // four and six, which are the table sizes that the log texts quote.
    m->GetClassMethodInfos()[1].classIndex = 7;  // no such class entry
    m->GetClassMethodInfos()[2].classIndex = -1; // nor this
    // Each of the two gets one index outside its table while the other index stays 0, so the
    // assembly and the namespace are tested apart.
    RuntimeInitializeClassInfo badAssembly, badNamespace;
    badAssembly.className = "Hooks";
    badAssembly.assemblyNameIndex = 3;
    badNamespace.className = "Hooks";
    badNamespace.namespaceIndex = -2;
    m->GetClassInfos().push_back(badAssembly);  // class 2
    m->GetClassInfos().push_back(badNamespace); // class 3
    RuntimeInitializeMethodInfo viaBadAssembly, viaBadNamespace;
    viaBadAssembly.classIndex = 2;
    viaBadAssembly.methodName = "EngineB";
    viaBadNamespace.classIndex = 3;
    viaBadNamespace.methodName = "EngineB";
    m->GetClassMethodInfos().push_back(viaBadAssembly);  // method 4
    m->GetClassMethodInfos().push_back(viaBadNamespace); // method 5
    // With six methods the valid indices are 0 to 5, so -1 and 6 lie just outside. Index 1 is in
    // range but its entry names class 7, which leaves 0, EngineA, as the only one to run.
    SetOrder(m->GetBeforeEngineMethodOrder(), {-1, 0, 6, 2147483647, 1});
    // Entry 2 names class -1, and 4 and 5 lead to the bad assembly and namespace, so only 3,
    // EngineB, runs. The last value is the lowest int32, written as a subtraction because
    // 2147483648 does not fit an int.
    SetOrder(m->GetBeforeMethodOrder(), {2, 4, 5, 3, -2147483647 - 1});

    ConsoleCapture capture;
    m->ExecuteInitializeOnLoad(kRuntimeInitializeBeforeSceneLoad);
    EXPECT_EQ((CallList{"EngineA", "EngineB"}), InitOnLoadCalls()) << "only the sound entries run, in order";
    const std::string log = capture.Text();
    // One text for each of the eight skipped entries. Each quotes the index that was out of range
    // and the size of its table, or of both tables for an assembly and a namespace.
    for (const char* expected :
         {"m_BeforeTarvoMethodExecutionOrders names method -1 of 6", "names method 6 of 6",
          "names method 2147483647 of 6", "m_BeforeMethodExecutionOrders names method -2147483648 of 6",
          "method 'Project' skipped: it names class 7 of 4", "method 'Late' skipped: it names class -1 of 4",
          "names assembly 3 of 1 and namespace 0 of 1", "names assembly 0 of 1 and namespace -2 of 1"})
        EXPECT_NE(std::string::npos, log.find(expected)) << expected << "\n" << log;
}

TEST_F(RuntimeInitializeOnLoadTest, SceneHooksRunOnlyAroundTheFirstScene)
{
    RuntimeInitializeOnLoadManager* m = MakeWithMethods({"EngineA", "Late"});
    SetOrder(m->GetBeforeMethodOrder(), {0});
    SetOrder(m->GetAfterMethodOrder(), {1});

    // Without a manager in its slot the hooks do nothing.
    ASSERT_EQ(nullptr, GetRuntimeInitializeOnLoadManagerPtr());
    // The mode is the one that would run the before phase, so the empty call list can only come
    // from the missing manager.
    RuntimeInitializeOnLoadManager::BeforeSceneLoadHook(1, nullptr, kRuntimeInitializeFirstSceneLoadMode);
    EXPECT_TRUE(InitOnLoadCalls().empty());

    // The hooks are static and find the manager through this slot. The local goes out of scope
    // before TearDown destroys the manager itself.
    const ScopedManager installed(kRuntimeInitializeOnLoadManager, m);
    EXPECT_EQ(m, GetRuntimeInitializeOnLoadManagerPtr());
    for (int mode : {0, 1, 3}) // single, additive and other loads run nothing
    {
        RuntimeInitializeOnLoadManager::BeforeSceneLoadHook(1, nullptr, mode);
        RuntimeInitializeOnLoadManager::AfterSceneLoadHook(1, nullptr, mode);
    }
    EXPECT_TRUE(InitOnLoadCalls().empty());
    // Each hook runs its own phase only: the before hook adds EngineA, and Late appears only with
    // the after hook.
    RuntimeInitializeOnLoadManager::BeforeSceneLoadHook(1, nullptr, kRuntimeInitializeFirstSceneLoadMode);
    EXPECT_EQ((CallList{"EngineA"}), InitOnLoadCalls());
    RuntimeInitializeOnLoadManager::AfterSceneLoadHook(1, nullptr, kRuntimeInitializeFirstSceneLoadMode);
    EXPECT_EQ((CallList{"EngineA", "Late"}), InitOnLoadCalls());
}

TEST_F(RuntimeInitializeOnLoadTest, RecordRoundTripsThroughEveryTransferKind)
{
    RuntimeInitializeOnLoadManager* source = MakeWithMethods({"EngineA", "Project"});
    // A second assembly and an empty namespace give class 1 something to name at index 1, and put
    // an empty string into a stored list.
    source->GetAssemblyNames().push_back(core::string("Game.dll"));
    source->GetNamespaceNames().push_back(core::string());
    source->GetClassInfos()[0].numOfMethods = 2;
    source->GetClassInfos()[0].methodIndex = 0;
    source->GetClassInfos()[0].isTarvoClass = true;
    source->GetClassInfos()[1].assemblyNameIndex = 1;
    source->GetClassInfos()[1].namespaceIndex = 1;
    // A negative number, so that the sign has to survive the round trip too.
    source->GetClassMethodInfos()[1].orderNumber = -5;
    SetOrder(source->GetBeforeEngineMethodOrder(), {0});
    SetOrder(source->GetAfterEngineMethodOrder(), {});
    SetOrder(source->GetBeforeMethodOrder(), {1, 0});
    SetOrder(source->GetAfterMethodOrder(), {1});

    // The stored layout, written by hand.
    RecordBytes expected;
    // A list is stored as its count followed by its elements, so two names become 2,
    // "BridgeTest.dll", "Game.dll".
    expected.Int(2).Str("BridgeTest.dll").Str("Game.dll");
    expected.Int(2).Str("InitOnLoadTest").Str("");
    expected.Int(2);
    // A class entry is its two name-table indices, the class name, numOfMethods, methodIndex and
    // the flag. The flag is followed by padding, without which the next entry would start at the
    // wrong offset.
    expected.Int(0).Int(0).Str("Hooks").Int(2).Int(0).Bool(true).Align();
    expected.Int(1).Int(1).Str("NoSuchClass").Int(0).Int(0).Bool(false).Align();
    // A method entry is the class index, the name and the order number: 0, "EngineA", 0 and then
    // 0, "Project", -5.
    expected.Int(2).Int(0).Str("EngineA").Int(0).Int(0).Str("Project").Int(-5);
    // The four order lists follow one another, each with its count first: {0} is 1, 0; the empty
    // list is a lone 0; {1, 0} is 2, 1, 0; and {1} is 1, 1. Both engine lists come before the
    // project lists.
    expected.Int(1).Int(0).Int(0).Int(2).Int(1).Int(0).Int(1).Int(1);
    // Compared with the handwritten layout before it is read back, because a writer and a reader
    // that shared the same mistake would still agree with each other.
    const std::vector<uint8_t> bytes = WriteRecord(*source);
    ASSERT_EQ(expected.bytes, bytes);

    // Also describes the stored bytes to the tolerant read at the end of the test.
    const TypeTree tree = TreeOfObject(*source);
    TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ("RuntimeInitializeOnLoadManager", root.Type());
    EXPECT_EQ(1, root->m_Version);
    EXPECT_STREQ("ClassInfo", root.FindByPath("m_ClassInfos.Array.data").Type());
    EXPECT_STREQ("ClassMethodInfo", root.FindByPath("m_ClassMethodInfos.Array.data").Type());

    // Shared by all three reads. Sizes are asserted before elements are indexed, and a failed
    // assertion leaves only this lambda, not the test. Writing the object out again at the end
    // also covers the fields that are not compared one by one.
    auto expectSame = [&](RuntimeInitializeOnLoadManager& m)
    {
        ASSERT_EQ(2u, m.GetAssemblyNames().size());
        EXPECT_STREQ("Game.dll", m.GetAssemblyNames()[1].c_str());
        EXPECT_STREQ("", m.GetNamespaceNames()[1].c_str());
        ASSERT_EQ(2u, m.GetClassInfos().size());
        EXPECT_STREQ("Hooks", m.GetClassInfos()[0].className.c_str());
        EXPECT_EQ(2, m.GetClassInfos()[0].numOfMethods);
        EXPECT_TRUE(m.GetClassInfos()[0].isTarvoClass);
        EXPECT_EQ(1, m.GetClassInfos()[1].namespaceIndex);
        ASSERT_EQ(2u, m.GetClassMethodInfos().size());
        EXPECT_STREQ("Project", m.GetClassMethodInfos()[1].methodName.c_str());
        EXPECT_EQ(-5, m.GetClassMethodInfos()[1].orderNumber);
        EXPECT_EQ(1u, m.GetBeforeEngineMethodOrder().size());
        EXPECT_EQ(0u, m.GetAfterEngineMethodOrder().size());
        ASSERT_EQ(2u, m.GetBeforeMethodOrder().size());
        EXPECT_EQ(1, m.GetBeforeMethodOrder()[0]);
        EXPECT_EQ(1, m.GetAfterMethodOrder()[0]);
        EXPECT_EQ(bytes, WriteRecord(m)) << "nothing lost or added";
    };
    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped ? "swapped" : "plain");
        // Each read gets a new manager, so values left from an earlier read cannot hide a field
        // that was not filled.
        RuntimeInitializeOnLoadManager* read = Make();
        ReadRecord(bytes, *read, swapped);
        expectSame(*read);
    }
    RuntimeInitializeOnLoadManager* tolerant = Make();
    ReadRecordTolerant(bytes, tree, *tolerant);
    expectSame(*tolerant);
}

TEST_F(RuntimeInitializeOnLoadTest, TheFirstSceneLoadRunsTheBeforePhaseBeforeItsObjectsAwakeAndTheAfterPhaseAfter)
{
    // The same method is put in both phases; its text shows whether the scene's components had
    // awoken when it ran.
    RuntimeInitializeOnLoadManager* m = MakeWithMethods({"SeesScene"});
    SetOrder(m->GetBeforeMethodOrder(), {0});
    SetOrder(m->GetAfterMethodOrder(), {0});
    const ScopedManager installed(kRuntimeInitializeOnLoadManager, m);
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // The hooks may already be registered in this process, and a second registration could run a
    // phase twice. The before hook is asked on behalf of both, and the end of the test removes
    // them only if they were added here.
    const bool registered = callbacks.sceneLoaded.IsRegistered(&RuntimeInitializeOnLoadManager::BeforeSceneLoadHook);
    if (!registered)
    {
        callbacks.sceneLoaded.Register(&RuntimeInitializeOnLoadManager::BeforeSceneLoadHook);
        callbacks.sceneLoadedProcessed.Register(&RuntimeInitializeOnLoadManager::AfterSceneLoadHook);
    }
    {
        TemporaryFolder folder;
        const ScopedCurrentDirectory directory(folder.Path().c_str());
        WriteSceneFile(folder.Path("level0"), "first", 1, 1);
        WriteSceneFile(folder.Path("level1"), "second", 1, 1);
        PathNamePersistentManager pm;
        // Declared after the manager it refers to, so it is destroyed first and does not outlive
        // it.
        const ScopedPersistentManager installed(pm);
        const ScopedBuildSettings settings({"Assets/First.tarvo", "Assets/Second.tarvo"});
        RuntimeSceneManager scenes;
        const ConsoleCapture quiet;
        // Awake events left from earlier would show up in the before phase's text, which has to
        // end right after "after ".
        TestEventLog().clear();
        ASSERT_NE(nullptr, scenes.LoadFirstSceneSync());
        // The first entry was made with no component awake yet, the second after the scene's one
        // awake event.
        EXPECT_EQ((CallList{"SeesScene after ", "SeesScene after awake;"}), InitOnLoadCalls());

        // Later loads, single or additive, run neither phase.
        for (SceneLoadingMode mode : {kSceneLoadAdditive, kSceneLoadSingle})
        {
            LoadSceneOperation* operation = scenes.LoadScene(core::string("Second"), -1, mode, false);
            ASSERT_NE(nullptr, operation);
            // The load runs asynchronously, so it must be finished before the calls are counted;
            // only then is the operation released.
            GetPreloadManager().WaitForAllAsyncOperationsToComplete();
            operation->Release();
        }
        // Still the two calls of the first load: two further loads have added none.
        EXPECT_EQ(2u, InitOnLoadCalls().size());
        // Done inside the block, while the persistent manager, the settings and the temporary
        // folder that the loads used still exist.
        ReleasePreloadManager();
        DestroyAllGameObjects();
    }
    if (!registered)
    {
        callbacks.sceneLoaded.Unregister(&RuntimeInitializeOnLoadManager::BeforeSceneLoadHook);
        callbacks.sceneLoadedProcessed.Unregister(&RuntimeInitializeOnLoadManager::AfterSceneLoadHook);
    }
}
