/*
 * Drives renderers in and out of the scene and checks the entries, handles and messages that
 * result. The scene keeps its entries packed: a handle is an index, and removing an entry moves
 * the last one into the gap. Between BeginIteration and EndIteration the array must hold still, so
 * changes are queued until ApplyPendingChanges or the visibility step carries them out. Camera
 * reports pass through NotifyVisible, and the step at the start of a later frame turns a missing
 * report into a single invisible message. Other tests cover the flags an entry copies from its
 * object, the rolling of previous-frame data, and destruction on a worker thread.
 */
#include "RenderingTestSupport.h"
#include "Runtime/Objects/DeleteBatch.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <algorithm>
#include <vector>

namespace
{
class RenderableSceneTest : public RendererTest
{
  protected:
    // In an empty scene the handles follow the order of creation, so renderer i starts at handle
    // i. The tests use the two interchangeably until something is removed.
    std::vector<TestRenderer*> MakeRenderers(int count)
    {
        std::vector<TestRenderer*> renderers;
        for (int i = 0; i < count; ++i)
            renderers.push_back(MakeRenderer());
        return renderers;
    }
    // One frame: the visibility step at its start, then the cameras' reports.
    void Frame(std::initializer_list<std::vector<int32_t>> cameras)
    {
        // The step judges the reports of the frame before, so it has to run ahead of the new ones.
        // A renderer that is no longer reported in one frame is told at the start of the next.
        RendererVisibilityStep();
        for (const std::vector<int32_t>& visible : cameras)
            scene.NotifyVisible(nullptr, 0, visible.data(), visible.size());
    }
};

TEST_F(RenderableSceneTest, RenderersJoinWhileEnabledAndActive)
{
    TestRenderer* r = MakeRenderer();
    ASSERT_EQ(r->GetSceneHandle(), 0);
    EXPECT_EQ(scene.GetEntry(0).renderer, r);
    EXPECT_EQ(scene.GetEntry(0).staticIndex, -1);
    EXPECT_EQ(scene.GetEntry(0).flagsWord, 1u << 30); // shadow casting 1, no LOD group
    r->SetShadowCastingMode(3);
    // The shadow casting mode sits in the top two bits of the word: mode 1 is 1 << 30, and mode 3
    // sets both bits, so the shift gives 3.
    EXPECT_EQ(scene.GetEntry(0).flagsWord >> 30, 3u);
    r->GetGameObject().SetLayer(5);
    EXPECT_EQ(scene.GetEntry(0).layer, 5u);
    r->SetEnabled(false);
    EXPECT_EQ(r->GetSceneHandle(), -1);
    EXPECT_EQ(scene.GetEntryCount(), 0u);
    r->SetEnabled(true);
    // The renderer is enabled again first, so the inactive GameObject alone is what takes it out
    // of the scene.
    r->GetGameObject().Deactivate(0);
    EXPECT_EQ(scene.GetEntryCount(), 0u);
    EXPECT_FALSE(MakeRenderer("Inactive", false)->IsInScene());
}

TEST_F(RenderableSceneTest, RemovalsWhileLockedApplyLargestHandleFirst)
{
    std::vector<TestRenderer*> r = MakeRenderers(8);
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(r[i]->GetSceneHandle(), i);
    scene.BeginIteration();
    // While the scene is locked a removal only marks the entry. All 8 entries stay and nobody's
    // handle moves, so code walking the array is not disturbed.
    r[3]->SetEnabled(false);
    r[7]->SetEnabled(false);
    EXPECT_EQ(scene.GetEntryCount(), 8u);
    EXPECT_NE(scene.GetEntry(3).flagsWord & kSceneEntryRemovalPending, 0u);
    EXPECT_EQ(r[6]->GetSceneHandle(), 6);
    scene.EndIteration();
    // Handle 7 goes first and merely shortens the array to 7 entries. Then handle 3 goes, and the
    // last entry, r[6], moves into its place, which leaves 6. The other way round, r[7] would move
    // to slot 3 and the queued handle 7 would lie past the end.
    scene.ApplyPendingChanges();
    EXPECT_EQ(scene.GetEntryCount(), 6u);
    EXPECT_EQ(r[5]->GetSceneHandle(), 5);
    EXPECT_EQ(r[6]->GetSceneHandle(), 3);
    EXPECT_EQ(scene.GetEntry(3).renderer, r[6]);
    EXPECT_EQ(r[3]->GetSceneHandle(), -1);
    EXPECT_EQ(r[7]->GetSceneHandle(), -1);
}

TEST_F(RenderableSceneTest, RemovingTheLastEntryOnlyShrinks)
{
    std::vector<TestRenderer*> r = MakeRenderers(3);
    // The last entry has nothing behind it to move into the gap, so the other handles stay as they
    // were.
    r[2]->SetEnabled(false);
    EXPECT_EQ(scene.GetEntryCount(), 2u);
    EXPECT_EQ(r[0]->GetSceneHandle(), 0);
    EXPECT_EQ(r[1]->GetSceneHandle(), 1);
}

TEST_F(RenderableSceneTest, InvalidHandlesAreReportedAndChangeNothing)
{
    std::vector<TestRenderer*> r = MakeRenderers(2);
    // With two entries the valid handles are 0 and 1, so 2 is the first one past the end. The
    // capture is made anew for each handle, so every count covers a single call.
    for (int handle : {99, 2, -1})
    {
        ConsoleCapture console;
        EXPECT_EQ(scene.RemoveRenderer(handle), nullptr);
        EXPECT_EQ(console.Count("Invalid SceneHandle"), 1u) << handle;
    }
    EXPECT_EQ(scene.GetEntryCount(), 2u);
    EXPECT_EQ(r[0]->GetSceneHandle(), 0);
    EXPECT_EQ(r[1]->GetSceneHandle(), 1);
}

TEST_F(RenderableSceneTest, ChangesWhileLockedEndInTheLastState)
{
    std::vector<TestRenderer*> r = MakeRenderers(3);
    TestRenderer* late = MakeRenderer("Late", false);
    scene.BeginIteration();
    // Removed and added again: registered at a new handle.
    r[0]->SetEnabled(false);
    // The old entry is already marked for removal, so enabling again queues an addition instead of
    // reviving it. Until both are applied the renderer has no handle.
    r[0]->SetEnabled(true);
    EXPECT_EQ(r[0]->GetSceneHandle(), -1);
    // Added while locked: no handle until the queue is applied; deactivated before: cancelled.
    late->GetGameObject().Activate();
    EXPECT_EQ(late->GetSceneHandle(), -1);
    TestRenderer* cancelled = MakeRenderer("Cancelled", false);
    cancelled->GetGameObject().Activate();
    // Leaving while still queued takes the addition back, so this renderer never gets an entry.
    cancelled->GetGameObject().Deactivate(0);
    scene.EndIteration();
    scene.ApplyPendingChanges();
    // Three to begin with, plus late. r[0] is removed and added once each, which leaves the count
    // alone, but it may come back at another handle, so the check below asks only for a valid one.
    EXPECT_EQ(scene.GetEntryCount(), 4u);
    EXPECT_GE(r[0]->GetSceneHandle(), 0);
    EXPECT_EQ(scene.GetEntry(r[0]->GetSceneHandle()).renderer, r[0]);
    EXPECT_EQ(scene.GetEntry(late->GetSceneHandle()).renderer, late);
    EXPECT_EQ(cancelled->GetSceneHandle(), -1);
    // The rule that every move in the array has to keep: the renderer in entry i stores i as its
    // handle.
    for (size_t i = 0; i < scene.GetEntryCount(); ++i)
        EXPECT_EQ(scene.GetEntry(static_cast<int>(i)).renderer->GetSceneHandle(), static_cast<int>(i));
    EXPECT_EQ(scene.GetPendingAddCount(), 0u);
    EXPECT_EQ(scene.GetPendingRemovalCount(), 0u);
}

TEST_F(RenderableSceneTest, EnablingDuringIterationWaitsForThePendingChanges)
{
    TestRenderer* r = MakeRenderer();
    r->SetEnabled(false);
    scene.BeginIteration();
    r->SetEnabled(true);
    EXPECT_EQ(r->GetSceneHandle(), -1);
    // Ending the iteration only lifts the lock. The queue waits for a separate
    // ApplyPendingChanges, so the handle is still -1 here.
    scene.EndIteration();
    EXPECT_EQ(r->GetSceneHandle(), -1);
    scene.ApplyPendingChanges();
    EXPECT_EQ(r->GetSceneHandle(), 0);
}

TEST_F(RenderableSceneTest, VisibilityIsSentOncePerChange)
{
    // The tests call the step by hand, so this checks that the player loop runs the same function.
    EXPECT_EQ(GetPlayerLoopStepTable().steps[kStepRenderListUpdate], &RendererVisibilityStep);
    std::vector<TestRenderer*> r = MakeRenderers(3);
    // Frame 1: two cameras see renderer 0, one sees renderer 1.
    Frame({{0, 1}, {0}});
    EXPECT_EQ(r[0]->becameVisible, 1);
    EXPECT_EQ(r[1]->becameVisible, 1);
    EXPECT_TRUE(r[0]->IsVisibleInScene());
    // Frame 2: only renderer 0 is seen; nothing is sent yet.
    Frame({{0}});
    EXPECT_EQ(r[0]->becameVisible, 1);
    EXPECT_EQ(r[1]->becameInvisible, 0);
    // Frame 3: renderer 1 hears at the start of the frame, renderer 0 is still seen.
    RendererVisibilityStep();
    EXPECT_EQ(r[1]->becameInvisible, 1);
    EXPECT_FALSE(r[1]->IsRendererVisible());
    EXPECT_EQ(r[0]->becameInvisible, 0);
    // This is the third frame's report, made directly because the step has already run for that
    // frame and Frame would run it a second time.
    scene.NotifyVisible(nullptr, 0, std::vector<int32_t>{0}.data(), 1);
    // The step in the first empty frame still finds the report just made. The step in the second
    // finds none and sends the message.
    Frame({});
    Frame({});
    EXPECT_EQ(r[0]->becameInvisible, 1);
    EXPECT_EQ(r[1]->becameInvisible, 1);
    EXPECT_EQ(r[2]->becameVisible + r[2]->becameInvisible, 0);
}

TEST_F(RenderableSceneTest, LeavingTheSceneWhileVisibleSendsInvisibleOnce)
{
    TestRenderer* r = MakeRenderer();
    Frame({{0}});
    r->SetEnabled(false);
    // Leaving the scene sends the message at once, without waiting for the next step.
    EXPECT_EQ(r->becameInvisible, 1);
    // Two empty frames are enough for an ordinary loss of visibility to be reported, so a second
    // message for the same change would show up here.
    Frame({});
    Frame({});
    r->SetEnabled(true);
    Frame({});
    EXPECT_EQ(r->becameInvisible, 1);
    EXPECT_EQ(r->becameVisible, 1);
}

TEST_F(RenderableSceneTest, HandlersThatDisableRenderersAreDeferred)
{
    std::vector<TestRenderer*> r = MakeRenderers(3);
    scene.BeginIteration();
    r[1]->SetEnabled(false); // as a handler would while the scene notifies
    scene.EndIteration();
    // The queued removal keeps its entry out of the notifications.
    scene.NotifyVisible(nullptr, 0, std::vector<int32_t>{0, 1, 2}.data(), 3);
    EXPECT_EQ(r[1]->becameVisible, 0);
    EXPECT_EQ(r[2]->becameVisible, 1);
    // The step also applies the queue. Entry 1 goes, and r[2] moves from handle 2 into its place.
    RendererVisibilityStep();
    EXPECT_EQ(scene.GetEntryCount(), 2u);
    EXPECT_EQ(r[2]->GetSceneHandle(), 1);
}

TEST_F(RenderableSceneTest, TwoRenderersKeepTheirGameObjectsHierarchyInterest)
{
    GameObject* go = MakeObject("Two");
    Renderer* first = AddRenderer(go, TypeOf<TestRenderer>());
    Renderer* second = AddRenderer(go, TypeOf<OtherTestRenderer>());
    Transform* t = go->QueryTransform();
    const uint32_t bit = 1u << GetRendererHierarchySystem();
    // The hierarchy and index are looked up on every call, so the answer is the current one. The
    // bit belongs to the transform, which both renderers share.
    auto interested = [&]
    { return (t->GetHierarchy()->m_HierarchySystemInterested[t->GetHierarchyIndex()] & bit) != 0; };
    EXPECT_EQ(GetSceneRendererCountOfGameObject(go->GetInstanceID()), 2);
    EXPECT_TRUE(interested());
    // One of two renderers has left, so the shared bit has to stay. It is cleared when the count
    // of the GameObject's renderers in the scene falls to 0.
    first->SetEnabled(false);
    EXPECT_TRUE(interested());
    second->SetEnabled(false);
    EXPECT_FALSE(interested());
    EXPECT_EQ(GetSceneRendererCountOfGameObject(go->GetInstanceID()), 0);
}
TEST_F(RenderableSceneTest, DestroyedRenderersLeaveNoEntryBehind)
{
    std::vector<TestRenderer*> r = MakeRenderers(2);
    scene.BeginIteration();
    // Made under the lock and never applied, so it is still a queued addition when it is destroyed
    // below.
    TestRenderer* queued = MakeRenderer("Queued");
    scene.EndIteration();
    // Destruction has to take the renderer out of the queue too, or ApplyPendingChanges would
    // later add a pointer to a deleted object.
    DestroyObjectChecked(queued, false);
    DestroyObjectChecked(r[0], false);
    EXPECT_EQ(scene.GetEntryCount(), 1u);
    EXPECT_EQ(scene.GetEntry(0).renderer, r[1]);
    EXPECT_EQ(r[1]->GetSceneHandle(), 0);
    scene.ApplyPendingChanges();
    EXPECT_EQ(scene.GetEntryCount(), 1u);
}
TEST_F(RenderableSceneTest, EntryFollowsTheGameObjectsWillRenderObjectReceivers)
{
    TestRenderer* r = MakeRenderer();
    GameObject& go = r->GetGameObject();
    EXPECT_EQ(scene.GetEntry(0).flagsWord & kSceneEntryWillRenderObject, 0u);
    auto* receiver = static_cast<Component*>(
        Object::Produce(TypeOf<WillRenderObjectComponent>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The renderer is already in the scene, so adding the receiver has to update the existing
    // entry, and destroying it has to clear the flag again.
    go.AddComponentInternal(receiver);
    EXPECT_NE(scene.GetEntry(0).flagsWord & kSceneEntryWillRenderObject, 0u);
    DestroyObjectChecked(receiver, false);
    EXPECT_EQ(scene.GetEntry(0).flagsWord & kSceneEntryWillRenderObject, 0u);
    // Joining reads the mask too.
    go.AddComponentInternal(static_cast<Component*>(
        Object::Produce(TypeOf<WillRenderObjectComponent>(), 0, kMemBaseObject, kCreateObjectDefault)));
    r->SetEnabled(false);
    r->SetEnabled(true);
    EXPECT_NE(scene.GetEntry(0).flagsWord & kSceneEntryWillRenderObject, 0u);
}
} // namespace

TEST_F(RenderableSceneTest, PreviousFrameDataRollsForEveryLiveEntryOfThatFrame)
{
    // More entries than a group of eight: matches at the edges of the groups and in the tail; one
    // of them removed while the scene is locked.
    std::vector<TestRenderer*> r = MakeRenderers(21);
    // The 21 entries make groups 0 to 7 and 8 to 15 and a tail of 16 to 20. The marks sit on the
    // first and last entry of both groups and at the end of the tail, with 13 being the one
    // removed.
    const std::vector<int> marked = {0, 7, 8, 13, 15, 19, 20};
    int32_t* frames = scene.GetUpdateFrames();
    for (int i = 0; i < 21; ++i)
        frames[i] = std::find(marked.begin(), marked.end(), i) != marked.end() ? 7 : 6;
    scene.BeginIteration();
    // Under the lock entry 13 stays in the array with its frame still at 7, so the update has to
    // leave it out because of its pending removal, not its frame number.
    r[13]->SetEnabled(false);
    scene.UpdatePreviousFrameDataFor(7);
    scene.EndIteration();
    for (int i = 0; i < 21; ++i)
    {
        const bool rolls = i != 13 && std::find(marked.begin(), marked.end(), i) != marked.end();
        EXPECT_EQ(rolls ? 1 : 0, r[i]->previousFrameRolls) << "entry " << i;
    }
}

// Each of the 400 frames creates and destroys 15 renderers (a root, six children and eight passing
// ones), so only the three steady ones may remain.
TEST_F(RenderableSceneTest, RenderersBatchDeletedWhileFramesRenderLeaveTheSceneToTheMainThread)
{
    // Hierarchies of renderers are destroyed while a frame holds the scene, others join meanwhile
    // (queued additions): their destructors run on the deletion worker while this thread queues and
    // applies, so the worker must never read the scene's queue.
    StartDeletionWorker();
    std::vector<TestRenderer*> steady = MakeRenderers(3);
    for (int frame = 0; frame < 400; ++frame)
    {
        GameObject* root = MakeGameObject("Doomed", true);
        // The root joins before the lock and has a real entry, while the children below are made
        // under it and are only queued. Destroying the tree thus covers a marked removal and
        // cancelled additions together.
        AddRenderer(root, TypeOf<TestRenderer>());
        scene.BeginIteration();
        for (int i = 0; i < 6; ++i)
        {
            GameObject* child = MakeGameObject("DoomedChild", true);
            AddRenderer(child, TypeOf<TestRenderer>());
            child->QueryTransform()->SetParent(root->QueryTransform());
        }
        DestroyGameObjectTree(root);
        for (int i = 0; i < 8; ++i)
        {
            // Queued while the frame holds the scene, and gone again before it ends.
            GameObject* passing = MakeGameObject("Passing", true);
            AddRenderer(passing, TypeOf<TestRenderer>());
            DestroyGameObjectTree(passing);
        }
        scene.EndIteration();
        scene.ApplyPendingChanges();
    }
    // The worker is stopped before the checks, so that no destructor runs beside them.
    StopDeletionWorker();
    ASSERT_EQ(scene.GetEntryCount(), steady.size());
    // Looked up through the stored handle, which has to lead back to the same renderer wherever
    // its entry is now.
    for (size_t i = 0; i < steady.size(); ++i)
        EXPECT_EQ(scene.GetEntry(steady[i]->GetSceneHandle()).renderer, steady[i]);
    EXPECT_EQ(scene.GetPendingAddCount(), 0u);
}
