// The workbench graph on a room holding its 30 names at 1/60 s frames, driven by raising the room's
// scene events: "Start" changes nothing; the first receiver takes only its key item; the shown
// item's solve runs the bench to the pickup; the pickup, release item and second key item follow;
// the second receiver checks the item and then its state text (wrong: the item comes back by a
// solve; right: the power clip and the particles in one call, then the armed spring handle); the
// laser stages reach "LaserSolved". Each chain gives the input-block count back. A room without the
// spring's sound asserts once naming the step, and the chain goes on.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Lab/LAB_Bench.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Objects/SmallEffects.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Lab/LabMaterialEffects.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemLabLaserLens.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemLaserMirror.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/Graphs/CheckpointSupport.h"
#include "Tests/Game/Graphs/GraphEventSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/SaveSceneSupport.h"
#include "Tests/Game/SavingTestSupport.h"

#include <string>
#include <vector>

namespace GameTest::LabBenchGraph
{
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Lab/LAB_Bench.literals.inc"
#undef GRAPH_LITERAL

const bool s_BenchParticleClasses = AddSuiteClassList(&RegisterParticleSystemClass);

std::string Listed(const FailedAsserts& asserts)
{
    std::string all;
    for (size_t i = 0; i < asserts.size(); ++i)
        all += asserts[i] + "\n";
    return all;
}

class LabBenchGraphTest : public SaveSceneFixture
{
  protected:
    static constexpr float kClipSeconds = 0.25f;

    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        s_DeltaTime = 1.0f / 60.0f;
    }
    void TearDown() override
    {
        graph = nullptr;
        SaveSceneFixture::TearDown();
        for (::AnimationClip* clip : legacyClips)
            DestroySingleObject(clip);
    }
    qv::Ref<TarvoEngine::GameObject> Named(const char* name) { return TarvoEngine::GameObject::Find(Text(name)); }
    template <class T> qv::Ref<T> On(const char* name) { return Named(name)->GetComponent<T>(); }
    ::ParticleSystem* Emitter(const char* name)
    {
        auto* native = static_cast<::GameObject*>(GetCachedNativePointer(Make(name).get()));
        ::ParticleSystem* ps = ::AddComponent<::ParticleSystem>(native);
        ps->GetSettings().playOnAwake = false;
        ps->Stop(false);
        return ps;
    }
    void Animated(const char* name, const char* clip)
    {
        qv::Ref<TarvoEngine::Animation> animation = Make(name)->AddComponent<TarvoEngine::Animation>();
        legacyClips.push_back(MakeLegacyClip(clip, kClipSeconds));
        animation->AddClip(qv::AsObject<TarvoEngine::AnimationClip>(GetOrCreateScriptingWrapper(legacyClips.back())),
                           Text(clip));
        animations.push_back(static_cast<::Animation*>(GetCachedNativePointer(animation.get())));
    }
    void FaceWithView(const char* name, float x)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        qv::Ref<TarvoEngine::GameObject> view = Make((std::string(name) + " View").c_str());
        view->get_transform()->SetParent(go->get_transform(), false);
        view->get_transform()->set_position(TarvoEngine::Vector3{x, 0.0f, -5.0f});
        Add<Game::FaceView>(view);
        Add<TarvoEngine::Camera>(view)->set_enabled(false);
        Add<Game::CameraLimitsFixed>(view);
        Add<Game::Face>(go);
    }
    void Sound(const char* name) { Add<TarvoEngine::AudioSource>(Make(name))->set_clip(Clip(name, 5.0f)); }
    // Every name on one object with the components its role needs; `withoutSpringSound` leaves the
    // spring's sound object out.
    void BuildRoom(bool withoutSpringSound = false)
    {
        rig = Make("Main Camera");
        rig->AddComponent<TarvoEngine::Camera>();
        Add<Game::TouchReceiver>(rig);
        camera = Add<Game::CameraController>(rig);
        camera->moveRate = 8.0f;
        camera->startRate = 8.0f;
        controller = Wake(Add<Game::GameController>(Make("Controller")));
        controller->mainCamera = rig->get_transform();
        camera->SetActive(true);
        AddSavePath(Make("Managers"));
        inventory = Add<Game::InventoryManager>(Make("Inventory Root"));
        for (const char* name : {kReceiver1Object, kReceiver2Object})
            Add<Game::PuzzleItemReceiveInventory>(Make(name))->SetState(2);
        for (const char* name : {kReceiver1ShownObject, kReceiver2ShownObject})
        {
            qv::Ref<TarvoEngine::GameObject> go = Make(name);
            Add<ProbeItem>(go);
            Add<Game::VisibilityController>(go)->SetVisible(false);
        }
        Add<Game::VisibilityController>(Make(kReceiver1PartnerObject))->SetVisible(true);
        Hold(Add<Game::InventoryItem>(Make(kKeyItem1Object)));
        Hold(Add<Game::InventoryItem>(Make(kWrongItem)));
        const std::pair<const char*, const char*> clips[] = {{kAnimTarget1Object, kClip1},
                                                             {kAnimTarget2Object, kClip2},
                                                             {kAnimTarget3Object, kClip3},
                                                             {kAnimTarget4Object, kClip4},
                                                             {kAnimTarget5Object, kClip5}};
        for (const auto& [name, clip] : clips)
            Animated(name, clip);
        qv::Ref<TarvoEngine::GameObject> pickup = Make(kPickupObject);
        Add<Game::InventoryItemPickup>(pickup);
        Add<Game::InventoryItem>(pickup);
        for (const char* name : {kReleaseItemObject, kHintItemObject})
            Add<ProbeItem>(Make(name));
        qv::Ref<TarvoEngine::GameObject> key2 = Make(kKeyItem2Object);
        Add<ProbeItem>(key2);
        Add<Game::InventoryItem>(key2)->State = Text(kExpectedState);
        for (const char* name : {kReceiverGaugeObject, kLaserGaugeObject})
            Add<Game::TremblingGauge>(Make(name));
        for (const char* name : {kSwitchAObject, kSwitchBObject})
            Add<Game::LabMaterialFloatSwitch>(Make(name));
        powered = Emitter(kPoweredParticlesObject);
        spring = Emitter(kSpringParticlesObject);
        Add<Game::PuzzleItemLabLever>(Make(kSpringHandleObject));
        FaceWithView(kLaserFace1Object, 2.0f);
        FaceWithView(kLaserFace2Object, -2.0f);
        Add<Game::PuzzleItemLabLaserLens>(Make(kAlignItemObject));
        Add<Game::PuzzleItemLaserMirror>(Make(kLaserEmitterObject));
        Add<Game::LabCorruptionEffect>(Make(kPickupFlickerObject));
        Sound(kRunningSound1Object);
        Sound(kRunningSound2Object);
        if (!withoutSpringSound)
            Sound(kSpringSoundObject);
        // Hints start unavailable here, so the graph's hint steps show.
        for (const char* name : {kHintItemObject, kSpringHandleObject, kAlignItemObject, kLaserEmitterObject})
            Item(name)->SetHintAvailable(false);
    }
    void Place()
    {
        graph = Add<Game::LAB_BenchComponent>(Make("Bench Graph"));
        graph->Start();
        for (const char* name : {kReceiver1ShownObject, kPickupObject, kReleaseItemObject, kKeyItem2Object,
                                 kReceiver2ShownObject, kSpringHandleObject, kAlignItemObject, kLaserEmitterObject})
            On<Game::PuzzleItemSolvedEvent>(name)->Start();
        for (const char* name : {kReceiver1Object, kReceiver2Object})
            On<Game::InventoryDroppedOnReceiverEvent>(name)->Start();
        Saved();
    }
    void Frame()
    {
        now += s_DeltaTime;
        for (::Animation* a : animations)
            a->UpdateAnimation(now);
        camera->Update();
        camera->LateUpdate();
        graph->Update();
    }
    template <class F> int FramesUntil(F done, int limit = 600)
    {
        return GameTest::FramesUntil([this] { Frame(); }, done, limit);
    }
    void Hold(const qv::Ref<Game::InventoryItem>& item) { inventory->Items->Add(item); }
    bool Holds(const char* name) { return inventory->Items->Contains(On<Game::InventoryItem>(name)); }
    void Drop(const char* receiver, const char* item)
    {
        qv::Ref<Game::InventoryDroppedEventArgs> args = qv::New<Game::InventoryDroppedEventArgs>();
        args->Item = Named(item);
        Raise(On<Game::InventoryDroppedOnReceiverEvent>(receiver).get(), "ItemDropped", args);
    }
    qv::Ref<Game::PuzzleItem> Item(const char* name) { return On<Game::PuzzleItem>(name); }
    bool Visible(const char* name) { return On<Game::VisibilityController>(name)->get_IsVisible(); }
    bool Playing(const char* name, const char* clip) { return On<TarvoEngine::Animation>(name)->IsPlaying(Text(clip)); }
    float Gauge(const char* name) { return On<Game::TremblingGauge>(name)->get_Target(); }
    bool SwitchOn(const char* name) { return On<Game::LabMaterialFloatSwitch>(name)->get_IsOn(); }
    bool Sounding(const char* name) { return On<TarvoEngine::AudioSource>(name)->get_isPlaying(); }
    bool CameraOn(const char* face) { return camera->get_TargetCamera() == On<Game::Face>(face)->GetCameraTarget(); }
    // The checkpoints asked for so far, in order, as the progress keeps them.
    std::vector<int32_t> Checkpoints() { return SlotCheckpoints(*progress); }
    static std::vector<int32_t> Ids(std::initializer_list<const char*> names) { return CheckpointIds(names); }
    // The chains up to the second receiver (checkpoints 1 to 5), each after its clips.
    void PlayToSecondReceiver()
    {
        Drop(kReceiver1Object, kKeyItem1Object);
        Item(kReceiver1ShownObject)->Solve();
        FramesUntil([&] { return Item(kPickupObject)->get_IsActive(); });
        Item(kPickupObject)->Solve();
        Raise(On<Game::InventoryItemPickup>(kPickupObject).get(), "PickedUp", qv::New<System::EventArgs>());
        Item(kReleaseItemObject)->Solve();
        FramesUntil([&] { return Item(kKeyItem2Object)->get_IsActive(); });
        Hold(On<Game::InventoryItem>(kKeyItem2Object));
        Item(kKeyItem2Object)->Solve();
        EXPECT_EQ(controller->InputBlockCount(), 0);
        Saved();
    }

    static constexpr const char* kWrongItem = "Some Other Item";
    std::vector<::AnimationClip*> legacyClips;
    std::vector<::Animation*> animations;
    double now = 0.0;
    qv::Ref<TarvoEngine::GameObject> rig;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::InventoryManager> inventory;
    qv::Ref<Game::LAB_BenchComponent> graph;
    ::ParticleSystem* powered = nullptr;
    ::ParticleSystem* spring = nullptr;
};

