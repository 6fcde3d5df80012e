/*
 * Checks how transform changes reach their listeners: change systems that gather changed nodes in
 * batched jobs, hierarchy systems called when parents change, and components that get a
 * transform-changed message. A system registers, marks the nodes it follows, and from then on a
 * move sets its bit on those nodes and lists their hierarchy until the system gathers. Gathered
 * collects what the jobs deliver, and the test event log collects the messages as name, "tc" and a
 * sum of flags. The fixture replaces the global dispatches around each test, so system slots and
 * listed hierarchies do not carry over.
 */
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Objects/TransformTestSupport.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>

namespace
{
// Registrations are permanent: every test gets fresh dispatches and a job system of its own.
class TransformDispatch : public TransformFixture
{
  protected:
    void SetUp() override
    {
        DestroyTransformDispatches();
        CreateTransformDispatches();
        CreateJobSystem();
    }
    // The base teardown runs first, while the dispatches that the remaining hierarchies may be
    // listed in still exist. A new pair is left behind for tests that use other fixtures.
    void TearDown() override
    {
        TransformFixture::TearDown();
        DestroyJobSystem();
        DestroyTransformDispatches();
        CreateTransformDispatches();
    }
    TransformChangeDispatch& Dispatch() { return *GetTransformChangeDispatch(); }
    // Addresses the node by hierarchy and index, so the transform must have a block at this
    // moment. For a transform without one, the overload that takes the transform itself is used
    // further down.
    void Interest(Transform* t, int system)
    {
        Dispatch().SetSystemInterested(*t->GetHierarchy(), t->GetHierarchyIndex(), system, true);
    }
};

// Target of one gathering. Batches may arrive from several threads, so the lock guards the map and
// the set; the object has to outlive the gathering call, which the tests ensure by keeping it on
// the stack and reading it after the call returns.
struct Gathered
{
    std::mutex lock;
    std::map<Transform*, int> times;
    std::set<unsigned> jobs;
    std::atomic<int> batches{0};
    bool finished = false;

    static void Batch(void* data, unsigned job, const TransformAccess* batch, unsigned count)
    {
        Gathered* g = static_cast<Gathered*>(data);
        EXPECT_LE(count, TransformChangeDispatch::kBatchSize);
        std::lock_guard<std::mutex> guard(g->lock);
        g->jobs.insert(job);
        g->batches.fetch_add(1);
        // Turns each node back into its transform and counts it, so a node delivered twice shows
        // up as 2 instead of vanishing in a set.
        for (unsigned i = 0; i < count; ++i)
            g->times[batch[i].hierarchy->m_Transforms[batch[i].index]] += 1;
    }
    static void Finish(void* data) { static_cast<Gathered*>(data)->finished = true; }
};
} // namespace

