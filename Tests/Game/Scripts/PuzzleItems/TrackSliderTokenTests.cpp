// Track tokens on the user's path: touches through the token's receiver, frames of 1/60 s. Let go
// they creep along world up without building speed, stop a radius short of dead ends and keep to
// the contact distance of other tokens and blockers (closer by the margin when their flags match and
// they face); a junction follows the velocity or the finger, a node with every way shut keeps the
// edge, a paused clock moves nothing; letting go re-parents, and the record brings back the parent
// and the rotation (a bad one is refused with one error).
#include "Game/Scripts/PuzzleItems/TrackSliderToken.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <cmath>
#include <limits>

namespace GameTest::TrackTokenSuite
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;
constexpr float kTokenFrame = 1.0f / 60.0f;

// Scene builders shared by the suite. A test joins nodes with Link, puts a started token on one
// edge with Token, may pull it with Grab, and then steps it by hand with Frames, so the simulated
// time is exactly the number of frames asked for times dt.
class TrackTokenTest : public PuzzleFixture
{
  protected:
    qv::Ref<Game::TrackNode> Node(const char* name, Vector3 at)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->set_position(at);
        return Add<Game::TrackNode>(go);
    }
    // Each point is given the other as a neighbour, so the edge can be found from both ends and a
    // node's ways include the one a token came by.
    static void Link(const qv::Ref<Game::PathPoint>& a, const qv::Ref<Game::PathPoint>& b)
    {
        a->AddNeighbour(b);
        b->AddNeighbour(a);
    }
    // A token with a receiver at `at` on from -> to, gravity 0 and no drag unless set.
    qv::Ref<Game::TrackSliderToken> Token(const char* name, const qv::Ref<Game::PathPoint>& from,
                                          const qv::Ref<Game::PathPoint>& to, Vector3 at)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->set_position(at);
        Add<Game::TouchReceiver>(go);
        qv::Ref<Game::TrackSliderToken> t = Add<Game::TrackSliderToken>(go);
        t->InitialFrom = from;
        t->InitialTo = to;
        // Start comes last, once the receiver and both ends of the edge are in place. Gravity,
        // drag and the interlock flags are set by the tests after this call, so they have to take
        // effect in later updates and not only at Start.
        t->Start();
        return t;
    }
    static qv::Ref<Game::TouchReceiver> ReceiverOf(const qv::Ref<Game::TrackSliderToken>& t)
    {
        return t->get_gameObject()->GetComponent<Game::TouchReceiver>();
    }
    // A finger lands on the token and drags to the world point.
    qv::Ref<Game::TouchInfo> Grab(const qv::Ref<Game::TrackSliderToken>& t, Vector3 to)
    {
        // The touch is added at the token's own position and moved only afterwards, so the
        // receiver gets a landing and then a drag as two events. Keep the returned touch if the
        // test has to let go, since RemoveTouch needs the same one.
        qv::Ref<Game::TouchInfo> touch = TouchAt(t->get_transform()->get_position());
        ReceiverOf(t)->AddTouch(touch);
        MoveTo(touch, to);
        ReceiverOf(t)->UpdateTouch(touch);
        return touch;
    }
    // Steps the tokens in list order within each frame. The frame time is a shared static that
    // stays at dt after the call; zero and negative values are passed on as they are for the
    // paused clock test.
    static void Frames(std::initializer_list<qv::Ref<Game::TrackSliderToken>> tokens, int n, float dt = kTokenFrame)
    {
        s_DeltaTime = dt;
        for (int i = 0; i < n; ++i)
            for (const auto& t : tokens)
                t->Update();
    }
    static Vector3 At(const qv::Ref<Game::TrackSliderToken>& t) { return t->get_transform()->get_position(); }
    // A null or destroyed point gives "none", so a wrong edge shows up as a failed comparison of
    // names and not as a crash.
    static std::string NameOf(const qv::Ref<Game::PathPoint>& p)
    {
        return qv::IsLive(p.get()) ? p->get_gameObject()->get_name()->ToUtf8() : std::string("none");
    }
    // Counts the log lines that begin with the type number and a space and also contain the text.
    // Searching backwards from position 0 can match only at the very start, so type 0 counts "0
    // ..." but not "10 ...".
    static size_t LogsOfType(int type, const std::string& text)
    {
        size_t n = 0;
        for (const std::string& line : LogLines())
            n += line.rfind(std::to_string(type) + " ", 0) == 0 && line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
};

