// The Temple's plaque on a room holding its 11 names at 1/60 s frames: the stages' solves handing the
// finger still down from item to item with their clips, the third stage's reveal, the closing item's
// camera move, clip 3 and the finale to "End", "Begin" again, each giving the input-block count back;
// and a focus face missing from the room.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Temple/Temple_PlaquePuzzle.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/Graphs/CheckpointSupport.h"
#include "Tests/Game/Graphs/GraphEventSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/SaveSceneSupport.h"
#include "Tests/Game/SavingTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/TouchTestSupport.h"

#include <optional>
#include <string>
#include <vector>

namespace GameTest::TemplePlaqueGraph
{
// Runs the plaque graph on a hand-built room and follows a solve through touches, visibility,
// animation clips, the camera and the saved checkpoint. BuildRoom makes the objects before the
// graph is added, because the graph finds them by name at Start; Place then starts it and clears
// what the set-up left behind. Hold puts a finger on a stage, Item(...)->Solve() fires the chain,
// and Frame moves animations, camera and graph on. The input-block count is the common signal that
// a clip or camera move has finished, so most waits are for it to return to its earlier value.
#define GRAPH_LITERAL(graph, id, text, role) [[maybe_unused]] constexpr const char* k##id = text;
#include "Game/Graphs/Temple/Temple_PlaquePuzzle.literals.inc"
#undef GRAPH_LITERAL

// 15 frames at 1/60 s, well inside the 120 frames that the tests allow for a clip to finish.
constexpr float kClipSeconds = 0.25f;

class TemplePlaqueGraphTest : public SaveSceneFixture
{
  protected:
    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        s_DeltaTime = 1.0f / 60.0f;
        s_LevelTime = 0.0f;
        // The engine's time since level load now comes from s_LevelTime, which was set to zero
        // just above because a static outlives the previous test.
        levelTime.emplace(TarvoEngine::icall::Time_get_timeSinceLevelLoad, &LevelTime);
    }
    void TearDown() override
    {
        graph = nullptr;
        SaveSceneFixture::TearDown();
        levelTime.reset();
        // The clips are made by the fixture and not by the scene, so they are destroyed here,
        // after the base's teardown and not while the room's animations may still use them.
        for (::AnimationClip* clip : legacyClips)
            DestroySingleObject(clip);
    }
    static float LevelTime() { return s_LevelTime; }
    qv::Ref<TarvoEngine::GameObject> Named(const char* name) { return TarvoEngine::GameObject::Find(Text(name)); }
    template <class T> qv::Ref<T> On(const char* name) { return Named(name)->GetComponent<T>(); }
    // Makes a native clip and adds it to a new Animation component through its script wrapper,
    // under the same name that Playing asks for. The native component pointer is kept so that
    // Frame can update it by hand.
    void Animated(const char* name, const char* clip)
    {
        qv::Ref<TarvoEngine::Animation> animation = Make(name)->AddComponent<TarvoEngine::Animation>();
        legacyClips.push_back(MakeLegacyClip(clip, kClipSeconds));
        animation->AddClip(qv::AsObject<TarvoEngine::AnimationClip>(GetOrCreateScriptingWrapper(legacyClips.back())),
                           Text(clip));
        animations.push_back(static_cast<::Animation*>(GetCachedNativePointer(animation.get())));
    }
    // The view is a child of the face with its own disabled camera; x sets the views apart, so
    // moving from one face to another is a real camera move.
    void FaceWithView(const char* name, float x, bool locked)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        qv::Ref<TarvoEngine::GameObject> view = Make((std::string(name) + " View").c_str());
        view->get_transform()->SetParent(go->get_transform(), false);
        view->get_transform()->set_position(TarvoEngine::Vector3{x, 0.0f, -5.0f});
        Add<Game::FaceView>(view);
        Add<TarvoEngine::Camera>(view)->set_enabled(false);
        Add<Game::CameraLimitsFixed>(view);
        Add<Game::Face>(go)->Locked = locked;
    }
    // State 0 is waiting and 2 is active. Visibility is set separately from the state, since the
    // stages must be seen to change both.
    qv::Ref<ProbeItem> Probe(const char* name, int32_t state, bool shown)
    {
        qv::Ref<ProbeItem> item = Add<ProbeItem>(Make(name));
        item->Author(state);
        item->SetState(state);
        qv::Ref<Game::VisibilityController> v = Add<Game::VisibilityController>(item->get_gameObject());
        v->visible = shown;
        v->SetVisible(shown);
        return item;
    }
    // Every name on one object: stage 1 active and shown, stages 2 and 3 and the revealed item hidden
    // and waiting, the closing and completion items waiting, the two faces locked; each stage takes
    // touches.
    void BuildRoom(bool withFocusFace = true)
    {
        rig = Make("Main Camera");
        rig->AddComponent<TarvoEngine::Camera>();
        Add<Game::TouchReceiver>(rig);
        camera = Add<Game::CameraController>(rig);
        camera->moveRate = 8.0f;
        camera->startRate = 8.0f;
        controller = Wake(Add<Game::GameController>(Make("Game Controller")));
        RestoreStartupSwitches();
        controller->mainCamera = rig->get_transform();
        camera->SetActive(true);
        AddSavePath(Make("Managers"));
        FaceWithView("Temple Start Face", 0.0f, false);
        controller->startFace = On<Game::Face>("Temple Start Face");
        FaceWithView(kPlaqueBeginFace, 1.0f, true);
        // Leaving this face out removes one of the graph's names and nothing else, which is what
        // the last test needs.
        if (withFocusFace)
            FaceWithView(kPlaqueFocusFace, 2.0f, true);
        for (const char* stage : {kPlaqueStageItem1, kPlaqueStageItem2, kPlaqueStageItem3})
        {
            // Compares pointers, not text. That works because the loop's list is filled from the
            // same constants. Stage 1 gets 2 and shown; the other two get 0 and hidden.
            Probe(stage, stage == kPlaqueStageItem1 ? 2 : 0, stage == kPlaqueStageItem1);
            Add<TouchProbe>(Named(stage));
            Add<Game::TouchReceiver>(Named(stage));
        }
        // Hidden at 0, so the third stage's solve has to show it while leaving its state at 0.
        Probe(kPlaqueRevealedItem, 0, false);
        Probe(kPlaqueClosingItem, 0, true);
        Probe(kPlaqueCompletionItem, 0, true);
        Animated(kPlaqueAnimTarget1, kPlaqueClip1);
        Animated(kPlaqueAnimTarget2, kPlaqueClip2);
        Animated(kPlaqueAnimTarget3, kPlaqueClip3);
    }
    void Place()
    {
        graph = Add<Game::Temple_PlaquePuzzleComponent>(Make("Temple.Plaque.Graph"));
        graph->Start();
        graph->logic->add_End(qv::MakeDelegateFromLambda<Game::Temple_PlaquePuzzle::GraphEventHandler>(
            [this](qv::Ref<System::Object>, qv::Ref<Game::Temple_PlaquePuzzle::GraphEventArgs>)
            {
                ++ends;
                // Evaluated while "End" is being raised, so it records whether the checkpoint was
                // already stored by then. The empty test guards back().
                endedAfterCheckpoint = !Checkpoints().empty() && Checkpoints().back() == Ids({kPlaqueCheckpoint1})[0];
            }));
        GetDelayedCallManager().Update(0x7fffffff);
        // Reading the save mark clears it; with the log cleared too, tests start counting from a
        // placed and settled graph.
        Saved();
        LogLines().clear();
    }
    void Frame()
    {
        // The native animations are given this clock directly, so it advances by the same step as
        // the two engine times.
        now += s_DeltaTime;
        s_LevelTime += s_DeltaTime;
        s_Time += s_DeltaTime;
        // Animations and camera move before the graph, so the graph can see a clip's end or the
        // camera's arrival in the same frame.
        for (::Animation* a : animations)
            a->UpdateAnimation(now);
        camera->Update();
        camera->LateUpdate();
        graph->Update();
        GetDelayedCallManager().Update(0x7fffffff);
    }
    // Gives back the frames run, at most `limit`. Reaching the limit is not a failure in itself,
    // so the condition is asserted after the wait where it matters.
    template <class F> int FramesUntil(F done, int limit = 1200)
    {
        return GameTest::FramesUntil([this] { Frame(); }, done, limit);
    }
    qv::Ref<Game::PuzzleItem> Item(const char* name) { return On<Game::PuzzleItem>(name); }
    int32_t State(const char* name) { return Item(name)->get_State(); }
    bool Visible(const char* name) { return On<Game::VisibilityController>(name)->get_IsVisible(); }
    int32_t Touches(const char* name) { return On<Game::TouchReceiver>(name)->get_TouchCount(); }
    bool Playing(const char* target, const char* clip)
    {
        return On<TarvoEngine::Animation>(target)->IsPlaying(Text(clip));
    }
    bool Locked(const char* face) { return On<Game::Face>(face)->get_Locked(); }
    int32_t Blocks() { return controller->InputBlockCount(); }
    std::vector<int32_t> Checkpoints() { return SlotCheckpoints(*progress); }
    static std::vector<int32_t> Ids(std::initializer_list<const char*> names) { return CheckpointIds(names); }
    // A finger down on the stage.
    void Hold(const char* stage)
    {
        // The touch goes straight to the receiver, with no input system involved, and stays there
        // until something takes it away.
        qv::Ref<Game::TouchInfo> t = qv::New<Game::TouchInfo>();
        t->finger = 0;
        On<Game::TouchReceiver>(stage)->AddTouch(t);
    }
    // Stages 1 and 2 solved with their clips over.
    void PlayTwoStages()
    {
        Item(kPlaqueStageItem1)->Solve();
        // Solving stage 1 starts a clip that blocks input; stage 2 is solved only once the block
        // is gone. No finger is down here, so the chain also has to work with no touch to hand on.
        FramesUntil([&] { return Blocks() == 0; }, 120);
        Item(kPlaqueStageItem2)->Solve();
        FramesUntil([&] { return Blocks() == 0; }, 120);
    }

    static inline float s_LevelTime = 0.0f;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeSinceLevelLoad)>> levelTime;
    std::vector<::AnimationClip*> legacyClips;
    // Borrowed from components in the room, so these pointers are good only while the room exists;
    // the clips above are the fixture's own.
    std::vector<::Animation*> animations;
    float now = 0.0f;
    qv::Ref<TarvoEngine::GameObject> rig;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::Temple_PlaquePuzzleComponent> graph;
    int ends = 0;
    bool endedAfterCheckpoint = false;
};

