/*
 * Puts colliders into the kit's scene through the fixture and checks what rays, capsule casts and
 * box overlaps report about them. Most tests place objects along z and cast from the origin, so an
 * expected distance follows from an object's position less half its depth. The layer mask and the
 * trigger interaction passed with a query decide which shapes it can see. Later tests change
 * colliders between two equal rays, take the scene away, query a mesh built directly in the kit,
 * and cast from several jobs at once. No test here advances the simulation, so changes have to
 * reach the queries without a step.
 */
#include "Platform/PhysX/PxMeshes.h"
#include "Platform/PhysX/PxPhysics.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsQueries.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedJobWorkers.h"
#include "Tests/Runtime/Physics/ColliderTestSupport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>

using QueryTest = PhysicsComponentTest;

namespace query_tests
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// In two's complement -1 has all 32 bits set, so a layer's bit is always found in this mask.
constexpr int32_t kAllLayers = -1;

// Keeps the colliders in the order they are reported, repeats included. The pointers are borrowed,
// so they are good only while the colliders live.
struct CollectingCallback : IOverlapCallback
{
    std::vector<Collider*> found;
    void OnOverlap(Collider& collider) override { found.push_back(&collider); }
};
} // namespace query_tests

// The unit box centred at z = 5 has its near face at 5 - 0.5 = 4.5, which gives both the distance
// and the point. The normal is -1 along z because it faces back towards the ray's start.
TEST_F(QueryTest, ClosestHitReportsPointNormalDistanceAndCollider)
{
    BoxCollider* near = Add<BoxCollider>(MakeObject("Near", nullptr, Vector3f(0, 0, 5)));
    Add<BoxCollider>(MakeObject("Far", nullptr, Vector3f(0, 0, 10)));
    PhysXRaycast raycast;
    RaycastHit hit{};
    ASSERT_TRUE(raycast.Raycast(Vector3f(0, 0, 0), Vector3f(0, 0, 1), hit, query_tests::kInfinity,
                                query_tests::kAllLayers, kQueryTriggerUseGlobal));
    EXPECT_EQ(near, hit.collider);
    EXPECT_NEAR(4.5f, hit.distance, 1e-4f);
    EXPECT_NEAR(4.5f, hit.point.z, 1e-4f);
    EXPECT_NEAR(-1.0f, hit.normal.z, 1e-4f);
    // A box has no triangles to name, so the face index is -1; only mesh hits carry an index, as
    // MeshHitsReportTheSourceTriangle checks.
    EXPECT_EQ(-1, hit.faceIndex);
    EXPECT_EQ(&near->GetGameObject(), raycast.GetHitGameObject(hit));
    // A reach of 4 ends before the face at 4.5, so the box that was just hit is now out of range.
    // The hit record is reused here, and only the return value counts.
    EXPECT_FALSE(raycast.Raycast(Vector3f(0, 0, 0), Vector3f(0, 0, 1), hit, 4.0f, query_tests::kAllLayers,
                                 kQueryTriggerUseGlobal));
    EXPECT_TRUE(RaycastAny(Vector3f(0, 0, 0), Vector3f(0, 0, 1), query_tests::kInfinity, query_tests::kAllLayers,
                           kQueryTriggerUseGlobal));
    EXPECT_FALSE(RaycastAny(Vector3f(0, 0, 0), Vector3f(0, 0, -1), query_tests::kInfinity, query_tests::kAllLayers,
                            kQueryTriggerUseGlobal));
}

// The collider sits on the child "Part", yet the hit is credited to the object that holds the
// rigidbody. A caller that wants the collider's own object has to go through hit.collider.
TEST_F(QueryTest, HitGameObjectIsTheBodysWhenTheColliderHasOne)
{
    GameObject* bodyObject = MakeObject("Body", nullptr, Vector3f(0, 0, 5));
    Add<Rigidbody>(bodyObject)->SetUseGravity(false);
    Add<SphereCollider>(MakeObject("Part", bodyObject));
    PhysXRaycast raycast;
    RaycastHit hit{};
    ASSERT_TRUE(raycast.Raycast(Vector3f(0, 0, 0), Vector3f(0, 0, 1), hit, query_tests::kInfinity,
                                query_tests::kAllLayers, kQueryTriggerUseGlobal));
    EXPECT_EQ(bodyObject, raycast.GetHitGameObject(hit));
    // A hit without a collider is a real case, since shapes made directly in the kit have none;
    // the lookup must answer null for it instead of following the pointer.
    hit.collider = nullptr;
    EXPECT_EQ(nullptr, raycast.GetHitGameObject(hit));
}

