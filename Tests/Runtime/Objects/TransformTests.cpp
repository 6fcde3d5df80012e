/*
 * Exercises Transform on small trees with worked-out answers and on seeded random trees. Three
 * suite names alias one fixture, so the suites differ only in how the results are grouped. A test
 * builds its transforms through Make, drives the setters or SetParent, then reads back local
 * values, world values, the block's arrays or the event log. Tests that look at the log clear it
 * just before the step they measure, since building a tree can log as well. The two random
 * re-parenting tests check every tree after each step and stop at the first fatal failure.
 */
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Random.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Tests/Runtime/Objects/TransformTestSupport.h"

#include <cmath>
#include <limits>
#include <random>

namespace
{
using TransformLocal = TransformFixture;
using TransformWorld = TransformFixture;
using TransformParenting = TransformFixture;

// Sine and cosine of 45 degrees, so the quaternion (0, k, 0, k) is a quarter turn about y.
const float kHalfSqrt2 = 0.70710678f;
} // namespace

TEST_F(TransformLocal, EqualValuesChangeNothingAndZeroRotationBecomesIdentity)
{
    Transform* t = Make("t");
    RecordingComponent* listener = AddComponent<RecordingComponent>(t->GetGameObjectPtr(), "t");
    (void)listener;
    t->SetLocalPosition(Vector3f(1, 2, 3));
    t->SetHasChanged(false);
    // The first write was a real change. Clearing the flag and the log here lets the repeated
    // write be judged alone.
    TestEventLog().clear();
    t->SetLocalPosition(Vector3f(1, 2, 3));
    EXPECT_TRUE(TestEventLog().empty());
    EXPECT_FALSE(t->GetHasChanged());
    // The fourth float of the node record is not part of the value.
    t->GetHierarchy()->m_LocalTRS[t->GetHierarchyIndex()].positionPad = 7.0f;
    t->SetLocalPosition(Vector3f(1, 2, 3));
    EXPECT_TRUE(TestEventLog().empty());

    // A zero quaternion has no length to divide by and becomes the identity, which is already
    // stored, so nothing is logged. The next one, (0, 2, 0, 0), is normalized to (0, 1, 0, 0) and
    // causes the only entry expected below.
    t->SetLocalRotation(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), t->GetLocalRotation());
    t->SetLocalRotation(Quaternionf(0, 2, 0, 0));
    EXPECT_EQ(Quaternionf(0, 1, 0, 0), t->GetLocalRotation());
    // The number at the end is the change mask: 2 for a rotation alone, 3 for position and
    // rotation together.
    EXPECT_EQ((std::vector<std::string>{"t:tc:2"}), TestEventLog());
    EXPECT_TRUE(t->GetHasChanged());
}

TEST_F(TransformLocal, ScaleFlagsClassifyAndCombineMirrors)
{
    // 0 is unit scale within a tolerance, 1 a uniform scale, 2 any other, and 4 is added for an
    // odd number of negative axes. Two mirrors cancel, so (-1, -1, 1) gives 2, while (-2, -2, -2)
    // has three and gives 2 + 4 = 6. Negative zero counts as negative by its sign bit.
    const struct
    {
        Vector3f scale;
        uint32_t flags;
    } cases[] = {{{1, 1, 1.00005f}, 0}, {{2, 2, 2}, 1},    {{1, 2, 3}, 2},    {{-1, 1, 1}, 6},
                 {{-1, -1, 1}, 2},      {{-2, -2, -2}, 6}, {{-0.0f, 1, 1}, 6}};
    Transform* t = Make("t");
    for (const auto& c : cases)
    {
        t->SetLocalScale(c.scale);
        EXPECT_EQ(c.flags, t->GetHierarchy()->m_ScaleFlags[t->GetHierarchyIndex()])
            << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }

    Transform* parent = Make("parent");
    Transform* child = Make("child", parent);
    parent->SetLocalScale(Vector3f(-1, 1, 1)); // 6
    child->SetLocalScale(Vector3f(2, 2, 2));   // 1
    // The parent's 2 outranks the child's uniform 1 and its mirror bit carries down, so 6 with 1
    // stays 6.
    EXPECT_EQ(6u, child->GetCombinedScaleFlags());
    child->SetLocalScale(Vector3f(1, -1, 1)); // 6 under 6: the mirrors cancel
    EXPECT_EQ(2u, child->GetCombinedScaleFlags());
}

