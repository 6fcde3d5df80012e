// Track points and the path slider on the user's path: touches through the slider's receiver,
// frames of 1/60 s. The junction choice (best aligned passable edge, the first on a tie, none when
// every way is shut), the reached test's order, the speed bound, the rolling sound and its skipped
// sample after a load, the saved record with unresolved keys and with values that are not numbers;
// the sliding point's relinking with its driver; the point-passing relay of the puzzle item.
#include "Game/Scripts/Nodes/PuzzleItemPathSliderSlidOverPointEvent.h"
#include "Game/Scripts/PuzzleItems/PathSlider.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemPathSlider.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace GameTest::PathSliderSuite
{
using TarvoEngine::Vector3;
// At the default speed of 0.5 the slider covers 0.5 / 60 = 0.0083 units in a frame, or 0.25 in 30
// frames. The frame counts in the tests rest on this.
constexpr float kFrame = 1.0f / 60.0f;

// Lays out linked points, puts a slider on one edge and drags it with a simulated touch. Grab only
// sends the touch to the receiver; the slider moves when Frames runs its Update, and each point it
// reaches is appended by name to `reached`. The fixture holds one receiver, slider and touch at a
// time, so a second call of Slider replaces them and empties the list.
class PathSliderTest : public PuzzleFixture
{
  protected:
    qv::Ref<Game::PathPoint> Point(const char* name, Vector3 at, bool passable = true)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->set_position(at);
        qv::Ref<Game::PathPoint> p = Add<Game::PathPoint>(go);
        p->Passable = passable;
        return p;
    }
    // Lists each point at the other, so the edge can be taken both ways. The order of the Link
    // calls is the order of the neighbours, which decides a tie at a junction.
    static void Link(const qv::Ref<Game::PathPoint>& a, const qv::Ref<Game::PathPoint>& b)
    {
        a->AddNeighbour(b);
        b->AddNeighbour(a);
    }
    // A slider at `at` on the edge from -> to, with a receiver (and a rolling clip when asked).
    qv::Ref<Game::PathSlider> Slider(const qv::Ref<Game::PathPoint>& from, const qv::Ref<Game::PathPoint>& to,
                                     Vector3 at, bool rolling = false)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Token");
        go->get_transform()->set_position(at);
        receiver = Add<Game::TouchReceiver>(go);
        slider = Add<Game::PathSlider>(go);
        // Both ends have to be set before Start, which asserts when one is missing.
        slider->InitialFrom = from;
        slider->InitialTo = to;
        if (rolling)
            slider->RollingClip = Clip("roll.wav", 5.0f);
        slider->Start();
        reached.clear();
        // This assignment replaces whatever handler was there, so anything else that listens to
        // the slider has to be attached after this helper has run.
        slider->ReachedPoint = qv::MakeDelegateFromLambda<Game::PathSlider::ReachedPointHandler>(
            [this](qv::Ref<Game::PathPoint> p) { reached.push_back(p->get_gameObject()->get_name()->ToUtf8()); });
        return slider;
    }
    // A finger lands on the slider and drags to the world point (the slider follows in frames).
    void Grab(Vector3 to)
    {
        // The finger lands exactly on the slider and moves afterwards, so the drag begins on the
        // object and the target comes from the move.
        touch = TouchAt(Here());
        receiver->AddTouch(touch);
        MoveTo(touch, to);
        receiver->UpdateTouch(touch);
    }
    void Frames(int n)
    {
        // Sets the frame time on every call. A test that needs another frame length has to call
        // slider->Update() itself.
        s_DeltaTime = kFrame;
        for (int i = 0; i < n; ++i)
            slider->Update();
    }
    Vector3 Here() { return slider->get_transform()->get_position(); }
    static std::string NameOf(const qv::Ref<Game::PathPoint>& p)
    {
        // A slider may have no point at an end. The live check comes first, so a null reference
        // gives "none" and is not read.
        return qv::IsLive(p.get()) ? p->get_gameObject()->get_name()->ToUtf8() : std::string("none");
    }
    size_t Errors(const std::string& text)
    {
        size_t n = 0;
        for (const std::string& line : LogLines())
            n += line.rfind("0 ", 0) == 0 && line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    qv::Ref<Game::TouchReceiver> receiver;
    qv::Ref<Game::PathSlider> slider;
    qv::Ref<Game::TouchInfo> touch;
    std::vector<std::string> reached;
};

