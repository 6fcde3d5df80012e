/*
 * Advances one group of bodies by a step, working on flat position and velocity arrays that are
 * indexed by each body's place in the island. Solve loads body state into the arrays, applies
 * forces, iterates velocity constraints, integrates, corrects positions, writes the result back
 * and then decides on sleep. SolveTOI is the shorter variant for a time-of-impact sub-step: it
 * corrects positions first, and handles contacts but no joints or forces. Both end by reporting
 * contact impulses to the listener.
 */
#include "Runtime/Physics2D/Solver/Dynamics/Island.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Physics2D/Solver/Common/SolverTimer.h"
#include "Runtime/Physics2D/Solver/Common/StackAllocator.h"
#include "Runtime/Physics2D/Solver/Dynamics/Body.h"
#include "Runtime/Physics2D/Solver/Dynamics/Contacts/Contact.h"
#include "Runtime/Physics2D/Solver/Dynamics/Contacts/ContactSolver.h"
#include "Runtime/Physics2D/Solver/Dynamics/Joints/Joint.h"
#include "Runtime/Physics2D/Solver/Dynamics/World.h"
#include "Runtime/Physics2D/Solver/Dynamics/WorldCallbacks.h"

#include <cfloat>

// Capacities are fixed for the island's lifetime; the arrays come from a stack allocator and do
// not grow.
b2Island::b2Island(int32_t bodyCapacity, int32_t contactCapacity, int32_t jointCapacity, b2StackAllocator* allocator,
                   b2ContactListener* listener)
{
    m_bodyCapacity = bodyCapacity;
    m_contactCapacity = contactCapacity;
    m_jointCapacity = jointCapacity;
    m_bodyCount = 0;
    m_contactCount = 0;
    m_jointCount = 0;
    m_allocator = allocator;
    m_listener = listener;
    m_bodies = static_cast<b2Body**>(allocator->Allocate(bodyCapacity * static_cast<int32_t>(sizeof(b2Body*))));
    m_contacts =
        static_cast<b2Contact**>(allocator->Allocate(contactCapacity * static_cast<int32_t>(sizeof(b2Contact*))));
    m_joints = static_cast<b2Joint**>(allocator->Allocate(jointCapacity * static_cast<int32_t>(sizeof(b2Joint*))));
    m_velocities =
        static_cast<b2Velocity*>(allocator->Allocate(bodyCapacity * static_cast<int32_t>(sizeof(b2Velocity))));
    m_positions =
        static_cast<b2Position*>(allocator->Allocate(bodyCapacity * static_cast<int32_t>(sizeof(b2Position))));
}

b2Island::~b2Island()
{
    // Reverse order of the constructor's allocations, as a stack allocator requires.
    m_allocator->Free(m_positions);
    m_allocator->Free(m_velocities);
    m_allocator->Free(m_joints);
    m_allocator->Free(m_contacts);
    m_allocator->Free(m_bodies);
}

void b2Island::Add(b2Body* body)
{
    TARVO_ASSERT(m_bodyCount < m_bodyCapacity);
    // The index names the body's slot in m_positions and m_velocities, so it has to be set before
    // any constraint looks the body up.
    body->m_islandIndex = m_bodyCount;
    m_bodies[m_bodyCount++] = body;
}

namespace
{
// Positions from velocities over h, each body's translation and rotation capped for the step.
void IntegratePositions(b2Position* positions, b2Velocity* velocities, int32_t count, float h)
{
    for (int32_t i = 0; i < count; ++i)
    {
        b2Vec2 c = positions[i].c;
        float a = positions[i].a;
        b2Vec2 v = velocities[i].v;
        float w = velocities[i].w;

        // The cap is applied to the velocity and the lowered value is stored, so the body also
        // leaves the step slower. If the limit were 2 and h * v had length 8, v would be scaled by
        // 0.25 and the body would move exactly 2.
        b2Vec2 translation = h * v;
        if (b2Dot(translation, translation) > b2_maxTranslationSquared)
            v *= b2_maxTranslation / translation.Length();
        float rotation = h * w;
        if (rotation * rotation > b2_maxRotationSquared)
            w *= b2_maxRotation / std::fabs(rotation);

        c += h * v;
        a += h * w;
        positions[i].c = c;
        positions[i].a = a;
        velocities[i].v = v;
        velocities[i].w = w;
    }
}

// The solver moves the center of mass, while m_xf.p is the body's origin. The rotation must be set
// first because the origin is found through it: with angle 0, center (5, 0) and local center (1,
// 0), the origin lands at (4, 0).
void WriteBack(b2Body* body, const b2Position& position, const b2Velocity& velocity)
{
    body->m_sweep.c = position.c;
    body->m_sweep.a = position.a;
    body->m_linearVelocity = velocity.v;
    body->m_angularVelocity = velocity.w;
    body->m_xf.q.Set(body->m_sweep.a);
    body->m_xf.p = body->m_sweep.c - b2Mul(body->m_xf.q, body->m_sweep.localCenter);
}
} // namespace

