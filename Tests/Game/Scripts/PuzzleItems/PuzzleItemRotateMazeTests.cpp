// The rotate maze on the user's path (touches through the maze's receiver, frames of a set time):
// the token's drag along its segment (speed, slide volume, end clicks), the turn into a coincident
// corner's link, the routing of a touch to the token, the board or the camera, the goal, sleeping,
// the record by corner names, and degenerate data (no board or token, short segments, no plane
// corner, corners without candidates, frames of time 0, bad records).
#include "Game/Core/GameController.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemFreeRotate.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateMaze.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"
#include "Tests/Game/TouchTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace GameTest
{
namespace RotateMazeTests
{
using TarvoEngine::Vector3;

// Builds small mazes from live components and steps them by hand, so each test controls the order
// and length of its frames. A test makes the maze, places and links its corners, sets the token's
// segment and then calls StartAll, since the starts read that set-up. Touches enter through the
// maze's receiver, while later moves go straight to the token's receiver. Results are read from
// token position, receiver counts, the probe's call log and the warning list. Tests that loop over
// cases build a new maze each round and compare logs against a count taken beforehand or after
// clearing them.
class MazeTest : public RotateFixture
{
  protected:
    // The camera's receiver (with a probe) on the main camera, which the controller holds.
    void SetUp() override
    {
        RotateFixture::SetUp();
        qv::Ref<TarvoEngine::GameObject> camera = TarvoEngine::Camera::get_main()->get_gameObject();
        Add<Game::TouchReceiver>(camera);
        Add<TouchProbe>(camera);
        Add<Game::GameController>(Make("Game Controller"))->mainCamera = camera->get_transform();
        // Kept as UTF-8 because CameraTouches compares it with the text of the probe's log
        // entries.
        cameraName = camera->get_name()->ToUtf8();
    }
    // A maze with its board (a free rotator at z = 0.5, behind the track) and token; nothing started.
    void MakeMaze(bool withBoard = true, bool withToken = true)
    {
        maze = Add<Game::PuzzleItemRotateMaze>(Make("Maze"));
        Add<Game::TouchReceiver>(maze->get_gameObject());
        if (withBoard)
        {
            // Scaled before its collider is added, so the collider has the board's size.
            qv::Ref<TarvoEngine::GameObject> go = Make("Board");
            // The board's front face lies at z = 0.4 and the token's back at 0.2, so the two boxes
            // don't overlap and a ray from the front meets the token first.
            go->get_transform()->set_position(Vector3{0, 0, 0.5f});
            go->get_transform()->set_localScale(Vector3{5, 5, 0.2f});
            go->AddComponent<TarvoEngine::BoxCollider>();
            Add<Game::TouchReceiver>(go);
            board = Add<Game::PuzzleItemFreeRotate>(go);
            go->get_transform()->SetParent(maze->get_transform());
        }
        if (withToken)
        {
            qv::Ref<TarvoEngine::GameObject> go = Make("Token");
            go->get_transform()->set_localScale(Vector3{0.4f, 0.4f, 0.4f});
            go->AddComponent<TarvoEngine::BoxCollider>();
            Add<Game::TouchReceiver>(go);
            token = Add<Game::RotateMazeToken>(go);
            go->get_transform()->SetParent(maze->get_transform());
        }
    }
    qv::Ref<Game::RotateMazeCorner> Corner(const char* name, Vector3 at)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        // Under the board a corner is carried along when the board turns; without a board it hangs
        // under the maze. The parent is set before the position, so the given point is the
        // corner's world place whatever the parent's offset and scale.
        go->get_transform()->SetParent(qv::IsLive(board.get()) ? board->get_transform() : maze->get_transform());
        go->get_transform()->set_position(at);
        qv::Ref<Game::RotateMazeCorner> c = Add<Game::RotateMazeCorner>(go);
        corners.push_back(c);
        return c;
    }
    static void Link(const qv::Ref<Game::RotateMazeCorner>& a, const qv::Ref<Game::RotateMazeCorner>& b)
    {
        // Links are one-way entries, so a two-way connection needs one in each corner's list. A
        // test that wants a one-way link adds to a single list itself.
        a->links->Add(b);
        b->links->Add(a);
    }
    // The room's track: up, right, down through four corners; the last is the goal.
    void Track()
    {
        const Vector3 at[4] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
        // The names Corner0 to Corner3 matter: the record test looks corners up by them.
        for (int i = 0; i < 4; ++i)
            Corner(("Corner" + std::to_string(i)).c_str(), at[i]);
        // Links 0-1, 1-2 and 2-3 leave the track open between the last corner and the first, so
        // the goal can be reached only by way of all the others. The indices count from the front
        // of the vector, so it must be empty when Track begins.
        for (int i = 0; i < 3; ++i)
            Link(corners[size_t(i)], corners[size_t(i) + 1]);
        token->from = corners[0];
        token->to = corners[1];
        token->get_transform()->set_position(at[0]);
        maze->goalCorner = corners[3];
    }
    // Every Start, as the engine runs them (the maze last), then active.
    void StartAll()
    {
        for (const auto& c : corners)
            c->Start();
        if (qv::IsLive(board.get()))
        {
            board->Start();
            board->SetState(2);
        }
        if (qv::IsLive(token.get()))
            token->Start();
        maze->Start();
        maze->SetState(2);
    }
    // A rendered frame of dt: a fixed step of the board, the maze's Update and the token's
    // LateUpdate, each when switched on.
    void Frame(float dt = 0.05f)
    {
        s_DeltaTime = dt;
        // A component that has switched itself off gets no call here, so a test that needs the
        // maze's pass must wake it with a touch first.
        if (qv::IsLive(board.get()) && board->get_enabled())
            board->FixedUpdate();
        if (maze->get_enabled())
            maze->Update();
        if (qv::IsLive(token.get()) && token->get_enabled())
            token->LateUpdate();
    }
    qv::Ref<Game::TouchReceiver> Own(const qv::Ref<TarvoEngine::Component>& c)
    {
        return c->get_gameObject()->GetComponent<Game::TouchReceiver>();
    }
    // A finger landing at a world point on the maze's receiver.
    qv::Ref<Game::TouchInfo> Land(Vector3 at)
    {
        // The touch is returned so that the test can go on moving the same finger.
        qv::Ref<Game::TouchInfo> touch = TouchAt(at);
        Own(maze)->AddTouch(touch);
        return touch;
    }
    void DragTo(const qv::Ref<Game::TouchInfo>& touch, Vector3 at, float dt = 0.05f)
    {
        s_DeltaTime = dt;
        // The finger is moved before the receiver is told, so the token's handler sees the new
        // place. The maze is bypassed, so this stands for a real drag only once Land has passed
        // the touch to the token.
        MoveTo(touch, at);
        Own(token)->UpdateTouch(touch);
    }
    float Volume() { return token->get_gameObject()->GetComponent<TarvoEngine::AudioSource>()->get_volume(); }
    int CameraTouches() const
    {
        // Counts whole entries that match exactly, over the entire log, so a test clears Calls()
        // just before the touch it wants to count.
        return int(std::count(Calls().begin(), Calls().end(), cameraName + " OnTouchAdded 0"));
    }
    static Vector3 At(const qv::Ref<Game::RotateMazeToken>& t) { return t->get_transform()->get_position(); }
    qv::Ref<Game::PuzzleItemRotateMaze> maze;
    qv::Ref<Game::PuzzleItemFreeRotate> board;
    qv::Ref<Game::RotateMazeToken> token;
    // In order of creation; the from and to numbers in the case tables are indices into this list.
    std::vector<qv::Ref<Game::RotateMazeCorner>> corners;
    std::string cameraName;
};

TEST_F(MazeTest, ATouchGoesToTheTokenBeforeTheBoardBehindItAndAMissGoesToTheCamera)
{
    // The first point is the token's centre with the board behind it. The second is more than the
    // token's half width of 0.2 away from it but within the board's half width of 2.5. The third,
    // at x = 6, is outside both.
    const struct
    {
        const char* name;
        Vector3 at;
        int token, board, camera;
    } cases[] = {
        {"on the token, the board behind it", {-1, -1, 0}, 1, 0, 0},
        {"on the board only", {0.5f, 0.2f, 0}, 0, 1, 0},
        {"on neither", {6, 3, 0}, 0, 0, 1},
    };
    for (const auto& c : cases)
    {
        // Track indexes from 0, so corners left from the previous case would be linked and given
        // to the new token in place of its own.
        corners.clear();
        MakeMaze();
        Track();
        StartAll();
        // Everything must be off beforehand, or the check below that the maze is on would not show
        // that the touch woke it.
        ASSERT_FALSE(maze->get_enabled() || token->get_enabled() || board->get_enabled()) << "asleep at start";
        Calls().clear();
        Land(c.at);
        EXPECT_EQ(Own(token)->get_TouchCount(), c.token) << c.name;
        EXPECT_EQ(Own(board)->get_TouchCount(), c.board) << c.name;
        EXPECT_EQ(CameraTouches(), c.camera) << c.name;
        EXPECT_EQ(Own(maze)->get_TouchCount(), 0) << c.name << ": never kept by the maze";
        EXPECT_EQ(maze->get_enabled(), c.camera == 0) << c.name << ": awake on a touch it passes on";
    }
}

TEST_F(MazeTest, DraggedToTheGoalTheMazeSolvesOnceEndsTheDragAndThenSleeps)
{
    MakeMaze();
    Track();
    // At 0.05 s a step this allows 0.5 units, while the finger moves at most 0.115 (2.3 / 20), so
    // the token can keep up on every leg.
    token->speed = 10.0f;
    StartAll();
    int solves = 0;
    maze->add_Solved(qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
        [&](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++solves; }));
    qv::Ref<Game::TouchInfo> touch = Land(At(token));
    ASSERT_EQ(Own(token)->get_TouchCount(), 1);
    // The last leg runs 0.3 past the goal at y = -1, so the token has to stop at the end of its
    // segment. The finger passes the goal on step 18 (1 - 18 x 0.115 = -1.07), and the two steps
    // after it must not raise Solved again.
    const Vector3 path[] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1.3f, 0}};
    for (int leg = 0; leg < 3; ++leg)
        for (int i = 1; i <= 20; ++i)
        {
            DragTo(touch, path[leg] + (path[leg + 1] - path[leg]) * (float(i) / 20.0f));
            Frame();
        }
    EXPECT_EQ(solves, 1);
    EXPECT_TRUE(maze->get_IsSolved());
    EXPECT_EQ(Own(token)->get_TouchCount(), 0) << "the drag ends at the goal";
    // Being on the segment from corner 2 to corner 3 shows that the token took both turns on its
    // way, not just that it ended near the goal.
    EXPECT_EQ(token->from.get(), corners[2].get());
    EXPECT_EQ(token->to.get(), corners[3].get());
    EXPECT_GT(token->GetPosition(), 0.99f);
    // Gives the board up to 30 frames, 1.5 s in all, to come to rest, and stops early once the
    // maze is off.
    for (int i = 0; i < 30 && maze->get_enabled(); ++i)
        Frame();
    EXPECT_FALSE(board->get_enabled()) << "the board woken with the maze has slept";
    EXPECT_FALSE(maze->get_enabled()) << "no finger, the board at rest: asleep";
    EXPECT_FALSE(token->get_enabled());
}

