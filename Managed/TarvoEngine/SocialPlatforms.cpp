/*
 * Implements the social features scripts use on top of a game service. Calls go through Social or
 * LocalUser to the platform that ActivePlatform makes on first use; the load and report methods of
 * GameCenterPlatform check the sign-in, then make an Internal_ call. Answers return through its
 * private methods: for cached lists a Clear call sizes the array, Set calls fill the slots, image
 * calls change filled slots, and a Trigger call informs the script. The Gc structs carry the
 * service's raw values and convert themselves to managed objects. The platform's state is static,
 * so it does not depend on the platform instance.
 */
#include "Managed/TarvoEngine/SocialPlatforms.h"

#include "Managed/TarvoEngine/Debug.h"
#include "Platform/ClassLibrary/System/Exceptions.h"

#include <cmath>
#include <ctime>

namespace
{
// The fixed texts; one default identifier is shared by profiles and scores.
const char16_t kDefaultUserName[] = u"Uninitialized";
// GameCenterPlatform::get_localUser compares the user's identifier with this text to recognise a
// user that has not been filled yet, so a change here also changes that test.
const char16_t kDefaultUserID[] = u"0";
const char16_t kDefaultAchievementID[] = u"unknown";
const char16_t kDefaultLeaderboardText[] = u"unknown";
const char16_t kDefaultFormattedValue[] = u"0";
const char16_t kFieldSeparator[] = u" - ";
// The labels of Score and Leaderboard texts, in their order.
const char16_t* const kScoreLabels[] = {u"Rank: '", u"' Value: '", u"' Category: '", u"' PlayerID: '", u"' Date: '"};
// Ten labels for the ten values of Leaderboard::ToString, paired by index. The lone comma stands
// between the range's start and count, so a new leaderboard shows "Range: [1,10]". Adding or
// moving a label means changing ToString with it.
const char16_t* const kLeaderboardLabels[] = {
    u"ID: '",         u"' Title: '",  u"' Loading: '",   u"' Range: [",     u",",
    u"] MaxRange: '", u"' Scores: '", u"' UserScope: '", u"' TimeScope: '", u"' UserFilter: '"};

qv::Ref<System::String> SocialText(const char16_t* text)
{
    return System::String::FromUtf16(std::u16string_view(text));
}

// Builds the text by appending one part after another. The parts are typed as objects so that
// strings and boxed values can share one list, and the cast on the running text picks the Concat
// overload that takes two objects. An empty list gives the empty string.
qv::Ref<System::String> JoinParts(std::initializer_list<qv::Ref<System::Object>> parts)
{
    qv::Ref<System::String> text = System::String::Empty();
    for (const auto& part : parts)
        text = System::String::Concat(qv::Ref<System::Object>(text), part);
    return text;
}

// Wraps a plain value such as a number, flag, enum or date as an object, so that it can stand
// beside the strings in the list JoinParts takes.
template <class V> qv::Ref<System::Object> BoxedPart(const V& v)
{
    return qv::BoxOf(v);
}

void LogSocialMessage(const char* text)
{
    TarvoEngine::Debug::Log(System::String::FromUtf8(text));
}
} // namespace

using namespace TarvoEngine::SocialPlatforms;
using namespace TarvoEngine::SocialPlatforms::GameCenter;

QV_DEFINE_STRUCT(TarvoEngine::SocialPlatforms::Range, "TarvoEngine.SocialPlatforms", "Range", qv::kTypeAttrPublic)
{
    t.Field("from", &Range::from, qv::kFieldAttrPublic).Field("count", &Range::count, qv::kFieldAttrPublic);
}
namespace
{
constexpr uint32_t kSocialAbstract = qv::kMethodAttrPublic | qv::kMethodAttrVirtual | qv::kMethodAttrAbstract;
}

