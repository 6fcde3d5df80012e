// The button sound on a real mixer: it plays its clip through the interface sound path when its
// trigger fires, and a volume that the path scales to 0.01 or less stays silent.
#include "Game/UI/SceneUtil.h"
#include "Game/UI/Widgets/ButtonActions.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Platform/Qorvex/Box.h"
#include "Tests/Game/UI/UiAudioFixture.h"
#include "Tests/Game/UI/UiTestSupport.h"

namespace GameTest::ButtonSoundSuite
{
class ButtonSoundTest : public UiAudioFixture
{
};

TEST_F(ButtonSoundTest, TheTriggerPlaysTheClipAndAVolumeOfHalfAHundredthIsSilent)
{
    qv::Ref<TarvoEngine::GameObject> eye = Make("Camera");
    Add<TarvoEngine::Camera>(eye);
    qv::Ref<TarvoEngine::AudioClip> click = Clip("click.wav", 0.5f);
    const struct
    {
        Game::ButtonTrigger trigger;
        float volume;
        bool plays;
    } cases[] = {{Game::ButtonTrigger::Press, 1.0f, true},
                 {Game::ButtonTrigger::Press, 0.005f, false},
                 {Game::ButtonTrigger::Release, 1.0f, false}};
    for (const auto& c : cases)
    {
        qv::Ref<Game::ButtonSound> sound = Add<Game::ButtonSound>(Make("Button"));
        sound->clip = click;
        sound->trigger = c.trigger;
        sound->volume = c.volume;
        if (qv::Ref<TarvoEngine::AudioSource> source = eye->GetComponent<TarvoEngine::AudioSource>())
            source->Stop();
        Game::WidgetEventCamera::SendUiMessage(sound->get_gameObject(), Game::UiMessages::Press(), qv::BoxOf(true));
        qv::Ref<TarvoEngine::AudioSource> source = eye->GetComponent<TarvoEngine::AudioSource>();
        EXPECT_EQ(!source.IsNull() && source->get_isPlaying(), c.plays) << int(c.trigger) << " at " << c.volume;
    }
}
} // namespace GameTest::ButtonSoundSuite
