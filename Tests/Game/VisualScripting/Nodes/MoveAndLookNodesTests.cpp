// The move and look nodes on scene objects with a test clock: timed, following and fixed-speed
// moves (their end frames, Finished only with a completed move, Cancel, skipped dead targets, a
// failed start that leaves the node idle, refused non-finite inputs), Look At (instant and timed,
// lock axis, focus types and a moving focus) and the character controller's filter and commands.
#include "Game/VisualScripting/Nodes/MoveAndLookNodes.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Exception.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/VisualScripting/FrameClock.h"
#include "Tests/Game/VisualScripting/Nodes/NodeFailure.h"
#include "Tests/Game/VisualScripting/Nodes/NodePhysicsScope.h"
#include "Tests/Game/VisualScripting/TestNodes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace GameTest::MoveAndLookSuite
{
namespace
{
using Game::MoveTargets;
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class MoveAndLookNodesTest : public GameFixture
{
  protected:
    static qv::Ref<MoveTargets> Targets(std::initializer_list<qv::Ref<TarvoEngine::GameObject>> list)
    {
        qv::Ref<MoveTargets> a = MoveTargets::New(int32_t(list.size()));
        int32_t i = 0;
        for (const auto& go : list)
            a->Data()[i++] = go;
        return a;
    }
    static size_t Finished() { return size_t(std::count(Calls().begin(), Calls().end(), "Finished")); }
    qv::Ref<TarvoEngine::GameObject> At(const char* name, Vector3 p)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->set_position(p);
        return go;
    }
    static Vector3 PositionOf(const qv::Ref<TarvoEngine::GameObject>& go)
    {
        return go->get_transform()->get_position();
    }
    static Vector3 ForwardOf(const qv::Ref<TarvoEngine::GameObject>& go) { return go->get_transform()->get_forward(); }
    template <class Node> static void Listen(const qv::Ref<Node>& node, const qv::Ref<NodeEventProbe>& probe)
    {
        node->add_Finished(qv::MakeDelegate<typename Node::Handler, &NodeEventProbe::Finished>(probe.get()));
    }
    static size_t Warnings() { return WarningLines().size(); }
    void SetUp() override
    {
        GameFixture::SetUp();
        Calls().clear();
    }
    FrameClock clock;
    qv::Ref<NodeEventProbe> probe = qv::New<NodeEventProbe>();
};

#define EXPECT_VEC_NEAR(a, b, eps)                                                                                     \
    do                                                                                                                 \
    {                                                                                                                  \
        const Vector3 a_ = (a), b_ = (b);                                                                              \
        EXPECT_NEAR(a_.x, b_.x, eps);                                                                                  \
        EXPECT_NEAR(a_.y, b_.y, eps);                                                                                  \
        EXPECT_NEAR(a_.z, b_.z, eps);                                                                                  \
    } while (0)

TEST_F(MoveAndLookNodesTest, TimedMoveReachesItsQuartersAndFinishesOnceSkippingDeadTargets)
{
    qv::Ref<TarvoEngine::GameObject> a = At("a", {0, 0, 0});
    qv::Ref<TarvoEngine::GameObject> b = At("b", {4, 0, 0});
    qv::Ref<TarvoEngine::GameObject> gone = At("gone", {0, 0, 0});
    qv::Ref<MoveTargets> targets = Targets({a, nullptr, gone, b});
    TarvoEngine::Object::DestroyImmediate(gone);
    qv::Ref<Game::MoveToLocationNode> node = qv::New<Game::MoveToLocationNode>();
    Listen(node, probe);
    node->In(targets, Vector3{0, 8, 0}, true, 1.0f);
    EXPECT_VEC_NEAR(PositionOf(a), (Vector3{0, 0, 0}), 0.0f); // nothing moves in In
    const float expected[] = {2.0f, 4.0f, 6.0f, 8.0f};
    for (int frame = 0; frame < 4; ++frame)
    {
        clock.Step(0.25);
        node->Update();
        EXPECT_NEAR(PositionOf(a).y, expected[frame], 1e-5f) << "frame " << frame;
        EXPECT_NEAR(PositionOf(b).y, expected[frame], 1e-5f) << "frame " << frame;
        EXPECT_EQ(PositionOf(b).x, 4.0f);
        EXPECT_EQ(Finished(), frame == 3 ? 1u : 0u) << "frame " << frame;
    }
    clock.Step(0.25);
    node->Update();
    EXPECT_EQ(Finished(), 1u);
    EXPECT_FALSE(node->get_Cancelled());
}

TEST_F(MoveAndLookNodesTest, ZeroAndNegativeTimesAndCancelFollowTheirRules)
{
    qv::Ref<TarvoEngine::GameObject> a = At("a", {1, 0, 0});
    qv::Ref<Game::MoveToLocationNode> node = qv::New<Game::MoveToLocationNode>();
    Listen(node, probe);
    // Time 0 with an offset: at once, without Finished.
    node->In(Targets({a}), Vector3{0, 0, 2}, true, 0.0f);
    EXPECT_VEC_NEAR(PositionOf(a), (Vector3{1, 0, 2}), 0.0f);
    clock.Step(0.25);
    node->Update();
    EXPECT_EQ(Finished(), 0u);
    // A negative time completes in the first update.
    node->In(Targets({a}), Vector3{5, 5, 5}, false, -1.0f);
    clock.Step(0.25);
    node->Update();
    EXPECT_VEC_NEAR(PositionOf(a), (Vector3{5, 5, 5}), 1e-6f);
    EXPECT_EQ(Finished(), 1u);
    // Cancel while idle leaves Cancelled as it was; mid-move it stops the targets where they are.
    node->Cancel(nullptr, Vector3{}, false, 0.0f);
    EXPECT_FALSE(node->get_Cancelled());
    node->In(Targets({a}), Vector3{5, 9, 5}, false, 1.0f);
    clock.Step(0.5);
    node->Update();
    node->Cancel(nullptr, Vector3{}, false, 0.0f);
    EXPECT_TRUE(node->get_Cancelled());
    for (int i = 0; i < 3; ++i)
    {
        clock.Step(0.5);
        node->Update();
    }
    EXPECT_NEAR(PositionOf(a).y, 7.0f, 1e-5f);
    EXPECT_EQ(Finished(), 1u);
    node->Cancel(nullptr, Vector3{}, false, 0.0f);
    EXPECT_TRUE(node->get_Cancelled());
    node->In(Targets({a}), Vector3{5, 9, 5}, false, 1.0f);
    EXPECT_FALSE(node->get_Cancelled());
}

TEST_F(MoveAndLookNodesTest, RelativeMoveFollowsItsSourceAndADestroyedSourceFailsEachFrame)
{
    qv::Ref<TarvoEngine::GameObject> source = At("source", {0, 0, 0});
    qv::Ref<TarvoEngine::GameObject> a = At("a", {0, 0, 0});
    qv::Ref<Game::MoveToLocationRelativeNode> node = qv::New<Game::MoveToLocationRelativeNode>();
    Listen(node, probe);
    node->In(Targets({a}), Vector3{0, 1, 0}, source, 1.0f);
    for (int frame = 1; frame <= 4; ++frame)
    {
        source->get_transform()->set_position(Vector3{float(frame), 0, 0});
        clock.Step(0.25);
        node->Update();
        // Lerp from the start towards the source's position of this frame plus the offset.
        const float t = float(frame) * 0.25f;
        EXPECT_NEAR(PositionOf(a).x, float(frame) * t, 1e-5f) << "frame " << frame;
        EXPECT_NEAR(PositionOf(a).y, t, 1e-5f) << "frame " << frame;
    }
    EXPECT_EQ(Finished(), 1u);

    // A dead Source: nothing happens at all.
    qv::Ref<TarvoEngine::GameObject> dead = At("dead", {0, 0, 0});
    TarvoEngine::Object::DestroyImmediate(dead);
    node->In(Targets({a}), Vector3{0, 0, 0}, dead, 1.0f);
    EXPECT_FALSE(node->IsRunning());

    node->In(Targets({a}), Vector3{0, 0, 0}, source, 1.0f);
    TarvoEngine::Object::DestroyImmediate(source);
    for (int frame = 0; frame < 2; ++frame)
    {
        clock.Step(0.25);
        EXPECT_EQ(FailureOf([&] { node->Update(); }), "NullReferenceException") << "frame " << frame;
    }
    EXPECT_EQ(Finished(), 1u);
}

TEST_F(MoveAndLookNodesTest, FixedMoveArrivesStrictlyAfterTheLastStepAndSpeedZeroNeverFinishes)
{
    qv::Ref<TarvoEngine::GameObject> a = At("a", {0, 0, 0});
    qv::Ref<Game::MoveToLocationFixedNode> node = qv::New<Game::MoveToLocationFixedNode>();
    Listen(node, probe);
    node->In(Targets({a}), Vector3{1.5f, 0, 0}, false, 2.0f);
    const float expected[] = {0.5f, 1.0f, 1.5f, 1.5f};
    for (int frame = 0; frame < 4; ++frame)
    {
        clock.Step(0.25);
        node->Update();
        EXPECT_NEAR(PositionOf(a).x, expected[frame], 1e-5f) << "frame " << frame;
        EXPECT_EQ(Finished(), frame == 3 ? 1u : 0u) << "frame " << frame;
    }
    EXPECT_FALSE(node->IsRunning());

    // An empty array finishes in the first update; speed 0 never does, even on the goal.
    node->In(Targets({}), Vector3{}, false, 2.0f);
    clock.Step(0.25);
    node->Update();
    EXPECT_EQ(Finished(), 2u);
    node->In(Targets({a}), PositionOf(a), false, 0.0f);
    for (int frame = 0; frame < 10; ++frame)
    {
        clock.Step(0.25);
        node->Update();
    }
    EXPECT_EQ(Finished(), 2u);
    EXPECT_TRUE(node->IsRunning());
    node->Cancel(nullptr, Vector3{}, false, 0.0f);
    EXPECT_TRUE(node->get_Cancelled());
    EXPECT_FALSE(node->IsRunning());
}

// A null Target fails once, in In, and the node is idle afterwards.
TEST_F(MoveAndLookNodesTest, ANullTargetFailsOnceInInAndLeavesEachMoveIdle)
{
    qv::Ref<TarvoEngine::GameObject> source = At("source", {0, 0, 0});
    qv::Ref<TarvoEngine::GameObject> a = At("a", {0, 0, 0});
    qv::Ref<Game::MoveToLocationNode> timed = qv::New<Game::MoveToLocationNode>();
    qv::Ref<Game::MoveToLocationRelativeNode> relative = qv::New<Game::MoveToLocationRelativeNode>();
    qv::Ref<Game::MoveToLocationFixedNode> fixed = qv::New<Game::MoveToLocationFixedNode>();
    EXPECT_EQ(FailureOf([&] { timed->In(nullptr, Vector3{1, 0, 0}, false, 1.0f); }), "NullReferenceException");
    EXPECT_EQ(FailureOf([&] { relative->In(nullptr, Vector3{1, 0, 0}, source, 1.0f); }), "NullReferenceException");
    EXPECT_EQ(FailureOf([&] { fixed->In(nullptr, Vector3{1, 0, 0}, false, 1.0f); }), "NullReferenceException");
    EXPECT_FALSE(timed->IsRunning());
    EXPECT_FALSE(relative->IsRunning());
    EXPECT_FALSE(fixed->IsRunning());
    for (int frame = 0; frame < 3; ++frame)
    {
        clock.Step(0.25);
        EXPECT_EQ(FailureOf([&] { timed->Update(); }), "");
        EXPECT_EQ(FailureOf([&] { relative->Update(); }), "");
        EXPECT_EQ(FailureOf([&] { fixed->Update(); }), "");
    }
    timed->Cancel(nullptr, Vector3{}, false, 0.0f);
    fixed->Cancel(nullptr, Vector3{}, false, 0.0f);
    EXPECT_FALSE(timed->get_Cancelled());
    EXPECT_FALSE(fixed->get_Cancelled());
    // A later In runs as on any idle node.
    timed->In(Targets({a}), Vector3{0, 0, 4}, false, 1.0f);
    clock.Step(0.5);
    timed->Update();
    EXPECT_NEAR(PositionOf(a).z, 2.0f, 1e-5f);
}

TEST_F(MoveAndLookNodesTest, NonFiniteTimesSpeedsAndGoalsAreRefusedWithOneWarningAndMoveNothing)
{
    qv::Ref<TarvoEngine::GameObject> source = At("source", {0, 0, 0});
    qv::Ref<TarvoEngine::GameObject> a = At("a", {1, 2, 3});
    qv::Ref<Game::MoveToLocationNode> timed = qv::New<Game::MoveToLocationNode>();
    qv::Ref<Game::MoveToLocationRelativeNode> relative = qv::New<Game::MoveToLocationRelativeNode>();
    qv::Ref<Game::MoveToLocationFixedNode> fixed = qv::New<Game::MoveToLocationFixedNode>();
    qv::Ref<Game::LookAtNode> look = qv::New<Game::LookAtNode>();
    const Quaternion rotation = a->get_transform()->get_rotation();
    const struct
    {
        const char* name;
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {"timed time", [&] { timed->In(Targets({a}), Vector3{}, false, kNaN); }, Game::kMoveToLocationNotFinite},
        {"timed time 0 goal",
         [&] {
             timed->In(Targets({a}), Vector3{kNaN, 0, 0}, false, 0.0f);
         },
         Game::kMoveToLocationNotFinite},
        {"relative goal",
         [&] {
             relative->In(Targets({a}), Vector3{0, INFINITY, 0}, source, 1.0f);
         },
         Game::kMoveToLocationRelativeNotFinite},
        {"fixed speed", [&] { fixed->In(Targets({a}), Vector3{}, false, kNaN); }, Game::kMoveToLocationFixedNotFinite},
        {"look seconds", [&] { look->In(Targets({a}), source, kNaN, 0); }, Game::kLookAtNotFinite},
        {"look point",
         [&] {
             look->In(Targets({a}), qv::BoxOf(Vector3{kNaN, 0, 0}), 0.0f, 0);
         },
         Game::kLookAtNotFinite},
    };
    for (const auto& c : cases)
    {
        LogLines().clear();
        c.call();
        for (int frame = 0; frame < 3; ++frame)
        {
            clock.Step(0.25);
            timed->Update();
            relative->Update();
            fixed->Update();
            look->Update();
        }
        ASSERT_EQ(Warnings(), 1u) << c.name;
        EXPECT_NE(WarningLines()[0].find(c.text), std::string::npos) << c.name;
        EXPECT_VEC_NEAR(PositionOf(a), (Vector3{1, 2, 3}), 0.0f);
        EXPECT_NEAR(Quaternion::Angle(a->get_transform()->get_rotation(), rotation), 0.0f, 1e-3f) << c.name;
    }
}

TEST_F(MoveAndLookNodesTest, LookAtTurnsAtOnceOrOverItsTimeAndFollowsAMovingFocus)
{
    qv::Ref<TarvoEngine::GameObject> a = At("a", {0, 0, 0});
    a->get_transform()->set_rotation(Quaternion::Euler(Vector3{0, 90, 0})); // facing +x
    qv::Ref<Game::LookAtNode> node = qv::New<Game::LookAtNode>();
    qv::Ref<System::EventArgs> args;
    node->add_Finished(qv::MakeDelegateFromLambda<Game::LookAtNode::Handler>(
        [&](qv::Ref<System::Object>, qv::Ref<System::EventArgs> e)
        {
            args = e;
            Calls().push_back("Finished");
        }));
    // Seconds 0 with a text as Focus: towards (0, 0, 1), Finished within In with the shared empty arguments.
    node->In(Targets({a}), Text("somewhere"), 0.0f, 0);
    EXPECT_VEC_NEAR(ForwardOf(a), (Vector3{0, 0, 1}), 1e-5f);
    EXPECT_EQ(Finished(), 1u);
    EXPECT_TRUE(args == System::EventArgs::get_Empty());

    // Seconds 1: the first update keeps the start rotation; the end comes when elapsed reached 1.
    qv::Ref<TarvoEngine::GameObject> focus = At("focus", {10, 0, 0});
    node->In(Targets({a}), focus, 1.0f, 0);
    clock.Step(0.25);
    node->Update();
    EXPECT_VEC_NEAR(ForwardOf(a), (Vector3{0, 0, 1}), 1e-5f);
    for (int frame = 1; frame <= 4; ++frame)
    {
        // The focus moves on: the look follows it.
        focus->get_transform()->set_position(Vector3{10, 0, -10});
        clock.Step(0.25);
        node->Update();
        EXPECT_EQ(Finished(), frame == 4 ? 2u : 1u) << "frame " << frame;
    }
    EXPECT_VEC_NEAR(ForwardOf(a), Vector3::Normalize(Vector3{1, 0, -1}), 1e-5f);
    EXPECT_FALSE(node->IsRunning());

    // Lock Axis 2 keeps the target upright for a focus above it.
    focus->get_transform()->set_position(Vector3{0, 50, 5});
    node->In(Targets({a}), focus, 0.0f, 2);
    EXPECT_VEC_NEAR(ForwardOf(a), (Vector3{0, 0, 1}), 1e-5f);
    EXPECT_VEC_NEAR(a->get_transform()->get_up(), (Vector3{0, 1, 0}), 1e-5f);
    // Lock Axis 0 turns it up towards the same focus.
    node->In(Targets({a}), focus, 0.0f, 0);
    EXPECT_GT(ForwardOf(a).y, 0.9f);
    // A focus on the target itself: the look rotation of the zero direction decides, and stays a rotation.
    for (int32_t axis : {0, 2})
    {
        node->In(Targets({a}), qv::BoxOf(PositionOf(a)), 0.0f, axis);
        const Quaternion q = a->get_transform()->get_rotation();
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-4f) << "lock axis " << axis;
    }
    EXPECT_EQ(FailureOf([&] { node->In(nullptr, focus, 1.0f, 0); }), "NullReferenceException");
}

