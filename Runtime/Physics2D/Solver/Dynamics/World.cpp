#include "Runtime/Physics2D/Solver/Dynamics/World.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Physics2D/Solver/Collision/TimeOfImpact.h"
#include "Runtime/Physics2D/Solver/Common/SolverTimer.h"
#include "Runtime/Physics2D/Solver/Dynamics/Contacts/Contact.h"
#include "Runtime/Physics2D/Solver/Dynamics/Fixture.h"
#include "Runtime/Physics2D/Solver/Dynamics/Island.h"
#include "Runtime/Physics2D/Solver/Dynamics/Joints/Joint.h"
#include "Runtime/Physics2D/Solver/Dynamics/Joints/JointTypes.h"
#include "Runtime/Physics2D/Solver/Dynamics/TimeStep.h"

#include <new>

b2World::b2World(const b2Vec2& gravity)
{
    m_flags = e_clearForces;
    m_contactManager.m_allocator = &m_blockAllocator;
    m_bodyList = nullptr;
    m_jointList = nullptr;
    m_bodyCount = 0;
    m_jointCount = 0;
    m_gravity = gravity;
    m_allowSleep = true;
    m_inv_dt0 = 0.0f;
}

b2World::~b2World()
{
    // The block allocator's destructor returns every block; only the shapes' own heap (chain
    // vertices) and the proxy arrays need their destroy paths.
    for (b2Body* b = m_bodyList; b != nullptr; b = b->m_next)
    {
        for (b2Fixture* f = b->m_fixtureList; f != nullptr; f = f->m_next)
        {
            f->m_proxyCount = 0;
            f->Destroy(&m_blockAllocator);
        }
    }
}

b2Body* b2World::CreateBody(const b2BodyDef* def)
{
    if (IsLocked())
        return nullptr;

    void* memory = m_blockAllocator.Allocate(static_cast<int32_t>(sizeof(b2Body)));
    b2Body* b = new (memory) b2Body(def, this);
    b->m_prev = nullptr;
    b->m_next = m_bodyList;
    if (m_bodyList != nullptr)
        m_bodyList->m_prev = b;
    m_bodyList = b;
    ++m_bodyCount;
    return b;
}

void b2World::DestroyBody(b2Body* b)
{
    if (IsLocked())
        return;

    b2JointEdge* je = b->m_jointList;
    while (je != nullptr)
    {
        b2JointEdge* next = je->next;
        DestroyJoint(je->joint);
        b->m_jointList = next;
        je = next;
    }
    b->m_jointList = nullptr;

    b2ContactEdge* ce = b->m_contactList;
    while (ce != nullptr)
    {
        b2ContactEdge* next = ce->next;
        m_contactManager.Destroy(ce->contact);
        ce = next;
    }
    b->m_contactList = nullptr;

    b2Fixture* f = b->m_fixtureList;
    while (f != nullptr)
    {
        b2Fixture* next = f->m_next;
        f->DestroyProxies(&m_contactManager.m_broadPhase);
        f->Destroy(&m_blockAllocator);
        f->~b2Fixture();
        m_blockAllocator.Free(f, static_cast<int32_t>(sizeof(b2Fixture)));
        b->m_fixtureList = next;
        --b->m_fixtureCount;
        f = next;
    }
    b->m_fixtureList = nullptr;
    b->m_fixtureCount = 0;

    if (b->m_prev != nullptr)
        b->m_prev->m_next = b->m_next;
    if (b->m_next != nullptr)
        b->m_next->m_prev = b->m_prev;
    if (b == m_bodyList)
        m_bodyList = b->m_next;

    --m_bodyCount;
    b->~b2Body();
    m_blockAllocator.Free(b, static_cast<int32_t>(sizeof(b2Body)));
}

