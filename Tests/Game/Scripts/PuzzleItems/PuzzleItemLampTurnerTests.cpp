// The aimed lamp and the laser mirror: the shared swipe motion (gain, cap, exact limits), the lamp's
// aim hold with the eyepiece and its hum layers, its return home, the mirror's reflected beam against
// the target layer, its view entered and left through the fader with one input block, its sight
// overlay, and the clamped indices.
#include "Game/Camera/Goggles.h"
#include "Game/Core/GameController.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemLaserMirror.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Event.h"
#include "Managed/TarvoEngine/GUI.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Settings/TagManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace GameTest
{
namespace LampTurnerTests
{
using Game::PuzzleItemLampTurner;
using Game::PuzzleItemLaserMirror;
using TarvoEngine::Quaternion;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

constexpr float kFrame = 0.1f;
constexpr int32_t kTargetLayer = 21;

class AimedItemTest : public RotateFixture
{
  protected:
    void SetUp() override
    {
        RotateFixture::SetUp();
        GetTagManager().RegisterLayer(kTargetLayer, Game::Names::kLaserTargetLayer);
        s_DeltaTime = kFrame;
    }
    void TearDown() override
    {
        Game::GameController::S().s_Instance = nullptr;
        RotateFixture::TearDown();
        GetTagManager().RegisterLayer(kTargetLayer, "");
    }
    qv::Ref<TarvoEngine::Transform> Point(const char* name, Vector3 at)
    {
        qv::Ref<TarvoEngine::Transform> t = Make(name)->get_transform();
        t->set_position(at);
        return t;
    }
    // A lamp at the origin aiming its pointer along +z, turning about y only; targets ahead and aside.
    qv::Ref<PuzzleItemLampTurner> Lamp(const std::function<void(PuzzleItemLampTurner&)>& configure = nullptr)
    {
        qv::Ref<PuzzleItemLampTurner> lamp = Item<PuzzleItemLampTurner>("Lamp");
        qv::Ref<TarvoEngine::GameObject> pointer = Make("Pointer");
        pointer->get_transform()->set_parent(lamp->get_transform());
        Add<Game::LampPointer>(pointer);
        lamp->targets = Game::LampTargets::New(2);
        lamp->targets->Data()[0] = Point("Ahead", Vector3{0, 0, 10});
        lamp->targets->Data()[1] = Point("Aside", Vector3{10, 0, 0});
        lamp->damping = 0.0f;
        lamp->humSoundA = Clip("hum a", 1.0f);
        lamp->humSoundB = Clip("hum b", 1.0f);
        lamp->humSoundC = Clip("hum c", 1.0f);
        if (configure)
            configure(*lamp);
        return Begin(lamp);
    }
    static void Frames(const qv::Ref<PuzzleItemLampTurner>& lamp, int n)
    {
        for (int i = 0; i < n; ++i)
            lamp->Update();
    }
};

TEST_F(AimedItemTest, ASwipeGivesFourDegreesPerSecondAPixelCappedAndStopsExactlyAtTheLimits)
{
    qv::Ref<PuzzleItemLampTurner> lamp = Lamp([](PuzzleItemLampTurner& l) { l.lockSecond = false; });
    qv::Ref<Game::TouchInfo> touch = qv::New<Game::TouchInfo>();
    touch->previousPixelPosition = Vector2{100, 100};
    touch->pixelPosition = Vector2{110, 100};
    lamp->OnTouchUpdate(touch);
    EXPECT_EQ(lamp->get_Velocity(), (Vector2{40, 0})) << "10 px in a frame";
    lamp->set_Velocity(Vector2{300, 400});
    lamp->UpdateMovement(kFrame);
    EXPECT_NEAR(lamp->get_Velocity().get_magnitude(), 200.0f, 1e-3f) << "capped";
    EXPECT_NEAR(lamp->get_Angles().x, -12.0f, 1e-4f);
    EXPECT_NEAR(lamp->get_Angles().y, 0.0f, 1e-6f) << "no pivot: the second turn is skipped";
    for (float push : {-200.0f, 200.0f})
    {
        lamp->set_Velocity(Vector2{push, 0});
        for (int i = 0; i < 40; ++i)
            lamp->UpdateMovement(kFrame);
        const float limit = push < 0.0f ? 45.0f : -45.0f;
        EXPECT_EQ(lamp->get_Angles().x, limit) << "stops exactly";
        EXPECT_NEAR(lamp->get_transform()->get_localRotation().get_eulerAngles().y, push < 0.0f ? 45.0f : 315.0f,
                    1e-3f);
        EXPECT_EQ(lamp->get_Velocity().x, push) << "the velocity keeps pushing";
    }
}

TEST_F(AimedItemTest, TheAimMustHoldForAFreshHalfSecondAndNeverCountsWithTheEyepieceOff)
{
    qv::Ref<PuzzleItemLampTurner> lamp = Lamp();
    Frames(lamp, 4);
    EXPECT_NEAR(lamp->get_AimTimer(), 0.4f, 1e-5f);
    lamp->SetCurrentTarget(1);
    Frames(lamp, 1);
    EXPECT_EQ(lamp->get_AimTimer(), 0.0f) << "off target";
    lamp->SetCurrentTarget(0);
    Frames(lamp, 4);
    EXPECT_FALSE(lamp->get_IsSolved()) << "0.4 s again is not enough";
    Frames(lamp, 2);
    EXPECT_TRUE(lamp->get_IsSolved());

    qv::Ref<Game::Goggles> goggles = Add<Game::Goggles>(Make("Goggles"));
    Game::Goggles::S().s_Instance = goggles;
    qv::Ref<PuzzleItemLampTurner> dark = Lamp();
    dark->SetPowered(true);
    Frames(dark, 20);
    EXPECT_FALSE(dark->get_IsSolved()) << "the eyepiece is off";
    for (int mode = 0; mode < 3; ++mode)
        EXPECT_EQ(dark->HumSource(mode)->get_volume(), 0.0f) << "the hum fades from silence to silence";
    goggles->SetOn(true);
    Frames(dark, 1);
    EXPECT_NEAR(dark->HumSource(0)->get_volume(), kFrame, 1e-5f) << "mode 0 fades in at humFadeSpeed";
    EXPECT_EQ(dark->HumSource(1)->get_volume(), 0.0f);
    goggles->SetOn(false);
    Frames(dark, 1);
    EXPECT_NEAR(dark->HumSource(0)->get_volume(), kFrame * (1.0f - kFrame), 1e-5f) << "and out again";
    Game::Goggles::S().s_Instance = nullptr;
}

TEST_F(AimedItemTest, WithOnlyTwoHumClipsTheLayersPlayAtFullVolumeWhateverThePower)
{
    qv::Ref<PuzzleItemLampTurner> lamp = Lamp([](PuzzleItemLampTurner& l) { l.humSoundC = nullptr; });
    lamp->SetPowered(false);
    Frames(lamp, 5);
    EXPECT_TRUE(lamp->HumSource(0)->get_isPlaying());
    EXPECT_EQ(lamp->HumSource(0)->get_volume(), 1.0f);
    EXPECT_EQ(lamp->HumSource(1)->get_volume(), 1.0f);
    EXPECT_TRUE(lamp->HumSource(2).IsNull());
}

TEST_F(AimedItemTest, TargetAndHumModeOutsideTheirRangesAreClampedInCallsAndRecords)
{
    qv::Ref<PuzzleItemLampTurner> lamp = Lamp();
    lamp->get_transform()->set_localRotation(Quaternion::Euler(0, 20, 0));
    lamp->SetPowered(true);
    lamp->SetHumMode(2);
    lamp->SetCurrentTarget(1);
    qv::Ref<PuzzleItemLampTurner::State> record = qv::As<PuzzleItemLampTurner::State>(lamp->CreateState());
    ASSERT_FALSE(record.IsNull());
    EXPECT_EQ(qv::FullNameOf(record->GetClass()), "PuzzleItemLampTurner+State");
    lamp->SaveState(record);
    EXPECT_EQ(record->targetIndex, 1);
    EXPECT_EQ(record->humMode, 2);
    EXPECT_TRUE(record->powered);
    lamp->get_transform()->set_localRotation(Quaternion::get_identity());
    lamp->set_Velocity(Vector2{50, 0});
    lamp->LoadState(record, 1);
    EXPECT_NEAR(Quaternion::Angle(lamp->get_transform()->get_localRotation(), Quaternion::Euler(0, 20, 0)), 0.0f,
                1e-2f);
    EXPECT_EQ(lamp->get_Velocity(), (Vector2{0, 0}));
    struct Row
    {
        int32_t target, mode, expectedTarget, expectedMode;
        size_t asserts;
    };
    for (const Row& row : {Row{1, 1, 1, 1, 0}, Row{7, 3, 1, 2, 2}, Row{-1, -4, 0, 0, 2}})
    {
        FailedAsserts asserts;
        record->targetIndex = row.target;
        record->humMode = row.mode;
        lamp->LoadState(record, 1);
        EXPECT_EQ(lamp->get_TargetIndex(), row.expectedTarget);
        EXPECT_EQ(lamp->get_HumMode(), row.expectedMode);
        lamp->SetCurrentTarget(row.target);
        lamp->SetHumMode(row.mode);
        EXPECT_EQ(lamp->get_TargetIndex(), row.expectedTarget);
        EXPECT_EQ(lamp->get_HumMode(), row.expectedMode);
        EXPECT_EQ(asserts.size(), 2 * row.asserts) << row.target << ", " << row.mode;
    }
}

// Degrees between the lamp's local rotation and `home`.
float AwayFrom(const qv::Ref<PuzzleItemLampTurner>& lamp, Quaternion home)
{
    return Quaternion::Angle(lamp->get_transform()->get_localRotation(), home);
}

TEST_F(AimedItemTest, ReturningHomeEasesBackAtItsRateEndsExactlyThereAndNeitherTurnsNorAimsOnTheWay)
{
    qv::Ref<PuzzleItemLampTurner> lamp = Lamp();
    const Quaternion home = lamp->get_transform()->get_localRotation();
    lamp->set_Velocity(Vector2{-200, 0});
    lamp->UpdateMovement(0.2f);
    ASSERT_NEAR(AwayFrom(lamp, home), 40.0f, 1e-3f);
    lamp->ReturnHome();
    EXPECT_TRUE(lamp->get_IsReturning());
    Frames(lamp, 1);
    EXPECT_NEAR(AwayFrom(lamp, home), 36.0f, 1e-2f) << "a tenth of the way at rate 1 in 0.1 s";
    lamp->set_Velocity(Vector2{-200, 0});
    int frames = 1;
    for (; lamp->get_IsReturning() && frames < 200; ++frames)
        Frames(lamp, 1);
    EXPECT_NEAR(frames, 57, 2) << "until less than 0.1 degrees remain (40 x 0.9^57)";
    const Quaternion at = lamp->get_transform()->get_localRotation();
    EXPECT_EQ(std::vector<float>({at.x, at.y, at.z, at.w}), std::vector<float>({home.x, home.y, home.z, home.w}))
        << "exactly home";
    EXPECT_EQ(lamp->get_Angles(), (Vector2{0, 0}));
    EXPECT_EQ(lamp->get_Velocity(), (Vector2{0, 0})) << "the swipe given on the way is dropped";
    EXPECT_EQ(lamp->get_AimTimer(), 0.0f);
    EXPECT_FALSE(lamp->get_IsSolved()) << "over 3 s within 5 degrees of the target, but no aim test on the way";

    lamp->set_Velocity(Vector2{-100, 0});
    Frames(lamp, 1);
    EXPECT_NEAR(lamp->get_Angles().x, 10.0f, 1e-4f) << "turning again once home";
    lamp->SetHome();
    const Quaternion newHome = lamp->get_transform()->get_localRotation();
    lamp->set_Velocity(Vector2{-200, 0});
    Frames(lamp, 1);
    ASSERT_NEAR(AwayFrom(lamp, newHome), 20.0f, 1e-2f);
    lamp->ReturnHomeSlowly();
    Frames(lamp, 1);
    EXPECT_NEAR(AwayFrom(lamp, newHome), 19.8f, 1e-2f) << "slowly: a hundredth of the way to the home SetHome took";
}

TEST_F(AimedItemTest, AReturnRateThatNeverArrivesGoesHomeAtOnceAndALoadEndsTheReturn)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row
    {
        float rate;
        bool slowly;
    };
    for (const Row& row : {Row{0.0f, false}, Row{-1.0f, false}, Row{nan, false}, Row{0.0f, true}, Row{nan, true}})
    {
        SCOPED_TRACE(testing::Message() << row.rate << (row.slowly ? " slowly" : ""));
        qv::Ref<PuzzleItemLampTurner> lamp = Lamp(
            [&](PuzzleItemLampTurner& l)
            {
                l.returnSpeed = row.rate;
                l.slowReturnSpeed = row.rate;
            });
        const Quaternion home = lamp->get_transform()->get_localRotation();
        lamp->set_Velocity(Vector2{-200, 0});
        lamp->UpdateMovement(0.2f);
        if (row.slowly)
            lamp->ReturnHomeSlowly();
        else
            lamp->ReturnHome();
        Frames(lamp, 1);
        const Quaternion at = lamp->get_transform()->get_localRotation();
        EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z) && std::isfinite(at.w));
        EXPECT_NEAR(AwayFrom(lamp, home), 0.0f, 1e-3f);
        EXPECT_FALSE(lamp->get_IsReturning()) << "a lamp left returning never turns or aims again";
    }

    qv::Ref<PuzzleItemLampTurner> lamp = Lamp();
    const Quaternion home = lamp->get_transform()->get_localRotation();
    lamp->set_Velocity(Vector2{-200, 0});
    lamp->UpdateMovement(0.2f);
    lamp->set_Velocity(Vector2{0, 0});
    qv::Ref<PuzzleItemLampTurner::State> record = qv::As<PuzzleItemLampTurner::State>(lamp->CreateState());
    lamp->SaveState(record);
    lamp->ReturnHome();
    Frames(lamp, 3);
    lamp->LoadState(record, 1);
    EXPECT_FALSE(lamp->get_IsReturning());
    Frames(lamp, 3);
    EXPECT_NEAR(AwayFrom(lamp, home), 40.0f, 1e-2f) << "the loaded rotation stays";
}

