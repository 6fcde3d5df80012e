// One graphic raycaster's cast over an overlay canvas of 1,000 graphics, half of them under the
// pointer, against a plain C++ loop doing the same rectangle tests over arrays and the same sort by
// depth, greater first. The raycaster's lists are warm: the counter "managed_bytes" is what one cast
// allocates on the managed heap (0). Figures (release build, pinned, every CPU busy): 198 us
// against 9.1 us (327 us before the corners were walked once per rectangle, points clearly
// outside a rectangle's bounds answered without the edge distances and the filter walk searched by
// the filter interface). What is left is one engine call per graphic for its renderer's cull and
// depth, its rectangle and its filter walk (two component searches and a canvas lookup per
// object); the plain loop does none of that (axis-aligned boxes in one array).
#include "Benchmarks/Managed/UI/UIBenchWorld.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/UI.h"
#include "Managed/UI/Events/GraphicRaycaster.h"
#include "Managed/UI/Rendering/Graphic.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/UI/Canvas.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <gc/gc.h>
#include <string>
#include <vector>

namespace UIBench
{
// The default quad.
class BenchGraphic : public TarvoEngine::UI::Graphic
{
    QV_CLASS(BenchGraphic, TarvoEngine::UI::Graphic)
  public:
    BenchGraphic() = default;
};
} // namespace UIBench

QV_DEFINE_TYPE(UIBench::BenchGraphic, "UIBench", "BenchGraphic") {}

void UIBench::RegisterGraphicBenchTypes(qv::Assembly* assembly)
{
    qv::RegisterType(assembly, BenchGraphic::s_Type);
}

namespace
{
using namespace TarvoEngine::UI;
using TarvoEngine::Vector2;

constexpr int32_t kGraphics = 1000;
constexpr int kWidth = 640, kHeight = 480;
const Vector2 kPointer{320, 240};

class BenchScreen : public ScreenManager
{
  public:
    int GetWidth() const override { return kWidth; }
    int GetHeight() const override { return kHeight; }
};

// The raycaster, its record and result list, in static storage the collector scans.
qv::Ref<GraphicRaycaster> g_Raycaster;
qv::Ref<PointerEvent> g_CastPointer;
qv::Ref<RaycastResultList> g_CastResults;

// Graphic i: 20 x 20 at the screen's centre when even, 100 pixels right of it when odd.
Vector2 Offset(int32_t i)
{
    return Vector2{i % 2 == 0 ? 0.0f : 100.0f, 0.0f};
}

void BuildCanvas()
{
    static const bool built = []
    {
        UIBench::EnsureWorld();
        static GfxDeviceNull device;
        SetGfxDevice(&device);
        InitScreenManager(new BenchScreen());
        qv::Ref<TarvoEngine::GameObject> root = TarvoEngine::GameObject::Create(System::String::FromUtf8("canvas"));
        root->AddComponent<TarvoEngine::RectTransform>();
        qv::Ref<TarvoEngine::Canvas> canvas = root->AddComponent<TarvoEngine::Canvas>();
        auto& native = *static_cast<::Canvas*>(GetCachedNativePointer(canvas.get()));
        native.SetRenderMode(kCanvasOverlay);
        g_Raycaster = root->AddComponent<GraphicRaycaster>();
        for (int32_t i = 0; i < kGraphics; ++i)
        {
            qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(System::String::FromUtf8("g"));
            go->get_transform()->SetParent(root->get_transform(), false);
            qv::Ref<TarvoEngine::RectTransform> rect = go->AddComponent<TarvoEngine::RectTransform>();
            rect->set_sizeDelta(Vector2{20, 20});
            rect->set_anchoredPosition(Offset(i));
            go->AddComponent<TarvoEngine::CanvasRenderer>();
            go->AddComponent<UIBench::BenchGraphic>();
        }
        TarvoEngine::Canvas::ForceUpdateCanvases();
        native.UpdateCanvasRectTransform(true);
        native.UpdateForRender();
        native.WaitForBatches();
        g_CastPointer = qv::New<PointerEvent>(qv::Ref<EventSystem>());
        g_CastPointer->m_Position = kPointer;
        g_CastResults = qv::New<RaycastResultList>(kGraphics);
        return true;
    }();
    (void)built;
}

void BM_GraphicRaycastEngine(benchmark::State& state)
{
    BuildCanvas();
    g_CastResults->Clear();
    g_Raycaster->Raycast(g_CastPointer, g_CastResults); // warm the lists
    if (g_CastResults->Count() != kGraphics / 2)
        state.SkipWithError(("the cast hit " + std::to_string(g_CastResults->Count()) + " graphics, not half").c_str());
    const size_t before = GC_get_total_bytes();
    int64_t casts = 0;
    for (auto _ : state)
    {
        g_CastResults->Clear();
        g_Raycaster->Raycast(g_CastPointer, g_CastResults);
        benchmark::DoNotOptimize(g_CastResults->Count());
        ++casts;
    }
    state.counters["managed_bytes"] = double(GC_get_total_bytes() - before) / double(casts > 0 ? casts : 1);
}
BENCHMARK(BM_GraphicRaycastEngine)->Name("BM_GraphicRaycast<Engine>")->Unit(benchmark::kMicrosecond);

// The baseline: the same rectangles and depths in arrays, the hits sorted by depth into a result
// array of the same records.
void BM_GraphicRaycastPlainLoop(benchmark::State& state)
{
    struct Item
    {
        float x0, y0, x1, y1;
        int32_t depth;
        bool target;
    };
    std::vector<Item> items(kGraphics);
    for (int32_t i = 0; i < kGraphics; ++i)
    {
        const Vector2 o = Offset(i);
        const float cx = kWidth / 2.0f + o.x, cy = kHeight / 2.0f + o.y;
        items[size_t(i)] = Item{cx - 10, cy - 10, cx + 10, cy + 10, i, true};
    }
    std::vector<const Item*> sorted;
    sorted.reserve(kGraphics);
    std::vector<RaycastResult> results;
    results.reserve(kGraphics);
    for (auto _ : state)
    {
        results.clear();
        for (const Item& item : items)
            if (item.depth != -1 && item.target && kPointer.x >= item.x0 && kPointer.x <= item.x1 &&
                kPointer.y >= item.y0 && kPointer.y <= item.y1)
                sorted.push_back(&item);
        std::sort(sorted.begin(), sorted.end(), [](const Item* a, const Item* b) { return a->depth > b->depth; });
        for (const Item* item : sorted)
        {
            RaycastResult r{};
            r.m_Depth = item->depth;
            r.m_Index = float(results.size());
            r.m_ScreenPosition = kPointer;
            results.push_back(r);
        }
        sorted.clear();
        benchmark::DoNotOptimize(results.data());
    }
}
BENCHMARK(BM_GraphicRaycastPlainLoop)->Name("BM_GraphicRaycast<PlainLoop>")->Unit(benchmark::kMicrosecond);
} // namespace