TEST_F(TransformLocal, BlocksGrowToTwiceTheNeedAndTreeQueriesAnswer)
{
    Transform* root = Make("root");
    Transform* a = Make("a", root);
    Make("b", root);
    Make("c", a);
    // Trim the block to exactly the four used nodes, so that the next request has no slack to draw
    // on.
    root->SetHierarchyCapacity(4);
    ASSERT_EQ(4u, root->GetHierarchy()->m_Capacity);
    // The argument counts additional nodes: 4 used + 3 more = 7, which does not fit in 4, so the
    // new capacity is 2 * 7 = 14.
    root->EnsureHierarchyCapacity(3);
    EXPECT_EQ(14u, root->GetHierarchy()->m_Capacity);
    CheckHierarchyInvariants(*root);

    EXPECT_EQ(0, root->GetDepth());
    EXPECT_EQ(2, a->GetChild(0).GetDepth());
    // A transform counts as its own child here. The random re-parenting tests rely on this to
    // predict that SetParent refuses the transform itself as well as its descendants.
    EXPECT_TRUE(a->IsChildOf(a));
    EXPECT_TRUE(a->GetChild(0).IsChildOf(root));
    EXPECT_FALSE(a->IsChildOf(nullptr));
    EXPECT_EQ(4u, root->CountSubtree());
}

TEST_F(TransformLocal, FreshHierarchyReportsEveryNodeChanged)
{
    Transform* root = Make("root");
    Transform* child = Make("child", root);
    // The block belongs to the whole tree, so destroying it through the root leaves the child
    // without one too. EnsureHierarchy on the child then rebuilds a block shared with the root.
    root->DestroyHierarchy();
    ASSERT_EQ(nullptr, child->GetHierarchy());
    child->EnsureHierarchy();
    ASSERT_EQ(root->GetHierarchy(), child->GetHierarchy());
    EXPECT_TRUE(root->GetHasChanged());
    EXPECT_TRUE(child->GetHasChanged());
    // The changed flag is kept per node: clearing the child's must leave the root's set.
    child->SetHasChanged(false);
    EXPECT_FALSE(child->GetHasChanged());
    EXPECT_TRUE(root->GetHasChanged());
}

TEST_F(TransformWorld, MirroringParentFlipsRotationsAndDirections)
{
    Transform* parent = Make("parent");
    Transform* child = Make("child", parent);
    parent->SetLocalScale(Vector3f(-1, 1, 1));
    child->SetLocalRotation(Quaternionf(0, kHalfSqrt2, 0, kHalfSqrt2));
    // A mirror along x reverses turns about y, so the quarter turn runs the other way: y changes
    // sign and w stays.
    ExpectNear(Quaternionf(0, -kHalfSqrt2, 0, kHalfSqrt2), child->GetRotation());
    // The child's turn takes (1, 0, 0) to (0, 0, -1), which the x mirror leaves alone. The world
    // rotation by itself would give (0, 0, 1), so a direction has to pass through the mirrors too.
    ExpectNear(Vector3f(0, 0, -1), child->TransformDirection(Vector3f(1, 0, 0)));
    ExpectNear(Vector3f(-1, 1, 1), child->GetWorldScaleLossy());
    // The inverse direction undoes it.
    ExpectNear(Vector3f(1, 0, 0), child->InverseTransformDirection(Vector3f(0, 0, -1)));

    // A root answers its local values and stores world values unchanged.
    parent->SetPosition(Vector3f(4, 5, 6));
    EXPECT_EQ(Vector3f(4, 5, 6), parent->GetLocalPosition());
    EXPECT_EQ(Vector3f(4, 5, 6), parent->GetPosition());
}

TEST_F(TransformWorld, ZeroScaleCollapsesWithoutDividingByZero)
{
    Transform* parent = Make("parent");
    Transform* child = Make("child", parent);
    parent->SetLocalScale(Vector3f(0, 1, 1));
    child->SetLocalPosition(Vector3f(3, 4, 5));
    // The parent flattens x: 0 * 3 = 0, while 4 and 5 pass through unchanged.
    ExpectNear(Vector3f(0, 4, 5), child->GetPosition());
    // The flattened axis has no inverse. Its coordinate comes back as it went in, 3, rather than
    // as infinity or NaN.
    const Vector3f local = parent->InverseTransformPoint(Vector3f(3, 4, 5));
    EXPECT_TRUE(std::isfinite(local.x) && std::isfinite(local.y) && std::isfinite(local.z));
    ExpectNear(Vector3f(3, 4, 5), local);
}

