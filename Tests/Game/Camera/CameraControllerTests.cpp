// The camera controller: the pinch zoom offset (spread, close, spring-back, its cap, coincident
// fingers), the pinch and double-tap reports, timed transitions and their arrival, targets without
// limits, paused frames, roll, the cutscene follow and hand-over, and the depth-of-field switches.
#include "Game/Camera/CameraController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Scripts/DepthBlurEffect.h"
#include "Game/Scripts/Nodes/MechanismNodes.h"
#include "Game/Scripts/Scene/PauseManager.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <cmath>
#include <vector>

namespace CameraControllerTests
{
using Game::CameraController;
using Game::CameraLimitsFixed;
using Game::CameraLimitsPitch;
using Game::TouchInfo;
using Game::TouchReceiver;
using GameTest::LogLines;
using TarvoEngine::Camera;
using TarvoEngine::GameObject;
using TarvoEngine::Quaternion;
using TarvoEngine::Ray;
using TarvoEngine::Transform;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

// The clock the tests set by hand. It is a global because its reader below is passed as a plain
// function pointer and has no object to keep the value in.
float g_RealTime = 0;
float RealTime()
{
    return g_RealTime;
}

bool Finite(Vector3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Each test starts in free mode with the rig at (0, 0, -5), looking along +z at the pivot of the
// face target. That pivot distance of 5 is the base of the zoom cap and of the blur's focus
// distance checked below.
class CameraControllerTest : public GameTest::PuzzleFixture
{
  protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        g_RealTime = 0;
        m_RealTime = std::make_unique<RealTimeScope>(TarvoEngine::icall::Time_get_realtimeSinceStartup, &RealTime);
        rig = Make("Rig");
        // The Camera goes on before the controller, because adding a controller to an object
        // without one raises an assert.
        rig->AddComponent<Camera>();
        receiver = Add<TouchReceiver>(rig);
        controller = Add<CameraController>(rig);
        face = MakeTarget<CameraLimitsPitch>("Face Camera", Vector3{0, 0, -5}, Quaternion::get_identity());
        // A controller is disabled after its Awake, so it is switched on here before it is given
        // its first target.
        controller->SetActive(true);
        controller->FocusInstant(face);
    }
    void TearDown() override
    {
        // Puts the engine's own clock function back before the base fixture takes the world down,
        // the reverse of the order in SetUp.
        m_RealTime.reset();
        PuzzleFixture::TearDown();
    }
    // A target camera with limits of kind T under a pivot at the origin.
    template <class T> qv::Ref<Camera> MakeTarget(const char* name, Vector3 at, Quaternion rotation)
    {
        qv::Ref<GameObject> pivot = Make("Pivot");
        qv::Ref<GameObject> go = Make(name);
        // The parent is set first and the world pose after it, so the distance to the pivot is
        // simply the length of `at`: 5 for (0, 0, -5).
        go->get_transform()->SetParent(pivot->get_transform(), false);
        go->get_transform()->set_position(at);
        go->get_transform()->set_rotation(rotation);
        qv::Ref<Camera> camera = Add<Camera>(go);
        // The target stays disabled: the controller takes a pose and view settings from it while
        // the rig's own camera does the work.
        camera->set_enabled(false);
        Add<T>(go);
        return camera;
    }
    // Two fingers held by the rig's receiver at these pixel positions (previous = current).
    void Hold(Vector2 a, Vector2 b)
    {
        for (Vector2 p : {a, b})
        {
            qv::Ref<TouchInfo> t = qv::New<TouchInfo>();
            // The index is the number of touches already held, so an empty receiver gets fingers 0
            // and 1. Release the old touches before holding again: MoveFingers moves the touches
            // at 0 and 1, and a new pair would come after them.
            t->finger = receiver->get_TouchCount();
            t->pixelPosition = t->previousPixelPosition = t->startPixelPosition = p;
            // Pixels are scaled by 1000 across and 500 up, so the pixel (400, 250) becomes (0.4,
            // 0.5). MoveFingers must use the same scale.
            t->position = Vector2{p.x / 1000, p.y / 500};
            t->multi = true;
            receiver->AddTouch(t);
        }
    }
    // Both fingers move (pixels), the previous positions remembered.
    void MoveFingers(Vector2 a, Vector2 b)
    {
        Vector2 to[] = {a, b};
        for (int32_t i = 0; i < 2; ++i)
        {
            qv::Ref<TouchInfo> t = receiver->GetTouch(i);
            // The old position is saved before the new one is written, since the zoom works on the
            // ratio of the two spacings. Nothing else in the fixture updates it: calling this
            // again with the same positions is how a test says that the fingers rest.
            t->previousPixelPosition = t->pixelPosition;
            t->pixelPosition = to[i];
            t->position = Vector2{to[i].x / 1000, to[i].y / 500};
        }
    }
    void Frame(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            // One frame is Update followed by LateUpdate, the order the engine keeps. Tests that
            // count frames or elapsed time rely on both running once per frame.
            controller->Update();
            controller->LateUpdate();
        }
    }
    static qv::Ref<TouchInfo> Tap(Vector2 pixel, float age)
    {
        qv::Ref<TouchInfo> t = qv::New<TouchInfo>();
        t->pixelPosition = pixel;
        t->age = age;
        return t;
    }

