/*
 * Exercises game objects and their components through activation, messages, tags, layers, cloning
 * and destruction, and checks the exact order of the calls that components receive. Recording
 * components append entries of the form tag:event:detail to one shared event log, which tests
 * compare as a whole or by its last entry. Setup work writes to the same log, so a test clears it
 * just before the step it measures. Warnings and refusals are checked by counting console messages
 * while a capture object is in scope. Objects listed in the fixture are destroyed after the test,
 * so a test that destroys or reparents one must also take it off that list.
 */
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace
{
class GameObjectTest : public ::testing::Test
{
  protected:
    void SetUp() override { TestEventLog().clear(); }
    void TearDown() override
    {
        // Walks only the recorded objects. Children are expected to go with the tree of their
        // parent, so an entry that sits below another entry, or is already destroyed, must not be
        // left here.
        for (GameObject* go : roots)
            DestroyGameObjectTree(go);
    }
    GameObject* Root(const char* name, bool active)
    {
        roots.push_back(MakeGameObject(name, active));
        return roots.back();
    }
    // The new object is not added to roots: its parent's tree owns its cleanup. It is created
    // first and parented afterwards, so an object created active can lose its effective activity
    // when the parent is inactive.
    static GameObject* Child(GameObject* parent, const char* name, bool active)
    {
        GameObject* go = MakeGameObject(name, active);
        go->QueryTransform()->SetParent(parent->QueryTransform());
        return go;
    }
    // Top-level objects that TearDown still has to destroy.
    std::vector<GameObject*> roots;
};

// The callbacks below are lambdas without captures, so they reach the object they act on through
// this pointer. Set it before the callback can run.
GameObject* g_Target = nullptr;
} // namespace

TEST_F(GameObjectTest, ChildUnderInactiveParentIsInactiveUntilTheParentActivates)
{
    GameObject* parent = Root("parent", false);
    GameObject* child = Child(parent, "child", true);
    // The object's own flag stays true, while the effective state also depends on the ancestors.
    // Activating the parent alone is therefore enough to wake the child later.
    EXPECT_TRUE(child->IsSelfActive());
    EXPECT_FALSE(child->IsActive());
    AddComponent<RecordingComponent>(parent, "p");
    AddComponent<RecordingComponent>(child, "c");
    // Drops whatever was logged while the components were added, so that only the activation pass
    // is compared.
    TestEventLog().clear();

    parent->Activate();
    EXPECT_TRUE(parent->IsActive());
    EXPECT_TRUE(child->IsActive());
    // One awake queue for the whole pass: the child's component first within the bucket.
    const std::vector<std::string> expected = {"c:awake:8", "p:awake:8"};
    EXPECT_EQ(expected, TestEventLog());
}

TEST_F(GameObjectTest, DeactivationReachesTheDeepestDescendantsFirst)
{
    GameObject* root = Root("root", true);
    GameObject* mid = Child(root, "mid", true);
    GameObject* leaf = Child(mid, "leaf", true);
    AddComponent<RecordingComponent>(root, "root");
    AddComponent<RecordingComponent>(mid, "mid");
    AddComponent<RecordingComponent>(leaf, "leaf");
    TestEventLog().clear();

    // The argument comes back as the last field of the log entries: 0 here, whereas destroying a
    // component logs deactivate:1.
    root->Deactivate(0);
    const std::vector<std::string> expected = {"leaf:deactivate:0", "mid:deactivate:0", "root:deactivate:0"};
    EXPECT_EQ(expected, TestEventLog());
    EXPECT_FALSE(leaf->IsActive());
    // Deactivating the root leaves the leaf's own flag alone, so reactivating the root can bring
    // the whole branch back.
    EXPECT_TRUE(leaf->IsSelfActive());
    EXPECT_FALSE(root->IsInActiveList());
    EXPECT_FALSE(leaf->IsInActiveList());
}

TEST_F(GameObjectTest, ActivationFromDeactivateIsRefusedButFromAwakeItWorks)
{
    GameObject* go = Root("reentrant", true);
    auto* c = AddComponent<RecordingComponent>(go, "c");
    g_Target = go;
    // Runs in the middle of SetActive(false) on the same object, so the nested SetActive(true)
    // meets a pass that is still under way.
    c->onDeactivate = [](RecordingComponent*) { g_Target->SetActive(true); };
    {
        ConsoleCapture log;
        go->SetActive(false);
        EXPECT_EQ(1, log.Count("GameObject is already being activated or deactivated."));
    }
    EXPECT_FALSE(go->IsActive());
    EXPECT_FALSE(go->IsSelfActive()); // the refused call changed nothing

    // OnAfterLoad(8) runs after the pass: activating another object from there works.
    c->onDeactivate = nullptr;
    GameObject* other = Root("other", false);
    g_Target = other;
    c->onAwake = [](RecordingComponent*) { g_Target->SetActive(true); };
    {
        ConsoleCapture log;
        go->SetActive(true);
        EXPECT_EQ(0, log.Count("already being activated"));
    }
    EXPECT_TRUE(other->IsActive());
    // The onAwake callback is still installed and dereferences this pointer, so the component must
    // not be awakened again after this line.
    g_Target = nullptr;
}

