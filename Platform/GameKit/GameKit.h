#pragma once
// The game-service stand-in: the platform's game-service classes answered by one configured local
// account. Achievements and scores persist in a JSON file under the Library folder (written
// atomically, so progress survives restarts and tests can read it); achievement descriptions and
// leaderboard titles come from a bundle file; photos and description images are PNG files.
// Every completion handler runs as a main-queue task (Runtime/Jobs/MainThreadCallbacks.h) after
// the call that started it has returned. Views are presented and finish at once, logged.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// An image as the platform hands it over: its size in points (one pixel per point here) and its
// PNG bytes.
struct UIImage
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> png;
};
using UIImagePtr = std::shared_ptr<const UIImage>;

// A failed request; handlers get null for success.
struct GKError
{
    std::string localizedDescription;
};

// One player known to the service.
struct GameKitPlayerRecord
{
    std::string alias;
    std::string playerID;
    std::string photoPath; // a PNG file; empty: the built-in photo
};

struct GameKitSetup
{
    // False: the framework is absent and no class is found by name.
    bool present = true;
    // False: sign-in answers that the player is not signed in.
    bool accountSignsIn = true;
    GameKitPlayerRecord account = {"Player", "G:1000000001", ""};
    bool underage = false;
    std::vector<GameKitPlayerRecord> friends;
    // Players known by ID beside the friends.
    std::vector<GameKitPlayerRecord> otherPlayers;
    // The store lives at <libraryPath>/GameService/GameService.json; empty: nothing persists.
    std::string libraryPath;
    // The bundle's descriptions file ("achievements" and "leaderboards"); empty: none.
    std::string descriptionsPath;
    // The failure switch: every request completes with an error (sign-in too).
    bool failRequests = false;
};

// Replaces the set-up; signs the local player out and forgets the loaded store. Tasks already
// queued still run.
void GameKitSetUp(const GameKitSetup& setup);
// The set-up in force (from Platform/Settings until GameKitSetUp).
const GameKitSetup& GameKitCurrentSetup();
void GameKitSetFailing(bool fail);
// Names of the store file and the error texts.
extern const char* const kGameKitStoreFileName; // "GameService/GameService.json"
extern const char* const kGameKitFrameworkPath; // "/System/Library/Frameworks/GameKit.framework"

// Framework bundle and classes by name: the nine game-service classes when present.
bool GameKitLoadFramework(const char* path);
struct GameKitClass
{
    const char* name;
};
const GameKitClass* GameKitClassNamed(const char* name);
// How many requests went to the service (tests: "nothing sent").
int GameKitRequestCount();

class GKPlayer;
using GKPlayerPtr = std::shared_ptr<GKPlayer>;
using GKPlayerList = std::vector<GKPlayerPtr>;

class GKPlayer
{
  public:
    explicit GKPlayer(GameKitPlayerRecord record) : m_Record(std::move(record)) {}
    virtual ~GKPlayer() = default;
    const std::string& alias() const { return m_Record.alias; }
    const std::string& playerID() const { return m_Record.playerID; }
    // Whether the local player lists this player as a friend.
    bool isFriend() const;
    // Size 0 is the small photo (the only size here).
    void loadPhotoForSize(int size, std::function<void(UIImagePtr, const GKError*)> handler) const;
    // Unknown IDs are left out of the answer.
    static void loadPlayersForIdentifiers(const std::vector<std::string>& ids,
                                          std::function<void(GKPlayerList, const GKError*)> handler);

  protected:
    GameKitPlayerRecord m_Record;
};

class GKLocalPlayer : public GKPlayer
{
  public:
    // One per process; its record follows the set-up.
    static GKLocalPlayer& localPlayer();
    bool isAuthenticated() const { return m_Authenticated; }
    bool isUnderage() const;
    // The handler runs (as a task) with no view controller: signed in, or with an error.
    void setAuthenticateHandler(std::function<void(const void* viewController, const GKError*)> handler);
    void loadFriendPlayers(std::function<void(GKPlayerList, const GKError*)> handler) const;
    void SignOutForTests();

  private:
    GKLocalPlayer();
    friend void GameKitSetUp(const GameKitSetup&);
    bool m_Authenticated = false;
};

class GKAchievement;
using GKAchievementPtr = std::shared_ptr<GKAchievement>;