// A stage solved while its finger is down: it goes to 0 and hides, the same touch goes on to the
// next stage, shown and active within that call, and the next stage's clip plays (input held until
// it ends).
struct StageCase
{
    const char* name;
    const char* solved;
    const char* next;
    const char* target;
    const char* clip;
    // Makes the test framework print the case's name in messages in place of raw bytes; as a
    // friend it is found through the argument's type.
    friend void PrintTo(const StageCase& c, std::ostream* os) { *os << c.name; }
};

class TemplePlaqueStageTest : public TemplePlaqueGraphTest, public ::testing::WithParamInterface<StageCase>
{
};

TEST_P(TemplePlaqueStageTest, AStageSolvedUnderTheFingerHandsItsTouchToTheNextStage)
{
    const StageCase& c = GetParam();
    BuildRoom();
    Place();
    // A pointer comparison again, valid since the cases hold the same constants. Stage 2 cannot be
    // the starting point before stage 1 is solved, so that is done first and its clip waited out.
    if (c.solved == kPlaqueStageItem2)
    {
        Item(kPlaqueStageItem1)->Solve();
        FramesUntil([&] { return Blocks() == 0; }, 120);
    }
    Hold(c.solved);
    // Counted after the finger goes down, so the later blocks + 1 measures the clip alone.
    const int32_t blocks = Blocks();
    // No Frame runs between this call and the checks up to the block count, so the whole handover
    // must happen inside Solve.
    Item(c.solved)->Solve();
    EXPECT_EQ(State(c.solved), 0);
    EXPECT_FALSE(Visible(c.solved));
    // Together with the next check this shows the touch is moved and not copied: from 1 and 0 it
    // goes to 0 and 1.
    EXPECT_EQ(Touches(c.solved), 0);
    EXPECT_EQ(Touches(c.next), 1) << "the same touch drives the next stage";
    EXPECT_EQ(State(c.next), 2);
    EXPECT_TRUE(Visible(c.next));
    EXPECT_TRUE(Playing(c.target, c.clip));
    EXPECT_EQ(Blocks(), blocks + 1) << "the clip holds input";
    FramesUntil([&] { return Blocks() == blocks; }, 120);
    EXPECT_EQ(Blocks(), blocks);
    // Neither of the first two stages may wake the closing item; that is left to the third.
    EXPECT_EQ(State(kPlaqueClosingItem), 0);
    EXPECT_FALSE(Saved());
    EXPECT_EQ(ends, 0);
}

