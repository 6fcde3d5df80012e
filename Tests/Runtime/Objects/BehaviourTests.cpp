#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_Calls;

// A native behaviour in all three lists; reports under the registered ScriptedComponent class.
class ListBehaviour : public ScriptedComponent
{
  public:
    explicit ListBehaviour(MemLabel label) : ScriptedComponent(label), updateNode(this), fixedNode(this), lateNode(this)
    {
    }
    void AddToManager() override
    {
        ++adds;
        GetBehaviourManager().AddBehaviour(updateNode, order);
        GetFixedBehaviourManager().AddBehaviour(fixedNode, order);
        GetLateBehaviourManager().AddBehaviour(lateNode, order);
    }
    void RemoveFromManager() override
    {
        ++removes;
        updateNode.Unlink();
        fixedNode.Unlink();
        lateNode.Unlink();
    }
    void Update() override
    {
        g_Calls.push_back(name);
        if (onUpdate)
            onUpdate();
    }
    void FixedUpdate() override { g_Calls.push_back(name + ":fixed"); }
    void LateUpdate() override { g_Calls.push_back(name + ":late"); }

    std::string name;
    int order = 0;
    int adds = 0;
    int removes = 0;
    std::function<void()> onUpdate;
    BehaviourListNode updateNode;
    BehaviourListNode fixedNode;
    BehaviourListNode lateNode;
};

class BehaviourLists : public ::testing::Test
{
  protected:
    void SetUp() override { g_Calls.clear(); }
    void TearDown() override
    {
        // A test may have destroyed some itself: look each one up again.
        for (int32_t id : objects)
            if (Object* o = InstanceIDToObjectNoLoad(id))
                DestroyGameObjectTree(static_cast<GameObject*>(o));
        g_Calls.clear();
    }
    GameObject* Holder(bool active = true)
    {
        GameObject* go = MakeGameObject("holder", active);
        objects.push_back(go->GetInstanceID());
        return go;
    }
    // A behaviour on its own game object, added disabled unless `enabled`.
    ListBehaviour* Make(const char* name, int order, bool enabled = true, GameObject* go = nullptr)
    {
        auto* b = new (TarvoObjectAllocate(sizeof(ListBehaviour), alignof(ListBehaviour), kMemBaseObject))
            ListBehaviour(kMemBaseObject);
        Object::AllocateAndAssignInstanceID(b);
        b->name = name;
        b->order = order;
        b->SetEnabled(false);
        (go != nullptr ? go : Holder())->AddComponentInternal(b);
        if (enabled)
            b->SetEnabled(true);
        return b;
    }
    static std::vector<std::string> RunUpdate()
    {
        g_Calls.clear();
        GetBehaviourManager().Update();
        return g_Calls;
    }
    std::vector<int32_t> objects;
};
using Calls = std::vector<std::string>;
} // namespace

TEST_F(BehaviourLists, RunInExecutionOrderWhateverTheEnableOrder)
{
    ListBehaviour* late = Make("late", 100, false);
    ListBehaviour* a = Make("a", 0, false);
    ListBehaviour* early = Make("early", -100, false);
    ListBehaviour* b = Make("b", 0, false);
    for (ListBehaviour* x : {late, a, b, early})
        x->SetEnabled(true);
    EXPECT_EQ((Calls{"early", "a", "b", "late"}), RunUpdate());
    // Leaving and re-entering puts a member at the end of its group.
    a->SetEnabled(false);
    a->SetEnabled(true);
    EXPECT_EQ((Calls{"early", "b", "a", "late"}), RunUpdate());

    g_Calls.clear();
    GetFixedBehaviourManager().Update();
    GetLateBehaviourManager().Update();
    EXPECT_EQ((Calls{"early:fixed", "b:fixed", "a:fixed", "late:fixed", "early:late", "b:late", "a:late", "late:late"}),
              g_Calls);
}

