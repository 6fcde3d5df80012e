#include "Game/Scripts/AppStoreRating.h"

#include "Managed/TarvoEngine/Device.h"

QV_DEFINE_TYPE(Game::AppStoreRating, "", "AppStoreRating") {}

namespace Game
{
// Least form until its owner completes it.
bool AppStoreRating::HasRatedApp()
{
    return TarvoEngine::PlayerPrefs::GetInt(QV_STR(u"kHasRatedApp"), 0) != 0;
}
} // namespace Game
