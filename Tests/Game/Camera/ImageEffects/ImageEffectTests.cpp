// The first family's base and single-pass effects: the support check at Start, the material's
// lifetime (hidden, never saved, rebuilt after a disable), the properties each effect sets, the
// distortion on a source stored upside down, non-finite settings and the copy when no material can
// be built.
#include "Game/Camera/ImageEffects/ImageEffect.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Game/MaterialTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace GameTest::ImageEffectSuite
{
namespace L = Game::GraphRuntimeLiterals;
using TarvoEngine::Material;
using TarvoEngine::RenderTexture;
using TarvoEngine::Texture;
using TarvoEngine::Vector2;

// Records a blit by its material's hide flags and pass, leaving out texture sizes and shader
// names, so sources here need no size and shaders no name. The tests call Start and OnRenderImage
// themselves; the helpers just build the objects. State is static because the recorders are static
// functions.
class ImageEffectTest : public MaterialFixture
{
  public:
    // What the frame went through: "copy", or "material/pass".
    static inline std::vector<std::string> s_Blits;
    // The two answers the support check at Start depends on; both default to true, so a test turns
    // off just the one it is about.
    static inline bool s_ImageEffects = true;
    static inline bool s_ShaderSupported = true;
    // The sign is what matters: the distortion tests use a negative height for a source stored
    // upside down.
    static inline float s_TexelHeight = 1.0f / 32.0f;

  protected:
    // Resets the static state before the recorders are installed, so a test that flips an answer
    // doesn't have to restore it.
    void SetUp() override
    {
        MaterialFixture::SetUp();
        s_Blits.clear();
        s_ImageEffects = s_ShaderSupported = true;
        s_TexelHeight = 1.0f / 32.0f;
        m_Copy.emplace(TarvoEngine::icall::Graphics_Blit, &Copy);
        m_Through.emplace(TarvoEngine::icall::Graphics_Internal_BlitMaterial, &Through);
        m_Effects.emplace(TarvoEngine::icall::SystemInfo_get_supportsImageEffects, &Effects);
        m_Supported.emplace(TarvoEngine::icall::Shader_get_isSupported, &Supported);
        m_Texel.emplace(TarvoEngine::icall::Texture_INTERNAL_get_texelSize, &Texel);
    }
    // The recorders are taken out in the reverse of SetUp's order, and before the base fixture
    // tears down.
    void TearDown() override
    {
        m_Texel.reset();
        m_Supported.reset();
        m_Effects.reset();
        m_Through.reset();
        m_Copy.reset();
        MaterialFixture::TearDown();
    }
    // Left unnamed, since no recorder in this fixture looks at a shader's name.
    qv::Ref<TarvoEngine::Shader> NewShader()
    {
        auto* shader =
            static_cast<::Shader*>(Object::Produce(::TypeOf<::Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        natives.push_back(shader);
        return qv::AsObject<TarvoEngine::Shader>(GetOrCreateScriptingWrapper(shader));
    }
    qv::Ref<RenderTexture> NewSource()
    {
        auto* rt = static_cast<::RenderTexture*>(
            Object::Produce(::TypeOf<::RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        natives.push_back(rt);
        return qv::AsObject<RenderTexture>(GetOrCreateScriptingWrapper(rt));
    }
    // Puts the effect on an object of its own. With withShader false the shader field is left
    // untouched, which the tests use as the missing-shader case. Start is not called here, so a
    // test that needs the support check must call it.
    template <class T> qv::Ref<T> Effect(const char* name, bool withShader = true)
    {
        qv::Ref<T> effect = Add<T>(Make(name));
        if (withShader)
            effect->shader = NewShader();
        return effect;
    }

  private:
    static void Copy(qv::Ref<Texture>, qv::Ref<RenderTexture>) { s_Blits.push_back("copy"); }
    // Writes the hide flags as a number, then the pass, so "61/-1" shows in one string both how
    // the material was marked and which pass was asked for. Source and destination are ignored.
    static void Through(qv::Ref<Texture>, qv::Ref<RenderTexture>, qv::Ref<Material> m, int32_t pass, bool)
    {
        s_Blits.push_back(std::to_string(static_cast<int32_t>(m->get_hideFlags())) + "/" + std::to_string(pass));
    }
    static bool Effects() { return s_ImageEffects; }
    static bool Supported(qv::Ref<TarvoEngine::Shader>) { return s_ShaderSupported; }
    // Answers through the reference parameter. The width is fixed at 1/64, so the height is the
    // one part a test can vary.
    static void Texel(qv::Ref<Texture>, Vector2& v) { v = Vector2{1.0f / 64.0f, s_TexelHeight}; }
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Graphics_Blit)>> m_Copy;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Graphics_Internal_BlitMaterial)>> m_Through;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::SystemInfo_get_supportsImageEffects)>> m_Effects;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Shader_get_isSupported)>> m_Supported;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Texture_INTERNAL_get_texelSize)>> m_Texel;
};

