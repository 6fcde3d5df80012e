/*
 * Checks skeletons and the poses laid over them: creation, copying, conversion between local and
 * global space, node maps and the validity checks. Most tests build a small hierarchy from a
 * parent list, fill a local pose, convert it and compare the outcome with the input or with
 * hand-worked numbers. Parents come before their children in these hierarchies, except where one
 * is broken on purpose. Fresh poses start as identity, which lets a test see which nodes a call
 * has left alone.
 */
#include "Runtime/Animation/Kinetra/PoseMath.h"
#include "Runtime/Animation/Kinetra/Skeleton.h"
#include "Tests/Runtime/Animation/Kinetra/KinetraHumanoid.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace kinetra_test;

namespace
{
// Lets a unique_ptr give the skeleton back to the allocator it was created from, also when an
// ASSERT leaves the test early.
struct SkeletonDeleter
{
    void operator()(Skeleton* s) const { DestroySkeleton(s, TestAllocator()); }
};
using SkeletonPtr = std::unique_ptr<Skeleton, SkeletonDeleter>;

// A skeleton from its parent list (identifiers 1000 + node).
SkeletonPtr MakeSkeleton(const std::vector<int32_t>& parents)
{
    // The skeleton is created with room for no axes, so any axes index of 0 or more set on it
    // later lies outside the array.
    SkeletonPtr s(CreateSkeleton(uint32_t(parents.size()), 0, TestAllocator()));
    for (size_t i = 0; i < parents.size(); ++i)
    {
        s->m_Node[i].m_ParentId = parents[i];
        s->m_ID[i] = 1000 + uint32_t(i);
    }
    return s;
}

void ExpectNear(const math::float4& v, float x, float y, float z, float w, float tolerance = 1e-4f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
    EXPECT_NEAR(v.w, w, tolerance);
}
// Walks both transforms as 12 floats in a row: t in lanes 0 to 3, q in 4 to 7, s in 8 to 11. Lanes
// 3 and 11 are the unused fourth lanes of t and s and may differ. This relies on the three members
// lying next to each other without gaps.
void ExpectSame(const math::xform& a, const math::xform& b, float tolerance)
{
    const float* pa = &a.t.x;
    const float* pb = &b.t.x;
    for (int k = 0; k < 12; ++k)
    {
        if (k != 3 && k != 11)
        {
            EXPECT_NEAR(pa[k], pb[k], tolerance) << "lane " << k;
        }
    }
}

// The rotation is normalised, and the scale stays within 0.8 to 1.25, away from zero, because
// going from global back to local divides by the parent's scale.
math::xform RandomX(std::mt19937& rng, bool unitScale)
{
    std::uniform_real_distribution<float> u(-1.0f, 1.0f), s(0.8f, 1.25f);
    math::xform x;
    x.t = {u(rng), u(rng), u(rng), 0.0f};
    float q[4] = {u(rng), u(rng), u(rng), u(rng)};
    const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    x.q = {q[0] / len, q[1] / len, q[2] / len, q[3] / len};
    x.s = unitScale ? math::float3{1, 1, 1, 1} : math::float3{s(rng), s(rng), s(rng), 1};
    return x;
}
} // namespace