class GKAchievement
{
  public:
    explicit GKAchievement(std::string identifier) : m_Identifier(std::move(identifier)) {}
    const std::string& identifier() const { return m_Identifier; }
    double percentComplete() const { return m_Percent; }
    void setPercentComplete(double percent) { m_Percent = percent; }
    bool isCompleted() const { return m_Percent >= 100.0; }
    bool isHidden() const;
    bool showsCompletionBanner() const { return m_Banner; }
    void setShowsCompletionBanner(bool show) { m_Banner = show; }
    // Seconds since 1970.
    double lastReportedDate() const { return m_Date; }

    // The local player's achievements (an error before sign-in).
    static void loadAchievements(std::function<void(std::vector<GKAchievementPtr>, const GKError*)> handler);
    // Stores the achievements' progress (never lowered) and logs a banner for a newly completed
    // one that asks for it.
    static void reportAchievements(const std::vector<GKAchievementPtr>& achievements,
                                   std::function<void(const GKError*)> handler);
    static void resetAchievements(std::function<void(const GKError*)> handler);

  private:
    friend struct GameKitStoreAccess;
    std::string m_Identifier;
    double m_Percent = 0.0;
    bool m_Banner = false;
    double m_Date = 0.0;
};

class GKAchievementDescription;
using GKAchievementDescriptionPtr = std::shared_ptr<GKAchievementDescription>;

class GKAchievementDescription
{
  public:
    std::string identifier, title, achievedDescription, unachievedDescription;
    bool isHidden = false;
    int maximumPoints = 0;
    std::string imagePath; // a PNG file; empty: no image

    static void
    loadAchievementDescriptions(std::function<void(std::vector<GKAchievementDescriptionPtr>, const GKError*)> handler);
    void loadImage(std::function<void(UIImagePtr, const GKError*)> handler) const;
};

class GKScore;
using GKScorePtr = std::shared_ptr<GKScore>;

class GKScore
{
  public:
    explicit GKScore(std::string leaderboardIdentifier) : m_Leaderboard(std::move(leaderboardIdentifier)) {}
    const std::string& leaderboardIdentifier() const { return m_Leaderboard; }
    int64_t value() const { return m_Value; }
    void setValue(int64_t value) { m_Value = value; }
    double date() const { return m_Date; }
    std::string formattedValue() const;
    const std::string& playerID() const { return m_PlayerID; }
    int rank() const { return m_Rank; }

    // Keeps each player's best value per leaderboard (for the local player).
    static void reportScores(const std::vector<GKScorePtr>& scores, std::function<void(const GKError*)> handler);

  private:
    friend struct GameKitStoreAccess;
    std::string m_Leaderboard;
    int64_t m_Value = 0;
    double m_Date = 0.0;
    std::string m_PlayerID;
    int m_Rank = 0;
};

class GKLeaderboard;
using GKLeaderboardPtr = std::shared_ptr<GKLeaderboard>;

class GKLeaderboard
{
  public:
    GKLeaderboard() = default;
    // Restricted to these players.
    explicit GKLeaderboard(std::vector<std::string> playerIDs) : m_PlayerIDs(std::move(playerIDs)), m_Filtered(true) {}
    std::string identifier;
    int timeScope = 2;
    int playerScope = 0;
    int rangeLocation = 1;
    int rangeLength = 10;
    bool isLoading() const { return m_Loading; }
    // Filled by loadScores.
    GKScorePtr localPlayerScore;
    uint32_t maxRange = 0;
    std::string title;

    // The scores of the range (ranks from 1, best first). The leaderboard must stay alive until
    // the handler has run: the task holds it.
    static void loadScores(const GKLeaderboardPtr& board,
                           std::function<void(std::vector<GKScorePtr>, const GKError*)> handler);

  private:
    std::vector<std::string> m_PlayerIDs;
    bool m_Filtered = false;
    bool m_Loading = false;
};

// A view: presented at once (logged), then finishes in a task that calls didFinish.
class GKGameCenterViewController
{
  public:
    int viewState = 0; // 0 leaderboards, 1 achievements
    std::string leaderboardIdentifier;
    int leaderboardTimeScope = 2;
    std::function<void(GKGameCenterViewController&)> didFinish;
};
using GKGameCenterViewControllerPtr = std::shared_ptr<GKGameCenterViewController>;
void GameKitPresentViewController(const GKGameCenterViewControllerPtr& controller);
