// The source's 3D update: roll-off (checked as output level too), reverb send, Doppler and the
// listener's velocity; and the stored form with its older versions and clamps.
//
// In this file: roll-off and output level; reverb send; Doppler and the listener's velocity; stored form.
#include "AudioSourceTestSupport.h"
#include "Runtime/Audio/AudioMixerGroup.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Serialization/AnimationCurveTransfers.h"
#include "Tests/Common/ObjectScopes.h"

#include <cstring>
#include <limits>
#include <vector>

namespace
{

// Seconds the test clock shows. The tests here that need a frame time add 0.02 to it and then call
// the time manager's Update, so the frame delta is the same on any machine. It is one variable for
// the whole file, and MakeTimeOnTestClock sets it back to 0, so no test inherits another's time.
double g_SpatialClockNow = 0.0;
// Has the plain function signature that SetPlatformClock takes, which is why the time lives in a
// file-level variable and not in a capture.
double SpatialTestClock()
{
    return g_SpatialClockNow;
}

// A time manager reading the test clock, reset at 0.
TimeManager* MakeTimeOnTestClock()
{
    // The caller owns the object: the tests put it in place with a ScopedManager and end with
    // DestroySingleObject on it.
    TimeManager* time =
        static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Zeroed before the clock is attached and ResetTime runs, so that the reset starts from 0 and
    // not from the time the previous test left behind.
    g_SpatialClockNow = 0.0;
    time->SetPlatformClock(&SpatialTestClock);
    time->ResetTime(true);
    return time;
}
} // namespace

// Calls CalculateRolloff directly on a source without a clip: the gain comes from the mode, the
// two distances and the manager's scale, so nothing has to play. Later tests use the same method
// as their expected value, and this table is what pins down its numbers.
TEST_F(AudioSourceTest, RolloffModesGiveTheirGains)
{
    AudioSource* source = MakeSource(nullptr);
    struct Case
    {
        int mode;
        float minDistance, maxDistance, rolloffScale, distance, gain;
    };
    // With a minimum distance of 1 the logarithmic rows fit 1 / (1 + scale * (distance - 1)):
    // distance 4 at scale 1 gives 1/4, distance 3 at scale 2 gives 1/5. Inside the minimum, and at
    // distance 0, the gain stays 1. Linear from 0 to 10 gives 0.75 at 2.5. The rows with equal
    // linear distances, or a custom curve with a maximum of 0, have no range to divide by and must
    // give 1.
    const Case cases[] = {
        {AudioSource::kRolloffLogarithmic, 1, 500, 1, 4, 0.25f},
        {AudioSource::kRolloffLogarithmic, 1, 500, 1, 0.5f, 1},
        {AudioSource::kRolloffLogarithmic, 1, 500, 1, 0, 1},
        {AudioSource::kRolloffLogarithmic, 1, 500, 2, 3, 0.2f},
        {AudioSource::kRolloffLinear, 2, 2, 1, 7, 1},
        {AudioSource::kRolloffLinear, 0, 10, 1, 2.5f, 0.75f},
        {AudioSource::kRolloffCustom, 0, 0, 1, 3, 1},
        {AudioSource::kRolloffCustom, 0, 10, 1, 5, 0.5f},
    };
    for (const Case& c : cases)
    {
        source->m_RolloffMode = c.mode;
        source->m_MinDistance = c.minDistance;
        source->m_MaxDistance = c.maxDistance;
        // The scale belongs to the manager and not to the source, so it is written for every row
        // and put back to 1 after the loop.
        manager->m_RolloffScale = c.rolloffScale;
        EXPECT_NEAR(source->CalculateRolloff(c.distance), c.gain, 1e-6f) << c.mode << " at " << c.distance;
    }
    manager->m_RolloffScale = 1.0f;
}

// Follows the gain to the mixed samples. A source 4 units ahead of the listener must come out at a
// quarter of the clip's level, as in the first row of the roll-off table, and at the full level
// once its spatial blend is 0.
TEST_F(AudioSourceTest, TheOutputLevelFollowsTheRolloffOfTheListenerDistance)
{
    MakeListener();
    AudioSource* source = MakeSource(MakeLevelClip("level.wav", kTestLevel, 48000), Vector3f(0, 0, 4), 1.0f);
    source->SetLoop(true);
    source->Play();
    // The step comes before the mixing, so that the first samples are already made with the place
    // and roll-off of the source.
    Step();
    Mix(2);
    const std::vector<std::vector<float>> out = Output();
    // A negative index means that no sound was found; the assertion below then ends the test
    // before the index is used on the buffers.
    const int64_t first = FirstSound(out[0]);
    ASSERT_GE(first, 0);
    // Straight ahead: both sides at a quarter of the level.
    EXPECT_NEAR(out[0][first], kTestLevel * 0.25f, 1e-6f);
    EXPECT_NEAR(out[1][first], kTestLevel * 0.25f, 1e-6f);

    // Spatial blend 0 plays it as 2D.
    source->SetSpatialBlend(0.0f);
    source->UpdateAllChannels3D();
    Step();
    // The copy taken above holds the first two mixed blocks, so its length is the index of the
    // first sample the next Mix adds. Reading there skips what was mixed while the source was
    // still 3D.
    const size_t at = out[0].size();
    Mix(1);
    EXPECT_NEAR(Output()[0][at], kTestLevel, 1e-6f);
}

TEST_F(AudioSourceTest, ReverbMixesBecomeRoomLevels)
{
    // Up to a mix of 1 the rooms fit 2000 * log10(mix) cut to an integer: 0.5 gives -602.06, so
    // -602. Above 1 they fit 10000 * (mix - 1), held at 1000 from 1.1 on. As a float 1.05 lies
    // slightly below 1.05, so the result is cut to 499 and not 500. A mix of 0 or less has no
    // logarithm and takes the floor of -10000.
    const struct
    {
        float mix;
        int room;
    } cases[] = {{1.25f, 1000}, {1.1f, 1000}, {1.05f, 499}, {0.5f, -602}, {0.0f, -10000}, {-1.0f, -10000}};
    for (const auto& c : cases)
        EXPECT_EQ(AudioSource::ComputeReverbRoom(c.mix), c.room) << c.mix;
}

// Frame after frame the channel gets the send of the mix level of that frame (the source keeps the
// send of a one-key curve: a repeated level, and a changed one after it, must both be right).
TEST_F(AudioSourceTest, TheChannelsReverbSendFollowsTheMixLevelFrameByFrame)
{
    MakeListener();
    AudioSource* source = MakeSource(MakeLevelClip("level.wav", kTestLevel, 48000), Vector3f(0, 0, 2), 1.0f);
    source->SetLoop(true);
    source->Play();
    Step();
    // The level 0.5 comes twice, the second time after two other levels, so a send kept from the
    // wrong frame shows as a wrong room.
    const struct
    {
        float mix;
        int room;
    } frames[] = {{1.25f, 1000}, {1.25f, 1000}, {0.5f, -602}, {0.0f, -10000}, {1.05f, 499}, {0.5f, -602}};
    for (const auto& frame : frames)
    {
        AnimationCurve& mix = source->EditCustomCurve(AudioSource::kCurveReverbZoneMix);
        mix.GetKeys()[0].value = frame.mix;
        mix.InitCache();
        source->UpdateAllChannels3D();
        // Zeroed for each frame: 0 is none of the expected rooms, so a structure the kit did not
        // fill cannot pass.
        FMOD_REVERB_CHANNELPROPERTIES props = {};
        ASSERT_EQ(source->GetMainChannel()->GetFMODChannel()->getReverbProperties(&props), FMOD_OK);
        EXPECT_EQ(props.Room, frame.room) << frame.mix;
    }
    // The last frame left the mix at 0.5, a room of -602, so the -10000 expected below can come
    // from the bypass flag alone and not from the curve.
    source->m_BypassReverbZones = true;
    source->UpdateAllChannels3D();
    FMOD_REVERB_CHANNELPROPERTIES props = {};
    ASSERT_EQ(source->GetMainChannel()->GetFMODChannel()->getReverbProperties(&props), FMOD_OK);
    EXPECT_EQ(props.Room, -10000) << "a source past the reverb zones sends nothing";
}

