// Scene queries: which shapes take part (flags, filter words, pre-filter) and in what order, how hits
// reach the callback (closest block, touches, full buffers, post-filter, any-hit, no-block), mesh
// faces, and concurrent raycasts. Tests that need real hits skip while the geometry routines answer nothing.
#include "Platform/PhysX/PxGeometryQuery.h"
#include "Platform/PhysX/PxMeshes.h"
#include "Tests/Platform/PhysX/KitTestSupport.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <thread>
#include <vector>

using namespace physx;

namespace
{
// The exact tests come from PxGeometryQuery; until it answers, hit-gathering tests cannot run.
bool QueryNarrowPhaseAnswers()
{
    PxRaycastHit hit;
    // The ray starts 5 units from the centre of a unit sphere, so a working routine reports one
    // hit at 5 - 1 = 4.
    const PxU32 hits = PxGeometryQuery::raycast(PxVec3(-5, 0, 0), PxVec3(1, 0, 0), PxSphereGeometry(1), PxTransform(),
                                                100, PxHitFlag::eDEFAULT, 1, &hit);
    // A box with half extents of 1 must have world bounds that contain a point at 0.9 on each
    // axis. Both this and the ray have to answer before real hits are expected.
    const PxBounds3 bounds = PxGeometryQuery::getWorldBounds(PxBoxGeometry(1, 1, 1), PxTransform());
    return hits == 1 && std::fabs(hit.distance - 4) < 1e-3f && bounds.contains(PxVec3(0.9f, 0.9f, 0.9f));
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper
// function it would leave the helper and the test body would run on. Use it as a statement of its
// own at the start of a test.
#define TARVO_REQUIRE_NARROW_PHASE()                                                                                   \
    if (!QueryNarrowPhaseAnswers())                                                                                    \
    GTEST_SKIP() << "needs the geometry routines (PxGeometryQuery)"

// Decides each shape's hit type by a table (block when absent) and records the calls.
class ScriptedQueryFilter : public PxQueryFilterCallback
{
  public:
    PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape* shape, const PxRigidActor*, PxHitFlags&) override
    {
        // The call is recorded before the table is consulted, so shapes dropped with eNONE still
        // appear in preCalls. The vector therefore shows the order in which the query visited the
        // shapes.
        preCalls.push_back(shape);
        const auto it = preTypes.find(shape);
        return it == preTypes.end() ? PxQueryHitType::eBLOCK : it->second;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit& hit) override
    {
        postCalls.push_back(hit.shape);
        // An empty `post` means block, so a test that sets no function gets the same default as in
        // preFilter.
        return post ? post(hit) : PxQueryHitType::eBLOCK;
    }

    std::map<const PxShape*, PxQueryHitType::Enum> preTypes;
    std::function<PxQueryHitType::Enum(const PxQueryHit&)> post;
    std::vector<const PxShape*> preCalls, postCalls;
};

// Records every processTouches batch; answers `keepGoing`.
struct RecordingRaycastCallback : PxRaycastCallback
{
    // The base class is constructed before `storage`, so only the array's address may be used at
    // this point. `size` must not exceed the 8 entries of `storage`; a smaller value makes the
    // buffer fill sooner and forces several batches.
    explicit RecordingRaycastCallback(PxU32 size) : PxRaycastCallback(storage, size) {}
    bool processTouches(const PxRaycastHit* buffer, PxU32 count) override
    {
        // Batch size and shapes are copied out here because the query fills the same buffer again
        // for the next batch. Five touches through a buffer of two leave batches of 2, 2 and 1,
        // and all five shapes in `delivered`.
        batches.push_back(count);
        for (PxU32 i = 0; i < count; ++i)
            delivered.push_back(buffer[i].shape);
        return keepGoing;
    }
    // Counted rather than flagged, so that a test can tell exactly one call per query from
    // several.
    void finalizeQuery() override { ++finalized; }

    PxRaycastHit storage[8];
    bool keepGoing = true;
    std::vector<PxU32> batches;
    std::vector<const PxShape*> delivered;
    int finalized = 0;
};

class PhysXSceneQuery : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        scene = kit.CreateScene();
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override
    {
        // Actors go before the scene they were added to, and both go before `kit`, which as a
        // member is destroyed only after TearDown.
        for (PxActor* actor : actors)
            actor->release();
        scene->release();
    }

