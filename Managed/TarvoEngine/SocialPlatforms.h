/*
 * Carries a script's game-service requests to the active platform and brings the answers back as
 * managed records. A call on Social reaches the ISocialPlatform that ActivePlatform holds, and
 * GameCenterPlatform takes it from there. The engine's answer arrives later in that class's static
 * methods, either as one array of flat Gc records or piece by piece into arrays kept in the class
 * statics; the flat records have methods that turn them into the objects a callback receives. For
 * a leaderboard the script's own Leaderboard object is the target, and a GcLeaderboard ties it to
 * the native loader.
 */
#pragma once
// The game service as scripts see it: the generic records (UserProfile, LocalUser, Achievement,
// AchievementDescription, Score, Leaderboard), the facade Social over the active platform, and the
// platform class GameCenterPlatform with its flat records and its leaderboard companion. Every
// request is asynchronous: the engine answers by calling the platform class's wrappers and cache
// fillers by name (Runtime/Bindings/GameServiceBindings.cpp).
#include "Managed/TarvoEngine/GameCenter.enums.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Platform/ClassLibrary/System/Attribute.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/ClassLibrary/System/Delegates.h"
#include "Platform/Qorvex/Runtime.h"

#include <cstdint>

namespace TarvoEngine::SocialPlatforms
{
// A window given as a start and a length, not a start and an end: Range(5, 10) stands for ten
// entries, 5 to 14. Neither number is checked here. The defaulted constructor leaves both unset in
// a plain declaration, so write Range{} where zeros are wanted.
struct Range
{
    QV_STRUCT(Range)
    int32_t from;
    int32_t count;
    Range() = default;
    Range(int32_t f, int32_t c) : from(f), count(c) {}
};

// 1970-01-01 00:00:00 (unspecified kind) plus whole milliseconds of `seconds`.
System::DateTime DateFromUnixSeconds(double seconds);

// Declared early because ILocalUser and ILeaderboard name these classes in their signatures, while
// the classes derive from interfaces and so have to come after them.
class UserProfile;
class Score;

// The interfaces scripts program against. Calls through them go by position, so the first members
// keep their order (the registration in SocialPlatforms.cpp lists them the same way). The record
// interfaces are virtual bases: a LocalUser is one IUserProfile, reached as either interface.
class IUserProfile
{
    QV_INTERFACE(IUserProfile)
  public:
    virtual qv::Ref<System::String> get_userName() const = 0;
    virtual qv::Ref<System::String> get_id() const = 0;
    virtual bool get_isFriend() const = 0;
    virtual UserState get_state() const = 0;
    virtual qv::Ref<TarvoEngine::Texture2D> get_image() const = 0;

  protected:
    // Protected and not virtual, as in the other interfaces here, so outside code cannot delete an
    // object through an interface pointer.
    ~IUserProfile() = default;
};

// The inheritance has to stay virtual both here and in UserProfile. If either lost it, LocalUser
// would hold two IUserProfile parts: converting it to IUserProfile would be ambiguous, and the
// getters that UserProfile overrides would not implement the part belonging to ILocalUser, which
// would leave LocalUser abstract.
class ILocalUser : public virtual IUserProfile
{
    QV_INTERFACE(ILocalUser)
  public:
    // Reports just success or failure. The form whose callback also receives a text is a member of
    // ISocialPlatform, not of the user.
    virtual void Authenticate(qv::Ref<System::Action<bool>> callback) = 0;
    virtual bool get_authenticated() const = 0;
    virtual qv::Ref<qv::Array<qv::Ref<UserProfile>>> get_friends() const = 0;
    virtual bool get_underage() const = 0;

  protected:
    ~ILocalUser() = default;
};

// Through this interface a script can write the identifier and the percentage. Completion, the
// hidden flag and the date are read-only here and come from whoever created the record.
class IAchievement
{
    QV_INTERFACE(IAchievement)
  public:
    virtual qv::Ref<System::String> get_id() const = 0;
    virtual bool get_completed() const = 0;
    virtual void set_id(qv::Ref<System::String> id) = 0;
    virtual double get_percentCompleted() const = 0;
    virtual void set_percentCompleted(double value) = 0;
    virtual bool get_hidden() const = 0;
    virtual System::DateTime get_lastReportedDate() const = 0;