TEST_F(TransformDispatch, SystemsReceiveEachChangedTransformOncePerGathering)
{
    const int system = Dispatch().RegisterSystem(kChangePosition);
    const int other = Dispatch().RegisterSystem(kChangeAll);
    ASSERT_GE(system, 0);
    ASSERT_GE(other, 0);
    std::vector<Transform*> moved;
    // 40 trees of one root and five children give the 240 transforms expected below. Interest is
    // set before the move, because the move marks bits for the systems that follow a node.
    for (int tree = 0; tree < 40; ++tree)
    {
        Transform* root = Make("root");
        Interest(root, system);
        Interest(root, other);
        for (int i = 0; i < 5; ++i)
        {
            Transform* child = Make("child", root);
            Interest(child, system);
            Interest(child, other);
        }
        // Moving the root moves its whole tree; moving it twice still counts once.
        root->SetLocalPosition(Vector3f(1, 0, 0));
        root->SetLocalPosition(Vector3f(2, 0, 0));
        moved.push_back(root);
    }
    Gathered first;
    Dispatch().GetAndClearChangedAsBatchedJobs(system, &Gathered::Batch, &first, &Gathered::Finish);
    EXPECT_TRUE(first.finished);
    EXPECT_EQ(240u, first.times.size());
    for (const auto& entry : first.times)
        EXPECT_EQ(1, entry.second);
    // With worker threads the batches must be spread over more than one job index; without any,
    // one job is enough.
    EXPECT_GT(first.jobs.size(), GetJobWorkerCount() > 0 ? 1u : 0u);
    // The other system still has bits: every hierarchy stays listed for it.
    EXPECT_EQ(40u, Dispatch().GetChangedListSize());

    Gathered second;
    Dispatch().GetAndClearChangedAsBatchedJobs(system, &Gathered::Batch, &second, &Gathered::Finish);
    EXPECT_TRUE(second.times.empty());
    Gathered third;
    // The finish callback is optional. Once the last system with bits has gathered, the
    // hierarchies leave the list.
    Dispatch().GetAndClearChangedAsBatchedJobs(other, &Gathered::Batch, &third, nullptr);
    EXPECT_EQ(240u, third.times.size());
    EXPECT_EQ(0u, Dispatch().GetChangedListSize());
    for (size_t i = 0; i < Dispatch().GetChangedListSize(); ++i)
        EXPECT_EQ(static_cast<int32_t>(i), Dispatch().GetChangedListEntry(i)->m_ChangeListIndex);
}

TEST_F(TransformDispatch, OnlyTheHasChangedSystemQueuesNothing)
{
    Transform* t = Make("t");
    t->SetLocalPosition(Vector3f(3, 0, 0));
    EXPECT_TRUE(t->GetHasChanged());
    // An index of -1 means the hierarchy is not in the changed list. The has-changed flag alone
    // gives no system anything to gather, so listing it would be wasted work.
    EXPECT_EQ(-1, t->GetHierarchy()->m_ChangeListIndex);
    EXPECT_EQ(0u, Dispatch().GetChangedListSize());
}

// A persistent system polls its bits: moves set them and keep them, but never list a hierarchy,
// and a transform's has-changed flag reads the has-changed system's bit only.
TEST_F(TransformDispatch, APersistentSystemsBitsStayOnTheNodesAndListNothing)
{
    const int polled = Dispatch().RegisterSystem(kChangeAll);
    ASSERT_GE(polled, 0);
    Dispatch().AddPersistentSystem(polled);
    Transform* root = Make("root");
    Transform* child = Make("child", root);
    Interest(child, polled);
    root->SetLocalPosition(Vector3f(1, 0, 0));
    EXPECT_EQ(0u, Dispatch().GetChangedListSize());
    TransformHierarchy& h = *child->GetHierarchy();
    // Each system owns one bit of the node's mask, at the position of its slot number. The child
    // has the bit although only the root was moved.
    EXPECT_NE(0u, h.m_SystemChanged[child->GetHierarchyIndex()] & (1u << polled));
    child->SetHasChanged(false);
    EXPECT_FALSE(child->GetHasChanged());
    EXPECT_NE(0u, h.m_SystemChanged[child->GetHierarchyIndex()] & (1u << polled));
}

TEST_F(TransformDispatch, TheThirtyThirdSystemIsRefused)
{
    // Uses dispatches of its own, so that filling every slot leaves the global ones alone. Slots
    // are handed out in order from 0, and a refused registration answers -1 and logs once.
    TransformChangeDispatch fresh;
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(i, fresh.RegisterSystem(kChangePosition));
    ConsoleCapture log;
    EXPECT_EQ(-1, fresh.RegisterSystem(kChangePosition));
    EXPECT_EQ(1, log.Count("Only up to 32 systems are supported in TransformChangeDispatch"));

    TransformHierarchyChangeDispatch events;
    for (int i = 0; i < 31; ++i)
        ASSERT_EQ(i, events.RegisterSystem(kHierarchyChangeParent, nullptr));
    ConsoleCapture eventsLog;
    EXPECT_EQ(-1, events.RegisterSystem(kHierarchyChangeParent, nullptr));
    EXPECT_EQ(1, eventsLog.Count("TransformHierarchyChangeDispatch only supports up to 31 systems"));
}