TEST_F(MazeTest, AtCoincidentCornersTheTokenTakesTheLinkPointingTowardsTheFinger)
{
    const struct
    {
        const char* name;
        Vector3 finger;
        int from, to;
        float position;
    } cases[] = {
        {"up, along the other corner's link", {0, 0.5f, 0}, 2, 3, 0.25f},
        {"back along its own segment", {-0.5f, 0, 0}, 0, 1, 0.75f},
    };
    // In the first case the finger at y = 0.5 projects onto B2-C at (0.5 - 0.005) / 1.995 = 0.248.
    // In the second, x = -0.5 on A-B gives 1.5 / 2 = 0.75. Both lie within the tolerance of 0.01.
    for (const auto& c : cases)
    {
        corners.clear();
        MakeMaze();
        qv::Ref<Game::RotateMazeCorner> a = Corner("A", {-2, 0, 0});
        qv::Ref<Game::RotateMazeCorner> b = Corner("B", {0, 0, 0});
        // Slightly off B on purpose: corners coincide by squared distance below a limit, not by
        // equal positions. Here that is 0.005 squared, or 0.000025.
        qv::Ref<Game::RotateMazeCorner> twin = Corner("B2", {0, 0.005f, 0});
        qv::Ref<Game::RotateMazeCorner> up = Corner("C", {0, 2, 0});
        Link(a, b);
        Link(twin, up);
        // No link joins A-B to B2-C, so these two entries are the only connection between the
        // segments.
        b->nearbyCorners->Add(twin);
        twin->nearbyCorners->Add(b);
        token->from = a;
        token->to = b;
        token->speed = 10.0f;
        StartAll();
        token->SetPosition(0.9f);
        qv::Ref<Game::TouchInfo> touch = Land(At(token));
        DragTo(touch, c.finger);
        EXPECT_EQ(token->from.get(), corners[size_t(c.from)].get()) << c.name;
        EXPECT_EQ(token->to.get(), corners[size_t(c.to)].get()) << c.name;
        EXPECT_NEAR(token->GetPosition(), c.position, 0.01f) << c.name;
    }
}

