// The grid's layout of 1,000 children sorted by name (ten cells a line) against a plain loop that
// sorts the same native transforms by the same invariant-culture compare of their names and
// places them through the native setter; and one coasting frame of a draggable panel over 500
// widgets (damping, the shift of its object and clip region, the keep-inside test and the bar's
// values) against a plain loop doing that arithmetic on the native transform. The counters are
// the managed bytes of one layout and of one coasting frame. The real-time clock is a stand-in
// that moves 16 ms a reading, and the momentum turns round every frame, so the list coasts without
// end inside its bounds. Goal: within 3x. Figures (release preset, 3 runs of 0.5 s on a loaded
// machine, CPU time): the layout 0.92-1.50 ms against 0.81-1.10 ms (1.1-1.4x; the 48 KB a layout
// are the thousand names the sort reads once), the coasting frame 5.3-5.6 us against 4.9-5.1 us
// (1.05-1.1x), 0 managed bytes a coasting frame.
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Game/UI/WidgetMath.h"
#include "Game/UI/Widgets/DraggablePanelWidget.h"
#include "Game/UI/Widgets/WidgetGrid.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Device.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <gc/gc.h>
#include <vector>

namespace GameBench::GridPanelBench
{
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

constexpr int32_t kGridChildren = 1000;
constexpr int32_t kPanelWidgets = 500;

float g_CoastBenchTime = 0.0f;
float CoastBenchRealTime()
{
    g_CoastBenchTime += 0.016f;
    return g_CoastBenchTime;
}
bool CoastBenchPlaying()
{
    return true;
}

struct GridScene
{
    qv::Ref<Game::WidgetGrid> grid;
    qv::Ref<Game::DraggablePanelWidget> list;
    qv::Ref<Game::ScrollBarWidget> bar;
};

// In static storage, which the collector scans.
GridScene g_GridScene;

GridScene& GridPanelScene()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        qv::Ref<TarvoEngine::GameObject> gridObject = TarvoEngine::GameObject::Create(QV_STR(u"Grid"));
        g_GridScene.grid = gridObject->AddComponent<Game::WidgetGrid>();
        g_GridScene.grid->sortByName = true;
        g_GridScene.grid->perLine = 10;
        g_GridScene.grid->stepX = 20.0f;
        g_GridScene.grid->stepY = 20.0f;
        for (int32_t i = 0; i < kGridChildren; ++i)
        {
            // Names out of child order: 7919 is prime, so the thousand numbers are all different.
            const int32_t n = (i * 7919) % kGridChildren;
            char16_t name[16] = u"Item ";
            for (int32_t d = 3, v = n; d >= 0; --d, v /= 10)
                name[5 + d] = char16_t(u'0' + v % 10);
            qv::Ref<TarvoEngine::GameObject> child = TarvoEngine::GameObject::Create(System::String::FromUtf16(name));
            child->get_transform()->set_parent(gridObject->get_transform());
        }
        g_GridScene.grid->Start();

        qv::Ref<TarvoEngine::GameObject> listObject = TarvoEngine::GameObject::Create(QV_STR(u"List"));
        qv::Ref<Game::WidgetPanel> panel = listObject->AddComponent<Game::WidgetPanel>();
        panel->SetClipMode(int32_t(Game::PanelClipMode::Hard));
        panel->SetClipRegion(Vector4{250, -200, 100, 100});
        for (int32_t i = 0; i < kPanelWidgets; ++i)
        {
            qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(QV_STR(u"Widget"));
            go->get_transform()->set_parent(listObject->get_transform());
            go->get_transform()->set_localPosition(Vector3{float(i % 25) * 20.0f, float(i / 25) * -20.0f, 0.0f});
            go->get_transform()->set_localScale(Vector3{16.0f, 16.0f, 1.0f});
            go->AddComponent<GameBench::BenchQuadWidget>();
        }
        g_GridScene.list = listObject->AddComponent<Game::DraggablePanelWidget>();
        qv::Ref<TarvoEngine::GameObject> barObject = TarvoEngine::GameObject::Create(QV_STR(u"Bar"));
        g_GridScene.bar = barObject->AddComponent<Game::ScrollBarWidget>();
        g_GridScene.list->verticalBar = g_GridScene.bar;
        g_GridScene.list->barVisibility = Game::ScrollBarVisibility::AlwaysShown;
        g_GridScene.list->Start();
        return true;
    }();
    (void)built;
    return g_GridScene;
}

void BM_WidgetGridRelayoutSorted1000(benchmark::State& state)
{
    GridScene& s = GridPanelScene();
    size_t bytes = 0;
    int64_t runs = 0;
    for (auto _ : state)
    {
        const size_t before = GC_get_total_bytes();
        s.grid->Relayout();
        bytes += GC_get_total_bytes() - before;
        ++runs;
    }
    state.counters["managed_bytes_per_layout"] = runs > 0 ? double(bytes) / double(runs) : 0.0;
    state.SetItemsProcessed(int64_t(state.iterations()) * kGridChildren);
    state.SetLabel("vs BM_PlainSortAndPlace1000");
}
BENCHMARK(BM_WidgetGridRelayoutSorted1000);