class LaserMirrorTest : public AimedItemTest
{
  protected:
    void SetUp() override
    {
        AimedItemTest::SetUp();
        qv::Ref<TarvoEngine::GameObject> controllerObject = Make("Game Controller");
        controller = Add<Game::GameController>(controllerObject);
        Game::GameController::S().s_Instance = controller;
        Add<Game::HUD>(Make("HUD"));
        Game::ScreenFader::EnsureInstance();
        fader = Game::ScreenFader::get_Instance();
    }
    // The laser from (-1, 0, 0) meets the mirror at the origin; its normal (-1, 1, 0)/sqrt 2 sends the
    // beam up +y to the target box at (0, 5, 0) on the target layer, past a decoy at (0, 9, 0).
    qv::Ref<PuzzleItemLaserMirror> Mirror(const std::function<void(PuzzleItemLaserMirror&)>& configure = nullptr)
    {
        qv::Ref<PuzzleItemLaserMirror> mirror = Item<PuzzleItemLaserMirror>("Mirror", Vector3{0, 0, 30});
        mirror->mirrorPoint = Point("Mirror point", Vector3{0, 0, 0});
        mirror->laserSource = Point("Laser", Vector3{-1, 0, 0});
        mirror->normalPoint = Point("Normal", Vector3{-1, 1, 0} * (1.0f / std::sqrt(2.0f)));
        mirror->beam = Point("Beam", Vector3{0, 0, 0});
        mirror->beam->set_localScale(Vector3{1, 0.1f, 0.1f});
        qv::Ref<TarvoEngine::GameObject> view = Make("View camera");
        view->get_transform()->set_position(Vector3{0, 0, 0});
        mirror->viewCamera = Add<TarvoEngine::Camera>(view);
        mirror->viewCamera->set_enabled(false);
        mirror->targets = Game::LampTargets::New(2);
        for (int i = 0; i < 2; ++i)
        {
            qv::Ref<TarvoEngine::GameObject> target = Make(i == 0 ? "Target" : "Decoy");
            target->get_transform()->set_position(Vector3{0, i == 0 ? 5.0f : 9.0f, 0});
            target->AddComponent<TarvoEngine::BoxCollider>();
            target->set_layer(kTargetLayer);
            mirror->targets->Data()[i] = target->get_transform();
        }
        if (configure)
            configure(*mirror);
        return Begin(mirror);
    }
    void Fade(int frames = 6)
    {
        for (int i = 0; i < frames; ++i)
            fader->Update();
    }
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::ScreenFader> fader;
};

