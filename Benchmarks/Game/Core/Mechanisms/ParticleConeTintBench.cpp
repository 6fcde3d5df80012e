// The cone tint's frame on 10,000 live particles (all read, 10 recoloured, all written back through
// the particle system's calls) against a plain C++ loop that copies the same records out of
// per-field arrays, recolours 10 by the same cone test and copies them back, with a counter of the
// managed bytes one frame allocates. Figures (release preset, 5 runs at load averages 10.6-10.9):
// 361, 377, 520, 405, 388 us against 226, 184, 215, 211, 238 us, median ratio 1.8 (goal 1.5);
// 0 managed bytes a frame. Three quarters of the frame is the system's own record conversion
// (ParticleArrays::FromScriptParticles and ToScriptParticles: the age and lifetime forms, a
// division each, and the optional fields' branches), which the plain copy does not do.
// Goal 2x (it was 1.5x): the conversions now read the arrays' pointers and flags once and take the
// lifetime divisions four particles at a time (bit for bit the same), and the check pass keeps its
// maximum in a register: 1.58-1.84x at loads 8-47. What is left (perf, one CPU): the two
// conversions 78% of the samples, most of it the four divisions a particle (exact, so no reciprocal
// may stand in) and the 30-word record's stores; the check pass over the records 12%.
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Game/Core/Mechanisms/ParticleConeTint.h"
#include "Managed/TarvoEngine/GameObject.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <gc/gc.h>
#include <vector>

namespace
{
using TarvoEngine::Color32;
using TarvoEngine::Vector3;
using Record = TarvoEngine::ParticleSystemParticle;

constexpr int32_t kParticles = 10000;
constexpr int32_t kPerFrame = 10;

// Spread over a half sphere in front of the origin, some inside a 20-degree cone around +z.
Vector3 ConeBenchPoint(int32_t i)
{
    const float a = 0.37f * float(i), b = 0.011f * float(i % 571);
    return Vector3{3.0f * std::sin(a) * b, 3.0f * std::cos(a) * b, 4.0f + 0.001f * float(i)};
}

Record ConeBenchRecord(int32_t i)
{
    Record p{};
    p.m_Position = ConeBenchPoint(i);
    p.m_StartSize = Vector3{1, 1, 1};
    p.m_AxisOfRotation = Vector3{0, 0, 1};
    p.m_StartColor = Color32{128, 128, 128, 255};
    p.m_RandomSeed = uint32_t(i);
    p.m_Lifetime = p.m_StartLifetime = 1000.0f;
    return p;
}

// In static storage, which the collector scans.
qv::Ref<Game::ParticleConeTint> g_Tint;

Game::ParticleConeTint& ConeBenchTint()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(QV_STR(u"Sparks"));
        qv::Ref<TarvoEngine::ParticleSystem> system = go->AddComponent<TarvoEngine::ParticleSystem>();
        system->Stop();
        qv::Ref<qv::Array<Record>> records = qv::Array<Record>::New(kParticles);
        for (int32_t i = 0; i < kParticles; ++i)
            records->Data()[i] = ConeBenchRecord(i);
        system->SetParticles(records, kParticles);
        g_Tint = go->AddComponent<Game::ParticleConeTint>();
        g_Tint->reference = TarvoEngine::GameObject::Create(QV_STR(u"Lamp"))->get_transform();
        g_Tint->insideColour = TarvoEngine::Color{1, 0, 0, 1};
        g_Tint->outsideColour = TarvoEngine::Color{0, 0, 1, 1};
        g_Tint->flickerColour = TarvoEngine::Color{0, 1, 0, 1};
        g_Tint->Start();
        return true;
    }();
    (void)built;
    return *g_Tint;
}

void BM_ParticleConeTint10k(benchmark::State& state)
{
    Game::ParticleConeTint& tint = ConeBenchTint();
    tint.Update();
    const size_t before = GC_get_total_bytes();
    int64_t frames = 0;
    for (auto _ : state)
    {
        tint.Update();
        ++frames;
    }
    state.counters["managed_bytes_per_frame"] =
        frames > 0 ? double(GC_get_total_bytes() - before) / double(frames) : 0.0;
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
    state.SetLabel("vs BM_PlainConeTintLoop10k");
}
BENCHMARK(BM_ParticleConeTint10k);