  protected:
    ~IAchievement() = default;
};

// Apart from the identifier, everything is read-only through the interface; texts, points and the
// hidden flag are given to AchievementDescription::Create.
class IAchievementDescription
{
    QV_INTERFACE(IAchievementDescription)
  public:
    virtual qv::Ref<System::String> get_id() const = 0;
    virtual void set_id(qv::Ref<System::String> id) = 0;
    virtual qv::Ref<System::String> get_title() const = 0;
    virtual qv::Ref<TarvoEngine::Texture2D> get_image() const = 0;
    virtual qv::Ref<System::String> get_achievedDescription() const = 0;
    virtual qv::Ref<System::String> get_unachievedDescription() const = 0;
    virtual bool get_hidden() const = 0;
    virtual int32_t get_points() const = 0;

  protected:
    ~IAchievementDescription() = default;
};

// The board and the value are what a script may write. User, rank, date and formatted text have no
// setter here or in Score, so they keep what Score::Create gave them.
class IScore
{
    QV_INTERFACE(IScore)
  public:
    virtual qv::Ref<System::String> get_leaderboardID() const = 0;
    virtual void set_leaderboardID(qv::Ref<System::String> id) = 0;
    virtual int64_t get_value() const = 0;
    virtual void set_value(int64_t value) = 0;
    virtual System::DateTime get_date() const = 0;
    virtual qv::Ref<System::String> get_formattedValue() const = 0;
    virtual qv::Ref<System::String> get_userID() const = 0;
    virtual int32_t get_rank() const = 0;

  protected:
    ~IScore() = default;
};

// Holds a query and its result in one object. The identifier, both scopes and the range describe
// the query and can be set through the interface; the scores, the local user's score, the title
// and the maximum range are the result and have getters alone. The setters for the result are on
// the class Leaderboard.
class ILeaderboard
{
    QV_INTERFACE(ILeaderboard)
  public:
    virtual qv::Ref<System::String> get_id() const = 0;
    virtual UserScope get_userScope() const = 0;
    // Returned by value: to change one of the two numbers, take the pair, change it and pass it
    // back whole to set_range.
    virtual Range get_range() const = 0;
    virtual TimeScope get_timeScope() const = 0;
    virtual void set_id(qv::Ref<System::String> id) = 0;
    virtual void set_userScope(UserScope scope) = 0;
    virtual void set_range(Range range) = 0;
    virtual void set_timeScope(TimeScope scope) = 0;
    virtual bool get_loading() const = 0;
    virtual qv::Ref<Score> get_localUserScore() const = 0;
    virtual uint32_t get_maxRange() const = 0;
    virtual qv::Ref<qv::Array<qv::Ref<Score>>> get_scores() const = 0;
    virtual qv::Ref<System::String> get_title() const = 0;