// Each failing case spoils exactly one condition and leaves the others good, so a wrong result
// points at that condition. The last case shows that the check doesn't turn off an effect with
// nothing wrong.
TEST_F(ImageEffectTest, TheSupportCheckTurnsOffWithoutImageEffectsOrAUsableShader)
{
    const struct
    {
        const char* what;
        bool imageEffects, withShader, supported, enabledAfter;
    } cases[] = {{"no image effects", false, true, true, false},
                 {"no shader", true, false, true, false},
                 {"unsupported shader", true, true, false, false},
                 {"all fine", true, true, true, true}};
    // A new effect per case, because the check switches off the one it ran on.
    for (const auto& c : cases)
    {
        s_ImageEffects = c.imageEffects;
        s_ShaderSupported = c.supported;
        qv::Ref<Game::SepiaTone> effect = Effect<Game::SepiaTone>(c.what, c.withShader);
        effect->Start();
        EXPECT_EQ(effect->get_enabled(), c.enabledAfter) << c.what;
    }
    EXPECT_TRUE(LogLines().empty()) << "the first family logs nothing";
}

// Follows one material from first use through a disable to its replacement, then covers effects
// that have no shader to build one from.
TEST_F(ImageEffectTest, TheMaterialIsHiddenKeptAndBuiltAgainAfterADisable)
{
    qv::Ref<Game::SepiaTone> effect = Effect<Game::SepiaTone>("Sepia");
    qv::Ref<Material> first = effect->get_material();
    ASSERT_TRUE(first != nullptr);
    EXPECT_EQ(static_cast<int32_t>(first->get_hideFlags()), 61);
    // Asking again must give the same object; a new one for each call would pile up hidden
    // materials frame after frame.
    EXPECT_EQ(effect->get_material().get(), first.get());
    effect->OnRenderImage(NewSource(), nullptr);
    EXPECT_EQ(s_Blits, (std::vector<std::string>{"61/-1"})) << "every pass of the material";

    effect->set_enabled(false);
    // The handle was never reassigned, yet it now compares equal to null, because the comparison
    // looks at whether the object behind it still exists. The raw pointer from get() can still be
    // compared, as is done further down.
    EXPECT_TRUE(first == nullptr) << "destroyed at once";
    // The effect built the material and destroys it, but the shader was given to it from outside
    // and must survive, or there would be nothing to rebuild from after enabling.
    EXPECT_TRUE(qv::IsLive(effect->shader.get())) << "the scene's shader stays";
    effect->set_enabled(true);
    qv::Ref<Material> second = effect->get_material();
    ASSERT_TRUE(second != nullptr);
    EXPECT_NE(second.get(), first.get());

    // No shader: no material, and the frame is still written.
    s_Blits.clear();
    // Two different effects are tried, since both set properties on a material before drawing and
    // each has to cope with its absence.
    qv::Ref<Game::Twirl> bare = Effect<Game::Twirl>("Bare", false);
    EXPECT_TRUE(bare->get_material() == nullptr);
    bare->OnRenderImage(NewSource(), nullptr);
    Effect<Game::Grayscale>("Bare grey", false)->OnRenderImage(NewSource(), nullptr);
    EXPECT_EQ(s_Blits, (std::vector<std::string>{"copy", "copy"}));
}

