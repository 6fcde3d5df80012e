// The gravity slider on small track networks at frames of 1/60 s: it falls down a slope and stays
// without gravity and drag, dead ends bounce it by its restitution, a released slider takes a steep
// branch at a junction where a finger takes the best aligned one, the speed bound holds after every
// move, and bad input (a missing node, a finger that is not a number) leaves no NaN pose. Linked
// track nodes answer for their links both ways.
#include "Game/Scripts/PuzzleItems/GravitySlider.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <cmath>
#include <limits>
#include <string>

namespace GameTest::GravitySliderSuite
{
using TarvoEngine::Vector3;

// Builds small tracks from nodes, puts a slider on an edge and steps it frame by frame, then reads
// its position, its velocity and the two nodes of its current edge. Slider() sets the fields,
// calls Start by hand and points the shared `receiver` at the newest slider, so touches have to be
// added before another slider is made. Frames() calls Update and nothing else, which keeps every
// step under the test's control. Earlier sliders stay in the scene but no longer move, as nobody
// updates them.
class GravitySliderTest : public PuzzleFixture
{
  protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        // Set after the base's SetUp, so this value is the one in force. At 1/60 s a speed of 3
        // covers 0.05 units a frame, which the distances in the tests are chosen by.
        s_DeltaTime = 1.0f / 60.0f;
    }
    template <class N = Game::TrackNode> qv::Ref<N> Node(const char* name, Vector3 at)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->set_position(at);
        return Add<N>(go);
    }
    // Neighbours are one-way entries, so both ends have to be told or the slider could not travel
    // back.
    static void Link(const qv::Ref<Game::PathPoint>& a, const qv::Ref<Game::PathPoint>& b)
    {
        a->AddNeighbour(b);
        b->AddNeighbour(a);
    }
    // The ends, gravity and restitution are set before Start, while drag, maxSpeed and velocity
    // are set by the tests afterwards. `from` may be null, which the missing node test uses.
    qv::Ref<Game::GravitySlider> Slider(const qv::Ref<Game::PathPoint>& from, const qv::Ref<Game::PathPoint>& to,
                                        Vector3 at, float gravity = 0.0f, float restitution = 0.0f)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Slider");
        go->get_transform()->set_position(at);
        receiver = Add<Game::TouchReceiver>(go);
        qv::Ref<Game::GravitySlider> s = Add<Game::GravitySlider>(go);
        s->InitialFrom = from;
        s->InitialTo = to;
        s->gravity = gravity;
        s->restitution = restitution;
        s->Start();
        return s;
    }
    static void Frames(const qv::Ref<Game::GravitySlider>& s, int n)
    {
        for (int i = 0; i < n; ++i)
            s->Update();
    }
    static Vector3 At(const qv::Ref<Game::GravitySlider>& s) { return s->get_transform()->get_position(); }
    // Gives "none" for a null or destroyed point, so a failed check prints a name instead of
    // crashing.
    static std::string NameOf(const qv::Ref<Game::PathPoint>& p)
    {
        return qv::IsLive(p.get()) ? p->get_gameObject()->get_name()->ToUtf8() : std::string("none");
    }
    static bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

    qv::Ref<Game::TouchReceiver> receiver;
};

// The edge drops one unit for each unit across, so gravity along it is 9.8 x sin 45, about 6.9.
// Comparing each step with the one before shows the acceleration without fixing its exact size.
TEST_F(GravitySliderTest, AtRestOnASlopeItFallsFasterEachFrameAndWithoutGravityOrDragItStays)
{
    qv::Ref<Game::TrackNode> top = Node("Top", Vector3{0, 0, 0});
    qv::Ref<Game::TrackNode> foot = Node("Foot", Vector3{4, -4, 0});
    Link(top, foot);
    const struct
    {
        float gravity, drag;
        bool falls;
    } cases[] = {{-9.8f, 0.0f, true}, {-9.8f, 0.5f, true}, {0.0f, 0.0f, false}, {0.0f, 0.5f, false}};
    for (const auto& c : cases)
    {
        qv::Ref<Game::GravitySlider> s = Slider(top, foot, Vector3{1, -1, 0}, c.gravity);
        s->drag = c.drag;
        // Starting from zero makes the first frame count as well: the slider has to move at once.
        float last = 0.0f;
        for (int i = 0; i < 10; ++i)
        {
            const Vector3 before = At(s);
            Frames(s, 1);
            const Vector3 step = At(s) - before;
            if (!c.falls)
            {
                // Compared exactly, so even a tiny drift along the edge in a resting frame fails.
                EXPECT_EQ(At(s), (Vector3{1, -1, 0})) << c.drag;
                continue;
            }
            EXPECT_GT(step.get_magnitude(), last) << "frame " << i;
            EXPECT_GT(step.x, 0.0f);
            EXPECT_NEAR(step.x, -step.y, 1e-5f) << "on the edge line";
            last = step.get_magnitude();
        }
    }
}

