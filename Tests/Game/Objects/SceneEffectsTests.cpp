// The scene effects: the flicker's distance dimming (near 5, far 7; and near = far) with its light
// and own material driven by the noise, the missing light; the scroller's single wrap and level;
// the swing's rest and undamped oscillation, a zero axis; the rewinder's first frame and a clip the
// Animation lacks.
#include "Game/Objects/SceneEffects.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/MaterialTestSupport.h"

#include <cmath>

namespace GameTest::SceneEffectsSuite
{
using TarvoEngine::Color;
using TarvoEngine::Vector3;
namespace L = Game::GraphRuntimeLiterals;

// Fixes the frame at 0.1 s, builds lamps with their lit objects and owns the legacy clips a case
// makes. Cases that need another step set s_DeltaTime themselves.
class SceneEffectsTest : public MaterialFixture
{
  protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
        s_DeltaTime = 0.1f;
    }
    void TearDown() override
    {
        MaterialFixture::TearDown();
        // These are raw pointers: a clip is destroyed here only if the case pushed it into
        // legacyClips, and only after the base teardown has run.
        for (::AnimationClip* clip : legacyClips)
            DestroySingleObject(clip);
    }
    size_t Warnings() const
    {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test. It counts over the whole log, so a case that needs an exact number clears
        // LogLines() first.
        return size_t(std::count_if(LogLines().begin(), LogLines().end(),
                                    [](const std::string& l) { return l.rfind("2 ", 0) == 0; }));
    }
    // A lit object at x = distance whose material starts with colour A (1, 0.5, 0.25, 1) and B white.
    qv::Ref<TarvoEngine::GameObject> LitAt(const char* name, float distance)
    {
        // The lamp is never moved, so x is the distance only as long as Make leaves new objects at
        // the origin.
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->set_position(Vector3{distance, 0.0f, 0.0f});
        qv::Ref<TarvoEngine::Material> m = RendererOn(go, 1)->get_material();
        m->SetColor(L::FlickerColourAProperty(), Color{1.0f, 0.5f, 0.25f, 1.0f});
        m->SetColor(L::FlickerColourBProperty(), Color{1.0f, 1.0f, 1.0f, 1.0f});
        return go;
    }
    // The light, the renderer, both distances and the lit objects are in place before Start runs.
    // An empty list gives an array of length 0, not a null one.
    qv::Ref<Game::PerlinLightFlicker> Flicker(float nearDistance, float farDistance,
                                              std::initializer_list<float> distances)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Lamp");
        go->AddComponent<TarvoEngine::Light>();
        RendererOn(go, 1);
        qv::Ref<Game::PerlinLightFlicker> f = go->AddComponent<Game::PerlinLightFlicker>();
        f->nearDistance = nearDistance;
        f->farDistance = farDistance;
        f->litObjects = qv::Array<qv::Ref<TarvoEngine::GameObject>>::New(int32_t(distances.size()));
        int32_t i = 0;
        // Filled in the order given, so index i of the lit materials belongs to distance i.
        for (float d : distances)
            f->litObjects->Data()[i++] = LitAt("Lit", d);
        f->Start();
        return f;
    }
    std::vector<::AnimationClip*> legacyClips;
};

TEST_F(SceneEffectsTest, LitObjectsKeepTheirColoursByDistanceBetweenNearAndFar)
{
    struct Case
    {
        float nearDistance, farDistance;
        // The factor expected on the colour channels. Between near 5 and far 7, distance 6 keeps
        // (7 - 6) / (7 - 5) = 0.5, so A's green goes from 0.5 to 0.25. With near 6 beyond far 5,
        // near decides: 6 is kept whole and 7 not at all.
        float kept[4];
    };
    // At distances 5, 6, 7 and 9; near = far keeps everything within near and nothing beyond.
    for (const Case& c : {Case{5.0f, 7.0f, {1.0f, 0.5f, 0.0f, 0.0f}}, Case{5.0f, 5.0f, {1.0f, 0.0f, 0.0f, 0.0f}},
                          Case{6.0f, 5.0f, {1.0f, 1.0f, 0.0f, 0.0f}}})
    {
        qv::Ref<Game::PerlinLightFlicker> f = Flicker(c.nearDistance, c.farDistance, {5.0f, 6.0f, 7.0f, 9.0f});
        f->Update();
        for (int32_t i = 0; i < 4; ++i)
        {
            const Color a = f->get_LitMaterials()->Data()[i]->GetColor(L::FlickerColourAProperty());
            const Color b = f->get_LitMaterials()->Data()[i]->GetColor(L::FlickerColourBProperty());
            EXPECT_NEAR(a.r, c.kept[i], 1e-5f) << "near " << c.nearDistance << " far " << c.farDistance << " #" << i;
            EXPECT_NEAR(a.g, 0.5f * c.kept[i], 1e-5f);
            EXPECT_NEAR(b.a, c.kept[i], 1e-5f) << "alpha too";
            // With near equal to far the band is 0 wide, and a division by that width would give
            // infinity or NaN.
            EXPECT_TRUE(std::isfinite(a.b) && std::isfinite(b.r));
        }
    }
}

