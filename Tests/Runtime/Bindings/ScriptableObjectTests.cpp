/*
 * Creates script objects that live without a game object and checks the native GameBehaviour that
 * hosts them, whether the instance came from a type, a script name or a plain `new`. A test makes
 * an instance, reaches its host through HostOf, and compares the callbacks the test scripts wrote
 * to the shared call record with the expected text. Because that record accumulates, it is cleared
 * wherever earlier callbacks would mix with the ones under test. Hosts that stay alive are handed
 * to Keep, while the unload test destroys its own.
 */
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Scripting/GameScript.h"
#include "Runtime/Scripting/ScriptableObjectCreation.h"
#include "Runtime/Scripting/ScriptingChecks.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <string>

using namespace QueryTest;

namespace
{
// Gives null both for an instance without a native object and for one whose native object is of
// another type; the type is tested before the static_cast, which checks nothing itself.
GameBehaviour* HostOf(ScriptingObjectPtr instance)
{
    Object* native = GetCachedNativePointer(instance);
    return native != nullptr && native->IsDerivedFrom<GameBehaviour>() ? static_cast<GameBehaviour*>(native) : nullptr;
}
} // namespace

using ScriptableObjects = QueryFixture;

TEST_F(ScriptableObjects, CreateInstanceOfAClassWithAndWithoutReset)
{
    ConsoleCapture console;
    for (bool reset : {true, false})
    {
        SCOPED_TRACE(reset);
        // Without this the pass with reset false, which expects an empty record, would still see
        // the Awake and OnEnable of the pass before it.
        Calls().clear();
        ScriptingObjectPtr instance = CreateScriptableObjectOfClass(TypeOf(Settings::s_Type), reset);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(GetScriptingObjectClass(instance), &Settings::s_Type);
        GameBehaviour* host = HostOf(instance);
        ASSERT_NE(host, nullptr);
        Keep(host);
        EXPECT_EQ(host->GetGameObjectPtr(), nullptr);
        EXPECT_TRUE(host->IsScriptableObjectKind());
        EXPECT_EQ(host->GetInstance(), instance);
        EXPECT_EQ(CallsText(), reset ? "Settings.Awake Settings.OnEnable" : "");
    }
    // The engine's own instance is not taken for a `new`.
    EXPECT_EQ(console.Text(), "");

    // No type, and a class that gives no instance: null, and no host is left behind.
    const size_t objects = GetInstanceIDMapSize();
    EXPECT_EQ(CreateScriptableObjectOfClass(nullptr, true), nullptr);
    EXPECT_EQ(CreateScriptableObjectOfClass(TypeOf(AbstractSettings::s_Type), true), nullptr);
    // The count was taken after the kept hosts were made, so equality covers just the two failed
    // calls.
    EXPECT_EQ(GetInstanceIDMapSize(), objects);

    // The managed form.
    Calls().clear();
    qv::Ref<Settings> made = TarvoEngine::ScriptableObject::CreateInstance<Settings>();
    ASSERT_FALSE(made.IsNull());
    ASSERT_NE(HostOf(made.get()), nullptr);
    Keep(HostOf(made.get()));
    EXPECT_EQ(CallsText(), "Settings.Awake Settings.OnEnable");
}

TEST_F(ScriptableObjects, NewWarnsAndStillGivesAWorkingInstance)
{
    ConsoleCapture console;
    // No create call is involved here: construction by itself has to attach the host and run the
    // callbacks.
    qv::Ref<Settings> made = qv::New<Settings>();
    GameBehaviour* host = HostOf(made.get());
    ASSERT_NE(host, nullptr);
    Keep(host);
    EXPECT_EQ(host->GetInstance(), made.get());
    EXPECT_EQ(CallsText(), "Settings.Awake Settings.OnEnable");
    const std::string log = console.Text();
    const std::string warning = "QueryTest.Settings must be instantiated using the ScriptableObject.CreateInstance "
                                "method instead of new Settings.";
    ASSERT_NE(log.find(warning), std::string::npos);
    // The second search starts one character past the first hit, so it would find a repeat of the
    // warning.
    EXPECT_EQ(log.find(warning, log.find(warning) + 1), std::string::npos); // once per object

    // An object that has its native object already: nothing happens.
    const size_t objects = GetInstanceIDMapSize();
    CreateScriptableObjectForNewedInstance(made.get());
    EXPECT_EQ(GetInstanceIDMapSize(), objects);
}

