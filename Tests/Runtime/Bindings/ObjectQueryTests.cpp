/*
 * Checks how script objects are found and messaged through both the native functions and their
 * managed forms. The tests build small trees of game objects carrying test scripts, then compare
 * wrappers, or the text that receivers leave in a shared call record, with lists written in the
 * exact expected order. That record keeps growing until it is cleared, so a test that sends
 * several messages empties it between them. Some receivers destroy their own game object during
 * delivery, after which the raw pointers into that tree must not be used. The last test repeats
 * messages and component searches on a very deep chain.
 */
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Scripting/ComponentSearch.h"
#include "Runtime/Scripting/ObjectQueries.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace QueryTest;

namespace
{
// Copies the references into a vector so that == and std::find work on them; equal vectors mean
// the same wrappers in the same order.
std::vector<ScriptingObjectPtr> ArrayElements(ScriptingArrayPtr a)
{
    std::vector<ScriptingObjectPtr> out;
    for (int32_t i = 0; i < GetScriptingArrayLength(a); ++i)
        out.push_back(GetScriptingArrayElementRef(a, i));
    return out;
}

// A message argument travels as an object, so the number has to be boxed. It comes back in the
// call record after the colon: BoxInt(1) sent to a Mover reads "Mover:1".
ScriptingObjectPtr BoxInt(int32_t v)
{
    return ScriptingValueBox(GetCommonScriptingClasses().int32, &v);
}
} // namespace

using ObjectQueries = QueryFixture;

TEST_F(ObjectQueries, NativeClassOfManagedClasses)
{
    struct Case
    {
        const qv::TypeInfo* klass;
        const TypeRecord* expected;
    };
    const Case cases[] = {
        {&Mover::s_Type, ::TypeOf<GameBehaviour>()},     // scripts
        {&FastMover::s_Type, ::TypeOf<GameBehaviour>()}, // through their bases
        {&Settings::s_Type, ::TypeOf<GameBehaviour>()},  // scriptable objects
        {&TarvoEngine::ScriptableObject::s_Type, ::TypeOf<GameBehaviour>()},
        {&EngineTransform::s_Type, ::TypeOf<Transform>()}, // engine classes: their own
        {&TarvoEngine::GameObject::s_Type, ::TypeOf<GameObject>()},
        {&TarvoEngine::Object::s_Type, ::TypeOf<Object>()},
        {&System::String::s_Type, nullptr}, // not an engine object
        {&IHittable::s_Type, nullptr},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.klass->name);
        EXPECT_EQ(FindNativeTypeForScriptingClass(k.klass), k.expected);
    }
    // Null is checked outside the table because the loop reads klass->name for its trace.
    EXPECT_EQ(FindNativeTypeForScriptingClass(nullptr), nullptr);
}

TEST_F(ObjectQueries, FindObjectsOfTypeModesFilterAssetsHiddenAndInactiveObjects)
{
    GameObject* active = Make("active");
    GameObject* inactive = Make("inactive", false);
    GameBehaviour* seen = AddScript(active, Mover::s_Type);
    GameBehaviour* onInactive = AddScript(inactive, FastMover::s_Type);
    GameObject* hiddenGo = Make("hidden");
    GameBehaviour* hidden = AddScript(hiddenGo, Mover::s_Type);
    // The flag goes on the behaviour, not on its game object, and leaves it out of every mode but
    // kFindObjectsAll.
    hidden->SetHideFlags(4);
    GameObject* assetGo = Make("asset");
    GameBehaviour* asset = AddScript(assetGo, Mover::s_Type);
    // Being persistent is what makes this behaviour count as an asset, although its game object is
    // made like the others.
    asset->SetIsPersistent(true);
    AddScript(active, Target::s_Type); // another script class: never found

    // Turns the wrappers back into native pointers for comparison. The cast holds because the
    // search is for Mover, so each result is a script behaviour. The result is not sorted here,
    // which leaves the finder's own order to be tested.
    auto found = [&](int32_t mode)
    {
        std::vector<ScriptingObjectPtr> all = ArrayElements(FindAllObjectsOfType(TypeOf(Mover::s_Type), mode));
        std::vector<GameBehaviour*> natives;
        for (ScriptingObjectPtr w : all)
            natives.push_back(static_cast<GameBehaviour*>(GetCachedNativePointer(w)));
        return natives;
    };
    // In instance-ID order.
    auto byID = [](std::vector<GameBehaviour*> v)
    {
        std::sort(v.begin(), v.end(),
                  [](GameBehaviour* x, GameBehaviour* y) { return x->GetInstanceID() < y->GetInstanceID(); });
        return v;
    };
    // The modes widen step by step: the scene mode gives only the active, visible, non-persistent
    // script; the next adds the inactive one and the asset; the last adds the hidden one too.
    // FastMover counts throughout as a kind of Mover.
    EXPECT_EQ(found(kFindSceneObjects), byID({seen}));
    EXPECT_EQ(found(kFindObjectsIncludingAssets), byID({seen, onInactive, asset}));
    EXPECT_EQ(found(kFindObjectsAll), byID({seen, onInactive, hidden, asset}));
    asset->SetIsPersistent(false);

    // The array's class is the requested class's array; the managed forms use the scene mode.
    ScriptingArrayPtr array = FindAllObjectsOfType(TypeOf(Mover::s_Type), kFindSceneObjects);
    EXPECT_EQ(GetScriptingObjectClass(reinterpret_cast<ScriptingObjectPtr>(array)),
              ScriptingArrayClassGet(&Mover::s_Type, 1));
    qv::Ref<qv::Array<qv::Ref<Mover>>> movers = TarvoEngine::Object::FindObjectsOfType<Mover>();
    ASSERT_FALSE(movers.IsNull());
    EXPECT_EQ(movers->Length(), 2); // the former asset is a scene object now
    qv::Ref<System::Array> games =
        TarvoEngine::Object::FindObjectsOfType(qv::GetTypeObject(&TarvoEngine::GameObject::s_Type));
    // The other game objects made above are in this array as well, since the hide flag and the
    // persistent flag were set on behaviours. So the test looks for single wrappers instead of
    // comparing the whole list.
    const std::vector<ScriptingObjectPtr> gameObjects = ArrayElements(games.get());
    EXPECT_NE(std::find(gameObjects.begin(), gameObjects.end(), GetOrCreateScriptingWrapper(active)),
              gameObjects.end());
    EXPECT_EQ(std::find(gameObjects.begin(), gameObjects.end(), GetOrCreateScriptingWrapper(inactive)),
              gameObjects.end());
}

