#pragma once
// The store rating as game code reaches it: whether the player was already sent to rate the game,
// and sending them. Only the device platform (8) asks the native rating plugin
// (Classes/Plugins/AppStoreRating.h, through AppStoreRating.api); elsewhere the player has not rated,
// nothing opens and the plugin is never called.
#include "Platform/Qorvex/Object.h"

namespace Game
{
class AppStoreRating;
} // namespace Game
#include "Game/Scripts/AppStoreRating.api.h"

namespace Game
{
class AppStoreRating final : public System::Object
{
    QV_CLASS(AppStoreRating, System::Object)
    QV_API_Game_AppStoreRating public : static constexpr int32_t kDevicePlatform = 8;
    static bool HasRatedApp();
    static void RateApp();
};
} // namespace Game
