// The animation-event sounds and the audio fader: the direction filter over the own Animation's
// states (a table of speeds and enabled flags), the multi-clip index outside the array, the random
// pick; the fader's linear steps, a zero-time fade in a paused frame, an ambiguous source, the saved
// fade and records with values outside their ranges.
#include "Game/Objects/AnimationEventSounds.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <cmath>

namespace GameTest::AnimationEventSoundsSuite
{
// Drives the sound components by hand, calling their methods directly, and checks the results
// through pooled source counts, audio source volumes, failed asserts and log lines. The lid tests
// put an Animation with two states beside the components, set each state's enabled flag and speed,
// and then see which play calls add a pooled source. The fader tests derive from the same fixture:
// they build an object with some number of audio sources, start a fade, and call Update with a
// frame time they set themselves. The last of them sends a fade through a saved record and back.
class EventSoundsTest : public PuzzleFixture
{
  protected:
    void TearDown() override
    {
        // The base teardown runs first, so the clips are destroyed only after it has finished with
        // the fixture's own objects.
        PuzzleFixture::TearDown();
        for (::AnimationClip* clip : legacyClips)
            DestroySingleObject(clip);
    }
    // A lid whose Animation holds two states, "Open" and "Shake".
    qv::Ref<TarvoEngine::GameObject> Lid(const char* name)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        qv::Ref<TarvoEngine::Animation> animation = go->AddComponent<TarvoEngine::Animation>();
        for (const char* clip : {"Open", "Shake"})
        {
            // Clips share the names of their states, so SetState can look a state up by the same
            // text. The native pointer is kept because the wrapper handed to AddClip is not what
            // TearDown destroys.
            legacyClips.push_back(MakeLegacyClip(clip, 1.0f));
            animation->AddClip(
                qv::AsObject<TarvoEngine::AnimationClip>(GetOrCreateScriptingWrapper(legacyClips.back())), Text(clip));
        }
        return go;
    }
    // Works only for names that Lid added, since the state found is used directly.
    static void SetState(const qv::Ref<TarvoEngine::GameObject>& go, const char* name, bool enabled, float speed)
    {
        qv::Ref<TarvoEngine::AnimationState> s = go->GetComponent<TarvoEngine::Animation>()->get_Item(Text(name));
        s->set_enabled(enabled);
        s->set_speed(speed);
    }
    size_t Warnings() const
    {
        // rfind with position 0 can match only at the start of a line, so a "2 " further along is
        // not counted. The count covers the whole log, so a test that wants the warnings of one
        // call clears the log first.
        return size_t(std::count_if(LogLines().begin(), LogLines().end(),
                                    [](const std::string& l) { return l.rfind("2 ", 0) == 0; }));
    }
    // Native clips made by Lid, two per call, owned by the fixture until TearDown.
    std::vector<::AnimationClip*> legacyClips;
};

