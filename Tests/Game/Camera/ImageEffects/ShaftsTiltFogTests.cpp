// The global fog: the camera copied into its settings, the frustum's far corners as matrix rows, the
// start and height reciprocals (0 for a zero scale, one warning), and the frustum quad's corners.
#include "Game/Camera/ImageEffects/ShaftsTiltFog.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/Camera/ImageEffects/EffectTestSupport.h"

#include <optional>
#include <string>
#include <vector>

namespace GameTest::ShaftsTiltFogSuite
{
namespace L = Game::GraphRuntimeLiterals;
using TarvoEngine::Material;
using TarvoEngine::Vector4;

class GlobalFogTest : public EffectFixture
{
  protected:
    void SetUp() override
    {
        EffectFixture::SetUp();
        s_Drawn.clear();
        using namespace TarvoEngine::icall;
        m_Matrix.emplace(Material_INTERNAL_CALL_SetMatrixImpl, &SetMatrix);
        m_Vertex.emplace(
            GL_Vertex3,
            +[](float x, float y, float z)
            { s_Drawn.push_back(std::to_string(int(x)) + std::to_string(int(y)) + std::to_string(int(z))); });
        m_TexCoord.emplace(
            GL_MultiTexCoord2,
            +[](int32_t unit, float x, float y)
            { s_Drawn.push_back("uv" + std::to_string(unit) + std::to_string(int(x)) + std::to_string(int(y))); });
        m_Pass.emplace(
            Material_SetPass,
            +[](qv::Ref<Material>, int32_t p)
            {
                s_Drawn.push_back("pass " + std::to_string(p));
                return true;
            });
        m_Active.emplace(
            RenderTexture_set_active, +[](qv::Ref<TarvoEngine::RenderTexture>) {});
        m_Begin.emplace(
            GL_BeginInternal, +[](int32_t) {});
        m_End.emplace(
            GL_End, +[] {});
        m_Push.emplace(
            GL_PushMatrix, +[] {});
        m_Pop.emplace(
            GL_PopMatrix, +[] {});
        m_Ortho.emplace(
            GL_LoadOrtho, +[] {});
    }
    void TearDown() override
    {
        m_Ortho.reset();
        m_Pop.reset();
        m_Push.reset();
        m_End.reset();
        m_Begin.reset();
        m_Active.reset();
        m_Pass.reset();
        m_TexCoord.reset();
        m_Vertex.reset();
        m_Matrix.reset();
        EffectFixture::TearDown();
    }
    // The test shaders have no programs, so their materials keep no matrix: the last one set is kept here.
    static inline TarvoEngine::Matrix4x4 s_Corners{};
    static inline std::vector<std::string> s_Drawn;