TEST_F(GravitySliderTest, ADeadEndItRunsIntoReversesItByItsRestitution)
{
    qv::Ref<Game::TrackNode> a = Node("A", Vector3{0, 0, 0});
    qv::Ref<Game::TrackNode> b = Node("B", Vector3{2, 0, 0});
    Link(a, b);
    for (float restitution : {0.5f, 0.0f, 1.0f})
    {
        // The end is 0.1 away and a frame covers 0.05, so three frames are enough to reach it and
        // bounce.
        qv::Ref<Game::GravitySlider> s = Slider(a, b, Vector3{1.9f, 0, 0}, 0.0f, restitution);
        s->velocity = Vector3{3, 0, 0};
        Frames(s, 3);
        // After the bounce the reached end has become the node the slider leaves from.
        EXPECT_EQ(NameOf(s->get_nodeA()), "B") << restitution;
        // A speed of 3 comes back as -1.5 at restitution 0.5, as 0 at 0 and as -3 at 1.
        EXPECT_NEAR(s->velocity.x, -3.0f * restitution, 1e-5f);
        Frames(s, 3);
        if (restitution == 0.0f)
        {
            EXPECT_EQ(At(s), b->get_transform()->get_position()) << "stopped at the end";
        }
        else
        {
            EXPECT_LT(At(s).x, 2.0f);
        }
    }
}

// Arriving along +x, the shallow branch is nearly straight on (cosine about 0.98) and the steep
// one nearly square to it (about 0.15), but the steep one drops far more. So the two rules pick
// different branches, and shutting the steep one leaves only the other.
TEST_F(GravitySliderTest, AReleasedSliderTakesTheSteepBranchAndAFingerTheBestAligned)
{
    qv::Ref<Game::TrackNode> in = Node("In", Vector3{-2, 0, 0});
    qv::Ref<Game::TrackNode> j = Node("Junction", Vector3{0, 0, 0});
    qv::Ref<Game::TrackNode> shallow = Node("Shallow", Vector3{2, -0.4f, 0});
    qv::Ref<Game::TrackNode> steep = Node("Steep", Vector3{0.3f, -2, 0});
    Link(in, j);
    Link(j, shallow);
    Link(j, steep);
    const struct
    {
        bool held;
        bool steepShut;
        const char* taken;
    } cases[] = {{false, false, "Steep"}, {true, false, "Shallow"}, {false, true, "Shallow"}};
    for (const auto& c : cases)
    {
        // The nodes are shared by all cases, so each case sets this anew.
        steep->Passable = !c.steepShut;
        // Gravity is left at 0 here: the released slider has to prefer the steep branch by its
        // direction, not because a pull has already bent its velocity.
        qv::Ref<Game::GravitySlider> s = Slider(in, j, Vector3{-0.1f, 0, 0});
        s->velocity = Vector3{2, 0, 0};
        if (c.held)
        {
            // The touch is what makes the slider held, and the target is where the finger wants
            // it; the case needs both.
            receiver->AddTouch(TouchAt(At(s)));
            s->set_Target(Vector3{0.5f, 0, 0});
        }
        // Called directly, so the choice of edge is checked apart from the movement that leads to
        // the junction.
        s->AttachToPoint(j);
        EXPECT_EQ(NameOf(s->get_nodeB()), c.taken) << c.held << c.steepShut;
        EXPECT_EQ(NameOf(s->get_nodeA()), "Junction");
    }
    // Rolling in on its own: past the junction it goes down the steep branch.
    steep->Passable = true;
    // Half a unit at 0.05 a frame takes ten frames, which leaves about twenty for the way down the
    // branch.
    qv::Ref<Game::GravitySlider> s = Slider(in, j, Vector3{-0.5f, 0, 0}, -9.8f);
    s->velocity = Vector3{3, 0, 0};
    Frames(s, 30);
    EXPECT_EQ(NameOf(s->get_nodeB()), "Steep");
    EXPECT_LT(At(s).y, -0.2f);
    // The steep branch goes 0.3 across for 2 down, so x is 0.15 times the depth.
    EXPECT_NEAR(At(s).x, -At(s).y * 0.15f, 1e-3f) << "on the steep edge";
}