TEST_F(TrackTokenTest, LetGoItCreepsAlongWorldUpWithoutBuildingSpeed)
{
    // A level track: gravity has no share along it. A slope of 45 degrees: every frame the same
    // velocity, up x gravity x dt less the drag share, projected on the edge.
    const struct
    {
        const char* track;
        Vector3 b;
        float gravity;
    } cases[] = {{"level, gravity 0", {4, 0, 0}, 0.0f},
                 {"level, gravity -9.8", {4, 0, 0}, -9.8f},
                 {"slope, gravity -9.8", {4, 4, 0}, -9.8f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.track);
        qv::Ref<Game::TrackNode> a = Node("A", {0, 0, 0});
        qv::Ref<Game::TrackNode> b = Node("B", c.b);
        Link(a, b);
        // The middle of the edge leaves room on both sides: on the slope the 20 frames cover only
        // about 0.04 of the 2.8 to either end, so no stop at a dead end disturbs the velocity.
        const Vector3 start = c.b * 0.5f;
        qv::Ref<Game::TrackSliderToken> t = Token("T", a, b, start);
        t->gravity = c.gravity;
        t->drag = 0.5f;
        const Vector3 d = c.b.get_normalized();
        // For gravity -9.8 this is -9.8 / 60 = -0.1633, times 1 - 0.5 / 60 = 0.9917, which gives
        // -0.1620 along y. Projected on the 45 degree slope it becomes (-0.081, -0.081, 0), down
        // the track.
        const Vector3 raw = Vector3{0, c.gravity * kTokenFrame, 0} * (1.0f - 0.5f * kTokenFrame);
        const Vector3 expected = d * Vector3::Dot(raw, d);
        // The expected velocity stays the same for all 20 frames, so a token that added each
        // frame's share to the last would already fail on the second one.
        for (int frame = 0; frame < 20; ++frame)
        {
            const Vector3 before = At(t);
            Frames({t}, 1);
            EXPECT_LT(Vector3::Distance(t->velocity, expected), 1e-6f) << "frame " << frame;
            EXPECT_LT(Vector3::Distance(At(t), before + expected * kTokenFrame), 1e-5f) << "frame " << frame;
        }
        // On a level edge, or with no gravity, the projection is exactly zero, so the position is
        // compared exactly and even a tiny drift over the 20 frames fails.
        if (c.gravity == 0.0f || c.b.y == 0.0f)
        {
            EXPECT_EQ(At(t), start);
        }
    }
}

TEST_F(TrackTokenTest, AtADeadEndItStopsARadiusShortOfTheNode)
{
    // Each node has just the one neighbour, so both ends are dead ends. With a radius of 0.4 on an
    // edge from 0 to 4, the token may stand between 0.4 and 4 - 0.4 = 3.6, while both fingers pull
    // 2 units beyond the edge.
    const struct
    {
        const char* end;
        Vector3 finger;
        Vector3 stops;
    } cases[] = {{"dragged onto A", {-2, 0, 0}, {0.4f, 0, 0}}, {"dragged past B", {6, 0, 0}, {3.6f, 0, 0}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.end);
        qv::Ref<Game::TrackNode> a = Node("A", {0, 0, 0});
        qv::Ref<Game::TrackNode> b = Node("B", {4, 0, 0});
        Link(a, b);
        qv::Ref<Game::TrackSliderToken> t = Token("T", a, b, {2, 0, 0});
        Grab(t, c.finger);
        Frames({t}, 30);
        EXPECT_LT(Vector3::Distance(At(t), c.stops), 1e-5f);
        // The finger is still pulling beyond the end here, so a token that only had its position
        // clamped would keep a velocity and fail.
        EXPECT_EQ(t->velocity, Vector3::get_zero());
    }
}

