/*
 * Drives the GameKit layer through its public classes, with a temporary folder as the home and a
 * scripted account. Requests put their answers on the main-thread callback queue, so a test starts
 * a request, runs ExecuteMainThreadCallbacks and only then looks at what the handler stored.
 * Calling GameKitSetUp again in mid-test acts as a restart: the sign-in has to be repeated, while
 * the JSON store under Library stays on disk. Handlers capture locals by reference, so the queue
 * must be run while those locals are still alive.
 */
#include "Platform/GameKit/GameKit.h"
#include "Runtime/Jobs/MainThreadCallbacks.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/TemporaryFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sstream>
#include <unistd.h>

namespace
{
class GameKitTest : public ::testing::Test
{
  protected:
    // The order matters: the callback queue must exist before CopyPhoto, which runs it, and the
    // bundle files are in place before GameKitSetUp is given their paths.
    void SetUp() override
    {
        CreateMainThreadCallbacks();
        // The two achievements differ on purpose: the first has descriptions and an image, the
        // second is hidden and names no image, which gives the image test its failing case.
        WriteFile("bundle/GameService.json",
                  R"({"achievements": [
                        {"identifier": "first", "title": "First", "achievedDescription": "done",
                         "unachievedDescription": "not yet", "points": 10, "image": "first.png"},
                        {"identifier": "secret", "title": "Secret", "hidden": true, "points": 5}],
                      "leaderboards": [{"identifier": "rooms", "title": "Rooms solved"}]})");
        setup.libraryPath = home.Path("Library");
        setup.descriptionsPath = home.Path("bundle/GameService.json");
        // The third field of a record is a photo path. An empty one selects the built-in photo;
        // FriendsPlayersAndPhotosAnswerFromTheAccount passes a real path to reach the error case.
        setup.friends = {{"Ann", "G:2", ""}, {"Bo", "G:3", ""}, {"Cy", "G:4", ""}};
        setup.otherPlayers = {{"Dee", "G:5", ""}};
        CopyPhoto("bundle/first.png");
        GameKitSetUp(setup);
    }
    // Answers still waiting run before their queue is destroyed. The GameKit state is global and
    // outlives the fixture, so a default setup then replaces the one that points into this test's
    // folder.
    void TearDown() override
    {
        ExecuteMainThreadCallbacks();
        DestroyMainThreadCallbacks();
        GameKitSetUp(GameKitSetup());
    }
    // Creates the parent folder, then replaces the file. For "bundle/first.png" the folder part
    // ends in "bundle"; mkdir -p accepts a folder that exists, so repeated writes to one place
    // work.
    void WriteFile(const std::string& relative, const std::string& text)
    {
        const std::string path = home.Path(relative);
        const size_t slash = path.rfind('/');
        // An ASSERT in a helper leaves the helper only; the test goes on, with the failure
        // recorded.
        ASSERT_EQ(system(("mkdir -p '" + path.substr(0, slash) + "'").c_str()), 0);
        // The temporary stream closes at the end of this statement, so the text is on disk on
        // return. Binary mode keeps the PNG bytes unchanged.
        std::ofstream(path, std::ios::binary) << text;
    }
    // The built-in photo, saved as a file of the bundle.
    void CopyPhoto(const std::string& relative)
    {
        UIImagePtr photo;
        GKPlayer(GameKitPlayerRecord{"x", "x", ""})
            .loadPhotoForSize(0, [&](UIImagePtr p, const GKError*) { photo = p; });
        ExecuteMainThreadCallbacks();
        ASSERT_NE(photo, nullptr);
        WriteFile(relative, std::string(photo->png.begin(), photo->png.end()));
    }
    // Gives an empty string when the store does not exist yet.
    std::string ReadStore() const
    {
        std::ifstream in(home.Path("Library/GameService/GameService.json"));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The sign-in is complete only once the queue has run. Every GameKitSetUp in a test needs a
    // new call before progress or scores can be reported.
    void SignIn()
    {
        GKLocalPlayer::localPlayer().setAuthenticateHandler([](const void*, const GKError*) {});
        ExecuteMainThreadCallbacks();
        ASSERT_TRUE(GKLocalPlayer::localPlayer().isAuthenticated());
    }
    // Reports and waits for the answer; true when it succeeded.
    bool Report(const char* id, double percent)
    {
        auto a = std::make_shared<GKAchievement>(id);
        a->setPercentComplete(percent);
        // Three states: -1 means the handler has not run, 0 that it got an error, 1 that it got
        // none. A handler that never runs therefore makes Report return false.
        int answer = -1;
        GKAchievement::reportAchievements({a}, [&](const GKError* e) { answer = e == nullptr; });
        EXPECT_EQ(answer, -1) << "the handler runs after the call returns";
        ExecuteMainThreadCallbacks();
        return answer == 1;
    }
    // Drops the error, so a failed load and an empty store both give an empty map. A test that
    // must tell them apart passes its own handler, as the failure switch test does.
    std::map<std::string, double> LoadAchievements()
    {
        std::map<std::string, double> out;
        GKAchievement::loadAchievements(
            [&](std::vector<GKAchievementPtr> list, const GKError*)
            {
                for (const auto& a : list)
                    out[a->identifier()] = a->percentComplete();
            });
        ExecuteMainThreadCallbacks();
        return out;
    }

    // Root of the paths in setup: bundle/ holds the descriptions and images, Library/ the store.
    TemporaryFolder home;
    GameKitSetup setup;
};

