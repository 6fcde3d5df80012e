// The small effects: the effect switch's sets (the object's own Animation never played, the
// restored materials), the widget pulse's triangle wave, the afterimage's fade and zero durations,
// the drag tilt's 12 degree limit and a paused frame, the trembling gauge's settling, return to rest,
// glow, saved state and records or indexes outside their ranges, and the camera follower.
#include "Game/Objects/MenuBehaviours.h"
#include "Game/Objects/SceneEffects.h"
#include "Game/Objects/SmallEffects.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/MaterialTestSupport.h"
#include "Tests/Game/UI/WidgetTestSupport.h"

#include <cmath>

namespace GameTest::SmallEffectsSuite
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;
namespace L = Game::GraphRuntimeLiterals;

// The tests call Start, Awake and Update by hand, so one Update stands for one frame of
// s_DeltaTime seconds and ten of them make a second.
class SmallEffectsTest : public MaterialFixture
{
  protected:
    void SetUp() override
    {
        // The clock is set after the base set-up, so a test starts at time 0 with frames of 0.1 s
        // whatever the base leaves there.
        MaterialFixture::SetUp();
        s_DeltaTime = 0.1f;
        s_Time = 0.0f;
    }
    void TearDown() override
    {
        // The clips are held by raw pointer and outlive the base teardown. A test must not destroy
        // one itself, or the loop below would destroy it a second time.
        MaterialFixture::TearDown();
        for (::AnimationClip* clip : legacyClips)
            DestroySingleObject(clip);
    }
    qv::Ref<TarvoEngine::Animation> AnimationWith(const qv::Ref<TarvoEngine::GameObject>& go, const char* clip)
    {
        qv::Ref<TarvoEngine::Animation> animation = go->AddComponent<TarvoEngine::Animation>();
        legacyClips.push_back(MakeLegacyClip(clip, 1.0f));
        // The clip is registered under its name and then fetched by the same name to become the
        // component's current clip, so both calls must use the same text.
        animation->AddClip(qv::AsObject<TarvoEngine::AnimationClip>(GetOrCreateScriptingWrapper(legacyClips.back())),
                           Text(clip));
        animation->set_clip(animation->GetClip(Text(clip)));
        return animation;
    }
    size_t Warnings() const
    {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test:
        // "2 RippleSurface: ..." counts as a warning, "12 ..." does not.
        return size_t(std::count_if(LogLines().begin(), LogLines().end(),
                                    [](const std::string& l) { return l.rfind("2 ", 0) == 0; }));
    }
    // The angle between two rotations in degrees. It has no sign, so callers test how far
    // something turned and not which way.
    static float Degrees(Quaternion a, Quaternion b) { return Quaternion::Angle(a, b); }
    std::vector<::AnimationClip*> legacyClips;
};

TEST_F(SmallEffectsTest, SwitchingASetNeverPlaysTheObjectsOwnAnimationAndSwitchingBOffRestoresMaterials)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Lantern");
    qv::Ref<TarvoEngine::Animation> own = AnimationWith(go, "Own");
    qv::Ref<TarvoEngine::GameObject> other = Make("Moth");
    qv::Ref<TarvoEngine::Animation> flutter = AnimationWith(other, "Flutter");
    qv::Ref<TarvoEngine::GameObject> lamp = Make("Lamp");
    qv::Ref<Game::SpringSwing> swing = lamp->AddComponent<Game::SpringSwing>();
    // Disabled first, so that finding it enabled after SwitchOnA shows that the switch did it.
    swing->set_enabled(false);
    qv::Ref<Game::EffectSwitch> fx = go->AddComponent<Game::EffectSwitch>();
    // The object's own Animation goes in ahead of the other one, so the switch has to pass over it
    // and carry on with the rest of the list.
    fx->AnimationsA->Add(own);
    fx->AnimationsA->Add(flutter);
    fx->BehavioursA->Add(swing);
    fx->SwitchOnA();
    EXPECT_FALSE(own->get_isPlaying()) << "its own Animation is left alone";
    EXPECT_TRUE(flutter->get_isPlaying());
    EXPECT_TRUE(swing->get_enabled());
    fx->SwitchOffA();
    EXPECT_FALSE(flutter->get_isPlaying());
    EXPECT_FALSE(swing->get_enabled());

    qv::Ref<TarvoEngine::Renderer> renderer = RendererOn(Make("Shade"), 1);
    fx->RestoreRenderer = renderer;
    fx->RestoreMaterials = qv::Array<qv::Ref<TarvoEngine::Material>>::New(1);
    fx->RestoreMaterials->Data()[0] = NewMaterial();
    fx->SwitchOnB();
    fx->SwitchOffB();
    // Compared by address: the renderer must hold the very material from RestoreMaterials, not an
    // equal copy.
    EXPECT_EQ(renderer->get_sharedMaterials()->Data()[0].get(), fx->RestoreMaterials->Data()[0].get());
}

