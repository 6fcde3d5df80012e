// The scene's query trees updated in place: after moves (by hand and by steps), removals, new and
// detached shapes and query flags switched, every ray finds what a walk over every shape finds,
// also a ray asked again (on one thread or several).
#include "Tests/Platform/PhysX/SimulationTestSupport.h"

#include <atomic>
#include <barrier>
#include <cmath>
#include <functional>
#include <random>
#include <thread>

namespace
{
using namespace simtest;

class QueryTreeUpdateTest : public SimulationFixture
{
  protected:
    // The closest hit over every scene-query shape of the scene, by the exact test alone.
    PxReal bruteForce(const PxVec3& origin, const PxVec3& dir, PxReal length)
    {
        PxReal best = PX_MAX_F32;
        for (PxRigidActor* actor : actors)
        {
            if (actor->getScene() != scene)
                continue;
            for (PxShape* shape : actor->m_Shapes)
            {
                if (!(shape->getFlags() & PxShapeFlag::eSCENE_QUERY_SHAPE))
                    continue;
                PxRaycastHit hit;
                if (PxGeometryQuery::raycast(origin, dir, shape->getGeometry().any(), shape->getGlobalPose(), length,
                                             PxHitFlag::eDEFAULT, 1, &hit))
                    best = std::min(best, hit.distance);
            }
        }
        return best;
    }
};

TEST_F(QueryTreeUpdateTest, RaysAgreeWithEveryShapeAfterEachKindOfChange)
{
    std::mt19937 random(82);
    std::uniform_real_distribution<PxReal> place(-10, 10), unit(-1, 1);
    addStaticBox(PxVec3(0, -1, 0), PxVec3(12, 0.5f, 12));
    for (int i = 0; i < 200; ++i)
        addStaticBox(PxVec3(place(random), place(random) * 0.3f + 3, place(random)), PxVec3(0.3f));
    std::vector<PxRigidDynamic*> bodies;
    for (int i = 0; i < 40; ++i)
        bodies.push_back(
            addDynamic(PxVec3(place(random), 6 + place(random) * 0.2f, place(random)), PxBoxGeometry(PxVec3(0.4f))));
    std::vector<PxRigidDynamic*> outside;
    int mismatches = 0;
    for (int round = 0; round < 60; ++round)
    {
        switch (round % 6)
        {
        case 0: // steps move the bodies
            for (int i = 0; i < 5; ++i)
                step();
            break;
        case 1: // moved by hand, some far
            for (int i = 0; i < 10; ++i)
                bodies[random() % bodies.size()]->setGlobalPose(
                    PxTransform(PxVec3(place(random), place(random), place(random)) * (i % 3 ? 1.0f : 4.0f)));
            break;
        case 2: // out of the scene and back
            if (outside.empty())
                for (int i = 0; i < 5; ++i)
                {
                    PxRigidDynamic* body = bodies[random() % bodies.size()];
                    if (body->getScene())
                    {
                        scene->removeActor(*body);
                        outside.push_back(body);
                    }
                }
            else
            {
                for (PxRigidDynamic* body : outside)
                    scene->addActor(*body);
                outside.clear();
            }
            break;
        case 3: // a shape more, a shape less
        {
            PxRigidDynamic* body = bodies[random() % bodies.size()];
            if (body->getNbShapes() > 1)
                body->detachShape(*body->m_Shapes.back());
            else
                body->createShape(PxSphereGeometry(0.5f), *material)->setLocalPose(PxTransform(PxVec3(1, 0, 0)));
            break;
        }
        case 4: // query flag off and on
        {
            PxShape* shape = bodies[random() % bodies.size()]->m_Shapes[0];
            shape->setFlag(PxShapeFlag::eSCENE_QUERY_SHAPE, !(shape->getFlags() & PxShapeFlag::eSCENE_QUERY_SHAPE));
            break;
        }
        default: // a static moved
            actors[1 + random() % 200]->setGlobalPose(PxTransform(PxVec3(place(random), 3, place(random))));
        }
        for (int r = 0; r < 40; ++r)
        {
            const PxVec3 origin(place(random) * 2, 15, place(random) * 2);
            const PxVec3 dir = PxVec3(unit(random) * 0.5f, -1, unit(random) * 0.5f).getNormalized();
            PxRaycastBuffer hit;
            scene->raycast(origin, dir, 50, hit);
            const PxReal expected = bruteForce(origin, dir, 50);
            const bool agree = hit.hasBlock ? std::fabs(hit.block.distance - expected) < 1e-4f : expected == PX_MAX_F32;
            mismatches += !agree;
        }
    }
    for (PxRigidDynamic* body : outside)
        scene->addActor(*body);
    EXPECT_EQ(mismatches, 0);
}
} // namespace

