// The miniature ship's first section on a room holding its 36 names at 1/60 s frames: the binding
// (disable and enable keep each handler once on the 13 event objects, a missing solved event is
// added and a missing face is not, an object made after Start is never found), every chain by the
// event that starts it (the inputs, the first focus, the drops, the receiver cutscene, the animated
// part, the receiver item, the match, the reveal, the release, the chest key and the finale), each
// giving the input-block count back, and the faults the section meets: a restarted finale delay, a
// reveal face the camera cannot reach, an animated object destroyed mid-clip, two checkpoints a few
// frames apart, and a receiver lost or without its receiving script.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/SmallComponents.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Ship/Ship_MiniShipFirstSection.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Light.h"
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

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace GameTest::ShipFirstSectionGraph
{
// Each entry of the included list becomes a string constant named k plus its id, so an entry with
// the id FirstItem gives kFirstItem. The graph and role arguments are dropped. The room is built
// and checked with these constants, so a renamed object is changed in the list, not here.
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Ship/Ship_MiniShipFirstSection.literals.inc"
#undef GRAPH_LITERAL

// Not one of the graph's literals: BuildRoom puts it in the inventory but leaves it out of the
// receiver's list of expected items, so dropping it is a mismatch.
constexpr const char* kWrongItem = "Ship.FirstSection.WrongItem";
// At 1/60 s a frame this is 15 frames, long enough for a test to see the clip playing and act in
// the middle of it.
constexpr float kClipSeconds = 0.25f;

// How many handlers an event list holds.
int32_t Handlers(System::Object* source, const char* event)
{
    // An event nobody listens to has a null backing field, so null must read as 0 before the
    // invocation list is asked for.
    qv::Ref<System::Delegate> list = FieldOf<qv::Ref<System::Delegate>>(source, event);
    return list.IsNull() ? 0 : list->GetInvocationList()->Length();
}

// The failed assertions but those of the test room's own scripts at their start (it has no eyepiece,
// HUD or renderers), one a line.
std::string Listed(const FailedAsserts& asserts)
{
    // A search with rfind from position 0 matches at the very start of the text only, so an
    // assertion that merely mentions "GameController: " further on is still listed.
    std::string all;
    for (size_t i = 0; i < asserts.size(); ++i)
        if (asserts[i].rfind("GameController: ", 0) != 0 && asserts[i].rfind("InventoryManager: ", 0) != 0 &&
            asserts[i].rfind("VisibilityController: ", 0) != 0 && asserts[i].rfind("InventoryItem: ", 0) != 0)
            all += asserts[i] + "\n";
    return all;
}
size_t Counted(const FailedAsserts& asserts)
{
    // Listed ends each kept assertion with one newline, so the newlines are the count: two kept
    // assertions of one line each give 2. An assertion whose own text spans lines would count more
    // than once.
    const std::string all = Listed(asserts);
    return size_t(std::count(all.begin(), all.end(), '\n'));
}

// Builds the room, places the graph in it and steps both by hand. A test calls BuildRoom, then
// Place, then starts a chain by solving an item, raising an event or dropping an item, and
// advances time with Frame or FramesUntil. A test that checks assertions makes its FailedAsserts
// between BuildRoom and Place, so that it hears the binding and not the building of the room.
class ShipFirstSectionGraphTest : public SaveSceneFixture
{
  public:
    // How the room is spoiled: not at all, the receiver without its receiving script, the reveal
    // face without its view, the first face without its Face.
    enum class Spoil
    {
        None,
        // The receiver object then carries a plain ProbeItem. Drop needs the receiving script, so
        // a test with this room raises the drop event itself.
        NoReceiveScript,
        RevealFaceWithoutView,
        FirstFaceWithoutFace,
    };

  protected:
    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        s_DeltaTime = 1.0f / 60.0f;
        // The cutscenes run on the level's clock.
        s_LevelTime = 0.0f;
        // Replaces the engine's level time with s_LevelTime for the length of the test. That value
        // is static and outlives a fixture, which is why it is zeroed just before.
        levelTime.emplace(TarvoEngine::icall::Time_get_timeSinceLevelLoad, &LevelTime);
    }
    void TearDown() override
    {
        // The graph reference is let go before the base fixture takes its scene down. The native
        // clips were made by this fixture, so they are destroyed here, one by one, after that.
        graph = nullptr;
        SaveSceneFixture::TearDown();
        levelTime.reset();
        for (::AnimationClip* clip : legacyClips)
            DestroySingleObject(clip);
    }
    qv::Ref<TarvoEngine::GameObject> Named(const char* name) { return TarvoEngine::GameObject::Find(Text(name)); }
    // The name must belong to an object in the room. A null result then means that the object is
    // there without a T, which Hintable and the test of the first face without its Face rely on.
    template <class T> qv::Ref<T> On(const char* name) { return Named(name)->GetComponent<T>(); }
    // Gives the object a legacy animation with one clip of kClipSeconds. The native clip is kept
    // for TearDown to destroy, and the native animation is kept for Frame to advance, as nothing
    // else in the fixture drives it.
    void Animated(const qv::Ref<TarvoEngine::GameObject>& go, const char* clip)
    {
        qv::Ref<TarvoEngine::Animation> animation = go->AddComponent<TarvoEngine::Animation>();
        legacyClips.push_back(MakeLegacyClip(clip, kClipSeconds));
        animation->AddClip(qv::AsObject<TarvoEngine::AnimationClip>(GetOrCreateScriptingWrapper(legacyClips.back())),
                           Text(clip));
        animations.push_back(static_cast<::Animation*>(GetCachedNativePointer(animation.get())));
    }
    // Makes a face and, unless told not to, a child view with a disabled camera for the main
    // camera to move to. Without the view the face has no camera target, which is the fault
    // RevealFaceWithoutView sets up. Each face in the room has its own x, so two views never share
    // a place.
    void FaceWithView(const char* name, float x, bool locked, bool withView = true)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        if (withView)
        {
            qv::Ref<TarvoEngine::GameObject> view = Make((std::string(name) + " View").c_str());
            view->get_transform()->SetParent(go->get_transform(), false);
            // Set in world space after the parenting, so x is where the view ends up.
            view->get_transform()->set_position(TarvoEngine::Vector3{x, 0.0f, -5.0f});
            Add<Game::FaceView>(view);
            Add<TarvoEngine::Camera>(view)->set_enabled(false);
            Add<Game::CameraLimitsFixed>(view);
        }
        qv::Ref<Game::Face> face = Add<Game::Face>(go);
        face->Locked = locked;
        face->Hints->Add(Text("SHIP_FACE_HINT"));
    }
    // Hidden at the start (its start, at the first frame's end, shows what the field says).
    void Hidden(const qv::Ref<TarvoEngine::GameObject>& go)
    {
        qv::Ref<Game::VisibilityController> v = Add<Game::VisibilityController>(go);
        v->visible = false;
        v->SetVisible(false);
    }
    // States are 0 for inactive and 2 for active, as the checks in the tests read them. The item
    // is returned so that BuildRoom can put more components, such as a clip or an InventoryItem,
    // on the same object.
    qv::Ref<ProbeItem> Probe(const char* name, int32_t state, bool hidden = false)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        qv::Ref<ProbeItem> item = Add<ProbeItem>(go);
        item->Author(state);
        item->SetState(state);
        // A hint the graph's hint steps switch; withheld until they do.
        item->hints->Add(Text("SHIP_HINT"));
        item->hintAvailable = false;
        if (hidden)
            Hidden(go);
        return item;
    }
    // Every name on one object with what its role needs: the first item and the hinted item active
    // and the first faces unlocked (no graph sets them), what the chains wake locked and hidden.
    void BuildRoom(Spoil spoil = Spoil::None)
    {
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
        FaceWithView("Ship Start Face", 0.0f, false);
        controller->startFace = On<Game::Face>("Ship Start Face");
        // The object still exists under its name, so the graph's lookup succeeds and only the Face
        // component is missing.
        if (spoil == Spoil::FirstFaceWithoutFace)
            Make(kFirstFace);
        else
            FaceWithView(kFirstFace, 1.0f, false);
        // Unlocked while the reveal face starts locked: the reveal swaps the two, and the test can
        // see that only if both start the other way round.
        FaceWithView(kReceiverCutsceneFace, 2.0f, false);
        FaceWithView(kRevealFace, 3.0f, true, spoil != Spoil::RevealFaceWithoutView);
        // This face and the two side faces start locked because the release is expected to unlock
        // them.
        FaceWithView(kFocusFace, 4.0f, true);
        FaceWithView(kSideFaceA, 5.0f, true);
        FaceWithView(kSideFaceB, 6.0f, true);
        FaceWithView(kReturnFace, 7.0f, false);
        // Taken off so that the chest key's chain can be seen to offer it.
        On<Game::Face>(kReturnFace)->HintAvailable = false;
        Add<TarvoEngine::Camera>(Make(kCutsceneCamera))->set_enabled(false);
        // The order matters: tests read cutscenes[0] as the receiver cutscene and cutscenes[1] as
        // the finale.
        for (const char* name : {kReceiverCutscene, kFinaleCutscene})
        {
            cutscenes.push_back(Add<Game::Cutscene>(Make(name)));
            // An empty array rather than none: the cutscene has no tracks to play.
            cutscenes.back()->tracks = Game::CutsceneTrackArray::New(0);
        }
        Probe(kFirstItem, 2);
        Probe(kHintedItem, 2);
        Probe(kInsertedItem, 0, true);
        Animated(Probe(kRevealedItem, 0)->get_gameObject(), kRevealClip);
        Animated(Probe(kFinaleItem, 0)->get_gameObject(), kAnimationClip3);
        Probe(kChestKey, 0);
        Probe(kChestFrontObject, 0);
        Probe(kSwapItemA1, 2);
        Probe(kSwapItemA2, 0, true);
        Probe(kSwapItemA3, 0, true);
        Probe(kSwapItemB1, 2);
        Probe(kSwapItemB2, 0, true);
        Probe(kSwapItemB3, 0, true);
        for (const char* name : {kReleasedItemA, kReleasedItemB, kReceiver3})
            Probe(name, 0);
        // The receiver item: a pickup whose solve is its pick-up, and the item the match expects.
        qv::Ref<Game::InventoryItem> receiverItem = Add<Game::InventoryItem>(Probe(kReceiverItem, 0)->get_gameObject());
        // In the inventory from the start, so that a test can drop it without a pick-up first, as
        // the one with the inactive receiver does.
        Hold(receiverItem);
        Hold(Add<Game::InventoryItem>(Make(kWrongItem)));
        qv::Ref<TarvoEngine::GameObject> receiverObject = Make(kShipReceiver);
        if (spoil == Spoil::NoReceiveScript)
            receiver = Add<ProbeItem>(receiverObject);
        else
        {
            qv::Ref<Game::PuzzleItemReceiveInventory> receiving = Add<Game::PuzzleItemReceiveInventory>(receiverObject);
            // The only item the receiver expects. Every other item dropped on it is a wrong one.
            receiving->items->Add(receiverItem);
            // Held as the base PuzzleItem, so the state and hint below are set the same way for
            // both kinds of receiver. Drop casts it back.
            receiver = receiving;
        }
        // Inactive until the receiver cutscene has played. A drop before that takes the inactive
        // path.
        receiver->SetState(0);
        receiver->hints->Add(Text("SHIP_HINT"));
        receiver->hintAvailable = false;
        Animated(Make(kAnimatedPart1), kAnimatedPartClip);
        Animated(Make(kFinalePart), kFinalePartClip);
        for (const char* name : {kFinaleShowObject1, kFinaleShowObject2, kFinaleShowObject3, kFinaleShowObject4})
            Hidden(Make(name));
        // Off at the start, so the finale can be seen to switch it on.
        Add<TarvoEngine::Light>(Make(kSwitchTarget))->set_enabled(false);
    }
    void Place()
    {
        // The graph comes last because Start is what looks the names up: an object made later is
        // not found, even after a disable and enable.
        graph = Add<Game::Ship_MiniShipFirstSectionComponent>(Make("Ship.FirstSection.Graph"));
        graph->Start();
        // Counts every raise and not just the first, so a test can tell that the section ended
        // exactly once.
        graph->logic->add_End(qv::MakeDelegateFromLambda<Game::Ship_MiniShipFirstSection::GraphEventHandler>(
            [this](qv::Ref<System::Object>, qv::Ref<Game::Ship_MiniShipFirstSection::GraphEventArgs>) { ++ends; }));
        graph->logic->add_ChestKeyPickedUp(
            qv::MakeDelegateFromLambda<Game::Ship_MiniShipFirstSection::GraphEventHandler>(
                [this](qv::Ref<System::Object>, qv::Ref<Game::Ship_MiniShipFirstSection::GraphEventArgs>)
                { ++keysPickedUp; }));
        // The first frame's end starts the room's own scripts and the event components the graph added.
        GetDelayedCallManager().Update(0x7fffffff);
        // Drops whatever save was asked for and whatever was logged while starting, so that a
        // test's checks speak only of what it did itself.
        Saved();
        LogLines().clear();
    }
    // One frame: the clips, the cutscenes, the camera, the graph, the frame's end.
    static float LevelTime() { return s_LevelTime; }
    // The clocks move first so that all the steps below see the same new time. Clips, cutscenes
    // and camera come before the graph, so the graph can react to a finished clip or an arrived
    // camera in the same frame. The delayed calls come last, as at a frame's end.
    void Frame()
    {
        now += s_DeltaTime;
        s_LevelTime += s_DeltaTime;
        s_Time += s_DeltaTime;
        // Takes the running time, not the step: after 15 frames now is about 0.25, the end of a
        // clip started at 0.
        for (::Animation* a : animations)
            a->UpdateAnimation(now);
        for (const qv::Ref<Game::Cutscene>& c : cutscenes)
            UpdateIfPlaying(c);
        camera->Update();
        camera->LateUpdate();
        graph->Update();
        GetDelayedCallManager().Update(0x7fffffff);
    }
    // The default limit of 1200 frames is 20 s of level time. Running into it is not reported
    // here, so a test that depends on the wait asserts the condition again afterwards.
    template <class F> int FramesUntil(F done, int limit = 1200)
    {
        return GameTest::FramesUntil([this] { Frame(); }, done, limit);
    }
    void Hold(const qv::Ref<Game::InventoryItem>& item) { inventory->Items->Add(item); }
    bool Holds(const char* name) { return inventory->Items->Contains(On<Game::InventoryItem>(name)); }
    void Drop(const char* item)
    {
        qv::As<Game::PuzzleItemReceiveInventory>(receiver)->DropItem(On<Game::InventoryItem>(item),
                                                                     TarvoEngine::Vector2{0.5f, 0.5f});
    }
    // Raises the event alone. The camera does not move and the controller is not told, so only the
    // handlers on the face are exercised.
    void Focus(const char* face) { Raise(On<Game::Face>(face).get(), "Focused", qv::New<System::EventArgs>()); }
    qv::Ref<Game::PuzzleItem> Item(const char* name) { return On<Game::PuzzleItem>(name); }
    int32_t State(const char* name) { return Item(name)->get_State(); }
    // Works for a face or an item. The Face is tried first and the PuzzleItem is asked only when
    // there is none, so the object must have one of the two.
    bool Hintable(const char* name)
    {
        qv::Ref<Game::Face> face = On<Game::Face>(name);
        return face.IsNull() ? Item(name)->get_HintAvailable() : face->HintAvailable;
    }
    bool Visible(const char* name) { return On<Game::VisibilityController>(name)->get_IsVisible(); }
    bool Locked(const char* face) { return On<Game::Face>(face)->get_Locked(); }
    // Compares where the camera is headed, not where it is. It turns true in the call that asks
    // for the focus, while the move is still holding its input block, so arrival needs Blocks() as
    // well.
    bool CameraOn(const char* face) { return camera->get_TargetCamera() == On<Game::Face>(face)->GetCameraTarget(); }
    bool Playing(const char* name, const char* clip) { return On<TarvoEngine::Animation>(name)->IsPlaying(Text(clip)); }
    // How many holders block the player's input now. Each delay, clip, cutscene or camera move of
    // a chain must give its block back, so a finished chain reads 0.
    int32_t Blocks() { return controller->InputBlockCount(); }
    // The ids come in the order the checkpoints were reached, so comparing with Ids checks the
    // order as well as the set.
    std::vector<int32_t> Checkpoints() { return SlotCheckpoints(*progress); }
    static std::vector<int32_t> Ids(std::initializer_list<const char*> names) { return CheckpointIds(names); }
    // Counts lines, not occurrences: a line that holds the text twice counts once.
    static size_t Logged(const std::string& text)
    {
        size_t n = 0;
        for (const std::string& line : LogLines())
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    qv::Ref<TarvoEngine::GameObject> DroppedItem() { return graph->logic->Value_droppedItem(); }
    // The chains up to the receiver active: the receiver cutscene played to its end.
    void PlayReceiverCutscene()
    {
        // Solving the hinted item starts the cutscene, and the receiver turning active marks its
        // end. This chain reaches checkpoint 3. The closing Saved() clears the save flag, so the
        // next check sees later saves only.
        Item(kHintedItem)->Solve();
        FramesUntil([&] { return State(kShipReceiver) == 2; });
        Saved();
    }
    // The animated part played and the receiver item picked up.
    void PlayToReceiverItemPickedUp()
    {
        Item(kFirstItem)->Solve();
        FramesUntil([&] { return State(kReceiverItem) == 2; });
        // The item's solve stands for its pick-up. The wait before it matters, as the item is
        // woken only after the half-second delay and the part's clip.
        Item(kReceiverItem)->Solve();
        Saved();
    }
    // From the start to the inserted item active.
    void PlayToMatch()
    {
        // The receiver must be active before the drop, or the graph would only remember the item.
        // Run in this order, the progress holds checkpoint 3, then 2.
        PlayReceiverCutscene();
        PlayToReceiverItemPickedUp();
        Drop(kReceiverItem);
        Saved();
    }
    // On to the revealed item active (the reveal's clip over).
    void PlayToRevealed()
    {
        // Unlike the steps before it, this one does not clear the save flag at its end, so a test
        // that checks Saved() next must clear it first.
        PlayToMatch();
        Item(kInsertedItem)->Solve();
        FramesUntil([&] { return State(kRevealedItem) == 2; });
    }

    // Static because LevelTime, installed as a plain function, has no fixture to read from.
    static inline float s_LevelTime = 0.0f;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeSinceLevelLoad)>> levelTime;
    std::vector<::AnimationClip*> legacyClips;
    // Not owned. An entry must be taken out before its object is destroyed, or the next Frame
    // would update a dead animation.
    std::vector<::Animation*> animations;
    // The clips' running time, the sum of the frames stepped so far in this test.
    float now = 0.0f;
    qv::Ref<TarvoEngine::GameObject> rig;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::InventoryManager> inventory;
    qv::Ref<Game::PuzzleItem> receiver;
    std::vector<qv::Ref<Game::Cutscene>> cutscenes;
    qv::Ref<Game::Ship_MiniShipFirstSectionComponent> graph;
    int ends = 0, keysPickedUp = 0;
};

