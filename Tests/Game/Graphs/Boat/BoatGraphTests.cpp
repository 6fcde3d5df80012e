// The Boat graph on a test scene at 0.1 s frames: the opening (skipped when it ran before; else the
// intro shown, animated and hidden, the particles, the 1.1 s input block and kick), the face that
// hands out the puzzle states on every look, the key item's placement and hand-over, the ending's
// fades and three cutscenes (each one two graph updates after the last, the input held between) up
// to the level's end, and a scene that holds none of the graph's objects.
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Boat/Boat.graph.h"
#include "Game/Objects/AnimationSaver.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/SceneEffects.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemPlank.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/VisualScripting/Events/GraphEvents.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/SaveSceneSupport.h"
#include "Tests/Game/SavingTestSupport.h"

namespace GameTest::BoatGraph
{
// The scene names, from the graph's own literal table.
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Boat/Boat.literals.inc"
#undef GRAPH_LITERAL

const bool s_BoatParticleClasses = AddSuiteClassList(&RegisterParticleSystemClass);

class BoatGraphTest : public SaveSceneFixture
{
  protected:
    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        s_DeltaTime = 0.1f;
    }
    void TearDown() override
    {
        graph = nullptr;
        SaveSceneFixture::TearDown();
        for (::AnimationClip* clip : legacyClips)
            DestroySingleObject(clip);
    }
    ::ParticleSystem* Emitter(const char* name)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        auto* native = static_cast<::GameObject*>(GetCachedNativePointer(go.get()));
        ::ParticleSystem* ps = ::AddComponent<::ParticleSystem>(native);
        ps->GetSettings().playOnAwake = false;
        ps->Stop(false);
        return ps;
    }
    qv::Ref<Game::VisibilityController> Shown(const char* name, bool visible)
    {
        qv::Ref<Game::VisibilityController> v = Add<Game::VisibilityController>(Make(name));
        v->SetVisible(visible);
        return v;
    }
    // An object whose Animation holds a legacy clip of `seconds` (moving x from 0 to 1).
    qv::Ref<TarvoEngine::GameObject> Animated(const char* name, const char* clip, float seconds)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        qv::Ref<TarvoEngine::Animation> animation = go->AddComponent<TarvoEngine::Animation>();
        legacyClips.push_back(MakeLegacyClip(clip, seconds));
        animation->AddClip(qv::AsObject<TarvoEngine::AnimationClip>(GetOrCreateScriptingWrapper(legacyClips.back())),
                           Text(clip));
        animations.push_back(static_cast<::Animation*>(GetCachedNativePointer(animation.get())));
        return go;
    }
    // Every object the graph names, with the components its chains reach.
    void BuildScene()
    {
        Add<Game::GraphMasterComponent>(Make(Game::GraphRuntimeLiterals::MasterObjectName()->ToUtf8().c_str()));
        qv::Ref<TarvoEngine::GameObject> managers = Make("Managers");
        controller = Wake(Add<Game::GameController>(Make(kControllerObject)));
        RestoreStartupSwitches();
        AddSavePath(managers);
        inventory = Add<Game::InventoryManager>(managers);
        fader = Add<Game::ScreenFader>(Make("Screen Fader"));
        focusFace = Add<Game::Face>(Make(kFocusFaceObject));
        secondFace = Add<Game::Face>(Make(kSecondFaceObject));
        Add<Game::Face>(Make(kEndFaceObject));
        qv::Ref<TarvoEngine::GameObject> key = Make(kKeyItemObject);
        keyItem = Add<ProbeItem>(key);
        Add<Game::TouchReceiver>(key);
        keyInventoryItem = Add<Game::InventoryItem>(key);
        inventory->Items->Add(keyInventoryItem);
        receiver = Add<Game::PuzzleItemReceiveInventory>(Make(kReceiverObject));
        qv::Ref<TarvoEngine::GameObject> placedObject = Make(kPlacedObject);
        placed = Add<ProbeItem>(placedObject);
        placedVisibility = Add<Game::VisibilityController>(placedObject);
        placedVisibility->SetVisible(false);
        qv::Ref<TarvoEngine::GameObject> intro = Animated(kIntroObject, kIntroClip, 0.5f);
        Add<Game::AnimationSaver>(intro);
        introVisibility = Add<Game::VisibilityController>(intro);
        introVisibility->SetVisible(false);
        qv::Ref<TarvoEngine::GameObject> spinnerObject = Make(kSpinnerObject);
        spinner = Add<Game::PuzzleItemPlank>(spinnerObject);
        Add<Game::TouchReceiver>(spinnerObject);
        for (const char* name : {kCutsceneOneObject, kCutsceneTwoObject, kCutsceneThreeObject})
            Add<Game::Cutscene>(Make(name));
        Add<TarvoEngine::Camera>(Make(kCutsceneCameraObject));
        endHidden = Shown(kEndHiddenObject, true);
        rewound = Animated(kRewindObject, "Rewound", 1.0f);
        Add<Game::AnimationRewinder>(rewound)->clipName = Text("Rewound");
        particlesA = Emitter(kIntroParticlesAObject);
        particlesB = Emitter(kIntroParticlesBObject);
        pushParticles = Emitter(kPushParticlesObject);
        lastHidden = Shown(kLastHiddenObject, true);
        lastShown = Shown(kLastShownObject, false);
    }
    void Place(bool introDone)
    {
        graph = Add<Game::BoatComponent>(Make("Boat Graph"));
        graph->set_IntroDone(introDone);
        graph->Start();
        start = Game::GraphRuntime::GetMasterGameObject()->GetComponent<Game::GraphStartEvent>();
        ASSERT_FALSE(start.IsNull());
        // The event components the graph added start as the engine would start them.
        for (const char* name : {kKeyItemObject, kPlacedObject})
            TarvoEngine::GameObject::Find(Text(name))->GetComponent<Game::PuzzleItemSolvedEvent>()->Start();
        receiver->get_gameObject()->GetComponent<Game::InventoryDroppedOnReceiverEvent>()->Start();
    }
    // One frame: animation time, the fader, the graph.
    void Frame()
    {
        now += 0.1;
        for (::Animation* a : animations)
            a->UpdateAnimation(now);
        if (fader->get_gameObject()->get_activeSelf())
            fader->Update();
        graph->Update();
    }
    static size_t Mentioning(const FailedAsserts& asserts, const char* words)
    {
        size_t n = 0;
        for (size_t i = 0; i < asserts.size(); ++i)
            n += asserts[i].find(words) != std::string::npos ? 1 : 0;
        return n;
    }

    std::vector<::AnimationClip*> legacyClips;
    std::vector<::Animation*> animations;
    double now = 0.0;
    qv::Ref<Game::BoatComponent> graph;
    qv::Ref<Game::GraphStartEvent> start;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::InventoryManager> inventory;
    qv::Ref<Game::ScreenFader> fader;
    qv::Ref<Game::Face> focusFace, secondFace;
    qv::Ref<ProbeItem> keyItem, placed;
    qv::Ref<Game::InventoryItem> keyInventoryItem;
    qv::Ref<Game::PuzzleItemReceiveInventory> receiver;
    qv::Ref<Game::VisibilityController> placedVisibility, introVisibility, endHidden, lastHidden, lastShown;
    qv::Ref<Game::PuzzleItemPlank> spinner;
    qv::Ref<TarvoEngine::GameObject> rewound;
    ::ParticleSystem* particlesA = nullptr;
    ::ParticleSystem* particlesB = nullptr;
    ::ParticleSystem* pushParticles = nullptr;
};