TEST_F(EventSoundsTest, OnlyTheDirectionTheOwnAnimationRunsPlaysItsClip)
{
    struct Case
    {
        const char* what;
        bool openEnabled;
        float openSpeed;
        bool shakeEnabled;
        float shakeSpeed;
        bool forward, backward;
    };
    // An enabled state with a positive speed holds back the backward sound, and one with a
    // negative speed the forward sound. Disabled states have no say and speed 0 blocks neither, so
    // the third row plays both. In the last row each state blocks the other's direction and
    // nothing plays.
    const Case cases[] = {
        {"enabled +1", true, 1.0f, false, 0.0f, true, false},
        {"enabled -1", true, -1.0f, false, 0.0f, false, true},
        {"disabled -1 with enabled 0", false, -1.0f, true, 0.0f, true, true},
        {"no enabled state", false, 1.0f, false, -1.0f, true, true},
        {"+1 and -1 both enabled", true, 1.0f, true, -1.0f, false, false},
    };
    qv::Ref<TarvoEngine::AudioClip> clip = Clip("creak.wav", 0.2f);
    int i = 0;
    for (const Case& c : cases)
    {
        qv::Ref<TarvoEngine::GameObject> go = Lid("Lid");
        SetState(go, "Open", c.openEnabled, c.openSpeed);
        SetState(go, "Shake", c.shakeEnabled, c.shakeSpeed);
        qv::Ref<Game::AnimEventPlayClip> single = go->AddComponent<Game::AnimEventPlayClip>();
        single->Clip = clip;
        qv::Ref<Game::AnimEventPlayMultiClips> multi = go->AddComponent<Game::AnimEventPlayMultiClips>();
        multi->Clips = Game::AudioClipArray::New(1);
        multi->Clips->Data()[0] = clip;
        // The same clip serves every row, so sources from earlier rows are still counted. Only the
        // difference from this baseline belongs to the current row.
        const int32_t before = PooledWith(clip);
        single->PlayForward();
        EXPECT_EQ(PooledWith(clip) - before, c.forward ? 1 : 0) << c.what << ": forward";
        single->PlayBackward();
        EXPECT_EQ(PooledWith(clip) - before, (c.forward ? 1 : 0) + (c.backward ? 1 : 0)) << c.what << ": backward";
        multi->PlayForward(0);
        multi->PlayBackward(0);
        // The total includes the two single-clip calls above. With both directions open it goes 1,
        // 2, then 4.
        EXPECT_EQ(PooledWith(clip) - before, 2 * ((c.forward ? 1 : 0) + (c.backward ? 1 : 0))) << c.what << ": multi";
        ++i;
    }
    // A missing clip plays nothing.
    qv::Ref<Game::AnimEventPlayClip> silent = Make("Silent")->AddComponent<Game::AnimEventPlayClip>();
    EXPECT_NO_THROW(silent->PlayForward());
}

TEST_F(EventSoundsTest, AMultiClipIndexPastTheClipsIsAssertedAndPlaysNothing)
{
    FailedAsserts asserts;
    qv::Ref<Game::AnimEventPlayMultiClips> multi = Make("Drawer")->AddComponent<Game::AnimEventPlayMultiClips>();
    multi->Clips = Game::AudioClipArray::New(3);
    for (int32_t i = 0; i < 3; ++i)
        multi->Clips->Data()[i] = Clip(i == 0 ? "a.wav" : i == 1 ? "b.wav" : "c.wav", 0.1f);
    // For three clips, 3 is the first index past the end and -1 the first below it, so both bounds
    // are covered.
    multi->PlayForward(3);
    multi->PlayBackward(-1);
    ASSERT_EQ(asserts.size(), 2u);
    EXPECT_NE(asserts[0].find("Drawer"), std::string::npos) << asserts[0];
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(PooledWith(multi->Clips->Data()[i]), 0);
    // The last valid index still plays and adds no assert, which shows that the bound is not one
    // too low.
    multi->PlayForward(2);
    EXPECT_EQ(PooledWith(multi->Clips->Data()[2]), 1);
    EXPECT_EQ(asserts.size(), 2u);
}

TEST_F(EventSoundsTest, TheRandomSoundPlaysOneClipOfItsListAndNothingForAnEmptyList)
{
    qv::Ref<Game::RandomEventSound> random = Make("Bells")->AddComponent<Game::RandomEventSound>();
    // Called once before any list is assigned and once with an empty list; neither may throw.
    random->PlayRandom();
    random->Clips = qv::New<Game::AudioClipList>();
    random->PlayRandom();
    qv::Ref<TarvoEngine::AudioClip> a = Clip("ding.wav", 0.1f);
    qv::Ref<TarvoEngine::AudioClip> b = Clip("dong.wav", 0.1f);
    random->Clips->Add(a);
    random->Clips->Add(b);
    for (int i = 0; i < 20; ++i)
        random->PlayRandom();
    // The picks are random, so the split between the two clips is not checked. The sum is capped
    // by the pool's size, not by the 20 calls.
    EXPECT_GT(PooledWith(a) + PooledWith(b), 0);
    EXPECT_LE(PooledWith(a) + PooledWith(b), Game::SoundPool::kMaxSources);
}