TEST(SkeletonPose, CreationGivesIdentityElementsAndNoArrayForZeroNodes)
{
    PosePtr empty = MakePose(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Count(), 0u);
    // With no nodes there is no array to point at, so the offset stays 0.
    EXPECT_EQ(empty->m_X.m_Data.GetOffset(), 0);
    AffinePose* emptyAffine = AllocateAffinePose(0, TestAllocator());
    EXPECT_TRUE(emptyAffine->m_X.m_Data.IsNull());
    FreeAffinePose(emptyAffine, TestAllocator());
    // Freeing a null pose must be harmless.
    FreeXformPose(nullptr, TestAllocator());

    PosePtr pose = MakePose(3);
    for (int32_t i = 0; i < 3; ++i)
    {
        const math::xform& x = (*pose)[i];
        // The unused lanes have fixed values too: 0 in t and 1 in s.
        EXPECT_TRUE(x.t.x == 0 && x.t.y == 0 && x.t.z == 0 && x.t.unused == 0);
        ExpectNear(x.q, 0, 0, 0, 1, 0);
        EXPECT_TRUE(x.s.x == 1 && x.s.y == 1 && x.s.z == 1 && x.s.unused == 1);
        // Transforms must lie on 16-byte boundaries, as aligned four-float loads need.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(&x) % 16, 0u);
    }
    AffinePose* affine = AllocateAffinePose(2, TestAllocator());
    ExpectNear((*affine)[1].m0, 1, 0, 0, 0, 0);
    ExpectNear((*affine)[1].m2, 0, 0, 1, 0, 0);
    ExpectNear((*affine)[1].t, 0, 0, 0, 0, 0);
    FreeAffinePose(affine, TestAllocator());
}

TEST(SkeletonPose, CopyAndAffineConversionCoverTheCommonPrefix)
{
    PosePtr small = MakePose(2), large = MakePose(4);
    for (int32_t i = 0; i < 4; ++i)
        (*large)[i].t.x = float(i + 1);
    // The source comes first. Only the nodes that both poses have are copied, so the copy back
    // into the larger pose leaves its node 3 at 4.
    CopyPose(*large, *small);
    EXPECT_EQ((*small)[1].t.x, 2.0f);
    (*small)[0].t.x = 9.0f;
    CopyPose(*small, *large);
    EXPECT_EQ((*large)[0].t.x, 9.0f);
    EXPECT_EQ((*large)[3].t.x, 4.0f);

    // A quarter turn about z with scale (2, 3, 4): x goes to 2y, y to -3x.
    (*small)[1].q = {0, 0, std::sqrt(0.5f), std::sqrt(0.5f)};
    (*small)[1].s = {2, 3, 4, 1};
    // One node more than the source has: the conversion must leave node 2 as the identity it was
    // created with.
    AffinePose* affine = AllocateAffinePose(3, TestAllocator());
    PoseToAffine(*small, *affine);
    ExpectNear((*affine)[1].m0, 0, 2, 0, 0);
    ExpectNear((*affine)[1].m1, -3, 0, 0, 0);
    ExpectNear((*affine)[1].m2, 0, 0, 4, 0);
    ExpectNear((*affine)[1].t, 2, 0, 0, 0);
    ExpectNear((*affine)[2].m0, 1, 0, 0, 0, 0);
    FreeAffinePose(affine, TestAllocator());

    // The map gives the target of each source node: node 0, with x = 9, goes to 2, and node 1,
    // with x = 2, goes to 0.
    int32_t map[2] = {2, 0};
    PosePtr scattered = MakePose(3);
    ScatterPose(*small, *scattered, 2, map);
    EXPECT_EQ((*scattered)[2].t.x, 9.0f);
    EXPECT_EQ((*scattered)[0].t.x, 2.0f);
}

