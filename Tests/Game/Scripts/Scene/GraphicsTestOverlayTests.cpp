// The fill-rate overlay: typed grid sizes and layer counts build their stacks (vertices, indices
// and coordinates as laid out) or, outside their ranges or not numbers, nothing and keep the
// layers with one warning; a rebuild replaces every layer; the typed height sets a proportional
// resolution within its range; hidden, a touch within the first second keeps it hidden.
#include "Game/Scripts/Scene/GraphicsTestOverlay.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/Mesh.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <string>

namespace GameTest::GraphicsOverlaySuite
{
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

// Types values into the overlay's text fields, calls its methods directly and checks the layers,
// meshes and resolution that result. The touch count, the shader level and the screen resolution
// are engine calls, replaced here by plain functions that read or write these variables. They
// stand at namespace level because a plain function pointer cannot carry a fixture with it. A
// layer is a child of the overlay's transform with a mesh of its own, so the child count serves as
// the layer count.
int32_t g_Touches = 0;
int32_t g_Lod = 0;
int32_t g_Width = 0;
int32_t g_Height = 0;
int32_t OverlayTouchCount()
{
    return g_Touches;
}
void SetOverlayLod(int32_t lod)
{
    g_Lod = lod;
}
// Keeps the size and ignores the other two arguments.
void SetOverlayResolution(int32_t w, int32_t h, bool, int32_t)
{
    g_Width = w;
    g_Height = h;
}

class GraphicsOverlayTest : public PuzzleFixture
{
  protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        // The variables outlive a test, so each one starts from zero.
        g_Touches = g_Lod = g_Width = g_Height = 0;
        // The replacements are in place before the overlay exists, so none of its calls reaches
        // the real functions.
        touches.emplace(TarvoEngine::icall::Input_get_touchCount, &OverlayTouchCount);
        lod.emplace(TarvoEngine::icall::Shader_set_globalMaximumLOD, &SetOverlayLod);
        resolution.emplace(TarvoEngine::icall::Screen_SetResolution, &SetOverlayResolution);
        overlay = Add<Game::GraphicsTestOverlay>(Make("Overlay"));
    }
    void TearDown() override
    {
        // The suite's objects go without their destroy messages; the meshes are the overlay's own.
        if (qv::IsLive(overlay.get()))
            overlay->OnDestroy();
        // Removed only after the overlay has cleaned up, and in the reverse order of installing
        // them.
        resolution.reset();
        lod.reset();
        touches.reset();
        PuzzleFixture::TearDown();
    }
    int32_t Layers() const { return overlay->get_transform()->get_childCount(); }
    qv::Ref<TarvoEngine::Mesh> LayerMesh(int32_t i) const
    {
        // The shared mesh is the very one the overlay assigned; reading it makes no copy that
        // somebody would have to destroy.
        return overlay->get_transform()
            ->GetChild(i)
            ->get_gameObject()
            ->GetComponent<TarvoEngine::MeshFilter>()
            ->get_sharedMesh();
    }
    // Goes through the text fields, so parsing and range checks are part of every build.
    void Build(const char* size, const char* layers)
    {
        overlay->GridSizeText = Text(size);
        overlay->LayerCountText = Text(layers);
        overlay->BuildGrids();
    }

    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Input_get_touchCount)>> touches;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Shader_set_globalMaximumLOD)>> lod;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Screen_SetResolution)>> resolution;
    qv::Ref<Game::GraphicsTestOverlay> overlay;
};

TEST_F(GraphicsOverlayTest, StartBuildsTheDefaultStackAndSetsTheShaderLevel)
{
    overlay->Start();
    EXPECT_EQ(Layers(), 4);
    // The default grid is 16 by 16 vertices, in four layers one unit apart in depth.
    EXPECT_EQ(LayerMesh(0)->get_vertexCount(), 16 * 16);
    EXPECT_EQ(overlay->HeightText->ToUtf8(), "500");
    // Start records the screen size, 1000 by 500 here, as the base for later changes of
    // resolution.
    EXPECT_EQ(overlay->StartWidth, 1000);
    EXPECT_EQ(g_Lod, 200);
    for (int32_t j = 0; j < 4; ++j)
    {
        EXPECT_EQ(overlay->get_transform()->GetChild(j)->get_localPosition(), (Vector3{0, 0, float(j)}));
        EXPECT_EQ(overlay->get_transform()->GetChild(j)->get_gameObject()->get_name()->ToUtf8(), "Grid Layer");
    }
}