namespace
{
// Gear joints couple two revolute or prismatic joints; any other joint has none of the fields
// they read.
bool IsGearable(const b2Joint* joint)
{
    return joint != nullptr && (joint->m_type == e_revoluteJoint || joint->m_type == e_prismaticJoint);
}

bool AcceptsDefinition(const b2JointDef* def)
{
    if (def->type == e_gearJoint)
    {
        // The gear's bodies are the moving bodies of its two joints.
        const b2GearJointDef* gear = static_cast<const b2GearJointDef*>(def);
        return IsGearable(gear->joint1) && IsGearable(gear->joint2) && gear->joint1->m_bodyB != gear->joint2->m_bodyB;
    }
    if (def->bodyA == nullptr || def->bodyB == nullptr || def->bodyA == def->bodyB)
        return false;
    return true;
}

// Contacts between the joint's two bodies re-run the filter at the next collide.
void FlagContactsBetween(b2Body* bodyA, b2Body* bodyB)
{
    for (b2ContactEdge* edge = bodyB->GetContactList(); edge != nullptr; edge = edge->next)
    {
        if (edge->other == bodyA)
            edge->contact->FlagForFiltering();
    }
}
} // namespace

b2Joint* b2World::CreateJoint(const b2JointDef* def)
{
    if (IsLocked() || !AcceptsDefinition(def))
        return nullptr;

    b2Joint* j = b2Joint::Create(def, &m_blockAllocator);
    if (j == nullptr)
        return nullptr;

    j->m_prev = nullptr;
    j->m_next = m_jointList;
    if (m_jointList != nullptr)
        m_jointList->m_prev = j;
    m_jointList = j;
    ++m_jointCount;

    j->m_edgeA.joint = j;
    j->m_edgeA.other = j->m_bodyB;
    j->m_edgeA.prev = nullptr;
    j->m_edgeA.next = j->m_bodyA->m_jointList;
    if (j->m_bodyA->m_jointList != nullptr)
        j->m_bodyA->m_jointList->prev = &j->m_edgeA;
    j->m_bodyA->m_jointList = &j->m_edgeA;

    j->m_edgeB.joint = j;
    j->m_edgeB.other = j->m_bodyA;
    j->m_edgeB.prev = nullptr;
    j->m_edgeB.next = j->m_bodyB->m_jointList;
    if (j->m_bodyB->m_jointList != nullptr)
        j->m_bodyB->m_jointList->prev = &j->m_edgeB;
    j->m_bodyB->m_jointList = &j->m_edgeB;

    if (!def->collideConnected)
        FlagContactsBetween(j->m_bodyA, j->m_bodyB);
    return j;
}

void b2World::DestroyJoint(b2Joint* j)
{
    if (IsLocked())
        return;

    bool collideConnected = j->m_collideConnected;

    if (j->m_prev != nullptr)
        j->m_prev->m_next = j->m_next;
    if (j->m_next != nullptr)
        j->m_next->m_prev = j->m_prev;
    if (j == m_jointList)
        m_jointList = j->m_next;

    b2Body* bodyA = j->m_bodyA;
    b2Body* bodyB = j->m_bodyB;
    bodyA->SetAwake(true);
    bodyB->SetAwake(true);

    if (j->m_edgeA.prev != nullptr)
        j->m_edgeA.prev->next = j->m_edgeA.next;
    if (j->m_edgeA.next != nullptr)
        j->m_edgeA.next->prev = j->m_edgeA.prev;
    if (&j->m_edgeA == bodyA->m_jointList)
        bodyA->m_jointList = j->m_edgeA.next;
    j->m_edgeA.prev = nullptr;
    j->m_edgeA.next = nullptr;

    if (j->m_edgeB.prev != nullptr)
        j->m_edgeB.prev->next = j->m_edgeB.next;
    if (j->m_edgeB.next != nullptr)
        j->m_edgeB.next->prev = j->m_edgeB.prev;
    if (&j->m_edgeB == bodyB->m_jointList)
        bodyB->m_jointList = j->m_edgeB.next;
    j->m_edgeB.prev = nullptr;
    j->m_edgeB.next = nullptr;

    b2Joint::Destroy(j, &m_blockAllocator);
    --m_jointCount;

    if (!collideConnected)
        FlagContactsBetween(bodyA, bodyB);
}