TEST_F(GameObjectTest, BeingDestroyedRefusesActivationAndKeepsTheMaskEmpty)
{
    GameObject* go = Root("doomed", false);
    auto* c = AddComponent<RecordingComponent>(go, "c");
    // The transform can contribute this same bit to the union, so the game object's mask equals
    // the component's exactly. Another bit could leave the game object with one bit more than the
    // component.
    c->m_Mask = 1u << kOnTransformChanged.messageID;
    go->UpdateMessageMask();
    EXPECT_EQ(c->m_Mask, go->GetMessageMask());
    go->WillDestroyGameObject();
    TestEventLog().clear();
    // The component still asks for its message, yet the result is 0 because destruction has
    // already been announced.
    go->UpdateMessageMask();
    EXPECT_EQ(0u, go->GetMessageMask());
    EXPECT_TRUE(TestEventLog().empty()); // no OnMessageMaskChanged
    ConsoleCapture log;
    go->Activate();
    EXPECT_EQ(1, log.Count("GameObjects can not be made active when they are being destroyed."));
    EXPECT_FALSE(go->IsActive());
}

TEST_F(GameObjectTest, PersistentGameObjectsAreNeverActive)
{
    GameObject* prefab = Root("prefab", false);
    prefab->SetIsPersistent(true);
    // Own flag on plus an after-load call would normally make an object active. The persistent
    // flag has to be set before this, as it is what holds the object back.
    prefab->SetSelfActiveFromData(true);
    prefab->OnAfterLoad(3);
    EXPECT_FALSE(prefab->IsActive());
    // Hands TearDown an ordinary object again.
    prefab->SetIsPersistent(false);
}

TEST_F(GameObjectTest, SetLayerChecksTheRange)
{
    GameObject* go = Root("layers", true);
    AddComponent<RecordingComponent>(go, "c");
    TestEventLog().clear();
    // 31 is the highest layer accepted.
    go->SetLayer(31);
    EXPECT_EQ(31u, go->GetLayer());
    const std::vector<std::string> expected = {"c:layers"};
    EXPECT_EQ(expected, TestEventLog());
    ConsoleCapture log;
    go->SetLayer(32);
    EXPECT_EQ(1, log.Count("A game object can only be in one layer. The layer needs to be in the range [0...31]"));
    // A refused SetLayer keeps the previous value, 31. A bad value from data does not: it falls
    // back to layer 0, as checked below.
    EXPECT_EQ(31u, go->GetLayer());
    // A layer read from data is checked as well: it is later used as a shift count.
    ConsoleCapture fromData;
    go->SetLayerFromData(0xffffffffu);
    EXPECT_EQ(0u, go->GetLayer());
    EXPECT_EQ(1, fromData.Count("The layer needs to be in the range [0...31]"));
}

TEST_F(GameObjectTest, TagsMoveActiveObjectsBetweenLists)
{
    GameObject* active = Root("active", true);
    GameObject* inactive = Root("inactive", false);
    EXPECT_TRUE(active->IsInActiveList());
    EXPECT_FALSE(active->IsInTaggedList());
    // A non-zero tag puts an active object in the tagged list, and tag 0 brings it back to the
    // plain active list.
    active->SetTag(5);
    EXPECT_TRUE(active->IsInTaggedList());
    active->SetTag(0);
    EXPECT_TRUE(active->IsInActiveList());
    EXPECT_FALSE(active->IsInTaggedList());
    // An inactive object stores the tag but does not enter the active list through it.
    inactive->SetTag(5);
    EXPECT_FALSE(inactive->IsInActiveList());
    EXPECT_EQ(5, inactive->GetTag());
}

