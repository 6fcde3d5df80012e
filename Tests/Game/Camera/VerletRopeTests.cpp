// The Verlet rope: one node's integration (gravity, scale, damping, speed kept, anchors), links
// pulled to their length (anchored, zero length, coincident nodes), the alternating sweep carried
// over frames, the orientation along the rope, the chain's refusals and head removal, mended scene
// values and frame times that are not a positive number.
#include "Game/Camera/VerletRope.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace VerletRopeTests
{
using Game::VerletRope;
using Game::VerletRopeLink;
using Game::VerletRopeNode;
using TarvoEngine::GameObject;
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Holds the rope under test and its nodes in creation order. A test that loops over cases clears
// nodes and calls MakeRope again for each one, so nothing from the previous case is read back
// through the helpers.
class VerletRopeTest : public GameTest::PuzzleFixture
{
  protected:
    // Replaces the current rope but leaves nodes alone. Node and Link add to whatever rope points
    // at, so this has to run before them.
    qv::Ref<VerletRope> MakeRope()
    {
        rope = Add<VerletRope>(Make("Rope"));
        return rope;
    }
    qv::Ref<VerletRopeNode> Node(Vector3 at, bool add = true)
    {
        qv::Ref<GameObject> go = Make(("Node " + std::to_string(nodes.size())).c_str());
        // The place is written before Start. A transform moved after the node is set up counts as
        // speed in the next step, which the moved case of the first test relies on.
        go->get_transform()->set_position(at);
        qv::Ref<VerletRopeNode> node = Add<VerletRopeNode>(go);
        node->Start();
        nodes.push_back(node);
        if (add)
            rope->AddNode(node);
        return node;
    }
    // AddLink comes last, when the link already has its nodes and length. The refusal test passes
    // a null or foreign node through here, and the link is returned whether or not the rope took
    // it.
    qv::Ref<VerletRopeLink> Link(qv::Ref<VerletRopeNode> a, qv::Ref<VerletRopeNode> b, float length, bool add = true)
    {
        qv::Ref<VerletRopeLink> link = Add<VerletRopeLink>(Make("Link"));
        link->Setup(a, b);
        link->SetLength(length);
        if (add)
            rope->AddLink(link);
        return link;
    }
    // The node keeps the anchor's transform, not a copy of the position, so moving the returned
    // object moves the node at the next step.
    qv::Ref<GameObject> Anchor(qv::Ref<VerletRopeNode> node, Vector3 at)
    {
        qv::Ref<GameObject> go = Make("Anchor");
        go->get_transform()->set_position(at);
        node->anchor = go->get_transform();
        return go;
    }
    // A straight chain along x, each link of the given length.
    void Chain(std::initializer_list<float> xs, float length)
    {
        for (float x : xs)
            Node(Vector3{x, 0, 0});
        // Links each neighbouring pair in nodes, not just the ones made above, so nodes must be
        // empty when Chain is called. {0, 3, 6} gives three nodes and two links.
        for (size_t i = 1; i < nodes.size(); ++i)
            Link(nodes[i - 1], nodes[i], length);
    }
    std::vector<float> Xs()
    {
        std::vector<float> xs;
        for (const qv::Ref<VerletRopeNode>& n : nodes)
            xs.push_back(n->get_position().x);
        return xs;
    }
    // Counts captured log lines that start with "2 " and contain the text. The match is a plain
    // substring, so "gravity" also counts a line about gravityScale.
    size_t Warnings(const char* text)
    {
        size_t n = 0;
        for (const std::string& line : GameTest::LogLines())
            if (line.rfind("2 ", 0) == 0 && line.find(text) != std::string::npos)
                ++n;
        return n;
    }

    qv::Ref<VerletRope> rope;
    std::vector<qv::Ref<VerletRopeNode>> nodes;
};

// With a step of 0.1 and gravity -10, each frame adds -10 * 0.1 * 0.1 = -0.1 to the movement. The
// moves are therefore -0.1, -0.2 and -0.3, which sum to the expected -0.1, -0.3 and -0.6. A scale
// of 0.5 halves each of them.
TEST_F(VerletRopeTest, OneNodeFollowsGravityItsScaleItsSpeedDampingAndItsAnchor)
{
    enum class Setup
    {
        Gravity,
        GravityScale,
        MovedAfterFirst,
        RopeDamping0,
        NodeDamping0,
        AnchorMoving
    };
    const struct
    {
        const char* what;
        Setup setup;
        int axis; // 0 x, 1 y
        // The coordinate on the chosen axis after each of the three steps, as a total and not as
        // the move of that frame.
        float frames[3];
    } cases[] = {
        {"gravity (0, -10, 0)", Setup::Gravity, 1, {-0.1f, -0.3f, -0.6f}},
        {"gravity scale 0.5", Setup::GravityScale, 1, {-0.05f, -0.15f, -0.3f}},
        {"no gravity, moved to x 1 after frame 1", Setup::MovedAfterFirst, 0, {0, 2, 3}},
        {"rope damping 0", Setup::RopeDamping0, 1, {0, 0, 0}},
        {"node damping 0", Setup::NodeDamping0, 1, {0, 0, 0}},
        {"anchored, the anchor moving along x", Setup::AnchorMoving, 0, {1, 2, 3}},
    };
    for (const auto& c : cases)
    {
        nodes.clear();
        MakeRope();
        qv::Ref<VerletRopeNode> node = Node(Vector3{0, 0, 0});
        qv::Ref<GameObject> anchor;
        if (c.setup != Setup::MovedAfterFirst)
            rope->set_gravity(Vector3{0, -10, 0});
        if (c.setup == Setup::GravityScale)
            node->set_gravityScale(0.5f);
        // Damping is the share of the movement that is kept: 0 keeps none. The expected zeros show
        // that it also swallows the frame's gravity, so later tests use damping 0 to hold nodes
        // still between link passes.
        if (c.setup == Setup::RopeDamping0)
            rope->set_damping(0);
        if (c.setup == Setup::NodeDamping0)
            node->set_damping(0);
        if (c.setup == Setup::AnchorMoving)
            anchor = Anchor(node, Vector3{0, 0, 0});
        for (int frame = 0; frame < 3; ++frame)
        {
            // The anchor moves before the step, so the node has to reach the new place within the
            // same frame and not one frame late.
            if (anchor)
                anchor->get_transform()->set_position(Vector3{float(frame + 1), 0, 0});
            rope->Step(0.1f);
            const Vector3 p = node->get_position();
            EXPECT_NEAR(c.axis == 0 ? p.x : p.y, c.frames[frame], 1e-5f) << c.what << ", frame " << frame + 1;
            // Moving the transform by hand leaves the previous position at 0. The next step reads
            // 1 - 0 = 1 as speed and carries the node to 2, and the one after that to 3.
            if (c.setup == Setup::MovedAfterFirst && frame == 0)
                node->get_transform()->set_position(Vector3{1, 0, 0});
        }
        // Only the anchored case fills this reference. If the previous position lagged behind the
        // anchor, the difference would count as speed once the node was let go.
        if (anchor)
        {
            EXPECT_EQ(node->get_previousPosition(), anchor->get_transform()->get_position())
                << "an anchored node rests on its anchor";
        }
    }
}

// Each end of a link takes half of the error. From 0 and 4 with length 2 the error is 2, so the
// ends move by 1 to 1 and 3. Coincident nodes give no direction to push along, so they stay where
// they are and must not turn into NaN.
TEST_F(VerletRopeTest, LinksPullTheirNodesToTheirLengthAndAnchorsHoldAfterEachPass)
{
    const struct
    {
        const char* what;
        float a, b, length;
        bool anchorA;
        int iterations;
        // With A anchored, A is put back after each pass, so only B's half of the correction
        // lasts. B goes from 4 to 3, then 2.5, then 2.25, which is why three iterations still end
        // short of the length 2.
        float endA, endB;
    } cases[] = {
        {"length 2", 0, 4, 2, false, 1, 1, 3},
        {"length 0", 0, 4, 0, false, 1, 2, 2},
        {"coincident nodes", 1, 1, 2, false, 3, 1, 1},
        {"A anchored, 1 iteration", 0, 4, 2, true, 1, 0, 3},
        {"A anchored, 3 iterations", 0, 4, 2, true, 3, 0, 2.25f},
        {"A anchored, 0 iterations", 0, 4, 2, true, 0, 0, 4},
    };
    for (const auto& c : cases)
    {
        nodes.clear();
        MakeRope();
        rope->set_iterations(c.iterations);
        qv::Ref<VerletRopeNode> a = Node(Vector3{c.a, 0, 0});
        qv::Ref<VerletRopeNode> b = Node(Vector3{c.b, 0, 0});
        if (c.anchorA)
            Anchor(a, Vector3{c.a, 0, 0});
        Link(a, b, c.length);
        rope->Step(0.1f);
        const Vector3 pa = a->get_position(), pb = b->get_position();
        // An assertion that stops the test, since a NaN position would make the comparisons below
        // meaningless.
        ASSERT_TRUE(TarvoEngine::IsFinite(pa) && TarvoEngine::IsFinite(pb)) << c.what;
        EXPECT_NEAR(pa.x, c.endA, 1e-5f) << c.what;
        EXPECT_NEAR(pb.x, c.endB, 1e-5f) << c.what;
    }
}

TEST_F(VerletRopeTest, TheSweepAlternatesOnEveryPassAndCarriesOverFrames)
{
    MakeRope();
    // No speed is kept between frames, so the nodes move by link corrections alone. That is what
    // makes six frames of one pass comparable with two frames of three passes.
    rope->set_damping(0);
    rope->set_iterations(1);
    Chain({0, 3, 6}, 1);
    std::vector<std::vector<float>> single;
    for (int frame = 0; frame < 6; ++frame)
    {
        rope->Step(0.1f);
        single.push_back(Xs());
    }
    // Backward takes the last link first: 3 and 6 become 4 and 5, then 0 and 4 become 1.5 and 2.5.
    // Forward starts from that result: the first link already has length 1, and the second moves
    // 2.5 and 5 by 0.75 each to 3.25 and 4.25.
    const float backward[] = {1.5f, 2.5f, 5}, forward[] = {1.5f, 3.25f, 4.25f};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(single[0][i], backward[i], 1e-5f) << "frame 1 runs from the last link, node " << i;
        EXPECT_NEAR(single[1][i], forward[i], 1e-5f) << "frame 2 runs from the first link, node " << i;
    }

    // Three passes a frame: B F B, then F B F, the same as six single passes.
    nodes.clear();
    MakeRope();
    rope->set_damping(0);
    // The iteration count is left at the rope's default here, and the comparison needs that
    // default to be 3. The odd count matters: the second frame must start forward, so a sweep that
    // began backward in each frame would give other positions.
    Chain({0, 3, 6}, 1);
    // Indexes into single: the third and the sixth single pass, reached after one and two frames
    // of three passes.
    for (int frame : {2, 5})
    {
        rope->Step(0.1f);
        const std::vector<float> xs = Xs();
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(xs[i], single[frame][i], 1e-5f) << "after frame " << (frame + 1) / 3 << ", node " << i;
    }
}

