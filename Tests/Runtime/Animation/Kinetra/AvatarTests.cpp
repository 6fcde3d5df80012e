/*
 * Checks how avatar constants are built, validated and used to move poses in and out of bound
 * values, along with the human name tables. Most avatar tests start from HumanAvatar, whose
 * skeleton repeats the human's nodes and adds one that is not human, so index maps and node counts
 * differ in a known way. The constant refers to the skeletons and poses it is given and does not
 * own them, so tests may alter them after creation but must destroy the constant first. The name
 * tests need no avatar; they tie muscles, bones and curves to fixed indices and identifiers.
 */
#include "Runtime/Animation/Kinetra/Avatar.h"
#include "Runtime/Animation/Kinetra/HumanTraits.h"
#include "Runtime/Animation/Kinetra/PoseMath.h"
#include "Tests/Runtime/Animation/Kinetra/KinetraHumanoid.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

using namespace kinetra_test;
using kinetra::AvatarConstant;

namespace
{
// The humanoid as the avatar skeleton too (same identifiers), with one extra avatar node.
struct HumanAvatar
{
    Humanoid humanoid;
    Skeleton* avatar = nullptr;
    SkeletonPose* avatarPose = nullptr;
    AvatarConstant* constant = nullptr;

    explicit HumanAvatar(HumanoidOptions options = {}) : humanoid(options)
    {
        const uint32_t n = humanoid.skeleton->NodeCount();
        avatar = CreateSkeleton(n + 1, 0, TestAllocator());
        // The extra node is appended after the copies, so the human parent indices stay valid
        // unchanged and human node i is also avatar node i.
        for (uint32_t i = 0; i < n; ++i)
        {
            avatar->m_Node[i].m_ParentId = humanoid.skeleton->m_Node[i].m_ParentId;
            avatar->m_ID[i] = humanoid.skeleton->m_ID[i];
        }
        avatar->m_Node[n].m_ParentId = 0;
        // This identifier has no counterpart in the human skeleton, so the node must map back to
        // -1.
        avatar->m_ID[n] = 4242;
        avatarPose = AllocateXformPose(*avatar, TestAllocator());
        constant = kinetra::CreateAvatarConstant(avatar, avatarPose, nullptr, humanoid.human, nullptr, -1,
                                                 math::xform(), TestAllocator());
    }
    ~HumanAvatar()
    {
        // The constant goes first because it points to the pose, the skeleton and the human. The
        // humanoid is a member and is released after this body has run.
        kinetra::DestroyAvatarConstant(constant, TestAllocator());
        FreeXformPose(avatarPose, TestAllocator());
        DestroySkeleton(avatar, TestAllocator());
    }
};
} // namespace

