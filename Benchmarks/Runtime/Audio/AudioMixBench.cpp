// One 1024-frame stereo block through the kit's graph: the four engine groups with three user
// effect units each, and "MasterDSP", mixed by the kit's mixer thread (256 blocks per iteration,
// asked for at once), against a plain loop calling the same 13 process callbacks on buffers of the
// same size in the same order (each group's chain, the two sides summed, then "MasterDSP").
// Figures: release preset, `tarvo_audio_bench --benchmark_filter=BM_AudioMix`.
// Also one frame of the audio module's update with 200 playing 3D sources (logarithmic roll-off,
// Doppler; the listener moves each frame) against a plain loop computing the same gains, blends,
// reverb sends and Doppler pitches from arrays: `--benchmark_filter=BM_AudioUpdate`.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Platform/FMOD/FMODChannelGroup.h"
#include "Platform/FMOD/FMODDSP.h"
#include "Platform/FMOD/FMODStandIn.h"
#include "Platform/FMOD/FMODSystem.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioEffectUnits.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioRegistration.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Two engine paths, mixing a block and updating the playing sources, are each timed against a
// hand-written loop doing matching arithmetic. Model() starts the object model and the audio kit
// once per process. UpdateModel() calls it first and adds the clip, listener and sources on top,
// so either benchmark pair can run alone or before the other. The kit's effect units and the plain
// loop work on separate EffectData, which keeps their filter histories apart. Frame time is
// simulated: AdvanceFrame moves g_BenchNow, and the time manager reads it through BenchClock.
constexpr unsigned int kBlockLength = 1024;
constexpr int kChannels = 2;
// Samples are interleaved, so a block is 1024 * 2 = 2048 floats.
constexpr size_t kBlockFloats = kBlockLength * kChannels;
constexpr int kBlocksPerIteration = 256;

// Per-unit data of the three effects.
struct EffectData
{
    float gain = 0.8f;
    // Order: three feed-forward factors, then two feedback factors that BiquadProcess subtracts.
    // The gain for a constant signal is 0.2699 / (1 - 1.1430 + 0.4128), about 1, so the offset
    // passes the filter almost unchanged once it has settled.
    float coefficients[5] = {0.0675f, 0.1349f, 0.0675f, -1.1430f, 0.4128f}; // low-pass biquad
    // Per channel: the last two inputs, newest first, then the last two outputs, newest first. It
    // carries over from block to block, so units must not share an EffectData.
    float history[kChannels][4] = {};
    float offset = 0.001f;
};

// A small offset: keeps the signal from being all zeros.
int OffsetProcess(AudioEffectState* state, float* in, float* out, unsigned int length, int, int channels)
{
    // Starting from silence, a group's chain settles near (0 + 0.001) * 0.8 = 0.0008, and the
    // second group of a side near (0.0008 + 0.001) * 0.8 = 0.00144.
    const float offset = static_cast<EffectData*>(state->effectData)->offset;
    for (size_t i = 0; i < static_cast<size_t>(length) * static_cast<size_t>(channels); ++i)
        out[i] = in[i] + offset;
    return 0;
}