TEST_F(PathSliderTest, AtAJunctionTheBestAlignedPassableEdgeIsTakenTheFirstOnATie)
{
    // A - B, and from B three ways: C up-right, D straight on (shut when asked), E down-right.
    const struct
    {
        const char* drag;
        Vector3 target;
        bool dShut;
        bool eFirst; // E listed before C at B
        const char* takes;
    } cases[] = {
        {"toward C, past B", {2, 1, 0}, true, false, "C"},
        {"straight on, D shut: C and E tie, C listed first", {2, 0, 0}, true, false, "C"},
        {"straight on, D shut: E listed first wins the tie", {2, 0, 0}, true, true, "E"},
        {"straight on, D open", {2, 0, 0}, false, false, "D"},
        {"toward E", {2, -1, 0}, false, false, "E"},
    };
    // The points are made anew for each case. Those of earlier cases may share their names, but no
    // link leads to them.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.drag);
        qv::Ref<Game::PathPoint> a = Point("A", {0, 0, 0});
        qv::Ref<Game::PathPoint> b = Point("B", {1, 0, 0});
        qv::Ref<Game::PathPoint> pc = Point("C", {2, 1, 0});
        qv::Ref<Game::PathPoint> d = Point("D", {2, 0, 0}, !c.dShut);
        qv::Ref<Game::PathPoint> e = Point("E", {2, -1, 0});
        Link(a, b);
        // A is B's first neighbour in every case, and this line picks the second. For the target
        // {2, 0, 0} the ways to C and E both have an alignment of 0.71, so with D shut the one
        // linked here wins.
        Link(b, c.eFirst ? e : pc);
        Link(b, d);
        Link(b, c.eFirst ? pc : e);
        Slider(a, b, {0.9f, 0, 0});
        Grab(c.target);
        // The 0.1 units to B take 12 frames, and the other 18 carry the slider on along the edge
        // it chose.
        Frames(30);
        // Leaving a point within the arrive distance reaches it again; no other point is reached.
        ASSERT_FALSE(reached.empty());
        EXPECT_EQ(std::count(reached.begin(), reached.end(), "B"), std::ptrdiff_t(reached.size()));
        EXPECT_EQ(NameOf(slider->get_From()), "B");
        EXPECT_EQ(NameOf(slider->get_To()), c.takes);
        Frames(30);
        EXPECT_GT(Vector3::Distance(Here(), b->get_transform()->get_position()), 0.1f) << "on along the new edge";
    }
}

TEST_F(PathSliderTest, APointWithEveryWayShutLeavesNoEdgeAndTheSliderStill)
{
    qv::Ref<Game::PathPoint> a = Point("A", {0, 0, 0});
    qv::Ref<Game::PathPoint> b = Point("B", {1, 0, 0});
    qv::Ref<Game::PathPoint> c = Point("C", {2, 0, 0}, false);
    Link(a, b);
    Link(b, c);
    // A is shut only after linking. The slider may still finish the edge it stands on, but at B
    // the way back is closed too, which leaves no edge to choose.
    a->Passable = false;
    Slider(a, b, {0.95f, 0, 0});
    Grab({3, 0, 0});
    Frames(10);
    EXPECT_EQ(NameOf(slider->get_From()), "B");
    EXPECT_EQ(NameOf(slider->get_To()), "none");
    const Vector3 stopped = Here();
    // Running out of edges also ends the drag, although the touch was never removed from the
    // receiver.
    EXPECT_FALSE(slider->IsDragging());
    Frames(20);
    EXPECT_EQ(Here(), stopped);
    EXPECT_EQ(slider->get_Target(), stopped) << "not dragging: the target follows the slider";
}

