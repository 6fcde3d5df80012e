// Path points on turning dials. The turntable: a dial of 5 segments at the origin with two arms
// (markers at (2, 0, 0) and (-2, 0, 0)) and track tokens of radius 0.4 whose up axis lies along an
// arm; the junction set: two dials under the item, each carrying points with designed connections
// to the points beside them. Dials turn through their receivers and fixed steps; touches on the
// item go through its receiver.
#include "Game/Core/GameController.h"
#include "Game/Core/GameNames.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemPathJunctions.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <string>

namespace GameTest
{
namespace PathJunctionsTests
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

// The two fixtures below share these helpers. Neighbours holds the live links that a slider can
// follow, while Connections holds the designed ones that the junction set may turn into links.
class JunctionWorld : public RotateFixture
{
  protected:
    qv::Ref<Game::PathPoint> Point(const char* name, Vector3 at, const qv::Ref<TarvoEngine::GameObject>& parent)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        // The parent is set before the position. The coordinates are in world space, so a point
        // lands where the test says whatever its parent's place, and then turns with the dial it
        // hangs on.
        if (!parent.IsNull())
            go->get_transform()->SetParent(parent->get_transform());
        go->get_transform()->set_position(at);
        return Add<Game::PathPoint>(go);
    }
    // Looks in one direction only, from a to b, and compares by identity. A two-way link needs two
    // calls with the points swapped.
    static bool Linked(const qv::Ref<Game::PathPoint>& a, const qv::Ref<Game::PathPoint>& b)
    {
        for (int32_t i = 0; i < a->Neighbours->get_Count(); ++i)
            if (a->Neighbours->get_Item(i).get() == b.get())
                return true;
        return false;
    }
    static void Connect(const qv::Ref<Game::PathPoint>& a, const qv::Ref<Game::PathPoint>& b)
    {
        a->Connections->Add(b);
        b->Connections->Add(a);
    }
    // A token on its own two-node track around `at`, up along `up` (a box collider and a receiver).
    qv::Ref<Game::TrackSliderToken> Token(const char* name, Vector3 at, float turnAboutZ)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->set_position(at);
        go->get_transform()->set_rotation(Quaternion::Euler(0, 0, turnAboutZ));
        go->AddComponent<TarvoEngine::BoxCollider>()->set_size(Vector3{0.3f, 0.3f, 0.3f});
        Add<Game::TouchReceiver>(go);
        qv::Ref<Game::TrackSliderToken> token = Add<Game::TrackSliderToken>(go);
        const std::string n = name;
        // The track runs 1 unit down and 1 unit up from the token in world space, whatever
        // turnAboutZ is. Both ends are set before Start.
        token->InitialFrom = Point((n + " a").c_str(), at - Vector3{0, 1, 0}, nullptr);
        token->InitialTo = Point((n + " b").c_str(), at + Vector3{0, 1, 0}, nullptr);
        token->Start();
        return token;
    }
    static qv::Ref<Game::TouchReceiver> ReceiverOf(const qv::Ref<TarvoEngine::Component>& c)
    {
        return c->get_gameObject()->GetComponent<Game::TouchReceiver>();
    }
};

// The dial is started in SetUp but the table is not, because tests still add tokens and link
// points to it before they call Begin(table).
class TurntableTest : public JunctionWorld
{
  protected:
    void SetUp() override
    {
        JunctionWorld::SetUp();
        dial = Item<Game::PuzzleItemRotateSegments>("Dial");
        dial->segmentCount = 5;
        for (float x : {2.0f, -2.0f})
        {
            qv::Ref<TarvoEngine::GameObject> marker = Make(x > 0 ? "Arm east" : "Arm west");
            // The markers are children of the dial, so the arms they mark turn with it.
            marker->get_transform()->SetParent(dial->get_transform());
            marker->get_transform()->set_position(Vector3{x, 0, 0});
            Add<Game::PathTurntableArmMarker>(marker);
        }
        Begin(dial);
        // Far from the arms unless a test moves them: east of the east arm, up the y axis.
        east = Token("East", {0, 5, 0}, 0);
        west = Token("West", {0, -5, 0}, 0);
        table = Item<Game::PuzzleItemPathTurntable>("Turntable", Vector3{0, 0, 3});
        table->pathSlider = east;
        table->extraSliders->Add(west);
        table->junction = dial;
    }
    void Place(const qv::Ref<Game::TrackSliderToken>& token, Vector3 at, float turnAboutZ)
    {
        // The transform is written directly and the token's track stays where Token laid it. Tests
        // therefore update only the table, which judges the tokens by where they are.
        token->get_transform()->set_position(at);
        token->get_transform()->set_rotation(Quaternion::Euler(0, 0, turnAboutZ));
    }
    qv::Ref<Game::PuzzleItemRotateSegments> dial;
    qv::Ref<Game::TrackSliderToken> east, west;
    qv::Ref<Game::PuzzleItemPathTurntable> table;
};