TEST_F(TransformWorld, SetPositionAndRotationSendsThreeAndMarksOnlyWhatMoved)
{
    Transform* t = Make("t");
    AddComponent<RecordingComponent>(t->GetGameObjectPtr(), "t");
    // The returned id doubles as a bit position in m_SystemChanged, hence the shifts by `system`
    // below.
    const int system = GetTransformChangeDispatch()->RegisterSystem(kChangeRotation);
    ASSERT_GE(system, 0);
    GetTransformChangeDispatch()->SetSystemInterested(*t->GetHierarchy(), t->GetHierarchyIndex(), system, true);
    TestEventLog().clear();
    // Only the position differs, yet the message carries the full mask 3. The marks for systems
    // are finer and follow what really changed.
    t->SetPositionAndRotation(Vector3f(1, 0, 0), t->GetRotation());
    EXPECT_EQ((std::vector<std::string>{"t:tc:3"}), TestEventLog());
    // Only a rotation system is interested: a position change marks nothing for it.
    EXPECT_EQ(0u, t->GetHierarchy()->m_SystemChanged[t->GetHierarchyIndex()] & (1u << system));
    // Same position, new rotation: now the rotation system's bit must be set.
    t->SetPositionAndRotation(Vector3f(1, 0, 0), Quaternionf(0, kHalfSqrt2, 0, kHalfSqrt2));
    EXPECT_NE(0u, t->GetHierarchy()->m_SystemChanged[t->GetHierarchyIndex()] & (1u << system));
    // The registration above is permanent; this test's dispatch is rebuilt for the next one.
    DestroyGameObjectTree(t->GetGameObjectPtr());
    // The object is already gone, so TearDown must not find its pointer in the list.
    made.clear();
    DestroyTransformDispatches();
    CreateTransformDispatches();
}

TEST_F(TransformWorld, RotateAroundWithNothingToTurnIsTheIdentity)
{
    Transform* t = Make("t");
    t->SetLocalRotation(Quaternionf(0, kHalfSqrt2, 0, kHalfSqrt2));
    const Quaternionf before = t->GetLocalRotation();
    // A zero axis gives no direction and a zero angle no turn. Both must leave the stored value
    // exactly as it was, which is why the comparison has no tolerance.
    t->RotateAround(Vector3f(0, 0, 0), 1.0f);
    t->RotateAround(Vector3f(0, 1, 0), 0.0f);
    EXPECT_EQ(before, t->GetLocalRotation());
    // The angle is in radians and the axis need not have unit length. A quarter turn on top of the
    // stored quarter turn makes a half turn about y, (0, 1, 0, 0).
    t->RotateAround(Vector3f(0, 2, 0), static_cast<float>(M_PI / 2));
    ExpectNear(Quaternionf(0, 1, 0, 0), t->GetRotation());
}

namespace
{
// A random tree of `count` transforms with random local values (scales not zero, some mirrored).
std::vector<Transform*> MakeRandomTree(TransformFixture& fixture, std::mt19937& rng, size_t count)
{
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> scale(0.5f, 2.0f);
    std::vector<Transform*> all;
    for (size_t i = 0; i < count; ++i)
    {
        // The first transform becomes the root and later ones hang below an earlier one, so the
        // result is a single tree without cycles.
        Transform* parent = all.empty() ? nullptr : all[rng() % all.size()];
        Transform* t = fixture.Make("n", parent);
        t->SetLocalPosition(Vector3f(unit(rng) * 5, unit(rng) * 5, unit(rng) * 5));
        // Four arbitrary numbers will do, because SetLocalRotation normalizes them.
        t->SetLocalRotation(Quaternionf(unit(rng), unit(rng), unit(rng), unit(rng)));
        // About one transform in four is mirrored along x. Magnitudes stay between 0.5 and 2,
        // which keeps every matrix invertible.
        const float s = (rng() % 4 == 0) ? -1.0f : 1.0f;
        t->SetLocalScale(Vector3f(scale(rng) * s, scale(rng), scale(rng)));
        all.push_back(t);
    }
    return all;
}
} // namespace

