// The panel over real widgets, draw calls and meshes: depth order and batching per material, the
// draw call of a material that lost its last visible widget, alpha, clip regions and their
// visibility forcing, the visibility tests, the panel lookup and layers, keep-inside and the group
// alpha; scene data that is not finite never reaches a mesh or a material.
#include "Game/Core/GameNames.h"
#include "Game/Scripts/SpringPosition.h"
#include "Managed/TarvoEngine/Device.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Game/UI/WidgetTestSupport.h"

#include <cmath>
#include <gc/gc.h>
#include <limits>

namespace GameTest
{
namespace
{
using Game::WidgetDrawCall;
using Game::WidgetPanel;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

// Drives a panel by hand over real widgets and reads what comes out: the draw calls, their meshes
// and materials, the log and the positions of objects. A change to a widget or to the panel's
// alpha queues the materials concerned, and LateUpdate works that queue off by sorting, refilling
// or dropping draw calls. Tests therefore read the queue before LateUpdate and the draw calls
// after it. Clipped materials come later still, in OnWillRenderObject, which is called here
// directly because no frame is rendered.
class WidgetPanelTest : public WidgetFixture
{
  protected:
    // Goes from the managed wrapper to the native material behind it, because the clip test reads
    // the texture scale and offset through a native property index.
    static ::Material* Native(const qv::Ref<TarvoEngine::Material>& m)
    {
        return static_cast<::Material*>(GetCachedNativePointer(m.get()));
    }
};

TEST_F(WidgetPanelTest, EqualDepthsKeepTheirRegistrationOrderAndEachMaterialIsOneDrawCall)
{
    qv::Ref<WidgetPanel> panel = MakePanel("Panel");
    // The layer and position differ from the defaults, so that the draw call's object shows
    // whether it took them over from the panel.
    panel->GetCachedGameObject()->set_layer(5);
    panel->GetCachedTransform()->set_position(Vector3{3, 4, 0});
    qv::Ref<TarvoEngine::Material> a = MakeMaterial("A", Game::Names::kWidgetShader);
    qv::Ref<TarvoEngine::Material> b = MakeMaterial("B", Game::Names::kWidgetShader);
    // Depths 2, 0, 1, 0 registered in this order, each at its own x.
    const int32_t depths[] = {2, 0, 1, 0};
    std::vector<qv::Ref<QuadWidget>> widgets;
    for (int i = 0; i < 4; ++i)
    {
        widgets.push_back(AddWidget(panel, i < 3 ? a : b, depths[i]));
        widgets.back()->get_transform()->set_localPosition(Vector3{float(100 * i), 0, 0});
    }
    // The fourth widget starts on b and changes to a before the first late update. It must still
    // end in a's draw call, behind the second widget, which has the same depth 0.
    widgets[3]->UseMaterial(a);
    qv::Ref<QuadWidget> b1 = AddWidget(panel, b, 5);
    qv::Ref<QuadWidget> b2 = AddWidget(panel, b, 6);
    panel->LateUpdate();

    qv::Ref<Game::WidgetList> list = panel->GetWidgets();
    // Sorted depths are 0, 0, 1, 2 for the first four widgets, then 5 and 6 for those of b.
    ASSERT_EQ(list->used, 6);
    EXPECT_EQ(list->Get(0).get(), widgets[1].get());
    EXPECT_EQ(list->Get(1).get(), widgets[3].get());
    EXPECT_EQ(list->Get(2).get(), widgets[2].get());
    EXPECT_EQ(list->Get(3).get(), widgets[0].get());

    qv::Ref<Game::DrawCallList> calls = panel->GetDrawCalls();
    ASSERT_EQ(calls->used, 2);
    qv::Ref<WidgetDrawCall> da = panel->FindDrawCall(a, false);
    ASSERT_TRUE(qv::IsLive(da.get()));
    qv::Ref<TarvoEngine::GameObject> go = da->get_gameObject();
    // The draw call's object is a root and not a child of the panel, so nothing is inherited:
    // layer and position have to be copied.
    EXPECT_TRUE(go->get_transform()->get_parent().IsNull());
    EXPECT_EQ(go->get_layer(), 5);
    EXPECT_EQ(go->get_transform()->get_position(), (Vector3{3, 4, 0}));
    qv::Ref<TarvoEngine::Mesh> mesh = da->GetFilledMesh();
    // Four widgets of one quad with four vertices each share the mesh of material a.
    ASSERT_EQ(mesh->get_vertexCount(), 16);
    // Depth order: the widgets at x 100, 300, 200, 0 (a quad is 10 units wide, pivot centre).
    qv::Ref<qv::Array<Vector3>> v = mesh->get_vertices();
    const float firstX[] = {100, 300, 200, 0};
    // Vertex 4 * q is the first corner of quad q, so x is 95, 295, 195 and -5. The panel's own x
    // of 3 is not in these numbers, because the vertices are in panel space and the object carries
    // the position.
    for (int q = 0; q < 4; ++q)
        EXPECT_NEAR(v->Data()[4 * q].x, firstX[q] - 5.0f, 1e-4) << q;
    qv::Ref<qv::Array<int32_t>> tris = mesh->get_triangles();
    // Six indices a quad. Quad q uses 4q + 0, 1, 2 and 4q + 2, 3, 0, so the second quad starts at
    // index 4.
    ASSERT_EQ(tris->Length(), 24);
    const int32_t firstQuads[] = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(tris->Data()[i], firstQuads[i]);
    EXPECT_EQ(panel->FindDrawCall(b, false)->GetTriangleCount(), 4);

    // B's widgets fade out: its draw call goes in that late update, A's stays.
    b1->set_Alpha(0.0f);
    panel->LateUpdate();
    // One of b's two widgets still draws, so its draw call has to stay.
    EXPECT_EQ(panel->GetDrawCalls()->used, 2);
    b2->set_Alpha(0.0f);
    // Fetched before the update, because the panel no longer finds it afterwards.
    qv::Ref<WidgetDrawCall> db = panel->FindDrawCall(b, false);
    panel->LateUpdate();
    EXPECT_EQ(panel->GetDrawCalls()->used, 1);
    EXPECT_TRUE(panel->FindDrawCall(b, false).IsNull());
    // The panel forgets the draw call in the late update, but the object's destruction is queued,
    // so its end is checked after the end of the frame.
    EndOfFrame();
    EXPECT_FALSE(qv::IsLive(db.get()));
    EXPECT_TRUE(qv::IsLive(da.get()));
}

TEST_F(WidgetPanelTest, AFrameWithoutChangeAllocatesNothingOnTheManagedHeap)
{
    qv::Ref<WidgetPanel> panel = MakePanel("Panel");
    qv::Ref<TarvoEngine::Material> a = MakeMaterial("A", Game::Names::kWidgetShader);
    for (int32_t i = 0; i < 20; ++i)
        AddWidget(panel, a, i % 3)->get_transform()->set_localPosition(Vector3{float(i), 0, 0});
    // Two updates as a warm-up: the first builds the draw call and its buffers, and the count
    // starts once the panel has also been through an update without changes.
    panel->LateUpdate();
    panel->LateUpdate();
    // The collector's total counts bytes ever allocated, not bytes in use, so a collection during
    // the loop cannot hide an allocation.
    const size_t before = GC_get_total_bytes();
    for (int frame = 0; frame < 10; ++frame)
        panel->LateUpdate();
    EXPECT_EQ(GC_get_total_bytes() - before, 0u);
}

TEST_F(WidgetPanelTest, AlphaIsClampedAndAChangeFlagsEveryWidget)
{
    qv::Ref<WidgetPanel> panel = MakePanel("Panel");
    qv::Ref<QuadWidget> w = AddWidget(panel, MakeMaterial("A", Game::Names::kWidgetShader), 0);
    panel->LateUpdate();
    ASSERT_EQ(panel->GetDrawCalls()->used, 1);
    EXPECT_FALSE(w->get_HasChanged());
    // Values are clamped to 0..1, and NaN, which compares false with both bounds, must come out as
    // 0 and not pass through.
    const struct
    {
        float set, stored;
    } cases[] = {{1.5f, 1.0f}, {-1.0f, 0.0f}, {0.25f, 0.25f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const auto& c : cases)
    {
        // Going back to 0.5 before each row makes the stored value this row's own result, not a
        // leftover of the one before.
        panel->SetAlpha(0.5f);
        panel->LateUpdate();
        panel->SetAlpha(c.set);
        EXPECT_EQ(panel->get_Alpha(), c.stored) << c.set;
    }
    // The same value again queues nothing.
    panel->SetAlpha(0.5f);
    // Works off the change from the last row, so that the queue is empty and the widget unflagged
    // when the same value is set again.
    panel->LateUpdate();
    EXPECT_FALSE(w->get_HasChanged());
    panel->SetAlpha(0.5f);
    EXPECT_EQ(panel->GetChangedMaterials()->used, 0);
    EXPECT_FALSE(w->get_HasChanged());
    panel->SetAlpha(0.75f);
    EXPECT_EQ(panel->GetChangedMaterials()->used, 1);
    EXPECT_TRUE(w->get_HasChanged());
    // The widget's own alpha is 1, so the product with the panel's is 0.75.
    EXPECT_FLOAT_EQ(w->get_FinalAlpha(), 0.75f);
}

TEST_F(WidgetPanelTest, TheGroupAlphaReachesEveryPanelBelowAndSkipsDestroyedOnes)
{
    qv::Ref<TarvoEngine::GameObject> root = Make("Screen");
    qv::Ref<Game::PanelGroupAlpha> group = root->AddComponent<Game::PanelGroupAlpha>();
    std::vector<qv::Ref<WidgetPanel>> panels;
    for (int i = 0; i < 3; ++i)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Panel");
        go->get_transform()->SetParent(root->get_transform(), false);
        panels.push_back(go->AddComponent<WidgetPanel>());
    }
    // An inactive panel has to get the group's alpha too, or it would come back with an old one.
    panels[2]->get_gameObject()->SetActive(false);
    group->SetAlpha(0.5f, true);
    for (const auto& p : panels)
        EXPECT_FLOAT_EQ(p->get_Alpha(), 0.5f);
    // This panel was reached by the first call and is gone for the second. The panel after it must
    // still get 0.25, so the loop has to step over the dead entry and not stop there.
    TarvoEngine::Object::DestroyImmediate(panels[1]);
    group->SetAlpha(0.25f, false);
    EXPECT_FLOAT_EQ(panels[0]->get_Alpha(), 0.25f);
    EXPECT_FLOAT_EQ(panels[2]->get_Alpha(), 0.25f);
}

TEST_F(WidgetPanelTest, ClipDataReachesTheClippedMaterialBeforeEachRender)
{
    // Just the hard variant of the shader is registered: mode 1 finds its shader by this composed
    // name, while mode 3 finds none further down.
    AddShader((std::string(Game::Names::kWidgetShader) + Game::Names::kWidgetHardClipSuffix).c_str());
    qv::Ref<WidgetPanel> panel = MakePanel("Panel");
    qv::Ref<TarvoEngine::Material> a = MakeMaterial("A", Game::Names::kWidgetShader);
    AddWidget(panel, a, 0);
    panel->SetClipMode(1);
    panel->SetClipSoftness(Vector2{0, 0});
    panel->SetClipRegion(Vector4{10, 20, 100, 50});
    // Builds the draw call now, so that it can be looked up without a late update.
    panel->ForceRebuild();
    qv::Ref<WidgetDrawCall> dc = panel->FindDrawCall(a, false);
    ASSERT_TRUE(qv::IsLive(dc.get()));
    // The panel's region holds the centre and the full size, the draw call's rectangle the centre
    // and half the size: 100 x 50 becomes 50 x 25.
    EXPECT_EQ(dc->GetClipRect(), (Vector4{10, 20, 50, 25}));
    // The clipped material is made in this callback, so it must run before the material is asked
    // for.
    dc->OnWillRenderObject();
    ASSERT_TRUE(dc->HasClipMaterial());
    ::Material* clipped = Native(dc->GetClippedMaterial());
    const int32_t mainTex = FastPropertyName("_MainTex").index;
    // Scale is 1 / half size and offset is -centre / half size: 1 / 50 = 0.02, 1 / 25 = 0.04, -10
    // / 50 = -0.2, -20 / 25 = -0.8. The region thus maps to -1..1: its right edge at x 60 gives 60
    // * 0.02 - 0.2 = 1.
    const Vector4f so = clipped->GetTextureScaleAndOffset(mainTex);
    EXPECT_NEAR(so.x, 0.02f, 1e-6);
    EXPECT_NEAR(so.y, 0.04f, 1e-6);
    EXPECT_NEAR(so.z, -0.2f, 1e-6);
    EXPECT_NEAR(so.w, -0.8f, 1e-6);
    const Vector4 sharpness =
        dc->GetClippedMaterial()->GetVector(System::String::FromUtf8(Game::Names::kWidgetClipSharpnessProperty));
    // With a softness of 0 there is nothing to divide by, and the sharpness is 1000 on both axes.
    EXPECT_EQ(sharpness, (Vector4{1000, 1000, 0, 0}));
    EXPECT_EQ(dc->GetRenderer()->get_sharedMaterial().get(), dc->GetClippedMaterial().get());

    // A width of 0 sends half the screen width.
    panel->SetClipRegion(Vector4{0, 0, 0, 50});
    // Read with no late update in between: a new region shows on an existing draw call at once.
    EXPECT_EQ(dc->GetClipRect().z, float(TarvoEngine::Screen::get_width()) * 0.5f);

    // No soft variant of the shader: mode 3 falls back to none at the next render.
    panel->SetClipMode(3);
    // The mode is stored as asked; the missing shader is noticed at the render.
    EXPECT_EQ(dc->GetClipMode(), 3);
    dc->OnWillRenderObject();
    EXPECT_EQ(dc->GetClipMode(), 0);
    EXPECT_FALSE(dc->HasClipMaterial());
    // Falling back also has to give the renderer its plain material again, or it would keep the
    // clipped one.
    EXPECT_EQ(dc->GetRenderer()->get_sharedMaterial().get(), a.get());
}

TEST_F(WidgetPanelTest, AClipRegionChangeForcesVisibilityForAFewFramesOnlyAfterTheFirst)
{
    qv::Ref<WidgetPanel> panel = MakePanel("Panel");
    panel->SetClipMode(1);
    panel->SetClipRegion(Vector4{0, 0, 100, 100});
    // The first region leaves a small marker and not a time 0.15 ahead, so setting up a panel does
    // not force visibility.
    EXPECT_EQ(panel->GetClipChangeTime(), 0.001f);
    // The clock is read before and after the change, and the stamp must lie between the two
    // readings plus 0.15.
    const float before = TarvoEngine::Time::get_realtimeSinceStartup();
    panel->SetClipRegion(Vector4{0, 0, 120, 100});
    EXPECT_GE(panel->GetClipChangeTime(), before + 0.15f);
    EXPECT_LE(panel->GetClipChangeTime(), TarvoEngine::Time::get_realtimeSinceStartup() + 0.15f);
    // Practically the same region changes nothing.
    const float stamp = panel->GetClipChangeTime();
    panel->SetClipRegion(Vector4{0, 0, 120.000001f, 100});
    EXPECT_EQ(panel->GetClipChangeTime(), stamp);
    // While forced, a widget outside the region still draws; a culling panel culls it.
    qv::Ref<QuadWidget> far = AddWidget(panel, MakeMaterial("A", Game::Names::kWidgetShader), 0);
    // The region ends at x 60, so a widget at 500 draws here for no other reason than the forcing.
    far->get_transform()->set_localPosition(Vector3{500, 0, 0});
    panel->LateUpdate();
    EXPECT_EQ(panel->GetDrawCalls()->used, 1);
    panel->cullAlways = true;
    // Moving it by one unit gives the late update a change to work on; it is still far outside.
    far->get_transform()->set_localPosition(Vector3{501, 0, 0});
    panel->LateUpdate();
    EXPECT_EQ(panel->GetDrawCalls()->used, 0);
}

TEST_F(WidgetPanelTest, NonFiniteClipDataIsRefusedWithAWarning)
{
    qv::Ref<WidgetPanel> panel = MakePanel("Panel");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    panel->SetClipRegion(Vector4{1, 2, 3, 4});
    panel->SetClipRegion(Vector4{nan, 0, 10, 10});
    panel->SetClipRegion(Vector4{0, 0, std::numeric_limits<float>::infinity(), 10});
    panel->SetClipSoftness(Vector2{nan, 1});
    // A refused call changes nothing, not even the components that were finite: the earlier region
    // and the softness the panel began with remain.
    EXPECT_EQ(panel->GetClipRegion(), (Vector4{1, 2, 3, 4}));
    EXPECT_EQ(panel->GetClipSoftness(), (Vector2{40, 40}));
    // One warning for each of the three refused calls.
    EXPECT_EQ(LinesOfType('2'), 3u);
}

TEST_F(WidgetPanelTest, VisibilityTestsCountTheBoundsAsInside)
{
    qv::Ref<WidgetPanel> panel = MakePanel("Panel");
    qv::Ref<QuadWidget> w = AddWidget(panel, MakeMaterial("A", Game::Names::kWidgetShader), 0);
    // Without a clip mode there are no bounds, so even a point a million units away is visible.
    EXPECT_TRUE(panel->IsPointVisible(Vector3{1e6f, 0, 0}));
    EXPECT_TRUE(panel->IsWidgetVisible(w));
    panel->SetClipMode(1);
    panel->SetClipRegion(Vector4{0, 0, 100, 50});
    // The region reaches 50 to each side and 25 up and down, so these two points are opposite
    // corners and lie exactly on the bounds.
    EXPECT_TRUE(panel->IsPointVisible(Vector3{50, 25, 0}));
    EXPECT_TRUE(panel->IsPointVisible(Vector3{-50, -25, 0}));
    EXPECT_FALSE(panel->IsPointVisible(Vector3{50.01f, 0, 0}));
    // Touching counts; the mode and the alpha are not looked at.
    EXPECT_TRUE(panel->IsQuadVisible(Vector3{50, 0, 0}, Vector3{60, 0, 0}, Vector3{60, 10, 0}, Vector3{50, 10, 0}));
    EXPECT_FALSE(
        panel->IsQuadVisible(Vector3{50.5f, 0, 0}, Vector3{60, 0, 0}, Vector3{60, 10, 0}, Vector3{50.5f, 10, 0}));
    // The widget is 10 wide about its centre: at 55 its left edge touches the bound at 50, at 56
    // the edge is at 51 and outside.
    w->get_transform()->set_localPosition(Vector3{55, 0, 0});
    EXPECT_TRUE(panel->IsWidgetVisible(w));
    w->get_transform()->set_localPosition(Vector3{56, 0, 0});
    EXPECT_FALSE(panel->IsWidgetVisible(w));
    w->get_transform()->set_localPosition(Vector3{0, 0, 0});
    EXPECT_TRUE(panel->IsWidgetVisible(w));
    // Just under the visibility limit of 0.001. Alpha, enabled state and active state are each
    // restored before the next is tried, so a false result has one cause.
    w->set_Alpha(0.0009f);
    EXPECT_FALSE(panel->IsWidgetVisible(w));
    w->set_Alpha(1.0f);
    w->set_enabled(false);
    EXPECT_FALSE(panel->IsWidgetVisible(w));
    w->set_enabled(true);
    w->get_gameObject()->SetActive(false);
    EXPECT_FALSE(panel->IsWidgetVisible(w));
    w->get_gameObject()->SetActive(true);
    panel->SetClipMode(0);
    // The panel's alpha hides points and widgets even with clipping off, while the quad test below
    // still answers true.
    panel->SetAlpha(0.0009f);
    EXPECT_FALSE(panel->IsPointVisible(Vector3{0, 0, 0}));
    EXPECT_FALSE(panel->IsWidgetVisible(w));
    panel->SetClipMode(1);
    EXPECT_TRUE(panel->IsQuadVisible(Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{1, 1, 0}, Vector3{0, 1, 0}));
}

TEST_F(WidgetPanelTest, APanelIsFoundAboveOrMadeOnTheTopAncestorWithItsLayerBelow)
{
    qv::Ref<TarvoEngine::GameObject> single = Make("Single");
    // With no widget and no panel above, the lookup makes nothing, although creating is allowed by
    // default.
    EXPECT_TRUE(WidgetPanel::FindForTransform(single->get_transform()).IsNull());
    EXPECT_TRUE(single->GetComponent<WidgetPanel>().IsNull());

    // top (layer 8) > a (widget) > b (widget); top > c (panel) > d (widget)
    qv::Ref<TarvoEngine::GameObject> top = Make("Top");
    top->set_layer(8);
    auto child = [&](const char* name, qv::Ref<TarvoEngine::GameObject> parent, bool widget)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->SetParent(parent->get_transform(), false);
        if (widget)
            go->AddComponent<QuadWidget>();
        return go;
    };
    qv::Ref<TarvoEngine::GameObject> a = child("A", top, true);
    qv::Ref<TarvoEngine::GameObject> b = child("B", a, true);
    qv::Ref<TarvoEngine::GameObject> plain = child("Plain", a, false);
    qv::Ref<TarvoEngine::GameObject> c = child("C", top, false);
    qv::Ref<WidgetPanel> inner = c->AddComponent<WidgetPanel>();
    qv::Ref<TarvoEngine::GameObject> d = child("D", c, true);
    EXPECT_EQ(WidgetPanel::FindForTransform(d->get_transform(), false).get(), inner.get());
    // With false the lookup does not create, so it can be asked without changing the scene.
    EXPECT_TRUE(WidgetPanel::FindForTransform(b->get_transform(), false).IsNull());
    // Nothing above b has a panel, so one is made on the topmost ancestor, not on b or on a.
    qv::Ref<WidgetPanel> made = WidgetPanel::FindForTransform(b->get_transform());
    ASSERT_TRUE(qv::IsLive(made.get()));
    EXPECT_EQ(made->get_gameObject().get(), top.get());
    // The layer goes down through a to b, which have widgets. The plain child has none and d is
    // below another panel, so both keep layer 0.
    EXPECT_EQ(a->get_layer(), 8);
    EXPECT_EQ(b->get_layer(), 8);
    EXPECT_EQ(plain->get_layer(), 0);
    EXPECT_EQ(d->get_layer(), 0);
    // A second lookup returns the panel just made and does not add another.
    EXPECT_EQ(WidgetPanel::FindForTransform(b->get_transform()).get(), made.get());
}

TEST_F(WidgetPanelTest, KeepInsideShiftsByTheOffsetOrStartsARealTimeSpring)
{
    qv::Ref<WidgetPanel> panel = MakePanel("Panel");
    panel->SetClipRegion(Vector4{0, 0, 100, 100});
    panel->SetClipSoftness(Vector2{10, 5});
    // Mode 1 uses the edges at 50: a maximum of 60 gives -10. Mode 3 takes the softness (10, 5)
    // off each side, leaving 40 and 45: the same box gives -20, and a minimum of (-50, -50) gives
    // (10, 5). A box within the limits gives zero.
    const struct
    {
        int32_t mode;
        Vector2 min, max;
        Vector3 offset;
    } cases[] = {{1, {40, 0}, {60, 10}, {-10, 0, 0}},
                 {3, {40, 0}, {60, 10}, {-20, 0, 0}},
                 {3, {-50, -50}, {-40, -40}, {10, 5, 0}},
                 {2, {-10, -10}, {10, 10}, {0, 0, 0}}};
    for (const auto& c : cases)
    {
        panel->SetClipMode(c.mode);
        EXPECT_EQ(panel->GetKeepInsideOffset(c.min, c.max), c.offset) << c.mode;
    }
    qv::Ref<TarvoEngine::GameObject> target = Make("Target");
    target->get_transform()->set_localPosition(Vector3{1, 1, 0});
    panel->SetClipMode(1);
    TarvoEngine::Bounds inside{Vector3{0, 0, 0}, Vector3{5, 5, 0}};
    // False means that nothing had to move.
    EXPECT_FALSE(panel->KeepInside(target->get_transform(), inside, true));
    TarvoEngine::Bounds out{Vector3{50, 0, 0}, Vector3{10, 5, 0}};
    // The box reaches x 60, ten past the edge, so the target goes from 1 to -9 and the box's
    // centre from 50 to 40. The box passed in is changed along with the target.
    EXPECT_TRUE(panel->KeepInside(target->get_transform(), out, true));
    EXPECT_EQ(target->get_transform()->get_localPosition(), (Vector3{-9, 1, 0}));
    EXPECT_EQ(out.get_center(), (Vector3{40, 0, 0}));
    EXPECT_TRUE(target->GetComponent<Game::SpringPosition>().IsNull());

    // A fresh box, because the call before has already moved the first one inside.
    TarvoEngine::Bounds again{Vector3{50, 0, 0}, Vector3{10, 5, 0}};
    EXPECT_TRUE(panel->KeepInside(target->get_transform(), again, false));
    qv::Ref<Game::SpringPosition> spring = target->GetComponent<Game::SpringPosition>();
    ASSERT_TRUE(qv::IsLive(spring.get()));
    // The spring aims at the current place plus the offset, -9 - 10 = -19, in local space; the
    // target itself has not moved yet.
    EXPECT_EQ(spring->target, (Vector3{-19, 1, 0}));
    EXPECT_EQ(spring->strength, 13.0f);
    EXPECT_TRUE(spring->ignoreTimeScale);
    EXPECT_FALSE(spring->worldSpace);
    EXPECT_EQ(target->get_transform()->get_localPosition(), (Vector3{-9, 1, 0}));
    // An immediate move stops the spring.
    TarvoEngine::Bounds third{Vector3{50, 0, 0}, Vector3{10, 5, 0}};
    EXPECT_TRUE(panel->KeepInside(target->get_transform(), third, true));
    EXPECT_FALSE(spring->get_enabled());
}
} // namespace
} // namespace GameTest