  protected:
    ~ILeaderboard() = default;
};

// The field list as a macro: F is applied once per field to its access, type and name plus a last
// argument that stays empty here. QV_FIELDS in the class takes the list, and the macro is
// undefined again after the class. The other records below follow the same pattern, so a new field
// goes into the list and not into the class body.
#define TARVO_USER_PROFILE_FIELDS(F)                                                                                   \
    F(public, qv::Ref<System::String>, m_UserName, )                                                                   \
    F(public, qv::Ref<System::String>, m_ID, )                                                                         \
    F(public, bool, m_IsFriend, )                                                                                      \
    F(public, UserState, m_State, )                                                                                    \
    F(public, qv::Ref<TarvoEngine::Texture2D>, m_Image, )
// Not final, unlike the other records, because LocalUser extends it. Name, identifier and image
// have setters; the friend flag and the state have none, so they change through Create or by
// writing the public fields directly.
class UserProfile : public System::Object, public virtual IUserProfile
{
    QV_CLASS(UserProfile, System::Object)
    QV_FIELDS(UserProfile, TARVO_USER_PROFILE_FIELDS)
  public:
    // The default name and identifier, state Offline and a new 32 x 32 image.
    void Constructor();
    static qv::Ref<UserProfile> Create(qv::Ref<System::String> name, qv::Ref<System::String> id, bool isFriend,
                                       UserState state, qv::Ref<TarvoEngine::Texture2D> image);
    void SetUserName(qv::Ref<System::String> name) { m_UserName = name; }
    void SetUserID(qv::Ref<System::String> id) { m_ID = id; }
    // Lets an image be attached to a profile that already exists. GameCenterPlatform receives
    // pictures separately from the user data, through SetFriendImage and SetUserImage.
    void SetImage(qv::Ref<TarvoEngine::Texture2D> image) { m_Image = image; }
    qv::Ref<System::String> get_userName() const override { return m_UserName; }
    qv::Ref<System::String> get_id() const override { return m_ID; }
    bool get_isFriend() const override { return m_IsFriend; }
    UserState get_state() const override { return m_State; }
    qv::Ref<TarvoEngine::Texture2D> get_image() const override { return m_Image; }
    qv::Ref<System::String> ToString() override;
};
#undef TARVO_USER_PROFILE_FIELDS

#define TARVO_LOCAL_USER_FIELDS(F)                                                                                     \
    F(private, qv::Ref<qv::Array<qv::Ref<UserProfile>>>, m_Friends, )                                                  \
    F(private, bool, m_Authenticated, )                                                                                \
    F(private, bool, m_Underage, )
// Adds the sign-in state to a profile. The three setters are not part of ILocalUser, so code that
// holds the interface can read the friends and flags but cannot write them.
class LocalUser final : public UserProfile, public ILocalUser
{
    QV_CLASS(LocalUser, UserProfile)
    QV_FIELDS(LocalUser, TARVO_LOCAL_USER_FIELDS)
  public:
    void Constructor();
    // Through the active platform (the one-callback form).
    void Authenticate(qv::Ref<System::Action<bool>> callback) override;
    // Replaces the whole array; nothing is merged with the friends held before.
    void SetFriends(qv::Ref<qv::Array<qv::Ref<UserProfile>>> friends) { m_Friends = friends; }
    void SetAuthenticated(bool value) { m_Authenticated = value; }
    void SetUnderage(bool value) { m_Underage = value; }
    qv::Ref<qv::Array<qv::Ref<UserProfile>>> get_friends() const override { return m_Friends; }
    bool get_authenticated() const override { return m_Authenticated; }
    bool get_underage() const override { return m_Underage; }
};
#undef TARVO_LOCAL_USER_FIELDS

#define TARVO_ACHIEVEMENT_FIELDS(F)                                                                                    \
    F(private, bool, m_Completed, )                                                                                    \
    F(private, bool, m_Hidden, )                                                                                       \
    F(private, System::DateTime, m_LastReportedDate, )                                                                 \
    F(private, qv::Ref<System::String>, m_Id, )                                                                        \
    F(private, double, m_PercentCompleted, )
// Serves both directions: a script fills in an identifier and a percentage for a report, and the
// platform's loaded records have this type too, made by GcAchievementData::ToAchievement.
class Achievement final : public System::Object, public IAchievement
{
    QV_CLASS(Achievement, System::Object)
    QV_FIELDS(Achievement, TARVO_ACHIEVEMENT_FIELDS)
  public:
    // The default identifier, 0 percent.
    void Constructor();
    static qv::Ref<Achievement> Create(qv::Ref<System::String> id, double percentCompleted, bool completed, bool hidden,
                                       System::DateTime lastReportedDate);
    // Not completed, not hidden, the minimum date.
    static qv::Ref<Achievement> Create(qv::Ref<System::String> id, double percentCompleted);
    qv::Ref<System::String> get_id() const override { return m_Id; }
    void set_id(qv::Ref<System::String> id) override { m_Id = id; }
    double get_percentCompleted() const override { return m_PercentCompleted; }
    // Stores the number as given, without limiting it to a range, and leaves m_Completed alone:
    // after set_percentCompleted(100) a record created as not completed still answers false from
    // get_completed.
    void set_percentCompleted(double value) override { m_PercentCompleted = value; }
    bool get_completed() const override { return m_Completed; }
    bool get_hidden() const override { return m_Hidden; }
    System::DateTime get_lastReportedDate() const override { return m_LastReportedDate; }
    qv::Ref<System::String> ToString() override;
};
#undef TARVO_ACHIEVEMENT_FIELDS

#define TARVO_ACHIEVEMENT_DESCRIPTION_FIELDS(F)                                                                        \
    F(private, qv::Ref<System::String>, m_Title, )                                                                     \
    F(private, qv::Ref<TarvoEngine::Texture2D>, m_Image, )                                                             \
    F(private, qv::Ref<System::String>, m_AchievedDescription, )                                                       \
    F(private, qv::Ref<System::String>, m_UnachievedDescription, )                                                     \
    F(private, bool, m_Hidden, )                                                                                       \
    F(private, int32_t, m_Points, )                                                                                    \
    F(private, qv::Ref<System::String>, m_Id, )
// The fixed texts and points of an achievement, as opposed to a player's progress, which is in
// Achievement. The two are separate objects that share nothing but the identifier.
class AchievementDescription final : public System::Object, public IAchievementDescription
{
    QV_CLASS(AchievementDescription, System::Object)
    QV_FIELDS(AchievementDescription, TARVO_ACHIEVEMENT_DESCRIPTION_FIELDS)
  public:
    static qv::Ref<AchievementDescription> Create(qv::Ref<System::String> id, qv::Ref<System::String> title,
                                                  qv::Ref<TarvoEngine::Texture2D> image,
                                                  qv::Ref<System::String> achievedDescription,
                                                  qv::Ref<System::String> unachievedDescription, bool hidden,
                                                  int32_t points);
    // The one part besides the identifier that can change after Create. The platform has a
    // separate entry for it, SetAchievementDescriptionImage, which names the description by its
    // number.
    void SetImage(qv::Ref<TarvoEngine::Texture2D> image) { m_Image = image; }
    qv::Ref<System::String> get_id() const override { return m_Id; }
    void set_id(qv::Ref<System::String> id) override { m_Id = id; }
    qv::Ref<System::String> get_title() const override { return m_Title; }
    qv::Ref<TarvoEngine::Texture2D> get_image() const override { return m_Image; }
    qv::Ref<System::String> get_achievedDescription() const override { return m_AchievedDescription; }
    qv::Ref<System::String> get_unachievedDescription() const override { return m_UnachievedDescription; }
    bool get_hidden() const override { return m_Hidden; }
    int32_t get_points() const override { return m_Points; }
    qv::Ref<System::String> ToString() override;
};
#undef TARVO_ACHIEVEMENT_DESCRIPTION_FIELDS

#define TARVO_SCORE_FIELDS(F)                                                                                          \
    F(private, System::DateTime, m_Date, )                                                                             \
    F(private, qv::Ref<System::String>, m_FormattedValue, )                                                            \
    F(private, qv::Ref<System::String>, m_UserID, )                                                                    \
    F(private, int32_t, m_Rank, )                                                                                      \
    F(private, qv::Ref<System::String>, m_LeaderboardID, )                                                             \
    F(private, int64_t, m_Value, )
// The value and its formatted text are independent fields, and nothing in this class derives one
// from the other.
class Score final : public System::Object, public IScore
{
    QV_CLASS(Score, System::Object)
    QV_FIELDS(Score, TARVO_SCORE_FIELDS)
  public:
    // Now, the default formatted value and user identifier, rank -1.
    static qv::Ref<Score> Create(qv::Ref<System::String> leaderboardID, int64_t value);
    static qv::Ref<Score> Create(qv::Ref<System::String> leaderboardID, int64_t value, qv::Ref<System::String> userID,
                                 System::DateTime date, qv::Ref<System::String> formattedValue, int32_t rank);
    qv::Ref<System::String> get_leaderboardID() const override { return m_LeaderboardID; }
    void set_leaderboardID(qv::Ref<System::String> id) override { m_LeaderboardID = id; }
    int64_t get_value() const override { return m_Value; }
    // Leaves m_FormattedValue untouched: a score created with 100 and the text "100 pts" still
    // returns that text after set_value(200).
    void set_value(int64_t value) override { m_Value = value; }
    System::DateTime get_date() const override { return m_Date; }
    qv::Ref<System::String> get_formattedValue() const override { return m_FormattedValue; }
    qv::Ref<System::String> get_userID() const override { return m_UserID; }
    int32_t get_rank() const override { return m_Rank; }
    qv::Ref<System::String> ToString() override;
};
#undef TARVO_SCORE_FIELDS

#define TARVO_LEADERBOARD_FIELDS(F)                                                                                    \
    F(private, bool, m_Loading, )                                                                                      \
    F(private, qv::Ref<Score>, m_LocalUserScore, )                                                                     \
    F(private, uint32_t, m_MaxRange, )                                                                                 \
    F(private, qv::Ref<qv::Array<qv::Ref<Score>>>, m_Scores, )                                                         \
    F(private, qv::Ref<System::String>, m_Title, )                                                                     \
    F(private, qv::Ref<qv::Array<qv::Ref<System::String>>>, m_UserFilter, )                                            \
    F(private, qv::Ref<System::String>, m_Id, )                                                                        \
    F(private, UserScope, m_UserScope, )                                                                               \
    F(private, Range, m_Range, )                                                                                       \
    F(private, TimeScope, m_TimeScope, )
// The concrete board behind ILeaderboard. GcLeaderboard works on this class and not on the
// interface, because the result setters exist only here.
class Leaderboard final : public System::Object, public ILeaderboard
{
    QV_CLASS(Leaderboard, System::Object)
    QV_FIELDS(Leaderboard, TARVO_LEADERBOARD_FIELDS)
  public:
    void Constructor();
    void SetLocalUserScore(qv::Ref<Score> score) { m_LocalUserScore = score; }
    void SetMaxRange(uint32_t value) { m_MaxRange = value; }
    void SetScores(qv::Ref<qv::Array<qv::Ref<Score>>> scores) { m_Scores = scores; }
    void SetTitle(qv::Ref<System::String> title) { m_Title = title; }
    // Restricts the board to certain user identifiers. The filter is not in ILeaderboard, so a
    // script needs the class itself to set it.
    void SetUserFilter(qv::Ref<qv::Array<qv::Ref<System::String>>> ids) { m_UserFilter = ids; }
    qv::Ref<qv::Array<qv::Ref<System::String>>> GetUserFilter() const { return m_UserFilter; }
    qv::Ref<System::String> get_id() const override { return m_Id; }
    void set_id(qv::Ref<System::String> id) override { m_Id = id; }
    UserScope get_userScope() const override { return m_UserScope; }
    void set_userScope(UserScope scope) override { m_UserScope = scope; }
    Range get_range() const override { return m_Range; }
    // Stored without a check; m_MaxRange is not consulted, so a range larger than it is kept as
    // given.
    void set_range(Range range) override { m_Range = range; }
    TimeScope get_timeScope() const override { return m_TimeScope; }
    void set_timeScope(TimeScope scope) override { m_TimeScope = scope; }
    bool get_loading() const override { return m_Loading; }
    qv::Ref<Score> get_localUserScore() const override { return m_LocalUserScore; }
    uint32_t get_maxRange() const override { return m_MaxRange; }
    qv::Ref<qv::Array<qv::Ref<Score>>> get_scores() const override { return m_Scores; }
    qv::Ref<System::String> get_title() const override { return m_Title; }
    qv::Ref<System::String> ToString() override;
};
#undef TARVO_LEADERBOARD_FIELDS

using AuthenticateCallback = System::Action<bool, qv::Ref<System::String>>;
using BoolCallback = System::Action<bool>;
// The arrays handed to these are of the record classes (the runtime's array covariance holds
// between classes only); their elements are the interfaces' implementations.
using AchievementsCallback = System::Action<qv::Ref<qv::Array<qv::Ref<Achievement>>>>;
using DescriptionsCallback = System::Action<qv::Ref<qv::Array<qv::Ref<AchievementDescription>>>>;
using ScoresCallback = System::Action<qv::Ref<qv::Array<qv::Ref<Score>>>>;
using UsersCallback = System::Action<qv::Ref<qv::Array<qv::Ref<UserProfile>>>>;

// The platform behind Social. The first six members keep their positions.
class ISocialPlatform
{
    QV_INTERFACE(ISocialPlatform)
  public:
    virtual qv::Ref<ILocalUser> get_localUser() = 0;
    virtual void ReportProgress(qv::Ref<System::String> id, double progress, qv::Ref<BoolCallback> callback) = 0;
    virtual void LoadAchievements(qv::Ref<AchievementsCallback> callback) = 0;
    virtual void ShowAchievementsUI() = 0;
    // The two forms differ in the callback's type alone, so a bare null cannot choose between
    // them; pass an empty qv::Ref of the wanted callback type.
    virtual void Authenticate(qv::Ref<ILocalUser> user, qv::Ref<BoolCallback> callback) = 0;
    virtual void Authenticate(qv::Ref<ILocalUser> user, qv::Ref<AuthenticateCallback> callback) = 0;
    virtual void LoadFriends(qv::Ref<ILocalUser> user, qv::Ref<BoolCallback> callback) = 0;
    virtual void LoadAchievementDescriptions(qv::Ref<DescriptionsCallback> callback) = 0;
    virtual void ReportScore(int64_t score, qv::Ref<System::String> board, qv::Ref<BoolCallback> callback) = 0;
    // Hands the scores themselves to the callback and needs no board object.
    virtual void LoadScores(qv::Ref<System::String> category, qv::Ref<ScoresCallback> callback) = 0;
    // Here the callback carries just a bool, so the scores have to be read from the board that was
    // passed in, once the callback has run.
    virtual void LoadScores(qv::Ref<ILeaderboard> board, qv::Ref<BoolCallback> callback) = 0;
    // Takes the board as an argument since the platform, not the board, is asked whether a load is
    // still running.
    virtual bool GetLoading(qv::Ref<ILeaderboard> board) = 0;
    virtual void ShowLeaderboardUI() = 0;
    virtual void LoadUsers(qv::Ref<qv::Array<qv::Ref<System::String>>> userIDs, qv::Ref<UsersCallback> callback) = 0;
    // Returns an empty board by its interface; the caller then sets identifier, scopes and range
    // before passing it to LoadScores.
    virtual qv::Ref<ILeaderboard> CreateLeaderboard() = 0;
    virtual qv::Ref<IAchievement> CreateAchievement() = 0;