TEST_F(GameKitTest, TheNineClassesAreFoundByNameOrNoneWhenAbsent)
{
    const char* names[] = {"GKLeaderboardViewController",
                           "GKScore",
                           "GKAchievement",
                           "GKAchievementDescription",
                           "GKLeaderboard",
                           "GKPlayer",
                           "GKAchievementViewController",
                           "GKGameCenterViewController",
                           "GKLocalPlayer"};
    EXPECT_TRUE(GameKitLoadFramework(kGameKitFrameworkPath));
    EXPECT_FALSE(GameKitLoadFramework("/System/Library/Frameworks/Other.framework"));
    for (const char* name : names)
    {
        ASSERT_NE(GameKitClassNamed(name), nullptr) << name;
        // Comparing the name inside the class catches a lookup that answers each request with the
        // same class.
        EXPECT_STREQ(GameKitClassNamed(name)->name, name);
    }
    EXPECT_EQ(GameKitClassNamed("GKTurnBasedMatch"), nullptr);
    // Classes that were found a moment ago must be gone once a setup without the framework is
    // applied.
    setup.present = false;
    GameKitSetUp(setup);
    EXPECT_FALSE(GameKitLoadFramework(kGameKitFrameworkPath));
    for (const char* name : names)
        EXPECT_EQ(GameKitClassNamed(name), nullptr) << name;
}

TEST_F(GameKitTest, SignInAnswersAfterTheCallAsTheSetUpSays)
{
    struct Case
    {
        bool signsIn;
        bool fail;
        bool authenticated;
    } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
    for (const Case& c : cases)
    {
        setup.accountSignsIn = c.signsIn;
        setup.failRequests = c.fail;
        // Set in each row, yet expected back only when the sign-in succeeds: isUnderage is false
        // for an account that is not authenticated.
        setup.underage = true;
        GameKitSetUp(setup);
        int runs = 0;
        // The starting text is not empty, so a handler that never ran cannot pass for a sign-in
        // without an error.
        std::string error = "none";
        GKLocalPlayer::localPlayer().setAuthenticateHandler(
            [&](const void* view, const GKError* e)
            {
                EXPECT_EQ(view, nullptr);
                ++runs;
                error = e != nullptr ? e->localizedDescription : "";
            });
        EXPECT_EQ(runs, 0);
        ExecuteMainThreadCallbacks();
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(GKLocalPlayer::localPlayer().isAuthenticated(), c.authenticated);
        EXPECT_EQ(error.empty(), c.authenticated) << error;
        EXPECT_EQ(GKLocalPlayer::localPlayer().isUnderage(), c.authenticated);
        // The alias and identifier are the same in all three rows, including the two where the
        // sign-in fails.
        EXPECT_EQ(GKLocalPlayer::localPlayer().alias(), "Player");
        EXPECT_EQ(GKLocalPlayer::localPlayer().playerID(), "G:1000000001");
    }
}