namespace
{
using namespace simtest;

// Statics are read again by the step only when they or a material changed: a move and new filter
// data still reach it.
TEST_F(QueryTreeUpdateTest, StaticChangesBetweenStepsReachTheStep)
{
    PxMaterial* grip = physics->createMaterial(1, 1, 0);
    PxRigidStatic* slope = physics->createRigidStatic(PxTransform(PxVec3(0), PxQuat(0.35f, PxVec3(0, 0, 1))));
    slope->createShape(PxBoxGeometry(5, 0.5f, 5), *grip);
    adopt(slope);
    PxRigidDynamic* box = physics->createRigidDynamic(
        PxTransform(PxQuat(0.35f, PxVec3(0, 0, 1)).rotate(PxVec3(0, 1.0f, 0)), PxQuat(0.35f, PxVec3(0, 0, 1))));
    box->createShape(PxBoxGeometry(PxVec3(0.5f)), *grip);
    PxRigidBodyExt::setMassAndUpdateInertia(*box, 1.0f);
    adopt(box);
    for (int i = 0; i < 50; ++i)
        step();
    const PxVec3 held = box->getGlobalPose().p;
    for (int i = 0; i < 25; ++i)
        step();
    EXPECT_LT((box->getGlobalPose().p - held).magnitude(), 0.01f) << "friction 1 holds on a 20 degree slope";
    // The slope moved down a metre: the box follows it.
    slope->setGlobalPose(PxTransform(PxVec3(0, -1, 0), PxQuat(0.35f, PxVec3(0, 0, 1))));
    box->wakeUp();
    for (int i = 0; i < 50; ++i)
        step();
    EXPECT_NEAR(box->getGlobalPose().p.y, held.y - 1, 0.05f);
    // Its filter data now suppresses the pair: the box falls through.
    PxFilterData suppress;
    suppress.word0 = 4;
    slope->m_Shapes[0]->setSimulationFilterData(suppress);
    box->wakeUp();
    for (int i = 0; i < 50; ++i)
        step();
    EXPECT_LT(box->getGlobalPose().p.y, held.y - 3);
    grip->release();
}
} // namespace

namespace QueryTreeRelistTests
{
using namespace simtest;

// An actor is listed for the trees once however often it moves; the listing ends with the next
// query, its removal or its scene's release, and a move after any of those lists it again.
TEST_F(QueryTreeUpdateTest, AnActorMovedAgainAfterAQueryARemovalOrItsScenesReleaseIsFoundWhereItNowIs)
{
    PxRigidStatic* box = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    box->createShape(PxBoxGeometry(PxVec3(0.5f)), *material);
    scene->addActor(*box);
    // Whether a ray straight down at x finds the box.
    auto foundAt = [this](PxReal x)
    {
        PxRaycastBuffer hit;
        scene->raycast(PxVec3(x, 10, 0), PxVec3(0, -1, 0), 50, hit);
        return hit.hasBlock;
    };
    const struct
    {
        const char* before;
        std::function<void()> apply;
    } cases[] = {
        {"a query", [&] { foundAt(0); }},
        {"two moves", [&] { box->setGlobalPose(PxTransform(PxVec3(-20, 0, 0))); }},
        {"its removal and return",
         [&]
         {
             scene->removeActor(*box);
             scene->addActor(*box);
         }},
        {"its scene's release",
         [&]
         {
             scene->release();
             scene = nullptr;
             makeScene(&inlineDispatcher);
             scene->addActor(*box);
         }},
    };
    PxReal x = 0;
    for (const auto& c : cases)
    {
        box->setGlobalPose(PxTransform(PxVec3(x + 5, 0, 0)));
        c.apply();
        x += 10;
        box->setGlobalPose(PxTransform(PxVec3(x, 0, 0)));
        EXPECT_TRUE(foundAt(x)) << "moved after " << c.before;
        EXPECT_FALSE(foundAt(x + 5)) << "moved after " << c.before;
    }
    track(box);
}
} // namespace QueryTreeRelistTests

