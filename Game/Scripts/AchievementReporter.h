#pragma once
// The game's bridge to the platform game service: signs the local player in, caches the player's
// achievements (replaced by each load answer), reports an achievement unless the cache already
// shows it completed (a sent report reloads the cache), and opens the achievements screen.
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/SocialPlatforms.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
class AchievementReporter;

// One report's outcome: the platform's completion writes into it, whenever it comes.
#define GAME_ACHIEVEMENT_REPORT_RESULT_FIELDS(F)                                                                       \
    F(public, bool, succeeded, )                                                                                       \
    F(public, qv::Ref<AchievementReporter>, reporter, )
class AchievementReportResult final : public System::Object
{
    QV_CLASS(AchievementReportResult, System::Object)
    QV_FIELDS(AchievementReportResult, GAME_ACHIEVEMENT_REPORT_RESULT_FIELDS)
  public:
    void OnReported(bool success);
};
#undef GAME_ACHIEVEMENT_REPORT_RESULT_FIELDS

#define GAME_ACHIEVEMENT_REPORTER_FIELDS(F)                                                                            \
    F(private_nonserialized, qv::Ref<qv::Array<qv::Ref<TarvoEngine::SocialPlatforms::Achievement>>>, achievements, )
#define GAME_ACHIEVEMENT_REPORTER_STATICS(F) F(private, qv::Ref<AchievementReporter>, s_Instance, )
class AchievementReporter final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(AchievementReporter, TarvoEngine::GameBehaviour)
    QV_FIELDS(AchievementReporter, GAME_ACHIEVEMENT_REPORTER_FIELDS)
    QV_STATICS(AchievementReporter, GAME_ACHIEVEMENT_REPORTER_STATICS)
  public:
    static constexpr int32_t kBannerPlatform = 8;
    static qv::Ref<AchievementReporter> get_Instance() { return S().s_Instance; }
    void Awake();
    void OnDestroy();

    static bool IsAuthenticated();
    void Authenticate();
    static void ShowAchievements();
    bool ReportAchievement(qv::Ref<System::String> id) { return ReportAchievement(id, 100.0f); }
    // Signed out: asserts, sends nothing, false. Cached as completed: true without a request.
    bool ReportAchievement(qv::Ref<System::String> id, float percent);
    bool IsAchievementCompleted(qv::Ref<System::String> id);
    void LoadAchievements();
    // Null before the first load and after an empty answer.
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::SocialPlatforms::Achievement>>> get_Achievements() const
    {
        return achievements;
    }

    void OnAuthenticated(bool success);
    void OnAchievementsLoaded(qv::Ref<qv::Array<qv::Ref<TarvoEngine::SocialPlatforms::Achievement>>> loaded);
};
#undef GAME_ACHIEVEMENT_REPORTER_FIELDS
#undef GAME_ACHIEVEMENT_REPORTER_STATICS
} // namespace Game
