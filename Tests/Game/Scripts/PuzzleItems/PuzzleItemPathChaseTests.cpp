// The path chase on the user's path: the player's token (a snapping mover) is dragged by a finger
// through its receiver and let go short of the next point, so it snaps there and reports it; every
// item frame follows the mover's frame, 1/60 s each. The network: P0 - P1 - P2 - P3 - P4 along +x
// with the solution S above P2; the player starts on P0, the chaser on P4.
#include "Game/Core/GameNames.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemPathChase.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace GameTest
{
namespace PathChaseTests
{
using TarvoEngine::Vector3;
// At this step the chaser, with chaserSpeed 2, covers 2/60 of a unit a frame, and a token walking
// home, with returnSpeed 1, covers 1/60. A one-unit segment therefore takes 30 frames to chase and
// 60 to walk home, and the frame counts in the tests rest on these figures.
constexpr float kChaseFrame = 1.0f / 60.0f;

// SetUp wires a complete chase but leaves the item unstarted, so a test can change its parts
// before it calls Begin. In the tests get_ChaseState reads 0 while idle, 1 while the chaser takes
// its step and 2 while the tokens walk home after a catch.
class PathChaseTest : public RotateFixture
{
  protected:
    void SetUp() override
    {
        RotateFixture::SetUp();
        // The name is built in a temporary string that lives until the end of the full expression,
        // so the pointer stays valid for the whole Point call.
        for (int i = 0; i < 5; ++i)
            p[i] = Point(("P" + std::to_string(i)).c_str(), {float(i), 0, 0});
        s = Point("S", {2, 1, 0});
        for (int i = 0; i < 4; ++i)
            Link(p[i], p[i + 1]);
        // S is joined to P2 alone, so a player on the x axis has to stand on P2 before the
        // solution is one move away.
        Link(p[2], s);
        chaser = Make("Chaser");
        chaser->get_transform()->set_position(Vector3{4, 0, 0});
        token = Make("Token");
        tokenReceiver = Add<Game::TouchReceiver>(token);
        mover = Add<Game::EndSnappingMover>(token);
        // The first segment is set before Start is called, and it begins at the same point as the
        // item's currentPoint below. The two must agree, since the mover and the item each keep
        // their own idea of where the player is.
        mover->InitialFrom = p[0];
        mover->InitialTo = p[1];
        mover->Speed = 20.0f;
        mover->SnapSpeed = 5.0f;
        mover->Start();
        item = Item<Game::PuzzleItemPathChase>("Chase", Vector3{0, 3, 0});
        item->pathSlider = mover;
        item->solutionPoint = s;
        item->currentPoint = p[0];
        item->chaserPoint = p[4];
        item->chaser = chaser;
        // Start refuses an item without a gate point, so one is given here, but it is linked to
        // nothing and lies 5 units below the path. A chase along P0 to P4 cannot step onto it; the
        // gate test links it to P3 itself.
        item->gatePoint = gate = Add<Game::PathGatePoint>(Make("Gate"));
        gate->get_transform()->set_position(Vector3{0, -5, 0});
        // The two speeds differ, so the distance covered in a single frame shows which one was
        // applied.
        item->chaserSpeed = 2.0f;
        item->returnSpeed = 1.0f;
        // Each sound has a clip of its own because SourceOf tells the audio sources apart by their
        // clip.
        item->moveSound = Clip("move.wav", 1.0f);
        item->solutionSound = Clip("solution.wav", 1.0f);
        item->caughtSound = Clip("caught.wav", 1.0f);
        item->returnSound = Clip("return.wav", 1.0f);
    }
    void Begin()
    {
        item->Start();
        item->SetState(2);
    }
    qv::Ref<Game::PathPoint> Point(const char* name, Vector3 at)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->set_position(at);
        return Add<Game::PathPoint>(go);
    }
    static void Link(const qv::Ref<Game::PathPoint>& a, const qv::Ref<Game::PathPoint>& b)
    {
        // The connection is entered at both ends because it is used both ways: the chaser leaves
        // P4 for P3 and later walks back from P3 to P4.
        a->AddNeighbour(b);
        b->AddNeighbour(a);
    }
    void Frames(int n)
    {
        // The value stays set after the loop. Tests that go on to call item->Update() directly
        // rely on it to advance by the same 1/60 s.
        s_DeltaTime = kChaseFrame;
        for (int i = 0; i < n; ++i)
        {
            // The mover goes first, so a point it reports or a snap it begins is seen by the item
            // in the same frame.
            mover->Update();
            item->Update();
        }
    }
    // A finger drags the token 80 % of the way to the point and lifts; the token snaps there.
    void MoveTo(const qv::Ref<Game::PathPoint>& point)
    {
        const Vector3 from = token->get_transform()->get_position();
        const Vector3 to = point->get_transform()->get_position();
        qv::Ref<Game::TouchInfo> touch = TouchAt(from);
        tokenReceiver->AddTouch(touch);
        // The MoveTo of this class hides the inherited one, so the base version has to be named in
        // full. Going from P0 to P1 the finger stops at (0.8, 0, 0); the drag alone does not
        // arrive and the last 0.2 is left to the snap.
        PuzzleFixture::MoveTo(touch, from + (to - from) * 0.8f);
        s_DeltaTime = kChaseFrame;
        for (int i = 0; i < 30; ++i)
        {
            // The receiver takes in the finger's position before the mover reads it, and the item
            // comes last, the same order as in Frames.
            tokenReceiver->UpdateTouch(touch);
            mover->Update();
            item->Update();
        }
        tokenReceiver->ReleaseAllTouches();
        // This wait has limits on both sides. It must be long enough for the token to snap and
        // report the point, yet end before the chaser's one-unit step of 30 frames is over,
        // because callers expect to find state 1 right after the move.
        Frames(30);
    }
    static bool Playing(const qv::Ref<TarvoEngine::AudioSource>& source)
    {
        // SourceOf can return null, so the liveness check stands first and the source is asked
        // only if it passes.
        return qv::IsLive(source.get()) && source->get_isPlaying();
    }
    qv::Ref<TarvoEngine::AudioSource> SourceOf(const qv::Ref<TarvoEngine::AudioClip>& clip)
    {
        // The sources are fetched anew at each call, so one added to the item's object during the
        // test is found too. Clips are compared by identity, not by name, and the first match
        // wins.
        qv::Ref<qv::Array<qv::Ref<TarvoEngine::AudioSource>>> all =
            item->get_gameObject()->GetComponents<TarvoEngine::AudioSource>();
        for (int32_t i = 0; i < all->get_Length(); ++i)
            if ((*all)[i]->get_clip().get() == clip.get())
                return (*all)[i];
        return nullptr;
    }
    Vector3 TokenAt() const { return token->get_transform()->get_position(); }
    Vector3 ChaserAt() const { return chaser->get_transform()->get_position(); }

    qv::Ref<Game::PathPoint> p[5], s;
    qv::Ref<Game::PathGatePoint> gate;
    qv::Ref<TarvoEngine::GameObject> chaser, token;
    qv::Ref<Game::TouchReceiver> tokenReceiver;
    qv::Ref<Game::EndSnappingMover> mover;
    qv::Ref<Game::PuzzleItemPathChase> item;
};

// Player at the origin, solution at (0, 0, 10): ahead pays the sideways distance, not-ahead (behind
// or beside) pays behindWeight times the distance.
TEST_F(PathChaseTest, CandidatesCostByDistanceAheadAndBehind)
{
    Begin();
    p[0]->get_transform()->set_position(Vector3{0, 0, 0});
    s->get_transform()->set_position(Vector3{0, 0, 10});
    // The cost ahead is the distance plus aheadWeight times the sideways offset: (1, 0, 1) gives
    // 1.41421 + 1 = 2.41421, and (0, 0, 2) gives 2 + 0. Behind, the distance is multiplied: 1.5
    // with weight 2 gives 3. The point (1, 0, 0) is exactly beside the player and already counts
    // as behind, 1 * 2 = 2.
    const struct
    {
        Vector3 candidate;
        float behindWeight, cost;
    } rows[] = {{{1, 0, 1}, 1, 2.41421f},
                {{0, 0, -1.5f}, 1, 1.5f},
                {{0, 0, -1.5f}, 2, 3},
                {{1, 0, 0}, 2, 2},
                {{0, 0, 2}, 2, 2}};
    for (const auto& row : rows)
    {
        item->behindWeight = row.behindWeight;
        EXPECT_NEAR(item->CandidateCost(row.candidate), row.cost, 1e-4f)
            << row.candidate.x << "," << row.candidate.z << " behind x" << row.behindWeight;
    }
    // The last row left behindWeight at 2, so it is put back first. With aheadWeight 3 only the
    // sideways part grows: 1.41421 + 3 * 1.
    item->behindWeight = 1;
    item->aheadWeight = 3;
    EXPECT_NEAR(item->CandidateCost({1, 0, 1}), 1.41421f + 3, 1e-4f);
    // With the solution on the player there is no direction to be ahead in, so the cost is
    // behindWeight 1 times the distance 2.
    s->get_transform()->set_position(Vector3{0, 0, 0});
    EXPECT_NEAR(item->CandidateCost({0, 0, 2}), 2, 1e-4f) << "on the solution every candidate is behind";
}

TEST_F(PathChaseTest, TheChaserTakesTheCheapestTheFirstOnATieAndThePlayerAtOnce)
{
    Begin();
    // Candidates of a hub at (5, 0, 5) around the player at the origin (solution at (0, 0, 10)).
    p[0]->get_transform()->set_position(Vector3{0, 0, 0});
    s->get_transform()->set_position(Vector3{0, 0, 10});
    // Left and Right are both 2 from the player but about 8.6 and 5.8 from the hub. They still
    // tie, which shows that the cost is measured from the player and not from where the chaser
    // stands.
    qv::Ref<Game::PathPoint> hub = Point("Hub", {5, 0, 5});
    qv::Ref<Game::PathPoint> left = Point("Left", {-2, 0, 0}), right = Point("Right", {2, 0, 0});
    qv::Ref<Game::PathPoint> far = Point("Far", {0, 0, -3});
    item->chaserPoint = hub;
    const struct
    {
        const char* name;
        std::vector<qv::Ref<Game::PathPoint>> links;
        Game::PathPoint* pick;
    } rows[] = {{"nearer wins", {far, left}, left.get()},
                {"tie: first", {right, left}, right.get()},
                {"tie: first, other order", {left, right}, left.get()},
                {"the player at once", {left, p[0]}, p[0].get()},
                {"no connection", {}, nullptr}};
    for (const auto& row : rows)
    {
        // The list is emptied for each row and filled directly in the written order, because that
        // order decides a tie. Only the hub's side is linked; the choice looks at the connections
        // of the chaser's own point.
        hub->Neighbours->Clear();
        for (const auto& l : row.links)
            hub->Neighbours->Add(l);
        EXPECT_EQ(item->ChooseChaserStep().get(), row.pick) << row.name;
    }
}

TEST_F(PathChaseTest, EachMoveLetsTheChaserStepOnceHoldingThePlayerUntilItArrives)
{
    Begin();
    // The chaser's answer starts on the frame in which the snap reports P1. Until it arrives the
    // player's slider is held and the gate counts as busy, even though the gate is not on the
    // chaser's way.
    MoveTo(p[1]);
    EXPECT_EQ(item->currentPoint.get(), p[1].get());
    EXPECT_EQ(item->get_ChaseState(), 1) << "1 unit at 2 a second takes 30 frames";
    EXPECT_TRUE(mover->SnapDisabled);
    EXPECT_TRUE(gate->busy);
    EXPECT_TRUE(Playing(SourceOf(item->moveSound)));
    // The step needs 30 frames in all, so 40 more are enough whenever it began. The spare frames
    // also show that the chaser stops on P3 and does not overshoot.
    Frames(40);
    EXPECT_EQ(item->chaserPoint.get(), p[3].get());
    EXPECT_NEAR((ChaserAt() - Vector3{3, 0, 0}).get_magnitude(), 0.0f, 1e-5f);
    EXPECT_EQ(item->get_ChaseState(), 0);
    EXPECT_FALSE(mover->SnapDisabled) << "idle again: the player may move";
    EXPECT_FALSE(Playing(SourceOf(item->moveSound)));
    EXPECT_FALSE(gate->busy);

    // One step a frame at chaserSpeed, toward the player's new point.
    item->OnSlidOverPoint(p[2]);
    EXPECT_EQ(item->get_ChaseState(), 1);
    // One item frame without the mover takes the chaser from 3 to 3 - 2/60, about 2.967.
    item->Update();
    EXPECT_NEAR(ChaserAt().x, 3.0f - 2.0f * kChaseFrame, 1e-5f);
    // A move that the chaser's point has no way out of ends at once instead of holding the player.
    p[3]->Neighbours->Clear();
    // The chaser is already between P3 and P2 here, but P3 is still its point and that point's
    // connections are read again on this frame. With the list empty the move ends and the state
    // returns to 0.
    item->Update();
    EXPECT_EQ(item->get_ChaseState(), 0);
}

TEST_F(PathChaseTest, ACatchWalksBothHomeAtReturnSpeedAndAttachesTheToken)
{
    // The first move brings the chaser to P3, next to P2. That is what makes the second move end
    // in a catch.
    Begin();
    MoveTo(p[1]);
    Frames(40);
    ASSERT_EQ(item->chaserPoint.get(), p[3].get());
    // Onto P2; the chaser's step takes the player's point at once.
    MoveTo(p[2]);
    Frames(40);
    ASSERT_EQ(item->get_ChaseState(), 2) << "the chaser stepped onto the player";
    EXPECT_TRUE(Playing(SourceOf(item->caughtSound)));
    EXPECT_TRUE(Playing(SourceOf(item->returnSound)));
    EXPECT_TRUE(mover->SnapDisabled);
    const Vector3 before = TokenAt();
    // The mover is not updated here, so the 1/60 of a unit is the item's own doing. chaserSpeed
    // would have given twice that.
    item->Update();
    EXPECT_NEAR((TokenAt() - before).get_magnitude(), 1.0f * kChaseFrame, 1e-5f) << "at returnSpeed";
    // Both tokens have at most 2 units to go, from P2 to P0 and from P2 to P4, which is 120 frames
    // at returnSpeed. The catch is not over until both are home.
    Frames(200);
    EXPECT_EQ(item->get_ChaseState(), 0);
    EXPECT_EQ(item->currentPoint.get(), p[0].get());
    EXPECT_EQ(item->chaserPoint.get(), p[4].get());
    EXPECT_NEAR((TokenAt() - Vector3{0, 0, 0}).get_magnitude(), 0.0f, 1e-5f);
    EXPECT_NEAR((ChaserAt() - Vector3{4, 0, 0}).get_magnitude(), 0.0f, 1e-5f);
    // The item moves the token by itself during the walk, so the mover has to be given its segment
    // again; otherwise it would still hold the one the player was caught on.
    EXPECT_EQ(mover->get_From().get(), p[0].get()) << "attached to its home point";
    EXPECT_FALSE(Playing(SourceOf(item->returnSound)));
    EXPECT_FALSE(mover->SnapDisabled);
}

TEST_F(PathChaseTest, MovingOntoTheChasersPointIsACatchWithoutAStep)
{
    Begin();
    item->chaserPoint = p[1];
    chaser->get_transform()->set_position(Vector3{1, 0, 0});
    // The move is reported by hand, so the token stays at P0 and only the item's own points meet.
    // No chaser step is due because the catch is found before one is chosen.
    item->OnSlidOverPoint(p[1]);
    EXPECT_EQ(item->get_ChaseState(), 2);
    EXPECT_FALSE(Playing(SourceOf(item->moveSound))) << "no chaser step";
    Frames(1);
    EXPECT_NEAR(ChaserAt().x, 1.0f + kChaseFrame, 1e-5f) << "straight home";
}

TEST_F(PathChaseTest, TheSolutionPointSolvesPlaysItsSoundAndHoldsTheSlider)
{
    Begin();
    item->currentPoint = p[2];
    item->OnSlidOverPoint(s);
    EXPECT_TRUE(item->get_IsSolved());
    EXPECT_TRUE(Playing(SourceOf(item->solutionSound)));
    EXPECT_TRUE(mover->SnapDisabled);
    EXPECT_EQ(item->get_ChaseState(), 0) << "no chaser move";
    // On an idle frame the item normally sets SnapDisabled back to false, as the move test shows.
    // These frames prove that a solved item leaves it alone.
    Frames(5);
    EXPECT_TRUE(mover->SnapDisabled) << "solved: the idle step no longer lets go";
}

TEST_F(PathChaseTest, TheGatePointNamesItsOccupantAndIsBusyWhileATokenCrossesIt)
{
    Begin();
    Link(gate, p[3]);
    // The rows build on one another. The last one puts the token 0.1 short of the gate and expects
    // the occupant that the row before it set, so their order must be kept.
    const struct
    {
        const char* name;
        Game::PathPoint* player;
        Game::PathPoint* chaserOn;
        Vector3 tokenAt;
        TarvoEngine::GameObject* occupant;
    } rows[] = {{"the chaser on it", p[0].get(), gate.get(), {0, 0, 0}, chaser.get()},
                {"nobody on it", p[0].get(), p[4].get(), {0, 0, 0}, nullptr},
                {"the player on it", gate.get(), p[4].get(), {0, -5, 0}, token.get()},
                {"the player short of it", gate.get(), p[4].get(), {0, -4.9f, 0}, token.get()}};
    for (const auto& row : rows)
    {
        item->currentPoint = row.player;
        item->chaserPoint = row.chaserOn;
        token->get_transform()->set_position(row.tokenAt);
        item->Update();
        EXPECT_EQ(gate->occupant.get(), row.occupant) << row.name << " (the last occupant stays while short)";
    }
    // Snapping along a segment with the gate at one end: busy; not snapping: not.
    mover->From = p[3];
    mover->To = gate;
    // The token is put away from both ends, 4 units from P3 and about 3.2 from the gate, so the
    // mover has a snap under way when the item looks at it.
    token->get_transform()->set_position(Vector3{3, -4, 0});
    item->currentPoint = p[3];
    mover->Update();
    item->Update();
    EXPECT_TRUE(mover->get_Snapping());
    EXPECT_TRUE(gate->busy);
    mover->From = p[0];
    mover->To = p[1];
    mover->Update();
    item->Update();
    EXPECT_FALSE(gate->busy);
    // A gate point reached by the player's move takes the player's token as occupant.
    qv::Ref<Game::PathGatePoint> other = Add<Game::PathGatePoint>(Make("Other gate"));
    // This gate is not the item's gatePoint, so the occupant is set through the point the player
    // reached and not through that field.
    item->OnSlidOverPoint(other);
    EXPECT_EQ(other->occupant.get(), token.get());
    EXPECT_EQ(item->get_ChaseState(), 1);
}

TEST_F(PathChaseTest, AHiddenTokenIsHeldAndNothingElseRuns)
{
    qv::Ref<Game::VisibilityController> shown = Add<Game::VisibilityController>(token);
    shown->Start();
    Begin();
    shown->SetVisible(false);
    // Both tokens now share P0, which is a catch as soon as the item looks. It waits while the
    // token is hidden and comes on the first visible frame, without any move by the player.
    item->chaserPoint = p[0];
    Frames(1);
    EXPECT_TRUE(mover->SnapDisabled);
    EXPECT_EQ(item->get_ChaseState(), 0) << "no catch while hidden";
    shown->SetVisible(true);
    Frames(1);
    EXPECT_EQ(item->get_ChaseState(), 2);
}

TEST_F(PathChaseTest, ALoadPutsBothTokensOnTheirSavedPointsInTheFirstFrame)
{
    Begin();
    item->currentPoint = p[1];
    item->chaserPoint = p[3];
    qv::Ref<Game::PuzzleItemPathChaseState> record = qv::As<Game::PuzzleItemPathChaseState>(item->CreateState());
    ASSERT_FALSE(record.IsNull());
    item->SaveState(record);
    EXPECT_EQ(record->currentPoint->ToUtf8(), Game::SaveKey::GetPath(p[1])->ToUtf8());
    EXPECT_EQ(record->chaserPoint->ToUtf8(), Game::SaveKey::GetPath(p[3])->ToUtf8());
    EXPECT_EQ(record->chaseState, 0);

    item->currentPoint = p[0];
    item->chaserPoint = p[4];
    // The item is back on P0 and P4 before the load, so the points checked next can only come from
    // the record. LoadState restores the points; the transforms are checked after the following
    // Update, which sets them in one frame without walking.
    item->LoadState(record, 1);
    EXPECT_EQ(item->currentPoint.get(), p[1].get());
    EXPECT_EQ(item->chaserPoint.get(), p[3].get());
    item->Update();
    EXPECT_NEAR((TokenAt() - Vector3{1, 0, 0}).get_magnitude(), 0.0f, 1e-6f);
    EXPECT_NEAR((ChaserAt() - Vector3{3, 0, 0}).get_magnitude(), 0.0f, 1e-6f);
}

TEST_F(PathChaseTest, ABadRecordKeepsTheCurrentPointsAndClampsTheStateWithOneAssertionEach)
{
    Begin();
    const struct
    {
        const char* name;
        bool loseCurrent, loseChaser;
        int32_t state, expectState;
        size_t asserts;
    } rows[] = {{"player's key lost", true, false, 0, 0, 1},
                {"both keys lost", true, true, 0, 0, 2},
                {"state above 2", false, false, 7, 2, 1},
                {"state below 0", false, false, -3, 0, 1},
                {"state 1 kept", false, false, 1, 1, 0}};
    for (const auto& row : rows)
    {
        // The record is saved from P1 and P3 and the item then moved to P0 and P4, so the point
        // found after the load tells whether it came from the record or was kept.
        item->currentPoint = p[1];
        item->chaserPoint = p[3];
        qv::Ref<Game::PuzzleItemPathChaseState> record = qv::As<Game::PuzzleItemPathChaseState>(item->CreateState());
        item->SaveState(record);
        if (row.loseCurrent)
            record->currentPoint = QV_STR(u"Gone/PathPoint");
        if (row.loseChaser)
            record->chaserPoint = QV_STR(u"Gone/PathPoint");
        record->chaseState = row.state;
        item->currentPoint = p[0];
        item->chaserPoint = p[4];
        // The warnings of earlier rows are still in the list, so only the growth is compared.
        const size_t warnedBefore = WarningLines().size();
        FailedAsserts asserted;
        item->LoadState(record, 1);
        EXPECT_EQ(asserted.size(), row.asserts) << row.name;
        EXPECT_EQ(WarningLines().size() - warnedBefore, row.asserts) << row.name;
        EXPECT_EQ(item->currentPoint.get(), (row.loseCurrent ? p[0] : p[1]).get()) << row.name;
        EXPECT_EQ(item->chaserPoint.get(), (row.loseChaser ? p[4] : p[3]).get()) << row.name;
        EXPECT_EQ(item->get_ChaseState(), row.expectState) << row.name;
        // Some rows leave the item in state 1 or 2; the reset keeps that from reaching the next
        // row.
        item->ResetChase();
    }
}

TEST_F(PathChaseTest, AMissingPartIsAssertedAndSwitchesTheItemOff)
{
    const struct
    {
        const char* name;
        const char* text;
    } rows[] = {{"currentPoint", Game::Names::kPathChaseNoCurrentPoint},
                {"chaserPoint", Game::Names::kPathChaseNoChaserPoint},
                {"chaser", Game::Names::kPathChaseNoChaser},
                {"gatePoint", Game::Names::kPathChaseNoGatePoint},
                {"mover", Game::Names::kPathChaseNoMover}};
    for (const auto& row : rows)
    {
        const std::string object = std::string("Bare ") + row.name;
        qv::Ref<Game::PuzzleItemPathChase> bare = Item<Game::PuzzleItemPathChase>(object.c_str(), Vector3{0, 6, 0});
        bare->currentPoint = p[0];
        bare->chaserPoint = p[4];
        bare->chaser = chaser;
        bare->gatePoint = gate;
        bare->pathSlider = mover;
        const std::string field = row.name;
        if (field == "currentPoint")
            bare->currentPoint = nullptr;
        else if (field == "chaserPoint")
            bare->chaserPoint = nullptr;
        else if (field == "chaser")
            bare->chaser = nullptr;
        else if (field == "gatePoint")
            bare->gatePoint = nullptr;
        else
        {
            // pathSlider accepts a plain PathSlider, but the chase needs a snapping mover. The
            // field is therefore filled, and Start still has to reject it.
            qv::Ref<Game::PathSlider> plain = Add<Game::PathSlider>(Make("Plain"));
            plain->InitialFrom = p[0];
            plain->InitialTo = p[1];
            plain->Start();
            bare->pathSlider = plain;
        }
        FailedAsserts asserted;
        bare->Start();
        // The count must stop the test when it is wrong, because the next lines index the first
        // entry.
        ASSERT_EQ(asserted.size(), 1u) << row.name;
        EXPECT_NE(asserted[0].find(row.text), std::string::npos) << row.name;
        EXPECT_NE(asserted[0].find(object), std::string::npos) << "names the object";
        EXPECT_FALSE(bare->get_enabled()) << row.name;
        // These are direct calls, which run whether or not the component is enabled. With a part
        // missing they have to return without starting a chase.
        bare->Update();
        bare->OnSlidOverPoint(p[1]);
        EXPECT_EQ(bare->get_ChaseState(), 0) << row.name;
    }
}

// The nearest connection to home leads into a dead end nearer home (and back), or there is none:
// the token is put home with one assertion, instead of holding the input for ever.
TEST_F(PathChaseTest, AWalkHomeThatCyclesOrStallsPutsTheTokenHome)
{
    Begin();
    // The dead end is about 0.71 from P0 while P1 is 1 away, so a walk that picks the connection
    // nearest to home enters it from P1. Its only way out is back to P1, and the walk repeats.
    qv::Ref<Game::PathPoint> dead = Point("Dead end", {0.5f, -0.5f, 0});
    const struct
    {
        const char* name;
        bool stall;
    } rows[] = {{"cycles", false}, {"stalls", true}};
    for (const auto& row : rows)
    {
        for (auto& point : p)
            point->Neighbours->Clear();
        for (int i = 1; i < 4; ++i)
            Link(p[i], p[i + 1]);
        // P0 is out of reach: from P1 the walk takes the dead end (nearer P0), then P1 again.
        Link(p[1], dead);
        // The stalling row leaves P4 without any connection, so the walk cannot take even its
        // first step.
        if (row.stall)
            p[3]->RemoveNeighbour(p[4]), p[4]->Neighbours->Clear();
        // Caught on the chaser's home point: only the player walks.
        item->currentPoint = p[3];
        token->get_transform()->set_position(Vector3{4, 0, 0});
        item->OnSlidOverPoint(p[4]);
        ASSERT_EQ(item->get_ChaseState(), 2) << row.name;
        FailedAsserts asserted;
        const size_t warnedBefore = WarningLines().size();
        // 600 frames are 10 units of walking: 3 from P4 to P1, then several trips of 0.71 into the
        // dead end and back. Exactly one assertion may come in that time, since the item is idle
        // once the token is home.
        Frames(600);
        ASSERT_EQ(asserted.size(), 1u) << row.name;
        EXPECT_EQ(WarningLines().size() - warnedBefore, 1u) << row.name;
        EXPECT_NE(asserted[0].find(Game::Names::kPathChaseWalkStuck), std::string::npos);
        EXPECT_EQ(item->get_ChaseState(), 0) << row.name;
        EXPECT_EQ(item->currentPoint.get(), p[0].get()) << row.name;
        EXPECT_EQ(mover->get_From().get(), p[0].get()) << row.name;
        EXPECT_NEAR((TokenAt() - Vector3{0, 0, 0}).get_magnitude(), 0.0f, 1e-5f) << row.name;
    }
}
} // namespace PathChaseTests
} // namespace GameTest