TEST_F(GameObjectTest, RemovingAComponentTellsTheOthersOnly)
{
    GameObject* go = Root("host", true);
    AddComponent<RecordingComponent>(go, "a");
    auto* b = AddComponent<RecordingComponent>(go, "b");
    AddComponent<RecordingComponent>(go, "c");
    TestEventLog().clear();
    // The cast would turn a negative index into a huge one, so b must still be attached when its
    // index is looked up.
    go->RemoveComponentAtIndex(static_cast<size_t>(go->GetComponentIndex(b)));
    const std::vector<std::string> expected = {"a:removed:b", "c:removed:b"};
    EXPECT_EQ(expected, TestEventLog());
    EXPECT_EQ(nullptr, b->GetGameObjectPtr());
    EXPECT_STREQ("RecordingComponent", b->GetName()); // detached: the class name
    // Removal only detaches the component. It is no longer reachable from the game object that
    // TearDown destroys, so the test has to destroy it itself.
    DestroySingleObject(b);
}

TEST_F(GameObjectTest, AddedComponentsAreFinalised)
{
    GameObject* go = Root("host", true);
    // Set before the component is added, because the test checks that adding passes the flags on:
    // 3 on the object gives 3 on the component.
    go->SetHideFlags(3);
    auto* a = AddComponent<RecordingComponent>(go, "a");
    EXPECT_EQ(go, a->GetGameObjectPtr());
    EXPECT_EQ(3u, a->GetHideFlags());
    EXPECT_STREQ("host", a->GetName());
    // An attached component reads and writes the name of its game object, so renaming through it
    // renames the host.
    a->SetName("renamed");
    EXPECT_STREQ("renamed", go->GetName());
    // Stops the test here if nothing was logged, since back() on an empty vector is undefined.
    ASSERT_FALSE(TestEventLog().empty());
    EXPECT_EQ("a:awake:8", TestEventLog().back()); // active game object: mode 8

    GameObject* idle = Root("idle", false);
    auto* b = AddComponent<RecordingComponent>(idle, "b");
    // The same call on an inactive object reports mode 0 instead of 8.
    EXPECT_EQ("b:awake:0", TestEventLog().back());
    // By range: the transform comes first; exact: only the class itself.
    EXPECT_EQ(idle->QueryTransform(), idle->QueryComponentByType(TypeOf<Component>()));
    EXPECT_EQ(b, idle->QueryComponentExactType(TypeOf<RecordingComponent>()));
    EXPECT_EQ(nullptr, idle->QueryComponentExactType(TypeOf<Component>()));
    EXPECT_EQ(b, idle->QueryComponentByType(TypeOf<RecordingComponent>()));
}

TEST_F(GameObjectTest, MessageMaskIsTheUnionOfTheComponents)
{
    GameObject* go = Root("mask", true);
    auto* a = AddComponent<RecordingComponent>(go, "a");
    auto* b = AddComponent<RecordingComponent>(go, "b");
    // 1 and 4 combine to 5. Both components are then told the combined mask of the object, not the
    // one they asked for.
    a->m_Mask = 1;
    b->m_Mask = 4;
    TestEventLog().clear();
    go->UpdateMessageMask();
    // The transform adds the transform-changed bit: the recording components handle that message.
    const uint32_t mask = 5u | (1u << kOnTransformChanged.messageID);
    EXPECT_EQ(mask, go->GetMessageMask());
    const std::vector<std::string> expected = {"a:mask:" + std::to_string(mask), "b:mask:" + std::to_string(mask)};
    EXPECT_EQ(expected, TestEventLog());
    TestEventLog().clear();
    go->UpdateMessageMask(); // unchanged: nobody is told
    EXPECT_TRUE(TestEventLog().empty());
}

TEST_F(GameObjectTest, SetEnabledOnAClassWithoutTheFlagWarns)
{
    GameObject* go = Root("host", true);
    ConsoleCapture log;
    go->QueryTransform()->SetEnabled(false);
    EXPECT_EQ(
        1,
        log.Count(
            "Component of class 'Transform' does not support SetEnabled calls. Do not call SetEnabled on this class."));
    // Besides the warning, the call has no effect: the transform still reports itself enabled.
    EXPECT_TRUE(go->QueryTransform()->GetEnabled());
}

TEST_F(GameObjectTest, ReplaceTransformKeepsTheHierarchyPlace)
{
    GameObject* parent = Root("parent", true);
    GameObject* go = Child(parent, "go", true);
    GameObject* child = Child(go, "child", true);
    Transform* old = go->QueryTransform();
    // A position other than the default shows that the replacement takes over the old values and
    // not just the links to parent and child.
    old->SetLocalPosition(Vector3f(1, 2, 3));
    auto* replacement =
        static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault));
    go->ReplaceTransform(replacement);
    EXPECT_EQ(replacement, go->QueryTransform());
    EXPECT_EQ(parent->QueryTransform(), replacement->GetParent());
    EXPECT_EQ(replacement, &parent->QueryTransform()->GetChild(0));
    EXPECT_EQ(replacement, child->QueryTransform()->GetParent());
    EXPECT_EQ(Vector3f(1, 2, 3), replacement->GetLocalPosition());
}