TEST(AvatarConstant, EmptyAvatarHasNoPosesAndNoRootMotion)
{
    // Null for each skeleton and pose is a valid avatar, not an error: the check below accepts it,
    // and the records made from it have null poses.
    AvatarConstant* c =
        kinetra::CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, math::xform(), TestAllocator());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_RootMotionBoneIndex, -1);
    EXPECT_FALSE(c->IsHuman());
    core::string reason;
    EXPECT_TRUE(kinetra::CheckAvatarConstant(*c, reason)) << reason.c_str();
    kinetra::AvatarScratch* scratch = kinetra::CreateAvatarScratch(*c, false, TestAllocator());
    EXPECT_TRUE(scratch->m_SkeletonPose == nullptr && scratch->m_AffinePose == nullptr &&
                scratch->m_HumanPose == nullptr && scratch->m_SecondHumanPose == nullptr);
    kinetra::AvatarResult* result = kinetra::CreateAvatarResult(*c, TestAllocator());
    EXPECT_TRUE(result->m_HumanLocalPose == nullptr && result->m_HumanGlobalPose == nullptr);
    // Even without a skeleton the avatar's own transform starts as the identity, with w = 1 rather
    // than an all-zero rotation.
    EXPECT_EQ(result->m_AvatarX.q.w, 1.0f);
    EXPECT_FALSE(result->m_HumanPassDone);
    kinetra::DestroyAvatarResult(result, TestAllocator());
    kinetra::DestroyAvatarScratch(scratch, TestAllocator());
    kinetra::DestroyAvatarConstant(c, TestAllocator());
    kinetra::DestroyAvatarConstant(nullptr, TestAllocator());

    kinetra::AvatarEvalSettings* settings = kinetra::CreateAvatarEvalSettings(TestAllocator());
    // Starting values that callers get without setting anything: -1 for no target, full pivot
    // correction and foot IK off.
    EXPECT_EQ(settings->m_TargetIndex, -1);
    EXPECT_EQ(settings->m_TargetTime, 1.0f);
    EXPECT_EQ(settings->m_PivotCorrectionWeight, 1.0f);
    EXPECT_FALSE(settings->m_FeetIK);
    kinetra::DestroyAvatarEvalSettings(settings, TestAllocator());
    kinetra::AvatarMemory* memory = kinetra::CreateAvatarMemory(TestAllocator());
    // The pivot starts midway between the feet, and the first-evaluation flag starts set.
    EXPECT_EQ(memory->m_PivotWeight, 0.5f);
    EXPECT_TRUE(memory->m_FirstEval);
    EXPECT_FALSE(memory->m_SkeletonPoseOutputReady);
    EXPECT_EQ(memory->m_LeftFootX.q.w, 1.0f);
    EXPECT_EQ(memory->m_RightFootX.s.unused, 1.0f);
    kinetra::DestroyAvatarMemory(memory, TestAllocator());
}

TEST(AvatarConstant, HumanMapsByIdentifierAndRecordsFollowTheHuman)
{
    HumanAvatar a;
    ASSERT_NE(a.constant, nullptr);
    const uint32_t hn = a.humanoid.skeleton->NodeCount();
    // One map runs from human node to avatar node and has hn entries; the reverse has one per
    // avatar node, hn + 1. Node 5 maps to 5, and the extra node, index hn, maps to -1.
    ASSERT_EQ(a.constant->m_HumanSkeletonIndexArray.size(), hn);
    ASSERT_EQ(a.constant->m_HumanSkeletonReverseIndexArray.size(), hn + 1);
    EXPECT_EQ(a.constant->m_HumanSkeletonIndexArray[5], 5);
    EXPECT_EQ(a.constant->m_HumanSkeletonReverseIndexArray[hn], -1);
    core::string reason;
    EXPECT_TRUE(kinetra::CheckAvatarConstant(*a.constant, reason)) << reason.c_str();

    // A human node missing from the avatar maps to -1, and nothing maps back to it.
    a.avatar->m_ID[3] = 999;
    // The maps are built at creation, so the changed identifier shows only in a new constant;
    // a.constant keeps its earlier maps and is used again below.
    AvatarConstant* c = kinetra::CreateAvatarConstant(a.avatar, a.avatarPose, nullptr, a.humanoid.human, nullptr, -1,
                                                      math::xform(), TestAllocator());
    EXPECT_EQ(c->m_HumanSkeletonIndexArray[3], -1);
    // Runs to hn inclusive to cover the extra avatar node as well.
    for (uint32_t j = 0; j <= hn; ++j)
        EXPECT_NE(c->m_HumanSkeletonReverseIndexArray[j], 3);
    kinetra::DestroyAvatarConstant(c, TestAllocator());

    kinetra::AvatarScratch* scratch = kinetra::CreateAvatarScratch(*a.constant, true, TestAllocator());
    EXPECT_NE(scratch->m_SkeletonPose, nullptr);
    EXPECT_EQ(scratch->m_AffinePose, nullptr);
    ASSERT_NE(scratch->m_HumanPose, nullptr);
    EXPECT_EQ(scratch->m_HumanPose->m_RootX.q.w, 1.0f);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(scratch->m_HumanPose) % 16, 0u);
    kinetra::ValueArrayConstant* values = kinetra::CreateValueArrayConstant(kinetra::kPositionType, 2, TestAllocator());
    // The values and the motion result are made in a separate step after the scratch, and can be
    // released without destroying it.
    EXPECT_TRUE(kinetra::CreateAvatarScratchValues(*scratch, true, values, TestAllocator()));
    EXPECT_EQ(scratch->m_Values->m_PositionCount, 2u);
    ASSERT_NE(scratch->m_MotionResult, nullptr);
    EXPECT_EQ(scratch->m_MotionResult->m_Motion.q.w, 1.0f);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(scratch->m_MotionResult) % 16, 0u);
    // Release must also null both pointers, because the scratch lives on and is destroyed
    // afterwards.
    kinetra::ReleaseAvatarScratchValues(*scratch, TestAllocator());
    EXPECT_EQ(scratch->m_Values, nullptr);
    EXPECT_EQ(scratch->m_MotionResult, nullptr);
    kinetra::DestroyValueArrayConstant(values, TestAllocator());
    kinetra::DestroyAvatarScratch(scratch, TestAllocator());
    kinetra::AvatarResult* result = kinetra::CreateAvatarResult(*a.constant, TestAllocator());
    ASSERT_NE(result->m_HumanWorkPose, nullptr);
    // The work pose is sized by the human skeleton, hn nodes, not by the avatar's hn + 1.
    EXPECT_EQ(result->m_HumanWorkPose->Count(), hn);
    kinetra::DestroyAvatarResult(result, TestAllocator());
}