TEST_F(TransformWorld, LocalToWorldTimesWorldToLocalIsIdentityOnRandomTrees)
{
    // The fixed seed makes the generator deliver the same sequence on each run, so a failure can
    // be repeated.
    std::mt19937 rng(1234);
    for (int tree = 0; tree < 5; ++tree)
    {
        std::vector<Transform*> all = MakeRandomTree(*this, rng, 30);
        for (Transform* t : all)
        {
            Matrix4x4f l2w, w2l;
            t->GetLocalToWorldMatrix(l2w);
            t->GetWorldToLocalMatrix(w2l);
            Matrix4x4f product = l2w;
            product.Multiply(w2l);
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    ASSERT_NEAR(r == c ? 1.0f : 0.0f, product.Get(r, c), 2e-3f) << r << "," << c;
            // The matrix and the walks agree.
            ExpectNear(t->GetPosition(), Vector3f(l2w.Get(0, 3), l2w.Get(1, 3), l2w.Get(2, 3)), 1e-3f);
            // The matrix applied by hand to the point (1, 2, 3, 1): each row gives 1 * m0 + 2 * m1
            // + 3 * m2 + m3, with the translation in column 3.
            ExpectNear(t->TransformPoint(Vector3f(1, 2, 3)),
                       Vector3f(l2w.Get(0, 0) + 2 * l2w.Get(0, 1) + 3 * l2w.Get(0, 2) + l2w.Get(0, 3),
                                l2w.Get(1, 0) + 2 * l2w.Get(1, 1) + 3 * l2w.Get(1, 2) + l2w.Get(1, 3),
                                l2w.Get(2, 0) + 2 * l2w.Get(2, 1) + 3 * l2w.Get(2, 2) + l2w.Get(2, 3)),
                       2e-3f);
            ExpectNear(Vector3f(1, 2, 3), t->InverseTransformPoint(t->TransformPoint(Vector3f(1, 2, 3))), 2e-3f);
        }
        // The batch pass gives the same matrices.
        Transform& root = all[0]->GetRoot();
        // Sized by capacity, not by the number of transforms, because the results are looked up by
        // node index and free slots may lie between used ones.
        std::vector<Matrix4x4f> batch(root.GetHierarchy()->m_Capacity);
        root.GetHierarchy()->CalculateAllLocalToWorldMatrices(batch.data());
        for (Transform* t : all)
        {
            Matrix4x4f single;
            t->GetLocalToWorldMatrix(single);
            for (int i = 0; i < 16; ++i)
                ASSERT_NEAR(single[i], batch[t->GetHierarchyIndex()][i], 1e-3f);
        }
    }
}

TEST_F(TransformParenting, RandomTreeOperationsKeepInvariantsAndWorldPose)
{
    std::mt19937 rng(99);
    std::vector<Transform*> all = MakeRandomTree(*this, rng, 12);
    std::vector<Transform*> more = MakeRandomTree(*this, rng, 12);
    // Two separate trees, so that some moves stay inside one block and others carry a subtree from
    // one block to another.
    all.insert(all.end(), more.begin(), more.end());
    for (int step = 0; step < 400; ++step)
    {
        Transform* t = all[rng() % all.size()];
        const int op = static_cast<int>(rng() % 4);
        if (op == 0 || op == 1)
        {
            Transform* parent = (rng() % 5 == 0) ? nullptr : all[rng() % all.size()];
            const uint32_t flags = op == 0 ? Transform::kWorldPositionStays : Transform::kLocalPositionStays;
            const Vector3f position = t->GetPosition();
            const Quaternionf rotation = t->GetRotation();
            const Vector3f localPosition = t->GetLocalPosition();
            // Worked out before the call, since SetParent changes the links that IsChildOf walks.
            // Moving below itself or a descendant would close a cycle; a null parent is always
            // allowed.
            const bool refused = parent != nullptr && parent->IsChildOf(t);
            EXPECT_EQ(!refused, t->SetParent(parent, flags));
            if (!refused && flags == Transform::kWorldPositionStays)
            {
                // Deep random trees reach large coordinates: compare relative to the size.
                const float size = std::fabs(position.x) + std::fabs(position.y) + std::fabs(position.z);
                ExpectNear(position, t->GetPosition(), 1e-3f * (1.0f + size));
                // World scale is not compared: a rotated non-uniform scale further up can shear,
                // and no local scale reproduces that.
                ExpectNear(rotation, t->GetRotation(), 1e-3f);
            }
            else if (!refused)
            {
                // Exact comparison: keeping local values must carry the stored floats over without
                // recomputing them.
                EXPECT_EQ(localPosition, t->GetLocalPosition());
            }
        }
        else if (op == 2)
            t->SetSiblingIndex(static_cast<int>(rng() % 4) - 1);
        else
            t->SetParent(nullptr, Transform::kWorldPositionStays);
        for (Transform* r : all)
            if (r->GetParent() == nullptr)
                CheckHierarchyInvariants(*r);
        // A failed assertion in the helper returns only from the helper. Without this check the
        // loop would go on with a broken tree.
        if (HasFatalFailure())
            return;
    }
}