TEST_F(SceneEffectsTest, TheNoiseDrivesTheLightAndTheOwnMaterialWithinTheirRangesAndNoLightMeansNoUpdate)
{
    qv::Ref<Game::PerlinLightFlicker> f = Flicker(5.0f, 7.0f, {});
    qv::Ref<TarvoEngine::Material> own = f->get_gameObject()->GetComponent<TarvoEngine::Renderer>()->get_material();
    // Twenty frames of 0.1 s sample the noise over 2 s; the 1e-5 margins below only allow for
    // rounding at the ends of the ranges.
    for (int i = 0; i < 20; ++i)
    {
        f->Update();
        EXPECT_GE(f->get_Light()->get_intensity(), 0.8f - 1e-5f);
        EXPECT_LE(f->get_Light()->get_intensity(), 1.0f + 1e-5f);
        const float v = own->GetFloat(L::FlickerOwnProperty());
        EXPECT_GE(v, 0.2f - 1e-5f);
        EXPECT_LE(v, 0.4f + 1e-5f);
    }

    FailedAsserts asserts;
    qv::Ref<TarvoEngine::GameObject> dark = Make("Dark Lamp");
    qv::Ref<TarvoEngine::Material> darkMaterial = RendererOn(dark, 1)->get_material();
    // 0.9 lies outside the 0.2 to 0.4 the noise writes, so even a single write by Update would
    // show.
    darkMaterial->SetFloat(L::FlickerOwnProperty(), 0.9f);
    qv::Ref<Game::PerlinLightFlicker> unlit = dark->AddComponent<Game::PerlinLightFlicker>();
    unlit->Start();
    // The missing light is reported once, by Start, and the message names the object.
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("Dark Lamp"), std::string::npos) << asserts[0];
    unlit->Update();
    EXPECT_FLOAT_EQ(darkMaterial->GetFloat(L::FlickerOwnProperty()), 0.9f) << "no light: no update";
}

TEST_F(SceneEffectsTest, AScrollStepWrapsOnceAndTheLevelIsScaled)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Belt");
    RendererOn(go, 1);
    qv::Ref<Game::MaterialScroller> s = go->AddComponent<Game::MaterialScroller>();
    s->Start();
    // One step is 2.5 * 1 s = 2.5. Taking off 1 once leaves 1.5, where a full wrap would leave
    // 0.5.
    s->scrollSpeed = 2.5f;
    s_DeltaTime = 1.0f;
    s->Update();
    EXPECT_FLOAT_EQ(s->get_ScrollValue(), 1.5f) << "2.5 from 0 loses 1 once";
    EXPECT_FLOAT_EQ(s->get_Material()->GetFloat(L::ScrollerValueProperty()), 1.5f);
    // Four steps of -1 from 1.5 pass through 0.5, -0.5 and -1.5 to -2.5.
    s->scrollSpeed = -1.0f;
    for (int i = 0; i < 4; ++i)
        s->Update();
    EXPECT_FLOAT_EQ(s->get_ScrollValue(), -2.5f) << "never wrapped below 0";
    s->levelScale = 4.0f;
    // The scale is applied before the level reaches the material: 0.25 * 4 = 1.
    s->SetLevel(0.25f);
    EXPECT_FLOAT_EQ(s->get_Material()->GetFloat(L::ScrollerLevelProperty()), 1.0f);

    // Without a renderer the level is only stored.
    qv::Ref<Game::MaterialScroller> bare = Make("Bare Belt")->AddComponent<Game::MaterialScroller>();
    // Start throws here, yet the Update and SetLevel that follow must still run without a
    // material. The stored level is already scaled: 3 * 2 = 6.
    EXPECT_ANY_THROW(bare->Start());
    bare->Update();
    bare->levelScale = 2.0f;
    bare->SetLevel(3.0f);
    EXPECT_FLOAT_EQ(bare->get_Level(), 6.0f);
}

