/*
 * Checks single contacts: which class a pair of shape types gets, which fixture becomes A, and
 * what an update copies, keeps or reports. ShapeSet supplies one shape per type and Pair sets up a
 * two-body world with a recording listener. Some tests call b2Contact::Create directly and must
 * destroy the result themselves, while others let Pass create the contact and then update it
 * again. The last test creates contacts from several threads at once.
 */
#include "Runtime/Physics2D/Solver/Collision/Shapes/CapsuleShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/ChainShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/EdgeShape.h"
#include "Runtime/Physics2D/Solver/Dynamics/Contacts/ContactClasses.h"
#include "Tests/Runtime/Physics2D/Solver/Dynamics/WorldTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <typeinfo>

using namespace solvertest;

namespace
{
// One shape of every type, small and around the origin.
struct ShapeSet
{
    // The sizes only need to give valid shapes, as the registry tests do not depend on where the
    // shapes touch.
    ShapeSet()
    {
        circle = MakeCircle(0.5f);
        edge.m_vertex1 = b2Vec2(-1, 0);
        edge.m_vertex2 = b2Vec2(1, 0);
        polygon = MakeBox(0.5f, 0.5f);
        const b2Vec2 points[3] = {b2Vec2(-1, 0), b2Vec2(0, 0.2f), b2Vec2(1, 0)};
        chain.CreateChain(points, 3);
        capsule.m_p1 = b2Vec2(-0.5f, 0);
        capsule.m_p2 = b2Vec2(0.5f, 0);
        capsule.m_radius = 0.25f;
    }
    const b2Shape* Get(int type) const
    {
        // The order must match the numeric shape types, because callers index by type: 0 circle, 1
        // edge, 2 polygon, 3 chain, 4 capsule. The returned pointer refers to a member, so the set
        // must outlive its users.
        const b2Shape* shapes[5] = {&circle, &edge, &polygon, &chain, &capsule};
        return shapes[type];
    }
    b2CircleShape circle;
    b2EdgeShape edge;
    b2PolygonShape polygon;
    b2ChainShape chain;
    b2CapsuleShape capsule;
};

struct Pair
{
    // Body A sits at the origin and body B at the offset. The listener can be attached last
    // because adding bodies only buffers their proxies; contacts, and so events, come with the
    // first pass.
    explicit Pair(const b2Shape& a, const b2Shape& b, b2Vec2 offset = b2Vec2(0, 0))
    {
        BodyOptions optionsB = At(offset.x, offset.y);
        bodyA = AddBody(world, a);
        bodyB = AddBody(world, b, optionsB);
        fixtureA = bodyA->GetFixtureList();
        fixtureB = bodyB->GetFixtureList();
        world.SetContactListener(&listener);
    }
    b2World world{b2Vec2(0, 0)};
    RecordingListener listener;
    b2Body* bodyA;
    b2Body* bodyB;
    b2Fixture* fixtureA;
    b2Fixture* fixtureB;
};
} // namespace