void b2World::Solve(const b2TimeStep& step)
{
    m_profile.solveInit = 0.0f;
    m_profile.solveVelocity = 0.0f;
    m_profile.solvePosition = 0.0f;

    b2Island island(m_bodyCount, m_contactManager.m_contactCount, m_jointCount, &m_stackAllocator,
                    m_contactManager.m_contactListener);

    for (b2Body* b = m_bodyList; b != nullptr; b = b->m_next)
        b->m_flags &= static_cast<uint16_t>(~b2Body::e_islandFlag);
    for (b2Contact* c = m_contactManager.m_contactList; c != nullptr; c = c->m_next)
        c->m_flags &= ~static_cast<uint32_t>(b2Contact::e_islandFlag);
    for (b2Joint* j = m_jointList; j != nullptr; j = j->m_next)
        j->m_islandFlag = false;

    // An explicit stack: deep piles must not recurse.
    int32_t stackSize = m_bodyCount;
    b2Body** stack =
        static_cast<b2Body**>(m_stackAllocator.Allocate(stackSize * static_cast<int32_t>(sizeof(b2Body*))));
    const uint16_t seedMask = b2Body::e_islandFlag | b2Body::e_awakeFlag | b2Body::e_activeFlag;
    const uint16_t seedState = b2Body::e_awakeFlag | b2Body::e_activeFlag;
    for (b2Body* seed = m_bodyList; seed != nullptr; seed = seed->m_next)
    {
        if ((seed->m_flags & seedMask) != seedState)
            continue;
        if (seed->m_type == b2_staticBody)
            continue;

        island.Clear();
        int32_t stackCount = 0;
        stack[stackCount++] = seed;
        seed->m_flags |= b2Body::e_islandFlag;

        while (stackCount > 0)
        {
            b2Body* b = stack[--stackCount];
            island.Add(b);
            b->SetAwake(true);

            // Static bodies do not carry an island across them.
            if (b->m_type == b2_staticBody)
                continue;

            for (b2ContactEdge* ce = b->m_contactList; ce != nullptr; ce = ce->next)
            {
                b2Contact* contact = ce->contact;
                if ((contact->m_flags & b2Contact::e_islandFlag) != 0)
                    continue;
                const uint32_t live = b2Contact::e_enabledFlag | b2Contact::e_touchingFlag;
                if ((contact->m_flags & live) != live)
                    continue;
                if (contact->m_fixtureA->m_isSensor || contact->m_fixtureB->m_isSensor)
                    continue;
                if (contact->m_fixtureA->m_body->m_type != b2_dynamicBody &&
                    contact->m_fixtureB->m_body->m_type != b2_dynamicBody)
                    continue;

                island.Add(contact);
                contact->m_flags |= b2Contact::e_islandFlag;
                b2Body* other = ce->other;
                if ((other->m_flags & b2Body::e_islandFlag) != 0)
                    continue;
                TARVO_ASSERT(stackCount < stackSize);
                stack[stackCount++] = other;
                other->m_flags |= b2Body::e_islandFlag;
            }

            for (b2JointEdge* je = b->m_jointList; je != nullptr; je = je->next)
            {
                if (je->joint->m_islandFlag)
                    continue;
                b2Body* other = je->other;
                if (!other->IsActive())
                    continue;
                island.Add(je->joint);
                je->joint->m_islandFlag = true;
                if ((other->m_flags & b2Body::e_islandFlag) != 0)
                    continue;
                TARVO_ASSERT(stackCount < stackSize);
                stack[stackCount++] = other;
                other->m_flags |= b2Body::e_islandFlag;
            }
        }

        b2Profile profile;
        island.Solve(&profile, step, m_gravity, m_allowSleep);
        m_profile.solveInit += profile.solveInit;
        m_profile.solveVelocity += profile.solveVelocity;
        m_profile.solvePosition += profile.solvePosition;

        // A static body may join other islands.
        for (int32_t i = 0; i < island.m_bodyCount; ++i)
        {
            b2Body* b = island.m_bodies[i];
            if (b->m_type == b2_staticBody)
                b->m_flags &= static_cast<uint16_t>(~b2Body::e_islandFlag);
        }
    }
    m_stackAllocator.Free(stack);

    b2Timer timer;
    for (b2Body* b = m_bodyList; b != nullptr; b = b->m_next)
    {
        if ((b->m_flags & b2Body::e_islandFlag) == 0 || b->m_type == b2_staticBody)
            continue;
        b->SynchronizeFixtures();
    }
    m_contactManager.FindNewContacts();
    m_profile.broadphase = timer.GetMilliseconds();
}