// Listed in slot order: calls through the interfaces go by position.
QV_DEFINE_INTERFACE(TarvoEngine::SocialPlatforms::IUserProfile, "TarvoEngine.SocialPlatforms", "IUserProfile")
{
    using I = IUserProfile;
    t.Method<&I::get_userName>("get_userName", kSocialAbstract);
    t.Method<&I::get_id>("get_id", kSocialAbstract);
    t.Method<&I::get_isFriend>("get_isFriend", kSocialAbstract);
    t.Method<&I::get_state>("get_state", kSocialAbstract);
    t.Method<&I::get_image>("get_image", kSocialAbstract);
}
QV_DEFINE_INTERFACE(TarvoEngine::SocialPlatforms::ILocalUser, "TarvoEngine.SocialPlatforms", "ILocalUser")
{
    using I = ILocalUser;
    // The profile members come from IUserProfile; the slots listed here are the ones a local user
    // adds to them.
    t.Interface<IUserProfile>();
    t.Method<&I::Authenticate>("Authenticate", kSocialAbstract);
    t.Method<&I::get_authenticated>("get_authenticated", kSocialAbstract);
    t.Method<&I::get_friends>("get_friends", kSocialAbstract);
    t.Method<&I::get_underage>("get_underage", kSocialAbstract);
}
QV_DEFINE_INTERFACE(TarvoEngine::SocialPlatforms::IAchievement, "TarvoEngine.SocialPlatforms", "IAchievement")
{
    using I = IAchievement;
    t.Method<&I::get_id>("get_id", kSocialAbstract);
    t.Method<&I::get_completed>("get_completed", kSocialAbstract);
    t.Method<&I::set_id>("set_id", kSocialAbstract);
    t.Method<&I::get_percentCompleted>("get_percentCompleted", kSocialAbstract);
    t.Method<&I::set_percentCompleted>("set_percentCompleted", kSocialAbstract);
    t.Method<&I::get_hidden>("get_hidden", kSocialAbstract);
    t.Method<&I::get_lastReportedDate>("get_lastReportedDate", kSocialAbstract);
}
QV_DEFINE_INTERFACE(TarvoEngine::SocialPlatforms::IAchievementDescription, "TarvoEngine.SocialPlatforms",
                    "IAchievementDescription")
{
    using I = IAchievementDescription;
    t.Method<&I::get_id>("get_id", kSocialAbstract);
    t.Method<&I::set_id>("set_id", kSocialAbstract);
    t.Method<&I::get_title>("get_title", kSocialAbstract);
    t.Method<&I::get_image>("get_image", kSocialAbstract);
    t.Method<&I::get_achievedDescription>("get_achievedDescription", kSocialAbstract);
    t.Method<&I::get_unachievedDescription>("get_unachievedDescription", kSocialAbstract);
    t.Method<&I::get_hidden>("get_hidden", kSocialAbstract);
    t.Method<&I::get_points>("get_points", kSocialAbstract);
}
QV_DEFINE_INTERFACE(TarvoEngine::SocialPlatforms::IScore, "TarvoEngine.SocialPlatforms", "IScore")
{
    using I = IScore;
    t.Method<&I::get_leaderboardID>("get_leaderboardID", kSocialAbstract);
    t.Method<&I::set_leaderboardID>("set_leaderboardID", kSocialAbstract);
    t.Method<&I::get_value>("get_value", kSocialAbstract);
    t.Method<&I::set_value>("set_value", kSocialAbstract);
    t.Method<&I::get_date>("get_date", kSocialAbstract);
    t.Method<&I::get_formattedValue>("get_formattedValue", kSocialAbstract);
    t.Method<&I::get_userID>("get_userID", kSocialAbstract);
    t.Method<&I::get_rank>("get_rank", kSocialAbstract);
}
QV_DEFINE_INTERFACE(TarvoEngine::SocialPlatforms::ILeaderboard, "TarvoEngine.SocialPlatforms", "ILeaderboard")
{
    using I = ILeaderboard;
    // The interface has no member for the user filter and none that stores loaded scores, which is
    // why GameCenterPlatform::LoadScores needs the concrete Leaderboard class.
    t.Method<&I::get_id>("get_id", kSocialAbstract);
    t.Method<&I::get_userScope>("get_userScope", kSocialAbstract);
    t.Method<&I::get_range>("get_range", kSocialAbstract);
    t.Method<&I::get_timeScope>("get_timeScope", kSocialAbstract);
    t.Method<&I::set_id>("set_id", kSocialAbstract);
    t.Method<&I::set_userScope>("set_userScope", kSocialAbstract);
    t.Method<&I::set_range>("set_range", kSocialAbstract);
    t.Method<&I::set_timeScope>("set_timeScope", kSocialAbstract);
    t.Method<&I::get_loading>("get_loading", kSocialAbstract);
    t.Method<&I::get_localUserScore>("get_localUserScore", kSocialAbstract);
    t.Method<&I::get_maxRange>("get_maxRange", kSocialAbstract);
    t.Method<&I::get_scores>("get_scores", kSocialAbstract);
    t.Method<&I::get_title>("get_title", kSocialAbstract);
}
QV_DEFINE_INTERFACE(TarvoEngine::SocialPlatforms::ISocialPlatform, "TarvoEngine.SocialPlatforms", "ISocialPlatform")
{
    using I = ISocialPlatform;
    using LocalUserRef = qv::Ref<ILocalUser>;
    using BoardRef = qv::Ref<ILeaderboard>;
    t.Method<&I::get_localUser>("get_localUser", kSocialAbstract);
    t.Method<&I::ReportProgress>("ReportProgress", kSocialAbstract);
    t.Method<&I::LoadAchievements>("LoadAchievements", kSocialAbstract);
    t.Method<&I::ShowAchievementsUI>("ShowAchievementsUI", kSocialAbstract);
    // Authenticate and LoadScores have two overloads under one name. The cast selects which member
    // pointer is meant, and the two registrations take separate slots, so their order matters as
    // much as that of differently named methods.
    t.Method<static_cast<void (I::*)(LocalUserRef, qv::Ref<BoolCallback>)>(&I::Authenticate)>("Authenticate",
                                                                                              kSocialAbstract);
    t.Method<static_cast<void (I::*)(LocalUserRef, qv::Ref<AuthenticateCallback>)>(&I::Authenticate)>("Authenticate",
                                                                                                      kSocialAbstract);
    t.Method<&I::LoadFriends>("LoadFriends", kSocialAbstract);
    t.Method<&I::LoadAchievementDescriptions>("LoadAchievementDescriptions", kSocialAbstract);
    t.Method<&I::ReportScore>("ReportScore", kSocialAbstract);
    t.Method<static_cast<void (I::*)(qv::Ref<System::String>, qv::Ref<ScoresCallback>)>(&I::LoadScores)>(
        "LoadScores", kSocialAbstract);
    t.Method<static_cast<void (I::*)(BoardRef, qv::Ref<BoolCallback>)>(&I::LoadScores)>("LoadScores", kSocialAbstract);
    t.Method<&I::GetLoading>("GetLoading", kSocialAbstract);
    t.Method<&I::ShowLeaderboardUI>("ShowLeaderboardUI", kSocialAbstract);
    t.Method<&I::LoadUsers>("LoadUsers", kSocialAbstract);
    t.Method<&I::CreateLeaderboard>("CreateLeaderboard", kSocialAbstract);
    t.Method<&I::CreateAchievement>("CreateAchievement", kSocialAbstract);
}

QV_DEFINE_TYPE(TarvoEngine::SocialPlatforms::UserProfile, "TarvoEngine.SocialPlatforms", "UserProfile")
{
    t.Interface<IUserProfile>();
}
QV_DEFINE_TYPE(TarvoEngine::SocialPlatforms::LocalUser, "TarvoEngine.SocialPlatforms", "LocalUser")
{
    t.Interface<ILocalUser>();
    t.Interface<IUserProfile>();
}
QV_DEFINE_TYPE(TarvoEngine::SocialPlatforms::Achievement, "TarvoEngine.SocialPlatforms", "Achievement")
{
    t.Interface<IAchievement>();
}
QV_DEFINE_TYPE(TarvoEngine::SocialPlatforms::AchievementDescription, "TarvoEngine.SocialPlatforms",
               "AchievementDescription")
{
    t.Interface<IAchievementDescription>();
}
QV_DEFINE_TYPE(TarvoEngine::SocialPlatforms::Score, "TarvoEngine.SocialPlatforms", "Score")
{
    t.Interface<IScore>();
}
QV_DEFINE_TYPE(TarvoEngine::SocialPlatforms::Leaderboard, "TarvoEngine.SocialPlatforms", "Leaderboard")
{
    t.Interface<ILeaderboard>();
}
QV_DEFINE_TYPE(TarvoEngine::SocialPlatforms::Social, "TarvoEngine.SocialPlatforms", "Social") {}
QV_DEFINE_TYPE(TarvoEngine::SocialPlatforms::ActivePlatform, "TarvoEngine.SocialPlatforms", "ActivePlatform") {}