TEST_F(TrackTokenTest, PiecesKeepTheirContactDistanceCloserByTheMarginWhenInterlockedAndFacing)
{
    // Token 1 is dragged along +x toward a piece at x = 3; its up axis is turned to +x (facing the
    // piece) when asked, the piece's to `otherUp`.
    const float r = 0.4f, m = 0.033f;
    // With r = 0.4 and m = 0.033, plain tokens stop 0.8 apart (x = 2.2) and interlocked ones 0.767
    // (x = 2.233). A plain blocker holds the token at 0.433 and an interlocked one at 0.4.
    // Interlocking needs both an A against a B and up axes pointing at each other; either one
    // alone leaves the full distance. Up axes at right angles let tokens pass.
    const struct
    {
        const char* pair;
        bool blocker;
        bool ownA, ownB, otherA, otherB;
        bool facing;
        Vector3 otherUp;
        float gap; // < 0: passes through to the finger
    } cases[] = {
        {"tokens, no flags", false, false, false, false, false, false, {0, 1, 0}, 2 * r},
        {"tokens, A meets A", false, true, false, true, false, true, {-1, 0, 0}, 2 * r},
        {"tokens, A meets B, facing", false, true, false, false, true, true, {-1, 0, 0}, 2 * r - m},
        {"tokens, B meets A, facing", false, false, true, true, false, true, {-1, 0, 0}, 2 * r - m},
        {"tokens, A meets B, same way up", false, true, false, false, true, true, {1, 0, 0}, 2 * r},
        {"tokens, up axes across", false, false, false, false, false, false, {0, 0, 1}, -1.0f},
        {"blocker, no flags", true, false, false, false, false, false, {0, 1, 0}, r + m},
        {"blocker, A meets blockB, facing", true, true, false, false, true, true, {-1, 0, 0}, r},
        {"blocker, A meets blockA, facing", true, true, false, true, false, true, {-1, 0, 0}, r + m},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pair);
        // A lies at -2 so that the token, starting at 0, is well clear of the dead end behind it.
        qv::Ref<Game::TrackNode> a = Node("A", {-2, 0, 0});
        qv::Ref<Game::TrackNode> j = Node("J", {5, 0, 0});
        qv::Ref<Game::TrackNode> b = Node("B", {8, 0, 0});
        Link(a, j);
        Link(j, b);
        Link(j, Node("Spur", {5, 3, 0})); // J is a junction: nothing stops short of it
        qv::Ref<Game::TrackSliderToken> t = Token("T1", a, j, {0, 0, 0});
        t->interlockA = c.ownA;
        t->interlockB = c.ownB;
        if (c.facing)
            t->get_transform()->set_rotation(Quaternion::FromToRotation(Vector3::get_up(), Vector3{1, 0, 0}));
        qv::Ref<TarvoEngine::GameObject> piece = Make("Piece");
        piece->get_transform()->set_position(Vector3{3, 0, 0});
        piece->get_transform()->set_rotation(Quaternion::FromToRotation(Vector3::get_up(), c.otherUp));
        if (c.blocker)
        {
            qv::Ref<Game::TrackBlocker> blocker = Add<Game::TrackBlocker>(piece);
            blocker->blockA = c.otherA;
            blocker->blockB = c.otherB;
            t->blockers->Add(blocker);
        }
        else
        {
            Add<Game::TouchReceiver>(piece);
            qv::Ref<Game::TrackSliderToken> other = Add<Game::TrackSliderToken>(piece);
            // The other token belongs to the edge from J to B while it stands at x = 3, so contact
            // has to be found from positions and not from a shared edge. It is left out of Frames
            // and gets no update of its own.
            other->InitialFrom = j;
            other->InitialTo = b;
            other->interlockA = c.otherA;
            other->interlockB = c.otherB;
            other->Start();
            t->otherTokens->Add(other);
        }
        Grab(t, {6, 0, 0});
        Frames({t}, 60);
        // A piece that lets the token through must be left behind by more than a full contact
        // distance, x > 3.8; merely overlapping it would not count.
        if (c.gap < 0.0f)
            EXPECT_GT(At(t).x, 3.0f + 2 * r) << "through and on";
        else
            EXPECT_NEAR(3.0f - At(t).x, c.gap, 1e-4f);
        // The spur leaves J upwards, so y = 0 also shows that a token reaching J went on toward
        // the finger and not up the spur.
        EXPECT_EQ(At(t).y, 0.0f) << "on the edge";
    }
}