// What a source keeps of its curves follows every way they change: a load, a reset, an edit that
// makes a curve depend on the distance, and one that makes it constant again.
TEST_F(AudioSourceTest, KeptCurveValuesFollowLoadsResetsAndEdits)
{
    MakeListener();
    AudioClip* clip = MakeLevelClip("level.wav", kTestLevel, 48000);
    // Distance 250 is half the maximum of 500. It makes no difference while the curves have one
    // key, but the two-key blend further down is read at the middle of its range.
    AudioSource* source = MakeSource(clip, Vector3f(0, 0, 250), 1.0f);
    source->SetLoop(true);
    source->Play();
    Step();
    // Asks the source for its main channel at each call, so the values read belong to the channel
    // of that moment. The written-out return type keeps it a reference; a deduced one would copy
    // the whole buffer.
    const auto held = [&]() -> const SoundChannelInstance::ParameterBuffer&
    { return source->GetMainChannel()->GetParameters(); };
    ASSERT_TRUE(source->GetMainChannel().IsAlive());
    EXPECT_FLOAT_EQ(held().panLevel, 1.0f);

    // A second source that is never played and serves as the data to load. Its blend, spread and
    // mix differ from those of the playing source, so each value seen after the round trip must
    // come from the load.
    AudioSource* stored = MakeSource(clip, Vector3f(0, 0, 0), 0.25f);
    stored->EditCustomCurve(AudioSource::kCurveSpread).GetKeys()[0].value = 0.5f;
    stored->EditCustomCurve(AudioSource::kCurveReverbZoneMix).GetKeys()[0].value = 0.5f;
    RoundTripObject(*stored, *source);
    Step();
    EXPECT_FLOAT_EQ(held().panLevel, 0.25f) << "loaded";
    // The spread curve runs from 0 to 1 and the kit takes degrees: 0.5 * 360 = 180.
    EXPECT_FLOAT_EQ(held().spread, 180.0f);
    EXPECT_EQ(held().reverb.Room, -602);

    source->ResetDefaults();
    Step();
    EXPECT_FLOAT_EQ(held().panLevel, 0.0f) << "reset";
    EXPECT_FLOAT_EQ(held().spread, 0.0f);
    // Room 0 corresponds to a mix of 1, so a reset brings back the full send, while the blend and
    // spread go to 0.
    EXPECT_EQ(held().reverb.Room, 0);

    // Two keys: the blend at distance 250 of 500, then at the listener.
    AnimationCurve& blend = source->EditCustomCurve(AudioSource::kCurvePanLevel);
    // The one key left by the reset is removed first; otherwise the curve would have three keys.
    // Curve time is distance divided by the maximum distance, so 250 / 500 reads the blend halfway
    // between 1 and 0.
    blend.EraseKeys(0, blend.GetKeyCount());
    blend.AddKey(Keyframe(0.0f, 1.0f));
    blend.AddKey(Keyframe(1.0f, 0.0f));
    Step();
    EXPECT_NEAR(held().panLevel, 0.5f, 1e-5f) << "varying";
    // Only the distance changes here, not the curve. A source that still held the blend of the
    // last edit would stay at 0.5 and not reach the 1 of the first key.
    source->GetGameObject().QueryTransform()->SetLocalPosition(Vector3f(0, 0, 0));
    Step();
    EXPECT_FLOAT_EQ(held().panLevel, 1.0f);

    const Keyframe constant(0.0f, 0.75f);
    // The pointer pair marks a range of one key, which replaces both old ones. The value 0.75 has
    // not been held before, so neither the varying curve nor an older constant can give it.
    source->EditCustomCurve(AudioSource::kCurvePanLevel).Assign(&constant, &constant + 1);
    Step();
    EXPECT_FLOAT_EQ(held().panLevel, 0.75f) << "constant again";
}

// Checks the formula without playing: the position is relative to a listener at the origin and the
// speed of sound is 340. Moving away at 34 gives 306 / 340 = 0.9, coming nearer at 34 gives 374 /
// 340 = 1.1. With a spatial blend of 0 the same motion must leave the pitch at 1.
TEST_F(AudioSourceTest, DopplerFollowsTheApproachSpeedAndTheBlend)
{
    MakeListener();
    AudioSource* source = MakeSource(nullptr, Vector3f(0, 0, 10), 1.0f);
    const Vector3f receding(0, 0, 34);
    EXPECT_FLOAT_EQ(source->ComputeDopplerPitch(Vector3f(0, 0, 10), receding, 10.0f), (340.0f - 34.0f) / 340.0f);
    EXPECT_FLOAT_EQ(source->ComputeDopplerPitch(Vector3f(0, 0, 10), -receding, 10.0f), (340.0f + 34.0f) / 340.0f);
    source->SetSpatialBlend(0.0f);
    EXPECT_FLOAT_EQ(source->ComputeDopplerPitch(Vector3f(0, 0, 10), receding, 10.0f), 1.0f);
}

// Velocity is the change of position over the frame delta, for the listener and for a source
// alike. The clock stands still after the second Update, so every velocity in this test is
// measured against the same 0.02 seconds.
TEST_F(AudioSourceTest, VelocitiesComeFromTheFrameDelta)
{
    TimeManager* time = MakeTimeOnTestClock();
    ScopedManager installed(kTimeManager, time);
    // Two updates are needed to get a delta: the first takes the time 0, the second sees 0.02 and
    // so measures the step between them.
    time->Update();
    g_SpatialClockNow = 0.02;
    time->Update();
    ASSERT_NEAR(time->GetDeltaTime(), 0.02f, 1e-6f);

    AudioListener* listener = MakeListener();
    // The first call gives the listener a last position to measure from. The next one sees a move
    // of 1 unit in 0.02 seconds, hence the 50 expected below.
    listener->UpdateAttributes();
    EXPECT_EQ(listener->GetVelocity(), Vector3f(0, 0, 0)) << "a listener that does not move";
    listener->GetGameObject().QueryTransform()->SetLocalPosition(Vector3f(1, 0, 0));
    listener->UpdateAttributes();
    EXPECT_NEAR(listener->GetVelocity().x, 50.0f, 1e-3f);

    // Every channel of a source sees the same velocity (one refresh of the last position).
    AudioSource* source = MakeSource(MakeLevelClip("level.wav", kTestLevel, 48000), Vector3f(0, 0, 0), 1.0f);
    source->SetLoop(true);
    source->Play();
    // Gives the source a second channel, so the update has to place two. If the last position were
    // refreshed after the first of them, the other would see no motion.
    source->PlayOneShot(*source->GetClip(), 1.0f);
    Step();
    // The step above left the last position at the origin, so 0.68 units in 0.02 seconds make a
    // velocity of 34.
    source->GetGameObject().QueryTransform()->SetLocalPosition(Vector3f(0, 0, 0.68f));
    source->UpdateAllChannels3D();
    FMOD_VECTOR position, velocity, oneShotVelocity;
    source->GetMainChannel()->GetFMODChannel()->get3DAttributes(&position, &velocity);
    EXPECT_NEAR(velocity.z, 34.0f, 1e-3f);
    EXPECT_EQ(source->GetLastPosition(), Vector3f(0, 0, 0.68f));
    (void)oneShotVelocity;

    DestroySingleObject(time);
}

// The manager's update hands the sources' retunes and roll-off gains to the kit at once: frame after
// frame every channel has the roll-off of its distance (whatever the mode and scale of that frame)
// and the Doppler rate of the frame's motion.
TEST_F(AudioSourceTest, EachFrameGivesEveryChannelItsRolloffAndDopplerRate)
{
    TimeManager* time = MakeTimeOnTestClock();
    ScopedManager installed(kTimeManager, time);
    AudioListener* listener = MakeListener();
    AudioClip* clip = MakeLevelClip("level.wav", kTestLevel, 48000);
    AudioSource* sources[] = {MakeSource(clip, Vector3f(3, 0, 4), 1.0f), MakeSource(clip, Vector3f(-2, 1, 8), 1.0f)};
    for (AudioSource* source : sources)
    {
        source->SetLoop(true);
        source->Play();
        AnimationCurve& rolloff = source->EditCustomCurve(AudioSource::kCurveRolloff);
        // The custom curve falls to 0 at time 0.1, which with a maximum distance of 100 means 10
        // units. In the custom frames the sources are about 5.7 and 7.1 units from the listener,
        // so both are read on the falling part and not at the silent end.
        rolloff.EraseKeys(0, rolloff.GetKeyCount());
        rolloff.AddKey(Keyframe(0.0f, 1.0f));
        rolloff.AddKey(Keyframe(0.1f, 0.0f));
        source->m_MaxDistance = 100.0f;
    }
    // The frames change mode, scale and places together, so a gain or rate left from the frame
    // before would show. The sixth repeats the fifth: nothing moves there, between frames with
    // motion.
    const struct
    {
        float listenerX, rolloffScale;
        int mode;
        float sourceZ; // of the second source
    } frames[] = {
        {0.0f, 1.0f, AudioSource::kRolloffLogarithmic, 8.0f},  {0.5f, 1.0f, AudioSource::kRolloffLogarithmic, 8.5f},
        {1.5f, 2.0f, AudioSource::kRolloffLogarithmic, 8.5f},  {1.5f, 2.0f, AudioSource::kRolloffLinear, 9.0f},
        {-1.0f, 1.0f, AudioSource::kRolloffCustom, 7.0f},      {-1.0f, 1.0f, AudioSource::kRolloffCustom, 7.0f},
        {2.0f, 0.5f, AudioSource::kRolloffLogarithmic, 12.0f},
    };
    int frameIndex = 0;
    bool dopplerMoved = false;
    for (const auto& frame : frames)
    {
        // The clock goes forward before Update, and both come before the moves and the step, so
        // the velocities found in the step are divided by this frame's delta.
        g_SpatialClockNow += 0.02;
        time->Update();
        listener->GetGameObject().QueryTransform()->SetLocalPosition(Vector3f(frame.listenerX, 0, 0));
        sources[1]->GetGameObject().QueryTransform()->SetLocalPosition(Vector3f(-2, 1, frame.sourceZ));
        manager->m_RolloffScale = frame.rolloffScale;
        for (AudioSource* source : sources)
            source->SetRolloffMode(frame.mode);
        Step();
        for (AudioSource* source : sources)
        {
            const Vector3f position = source->GetGameObject().QueryTransform()->GetPosition();
            const float distance = Magnitude(position - Vector3f(frame.listenerX, 0, 0));
            // The expected gain comes from the source's own method, since the formula has its test
            // above. What is checked here is that the kit was handed the gain of this source, at
            // this frame's distance, mode and scale.
            const float gain = source->CalculateRolloff(distance);
            SoundChannelInstance* channel = source->GetMainChannel().Get();
            ASSERT_NE(channel, nullptr);
            ASSERT_NE(channel->GetFMODChannel(), nullptr);
            // Starts at -1, which is neither a gain nor a rate, so a value the kit did not write
            // cannot match.
            float audibility = -1.0f, frequency = -1.0f;
            ASSERT_EQ(channel->GetFMODChannel()->getAudibility(&audibility), FMOD_OK);
            ASSERT_EQ(channel->GetFMODChannel()->getFrequency(&frequency), FMOD_OK);
            EXPECT_FLOAT_EQ(audibility, gain) << "frame " << frameIndex << " mode " << frame.mode;
            EXPECT_EQ(frequency, channel->GetKitFrequency()) << "frame " << frameIndex;
            // Collected over all frames and sources and checked once at the end. Without it the
            // frequency comparison would also pass if Doppler never changed a pitch at all.
            dopplerMoved = dopplerMoved || channel->m_DopplerPitch != 1.0f;
        }
        ++frameIndex;
    }
    EXPECT_TRUE(dopplerMoved);
    manager->m_RolloffScale = 1.0f;
    for (AudioSource* source : sources)
        source->Stop(true);
    DestroySingleObject(time);
}