int BiquadProcess(AudioEffectState* state, float* in, float* out, unsigned int length, int, int channels)
{
    EffectData& data = *static_cast<EffectData*>(state->effectData);
    const float* c = data.coefficients;
    // Channels are filtered one after the other, stepping through the interleaved block. The
    // history has kChannels rows, so channels must not exceed 2.
    for (int ch = 0; ch < channels; ++ch)
    {
        float* h = data.history[ch];
        for (unsigned int f = 0; f < length; ++f)
        {
            const float x = in[f * channels + ch];
            // For an input of 1 followed by 0 from a cleared history, the outputs are 0.0675 and
            // then 0.1349 + 1.1430 * 0.0675, about 0.2121.
            const float y = c[0] * x + c[1] * h[0] + c[2] * h[1] - c[3] * h[2] - c[4] * h[3];
            // The older value moves before the newer one is overwritten; the other order would put
            // the current sample in both places.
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
    // Fields not set below keep their initial values. The zeroed name also supplies the
    // terminator, because strncpy is told to leave the last byte alone.
    AudioEffectDefinition definition = {};
    definition.structSize = kAudioEffectDefinitionSize;
    definition.parameterStructSize = kAudioEffectParameterDefinitionSize;
    std::strncpy(definition.name, name, sizeof definition.name - 1);
    definition.process = process;
    return definition;
}

// The three units of a group, bottom (first to run) to top.
const AudioEffectProcessCallback kChain[3] = {&OffsetProcess, &BiquadProcess, &GainProcess};

// Engine start-up, the four groups with their kit units, and a second set of effect states for the
// plain loop. The states hold pointers into the object itself, so it must stay where it was built;
// Model() keeps it in a static.
struct AudioMixModel
{
    AudioMixModel()
    {
        GetMemoryManager().InitializeMainThread();
        ObjectModelStaticInit();
        RegisterAllNativeClasses();
        RegisterAudioClasses();
        // Both registration calls have to come before this, so that the audio classes get indices
        // as well; the message handler is then set up from the finished registry.
        AssignRuntimeTypeIndices(*GetTypeRegistry());
        GetMessageHandler().Initialize(GetTypeRegistry(), TypeOf<Object>());
        InitializeManagerContextTypes();
        // The classes' own set-up, as at engine start (the transform change dispatch among it).
        CallTypeInitCallbacks(*GetTypeRegistry());
        // Given before the manager loads and its system is fetched. The address stays valid
        // because the model is static.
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
        // The order of groups matters to the plain loop, which takes entries 0 and 1 as one side
        // and 2 and 3 as the other. Within a group u runs from offset to gain, and since later
        // units go on top, data meets them in that order.
        for (int g = 0; g < 4; ++g)
            for (int u = 0; u < 3; ++u)
            {
                EffectDefinitionHandle handle;
                handle.Init(Definition("BenchEffect", kChain[u]));
                // One kitData entry per unit, so the four filters do not write into each other's
                // history.
                FMOD::DSP* unit = handle.CreateUnit(system, &kitData[g][u], nullptr, nullptr);
                // Each unit added goes on top of the ones added before.
                groups[g]->addDSP(unit, nullptr);
            }
        void* masterState = nullptr;
        // The master unit's user data is its AudioEffectState, from which the plain loop gets both
        // the process callback and the state to call it with.
        manager->GetMasterDSP()->getUserData(&masterState);
        masterDSP = static_cast<AudioEffectState*>(masterState);
        for (int g = 0; g < 4; ++g)
            for (int u = 0; u < 3; ++u)
            {
                // The callbacks reach their data only through effectData, so each state is pointed
                // at its own plainData entry.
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
    // Default member initialisers run before the constructor body, so this is complete when its
    // address is handed to the kit. The driver setting is taken over from the configuration in
    // force at that moment.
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
    // Asking for 256 blocks at once spreads the cost of the request and of waking the mixer thread
    // over many blocks.
    for (auto _ : state)
        FMOD::StandIn::MixBlocks(model.system, kBlocksPerIteration);
    // An item is one block, so items per second can be compared directly with the plain loop.
    state.SetItemsProcessed(state.iterations() * kBlocksPerIteration);
}
// The mixing happens on another thread, whose work the calling thread's CPU time would not
// include; wall-clock time covers it.
BENCHMARK(BM_AudioMixBlocks)->UseRealTime();

void BM_AudioMixBlocks_PlainLoop(benchmark::State& state)
{
    AudioMixModel& model = Model();
    std::vector<float, bench::SystemAllocator<float>> zero(kBlockFloats, 0.0f);
    std::array<std::vector<float, bench::SystemAllocator<float>>, 4> sides;
    for (auto& buffer : sides)
        buffer.assign(kBlockFloats, 0.0f);
    // Each of the 12 units writes to a block of its own, 24,576 floats in all, rather than
    // processing in place.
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
                // Both sides start from silence; the signal comes from the offset units alone.
                const float* in = zero.data();
                for (int g = side * 2; g < side * 2 + 2; ++g)
                    for (int u = 0; u < 3; ++u)
                    {
                        // For group 2, unit 1 the slot is 2 * 3 + 1 = 7, which starts at float 7 *
                        // 2048 = 14,336.
                        float* unitOut = units.data() + static_cast<size_t>(g * 3 + u) * kBlockFloats;
                        // The callback type takes a non-const input. The const_cast is harmless to
                        // the shared silence because the three units in kChain only read from it.
                        kChain[u](&model.plainStates[g][u], const_cast<float*>(in), unitOut, kBlockLength, kChannels,
                                  kChannels);
                        in = unitOut;
                    }
                // Points into units, at slot 5 for the first side and slot 11 for the second, so
                // the second side does not overwrite the first before they are summed.
                sideOut[side] = in;
            }
            for (size_t i = 0; i < kBlockFloats; ++i)
                master[i] = sideOut[0][i] + sideOut[1][i];
            masterProcess(model.masterDSP, master.data(), out.data(), kBlockLength, kChannels, kChannels);
            // Nothing reads the output, so without these two calls the compiler could drop the
            // work.
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * kBlocksPerIteration);
}
// Wall-clock time here too, so that both mix benchmarks are measured by the same clock.
BENCHMARK(BM_AudioMixBlocks_PlainLoop)->UseRealTime();

// ---------------------------------------------------------------------------------------------
// The per-frame update of playing sources

constexpr int kSources = 200;
constexpr double kFrameSeconds = 1.0 / 60.0;
// Simulated seconds, moved only by AdvanceFrame. A frame is therefore 1/60 second long however
// fast the benchmark runs.
double g_BenchNow = 0.0;
double BenchClock()
{
    return g_BenchNow;
}

// A grid of 20 columns and 10 rows, from (-30, 0, 2) for source 0 to (27, 0, 38) for source 199.
// The listener stays at z = 0, so no source comes nearer than 2 units and the distance is never
// zero.
Vector3f SourcePosition(int i)
{
    return Vector3f(static_cast<float>(i % 20) * 3.0f - 30.0f, 0.0f, static_cast<float>(i / 20) * 4.0f + 2.0f);
}

// A folder of the benchmark's own, removed with what was written into it when the program ends.
struct BenchTempFolder
{
    BenchTempFolder()
    {
        // mkdtemp replaces the X characters in place, hence a writable array instead of a literal.
        // On failure path stays empty, which AudioUpdateModel tests.
        char name[] = "/tmp/tarvo-audio-bench-XXXXXX";
        if (mkdtemp(name) != nullptr)
            path = name;
    }
    ~BenchTempFolder()
    {
        // The files go first, because rmdir removes only an empty folder.
        for (const std::string& file : files)
            unlink(file.c_str());
        if (!path.empty())
            rmdir(path.c_str());
    }
    // A copy would delete the same files and folder a second time.
    BenchTempFolder(const BenchTempFolder&) = delete;
    BenchTempFolder& operator=(const BenchTempFolder&) = delete;
    std::string path;
    std::vector<std::string> files;
};

struct AudioUpdateModel
{
    AudioUpdateModel()
    {
        // Starts the engine if no mix benchmark has run yet. As that static is completed first, it
        // is also destroyed after this model.
        AudioMixModel& mix = Model();
        if (mix.system == nullptr || folder.path.empty())
            return;
        // A one-second looping clip in a folder of its own (the kit opens files of the current folder).
        SetCurrentDirectoryPath(folder.path.c_str());
        const std::string path = folder.path + "/tone.wav";
        // Noted before writing, so a partly written file is removed as well.
        folder.files.push_back(path);
        if (!WriteTone(path.c_str()))
            return;
        time =
            static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        // The clock is installed before ResetTime, so that the reset already works with simulated
        // time.
        time->SetPlatformClock(&BenchClock);
        time->ResetTime(true);
        SetManagerByIndex(kTimeManager, time);
        clip = static_cast<AudioClip*>(Object::Produce(TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
        // These values have to describe what WriteTone writes: one channel, 48,000 samples per
        // second, one second.
        clip->m_Channels = 1;
        clip->m_Frequency = 48000;
        clip->m_Length = 1.0f;
        clip->m_Resource.m_Source = "tone.wav";
        GameObject& ear = CreateGameObject("Ear", {"Transform", "AudioListener"});
        listener = ear.QueryTransform();
        for (int i = 0; i < kSources; ++i)
        {
            GameObject& go = CreateGameObject("Source", {"Transform", "AudioSource"});
            go.QueryTransform()->SetLocalPosition(SourcePosition(i));
            AudioSource* source = go.QueryComponent<AudioSource>();
            // Resetting comes before the settings below, which it could otherwise overwrite.
            source->ResetDefaults();
            source->m_AudioClip = clip;
            source->m_PlayOnAwake = false;
            // Looping keeps the source playing past the clip's single second, so later iterations
            // still have 200 sources to update.
            source->SetLoop(true);
            source->SetSpatialBlend(1.0f);
            source->Play();
        }
        // One untimed update, so that work caused by the Play calls does not fall into the first
        // measured frame.
        module.Update();
        // Set last: each early return above leaves it false, and the benchmark then reports an
        // error instead of running.
        ready = true;
    }

    static bool WriteTone(const char* path)
    {
        FILE* f = std::fopen(path, "wb");
        if (f == nullptr)
            return false;
        const uint32_t rate = 48000;
        // Eleven 32-bit words, 44 bytes, in host byte order, so this relies on a little-endian
        // machine. The samples take 48,000 * 2 = 96,000 bytes, and the second word is the file
        // size less 8: 44 + 96,000 - 8 = 96,036.
        const uint32_t header[] = {0x46464952u, 36 + rate * 2, 0x45564157u, 0x20746d66u, 16,      0x00010001u,
                                   rate,        rate * 2,      0x00100002u, 0x61746164u, rate * 2};
        std::fwrite(header, sizeof header, 1, f);
        for (uint32_t i = 0; i < rate; ++i)
        {
            // 440 whole periods fit into the second, so the loop point has no jump. The peak of
            // 8000 is well within 16 bits.
            const int16_t sample = static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * 440.0 * i / rate));
            std::fwrite(&sample, sizeof sample, 1, f);
        }
        // Closing flushes the buffer, so a write error such as a full disk can still show up here.
        return std::fclose(f) == 0;
    }

    // One frame: the clock, then the listener moves a little.
    void AdvanceFrame()
    {
        // The clock moves before time->Update(), which would otherwise see no time pass in this
        // frame.
        g_BenchNow += kFrameSeconds;
        time->Update();
        // Steps of 0.25 up to 10.25, then a jump back to -10, which keeps the listener among the
        // sources. At 60 frames per second a normal step is a speed of 15 units per second.
        listenerX = listenerX > 10.0f ? -10.0f : listenerX + 0.25f;
        listener->SetLocalPosition(Vector3f(listenerX, 0.0f, 0.0f));
    }

    // First, so that it goes last: after the module has let go of the clip's file.
    BenchTempFolder folder;
    bool ready = false;
    // Declared after folder and therefore destroyed before it.
    AudioModule module;
    TimeManager* time = nullptr;
    AudioClip* clip = nullptr;
    Transform* listener = nullptr;
    float listenerX = 0.0f;
};

AudioUpdateModel& UpdateModel()
{
    static AudioUpdateModel model;
    return model;
}

void BM_AudioUpdate200Sources(benchmark::State& state)
{
    AudioUpdateModel& model = UpdateModel();
    if (!model.ready)
    {
        state.SkipWithError("the audio kit or the sources did not start");
        return;
    }
    for (auto _ : state)
    {
        // Timed together with the module's update; the plain loop likewise moves its listener
        // inside the timed region.
        model.AdvanceFrame();
        model.module.Update();
    }
    state.SetItemsProcessed(state.iterations() * kSources);
}
BENCHMARK(BM_AudioUpdate200Sources);

// The same quantities from plain arrays: distance, logarithmic gain, blend, spread and reverb send
// of single-key curves, the Doppler pitch from the listener's motion.
void BM_AudioUpdate200Sources_PlainLoop(benchmark::State& state)
{
    std::vector<Vector3f, bench::SystemAllocator<Vector3f>> positions(kSources);
    for (int i = 0; i < kSources; ++i)
        positions[i] = SourcePosition(i);
    std::vector<float, bench::SystemAllocator<float>> gains(kSources), pitches(kSources), blends(kSources),
        spreads(kSources);
    std::vector<int, bench::SystemAllocator<int>> rooms(kSources);
    float listenerX = 0.0f;
    // Single-key curves have one value at every distance, so constants stand for them.
    const float minDistance = 1.0f, blendKey = 1.0f, spreadKey = 0.0f, reverbKey = 1.0f, dopplerLevel = 1.0f;
    for (auto _ : state)
    {
        // The old position is saved before the move, since the velocity below is the difference
        // times 60, the inverse of the frame length.
        const float previousX = listenerX;
        listenerX = listenerX > 10.0f ? -10.0f : listenerX + 0.25f;
        const Vector3f listener(listenerX, 0.0f, 0.0f);
        const Vector3f listenerVelocity((listenerX - previousX) * 60.0f, 0.0f, 0.0f);
        for (int i = 0; i < kSources; ++i)
        {
            const Vector3f offset = positions[i] - listener;
            const float distance = Magnitude(offset);
            // Gain falls as 1 / distance: 0.25 at 4 units, and 1 at anything nearer than 1 unit.
            // The lower bound prevents division by zero.
            gains[i] = std::clamp(minDistance / std::max(distance, 0.000001f), 0.0f, 1.0f);
            blends[i] = std::clamp(blendKey, 0.0f, 1.0f);
            spreads[i] = std::clamp(spreadKey, 0.0f, 1.0f) * 360.0f;
            // Keys up to 1 map logarithmically, 0.5 giving -602 and 1 giving 0; above 1 the
            // mapping is linear and stops growing at 1.1. The key used here yields 0.
            rooms[i] = reverbKey > 1.0f ? static_cast<int>((std::min(reverbKey, 1.1f) - 1.0f) * 10000.0f)
                                        : static_cast<int>(std::log10(reverbKey) * 2000.0f);
            const Vector3f dv = Vector3f(0.0f, 0.0f, 0.0f) - listenerVelocity;
            // The part of the relative velocity along the line from listener to source, positive
            // when the two move apart.
            const float approach = distance > 0.0f ? Dot(dv, offset) / distance : 0.0f;
            // Moving straight towards a source at 15 units per second gives 355 / 340, about
            // 1.044. The jump back from 10.25 to -10 counts as 1215 units per second and can make
            // r negative, which the lower bound in the next line catches.
            const float r = (340.0f - dopplerLevel * approach) / 340.0f;
            pitches[i] = 1.0f - blends[i] + blends[i] * std::max(r, 0.000001f);
        }
        benchmark::DoNotOptimize(gains.data());
        benchmark::DoNotOptimize(pitches.data());
        benchmark::DoNotOptimize(rooms.data());
        benchmark::DoNotOptimize(spreads.data());
        benchmark::ClobberMemory();
    }
    // An item is one source in one frame, as in the engine's benchmark.
    state.SetItemsProcessed(state.iterations() * kSources);
}
BENCHMARK(BM_AudioUpdate200Sources_PlainLoop);
} // namespace