  private:
    template <class Stub> using Scoped = std::optional<ScopedInternalCall<Stub>>;
    static void SetMatrix(qv::Ref<Material>, int32_t, TarvoEngine::Matrix4x4& m) { s_Corners = m; }
    Scoped<decltype(TarvoEngine::icall::Material_INTERNAL_CALL_SetMatrixImpl)> m_Matrix;
    Scoped<decltype(TarvoEngine::icall::GL_Vertex3)> m_Vertex;
    Scoped<decltype(TarvoEngine::icall::GL_MultiTexCoord2)> m_TexCoord;
    Scoped<decltype(TarvoEngine::icall::Material_SetPass)> m_Pass;
    Scoped<decltype(TarvoEngine::icall::RenderTexture_set_active)> m_Active;
    Scoped<decltype(TarvoEngine::icall::GL_BeginInternal)> m_Begin;
    Scoped<decltype(TarvoEngine::icall::GL_End)> m_End;
    Scoped<decltype(TarvoEngine::icall::GL_PushMatrix)> m_Push;
    Scoped<decltype(TarvoEngine::icall::GL_PopMatrix)> m_Pop;
    Scoped<decltype(TarvoEngine::icall::GL_LoadOrtho)> m_Ortho;
};

TEST_F(GlobalFogTest, TheFogCopiesTheCameraSendsItsFarCornersAsRowsAndDrawsTheFrustumQuad)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Fog");
    qv::Ref<TarvoEngine::Camera> camera = Add<TarvoEngine::Camera>(go);
    camera->set_nearClipPlane(1.0f);
    camera->set_farClipPlane(10.0f);
    camera->set_fieldOfView(90.0f);
    camera->set_aspect(2.0f);
    go->get_transform()->set_position(TarvoEngine::Vector3{1.0f, 2.0f, 3.0f});
    qv::Ref<Game::GlobalFog> fog = Add<Game::GlobalFog>(go);
    fog->fogShader = NewShader("fog");
    fog->fogMode = 2;
    fog->OnEnable();
    EXPECT_EQ(static_cast<int32_t>(camera->get_depthTextureMode()), 1);
    fog->OnRenderImage(NewTexture(64, 32), nullptr);
    EXPECT_EQ((std::vector<float>{fog->cameraNear, fog->cameraFar, fog->cameraFov, fog->cameraAspect}),
              (std::vector<float>{1.0f, 10.0f, 90.0f, 2.0f}));
    // Near 1 under a 90 degree view at aspect 2: the corners (-+2, +-1, 1), all of one length, scaled to
    // the far plane: x 10.
    const float rows[4][4] = {{-20, 10, 10, 0}, {20, 10, 10, 0}, {20, -10, 10, 0}, {-20, -10, 10, 0}};
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c)
            EXPECT_NEAR(s_Corners.get_Item(r, c), rows[r][c], 1e-4f) << r << ", " << c;
    qv::Ref<Material> m = fog->get_FogMaterial();
    const Vector4 start = m->GetVector(L::EffectStartDistanceProperty());
    const Vector4 camPos = m->GetVector(L::EffectCameraPositionProperty());
    const Vector4 heights = m->GetVector(L::EffectFogHeightProperty());
    const float scale = std::sqrt(6.0f) * 10.0f;
    EXPECT_EQ((std::vector<float>{camPos.x, camPos.y, camPos.z, heights.x, heights.y}),
              (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f, 0.01f}));
    EXPECT_FLOAT_EQ(start.x, 1.0f / 200.0f);
    EXPECT_NEAR(start.y, scale - 200.0f, 1e-3f);
    EXPECT_FLOAT_EQ(m->GetFloat(L::EffectFogDensityProperty()), 0.01f);
    EXPECT_EQ(s_Drawn,
              (std::vector<std::string>{"pass 2", "uv000", "003", "uv010", "102", "uv011", "111", "uv001", "010"}));
    EXPECT_TRUE(s_Blits.empty());
}

TEST_F(GlobalFogTest, AZeroScaleSendsNoReciprocalWithOneWarningAndAMissingShaderCopies)
{
    const struct
    {
        float start, heightScale;
        float startInverse, heightInverse;
        size_t warnings;
    } cases[] = {{200.0f, 100.0f, 0.005f, 0.01f, 0},
                 {0.0f, 100.0f, 0.0f, 0.01f, 1},
                 {200.0f, 0.0f, 0.005f, 0.0f, 1},
                 {0.0f, 0.0f, 0.0f, 0.0f, 1}};
    for (const auto& k : cases)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Fog");
        Add<TarvoEngine::Camera>(go);
        qv::Ref<Game::GlobalFog> fog = Add<Game::GlobalFog>(go);
        fog->fogShader = NewShader("fog");
        fog->startDistance = k.start;
        fog->heightScale = k.heightScale;
        LogLines().clear();
        fog->OnRenderImage(NewTexture(64, 32), nullptr);
        fog->OnRenderImage(NewTexture(64, 32), nullptr);
        EXPECT_EQ(fog->get_FogMaterial()->GetVector(L::EffectStartDistanceProperty()).x, k.startInverse) << k.start;
        EXPECT_EQ(fog->get_FogMaterial()->GetVector(L::EffectFogHeightProperty()).y, k.heightInverse) << k.heightScale;
        EXPECT_EQ(LogLines().size(), k.warnings) << k.start << " " << k.heightScale;
    }
    qv::Ref<TarvoEngine::GameObject> go = Make("Fog");
    Add<TarvoEngine::Camera>(go);
    s_Drawn.clear();
    Add<Game::GlobalFog>(go)->OnRenderImage(NewTexture(64, 32), nullptr);
    EXPECT_EQ(s_Blits, (std::vector<std::string>{"copy 64x32 > null"}));
    EXPECT_TRUE(s_Drawn.empty());
    ExpectEffectClass(&Game::GlobalFog::s_Type, "Image Effects/Global Fog", true);
}
} // namespace GameTest::ShaftsTiltFogSuite
