// The pause manager over the mixer stand-in: a second pause keeps the first list of paused
// sources; a pause with audio and a resume without leaves them paused and forgotten; a source
// destroyed while paused is skipped on resume; resuming always restores time scale 1; touches
// pause with the game.
#include "Game/Camera/TouchInterface.h"
#include "Game/Scripts/Scene/PauseManager.h"
#include "Managed/TarvoEngine/Device.h"
#include "Tests/Game/AudioTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"

namespace PauseManagerTest
{
using Game::PauseManager;
using TarvoEngine::AudioSource;

// Runs a real PauseManager while the time scale lives in a global float in place of the engine's
// own. SetUp puts the manager and a TouchInterface on one object and gives three sources a clip
// each. The tests then call SetPaused, whose second argument says whether audio takes part, and
// read back the global, the list of paused sources and what still plays. The global outlives each
// fixture object, so SetUp has to write 1 to it before a test starts.
float g_TimeScale = 1.0f;
float PauseTimeScale()
{
    return g_TimeScale;
}
void SetPauseTimeScale(float v)
{
    g_TimeScale = v;
}

class PauseManagerTest : public GameTest::AudioFixture
{
  protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        g_TimeScale = 1.0f;
        // Both overrides must stand before the first SetPaused, since the tests judge the manager
        // by what it writes to g_TimeScale.
        getScale.emplace(TarvoEngine::icall::Time_get_timeScale, &PauseTimeScale);
        setScale.emplace(TarvoEngine::icall::Time_set_timeScale, &SetPauseTimeScale);
        qv::Ref<TarvoEngine::GameObject> go = Make("Pause");
        pause = Add<PauseManager>(go);
        touches = Add<Game::TouchInterface>(go);
        const char* names[] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i)
        {
            sources[i] = Add<AudioSource>(Make(names[i]));
            sources[i]->set_clip(Clip((std::string(names[i]) + ".wav").c_str(), 5.0f));
        }
    }
    void TearDown() override
    {
        // Reset by hand, because as members the overrides would otherwise last until after the
        // base teardown.
        setScale.reset();
        getScale.reset();
        AudioFixture::TearDown();
    }
    qv::Ref<AudioSource> Source(size_t i) { return sources[i]; }
    // Leaves A and B sounding and C idle, hence the count of 2 in the first test. An ASSERT in a
    // helper returns from the helper only, so the calling test runs on after a failure here.
    void PlayAB()
    {
        Source(0)->Play();
        Source(1)->Play();
        ASSERT_TRUE(Source(0)->get_isPlaying());
        ASSERT_FALSE(Source(2)->get_isPlaying());
    }

    qv::Ref<PauseManager> pause;
    qv::Ref<Game::TouchInterface> touches;
    qv::Ref<AudioSource> sources[3];
    std::optional<GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeScale)>> getScale;
    std::optional<GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Time_set_timeScale)>> setScale;
};

TEST_F(PauseManagerTest, PausingTwiceKeepsTheFirstListAndResumePlaysThemAgain)
{
    PlayAB();
    pause->SetPaused(true, true);
    EXPECT_TRUE(pause->get_IsPaused());
    EXPECT_EQ(g_TimeScale, 0.0f);
    EXPECT_TRUE(touches->get_IsPaused());
    auto list = pause->get_PausedSources();
    ASSERT_FALSE(list.IsNull());
    EXPECT_EQ(list->get_Count(), 2);
    EXPECT_FALSE(Source(0)->get_isPlaying());
    EXPECT_FALSE(Source(1)->get_isPlaying());
    // Something plays during the pause; a second pause changes nothing.
    Source(2)->Play();
    // A manager that gathered the sources afresh here would find only C playing and lose A and B,
    // which no resume could then bring back.
    pause->SetPaused(true, true);
    EXPECT_EQ(pause->get_PausedSources().get(), list.get());
    EXPECT_EQ(list->get_Count(), 2);
    EXPECT_TRUE(Source(2)->get_isPlaying());

    pause->SetPaused(false, true);
    EXPECT_FALSE(pause->get_IsPaused());
    EXPECT_EQ(g_TimeScale, 1.0f);
    EXPECT_FALSE(touches->get_IsPaused());
    EXPECT_TRUE(Source(0)->get_isPlaying());
    EXPECT_TRUE(Source(1)->get_isPlaying());
    EXPECT_TRUE(pause->get_PausedSources().IsNull());
}

TEST_F(PauseManagerTest, ResumingWithoutAudioLeavesTheSourcesPausedAndForgotten)
{
    PlayAB();
    pause->SetPaused(true, true);
    pause->SetPaused(false, false);
    EXPECT_FALSE(Source(0)->get_isPlaying());
    EXPECT_FALSE(Source(1)->get_isPlaying());
    EXPECT_TRUE(pause->get_PausedSources().IsNull());
    // Nothing brings them back later.
    pause->SetPaused(true, false);
    // A pause without audio builds no list, so the resume with audio that follows has nothing to
    // play.
    EXPECT_TRUE(pause->get_PausedSources().IsNull());
    pause->SetPaused(false, true);
    EXPECT_FALSE(Source(0)->get_isPlaying());
}

TEST_F(PauseManagerTest, ASourceDestroyedWhilePausedIsSkippedOnResume)
{
    PlayAB();
    pause->SetPaused(true, true);
    TarvoEngine::Object::DestroyImmediate(Source(0)->get_gameObject());
    pause->SetPaused(false, true);
    EXPECT_TRUE(Source(1)->get_isPlaying());
    EXPECT_FALSE(pause->get_IsPaused());
}

TEST_F(PauseManagerTest, ResumingRestoresTimeScaleOneWhateverItWas)
{
    for (float before : {0.5f, 2.0f, 1.0f})
    {
        // With 0.5 the scale goes 0.5, 0, 1: the value from before the pause is not remembered.
        g_TimeScale = before;
        pause->SetPaused(true, false);
        EXPECT_EQ(g_TimeScale, 0.0f);
        pause->SetPaused(false, false);
        EXPECT_EQ(g_TimeScale, 1.0f) << before;
    }
    // A resume while not paused touches nothing.
    g_TimeScale = 0.5f;
    // 0.5 differs from both values SetPaused writes, 0 and 1, so a write from either branch would
    // show.
    pause->SetPaused(false, true);
    EXPECT_EQ(g_TimeScale, 0.5f);
}
} // namespace PauseManagerTest