// Properties are read back from the material after the blit. The material is kept between calls,
// so get_material returns the one the frame was drawn with.
TEST_F(ImageEffectTest, EachSinglePassEffectSetsItsPropertiesBeforeItsBlit)
{
    qv::Ref<TarvoEngine::Texture> ramp = NewSource();
    qv::Ref<Game::ColorCorrectionRamp> colour = Effect<Game::ColorCorrectionRamp>("Ramp");
    colour->textureRamp = ramp;
    colour->OnRenderImage(NewSource(), nullptr);

    qv::Ref<Game::Grayscale> grey = Effect<Game::Grayscale>("Grey");
    grey->textureRamp = ramp;
    grey->rampOffset = -0.25f;
    grey->OnRenderImage(NewSource(), nullptr);
    // The offset reaches the material unchanged, negative values included; unlike the threshold
    // below it is not squared.
    EXPECT_EQ(grey->get_material()->GetFloat(L::EffectRampOffsetProperty()), -0.25f);

    // The material gets the square of the threshold: 0.5 gives 0.25, and -0.3 gives 0.09, so the
    // sign is lost. NaN and infinity are replaced by the default 0.2 before squaring, which gives
    // 0.04.
    const struct
    {
        float threshold, stored;
    } thresholds[] = {{0.2f, 0.04f}, {0.5f, 0.25f}, {-0.3f, 0.09f}, {std::nanf(""), 0.04f}, {INFINITY, 0.04f}};
    // A new effect for each value, so the default of 0.2 can be checked before it is overwritten
    // and a warning given by one effect can't hide another's.
    for (const auto& c : thresholds)
    {
        qv::Ref<Game::EdgeDetectionColor> edges = Effect<Game::EdgeDetectionColor>("Edges");
        EXPECT_FLOAT_EQ(edges->threshold, 0.2f);
        edges->threshold = c.threshold;
        edges->OnRenderImage(NewSource(), nullptr);
        EXPECT_FLOAT_EQ(edges->get_material()->GetFloat(L::EffectThresholdProperty()), c.stored) << c.threshold;
        // NaN is unequal to itself, so the test compares whether both are NaN. The replacement
        // value must go to the material alone and not be written back into the setting.
        EXPECT_TRUE(std::isnan(c.threshold) == std::isnan(edges->threshold)) << "the setting is never changed";
    }
    // One blit for the colour ramp, one for the greyscale and five for the thresholds.
    EXPECT_EQ(s_Blits.size(), 7u);
    // The NaN and the infinity cases warn; the negative threshold is an accepted value and does
    // not.
    EXPECT_EQ(WarningLines().size(), 2u) << "one warning for each effect with a non-finite setting";
}

// Runs the same settings against both signs of the texel height and expects the picture to be
// distorted the same way in each.
TEST_F(ImageEffectTest, TheDistortionsMirrorAngleAndCentreOnASourceStoredUpsideDown)
{
    // On an upside-down source the vertical centre is mirrored, 1 - 0.25 = 0.75, and the angle
    // changes sign, 50 to -50, because a rotation turns the other way once the image is flipped.
    // The horizontal centre and the radius stay as they are.
    const struct
    {
        const char* what;
        float texelHeight, angle, centreY;
    } cases[] = {{"upright", 1.0f / 32.0f, 50.0f, 0.25f}, {"upside down", -1.0f / 32.0f, -50.0f, 0.75f}};
    for (const auto& c : cases)
    {
        // Set before OnRenderImage, which is when the effect reads it.
        s_TexelHeight = c.texelHeight;
        qv::Ref<Game::Twirl> twirl = Effect<Game::Twirl>(c.what);
        EXPECT_EQ(twirl->radius.x, 0.3f);
        twirl->center = Vector2{0.5f, 0.25f};
        twirl->OnRenderImage(NewSource(), nullptr);
        qv::Ref<Material> m = twirl->get_material();
        const TarvoEngine::Vector4 cr = m->GetVector(L::EffectCenterRadiusProperty());
        // The vector packs the centre into x and y and the radius into z and w. Its 0.3 radii are
        // the effect's defaults, as the test sets none.
        EXPECT_EQ((std::vector<float>{cr.x, cr.y, cr.z, cr.w}), (std::vector<float>{0.5f, c.centreY, 0.3f, 0.3f}))
            << c.what;
        // The setting is in degrees and the material gets radians: 50 * 0.017453292 is about
        // 0.8727.
        EXPECT_FLOAT_EQ(m->GetFloat(L::EffectAngleProperty()), c.angle * 0.017453292f) << c.what;
        // Mirroring must work on a copy. Writing 0.75 back into the setting would flip the centre
        // again on the next frame.
        EXPECT_EQ(twirl->center.y, 0.25f) << "the setting is never changed";
    }
    // The second distortion takes a NaN angle and falls back to 50 degrees, and its default radius
    // is 0.4 rather than 0.3. The texel height goes back to positive first, as the loop left it
    // negative and the angle would come out negated.
    qv::Ref<Game::Vortex> vortex = Effect<Game::Vortex>("Vortex");
    vortex->angle = std::nanf("");
    s_TexelHeight = 1.0f / 32.0f;
    vortex->OnRenderImage(NewSource(), nullptr);
    const TarvoEngine::Vector4 cr = vortex->get_material()->GetVector(L::EffectCenterRadiusProperty());
    EXPECT_EQ((std::vector<float>{cr.z, cr.w}), (std::vector<float>{0.4f, 0.4f}));
    EXPECT_FLOAT_EQ(vortex->get_material()->GetFloat(L::EffectAngleProperty()), 50.0f * 0.017453292f);
    // Two twirls and one vortex, each drawn in a single blit.
    EXPECT_EQ(s_Blits, (std::vector<std::string>{"61/-1", "61/-1", "61/-1"}));
}

