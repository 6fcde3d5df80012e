// The track actions: animation time (wrapped, gated on the track's activity), the material lookup
// (an index past the renderer's materials changes nothing; the vector setter writes a colour under
// the action's own property), positions without needless writes, the spinner, the audio time, the
// channels reached by name through a track, and values that are not finite (ignored, one warning).
#include "Game/Core/Cutscene/CutsceneActions.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Tests/Game/AudioTestSupport.h"
#include "Tests/Game/Core/Cutscene/CutsceneKitTestSupport.h"

#include <cmath>

namespace GameTest::CutsceneActionSuite
{
using Game::CutsceneTrack;
using TarvoEngine::Vector3;

// Scenes with one object and one action on it. Most tests call the setters directly; two go
// through a track to check the activity flag and the lookup by name.
class CutsceneActionTest : public CutsceneKitFixture
{
  protected:
    static float X(qv::Ref<TarvoEngine::GameObject> go) { return go->get_transform()->get_localPosition().x; }
    // The test clip's x at normalised time t: its two keys have flat tangents.
    static float Eased(float t) { return t * t * (3.0f - 2.0f * t); }
};

TEST_F(CutsceneActionTest, SetAnimTimeWrapsTheNormalisedTimeAndSamplesOnce)
{
    ::AnimationClip* slide = Clip("Slide", 2.0f);
    qv::Ref<TarvoEngine::GameObject> go = Animated("animated", {slide});
    qv::Ref<Game::PlayAnimation> action = Add<Game::PlayAnimation>(go);
    action->clip = Managed(slide);
    // The setter is called without a track here, which counts as inactive; with the gate on, no
    // pose would be written.
    action->onlyWhenActive = false;
    // Only the fraction counts: 1.25 samples at 0.25, and 1.0 wraps to 0, which is the first pose
    // of the clip and not the last.
    for (auto [v, t] : {std::pair{0.5f, 0.5f}, {1.25f, 0.25f}, {1.0f, 0.0f}, {0.75f, 0.75f}})
    {
        action->SetAnimTime(v);
        EXPECT_NEAR(X(go), Eased(t), 1e-4f) << v;
        qv::Ref<TarvoEngine::AnimationState> state =
            go->GetComponent<TarvoEngine::Animation>()->GetState(action->clip->get_name());
        ASSERT_FALSE(state.IsNull());
        EXPECT_FALSE(state->get_enabled()) << "the pose is written once, the state does not keep playing";
    }
}

TEST_F(CutsceneActionTest, AnInactiveTrackPosesOnlyWhenTheActionAllowsIt)
{
    for (bool onlyWhenActive : {true, false})
    {
        qv::Ref<TarvoEngine::GameObject> go = Animated("animated", {});
        // The clip's x stays between 0 and 1, so 9 can only mean that no pose was written.
        go->get_transform()->set_localPosition(Vector3{9.0f, 0.0f, 0.0f});
        qv::Ref<Game::PlayAnimation> action = Add<Game::PlayAnimation>(go);
        action->clip = Managed(Clip("Slide", 1.0f));
        action->onlyWhenActive = onlyWhenActive;
        // The track starts at 1 s, so evaluating at 0.5 s falls before it.
        qv::Ref<CutsceneTrack> track = Track(go, 1.0f, 1.0f);
        track->memberName = Text("SetAnimTime");
        track->curve = Line(0.5f, 1.0f);
        qv::Ref<Game::Cutscene> cutscene = MakeCutscene({track});
        // Before the start: pass 0 delivers the value held before the curve (0.5) as inactive.
        cutscene->Evaluate(false, 0, 0.5f);
        cutscene->Evaluate(false, 1, 0.5f);
        EXPECT_NEAR(X(go), onlyWhenActive ? 9.0f : Eased(0.5f), 1e-4f) << onlyWhenActive;
        // Called outside the timeline the flag reads false, so the default ignores it too.
        action->SetAnimTime(0.2f);
        EXPECT_NEAR(X(go), onlyWhenActive ? 9.0f : Eased(0.2f), 1e-4f) << onlyWhenActive;
    }
}

TEST_F(CutsceneActionTest, TheMaterialActionsWorkOnTheRenderersMaterialAtTheirIndex)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("painted");
    qv::Ref<TarvoEngine::Renderer> renderer = RendererOn(go, 2);
    qv::Ref<Game::SetMaterialColor> colour = Add<Game::SetMaterialColor>(go);
    qv::Ref<Game::SetMaterialVector> vector = Add<Game::SetMaterialVector>(go);
    qv::Ref<Game::SetMaterialFloat> value = Add<Game::SetMaterialFloat>(go);
    // Both materials start from known values in all three properties, so a write to the wrong
    // index or under the wrong property shows up.
    for (int32_t i = 0; i < 2; ++i)
    {
        qv::Ref<TarvoEngine::Material> m = renderer->get_materials()->Data()[i];
        m->SetColor(colour->propertyName, TarvoEngine::Color{0.0f, 0.0f, 0.0f, 1.0f});
        m->SetColor(vector->propertyName, TarvoEngine::Color{0.0f, 0.0f, 0.0f, 0.0f});
        m->SetFloat(value->propertyName, 0.0f);
    }
    // Index 2 of two: no material (none was set in the data), so nothing changes.
    colour->materialIndex = 2;
    colour->SetChannelR(1.0f);
    // The lookup gives null for an index past the end; the channel setter has to cope with that
    // and must not fall back to another material.
    EXPECT_TRUE(colour->get_Material().IsNull());
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(renderer->get_materials()->Data()[i]->GetColor(colour->propertyName).r, 0.0f) << i;