TEST_F(LabBenchGraphTest, StartHoldsNoInputAndChangesNothing)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    graph->logic->StartInput();
    EXPECT_EQ(controller->InputBlockCount(), 0);
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(controller->InputBlockCount(), 0);
    EXPECT_FALSE(Visible(kReceiver1ShownObject));
    EXPECT_FALSE(Visible(kReceiver2ShownObject));
    EXPECT_FALSE(Saved());
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

TEST_F(LabBenchGraphTest, TheFirstReceiverTakesOnlyItsKeyItemAndTheShownItemsSolveRunsTheBenchToThePickup)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    // A wrong item: it stays, nothing changes.
    Drop(kReceiver1Object, kWrongItem);
    EXPECT_TRUE(inventory->Items->Contains(On<Game::InventoryItem>(kWrongItem)));
    EXPECT_FALSE(Visible(kReceiver1ShownObject));
    EXPECT_EQ(Item(kReceiver1Object)->get_State(), 2);
    EXPECT_FALSE(Saved());
    // The right one: taken, the shown item visible and active, the receiver locked, checkpoint 1.
    Drop(kReceiver1Object, kKeyItem1Object);
    EXPECT_FALSE(Holds(kKeyItem1Object));
    EXPECT_TRUE(Visible(kReceiver1ShownObject));
    EXPECT_EQ(Item(kReceiver1ShownObject)->get_State(), 2);
    EXPECT_EQ(Item(kReceiver1Object)->get_State(), 0);
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints(), Ids({kCheckpoint1}));
    // The shown item solved: hidden with its partner, the running sound and clip 1, then clip 4.
    Item(kReceiver1ShownObject)->Solve();
    EXPECT_FALSE(Visible(kReceiver1ShownObject));
    EXPECT_FALSE(Visible(kReceiver1PartnerObject));
    EXPECT_TRUE(Sounding(kRunningSound1Object));
    EXPECT_TRUE(Playing(kAnimTarget1Object, kClip1));
    EXPECT_EQ(controller->InputBlockCount(), 1);
    FramesUntil([&] { return Playing(kAnimTarget4Object, kClip4); });
    EXPECT_EQ(controller->InputBlockCount(), 1) << "the second clip holds its own";
    EXPECT_FALSE(Item(kPickupObject)->get_IsActive());
    // Its end: the key item back quietly, the pickup active, checkpoint 2.
    FramesUntil([&] { return Item(kPickupObject)->get_IsActive(); });
    EXPECT_TRUE(Holds(kKeyItem1Object));
    EXPECT_EQ(controller->InputBlockCount(), 0);
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints(), Ids({kCheckpoint1, kCheckpoint2}));
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

