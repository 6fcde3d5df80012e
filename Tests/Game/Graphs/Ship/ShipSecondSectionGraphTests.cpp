// The miniature ship's second section on a room holding its 44 names at 1/60 s frames: the binding
// (disable and enable keep each handler once on the ten event objects), the eleven steps by the
// events that start them (the receivers' drops, inactive, wrong and matched; the cutscenes; the
// animated part and the focus; the fade reveal; the finale), each giving the input-block count
// back, and the faults the section meets: a fade started over the reveal's and a reveal cutscene
// that cannot play.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/SmallComponents.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Ship/Ship_MiniShipSecondSection.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/FadeScreenNode.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Light.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/Camera/GraphRecordSupport.h"
#include "Tests/Game/Graphs/CheckpointSupport.h"
#include "Tests/Game/Graphs/GraphEventSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/SaveSceneSupport.h"
#include "Tests/Game/SavingTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <optional>
#include <string>
#include <vector>

namespace GameTest::ShipSecondSectionGraph
{
// Turns each entry of the literals list into a constant named k plus its id and holding its text;
// the graph and role arguments are dropped. The macro is undefined again straight after, so
// another list can define it in its own way.
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Ship/Ship_MiniShipSecondSection.literals.inc"
#undef GRAPH_LITERAL

// Named in no receiver's items list, so a drop of it cannot match. BuildRoom makes the object and
// puts it in the inventory.
constexpr const char* kWrongItem = "Ship.SecondSection.WrongItem";
// Short on purpose of frame counts: 0.25 s is 15 frames at 1/60 s, far below the limit of the
// waits on a clip.
constexpr float kClipSeconds = 0.25f;

// Counts the handlers by reading the event's delegate field by its name. A delegate with no
// handlers left is null, hence the zero; a handler bound twice would count as 2.
int32_t Handlers(System::Object* source, const char* event)
{
    qv::Ref<System::Delegate> list = FieldOf<qv::Ref<System::Delegate>>(source, event);
    return list.IsNull() ? 0 : list->GetInvocationList()->Length();
}

// The failed assertions but those of the test room's own scripts at their start, one a line.
std::string Listed(const FailedAsserts& asserts)
{
    // rfind with position 0 matches a prefix at the start of the message alone, so an assertion
    // that merely mentions one of these scripts further on is still listed. An empty result means
    // nothing else failed.
    std::string all;
    for (size_t i = 0; i < asserts.size(); ++i)
        if (const std::string& a = asserts[i]; a.rfind("GameController: ", 0) != 0 &&
                                               a.rfind("InventoryManager: ", 0) != 0 &&
                                               a.rfind("VisibilityController: ", 0) != 0 &&
                                               a.rfind("InventoryItem: ", 0) != 0 && a.rfind("Screen fader: ", 0) != 0)
            all += a + "\n";
    return all;
}

// The three receivers, with the item each expects and the object its match shows.
struct ReceiverOf
{
    const char* receiver;
    const char* item;
    const char* shown;
};
// The order is part of the contract: an index here is also the parameter of ShipSecondReceiverTest
// and the argument of DroppedItem, so entry 0 must go with Value_droppedItem1, entry 1 with
// Value_droppedItem2 and entry 2 with Value_droppedItem3.
constexpr ReceiverOf kReceivers[] = {
    {kReceiver1, kInventoryItem1, kSecondPlacedItem1},
    {kSecondReceiver2, kSecondInventoryItem2, kSecondPlacedItem2},
    {kReceiver3, kSecondInventoryItem3, kSecondPlacedItem3},
};

class ShipSecondSectionGraphTest : public SaveSceneFixture
{
  protected:
    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        s_DeltaTime = 1.0f / 60.0f;
        // The clock is static and would otherwise carry its value over from the test before.
        s_LevelTime = 0.0f;
        // From here until the reset in TearDown, the engine's level time is answered by LevelTime,
        // so it moves only when Frame adds to s_LevelTime.
        levelTime.emplace(TarvoEngine::icall::Time_get_timeSinceLevelLoad, &LevelTime);
    }
    void TearDown() override
    {
        // The graph reference is let go before the base takes the scene down.
        graph = nullptr;
        SaveSceneFixture::TearDown();
        // Put back after the base's TearDown, so code that reads the level time while the scene is
        // taken down still gets the test's clock.
        levelTime.reset();
        for (::AnimationClip* clip : legacyClips)
            DestroySingleObject(clip);
    }
    qv::Ref<TarvoEngine::GameObject> Named(const char* name) { return TarvoEngine::GameObject::Find(Text(name)); }
    // Uses the found object without a check, so the name must exist in the room. A missing
    // component comes back as a null reference, which the binding test relies on when it asks for
    // IsNull.
    template <class T> qv::Ref<T> On(const char* name) { return Named(name)->GetComponent<T>(); }
    // Gives the object an Animation component with one clip, added under its own name so that
    // Playing can ask for it by that name. The clip is kept for TearDown to destroy and the native
    // component for Frame to step.
    void Animated(const qv::Ref<TarvoEngine::GameObject>& go, const char* clip)
    {
        qv::Ref<TarvoEngine::Animation> animation = go->AddComponent<TarvoEngine::Animation>();
        legacyClips.push_back(MakeLegacyClip(clip, kClipSeconds));
        animation->AddClip(qv::AsObject<TarvoEngine::AnimationClip>(GetOrCreateScriptingWrapper(legacyClips.back())),
                           Text(clip));
        // A raw pointer that owns nothing: Frame uses it for as long as the test runs, so the
        // component must not be destroyed midway.
        animations.push_back(static_cast<::Animation*>(GetCachedNativePointer(animation.get())));
    }
    // The view is a child object with a camera that is switched off, set at the given x. With
    // withView false the face is still made, but has nothing under it to serve as a camera target.
    void FaceWithView(const char* name, float x, bool locked, bool withView = true)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        if (withView)
        {
            qv::Ref<TarvoEngine::GameObject> view = Make((std::string(name) + " View").c_str());
            view->get_transform()->SetParent(go->get_transform(), false);
            view->get_transform()->set_position(TarvoEngine::Vector3{x, 0.0f, -5.0f});
            Add<Game::FaceView>(view);
            Add<TarvoEngine::Camera>(view)->set_enabled(false);
            Add<Game::CameraLimitsFixed>(view);
        }
        qv::Ref<Game::Face> face = Add<Game::Face>(go);
        face->Locked = locked;
    }
    void Hidden(const qv::Ref<TarvoEngine::GameObject>& go)
    {
        qv::Ref<Game::VisibilityController> v = Add<Game::VisibilityController>(go);
        v->visible = false;
        v->SetVisible(false);
    }
    // The hint list gets one text so there is something to hint at, and the hint starts
    // unavailable, so a hint found available later was turned on during the test.
    qv::Ref<ProbeItem> Probe(const qv::Ref<TarvoEngine::GameObject>& go, int32_t state)
    {
        qv::Ref<ProbeItem> item = Add<ProbeItem>(go);
        item->Author(state);
        item->SetState(state);
        item->hints->Add(Text("SHIP_HINT"));
        item->hintAvailable = false;
        return item;
    }
    qv::Ref<ProbeItem> Probe(const char* name, int32_t state) { return Probe(Make(name), state); }
    // Every name on one object with what its role needs: the first two faces unlocked, the rest
    // locked; the second receiver active (no graph wakes it), the others at rest; what the matches
    // and the finale show hidden. Without `revealCutscene` the reveal's cutscene object is plain;
    // without `face5View` face 5 has no view.
    void BuildRoom(bool revealCutscene = true, bool face5View = true)
    {
        // Objects are made in dependency order: the rig before the controller that points at it,
        // and the items before the receivers, which look them up by name.
        rig = Make("Main Camera");
        rig->AddComponent<TarvoEngine::Camera>();
        Add<Game::TouchReceiver>(rig);
        camera = Add<Game::CameraController>(rig);
        camera->moveRate = 8.0f;
        camera->startRate = 8.0f;
        controller = Wake(Add<Game::GameController>(Make(kGameController)));
        RestoreStartupSwitches();
        controller->mainCamera = rig->get_transform();
        camera->SetActive(true);
        AddSavePath(Make("Managers"));
        inventory = Add<Game::InventoryManager>(Make("Inventory Root"));
        fader = Add<Game::ScreenFader>(Make("Screen Fader"));
        FaceWithView("Ship Start Face", 0.0f, false);
        controller->startFace = On<Game::Face>("Ship Start Face");
        float x = 1.0f;
        // x runs from 1 to 7, and the start face has 0, so no two views share a position. The
        // names are compared as pointers, which works because both sides are the same constants.
        for (const char* face : {kFace1, kFace2, kSecondFace3, kSecondFace4, kSecondFace5, kSecondFace6, kFace7})
            FaceWithView(face, x++, face != kFace1 && face != kFace2, face5View || face != kSecondFace5);
        Add<TarvoEngine::Camera>(Make(kCutsceneCamera))->set_enabled(false);
        // The order gives the index CutsceneRuns takes: kSecondCutscene1 is 0 and kSecondCutscene5
        // is 4.
        for (const char* name :
             {kSecondCutscene1, kSecondCutscene2, kSecondCutscene3, kSecondCutscene4, kSecondCutscene5})
        {
            qv::Ref<TarvoEngine::GameObject> go = Make(name);
            // The object still exists under its name but has no Cutscene. Nothing is pushed for it
            // either, so kSecondCutscene5 then moves from index 4 to 3 and an index of 4 would be
            // out of range.
            if (!revealCutscene && name == kSecondCutscene4)
                continue;
            cutscenes.push_back(Add<Game::Cutscene>(go));
            cutscenes.back()->tracks = Game::CutsceneTrackArray::New(0);
        }
        // The items the receivers expect: the first a plain item, the others puzzle items too.
        Hold(Add<Game::InventoryItem>(Make(kInventoryItem1)));
        // Both components sit on the same object, so the name can be solved through Item and also
        // held or dropped as an inventory item.
        for (const char* name : {kSecondInventoryItem2, kSecondInventoryItem3})
            Hold(Add<Game::InventoryItem>(Probe(name, 0)->get_gameObject()));
        Hold(Add<Game::InventoryItem>(Make(kWrongItem)));
        for (const ReceiverOf& r : kReceivers)
        {
            qv::Ref<Game::PuzzleItemReceiveInventory> receiving =
                Add<Game::PuzzleItemReceiveInventory>(Make(r.receiver));
            // The receiver expects this very component, the one put in the inventory above, so the
            // items have to be made first.
            receiving->items->Add(On<Game::InventoryItem>(r.item));
            // State 2 is the active state the tests drop on, 0 the resting one. Begin wakes the
            // first receiver; the third is woken by the tests themselves.
            receiving->SetState(r.receiver == kSecondReceiver2 ? 2 : 0);
            receiving->hints->Add(Text("SHIP_HINT"));
            receiving->hintAvailable = false;
        }
        Hidden(Make(kSecondPlacedItem1));
        Hidden(Probe(kSecondPlacedItem2, 0)->get_gameObject());
        qv::Ref<TarvoEngine::GameObject> placed3 = Make(kSecondPlacedItem3);
        Hidden(placed3);
        // The third placed item carries a clip as well, which the finale plays on it before the
        // one on kSecondAnimatedPart2.
        Animated(placed3, kAnimationClip3);
        for (const char* name : {kSecondPuzzleItem1, kSecondPuzzleItem2, kSecondPuzzleItem3, kSecondPuzzleItem4,
                                 kSecondPuzzleItem5, kSecondPuzzleItem6, kSecondHintObject1, kSecondHintObject2})
            Probe(name, 0);
        // Starts active, unlike the others in the list, so that the finale putting it to rest
        // shows as a change from 2 to 0.
        Item(kSecondPuzzleItem6)->SetState(2);
        Animated(Make(kAnimatedPart1), kSecondSectionClip1);
        Animated(Make(kSecondAnimatedPart2), kSecondSectionClip2);
        Hidden(Make(kSecondFadeRevealObject));
        for (const char* name : kFinale)
            Hidden(Make(name));
        // Starts switched off so that the finale test can see it come on.
        Add<TarvoEngine::Light>(Make(kSecondFinaleSwitchObject))->set_enabled(false);
    }
    // Call after BuildRoom: the graph finds its objects in the room by name. Start is called by
    // hand here, since the tests drive the graph's life cycle and its updates themselves.
    void Place()
    {
        graph = Add<Game::Ship_MiniShipSecondSectionComponent>(Make("Ship.SecondSection.Graph"));
        graph->Start();
        graph->logic->add_End(qv::MakeDelegateFromLambda<Game::Ship_MiniShipSecondSection::GraphEventHandler>(
            [this](qv::Ref<System::Object>, qv::Ref<Game::Ship_MiniShipSecondSection::GraphEventArgs>)
            {
                ++ends;
                // The state is taken at the moment End is raised, so the test can tell that the
                // item was put to rest before End and not just by the time it looks.
                endedWithItem6 = State(kSecondPuzzleItem6);
            }));
        GetDelayedCallManager().Update(0x7fffffff);
        // Called for its side effect: it takes up any save made while setting up, so that the next
        // Saved answers for the test's own steps. The log is emptied for the same reason.
        Saved();
        LogLines().clear();
    }
    static float LevelTime() { return s_LevelTime; }
    // One 1/60 s frame by hand. The clocks move first, then the animations, cutscenes, fade and
    // camera, and the graph after them, so its Update sees where they stand in this same frame.
    // Changing the order shifts the frame counts the tests expect.
    void Frame()
    {
        now += s_DeltaTime;
        s_LevelTime += s_DeltaTime;
        s_Time += s_DeltaTime;
        for (::Animation* a : animations)
            a->UpdateAnimation(now);
        for (const qv::Ref<Game::Cutscene>& c : cutscenes)
            UpdateIfPlaying(c);
        // The engine does not update scripts on an inactive object, so the hand-made call must
        // leave the fader out as well while its object is off.
        if (fader->get_gameObject()->get_activeSelf())
            fader->Update();
        camera->Update();
        camera->LateUpdate();
        graph->Update();
        GetDelayedCallManager().Update(0x7fffffff);
    }
    template <class F> int FramesUntil(F done, int limit = 1200)
    {
        // The qualified name is needed: inside the class the plain name finds this member and not
        // the shared helper. The default limit of 1200 frames is 20 s of game time.
        return GameTest::FramesUntil([this] { Frame(); }, done, limit);
    }
    // Adds straight to the list, which also lets a test hand an item back after a match has taken
    // it out.
    void Hold(const qv::Ref<Game::InventoryItem>& item) { inventory->Items->Add(item); }
    bool Holds(const char* name) { return inventory->Items->Contains(On<Game::InventoryItem>(name)); }
    // Calls the receiver directly, so no touch has to be played to reach it. Whether the drop
    // matches depends on the receiver's state and its items list.
    void Drop(const char* receiver, const char* item)
    {
        On<Game::PuzzleItemReceiveInventory>(receiver)->DropItem(On<Game::InventoryItem>(item),
                                                                 TarvoEngine::Vector2{0.5f, 0.5f});
    }
    // Asks for the base type, so the same lookup serves the probes and the receivers. State, Solve
    // and the hint checks all go through it.
    qv::Ref<Game::PuzzleItem> Item(const char* name) { return On<Game::PuzzleItem>(name); }
    int32_t State(const char* name) { return Item(name)->get_State(); }
    bool Visible(const char* name) { return On<Game::VisibilityController>(name)->get_IsVisible(); }
    bool Locked(const char* face) { return On<Game::Face>(face)->get_Locked(); }
    bool CameraOn(const char* face) { return camera->get_TargetCamera() == On<Game::Face>(face)->GetCameraTarget(); }
    bool Playing(const char* name, const char* clip) { return On<TarvoEngine::Animation>(name)->IsPlaying(Text(clip)); }
    // A cutscene that was asked for may still be pending and not yet playing. The pending flag
    // belongs to the controller and not to one cutscene, so while it is set this is true for
    // whichever index is asked.
    bool CutsceneRuns(size_t i) { return cutscenes[i]->IsPlaying() || controller->get_IsCutscenePending(); }
    // The block count alone is not enough: it could be 0 while a cutscene is pending or playing,
    // and a wait on it would then stop too early.
    bool Settled() { return Blocks() == 0 && !controller->get_IsCutscenePending() && !AnyCutscenePlaying(); }
    bool AnyCutscenePlaying()
    {
        for (const qv::Ref<Game::Cutscene>& c : cutscenes)
            if (c->IsPlaying())
                return true;
        return false;
    }
    int32_t Blocks() { return controller->InputBlockCount(); }
    std::vector<int32_t> Checkpoints() { return SlotCheckpoints(*progress); }
    static std::vector<int32_t> Ids(std::initializer_list<const char*> names) { return CheckpointIds(names); }
    // Counts log lines that contain the text, not occurrences: a line with the text twice still
    // counts as 1.
    static size_t Logged(const std::string& text)
    {
        size_t n = 0;
        for (const std::string& line : LogLines())
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    void Settle()
    {
        FramesUntil([&] { return Settled(); });
    }
    qv::Ref<TarvoEngine::GameObject> DroppedItem(int receiver)
    {
        // 0 and 1 pick the first two values and any other index the third, in step with
        // kReceivers.
        return receiver == 0   ? graph->logic->Value_droppedItem1()
               : receiver == 1 ? graph->logic->Value_droppedItem2()
                               : graph->logic->Value_droppedItem3();
    }
    // Steps 1 and 2: "Begin", the first item matched and its cutscene over.
    void PlayToFirstCutsceneOver()
    {
        // Must come before the drop: the first receiver is built at rest, and Begin is what makes
        // it active, so without it the drop would be the inactive kind.
        graph->logic->Begin();
        Drop(kReceiver1, kInventoryItem1);
        // The step saves once its cutscene is over, so the wait comes before the Saved that clears
        // it; the other way round the save would be left for the caller to trip over.
        Settle();
        Saved();
    }
    // Steps 3 to 5: the second receiver's item solved and matched, the placed item solved.
    void PlayToSecondCutsceneOver()
    {
        PlayToFirstCutsceneOver();
        // The item was woken by the end of the first cutscene. The drop below then wakes the
        // placed item, whose solving starts the second cutscene, so these three calls cannot
        // change places.
        Item(kSecondInventoryItem2)->Solve();
        Drop(kSecondReceiver2, kSecondInventoryItem2);
        Item(kSecondPlacedItem2)->Solve();
        Settle();
        Saved();
    }
    // Steps 6 to 9: the third cutscene, the animated part, the third receiver's match.
    void PlayToThirdMatch()
    {
        PlayToSecondCutsceneOver();
        Item(kSecondPuzzleItem2)->Solve();
        Settle();
        Item(kSecondPuzzleItem3)->Solve();
        // Both conditions are needed: the item is woken as the camera arrives on face 5, and the
        // input block may last longer than that.
        FramesUntil([&] { return State(kSecondInventoryItem3) == 2 && Blocks() == 0; });
        Item(kSecondInventoryItem3)->Solve();
        Item(kReceiver3)->SetState(2); // the first section's release wakes it
        // No Settle follows because this match starts no cutscene and leaves no block; its
        // checkpoint is already saved when the call returns.
        Drop(kReceiver3, kSecondInventoryItem3);
        Saved();
    }

    // Used both to hide the objects in BuildRoom and to check them in the finale test, so a name
    // added here is covered by both.
    static constexpr const char* kFinale[] = {kFinaleObject1, kSecondFinaleObject2, kSecondFinaleObject3,
                                              kFinaleObject4, kSecondFinaleObject5, kFinaleObject6,
                                              kFinaleObject7, kFinaleObject8,       kSecondFinaleObject9};
    // Static because LevelTime takes the place of an engine call as a plain function and has no
    // fixture to read from.
    static inline float s_LevelTime = 0.0f;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeSinceLevelLoad)>> levelTime;
    std::vector<::AnimationClip*> legacyClips;
    std::vector<::Animation*> animations;
    // The time handed to the native animations. It starts at 0 with each fixture and goes forward
    // in step with the level time.
    float now = 0.0f;
    qv::Ref<TarvoEngine::GameObject> rig;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::InventoryManager> inventory;
    qv::Ref<Game::ScreenFader> fader;
    std::vector<qv::Ref<Game::Cutscene>> cutscenes;
    qv::Ref<Game::Ship_MiniShipSecondSectionComponent> graph;
    int ends = 0;
    // Stays -1 until End is raised, so a finale that never ends cannot pass for one that left the
    // item at 0.
    int32_t endedWithItem6 = -1;
};