// Each transform's node holds a marker renderer link (never followed here). Re-parenting within a
// block and across blocks, detaching to a root and regrowing a block keep each link on the node of
// its transform; freed nodes keep none (the invariants check); a copy for a clone links nothing.
TEST_F(TransformParenting, RendererLinksStayWithTheirTransforms)
{
    std::mt19937 rng(41);
    std::vector<Transform*> all = MakeRandomTree(*this, rng, 10);
    std::vector<Transform*> more = MakeRandomTree(*this, rng, 10);
    all.insert(all.end(), more.begin(), more.end());
    // One byte per transform, used only for its distinct address. The vector must not grow later,
    // or the markers would no longer match.
    std::vector<char> tokens(all.size());
    auto marker = [&](size_t i) { return reinterpret_cast<Renderer*>(&tokens[i]); };
    for (size_t i = 0; i < all.size(); ++i)
    {
        const TransformAccess node = all[i]->GetTransformAccess();
        node.hierarchy->m_Renderers[node.index] = marker(i);
    }
    for (int step = 0; step < 300; ++step)
    {
        Transform* t = all[rng() % all.size()];
        switch (rng() % 4)
        {
        case 0: // into another tree or within its own
        {
            Transform* parent = all[rng() % all.size()];
            // Skips the moves SetParent would refuse, including a transform chosen as its own
            // parent, so each remaining call has to succeed.
            if (!parent->IsChildOf(t))
            {
                EXPECT_TRUE(t->SetParent(parent, Transform::kLocalPositionStays));
            }
            break;
        }
        case 1:
            t->SetParent(nullptr, Transform::kLocalPositionStays);
            break;
        case 2:
            t->SetSiblingIndex(0);
            break;
        default:
        {
            Transform& root = t->GetRoot();
            // Asks for one to five slots more than are used, so the block can shrink as well as
            // grow but never drops below its contents.
            root.SetHierarchyCapacity(root.GetHierarchy()->GetUsedCount() + 1 + rng() % 5);
            break;
        }
        }
        for (size_t i = 0; i < all.size(); ++i)
        {
            // Fetched anew after every step: a move or a capacity change can give the transform
            // another block and another index.
            const TransformAccess node = all[i]->GetTransformAccess();
            ASSERT_EQ(marker(i), node.hierarchy->m_Renderers[node.index]) << "transform " << i << ", step " << step;
        }
        for (Transform* r : all)
            if (r->GetParent() == nullptr)
                CheckHierarchyInvariants(*r);
        if (HasFatalFailure())
            return;
    }

    Transform& root = all[0]->GetRoot();
    TransformHierarchy& src = *root.GetHierarchy();
    // The copy gets exactly as many slots as the source uses, so indices 0 to count - 1 cover the
    // whole block, whatever holes the source has.
    TransformHierarchy* copy = TransformHierarchy::Create(src.GetUsedCount());
    TransformHierarchy::CopySubtree(src, 0, *copy, 0, true);
    for (uint32_t i = 0; i < src.GetUsedCount(); ++i)
        EXPECT_EQ(nullptr, copy->m_Renderers[i]) << "cloned node " << i;
    // No transform owns this block, so TearDown would not release it.
    TransformHierarchy::Destroy(copy);
}

TEST_F(TransformParenting, RefusalsAndNoOpsChangeNothing)
{
    Transform* root = Make("root");
    Transform* child = Make("child", root);
    AddComponent<RecordingComponent>(child->GetGameObjectPtr(), "child");
    TestEventLog().clear();
    // Setting the current parent again counts as success but must send no message. The refusals
    // below return false and leave the links alone.
    EXPECT_TRUE(child->SetParent(root));
    EXPECT_TRUE(TestEventLog().empty());
    EXPECT_FALSE(root->SetParent(child));
    EXPECT_EQ(nullptr, root->GetParent());
    EXPECT_FALSE(root->SetParent(root));
    CheckHierarchyInvariants(*root);
}