TEST_F(LaserMirrorTest, TheBeamLeavesAlongTheReflectionAndReachesHalfItsHitDistanceAHitWithTheLaserOffDoesNotCount)
{
    qv::Ref<PuzzleItemLaserMirror> mirror = Mirror();
    mirror->UpdateBeam();
    const Vector3 along = mirror->beam->get_right();
    EXPECT_NEAR(along.x, 0.0f, 1e-5f);
    EXPECT_NEAR(along.y, 1.0f, 1e-5f);
    EXPECT_NEAR(along.z, 0.0f, 1e-5f);
    EXPECT_NEAR(mirror->beam->get_localScale().x, 2.25f, 1e-4f) << "the box face at 4.5";
    EXPECT_NEAR(mirror->beam->get_localScale().y, 0.1f, 1e-6f);
    EXPECT_NEAR(mirror->viewCamera->get_transform()->get_forward().y, 1.0f, 1e-5f) << "the view looks along it";
    EXPECT_FALSE(mirror->get_OnTarget()) << "the laser is off";
    mirror->TurnOnLaser();
    EXPECT_TRUE(mirror->get_OnTarget());
    mirror->SetTarget(1);
    EXPECT_FALSE(mirror->get_OnTarget());
    mirror->UpdateBeam();
    EXPECT_FALSE(mirror->get_OnTarget()) << "the decoy lies behind the first box";
    FailedAsserts asserts;
    mirror->SetTarget(5);
    EXPECT_EQ(mirror->GetTargetIndex(), 1) << "clamped like the lamp's";
    EXPECT_EQ(asserts.size(), 1u);
}

