// The curve colour correction (its 256-column bake in single precision, its draws by depth and
// selection, a missing curve keeping the textures), the unsharp-mask contrast (quarter-texel blur
// offsets) and the crease (its half-size depth blurred `softness` times).
#include "Game/Camera/ImageEffects/CurvesContrastCrease.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/AnimationCurve.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/Camera/ImageEffects/EffectTestSupport.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace GameTest::CurvesContrastCreaseSuite
{
namespace L = Game::GraphRuntimeLiterals;
using TarvoEngine::AnimationCurve;
using TarvoEngine::Material;
using TarvoEngine::Texture2D;
using TarvoEngine::Vector4;

// A straight curve from (0, v0) to (1, v1).
qv::Ref<AnimationCurve> StraightCurve(float v0, float v1)
{
    qv::Ref<qv::Array<TarvoEngine::Keyframe>> keys = qv::Array<TarvoEngine::Keyframe>::New(2);
    // Both tangents are the slope over a unit time span, which makes the curve's cubic collapse to
    // a line: from 1 to 0 they are -1, and the curve reads 0.75 at time 0.25.
    keys->Data()[0] = TarvoEngine::Keyframe{0.0f, v0, v1 - v0, v1 - v0};
    keys->Data()[1] = TarvoEngine::Keyframe{1.0f, v1, v1 - v0, v1 - v0};
    return qv::New<AnimationCurve>(keys);
}

// The bytes of a lookup texture's row.
std::vector<int> Row(const qv::Ref<Texture2D>& texture, int32_t row)
{
    // The block is fixed at 256 texels from column 0 and only red is compared below, so this suits
    // the 256-wide lookup textures and says nothing about their other channels.
    qv::Ref<qv::Array<TarvoEngine::Color>> pixels = texture->GetPixels(0, row, 256, 1, 0);
    std::vector<int> bytes;
    // Rounding, not truncating, gets the byte back: 128 / 255 * 255 can land just under 128 in
    // floats, and a plain cast would then give 127.
    for (int32_t i = 0; i < pixels->Length(); ++i)
        bytes.push_back(static_cast<int>(std::lround((*pixels)[i].r * 255.0f)));
    return bytes;
}

// Adds a null graphics device and a record of texture sets to the shared fixture. The record is
// static because the replacement for the engine call is a plain function, with no fixture pointer
// to reach members through.
class CurvesContrastCreaseTest : public EffectFixture
{
  protected:
    void SetUp() override
    {
        EffectFixture::SetUp();
        // The lookup textures' uploads go to the null device.
        m_DeviceScope.emplace(&SetGfxDevice, &m_Device, GetGfxDevicePtr());
        m_RealDeviceScope.emplace(&SetRealGfxDevice, &m_Device, nullptr);
        // The list outlives each test object, so without this TextureOf could report a set made by
        // an earlier test.
        s_Textures.clear();
        m_SetTexture.emplace(TarvoEngine::icall::Material_SetTextureImpl, &SetTexture);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the texture call goes first, then the base fixture, and the
        // device scopes last, so the base still has the null device while it cleans up.
        m_SetTexture.reset();
        EffectFixture::TearDown();
        m_RealDeviceScope.reset();
        m_DeviceScope.reset();
    }
    qv::Ref<Game::ColorCorrectionCurves> NewCurves(const qv::Ref<TarvoEngine::GameObject>& go)
    {
        qv::Ref<Game::ColorCorrectionCurves> c = Add<Game::ColorCorrectionCurves>(go);
        c->simpleColorCorrectionCurvesShader = NewShader("simple");
        c->colorCorrectionCurvesShader = NewShader("depth");
        c->colorCorrectionSelectiveShader = NewShader("selective");
        // Rising, falling and flat curves give each baked row its own content, so swapped channels
        // show: column 64 reads 64 in red, 191 in green and 128 in blue. The depth curves stay
        // unset, which the bake test relies on.
        c->redChannel = StraightCurve(0.0f, 1.0f);
        c->greenChannel = StraightCurve(1.0f, 0.0f);
        c->blueChannel = StraightCurve(0.5f, 0.5f);
        return c;
    }

    // The size of the texture last set on the shader's material as that property ("unset" before).
    static std::string TextureOf(const char* shader, const qv::Ref<System::String>& property)
    {
        const int32_t id = TarvoEngine::Shader::PropertyToID(property);
        std::string found = "unset";
        // There is no early exit on purpose: a later match overwrites an earlier one, which yields
        // the last set rather than the first.
        for (const TextureSet& set : s_Textures)
            if (set.shader == shader && set.id == id)
                found = set.size;
        return found;
    }

  private:
    struct TextureSet
    {
        std::string shader;
        int32_t id;
        std::string size;
    };
    // The test shaders have no programs, so their materials keep no textures: every set is recorded.
    static inline std::vector<TextureSet> s_Textures;
    static void SetTexture(qv::Ref<Material> m, int32_t id, qv::Ref<TarvoEngine::Texture> t)
    {
        // The size is stored as text at the time of the call, so the record keeps no reference to
        // the texture and can be read after the effect has dropped it.
        s_Textures.push_back({m->get_shader()->get_name()->ToUtf8(), id, Size(t)});
    }
    // Held in an optional so that the replacement begins in SetUp and ends in TearDown, not with
    // the fixture's construction and destruction.
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Material_SetTextureImpl)>> m_SetTexture;
    // Declared before the scopes that are given its address: members are destroyed in reverse
    // order, so the device outlives them.
    GfxDeviceNull m_Device;
    std::optional<ScopedGlobal<GfxDevice*>> m_DeviceScope, m_RealDeviceScope;
};