    using RealTimeScope = GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_realtimeSinceStartup)>;
    std::unique_ptr<RealTimeScope> m_RealTime;
    qv::Ref<GameObject> rig;
    qv::Ref<TouchReceiver> receiver;
    qv::Ref<CameraController> controller;
    qv::Ref<Camera> face;
};

TEST_F(CameraControllerTest, AwakeLeavesItOffWithZoomGesturesOnAndAGuiLayer)
{
    qv::Ref<GameObject> other = Make("Other Rig");
    other->AddComponent<Camera>();
    // The switch is static and shared by all controllers. It is turned off here so that finding it
    // on again can be put down to the second controller's Awake.
    CameraController::set_ZoomGesturesEnabled(false);
    qv::Ref<CameraController> second = Add<CameraController>(other);
    EXPECT_FALSE(second->get_enabled());
    EXPECT_TRUE(CameraController::get_ZoomGesturesEnabled()) << "every Awake turns them back on";
    EXPECT_TRUE(other->GetComponent<TarvoEngine::GUILayer>());
    EXPECT_EQ(second->get_Mode(), CameraController::kModeFree);
    second->SetActive(true);
    EXPECT_TRUE(second->get_enabled());
    EXPECT_TRUE(other->GetComponent<Camera>()->get_enabled());
    second->SetActive(false);
    EXPECT_FALSE(other->GetComponent<Camera>()->get_enabled());
    EXPECT_FALSE(other->GetComponent<TarvoEngine::GUILayer>()->get_enabled());

    // Asserts are counted from here on, so the single one expected belongs to the object without a
    // Camera.
    GameTest::FailedAsserts failed;
    Add<CameraController>(Make("No Camera"));
    EXPECT_EQ(failed.size(), 1u) << "an object without a Camera is asserted";
}

