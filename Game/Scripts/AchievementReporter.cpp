#include "Game/Scripts/AchievementReporter.h"

#include "Managed/TarvoEngine/SocialPlatforms.h"

QV_DEFINE_TYPE(Game::AchievementReporter, "", "AchievementReporter") {}

namespace Game
{
// Least form until its owner completes it.
bool AchievementReporter::ReportAchievement(qv::Ref<System::String> id)
{
    if (System::String::IsNullOrEmpty(id))
        return false;
    TarvoEngine::SocialPlatforms::Social::ReportProgress(id, 100.0, nullptr);
    return true;
}
} // namespace Game