class FaderTest : public EventSoundsTest
{
  protected:
    // Only the first source gets "tune.wav"; further ones get "hum.wav". Awake is called by hand
    // once the sources are in place, and zero sources is a valid request.
    qv::Ref<Game::AudioSourceFader> FaderWith(int sources, qv::Ref<TarvoEngine::GameObject>& go)
    {
        go = Make("Radio");
        for (int i = 0; i < sources; ++i)
            go->AddComponent<TarvoEngine::AudioSource>()->set_clip(Clip(i == 0 ? "tune.wav" : "hum.wav", 5.0f));
        qv::Ref<Game::AudioSourceFader> fader = go->AddComponent<Game::AudioSourceFader>();
        fader->Awake();
        return fader;
    }
};

TEST_F(FaderTest, ATwoSecondFadeAtHalfSecondFramesStepsLinearlyThenDisables)
{
    qv::Ref<TarvoEngine::GameObject> go;
    qv::Ref<Game::AudioSourceFader> fader = FaderWith(1, go);
    qv::Ref<TarvoEngine::AudioSource> source = fader->FindSource();
    EXPECT_FALSE(fader->get_enabled());
    EXPECT_FLOAT_EQ(fader->targetVolume, 1.0f);
    fader->FadeTo(0.0f, 2.0f);
    EXPECT_TRUE(fader->get_enabled());
    s_DeltaTime = 0.5f;
    std::vector<float> steps;
    // From volume 1 over 2 seconds, each half-second frame takes off 0.25. The fourth frame
    // reaches 0 with the fader still enabled, and the fifth finds no time left and disables it.
    // The limit of 6 ends the loop even if the fader never stops.
    for (int i = 0; i < 6 && fader->get_enabled(); ++i)
    {
        fader->Update();
        steps.push_back(source->get_volume());
    }
    ASSERT_EQ(steps.size(), 5u) << "four steps, then the landing frame disables";
    const float expected[] = {0.75f, 0.5f, 0.25f, 0.0f, 0.0f};
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_NEAR(steps[i], expected[i], 1e-5f) << i;
    EXPECT_FALSE(fader->get_enabled());

    // No time left lands also in a paused frame.
    source->set_volume(0.8f);
    fader->FadeTo(0.0f, 0.0f);
    s_DeltaTime = 0.0f;
    fader->Update();
    EXPECT_EQ(source->get_volume(), 0.0f);
    EXPECT_FALSE(fader->get_enabled());

    // Arguments that are not numbers are asserted and ignored.
    FailedAsserts asserts;
    // One bad value per argument: a NaN target, then an infinite duration. The target stays at the
    // 0 of the previous fade, and the fader stays disabled.
    fader->FadeTo(std::nanf(""), 1.0f);
    fader->FadeTo(0.5f, std::numeric_limits<float>::infinity());
    EXPECT_EQ(asserts.size(), 2u);
    EXPECT_FALSE(fader->get_enabled());
    EXPECT_EQ(fader->targetVolume, 0.0f);
}

TEST_F(FaderTest, WithoutAClipTwoSourcesAreAssertedAndTheFaderDisables)
{
    FailedAsserts asserts;
    qv::Ref<TarvoEngine::GameObject> go;
    qv::Ref<Game::AudioSourceFader> fader = FaderWith(2, go);
    // Drops whatever was asserted during setup, so the first entry checked below comes from the
    // fade itself.
    asserts.clear();
    fader->FadeTo(0.0f, 1.0f);
    fader->Update();
    EXPECT_FALSE(fader->get_enabled());
    ASSERT_GE(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("2"), std::string::npos) << asserts[0];
    EXPECT_NE(asserts[0].find("Radio"), std::string::npos) << asserts[0];
    // With the clip the right source is found.
    fader->Clip = go->GetComponents<TarvoEngine::AudioSource>()->Data()[1]->get_clip();
    // The two sources hold different clips, so the second one's clip singles it out.
    EXPECT_EQ(fader->FindSource().get(), go->GetComponents<TarvoEngine::AudioSource>()->Data()[1].get());
}