    // A shape of the given geometry on a new actor at `position`, added to the scene.
    PxShape* Add(const PxGeometry& geometry, const PxVec3& position, bool dynamic = false,
                 PxShapeFlags flags = PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE)
    {
        // The two create functions return different pointer types. Casting one branch to the
        // common base gives the conditional expression a single type.
        PxRigidActor* actor = dynamic
                                  ? static_cast<PxRigidActor*>(kit.physics->createRigidDynamic(PxTransform(position)))
                                  : kit.physics->createRigidStatic(PxTransform(position));
        PxShape* shape = actor->createShape(geometry, *kit.material, flags);
        scene->addActor(*actor);
        // `actors` follows the order of the Add calls, which is also the order in which the scene
        // received them. Tests index into it, for example actors[0] for the first shape's actor.
        actors.push_back(actor);
        return shape;
    }
    // With a radius of 0.5, the ray of CastAlongX meets a sphere centred at x after x + 9.5 units;
    // one at x = 2 is hit at 11.5.
    PxShape* AddSphere(float x, bool dynamic = false) { return Add(PxSphereGeometry(0.5f), PxVec3(x, 0, 0), dynamic); }

    bool CastAlongX(PxRaycastCallback& callback, const PxQueryFilterData& filter = PxQueryFilterData(),
                    PxQueryFilterCallback* filterCall = nullptr, float distance = 100)
    {
        // The origin is at x = -10, so a distance d reaches x = d - 10 and the default of 100
        // covers everything up to x = 90. Expected distances in the tests are the surface's x plus
        // 10.
        return scene->raycast(PxVec3(-10, 0, 0), PxVec3(1, 0, 0), distance, callback, PxHitFlag::eDEFAULT, filter,
                              filterCall);
    }

    kittest::KitScope kit;
    PxScene* scene = nullptr;
    std::vector<PxRigidActor*> actors;
};

// Flags passed to PxQueryFilterData replace its defaults, so a test that adds ePREFILTER or
// another option has to name both actor kinds again, or no actor would qualify.
constexpr PxQueryFlags kQueryBothKinds = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC;
} // namespace

TEST_F(PhysXSceneQuery, InvalidArgumentsAreRefusedWithAnError)
{
    PxRaycastBuffer ray;
    ray.hasBlock = true; // stale state from an earlier query is cleared
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The direction (1, 1, 0) is not of unit length. The calls after it spoil one argument each: a
    // NaN origin, a negative distance and a NaN distance.
    EXPECT_FALSE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 1, 0), 10, ray));
    EXPECT_FALSE(ray.hasBlock);
    EXPECT_FALSE(scene->raycast(PxVec3(nan, 0, 0), PxVec3(1, 0, 0), 10, ray));
    EXPECT_FALSE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), -1, ray));
    EXPECT_FALSE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), nan, ray));

    PxSweepBuffer sweep;
    // Four refused sweeps: a plane as the moving geometry, a sphere of radius 0, a quaternion of
    // length 3 and a negative inflation.
    EXPECT_FALSE(scene->sweep(PxPlaneGeometry(), PxTransform(), PxVec3(1, 0, 0), 1, sweep));
    EXPECT_FALSE(scene->sweep(PxSphereGeometry(0), PxTransform(), PxVec3(1, 0, 0), 1, sweep));
    EXPECT_FALSE(scene->sweep(PxSphereGeometry(1), PxTransform(PxQuat(0, 0, 0, 3)), PxVec3(1, 0, 0), 1, sweep));
    EXPECT_FALSE(scene->sweep(PxSphereGeometry(1), PxTransform(), PxVec3(1, 0, 0), 1, sweep, PxHitFlag::eDEFAULT,
                              PxQueryFilterData(), nullptr, nullptr, -1));
    PxOverlapBuffer overlap;
    EXPECT_FALSE(scene->overlap(PxBoxGeometry(1, 0, 1), PxTransform(), overlap));
    // One error for each refused call: four raycasts, four sweeps and one overlap. Taking them
    // also empties the list, which the count of 0 further down relies on.
    EXPECT_EQ(kit.errors.Take().size(), 9u);

    // An infinite distance is fine.
    EXPECT_FALSE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), std::numeric_limits<float>::infinity(), ray));
    // The scene is empty, so this returns false just as a refused call would. Only the error count
    // tells a valid query without hits from a rejected one.
    EXPECT_FALSE(scene->sweep(PxSphereGeometry(1), PxTransform(), PxVec3(1, 0, 0),
                              std::numeric_limits<float>::infinity(), sweep));
    EXPECT_EQ(kit.errors.Count(), 0u);
}