class CharacterControllerNodeTest : public MoveAndLookNodesTest
{
  protected:
    using Node = Game::IsometricCharacterControllerNode;
    // The x displacement of every update until the node goes idle (at most `frames`).
    static std::vector<float> Displacements(const qv::Ref<Node>& node, const qv::Ref<TarvoEngine::GameObject>& go,
                                            FrameClock& clock, double frame, int frames)
    {
        std::vector<float> moved;
        for (int i = 0; i < frames && !node->IsIdle(); ++i)
        {
            const Vector3 before = PositionOf(go);
            clock.Step(frame);
            node->Update();
            moved.push_back(Vector3::Distance(before, PositionOf(go)));
        }
        return moved;
    }
};

TEST_F(CharacterControllerNodeTest, AFilteredMoveCoastsDownAndStopsAndAPlainOneMovesOneFrame)
{
    qv::Ref<TarvoEngine::GameObject> go = At("walker", {0, 0, 0});
    qv::Ref<Node> node = qv::New<Node>();
    node->MoveLocalForward(go, 10.0f, 1.5f, true, 0.7f, false, 0.1f);
    const std::vector<float> moved = Displacements(node, go, clock, 1.0, 20);
    const float expected[] = {3.0f, 0.9f, 0.27f, 0.081f, 0.0243f, 0.00729f};
    ASSERT_EQ(moved.size(), std::size(expected));
    for (size_t i = 0; i < moved.size(); ++i)
        EXPECT_NEAR(moved[i], expected[i], 1e-5f) << "frame " << i;
    EXPECT_NEAR(PositionOf(go).z, 3.0f + 0.9f + 0.27f + 0.081f + 0.0243f + 0.00729f, 1e-4f);

    // Without a filter: one frame at the full speed, backwards here.
    node->MoveLocalBackward(go, 2.0f, 1.5f, false, 0.7f, false, 0.1f);
    const std::vector<float> once = Displacements(node, go, clock, 0.5, 20);
    ASSERT_EQ(once.size(), 1u);
    EXPECT_NEAR(once[0], 1.0f, 1e-5f);

    // A filter constant of 0 never slows or stops.
    node->StrafeLocalRight(go, 1.0f, 1.5f, true, 0.0f, false, 0.1f);
    const std::vector<float> steady = Displacements(node, go, clock, 0.1, 50);
    EXPECT_EQ(steady.size(), 50u);
    EXPECT_NEAR(steady.back(), 0.1f, 1e-5f);
    EXPECT_FALSE(node->IsIdle());
}