// The ray starts at the sphere's centre. A start inside a shape must not count as a hit at
// distance 0, or anything cast from within its own collider would find only itself.
TEST_F(QueryTest, RaysStartingInsideAColliderSkipItAndReportThoseBehind)
{
    Add<SphereCollider>(MakeObject("Around", nullptr, Vector3f(0, 0, 0)));
    BoxCollider* behind = Add<BoxCollider>(MakeObject("Behind", nullptr, Vector3f(0, 0, 6)));
    PhysXRaycast raycast;
    RaycastHit hit{};
    ASSERT_TRUE(raycast.Raycast(Vector3f(0, 0, 0), Vector3f(0, 0, 1), hit, query_tests::kInfinity,
                                query_tests::kAllLayers, kQueryTriggerUseGlobal));
    EXPECT_EQ(behind, hit.collider);
    dynamic_array<RaycastHit> hits;
    raycast.RaycastAll(Vector3f(0, 0, 0), Vector3f(0, 0, 1), query_tests::kInfinity, query_tests::kAllLayers,
                       kQueryTriggerUseGlobal, hits);
    // Exactly one entry shows that the surrounding sphere is left out of the full list too, not
    // just passed over when the closest hit is chosen.
    ASSERT_EQ(1u, hits.size());
    EXPECT_EQ(behind, hits[0].collider);
}

// The trigger at z = 3 lies in front of the wall at z = 8, so the collider returned tells whether
// triggers took part: the wall when they are ignored, the trigger when they collide.
TEST_F(QueryTest, TriggerInteractionDecidesWhetherTriggersAreHit)
{
    BoxCollider* trigger = Add<BoxCollider>(MakeObject("Zone", nullptr, Vector3f(0, 0, 3)));
    trigger->SetIsTrigger(true);
    BoxCollider* wall = Add<BoxCollider>(MakeObject("Wall", nullptr, Vector3f(0, 0, 8)));
    PhysXRaycast raycast;
    RaycastHit hit{};
    ASSERT_TRUE(raycast.Raycast(Vector3f(0, 0, 0), Vector3f(0, 0, 1), hit, query_tests::kInfinity,
                                query_tests::kAllLayers, kQueryTriggerIgnore));
    EXPECT_EQ(wall, hit.collider);
    ASSERT_TRUE(raycast.Raycast(Vector3f(0, 0, 0), Vector3f(0, 0, 1), hit, query_tests::kInfinity,
                                query_tests::kAllLayers, kQueryTriggerCollide));
    EXPECT_EQ(trigger, hit.collider);
    ASSERT_TRUE(raycast.Raycast(Vector3f(0, 0, 0), Vector3f(0, 0, 1), hit, query_tests::kInfinity,
                                query_tests::kAllLayers, kQueryTriggerUseGlobal));
    // The global mode defers to the manager's setting, so the expectation is read from the manager
    // and holds for either value.
    EXPECT_EQ(manager->GetQueriesHitTriggers() ? static_cast<Collider*>(trigger) : wall, hit.collider);
}

// The beads sit at z = 2, 4, 6 and so on up to 400, two units apart so that none overlap, and the
// ray runs through all their centres. The number is meant to exceed what one fixed hit buffer
// holds.
TEST_F(QueryTest, RaycastAllReportsEveryColliderBeyondTheTouchBuffer)
{
    const int kCount = 200;
    for (int i = 0; i < kCount; ++i)
        Add<SphereCollider>(MakeObject("Bead", nullptr, Vector3f(0, 0, 2.0f + 2.0f * static_cast<float>(i))));
    PhysXRaycast raycast;
    dynamic_array<RaycastHit> hits;
    raycast.RaycastAll(Vector3f(0, 0, 0), Vector3f(0, 0, 1), query_tests::kInfinity, query_tests::kAllLayers,
                       kQueryTriggerUseGlobal, hits);
    ASSERT_EQ(static_cast<size_t>(kCount), hits.size());
    // The count alone would pass if one bead were reported twice and another lost; 200 distinct
    // pointers rule that out.
    std::set<Collider*> distinct;
    for (const RaycastHit& h : hits)
        distinct.insert(h.collider);
    EXPECT_EQ(static_cast<size_t>(kCount), distinct.size());
    // The caller's array is replaced, not appended to.
    raycast.RaycastAll(Vector3f(0, 0, 0), Vector3f(0, 0, -1), query_tests::kInfinity, query_tests::kAllLayers,
                       kQueryTriggerUseGlobal, hits);
    // The array still held 200 hits when the backward ray was cast, so a size of 0 proves that a
    // query without hits clears it as well.
    EXPECT_EQ(0u, hits.size());
}

