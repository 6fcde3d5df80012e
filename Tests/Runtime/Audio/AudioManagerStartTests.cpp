/*
 * Drives AudioManager through start, reload, device change and close on a test build of the audio
 * kit, whose drivers and failures the tests control. A typical test writes stored fields on the
 * manager, calls Start, mixes whole blocks and reads the outcome from the WAV file, the kit system
 * or the global host information. Stored fields are picked up by a start or by OnAfterLoad, so
 * they are written before one of these. Failures are injected by naming a kit call before the
 * start, and the captured console text shows how the manager reported them.
 */
#include "AudioTestSupport.h"
#include "Runtime/Audio/AudioKitCallbacks.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Modules/AudioInterfaces.h"
#include "Tests/Common/ScopedGlobal.h"

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
// Lists the direct children only, in index order, so comparing the result checks one level of the
// tree and the order of the groups as well as their names.
std::vector<std::string> ChildNames(FMOD::ChannelGroup* group)
{
    std::vector<std::string> names;
    int count = 0;
    group->getNumGroups(&count);
    for (int i = 0; i < count; ++i)
    {
        FMOD::ChannelGroup* child = nullptr;
        group->getGroup(i, &child);
        names.push_back(KitGroupName(child));
    }
    return names;
}

TEST_F(AudioManagerTest, ResetSettingsBuildTheFourGroupTreeAndTheHostClockCountsTheMixedFrames)
{
    ASSERT_TRUE(Start());
    EXPECT_FALSE(manager->IsAudioDisabled());
    FMOD::ChannelGroup* master = manager->GetChannelGroup_FMODMaster();
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(ChildNames(master), (std::vector<std::string>{"FX_IgnoreVol", "NoFX_IgnoreVol"}));
    EXPECT_EQ(ChildNames(manager->GetChannelGroup_FX_IgnoreVolume()), (std::vector<std::string>{"FX_UseVol"}));
    EXPECT_EQ(ChildNames(manager->GetChannelGroup_NoFX_IgnoreVolume()), (std::vector<std::string>{"NoFX_UseVol"}));
    EXPECT_EQ(KitGroupName(manager->GetChannelGroup_FX_UseVolume()), "FX_UseVol");
    EXPECT_EQ(KitGroupName(manager->GetChannelGroup_NoFX_UseVolume()), "NoFX_UseVol");
    FMOD::DSP* head = nullptr;
    master->getDSPHead(&head);
    FMOD::DSP* below = nullptr;
    // Signal runs from a unit's inputs towards the head, so a unit placed right below the head of
    // the master group sees the mix of all the groups underneath. That is what lets it count the
    // frames for the clock.
    ASSERT_EQ(head->getInput(0, &below, nullptr), FMOD_OK);
    EXPECT_EQ(below, manager->GetMasterDSP());
    EXPECT_EQ(KitUnitName(below), "MasterDSP");
    EXPECT_NE(manager->GetSoundManager(), nullptr);

    // 40 blocks of 1024 frames make 40960 frames. The file, the host clock and the manager's clock
    // must agree on that number exactly, so neither a lost nor a doubly counted block goes
    // unnoticed.
    Mix(40);
    const WavFileContents wav = ReadWavFile(wavPath);
    EXPECT_EQ(wav.frames, 40 * 1024);
    EXPECT_EQ(GetAudioHostInformation().dspClock.load(), static_cast<uint64_t>(wav.frames));
    EXPECT_EQ(manager->GetDSPClock(), static_cast<uint64_t>(wav.frames));
    EXPECT_EQ(GetAudioHostInformation().sampleRate.load(), 48000u);
    EXPECT_EQ(GetAudioHostInformation().dspBufferLength.load(), 1024u);
    EXPECT_EQ(manager->GetDefaultDSPBufferLength(), 1024);
    FMOD_DEBUGLEVEL level = 0;
    FMOD::Debug_GetLevel(&level);
    EXPECT_EQ(level, 0x09000000u);
    EXPECT_EQ(console.Text(), "");
}

