// The lights module on 10,000 particles, a tenth of them lit (even choice) and maxLights 64: one
// frame's placement of a node per lit particle and the culling of the first 64 visible, against a
// plain loop computing the same positions, ranges and intensities and the same sphere-in-view test.
// The engine's run fails if the warm node pool grows (a frame must allocate no node).
#include "Benchmarks/Runtime/ParticleSystem/ParticleBenchWorld.h"
#include "Runtime/Cameras/Lights/ActiveLights.h"
#include "Runtime/Cameras/Lights/LightCulling.h"
#include "Runtime/Cameras/SceneCulling.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace
{
constexpr size_t kLitBenchParticles = 10000;
constexpr int kLitBenchMaxLights = 64;
// Shared by the template light and the plain loop, so both compute ranges from the same base.
constexpr float kLitBenchRange = 4.0f;

// A camera at the origin looking down +z, as light culling sees it.
LightCullingSetup LitBenchCulling()
{
    LightCullingSetup setup;
    Matrix4x4f view;
    setup.worldToClip.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    // The perspective matrix looks down -z, so the view flips z to bring the particles, which lie
    // at z from 1 to about 61, in front of the camera.
    view.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    setup.worldToClip *= view;
    ExtractFrustumPlanes(setup.worldToClip, setup.planes);
    setup.planeCount = 6;
    setup.nearDistance = 0.3f;
    setup.farDistance = 100.0f;
    return setup;
}

// Particles spread over a slab in front of the camera (half of them outside the view).
struct LitBenchParticles
{
    // Members are initialised in the order of declaration. Moved below the light, this would let
    // Object::Produce run before the Light class is registered.
    TimeManager& world = FrameBenchWorld(); // before the light is made
    Light* light = static_cast<Light*>(Object::Produce(TypeOf<Light>(), 0, kMemBaseObject, kCreateObjectDefault));
    ParticleModuleSet modules;
    ParticleSystemSettings settings;
    ParticlePlaybackState state;
    ParticleArrays p;

    // Sets up the template light, then the module, then the particles, and last chooses the lit
    // ones. Both benchmarks build this same fixture, and the fixed random seed gives them
    // identical particles.
    LitBenchParticles()
    {
        light->ResetDefaults();
        light->SetType(kLightPoint);
        light->SetRange(kLitBenchRange);
        light->SetIntensity(2.0f);
        LightsModule& m = modules.lightsModule;
        m.enabled = true;
        m.ratio = 0.1f;
        m.randomDistribution = false;
        m.maxLights = kLitBenchMaxLights;
        // The module holds the light by instance ID, which ResolveTemplateLight looks up at the
        // end of the constructor.
        m.light.SetInstanceID(light->GetInstanceID());
        settings.moveWithTransform = 1;
        p.Reserve(ParticleArrays::RoundCapacity(kLitBenchParticles));
        p.EnableLightBits();
        p.Resize(kLitBenchParticles);
        uint32_t r = 977u;
        const auto next = [&r]()
        {
            r = r * 1664525u + 1013904223u;
            // The top 24 bits divided by 2^24 give a value from 0 up to but not including 1, and
            // 24 bits fit a float exactly. For example, r = 0x80000000 gives 0.5.
            return static_cast<float>(r >> 8) / 16777216.0f;
        };
        for (size_t i = 0; i < kLitBenchParticles; ++i)
        {
            p.position[0][i] = next() * 80.0f - 40.0f;
            p.position[1][i] = next() * 40.0f - 20.0f;
            p.position[2][i] = next() * 60.0f + 1.0f;
            for (int a = 0; a < 3; ++a)
                p.velocity[a][i] = p.animatedVelocity[a][i] = 0.0f;
            // Sizes run from 0.25 to 1.25 and scale each light's range, so the spheres tested
            // against the view differ in radius.
            p.size[0][i] = 0.25f + next();
            p.color[i] = 0xFFFFFFFFu;
            p.randomSeed[i] = static_cast<uint32_t>(i) * 7919u;
            p.agePercent[i] = 50.0f;
        }
        // The choice is made once, outside the timing. The plain loop reads the result from
        // lightBits, so both benchmarks light the same particles.
        m.ChooseLightParticles(p, 0, kLitBenchParticles);
        m.ResolveTemplateLight(0);
    }
    ~LitBenchParticles()
    {
        // Release comes first, while the template light the module refers to still exists.
        modules.lightsModule.Release();
        DestroySingleObject(light);
    }
    // The destructor destroys the light, so a copy would destroy it a second time.
    LitBenchParticles(const LitBenchParticles&) = delete;
    LitBenchParticles& operator=(const LitBenchParticles&) = delete;
};

void BM_ParticleLightsFrame(benchmark::State& state)
{
    LitBenchParticles s;
    LightsModule& m = s.modules.lightsModule;
    const LightCullingSetup setup = LitBenchCulling();
    ActiveLights out;
    int count = 0;
    // One frame warms the pool.
    m.Update(s.modules, s.settings, s.state, s.p, false);
    // The size after one frame is the mark for the check below: later frames with the same
    // particles must reuse these nodes.
    const size_t warmNodes = m.GetNodeCount();
    for (auto _ : state)
    {
        // The list and the count both start afresh each frame. Left to add up, the count would
        // carry the last frame's lights into this one's limit of 64.
        out.Clear();
        count = 0;
        m.Update(s.modules, s.settings, s.state, s.p, false);
        m.AddVisibleLights(setup, out, count, kLightPoint);
        benchmark::DoNotOptimize(out.lights.data());
        benchmark::ClobberMemory();
    }
    if (m.GetNodeCount() != warmNodes || count != kLitBenchMaxLights)
        state.SkipWithError("the warm pool grew or the culling did not fill maxLights");
    state.counters["nodes"] = static_cast<double>(warmNodes);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kLitBenchParticles));
}
BENCHMARK(BM_ParticleLightsFrame)->Unit(benchmark::kMicrosecond);