TEST_F(SceneEffectsTest, TheSwingRestsWithoutSpeedOscillatesWithoutLosingAmplitudeAndAZeroAxisRests)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Sign");
    qv::Ref<Game::SpringSwing> swing = go->AddComponent<Game::SpringSwing>();
    // The length of 2 is deliberate: the angle measured further down must not depend on how long
    // the axis is.
    swing->axis = Vector3{0.0f, 0.0f, 2.0f};
    swing->Start();
    for (int i = 0; i < 10; ++i)
        swing->Update();
    // Exact equality holds because angle and speed both start at 0, so no step adds anything.
    EXPECT_EQ(swing->get_Angle(), 0.0f);
    EXPECT_NEAR(TarvoEngine::Quaternion::Angle(go->get_transform()->get_localRotation(),
                                               TarvoEngine::Quaternion::get_identity()),
                0.0f, 1e-4f);
    swing->angularSpeed = 10.0f;
    // A finer step than the fixture's keeps the integration close to the ideal curve; 2000 steps
    // cover 20 s.
    s_DeltaTime = 0.01f;
    float widest = 0.0f;
    for (int i = 0; i < 2000; ++i) // about three periods of 2 pi s
    {
        swing->Update();
        widest = std::max(widest, std::fabs(swing->get_Angle()));
    }
    // A period of 2 pi s means a stiffness of 1, so the peak is 10 / 1 = 10 degrees. As widest
    // spans all the periods, an amplitude that grew with time would exceed 10.2.
    EXPECT_NEAR(widest, 10.0f, 0.2f) << "amplitude = speed / sqrt(stiffness)";
    // Euler angles are read back as 0 to 360, so a swing of -3 degrees appears as 357. The
    // comparison counts as 1 when the angle is negative and takes off 360, which leaves -3, and
    // the magnitudes are compared.
    EXPECT_NEAR(std::fabs(go->get_transform()->get_localEulerAngles().z - 360.0f * (swing->get_Angle() < 0)),
                std::fabs(swing->get_Angle()), 1e-2f)
        << "about the normalised local z axis";

    qv::Ref<TarvoEngine::GameObject> stuck = Make("Stuck Sign");
    qv::Ref<Game::SpringSwing> zero = stuck->AddComponent<Game::SpringSwing>();
    zero->axis = Vector3{0.0f, 0.0f, 0.0f};
    // The same speed as the sign above, so only the zero axis can keep this one at rest.
    zero->angularSpeed = 10.0f;
    LogLines().clear();
    zero->Start();
    EXPECT_EQ(Warnings(), 1u);
    for (int i = 0; i < 10; ++i)
        zero->Update();
    const TarvoEngine::Quaternion q = stuck->get_transform()->get_localRotation();
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.w));
    // A w of exactly 1 is the identity rotation; normalising a zero vector by dividing by its
    // length would give NaN instead.
    EXPECT_EQ(q.w, 1.0f);
}

TEST_F(SceneEffectsTest, RewindSamplesTheFirstFrameAndAClipTheAnimationLacksIsWarnedAbout)
{
    // Pushed at once so that TearDown destroys the clip even if an expectation fails later.
    legacyClips.push_back(MakeLegacyClip("Open", 1.0f));
    qv::Ref<TarvoEngine::GameObject> go = Make("Lid");
    qv::Ref<TarvoEngine::Animation> animation = go->AddComponent<TarvoEngine::Animation>();
    animation->AddClip(qv::AsObject<TarvoEngine::AnimationClip>(GetOrCreateScriptingWrapper(legacyClips[0])),
                       Text("Open"));
    qv::Ref<Game::AnimationRewinder> rewinder = go->AddComponent<Game::AnimationRewinder>();
    // Moved off the clip's start, so the return to 0 can come only from the sampling.
    go->get_transform()->set_localPosition(Vector3{0.7f, 0.0f, 0.0f});
    rewinder->clipName = Text("Open");
    rewinder->Rewind();
    EXPECT_NEAR(go->get_transform()->get_localPosition().x, 0.0f, 1e-5f) << "the clip's first frame";

    // Displaced again, so that an unchanged 0.7 proves the unknown clip left the transform alone.
    go->get_transform()->set_localPosition(Vector3{0.7f, 0.0f, 0.0f});
    rewinder->clipName = Text("Close");
    LogLines().clear();
    EXPECT_NO_THROW(rewinder->Rewind());
    EXPECT_EQ(Warnings(), 1u);
    EXPECT_NE(LogLines()[0].find("Lid"), std::string::npos);
    EXPECT_FLOAT_EQ(go->get_transform()->get_localPosition().x, 0.7f) << "nothing sampled";
    rewinder->clipName = Text("");
    rewinder->Rewind();
    // The log is not cleared after the previous warning, so a count still at 1 means this call
    // added none.
    EXPECT_EQ(Warnings(), 1u) << "an empty name stops silently";
}
} // namespace GameTest::SceneEffectsSuite
