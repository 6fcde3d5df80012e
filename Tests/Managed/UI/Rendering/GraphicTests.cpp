#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/UI.h"
#include "Managed/UI/Core/CanvasRebuildRegistry.h"
#include "Managed/UI/Rendering/CanvasGraphicTable.h"
#include "Managed/UI/Rendering/Graphic.h"
#include "Platform/Qorvex/Delegate.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Tests/Managed/UI/UITestWorld.h"

#include <cmath>
#include <string>

using namespace UITest;
using TarvoEngine::Color;
using TarvoEngine::Vector2;

namespace GraphicTestElements
{
// In the layout queue: its layout stage reports a size change of the graphic.
class Resizer final : public System::Object, public IRebuildable
{
    QV_CLASS(Resizer, System::Object)
  public:
    Resizer() = default;
    void RebuildStage(CanvasUpdateStage stage) override
    {
        if (stage == CanvasUpdateStage::Layout)
            graphic->OnRectTransformDimensionsChange();
    }
    qv::Ref<TarvoEngine::Transform> GetRebuildTransform() override { return graphic->get_transform(); }
    void OnLayoutRebuildDone() override {}
    void OnGraphicRebuildDone() override {}
    bool IsElementDestroyed() override { return false; }
    qv::Ref<Graphic> graphic;
};
} // namespace GraphicTestElements
QV_DEFINE_TYPE(GraphicTestElements::Resizer, "UITest", "GraphicResizer")
{
    t.Interface<TarvoEngine::UI::IRebuildable>();
}

namespace
{
struct Marks
{
    int32_t layout = 0, geometry = 0, material = 0;
};
Marks& Counted()
{
    static Marks marks;
    return marks;
}
} // namespace

class GraphicTest : public UIFixture
{
  protected:
    void SetUp() override
    {
        UIFixture::SetUp();
        Counted() = Marks{};
    }
    qv::Ref<TarvoEngine::Canvas> MakeCanvas(const char* name, int mode = kCanvasOverlay)
    {
        ObjectRef go = Make(name);
        go->AddComponent<TarvoEngine::RectTransform>();
        qv::Ref<TarvoEngine::Canvas> canvas = go->AddComponent<TarvoEngine::Canvas>();
        NativeCanvas(canvas).SetRenderMode(mode);
        return canvas;
    }
    // A 100 x 50 graphic under the object, its marks counted.
    qv::Ref<TestGraphic> MakeGraphic(const char* name, ObjectRef parent)
    {
        ObjectRef go = Make(name, parent);
        go->AddComponent<TarvoEngine::RectTransform>()->set_sizeDelta(Vector2{100, 50});
        go->AddComponent<TarvoEngine::CanvasRenderer>();
        qv::Ref<TestGraphic> graphic = go->AddComponent<TestGraphic>();
        graphic->AddLayoutDirtyListener(qv::MakeDelegateFromLambda<DirtyCallback>([] { ++Counted().layout; }));
        graphic->AddGeometryDirtyListener(qv::MakeDelegateFromLambda<DirtyCallback>([] { ++Counted().geometry; }));
        graphic->AddMaterialDirtyListener(qv::MakeDelegateFromLambda<DirtyCallback>([] { ++Counted().material; }));
        return graphic;
    }
    static ::Canvas& NativeCanvas(qv::Ref<TarvoEngine::Canvas> canvas)
    {
        return *static_cast<::Canvas*>(GetCachedNativePointer(canvas.get()));
    }
    static ::CanvasRenderer& NativeRenderer(qv::Ref<Graphic> graphic)
    {
        return *static_cast<::CanvasRenderer*>(GetCachedNativePointer(graphic->GetCanvasRenderer().get()));
    }
    static bool& Dirty(qv::Ref<Graphic> graphic, const char* flag)
    {
        return FieldOf<bool>(graphic.get(), Graphic::s_Type, flag);
    }
    static void Frame() { TarvoEngine::Canvas::ForceUpdateCanvases(); }
};