// Checks what the editor and the component system read from the classes; no effect is created and
// nothing is drawn.
TEST_F(ImageEffectTest, TheClassesCarryTheirMenuPathsTheEditModeMarkAndTheCameraRequirement)
{
    // The base class comes first with an empty menu path: it must carry the attribute, but with no
    // text of its own.
    const struct
    {
        const qv::TypeInfo* type;
        const char* menu;
    } cases[] = {{&Game::ImageEffect::s_Type, ""},
                 {&Game::ColorCorrectionRamp::s_Type, "Image Effects/Color Correction (Ramp)"},
                 {&Game::Grayscale::s_Type, "Image Effects/Grayscale"},
                 {&Game::SepiaTone::s_Type, "Image Effects/Sepia Tone"},
                 {&Game::EdgeDetectionColor::s_Type, "Image Effects/Edge Detection (Color)"},
                 {&Game::Twirl::s_Type, "Image Effects/Twirl"},
                 {&Game::Vortex::s_Type, "Image Effects/Vortex"}};
    for (const auto& c : cases)
    {
        qv::EnsureDescribed(c.type);
        EXPECT_TRUE(c.type->HasAttribute(&TarvoEngine::EditModeAttribute::s_Type)) << c.menu;
        // Stays "(none)" if the class has no menu attribute, which differs from the empty path
        // expected of the base class.
        std::string menu = "(none)";
        for (uint32_t i = 0; i < c.type->attributes.count; ++i)
            if (c.type->attributes.items[i].type == &TarvoEngine::ComponentMenuAttribute::s_Type)
                menu = c.type->attributes.items[i].text != nullptr ? c.type->attributes.items[i].text : "";
        EXPECT_EQ(menu, c.menu);
    }
    // The base's requirement covers every effect of the family.
    qv::Ref<qv::Array<qv::Ref<System::Type>>> required =
        TarvoEngine::AttributeHelperEngine::GetRequiredComponents(TarvoEngine::TypeObjectOf<Game::Twirl>());
    // Fatal on purpose, as the loop below reads through the array.
    ASSERT_FALSE(required.IsNull());
    // Null entries are skipped and the rest must be exactly one camera type, so an extra
    // requirement or a duplicate fails as well as a missing one.
    std::vector<const System::Type*> named;
    for (int32_t i = 0; i < required->Length(); ++i)
        if ((*required)[i] != nullptr)
            named.push_back((*required)[i].get());
    EXPECT_EQ(named, (std::vector<const System::Type*>{TarvoEngine::TypeObjectOf<TarvoEngine::Camera>().get()}));
}
} // namespace GameTest::ImageEffectSuite