TEST_F(SmallEffectsTest, ThePulseRisesFromZeroToTheBaseAlphaInFourTenthsOfASecondAndBack)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Hint Arrow");
    qv::Ref<QuadWidget> widget = go->AddComponent<QuadWidget>();
    qv::Ref<Game::WidgetPulse> pulse = go->AddComponent<Game::WidgetPulse>();
    pulse->BaseAlpha = 0.8f;
    pulse->Awake();
    ASSERT_EQ(pulse->Widgets->Length(), 1);
    struct Sample
    {
        float time, alpha;
    };
    // The wave has a period of 0.8 s. At 0.6 s it is halfway down, 0.8 x (0.8 - 0.6) / 0.4 = 0.4,
    // and 1.0 s lies 0.2 s into the second period, so it gives the same value as 0.2 s. Only
    // s_Time changes between samples, so the alpha has to follow the absolute time and not a sum
    // of frame times.
    for (const Sample& s : {Sample{0.0f, 0.0f}, Sample{0.2f, 0.4f}, Sample{0.4f, 0.8f}, Sample{0.6f, 0.4f},
                            Sample{0.8f, 0.0f}, Sample{1.0f, 0.4f}})
    {
        s_Time = s.time;
        pulse->Update();
        EXPECT_NEAR(widget->get_Alpha(), s.alpha, 1e-3f) << "at " << s.time;
    }
    // The last sample left the alpha at 0.4, so reading 0.8 here shows that the reset wrote it.
    pulse->ResetAlpha();
    EXPECT_FLOAT_EQ(widget->get_Alpha(), 0.8f);
    pulse->SetEnabled(false);
    EXPECT_FALSE(pulse->get_enabled());
}

TEST_F(SmallEffectsTest, TheAfterimageFadesOverItsDurationsAndANonPositiveDurationCountsAsPassed)
{
    qv::Ref<Game::AfterimageEffect> fx = Make("Camera FX")->AddComponent<Game::AfterimageEffect>();
    fx->set_enabled(false);
    // Infinity stands for "not triggered": any finite duration counts as passed, so an idle effect
    // needs no separate flag for its amounts.
    EXPECT_TRUE(std::isinf(fx->get_Elapsed()));
    fx->Trigger();
    EXPECT_TRUE(fx->get_enabled());
    EXPECT_TRUE(fx->get_CaptureNext());
    EXPECT_FLOAT_EQ(fx->get_AmountA(), 0.5f);
    fx->Update();
    EXPECT_FLOAT_EQ(fx->get_AmountA(), 0.0f) << "0.1 s is past 0.05";
    // The slow amount also starts at 0.5 and falls in a straight line over 1 s: 0.5 x (1 - 0.1) =
    // 0.45.
    EXPECT_NEAR(fx->get_AmountB(), 0.45f, 1e-5f);
    for (int i = 0; i < 8; ++i)
        fx->Update();
    EXPECT_TRUE(fx->get_enabled()) << "0.9 s is not yet past 1.0";
    // Two updates before the next check: ten additions of 0.1f land so close to 1.0 that rounding
    // would decide whether the duration has passed, while 1.1 s is clearly beyond it.
    fx->Update();
    fx->Update();
    EXPECT_FALSE(fx->get_enabled()) << "1.1 s";
    EXPECT_TRUE(std::isinf(fx->get_Elapsed()));
    // A second trigger restarts the fade.
    fx->Trigger();
    fx->Trigger();
    EXPECT_EQ(fx->get_Elapsed(), 0.0f);

    // Elapsed is 0 here, so a plain elapsed / duration would be 0 / 0 for the first amount, and a
    // NaN would reach the blend.
    fx->DurationA = 0.0f;
    fx->DurationB = -1.0f;
    EXPECT_EQ(fx->get_AmountA(), 0.0f);
    EXPECT_EQ(fx->get_AmountB(), 0.0f);
    // With no frame time Elapsed stays at 0. The effect must still end, so a zero duration has to
    // count as over at 0 s and not only after it.
    s_DeltaTime = 0.0f;
    fx->Update();
    EXPECT_FALSE(fx->get_enabled()) << "both durations are over at once";
}

