// The face, HUD, slider and eyepiece nodes: the focus node's one block (none for a null object, an
// object without a Face or a face without a camera target; finished inside In on the face the camera
// is on, later on the camera's arrival elsewhere), the instant focus, the HUD flashing (the camera
// button's none), a forced slider move clamped to its end, the eyepiece's state, and unlocking
// faces (an object without one asserted while the others unlock).
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/Goggles.h"
#include "Game/Core/GameController.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryViewer.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSlider.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/VisualScripting/Actions/FocusAndFlashNodes.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <functional>
#include <vector>

namespace FocusAndFlashNodesTests
{
using Game::CameraController;
using Game::GameController;
using TarvoEngine::Camera;
using TarvoEngine::GameObject;
using TarvoEngine::Vector3;

// Runs the nodes against a small scene: a rig with camera, touch receiver and camera controller,
// and a game controller pointing at the rig. MakeFace and Targets build what a node is given, In
// is called, and Frame moves the camera when a focus has to travel. Results are read from the
// block counter, from event counts, from the list of failed asserts and from FailureName, which
// turns a thrown exception into its class name and gives an empty string when nothing was thrown.
// Asserts and exceptions are checked separately, since a misuse may cause either or both.
std::string FailureName(const std::function<void()>& f)
{
    qv::Ref<System::Exception> e = qv::Catch(f);
    return e.IsNull() ? "" : e->GetClass()->name;
}

class FocusAndFlashNodesTest : public GameTest::PuzzleFixture
{
  protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        rig = Make("Rig");
        rig->AddComponent<Camera>();
        Add<Game::TouchReceiver>(rig);
        camera = Add<CameraController>(rig);
        controller = Add<GameController>(Make("Game Controller"));
        controller->mainCamera = rig->get_transform();
        camera->SetActive(true);
    }
    void TearDown() override { PuzzleFixture::TearDown(); }
    // A face whose view child carries its camera target (with limits), or no camera.
    qv::Ref<GameObject> MakeFace(const char* name, Vector3 view, bool withTarget = true)
    {
        qv::Ref<GameObject> face = Make(name);
        qv::Ref<GameObject> child = Make((std::string(name) + " View").c_str());
        child->get_transform()->SetParent(face->get_transform(), false);
        // Set after parenting and as a world position, so the view stands at exactly these
        // coordinates.
        child->get_transform()->set_position(view);
        Add<Game::FaceView>(child);
        if (withTarget)
        {
            qv::Ref<Camera> target = Add<Camera>(child);
            // Disabled, this camera serves as the pose to move to, while the rig's own camera is
            // the one that travels.
            target->set_enabled(false);
            Add<Game::CameraLimitsFixed>(child);
        }
        // The face picks its view when it wakes.
        Add<Game::Face>(face);
        return face;
    }
    static qv::Ref<Game::NodeTargets> Targets(std::initializer_list<qv::Ref<GameObject>> list)
    {
        // Null entries are kept in place, so tests can put one between valid targets.
        qv::Ref<Game::NodeTargets> a = Game::NodeTargets::New(int32_t(list.size()));
        int32_t i = 0;
        for (const auto& go : list)
            a->Data()[i++] = go;
        return a;
    }
    void Frame()
    {
        // One frame in the engine's order, Update before LateUpdate. Its length comes from
        // s_DeltaTime, which a test has to set before it counts on movement.
        camera->Update();
        camera->LateUpdate();
    }

    qv::Ref<GameObject> rig;
    qv::Ref<CameraController> camera;
    qv::Ref<GameController> controller;
};