TEST_F(PathSliderTest, TheReachedTestChecksTheEndItHeadsForFirstAndFromWhenStill)
{
    // An edge shorter than the arrive distance: the slider stands within reach of both ends.
    const struct
    {
        const char* move;
        Vector3 target;
        // In the second case the move is 0.000005 units, too short to count as heading anywhere,
        // so From is tested first as if the slider stood still.
        const char* first;
    } cases[] = {{"no movement", {0.002f, 0, 0}, "A"},
                 {"a move toward B shorter than the vector epsilon", {0.002005f, 0, 0}, "A"},
                 {"heading for B", {1, 0, 0}, "B"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.move);
        qv::Ref<Game::PathPoint> a = Point("A", {0, 0, 0});
        qv::Ref<Game::PathPoint> b = Point("B", {0.005f, 0, 0});
        Link(a, b);
        Slider(a, b, {0.002f, 0, 0});
        Grab(c.target);
        Frames(1);
        ASSERT_FALSE(reached.empty());
        // Only the first entry is compared, since the other end is within reach as well and may be
        // reported after it.
        EXPECT_EQ(reached[0], c.first);
    }
}

TEST_F(PathSliderTest, EachFrameMovesAtMostSpeedTimesTheFrameAndAZeroLengthEdgeNotAtAll)
{
    qv::Ref<Game::PathPoint> a = Point("A", {0, 0, 0});
    qv::Ref<Game::PathPoint> b = Point("B", {1, 0, 0});
    Link(a, b);
    Slider(a, b, {0, 0, 0});
    Grab({5, 0, 0});
    float longest = 0.0f;
    for (int i = 0; i < 30; ++i)
    {
        const Vector3 before = Here();
        Frames(1);
        longest = std::max(longest, Vector3::Distance(before, Here()));
    }
    // The 30 frames cover at most 0.25 of the edge of length 1, so no end cuts a step short and
    // the longest step is the full speed bound.
    EXPECT_LE(longest, 0.5f * kFrame + 1e-6f);
    EXPECT_NEAR(longest, 0.5f * kFrame, 1e-5f) << "and it does move that far";

    qv::Ref<Game::PathPoint> c = Point("C", {3, 0, 0});
    qv::Ref<Game::PathPoint> same = Point("Same", {3, 0, 0});
    Slider(c, same, {3, 0, 0});
    // The edge has no direction here, and normalizing its zero length could spread NaN into the
    // position. The drag aims off to the side so that there is a pull to follow.
    Grab({4, 1, 0});
    Frames(5);
    EXPECT_TRUE(TarvoEngine::IsFinite(Here()));
    // The parentheses around the vector are needed: the preprocessor would otherwise split the
    // macro's arguments at the commas inside the braces.
    EXPECT_EQ(Here(), (Vector3{3, 0, 0}));
}

TEST_F(PathSliderTest, TheRollingSoundStartsAboveTheThresholdAtSpeedOverFullVolumeSpeed)
{
    // The volume is the measured speed divided by 3, and it is set even when the sound stays off:
    // 0.04 gives 0.013 and is silent, 0.5 gives 0.167 and plays.
    const struct
    {
        float speed;
        float frame;
        bool plays;
        float volume;
    } cases[] = {
        {0.04f, kFrame, false, 0.04f / 3.0f},
        {0.5f, kFrame, true, 0.5f / 3.0f},
        {0.5f, 0.0f, false, 0.0f}, // a frame of time 0 samples no speed
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.speed);
        qv::Ref<Game::PathPoint> a = Point("A", {0, 0, 0});
        qv::Ref<Game::PathPoint> b = Point("B", {1, 0, 0});
        Link(a, b);
        Slider(a, b, {0.1f, 0, 0}, true);
        slider->Speed = c.speed;
        Grab({0.9f, 0, 0});
        Frames(1); // the first sample after start counts 0
        s_DeltaTime = c.frame;
        // Called directly because Frames would overwrite the frame time set above. For the case of
        // time 0 the speed must not be worked out as distance over zero.
        slider->Update();
        qv::Ref<TarvoEngine::AudioSource> source = slider->get_RollingSource();
        ASSERT_TRUE(qv::IsLive(source.get()));
        EXPECT_EQ(source->get_isPlaying(), c.plays);
        EXPECT_NEAR(source->get_volume(), c.volume, 1e-4f);
        // Lifting the finger is not enough by itself; the sound stops in the next Update.
        receiver->RemoveTouch(touch);
        Frames(1);
        EXPECT_FALSE(source->get_isPlaying()) << "let go: silent";
    }
}