TEST_F(TurntableTest, ATokenOnAnArmMarkerBlocksTheTurntableAndMovingItAwayFreesItThatFrame)
{
    Begin(table);
    // A token blocks within 0.95 of its radius: 0.4 gives 0.38, so 0.37 from the marker blocks and
    // 0.39 does not. In the sixth row the east token is nearest at 0.3, beyond its own limit of
    // 0.095, and the arm is free although the west token, at 0.31, is within its 0.38.
    const struct
    {
        const char* name;
        Vector3 eastAt, westAt;
        float eastRadius;
        bool free;
    } rows[] = {{"both far", {0, 5, 0}, {0, -5, 0}, 0.4f, true},
                {"on the marker", {2, 0, 0}, {0, -5, 0}, 0.4f, false},
                {"within 95 % of the radius", {2.37f, 0, 0}, {0, -5, 0}, 0.4f, false},
                {"just outside", {2.39f, 0, 0}, {0, -5, 0}, 0.4f, true},
                {"the extra token on the other marker", {0, 5, 0}, {-2.2f, 0, 0}, 0.4f, false},
                // The nearest token decides, by its own radius, even where a farther one would block.
                {"nearest small and clear, farther large", {2.3f, 0, 0}, {2, 0.31f, 0}, 0.1f, true},
                {"a small token on the marker", {2.05f, 0, 0}, {0, -5, 0}, 0.1f, false}};
    for (const auto& row : rows)
    {
        // Both radii are written for every row, so the small token of one row does not carry over
        // to the next.
        east->radius = row.eastRadius;
        west->radius = 0.4f;
        Place(east, row.eastAt, 0);
        Place(west, row.westAt, 0);
        // A single Update has to be enough in either direction, since rows switch between free and
        // blocked.
        table->Update();
        EXPECT_EQ(table->IsFree(), row.free) << row.name;
        EXPECT_EQ(dial->acceptsTouches, row.free) << row.name;
    }
}

TEST_F(TurntableTest, EveryArmHoldingATokenAlongItSolvesAndStopsEveryToken)
{
    qv::Ref<Game::TrackSliderToken> third = Token("Third", {0, 9, 0}, 0);
    table->extraSliders->Add(third);
    Begin(table);
    // At 1.61 the token is 0.39 from the marker, just enough to leave the dial free, but its rim
    // reaches 1.61 + 0.4 = 2.01, past the marker at 2. At 1.5 it ends at 1.9 and fills the arm.
    // The solving row stands last because the table is not reset between rows.
    const struct
    {
        const char* name;
        Vector3 eastAt, westAt;
        bool holdThird, solves;
    } rows[] = {{"past the east marker (yet free)", {1.61f, 0, 0}, {-1.5f, 0, 0}, false, false},
                {"west arm empty", {1.5f, 0, 0}, {0, -5, 0}, false, false},
                {"a token held elsewhere", {1.5f, 0, 0}, {-1.5f, 0, 0}, true, false},
                {"both arms filled", {1.5f, 0, 0}, {-1.5f, 0, 0}, false, true}};
    for (const auto& row : rows)
    {
        // A turn of -90 degrees about z points the token's up axis along +x, and 90 along -x, so
        // each token lies along its arm and points outward.
        Place(east, row.eastAt, -90);
        Place(west, row.westAt, 90);
        // The finger of the row before is lifted first; otherwise the third token would still be
        // held in the solving row.
        ReceiverOf(third)->ReleaseAllTouches();
        if (row.holdThird)
            ReceiverOf(third)->AddTouch(TouchAt({0, 9, 0}));
        // Every token is given a speed before each update, so the zeros checked after the loop can
        // only come from the solve.
        for (const auto& t : {east, west, third})
            t->velocity = Vector3{0, 1, 0};
        table->Update();
        EXPECT_TRUE(table->IsFree()) << row.name;
        EXPECT_EQ(table->get_IsSolved(), row.solves) << row.name;
    }
    for (const auto& t : {east, west, third})
        EXPECT_EQ(t->velocity.get_sqrMagnitude(), 0.0f) << "stopped on the solve";
    table->Update();
    // The ray goes through the east token, a place where an unsolved table would take the touch.
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    EXPECT_FALSE(table->CanTouch(camera->ScreenPointToRay(camera->WorldToScreenPoint({1.5f, 0, 0})), 4))
        << "solved: no more touches";
}