TEST_F(GraphicsOverlayTest, AGridIsLaidOutRowByRowWithCoordinatesInStepsOfOneNth)
{
    // Three vertices a side span 5 units, so they lie 2.5 apart, from -2.5 to 2.5 across and from
    // 2.5 down to -2.5. The index of a vertex is row * 3 + column.
    Build("3", "1");
    ASSERT_EQ(Layers(), 1);
    qv::Ref<TarvoEngine::Mesh> mesh = LayerMesh(0);
    auto vertices = mesh->get_vertices();
    auto uv = mesh->get_uv();
    auto triangles = mesh->get_triangles();
    ASSERT_EQ(vertices->get_Length(), 9);
    EXPECT_EQ((*vertices)[0], (Vector3{-2.5f, 2.5f, 0}));
    EXPECT_EQ((*vertices)[5], (Vector3{2.5f, 0, 0})); // row 1, column 2
    EXPECT_EQ((*vertices)[8], (Vector3{2.5f, -2.5f, 0}));
    EXPECT_EQ((*uv)[5], (Vector2{2.0f / 3.0f, 1.0f / 3.0f}));
    EXPECT_EQ((*uv)[8], (Vector2{2.0f / 3.0f, 2.0f / 3.0f})) << "the last row and column stop short of 1";
    // Three vertices a side make 2 * 2 = 4 cells, with two triangles or six indices each.
    ASSERT_EQ(triangles->get_Length(), 24);
    const int32_t firstCell[] = {0, 1, 3, 1, 4, 3};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ((*triangles)[i], firstCell[i]);
    // The fourth cell begins at index 3 * 6 = 18, and its first corner is row 1, column 1, which
    // is vertex 4.
    EXPECT_EQ((*triangles)[18], 4) << "the last cell starts at 4";
}

TEST_F(GraphicsOverlayTest, TypedValuesOutsideTheirRangesBuildNothingAndKeepTheLayers)
{
    Build("4", "3");
    ASSERT_EQ(Layers(), 3);
    // Apart from the last pair, where both texts are empty, one value of each pair is wrong and
    // the other would be accepted. The last pair must still give a single warning.
    const struct
    {
        const char* size;
        const char* layers;
    } bad[] = {{"1", "4"}, {"0", "4"},  {"255", "2"}, {"70000", "2"}, {"four", "2"},
               {"4", "0"}, {"4", "-1"}, {"4", "65"},  {"4", "many"},  {"", ""}};
    for (const auto& b : bad)
    {
        LogLines().clear();
        Build(b.size, b.layers);
        EXPECT_EQ(Layers(), 3) << b.size << " " << b.layers;
        // The layers kept are the old ones with their 4 * 4 vertices, not new ones in the same
        // number.
        EXPECT_EQ(LayerMesh(0)->get_vertexCount(), 16) << b.size;
        EXPECT_EQ(WarningLines().size(), 1u) << b.size << " " << b.layers;
    }
    // Rebuilding replaces every layer, at the largest size too.
    Build("254", "2");
    // The count is read straight after the build, so the three old layers must already be off the
    // transform by then.
    EXPECT_EQ(Layers(), 2);
    EXPECT_EQ(LayerMesh(1)->get_vertexCount(), 254 * 254);
    Build("2", "5");
    EXPECT_EQ(Layers(), 5);
    // The smallest grid, a single cell.
    EXPECT_EQ(LayerMesh(4)->get_vertexCount(), 4);
}

TEST_F(GraphicsOverlayTest, TheTypedHeightSetsAProportionalResolutionWithinItsRange)
{
    // Needed for the starting size that the proportions are taken from.
    overlay->Start();
    const struct
    {
        const char* height;
        int32_t width; // 0: nothing set
        // The scale is the typed height over the starting 500, and the width is 1000 times that:
        // 250 gives 0.5 and 500, while 16 gives 0.032 and 32. Heights of 16 and 2000 are still
        // accepted, 15 and 2001 are not.
        float scale;
    } heights[] = {{"250", 500, 0.5f}, {"2000", 4000, 4.0f}, {"15", 0, 1.0f},
                   {"2001", 0, 1.0f},  {"tall", 0, 1.0f},    {"16", 32, 0.032f}};
    for (const auto& h : heights)
    {
        g_Width = g_Height = 0;
        // Put back to 1, so a refused height is seen to leave the scale alone and no result
        // carries over from the case before.
        overlay->GuiScale = 1.0f;
        overlay->HeightText = Text(h.height);
        overlay->ApplyHeight();
        EXPECT_EQ(g_Width, h.width) << h.height;
        EXPECT_FLOAT_EQ(overlay->GuiScale, h.scale) << h.height;
    }
    overlay->ResetResolution();
    EXPECT_EQ(g_Width, 1000);
    EXPECT_EQ(g_Height, 500);
    // The text returns to the starting height as well, replacing the 16 typed last.
    EXPECT_EQ(overlay->HeightText->ToUtf8(), "500");
}

TEST_F(GraphicsOverlayTest, HiddenATouchWithinTheFirstSecondKeepsItHidden)
{
    overlay->Visible = false;
    overlay->HiddenTime = 0.0f;
    // A quarter has an exact float value, so four frames add up to exactly one second.
    s_DeltaTime = 0.25f;
    // The touch is held from the start, as when the finger that hid the overlay has not been
    // lifted yet.
    g_Touches = 1;
    for (int i = 0; i < 4; ++i)
    {
        overlay->OnGUI();
        overlay->Update();
        EXPECT_FALSE(overlay->Visible) << "after " << overlay->HiddenTime << " s";
    }
    overlay->OnGUI();
    // Waiting alone must not bring the overlay back; it takes a touch after the first second.
    g_Touches = 0;
    overlay->Update();
    EXPECT_FALSE(overlay->Visible) << "no touch";
    g_Touches = 1;
    overlay->Update();
    EXPECT_TRUE(overlay->Visible);
}
} // namespace GameTest::GraphicsOverlaySuite