// Validation has to catch a single bad entry. Parents must come before their children, so parent 7
// for node 2 is refused; indices must lie inside their arrays, counts must agree and floats must
// not be NaN.
TEST(AvatarConstant, CheckRefusesEveryBrokenIndex)
{
    struct Case
    {
        const char* what;
        // A captureless lambda that spoils one thing. Many of them edit the skeleton, pose or
        // human behind the constant, which works because the constant points to that data.
        void (*breakIt)(HumanAvatar&);
    } cases[] = {
        {"parent after child", [](HumanAvatar& a) { a.avatar->m_Node[2].m_ParentId = 7; }},
        {"human parent after child", [](HumanAvatar& a) { a.humanoid.skeleton->m_Node[4].m_ParentId = 9; }},
        {"bone index 999", [](HumanAvatar& a) { a.humanoid.human->m_BoneIndex[kHead] = 999; }},
        {"required bone missing", [](HumanAvatar& a) { a.humanoid.human->m_BoneIndex[kLeftFoot] = -1; }},
        {"NaN pose lane", [](HumanAvatar& a) { (*a.avatarPose)[3].t.y = NAN; }},
        {"NaN reference lane", [](HumanAvatar& a) { (*a.humanoid.reference)[1].q.x = NAN; }},
        {"NaN limit", [](HumanAvatar& a) { a.humanoid.skeleton->m_AxesArray[2].m_LimitMin.x = NAN; }},
        {"map entry outside", [](HumanAvatar& a) { a.constant->m_HumanSkeletonIndexArray[2] = 5000; }},
        {"reverse map outside", [](HumanAvatar& a) { a.constant->m_HumanSkeletonReverseIndexArray[2] = -7; }},
        {"map count", [](HumanAvatar& a) { a.constant->m_HumanSkeletonIndexArray.m_Count -= 1; }},
        {"root motion index", [](HumanAvatar& a) { a.constant->m_RootMotionBoneIndex = 60; }},
        {"pose count", [](HumanAvatar& a) { a.avatarPose->m_X.m_Count -= 1; }},
        {"identifier count", [](HumanAvatar& a) { a.avatar->m_ID.m_Count -= 1; }},
        {"hand bone", [](HumanAvatar& a) { a.humanoid.human->m_LeftHandBones->m_HandBoneIndex[4] = 77; }},
    };
    for (const Case& c : cases)
    {
        // A fresh avatar for each case keeps the faults from adding up. Fingers are on because the
        // last case writes through the left hand's bones.
        HumanAvatar a({.fingers = true});
        core::string reason;
        // The avatar must pass before it is spoiled; otherwise the refusal below would not prove
        // that the edit caused it.
        ASSERT_TRUE(kinetra::CheckAvatarConstant(*a.constant, reason)) << reason.c_str();
        c.breakIt(a);
        EXPECT_FALSE(kinetra::CheckAvatarConstant(*a.constant, reason)) << c.what;
        EXPECT_FALSE(reason.empty()) << c.what;
    }
}