TEST_F(ObjectQueries, FindObjectsOfTypeRefusesTypesOutsideTheEngine)
{
    ConsoleCapture console;
    // A refused type answers null, not an empty array, and logs an error. Both calls come before
    // the log is read, so one text must hold both messages.
    EXPECT_EQ(FindAllObjectsOfType(nullptr, kFindObjectsAll), nullptr);
    EXPECT_EQ(FindAllObjectsOfType(TypeOf(System::String::s_Type), kFindObjectsAll), nullptr);
    const std::string log = console.Text();
    EXPECT_NE(log.find("FindAllObjectsOfType: Invalid Type"), std::string::npos);
    EXPECT_NE(log.find("FindAllObjectsOfType: The type has to be derived from TarvoEngine.Object. Type is String."),
              std::string::npos);
}

// Fixture with one tree shared by the message tests. Root holds two scripts, added Mover first,
// and that order shows in the expected texts.
class Messages : public QueryFixture
{
  protected:
    // root: Mover, Target; child (active): FastMover; its child (active): Mover; second child
    // (inactive): Mover.
    void SetUp() override
    {
        QueryFixture::SetUp();
        root = Make("root");
        child = Make("child", true, root);
        grandchild = Make("grandchild", true, child);
        sleeper = Make("sleeper", false, root);
        AddScript(root, Mover::s_Type);
        AddScript(root, Target::s_Type);
        AddScript(child, FastMover::s_Type);
        AddScript(grandchild, Mover::s_Type);
        AddScript(sleeper, Mover::s_Type);
    }
    // Raw pointers that nothing updates when an object dies; a test that destroys part of the tree
    // has to stop using them.
    GameObject *root = nullptr, *child = nullptr, *grandchild = nullptr, *sleeper = nullptr;
};

TEST_F(Messages, SendUpwardsAndBroadcastReachTheirReceiversInOrder)
{
    EXPECT_TRUE(SendMessageToGameObject(*root, "Ping", BoxInt(1)));
    EXPECT_EQ(CallsText(), "Mover:1 Target:1");
    Calls().clear();
    EXPECT_TRUE(SendMessageUpwards(*grandchild, "Ping", BoxInt(2)));
    // From the bottom up: the grandchild's Mover, the child's FastMover, then the root's Mover and
    // Target in the order they were added.
    EXPECT_EQ(CallsText(), "Mover:2 FastMover:2 Mover:2 Target:2");
    Calls().clear();
    EXPECT_TRUE(BroadcastMessage(*root, "Ping", BoxInt(3)));
    EXPECT_EQ(CallsText(), "Mover:3 Target:3 FastMover:3 Mover:3"); // the inactive child receives nothing
    Calls().clear();

    // Inactive objects and missing methods: nothing is called and, whatever the options, nothing is
    // reported.
    ConsoleCapture console;
    // The sleeper's Mover does have Ping, as the root's Mover shows above, so the false comes from
    // the object being inactive.
    EXPECT_FALSE(SendMessageToGameObject(*sleeper, "Ping", BoxInt(4)));
    EXPECT_FALSE(BroadcastMessage(*root, "NoSuchMethod", nullptr));
    qv::Ref<TarvoEngine::GameObject> go = qv::AsObject<TarvoEngine::GameObject>(GetOrCreateScriptingWrapper(root));
    go->SendMessage(QV_STR(u"NoSuchMethod"), TarvoEngine::SendMessageOptions::RequireReceiver);
    go->SendMessage(QV_STR(u"NoSuchMethod"), TarvoEngine::SendMessageOptions::DontRequireReceiver);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(console.Text(), "");

    // The managed forms.
    go->BroadcastMessage(QV_STR(u"Ping"), BoxInt(5));
    EXPECT_EQ(CallsText(), "Mover:5 Target:5 FastMover:5 Mover:5");
    Calls().clear();
    // Index 1 is the Mover from SetUp, the one script on this object. Sending from a component
    // starts at its game object, so the result matches the native call.
    qv::Ref<TarvoEngine::Component> leaf =
        qv::AsObject<TarvoEngine::Component>(GetOrCreateScriptingWrapper(&grandchild->GetComponentAtIndex(1)));
    leaf->SendMessageUpwards(QV_STR(u"Ping"), BoxInt(6));
    EXPECT_EQ(CallsText(), "Mover:6 FastMover:6 Mover:6 Target:6");
}