  protected:
    ~ISocialPlatform() = default;
};
} // namespace TarvoEngine::SocialPlatforms

namespace TarvoEngine::SocialPlatforms::GameCenter
{
using namespace TarvoEngine::SocialPlatforms;

// The flat records the engine fills in place (their field order and widths are the interface).
struct GcAchievementData
{
    // The flags and the date are 32-bit integers here but bool and DateTime in Achievement, so
    // ToAchievement has to convert them. Changing a width to match the managed class would shift
    // the fields behind it.
    QV_STRUCT(GcAchievementData)
    qv::Ref<System::String> m_Identifier;
    double m_PercentCompleted;
    int32_t m_Completed;
    int32_t m_Hidden;
    int32_t m_LastReportedDate;
    qv::Ref<Achievement> ToAchievement() const;
};

struct GcAchievementDescriptionData
{
    // Has the same content as AchievementDescription except that the hidden flag is a 32-bit
    // integer. The image can be part of the record or come later by number.
    QV_STRUCT(GcAchievementDescriptionData)
    qv::Ref<System::String> m_Identifier;
    qv::Ref<System::String> m_Title;
    qv::Ref<TarvoEngine::Texture2D> m_Image;
    qv::Ref<System::String> m_AchievedDescription;
    qv::Ref<System::String> m_UnachievedDescription;
    int32_t m_Hidden;
    int32_t m_Points;
    qv::Ref<AchievementDescription> ToAchievementDescription() const;
};

struct GcScoreData
{
    QV_STRUCT(GcScoreData)
    qv::Ref<System::String> m_Category;
    // The 64-bit score travels as two 32-bit halves. For example 5000000000 is high 1 and low
    // 705032704. A low half with its top bit set reads as negative, as 3000000000 does with high 0
    // and low -1294967296, so code that joins the halves must widen the low one as unsigned.
    int32_t m_ValueLow;
    int32_t m_ValueHigh;
    int32_t m_Date;
    qv::Ref<System::String> m_FormattedValue;
    qv::Ref<System::String> m_PlayerID;
    int32_t m_Rank;
    qv::Ref<Score> ToScore() const;
};

// Carries no user state, although UserProfile has one, so the state of a converted profile does
// not come from the engine's record.
struct GcUserProfileData
{
    QV_STRUCT(GcUserProfileData)
    qv::Ref<System::String> userName;
    qv::Ref<System::String> userID;
    int32_t isFriend;
    qv::Ref<TarvoEngine::Texture2D> image;
    qv::Ref<UserProfile> ToUserProfile() const;
    // A null array raises; an index outside it is logged and nothing is stored.
    void AddToArray(qv::Ref<qv::Array<qv::Ref<UserProfile>>>& array, int32_t number) const;
};

// Declared before GameCenter.api.h is included, as the class itself is defined only after that
// header.
class GcLeaderboard;
} // namespace TarvoEngine::SocialPlatforms::GameCenter

