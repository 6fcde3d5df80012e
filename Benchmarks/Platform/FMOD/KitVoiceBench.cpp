// Voices and streams of the kit stand-in against the libraries alone.
// - 64 mono 44100 Hz voices (each its own gain and pan) mixed offline into 48000 Hz stereo, 256
//   blocks of 1024 frames per iteration, against the OpenAL Soft mixer rendering the same voices
//   on a loopback device (ALC_SOFT_loopback) in as many 1024-frame calls.
// - A 60 s stereo Ogg Vorbis stream played to its end through the kit (stream thread, voice,
//   on-demand mixer) against an ov_read loop decoding the same file to its end. Both time the
//   open, every frame decoded once and the close; the kit also mixes each frame into the output.
//   ov_read also converts to 16-bit integers, which the kit (decoding to floats) does not: an
//   ov_read_float loop into interleaved floats is the second peer, the same output the kit needs.
// Times are the process's CPU time (every kit thread counted): the machine may be shared, and the
// figure the goal names is output seconds per CPU second. Each benchmark also reports the
// process's context switches per iteration. Figures: release preset, `tarvo_fmod_bench`.
#include "Platform/FMOD/FMODChannelGroup.h"
#include "Platform/FMOD/FMODStandIn.h"
#include "Platform/FMOD/FMODSystem.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sndfile.h>
#include <string>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <vector>
#include <vorbis/vorbisfile.h>

namespace
{
double ProcessCpuSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

// Runs `body` once per iteration and reports the process CPU time it took.
template <typename Body> void TimeByProcessCpu(benchmark::State& state, Body body)
{
    for (auto _ : state)
    {
        const double start = ProcessCpuSeconds();
        body();
        state.SetIterationTime(ProcessCpuSeconds() - start);
    }
}

// Context switches of the whole process so far (every thread's, voluntary or not).
long ContextSwitches()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

// Thread hand-overs per iteration: where a multi-threaded side's time varies, they are the suspect.
void ReportSwitches(benchmark::State& state, long before)
{
    state.counters["switches"] =
        benchmark::Counter(static_cast<double>(ContextSwitches() - before), benchmark::Counter::kAvgIterations);
}

constexpr int kVoices = 64;
constexpr int kSourceRate = 44100;
constexpr int kMixRate = 48000;
constexpr unsigned int kBlock = 1024;
constexpr int kBlocksPerIteration = 256;

std::vector<float> MonoSignal(int frames)
{
    std::vector<float> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<size_t>(i)] = 0.3f * std::sin(i * 0.031f) + 0.1f * std::sin(i * 0.17f);
    return samples;
}

float VoiceGain(int voice)
{
    return 0.2f + 0.8f * static_cast<float>(voice % 7) / 7.0f;
}

float VoicePan(int voice)
{
    return -1.0f + 2.0f * static_cast<float>(voice) / (kVoices - 1);
}

const FMOD::StandIn::Driver kDriver = {"Bench output",          {{1, 2, 3, 4}}, kMixRate,
                                       FMOD_SPEAKERMODE_STEREO, FMOD_CAPS_NONE, false};
const FMOD::StandIn::Configuration kOnDemand = {&kDriver, 1, FMOD::StandIn::Sink::Null, nullptr, true};

// A started on-demand kit system on the null sink.
FMOD::System* StartKit()
{
    FMOD::StandIn::SetConfiguration(&kOnDemand);
    FMOD::System* system = nullptr;
    if (FMOD::System_Create(&system) != FMOD_OK)
        return nullptr;
    system->setDSPBufferSize(kBlock, 4);
    system->setSoftwareChannels(kVoices);
    if (system->init(kVoices * 2, FMOD_INIT_NORMAL, nullptr) != FMOD_OK)
    {
        system->release();
        return nullptr;
    }
    return system;
}

void StopKit(FMOD::System* system)
{
    system->release();
    FMOD::StandIn::SetConfiguration(nullptr);
}