// Walks all 25 ordered type pairs. Edges and chains have no class among themselves, so Create
// returns null for those four combinations. For the rest the order of the arguments must not
// matter: circle/polygon and polygon/circle both yield a contact whose fixture A is the polygon.
TEST(ContactRegistry, EveryTypePairGetsItsClassWithTheRowsFirstTypeAsA)
{
    const ShapeSet shapes;
    // [type A][type B]: the class name, or null for pairs without one.
    const char* expected[5][5] = {
        {"b2CircleContact", "b2EdgeAndCircleContact", "b2PolygonAndCircleContact", "b2ChainAndCircleContact",
         "b2CapsuleAndCircleContact"},
        {"b2EdgeAndCircleContact", nullptr, "b2EdgeAndPolygonContact", nullptr, "b2EdgeAndCapsuleContact"},
        {"b2PolygonAndCircleContact", "b2EdgeAndPolygonContact", "b2PolygonContact", "b2ChainAndPolygonContact",
         "b2PolygonAndCapsuleContact"},
        {"b2ChainAndCircleContact", nullptr, "b2ChainAndPolygonContact", nullptr, "b2ChainAndCapsuleContact"},
        {"b2CapsuleAndCircleContact", "b2EdgeAndCapsuleContact", "b2PolygonAndCapsuleContact",
         "b2ChainAndCapsuleContact", "b2CapsuleContact"},
    };
    // The first type of each class's row.
    const int lead[5][5] = {{0, 1, 2, 3, 4}, {1, 1, 1, 1, 1}, {2, 1, 2, 3, 2}, {3, 1, 3, 3, 3}, {4, 1, 2, 3, 4}};
    // Entries for pairs without a class are placeholders, since the loop moves on before reading
    // them.
    const auto firstType = [&lead](int a, int b) { return lead[a][b]; };
    for (int a = 0; a < 5; ++a)
    {
        for (int b = 0; b < 5; ++b)
        {
            Pair pair(*shapes.Get(a), *shapes.Get(b));
            b2BlockAllocator& allocator = pair.world.m_blockAllocator;
            // Created outside the manager, so the contact is not in the world's list and has to be
            // destroyed below with the same allocator.
            b2Contact* contact = b2Contact::Create(pair.fixtureA, 0, pair.fixtureB, 0, &allocator);
            if (expected[a][b] == nullptr)
            {
                EXPECT_EQ(contact, nullptr) << a << "/" << b;
                continue;
            }
            ASSERT_NE(contact, nullptr) << a << "/" << b;
            // The text of typeid names varies by compiler but contains the class name, hence a
            // search rather than a comparison. The b2 prefix keeps b2CircleContact from matching
            // b2PolygonAndCircleContact.
            EXPECT_NE(std::string(typeid(*contact).name()).find(expected[a][b]), std::string::npos)
                << a << "/" << b << " " << typeid(*contact).name();
            EXPECT_EQ(contact->GetFixtureA()->GetType(), firstType(a, b)) << a << "/" << b;
            // True when the fixtures are already in the row's order; otherwise Create swaps them.
            // For circle/polygon the first type is 2, so register (0, 2) is not primary and (2, 0)
            // is.
            EXPECT_EQ(b2Contact::GetRegister(a, b).primary, a == firstType(a, b));
            b2Contact::Destroy(contact, &allocator);
        }
    }
}

TEST(Contact, MaterialsMixAndRadiiAreCopied)
{
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    b2World world(b2Vec2(0, 0));
    BodyOptions a;
    a.friction = 0.4f;
    a.restitution = 0.2f;
    BodyOptions b = At(0.9f, 0);
    b.friction = 0.9f;
    b.restitution = 0.5f;
    AddBody(world, box, a);
    AddBody(world, box, b);
    Pass(world);
    b2Contact* contact = world.GetContactList();
    ASSERT_NE(contact, nullptr);
    // Friction mixes as the geometric mean, sqrt(0.4 * 0.9) = 0.6, while restitution takes the
    // larger of 0.2 and 0.5.
    EXPECT_FLOAT_EQ(contact->GetFriction(), 0.6f);
    EXPECT_FLOAT_EQ(contact->GetRestitution(), 0.5f);
    EXPECT_EQ(contact->m_flags & b2Contact::e_newContactFlag, b2Contact::e_newContactFlag);

    // A radius change reaches the solver's copy at the next update.
    contact->GetFixtureA()->GetShape()->m_radius = 0.005f;
    // The contact holds its own copy of the radius, so writing to the shape has no effect on it
    // until Collide updates the contact.
    EXPECT_FLOAT_EQ(contact->m_radiusA, b2_polygonRadius);
    world.m_contactManager.Collide();
    EXPECT_FLOAT_EQ(contact->m_radiusA, 0.005f);
}