TEST_F(BehaviourLists, EnablingDuringARunTakesEffectInTheNextRunAtTheEndOfItsGroup)
{
    ListBehaviour* first = Make("first", 0);
    ListBehaviour* waiting = Make("waiting", 0, false);
    Make("second", 0);
    Make("after", 5);
    ListBehaviour* newGroup = Make("new-group", 3, false);
    first->onUpdate = [&]
    {
        waiting->SetEnabled(true);
        newGroup->SetEnabled(true); // a group created during the run
        first->onUpdate = nullptr;
    };
    EXPECT_EQ((Calls{"first", "second", "after"}), RunUpdate());
    EXPECT_EQ((Calls{"first", "second", "waiting", "new-group", "after"}), RunUpdate());
}

TEST_F(BehaviourLists, DisablingOrDestroyingBeforeItsTurnSkipsIt)
{
    ListBehaviour* first = Make("first", 0);
    ListBehaviour* disabled = Make("disabled", 0);
    ListBehaviour* readded = Make("readded", 0);
    ListBehaviour* destroyed = Make("destroyed", 1);
    GameObject* destroyedHolder = destroyed->GetGameObjectPtr();
    ListBehaviour* self = Make("self", 2);
    Make("last", 3);
    first->onUpdate = [&]
    {
        disabled->SetEnabled(false);
        readded->SetEnabled(false);
        readded->SetEnabled(true);
        DestroyObjectChecked(destroyedHolder, false);
        first->onUpdate = nullptr;
    };
    self->onUpdate = [&] { self->SetEnabled(false); };
    EXPECT_EQ((Calls{"first", "self", "last"}), RunUpdate());
    EXPECT_EQ((Calls{"first", "readded", "last"}), RunUpdate());
}

// The walk reads a few members ahead of the one it calls: members freed in a call, just ahead of
// the walk or the caller itself, must not be touched afterwards (ASan checks the reads).
TEST_F(BehaviourLists, DestroyingTheMembersJustAheadAndItselfInOneGroup)
{
    Make("before", 0);
    ListBehaviour* killer = Make("killer", 0);
    std::vector<GameObject*> victims;
    for (const char* name : {"next1", "next2", "next3"})
        victims.push_back(Make(name, 0)->GetGameObjectPtr());
    Make("next4", 0);
    Make("next5", 0);
    GameObject* killerHolder = killer->GetGameObjectPtr();
    killer->onUpdate = [&]
    {
        for (GameObject* go : victims)
            DestroyObjectChecked(go, false);
        DestroyObjectChecked(killerHolder, false);
    };
    EXPECT_EQ((Calls{"before", "killer", "next4", "next5"}), RunUpdate());
    EXPECT_EQ((Calls{"before", "next4", "next5"}), RunUpdate());
}

TEST_F(BehaviourLists, MembershipFollowsEnabledFlagAndActivity)
{
    GameObject* inactive = Holder(false);
    ListBehaviour* b = Make("b", 0, true, inactive);
    EXPECT_TRUE(b->GetEnabled());
    EXPECT_FALSE(b->IsInUpdateLists());
    EXPECT_EQ(0, b->adds);

    inactive->Activate();
    EXPECT_TRUE(b->IsInUpdateLists());
    EXPECT_EQ(1, b->adds);
    b->SetEnabled(true); // same value: no call
    EXPECT_EQ(1, b->adds);

    inactive->Deactivate(0);
    EXPECT_FALSE(b->IsInUpdateLists());
    EXPECT_EQ(1, b->removes);
    b->Deactivate(0); // not in the lists: nothing
    EXPECT_EQ(1, b->removes);
    EXPECT_TRUE(RunUpdate().empty());
}

TEST_F(BehaviourLists, ABehaviourWithoutAGameObjectNeverEntersTheLists)
{
    auto* b = new (TarvoObjectAllocate(sizeof(ListBehaviour), alignof(ListBehaviour), kMemBaseObject))
        ListBehaviour(kMemBaseObject);
    Object::AllocateAndAssignInstanceID(b);
    b->SetEnabled(false);
    b->SetEnabled(true);
    b->OnAfterLoad(0);
    EXPECT_EQ(0, b->adds);
    EXPECT_FALSE(b->IsInUpdateLists());
    DestroySingleObject(b);
}

