/*
 * Checks that the update manager brings each renderer's cached world matrix and bounds in line
 * with its transform, in batches or on demand. A transform change marks the node for the systems
 * following it, and a batch reaches the renderers through the list linked on that node. The tests
 * therefore disturb both the list and the followers: by leaving the scene, reparenting, rebuilding
 * blocks, merging transforms and cloning. Each batch test moves something, advances the frame,
 * runs the batch and compares the cache with a matrix worked out afresh. The last tests do this
 * for thousands of renderers on several workers.
 */
#include "RenderingTestSupport.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Random.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedJobWorkers.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace
{
// The default job, counting the transforms it receives.
std::atomic<int> g_JobTransforms{0};
// Stands in for the default job and hands the work on to it, so the results stay real while the
// calls are counted. Batches can be split over worker threads, hence the atomic total.
void CountingJob(RendererJobData* data, unsigned firstIndex, const TransformAccess* transforms, unsigned count)
{
    g_JobTransforms += static_cast<int>(count);
    UpdateRendererTransformsJob(data, firstIndex, transforms, count);
}

// Compares bytes, not values: 0 and -0 count as different. That asks the batch for the same
// arithmetic as the direct computation, not merely a close result.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return memcmp(a.GetPtr(), b.GetPtr(), sizeof(float) * 16) == 0;
}

// Works the matrix out from the hierarchy and never looks at the renderer's cache, so it can serve
// as the reference. The transform must have a hierarchy.
Matrix4x4f WorldOf(Transform* t)
{
    Matrix4x4f m;
    t->GetHierarchy()->GetLocalToWorldMatrix(static_cast<uint32_t>(t->GetHierarchyIndex()), m);
    return m;
}

class RendererUpdateManagerTest : public RendererTest
{
  protected:
    // The counter is global and would otherwise carry its total from one test into the next.
    RendererUpdateManagerTest() { g_JobTransforms = 0; }
    void RegisterCountingTypes()
    {
        manager.RegisterRendererType(TestRenderer::kType, &CountingJob, &BeginRendererJobData,
                                     &BeginSingleRendererJobData, &EndRendererJobData);
        manager.RegisterRendererType(OtherTestRenderer::kType, &CountingJob, &BeginRendererJobData,
                                     &BeginSingleRendererJobData, &EndRendererJobData);
    }
    static void Move(Renderer* r, const Vector3f& position)
    {
        r->GetGameObject().QueryTransform()->SetLocalPosition(position);
    }
};

TEST_F(RendererUpdateManagerTest, TypesWithTheSameCallbacksShareOneSystem)
{
    RegisterCountingTypes();
    const int system = manager.GetSystemForType(TestRenderer::kType);
    ASSERT_NE(system, -1);
    EXPECT_EQ(manager.GetSystemForType(OtherTestRenderer::kType), system);
    EXPECT_TRUE(manager.OwnsSystem(TestRenderer::kType));
    EXPECT_FALSE(manager.OwnsSystem(OtherTestRenderer::kType));
    // One bit for two types: the mask speaks of systems, and the second type added none.
    EXPECT_EQ(manager.GetDirtyMask(), 1u << system);
    // A type with callbacks of its own gets a system of its own.
    manager.RegisterRendererType(5, &UpdateRendererTransformsJob, &BeginRendererJobData, &BeginSingleRendererJobData,
                                 &EndRendererJobData);
    EXPECT_NE(manager.GetSystemForType(5), system);
    EXPECT_EQ(manager.GetSystemForType(7), -1);

    TestRenderer* a = MakeRenderer();
    OtherTestRenderer* b = MakeRenderer<OtherTestRenderer>();
    manager.UpdateAll(scene);
    EXPECT_EQ(g_JobTransforms, 2); // joining marks the transforms changed
    Move(a, Vector3f(1, 2, 3));
    Move(b, Vector3f(4, 5, 6));
    g_JobTransforms = 0;
    manager.UpdateAll(scene);
    EXPECT_EQ(g_JobTransforms, 2);
    // The translation sits in column 3, so row 0 holds x and row 2 holds z. Taking B's x and A's z
    // shows that each renderer got its own transform's result.
    EXPECT_EQ(b->GetTransformInfo().worldMatrix.Get(0, 3), 4.0f);
    EXPECT_EQ(a->GetTransformInfo().worldMatrix.Get(2, 3), 3.0f);
}