void BM_PlainSortAndPlace1000(benchmark::State& state)
{
    GridScene& s = GridPanelScene();
    struct Child
    {
        Transform* transform;
        qv::Ref<System::String> name;
    };
    // The names as the compare sees them, fetched once: the plain loop keeps them as data.
    std::vector<Child> children;
    qv::Ref<TarvoEngine::Transform> own = s.grid->get_transform();
    for (int32_t i = 0; i < own->get_childCount(); ++i)
    {
        qv::Ref<TarvoEngine::Transform> t = own->GetChild(i);
        children.push_back({static_cast<Transform*>(GetCachedNativePointer(t.get())), t->get_name()});
    }
    std::vector<Child> order;
    for (auto _ : state)
    {
        order = children;
        std::sort(order.begin(), order.end(),
                  [](const Child& a, const Child& b)
                  { return System::String::Compare(a.name, b.name, System::StringComparison::InvariantCulture) < 0; });
        for (size_t k = 0; k < order.size(); ++k)
        {
            const Vector3f at = order[k].transform->GetLocalPosition();
            order[k].transform->SetLocalPosition(Vector3f(float(k % 10) * 20.0f, -float(k / 10) * 20.0f, at.z));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kGridChildren);
    state.SetLabel("baseline");
}
BENCHMARK(BM_PlainSortAndPlace1000);

void BM_DraggablePanelCoast500(benchmark::State& state)
{
    GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_realtimeSinceStartup)> clock{
        TarvoEngine::icall::Time_get_realtimeSinceStartup, &CoastBenchRealTime};
    GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Application_get_isPlaying)> playing{
        TarvoEngine::icall::Application_get_isPlaying, &CoastBenchPlaying};
    GridScene& s = GridPanelScene();
    s.list->LateUpdate(); // the first real-time frame measures nothing
    float push = 2.0f;
    size_t bytes = 0;
    int64_t runs = 0;
    for (auto _ : state)
    {
        push = -push;
        s.list->set_Momentum(Vector3{0, push, 0});
        const size_t before = GC_get_total_bytes();
        s.list->LateUpdate();
        bytes += GC_get_total_bytes() - before;
        ++runs;
    }
    state.counters["managed_bytes_per_frame"] = runs > 0 ? double(bytes) / double(runs) : 0.0;
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.SetLabel("vs BM_PlainCoastArithmetic500");
}
BENCHMARK(BM_DraggablePanelCoast500);

void BM_PlainCoastArithmetic500(benchmark::State& state)
{
    GridScene& s = GridPanelScene();
    auto* transform = static_cast<Transform*>(GetCachedNativePointer(s.list->get_transform().get()));
    const TarvoEngine::Bounds b = s.list->get_Bounds();
    const Vector3 bmin = b.get_min(), bmax = b.get_max();
    Vector4 clip = s.list->get_Panel()->GetClipRegion();
    float push = 2.0f, barSize = 0.0f, barValue = 0.0f;
    for (auto _ : state)
    {
        push = -push;
        Vector3 momentum{0, push, 0};
        const Vector3 offset = Game::WidgetMath::DampVelocity(momentum, 9.0f, 0.016f);
        const Vector3f at = transform->GetLocalPosition();
        transform->SetLocalPosition(Vector3f(at.x + offset.x, at.y + offset.y, at.z + offset.z));
        clip.x -= offset.x;
        clip.y -= offset.y;
        // Keep inside: the content's overhang past the window, none while it covers it.
        const Vector2 shift = Game::WidgetMath::ConstrainOffset(
            Vector2{bmin.x, bmin.y}, Vector2{bmax.x, bmax.y}, Vector2{clip.x - clip.z * 0.5f, clip.y - clip.w * 0.5f},
            Vector2{clip.x + clip.z * 0.5f, clip.y + clip.w * 0.5f});
        const float before = std::clamp((clip.y - clip.w * 0.5f - bmin.y) / (bmax.y - bmin.y), 0.0f, 1.0f);
        const float after = std::clamp((bmax.y - clip.w * 0.5f - clip.y) / (bmax.y - bmin.y), 0.0f, 1.0f);
        barSize = 1.0f - (before + after);
        barValue = 1.0f - before / (before + after);
        benchmark::DoNotOptimize(shift);
        benchmark::DoNotOptimize(barSize);
        benchmark::DoNotOptimize(barValue);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.SetLabel("baseline");
}
BENCHMARK(BM_PlainCoastArithmetic500);
} // namespace GameBench::GridPanelBench