TEST(AvatarConstant, PosesFromAndToBoundValues)
{
    HumanAvatar a;
    const uint32_t n = a.avatar->NodeCount();
    kinetra::ValueArrayConstant* vc = kinetra::CreateValueArrayConstant(kinetra::kPositionType, 3, TestAllocator());
    // The layout is created as three positions and then retyped to one position, one rotation and
    // one scale. Each is the first of its type, so each has index 0 in its own value array.
    vc->m_ValueArray[1] = {0, kinetra::kQuaternionType, 0};
    vc->m_ValueArray[2] = {0, kinetra::kScaleType, 0};
    vc->m_ValueArray[0] = {0, kinetra::kPositionType, 0};
    kinetra::ValueArray* values = kinetra::CreateValueArray(vc, TestAllocator());
    values->m_PositionValues[0] = float4(1, 2, 3, 0);
    values->m_QuaternionValues[0] = float4(0, 1, 0, 0);
    values->m_ScaleValues[0] = float4(2, 2, 2, 0);
    std::vector<kinetra::NodeValueBinding> bindings(n);
    const int32_t extra = int32_t(n - 1), hipsNode = a.humanoid.Node(kHips);
    // The extra node and the hips share the same slots on purpose: whatever differs between them
    // afterwards comes from the human map and not from the values.
    for (int32_t node : {extra, hipsNode})
        bindings[node] = {0, 0, 0};
    (*a.avatarPose)[extra].t.x = 7.0f;
    PosePtr out = MakePose(n);
    // The reverse map marks the human nodes, and those are skipped. The hips therefore keep y = 0
    // from the fresh pose although their bound position has y = 2.
    kinetra::SkeletonPoseFromValues(*a.avatar, *a.avatarPose, *values, bindings.data(), *out,
                                    a.constant->m_HumanSkeletonReverseIndexArray.data(), 1);
    // The extra node is not human: it takes its values; the hips are left to the human pass.
    EXPECT_EQ((*out)[extra].t.y, 2.0f);
    EXPECT_EQ((*out)[extra].q.y, 1.0f);
    EXPECT_EQ((*out)[hipsNode].t.y, 0.0f);
    // Unbound components take the default pose.
    bindings[extra] = {0, -1, -1};
    (*a.avatarPose)[extra].q = {0, 0, 1, 0};
    // With no map no node counts as human, so this time the hips take the bound position, z = 3.
    // The extra node has -1 for rotation and scale and falls back to the default pose.
    kinetra::SkeletonPoseFromValues(*a.avatar, *a.avatarPose, *values, bindings.data(), *out, nullptr, 1);
    EXPECT_EQ((*out)[extra].q.z, 1.0f);
    EXPECT_EQ((*out)[hipsNode].t.z, 3.0f);

    (*out)[extra].t = {9, 8, 7, 0};
    bindings[extra] = {0, -1, -1};
    // The hips are unbound before writing back. Both nodes pointed at position slot 0, so
    // otherwise the stored value would depend on which was written last.
    bindings[hipsNode] = {};
    kinetra::ValuesFromPose(n, *out, bindings.data(), *values);
    EXPECT_EQ(values->m_PositionValues[0].Lane(0), 9.0f);

    // A chain of three (root, hips, extra) over avatar nodes 0, hips and the extra one: below the
    // stop node only, each chain node from its avatar node's values or default.
    Skeleton* chain = CreateSkeleton(3, 0, TestAllocator());
    chain->m_Node[1].m_ParentId = 0;
    chain->m_Node[2].m_ParentId = 1;
    // Chain nodes are numbered separately from avatar nodes. Bindings and default poses are looked
    // up by avatar node, so each chain node needs this translation.
    const int32_t chainToAvatar[3] = {0, hipsNode, extra};
    PosePtr chainPose = MakePose(3);
    (*a.avatarPose)[hipsNode].t.x = 0.5f;
    (*chainPose)[0].t.x = -1.0f;
    // Walks from chain node 2 up to stop node 0, filling 2 and 1. Node 2 reads x = 9, which
    // ValuesFromPose stored in slot 0 above.
    kinetra::PoseChainFromValues(*chain, *a.avatarPose, *values, bindings.data(), chainToAvatar, *chainPose, 2, 0);
    EXPECT_EQ((*chainPose)[2].t.x, 9.0f);  // bound position
    EXPECT_EQ((*chainPose)[2].q.z, 1.0f);  // the default's rotation
    EXPECT_EQ((*chainPose)[1].t.x, 0.5f);  // unbound: the default pose
    EXPECT_EQ((*chainPose)[0].t.x, -1.0f); // the stop node is left alone
    (*chainPose)[2].t.x = 4.0f;
    (*chainPose)[1].t.x = 3.0f;
    // Only the extra node still has a position slot, so slot 0 receives its 4; the 3 on the hips'
    // chain node has nowhere to go.
    kinetra::ValuesFromPoseChain(*chain, *chainPose, bindings.data(), chainToAvatar, *values, 2, 0);
    EXPECT_EQ(values->m_PositionValues[0].Lane(0), 4.0f);
    DestroySkeleton(chain, TestAllocator());
    kinetra::DestroyValueArray(values, TestAllocator());
    kinetra::DestroyValueArrayConstant(vc, TestAllocator());
}