TEST_F(SmallEffectsTest, TheDragTiltNeverTurnsMoreThanTwelveDegreesAndAPausedFrameStaysFinite)
{
    qv::Ref<TarvoEngine::GameObject> board = Make("Menu Board");
    board->get_transform()->set_position(Vector3{0.0f, 0.0f, 3.0f});
    qv::Ref<TarvoEngine::GameObject> handle = Make("Tilt");
    handle->get_transform()->set_parent(board->get_transform());
    qv::Ref<Game::DragTilt> tilt = handle->AddComponent<Game::DragTilt>();
    tilt->Start();
    // Taken after Start and never renewed. The three drags follow each other without a reset, so
    // the limit holds for the total turn from this pose and not for one drag.
    const Quaternion start = board->get_transform()->get_rotation();
    ASSERT_FALSE(tilt->get_Pivot().IsNull());
    for (TarvoEngine::Vector2 drag :
         {TarvoEngine::Vector2{0.3f, 0.0f}, TarvoEngine::Vector2{0.0f, -0.4f}, TarvoEngine::Vector2{0.5f, 0.5f}})
    {
        tilt->OnDrag(drag);
        // Forty frames are 4 s per drag. The angle is checked in each of them, so an overshoot
        // that later swings back is caught too.
        for (int i = 0; i < 40; ++i)
        {
            tilt->Update();
            EXPECT_LE(Degrees(start, board->get_transform()->get_rotation()), 12.0f + 0.05f) << i;
        }
    }
    tilt->OnDrag(TarvoEngine::Vector2{1.0f, 1.0f});
    // A speed found by dividing by the frame time would become infinite or NaN here, and a NaN
    // would stay in the board's rotation for all later frames.
    s_DeltaTime = 0.0f;
    tilt->Update();
    const Quaternion q = board->get_transform()->get_rotation();
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.w) && std::isfinite(tilt->YawSpeed));
    tilt->Stop();
    EXPECT_EQ(tilt->YawSpeed, 0.0f);
    TarvoEngine::Object::DestroyImmediate(tilt->get_Pivot()->get_gameObject());
}