TEST_F(TurntableTest, TokensHeldByAFingerPreventTheSolveAndAreReleasedOnlyBySolving)
{
    Begin(table);
    // Both tokens stand exactly as in the solving row of the test before, so the finger is all
    // that stands in the way.
    Place(east, {1.5f, 0, 0}, -90);
    Place(west, {-1.5f, 0, 0}, 90);
    ReceiverOf(east)->AddTouch(TouchAt({1.5f, 0, 0}));
    table->Update();
    EXPECT_FALSE(table->get_IsSolved());
    // The count is still 1 after the update: a table that is not solved leaves the finger on the
    // token.
    EXPECT_EQ(ReceiverOf(east)->get_TouchCount(), 1);
    ReceiverOf(east)->ReleaseAllTouches();
    ReceiverOf(west)->AddTouch(TouchAt({-1.5f, 0, 0}));
    table->Update();
    EXPECT_FALSE(table->get_IsSolved()) << "the extra token's finger too";
}

TEST_F(TurntableTest, PointsWithinTheLinkRadiusLinkBothWaysOnCentringAndEveryFrameOnceTouched)
{
    // On the dial's east arm, a point that meets the outer point beside it, and one far from all.
    qv::Ref<Game::PathPoint> onDial = Point("On dial", {1, 0, 0}, dial->get_gameObject());
    qv::Ref<Game::PathPoint> outer = Point("Outer", {1.05f, 0, 0}, nullptr);
    qv::Ref<Game::PathPoint> lone = Point("Lone", {1, 1, 0}, nullptr);
    // This point is only 0.02 from the one on the dial, nearer than the outer one at 0.05. Being
    // absent from linkPoints is what keeps the table from touching its links, in either direction.
    qv::Ref<Game::PathPoint> foreign = Point("Not listed", {1, 0.02f, 0}, nullptr);
    for (const auto& point : {onDial, outer, lone})
        table->linkPoints->Add(point);
    onDial->AddNeighbour(lone);    // a stale link among the listed points
    onDial->AddNeighbour(foreign); // a link to a point the table does not manage
    Begin(table);
    table->Update();
    EXPECT_TRUE(Linked(onDial, outer));
    EXPECT_TRUE(Linked(outer, onDial));
    EXPECT_FALSE(Linked(onDial, lone)) << "a listed point out of reach loses its link";
    EXPECT_TRUE(Linked(onDial, foreign)) << "an unlisted point keeps its link";
    // A point is at distance 0 from itself, so it has to be left out of its own search.
    EXPECT_FALSE(Linked(onDial, onDial));

    // Untouched and centred: no relinking.
    onDial->AddNeighbour(lone);
    // The stale link serves as a probe here and below: if it survives the update, no relinking
    // took place.
    table->Update();
    EXPECT_TRUE(Linked(onDial, lone));
    // Half a segment away and back by a finger: relinked at every frame after the first touch.
    qv::Ref<Game::TouchInfo> touch = Grab(dial, {0.4f, 0, 0});
    Step(dial);
    int relinked = 0, frames = 0;
    // The probe is put back on every frame before the table runs, so each relinking is counted by
    // itself. The first half drags the finger to 45 degrees about the centre, with segments of 72
    // degrees, and the second half brings it back.
    for (int i = 0; i < 40; ++i, ++frames)
    {
        Drag(dial, touch, i < 20 ? Vector3{0.3f, 0.3f, 0} : Vector3{0.4f, 0, 0});
        Step(dial);
        onDial->AddNeighbour(lone);
        table->Update();
        relinked += Linked(onDial, lone) ? 0 : 1;
    }
    Lift(dial, touch);
    // The dial is given 100 steps to come to rest. The frame after that counts too, so all 41 must
    // relink: once touched, the table goes on relinking even with the dial at rest.
    Step(dial, 100);
    onDial->AddNeighbour(lone);
    table->Update();
    relinked += Linked(onDial, lone) ? 0 : 1;
    ++frames;
    EXPECT_EQ(relinked, frames);
}