TEST_F(MazeTest, TurningTheScaledBoardCarriesItsCornersIntoAndOutOfCoincidenceWithOneOffTheBoard)
{
    MakeMaze();
    Track();
    // Off the board, under the maze: it stays where the board's last corner rests.
    qv::Ref<TarvoEngine::GameObject> go = Make("Fixed");
    go->get_transform()->SetParent(maze->get_transform());
    // The four board corners form a square around the board's centre, so each quarter turn puts
    // one of them on this point.
    go->get_transform()->set_position(Vector3{1, -1, 0});
    qv::Ref<Game::RotateMazeCorner> fixed = Add<Game::RotateMazeCorner>(go);
    for (int i = 0; i < 4; ++i)
    {
        // Pairs each board corner with the fixed one but not with each other, so the fixed corner
        // is the only partner the pass can find.
        corners[size_t(i)]->nearbyCorners->Add(fixed);
        fixed->nearbyCorners->Add(corners[size_t(i)]);
    }
    // Added so that StartAll starts it too. It gets index 4, which keeps the loops over 0 to 3 on
    // the board's corners.
    corners.push_back(fixed);
    StartAll();
    // Wakes the maze; Frame would otherwise skip its Update and the lists of coincident corners
    // would stay as they were.
    Land(At(token));
    ASSERT_TRUE(maze->get_enabled());
    // Which board corners the pass found at the fixed one's place, against fresh reads.
    auto check = [&](const char* when)
    {
        std::vector<int> found, expected;
        for (int i = 0; i < 4; ++i)
        {
            if (corners[size_t(i)]->get_CoincidentCorners()->Contains(fixed))
                found.push_back(i);
            // Measured from positions read now, so a list left over from before the turn shows up
            // as a difference.
            const Vector3 d = corners[size_t(i)]->GetPosition() - fixed->GetPosition();
            if (d.get_sqrMagnitude() < Game::RotateMazeCorner::kCoincidentSqr)
                expected.push_back(i);
        }
        EXPECT_EQ(found, expected) << when;
        // Coincidence must be noted at both ends: the fixed corner lists as many partners as there
        // are board corners that list it.
        EXPECT_EQ(fixed->get_CoincidentCorners()->get_Count(), int32_t(expected.size())) << when;
        return found;
    };
    Frame();
    EXPECT_EQ(check("at rest"), std::vector<int>{3});
    for (float degrees : {90.0f, 180.0f, 270.0f})
    {
        // The board is turned before the frame, as the maze's pass in that frame has to see the
        // new corner positions.
        Place(board, degrees);
        Frame();
        const std::vector<int> found = check("turned");
        ASSERT_EQ(found.size(), 1u) << degrees << ": a quarter turn brings the next corner there";
        // Corner 3 returns only after a full turn. Which other corner arrives is left open, so the
        // test doesn't depend on the sense of the rotation.
        EXPECT_NE(found[0], 3) << degrees;
    }
}

