// A script's OnAudioFilterRead through the real bindings: the behaviour's filter unit on the
// listener's group, the managed float array, the call on the kit's mixer thread (attached to the
// managed runtime), and the result in what the WAV sink wrote.
#include "Platform/FMOD/FMODStandIn.h"
#include "Platform/FMOD/FMODSystem.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Bindings/AudioBindings.h"
#include "Runtime/Modules/AudioInterfaces.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/AudioKitTestSupport.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/FileSystemScopes.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <optional>
#include <sndfile.h>

using namespace QueryTest;

// Uses the plain query fixture, so the audio environment is built from locals and undone partly by
// hand at the end. The path under test runs from the looping clip through the speaker and the
// listener's filters to the WAV file, with the script's unit expected to double the level on the
// way.
TEST_F(QueryFixture, AScriptFilterDoublesWhatTheListenerHears)
{
    TemporaryFolder folder;
    ScopedCurrentDirectory directory(folder.Path().c_str());
    const FMOD::StandIn::Driver driver = MakeTestDriver("Test output");
    const std::string wav = folder.Path("mix.wav");
    // Takes pointers to the driver and the path, so both locals are declared earlier and outlive
    // the kit.
    ScopedAudioKitConfiguration kit({&driver, 1, FMOD::StandIn::Sink::WavFile, wav.c_str(), true});
    ScopedGlobal<AudioScriptHooks> hooks(&SetAudioScriptHooks, AudioScriptHooks(), GetAudioScriptHooks());
    InstallAudioScriptingHooks();
    AudioModule module;
    ScopedGlobal<IAudio*> installed(&SetAudioModule, &module, GetAudioModule());
    auto* manager =
        static_cast<AudioManager*>(Object::Produce(::TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    manager->ResetDefaults();
    // An optional, because the slot has to be emptied at the end of the test before the manager is
    // destroyed, not when the scope closes.
    std::optional<ScopedManager> slot(std::in_place, kAudioManager, manager);
    manager->OnAfterLoad(0);
    ASSERT_NE(manager->GetFMODSystem(), nullptr);

    // A constant level clip.
    SF_INFO info = {};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(folder.Path("level.wav").c_str(), SFM_WRITE, &info);
    // One second at 48000 Hz. The level of 0.25 doubles to 0.5, which is still below full scale,
    // so clipping cannot distort the result.
    std::vector<float> level(48000, 0.25f);
    sf_writef_float(file, level.data(), static_cast<sf_count_t>(level.size()));
    sf_close(file);
    auto* clip =
        Keep(static_cast<AudioClip*>(Object::Produce(::TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault)));
    clip->m_Channels = 1;
    clip->m_Frequency = 48000;
    clip->m_Length = 1.0f;
    clip->m_Resource.m_Source = "level.wav";

    GameObject* ear = Make("ear");
    auto* listener = static_cast<AudioListener*>(::AddComponent(*ear, ::TypeOf<AudioListener>()));
    // The script sits on the listener's own object, so its unit works on everything the listener
    // hears and not on one source.
    GameBehaviour* script = AddScript(ear, AudioDoubler::s_Type);
    ASSERT_NE(script->GetAudioFilterDSP(), nullptr) << "enabling the script made its unit";
    // What the component-added message does once a script joins the listener's object.
    listener->ApplyFilters();
    GameObject* speaker = Make("speaker");
    auto* source = static_cast<AudioSource*>(::AddComponent(*speaker, ::TypeOf<AudioSource>()));
    source->m_AudioClip = clip;
    // Without spatial blend the speaker's position has no effect on the level, and the comparison
    // below can expect exactly twice 0.25.
    source->SetSpatialBlend(0.0f);
    source->SetLoop(true);
    source->Play();
    module.Update();
    ASSERT_EQ(FMOD::StandIn::MixBlocks(manager->GetFMODSystem(), 4), FMOD_OK);

    const WavFileContents out = ReadWavFile(wav);
    // Stops the test on an empty file, since back() on an empty vector is undefined.
    ASSERT_GT(out.frames, 0);
    EXPECT_FLOAT_EQ(out.samples.back(), 0.5f) << "the script doubled the block";
    auto* doubler = static_cast<AudioDoubler*>(script->GetInstance());
    EXPECT_GT(doubler->reads.load(), 0);
    // The clip has one channel, yet the script is given two: the unit sees the mixed output's
    // layout and not the clip's.
    EXPECT_EQ(doubler->lastChannels.load(), 2);

    // Destruction from the mixer thread, inside the script's own unit, is refused with an error.
    for (const int32_t mode : {1, 2})
    {
        // Opened anew for each mode, so the count of exactly one message belongs to this mode
        // alone.
        ConsoleCapture console;
        // Read by the script on the mixer thread, which is why it is polled through load below.
        // Mode 1 makes the script call Destroy and mode 2 DestroyImmediate; the value is back at 0
        // once the script has acted on it.
        doubler->destroyOnRead = mode;
        ASSERT_EQ(FMOD::StandIn::MixBlocks(manager->GetFMODSystem(), 1), FMOD_OK);
        EXPECT_EQ(doubler->destroyOnRead.load(), 0) << "the script ran";
        EXPECT_EQ(console.Count(mode == 1 ? "Destroy can only be called from the main thread."
                                          : "DestroyImmediate can only be called from the main thread."),
                  1u)
            << console.Text();
        // The refused call must leave no trace: the script keeps its game object and its filter
        // unit, ready for the second mode.
        EXPECT_NE(script->GetGameObjectPtr(), nullptr);
        EXPECT_NE(script->GetAudioFilterDSP(), nullptr);
    }
    EXPECT_EQ(InstanceIDToObjectNoLoad(ear->GetInstanceID()), ear);

    // Disabling the script bypasses its unit.
    script->SetEnabled(false);
    // One more block is mixed after the change, so the last sample in the file comes from the
    // bypassed unit and is back at the clip's own 0.25.
    ASSERT_EQ(FMOD::StandIn::MixBlocks(manager->GetFMODSystem(), 1), FMOD_OK);
    EXPECT_FLOAT_EQ(ReadWavFile(wav).samples.back(), 0.25f);

    // Both objects go while the manager and its FMOD system are still there. Then the slot is
    // emptied and the manager destroyed, and the scoped locals above restore the rest as they
    // leave scope.
    DestroyGameObjectTree(speaker);
    DestroyGameObjectTree(ear);
    slot.reset();
    DestroySingleObject(manager);
}