TEST_F(SmallEffectsTest, TheGaugeSettlesNearItsAngleReturnsToRestAndOnlyThenDisablesItself)
{
    qv::Ref<TarvoEngine::GameObject> needle = Make("Needle");
    qv::Ref<TarvoEngine::Renderer> glow = RendererOn(Make("Dial"), 2);
    qv::Ref<Game::TremblingGauge> gauge = needle->AddComponent<Game::TremblingGauge>();
    gauge->GlowRenderer = glow;
    gauge->GlowMaterialIndex = 1;
    gauge->Start();
    EXPECT_FALSE(gauge->get_enabled());
    gauge->SetTarget(0.5f);
    EXPECT_TRUE(gauge->get_enabled());
    for (int i = 0; i < 50; ++i)
        gauge->Update();
    const float angle = Degrees(Quaternion::get_identity(), needle->get_transform()->get_localRotation());
    // 0.5 x 35 = 17.5 degrees, and 10 % of that is 1.75, so a tolerance of 1.8 just covers the
    // trembling.
    EXPECT_NEAR(angle, 17.5f, 1.8f) << "35 degrees a unit, trembling by 10 %";
    const float g = glow->get_materials()->Data()[1]->GetFloat(L::GaugeGlowProperty());
    EXPECT_NEAR(g, 0.5f, 0.05f + 1e-5f) << "the trembling target";

    // A target of 0 does not switch the gauge off at once. It has to keep updating until the
    // needle is back, or the needle would freeze at an angle.
    gauge->SetTarget(0.0f);
    EXPECT_TRUE(gauge->get_enabled());
    gauge->Update();
    EXPECT_TRUE(gauge->get_enabled()) << "the needle is still on its way back";
    EXPECT_GT(gauge->get_Current(), 0.01f);
    // The loop ends as soon as the gauge disables itself, so it is not updated while disabled. Ten
    // frames give it 1 s to reach rest, and it must then sit at exactly 0.
    for (int i = 0; i < 10 && gauge->get_enabled(); ++i)
        gauge->Update();
    EXPECT_FALSE(gauge->get_enabled());
    EXPECT_EQ(gauge->get_Current(), 0.0f);
    EXPECT_NEAR(Degrees(Quaternion::get_identity(), needle->get_transform()->get_localRotation()), 0.0f, 1e-3f);
}

TEST_F(SmallEffectsTest, AGlowIndexPastTheMaterialsIsWarnedOnceAndASavedNaNTargetLoadsAsZero)
{
    qv::Ref<Game::TremblingGauge> gauge = Make("Broken Needle")->AddComponent<Game::TremblingGauge>();
    qv::Ref<TarvoEngine::Renderer> glow = RendererOn(Make("Broken Dial"), 1);
    gauge->GlowRenderer = glow;
    gauge->GlowMaterialIndex = 3;
    LogLines().clear();
    gauge->Start();
    EXPECT_EQ(Warnings(), 1u);
    gauge->SetTarget(0.5f);
    for (int i = 0; i < 5; ++i)
        gauge->Update();
    EXPECT_EQ(Warnings(), 1u) << "said once, at Start";
    // The property may be missing or 0. HasProperty comes first, so the value is read only where
    // the property exists.
    EXPECT_FALSE(glow->get_materials()->Data()[0]->HasProperty(L::GaugeGlowProperty()) &&
                 glow->get_materials()->Data()[0]->GetFloat(L::GaugeGlowProperty()) != 0.0f);

    qv::Ref<Game::SavedState> saved = gauge->CreateState();
    gauge->SaveState(saved);
    auto state = qv::As<Game::TremblingGaugeState>(saved);
    EXPECT_TRUE(state->Enabled);
    EXPECT_FLOAT_EQ(state->Target, 0.5f);
    // state and saved refer to the same record, so LoadState below sees this NaN. Comparisons with
    // NaN are false, so an ordinary range clamp could let it through into the needle's rotation.
    state->Target = std::nanf("");
    LogLines().clear();
    gauge->LoadState(saved, 0);
    EXPECT_EQ(Warnings(), 1u);
    EXPECT_EQ(gauge->get_Target(), 0.0f);
    EXPECT_EQ(gauge->get_Current(), 0.0f);
    const Quaternion q = gauge->get_transform()->get_localRotation();
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.w));
}

TEST_F(SmallEffectsTest, TheFollowerFacesTheMainCamera)
{
    qv::Ref<TarvoEngine::GameObject> sign = Make("Sign");
    sign->get_transform()->set_position(Vector3{3.0f, 0.0f, 0.0f});
    sign->AddComponent<Game::LookAtCamera>()->LateUpdate();
    const Vector3 toCamera =
        (TarvoEngine::Camera::get_main()->get_transform()->get_position() - sign->get_transform()->get_position())
            .get_normalized();
    // A dot product above 0.9999 allows less than one degree of error. The sign matters as well:
    // the forward axis points at the camera, not away from it.
    EXPECT_GT(Vector3::Dot(sign->get_transform()->get_forward(), toCamera), 0.9999f);
}
} // namespace GameTest::SmallEffectsSuite