TEST_F(MazeTest, TheTokenFollowsTheFingerAtMostAtItsSpeedAndAFrameOfTimeZeroMovesNothing)
{
    const struct
    {
        float ahead, dt, position, volume;
    } cases[] = {
        {1.0f, 0.1f, 0.525f, 1.0f},   // far ahead: speed x dt
        {-1.0f, 0.1f, 0.475f, 1.0f},  // far behind
        {0.05f, 0.1f, 0.5125f, 0.5f}, // near: onto the finger
        {0.0f, 0.1f, 0.5f, 0.0f},     // on the token
    };
    // The segment is 4 units long and the token starts in its middle, at x = 0. Speed 1 for 0.1 s
    // allows 0.1 units, or 0.025 of the segment, hence 0.525 and 0.475. A finger 0.05 away gives
    // 0.0125 and half the allowed step, so the volume is 0.5.
    for (const auto& c : cases)
    {
        corners.clear();
        MakeMaze();
        qv::Ref<Game::RotateMazeCorner> a = Corner("A", {-2, 0, 0});
        qv::Ref<Game::RotateMazeCorner> b = Corner("B", {2, 0, 0});
        Link(a, b);
        Link(b, Corner("D", {2, 2, 0}));
        token->from = a;
        token->to = b;
        token->speed = 1.0f;
        token->slideSound = Clip("slide.wav", 1.0f);
        StartAll();
        token->SetPosition(0.5f);
        qv::Ref<Game::TouchInfo> touch = Land(At(token));
        DragTo(touch, Vector3{c.ahead, 0, 0}, c.dt);
        EXPECT_NEAR(token->GetPosition(), c.position, 1e-4f) << c.ahead;
        EXPECT_NEAR(Volume(), c.volume, 1e-4f) << c.ahead;
        // The allowed step is 0 here, so a volume worked out as moved over allowed distance would
        // have no value. The finger is moved well away to show that the token stays because of the
        // time, not because it has arrived.
        DragTo(touch, Vector3{1.5f, 0, 0}, 0.0f);
        EXPECT_NEAR(token->GetPosition(), c.position, 1e-4f) << c.ahead << ": a frame of time 0 moves nothing";
        EXPECT_NEAR(Volume(), c.volume, 1e-4f) << c.ahead << ": and keeps the volume";
    }
}