TEST_F(TurntableTest, TouchesGoToTheTokenUnderTheFingerElseToTheCamera)
{
    qv::Ref<TarvoEngine::GameObject> cameraObject = TarvoEngine::Camera::get_main()->get_gameObject();
    qv::Ref<Game::TouchReceiver> cameraReceiver = Add<Game::TouchReceiver>(cameraObject);
    // The controller's mainCamera points at the object that carries the camera's receiver, and
    // both are in place before the table starts.
    Add<Game::GameController>(Make("Game Controller"))->mainCamera = cameraObject->get_transform();
    Begin(table);
    const struct
    {
        const char* where;
        Vector3 at;
        int east, west, camera;
    } rows[] = {{"on the base's token", {0, 5, 0}, 1, 0, 0},
                {"on the extra token", {0, -5, 0}, 0, 1, 0},
                {"on neither", {3, 3, 0}, 0, 0, 1}};
    for (const auto& row : rows)
    {
        // Receivers keep their touches, so they are emptied before each row and the counts below
        // belong to that row's finger alone.
        for (const auto& r : {ReceiverOf(east), ReceiverOf(west), cameraReceiver})
            r->ReleaseAllTouches();
        // The touch is given to the table's own receiver, and the table has to pass it on to
        // whatever lies under the finger.
        ReceiverOf(table)->AddTouch(TouchAt(row.at));
        EXPECT_EQ(ReceiverOf(east)->get_TouchCount(), row.east) << row.where;
        EXPECT_EQ(ReceiverOf(west)->get_TouchCount(), row.west) << row.where;
        EXPECT_EQ(cameraReceiver->get_TouchCount(), row.camera) << row.where;
        qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
        // CanTouch must agree with the routing: true where one of the tokens takes the finger,
        // false where the touch goes to the camera.
        EXPECT_EQ(table->CanTouch(camera->ScreenPointToRay(camera->WorldToScreenPoint(row.at)), 4), row.camera == 0)
            << row.where;
    }
    table->SetState(1);
    EXPECT_EQ(dial->get_State(), 1) << "the dial follows the item's state";
}

TEST_F(TurntableTest, WithoutATrackTokenOrADialItIsAssertedAndSwitchedOff)
{
    const struct
    {
        const char* name;
        bool plainSlider, noDial;
        const char* text;
    } rows[] = {{"Plain slider", true, false, Game::Names::kPathTurntableNoToken},
                {"No dial", false, true, Game::Names::kPathTurntableNoJunction}};
    for (const auto& row : rows)
    {
        qv::Ref<Game::PuzzleItemPathTurntable> bare = Item<Game::PuzzleItemPathTurntable>(row.name, {0, 0, 5});
        bare->pathSlider = east;
        bare->junction = row.noDial ? nullptr : dial;
        if (row.plainSlider)
        {
            // The plain slider is a working one on the same track as the east token. Only its type
            // is wrong, so the assertion cannot come from a missing segment.
            qv::Ref<Game::PathSlider> plain = Add<Game::PathSlider>(Make("Plain"));
            plain->InitialFrom = east->InitialFrom;
            plain->InitialTo = east->InitialTo;
            plain->Start();
            bare->pathSlider = plain;
        }
        FailedAsserts asserted;
        bare->Start();
        ASSERT_EQ(asserted.size(), 1u) << row.name;
        EXPECT_NE(asserted[0].find(row.text), std::string::npos) << row.name;
        EXPECT_NE(asserted[0].find(row.name), std::string::npos) << row.name;
        EXPECT_FALSE(bare->get_enabled()) << row.name;
        // Called directly, although the table is switched off. In the second row there is no dial,
        // so Update must return before it uses one.
        bare->Update();
    }
}