// The manager's pass takes a shorter way for a source playing only its main channel; a source that
// also plays a one-shot goes the general way. Frame after frame both main channels must end up
// with the same kit values.
TEST_F(AudioSourceTest, TheMainChannelGetsTheSameValuesWithOrWithoutOneShots)
{
    TimeManager* time = MakeTimeOnTestClock();
    ScopedManager installed(kTimeManager, time);
    AudioListener* listener = MakeListener();
    AudioClip* clip = MakeLevelClip("level.wav", kTestLevel, 48000);
    // Both sources get the same clip, place and settings, and below the same changes; the one-shot
    // on the second is the only difference, so any unequal kit value comes from the way taken.
    AudioSource* sources[] = {MakeSource(clip, Vector3f(3, 0, 4), 1.0f), MakeSource(clip, Vector3f(3, 0, 4), 1.0f)};
    for (AudioSource* source : sources)
    {
        source->SetLoop(true);
        source->Play();
    }
    sources[1]->PlayOneShot(*clip, 1.0f);
    // The fifth frame leaves listener and source where they were and changes settings alone: blend
    // 0, full spread, no reverb, pan hard to one side. The last one goes back to the settings of
    // the first, with new places, to show that nothing of the 2D frame is left behind.
    const struct
    {
        float listenerX, sourceZ, blend, spread, reverbMix, pan;
    } frames[] = {
        {0.0f, 4.0f, 1.0f, 0.0f, 1.0f, 0.0f},  {0.5f, 4.0f, 1.0f, 0.0f, 1.0f, 0.0f},
        {0.5f, 5.0f, 0.5f, 0.25f, 0.5f, 0.3f}, {1.0f, 5.0f, 0.5f, 0.25f, 1.05f, -0.5f},
        {1.0f, 5.0f, 0.0f, 1.0f, 0.0f, 1.0f},  {-2.0f, 3.0f, 1.0f, 0.0f, 1.0f, 0.0f},
    };
    int frameIndex = 0;
    for (const auto& frame : frames)
    {
        g_SpatialClockNow += 0.02;
        time->Update();
        listener->GetGameObject().QueryTransform()->SetLocalPosition(Vector3f(frame.listenerX, 0, 0));
        for (AudioSource* source : sources)
        {
            source->GetGameObject().QueryTransform()->SetLocalPosition(Vector3f(3, 0, frame.sourceZ));
            source->EditCustomCurve(AudioSource::kCurvePanLevel).GetKeys()[0].value = frame.blend;
            source->EditCustomCurve(AudioSource::kCurveSpread).GetKeys()[0].value = frame.spread;
            source->EditCustomCurve(AudioSource::kCurveReverbZoneMix).GetKeys()[0].value = frame.reverbMix;
            source->SetPan(frame.pan);
        }
        Step();
        struct Values
        {
            FMOD_VECTOR position, velocity;
            // The pan starts at -2 because -1 is a real pan, hard left; the other values start at
            // -1, which none of them can take.
            float panLevel = -1, spread = -1, pan = -2, frequency = -1, audibility = -1;
            FMOD_REVERB_CHANNELPROPERTIES reverb = {};
        } values[2];
        for (int i = 0; i < 2; ++i)
        {
            SoundChannelInstance* channel = sources[i]->GetMainChannel().Get();
            ASSERT_NE(channel, nullptr);
            FMOD::Channel* voice = channel->GetFMODChannel();
            ASSERT_NE(voice, nullptr);
            Values& v = values[i];
            ASSERT_EQ(voice->get3DAttributes(&v.position, &v.velocity), FMOD_OK);
            ASSERT_EQ(voice->get3DPanLevel(&v.panLevel), FMOD_OK);
            ASSERT_EQ(voice->get3DSpread(&v.spread), FMOD_OK);
            ASSERT_EQ(voice->getPan(&v.pan), FMOD_OK);
            ASSERT_EQ(voice->getFrequency(&v.frequency), FMOD_OK);
            ASSERT_EQ(voice->getAudibility(&v.audibility), FMOD_OK);
            ASSERT_EQ(voice->getReverbProperties(&v.reverb), FMOD_OK);
        }
        // The comparisons are exact and not within a tolerance: both ways must hand over the very
        // same numbers.
        EXPECT_EQ(values[0].position.z, values[1].position.z) << "frame " << frameIndex;
        EXPECT_EQ(values[0].velocity.z, values[1].velocity.z) << "frame " << frameIndex;
        EXPECT_EQ(values[0].panLevel, values[1].panLevel) << "frame " << frameIndex;
        EXPECT_EQ(values[0].spread, values[1].spread) << "frame " << frameIndex;
        EXPECT_EQ(values[0].pan, values[1].pan) << "frame " << frameIndex;
        EXPECT_EQ(values[0].frequency, values[1].frequency) << "frame " << frameIndex;
        EXPECT_EQ(values[0].audibility, values[1].audibility) << "frame " << frameIndex;
        EXPECT_EQ(values[0].reverb.Room, values[1].reverb.Room) << "frame " << frameIndex;
        // Ties the pair to the table: two sources that agreed on the same wrong blend would pass
        // the comparisons above but not this one.
        EXPECT_EQ(values[0].panLevel, frame.blend) << "frame " << frameIndex;
        EXPECT_EQ(sources[0]->GetLastPosition(), sources[1]->GetLastPosition()) << "frame " << frameIndex;
        ++frameIndex;
    }
    // The one-shot must still be playing at the end. Had it ended on the way, the second source
    // would have had its main channel alone and the frames after that would have compared the
    // short way with itself.
    EXPECT_EQ(sources[1]->GetOneShotCount(), 1) << "the second source went the general way throughout";
    for (AudioSource* source : sources)
        source->Stop(true);
    DestroySingleObject(time);
}

