// Bloom and lens flares: the quarter-size bright pass blurred at one spread for every iteration, the
// stored iteration count, each flare mode's draws (and none, with the mode unread, without flares),
// the threshold vectors and the flare colours.
#include "Game/Camera/ImageEffects/BloomAndLensFlares.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Tests/Game/Camera/ImageEffects/EffectTestSupport.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace GameTest::BloomAndLensFlaresSuite
{
namespace L = Game::GraphRuntimeLiterals;
using TarvoEngine::Material;
using TarvoEngine::Vector4;

// Renders frames through the bloom effect and compares the draws, pooled temporaries and material
// values they leave behind with lists worked out by hand. A test builds a component with NewBloom,
// adds the flare shaders if the case needs them, sets fields, calls OnRenderImage with a null
// destination and then reads the results back. The draw and pool logs grow over a test, so a loop
// that checks them clears them before the frame it measures. Texture bindings come through a hook
// that this fixture installs after the base set-up.
class BloomTest : public EffectFixture
{
  protected:
    void SetUp() override
    {
        EffectFixture::SetUp();
        s_Textures.clear();
        // The unary plus turns the lambda into a plain function pointer, which can't carry
        // captures, so the sizes have to land in a static map. A later binding of the same
        // property overwrites the earlier one.
        m_SetTexture.emplace(
            TarvoEngine::icall::Material_SetTextureImpl,
            +[](qv::Ref<Material>, int32_t id, qv::Ref<TarvoEngine::Texture> t) { s_Textures[id] = Size(t); });
    }
    void TearDown() override
    {
        // Removes the hook before the base tear-down runs; left to the optional's own destructor,
        // it would stay installed until after that.
        m_SetTexture.reset();
        EffectFixture::TearDown();
    }
    qv::Ref<Game::BloomAndLensFlares> NewBloom()
    {
        qv::Ref<Game::BloomAndLensFlares> b = Add<Game::BloomAndLensFlares>(Make("Bloom"));
        b->screenBlendShader = NewShader("blend");
        b->brightPassShader = NewShader("bright");
        b->separableBlurShader = NewShader("blur");
        return b;
    }
    // Separate from NewBloom so that a case can leave the flare shaders null and show when the
    // effect manages without them.
    void AddFlareShaders(const qv::Ref<Game::BloomAndLensFlares>& b)
    {
        b->lensFlareShader = NewShader("flare");
        b->vignetteShader = NewShader("vignette");
        b->addShader = NewShader("add");
        b->anamorphicFlareShader = NewShader("stretch");
    }
    // The test shaders have no programs, so their materials keep no textures: the size last set for
    // each property is kept here.
    static inline std::map<int32_t, std::string> s_Textures;

  private:
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Material_SetTextureImpl)>> m_SetTexture;
};

// Takes the list by value, so the caller's list stays as it was and can be extended afresh for the
// next case.
std::vector<std::string> Times(std::vector<std::string> lines, const std::string& line, size_t n)
{
    lines.insert(lines.end(), n, line);
    return lines;
}