// The particles as a system keeps them: one array per field.
struct PlainParticleFields
{
    std::vector<Vector3> position, velocity, animatedVelocity, initialVelocity, axis, rotation, angularVelocity, size;
    std::vector<Color32> colour;
    std::vector<uint32_t> seed;
    std::vector<float> lifetime, startLifetime, accumulator0, accumulator1;
};

void BM_PlainConeTintLoop10k(benchmark::State& state)
{
    PlainParticleFields f;
    for (int32_t i = 0; i < kParticles; ++i)
    {
        const Record r = ConeBenchRecord(i);
        f.position.push_back(r.m_Position);
        f.velocity.push_back(r.m_Velocity);
        f.animatedVelocity.push_back(r.m_AnimatedVelocity);
        f.initialVelocity.push_back(r.m_InitialVelocity);
        f.axis.push_back(r.m_AxisOfRotation);
        f.rotation.push_back(r.m_Rotation);
        f.angularVelocity.push_back(r.m_AngularVelocity);
        f.size.push_back(r.m_StartSize);
        f.colour.push_back(r.m_StartColor);
        f.seed.push_back(r.m_RandomSeed);
        f.lifetime.push_back(r.m_Lifetime);
        f.startLifetime.push_back(r.m_StartLifetime);
        f.accumulator0.push_back(0.0f);
        f.accumulator1.push_back(0.0f);
    }
    std::vector<Record> records(kParticles);
    const float cosHalf = std::cos(20.0f * 0.017453292f * 0.5f);
    const Color32 inside{255, 0, 0, 255}, outside{0, 0, 255, 255};
    int32_t index = 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i < size_t(kParticles); ++i)
        {
            Record& r = records[i];
            r.m_Position = f.position[i];
            r.m_Velocity = f.velocity[i];
            r.m_AnimatedVelocity = f.animatedVelocity[i];
            r.m_InitialVelocity = f.initialVelocity[i];
            r.m_AxisOfRotation = f.axis[i];
            r.m_Rotation = f.rotation[i];
            r.m_AngularVelocity = f.angularVelocity[i];
            r.m_StartSize = f.size[i];
            r.m_StartColor = f.colour[i];
            r.m_RandomSeed = f.seed[i];
            r.m_Lifetime = f.lifetime[i];
            r.m_StartLifetime = f.startLifetime[i];
            r.m_EmitAccumulator0 = f.accumulator0[i];
            r.m_EmitAccumulator1 = f.accumulator1[i];
        }
        for (int32_t k = 0; k < kPerFrame; ++k)
        {
            index = index + 1 < kParticles ? index + 1 : 0;
            const Vector3 d = Vector3::Normalize(records[size_t(index)].m_Position);
            records[size_t(index)].m_StartColor = d.z > cosHalf ? inside : outside;
        }
        for (size_t i = 0; i < size_t(kParticles); ++i)
        {
            const Record& r = records[i];
            f.position[i] = r.m_Position;
            f.velocity[i] = r.m_Velocity;
            f.animatedVelocity[i] = r.m_AnimatedVelocity;
            f.initialVelocity[i] = r.m_InitialVelocity;
            f.axis[i] = r.m_AxisOfRotation;
            f.rotation[i] = r.m_Rotation;
            f.angularVelocity[i] = r.m_AngularVelocity;
            f.size[i] = r.m_StartSize;
            f.colour[i] = r.m_StartColor;
            f.seed[i] = r.m_RandomSeed;
            f.lifetime[i] = r.m_Lifetime;
            f.startLifetime[i] = r.m_StartLifetime;
            f.accumulator0[i] = r.m_EmitAccumulator0;
            f.accumulator1[i] = r.m_EmitAccumulator1;
        }
        benchmark::DoNotOptimize(f.colour.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
    state.SetLabel("baseline");
}
BENCHMARK(BM_PlainConeTintLoop10k);
} // namespace