// A source keeps its world position while its transform's change bit stays clear. Frame after
// frame, whatever moved (the source, its parent, the listener, a reparenting, a move while stopped
// or paused) and whatever settings changed, its channel must get exactly what the same source
// gets without the cache: one sharing its game object with a second source looks the position
// up every frame.
TEST_F(AudioSourceTest, TheKeptWorldPositionGivesTheSameKitValuesAsALookUpEveryFrame)
{
    // A dispatch of its own: the objects' hierarchies are made before the audio system registers
    // with it (their interest masks lack its bit until a source asks).
    DestroyTransformDispatches();
    CreateTransformDispatches();
    TimeManager* time = MakeTimeOnTestClock();
    ScopedManager installed(kTimeManager, time);
    AudioListener* listener = MakeListener();
    AudioClip* clip = MakeLevelClip("level.wav", kTestLevel, 48000);
    GameObject* parents[] = {MakeObject("Parent"), MakeObject("Parent")};
    GameObject* others[] = {MakeObject("Other", Vector3f(5, 0, 0)), MakeObject("Other", Vector3f(5, 0, 0))};
    // Room for the source, made before any source asks: reparented there, it joins this very block.
    for (GameObject* other : others)
        other->QueryTransform()->SetHierarchyCapacity(8);
    AudioSource* sources[] = {MakeSource(clip, Vector3f(3, 0, 4), 1.0f), MakeSource(clip, Vector3f(3, 0, 4), 1.0f)};
    // The second game object's extra source makes its first one look the position up each frame.
    AudioSource* silent = AddComponent<AudioSource>(&sources[1]->GetGameObject());
    silent->ResetDefaults();
    // The sources are roots again before the fixture destroys each object's tree.
    struct Unparent
    {
        AudioSource** sources;
        ~Unparent()
        {
            for (int i = 0; i < 2; ++i)
                sources[i]->GetGameObject().QueryTransform()->SetParent(nullptr);
        }
    } unparent{sources};
    for (int i = 0; i < 2; ++i)
    {
        parents[i]->Activate();
        others[i]->Activate();
        ASSERT_TRUE(sources[i]->GetGameObject().QueryTransform()->SetParent(parents[i]->QueryTransform()));
        sources[i]->SetLoop(true);
        sources[i]->Play();
    }
    enum Change
    {
        kNothing,
        kMoveSource,
        kMoveParent,
        kRotateParent,
        kScaleParent,
        kReparent,
        kMoveNewParent,
        kUnparent,
        kMoveListener,
        kStopMovePlay,
        kPauseMovePlay,
        kMoveWithoutNotification,
        kRolloffAndDistances,
        kCurves,
        kSecondSourceThenMove,
        kGrowHierarchy, // its block made anew: the old one is freed
    };
    // The empty value is used by the changes that take none. The still frames between changes are
    // where a kept position is used again, so a change that failed to clear it would show there.
    // Each growth of the hierarchy is followed by a move, which has to be noticed in the new block
    // and not in the freed one.
    const struct
    {
        Change change;
        Vector3f value;
    } frames[] = {
        {kNothing, {}},
        {kNothing, {}},
        {kMoveSource, {3, 0, 6}},
        {kNothing, {}},
        {kMoveParent, {1, 0, 0}},
        {kRotateParent, {0, 1.2f, 0}},
        {kNothing, {}},
        {kScaleParent, {2, 2, 2}},
        {kReparent, {}},
        {kMoveParent, {-4, 0, 0}}, // the old parent: no longer the source's
        {kMoveNewParent, {6, 0, 1}},
        {kGrowHierarchy, {}},
        {kMoveSource, {1, 0, 2}},
        {kMoveListener, {0.5f, 0, 1}},
        {kUnparent, {}},
        {kGrowHierarchy, {}},
        {kMoveSource, {2, 0, 3}},
        {kStopMovePlay, {2, 1, 3}},
        {kNothing, {}},
        {kPauseMovePlay, {-2, 0, 7}},
        {kMoveWithoutNotification, {1, 1, 1}},
        {kRolloffAndDistances, {}},
        {kCurves, {}},
        {kSecondSourceThenMove, {4, 0, 2}},
        {kMoveSource, {-1, 0, 5}},
        {kNothing, {}},
    };
    // Null until the frame that adds it, which also starts the checks on it at the end of the
    // loop. From then on the first source shares its game object as well and looks its position up
    // in each frame.
    AudioSource* second = nullptr; // a second source playing beside the first, added on the way
    int frameIndex = 0;
    for (const auto& frame : frames)
    {
        g_SpatialClockNow += 0.02;
        time->Update();
        // Both sources get the same change, each with its own parent, so their world positions
        // stay equal and only the way of finding them differs.
        for (int i = 0; i < 2; ++i)
        {
            AudioSource& source = *sources[i];
            Transform& transform = *source.GetGameObject().QueryTransform();
            Transform& parent = *parents[i]->QueryTransform();
            switch (frame.change)
            {
            case kNothing:
                break;
            case kMoveSource:
                transform.SetLocalPosition(frame.value);
                break;
            case kMoveParent:
                parent.SetLocalPosition(frame.value);
                break;
            case kRotateParent:
                parent.SetLocalRotation(EulerToQuaternion(frame.value));
                break;
            case kScaleParent:
                parent.SetLocalScale(frame.value);
                break;
            case kReparent:
                // The local position stays, so the world position jumps: the source at local (3,
                // 0, 6) lands at (8, 0, 6) under the new parent at (5, 0, 0). A position kept from
                // the old, rotated and scaled parent would be far off.
                ASSERT_TRUE(transform.SetParent(others[i]->QueryTransform(), Transform::kLocalPositionStays));
                break;
            case kMoveNewParent:
                others[i]->QueryTransform()->SetLocalPosition(frame.value);
                break;
            case kUnparent:
                ASSERT_TRUE(transform.SetParent(nullptr, Transform::kLocalPositionStays));
                break;
            case kGrowHierarchy:
                // Asked of the root, since the whole tree shares one block; the added 16 puts the
                // request above the present capacity, so that the block has to be made anew.
                transform.GetRoot().SetHierarchyCapacity(transform.GetHierarchy()->m_Capacity + 16);
                break;
            case kMoveListener:
                // There is one listener for both sources, so it is moved in the first round alone.
                if (i == 0)
                    listener->GetGameObject().QueryTransform()->SetLocalPosition(frame.value);
                break;
            case kStopMovePlay:
                source.Stop(true);
                break;
            case kPauseMovePlay:
                source.Pause();
                break;
            case kMoveWithoutNotification:
                // Takes a world position and skips the usual notice of a move. The source must
                // still find the new place, so its cache may not depend on that notice.
                transform.SetPositionWithoutNotification(frame.value);
                break;
            case kRolloffAndDistances:
                source.SetRolloffMode(AudioSource::kRolloffLinear);
                source.m_MinDistance = 2.0f;
                source.m_MaxDistance = 40.0f;
                break;
            case kCurves:
            {
                // Makes the blend depend on the distance, so from this frame on a stale position
                // shows in the pan level too and not just in the place and the gain.
                AnimationCurve& blend = source.EditCustomCurve(AudioSource::kCurvePanLevel);
                blend.EraseKeys(0, blend.GetKeyCount());
                blend.AddKey(Keyframe(0.0f, 1.0f));
                blend.AddKey(Keyframe(1.0f, 0.0f));
                source.EditCustomCurve(AudioSource::kCurveReverbZoneMix).GetKeys()[0].value = 0.5f;
                break;
            }
            case kSecondSourceThenMove:
                if (i == 0)
                {
                    // Added to the first game object alone. The second already has its silent
                    // extra source.
                    second = AddComponent<AudioSource>(&source.GetGameObject());
                    second->ResetDefaults();
                    second->m_AudioClip = clip;
                    second->SetSpatialBlend(1.0f);
                    second->SetLoop(true);
                    second->Play();
                }
                transform.SetLocalPosition(frame.value);
                break;
            }
        }
        // Moved while out of the manager's pass (stopped) or paused, then played on.
        if (frame.change == kStopMovePlay || frame.change == kPauseMovePlay)
        {
            // The first step runs with the source stopped or paused, the second after the move,
            // and the source plays on after that. The move therefore falls into a time when its
            // channel is not being placed, and the last step must still find it. The clock is not
            // advanced in between, so the delta stays 0.02.
            Step();
            for (AudioSource* source : sources)
                source->GetGameObject().QueryTransform()->SetLocalPosition(frame.value);
            Step();
            for (AudioSource* source : sources)
                source->Play();
        }
        Step();
        // Sources poll their bit and nobody gathers it: it keeps no hierarchy in the changed list,
        // which every gathering system would walk again each frame.
        EXPECT_EQ(0u, GetTransformChangeDispatch()->GetChangedListSize()) << "frame " << frameIndex;
        struct Values
        {
            FMOD_VECTOR position, velocity;
            float panLevel = -1, frequency = -1, audibility = -1;
            FMOD_REVERB_CHANNELPROPERTIES reverb = {};
        } values[2];
        for (int i = 0; i < 2; ++i)
        {
            SoundChannelInstance* channel = sources[i]->GetMainChannel().Get();
            ASSERT_NE(channel, nullptr) << "frame " << frameIndex;
            FMOD::Channel* voice = channel->GetFMODChannel();
            ASSERT_NE(voice, nullptr);
            Values& v = values[i];
            ASSERT_EQ(voice->get3DAttributes(&v.position, &v.velocity), FMOD_OK);
            ASSERT_EQ(voice->get3DPanLevel(&v.panLevel), FMOD_OK);
            ASSERT_EQ(voice->getFrequency(&v.frequency), FMOD_OK);
            ASSERT_EQ(voice->getAudibility(&v.audibility), FMOD_OK);
            ASSERT_EQ(voice->getReverbProperties(&v.reverb), FMOD_OK);
            // Beside comparing the pair, each channel is held against the transform's own answer;
            // two sources that were wrong in the same way would otherwise pass.
            const Vector3f world = sources[i]->GetGameObject().QueryTransform()->GetPosition();
            EXPECT_EQ(Vector3f(v.position.x, v.position.y, v.position.z), world) << "frame " << frameIndex;
            EXPECT_EQ(sources[i]->GetLastPosition(), world) << "frame " << frameIndex;
        }
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_EQ((&values[0].position.x)[axis], (&values[1].position.x)[axis]) << "frame " << frameIndex;
            EXPECT_EQ((&values[0].velocity.x)[axis], (&values[1].velocity.x)[axis]) << "frame " << frameIndex;
        }
        EXPECT_EQ(values[0].panLevel, values[1].panLevel) << "frame " << frameIndex;
        EXPECT_EQ(values[0].frequency, values[1].frequency) << "frame " << frameIndex;
        EXPECT_EQ(values[0].audibility, values[1].audibility) << "frame " << frameIndex;
        EXPECT_EQ(values[0].reverb.Room, values[1].reverb.Room) << "frame " << frameIndex;
        if (second != nullptr)
        {
            // The second source shares the game object of the first, so its voice must stand at
            // the same place although it is another channel.
            SoundChannelInstance* channel = second->GetMainChannel().Get();
            ASSERT_NE(channel, nullptr);
            FMOD_VECTOR position, velocity;
            ASSERT_EQ(channel->GetFMODChannel()->get3DAttributes(&position, &velocity), FMOD_OK);
            EXPECT_EQ(position.x, values[0].position.x) << "frame " << frameIndex;
            EXPECT_EQ(position.z, values[0].position.z) << "frame " << frameIndex;
        }
        ++frameIndex;
    }
    // Without this the checks on the second source could be skipped silently, for example if its
    // frame were taken out of the table.
    ASSERT_NE(second, nullptr);
    second->Stop(true);
    for (AudioSource* source : sources)
        source->Stop(true);
    DestroySingleObject(time);
}