TEST_F(PhysXSceneQuery, ShapesTakePartByKindFlagsAndFilterWordsInTheScenesOrder)
{
    // Every shape sits on the ray, so only the query's rules decide who the pre-filter sees.
    PxShape* far = AddSphere(8);
    PxShape* near = AddSphere(1, true);
    // Without eSCENE_QUERY_SHAPE this shape must not reach the pre-filter in any case, so it is in
    // none of the expected lists.
    PxShape* hidden = Add(PxSphereGeometry(0.5f), PxVec3(2, 0, 0), false, PxShapeFlag::eSIMULATION_SHAPE);
    PxShape* trigger = Add(PxSphereGeometry(0.5f), PxVec3(3, 0, 0), true,
                           PxShapeFlag::eTRIGGER_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE);
    // Created last, but on the actor of `far`, which is already in the scene. The expected lists
    // put it right after `far`, because the order goes actor by actor and then through each
    // actor's shapes.
    PxShape* second = actors[0]->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *kit.material);
    // A shape passes when at least one of its words shares a bit with the same word of the query;
    // a query with all words 0 filters nothing. For the query (0, 2, 0, 8), `near` passes through
    // word 1 and `trigger` through word 3. The query (2, 1, 0, 0) has bits in used words, but 1 &
    // 2, 2 & 1 and 4 & 2 are all 0. `second` keeps its zero words and so fails every query that
    // has words set.
    far->setQueryFilterData(PxFilterData(1, 0, 0, 0));
    near->setQueryFilterData(PxFilterData(0, 2, 0, 0));
    trigger->setQueryFilterData(PxFilterData(4, 0, 0, 8));

    struct Case
    {
        const char* name;
        PxQueryFilterData filter;
        std::vector<const PxShape*> expected;
    };
    const Case cases[] = {
        {"all", PxQueryFilterData(kQueryBothKinds | PxQueryFlag::ePREFILTER), {far, second, near, trigger}},
        {"statics", PxQueryFilterData(PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER), {far, second}},
        {"dynamics", PxQueryFilterData(PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER), {near, trigger}},
        {"word0", PxQueryFilterData(PxFilterData(1, 0, 0, 0), kQueryBothKinds | PxQueryFlag::ePREFILTER), {far}},
        {"word1 or word3",
         PxQueryFilterData(PxFilterData(0, 2, 0, 8), kQueryBothKinds | PxQueryFlag::ePREFILTER),
         {near, trigger}},
        {"no shared bit", PxQueryFilterData(PxFilterData(2, 1, 0, 0), kQueryBothKinds | PxQueryFlag::ePREFILTER), {}},
        {"no pre-filter flag", PxQueryFilterData(kQueryBothKinds), {}},
    };
    for (const Case& c : cases)
    {
        ScriptedQueryFilter filter;
        // Every shape is dropped by the pre-filter, so no block can shorten or end the walk and
        // preCalls lists all eligible shapes. It also keeps the exact geometry tests out of these
        // cases, which is why this test needs no narrow-phase check.
        for (PxShape* shape : {far, near, hidden, trigger, second})
            filter.preTypes[shape] = PxQueryHitType::eNONE;
        PxRaycastBuffer hit;
        const bool found = CastAlongX(hit, c.filter, &filter);
        // Without ePREFILTER the eNONE answers are not asked for, and the result then depends on
        // the geometry routines. Only the filtered cases have a known answer.
        if (c.filter.flags & PxQueryFlag::ePREFILTER)
        {
            EXPECT_FALSE(found) << c.name;
        }
        EXPECT_EQ(filter.preCalls, c.expected) << c.name;
        EXPECT_TRUE(filter.postCalls.empty()) << c.name;
    }
}

TEST_F(PhysXSceneQuery, ClosestBlockWinsWhateverTheActorOrder)
{
    TARVO_REQUIRE_NARROW_PHASE();
    AddSphere(6);
    // Neither the first nor the last sphere added, and the only dynamic one, so picking by order
    // or by actor kind alone would not find it reliably.
    PxShape* nearest = AddSphere(2, true);
    AddSphere(4);
    AddSphere(-20); // behind the origin
    PxRaycastBuffer hit;
    ASSERT_TRUE(CastAlongX(hit));
    ASSERT_TRUE(hit.hasBlock);
    EXPECT_EQ(hit.block.shape, nearest);
    EXPECT_EQ(hit.block.actor, nearest->getActor());
    // The surface of the sphere at x = 2 facing the ray is at 1.5, which is 11.5 from the origin
    // at -10. The normal points back along the ray.
    EXPECT_NEAR(hit.block.distance, 11.5f, 1e-3f);
    EXPECT_NEAR(hit.block.position.x, 1.5f, 1e-3f);
    EXPECT_NEAR(hit.block.normal.x, -1.0f, 1e-3f);
    // A sphere has no faces, so the index holds the all-ones value that marks no face.
    EXPECT_EQ(hit.block.faceIndex, 0xFFFFFFFFu);
    EXPECT_EQ(hit.block.flags & PxHitFlag::eDEFAULT, PxHitFlag::eDEFAULT);

    // Out of reach.
    EXPECT_FALSE(CastAlongX(hit, PxQueryFilterData(), nullptr, 11));
    // `hit` still held the block of the previous cast, so this also shows that a query without
    // hits clears the old result.
    EXPECT_FALSE(hit.hasBlock);
    // Only dynamics: the one dynamic sphere.
    ASSERT_TRUE(CastAlongX(hit, PxQueryFilterData(PxQueryFlag::eSTATIC)));
    EXPECT_NEAR(hit.block.distance, 13.5f, 1e-3f);
}