TEST_F(GameKitTest, ProgressIsStoredAtomicallyNeverLoweredAndSurvivesARestart)
{
    EXPECT_FALSE(Report("first", 40)) << "not signed in";
    EXPECT_TRUE(LoadAchievements().empty());
    SignIn();
    EXPECT_TRUE(Report("first", 40));
    // A lower value is accepted without an error but not kept: 40 then 30 leaves 40, which the
    // stored file shows below.
    EXPECT_TRUE(Report("first", 30));
    EXPECT_TRUE(Report("other", 100));
    // access returns -1 when the path is not there: no temporary file may remain beside the store
    // after a write.
    EXPECT_EQ(access(home.Path("Library/GameService/GameService.json.tmp").c_str(), F_OK), -1);
    rapidjson::Document doc;
    doc.Parse(ReadStore().c_str());
    ASSERT_TRUE(doc.IsObject()) << ReadStore();
    ASSERT_EQ(doc["achievements"].Size(), 2u);
    EXPECT_STREQ(doc["achievements"][0]["identifier"].GetString(), "first");
    EXPECT_EQ(doc["achievements"][0]["percentComplete"].GetDouble(), 40.0);
    // The lower bound rejects a zero date and a time counted from process start.
    EXPECT_GT(doc["achievements"][0]["lastReportedDate"].GetDouble(), 1.5e9);

    GameKitSetUp(setup); // a restart
    SignIn();
    const auto loaded = LoadAchievements();
    EXPECT_EQ(loaded, (std::map<std::string, double>{{"first", 40.0}, {"other", 100.0}}));

    int reset = -1;
    GKAchievement::resetAchievements([&](const GKError* e) { reset = e == nullptr; });
    ExecuteMainThreadCallbacks();
    EXPECT_EQ(reset, 1);
    EXPECT_TRUE(LoadAchievements().empty());
}

TEST_F(GameKitTest, TheFailureSwitchFailsRequestsAndChangesNothing)
{
    SignIn();
    ASSERT_TRUE(Report("first", 40));
    const std::string before = ReadStore();
    // The switch works without a new GameKitSetUp, so the sign-in survives it and the report after
    // switching back needs no second SignIn.
    GameKitSetFailing(true);
    EXPECT_FALSE(Report("first", 80));
    bool loadFailed = false;
    GKAchievement::loadAchievements([&](std::vector<GKAchievementPtr> l, const GKError* e)
                                    { loadFailed = e != nullptr && l.empty(); });
    ExecuteMainThreadCallbacks();
    EXPECT_TRUE(loadFailed);
    // Comparing the whole text shows that the refused 80 changed neither the percentage nor the
    // date.
    EXPECT_EQ(ReadStore(), before);
    GameKitSetFailing(false);
    EXPECT_TRUE(Report("first", 80));
    EXPECT_EQ(LoadAchievements()["first"], 80.0);
}

TEST_F(GameKitTest, ADamagedStoreIsReportedAndReplaced)
{
    // Four kinds of damage: text that is not JSON, an identifier of the wrong type, a score
    // without its other fields, and a root that is not an object. In the third the achievements
    // list is well formed, yet the store still counts as damaged.
    for (const char* text : {"{not json", R"({"achievements": [{"identifier": 3}]})",
                             R"({"achievements": [], "scores": [{"leaderboard": "rooms"}]})", "[]"})
    {
        WriteFile("Library/GameService/GameService.json", text);
        GameKitSetUp(setup);
        SignIn();
        // The capture starts after the sign-in, so the message must come from the load that
        // follows.
        ConsoleCapture console;
        EXPECT_TRUE(LoadAchievements().empty()) << text;
        EXPECT_NE(console.Text().find("damaged"), std::string::npos) << text;
        EXPECT_TRUE(Report("first", 10)) << text;
        rapidjson::Document doc;
        doc.Parse(ReadStore().c_str());
        // Size 1 shows a fresh store holding just the new report. IsObject is tested first because
        // the member lookup needs an object.
        EXPECT_TRUE(doc.IsObject() && doc["achievements"].Size() == 1u) << text;
    }
}