TEST_F(CurvesContrastCreaseTest, TheCurvesBakeEachOfTheir256ColumnsOnceAndAMissingCurveKeepsTheTextures)
{
    qv::Ref<Game::ColorCorrectionCurves> c = NewCurves(Make("Curves"));
    c->Start();
    c->OnRenderImage(NewTexture(64, 32), nullptr);
    // Fatal on failure, since the row checks below dereference this texture.
    ASSERT_TRUE(c->get_RgbChannelTexture() != nullptr);
    std::vector<int> up, down;
    for (int x = 0; x < 256; ++x)
    {
        up.push_back(x);
        down.push_back(255 - x);
    }
    // Column x holds the curve at x / 255: a column written twice would hold the next step's value.
    EXPECT_EQ(Row(c->get_RgbChannelTexture(), 0), up);
    EXPECT_EQ(Row(c->get_RgbChannelTexture(), 1), down);
    // The flat 0.5 is 127.5 of 255 and is expected to round up to 128 in every column.
    EXPECT_EQ(Row(c->get_RgbChannelTexture(), 2), std::vector<int>(256, 128));
    // The missing depth curves count as the identity.
    EXPECT_EQ(Row(c->get_DepthCurveTexture(), 0), up);
    for (int32_t row = 0; row < 3; ++row)
        EXPECT_EQ(Row(c->get_RgbDepthChannelTexture(), row), up) << row;
    for (const qv::Ref<Texture2D>& t : {c->get_RgbChannelTexture(), c->get_RgbDepthChannelTexture()})
        EXPECT_EQ((std::vector<int32_t>{t->get_width(), t->get_height(), static_cast<int32_t>(t->get_hideFlags()),
                                        static_cast<int32_t>(t->get_wrapMode())}),
                  (std::vector<int32_t>{256, 4, 52, 1}));

    // Without the green curve nothing is baked, silently.
    c->redChannel = StraightCurve(1.0f, 1.0f);
    // Red was just changed to a flat 1, so a bake would fill row 0 with 255. Finding the old ramp
    // there shows that one missing curve stops the other channels too.
    c->greenChannel = nullptr;
    LogLines().clear();
    c->UpdateTextures();
    EXPECT_EQ(Row(c->get_RgbChannelTexture(), 0), up);
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(CurvesContrastCreaseTest, TheCurvesDrawByDepthAndSelectionAndCopyWithoutTheirShader)
{
    // A blit line reads shader, pass, source size and destination size, with null for the final
    // target. The selective cases need two draws, so the first goes to a pooled 64x32 texture
    // which the second reads.
    const struct
    {
        bool depth, selective;
        std::vector<std::string> blits, pool;
        int32_t depthMode;
    } cases[] = {
        {false, false, {"simple:-1 64x32 > null"}, {}, 0},
        {true, false, {"depth:-1 64x32 > null"}, {}, 1},
        {false,
         true,
         {"simple:-1 64x32 > 64x32", "selective:-1 64x32 > null"},
         {"take 64x32", "to blue", "release 64x32"},
         0},
        {true,
         true,
         {"depth:-1 64x32 > 64x32", "selective:-1 64x32 > null"},
         {"take 64x32", "to blue", "release 64x32"},
         1},
    };
    for (const auto& k : cases)
    {
        s_Blits.clear();
        s_Pool.clear();
        qv::Ref<TarvoEngine::GameObject> go = Make("Curves");
        qv::Ref<TarvoEngine::Camera> camera = Add<TarvoEngine::Camera>(go);
        qv::Ref<Game::ColorCorrectionCurves> c = NewCurves(go);
        // The switches are set before OnEnable, so that both it and the draw see the case's
        // values.
        c->useDepthCorrection = k.depth;
        c->selectiveCc = k.selective;
        c->selectiveFromColor = TarvoEngine::Color{1.0f, 0.0f, 0.0f, 1.0f};
        c->selectiveToColor = TarvoEngine::Color{0.0f, 0.0f, 1.0f, 1.0f};
        // The watch writes into the pool log itself. Finding "to blue" between the take and the
        // release then shows that the colour was set by the time of the selective draw and that
        // the temporary was still held.
        s_Watch = [](const qv::Ref<Material>& m)
        {
            if (m->get_shader()->get_name()->ToUtf8() == "selective")
                s_Pool.push_back(m->GetColor(L::EffectToColorProperty()).b == 1.0f ? "to blue" : "to ?");
        };
        c->OnEnable();
        c->OnRenderImage(NewTexture(64, 32), nullptr);
        EXPECT_EQ(s_Blits, k.blits) << k.depth << k.selective;
        EXPECT_EQ(s_Pool, k.pool) << k.depth << k.selective;
        EXPECT_EQ(static_cast<int32_t>(camera->get_depthTextureMode()), k.depthMode) << k.depth;
        const char* curves = k.depth ? "depth" : "simple";
        // Texture sets pile up over the cases, and the shader's name keeps them apart: in the
        // third case the simple material still reads "unset" for the depth curve although the
        // second case set one on the depth material.
        EXPECT_EQ((std::vector<std::string>{TextureOf(curves, L::EffectColorLookupProperty()),
                                            TextureOf(curves, L::EffectDepthCurveProperty()),
                                            TextureOf(curves, L::EffectDepthColorLookupProperty())}),
                  (k.depth ? std::vector<std::string>{"256x4", "256x1", "256x4"}
                           : std::vector<std::string>{"256x4", "unset", "unset"}))
            << k.depth;
    }
    // Without the shader it needs: logged, the frame copied; the selective one missing copies too and
    // takes nothing.
    s_Watch = nullptr;
    qv::Ref<Game::ColorCorrectionCurves> c = NewCurves(Make("Curves"));
    c->simpleColorCorrectionCurvesShader = nullptr;
    s_Blits.clear();
    LogLines().clear();
    c->OnRenderImage(NewTexture(64, 32), nullptr);
    c->simpleColorCorrectionCurvesShader = NewShader("simple");
    c->colorCorrectionSelectiveShader = nullptr;
    c->selectiveCc = true;
    s_Pool.clear();
    c->OnRenderImage(NewTexture(64, 32), nullptr);
    // Blits and log lines are not cleared between the two frames, so one copy and one message are
    // expected from each.
    EXPECT_EQ(s_Blits, (std::vector<std::string>{"copy 64x32 > null", "copy 64x32 > null"}));
    EXPECT_TRUE(s_Pool.empty());
    EXPECT_EQ(LogLines().size(), 2u);
}

TEST_F(CurvesContrastCreaseTest, TheContrastEnhanceBlursTheQuarterImageByItsOwnTexels)
{
    std::vector<Vector4> offsets;
    s_Watch = [&offsets](const qv::Ref<Material>& m)
    {
        if (m->get_shader()->get_name()->ToUtf8() == "blur")
            offsets.push_back(m->GetVector(L::EffectBlurOffsetsProperty()));
    };
    qv::Ref<Game::ContrastEnhance> e = Add<Game::ContrastEnhance>(Make("Contrast"));
    e->separableBlurShader = NewShader("blur");
    e->contrastCompositeShader = NewShader("composite");
    e->blurSpread = 2.0f;
    e->intensity = std::numeric_limits<float>::quiet_NaN();
    e->threshold = 0.25f;
    LogLines().clear();
    e->Start();
    e->OnRenderImage(NewTexture(640, 480), nullptr);
    // The second frame is there to show that the warning is not repeated and that its textures are
    // released as well; the blit and pool lists below are compared for the first frame only.
    e->OnRenderImage(NewTexture(640, 480), nullptr);
    EXPECT_EQ(std::vector<std::string>(s_Blits.begin(), s_Blits.begin() + 5),
              (std::vector<std::string>{"copy 640x480 > 320x240", "copy 320x240 > 160x120", "blur:-1 160x120 > 160x120",
                                        "blur:-1 160x120 > 160x120", "composite:-1 640x480 > null"}));
    EXPECT_EQ(std::vector<std::string>(s_Pool.begin(), s_Pool.begin() + 6),
              (std::vector<std::string>{"take 320x240", "take 160x120", "take 160x120", "release 320x240",
                                        "release 160x120", "release 160x120"}));
    ASSERT_EQ(offsets.size(), 4u);
    // The spread of 2 is divided by the 160x120 target's own size, vertical pass first: 2 / 120 is
    // about 0.0167, then 2 / 160 is 0.0125. Dividing by the source's 640x480 would give a quarter
    // of that.
    EXPECT_EQ((std::vector<float>{offsets[0].x, offsets[0].y, offsets[1].x, offsets[1].y}),
              (std::vector<float>{0.0f, 2.0f / 120.0f, 2.0f / 160.0f, 0.0f}));
    // The intensity that is not a number counts as 0.5, with one warning over both frames.
    EXPECT_EQ(e->get_CompositeMaterial()->GetFloat(L::EffectAmountProperty()), 0.5f);
    EXPECT_EQ(e->get_CompositeMaterial()->GetFloat(L::EffectThresholdProperty()), 0.25f);
    EXPECT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(Outstanding(), 0);
}

TEST_F(CurvesContrastCreaseTest, TheCreaseBlursItsHalfSizeDepthSoftnessTimes)
{
    // Each softness step is one vertical and one horizontal blur, so 3 gives 6 blits; a negative
    // softness behaves like 0.
    const struct
    {
        int32_t softness;
        size_t blurs;
    } cases[] = {{0, 0}, {1, 2}, {3, 6}, {-2, 0}};
    for (const auto& k : cases)
    {
        s_Blits.clear();
        s_Pool.clear();
        std::vector<Vector4> offsets;
        s_Watch = [&](const qv::Ref<Material>& m)
        {
            const std::string name = m->get_shader()->get_name()->ToUtf8();
            if (name == "blur")
                offsets.push_back(m->GetVector(L::EffectBlurOffsetsProperty()));
        };
        qv::Ref<TarvoEngine::GameObject> go = Make("Crease");
        qv::Ref<TarvoEngine::Camera> camera = Add<TarvoEngine::Camera>(go);
        qv::Ref<Game::Crease> crease = Add<Game::Crease>(go);
        crease->blurShader = NewShader("blur");
        crease->depthFetchShader = NewShader("fetch");
        crease->creaseApplyShader = NewShader("apply");
        crease->softness = k.softness;
        crease->OnEnable();
        crease->OnRenderImage(NewTexture(640, 480), nullptr);
        EXPECT_EQ(static_cast<int32_t>(camera->get_depthTextureMode()), 1);
        // Fetch, half-size copy and apply are drawn whatever the softness, so softness 3 makes 9
        // blits. The check is fatal because the fixed positions read below need at least these
        // three.
        ASSERT_EQ(s_Blits.size(), 3 + k.blurs) << k.softness;
        EXPECT_EQ(s_Blits[0], "fetch:-1 640x480 > 640x480");
        EXPECT_EQ(s_Blits[1], "copy 640x480 > 320x240");
        EXPECT_EQ(s_Blits.back(), "apply:-1 640x480 > null");
        EXPECT_EQ(TextureOf("apply", L::EffectBlurredDepthProperty()) + " " +
                      TextureOf("apply", L::EffectFullDepthProperty()),
                  "320x240 640x480")
            << k.softness;
        ASSERT_EQ(offsets.size(), k.blurs);
        for (size_t i = 0; i < offsets.size(); ++i)
        {
            // Even draws are vertical, odd ones horizontal. The step is a fixed 1 / 512, not a
            // texel of the target, and the horizontal one is divided by the aspect: 0.00195 /
            // 1.333 is about 0.00146.
            EXPECT_FLOAT_EQ(offsets[i].x, i % 2 == 0 ? 0.0f : 1.0f / 512.0f / (640.0f / 480.0f)) << i;
            EXPECT_FLOAT_EQ(offsets[i].y, i % 2 == 0 ? 1.0f / 512.0f : 0.0f) << i;
        }
        // Both half-size textures are taken even at softness 0, so the pool log is the same for
        // each case.
        EXPECT_EQ(s_Pool, (std::vector<std::string>{"take 640x480", "take 320x240", "take 320x240", "release 640x480",
                                                    "release 320x240", "release 320x240"}));
    }
}

TEST_F(CurvesContrastCreaseTest, TheClassesCarryTheirMenuPathsTheEditModeMarkAndTheCameraRequirement)
{
    // The checks go through the static type records, so no component is created here.
    ExpectEffectClass(&Game::ColorCorrectionCurves::s_Type, "Image Effects/Color Correction", true);
    ExpectEffectClass(&Game::ContrastEnhance::s_Type, "Image Effects/Contrast Enhance (Unsharp Mask)", true);
    ExpectEffectClass(&Game::Crease::s_Type, "Image Effects/Crease", true);
}
} // namespace GameTest::CurvesContrastCreaseSuite