void BM_KitVoices64(benchmark::State& state)
{
    FMOD::System* system = StartKit();
    if (system == nullptr)
    {
        state.SkipWithError("the kit did not start");
        return;
    }
    const std::vector<float> samples = MonoSignal(kSourceRate * 4);
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof info;
    info.length = static_cast<unsigned int>(samples.size() * sizeof(float));
    info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    info.numchannels = 1;
    info.defaultfrequency = kSourceRate;
    FMOD::Sound* sound = nullptr;
    system->createSound(reinterpret_cast<const char*>(samples.data()),
                        FMOD_OPENMEMORY | FMOD_OPENRAW | FMOD_CREATESAMPLE | FMOD_LOOP_NORMAL | FMOD_2D, &info, &sound);
    for (int v = 0; v < kVoices; ++v)
    {
        FMOD::Channel* channel = nullptr;
        system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel);
        channel->setVolume(VoiceGain(v));
        channel->setPan(VoicePan(v));
        channel->setPosition(static_cast<unsigned int>(v * 997), FMOD_TIMEUNIT_PCM);
        channel->setPaused(false);
    }
    TimeByProcessCpu(state, [&] { FMOD::StandIn::MixBlocks(system, kBlocksPerIteration); });
    state.counters["output_s_per_s"] = benchmark::Counter(static_cast<double>(kBlocksPerIteration) * kBlock / kMixRate,
                                                          benchmark::Counter::kIsIterationInvariantRate);
    sound->release();
    StopKit(system);
}
BENCHMARK(BM_KitVoices64)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OpenALVoices64(benchmark::State& state)
{
    auto openLoopback =
        reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    ALCdevice* device = openLoopback != nullptr ? openLoopback(nullptr) : nullptr;
    if (device == nullptr || render == nullptr)
    {
        state.SkipWithError("no OpenAL loopback device");
        return;
    }
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,           ALC_FREQUENCY,   kMixRate,
                                 ALC_MONO_SOURCES,         kVoices,         0};
    ALCcontext* context = alcCreateContext(device, attributes);
    alcMakeContextCurrent(context);
    const std::vector<float> samples = MonoSignal(kSourceRate * 4);
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO_FLOAT32, samples.data(), static_cast<ALsizei>(samples.size() * sizeof(float)),
                 kSourceRate);
    std::vector<ALuint> sources(kVoices);
    alGenSources(kVoices, sources.data());
    for (int v = 0; v < kVoices; ++v)
    {
        const ALuint source = sources[static_cast<size_t>(v)];
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(source, AL_LOOPING, AL_TRUE);
        alSourcef(source, AL_GAIN, VoiceGain(v));
        // Pan as a position on a unit circle in front of the listener.
        const float pan = VoicePan(v);
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, pan, 0.0f, -std::sqrt(1.0f - pan * pan));
        alSourcei(source, AL_SAMPLE_OFFSET, v * 997);
        alSourcePlay(source);
    }
    std::vector<float> out(kBlock * 2);
    TimeByProcessCpu(state,
                     [&]
                     {
                         for (int b = 0; b < kBlocksPerIteration; ++b)
                             render(device, out.data(), kBlock);
                     });
    state.counters["output_s_per_s"] = benchmark::Counter(static_cast<double>(kBlocksPerIteration) * kBlock / kMixRate,
                                                          benchmark::Counter::kIsIterationInvariantRate);
    alDeleteSources(kVoices, sources.data());
    alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}
BENCHMARK(BM_OpenALVoices64)->UseManualTime()->Unit(benchmark::kMillisecond);

// A 60 s stereo Ogg Vorbis file, made once per process and removed with it (the figures run one
// process per benchmark and round).
struct OggFolder
{
    std::string folder;
    std::string file;
    ~OggFolder()
    {
        std::remove(file.c_str());
        rmdir(folder.c_str());
    }
};