QV_DEFINE_STRUCT(GcAchievementData, "TarvoEngine.SocialPlatforms.GameCenter", "GcAchievementData", qv::kTypeAttrPublic)
{
    using D = GcAchievementData;
    t.Field("m_Identifier", &D::m_Identifier, qv::kFieldAttrPublic);
    t.Field("m_PercentCompleted", &D::m_PercentCompleted, qv::kFieldAttrPublic);
    t.Field("m_Completed", &D::m_Completed, qv::kFieldAttrPublic).Field("m_Hidden", &D::m_Hidden, qv::kFieldAttrPublic);
    t.Field("m_LastReportedDate", &D::m_LastReportedDate, qv::kFieldAttrPublic);
}
QV_DEFINE_STRUCT(GcAchievementDescriptionData, "TarvoEngine.SocialPlatforms.GameCenter", "GcAchievementDescriptionData",
                 qv::kTypeAttrPublic)
{
    using D = GcAchievementDescriptionData;
    t.Field("m_Identifier", &D::m_Identifier, qv::kFieldAttrPublic).Field("m_Title", &D::m_Title, qv::kFieldAttrPublic);
    t.Field("m_Image", &D::m_Image, qv::kFieldAttrPublic);
    t.Field("m_AchievedDescription", &D::m_AchievedDescription, qv::kFieldAttrPublic);
    t.Field("m_UnachievedDescription", &D::m_UnachievedDescription, qv::kFieldAttrPublic);
    t.Field("m_Hidden", &D::m_Hidden, qv::kFieldAttrPublic).Field("m_Points", &D::m_Points, qv::kFieldAttrPublic);
}
// The value travels as two 32-bit halves, which GcScoreData::ToScore joins into one 64-bit number.
QV_DEFINE_STRUCT(GcScoreData, "TarvoEngine.SocialPlatforms.GameCenter", "GcScoreData", qv::kTypeAttrPublic)
{
    using D = GcScoreData;
    t.Field("m_Category", &D::m_Category, qv::kFieldAttrPublic);
    t.Field("m_ValueLow", &D::m_ValueLow, qv::kFieldAttrPublic)
        .Field("m_ValueHigh", &D::m_ValueHigh, qv::kFieldAttrPublic);
    t.Field("m_Date", &D::m_Date, qv::kFieldAttrPublic);
    t.Field("m_FormattedValue", &D::m_FormattedValue, qv::kFieldAttrPublic);
    t.Field("m_PlayerID", &D::m_PlayerID, qv::kFieldAttrPublic).Field("m_Rank", &D::m_Rank, qv::kFieldAttrPublic);
}
QV_DEFINE_STRUCT(GcUserProfileData, "TarvoEngine.SocialPlatforms.GameCenter", "GcUserProfileData", qv::kTypeAttrPublic)
{
    using D = GcUserProfileData;
    t.Field("userName", &D::userName, qv::kFieldAttrPublic).Field("userID", &D::userID, qv::kFieldAttrPublic);
    t.Field("isFriend", &D::isFriend, qv::kFieldAttrPublic).Field("image", &D::image, qv::kFieldAttrPublic);
}

QV_DEFINE_TYPE(GameCenterPlatform, "TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform")
{
    using P = GameCenterPlatform;
    const uint32_t priv = qv::kMethodAttrPrivate;
    t.Interface<ISocialPlatform>();
    // These private methods are the way back from the service: they receive its answers, update
    // the static state and call the script's callbacks. They are registered under their exact
    // names, so renaming one means changing its string as well.
    t.Method<&P::AuthenticateCallbackWrapper>("AuthenticateCallbackWrapper", priv);
    t.Method<&P::PopulateLocalUser>("PopulateLocalUser", priv);
    t.Method<&P::ClearAchievementDescriptions>("ClearAchievementDescriptions", priv);
    t.Method<&P::SetAchievementDescription>("SetAchievementDescription", priv);
    t.Method<&P::SetAchievementDescriptionImage>("SetAchievementDescriptionImage", priv);
    t.Method<&P::TriggerAchievementDescriptionCallback>("TriggerAchievementDescriptionCallback", priv);
    t.Method<&P::AchievementCallbackWrapper>("AchievementCallbackWrapper", priv);
    t.Method<&P::ProgressCallbackWrapper>("ProgressCallbackWrapper", priv);
    t.Method<&P::ScoreCallbackWrapper>("ScoreCallbackWrapper", priv);
    t.Method<&P::ScoreLoaderCallbackWrapper>("ScoreLoaderCallbackWrapper", priv);
    t.Method<&P::LeaderboardCallbackWrapper>("LeaderboardCallbackWrapper", priv);
    t.Method<&P::ClearFriends>("ClearFriends", priv);
    t.Method<&P::SetFriends>("SetFriends", priv);
    t.Method<&P::SetFriendImage>("SetFriendImage", priv);
    t.Method<&P::TriggerFriendsCallbackWrapper>("TriggerFriendsCallbackWrapper", priv);
    t.Method<&P::ClearUsers>("ClearUsers", priv);
    t.Method<&P::SetUser>("SetUser", priv);
    t.Method<&P::SetUserImage>("SetUserImage", priv);
    t.Method<&P::TriggerUsersCallbackWrapper>("TriggerUsersCallbackWrapper", priv);
    t.Method<&P::TriggerResetAchievementCallback>("TriggerResetAchievementCallback", priv);
    t.Method<&P::SafeSetUserImage>("SafeSetUserImage", priv);
}

QV_DEFINE_TYPE_FULL(GcLeaderboard, "TarvoEngine.SocialPlatforms.GameCenter", "GcLeaderboard", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSealed)
{
    using L = GcLeaderboard;
    // The way in for the results of a leaderboard load; these four pass them on to the script's
    // Leaderboard.
    t.Method<&L::SetScores>("SetScores", qv::kMethodAttrPrivate);
    t.Method<&L::SetLocalScore>("SetLocalScore", qv::kMethodAttrPrivate);
    t.Method<&L::SetMaxRange>("SetMaxRange", qv::kMethodAttrPrivate);
    t.Method<&L::SetTitle>("SetTitle", qv::kMethodAttrPrivate);
}