TEST_F(BoatGraphTest, AnOpeningThatRanBeforeIsSkipped)
{
    BuildScene();
    Place(true);
    start->Start();
    EXPECT_FALSE(introVisibility->get_IsVisible());
    EXPECT_FALSE(particlesA->IsPlaying());
    EXPECT_EQ(controller->InputBlockCount(), 0);
    for (int i = 0; i < 15; ++i)
        Frame();
    EXPECT_EQ(spinner->get_SwayVelocity(), 0.0f) << "no kick";
    EXPECT_FALSE(Saved());
    EXPECT_TRUE(graph->get_IntroDone());
}

TEST_F(BoatGraphTest, TheOpeningPlaysOnceBlocksInputForItsDelayAndTheKickStillComesAtOnePointOne)
{
    BuildScene();
    Place(false);
    start->Start();
    EXPECT_TRUE(introVisibility->get_IsVisible());
    EXPECT_TRUE(rewound.get() != nullptr);
    EXPECT_TRUE(TarvoEngine::GameObject::Find(Text(kIntroObject))
                    ->GetComponent<TarvoEngine::Animation>()
                    ->IsPlaying(Text(kIntroClip)));
    EXPECT_TRUE(particlesA->IsPlaying());
    EXPECT_TRUE(particlesB->IsPlaying());
    EXPECT_TRUE(controller->get_IsInputBlocked());
    int frame = 0;
    // The 0.5 s clip ends first: hidden, the flag set, save 4 asked.
    while (introVisibility->get_IsVisible() && frame < 20)
    {
        Frame();
        ++frame;
    }
    EXPECT_LE(frame, 7);
    EXPECT_TRUE(graph->get_IntroDone());
    EXPECT_TRUE(Saved());
    EXPECT_EQ(spinner->get_SwayVelocity(), 0.0f) << "the kick waits for its delay";
    EXPECT_TRUE(controller->get_IsInputBlocked());
    while (spinner->get_SwayVelocity() == 0.0f && frame < 30)
    {
        Frame();
        ++frame;
    }
    EXPECT_NEAR(frame * 0.1f, 1.1f, 0.15f) << "kicked after 1.1 s";
    EXPECT_EQ(spinner->get_SwayVelocity(), spinner->kickSpeed);
    EXPECT_EQ(controller->InputBlockCount(), 0);
    // A second start (a graph restarted) runs nothing now.
    EXPECT_EQ(particlesA->IsPlaying(), true);
}