// The members of GameCenterPlatform and GcLeaderboard, from GameCenter.api.
#include "Managed/TarvoEngine/GameCenter.api.h"

namespace TarvoEngine::SocialPlatforms::GameCenter
{
// Requests are instance methods reached through ISocialPlatform, while the engine's answers enter
// through static methods, so the two sides meet in the class statics returned by S(). Two kinds of
// answer exist. Achievements and scores come as one array of flat records. Descriptions, friends
// and users are built up in a cached array: a Clear call with the size, then one Set call per
// number, then images by number, and last a Trigger call.
class GameCenterPlatform final : public System::Object, public ISocialPlatform
{
    QV_CLASS(GameCenterPlatform, System::Object)
    QV_API_TarvoEngine_SocialPlatforms_GameCenter_GameCenterPlatform GameCenterPlatform() = default;
    static void StaticConstructorBody(Statics& s);

    // Requests (a null callback is allowed everywhere).
    qv::Ref<ILocalUser> get_localUser() override;
    void Authenticate(qv::Ref<ILocalUser> user, qv::Ref<BoolCallback> callback) override;
    // The matching AuthenticateCallbackWrapper receives a result and a text but no callback
    // object, unlike most wrappers below, so the callback has to be kept on this side until the
    // engine answers.
    void Authenticate(qv::Ref<ILocalUser> user, qv::Ref<AuthenticateCallback> callback) override;
    void LoadFriends(qv::Ref<ILocalUser> user, qv::Ref<BoolCallback> callback) override;
    void LoadUsers(qv::Ref<qv::Array<qv::Ref<System::String>>> userIDs, qv::Ref<UsersCallback> callback) override;
    void ReportProgress(qv::Ref<System::String> id, double progress, qv::Ref<BoolCallback> callback) override;
    void LoadAchievementDescriptions(qv::Ref<DescriptionsCallback> callback) override;
    void LoadAchievements(qv::Ref<AchievementsCallback> callback) override;
    void ReportScore(int64_t score, qv::Ref<System::String> board, qv::Ref<BoolCallback> callback) override;
    void LoadScores(qv::Ref<System::String> category, qv::Ref<ScoresCallback> callback) override;
    // A board of another class raises the invalid-cast exception.
    void LoadScores(qv::Ref<ILeaderboard> board, qv::Ref<BoolCallback> callback) override;
    bool GetLoading(qv::Ref<ILeaderboard> board) override;
    void ShowAchievementsUI() override;
    void ShowLeaderboardUI() override;
    qv::Ref<ILeaderboard> CreateLeaderboard() override;
    qv::Ref<IAchievement> CreateAchievement() override;
    // Opens one given board with a time scope. This overload and the two static methods after it
    // are not in ISocialPlatform, so a script must name this class to use them.
    static void ShowLeaderboardUI(qv::Ref<System::String> leaderboardID, TimeScope timeScope);
    // Answered by TriggerResetAchievementCallback, which brings back a bool and no callback
    // object; the callback is therefore not carried through the engine.
    static void ResetAllAchievements(qv::Ref<BoolCallback> callback);
    static void ShowDefaultAchievementCompletionBanner(bool value);

