#pragma once
// Audio for the game suites: the audio module over the kit's null output, mixed a fixed number of
// blocks per frame (clip ends are the mixer's), and mono clips written to a temporary Data folder.
#include "Managed/TarvoEngine/Audio.h"
#include "Platform/FMOD/FMODStandIn.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Bindings/AudioBindings.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Modules/AudioInterfaces.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/GameManager.h"
#include "Tests/Common/AudioKitTestSupport.h"
#include "Tests/Common/FileSystemScopes.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Game/GameTestWorld.h"

#include <optional>
#include <sndfile.h>
#include <vector>

namespace GameTest
{
class AudioFixture : public GameFixture
{
  protected:
    static constexpr int kRate = 48000;
    static constexpr unsigned kBlocksPerFrame = 2; // 2 x 1024 frames: about 43 ms a frame

    void SetUp() override
    {
        GameFixture::SetUp();
        directory.emplace(folder.Path().c_str());
        driver = MakeTestDriver("Test output");
        kit.emplace(FMOD::StandIn::Configuration{&driver, 1, FMOD::StandIn::Sink::Null, nullptr, true});
        hooks.emplace(&SetAudioScriptHooks, AudioScriptHooks(), GetAudioScriptHooks());
        InstallAudioScriptingHooks();
        installed.emplace(&SetAudioModule, &module, GetAudioModule());
        manager = static_cast<AudioManager*>(
            Object::Produce(::TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        manager->ResetDefaults();
        slot.emplace(kAudioManager, manager);
        manager->OnAfterLoad(0);
        ASSERT_NE(manager->GetFMODSystem(), nullptr);
    }
    void TearDown() override
    {
        GameFixture::TearDown();
        for (::AudioClip* clip : clips)
            DestroySingleObject(clip);
        // A fixture set up again in one test makes clips of its own.
        clips.clear();
        slot.reset();
        DestroySingleObject(manager);
        installed.reset();
        hooks.reset();
        kit.reset();
        directory.reset();
    }

    // A mono clip of `seconds` in the Data folder.
    qv::Ref<TarvoEngine::AudioClip> Clip(const char* name, float seconds)
    {
        SF_INFO info = {};
        info.samplerate = kRate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(folder.Path(name).c_str(), SFM_WRITE, &info);
        std::vector<short> samples(static_cast<size_t>(kRate * seconds), 1000);
        sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
        sf_close(file);
        auto* clip = static_cast<::AudioClip*>(
            Object::Produce(::TypeOf<::AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
        clips.push_back(clip);
        clip->m_Channels = 1;
        clip->m_Frequency = kRate;
        clip->m_Length = seconds;
        clip->m_Resource.m_Source = name;
        return WrapperOf<TarvoEngine::AudioClip>(clip);
    }
    // What the player does each frame for audio: the mixer moves on, then the module updates.
    void AudioFrame()
    {
        ASSERT_EQ(FMOD::StandIn::MixBlocks(manager->GetFMODSystem(), kBlocksPerFrame), FMOD_OK);
        module.Update();
    }

    TemporaryFolder folder;
    std::optional<ScopedCurrentDirectory> directory;
    FMOD::StandIn::Driver driver{};
    std::optional<ScopedAudioKitConfiguration> kit;
    std::optional<ScopedGlobal<AudioScriptHooks>> hooks;
    AudioModule module;
    std::optional<ScopedGlobal<IAudio*>> installed;
    AudioManager* manager = nullptr;
    std::optional<ScopedManager> slot;
    std::vector<::AudioClip*> clips;
};
} // namespace GameTest