struct PlainLight
{
    Matrix4x4f toWorld, toLight;
    Vector3f position;
    float range, intensity;
};

void BM_ParticleLightsPlainLoop(benchmark::State& state)
{
    LitBenchParticles s;
    const LightCullingSetup setup = LitBenchCulling();
    const ParticleArrays& p = s.p;
    const LightsModule& m = s.modules.lightsModule;
    // One slot per particle, though only the lit ones are filled. The vector never grows in the
    // loop, so the pointers kept in visible stay valid.
    std::vector<PlainLight> lights(kLitBenchParticles);
    std::vector<const PlainLight*> visible(kLitBenchMaxLights);
    int count = 0;
    for (auto _ : state)
    {
        size_t placed = 0;
        for (size_t i = 0; i < kLitBenchParticles; ++i)
        {
            if (!p.lightBits.test(i))
                continue;
            PlainLight& l = lights[placed++];
            l.position = Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]);
            l.toWorld.SetTranslate(l.position);
            // The inverse of a pure translation is the translation by the negated position, so no
            // general matrix inversion is needed.
            l.toLight.SetTranslate(-l.position);
            // With a curve scalar of 1, a particle of size 0.5 gets a range of 1 * 4 * 0.5 = 2.
            l.range = m.rangeCurve.scalar * kLitBenchRange * p.size[0][i];
            // The top byte of the colour is its alpha; 0xFF gives a factor of 1. The 2.0f repeats
            // the intensity set on the template light and must change with it.
            l.intensity = m.intensityCurve.scalar * 2.0f * (static_cast<float>(p.color[i] >> 24) / 255.0f);
        }
        count = 0;
        // The walk follows particle order and stops at the 64th visible light, so the lights after
        // it are never tested. The same bound keeps the index into visible within its 64 slots.
        for (size_t k = 0; k < placed && count < kLitBenchMaxLights; ++k)
        {
            const PlainLight& l = lights[k];
            bool inside = true;
            // A sphere is out once its centre lies a full range or more behind one plane. With a
            // range of 4, a distance of -3.9 still passes and -4 does not. The first failing plane
            // ends the loop.
            for (int j = 0; j < setup.planeCount && inside; ++j)
                inside = setup.planes[j].GetDistanceToPoint(l.position) > -l.range;
            if (inside)
                visible[static_cast<size_t>(count++)] = &l;
        }
        benchmark::DoNotOptimize(visible.data());
        benchmark::ClobberMemory();
    }
    if (count != kLitBenchMaxLights)
        state.SkipWithError("the culling did not fill maxLights");
    // Items are all 10,000 particles, lit or not, so the rates of the two benchmarks compare
    // directly.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kLitBenchParticles));
}
BENCHMARK(BM_ParticleLightsPlainLoop)->Unit(benchmark::kMicrosecond);
} // namespace