TEST_F(PathSliderTest, TheSavedRecordComesBackAndUnresolvedKeysLoadOntoTheInitialEdge)
{
    qv::Ref<Game::PathPoint> a = Point("A", {0, 0, 0});
    qv::Ref<Game::PathPoint> b = Point("B", {1, 0, 0});
    qv::Ref<Game::PathPoint> c = Point("C", {1, 1, 0});
    Link(a, b);
    Link(b, c);
    qv::Ref<TarvoEngine::GameObject> notAPoint = Make("Lamp");
    // Gives the lamp a component that a key can really name, so its case fails on the component's
    // type and not on a missing object.
    Add<Game::TouchReceiver>(notAPoint);
    Slider(a, b, {0.5f, 0, 0}, true);
    qv::Ref<Game::PathSliderState> saved = qv::As<Game::PathSliderState>(slider->CaptureState());
    ASSERT_FALSE(saved.IsNull());
    EXPECT_EQ(saved->FromKey->ToUtf8(), "/A#PathPoint");
    EXPECT_EQ(saved->ToKey->ToUtf8(), "/B#PathPoint");

    // Each end falls back on its own to the matching initial end. With From resolved to B and To
    // of the wrong type, To becomes the initial B, so both ends name the same point.
    const struct
    {
        const char* record;
        const char* from;
        const char* to;
        const char* loadsFrom;
        const char* loadsTo;
    } cases[] = {
        {"both keys resolve", "/B#PathPoint", "/C#PathPoint", "B", "C"},
        {"a point gone", "/Gone#PathPoint", "/C#PathPoint", "A", "C"},
        {"a key of another component", "/B#PathPoint", "/Lamp#TouchReceiver", "B", "B"},
        {"no keys", nullptr, nullptr, "A", "B"},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.record);
        qv::Ref<Game::PathSliderState> record = qv::New<Game::PathSliderState>();
        record->FromKey = k.from != nullptr ? Text(k.from) : nullptr;
        record->ToKey = k.to != nullptr ? Text(k.to) : nullptr;
        // This lies on the edge from B to C. Position and target are applied in all four cases,
        // also where a key did not resolve.
        record->Position = Vector3{1, 0.4f, 0};
        record->Target = Vector3{1, 0.6f, 0};
        slider->LoadState(record, 0);
        EXPECT_EQ(NameOf(slider->get_From()), k.loadsFrom);
        EXPECT_EQ(NameOf(slider->get_To()), k.loadsTo);
        EXPECT_EQ(Here(), (Vector3{1, 0.4f, 0})) << "at the saved position";
        EXPECT_EQ(slider->get_Target(), (Vector3{1, 0.6f, 0}));
    }

    // The jump of a load is no movement: the first dragging update after it stays silent.
    slider->LoadState(saved, 0);
    Grab({0.9f, 0, 0});
    // Two frames are needed: the first after a load samples a speed of 0, the second measures real
    // movement and starts the sound.
    Frames(2);
    ASSERT_TRUE(slider->get_RollingSource()->get_isPlaying());
    // The slider is loaded while it is being dragged and its sound is playing. The touch stays
    // down, but the load puts the target back to the saved one, so the finger has to move again.
    slider->LoadState(saved, 0);
    MoveTo(touch, {0.9f, 0, 0});
    receiver->UpdateTouch(touch);
    Frames(1);
    EXPECT_FALSE(slider->get_RollingSource()->get_isPlaying());
    Frames(1);
    EXPECT_TRUE(slider->get_RollingSource()->get_isPlaying());
}