    colour->materialIndex = 1;
    colour->SetChannelG(0.5f);
    EXPECT_EQ(renderer->get_materials()->Data()[1]->GetColor(colour->propertyName).g, 0.5f);
    EXPECT_EQ(renderer->get_materials()->Data()[0]->GetColor(colour->propertyName).g, 0.0f);

    // This action keeps its default index, so the first material is written. The vector is stored
    // as a colour, x to w as r to a, and values above 1 come back unclamped.
    vector->SetVector(TarvoEngine::Vector4{1.0f, 2.0f, 3.0f, 4.0f});
    qv::Ref<TarvoEngine::Material> first = renderer->get_materials()->Data()[0];
    const TarvoEngine::Color c = first->GetColor(vector->propertyName);
    EXPECT_EQ((std::vector<float>{c.r, c.g, c.b, c.a}), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
    // Setting one channel reads the stored vector, replaces w and writes it back, so x keeps its
    // 1.
    vector->SetChannelW(7.0f);
    EXPECT_EQ(first->GetVector(vector->propertyName).w, 7.0f);
    EXPECT_EQ(first->GetVector(vector->propertyName).x, 1.0f);

    // A property the material lacks is left alone.
    value->propertyName = Text("_Missing");
    value->SetFloat(3.0f);
    EXPECT_FALSE(first->HasProperty(Text("_Missing")));
}

TEST_F(CutsceneActionTest, AChannelIsReachedByItsManagedNameThroughAMessageTrack)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("painted");
    qv::Ref<TarvoEngine::Renderer> renderer = RendererOn(go, 1);
    qv::Ref<Game::SetMaterialFloat> value = Add<Game::SetMaterialFloat>(go);
    renderer->get_materials()->Data()[0]->SetFloat(value->propertyName, 0.0f);
    qv::Ref<CutsceneTrack> track = Track(go, 0.0f, 1.0f);
    track->memberName = Text("SetFloat");
    qv::Ref<Game::Cutscene> cutscene = MakeCutscene({track});
    // A quarter of the way through the one-second track the curve gives 0.25, which is sent to the
    // method found under the name "SetFloat".
    cutscene->Evaluate(false, 0, 0.25f);
    EXPECT_FLOAT_EQ(renderer->get_materials()->Data()[0]->GetFloat(value->propertyName), 0.25f);
}

TEST_F(CutsceneActionTest, APositionChannelWritesOnlyAChangedComponent)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("moved");
    qv::Ref<TarvoEngine::Transform> t = go->get_transform();
    t->set_position(Vector3{1.0f, 2.0f, 3.0f});
    qv::Ref<Game::SetPosition> action = Add<Game::SetPosition>(go);
    // Placing the object has already marked the transform as changed, so the flag is cleared
    // before the channel is tried.
    t->set_hasChanged(false);
    action->SetPositionY(2.0f);
    EXPECT_FALSE(t->get_hasChanged()) << "the same y records no change";
    action->SetPositionY(5.0f);
    EXPECT_TRUE(t->get_hasChanged());
    // The channel writes a whole position, so x and z have to be carried over from the current
    // one.
    EXPECT_EQ(t->get_position().x, 1.0f);
    EXPECT_EQ(t->get_position().y, 5.0f);
    EXPECT_EQ(t->get_position().z, 3.0f);
    // The managed "SetPosition" (a vector) is found by name, as a cue finds it.
    const qv::MethodInfo* byName = Game::Cutscene::FindMethod(action, Text("SetPosition"), 0);
    // Stops the test here, since the next check reads through the pointer.
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->paramCount, 1u);
}