// A change marks exactly what it changes; marks on an inactive graphic are lost; the graphic pass
// clears the flags.
TEST_F(GraphicTest, ChangesMarkOnlyWhatTheyChange)
{
    qv::Ref<TarvoEngine::Canvas> canvas = MakeCanvas("canvas");
    qv::Ref<TestGraphic> graphic = MakeGraphic("graphic", canvas->get_gameObject());
    Frame();
    EXPECT_FALSE(Dirty(graphic, "m_GeometryDirty"));
    EXPECT_FALSE(Dirty(graphic, "m_MaterialDirty"));
    EXPECT_EQ(graphic->populates, 1);
    Counted() = Marks{};

    graphic->SetColor(Color{1, 1, 1, 1});
    graphic->SetRaycastTarget(false);
    EXPECT_EQ(Counted().geometry + Counted().material + Counted().layout, 0) << "equal colour, raycast target";
    EXPECT_FALSE(Dirty(graphic, "m_GeometryDirty"));
    for (Color c : {Color{0.5f, 1, 1, 1}, Color{0.5f, 1, 1, 0}, Color{NAN, 1, 1, 0}, Color{NAN, 1, 1, 0}})
    {
        Counted() = Marks{};
        graphic->SetColor(c);
        EXPECT_EQ(Counted().geometry, 1) << "one channel changed (NaN always changes)";
        EXPECT_EQ(Counted().material + Counted().layout, 0);
    }
    EXPECT_TRUE(Dirty(graphic, "m_GeometryDirty"));
    Frame();
    EXPECT_FALSE(Dirty(graphic, "m_GeometryDirty"));
    EXPECT_EQ(graphic->populates, 2) << "rebuilt once however often it was marked";

    qv::Ref<TarvoEngine::Material> material =
        TarvoEngine::Material::Create(TarvoEngine::Canvas::GetDefaultCanvasMaterial());
    Counted() = Marks{};
    graphic->SetMaterial(material);
    graphic->SetMaterial(material);
    EXPECT_EQ(Counted().material, 1);

    // Inactive: nothing is marked, and enabling marks everything again.
    graphic->get_gameObject()->SetActive(false);
    Counted() = Marks{};
    graphic->SetColor(Color{0, 0, 0, 1});
    graphic->OnRectTransformDimensionsChange();
    EXPECT_EQ(Counted().geometry + Counted().material + Counted().layout, 0);
    graphic->get_gameObject()->SetActive(true);
    EXPECT_EQ(Counted().layout, 1);
    EXPECT_EQ(Counted().geometry, 1);
    EXPECT_EQ(Counted().material, 1);
    TarvoEngine::Object::DestroyImmediate(material);
}

// A size change outside the layout pass marks mesh and layout; inside it only the mesh.
TEST_F(GraphicTest, ASizeChangeDuringTheLayoutPassMarksOnlyTheMesh)
{
    qv::Ref<TarvoEngine::Canvas> canvas = MakeCanvas("canvas");
    qv::Ref<TestGraphic> graphic = MakeGraphic("graphic", canvas->get_gameObject());
    Frame();
    Counted() = Marks{};
    graphic->OnRectTransformDimensionsChange();
    EXPECT_EQ(Counted().geometry, 1);
    EXPECT_EQ(Counted().layout, 1);
    Frame();

    qv::Ref<GraphicTestElements::Resizer> resizer = qv::New<GraphicTestElements::Resizer>();
    resizer->graphic = graphic;
    ASSERT_TRUE(CanvasRebuildRegistry::TryRegisterForLayoutRebuild(resizer));
    Counted() = Marks{};
    const int32_t populates = graphic->populates;
    Frame();
    EXPECT_EQ(Counted().geometry, 1);
    EXPECT_EQ(Counted().layout, 0);
    EXPECT_EQ(graphic->populates, populates + 1) << "rebuilt in the same frame's graphic pass";
}

// Mesh building on both paths: a zero size still populates (four vertices), a negative one leaves
// an empty helper; the object's mesh modifiers run in component order either way.
TEST_F(GraphicTest, BothMeshPathsPopulateZeroSizesAndRunTheModifiers)
{
    qv::Ref<TarvoEngine::Canvas> canvas = MakeCanvas("canvas");
    qv::Ref<TestGraphic> graphic = MakeGraphic("graphic", canvas->get_gameObject());
    qv::Ref<ModifierProbe> first = graphic->get_gameObject()->AddComponent<ModifierProbe>();
    qv::Ref<ModifierProbe> second = graphic->get_gameObject()->AddComponent<ModifierProbe>();
    first->label = "first";
    second->label = "second";
    struct Case
    {
        bool legacy;
        float width;
        const char* events;
        int32_t populated;
    };
    const Case cases[] = {
        {false, 0, "first mesh 4, second mesh 4", 1},
        {false, -1, "first mesh 0, second mesh 0", 0},
        {true, 0, "first legacy-mesh, second legacy-mesh", 1},
        {true, -1, "first legacy-mesh, second legacy-mesh", 0},
    };
    for (const Case& c : cases)
    {
        Frame();
        graphic->SetUseLegacyMeshPath(c.legacy);
        graphic->GetRectTransform()->set_sizeDelta(Vector2{c.width, 50});
        graphic->MarkGeometryDirty();
        Events().clear();
        const int32_t populates = graphic->populates;
        Frame();
        EXPECT_EQ(EventsText(), c.events) << "legacy " << c.legacy << ", width " << c.width;
        EXPECT_EQ(graphic->populates - populates, c.populated) << "legacy " << c.legacy << ", width " << c.width;
    }
}