TEST_F(PathSliderTest, ARecordThatIsNotANumberKeepsTheSliderWithOneErrorNamingTheKey)
{
    qv::Ref<Game::PathPoint> a = Point("A", {0, 0, 0});
    qv::Ref<Game::PathPoint> b = Point("B", {1, 0, 0});
    Link(a, b);
    Slider(a, b, {0.5f, 0, 0});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vector3 bad[] = {{nan, 0, 0}, {0, std::numeric_limits<float>::infinity(), 0}};
    for (bool inTarget : {false, true})
        for (const Vector3& v : bad)
        {
            LogLines().clear();
            qv::Ref<Game::PathSliderState> record = qv::New<Game::PathSliderState>();
            // The keys are valid and run the other way round, from B to A. If any part of a bad
            // record were applied, From would turn to B and the checks below would catch it.
            record->FromKey = Text("/B#PathPoint");
            record->ToKey = Text("/A#PathPoint");
            // One vector is bad at a time and the other is usable, so a bad value in either one is
            // shown to reject the whole record.
            record->Position = inTarget ? Vector3{0.2f, 0, 0} : v;
            record->Target = inTarget ? v : Vector3{0.2f, 0, 0};
            slider->LoadState(record, 0);
            EXPECT_EQ(Here(), (Vector3{0.5f, 0, 0}));
            EXPECT_EQ(NameOf(slider->get_From()), "A");
            EXPECT_EQ(Errors("TokenPathSlider"), 1u) << "one error naming the save key";
        }
}

TEST_F(PathSliderTest, AMissingEndIsAssertedAndTheSliderStaysStill)
{
    FailedAsserts asserts;
    qv::Ref<Game::PathPoint> a = Point("A", {0, 0, 0});
    // The collector above is in place before Start raises its one assert, whose text names the
    // object. The slider stays usable afterwards but does not move when dragged.
    Slider(a, nullptr, {0.5f, 0, 0});
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("Token"), std::string::npos);
    Grab({2, 0, 0});
    Frames(10);
    EXPECT_EQ(Here(), (Vector3{0.5f, 0, 0}));
}

// Adds a point on a movable section to the slider's fixture. A handle's place on its track is the
// driver's value; the point's Update reads it, moves the section between its start and the end
// marker, and swaps the point's links near either end. The base SetUp has to run first, and Slider
// is still free for tests that want a rider.
class SlidingPointTest : public PathSliderTest
{
  protected:
    void SetUp() override
    {
        PathSliderTest::SetUp();
        // A handle on a track of length 1 along +x drives the section "Bridge", whose point P
        // links to S1, S2 at the start and to E1 at the end (the marker 2 up).
        qv::Ref<TarvoEngine::GameObject> handle = Make("Handle");
        Add<Game::TouchReceiver>(handle);
        driver = Add<Game::PuzzleItemSlider>(handle);
        driver->slideAxis = Vector3{1, 0, 0};
        driver->slideLength = 1.0f;
        driver->Start();
        section = Make("Bridge");
        qv::Ref<TarvoEngine::GameObject> marker = Make("BridgeEnd");
        marker->get_transform()->set_position(Vector3{0, 2, 0});
        qv::Ref<TarvoEngine::GameObject> pointObject = Make("P");
        // The point is a child of the section, so moving the section carries the point with it.
        pointObject->get_transform()->SetParent(section->get_transform(), false);
        s1 = Point("S1", {-1, 0, 0});
        s2 = Point("S2", {1, 0, 0});
        e1 = Point("E1", {0, 3, 0});
        point = Add<Game::SlidingPathPoint>(pointObject);
        // The links to S1 and S2 are made before Start. They are the set that belongs to the start
        // position, and the point gets them back when the section returns there.
        Link(point, s1);
        Link(point, s2);
        point->EndNeighbours->Add(e1);
        point->EndMarker = marker->get_transform();
        point->Driver = driver;
        point->Start();
    }
    void DriveTo(float v)
    {
        // Places the handle directly instead of dragging it, then updates the point alone, so one
        // call is one complete reaction to the new value.
        driver->get_transform()->set_localPosition(Vector3{v, 0, 0});
        point->Update();
    }
    // Names are joined in list order, so a comparison also catches links that come back in another
    // order or twice.
    static std::string LinksOf(const qv::Ref<Game::PathPoint>& p)
    {
        std::string s;
        for (int32_t i = 0; i < p->Neighbours->get_Count(); ++i)
            s += (s.empty() ? "" : " ") + NameOf(p->Neighbours->get_Item(i));
        return s;
    }