namespace TarvoEngine::SocialPlatforms
{
// Converts seconds since the start of 1970 to a date, rounded to whole milliseconds. No time zone
// is applied.
System::DateTime DateFromUnixSeconds(double seconds)
{
    System::DateTime date = System::DateTime::Create(1970, 1, 1, 0, 0, 0);
    const int64_t milliseconds = static_cast<int64_t>(std::llround(seconds * 1000.0));
    // Ticks are added straight to the stored word: 1.5 seconds become 1500 milliseconds, which at
    // the usual 10,000 ticks each are 15,000,000 ticks. Negative seconds work too, because the
    // unsigned addition wraps round: -1 gives the last second of 1969.
    date._dateData += static_cast<uint64_t>(milliseconds * (System::DateTime::kTicksPerSecond / 1000));
    return date;
}

// The state of a profile nobody has filled: a placeholder name and identifier, offline, not a
// friend. The small texture is there so that the image is not null.
void UserProfile::Constructor()
{
    m_UserName = SocialText(kDefaultUserName);
    m_ID = SocialText(kDefaultUserID);
    m_IsFriend = false;
    m_State = UserState::Offline;
    m_Image = TarvoEngine::Texture2D::Create(32, 32);
}

qv::Ref<UserProfile> UserProfile::Create(qv::Ref<System::String> name, qv::Ref<System::String> id, bool isFriend,
                                         UserState state, qv::Ref<TarvoEngine::Texture2D> image)
{
    // Made without the default constructor, which would make a texture only to replace it.
    qv::Ref<UserProfile> p = qv::As<UserProfile>(qv::NewUninit(&UserProfile::s_Type));
    // No constructor has run on this object, so the five fields that Constructor would set must be
    // set here. A field added to the class needs a line in both places.
    p->m_UserName = name;
    p->m_ID = id;
    p->m_IsFriend = isFriend;
    p->m_State = state;
    p->m_Image = image;
    return p;
}

qv::Ref<System::String> UserProfile::ToString()
{
    const qv::Ref<System::String> sep = SocialText(kFieldSeparator);
    // The identifier comes before the name, so a freshly constructed profile begins "0 -
    // Uninitialized".
    return JoinParts({m_ID, sep, m_UserName, sep, BoxedPart(m_IsFriend), sep, BoxedPart(m_State)});
}

void LocalUser::Constructor()
{
    // An empty array stands for no friends, so readers need no null test before
    // GameCenterPlatform::TriggerFriendsCallbackWrapper stores the loaded ones.
    m_Friends = qv::Array<qv::Ref<UserProfile>>::New(0);
    m_Authenticated = false;
}

void LocalUser::Authenticate(qv::Ref<System::Action<bool>> callback)
{
    // Passes this object along as the user to sign in and leaves the rest to the active platform,
    // which is created here if this is the first social call.
    ActivePlatform::get_Instance()->Authenticate(qv::Ref<ILocalUser>(this), callback);
}

qv::Ref<Achievement> Achievement::Create(qv::Ref<System::String> id, double percentCompleted, bool completed,
                                         bool hidden, System::DateTime lastReportedDate)
{
    // Made without the default constructor, whose identifier would only be replaced.
    qv::Ref<Achievement> a = qv::As<Achievement>(qv::NewUninit(&Achievement::s_Type));
    // As in UserProfile::Create, no constructor has run, so the five fields set by Constructor are
    // set here instead.
    a->m_Id = id;
    a->m_PercentCompleted = percentCompleted;
    a->m_Completed = completed;
    a->m_Hidden = hidden;
    a->m_LastReportedDate = lastReportedDate;
    return a;
}

void Achievement::Constructor()
{
    m_Id = SocialText(kDefaultAchievementID);
    m_PercentCompleted = 0.0;
    m_Completed = false;
    m_Hidden = false;
    // Tick zero, the first instant of year 1, rather than the current time.
    m_LastReportedDate = System::DateTime{0};
}

qv::Ref<Achievement> Achievement::Create(qv::Ref<System::String> id, double percentCompleted)
{
    // The flags do not follow from the percentage: an achievement made with 100.0 still starts as
    // not completed.
    return Create(id, percentCompleted, false, false, System::DateTime{0});
}

qv::Ref<System::String> Achievement::ToString()
{
    const qv::Ref<System::String> sep = SocialText(kFieldSeparator);
    // The parts follow the parameter order of the longer Create: identifier, percentage,
    // completed, hidden, date.
    return JoinParts({m_Id, sep, BoxedPart(m_PercentCompleted), sep, BoxedPart(m_Completed), sep, BoxedPart(m_Hidden),
                      sep, BoxedPart(m_LastReportedDate)});
}

qv::Ref<AchievementDescription>
AchievementDescription::Create(qv::Ref<System::String> id, qv::Ref<System::String> title,
                               qv::Ref<TarvoEngine::Texture2D> image, qv::Ref<System::String> achievedDescription,
                               qv::Ref<System::String> unachievedDescription, bool hidden, int32_t points)
{
    qv::Ref<AchievementDescription> d = qv::New<AchievementDescription>();
    d->m_Id = id;
    d->m_Title = title;
    // The picture can also be supplied later, through
    // GameCenterPlatform::SetAchievementDescriptionImage.
    d->m_Image = image;
    d->m_AchievedDescription = achievedDescription;
    d->m_UnachievedDescription = unachievedDescription;
    d->m_Hidden = hidden;
    d->m_Points = points;
    return d;
}

qv::Ref<System::String> AchievementDescription::ToString()
{
    const qv::Ref<System::String> sep = SocialText(kFieldSeparator);
    // The points come before the hidden flag here, the reverse of the parameter order in Create.
    return JoinParts({m_Id, sep, m_Title, sep, m_AchievedDescription, sep, m_UnachievedDescription, sep,
                      BoxedPart(m_Points), sep, BoxedPart(m_Hidden)});
}

qv::Ref<System::String> Score::ToString()
{
    const char16_t* const* l = kScoreLabels;
    // A label closes the quote that the one before it opened, so labels and values must alternate
    // strictly. Rank 3 and value 250 begin "Rank: '3' Value: '250' Category: '".
    return JoinParts({SocialText(l[0]), BoxedPart(m_Rank), SocialText(l[1]), BoxedPart(m_Value), SocialText(l[2]),
                      m_LeaderboardID, SocialText(l[3]), m_UserID, SocialText(l[4]), BoxedPart(m_Date)});
}

qv::Ref<System::String> Leaderboard::ToString()
{
    const char16_t* const* l = kLeaderboardLabels;
    // The scores and the user filter are shown by their lengths, with null counting as 0, so the
    // text stays short however many scores were loaded.
    const int32_t scores = m_Scores == nullptr ? 0 : m_Scores->Length();
    const int32_t filter = m_UserFilter == nullptr ? 0 : m_UserFilter->Length();
    return JoinParts({SocialText(l[0]), m_Id,
                      SocialText(l[1]), m_Title,
                      SocialText(l[2]), BoxedPart(m_Loading),
                      SocialText(l[3]), BoxedPart(m_Range.from),
                      SocialText(l[4]), BoxedPart(m_Range.count),
                      SocialText(l[5]), BoxedPart(m_MaxRange),
                      SocialText(l[6]), BoxedPart(scores),
                      SocialText(l[7]), BoxedPart(m_UserScope),
                      SocialText(l[8]), BoxedPart(m_TimeScope),
                      SocialText(l[9]), BoxedPart(filter)});
}

// Makes a score that did not come from the service: the default user identifier, the present local
// time in whole seconds and a rank of -1. The result then goes through the longer Create like any
// other score.
qv::Ref<Score> Score::Create(qv::Ref<System::String> leaderboardID, int64_t value)
{
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    // The C library counts years from 1900 and months from 0, so May 2024 arrives as year 124 and
    // month 4. This date is local time and marked as such, whereas GcScoreData::ToScore builds its
    // dates from Unix seconds without a zone shift.
    const System::DateTime date =
        System::DateTime::Create(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                 local.tm_sec, System::DateTimeKind::Local);
    return Create(leaderboardID, value, SocialText(kDefaultUserID), date, SocialText(kDefaultFormattedValue), -1);
}

qv::Ref<Score> Score::Create(qv::Ref<System::String> leaderboardID, int64_t value, qv::Ref<System::String> userID,
                             System::DateTime date, qv::Ref<System::String> formattedValue, int32_t rank)
{
    qv::Ref<Score> s = qv::New<Score>();
    s->m_LeaderboardID = leaderboardID;
    s->m_Value = value;
    s->m_UserID = userID;
    s->m_Date = date;
    s->m_FormattedValue = formattedValue;
    s->m_Rank = rank;
    return s;
}

// Gives a new leaderboard usable values throughout, so a script can set an identifier and load
// without filling in the rest.
void Leaderboard::Constructor()
{
    m_Id = SocialText(kDefaultLeaderboardText);
    // Start 1 and count 10, that is, the first ten entries; LoadScores hands both numbers to the
    // service.
    m_Range = Range(1, 10);
    m_UserScope = UserScope::Global;
    m_TimeScope = TimeScope::AllTime;
    m_Loading = false;
    // A placeholder instead of null, so that the local user's score can be read before a load;
    // GcLeaderboard::SetLocalScore replaces it.
    m_LocalUserScore = Score::Create(SocialText(kDefaultLeaderboardText), 0);
    m_MaxRange = 0;
    m_Scores = qv::Array<qv::Ref<Score>>::New(0);
    m_Title = SocialText(kDefaultLeaderboardText);
    // An empty filter means no restriction to particular users: GameCenterPlatform::LoadScores
    // turns it into null before the call.
    m_UserFilter = qv::Array<qv::Ref<System::String>>::New(0);
}

qv::Ref<ISocialPlatform> Social::get_Active()
{
    // Social holds no platform of its own. Its methods ask ActivePlatform again on each call, and
    // the first such call creates the platform.
    return ActivePlatform::get_Instance();
}

qv::Ref<ILocalUser> Social::get_localUser()
{
    return ActivePlatform::get_Instance()->get_localUser();
}

void Social::ReportProgress(qv::Ref<System::String> id, double progress, qv::Ref<BoolCallback> callback)
{
    ActivePlatform::get_Instance()->ReportProgress(id, progress, callback);
}

void Social::LoadAchievements(qv::Ref<AchievementsCallback> callback)
{
    ActivePlatform::get_Instance()->LoadAchievements(callback);
}

void Social::ShowAchievementsUI()
{
    ActivePlatform::get_Instance()->ShowAchievementsUI();
}

qv::Ref<ISocialPlatform> ActivePlatform::get_Instance()
{
    // Made on first request and then kept in the static, so later calls get the same object.
    if (S()._active == nullptr)
        S()._active = SelectSocialPlatform();
    return S()._active;
}

// The one place here that names the concrete platform class; the callers work through
// ISocialPlatform, so a different service would be chosen in this method.
qv::Ref<ISocialPlatform> ActivePlatform::SelectSocialPlatform()
{
    return qv::New<GameCenter::GameCenterPlatform>();
}
} // namespace TarvoEngine::SocialPlatforms