TEST_F(GameKitTest, DescriptionsAndTheirImagesComeFromTheBundle)
{
    std::vector<GKAchievementDescriptionPtr> list;
    // No sign-in comes before this: descriptions are read from the bundle, not from the account.
    GKAchievementDescription::loadAchievementDescriptions([&](auto l, const GKError*) { list = l; });
    ExecuteMainThreadCallbacks();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->identifier, "first");
    EXPECT_EQ(list[0]->unachievedDescription, "not yet");
    EXPECT_EQ(list[0]->maximumPoints, 10);
    EXPECT_TRUE(list[1]->isHidden);
    UIImagePtr images[2];
    bool errors[2] = {};
    // i is captured by value because the handlers run after the loop has ended; the arrays are
    // captured by reference and outlive the queue run.
    for (int i = 0; i < 2; ++i)
        list[i]->loadImage([&, i](UIImagePtr p, const GKError* e) { images[i] = p, errors[i] = e != nullptr; });
    ExecuteMainThreadCallbacks();
    ASSERT_NE(images[0], nullptr);
    EXPECT_EQ(images[0]->width, 4);
    EXPECT_TRUE(errors[1]) << "no image named";

    // A name outside the bundle folder refuses the file.
    for (const char* image : {"../secret.png", "/etc/passwd"})
    {
        // The file is rewritten without a new GameKitSetUp, so the load has to read it again.
        WriteFile("bundle/GameService.json",
                  std::string(R"({"achievements": [{"identifier": "a", "image": ")") + image + "\"}]}");
        ConsoleCapture console;
        GKAchievementDescription::loadAchievementDescriptions([&](auto l, const GKError*) { list = l; });
        ExecuteMainThreadCallbacks();
        // One bad image name empties the whole list. On the first pass list still holds the two
        // earlier descriptions, so finding it empty also shows that the handler ran.
        EXPECT_TRUE(list.empty()) << image;
    }
}

TEST_F(GameKitTest, ScoresKeepTheBestRankAndFilterByRangeAndPlayers)
{
    SignIn();
    auto report = [](int64_t value)
    {
        auto s = std::make_shared<GKScore>("rooms");
        s->setValue(value);
        bool ok = false;
        GKScore::reportScores({s}, [&](const GKError* e) { ok = e == nullptr; });
        ExecuteMainThreadCallbacks();
        return ok;
    };
    // 4294967301 needs more than 32 bits. Cut to 32 bits it would be 5, and the 7 reported next
    // would wrongly become the best score.
    EXPECT_TRUE(report((int64_t(1) << 32) + 5));
    EXPECT_TRUE(report(7)) << "a lower score is accepted but not kept";
    // A friend's score, as another device would have stored it.
    WriteFile("Library/GameService/GameService.json",
              ReadStore().substr(0, ReadStore().rfind(']')) +
                  R"(, {"leaderboard": "rooms", "playerID": "G:2", "value": 9000000000000, "date": 86400}]})");
    // The splice above cuts the store at its last ']', the end of the scores array, and appends
    // one more entry, so it relies on that array coming last and already holding a score. The
    // edited file is then picked up as after a restart.
    GameKitSetUp(setup);
    SignIn();
    struct Case
    {
        // Locations count from 1. The friend's 9000000000000 ranks first and the local score
        // second, so location 2 with length 1 gives one score of rank 2. With only the local
        // player listed, ranks are counted within that list and the same score becomes rank 1.
        int location, length;
        std::vector<std::string> players;
        size_t count;
        int firstRank;
    } cases[] = {{1, 10, {}, 2, 1}, {2, 1, {}, 1, 2}, {1, 1, {}, 1, 1}, {1, 10, {"G:1000000001"}, 1, 1}};
    for (const Case& c : cases)
    {
        auto board = c.players.empty() ? std::make_shared<GKLeaderboard>() : std::make_shared<GKLeaderboard>(c.players);
        board->identifier = "rooms";
        board->rangeLocation = c.location;
        board->rangeLength = c.length;
        std::vector<GKScorePtr> scores;
        GKLeaderboard::loadScores(board, [&](auto l, const GKError*) { scores = l; });
        EXPECT_TRUE(board->isLoading());
        ExecuteMainThreadCallbacks();
        EXPECT_FALSE(board->isLoading());
        ASSERT_EQ(scores.size(), c.count) << c.location;
        EXPECT_EQ(scores[0]->rank(), c.firstRank);
        // The local player's score is filled in even when the range leaves it out, as in the third
        // row, where only the friend's score is returned.
        ASSERT_NE(board->localPlayerScore, nullptr);
        EXPECT_EQ(board->localPlayerScore->value(), (int64_t(1) << 32) + 5);
        EXPECT_EQ(board->localPlayerScore->formattedValue(), "4294967301");
        EXPECT_EQ(board->title, "Rooms solved");
        // maxRange counts the scores that match the players, not the slice returned: the second
        // row returns one score but still reports 2.
        EXPECT_EQ(board->maxRange, c.players.empty() ? 2u : 1u);
    }
}