    qv::Ref<Game::PuzzleItemSlider> driver;
    qv::Ref<TarvoEngine::GameObject> section;
    qv::Ref<Game::SlidingPathPoint> point;
    qv::Ref<Game::PathPoint> s1, s2, e1;
};

TEST_F(SlidingPointTest, TheDriverRelinksThePointBothWaysAtEachEndAndNoneBetween)
{
    qv::Ref<Game::PathPoint> p = point;
    DriveTo(0.0f);
    EXPECT_EQ(LinksOf(p), "S1 S2") << "0 from the start relinks nothing";
    EXPECT_EQ(LinksOf(s1), "P");

    // Near an end the section is put exactly on it: 0.97 would give a height of 1.94 but the test
    // expects 2, and 0.03 gives 0 instead of 0.06. Between the ends the height is twice the value,
    // and the point has no links.
    const struct
    {
        float v;
        const char* links;
        const char* s1Links;
        const char* e1Links;
        Vector3 section;
    } steps[] = {
        {0.03f, "S1 S2", "P", "", {0, 0, 0}}, {0.5f, "", "", "", {0, 1, 0}},        {0.97f, "E1", "", "P", {0, 2, 0}},
        {0.5f, "", "", "", {0, 1, 0}},        {0.02f, "S1 S2", "P", "", {0, 0, 0}},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.v);
        DriveTo(s.v);
        EXPECT_EQ(LinksOf(p), s.links);
        EXPECT_EQ(LinksOf(s1), s.s1Links);
        EXPECT_EQ(LinksOf(e1), s.e1Links);
        EXPECT_LT(Vector3::Distance(section->get_transform()->get_position(), s.section), 1e-5f);
    }
    // Each trip takes the links off and puts them back at both ends, so an add without its
    // matching removal would show up as a longer list.
    for (int trip = 0; trip < 10; ++trip)
        for (float v : {0.5f, 0.98f, 0.5f, 0.01f})
            DriveTo(v);
    EXPECT_EQ(LinksOf(p), "S1 S2") << "ten round trips: every list keeps its authored length";
    EXPECT_EQ(LinksOf(s1), "P");
    EXPECT_EQ(LinksOf(s2), "P");
    EXPECT_EQ(LinksOf(e1), "");
}

TEST_F(SlidingPointTest, TheRiderIsCarriedAndReattachedAndALockedDriverStaysOff)
{
    // The rider starts on the edge from S1 to P, which is cut as soon as the section leaves the
    // start. It has to be moved to the point and given a new edge.
    qv::Ref<Game::PathSlider> rider = Slider(s1, point, {-0.5f, 0, 0});
    point->Rider = rider->get_gameObject();
    DriveTo(0.5f);
    // The rider's own Update never runs in this test, so its new position and ends come from the
    // point's Update alone.
    EXPECT_LT(Vector3::Distance(Here(), point->get_transform()->get_position()), 1e-5f);
    EXPECT_EQ(NameOf(rider->get_From()), "P");
    EXPECT_EQ(NameOf(rider->get_To()), "none") << "between the ends the point has no way on";
    DriveTo(0.99f);
    // At the end position E1 is the point's one neighbour, so the rider gets its way on without
    // being dragged.
    EXPECT_EQ(NameOf(rider->get_To()), "E1");

    EXPECT_TRUE(driver->get_enabled());
    point->LockDriver = true;
    point->Update();
    // The driver follows LockDriver at the point's next Update, not when the field is set.
    EXPECT_FALSE(driver->get_enabled());
    point->LockDriver = false;
    point->Update();
    EXPECT_TRUE(driver->get_enabled());
}

TEST_F(PathSliderTest, ASlidingPointWithoutDriverAssertsOnceAndKeepsItsLinks)
{
    FailedAsserts asserts;
    qv::Ref<Game::PathPoint> a = Point("A", {0, 0, 0});
    qv::Ref<Game::SlidingPathPoint> loose = Add<Game::SlidingPathPoint>(Make("Loose"));
    Link(loose, a);
    loose->Start();
    // Start and three updates may raise one assert between them. A check repeated in every frame
    // would flood the log.
    for (int i = 0; i < 3; ++i)
        loose->Update();
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("Loose"), std::string::npos);
    EXPECT_EQ(loose->Neighbours->get_Count(), 1);
}

