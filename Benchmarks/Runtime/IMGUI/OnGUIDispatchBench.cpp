// One repaint through the dispatcher over 20 OnGUI behaviours (their layout pass included, the
// runner's control-ID pass and clip stack around each call, 10 style draws each on the null
// device) against calling the 20 bodies directly with the same draws and no bracket.
// Figures: release preset, `tools/run-benchmarks.sh build/release --full --filter "OnGUI"`.
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Input/GUIEventQueue.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{
// Twenty behaviours are registered with the IMGUI module, and each draws ten styled rectangles
// when the event is a repaint. In the dispatched case DoGUIEvent reaches a behaviour through its
// node's call table, Call enters DoOnGUI, and the script hook RunBody comes back to Body. The
// direct case calls Body itself on GUI state 0. Both share one DispatchBench, built on first use,
// and count behaviours rather than draws as items.
constexpr int kBehaviours = 20;
constexpr int kDrawsEach = 10;

void RegisterDispatchBenchClasses()
{
    RegisterTextureClasses();
    RegisterShaderRuntimeClasses();
}

struct DispatchBench;
// The script hook is a plain function with no user pointer, so it finds the bench here. The
// constructor sets this before it installs the hook.
DispatchBench* g_Bench = nullptr;

// Stands in for a script component: the node links it into the module's list, and its own address
// doubles as the method pointer handed to the hook.
struct BenchBehaviour
{
    int index = 0;
    OnGUILayoutCache* cache = nullptr;
    OnGUIListNode node;
};

struct DispatchBench
{
    GfxDeviceNull device;
    Texture2D* background = nullptr;
    GUIStyle style;
    GUIContent empty;
    std::vector<BenchBehaviour> behaviours;

    DispatchBench()
    {
        StartSceneBenchEngine(&RegisterDispatchBenchClasses);
        SetGfxDevice(&device);
        SetRealGfxDevice(&device);
        Texture::InitializeClass();
        background = MakeBenchObject<Texture2D>();
        background->ResetDefaults();
        background->InitTexture(16, 16, kTexFormatRGBA32, 0, 1, -1, 0);
        style.states[kGUIStyleNormal].background = background->GetInstanceID();
        g_Bench = this;
        InitIMGUIModule();
        SetOnGUIScriptHooks({nullptr, &RunBody, nullptr, nullptr, nullptr, nullptr});
        // Sized once, before any address is taken. The nodes registered below point into this
        // vector, so growing it later would leave the module with dangling pointers.
        behaviours.resize(kBehaviours);
        for (int i = 0; i < kBehaviours; ++i)
        {
            behaviours[size_t(i)].index = i;
            behaviours[size_t(i)].node.behaviour = &behaviours[size_t(i)];
            behaviours[size_t(i)].node.calls = &kCalls;
            GetIMGUIModule()->AddOnGUIBehaviour(behaviours[size_t(i)].node);
        }
    }

    // The body of one OnGUI method: its draws, on repaint only.
    void Body(GUIState& s, int index)
    {
        // The dispatcher also runs a layout pass, which ends here, so only the repaint draws.
        if (s.event->type != kInputEventRepaint)
            return;
        // The rectangles do not overlap: columns step by 10 for a width of 8 and rows by 24 for a
        // height of 20. Draw 9 of behaviour 19 starts at (90, 456).
        for (int d = 0; d < kDrawsEach; ++d)
            style.Draw(s, Rectf{10.0f * float(d), 24.0f * float(index), 8.0f, 20.0f}, empty, false, false, false,
                       false);
    }

    static OnGUIOutcome RunBody(const void* method, int32_t, int32_t, int32_t)
    {
        // The pointer is the BenchBehaviour that Call passed to DoOnGUI as the method, so the two
        // casts must stay in step.
        g_Bench->Body(GetCurrentGUIState(), static_cast<const BenchBehaviour*>(method)->index);
        return kOnGUIReturned;
    }
    static bool Call(void* behaviour, int32_t layoutFlag, int32_t skinIndex, int32_t display)
    {
        auto* b = static_cast<BenchBehaviour*>(behaviour);
        return GetIMGUIModule()->DoOnGUI(display, b->cache, layoutFlag, skinIndex, b, 0);
    }
    static OnGUILayoutCache* Cache(void* behaviour) { return static_cast<BenchBehaviour*>(behaviour)->cache; }
    static bool UsesLayout(void*) { return true; }
    static int32_t Mask(void*) { return 1; }
    static constexpr OnGUIBehaviourCalls kCalls = {&Call, &Cache, &UsesLayout, &Mask};
};

DispatchBench& DispatchModel()
{
    static DispatchBench bench;
    return bench;
}

void BM_OnGUIDispatchRepaint20(benchmark::State& state)
{
    DispatchModel();
    for (auto _ : state)
    {
        InputEvent repaint(0);
        repaint.type = kInputEventRepaint;
        DoGUIEvent(repaint, false);
    }
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(BM_OnGUIDispatchRepaint20)->Unit(benchmark::kMicrosecond);

// The same 20 bodies called one after another on a repaint state, without the dispatcher.
void BM_OnGUIDirectCalls20(benchmark::State& state)
{
    DispatchBench& b = DispatchModel();
    GUIState& s = GetGUIState(0);
    // Without this type Body would return at once and the loop would time nothing.
    s.event->type = kInputEventRepaint;
    // The root clip is opened and closed once around the whole run, so its cost stays out of the
    // per-call figure.
    GUIClip::BeginOnGUI(s.clip, *s.event);
    for (auto _ : state)
        for (int i = 0; i < kBehaviours; ++i)
            b.Body(s, i);
    GUIClip::EndOnGUI(s.clip, *s.event);
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(BM_OnGUIDirectCalls20)->Unit(benchmark::kMicrosecond);
} // namespace