TEST_F(CharacterControllerNodeTest, AdvanceBeatsStrafeAndAPlainTurnTurnsOnce)
{
    qv::Ref<TarvoEngine::GameObject> go = At("walker", {0, 0, 0});
    qv::Ref<Node> node = qv::New<Node>();
    node->StrafeLocalRight(go, 1.0f, 1.5f, false, 0.7f, false, 0.1f);
    node->MoveLocalForward(go, 1.0f, 1.5f, false, 0.7f, false, 0.1f);
    clock.Step(1.0);
    node->Update();
    EXPECT_VEC_NEAR(PositionOf(go), (Vector3{0, 0, 1}), 1e-5f);
    EXPECT_TRUE(node->IsIdle());

    node->RotateLocalRight(go, 1.0f, 90.0f, false, 0.7f, false, 0.1f);
    clock.Step(0.1);
    node->Update();
    clock.Step(0.1);
    node->Update();
    EXPECT_NEAR(go->get_transform()->get_eulerAngles().y, 9.0f, 1e-3f);
    node->RotateLocalLeft(go, 1.0f, 90.0f, false, 0.7f, false, 0.1f);
    clock.Step(0.1);
    node->Update();
    EXPECT_NEAR(Quaternion::Angle(go->get_transform()->get_rotation(), Quaternion::get_identity()), 0.0f, 1e-2f);
}

TEST_F(CharacterControllerNodeTest, ACharacterControllerStopsTheMoveAtAWall)
{
    NodePhysicsScope physics;
    qv::Ref<TarvoEngine::GameObject> wall = At("wall", {0, 0, 3});
    wall->AddComponent<TarvoEngine::BoxCollider>()->set_size(Vector3{10, 10, 1});
    qv::Ref<TarvoEngine::GameObject> go = At("walker", {0, 0, 0});
    go->AddComponent<TarvoEngine::CharacterController>();
    qv::Ref<Node> node = qv::New<Node>();
    for (int frame = 0; frame < 10; ++frame)
    {
        node->MoveLocalForward(go, 1.0f, 1.5f, false, 0.7f, false, 0.1f);
        clock.Step(1.0);
        node->Update();
    }
    // The wall's near face is at z 2.5; the controller's radius keeps it before that.
    EXPECT_LT(PositionOf(go).z, 2.5f);
    EXPECT_GT(PositionOf(go).z, 1.0f);
}
} // namespace
} // namespace GameTest::MoveAndLookSuite