TEST_F(FocusAndFlashNodesTest, FocusHoldsOneBlockUntilTheCameraIsThereAndFinishesAtOnceWhereItIs)
{
    GameTest::FailedAsserts asserts;
    qv::Ref<GameObject> here = MakeFace("Here", Vector3{0, 0, -5});
    qv::Ref<GameObject> there = MakeFace("There", Vector3{3, 0, -5});
    // The camera is put on the first face, so that In(here) has no way to travel.
    camera->FocusInstant(here->GetComponent<Game::Face>()->GetCameraTarget());
    qv::Ref<Game::FocusOnFaceNode> node = qv::New<Game::FocusOnFaceNode>();
    int finished = 0;
    // -1 is no possible count, so an event that did not come cannot pass for one with 0 blocks.
    int blocksAtEvent = -1;
    node->add_Focused(qv::MakeDelegateFromLambda<Game::FocusOnFaceNode::Handler>(
        [&](qv::Ref<System::Object> sender, qv::Ref<System::EventArgs>)
        {
            ++finished;
            EXPECT_EQ(sender.get(), node.get());
            blocksAtEvent = controller->InputBlockCount();
        }));
    // The face the camera is on: "Finished" before In returns, the counter where it was.
    node->In(here);
    EXPECT_TRUE(node->get_Out());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(blocksAtEvent, 0) << "the block goes back before the event";
    EXPECT_EQ(controller->InputBlockCount(), 0);
    // Another face: blocked until the camera arrives.
    node->In(there);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(controller->InputBlockCount(), 1);
    s_DeltaTime = 0.1f;
    // Ends with the second event; the cap of 2000 frames turns a camera that does not arrive into
    // a failed check instead of an endless loop.
    for (int frames = 0; finished == 1 && frames < 2000; ++frames)
    {
        EXPECT_EQ(controller->InputBlockCount(), 1);
        Frame();
    }
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(controller->InputBlockCount(), 0);
    EXPECT_TRUE(asserts.empty());
}

TEST_F(FocusAndFlashNodesTest, AFocusReplacedBeforeItArrivesGivesItsBlockBackWithoutFinished)
{
    GameTest::FailedAsserts asserts;
    qv::Ref<GameObject> here = MakeFace("Here", Vector3{0, 0, -5});
    qv::Ref<GameObject> first = MakeFace("First", Vector3{3, 0, -5});
    qv::Ref<GameObject> second = MakeFace("Second", Vector3{-3, 0, -5});
    camera->FocusInstant(here->GetComponent<Game::Face>()->GetCameraTarget());
    int finished[2] = {0, 0};
    qv::Ref<Game::FocusOnFaceNode> nodes[2];
    for (int i = 0; i < 2; ++i)
    {
        nodes[i] = qv::New<Game::FocusOnFaceNode>();
        nodes[i]->add_Focused(qv::MakeDelegateFromLambda<Game::FocusOnFaceNode::Handler>(
            [&finished, i](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++finished[i]; }));
    }
    s_DeltaTime = 0.1f;
    // Replaced by another moving focus: one block, the second's, until it arrives.
    nodes[0]->In(first);
    // One frame sets the camera moving, so the second focus interrupts a journey already under
    // way.
    Frame();
    nodes[1]->In(second);
    // Still 1: the first node's block has gone back and the second's has been taken. A block left
    // behind would read 2, and one returned without a new one 0.
    EXPECT_EQ(controller->InputBlockCount(), 1);
    for (int frames = 0; finished[1] == 0 && frames < 2000; ++frames)
        Frame();
    EXPECT_EQ(finished[0], 0);
    EXPECT_EQ(finished[1], 1);
    EXPECT_EQ(controller->InputBlockCount(), 0);
    // Replaced by a cut: no block left, no "Finished".
    nodes[0]->In(first);
    EXPECT_EQ(controller->InputBlockCount(), 1);
    qv::New<Game::FocusOnFaceInstantNode>()->In(here);
    EXPECT_EQ(controller->InputBlockCount(), 0);
    // 50 frames of 0.1 s, 5 s in all, leave time for a late event from the replaced focus to show.
    for (int i = 0; i < 50; ++i)
        Frame();
    EXPECT_EQ(finished[0], 0);
    EXPECT_EQ(controller->InputBlockCount(), 0);
    EXPECT_TRUE(asserts.empty());
}

