/*
 * Checks bodies inside a world: how mass data is derived from fixtures and the owner component,
 * what changes of type or activity do to proxies and contacts, and what a locked world refuses.
 * The mass tests read results from both the body and the FakeOwner attached to it, which also
 * counts its resets. The contact tests place unit boxes at chosen distances and call Pass to find
 * and update pairs. Contacts disappear at once when a body changes, but new ones appear in the
 * next Pass.
 */
#include "Runtime/Physics2D/Solver/Collision/Shapes/ChainShape.h"
#include "Tests/Runtime/Physics2D/Solver/Dynamics/WorldTestSupport.h"

#include <gtest/gtest.h>

using namespace solvertest;

TEST(BodyMass, TheEngineMassRules)
{
    // A unit square centred at (1, 0): mass = density, inertia about the origin 7/6 density, about
    // its centre 1/6 density.
    const b2PolygonShape offCentre = MakeBox(0.5f, 0.5f, 1.0f, 0.0f);
    // Clamped cases on a centred square (7/6 becomes 1/6).
    const b2PolygonShape centred = MakeBox(0.5f, 0.5f);
    // The rows cover both sources of mass. With autoMass the shapes decide and the owner's 7 is
    // overwritten; without it the owner's mass is kept and the inertia is scaled to match. With an
    // owner mass of 2 and shapes of mass 1, the inertia of 1/6 becomes 2/6.
    const struct
    {
        const char* name;
        bool autoMass;
        float ownerMass;
        float density;
        bool sensor;
        bool fixedRotation;
        bool hasInertia;
        float inertia;
        // Clamping applies to the mass and not to the inertia: density 0.00001 gives a mass of
        // 0.0001 but an inertia of 0.00001 / 6. With sensors or zero density alone, automatic mass
        // falls back to 1.
        float mass;        // body and component afterwards
        // Fixed rotation gives zero here even when the owner has an explicit inertia of 5.
        float bodyInertia; // about the centre of mass
    } cases[] = {
        {"auto clamps up", true, 7.0f, 0.00001f, false, false, false, 0, 0.0001f, 0.00001f / 6.0f},
        {"auto clamps down", true, 7.0f, 2000000.0f, false, false, false, 0, 1000000.0f, 2000000.0f / 6.0f},
        {"auto plain", true, 7.0f, 3.0f, false, false, false, 0, 3.0f, 0.5f},
        {"sensor only", true, 7.0f, 3.0f, true, false, false, 0, 1.0f, 1.0f},
        {"zero density", true, 7.0f, 0.0f, false, false, false, 0, 1.0f, 1.0f},
        {"no shape inertia, explicit", false, 3.0f, 0.0f, false, false, true, 0.25f, 3.0f, 0.25f},
        {"no shape inertia, fixed", false, 3.0f, 0.0f, false, true, false, 0, 3.0f, 0.0f},
        {"component twice the shapes", false, 2.0f, 1.0f, false, false, false, 0, 2.0f, 2.0f / 6.0f},
        {"explicit inertia wins", false, 2.0f, 1.0f, false, false, true, 5.0f, 2.0f, 5.0f},
        {"fixed rotation", true, 7.0f, 1.0f, false, true, true, 5.0f, 1.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        b2World world(b2Vec2(0, 0));
        FakeOwner owner;
        owner.useAutoMass = c.autoMass;
        owner.mass = c.ownerMass;
        owner.hasInertia = c.hasInertia;
        owner.inertia = c.inertia;
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.fixedRotation = c.fixedRotation;
        def.userData = &owner;
        b2Body* body = world.CreateBody(&def);
        b2FixtureDef fixtureDef;
        // The clamped rows use the centred square because it needs no shift from origin to centre,
        // so the expected inertia does not depend on which mass a shift would use. Zero density
        // with autoMass also counts as clamped here.
        const bool clamped = c.autoMass && (c.density < 0.0001f || c.density > 1000000.0f);
        fixtureDef.shape = clamped ? &centred : &offCentre;
        fixtureDef.density = c.density;
        fixtureDef.isSensor = c.sensor;
        // The false holds back the mass reset, so the explicit call below is the one reset counted
        // by the owner.
        body->CreateFixture(&fixtureDef, false);
        body->ResetMassData();

        EXPECT_NEAR(body->GetMass(), c.mass, c.mass * 1e-5f) << c.name;
        EXPECT_NEAR(owner.mass, c.mass, c.mass * 1e-5f) << c.name;
        EXPECT_NEAR(body->GetInverseMass(), 1.0f / c.mass, 1e-5f / c.mass) << c.name;
        // For the offset square the inertia about the centre is a difference, 3.5 - 3 = 0.5 at
        // density 3, which loses digits. The tolerance is therefore wider than for the mass.
        EXPECT_NEAR(body->GetInertia(), c.bodyInertia, c.bodyInertia * 2e-3f) << c.name;
        // Zero inertia has zero as its inverse, which keeps a body with fixed rotation from
        // dividing by zero.
        EXPECT_EQ(body->GetInverseInertia(), c.bodyInertia > 0.0f ? 1.0f / body->GetInertia() : 0.0f) << c.name;
        EXPECT_EQ(owner.resets, 1) << c.name;
        EXPECT_EQ(owner.destructionResets, 0) << c.name;
        // A sensor or a fixture of zero density does not move the centre of mass, so the centre
        // stays at the body's origin.
        const bool massive = c.density > 0.0f && !c.sensor;
        EXPECT_FLOAT_EQ(body->GetLocalCenter().x, massive && !clamped ? 1.0f : 0.0f) << c.name;
    }
}

TEST(BodyMass, ExplicitCentreKeepsTheOriginVelocityAndStaticBodiesSkipTheRules)
{
    b2World world(b2Vec2(0, 0));
    FakeOwner owner;
    owner.useAutoMass = false;
    owner.mass = 2.0f;
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    BodyOptions options;
    options.owner = &owner;
    b2Body* body = AddBody(world, box, options);
    body->SetLinearVelocity(b2Vec2(1, 2));
    body->SetAngularVelocity(3.0f);
    // While the centre of mass is at the origin, the body's linear velocity is also the velocity
    // of its origin.
    const b2Vec2 originVelocity = body->GetLinearVelocity(); // centre at the origin so far

    owner.hasCenter = true;
    owner.center = b2Vec2(0.5f, -1.0f);
    // The stored velocity belongs to the centre, so moving the centre must change it. Here it
    // becomes (1, 2) + 3 x (0.5, -1) = (4, 3.5), and the origin keeps moving at (1, 2).
    body->ResetMassData();
    EXPECT_FLOAT_EQ(body->GetLocalCenter().x, 0.5f);
    EXPECT_FLOAT_EQ(body->GetWorldCenter().y, -1.0f);
    // Velocity of the origin = centre velocity + w x (origin - centre).
    const b2Vec2 atOrigin = body->GetLinearVelocity() + b2Cross(3.0f, -body->GetWorldCenter());
    EXPECT_NEAR(atOrigin.x, originVelocity.x, 1e-5f);
    EXPECT_NEAR(atOrigin.y, originVelocity.y, 1e-5f);

    // Taken after the reset above, so that the comparison at the end covers SetType alone.
    const int resets = owner.resets;
    body->SetType(b2_kinematicBody);
    EXPECT_EQ(body->GetMass(), 0.0f);
    EXPECT_EQ(body->GetInertia(), 0.0f);
    // A kinematic body drops the explicit centre and uses its origin again.
    EXPECT_EQ(body->GetWorldCenter(), body->GetPosition());
    EXPECT_EQ(owner.resets, resets);
}

TEST(Body, SetTypeToStaticStopsSleepsAndDropsContacts)
{
    b2World world(b2Vec2(0, 0));
    RecordingListener listener;
    world.SetContactListener(&listener);
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    b2Body* a = AddBody(world, box);
    AddBody(world, box, At(0.9f, 0));  // touching
    // The gap between the shapes is 0.1, which the margins of the fat boxes bridge. That creates a
    // contact without a begin event, so there are two contacts and one begin.
    AddBody(world, box, At(-1.1f, 0)); // fat boxes overlap, shapes apart
    Pass(world);
    ASSERT_EQ(ContactCount(a), 2);
    ASSERT_EQ(listener.begins.size(), 1u);

    a->SetLinearVelocity(b2Vec2(4, 0));
    a->SetAngularVelocity(1);
    // The velocities, the awake flag and the contacts must all change within this call, before
    // another Pass.
    a->SetType(b2_staticBody);
    EXPECT_EQ(a->GetLinearVelocity(), b2Vec2(0, 0));
    EXPECT_EQ(a->GetAngularVelocity(), 0.0f);
    EXPECT_FALSE(a->IsAwake());
    EXPECT_EQ(ContactCount(a), 0);
    EXPECT_EQ(world.GetContactCount(), 0);
    EXPECT_EQ(listener.ends.size(), 1u); // the touching one only

    // The proxies were touched: the pairs with the dynamic neighbours come back.
    Pass(world);
    // Both neighbours are dynamic, so their pairs with the now static body are still allowed.
    EXPECT_EQ(ContactCount(a), 2);

    // Unchanged type: nothing happens.
    a->SetType(b2_staticBody);
    // A repeated type must return early: dropping the contacts again would leave zero here until
    // another Pass.
    EXPECT_EQ(ContactCount(a), 2);
}

TEST(Body, DeactivationDropsProxiesAndContactsUntilTheNextPairSearch)
{
    b2World world(b2Vec2(0, 0));
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    b2Body* a = AddBody(world, box);
    b2Body* b = AddBody(world, box, At(0.9f, 0));
    Pass(world);
    ASSERT_EQ(world.GetContactCount(), 1);

    a->SetActive(false);
    EXPECT_EQ(a->GetFixtureList()->GetProxyCount(), 0);
    EXPECT_EQ(world.GetContactCount(), 0);
    // The proxy that remains belongs to b.
    EXPECT_EQ(world.GetContactManager().m_broadPhase.GetProxyCount(), 1);

    a->SetActive(true);
    EXPECT_EQ(a->GetFixtureList()->GetProxyCount(), 1);
    // Reactivation creates the proxy at once, but the contact waits for the pair search in Pass.
    EXPECT_EQ(world.GetContactCount(), 0);
    Pass(world);
    EXPECT_EQ(world.GetContactCount(), 1);

    // Proxies come back at the current transform.
    a->SetActive(false);
    // Moved while it has no proxy. The new proxy must be built at x = 50, far from b; one built at
    // the old place would bring the contact back.
    a->SetTransform(b2Vec2(50, 0), 0);
    a->SetActive(true);
    Pass(world);
    EXPECT_EQ(world.GetContactCount(), 0);
    EXPECT_EQ(ContactCount(b), 0);
}

// Two static bodies are the one pair in the table without a contact; two kinematic bodies do get
// one. Static against dynamic is listed in both orders because the result must not depend on which
// body comes first.
TEST(Body, WhichTypePairsGetContacts)
{
    const struct
    {
        b2BodyType a, b;
        bool contact;
    } cases[] = {
        {b2_staticBody, b2_staticBody, false},      {b2_kinematicBody, b2_staticBody, true},
        {b2_kinematicBody, b2_kinematicBody, true}, {b2_dynamicBody, b2_staticBody, true},
        {b2_staticBody, b2_dynamicBody, true},
    };
    for (const auto& c : cases)
    {
        b2World world(b2Vec2(0, 0));
        const b2PolygonShape box = MakeBox(0.5f, 0.5f);
        b2Body* a = AddBody(world, box, At(0, 0, c.a));
        // The boxes overlap by half their width, so the body types alone decide the result.
        b2Body* b = AddBody(world, box, At(0.5f, 0, c.b));
        Pass(world);
        EXPECT_EQ(world.GetContactCount(), c.contact ? 1 : 0) << c.a << "/" << c.b;
        EXPECT_EQ(a->ShouldCollide(b), c.contact);
    }
    // Two fixtures of one body never pair.
    b2World world(b2Vec2(0, 0));
    // Both fixtures use the same box at the same place, so they overlap completely and sharing a
    // body is what prevents the contact.
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    b2Body* body = AddBody(world, box);
    b2FixtureDef second;
    second.shape = &box;
    body->CreateFixture(&second);
    Pass(world);
    EXPECT_EQ(world.GetContactCount(), 0);
}

TEST(World, LockedWorldRefusesChangesAndDestroyReleasesEverything)
{
    const int before = LiveLabelBlocks();
    {
        b2World world(b2Vec2(0, -10));
        const b2PolygonShape box = MakeBox(0.5f, 0.5f);
        b2Body* a = AddBody(world, box);
        b2Body* b = AddBody(world, box, At(0.5f, 0));
        EXPECT_EQ(world.GetBodyCount(), 2);
        EXPECT_EQ(world.GetBodyList(), b); // newest first

        // Sets the lock flag by hand, which tests the refusals without running a step.
        world.m_flags |= b2World::e_locked;
        b2BodyDef def;
        EXPECT_EQ(world.CreateBody(&def), nullptr);
        b2FixtureDef fixtureDef;
        fixtureDef.shape = &box;
        EXPECT_EQ(a->CreateFixture(&fixtureDef), nullptr);
        // Methods without a return value ignore the call while the world is locked, so the test
        // reads the state back to see that nothing changed.
        a->SetType(b2_staticBody);
        EXPECT_EQ(a->GetType(), b2_dynamicBody);
        a->SetTransform(b2Vec2(9, 9), 0);
        EXPECT_EQ(a->GetPosition(), b2Vec2(0, 0));
        world.DestroyBody(a);
        EXPECT_EQ(world.GetBodyCount(), 2);
        // Changes are accepted again from here; with the flag left set, the DestroyBody call below
        // would be refused too.
        world.m_flags &= ~static_cast<uint32_t>(b2World::e_locked);

        Pass(world);
        EXPECT_EQ(world.GetContactCount(), 1);
        // Destroying a body also removes its contacts from the other body's list and its proxies
        // from the broad phase.
        world.DestroyBody(b);
        EXPECT_EQ(world.GetBodyCount(), 1);
        EXPECT_EQ(world.GetContactCount(), 0);
        EXPECT_EQ(ContactCount(a), 0);
        EXPECT_EQ(world.GetContactManager().m_broadPhase.GetProxyCount(), 1);

        // The world's destructor releases the rest, a chain's own vertex block included.
        b2ChainShape chain;
        // The local chain is declared after the world and so is destroyed before it. Both are gone
        // when the blocks are counted.
        const b2Vec2 points[3] = {b2Vec2(-5, -1), b2Vec2(0, -1.5f), b2Vec2(5, -1)};
        ASSERT_TRUE(chain.CreateChain(points, 3));
        AddBody(world, chain, At(0, 0, b2_staticBody));
        Pass(world);
    }
    // Read after the scope has closed, when the world's destructor has run with one box and the
    // chain body still in it.
    EXPECT_EQ(LiveLabelBlocks(), before);
}