TEST_F(PhysXSceneQuery, OfBlocksAsFarTheOneEarlierInTheSceneWinsWhateverTheWalkMeetsFirst)
{
    TARVO_REQUIRE_NARROW_PHASE();
    // The walk meets the statics first: the sphere (its box entered at 10.4, its surface at 11.34),
    // then the later static box, and only then the dynamic box in the same place, as far (10.5).
    Add(PxSphereGeometry(2.6f), PxVec3(3, 2, 0));
    // Added before `later` but dynamic, so it is earlier in the scene yet met after the static
    // boxes. An implementation that keeps the first of two equal distances it meets would return
    // `later`.
    PxShape* earlier = Add(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxVec3(1, 0, 0), true);
    PxShape* later = Add(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxVec3(1, 0, 0));
    PxRaycastBuffer hit;
    ASSERT_TRUE(CastAlongX(hit));
    EXPECT_NEAR(hit.block.distance, 10.5f, 1e-5f);
    EXPECT_EQ(hit.block.shape, earlier) << (hit.block.shape == later ? "the later box" : "another shape");
    // The filtered walk, in the scene's order, agrees.
    ScriptedQueryFilter filter;
    // The filter has no table entries and blocks on every shape. It changes the way the scene is
    // walked, not which shapes count.
    ASSERT_TRUE(CastAlongX(hit, PxQueryFilterData(kQueryBothKinds | PxQueryFlag::ePREFILTER), &filter));
    EXPECT_EQ(hit.block.shape, earlier);
}

TEST_F(PhysXSceneQuery, TouchesCloserThanTheBlockInTheScenesOrder)
{
    TARVO_REQUIRE_NARROW_PHASE();
    PxShape* beyond = AddSphere(7);   // touch, found before the block and behind it
    // Distances along the ray are 10.5 for `first`, 12.5 for `second`, 14.5 for `block`, 16.5 for
    // `beyond` and 18.5 for `farBlock`.
    PxShape* second = AddSphere(3);   // touch
    PxShape* block = AddSphere(5);    // block
    PxShape* first = AddSphere(1);    // touch, nearer than `second` but later in the scene
    PxShape* farBlock = AddSphere(9); // a farther block changes nothing
    ScriptedQueryFilter filter;
    for (PxShape* shape : {beyond, second, first})
        filter.preTypes[shape] = PxQueryHitType::eTOUCH;

    PxRaycastHit touches[8];
    PxRaycastBuffer hits(touches, 8);
    ASSERT_TRUE(CastAlongX(hits, PxQueryFilterData(kQueryBothKinds | PxQueryFlag::ePREFILTER), &filter));
    ASSERT_TRUE(hits.hasBlock);
    EXPECT_EQ(hits.block.shape, block);
    // `beyond` is gathered before the block is known, so it has to be removed again once the block
    // at 14.5 is found.
    ASSERT_EQ(hits.getNbTouches(), 2u);
    // Touches are not sorted by distance: `second` at 12.5 comes before `first` at 10.5 because it
    // was added to the scene earlier.
    EXPECT_EQ(hits.getTouch(0).shape, second);
    EXPECT_EQ(hits.getTouch(1).shape, first);
    // Two touches and the block.
    EXPECT_EQ(hits.getNbAnyHits(), 3u);
    (void)farBlock;

    // Without a touch buffer touches are dropped; the block stays.
    PxRaycastBuffer single;
    ASSERT_TRUE(CastAlongX(single, PxQueryFilterData(kQueryBothKinds | PxQueryFlag::ePREFILTER), &filter));
    EXPECT_EQ(single.block.shape, block);
    EXPECT_EQ(single.getNbTouches(), 0u);

    // Touches only: any-hit answer is true with no block.
    filter.preTypes[block] = filter.preTypes[farBlock] = PxQueryHitType::eTOUCH;
    ASSERT_TRUE(CastAlongX(hits, PxQueryFilterData(kQueryBothKinds | PxQueryFlag::ePREFILTER), &filter));
    // `hits` is reused from the first cast, so its old block must have been cleared. With no block
    // to cut the ray short, all five spheres stay as touches.
    EXPECT_FALSE(hits.hasBlock);
    EXPECT_EQ(hits.getNbTouches(), 5u);
}