const std::string& OggFile()
{
    static OggFolder made;
    if (made.file.empty())
    {
        char folder[] = "/tmp/tarvo-kit-bench-XXXXXX";
        made.folder = mkdtemp(folder);
        made.file = made.folder + "/minute.ogg";
        const std::string& file = made.file;
        SF_INFO info = {};
        info.samplerate = kMixRate;
        info.channels = 2;
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
        std::vector<float> frames(static_cast<size_t>(kMixRate) * 2);
        for (int second = 0; second < 60; ++second)
        {
            for (int f = 0; f < kMixRate; ++f)
            {
                const double t = second + static_cast<double>(f) / kMixRate;
                frames[static_cast<size_t>(f) * 2] = static_cast<float>(0.3 * std::sin(2 * M_PI * 440 * t));
                frames[static_cast<size_t>(f) * 2 + 1] = static_cast<float>(0.3 * std::sin(2 * M_PI * 550 * t));
            }
            sf_writef_float(out, frames.data(), kMixRate);
        }
        sf_close(out);
    }
    return made.file;
}

// Frames the kit reads a stream ahead (its ring).
constexpr unsigned int kStreamAheadFrames = 32768;

void BM_KitOggStream60s(benchmark::State& state)
{
    const std::string& path = OggFile();
    FMOD::System* system = StartKit();
    if (system == nullptr)
    {
        state.SkipWithError("the kit did not start");
        return;
    }
    const long switchesBefore = ContextSwitches();
    TimeByProcessCpu(state,
                     [&]
                     {
                         FMOD::Sound* sound = nullptr;
                         system->createSound(path.c_str(), FMOD_CREATESTREAM | FMOD_LOOP_OFF | FMOD_2D, nullptr,
                                             &sound);
                         FMOD::Channel* channel = nullptr;
                         system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
                         bool playing = true;
                         while (playing)
                         {
                             // An output mixes in real time, far slower than the decoder, so it finds
                             // the stream read ahead as far as it goes: wait for that (no polling),
                             // then mix what is there in one request.
                             FMOD::StandIn::WaitForStreams(system);
                             unsigned int percent = 0;
                             sound->getOpenState(nullptr, &percent, nullptr, nullptr);
                             const unsigned int blocks = percent * (kStreamAheadFrames / kBlock) / 100;
                             FMOD::StandIn::MixBlocks(system, blocks > 0 ? blocks : 1);
                             channel->isPlaying(&playing);
                         }
                         system->update();
                         sound->release();
                     });
    ReportSwitches(state, switchesBefore);
    StopKit(system);
}
BENCHMARK(BM_KitOggStream60s)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OggReadLoop60s(benchmark::State& state)
{
    const std::string& path = OggFile();
    std::vector<char> buffer(16384);
    const long switchesBefore = ContextSwitches();
    TimeByProcessCpu(
        state,
        [&]
        {
            OggVorbis_File file;
            if (ov_fopen(path.c_str(), &file) != 0)
                return;
            int section = 0;
            long total = 0, got;
            while ((got = ov_read(&file, buffer.data(), static_cast<int>(buffer.size()), 0, 2, 1, &section)) > 0)
                total += got;
            benchmark::DoNotOptimize(total);
            ov_clear(&file);
        });
    ReportSwitches(state, switchesBefore);
}
BENCHMARK(BM_OggReadLoop60s)->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_OggReadFloatLoop60s(benchmark::State& state)
{
    const std::string& path = OggFile();
    std::vector<float> frames(4096 * 2);
    const long switchesBefore = ContextSwitches();
    TimeByProcessCpu(state,
                     [&]
                     {
                         OggVorbis_File file;
                         if (ov_fopen(path.c_str(), &file) != 0)
                             return;
                         int section = 0;
                         long total = 0, got;
                         float** planes = nullptr;
                         while ((got = ov_read_float(&file, &planes, 4096, &section)) > 0)
                         {
                             for (long i = 0; i < got; ++i)
                             {
                                 frames[static_cast<size_t>(i) * 2] = planes[0][i];
                                 frames[static_cast<size_t>(i) * 2 + 1] = planes[1][i];
                             }
                             benchmark::DoNotOptimize(frames.data());
                             total += got;
                         }
                         benchmark::DoNotOptimize(total);
                         ov_clear(&file);
                     });
    ReportSwitches(state, switchesBefore);
}
BENCHMARK(BM_OggReadFloatLoop60s)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