TEST_F(CameraControllerTest, PinchingSpreadsAlongTheMidpointRayClosesToRestAndIsCapped)
{
    EXPECT_EQ(rig->get_transform()->get_position(), (Vector3{0, 0, -5}));
    Hold(Vector2{400, 250}, Vector2{600, 250});
    Frame();
    EXPECT_EQ(controller->get_ZoomOffset(), (Vector3{0, 0, 0})) << "ratio 1 adds nothing";
    // The spacing grows from 200 to 240 pixels, a ratio of 1.2, and the excess over 1 is added to
    // the offset: 0.2 along the view.
    MoveFingers(Vector2{380, 250}, Vector2{620, 250}); // 240 / 200
    Frame();
    EXPECT_NEAR(controller->get_ZoomOffset().z, 0.2f, 1e-4f) << "along the ray through the finger midpoint";
    EXPECT_NEAR(controller->get_ZoomOffset().x, 0.0f, 1e-4f);
    // The limits move the pose without the offset, which then goes back on top.
    controller->moveRate = 5;
    // Repeating the positions makes previous equal to current. Without this the frames below would
    // each see 240 / 200 again and add another 0.2.
    MoveFingers(Vector2{380, 250}, Vector2{620, 250});
    // The raised move rate gives the limits' pose time to settle within these 20 frames, so the
    // position can be compared with -5 + 0.2.
    Frame(20);
    EXPECT_NEAR(controller->get_ZoomOffset().z, 0.2f, 1e-4f) << "steady fingers keep it";
    EXPECT_NEAR(rig->get_transform()->get_position().z, -4.8f, 1e-3f) << "the offset sits on the limits' pose";
    controller->moveRate = 0.2f;
    // The ratio is taken against the previous frame and not against the start of the pinch: 200 /
    // 240 is 1/6 below 1, which leaves about 0.033 of the offset.
    MoveFingers(Vector2{400, 250}, Vector2{600, 250}); // 200 / 240
    Frame();
    EXPECT_NEAR(controller->get_ZoomOffset().z, 0.2f - 1.0f / 6, 1e-4f);
    MoveFingers(Vector2{400, 250}, Vector2{600, 250});
    // 160 / 200 asks for -0.2 with only about 0.033 left, so the offset stops at zero instead of
    // turning negative.
    MoveFingers(Vector2{420, 250}, Vector2{580, 250});
    Frame();
    EXPECT_EQ(controller->get_ZoomOffset(), (Vector3{0, 0, 0})) << "closing stops at the rest pose";
    MoveFingers(Vector2{440, 250}, Vector2{560, 250});
    Frame();
    EXPECT_EQ(controller->get_ZoomOffset(), (Vector3{0, 0, 0})) << "and never goes past it";
    // Limits 5 from their pivot, zoom reach 0.3: never beyond 1.5.
    for (int i = 0; i < 10; ++i)
    {
        // The first round repeats the last spacing of 120 and adds nothing. Then 200, 280 and 360
        // pixels bring the offset to about 0.67, 1.07 and 1.35, and 440 / 360 would make it 1.57,
        // so the cap holds from the fifth round on.
        MoveFingers(Vector2{440.0f - 40 * i, 250}, Vector2{560.0f + 40 * i, 250});
        Frame();
        EXPECT_LE(Vector3::Magnitude(controller->get_ZoomOffset()), 1.5f + 1e-4f) << i;
    }
    EXPECT_NEAR(Vector3::Magnitude(controller->get_ZoomOffset()), 1.5f, 1e-4f);
}

TEST_F(CameraControllerTest, WithoutPinchingTheOffsetSpringsBack)
{
    Hold(Vector2{400, 250}, Vector2{600, 250});
    MoveFingers(Vector2{300, 250}, Vector2{700, 250}); // ratio 2
    Frame();
    const float spread = controller->get_ZoomOffset().z;
    // The checks below are fractions of this value, so the test stops if the spread did not give
    // the 1.0 that a ratio of 2 adds.
    ASSERT_NEAR(spread, 1.0f, 1e-4f);
    CameraController::set_ZoomGesturesEnabled(false);
    // The fingers are still down here and the gestures are off. The next step is the opposite
    // case, with gestures on and no fingers, and each halves what is left: 1, then 0.5, then 0.25.
    Frame();
    EXPECT_NEAR(controller->get_ZoomOffset().z, spread * 0.5f, 1e-4f) << "gestures off: 1 - 5 x 0.1";
    CameraController::set_ZoomGesturesEnabled(true);
    receiver->ReleaseAllTouches();
    Frame();
    EXPECT_NEAR(controller->get_ZoomOffset().z, spread * 0.25f, 1e-4f) << "no second finger";
}

TEST_F(CameraControllerTest, TheZoomGestureNodeStopsPinchZoomAndGivesItBack)
{
    qv::Ref<Game::SetZoomGesturesNode> node = qv::New<Game::SetZoomGesturesNode>();
    Hold(Vector2{400, 250}, Vector2{600, 250});
    node->In(false);
    MoveFingers(Vector2{300, 250}, Vector2{700, 250}); // ratio 2
    Frame();
    EXPECT_EQ(controller->get_ZoomOffset(), (Vector3{0, 0, 0})) << "off: a spread moves nothing";
    // The fingers return to 200 pixels while zooming is still off. The spread after the node's
    // second call is then measured from 200 to 400, the same ratio of 2 that had no effect before.
    MoveFingers(Vector2{400, 250}, Vector2{600, 250});
    Frame();
    node->In(true);
    EXPECT_TRUE(node->get_Out());
    MoveFingers(Vector2{300, 250}, Vector2{700, 250});
    Frame();
    EXPECT_NEAR(controller->get_ZoomOffset().z, 1.0f, 1e-4f);
}