TEST_F(RendererUpdateManagerTest, RepeatedUpdatesInAFrameUpdateOnceAndRollOnce)
{
    RegisterCountingTypes();
    TestRenderer* a = MakeRenderer("A");
    TestRenderer* b = MakeRenderer("B");
    b->SetLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    Move(a, Vector3f(1, 0, 0));
    Move(b, Vector3f(0, 1, 0));
    manager.AdvanceFrame();
    manager.UpdateAll(scene);
    // Kept as a value because A moves on in frame 2, where this has to turn up as its previous
    // matrix.
    const Matrix4x4f aFrame1 = WorldOf(a->GetGameObject().QueryTransform());
    EXPECT_TRUE(SameMatrix(a->GetTransformInfo().worldMatrix, aFrame1));
    EXPECT_TRUE(SameMatrix(a->GetTransformInfo().prevWorldMatrix, aFrame1)); // first update after joining
    EXPECT_EQ(scene.GetBounds()[b->GetSceneHandle()].m_Center, Vector3f(0, 1, 0));

    // Frame 2: B stays, A moves between the second and third call.
    manager.AdvanceFrame();
    g_JobTransforms = 0;
    // Joining and frame 1 may have rolled already, so the count starts afresh for frame 2.
    a->previousFrameRolls = b->previousFrameRolls = 0;
    manager.UpdateAll(scene);
    // Nothing has moved since frame 1, so neither call gives the job any work. The previous
    // matrices still roll, once, in the first of them.
    manager.UpdateAll(scene);
    EXPECT_EQ(g_JobTransforms, 0);
    Move(a, Vector3f(2, 0, 0));
    // The third call in the frame updates A's world matrix but must not roll again. A second roll
    // could replace the frame 1 matrix that the previous one still has to show.
    manager.UpdateAll(scene);
    EXPECT_EQ(g_JobTransforms, 1);
    EXPECT_EQ(a->previousFrameRolls, 1);
    EXPECT_EQ(b->previousFrameRolls, 1);
    EXPECT_TRUE(SameMatrix(a->GetTransformInfo().prevWorldMatrix, aFrame1));
    EXPECT_EQ(a->GetTransformInfo().worldMatrix.Get(0, 3), 2.0f);
    EXPECT_EQ(a->GetTransformUpdateFrame(), 2);

    // Frame 3: A did not move: its previous matrix catches up with the one of frame 2.
    manager.AdvanceFrame();
    manager.UpdateAll(scene);
    EXPECT_TRUE(SameMatrix(a->GetTransformInfo().prevWorldMatrix, a->GetTransformInfo().worldMatrix));
    EXPECT_EQ(a->previousFrameRolls, 2);
}

TEST_F(RendererUpdateManagerTest, SingleUpdatesRunOnlyWhenNeededAndWriteNoNodeOutsideTheScene)
{
    RegisterCountingTypes();
    TestRenderer* member = MakeRenderer("Member");
    member->SetLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(1, 2, 3)));
    Move(member, Vector3f(5, 0, 0));
    // Being in the scene with a pending move is enough to be out of date; no batch has run yet.
    EXPECT_FALSE(manager.IsUpToDate(*member));
    // Asking for the bounds runs the job for this one renderer. As a member of the scene it also
    // gets its scene node written, which the extent check reads.
    EXPECT_EQ(member->GetWorldAABB().m_Center, Vector3f(5, 0, 0));
    EXPECT_EQ(g_JobTransforms, 1);
    EXPECT_EQ(scene.GetBounds()[0].m_Extent, Vector3f(1, 2, 3));
    // The changed bit stays for the batch.
    manager.UpdateAll(scene);
    // The single update does not clear the node's changed bit, so the batch handles the transform
    // a second time: 1 + 1 = 2. After that the renderer is up to date and another question costs
    // no job.
    EXPECT_EQ(g_JobTransforms, 2);
    EXPECT_TRUE(manager.IsUpToDate(*member));
    member->GetWorldAABB();
    EXPECT_EQ(g_JobTransforms, 2);

    TestRenderer* outside = MakeRenderer("Outside", false);
    outside->SetLocalAABB(AABB(Vector3f(1, 0, 0), Vector3f(1, 1, 1)));
    // Entry 0 belongs to the member, the only renderer in the scene. The update of the outside one
    // must leave it byte for byte as it was, though it runs the job as well.
    const AABB before = scene.GetBounds()[0];
    EXPECT_EQ(outside->GetWorldAABB().m_Center, Vector3f(1, 0, 0));
    EXPECT_EQ(g_JobTransforms, 3);
    EXPECT_EQ(memcmp(&before, &scene.GetBounds()[0], sizeof(AABB)), 0);
}