TEST_F(ScriptableObjects, CreateInstanceByAMissingNameLogsAndGivesNull)
{
    ConsoleCapture console;
    EXPECT_EQ(CreateScriptableObjectByName("NoSuchSettings"), nullptr);
    // The managed call reports an unknown name in the same way, with a null reference and a log
    // line rather than an exception.
    EXPECT_TRUE(TarvoEngine::ScriptableObject::CreateInstance(QV_STR(u"Other")).IsNull());
    const std::string log = console.Text();
    EXPECT_NE(log.find("Instance of NoSuchSettings couldn't be created because there is no script with that name."),
              std::string::npos);
    EXPECT_NE(log.find("Instance of Other couldn't be created because there is no script with that name."),
              std::string::npos);
}

TEST_F(ScriptableObjects, CreateInstanceByNameTakesTheBuildsScriptAssets)
{
    GameScript* settings = Keep(CreateGameScriptForClass(&Settings::s_Type));
    GameScript* mover = Keep(CreateGameScriptForClass(&Mover::s_Type));
    // Mover stands first, so finding Settings means going past an asset that does not match.
    SetBuildScripts({mover, settings});
    for (const char* name : {"Settings", "QueryTest.Settings"})
    {
        SCOPED_TRACE(name);
        Calls().clear();
        ScriptingObjectPtr instance = CreateScriptableObjectByName(name);
        ASSERT_NE(instance, nullptr);
        GameBehaviour* host = HostOf(instance);
        ASSERT_NE(host, nullptr);
        Keep(host);
        EXPECT_EQ(GetScriptingObjectClass(instance), &Settings::s_Type);
        // An instance created by name also records which script asset it came from.
        EXPECT_EQ(host->GetScriptInstanceID(), settings->GetInstanceID());
        EXPECT_EQ(CallsText(), "Settings.Awake Settings.OnEnable");
    }
    ConsoleCapture console;
    // A qualified name has to match as a whole: a class called Settings is in the list, but under
    // QueryTest.
    EXPECT_EQ(CreateScriptableObjectByName("Other.Settings"), nullptr); // another namespace
    // This name is found, and the class is then turned down for its base type, hence a different
    // message from the one for an unknown name.
    EXPECT_EQ(CreateScriptableObjectByName("Mover"), nullptr);
    const std::string log = console.Text();
    EXPECT_NE(log.find("Instance of Other.Settings couldn't be created because there is no script with that name."),
              std::string::npos);
    EXPECT_NE(
        log.find("Instance of Mover couldn't be created. The the script class needs to derive from ScriptableObject."),
        std::string::npos);
}

TEST_F(ScriptableObjects, UnloadAssetRunsTheDisableCallbacksOfAScriptableObjectFirst)
{
    ScriptingObjectPtr instance = CreateScriptableObjectOfClass(TypeOf(Settings::s_Type), true);
    GameBehaviour* host = HostOf(instance);
    ASSERT_NE(host, nullptr);
    // Read now, because the host no longer exists once the unload has run.
    const int32_t id = host->GetInstanceID();
    // The behaviour further down is marked persistent too, so its refusal comes from being a
    // component and not from this flag.
    host->SetIsPersistent(true);
    Calls().clear();
    UnloadAssetFromScripting(host);
    EXPECT_EQ(CallsText(), "Settings.OnDisable");
    EXPECT_EQ(InstanceIDToObjectNoLoad(id), nullptr);
    // The managed instance outlives its host, so its cached pointer must be cleared and not left
    // dangling.
    EXPECT_EQ(GetCachedNativePointer(instance), nullptr);

    // A script behaviour on a game object is a component: refused.
    GameObject* go = Make("go");
    GameBehaviour* script = AddScript(go, Mover::s_Type);
    script->SetIsPersistent(true);
    ConsoleCapture console;
    UnloadAssetFromScripting(script);
    script->SetIsPersistent(false);
    EXPECT_NE(console.Text().find("UnloadAsset may only be used on individual assets and can not be used on "
                                  "GameObject's / Components or AssetBundles"),
              std::string::npos);
    EXPECT_EQ(InstanceIDToObjectNoLoad(script->GetInstanceID()), script);
}

TEST_F(ScriptableObjects, DelayedCallsByNameReachTheScript)
{
    GameObject* go = Make("go");
    GameBehaviour* script = AddScript(go, Mover::s_Type);
    DelayedCallManager& calls = GetDelayedCallManager();
    // Zero delay and zero repeat: the call is pending until the next update, runs once there, and
    // is then no longer reported as invoking.
    ScheduleInvoke(script, "Kill", 0.0f, 0.0f);
    EXPECT_TRUE(IsInvoking(script, "Kill"));
    calls.Update(kDelayedCallDynamicFrame);
    EXPECT_EQ(CallsText(), "kill");
    EXPECT_FALSE(IsInvoking(script, "Kill"));
}
