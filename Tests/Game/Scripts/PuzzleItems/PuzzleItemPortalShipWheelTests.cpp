// The portal ship wheel, frame by frame with its steering handle: the wheels' velocity and its
// damping, the aim test against the aiming plane and its timer, the white fade, reset, fade back
// and solve (once per load, never without cameraTarget), the two loops with an absent clip, the
// state passed on to the handle and missing references reported at start.
#include "Game/Camera/Goggles.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameController.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemPortalShipWheel.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace GameTest
{
namespace PortalShipWheelTests
{
using Game::PuzzleItemPortalShipWheel;
using Game::PuzzleItemShipWheelHandle;
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

// Runs a wheel, the handle that steers it and the screen fader in steps of 0.1 s that the tests
// take by hand. Wheel() builds the handle first, then the wheel with its parts and one target in
// line; Frames() updates the wheel alone, so a test that needs the handle turned or the fader
// advanced has to step them itself. The wheel turns the handle's position into steering, then
// velocity, then angle; apart from that it times how long a target stays in line, and this leads
// through the trigger and the white fade to the solve.
constexpr float kFrame = 0.1f;

class PortalShipWheelTest : public RotateFixture
{
  protected:
    // The base comes first: the main camera is used below and nothing here makes it. The two
    // static instances are set by hand, and TearDown() clears them so that the next test cannot
    // reach these objects.
    void SetUp() override
    {
        RotateFixture::SetUp();
        qv::Ref<TarvoEngine::GameObject> controllerObject = Make("Game Controller");
        touches = Add<Game::TouchInterface>(controllerObject);
        Game::TouchInterface::S().s_Instance = touches;
        Add<Game::TouchReceiver>(controllerObject);
        controller = Add<Game::GameController>(controllerObject);
        Game::GameController::S().s_Instance = controller;
        controller->mainCamera = TarvoEngine::Camera::get_main()->get_transform();
        cameraReceiver = Add<Game::TouchReceiver>(TarvoEngine::Camera::get_main()->get_gameObject());
    }
    void TearDown() override
    {
        Game::TouchInterface::S().s_Instance = nullptr;
        Game::GameController::S().s_Instance = nullptr;
        RotateFixture::TearDown();
    }
    qv::Ref<TarvoEngine::Transform> Part(const char* name, Vector3 at = Vector3{0, 0, 0})
    {
        qv::Ref<TarvoEngine::Transform> t = Make(name)->get_transform();
        t->set_position(at);
        return t;
    }
    // A wheel whose aiming plane is x = 0 through (0, 0, 5), one target straight ahead of it, its
    // face current; `configure` runs before Start.
    qv::Ref<PuzzleItemPortalShipWheel> Wheel(const std::function<void(PuzzleItemPortalShipWheel&)>& configure = nullptr)
    {
        handle = Item<PuzzleItemShipWheelHandle>("Steering handle");
        handle->lowerAngle = -90.0f;
        handle->upperAngle = 90.0f;
        // High enough that a turn of 90 degrees in a single step is not cut short.
        handle->maxSpeed = 1e5f;
        Begin(handle);
        qv::Ref<PuzzleItemPortalShipWheel> wheel = Add<PuzzleItemPortalShipWheel>(Make("Ship wheel"));
        wheel->handle = handle;
        wheel->ship = Part("Ship");
        wheel->wheelA = Part("Wheel A");
        wheel->wheelB = Part("Wheel B");
        wheel->spinnerA = Part("Spinner A");
        wheel->spinnerB = Part("Spinner B");
        wheel->aimReference = Part("Aim", Vector3{0, 0, 5});
        wheel->alignStart = Part("Align start");
        wheel->alignEnd = Part("Align end");
        // One unit from aimReference along z: the direction (0, 0, 1) has a dot of 0 with the
        // plane's normal along x, which is in line.
        target = Part("Target", Vector3{0, 0, 6});
        wheel->aimTargets = Game::ShipWheelTargets::New(1);
        wheel->aimTargets->Data()[0] = target;
        wheel->face = Add<Game::Face>(Make("Ship face"));
        // Without the current face the aim timer is held at 0.
        controller->SetCurrentFace(wheel->face);
        if (configure)
            configure(*wheel);
        wheel->Start();
        wheel->SetState(2);
        return wheel;
    }
    static void Frames(const qv::Ref<PuzzleItemPortalShipWheel>& wheel, int n)
    {
        s_DeltaTime = kFrame;
        for (int i = 0; i < n; ++i)
            wheel->Update();
    }
    qv::Ref<Game::TouchInterface> touches;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::TouchReceiver> cameraReceiver;
    qv::Ref<PuzzleItemShipWheelHandle> handle;
    qv::Ref<TarvoEngine::Transform> target;
};

TEST_F(PortalShipWheelTest, FullDampingTurnsTheWheelsOnlyByTheFramesAccelerationNoneLetsItBuild)
{
    for (float damping : {1.0f, 0.0f})
    {
        qv::Ref<PuzzleItemPortalShipWheel> wheel = Wheel(
            [damping](PuzzleItemPortalShipWheel& w)
            {
                w.damping = damping;
                w.steerGain = 100.0f;
                w.aimTargets->Data()[0] = nullptr; // no aim, no trigger
            });
        EXPECT_FLOAT_EQ(wheel->get_WheelAngle(), 45.0f) << "startAngle";
        // The handle at its upper stop: steering towards 1.
        handle->set_Velocity(90.0f / kStep);
        // 90 / kStep for one step of kStep is 90 degrees, the upper stop.
        RotateFixture::Step(handle);
        ASSERT_FLOAT_EQ(handle->GetNormalizedPosition(), 1.0f);
        float velocity = 0.0f;
        float angle = 45.0f;
        for (int f = 0; f < 4; ++f)
        {
            Frames(wheel, 1);
            // The steering is read after the frame because the wheel accelerates by the value it
            // has just updated: 0.1 in the first frame gives 0.1 * 100 * 0.1 = 1 degree a second.
            const float gained = wheel->get_Steering() * 100.0f * kFrame;
            // Full damping wipes the old velocity before the gain is added: 1, 1.9, 2.71 and
            // 3.439, ending at 45.9049 degrees. Without damping the gains add up: 1, 2.9, 5.61 and
            // 9.049, ending at 46.8559.
            velocity = damping == 1.0f ? gained : velocity + gained;
            angle += velocity * kFrame;
            EXPECT_NEAR(wheel->get_WheelVelocity(), velocity, 1e-4f) << damping << " frame " << f;
            EXPECT_NEAR(wheel->get_WheelAngle(), angle, 1e-3f) << damping << " frame " << f;
        }
        // Each frame closes a tenth of the gap to 1: 0.1, 0.19, 0.271, 0.3439.
        EXPECT_NEAR(wheel->get_Steering(), 1.0f - std::pow(0.9f, 4.0f), 1e-5f) << "the steering follows the handle";
        EXPECT_NEAR(Quaternion::Angle(Quaternion::get_identity(), wheel->wheelA->get_localRotation()), angle, 1e-2f);
        EXPECT_NEAR(Quaternion::Angle(Quaternion::get_identity(), wheel->wheelB->get_localRotation()), angle, 1e-2f);
    }
}

TEST_F(PortalShipWheelTest, ATargetInTheAimingPlaneCountsAndOneFrameOutOfLineResetsTheTimer)
{
    qv::Ref<PuzzleItemPortalShipWheel> wheel = Wheel();
    const Vector3 inPlane{0, 0, 6};
    // 0.02 squared is 0.0004, so the offset from aimReference keeps length 1 and its dot with the
    // x axis is 0.02.
    const Vector3 offPlane = Vector3{0, 0, 5} + Vector3{0.02f, 0, std::sqrt(1.0f - 0.0004f)};
    Frames(wheel, 5);
    EXPECT_NEAR(wheel->get_AimTimer(), 0.5f, 1e-5f);
    target->set_position(offPlane);
    Frames(wheel, 1);
    EXPECT_EQ(wheel->get_AimTimer(), 0.0f) << "a dot of 0.02 is out of line";
    target->set_position(inPlane);
    Frames(wheel, 3);
    EXPECT_NEAR(wheel->get_AimTimer(), 0.3f, 1e-5f);
    controller->SetCurrentFace(nullptr);
    Frames(wheel, 1);
    EXPECT_EQ(wheel->get_AimTimer(), 0.0f) << "the face is not looked at";
    controller->SetCurrentFace(wheel->face);
    // The timer starts again from 0, and 1.1 s is past the aimTime the wheel comes with.
    Frames(wheel, 11);
    EXPECT_TRUE(wheel->get_Triggered());
    EXPECT_FALSE(wheel->get_FadeStarted()) << "without cameraTarget there is no fade";
    Frames(wheel, 50);
    EXPECT_FALSE(wheel->get_IsSolved());
}

TEST_F(PortalShipWheelTest, AlignedLongEnoughItFadesWhiteResetsFadesBackAndSolvesOncePerLoad)
{
    qv::Ref<Game::ScreenFader> fader = Add<Game::ScreenFader>(Make("Screen Fader"));
    qv::Ref<PuzzleItemPortalShipWheel> wheel = Wheel(
        [this](PuzzleItemPortalShipWheel& w)
        {
            w.cameraTarget = Part("Camera target", Vector3{0, 1, -8});
            // Halfway between the ninth frame's 0.9 s and the tenth's 1 s, so rounding in the
            // summed timer cannot move the trigger to another frame.
            w.aimTime = 0.95f;
        });
    int solves = 0;
    wheel->add_Solved(qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
        [&solves](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++solves; }));
    // Captured by an empty callback first, so that the end of the test can tell whether the wheel
    // gave the input back.
    touches->CaptureInput(qv::MakeDelegateFromLambda<Game::TouchInterface::Callback>([](TarvoEngine::Vector2) {}));
    // Half way to the upper stop, then held by a finger: the fade has a steering to clear and a
    // touch to release.
    handle->set_Velocity(45.0f / kStep);
    RotateFixture::Step(handle);
    Grab(handle, Vector3{0.3f, 0, 0});

    Frames(wheel, 9);
    EXPECT_FALSE(wheel->get_Triggered()) << "0.9 s is not more than aimTime";
    EXPECT_GT(wheel->get_Steering(), 0.0f);
    Frames(wheel, 1);
    EXPECT_TRUE(wheel->get_Triggered());
    Frames(wheel, 1);
    EXPECT_TRUE(wheel->get_FadeStarted());
    EXPECT_EQ(fader->get_State(), Game::ScreenFader::kFadingToColour);
    EXPECT_NEAR(fader->get_TimeLeft(), 0.3f, 1e-5f);
    EXPECT_EQ(wheel->get_Steering(), 0.0f);
    EXPECT_EQ(Receiver(handle)->get_TouchCount(), 0) << "the handle lets the finger go";

    bool fadingBack = false;
    // Bounded, so that a wheel that does not solve fails the checks below instead of looping for
    // ever.
    for (int i = 0; i < 20 && !wheel->get_IsSolved(); ++i)
    {
        // The fader runs before the wheel, and only while its object is active, as the engine
        // would update it.
        if (fader->get_gameObject()->get_activeSelf())
            fader->Update();
        // Looked at between the fader's update and the wheel's, at the first sign of clearing: a
        // reset done later than that would fail here.
        if (!fadingBack && fader->get_State() == Game::ScreenFader::kFadingClear)
        {
            fadingBack = true;
            EXPECT_FALSE(wheel->get_Triggered()) << "reset before the fade back";
            EXPECT_EQ(wheel->get_AimTimer(), 0.0f);
            EXPECT_EQ(wheel->get_WheelVelocity(), 0.0f);
            EXPECT_FALSE(wheel->get_IsSolved());
        }
        Frames(wheel, 1);
    }
    EXPECT_TRUE(fadingBack);
    EXPECT_TRUE(wheel->get_IsSolved());
    EXPECT_FALSE(touches->get_IsInputCaptured()) << "the exclusive input is given back";
    // Three more seconds with the target still in line, far past aimTime: only the once-per-load
    // rule stops a second fade and solve.
    Frames(wheel, 30);
    EXPECT_EQ(solves, 1);
    EXPECT_NE(fader->get_State(), Game::ScreenFader::kFadingToColour) << "once per load";
}

TEST_F(PortalShipWheelTest, TheCameraDriftsTowardsItsTargetOnlyThroughTheEyepieceWithNoCameraTouch)
{
    qv::Ref<Game::Goggles> goggles = Add<Game::Goggles>(Make("Goggles"));
    // Awake() runs by hand only when adding the component has not already made it the instance.
    if (Game::Goggles::get_Instance().get() != goggles.get())
        goggles->Awake();
    qv::Ref<TarvoEngine::Transform> camera = TarvoEngine::Camera::get_main()->get_transform();
    const Vector3 home = camera->get_position();
    qv::Ref<PuzzleItemPortalShipWheel> wheel = Wheel(
        [this](PuzzleItemPortalShipWheel& w)
        {
            w.cameraTarget = Part("Camera target", Vector3{0, 2, -10});
            w.aimTargets->Data()[0] = nullptr;
        });
    Frames(wheel, 1);
    EXPECT_EQ(camera->get_position(), home) << "the eyepiece is off";

    goggles->TurnOn();
    qv::Ref<Game::TouchInfo> touch = TouchAt(Vector3{0, 0, 0});
    cameraReceiver->AddTouch(touch);
    Frames(wheel, 1);
    EXPECT_EQ(camera->get_position(), home) << "a finger on the camera";
    cameraReceiver->RemoveTouch(touch);

    Frames(wheel, 1);
    // This takes the camera's home to be at y = 0: a tenth of the 2 units up to the target is 0.2.
    EXPECT_NEAR(camera->get_position().y, home.y + 2.0f * kFrame, 1e-4f) << "a tenth of the way in a frame";
    EXPECT_NEAR(Vector3::Dot(camera->get_forward(), Vector3{0, 0, 1}), 1.0f, 1e-4f) << "both look ahead";

    controller->SetCurrentFace(nullptr);
    const Vector3 there = camera->get_position();
    Frames(wheel, 1);
    EXPECT_EQ(camera->get_position(), there) << "the face is not looked at";
    goggles->TurnOff();
}

TEST_F(PortalShipWheelTest, TheLoopsFollowTheSwitchAndTheWheelSpeedAndAnAbsentClipIsSkipped)
{
    for (bool motion : {false, true})
    {
        qv::Ref<PuzzleItemPortalShipWheel> wheel = Wheel(
            [&](PuzzleItemPortalShipWheel& w)
            {
                w.loopClip = Clip("sea.wav", 3.0f);
                if (motion)
                    w.motionClip = Clip("creak.wav", 3.0f);
                w.aimTargets->Data()[0] = nullptr;
                w.damping = 0.0f;
            });
        // The source exists only if its clip does, so a caller has to allow for null.
        EXPECT_EQ(wheel->get_MotionSource().IsNull(), !motion);
        wheel->StartSounds();
        EXPECT_TRUE(wheel->get_LoopSource()->get_isPlaying());
        Frames(wheel, 1);
        // A tenth of the way from 0 to 1 in 0.1 s; after StopSounds() a tenth of the way back, 0.1
        // - 0.01 = 0.09.
        EXPECT_NEAR(wheel->get_LoopSource()->get_volume(), 0.1f, 1e-5f) << "fading in";
        if (motion)
        {
            // Full volume is aimed at from a speed of 10 up, and one frame covers a tenth of the
            // way there.
            const float expected = std::fmin(1.0f, std::fabs(wheel->get_WheelVelocity()) / 10.0f) * 0.1f;
            EXPECT_NEAR(wheel->get_MotionSource()->get_volume(), expected, 1e-6f);
        }
        wheel->StopSounds();
        EXPECT_FALSE(wheel->get_LoopSource()->get_isPlaying());
        Frames(wheel, 1);
        EXPECT_NEAR(wheel->get_LoopSource()->get_volume(), 0.09f, 1e-5f) << "fading out";
    }
}

TEST_F(PortalShipWheelTest, StateChangesGoToTheHandleAndMissingPartsAreReportedAtStart)
{
    qv::Ref<PuzzleItemPortalShipWheel> wheel = Wheel();
    wheel->SetState(1);
    EXPECT_EQ(handle->get_State(), 1);

    // Counted first, since only the growth belongs to the bare wheel.
    const size_t before = Warnings().size();
    qv::Ref<PuzzleItemPortalShipWheel> bare = Add<PuzzleItemPortalShipWheel>(Make("Bare wheel"));
    bare->Start();
    const std::vector<std::string> warnings = Warnings();
    ASSERT_EQ(warnings.size(), before + 9) << "handle, ship, two wheels, two spinners, aimReference, alignEnd, targets";
    for (size_t i = before; i < warnings.size(); ++i)
        EXPECT_NE(warnings[i].find("Bare wheel"), std::string::npos) << warnings[i];
    // With the references empty the calls below must neither crash nor warn again.
    bare->SetState(2);
    bare->StartSounds();
    Frames(bare, 5);
    bare->StopSounds();
    EXPECT_FALSE(bare->get_IsSolved());
    EXPECT_EQ(Warnings().size(), before + 9) << "reported once, at start";
}
} // namespace PortalShipWheelTests
} // namespace GameTest