TEST_F(MazeTest, TheEndClickPlaysOncePerArrivalAndACornerWithoutCandidatesKeepsTheTokenAtItsEnd)
{
    for (bool deadEndLinked : {true, false})
    {
        corners.clear();
        MakeMaze();
        qv::Ref<Game::RotateMazeCorner> a = Corner("A", {-2, 0, 0});
        qv::Ref<Game::RotateMazeCorner> b = Corner("B", {0, 0, 0});
        // B gets at most the link back to A, so in both rounds there is no way on from it. In the
        // second round it has no links at all.
        a->links->Add(b);
        if (deadEndLinked)
            b->links->Add(a);
        Link(a, Corner("E", {-2, 2, 0}));
        token->from = a;
        token->to = b;
        // Allows 5 units a drag on a segment of 2, so the token reaches the finger, or the
        // segment's end, in a single call.
        token->speed = 100.0f;
        // Each round has a clip of its own, so clicks from the first aren't counted in the second.
        qv::Ref<TarvoEngine::AudioClip> click = Clip(deadEndLinked ? "end1.wav" : "end2.wav", 10.0f);
        token->endSounds->Add(click);
        StartAll();
        token->SetPosition(0.5f);
        qv::Ref<Game::TouchInfo> touch = Land(At(token));
        DragTo(touch, Vector3{0.2f, 0, 0});
        EXPECT_EQ(PooledWith(click), 1) << deadEndLinked;
        // The finger stays beyond B while it swings from straight ahead to upwards, so neither a
        // repeated update nor a new direction may count as another arrival.
        for (int i = 0; i < 5; ++i)
            DragTo(touch, Vector3{0.3f, 0.1f * float(i), 0});
        EXPECT_EQ(PooledWith(click), 1) << deadEndLinked << ": not while it stays";
        EXPECT_EQ(token->from.get(), a.get()) << deadEndLinked;
        EXPECT_EQ(token->to.get(), b.get()) << deadEndLinked;
        EXPECT_FLOAT_EQ(token->GetPosition(), 1.0f) << deadEndLinked << ": held at its end";
        // Takes the token back to the middle of the segment; it has to leave the end before
        // reaching it can click again.
        DragTo(touch, Vector3{-1, 0, 0});
        DragTo(touch, Vector3{0.2f, 0, 0});
        EXPECT_EQ(PooledWith(click), 2) << deadEndLinked << ": again on the next arrival";
    }
}