TEST_F(RendererUpdateManagerTest, BoundsChangesReachTheNextBatch)
{
    RegisterDefaultTypes();
    TestRenderer* r = MakeRenderer();
    manager.UpdateAll(scene);
    // The transform stays put here. A change of the local bounds alone has to mark the renderer
    // for the next batch, or the scene would keep the old box.
    r->SetLocalAABB(AABB(Vector3f(0, 0, 2), Vector3f(1, 1, 1)));
    EXPECT_FALSE(manager.IsUpToDate(*r));
    manager.UpdateAll(scene);
    EXPECT_EQ(scene.GetBounds()[0].m_Center, Vector3f(0, 0, 2));
    r->SetEnabled(false);
    EXPECT_FALSE(manager.IsUpToDate(*r)); // no interest outside the scene
}

// The renderers linked on the node of the renderer's transform, in link order.
std::vector<Renderer*> LinkedOn(const Renderer& r)
{
    // The list head lives in the hierarchy block, indexed by node, and the renderers chain on from
    // there. The node is asked for on every call because reparenting or a rebuilt block can change
    // both the block and the index.
    std::vector<Renderer*> out;
    const TransformAccess node = r.GetGameObject().QueryTransform()->GetTransformAccess();
    for (Renderer* x = node.hierarchy->m_Renderers[node.index]; x != nullptr; x = x->GetNextOnTransformNode())
        out.push_back(x);
    return out;
}

// True when the last batch brought the renderer's cached matrix to its transform's world matrix.
bool CachedMatrixIsCurrent(Renderer* r)
{
    // Reads the stored info directly. GetWorldMatrix would update on demand and so hide a renderer
    // that the batch had missed.
    return SameMatrix(r->GetTransformInfo().worldMatrix, WorldOf(r->GetGameObject().QueryTransform()));
}

