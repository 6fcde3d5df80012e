// One 1024-frame stereo block through the kit's graph: the four engine groups with three user
// effect units each, and "MasterDSP", mixed by the kit's mixer thread (256 blocks per iteration,
// asked for at once), against a plain loop calling the same 13 process callbacks on buffers of the
// same size in the same order (each group's chain, the two sides summed, then "MasterDSP").
// Figures: release preset, `tarvo_audio_bench --benchmark_filter=BM_AudioMix`.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Platform/FMOD/FMODChannelGroup.h"
#include "Platform/FMOD/FMODDSP.h"
#include "Platform/FMOD/FMODStandIn.h"
#include "Platform/FMOD/FMODSystem.h"
#include "Runtime/Audio/AudioEffectUnits.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioRegistration.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectModel.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr unsigned int kBlockLength = 1024;
constexpr int kChannels = 2;
constexpr size_t kBlockFloats = kBlockLength * kChannels;
constexpr int kBlocksPerIteration = 256;

// Per-unit data of the three effects.
struct EffectData
{
    float gain = 0.8f;
    float coefficients[5] = {0.0675f, 0.1349f, 0.0675f, -1.1430f, 0.4128f}; // low-pass biquad
    float history[kChannels][4] = {};
    float offset = 0.001f;
};

// A small offset: keeps the signal from being all zeros.
int OffsetProcess(AudioEffectState* state, float* in, float* out, unsigned int length, int, int channels)
{
    const float offset = static_cast<EffectData*>(state->effectData)->offset;
    for (size_t i = 0; i < static_cast<size_t>(length) * static_cast<size_t>(channels); ++i)
        out[i] = in[i] + offset;
    return 0;
}

int BiquadProcess(AudioEffectState* state, float* in, float* out, unsigned int length, int, int channels)
{
    EffectData& data = *static_cast<EffectData*>(state->effectData);
    const float* c = data.coefficients;
    for (int ch = 0; ch < channels; ++ch)
    {
        float* h = data.history[ch];
        for (unsigned int f = 0; f < length; ++f)
        {
            const float x = in[f * channels + ch];
            const float y = c[0] * x + c[1] * h[0] + c[2] * h[1] - c[3] * h[2] - c[4] * h[3];
            h[1] = h[0];
            h[0] = x;
            h[3] = h[2];
            h[2] = y;
            out[f * channels + ch] = y;
        }
    }
    return 0;
}

int GainProcess(AudioEffectState* state, float* in, float* out, unsigned int length, int, int channels)
{
    const float gain = static_cast<EffectData*>(state->effectData)->gain;
    for (size_t i = 0; i < static_cast<size_t>(length) * static_cast<size_t>(channels); ++i)
        out[i] = in[i] * gain;
    return 0;
}

AudioEffectDefinition Definition(const char* name, AudioEffectProcessCallback process)
{
    AudioEffectDefinition definition = {};
    definition.structSize = kAudioEffectDefinitionSize;
    definition.parameterStructSize = kAudioEffectParameterDefinitionSize;
    std::strncpy(definition.name, name, sizeof definition.name - 1);
    definition.process = process;
    return definition;
}

// The three units of a group, bottom (first to run) to top.
const AudioEffectProcessCallback kChain[3] = {&OffsetProcess, &BiquadProcess, &GainProcess};

