/*
 * Checks how the contact manager creates, keeps, filters and destroys contacts. Each test builds
 * its own zero-gravity world, adds overlapping or nearby boxes, drives the manager directly or
 * through Pass, and then compares contact counts, touching states, wake states or recorded end
 * events. A new or moved proxy waits in the broad phase's move buffer until pairs are searched, so
 * the order of moving, finding and colliding decides what a check sees. The last test compares the
 * whole contact list with an independently computed set of overlapping pairs.
 */
#include "Tests/Runtime/Physics2D/Solver/Dynamics/WorldTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <utility>
#include <vector>

using namespace solvertest;

namespace
{
// Refuses every pair, so a contact that outlives a Collide call with this filter installed was not
// put through filtering.
class RejectAll : public b2ContactFilter
{
  public:
    bool ShouldCollide(b2Fixture*, b2Fixture*) override { return false; }
};
} // namespace

TEST(ContactManager, APairFoundFromBothSidesMakesOneContact)
{
    b2World world(b2Vec2(0, 0));
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    AddBody(world, box);
    AddBody(world, box, At(0.5f, 0));
    // Adding a body already buffers its proxy, so both boxes are queried and each finds the other.
    // The two reports must collapse into one contact.
    EXPECT_EQ(world.GetContactManager().m_broadPhase.GetMoveCount(), 2);
    world.m_contactManager.FindNewContacts();
    EXPECT_EQ(world.GetContactCount(), 1);
    // Found again later: still one.
    world.GetBodyList()->SetTransform(b2Vec2(0.6f, 0.3f), 0);
    // The moved box is reported while its contact still exists, so the manager has to recognise
    // the existing pair instead of adding a second contact.
    world.m_contactManager.FindNewContacts();
    EXPECT_EQ(world.GetContactCount(), 1);
}

// A solid box wakes a sleeping neighbour when their contact is created, while a sensor does so
// only if its body is static. The contact itself is created in each case, so the wake rule is
// separate from pair finding.
TEST(ContactManager, SensorsWakeSleepersOnlyFromStaticBodies)
{
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    const struct
    {
        b2BodyType sensorType;
        bool sensor;
        bool wakes;
    } cases[] = {
        {b2_dynamicBody, true, false},
        {b2_kinematicBody, true, false},
        {b2_staticBody, true, true},
        {b2_dynamicBody, false, true},
    };
    for (const auto& c : cases)
    {
        b2World world(b2Vec2(0, 0));
        BodyOptions sensor = At(0, 0, c.sensorType);
        sensor.sensor = c.sensor;
        BodyOptions sleeper = At(0.5f, 0);
        sleeper.awake = false;
        AddBody(world, box, sensor);
        b2Body* sleeping = AddBody(world, box, sleeper);
        world.m_contactManager.FindNewContacts();
        ASSERT_EQ(world.GetContactCount(), 1);
        EXPECT_EQ(sleeping->IsAwake(), c.wakes) << c.sensorType << " sensor " << c.sensor;
    }
}

TEST(ContactManager, FlushedMovesMakeNoContactUntilTouchedAgain)
{
    b2World world(b2Vec2(0, 0));
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    b2Body* a = AddBody(world, box);
    AddBody(world, box, At(0.5f, 0));
    // Empties the move buffer without creating contacts. Pair finding starts from buffered
    // proxies, so overlapping boxes that have not moved since then stay without a contact.
    world.m_contactManager.FlushNewPairs();
    EXPECT_EQ(world.GetContactManager().m_broadPhase.GetMoveCount(), 0);
    Pass(world);
    EXPECT_EQ(world.GetContactCount(), 0);

    // One buffered proxy is enough: its query finds the neighbour that was not touched.
    world.m_contactManager.m_broadPhase.TouchProxy(a->GetFixtureList()->GetProxy(0)->proxyId);
    Pass(world);
    EXPECT_EQ(world.GetContactCount(), 1);
}