TEST_F(QueryTest, LayerMaskExcludesColliders)
{
    GameObject* go = MakeObject("Hidden", nullptr, Vector3f(0, 0, 4));
    go->SetLayer(9);
    Add<BoxCollider>(go);
    PhysXRaycast raycast;
    RaycastHit hit{};
    // Clearing bit 9 hides the box on layer 9 while all other layers stay visible; the next cast
    // sets only bit 9 and finds it.
    EXPECT_FALSE(raycast.Raycast(Vector3f(0, 0, 0), Vector3f(0, 0, 1), hit, query_tests::kInfinity, ~(1 << 9),
                                 kQueryTriggerUseGlobal));
    EXPECT_TRUE(raycast.Raycast(Vector3f(0, 0, 0), Vector3f(0, 0, 1), hit, query_tests::kInfinity, 1 << 9,
                                kQueryTriggerUseGlobal));
    // Mask 1 is the bit of layer 0 alone, so the any-hit query has to filter by layer just as the
    // closest-hit one does.
    EXPECT_FALSE(RaycastAny(Vector3f(0, 0, 0), Vector3f(0, 0, 1), query_tests::kInfinity, 1, kQueryTriggerUseGlobal));
}

// Along the ray lie a sphere around the start (layer 9), a box at 3 (layer 3), a trigger at 5
// (layer 9), and boxes at 8 and 12 (both layer 9). Each case removes some of the nearer ones, so
// the right answer is rarely the first shape that the ray meets.
TEST_F(QueryTest, AMaskedRayFindsTheClosestColliderOfItsLayersPastTriggersOthersAndOneAroundItsStart)
{
    auto make = [&](const char* name, float z, int layer) -> Collider*
    {
        GameObject* go = MakeObject(name, nullptr, Vector3f(0, 0, z));
        go->SetLayer(layer);
        // The sphere is used only at z = 0, around the ray's start. The cast gives both branches
        // of the conditional a common type, since pointers to two sibling classes do not convert
        // to each other.
        return z == 0 ? static_cast<Collider*>(Add<SphereCollider>(go)) : Add<BoxCollider>(go);
    };
    make("Around", 0, 9);
    Collider* other = make("Other", 3, 3);
    Collider* zone = make("Zone", 5, 9);
    static_cast<BoxCollider*>(zone)->SetIsTrigger(true);
    Collider* target = make("Target", 8, 9);
    Collider* behind = make("Behind", 12, 9);
    struct Case
    {
        const char* name;
        int32_t mask;
        QueryTriggerInteraction triggers;
        // Null means that the ray must find nothing.
        Collider* expected;
    };
    // Each check uses a new hit record, so a collider left over from an earlier case cannot make a
    // later one pass.
    auto check = [&](const Case& c)
    {
        PhysXRaycast raycast;
        RaycastHit hit{};
        const bool found =
            raycast.Raycast(Vector3f(0, 0, 0), Vector3f(0, 0, 1), hit, query_tests::kInfinity, c.mask, c.triggers);
        EXPECT_EQ(found, c.expected != nullptr) << c.name;
        if (found)
        {
            EXPECT_EQ(c.expected, hit.collider) << c.name << ": " << hit.collider->GetGameObject().GetName();
        }
    };
    // With mask 1 << 9 and triggers ignored, the sphere is skipped because the ray starts in it,
    // the box at 3 by its layer and the box at 5 as a trigger, which leaves the target at 8.
    // Adding layer 3 to the mask brings the answer forward to the box at 3.
    const Case cases[] = {
        {"layer 9, triggers skipped", 1 << 9, kQueryTriggerIgnore, target},
        {"layer 9, triggers hit", 1 << 9, kQueryTriggerCollide, zone},
        {"layers 3 and 9", (1 << 3) | (1 << 9), kQueryTriggerIgnore, other},
        {"layer 4: nothing there", 1 << 4, kQueryTriggerCollide, nullptr},
        {"no layer", 0, kQueryTriggerCollide, nullptr},
    };
    for (const Case& c : cases)
        check(c);
    // The target moved to layer 4: found there, and layer 9 reaches the box behind it.
    target->GetGameObject().SetLayer(4);
    // The layer was changed after the shape had been made, so the filter data in the kit must
    // follow the game object. Both sides are checked: the new layer finds the target and the old
    // one no longer does, reaching the box at 12.
    check({"layer 4 after the change", 1 << 4, kQueryTriggerIgnore, target});
    check({"layer 9 after the change", 1 << 9, kQueryTriggerIgnore, behind});
}