TEST_F(BehaviourLists, DestructionThatSkipsDeactivationStillLeavesTheLists)
{
    ListBehaviour* gone = Make("gone", 0);
    Make("kept", 0);
    GameObject* go = gone->GetGameObjectPtr();
    go->RemoveComponentAtIndex(static_cast<size_t>(go->GetComponentIndex(gone)));
    gone->SetGameObjectInternal(nullptr);
    DestroySingleObject(gone); // no Deactivate on this path
    EXPECT_EQ((Calls{"kept"}), RunUpdate());
    EXPECT_EQ(1u, GetBehaviourManager().GetMemberCount());
}

TEST_F(BehaviourLists, ANodeThatDiesLeavesItsList)
{
    ListBehaviour* owner = Make("owner", 0, false);
    {
        BehaviourListNode a(owner), b(owner);
        GetBehaviourManager().AddBehaviour(a, 0);
        GetBehaviourManager().AddBehaviour(b, 7);
        EXPECT_EQ((Calls{"owner", "owner"}), RunUpdate());
    }
    EXPECT_EQ(0u, GetBehaviourManager().GetMemberCount());
    EXPECT_TRUE(RunUpdate().empty());
}

// A member with a function of its own: the function gets the entry's target (the owner on joining,
// or what the member put there since) and the list's virtual call is not made for it. A fault it
// hands back goes to the entry's reporter with the owner, or with no owner when the member left
// the list during the call; the walk goes on either way.
std::vector<std::pair<Behaviour*, std::string>> g_Faults;
std::string g_FaultText = "fault";

TEST_F(BehaviourLists, OwnFunctionsGetTheirTargetAndHandBackFaults)
{
    g_Faults.clear();
    ListBehaviour* plain = Make("plain", 0, false);
    ListBehaviour* faulty = Make("faulty", 0, false);
    ListBehaviour* quitter = Make("quitter", 0, false);
    Make("native", 0);
    GetBehaviourManager().AddBehaviour(
        plain->updateNode, 0,
        [](void* target, void**)
        { g_Calls.push_back(static_cast<ListBehaviour*>(static_cast<Behaviour*>(target))->name + ":own"); });
    GetBehaviourManager().AddBehaviour(faulty->updateNode, 0,
                                       [](void* target, void** fault)
                                       {
                                           g_Calls.push_back(*static_cast<std::string*>(target));
                                           *fault = &g_FaultText;
                                       });
    // Leaves its list, then faults.
    GetBehaviourManager().AddBehaviour(quitter->updateNode, 0,
                                       [](void* target, void** fault)
                                       {
                                           auto* b = static_cast<ListBehaviour*>(static_cast<Behaviour*>(target));
                                           g_Calls.push_back(b->name + ":own");
                                           b->updateNode.Unlink();
                                           *fault = &g_FaultText;
                                       });
    GetBehaviourManager().IntegrateLists();
    std::string faultyText = "faulty's text";
    const BehaviourFaultFunction report = [](Behaviour* owner, void* fault)
    { g_Faults.emplace_back(owner, *static_cast<std::string*>(fault)); };
    const BehaviourListCall* c = faulty->updateNode.Call();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(faulty->updateNode.SetCall(c->update, &faultyText));
    ASSERT_TRUE(faulty->updateNode.SetFaultReporter(report));
    ASSERT_TRUE(quitter->updateNode.SetFaultReporter(report));

    EXPECT_EQ((Calls{"native", "plain:own", "faulty's text", "quitter:own"}), RunUpdate());
    ASSERT_EQ(2u, g_Faults.size());
    EXPECT_EQ(g_Faults[0], (std::pair<Behaviour*, std::string>{faulty, "fault"}));
    EXPECT_EQ(g_Faults[1], (std::pair<Behaviour*, std::string>{nullptr, "fault"}));
    EXPECT_FALSE(quitter->updateNode.IsLinked());
    EXPECT_EQ((Calls{"native", "plain:own", "faulty's text"}), RunUpdate());
    EXPECT_EQ(3u, g_Faults.size());
    g_Faults.clear();
}