TEST(SkeletonPose, LocalGlobalRoundTripOfRandomPoses)
{
    std::mt19937 rng(7);
    std::vector<int32_t> parents(64);
    parents[0] = -1;
    // Drawing the parent from 0 to i - 1 keeps each parent before its child, so one forward pass
    // can build the globals.
    for (int32_t i = 1; i < 64; ++i)
        parents[i] = std::uniform_int_distribution<int32_t>(0, i - 1)(rng);
    SkeletonPtr s = MakeSkeleton(parents);
    PosePtr local = MakePose(64), global = MakePose(64), back = MakePose(64);
    AffinePose* affineLocal = AllocateAffinePose(64, TestAllocator());
    AffinePose* affineGlobal = AllocateAffinePose(64, TestAllocator());
    float worst = 0.0f;
    // Even trials use unit scales and odd ones uneven scales. The worst error over all of them is
    // kept and compared once at the end.
    for (int trial = 0; trial < 1000; ++trial)
    {
        for (int32_t i = 0; i < 64; ++i)
            (*local)[i] = RandomX(rng, trial % 2 == 0);
        LocalToGlobal(*s, *local, *global);
        // With node and stop equal, each call rewrites one local. The globals are only read and
        // the result goes to another pose, so the order of the nodes does not matter.
        for (int32_t i = 63; i > 0; --i)
            ChainGlobalToLocal(*s, *global, *back, i, i);
        ChainGlobalToLocal(*s, *global, *back, 0, 0);
        for (int32_t i = 0; i < 64; ++i)
        {
            const float* a = &(*local)[i].t.x;
            const float* b = &(*back)[i].t.x;
            for (int k = 0; k < 12; ++k)
                if (k != 3 && k != 11)
                    worst = std::max(worst, std::fabs(a[k] - b[k]));
        }
        // Trial 0 has unit scales. With uneven ones, products of matrices can contain shear, which
        // a transform of position, rotation and scale cannot hold, and the two paths would part.
        if (trial == 0)
        {
            // With unit scales the affine path agrees with the transform path.
            PoseToAffine(*local, *affineLocal);
            AffineLocalToGlobal(*s, *affineLocal, *affineGlobal);
            for (int32_t i = 0; i < 64; ++i)
            {
                const math::affine expected = XformToAffine((*global)[i]);
                ExpectNear((*affineGlobal)[i].t, expected.t.x, expected.t.y, expected.t.z, expected.t.w, 1e-4f);
                ExpectNear((*affineGlobal)[i].m1, expected.m1.x, expected.m1.y, expected.m1.z, 0, 1e-4f);
            }
        }
    }
    EXPECT_LT(worst, 1e-5f);
    FreeAffinePose(affineLocal, TestAllocator());
    FreeAffinePose(affineGlobal, TestAllocator());
}

TEST(SkeletonPose, ChainAndNodeConversionsTouchOnlyTheirChain)
{
    // 0 <- 1 <- 2 <- 3, and 4 under 0.
    SkeletonPtr s = MakeSkeleton({-1, 0, 1, 2, 0});
    std::mt19937 rng(3);
    PosePtr local = MakePose(5), global = MakePose(5);
    for (int32_t i = 0; i < 5; ++i)
        (*local)[i] = RandomX(rng, false);
    LocalToGlobal(*s, *local, *global);

    // Node = stop: only that node's local is rewritten.
    PosePtr out = MakePose(5);
    ChainGlobalToLocal(*s, *global, *out, 3, 3);
    ExpectSame((*out)[3], (*local)[3], 1e-5f);
    // Node 2 still has the identity from its creation, so the call wrote nothing above the stop
    // node.
    EXPECT_EQ((*out)[2].t.x, 0.0f);
    // A stop node that is no ancestor: the walk reaches the root and copies its global.
    ChainGlobalToLocal(*s, *global, *out, 3, 4);
    for (int32_t i = 0; i < 4; ++i)
        ExpectSame((*out)[i], (*local)[i], 1e-5f);
    ExpectSame((*out)[0], (*global)[0], 0.0f);
    // Node 4 was named as the stop but is not on the way from 3 to the root, so it stays
    // untouched.
    EXPECT_EQ((*out)[4].t.x, 0.0f);

    // Node = stop recomputes that node alone from its parent's current global.
    PosePtr g = MakePose(5);
    (*g)[2] = (*global)[2];
    // Of the globals in g only node 2 has been filled in, and that is enough: the call reads the
    // parent's global and the node's own local. Node 1 keeps its identity.
    NodeLocalToGlobal(*s, *local, *g, 3, 3);
    ExpectSame((*g)[3], (*global)[3], 1e-5f);
    EXPECT_EQ((*g)[1].t.x, 0.0f);
    // From the root when the stop is no ancestor.
    PosePtr g2 = MakePose(5);
    NodeLocalToGlobal(*s, *local, *g2, 3, 4);
    for (int32_t i = 0; i < 4; ++i)
        ExpectSame((*g2)[i], (*global)[i], 1e-5f);

    // Rotation-only forms write q alone, normalised.
    PosePtr r = MakePose(5);
    NodeRotationToGlobal(*s, *local, *r, 3, 0);
    ExpectNear((*r)[3].q, (*global)[3].q.x, (*global)[3].q.y, (*global)[3].q.z, (*global)[3].q.w, 1e-5f);
    EXPECT_EQ((*r)[3].t.x, 0.0f);
    PosePtr rl = MakePose(5);
    // Rewrites the rotations of nodes 3, 2 and 1. The root lies above the stop and keeps its
    // identity exactly, and the scales are not written.
    ChainRotationToLocal(*s, *global, *rl, 3, 1);
    ExpectNear((*rl)[2].q, (*local)[2].q.x, (*local)[2].q.y, (*local)[2].q.z, (*local)[2].q.w, 1e-5f);
    ExpectNear((*rl)[0].q, 0, 0, 0, 1, 0);
    EXPECT_EQ((*rl)[2].s.x, 1.0f);
}

