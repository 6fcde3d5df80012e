// Depth of field: its dividers, when the foreground is blurred, the blur's blit counts, the stored
// smoothness, a camera without a depth range, bokeh without its shader switched off silently, bokeh
// drawn from the cached quad grid, and the grid itself (meshes of at most 10833 quads, kept while the
// texel count holds).
#include "Game/Camera/ImageEffects/DepthOfField.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Managed/TarvoEngine/Mesh.h"
#include "Platform/ClassLibrary/System/Exceptions.h"
#include "Platform/Qorvex/Exception.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Game/Camera/ImageEffects/EffectTestSupport.h"
#include "Tests/Runtime/MeshData/MeshGeometryBytes.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace GameTest::DepthOfFieldSuite
{
namespace L = Game::GraphRuntimeLiterals;
using TarvoEngine::Material;
using TarvoEngine::Vector4;

class DepthOfFieldTest : public EffectFixture
{
  protected:
    void SetUp() override
    {
        EffectFixture::SetUp();
        s_Meshes.clear();
        s_Filters.clear();
        using namespace TarvoEngine::icall;
        m_ToViewport.emplace(
            Camera_INTERNAL_CALL_WorldToViewportPoint,
            +[](qv::Ref<TarvoEngine::Camera>, TarvoEngine::Vector3& p, TarvoEngine::Vector3& out) {
                out = TarvoEngine::Vector3{0.5f, 0.5f, p.z};
            });
        m_Active.emplace(
            RenderTexture_set_active, +[](qv::Ref<TarvoEngine::RenderTexture>) {});
        m_Clear.emplace(
            GL_INTERNAL_CALL_Internal_Clear,
            +[](bool, bool, TarvoEngine::Color&, float) { s_Blits.push_back("clear"); });
        m_Push.emplace(
            GL_PushMatrix, +[] {});
        m_Pop.emplace(
            GL_PopMatrix, +[] {});
        m_Identity.emplace(
            GL_LoadIdentity, +[] {});
        m_Pass.emplace(
            Material_SetPass, +[](qv::Ref<Material>, int32_t) { return true; });
        m_Draw.emplace(
            Graphics_INTERNAL_CALL_Internal_DrawMeshNow2,
            +[](qv::Ref<TarvoEngine::Mesh> mesh, int32_t, TarvoEngine::Matrix4x4&)
            { s_Meshes.push_back(mesh->get_vertexCount() / 4); });
        m_Filter.emplace(
            Texture_set_filterMode,
            +[](qv::Ref<TarvoEngine::Texture> t, TarvoEngine::FilterMode m)
            { s_Filters.push_back(Size(t) + (m == TarvoEngine::FilterMode::Point ? " point" : " bilinear")); });
    }
    void TearDown() override
    {
        Game::BokehQuadMeshes::Cleanup();
        m_Filter.reset();
        m_Draw.reset();
        m_Pass.reset();
        m_Identity.reset();
        m_Pop.reset();
        m_Push.reset();
        m_Clear.reset();
        m_Active.reset();
        m_ToViewport.reset();
        EffectFixture::TearDown();
    }
    // A depth of field on a camera (near 0.5, far 50) with its blur and main shaders.
    qv::Ref<Game::DepthOfField> NewDepthOfField()
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Focus");
        qv::Ref<TarvoEngine::Camera> camera = Add<TarvoEngine::Camera>(go);
        camera->set_nearClipPlane(0.5f);
        camera->set_farClipPlane(50.0f);
        qv::Ref<Game::DepthOfField> d = Add<Game::DepthOfField>(go);
        d->dofBlurShader = NewShader("blur");
        d->dofShader = NewShader("dof");
        return d;
    }
    static size_t Count(const std::string& line) { return size_t(std::count(s_Blits.begin(), s_Blits.end(), line)); }
    // The quads of every mesh drawn, in order.
    static inline std::vector<int32_t> s_Meshes;
    static inline std::vector<std::string> s_Filters;

  private:
    template <class Stub> using Scoped = std::optional<ScopedInternalCall<Stub>>;
    Scoped<decltype(TarvoEngine::icall::Camera_INTERNAL_CALL_WorldToViewportPoint)> m_ToViewport;
    Scoped<decltype(TarvoEngine::icall::RenderTexture_set_active)> m_Active;
    Scoped<decltype(TarvoEngine::icall::GL_INTERNAL_CALL_Internal_Clear)> m_Clear;
    Scoped<decltype(TarvoEngine::icall::GL_PushMatrix)> m_Push;
    Scoped<decltype(TarvoEngine::icall::GL_PopMatrix)> m_Pop;
    Scoped<decltype(TarvoEngine::icall::GL_LoadIdentity)> m_Identity;
    Scoped<decltype(TarvoEngine::icall::Material_SetPass)> m_Pass;
    Scoped<decltype(TarvoEngine::icall::Graphics_INTERNAL_CALL_Internal_DrawMeshNow2)> m_Draw;
    Scoped<decltype(TarvoEngine::icall::Texture_set_filterMode)> m_Filter;
};