TEST_F(Messages, WarnsWhileSendingIsNotAllowedAndStillSends)
{
    ScopedDisallowedOperations disallowed(kDisallowSendMessage);
    ConsoleCapture console;
    EXPECT_TRUE(SendMessageToGameObject(*child, "Ping", BoxInt(7)));
    EXPECT_EQ(CallsText(), "FastMover:7");
    EXPECT_NE(console.Text().find("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate."),
              std::string::npos);
}

TEST_F(Messages, AReceiverThatDestroysItsGameObjectEndsTheDelivery)
{
    AddScript(child, Mover::s_Type); // would be called after the first receiver
    g_OnKill = [](GameBehaviour* self) { DestroyGameObjectTree(self->GetGameObjectPtr()); };
    // The ID has to be read now: after the send, child points to a destroyed object, and only a
    // lookup by ID can tell that it is gone.
    const int32_t childID = child->GetInstanceID();
    // Still true, because one receiver was called before the object went. The second Mover on the
    // child must not add another "kill".
    EXPECT_TRUE(SendMessageToGameObject(*child, "Kill", nullptr));
    EXPECT_EQ(CallsText(), "kill");
    EXPECT_EQ(InstanceIDToObjectNoLoad(childID), nullptr);
    // The grandchild went with its parent's tree, so both pointers are stale.
    child = grandchild = nullptr;

    // Broadcast from the root goes on with the children that still exist.
    Calls().clear();
    EXPECT_TRUE(BroadcastMessage(*root, "Kill", nullptr));
    // One call only: the root's Mover comes first and destroys the whole tree, the sleeper
    // included.
    EXPECT_EQ(CallsText(), "kill");
    root = nullptr;
}

TEST_F(Messages, UpwardsGoesOnAboveAReceiverThatDestroysItself)
{
    // Each receiver destroys its own subtree while the objects above it still exist. The walk
    // therefore has to carry on to the parent although the object it just served is gone.
    g_OnKill = [](GameBehaviour* self) { DestroyGameObjectTree(self->GetGameObjectPtr()); };
    EXPECT_TRUE(SendMessageUpwards(*grandchild, "Kill", nullptr));
    // The grandchild, then its parent (a FastMover is a Mover), then the root.
    EXPECT_EQ(CallsText(), "kill kill kill");
}

// Messages up and down and the component searches over a chain deeper than recursion survives.
TEST_F(ObjectQueries, MessagesAndComponentSearchesWalkVeryDeepHierarchies)
{
    GameObject* top = MakeGameObjectChain(kDeepHierarchy, true);
    // The chain is not built by Make, so its top is entered in the fixture's roots by hand.
    roots.push_back(top->GetInstanceID());
    GameObject* leaf = DeepestFirstDescendant(top);
    GameBehaviour* topMover = AddScript(top, Mover::s_Type);
    GameBehaviour* leafMover = AddScript(leaf, Mover::s_Type);
    EXPECT_TRUE(BroadcastMessage(*top, "Ping", BoxInt(1)));
    EXPECT_TRUE(SendMessageUpwards(*leaf, "Ping", BoxInt(2)));
    // Only the two ends carry a script, so two calls per send prove that the walk crossed the
    // whole chain.
    EXPECT_EQ(CallsText(), "Mover:1 Mover:1 Mover:2 Mover:2");

    for (const bool upward : {false, true})
    {
        SCOPED_TRACE(upward ? "in parents" : "in children");
        ComponentSearchRequest r;
        r.gameObject = upward ? leaf : top;
        r.systemType = TypeOf(Mover::s_Type);
        r.recursive = true;
        r.upward = upward ? 1 : 0;
        // Asks for an array as the result, which the cast to ScriptingArrayPtr below relies on.
        r.arrayOfRequestedType = true;
        std::vector<ScriptingObjectPtr> expected = {GetOrCreateScriptingWrapper(topMover),
                                                    GetOrCreateScriptingWrapper(leafMover)};
        // Results come in walking order: top then leaf going down, leaf then top going up.
        if (upward)
            std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(ArrayElements(reinterpret_cast<ScriptingArrayPtr>(GetComponentsImpl(r))), expected);
    }
}