// The expected forward is world up crossed with the direction to the next node, and the up is that
// direction crossed with the forward. For +x this gives (0, 0, -1) and (0, 1, 0). Straight up or
// on the same point the cross product is zero, so there is nothing to turn to and the rotation
// stays.
TEST_F(VerletRopeTest, NodesFaceAlongTheRopeAndKeepTheirRotationWithoutADirection)
{
    const struct
    {
        const char* what;
        // The hair off the vertical is 5e-6, so the cross product is tiny but not zero. It has to
        // be normalised to a full (0, 0, -1) and not be dropped as if the next node were straight
        // above.
        Vector3 next;
        bool turns;
        Vector3 forward, up; // the node's local forward and up afterwards, when it turns
    } cases[] = {
        {"next node at +x", Vector3{1, 0, 0}, true, Vector3{0, 0, -1}, Vector3{0, 1, 0}},
        {"next node a hair off the vertical", Vector3{5e-6f, 1, 0}, true, Vector3{0, 0, -1}, Vector3{-1, 0, 0}},
        {"next node straight above", Vector3{0, 1, 0}, false, {}, {}},
        {"next node on the same point", Vector3{0, 0, 0}, false, {}, {}},
    };
    const Quaternion start = Quaternion::Euler(10, 20, 30);
    for (const auto& c : cases)
    {
        nodes.clear();
        MakeRope();
        rope->set_damping(0);
        // With no passes and no kept movement the nodes stay exactly where they were put, so the
        // direction under test is the one in the table.
        rope->set_iterations(0);
        qv::Ref<VerletRopeNode> first = Node(Vector3{0, 0, 0});
        qv::Ref<VerletRopeNode> last = Node(c.next);
        first->get_transform()->set_rotation(start);
        last->get_transform()->set_rotation(start);
        {
            // A look rotation from a zero vector would leave its message here, so the check shows
            // that the step tests for a missing direction before it asks for a rotation.
            ConsoleCapture console;
            rope->Step(0.1f);
            EXPECT_FALSE(console.Contains("Look rotation")) << c.what << ": " << console.Text();
        }
        const Quaternion r = first->get_rotation();
        if (c.turns)
        {
            EXPECT_EQ(r * (Vector3{0, 0, 1}), c.forward) << c.what;
            EXPECT_EQ(r * (Vector3{0, 1, 0}), c.up) << c.what;
        }
        else
            EXPECT_TRUE(Quaternion::Dot(r, start) > 0.99999f) << c.what;
        // The last node has no next node to face, so it keeps its rotation in the turning cases
        // too.
        EXPECT_TRUE(Quaternion::Dot(last->get_rotation(), start) > 0.99999f) << c.what << ": the last node";
    }
}