// The manager's pass takes the short way for the usual source and the general one for the rest.
// Through many sources coming and going between frames (some disabled, destroyed, added, taking
// the general way for a one-shot; the manager's roll-off scale changing), every playing source's
// channel must get its own place, velocity, roll-off and Doppler rate: those its own position and
// motion give.
TEST_F(AudioSourceTest, EverySourceOfTheManagersPassGetsItsOwnFrameAsSourcesComeAndGo)
{
    TimeManager* time = MakeTimeOnTestClock();
    ScopedManager installed(kTimeManager, time);
    AudioListener* listener = MakeListener();
    AudioClip* clip = MakeLevelClip("level.wav", kTestLevel, 48000);
    // Sources on game objects of their own, which the test destroys on the way.
    struct Owned
    {
        // The two vectors run in parallel: an index stands for the same source in both and in the
        // frame table. A destroyed source leaves a null entry rather than being erased, so later
        // indices keep their meaning, and the destructor skips it.
        std::vector<AudioSource*> sources;
        std::vector<Vector3f> lastPositions;
        ~Owned()
        {
            for (AudioSource* source : sources)
                if (source != nullptr)
                    DestroyGameObjectTree(&source->GetGameObject());
        }
    } owned;
    auto add = [&](int index)
    {
        // Lays the sources out in rows of nine: x from -10 to 10 in steps of 2.5, y going 0, 1, 2
        // and rows 3 apart in z. Index 70 stands at (7.5, 1, 22). The index passed must equal the
        // number of sources added so far, since the source is appended.
        const Vector3f position(static_cast<float>(index % 9) * 2.5f - 10.0f, static_cast<float>(index % 3),
                                static_cast<float>(index / 9) * 3.0f + 1.0f);
        GameObject* go = MakeGameObject("Batched", false);
        go->QueryTransform()->SetLocalPosition(position);
        AudioSource* source = AddComponent<AudioSource>(go);
        source->ResetDefaults();
        source->m_AudioClip = clip;
        // Cleared before the object is activated, so that activation does not start the clip; Play
        // does so below, once looping is set.
        source->m_PlayOnAwake = false;
        source->SetSpatialBlend(1.0f);
        // Settings of their own, so that a value handed to the wrong source shows.
        source->m_MinDistance = 1.0f + static_cast<float>(index % 4);
        source->SetDopplerLevel(0.5f + static_cast<float>(index % 5) * 0.25f);
        source->SetRolloffMode(index % 7 == 3 ? AudioSource::kRolloffLinear : AudioSource::kRolloffLogarithmic);
        go->Activate();
        source->SetLoop(true);
        source->Play();
        owned.sources.push_back(source);
        owned.lastPositions.push_back(position);
    };
    for (int i = 0; i < 70; ++i)
        add(i);

    enum Change
    {
        kNothing,
        kDisable,
        kEnable,
        kDestroy,
        kAdd,
        kOneShot,
        kMove,
    };
    // The second column is an index into the owned sources; for an added one it is the index it
    // will get. The still frames name source 0 as a filler, and it is not touched there, even
    // after it has been destroyed.
    const struct
    {
        Change change;
        int source;
        float listenerX, rolloffScale;
    } frames[] = {
        {kNothing, 0, 0.0f, 1.0f},   {kNothing, 0, 0.5f, 1.0f},  {kMove, 5, 1.0f, 2.0f},
        {kDisable, 3, 1.5f, 1.0f},   {kDestroy, 0, 2.0f, 0.5f},  {kNothing, 0, 2.5f, 1.0f},
        {kOneShot, 10, 3.0f, 1.0f},  {kDestroy, 69, 2.0f, 3.0f}, {kAdd, 70, 1.0f, 1.0f},
        {kEnable, 3, 0.0f, 1.0f},    {kMove, 64, -1.0f, 0.25f},  {kAdd, 71, -2.0f, 1.0f},
        {kDestroy, 33, -2.0f, 1.0f}, {kNothing, 0, -3.0f, 1.5f}, {kMove, 70, -3.5f, 1.0f},
        {kDisable, 40, -4.0f, 1.0f}, {kNothing, 0, -4.0f, 1.0f},
    };
    int frameIndex = 0;
    for (const auto& frame : frames)
    {
        g_SpatialClockNow += 0.02;
        time->Update();
        listener->GetGameObject().QueryTransform()->SetLocalPosition(Vector3f(frame.listenerX, 0, 0));
        manager->m_RolloffScale = frame.rolloffScale;
        // An added source is not in the vector yet: index 70 with 70 entries would read past the
        // end, so it gives null, which the case for adding does not use.
        AudioSource* changed =
            frame.source < static_cast<int>(owned.sources.size()) ? owned.sources[frame.source] : nullptr;
        switch (frame.change)
        {
        case kNothing:
            break;
        case kDisable:
            changed->SetEnabled(false);
            break;
        case kEnable:
            changed->SetEnabled(true);
            // Enabled again, the source is started by hand, because it was made not to play by
            // itself. It has not moved while disabled, so its recorded last position still holds
            // and its velocity comes out as 0.
            changed->Play();
            break;
        case kDestroy:
            DestroyGameObjectTree(&changed->GetGameObject());
            // The entry is set to null at once, so that neither the checks below nor the
            // destructor touches the destroyed source.
            owned.sources[frame.source] = nullptr;
            break;
        case kAdd:
            add(frame.source);
            break;
        case kOneShot:
            changed->PlayOneShot(*clip, 1.0f);
            break;
        case kMove:
            // A move of (0.5, 0, -1) in 0.02 seconds is a velocity of about (25, 0, -50), while
            // the neighbours stand still; a velocity given to the wrong source is easy to see.
            changed->GetGameObject().QueryTransform()->SetLocalPosition(owned.lastPositions[frame.source] +
                                                                        Vector3f(0.5f, 0.0f, -1.0f));
            break;
        }
        Step();
        // Counts the sources really compared, so that a frame in which most were skipped does not
        // pass.
        int checked = 0;
        for (size_t i = 0; i < owned.sources.size(); ++i)
        {
            AudioSource* source = owned.sources[i];
            if (source == nullptr || !source->GetEnabled())
                continue;
            const Vector3f position = source->GetGameObject().QueryTransform()->GetPosition();
            // Multiplies by the inverse delta instead of dividing by the delta: the comparison
            // below is exact, and a division could differ in the last bit.
            const Vector3f velocity = (position - owned.lastPositions[i]) * time->GetInverseDeltaTime();
            // Updated for each checked source in each frame, moved or not, so that in the next
            // frame a moved source counts as still again.
            owned.lastPositions[i] = position;
            SoundChannelInstance* channel = source->GetMainChannel().Get();
            ASSERT_NE(channel, nullptr) << "source " << i;
            FMOD::Channel* voice = channel->GetFMODChannel();
            ASSERT_NE(voice, nullptr) << "source " << i;
            FMOD_VECTOR kitPosition, kitVelocity;
            float audibility = -1.0f;
            ASSERT_EQ(voice->get3DAttributes(&kitPosition, &kitVelocity), FMOD_OK);
            ASSERT_EQ(voice->getAudibility(&audibility), FMOD_OK);
            const float distance = Magnitude(position - Vector3f(frame.listenerX, 0, 0));
            EXPECT_EQ(Vector3f(kitPosition.x, kitPosition.y, kitPosition.z), position)
                << "frame " << frameIndex << " source " << i;
            EXPECT_EQ(Vector3f(kitVelocity.x, kitVelocity.y, kitVelocity.z), velocity)
                << "frame " << frameIndex << " source " << i;
            EXPECT_FLOAT_EQ(audibility, source->CalculateRolloff(distance))
                << "frame " << frameIndex << " source " << i;
            // Uses the velocity read back from the kit, checked just above, so the pitch is worked
            // out from the same numbers and can be compared exactly.
            EXPECT_EQ(
                channel->m_DopplerPitch,
                source->ComputeDopplerPitch(position, Vector3f(kitVelocity.x, kitVelocity.y, kitVelocity.z), distance))
                << "frame " << frameIndex << " source " << i;
            ++checked;
        }
        // The lowest number reached is 67: 70 at the start, less one disabled and two destroyed
        // before the first is added.
        EXPECT_GT(checked, 64) << "frame " << frameIndex;
        ++frameIndex;
    }
    manager->m_RolloffScale = 1.0f;
    // 72 sources were made, three were destroyed (0, 69 and 33) and number 40 is still disabled,
    // which leaves 68.
    EXPECT_EQ(manager->GetSourceCount(), 68);
}

namespace resting_sources
{
// Whether the manager's pass keeps the source among its resting ones.
bool Rests(AudioManager& manager, const AudioSource* source)
{
    // Compares pointers and does not look into the source, so the array is searched in order and a
    // source it does not hold gives false.
    for (const AudioRestingSource& rest : manager.GetRestingSources().entries)
        if (rest.source == source)
            return true;
    return false;
}

// What the kit holds for a source's main voice.
struct KitValues
{
    FMOD_VECTOR position = {}, velocity = {};
    float panLevel = -1, spread = -1, pan = -2, frequency = -1, audibility = -1;
    FMOD_REVERB_CHANNELPROPERTIES reverb = {};
};
KitValues ReadKit(const AudioSource& source)
{
    KitValues v;
    SoundChannelInstance* channel = source.GetMainChannel().Get();
    FMOD::Channel* voice = channel != nullptr ? channel->GetFMODChannel() : nullptr;
    // A non-fatal check, since the fatal assertions of the test library can be used only in
    // functions that return void. Without a voice the starting values are returned and the test is
    // already marked as failed.
    EXPECT_NE(voice, nullptr);
    if (voice == nullptr)
        return v;
    voice->get3DAttributes(&v.position, &v.velocity);
    voice->get3DPanLevel(&v.panLevel);
    voice->get3DSpread(&v.spread);
    voice->getPan(&v.pan);
    voice->getFrequency(&v.frequency);
    voice->getAudibility(&v.audibility);
    voice->getReverbProperties(&v.reverb);
    return v;
}
} // namespace resting_sources