TEST_F(BloomTest, TheBloomBlursAtOneSpreadEveryIterationAndEachFlareModeDrawsItsOwnPasses)
{
    const std::string q = " 160x120 > 160x120";
    const std::vector<std::string> head = {"blend:2 640x480 > 320x240", "blend:2 320x240 > 160x120", "bright:-1" + q};
    const std::vector<std::string> ghosts = {"bright:-1" + q, "blur:-1" + q, "blur:-1" + q, "vignette:-1" + q,
                                             "flare:-1" + q};
    // The stretched flares take five draws with the stretch shader, passes 2, 3, 1, 1, 1, followed
    // by four blur draws.
    std::vector<std::string> stretched = {"stretch:2" + q, "stretch:3" + q, "stretch:1" + q, "stretch:1" + q,
                                          "stretch:1" + q};
    stretched = Times(stretched, "blur:-1" + q, 4);
    // Copied before the closing "add" draw goes on, because the blended mode puts the vignette and
    // ghost draws between the blurs and that add: 9 + 2 + 1 = 12 draws against 9 + 1 = 10.
    std::vector<std::string> blended = stretched;
    blended.insert(blended.end(), {"vignette:-1" + q, "flare:-1" + q});
    stretched.push_back("add:-1" + q);
    blended.push_back("add:-1" + q);
    const struct
    {
        // The count set and the count the component holds after the frame: 0 and -2 both come back
        // as 1, so at least one up-and-across pair is drawn. Mode 7 expects the same draws as mode
        // 2.
        int32_t iterations, stored;
        bool flares, flareShaders;
        int32_t mode;
        std::vector<std::string> flareBlits;
    } cases[] = {// Without flares the mode is never read: a ghost mode whose shaders are missing still blooms.
                 {3, 3, false, false, 0, {}},   {0, 1, false, true, 1, {}},       {-2, 1, false, true, 2, {}},
                 {2, 2, true, true, 0, ghosts}, {2, 2, true, true, 1, stretched}, {1, 1, true, true, 2, blended},
                 {2, 2, true, true, 7, blended}};
    for (const auto& k : cases)
    {
        s_Blits.clear();
        s_Pool.clear();
        std::vector<Vector4> spreads;
        // A material keeps one value per property, so the offsets are noted while the frame draws;
        // read afterwards, just the last one would be left.
        s_Watch = [&spreads](const qv::Ref<Material>& m)
        {
            if (m->get_shader()->get_name()->ToUtf8() == "blur")
                spreads.push_back(m->GetVector(L::EffectBlurOffsetsProperty()));
        };
        qv::Ref<Game::BloomAndLensFlares> b = NewBloom();
        if (k.flareShaders)
            AddFlareShaders(b);
        b->bloomBlurIterations = k.iterations;
        b->lensFlares = k.flares;
        b->lensFlareMode = k.mode;
        // Picks the pass of the final blend. It differs from the fixed pass 2 of the two
        // downsamples, so the expected lists show that the setting reaches the last draw alone.
        b->screenBlendMode = 3;
        b->Start();
        b->OnRenderImage(NewTexture(640, 480), nullptr);
        EXPECT_EQ(b->bloomBlurIterations, k.stored) << k.iterations;
        // Two blur draws per iteration. With 2 iterations and mode 1 the whole frame is 3 + 4 + 10
        // + 1 = 18 draws.
        std::vector<std::string> expected = Times(head, "blur:-1" + q, 2 * size_t(k.stored));
        expected.insert(expected.end(), k.flareBlits.begin(), k.flareBlits.end());
        expected.push_back("blend:3 160x120 > null");
        EXPECT_EQ(s_Blits, expected) << k.iterations << " " << k.flares << " " << k.mode;
        // Pins the start of the pool log: the half-size buffer goes back once the three
        // quarter-size ones are taken. The remaining releases are covered by the outstanding count
        // below.
        EXPECT_EQ(std::vector<std::string>(s_Pool.begin(), s_Pool.begin() + 5),
                  (std::vector<std::string>{"take 320x240", "take 160x120", "take 160x120", "take 160x120",
                                            "release 320x240"}));
        EXPECT_EQ(Outstanding(), 0);
        // Up then across, both at the whole count's spread in 512ths (across divided by the aspect).
        const float spread = static_cast<float>(k.stored) * 1.5f / 512.0f;
        // The flare modes draw with the blur shader too, so more offsets than the bloom's own may
        // be recorded; the loop checks the first pairs. For 2 iterations the offset is 2 x 1.5 /
        // 512, about 0.00586 up and 0.00439 across at 4:3.
        ASSERT_GE(spreads.size(), 2 * size_t(k.stored));
        for (size_t i = 0; i < 2 * size_t(k.stored); i += 2)
        {
            EXPECT_EQ((std::vector<float>{spreads[i].x, spreads[i].y}), (std::vector<float>{0.0f, spread})) << i;
            EXPECT_FLOAT_EQ(spreads[i + 1].x, spread / (4.0f / 3.0f)) << i;
            EXPECT_EQ(spreads[i + 1].y, 0.0f) << i;
        }
        EXPECT_EQ(s_Textures[TarvoEngine::Shader::PropertyToID(L::EffectColorBufferProperty())], "640x480");
        EXPECT_EQ(b->get_ScreenBlendMaterial()->GetFloat(L::EffectIntensityProperty()), 1.0f);
    }
}