// The 13 event objects, in binding order, with the events the graph hears on each.
struct Bound
{
    // With both flags false the object is heard through its PuzzleItemSolvedEvent. A face is heard
    // through Focused and Unfocused, and the receiver through its two drop events.
    const char* name;
    bool face, receiver;
};
constexpr Bound kBound[] = {{kInsertedItem, false, false}, {kRevealedItem, false, false}, {kSwapItemA1, false, false},
                            {kChestKey, false, false},     {kFirstItem, false, false},    {kSwapItemB1, false, false},
                            {kSwapItemB2, false, false},   {kHintedItem, false, false},   {kShipReceiver, false, true},
                            {kSwapItemA2, false, false},   {kReceiverItem, false, false}, {kFirstFace, true, false},
                            {kFinaleItem, false, false}};

TEST_F(ShipFirstSectionGraphTest, DisableAndEnableLeaveEachHandlerOnceOnTheThirteenObjects)
{
    BuildRoom();
    FailedAsserts asserts;
    Place();
    // Round 0 looks at the binding just made, round 1 at the disabled graph and round 2 at the
    // graph enabled again. The handlers wanted are 1, 0 and 1. A handler left behind by the
    // disable would read 1 in round 1 and 2 in round 2.
    for (int round = 0; round < 3; ++round)
    {
        for (const Bound& b : kBound)
        {
            const int32_t want = round == 1 ? 0 : 1;
            if (b.face)
            {
                EXPECT_EQ(Handlers(On<Game::Face>(b.name).get(), "Focused"), want) << b.name << round;
                EXPECT_EQ(Handlers(On<Game::Face>(b.name).get(), "Unfocused"), want) << b.name << round;
            }
            else if (b.receiver)
            {
                auto* e = On<Game::InventoryDroppedOnReceiverEvent>(b.name).get();
                EXPECT_EQ(Handlers(e, "ItemDropped"), want) << b.name << round;
                EXPECT_EQ(Handlers(e, "ItemDroppedInactive"), want) << b.name << round;
            }
            else
            {
                // BuildRoom puts this component on no object, so finding it proves that the graph
                // added it. The check is an ASSERT because the next line uses the component.
                ASSERT_FALSE(On<Game::PuzzleItemSolvedEvent>(b.name).IsNull()) << "added: " << b.name;
                EXPECT_EQ(Handlers(On<Game::PuzzleItemSolvedEvent>(b.name).get(), "OnSolved"), want) << b.name << round;
            }
        }
        if (round == 0)
            graph->set_enabled(false);
        else if (round == 1)
        {
            graph->set_enabled(true);
            // One update before the last round, so that it looks at a graph that has run since it
            // was enabled.
            graph->Update();
        }
    }
    EXPECT_EQ(Listed(asserts), "");
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(ShipFirstSectionGraphTest, AFirstFaceWithoutItsFaceGetsNoFaceHandlersAndNoError)
{
    BuildRoom(Spoil::FirstFaceWithoutFace);
    FailedAsserts asserts;
    Place();
    EXPECT_TRUE(On<Game::Face>(kFirstFace).IsNull()) << "a Face is never added";
    EXPECT_EQ(Listed(asserts), "");
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(ShipFirstSectionGraphTest, AnObjectMadeAfterStartIsNeverFoundAndItsNameIsReportedOnce)
{
    BuildRoom();
    // Destroyed before Place, so the lookup in Start misses it. The object made further down under
    // the same name tests that the miss is final.
    TarvoEngine::Object::DestroyImmediate(Named(kSwapItemB3));
    FailedAsserts asserts;
    Place();
    // The name looked up by two references is reported once, for the graph.
    EXPECT_EQ(Listed(asserts),
              std::string("Ship_MiniShipFirstSection finds no object named ") + kSwapItemB3 + " (swapItemB3)\n");
    Probe(kSwapItemB3, 0, true);
    graph->set_enabled(false);
    graph->set_enabled(true);
    graph->Update();
    EXPECT_TRUE(graph->logic->Value_swapItemB3() == nullptr) << "enable never looks a name up";
    // The sequence's last step ends at its first use of the missing object: nothing shown, no error.
    Item(kSwapItemB1)->Solve();
    // The step this solve starts is the one that needs the missing object.
    Item(kSwapItemB2)->Solve();
    EXPECT_FALSE(Visible(kSwapItemB2));
    EXPECT_FALSE(Visible(kSwapItemB3));
    EXPECT_EQ(State(kSwapItemB3), 0);
    // Still the one report from Start: neither the disable and enable nor the broken step adds
    // another.
    EXPECT_EQ(Counted(asserts), 1u) << Listed(asserts);
}

TEST_F(ShipFirstSectionGraphTest, TheInputsOnlySetTheirFlagAndBeginChangesNothing)
{
    BuildRoom();
    Place();
    // Called twice to show that a repeated Begin has no effect either.
    for (int i = 0; i < 2; ++i)
        graph->logic->Begin();
    EXPECT_FALSE(graph->get_chestFrontKeyUncovered());
    EXPECT_FALSE(Saved());
    // Sets the flag that the chest key's chain reads later. No hint, save or block may come from
    // the call itself.
    graph->logic->OnChestFrontKeyUncovered();
    EXPECT_TRUE(graph->get_chestFrontKeyUncovered());
    EXPECT_FALSE(Hintable(kChestFrontObject));
    EXPECT_FALSE(Hintable(kReturnFace));
    EXPECT_FALSE(Saved());
    EXPECT_EQ(Blocks(), 0);
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(ShipFirstSectionGraphTest, TheFirstFocusOffersTheFirstItemsHintOnce)
{
    BuildRoom();
    Place();
    Focus(kFirstFace);
    EXPECT_TRUE(graph->get_firstFaceVisited());
    EXPECT_TRUE(Hintable(kFirstItem));
    // Later focuses do nothing: the hint taken off stays off.
    Item(kFirstItem)->hintAvailable = false;
    Focus(kFirstFace);
    Raise(On<Game::Face>(kFirstFace).get(), "Unfocused", qv::New<System::EventArgs>());
    EXPECT_FALSE(Hintable(kFirstItem));
    EXPECT_FALSE(Saved());
}

TEST_F(ShipFirstSectionGraphTest, ADropOnTheInactiveReceiverKeepsTheItemOnly)
{
    BuildRoom();
    Place();
    Drop(kReceiverItem);
    // The graph keeps the dropped object even though the receiver is inactive, while the item
    // stays in the inventory and nothing is inserted.
    EXPECT_EQ(DroppedItem(), Named(kReceiverItem));
    EXPECT_FALSE(Visible(kInsertedItem));
    EXPECT_EQ(State(kInsertedItem), 0);
    EXPECT_TRUE(Holds(kReceiverItem));
    EXPECT_FALSE(Saved());
}

TEST_F(ShipFirstSectionGraphTest, TheHintedItemPlaysTheReceiverCutsceneThenTheReceiverIsActive)
{
    BuildRoom();
    Place();
    Item(kHintedItem)->Solve();
    // The cutscene may start at once or wait as pending. Either one shows that the chain has asked
    // for it.
    EXPECT_TRUE(cutscenes[0]->IsPlaying() || controller->get_IsCutscenePending());
    EXPECT_EQ(State(kShipReceiver), 0);
    FramesUntil([&] { return State(kShipReceiver) == 2; });
    EXPECT_EQ(State(kShipReceiver), 2);
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints(), Ids({kFirstSectionCheckpoint3}));
    // Input may stay blocked for some frames after the receiver turns active, so the count is
    // given time to reach 0.
    FramesUntil([&] { return Blocks() == 0; }, 600);
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipFirstSectionGraphTest, TheFirstItemHoldsHalfASecondThenAnimatesThePartThenWakesTheReceiverItem)
{
    BuildRoom();
    Place();
    Item(kFirstItem)->Solve();
    EXPECT_EQ(Blocks(), 1);
    const int held = FramesUntil([&] { return Playing(kAnimatedPart1, kAnimatedPartClip); });
    // Half a second at 1/60 s is 30 frames. One frame either way is allowed because the time is a
    // sum of rounded steps.
    EXPECT_NEAR(held, 30, 1);
    EXPECT_EQ(Blocks(), 1) << "the clip holds the block the delay gave back";
    EXPECT_EQ(State(kReceiverItem), 0);
    FramesUntil([&] { return State(kReceiverItem) == 2; });
    EXPECT_EQ(State(kReceiverItem), 2);
    EXPECT_TRUE(Saved());
    // Saved, yet with no checkpoint: this chain asks for a plain save.
    EXPECT_TRUE(Checkpoints().empty());
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipFirstSectionGraphTest, TheReceiverItemPickedUpOffersTwoHintsAndCheckpointTwo)
{
    BuildRoom();
    Place();
    PlayToReceiverItemPickedUp();
    EXPECT_TRUE(Hintable(kShipReceiver));
    EXPECT_TRUE(Hintable(kHintedItem));
    // Only checkpoint 2, as the receiver cutscene, which gives checkpoint 3, was not played here.
    EXPECT_EQ(Checkpoints(), Ids({kFirstSectionCheckpoint2}));
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipFirstSectionGraphTest, OnTheActiveReceiverAWrongItemChangesNothingAndTheRightOneIsMatched)
{
    BuildRoom();
    Place();
    Focus(kFirstFace);
    PlayReceiverCutscene();
    PlayToReceiverItemPickedUp();
    Drop(kWrongItem);
    EXPECT_TRUE(Holds(kWrongItem)) << "it stays in the strip";
    EXPECT_FALSE(Visible(kInsertedItem));
    EXPECT_FALSE(Item(kShipReceiver)->get_IsSolved());
    // The helpers above cleared the flag, so this says that the wrong drop asked for no save.
    EXPECT_FALSE(Saved());
    Drop(kReceiverItem);
    EXPECT_FALSE(Holds(kReceiverItem));
    EXPECT_TRUE(Visible(kInsertedItem));
    EXPECT_EQ(State(kInsertedItem), 2);
    EXPECT_TRUE(Item(kShipReceiver)->get_IsSolved()) << "forward-solved";
    EXPECT_FALSE(On<Game::Face>(kFirstFace)->HintAvailable);
    EXPECT_TRUE(Saved());
    // The same two ids as before the match, in the order they were reached: the match saves
    // without adding one.
    EXPECT_EQ(Checkpoints(), Ids({kFirstSectionCheckpoint3, kFirstSectionCheckpoint2})) << "a plain save";
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipFirstSectionGraphTest, TheRevealSwapsTheFacesFocusesThenAnimatesAndWakesTheRevealedItem)
{
    BuildRoom();
    Place();
    PlayToMatch();
    Item(kInsertedItem)->Solve();
    EXPECT_TRUE(Locked(kReceiverCutsceneFace));
    EXPECT_FALSE(Locked(kRevealFace));
    // True in the same call as the solve. The clip starts later, once the camera's move is over.
    EXPECT_TRUE(CameraOn(kRevealFace));
    FramesUntil([&] { return Playing(kRevealedItem, kRevealClip); });
    EXPECT_TRUE(Playing(kRevealedItem, kRevealClip));
    EXPECT_EQ(State(kRevealedItem), 0) << "woken after its clip";
    FramesUntil([&] { return State(kRevealedItem) == 2; });
    EXPECT_EQ(State(kRevealedItem), 2);
    FramesUntil([&] { return Blocks() == 0; }, 300);
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipFirstSectionGraphTest, TheReleaseSavesCheckpointOneBeforeTheCameraArrives)
{
    BuildRoom();
    Place();
    PlayToRevealed();
    // PlayToRevealed leaves the save flag as it was, so it is cleared here. The check below is
    // then about the release alone.
    Saved();
    Item(kRevealedItem)->Solve();
    for (const char* face : {kFocusFace, kSideFaceA, kSideFaceB})
        EXPECT_FALSE(Locked(face)) << face;
    for (const char* name : {kReleasedItemA, kFinaleItem, kChestKey, kReceiver3, kReleasedItemB})
        EXPECT_EQ(State(name), 2) << name;
    // In the call that asks for the focus, while the camera's move holds its block.
    EXPECT_TRUE(CameraOn(kFocusFace));
    EXPECT_EQ(Blocks(), 1);
    EXPECT_TRUE(Saved());
    // Checkpoints 3 and 2 are already there from the earlier chains, so only the last id is
    // compared.
    EXPECT_EQ(Checkpoints().back(), Ids({kFirstSectionCheckpoint1})[0]);
    FramesUntil([&] { return CameraOn(kFocusFace) && Blocks() == 0; });
    EXPECT_EQ(Blocks(), 0);
}

// The chest key picked up with the chest's front key uncovered or not: the return face's hint, the
// chest front's only when uncovered, checkpoint 4, then "ChestKeyPickedUp" once.
class ShipChestKeyTest : public ShipFirstSectionGraphTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ShipChestKeyTest, TheChestKeyOffersItsHintsSavesCheckpointFourThenTellsTheHost)
{
    const bool uncovered = GetParam();
    BuildRoom();
    Place();
    if (uncovered)
        graph->logic->OnChestFrontKeyUncovered();
    bool savedBeforeRaise = false;
    // A second handler beside the counting one from Place. It reads the progress while the event
    // is being raised, which is the only moment that can show the checkpoint came first.
    graph->logic->add_ChestKeyPickedUp(qv::MakeDelegateFromLambda<Game::Ship_MiniShipFirstSection::GraphEventHandler>(
        [&](qv::Ref<System::Object>, qv::Ref<Game::Ship_MiniShipFirstSection::GraphEventArgs>)
        { savedBeforeRaise = Checkpoints() == Ids({kFirstSectionCheckpoint4}); }));
    // Made active by hand, since the release that normally wakes the key was not played. For the
    // same reason checkpoint 4 stands alone in the list.
    Item(kChestKey)->SetState(2);
    Item(kChestKey)->Solve();
    EXPECT_TRUE(Hintable(kReturnFace));
    EXPECT_EQ(Hintable(kChestFrontObject), uncovered);
    EXPECT_EQ(keysPickedUp, 1);
    EXPECT_TRUE(savedBeforeRaise) << "raised after the checkpoint";
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints(), Ids({kFirstSectionCheckpoint4}));
    // The front key uncovered after the pick-up offers no hint by itself.
    graph->logic->OnChestFrontKeyUncovered();
    // When the key was taken first, the hint stays off: the flag is read at the pick-up and not
    // again.
    EXPECT_EQ(Hintable(kChestFrontObject), uncovered);
    EXPECT_EQ(Blocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(FrontKey, ShipChestKeyTest, ::testing::Bool());

TEST_F(ShipFirstSectionGraphTest, TheFinalePlaysItsTwoClipsInTurnThenTheCutsceneThenEndOnce)
{
    BuildRoom();
    Place();
    // Woken by hand to skip the chains before the finale.
    Item(kFinaleItem)->SetState(2);
    Item(kFinaleItem)->Solve();
    EXPECT_EQ(Blocks(), 1);
    const int held = FramesUntil([&] { return Visible(kFinaleShowObject1); });
    // The same half-second delay as the first item's: 30 frames, give or take one.
    EXPECT_NEAR(held, 30, 1);
    for (const char* name : {kFinaleShowObject2, kFinaleShowObject3, kFinaleShowObject4})
        EXPECT_TRUE(Visible(name)) << name;
    EXPECT_TRUE(On<TarvoEngine::Light>(kSwitchTarget)->get_enabled());
    EXPECT_TRUE(Playing(kFinaleItem, kAnimationClip3));
    EXPECT_FALSE(Playing(kFinalePart, kFinalePartClip));
    FramesUntil([&] { return Playing(kFinalePart, kFinalePartClip); });
    // The second clip starts only when the first is over, so the two never play together.
    EXPECT_FALSE(Playing(kFinaleItem, kAnimationClip3));
    EXPECT_EQ(ends, 0);
    FramesUntil([&] { return ends > 0; });
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(cutscenes[1]->IsPlaying());
    // Two more seconds (120 frames), in which a second End or a block still held would show.
    for (int i = 0; i < 120; ++i)
        Frame();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipFirstSectionGraphTest, TheFinaleDelayRestartedWhileItRunsHoldsOneBlock)
{
    BuildRoom();
    Place();
    Item(kFinaleItem)->SetState(2);
    Item(kFinaleItem)->Solve();
    Frame();
    // Solved again one frame into the 30-frame delay. The restart must take over the block already
    // held: a count of 2 would mean one is never given back.
    Item(kFinaleItem)->Unsolve();
    Item(kFinaleItem)->Solve();
    EXPECT_EQ(Blocks(), 1);
    FramesUntil([&] { return ends > 0; });
    // The delay cut short must not finish as well, or the finale would run twice.
    EXPECT_EQ(ends, 1);
    FramesUntil([&] { return Blocks() == 0; }, 120);
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipFirstSectionGraphTest, ARevealFaceWithoutACameraTargetWarnsOnceAndHoldsNoBlock)
{
    BuildRoom(Spoil::RevealFaceWithoutView);
    FailedAsserts asserts;
    Place();
    PlayToMatch();
    asserts.clear();
    // Cleared just before the solve, so the single warning counted below comes from the reveal.
    LogLines().clear();
    Item(kInsertedItem)->Solve();
    EXPECT_EQ(Logged("has no camera target"), 1u) << "one warning";
    EXPECT_EQ(Blocks(), 0);
    // One second, four times the clip's length, so a chain that went on regardless would be
    // noticed.
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_FALSE(Playing(kRevealedItem, kRevealClip)) << "the chain waits for a focus that never comes";
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipFirstSectionGraphTest, TheAnimatedPartDestroyedMidClipGivesTheBlockBackAndTheChainGoesOn)
{
    BuildRoom();
    Place();
    Item(kFirstItem)->Solve();
    FramesUntil([&] { return Playing(kAnimatedPart1, kAnimatedPartClip); });
    // One frame further into a clip of 15, so the part is destroyed while the graph still waits
    // for the clip.
    Frame();
    // Its clip's driver goes with it.
    ::Animation* driven =
        static_cast<::Animation*>(GetCachedNativePointer(On<TarvoEngine::Animation>(kAnimatedPart1).get()));
    // Done before the destruction: afterwards the component could not be asked for its native
    // pointer, and Frame would update a destroyed animation.
    animations.erase(std::find(animations.begin(), animations.end(), driven));
    TarvoEngine::Object::DestroyImmediate(Named(kAnimatedPart1));
    // A single frame is enough for the graph to notice that the object is gone, give the block
    // back and go on.
    Frame();
    EXPECT_EQ(Blocks(), 0);
    EXPECT_EQ(State(kReceiverItem), 2) << "Finished raised";
}

TEST_F(ShipFirstSectionGraphTest, TheReleaseAndTheChestKeyCheckpointsFramesApartBothReachTheSlotFile)
{
    BuildRoom();
    Place();
    PlayToRevealed();
    Saved();
    // The release's save starts writing; the key's checkpoint is asked for two frames later, maybe
    // while the writer is still busy.
    Item(kRevealedItem)->Solve();
    // Hands the release's save to the writer, so that the key's request below arrives as a second
    // one.
    saver->Tick();
    Frame();
    Frame();
    Item(kChestKey)->Solve();
    // Each round lets the writer finish and then ticks, which is when a waiting request can start.
    // The loop stops after 10 rounds, so a request that never clears fails the check below instead
    // of hanging the test.
    for (int i = 0; i < 10 && saver->IsSaveRequested(); ++i)
    {
        saver->WaitForWriter();
        saver->Tick();
    }
    // The last tick may have started a write, and the file must be complete before it is read.
    saver->WaitForWriter();
    EXPECT_FALSE(saver->IsSaveRequested());
    // What the slot file holds, read back.
    qv::Ref<Game::SlotRecord> read;
    ASSERT_EQ(Game::SaveManager::TryReadProgress(Game::SaveManager::GetSaveSlotPath(0), read),
              Game::SaveManager::kReadOk);
    std::vector<int32_t> onDisk;
    // A record without a checkpoint list is read as an empty one, so the comparison below fails
    // plainly instead of on a null.
    for (int32_t i = 0; !read->checkpoints.IsNull() && i < read->checkpoints->get_Count(); ++i)
        onDisk.push_back(read->checkpoints->get_Item(i));
    // The order of play: the receiver cutscene (3), the item's pick-up (2), the release (1), the
    // chest key (4).
    EXPECT_EQ(onDisk, Ids({kFirstSectionCheckpoint3, kFirstSectionCheckpoint2, kFirstSectionCheckpoint1,
                           kFirstSectionCheckpoint4}));
}

TEST_F(ShipFirstSectionGraphTest, AReceiverLostAfterBindingEndsTheMatchAtTheForwardSolveWithOneNullReference)
{
    BuildRoom();
    Place();
    PlayReceiverCutscene();
    PlayToReceiverItemPickedUp();
    // The match normally takes this hint off after the forward solve. Set to true here, it shows
    // whether that later step ran.
    On<Game::Face>(kFirstFace)->SetHintAvailable(true);
    // The receiver destroyed after binding; its drop event, raised as its owner raised it, still
    // reaches the graph.
    qv::Ref<Game::InventoryDroppedOnReceiverEvent> drops = On<Game::InventoryDroppedOnReceiverEvent>(kShipReceiver);
    qv::Ref<Game::InventoryDroppedEventArgs> args = qv::New<Game::InventoryDroppedEventArgs>();
    // The event component and its arguments are fetched before the receiver is destroyed. The
    // reference kept in drops is what lets the event be raised afterwards.
    args->Item = Named(kReceiverItem);
    TarvoEngine::Object::DestroyImmediate(Named(kShipReceiver));
    Raise(drops.get(), "ItemDropped", args);
    EXPECT_EQ(State(kInsertedItem), 2) << "the steps before it ran";
    EXPECT_EQ(Logged("NullReferenceException"), 1u);
    EXPECT_TRUE(On<Game::Face>(kFirstFace)->HintAvailable) << "the steps after it do not run";
    // The save comes after the forward solve, so it is lost along with the other later steps.
    EXPECT_FALSE(Saved());
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipFirstSectionGraphTest, WithoutItsReceivingScriptTheMatchGoesOnWithoutTheForwardSolve)
{
    BuildRoom(Spoil::NoReceiveScript);
    FailedAsserts asserts;
    Place();
    PlayReceiverCutscene();
    PlayToReceiverItemPickedUp();
    // A plain item as the receiver raises no drops: the drop event's owner raises it.
    qv::Ref<Game::InventoryDroppedEventArgs> args = qv::New<Game::InventoryDroppedEventArgs>();
    args->Item = Named(kReceiverItem);
    Raise(On<Game::InventoryDroppedOnReceiverEvent>(kShipReceiver).get(), "ItemDropped", args);
    EXPECT_EQ(State(kInsertedItem), 2);
    // Only the forward solve is left out. The hint's removal and the save, which come after it,
    // still happen, unlike with a destroyed receiver, where the chain stops.
    EXPECT_FALSE(Item(kShipReceiver)->get_IsSolved());
    EXPECT_FALSE(On<Game::Face>(kFirstFace)->HintAvailable);
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Logged("NullReferenceException"), 0u);
    EXPECT_EQ(Logged("has no PuzzleItemReceiveInventory: the graph's step there is skipped"), 1u) << "warned once";
}
} // namespace GameTest::ShipFirstSectionGraph