TEST_F(FocusAndFlashNodesTest, FocusTakesNoBlockForANullObjectAFacelessOneOrAFaceWithoutACameraTarget)
{
    GameTest::FailedAsserts asserts;
    qv::Ref<Game::FocusOnFaceNode> node = qv::New<Game::FocusOnFaceNode>();
    int finished = 0;
    node->add_Focused(qv::MakeDelegateFromLambda<Game::FocusOnFaceNode::Handler>(
        [&](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++finished; }));
    qv::Ref<GameObject> destroyed = Make("Gone");
    // The reference is kept although its object is destroyed; the node has to treat it like null
    // and not as an object without a Face, which would assert.
    TarvoEngine::Object::DestroyImmediate(destroyed);
    node->In(nullptr);
    node->In(destroyed);
    EXPECT_TRUE(asserts.empty()) << "a null object is no misuse";
    node->In(Make("Plain"));
    node->In(MakeFace("Blind", Vector3{}, false));
    // One assert for each of the two misuses; the fatal check guards the indexing below.
    ASSERT_EQ(asserts.size(), 2u);
    EXPECT_NE(asserts[0].find("Plain"), std::string::npos) << asserts[0];
    EXPECT_NE(asserts[1].find("Blind"), std::string::npos) << asserts[1];
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(controller->InputBlockCount(), 0);
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(finished, 0);
}

TEST_F(FocusAndFlashNodesTest, TheInstantFocusSwitchesAtOnceWithoutBlocking)
{
    qv::Ref<GameObject> face = MakeFace("Lid", Vector3{0, 2, -5});
    int focused = 0;
    face->GetComponent<Game::Face>()->add_Focused(qv::MakeDelegateFromLambda<Game::Face::Handler>(
        [&](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++focused; }));
    qv::Ref<Game::FocusOnFaceInstantNode> node = qv::New<Game::FocusOnFaceInstantNode>();
    node->In(nullptr);
    node->In(face);
    EXPECT_TRUE(node->get_Out());
    EXPECT_EQ(camera->get_TargetCamera(), face->GetComponent<Game::Face>()->GetCameraTarget());
    // No Frame has run since In, so the rig was moved to the view's height inside the call.
    EXPECT_EQ(rig->get_transform()->get_position().y, 2.0f);
    EXPECT_EQ(focused, 1);
    EXPECT_EQ(controller->InputBlockCount(), 0);
}

TEST_F(FocusAndFlashNodesTest, FlashingStartsTheChosenHudPartsAndTheCameraButtonAloneChangesNothing)
{
    qv::Ref<Game::FlashHUDNode> node = qv::New<Game::FlashHUDNode>();
    // The first flag alone makes the node need a HUD, though with a HUD present it starts no
    // flash, as checked further down.
    EXPECT_EQ(FailureName([&] { node->In(true, nullptr, false, false, nullptr); }), "NullReferenceException");
    EXPECT_EQ(FailureName([&] { node->In(false, nullptr, false, false, nullptr); }), "") << "nothing asked";
    // A HUD whose back and goggles buttons flash through their targets, and a one-slot strip
    // holding the key.
    qv::Ref<Game::HUD> hud = Add<Game::HUD>(Make("HUD"));
    hud->BackFlashTarget = Make("Back Flash");
    hud->GogglesFlashTarget = Make("Goggles Flash");
    qv::Ref<Game::HUDFlash> back = Add<Game::HUDFlash>(hud->BackFlashTarget);
    qv::Ref<Game::HUDFlash> lens = Add<Game::HUDFlash>(hud->GogglesFlashTarget);
    qv::Ref<GameObject> slotObject = Make("Slot");
    qv::Ref<Game::InventorySlot> slot = Add<Game::InventorySlot>(slotObject);
    slot->Icon = Add<Game::TextureWidget>(slotObject);
    slot->Flash = Add<Game::HUDFlash>(slotObject);
    hud->Viewer = Add<Game::InventoryViewer>(Make("Strip"));
    hud->Viewer->Slots->Add(slot);
    // The strip holds the item by name. The key object made below is not linked to this slot; it
    // finds it because its name is the same text.
    hud->Viewer->Add(Text("Brass Key"), nullptr);
    // The enabled flag is what the test reads as flashing, so all three are switched off first.
    for (const auto& flash : {back, lens, slot->Flash})
        flash->set_enabled(false);
    auto flashing = [&] {
        return std::vector<bool>{slot->Flash->get_enabled(), back->get_enabled(), lens->get_enabled()};
    };
    node->In(true, nullptr, false, false, Make("Lens"));
    EXPECT_EQ(flashing(), (std::vector<bool>{false, false, false}));
    qv::Ref<GameObject> key = Make("Brass Key");
    node->In(false, key, true, true, nullptr);
    EXPECT_TRUE(node->get_Out());
    EXPECT_EQ(flashing(), (std::vector<bool>{true, true, true})) << "the key's slot, back and goggles";
}