TEST_F(LabBenchGraphTest, ThePickupTheReleaseItemAndTheSecondKeyItemEachMoveTheBenchOn)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    Drop(kReceiver1Object, kKeyItem1Object);
    Item(kReceiver1ShownObject)->Solve();
    FramesUntil([&] { return Item(kPickupObject)->get_IsActive(); });
    Saved();
    // The pickup taken (its touch): in the inventory, locked and solved, so the release item is
    // active in the same call; PickedUp comes when its presentation is dismissed, and stops the
    // running sounds and saves checkpoint 3.
    qv::Ref<Game::InventoryItemPickup> pickup = On<Game::InventoryItemPickup>(kPickupObject);
    pickup->TakeItem();
    EXPECT_TRUE(Holds(kPickupObject));
    EXPECT_TRUE(Item(kReleaseItemObject)->get_IsActive());
    EXPECT_TRUE(Sounding(kRunningSound1Object));
    EXPECT_FALSE(Saved());
    Frame();
    EXPECT_TRUE(Sounding(kRunningSound1Object)) << "the presentation is still up";
    pickup->OnMessageDismissed();
    EXPECT_FALSE(Sounding(kRunningSound1Object));
    EXPECT_TRUE(Saved());
    // The release item: clip 5, then the second key item active and checkpoint 4.
    Item(kReleaseItemObject)->Solve();
    EXPECT_TRUE(Playing(kAnimTarget5Object, kClip5));
    EXPECT_FALSE(Item(kKeyItem2Object)->get_IsActive());
    FramesUntil([&] { return Item(kKeyItem2Object)->get_IsActive(); });
    EXPECT_EQ(controller->InputBlockCount(), 0);
    // The second key item solved: the pickup leaves the inventory, the hint, checkpoint 5.
    Item(kKeyItem2Object)->Solve();
    EXPECT_FALSE(Holds(kPickupObject));
    EXPECT_TRUE(Item(kHintItemObject)->get_HintAvailable());
    EXPECT_EQ(Checkpoints(), Ids({kCheckpoint1, kCheckpoint2, kCheckpoint3, kCheckpoint4, kCheckpoint5}));
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

