// One wipe stroke on a 512 x 512 mask: a 30-pixel stroke with brushRadius 20 (hardRadius 15), the
// surface's erasure (the block read, the distance loop over its 71 x 41 pixels and the write-back)
// against a plain C++ loop doing the same on a std::vector<Color> (the block copied out, the same
// loop, copied back), with a counter of the managed bytes a stroke allocates (one block array);
// the texture's Apply (the upload) and the whole Brush through the camera's rays are reported
// beside, with the block read and the block write alone. Every stroke after the first does the same
// work (the alpha is already 0 there). Figures (release preset, pinned, load average 11-14 on 15
// CPUs): five rounds of tools/run-benchmarks.sh --full, four runs, ratio medians 1.52-1.68 (the
// erasure 25.9-37.2 us against 13.9-22.6 us; rounds 1.22-2.11: a process's heap and pages move
// either side by a quarter); five repetitions in one process 27.3-31.9 us against 20.3-20.9 us,
// 1.35-1.56, where the build before the block conversions gave 2.44-3.25. Goal 2; one block
// array (46.6 kB) a stroke, from the heap uncleared. Beside it (medians): the block read 7.0 us
// (14.0 before; the array's memory is fresh each stroke, so its cache misses are most of what is
// left), the block write 3.1 us (10.7), the whole Brush 25 us and Apply 55-105 ns (the null device
// uploads nothing).
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Game/Core/GameNames.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemWipeSurface.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsSDK.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Settings/TagManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <gc/gc.h>
#include <vector>