TEST_F(PhysXSceneQuery, FullTouchBuffersAreHandedOverWithoutALimit)
{
    TARVO_REQUIRE_NARROW_PHASE();
    std::vector<const PxShape*> shapes;
    for (int i = 0; i < 5; ++i)
        shapes.push_back(AddSphere(float(i * 2)));
    // eNO_BLOCK turns every hit into a touch, so no hit shortens the ray and the number of touches
    // depends only on the shapes.
    const PxQueryFilterData noBlock(kQueryBothKinds | PxQueryFlag::eNO_BLOCK);

    RecordingRaycastCallback callback(2);
    ASSERT_TRUE(CastAlongX(callback, noBlock));
    // The last batch is only partly filled and is delivered when the walk ends. Leaving out that
    // final hand-over would lose the fifth touch.
    EXPECT_EQ(callback.batches, (std::vector<PxU32>{2, 2, 1}));
    EXPECT_EQ(callback.delivered, shapes);
    EXPECT_EQ(callback.finalized, 1);
    EXPECT_FALSE(callback.hasBlock);

    // Exactly a buffer's worth: one hand-over, at the end.
    RecordingRaycastCallback exact(5);
    ASSERT_TRUE(CastAlongX(exact, noBlock));
    EXPECT_EQ(exact.batches, (std::vector<PxU32>{5}));
    // The count still reads 5 after the query, so the final hand-over does not reset it.
    EXPECT_EQ(exact.nbTouches, 5u);

    // Declining to continue ends the query with that buffer.
    RecordingRaycastCallback stop(2);
    stop.keepGoing = false;
    ASSERT_TRUE(CastAlongX(stop, noBlock));
    EXPECT_EQ(stop.batches, (std::vector<PxU32>{2}));
    // A query ended by processTouches is still finalized, exactly once, and still returns true
    // because it had hits.
    EXPECT_EQ(stop.finalized, 1);

    // A 128-entry buffer and a scene with more touching shapes: every one arrives.
    for (int i = 0; i < 300; ++i)
        Add(PxSphereGeometry(0.5f), PxVec3(20 + float(i) * 0.01f, 0, 0));
    // Only the total is checked, not the batch sizes. The 5 earlier spheres and these 300 make 305
    // touches, more than two full buffers of 128, with 49 left over.
    struct Counting : PxRaycastCallback
    {
        PxRaycastHit buffer[128];
        PxU32 total = 0;
        Counting() : PxRaycastCallback(buffer, 128) {}
        bool processTouches(const PxRaycastHit*, PxU32 count) override
        {
            total += count;
            return true;
        }
    } counting;
    ASSERT_TRUE(CastAlongX(counting, noBlock, nullptr, 1000));
    EXPECT_EQ(counting.total, 305u);
}

TEST_F(PhysXSceneQuery, PostFilterSeesEveryHitAndDecidesItsKind)
{
    TARVO_REQUIRE_NARROW_PHASE();
    // The origin lies inside the first sphere: a hit at distance 0 that the caller drops.
    PxShape* around = Add(PxSphereGeometry(1), PxVec3(-10, 0, 0));
    PxShape* next = AddSphere(0);
    PxShape* last = AddSphere(4);
    ScriptedQueryFilter filter;
    filter.post = [&](const PxQueryHit& hit)
    {
        // Raycast hits derive from PxLocationHit, so the downcast holds here. Overlap hits carry
        // no distance, so this filter must not be used with an overlap query.
        const auto& location = static_cast<const PxLocationHit&>(hit);
        if (location.distance <= 0)
            return PxQueryHitType::eNONE;
        return hit.shape == next ? PxQueryHitType::eTOUCH : PxQueryHitType::eBLOCK;
    };
    PxRaycastHit touches[4];
    PxRaycastBuffer hits(touches, 4);
    ASSERT_TRUE(CastAlongX(hits, PxQueryFilterData(kQueryBothKinds | PxQueryFlag::ePOSTFILTER), &filter));
    // All three shapes are seen because the hit at distance 0 was dropped. Had it become a block,
    // it would have cut the ray at its origin and left nothing in front of it.
    EXPECT_EQ(filter.postCalls, (std::vector<const PxShape*>{around, next, last}));
    ASSERT_TRUE(hits.hasBlock);
    EXPECT_EQ(hits.block.shape, last);
    ASSERT_EQ(hits.getNbTouches(), 1u);
    // `next` is kept as a touch because its distance of 9.5 is below that of the block, 13.5.
    EXPECT_EQ(hits.getTouch(0).shape, next);

    // Without the post-filter flag the callback is not asked and the inside hit blocks at 0.
    filter.postCalls.clear();
    ASSERT_TRUE(CastAlongX(hits, PxQueryFilterData(kQueryBothKinds), &filter));
    EXPECT_TRUE(filter.postCalls.empty());
    EXPECT_EQ(hits.block.shape, around);
    EXPECT_EQ(hits.block.distance, 0.0f);
}