TEST_F(VerletRopeTest, TheChainRefusesWhatItCannotHoldWithOneAssertionEach)
{
    enum class Bad
    {
        NodeTwice,
        NullNode,
        NullLink,
        LinkWithoutNode,
        FirstLinkOutsideTheRope,
        LinkOutsideTheRope,
        LinkTwice,
        RemoveForeignNode
    };
    const struct
    {
        const char* what;
        Bad bad;
    } cases[] = {
        {"a node added twice", Bad::NodeTwice},
        {"a null node", Bad::NullNode},
        {"a null link", Bad::NullLink},
        {"a link missing a node", Bad::LinkWithoutNode},
        {"a first link with a node outside", Bad::FirstLinkOutsideTheRope},
        {"a later link with a node outside", Bad::LinkOutsideTheRope},
        {"a link added twice", Bad::LinkTwice},
        {"removing a node of no rope", Bad::RemoveForeignNode},
    };
    for (const auto& c : cases)
    {
        nodes.clear();
        MakeRope();
        qv::Ref<VerletRopeNode> a = Node(Vector3{0, 0, 0});
        qv::Ref<VerletRopeNode> b = Node(Vector3{1, 0, 0});
        qv::Ref<VerletRopeNode> outside = Node(Vector3{2, 0, 0}, false);
        qv::Ref<VerletRopeLink> first;
        // Left null in this one case, so that the refused link meets a rope with no links yet. The
        // other link cases try to join behind an existing one.
        if (c.bad != Bad::FirstLinkOutsideTheRope)
            first = Link(a, b, 1);
        // Declared after the setup, so the count covers only the refused call below.
        GameTest::FailedAsserts failed;
        switch (c.bad)
        {
        case Bad::NodeTwice:
            rope->AddNode(a);
            break;
        case Bad::NullNode:
            rope->AddNode(nullptr);
            break;
        case Bad::NullLink:
            rope->AddLink(nullptr);
            break;
        case Bad::LinkWithoutNode:
            Link(a, nullptr, 1);
            break;
        case Bad::FirstLinkOutsideTheRope:
            Link(a, outside, 1);
            break;
        case Bad::LinkOutsideTheRope:
            Link(outside, b, 1);
            break;
        case Bad::LinkTwice:
            rope->AddLink(first);
            break;
        case Bad::RemoveForeignNode:
            rope->RemoveNode(outside);
            break;
        }
        EXPECT_EQ(failed.size(), 1u) << c.what;
        std::vector<VerletRopeNode*> chain;
        for (qv::Ref<VerletRopeNode> n = rope->FirstNode(); n; n = n->GetNext())
            chain.push_back(n.get());
        EXPECT_EQ(chain, (std::vector<VerletRopeNode*>{a.get(), b.get()})) << c.what << ": the chain is unchanged";
        int links = 0;
        // Starts from first and not from FirstLink, which asserts on a rope without links.
        for (qv::Ref<VerletRopeLink> l = rope->ContainsLink(first) ? first : nullptr; l; l = l->GetNext())
            ++links;
        EXPECT_EQ(links, c.bad == Bad::FirstLinkOutsideTheRope ? 0 : 1) << c.what;
    }
    nodes.clear();
    MakeRope();
    GameTest::FailedAsserts failed;
    EXPECT_TRUE(rope->FirstNode().IsNull());
    EXPECT_TRUE(rope->FirstLink().IsNull());
    EXPECT_EQ(failed.size(), 2u) << "the heads of an empty rope are asserted";
}