// A member may change its call during that very call: the change takes effect at its next step,
// a fault handed back from the call under way still reaches the reporter, and a null function goes
// back to the list's own method on the owner whatever target it is given.
TEST_F(BehaviourLists, ACallSwitchedDuringItselfTakesEffectNextRun)
{
    g_Faults.clear();
    ListBehaviour* switcher = Make("switcher", 0, false);
    GetBehaviourManager().AddBehaviour(switcher->updateNode, 0,
                                       [](void* target, void** fault)
                                       {
                                           auto* b = static_cast<ListBehaviour*>(static_cast<Behaviour*>(target));
                                           g_Calls.push_back(b->name + ":own");
                                           b->updateNode.SetCall(nullptr, &g_FaultText);
                                           *fault = &g_FaultText;
                                       });
    GetBehaviourManager().IntegrateLists();
    ASSERT_TRUE(switcher->updateNode.SetFaultReporter(
        [](Behaviour* owner, void* fault) { g_Faults.emplace_back(owner, *static_cast<std::string*>(fault)); }));
    EXPECT_EQ((Calls{"switcher:own"}), RunUpdate());
    ASSERT_EQ(1u, g_Faults.size());
    EXPECT_EQ(g_Faults[0].first, switcher);
    EXPECT_EQ((Calls{"switcher"}), RunUpdate());
    EXPECT_EQ(switcher->updateNode.Call()->target, static_cast<void*>(static_cast<Behaviour*>(switcher)));
    switcher->updateNode.Unlink();
    EXPECT_EQ(nullptr, switcher->updateNode.Call());
    EXPECT_FALSE(switcher->updateNode.SetCall(nullptr, nullptr));
    EXPECT_FALSE(switcher->updateNode.SetFaultReporter(nullptr));
    EXPECT_TRUE(RunUpdate().empty());
    g_Faults.clear();
}

// A member's update may run its own list again. The inner run calls everyone once more and takes
// in the members waiting to join (at the end of their group); members leaving in either run become holes that neither
// run calls, and the outer run goes on from its place though entries were added behind it.
TEST_F(BehaviourLists, ARunInsideARunKeepsBothWalksInStep)
{
    ListBehaviour* outer = Make("outer", 0);
    ListBehaviour* doomed = Make("doomed", 0);
    ListBehaviour* joiner = Make("joiner", 0, false);
    Make("last", 0);
    bool nested = false;
    outer->onUpdate = [&]
    {
        if (nested)
            return;
        nested = true;
        joiner->SetEnabled(true);
        GetBehaviourManager().Update();
        doomed->SetEnabled(false);
    };
    EXPECT_EQ((Calls{"outer", "outer", "doomed", "last", "joiner", "last", "joiner"}), RunUpdate());
    EXPECT_EQ(3u, GetBehaviourManager().GetMemberCount());
    EXPECT_EQ((Calls{"outer", "last", "joiner"}), RunUpdate());
}

// Members that come and go every frame leave holes that later runs squeeze out: order and
// membership stay exact however many times it happens.
TEST_F(BehaviourLists, ChurnKeepsOrderAndCount)
{
    ListBehaviour* a = Make("a", 0);
    ListBehaviour* b = Make("b", 0);
    ListBehaviour* c = Make("c", 0);
    for (int frame = 0; frame < 200; ++frame)
    {
        ListBehaviour* x = frame % 2 == 0 ? a : b;
        x->SetEnabled(false);
        x->SetEnabled(true);
        RunUpdate();
    }
    EXPECT_EQ(3u, GetBehaviourManager().GetMemberCount());
    c->SetEnabled(false);
    EXPECT_EQ((Calls{"a", "b"}), RunUpdate());
    EXPECT_EQ(2u, GetBehaviourManager().GetMemberCount());
}