void b2Island::Solve(b2Profile* profile, const b2TimeStep& step, const b2Vec2& gravity, bool allowSleep)
{
    b2Timer timer;
    float h = step.dt;

    for (int32_t i = 0; i < m_bodyCount; ++i)
    {
        b2Body* b = m_bodies[i];
        b2Vec2 c = b->m_sweep.c;
        float a = b->m_sweep.a;
        b2Vec2 v = b->m_linearVelocity;
        float w = b->m_angularVelocity;
        // The pose at the start of the step is kept in c0 and a0; WriteBack changes c and a only,
        // so the sweep then spans the whole motion.
        b->m_sweep.c0 = c;
        b->m_sweep.a0 = a;
        // Static and kinematic bodies keep their velocity, untouched by gravity, force or damping.
        if (b->m_type == b2_dynamicBody)
        {
            v += h * (b->m_gravityScale * gravity + b->m_invMass * b->m_force);
            w += h * b->m_invI * b->m_torque;
            // Pade approximation of the damping ODE: stable for any h.
            v *= 1.0f / (1.0f + h * b->m_linearDamping);
            // With h * damping = 10 the factor is 1/11, so the speed shrinks but keeps its sign,
            // where a plain 1 - 10 would reverse it ninefold.
            w *= 1.0f / (1.0f + h * b->m_angularDamping);
        }
        m_positions[i].c = c;
        m_positions[i].a = a;
        m_velocities[i].v = v;
        m_velocities[i].w = w;
    }

    timer.Reset();
    b2SolverData solverData;
    solverData.step = step;
    solverData.positions = m_positions;
    solverData.velocities = m_velocities;

    b2ContactSolverDef contactSolverDef;
    contactSolverDef.step = step;
    contactSolverDef.contacts = m_contacts;
    contactSolverDef.count = m_contactCount;
    contactSolverDef.positions = m_positions;
    contactSolverDef.velocities = m_velocities;
    contactSolverDef.allocator = m_allocator;
    // Shares the island's stack allocator; as a local it is destroyed before the island frees its
    // own arrays, which keeps the stack order.
    b2ContactSolver contactSolver(&contactSolverDef);
    contactSolver.InitializeVelocityConstraints();
    if (step.warmStarting)
        contactSolver.WarmStart();
    // Joints receive the step settings through solverData and do their own warm starting in this
    // call.
    for (int32_t i = 0; i < m_jointCount; ++i)
        m_joints[i]->InitVelocityConstraints(solverData);
    profile->solveInit = timer.GetMilliseconds();

    timer.Reset();
    for (int32_t i = 0; i < step.velocityIterations; ++i)
    {
        // Contacts are solved after the joints in each pass, so they have the last word and
        // leftover error falls on the joints rather than on penetration.
        for (int32_t j = 0; j < m_jointCount; ++j)
            m_joints[j]->SolveVelocityConstraints(solverData);
        contactSolver.SolveVelocityConstraints();
    }
    // Saved once the iterations are done, so that the next step can warm start from the final
    // impulses.
    contactSolver.StoreImpulses();
    profile->solveVelocity = timer.GetMilliseconds();

    // Runs after the velocity iterations, so bodies move with velocities that already respect the
    // constraints.
    IntegratePositions(m_positions, m_velocities, m_bodyCount, h);

    timer.Reset();
    // Stays false when the iterations run out, or when there are none, and then blocks sleeping
    // below.
    bool positionSolved = false;
    for (int32_t i = 0; i < step.positionIterations; ++i)
    {
        bool contactsOkay = contactSolver.SolvePositionConstraints();
        bool jointsOkay = true;
        for (int32_t j = 0; j < m_jointCount; ++j)
        {
            // The call stands apart from the && so that a joint is still solved after an earlier
            // one has failed.
            bool jointOkay = m_joints[j]->SolvePositionConstraints(solverData);
            jointsOkay = jointsOkay && jointOkay;
        }
        if (contactsOkay && jointsOkay)
        {
            positionSolved = true;
            break;
        }
    }

    for (int32_t i = 0; i < m_bodyCount; ++i)
    {
        b2Body* body = m_bodies[i];
        if (body->m_type != b2_staticBody)
            WriteBack(body, m_positions[i], m_velocities[i]);
    }
    profile->solvePosition = timer.GetMilliseconds();

    // Comes after the write-back, so a listener sees the bodies at their new poses.
    Report(contactSolver.m_velocityConstraints);

    if (allowSleep)
    {
        // Holds the shortest rest time among the non-static bodies, since the group sleeps as a
        // whole. Rest times of 0.4 and 0.1 give 0.1, and one body that moves too fast or has
        // auto-sleep off brings it to 0.
        float minSleepTime = FLT_MAX;
        const float linTolSqr = b2_linearSleepTolerance * b2_linearSleepTolerance;
        const float angTolSqr = b2_angularSleepTolerance * b2_angularSleepTolerance;
        for (int32_t i = 0; i < m_bodyCount; ++i)
        {
            b2Body* b = m_bodies[i];
            if (b->m_type == b2_staticBody)
                continue;
            if ((b->m_flags & b2Body::e_autoSleepFlag) == 0 ||
                b->m_angularVelocity * b->m_angularVelocity > angTolSqr ||
                b2Dot(b->m_linearVelocity, b->m_linearVelocity) > linTolSqr)
            {
                b->m_sleepTime = 0.0f;
                minSleepTime = 0.0f;
            }
            else
            {
                b->m_sleepTime += h;
                minSleepTime = b2Min(minSleepTime, b->m_sleepTime);
            }
        }
        if (minSleepTime >= b2_timeToSleep && positionSolved)
        {
            for (int32_t i = 0; i < m_bodyCount; ++i)
                m_bodies[i]->SetAwake(false);
        }
    }
}

