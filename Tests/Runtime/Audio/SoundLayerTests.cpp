// The sound manager, sound handles and sound channels on the kit stand-in.
#include "SoundTestSupport.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <thread>

namespace
{
// Sounds are decoded whole into memory and play once. Tests add `FMOD_3D` or `FMOD_NONBLOCKING`
// where they need positions or a load that is still open.
constexpr FMOD_MODE kSampleMode = FMOD_LOOP_OFF | FMOD_2D | FMOD_SOFTWARE | FMOD_CREATESAMPLE;

// Requests the same file five times with different flags and modes to see which requests share an
// instance, then follows one released instance from the disposed list to its destruction.
TEST_F(SoundLayerTest, LoadedSoundsAnswerTheirFormatAndShareOnlyWhenAllowed)
{
    const std::string name = MakeFile(TestAudioKind::Wav16, "tone.wav", 22050, 1, 44100);
    // The manager first asks for a sound bank; the kit refuses and the plain WAV opens on retry.
    SoundHandle first = sounds->GetHandle(Resource(name), -1, kSampleMode, 0, nullptr, false);
    ASSERT_TRUE(first.IsValid());
    EXPECT_EQ(first->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(first->GetLengthPCM(), 22050u);
    EXPECT_EQ(first->GetFrequency(), 44100.0f);
    EXPECT_EQ(first->GetNumChannels(), 1);
    // 22050 samples at 44100 Hz are half a second.
    EXPECT_FLOAT_EQ(first->GetLengthMS(), 500.0f);
    SoundHandle unshared = sounds->GetHandle(Resource(name), -1, kSampleMode, 0, nullptr, false);
    EXPECT_NE(unshared.GetInstance(), first.GetInstance());

    SoundHandle shared = sounds->GetHandle(Resource(name), -1, kSampleMode, SoundHandle::kShareable, nullptr, false);
    SoundHandle again = sounds->GetHandle(Resource(name), -1, kSampleMode, SoundHandle::kShareable, nullptr, false);
    // The same resource, mode and shareable flag give back the instance that is already loaded.
    EXPECT_EQ(again.GetInstance(), shared.GetInstance());
    // The mode takes part in the match, so adding `FMOD_3D` is enough to get a separate instance.
    SoundHandle otherMode =
        sounds->GetHandle(Resource(name), -1, kSampleMode | FMOD_3D, SoundHandle::kShareable, nullptr, false);
    EXPECT_NE(otherMode.GetInstance(), shared.GetInstance());
    // Five requests leave four instances: `first`, `unshared`, the one behind `shared` and
    // `again`, and `otherMode`.
    EXPECT_EQ(sounds->m_LoadedSounds.Size(), 4);

    // The last handle gone, the sound is disposed and destroyed by the next update.
    unshared.Release();
    EXPECT_EQ(sounds->m_DisposedSounds.Size(), 1);
    Frames(1);
    EXPECT_EQ(sounds->m_DisposedSounds.Size(), 0);
    EXPECT_EQ(sounds->m_LoadedSounds.Size(), 3);

    SoundHandle empty;
    // The arrow on an empty handle yields null, so members must not be reached through it.
    // `CreateChannel` belongs to the handle itself and answers with a dead channel instead.
    EXPECT_EQ(empty.operator->(), nullptr);
    EXPECT_FALSE(empty.CreateChannel(true).IsAlive());
}

TEST_F(SoundLayerTest, ResourcesThatCannotOpenGiveEmptyHandles)
{
    const std::string name = MakeFile(TestAudioKind::Wav16, "short.wav", 4800, 1, 48000);
    // The file holds 4800 samples of 16 bits, 9600 bytes plus its header, so a window of 1 MiB
    // runs past its end. The last case asks for 8 GiB, which a 32-bit size cannot express.
    const struct
    {
        const char* what;
        StreamedResource resource;
    } cases[] = {{"missing", Resource("missing.wav")},
                 {"outside the Data folder", Resource("/etc/passwd")},
                 {"window past the end", Resource(name, 0, 1u << 20)},
                 {"size beyond 32 bits", Resource(name, 0, 1ull << 33)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Clearing the log each time makes sure the error found below comes from this case and not
        // from the one before.
        console.Clear();
        SoundHandle handle = sounds->GetHandle(c.resource, -1, kSampleMode, 0, nullptr, false);
        EXPECT_FALSE(handle.IsValid());
        EXPECT_TRUE(console.Contains("Error: Cannot create FMOD::Sound instance for resource")) << console.Text();
    }
}

// A channel asked for while its sound is still opening has no kit channel yet. Its setters write
// into a parameter buffer, its getters answer from the pending state, and a later frame creates
// the kit channel and passes the buffer on. The test checks both sides of that hand-over.
TEST_F(SoundLayerTest, ChannelsRequestedWhileLoadingStartWithTheirBufferedParameters)
{
    const std::string name = MakeFile(TestAudioKind::Ogg, "voice.ogg", 24000, 1, 48000);
    SoundHandle handle =
        sounds->GetHandle(Resource(name), -1, kSampleMode | FMOD_3D | FMOD_NONBLOCKING, 0, nullptr, false);
    ASSERT_TRUE(handle.IsValid());
    EXPECT_EQ(handle->GetLoadState(), SoundHandle::kLoadStateOpening);
    EXPECT_EQ(handle->GetLengthPCM(), 0u);
    SoundChannel channel = handle.CreateChannel(true);
    ASSERT_TRUE(channel.IsAlive());
    EXPECT_TRUE(channel->IsPending());
    // Out-of-range values are accepted with `FMOD_OK` here and stored as given; clamping happens
    // only when they reach the kit.
    EXPECT_EQ(channel->set3DPanLevel(2.5f), FMOD_OK);
    EXPECT_EQ(channel->set3DMinMaxDistance(-1.0f, 0.5f), FMOD_OK);
    EXPECT_EQ(channel->set3DSpread(400.0f), FMOD_OK);
    EXPECT_EQ(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, 0, 123456), FMOD_OK);
    // Each variable starts at a value other than the expected one, so a getter that wrote nothing
    // would fail the checks.
    bool playing = true, isVirtual = false;
    unsigned int position = 7;
    EXPECT_EQ(channel->isPlaying(&playing), FMOD_OK);
    EXPECT_EQ(channel->isVirtual(&isVirtual), FMOD_OK);
    EXPECT_EQ(channel->GetPositionMS(&position), FMOD_OK);
    EXPECT_FALSE(playing);
    EXPECT_TRUE(isVirtual);
    EXPECT_EQ(position, 0u);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Loading finishes on another thread, but the kit channel appears during a frame, so the loop
    // has to keep running frames until the deadline.
    while (channel->GetFMODChannel() == nullptr && std::chrono::steady_clock::now() < deadline)
    {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    FMOD::Channel* kit = channel->GetFMODChannel();
    ASSERT_NE(kit, nullptr);
    EXPECT_FALSE(channel->IsPending());
    EXPECT_EQ(handle->GetLoadState(), SoundHandle::kLoadStateLoaded);
    // The kit got clamped values; the buffer keeps what was stored.
    float level = 0, minimum = 0, maximum = 0, spread = 0;
    ASSERT_EQ(kit->get3DPanLevel(&level), FMOD_OK);
    ASSERT_EQ(kit->get3DMinMaxDistance(&minimum, &maximum), FMOD_OK);
    ASSERT_EQ(kit->get3DSpread(&spread), FMOD_OK);
    // Clamped on the way to the kit: pan level 2.5 becomes 1, minimum distance -1 becomes 0,
    // spread 400 becomes 360. The maximum of 0.5 is in range and passes unchanged.
    EXPECT_EQ(level, 1.0f);
    EXPECT_EQ(minimum, 0.0f);
    EXPECT_EQ(maximum, 0.5f);
    EXPECT_EQ(spread, 360.0f);
    EXPECT_EQ(channel->GetParameters().panLevel, 2.5f);
    EXPECT_EQ(channel->GetParameters().minDistance, -1.0f);
    unsigned int high = 1, low = 0;
    // A 64-bit clock value travels as a high and a low word, here 0 and 123456. The kit and the
    // buffer must agree on it.
    ASSERT_EQ(kit->getDelay(FMOD_DELAYTYPE_DSPCLOCK_END, &high, &low), FMOD_OK);
    EXPECT_EQ(low, 123456u);
    ASSERT_EQ(channel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_END, &high, &low), FMOD_OK);
    EXPECT_EQ(low, 123456u);
    bool paused = false;
    ASSERT_EQ(kit->getPaused(&paused), FMOD_OK);
    // The paused request made at creation has survived the wait, so the sound does not start by
    // itself once loaded.
    EXPECT_TRUE(paused);
}

// This sound is loaded before the channel is made, so the channel has its kit channel at once and
// setters reach the kit directly. The later part checks volume and pitch against the samples
// really mixed.
TEST_F(SoundLayerTest, BoundChannelsClampWhatTheyPassOnAndScaleTheVolume)
{
    const std::string name = MakeFile(TestAudioKind::Wav16, "one.wav", 4800, 1, 48000);
    SoundHandle handle = sounds->GetHandle(Resource(name), -1, kSampleMode | FMOD_3D, 0, nullptr, false);
    SoundChannel channel = handle.CreateChannel(true);
    ASSERT_TRUE(channel.IsAlive());
    FMOD::Channel* kit = channel->GetFMODChannel();
    ASSERT_NE(kit, nullptr);
    ASSERT_EQ(channel->set3DPanLevel(2.5f), FMOD_OK);
    ASSERT_EQ(channel->set3DMinMaxDistance(2.0f, 1.0f), FMOD_OK);
    float level = 0, minimum = 0, maximum = 0;
    kit->get3DPanLevel(&level);
    kit->get3DMinMaxDistance(&minimum, &maximum);
    EXPECT_EQ(level, 1.0f);
    EXPECT_EQ(minimum, 2.0f);
    EXPECT_EQ(maximum, 2.0f); // a maximum below the minimum is raised to it
    // No 3D parameter is left waiting, because the kit accepted both calls.
    EXPECT_EQ(channel->GetParameters().dirty3D, 0);

    // The fields are plain data: nothing reaches the kit until `UpdateVolume` runs. With the scale
    // in use the result is 0.5 * 0.6 = 0.3.
    channel->m_Volume = 0.5f;
    channel->m_VolumeScale = 0.6f;
    channel->m_UseVolumeScale = true;
    channel->UpdateVolume();
    float volume = 0;
    kit->getVolume(&volume);
    EXPECT_FLOAT_EQ(volume, 0.3f);
    channel->m_Pitch = 0.5f;
    channel->UpdatePitch();
    float frequency = 0;
    kit->getFrequency(&frequency);
    // The pitch multiplies the sound's own rate: 48000 * 0.5 = 24000.
    EXPECT_EQ(frequency, 24000.0f);
    channel->m_Paused = false;
    channel->UpdatePauseState();
    // At pan level 0 the sound plays as 2D, so distance and position cannot alter the samples
    // compared below.
    ASSERT_EQ(channel->set3DPanLevel(0.0f), FMOD_OK);
    Mix(1);
    const auto output = Output();
    const LibraryDecode reference = DecodeWithLibrary(TestAudioKind::Wav16, FolderPath("one.wav"), 0);
    // Half pitch: the first frame is exact, the second halfway.
    EXPECT_FLOAT_EQ(output[0][0], reference.samples[0] * 0.3f);
    // At half speed output frame 2 falls on source frame 1 (2 * 0.5), so it can be compared
    // without interpolation.
    EXPECT_FLOAT_EQ(output[0][2], reference.samples[1] * 0.3f);
}

// A seek the kit refuses as not ready is kept in the parameter buffer, and the channel joins the
// pending-position list that each frame walks. Once the kit accepts the position, both the dirty
// bit and the list entry are gone.
TEST_F(SoundLayerTest, APositionRefusedAsNotReadyLandsInTheFirstFrameThatAcceptsIt)
{
    const std::string name = MakeFile(TestAudioKind::Wav16, "pos.wav", 48000, 1, 48000);
    SoundHandle handle = sounds->GetHandle(Resource(name), -1, kSampleMode, 0, nullptr, false);
    SoundChannel channel = handle.CreateChannel(true);
    FMOD::StandIn::FailCall(FMOD::StandIn::Call::ChannelSetPosition, FMOD_ERR_NOTREADY, 3);
    console.Clear();
    // The caller sees success despite the refusal, since the position is stored and will be tried
    // again.
    EXPECT_EQ(channel->SetPositionPCM(12000), FMOD_OK);
    unsigned int position = 0;
    for (int frame = 0; frame < 2; ++frame)
    {
        Frames(1);
        channel->GetFMODChannel()->getPosition(&position, FMOD_TIMEUNIT_PCM);
        EXPECT_EQ(position, 0u) << frame;
        EXPECT_FALSE(sounds->m_PendingPositionChannels.Empty()) << frame;
    }
    Frames(1); // the last refusal
    Frames(1);
    channel->GetFMODChannel()->getPosition(&position, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(position, 12000u);
    EXPECT_EQ(channel->GetParameters().dirtyOther & SoundChannelInstance::ParameterBuffer::kPositionPCM, 0);
    // Landed: the frame walk no longer visits it.
    EXPECT_TRUE(sounds->m_PendingPositionChannels.Empty());
    // Not-ready refusals are expected during retries and must not be logged as errors.
    EXPECT_FALSE(console.Contains("Error executing")) << console.Text();
}

TEST_F(SoundLayerTest, AStartDelayPutsTheFirstSampleAtThatTickOfTheOutput)
{
    const std::string name = MakeFile(TestAudioKind::Wav16, "late.wav", 4800, 1, 48000);
    AudioClip* clip = MakeClip(name, 1, 48000, 0.1f);
    // One block is mixed first so that the clock has moved and the delay is tested against a
    // running output.
    Mix(1);
    // The offset of 777 is added to the current clock because the start is an absolute tick, not a
    // delay from now.
    const uint64_t tick = manager->GetDSPClock() + 777;
    SoundChannel channel = clip->CreateChannel(false, tick);
    ASSERT_TRUE(channel.IsAlive());
    Mix(3);
    const auto output = Output();
    const LibraryDecode reference = DecodeWithLibrary(TestAudioKind::Wav16, FolderPath("late.wav"), 0);
    // The output is recorded from the first block, so a clock tick is also the frame index in the
    // file: silence up to `tick - 1`, then the first sample.
    EXPECT_EQ(output[0][tick - 1], 0.0f);
    EXPECT_EQ(output[0][tick], reference.samples[0]);
    EXPECT_EQ(output[0][tick + 1], reference.samples[1]);
}

TEST_F(SoundLayerTest, TheEndCallbackAndStopDestroyTheChannel)
{
    const std::string name = MakeFile(TestAudioKind::Wav16, "end.wav", 100, 1, 48000);
    SoundHandle handle = sounds->GetHandle(Resource(name), -1, kSampleMode, 0, nullptr, false);
    SoundChannel ending = handle.CreateChannel(false);
    // A copy refers to the same channel instance; when the instance is destroyed both handles must
    // turn dead, not only the one that was used.
    SoundChannel ending2 = ending;
    ending->m_Paused = false;
    ending->UpdatePauseState();
    SoundChannel stopped = handle.CreateChannel(true);
    // Two, not three: `ending` and `ending2` are one channel.
    EXPECT_EQ(sounds->m_AllChannels.Size(), 2);
    Mix(1);
    EXPECT_TRUE(ending.IsAlive()); // the kit reports the end inside its update
    Frames(1);
    EXPECT_FALSE(ending.IsAlive());
    EXPECT_FALSE(ending2.IsAlive());
    // Stopping a bound channel destroys it within the call, with no update needed.
    stopped->Stop();
    EXPECT_FALSE(stopped.IsAlive());
    EXPECT_EQ(sounds->m_AllChannels.Size(), 0);
}

TEST_F(SoundLayerTest, ChannelsStoppedWhileLoadingNeverStartAndTheirSoundIsDisposed)
{
    const std::string name = MakeFile(TestAudioKind::Ogg, "never.ogg", 24000, 2, 48000);
    SoundHandle handle = sounds->GetHandle(Resource(name), -1, kSampleMode | FMOD_NONBLOCKING, 0, nullptr, false);
    SoundChannel channel = handle.CreateChannel(true);
    channel->Stop();
    // Reading the flag through the handle works because a pending channel is only marked by
    // `Stop`; its instance stays until the load is resolved.
    EXPECT_TRUE(channel->m_StoppedWhilePending);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The wait ends when the handle itself goes invalid: the instance is destroyed although
    // `handle` was never released.
    while (handle.IsValid() && std::chrono::steady_clock::now() < deadline)
    {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Loaded: the stopped channel was never started and the instance was disposed and destroyed.
    EXPECT_FALSE(handle.IsValid());
    EXPECT_FALSE(channel.IsAlive());
    EXPECT_EQ(sounds->m_DisposedSounds.Size(), 0);
    EXPECT_EQ(sounds->m_LoadedSounds.Size(), 0);
}

// Releasing the last handle cannot destroy a sound that is still opening. It stays on the loading
// list, and is disposed and destroyed by the frames that follow once the load completes.
TEST_F(SoundLayerTest, ASoundWhoseLastHandleWentWhileLoadingIsDisposedOnceLoaded)
{
    const std::string name = MakeFile(TestAudioKind::Ogg, "orphan.ogg", 24000, 2, 48000);
    SoundHandle handle = sounds->GetHandle(Resource(name), -1, kSampleMode | FMOD_NONBLOCKING, 0, nullptr, false);
    handle.Release();
    EXPECT_EQ(sounds->m_LoadingSounds.Size(), 1); // still opening: kept
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!sounds->m_LoadingSounds.Empty() && std::chrono::steady_clock::now() < deadline)
    {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One more frame lets the manager destroy a sound that left the loading list in the last pass
    // of the loop.
    Frames(1);
    EXPECT_EQ(sounds->m_LoadedSounds.Size(), 0);
    EXPECT_EQ(sounds->m_DisposedSounds.Size(), 0);
}

// Covers the answers the kit can give to a play request: not ready means wait and try again each
// frame up to a limit, while other errors end the request immediately with a message in the log.
TEST_F(SoundLayerTest, AChannelDeferredAsNotReadyIsRetriedThenStopped)
{
    const std::string name = MakeFile(TestAudioKind::Wav16, "busy.wav", 4800, 1, 48000);
    SoundHandle handle = sounds->GetHandle(Resource(name), -1, kSampleMode, 0, nullptr, false);
    // Deferred twice, then the kit has a voice: it starts in the third frame.
    FMOD::StandIn::FailCall(FMOD::StandIn::Call::PlaySound, FMOD_ERR_NOTREADY, 3);
    console.Clear();
    SoundChannel late = handle.CreateChannel(true);
    ASSERT_TRUE(late.IsAlive());
    EXPECT_TRUE(late->IsPending());
    EXPECT_TRUE(console.Contains("Streaming system overload -- deferring playback. FMOD Error:")) << console.Text();
    // The request above used the first of the three refusals and these two frames use the others,
    // so the next frame's attempt succeeds.
    Frames(2);
    EXPECT_TRUE(late->IsPending());
    Frames(1);
    ASSERT_TRUE(late.IsAlive());
    EXPECT_FALSE(late->IsPending());
    EXPECT_NE(late->GetFMODChannel(), nullptr);

    // Deferred for ever: stopped after the bounded number of frames.
    FMOD::StandIn::FailCall(FMOD::StandIn::Call::PlaySound, FMOD_ERR_NOTREADY, 1000);
    SoundChannel never = handle.CreateChannel(true);
    ASSERT_TRUE(never.IsAlive());
    // One frame short of the limit the request must still be waiting; the two frames after it
    // carry it over the limit.
    Frames(SoundManager::kPendingRetryFrames - 1);
    EXPECT_TRUE(never.IsAlive());
    Frames(2);
    EXPECT_FALSE(never.IsAlive());
    // Drops the refusals left of the 1000, which would otherwise hit the play requests below.
    FMOD::StandIn::ClearFailures();

    // Any other refusal drops the request at once.
    FMOD::StandIn::FailCall(FMOD::StandIn::Call::PlaySound, FMOD_ERR_CHANNEL_ALLOC, 1);
    console.Clear();
    EXPECT_FALSE(handle.CreateChannel(true).IsAlive());
    EXPECT_TRUE(console.Contains("Ran out of virtual channels. Sound will not be played.")) << console.Text();
    FMOD::StandIn::FailCall(FMOD::StandIn::Call::PlaySound, FMOD_ERR_INTERNAL, 1);
    EXPECT_FALSE(handle.CreateChannel(true).IsAlive());
    EXPECT_TRUE(console.Contains("Sound could not be played. FMOD Error:")) << console.Text();
}

// Kit file callbacks of a download that never delivers.
FMOD_RESULT NeverOpen(const char*, unsigned int*, void**, void**)
{
    // Answering not ready instead of an error keeps the sound opening, where an error would end
    // the load.
    return FMOD_ERR_NOTREADY;
}
FMOD_RESULT NeverClose(void*, void*)
{
    return FMOD_OK;
}
FMOD_RESULT NeverRead(void*, void*, unsigned int, unsigned int* read, void*)
{
    *read = 0;
    // The byte count is set to zero as well, so the kit finds no stale number beside the refusal.
    return FMOD_ERR_NOTREADY;
}
FMOD_RESULT NeverSeek(void*, unsigned int, void*)
{
    return FMOD_ERR_NOTREADY;
}

int g_WaitClockReads = 0;
// Time depends only on how often it is asked: the first read gives 0, the second 0.25, the fifth
// 1.0. The timeout can therefore be tested without really waiting.
double QuarterSecondPerRead()
{
    return 0.25 * g_WaitClockReads++;
}

// The file callbacks never become ready, so the sound cannot finish opening by itself. Unloading
// its clip has to wait for a limited time, log that it gave up, and still leave the handle
// invalid.
TEST_F(SoundLayerTest, UnloadingAClipWhoseSoundNeverOpensGivesUpWithinTheLimit)
{
    AudioClip* clip = MakeClip("stalled.ogg", 2, 48000, 1.0f);
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof info;
    info.useropen = &NeverOpen;
    info.userclose = &NeverClose;
    info.userread = &NeverRead;
    info.userseek = &NeverSeek;
    SoundHandle::Instance* instance = nullptr;
    // The instance is created and then integrated in two separate steps so that the callbacks in
    // `info` can be passed to the kit. The handle exists only after the second step.
    ASSERT_EQ(sounds->CreateFMODSound(&instance, "stalled.ogg", kSampleMode | FMOD_NONBLOCKING, clip, 0, 0, &info),
              FMOD_OK);
    SoundHandle handle =
        sounds->IntegrateFMODSound(instance, clip->GetResource(), 0, -1, SoundHandle::kLoadStateOpening);
    console.Clear();
    // A clock that moves a quarter second each time it is read: the wait is over in a few polls.
    g_WaitClockReads = 0;
    sounds->SetWaitClock(&QuarterSecondPerRead);
    sounds->UnloadClip(clip);
    // The counter is one ahead of the last value returned: after 9 reads the clock last said 8 *
    // 0.25 = 2.0. As the first read gave 0, this is also the time waited.
    const double gaveUpAt = (g_WaitClockReads - 1) * 0.25; // since the wait began
    EXPECT_GE(gaveUpAt, SoundManager::kDisposeTimeoutSeconds) << "not before the limit";
    // Half a second of slack is two clock steps, enough for the look that notices the limit has
    // passed.
    EXPECT_LT(gaveUpAt, SoundManager::kDisposeTimeoutSeconds + 0.5) << "at the first look past it";
    EXPECT_TRUE(console.Contains("Gave up waiting for the disposed sound stalled.ogg to finish opening."))
        << console.Text();
    EXPECT_FALSE(handle.IsValid());
}

TEST_F(SoundLayerTest, UserDataRecordsNameTheirOwnerClass)
{
    const std::string name = MakeFile(TestAudioKind::Wav16, "tag.wav", 480, 1, 48000);
    SoundHandle handle = sounds->GetHandle(Resource(name), -1, kSampleMode, 0, nullptr, false);
    void* userData = nullptr;
    ASSERT_EQ(handle->GetFMODSound()->getUserData(&userData), FMOD_OK);
    // The record carries a tag for its owner's class. Asking for the right class returns the
    // instance; asking for another returns null instead of a pointer cast to the wrong type.
    EXPECT_EQ(SoundUserDataGeneric::OwnerOf<SoundHandle::Instance>(userData), handle.GetInstance());
    EXPECT_EQ(SoundUserDataGeneric::OwnerOf<SoundChannelInstance>(userData), nullptr);
    const char* text = static_cast<SoundUserDataGeneric*>(userData)->text;
    // The text follows Clang's form of `__PRETTY_FUNCTION__`. Renaming the class or changing the
    // function's signature changes it, and this expectation with it.
    EXPECT_STREQ(text, "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]");
    EXPECT_NE(SoundUserDataGeneric::GetTag<SoundHandle::Instance>(),
              SoundUserDataGeneric::GetTag<SoundChannelInstance>());
}

// The log writes to stdout; the death test reads the child's stderr.
int LogToStandardError(int, const char* format, va_list args)
{
    std::vfprintf(stderr, format, args);
    return 0;
}

// The statement runs in a child process, so the halt and the replaced log hook do not reach the
// other tests. The manager is built on the child's main thread and updated from a second one. The
// parentheses in the expected message are escaped because it is matched as a regular expression.
TEST(SoundLayerDeathTest, UpdateOffTheMainThreadHalts)
{
    EXPECT_DEATH(
        {
            ScopedConsoleHook hook(&LogToStandardError);
            SoundManager sounds;
            std::thread other([&] { sounds.Update(); });
            other.join();
        },
        "Function void SoundManager::Update\\(\\) may only be called from main thread!");
}
} // namespace