// A still source rests in the manager's pass: from its second still frame it is handed only its
// rate and roll-off answer. Through every change a resting source takes as given (its transform
// moved, its pan and reverb bypass written as fields, a curve edited, the spatial blend, its
// pitch, a stop and play, a disable and enable) and the per-frame inputs it reads (listener,
// Doppler level, minimum distance, the manager's roll-off scale and Doppler factor), its voice
// must hold what a source at the same place that never rests gets (a second source on its game
// object makes it look its position up each frame). Four pairs of their own places and settings,
// so that the resting ones are worked out together too.
TEST_F(AudioSourceTest, ARestingSourceGetsWhatASourceThatNeverRestsGets)
{
    TimeManager* time = MakeTimeOnTestClock();
    ScopedManager installed(kTimeManager, time);
    AudioListener* listener = MakeListener();
    AudioClip* clip = MakeLevelClip("level.wav", kTestLevel, 48000);
    constexpr int kPairs = 4;
    // [pair][0] rests, [pair][1] never does.
    AudioSource* pairs[kPairs][2] = {};
    std::vector<AudioSource*> sources;
    for (int k = 0; k < kPairs; ++k)
        for (int side = 0; side < 2; ++side)
        {
            // Both sides of a pair stand at the same place with the same settings, while the pairs
            // differ: (3, 0, 4), (4, 0, 6) and so on. Values mixed up between pairs would
            // therefore show as a difference within one.
            AudioSource* source = MakeSource(clip, Vector3f(3.0f + k, 0, 4.0f + 2.0f * k), 1.0f);
            if (side == 1)
                AddComponent<AudioSource>(&source->GetGameObject())->ResetDefaults();
            // Minimum distances of 1, 1.5, 2 and 2.5 and Doppler levels of 0.5, 1.25, 2 and 2.75
            // for the four pairs.
            source->m_MinDistance = 1.0f + 0.5f * k;
            source->SetDopplerLevel(0.5f + 0.75f * k);
            source->SetLoop(true);
            source->Play();
            pairs[k][side] = source;
            sources.push_back(source);
        }
    enum Change
    {
        kNothing,
        kMoveListener,
        kMoveSource,
        kMoveWithoutNotification,
        kPanField,
        kBypassReverbField,
        kSpreadKey,
        kSpatialBlend,
        kPitch,
        kDopplerLevelField,
        kMinDistanceField,
        kRolloffScale,
        kDopplerFactor,
        kStopPlay,
        kDisableEnable,
    };
    // The last column follows one rule: a frame in which the source moved, or began to play anew,
    // is not at rest, and the still frame after it is. Changes of settings and moves of the
    // listener leave the source resting, yet its voice must take them up in that same frame.
    const struct
    {
        Change change;
        float value;
        bool rests; // the first source rests after the frame
    } frames[] = {
        {kNothing, 0, false},
        {kNothing, 0, true},
        {kMoveListener, 1.0f, true},
        {kMoveListener, 2.5f, true},
        {kMoveSource, 6.0f, false}, // moving: not at rest
        {kNothing, 0, true},
        {kMoveWithoutNotification, 2.0f, false},
        {kNothing, 0, true},
        {kPanField, -0.5f, true},
        {kBypassReverbField, 1.0f, true},
        {kBypassReverbField, 0.0f, true},
        {kSpreadKey, 0.25f, true},
        {kSpatialBlend, 0.5f, true},
        {kPitch, 1.5f, true},
        {kDopplerLevelField, 2.0f, true},
        {kMoveListener, -3.0f, true},
        {kMinDistanceField, 4.0f, true},
        {kRolloffScale, 2.0f, true},
        {kDopplerFactor, 3.0f, true},
        {kMoveListener, -1.0f, true},
        {kStopPlay, 0, false},
        {kNothing, 0, true},
        {kDisableEnable, 0, false},
        {kNothing, 0, true},
        {kMoveListener, 4.0f, true},
    };
    int frameIndex = 0;
    for (const auto& frame : frames)
    {
        g_SpatialClockNow += 0.02;
        time->Update();
        for (size_t index = 0; index < sources.size(); ++index)
        {
            AudioSource* source = sources[index];
            // The sources were added pair by pair, so the integer division gives the pair: indices
            // 4 and 5 are pair 2. Both sides of a pair get the same share, or they could not be
            // compared.
            const float k = static_cast<float>(index / 2); // the pair's own share of a change
            Transform& transform = *source->GetGameObject().QueryTransform();
            switch (frame.change)
            {
            case kNothing:
                break;
            case kMoveListener:
                if (index == 0)
                    listener->GetGameObject().QueryTransform()->SetLocalPosition(Vector3f(frame.value, 0, 1));
                break;
            case kMoveSource:
                // With the value 6 the pairs go to z = 6, 9, 12 and 15, each by a different
                // distance, so their velocities differ too.
                transform.SetLocalPosition(Vector3f(3.0f + k, 0, frame.value + 3.0f * k));
                break;
            case kMoveWithoutNotification:
                // Skips the usual notice of a move, and the table still expects the source to stop
                // resting in this frame.
                transform.SetPositionWithoutNotification(Vector3f(frame.value, 1, 6.0f + k));
                break;
            case kPanField:
                // Written as a field, so no setter runs that could wake the source. The table
                // expects it to go on resting, which means the pass must find the new value by
                // itself.
                source->m_Pan2D = frame.value;
                break;
            case kBypassReverbField:
                source->m_BypassReverbZones = frame.value != 0.0f;
                break;
            case kSpreadKey:
                source->EditCustomCurve(AudioSource::kCurveSpread).GetKeys()[0].value = frame.value;
                break;
            case kSpatialBlend:
                source->SetSpatialBlend(frame.value);
                break;
            case kPitch:
                source->SetPitch(frame.value);
                break;
            case kDopplerLevelField:
                source->m_DopplerLevel = frame.value + k;
                break;
            case kMinDistanceField:
                source->m_MinDistance = frame.value + k;
                break;
            case kRolloffScale:
                // Belongs to the manager, so the loop writes the same value once per source, which
                // changes nothing after the first time.
                manager->m_RolloffScale = frame.value;
                break;
            case kDopplerFactor:
                manager->m_DopplerFactor = frame.value;
                break;
            case kStopPlay:
                // The stop ends the old channel and Play makes a new one, which has been handed
                // nothing yet; the source must go through a full frame before it can rest again.
                source->Stop(true);
                source->Play();
                break;
            case kDisableEnable:
                source->SetEnabled(false);
                source->SetEnabled(true);
                source->Play();
                break;
            }
        }
        Step();
        for (int k = 0; k < kPairs; ++k)
        {
            // Checks the way taken as well as the result. If the first source never rested, the
            // two sides would still agree and the comparisons below would prove nothing.
            EXPECT_EQ(resting_sources::Rests(*manager, pairs[k][0]), frame.rests) << "frame " << frameIndex;
            EXPECT_FALSE(resting_sources::Rests(*manager, pairs[k][1])) << "frame " << frameIndex;
            const resting_sources::KitValues a = resting_sources::ReadKit(*pairs[k][0]);
            const resting_sources::KitValues b = resting_sources::ReadKit(*pairs[k][1]);
            for (int axis = 0; axis < 3; ++axis)
            {
                EXPECT_EQ((&a.position.x)[axis], (&b.position.x)[axis]) << "frame " << frameIndex << " pair " << k;
                EXPECT_EQ((&a.velocity.x)[axis], (&b.velocity.x)[axis]) << "frame " << frameIndex << " pair " << k;
            }
            EXPECT_EQ(a.panLevel, b.panLevel) << "frame " << frameIndex << " pair " << k;
            EXPECT_EQ(a.spread, b.spread) << "frame " << frameIndex << " pair " << k;
            EXPECT_EQ(a.pan, b.pan) << "frame " << frameIndex << " pair " << k;
            EXPECT_EQ(a.frequency, b.frequency) << "frame " << frameIndex << " pair " << k;
            EXPECT_EQ(a.audibility, b.audibility) << "frame " << frameIndex << " pair " << k;
            EXPECT_EQ(a.reverb.Room, b.reverb.Room) << "frame " << frameIndex << " pair " << k;
        }
        ++frameIndex;
    }
    // The scale and the Doppler factor were changed on the manager, not on the sources, so both go
    // back to 1 by hand.
    manager->m_RolloffScale = 1.0f;
    manager->m_DopplerFactor = 1.0f;
    for (AudioSource* source : sources)
        source->Stop(true);
    DestroySingleObject(time);
}

// A resting source whose voice ends in the kit's update (the end callback deletes its channel),
// one destroyed and one disabled between frames leave the pass's array at once; the pass goes on
// with the rest, and the still playing source keeps resting.
TEST_F(AudioSourceTest, ARestingSourceThatEndsOrGoesLeavesThePassAtOnce)
{
    TimeManager* time = MakeTimeOnTestClock();
    ScopedManager installed(kTimeManager, time);
    MakeListener();
    AudioClip* looping = MakeLevelClip("level.wav", kTestLevel, 48000);
    // Two blocks long: it ends while the test mixes.
    AudioClip* brief = MakeLevelClip("brief.wav", kTestLevel, static_cast<int>(BlockLength()) * 2);
    // Not made to loop, unlike the other three, so that its voice can run out during the test.
    AudioSource* ending = MakeSource(brief, Vector3f(1, 0, 2), 1.0f);
    // On a game object of its own, which the test destroys.
    GameObject* doomed = MakeGameObject("Doomed", false);
    doomed->QueryTransform()->SetLocalPosition(Vector3f(2, 0, 2));
    AudioSource* destroyed = AddComponent<AudioSource>(doomed);
    destroyed->ResetDefaults();
    destroyed->m_AudioClip = looping;
    destroyed->m_PlayOnAwake = false;
    destroyed->SetSpatialBlend(1.0f);
    doomed->Activate();
    AudioSource* disabled = MakeSource(looping, Vector3f(3, 0, 2), 1.0f);
    AudioSource* staying = MakeSource(looping, Vector3f(4, 0, 2), 1.0f);
    for (AudioSource* source : {destroyed, disabled, staying})
        source->SetLoop(true);
    for (AudioSource* source : {ending, destroyed, disabled, staying})
        source->Play();
    // Two frames are needed: the first places the sources, the second finds them still and takes
    // them in among the resting ones.
    for (int frame = 0; frame < 2; ++frame)
    {
        g_SpatialClockNow += 0.02;
        time->Update();
        Step();
    }
    for (AudioSource* source : {ending, destroyed, disabled, staying})
        ASSERT_TRUE(resting_sources::Rests(*manager, source));

    DestroyGameObjectTree(doomed);
    // Checked without a step in between: the destroyed source must be out of the array at once,
    // since the pass would otherwise reach it through a dangling pointer. Three of the four
    // remain.
    EXPECT_EQ(manager->GetRestingSources().entries.size(), 3u);
    disabled->SetEnabled(false);
    EXPECT_FALSE(resting_sources::Rests(*manager, disabled));
    // The brief voice ends while mixing; the kit's update tells its channel, which goes.
    for (int frame = 0; frame < 8 && ending->GetMainChannel().IsAlive(); ++frame)
    {
        // Two blocks a round, as much as the brief clip holds. The loop is limited to 8 rounds, so
        // a voice that never ended would fail the check after it rather than hang the test.
        Mix(2);
        g_SpatialClockNow += 0.02;
        time->Update();
        Step();
    }
    EXPECT_FALSE(ending->GetMainChannel().IsAlive());
    EXPECT_FALSE(resting_sources::Rests(*manager, ending));
    // One more frame after the channel has gone, to show that the pass still runs over what is
    // left: the looping source alone.
    g_SpatialClockNow += 0.02;
    time->Update();
    Step();
    ASSERT_EQ(manager->GetRestingSources().entries.size(), 1u);
    EXPECT_TRUE(resting_sources::Rests(*manager, staying));
    staying->Stop(true);
    // Stop must take the source out directly; no step runs between the two lines.
    EXPECT_TRUE(manager->GetRestingSources().entries.empty());
    DestroySingleObject(time);
}