class JunctionSetTest : public JunctionWorld
{
  protected:
    // Two dials along x under the item; each carries a point at its east and west rims; outer
    // points meet the rims, with designed connections: Left - J1 west, J1 east - J2 west,
    // J2 east - Right. "Near" sits on J1's east rim too, without a designed connection.
    void SetUp() override
    {
        JunctionWorld::SetUp();
        qv::Ref<TarvoEngine::GameObject> root = Make("Junction set");
        root->AddComponent<TarvoEngine::BoxCollider>();
        Add<Game::TouchReceiver>(root);
        // The dials stand at x = 0 and x = 4 with a point 1 unit to each side. The two inner
        // points are moved further down, so that both reach the middle point. Points are children
        // of their dial and turn with it.
        for (int j = 0; j < 2; ++j)
        {
            qv::Ref<TarvoEngine::GameObject> go = Make(j == 0 ? "J1" : "J2");
            go->get_transform()->SetParent(root->get_transform());
            go->get_transform()->set_position(Vector3{float(4 * j), 0, 0});
            go->AddComponent<TarvoEngine::BoxCollider>();
            Add<Game::TouchReceiver>(go);
            dials[j] = Add<Game::PuzzleItemRotateSegments>(go);
            dials[j]->segmentCount = 4;
            rimWest[j] = Point((std::string(j == 0 ? "J1" : "J2") + " west").c_str(), {float(4 * j) - 1, 0, 0}, go);
            rimEast[j] = Point((std::string(j == 0 ? "J1" : "J2") + " east").c_str(), {float(4 * j) + 1, 0, 0}, go);
        }
        left = Point("Left", {-1.05f, 0, 0}, root);
        middle = Point("Middle", {2, 0, 0}, root);
        right = Point("Right", {5.05f, 0, 0}, root);
        near = Point("Near", {1.02f, 0, 0}, root);
        // The inner points now lie 0.05 to either side of Middle at x = 2. Near ends up about 0.03
        // from J1's east point, closer than Middle, so distance alone would favour it.
        rimWest[1]->get_transform()->set_position(Vector3{2.05f, 0, 0});
        rimEast[0]->get_transform()->set_position(Vector3{1.95f, 0, 0});
        near->get_transform()->set_position(Vector3{1.97f, 0.02f, 0});
        // Connections only state what may be linked. The links themselves appear when the item
        // first updates.
        Connect(left, rimWest[0]);
        Connect(rimEast[0], middle);
        Connect(middle, rimWest[1]);
        Connect(rimEast[1], right);
        // The token on its own track beside the dials, on Left - J1 west unless a test moves it.
        qv::Ref<TarvoEngine::GameObject> tokenObject = Make("Token");
        tokenObject->get_transform()->SetParent(root->get_transform());
        Add<Game::TouchReceiver>(tokenObject);
        slider = Add<Game::PathSlider>(tokenObject);
        slider->InitialFrom = left;
        slider->InitialTo = rimWest[0];
        slider->Start();
        item = Add<Game::PuzzleItemPathJunctions>(root);
        item->pathSlider = slider;
        // The dials are started before the item. Everything is running when a test begins, but no
        // item frame has passed, so the first Update is the test's own.
        for (const auto& d : dials)
            Begin(d);
        item->Start();
        item->SetState(2);
    }
    // A stray link between the two rims of J2 (designed apart): gone once the links are rebuilt.
    void Stray() { rimWest[1]->AddNeighbour(rimEast[1]); }
    // This has a meaning only after Stray has been called: without the stray link it reads true
    // although nothing was rebuilt.
    bool Rebuilt() { return !Linked(rimWest[1], rimEast[1]); }

    qv::Ref<Game::PuzzleItemRotateSegments> dials[2];
    qv::Ref<Game::PathPoint> rimWest[2], rimEast[2], left, middle, right, near;
    qv::Ref<Game::PathSlider> slider;
    qv::Ref<Game::PuzzleItemPathJunctions> item;
};

