// The orbit and rotate nodes on scene objects with a test clock: an orbit keeps the distance to its
// centre (all three coordinates), the three inputs' rules on the stored data, a dead orbiter's
// error, Rotate's axis texts, negative angles, instant, timed and looping turns, and refused
// non-finite inputs.
#include "Game/VisualScripting/Nodes/OrbitAndRotateNodes.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Exception.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/VisualScripting/FrameClock.h"
#include "Tests/Game/VisualScripting/Nodes/NodeFailure.h"

#include <cmath>
#include <limits>
#include <string>

namespace GameTest
{
namespace
{
using Game::OrbitTargets;
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

class OrbitAndRotateNodesTest : public GameFixture
{
  protected:
    // Builds an array of exactly the listed length. Null entries are kept as they are, which lets
    // tests pass a hole in the targets.
    static qv::Ref<OrbitTargets> Targets(std::initializer_list<qv::Ref<TarvoEngine::GameObject>> list)
    {
        qv::Ref<OrbitTargets> a = OrbitTargets::New(int32_t(list.size()));
        int32_t i = 0;
        for (const auto& go : list)
            a->Data()[i++] = go;
        return a;
    }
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
    static Quaternion RotationOf(const qv::Ref<TarvoEngine::GameObject>& go)
    {
        return go->get_transform()->get_rotation();
    }
    // The angle from the start rotation.
    static float TurnedBy(const qv::Ref<TarvoEngine::GameObject>& go, Quaternion start)
    {
        // This is a size without an axis or direction, so a turn the wrong way gives the same
        // number. Tests that care about direction compare whole rotations or positions instead.
        return Quaternion::Angle(start, RotationOf(go));
    }
    FrameClock clock;
};

TEST_F(OrbitAndRotateNodesTest, OrbitAroundALocationKeepsTheDistanceToThePointZIncluded)
{
    const Vector3 centre{0, 5, 10};
    qv::Ref<TarvoEngine::GameObject> a = At("a", {2, 7, 13});
    const float distance = Vector3::Distance(PositionOf(a), centre);
    qv::Ref<Game::OrbitAroundLocationNode> node = qv::New<Game::OrbitAroundLocationNode>();
    bool state = false;
    // The offset from the centre is (2, 2, 3), so a node that dropped z would show a changed
    // distance. The null second entry must neither refuse the start nor keep a from moving.
    node->StartOrbit(Targets({a, nullptr}), centre, Vector3{0, 1, 0}, 90.0f, state);
    EXPECT_TRUE(state);
    EXPECT_TRUE(node->get_Orbitting());
    float farthest = 0.0f;
    for (int frame = 0; frame < 360; ++frame)
    {
        clock.Step(1.0 / 60.0);
        node->Update();
        // The worst error over the whole run is kept, so a drift that cancels out by the last
        // frame still fails.
        farthest = std::max(farthest, std::fabs(Vector3::Distance(PositionOf(a), centre) - distance));
    }
    EXPECT_LT(farthest, 1e-4f);
    // 360 frames at 90 degrees a second: a full turn and a half back to the start's opposite side.
    EXPECT_NEAR(PositionOf(a).x, -2.0f, 1e-3f);
    // Half a turn about y flips the x and z offsets and leaves y alone: (2, 2, 3) becomes (-2, 2,
    // -3), which from the centre is (-2, 7, 7).
    EXPECT_NEAR(PositionOf(a).z, 7.0f, 1e-3f);
    EXPECT_NEAR(PositionOf(a).y, 7.0f, 1e-4f);
}

TEST_F(OrbitAndRotateNodesTest, StartWhileOrbitingKeepsTheDataUpdateChangesItAndStopKeepsIt)
{
    qv::Ref<TarvoEngine::GameObject> a = At("a", {1, 0, 0});
    qv::Ref<Game::OrbitAroundLocationNode> node = qv::New<Game::OrbitAroundLocationNode>();
    bool state = false;
    const Vector3 up{0, 1, 0};
    node->StartOrbit(Targets({a}), Vector3{}, up, 90.0f, state);
    node->StartOrbit(Targets({a}), Vector3{}, up, 180.0f, state); // ignored
    // One second at the first call's 90 degrees takes a from (1, 0, 0) to (0, 0, -1). Had the
    // second start's 180 been taken, a would be at (-1, 0, 0) with z at 0.
    clock.Step(1.0);
    node->Update();
    EXPECT_NEAR(PositionOf(a).z, -1.0f, 1e-4f); // 90 degrees about up carries +x to -z
    // Unlike a second start, this call replaces the speed in mid-orbit: 180 degrees from (0, 0,
    // -1) ends at (0, 0, 1).
    node->UpdateOrbitData(Targets({a}), Vector3{}, up, 180.0f, state);
    EXPECT_TRUE(state);
    clock.Step(1.0);
    node->Update();
    EXPECT_NEAR(PositionOf(a).z, 1.0f, 1e-4f);

    // Speed 0 keeps still while orbiting; Stop clears the state and the data stays for Update.
    node->UpdateOrbitData(Targets({a}), Vector3{}, up, 0.0f, state);
    clock.Step(1.0);
    node->Update();
    EXPECT_NEAR(PositionOf(a).z, 1.0f, 1e-4f);
    EXPECT_TRUE(node->get_Orbitting());
    node->StopOrbit(nullptr, Vector3{}, up, 0.0f, state);
    EXPECT_FALSE(state);
    EXPECT_TRUE(node->get_NotOrbitting());
    // Updating the data must not restart a stopped orbit: state comes back false and a stays at z
    // = 1 through the next frame.
    node->UpdateOrbitData(Targets({a}), Vector3{}, up, 90.0f, state);
    EXPECT_FALSE(state);
    clock.Step(1.0);
    node->Update();
    EXPECT_NEAR(PositionOf(a).z, 1.0f, 1e-4f);

    // A non-finite speed is refused with one warning, and the orbit keeps its data.
    node->StartOrbit(Targets({a}), Vector3{}, up, std::numeric_limits<float>::quiet_NaN(), state);
    EXPECT_FALSE(state);
    EXPECT_EQ(WarningLines().size(), 1u);
    // The refused start must not block a good one. From (0, 0, 1), 90 degrees about up leads to
    // (1, 0, 0), which also shows that no NaN reached the transform.
    node->StartOrbit(Targets({a}), Vector3{}, up, 90.0f, state);
    clock.Step(1.0);
    node->Update();
    EXPECT_NEAR(PositionOf(a).x, 1.0f, 1e-4f);
    EXPECT_TRUE(std::isfinite(PositionOf(a).x));
}

TEST_F(OrbitAndRotateNodesTest, OrbitAroundAGameObjectFollowsItAndADeadOrbiterLogsEachFrame)
{
    qv::Ref<TarvoEngine::GameObject> centre = At("centre", {5, 0, 0});
    qv::Ref<TarvoEngine::GameObject> a = At("a", {6, 0, 0});
    qv::Ref<Game::OrbitAroundGameObjectNode> node = qv::New<Game::OrbitAroundGameObjectNode>();
    bool state = false;
    node->StartOrbit(Targets({a}), centre, Vector3{0, 1, 0}, 90.0f, state);
    clock.Step(1.0);
    node->Update();
    EXPECT_NEAR(PositionOf(a).x, 5.0f, 1e-4f);
    EXPECT_NEAR(PositionOf(a).z, -1.0f, 1e-4f);

    // The orbiter stays alive here and its centre is destroyed. The node then logs one error per
    // update, three for three frames, and leaves a at its last place.
    TarvoEngine::Object::DestroyImmediate(centre);
    LogLines().clear();
    for (int frame = 0; frame < 3; ++frame)
    {
        clock.Step(1.0);
        node->Update();
    }
    ASSERT_EQ(LogLines().size(), 3u);
    EXPECT_EQ(LogLines()[0][0], '0'); // errors
    EXPECT_NE(LogLines()[0].find(Game::kOrbitNoOrbiter), std::string::npos);
    EXPECT_NEAR(PositionOf(a).z, -1.0f, 1e-4f);

    // A null target array fails in Update.
    qv::Ref<TarvoEngine::GameObject> other = At("other", {0, 0, 0});
    // The call itself must accept the null array, since it runs outside FailureOf. A live centre
    // is passed so that the missing-centre error can't stand in for the exception.
    node->UpdateOrbitData(nullptr, other, Vector3{0, 1, 0}, 90.0f, state);
    EXPECT_EQ(FailureOf([&] { node->Update(); }), "NullReferenceException");
}

TEST_F(OrbitAndRotateNodesTest, RotateChoosesItsAxisByTextAndTurnsNegativeAnglesAboutTheNegatedAxis)
{
    const struct
    {
        const char* text;
        Vector3 axis;
    } cases[] = {{"X", Vector3{1, 0, 0}},  {"x", Vector3{1, 0, 0}},    {"Y", Vector3{0, 1, 0}},
                 {"y", Vector3{0, 1, 0}},  {"Z", Vector3{0, 0, 1}},    {"", Vector3{0, 0, 1}},
                 {"xy", Vector3{0, 0, 1}}, {nullptr, Vector3{0, 0, 1}}};
    for (const auto& c : cases)
    {
        // Only a lone x or y, in either case, picks those axes. Other text, empty text and null
        // fall to z, and "xy" shows that the first letter alone doesn't decide.
        const Vector3 axis = Game::RotateNode::AxisOf(c.text ? Text(c.text) : nullptr);
        EXPECT_EQ(Vector3::Distance(axis, c.axis), 0.0f) << (c.text ? c.text : "null");
    }

    qv::Ref<TarvoEngine::GameObject> a = Make("a");
    // A start other than identity makes the order of multiplication matter: the expected value
    // puts the turn on the right of start, about the object's own axis rather than the world's.
    const Quaternion start = Quaternion::Euler(Vector3{0, 30, 0});
    a->get_transform()->set_rotation(start);
    qv::Ref<Game::RotateNode> node = qv::New<Game::RotateNode>();
    node->In(Targets({a}), -90.0f, Text("X"), 1.0f, false);
    // Six frames of 0.25 s cover 1.5 s for a 1 s turn. The spare frames matter because a node
    // reports done one update after reaching the full angle, as the instant case below shows.
    for (int frame = 0; frame < 6; ++frame)
    {
        clock.Step(0.25);
        node->Update();
    }
    EXPECT_TRUE(node->IsDone());
    const Quaternion expected = start * Quaternion::AngleAxis(90.0f, Vector3{-1, 0, 0});
    EXPECT_LT(Quaternion::Angle(RotationOf(a), expected), 1e-2f);
}

TEST_F(OrbitAndRotateNodesTest, RotateInstantTimedAndLoopingSweeps)
{
    qv::Ref<TarvoEngine::GameObject> a = Make("a");
    const Quaternion start = RotationOf(a);
    qv::Ref<Game::RotateNode> node = qv::New<Game::RotateNode>();
    // Seconds 0: the full angle in the first update, done in the second.
    node->In(Targets({a}), 90.0f, nullptr, 0.0f, false);
    clock.Step(0.25);
    node->Update();
    EXPECT_NEAR(TurnedBy(a, start), 90.0f, 1e-2f);
    EXPECT_FALSE(node->IsDone());
    clock.Step(0.25);
    node->Update();
    EXPECT_TRUE(node->IsDone());

    // A loop over 2 s: 0 to the full angle, then back every 2 s (0.5 s frames).
    a->get_transform()->set_rotation(start);
    node->In(Targets({a}), 160.0f, Text("y"), 2.0f, true);
    // Each 0.5 s frame adds 160 * 0.5 / 2 = 40 degrees, and the first update shows 0. After 160
    // the next value is 40, not 0, because the end of one pass is also the beginning of the next.
    // Staying under 180 keeps the measured angle from folding back.
    const float expected[] = {0, 40, 80, 120, 160, 40, 80, 120, 160, 40};
    for (size_t frame = 0; frame < std::size(expected); ++frame)
    {
        clock.Step(0.5);
        node->Update();
        EXPECT_NEAR(TurnedBy(a, start), expected[frame], 2e-2f) << "frame " << frame;
    }
    EXPECT_FALSE(node->IsDone());
}

TEST_F(OrbitAndRotateNodesTest, RotateFailsOnNullTargetsAndRefusesNonFiniteInputs)
{
    qv::Ref<TarvoEngine::GameObject> a = Make("a");
    qv::Ref<Game::RotateNode> node = qv::New<Game::RotateNode>();
    // Here the null array fails in In itself, before any update, whereas the orbit node fails
    // later in Update.
    EXPECT_EQ(FailureOf([&] { node->In(nullptr, 90.0f, nullptr, 1.0f, false); }), "NullReferenceException");
    // A null entry is an error for Rotate, though the orbit around a location accepts one.
    EXPECT_EQ(FailureOf(
                  [&] {
                      node->In(Targets({a, nullptr}), 90.0f, nullptr, 1.0f, false);
                  }),
              "NullReferenceException");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One bad input at a time, the other being valid, so each check is proved separately.
    for (const auto& [degrees, seconds] : {std::pair{nan, 1.0f}, std::pair{90.0f, INFINITY}})
    {
        LogLines().clear();
        node->In(Targets({a}), degrees, nullptr, seconds, false);
        for (int frame = 0; frame < 3; ++frame)
        {
            clock.Step(0.25);
            node->Update();
        }
        // One warning for In and three updates together: the refusal is not repeated per frame.
        ASSERT_EQ(WarningLines().size(), 1u);
        EXPECT_NE(WarningLines()[0].find(Game::kRotateNotFinite), std::string::npos);
        EXPECT_NEAR(Quaternion::Angle(RotationOf(a), Quaternion::get_identity()), 0.0f, 1e-3f);
    }

    // A target destroyed after In fails the update.
    node->In(Targets({a}), 90.0f, nullptr, 1.0f, false);
    TarvoEngine::Object::DestroyImmediate(a);
    clock.Step(0.25);
    EXPECT_EQ(FailureOf([&] { node->Update(); }), "NullReferenceException");
}
} // namespace
} // namespace GameTest