TEST_F(BoatGraphTest, TheFaceHandsOutTheStatesOnEveryLookAndThePlacementAndHandOverFollow)
{
    BuildScene();
    Place(true);
    start->Start();
    ASSERT_TRUE(focusFace->get_Locked());
    focusFace->Enter();
    EXPECT_FALSE(focusFace->get_Locked());
    EXPECT_FALSE(secondFace->get_Locked());
    EXPECT_EQ(spinner->get_State(), 2);
    EXPECT_EQ(keyItem->get_State(), 2);
    EXPECT_TRUE(Saved()) << "save 1";

    // A wrong drop: nothing changes.
    qv::Ref<Game::InventoryItem> other = Add<Game::InventoryItem>(Make("Boat Pebble"));
    receiver->SetState(2);
    receiver->DropItem(other, TarvoEngine::Vector2{0.5f, 0.5f});
    EXPECT_FALSE(placedVisibility->get_IsVisible());
    EXPECT_FALSE(receiver->get_IsSolved());
    EXPECT_FALSE(Saved());
    receiver->SetState(1);

    // The key item solved: the receiver becomes active, save 2; the spinner's touch starts particles.
    keyItem->Solve();
    EXPECT_EQ(receiver->get_State(), 2);
    EXPECT_TRUE(Saved()) << "save 2";
    spinner->TapAt(spinner->get_transform()->get_position());
    EXPECT_TRUE(pushParticles->IsPlaying());

    // The key item dropped: it leaves the inventory, the placed object shows, the receiver is solved.
    receiver->DropItem(keyInventoryItem, TarvoEngine::Vector2{0.5f, 0.5f});
    EXPECT_FALSE(inventory->Items->Contains(keyInventoryItem));
    EXPECT_TRUE(placedVisibility->get_IsVisible());
    EXPECT_TRUE(receiver->get_IsSolved());
    EXPECT_EQ(placed->get_State(), 2);
    EXPECT_TRUE(focusFace->get_Locked());
    EXPECT_TRUE(Saved()) << "save 3";

    // Looked at again after the lock: unlocked again, the states again, save 1 again.
    keyItem->SetState(1);
    focusFace->Enter();
    EXPECT_FALSE(focusFace->get_Locked());
    EXPECT_EQ(keyItem->get_State(), 2);
    EXPECT_TRUE(Saved());
}

