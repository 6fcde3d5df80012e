// One rectangular mask's clipping pass (RectClipperRegistry::CullAll) over 1,000 targets that move
// every frame, against a plain C++ loop doing the same rectangle intersection and the same cull
// tests over arrays. Each target keeps its rectangle in the canvas and culls itself when it lies
// outside the clip rectangle (half of them do). The counter "managed_bytes" is what one pass
// allocates on the managed heap (0). Figures (release build, pinned, every CPU busy): 14.5 us
// against 2.2 us; most of the engine's time is in the targets' own calls, a cache miss per target
// object and loop, which the plain loop's one array does not have. The pass pushes to every target
// before it culls any, so the two loops cannot be one; prefetching the targets ahead gained nothing.
#include "Benchmarks/Managed/UI/UIBenchWorld.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/UI.h"
#include "Managed/UI/Rendering/RectClipperRegistry.h"
#include "Managed/UI/Rendering/RectClipping.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <gc/gc.h>
#include <string>
#include <vector>

namespace UIBench
{
using TarvoEngine::Rect;

static bool Overlaps(Rect a, Rect b)
{
    return b.m_XMin + b.m_Width > a.m_XMin && b.m_XMin < a.m_XMin + a.m_Width && b.m_YMin + b.m_Height > a.m_YMin &&
           b.m_YMin < a.m_YMin + a.m_Height;
}

// A target with its rectangle in the canvas; it culls itself outside a valid clip rectangle.
class ClipBenchTarget final : public TarvoEngine::GameBehaviour, public TarvoEngine::UI::IRectClippable
{
    QV_CLASS(ClipBenchTarget, TarvoEngine::GameBehaviour)
  public:
    ClipBenchTarget() = default;
    qv::Ref<TarvoEngine::GameObject> GetClippableObject() override { return get_gameObject(); }
    void RefreshClipping() override {}
    qv::Ref<TarvoEngine::RectTransform> GetClippableRect() override { return nullptr; }
    void CullToClipRect(Rect clipRect, bool validRect) override { culled = !validRect || !Overlaps(clipRect, rect); }
    void ApplyClipRect(Rect clipRect, bool validRect) override
    {
        clip = clipRect;
        clipping = validRect;
    }
    Rect rect{}, clip{};
    bool clipping = false, culled = false;
};
} // namespace UIBench

QV_DEFINE_TYPE(UIBench::ClipBenchTarget, "UIBench", "ClipBenchTarget")
{
    t.Interface<TarvoEngine::UI::IRectClippable>();
}

void UIBench::RegisterClipBenchTypes(qv::Assembly* assembly)
{
    qv::RegisterType(assembly, ClipBenchTarget::s_Type);
}

namespace
{
using namespace TarvoEngine::UI;
using TarvoEngine::Rect;
using TarvoEngine::Vector2;
using UIBench::ClipBenchTarget;

constexpr int32_t kTargets = 1000;

// Target i: 20 x 20 inside the mask when even, 300 units right of it when odd.
Rect TargetRect(int32_t i)
{
    return Rect{i % 2 == 0 ? -10.0f : 290.0f, -10.0f, 20.0f, 20.0f};
}

// The mask and its targets, in static storage the collector scans.
qv::Ref<RectMask2D> g_Mask;
std::vector<qv::Ref<ClipBenchTarget>>& Targets()
{
    static std::vector<qv::Ref<ClipBenchTarget>> targets;
    return targets;
}

void BuildMask()
{
    static const bool built = []
    {
        UIBench::EnsureWorld();
        qv::Ref<TarvoEngine::GameObject> root = TarvoEngine::GameObject::Create(System::String::FromUtf8("canvas"));
        root->AddComponent<TarvoEngine::RectTransform>()->set_sizeDelta(Vector2{1000, 1000});
        root->AddComponent<TarvoEngine::Canvas>();
        qv::Ref<TarvoEngine::GameObject> mask = TarvoEngine::GameObject::Create(System::String::FromUtf8("mask"));
        mask->get_transform()->SetParent(root->get_transform(), false);
        mask->AddComponent<TarvoEngine::RectTransform>()->set_sizeDelta(Vector2{200, 200});
        g_Mask = mask->AddComponent<RectMask2D>();
        for (int32_t i = 0; i < kTargets; ++i)
        {
            // On a child of its own, as graphics are: the mask's own object holds few components.
            qv::Ref<TarvoEngine::GameObject> child = TarvoEngine::GameObject::Create(System::String::FromUtf8("t"));
            child->get_transform()->SetParent(mask->get_transform(), false);
            qv::Ref<ClipBenchTarget> target = child->AddComponent<ClipBenchTarget>();
            target->rect = TargetRect(i);
            g_Mask->AddClippable(target);
            Targets().push_back(target);
        }
        return true;
    }();
    (void)built;
}

int32_t CountCulled()
{
    int32_t culled = 0;
    for (const qv::Ref<ClipBenchTarget>& t : Targets())
        culled += t->culled ? 1 : 0;
    return culled;
}

void BM_RectClipEngine(benchmark::State& state)
{
    BuildMask();
    qv::Ref<RectClipperRegistry> registry = RectClipperRegistry::Instance();
    registry->CullAll(); // collects the clippers once
    if (CountCulled() != kTargets / 2 || !g_Mask->LastClipRectValid())
        state.SkipWithError(("the pass culled " + std::to_string(CountCulled()) + " targets, not half").c_str());
    const size_t before = GC_get_total_bytes();
    int64_t passes = 0;
    for (auto _ : state)
    {
        registry->CullAll();
        ++passes;
    }
    benchmark::DoNotOptimize(CountCulled());
    state.counters["managed_bytes"] = double(GC_get_total_bytes() - before) / double(passes > 0 ? passes : 1);
}
BENCHMARK(BM_RectClipEngine)->Name("BM_RectClipCullAll<Engine>")->Unit(benchmark::kMicrosecond);

// The baseline: the mask's rectangle intersected with itself, pushed to every target and every
// target's cull test, over arrays.
void BM_RectClipPlainLoop(benchmark::State& state)
{
    struct Item
    {
        Rect rect, clip;
        bool clipping, culled;
    };
    std::vector<Item> items(kTargets);
    for (int32_t i = 0; i < kTargets; ++i)
        items[size_t(i)] = Item{TargetRect(i), {}, false, false};
    Rect mask{-100, -100, 200, 200};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(mask);
        const Rect clip = ClipRectMath::IntersectRects(mask, mask);
        const bool valid = clip.m_Width > 0 && clip.m_Height > 0;
        for (Item& item : items)
        {
            item.clip = clip;
            item.clipping = valid;
        }
        for (Item& item : items)
            item.culled = !valid || !UIBench::Overlaps(clip, item.rect);
        benchmark::DoNotOptimize(items.data());
    }
}
BENCHMARK(BM_RectClipPlainLoop)->Name("BM_RectClipCullAll<PlainLoop>")->Unit(benchmark::kMicrosecond);
} // namespace
