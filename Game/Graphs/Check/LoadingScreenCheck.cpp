/*
 * Starts a mood and a loading-screen fade together and logs how both come out. Start runs the
 * requests and lists the captions, then the screen's callback leads to OnFadedIn, which fetches
 * the music manager afresh because it is static and has no component to read from.
 */
#include "Game/Graphs/Check/LoadingScreenCheck.h"

#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/Screens/LoadingScreen.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstdio>

QV_DEFINE_TYPE(Game::LoadingScreenCheck, "", "LoadingScreenCheck")
{
    t.Method<&LoadingScreenCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&LoadingScreenCheck::OnFadedIn>("OnFadedIn", qv::kMethodAttrPrivate);
}

namespace Game
{
void LoadingScreenCheck::Start()
{
    // The mood is requested even when there is no loading screen; a missing manager is simply
    // passed over.
    if (qv::Ref<MusicManager> music = MusicManager::get_Instance())
        music->SwitchMood(GraphRuntimeLiterals::MusicMoodCalm());
    qv::Ref<LoadingScreen> screen = LoadingScreen::get_Instance();
    if (!screen)
    {
        GraphRuntime::LogInfo(QV_STR(u"loading screen: none"));
        return;
    }
    screen->FadeIn(qv::MakeDelegate<LoadingScreen::Callback, &LoadingScreenCheck::OnFadedIn>());
    // This must follow FadeIn, since it lists the captions found enabled once that call has
    // returned.
    for (int32_t i = 0; i < LoadingScreen::kCaptionCount; ++i)
        if (qv::Ref<LoadingScreenImage> caption = screen->Caption(i); caption && caption->get_enabled())
            GraphRuntime::LogInfo(
                System::String::Concat(QV_STR(u"loading screen: caption "), caption->get_gameObject()->get_name()));
}

void LoadingScreenCheck::OnFadedIn()
{
    GraphRuntime::LogInfo(QV_STR(u"loading screen: faded in"));
    qv::Ref<MusicManager> music = MusicManager::get_Instance();
    // A negative index means no current mood, and it has to be ruled out before it is used to
    // index the sources below.
    if (!music || music->get_Current() < 0)
        return;
    char text[64];
    std::snprintf(text, sizeof text, "music: mood %d at volume %.3f", music->get_Current(),
                  static_cast<double>(music->get_Sources()->get_Item(music->get_Current())->get_volume()));
    GraphRuntime::LogInfo(System::String::FromUtf8(text));
}
} // namespace Game