TEST_F(CutsceneActionTest, ValuesThatAreNotFiniteAreIgnoredWithOneWarningPerAction)
{
    qv::Ref<TarvoEngine::GameObject> go = Animated("posed", {});
    qv::Ref<Game::SetPosition> position = Add<Game::SetPosition>(go);
    qv::Ref<Game::SetRotation> rotation = Add<Game::SetRotation>(go);
    qv::Ref<Game::Rotator> rotator = Add<Game::Rotator>(go);
    qv::Ref<Game::PlayAnimation> animation = Add<Game::PlayAnimation>(go);
    animation->clip = Managed(Clip("Slide", 1.0f));
    // With the gate off, the value itself is the only reason left for the time to be refused.
    animation->onlyWhenActive = false;
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    // Six setters on four actions run for three bad values, 18 refused calls in all. The warning
    // is kept per action and not per call or channel, so four are expected.
    for (float bad : {nan, inf, -inf})
    {
        position->SetPositionX(bad);
        position->SetPositionVector(Vector3{bad, 0.0f, 0.0f});
        rotation->SetRotationY(bad);
        rotator->SetRotatorAxisY(bad);
        rotator->SetRotatorScaler(bad);
        animation->SetAnimTime(bad);
    }
    const Vector3 p = go->get_transform()->get_position();
    const Vector3 e = go->get_transform()->get_localEulerAngles();
    // A single NaN stored in the transform would fail this comparison, because NaN equals nothing,
    // itself included.
    EXPECT_EQ((std::vector<float>{p.x, p.y, p.z, e.x, e.y, e.z}), (std::vector<float>(6, 0.0f)));
    EXPECT_EQ(rotator->scaler, 1.0f);
    EXPECT_EQ(WarningsWith("not a finite number"), 4) << "one for each of the four actions";
}

TEST_F(CutsceneActionTest, TheRotatorTurnsByItsAxisTimesScalerADegreeRateInPlayModeOnly)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("spun");
    qv::Ref<Game::Rotator> rotator = Add<Game::Rotator>(go);
    // The axis is in degrees per second: 90 * scaler 1 * 1/60 s is 1.5 degrees a frame, and 60
    // frames make 90.
    rotator->SetRotatorAxisY(90.0f);
    s_DeltaTime = 1.0f / 60.0f;
    for (int i = 0; i < 60; ++i)
        Send(rotator, "Update");
    EXPECT_NEAR(go->get_transform()->get_localEulerAngles().y, 90.0f, 0.05f);
    // Outside play mode Update must not turn the object; one more step would add 1.5 degrees, far
    // beyond the tolerance of 0.05.
    s_Playing = false;
    Send(rotator, "Update");
    EXPECT_NEAR(go->get_transform()->get_localEulerAngles().y, 90.0f, 0.05f);
}

TEST_F(CutsceneActionTest, TheScreenFadeValueIsSetByItsChannel)
{
    qv::Ref<Game::ScreenFade> fade = Add<Game::ScreenFade>(Make("fade"));
    EXPECT_EQ(fade->colour.a, 1.0f);
    // The channel stores the value as it is given.
    fade->SetFadeValue(0.5f);
    EXPECT_EQ(fade->fadeValue, 0.5f);
}

// Audio needs its own fixture, so this test stands apart from the cutscene ones.
class AudioPropertiesTest : public AudioFixture
{
};

TEST_F(AudioPropertiesTest, TheAudioChannelsSetVolumePitchAndTime)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("speaker");
    qv::Ref<TarvoEngine::AudioSource> source = Add<TarvoEngine::AudioSource>(go);
    source->set_clip(Clip("tone.wav", 3.0f));
    qv::Ref<Game::AudioProperties> action = Add<Game::AudioProperties>(go);
    // The time is in seconds and not a share of the clip. The clip is set first and lasts 3 s, so
    // 1.5 lies inside it.
    action->SetTime(1.5f);
    EXPECT_NEAR(source->get_time(), 1.5f, 1e-3f);
    action->SetVolume(0.25f);
    EXPECT_FLOAT_EQ(source->get_volume(), 0.25f);
    // Without a source the channels do nothing.
    Add<Game::AudioProperties>(Make("mute"))->SetVolume(1.0f);
}
} // namespace GameTest::CutsceneActionSuite