TEST_F(DepthOfFieldTest, DividersForegroundAndTheBlursBlitCounts)
{
    const struct
    {
        int32_t resolution, divider, low;
        std::string medium, lowSize;
    } dividers[] = {{2, 1, 2, "640x480", "320x240"},
                    {3, 2, 2, "320x240", "320x240"},
                    {4, 2, 4, "320x240", "160x120"},
                    {1, 1, 1, "640x480", "640x480"},
                    {7, 1, 1, "640x480", "640x480"}};
    for (const auto& k : dividers)
    {
        qv::Ref<Game::DepthOfField> d = NewDepthOfField();
        d->resolution = k.resolution;
        EXPECT_EQ(d->BaseDivider(), k.divider) << k.resolution;
        EXPECT_EQ(d->LowResolutionDivider(d->BaseDivider()), k.low) << k.resolution;
        s_Blits.clear();
        s_Pool.clear();
        d->OnRenderImage(NewTexture(640, 480), nullptr);
        std::vector<std::string> downsamples;
        std::copy_if(s_Blits.begin(), s_Blits.end(), std::back_inserter(downsamples),
                     [](const std::string& line) { return line.rfind("dof:6 ", 0) == 0; });
        EXPECT_EQ(downsamples,
                  (std::vector<std::string>{"dof:6 640x480 > " + k.medium, "dof:6 " + k.medium + " > " + k.lowSize}))
            << k.resolution;
        EXPECT_EQ(Outstanding(), 0);
    }
    // Quality 1 never blurs the foreground, quality 2 not with the focus at the near plane either.
    const struct
    {
        int32_t quality;
        float focalPoint, smoothness, storedSmoothness;
        bool foreground;
    } qualities[] = {{1, 5.0f, 0.5f, 0.5f, false},
                     {2, 0.5f, -1.0f, 0.0f, false},
                     {2, 5.0f, 0.25f, 0.25f, true},
                     {3, 0.25f, 1.0f, 1.0f, false},
                     {3, 0.50001f, 0.0f, 0.0f, true}};
    for (const auto& k : qualities)
    {
        qv::Ref<Game::DepthOfField> d = NewDepthOfField();
        d->quality = k.quality;
        d->focalPoint = k.focalPoint;
        d->smoothness = k.smoothness;
        s_Blits.clear();
        s_Pool.clear();
        d->OnRenderImage(NewTexture(640, 480), nullptr);
        EXPECT_EQ(d->smoothness, k.storedSmoothness) << k.quality << " " << k.focalPoint;
        EXPECT_EQ(Count("dof:5 640x480 > 640x480"), k.foreground ? 1u : 0u) << k.quality << " " << k.focalPoint;
        EXPECT_EQ(Count("dof:4 640x480 > null"), k.foreground ? 1u : 0u) << k.quality << " " << k.focalPoint;
        EXPECT_EQ(Count("dof:0 640x480 > " + std::string(k.foreground ? "640x480" : "null")), 1u) << k.quality;
        // The focus 4.5 past the near plane, as a fraction of the depth range, and the simple curves.
        EXPECT_FLOAT_EQ(d->focalDistance01, (k.focalPoint - 0.5f) / 49.5f);
        EXPECT_FLOAT_EQ(d->nearCurve, d->focalDistance01 * k.storedSmoothness);
        EXPECT_EQ(Outstanding(), 0);
    }
    const struct
    {
        int32_t iterations;
        size_t blits;
    } blurs[] = {{0, 2}, {1, 2}, {2, 4}, {3, 6}, {5, 6}};
    for (const auto& k : blurs)
    {
        qv::Ref<Game::DepthOfField> d = NewDepthOfField();
        d->CreateMaterials();
        s_Blits.clear();
        s_Pool.clear();
        d->Blur(NewTexture(64, 32), NewTexture(64, 32), k.iterations, 1, 2.0f);
        EXPECT_EQ(s_Blits.size(), k.blits) << k.iterations;
        EXPECT_EQ(Count("blur:1 64x32 > 64x32"), k.blits) << k.iterations;
        EXPECT_EQ(s_Pool, (std::vector<std::string>{"take 64x32", "release 64x32"})) << k.iterations;
    }
}