TEST_F(TrackTokenTest, AtAJunctionALetGoTokenFollowsItsVelocityAHeldOneTheFinger)
{
    // From A down the slope to J; at J a level way on to L and a steep one down to D.
    const struct
    {
        const char* how;
        bool held;
        Vector3 finger;
        const char* takes;
    } cases[] = {{"let go, falling", false, {}, "D"}, {"held, finger toward L", true, {5, 0, 0}, "L"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.how);
        qv::Ref<Game::TrackNode> a = Node("A", {0, 2, 0});
        qv::Ref<Game::TrackNode> j = Node("J", {2, 0, 0});
        Link(a, j);
        Link(j, Node("L", {4, 0, 0}));
        // The token arrives at J moving along (0.71, -0.71). The way to D has a cosine of about
        // 0.95 with that and the level way to L only 0.71, so the velocity favours D.
        Link(j, Node("D", {3, -2, 0}));
        qv::Ref<Game::TrackSliderToken> t = Token("T", a, j, {1.8f, 0.2f, 0});
        // Speed does not build up, so gravity has to be strong for the token to get anywhere: -60
        // / 60 projected on the slope is 0.71 units a second, and the 0.28 to J takes about 24 of
        // the 240 frames.
        t->gravity = -60.0f;
        if (c.held)
            Grab(t, c.finger);
        Frames({t}, 240);
        EXPECT_EQ(NameOf(t->get_nodeA()), "J");
        EXPECT_EQ(NameOf(t->get_nodeB()), c.takes);
    }
}

TEST_F(TrackTokenTest, ANodeWithEveryWayShutKeepsTheEdgeAndAPausedClockMovesNothing)
{
    qv::Ref<Game::TrackNode> a = Node("A", {0, 0, 0});
    qv::Ref<Game::TrackNode> j = Node("J", {2, 0, 0});
    qv::Ref<Game::TrackNode> c = Node("C", {4, 0, 0});
    Link(a, j);
    Link(j, c);
    // Both neighbours of J are shut, including A, where the token came from, so attaching to J
    // finds no way at all, not even back.
    a->Passable = false;
    c->Passable = false;
    qv::Ref<Game::TrackSliderToken> t = Token("T", a, j, {1.5f, 0, 0});
    t->AttachToPoint(j);
    EXPECT_EQ(NameOf(t->get_nodeA()), "A") << "no enabled way: the edge stays";
    EXPECT_EQ(NameOf(t->get_nodeB()), "J");

    t->RollingClip = Clip("roll.wav", 5.0f);
    // Token has already run Start without a clip, so Start runs again now that the rolling clip is
    // set.
    t->Start();
    Grab(t, {0.5f, 0, 0});
    // Three normal frames with the finger held come first, so the clock stops in the middle of a
    // drag and not on an idle token.
    Frames({t}, 3);
    for (float dt : {0.0f, -kTokenFrame})
    {
        SCOPED_TRACE(dt);
        // A velocity that is not zero lets the test tell a state left alone from one that was
        // reset. It also means the silent rolling sound below cannot be explained by a token at
        // rest.
        t->velocity = Vector3{-1, 0, 0};
        const Vector3 before = At(t);
        Frames({t}, 5, dt);
        EXPECT_EQ(At(t), before);
        EXPECT_EQ(t->velocity, (Vector3{-1, 0, 0}));
        EXPECT_TRUE(TarvoEngine::IsFinite(At(t)));
        EXPECT_EQ(t->get_RollingSource()->get_volume(), 0.0f);
    }
}

