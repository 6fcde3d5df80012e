/*
 * Exercises the contact solver on its own, without a full world step. Each test places a few
 * bodies, lets SolverRig turn them into the arrays an island would supply, builds a solver on
 * those arrays and calls single phases of it. Results are read back from the rig's positions and
 * velocities or from the solver's constraints; the bodies themselves are not updated from them.
 */
#include "Runtime/Physics2D/Solver/Dynamics/Contacts/ContactSolver.h"
#include "Tests/Runtime/Physics2D/Solver/Dynamics/WorldTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

using namespace solvertest;

namespace
{
// The island's arrays for a hand-picked set of bodies and their touching contacts.
struct SolverRig
{
    // Runs a pass first, so that contacts and manifolds exist before they are gathered. The list
    // should name each body that has a touching contact, because all touching contacts of the
    // world are collected and an unlisted body would have no entry in these arrays.
    explicit SolverRig(b2World& world, std::vector<b2Body*> bodyList) : bodies(std::move(bodyList))
    {
        Pass(world);
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            b2Body* b = bodies[i];
            // The solver finds a body's position and velocity through its island index, so body i
            // must own entry i of both arrays.
            b->m_islandIndex = static_cast<int32_t>(i);
            positions.push_back({b->m_sweep.c, b->m_sweep.a});
            velocities.push_back({b->m_linearVelocity, b->m_angularVelocity});
        }
        for (b2Contact* c = world.GetContactList(); c != nullptr; c = c->GetNext())
        {
            if (c->IsTouching())
                contacts.push_back(c);
        }
        def.step = {1.0f / 60.0f, 60.0f, 1.0f, 8, 3, true};
        // The definition only borrows the vectors' storage. The vectors must not grow after this
        // point, and the rig has to outlive any solver built on it.
        def.contacts = contacts.data();
        def.count = static_cast<int32_t>(contacts.size());
        def.positions = positions.data();
        def.velocities = velocities.data();
        // This allocator releases memory in reverse order of allocation, so a solver must be
        // destroyed before one built earlier on the same world.
        def.allocator = &world.m_stackAllocator;
    }

    std::vector<b2Body*> bodies;
    std::vector<b2Position> positions;
    std::vector<b2Velocity> velocities;
    std::vector<b2Contact*> contacts;
    b2ContactSolverDef def;
};
} // namespace

// An approach speed of exactly 1 gives no bounce, while 1.01 gives a bias of 0.5 * 1.01 = 0.505.
// The bias is the full speed times the restitution, not just the part above the threshold.
TEST(ContactSolver, RestitutionStartsStrictlyBeyondTheThreshold)
{
    const struct
    {
        float speed;
        float bias;
    } cases[] = {{-1.0f, 0.0f}, {-1.01f, 0.505f}, {-0.5f, 0.0f}, {-3.0f, 1.5f}};
    for (const auto& c : cases)
    {
        b2World world(b2Vec2(0, 0));
        const b2PolygonShape ground = MakeBox(5.0f, 0.5f);
        const b2CircleShape ball = MakeCircle(0.5f);
        b2Body* g = AddBody(world, ground, At(0, -0.5f, b2_staticBody));
        BodyOptions options = At(0, 0.49f);
        options.restitution = 0.5f;
        b2Body* b = AddBody(world, ball, options);
        // Has to precede the rig, which copies the velocities when it is built.
        b->SetLinearVelocity(b2Vec2(0, c.speed));
        SolverRig rig(world, {g, b});
        ASSERT_EQ(rig.contacts.size(), 1u);
        b2ContactSolver solver(&rig.def);
        solver.InitializeVelocityConstraints();
        EXPECT_NEAR(solver.m_velocityConstraints[0].points[0].velocityBias, c.bias, 1e-5f) << c.speed;
    }
}

// Two points 0.0001 apart make the solver's two-point system nearly singular, so it falls back to
// one point. Only the constraint shrinks; the manifold keeps both points.
TEST(ContactSolver, NearlyCoincidentPointsAreSolvedAsOne)
{
    b2World world(b2Vec2(0, 0));
    const b2PolygonShape ground = MakeBox(5.0f, 0.5f);
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    b2Body* g = AddBody(world, ground, At(0, -0.5f, b2_staticBody));
    b2Body* b = AddBody(world, box, At(0, 0.49f));
    SolverRig rig(world, {g, b});
    ASSERT_EQ(rig.contacts.size(), 1u);
    b2Manifold* manifold = rig.contacts[0]->GetManifold();
    ASSERT_EQ(manifold->pointCount, 2);
    {
        // The inner scope returns this solver's stack memory before the next solver is built, and
        // confirms that the unmodified manifold is solved with two points.
        b2ContactSolver solver(&rig.def);
        solver.InitializeVelocityConstraints();
        EXPECT_EQ(solver.m_velocityConstraints[0].pointCount, 2);
    }
    manifold->points[1].localPoint = manifold->points[0].localPoint + b2Vec2(1e-4f, 0);
    b2ContactSolver solver(&rig.def);
    solver.InitializeVelocityConstraints();
    EXPECT_EQ(solver.m_velocityConstraints[0].pointCount, 1);
    EXPECT_EQ(manifold->pointCount, 2);
}