namespace
{
void AdvanceBody(b2Body* body, float alpha)
{
    body->m_sweep.Advance(alpha);
    body->m_sweep.c = body->m_sweep.c0;
    body->m_sweep.a = body->m_sweep.a0;
    body->m_xf.q.Set(body->m_sweep.a);
    body->m_xf.p = body->m_sweep.c - b2Mul(body->m_xf.q, body->m_sweep.localCenter);
}

void RestoreBody(b2Body* body, const b2Sweep& sweep)
{
    body->m_sweep = sweep;
    body->m_xf.q.Set(body->m_sweep.a);
    body->m_xf.p = body->m_sweep.c - b2Mul(body->m_xf.q, body->m_sweep.localCenter);
}

// The contact's cached time of impact, computed when not yet cached this round; 1 when the pair
// does not qualify.
bool ComputeTOI(b2Contact* c, float* alphaOut)
{
    if ((c->m_flags & b2Contact::e_toiFlag) != 0)
    {
        *alphaOut = c->m_toi;
        return true;
    }
    b2Fixture* fA = c->m_fixtureA;
    b2Fixture* fB = c->m_fixtureB;
    if (fA->m_isSensor || fB->m_isSensor)
        return false;
    b2Body* bA = fA->m_body;
    b2Body* bB = fB->m_body;
    bool activeA = bA->IsAwake() && bA->m_type != b2_staticBody;
    bool activeB = bB->IsAwake() && bB->m_type != b2_staticBody;
    if (!activeA && !activeB)
        return false;
    // A fast pair needs a bullet on one side.
    if (!bA->IsBullet() && !bB->IsBullet())
        return false;

    float alpha0 = bA->m_sweep.alpha0;
    if (bA->m_sweep.alpha0 < bB->m_sweep.alpha0)
    {
        alpha0 = bB->m_sweep.alpha0;
        bA->m_sweep.Advance(alpha0);
    }
    else if (bB->m_sweep.alpha0 < bA->m_sweep.alpha0)
    {
        alpha0 = bA->m_sweep.alpha0;
        bB->m_sweep.Advance(alpha0);
    }

    b2TOIInput input;
    input.proxyA.Set(fA->m_shape, c->m_indexA);
    input.proxyB.Set(fB->m_shape, c->m_indexB);
    input.proxyA.m_radius = c->m_radiusA;
    input.proxyB.m_radius = c->m_radiusB;
    input.sweepA = bA->m_sweep;
    input.sweepB = bB->m_sweep;
    input.tMax = 1.0f;
    b2TOIOutput output;
    b2TimeOfImpact(&output, &input);

    float alpha = 1.0f;
    if (output.state == b2TOIOutput::e_touching)
        alpha = b2Min(alpha0 + (1.0f - alpha0) * output.t, 1.0f);
    c->m_toi = alpha;
    c->m_flags |= b2Contact::e_toiFlag;
    *alphaOut = alpha;
    return true;
}
} // namespace

