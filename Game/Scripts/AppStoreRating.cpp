/*
 * Guards two plugin calls with a platform test made afresh on each call, so no state is kept here;
 * the order around && matters, because its short circuit skips the plugin elsewhere.
 */
#include "Game/Scripts/AppStoreRating.h"

#include "Managed/TarvoEngine/Application.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::AppStoreRating, "", "AppStoreRating")
{
    t.Method<&AppStoreRating::HasRatedApp>("HasRatedApp");
    t.Method<&AppStoreRating::RateApp>("RateApp");
}

namespace Game
{
bool AppStoreRating::HasRatedApp()
{
    return TarvoEngine::Application::get_platform() == kDevicePlatform && Plugin_HasRatedApp();
}

void AppStoreRating::RateApp()
{
    if (TarvoEngine::Application::get_platform() == kDevicePlatform)
        Plugin_RateApp();
}
} // namespace Game

#include "Game/Scripts/AppStoreRating.api.inc"