// The edge is over 110 units long and the slider starts at its middle. At 5 units a second, five
// frames cover at most about 0.42 units, so no end is reached and the bound is tested without a
// bounce.
TEST_F(GravitySliderTest, TheSpeedNeverExceedsTheBoundAfterAMoveAndBadInputLeavesNoNaN)
{
    qv::Ref<Game::TrackNode> a = Node("A", Vector3{-50, 0, 0});
    qv::Ref<Game::TrackNode> b = Node("B", Vector3{50, -50, 0});
    Link(a, b);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        Vector3 velocity;
        float gravity;
        bool held;
        // Read only when `held` is set; the other cases leave it empty.
        Vector3 target;
    } cases[] = {
        {{500, -500, 0}, 0.0f, false, {}},     {{0, 0, 0}, -100000.0f, false, {}},
        {{0, 0, 0}, 0.0f, true, {40, -40, 0}}, // a finger far ahead
        {{1, -1, 0}, 0.0f, true, {nan, 0, 0}}, // a finger that is not a number
        {{nan, 0, 0}, -9.8f, false, {}},
    };
    for (const auto& c : cases)
    {
        qv::Ref<Game::GravitySlider> s = Slider(a, b, Vector3{0, -25, 0}, c.gravity);
        s->maxSpeed = 5.0f;
        s->velocity = c.velocity;
        if (c.held)
        {
            receiver->AddTouch(TouchAt(At(s)));
            s->set_Target(c.target);
        }
        for (int i = 0; i < 5; ++i)
        {
            Frames(s, 1);
            // Checked after each frame, since a bound broken in one frame and restored in the next
            // would not show at the end. The margin is for rounding.
            EXPECT_LE(s->velocity.get_magnitude(), 5.0f + 1e-4f);
            EXPECT_TRUE(Finite(At(s)));
            EXPECT_TRUE(Finite(s->velocity));
        }
    }
}

TEST_F(GravitySliderTest, AMissingNodeIsWarnedAboutOnceAndReleasingStopsIt)
{
    qv::Ref<Game::TrackNode> b = Node("B", Vector3{2, 0, 0});
    // Stands before the slider is made, so an assertion raised in Start is counted along with
    // those of the five frames.
    FailedAsserts failed;
    LogLines().clear();
    qv::Ref<Game::GravitySlider> s = Slider(nullptr, b, Vector3{1, 0, 0}, -9.8f);
    Frames(s, 5);
    EXPECT_EQ(failed.size(), 1u);
    EXPECT_EQ(WarningLines().size(), 1u);
    // Gravity is on, yet without a complete edge the slider must not move at all.
    EXPECT_EQ(At(s), (Vector3{1, 0, 0}));

    qv::Ref<Game::TrackNode> a = Node("A", Vector3{0, 0, 0});
    Link(a, b);
    // Making this slider also moved `receiver` to it, so the touch below lands on the right
    // object.
    qv::Ref<Game::GravitySlider> held = Slider(a, b, Vector3{1, 0, 0});
    receiver->AddTouch(TouchAt(At(held)));
    held->velocity = Vector3{2, 0, 0};
    held->ReleaseTouches();
    EXPECT_EQ(held->velocity, Vector3::get_zero());
    EXPECT_EQ(receiver->get_TouchCount(), 1) << "the touches stay with the receiver";
}

// A frame reads the edge's positions once; a point moved between frames, or by the reached
// handler within one, is still followed.
TEST_F(GravitySliderTest, APointMovedBetweenFramesOrByTheReachedHandlerIsFollowed)
{
    qv::Ref<Game::TrackNode> a = Node("A", Vector3{0, 0, 0});
    qv::Ref<Game::TrackNode> b = Node("B", Vector3{4, 0, 0});
    Link(a, b);
    qv::Ref<Game::GravitySlider> s = Slider(a, b, Vector3{1, 0, 0});
    s->velocity = Vector3{1, 0, 0};
    Frames(s, 1);
    // Turns the edge from flat to 45 degrees while the slider travels at (1, 0). The part of that
    // along (1, 1) / sqrt 2 is 0.707, which gives the (0.5, 0.5) expected below.
    b->get_transform()->set_position(Vector3{4, 4, 0});
    Frames(s, 1);
    EXPECT_NEAR(s->velocity.x, 0.5f, 1e-5f) << "the velocity kept along the moved edge";
    EXPECT_NEAR(s->velocity.y, 0.5f, 1e-5f);
    EXPECT_GT(At(s).y, 0.0f);
    EXPECT_NEAR(At(s).x, At(s).y, 1e-5f) << "clamped onto the moved edge";

    // Coming down onto a junction the slider turns onto the flat branch, whose far end the handler
    // then drops below: the bounce keeps the travel along the now steep edge (with the old position
    // it would keep nothing).
    qv::Ref<Game::TrackNode> top = Node("Top", Vector3{10, 4, 0});
    qv::Ref<Game::TrackNode> joint = Node("Joint", Vector3{10, 0, 0});
    qv::Ref<Game::TrackNode> foot = Node("Foot", Vector3{14, 0, 0});
    Link(top, joint);
    Link(joint, foot);
    // At 6 units a second a frame covers 0.1, twice the way to the joint, so reaching it, the
    // handler and the turn all fall within one Update.
    qv::Ref<Game::GravitySlider> down = Slider(top, joint, Vector3{10, 0.05f, 0});
    down->velocity = Vector3{0, -6, 0};
    int calls = 0;
    down->ReachedPoint = qv::MakeDelegateFromLambda<Game::PathSlider::ReachedPointHandler>(
        [&](qv::Ref<Game::PathPoint>)
        {
            // Moves the foot on the first call only. The new edge runs along (1, -1) / sqrt 2, and
            // of (0, -6) about 4.24 lies along it, which is (3, -3).
            if (calls++ == 0)
                foot->get_transform()->set_position(Vector3{14, -4, 0});
        });
    Frames(down, 1);
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(NameOf(down->get_nodeB()), "Foot");
    EXPECT_NEAR(down->velocity.x, 3.0f, 1e-4f);
    EXPECT_NEAR(down->velocity.y, -3.0f, 1e-4f);
}