// The collider stays enabled and its body stays in place; only the detection switch is off. Ray,
// capsule cast and overlap are each tried, with triggers included and all layers allowed, so
// nothing but that switch can hide the box.
TEST_F(QueryTest, BodiesThatDetectNoCollisionsAreInvisibleToEveryQuery)
{
    GameObject* go = MakeObject("Ghost", nullptr, Vector3f(0, 0, 4));
    Rigidbody* body = Add<Rigidbody>(go);
    body->SetUseGravity(false);
    Add<BoxCollider>(go);
    body->SetDetectCollisions(false);
    PhysXRaycast raycast;
    RaycastHit hit{};
    EXPECT_FALSE(raycast.Raycast(Vector3f(0, 0, 0), Vector3f(0, 0, 1), hit, query_tests::kInfinity,
                                 query_tests::kAllLayers, kQueryTriggerCollide));
    EXPECT_FALSE(CapsuleCast(Vector3f(0, -0.5f, 0), Vector3f(0, 0.5f, 0), 0.25f, Vector3f(0, 0, 1), hit,
                             query_tests::kInfinity, query_tests::kAllLayers, kQueryTriggerCollide));
    query_tests::CollectingCallback overlaps;
    OverlapBox(Vector3f(0, 0, 4), Vector3f(1, 1, 1), Quaternionf(), query_tests::kAllLayers, kQueryTriggerCollide,
               overlaps);
    EXPECT_TRUE(overlaps.found.empty());
    // Switching detection back on and hitting the box shows that the misses above came from the
    // switch and not from a badly placed object.
    body->SetDetectCollisions(true);
    EXPECT_TRUE(raycast.Raycast(Vector3f(0, 0, 0), Vector3f(0, 0, 1), hit, query_tests::kInfinity,
                                query_tests::kAllLayers, kQueryTriggerCollide));
}

