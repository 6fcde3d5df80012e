#pragma once
// Test support of the audio kit stand-in: its configuration (drivers, sink, on-demand mixing) for
// one scope, with the injected failures and the call observer cleared at the end, a thread that
// keeps an on-demand mixer busy, and a reader of the WAV files its sink writes.
#include "Platform/FMOD/FMODChannelGroup.h"
#include "Platform/FMOD/FMODDSP.h"
#include "Platform/FMOD/FMODStandIn.h"
#include "Tests/Common/ScopedGlobal.h"

#include <atomic>
#include <sndfile.h>
#include <string>
#include <thread>
#include <vector>

class ScopedAudioKitConfiguration
{
  public:
    explicit ScopedAudioKitConfiguration(const FMOD::StandIn::Configuration& configuration)
        : m_Configuration(configuration),
          m_Scope(&FMOD::StandIn::SetConfiguration, &m_Configuration, FMOD::StandIn::GetConfiguration())
    {
    }
    ~ScopedAudioKitConfiguration()
    {
        FMOD::StandIn::ClearFailures();
        FMOD::StandIn::SetCallObserver(nullptr, nullptr);
    }
    ScopedAudioKitConfiguration(const ScopedAudioKitConfiguration&) = delete;
    ScopedAudioKitConfiguration& operator=(const ScopedAudioKitConfiguration&) = delete;

  private:
    FMOD::StandIn::Configuration m_Configuration;
    ScopedGlobal<const FMOD::StandIn::Configuration*> m_Scope;
};

// A stereo 48000 Hz driver, the default of the tests.
inline FMOD::StandIn::Driver MakeTestDriver(const char* name, FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_STEREO,
                                            int rate = 48000, uint32_t guidWord = 1)
{
    return {name, {{guidWord, 0x5445u, 0x5354u, 0x1u}}, rate, mode, FMOD_CAPS_NONE, false};
}

// Everything in a WAV file, as the sink wrote it (frames 0 when it cannot be read).
struct WavFileContents
{
    int sampleRate = 0;
    int channels = 0;
    int64_t frames = 0;
    std::vector<float> samples; // interleaved
};

inline WavFileContents ReadWavFile(const std::string& path)
{
    WavFileContents contents;
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return contents;
    contents.sampleRate = info.samplerate;
    contents.channels = info.channels;
    contents.samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    contents.frames = sf_readf_float(file, contents.samples.data(), info.frames);
    sf_close(file);
    return contents;
}

// Asks an on-demand system for one block after another until it goes.
class BlockPump
{
  public:
    explicit BlockPump(FMOD::System* system)
        : m_Thread(
              [this, system]
              {
                  while (!m_Stop.load())
                      if (FMOD::StandIn::MixBlocks(system, 1) == FMOD_OK)
                          ++m_Blocks;
              })
    {
    }
    ~BlockPump()
    {
        m_Stop = true;
        m_Thread.join();
    }
    BlockPump(const BlockPump&) = delete;
    BlockPump& operator=(const BlockPump&) = delete;

    int Blocks() const { return m_Blocks.load(); }
    // Returns once the mixer has run (however late the pump thread gets going), so the graph
    // changes that follow overlap the mixing.
    void WaitForFirstBlock() const
    {
        while (m_Blocks.load() == 0)
            std::this_thread::yield();
    }
    // Returns once another block has been mixed since the call: the graph as it is now was mixed.
    void WaitForNextBlock() const
    {
        const int seen = m_Blocks.load();
        while (m_Blocks.load() <= seen + 1)
            std::this_thread::yield();
    }

  private:
    std::atomic<bool> m_Stop{false};
    std::atomic<int> m_Blocks{0};
    std::thread m_Thread;
};

inline std::string KitUnitName(FMOD::DSP* dsp)
{
    char name[32] = {};
    dsp->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    return name;
}

inline std::string KitGroupName(FMOD::ChannelGroup* group)
{
    char name[64] = {};
    group->getName(name, sizeof name);
    return name;
}
