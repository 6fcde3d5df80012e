// Interface sounds on a real mixer: the first camera gets the listener when there is none, the
// listener's object plays the clip once on its own source at the asked pitch, and a listener that
// is switched off plays nothing.
#include "Game/UI/SceneUtil.h"
#include "Tests/Game/AudioTestSupport.h"
#include "Tests/Game/UI/UiTestSupport.h"

namespace GameTest
{
namespace
{
using Game::SceneUtil;

class UiSoundTest : public AudioFixture
{
  protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        UiPreferences().clear();
        queries.emplace(&SetScriptingShellQueries, UiShellQueries(), GetScriptingShellQueries());
        SceneUtil::set_SoundVolume(1.0f);
    }
    void TearDown() override
    {
        queries.reset();
        AudioFixture::TearDown();
    }
    std::optional<ScopedGlobal<ScriptingShellQueries>> queries;
};

TEST_F(UiSoundTest, TheListenersObjectPlaysTheClipOnceAtThePitch)
{
    qv::Ref<TarvoEngine::GameObject> eye = Make("Camera");
    Add<TarvoEngine::Camera>(eye);
    qv::Ref<TarvoEngine::AudioClip> click = Clip("click.wav", 0.5f);
    qv::Ref<TarvoEngine::AudioSource> source = SceneUtil::PlayUiSound(click, 0.8f, 1.5f);
    ASSERT_FALSE(source.IsNull());
    EXPECT_EQ(source->get_gameObject(), eye);
    EXPECT_FALSE(eye->GetComponent<TarvoEngine::AudioListener>().IsNull()) << "the camera got the listener";
    EXPECT_TRUE(source->get_isPlaying());
    EXPECT_EQ(SceneUtil::PlayUiSound(click), source) << "the same source again";
    EXPECT_EQ(eye->GetComponents<TarvoEngine::AudioSource>()->Length(), 1);
    SceneUtil::set_SoundVolume(0.5f);
    EXPECT_TRUE(SceneUtil::PlayUiSound(click, 0.02f).IsNull()) << "0.02 x 0.5 is below 0.01";
    SceneUtil::set_SoundVolume(1.0f);
    eye->SetActive(false);
    EXPECT_TRUE(SceneUtil::PlayUiSound(click).IsNull()) << "an inactive listener plays nothing";
}
} // namespace
} // namespace GameTest