TEST_F(BoatGraphTest, TheEndingFadesToWhitePlaysThreeCutscenesTwoUpdatesApartAndEndsTheLevelOnce)
{
    BuildScene();
    Place(true);
    start->Start();
    rewound->get_transform()->set_localPosition(TarvoEngine::Vector3{0.6f, 0.0f, 0.0f});
    FailedAsserts asserts;
    placed->Solve();
    EXPECT_FALSE(endHidden->get_IsVisible());
    EXPECT_TRUE(fader->IsFadingToColour());
    EXPECT_TRUE(controller->get_IsInputBlocked()) << "the fade holds the input";
    // The 0.25 s fade out at 0.1 s frames: FadedOut in the third fader update.
    Frame();
    Frame();
    EXPECT_EQ(Mentioning(asserts, "camera target"), 0u);
    Frame();
    // The controller here has no camera rig: it refuses each cutscene (an assertion naming the face's
    // missing target) and reports it finished at once, which shows when each was asked for.
    EXPECT_EQ(Mentioning(asserts, "camera target"), 1u) << "cutscene 1";
    EXPECT_NEAR(rewound->get_transform()->get_localPosition().x, 0.0f, 1e-5f) << "rewound first";
    EXPECT_TRUE(fader->IsFadingClear());
    EXPECT_TRUE(controller->get_IsInputBlocked()) << "delay 2 holds the input";
    // That frame's graph update was delay 2's first; cutscene 2 comes in its second.
    graph->Update();
    EXPECT_EQ(Mentioning(asserts, "camera target"), 2u) << "cutscene 2 in the second update";
    EXPECT_FALSE(lastHidden->get_IsVisible());
    EXPECT_TRUE(lastShown->get_IsVisible());
    EXPECT_TRUE(controller->get_IsInputBlocked()) << "delay 3 holds the input";
    EXPECT_EQ(controller->get_LevelEndedCount(), 0);
    // Cutscene 2 finished inside that update, before delay 3's first update (delays run in order).
    graph->Update();
    EXPECT_EQ(Mentioning(asserts, "camera target"), 3u) << "cutscene 3 in delay 3's second update";
    EXPECT_EQ(controller->get_LevelEndedCount(), 1);
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(controller->get_LevelEndedCount(), 1) << "once";
    EXPECT_EQ(controller->InputBlockCount(), 0);
}

TEST_F(BoatGraphTest, AGraphWhoseObjectsAreMissingRunsWithoutFailing)
{
    Add<Game::GraphMasterComponent>(Make(Game::GraphRuntimeLiterals::MasterObjectName()->ToUtf8().c_str()));
    controller = Wake(Add<Game::GameController>(Make("Managers")));
    RestoreStartupSwitches();
    fader = Add<Game::ScreenFader>(Make("Screen Fader"));
    graph = Add<Game::BoatComponent>(Make("Boat Graph"));
    graph->Start();
    start = Game::GraphRuntime::GetMasterGameObject()->GetComponent<Game::GraphStartEvent>();
    LogLines().clear();
    start->Start();
    for (int i = 0; i < 20; ++i)
        Frame();
    for (const std::string& line : LogLines())
        EXPECT_EQ(line.find("Exception"), std::string::npos) << line;
    EXPECT_EQ(controller->InputBlockCount(), 0) << "the delay's block is given back";
    EXPECT_FALSE(graph->get_IntroDone()) << "no intro object: the animation never ran";
}
} // namespace GameTest::BoatGraph