// Material: the graphic's own without modifiers, else through each modifier in component order;
// a destroyed material falls back to the default canvas material.
TEST_F(GraphicTest, MaterialsPassThroughTheModifiersInOrder)
{
    qv::Ref<TarvoEngine::Canvas> canvas = MakeCanvas("canvas");
    qv::Ref<TestGraphic> graphic = MakeGraphic("graphic", canvas->get_gameObject());
    qv::Ref<TarvoEngine::Material> own = TarvoEngine::Material::Create(Graphic::GetDefaultGraphicMaterial());
    own->set_name(Text("own"));
    qv::Ref<TarvoEngine::Material> swapped = TarvoEngine::Material::Create(own);
    swapped->set_name(Text("swapped"));
    graphic->SetMaterial(own);
    EXPECT_EQ(graphic->GetRenderMaterial().get(), own.get()) << "no modifier";

    qv::Ref<ModifierProbe> first = graphic->get_gameObject()->AddComponent<ModifierProbe>();
    qv::Ref<ModifierProbe> second = graphic->get_gameObject()->AddComponent<ModifierProbe>();
    first->label = "first";
    first->replacement = swapped;
    second->label = "second";
    Events().clear();
    EXPECT_EQ(graphic->GetRenderMaterial().get(), swapped.get());
    EXPECT_EQ(EventsText(), "first material own, second material swapped");

    TarvoEngine::Object::DestroyImmediate(own);
    EXPECT_EQ(graphic->GetMaterial().get(), Graphic::GetDefaultGraphicMaterial().get());
    EXPECT_EQ(graphic->GetMaterial().get(), TarvoEngine::Canvas::GetDefaultCanvasMaterial().get());
    TarvoEngine::Object::DestroyImmediate(swapped);
}

// The white texture comes with the first enabled graphic.
TEST_F(GraphicTest, TheMainTextureIsNoneUntilAGraphicWasEnabled)
{
    TestGraphic::ForgetWhiteTexture();
    qv::Ref<TarvoEngine::Canvas> canvas = MakeCanvas("canvas");
    ObjectRef holder = Make("holder", canvas->get_gameObject());
    holder->SetActive(false);
    qv::Ref<TestGraphic> graphic = MakeGraphic("graphic", holder);
    EXPECT_TRUE(graphic->GetMainTexture().IsNull());
    holder->SetActive(true);
    // The engine's white texture (none in this world without built-in resources).
    EXPECT_EQ(graphic->GetMainTexture().get(), TarvoEngine::Texture2D::get_whiteTexture().get());
}

// A failing rebuild (too many vertices) is the registry's to log; the renderer keeps the mesh it
// had and the geometry flag stays set; the next good rebuild goes through.
TEST_F(GraphicTest, AMeshOverTheVertexLimitLeavesTheRenderersMesh)
{
    qv::Ref<TarvoEngine::Canvas> canvas = MakeCanvas("canvas");
    qv::Ref<TestGraphic> graphic = MakeGraphic("graphic", canvas->get_gameObject());
    graphic->SetUseLegacyMeshPath(false);
    Frame();
    const CanvasBounds before = NativeRenderer(graphic).GetMeshBounds();
    ASSERT_FALSE(before.IsEmpty());
    graphic->extraVertices = 65000;
    graphic->GetRectTransform()->set_sizeDelta(Vector2{300, 50});
    LogLines().clear();
    Frame();
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0].rfind("exception", 0), 0u) << LogLines()[0];
    EXPECT_EQ(LogContexts()[0], graphic->get_transform().get());
    const CanvasBounds after = NativeRenderer(graphic).GetMeshBounds();
    EXPECT_EQ(after.max.x, before.max.x) << "the renderer keeps its previous mesh";
    EXPECT_TRUE(Dirty(graphic, "m_GeometryDirty"));
    graphic->extraVertices = 0;
    graphic->MarkGeometryDirty();
    Frame();
    EXPECT_GT(NativeRenderer(graphic).GetMeshBounds().max.x, before.max.x);
}

