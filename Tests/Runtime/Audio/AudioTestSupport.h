#pragma once
// Shared set-up of the audio module's suite: an audio manager in its manager slot for one test,
// the kit stand-in on an on-demand WAV sink in a temporary folder (also the Data folder), the log
// captured, and effect definitions whose callbacks record what they are asked.
#include "Platform/FMOD/FMODChannelGroup.h"
#include "Platform/FMOD/FMODDSP.h"
#include "Platform/FMOD/FMODStandIn.h"
#include "Platform/FMOD/FMODSystem.h"
#include "Runtime/Audio/AudioEffectUnits.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioPluginRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Tests/Common/AudioKitTestSupport.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/FileSystemScopes.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/TemporaryFolder.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// Puts the process-wide host record back as it was.
class ScopedHostInformation
{
  public:
    ScopedHostInformation()
        : m_Clock(GetAudioHostInformation().dspClock.load()), m_Flags(GetAudioHostInformation().flags.load()),
          m_Rate(GetAudioHostInformation().sampleRate.load()),
          m_Length(GetAudioHostInformation().dspBufferLength.load())
    {
    }
    ~ScopedHostInformation()
    {
        AudioHostInformation& host = GetAudioHostInformation();
        host.dspClock = m_Clock;
        host.flags = m_Flags;
        host.sampleRate = m_Rate;
        host.dspBufferLength = m_Length;
    }
    ScopedHostInformation(const ScopedHostInformation&) = delete;
    ScopedHostInformation& operator=(const ScopedHostInformation&) = delete;

  private:
    uint64_t m_Clock;
    uint32_t m_Flags;
    uint32_t m_Rate;
    uint32_t m_Length;
};

class AudioManagerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Folder.Path().empty());
        wavPath = m_Folder.Path("mix.wav");
        m_Directory = std::make_unique<ScopedCurrentDirectory>(m_Folder.Path().c_str());
        m_Driver = MakeTestDriver("Test output");
        Configure(&m_Driver, 1, wavPath.c_str());
        m_Previous = GetManagerByIndex(kAudioManager);
        manager = static_cast<AudioManager*>(
            Object::Produce(TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(manager, nullptr);
        manager->ResetDefaults();
        SetManagerByIndex(kAudioManager, manager);
    }
    void TearDown() override
    {
        if (manager != nullptr)
            DestroySingleObject(manager);
        SetManagerByIndex(kAudioManager, m_Previous);
        m_Kit.reset();
        m_Directory.reset();
    }

    // A fresh manager with reset settings in place of the current one (whose kit goes with it).
    void Remake()
    {
        DestroySingleObject(manager);
        manager = static_cast<AudioManager*>(
            Object::Produce(TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(manager, nullptr);
        manager->ResetDefaults();
        SetManagerByIndex(kAudioManager, manager);
    }

    // The kit's drivers and WAV file for the rest of the test.
    void Configure(const FMOD::StandIn::Driver* drivers, int count, const char* path)
    {
        m_Kit.reset();
        m_Kit = std::make_unique<ScopedAudioKitConfiguration>(
            FMOD::StandIn::Configuration{drivers, count, FMOD::StandIn::Sink::WavFile, path, true});
    }

    // Applies the settings as a load does; true when the kit runs afterwards.
    bool Start()
    {
        manager->OnAfterLoad(0);
        return manager->GetFMODSystem() != nullptr;
    }

    void Mix(unsigned int blocks)
    {
        ASSERT_NE(manager->GetFMODSystem(), nullptr);
        ASSERT_EQ(FMOD::StandIn::MixBlocks(manager->GetFMODSystem(), blocks), FMOD_OK);
    }

    std::string FolderPath(const char* relative) const { return m_Folder.Path(relative); }

    AudioManager* manager = nullptr;
    std::string wavPath;
    ConsoleCapture console;
    ScopedHostInformation host;

  private:
    TemporaryFolder m_Folder;
    std::unique_ptr<ScopedCurrentDirectory> m_Directory;
    FMOD::StandIn::Driver m_Driver = {};
    std::unique_ptr<ScopedAudioKitConfiguration> m_Kit;
    Object* m_Previous = nullptr;
};

// What an effect made from a test definition was asked, through its effect data.
struct EffectProbe
{
    float value = 1.0f; // written by the process callback
    std::atomic<int> creates{0};
    std::atomic<int> processes{0};
    std::atomic<int> releases{0};
    std::atomic<int> processesAfterRelease{0};
    std::atomic<bool> released{false};
    int createResult = 0;
    float sideChainSeen = -1.0f;
    AudioEffectState* lastState = nullptr;
};

inline EffectProbe& ProbeOf(AudioEffectState* state)
{
    return *static_cast<EffectProbe*>(state->effectData);
}

inline int ProbeCreate(AudioEffectState* state)
{
    ++ProbeOf(state).creates;
    ProbeOf(state).lastState = state;
    return ProbeOf(state).createResult;
}

inline int ProbeRelease(AudioEffectState* state)
{
    ProbeOf(state).released = true;
    ++ProbeOf(state).releases;
    return 0;
}

// Writes the probe's value into every sample; notes the side-chain's first value.
inline int ProbeProcess(AudioEffectState* state, float*, float* out, unsigned int length, int, int outChannels)
{
    EffectProbe& probe = ProbeOf(state);
    if (probe.released)
        ++probe.processesAfterRelease;
    ++probe.processes;
    if (state->sideChainBuffer != nullptr)
        probe.sideChainSeen = state->sideChainBuffer[0];
    for (size_t i = 0; i < static_cast<size_t>(length) * static_cast<size_t>(outChannels); ++i)
        out[i] = probe.value;
    return 0;
}

inline AudioEffectDefinition ProbeDefinition(const char* name, uint64_t flags = 0)
{
    AudioEffectDefinition definition = {};
    definition.structSize = kAudioEffectDefinitionSize;
    definition.parameterStructSize = kAudioEffectParameterDefinitionSize;
    definition.flags = flags;
    std::strncpy(definition.name, name, sizeof definition.name - 1);
    definition.create = &ProbeCreate;
    definition.release = &ProbeRelease;
    definition.process = &ProbeProcess;
    return definition;
}

// A plug-in library whose definitions a test can change between refreshes.
inline std::vector<AudioEffectDefinition*> g_LibraryDefinitions;
inline int LibraryDefinitions(AudioEffectDefinition*** definitions)
{
    *definitions = g_LibraryDefinitions.data();
    return static_cast<int>(g_LibraryDefinitions.size());
}
inline const AudioPluginLibrary kTestLibrary = {"test", &LibraryDefinitions};

class ScopedPluginLibrary
{
  public:
    ScopedPluginLibrary() { GetAudioPluginRegistry().AddLibrary(kTestLibrary); }
    ~ScopedPluginLibrary()
    {
        GetAudioPluginRegistry().RemoveLibrary(kTestLibrary);
        g_LibraryDefinitions.clear();
    }
    ScopedPluginLibrary(const ScopedPluginLibrary&) = delete;
    ScopedPluginLibrary& operator=(const ScopedPluginLibrary&) = delete;
};