TEST_F(TrackTokenTest, ReleasingTouchesStopsItAndLettingGoReparentsUnderTheNearerEnd)
{
    qv::Ref<TarvoEngine::GameObject> left = Make("Left");
    qv::Ref<TarvoEngine::GameObject> right = Make("Right");
    qv::Ref<Game::TrackNode> a = Node("A", {0, 0, 0});
    qv::Ref<Game::TrackNode> b = Node("B", {4, 0, 0});
    a->get_transform()->SetParent(left->get_transform());
    b->get_transform()->SetParent(right->get_transform());
    Link(a, b);
    // The middle of the edge is x = 2: a finger at 3.5 is nearer B, one at 0.5 nearer A, and 2.0
    // is equally far from both. The parent expected is that of the nearer node, not the node
    // itself.
    const struct
    {
        float finger;
        const char* parent;
    } cases[] = {{3.5f, "Right"}, {0.5f, "Left"}, {2.0f, "Left"}}; // a tie goes to A
    // One token serves all the cases, so every grab starts from the place and the parent the case
    // before it left behind.
    qv::Ref<Game::TrackSliderToken> t = Token("T", a, b, {1, 0, 0});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.finger);
        qv::Ref<Game::TouchInfo> touch = Grab(t, {c.finger, 0, 0});
        Frames({t}, 2);
        EXPECT_TRUE(t->IsHeld());
        ReceiverOf(t)->RemoveTouch(touch);
        EXPECT_FALSE(t->IsHeld());
        EXPECT_EQ(t->get_transform()->get_parent()->get_gameObject()->get_name()->ToUtf8(), c.parent);
    }
    Grab(t, {3, 0, 0});
    // No frame runs between setting this velocity and releasing, so the zero checked below must
    // come from ReleaseTouches itself.
    t->velocity = Vector3{1, 0, 0};
    t->ReleaseTouches();
    EXPECT_FALSE(t->IsHeld());
    EXPECT_EQ(t->velocity, Vector3::get_zero());
}