// The numbers cross over: solving stage 1 plays clip 2 on target 2, and solving stage 2 plays clip
// 1 on target 1. The last argument names the tests One and Two instead of by index.
INSTANTIATE_TEST_SUITE_P(
    Stages, TemplePlaqueStageTest,
    ::testing::Values(StageCase{"One", kPlaqueStageItem1, kPlaqueStageItem2, kPlaqueAnimTarget2, kPlaqueClip2},
                      StageCase{"Two", kPlaqueStageItem2, kPlaqueStageItem3, kPlaqueAnimTarget1, kPlaqueClip1}),
    [](const ::testing::TestParamInfo<StageCase>& p) { return p.param.name; });

// Stage 3: no touch handed on, no clip; the revealed item shown and back at 0, the closing item active.
TEST_F(TemplePlaqueGraphTest, TheThirdStageRevealsItsItemAtZeroAndWakesTheClosingItem)
{
    BuildRoom();
    Place();
    PlayTwoStages();
    Hold(kPlaqueStageItem3);
    Item(kPlaqueStageItem3)->Solve();
    EXPECT_EQ(State(kPlaqueStageItem3), 0);
    EXPECT_FALSE(Visible(kPlaqueStageItem3));
    EXPECT_EQ(Touches(kPlaqueStageItem3), 1) << "kept";
    EXPECT_TRUE(Visible(kPlaqueRevealedItem));
    EXPECT_EQ(State(kPlaqueRevealedItem), 0);
    EXPECT_EQ(State(kPlaqueClosingItem), 2);
    // Still the same moment as the solve, where the earlier stages would already hold a block for
    // their clip.
    EXPECT_EQ(Blocks(), 0);
    EXPECT_FALSE(Saved());
}