// The kit keeps a thread's last closest-hit answer while its scene is unchanged: the same masked ray
// asked again after each kind of change between (a move, a new parent, a layer, a trigger, a body that
// stops detecting, a disabled or destroyed collider) answers for the colliders as they now are.
TEST_F(QueryTest, TheSameRayAskedAgainSeesEveryChangeOfItsCollidersBetween)
{
    GameObject* targetObject = MakeObject("Target", nullptr, Vector3f(0, 0, 5));
    GameObject* behindObject = MakeObject("Behind", nullptr, Vector3f(0, 0, 10));
    // The holder stands at x = 3. A target parented to it with its local position (0, 0, 5) kept
    // lands at world (3, 0, 5), off the ray; moving the holder to the origin brings it back
    // without touching the target's own transform.
    GameObject* holder = MakeObject("Holder", nullptr, Vector3f(3, 0, 0));
    targetObject->SetLayer(9);
    behindObject->SetLayer(9);
    BoxCollider* target = Add<BoxCollider>(targetObject);
    BoxCollider* behind = Add<BoxCollider>(behindObject);
    Transform& moved = *targetObject->QueryTransform();
    // Declared outside the table because one step creates the body and the following step switches
    // its detection back on.
    Rigidbody* body = nullptr;
    // The steps build on each other, each starting from the state the one before left, so they
    // cannot be reordered freely. Destroying the target must stay last: later steps would use a
    // dangling pointer.
    const struct
    {
        const char* change;
        std::function<void()> apply;
        Collider* expected;
    } steps[] = {
        {"none", [] {}, target},
        {"moved aside", [&] { moved.SetPosition(Vector3f(3, 0, 5)); }, behind},
        {"moved back", [&] { moved.SetPosition(Vector3f(0, 0, 5)); }, target},
        {"under a holder aside", [&] { moved.SetParent(holder->QueryTransform(), Transform::kLocalPositionStays); },
         behind},
        {"the holder moved back", [&] { holder->QueryTransform()->SetPosition(Vector3f(0, 0, 0)); }, target},
        {"another layer", [&] { targetObject->SetLayer(4); }, behind},
        {"the layer back", [&] { targetObject->SetLayer(9); }, target},
        {"a trigger", [&] { target->SetIsTrigger(true); }, behind},
        {"no trigger", [&] { target->SetIsTrigger(false); }, target},
        {"a body that detects nothing",
         [&]
         {
             body = Add<Rigidbody>(targetObject);
             body->SetUseGravity(false);
             body->SetDetectCollisions(false);
         },
         behind},
        {"the body detecting", [&] { body->SetDetectCollisions(true); }, target},
        {"disabled", [&] { target->SetEnabled(false); }, behind},
        {"enabled", [&] { target->SetEnabled(true); }, target},
        {"destroyed", [&] { DestroyComponent(target); }, behind},
    };
    PhysXRaycast raycast;
    for (const auto& step : steps)
    {
        step.apply();
        // The first cast follows a change, so a kept answer must be dropped. The second follows no
        // change, so it may be served from the kept answer and must give the same collider.
        for (const char* asked : {"", ", asked again"})
        {
            // A fresh record for each cast keeps the previous collider from standing in for an
            // answer that was not written.
            RaycastHit hit{};
            ASSERT_TRUE(raycast.Raycast(Vector3f(0, 0, 0), Vector3f(0, 0, 1), hit, query_tests::kInfinity, 1 << 9,
                                        kQueryTriggerIgnore))
                << step.change << asked;
            EXPECT_EQ(step.expected, hit.collider) << step.change << asked;
        }
    }
}

TEST_F(QueryTest, OverlapBoxHandsEveryOverlappingColliderToTheCallback)
{
    BoxCollider* a = Add<BoxCollider>(MakeObject("A", nullptr, Vector3f(0, 0, 0)));
    SphereCollider* b = Add<SphereCollider>(MakeObject("B", nullptr, Vector3f(1.2f, 0, 0)));
    Add<BoxCollider>(MakeObject("Far", nullptr, Vector3f(20, 0, 0)));
    // This box sits at the very centre of the query volume, so only its layer can keep it out of
    // the result.
    GameObject* masked = MakeObject("Masked", nullptr, Vector3f(0.5f, 0, 0));
    masked->SetLayer(4);
    Add<BoxCollider>(masked);
    query_tests::CollectingCallback overlaps;
    OverlapBox(Vector3f(0.5f, 0, 0), Vector3f(1, 1, 1), Quaternionf(), ~(1 << 4), kQueryTriggerUseGlobal, overlaps);
    // The order in which the kit reports overlaps is not part of what is checked, so the results
    // are compared as sets; a collider reported twice would go unnoticed here.
    std::set<Collider*> found(overlaps.found.begin(), overlaps.found.end());
    EXPECT_EQ((std::set<Collider*>{a, b}), found);
}