// Order matters here: the position pass separates the impact pair, their sweeps restart from
// there, and only then are velocity constraints built from the corrected positions. Gravity and
// forces are left out because the regular solve applies them. The other bodies keep their c0 and
// a0.
void b2Island::SolveTOI(const b2TimeStep& subStep, int32_t toiIndexA, int32_t toiIndexB)
{
    TARVO_ASSERT(toiIndexA < m_bodyCount);
    TARVO_ASSERT(toiIndexB < m_bodyCount);

    for (int32_t i = 0; i < m_bodyCount; ++i)
    {
        b2Body* b = m_bodies[i];
        m_positions[i].c = b->m_sweep.c;
        m_positions[i].a = b->m_sweep.a;
        m_velocities[i].v = b->m_linearVelocity;
        m_velocities[i].w = b->m_angularVelocity;
    }

    b2ContactSolverDef contactSolverDef;
    contactSolverDef.contacts = m_contacts;
    contactSolverDef.count = m_contactCount;
    contactSolverDef.allocator = m_allocator;
    contactSolverDef.step = subStep;
    contactSolverDef.positions = m_positions;
    contactSolverDef.velocities = m_velocities;
    b2ContactSolver contactSolver(&contactSolverDef);

    for (int32_t i = 0; i < subStep.positionIterations; ++i)
    {
        if (contactSolver.SolveTOIPositionConstraints(toiIndexA, toiIndexB))
            break;
    }

    // The impact bodies continue from the resolved pose.
    m_bodies[toiIndexA]->m_sweep.c0 = m_positions[toiIndexA].c;
    m_bodies[toiIndexA]->m_sweep.a0 = m_positions[toiIndexA].a;
    m_bodies[toiIndexB]->m_sweep.c0 = m_positions[toiIndexB].c;
    m_bodies[toiIndexB]->m_sweep.a0 = m_positions[toiIndexB].a;

    // No warm starting, and the impulses stay those of the regular solve.
    contactSolver.InitializeVelocityConstraints();
    for (int32_t i = 0; i < subStep.velocityIterations; ++i)
        contactSolver.SolveVelocityConstraints();

    IntegratePositions(m_positions, m_velocities, m_bodyCount, subStep.dt);
    // With c0 already reset, the impact bodies' sweeps now run from the resolved pose to the end
    // of the sub-step.
    for (int32_t i = 0; i < m_bodyCount; ++i)
        WriteBack(m_bodies[i], m_positions[i], m_velocities[i]);

    Report(contactSolver.m_velocityConstraints);
}

// constraints must hold one entry per contact in the order of m_contacts, as the two are matched
// by index.
void b2Island::Report(const b2ContactVelocityConstraint* constraints)
{
    if (m_listener == nullptr)
        return;
    for (int32_t i = 0; i < m_contactCount; ++i)
    {
        b2Contact* c = m_contacts[i];
        const b2ContactVelocityConstraint* vc = constraints + i;
        // A local reused for nothing beyond this call: only its first count entries are filled,
        // and the listener must copy what it wants to keep.
        b2ContactImpulse impulse;
        impulse.count = vc->pointCount;
        for (int32_t j = 0; j < vc->pointCount; ++j)
        {
            impulse.normalImpulses[j] = vc->points[j].normalImpulse;
            impulse.tangentImpulses[j] = vc->points[j].tangentImpulse;
        }
        m_listener->PostSolve(c, &impulse);
    }
}