TEST(HumanTraits, NameListsAndPublicOrder)
{
    EXPECT_STREQ(kinetra::GetHumanTraitMuscleName(0), "Spine Front-Back");
    EXPECT_STREQ(kinetra::GetHumanTraitMuscleName(55), "Left Thumb 1 Stretched");
    EXPECT_STREQ(kinetra::GetHumanTraitMuscleName(94), "Right Little 3 Stretched");
    EXPECT_STREQ(kinetra::GetHumanTraitBoneName(25), "Left Thumb Proximal");
    EXPECT_STREQ(kinetra::GetHumanTraitBoneName(45), "Right Index Distal");
    EXPECT_STREQ(kinetra::GetHumanTraitBoneName(54), "Right Little Distal");
    // The two bone orders differ: internally UpperChest is 9 and Neck 10, while publicly Neck is 9
    // and UpperChest comes at 54. An index must be converted before it is used in the other order.
    EXPECT_EQ(kinetra::PublicToInternalBone(9), 10);
    EXPECT_STREQ(kinetra::GetPublicBoneName(9), "Neck");
    EXPECT_EQ(kinetra::PublicToInternalBone(54), 9);
    EXPECT_STREQ(kinetra::GetPublicBoneName(54), "UpperChest");
    // Getting i back for every public index also proves that no two public bones share an internal
    // one.
    for (int i = 0; i < kinetra::kHumanBoneNameCount; ++i)
        EXPECT_EQ(kinetra::InternalToPublicBone(kinetra::PublicToInternalBone(i)), i);
    // The lists agree with the runtime composers.
    for (int i = 0; i < kinetra::kHumanMuscleNameCount; ++i)
        EXPECT_STREQ(kinetra::GetHumanTraitMuscleName(i), kinetra::ComposeHumanMuscleName(i).c_str());
    for (int i = 0; i < kinetra::kHumanBoneNameCount; ++i)
        EXPECT_STREQ(kinetra::GetHumanTraitBoneName(i), kinetra::ComposeHumanBoneName(i).c_str());
}

