// The draw call's fill on real meshes: the shared triangle list, the two meshes used in turn, the
// refused lists (not whole quads, counts that differ, too many vertices) clearing the shown mesh and
// logging once a count, and the depth-only material drawn first.
#include "Game/Core/GameNames.h"
#include "Tests/Game/UI/WidgetTestSupport.h"

namespace GameTest
{
namespace
{
using Game::WidgetDrawCall;
using TarvoEngine::Vector3;

class WidgetDrawCallTest : public WidgetFixture
{
  protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        qv::Ref<TarvoEngine::GameObject> go = Make("Draw call");
        drawCall = go->AddComponent<WidgetDrawCall>();
        drawCall->SetMaterial(MakeMaterial("A", Game::Names::kWidgetShader));
        vertices = qv::New<Game::Vector3List>();
        uvs = qv::New<Game::Vector2List>();
        colors = qv::New<Game::Color32List>();
    }
    void TearDown() override
    {
        drawCall = nullptr;
        WidgetFixture::TearDown();
    }
    // n vertices with a coordinate each and `colorCount` colours (n when negative).
    void Lists(int32_t n, int32_t colorCount = -1)
    {
        vertices->Clear();
        uvs->Clear();
        colors->Clear();
        for (int32_t i = 0; i < n; ++i)
        {
            vertices->Add(Vector3{float(i), 0, 0});
            uvs->Add(TarvoEngine::Vector2{0, 0});
        }
        for (int32_t i = 0; i < (colorCount < 0 ? n : colorCount); ++i)
            colors->Add(TarvoEngine::Color32{255, 255, 255, 255});
    }
    void Fill() { drawCall->Fill(vertices, nullptr, nullptr, uvs, colors); }

    qv::Ref<WidgetDrawCall> drawCall;
    qv::Ref<Game::Vector3List> vertices;
    qv::Ref<Game::Vector2List> uvs;
    qv::Ref<Game::Color32List> colors;
};

TEST_F(WidgetDrawCallTest, QuadsShareOneTriangleListAndFillsAlternateTheMeshes)
{
    Lists(4);
    Fill();
    qv::Ref<TarvoEngine::Mesh> first = drawCall->GetFilledMesh();
    ASSERT_TRUE(qv::IsLive(first.get()));
    EXPECT_EQ(first.get(), drawCall->GetMeshB().get());
    EXPECT_EQ(first->get_vertexCount(), 4);
    qv::Ref<qv::Array<int32_t>> tris = first->get_triangles();
    ASSERT_EQ(tris->Length(), 6);
    const int32_t quad[] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(tris->Data()[i], quad[i]);
    EXPECT_EQ(drawCall->GetTriangleCount(), 2);
    EXPECT_EQ(first->get_hideFlags(), TarvoEngine::HideFlags(52));
    EXPECT_EQ(first->get_name()->ToUtf8(), std::string(Game::Names::kWidgetMeshPrefixB) + "A");

    Fill();
    EXPECT_EQ(drawCall->GetFilledMesh().get(), drawCall->GetMeshA().get());
    EXPECT_NE(drawCall->GetMeshA().get(), first.get());
    // The third fill lands on the first mesh again, which already holds 4 vertices: the triangles
    // stay as they are (a moved vertex shows the positions were written).
    vertices->Set(0, Vector3{7, 0, 0});
    Fill();
    EXPECT_EQ(drawCall->GetFilledMesh().get(), first.get());
    EXPECT_EQ(first->get_vertices()->Data()[0].x, 7.0f);
    EXPECT_EQ(first->get_triangles()->Length(), 6);
    EXPECT_EQ(drawCall->get_gameObject()->GetComponents<TarvoEngine::MeshFilter>()->Length(), 1);
    EXPECT_EQ(drawCall->GetRenderer()->get_sharedMaterial().get(), drawCall->GetMaterial().get());
}

TEST_F(WidgetDrawCallTest, RefusedListsClearTheShownMeshAndLogOnceACount)
{
    // Without a filter yet, only the error.
    Lists(6);
    Fill();
    EXPECT_EQ(LinesOfType('0'), 1u);
    EXPECT_TRUE(drawCall->GetFilledMesh().IsNull());

    Lists(8);
    Fill();
    qv::Ref<TarvoEngine::Mesh> shown = drawCall->GetFilledMesh();
    ASSERT_EQ(shown->get_vertexCount(), 8);
    const struct
    {
        int32_t vertices, colours;
        const char* text;
    } refused[] = {{6, -1, Game::Names::kWidgetFillRefused},
                   {8, 7, Game::Names::kWidgetFillRefused},
                   {0, -1, Game::Names::kWidgetFillRefused},
                   {65000, -1, Game::Names::kWidgetFillTooLarge}};
    for (const auto& r : refused)
    {
        Lists(8);
        Fill();
        ASSERT_EQ(drawCall->GetFilledMesh()->get_vertexCount(), 8);
        LogLines().clear();
        Lists(r.vertices, r.colours);
        Fill();
        EXPECT_EQ(drawCall->GetFilledMesh()->get_vertexCount(), 0) << r.vertices;
        ASSERT_EQ(LogLines().size(), 1u) << r.vertices;
        std::string expected = r.text;
        expected.replace(expected.find("{0}"), 3, std::to_string(r.vertices));
        EXPECT_EQ(LogLines()[0], "0 " + expected);
        // The same refusal again frame after frame logs nothing more.
        Fill();
        EXPECT_EQ(LogLines().size(), 1u);
    }
    Lists(64996);
    Fill();
    EXPECT_EQ(drawCall->GetFilledMesh()->get_vertexCount(), 64996);
    EXPECT_EQ(drawCall->GetTriangleCount(), 32498);
}

TEST_F(WidgetDrawCallTest, TheDepthPrepassDrawsTheDepthOnlyMaterialFirst)
{
    AddShader(Game::Names::kWidgetDepthShader);
    Lists(4);
    Fill();
    drawCall->SetDepthPrepass(true);
    drawCall->OnWillRenderObject();
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Material>>> list = drawCall->GetRenderer()->get_sharedMaterials();
    ASSERT_EQ(list->Length(), 2);
    EXPECT_EQ(list->Data()[0].get(), drawCall->GetDepthMaterial().get());
    EXPECT_EQ(list->Data()[1].get(), drawCall->GetMaterial().get());
    drawCall->SetDepthPrepass(false);
    drawCall->OnWillRenderObject();
    EXPECT_TRUE(drawCall->GetDepthMaterial().IsNull());
    EXPECT_EQ(drawCall->GetRenderer()->get_sharedMaterials()->Length(), 1);
}
} // namespace
} // namespace GameTest