TEST_F(CameraControllerTest, CoincidentFingersLeaveThePoseFiniteAndReportNoPinch)
{
    std::vector<float> ratios;
    // This ratio compares the current spacing with the one at touch-down, unlike the zoom, which
    // compares it with the previous frame.
    controller->pinchCallback = qv::MakeDelegateFromLambda<CameraController::PinchHandler>(
        [&](qv::Ref<TouchInfo>, qv::Ref<TouchInfo>, float ratio) { ratios.push_back(ratio); });
    Hold(Vector2{500, 250}, Vector2{500, 250});
    struct Case
    {
        Vector2 a, b;
    } moves[] = {{{500, 250}, {500, 250}}, {{400, 250}, {600, 250}}, {{500, 250}, {500, 250}}};
    for (const Case& m : moves)
    {
        MoveFingers(m.a, m.b);
        Frame();
        EXPECT_TRUE(Finite(rig->get_transform()->get_position()));
        EXPECT_TRUE(Finite(controller->get_ZoomOffset()));
    }
    EXPECT_EQ(controller->get_ZoomOffset(), (Vector3{0, 0, 0})) << "a spread from one pixel measures nothing";
    EXPECT_TRUE(ratios.empty()) << "the start spacing was 0";

    // Fingers that landed apart report their spacing against it.
    receiver->ReleaseAllTouches();
    Hold(Vector2{400, 250}, Vector2{600, 250});
    MoveFingers(Vector2{300, 250}, Vector2{700, 250});
    Frame();
    ASSERT_EQ(ratios.size(), 1u);
    EXPECT_NEAR(ratios[0], 2.0f, 1e-4f);
}

TEST_F(CameraControllerTest, TwoQuickTapsMakeADoubleTapWithTheFirstRay)
{
    std::vector<std::pair<int32_t, Ray>> taps;
    controller->doubleTapCallback = qv::MakeDelegateFromLambda<CameraController::DoubleTapHandler>(
        [&](qv::Ref<TouchInfo> touch, Ray ray) {
            taps.push_back({touch->finger, ray});
        });
    // No frame runs in this test, so the camera keeps its pose and a ray computed now can be
    // compared exactly with the one the controller records later.
    const Ray first = Camera::get_main()->ScreenPointToRay(Vector3{100, 100, 0});
    struct Step
    {
        float now, age;
        int32_t finger;
        size_t taps; // double taps seen after this lift
    } steps[] = {
        {10.0f, 0.1f, 1, 0},                         // recorded
        {10.39f, 0.1f, 2, 1},                        // double tap, the record kept
        {10.3f, 0.2f, 3, 1},                         // held 0.2 s: no tap at all
        {10.38f, 0.15f, 4, 2}, {10.41f, 0.1f, 5, 2}, // 0.41 s after the record: a new record
        {10.8f, 0.1f, 6, 3},
    };
    for (const Step& s : steps)
    {
        g_RealTime = s.now;
        // Finger 5 starts the new record at another pixel, while finger 6 lands at (100, 100)
        // again. A ray different from the first one therefore has to come from the record and not
        // from the second tap.
        qv::Ref<TouchInfo> touch = Tap(s.finger == 5 ? Vector2{900, 400} : Vector2{100, 100}, s.age);
        touch->finger = s.finger;
        controller->OnTouchRemoved(touch);
        ASSERT_EQ(taps.size(), s.taps) << s.finger;
    }
    // The callback gets the touch that completed the pair, finger 2 and not finger 1, although the
    // ray is the first tap's.
    EXPECT_EQ(taps[0].first, 2);
    EXPECT_EQ(taps[1].first, 4);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(taps[i].second.get_origin(), first.get_origin());
        EXPECT_EQ(taps[i].second.get_direction(), first.get_direction());
    }
    EXPECT_NE(taps[2].second.get_direction(), first.get_direction()) << "the newer record's ray";
}

