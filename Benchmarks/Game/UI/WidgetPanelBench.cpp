// The panel's late update rebuilding 500 changed one-quad widgets of one material (each widget's
// refresh and fill into panel space, the depth sort, the batch and the mesh fill) against a plain
// loop that writes the same positions (each widget's corners through its matrix), coordinates and
// colours into arrays and hands them to one mesh. A third run is the steady frame: nothing changed,
// no managed bytes allocated (its counter). Figures (release preset, 3 runs of 0.5 s on a loaded
// machine): 200-220 us against 92-115 us, ratio 1.9-2.2 (goal 3); the steady frame 12 us, 0 bytes.
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"

#include <benchmark/benchmark.h>
#include <gc/gc.h>
#include <vector>

namespace
{
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

constexpr int32_t kWidgets = 500;

// The array gives the benchmarks direct access to the widgets, so they can change them or read
// their matrices without searching the panel.
struct PanelScene
{
    qv::Ref<Game::WidgetPanel> panel;
    qv::Ref<qv::Array<qv::Ref<GameBench::BenchQuadWidget>>> widgets;
};

// In static storage, which the collector scans.
PanelScene g_Scene;

// Built once and shared by the three benchmarks, so a widget keeps the alpha an earlier benchmark
// gave it.
PanelScene& Scene()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        ::Material* native = ::Material::CreateMaterial(nullptr, 0);
        // The managed widgets take a managed material, so the native one is wrapped first. All 500
        // share this wrapper.
        qv::Ref<TarvoEngine::Material> material =
            qv::AsObject<TarvoEngine::Material>(GetOrCreateScriptingWrapper(native));
        qv::Ref<TarvoEngine::GameObject> root = TarvoEngine::GameObject::Create(QV_STR(u"Root"));
        qv::Ref<TarvoEngine::GameObject> panelObject = TarvoEngine::GameObject::Create(QV_STR(u"Panel"));
        panelObject->get_transform()->set_parent(root->get_transform());
        g_Scene.panel = panelObject->AddComponent<Game::WidgetPanel>();
        g_Scene.widgets = qv::Array<qv::Ref<GameBench::BenchQuadWidget>>::New(kWidgets);
        for (int32_t i = 0; i < kWidgets; ++i)
        {
            qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(QV_STR(u"Widget"));
            go->get_transform()->set_parent(panelObject->get_transform());
            // A grid of 25 columns and 20 rows with a 20-unit pitch: widget 27 sits at (40, -20).
            // The scale of 16 makes a unit quad 16 units wide, leaving gaps of 4.
            go->get_transform()->set_localPosition(Vector3{float(i % 25) * 20.0f, float(i / 25) * -20.0f, 0.0f});
            go->get_transform()->set_localScale(Vector3{16.0f, 16.0f, 1.0f});
            qv::Ref<GameBench::BenchQuadWidget> w = go->AddComponent<GameBench::BenchQuadWidget>();
            // Depths cycle through 0 to 6, so creation order is not depth order and the sort has
            // real work.
            w->set_Depth(i % 7);
            w->set_Material(material);
            g_Scene.widgets->Data()[i] = w;
        }
        // The first build happens here, outside the timing of every benchmark.
        g_Scene.panel->LateUpdate();
        return true;
    }();
    (void)built;
    return g_Scene;
}

void BM_WidgetPanelRebuild500(benchmark::State& state)
{
    PanelScene& s = Scene();
    float a = 1.0f;
    for (auto _ : state)
    {
        // The value differs from the last pass each time, so no pass sets an alpha the widgets
        // already have. Both values are exact in binary, which makes the equality test reliable.
        a = a == 1.0f ? 0.5f : 1.0f;
        for (int32_t i = 0; i < kWidgets; ++i)
            s.widgets->Data()[i]->set_Alpha(a);
        // Widget 0 can speak for the rest because they all use one material.
        s.panel->NoteMaterialChange(s.widgets->Data()[0]->get_Material(), true);
        s.panel->LateUpdate();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidgets);
    state.SetLabel("vs BM_PlainQuadFill500");
}
BENCHMARK(BM_WidgetPanelRebuild500);

