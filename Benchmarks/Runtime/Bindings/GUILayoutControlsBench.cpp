// An OnGUI of 500 GUILayout boxes in 20 nested groups, its layout event and its repaint, against
// the same 500 boxes at explicit rectangles in both events (the rectangles the layout gave, checked
// equal before the runs).
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Managed/TarvoEngine/GUILayout.h"
#include "Managed/TarvoEngine/TarvoEngineAssembly.h"
#include "Platform/ClassLibrary/System/ClassLibrary.h"
#include "Platform/Qorvex/Runtime.h"
#include "Runtime/Bindings/InternalCallTables.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/IMGUI/GUIState.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

// In a namespace of its own: the unity batch goes on with other benchmarks.
namespace GUILayoutControlsBench
{
using TarvoEngine::EventType;
using TarvoEngine::GUI;
using TarvoEngine::GUILayout;
using TarvoEngine::GUILayoutUtility;
using TarvoEngine::Rect;

namespace
{
constexpr int kGroups = 20;
constexpr int kBoxesPerGroup = 25;
constexpr int kBoxes = kGroups * kBoxesPerGroup;
constexpr int32_t kScriptID = 77;

class BenchScreen : public ScreenManager
{
  public:
    void RequestResolution(int, int, bool, int) override {}
    int GetWidth() const override { return 1920; }
    int GetHeight() const override { return 1080; }
};

struct BenchData
{
    qv::Ref<TarvoEngine::GUIStyle> style;
    qv::Ref<TarvoEngine::GUIContent> content;
    qv::Ref<TarvoEngine::Event> event;
    qv::Ref<qv::Array<Rect>> rects; // where the layout put each box
};

#define LAYOUT_BENCH_TABLE_(Table, Name) {Name, &Table},
const struct
{
    const char* name;
    qv::InternalCallTableFn table;
} kLayoutBenchTables[] = {QV_GENERATED_INTERNAL_CALL_TABLES(LAYOUT_BENCH_TABLE_)};
#undef LAYOUT_BENCH_TABLE_

BenchData& Data()
{
    static BenchData* data = []
    {
        GetMemoryManager().InitializeMainThread();
        qv::Start();
        qv::RegisterClassLibrary();
        RegisterTarvoEngineAssembly();
        for (const auto& t : kLayoutBenchTables)
            qv::RegisterInternalCalls(t.table);
        CreateGUIStates();
        InitScreenManager(new BenchScreen());
        GetGUIState(0).onGUIDepth = 1;
        auto* d = static_cast<BenchData*>(qv::Heap::AllocRoot(sizeof(BenchData)));
        new (d) BenchData();
        // A box 40 x 12 that does not stretch; no text to measure.
        d->style = qv::New<TarvoEngine::GUIStyle>();
        d->style->set_fixedWidth(40);
        d->style->set_fixedHeight(12);
        d->style->set_stretchWidth(false);
        d->style->get_margin()->set_left(2);
        d->style->get_margin()->set_bottom(1);
        d->content = qv::New<TarvoEngine::GUIContent>();
        d->event = qv::New<TarvoEngine::Event>(0);
        TarvoEngine::Event::S().s_Current = d->event;
        d->rects = qv::Array<Rect>::New(kBoxes);
        std::atexit(
            []
            {
                BenchData& held = Data();
                TarvoEngine::Event::S().s_Current = nullptr;
                held.style->Finalize();
                held.event->Finalize();
                TarvoEngine::GUIStyle::get_none()->Finalize();
                if (!GUILayoutUtility::S().s_SpaceStyle.IsNull())
                    GUILayoutUtility::S().s_SpaceStyle->Finalize();
                CleanupScreenManager();
                DestroyGUIStates();
            });
        return d;
    }();
    return *data;
}

// One event of the script, as the OnGUI bracket runs it: its own control-ID pass, the layout state
// of the script, and the layout run after a Layout event.
template <class Body> void RunEvent(EventType type, ControlIDState& ids, Body&& body)
{
    BenchData& d = Data();
    d.event->set_type(type);
    BeginControlIDPass(GetGUIState(0), ids);
    GUILayoutUtility::Begin(kScriptID);
    body();
    if (type == EventType::Layout)
        GUILayoutUtility::Layout();
    EndControlIDPass(GetGUIState(0));
}

// 20 groups, each inside the one before, alternating vertical and horizontal, 25 boxes in each.
void LayoutBody(BenchData& d)
{
    for (int g = 0; g < kGroups; ++g)
    {
        if (g % 2 == 0)
            GUILayout::BeginVertical();
        else
            GUILayout::BeginHorizontal();
        for (int i = 0; i < kBoxesPerGroup; ++i)
            GUILayout::Box(d.content, d.style);
    }
    for (int g = 0; g < kGroups; ++g)
        GUILayoutUtility::EndLayoutGroup();
}

void ExplicitBody(BenchData& d)
{
    for (int i = 0; i < kBoxes; ++i)
        GUI::Box((*d.rects)[i], d.content, d.style);
}

// The rectangles of the laid-out tree in call order, depth first.
void CollectRects(const qv::Ref<TarvoEngine::GUILayoutGroup>& group, int& next, BenchData& d)
{
    for (int32_t i = 0; i < group->entries->Count(); ++i)
    {
        qv::Ref<TarvoEngine::GUILayoutEntry> e = (*group->entries)[i];
        if (qv::Ref<TarvoEngine::GUILayoutGroup> inner = qv::As<TarvoEngine::GUILayoutGroup>(e); !inner.IsNull())
            CollectRects(inner, next, d);
        else if (next < kBoxes)
            (*d.rects)[next++] = e->rect;
    }
}

// Lays the script out once and keeps the rectangles for the explicit side; false (reported) when the
// tree does not hold the 500 boxes.
bool PrepareRects(ControlIDState& ids)
{
    BenchData& d = Data();
    RunEvent(EventType::Layout, ids, [&] { LayoutBody(d); });
    int next = 0;
    CollectRects(GUILayoutUtility::CurrentTopLevel(), next, d);
    if (next != kBoxes || (*d.rects)[kBoxes - 1].get_width() != 40.0f)
    {
        std::fprintf(stderr, "GUILayoutControlsBench: the layout placed %d boxes\n", next);
        return false;
    }
    return true;
}

void BM_GUILayoutBoxesLayoutAndRepaint(benchmark::State& state)
{
    BenchData& d = Data();
    ControlIDState ids;
    if (!PrepareRects(ids))
    {
        state.SkipWithError("the layout did not place the boxes");
        return;
    }
    for (auto _ : state)
    {
        RunEvent(EventType::Layout, ids, [&] { LayoutBody(d); });
        RunEvent(EventType::Repaint, ids, [&] { LayoutBody(d); });
    }
    state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(BM_GUILayoutBoxesLayoutAndRepaint);

// Baseline: the same boxes at the rectangles the layout gave, in the same two events.
void BM_GUIBoxesAtRectanglesLayoutAndRepaint(benchmark::State& state)
{
    BenchData& d = Data();
    ControlIDState ids;
    if (!PrepareRects(ids))
    {
        state.SkipWithError("the layout did not place the boxes");
        return;
    }
    for (auto _ : state)
    {
        RunEvent(EventType::Layout, ids, [&] { ExplicitBody(d); });
        RunEvent(EventType::Repaint, ids, [&] { ExplicitBody(d); });
    }
    state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(BM_GUIBoxesAtRectanglesLayoutAndRepaint);
} // namespace
} // namespace GUILayoutControlsBench