TEST_F(LabBenchGraphTest, TheSecondReceiverChecksTheItemThenItsStateTextAndAWrongStateComesBackBySolving)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    PlayToSecondReceiver();
    const size_t checkpoints = Checkpoints().size();
    // Another object: nothing.
    Hold(On<Game::InventoryItem>(kWrongItem));
    Drop(kReceiver2Object, kWrongItem);
    EXPECT_EQ(Item(kReceiver2Object)->get_State(), 2);
    EXPECT_FALSE(Visible(kReceiver2ShownObject));
    EXPECT_FALSE(Saved());
    // The key item with another case of the expected text: the wrong-state branch, a plain save.
    On<Game::InventoryItem>(kKeyItem2Object)->State = Text("charged");
    Drop(kReceiver2Object, kKeyItem2Object);
    EXPECT_EQ(Item(kReceiver2Object)->get_State(), 0);
    EXPECT_TRUE(Visible(kReceiver2ShownObject));
    EXPECT_EQ(Item(kReceiver2ShownObject)->get_State(), 2);
    EXPECT_FALSE(Item(kReceiver2ShownObject)->get_IsSolved());
    EXPECT_FALSE(Holds(kKeyItem2Object));
    EXPECT_FLOAT_EQ(Gauge(kReceiverGaugeObject), 0.1f);
    EXPECT_FALSE(SwitchOn(kSwitchAObject));
    EXPECT_TRUE(SwitchOn(kSwitchBObject));
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints().size(), checkpoints) << "no checkpoint";
    // The shown item solved: the receiver active again, the shown item hidden and locked, the item
    // back, the gauge at 0, another plain save.
    Item(kReceiver2ShownObject)->Solve();
    EXPECT_EQ(Item(kReceiver2Object)->get_State(), 2);
    EXPECT_FALSE(Visible(kReceiver2ShownObject));
    EXPECT_EQ(Item(kReceiver2ShownObject)->get_State(), 0);
    EXPECT_TRUE(Holds(kKeyItem2Object));
    EXPECT_FLOAT_EQ(Gauge(kReceiverGaugeObject), 0.0f);
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints().size(), checkpoints);
    // Dropped again with the expected text (read at the drop): gauge full, A on, B off, clip 3 and
    // the particles in the same call; the shown item keeps its lock state.
    On<Game::InventoryItem>(kKeyItem2Object)->State = Text(kExpectedState);
    Drop(kReceiver2Object, kKeyItem2Object);
    EXPECT_FLOAT_EQ(Gauge(kReceiverGaugeObject), 1.0f);
    EXPECT_TRUE(SwitchOn(kSwitchAObject));
    EXPECT_FALSE(SwitchOn(kSwitchBObject));
    EXPECT_TRUE(Playing(kAnimTarget3Object, kClip3));
    EXPECT_TRUE(powered->IsPlaying());
    EXPECT_EQ(Item(kReceiver2ShownObject)->get_State(), 0);
    EXPECT_FALSE(On<Game::PuzzleItemLabLever>(kSpringHandleObject)->get_Armed());
    // After the clip: the spring handle armed, its hint, checkpoint 6.
    FramesUntil([&] { return On<Game::PuzzleItemLabLever>(kSpringHandleObject)->get_Armed(); });
    EXPECT_TRUE(Item(kSpringHandleObject)->get_HintAvailable());
    EXPECT_EQ(Checkpoints().back(), Game::GameProgress::CheckpointId(Text(kCheckpoint6)));
    EXPECT_EQ(controller->InputBlockCount(), 0);
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