TEST_F(PhysXSceneQuery, AnyHitStopsAtTheFirstHitAndNoBlockMakesTouches)
{
    TARVO_REQUIRE_NARROW_PHASE();
    // First in the scene but farthest along the ray, so returning it shows that the query took the
    // first hit and did not look for the closest.
    PxShape* first = AddSphere(6);
    AddSphere(2);
    AddSphere(4);
    ScriptedQueryFilter filter;
    PxRaycastBuffer hit;
    ASSERT_TRUE(
        CastAlongX(hit, PxQueryFilterData(kQueryBothKinds | PxQueryFlag::eANY_HIT | PxQueryFlag::ePREFILTER), &filter));
    EXPECT_TRUE(hit.hasBlock);
    EXPECT_EQ(hit.block.shape, first);
    // A single pre-filter call proves that the walk stopped there; the two nearer spheres were not
    // even offered to the filter.
    EXPECT_EQ(filter.preCalls.size(), 1u);

    // A touch from the filter still ends an any-hit query, as the block.
    filter.preCalls.clear();
    filter.preTypes[first] = PxQueryHitType::eTOUCH;
    ASSERT_TRUE(
        CastAlongX(hit, PxQueryFilterData(kQueryBothKinds | PxQueryFlag::eANY_HIT | PxQueryFlag::ePREFILTER), &filter));
    EXPECT_EQ(hit.block.shape, first);

    PxRaycastHit touches[4];
    PxRaycastBuffer all(touches, 4);
    ASSERT_TRUE(CastAlongX(all, PxQueryFilterData(kQueryBothKinds | PxQueryFlag::eNO_BLOCK)));
    EXPECT_FALSE(all.hasBlock);
    EXPECT_EQ(all.getNbTouches(), 3u);
}

TEST_F(PhysXSceneQuery, SweepFindsTheClosestShapeAlsoWithoutADistanceLimit)
{
    TARVO_REQUIRE_NARROW_PHASE();
    PxSweepHit probe;
    // Sweeps are probed separately, since the check above covers only raycasts and bounds. Only
    // the return value matters; the contents of `probe` are not used.
    if (!PxGeometryQuery::sweep(PxVec3(1, 0, 0), 10, PxSphereGeometry(0.5f), PxTransform(PxVec3(-5, 0, 0)),
                                PxBoxGeometry(1, 1, 1), PxTransform(), probe))
        GTEST_SKIP() << "needs the geometry routines' sweeps";
    AddSphere(6);
    // Off the centre line: a ray would pass it, the swept sphere touches it when the centres are
    // 1 apart, 0.6 before x = 2.
    PxShape* grazed = Add(PxSphereGeometry(0.5f), PxVec3(2, 0.8f, 0));
    AddSphere(-20);
    PxRaycastBuffer ray;
    // The ray passes 0.8 from the centre of `grazed`, outside its radius of 0.5, and the sphere at
    // x = 6 starts only at 15.5, beyond the limit of 14.
    EXPECT_FALSE(CastAlongX(ray, PxQueryFilterData(), nullptr, 14));
    PxSweepBuffer hit;
    ASSERT_TRUE(scene->sweep(PxSphereGeometry(0.5f), PxTransform(PxVec3(-10, 0, 0)), PxVec3(1, 0, 0),
                             std::numeric_limits<float>::infinity(), hit));
    EXPECT_EQ(hit.block.shape, grazed);
    EXPECT_NEAR(hit.block.distance, 11.4f, 1e-3f);
    // A limit of 10 ends before the contact at 11.4. The backward sweep below would meet the
    // sphere at x = -20 after 9 units, so 5 is too short as well.
    EXPECT_FALSE(scene->sweep(PxSphereGeometry(0.5f), PxTransform(PxVec3(-10, 0, 0)), PxVec3(1, 0, 0), 10, hit));
    EXPECT_FALSE(scene->sweep(PxSphereGeometry(0.5f), PxTransform(PxVec3(-10, 0, 0)), PxVec3(-1, 0, 0), 5, hit));
}

