/*
 * Drives script behaviours through their native side and compares what the managed scripts leave
 * behind: the shared call record, counters kept by tag, or captured console text. A test usually
 * makes a behaviour on its own game object, which delivers Awake and OnEnable before the maker
 * returns, then steps frames by hand and reads the results. The three suites are aliases of one
 * fixture, so they share its clock, its delayed-call manager and the global hooks that run a
 * test's lambda inside a script's Update, message or coroutine step. Switches and hooks must be
 * set before the call that triggers them, and hooks capture locals by reference, so they must not
 * run after those locals are gone.
 */
#include "Platform/Qorvex/FloatToInt.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/UserList.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/GameScript.h"
#include "Runtime/Scripting/GameScriptExecutionOrder.h"
#include "Runtime/Scripting/MessageInvocation.h"
#include "Runtime/Scripting/ObjectQueries.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Scripting/Behaviours/BehaviourTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace BehaviourTest;

namespace
{
using GameBehaviourLifecycle = BehaviourFixture;
using ScriptMessages = BehaviourFixture;
using ScriptCoroutines = BehaviourFixture;

// Looks the name up on the behaviour's own class through the shared method cache. A name the class
// lacks gives a null method, and nothing here checks for that, so the callers pass names that
// Recorder declares.
ScriptingMethodPtr MethodNamed(GameBehaviour* b, const char* name)
{
    return FindMethodCached(b->GetClass(), name);
}

TEST_F(GameBehaviourLifecycle, AwakeEnableStartOnceInOrderThenUpdatesByList)
{
    // On an active game object the maker returns only after Awake and OnEnable have run, so the
    // record already holds both before any frame.
    GameBehaviour* b = MakeBehaviour(Recorder::s_Type);
    EXPECT_EQ(CallsText(), "Awake OnEnable");
    // Two frames are needed: the first shows Start ahead of the first Update, the second shows
    // that Start is not repeated.
    RunFrame();
    RunFrame();
    // Start from the scheduled start call (frame start), before the first Update.
    EXPECT_EQ(CallsText(), "Awake OnEnable Start Update LateUpdate Update LateUpdate");
    Calls().clear();
    // Turning the behaviour off and on again brings OnDisable and OnEnable at once. Start has
    // already been delivered, so the next frame goes straight to Update.
    b->SetEnabled(false);
    b->SetEnabled(true);
    RunFrame();
    EXPECT_EQ(CallsText(), "OnDisable OnEnable Update LateUpdate");
    EXPECT_TRUE(b->DidStart());
    // The joined text leaves FixedUpdate out, so the raw record is searched. It was cleared above,
    // which means the entry has to come from the single frame run after re-enabling.
    EXPECT_NE(std::find(Calls().begin(), Calls().end(), "FixedUpdate"), Calls().end());
}

TEST_F(GameBehaviourLifecycle, InstanceIsBoundBeforeItsConstructorRunsAndKeepsTheBinding)
{
    GameBehaviour* b = MakeBehaviour(BoundInConstructor::s_Type);
    ASSERT_NE(b->GetInstance(), nullptr);
    // The flag was set by the script's constructor from IsNativeObjectAlive, so true here proves
    // that the binding came before the constructor and not merely before the maker returned.
    EXPECT_TRUE(InstanceOf<BoundInConstructor>(b)->boundInConstructor);
    EXPECT_EQ(GetCachedNativePointer(b->GetInstance()), b);
    EXPECT_TRUE(b->IsInstanceAlive());
    // The wrapper lookup answers the script instance, never a second wrapper.
    EXPECT_EQ(GetOrCreateScriptingWrapper(b), b->GetInstance());
}

TEST_F(GameBehaviourLifecycle, LoadingSeesTheInstanceAsSecondDataRangeAndWordsLayoutMismatches)
{
    GameBehaviour* b = MakeBehaviour(UpdateOnly::s_Type);
    const void* base = nullptr;
    int32_t size = 0;
    // The range starts at the managed object itself and spans the instance size of its class, so
    // the two checks below pin both ends of what a loader may see.
    ASSERT_TRUE(b->GetInstanceDataRange(&base, &size));
    EXPECT_EQ(base, b->GetInstance());
    EXPECT_EQ(size, ScriptingClassGetInstanceSize(&UpdateOnly::s_Type));
    ConsoleCapture console;
    // The arguments are the expected size, then the size read: 12 and 16 come out as "Read 16
    // bytes but expected 12 bytes". This behaviour was added without a script asset made by the
    // test, and the text calls its script unknown.
    EXPECT_TRUE(b->ReportLayoutMismatch(12, 16));
    EXPECT_NE(console.Text().find("A script behaviour (script unknown or not yet loaded) has a different "
                                  "serialization layout when loading. (Read 16 bytes but expected 12 bytes)\nDid you "
                                  "#ifdef TARVO_EDITOR a section"),
              std::string::npos)
        << console.Text();
    // Bound before its data is read: the script's ID is kept even when the script is not loaded.
    GameBehaviour* loaded =
        static_cast<GameBehaviour*>(Object::Produce(TypeOf<GameBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    // With an ID but no script object the binding only remembers the ID. No managed instance is
    // made, and so there is no data range to report either.
    loaded->BindScriptBeforeRead(123456, nullptr);
    EXPECT_EQ(loaded->GetScriptInstanceID(), 123456);
    EXPECT_EQ(loaded->GetInstance(), nullptr);
    EXPECT_FALSE(loaded->GetInstanceDataRange(&base, &size));
    // This object was produced directly, without a game object and without an entry in the
    // fixture's list, so the test destroys it itself.
    DestroySingleObject(loaded);
}

TEST_F(GameBehaviourLifecycle, ScriptAssetsGiveTheirClassExecutionOrderAndNameOnLoad)
{
    GameScript* script = CreateGameScriptForClass(&UpdateOnly::s_Type);
    ASSERT_NE(script, nullptr);
    // The order is set before the behaviour is made, because a component picks it up from the
    // script asset when it is added.
    script->SetExecutionOrder(-40);
    // A component added by class finds the script asset and takes its execution order.
    GameBehaviour* early = MakeBehaviour(UpdateOnly::s_Type);
    EXPECT_EQ(early->GetScriptInstanceID(), script->GetInstanceID());
    EXPECT_EQ(early->GetExecutionOrder(), -40);
    // Asks by instance ID rather than through the behaviour, so it checks that the lookup used for
    // queued awakes agrees with the order of -40 held by the component.
    EXPECT_EQ(GetExecutionOrderOfObject(early->GetInstanceID()), -40) << "the awake queue's order";

    // A loaded behaviour is bound to the script its file names before its data is read.
    auto* loaded =
        static_cast<GameBehaviour*>(Object::Produce(TypeOf<GameBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    loaded->BindScriptBeforeRead(script->GetInstanceID(), script);
    // Here the script object is passed along with its ID, so the binding creates the managed
    // instance at once, unlike the case where only an ID was known.
    ASSERT_NE(loaded->GetInstance(), nullptr);
    EXPECT_EQ(GetScriptingObjectClass(loaded->GetInstance()), &UpdateOnly::s_Type);
    ConsoleCapture console;
    // Now that the script is known, the same report names the class it probably belongs to instead
    // of calling the script unknown.
    loaded->ReportLayoutMismatch(8, 4);
    EXPECT_NE(console.Text().find("A script behaviour (probably BehaviourTest.UpdateOnly?) has a different"),
              std::string::npos)
        << console.Text();
    DestroySingleObject(loaded);
    DestroyGameObjectTree(&early->GetGameObject());
    // The asset has to go as well: a component added by class finds an existing script asset, so
    // one left behind could give its order of -40 to UpdateOnly behaviours of later tests.
    DestroySingleObject(script);
}

TEST_F(GameBehaviourLifecycle, AddingAScriptComponentChecksItsScriptAndSingleInstanceRule)
{
    GameObject* go = MakeGameObject("adds", true);
    objects.push_back(go->GetInstanceID());
    core::string error;
    // The native type says which component to build and the class pointer says which script it
    // hosts. The cast only drops const from the type record to fit the parameter.
    Component* added = AddComponent(*go, TypeOf<GameBehaviour>(), const_cast<qv::TypeInfo*>(&Recorder::s_Type), &error);
    ASSERT_NE(added, nullptr) << error.c_str();
    EXPECT_EQ(static_cast<GameBehaviour*>(added)->GetClass(), &Recorder::s_Type);
    EXPECT_EQ(CallsText(), "Awake OnEnable") << "the script was bound before the component woke";

    // The script asset of a class refuses what it cannot host.
    GameScript* editorScript = CreateGameScriptForClass(&UpdateOnly::s_Type);
    // Init describes the asset anew with the same class, namespace and assembly names, and its
    // last argument is true. After the cache is rebuilt, adding the class is refused with the
    // editor script message.
    editorScript->Init(core::string(), core::string("UpdateOnly"), core::string("BehaviourTest"),
                       core::string("BehaviourTest.dll"), true);
    editorScript->RebuildScriptCache();
    EXPECT_EQ(AddComponent(*go, TypeOf<GameBehaviour>(), const_cast<qv::TypeInfo*>(&UpdateOnly::s_Type), &error),
              nullptr);
    EXPECT_STREQ(error.c_str(), "Can't add script behaviour UpdateOnly because it is an editor script. To attach a "
                                "script it needs to be outside the 'Editor' folder.");
    // Must happen before UpdateOnly is added further down: while this asset exists, the lookup by
    // class finds it and the add is refused.
    DestroySingleObject(editorScript);

    // One per game object for classes whose ancestry says so.
    ScriptingMethodPtr& rule = GetCoreScriptingClassesForTests().getParentTypeDisallowingMultipleInclusion;
    // The rule is a reference into a table shared by the whole process, so the old method is
    // copied before it is replaced and put back at the end. Only EXPECT checks stand in between;
    // an ASSERT would return early and leave the replaced rule to later tests.
    const ScriptingMethodPtr saved = rule;
    rule = FindScriptingMethod(&UpdateOnly::s_Type, "OneRecorderPerGameObject", 1);
    // The string still holds the editor script refusal, so it is emptied to make sure the next
    // text comes from the next add.
    error.clear();
    EXPECT_EQ(AddComponent(*go, TypeOf<GameBehaviour>(), const_cast<qv::TypeInfo*>(&Recorder::s_Type), &error),
              nullptr);
    EXPECT_STREQ(error.c_str(),
                 "Can't add 'Recorder' to adds because a 'Recorder' is already added to the game object!");
    // The rule speaks only for Recorder and its subclasses, so a class outside that ancestry is
    // still accepted. A null error pointer is allowed when the caller does not want the text.
    EXPECT_NE(AddComponent(*go, TypeOf<GameBehaviour>(), const_cast<qv::TypeInfo*>(&UpdateOnly::s_Type), nullptr),
              nullptr);
    rule = saved;
    // Counts what is really attached: the two refused adds left no half-made component behind.
    EXPECT_EQ(go->GetComponentCount(), 3u) << "transform, recorder, update-only";
}

TEST_F(GameBehaviourLifecycle, DisabledOrInactiveBehavioursLeaveTheListsAndGetNoUpdates)
{
    GameBehaviour* b = MakeBehaviour(Recorder::s_Type);
    // Taken while the behaviour is enabled and compared as a difference, so other members of the
    // list do not matter.
    const size_t members = GetBehaviourManager().GetMemberCount();
    b->SetEnabled(false);
    EXPECT_EQ(GetBehaviourManager().GetMemberCount(), members - 1);
    Calls().clear();
    RunFrame();
    EXPECT_EQ(CallsText(), "");
    // On an inactive game object: nothing at all until activation.
    Calls().clear();
    // The first recorder is disabled and on another game object, so whatever reaches the record
    // from here on belongs to this one.
    GameBehaviour* inactive = MakeBehaviour(Recorder::s_Type, false);
    EXPECT_EQ(CallsText(), "");
    EXPECT_FALSE(inactive->DidAwake());
    // The held-back Awake is delivered by the activation itself, followed by OnEnable; no frame
    // has to run.
    inactive->GetGameObject().Activate();
    EXPECT_EQ(CallsText(), "Awake OnEnable");
}

TEST_F(GameBehaviourLifecycle, AwakeThatThrowsDisablesTheBehaviourAndLogs)
{
    // Has to be set before the behaviour is made, because Awake runs inside that call.
    g_ThrowInAwake = true;
    ConsoleCapture console;
    GameBehaviour* b = MakeBehaviour(Recorder::s_Type);
    // Awake is recorded before it throws. OnEnable is then skipped, but disabling the behaviour
    // still sends OnDisable, so the pair reads "Awake OnDisable".
    EXPECT_EQ(CallsText(), "Awake OnDisable");
    EXPECT_FALSE(b->GetEnabled());
    EXPECT_FALSE(b->IsInUpdateLists());
    EXPECT_NE(console.Text().find("InvalidOperationException"), std::string::npos);
    Calls().clear();
    RunFrame();
    EXPECT_EQ(CallsText(), "");
}

TEST_F(GameBehaviourLifecycle, ScriptThatDestroysItsOwnComponentInAwakeStopsTheSequence)
{
    g_DestroyInAwake = true;
    GameBehaviour* b = MakeBehaviour(Recorder::s_Type);
    // The ID is read while the pointer can still be used, before a frame has run. Afterwards the
    // ID finds no object, so from the first frame on b must not be touched.
    const int32_t id = b->GetInstanceID();
    // Neither OnEnable nor, in the frames that follow, Start or Update is delivered: the rest of
    // the sequence is dropped once the script has destroyed its component.
    EXPECT_EQ(CallsText(), "Awake");
    RunFrame();
    RunFrame();
    EXPECT_EQ(CallsText(), "Awake");
    EXPECT_EQ(InstanceIDToObjectNoLoad(id), nullptr);
}

TEST_F(GameBehaviourLifecycle, UpdateListsRunInExecutionOrderAndMembershipFollowsTheMethodTable)
{
    GameBehaviour* a = MakeBehaviour(UpdateOnly::s_Type);
    GameBehaviour* b = MakeBehaviour(UpdateOnly::s_Type);
    RunFrame();
    RunFrame();
    EXPECT_EQ(InstanceOf<UpdateOnly>(a)->updates, 2);
    EXPECT_EQ(InstanceOf<UpdateOnly>(b)->updates, 2);
    // No FixedUpdate or LateUpdate method: not in those lists.
    EXPECT_EQ(GetFixedBehaviourManager().GetMemberCount(), 0u);
    EXPECT_EQ(GetLateBehaviourManager().GetMemberCount(), 0u);
    DestroyGameObjectTree(&a->GetGameObject());
    RunFrame();
    // Only b is read from here on; a went with its game object, and b's count moves from 2 to 3.
    EXPECT_EQ(InstanceOf<UpdateOnly>(b)->updates, 3);
}

// One walk of the update list: a throwing Update is logged once and the walk goes on; a script
// that destroys its own behaviour or the ones after it leaves the walk on the members still there;
// one disabled by an earlier script is skipped.
TEST_F(GameBehaviourLifecycle, UpdateWalkSurvivesThrowingDestroyingAndDisablingScripts)
{
    // Counted by tag: the instances of destroyed behaviours may be collected.
    std::vector<GameBehaviour*> b;
    for (int32_t i = 0; i < 7; ++i)
    {
        // Tags are given after creation but before the first frame, so the hook sees the right tag
        // from the first Update. They also match the creation order, which is the order the walk
        // is expected to take.
        b.push_back(MakeBehaviour(UpdateActor::s_Type));
        InstanceOf<UpdateActor>(b.back())->tag = i;
    }
    std::vector<int> updates(b.size(), 0);
    // The game objects are fetched up front because the hook destroys their behaviours, after
    // which the pointers in b can no longer be followed.
    GameObject* selfHolder = &b[1]->GetGameObject();
    GameObject* nextHolders[] = {&b[2]->GetGameObject(), &b[3]->GetGameObject()};
    GameBehaviour* disabledLater = b[5];
    g_OnActorUpdate = [&](UpdateActor* a)
    {
        // Counted before anything else, so an Update that goes on to throw or to destroy its own
        // behaviour still shows up in the totals.
        ++updates[a->tag];
        if (a->tag == 0)
            qv::ThrowInvalidOperation("update failed");
        if (a->tag == 1 && selfHolder != nullptr)
        {
            // Destroys the next two, then itself, from inside its own Update.
            for (GameObject* go : nextHolders)
                DestroyGameObjectTree(go);
            // The holder is emptied before the destruction starts, so the branch cannot be entered
            // a second time for a game object that is already going away.
            GameObject* self = selfHolder;
            selfHolder = nullptr;
            DestroyGameObjectTree(self);
        }
        if (a->tag == 4)
            disabledLater->SetEnabled(false);
    };
    ConsoleCapture console;
    RunFrame();
    EXPECT_EQ(console.Count("update failed"), 1u);
    // Tag 0 counts and throws; tag 1 counts, then destroys 2, 3 and itself; tag 4 counts and
    // disables 5; tag 6 is still reached. That gives 1, 1, 0, 0, 1, 0, 1.
    EXPECT_EQ(updates, (std::vector<int>{1, 1, 0, 0, 1, 0, 1}));
    // The console is emptied so that the next count of one covers the second frame alone. In that
    // frame only tags 0, 4 and 6 are left to run.
    console.Clear();
    RunFrame();
    EXPECT_EQ(console.Count("update failed"), 1u);
    EXPECT_EQ(updates, (std::vector<int>{2, 1, 0, 0, 2, 0, 2}));
}

// From its second frame a started script is called straight from its list entry. Leaving the list
// (disabled, deactivated, destroyed) must still take effect at once, a throwing Update is still
// caught and logged every frame, and a member that comes back is checked again.
TEST_F(GameBehaviourLifecycle, DirectUpdateCallsKeepEveryRuleOfTheCheckedOnes)
{
    std::vector<GameBehaviour*> b;
    for (int32_t i = 0; i < 5; ++i)
    {
        b.push_back(MakeBehaviour(UpdateActor::s_Type));
        InstanceOf<UpdateActor>(b.back())->tag = i;
    }
    std::vector<int> updates(b.size(), 0);
    // Captured by reference and used as the loop variable below, so the hook knows which frame it
    // is running in.
    int frame = 0;
    g_OnActorUpdate = [&](UpdateActor* a)
    {
        ++updates[a->tag];
        if (a->tag == 4)
            qv::ThrowInvalidOperation("late failure");
        // Waits for the third frame, when the scripts have started and are called straight from
        // their list entries, so the removals hit the direct form of the call and not the checked
        // one.
        if (a->tag == 0 && frame == 3)
        {
            DestroyGameObjectTree(&b[1]->GetGameObject());
            b[2]->SetEnabled(false);
            b[3]->GetGameObject().Deactivate(0);
        }
    };
    ConsoleCapture console;
    for (frame = 1; frame <= 3; ++frame)
        RunFrame();
    EXPECT_EQ(console.Count("late failure"), 3u);
    // Tags 1, 2 and 3 ran in frames 1 and 2 and were taken out by tag 0 in frame 3 before their
    // turn, so they stop at 2. Tags 0 and 4 ran three times, the latter throwing each time.
    EXPECT_EQ(updates, (std::vector<int>{3, 2, 2, 2, 3}));
    b[2]->SetEnabled(true);
    b[3]->GetGameObject().Activate();
    // The loop left the frame number at 4, so the removal branch stays shut in these two frames.
    // That matters because the behaviour at index 1 no longer exists and must not be followed
    // again.
    RunFrame();
    RunFrame();
    // Two more frames take tags 0 and 4 from 3 to 5 and the returned tags 2 and 3 from 2 to 4,
    // while the destroyed tag 1 stays at 2. The console was not cleared, so its count also goes
    // from 3 to 5.
    EXPECT_EQ(updates, (std::vector<int>{5, 2, 4, 4, 5}));
    EXPECT_EQ(console.Count("late failure"), 5u);
}

// A script called in the direct form that destroys its own behaviour and then throws: the
// exception is still logged (without its context, the behaviour being gone), and the walk goes on.
TEST_F(GameBehaviourLifecycle, DirectUpdateThatDestroysItselfAndThrowsIsLogged)
{
    std::vector<GameBehaviour*> b;
    for (int32_t i = 0; i < 3; ++i)
    {
        b.push_back(MakeBehaviour(UpdateActor::s_Type));
        InstanceOf<UpdateActor>(b.back())->tag = i;
    }
    // Kept as an ID because the pointer is dead after the second frame; the lookup at the end
    // shows that the object is really gone.
    const int32_t doomed = b[1]->GetInstanceID();
    std::vector<int> updates(b.size(), 0);
    int frame = 0;
    g_OnActorUpdate = [&](UpdateActor* a)
    {
        ++updates[a->tag];
        // Frame 2 is the first one with direct calls. The tag is read before the destruction, and
        // after it the hook touches neither the script nor its behaviour, it only throws.
        if (a->tag == 1 && frame == 2)
        {
            DestroyGameObjectTree(&b[1]->GetGameObject());
            qv::ThrowInvalidOperation("gone and failed");
        }
    };
    ConsoleCapture console;
    for (frame = 1; frame <= 3; ++frame)
        RunFrame();
    EXPECT_EQ(console.Count("gone and failed"), 1u);
    EXPECT_EQ(InstanceIDToObjectNoLoad(doomed), nullptr);
    // The doomed script counts in frames 1 and 2, since it counts before it destroys itself, and
    // is missing from frame 3. Its neighbours on both sides run three times.
    EXPECT_EQ(updates, (std::vector<int>{3, 2, 3}));
}

TEST_F(GameBehaviourLifecycle, DestructionSendsOnDisableThenOnDestroyOnce)
{
    GameBehaviour* b = MakeBehaviour(Recorder::s_Type);
    // Drops the Awake and OnEnable of the creation, so the record holds the messages of the
    // destruction only.
    Calls().clear();
    DestroyGameObjectTree(&b->GetGameObject());
    EXPECT_EQ(CallsText(), "OnDisable OnDestroy");
}

// A prefab's script refers to its child, its own game object and an object outside: the copy's
// script refers to the copy's child and game object and to the same outside object, in fields and
// in arrays; the original keeps its own. Made in either order, the behaviours are copied in either
// order, so a reference may name a copy that has no script instance yet.
TEST_F(GameBehaviourLifecycle, ACloneRefersToItsOwnCopiesAndKeepsReferencesOutside)
{
    GameScript* wiringScript = CreateGameScriptForClass(&Wiring::s_Type);
    GameScript* childScript = CreateGameScriptForClass(&UpdateOnly::s_Type);
    ASSERT_NE(nullptr, wiringScript);
    ASSERT_NE(nullptr, childScript);
    // Gives the managed object that stands for a native one. For a script behaviour this is the
    // script instance itself, so the same helper fills references to game objects, transforms and
    // scripts.
    const auto wrapper = [](Object* o)
    { return qv::Ref<TarvoEngine::Object>(static_cast<TarvoEngine::Object*>(GetOrCreateScriptingWrapper(o))); };
    for (const bool childFirst : {false, true})
    {
        SCOPED_TRACE(childFirst ? "child made first" : "root made first");
        GameBehaviour* child = childFirst ? MakeBehaviour(UpdateOnly::s_Type, true, "child") : nullptr;
        GameBehaviour* root = MakeBehaviour(Wiring::s_Type, true, "prefab");
        if (!childFirst)
            child = MakeBehaviour(UpdateOnly::s_Type, true, "child");
        GameBehaviour* outside = MakeBehaviour(UpdateOnly::s_Type, true, "outside");
        // Parenting comes before the clone and decides what is copied: the child travels with the
        // root, while the outside object has no place in the hierarchy and is only referred to.
        child->GetGameObject().QueryTransform()->SetParent(root->GetGameObject().QueryTransform());
        Wiring* wiring = InstanceOf<Wiring>(root);
        wiring->child = qv::Ref<UpdateOnly>(InstanceOf<UpdateOnly>(child));
        wiring->self = wrapper(&root->GetGameObject());
        wiring->outside = wrapper(outside->GetGameObject().QueryTransform());
        // The three elements repeat the cases of the single fields: an object below the root, the
        // root's own script and an object that is not copied.
        wiring->all = qv::Array<qv::Ref<TarvoEngine::Object>>::New(3);
        (*wiring->all)[0] = wrapper(&child->GetGameObject());
        (*wiring->all)[1] = wrapper(root);
        (*wiring->all)[2] = wrapper(&outside->GetGameObject());

        Object* copy = CloneObject(root->GetGameObject());
        ASSERT_NE(nullptr, copy);
        ASSERT_TRUE(copy->IsDerivedFrom<GameObject>());
        GameObject& copyGO = *static_cast<GameObject*>(copy);
        // The copy was not made by MakeBehaviour, so its ID is entered in the fixture's list by
        // hand.
        objects.push_back(copyGO.GetInstanceID());
        ASSERT_EQ(1u, copyGO.QueryTransform()->GetChildrenCount());
        // The count was asserted to be one just above, so index 0 is valid.
        GameObject& copyChildGO = copyGO.QueryTransform()->GetChild(0).GetGameObject();
        auto* copyRoot = static_cast<GameBehaviour*>(copyGO.QueryComponentByType(TypeOf<GameBehaviour>()));
        auto* copyChild = static_cast<GameBehaviour*>(copyChildGO.QueryComponentByType(TypeOf<GameBehaviour>()));
        ASSERT_NE(nullptr, copyRoot);
        ASSERT_NE(nullptr, copyChild);
        Wiring* copied = InstanceOf<Wiring>(copyRoot);
        ASSERT_NE(nullptr, copied);
        ASSERT_NE(wiring, copied);
        // Comparing managed pointers is enough, because a native object answers with the same
        // wrapper each time. A reference left on the original child would differ here.
        EXPECT_EQ(copyChild->GetInstance(), copied->child.get());
        EXPECT_EQ(GetOrCreateScriptingWrapper(&copyGO), copied->self.get());
        EXPECT_EQ(wiring->outside.get(), copied->outside.get());
        ASSERT_FALSE(copied->all.IsNull());
        ASSERT_NE(wiring->all.get(), copied->all.get()) << "the copy's array is its own";
        ASSERT_EQ(3, copied->all->get_Length());
        EXPECT_EQ(GetOrCreateScriptingWrapper(&copyChildGO), (*copied->all)[0].get());
        EXPECT_EQ(GetOrCreateScriptingWrapper(copyRoot), (*copied->all)[1].get());
        EXPECT_EQ(GetOrCreateScriptingWrapper(&outside->GetGameObject()), (*copied->all)[2].get());

        // Repeats the checks on the source, since rewriting references in place of the copy's
        // would pass the checks above and still spoil the prefab.
        EXPECT_EQ(child->GetInstance(), wiring->child.get()) << "the original keeps its own";
        EXPECT_EQ(GetOrCreateScriptingWrapper(&root->GetGameObject()), wiring->self.get());
        EXPECT_EQ(GetOrCreateScriptingWrapper(&child->GetGameObject()), (*wiring->all)[0].get());
        EXPECT_EQ(GetOrCreateScriptingWrapper(root), (*wiring->all)[1].get());
    }
    DestroySingleObject(wiringScript);
    DestroySingleObject(childScript);
}

// ---- messages ------------------------------------------------------------------------------

TEST_F(ScriptMessages, ArgumentsConvertBetweenIntFloatAndDouble)
{
    GameBehaviour* b = MakeBehaviour(Recorder::s_Type);
    Calls().clear();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each row boxes the value as the given kind and calls a method that may want another. To int
    // the fraction is cut towards zero (2.9 gives 2, -2.9 gives -2), values out of range stop at
    // the limits (1e12 gives 2147483647), and NaN gives 0. The last row shows that a method
    // without parameters is still called when an argument is supplied.
    struct Case
    {
        const char* method;
        int kind; // 0 int, 1 float, 2 double
        double value;
        const char* expected;
    } cases[] = {
        {"TakeInt", 1, 2.9, "int:2"},
        {"TakeInt", 2, -2.9, "int:-2"},
        {"TakeInt", 2, 1e12, "int:2147483647"},
        {"TakeInt", 2, -1e12, "int:-2147483648"},
        {"TakeInt", 2, nan, "int:0"},
        {"TakeInt", 1, std::numeric_limits<double>::infinity(), "int:2147483647"},
        {"TakeFloat", 0, 7, "float:7.000000"},
        {"TakeFloat", 2, 0.5, "float:0.500000"},
        {"TakeDouble", 0, -3, "double:-3.000000"},
        {"TakeDouble", 1, 0.25, "double:0.250000"},
        {"TakeInt", 0, 5, "int:5"},
        {"NoArgs", 0, 1, "NoArgs"},
    };
    for (const Case& c : cases)
    {
        Calls().clear();
        int32_t i = static_cast<int32_t>(std::isnan(c.value) ? 0 : c.value);
        float f = static_cast<float>(c.value);
        double d = c.value;
        ScriptingObjectPtr arg = c.kind == 0   ? qv::BoxOf<int32_t>(i).get()
                                 : c.kind == 1 ? qv::BoxOf<float>(f).get()
                                               : qv::BoxOf<double>(d).get();
        b->CallMethodOrCoroutine(MethodNamed(b, c.method), arg);
        EXPECT_EQ(CallsText(), c.expected) << c.method << " " << c.value;
    }
    EXPECT_EQ(qv::FloatToInt32(-0.0), 0);
}

TEST_F(ScriptMessages, StringsObjectsAndWrongCountsAndTheReflectionFallback)
{
    GameBehaviour* b = MakeBehaviour(Recorder::s_Type);
    Calls().clear();
    b->CallMethodOrCoroutine(MethodNamed(b, "TakeString"), qv::Ref<System::String>(QV_STR(u"abc")).get());
    b->CallMethodOrCoroutine(MethodNamed(b, "TakeObject"), qv::BoxOf<int32_t>(1).get());
    EXPECT_EQ(CallsText(), "string:3 object");
    ConsoleCapture console;
    // A null argument counts as no argument at all, which is why the log speaks of "no parameters"
    // for a method that needs one.
    b->CallMethodOrCoroutine(MethodNamed(b, "TakeInt"), nullptr);
    b->CallMethodOrCoroutine(MethodNamed(b, "TwoArgs"), qv::BoxOf<int32_t>(1).get());
    EXPECT_NE(console.Text().find("Failed to call function TakeInt of class Recorder"), std::string::npos);
    EXPECT_NE(console.Text().find("Calling function TakeInt with no parameters but the function requires 1."),
              std::string::npos);
    EXPECT_NE(console.Text().find("Calling function TwoArgs with 1 parameter but the function requires 2."),
              std::string::npos);
    // An int for a string parameter goes through managed reflection, which finds no method.
    b->CallMethodOrCoroutine(MethodNamed(b, "TakeString"), qv::BoxOf<int32_t>(4).get());
    EXPECT_NE(console.Text().find("MissingMethodException"), std::string::npos);
    EXPECT_EQ(CallsText(), "string:3 object");
    // Kinds the engine does not convert itself widen through reflection; narrowing is refused.
    Calls().clear();
    // Here short becomes int, int becomes long and byte becomes double, each without loss. The
    // long passed to TakeInt afterwards would narrow, so the record must stay as it is.
    b->CallMethodOrCoroutine(MethodNamed(b, "TakeInt"), qv::BoxOf<int16_t>(-7).get());
    b->CallMethodOrCoroutine(MethodNamed(b, "TakeLong"), qv::BoxOf<int32_t>(-9).get());
    b->CallMethodOrCoroutine(MethodNamed(b, "TakeDouble"), qv::BoxOf<uint8_t>(200).get());
    EXPECT_EQ(CallsText(), "int:-7 long:-9 double:200.000000");
    b->CallMethodOrCoroutine(MethodNamed(b, "TakeInt"), qv::BoxOf<int64_t>(1).get());
    EXPECT_EQ(CallsText(), "int:-7 long:-9 double:200.000000");
}

TEST_F(ScriptMessages, UserListMessagesReachScriptsThatImplementThem)
{
    GameBehaviour* recorder = MakeBehaviour(Recorder::s_Type);
    GameBehaviour* other = MakeBehaviour(UpdateOnly::s_Type);
    // Both behaviours are made users although UpdateOnly implements neither message, so sending
    // must pass over it without a call or an error.
    UserList users(&recorder->GetGameObject());
    UserListNode recorderNode(recorder);
    UserListNode otherNode(other);
    users.AddUser(recorderNode);
    users.AddUser(otherNode);
    Calls().clear();
    MessageData paused = MessageData::FromBool(true);
    // Answers from the methods of the script's class: Recorder has OnApplicationPause, UpdateOnly
    // does not.
    EXPECT_TRUE(GameBehaviour::CanHandleMessage(recorder, kOnApplicationPause.messageID, paused));
    EXPECT_FALSE(GameBehaviour::CanHandleMessage(other, kOnApplicationPause.messageID, paused));
    users.SendMessage(kOnApplicationPause, paused);
    MessageData none;
    users.SendMessage(kOnBecameVisible, none);
    EXPECT_EQ(CallsText(), "paused visible");
    // A disabled script still gets messages that are not marked for enabled receivers only.
    recorder->SetEnabled(false);
    Calls().clear();
    MessageData resumed = MessageData::FromBool(false);
    users.SendMessage(kOnApplicationPause, resumed);
    EXPECT_EQ(CallsText(), "resumed");
}

// Ignores the name and its length, so lookups made with it share one hash and can be told apart
// only by comparing the names themselves.
uint32_t CollidingHash(const char*, size_t)
{
    return 42;
}

TEST_F(ScriptMessages, MethodCacheComparesNamesWhenHashesCollideAndCachesMisses)
{
    GameBehaviour* b = MakeBehaviour(Recorder::s_Type);
    SetMethodLookupHashForTests(&CollidingHash);
    ScriptingMethodPtr a = FindMethodCached(b->GetClass(), "TakeInt");
    ScriptingMethodPtr f = FindMethodCached(b->GetClass(), "TakeFloat");
    EXPECT_STREQ(ScriptingMethodGetName(a), "TakeInt");
    EXPECT_STREQ(ScriptingMethodGetName(f), "TakeFloat");
    EXPECT_EQ(FindMethodCached(b->GetClass(), "TakeInt"), a);
    // Taken after the successful lookups. Of the two lookups of the missing name only the first
    // searches the class; the second is answered from the remembered miss, so the count rises by
    // exactly one.
    const uint64_t searches = GetMethodLookupCacheSearchCount();
    EXPECT_TRUE(FindMethodCached(b->GetClass(), "Missing").IsNull());
    EXPECT_TRUE(FindMethodCached(b->GetClass(), "Missing").IsNull());
    EXPECT_EQ(GetMethodLookupCacheSearchCount(), searches + 1);
    SetMethodLookupHashForTests(nullptr);
    // Growth keeps every entry findable.
    char name[32];
    for (int i = 0; i < 200; ++i)
    {
        // The 200 names are not found, but misses take up entries too, so this is enough to make
        // the table grow.
        snprintf(name, sizeof name, "Absent%d", i);
        FindMethodCached(b->GetClass(), name);
    }
    EXPECT_GE(GetMethodLookupCacheBucketCount(), 512u);
    EXPECT_STREQ(ScriptingMethodGetName(FindMethodCached(b->GetClass(), "TakeFloat")), "TakeFloat");
    // The cache is shared beyond this test, so the entries made here, some of them under the fixed
    // hash, are dropped.
    ClearMethodLookupCache();
}

// A receiver that destroys its own behaviour and then throws: the exception is reported without
// touching the destroyed behaviour, and the walk goes on to the next receiver.
TEST_F(ScriptMessages, ReceiverThatDestroysItselfAndThrowsIsReportedSafely)
{
    // The two ways of sending, by method name and as an engine message, are run through the same
    // scene and must behave alike.
    for (const bool engineMessage : {false, true})
    {
        SCOPED_TRACE(engineMessage ? "engine message" : "SendMessage");
        GameBehaviour* first = MakeBehaviour(UpdateActor::s_Type);
        GameObject& go = first->GetGameObject();
        auto* second = static_cast<GameBehaviour*>(
            AddComponent(go, TypeOf<GameBehaviour>(), const_cast<qv::TypeInfo*>(&UpdateActor::s_Type), nullptr));
        ASSERT_NE(second, nullptr);
        InstanceOf<UpdateActor>(first)->tag = 1;
        InstanceOf<UpdateActor>(second)->tag = 2;
        std::vector<int32_t> reached;
        g_OnActorMessage = [&](UpdateActor* a)
        {
            // The tag is recorded and compared before the destruction; after it, the script is not
            // read again and the hook only throws.
            reached.push_back(a->tag);
            if (a->tag != 1)
                return;
            DestroyObjectChecked(NativeOf(a), false);
            qv::ThrowInvalidOperation("receiver failed");
        };
        ConsoleCapture console;
        if (engineMessage)
        {
            MessageData none;
            go.SendMessage(kOnBecameVisible, none);
        }
        else
            EXPECT_TRUE(SendMessageToGameObject(go, "Act", nullptr));
        EXPECT_EQ(console.Count("receiver failed"), 1u) << console.Text();
        EXPECT_EQ(reached, (std::vector<int32_t>{1, 2}));
        // What remains is the transform and the second actor: the first went during its own
        // message.
        EXPECT_EQ(go.GetComponentCount(), 2u);
        g_OnActorMessage = nullptr;
    }
}

// Several receivers on one game object: one that destroys its own component, or an earlier or a
// later one, leaves every receiver that was there at the start and is still alive reached once.
TEST_F(ScriptMessages, SendMessageReachesEveryLiveReceiverWhenOneDestroysComponents)
{
    // Four receivers carry the tags 1 to 4. If 3 destroys 1 and itself, 1 and 2 have been reached
    // already and 4 must still follow, giving 1, 2, 3, 4. If 2 destroys 3, the dead one is left
    // out and the result is 1, 2, 4.
    struct Case
    {
        const char* name;
        int32_t destroyer;
        std::vector<int32_t> destroyed; // tags destroyed by the destroyer
        std::vector<int32_t> expected;
    } cases[] = {
        {"itself", 2, {2}, {1, 2, 3, 4}},
        {"itself first", 1, {1}, {1, 2, 3, 4}},
        {"an earlier one and itself", 3, {1, 3}, {1, 2, 3, 4}},
        {"a later one", 2, {3}, {1, 2, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameBehaviour* first = MakeBehaviour(UpdateActor::s_Type);
        GameObject& go = first->GetGameObject();
        std::vector<GameBehaviour*> receivers{first};
        for (int i = 0; i < 3; ++i)
            receivers.push_back(static_cast<GameBehaviour*>(
                AddComponent(go, TypeOf<GameBehaviour>(), const_cast<qv::TypeInfo*>(&UpdateActor::s_Type), nullptr)));
        // Tags start at one, so the hook turns a tag back into an index by subtracting one.
        for (size_t i = 0; i < receivers.size(); ++i)
            InstanceOf<UpdateActor>(receivers[i])->tag = int32_t(i + 1);
        std::vector<int32_t> reached;
        g_OnActorMessage = [&](UpdateActor* a)
        {
            reached.push_back(a->tag);
            if (a->tag == c.destroyer)
                for (int32_t tag : c.destroyed)
                    DestroyObjectChecked(receivers[size_t(tag - 1)], false);
        };
        EXPECT_TRUE(SendMessageToGameObject(go, "Act", nullptr));
        EXPECT_EQ(reached, c.expected);
        // The hook refers to the list of this round and to the current case, so it is removed
        // before they go out of scope.
        g_OnActorMessage = nullptr;
    }
}

// A receiver of an engine message that destroys its own game object ends the walk: the later
// receivers are gone with it and the torn-down game object is read no more (ASan checks that).
TEST_F(ScriptMessages, EngineMessageReceiverThatDestroysItsGameObjectEndsTheWalk)
{
    struct Case
    {
        const char* name;
        void (*send)(GameObject& go, GameObject& parent);
    } cases[] = {
        {"to every game object",
         [](GameObject&, GameObject&)
         {
             MessageData paused = MessageData::FromBool(true);
             SendMessageToEveryone(kOnApplicationPause, paused);
         }},
        {"parent changed",
         [](GameObject& go, GameObject& parent) { go.QueryTransform()->SetParent(parent.QueryTransform()); }},
        {"to one game object",
         [](GameObject& go, GameObject&)
         {
             MessageData none;
             go.SendMessage(kOnBecameVisible, none);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameBehaviour* first = MakeBehaviour(UpdateActor::s_Type);
        GameObject& go = first->GetGameObject();
        // The ID outlives the game object. It lets the hook recognise its own scene and the last
        // check ask whether the object is gone.
        const int32_t goID = go.GetInstanceID();
        for (int i = 0; i < 2; ++i)
            AddComponent(go, TypeOf<GameBehaviour>(), const_cast<qv::TypeInfo*>(&UpdateActor::s_Type), nullptr);
        // Only the reparenting case uses it, but it is made for each case and destroyed by the
        // test at the end of the round.
        GameObject& parent = CreateGameObject("parent", {"Transform"});
        int32_t reached = 0;
        g_OnActorMessage = [&](UpdateActor* a)
        {
            // A message to every game object can also reach actors elsewhere, which must not be
            // destroyed or counted, hence the comparison by ID. An actor without a game object is
            // passed over too.
            GameObject* owner = NativeOf(a)->GetGameObjectPtr();
            if (owner == nullptr || owner->GetInstanceID() != goID)
                return;
            ++reached;
            DestroyObjectChecked(owner, false);
        };
        c.send(go, parent);
        // Three actors sit on the game object, but the first one reached takes it down, so the
        // count stays at 1.
        EXPECT_EQ(reached, 1);
        EXPECT_EQ(InstanceIDToObjectNoLoad(goID), nullptr);
        g_OnActorMessage = nullptr;
        DestroyObjectChecked(&parent, false);
    }
}

// ---- coroutines ----------------------------------------------------------------------------

ScriptingObjectPtr StartByName(GameBehaviour* b, const char* name, ScriptingObjectPtr arg = nullptr)
{
    // Returns the managed coroutine, or null if the method ran to its end during this call. The
    // argument stays null for methods without parameters.
    return b->StartCoroutineByName(name, arg);
}

TEST_F(ScriptCoroutines, YieldNullResumesOncePerFrameAndNeverYieldingFinishesInTheStartCall)
{
    GameBehaviour* b = MakeBehaviour(Runner::s_Type);
    // The first step runs inside the start call and records "frame0". With an argument of 2 the
    // coroutine yields twice, so the second frame brings "frames done" and empties the list.
    EXPECT_NE(StartByName(b, "Frames", qv::BoxOf<int32_t>(2).get()), nullptr);
    EXPECT_EQ(CallsText(), "frame0");
    RunFrame();
    EXPECT_EQ(CallsText(), "frame0 frame1");
    RunFrame();
    EXPECT_EQ(CallsText(), "frame0 frame1 frames done");
    EXPECT_EQ(b->GetCoroutineCount(), 0u);
    EXPECT_EQ(StartByName(b, "Immediate"), nullptr);
    EXPECT_EQ(b->GetCoroutineCount(), 0u);
}

TEST_F(ScriptCoroutines, WaitsForSecondsFixedUpdatesAndEndOfFrame)
{
    GameBehaviour* b = MakeBehaviour(Runner::s_Type);
    StartByName(b, "Seconds", qv::BoxOf<float>(0.5f).get());
    StartByName(b, "Fixed");
    StartByName(b, "EndOfFrame");
    // The first steps have run for the three coroutines, but only Seconds records something before
    // it yields.
    EXPECT_EQ(CallsText(), "before wait");
    // The clock adds up to 0.1, 0.2 and 0.6 seconds over the three frames, so the wait of 0.5 ends
    // only in the last. Within the first frame the fixed steps come before the end of the frame,
    // which fixes the order of the two texts.
    RunFrame(0.1);
    EXPECT_EQ(CallsText(), "before wait after fixed after end of frame");
    RunFrame(0.1);
    EXPECT_EQ(CallsText(), "before wait after fixed after end of frame");
    RunFrame(0.4);
    EXPECT_EQ(CallsText(), "before wait after fixed after end of frame after wait");
    ConsoleCapture console;
    StartByName(b, "Seconds", qv::BoxOf<float>(std::numeric_limits<float>::quiet_NaN()).get());
    EXPECT_NE(console.Text().find("float.NaN has been passed into WaitForSeconds"), std::string::npos);
    // Clears whatever the start with NaN has left on the behaviour.
    b->StopAllCoroutines();
}

TEST_F(ScriptCoroutines, NestedCoroutinesResumeTheOuterAndAFailedNestedStartEndsIt)
{
    GameBehaviour* b = MakeBehaviour(Runner::s_Type);
    StartByName(b, "Outer");
    // Starting the nested coroutine runs its first step within the outer one's step, so both texts
    // appear before a frame has passed and both coroutines are listed.
    EXPECT_EQ(CallsText(), "outer 1 inner 1");
    EXPECT_EQ(b->GetCoroutineCount(), 2u);
    RunFrame();
    // A single frame is enough: the inner one resumes, ends, and its end resumes the outer one at
    // once instead of a frame later.
    EXPECT_EQ(CallsText(), "outer 1 inner 1 inner 2 outer 2");
    EXPECT_EQ(b->GetCoroutineCount(), 0u);
    Calls().clear();
    ConsoleCapture console;
    StartByName(b, "OuterOfFailing");
    // Gives the outer coroutine a chance to resume. It must not, because the nested one it would
    // wait for failed in its first step.
    RunFrame();
    EXPECT_EQ(CallsText(), "outer of failing throwing");
    EXPECT_NE(console.Text().find("InvalidOperationException"), std::string::npos);
    // Both ended: the list is empty (the records go with their managed objects, see TearDown).
    EXPECT_EQ(b->GetCoroutineCount(), 0u);
}

// The nested coroutine's first step ends its owner's coroutines (or the owner itself): the outer
// one, which has not started waiting yet, ends quietly and never resumes. Stopping only the outer
// one leaves the nested one running on its own.
TEST_F(ScriptCoroutines, NestedFirstStepThatStopsTheOwnerEndsTheOuterCoroutine)
{
    // The last member is the whole record after two more frames, including the two texts from the
    // start call. Where it equals "outer inner", neither coroutine resumed.
    struct Case
    {
        const char* name;
        void (*act)(GameBehaviour& owner);
        bool ownerSurvives;
        const char* later;
    } cases[] = {
        {"StopAllCoroutines", [](GameBehaviour& b) { b.StopAllCoroutines(); }, true, "outer inner"},
        {"StopCoroutine of the outer", [](GameBehaviour& b) { b.StopCoroutineByName("OuterOfActing"); }, true,
         "outer inner inner resumed"},
        {"deactivate", [](GameBehaviour& b) { b.GetGameObject().Deactivate(0); }, true, "outer inner"},
        {"destroy the behaviour", [](GameBehaviour& b) { DestroyObjectChecked(&b, false); }, false, "outer inner"},
        {"destroy the game object", [](GameBehaviour& b) { DestroyObjectChecked(&b.GetGameObject(), false); }, false,
         "outer inner"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameBehaviour* b = MakeBehaviour(Runner::s_Type);
        const int32_t id = b->GetInstanceID();
        Calls().clear();
        g_OnInnerStep = [&](Runner* runner) { c.act(*NativeOf(runner)); };
        StartByName(b, "OuterOfActing");
        // Only the nested first step needs the hook, and that has run by now, so it is removed
        // before the frames.
        g_OnInnerStep = nullptr;
        EXPECT_EQ(CallsText(), "outer inner");
        ASSERT_EQ(InstanceIDToObjectNoLoad(id) != nullptr, c.ownerSurvives);
        RunFrame();
        RunFrame();
        EXPECT_EQ(CallsText(), c.later);
        // In the two destroying cases b points to a dead object, so it is read only where the
        // owner was expected, and asserted, to survive.
        if (c.ownerSurvives)
        {
            EXPECT_EQ(b->GetCoroutineCount(), 0u);
        }
    }
}

// An operation that completes when the test says so: setting the flag alone resumes nothing, the
// test also has to invoke the callback.
struct TestOperation : AsyncOperation
{
    bool done = false;
    bool IsDone() override { return done; }
    float GetProgress() override { return done ? 1.0f : 0.0f; }
};

TEST_F(ScriptCoroutines, AsynchronousOperationResumesTheCoroutineWhenItCompletes)
{
    GameBehaviour* b = MakeBehaviour(Runner::s_Type);
    auto* op = new TestOperation();
    // The native pointer travels as a boxed integer, since that is the parameter type of the
    // coroutine method.
    StartByName(b, "WaitOperation", qv::BoxOf<intptr_t>(reinterpret_cast<intptr_t>(op)).get());
    EXPECT_TRUE(op->HasCoroutineCallback());
    // One reference belongs to the test and one to the waiting coroutine. The second is given back
    // when the coroutine is resumed, leaving 1.
    EXPECT_EQ(op->GetRefCount(), 2);
    // A frame must not resume the coroutine: it waits for the callback and the operation is not
    // done.
    RunFrame();
    EXPECT_EQ(CallsText(), "");
    op->done = true;
    op->InvokeCoroutine();
    EXPECT_EQ(CallsText(), "operation done");
    EXPECT_EQ(op->GetRefCount(), 1);
    // Gives up the test's own and last reference, so the operation must not be used after this.
    op->Release();
}

TEST_F(ScriptCoroutines, ManagedApiStartsWaitsStopsAndInvokesThroughTheInternalCalls)
{
    GameBehaviour* b = MakeBehaviour(Runner::s_Type);
    Runner* runner = InstanceOf<Runner>(b);
    qv::Ref<TarvoEngine::Coroutine> frames = runner->StartCoroutine(runner->Frames(3));
    ASSERT_FALSE(frames.IsNull());
    // Another coroutine waits for the first one and resumes when it ends.
    runner->StartCoroutine(runner->WaitFor(frames));
    EXPECT_EQ(CallsText(), "frame0 waiting");
    RunFrame();
    RunFrame();
    RunFrame();
    // Frames(3) records "frame0" when started, then one text in each of three frames. Its end
    // resumes the waiting coroutine in the same frame, so "waited" follows "frames done" directly.
    EXPECT_EQ(CallsText(), "frame0 waiting frame1 frame2 frames done waited");
    EXPECT_TRUE(runner->StartCoroutine(QV_STR(u"Immediate")).IsNull());

    runner->StartCoroutine(QV_STR(u"Frames"), qv::BoxOf<int32_t>(5));
    qv::Ref<TarvoEngine::Coroutine> seconds = runner->StartCoroutine(runner->Seconds(10.0f));
    EXPECT_EQ(b->GetCoroutineCount(), 2u);
    // One is stopped through its managed coroutine and the other by the name it was started with,
    // so both overloads reach the native list.
    runner->StopCoroutine(seconds);
    runner->StopCoroutine(QV_STR(u"Frames"));
    EXPECT_EQ(b->GetCoroutineCount(), 0u);
    runner->StartCoroutine(runner->Frames(5));
    runner->StopAllCoroutines();
    EXPECT_EQ(b->GetCoroutineCount(), 0u);

    EXPECT_TRUE(runner->get_useGUILayout());
    runner->set_useGUILayout(false);
    // Set through the managed property and read from the native behaviour, which shows that the
    // two sides share one flag.
    EXPECT_FALSE(b->GetUseGUILayout());

    runner->InvokeRepeating(QV_STR(u"Tick"), 0.0f, 0.05f);
    EXPECT_TRUE(runner->IsInvoking(QV_STR(u"Tick")));
    EXPECT_TRUE(runner->IsInvoking());
    for (int i = 0; i < 4; ++i)
        RunFrame(0.05);
    // Four frames of 0.05 seconds cover four periods; the bound of 3 leaves room for one call that
    // falls outside them.
    EXPECT_GE(runner->ticks, 3);
    runner->CancelInvoke();
    EXPECT_FALSE(runner->IsInvoking());
    const int32_t ticks = runner->ticks;
    // Half a second is ten periods of the cancelled call, so a timer still running would show.
    RunFrame(0.5);
    EXPECT_EQ(runner->ticks, ticks);

    // A managed object without its native behaviour raises instead of reaching freed memory.
    qv::Ref<Runner> orphan = qv::New<Runner>();
    // The instance was made by managed construction alone, so there is no native behaviour behind
    // it and the call raises a null reference exception that Catch hands back.
    System::Exception* thrown = qv::Catch([&] { orphan->StopAllCoroutines(); }).get();
    ASSERT_NE(thrown, nullptr);
    EXPECT_STREQ(thrown->GetClass()->name, "NullReferenceException");
}

TEST_F(ScriptCoroutines, RecordsHeldByManagedCoroutinesAreFreedByTheirFinalizersOnly)
{
    GameBehaviour* b = MakeBehaviour(Runner::s_Type);
    Runner* runner = InstanceOf<Runner>(b);
    // A baseline, because records of earlier coroutines may still be waiting for their finalizers.
    const size_t before = GetLiveCoroutineRecordCount();
    // The returned managed coroutines are dropped at once, which makes them collectable, yet the
    // records they name have to stay until finalization.
    for (int i = 0; i < 50; ++i)
        runner->StartCoroutine(runner->YieldNullOnce());
    EXPECT_EQ(GetLiveCoroutineRecordCount(), before + 50);
    RunFrame();
    EXPECT_EQ(b->GetCoroutineCount(), 0u);
    // Finished, but each record stays until the managed Coroutine that names it is finalized.
    EXPECT_EQ(GetLiveCoroutineRecordCount(), before + 50);
    // The collector scans the stack conservatively: a stray slot may keep one alive until later
    // (the fixture's tear-down checks that every record is gone).
    CollectCoroutineRecords();
    EXPECT_LE(GetLiveCoroutineRecordCount(), before + 2);
}

TEST_F(ScriptCoroutines, StopByNameEnumeratorRecordAndAll)
{
    GameBehaviour* b = MakeBehaviour(Runner::s_Type);
    StartByName(b, "Frames", qv::BoxOf<int32_t>(5).get());
    StartByName(b, "Frames", qv::BoxOf<int32_t>(5).get());
    ScriptingObjectPtr managed = StartByName(b, "Seconds", qv::BoxOf<float>(10.0f).get());
    EXPECT_EQ(b->GetCoroutineCount(), 3u);
    // Ends both coroutines started under this name, not just the first, so the count falls from 3
    // to 1.
    b->StopCoroutineByName("Frames");
    EXPECT_EQ(b->GetCoroutineCount(), 1u);
    // Reads the address of the native record out of the managed coroutine, where it sits as a
    // pointer-sized integer at byte 16. The line depends on that layout and has to follow if it
    // changes.
    b->StopCoroutineByRecord(
        reinterpret_cast<Coroutine*>(*reinterpret_cast<intptr_t*>(reinterpret_cast<char*>(managed) + 16)));
    EXPECT_EQ(b->GetCoroutineCount(), 0u);

    qv::Ref<System::Collections::IEnumerator> e = InstanceOf<Runner>(b)->Frames(5);
    // The native calls take a plain managed object, so the interface reference is cast to it. The
    // same pointer is used to start and to stop, because the enumerator's identity is what finds
    // the coroutine.
    ScriptingObjectPtr eo = dynamic_cast<System::Object*>(e.get());
    b->StartCoroutineManaged(eo);
    EXPECT_EQ(b->GetCoroutineCount(), 1u);
    b->StopCoroutineByEnumerator(eo);
    EXPECT_EQ(b->GetCoroutineCount(), 0u);

    StartByName(b, "Outer");
    StartByName(b, "Frames", qv::BoxOf<int32_t>(5).get());
    // Ends three coroutines at once: the outer one, the one nested in it and Frames. The frame
    // that follows must then record nothing.
    b->GetGameObject().Deactivate(0);
    EXPECT_EQ(b->GetCoroutineCount(), 0u);
    Calls().clear();
    RunFrame();
    EXPECT_EQ(CallsText(), "");
    // The record stays while managed code holds it; its finalizer frees it.
    managed = nullptr;
}
} // namespace