TEST_F(CameraControllerTest, ATransitionEndsOnlyAfterASecondAndCallsBackOnce)
{
    // The target pose is the current one: reached at once, yet the move lasts until t > 1.
    qv::Ref<Camera> same = MakeTarget<CameraLimitsFixed>("Same Pose", Vector3{0, 0, -5}, Quaternion::get_identity());
    int done = 0;
    controller->Focus(same, false, qv::MakeDelegateFromLambda<CameraController::FocusDoneHandler>([&] { ++done; }));
    EXPECT_EQ(controller->get_Mode(), CameraController::kModeTransition);
    EXPECT_EQ(controller->get_TargetCamera(), same);
    // Quarter steps add up exactly in binary, so the fifth frame runs at precisely t = 1, which is
    // not yet past it. The sixth runs at 1.25 and ends the move.
    s_DeltaTime = 0.25f;
    Frame(5); // t = 0 .. 1
    EXPECT_EQ(controller->get_Mode(), CameraController::kModeTransition);
    EXPECT_EQ(done, 0);
    Frame();
    EXPECT_EQ(controller->get_Mode(), CameraController::kModeFree);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(qv::Cast<CameraLimitsFixed>(controller->get_Limits())->get_IsBlending()) << "the limits heard it";
    Frame(3);
    EXPECT_EQ(done, 1) << "dropped after the call";

    // Turned round: the move goes on past a second until the view has turned.
    qv::Ref<Camera> behind =
        MakeTarget<CameraLimitsFixed>("Behind", Vector3{0, 0, -5}, Quaternion::AngleAxis(180, Vector3::get_up()));
    controller->Focus(behind, false, nullptr);
    // Eight frames of 0.25 s are well over a second, so what keeps the transition going now is the
    // half turn still to be made.
    Frame(8);
    EXPECT_EQ(controller->get_Mode(), CameraController::kModeTransition);
    EXPECT_GT(controller->get_TransitionTime(), 1.0f);
    int frames = 0;
    // The frame limit turns a transition that never arrives into a failed check below instead of
    // an endless loop.
    while (controller->get_Mode() == CameraController::kModeTransition && frames < 2000)
    {
        Frame();
        ++frames;
    }
    EXPECT_EQ(controller->get_Mode(), CameraController::kModeFree);
    // Facing exactly backwards would give 1. The bound of 0.75 accepts a view up to about 41
    // degrees short of that.
    EXPECT_GT(Vector3::Dot(rig->get_transform()->get_forward(), Vector3{0, 0, -1}), 0.75f);
}

TEST_F(CameraControllerTest, LeavingLimitsWithAnExitWaypointGoesThroughIt)
{
    qv::Ref<Camera> far = MakeTarget<CameraLimitsFixed>("Far", Vector3{0, 0, 5}, Quaternion::get_identity());
    qv::Ref<GameObject> waypoint = Make("Waypoint");
    waypoint->get_transform()->set_position(Vector3{3, 0, 0});
    struct Case
    {
        bool withWaypoint;
        bool sideways;
    } cases[] = {{false, false}, {true, true}};
    for (const Case& c : cases)
    {
        // Each case starts from the face target again. The waypoint belongs to the limits being
        // left, so it is set after this call and before the move away from them.
        controller->FocusInstant(face);
        face->GetComponent<CameraLimitsPitch>()->exitWaypoint = c.withWaypoint ? waypoint->get_transform() : nullptr;
        controller->Focus(far, false, nullptr);
        s_DeltaTime = 0.1f;
        Frame(5);
        // The direct way from z = -5 to z = 5 keeps x at 0, so half a second into the move a
        // positive x shows the pull of the waypoint at x = 3. One comparison covers both cases.
        EXPECT_EQ(rig->get_transform()->get_position().x > 0.05f, c.sideways) << c.withWaypoint;
        int frames = 0;
        while (controller->get_Mode() == CameraController::kModeTransition && frames < 3000)
        {
            Frame();
            ++frames;
        }
        EXPECT_EQ(controller->get_Mode(), CameraController::kModeFree) << c.withWaypoint;
        EXPECT_LT(Vector3::Distance(rig->get_transform()->get_position(), Vector3{0, 0, 5}), 0.06f);
    }
}