TEST_F(GameObjectTest, CloneCopiesPropertiesAndForgetsTheCachedActivity)
{
    GameObject* source = Root("source", true);
    source->SetLayer(4);
    source->SetTag(7);
    GameObject* target = Root("target", false);
    // The target has been inactive until now, so an answer cached earlier would be false. Copying
    // the source's active flag must make that answer be worked out again.
    GameObject::CopyPropertiesForClone(*source, *target);
    EXPECT_EQ(4u, target->GetLayer());
    EXPECT_EQ(7, target->GetTag());
    EXPECT_STREQ("source", target->GetName());
    EXPECT_TRUE(target->IsSelfActive());
    EXPECT_TRUE(target->IsActive()); // recomputed, not the stale "inactive"
}

TEST_F(GameObjectTest, AddComponentPutsTransformsFirstAndAnnouncesNewComponents)
{
    GameObject* go = MakeGameObject("bare", false);
    roots.push_back(go);
    Transform* original = go->QueryTransform();
    // Index 0 holds the transform. Taking it out leaves the listener as the first component, so
    // the transform added later has to be inserted in front of it.
    go->RemoveComponentAtIndex(0);
    DestroySingleObject(original);
    AddComponent<RecordingComponent>(go, "listener");
    TestEventLog().clear();

    Component* t = AddComponent(*go, TypeOf<Transform>());
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(t, &go->GetComponentAtIndex(0));
    Component* second = AddComponent(*go, TypeOf<InheritingComponent>());
    // The order is now transform 0, listener 1, new component 2: only the transform jumps the
    // queue.
    EXPECT_EQ(second, &go->GetComponentAtIndex(2));
    // The announcement reaches every component present, the new one included.
    // (a recording component made by class has an empty tag)
    // The new transform first reports its message bit; a new component is announced before its
    // after-load call (mode 4: added at run time).
    const std::vector<std::string> expected = {"listener:mask:" + std::to_string(1u << kOnTransformChanged.messageID),
                                               "listener:added:Transform", "listener:added:", ":added:", ":awake:4"};
    // The first two entries come from adding the transform, the other three from the second
    // component, whose empty tag leaves nothing before or after the colons.
    EXPECT_EQ(expected, TestEventLog());

    ConsoleCapture log;
    EXPECT_EQ(nullptr, AddComponent(*go, TypeOf<Behaviour>()));
    EXPECT_EQ(1, log.Count("Cannot add component of type 'Behaviour' because it is abstract. Add component of type "
                           "that is derived from "
                           "'Behaviour' instead."));
    EXPECT_EQ(nullptr, AddComponent(*go, TypeOf<GameObject>())); // not a component
    // Transform, listener and the second component: the two refused calls returned null and added
    // nothing.
    EXPECT_EQ(3u, go->GetComponentCount());
}

TEST_F(GameObjectTest, DestroyObjectCheckedRemovesAComponentAndTellsTheRest)
{
    GameObject* go = Root("host", true);
    AddComponent<RecordingComponent>(go, "stays");
    auto* leaving = AddComponent<RecordingComponent>(go, "leaves");
    // Read before the destruction, because the pointer may not be used afterwards.
    const int32_t id = leaving->GetInstanceID();
    TestEventLog().clear();
    DestroyObjectChecked(leaving, false);
    // The leaving component is deactivated first, and only then do the remaining ones hear of the
    // removal.
    const std::vector<std::string> expected = {"leaves:deactivate:1", "stays:removed:leaves"};
    EXPECT_EQ(expected, TestEventLog());
    EXPECT_EQ(nullptr, InstanceIDToObjectNoLoad(id));
    // What remains is the transform and the component tagged stays.
    EXPECT_EQ(2u, go->GetComponentCount());

    ConsoleCapture log;
    DestroyObjectChecked(go->QueryTransform(), false);
    EXPECT_EQ(1, log.Count("Can't destroy Transform component of 'host'. If you want to destroy the game object, "
                           "please call 'Destroy' on the "
                           "game object instead. Destroying the transform component is not allowed."));
    EXPECT_NE(nullptr, go->QueryTransform());
}