TEST_F(DepthOfFieldTest, NoDepthRangeOrShaderCopiesAndBokehWithoutItsShaderIsSwitchedOffSilently)
{
    qv::Ref<Game::DepthOfField> d = NewDepthOfField();
    d->get_gameObject()->GetComponent<TarvoEngine::Camera>()->set_farClipPlane(0.5f);
    d->OnRenderImage(NewTexture(64, 32), nullptr);
    EXPECT_EQ(s_Blits, (std::vector<std::string>{"copy 64x32 > null"})) << "far at the near plane";
    s_Blits.clear();
    d = NewDepthOfField();
    d->dofShader = nullptr;
    LogLines().clear();
    d->OnRenderImage(NewTexture(64, 32), nullptr);
    EXPECT_EQ(s_Blits, (std::vector<std::string>{"copy 64x32 > null"})) << "without the main shader";
    s_Blits.clear();
    d = NewDepthOfField();
    d->bokehEnabled = true;
    LogLines().clear();
    d->OnRenderImage(NewTexture(64, 32), nullptr);
    EXPECT_FALSE(d->bokehEnabled);
    EXPECT_FALSE(d->bokehSupported);
    EXPECT_TRUE(LogLines().empty());
    EXPECT_TRUE(s_Meshes.empty());
    EXPECT_EQ(Count("dof:11 32x16 > 16x8"), 0u);
    EXPECT_EQ(Outstanding(), 0);
}

TEST_F(DepthOfFieldTest, BokehDrawsTheCachedGridOverItsPointsInTheBackgroundAndForeground)
{
    qv::Ref<Game::DepthOfField> d = NewDepthOfField();
    d->bokehShader = NewShader("bokeh");
    d->bokehEnabled = true;
    d->bokehTargets = 3;
    d->quality = 2;
    d->focalPoint = 5.0f;
    d->OnRenderImage(NewTexture(640, 480), nullptr);
    // Resolution 4: the points and the accumulation at a quarter, 160 x 120 = 19200 quads in two meshes.
    EXPECT_EQ(s_Meshes, (std::vector<int32_t>{10833, 8367, 10833, 8367}));
    EXPECT_EQ(Count("dof:11 320x240 > 160x120"), 2u);
    EXPECT_EQ(Count("dof:8 160x120 > 320x240"), 1u) << "the background's bokeh onto the defocus";
    EXPECT_EQ(Count("dof:8 160x120 > null"), 1u) << "the foreground's onto the destination";
    EXPECT_EQ(std::count(s_Filters.begin(), s_Filters.end(), "160x120 point"), 2);
    EXPECT_EQ(s_Filters.back(), "160x120 bilinear");
    const Vector4 scale = d->get_BokehMaterial()->GetVector(L::EffectAspectScaleProperty());
    const float s = 2.0f / 160.0f + 2.4f * 1.75f * 2.0f / 512.0f;
    EXPECT_FLOAT_EQ(scale.x, s);
    EXPECT_FLOAT_EQ(scale.y, s * 160.0f / 120.0f);
    EXPECT_FLOAT_EQ(d->get_BokehMaterial()->GetFloat(L::EffectIntensityProperty()), 0.15f);
    EXPECT_EQ(Outstanding(), 0);
    // The next frame reuses the grid.
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Mesh>>> before = Game::BokehQuadMeshes::GetMeshes(160, 120);
    d->OnRenderImage(NewTexture(640, 480), nullptr);
    EXPECT_EQ(Game::BokehQuadMeshes::GetMeshes(160, 120).get(), before.get());
    d->OnDisable();
    EXPECT_FALSE(Game::BokehQuadMeshes::HasMeshes());
}