TEST_F(CameraControllerTest, TheMainCameraFollowsTheTargetsViewSettings)
{
    qv::Ref<Camera> main = Camera::get_main();
    const float near0 = rig->GetComponent<Camera>()->get_nearClipPlane();
    main->set_nearClipPlane(near0 + 1);
    main->set_fieldOfView(60);
    face->set_fieldOfView(40);
    face->set_nearClipPlane(near0 + 3);
    // A fifth of the distance is covered in the frame: the field of view goes from 60 toward 40
    // and lands on 56, and the near plane goes from 1 above near0 to 0.8 above it.
    s_DeltaTime = 1.0f; // factor dt x moveRate = 0.2
    Frame();
    EXPECT_NEAR(main->get_fieldOfView(), 56.0f, 1e-3f);
    EXPECT_NEAR(main->get_nearClipPlane(), near0 + 0.8f, 1e-4f) << "toward the rig's own planes";
    // The goal is now near0 + 3, so the next frame covers a fifth of the remaining 2.2 and adds
    // 0.44.
    face->GetComponent<CameraLimitsPitch>()->useTargetClipPlanes = true;
    Frame();
    EXPECT_NEAR(main->get_nearClipPlane(), near0 + 0.8f + (3 - 0.8f) * 0.2f, 1e-4f) << "toward the target's";
}

TEST_F(CameraControllerTest, TheShakeIsUndoneBeforeEachFrame)
{
    controller->shakeAmplitude = 10;
    controller->shakeFrequency = 3;
    controller->SetShaking(true);
    const Vector3 rest = rig->get_transform()->get_position();
    // Every frame is measured against the same rest position. If a shake were left in place, the
    // next would be added to it and the sum could pass 0.3 within the five frames.
    for (int i = 0; i < 5; ++i)
    {
        Frame();
        const Vector3 d = rig->get_transform()->get_position() - rest;
        EXPECT_GE(d.x, -1e-4f);
        EXPECT_LE(d.x, 0.3f + 1e-4f);
        EXPECT_GE(d.y, -1e-4f);
        EXPECT_LE(d.y, 0.3f + 1e-4f);
        EXPECT_NEAR(d.z, 0.0f, 1e-3f) << "only in the world's x and y";
    }
    // The bounds in the loop would also hold for a camera that never moved. This shows that there
    // was a shake.
    EXPECT_GT(Vector3::Distance(rig->get_transform()->get_position(), rest), 1e-3f);
}

TEST_F(CameraControllerTest, ATargetWithoutLimitsChangesNothingAndCallsBackAtOnce)
{
    GameTest::FailedAsserts failed;
    qv::Ref<GameObject> bare = Make("Bare Camera");
    qv::Ref<Camera> noLimits = Add<Camera>(bare);
    LogLines().clear();
    int done = 0;
    auto callback = qv::MakeDelegateFromLambda<CameraController::FocusDoneHandler>([&] { ++done; });
    // Two rounds of two calls, one with a camera that has no limits and one with no camera, give
    // the four callbacks and four asserts. Calling back even on refusal keeps a caller that waits
    // for arrival from waiting forever.
    for (bool instant : {false, true})
    {
        controller->SetTarget(noLimits, instant, callback);
        controller->Focus(nullptr, false, callback);
    }
    EXPECT_EQ(done, 4);
    EXPECT_EQ(failed.size(), 4u);
    EXPECT_EQ(controller->get_TargetCamera(), face);
    EXPECT_EQ(controller->get_Mode(), CameraController::kModeFree);
    // Must stop the test when the log is empty, since the first line is read next. That line comes
    // from the first SetTarget, and rfind with position 0 tests whether it starts with the warning
    // level.
    ASSERT_FALSE(LogLines().empty());
    EXPECT_EQ(LogLines()[0].rfind("2 ", 0), 0u) << "a warning: " << LogLines()[0];
    EXPECT_NE(LogLines()[0].find("CameraLimits"), std::string::npos);
    EXPECT_NE(LogLines()[0].find("Rig"), std::string::npos) << "names the object";
    controller->FocusInstant(noLimits);
    EXPECT_EQ(controller->get_TargetCamera(), face) << "no callback given, nothing waits";
}