TEST_F(FaderTest, AHalfDoneFadeIsSavedAndResumedAndABadRecordIsRepairedWithOneWarning)
{
    qv::Ref<TarvoEngine::GameObject> go;
    qv::Ref<Game::AudioSourceFader> fader = FaderWith(1, go);
    qv::Ref<TarvoEngine::AudioSource> source = fader->FindSource();
    source->Play();
    fader->FadeTo(0.0f, 2.0f);
    s_DeltaTime = 0.5f;
    fader->Update();
    fader->Update();
    qv::Ref<Game::SavedState> saved = fader->CreateState();
    fader->SaveState(saved);
    // This is the same record as saved, seen as its derived type, so the values written through it
    // below are what LoadState reads.
    auto fade = qv::As<Game::AudioSourceFader::SavedFade>(saved);
    ASSERT_FALSE(fade.IsNull());
    EXPECT_TRUE(fade->Playing);
    EXPECT_TRUE(fade->Enabled);
    EXPECT_NEAR(fade->Volume, 0.5f, 1e-5f);
    EXPECT_NEAR(fade->RemainingTime, 1.0f, 1e-5f);

    // The live state is moved away from the record, so the checks after LoadState pass only if it
    // restores playback, volume and the enabled flag.
    source->Stop();
    source->set_volume(1.0f);
    fader->set_enabled(false);
    fader->LoadState(saved, 0);
    EXPECT_TRUE(source->get_isPlaying());
    EXPECT_TRUE(fader->get_enabled());
    EXPECT_NEAR(source->get_volume(), 0.5f, 1e-5f);
    fader->Update();
    EXPECT_NEAR(source->get_volume(), 0.25f, 1e-5f) << "the fade goes on from where it was saved";

    struct Bad
    {
        // The first three floats go into the record; the next three are the values expected after
        // loading.
        float target, volume, remaining;
        float wantTarget, wantVolume, wantRemaining;
    };
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    // A NaN target becomes 0, a NaN volume 1 and an infinite time 0. Finite values are clamped:
    // target 2 to 1, volume -1 to 0, time -3 to 0. That third record has three bad fields and
    // still gives one warning.
    for (const Bad& b : {Bad{nan, 0.5f, 1.0f, 0.0f, 0.5f, 1.0f}, Bad{0.2f, nan, 1.0f, 0.2f, 1.0f, 1.0f},
                         Bad{2.0f, -1.0f, -3.0f, 1.0f, 0.0f, 0.0f}, Bad{0.2f, 0.3f, inf, 0.2f, 0.3f, 0.0f}})
    {
        fade->TargetVolume = b.target;
        fade->Volume = b.volume;
        fade->RemainingTime = b.remaining;
        LogLines().clear();
        fader->LoadState(saved, 0);
        EXPECT_EQ(Warnings(), 1u) << "one warning per record";
        EXPECT_FLOAT_EQ(fader->targetVolume, b.wantTarget);
        EXPECT_FLOAT_EQ(source->get_volume(), b.wantVolume);
        EXPECT_FLOAT_EQ(fader->remainingTime, b.wantRemaining);
        fader->Update();
        EXPECT_TRUE(std::isfinite(source->get_volume()));
    }
    // Without a source only Playing is written.
    qv::Ref<TarvoEngine::GameObject> bare;
    qv::Ref<Game::AudioSourceFader> lone = FaderWith(0, bare);
    qv::Ref<Game::SavedState> empty = lone->CreateState();
    // Set to true beforehand so that the false found afterwards must have been written by
    // SaveState. Volume keeps the 1 it has in a new record.
    qv::As<Game::AudioSourceFader::SavedFade>(empty)->Playing = true;
    lone->SaveState(empty);
    EXPECT_FALSE(qv::As<Game::AudioSourceFader::SavedFade>(empty)->Playing);
    EXPECT_FLOAT_EQ(qv::As<Game::AudioSourceFader::SavedFade>(empty)->Volume, 1.0f);
}
} // namespace GameTest::AnimationEventSoundsSuite