void b2World::SolveTOI(const b2TimeStep& step)
{
    b2Island island(2 * b2_maxTOIContacts, b2_maxTOIContacts, 0, &m_stackAllocator, m_contactManager.m_contactListener);

    for (b2Body* b = m_bodyList; b != nullptr; b = b->m_next)
    {
        b->m_flags &= static_cast<uint16_t>(~b2Body::e_islandFlag);
        b->m_sweep.alpha0 = 0.0f;
    }
    for (b2Contact* c = m_contactManager.m_contactList; c != nullptr; c = c->m_next)
    {
        c->m_flags &= ~static_cast<uint32_t>(b2Contact::e_toiFlag | b2Contact::e_islandFlag);
        c->m_toiCount = 0;
        c->m_toi = 1.0f;
    }

    for (;;)
    {
        b2Contact* minContact = nullptr;
        float minAlpha = 1.0f;
        for (b2Contact* c = m_contactManager.m_contactList; c != nullptr; c = c->m_next)
        {
            if (!c->IsEnabled())
                continue;
            if (c->m_toiCount > b2_maxSubSteps)
                continue;
            float alpha = 1.0f;
            if (!ComputeTOI(c, &alpha))
                continue;
            if (alpha < minAlpha)
            {
                minContact = c;
                minAlpha = alpha;
            }
        }

        if (minContact == nullptr || 1.0f - 10.0f * b2_epsilon < minAlpha)
            break;

        b2Fixture* fA = minContact->m_fixtureA;
        b2Fixture* fB = minContact->m_fixtureB;
        b2Body* bA = fA->m_body;
        b2Body* bB = fB->m_body;
        b2Sweep backup1 = bA->m_sweep;
        b2Sweep backup2 = bB->m_sweep;
        AdvanceBody(bA, minAlpha);
        AdvanceBody(bB, minAlpha);

        minContact->Update(m_contactManager.m_contactListener);
        minContact->m_flags &= ~static_cast<uint32_t>(b2Contact::e_toiFlag);
        ++minContact->m_toiCount;

        if (!minContact->IsEnabled() || !minContact->IsTouching())
        {
            // A false event (the shapes graze): put the bodies back.
            minContact->SetEnabled(false);
            RestoreBody(bA, backup1);
            RestoreBody(bB, backup2);
            continue;
        }

        bA->SetAwake(true);
        bB->SetAwake(true);
        island.Clear();
        island.Add(bA);
        island.Add(bB);
        island.Add(minContact);
        bA->m_flags |= b2Body::e_islandFlag;
        bB->m_flags |= b2Body::e_islandFlag;
        minContact->m_flags |= b2Contact::e_islandFlag;

        b2Body* bodies[2] = {bA, bB};
        for (b2Body* body : bodies)
        {
            if (body->m_type != b2_dynamicBody)
                continue;
            for (b2ContactEdge* ce = body->m_contactList; ce != nullptr; ce = ce->next)
            {
                if (island.m_bodyCount == island.m_bodyCapacity || island.m_contactCount == island.m_contactCapacity)
                    break;
                b2Contact* contact = ce->contact;
                if ((contact->m_flags & b2Contact::e_islandFlag) != 0)
                    continue;
                b2Body* other = ce->other;
                if (other->m_type == b2_dynamicBody && !body->IsBullet() && !other->IsBullet())
                    continue;
                if (contact->m_fixtureA->m_isSensor || contact->m_fixtureB->m_isSensor)
                    continue;

                b2Sweep backup = other->m_sweep;
                if ((other->m_flags & b2Body::e_islandFlag) == 0)
                    AdvanceBody(other, minAlpha);
                contact->Update(m_contactManager.m_contactListener);
                if (!contact->IsEnabled() || !contact->IsTouching())
                {
                    RestoreBody(other, backup);
                    continue;
                }
                contact->m_flags |= b2Contact::e_islandFlag;
                island.Add(contact);
                if ((other->m_flags & b2Body::e_islandFlag) != 0)
                    continue;
                other->m_flags |= b2Body::e_islandFlag;
                if (other->m_type != b2_staticBody)
                    other->SetAwake(true);
                island.Add(other);
            }
        }

        b2TimeStep subStep;
        subStep.dt = (1.0f - minAlpha) * step.dt;
        subStep.inv_dt = 1.0f / subStep.dt;
        subStep.dtRatio = 1.0f;
        subStep.positionIterations = 20;
        subStep.velocityIterations = step.velocityIterations;
        subStep.warmStarting = false;
        island.SolveTOI(subStep, bA->m_islandIndex, bB->m_islandIndex);

        for (int32_t i = 0; i < island.m_bodyCount; ++i)
        {
            b2Body* body = island.m_bodies[i];
            body->m_flags &= static_cast<uint16_t>(~b2Body::e_islandFlag);
            if (body->m_type != b2_dynamicBody)
                continue;
            body->SynchronizeFixtures();
            for (b2ContactEdge* ce = body->m_contactList; ce != nullptr; ce = ce->next)
                ce->contact->m_flags &= ~static_cast<uint32_t>(b2Contact::e_toiFlag | b2Contact::e_islandFlag);
        }

        // Pairs the sub-step brought together get contacts before the next event is searched.
        m_contactManager.FindNewContacts();
    }
}