TEST_F(GameKitTest, FriendsPlayersAndPhotosAnswerFromTheAccount)
{
    GKPlayerList friends;
    bool failed = false;
    GKLocalPlayer::localPlayer().loadFriendPlayers([&](GKPlayerList, const GKError* e) { failed = e != nullptr; });
    ExecuteMainThreadCallbacks();
    EXPECT_TRUE(failed) << "not signed in";
    SignIn();
    GKLocalPlayer::localPlayer().loadFriendPlayers([&](GKPlayerList l, const GKError*) { friends = l; });
    ExecuteMainThreadCallbacks();
    ASSERT_EQ(friends.size(), 3u);
    EXPECT_EQ(friends[2]->alias(), "Cy");
    EXPECT_TRUE(friends[2]->isFriend());
    GKPlayerList players;
    GKPlayer::loadPlayersForIdentifiers({"G:5", "G:nobody", "G:3"},
                                        [&](GKPlayerList l, const GKError*) { players = l; });
    ExecuteMainThreadCallbacks();
    // The unknown identifier is left out without a gap, and the answer follows the order of the
    // request: G:5, then G:3.
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0]->playerID(), "G:5");
    EXPECT_FALSE(players[0]->isFriend());
    EXPECT_TRUE(players[1]->isFriend());
    // The record is built by hand and belongs to no list of the account; its photo path names a
    // JSON file that exists but does not decode.
    GKPlayer broken(GameKitPlayerRecord{"E", "G:6", home.Path("bundle/GameService.json")});
    bool photoFailed = false;
    broken.loadPhotoForSize(0, [&](UIImagePtr p, const GKError* e) { photoFailed = p == nullptr && e != nullptr; });
    ExecuteMainThreadCallbacks();
    EXPECT_TRUE(photoFailed) << "a file that is not a PNG is no photo";
}

TEST_F(GameKitTest, AViewIsShownAndFinishesInALaterTask)
{
    auto view = std::make_shared<GKGameCenterViewController>();
    // State 1 is the one the console line at the end calls the achievements view.
    view->viewState = 1;
    int finished = 0;
    view->didFinish = [&](GKGameCenterViewController& v)
    {
        EXPECT_EQ(&v, view.get());
        ++finished;
    };
    ConsoleCapture console;
    GameKitPresentViewController(view);
    EXPECT_EQ(finished, 0);
    ExecuteMainThreadCallbacks();
    EXPECT_EQ(finished, 1);
    EXPECT_NE(console.Text().find("showing the achievements view"), std::string::npos);
}
} // namespace