namespace QueryTreeDepthTests
{
using namespace simtest;

// Bodies added one by one along a line leave a tree far deeper than the boxes a walk keeps in place:
// a ray along the line still meets every one, in the scene's order, and the closest of those that
// pass the filter words, however deep it lies.
TEST_F(QueryTreeUpdateTest, ARayAlongBodiesAddedInARowMeetsEveryOneOfThem)
{
    constexpr int kBodies = 300;
    std::vector<PxShape*> shapes;
    for (int i = 0; i < kBodies; ++i)
        shapes.push_back(firstShape(addDynamic(PxVec3(float(i), 0, 0), PxBoxGeometry(PxVec3(0.2f)))));
    const PxVec3 origin(-5, 0, 0), along(1, 0, 0);
    struct Gathering : PxRaycastCallback
    {
        PxRaycastHit buffer[16];
        std::vector<const PxShape*> shapes;
        Gathering() : PxRaycastCallback(buffer, 16) {}
        bool processTouches(const PxRaycastHit* hits, PxU32 count) override
        {
            for (PxU32 i = 0; i < count; ++i)
                shapes.push_back(hits[i].shape);
            return true;
        }
    } every;
    ASSERT_TRUE(scene->raycast(origin, along, 1000, every, PxHitFlag::eDEFAULT,
                               PxQueryFilterData(PxQueryFlag::eDYNAMIC | PxQueryFlag::eNO_BLOCK)));
    EXPECT_EQ(every.shapes, std::vector<const PxShape*>(shapes.begin(), shapes.end()));

    const struct
    {
        int passing; // the one shape whose words pass, -1 for all
        PxVec3 origin, direction;
        int expected;
    } cases[] = {
        {-1, origin, along, 0},
        {-1, PxVec3(kBodies + 5, 0, 0), -along, kBodies - 1},
        {kBodies - 7, origin, along, kBodies - 7},
        {3, PxVec3(kBodies + 5, 0, 0), -along, 3},
    };
    for (const auto& c : cases)
    {
        PxFilterData words;
        if (c.passing >= 0)
        {
            words.word0 = 2;
            for (int i = 0; i < kBodies; ++i)
            {
                PxFilterData own;
                own.word0 = i == c.passing ? 2 : 1;
                shapes[size_t(i)]->setQueryFilterData(own);
            }
        }
        PxRaycastBuffer hit;
        ASSERT_TRUE(scene->raycast(c.origin, c.direction, 1000, hit, PxHitFlag::eDEFAULT,
                                   PxQueryFilterData(words, PxQueryFlag::eDYNAMIC)))
            << "passing " << c.passing;
        EXPECT_EQ(hit.block.shape, shapes[size_t(c.expected)]) << "passing " << c.passing;
    }
}
} // namespace QueryTreeDepthTests