TEST_F(PhysXSceneQuery, OverlapListsOverlappingShapesInTheScenesOrder)
{
    TARVO_REQUIRE_NARROW_PHASE();
    if (!PxGeometryQuery::overlap(PxBoxGeometry(1, 1, 1), PxTransform(), PxSphereGeometry(1),
                                  PxTransform(PxVec3(1.5f, 0, 0))))
        GTEST_SKIP() << "needs the geometry routines' overlaps";
    // The sphere reaches down to x = 0.7, inside the query box that ends at 1. It is dynamic and
    // added first, so listing statics before dynamics would give the wrong order.
    PxShape* b = AddSphere(1.2f, true);
    AddSphere(5);
    PxShape* a = Add(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxVec3(-1, 0.5f, 0));
    PxOverlapBufferN<8> hits;
    // eNO_BLOCK is what makes the overlaps arrive as a list of touches instead of a single block.
    ASSERT_TRUE(scene->overlap(PxBoxGeometry(1, 1, 1), PxTransform(), hits,
                               PxQueryFilterData(kQueryBothKinds | PxQueryFlag::eNO_BLOCK)));
    ASSERT_EQ(hits.getNbTouches(), 2u);
    EXPECT_EQ(hits.getTouch(0).shape, b);
    EXPECT_EQ(hits.getTouch(1).shape, a);
    EXPECT_EQ(hits.getTouch(1).faceIndex, 0xFFFFFFFFu);

    PxOverlapBuffer any;
    ASSERT_TRUE(scene->overlap(PxBoxGeometry(1, 1, 1), PxTransform(), any,
                               PxQueryFilterData(PxQueryFlag::eSTATIC | PxQueryFlag::eANY_HIT)));
    // With statics only, `b` is out and the static sphere at x = 5 is too far away, which leaves
    // `a` as the one possible answer. An any-hit result is stored in `block`.
    EXPECT_EQ(any.block.shape, a);
    EXPECT_FALSE(scene->overlap(PxSphereGeometry(0.5f), PxTransform(PxVec3(0, 10, 0)), any));
}

TEST_F(PhysXSceneQuery, ConcurrentRaycastsOnOneSceneAgree)
{
    // Evaluated once, before the threads start. Without the geometry routines the threads still
    // run their raycasts side by side, but the results are not compared.
    const bool exact = QueryNarrowPhaseAnswers();
    // An 8 by 8 grid with x = i % 8 and y = i / 8, odd columns dynamic. Radius 0.4 at a spacing of
    // 1 keeps neighbours apart, so a ray along one row meets only that row's spheres.
    for (int i = 0; i < 64; ++i)
        Add(PxSphereGeometry(0.4f), PxVec3(float(i % 8), float(i / 8), 0), i % 2 == 1);
    // Stateless, as filters called from several threads must be.
    struct DropInside : PxQueryFilterCallback
    {
        PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape*, const PxRigidActor*, PxHitFlags&) override
        {
            return PxQueryHitType::eBLOCK;
        }
        PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit& hit) override
        {
            return static_cast<const PxLocationHit&>(hit).distance <= 0 ? PxQueryHitType::eNONE
                                                                        : PxQueryHitType::eBLOCK;
        }
    } dropInside;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 400; ++i)
                {
                    // The offset `t` starts each thread on another row, and 400 rounds take each
                    // thread through all 8 rows 50 times.
                    const int row = (i + t) % 8;
                    PxRaycastBuffer hit;
                    const bool found = scene->raycast(
                        PxVec3(-5, float(row), 0), PxVec3(1, 0, 0), 100, hit, PxHitFlag::eDEFAULT,
                        PxQueryFilterData(kQueryBothKinds | PxQueryFlag::ePREFILTER | PxQueryFlag::ePOSTFILTER),
                        &dropInside);
                    // The first sphere of a row is at x = 0, so the ray from x = -5 hits it at 5 -
                    // 0.4 = 4.6. It was added as number row * 8, for example actors[24] for row 3.
                    // Mismatches are counted atomically and asserted once, after the threads are
                    // done.
                    if (exact && (!found || std::fabs(hit.block.distance - 4.6f) > 1e-3f ||
                                  hit.block.shape != actors[size_t(row) * 8]->m_Shapes[0]))
                        ++mismatches;
                }
            });
    // The threads refer to locals of this test and to the scene, so all must be joined before the
    // test returns and TearDown releases the actors.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