// Fades act on the renderer's colour: a target equal to it stops a running fade and starts none;
// fading alpha compares the whole colour; neither channel set does nothing.
TEST_F(GraphicTest, FadesStartStopOrDoNothingByTheRenderersColour)
{
    qv::Ref<TarvoEngine::Canvas> canvas = MakeCanvas("canvas");
    qv::Ref<TestGraphic> graphic = MakeGraphic("graphic", canvas->get_gameObject());
    qv::Ref<ColorTweenRunner> runner =
        FieldOf<qv::Ref<ColorTweenRunner>>(graphic.get(), Graphic::s_Type, "m_ColorTweenRunner");
    ASSERT_FALSE(runner.IsNull());
    qv::Ref<TarvoEngine::CanvasRenderer> renderer = graphic->GetCanvasRenderer();
    renderer->SetColor(Color{1, 1, 1, 1});
    graphic->FadeColor(Color{0, 0, 1, 1}, 1, true, true);
    EXPECT_FALSE(runner->GetRunning().IsNull()) << "a fade to blue runs";
    const Color now = renderer->GetColor();
    graphic->FadeColor(now, 1, true, true);
    EXPECT_TRUE(runner->GetRunning().IsNull()) << "the current colour stops it and starts none";
    graphic->FadeColor(Color{0, 0, 0, 0}, 1, true, false, false);
    EXPECT_TRUE(runner->GetRunning().IsNull()) << "neither RGB nor alpha";
    graphic->FadeAlpha(now.a, 1, false);
    EXPECT_FALSE(runner->GetRunning().IsNull()) << "alpha to its own value, RGB not black";
    EXPECT_EQ(graphic->GetColor(), (Color{1, 1, 1, 1})) << "the graphic's own colour never fades";
    runner->StopTween();
}

// The raycast filter walk: a disabled graphic asks no filter; a refusing filter on the way up
// refuses; a canvas that sorts on its own ends the walk after its object.
TEST_F(GraphicTest, RaycastAtAsksTheFiltersUpToASortingCanvas)
{
    qv::Ref<TarvoEngine::Canvas> canvas = MakeCanvas("canvas");
    qv::Ref<FilterProbe> top = canvas->get_gameObject()->AddComponent<FilterProbe>();
    ObjectRef middle = Make("middle", canvas->get_gameObject());
    middle->AddComponent<TarvoEngine::RectTransform>();
    qv::Ref<FilterProbe> near = middle->AddComponent<FilterProbe>();
    qv::Ref<TestGraphic> graphic = MakeGraphic("graphic", middle);
    const Vector2 point{0, 0};

    graphic->set_enabled(false);
    EXPECT_FALSE(graphic->RaycastAt(point, nullptr));
    EXPECT_EQ(top->asked + near->asked, 0);
    graphic->set_enabled(true);
    EXPECT_TRUE(graphic->RaycastAt(point, nullptr));
    EXPECT_EQ(near->asked, 1);
    EXPECT_EQ(top->asked, 1);
    top->accept = false;
    EXPECT_FALSE(graphic->RaycastAt(point, nullptr));

    // A sorting canvas on the middle object: the top filter is never asked.
    qv::Ref<TarvoEngine::Canvas> sorting = middle->AddComponent<TarvoEngine::Canvas>();
    sorting->set_overrideSorting(true);
    top->asked = near->asked = 0;
    EXPECT_TRUE(graphic->RaycastAt(point, nullptr));
    EXPECT_EQ(near->asked, 1);
    EXPECT_EQ(top->asked, 0);
}

// The graphic table: one entry per graphic and canvas, the entry gone with its last graphic (the
// shared empty list then), removals under another canvas ignored; enabling and disabling register.
TEST_F(GraphicTest, TheGraphicTableKeepsEachCanvassEnabledGraphicsOnce)
{
    qv::Ref<TarvoEngine::Canvas> canvas = MakeCanvas("canvas");
    qv::Ref<TarvoEngine::Canvas> other = MakeCanvas("other");
    qv::Ref<GraphicList> empty = CanvasGraphicTable::GetGraphics(other);
    EXPECT_EQ(empty->Count(), 0);
    qv::Ref<TestGraphic> graphic = MakeGraphic("graphic", canvas->get_gameObject());
    qv::Ref<GraphicList> live = CanvasGraphicTable::GetGraphics(canvas);
    ASSERT_EQ(live->Count(), 1) << "enabled under its canvas";
    EXPECT_EQ(graphic->GetCanvas().get(), canvas.get());

    CanvasGraphicTable::RegisterGraphic(canvas, graphic);
    EXPECT_EQ(live->Count(), 1) << "registered twice, one entry";
    CanvasGraphicTable::UnregisterGraphic(other, graphic);
    EXPECT_EQ(live->Count(), 1) << "removed under another canvas";
    qv::Ref<TestGraphic> second = MakeGraphic("second", canvas->get_gameObject());
    EXPECT_EQ(live->Count(), 2) << "the list is live";
    second->set_enabled(false);
    graphic->set_enabled(false);
    EXPECT_EQ(CanvasGraphicTable::GetGraphics(canvas).get(), empty.get()) << "the entry went with its last graphic";
    CanvasGraphicTable::RegisterGraphic(nullptr, graphic);
    EXPECT_THROW(CanvasGraphicTable::GetGraphics(nullptr), System::ArgumentNullException*);
}