void BM_PlainQuadFill500(benchmark::State& state)
{
    PanelScene& s = Scene();
    qv::Ref<TarvoEngine::Mesh> mesh = TarvoEngine::Mesh::Create();
    mesh->MarkDynamic();
    // Four vertices a quad give 2,000; n / 2 * 3 gives 3,000 indices, six a quad.
    const int32_t n = kWidgets * 4;
    qv::Ref<qv::Array<Vector3>> positions = qv::Array<Vector3>::New(n);
    qv::Ref<qv::Array<Vector2>> uvs = qv::Array<Vector2>::New(n);
    qv::Ref<qv::Array<TarvoEngine::Color32>> colours = qv::Array<TarvoEngine::Color32>::New(n);
    qv::Ref<qv::Array<int32_t>> triangles = qv::Array<int32_t>::New(n / 2 * 3);
    for (int32_t v = 0, i = 0; v < n; v += 4, i += 6)
    {
        // Two triangles share the diagonal from v to v + 2; the second quad gets 4, 5, 6, 6, 7, 4.
        const int32_t quad[] = {v, v + 1, v + 2, v + 2, v + 3, v};
        for (int k = 0; k < 6; ++k)
            triangles->Data()[i + k] = quad[k];
    }
    // Read once, as the panel does not move during the run; the widgets' matrices are read again
    // on every pass.
    const TarvoEngine::Matrix4x4 toPanel = s.panel->GetCachedTransform()->get_worldToLocalMatrix();
    uint8_t alpha = 255;
    bool first = true;
    for (auto _ : state)
    {
        alpha = alpha == 255 ? 127 : 255;
        for (int32_t w = 0; w < kWidgets; ++w)
        {
            // The right-hand matrix applies first: widget to world, then world to panel. Widget
            // 27's corner (-0.5, 0.5) ends at (32, -12).
            const TarvoEngine::Matrix4x4 m =
                toPanel * s.widgets->Data()[w]->get_CachedTransform()->get_localToWorldMatrix();
            // Top left, bottom left, bottom right, top right. Adding 0.5 turns a corner into its
            // texture coordinate, so top left becomes (0, 1).
            const Vector3 corners[4] = {{-0.5f, 0.5f, 0}, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}};
            for (int k = 0; k < 4; ++k)
            {
                positions->Data()[4 * w + k] = m.MultiplyPoint3x4(corners[k]);
                uvs->Data()[4 * w + k] = Vector2{corners[k].x + 0.5f, corners[k].y + 0.5f};
                colours->Data()[4 * w + k] = TarvoEngine::Color32{255, 255, 255, alpha};
            }
        }
        mesh->set_vertices(positions);
        mesh->set_uv(uvs);
        mesh->set_colors32(colours);
        // The indices stay the same while the vertex count does, so they are handed over once,
        // after the vertices they refer to.
        if (first)
            mesh->set_triangles(triangles);
        first = false;
        mesh->RecalculateBounds();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidgets);
    state.SetLabel("baseline");
    // Each entry into this function creates its own mesh, so each one destroys it rather than
    // letting them pile up between runs.
    TarvoEngine::Object::DestroyImmediate(mesh);
}
BENCHMARK(BM_PlainQuadFill500);

void BM_WidgetPanelSteadyFrame500(benchmark::State& state)
{
    PanelScene& s = Scene();
    // Takes up changes still pending from the scene or an earlier benchmark, so that the frames
    // counted below have nothing to rebuild.
    s.panel->LateUpdate();
    size_t before = GC_get_total_bytes();
    int64_t frames = 0;
    for (auto _ : state)
    {
        s.panel->LateUpdate();
        ++frames;
    }
    // One reading on each side of the whole loop is enough, and it keeps the counter calls out of
    // the timed frames. The total only grows, so a collection during the run cannot hide an
    // allocation.
    const size_t allocated = GC_get_total_bytes() - before;
    state.counters["managed_bytes_per_frame"] = frames > 0 ? double(allocated) / double(frames) : 0.0;
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidgets);
}
BENCHMARK(BM_WidgetPanelSteadyFrame500);
} // namespace