namespace QueryTreeRepeatedRayTests
{
using namespace simtest;

// The same ray cast again (a thread keeps the answers of its recent unfiltered closest-hit rays) after
// each kind of change answers what the scene now holds.
TEST_F(QueryTreeUpdateTest, TheSameRayCastAgainAfterEachKindOfChangeSeesTheChange)
{
    PxRigidStatic* box = addStaticBox(PxVec3(0, 0, 0), PxVec3(0.5f));
    PxShape* shape = firstShape(box);
    PxFilterData layer;
    layer.word2 = 1;
    shape->setQueryFilterData(layer);
    PxRigidDynamic* body = addDynamic(PxVec3(4, 6, 0), PxBoxGeometry(PxVec3(0.4f)));
    firstShape(body)->setQueryFilterData(layer);
    PxShape* second = nullptr;
    // Straight down at x = 0 from y = 10, through the layer's words.
    auto distance = [this](PxQueryFlags kinds = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC)
    {
        PxFilterData words;
        words.word2 = 1;
        PxRaycastBuffer hit;
        const bool found = scene->raycast(PxVec3(0, 10, 0), PxVec3(0, -1, 0), 50, hit, PxHitFlag::eDEFAULT,
                                          PxQueryFilterData(words, kinds));
        EXPECT_EQ(found, hit.hasBlock);
        return found ? hit.block.distance : -1.0f;
    };
    const struct
    {
        const char* change;
        std::function<void()> apply;
        PxReal distance; // -1: no hit
    } steps[] = {
        {"none", [] {}, 9.5f},
        {"moved", [&] { box->setGlobalPose(PxTransform(PxVec3(0, 2, 0))); }, 7.5f},
        {"geometry grown", [&] { shape->setGeometry(PxBoxGeometry(0.5f, 1.5f, 0.5f)); }, 6.5f},
        {"shape moved in its actor", [&] { shape->setLocalPose(PxTransform(PxVec3(0, -1, 0))); }, 7.5f},
        {"filter words of another layer", [&] { shape->setQueryFilterData(PxFilterData(0, 0, 2, 0)); }, -1},
        {"filter words back", [&] { shape->setQueryFilterData(layer); }, 7.5f},
        {"out of queries", [&] { shape->setFlag(PxShapeFlag::eSCENE_QUERY_SHAPE, false); }, -1},
        {"in queries again", [&] { shape->setFlag(PxShapeFlag::eSCENE_QUERY_SHAPE, true); }, 7.5f},
        {"removed", [&] { scene->removeActor(*box); }, -1},
        {"added again", [&] { scene->addActor(*box); }, 7.5f},
        {"a second shape above",
         [&]
         {
             second = box->createShape(PxBoxGeometry(PxVec3(0.5f)), *material);
             second->setLocalPose(PxTransform(PxVec3(0, 3, 0)));
             second->setQueryFilterData(layer);
         },
         4.5f},
        {"the second shape detached", [&] { box->detachShape(*second); }, 7.5f},
        {"a body moved over it by hand", [&] { body->setGlobalPose(PxTransform(PxVec3(0, 6, 0))); }, 3.6f},
    };
    for (const auto& s : steps)
    {
        s.apply();
        EXPECT_NEAR(distance(), s.distance, 1e-4f) << s.change;
        EXPECT_NEAR(distance(), s.distance, 1e-4f) << s.change << ", asked again";
    }
    step(0.1f);
    const PxReal fallen = 10 - 0.4f - body->getGlobalPose().p.y;
    ASSERT_GT(fallen, 3.6f + 1e-3f) << "the step moved the body";
    EXPECT_NEAR(distance(), fallen, 1e-4f) << "the body fell a step";
    EXPECT_NEAR(distance(PxQueryFlag::eSTATIC), 7.5f, 1e-4f) << "other kinds asked: another question";
    // Scenes made one after another, each after as many changes (the new one's trees perhaps where
    // the old one's were): none answers with the one before's hit.
    for (const PxReal height : {0.0f, 3.0f, -1.0f})
    {
        makeScene(&inlineDispatcher);
        addStaticBox(PxVec3(0, height, 0), PxVec3(0.5f))->m_Shapes[0]->setQueryFilterData(layer);
        EXPECT_NEAR(distance(), 9.5f - height, 1e-4f) << "a new scene's box at " << height;
    }
}

// Threads cast the same rays round after round (each thread's recent answers kept), the host changing
// the scene between rounds: every answer is the current scene's.
TEST_F(QueryTreeUpdateTest, RepeatedRaysOnSeveralThreadsSeeEveryChangeBetweenRounds)
{
    constexpr int kThreads = 4, kRounds = 40, kRows = 6;
    std::vector<PxRigidStatic*> boxes;
    for (int i = 0; i < kRows; ++i)
        boxes.push_back(addStaticBox(PxVec3(0, float(i) * 2, 0), PxVec3(0.5f)));
    // Along +x at each row's height from x = -10: the box's face, or none when it is out of the way.
    std::vector<PxReal> expected(kRows);
    auto cast = [this](int row)
    {
        PxRaycastBuffer hit;
        return scene->raycast(PxVec3(-10, float(row) * 2, 0), PxVec3(1, 0, 0), 100, hit) ? hit.block.distance : -1.0f;
    };
    std::atomic<int> mismatches{0};
    std::barrier rounds(kThreads + 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int round = 0; round < kRounds; ++round)
                {
                    rounds.arrive_and_wait(); // the scene is ready
                    // One row many times over (kept answers), then the others in turn.
                    const int row = (t + round) % kRows;
                    for (int i = 0; i < 50; ++i)
                        mismatches += std::fabs(cast(row) - expected[size_t(row)]) > 1e-4f;
                    for (int r = 0; r < kRows; ++r)
                        mismatches += std::fabs(cast(r) - expected[size_t(r)]) > 1e-4f;
                    rounds.arrive_and_wait(); // done casting
                }
            });
    for (int round = 0; round < kRounds; ++round)
    {
        // One row's box moves along the ray, another leaves it or comes back.
        const int moved = round % kRows, toggled = (round * 5 + 1) % kRows;
        boxes[size_t(moved)]->setGlobalPose(PxTransform(PxVec3(float(round % 7), float(moved) * 2, 0)));
        const bool out = boxes[size_t(toggled)]->getGlobalPose().p.z != 0;
        boxes[size_t(toggled)]->setGlobalPose(
            PxTransform(PxVec3(boxes[size_t(toggled)]->getGlobalPose().p.x, float(toggled) * 2, out ? 0.0f : 5.0f)));
        for (int r = 0; r < kRows; ++r)
        {
            const PxVec3 at = boxes[size_t(r)]->getGlobalPose().p;
            expected[size_t(r)] = at.z == 0 ? at.x - 0.5f + 10 : -1.0f;
        }
        rounds.arrive_and_wait();
        rounds.arrive_and_wait();
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}
} // namespace QueryTreeRepeatedRayTests