TEST_F(DepthOfFieldTest, TheQuadGridHoldsOneQuadATexelInMeshesOfAtMost10833)
{
    using Game::BokehQuadMeshes;
    EXPECT_FALSE(BokehQuadMeshes::HasMeshes());
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Mesh>>> meshes = BokehQuadMeshes::GetMeshes(120, 100);
    ASSERT_EQ(meshes->Length(), 2);
    EXPECT_EQ((*meshes)[0]->get_vertexCount(), 4 * 10833);
    EXPECT_EQ((*meshes)[1]->get_vertexCount(), 4 * 1167);
    EXPECT_EQ(static_cast<int32_t>((*meshes)[0]->get_hideFlags()), 52);
    EXPECT_TRUE(BokehQuadMeshes::HasMeshes());
    EXPECT_EQ(BokehQuadMeshes::GetMeshes(100, 120).get(), meshes.get()) << "the same texel count";
    // The second mesh's first quad is texel 10833: column 33, row 90.
    qv::Ref<TarvoEngine::Mesh> second = (*meshes)[1];
    const TarvoEngine::Vector3 v = (*second->get_vertices())[0];
    const TarvoEngine::Vector2 texel = (*second->get_uv2())[3];
    EXPECT_FLOAT_EQ(v.x, 2.0f * 33.0f / 120.0f - 1.0f);
    EXPECT_FLOAT_EQ(v.y, 2.0f * 90.0f / 100.0f - 1.0f);
    EXPECT_EQ(v.z, 1.0f);
    EXPECT_FLOAT_EQ(texel.x, 33.0f / 120.0f);
    EXPECT_FLOAT_EQ(texel.y, 0.9f);
    const TarvoEngine::Vector2 corner = (*second->get_uv())[6];
    EXPECT_EQ((std::vector<float>{corner.x, corner.y}), (std::vector<float>{0.0f, 1.0f}));
    qv::Ref<qv::Array<int32_t>> triangles = second->get_triangles();
    EXPECT_EQ((std::vector<int32_t>(triangles->Data() + 6, triangles->Data() + 12)),
              (std::vector<int32_t>{4, 5, 6, 5, 6, 7}));
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Mesh>>> other = BokehQuadMeshes::GetMeshes(10, 10);
    EXPECT_NE(other.get(), meshes.get());
    EXPECT_EQ(other->Length(), 1);
    BokehQuadMeshes::Cleanup();
    EXPECT_FALSE(BokehQuadMeshes::HasMeshes());
    ExpectEffectClass(&Game::DepthOfField::s_Type, "Image Effects/Depth of Field (3.4)", true);
}
// Every quad of every mesh sits on its own texel, rows wrapping inside a mesh and across meshes.
TEST_F(DepthOfFieldTest, EveryQuadOfTheGridSitsOnItsTexel)
{
    using Game::BokehQuadMeshes;
    const int32_t w = 120, h = 100;
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Mesh>>> meshes = BokehQuadMeshes::GetMeshes(w, h);
    int32_t texel = 0, wrong = 0;
    for (int32_t m = 0; m < meshes->Length(); ++m)
    {
        qv::Ref<qv::Array<TarvoEngine::Vector3>> vertices = (*meshes)[m]->get_vertices();
        qv::Ref<qv::Array<TarvoEngine::Vector2>> texels = (*meshes)[m]->get_uv2();
        for (int32_t i = 0; i < vertices->Length(); ++i)
        {
            const int32_t at = texel + i / 4;
            const float x = static_cast<float>(at % w) / w, y = static_cast<float>(at / w) / h;
            const TarvoEngine::Vector3 v = (*vertices)[i];
            const TarvoEngine::Vector2 t = (*texels)[i];
            wrong += v.x != 2.0f * x - 1.0f || v.y != 2.0f * y - 1.0f || v.z != 1.0f || t.x != x || t.y != y;
        }
        texel += vertices->Length() / 4;
    }
    EXPECT_EQ(texel, w * h);
    EXPECT_EQ(wrong, 0);
    BokehQuadMeshes::Cleanup();
}
namespace
{
// The arrays of a grid of texel quads as a script writes them: quad q is texel first + q (the sum wraps)
// of a grid `width` texels wide, its four vertices at the texel's clip position with the corners as first
// texture coordinates and the texel as second, its two triangles.
struct QuadGridArrays
{
    qv::Ref<qv::Array<TarvoEngine::Vector3>> vertices;
    qv::Ref<qv::Array<TarvoEngine::Vector2>> corners, texels;
    qv::Ref<qv::Array<int32_t>> triangles;
};

QuadGridArrays MakeQuadGridArrays(int32_t quads, int32_t first, int32_t width, int32_t height)
{
    using TarvoEngine::Vector2;
    using TarvoEngine::Vector3;
    const int32_t n = std::max(quads, 0);
    QuadGridArrays a{qv::Array<Vector3>::New(4 * n), qv::Array<Vector2>::New(4 * n), qv::Array<Vector2>::New(4 * n),
                     qv::Array<int32_t>::New(6 * n)};
    for (int32_t q = 0; q < n; ++q)
    {
        const int32_t at = static_cast<int32_t>(static_cast<uint32_t>(first) + static_cast<uint32_t>(q));
        const float x = static_cast<float>(at % width) / static_cast<float>(width);
        const float y = static_cast<float>(at / width) / static_cast<float>(height);
        const Vector2 corner[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
        for (int32_t k = 0; k < 4; ++k)
        {
            (*a.vertices)[4 * q + k] = Vector3{2.0f * x - 1.0f, 2.0f * y - 1.0f, 1.0f};
            (*a.corners)[4 * q + k] = corner[k];
            (*a.texels)[4 * q + k] = Vector2{x, y};
        }
        const int32_t t[6] = {4 * q, 4 * q + 1, 4 * q + 2, 4 * q + 1, 4 * q + 2, 4 * q + 3};
        std::copy(std::begin(t), std::end(t), a.triangles->Data() + 6 * q);
    }
    return a;
}
} // namespace

// Each mesh of a three-mesh grid (the last shorter) is the mesh its quads' arrays give when set one by
// one in the order vertices, triangles, first and second texture coordinates: every element, the
// mesh's and the sub-mesh's bounds and the counts.
TEST_F(DepthOfFieldTest, EachGridMeshIsTheMeshItsArraysGiveSetInTurn)
{
    using Game::BokehQuadMeshes;
    using TarvoEngine::Mesh;
    const int32_t w = 240, h = 135, per = BokehQuadMeshes::kQuadsPerMesh;
    qv::Ref<qv::Array<qv::Ref<Mesh>>> meshes = BokehQuadMeshes::GetMeshes(w, h);
    ASSERT_EQ(meshes->Length(), 3);
    const auto same = [](const auto& a, const auto& b)
    {
        return a->Length() == b->Length() &&
               std::equal(a->Data(), a->Data() + a->Length(), b->Data(),
                          [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; });
    };
    for (int32_t m = 0; m < 3; ++m)
    {
        const int32_t n = std::min(per, w * h - m * per);
        const QuadGridArrays arrays = MakeQuadGridArrays(n, m * per, w, h);
        qv::Ref<Mesh> expected = Mesh::Create();
        expected->set_vertices(arrays.vertices);
        expected->set_triangles(arrays.triangles);
        expected->set_uv(arrays.corners);
        expected->set_uv2(arrays.texels);
        qv::Ref<Mesh> mesh = (*meshes)[m];
        EXPECT_TRUE(same(mesh->get_vertices(), expected->get_vertices())) << m;
        EXPECT_TRUE(same(mesh->get_uv(), expected->get_uv())) << m;
        EXPECT_TRUE(same(mesh->get_uv2(), expected->get_uv2())) << m;
        EXPECT_TRUE(same(mesh->get_triangles(), expected->get_triangles())) << m;
        EXPECT_EQ(mesh->get_subMeshCount(), 1) << m;
        const TarvoEngine::Bounds got = mesh->get_bounds(), want = expected->get_bounds();
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << m;
        const AABB& gotSub = NativeReceiverOf<::Mesh>(mesh).GetSubMesh(0).localAABB;
        const AABB& wantSub = NativeReceiverOf<::Mesh>(expected).GetSubMesh(0).localAABB;
        EXPECT_EQ(std::memcmp(&gotSub, &wantSub, sizeof gotSub), 0) << m;
        TarvoEngine::Object::DestroyImmediate(expected);
    }
    BokehQuadMeshes::Cleanup();
}
namespace
{
// What a renderer and a script can see of a mesh, as bytes: counts, layout, the vertex block, the indices,
// the mesh's and each sub-mesh's bounds and ranges.
std::vector<uint8_t> MeshBytes(const qv::Ref<TarvoEngine::Mesh>& managed)
{
    return MeshGeometryBytes(NativeReceiverOf<::Mesh>(managed));
}
} // namespace

// A grid mesh is, byte for byte and with the same log, the mesh its quads' arrays give set one by one in
// the order vertices, triangles, first and second texture coordinates: the bokeh grid's meshes, odd
// sizes within and across rows, past the 10833 of a bokeh mesh up to the 65535 vertices of a mesh and one
// quad beyond, no quads, texels out of order (a negative start, a start wrapping past the int range) and a
// height of 0 (NaN positions).
TEST_F(DepthOfFieldTest, AGridMeshIsTheMeshItsArraysGiveSetInTurnAtEverySize)
{
    using Game::BokehQuadMeshes;
    using TarvoEngine::Mesh;
    struct Grid
    {
        int32_t quads, first, width, height;
    };
    const Grid grids[] = {{10833, 0, 240, 135}, {1167, 21666, 240, 135},
                          {7, 3, 5, 3},         {4, 3, 5, 3},
                          {12000, 17, 97, 131}, {16383, 0, 128, 128},
                          {16384, 0, 128, 128}, {0, 0, 4, 4},
                          {-3, 0, 4, 4},        {5, -7, 4, 4},
                          {6, 0, 4, 0},         {2, std::numeric_limits<int32_t>::max(), 4, 4}};
    for (const Grid& g : grids)
    {
        const std::string name = std::to_string(g.quads) + " quads from " + std::to_string(g.first) + " of " +
                                 std::to_string(g.width) + " x " + std::to_string(g.height);
        const int32_t n = std::max(g.quads, 0);
        const QuadGridArrays arrays = MakeQuadGridArrays(g.quads, g.first, g.width, g.height);
        std::string gridLog, arraysLog;
        qv::Ref<Mesh> grid, expected;
        {
            ConsoleCapture log;
            grid = BokehQuadMeshes::GetMesh(g.quads, g.first, g.width, g.height);
            gridLog = log.Text();
        }
        {
            ConsoleCapture log;
            expected = Mesh::Create();
            expected->set_hideFlags(static_cast<TarvoEngine::HideFlags>(52));
            expected->set_vertices(arrays.vertices);
            expected->set_triangles(arrays.triangles);
            expected->set_uv(arrays.corners);
            expected->set_uv2(arrays.texels);
            arraysLog = log.Text();
        }
        EXPECT_TRUE(MeshBytes(grid) == MeshBytes(expected)) << name;
        // The messages, not the managed frames that led to them.
        const auto messages = [](const std::string& log)
        {
            std::string out, line;
            for (size_t at = 0; at < log.size(); at += line.size() + 1)
            {
                line = log.substr(at, log.find('\n', at) - at);
                if (!line.empty() && line.find(" (at ") == std::string::npos && line[0] != '[' && line[0] != '(')
                    out += line + "\n";
            }
            return out;
        };
        EXPECT_EQ(messages(gridLog), messages(arraysLog)) << name;
        EXPECT_EQ(gridLog.empty(), n <= 16383) << name;
        EXPECT_EQ(grid->get_hideFlags(), expected->get_hideFlags()) << name;
        TarvoEngine::Object::DestroyImmediate(grid);
        TarvoEngine::Object::DestroyImmediate(expected);
    }
}
// A grid without width raises the managed division's exception (before: the processor's trap), and
// a quad count past what the indices can count raises an overflow; neither makes a mesh.
TEST_F(DepthOfFieldTest, AGridWithoutWidthOrWithTooManyQuadsRaises)
{
    using Game::BokehQuadMeshes;
    EXPECT_THROW(BokehQuadMeshes::GetMesh(1, 0, 0, 10), System::DivideByZeroException*);
    EXPECT_THROW(BokehQuadMeshes::GetMesh(std::numeric_limits<int32_t>::max(), 0, 4, 4), System::OverflowException*);
    EXPECT_THROW(BokehQuadMeshes::GetMesh(1, std::numeric_limits<int32_t>::min(), -1, 4), System::OverflowException*);
    qv::Ref<TarvoEngine::Mesh> empty = BokehQuadMeshes::GetMesh(0, 0, 0, 0);
    EXPECT_EQ(empty->get_vertexCount(), 0) << "no quads divide nothing";
    TarvoEngine::Object::DestroyImmediate(empty);
    // An offset at the int range's end wraps as the managed sum does (before: signed overflow):
    // the second quad is texel INT32_MIN, column 0, row INT32_MIN / 4.
    qv::Ref<TarvoEngine::Mesh> mesh = BokehQuadMeshes::GetMesh(2, std::numeric_limits<int32_t>::max(), 4, 4);
    EXPECT_EQ((*mesh->get_uv2())[4].x, 0.0f);
    EXPECT_EQ((*mesh->get_uv2())[4].y, static_cast<float>(std::numeric_limits<int32_t>::min() / 4) / 4.0f);
    TarvoEngine::Object::DestroyImmediate(mesh);
}
} // namespace GameTest::DepthOfFieldSuite