TEST(HumanTraits, CurveNamesAndTheirIdentifiers)
{
    // The identifier is the CRC-32 of the name's characters without the terminator, the same value
    // the curve table stores.
    auto id = [](const char* name) { return ComputeCRC32(name, strlen(name)); };
    // Curves come in groups: translation and rotation take seven each, so motion is 0 to 6 and the
    // root 7 to 13, with RootQ.w last at 13.
    EXPECT_EQ(kinetra::FindHumanCurveById(id("RootQ.w")), 13);
    EXPECT_EQ(kinetra::FindHumanCurveById(id("RightShoulderTDOF.z")), 160);
    EXPECT_EQ(kinetra::FindHumanCurveById(id("NoSuchCurve")), -1);
    const kinetra::HumanCurveName* names = kinetra::HumanCurveNames();
    EXPECT_STREQ(names[0].m_Name.c_str(), "MotionT.x");
    EXPECT_STREQ(names[41].m_Name.c_str(), "RightHandQ.w");
    EXPECT_STREQ(names[42].m_Name.c_str(), "Spine Front-Back");
    // Muscle curves start at 42, so this is muscle 55. The trait list calls that one "Left Thumb 1
    // Stretched": finger curves have their own spelling, and the two names are not
    // interchangeable.
    EXPECT_STREQ(names[97].m_Name.c_str(), "LeftHand.Thumb.1 Stretched");
    EXPECT_STREQ(names[137].m_Name.c_str(), "SpineTDOF.x");
    for (int i = 0; i < kinetra::kHumanCurveCount; ++i)
    {
        EXPECT_EQ(names[i].m_ID, id(names[i].m_Name.c_str())) << i;
        // Finding index i again from each stored identifier shows that no two curve names share a
        // CRC, which a lookup by identifier depends on.
        EXPECT_EQ(kinetra::FindHumanCurveById(names[i].m_ID), i);
    }
    // The lookup must also work in constant expressions, so a break here stops the build instead
    // of failing a test.
    static_assert(kinetra::FindHumanCurveById(ComputeCRC32Constant("LeftFootT.x")) == 14);
}