TEST_F(TransformDispatch, DestroyedHierarchiesLeaveTheChangedList)
{
    const int system = Dispatch().RegisterSystem(kChangePosition);
    std::vector<Transform*> roots;
    for (int i = 0; i < 3; ++i)
    {
        roots.push_back(Make("root"));
        Interest(roots.back(), system);
        roots.back()->SetLocalPosition(Vector3f(1, 0, 0));
    }
    ASSERT_EQ(3u, Dispatch().GetChangedListSize());
    DestroyGameObjectTree(roots[0]->GetGameObjectPtr());
    // The destroyed object was the first one made, so its entry is taken out to keep the teardown
    // from touching it again.
    made.erase(made.begin());
    ASSERT_EQ(2u, Dispatch().GetChangedListSize());
    // Each listed hierarchy stores its own place in the list. Removing the first of three has to
    // correct the index of whatever fills the gap, or a later removal would take out the wrong
    // entry.
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(static_cast<int32_t>(i), Dispatch().GetChangedListEntry(i)->m_ChangeListIndex);
}

TEST_F(TransformDispatch, ChildrenInheritTheParentsChangeFlags)
{
    Transform* parent = Make("parent");
    Transform* plainChild = Make("plain", parent);
    Transform* movedChild = Make("moved", parent);
    AddComponent<RecordingComponent>(parent->GetGameObjectPtr(), "parent");
    AddComponent<RecordingComponent>(plainChild->GetGameObjectPtr(), "plain");
    AddComponent<RecordingComponent>(movedChild->GetGameObjectPtr(), "moved");
    movedChild->SetLocalPositionWithoutNotification(Vector3f(1, 0, 0));
    TestEventLog().clear();
    parent->SetLocalRotation(Quaternionf(0, 0.70710678f, 0, 0.70710678f));
    // The turned parent gets 2. The plain child, with nothing pending, gets that 2 plus the 17
    // that reaches untouched descendants, which makes 19. The other child has its silent position
    // write pending and gets 2 + 1 = 3, without the 16.
    EXPECT_EQ((std::vector<std::string>{"parent:tc:2", "plain:tc:19", "moved:tc:3"}), TestEventLog());

    // Silent changes are collected and sent later, with the extra flags passed.
    TestEventLog().clear();
    plainChild->SetLocalScaleWithoutNotification(Vector3f(2, 2, 2));
    EXPECT_TRUE(TestEventLog().empty());
    parent->SendPendingTransformChanged(0x40);
    // The silent scale write left 8, and 0x40 is 64, together 72. The other two recorders stay
    // silent because the extra flag goes out only with changes that are pending.
    EXPECT_EQ((std::vector<std::string>{"plain:tc:72"}), TestEventLog());
}

TEST_F(TransformDispatch, LargeSubtreesSendTheSameMessagesAndEvents)
{
    // Over 124 handlers the temporary arrays move to the heap.
    static std::vector<uint32_t> received;
    // The callback captures nothing and reaches its results through static storage, which outlives
    // a run of the test and so has to be emptied first.
    received.clear();
    const int slot =
        GetTransformHierarchyChangeDispatch()->RegisterSystem(kHierarchyChangeParent,
                                                              [](const TransformAccess* nodes, unsigned count)
                                                              {
                                                                  for (unsigned i = 0; i < count; ++i)
                                                                      received.push_back(nodes[i].index);
                                                              });
    ASSERT_GE(slot, 0);
    Transform* root = Make("root");
    Transform* branch = Make("branch", root);
    for (int i = 0; i < 139; ++i)
        AddComponent<RecordingComponent>(Make("leaf", branch)->GetGameObjectPtr(), "leaf");
    TransformHierarchy& h = *root->GetHierarchy();
    // Follows the next-index chain from node 0 instead of counting indices up, and makes the
    // system follow every node of the tree, the root included.
    int32_t x = 0;
    for (uint32_t i = 0; i < h.GetUsedCount(); ++i, x = h.m_NextIndices[x])
        TransformHierarchyChangeDispatch::SetSystemInterested(h, static_cast<uint32_t>(x), slot, true);
    TestEventLog().clear();
    branch->SetLocalPosition(Vector3f(0, 1, 0));
    // The branch has no recorder, so only its 139 leaves log a message.
    EXPECT_EQ(139u, TestEventLog().size());
    EXPECT_EQ("leaf:tc:17", TestEventLog().back());

    Transform* elsewhere = Make("elsewhere");
    EXPECT_TRUE(branch->SetParent(elsewhere));
    // The event covers the whole moved subtree: the branch and its 139 leaves. The old root is
    // followed too but does not move, so it is not reported.
    EXPECT_EQ(140u, received.size());
    CheckHierarchyInvariants(*root);
    CheckHierarchyInvariants(*elsewhere);
}