TEST_F(GameObjectTest, DestroyObjectCheckedTakesTheWholeHierarchy)
{
    GameObject* root = Root("root", true);
    GameObject* child = Child(root, "child", true);
    GameObject* grandchild = Child(child, "grandchild", true);
    auto* c = AddComponent<RecordingComponent>(grandchild, "deep");
    // All ids are collected while the objects exist. The list covers each level, one recording
    // component and one transform, so a part left behind at the bottom shows up.
    const int32_t ids[] = {root->GetInstanceID(), child->GetInstanceID(), grandchild->GetInstanceID(),
                           c->GetInstanceID(), grandchild->QueryTransform()->GetInstanceID()};
    // The test destroys the tree itself, so TearDown must not find it again.
    roots.clear();
    DestroyObjectChecked(root, false);
    for (int32_t id : ids)
        EXPECT_EQ(nullptr, InstanceIDToObjectNoLoad(id)) << id;
}

TEST_F(GameObjectTest, DestroyIsRefusedWhileImmediateDestructionIsDisallowed)
{
    GameObject* go = Root("guarded", true);
    {
        // Lasts until the end of the inner block, so the ban is lifted before TearDown destroys
        // the object.
        const ScopedDisallowedOperations disallowed(kDisallowDestroyImmediate);
        ConsoleCapture log;
        DestroyObjectChecked(go, false);
        EXPECT_EQ(1, log.Count("Destroying GameObjects immediately is not permitted during physics trigger/contact, "
                               "animation event callbacks or "
                               "OnValidate. You must use Destroy instead."));
    }
    EXPECT_EQ(go, InstanceIDToObjectNoLoad(go->GetInstanceID()));
}

TEST_F(GameObjectTest, SendMessageToEveryoneReachesActiveGameObjectsOnly)
{
    GameObject* on = Root("on", true);
    GameObject* off = Root("off", false);
    AddComponent<RecordingComponent>(on, "on");
    AddComponent<RecordingComponent>(off, "off");
    TestEventLog().clear();
    MessageData data;
    SendMessageToEveryone(kOnLayersChanged, data);
    const std::vector<std::string> expected = {"on:layers"};
    EXPECT_EQ(expected, TestEventLog());
}

// Every walk of a hierarchy holds on a chain deeper than recursion survives: the activity answer,
// deactivation and activation, transform changes and their dispatch, moving the chain, destruction.
TEST_F(GameObjectTest, WalksOfAVeryDeepHierarchyDoNotRecurse)
{
    GameObject* root = MakeGameObjectChain(kDeepHierarchy, false);
    roots.push_back(root);
    GameObject* leaf = DeepestFirstDescendant(root);
    // Only the root's state makes the leaf inactive: activating the root below is enough to make
    // the leaf active.
    EXPECT_FALSE(leaf->IsActive()) << "answered from the root, nothing cached on the way";
    AddComponent<RecordingComponent>(leaf, "leaf");
    TestEventLog().clear();
    root->Activate();
    EXPECT_TRUE(leaf->IsActive());
    EXPECT_EQ(TestEventLog(), (std::vector<std::string>{"leaf:awake:8"}));
    root->Deactivate(0);
    EXPECT_FALSE(leaf->IsActive());
    EXPECT_EQ(TestEventLog().back(), "leaf:deactivate:0");
    root->Activate();
    EXPECT_TRUE(leaf->IsInActiveList());

    root->QueryTransform()->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    // Only the root was moved, by 2 in y, and the leaf at the far end must see that in its world
    // position.
    EXPECT_EQ(leaf->QueryTransform()->GetPosition().y, 2.0f);
    GameObject* holder = Root("holder", true);
    // If the move were refused, the test would stop before the next line, and root would still be
    // listed for TearDown.
    ASSERT_TRUE(root->QueryTransform()->SetParent(holder->QueryTransform()));
    // Root now belongs to the holder's tree. Left in the list, it would be destroyed a second
    // time.
    roots.erase(std::find(roots.begin(), roots.end(), root));
    holder->QueryTransform()->SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    // The holder adds 1 in x to the 1 already set on root, which gives 2.
    EXPECT_EQ(leaf->QueryTransform()->GetPosition().x, 2.0f);
    // The expected depth includes the extra step from the holder down to root.
    EXPECT_EQ(leaf->QueryTransform()->GetDepth(), int(kDeepHierarchy));

    const int32_t leafID = leaf->GetInstanceID();
    DestroyObjectChecked(holder, false);
    // The search compares pointer values only and does not touch the destroyed object. It has to
    // run before TearDown walks the list.
    roots.erase(std::find(roots.begin(), roots.end(), holder));
    EXPECT_EQ(InstanceIDToObjectNoLoad(leafID), nullptr);
}