namespace
{
// Two parallel unit quads (x = 0: triangles 0 and 1; x = 3: triangles 2 and 3) as a mesh with one
// leaf, laid out as PxMeshes.h documents.
PxTriangleMesh* MakeTwoQuadMesh()
{
    PxTriangleMesh* mesh = PxNew<PxTriangleMesh>("two quads");
    // Vertices 0 to 3 form the quad at x = 0 and 4 to 7 the one at x = 3. The second quad's
    // indices are the first's plus 4, so both have the same winding.
    for (float x : {0.0f, 3.0f})
        for (PxVec3 corner : {PxVec3(x, -1, -1), PxVec3(x, 1, -1), PxVec3(x, 1, 1), PxVec3(x, -1, 1)})
            mesh->m_Vertices.push_back(corner);
    mesh->m_Triangles = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    // An identity remap, so the face index reported for a hit equals the triangle's position in
    // m_Triangles.
    mesh->m_Remap = {0, 1, 2, 3};
    mesh->m_Bounds = PxBounds3(PxVec3(0, -1, -1), PxVec3(3, 1, 1));
    // The single root is also the leaf. It must span all four triangles and the full mesh bounds,
    // or rays would miss triangles that are there.
    PxMeshTreeNode root;
    root.bounds = mesh->m_Bounds;
    root.firstTriangle = 0;
    root.triangleCount = 4;
    mesh->m_Tree.push_back(root);
    // The caller receives the mesh with its own reference and has to release it.
    return mesh;
}
} // namespace

TEST_F(PhysXSceneQuery, MeshHitsCarryTheirFaceAndSeveralComeWithMeshMultiple)
{
    PxTriangleMesh* mesh = MakeTwoQuadMesh();
    const PxTriangleMeshGeometry geometry(mesh);
    PxRaycastHit probe;
    // Both quads face the same way, and the test casts from both sides. Without eMESH_BOTH_SIDES
    // one of the two directions would meet only back faces and hit nothing.
    const PxHitFlags flags = PxHitFlag::eDEFAULT | PxHitFlag::eMESH_BOTH_SIDES;
    if (PxGeometryQuery::raycast(PxVec3(-10, 0.25f, 0.5f), PxVec3(1, 0, 0), geometry, PxTransform(), 100, flags, 1,
                                 &probe) != 1)
    {
        // GTEST_SKIP returns from the test, so the reference must be given up first; no shape
        // holds the mesh yet.
        mesh->release();
        GTEST_SKIP() << "needs the geometry routines' mesh rays";
    }
    PxShape* shape = Add(geometry, PxVec3(0, 0, 0));
    mesh->release(); // the shape holds it
    // Each quad is two triangles, so the checks accept either one and depend only on which quad
    // was hit.
    const auto isFace = [](PxU32 face, PxU32 a, PxU32 b) { return face == a || face == b; };

    PxRaycastBuffer closest;
    ASSERT_TRUE(
        scene->raycast(PxVec3(-10, 0.25f, 0.5f), PxVec3(1, 0, 0), 100, closest, flags, PxQueryFilterData(), nullptr));
    EXPECT_EQ(closest.block.shape, shape);
    EXPECT_NEAR(closest.block.distance, 10.0f, 1e-3f);
    EXPECT_TRUE(isFace(closest.block.faceIndex, 0, 1)) << closest.block.faceIndex;

    // From the other side the far quad comes first.
    ASSERT_TRUE(
        scene->raycast(PxVec3(10, 0.25f, 0.5f), PxVec3(-1, 0, 0), 100, closest, flags, PxQueryFilterData(), nullptr));
    // From x = 10 the quad at x = 3 is 7 away and the one at x = 0 is 10 away, so the closest face
    // now belongs to the second quad.
    EXPECT_NEAR(closest.block.distance, 7.0f, 1e-3f);
    EXPECT_TRUE(isFace(closest.block.faceIndex, 2, 3)) << closest.block.faceIndex;

    ScriptedQueryFilter touching;
    // The shape has to be a touch for both hits to survive; as a block only the closest one would
    // be kept.
    touching.preTypes[shape] = PxQueryHitType::eTOUCH;
    PxRaycastHit touches[8];
    PxRaycastBuffer all(touches, 8);
    ASSERT_TRUE(scene->raycast(PxVec3(-10, 0.25f, 0.5f), PxVec3(1, 0, 0), 100, all, flags | PxHitFlag::eMESH_MULTIPLE,
                               PxQueryFilterData(kQueryBothKinds | PxQueryFlag::ePREFILTER), &touching));
    // Two touches from one shape, one for each quad the ray passes through.
    ASSERT_EQ(all.getNbTouches(), 2u);
    // The order of hits within one shape is not part of what is tested, so the two are sorted by
    // distance before their faces are checked.
    PxRaycastHit nearer = all.getTouch(0), farther = all.getTouch(1);
    if (nearer.distance > farther.distance)
        std::swap(nearer, farther);
    EXPECT_NEAR(nearer.distance, 10.0f, 1e-3f);
    EXPECT_TRUE(isFace(nearer.faceIndex, 0, 1)) << nearer.faceIndex;
    EXPECT_NEAR(farther.distance, 13.0f, 1e-3f);
    EXPECT_TRUE(isFace(farther.faceIndex, 2, 3)) << farther.faceIndex;
    EXPECT_EQ(farther.shape, shape);
}
#undef TARVO_REQUIRE_NARROW_PHASE