TEST_F(CameraControllerTest, PausedAndTimelessFramesLeaveTheCameraAlone)
{
    qv::Ref<Camera> other = MakeTarget<CameraLimitsFixed>("Other", Vector3{4, 0, -5}, Quaternion::get_identity());
    controller->Focus(other, false, nullptr);
    // Pausing sets the time scale; this world has no time manager to hold it.
    static float s_Scale = 1.0f;
    GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Time_set_timeScale)> scale{
        TarvoEngine::icall::Time_set_timeScale, +[](float v) { s_Scale = v; }};
    qv::Ref<Game::PauseManager> pause = Add<Game::PauseManager>(Make("Pause"));
    ASSERT_EQ(Game::PauseManager::get_Instance(), pause);
    pause->SetPaused(true, true);
    EXPECT_EQ(s_Scale, 0.0f);
    // The frame step is left as it was, so it is the pause and not a step of zero that holds the
    // transition at 0. The second half turns this round: no pause, but a step of zero.
    Frame(3);
    EXPECT_EQ(controller->get_TransitionTime(), 0.0f);
    EXPECT_EQ(rig->get_transform()->get_position(), (Vector3{0, 0, -5}));
    pause->SetPaused(false, true);
    s_DeltaTime = 0;
    Frame(3);
    EXPECT_EQ(controller->get_TransitionTime(), 0.0f);
    s_DeltaTime = 0.1f;
    Frame();
    EXPECT_NEAR(controller->get_TransitionTime(), 0.1f, 1e-6f);
    EXPECT_GT(rig->get_transform()->get_position().x, 0.0f);
    // The instance is reached through a static accessor, so the manager is destroyed here and the
    // accessor checked to be empty again.
    TarvoEngine::Object::DestroyImmediate(pause->get_gameObject());
    EXPECT_FALSE(Game::PauseManager::get_Instance());
}

TEST_F(CameraControllerTest, RollSurvivesOnlyInCutsceneMode)
{
    const Quaternion rolled = Quaternion::Euler(0, 0, 30);
    rig->get_transform()->set_rotation(rolled);
    Frame();
    // The y of the right vector measures roll: 30 degrees would give sin 30 = 0.5, and 0 means a
    // level camera. The same measure is used for the cutscene below.
    EXPECT_NEAR((rig->get_transform()->get_rotation() * Vector3::get_right()).y, 0.0f, 1e-4f) << "free";

    GameTest::FailedAsserts failed;
    controller->SnapToCutsceneCamera();
    EXPECT_EQ(failed.size(), 1u) << "not in a cutscene";
    qv::Ref<Game::Cutscene> cutscene = Add<Game::Cutscene>(Make("Cutscene"));
    qv::Ref<GameObject> shot = Make("Shot");
    shot->get_transform()->set_position(Vector3{1, 2, 3});
    shot->get_transform()->set_rotation(rolled);
    qv::Ref<Camera> shotCamera = Add<Camera>(shot);
    shotCamera->set_fieldOfView(30);
    // The first flag attaches the rig to the shot without a blend. The second asks for depth of
    // field, and the last number is the rate of the exit blend.
    controller->StartCutscene(cutscene, shotCamera, face, nullptr, true, false, 2, 2, 2);
    EXPECT_TRUE(controller->IsInCutscene());
    cutscene->playing = true;
    Frame();
    EXPECT_EQ(rig->get_transform()->get_position(), (Vector3{1, 2, 3})) << "attached";
    EXPECT_NEAR((rig->get_transform()->get_rotation() * Vector3::get_right()).y, 0.5f, 1e-4f) << "the roll stays";
    EXPECT_FLOAT_EQ(rig->GetComponent<Camera>()->get_fieldOfView(), 30);
    // The rig is moved away and no frame is run, so only the snap itself can bring it back to the
    // shot. The assert count stays at 1 because the call is allowed now.
    rig->get_transform()->set_position(Vector3{0, 0, 0});
    controller->SnapToCutsceneCamera();
    EXPECT_EQ(rig->get_transform()->get_position(), (Vector3{1, 2, 3}));
    EXPECT_FLOAT_EQ(Camera::get_main()->get_fieldOfView(), 30);
    EXPECT_EQ(failed.size(), 1u);
}