TEST_F(AudioManagerTest, TheReverbIsMovedBelowTheMasterClockUnit)
{
    ASSERT_TRUE(Start());
    FMOD::DSP* output = nullptr;
    manager->GetFMODSystem()->getDSPHead(&output);
    int inputs = 0;
    output->getNumInputs(&inputs);
    // A reverb still attached at the system's output would show up here as a second input.
    EXPECT_EQ(inputs, 1);
    FMOD::DSP* target = nullptr;
    manager->GetMasterDSP()->getInput(0, &target, nullptr);
    FMOD::DSP* fxHead = nullptr;
    manager->GetChannelGroup_FX_IgnoreVolume()->getDSPHead(&fxHead);
    // Input 0 of the master unit is the head of the FX group. The loop below then lists what feeds
    // that head: a group unit first and the reverb second, so the reverb's sound passes the master
    // unit and is part of what it clocks.
    ASSERT_EQ(target, fxHead);
    std::vector<std::string> names;
    target->getNumInputs(&inputs);
    for (int i = 0; i < inputs; ++i)
    {
        FMOD::DSP* input = nullptr;
        target->getInput(i, &input, nullptr);
        names.push_back(KitUnitName(input));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"ChannelGroup", "SFX Reverb"}));
}

TEST_F(AudioManagerTest, ClampsEverySettingIntoItsRange)
{
    // The set function pushes one field out of range and get reads it back after the check.
    // Reading as double lets integer and float settings share one table.
    struct Case
    {
        const char* setting;
        std::function<void(AudioManager&)> set;
        std::function<double(const AudioManager&)> get;
        double expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Finite values stop at the nearer end of the range, so roll-off 11 becomes 10 and -3 becomes
    // 0. NaN and infinity go to 1 instead: an infinite roll-off gives 1, not the upper limit of
    // 10. NaN needs a test of its own because it fails every ordered comparison. Voice counts
    // start at 1, while sample rate and buffer size may be 0, which a start takes as a request for
    // the device rate or the default length.
    const Case cases[] = {
        {"speaker mode 0", [](AudioManager& m) { m.m_SpeakerMode = 0; },
         [](const AudioManager& m) { return m.m_SpeakerMode; }, 1},
        {"speaker mode -4", [](AudioManager& m) { m.m_SpeakerMode = -4; },
         [](const AudioManager& m) { return m.m_SpeakerMode; }, 1},
        {"speaker mode 9", [](AudioManager& m) { m.m_SpeakerMode = 9; },
         [](const AudioManager& m) { return m.m_SpeakerMode; }, 7},
        {"virtual voices 5000", [](AudioManager& m) { m.m_VirtualVoiceCount = 5000; },
         [](const AudioManager& m) { return m.m_VirtualVoiceCount; }, 4095},
        {"virtual voices 0", [](AudioManager& m) { m.m_VirtualVoiceCount = 0; },
         [](const AudioManager& m) { return m.m_VirtualVoiceCount; }, 1},
        {"real voices 0", [](AudioManager& m) { m.m_RealVoiceCount = 0; },
         [](const AudioManager& m) { return m.m_RealVoiceCount; }, 1},
        {"real voices 300", [](AudioManager& m) { m.m_RealVoiceCount = 300; },
         [](const AudioManager& m) { return m.m_RealVoiceCount; }, 255},
        {"volume 1.5", [](AudioManager& m) { m.m_Volume = 1.5f; }, [](const AudioManager& m) { return m.m_Volume; }, 1},
        {"volume -1", [](AudioManager& m) { m.m_Volume = -1.0f; }, [](const AudioManager& m) { return m.m_Volume; }, 0},
        {"volume NaN", [nan](AudioManager& m) { m.m_Volume = nan; }, [](const AudioManager& m) { return m.m_Volume; },
         1},
        {"roll-off -3", [](AudioManager& m) { m.m_RolloffScale = -3.0f; },
         [](const AudioManager& m) { return m.m_RolloffScale; }, 0},
        {"roll-off 11", [](AudioManager& m) { m.m_RolloffScale = 11.0f; },
         [](const AudioManager& m) { return m.m_RolloffScale; }, 10},
        {"roll-off infinite", [](AudioManager& m) { m.m_RolloffScale = std::numeric_limits<float>::infinity(); },
         [](const AudioManager& m) { return m.m_RolloffScale; }, 1},
        {"doppler NaN", [nan](AudioManager& m) { m.m_DopplerFactor = nan; },
         [](const AudioManager& m) { return m.m_DopplerFactor; }, 1},
        {"doppler 12", [](AudioManager& m) { m.m_DopplerFactor = 12.0f; },
         [](const AudioManager& m) { return m.m_DopplerFactor; }, 10},
        {"sample rate 100000", [](AudioManager& m) { m.m_SampleRate = 100000; },
         [](const AudioManager& m) { return m.m_SampleRate; }, 96000},
        {"sample rate -1", [](AudioManager& m) { m.m_SampleRate = -1; },
         [](const AudioManager& m) { return m.m_SampleRate; }, 0},
        {"buffer 9000", [](AudioManager& m) { m.m_DSPBufferSize = 9000; },
         [](const AudioManager& m) { return m.m_DSPBufferSize; }, 8192},
        {"buffer -5", [](AudioManager& m) { m.m_DSPBufferSize = -5; },
         [](const AudioManager& m) { return m.m_DSPBufferSize; }, 0},
    };
    for (const Case& c : cases)
    {
        // One manager serves the whole table, so the defaults are restored to keep an earlier
        // case's value out of this one.
        manager->ResetDefaults();
        c.set(*manager);
        manager->CheckConsistency();
        EXPECT_EQ(c.get(*manager), c.expected) << c.setting;
    }
}

TEST_F(AudioManagerTest, StoredValuesThatAreNotNumbersNeverReachTheKit)
{
    ASSERT_TRUE(Start());
    // A load without CheckConsistency, as a second load of the settings with the kit running.
    manager->m_Volume = std::numeric_limits<float>::quiet_NaN();
    manager->m_RolloffScale = std::numeric_limits<float>::infinity();
    // The kit is already running here, so this load has to filter the values itself: both groups
    // and the listener volume must end at 1 although the stored volume is NaN.
    manager->OnAfterLoad(0);
    float volume = 0.0f;
    manager->GetChannelGroup_FX_UseVolume()->getVolume(&volume);
    EXPECT_EQ(volume, 1.0f);
    manager->GetChannelGroup_NoFX_UseVolume()->getVolume(&volume);
    EXPECT_EQ(volume, 1.0f);
    EXPECT_EQ(manager->GetListenerVolume(), 1.0f);
    // None of the expected values is -1, so a query that wrote nothing would be noticed.
    float doppler = -1.0f;
    float distance = -1.0f;
    float rolloff = -1.0f;
    manager->GetFMODSystem()->get3DSettings(&doppler, &distance, &rolloff);
    EXPECT_EQ(doppler, 0.0f);
    EXPECT_EQ(distance, 1.0f);
    EXPECT_EQ(rolloff, 1.0f);
}

TEST_F(AudioManagerTest, TheListenerVolumeScalesOnlyTheUseVolGroups)
{
    ASSERT_TRUE(Start());
    struct Case
    {
        FMOD::ChannelGroup* (AudioManager::*group)() const;
        float expected;
    };
    // The UseVol groups sit below the IgnoreVol groups, so the volume may be applied at one level
    // only. A source in FX_UseVol must arrive at 0.5; scaling its parent as well would give 0.25
    // and would also lower the sounds that ignore the volume.
    const Case cases[] = {
        {&AudioManager::GetChannelGroup_FX_IgnoreVolume, 1.0f},
        {&AudioManager::GetChannelGroup_FX_UseVolume, 0.5f},
        {&AudioManager::GetChannelGroup_NoFX_IgnoreVolume, 1.0f},
        {&AudioManager::GetChannelGroup_NoFX_UseVolume, 0.5f},
    };
    manager->SetListenerVolume(0.5f);
    EXPECT_EQ(manager->GetListenerVolume(), 0.5f);
    for (const Case& c : cases)
    {
        // A source unit at full level in the group: what reaches the WAV file.
        EffectProbe probe;
        // Declared after the probe, so the definition is destroyed first, while the probe given to
        // its unit still exists.
        EffectDefinitionHandle handle;
        ASSERT_TRUE(handle.Init(ProbeDefinition("source")));
        FMOD::DSP* unit = handle.CreateUnit(manager->GetFMODSystem(), &probe, nullptr, nullptr);
        ASSERT_NE(unit, nullptr);
        FMOD::ChannelGroup* group = (manager->*c.group)();
        ASSERT_EQ(group->addDSP(unit, nullptr), FMOD_OK);
        Mix(1);
        const WavFileContents wav = ReadWavFile(wavPath);
        ASSERT_FALSE(wav.samples.empty());
        // The kit keeps running from case to case, so the last sample is read: it belongs to the
        // block just mixed with this case's source.
        EXPECT_FLOAT_EQ(wav.samples.back(), c.expected) << KitGroupName(group);
        // A source left in its group would go on feeding the output and add its level to the next
        // case.
        ASSERT_EQ(unit->release(), FMOD_OK);
    }
}

TEST_F(AudioManagerTest, SpeakerModeFollowsTheDriverExceptTheMatrixMode)
{
    struct Case
    {
        int configured;
        FMOD_SPEAKERMODE driver;
        FMOD_SPEAKERMODE running;
        int channels;
    };
    // The driver limits the configured mode but does not raise it: 5 on a stereo driver runs as
    // stereo, while 1 on a 5.1 driver stays mono. Mode 7 is kept as the matrix mode even on a
    // stereo driver, and the file then has the driver's two channels.
    const Case cases[] = {
        {5, FMOD_SPEAKERMODE_STEREO, FMOD_SPEAKERMODE_STEREO, 2},
        {7, FMOD_SPEAKERMODE_STEREO, FMOD_SPEAKERMODE_MATRIX, 2},
        {5, FMOD_SPEAKERMODE_5POINT1, FMOD_SPEAKERMODE_5POINT1, 6},
        {1, FMOD_SPEAKERMODE_5POINT1, FMOD_SPEAKERMODE_MONO, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.configured);
        const FMOD::StandIn::Driver driver = MakeTestDriver("Output", c.driver);
        Configure(&driver, 1, wavPath.c_str());
        manager->ResetDefaults();
        manager->m_SpeakerMode = c.configured;
        ASSERT_TRUE(Start());
        EXPECT_EQ(manager->GetDriverSpeakerMode(), c.driver);
        // The active settings are the stored ones; the kit runs what the driver allows.
        EXPECT_EQ(manager->GetActiveConfig().speakerMode, c.configured);
        FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_RAW;
        manager->GetFMODSystem()->getSpeakerMode(&mode);
        EXPECT_EQ(mode, c.running);
        Mix(1);
        EXPECT_EQ(ReadWavFile(wavPath).channels, c.channels);
        Remake();
    }
}

TEST_F(AudioManagerTest, ARateTheKitRefusesFallsBackToTheDeviceRate)
{
    // 7000 is refused by the kit and 0 names no rate, so both run at the device's 48000, while
    // 44100 and 96000 are used as they are.
    const std::pair<int, int> cases[] = {{7000, 48000}, {44100, 44100}, {0, 48000}, {96000, 96000}};
    for (const auto& [configured, running] : cases)
    {
        manager->ResetDefaults();
        manager->m_SampleRate = configured;
        ASSERT_TRUE(Start()) << configured;
        Mix(1);
        EXPECT_EQ(ReadWavFile(wavPath).sampleRate, running) << configured;
        EXPECT_EQ(GetAudioHostInformation().sampleRate.load(), static_cast<uint32_t>(running));
        // The active settings keep the configured number even after a fallback. With 7000 stored
        // they say 7000 while the kit runs at 48000, so code that needs the real rate must take it
        // from the host information.
        EXPECT_EQ(manager->GetActiveConfig().sampleRate, configured);
        Remake();
    }
    // Falling back to the device rate is a normal outcome and logs nothing.
    EXPECT_EQ(console.Text(), "");
}

TEST_F(AudioManagerTest, ABufferLengthOfZeroIsTheKitsDefault)
{
    manager->m_DSPBufferSize = 256;
    ASSERT_TRUE(Start());
    EXPECT_EQ(GetAudioHostInformation().dspBufferLength.load(), 256u);
    // The running length and the kit's default are kept apart. If the default were taken from the
    // running system, it would be 256 by now, and a later setting of 0 would ask for 256 again
    // instead of 1024.
    EXPECT_EQ(manager->GetDefaultDSPBufferLength(), 1024);
    // Back to the default on the running system: its current length is 256, the default stays.
    manager->m_DSPBufferSize = 0;
    manager->OnAfterLoad(0);
    ASSERT_NE(manager->GetFMODSystem(), nullptr);
    EXPECT_EQ(GetAudioHostInformation().dspBufferLength.load(), 1024u);
}

TEST_F(AudioManagerTest, WithoutDriversAudioRunsOnTheNoSoundOutput)
{
    Configure(nullptr, 0, wavPath.c_str());
    ASSERT_TRUE(Start());
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
    manager->GetFMODSystem()->getOutput(&output);
    EXPECT_EQ(output, FMOD_OUTPUTTYPE_NOSOUND);
    Mix(2);
    // Two blocks of 1024 frames: the clock must advance without a device too, since the mix still
    // runs.
    EXPECT_EQ(manager->GetDSPClock(), 2048u);
    EXPECT_EQ(console.Text(), "");
}

TEST_F(AudioManagerTest, AnOutputThatFailsToOpenFallsBackToTheNullOutput)
{
    // The path goes through a folder that this test does not create, so the WAV file cannot be
    // opened and the first attempt to start the output fails.
    const std::string unwritable = FolderPath("missing/mix.wav");
    const FMOD::StandIn::Driver driver = MakeTestDriver("Output");
    Configure(&driver, 1, unwritable.c_str());
    ASSERT_TRUE(Start());
    EXPECT_EQ(console.Count("FMOD failed to initialize the output device, attempting to initialize the null output."),
              1u);
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
    manager->GetFMODSystem()->getOutput(&output);
    EXPECT_EQ(output, FMOD_OUTPUTTYPE_NOSOUND);
    // Running on the null output counts as a successful start, so audio is not switched off.
    EXPECT_FALSE(manager->IsAudioDisabled());
}

TEST_F(AudioManagerTest, AnOutputThatCannotStartLeavesAudioOffForGood)
{
    // Two failures are needed: the first meets the configured output and the second the fallback
    // to the null output, after which nothing is left to try.
    FMOD::StandIn::FailCall(FMOD::StandIn::Call::Init, FMOD_ERR_OUTPUT_INIT, 2);
    EXPECT_FALSE(Start());
    EXPECT_TRUE(manager->IsAudioDisabled());
    EXPECT_TRUE(console.Contains("FMOD failed to initialize ... The output could not be started."));
    EXPECT_EQ(manager->GetLastErrorResult(), FMOD_ERR_OUTPUT_INIT);
    EXPECT_EQ(manager->GetLastErrorString(), "The output could not be started.");
    // Both injected failures are used up by now, so another attempt could succeed. The manager
    // must stay off because it remembers the failed start, and neither a direct init nor a load
    // may create a system.
    EXPECT_FALSE(manager->InitFMOD());
    manager->OnAfterLoad(0);
    EXPECT_EQ(manager->GetFMODSystem(), nullptr);
    // Starting at -1 shows that the count is written as 0 even when there is no list to return.
    int count = -1;
    EXPECT_EQ(manager->GetRegisteredEffects(&count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(AudioManagerTest, AFailedVersionQueryIsLoggedAtItsCallAndTheStartGoesOn)
{
    FMOD::StandIn::FailCall(FMOD::StandIn::Call::GetVersion, FMOD_ERR_INTERNAL);
    ASSERT_TRUE(Start());
    // "Runtime/Audio/AudioManager(<line>) : Error executing <call> (<text>)", the line a number.
    const std::string text = console.Text();
    const std::string head = "Runtime/Audio/AudioManager(";
    const std::string tail = ") : Error executing m_FMODSystem->getVersion(&version) (The audio kit failed inside.)";
    const size_t at = text.find(head);
    ASSERT_NE(at, std::string::npos) << text;
    // The line number moves whenever the manager's source is edited, so it is skipped as a run of
    // digits and the rest is compared from its end. The next check demands at least one digit
    // between the bracket and the tail.
    const size_t digits = text.find_first_not_of("0123456789", at + head.size());
    EXPECT_GT(digits, at + head.size());
    EXPECT_EQ(text.compare(digits, tail.size(), tail), 0) << text;
    // A number outside the kit's result list still needs a text, because it may be logged; a known
    // result must read the same as the kit's own string.
    EXPECT_STREQ(GetAudioKitResultText(static_cast<FMOD_RESULT>(200)), "Unknown error.");
    EXPECT_STREQ(GetAudioKitResultText(FMOD_ERR_FILE_NOTFOUND), FMOD_ErrorString(FMOD_ERR_FILE_NOTFOUND));
    console.Clear();
    LogFailedAudioKitCall("Runtime/Audio/AudioManager", 12, "x->y()", static_cast<FMOD_RESULT>(200));
    EXPECT_TRUE(console.Contains("Runtime/Audio/AudioManager(12) : Error executing x->y() (Unknown error.)"));
}

TEST_F(AudioManagerTest, EveryFailedStepAfterTheSystemExistsLeavesNoKitSystemAndAudioOff)
{
    using FMOD::StandIn::Call;
    struct Case
    {
        Call call;
        // This many calls succeed before the failure. CreateChannelGroup with 3 fails on the
        // fourth group, when three groups already exist and have to be cleaned up, and
        // GetDSPBufferSize with 1 lets the first query pass and fails the second.
        int skip;
        const char* message;
    };
    const Case cases[] = {
        {Call::SetStreamBufferSize, 0, "FMOD failed to initialize ... "},
        {Call::SetCallback, 0, "FMOD failed to setup system callbacks ... "},
        {Call::Set3DRolloffCallback, 0, "FMOD failed to setup channel callbacks ... "},
        {Call::SetOutput, 0, "FMOD failed to initialize nosound device ... "},
        {Call::GetDriverCaps, 0, "FMOD failed to get driver capabilities ... "},
        {Call::GetDSPBufferSize, 1, "FMOD failed to get number of DSP buffers"},
        {Call::SetDSPBufferSize, 0, "FMOD failed to set DSP Buffer size ... "},
        {Call::GetSoftwareFormat, 0, "FMOD failed to get driver capabilities ... "},
        {Call::SetSoftwareFormat, 0, "FMOD failed to get driver capabilities ... "},
        {Call::SetSoftwareChannels, 0, "FMOD failed to set software channel count ... "},
        {Call::GetMasterChannelGroup, 0, "FMOD failed to setup channel groups ... "},
        {Call::CreateChannelGroup, 0, "FMOD failed to setup channel groups ... "},
        {Call::CreateChannelGroup, 3, "FMOD failed to setup channel groups ... "},
        {Call::AddGroup, 0, "FMOD failed to setup channel groups ... "},
        {Call::AddGroup, 3, "FMOD failed to setup channel groups ... "},
    };
    const FMOD::StandIn::Driver driver = MakeTestDriver("Output");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Several calls share a message, for example GetDriverCaps, GetSoftwareFormat and
        // SetSoftwareFormat, so the call's number is needed to tell which case failed.
        SCOPED_TRACE(static_cast<int>(c.call));
        if (c.call == Call::SetOutput)
            Configure(nullptr, 0, wavPath.c_str()); // only the no-driver start sets the output
        // The same manager goes through the whole table and each case leaves audio off, so the
        // defaults are put back before the next start.
        manager->ResetDefaults();
        console.Clear();
        FMOD::StandIn::FailCall(c.call, FMOD_ERR_MEMORY, 1, c.skip);
        EXPECT_FALSE(Start());
        EXPECT_TRUE(console.Contains(std::string(c.message) + "Not enough memory.")) << console.Text();
        // Every pointer handed out earlier in the start must be null again. The system goes away
        // with the failure, so a group, unit or sound manager still reachable from here would
        // refer to something that no longer exists.
        EXPECT_EQ(manager->GetFMODSystem(), nullptr);
        EXPECT_TRUE(manager->IsAudioDisabled());
        EXPECT_EQ(manager->GetChannelGroup_FX_IgnoreVolume(), nullptr);
        EXPECT_EQ(manager->GetChannelGroup_FX_UseVolume(), nullptr);
        EXPECT_EQ(manager->GetChannelGroup_NoFX_IgnoreVolume(), nullptr);
        EXPECT_EQ(manager->GetChannelGroup_NoFX_UseVolume(), nullptr);
        EXPECT_EQ(manager->GetChannelGroup_FMODMaster(), nullptr);
        EXPECT_EQ(manager->GetMasterDSP(), nullptr);
        EXPECT_EQ(manager->GetSoundManager(), nullptr);
        // The next load and volume changes find nothing to use.
        manager->OnAfterLoad(0);
        manager->SetListenerVolume(0.5f);
        EXPECT_EQ(manager->GetFMODSystem(), nullptr);
        // A failure that was not used up would otherwise strike in a later case, at a call that
        // case expects to succeed.
        FMOD::StandIn::ClearFailures();
        if (c.call == Call::SetOutput)
            Configure(&driver, 1, wavPath.c_str());
    }
}

TEST_F(AudioManagerTest, AFailedSystemCreationIsTriedAgainByTheNextLoad)
{
    FMOD::StandIn::FailCall(FMOD::StandIn::Call::SystemCreate, FMOD_ERR_MEMORY);
    EXPECT_FALSE(Start());
    EXPECT_TRUE(console.Contains("FMOD failed to initialize ... Not enough memory."));
    // Failing to create the system does not switch audio off, unlike a failure in the steps after
    // it. That is why the second start below is allowed to try again and succeeds.
    EXPECT_FALSE(manager->IsAudioDisabled());
    EXPECT_TRUE(Start());
}

// Keeps the group releases and ignores the other observed calls. The last argument is the pointer
// registered with SetCallObserver, so the cast must match the vector type passed there.
void RecordReleasedGroup(FMOD::StandIn::Call call, const char* name, void* names)
{
    if (call == FMOD::StandIn::Call::ReleaseChannelGroup)
        static_cast<std::vector<std::string>*>(names)->push_back(name);
}

TEST_F(AudioManagerTest, ClosingReleasesTheGroupsInItsOrderAndKeepsTheSystem)
{
    ASSERT_TRUE(Start());
    FMOD::System* system = manager->GetFMODSystem();
    std::vector<std::string> released;
    FMOD::StandIn::SetCallObserver(&RecordReleasedGroup, &released);
    manager->CloseFMOD();
    // The vector lives only as long as the test body, so the observer is removed before any later
    // release could write to it.
    FMOD::StandIn::SetCallObserver(nullptr, nullptr);
    // The two outer groups go first and the UseVol groups they contained follow.
    EXPECT_EQ(released, (std::vector<std::string>{"FX_IgnoreVol", "NoFX_IgnoreVol", "FX_UseVol", "NoFX_UseVol"}));
    EXPECT_EQ(manager->GetFMODSystem(), system);
    EXPECT_EQ(manager->GetMasterDSP(), nullptr);
    EXPECT_EQ(manager->GetChannelGroup_FMODMaster(), nullptr);
    EXPECT_EQ(manager->GetSoundManager(), nullptr);
    // The system object survives the close but is no longer initialized, so mixing is refused
    // until a new init.
    EXPECT_EQ(FMOD::StandIn::MixBlocks(system, 1), FMOD_ERR_UNINITIALIZED);
    // Volumes have no groups to reach.
    manager->SetListenerVolume(0.5f);
    // The value is kept although no group can take it.
    EXPECT_EQ(manager->GetListenerVolume(), 0.5f);
}

TEST_F(AudioManagerTest, OnlyACoreSettingRestartsTheKit)
{
    ASSERT_TRUE(Start());
    Mix(3);
    EXPECT_TRUE(manager->GetActiveConfig().virtualizeEffects);
    manager->m_VirtualizeEffects = false;
    manager->OnAfterLoad(0);
    EXPECT_FALSE(manager->GetActiveConfig().virtualizeEffects);
    // The clock tells whether the kit was restarted: 3072 frames are still counted, so the changed
    // setting reached the active settings without a new init.
    EXPECT_EQ(manager->GetDSPClock(), 3u * 1024u); // the same start goes on

    manager->m_SampleRate = 44100;
    manager->OnAfterLoad(0);
    EXPECT_EQ(manager->GetDSPClock(), 0u); // a new start
    EXPECT_EQ(manager->GetActiveConfig().sampleRate, 44100);
    Mix(1);
    EXPECT_EQ(ReadWavFile(wavPath).sampleRate, 44100);
}

TEST_F(AudioManagerTest, ADisabledManagerStartsNothing)
{
    manager->m_DisableAudio = true;
    EXPECT_FALSE(Start());
    EXPECT_FALSE(manager->InitFMOD());
    EXPECT_EQ(manager->GetDSPClock(), 0u);
    manager->SetListenerVolume(0.25f);
    // With audio disabled in the settings the new volume is not even stored, so it stays at 1.
    // After a mere close, by contrast, the manager does remember it.
    EXPECT_EQ(manager->GetListenerVolume(), 1.0f);
}

TEST_F(AudioManagerTest, TheMasterClockUnitCopiesOnlyTheChannelsBothSidesHave)
{
    ASSERT_TRUE(Start());
    void* userData = nullptr;
    ASSERT_EQ(manager->GetMasterDSP()->getUserData(&userData), FMOD_OK);
    auto* state = static_cast<AudioEffectState*>(userData);
    // Taking the callback from the unit's own definition lets the test call it with channel counts
    // of its choice, without going through a mix.
    const AudioEffectProcessCallback process = state->adapter->GetDefinition().process;
    ASSERT_NE(process, nullptr);
    struct Case
    {
        int in;
        int out;
        std::vector<float> expected; // two frames
    };
    // The input counts up from 1. With 4 channels into 2 the frames are 1 2 3 4 and 5 6 7 8, and
    // the first two of each stay: 1 2 5 6. With 1 into 2 the channel without a source becomes 0,
    // which gives 1 0 2 0.
    const Case cases[] = {
        {4, 2, {1, 2, 5, 6}},
        {1, 2, {1, 0, 2, 0}},
        {2, 2, {1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        std::vector<float> in(static_cast<size_t>(2 * c.in));
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<float>(i + 1);
        // No case expects -9, so an output sample that was skipped rather than set to 0 would be
        // seen.
        std::vector<float> out(static_cast<size_t>(2 * c.out), -9.0f);
        const uint64_t before = GetAudioHostInformation().dspClock.load();
        EXPECT_EQ(process(state, in.data(), out.data(), 2, c.in, c.out), 0);
        EXPECT_EQ(out, c.expected) << c.in << " into " << c.out;
        // The clock counts frames, not samples, so it grows by 2 whatever the channel counts are.
        EXPECT_EQ(GetAudioHostInformation().dspClock.load(), before + 2);
    }
}
} // namespace

namespace
{
// The recording hook is a free function with no test object to write to, so the notices go to a
// static list. It keeps its content until someone clears it, which the test does before each part
// that counts from zero.
std::vector<bool>& DeviceNotices()
{
    static std::vector<bool> notices;
    return notices;
}
void RecordDeviceNotice(bool deviceWasChanged)
{
    DeviceNotices().push_back(deviceWasChanged);
}
} // namespace

TEST_F(AudioManagerTest, OutputDriversAreChosenByIdentifierAndAChangedDeviceListChoosesAgain)
{
    FMOD::StandIn::Driver drivers[] = {MakeTestDriver("First", FMOD_SPEAKERMODE_STEREO, 48000, 1),
                                       MakeTestDriver("Second", FMOD_SPEAKERMODE_STEREO, 48000, 2),
                                       MakeTestDriver("Broken", FMOD_SPEAKERMODE_STEREO, 48000, 3)};
    drivers[2].failsToStart = true;
    Configure(drivers, 3, wavPath.c_str());
    ASSERT_TRUE(Start());
    FMOD::System* system = manager->GetFMODSystem();
    EXPECT_EQ(manager->GetNumOutputDrivers(), 3);
    AudioScriptHooks recording;
    recording.invokeConfigurationChanged = &RecordDeviceNotice;
    // The hooks are global, so they are replaced for this scope only and the earlier ones return
    // when it ends.
    ScopedGlobal<AudioScriptHooks> hooks(&SetAudioScriptHooks, recording, GetAudioScriptHooks());
    DeviceNotices().clear();
    auto running = [&]
    {
        int driver = -1;
        system->getDriver(&driver);
        return driver;
    };

    const FMOD_GUID unknown = {{9u, 9u, 9u, 9u}};
    const FMOD_GUID none = {};
    // The order of the cases matters, because each one starts from the driver the previous one
    // left running. The notices are not cleared in between, so a count that stays at 1 means that
    // the case added none.
    const struct
    {
        const FMOD_GUID* guid;
        bool chosen;
        int driver;
        size_t notices; // after the next update
    } kCases[] = {
        {&drivers[1].guid, true, 1, 1},  // another device: one notice that the device changed
        {&drivers[1].guid, true, 1, 1},  // the running one: nothing to tell
        {&unknown, false, 1, 1},         // not in the list
        {&drivers[2].guid, false, 1, 1}, // cannot start: the previous one stays
        {&none, true, 0, 1},             // no identifier: the default device
    };
    for (const auto& c : kCases)
    {
        EXPECT_EQ(manager->SelectOutputDriver(c.guid), c.chosen);
        EXPECT_EQ(running(), c.driver);
        manager->Update();
        EXPECT_EQ(DeviceNotices().size(), c.notices);
    }
    EXPECT_EQ(DeviceNotices(), std::vector<bool>{true});

    // The list changes: the current device is found again and scripts hear of it.
    ASSERT_TRUE(manager->SelectOutputDriver(&drivers[1].guid));
    // The last case left driver 0 running, so the selection above is a real change with a notice
    // of its own. It is delivered and dropped here, so that what is counted next comes from the
    // list change alone.
    manager->Update();
    DeviceNotices().clear();
    EXPECT_EQ(AudioManager::SystemCallback(system, FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr, nullptr),
              FMOD_OK);
    manager->Update();
    EXPECT_EQ(running(), 1);
    EXPECT_EQ(DeviceNotices(), std::vector<bool>{true});

    // The current device moved to a place where it cannot start: a warning and a reset, whose
    // notice says the device did not change.
    DeviceNotices().clear();
    // Identifier 2 now belongs to the driver that cannot start, and the running driver is listed
    // under 7. Looking up the current device by its identifier therefore leads to index 2, and
    // starting there fails.
    drivers[1].guid.data[0] = 7;
    drivers[2].guid.data[0] = 2;
    console.Clear();
    EXPECT_EQ(AudioManager::SystemCallback(system, FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr, nullptr),
              FMOD_OK);
    EXPECT_TRUE(console.Contains("Default audio device was changed, but the audio system failed to initialize it (No "
                                 "errors.). Attempting to reset sound system."));
    // The warning and the return to driver 1 are checked before Update, so the callback itself has
    // to do both. Only the notice is read after it.
    EXPECT_EQ(running(), 1);
    manager->Update();
    EXPECT_EQ(DeviceNotices(), std::vector<bool>{false});

    // Sound creation is refused only when the kit hands over a sound already.
    int sound = 0;
    EXPECT_EQ(AudioManager::SystemCallback(system, FMOD_SYSTEM_CALLBACKTYPE_SOUNDCREATING, nullptr, nullptr), FMOD_OK);
    // The address of an int is enough, since the refusal depends on the pointer being set.
    EXPECT_EQ(AudioManager::SystemCallback(system, FMOD_SYSTEM_CALLBACKTYPE_SOUNDCREATING, nullptr, &sound),
              FMOD_ERR_INVALID_PARAM);
}