void b2World::Step(float dt, int32_t velocityIterations, int32_t positionIterations)
{
    b2Timer stepTimer;

    if ((m_flags & e_newFixture) != 0)
    {
        m_contactManager.FindNewContacts();
        m_flags &= ~static_cast<uint32_t>(e_newFixture);
    }

    m_flags |= e_locked;

    b2TimeStep step;
    step.dt = dt;
    step.velocityIterations = velocityIterations;
    step.positionIterations = positionIterations;
    step.inv_dt = dt > 0.0f ? 1.0f / dt : 0.0f;
    step.dtRatio = m_inv_dt0 * dt;
    step.warmStarting = true;

    {
        b2Timer timer;
        m_contactManager.Collide();
        m_profile.collide = timer.GetMilliseconds();
    }
    if (step.dt > 0.0f)
    {
        b2Timer timer;
        Solve(step);
        m_profile.solve = timer.GetMilliseconds();
    }
    if (step.dt > 0.0f)
    {
        b2Timer timer;
        SolveTOI(step);
        m_profile.solveTOI = timer.GetMilliseconds();
    }
    if (step.dt > 0.0f)
        m_inv_dt0 = step.inv_dt;

    if ((m_flags & e_clearForces) != 0)
    {
        for (b2Body* body = m_bodyList; body != nullptr; body = body->m_next)
        {
            body->m_force.SetZero();
            body->m_torque = 0.0f;
        }
    }

    // Triggers report begin and end against the poses the step reached.
    for (b2Contact* c = m_contactManager.m_contactList; c != nullptr; c = c->m_next)
    {
        if (!c->IsEnabled())
            continue;
        b2Fixture* fA = c->m_fixtureA;
        b2Fixture* fB = c->m_fixtureB;
        b2Body* bA = fA->m_body;
        b2Body* bB = fB->m_body;
        bool movingA = bA->IsAwake() && bA->m_type != b2_staticBody;
        bool movingB = bB->IsAwake() && bB->m_type != b2_staticBody;
        if ((movingA || movingB) && (fA->m_isSensor || fB->m_isSensor))
            c->Update(m_contactManager.m_contactListener);
    }

    m_profile.step = stepTimer.GetMilliseconds();
    m_flags &= ~static_cast<uint32_t>(e_locked);
}

namespace
{
// The adapters between the tree's leaf ids and the world's callbacks, one per query kind.
struct b2WorldQueryWrapper
{
    bool QueryCallback(int32_t proxyId)
    {
        const b2FixtureProxy* proxy = static_cast<const b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
        return callback->ReportFixture(proxy->fixture);
    }

    const b2BroadPhase* broadPhase;
    b2QueryCallback* callback;
};

struct b2WorldQueryProxyWrapper
{
    bool QueryCallback(int32_t proxyId)
    {
        b2FixtureProxy* proxy = static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
        return callback->ReportProxy(proxy);
    }

    const b2BroadPhase* broadPhase;
    b2QueryProxyCallback* callback;
};

struct b2WorldRayCastWrapper
{
    float RayCastCallback(const b2RayCastInput& input, int32_t proxyId)
    {
        const b2FixtureProxy* proxy = static_cast<const b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
        b2Fixture* fixture = proxy->fixture;
        b2RayCastOutput output;
        if (!fixture->GetShape()->RayCast(&output, input, fixture->GetBody()->GetTransform(), proxy->childIndex))
            return input.maxFraction;
        const float fraction = output.fraction;
        const b2Vec2 point = (1.0f - fraction) * input.p1 + fraction * input.p2;
        return callback->ReportFixture(fixture, point, output.normal, fraction);
    }

    const b2BroadPhase* broadPhase;
    b2RayCastCallback* callback;
};
} // namespace

void b2World::QueryAABB(b2QueryCallback* callback, const b2AABB& aabb) const
{
    b2WorldQueryWrapper wrapper{&m_contactManager.m_broadPhase, callback};
    m_contactManager.m_broadPhase.GetTree().Query(&wrapper, aabb);
}

void b2World::QueryAABBProxies(b2QueryProxyCallback* callback, const b2AABB& aabb) const
{
    b2WorldQueryProxyWrapper wrapper{&m_contactManager.m_broadPhase, callback};
    m_contactManager.m_broadPhase.GetTree().Query(&wrapper, aabb);
}

void b2World::RayCast(b2RayCastCallback* callback, const b2Vec2& point1, const b2Vec2& point2) const
{
    b2WorldRayCastWrapper wrapper{&m_contactManager.m_broadPhase, callback};
    b2RayCastInput input;
    input.maxFraction = 1.0f;
    input.p1 = point1;
    input.p2 = point2;
    m_contactManager.m_broadPhase.GetTree().RayCast(&wrapper, input);
}