// PhysX lays a capsule along its local x axis, so a cast given by two end points needs a rotation
// from x onto the line between them. The cases cover a quarter turn, no turn, the opposite
// direction and coinciding end points, where no direction can be derived.
TEST_F(QueryTest, CapsuleCastTurnsTheKitCapsuleOntoItsAxis)
{
    BoxCollider* wall = Add<BoxCollider>(MakeObject("Wall", nullptr, Vector3f(0, 0, 10)));
    // Centred at z = 10, the wall spans 9.5 to 10.5 in z, -10 to 10 in y and only -0.25 to 0.25 in
    // x.
    wall->SetSize(Vector3f(0.5f, 20, 1));
    RaycastHit hit{};
    // Along y: the cast along z hits the wall's face at z = 9.5 with the capsule's radius 0.5.
    ASSERT_TRUE(CapsuleCast(Vector3f(0, -2, 0), Vector3f(0, 2, 0), 0.5f, Vector3f(0, 0, 1), hit, query_tests::kInfinity,
                            query_tests::kAllLayers, kQueryTriggerUseGlobal));
    EXPECT_EQ(wall, hit.collider);
    // The capsule's surface leads its axis by the radius, so it travels 9.5 - 0.5 = 9 before
    // touching.
    EXPECT_NEAR(9.0f, hit.distance, 1e-3f);
    EXPECT_EQ(0.0f, hit.u);
    // Along x (identity), along -x (half turn) and a point capsule (half turn, half height 0): the
    // wall is only 0.5 wide, so a 4-long capsule along x reaches it as well as a sphere does.
    const Vector3f axes[][2] = {{Vector3f(-2, 0, 0), Vector3f(2, 0, 0)},
                                {Vector3f(2, 0, 0), Vector3f(-2, 0, 0)},
                                {Vector3f(0, 0, 0), Vector3f(0, 0, 0)}};
    for (const auto& axis : axes)
    {
        ASSERT_TRUE(CapsuleCast(axis[0], axis[1], 0.5f, Vector3f(0, 0, 1), hit, query_tests::kInfinity,
                                query_tests::kAllLayers, kQueryTriggerUseGlobal));
        EXPECT_NEAR(9.0f, hit.distance, 1e-3f);
    }
    // Pointing away: nothing.
    EXPECT_FALSE(CapsuleCast(Vector3f(0, -2, 0), Vector3f(0, 2, 0), 0.5f, Vector3f(0, 0, -1), hit,
                             query_tests::kInfinity, query_tests::kAllLayers, kQueryTriggerUseGlobal));
    // A capsule laid along x above the wall's top misses; one along y reaching down hits.
    EXPECT_FALSE(CapsuleCast(Vector3f(-2, 12, 0), Vector3f(2, 12, 0), 0.5f, Vector3f(0, 0, 1), hit,
                             query_tests::kInfinity, query_tests::kAllLayers, kQueryTriggerUseGlobal));
    // The wall's top is at y = 10. The capsule lying at y = 12 reaches down only to 11.5 and
    // passes over it, while this one runs from 12 down to 8 and meets the wall. A capsule turned
    // the wrong way would swap the two results.
    EXPECT_TRUE(CapsuleCast(Vector3f(0, 12, 0), Vector3f(0, 8, 0), 0.5f, Vector3f(0, 0, 1), hit, query_tests::kInfinity,
                            query_tests::kAllLayers, kQueryTriggerUseGlobal));
}

TEST_F(QueryTest, QueriesWithoutASceneFindNothing)
{
    Add<BoxCollider>(MakeObject("Box", nullptr, Vector3f(0, 0, 4)));
    physx::PxScene* scene = GetPhysicsSDK().scene;
    // The box was added while the scene was still there, so an empty answer comes from the missing
    // scene and not from an empty world. The pointer is shared by the whole run; no fatal
    // assertion may stand before it is put back, as that would leave the test early.
    GetPhysicsSDK().scene = nullptr;
    PhysXRaycast raycast;
    RaycastHit hit{};
    dynamic_array<RaycastHit> hits;
    EXPECT_FALSE(raycast.Raycast(Vector3f(0, 0, 0), Vector3f(0, 0, 1), hit, query_tests::kInfinity,
                                 query_tests::kAllLayers, kQueryTriggerUseGlobal));
    raycast.RaycastAll(Vector3f(0, 0, 0), Vector3f(0, 0, 1), query_tests::kInfinity, query_tests::kAllLayers,
                       kQueryTriggerUseGlobal, hits);
    EXPECT_TRUE(hits.empty());
    GetPhysicsSDK().scene = scene;
}