TEST(SkeletonPose, ZeroParentScaleLaneIsTakenAsOne)
{
    SkeletonPtr s = MakeSkeleton({-1, 0});
    PosePtr global = MakePose(2), local = MakePose(2);
    (*global)[0].s = {0.0f, 2.0f, 1e-10f, 1.0f};
    (*global)[1].s = {3.0f, 4.0f, 5.0f, 1.0f};
    (*global)[1].t = {1.0f, 2.0f, 3.0f, 0.0f};
    // The parent's x scale of 0 and z scale of 1e-10 both count as 1, so the child's scale becomes
    // 3 / 1, 4 / 2 and 5 / 1. Dividing by them as they stand would give infinite or huge values in
    // scale and position.
    ChainGlobalToLocal(*s, *global, *local, 1, 1);
    EXPECT_NEAR((*local)[1].s.x, 3.0f, 1e-6f);
    EXPECT_NEAR((*local)[1].s.y, 2.0f, 1e-6f);
    EXPECT_NEAR((*local)[1].s.z, 5.0f, 1e-6f);
    EXPECT_NEAR((*local)[1].t.x, 1.0f, 1e-6f);
    EXPECT_TRUE(std::isfinite((*local)[1].t.z));
}

TEST(SkeletonPose, AccumulateGlobalRotationMirrorsUnderNegativeScale)
{
    // A negative scale on one axis mirrors the rotations below it: that axis of the quaternion
    // keeps its sign and the other two flip. With x negative, (0.1, 0.2, 0.3) becomes (0.1, -0.2,
    // -0.3).
    SkeletonPtr s = MakeSkeleton({-1, 0});
    PosePtr local = MakePose(2);
    (*local)[1].q = {0.1f, 0.2f, 0.3f, 0.9f};
    (*local)[0].s = {-1.0f, 1.0f, 1.0f, 1.0f};
    ExpectNear(pose::Store4(AccumulateGlobalRotation(*s, *local, 1)), 0.1f, -0.2f, -0.3f, 0.9f, 1e-6f);
    (*local)[0].s = {-0.0f, -1.0f, 1.0f, 1.0f};
    // Minus zero counts as negative, so the sign bit decides and not a comparison with 0.
    // Mirroring in x gives (0.1, -0.2, -0.3), and mirroring that in y gives (-0.1, -0.2, 0.3).
    ExpectNear(pose::Store4(AccumulateGlobalRotation(*s, *local, 1)), -0.1f, -0.2f, 0.3f, 0.9f, 1e-6f);
    // The ancestor's rotation composes on the left.
    (*local)[0].s = {1.0f, 1.0f, 1.0f, 1.0f};
    (*local)[0].q = {0.0f, 0.0f, 1.0f, 0.0f};
    // Multiplied the other way round, x and y would come out as 0.2 and -0.1, so these signs pin
    // down the order.
    ExpectNear(pose::Store4(AccumulateGlobalRotation(*s, *local, 1)), -0.2f, 0.1f, 0.9f, -0.3f, 1e-6f);
}