    // Called by the engine by name.
    static void AuthenticateCallbackWrapper(int32_t result, qv::Ref<System::String> error);
    static void PopulateLocalUser();
    // Starts a new set of descriptions and gives its size. It has to come before the Set calls,
    // whose numbers are positions in the array of that size.
    static void ClearAchievementDescriptions(int32_t size);
    static void SetAchievementDescription(GcAchievementDescriptionData data, int32_t number);
    // The number is the same one that SetAchievementDescription used for the record, so the record
    // has to be in place before its image.
    static void SetAchievementDescriptionImage(qv::Ref<TarvoEngine::Texture2D> texture, int32_t number);
    // Ends the sequence. The callback comes back as a plain System::Object, the form in which it
    // passes through the engine, and has to be cast to its delegate type before the call.
    static void TriggerAchievementDescriptionCallback(qv::Ref<System::Object> callback);
    static void AchievementCallbackWrapper(qv::Ref<System::Object> callback,
                                           qv::Ref<qv::Array<GcAchievementData>> result);
    // Success crosses from the engine as a 32-bit integer, while the script's BoolCallback takes a
    // bool.
    static void ProgressCallbackWrapper(qv::Ref<System::Object> callback, int32_t success);
    static void ScoreCallbackWrapper(qv::Ref<System::Object> callback, int32_t success);
    // Gets the complete result in one array, so no Clear or Set step precedes it. ScoresCallback
    // takes Score objects, which GcScoreData::ToScore produces.
    static void ScoreLoaderCallbackWrapper(qv::Ref<System::Object> callback, qv::Ref<qv::Array<GcScoreData>> result);
    static void LeaderboardCallbackWrapper(qv::Ref<System::Object> callback, int32_t success);
    // Friends follow the same order as descriptions: this call, then SetFriends and SetFriendImage
    // by number, then TriggerFriendsCallbackWrapper.
    static void ClearFriends(int32_t size);
    static void SetFriends(GcUserProfileData data, int32_t number);
    static void SetFriendImage(qv::Ref<TarvoEngine::Texture2D> texture, int32_t number);
    static void TriggerFriendsCallbackWrapper(qv::Ref<System::Object> callback, int32_t result);
    static void ClearUsers(int32_t size);
    static void SetUser(GcUserProfileData data, int32_t number);
    static void SetUserImage(qv::Ref<TarvoEngine::Texture2D> texture, int32_t number);
    // Has no result argument, unlike the friends' trigger: UsersCallback receives an array and no
    // success flag.
    static void TriggerUsersCallbackWrapper(qv::Ref<System::Object> callback);
    static void TriggerResetAchievementCallback(bool result);
    // The array is passed by reference, so one helper can work directly on either cache slot,
    // friends or users.
    static void SafeSetUserImage(qv::Ref<qv::Array<qv::Ref<UserProfile>>>& array,
                                 qv::Ref<TarvoEngine::Texture2D> texture, int32_t number);
    // By reference for a stronger reason: a managed array has a fixed length, so a different size
    // means a new array in the caller's slot.
    static void SafeClearArray(qv::Ref<qv::Array<qv::Ref<UserProfile>>>& array, int32_t size);