TEST_F(QueryTest, MeshHitsReportTheSourceTriangle)
{
    // A strip of unit squares in the plane z = 5, two triangles each, facing the origin.
    const int kSquares = 12;
    physx::PxTriangleMesh* mesh = CookTestTriangleStrip(kSquares, 5.0f);
    ASSERT_NE(nullptr, mesh);
    // The actor is created straight in the kit, without a game object or collider component, and
    // therefore has to be added to the scene and released by hand.
    physx::PxRigidStatic* actor = GetPhysicsSDK().physics->createRigidStatic(physx::PxTransform());
    ASSERT_NE(nullptr, actor->createShape(physx::PxTriangleMeshGeometry(mesh), *GetDefaultKitMaterial()));
    Scene().addActor(*actor);

    PhysXRaycast raycast;
    for (int i = 0; i < kSquares; ++i)
    {
        // Squares start every two units in x, with a unit gap between them, so each ray can meet
        // only its own square.
        const float x = static_cast<float>(i) * 2.0f;
        RaycastHit hit{};
        // Near the square's (x, 0) corner: its first triangle; near (x + 1, 1): its second.
        ASSERT_TRUE(raycast.Raycast(Vector3f(x + 0.2f, 0.2f, 0), Vector3f(0, 0, 1), hit, query_tests::kInfinity,
                                    query_tests::kAllLayers, kQueryTriggerUseGlobal));
        // Square i owns triangles 2i and 2i + 1: for i = 3 the two rays must report 6 and 7. PhysX
        // may reorder triangles when it cooks a mesh, so the reported index has to be mapped back
        // to the source order.
        EXPECT_EQ(2 * i, hit.faceIndex);
        EXPECT_NEAR(5.0f, hit.distance, 1e-4f);
        // No component stands behind this shape, so the hit is valid but its collider is null.
        EXPECT_EQ(nullptr, hit.collider);
        ASSERT_TRUE(raycast.Raycast(Vector3f(x + 0.8f, 0.8f, 0), Vector3f(0, 0, 1), hit, query_tests::kInfinity,
                                    query_tests::kAllLayers, kQueryTriggerUseGlobal));
        EXPECT_EQ(2 * i + 1, hit.faceIndex);
    }
    // The scene outlives the test, so an actor left in it would be found by the queries of later
    // tests.
    actor->release();
    mesh->release();
}

namespace query_tests
{
// One instance is shared by all the jobs of a round. The raycast pointer is borrowed and must be
// set before scheduling; the counters are atomic because several threads add to them.
struct ConcurrentRays
{
    PhysXRaycast* raycast;
    std::atomic<int> hits{0};
    std::atomic<int> misses{0};
};

// A hundred rays per job, half towards the box, half past it (as the flare visibility jobs cast).
void CastRays(void* data, unsigned index)
{
    auto& rays = *static_cast<ConcurrentRays*>(data);
    for (int i = 0; i < 100; ++i)
    {
        // The parity of index + i alternates along the loop, so each job casts exactly 50 rays of
        // either kind whatever its index, and neighbouring jobs start with different kinds.
        const bool towards = ((static_cast<int>(index) + i) & 1) == 0;
        // The diagonal ray is already at x = 4.5 when it reaches the depth of the nearest box
        // face, far outside the box's half width of 0.5.
        const Vector3f direction = towards ? Vector3f(0, 0, 1) : Normalize(Vector3f(1, 0, 1));
        RaycastHit hit{};
        // Relaxed order is enough: the counters guard no other data, and the totals are read only
        // after the wait on the fence.
        if (rays.raycast->Raycast(Vector3f(0, 0, 0), direction, hit, 100.0f, kAllLayers, kQueryTriggerUseGlobal))
            rays.hits.fetch_add(1, std::memory_order_relaxed);
        else
            rays.misses.fetch_add(1, std::memory_order_relaxed);
    }
}
} // namespace query_tests

// Scene queries between steps are read-only and may come from several job threads at once, the
// first of them building the query tree of bodies added just before.
TEST_F(QueryTest, RaysFromSeveralJobsAtOnceSeeTheSameWorld)
{
    const ScopedJobWorkers workers(4);
    for (int round = 0; round < 20; ++round)
    {
        // Boxes accumulate over the rounds at z = 5, 6 and so on up to 24. Each new one makes the
        // kit's query structure out of date again, so every round repeats the race to bring it up
        // to date.
        Add<BoxCollider>(MakeObject("Blocker", nullptr, Vector3f(0, 0, 5.0f + static_cast<float>(round))));
        PhysXRaycast raycast;
        query_tests::ConcurrentRays rays;
        rays.raycast = &raycast;
        JobFence fence;
        ScheduleJobForEach(fence, &query_tests::CastRays, &rays, 16, nullptr);
        // The jobs hold the addresses of locals of this round, so the wait must finish before they
        // go out of scope.
        WaitForJobFence(fence);
        // Sixteen jobs of 100 rays make 1600 casts, half of them aimed at the boxes: 800 hits and
        // 800 misses.
        EXPECT_EQ(rays.hits.load(), 800) << round;
        EXPECT_EQ(rays.misses.load(), 800) << round;
    }
}
