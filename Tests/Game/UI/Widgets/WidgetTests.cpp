// The widget base on a real panel: what marks it changed and what does not, the refresh that clears
// a faded widget's geometry once, pixel-perfect sizes and pivot offsets, the layer it takes from its
// panel, vertices that are not finite; and the geometry buffers' panel-space copy.
#include "Game/Core/GameNames.h"
#include "Tests/Game/UI/WidgetTestSupport.h"

#include <cmath>
#include <limits>

namespace GameTest
{
namespace
{
using Game::WidgetPivot;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

// Checks single widgets on a real panel, and at the end the bare geometry buffers without one.
// Setters mark a widget as changed or queue its material on the panel, RefreshGeometry then
// refills or clears the buffers and reports whether they changed, and the panel's LateUpdate turns
// them into draw calls. Many checks therefore first bring the widget to a settled state with a
// refresh or late update, so that a mark seen later comes from the setter under test.
class WidgetTest : public WidgetFixture
{
};

TEST_F(WidgetTest, OnlyARealChangeMarksTheWidgetAndAFadedOneIsClearedOnce)
{
    qv::Ref<Game::WidgetPanel> panel = MakePanel("Panel");
    qv::Ref<QuadWidget> w = AddWidget(panel, MakeMaterial("A", Game::Names::kWidgetShader), 0);
    EXPECT_EQ(w->PanelField().get(), panel.get());
    // The first refresh has to fill the empty buffers; fills counts how often that happens. The
    // second finds nothing new and returns false.
    EXPECT_TRUE(w->RefreshGeometry(panel, true));
    EXPECT_EQ(w->fills, 1);
    EXPECT_FALSE(w->RefreshGeometry(panel, true));
    // The widget is already opaque white, so neither setter may mark it: a mark here would cost a
    // refill for equal values.
    w->SetColor(TarvoEngine::Color{1, 1, 1, 1});
    w->set_Alpha(1.0f);
    EXPECT_FALSE(w->get_HasChanged());
    EXPECT_FALSE(w->RefreshGeometry(panel, true));
    w->SetColor(TarvoEngine::Color{1, 0.5f, 1, 1});
    EXPECT_TRUE(w->get_HasChanged());
    EXPECT_TRUE(w->RefreshGeometry(panel, true));
    EXPECT_EQ(w->fills, 2);
    // A move refills; a move below the corner tolerance does not.
    w->get_transform()->set_localPosition(Vector3{0.0001f, 0, 0});
    // The offset of 0.0001 is swallowed by the tolerance, and the step to 2 is far above it.
    EXPECT_FALSE(w->RefreshGeometry(panel, true));
    w->get_transform()->set_localPosition(Vector3{2, 0, 0});
    EXPECT_TRUE(w->RefreshGeometry(panel, true));
    EXPECT_EQ(w->fills, 3);
    // Final alpha at 0.001: cleared once, then nothing.
    w->set_Alpha(0.001f);
    // Setting the alpha marks the widget but leaves its vertices in place; they go with the next
    // refresh.
    EXPECT_TRUE(w->get_Geometry()->HasGeometry());
    // Clearing is a change too and returns true, so that the panel drops the old vertices from its
    // mesh. The limit is inclusive: at exactly 0.001 the widget is not visible.
    EXPECT_TRUE(w->RefreshGeometry(panel, true));
    EXPECT_FALSE(w->get_Geometry()->HasGeometry());
    EXPECT_FALSE(w->RefreshGeometry(panel, true));
    EXPECT_FALSE(w->get_IsVisible());
    // No material, no panel: nothing.
    EXPECT_FALSE(w->RefreshGeometry(nullptr, true));
}

TEST_F(WidgetTest, DepthAndMaterialChangesReachThePanel)
{
    qv::Ref<Game::WidgetPanel> panel = MakePanel("Panel");
    qv::Ref<TarvoEngine::Material> a = MakeMaterial("A", Game::Names::kWidgetShader);
    qv::Ref<QuadWidget> w = AddWidget(panel, a, 0);
    panel->LateUpdate();
    EXPECT_EQ(panel->GetChangedMaterials()->used, 0);
    // The same depth again queues nothing, while the new depth below queues the material once.
    w->set_Depth(0);
    EXPECT_EQ(panel->GetChangedMaterials()->used, 0);
    w->set_Depth(3);
    EXPECT_EQ(panel->GetChangedMaterials()->used, 1);
    EXPECT_EQ(Game::Widget::CompareByDepth(w, w), 0);
    // Empties the queue, so that the next count belongs to the material change alone.
    panel->LateUpdate();
    // A new material leaves the panel and joins it again.
    qv::Ref<TarvoEngine::Material> b = MakeMaterial("B", Game::Names::kWidgetShader);
    w->set_Material(b);
    EXPECT_EQ(w->PanelField().get(), panel.get());
    EXPECT_EQ(panel->GetWidgets()->used, 1);
    // Both materials are queued: a has lost a widget and b has gained one. The widget itself is
    // listed once, so it was taken out before joining again.
    EXPECT_EQ(panel->GetChangedMaterials()->used, 2);
    panel->LateUpdate();
    EXPECT_TRUE(panel->FindDrawCall(a, false).IsNull());
    EXPECT_FALSE(panel->FindDrawCall(b, false).IsNull());
    w->set_enabled(false);
    // Disabling takes the widget off the panel at once, without waiting for a late update.
    EXPECT_EQ(panel->GetWidgets()->used, 0);
}

TEST_F(WidgetTest, AWidgetTakesItsPanelsLayerWithAWarning)
{
    qv::Ref<Game::WidgetPanel> panel = MakePanel("Panel");
    panel->GetCachedGameObject()->set_layer(9);
    qv::Ref<TarvoEngine::GameObject> go = Make("Widget");
    go->get_transform()->SetParent(panel->GetCachedTransform(), false);
    // Put together step by step, because the object must still have its own layer when Start
    // compares it with the panel's.
    qv::Ref<QuadWidget> w = go->AddComponent<QuadWidget>();
    w->UseMaterial(MakeMaterial("A", Game::Names::kWidgetShader));
    w->Start();
    EXPECT_EQ(go->get_layer(), 9);
    ASSERT_EQ(LinesOfType('2'), 1u);
    // The warning carries the widget's own ID as its context, so the log leads to the object
    // concerned.
    EXPECT_EQ(LogContextIds().back(), w->GetInstanceID());
}

TEST_F(WidgetTest, PixelPerfectSizesAndPivotOffsets)
{
    qv::Ref<Game::WidgetPanel> panel = MakePanel("Panel");
    qv::Ref<QuadWidget> w = AddWidget(panel, MakeMaterial("A", Game::Names::kWidgetShader), 0);
    qv::Ref<TarvoEngine::Transform> t = w->get_transform();
    // Sizes round to whole units and z of the scale becomes 1. On an axis where the pivot is
    // central, an odd size sits on a half unit so that its edges are whole: 9 wide at 2.5 spans -2
    // to 7. On other axes the position rounds, halves to even: 2.5 gives 2, 3.5 gives 4 and -1.5
    // gives -2.
    const struct
    {
        int32_t pivot;
        Vector3 scale, position, expectedScale, expectedPosition;
    } cases[] = {
        {1, {9.4f, 10.2f, 3}, {2.7f, 2.5f, 0.5f}, {9, 10, 1}, {2.5f, 2, 0}},
        {4, {8.6f, 7, 1}, {2.5f, 3.2f, 1.5f}, {9, 7, 1}, {2.5f, 3.5f, 2}},
        {0, {3, 3, 1}, {3.5f, -1.5f, 0}, {3, 3, 1}, {4, -2, 0}},
    };
    for (const auto& c : cases)
    {
        // set_Pivot keeps the drawn place; the position is set again after it.
        t->set_localScale(c.scale);
        t->set_localPosition(c.position);
        w->set_Pivot(WidgetPivot(c.pivot));
        t->set_localPosition(c.position);
        w->MakePixelPerfect();
        EXPECT_EQ(t->get_localScale(), c.expectedScale) << c.pivot;
        EXPECT_EQ(t->get_localPosition(), c.expectedPosition) << c.pivot;
    }
    // Pivots run in rows of three from the top left: x is 0, -0.5, -1 by column and y is 0, 0.5, 1
    // by row. Pivot 5 is column 2 of row 1, hence (-1, 0.5).
    const struct
    {
        int32_t pivot;
        Vector2 offset;
    } offsets[] = {{0, {0, 0}},     {1, {-0.5f, 0}}, {2, {-1, 0}},    {3, {0, 0.5f}}, {4, {-0.5f, 0.5f}},
                   {5, {-1, 0.5f}}, {6, {0, 1}},     {7, {-0.5f, 1}}, {8, {-1, 1}}};
    for (const auto& o : offsets)
    {
        w->set_Pivot(WidgetPivot(o.pivot));
        EXPECT_EQ(w->get_PivotOffset(), o.offset) << o.pivot;
    }
    // With padding; a pivot outside 0..8 gives (px, -py).
    w->padding = Vector4{2, 3, 4, 5};
    w->set_Pivot(WidgetPivot::Center);
    // Padding moves the top left to (2, -3) and the bottom right to (-1 - 4, 1 + 5) = (-5, 6); the
    // centre is halfway between them, (-1.5, 1.5).
    EXPECT_EQ(w->get_PivotOffset(), (Vector2{-1.5f, 1.5f}));
    w->set_Pivot(WidgetPivot::BottomRight);
    EXPECT_EQ(w->get_PivotOffset(), (Vector2{-5, 6}));
    w->set_Pivot(WidgetPivot(9));
    EXPECT_EQ(w->get_PivotOffset(), (Vector2{2, -3}));
}

TEST_F(WidgetTest, ANewPivotKeepsTheDrawnPlaceOnWholeUnits)
{
    qv::Ref<Game::WidgetPanel> panel = MakePanel("Panel");
    qv::Ref<QuadWidget> w = AddWidget(panel, MakeMaterial("A", Game::Names::kWidgetShader), 0);
    qv::Ref<TarvoEngine::Transform> t = w->get_transform();
    t->set_localPosition(Vector3{3.5f, 2.5f, 4});
    ASSERT_EQ(w->get_Pivot(), WidgetPivot::Center);
    // Clears the changed mark, so that the mark checked at the end can come from the new pivot.
    w->RefreshGeometry(panel, true);
    // Centre: the top-left corner at (3.5 - 5, 2.5 + 5); there it becomes the position, halves to even.
    w->set_Pivot(WidgetPivot::TopLeft);
    // The corner (-1.5, 7.5) rounds to (-2, 8), and z stays 4.
    EXPECT_EQ(t->get_localPosition(), (Vector3{-2, 8, 4}));
    EXPECT_TRUE(w->get_HasChanged());
}

TEST_F(WidgetTest, NonFiniteVerticesDrawNothingWithOneWarning)
{
    qv::Ref<Game::WidgetPanel> panel = MakePanel("Panel");
    qv::Ref<TarvoEngine::Material> a = MakeMaterial("A", Game::Names::kWidgetShader);
    qv::Ref<QuadWidget> w = AddWidget(panel, a, 0);
    // A second, finite widget on the same material shows that one bad widget does not take down
    // the draw call they share.
    AddWidget(panel, a, 1);
    // An infinite scale makes corner positions that are not finite.
    w->get_transform()->set_localScale(Vector3{std::numeric_limits<float>::infinity(), 1, 1});
    panel->LateUpdate();
    EXPECT_EQ(LinesOfType('2'), 1u);
    ASSERT_EQ(panel->GetDrawCalls()->used, 1);
    qv::Ref<qv::Array<Vector3>> v = panel->FindDrawCall(a, false)->GetFilledMesh()->get_vertices();
    // Just the four vertices of the finite widget reach the mesh.
    ASSERT_EQ(v->Length(), 4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_TRUE(std::isfinite(v->Data()[i].x));
    // The new colour makes the bad widget refill its buffers, and that must not log a second time.
    w->SetColor(TarvoEngine::Color{0, 0, 0, 1});
    panel->LateUpdate();
    EXPECT_EQ(LinesOfType('2'), 1u);
}

TEST_F(WidgetTest, NoWidgetIsUnderAPointWithoutARootOrACameraForItsLayer)
{
    qv::Ref<Game::WidgetPanel> panel = MakePanel("Panel");
    AddWidget(panel, MakeMaterial("A", Game::Names::kWidgetShader), 0);
    // A missing root gives an empty list and not null, so a caller can read its count directly.
    EXPECT_EQ(Game::Widget::WidgetsUnderPoint(nullptr, Vector2{0, 0})->used, 0);
    qv::Ref<TarvoEngine::GameObject> root = panel->GetCachedTransform()->get_parent()->get_gameObject();
    // Here the root exists, but no camera draws its layer, and the answer is the same empty list.
    root->set_layer(30);
    EXPECT_EQ(Game::Widget::WidgetsUnderPoint(root, Vector2{0, 0})->used, 0);
}

TEST(WidgetGeometry, PanelSpaceKeepsUnitDirectionsAndAppendsThreeOrFiveEntriesAVertex)
{
    // A plain test without the fixture, so the world is set up here, before the first managed
    // object is made.
    EnsureGameWorld();
    qv::Ref<Game::WidgetGeometry> g = qv::New<Game::WidgetGeometry>();
    EXPECT_FALSE(g->PanelCopyIsCurrent());
    for (int i = 0; i < 4; ++i)
    {
        g->positions->Add(Vector3{float(i), 1, 0});
        g->texCoords->Add(Vector2{0, float(i)});
        g->vertexColors->Add(TarvoEngine::Color32{1, 2, 3, 4});
    }
    // Moves the source positions before the copy is made: the first goes from (0, 1, 0) to (1, 1,
    // 0), and the matrix takes that to (1 * 2 + 10, 1 * 2, 0).
    g->ShiftBy(Vector3{1, 0, 0});
    TarvoEngine::Matrix4x4 m =
        TarvoEngine::Matrix4x4::TRS(Vector3{10, 0, 0}, TarvoEngine::Quaternion::get_identity(), Vector3{2, 2, 2});
    ASSERT_TRUE(g->ToPanelSpace(m));
    EXPECT_TRUE(g->PanelCopyIsCurrent());
    EXPECT_EQ(g->panelPositions->Get(0), (Vector3{12, 2, 0}));
    // The matrix scales by 2, so the normal has to be brought back to length 1.
    EXPECT_NEAR(g->panelNormal.get_magnitude(), 1.0f, 1e-6);
    EXPECT_EQ(g->panelNormal, (Vector3{0, 0, -1}));
    EXPECT_EQ(g->panelTangent, (Vector4{1, 0, 0, -1}));
    // A refill ToPanelSpace has not seen.
    g->positions->Add(Vector3{0, 0, 0});
    EXPECT_FALSE(g->PanelCopyIsCurrent());
    // Takes the extra position off again, so that the copy and its source agree on four vertices
    // before they are appended.
    g->positions->used = 4;

    qv::Ref<Game::Vector3List> v = qv::New<Game::Vector3List>(), n = qv::New<Game::Vector3List>();
    qv::Ref<Game::Vector2List> uv = qv::New<Game::Vector2List>();
    qv::Ref<Game::Color32List> c = qv::New<Game::Color32List>();
    qv::Ref<Game::Vector4List> t = qv::New<Game::Vector4List>();
    // Without lists for normals and tangents, just positions, texture coordinates and colours are
    // added: 3 * 4 = 12 entries.
    g->AppendTo(v, uv, c, nullptr, nullptr);
    EXPECT_EQ(v->used + uv->used + c->used, 12);
    EXPECT_EQ(n->used, 0);
    g->AppendTo(v, uv, c, n, t);
    // Appending adds behind what is there: 4 + 4 positions, while normals and tangents get four
    // each from this second call.
    EXPECT_EQ(v->used, 8);
    EXPECT_EQ(n->used + t->used, 8);
    // Entry 5 is vertex 1 of the second copy, whose texture coordinate is (0, 1).
    EXPECT_EQ(uv->Get(5), (Vector2{0, 1}));
    g->Reset();
    EXPECT_FALSE(g->HasGeometry());
    // After a reset the copy is as stale as in new buffers, so it must be made again after the
    // next fill.
    EXPECT_FALSE(g->PanelCopyIsCurrent());
}
} // namespace
} // namespace GameTest