namespace TarvoEngine::SocialPlatforms::GameCenter
{
qv::Ref<Achievement> GcAchievementData::ToAchievement() const
{
    // Completed and hidden arrive as integers, and any non-zero value counts as true. The date
    // arrives as whole seconds since 1970.
    return Achievement::Create(m_Identifier, m_PercentCompleted, m_Completed != 0, m_Hidden != 0,
                               DateFromUnixSeconds(static_cast<double>(m_LastReportedDate)));
}

qv::Ref<AchievementDescription> GcAchievementDescriptionData::ToAchievementDescription() const
{
    return AchievementDescription::Create(m_Identifier, m_Title, m_Image, m_AchievedDescription,
                                          m_UnachievedDescription, m_Hidden != 0, m_Points);
}

qv::Ref<Score> GcScoreData::ToScore() const
{
    // Both halves pass through uint32_t before they are widened. Without that, a negative low half
    // would be sign-extended and overwrite the high half with ones. High 1 and low -1 give
    // 0x1FFFFFFFF, which is 8589934591; high -1 and low -1 give -1.
    const int64_t value = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(m_ValueHigh)) << 32) |
                                               static_cast<uint32_t>(m_ValueLow));
    return Score::Create(m_Category, value, m_PlayerID, DateFromUnixSeconds(static_cast<double>(m_Date)),
                         m_FormattedValue, m_Rank);
}

qv::Ref<UserProfile> GcUserProfileData::ToUserProfile() const
{
    // Exactly 1 marks a friend, unlike the achievement flags, where any non-zero value will do.
    // The data has no online state, so the profile starts as offline.
    return UserProfile::Create(userName, userID, isFriend == 1, UserState::Offline, image);
}

// Converts this record and stores it in one slot of a list that must already have its full length:
// a list of 3 takes numbers 0 to 2. Any other number is logged and the list stays as it was. The
// array itself must exist, which the static constructor and SafeClearArray see to.
void GcUserProfileData::AddToArray(qv::Ref<qv::Array<qv::Ref<UserProfile>>>& array, int32_t number) const
{
    if (array->Length() <= number || number < 0)
    {
        LogSocialMessage("Index number out of bounds when setting user data");
        return;
    }
    array->Data()[number] = ToUserProfile();
}

// The lists start empty rather than null, so an answer that arrives before a Clear call still
// finds an array to measure or hand on. The local user is left out here and made on demand.
void GameCenterPlatform::StaticConstructorBody(Statics& s)
{
    s.s_AchievementDescriptions = qv::Array<qv::Ref<AchievementDescription>>::New(0);
    s.s_Friends = qv::Array<qv::Ref<UserProfile>>::New(0);
    s.s_Users = qv::Array<qv::Ref<UserProfile>>::New(0);
    s.s_Leaderboards = qv::New<System::Collections::Generic::List<qv::Ref<GcLeaderboard>>>();
}

// Returns the shared local user, making it on first request. A user that still has the default
// identifier is filled from the service as soon as the service reports a sign-in; once another
// identifier is stored, reading the user no longer triggers a refill.
qv::Ref<ILocalUser> GameCenterPlatform::get_localUser()
{
    if (S().s_LocalUser == nullptr)
        S().s_LocalUser = qv::New<LocalUser>();
    // Signed in before this user was made (or filled): fill it now.
    if (Internal_Authenticated() && System::String::Equals(S().s_LocalUser->get_id(), SocialText(kDefaultUserID)))
        PopulateLocalUser();
    return S().s_LocalUser;
}

// The common gate of the load, report and UI methods. It asks through get_localUser and not the
// static directly, so a sign-in that the user object has not taken over yet is noticed first. On
// failure it logs the reason, and the caller still has to answer its own callback.
bool GameCenterPlatform::VerifyAuthentication()
{
    if (get_localUser()->get_authenticated())
        return true;
    LogSocialMessage("Not authenticated to the game service: sign in first through Social.localUser.Authenticate");
    return false;
}