TEST_F(LaserMirrorTest, TheViewHoldsOneBlockAndSolvesOnlyOnLeavingWithTheBeamOnTarget)
{
    qv::Ref<PuzzleItemLaserMirror> mirror = Mirror();
    qv::Ref<TarvoEngine::Camera> main = TarvoEngine::Camera::get_main();
    main->set_cullingMask(0x55);
    qv::Ref<Game::HUD> hud = Game::HUD::get_Instance();
    ASSERT_TRUE(qv::IsLive(hud.get()));
    hud->BackButton = Make("Back");
    hud->BackButton->SetActive(false);
    mirror->OnFaceFocusChanged(false);
    EXPECT_EQ(controller->InputBlockCount(), 0) << "leaving a view never entered does nothing";
    mirror->TurnOnLaser();
    mirror->OnFaceFocusChanged(true);
    EXPECT_EQ(controller->InputBlockCount(), 1);
    Fade();
    EXPECT_TRUE(mirror->get_IsViewing());
    EXPECT_TRUE(mirror->get_enabled());
    EXPECT_EQ(main->get_cullingMask(), 0);
    EXPECT_TRUE(mirror->viewCamera->get_enabled());
    EXPECT_TRUE(mirror->get_OnTarget());
    EXPECT_FALSE(mirror->get_IsSolved()) << "on target but still in the view";
    EXPECT_TRUE(hud->BackButton->get_activeSelf()) << "the back button leads out of the view";
    Fade();
    EXPECT_EQ(controller->InputBlockCount(), 0) << "given back when the fade back completes";
    mirror->OnFaceFocusChanged(false);
    Fade();
    EXPECT_TRUE(mirror->get_IsSolved());
    EXPECT_EQ(main->get_cullingMask(), 0x55) << "restored";
    EXPECT_FALSE(mirror->get_enabled());
    EXPECT_FALSE(mirror->viewCamera->get_enabled());
    EXPECT_FALSE(hud->BackButton->get_activeSelf());
    EXPECT_EQ(controller->InputBlockCount(), 1) << "kept through the disabling view switch";
    Fade();
    EXPECT_EQ(controller->InputBlockCount(), 0);
}