TEST_F(VerletRopeTest, RemovingTheHeadsMakesTheirNextTheHeadAndTheRestStillMoves)
{
    MakeRope();
    rope->set_damping(0);
    Chain({0, 3, 6}, 1);
    // Fetched while the first link is still in place, since its next is the way to reach it.
    qv::Ref<VerletRopeLink> second = rope->FirstLink()->GetNext();
    GameTest::FailedAsserts failed;
    // The node goes before the link that still refers to it; neither order of use nor the leftover
    // link may raise an assertion.
    rope->RemoveNode(nodes[0]);
    rope->RemoveLink(rope->FirstLink());
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(rope->FirstNode(), nodes[1]);
    EXPECT_EQ(rope->FirstLink(), second);
    EXPECT_TRUE(rope->FirstNode()->GetPrevious().IsNull());
    EXPECT_TRUE(second->GetPrevious().IsNull());
    EXPECT_TRUE(nodes[0]->GetNext().IsNull());
    rope->Step(0.1f);
    // B and C start at 3 and 6 with length 1, so each moves by 1 to 4 and 5. The link then has its
    // length and further passes change nothing, which is why exact equality holds.
    EXPECT_EQ(Xs(), (std::vector<float>{0, 4, 5})) << "the remaining link pulls B and C; A stays out";
    rope->RemoveNode(nodes[2]);
    rope->RemoveNode(nodes[1]);
    // Checked before FirstNode is called, because that call asserts by itself once the rope is
    // empty.
    EXPECT_TRUE(failed.empty());
    EXPECT_TRUE(rope->FirstNode().IsNull());
    rope->AddNode(nodes[0]);
    EXPECT_EQ(rope->FirstNode(), nodes[0]) << "a removed node can join again";
}

