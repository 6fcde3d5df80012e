// The drop handle and its drawer, frame by frame through the item's receiver: the handle's limit
// and bounce, a locked drawer that only lets the handle move and shows its message, the solve
// window, the automatic close with its one input block, the frames that must not give NaN (no time,
// a grab on the hinge line, a damping outside 0-1), missing parts and the saved opening.
#include "Game/Core/GameController.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/HUD.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemHingedDrawerHandle.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace GameTest
{
namespace HingedDrawerTests
{
using Game::PuzzleItemHingedDrawerHandle;
using TarvoEngine::Vector3;

constexpr float kFrame = 0.1f;
// The drag plane: the box's front face, z = -0.5.
constexpr float kFace = -0.5f;

bool Finite(Vector3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

class HingedDrawerTest : public RotateFixture
{
  protected:
    void SetUp() override
    {
        RotateFixture::SetUp();
        qv::Ref<TarvoEngine::GameObject> controllerObject = Make("Game Controller");
        touches = Add<Game::TouchInterface>(controllerObject);
        Game::TouchInterface::S().s_Instance = touches;
        controller = Add<Game::GameController>(controllerObject);
        Game::GameController::S().s_Instance = controller;
        controller->mainCamera = TarvoEngine::Camera::get_main()->get_transform();
        Add<Game::HUD>(Make("HUD"));
    }
    void TearDown() override
    {
        Game::TouchInterface::S().s_Instance = nullptr;
        Game::GameController::S().s_Instance = nullptr;
        RotateFixture::TearDown();
    }
    // The handle hinged about z at the origin, its grip a unit box hanging 1 below; the drawer
    // slides down (-y), the anchor sits on the handle (no pull). `configure` runs before Start.
    qv::Ref<PuzzleItemHingedDrawerHandle>
    Handle(const std::function<void(PuzzleItemHingedDrawerHandle&)>& configure = nullptr)
    {
        qv::Ref<PuzzleItemHingedDrawerHandle> item = Item<PuzzleItemHingedDrawerHandle>("Drawer handle");
        item->get_gameObject()->GetComponent<TarvoEngine::BoxCollider>()->set_center(Vector3{0, -1, 0});
        item->hingeAxis = Vector3{0, 0, 1};
        item->slideAxis = Vector3{0, -1, 0};
        item->handleDamping = 0.0f;
        item->drawerDamping = 0.0f;
        item->drawer = Make("Drawer")->get_transform();
        item->drawer->set_position(Vector3{0, 0, 2});
        item->anchor = Make("Anchor")->get_transform();
        item->lockedMessage = Text("It is locked.");
        item->handleSound = Clip("handle", 1.0f);
        item->drawerSound = Clip("drawer", 1.0f);
        if (configure)
            configure(*item);
        return Begin(item);
    }
    static qv::Ref<Game::TouchReceiver> ReceiverOf(const qv::Ref<PuzzleItemHingedDrawerHandle>& item)
    {
        return item->get_gameObject()->GetComponent<Game::TouchReceiver>();
    }
    static void Frames(const qv::Ref<PuzzleItemHingedDrawerHandle>& item, int n, float dt = kFrame)
    {
        s_DeltaTime = dt;
        for (int i = 0; i < n; ++i)
            if (item->get_enabled())
                item->Update();
    }
    qv::Ref<Game::TouchInterface> touches;
    qv::Ref<Game::GameController> controller;
};

TEST_F(HingedDrawerTest, AReleasedHandleFastPastItsLimitBouncesBackAtHalfSpeedASlowOrHeldOneStopsOnIt)
{
    struct Row
    {
        float velocity;
        bool held;
        float after;
    };
    for (const Row& row :
         {Row{100.0f, false, -50.0f}, Row{15.0f, false, 0.0f}, Row{100.0f, true, 0.0f}, Row{-300.0f, false, 150.0f}})
    {
        qv::Ref<PuzzleItemHingedDrawerHandle> item = Handle();
        if (row.velocity < 0.0f)
        {
            // Up against the upper limit: 10 degrees short of minHandleAngle.
            item->minHandleAngle = -10.0f;
        }
        if (row.held)
            ReceiverOf(item)->AddTouch(TouchAt(Vector3{0, -1, 0}));
        item->set_HandleVelocity(row.velocity);
        item->ApplyLimits(kFrame);
        EXPECT_FLOAT_EQ(item->get_HandleVelocity(), row.after) << row.velocity << (row.held ? " held" : "");
        EXPECT_NEAR(item->get_HandleAngle(), row.velocity < 0.0f ? -10.0f : 0.0f, 1e-4f) << "landed on the limit";
        const float z = item->get_transform()->get_eulerAngles().z;
        EXPECT_NEAR(std::remainder(z - item->get_HandleAngle(), 360.0f), 0.0f, 1e-3f) << "the transform agrees";
    }
    // A whole frame: the bounce, then the step at the new speed (no pull, no damping).
    qv::Ref<PuzzleItemHingedDrawerHandle> item = Handle();
    item->set_enabled(true);
    item->set_HandleVelocity(100.0f);
    Frames(item, 1);
    EXPECT_FLOAT_EQ(item->get_HandleVelocity(), -50.0f);
    EXPECT_NEAR(item->get_HandleAngle(), -5.0f, 1e-4f);
}

TEST_F(HingedDrawerTest, PullingALockedDrawerMovesOnlyTheHandleAndLettingGoShowsTheMessage)
{
    struct Row
    {
        bool unlocked;
        const char* message;
        bool moves;
        const char* shown;
    };
    // The HUD keeps the last text shown: the rows that show nothing come first.
    for (const Row& row : {Row{false, "", false, nullptr}, Row{true, "It is locked.", true, nullptr},
                           Row{false, "It is locked.", false, "It is locked."}})
    {
        qv::Ref<PuzzleItemHingedDrawerHandle> item = Handle(
            [&row](PuzzleItemHingedDrawerHandle& h)
            {
                h.drawerUnlocked = row.unlocked;
                h.lockedMessage = Text(row.message);
            });
        qv::Ref<Game::TouchReceiver> receiver = ReceiverOf(item);
        qv::Ref<Game::TouchInfo> touch = TouchAt(Vector3{0, -1, kFace});
        receiver->AddTouch(touch);
        EXPECT_TRUE(item->get_enabled()) << "a touch wakes it";
        // Up and out to the left, 0.3 beyond the grip's circle.
        MoveTo(touch, Vector3{-1.3f * std::sin(0.3f), -1.3f * std::cos(0.3f), kFace});
        s_DeltaTime = kFrame;
        receiver->UpdateTouch(touch);
        EXPECT_NEAR(item->get_HandleVelocity(), -0.3f * TarvoEngine::Mathf::Rad2Deg / kFrame, 0.05f);
        EXPECT_NEAR(item->get_DrawerVelocity(), row.unlocked ? (1.3f * std::cos(0.3f) - 1.0f) / kFrame : 0.0f, 1e-3f);
        Frames(item, 1);
        EXPECT_LT(item->get_HandleAngle(), -1.0f) << "the handle turns up";
        EXPECT_EQ(item->get_DrawerOpen() > 0.0f, row.moves);
        EXPECT_EQ(item->drawer->get_position().y < 0.0f, row.moves);
        receiver->RemoveTouch(touch);
        qv::Ref<System::String> shown = Game::HUD::get_Instance()->get_MessageText();
        if (row.shown == nullptr)
            EXPECT_TRUE(shown.IsNull()) << row.message;
        else
            EXPECT_EQ(shown.IsNull() ? std::string() : shown->ToUtf8(), row.shown);
    }
}

TEST_F(HingedDrawerTest, OpenedPastTheSolveOpeningOutwardsSolvesAndPushedBackUnsolvesUnlessKeptSolved)
{
    for (bool keep : {false, true})
    {
        qv::Ref<PuzzleItemHingedDrawerHandle> item =
            Handle([keep](PuzzleItemHingedDrawerHandle& h) { h.keepSolved = keep; });
        item->set_enabled(true);
        item->set_DrawerVelocity(7.0f);
        Frames(item, 1);
        EXPECT_FALSE(item->get_IsSolved()) << "0.7 open";
        Frames(item, 1);
        EXPECT_TRUE(item->get_IsSolved()) << "past 0.8, outwards";
        EXPECT_FLOAT_EQ(item->get_DrawerOpen(), 1.0f) << "stopped at maxOpen";
        EXPECT_EQ(item->get_DrawerVelocity(), 0.0f);
        Frames(item, 1);
        EXPECT_TRUE(item->get_IsSolved()) << "resting open";
        item->set_DrawerVelocity(-3.0f);
        Frames(item, 1);
        EXPECT_NEAR(item->get_DrawerOpen(), 0.7f, 1e-5f);
        EXPECT_EQ(item->get_IsSolved(), keep) << (keep ? "keepSolved" : "back below 0.8");
    }
}

TEST_F(HingedDrawerTest, CloseRefusesTouchesHoldsOneBlockUntilHomeAndSettlesNearAFifthPerSecond)
{
    for (float dt : {1.0f / 30.0f, 1.0f / 60.0f})
    {
        qv::Ref<PuzzleItemHingedDrawerHandle> item = Handle(
            [](PuzzleItemHingedDrawerHandle& h)
            {
                h.handleDamping = 0.99f;
                h.drawerDamping = 0.99f;
            });
        qv::Ref<PuzzleItemHingedDrawerHandle::State> record =
            qv::As<PuzzleItemHingedDrawerHandle::State>(item->CreateState());
        item->SaveState(record);
        record->drawerOpen = 1.0f;
        item->LoadState(record, 1);
        int closed = 0;
        item->add_Closed(qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
            [&closed](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++closed; }));
        item->Close();
        item->Close();
        EXPECT_EQ(controller->InputBlockCount(), 1) << "one block however often Close is called";
        ReceiverOf(item)->AddTouch(TouchAt(Vector3{0, -1, 0}));
        EXPECT_EQ(ReceiverOf(item)->get_TouchCount(), 0) << "a new touch is released while closing";
        Frames(item, int(2.0f / dt), dt);
        EXPECT_NEAR(item->get_DrawerVelocity(), -0.2f, 0.015f) << "frame time " << dt;
        int frames = 0;
        while (closed == 0 && frames++ < 1000)
            Frames(item, 1, dt);
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(controller->InputBlockCount(), 0) << "given back at Closed";
        EXPECT_NEAR(item->get_DrawerOpen(), 0.0f, 1e-5f);
        Frames(item, 3, dt);
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(controller->InputBlockCount(), 0) << "and only once";
    }
}

TEST_F(HingedDrawerTest, TheCloseBlockIsGivenBackWhenTheItemIsDisabledOrDestroyed)
{
    for (bool destroy : {false, true})
    {
        qv::Ref<PuzzleItemHingedDrawerHandle> item = Handle();
        item->Close();
        ASSERT_EQ(controller->InputBlockCount(), 1);
        if (destroy)
            TarvoEngine::Object::DestroyImmediate(item->get_gameObject());
        else
            item->set_enabled(false);
        EXPECT_EQ(controller->InputBlockCount(), 0) << (destroy ? "destroyed" : "disabled");
    }
}

TEST_F(HingedDrawerTest, FramesOfNoTimeGrabsOnTheHingeAndDampingOutsideTheRangeNeverGiveNaN)
{
    // No time: the velocities stay.
    qv::Ref<PuzzleItemHingedDrawerHandle> item =
        Handle([](PuzzleItemHingedDrawerHandle& h) { h.drawerUnlocked = true; });
    qv::Ref<Game::TouchInfo> touch = TouchAt(Vector3{0, -1, 0});
    ReceiverOf(item)->AddTouch(touch);
    item->set_HandleVelocity(-30.0f);
    item->set_DrawerVelocity(0.25f);
    MoveTo(touch, Vector3{-0.5f, -1.0f, kFace});
    s_DeltaTime = 0.0f;
    ReceiverOf(item)->UpdateTouch(touch);
    EXPECT_EQ(item->get_HandleVelocity(), -30.0f);
    EXPECT_EQ(item->get_DrawerVelocity(), 0.25f);
    Frames(item, 1, 0.0f);
    EXPECT_TRUE(Finite(item->get_transform()->get_eulerAngles()));

    // A touch off the grip: the grab point is the hinge itself.
    qv::Ref<PuzzleItemHingedDrawerHandle> hinge =
        Handle([](PuzzleItemHingedDrawerHandle& h) { h.drawerUnlocked = true; });
    qv::Ref<Game::TouchInfo> off = TouchAt(Vector3{3, 3, 0});
    ReceiverOf(hinge)->AddTouch(off);
    MoveTo(off, Vector3{2, 3, kFace});
    s_DeltaTime = kFrame;
    ReceiverOf(hinge)->UpdateTouch(off);
    EXPECT_EQ(hinge->get_HandleVelocity(), 0.0f) << "nothing to turn by";
    EXPECT_TRUE(std::isfinite(hinge->get_DrawerVelocity()));
    Frames(hinge, 2);
    EXPECT_TRUE(Finite(hinge->get_transform()->get_eulerAngles()));
    EXPECT_TRUE(Finite(hinge->drawer->get_position()));

    for (float damping : {1.5f, -0.5f})
    {
        qv::Ref<PuzzleItemHingedDrawerHandle> damped = Handle(
            [damping](PuzzleItemHingedDrawerHandle& h)
            {
                h.handleDamping = damping;
                h.drawerDamping = damping;
            });
        damped->set_enabled(true);
        damped->set_HandleVelocity(-40.0f);
        damped->set_DrawerVelocity(0.2f);
        Frames(damped, 3);
        EXPECT_TRUE(std::isfinite(damped->get_HandleVelocity())) << damping;
        EXPECT_TRUE(std::isfinite(damped->get_DrawerVelocity())) << damping;
        EXPECT_TRUE(Finite(damped->get_transform()->get_eulerAngles())) << damping;
    }
}

TEST_F(HingedDrawerTest, AMissingDrawerOrAnchorIsReportedAtStartAndTheHandleStillRuns)
{
    FailedAsserts asserts;
    qv::Ref<PuzzleItemHingedDrawerHandle> item = Handle(
        [](PuzzleItemHingedDrawerHandle& h)
        {
            h.drawer = nullptr;
            h.anchor = nullptr;
        });
    ASSERT_EQ(asserts.size(), 2u);
    EXPECT_EQ(asserts[0], std::string(Game::Names::kDrawerMissing) + "drawer on Drawer handle");
    EXPECT_EQ(asserts[1], std::string(Game::Names::kDrawerMissing) + "anchor on Drawer handle");
    item->set_enabled(true);
    item->set_DrawerVelocity(9.0f);
    item->set_HandleVelocity(-50.0f);
    Frames(item, 2);
    EXPECT_TRUE(item->get_IsSolved()) << "the opening still counts";
    EXPECT_EQ(asserts.size(), 2u) << "reported once";
}

TEST_F(HingedDrawerTest, ARestoredDrawerIsPlacedAtItsSavedOpeningAndANonFiniteOneKeepsIt)
{
    qv::Ref<PuzzleItemHingedDrawerHandle> item = Handle();
    qv::Ref<PuzzleItemHingedDrawerHandle::State> record =
        qv::As<PuzzleItemHingedDrawerHandle::State>(item->CreateState());
    ASSERT_FALSE(record.IsNull());
    EXPECT_EQ(qv::FullNameOf(record->GetClass()), "PuzzleItemHingedDrawerHandle+State");
    item->SaveState(record);
    record->drawerOpen = 0.6f;
    record->drawerUnlocked = true;
    item->LoadState(record, 1);
    EXPECT_FLOAT_EQ(item->get_DrawerOpen(), 0.6f);
    EXPECT_TRUE(item->drawerUnlocked);
    EXPECT_NEAR(item->drawer->get_position().y, -0.6f, 1e-6f) << "placed without animation";
    FailedAsserts asserts;
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        record->drawerOpen = bad;
        item->LoadState(record, 1);
        EXPECT_FLOAT_EQ(item->get_DrawerOpen(), 0.6f);
        EXPECT_NEAR(item->drawer->get_position().y, -0.6f, 1e-6f);
    }
    EXPECT_EQ(asserts.size(), 2u);
    qv::Ref<PuzzleItemHingedDrawerHandle::State> saved =
        qv::As<PuzzleItemHingedDrawerHandle::State>(item->CreateState());
    item->SaveState(saved);
    EXPECT_FLOAT_EQ(saved->drawerOpen, 0.6f);
}
} // namespace HingedDrawerTests
} // namespace GameTest
