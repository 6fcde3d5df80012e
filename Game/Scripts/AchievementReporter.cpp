/*
 * Signs the player in, keeps a cached list of achievements and sends progress reports, with
 * answers arriving through callbacks that may run later. A successful sign-in loads the cache and
 * a successful report loads it again, so a new completion reaches IsAchievementCompleted only with
 * the next load answer. Each report carries its own result object, which the callback writes and
 * ReportAchievement reads straight after sending. The static instance is the component whose Awake
 * ran last.
 */
#include "Game/Scripts/AchievementReporter.h"

#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Platform/Qorvex/Reflection.h"

#include <string>

using TarvoEngine::SocialPlatforms::Achievement;
using TarvoEngine::SocialPlatforms::BoolCallback;
using TarvoEngine::SocialPlatforms::Social;

QV_DEFINE_TYPE(Game::AchievementReportResult, "", "AchievementReportResult")
{
    t.Method<&AchievementReportResult::OnReported>("OnReported");
}
QV_DEFINE_TYPE(Game::AchievementReporter, "", "AchievementReporter")
{
    t.Method<&AchievementReporter::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&AchievementReporter::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&AchievementReporter::IsAuthenticated>("IsAuthenticated");
    t.Method<&AchievementReporter::Authenticate>("Authenticate");
    t.Method<&AchievementReporter::ShowAchievements>("ShowAchievements");
    // The casts pick one overload each, since the bare member name would be ambiguous; both are
    // registered under the same name.
    t.Method<static_cast<bool (AchievementReporter::*)(qv::Ref<System::String>)>(
        &AchievementReporter::ReportAchievement)>("ReportAchievement");
    t.Method<static_cast<bool (AchievementReporter::*)(qv::Ref<System::String>, float)>(
        &AchievementReporter::ReportAchievement)>("ReportAchievement");
    t.Method<&AchievementReporter::IsAchievementCompleted>("IsAchievementCompleted");
    t.Method<&AchievementReporter::LoadAchievements>("LoadAchievements");
}

namespace Game
{
namespace
{
constexpr char16_t kSignInFailed[] = u"AchievementReporter: sign-in failed";
constexpr char16_t kSignedOut[] = u"AchievementReporter: report while signed out";
constexpr char16_t kReportFailed[] = u"AchievementReporter: report failed";
} // namespace

void AchievementReportResult::OnReported(bool success)
{
    succeeded = success;
    // The answer can come after the reporter was destroyed, so it is used only while still live; a
    // failure leaves the cache as it was.
    if (success && qv::IsLive(reporter.get()))
        reporter->LoadAchievements();
}

void AchievementReporter::Awake()
{
    S().s_Instance = this;
}

void AchievementReporter::OnDestroy()
{
    // With two reporters the later Awake owns the static, so destroying the earlier one must not
    // clear it.
    if (S().s_Instance.get() == this)
        S().s_Instance = nullptr;
}

bool AchievementReporter::IsAuthenticated()
{
    auto user = Social::get_localUser();
    return !user.IsNull() && user->get_authenticated();
}

void AchievementReporter::Authenticate()
{
    // A player who is already signed in starts no request and no load, so this call leaves the
    // cache unchanged.
    if (IsAuthenticated())
        return;
    Social::get_localUser()->Authenticate(qv::MakeDelegate<BoolCallback, &AchievementReporter::OnAuthenticated>(this));
}

void AchievementReporter::OnAuthenticated(bool success)
{
    GameDebug::Assert(success, qv::Ref<System::String>(QV_STR(kSignInFailed)));
    if (!success)
        return;
    LoadAchievements();
    if (TarvoEngine::Application::get_platform() == kBannerPlatform)
        TarvoEngine::SocialPlatforms::GameCenter::GameCenterPlatform::ShowDefaultAchievementCompletionBanner(true);
}

void AchievementReporter::ShowAchievements()
{
    if (IsAuthenticated())
        Social::ShowAchievementsUI();
}

bool AchievementReporter::ReportAchievement(qv::Ref<System::String> id, float percent)
{
    qv::Ref<AchievementReportResult> result = qv::New<AchievementReportResult>();
    result->reporter = this;
    if (!IsAuthenticated())
    {
        GameDebug::Assert(false, qv::Ref<System::String>(QV_STR(kSignedOut)));
        return false;
    }
    // Assumed true before sending, because the callback may not have run when the method returns:
    // a report still waiting for its answer counts as a success.
    result->succeeded = true;
    if (IsAchievementCompleted(id))
        return true;
    Social::ReportProgress(id, double(percent),
                           qv::MakeDelegate<BoolCallback, &AchievementReportResult::OnReported>(result.get()));
    // A completion that already came with a failure makes the answer false; a later one only
    // refreshes the cache.
    GameDebug::Assert(result->succeeded, qv::Ref<System::String>(QV_STR(kReportFailed)));
    return result->succeeded;
}

bool AchievementReporter::IsAchievementCompleted(qv::Ref<System::String> id)
{
    // Without a cache nothing counts as completed, so the report is sent rather than held back.
    if (achievements.IsNull())
        return false;
    for (int32_t i = 0; i < achievements->Length(); ++i)
    {
        qv::Ref<Achievement> a = achievements->Data()[i];
        // The first entry with this id decides; null entries are passed over, and an id not in the
        // list counts as not completed.
        if (!a.IsNull() && System::String::Equals(a->get_id(), id))
            return a->get_completed();
    }
    return false;
}

void AchievementReporter::LoadAchievements()
{
    Social::LoadAchievements(qv::MakeDelegate<TarvoEngine::SocialPlatforms::AchievementsCallback,
                                              &AchievementReporter::OnAchievementsLoaded>(this));
}

void AchievementReporter::OnAchievementsLoaded(qv::Ref<qv::Array<qv::Ref<Achievement>>> loaded)
{
    // Cleared first, so a null or empty answer drops the earlier list and its completions no
    // longer hold back reports.
    achievements = nullptr;
    if (!loaded.IsNull() && loaded->Length() > 0)
    {
        TarvoEngine::Debug::Log(System::String::FromUtf8("AchievementReporter: " + std::to_string(loaded->Length()) +
                                                         " achievements loaded"));
        achievements = loaded;
    }
    else
        TarvoEngine::Debug::Log(QV_STR(u"AchievementReporter: no achievements loaded"));
}
} // namespace Game