// Adapts a callback that takes just a flag to the form that also takes an error text, which is
// dropped. A null callback stays null, so the answer is then not passed to anyone.
void GameCenterPlatform::Authenticate(qv::Ref<ILocalUser> user, qv::Ref<BoolCallback> callback)
{
    qv::Ref<AuthenticateCallback> wrapped;
    if (callback != nullptr)
        wrapped = qv::MakeDelegateFromLambda<AuthenticateCallback>([callback](bool ok, qv::Ref<System::String>)
                                                                   { callback->Invoke(ok); });
    Authenticate(user, wrapped);
}

// The user argument is not used: the sign-in concerns the service's own player, whose data goes
// into the shared local user. One callback is held at a time, so a second call before the answer
// replaces the first one's callback.
void GameCenterPlatform::Authenticate(qv::Ref<ILocalUser>, qv::Ref<AuthenticateCallback> callback)
{
    // Stored first: the engine may answer before the internal call returns.
    S().s_AuthenticateCallback = callback;
    Internal_Authenticate();
}

void GameCenterPlatform::AuthenticateCallbackWrapper(int32_t result, qv::Ref<System::String> error)
{
    // Filled before the callback runs, so that a script reading the local user inside its callback
    // finds the new name, identifier and sign-in state.
    PopulateLocalUser();
    qv::Ref<AuthenticateCallback> callback = S().s_AuthenticateCallback;
    if (callback != nullptr)
    {
        // Emptied before the call and not after it: a callback that starts another sign-in stores
        // a new callback in this slot, and clearing afterwards would erase it. It also means a
        // stored callback is answered once.
        S().s_AuthenticateCallback = nullptr;
        // A result of 1 is success; any other number is reported as false together with the error
        // text.
        callback->Invoke(result == 1, error);
    }
}

void GameCenterPlatform::PopulateLocalUser()
{
    // Created here too: an answer that arrives before anything read the local user still lands.
    if (S().s_LocalUser == nullptr)
        S().s_LocalUser = qv::New<LocalUser>();
    qv::Ref<LocalUser> user = S().s_LocalUser;
    // Runs whatever the sign-in result was, so the flag follows the service when a sign-in fails
    // as well as when it succeeds.
    user->SetAuthenticated(Internal_Authenticated());
    user->SetUserName(Internal_UserName());
    user->SetUserID(Internal_UserID());
    user->SetUnderage(Internal_Underage());
    user->SetImage(Internal_UserImage());
}

// Without a sign-in the callback gets false before this method returns; otherwise it travels with
// the internal call and is answered later. The user argument is not used. The friends themselves
// are not part of the answer: TriggerFriendsCallbackWrapper puts them on the local user.
void GameCenterPlatform::LoadFriends(qv::Ref<ILocalUser>, qv::Ref<BoolCallback> callback)
{
    if (!VerifyAuthentication())
    {
        if (callback != nullptr)
            callback->Invoke(false);
        return;
    }
    Internal_LoadFriends(callback);
}

// This callback has no success flag, so a missing sign-in is answered with an empty array. A
// script therefore sees the same result as when no user was found.
void GameCenterPlatform::LoadUsers(qv::Ref<qv::Array<qv::Ref<System::String>>> userIDs, qv::Ref<UsersCallback> callback)
{
    if (!VerifyAuthentication())
    {
        if (callback != nullptr)
            callback->Invoke(qv::Array<qv::Ref<UserProfile>>::New(0));
        return;
    }
    Internal_LoadUsers(userIDs, callback);
}

// Follows the pattern of LoadFriends: false at once without a sign-in, otherwise the callback goes
// along with the request and ProgressCallbackWrapper turns the service's number into the flag.
void GameCenterPlatform::ReportProgress(qv::Ref<System::String> id, double progress, qv::Ref<BoolCallback> callback)
{
    if (!VerifyAuthentication())
    {
        if (callback != nullptr)
            callback->Invoke(false);
        return;
    }
    Internal_ReportProgress(id, progress, callback);
}

void GameCenterPlatform::LoadAchievementDescriptions(qv::Ref<DescriptionsCallback> callback)
{
    if (!VerifyAuthentication())
    {
        // A new empty array, not the cached one, so descriptions from an earlier load stay in the
        // cache untouched.
        if (callback != nullptr)
            callback->Invoke(qv::Array<qv::Ref<AchievementDescription>>::New(0));
        return;
    }
    Internal_LoadAchievementDescriptions(callback);
}

void GameCenterPlatform::LoadAchievements(qv::Ref<AchievementsCallback> callback)
{
    if (!VerifyAuthentication())
    {
        // As with users and descriptions, an empty array is the answer to a missing sign-in,
        // because the callback carries no flag.
        if (callback != nullptr)
            callback->Invoke(qv::Array<qv::Ref<Achievement>>::New(0));
        return;
    }
    Internal_LoadAchievements(callback);
}

void GameCenterPlatform::ReportScore(int64_t score, qv::Ref<System::String> board, qv::Ref<BoolCallback> callback)
{
    if (!VerifyAuthentication())
    {
        if (callback != nullptr)
            callback->Invoke(false);
        return;
    }
    // Note the order: the score comes before the leaderboard identifier.
    Internal_ReportScore(score, board, callback);
}

// Loads by leaderboard identifier alone and hands the scores straight to the callback as an array.
// No Leaderboard object is involved, so there is no range, scope or filter to pass; the overload
// below is for that.
void GameCenterPlatform::LoadScores(qv::Ref<System::String> category, qv::Ref<ScoresCallback> callback)
{
    if (!VerifyAuthentication())
    {
        if (callback != nullptr)
            callback->Invoke(qv::Array<qv::Ref<Score>>::New(0));
        return;
    }
    Internal_LoadScores(category, callback);
}

// Loads into a leaderboard the script already holds. The scores, title and range end up on that
// object through a GcLeaderboard companion, and the callback reports just success or failure.
void GameCenterPlatform::LoadScores(qv::Ref<ILeaderboard> board, qv::Ref<BoolCallback> callback)
{
    if (!VerifyAuthentication())
    {
        if (callback != nullptr)
            callback->Invoke(false);
        return;
    }
    // The concrete class is needed because the user filter is not part of ILeaderboard, so a board
    // from another implementation cannot be used here.
    qv::Ref<Leaderboard> leaderboard = qv::Cast<Leaderboard>(board);
    qv::Ref<GcLeaderboard> companion = GcLeaderboard::Create(leaderboard);
    // Added before the load starts: the list keeps the companion referenced while the service
    // works, and GetLoading searches the same list.
    S().s_Leaderboards->Add(companion);
    qv::Ref<qv::Array<qv::Ref<System::String>>> filter = leaderboard->GetUserFilter();
    // An empty array is how a Leaderboard expresses that it has no filter, while the internal call
    // is given null for that case.
    if (filter != nullptr && filter->Length() == 0)
        filter = nullptr;
    // The scopes cross as plain integers, so the numeric values of both enums are part of the
    // agreement with the service. A new leaderboard asks for start 1, count 10 and no filter.
    companion->Internal_LoadScores(board->get_id(), board->get_range().from, board->get_range().count, filter,
                                   static_cast<int32_t>(board->get_userScope()),
                                   static_cast<int32_t>(board->get_timeScope()), callback);
}