// The closing item: the focus face unlocked and the camera moving (input held); clip 3 only after the
// arrival; its end makes the completion item active, saves the checkpoint and raises "End" in one
// Update; input free again.
TEST_F(TemplePlaqueGraphTest, TheClosingItemMovesTheCameraThenClipThreeThenTheFinaleInOneUpdate)
{
    BuildRoom();
    Place();
    PlayTwoStages();
    Item(kPlaqueStageItem3)->Solve();
    Item(kPlaqueClosingItem)->Solve();
    EXPECT_FALSE(Locked(kPlaqueFocusFace));
    EXPECT_EQ(Blocks(), 1) << "the camera's move";
    EXPECT_FALSE(Playing(kPlaqueAnimTarget3, kPlaqueClip3));
    FramesUntil([&] { return Playing(kPlaqueAnimTarget3, kPlaqueClip3); });
    // Read in the first frame in which clip 3 is seen playing, so the camera must have taken the
    // focus face's view by then.
    EXPECT_EQ(camera->get_TargetCamera(), On<Game::Face>(kPlaqueFocusFace)->GetCameraTarget()) << "arrived first";
    EXPECT_EQ(State(kPlaqueCompletionItem), 0);
    // Stops in the frame the completion item wakes. The save, the checkpoint and "End" are checked
    // with no further frame, so all must have happened in that one.
    FramesUntil([&] { return State(kPlaqueCompletionItem) == 2; });
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints(), Ids({kPlaqueCheckpoint1}));
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(endedAfterCheckpoint);
    // The block may outlast the finale by some frames, so its release is waited for separately.
    FramesUntil([&] { return Blocks() == 0; }, 120);
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(TemplePlaqueGraphTest, BeginTwiceUnlocksTheBeginFaceAndNothingElse)
{
    BuildRoom();
    Place();
    for (int i = 0; i < 2; ++i)
        graph->logic->Begin();
    EXPECT_FALSE(Locked(kPlaqueBeginFace));
    EXPECT_TRUE(Locked(kPlaqueFocusFace));
    // Stage 1 starts out active, so this shows that Begin leaves it alone.
    EXPECT_EQ(State(kPlaqueStageItem1), 2);
    EXPECT_FALSE(Saved());
    EXPECT_EQ(Blocks(), 0);
}

// The focus face missing: warned once at binding; the closing chain then stops with no block held.
TEST_F(TemplePlaqueGraphTest, WithoutItsFocusFaceTheClosingChainStopsWithNoBlockHeld)
{
    BuildRoom(false);
    FailedAsserts asserts;
    // Placed by hand instead of through Place, which clears the log and would lose the warning
    // given at binding.
    graph = Add<Game::Temple_PlaquePuzzleComponent>(Make("Temple.Plaque.Graph"));
    graph->Start();
    // The whole list is compared, so a second warning or one about another name would fail the
    // test too.
    EXPECT_EQ(WarningLines(), (std::vector<std::string>{std::string("2 Temple_PlaquePuzzle finds no object named ") +
                                                        kPlaqueFocusFace + " (focusFace)"}));
    LogLines().clear();
    // The stages do not need the focus face, so the chain still runs normally as far as the
    // closing item.
    PlayTwoStages();
    Item(kPlaqueStageItem3)->Solve();
    Item(kPlaqueClosingItem)->Solve();
    // One second of frames, four times the clip's length, so that a late clip, wake or held block
    // would have shown itself.
    FramesUntil([] { return false; }, 60);
    EXPECT_EQ(Blocks(), 0);
    EXPECT_FALSE(Playing(kPlaqueAnimTarget3, kPlaqueClip3));
    EXPECT_EQ(State(kPlaqueCompletionItem), 0);
    EXPECT_EQ(ends, 0);
}
} // namespace GameTest::TemplePlaqueGraph