// With half-widths of 0.5, centres 0.9 apart overlap by 0.1, while centres 1.1 apart leave a gap
// of 0.1 that only the enlarged broad-phase boxes bridge. Both pairs therefore have a contact, but
// just one of them is touching.
TEST(ContactManager, EndContactOnlyForTouchingContacts)
{
    b2World world(b2Vec2(0, 0));
    RecordingListener listener;
    world.SetContactListener(&listener);
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    b2Body* centre = AddBody(world, box);
    AddBody(world, box, At(0.9f, 0));  // touching
    AddBody(world, box, At(-1.1f, 0)); // near only
    Pass(world);
    ASSERT_EQ(world.GetContactCount(), 2);
    world.DestroyBody(centre);
    EXPECT_EQ(world.GetContactCount(), 0);
    EXPECT_EQ(listener.ends.size(), 1u);

    // Parting fat boxes end a touching contact the same way.
    b2World apart(b2Vec2(0, 0));
    RecordingListener apartListener;
    apart.SetContactListener(&apartListener);
    b2Body* mover = AddBody(apart, box);
    AddBody(apart, box, At(0.9f, 0));
    Pass(apart);
    mover->SetTransform(b2Vec2(-10, 0), 0);
    // Collide is enough here: it sees that the fat boxes no longer overlap and destroys the
    // contact, without a new pair search.
    apart.m_contactManager.Collide();
    EXPECT_EQ(apart.GetContactCount(), 0);
    EXPECT_EQ(apartListener.ends.size(), 1u);
}

TEST(ContactManager, SleepingPairsAreLeftAloneUnlessFlaggedForFiltering)
{
    b2World world(b2Vec2(0, 0));
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    b2Body* a = AddBody(world, box);
    b2Body* b = AddBody(world, box, At(0.9f, 0));
    Pass(world);
    ASSERT_EQ(world.GetContactCount(), 1);
    // Both bodies have to sleep, because one awake body is enough for Collide to process the pair.
    a->SetAwake(false);
    b->SetAwake(false);

    // Far apart, but asleep: neither updated nor destroyed.
    a->SetTransform(b2Vec2(-10, 0), 0);
    world.m_contactManager.Collide();
    EXPECT_EQ(world.GetContactCount(), 1);
    // Still touching with the boxes ten units apart, since a skipped contact keeps the result of
    // its last update.
    EXPECT_TRUE(world.GetContactList()->IsTouching());

    // Flagged: the filter runs even for sleepers, and a refusal destroys the contact.
    RejectAll reject;
    world.SetContactFilter(&reject);
    world.GetContactList()->FlagForFiltering();
    world.m_contactManager.Collide();
    EXPECT_EQ(world.GetContactCount(), 0);
}

// Each filter lists category bits, mask bits and a group index. Equal non-zero groups decide
// alone, by their sign; otherwise each side's mask must accept the other's category. With {1,
// 0x0004} and {2, 0x0001} the second accepts the first, but 0x0004 & 2 is 0, so the pair is
// refused.
TEST(ContactManager, DefaultFilterGroupsAndMasks)
{
    const struct
    {
        b2Filter a, b;
        bool collide;
    } cases[] = {
        {{1, 0xFFFF, 0}, {1, 0xFFFF, 0}, true},    {{1, 0xFFFF, 3}, {1, 0xFFFF, 3}, true}, // same positive group
        {{1, 0xFFFF, -3}, {1, 0xFFFF, -3}, false},                                         // same negative group
        {{1, 0x0002, -3}, {2, 0xFFFF, -3}, false}, // equal negative groups beat the masks
        {{1, 0x0002, -3}, {2, 0xFFFF, 4}, true},   // different groups: masks decide
        {{1, 0x0002, 5}, {2, 0x0004, 5}, true},    // equal positive groups beat the masks
        {{1, 0x0002, 0}, {2, 0x0001, 0}, true},    {{1, 0x0004, 0}, {2, 0x0001, 0}, false},
        {{1, 0x0002, 0}, {2, 0x0004, 0}, false},
    };
    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    for (const auto& c : cases)
    {
        b2World world(b2Vec2(0, 0));
        b2Body* a = AddBody(world, box);
        b2Body* b = AddBody(world, box, At(0.5f, 0));
        // The filters are written straight to the fields, which works without a refilter because
        // the pair has not been tested yet.
        a->GetFixtureList()->m_filter = c.a;
        b->GetFixtureList()->m_filter = c.b;
        EXPECT_EQ(b2_defaultFilter.ShouldCollide(a->GetFixtureList(), b->GetFixtureList()), c.collide);
        Pass(world);
        EXPECT_EQ(world.GetContactCount(), c.collide ? 1 : 0);

        // Refiltering after a change makes the manager test the pair again.
        a->GetFixtureList()->m_filter = b2Filter();
        b->GetFixtureList()->m_filter = b2Filter();
        // Serves both outcomes above: an accepted pair keeps its contact, and a refused pair,
        // whose buffered move is already used up, gets searched again. Refiltering one of the two
        // fixtures is enough.
        a->GetFixtureList()->Refilter();
        Pass(world);
        EXPECT_EQ(world.GetContactCount(), 1);
    }
}