TEST(AvatarConstant, RootMotionLeavesTheRootMotionNodeInPlaceUnderTheMovedRoot)
{
    using namespace kinetra::pose;
    // Avatar: root (10), a (11) under it, b (12) under a, and c (13) under the root. The chain is
    // root, a, b, with b the root-motion node; root, a and b have bound positions and rotations.
    Skeleton* avatar = CreateSkeleton(4, 0, TestAllocator());
    // The first three entries also serve as the chain's parents, since root, a and b form a
    // straight line in both skeletons.
    const int32_t parents[4] = {-1, 0, 1, 0};
    for (uint32_t i = 0; i < 4; ++i)
    {
        avatar->m_Node[i].m_ParentId = parents[i];
        avatar->m_ID[i] = 10 + i;
    }
    Skeleton* chain = CreateSkeleton(3, 0, TestAllocator());
    for (uint32_t i = 0; i < 3; ++i)
    {
        chain->m_Node[i].m_ParentId = parents[i];
        // The same identifiers as the avatar nodes, so that the chain can be matched to the
        // avatar.
        chain->m_ID[i] = 10 + i;
    }
    SkeletonPose* avatarPose = AllocateXformPose(*avatar, TestAllocator());
    (*avatarPose)[2].s = {2, 2, 2, 0}; // b's unbound scale comes from the default pose
    AvatarConstant* constant =
        kinetra::CreateAvatarConstant(avatar, avatarPose, nullptr, nullptr, chain, 2, math::xform(), TestAllocator());
    ASSERT_NE(constant, nullptr);
    // Four positions followed by three rotations, so position slots run 0 to 3 and rotation slots
    // 0 to 2. No scale is present, and for that reason the bindings below have -1 in their third
    // place.
    ConstantPtr vc =
        MakeConstant({kinetra::kPositionType, kinetra::kPositionType, kinetra::kPositionType, kinetra::kPositionType,
                      kinetra::kQuaternionType, kinetra::kQuaternionType, kinetra::kQuaternionType});
    ArrayPtr values = MakeArray(vc.get());
    const kinetra::NodeValueBinding bindings[4] = {{0, 0, -1}, {1, 1, -1}, {2, 2, -1}, {3, -1, -1}};
    // The sine and cosine of 45 degrees, so each rotation built from it is a quarter turn: about y
    // for a, about x for b and about z for the motion.
    const float h = std::sqrt(0.5f);
    values->m_PositionValues[0] = float4(0.5f, 0, 0, 0);
    values->m_PositionValues[1] = float4(0, 1, 0, 0);
    values->m_PositionValues[2] = float4(0, 0, 2, 0);
    values->m_PositionValues[3] = float4(7, 7, 7, 0);
    values->m_QuaternionValues[0] = float4(0, 0, 0, 1);
    values->m_QuaternionValues[1] = float4(0, h, 0, h);
    values->m_QuaternionValues[2] = float4(h, 0, 0, h);
    // Reads the slots at the time of the call, through a reference, so the same helper gives the
    // transforms before and after the change. It relies on nodes 0 to 2 using the slot equal to
    // their own index.
    const auto node = [&](int32_t i, const math::float4& s) {
        return X{values->m_PositionValues[i], values->m_QuaternionValues[i], float4(s.x, s.y, s.z, 0.0f)};
    };
    const math::float4 one{1, 1, 1, 0}, two{2, 2, 2, 0};
    // Composed from parent to child. The quarter turn of a carries b's offset of 2 along z over to
    // x, which puts b at (0.5 + 2, 1, 0) = (2.5, 1, 0).
    const X before = Compose(Compose(node(0, one), node(1, one)), node(2, two));

    math::xform motion;
    motion.t = {3, 0, -1, 0};
    motion.q = {0, 0, h, h};
    ASSERT_TRUE(kinetra::RemoveChainRootMotion(*constant, bindings, motion, *values, TestAllocator()));
    // The motion takes the place of the root here, because the values now hold an identity root.
    // For b to stay at the same place, its own local position and rotation must have been
    // rewritten to cancel the difference.
    const X after = Compose(Compose(Load(motion), node(1, one)), node(2, two));
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(after.t.Lane(k), before.t.Lane(k), 1e-5f) << "b keeps its place, lane " << k;
        // A quaternion and its negative are the same rotation, so the absolute value of the dot
        // product is compared with 1.
        EXPECT_NEAR(std::fabs(Dot(after.q, before.q)), 1.0f, 1e-5f);
    }
    EXPECT_EQ(values->m_PositionValues[0].Lane(0), 0.0f) << "the chain root is the identity";
    EXPECT_EQ(values->m_QuaternionValues[0].Lane(3), 1.0f);
    EXPECT_EQ(values->m_PositionValues[1].Lane(1), 1.0f) << "the parent of the node is unchanged";
    EXPECT_EQ(values->m_PositionValues[3].Lane(0), 7.0f) << "nodes off the chain are unchanged";

    // Without a chain nothing is written.
    AvatarConstant* flat = kinetra::CreateAvatarConstant(avatar, avatarPose, nullptr, nullptr, nullptr, -1,
                                                         math::xform(), TestAllocator());
    // Returns false when the constant has no root-motion chain, so a caller can tell that the
    // values were left as they were.
    EXPECT_FALSE(kinetra::RemoveChainRootMotion(*flat, bindings, motion, *values, TestAllocator()));
    // Both constants refer to the same avatar skeleton and pose, so they are destroyed before
    // those.
    kinetra::DestroyAvatarConstant(flat, TestAllocator());
    kinetra::DestroyAvatarConstant(constant, TestAllocator());
    FreeXformPose(avatarPose, TestAllocator());
    DestroySkeleton(chain, TestAllocator());
    DestroySkeleton(avatar, TestAllocator());
}
