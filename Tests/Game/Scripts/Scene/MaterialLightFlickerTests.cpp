// The flicker on real renderer copies and lights: with no range it applies only when the base
// changes (once), the colour factor follows the level by the influence and is clamped while the
// lights follow freely, the noise advances once per rendering camera while visible, and missing or
// renderer-less objects are skipped with one warning.
#include "Game/Scripts/Scene/MaterialLightFlicker.h"
#include "Tests/Game/MaterialTestSupport.h"

#include <string>

namespace MaterialLightFlickerTests
{
using Game::MaterialLightFlicker;
using TarvoEngine::Color;

class MaterialLightFlickerTest : public GameTest::MaterialFixture
{
  protected:
    // A flicker on its own rendered object, driving one lit object's two materials (both with the
    // glow colour) and one lamp of intensity 2.
    qv::Ref<MaterialLightFlicker> Flicker(float base, float range, float influence, bool whileVisible = false)
    {
        qv::Ref<TarvoEngine::GameObject> self = Make("Flickering Lamp");
        RendererOn(self, 1);
        qv::Ref<TarvoEngine::GameObject> lit = Make("Lit Shade");
        qv::Ref<TarvoEngine::Renderer> r = RendererOn(lit, 2);
        for (int32_t i = 0; i < 2; ++i)
            r->get_sharedMaterials()->Data()[i]->SetColor(Glow(), kStart);
        lamp = Add<TarvoEngine::Light>(Make("Lamp"));
        lamp->set_intensity(2.0f);
        qv::Ref<MaterialLightFlicker> f = Add<MaterialLightFlicker>(self);
        f->rendererObjects->Add(lit);
        f->colourProperties->Add(Glow());
        f->lights->Add(lamp);
        f->baseLevel = base;
        f->range = range;
        f->speed = 1.0f;
        f->materialInfluence = influence;
        f->updateWhileVisible = whileVisible;
        return f;
    }
    static qv::Ref<System::String> Glow() { return System::String::FromUtf8("_GlowColor"); }
    static Color ColourOf(const qv::Ref<MaterialLightFlicker>& f, int32_t i)
    {
        return f->get_Materials()->get_Item(i)->GetColor(Glow());
    }
    static void ExpectColour(Color c, Color want, const char* what)
    {
        EXPECT_NEAR(c.r, want.r, 1e-5f) << what;
        EXPECT_NEAR(c.g, want.g, 1e-5f) << what;
        EXPECT_NEAR(c.b, want.b, 1e-5f) << what;
        EXPECT_NEAR(c.a, want.a, 1e-5f) << what;
    }
    static constexpr Color kStart{0.8f, 0.6f, 0.4f, 1.0f};
    static constexpr Color kMarked{0.1f, 0.2f, 0.3f, 0.4f};
    qv::Ref<TarvoEngine::Light> lamp;
};

TEST_F(MaterialLightFlickerTest, WithoutARangeOnlyABaseChangeReappliesAndOnlyOnce)
{
    qv::Ref<MaterialLightFlicker> f = Flicker(1.0f, 0.0f, 1.0f);
    f->Start();
    ASSERT_EQ(f->get_Materials()->get_Count(), 2);
    ExpectColour(ColourOf(f, 0), kStart, "applied once at start");
    EXPECT_EQ(lamp->get_intensity(), 2.0f);
    // Marked values show whether anything is written again.
    f->get_Materials()->get_Item(0)->SetColor(Glow(), kMarked);
    lamp->set_intensity(7.0f);
    for (int i = 0; i < 3; ++i)
        f->Update();
    ExpectColour(ColourOf(f, 0), kMarked, "the base unchanged: nothing re-applied");
    EXPECT_EQ(lamp->get_intensity(), 7.0f);
    f->baseLevel = 0.5f;
    f->Update();
    ExpectColour(ColourOf(f, 0), kStart * 0.5f, "halved, alpha included");
    ExpectColour(ColourOf(f, 1), kStart * 0.5f, "the second material too");
    EXPECT_FLOAT_EQ(lamp->get_intensity(), 1.0f);
    f->get_Materials()->get_Item(0)->SetColor(Glow(), kMarked);
    f->Update();
    ExpectColour(ColourOf(f, 0), kMarked, "once");
}

TEST_F(MaterialLightFlickerTest, TheColourFactorFollowsTheLevelByTheInfluenceClampedWhileTheLightsFollowFreely)
{
    const struct
    {
        const char* what;
        float base, influence, colourFactor, lightFactor;
    } cases[] = {
        {"level 1.5", 1.5f, 1.0f, 1.0f, 1.5f},
        {"level 0.5, influence 0", 0.5f, 0.0f, 1.0f, 0.5f},
        {"level 0.5, influence 0.5", 0.5f, 0.5f, 0.75f, 0.5f},
        {"level 0.25 at influence 2, clamped to 0", 0.25f, 2.0f, 0.0f, 0.25f},
    };
    for (const auto& c : cases)
    {
        qv::Ref<MaterialLightFlicker> f = Flicker(c.base, 0.0f, c.influence);
        f->Start();
        ExpectColour(ColourOf(f, 0), kStart * c.colourFactor, c.what);
        EXPECT_FLOAT_EQ(lamp->get_intensity(), 2.0f * c.lightFactor) << c.what;
    }
    // Influence 0 with a range: the lights flicker, the colours stay.
    qv::Ref<MaterialLightFlicker> f = Flicker(1.0f, 0.8f, 0.0f);
    f->Start();
    float low = 10.0f, high = -10.0f;
    for (int i = 0; i < 30; ++i)
    {
        f->Update();
        low = std::min(low, lamp->get_intensity());
        high = std::max(high, lamp->get_intensity());
        ExpectColour(ColourOf(f, 1), kStart, "influence 0");
    }
    EXPECT_GT(high - low, 0.1f) << "the lights flicker";
}

TEST_F(MaterialLightFlickerTest, WhileVisibleItAdvancesOncePerRenderingCameraAndNotPerFrame)
{
    s_DeltaTime = 0.1f;
    qv::Ref<MaterialLightFlicker> f = Flicker(1.0f, 1.0f, 1.0f, true);
    f->Start(); // noise at 0.1
    f->Update();
    EXPECT_FLOAT_EQ(f->get_Level(), 1.0f + TarvoEngine::Mathf::PerlinNoise(0.1f, 0.0f)) << "a frame is no render";
    f->OnWillRenderObject();
    f->OnWillRenderObject(); // two cameras drew it this frame
    EXPECT_FLOAT_EQ(f->get_Level(), 1.0f + TarvoEngine::Mathf::PerlinNoise(0.3f, 0.0f));
    EXPECT_FLOAT_EQ(lamp->get_intensity(), 2.0f * f->get_Level());
    // Driven by frames instead, renders do not advance it.
    f->updateWhileVisible = false;
    f->OnWillRenderObject();
    EXPECT_FLOAT_EQ(f->get_Level(), 1.0f + TarvoEngine::Mathf::PerlinNoise(0.3f, 0.0f));
    f->Update();
    EXPECT_FLOAT_EQ(f->get_Level(), 1.0f + TarvoEngine::Mathf::PerlinNoise(0.4f, 0.0f));
}

TEST_F(MaterialLightFlickerTest, MissingAndRendererlessObjectsAreSkippedWithOneWarningAndNoUpdateThrows)
{
    GameTest::FailedAsserts asserts;
    qv::Ref<MaterialLightFlicker> f = Flicker(1.0f, 0.5f, 1.0f);
    f->rendererObjects->Insert(0, nullptr);
    f->rendererObjects->Add(Make("Bare Shade"));
    f->lights->Add(nullptr);
    GameTest::LogLines().clear();
    f->Start();
    EXPECT_EQ(f->get_Materials()->get_Count(), 2) << "the lit object's two materials";
    size_t warnings = 0;
    for (const std::string& line : GameTest::LogLines())
        warnings += line.rfind("2 ", 0) == 0 && line.find("is skipped") != std::string::npos;
    EXPECT_EQ(warnings, 1u);
    for (int i = 0; i < 5; ++i)
        EXPECT_NO_THROW(f->Update());
    EXPECT_TRUE(asserts.empty()) << "driven by frames, no own renderer is needed";

    // Driven while visible without a renderer of its own: asserted and warned, naming the object.
    qv::Ref<MaterialLightFlicker> blind = Add<MaterialLightFlicker>(Make("Blind Lamp"));
    GameTest::LogLines().clear();
    blind->Start();
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("Blind Lamp"), std::string::npos);
    EXPECT_NO_THROW(blind->OnWillRenderObject());
}
} // namespace MaterialLightFlickerTests