TEST_F(TrackTokenTest, TheRecordBringsBackEdgeParentAndRotationAndABadOneIsRefused)
{
    qv::Ref<TarvoEngine::GameObject> shelf = Make("Shelf");
    qv::Ref<Game::TrackNode> a = Node("A", {0, 0, 0});
    qv::Ref<Game::TrackNode> b = Node("B", {4, 0, 0});
    Link(a, b);
    qv::Ref<Game::TrackSliderToken> t = Token("T", a, b, {1, 0, 0});
    t->get_transform()->SetParent(shelf->get_transform());
    const Quaternion turned = Quaternion::Euler(0, 0, 30);
    t->get_transform()->set_rotation(turned);
    qv::Ref<Game::TrackSliderTokenState> saved = qv::As<Game::TrackSliderTokenState>(t->CaptureState());
    ASSERT_FALSE(saved.IsNull());
    EXPECT_EQ(saved->ParentName->ToUtf8(), "Shelf");
    // The captured record is edited to differ from the live token: x = 3 where it stands at 1, and
    // the edge turned round to run from B to A. Finding B as the first node after the load shows
    // that the keys were read.
    saved->Position = Vector3{3, 0, 0};
    saved->FromKey = Text("/B#TrackNode");
    saved->ToKey = Text("/A#TrackNode");

    // Parent and rotation are wiped first, so that finding them again afterwards can only be the
    // work of the load.
    t->get_transform()->SetParent(nullptr);
    t->get_transform()->set_rotation(Quaternion::get_identity());
    t->LoadState(saved, 0);
    EXPECT_EQ(t->get_transform()->get_parent()->get_gameObject()->get_name()->ToUtf8(), "Shelf");
    EXPECT_TRUE(Game::MathUtil::ApproxEqual(t->get_transform()->get_rotation(), turned));
    EXPECT_LT(Vector3::Distance(At(t), Vector3{3, 0, 0}), 1e-5f);
    EXPECT_EQ(NameOf(t->get_nodeA()), "B");

    FailedAsserts asserts;
    // Only the parent's name is spoiled. The load must report it once and leave the token under
    // the parent it already has.
    saved->ParentName = Text("Gone");
    t->LoadState(saved, 0);
    ASSERT_EQ(asserts.size(), 1u) << "a parent that is not in the scene";
    EXPECT_NE(asserts[0].find("T"), std::string::npos);
    EXPECT_EQ(t->get_transform()->get_parent()->get_gameObject()->get_name()->ToUtf8(), "Shelf");

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each record spoils one field and keeps the others valid but different from the live token.
    // Loading x = 2 beside a bad rotation, or the identity rotation beside a bad position, would
    // show as a record applied in part; a refused one must change nothing.
    const struct
    {
        const char* record;
        Quaternion rotation;
        Vector3 position;
        const char* error;
    } bad[] = {
        {"rotation not a number", {nan, 0, 0, 1}, {2, 0, 0}, "rotation"},
        {"zero rotation", {0, 0, 0, 0}, {2, 0, 0}, "rotation"},
        {"position not a number", {0, 0, 0, 1}, {nan, 0, 0}, "position"},
    };
    for (const auto& k : bad)
    {
        SCOPED_TRACE(k.record);
        // The log is emptied for each record, so the counts of one below belong to this load
        // alone.
        LogLines().clear();
        // Without a parent name, the failed lookup from the step above cannot mix with the error
        // under test.
        saved->ParentName = nullptr;
        saved->Rotation = k.rotation;
        saved->Position = k.position;
        t->LoadState(saved, 0);
        EXPECT_LT(Vector3::Distance(At(t), Vector3{3, 0, 0}), 1e-5f);
        EXPECT_TRUE(Game::MathUtil::ApproxEqual(t->get_transform()->get_rotation(), turned));
        EXPECT_EQ(t->get_transform()->get_parent()->get_gameObject()->get_name()->ToUtf8(), "Shelf");
        EXPECT_EQ(LogsOfType(0, "TTrackSliderToken"), 1u) << "one error naming the save key";
        EXPECT_EQ(LogsOfType(0, k.error), 1u);
    }
}

// The edge is 0.3 long and the radius 0.4, so a token that stops a radius short of its ends would
// have nowhere to stand.
TEST_F(TrackTokenTest, AnEdgeNoLongerThanTheRadiusIsAssertedAtStart)
{
    FailedAsserts asserts;
    qv::Ref<Game::TrackNode> a = Node("A", {0, 0, 0});
    qv::Ref<Game::TrackNode> b = Node("B", {0.3f, 0, 0});
    Link(a, b);
    Token("Short", a, b, {0.1f, 0, 0});
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("Short"), std::string::npos);
    // This token starts at the same 0.1 from A, inside the radius, yet adds no assertion on an
    // edge of length 2: what counts is the length of the edge, not the starting place. The count
    // of 1 is still the one from the short edge.
    Token("Long", a, Node("C", {2, 0, 0}), {0.1f, 0, 0});
    EXPECT_EQ(asserts.size(), 1u);
}
} // namespace GameTest::TrackTokenSuite