// The ten event objects, in binding order: the three receivers (two drop events each), six solved
// events, the third puzzle item's own three.
TEST_F(ShipSecondSectionGraphTest, DisableAndEnableLeaveEachHandlerOnceOnTheTenObjects)
{
    BuildRoom();
    // Made after the room and before Place, so that it covers the graph's binding.
    FailedAsserts asserts;
    Place();
    for (int round = 0; round < 3; ++round)
    {
        // Round 0 sees the first binding, round 1 the disabled graph and round 2 the graph enabled
        // again. A handler added without the old one being removed would show as 2 in the last
        // round.
        const int32_t want = round == 1 ? 0 : 1;
        for (const ReceiverOf& r : kReceivers)
            for (const char* event : {"ItemDropped", "ItemDroppedInactive"})
                EXPECT_EQ(Handlers(On<Game::InventoryDroppedOnReceiverEvent>(r.receiver).get(), event), want)
                    << r.receiver << " " << event << " round " << round;
        for (const char* name : {kSecondInventoryItem2, kSecondInventoryItem3, kSecondPlacedItem2, kSecondPuzzleItem2,
                                 kSecondPuzzleItem4, kSecondPuzzleItem5})
        {
            // An ASSERT and not an EXPECT, because the next line uses the component. BuildRoom
            // does not add it, so finding it here means that the binding did.
            ASSERT_FALSE(On<Game::PuzzleItemSolvedEvent>(name).IsNull()) << "added: " << name;
            EXPECT_EQ(Handlers(On<Game::PuzzleItemSolvedEvent>(name).get(), "OnSolved"), want) << name << round;
        }
        for (const char* event : {"Solved", "Unsolved", "LockedTouch"})
            EXPECT_EQ(Handlers(Item(kSecondPuzzleItem3).get(), event), want) << event << round;
        if (round == 0)
            graph->set_enabled(false);
        else if (round == 1)
        {
            graph->set_enabled(true);
            // The handlers are counted again after one Update of the enabled graph. No such step
            // comes after disabling: there they must be gone at once.
            graph->Update();
        }
    }
    EXPECT_TRUE(On<Game::PuzzleItemSolvedEvent>(kSecondPuzzleItem3).IsNull()) << "its own events are heard";
    EXPECT_EQ(Listed(asserts), "");
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(ShipSecondSectionGraphTest, BeginTwiceLocksTheFirstFacesWakesTheFirstReceiverAndSavesCheckpointOneTwice)
{
    BuildRoom();
    Place();
    for (int round = 0; round < 2; ++round)
    {
        graph->logic->Begin();
        EXPECT_TRUE(Locked(kFace1)) << round;
        EXPECT_TRUE(Locked(kFace2)) << round;
        EXPECT_EQ(State(kReceiver1), 2) << round;
        EXPECT_TRUE(Saved()) << round;
        // The list is the same after both rounds: the second Begin saves again but adds no second
        // entry for the same checkpoint.
        EXPECT_EQ(Checkpoints(), Ids({kSecondSectionCheckpoint1}));
        // The face and the receiver are set back so that their checks in the second round prove
        // Begin acted again.
        On<Game::Face>(kFace1)->Locked = false;
        Item(kReceiver1)->SetState(0);
    }
    EXPECT_EQ(Blocks(), 0);
}

// Each receiver: a drop while it rests only keeps the item; a wrong item on it active is refused
// and stays in the strip.
class ShipSecondReceiverTest : public ShipSecondSectionGraphTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(ShipSecondReceiverTest, ADropOnARestingReceiverIsKeptOnlyAndAWrongItemIsRefused)
{
    const ReceiverOf& r = kReceivers[GetParam()];
    BuildRoom();
    Place();
    // Needed for the second receiver, which BuildRoom leaves active. Begin is not called in this
    // test, so the state is set directly for all three.
    Item(r.receiver)->SetState(0);
    Drop(r.receiver, r.item);
    EXPECT_EQ(DroppedItem(GetParam()), Named(r.item));
    EXPECT_TRUE(Holds(r.item));
    EXPECT_FALSE(Visible(r.shown));
    Item(r.receiver)->SetState(2);
    Drop(r.receiver, kWrongItem);
    EXPECT_EQ(DroppedItem(GetParam()), Named(kWrongItem));
    EXPECT_TRUE(Holds(kWrongItem));
    EXPECT_FALSE(Visible(r.shown));
    EXPECT_FALSE(Item(r.receiver)->get_IsSolved());
    // Covers both drops, since nothing has asked about saves after Place.
    EXPECT_FALSE(Saved());
    EXPECT_EQ(Blocks(), 0);
}

// The values are indices into kReceivers, so a receiver added there needs its index here too.
INSTANTIATE_TEST_SUITE_P(Receivers, ShipSecondReceiverTest, ::testing::Values(0, 1, 2));

TEST_F(ShipSecondSectionGraphTest, TheFirstItemMatchedTwiceRunsTheFirstStepTwice)
{
    BuildRoom();
    Place();
    graph->logic->Begin();
    // Drops the save made by Begin, so the check in the first round is about the match.
    Saved();
    for (int round = 0; round < 2; ++round)
    {
        Drop(kReceiver1, kInventoryItem1);
        EXPECT_FALSE(Holds(kInventoryItem1)) << round;
        EXPECT_TRUE(Visible(kSecondPlacedItem1)) << round;
        EXPECT_FALSE(Locked(kSecondFace3)) << round;
        EXPECT_TRUE(Item(kReceiver1)->get_IsSolved()) << "forward-solved " << round;
        EXPECT_TRUE(CutsceneRuns(0)) << round;
        // Still at rest straight after the drop, so the step waits for the cutscene instead of
        // running through.
        EXPECT_EQ(State(kSecondInventoryItem2), 0) << "after the cutscene " << round;
        Settle();
        EXPECT_EQ(State(kSecondInventoryItem2), 2) << round;
        EXPECT_EQ(State(kSecondPuzzleItem1), 2) << round;
        EXPECT_TRUE(Saved()) << round;
        EXPECT_EQ(Checkpoints(), Ids({kSecondSectionCheckpoint1, kSecondSectionCheckpoint2}));
        EXPECT_EQ(Blocks(), 0);
        // Again, as if the item compared equal once more.
        Item(kReceiver1)->Unsolve();
        Item(kReceiver1)->SetState(2);
        // The face, the next item's state and the held item are put back, so their checks in round
        // two cannot pass on what round one left.
        On<Game::Face>(kSecondFace3)->Locked = true;
        Item(kSecondInventoryItem2)->SetState(0);
        Hold(On<Game::InventoryItem>(kInventoryItem1));
    }
}

TEST_F(ShipSecondSectionGraphTest, TheSecondReceiverAndItsPlacedItemHandOnToTheSecondCutscene)
{
    BuildRoom();
    Place();
    PlayToFirstCutsceneOver();
    // Its item solved: the receiver hintable, checkpoint 3.
    Item(kSecondInventoryItem2)->Solve();
    EXPECT_TRUE(Item(kSecondReceiver2)->get_HintAvailable());
    EXPECT_EQ(Checkpoints().back(), Ids({kSecondSectionCheckpoint3})[0]);
    // Matched: the placed item woken, the receiver put to rest, a plain save.
    Saved();
    // Tells a plain save from a checkpoint: after the drop Saved must be true while the list keeps
    // this length.
    const size_t before = Checkpoints().size();
    Drop(kSecondReceiver2, kSecondInventoryItem2);
    EXPECT_EQ(State(kSecondPlacedItem2), 2);
    EXPECT_EQ(State(kSecondReceiver2), 0);
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints().size(), before) << "no checkpoint";
    // The placed item solved: face 4, the receiver solved although at rest, its hint off, the cutscene.
    Item(kSecondPlacedItem2)->SetHintAvailable(true);
    Item(kSecondPlacedItem2)->Solve();
    EXPECT_FALSE(Locked(kSecondFace4));
    EXPECT_TRUE(Item(kSecondReceiver2)->get_IsSolved());
    EXPECT_FALSE(Item(kSecondPlacedItem2)->get_HintAvailable());
    EXPECT_TRUE(CutsceneRuns(1));
    EXPECT_EQ(State(kSecondPuzzleItem2), 0);
    Settle();
    EXPECT_EQ(State(kSecondPuzzleItem2), 2);
    EXPECT_TRUE(Item(kSecondPuzzleItem3)->hintAvailable);
    EXPECT_EQ(Checkpoints().back(), Ids({kSecondSectionCheckpoint4})[0]);
    // The second item: hint off, the third cutscene, then the third item woken, checkpoint 5.
    Item(kSecondHintObject1)->SetHintAvailable(true);
    // The hint was turned on just before, because the probes start with it off and the check below
    // would otherwise pass without the graph doing anything.
    Item(kSecondPuzzleItem2)->Solve();
    EXPECT_FALSE(Item(kSecondHintObject1)->get_HintAvailable());
    EXPECT_TRUE(CutsceneRuns(2));
    Settle();
    EXPECT_EQ(State(kSecondPuzzleItem3), 2);
    EXPECT_EQ(Checkpoints().back(), Ids({kSecondSectionCheckpoint5})[0]);
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipSecondSectionGraphTest, TheThirdItemSwapsTheFacesAnimatesThePartThenFocusesThenWakesTheThirdReceiversItem)
{
    BuildRoom();
    Place();
    PlayToSecondCutsceneOver();
    Item(kSecondPuzzleItem2)->Solve();
    Settle();
    Saved();
    // Unsolved or touched while locked: nothing.
    for (const char* event : {"Unsolved", "LockedTouch"})
        Raise(Item(kSecondPuzzleItem3).get(), event, qv::New<System::EventArgs>());
    // With the save from the cutscene cleared above, a save or a locked face 3 here would mean
    // that one of the two events had run the solved step.
    EXPECT_FALSE(Saved());
    EXPECT_FALSE(Locked(kSecondFace3));
    Item(kSecondHintObject2)->SetHintAvailable(true);
    Item(kSecondPuzzleItem3)->Solve();
    EXPECT_TRUE(Locked(kSecondFace3));
    EXPECT_FALSE(Locked(kSecondFace5));
    EXPECT_FALSE(Item(kSecondHintObject2)->get_HintAvailable());
    EXPECT_EQ(State(kSecondPuzzleItem3), 0);
    EXPECT_EQ(State(kSecondPuzzleItem1), 0);
    EXPECT_TRUE(Playing(kAnimatedPart1, kSecondSectionClip1));
    // One block for the whole of the clip; the focus that follows must not end with it still held.
    EXPECT_EQ(Blocks(), 1);
    FramesUntil([&] { return !Playing(kAnimatedPart1, kSecondSectionClip1); });
    // One more frame after the clip is seen to have stopped, so that the graph has had an Update
    // in which to start the focus.
    Frame();
    EXPECT_TRUE(CameraOn(kSecondFace5)) << "the focus after the clip";
    EXPECT_EQ(State(kSecondInventoryItem3), 0) << "woken when the camera arrives";
    FramesUntil([&] { return State(kSecondInventoryItem3) == 2; });
    EXPECT_EQ(Checkpoints().back(), Ids({kSecondSectionCheckpoint6})[0]);
    FramesUntil([&] { return Blocks() == 0; });
    EXPECT_EQ(Blocks(), 0);
    // Its item solved: the third receiver hintable, faces 5 and 3 swapped back, checkpoint 7.
    Item(kSecondInventoryItem3)->Solve();
    EXPECT_TRUE(Item(kReceiver3)->get_HintAvailable());
    EXPECT_TRUE(Locked(kSecondFace5));
    EXPECT_FALSE(Locked(kSecondFace3));
    EXPECT_EQ(Checkpoints().back(), Ids({kSecondSectionCheckpoint7})[0]);
    // Matched on the third receiver (woken by the first section): the fourth item, solved, checkpoint 8.
    Item(kReceiver3)->SetState(2);
    Drop(kReceiver3, kSecondInventoryItem3);
    EXPECT_TRUE(Visible(kSecondPlacedItem3));
    EXPECT_EQ(State(kSecondPuzzleItem4), 2);
    EXPECT_TRUE(Item(kReceiver3)->get_IsSolved());
    EXPECT_EQ(Checkpoints().back(), Ids({kSecondSectionCheckpoint8})[0]);
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipSecondSectionGraphTest, AFaceFiveWithoutACameraTargetWarnsOnceAndHoldsNoBlockAfterTheClip)
{
    // The second argument leaves face 5 without a view, and so without a camera target.
    BuildRoom(true, false);
    FailedAsserts asserts;
    Place();
    PlayToSecondCutsceneOver();
    Item(kSecondPuzzleItem2)->Solve();
    Settle();
    // Leaves only what the third item's step logs from here on to be counted.
    LogLines().clear();
    Item(kSecondPuzzleItem3)->Solve();
    FramesUntil([&] { return !Playing(kAnimatedPart1, kSecondSectionClip1); });
    // 60 frames are 1 s past the clip, time for a repeated warning or a late block to show.
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_EQ(Logged("has no camera target"), 1u) << "one warning";
    EXPECT_EQ(Blocks(), 0);
    EXPECT_EQ(State(kSecondInventoryItem3), 0) << "the chain waits for a focus that never comes";
}