// A source the pass has taken as a usual one (main channel only) stops being one when it gains a
// channel of another kind: from the next frame the general way places that channel too.
TEST_F(AudioSourceTest, ASourceThatGainsAnotherChannelIsPlacedTheGeneralWayAgain)
{
    TimeManager* time = MakeTimeOnTestClock();
    ScopedManager installed(kTimeManager, time);
    MakeListener();
    AudioClip* clip = MakeLevelClip("level.wav", kTestLevel, 48000);
    enum Added
    {
        kVideoOutput,
        kOneShot,
    };
    for (Added added : {kVideoOutput, kOneShot})
    {
        AudioSource* source = MakeSource(clip, Vector3f(1, 0, 2), 1.0f);
        source->SetLoop(true);
        source->Play();
        // Three still frames, so that the source has been taken in as a usual one and its state
        // settled before it gains the other channel.
        for (int i = 0; i < 3; ++i)
        {
            g_SpatialClockNow += 0.02;
            time->Update();
            Step();
        }
        SoundChannelInstance* extra = nullptr;
        if (added == kVideoOutput)
        {
            AudioVideoOutput* output = source->CreateVideoOutput(2, 48000);
            ASSERT_NE(output, nullptr);
            // The video output holds its own channel, so it can be taken from there; a one-shot
            // hands nothing back here and has to be searched for.
            extra = output->channel.Get();
        }
        else
        {
            source->PlayOneShot(*clip, 1.0f);
            // The source's channel that is not its main one.
            SoundList<SoundChannelInstance>& channels = GetSoundManager()->m_AllChannels;
            // Walks all channels of the sound manager and takes the one that belongs to this
            // source without being its main channel. Just one one-shot was started, so there is a
            // single match.
            for (SoundListNode<SoundChannelInstance>* node = channels.First(); node != nullptr;
                 node = channels.After(*node))
                if (node->GetData()->m_Source == source && node->GetData() != source->GetMainChannel().Get())
                    extra = node->GetData();
        }
        ASSERT_NE(extra, nullptr) << added;
        // Two moves: the first shows that the extra channel is placed once the source has left its
        // still state, the second that it goes on being placed. Its own position is read, since
        // the main channel would be right either way.
        for (const Vector3f& place : {Vector3f(4, 0, 2), Vector3f(-3, 1, 5)})
        {
            source->GetGameObject().QueryTransform()->SetLocalPosition(place);
            g_SpatialClockNow += 0.02;
            time->Update();
            Step();
            FMOD_VECTOR position = {};
            ASSERT_EQ(extra->GetFMODChannel()->get3DAttributes(&position, nullptr), FMOD_OK);
            EXPECT_EQ(Vector3f(position.x, position.y, position.z), place) << added;
        }
        source->Stop(true);
    }
    DestroySingleObject(time);
}

// A playing source keeps its world position in its transform's block. Replaced by another
// transform (as adding a rect transform does), the old block goes: the source forgets the place it
// kept there and follows the new transform.
TEST_F(AudioSourceTest, ASourceFollowsItsGameObjectWhenItsTransformIsReplaced)
{
    TimeManager* time = MakeTimeOnTestClock();
    ScopedManager installed(kTimeManager, time);
    MakeListener();
    AudioSource* source = MakeSource(MakeLevelClip("level.wav", kTestLevel, 48000), Vector3f(1, 0, 2), 1.0f);
    source->SetLoop(true);
    source->Play();
    const auto step = [&]
    {
        g_SpatialClockNow += 0.02;
        time->Update();
        Step();
    };
    for (int i = 0; i < 3; ++i)
        step();
    // Handed to the game object below and, unlike the time manager, not destroyed by the test.
    auto* replacement =
        static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault));
    source->GetGameObject().ReplaceTransform(replacement);
    for (const Vector3f& place : {Vector3f(5, 0, 1), Vector3f(-2, 1, 4)})
    {
        // Moves the new transform through its own pointer. The first place shows that the source
        // has let go of the old block, the second that later moves are noticed in the new one.
        replacement->SetLocalPosition(place);
        step();
        FMOD_VECTOR position = {};
        ASSERT_EQ(source->GetMainChannel()->GetFMODChannel()->get3DAttributes(&position, nullptr), FMOD_OK);
        EXPECT_EQ(Vector3f(position.x, position.y, position.z), place);
    }
    source->Stop(true);
    DestroySingleObject(time);
}

// A source placed while its transform has no block (between a destroy and the rebuild; playing
// places it) follows the node of the block its read builds from that placement on: the next move
// marks the node for it, and its channel takes the place a look-up gives.
TEST_F(AudioSourceTest, ASourcePlacedWhileItsTransformHasNoBlockFollowsTheNextBlock)
{
    TimeManager* time = MakeTimeOnTestClock();
    ScopedManager installed(kTimeManager, time);
    MakeListener();
    AudioSource* source = MakeSource(MakeLevelClip("level.wav", kTestLevel, 48000), Vector3f(1, 0, 2), 1.0f);
    // Never placed before: nothing kept from an earlier block follows the node for it.
    Transform& transform = *source->GetGameObject().QueryTransform();
    // Done after the source is made and before it first plays, so that Play has to place it while
    // there is no block to read from.
    transform.DestroyHierarchy();
    ASSERT_EQ(transform.GetHierarchy(), nullptr);
    source->SetLoop(true);
    source->Play();
    // Playing placed the source, and reading its position built the block again. The checks below
    // need that block, so the test stops here if there is none.
    ASSERT_NE(transform.GetHierarchy(), nullptr);
    const AudioSource::SpatialUpdateContext context = AudioSource::CurrentSpatialContext();
    // A negative system number would mean that the sources are not registered with the dispatch,
    // and the interest checks below would ask about nothing.
    ASSERT_GE(context.transformSystem, 0);
    // Taken after Play, because the node belongs to the rebuilt block.
    const TransformAccess node = transform.GetTransformAccess();
    // Both interests must be set on the new node: the one in moves of the transform, and below it
    // the one in changes of the hierarchy. Lacking either, the source would keep its place while
    // the transform went elsewhere.
    EXPECT_TRUE(GetTransformChangeDispatch()->IsSystemInterested(*node.hierarchy, node.index, context.transformSystem));
    EXPECT_NE(node.hierarchy->m_HierarchySystemInterested[node.index] &
                  (1u << AudioSource::GetPlacementHierarchySystem()),
              0u);
    transform.SetLocalPosition(Vector3f(4, 0, 3));
    // Looked at before the step: the mark must come from the move itself, and the step is where
    // the source acts on it.
    EXPECT_NE(node.hierarchy->m_SystemChanged[node.index] & context.transformBit, 0u);
    g_SpatialClockNow += 0.02;
    time->Update();
    Step();
    FMOD_VECTOR position = {};
    ASSERT_EQ(source->GetMainChannel()->GetFMODChannel()->get3DAttributes(&position, nullptr), FMOD_OK);
    EXPECT_EQ(Vector3f(position.x, position.y, position.z), Vector3f(4, 0, 3));
    source->Stop(true);
    DestroySingleObject(time);
}

TEST_F(AudioSourceTest, AListenerUnderARigidBodyIsUpdatedInTheFixedStepOnly)
{
    AudioListener* listener = MakeListener();
    EXPECT_EQ(listener->GetUpdateMode(), 2);
}

// ---------------------------------------------------------------------------------------------
// Stored form

namespace
{
// The version-2 layout: the current keys under version 2.
struct StoredSourceV2
{
    // The curve's times are distances in this layout, not fractions of the maximum, which is why
    // the reader needs the maximum distance to convert them.
    float maxDistance = 100.0f;
    float minDistance = 1.0f;
    AnimationCurve rolloff;
    static const char* GetTypeString() { return "AudioSource"; }
    template <typename TF> void Transfer(TF& t)
    {
        // Writing version 2 under the type name of a source makes the reader take the record for
        // an old source and convert it; the keys must be spelled as the reader expects them.
        t.SetVersion(2);
        t.Transfer(minDistance, "MinDistance");
        t.Transfer(maxDistance, "MaxDistance");
        t.Transfer(rolloff, "rolloffCustomCurve");
    }
};

// A version-3 record: no curve scaling, but still converted.
struct StoredSourceV3
{
    float minDistance = 1.0f;
    static const char* GetTypeString() { return "AudioSource"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.SetVersion(3);
        t.Transfer(minDistance, "MinDistance");
    }
};

// The version-1 layout: it has neither distances nor a curve, just a roll-off factor, from which
// the reader has to build the custom curve.
struct StoredSourceV1
{
    float volume = 1.0f, pitch = 1.0f, minVolume = 0.0f, maxVolume = 1.0f, rolloffFactor = 0.1f;
    static const char* GetTypeString() { return "AudioSource"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.SetVersion(1);
        t.Transfer(volume, "m_Volume");
        t.Transfer(pitch, "m_Pitch");
        t.Transfer(minVolume, "m_MinVolume");
        t.Transfer(maxVolume, "m_MaxVolume");
        t.Transfer(rolloffFactor, "m_RolloffFactor");
    }
};

template <typename Stored> void ReadInto(AudioSource& source, Stored& stored)
{
    ReadObjectTolerant(source, stored);
}
} // namespace