TEST_F(VerletRopeTest, SceneValuesOutOfRangeAreMendedOnceAndSettersRefuseNonFiniteValues)
{
    qv::Ref<GameObject> go = Make("Bad Rope");
    // The object is inactive while the fields are written directly, past the setters, as loaded
    // scene values would be. Activating it is what triggers the mending.
    go->SetActive(false);
    qv::Ref<VerletRope> bad = Add<VerletRope>(go);
    bad->gravity = Vector3{0, kNaN, 0};
    bad->damping = INFINITY;
    bad->iterations = 1000000000;
    qv::Ref<VerletRopeNode> node = Add<VerletRopeNode>(go);
    node->gravityScale = kNaN;
    node->acceleration = Vector3{INFINITY, 0, 0};
    qv::Ref<VerletRopeLink> link = Add<VerletRopeLink>(go);
    link->length = -1;
    GameTest::LogLines().clear();
    go->SetActive(true);
    EXPECT_EQ(bad->get_gravity(), (Vector3{0, 0, 0}));
    EXPECT_EQ(bad->get_damping(), 1.0f);
    EXPECT_EQ(bad->get_iterations(), VerletRope::kMaxIterations);
    EXPECT_EQ(node->get_gravityScale(), 1.0f);
    EXPECT_EQ(node->get_acceleration(), (Vector3{0, 0, 0}));
    EXPECT_EQ(link->GetLength(), 0.0f);
    // At least one, not exactly one, because "gravity" also matches the gravityScale line. The
    // total of six below settles that each value warned once.
    for (const char* text : {"gravity", "damping", "iterations", "gravityScale", "acceleration", "length"})
        EXPECT_GE(Warnings(text), 1u) << text;
    EXPECT_EQ(GameTest::LogLines().size(), 6u) << "one warning each";

    GameTest::LogLines().clear();
    bad->set_gravity(Vector3{0, -10, 0});
    bad->set_gravity(Vector3{kNaN, 0, 0});
    bad->set_damping(kNaN);
    node->set_damping(-INFINITY);
    EXPECT_EQ(bad->get_gravity(), (Vector3{0, -10, 0})) << "a refused value keeps the one before";
    EXPECT_EQ(bad->get_damping(), 1.0f);
    EXPECT_EQ(node->get_damping(), 1.0f);
    // Three refusals, three lines: the first set_gravity is valid and logs nothing.
    EXPECT_EQ(GameTest::LogLines().size(), 3u);
    const struct
    {
        // The count is clamped to 0 to 100 and not refused, unlike the non-finite values above:
        // 101 gives 100 and -1 gives 0.
        int32_t set, got;
    } iterations[] = {{-1, 0}, {0, 0}, {7, 7}, {100, 100}, {101, 100}, {1000000000, 100}};
    for (const auto& c : iterations)
    {
        bad->set_iterations(c.set);
        EXPECT_EQ(bad->get_iterations(), c.got) << c.set;
    }
    for (float length : {-2.0f, kNaN, INFINITY})
    {
        link->SetLength(length);
        EXPECT_EQ(link->GetLength(), 0.0f) << length;
    }
}