TEST(ContactManager, ContactSetMatchesABruteForceScanOfFatBoxes)
{
    // 2,000 awake boxes moved at random: after every pass the contacts are exactly the pairs of
    // overlapping fat boxes.
    std::mt19937 rng(2026);
    std::uniform_real_distribution<float> place(-60.0f, 60.0f);
    std::uniform_real_distribution<float> nudge(-0.15f, 0.15f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    b2World world(b2Vec2(0, 0));
    const b2PolygonShape box = MakeBox(0.4f, 0.3f);
    std::vector<b2Body*> bodies;
    for (int i = 0; i < 2000; ++i)
        bodies.push_back(AddBody(world, box, At(place(rng), place(rng))));

    const b2BroadPhase& broadPhase = world.GetContactManager().m_broadPhase;
    for (int pass = 0; pass < 200; ++pass)
    {
        for (b2Body* body : bodies)
        {
            b2Vec2 p = body->GetPosition();
            // About one move in a hundred is a jump, so contacts break and form across the whole
            // area as well as between slowly drifting neighbours.
            if (unit(rng) < 0.01f)
                p = b2Vec2(place(rng), place(rng)); // a jump
            else
                p += b2Vec2(nudge(rng), nudge(rng));
            body->SetTransform(p, body->GetAngle() + nudge(rng));
        }
        Pass(world);

        std::set<std::pair<int32_t, int32_t>> contacts;
        for (b2Contact* c = world.GetContactList(); c != nullptr; c = c->GetNext())
        {
            const int32_t idA = c->GetFixtureA()->GetProxy(0)->proxyId;
            const int32_t idB = c->GetFixtureB()->GetProxy(0)->proxyId;
            // Ordering the ids gives (7, 3) and (3, 7) the same key, so a pair listed twice in
            // either order fails to insert.
            ASSERT_TRUE(contacts.emplace(std::min(idA, idB), std::max(idA, idB)).second) << "duplicate";
        }
        ASSERT_EQ(static_cast<int32_t>(contacts.size()), world.GetContactCount());

        // Sweep along x over the fat boxes.
        struct Entry
        {
            int32_t id;
            b2AABB box;
        };
        std::vector<Entry> entries;
        for (b2Body* body : bodies)
        {
            const int32_t id = body->GetFixtureList()->GetProxy(0)->proxyId;
            entries.push_back({id, broadPhase.GetFatAABB(id)});
        }
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& l, const Entry& r) { return l.box.lowerBound.x < r.box.lowerBound.x; });
        std::set<std::pair<int32_t, int32_t>> expected;
        for (size_t i = 0; i < entries.size(); ++i)
        {
            for (size_t j = i + 1; j < entries.size(); ++j)
            {
                // Entries are sorted by lower x, so once one starts beyond the right edge of box
                // i, all later ones do too. The comparison is strict, which leaves edges that just
                // meet to b2TestOverlap.
                if (entries[j].box.lowerBound.x > entries[i].box.upperBound.x)
                    break;
                if (b2TestOverlap(entries[i].box, entries[j].box))
                    expected.emplace(std::min(entries[i].id, entries[j].id), std::max(entries[i].id, entries[j].id));
            }
        }
        ASSERT_EQ(contacts, expected) << "pass " << pass;
    }
    // Rules out a run that ends by comparing two empty sets.
    EXPECT_GT(world.GetContactCount(), 0);
}