TEST(Contact, RoundedPolygonTakesTheRoundedRoutine)
{
    // Corner to corner with a diagonal gap inside both radii.
    b2PolygonShape rounded = MakeBox(0.5f, 0.5f);
    // Only this radius differs from a standard box, and one such shape in the pair is enough to
    // select the rounded routine.
    rounded.m_radius = 0.011f;
    const b2PolygonShape thin = MakeBox(0.5f, 0.5f);
    const b2Transform xfA = kIdentity;
    // The facing corners lie at 0.5 and 0.512 on both axes, so they are 0.012 * sqrt(2), about
    // 0.017, apart.
    const b2Transform xfB = MakeTransform(1.012f, 1.012f, 0);
    b2Manifold viaRounded, viaThin;
    b2CollideRoundedPolygons(&viaRounded, &rounded, xfA, &thin, xfB);
    b2CollidePolygons(&viaThin, &rounded, xfA, &thin, xfB);
    ASSERT_GT(viaRounded.pointCount, 0);
    // The two routines tell apart on this pair.
    ASSERT_TRUE(viaRounded.type != viaThin.type || viaRounded.pointCount != viaThin.pointCount);

    Pair pair(rounded, thin, b2Vec2(1.012f, 1.012f));
    Pass(pair.world);
    b2Contact* contact = pair.world.GetContactList();
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(contact->GetManifold()->type, viaRounded.type);
    EXPECT_EQ(contact->GetManifold()->pointCount, viaRounded.pointCount);
}

// An update normally enables a contact again, so a plain SetEnabled(false) lasts only until the
// next one. With the engine flag set the contact stays disabled, and the second update shows that
// this holds for more than one round.
TEST(Contact, EngineDisabledFlagKeepsTheContactDisabled)
{
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    Pair pair(box, box, b2Vec2(0.9f, 0));
    Pass(pair.world);
    b2Contact* contact = pair.world.GetContactList();
    ASSERT_TRUE(contact->IsTouching());

    contact->m_flags |= b2Contact::e_engineDisabledFlag;
    contact->SetEnabled(false);
    contact->Update(&pair.listener);
    EXPECT_FALSE(contact->IsEnabled());
    contact->Update(&pair.listener);
    EXPECT_FALSE(contact->IsEnabled());

    contact->m_flags &= ~static_cast<uint32_t>(b2Contact::e_engineDisabledFlag);
    // Clearing the flag does not enable the contact by itself; the next update does.
    contact->Update(&pair.listener);
    EXPECT_TRUE(contact->IsEnabled());
}

TEST(Contact, PersistingPointsKeepTheirImpulsesByIdFirstMatchWins)
{
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    // The boxes overlap by 0.1 in x and 0.8 in y, so two faces meet and give two points with
    // different ids.
    Pair pair(box, box, b2Vec2(0.9f, 0.2f));
    Pass(pair.world);
    b2Contact* contact = pair.world.GetContactList();
    b2Manifold* manifold = contact->GetManifold();
    ASSERT_EQ(manifold->pointCount, 2);
    const uint32_t key0 = manifold->points[0].id.key;
    const uint32_t key1 = manifold->points[1].id.key;
    ASSERT_NE(key0, key1);

    manifold->points[0].normalImpulse = 3.0f;
    manifold->points[0].tangentImpulse = -1.0f;
    manifold->points[1].normalImpulse = 4.0f;
    manifold->points[1].tangentImpulse = 2.0f;
    // The update rebuilds the manifold in place, matching old and new points by id to carry the
    // impulses over, so the pointer stays usable. A null listener is accepted.
    contact->Update(nullptr);
    EXPECT_EQ(manifold->points[0].normalImpulse, 3.0f);
    EXPECT_EQ(manifold->points[0].tangentImpulse, -1.0f);
    EXPECT_EQ(manifold->points[1].normalImpulse, 4.0f);
    EXPECT_EQ(manifold->points[1].tangentImpulse, 2.0f);

    // Both old points carry key 0: the new key-0 point takes the first; key 1 is new and starts at 0.
    manifold->points[1].id.key = key0;
    manifold->points[0].normalImpulse = 5.0f;
    manifold->points[1].normalImpulse = 7.0f;
    // The old points now read (key0, 5) and (key0, 7). The new key-0 point stops at the first
    // match and gets 5; the 7 is dropped, and so is the tangent impulse of 2 that was stored in
    // the second point.
    contact->Update(nullptr);
    for (int i = 0; i < 2; ++i)
    {
        const b2ManifoldPoint& point = manifold->points[i];
        EXPECT_EQ(point.normalImpulse, point.id.key == key0 ? 5.0f : 0.0f) << i;
        if (point.id.key == key1)
        {
            EXPECT_EQ(point.tangentImpulse, 0.0f);
        }
    }
}