// The edge choice after the bounce reads the links again once the reached handler ran: here it
// closes the branch the bounce heads up, so the slider keeps the flat one.
TEST_F(GravitySliderTest, ABranchTheReachedHandlerClosesIsNotTakenAfterTheBounce)
{
    // The open pass shows that the bounce really would head for the top; without it the closed
    // pass could succeed for another reason.
    for (const bool close : {false, true})
    {
        SCOPED_TRACE(close ? "closed by the handler" : "left open");
        // Built anew in each pass, so a top shut by one pass cannot affect the other.
        qv::Ref<Game::TrackNode> top = Node("Top", Vector3{10, 4, 0});
        qv::Ref<Game::TrackNode> joint = Node("Joint", Vector3{10, 0, 0});
        qv::Ref<Game::TrackNode> foot = Node("Foot", Vector3{14, 0, 0});
        Link(top, joint);
        Link(joint, foot);
        qv::Ref<Game::GravitySlider> down = Slider(top, joint, Vector3{10, 0.05f, 0}, 0.0f, 0.5f);
        down->velocity = Vector3{0, -6, 0};
        down->ReachedPoint = qv::MakeDelegateFromLambda<Game::PathSlider::ReachedPointHandler>(
            [&](qv::Ref<Game::PathPoint>) { top->set_Passable(!close); });
        Frames(down, 1);
        EXPECT_EQ(NameOf(down->get_nodeA()), "Joint");
        EXPECT_EQ(NameOf(down->get_nodeB()), close ? "Foot" : "Top") << "the bounce heads up at 3 units a second";
        // Half of 6, turned upward, in both passes: being put on the flat edge does not take this
        // velocity away within the same frame.
        EXPECT_NEAR(down->velocity.y, 3.0f, 1e-4f);
    }
}

// The node asked answers from its own list, and the other node's list only decides whether an
// assertion is raised. So a one-sided link still counts as linked.
TEST_F(GravitySliderTest, LinkedNodesAnswerForTheirLinksBothWays)
{
    qv::Ref<Game::LinkedTrackNode> a = Node<Game::LinkedTrackNode>("A", Vector3{0, 0, 0});
    qv::Ref<Game::LinkedTrackNode> b = Node<Game::LinkedTrackNode>("B", Vector3{1, 0, 0});
    qv::Ref<Game::LinkedTrackNode> c = Node<Game::LinkedTrackNode>("C", Vector3{2, 0, 0});
    qv::Ref<Game::TrackNode> plain = Node("Plain", Vector3{3, 0, 0});
    // A node listed among its own links must still not count as linked to itself.
    a->links->Add(a);
    a->links->Add(b);
    b->links->Add(a);
    a->links->Add(c); // one-sided
    // A plain track node has no list of links to answer with, so this is reported just like a
    // one-sided link.
    a->links->Add(plain);
    const struct
    {
        qv::Ref<Game::PathPoint> other;
        bool linked;
        size_t asserts;
    } cases[] = {{a, false, 0}, {b, true, 0}, {c, true, 1}, {plain, true, 1}, {nullptr, false, 0}};
    for (const auto& k : cases)
    {
        // Made anew for each case, so the counts do not add up from one case to the next.
        FailedAsserts failed;
        LogLines().clear();
        EXPECT_EQ(a->IsLinkedTo(k.other), k.linked) << NameOf(k.other);
        EXPECT_EQ(failed.size(), k.asserts) << NameOf(k.other);
        if (k.asserts == 1)
        {
            EXPECT_NE(failed[0].find("A -> " + NameOf(k.other)), std::string::npos) << failed[0];
            EXPECT_EQ(WarningLines().size(), 1u);
        }
    }
    // Both have a link with `a` in common, but links are not followed through a third node.
    EXPECT_FALSE(b->IsLinkedTo(c));
}
} // namespace GameTest::GravitySliderSuite