TEST_F(ShipSecondSectionGraphTest, TheFourthItemFadesToBlackShowsTheRevealWhileBlackThenPlaysTheCutsceneAsItFadesIn)
{
    BuildRoom();
    Place();
    PlayToThirdMatch();
    Item(kSecondPuzzleItem4)->Solve();
    EXPECT_TRUE(fader->IsFadingToColour());
    EXPECT_EQ(Blocks(), 1);
    int frames = 0;
    // frames is raised once for each frame run: a reveal shown by the 30th frame leaves it at 30,
    // half a second at 1/60 s. If the object never shows, the loop stops after 120 frames with
    // frames at 121, and the check below fails.
    while (!Visible(kSecondFadeRevealObject) && frames++ < 120)
        Frame();
    EXPECT_NEAR(frames, 30, 2) << "half a second";
    EXPECT_FLOAT_EQ(fader->get_CurrentColour().a, 1.0f) << "black when shown";
    EXPECT_TRUE(CutsceneRuns(3)) << "started in the call that shows it";
    EXPECT_TRUE(fader->IsFadingClear()) << "and the fade back in after it";
    EXPECT_TRUE(Locked(kSecondFace6));
    Settle();
    EXPECT_FALSE(Locked(kSecondFace6));
    EXPECT_EQ(State(kSecondPuzzleItem5), 2);
    EXPECT_EQ(Checkpoints().back(), Ids({kSecondSectionCheckpoint9})[0]);
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipSecondSectionGraphTest, AFadeStartedOverTheRevealsGivesTheReplacedFadesBlockBack)
{
    BuildRoom();
    Place();
    PlayToThirdMatch();
    Item(kSecondPuzzleItem4)->Solve();
    // 10 frames are a sixth of a second, a third of the way through the half-second fade.
    for (int i = 0; i < 10; ++i)
        Frame();
    // Another fade replaces the running one before it reaches black.
    qv::Ref<Game::FadeScreenNode> other = qv::New<Game::FadeScreenNode>();
    other->FadeOut(0.5f, TarvoEngine::Color{0.0f, 0.0f, 0.0f, 1.0f});
    // 1 and not 2: the new fade takes its own block, so the replaced one must already have
    // returned its own. Without that, the count could not come back to 0 below.
    EXPECT_EQ(Blocks(), 1) << "the replaced fade's block given back first";
    Settle();
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipSecondSectionGraphTest, TheFinaleHoldsHalfASecondShowsNineInOneCallThenTwoClipsInTurnTheCutsceneAndEnd)
{
    BuildRoom();
    Place();
    // Goes straight to the finale by waking the fifth item by hand; the earlier steps are not
    // played and Begin is not called.
    Item(kSecondPuzzleItem5)->SetState(2);
    Item(kSecondPuzzleItem5)->Solve();
    EXPECT_EQ(Blocks(), 1);
    const int held = FramesUntil([&] { return Visible(kFinaleObject1); });
    EXPECT_NEAR(held, 30, 1);
    // No frame runs between the wait and this loop, so an object shown even one frame later than
    // the first would fail here.
    for (const char* name : kFinale)
        EXPECT_TRUE(Visible(name)) << name << " in the same call";
    EXPECT_TRUE(On<TarvoEngine::Light>(kSecondFinaleSwitchObject)->get_enabled());
    EXPECT_TRUE(Playing(kSecondPlacedItem3, kAnimationClip3));
    EXPECT_FALSE(Playing(kSecondAnimatedPart2, kSecondSectionClip2));
    FramesUntil([&] { return Playing(kSecondAnimatedPart2, kSecondSectionClip2); });
    // The first clip is over by the time the second plays, and the two checks further down show
    // the same between the second clip and the cutscene.
    EXPECT_FALSE(Playing(kSecondPlacedItem3, kAnimationClip3));
    EXPECT_FALSE(CutsceneRuns(4));
    FramesUntil([&] { return CutsceneRuns(4); });
    EXPECT_FALSE(Playing(kSecondAnimatedPart2, kSecondSectionClip2));
    EXPECT_EQ(ends, 0);
    FramesUntil([&] { return ends > 0; });
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(endedWithItem6, 0) << "the last item put to rest before";
    // 2 s more, to catch an End raised a second time or a block taken late.
    for (int i = 0; i < 120; ++i)
        Frame();
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(Saved()) << "no checkpoint";
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipSecondSectionGraphTest, ARevealCutsceneWithoutItsComponentWarnsOnceStopsTheStepAndTheFadeGivesItsBlockBack)
{
    BuildRoom(false);
    FailedAsserts asserts;
    Place();
    // Needs just the first three cutscenes, so it plays through even though the reveal's is
    // missing.
    PlayToThirdMatch();
    LogLines().clear();
    asserts.clear();
    Item(kSecondPuzzleItem4)->Solve();
    FramesUntil([&] { return Visible(kSecondFadeRevealObject); });
    // 5 s after the reveal, long enough for the half-second fade to clear and for a repeated
    // warning to show.
    for (int i = 0; i < 300; ++i)
        Frame();
    EXPECT_EQ(Blocks(), 0) << "the fade's block given back";
    EXPECT_TRUE(Locked(kSecondFace6)) << "no Finished";
    EXPECT_EQ(State(kSecondPuzzleItem5), 0);
    // Checkpoint 8 comes from the third match, so the step stopped before it could save checkpoint
    // 9.
    EXPECT_EQ(Checkpoints().back(), Ids({kSecondSectionCheckpoint8})[0]);
    EXPECT_EQ(Logged("Cutscene"), 1u) << "one warning";
    EXPECT_EQ(Logged("NullReferenceException"), 0u);
}
} // namespace GameTest::ShipSecondSectionGraph