TEST_F(LaserMirrorTest, AReplacingFadeOrDestroyingTheMirrorGivesItsBlockBack)
{
    qv::Ref<PuzzleItemLaserMirror> mirror = Mirror();
    mirror->OnFaceFocusChanged(true);
    mirror->OnFaceFocusChanged(false);
    EXPECT_EQ(controller->InputBlockCount(), 1) << "one block although a second fade replaced the first";
    fader->FadeClear(nullptr, false, 0.1f);
    EXPECT_EQ(controller->InputBlockCount(), 0) << "another fade dropped the mirror's";
    mirror->OnFaceFocusChanged(true);
    ASSERT_EQ(controller->InputBlockCount(), 1);
    TarvoEngine::Object::DestroyImmediate(mirror->get_gameObject());
    EXPECT_EQ(controller->InputBlockCount(), 0) << "destroyed";
}

TEST_F(LaserMirrorTest, MissingPartsAreReportedAtStartAndTheBeamStepIsSkipped)
{
    FailedAsserts asserts;
    qv::Ref<PuzzleItemLaserMirror> mirror = Mirror(
        [](PuzzleItemLaserMirror& m)
        {
            m.mirrorPoint = nullptr;
            m.normalPoint = nullptr;
            m.beam = nullptr;
        });
    ASSERT_EQ(asserts.size(), 2u) << "the beam's points in one report, the beam in another";
    EXPECT_EQ(asserts[0],
              std::string(Game::Names::kMirrorMissing) + "mirrorPoint, normalPoint or laserSource on Mirror");
    mirror->TurnOnLaser();
    mirror->set_enabled(true);
    mirror->Update();
    EXPECT_FALSE(mirror->get_OnTarget());
    EXPECT_EQ(asserts.size(), 2u);
}
// What the beam step remembers between updates (the hit collider's owner, the view's transform, the
// physics' last answer to the same beam) must follow a target or view moved, re-parented, disabled,
// destroyed, replaced or put on another layer in between.
TEST_F(LaserMirrorTest, TheBeamAndViewFollowTargetsAndViewsChangedBetweenUpdates)
{
    qv::Ref<PuzzleItemLaserMirror> mirror = Mirror();
    mirror->TurnOnLaser();
    ASSERT_TRUE(mirror->get_OnTarget());
    qv::Ref<TarvoEngine::Transform> target = mirror->targets->Data()[0];
    qv::Ref<TarvoEngine::Transform> holder = Make("Holder")->get_transform();
    holder->set_position(Vector3{3, 0, 0});
    const struct
    {
        const char* change;
        std::function<void()> apply;
        bool onTarget;
        float half; // the beam's length to the box face met
    } steps[] = {
        {"moved aside",
         [&] {
             target->set_position(Vector3{3, 5, 0});
         },
         false, 4.25f},
        {"moved back",
         [&] {
             target->set_position(Vector3{0, 5, 0});
         },
         true, 2.25f},
        {"re-parented under a moved holder", [&] { target->SetParent(holder, false); }, false, 4.25f},
        {"the holder moved under the beam",
         [&] {
             holder->set_position(Vector3{0, -2, 0});
         },
         true, 1.25f},
        {"collider disabled",
         [&] { target->get_gameObject()->GetComponent<TarvoEngine::BoxCollider>()->set_enabled(false); }, false, 4.25f},
        {"collider enabled",
         [&] { target->get_gameObject()->GetComponent<TarvoEngine::BoxCollider>()->set_enabled(true); }, true, 1.25f},
        {"collider destroyed",
         [&]
         { TarvoEngine::Object::DestroyImmediate(target->get_gameObject()->GetComponent<TarvoEngine::BoxCollider>()); },
         false, 4.25f},
        {"a new collider", [&] { target->get_gameObject()->AddComponent<TarvoEngine::BoxCollider>(); }, true, 1.25f},
        {"the target on another layer", [&] { target->get_gameObject()->set_layer(0); }, false, 4.25f},
        {"the target's layer back", [&] { target->get_gameObject()->set_layer(kTargetLayer); }, true, 1.25f},
        {"the target switched to the box behind", [&] { mirror->SetTarget(1); }, false, 1.25f},
        {"the first box destroyed", [&] { TarvoEngine::Object::DestroyImmediate(target->get_gameObject()); }, true,
         4.25f},
    };
    for (const auto& step : steps)
    {
        step.apply();
        mirror->UpdateBeam();
        EXPECT_EQ(mirror->get_OnTarget(), step.onTarget) << step.change;
        EXPECT_NEAR(mirror->beam->get_localScale().x, step.half, 1e-4f) << step.change;
    }

    qv::Ref<TarvoEngine::Transform> view = mirror->viewCamera->get_transform();
    auto looksUp = [](qv::Ref<TarvoEngine::Transform> t) { return std::fabs(t->get_forward().y - 1.0f) < 1e-5f; };
    view->set_position(Vector3{2, 0, 0});
    view->set_rotation(Quaternion::get_identity());
    mirror->UpdateBeam();
    EXPECT_TRUE(looksUp(view)) << "moved";
    EXPECT_NEAR(view->get_position().x, 2.0f, 1e-6f) << "turned in place";
    view->SetParent(holder, true);
    holder->Rotate(Vector3{0, 0, 1}, 30.0f, TarvoEngine::Space::World);
    mirror->UpdateBeam();
    EXPECT_TRUE(looksUp(view)) << "re-parented, the holder turned";
    mirror->viewCamera->set_enabled(false);
    view->set_rotation(Quaternion::get_identity());
    mirror->UpdateBeam();
    EXPECT_TRUE(looksUp(view)) << "the camera disabled (the view is turned all the same)";
    TarvoEngine::Object::DestroyImmediate(mirror->viewCamera);
    mirror->UpdateBeam();
    qv::Ref<TarvoEngine::GameObject> second = Make("Second view");
    mirror->viewCamera = Add<TarvoEngine::Camera>(second);
    mirror->UpdateBeam();
    EXPECT_TRUE(looksUp(second->get_transform())) << "a new view camera";
}
// The textures the GUI pass drew, with their screen rectangles.
struct DrawnSight
{
    TarvoEngine::Texture* texture;
    TarvoEngine::Rect rect;
};
std::vector<DrawnSight> g_DrawnSights;
void RecordSight(TarvoEngine::Internal_DrawTextureArguments& args)
{
    g_DrawnSights.push_back(DrawnSight{args.texture.get(), args.screenRect});
}
qv::Ref<TarvoEngine::Material> NoSightMaterial()
{
    return nullptr;
}