namespace WipeSurfaceBench
{
using TarvoEngine::Color;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

constexpr int kMask = 512;
constexpr float kRadius = 20.0f, kHard = 15.0f;
// The stroke, in mask pixels, along the first axis through the middle.
constexpr Vector2 kFrom{241.0f, 256.0f}, kTo{271.0f, 256.0f};
constexpr float kDt = 1.0f / 30.0f;
constexpr float kWidth = 640.0f, kHeight = 360.0f;

float WipeBenchDeltaTime()
{
    return kDt;
}
int32_t WipeBenchScreenWidth()
{
    return int32_t(kWidth);
}
int32_t WipeBenchScreenHeight()
{
    return int32_t(kHeight);
}
class WipeBenchScreen final : public ScreenManager
{
  public:
    int GetWidth() const override { return int(kWidth); }
    int GetHeight() const override { return int(kHeight); }
};

// Made by NewBenchRecords, where the collector scans them.
struct Wipe
{
    qv::Ref<Game::PuzzleItemWipeSurface> wipe;
    qv::Ref<Game::TouchInfo> touch;
};
Wipe* g_Wipe = nullptr;

// The box (size (2, 2, 0.1) at the origin, facing the camera at z -10) over the mask pixel.
Vector3 WipeBenchWorld(Vector2 pixel)
{
    return Vector3{1.0f - 2.0f * pixel.y / kMask, 1.0f - 2.0f * pixel.x / kMask, -0.05f};
}

Wipe& World()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        static GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_deltaTime)> delta{
            TarvoEngine::icall::Time_get_deltaTime, &WipeBenchDeltaTime};
        static GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Screen_get_width)> width{
            TarvoEngine::icall::Screen_get_width, &WipeBenchScreenWidth};
        static GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Screen_get_height)> height{
            TarvoEngine::icall::Screen_get_height, &WipeBenchScreenHeight};
        RegisterTextureClasses();
        if (GetGfxDevicePtr() == nullptr)
        {
            static GfxDeviceNull device;
            SetGfxDevice(&device);
            SetRealGfxDevice(&device);
        }
        InitScreenManager(new WipeBenchScreen());
        if (GetManagerByIndexUnchecked(kTagManager) == nullptr)
            SetManagerByIndex(kTagManager, MakeBenchObject<TagManager>());
        if (GetManagerByIndexUnchecked(kPhysicsManager) == nullptr)
        {
            InitializePhysics();
            SetManagerByIndex(kPhysicsManager, MakeBenchObject<PhysicsManager>());
        }
        if (!TarvoEngine::Camera::get_main())
        {
            qv::Ref<TarvoEngine::GameObject> camera = TarvoEngine::GameObject::Create(QV_STR(u"Main Camera"));
            camera->set_tag(QV_STR(u"MainCamera"));
            camera->get_transform()->set_position(Vector3{0, 0, -10});
            camera->AddComponent<TarvoEngine::Camera>();
        }
        g_Wipe = GameBench::NewBenchRecords<Wipe>();
        qv::Ref<TarvoEngine::Texture2D> mask;
        try
        {
            mask = TarvoEngine::Texture2D::Create(kMask, kMask, TarvoEngine::TextureFormat::RGBA32, false, true);
            qv::Ref<qv::Array<Color>> c = qv::Array<Color>::New(kMask * kMask);
            for (int i = 0; i < kMask * kMask; ++i)
                c->Data()[i] = Color{0.5f, 0.5f, 0.5f, 1.0f};
            mask->SetPixels(c);
            mask->Apply(false, false);
        }
        catch (System::Exception*)
        {
            return false; // the world cannot make the mask: the strokes are skipped
        }
        qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(QV_STR(u"Wipe Surface"));
        auto* native = static_cast<::GameObject*>(GetCachedNativePointer(go.get()));
        auto* renderer = ::AddComponent<MeshRenderer>(native);
        ::Material* material = ::Material::CreateMaterial(nullptr, 0);
        if (renderer == nullptr || material == nullptr)
            return false;
        material->GetSavedProperties().m_TexEnvs[FastPropertyName(Game::Names::kWipeSurfaceMaskProperty)].m_Texture =
            PPtr<::Texture>(static_cast<::Texture*>(GetCachedNativePointer(mask.get())));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(0, material->GetInstanceID());
        go->AddComponent<TarvoEngine::BoxCollider>()->set_size(Vector3{2, 2, 0.1f});
        qv::Ref<Game::PuzzleItemWipeSurface> wipe = go->AddComponent<Game::PuzzleItemWipeSurface>();
        wipe->surface = go;
        wipe->brushRadius = kRadius;
        wipe->hardRadius = kHard;
        wipe->solveDistance = 1e30f;
        wipe->Start();
        wipe->SetState(2);
        if (wipe->get_Mask().IsNull())
            return false;
        g_Wipe->wipe = wipe;
        qv::Ref<Game::TouchInfo> touch = qv::New<Game::TouchInfo>();
        qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
        const Vector3 from = camera->WorldToScreenPoint(WipeBenchWorld(kFrom));
        const Vector3 to = camera->WorldToScreenPoint(WipeBenchWorld(kTo));
        touch->previousPixelPosition = Vector2{from.x, from.y};
        touch->pixelPosition = Vector2{to.x, to.y};
        touch->position = Vector2{0.5f, 0.5f};
        touch->previousPosition = Vector2{0.45f, 0.5f};
        g_Wipe->touch = touch;
        return true;
    }();
    (void)built;
    return *g_Wipe;
}

void BM_WipeSurfaceErase512(benchmark::State& state)
{
    Wipe& w = World();
    if (w.wipe.IsNull())
    {
        state.SkipWithError("the bench world cannot make the wipe surface");
        return;
    }
    const size_t before = GC_get_total_bytes();
    int64_t strokes = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(w.wipe->EraseStroke(kTo, kFrom));
        ++strokes;
    }
    state.counters["managed_bytes_per_stroke"] =
        strokes > 0 ? double(GC_get_total_bytes() - before) / double(strokes) : 0.0;
    state.counters["block_bytes"] = double(sizeof(Color)) * 71 * 41;
    state.SetLabel("vs BM_PlainWipeLoop512");
}
BENCHMARK(BM_WipeSurfaceErase512);