TEST_F(VerletRopeTest, AFrameTimeThatIsNotPositiveSkipsTheStep)
{
    MakeRope();
    rope->set_gravity(Vector3{0, -10, 0});
    qv::Ref<VerletRopeNode> node = Node(Vector3{0, 0, 0});
    // Infinity is positive but is skipped as well. The previous position is checked too, since a
    // change there alone would appear as speed in a later frame.
    for (float dt : {0.0f, -0.1f, kNaN, INFINITY})
    {
        s_DeltaTime = dt;
        rope->Update();
        EXPECT_EQ(node->get_position(), (Vector3{0, 0, 0})) << dt;
        EXPECT_EQ(node->get_previousPosition(), (Vector3{0, 0, 0})) << dt;
    }
    s_DeltaTime = 0.1f;
    rope->Update();
    // One frame from rest gives -10 * 0.1 * 0.1 = -0.1, so the skipped frames left no speed
    // behind.
    EXPECT_NEAR(node->get_position().y, -0.1f, 1e-6f) << "the frame path uses the game clock";
}

TEST_F(VerletRopeTest, AWinchWalksTheChainAndSetsItsLinkLengths)
{
    MakeRope();
    rope->set_damping(0);
    // 20 passes over 50 frames make 1000 passes. They are needed because the anchored end holds
    // still and the shortening has to travel link by link along the chain.
    rope->set_iterations(20);
    Chain({0, 1, 2, 3}, 1);
    Anchor(nodes[0], Vector3{0, 0, 0});
    int walked = 0;
    for (qv::Ref<VerletRopeLink> l = rope->FirstLink(); l; l = l->GetNext(), ++walked)
        l->SetLength(0.5f);
    EXPECT_EQ(walked, 3);
    for (int frame = 0; frame < 50; ++frame)
        rope->Step(0.1f);
    const std::vector<float> xs = Xs();
    for (size_t i = 0; i < xs.size(); ++i)
        EXPECT_NEAR(xs[i], 0.5f * float(i), 1e-3f) << "node " << i;
    // No step follows, so the nodes stay at 1 and 3. MeasureLength then takes their distance, 2,
    // in place of the 0.5 set above.
    nodes[2]->get_transform()->set_position(Vector3{1, 0, 0});
    nodes[3]->get_transform()->set_position(Vector3{3, 0, 0});
    qv::Ref<VerletRopeLink> last = rope->FirstLink()->GetNext()->GetNext();
    last->MeasureLength();
    EXPECT_NEAR(last->GetLength(), 2.0f, 1e-5f);
    EXPECT_NEAR(last->CurrentDistance(), 2.0f, 1e-5f);
    EXPECT_EQ(last->Midpoint(), (Vector3{2, 0, 0}));
}
} // namespace VerletRopeTests