TEST_F(PathSliderTest, LinksAreASetAndDesignedConnectionsAreAssertedWhenOneSided)
{
    qv::Ref<Game::PathPoint> a = Point("A", {0, 0, 0});
    qv::Ref<Game::PathPoint> b = Point("B", {1, 0, 0});
    a->AddNeighbour(b);
    a->AddNeighbour(b);
    EXPECT_EQ(a->Neighbours->get_Count(), 1);
    // Writes to the list directly and so gets past the duplicate check of AddNeighbour. The list
    // now holds B twice, which RemoveNeighbour has to clear in one call.
    a->Neighbours->Add(b);
    a->RemoveNeighbour(b);
    EXPECT_EQ(a->Neighbours->get_Count(), 0) << "every occurrence goes";

    FailedAsserts asserts;
    a->Connections->Add(b);
    // A one-sided connection still counts as connected; the assert reports it without changing the
    // answer.
    EXPECT_TRUE(a->IsConnectedTo(b));
    EXPECT_EQ(asserts.size(), 1u) << "B does not list A";
    b->Connections->Add(a);
    EXPECT_TRUE(b->IsConnectedTo(a));
    // A point that does not list itself is not connected to itself, and asking raises no further
    // assert.
    EXPECT_FALSE(b->IsConnectedTo(b));
    EXPECT_EQ(asserts.size(), 1u);
}

TEST_F(PathSliderTest, TheRelayRaisesTheReachedPointsObjectWithItselfAsSender)
{
    qv::Ref<Game::PathPoint> a = Point("A", {0, 0, 0});
    qv::Ref<Game::PathPoint> b = Point("B", {1, 0, 0});
    Link(a, b);
    Slider(a, b, {0.9f, 0, 0});
    qv::Ref<TarvoEngine::GameObject> go = slider->get_gameObject();
    qv::Ref<Game::PuzzleItemPathSlider> item = Add<Game::PuzzleItemPathSlider>(go);
    item->pathSlider = slider;
    qv::Ref<Game::PuzzleItemPathSliderSlidOverPointEvent> relay = Add<Game::PuzzleItemPathSliderSlidOverPointEvent>(go);
    // Started after Slider has set its own handler. `reached` goes on filling below, so the item
    // listens beside that handler and does not replace it.
    item->Start();
    relay->Start();
    // Without a subscriber nothing is raised.
    Grab({2, 0, 0});
    Frames(30);
    ASSERT_FALSE(reached.empty());

    std::vector<std::pair<System::Object*, std::string>> heard;
    relay->add_SlidOverPoint(qv::MakeDelegateFromLambda<Game::PuzzleItemPathSliderSlidOverPointEvent::Handler>(
        [&heard](qv::Ref<System::Object> sender, qv::Ref<Game::SlidOverPointEventArgs> e) {
            heard.push_back({sender.get(), e->get_Point()->get_name()->ToUtf8()});
        }));
    // `reached` already holds entries from the first drag, when nobody was subscribed, so only the
    // growth from here on is compared with `heard`.
    const size_t before = reached.size();
    Grab({-1, 0, 0});
    // 150 frames cover 1.25 units, enough for the whole edge of length 1 back to A, which is why A
    // is the last point heard.
    Frames(150);
    ASSERT_EQ(heard.size(), reached.size() - before) << "one relay per point reached";
    for (const auto& [sender, name] : heard)
    {
        EXPECT_EQ(sender, relay.get());
        EXPECT_TRUE(name == "A" || name == "B") << name;
    }
    EXPECT_EQ(heard.back().second, "A");

    FailedAsserts asserts;
    // The object has neither a puzzle item nor a slider to listen to, so Start asserts and names
    // the object.
    Add<Game::PuzzleItemPathSliderSlidOverPointEvent>(Make("Stray"))->Start();
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("Stray"), std::string::npos);
}
} // namespace GameTest::PathSliderSuite