TEST_F(CameraControllerTest, AfterTheCutsceneItBlendsOutOrHandsOverAtOnceWithExitRateZero)
{
    qv::Ref<Game::Cutscene> cutscene = Add<Game::Cutscene>(Make("Cutscene"));
    qv::Ref<GameObject> shot = Make("Shot");
    shot->get_transform()->set_position(Vector3{6, 0, -5});
    qv::Ref<Camera> shotCamera = Add<Camera>(shot);
    qv::Ref<Camera> end = MakeTarget<CameraLimitsFixed>("End", Vector3{0, 1, -5}, Quaternion::get_identity());
    int done = 0;
    auto callback = qv::MakeDelegateFromLambda<CameraController::CutsceneDoneHandler>([&] { ++done; });

    // Blending in while playing: partway toward the shot, more each frame.
    controller->StartCutscene(cutscene, shotCamera, end, callback, false, false, 2, 2, 0.5f);
    cutscene->playing = true;
    Frame();
    EXPECT_EQ(rig->get_transform()->get_position(), (Vector3{0, 0, -5})) << "the blend starts from rate 0";
    Frame();
    const float x1 = rig->get_transform()->get_position().x;
    Frame();
    EXPECT_GT(x1, 0.0f);
    EXPECT_GT(rig->get_transform()->get_position().x, x1);
    EXPECT_LT(rig->get_transform()->get_position().x, 6.0f);
    // Ended: blends out toward the end camera, then hands over there.
    cutscene->playing = false;
    // The end of playing does not leave cutscene mode by itself: with an exit rate of 0.5 the
    // controller stays in it until the blend has reached the end camera.
    Frame();
    EXPECT_TRUE(controller->IsInCutscene());
    int frames = 0;
    while (controller->IsInCutscene() && frames < 500)
    {
        Frame();
        ++frames;
    }
    EXPECT_FALSE(controller->IsInCutscene());
    EXPECT_GT(frames, 1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(controller->get_TargetCamera(), end);
    EXPECT_TRUE(qv::Is<CameraLimitsFixed>(controller->get_Limits()));

    // Exit rate 0: the hand-over comes at once, from wherever the camera is; no callback warns.
    rig->get_transform()->set_position(Vector3{9, 9, 9});
    controller->StartCutscene(cutscene, shotCamera, face, nullptr, false, false, 2, 2, 0);
    // Cleared after the start, so the one line expected below is the warning from the hand-over.
    LogLines().clear();
    Frame();
    EXPECT_FALSE(controller->IsInCutscene());
    EXPECT_EQ(controller->get_TargetCamera(), face);
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0].rfind("2 ", 0), 0u);
    EXPECT_NE(LogLines()[0].find("Rig"), std::string::npos) << "names the object";
    EXPECT_EQ(done, 1) << "the earlier callback is not called again";
}

TEST_F(CameraControllerTest, TheDepthOfFieldEffectFollowsTheLimitsAndTheCutscene)
{
    qv::Ref<Game::DepthBlurEffect> blur = rig->AddComponent<Game::DepthBlurEffect>();
    qv::Ref<Camera> plain = MakeTarget<CameraLimitsFixed>("No Blur", Vector3{0, 0, -5}, Quaternion::get_identity());
    plain->GetComponent<CameraLimitsFixed>()->depthOfField = false;
    // The effect was added after SetUp had activated the controller, which does not know it yet.
    // Activating again makes it search.
    controller->SetActive(true); // looks the effect up
    EXPECT_TRUE(blur->get_IsActive());
    Frame();
    EXPECT_FLOAT_EQ(blur->valueATarget, 5.0f) << "focus at the pivot distance";
    EXPECT_FLOAT_EQ(blur->valueBTarget, 1.0f);
    controller->FocusInstant(plain);
    EXPECT_FALSE(blur->wanted) << "faded out where the limits want none";
    // A cutscene may be null. The mode is entered all the same and lasts until the next frame,
    // which treats it as ended. The face limits want the effect too, so it stays wanted after the
    // hand-over.
    controller->StartCutscene(nullptr, nullptr, face, nullptr, false, true, 2, 2, 0);
    EXPECT_TRUE(blur->wanted) << "the cutscene asked for it";
    Frame(); // no cutscene: the hand-over at once
    EXPECT_FALSE(controller->IsInCutscene());
    EXPECT_TRUE(blur->wanted);
    controller->SetActive(false);
    EXPECT_FALSE(blur->wanted);
    // The profile and the owner each have a say in whether the effect is enabled, so activating it
    // afterwards does not override the profile's refusal.
    blur->SetAllowedByProfile(false);
    EXPECT_FALSE(blur->get_enabled());
    blur->SetActive(true);
    EXPECT_FALSE(blur->get_enabled()) << "every owner must allow it";
}
} // namespace CameraControllerTests