// Finds the companion that LoadScores made for this board and asks it. A board that was not loaded
// through that overload has no companion and counts as not loading, as does any board while nobody
// is signed in.
bool GameCenterPlatform::GetLoading(qv::Ref<ILeaderboard> board)
{
    if (!VerifyAuthentication())
        return false;
    qv::Ref<Leaderboard> leaderboard = qv::Cast<Leaderboard>(board);
    qv::Ref<System::Collections::Generic::List<qv::Ref<GcLeaderboard>>> boards = S().s_Leaderboards;
    for (int32_t i = 0; i < boards->Count(); ++i)
        if (boards->get_Item(i)->Contains(leaderboard))
            return boards->get_Item(i)->Loading();
    return false;
}

// Hands out an empty Leaderboard with its default range and scopes, without a sign-in; the script
// sets the identifier and then passes it to LoadScores. CreateAchievement does the same for
// achievements.
qv::Ref<ILeaderboard> GameCenterPlatform::CreateLeaderboard()
{
    return qv::New<Leaderboard>();
}

qv::Ref<IAchievement> GameCenterPlatform::CreateAchievement()
{
    return qv::New<Achievement>();
}

// There is no callback to answer here, so without a sign-in the log line from VerifyAuthentication
// is the sole sign that nothing opens.
void GameCenterPlatform::ShowAchievementsUI()
{
    if (VerifyAuthentication())
        Internal_ShowAchievementsUI();
}

void GameCenterPlatform::ShowLeaderboardUI()
{
    if (VerifyAuthentication())
        Internal_ShowLeaderboardUI();
}

// The three static members ask the service directly: no sign-in test (the service answers).
void GameCenterPlatform::ShowLeaderboardUI(qv::Ref<System::String> leaderboardID, TimeScope timeScope)
{
    Internal_ShowSpecificLeaderboardUI(leaderboardID, static_cast<int32_t>(timeScope));
}

void GameCenterPlatform::ResetAllAchievements(qv::Ref<BoolCallback> callback)
{
    // Stored ahead of the internal call for the same reason as in Authenticate;
    // TriggerResetAchievementCallback passes the answer on.
    S().s_ResetCallback = callback;
    Internal_ResetAllAchievements();
}

void GameCenterPlatform::ShowDefaultAchievementCompletionBanner(bool value)
{
    Internal_ShowDefaultAchievementBanner(value);
}

// Prepares the cache for a new set of descriptions. When the length already fits, the array is
// kept along with its old entries, which stay until SetAchievementDescription overwrites them.
void GameCenterPlatform::ClearAchievementDescriptions(int32_t size)
{
    if (S().s_AchievementDescriptions == nullptr || S().s_AchievementDescriptions->Length() != size)
        S().s_AchievementDescriptions = qv::Array<qv::Ref<AchievementDescription>>::New(size);
}

void GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData data, int32_t number)
{
    qv::Ref<qv::Array<qv::Ref<AchievementDescription>>> cache = S().s_AchievementDescriptions;
    // A number outside the cache raises here, whereas the image setter below logs and carries on.
    // With a cache of 5, numbers 0 to 4 are accepted.
    if (number < 0 || number >= cache->Length())
        qv::Raise(qv::New<System::IndexOutOfRangeException>());
    cache->Data()[number] = data.ToAchievementDescription();
}

void GameCenterPlatform::SetAchievementDescriptionImage(qv::Ref<TarvoEngine::Texture2D> texture, int32_t number)
{
    qv::Ref<qv::Array<qv::Ref<AchievementDescription>>> cache = S().s_AchievementDescriptions;
    if (number < 0 || number >= cache->Length())
    {
        LogSocialMessage("Achievement description number out of bounds when setting its image");
        return;
    }
    // The slot must already hold a description, so SetAchievementDescription has to come first:
    // the slots of a newly made array are null.
    cache->Data()[number]->SetImage(texture);
}

// Last step of a description load, after the cache has been sized and filled. A callback that is
// null or of another delegate type ends the method quietly.
void GameCenterPlatform::TriggerAchievementDescriptionCallback(qv::Ref<System::Object> callback)
{
    qv::Ref<DescriptionsCallback> cb = qv::As<DescriptionsCallback>(callback);
    if (cb == nullptr)
        return;
    qv::Ref<qv::Array<qv::Ref<AchievementDescription>>> cache = S().s_AchievementDescriptions;
    if (cache->Length() == 0)
        LogSocialMessage("No achievement descriptions returned");
    // Hands over the cached array itself, so a script that changes its entries changes the cache
    // too. An empty cache is logged, but the callback is still called.
    cb->Invoke(cache);
}

// Converts the service's records and delivers them in one go. Unlike the descriptions,
// achievements are not cached: the callback gets a new array on each answer.
void GameCenterPlatform::AchievementCallbackWrapper(qv::Ref<System::Object> callback,
                                                    qv::Ref<qv::Array<GcAchievementData>> result)
{
    qv::Ref<AchievementsCallback> cb = qv::As<AchievementsCallback>(callback);
    if (cb == nullptr)
        return;
    const int32_t n = result->Length();
    // An empty result is logged but not treated as a failure; the callback then receives an array
    // of length 0.
    if (n == 0)
        LogSocialMessage("No achievements returned");
    auto achievements = qv::Array<qv::Ref<Achievement>>::New(n);
    for (int32_t i = 0; i < n; ++i)
        achievements->Data()[i] = result->Data()[i].ToAchievement();
    cb->Invoke(achievements);
}

void GameCenterPlatform::ProgressCallbackWrapper(qv::Ref<System::Object> callback, int32_t success)
{
    // Just 1 means success, so 0 and any other number become false. A callback that is null or of
    // another type is ignored.
    if (qv::Ref<BoolCallback> cb = qv::As<BoolCallback>(callback); cb != nullptr)
        cb->Invoke(success == 1);
}

void GameCenterPlatform::ScoreCallbackWrapper(qv::Ref<System::Object> callback, int32_t success)
{
    // Score and leaderboard answers are handled like progress answers but keep entry points of
    // their own, so a change to ProgressCallbackWrapper affects these two as well.
    ProgressCallbackWrapper(callback, success);
}