// A change system and a hierarchy system that start or stop following a transform while its tree
// has no block (between a destroy and the rebuild) are followed, or not, by the next block as if
// they had done so in the old one; a change marked meanwhile is delivered without a move.
TEST_F(TransformDispatch, FollowersSetWhileThereIsNoBlockHoldInTheNextBlock)
{
    static std::vector<Transform*> reparented;
    TransformHierarchyChangeDispatch& events = *GetTransformHierarchyChangeDispatch();
    const int change = Dispatch().RegisterSystem(kChangePosition);
    const int structure =
        events.RegisterSystem(kHierarchyChangeParent,
                              [](const TransformAccess* nodes, unsigned count)
                              {
                                  for (unsigned i = 0; i < count; ++i)
                                      reparented.push_back(nodes[i].hierarchy->m_Transforms[nodes[i].index]);
                              });
    ASSERT_GE(change, 0);
    ASSERT_GE(structure, 0);
    enum Edit
    {
        kJoin,
        kLeave,
        kJoinAndMark,
    };
    // The last case differs from the first only in the mark set while there is no block, which
    // must be delivered before anything moves.
    const struct
    {
        const char* name;
        Edit edit;
        bool followed;
    } cases[] = {
        {"both systems join", kJoin, true},
        {"both systems leave", kLeave, false},
        {"both systems join and the node is marked changed", kJoinAndMark, true},
    };
    // Also clears the system's bits, so each call answers for the changes since the call before
    // it.
    const auto gather = [&](Transform* t)
    {
        Gathered g;
        Dispatch().GetAndClearChangedAsBatchedJobs(change, &Gathered::Batch, &g, &Gathered::Finish);
        return g.times.count(t) != 0;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Transform* root = Make("root");
        Transform* child = Make("child", root);
        Transform* elsewhere = Make("elsewhere");
        // Empties what is still pending for the system, so that the gatherings below see the
        // changes of this round.
        gather(child);
        if (c.edit == kLeave)
        {
            Dispatch().SetSystemInterested(*child, change, true);
            TransformHierarchyChangeDispatch::SetSystemInterested(*child, structure, true);
            root->SetLocalPosition(Vector3f(0, 1, 0)); // a change the destroy keeps and the leaving drops
        }
        root->DestroyHierarchy();
        ASSERT_EQ(nullptr, child->GetHierarchy());
        const bool interested = c.edit != kLeave;
        // Without a block there is no node index to address, so interest is set through the
        // transform and has to be carried into the next block.
        Dispatch().SetSystemInterested(*child, change, interested);
        TransformHierarchyChangeDispatch::SetSystemInterested(*child, structure, interested);
        if (c.edit == kJoinAndMark)
            Dispatch().MarkChanged(*child, 1u << change);
        root->BuildHierarchy();
        ASSERT_NE(nullptr, child->GetHierarchy());
        EXPECT_EQ(c.followed,
                  Dispatch().IsSystemInterested(*child->GetHierarchy(), child->GetHierarchyIndex(), change));
        // Nothing has moved since the rebuild. The joined case has no change to deliver, and in
        // the leaving case the earlier move must have been dropped along with the interest.
        EXPECT_EQ(c.edit == kJoinAndMark, gather(child));

        root->SetLocalPosition(Vector3f(2, 0, 0));
        EXPECT_EQ(c.followed, gather(child));
        // Cleared right before the reparenting, so that the list holds the events of this one
        // call.
        reparented.clear();
        ASSERT_TRUE(child->SetParent(elsewhere));
        EXPECT_EQ(c.followed ? std::vector<Transform*>{child} : std::vector<Transform*>{}, reparented);
        CheckHierarchyInvariants(*root);
        CheckHierarchyInvariants(*elsewhere);
    }
}