void BM_PlainWipeLoop512(benchmark::State& state)
{
    std::vector<Color> mask(size_t(kMask) * kMask, Color{0.5f, 0.5f, 0.5f, 1.0f});
    std::vector<Color> block;
    const Vector2 c = kTo, p = kFrom;
    for (auto _ : state)
    {
        const float loX = std::clamp(std::min(c.x, p.x) - kRadius, 0.0f, float(kMask - 1));
        const float loY = std::clamp(std::min(c.y, p.y) - kRadius, 0.0f, float(kMask - 1));
        const float hiX = std::clamp(std::max(c.x, p.x) + kRadius, 0.0f, float(kMask - 1));
        const float hiY = std::clamp(std::max(c.y, p.y) + kRadius, 0.0f, float(kMask - 1));
        const int x0 = int(loX), y0 = int(loY), w = int(hiX) + 1 - x0, h = int(hiY) + 1 - y0;
        block.resize(size_t(w) * h);
        for (int j = 0; j < h; ++j)
            std::copy_n(&mask[size_t(y0 + j) * kMask + x0], w, &block[size_t(j) * w]);
        const float ax = c.x - float(x0), ay = c.y - float(y0), abx = p.x - c.x, aby = p.y - c.y;
        const float invL2 = 1.0f / (abx * abx + aby * aby), r2 = kRadius * kRadius, hard2 = kHard * kHard;
        float removed = 0.0f;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
            {
                const float px = float(i) - ax, py = float(j) - ay;
                const float t = std::clamp((px * abx + py * aby) * invL2, 0.0f, 1.0f);
                const float dx = px - abx * t, dy = py - aby * t, d2 = dx * dx + dy * dy;
                if (!(d2 < r2))
                    continue;
                Color& col = block[size_t(j) * w + i];
                const float old = col.a;
                const float fresh = d2 < hard2 ? 0.0f : std::min((std::sqrt(d2) - kHard) / (kRadius - kHard), old);
                col.a = fresh;
                removed += old - fresh;
            }
        for (int j = 0; j < h; ++j)
            std::copy_n(&block[size_t(j) * w], w, &mask[size_t(y0 + j) * kMask + x0]);
        benchmark::DoNotOptimize(removed);
        benchmark::DoNotOptimize(mask.data());
    }
    state.SetLabel("baseline");
}
BENCHMARK(BM_PlainWipeLoop512);

void BM_WipeSurfaceApply512(benchmark::State& state)
{
    Wipe& w = World();
    if (w.wipe.IsNull())
    {
        state.SkipWithError("the bench world cannot make the wipe surface");
        return;
    }
    for (auto _ : state)
        w.wipe->get_Mask()->Apply(true, false);
    state.SetLabel("beside: the upload");
}
BENCHMARK(BM_WipeSurfaceApply512);

// The stroke's block (71 x 41 pixels) read into a new managed array and written back: the engine's
// conversions between the mask's bytes and the script's colours.
void BM_WipeSurfaceBlockRead512(benchmark::State& state)
{
    Wipe& w = World();
    if (w.wipe.IsNull())
    {
        state.SkipWithError("the bench world cannot make the wipe surface");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(w.wipe->get_Mask()->GetPixels(221, 236, 71, 41, 0));
    state.SetLabel("beside: the block read");
}
BENCHMARK(BM_WipeSurfaceBlockRead512);

void BM_WipeSurfaceBlockWrite512(benchmark::State& state)
{
    Wipe& w = World();
    if (w.wipe.IsNull())
    {
        state.SkipWithError("the bench world cannot make the wipe surface");
        return;
    }
    qv::Ref<qv::Array<Color>> block = w.wipe->get_Mask()->GetPixels(221, 236, 71, 41, 0);
    for (auto _ : state)
        w.wipe->get_Mask()->SetPixels(221, 236, 71, 41, block, 0);
    state.SetLabel("beside: the block write");
}
BENCHMARK(BM_WipeSurfaceBlockWrite512);

void BM_WipeSurfaceBrush512(benchmark::State& state)
{
    Wipe& w = World();
    if (w.wipe.IsNull())
    {
        state.SkipWithError("the bench world cannot make the wipe surface");
        return;
    }
    const float before = w.wipe->get_WipedDistance();
    for (auto _ : state)
        w.wipe->Brush(w.touch);
    state.counters["wiped_per_call"] =
        double(w.wipe->get_WipedDistance() - before) / double(std::max<int64_t>(state.iterations(), 1));
    state.SetLabel("beside: the whole Brush (rays, erasure; nothing left to apply)");
}
BENCHMARK(BM_WipeSurfaceBrush512);
} // namespace WipeSurfaceBench