TEST_F(TransformParenting, KeepingTheWorldPoseUnderAScaledParentDoublesTheLocalScale)
{
    Transform* scaled = Make("scaled");
    scaled->SetLocalScale(Vector3f(2, 2, 2));
    scaled->SetLocalPosition(Vector3f(1, 0, 0));
    Transform* child = Make("child", scaled);
    child->SetLocalPosition(Vector3f(1, 1, 1));
    child->SetLocalRotation(Quaternionf(0, kHalfSqrt2, 0, kHalfSqrt2));
    Transform* plain = Make("plain");
    // The old block stays alive because `scaled` still uses it, so a different pointer afterwards
    // proves that the child moved to another block.
    TransformHierarchy* oldBlock = child->GetHierarchy();
    // The parent doubles the local (1, 1, 1) and adds its offset (1, 0, 0), which puts the child
    // at (3, 2, 2) in the world.
    const Vector3f position = child->GetPosition();
    EXPECT_TRUE(child->SetParent(plain, Transform::kWorldPositionStays));
    EXPECT_NE(oldBlock, child->GetHierarchy());
    ExpectNear(position, child->GetPosition());
    ExpectNear(Quaternionf(0, kHalfSqrt2, 0, kHalfSqrt2), child->GetRotation());
    // `plain` has unit scale, so the child must take on the factor 2 it used to inherit.
    ExpectNear(Vector3f(2, 2, 2), child->GetLocalScale());
    ExpectNear(Vector3f(2, 2, 2), child->GetWorldScaleLossy());

    // Keeping the local values instead.
    EXPECT_TRUE(child->SetParent(scaled, Transform::kLocalPositionStays));
    ExpectNear(Vector3f(2, 2, 2), child->GetLocalScale());
    // The local 2 is kept and the parent's 2 applies again: 2 * 2 = 4.
    ExpectNear(Vector3f(4, 4, 4), child->GetWorldScaleLossy());
    CheckHierarchyInvariants(*scaled);
    CheckHierarchyInvariants(*plain);
}

TEST_F(TransformParenting, RootsJoinTheSceneOfTheirOldTreeWhenDetached)
{
    SceneRootList scene;
    Transform* root = Make("root");
    scene.PushBack(*root);
    Transform* child = Make("child", root);
    Transform* grandchild = Make("grandchild", child);
    // Only the root is linked in the list; a deeper transform answers with the scene of its tree.
    EXPECT_EQ(&scene, grandchild->GetScene());
    EXPECT_TRUE(grandchild->SetParent(nullptr));
    EXPECT_TRUE(scene.Contains(*grandchild));
    // The old root and the detached grandchild.
    EXPECT_EQ(2u, scene.Size());
    // Re-parenting a root takes it out of the list again.
    EXPECT_TRUE(grandchild->SetParent(root));
    EXPECT_FALSE(grandchild->IsSceneRootLinked());
    EXPECT_EQ(1u, scene.Size());
    // A persistent transform never joins.
    child->SetIsPersistent(true);
    EXPECT_TRUE(child->SetParent(nullptr));
    EXPECT_FALSE(child->IsSceneRootLinked());
    child->SetIsPersistent(false);
}

TEST_F(TransformParenting, SiblingMovesKeepNodeIndices)
{
    Transform* root = Make("root");
    Transform* a = Make("a", root);
    Transform* b = Make("b", root);
    Transform* c = Make("c", root);
    Make("b1", b);
    // Remembered to show that reordering relinks the chain through the block without moving nodes,
    // so indices held elsewhere stay valid.
    const int32_t nodeOfB = b->GetHierarchyIndex();
    // The order becomes b, a, c. The child b1 has to follow b in the chain, which the invariants
    // check verifies.
    b->SetSiblingIndex(0);
    EXPECT_EQ(b, &root->GetChild(0));
    EXPECT_EQ(nodeOfB, b->GetHierarchyIndex());
    CheckHierarchyInvariants(*root);
    b->SetSiblingIndex(100); // past the end: last place
    EXPECT_EQ(b, &root->GetChild(2));
    b->SetSiblingIndex(-1);
    EXPECT_EQ(b, &root->GetChild(2));
    // The order is a, c, b by now, so this call changes nothing and c stays at index 1.
    a->SetSiblingIndex(0); // already first
    EXPECT_EQ(a, &root->GetChild(0));
    EXPECT_EQ(c, &root->GetChild(1));
    CheckHierarchyInvariants(*root);
}