    // The caches (tests).
    static qv::Ref<qv::Array<qv::Ref<UserProfile>>> Friends() { return S().s_Friends; }
    static qv::Ref<qv::Array<qv::Ref<UserProfile>>> Users() { return S().s_Users; }
    static qv::Ref<qv::Array<qv::Ref<AchievementDescription>>> Descriptions() { return S().s_AchievementDescriptions; }
    // Reads the slot as it is and creates nothing, so the result can be null, as the name says.
    static qv::Ref<LocalUser> LocalUserOrNull() { return S().s_LocalUser; }

  private:
    bool VerifyAuthentication();
};

#define TARVO_GC_LEADERBOARD_FIELDS(F)                                                                                 \
    F(private, qv::IntPtr, m_InternalLeaderboard, )                                                                    \
    F(private, qv::Ref<Leaderboard>, m_GenericLeaderboard, )
// Joins one script-side Leaderboard with the native loader that works for it. The engine delivers
// flat data to this object, and the results belong in the generic board, where the script reads
// them.
class GcLeaderboard final : public System::Object
{
    QV_CLASS(GcLeaderboard, System::Object)
    QV_FIELDS(GcLeaderboard, TARVO_GC_LEADERBOARD_FIELDS)
    QV_API_TarvoEngine_SocialPlatforms_GameCenter_GcLeaderboard public : static constexpr bool kHasFinalizer = true;
    static qv::Ref<GcLeaderboard> Create(qv::Ref<Leaderboard> board);
    // Compares object identity, not identifiers: two Leaderboard objects with the same id count as
    // different boards.
    bool Contains(qv::Ref<Leaderboard> board) const { return m_GenericLeaderboard.get() == board.get(); }
    // Takes flat records, whereas Leaderboard::SetScores wants Score objects, so each record needs
    // converting on the way.
    void SetScores(qv::Ref<qv::Array<GcScoreData>> scoreDatas);
    void SetLocalScore(GcScoreData scoreData);
    void SetMaxRange(uint32_t maxRange);
    void SetTitle(qv::Ref<System::String> title);
    void Finalize() override;
    // The native loader (Runtime/Bindings).
    qv::IntPtr GetInternalLeaderboard() const { return m_InternalLeaderboard; }
    // Stores the value and nothing more: a loader set earlier is overwritten, not released. The
    // pointer is a plain number to the collector, so losing it does not free what it points to.
    void SetInternalLeaderboard(qv::IntPtr loader) { m_InternalLeaderboard = loader; }
    qv::Ref<Leaderboard> GenericLeaderboard() const { return m_GenericLeaderboard; }
};
#undef TARVO_GC_LEADERBOARD_FIELDS
} // namespace TarvoEngine::SocialPlatforms::GameCenter