TEST_F(LabBenchGraphTest, TheLaserStagesRunFromTheSpringHandleToLaserSolvedRaisedOnce)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    PlayToSecondReceiver();
    Drop(kReceiver2Object, kKeyItem2Object);
    FramesUntil([&] { return On<Game::PuzzleItemLabLever>(kSpringHandleObject)->get_Armed(); });
    int solved = 0;
    qv::Ref<System::Object> sender;
    qv::Ref<Game::LAB_Bench::GraphEventHandler> handler =
        qv::MakeDelegateFromLambda<Game::LAB_Bench::GraphEventHandler>(
            [&](qv::Ref<System::Object> s, qv::Ref<Game::LAB_Bench::GraphEventArgs>)
            {
                ++solved;
                sender = s;
            });
    graph->logic->add_LaserSolved(handler);
    // The spring handle: clip 2, its sound and particles in the call.
    Item(kSpringHandleObject)->Solve();
    EXPECT_TRUE(Playing(kAnimTarget2Object, kClip2));
    EXPECT_TRUE(Sounding(kSpringSoundObject));
    EXPECT_TRUE(spring->IsPlaying());
    // The clip's end, half a second held, then the camera to the first face.
    const int clipFrames = FramesUntil([&] { return !Playing(kAnimTarget2Object, kClip2); });
    EXPECT_GT(clipFrames, 0);
    EXPECT_EQ(controller->InputBlockCount(), 1) << "the delay's hold";
    const int delayFrames = FramesUntil([&] { return CameraOn(kLaserFace1Object); });
    EXPECT_NEAR(delayFrames, 30, 2);
    // At the face: the laser gauge full, the lens on, its hint, checkpoint 7.
    FramesUntil([&] { return On<Game::PuzzleItemLabLaserLens>(kAlignItemObject)->get_LaserOn(); });
    EXPECT_FLOAT_EQ(Gauge(kLaserGaugeObject), 1.0f);
    EXPECT_TRUE(Item(kAlignItemObject)->get_HintAvailable());
    EXPECT_EQ(Checkpoints().back(), Game::GameProgress::CheckpointId(Text(kCheckpoint7)));
    EXPECT_EQ(controller->InputBlockCount(), 0);
    // The lens solved: 30 frames held, then the emitter active with its laser on, and its face.
    Item(kAlignItemObject)->Solve();
    qv::Ref<Game::PuzzleItemLaserMirror> emitter = On<Game::PuzzleItemLaserMirror>(kLaserEmitterObject);
    EXPECT_FALSE(emitter->get_LaserOn());
    const int lensFrames = FramesUntil([&] { return emitter->get_IsActive(); });
    EXPECT_NEAR(lensFrames, 30, 1);
    EXPECT_TRUE(emitter->get_LaserOn());
    EXPECT_EQ(Checkpoints().size(), 7u) << "checkpoint 8 waits for the camera";
    const int faceFrames = FramesUntil([&] { return Checkpoints().size() == 8; });
    EXPECT_LT(faceFrames, 600);
    EXPECT_TRUE(Item(kLaserEmitterObject)->get_HintAvailable());
    EXPECT_TRUE(CameraOn(kLaserFace2Object));
    EXPECT_EQ(Checkpoints().back(), Game::GameProgress::CheckpointId(Text(kCheckpoint8)));
    EXPECT_EQ(Checkpoints().size(), 8u);
    EXPECT_EQ(controller->InputBlockCount(), 0);
    // The emitter solved: "LaserSolved" once, the logic as sender; without a subscriber nothing.
    EXPECT_EQ(solved, 0);
    emitter->Solve();
    EXPECT_EQ(solved, 1);
    EXPECT_EQ(sender.get(), static_cast<System::Object*>(graph->logic.get()));
    graph->logic->remove_LaserSolved(handler);
    emitter->Unsolve();
    emitter->Solve();
    EXPECT_EQ(solved, 1);
    EXPECT_TRUE(asserts.empty()) << Listed(asserts);
}

TEST_F(LabBenchGraphTest, AMissingSpringSoundAssertsOnceNamingTheStepAndTheParticlesStillPlay)
{
    BuildRoom(true);
    FailedAsserts asserts;
    Place();
    // The missing object's name is reported once, at Start.
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_EQ(asserts[0],
              std::string("LAB_Bench finds no object named ") + kSpringSoundObject + " (benchSpringSource)");
    asserts.clear();
    PlayToSecondReceiver();
    Drop(kReceiver2Object, kKeyItem2Object);
    FramesUntil([&] { return On<Game::PuzzleItemLabLever>(kSpringHandleObject)->get_Armed(); });
    ASSERT_TRUE(asserts.empty()) << Listed(asserts);
    Item(kSpringHandleObject)->Solve();
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("controlAudio2"), std::string::npos) << asserts[0];
    EXPECT_TRUE(spring->IsPlaying());
    EXPECT_TRUE(Playing(kAnimTarget2Object, kClip2));
}
} // namespace GameTest::LabBenchGraph