TEST_F(FocusAndFlashNodesTest, AForcedSliderMoveIsClampedToItsEndAndAnEntryWithoutASliderFails)
{
    GameTest::FailedAsserts asserts;
    qv::Ref<GameObject> drawer = Make("Drawer");
    Add<Game::TouchReceiver>(drawer);
    qv::Ref<Game::PuzzleItemSlider> slider = Add<Game::PuzzleItemSlider>(drawer);
    qv::Ref<Game::ForceSliderMoveNode> node = qv::New<Game::ForceSliderMoveNode>();
    // Targets outside 0 to 1 are cut to the nearer end: 1.7 becomes 1 and -0.5 becomes 0, while
    // 0.25 is kept.
    struct Case
    {
        float position, forced;
    } const cases[] = {{1.7f, 1.0f}, {-0.5f, 0.0f}, {0.25f, 0.25f}};
    for (const Case& c : cases)
    {
        // The null entry before the drawer is passed over without an assert, and the slider behind
        // it is still forced.
        node->In(Targets({nullptr, drawer}), c.position);
        EXPECT_TRUE(slider->get_IsForced());
        // CreateState makes the object, SaveState fills it, and the cast gives the slider's own
        // state, where the forced target can be read.
        qv::Ref<Game::SavedState> saved = slider->CreateState();
        slider->SaveState(saved);
        EXPECT_EQ(qv::Cast<Game::PuzzleItemSliderState>(saved)->forcedTarget, c.forced) << c.position;
    }
    EXPECT_TRUE(asserts.empty());
    // Unlike a null entry, an object without a slider is asserted by name and also raises, so the
    // call ends with an exception.
    EXPECT_EQ(FailureName([&] { node->In(Targets({Make("Shelf"), drawer}), 0.0f); }), "NullReferenceException");
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("Shelf"), std::string::npos);
    EXPECT_EQ(FailureName([&] { node->In(nullptr, 0.0f); }), "NullReferenceException");
}

TEST_F(FocusAndFlashNodesTest, TheGogglesStateReadsTrueRightAfterTheEyepieceTurnsOn)
{
    qv::Ref<Game::CompareGogglesStateNode> node = qv::New<Game::CompareGogglesStateNode>();
    EXPECT_FALSE(node->get_GogglesOn());
    // The node needs the eyepiece at In and raises when there is none; reading an output before
    // that just gives false.
    EXPECT_EQ(FailureName([&] { node->In(); }), "NullReferenceException");
    qv::Ref<Game::Goggles> goggles = Add<Game::Goggles>(Make("Goggles"));
    node->In();
    EXPECT_FALSE(node->get_GogglesOn());
    EXPECT_TRUE(node->get_GogglesOff());
    goggles->TurnOn();
    node->In();
    EXPECT_TRUE(node->get_GogglesOn());
    EXPECT_FALSE(node->get_GogglesOff());
    goggles->TurnOff();
    EXPECT_TRUE(node->get_GogglesOn()) << "kept until the next In";
}

TEST_F(FocusAndFlashNodesTest, UnlockingAssertsAnObjectWithoutAFaceAndUnlocksTheRest)
{
    GameTest::FailedAsserts asserts;
    qv::Ref<Game::UnlockFaceNode> node = qv::New<Game::UnlockFaceNode>();
    node->In(Targets({}));
    EXPECT_TRUE(node->get_Out());
    EXPECT_TRUE(asserts.empty());
    qv::Ref<GameObject> a = MakeFace("Side A", Vector3{}, false);
    qv::Ref<GameObject> b = MakeFace("Side B", Vector3{}, false);
    a->GetComponent<Game::Face>()->Locked = true;
    // The null entry is skipped silently and the crate is asserted without an exception, where the
    // slider node raises for an object it cannot use. The faces need no camera target to be
    // unlocked.
    node->In(Targets({a, nullptr, Make("Crate"), b}));
    EXPECT_FALSE(a->GetComponent<Game::Face>()->Locked);
    EXPECT_FALSE(b->GetComponent<Game::Face>()->Locked) << "an unlocked face is unlocked again";
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("Crate"), std::string::npos) << asserts[0];
    EXPECT_EQ(FailureName([&] { node->In(nullptr); }), "NullReferenceException");
}
} // namespace FocusAndFlashNodesTests