TEST_F(MazeTest, TheRecordKeepsTheCornersByNameTheFirstOfANameWinsAndBadEntriesKeepTheToken)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* name;
        const char *from, *to;
        float position;
        int wantFrom, wantTo;
        float wantPosition;
        bool warned;
    } cases[] = {
        {"round trip", "Corner2", "Corner3", 0.4f, 2, 3, 0.4f, false},
        {"the first twin", "Twin", "Corner1", 0.25f, 4, 1, 0.25f, false},
        {"a missing name", "Nowhere", "Corner1", 0.9f, 0, 1, 0.0f, true},
        {"no name", nullptr, "Corner1", 0.9f, 0, 1, 0.0f, true},
        {"past the end", "Corner1", "Corner2", 7.0f, 1, 2, 1.0f, true},
        {"not a number", "Corner1", "Corner2", nan, 1, 2, 0.0f, true},
    };
    // Corners 0 to 3 are the track, and 4 and 5 share the name Twin, so the first of them is 4. An
    // unknown or null name keeps both ends and the position the token had. With good names a bad
    // position is still corrected: 7 becomes 1 and NaN becomes 0, each with one warning.
    for (const auto& c : cases)
    {
        corners.clear();
        MakeMaze();
        Track();
        // Neither twin is linked to anything, so the case that loads Twin to Corner1 also shows
        // that a record's two corners need no link between them.
        Corner("Twin", {3, 3, 0});
        Corner("Twin", {-3, 3, 0});
        StartAll();
        const size_t before = Warnings().size();
        qv::Ref<Game::PuzzleItemRotateMazeState> record = qv::As<Game::PuzzleItemRotateMazeState>(maze->CreateState());
        maze->SaveState(record);
        // Checks what saving wrote before the fields are overwritten with the case's values.
        EXPECT_EQ(record->fromCorner->ToUtf8(), "Corner0") << c.name;
        EXPECT_EQ(record->toCorner->ToUtf8(), "Corner1") << c.name;
        record->fromCorner = c.from == nullptr ? nullptr : System::String::FromUtf8(c.from);
        record->toCorner = System::String::FromUtf8(c.to);
        record->position = c.position;
        maze->LoadState(record, 1);
        EXPECT_EQ(token->from.get(), corners[size_t(c.wantFrom)].get()) << c.name;
        EXPECT_EQ(token->to.get(), corners[size_t(c.wantTo)].get()) << c.name;
        EXPECT_FLOAT_EQ(token->GetPosition(), c.wantPosition) << c.name;
        const Vector3 a = token->from->GetPosition(), b = token->to->GetPosition();
        // Loading must also move the token, not just set its fields. For the round trip, 0.4 of
        // the way from (1, 1) to (1, -1) is (1, 0.2).
        EXPECT_NEAR((At(token) - (a + (b - a) * c.wantPosition)).get_magnitude(), 0.0f, 1e-4f) << c.name;
        EXPECT_EQ(Warnings().size(), before + (c.warned ? 1 : 0)) << c.name;
    }
}

TEST_F(MazeTest, AMazeWithoutBoardOrTokenIsWarnedAboutOnceAndHandsItsTouchesToTheCamera)
{
    for (bool withBoard : {false, true})
    {
        corners.clear();
        // MakeMaze assigns only the parts it makes, and Corner, StartAll and Frame go by whether
        // these are live. Without the reset, the second round would start the first round's token
        // again.
        board = nullptr;
        token = nullptr;
        MakeMaze(withBoard, !withBoard);
        if (!withBoard)
        {
            // The token gets a complete segment with a third corner, so the missing board is the
            // only thing left to warn about.
            token->from = Corner("A", {0, 0, 0});
            token->to = Corner("B", {1, 0, 0});
            Link(token->to, Corner("C", {1, 1, 0}));
        }
        const size_t before = Warnings().size();
        StartAll();
        const std::vector<std::string> warnings = Warnings();
        ASSERT_EQ(warnings.size(), before + 1) << withBoard;
        EXPECT_NE(warnings.back().find(withBoard ? "no RotateMazeToken" : "no board"), std::string::npos);
        EXPECT_NE(warnings.back().find(" on Maze"), std::string::npos);
        Calls().clear();
        // The origin lies on whichever part the maze does have, the token or the board, and the
        // touch must still go to the camera.
        Land(Vector3{0, 0, 0});
        EXPECT_EQ(CameraTouches(), 1) << withBoard;
        EXPECT_FALSE(maze->get_enabled()) << withBoard;
        Frame();
        EXPECT_EQ(Warnings().size(), before + 1) << withBoard;
    }
}

