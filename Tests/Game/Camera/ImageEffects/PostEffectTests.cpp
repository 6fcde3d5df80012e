// The second family's base and Fisheye: materials built once per shader and re-checked every frame
// (never saved, replaced when the shader changes), a missing or unsupported shader logged, the
// effect kept enabled and the frame copied through, and the fisheye's strength on a 4:3 source.
#include "Game/Camera/ImageEffects/PostEffect.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Game/MaterialTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <optional>
#include <string>
#include <vector>

namespace GameTest::PostEffectSuite
{
namespace L = Game::GraphRuntimeLiterals;
using TarvoEngine::Material;
using TarvoEngine::RenderTexture;
using TarvoEngine::Texture;

class PostEffectTest : public MaterialFixture
{
  public:
    static inline std::vector<std::string> s_Blits;
    static inline bool s_ShaderSupported = true;

  protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
        s_Blits.clear();
        s_ShaderSupported = true;
        m_Copy.emplace(TarvoEngine::icall::Graphics_Blit, &Copy);
        m_Through.emplace(TarvoEngine::icall::Graphics_Internal_BlitMaterial, &Through);
        m_Supported.emplace(TarvoEngine::icall::Shader_get_isSupported, &Supported);
        m_Effects.emplace(TarvoEngine::icall::SystemInfo_get_supportsImageEffects, &Effects);
    }
    void TearDown() override
    {
        m_Effects.reset();
        m_Supported.reset();
        m_Through.reset();
        m_Copy.reset();
        MaterialFixture::TearDown();
    }
    qv::Ref<TarvoEngine::Shader> NewShader()
    {
        auto* shader =
            static_cast<::Shader*>(Object::Produce(::TypeOf<::Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        natives.push_back(shader);
        return qv::AsObject<TarvoEngine::Shader>(GetOrCreateScriptingWrapper(shader));
    }
    qv::Ref<RenderTexture> NewSource(int32_t w, int32_t h)
    {
        auto* rt = static_cast<::RenderTexture*>(
            Object::Produce(::TypeOf<::RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        natives.push_back(rt);
        qv::Ref<RenderTexture> r = qv::AsObject<RenderTexture>(GetOrCreateScriptingWrapper(rt));
        r->set_width(w);
        r->set_height(h);
        return r;
    }
    static size_t Count(const std::vector<std::string>& lines, const qv::Ref<System::String>& text)
    {
        size_t n = 0;
        for (const std::string& line : lines)
            n += line.find(text->ToUtf8()) != std::string::npos;
        return n;
    }

  private:
    static void Copy(qv::Ref<Texture>, qv::Ref<RenderTexture>) { s_Blits.push_back("copy"); }
    static void Through(qv::Ref<Texture>, qv::Ref<RenderTexture>, qv::Ref<Material> m, int32_t pass, bool)
    {
        s_Blits.push_back(std::to_string(static_cast<int32_t>(m->get_hideFlags())) + "/" + std::to_string(pass));
    }
    static bool Supported(qv::Ref<TarvoEngine::Shader>) { return s_ShaderSupported; }
    static bool Effects() { return true; }
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Graphics_Blit)>> m_Copy;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Graphics_Internal_BlitMaterial)>> m_Through;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Shader_get_isSupported)>> m_Supported;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::SystemInfo_get_supportsImageEffects)>> m_Effects;
};

TEST_F(PostEffectTest, TheFisheyeStrengthFollowsTheSourceAspect)
{
    const struct
    {
        int32_t w, h;
        float sx, sy, x, y;
    } cases[] = {{640, 480, 0.05f, 0.05f, 0.0104167f, 0.0078125f}, {480, 480, 0.1f, 0.2f, 0.015625f, 0.03125f}};
    for (const auto& c : cases)
    {
        qv::Ref<Game::Fisheye> fisheye = Add<Game::Fisheye>(Make("Fisheye"));
        EXPECT_EQ(fisheye->strengthX, 0.05f);
        fisheye->fisheyeShader = NewShader();
        fisheye->strengthX = c.sx;
        fisheye->strengthY = c.sy;
        fisheye->Start();
        fisheye->OnRenderImage(NewSource(c.w, c.h), nullptr);
        ASSERT_TRUE(fisheye->get_Material() != nullptr);
        const TarvoEngine::Vector4 v = fisheye->get_Material()->GetVector(L::EffectAmountProperty());
        EXPECT_NEAR(v.x, c.x, 1e-6f);
        EXPECT_NEAR(v.y, c.y, 1e-6f);
        EXPECT_NEAR(v.z, c.x, 1e-6f);
        EXPECT_NEAR(v.w, c.y, 1e-6f);
    }
    EXPECT_EQ(s_Blits, (std::vector<std::string>{"52/-1", "52/-1"}));
}

TEST_F(PostEffectTest, MaterialsAreKeptPerShaderAndReplacedWhenTheShaderChanges)
{
    qv::Ref<Game::Fisheye> fisheye = Add<Game::Fisheye>(Make("Fisheye"));
    fisheye->fisheyeShader = NewShader();
    fisheye->Start();
    qv::Ref<Material> first = fisheye->get_Material();
    ASSERT_TRUE(first != nullptr);
    EXPECT_EQ(static_cast<int32_t>(first->get_hideFlags()), 52);
    fisheye->OnRenderImage(NewSource(64, 32), nullptr);
    EXPECT_EQ(fisheye->get_Material().get(), first.get()) << "the same shader keeps its material";
    fisheye->fisheyeShader = NewShader();
    fisheye->OnRenderImage(NewSource(64, 32), nullptr);
    ASSERT_TRUE(fisheye->get_Material() != nullptr);
    EXPECT_NE(fisheye->get_Material().get(), first.get()) << "a swapped shader gets a new material next frame";
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(PostEffectTest, AMissingOrUnsupportedShaderIsLoggedAndTheFrameCopied)
{
    qv::Ref<Game::Fisheye> missing = Add<Game::Fisheye>(Make("No Shader"));
    missing->Start();
    missing->OnRenderImage(NewSource(64, 32), nullptr);
    missing->OnRenderImage(NewSource(64, 32), nullptr);
    EXPECT_TRUE(missing->get_enabled());
    EXPECT_TRUE(missing->get_Material() == nullptr);
    EXPECT_EQ(Count(LogLines(), L::EffectMissingShader()), 3u) << "at Start and every frame";
    EXPECT_EQ(s_Blits, (std::vector<std::string>{"copy", "copy"}));

    LogLines().clear();
    s_Blits.clear();
    s_ShaderSupported = false;
    qv::Ref<Game::Fisheye> unsupported = Add<Game::Fisheye>(Make("Old Device"));
    unsupported->fisheyeShader = NewShader();
    unsupported->Start();
    unsupported->OnRenderImage(NewSource(64, 32), nullptr);
    EXPECT_TRUE(unsupported->get_enabled());
    EXPECT_TRUE(unsupported->get_Material() == nullptr);
    EXPECT_EQ(Count(LogLines(), L::EffectUnsupportedHead()), 2u) << "the report, once a call";
    EXPECT_EQ(Count(LogLines(), L::EffectShaderUnsupportedTail()), 4u) << "the report and the shader error";
    EXPECT_EQ(s_Blits, (std::vector<std::string>{"copy"}));
    // CreateMaterial says nothing about an unsupported shader.
    LogLines().clear();
    EXPECT_TRUE(unsupported->CreateMaterial(unsupported->fisheyeShader, nullptr) == nullptr);
    EXPECT_TRUE(LogLines().empty());
}
} // namespace GameTest::PostEffectSuite