TEST_F(TransformParenting, FindAndPathLookups)
{
    Transform* root = Make("root", nullptr, true);
    Transform* twinA = Make("twin", root);
    Transform* twinB = Make("twin", root);
    Transform* target = Make("leaf", twinB);
    Make("other", twinA);
    EXPECT_EQ(root, root->Find(""));
    EXPECT_EQ(nullptr, root->Find(".."));
    EXPECT_EQ(root, twinA->Find(".."));
    // The first "twin" has no "leaf", so the search must go back and try the next sibling of the
    // same name.
    EXPECT_EQ(target, root->Find("twin/leaf"));
    // Two steps up lead from the leaf to the root, where the first child named "twin" wins.
    EXPECT_EQ(twinA, target->Find("../../twin"));
    // Names must match in full; a prefix finds nothing.
    EXPECT_EQ(nullptr, root->Find("twi"));
    EXPECT_EQ("root/twin/leaf", std::string(target->GetPath().c_str()));
    EXPECT_EQ("twin/leaf", std::string(target->GetPath(root).c_str()));
    EXPECT_EQ("", std::string(root->GetPath(root).c_str()));

    // Only active direct children pass the filter; the rest of the path is searched in full.
    twinA->GetGameObjectPtr()->SetActive(false);
    twinB->GetGameObjectPtr()->SetActive(false);
    // With both twins inactive, no direct child of the root is left to search.
    EXPECT_EQ(nullptr, root->Find("twin/leaf", true));
    twinB->GetGameObjectPtr()->SetActive(true);
    target->GetGameObjectPtr()->SetActive(false);
    // twinB passes the filter as a direct child. The leaf below it is inactive and is found all
    // the same.
    EXPECT_EQ(target, root->Find("twin/leaf", true));

    EXPECT_EQ(root, FindActiveTransformByPath("/root"));
    // Both twins fit the path, but twinA is inactive and is passed over.
    EXPECT_EQ(twinB, FindActiveTransformByPath("root/twin"));
    // A leading slash ties the first name to a root, and "twin" exists only as a child.
    EXPECT_EQ(nullptr, FindActiveTransformByPath("/twin"));
    EXPECT_EQ(nullptr, FindActiveTransformByPath("roo"));
}

// Scales of unit size: the rigid matrix is the full local-to-world one, whichever levels mirror and
// however the levels below a mirror turn.
TEST_F(TransformWorld, RigidLocalToWorldIsTheFullMatrixForUnitScales)
{
    struct Case
    {
        Vector3f parentScale, childScale;
        Quaternionf parentRotation, childRotation;
    };
    const Quaternionf none(0, 0, 0, 1), aboutZ(0, 0, kHalfSqrt2, kHalfSqrt2), aboutY(0, kHalfSqrt2, 0, kHalfSqrt2);
    // The cases put a mirror on the parent only, on both levels, or on the child only. One parent
    // mirrors two axes, which amounts to a rotation and leaves no reflection at that level.
    const Case cases[] = {
        {{-1, 1, 1}, {1, 1, 1}, none, aboutZ},    {{-1, 1, 1}, {1, 1, 1}, none, aboutY},
        {{1, -1, 1}, {1, 1, -1}, aboutY, aboutZ}, {{-1, -1, 1}, {-1, 1, 1}, aboutZ, aboutY},
        {{1, 1, 1}, {1, -1, 1}, aboutZ, aboutY},
    };
    for (const Case& c : cases)
    {
        Transform* parent = Make("parent");
        Transform* child = Make("child", parent);
        parent->SetLocalScale(c.parentScale);
        parent->SetLocalRotation(c.parentRotation);
        parent->SetLocalPosition(Vector3f(1, 2, 3));
        child->SetLocalScale(c.childScale);
        child->SetLocalRotation(c.childRotation);
        // The offset must pass through the parent's mirror as well. In the first case x becomes -1
        // * -2 + 1 = 3, and the child ends up at (3, 2.5, 7).
        child->SetLocalPosition(Vector3f(-2, 0.5f, 4));
        Matrix4x4f full, rigid;
        child->GetLocalToWorldMatrix(full);
        child->GetRigidLocalToWorld(rigid);
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(full.Get(r, k), rigid.Get(r, k), 1e-4f) << r << "," << k << " of case " << (&c - cases);
    }
}