TEST_F(JunctionSetTest, LinksAreRebuiltOnceWhenTheLastDialRestsAndOnceWhenOneStartsOnlyAlongDesignedConnections)
{
    // No point was handed to the item; it gathers those below its own object. There are 8: two on
    // each dial, then Left, Middle, Right and Near.
    EXPECT_EQ(item->get_LinkPoints()->get_Count(), 8);
    // The first frame: every dial rests, readiness flips from false: rebuilt.
    item->Update();
    EXPECT_TRUE(Linked(left, rimWest[0]) && Linked(rimWest[0], left));
    EXPECT_TRUE(Linked(rimEast[0], middle) && Linked(middle, rimEast[0]));
    EXPECT_TRUE(Linked(middle, rimWest[1]) && Linked(rimWest[1], middle));
    EXPECT_FALSE(Linked(rimEast[0], near)) << "within reach, but no designed connection";
    EXPECT_FALSE(Linked(left, middle)) << "connected by design? no, and out of reach";
    Stray();
    item->Update();
    EXPECT_FALSE(Rebuilt()) << "no flip, no rebuild";

    // J2 turns under a finger: its points are not passable, the links are rebuilt once without them.
    qv::Ref<Game::TouchInfo> touch = Grab(dials[1], {4.4f, 0, 0});
    // The dial steps before the item updates, so the item sees it turning within the same frame.
    Step(dials[1]);
    item->Update();
    EXPECT_FALSE(rimWest[1]->Passable);
    EXPECT_FALSE(rimEast[1]->Passable);
    EXPECT_TRUE(rimWest[0]->Passable) << "the resting dial's points stay passable";
    EXPECT_TRUE(Rebuilt());
    // The point beside keeps its link toward it (a slider never takes a point that is not passable).
    EXPECT_FALSE(Linked(rimWest[1], middle)) << "the turning dial's point takes no links";
    EXPECT_FALSE(Linked(rimEast[1], right));
    int rebuilds = 0;
    for (int i = 0; i < 10; ++i)
    {
        Drag(dials[1], touch, {4.3f, 0.3f, 0});
        Step(dials[1]);
        // The stray link is renewed on each frame, so a rebuild on any one of them would show at
        // once.
        Stray();
        item->Update();
        rebuilds += Rebuilt() ? 1 : 0;
    }
    EXPECT_EQ(rebuilds, 0) << "not while it keeps turning";
    Lift(dials[1], touch);
    int frames = 0;
    // The limit of 500 ends the loop if the dial does not come to rest, and the checks below then
    // fail instead of the test hanging. The item runs after the dial in each pass, so it sees the
    // rest position in the pass that reaches it.
    for (; frames < 500 && !(dials[1]->IsAtSegmentCentre() && !dials[1]->IsMoving()); ++frames)
    {
        Step(dials[1]);
        Stray();
        item->Update();
        rebuilds += Rebuilt() ? 1 : 0;
    }
    // One more frame at rest belongs to the count: the rebuild must have happened by now and must
    // not happen a second time.
    Stray();
    item->Update();
    rebuilds += Rebuilt() ? 1 : 0;
    EXPECT_EQ(rebuilds, 1) << "once, when it rests centred";
    EXPECT_TRUE(rimWest[1]->Passable);
}

TEST_F(JunctionSetTest, ADialUnderTheTokensSegmentRefusesAndReleasesItsTouches)
{
    // A dial refuses when either end of the slider's segment is one of its points. Left to J1 west
    // blocks J1, Middle to J2 west blocks J2, and Left to Middle has neither end on a dial.
    const struct
    {
        const char* name;
        Game::PathPoint* from;
        Game::PathPoint* to;
        bool j1, j2;
    } rows[] = {{"beside J1", left.get(), rimWest[0].get(), false, true},
                {"between the dials", middle.get(), rimWest[1].get(), true, false},
                {"on neither", left.get(), middle.get(), true, true}};
    for (const auto& row : rows)
    {
        // Only the segment is changed and the token stays where it is, so it is the segment's ends
        // that decide and not the token's position.
        slider->From = row.from;
        slider->To = row.to;
        for (const auto& d : dials)
        {
            ReceiverOf(d)->ReleaseAllTouches();
            // Each dial gets a finger before the update. A count of 0 afterwards then means that
            // the item released it, and 1 that an accepting dial kept it.
            ReceiverOf(d)->AddTouch(TouchAt(d->get_transform()->get_position()));
        }
        item->Update();
        EXPECT_EQ(dials[0]->acceptsTouches, row.j1) << row.name;
        EXPECT_EQ(dials[1]->acceptsTouches, row.j2) << row.name;
        EXPECT_EQ(ReceiverOf(dials[0])->get_TouchCount(), row.j1 ? 1 : 0) << row.name;
        EXPECT_EQ(ReceiverOf(dials[1])->get_TouchCount(), row.j2 ? 1 : 0) << row.name;
    }
}
} // namespace PathJunctionsTests
} // namespace GameTest