TEST(Skeleton, NodeMapsByIdentifier)
{
    SkeletonPtr a = MakeSkeleton({-1, 0, 0, 1});
    SkeletonPtr b = MakeSkeleton({-1, 0, 1});
    a->m_ID[2] = 1001; // nodes 1 and 2 of a both map to b's node 1
    a->m_ID[3] = 77;
    EXPECT_EQ(FindNodeById(*b, 1002), 2);
    EXPECT_EQ(FindNodeById(*b, 77), -1);
    // The map has one entry for each node of a, the inverse one for each node of b.
    int32_t map[4], inverse[3];
    MapNodesById(map, *a, *b);
    EXPECT_EQ(map[0], 0);
    EXPECT_EQ(map[1], 1);
    EXPECT_EQ(map[2], 1);
    EXPECT_EQ(map[3], -1);
    // Two nodes of a share target 1, and the later one, node 2, wins. No node of a maps to b's
    // node 2, so its entry is -1.
    InvertNodeMap(inverse, map, *a, *b);
    EXPECT_EQ(inverse[0], 0);
    EXPECT_EQ(inverse[1], 2);
    EXPECT_EQ(inverse[2], -1);
}

TEST(Skeleton, CheckRefusesBrokenHierarchies)
{
    // The axes index is given to the last node only. Here -1 means no axes; -2 is refused like any
    // other index outside the array. A skeleton without nodes passes.
    struct Case
    {
        std::vector<int32_t> parents;
        int32_t axes;
        bool ok;
    } cases[] = {
        {{-1, 0, 1, 0}, -1, true}, {{-1, 0, 3, 0}, -1, false}, // parent after child
        {{-1, 1}, -1, false},                                  // own parent
        {{0, -1}, -1, false},                                  // node 0 not the root
        {{-1, -1}, -1, false},                                 // a second root
        {{-1, 0}, 5, false},                                   // axes outside the array
        {{-1, 0}, -2, false},      {{}, -1, true},
    };
    for (const Case& c : cases)
    {
        SkeletonPtr s = MakeSkeleton(c.parents);
        if (!c.parents.empty())
            s->m_Node[c.parents.size() - 1].m_AxesId = c.axes;
        core::string reason;
        EXPECT_EQ(CheckSkeleton(*s, reason), c.ok) << reason.c_str();
        // The reason is filled in exactly when the check fails, so a caller can rely on either
        // one.
        EXPECT_EQ(reason.empty(), c.ok);
    }
    Humanoid humanoid;
    core::string reason;
    EXPECT_TRUE(CheckSkeleton(*humanoid.skeleton, reason)) << reason.c_str();
    EXPECT_TRUE(CheckSkeletonPose(*humanoid.reference, humanoid.skeleton->NodeCount(), reason));
    // From here on the humanoid is damaged in place. Not-a-number fails every ordered comparison,
    // so testing limits against a range with "is it outside" would let it through; the values must
    // be finite.
    humanoid.skeleton->m_AxesArray[3].m_LimitMax.y = NAN;
    EXPECT_FALSE(CheckSkeleton(*humanoid.skeleton, reason));
    (*humanoid.reference)[4].q.w = INFINITY;
    EXPECT_FALSE(CheckSkeletonPose(*humanoid.reference, humanoid.skeleton->NodeCount(), reason));
    EXPECT_FALSE(CheckSkeletonPose(*humanoid.reference, 3, reason));
}