TEST(ContactSolver, PositionCorrectionLeavesTheSlopAndIsBounded)
{
    // A ball on a static ground: the push per iteration is 0.2 of the penetration beyond the
    // slop, at most the maximum correction.
    const struct
    {
        float depth;
        float moved;
        bool solved;
        float radius;
    } cases[] = {
        {0.004f, 0.0f, true, 0.5f}, {0.005f, 0.0f, true, 0.5f}, {0.5f, 0.099f, false, 0.5f}, {1.5f, 0.2f, false, 2.0f}};
    for (const auto& c : cases)
    {
        b2World world(b2Vec2(0, 0));
        const b2PolygonShape ground = MakeBox(5.0f, 0.5f);
        const b2CircleShape ball = MakeCircle(c.radius);
        b2Body* g = AddBody(world, ground, At(0, -0.5f, b2_staticBody));
        // The ground's surface lies its skin radius above the box.
        const float start = c.radius + ground.m_radius - c.depth;
        // The ground's box ends at y = 0, so the separation is exactly -depth. The deepest case
        // uses radius 2 to keep the ball's centre above that surface; with radius 0.5 it would
        // start almost one unit below it and the push could point another way.
        b2Body* b = AddBody(world, ball, At(0, start));
        SolverRig rig(world, {g, b});
        ASSERT_EQ(rig.contacts.size(), 1u) << c.depth;
        b2ContactSolver solver(&rig.def);
        // At depth 0.5 one call moves the ball 0.2 * (0.5 - 0.005) = 0.099. At depth 1.5 the same
        // formula gives 0.299, which is cut to 0.2. The result tells whether the penetration is
        // already small enough to stop iterating.
        EXPECT_EQ(solver.SolvePositionConstraints(), c.solved) << c.depth;
        EXPECT_NEAR(rig.positions[1].c.y - start, c.moved, 1e-4f) << c.depth;
        EXPECT_EQ(rig.positions[0].c.y, -0.5f);
    }
}

// The two arguments of the call are island indices, here the ground and the first ball. Other
// bodies count as immovable, although the third ball overlaps the first one (centres 0.8 apart,
// radii adding up to 1) and also sinks into the ground.
TEST(ContactSolver, TheTimeOfImpactPassLeavesAThirdBodyInPlace)
{
    b2World world(b2Vec2(0, 0));
    const b2PolygonShape ground = MakeBox(5.0f, 0.5f);
    const b2CircleShape ball = MakeCircle(0.5f);
    b2Body* g = AddBody(world, ground, At(0, -0.5f, b2_staticBody));
    b2Body* a = AddBody(world, ball, At(0, 0.3f));
    b2Body* third = AddBody(world, ball, At(0.8f, 0.3f));
    SolverRig rig(world, {g, a, third});
    ASSERT_GE(rig.contacts.size(), 2u);
    b2ContactSolver solver(&rig.def);
    for (int i = 0; i < 20; ++i)
        solver.SolveTOIPositionConstraints(0, 1);
    // Exact comparison is intended: the position must not be written with even a tiny correction.
    EXPECT_EQ(rig.positions[2].c.x, 0.8f);
    EXPECT_EQ(rig.positions[2].c.y, 0.3f);
    EXPECT_GT(rig.positions[1].c.y, 0.45f);
}

TEST(ContactSolver, FrictionStaysWithinItsCone)
{
    b2World world(b2Vec2(0, -10));
    const b2PolygonShape ground = MakeBox(5.0f, 0.5f);
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    b2Body* g = AddBody(world, ground, At(0, -0.5f, b2_staticBody));
    BodyOptions options = At(0, 0.49f);
    options.friction = 0.3f;
    b2Body* b = AddBody(world, box, options);
    b->SetLinearVelocity(b2Vec2(5.0f, -2.0f));
    SolverRig rig(world, {g, b});
    ASSERT_EQ(rig.contacts.size(), 1u);
    b2ContactSolver solver(&rig.def);
    solver.InitializeVelocityConstraints();
    // Friction is solved first in each iteration, bounded by the normal impulse it finds.
    for (int i = 0; i < 8; ++i)
    {
        const b2ContactVelocityConstraint& vc = solver.m_velocityConstraints[0];
        // Copied before solving, because vc refers to the live constraint and its impulses change
        // during the call. In the first round these are 0 for a new contact, so friction can do
        // nothing until the normal impulses have built up.
        float normalBefore[2] = {vc.points[0].normalImpulse, vc.points[1].normalImpulse};
        solver.SolveVelocityConstraints();
        for (int j = 0; j < vc.pointCount; ++j)
        {
            EXPECT_GE(vc.points[j].normalImpulse, 0.0f);
            EXPECT_LE(std::fabs(vc.points[j].tangentImpulse), vc.friction * normalBefore[j] + 1e-6f);
        }
    }
    // The box is still sliding: friction was bounded, not a full stop.
    EXPECT_GT(rig.velocities[1].v.x, 0.0f);
    // The fall at speed 2 has been stopped, apart from rounding.
    EXPECT_GE(rig.velocities[1].v.y, -1e-4f);
}