// The mirror's OnGUI in a repaint pass of display 0 on the fixture's 1000 x 500 screen; the drawn
// textures are recorded, not drawn.
class MirrorSightTest : public LaserMirrorTest
{
  protected:
    void SetUp() override
    {
        LaserMirrorTest::SetUp();
        CreateGUIStates();
        TarvoEngine::Event::Internal_MakeMasterEventCurrent(0);
        GetGUIState(0).onGUIDepth = 1;
        TarvoEngine::Event::get_current()->set_type(TarvoEngine::EventType::Repaint);
        draw.emplace(TarvoEngine::icall::Graphics_Internal_DrawTexture, &RecordSight);
        material.emplace(TarvoEngine::icall::GUI_get_blendMaterial, &NoSightMaterial);
        g_DrawnSights.clear();
    }
    void TearDown() override
    {
        draw.reset();
        material.reset();
        GetGUIState(0).onGUIDepth = 0;
        DestroyGUIStates();
        LaserMirrorTest::TearDown();
        for (::Texture2D* t : textures)
            DestroySingleObject(t);
    }
    qv::Ref<TarvoEngine::Texture2D> Texture(const char* name)
    {
        auto* t = static_cast<::Texture2D*>(
            Object::Produce(::TypeOf<::Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
        textures.push_back(t);
        t->SetName(name);
        t->InitTexture(8, 8, kTexFormatRGBA32, 0, 1, -1, 0);
        return WrapperOf<TarvoEngine::Texture2D>(t);
    }
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Graphics_Internal_DrawTexture)>> draw;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::GUI_get_blendMaterial)>> material;
    std::vector<::Texture2D*> textures;
};