namespace TarvoEngine::SocialPlatforms
{
// The facade over the active platform.
class Social final : public System::Object
{
    // Offers a small part of the platform: the local user, progress reports, loading achievements
    // and their screen. For the rest, such as scores or friends, a script calls get_Active and
    // uses ISocialPlatform.
    QV_CLASS(Social, System::Object)
  public:
    Social() = default;
    static qv::Ref<ISocialPlatform> get_Active();
    static qv::Ref<ILocalUser> get_localUser();
    static void ReportProgress(qv::Ref<System::String> id, double progress, qv::Ref<BoolCallback> callback);
    static void LoadAchievements(qv::Ref<AchievementsCallback> callback);
    static void ShowAchievementsUI();
};

// Creates the platform on first use and keeps it for the process.
#define TARVO_ACTIVE_PLATFORM_STATICS(F) F(private, qv::Ref<ISocialPlatform>, _active, )
class ActivePlatform final : public System::Object
{
    QV_CLASS(ActivePlatform, System::Object)
    QV_STATICS(ActivePlatform, TARVO_ACTIVE_PLATFORM_STATICS)
  public:
    ActivePlatform() = default;
    // Social and LocalUser::Authenticate depend on this one shared instance, so sign-in state and
    // caches are the same whichever way a script comes in.
    static qv::Ref<ISocialPlatform> get_Instance();

  private:
    // The platform of this system: always the game service.
    static qv::Ref<ISocialPlatform> SelectSocialPlatform();
};
#undef TARVO_ACTIVE_PLATFORM_STATICS
} // namespace TarvoEngine::SocialPlatforms