// Answers the LoadScores overload that takes an identifier. It works like
// AchievementCallbackWrapper, except that an empty result is passed on without a log line.
void GameCenterPlatform::ScoreLoaderCallbackWrapper(qv::Ref<System::Object> callback,
                                                    qv::Ref<qv::Array<GcScoreData>> result)
{
    qv::Ref<ScoresCallback> cb = qv::As<ScoresCallback>(callback);
    if (cb == nullptr)
        return;
    const int32_t n = result->Length();
    auto scores = qv::Array<qv::Ref<Score>>::New(n);
    for (int32_t i = 0; i < n; ++i)
        scores->Data()[i] = result->Data()[i].ToScore();
    cb->Invoke(scores);
}

void GameCenterPlatform::LeaderboardCallbackWrapper(qv::Ref<System::Object> callback, int32_t success)
{
    ProgressCallbackWrapper(callback, success);
}

// Takes the reference itself, so the static behind it is replaced when the length differs. A null
// array is accepted and gets its first allocation here. An array that already fits keeps its old
// profiles until they are overwritten.
void GameCenterPlatform::SafeClearArray(qv::Ref<qv::Array<qv::Ref<UserProfile>>>& array, int32_t size)
{
    if (array == nullptr || array->Length() != size)
        array = qv::Array<qv::Ref<UserProfile>>::New(size);
}

// Pictures arrive separately from the profile data, so this changes a profile that is already in
// the list. The order is therefore Clear, Set, then image; a slot that has not been set holds null
// and has no profile to take the texture.
void GameCenterPlatform::SafeSetUserImage(qv::Ref<qv::Array<qv::Ref<UserProfile>>>& array,
                                          qv::Ref<TarvoEngine::Texture2D> texture, int32_t number)
{
    // A list of 4 accepts 0 to 3; for any other number the texture is dropped after the two log
    // lines.
    if (array->Length() <= number || number < 0)
    {
        LogSocialMessage("Failed to set user image: the index is out of bounds");
        LogSocialMessage("The user profile array is too short for that index");
        return;
    }
    array->Data()[number]->SetImage(texture);
}

void GameCenterPlatform::ClearFriends(int32_t size)
{
    SafeClearArray(S().s_Friends, size);
}

void GameCenterPlatform::SetFriends(GcUserProfileData data, int32_t number)
{
    // The static is passed by reference to the same helper that SetUser uses, so friends and
    // looked-up users follow the same bounds rule but stay in separate lists.
    data.AddToArray(S().s_Friends, number);
}

void GameCenterPlatform::SetFriendImage(qv::Ref<TarvoEngine::Texture2D> texture, int32_t number)
{
    SafeSetUserImage(S().s_Friends, texture, number);
}

void GameCenterPlatform::TriggerFriendsCallbackWrapper(qv::Ref<System::Object> callback, int32_t result)
{
    if (S().s_Friends != nullptr)
    {
        // The list may arrive before anything has read the local user, so the user is made here if
        // needed.
        if (S().s_LocalUser == nullptr)
            S().s_LocalUser = qv::New<LocalUser>();
        // Stored before the callback runs, so that a script reading the friends inside its
        // callback finds the new list. This happens whatever the result is; the result affects
        // nothing but the flag passed on.
        S().s_LocalUser->SetFriends(S().s_Friends);
    }
    if (qv::Ref<BoolCallback> cb = qv::As<BoolCallback>(callback); cb != nullptr)
        cb->Invoke(result == 1);
}

void GameCenterPlatform::ClearUsers(int32_t size)
{
    SafeClearArray(S().s_Users, size);
}

void GameCenterPlatform::SetUser(GcUserProfileData data, int32_t number)
{
    data.AddToArray(S().s_Users, number);
}

void GameCenterPlatform::SetUserImage(qv::Ref<TarvoEngine::Texture2D> texture, int32_t number)
{
    SafeSetUserImage(S().s_Users, texture, number);
}

void GameCenterPlatform::TriggerUsersCallbackWrapper(qv::Ref<System::Object> callback)
{
    // Hands over the shared list itself. The next ClearUsers and SetUser calls may reuse that
    // array, so a script that wants to keep the profiles should copy them.
    if (qv::Ref<UsersCallback> cb = qv::As<UsersCallback>(callback); cb != nullptr)
        cb->Invoke(S().s_Users);
}

void GameCenterPlatform::TriggerResetAchievementCallback(bool result)
{
    // The flag arrives as a bool here, so no comparison with 1 is needed. Without a stored
    // callback the answer is dropped.
    if (S().s_ResetCallback != nullptr)
        S().s_ResetCallback->Invoke(result);
}

// Ties a companion to the script's own Leaderboard. It holds a reference, not a copy, so whatever
// the setters below store is visible through the object the script loaded into.
qv::Ref<GcLeaderboard> GcLeaderboard::Create(qv::Ref<Leaderboard> board)
{
    qv::Ref<GcLeaderboard> l = qv::New<GcLeaderboard>();
    l->m_GenericLeaderboard = board;
    return l;
}

void GcLeaderboard::SetScores(qv::Ref<qv::Array<GcScoreData>> scoreDatas)
{
    // A companion without a leaderboard has nowhere to put results and drops them; the other three
    // setters do the same.
    if (m_GenericLeaderboard == nullptr)
        return;
    const int32_t n = scoreDatas->Length();
    auto scores = qv::Array<qv::Ref<Score>>::New(n);
    for (int32_t i = 0; i < n; ++i)
        scores->Data()[i] = scoreDatas->Data()[i].ToScore();
    // The new array is complete before it is handed over, so the leaderboard does not show a
    // half-filled list while the records are being converted.
    m_GenericLeaderboard->SetScores(scores);
}

void GcLeaderboard::SetLocalScore(GcScoreData scoreData)
{
    // Replaces the placeholder that Leaderboard::Constructor made; the record goes through the
    // same conversion as the listed scores.
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->SetLocalUserScore(scoreData.ToScore());
}

void GcLeaderboard::SetMaxRange(uint32_t maxRange)
{
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->SetMaxRange(maxRange);
}

void GcLeaderboard::SetTitle(qv::Ref<System::String> title)
{
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->SetTitle(title);
}

void GcLeaderboard::Finalize()
{
    // Dispose comes first, while this object's own state is still in place. If it raises, the base
    // finalizer runs in the handler before the exception is raised again, so neither path skips it
    // or runs it twice.
    try
    {
        Dispose();
    }
    catch (System::Exception* e)
    {
        System::Object::Finalize();
        qv::Raise(e);
    }
    System::Object::Finalize();
}
} // namespace TarvoEngine::SocialPlatforms::GameCenter

// The forwarding methods generated from GameCenter.api.
#include "Managed/TarvoEngine/GameCenter.api.inc"