struct AudioMixModel
{
    AudioMixModel()
    {
        GetMemoryManager().InitializeMainThread();
        ObjectModelStaticInit();
        RegisterAllNativeClasses();
        RegisterAudioClasses();
        AssignRuntimeTypeIndices(*GetTypeRegistry());
        GetMessageHandler().Initialize(GetTypeRegistry(), TypeOf<Object>());
        InitializeManagerContextTypes();
        FMOD::StandIn::SetConfiguration(&m_Configuration);

        manager = static_cast<AudioManager*>(
            Object::Produce(TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        manager->ResetDefaults();
        SetManagerByIndex(kAudioManager, manager);
        manager->OnAfterLoad(0);
        system = manager->GetFMODSystem();

        // Data flows FX_UseVol -> FX_IgnoreVol and NoFX_UseVol -> NoFX_IgnoreVol, then into the master.
        FMOD::ChannelGroup* groups[4] = {
            manager->GetChannelGroup_FX_UseVolume(), manager->GetChannelGroup_FX_IgnoreVolume(),
            manager->GetChannelGroup_NoFX_UseVolume(), manager->GetChannelGroup_NoFX_IgnoreVolume()};
        for (int g = 0; g < 4; ++g)
            for (int u = 0; u < 3; ++u)
            {
                EffectDefinitionHandle handle;
                handle.Init(Definition("BenchEffect", kChain[u]));
                FMOD::DSP* unit = handle.CreateUnit(system, &kitData[g][u], nullptr, nullptr);
                // Each unit added goes on top of the ones added before.
                groups[g]->addDSP(unit, nullptr);
            }
        void* masterState = nullptr;
        manager->GetMasterDSP()->getUserData(&masterState);
        masterDSP = static_cast<AudioEffectState*>(masterState);
        for (int g = 0; g < 4; ++g)
            for (int u = 0; u < 3; ++u)
            {
                plainStates[g][u] = AudioEffectState();
                plainStates[g][u].effectData = &plainData[g][u];
            }
    }

    AudioManager* manager = nullptr;
    FMOD::System* system = nullptr;
    AudioEffectState* masterDSP = nullptr;
    EffectData kitData[4][3];
    EffectData plainData[4][3];
    AudioEffectState plainStates[4][3];

  private:
    FMOD::StandIn::Configuration m_Configuration = {FMOD::StandIn::GetConfiguration()->drivers, 1,
                                                    FMOD::StandIn::Sink::Null, nullptr, true};
};

AudioMixModel& Model()
{
    static AudioMixModel model;
    return model;
}

void BM_AudioMixBlocks(benchmark::State& state)
{
    AudioMixModel& model = Model();
    if (model.system == nullptr)
    {
        state.SkipWithError("the audio kit did not start");
        return;
    }
    for (auto _ : state)
        FMOD::StandIn::MixBlocks(model.system, kBlocksPerIteration);
    state.SetItemsProcessed(state.iterations() * kBlocksPerIteration);
}
BENCHMARK(BM_AudioMixBlocks)->UseRealTime();

void BM_AudioMixBlocks_PlainLoop(benchmark::State& state)
{
    AudioMixModel& model = Model();
    std::vector<float, bench::SystemAllocator<float>> zero(kBlockFloats, 0.0f);
    std::array<std::vector<float, bench::SystemAllocator<float>>, 4> sides;
    for (auto& buffer : sides)
        buffer.assign(kBlockFloats, 0.0f);
    std::vector<float, bench::SystemAllocator<float>> units(12 * kBlockFloats, 0.0f);
    std::vector<float, bench::SystemAllocator<float>> master(kBlockFloats, 0.0f);
    std::vector<float, bench::SystemAllocator<float>> out(kBlockFloats, 0.0f);
    const AudioEffectProcessCallback masterProcess = model.masterDSP->adapter->GetDefinition().process;
    for (auto _ : state)
    {
        for (int block = 0; block < kBlocksPerIteration; ++block)
        {
            // Each side: the UseVol group's chain on silence, then the IgnoreVol group's on its result.
            const float* sideOut[2] = {};
            for (int side = 0; side < 2; ++side)
            {
                const float* in = zero.data();
                for (int g = side * 2; g < side * 2 + 2; ++g)
                    for (int u = 0; u < 3; ++u)
                    {
                        float* unitOut = units.data() + static_cast<size_t>(g * 3 + u) * kBlockFloats;
                        kChain[u](&model.plainStates[g][u], const_cast<float*>(in), unitOut, kBlockLength, kChannels,
                                  kChannels);
                        in = unitOut;
                    }
                sideOut[side] = in;
            }
            for (size_t i = 0; i < kBlockFloats; ++i)
                master[i] = sideOut[0][i] + sideOut[1][i];
            masterProcess(model.masterDSP, master.data(), out.data(), kBlockLength, kChannels, kChannels);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * kBlocksPerIteration);
}
BENCHMARK(BM_AudioMixBlocks_PlainLoop)->UseRealTime();
} // namespace