TEST_F(MazeTest, DegenerateSegmentsNeverGiveANaNAndAreReportedOnce)
{
    const struct
    {
        const char* name;
        Vector3 from, to;
        bool third, collinearThird, warned;
        Vector3 normal;
    } cases[] = {
        {"a plane corner", {-2, 0, 0}, {2, 0, 0}, true, false, false, {0, 0, 1}},
        {"no plane corner, along x", {-2, 0, 0}, {2, 0, 0}, false, false, true, {0, 0, 1}},
        {"no plane corner, along up", {0, -2, 0}, {0, 2, 0}, false, false, true, {0, 0, -1}},
        {"a collinear plane corner", {-2, 0, 0}, {2, 0, 0}, true, true, false, {0, 0, 1}},
    };
    // With a third corner at (2, 2, 0) the normal follows from (4, 0, 0) x (0, 2, 0), which points
    // along +z. A collinear third corner makes that product zero, so the expected +z has to come
    // from elsewhere, yet without a warning. A segment along up has a zero product with up itself;
    // the expected -z matches up x right.
    for (const auto& c : cases)
    {
        corners.clear();
        MakeMaze();
        qv::Ref<Game::RotateMazeCorner> a = Corner("A", c.from);
        qv::Ref<Game::RotateMazeCorner> b = Corner("B", c.to);
        Link(a, b);
        if (c.third)
            Link(b, Corner("D", c.collinearThird ? c.to + (c.to - c.from) : c.to + Vector3{0, 2, 0}));
        token->from = a;
        token->to = b;
        const size_t before = Warnings().size();
        StartAll();
        const Vector3 n = token->get_PlaneNormal();
        EXPECT_TRUE(TarvoEngine::IsFinite(n)) << c.name;
        EXPECT_NEAR((n - c.normal).get_magnitude(), 0.0f, 1e-5f) << c.name;
        EXPECT_EQ(Warnings().size(), before + (c.warned ? 1 : 0)) << c.name;
    }

    // Ends that coincide: Project is 0 and a drag moves nothing, with one error.
    corners.clear();
    MakeMaze();
    qv::Ref<Game::RotateMazeCorner> a = Corner("A", {1, 1, 0});
    qv::Ref<Game::RotateMazeCorner> b = Corner("B", {1, 1, 0});
    Link(a, b);
    // Gives B a way on, so that the coinciding ends are the only fault to be reported.
    Link(b, Corner("D", {3, 1, 0}));
    token->from = a;
    token->to = b;
    const size_t before = Warnings().size();
    StartAll();
    // The segment's length is 0, so dividing by it would give NaN or infinity; the exact 0 shows
    // that the division is avoided.
    EXPECT_EQ(token->Project(Vector3{5, 5, 0}), 0.0f);
    qv::Ref<Game::TouchInfo> touch = Land(At(token));
    // Repeated so that a report made on each drag would show. The count below covers the start,
    // the projection and all three drags.
    for (int i = 0; i < 3; ++i)
        DragTo(touch, Vector3{2, 2, 0});
    EXPECT_TRUE(TarvoEngine::IsFinite(At(token)));
    EXPECT_NEAR((At(token) - Vector3{1, 1, 0}).get_magnitude(), 0.0f, 1e-5f);
    const std::vector<std::string> warnings = Warnings();
    ASSERT_EQ(warnings.size(), before + 1) << "once per token";
    EXPECT_NE(warnings.back().find("ends coincide"), std::string::npos);
}
} // namespace RotateMazeTests
} // namespace GameTest