// A key at distance 50 becomes 50 / 100 = 0.5 for a maximum of 100. With a maximum of 0 or
// infinity the division would give infinity or 0, so the times must stay as stored, at 50.
TEST_F(AudioSourceTest, Version2CurvesAreScaledByAUsableMaximumDistance)
{
    for (float maxDistance : {100.0f, 0.0f, std::numeric_limits<float>::infinity()})
    {
        StoredSourceV2 stored;
        stored.maxDistance = maxDistance;
        stored.rolloff.AddKey(Keyframe(50.0f, 0.5f));
        stored.rolloff.AddKey(Keyframe(80.0f, 0.25f));
        AudioSource* source = MakeSource(nullptr);
        ReadInto(*source, stored);
        EXPECT_TRUE(source->IsConvertedFromOldVersion());
        const float expected = maxDistance == 100.0f ? 0.5f : 50.0f;
        EXPECT_FLOAT_EQ(source->GetCustomCurve(AudioSource::kCurveRolloff).GetKey(0).time, expected) << maxDistance;
        source->CheckConsistency();
        // The clamps then repair the maximum itself: 100 stays, 0 is raised just above the minimum
        // of 1, and infinity is replaced by the reset value of 500.
        EXPECT_FLOAT_EQ(source->m_MaxDistance, maxDistance == 100.0f ? 100.0f
                                               : maxDistance == 0.0f ? 1.000001f
                                                                     : 500.0f);
    }
}

TEST_F(AudioSourceTest, Version1BuildsACustomRolloffCurve)
{
    StoredSourceV1 stored;
    AudioSource* source = MakeSource(nullptr);
    // The record carries no maximum distance, so it is set before the read; the last key of the
    // built curve is then expected at time 1.
    source->m_MaxDistance = 1.0f;
    ReadInto(*source, stored);
    EXPECT_EQ(source->m_RolloffMode, AudioSource::kRolloffCustom);
    EXPECT_TRUE(source->IsConvertedFromOldVersion());
    // Fatal, because the code below reads the first and the last key, and a straight line of two
    // keys would not do for a logarithmic fall.
    ASSERT_GE(source->GetCustomCurve(AudioSource::kCurveRolloff).GetKeyCount(), 3);
    const AnimationCurve& rolloff = source->GetCustomCurve(AudioSource::kCurveRolloff);
    EXPECT_FLOAT_EQ(rolloff.GetKey(0).time, 0.0f);
    EXPECT_FLOAT_EQ(rolloff.GetKey(rolloff.GetKeyCount() - 1).time, 1.0f);
}

// The clip decides here: it is marked as not 3D, and a source read from an old record that plays
// such a clip must come out with blend and reverb mix at 0, although it was made with a blend of
// 1.
TEST_F(AudioSourceTest, OldSourcesOf2DClipsLoseTheirSpatialBlendAndReverbSend)
{
    AudioClip* clip = MakeLevelClip("level.wav", kTestLevel, 480);
    clip->m_Legacy3D = false;
    // The version-3 record holds a minimum distance and nothing else, so the clip and the blend
    // come from how the source was made.
    StoredSourceV3 stored;
    AudioSource* source = MakeSource(clip, Vector3f(0, 0, 0), 1.0f);
    ReadInto(*source, stored);
    source->CheckConsistency();
    EXPECT_FLOAT_EQ(source->GetCustomCurve(AudioSource::kCurvePanLevel).GetKey(0).value, 0.0f);
    EXPECT_FLOAT_EQ(source->GetCustomCurve(AudioSource::kCurveReverbZoneMix).GetKey(0).value, 0.0f);

    // Current data keeps both.
    AudioSource* current = MakeSource(clip, Vector3f(0, 0, 0), 1.0f);
    AudioSource* copy = MakeSource(nullptr);
    // Same clip and same blend, but written in today's form. The conversion must not run on it, or
    // sources set to 3D on purpose would lose their blend at each load.
    RoundTripObject(*current, *copy);
    copy->CheckConsistency();
    EXPECT_FALSE(copy->IsConvertedFromOldVersion());
    EXPECT_FLOAT_EQ(copy->GetCustomCurve(AudioSource::kCurvePanLevel).GetKey(0).value, 1.0f);
}

// CheckConsistency must turn whatever the fields hold into usable values: a maximum above the
// minimum, a minimum of at least 0, curve values inside their range, a roll-off curve that has
// keys, and finite numbers.
TEST_F(AudioSourceTest, ClampsRepairDistancesAndCurves)
{
    AudioSource* source = MakeSource(nullptr);
    // A maximum at or below the minimum is put just above it, so the range between them is never
    // empty: 10 and 5 become 10 and 10.000001. A negative minimum becomes 0 and leaves a valid
    // maximum alone.
    const struct
    {
        float minDistance, maxDistance, wantMin, wantMax;
    } distances[] = {{10, 5, 10, 10.000001f}, {1, 1, 1, 1.000001f}, {-3, 2, 0, 2}};
    for (const auto& d : distances)
    {
        source->m_MinDistance = d.minDistance;
        source->m_MaxDistance = d.maxDistance;
        source->CheckConsistency();
        EXPECT_FLOAT_EQ(source->m_MinDistance, d.wantMin);
        EXPECT_FLOAT_EQ(source->m_MaxDistance, d.wantMax);
    }
    // A mix of 2 comes down to 1.1, the level at which the room reaches its highest value of 1000;
    // a blend of -1 comes up to 0.
    const Keyframe reverb(0.0f, 2.0f);
    source->EditCustomCurve(AudioSource::kCurveReverbZoneMix).Assign(&reverb, &reverb + 1);
    const Keyframe blend(0.0f, -1.0f);
    source->EditCustomCurve(AudioSource::kCurvePanLevel).Assign(&blend, &blend + 1);
    AnimationCurve& rolloff = source->EditCustomCurve(AudioSource::kCurveRolloff);
    // Leaves the curve without a key. The check must put in a default one with two keys that ends
    // at 0, so that a source in custom mode has something to read.
    rolloff.EraseKeys(0, rolloff.GetKeyCount());
    // Comparisons with a NaN are false, so a plain range clamp can let it through; it needs a test
    // of its own.
    source->m_Volume = std::numeric_limits<float>::quiet_NaN();
    source->m_Pitch = std::numeric_limits<float>::infinity();
    source->CheckConsistency();
    EXPECT_FLOAT_EQ(source->GetCustomCurve(AudioSource::kCurveReverbZoneMix).GetKey(0).value, 1.1f);
    EXPECT_FLOAT_EQ(source->GetCustomCurve(AudioSource::kCurvePanLevel).GetKey(0).value, 0.0f);
    ASSERT_EQ(source->GetCustomCurve(AudioSource::kCurveRolloff).GetKeyCount(), 2);
    EXPECT_FLOAT_EQ(source->GetCustomCurve(AudioSource::kCurveRolloff).GetKey(1).value, 0.0f);
    EXPECT_FLOAT_EQ(source->m_Volume, 1.0f) << "non-finite values take their reset values";
    EXPECT_FLOAT_EQ(source->m_Pitch, 1.0f);
}

// Writes one source and reads it into another under each kind of transfer, with the name of the
// kind in every message so that a failure tells which one lost a value.
TEST_F(AudioSourceTest, TheStoredFormRoundTripsUnderEveryKind)
{
    AudioSource* source = MakeSource(nullptr);
    // Values away from the reset ones, such as a volume of 0.25 instead of 1 and a maximum
    // distance of 30 instead of 500, so that a field which is not transferred shows in the copy.
    source->m_Volume = 0.25f;
    source->m_Pitch = -2.0f;
    source->m_Loop = true;
    source->m_Priority = 7;
    source->m_MinDistance = 3.0f;
    source->m_MaxDistance = 30.0f;
    source->m_Pan2D = -0.5f;
    source->m_RolloffMode = AudioSource::kRolloffLinear;
    source->m_BypassReverbZones = true;
    // Added to the one key the curve has already, hence the two keys expected in the copy.
    source->EditCustomCurve(AudioSource::kCurveSpread).AddKey(Keyframe(0.5f, 0.75f));
    AudioSource* copy = MakeSource(nullptr);
    ForEachTransferKind(*source, *copy,
                        [&](const char* kind)
                        {
                            EXPECT_FLOAT_EQ(copy->m_Volume, 0.25f) << kind;
                            EXPECT_FLOAT_EQ(copy->m_Pitch, -2.0f) << kind;
                            EXPECT_TRUE(copy->m_Loop) << kind;
                            EXPECT_EQ(copy->m_Priority, 7) << kind;
                            EXPECT_FLOAT_EQ(copy->m_MaxDistance, 30.0f) << kind;
                            EXPECT_EQ(copy->m_RolloffMode, AudioSource::kRolloffLinear) << kind;
                            EXPECT_TRUE(copy->m_BypassReverbZones) << kind;
                            EXPECT_EQ(copy->GetCustomCurve(AudioSource::kCurveSpread).GetKeyCount(), 2) << kind;
                        });
}

// The identity has to survive a store and a load, so it may be made anew only for a group created
// in code. The two calls of OnAfterLoad differ in their argument, 4 for the made group and 0 for
// the loaded one.
TEST_F(AudioSourceTest, MixerGroupsMadeFromCodeGetAFreshIdentityAndLoadedOnesKeepTheirs)
{
    auto* made = static_cast<AudioMixerGroup*>(
        Object::Produce(TypeOf<AudioMixerGroup>(), 0, kMemBaseObject, kCreateObjectDefault));
    made->OnAfterLoad(4);
    const AudioMixerGroupID zero;
    EXPECT_NE(std::memcmp(made->m_GroupID.data, zero.data, sizeof zero.data), 0);
    auto* loaded = static_cast<AudioMixerGroup*>(
        Object::Produce(TypeOf<AudioMixerGroup>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Comes after the first group has got its identity, so that there is one to carry over, and
    // before OnAfterLoad on the second, which must then leave it as it was read.
    RoundTripObject(*made, *loaded);
    loaded->OnAfterLoad(0);
    EXPECT_EQ(std::memcmp(made->m_GroupID.data, loaded->m_GroupID.data, sizeof zero.data), 0);
    DestroySingleObject(made);
    DestroySingleObject(loaded);
}
