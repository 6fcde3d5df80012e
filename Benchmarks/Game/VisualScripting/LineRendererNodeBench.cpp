// "Line Renderer" driven every frame: Update with the same 64 points for 1,000 frames against setting
// those points, colours, widths and shadow flags on a line object directly. The node also gives the
// line a new material each call and destroys the one before; the run fails if the live material
// count grows.
// Figures (release, pinned, median of 3, load 6-7 on 15 CPUs): with the line's bounds recomputed on every
// SetPosition, the node 13.2-13.4 ms against 13.0-14.3 ms direct; with the points only marking them changed,
// the node 3.1-3.6 ms against 0.95-1.65 ms (2.2-3.6x, aim 1.5x: the node's fresh material per call now
// dominates), the material count flat; with the shader's name made a managed string once instead of per call
// (load 8-9), the node 2.5-3.3 ms against 1.4-1.7 ms (1.5-2.3x, was 3.7 against 1.7 in the same load); with the
// shader found by the converted text itself (no key strings), fastest of 9, side by side with the build before:
// load 5, the node 1.55-1.63 ms against 0.87-0.90 ms (1.78-1.83x; before 1.68-1.80 ms, 1.91-2.06x); load 9-17,
// 1.69-1.82 ms against 0.91-0.98 ms (1.8-1.95x; before 1.83-1.91 ms, 1.9-2.1x). With a new material built once,
// the destroy check naming its class without a look-up and the instance-ID table no longer rebuilt every few
// objects, fastest of 9 side by side under load 18-21: the node 1.56-1.68 ms against 0.91-0.95 ms (1.64-1.81x;
// before 1.68-1.82 ms, 1.83-1.91x). The rest of the node's cost is making and destroying its material each call
// (object, instance ID, shared data, name, managed wrapper). With the material sharing its shader's interned
// name and an empty keyword text parsed without a word buffer, fastest and median of 9 alternating with the
// build before, load 9-16: the node 1.42 / 1.46 ms against 0.85 / 0.87 ms (1.66x / 1.67x; before 1.49 / 1.51
// ms against 0.85 / 0.87 ms, 1.75x). Of what is left, the two system allocations of a new material (the
// object and its shared data, 296 and 288 bytes, just above the small-block heap's 256) and their
// pointer-registry bookkeeping are about a tenth of the node's time. With those two from the small-block heap,
// 1.27-1.28 ms against 0.83-0.84 ms (1.52x). With a new material knowing its shader without a look-up, a find
// by name taking one descent with an inline compare and the name's ASCII converted four units a step, medians
// of 9 alternating with the build before, load 29-52: the node 1.28-1.30 ms against 0.90 ms (1.42x and 1.44x;
// before 1.32-1.33 ms, 1.48x and 1.49x). About 60% of the node is now the 66 changed-bounds marks and 64
// SetPosition calls a frame, which the direct loop pays alike: making them cheaper lowers both sides by the same
// time and so raises the ratio.
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Game/VisualScripting/Nodes/LineCastRendererNodes.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

#include <benchmark/benchmark.h>

namespace LineRendererNodeBench
{
using TarvoEngine::Color;
using TarvoEngine::Vector3;
using ShadowMode = TarvoEngine::Rendering::ShadowCastingMode;

constexpr int32_t kPoints = 64;
constexpr int kFrames = 1000;
constexpr Color kStart{1, 0, 0, 1}, kEnd{0, 0, 1, 1};

// In static storage, which the collector scans.
struct Lines
{
    qv::Ref<qv::Array<Vector3>> points;
    qv::Ref<TarvoEngine::LineRenderer> direct;
};
Lines g_Lines;

Lines& World()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        // The node's shader, found by name as in the player.
        auto* mapper = static_cast<ScriptMapper*>(GetManagerByIndexUnchecked(kScriptMapper));
        if (mapper == nullptr)
        {
            mapper = MakeBenchObject<ScriptMapper>();
            SetManagerByIndex(kScriptMapper, mapper);
        }
        auto* shader = MakeBenchObject<::Shader>();
        shader->SetName(Game::kLineRendererShader);
        mapper->AddShader(shader->GetInstanceID(), Game::kLineRendererShader);
        g_Lines.points = qv::Array<Vector3>::New(kPoints);
        for (int32_t i = 0; i < kPoints; ++i)
            g_Lines.points->Data()[i] = Vector3{float(i), float(i % 8), 0.5f * float(i)};
        qv::Ref<qv::Array<qv::Ref<System::Type>>> types = qv::Array<qv::Ref<System::Type>>::New(1);
        types->Data()[0] = TarvoEngine::TypeObjectOf<TarvoEngine::LineRenderer>();
        g_Lines.direct =
            TarvoEngine::GameObject::Create(QV_STR(u"Direct Line"), types)->GetComponent<TarvoEngine::LineRenderer>();
        return true;
    }();
    (void)built;
    return g_Lines;
}

int32_t LiveMaterials()
{
    return TarvoEngine::Object::FindObjectsOfTypeIncludingAssets(TarvoEngine::TypeObjectOf<TarvoEngine::Material>())
        ->Length();
}

void BM_LineRendererNodeUpdate64Points1000Frames(benchmark::State& state)
{
    Lines& lines = World();
    qv::Ref<Game::LineRendererNode> node = qv::New<Game::LineRendererNode>();
    node->In(lines.points, 0.1f, 0.2f, kStart, kEnd, ShadowMode::Off, false, true);
    const int32_t materials = LiveMaterials();
    for (auto _ : state)
        for (int frame = 0; frame < kFrames; ++frame)
            node->Update(lines.points, 0.1f, 0.2f, kStart, kEnd, ShadowMode::Off, false, true);
    if (LiveMaterials() != materials)
        state.SkipWithError("the live material count grew while the node was driven");
    node->Disable();
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}
BENCHMARK(BM_LineRendererNodeUpdate64Points1000Frames);

void BM_DirectLineRendererSet64Points1000Frames(benchmark::State& state)
{
    Lines& lines = World();
    TarvoEngine::LineRenderer* line = lines.direct.get();
    for (auto _ : state)
        for (int frame = 0; frame < kFrames; ++frame)
        {
            line->set_positionCount(kPoints);
            for (int32_t i = 0; i < kPoints; ++i)
                line->SetPosition(i, lines.points->Data()[i]);
            line->set_startColor(kStart);
            line->set_endColor(kEnd);
            line->set_startWidth(0.1f);
            line->set_endWidth(0.2f);
            line->set_shadowCastingMode(ShadowMode::Off);
            line->set_receiveShadows(false);
            line->set_useWorldSpace(true);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}
BENCHMARK(BM_DirectLineRendererSet64Points1000Frames);
} // namespace LineRendererNodeBench