// A renderer is reached through its transform's node exactly while it is in the scene, wherever
// its node moves: each case changes the set-up, then the tree's root is moved and the batch run.
TEST_F(RendererUpdateManagerTest, BatchesReachRenderersThroughTheirNodesWhileInTheScene)
{
    RegisterDefaultTypes();
    struct Case
    {
        const char* name;
        std::function<void(Renderer* r, Renderer* other, Transform* parent)> change;
        bool inScene; // r
    };
    const Case cases[] = {
        {"joined", [](Renderer*, Renderer*, Transform*) {}, true},
        {"disabled", [](Renderer* r, Renderer*, Transform*) { r->SetEnabled(false); }, false},
        {"enabled again",
         [](Renderer* r, Renderer*, Transform*)
         {
             // Leaving and joining again must not link the renderer twice; the list compared below
             // would then hold it two times.
             r->SetEnabled(false);
             r->SetEnabled(true);
         },
         true},
        {"object deactivated", [](Renderer* r, Renderer*, Transform*) { r->GetGameObject().SetActive(false); }, false},
        {"moved under another tree",
         [](Renderer* r, Renderer*, Transform* parent) { r->GetGameObject().QueryTransform()->SetParent(parent); },
         true},
        {"moved under another tree and back to a root",
         [](Renderer* r, Renderer*, Transform* parent)
         {
             Transform* t = r->GetGameObject().QueryTransform();
             // Each call moves the node to another hierarchy. The renderer ends under no parent,
             // so the root moved afterwards is its own transform.
             t->SetParent(parent);
             t->SetParent(nullptr);
             t->SetParent(parent);
             t->SetParent(nullptr);
         },
         true},
        {"block regrown",
         [](Renderer* r, Renderer*, Transform*)
         {
             Transform* t = r->GetGameObject().QueryTransform();
             // Asking for more than the present capacity forces a larger block, and the renderer
             // lists have to move into it with the nodes.
             t->GetRoot().SetHierarchyCapacity(t->GetHierarchy()->m_Capacity + 5);
         },
         true},
        {"other renderer of the object destroyed",
         [](Renderer*, Renderer* other, Transform*) { DestroyObjectChecked(other, false); }, true},
        {"other renderer of the object disabled",
         [](Renderer*, Renderer* other, Transform*) { other->SetEnabled(false); }, true},
        {"destroyed", [](Renderer* r, Renderer*, Transform*) { DestroyObjectChecked(r, false); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // r and other (the same system) share the child of a two-node tree; parent heads another tree.
        TestRenderer* holder = MakeRenderer("Holder");
        GameObject* go = MakeObject("Shared");
        // Both renderers hang on one node, so removing one must take just that link out of the
        // list and leave the node followed for the other.
        Renderer* r = AddRenderer(go, TypeOf<TestRenderer>());
        Renderer* other = AddRenderer(go, TypeOf<OtherTestRenderer>());
        go->QueryTransform()->SetParent(holder->GetGameObject().QueryTransform());
        Transform* parent = MakeObject("Parent")->QueryTransform();
        parent->SetLocalPosition(Vector3f(0, 0, 9));
        // This batch uses up the changes from joining. Without it, a match at the end could come
        // from those and not from the move of the root.
        manager.UpdateAll(scene);
        // The change may destroy either renderer, after which its pointer must not be used. The
        // IDs are taken first and looked up afterwards to learn who is left.
        const int32_t rID = r->GetInstanceID();
        const int32_t otherID = other->GetInstanceID();
        c.change(r, other, parent);
        const bool otherLives = InstanceIDToObjectNoLoad(otherID) != nullptr;
        const bool rLives = InstanceIDToObjectNoLoad(rID) != nullptr;
        const bool otherInScene = otherLives && other->IsInScene();
        // The root is looked up after the change, as it may be the holder, the other parent or the
        // object itself. Moving it changes the world matrix of every node below, so the shared
        // node must be reached without being moved itself.
        Transform* root = &go->QueryTransform()->GetRoot();
        root->SetLocalPosition(root->GetLocalPosition() + Vector3f(1, 2, 3));
        manager.AdvanceFrame();
        manager.UpdateAll(scene);

        std::vector<Renderer*> expected;
        if (c.inScene)
            expected.push_back(r);
        if (otherInScene)
            expected.push_back(other);
        // The list is read through r, so it can only be looked at while r is alive. When r was
        // destroyed, the matrix check on the other renderer remains.
        if (rLives)
        {
            std::vector<Renderer*> linked = LinkedOn(*r);
            // The order on the node is not at issue here, and disabling and enabling again may
            // change it, so both lists are sorted before they are compared.
            std::sort(linked.begin(), linked.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(linked, expected);
            EXPECT_EQ(r->IsInScene(), c.inScene);
            if (c.inScene)
            {
                EXPECT_TRUE(CachedMatrixIsCurrent(r));
            }
        }
        if (otherInScene)
        {
            EXPECT_TRUE(CachedMatrixIsCurrent(other));
        }
        // An update on demand still serves a renderer outside the scene.
        if (rLives && !c.inScene)
        {
            EXPECT_FALSE(manager.IsUpToDate(*r));
            // The renderer outside the scene stays not up to date, yet its matrix is computed when
            // asked for and shows the moved root.
            EXPECT_EQ(r->GetWorldMatrix().Get(0, 3), WorldOf(go->QueryTransform()).Get(0, 3));
        }
    }
}

// True when the renderers' transform-following system and their reparenting system both follow
// the node of the renderer's transform.
bool RendererSystemsFollow(const Renderer& r, const RendererUpdateManager& manager)
{
    const TransformAccess node = r.GetGameObject().QueryTransform()->GetTransformAccess();
    const int system = manager.GetSystemForType(r.GetRendererType());
    // The two systems serve different ends, one for moved transforms and one for changed parents.
    // A node followed by only one of them would go stale in some cases, so a mismatch is reported
    // here as well as by the caller.
    const bool moves = GetTransformChangeDispatch()->IsSystemInterested(*node.hierarchy, node.index, system);
    const bool reparenting =
        (node.hierarchy->m_HierarchySystemInterested[node.index] & (1u << GetRendererHierarchySystem())) != 0;
    EXPECT_EQ(moves, reparenting);
    return moves;
}

// A tree's block rebuilt from nothing (adding a RectTransform swaps the holder's Transform and does
// it) keeps every node's renderers and the systems that follow it; a renderer that leaves while
// the tree has no block is not brought back, one that joins meanwhile is linked and followed as if
// it had joined the block, and changes made before the block went are delivered without a move.
TEST_F(RendererUpdateManagerTest, RenderersAndFollowersOutlastARebuiltBlock)
{
    RegisterDefaultTypes();
    struct Case
    {
        const char* name;
        std::function<void(Transform* holder, Renderer* holderRenderer, Renderer* leaver)> change;
        bool holderLinked, leaverLinked;
    };
    const auto rejoinWithoutBlock = [](Transform* holder, Renderer* joiner)
    {
        // The steps matter: leave while the block exists, move so that the cache is out of date,
        // then join while there is no block. On rebuilding, the renderer must be linked, followed
        // and marked changed, or it would keep the matrix from before the move to x = 5.
        joiner->SetEnabled(false);
        holder->SetLocalPosition(Vector3f(5, 0, 0)); // missed while out of the scene
        holder->DestroyHierarchy();
        joiner->SetEnabled(true);
        holder->BuildHierarchy();
    };
    const Case cases[] = {
        {"RectTransform added to the holder",
         [](Transform* holder, Renderer*, Renderer*)
         { AddComponent(holder->GetGameObject(), TypeOf<RectTransform>()); },
         true, true},
        {"block destroyed and rebuilt",
         [](Transform* holder, Renderer*, Renderer*)
         {
             holder->DestroyHierarchy();
             holder->BuildHierarchy();
         },
         true, true},
        {"a renderer disabled while there is no block",
         [](Transform* holder, Renderer*, Renderer* leaver)
         {
             // With no block there is no node list to unlink from. The rebuild must notice that
             // the renderer has left and not link it from what was kept.
             holder->DestroyHierarchy();
             leaver->SetEnabled(false);
             holder->BuildHierarchy();
         },
         true, false},
        {"a node's only renderer disabled while there is no block",
         [](Transform* holder, Renderer* holderRenderer, Renderer*)
         {
             // The holder's node then has no renderer left, so the rebuild must also drop the
             // renderer systems' interest in it, while the child's node keeps its own.
             holder->DestroyHierarchy();
             holderRenderer->SetEnabled(false);
             holder->BuildHierarchy();
         },
         false, true},
        {"a renderer enabled again while there is no block",
         [&](Transform* holder, Renderer*, Renderer* leaver) { rejoinWithoutBlock(holder, leaver); }, true, true},
        {"a node's only renderer enabled again while there is no block",
         [&](Transform* holder, Renderer* holderRenderer, Renderer*) { rejoinWithoutBlock(holder, holderRenderer); },
         true, true},
        {"a renderer's bounds changed while there is no block",
         [](Transform* holder, Renderer* holderRenderer, Renderer*)
         {
             holder->DestroyHierarchy();
             // The transform does not change at all in this case. The mark left by the new bounds
             // has to survive until the block is back, so that the next batch writes a centre of
             // (0, 3, 0).
             holderRenderer->SetLocalAABB(AABB(Vector3f(0, 3, 0), Vector3f(1, 1, 1)));
             holder->BuildHierarchy();
         },
         true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestRenderer* holder = MakeRenderer("Holder");
        TestRenderer* child = MakeRenderer("Child");
        // The leaver shares the child's node with another renderer, while the holder is alone on
        // its own. This separates taking one link out from emptying a node.
        Renderer* leaver = AddRenderer(&child->GetGameObject(), TypeOf<OtherTestRenderer>());
        Transform* childTransform = child->GetGameObject().QueryTransform();
        childTransform->SetParent(holder->GetGameObject().QueryTransform());
        TransformChangeDispatch& dispatch = *GetTransformChangeDispatch();
        // A system that has nothing to do with renderers follows the child's node too, to show
        // that the rebuild keeps the interest of others.
        const int follower = dispatch.RegisterSystem(kChangePosition);
        ASSERT_GE(follower, 0);
        dispatch.SetSystemInterested(*childTransform->GetHierarchy(), childTransform->GetHierarchyIndex(), follower,
                                     true);
        manager.UpdateAll(scene);
        // Kept only to compare addresses; the block behind it may be gone after the change and
        // must not be read.
        const TransformHierarchy* before = childTransform->GetHierarchy();

        c.change(holder->GetGameObject().QueryTransform(), holder, leaver);
        // Asked for again because adding the RectTransform replaces the holder's transform, which
        // leaves an earlier pointer stale.
        Transform* holderTransform = holder->GetGameObject().QueryTransform();
        ASSERT_EQ(childTransform->GetParent(), holderTransform);
        ASSERT_NE(childTransform->GetHierarchy(), nullptr);
        EXPECT_NE(childTransform->GetHierarchy(), before); // the block was rebuilt
        EXPECT_EQ(LinkedOn(*holder), c.holderLinked ? std::vector<Renderer*>{holder} : std::vector<Renderer*>{});
        // A renderer that joins goes to the front of the list, so the leaver, added after the
        // child, comes first. Leaving and joining again puts it at the front once more, which
        // gives the same order.
        std::vector<Renderer*> expected{leaver, child};
        if (!c.leaverLinked)
            expected = {child};
        EXPECT_EQ(LinkedOn(*child), expected);
        EXPECT_EQ(RendererSystemsFollow(*holder, manager), c.holderLinked);
        EXPECT_TRUE(RendererSystemsFollow(*child, manager));
        EXPECT_TRUE(dispatch.IsSystemInterested(*childTransform->GetHierarchy(), childTransform->GetHierarchyIndex(),
                                                follower));

        // This batch runs before any further move, so it shows that changes pending from before or
        // during the time without a block are delivered by themselves.
        manager.AdvanceFrame();
        manager.UpdateAll(scene);
        // Neither rotated nor scaled: the world bounds are the local ones moved to its place.
        if (c.holderLinked)
        {
            EXPECT_EQ(scene.GetBounds()[holder->GetSceneHandle()].m_Center,
                      holderTransform->GetPosition() + holder->GetTransformInfo().localAABB.m_Center);
        }
        // A renderer that has left is exempt here: its cache may match by chance as long as
        // nothing has moved.
        EXPECT_TRUE(CachedMatrixIsCurrent(holder) || !c.holderLinked);
        EXPECT_TRUE(CachedMatrixIsCurrent(child));
        EXPECT_TRUE(CachedMatrixIsCurrent(leaver) || !c.leaverLinked);

        // Now everything moves, so the check can work both ways: a linked renderer must match, and
        // one that left must still hold its old matrix. A match there would mean the batch reached
        // it after all.
        holderTransform->SetLocalPosition(Vector3f(1, 2, 3));
        manager.AdvanceFrame();
        manager.UpdateAll(scene);
        EXPECT_EQ(CachedMatrixIsCurrent(holder), c.holderLinked);
        EXPECT_TRUE(CachedMatrixIsCurrent(child));
        EXPECT_EQ(child->GetTransformInfo().worldMatrix.Get(0, 3), 1.0f);
        EXPECT_EQ(CachedMatrixIsCurrent(leaver), c.leaverLinked);
        // Nothing in the test collects the follower's changes, so its bit on the child's node
        // still stands after the renderer batches. The child did not move itself; the bit comes
        // from the move of its parent.
        const TransformAccess node = childTransform->GetTransformAccess();
        EXPECT_NE(node.hierarchy->m_SystemChanged[node.index] & (1u << follower), 0u);
    }
}

// The load repair that merges a game object's two transforms into one keeps on the one left the
// renderers and the systems that followed either.
TEST_F(RendererUpdateManagerTest, RenderersAndFollowersOutlastMergedTransforms)
{
    RegisterDefaultTypes();
    struct Case
    {
        const char* name;
        bool rect;          // the second transform is a RectTransform (it takes the first one's place)
        bool followsSecond; // the other system follows the second transform, else the first
    };
    const Case cases[] = {
        {"a RectTransform takes the first transform's place", true, false},
        {"a second plain transform goes", false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestRenderer* holder = MakeRenderer("Holder");
        GameObject& go = holder->GetGameObject();
        Transform* first = go.QueryTransform();
        // The second transform is appended straight to the component list, giving the object the
        // doubled state that the repair is meant for.
        Transform* second = c.rect ? MakeTestRectTransform()
                                   : static_cast<Transform*>(
                                         Object::Produce(TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault));
        go.AppendComponentPair(second);
        Transform* followed = c.followsSecond ? second : first;
        // Interest is recorded per node of a block, so the followed transform needs a hierarchy
        // before the system can be attached to it.
        followed->EnsureHierarchy();
        TransformChangeDispatch& dispatch = *GetTransformChangeDispatch();
        const int follower = dispatch.RegisterSystem(kChangePosition);
        ASSERT_GE(follower, 0);
        dispatch.SetSystemInterested(*followed->GetHierarchy(), followed->GetHierarchyIndex(), follower, true);
        manager.UpdateAll(scene);

        EXPECT_TRUE(GameObject::EnsureSingleTransform(go, false, false));
        Transform* left = go.QueryTransform();
        // The RectTransform wins over the plain transform even though it came second; between two
        // plain ones the first stays. The renderer was made on the first and the follower may sit
        // on the second, so the repair has to bring both together on the one left.
        ASSERT_EQ(left, c.rect ? second : first);
        // The transform left may have no block at this point, and the node lists and interests
        // below are read from it.
        left->EnsureHierarchy();
        EXPECT_EQ(LinkedOn(*holder), std::vector<Renderer*>{holder});
        EXPECT_TRUE(RendererSystemsFollow(*holder, manager));
        EXPECT_TRUE(dispatch.IsSystemInterested(*left->GetHierarchy(), left->GetHierarchyIndex(), follower));

        left->SetLocalPosition(Vector3f(1, 2, 3));
        manager.AdvanceFrame();
        manager.UpdateAll(scene);
        EXPECT_TRUE(CachedMatrixIsCurrent(holder));
        EXPECT_EQ(holder->GetTransformInfo().worldMatrix.Get(0, 3), 1.0f);
    }
}

// A clone's renderer is linked on the clone's node alone; the source stays linked on its own.
TEST_F(RendererUpdateManagerTest, ClonesLinkTheirOwnRenderers)
{
    RegisterDefaultTypes();
    TestRenderer* source = MakeRenderer("Source");
    GameObject* clone = static_cast<GameObject*>(CloneObject(source->GetGameObject()));
    ASSERT_NE(clone, nullptr);
    auto* copy = static_cast<Renderer*>(clone->QueryComponentByType(TypeOf<TestRenderer>()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(LinkedOn(*source), std::vector<Renderer*>{source});
    EXPECT_EQ(LinkedOn(*copy), std::vector<Renderer*>{copy});
    // Only the clone moves. If the copy had been linked on the source's node, or the source on the
    // clone's, one of the two x values below would be wrong.
    clone->QueryTransform()->SetLocalPosition(Vector3f(4, 0, 0));
    manager.AdvanceFrame();
    manager.UpdateAll(scene);
    EXPECT_EQ(copy->GetTransformInfo().worldMatrix.Get(0, 3), 4.0f);
    EXPECT_EQ(source->GetTransformInfo().worldMatrix.Get(0, 3), 0.0f);
    DestroyGameObjectTree(clone);
    // The source's node is untouched by the clone's going.
    EXPECT_EQ(LinkedOn(*source), std::vector<Renderer*>{source});
}

std::vector<int> g_Prepared;
void PrepareType3(RenderableScene&, int32_t frame)
{
    // The hundreds tell the type and the rest the frame, so one number shows which callback ran
    // and with what: type 3 in frame 1 gives 301.
    g_Prepared.push_back(300 + frame);
}
void PrepareType1(RenderableScene&, int32_t frame)
{
    g_Prepared.push_back(100 + frame);
}

TEST_F(RendererUpdateManagerTest, PrepareCallbacksRunInTypeOrderWithTheFrame)
{
    g_Prepared.clear();
    // Type 3 is set before type 1, so the expected order can only come from the type numbers, not
    // from the order of the calls.
    manager.SetPrepareCallback(3, &PrepareType3);
    manager.SetPrepareCallback(1, &PrepareType1);
    // Type 12 lies outside the table and is ignored. Had it been stored, a third entry of 101
    // would follow.
    manager.SetPrepareCallback(12, &PrepareType1); // no such entry
    manager.AdvanceFrame();
    manager.PrepareAll(scene);
    EXPECT_EQ(g_Prepared, (std::vector<int>{101, 301}));
}

// A scene of renderers in hierarchies, a tenth of them moved per frame; the cached data of every
// renderer after each frame, as bytes.
std::vector<uint8_t> RunFrames(unsigned workers, int renderers, int frames, const std::function<Renderer*()>& make,
                               RendererUpdateManager& manager, RenderableScene& scene)
{
    ScopedJobWorkers jobs(workers);
    // The fixed seed gives each run the same scene and the same moves, without which the bytes of
    // two runs could not be compared.
    RandomGenerator random(7);
    std::vector<Renderer*> all;
    for (int i = 0; i < renderers; ++i)
    {
        Renderer* r = make();
        r->SetLocalAABB(AABB(Vector3f(random.NextFloat(), 0, 0), Vector3f(1, random.NextFloat(), 1)));
        Transform* t = r->GetGameObject().QueryTransform();
        // Every fourth renderer is a root and the next three become its children: for i = 6 the
        // parent is 6 - 2 = 4. This spreads the work over many small hierarchies.
        if (i % 4 != 0)
            t->SetParent(all[static_cast<size_t>(i - i % 4)]->GetGameObject().QueryTransform());
        // Every third renderer gets a z scale of 1 - 2 = -1, which mirrors it, and the x scale
        // makes the scaling uneven. Together with the plain ones this exercises different
        // transform types.
        t->SetLocalScale(Vector3f(1 + random.NextFloat(), 1, 1 + (i % 3 == 0 ? -2.0f : 0.0f)));
        all.push_back(r);
    }
    std::vector<uint8_t> out;
    for (int f = 0; f < frames; ++f)
    {
        // The draws may hit the same renderer twice, so a tenth is the upper limit. Moving a root
        // also changes its three children, which the batch has to follow.
        for (int k = 0; k < renderers / 10; ++k)
        {
            Renderer* r = all[static_cast<size_t>(random.Next() % static_cast<uint32_t>(renderers))];
            Transform* t = r->GetGameObject().QueryTransform();
            t->SetLocalPosition(Vector3f(random.NextFloat() * 10, random.NextFloat(), -random.NextFloat()));
            t->SetLocalRotation(
                NormalizeSafeRotation(Quaternionf(random.NextFloat(), random.NextFloat(), random.NextFloat(), 1)));
        }
        // The frame must advance first: preparation is handed the new number, and the previous
        // matrices roll once per frame.
        manager.AdvanceFrame();
        manager.PrepareAll(scene);
        manager.UpdateAll(scene);
        for (Renderer* r : all)
        {
            const TransformInfo& info = r->GetTransformInfo();
            // Matrices, bounds and transform type.
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&info.worldMatrix);
            // Copies the run of bytes from the world matrix through the transform type, so it
            // relies on the order of the members in TransformInfo. A member moved out of that
            // stretch would silently drop out of the comparison.
            out.insert(out.end(), p,
                       p + offsetof(TransformInfo, transformType) + sizeof(int32_t) -
                           offsetof(TransformInfo, worldMatrix));
            // The scene's own box is added as well, since the batch writes it separately from the
            // cached info.
            const AABB& node = scene.GetBounds()[r->GetSceneHandle()];
            const uint8_t* n = reinterpret_cast<const uint8_t*>(&node);
            out.insert(out.end(), n, n + sizeof(AABB));
            // The batch matches a direct computation.
            EXPECT_TRUE(SameMatrix(info.worldMatrix, WorldOf(r->GetGameObject().QueryTransform())));
        }
    }
    return out;
}

TEST_F(RendererUpdateManagerTest, ResultsAreTheSameWithOneAndFourWorkers)
{
    std::vector<uint8_t> results[2];
    const unsigned workers[2] = {1, 4};
    for (int run = 0; run < 2; ++run)
    {
        // Each run has a scene and a manager of its own, so nothing carries over from the first to
        // the second. The scopes are declared after them and so end first, before the globals
        // could point at dead objects.
        RenderableScene runScene;
        RendererUpdateManager runManager;
        ScopedGlobal<RenderableScene*> sceneScope(&SetRenderableScene, &runScene, &scene);
        ScopedGlobal<RendererUpdateManager*> managerScope(&SetRendererUpdateManager, &runManager, &manager);
        runManager.RegisterRendererType(TestRenderer::kType, &UpdateRendererTransformsJob, &BeginRendererJobData,
                                        &BeginSingleRendererJobData, &EndRendererJobData);
        // The renderers made in a run outlive it. They are disabled one by one below until the
        // scene is empty, because they would otherwise still refer to a scene that is gone.
        results[run] = RunFrames(
            workers[run], 2000, 6, [&] { return MakeRenderer("S"); }, runManager, runScene);
        // Leave the run's scene before it goes away.
        while (runScene.GetEntryCount() > 0)
            static_cast<TestRenderer*>(runScene.GetEntry(0).renderer)->SetEnabled(false);
    }
    ASSERT_FALSE(results[0].empty());
    ASSERT_EQ(results[0].size(), results[1].size());
    // The comparison sits inside EXPECT_TRUE, so a mismatch reports one line and does not print
    // two very large vectors.
    EXPECT_TRUE(results[0] == results[1]);
}
// Many frames of batched updates on four workers (the ThreadSanitizer preset runs it too).
TEST_F(RendererUpdateManagerTest, UpdateAllStressOnFourWorkers)
{
    RegisterDefaultTypes();
    // The checks are made inside RunFrames, where each of the 3000 matrices is compared after each
    // of the 20 frames. The returned bytes only need to be there.
    const std::vector<uint8_t> result = RunFrames(
        4, 3000, 20, [&] { return MakeRenderer("Stress"); }, manager, scene);
    EXPECT_FALSE(result.empty());
}
} // namespace