TEST_F(BloomTest, ThresholdsFlareColoursAndMissingShaders)
{
    const struct
    {
        // The second number is 1 / (1 - threshold): 0.75 gives 1 / 0.25 = 4. From 1 upwards it is
        // 0, which avoids the division by zero at 1 and a negative factor of -2 at 1.5.
        float threshold, reciprocal;
    } thresholds[] = {{0.5f, 2.0f}, {0.0f, 1.0f}, {0.75f, 4.0f}, {1.0f, 0.0f}, {1.5f, 0.0f}};
    for (const auto& k : thresholds)
    {
        qv::Ref<Game::BloomAndLensFlares> b = NewBloom();
        AddFlareShaders(b);
        b->bloomThreshold = k.threshold;
        b->lensFlareThreshold = k.threshold;
        b->lensFlares = true;
        // Mode 2 draws both the stretched flares and the ghosts, so one frame fills the anamorphic
        // and the lens flare materials read below.
        b->lensFlareMode = 2;
        b->lensFlareIntensity = 2.0f;
        b->OnRenderImage(NewTexture(64, 48), nullptr);
        const Vector4 bright = b->get_BrightPassMaterial()->GetVector(L::EffectThresholdProperty());
        const Vector4 flare = b->get_AnamorphicFlareMaterial()->GetVector(L::EffectFlareThresholdProperty());
        EXPECT_EQ((std::vector<float>{bright.x, bright.y, bright.z, bright.w}),
                  (std::vector<float>{k.threshold, k.reciprocal, 0.0f, 0.0f}));
        EXPECT_EQ((std::vector<float>{flare.x, flare.y}), (std::vector<float>{k.threshold, k.reciprocal}));
        EXPECT_EQ(b->get_BrightPassMaterial()->GetFloat(L::EffectBrightAlphaProperty()), 0.5f);
        // The four default colours x the flare intensity; the tint colour A x its alpha x the intensity.
        qv::Ref<Material> m = b->get_LensFlareMaterial();
        const Vector4 a = m->GetVector(L::EffectFlareColorAProperty()),
                      d = m->GetVector(L::EffectFlareColorDProperty());
        EXPECT_EQ((std::vector<float>{a.x, a.y, a.z, a.w, d.x, d.y, d.z, d.w}),
                  (std::vector<float>{0.8f, 0.8f, 1.6f, 1.5f, 1.6f, 0.8f, 0.0f, 1.5f}));
        const Vector4 b2 = m->GetVector(L::EffectFlareColorBProperty()),
                      c = m->GetVector(L::EffectFlareColorCProperty());
        EXPECT_EQ((std::vector<float>{b2.x, b2.y, c.x, c.z}), (std::vector<float>{0.8f, 1.6f, 1.6f, 1.6f}));
        const Vector4 tint = b->get_AnamorphicFlareMaterial()->GetVector(L::EffectFlareTintProperty());
        EXPECT_FLOAT_EQ(tint.z, 0.8f * 0.75f * 2.0f);
        EXPECT_FLOAT_EQ(b->get_AnamorphicFlareMaterial()->GetFloat(L::EffectStretchWidthProperty()), 4.0f * 3.5f);
    }
    // A missing bright-pass shader, or a flare mode's missing shader, copies the source.
    for (const bool flares : {false, true})
    {
        s_Blits.clear();
        qv::Ref<Game::BloomAndLensFlares> b = NewBloom();
        if (flares)
        {
            AddFlareShaders(b);
            // The add shader belongs to the flares, yet without it the bloom is dropped as well:
            // the single expected draw is the plain copy, with no partial chain before it.
            b->addShader = nullptr;
            b->lensFlares = true;
        }
        else
            b->brightPassShader = nullptr;
        b->OnRenderImage(NewTexture(64, 48), nullptr);
        EXPECT_EQ(s_Blits, (std::vector<std::string>{"copy 64x48 > null"})) << flares;
        EXPECT_EQ(Outstanding(), 0);
    }
    ExpectEffectClass(&Game::BloomAndLensFlares::s_Type, "Image Effects/Bloom and Lens Flares (3.4)", true);
}
} // namespace GameTest::BloomAndLensFlaresSuite