// A sensor contact can touch and still have no manifold points, so IsTouching must not be derived
// from the point count. Begin and end events are reported as for solid contacts.
TEST(Contact, SensorUsesTheOverlapTestAndNeverPreSolves)
{
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    b2World world(b2Vec2(0, 0));
    RecordingListener listener;
    world.SetContactListener(&listener);
    BodyOptions sensor;
    sensor.sensor = true;
    b2Body* trigger = AddBody(world, box, sensor);
    b2Body* visitor = AddBody(world, box, At(0.5f, 0));
    Pass(world);
    b2Contact* contact = world.GetContactList();
    ASSERT_NE(contact, nullptr);
    EXPECT_TRUE(contact->IsTouching());
    EXPECT_EQ(contact->GetManifold()->pointCount, 0);
    EXPECT_EQ(listener.begins.size(), 1u);
    EXPECT_TRUE(listener.preSolves.empty());

    // Just apart (fat boxes still overlap): the overlap test ends it.
    visitor->SetTransform(b2Vec2(1.05f, 0), 0);
    Pass(world);
    ASSERT_EQ(world.GetContactCount(), 1);
    EXPECT_FALSE(world.GetContactList()->IsTouching());
    EXPECT_EQ(listener.ends.size(), 1u);
    EXPECT_TRUE(listener.preSolves.empty());
    (void)trigger;

    // A solid pair pre-solves each pass it touches.
    b2World solid(b2Vec2(0, 0));
    RecordingListener solidListener;
    solid.SetContactListener(&solidListener);
    AddBody(solid, box);
    AddBody(solid, box, At(0.9f, 0));
    Pass(solid);
    Pass(solid);
    EXPECT_EQ(solidListener.begins.size(), 1u);
    // Begin marks the change to touching and comes once, while pre-solve comes with each of the
    // two updates.
    EXPECT_EQ(solidListener.preSolves.size(), 2u);
}

// The threads share the contact registry, the shapes, which they only read, and the atomic
// counter. Allocator and fixtures are local to each thread, as the block allocator has no locking
// of its own.
TEST(ContactRegistry, ConcurrentFirstUseFromManyThreads)
{
    // Particle jobs create contacts in their own allocators while others may do the same.
    const ShapeSet shapes;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // Each pair here has a contact class, so a null result counts as a failure. The list includes
    // both orders of circle and polygon, which covers swapped and unswapped creation.
    const int pairs[8][2] = {{0, 2}, {2, 0}, {4, 4}, {1, 2}, {3, 0}, {2, 2}, {0, 0}, {1, 4}};
    for (int t = 0; t < 8; ++t)
    {
        const int typeA = pairs[t][0];
        const int typeB = pairs[t][1];
        threads.emplace_back(
            [&shapes, &failures, typeA, typeB]
            {
                b2BlockAllocator allocator;
                b2Fixture fixtureA, fixtureB;
                fixtureA.m_shape = const_cast<b2Shape*>(shapes.Get(typeA));
                fixtureB.m_shape = const_cast<b2Shape*>(shapes.Get(typeB));
                for (int i = 0; i < 200; ++i)
                {
                    b2Contact* contact = b2Contact::Create(&fixtureA, 0, &fixtureB, 0, &allocator);
                    if (contact == nullptr)
                    {
                        failures.fetch_add(1);
                        continue;
                    }
                    // Returning the block each round lets the next Create reuse it.
                    b2Contact::Destroy(contact, &allocator);
                }
            });
    }
    // Joining comes before the count is read and before the shapes go out of scope. A std::thread
    // destroyed while still joinable would end the program.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}