TEST_F(TransformDispatch, ListedTransformsSendTheirCollectedChangesOnceEach)
{
    // Silent writes on leaves, inside a subtree and on a transform no one listens to, then the
    // listed transforms told together: the same messages, in the same order, as telling each one,
    // one per listening transform, and nothing left pending afterwards.
    struct Tree
    {
        Transform *root, *leaf, *branch, *inner, *quiet;
    };
    // Gives each way of sending a tree of its own, since a pass uses up the pending flags and a
    // second pass over the same tree would log other numbers.
    const auto build = [&]()
    {
        Tree t;
        t.root = Make("root");
        t.leaf = Make("leaf", t.root);
        t.branch = Make("branch", t.root);
        t.inner = Make("inner", t.branch);
        t.quiet = Make("quiet", t.root);
        for (Transform* listening : {t.leaf, t.branch, t.inner})
            AddComponent<RecordingComponent>(listening->GetGameObjectPtr(), listening->GetGameObjectPtr()->GetName());
        t.leaf->SetLocalPositionWithoutNotification(Vector3f(1, 0, 0));
        t.inner->SetLocalScaleWithoutNotification(Vector3f(2, 2, 2));
        t.quiet->SetLocalRotationWithoutNotification(Quaternionf(0, 0.70710678f, 0, 0.70710678f));
        return t;
    };
    // The branch has no change of its own and gets the passed 0x40, which is 64. The leaf adds 1
    // for its position, 65. The inner one gets 64, its own 8 for the scale and 1 for lying below
    // the branch, 73; the quiet one has no listener and logs nothing.
    const std::vector<std::string> expected = {"leaf:tc:65", "branch:tc:64", "inner:tc:73"};

    Tree one = build();
    TestEventLog().clear();
    for (Transform* t : {one.leaf, one.branch, one.quiet})
        t->SendTransformChanged(0x40);
    EXPECT_EQ(expected, TestEventLog()) << "each transform told by itself";

    Tree batch = build();
    TestEventLog().clear();
    Transform* const listed[] = {batch.leaf, batch.branch, batch.quiet};
    Transform::SendTransformChanged(listed, 3, 0x40);
    EXPECT_EQ(expected, TestEventLog()) << "the listed transforms told together";

    // Nothing stays pending: the next pass carries only its own flags.
    TestEventLog().clear();
    Transform::SendTransformChanged(listed, 3, 0x40);
    // With its scale flag gone, the inner transform counts as an untouched descendant and gets 64
    // + 17 = 81 instead of 73.
    EXPECT_EQ((std::vector<std::string>{"leaf:tc:64", "branch:tc:64", "inner:tc:81"}), TestEventLog());
    // The leaf no one listened to dropped its rotation flag with the first pass too.
    AddComponent<RecordingComponent>(batch.quiet->GetGameObjectPtr(), "quiet");
    TestEventLog().clear();
    Transform::SendTransformChanged(&batch.quiet, 1, 0x40);
    // A rotation flag left over from the silent write would add 2 and show here as 66.
    EXPECT_EQ((std::vector<std::string>{"quiet:tc:64"}), TestEventLog());
}
