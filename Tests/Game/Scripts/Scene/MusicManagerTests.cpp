// The music manager over the mixer stand-in (null output), frames of 0.5 s of game time with the
// mixer moved on first: the cross-fade that carries the position over (round a shorter mood), a
// switch to the current mood, an unknown mood, stopping the others, the theme from silence and
// during mood music with its loop after the intro, and Create with a manager present.
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <cmath>

namespace GameTest
{
namespace
{
using Game::MusicManager;

class MusicManagerTest : public PuzzleFixture
{
  protected:
    static constexpr float kFrame = 0.5f;

    // Moods "A" and "B" of those lengths, an intro and a theme.
    qv::Ref<MusicManager> Manager(float lengthA = 20.0f, float lengthB = 20.0f, float intro = 0.25f)
    {
        // Woken as its object becomes active, like a prefab's copy.
        qv::Ref<TarvoEngine::GameObject> go = Make("Music Manager");
        go->SetActive(false);
        qv::Ref<MusicManager> m = Add<MusicManager>(go);
        for (auto [name, clip] : {std::pair{"A", Clip("a.wav", lengthA)}, std::pair{"B", Clip("b.wav", lengthB)}})
        {
            qv::Ref<MusicManager::Track> track = qv::New<MusicManager::Track>();
            track->name = Text(name);
            track->clip = clip;
            m->tracks->Add(track);
        }
        m->introClip = Clip("intro.wav", intro);
        m->themeClip = Clip("theme.wav", 2.0f);
        go->SetActive(true);
        return m;
    }
    void Frame(const qv::Ref<MusicManager>& m, int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            AudioFrame();
            s_DeltaTime = kFrame;
            m->Update();
        }
    }
    static bool Loops(const qv::Ref<TarvoEngine::AudioSource>& source)
    {
        return NativeArgumentOrNull<::AudioSource>(source)->m_Loop;
    }
    static qv::Ref<TarvoEngine::AudioSource> Mood(const qv::Ref<MusicManager>& m, int32_t i)
    {
        return m->get_Sources()->get_Item(i);
    }
};

TEST_F(MusicManagerTest, AwakeMakesOneLoopingSourcePerMoodThenTheIntroAndTheLoopingTheme)
{
    FailedAsserts asserts;
    qv::Ref<MusicManager> m = Manager();
    EXPECT_EQ(MusicManager::get_Instance(), m);
    EXPECT_EQ(m->get_Mode(), MusicManager::kModeNone);
    ASSERT_EQ(m->get_Sources()->get_Count(), 2);
    for (int32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(Mood(m, i)->get_clip(), m->tracks->get_Item(i)->clip);
        EXPECT_TRUE(Loops(Mood(m, i)));
        EXPECT_FALSE(NativeArgumentOrNull<::AudioSource>(Mood(m, i))->m_PlayOnAwake);
    }
    EXPECT_FALSE(Loops(m->get_IntroSource()));
    EXPECT_TRUE(Loops(m->get_ThemeSource()));
    EXPECT_EQ(m->get_ThemeSource()->get_clip(), m->themeClip);
    // Create with a manager present makes nothing.
    const int32_t before = TarvoEngine::Object::FindObjectsOfType<MusicManager>()->Length();
    MusicManager::Create(m);
    EXPECT_EQ(TarvoEngine::Object::FindObjectsOfType<MusicManager>()->Length(), before);
}

// B starts where A is, at volume 0, full after 3 s while A falls to silence over 3 s. A mood
// shorter than the carried time starts at that time round its length.
TEST_F(MusicManagerTest, ASwitchCarriesThePositionOverAndCrossFadesOverThreeSeconds)
{
    FailedAsserts asserts;
    struct Case
    {
        float lengthB, startB;
    };
    for (const Case& c : {Case{20.0f, 12.5f}, Case{5.0f, 2.5f}, Case{12.5f, 0.0f}})
    {
        qv::Ref<MusicManager> m = Manager(20.0f, c.lengthB);
        m->SwitchMood(Text("A"));
        Frame(m, 6);
        ASSERT_TRUE(Mood(m, 0)->get_isPlaying());
        ASSERT_FLOAT_EQ(Mood(m, 0)->get_volume(), 1.0f);
        Mood(m, 0)->set_time(12.5f);
        m->SwitchMood(Text("B"));
        EXPECT_EQ(m->get_Current(), 1);
        EXPECT_NEAR(Mood(m, 1)->get_time(), c.startB, 0.01) << c.lengthB;
        Frame(m);
        EXPECT_TRUE(Mood(m, 1)->get_isPlaying());
        EXPECT_NEAR(Mood(m, 1)->get_time(), c.startB, 0.1) << "B plays on from the carried time: " << c.lengthB;
        EXPECT_FLOAT_EQ(Mood(m, 1)->get_volume(), 1.0f / 6.0f) << "from 0, one frame's share of 3 s";
        EXPECT_FLOAT_EQ(Mood(m, 0)->get_volume(), 5.0f / 6.0f);
        Frame(m, 4);
        EXPECT_TRUE(Mood(m, 0)->get_isPlaying()) << "A still sounds before 3 s";
        Frame(m);
        EXPECT_FLOAT_EQ(Mood(m, 1)->get_volume(), 1.0f);
        EXPECT_FALSE(Mood(m, 0)->get_isPlaying()) << "A stopped at volume 0 after 3 s";
        EXPECT_EQ(Mood(m, 0)->get_volume(), 0.0f);
        TarvoEngine::Object::DestroyImmediate(m->get_gameObject());
    }
    EXPECT_TRUE(asserts.empty());
}

TEST_F(MusicManagerTest, TheCurrentMoodOrAnUnknownOneChangesOnlyTheModeAndTheUnknownIsAsserted)
{
    FailedAsserts asserts;
    qv::Ref<MusicManager> m = Manager();
    m->SwitchMood(Text("A"));
    Frame(m, 2);
    const float time = Mood(m, 0)->get_time();
    const float volume = Mood(m, 0)->get_volume();
    m->PlayTheme();
    ASSERT_EQ(m->get_Mode(), MusicManager::kModeTheme);
    m->SwitchMood(Text("A"));
    EXPECT_EQ(m->get_Mode(), MusicManager::kModeMood);
    EXPECT_EQ(m->get_Current(), 0);
    EXPECT_EQ(Mood(m, 0)->get_time(), time) << "the position is not set again";
    EXPECT_EQ(Mood(m, 0)->get_volume(), volume);
    EXPECT_TRUE(asserts.empty());
    m->PlayTheme();
    for (const char* unknown : {"C", "a", ""})
    {
        m->SwitchMood(Text(unknown));
        EXPECT_EQ(m->get_Current(), 0) << unknown;
        EXPECT_EQ(m->get_Mode(), MusicManager::kModeMood) << unknown;
    }
    m->SwitchMood(nullptr);
    ASSERT_EQ(asserts.size(), 4u);
    EXPECT_EQ(asserts[0], Game::GraphRuntimeLiterals::MusicUnknownMood()->ToUtf8() + "C");
    // An unknown first mood selects nothing: no source starts.
    qv::Ref<MusicManager> fresh = Manager();
    fresh->SwitchMood(Text("C"));
    Frame(fresh, 2);
    EXPECT_EQ(fresh->get_Current(), -1);
    EXPECT_FALSE(Mood(fresh, 0)->get_isPlaying());
    EXPECT_FALSE(Mood(fresh, 1)->get_isPlaying());
}

TEST_F(MusicManagerTest, StopOthersSilencesTheOtherMoodsAtOnceAndTheNewOneStillFadesIn)
{
    FailedAsserts asserts;
    qv::Ref<MusicManager> m = Manager();
    m->SwitchMood(Text("A"));
    Frame(m, 6);
    m->SwitchMoodStopOthers(Text("B"));
    EXPECT_FALSE(Mood(m, 0)->get_isPlaying()) << "stopped in the call, not faded";
    Frame(m);
    EXPECT_FLOAT_EQ(Mood(m, 1)->get_volume(), 1.0f / 6.0f);
    EXPECT_FALSE(Mood(m, 0)->get_isPlaying());
}

TEST_F(MusicManagerTest, TheThemeStartsFullFromSilenceLoopsAfterTheIntroAndASecondCallDoesNotRestartIt)
{
    FailedAsserts asserts;
    qv::Ref<MusicManager> m = Manager();
    m->PlayTheme();
    EXPECT_TRUE(m->get_IntroSource()->get_isPlaying());
    EXPECT_EQ(m->get_IntroSource()->get_volume(), 1.0f);
    Frame(m, 2);
    const float time = m->get_IntroSource()->get_time();
    EXPECT_GT(time, 0.0f);
    m->PlayTheme();
    EXPECT_GE(m->get_IntroSource()->get_time(), time) << "not restarted";
    // The intro (0.25 s) ends in mixer time; the loop starts in the frame that finds it ended.
    int frames = 0;
    while (!m->get_ThemeSource()->get_isPlaying() && frames < 40)
    {
        Frame(m);
        ++frames;
    }
    EXPECT_LT(frames, 40);
    EXPECT_FALSE(m->get_IntroSource()->get_isPlaying());
    EXPECT_EQ(m->get_ThemeSource()->get_volume(), 1.0f);
    Frame(m, 60);
    EXPECT_TRUE(m->get_ThemeSource()->get_isPlaying()) << "the theme loops past its 2 s";
    EXPECT_FALSE(m->get_IntroSource()->get_isPlaying()) << "the intro plays once";
    // A mood afterwards fades the theme out over 6 s.
    m->SwitchMood(Text("A"));
    Frame(m);
    EXPECT_FLOAT_EQ(m->get_ThemeSource()->get_volume(), 1.0f - 1.0f / 12.0f);
    Frame(m, 10);
    EXPECT_TRUE(m->get_ThemeSource()->get_isPlaying()) << "still sounding before 6 s";
    // 6 s in steps of 1/12: the last step may leave a rounding's worth, gone one frame later.
    Frame(m, 2);
    EXPECT_FALSE(m->get_ThemeSource()->get_isPlaying());
}

TEST_F(MusicManagerTest, TheThemeDuringMoodMusicFadesInOverThreeSecondsWhileTheMoodFadesOut)
{
    FailedAsserts asserts;
    qv::Ref<MusicManager> m = Manager(20.0f, 20.0f, 10.0f);
    m->SwitchMood(Text("A"));
    Frame(m, 6);
    m->PlayTheme();
    EXPECT_EQ(m->get_IntroSource()->get_volume(), 0.0f);
    EXPECT_TRUE(m->get_IntroSource()->get_isPlaying());
    Frame(m);
    EXPECT_FLOAT_EQ(m->get_IntroSource()->get_volume(), 1.0f / 6.0f);
    EXPECT_FLOAT_EQ(Mood(m, 0)->get_volume(), 5.0f / 6.0f);
    Frame(m, 5);
    EXPECT_FLOAT_EQ(m->get_IntroSource()->get_volume(), 1.0f);
    EXPECT_FALSE(Mood(m, 0)->get_isPlaying());
    EXPECT_FALSE(m->get_ThemeSource()->get_isPlaying()) << "the loop waits for the intro's end";
}
// A prefab's fade time of 0 or NaN switches at once rather than making the volume NaN, also in a
// frame of no time.
TEST_F(MusicManagerTest, AFadeTimeThatIsNotAboveZeroSwitchesAtOnce)
{
    FailedAsserts asserts;
    for (float fadeTime : {0.0f, std::nanf(""), -1.0f})
    {
        qv::Ref<MusicManager> m = Manager();
        m->moodFadeTime = fadeTime;
        m->SwitchMood(Text("A"));
        for (float delta : {0.0f, kFrame})
        {
            AudioFrame();
            s_DeltaTime = delta;
            m->Update();
            EXPECT_EQ(Mood(m, 0)->get_volume(), 1.0f) << fadeTime << " " << delta;
        }
        m->SwitchMood(Text("B"));
        Frame(m);
        EXPECT_EQ(Mood(m, 1)->get_volume(), 1.0f) << fadeTime;
        EXPECT_FALSE(Mood(m, 0)->get_isPlaying()) << fadeTime;
        TarvoEngine::Object::DestroyImmediate(m->get_gameObject());
    }
}
} // namespace
} // namespace GameTest
