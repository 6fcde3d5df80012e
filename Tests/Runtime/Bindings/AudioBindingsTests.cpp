// Audio in managed code: the sources' script calls (checks, deprecated delays, null clips, null
// receivers), clip facts and load states, the listener's volume, the configuration notice and the
// clip's PCM callbacks, on a kit that writes a WAV file.
#include "Managed/TarvoEngine/Audio.h"
#include "Platform/FMOD/FMODStandIn.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMixerGroup.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Bindings/AudioBindings.h"
#include "Runtime/Bindings/BindingSupport.h"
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

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <sndfile.h>
#include <string>
#include <thread>
#include <vector>

using namespace QueryTest;
using TarvoEngine::AudioClipLoadState;

namespace
{
// The audio manager on a kit mixing into a WAV file in a temporary Data folder, with the
// bindings' hooks and the module installed.
class AudioBindingsFixture : public QueryFixture
{
  protected:
    // Builds the audio environment from the outside in: the folder, the kit that will write the
    // WAV file, the script hooks, the module, and last the manager, whose OnAfterLoad must leave a
    // working FMOD system. Later steps rely on earlier ones, so the order matters.
    void SetUp() override
    {
        QueryFixture::SetUp();
        // MakeClip writes its files into this folder but stores only the bare file name in the
        // clip, so the current directory has to be the folder for the clip to find its data.
        directory.emplace(folder.Path().c_str());
        driver = MakeTestDriver("Test output");
        wav = folder.Path("mix.wav");
        // The driver and the path are handed over as pointers. Both are therefore members, filled
        // in before this line and left unchanged while the kit is in use.
        kit.emplace(FMOD::StandIn::Configuration{&driver, 1, FMOD::StandIn::Sink::WavFile, wav.c_str(), true});
        // Starts from empty hooks and keeps the earlier ones for restoring; the install call on
        // the next line then fills in the real bindings.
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
    // The base fixture goes first, while the manager and the kit still stand, and the rest is
    // undone in exactly the reverse order of SetUp. The slot is emptied before the manager is
    // destroyed, so it does not name a dead object in between.
    void TearDown() override
    {
        QueryFixture::TearDown();
        slot.reset();
        DestroySingleObject(manager);
        installed.reset();
        hooks.reset();
        kit.reset();
        directory.reset();
    }

    // A mono 16-bit clip of `seconds` at `rate` in the Data folder.
    AudioClip* MakeClip(const char* name, int rate, float seconds)
    {
        SF_INFO info = {};
        info.samplerate = rate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(folder.Path(name).c_str(), SFM_WRITE, &info);
        // The frame count is rate times seconds: 44100 Hz for 0.5 s gives 22050 samples, each at
        // the same level of 1000.
        std::vector<short> samples(static_cast<size_t>(rate * seconds), 1000);
        sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
        // Closing completes the WAV header and flushes the data, so it has to happen before a clip
        // opens the file.
        sf_close(file);
        auto* clip = Keep(
            static_cast<AudioClip*>(Object::Produce(::TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault)));
        // The clip's facts are set by hand and not read from the file, so they must agree with
        // what was just written.
        clip->m_Channels = 1;
        clip->m_Frequency = rate;
        clip->m_Length = seconds;
        clip->m_Resource.m_Source = name;
        return clip;
    }

    // A source on an active game object, and its managed face.
    qv::Ref<TarvoEngine::AudioSource> MakeSource(AudioSource** native = nullptr)
    {
        auto* source = static_cast<AudioSource*>(::AddComponent(*Make("speaker"), ::TypeOf<AudioSource>()));
        if (native != nullptr)
            *native = source;
        return WrapperOf<TarvoEngine::AudioSource>(source);
    }

    TemporaryFolder folder;
    // The scoped helpers are optionals so that SetUp and TearDown decide when each begins and
    // ends; their declaration order alone would not allow the steps in between.
    std::optional<ScopedCurrentDirectory> directory;
    FMOD::StandIn::Driver driver{};
    std::string wav;
    std::optional<ScopedAudioKitConfiguration> kit;
    std::optional<ScopedGlobal<AudioScriptHooks>> hooks;
    AudioModule module;
    std::optional<ScopedGlobal<IAudio*>> installed;
    // Owned by the fixture and destroyed by hand in TearDown; the slot only makes it known as the
    // audio manager.
    AudioManager* manager = nullptr;
    std::optional<ScopedManager> slot;
};

// Answers only the exception's class name, not its message. The text for a missing exception lets
// a failed comparison show that nothing was raised.
std::string AudioExceptionText(System::Exception* e)
{
    return e != nullptr ? std::string(e->GetClass()->name) : std::string("<none>");
}
} // namespace

TEST_F(AudioBindingsFixture, SourcePropertiesReachTheNativeSource)
{
    AudioSource* source = nullptr;
    qv::Ref<TarvoEngine::AudioSource> managed = MakeSource(&source);
    AudioClip* clip = MakeClip("tone.wav", 44100, 2.0f);
    qv::Ref<TarvoEngine::AudioClip> managedClip = WrapperOf<TarvoEngine::AudioClip>(clip);

    // The value is above the range, so 1.0 must come back; the 0.25 that follows lies inside it
    // and has to reach the native field unchanged.
    managed->set_volume(1.5f);
    EXPECT_FLOAT_EQ(managed->get_volume(), 1.0f) << "the setter clamps";
    managed->set_volume(0.25f);
    EXPECT_FLOAT_EQ(source->m_Volume, 0.25f);

    managed->set_clip(managedClip);
    EXPECT_EQ(managed->get_clip(), managedClip);
    // A time on a stopped source is where the next play starts.
    managed->set_time(1.5f);
    // 1.5 s at the clip's 44100 Hz is 1.5 * 44100 = 66150 samples. The clip must be set before the
    // time, since the conversion needs its rate.
    EXPECT_EQ(source->GetStartSample(), 66150u);
    EXPECT_FLOAT_EQ(managed->get_time(), 1.5f);

    managed->set_loop(true);
    EXPECT_TRUE(source->m_Loop);
    managed->set_playOnAwake(false);
    EXPECT_FALSE(source->m_PlayOnAwake);
    // The blend is kept as a curve, not as a plain number. Setting it leaves a single key, and 2.0
    // is clamped to 1.0 on the way.
    managed->set_spatialBlend(2.0f);
    ASSERT_EQ(source->GetCustomCurve(AudioSource::kCurvePanLevel).GetKeyCount(), 1);
    EXPECT_FLOAT_EQ(source->GetCustomCurve(AudioSource::kCurvePanLevel).GetKey(0).value, 1.0f);

    auto* group = Keep(static_cast<AudioMixerGroup*>(
        Object::Produce(::TypeOf<AudioMixerGroup>(), 0, kMemBaseObject, kCreateObjectDefault)));
    managed->set_outputAudioMixerGroup(WrapperOf<TarvoEngine::Audio::AudioMixerGroup>(group));
    EXPECT_EQ(source->m_OutputAudioMixerGroup.GetInstanceID(), group->GetInstanceID());
    // Null is a valid argument here and clears the reference, which then reads as instance ID 0.
    managed->set_outputAudioMixerGroup(nullptr);
    EXPECT_EQ(source->m_OutputAudioMixerGroup.GetInstanceID(), 0);

    // A destroyed clip sets none, without an exception.
    managed->set_clip(managedClip);
    DestroySingleObject(clip);
    // The managed reference is still not null; only the native clip behind it is gone. The setter
    // has to treat that the same as passing null.
    EXPECT_EQ(qv::Catch([&] { managed->set_clip(managedClip); }).get(), nullptr);
    EXPECT_EQ(source->GetClip(), nullptr);
    EXPECT_TRUE(managed->get_clip().IsNull());
}

TEST_F(AudioBindingsFixture, PitchFromScriptRefusesNaNAndInfinity)
{
    AudioSource* source = nullptr;
    qv::Ref<TarvoEngine::AudioSource> managed = MakeSource(&source);
    // The refused values come first, so they are tried against the source's starting pitch, before
    // an accepted value has changed it.
    const struct
    {
        float pitch;
        const char* message; // null: accepted
    } kCases[] = {
        {std::numeric_limits<float>::quiet_NaN(), "Attempt to set pitch to NaN value from script ignored!"},
        {std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value from script ignored!"},
        {-std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value from script ignored!"},
        {0.0f, nullptr},
        {2.5f, nullptr},
    };
    for (const auto& c : kCases)
    {
        // Read again for each case because accepted values change the pitch: the 2.5 case starts
        // from the 0.0 set just before it.
        const float before = source->m_Pitch;
        // A new capture for each case, so that a message from an earlier value cannot satisfy or
        // spoil this check.
        ConsoleCapture console;
        managed->set_pitch(c.pitch);
        if (c.message != nullptr)
        {
            EXPECT_TRUE(console.Contains(c.message)) << console.Text();
            EXPECT_FLOAT_EQ(source->m_Pitch, before);
        }
        else
        {
            // Zero is an ordinary pitch here: it must be stored and must not produce a message.
            EXPECT_EQ(console.Text(), "");
            EXPECT_FLOAT_EQ(source->m_Pitch, c.pitch);
        }
    }
}

TEST_F(AudioBindingsFixture, PlayStopPauseAndOneShotsFromScripts)
{
    AudioSource* source = nullptr;
    qv::Ref<TarvoEngine::AudioSource> managed = MakeSource(&source);
    qv::Ref<TarvoEngine::AudioClip> clip = WrapperOf<TarvoEngine::AudioClip>(MakeClip("tone.wav", 44100, 2.0f));
    managed->set_clip(clip);

    {
        ConsoleCapture console;
        managed->Play();
        EXPECT_EQ(console.Text(), "") << "Play without a delay logs nothing";
    }
    EXPECT_TRUE(managed->get_isPlaying());
    // A scheduled time of 0 means that no delay was asked for.
    EXPECT_DOUBLE_EQ(source->GetScheduledTime(), 0.0);
    module.Update();

    // A delay in samples at 44100 Hz restarts the playing source 0.5 s after the next update.
    {
        ConsoleCapture console;
        managed->Play(22050);
        EXPECT_TRUE(console.Contains(
            "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!"));
    }
    // Until the next update a delay is held as negative seconds: 22050 samples / 44100 Hz = 0.5 s,
    // stored as -0.5. The update then turns it into a scheduled start, as the check after it
    // shows.
    EXPECT_DOUBLE_EQ(source->GetScheduledTime(), -0.5);
    module.Update();
    EXPECT_TRUE(source->HasScheduledStart());

    managed->Pause();
    // A pause from a script has its own flag, so the source can tell it from a stop. get_isPlaying
    // answers false while it is set.
    EXPECT_TRUE(source->IsPausedByScript());
    EXPECT_FALSE(managed->get_isPlaying());
    managed->Play();
    EXPECT_FALSE(source->IsPausedByScript()) << "a script-paused source resumes";

    managed->PlayOneShot(clip);
    // One-shots are counted apart from the source's main clip, and playing the same clip again
    // adds a second one instead of replacing the first.
    EXPECT_EQ(source->GetOneShotCount(), 1);
    managed->PlayOneShot(clip, 0.5f);
    EXPECT_EQ(source->GetOneShotCount(), 2);
    // Stop ends the one-shots too.
    managed->Stop();
    EXPECT_EQ(source->GetOneShotCount(), 0);
    EXPECT_FALSE(managed->get_isPlaying());

    // A null clip returns before the receiver is looked at.
    qv::Ref<TarvoEngine::AudioSource> unbound = qv::New<TarvoEngine::AudioSource>();
    EXPECT_EQ(qv::Catch([&] { unbound->PlayOneShot(nullptr); }).get(), nullptr);
    EXPECT_EQ(qv::Catch([&] { managed->PlayOneShot(nullptr, 1.0f); }).get(), nullptr);
    EXPECT_EQ(source->GetOneShotCount(), 0);
}

TEST_F(AudioBindingsFixture, CallsOnSourcesWithoutANativeObjectRaiseNullReference)
{
    qv::Ref<TarvoEngine::AudioSource> unbound = qv::New<TarvoEngine::AudioSource>();
    // Null is a legal argument for set_clip and set_outputAudioMixerGroup on a bound source, so
    // the exception from those two calls is due to the receiver and not to the argument.
    const std::function<void()> kCalls[] = {
        [&] { unbound->get_volume(); },
        [&] { unbound->set_pitch(1.0f); },
        [&] { unbound->Play(); },
        [&] { unbound->Stop(); },
        [&] { unbound->Pause(); },
        [&] { unbound->get_isPlaying(); },
        [&] { unbound->set_clip(nullptr); },
        [&] { unbound->set_outputAudioMixerGroup(nullptr); },
        [&] { unbound->get_time(); },
    };
    for (const std::function<void()>& call : kCalls)
        EXPECT_EQ(AudioExceptionText(qv::Catch(call).get()), "NullReferenceException");
    qv::Ref<TarvoEngine::AudioClip> clip = qv::New<TarvoEngine::AudioClip>();
    EXPECT_EQ(AudioExceptionText(qv::Catch([&] { clip->get_loadState(); }).get()), "NullReferenceException");
}

TEST_F(AudioBindingsFixture, ClipFactsAndLoadStates)
{
    AudioClip* clip = MakeClip("tone.wav", 44100, 0.5f);
    // With preloading off, nothing loads the data before the explicit call below, so the Unloaded
    // state can be observed.
    clip->m_PreloadAudioData = false;
    qv::Ref<TarvoEngine::AudioClip> managed = WrapperOf<TarvoEngine::AudioClip>(clip);
    EXPECT_FLOAT_EQ(managed->get_length(), 0.5f);
    // 0.5 s * 44100 Hz = 22050 samples, answered while the audio data is still unloaded.
    EXPECT_EQ(managed->get_samples(), 22050);
    EXPECT_EQ(managed->get_channels(), 1);
    EXPECT_EQ(managed->get_frequency(), 44100);
    EXPECT_EQ(managed->get_loadState(), AudioClipLoadState::Unloaded);
    clip->LoadAudioData();
    // Without background loading the data is ready when LoadAudioData returns; no update is needed
    // in between.
    EXPECT_EQ(managed->get_loadState(), AudioClipLoadState::Loaded);

    // Opening without blocking reads as loading until the kit has the sound.
    AudioClip* background = MakeClip("background.wav", 44100, 0.5f);
    background->m_LoadInBackground = true;
    qv::Ref<TarvoEngine::AudioClip> wrapper = WrapperOf<TarvoEngine::AudioClip>(background);
    background->LoadAudioData();
    EXPECT_EQ(wrapper->get_loadState(), AudioClipLoadState::Loading);
    // The wait is bounded: up to 500 rounds of at least 2 ms, so about a second or more before
    // giving up. The loop ends at the first state other than Loading, a failure included, which is
    // why the state is checked once more after it.
    for (int i = 0; i < 500 && wrapper->get_loadState() == AudioClipLoadState::Loading; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        module.Update();
    }
    EXPECT_EQ(wrapper->get_loadState(), AudioClipLoadState::Loaded);
}

TEST_F(AudioBindingsFixture, ListenerVolumeIsTheManagersAndNotClamped)
{
    TarvoEngine::AudioListener::set_volume(0.5f);
    EXPECT_FLOAT_EQ(manager->GetListenerVolume(), 0.5f);
    EXPECT_FLOAT_EQ(TarvoEngine::AudioListener::get_volume(), 0.5f);
    // Unlike a source's volume, which is cut to 1.0, the listener's keeps the value 2.0.
    TarvoEngine::AudioListener::set_volume(2.0f);
    EXPECT_FLOAT_EQ(TarvoEngine::AudioListener::get_volume(), 2.0f);
    // Values that are not numbers leave the volume as it was.
    for (float bad : {std::nanf(""), INFINITY, -INFINITY})
    {
        // Each bad value meets a volume of 2.0, so both a store of the bad value and a reset to
        // some other level would show.
        TarvoEngine::AudioListener::set_volume(bad);
        EXPECT_FLOAT_EQ(manager->GetListenerVolume(), 2.0f) << bad;
    }
}

TEST_F(AudioBindingsFixture, ConfigurationNoticeReachesSubscribersOnly)
{
    // Nobody subscribed: nothing happens.
    GetAudioScriptHooks().invokeConfigurationChanged(true);
    // Static so that the lambda can reach it without a capture. It outlives the test, hence the
    // clear before use when the test is repeated in one process.
    static std::vector<bool> s_Notices;
    s_Notices.clear();
    auto handler = qv::MakeDelegateFromLambda<TarvoEngine::AudioSettings::ConfigurationChangedHandler>(
        [](bool deviceWasChanged) { s_Notices.push_back(deviceWasChanged); });
    TarvoEngine::AudioSettings::add_OnAudioConfigurationChanged(handler);
    GetAudioScriptHooks().invokeConfigurationChanged(true);
    GetAudioScriptHooks().invokeConfigurationChanged(false);
    // The same delegate object is passed for adding and removing. Of the four notices sent, the
    // first comes before the subscription and the last after its removal, so only true and false
    // from the middle two are recorded.
    TarvoEngine::AudioSettings::remove_OnAudioConfigurationChanged(handler);
    GetAudioScriptHooks().invokeConfigurationChanged(true);
    EXPECT_EQ(s_Notices, (std::vector<bool>{true, false}));
}

TEST_F(AudioBindingsFixture, ClipPCMCallbacksReachTheirDelegates)
{
    qv::Ref<TarvoEngine::AudioClip> clip = WrapperOf<TarvoEngine::AudioClip>(MakeClip("tone.wav", 44100, 0.5f));
    qv::Ref<qv::Array<float>> data = qv::Array<float>::New(4);
    (*data)[0] = 7.0f;
    // No delegates are set yet, so this call and the position call after it must return quietly
    // and leave the 7.0 alone.
    clip->InvokePCMReaderCallback_Internal(data);
    EXPECT_FLOAT_EQ((*data)[0], 7.0f) << "without a reader the array stays as it is";
    clip->InvokePCMSetPositionCallback_Internal(5);

    // Begins at -1, a value the test never sends, so that 1234 can only come from the delegate.
    static int32_t s_Position = -1;
    clip->m_PCMReaderCallback = qv::MakeDelegateFromLambda<TarvoEngine::AudioClip::PCMReaderCallback>(
        [](qv::Ref<qv::Array<float>> samples)
        {
            for (int32_t i = 0; i < samples->Length(); ++i)
                (*samples)[i] = 0.5f;
        });
    clip->m_PCMSetPositionCallback = qv::MakeDelegateFromLambda<TarvoEngine::AudioClip::PCMSetPositionCallback>(
        [](int32_t position) { s_Position = position; });
    clip->InvokePCMReaderCallback_Internal(data);
    clip->InvokePCMSetPositionCallback_Internal(1234);
    // The last of the four elements is checked to show that the delegate wrote into this very
    // array and right to its end.
    EXPECT_FLOAT_EQ((*data)[3], 0.5f);
    EXPECT_EQ(s_Position, 1234);
}

TEST_F(AudioBindingsFixture, AScriptFedClipPlaysWhatItsManagedReaderGives)
{
    // Atomic so that the counts hold even if the kit calls the delegates on a thread of its own,
    // and static so that the lambdas need no capture.
    static std::atomic<int32_t> s_Reads{0};
    static std::atomic<int32_t> s_QuarterSeeks{0};
    for (const bool stream : {false, true})
    {
        // The counters are shared by both passes, so each pass starts them again; otherwise the
        // sample pass's reads would hide a stream that never read.
        s_Reads = 0;
        s_QuarterSeeks = 0;
        auto* native = Keep(
            static_cast<AudioClip*>(Object::Produce(::TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault)));
        native->m_Channels = 1;
        native->m_Frequency = 48000;
        AudioClip::LegacyData& legacy = *native->GetLegacyData();
        // This clip has no file behind it. Its sound comes from the managed reader, and its length
        // from the field below: 24000 samples at 48000 Hz, which is half a second.
        legacy.m_ScriptStream = 1;
        legacy.m_ScriptIsStream = stream;
        legacy.m_ScriptLengthSamples = 24000;
        // Float samples match the managed float array that the reader fills.
        legacy.m_Format = FMOD_SOUND_FORMAT_PCMFLOAT;
        qv::Ref<TarvoEngine::AudioClip> clip = WrapperOf<TarvoEngine::AudioClip>(native);
        clip->m_PCMReaderCallback = qv::MakeDelegateFromLambda<TarvoEngine::AudioClip::PCMReaderCallback>(
            [](qv::Ref<qv::Array<float>> samples)
            {
                for (int32_t i = 0; i < samples->Length(); ++i)
                    (*samples)[i] = 0.25f;
                ++s_Reads;
            });
        // Counts only a move to sample 12000. Other positions, such as the return to 0 when the
        // clip loops, must not disturb the count.
        clip->m_PCMSetPositionCallback = qv::MakeDelegateFromLambda<TarvoEngine::AudioClip::PCMSetPositionCallback>(
            [](int32_t position) { s_QuarterSeeks += position == 12000 ? 1 : 0; });
        EXPECT_EQ(clip->get_loadState(), AudioClipLoadState::Loaded) << "a script-fed clip is ready at once";
        // The sound is made here, after both delegates are in place, so that its first reads
        // already reach the script.
        ASSERT_TRUE(native->ReloadSound());
        EXPECT_GT(s_Reads.load(), 0) << (stream ? "the stream reads ahead" : "the sample is read whole");
        EXPECT_EQ(clip->get_samples(), 24000);
        EXPECT_EQ(clip->get_frequency(), 48000);

        AudioSource* source = nullptr;
        qv::Ref<TarvoEngine::AudioSource> managed = MakeSource(&source);
        // Keeps distance and panning out of the mix, so the reader's 0.25 can be expected
        // unchanged in the file.
        source->SetSpatialBlend(0.0f);
        managed->set_clip(clip);
        // Looping keeps the half-second clip sounding for as long as blocks are mixed.
        managed->set_loop(true);
        managed->Play();
        module.Update();
        ASSERT_EQ(FMOD::StandIn::MixBlocks(manager->GetFMODSystem(), 8), FMOD_OK);
        // Only the last sample is compared, so silence mixed before the source began does not
        // matter.
        EXPECT_FLOAT_EQ(ReadWavFile(wav).samples.back(), 0.25f) << (stream ? "stream" : "sample");
        if (stream)
        {
            // Moving the stream tells the script where it now reads (the loop later goes back to 0).
            managed->set_time(0.25f);
            // 0.25 s at 48000 Hz is sample 12000, the one position the delegate counts.
            EXPECT_EQ(s_QuarterSeeks.load(), 1);
        }
        // Needed before the next pass: both passes share one FMOD system and one output file, and
        // a source still looping would add its own 0.25 to the level expected there.
        managed->Stop();
    }
}