TEST_F(MirrorSightTest, TheSightShowsWithTheLaserOnAndAReferenceSetOnOrOffTargetInACentredSquare)
{
    qv::Ref<TarvoEngine::Texture2D> off = Texture("Off target");
    qv::Ref<TarvoEngine::Texture2D> on = Texture("On target");
    enum Shown
    {
        kNone,
        kOff,
        kOn
    };
    struct Row
    {
        bool laser, reference, onTarget, offTexture;
        Shown shown;
    };
    const Row rows[] = {
        {false, true, false, true, kNone}, {true, false, true, true, kNone},  {true, true, true, true, kOn},
        {true, true, false, true, kOff},   {true, true, false, false, kNone},
    };
    qv::Ref<PuzzleItemLaserMirror> previous;
    // Each row's mirror has target boxes of its own in the same places: the last row's go first.
    auto clear = [&]
    {
        if (previous.IsNull())
            return;
        for (int i = 0; i < previous->targets->Length(); ++i)
            TarvoEngine::Object::DestroyImmediate(previous->targets->Data()[i]->get_gameObject());
    };
    for (const Row& row : rows)
    {
        clear();
        SCOPED_TRACE(testing::Message() << "laser " << row.laser << ", reference " << row.reference << ", on target "
                                        << row.onTarget << ", off texture " << row.offTexture);
        qv::Ref<PuzzleItemLaserMirror> mirror = Mirror(
            [&](PuzzleItemLaserMirror& m)
            {
                m.onTargetOverlay = on;
                m.offTargetOverlay = row.offTexture ? off : nullptr;
                m.overlayReference = row.reference ? qv::Ref<TarvoEngine::Object>(on) : nullptr;
            });
        previous = mirror;
        if (row.laser)
            mirror->TurnOnLaser();
        if (!row.onTarget)
            mirror->SetTarget(1);
        ASSERT_EQ(mirror->get_OnTarget(), row.laser && row.onTarget);
        g_DrawnSights.clear();
        mirror->OnGUI();
        if (row.shown == kNone)
        {
            EXPECT_TRUE(g_DrawnSights.empty());
            continue;
        }
        ASSERT_EQ(g_DrawnSights.size(), 1u);
        EXPECT_EQ(g_DrawnSights[0].texture, row.shown == kOn ? on.get() : off.get());
        const TarvoEngine::Rect r = g_DrawnSights[0].rect;
        EXPECT_EQ(std::vector<float>({r.m_XMin, r.m_YMin, r.m_Width, r.m_Height}),
                  std::vector<float>({200.0f, -50.0f, 600.0f, 600.0f}))
            << "0.6 of the width, centred";
    }
    // A layout pass draws nothing.
    clear();
    qv::Ref<PuzzleItemLaserMirror> mirror = Mirror([&](PuzzleItemLaserMirror& m) { m.overlayReference = on; });
    mirror->onTargetOverlay = on;
    mirror->TurnOnLaser();
    TarvoEngine::Event::get_current()->set_type(TarvoEngine::EventType::Layout);
    g_DrawnSights.clear();
    mirror->OnGUI();
    EXPECT_TRUE(g_DrawnSights.empty());
}
} // namespace LampTurnerTests
} // namespace GameTest
