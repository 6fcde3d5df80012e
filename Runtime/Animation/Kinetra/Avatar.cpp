/*
 * Builds, checks and frees the records of one animated character and moves transforms between
 * skeleton poses and arrays of animated values. A constant is either assembled by
 * CreateAvatarConstant, which also derives its node maps, or loaded and passed through
 * CheckAvatarConstant before its indices are used. Creation that fails halfway is undone through
 * the matching release function, which relies on fresh records starting with null pointers. The
 * pose functions share one convention: each avatar node has a NodeValueBinding, and a negative
 * slot means the default is taken on reading and nothing is stored on writing.
 */
#include "Runtime/Animation/Kinetra/Avatar.h"

#include "Runtime/Animation/Kinetra/NamedValues.h"
#include "Runtime/Animation/Kinetra/PoseMath.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Serialization/VersionTolerantReader.h"

#include <cmath>
#include <new>

namespace kinetra
{
using namespace pose;

namespace
{
// Value-initialises T, so default member initialisers such as null pointers are in place before a
// later allocation can fail. The Destroy functions return the memory without running a destructor,
// so whatever T owns must be released by hand first. Alignment is raised to at least 16: a type
// aligned to 4 gets 16, one aligned to 32 keeps 32.
template <typename T> T* New(memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(T), alignof(T) < 16 ? 16 : alignof(T));
    return memory ? new (memory) T() : nullptr;
}

// Every entry -1 or below `limit`.
bool CheckMap(const OffsetArray<int32_t>& map, uint32_t expectedCount, uint32_t limit, const char* what,
              core::string& reason)
{
    if (map.size() != expectedCount)
    {
        reason = Format("%s has %u entries for %u nodes", what, map.size(), expectedCount);
        return false;
    }
    // The sign is tested before the cast to unsigned, because -1 is legal and marks a node without
    // a counterpart. With a limit of 50, -1 and 0 to 49 pass while -2 and 50 fail. The first bad
    // entry ends the scan and is named in `reason`.
    for (uint32_t i = 0; i < map.size(); ++i)
        if (map[i] < -1 || (map[i] >= 0 && uint32_t(map[i]) >= limit))
        {
            reason = Format("%s entry %u is %d of %u nodes", what, i, map[i], limit);
            return false;
        }
    return true;
}
// The range rule of CheckMap for a single index. With a limit of 0 only -1 passes.
bool CheckIndex(int32_t index, uint32_t limit)
{
    return index == -1 || (index >= 0 && uint32_t(index) < limit);
}
// Reads the transform as twelve consecutive floats from t.x on, so it depends on the layout of
// math::xform; a lane added there needs the count raised.
bool Finite(const math::xform& x)
{
    const float* f = &x.t.x;
    for (int k = 0; k < 12; ++k)
        if (!std::isfinite(f[k]))
            return false;
    return true;
}

// Dereferences the human's skeleton at once, so the caller must have seen IsHuman() return true.
// The skeleton is checked first because its node count is the limit for the pose, bone and hand
// tests that follow. The first failure ends the check.
bool CheckHuman(const Human& human, core::string& reason)
{
    const Skeleton* sk = human.m_Skeleton.Get();
    const uint32_t n = sk->NodeCount();
    if (!skeleton::CheckSkeleton(*sk, reason))
    {
        reason = "human skeleton: " + reason;
        return false;
    }
    if (human.m_SkeletonPose.IsNull() || !skeleton::CheckSkeletonPose(*human.m_SkeletonPose, n, reason))
    {
        // The pose check has not run when the pose is null, so `reason` holds nothing useful then
        // and "missing" takes its place.
        reason = "human pose: " + (human.m_SkeletonPose.IsNull() ? core::string("missing") : reason);
        return false;
    }
    for (int b = 0; b < human::kHumanBoneCount; ++b)
    {
        const int32_t node = human.m_BoneIndex[b];
        // A bone may be unmapped (-1) but may not sit on node 0, whose local transform
        // AvatarIKPass overwrites with the body root.
        if (!CheckIndex(node, n) || node == 0)
        {
            reason = Format("human bone %d (%s) maps to node %d of %u", b, GetBoneName(b), node, n);
            return false;
        }
        // The finite test is needed beside the sign test: a NaN mass compares false with `< 0.0f`
        // and would pass.
        if (!std::isfinite(human.m_BoneMass[b]) || human.m_BoneMass[b] < 0.0f)
        {
            reason = Format("human bone %d has mass %g", b, human.m_BoneMass[b]);
            return false;
        }
    }
    // The bones every operation uses without testing them.
    for (int32_t b :
         {human::kHips, human::kSpine, human::kHead, human::kLeftUpperLeg, human::kRightUpperLeg, human::kLeftLowerLeg,
          human::kRightLowerLeg, human::kLeftFoot, human::kRightFoot, human::kLeftUpperArm, human::kRightUpperArm,
          human::kLeftLowerArm, human::kRightLowerArm, human::kLeftHand, human::kRightHand})
        if (human.m_BoneIndex[b] == -1)
        {
            reason = Format("required human bone %s is missing", GetBoneName(b));
            return false;
        }
    const OffsetPtr<human::HandBones>* hands[2] = {&human.m_LeftHandBones, &human.m_RightHandBones};
    const bool present[2] = {human.m_LeftHandPresent, human.m_RightHandPresent};
    for (int h = 0; h < 2; ++h)
    {
        // The bones of an absent hand are not looked at, so they may be null without failing the
        // check.
        if (!present[h])
            continue;
        if (hands[h]->IsNull())
        {
            reason = Format("hand %d is present without bones", h);
            return false;
        }
        for (int k = 0; k < human::kHandBoneCount; ++k)
            if (!CheckIndex((*hands[h])->m_HandBoneIndex[k], n) || (*hands[h])->m_HandBoneIndex[k] == 0)
            {
                reason = Format("hand %d bone %d maps to node %d of %u", h, k, (*hands[h])->m_HandBoneIndex[k], n);
                return false;
            }
    }
    const float scalars[] = {human.m_HumanScale,     human.m_UpperArmTwist, human.m_LowerArmTwist,
                             human.m_UpperLegTwist,  human.m_LowerLegTwist, human.m_ArmReachStretch,
                             human.m_LegReachStretch};
    // A NaN in m_HumanScale would reach the avatar's position through the root-motion step and
    // stay there, since each position is built on the previous one.
    for (float f : scalars)
        if (!std::isfinite(f))
        {
            reason = "a human scale, twist or stretch is not finite";
            return false;
        }
    if (!Finite(human.m_ReferenceBodyX))
    {
        reason = "the reference body transform is not finite";
        return false;
    }
    return true;
}

// The count and pointer are reset once the memory is returned, so the array reads as empty instead
// of pointing at freed entries.
void FreeMap(OffsetArray<int32_t>& map, memory::Allocator& allocator)
{
    allocator.Deallocate(map.data());
    map.m_Count = 0;
    map.m_Data.Set(nullptr);
}

// Position, rotation and scale are resolved separately, so a node with only its rotation animated
// takes translation and scale from the default. The default is fetched before a slot is tested, so
// `dflt` must return a valid transform even when all three parts are bound. Slots are not compared
// with the size of the value array.
template <typename Get> void ReadBound(const NodeValueBinding& b, const ValueArray& values, math::xform& out, Get dflt)
{
    const math::xform& d = dflt();
    if (b.m_PositionIndex >= 0)
        Store(out.t, values.m_PositionValues[b.m_PositionIndex]);
    else
        out.t = d.t;
    if (b.m_QuaternionIndex >= 0)
        Store(out.q, values.m_QuaternionValues[b.m_QuaternionIndex]);
    else
        out.q = d.q;
    if (b.m_ScaleIndex >= 0)
        Store(out.s, values.m_ScaleValues[b.m_ScaleIndex]);
    else
        out.s = d.s;
}
// The counterpart of ReadBound: parts without a slot are dropped. With a binding of 4, -1, -1 only
// m_PositionValues[4] changes.
void WriteBound(const NodeValueBinding& b, const math::xform& x, ValueArray& values)
{
    if (b.m_PositionIndex >= 0)
        values.m_PositionValues[b.m_PositionIndex] = Load(x.t);
    if (b.m_QuaternionIndex >= 0)
        values.m_QuaternionValues[b.m_QuaternionIndex] = Load(x.q);
    if (b.m_ScaleIndex >= 0)
        values.m_ScaleValues[b.m_ScaleIndex] = Load(x.s);
}
} // namespace

// The two map builds exclude each other. When a human with a skeleton is mapped, a root-motion
// chain passed along with it is stored without a map, and RemoveChainRootMotion then declines the
// constant because the map size differs from the chain's node count.
AvatarConstant* CreateAvatarConstant(Skeleton* avatarSkeleton, SkeletonPose* avatarPose, SkeletonPose* secondPose,
                                     Human* human, Skeleton* rootMotionSkeleton, int32_t rootMotionIndex,
                                     const math::xform& rootMotionX, memory::Allocator& allocator)
{
    AvatarConstant* c = New<AvatarConstant>(allocator);
    if (c == nullptr)
        return nullptr;
    c->m_AvatarSkeleton.Set(avatarSkeleton);
    c->m_AvatarSkeletonPose.Set(avatarPose);
    c->m_DefaultPose.Set(secondPose);
    c->m_Human.Set(human);
    c->m_RootMotionSkeleton.Set(rootMotionSkeleton);
    c->m_RootMotionBoneIndex = rootMotionIndex;
    c->m_RootMotionBoneX = rootMotionX;
    bool ok = true;
    if (human != nullptr && !human->m_Skeleton.IsNull() && avatarSkeleton != nullptr)
    {
        const Skeleton& hs = *human->m_Skeleton;
        // The maps have opposite sizes: with 25 human and 60 avatar nodes the first holds 25
        // avatar indices and the second 60 human indices.
        ok = ResizeOffsetArray(c->m_HumanSkeletonIndexArray, hs.NodeCount(), &allocator) &&
             ResizeOffsetArray(c->m_HumanSkeletonReverseIndexArray, avatarSkeleton->NodeCount(), &allocator);
        if (ok)
        {
            // The inverse is made from the forward map, so the forward map has to be filled first.
            skeleton::MapNodesById(c->m_HumanSkeletonIndexArray.data(), hs, *avatarSkeleton);
            skeleton::InvertNodeMap(c->m_HumanSkeletonReverseIndexArray.data(), c->m_HumanSkeletonIndexArray.data(), hs,
                                    *avatarSkeleton);
        }
    }
    else if (rootMotionIndex != -1 && rootMotionSkeleton != nullptr && avatarSkeleton != nullptr)
    {
        ok = ResizeOffsetArray(c->m_RootMotionSkeletonIndexArray, rootMotionSkeleton->NodeCount(), &allocator);
        if (ok)
            skeleton::MapNodesById(c->m_RootMotionSkeletonIndexArray.data(), *rootMotionSkeleton, *avatarSkeleton);
    }
    if (!ok)
    {
        // One of the two human maps may already be allocated here, so the record goes through the
        // full release and not a plain Deallocate.
        DestroyAvatarConstant(c, allocator);
        return nullptr;
    }
    return c;
}

// The maps go before the record, because the record holds the only pointers to them. The
// skeletons, poses and human are left alone: whoever owns them frees them separately, after the
// last use of the constant.
void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    FreeMap(constant->m_HumanSkeletonIndexArray, allocator);
    FreeMap(constant->m_HumanSkeletonReverseIndexArray, allocator);
    FreeMap(constant->m_RootMotionSkeletonIndexArray, allocator);
    allocator.Deallocate(constant);
}

bool CheckAvatarConstant(const AvatarConstant& c, core::string& reason)
{
    const Skeleton* sk = c.m_AvatarSkeleton.Get();
    // A missing skeleton counts as zero nodes, so the tests below also refuse data that refers to
    // nodes that do not exist: a name array of three entries or a root-motion index of 0 fails.
    const uint32_t n = sk ? sk->NodeCount() : 0;
    if (sk != nullptr && !skeleton::CheckSkeleton(*sk, reason))
    {
        reason = "avatar skeleton: " + reason;
        return false;
    }
    // An empty pose passes this loop. The next test still demands exactly n transforms of the
    // avatar pose, but the default pose may stay empty, so code that indexes it has to look at its
    // count, as RemoveChainRootMotion does.
    for (const OffsetPtr<SkeletonPose>* pose : {&c.m_AvatarSkeletonPose, &c.m_DefaultPose})
        if (!pose->IsNull() && (*pose)->Count() != 0 && !skeleton::CheckSkeletonPose(**pose, n, reason))
        {
            reason = "avatar pose: " + reason;
            return false;
        }
    if (sk != nullptr && n > 0 && (c.m_AvatarSkeletonPose.IsNull() || c.m_AvatarSkeletonPose->Count() != n))
    {
        reason = "the avatar skeleton has no pose of its node count";
        return false;
    }
    if (c.m_SkeletonNameIDArray.size() != 0 && c.m_SkeletonNameIDArray.size() != n)
    {
        reason = Format("%u node path identifiers for %u nodes", c.m_SkeletonNameIDArray.size(), n);
        return false;
    }
    const bool human = c.IsHuman();
    if (human)
    {
        if (!CheckHuman(*c.m_Human, reason))
            return false;
        const uint32_t hn = c.m_Human->m_Skeleton->NodeCount();
        // Each map has one entry per node of its source skeleton and holds indices into the other,
        // hence the swapped hn and n. AvatarSkeletonPass writes through the first map with no
        // upper-bound test, so a wrong limit here would let it write outside the avatar pose.
        if (!CheckMap(c.m_HumanSkeletonIndexArray, hn, n, "the human-to-avatar map", reason) ||
            !CheckMap(c.m_HumanSkeletonReverseIndexArray, n, hn, "the avatar-to-human map", reason))
            return false;
    }
    else if (c.m_HumanSkeletonIndexArray.size() != 0 || c.m_HumanSkeletonReverseIndexArray.size() != 0)
    {
        reason = "node maps without a human skeleton";
        return false;
    }
    if (!CheckIndex(c.m_RootMotionBoneIndex, n))
    {
        reason = Format("root-motion node %d of %u", c.m_RootMotionBoneIndex, n);
        return false;
    }
    if (!Finite(c.m_RootMotionBoneX))
    {
        reason = "the root-motion transform is not finite";
        return false;
    }
    if (const Skeleton* rm = c.m_RootMotionSkeleton.Get())
    {
        if (!skeleton::CheckSkeleton(*rm, reason))
        {
            reason = "root-motion skeleton: " + reason;
            return false;
        }
        // A chain may come without a map, in which case RemoveChainRootMotion declines it, but a
        // map that is present must cover each chain node.
        if (c.m_RootMotionSkeletonIndexArray.size() != 0 &&
            !CheckMap(c.m_RootMotionSkeletonIndexArray, rm->NodeCount(), n, "the root-motion map", reason))
            return false;
        if (!c.m_RootMotionSkeletonPose.IsNull() && c.m_RootMotionSkeletonPose->Count() != 0 &&
            !skeleton::CheckSkeletonPose(*c.m_RootMotionSkeletonPose, rm->NodeCount(), reason))
        {
            reason = "root-motion pose: " + reason;
            return false;
        }
    }
    else if (c.m_RootMotionSkeletonIndexArray.size() != 0)
    {
        reason = "a root-motion map without its skeleton";
        return false;
    }
    return true;
}

AvatarEvalSettings* CreateAvatarEvalSettings(memory::Allocator& allocator)
{
    return New<AvatarEvalSettings>(allocator);
}
void DestroyAvatarEvalSettings(AvatarEvalSettings* settings, memory::Allocator& allocator)
{
    allocator.Deallocate(settings);
}

AvatarMemory* CreateAvatarMemory(memory::Allocator& allocator)
{
    AvatarMemory* m = New<AvatarMemory>(allocator);
    if (m == nullptr)
        return nullptr;
    for (math::xform* x : {&m->m_AvatarX, &m->m_LeftFootX, &m->m_RightFootX})
        Store(*x, Identity());
    m->m_Pivot = float4(0.0f);
    // Halfway between the feet, the same value ComputeAvatarRootMotion falls back to when neither
    // foot moves.
    m->m_PivotWeight = 0.5f;
    // Stays set until UpdateFirstEval sees a non-zero delta time. Meanwhile the pivot correction
    // and the foot limits are skipped, because the pivot and feet stored here do not come from an
    // evaluated frame yet.
    m->m_FirstEval = true;
    m->m_SkeletonPoseOutputReady = false;
    return m;
}
void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator)
{
    allocator.Deallocate(memory);
}

AvatarScratch* CreateAvatarScratch(const AvatarConstant& constant, bool humanOnly, memory::Allocator& allocator)
{
    AvatarScratch* s = New<AvatarScratch>(allocator);
    if (s == nullptr)
        return nullptr;
    const Skeleton* sk = constant.m_AvatarSkeleton.Get();
    const bool human = constant.IsHuman();
    bool ok = true;
    if (sk != nullptr && sk->NodeCount() > 0)
    {
        if (!humanOnly)
        {
            s->m_SkeletonPose = skeleton::AllocateXformPose(*sk, allocator);
            s->m_AffinePose = skeleton::AllocateAffinePose(*sk, allocator);
            ok = s->m_SkeletonPose && s->m_AffinePose;
        }
        else if (human)
            ok = (s->m_SkeletonPose = skeleton::AllocateXformPose(*sk, allocator)) != nullptr;
    }
    // The human poses do not depend on the avatar skeleton. They are skipped after a failed
    // skeleton pose, since the scratch is about to be torn down.
    if (ok && human)
    {
        s->m_SecondHumanPose = New<HumanPose>(allocator);
        s->m_HumanPose = New<HumanPose>(allocator);
        ok = s->m_SecondHumanPose && s->m_HumanPose;
        if (ok)
        {
            human::ClearHumanPose(*s->m_SecondHumanPose);
            human::ClearHumanPose(*s->m_HumanPose);
        }
    }
    if (!ok)
    {
        DestroyAvatarScratch(s, allocator);
        return nullptr;
    }
    return s;
}

// All or nothing: one failed allocation releases the whole set. The pointers are overwritten
// without being freed, so a scratch that already holds values has to go through
// ReleaseAvatarScratchValues first.
bool CreateAvatarScratchValues(AvatarScratch& scratch, bool withMotion, const ValueArrayConstant* values,
                               memory::Allocator& allocator)
{
    scratch.m_Values = CreateValueArray(values, allocator);
    scratch.m_ValueMask = CreateValueArrayMask(values, allocator);
    if (withMotion)
        scratch.m_MotionResult = New<MotionResult>(allocator);
    if (scratch.m_Values == nullptr || scratch.m_ValueMask == nullptr || (withMotion && !scratch.m_MotionResult))
    {
        ReleaseAvatarScratchValues(scratch, allocator);
        return false;
    }
    return true;
}

void ReleaseAvatarScratchValues(AvatarScratch& scratch, memory::Allocator& allocator)
{
    allocator.Deallocate(scratch.m_MotionResult);
    DestroyValueArray(scratch.m_Values, allocator);
    DestroyValueArrayMask(scratch.m_ValueMask, allocator);
    // Clearing the pointers lets this run again: DestroyAvatarScratch calls it even when the
    // values were released earlier, and stale pointers would be freed twice.
    scratch.m_MotionResult = nullptr;
    scratch.m_Values = nullptr;
    scratch.m_ValueMask = nullptr;
}

void DestroyAvatarScratch(AvatarScratch* scratch, memory::Allocator& allocator)
{
    if (scratch == nullptr)
        return;
    ReleaseAvatarScratchValues(*scratch, allocator);
    skeleton::FreeXformPose(scratch->m_SkeletonPose, allocator);
    skeleton::FreeAffinePose(scratch->m_AffinePose, allocator);
    allocator.Deallocate(scratch->m_SecondHumanPose);
    allocator.Deallocate(scratch->m_HumanPose);
    allocator.Deallocate(scratch);
}

AvatarResult* CreateAvatarResult(const AvatarConstant& constant, memory::Allocator& allocator)
{
    AvatarResult* r = New<AvatarResult>(allocator);
    if (r == nullptr)
        return nullptr;
    Store(r->m_AvatarX, Identity());
    if (constant.IsHuman() && !constant.m_AvatarSkeleton.IsNull())
    {
        const Skeleton& hs = *constant.m_Human->m_Skeleton;
        r->m_HumanLocalPose = skeleton::AllocateXformPose(hs, allocator);
        r->m_HumanGlobalPose = skeleton::AllocateXformPose(hs, allocator);
        r->m_HumanWorkPose = skeleton::AllocateXformPose(hs, allocator);
        // A humanoid with an avatar skeleton gets all three poses or no result, which is why the
        // avatar passes can test m_HumanLocalPose alone before using the other two. A generic
        // avatar keeps them null.
        if (!r->m_HumanLocalPose || !r->m_HumanGlobalPose || !r->m_HumanWorkPose)
        {
            DestroyAvatarResult(r, allocator);
            return nullptr;
        }
    }
    return r;
}

void DestroyAvatarResult(AvatarResult* result, memory::Allocator& allocator)
{
    if (result == nullptr)
        return;
    skeleton::FreeXformPose(result->m_HumanLocalPose, allocator);
    skeleton::FreeXformPose(result->m_HumanGlobalPose, allocator);
    skeleton::FreeXformPose(result->m_HumanWorkPose, allocator);
    allocator.Deallocate(result);
}

// With an avatar-to-human map, nodes that have a human counterpart are left to AvatarSkeletonPass;
// with a null map each node from `firstNode` on is read. A `firstNode` of 1 keeps output[0] as it
// was. When the output is the scratch pose, this has to run after AvatarSkeletonPass, whose
// initial copy of the avatar pose would overwrite the nodes written here.
void SkeletonPoseFromValues(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                            const NodeValueBinding* bindings, SkeletonPose& output, const int32_t* avatarToHuman,
                            int32_t firstNode)
{
    const int32_t n = int32_t(skeleton.NodeCount());
    for (int32_t i = firstNode; i < n; ++i)
        if (avatarToHuman == nullptr || avatarToHuman[i] == -1)
            ReadBound(bindings[i], values, output[i], [&]() -> const math::xform& { return defaultPose[i]; });
}

void PoseChainFromValues(const Skeleton& chain, const SkeletonPose& defaultPose, const ValueArray& values,
                         const NodeValueBinding* bindings, const int32_t* chainToAvatar, SkeletonPose& output,
                         int32_t node, int32_t stop)
{
    // Ancestors first: the nodes below the stop node (the depth is bounded by the checked node count).
    if (node == -1 || node == stop)
        return;
    // The stop node itself is not read. For a chain 0-1-2-3 with node 3 and stop 0, the calls fill
    // 1, 2 and 3 in that order.
    PoseChainFromValues(chain, defaultPose, values, bindings, chainToAvatar, output, chain.Parent(node), stop);
    // Two index spaces meet here: `node` counts within the chain, `a` within the avatar skeleton.
    // Bindings and defaults are per avatar node, the output is per chain node. An unmapped chain
    // node keeps what the output already held.
    const int32_t a = chainToAvatar[node];
    if (a != -1)
        ReadBound(bindings[a], values, output[node], [&]() -> const math::xform& { return defaultPose[a]; });
}

void ValuesFromPoseChain(const Skeleton& chain, const SkeletonPose& pose, const NodeValueBinding* bindings,
                         const int32_t* chainToAvatar, ValueArray& values, int32_t node, int32_t stop)
{
    // Covers the same nodes as PoseChainFromValues but from the leaf upwards; the direction is
    // free because each local transform is stored without reference to another.
    for (int32_t c = node; c != -1 && c != stop; c = chain.Parent(c))
        if (chainToAvatar[c] != -1)
            WriteBound(bindings[chainToAvatar[c]], pose[c], values);
}

// Binding i belongs to pose node i, with no map in between, so `count` may not exceed the length
// of either.
void ValuesFromPose(uint32_t count, const SkeletonPose& pose, const NodeValueBinding* bindings, ValueArray& values)
{
    for (uint32_t i = 0; i < count; ++i)
        WriteBound(bindings[i], pose.m_X[i], values);
}

// Solves for the last node's local transform and leaves the nodes between it and the root with
// their own. Take unrotated, unscaled transforms with the root at z 5, the node directly below it
// at z 1 and `motion` at z 2: the node's global z is 6, its parent's becomes 2, so the node is
// written back with z 4 and the root with z 0.
bool RemoveChainRootMotion(const AvatarConstant& constant, const NodeValueBinding* bindings, const math::xform& motion,
                           ValueArray& values, memory::Allocator& allocator)
{
    const Skeleton* chain = constant.m_RootMotionSkeleton.Get();
    const SkeletonPose* defaults =
        !constant.m_DefaultPose.IsNull() ? constant.m_DefaultPose.Get() : constant.m_AvatarSkeletonPose.Get();
    if (chain == nullptr || bindings == nullptr || defaults == nullptr || chain->NodeCount() < 2 ||
        constant.m_RootMotionSkeletonIndexArray.size() != chain->NodeCount())
        return false;
    const int32_t* map = constant.m_RootMotionSkeletonIndexArray.data();
    // PoseChainFromValues fetches a default even for a fully bound node, so each mapped node needs
    // one. An entry of -1 passes and is skipped later.
    for (uint32_t i = 0; i < chain->NodeCount(); ++i)
        if (map[i] >= int32_t(defaults->Count()))
            return false;
    SkeletonPose* local = skeleton::AllocateXformPose(*chain, allocator);
    SkeletonPose* global = skeleton::AllocateXformPose(*chain, allocator);
    const bool ok = local != nullptr && global != nullptr;
    if (ok)
    {
        // The last node is solved against its parent, so a chain of a single node was turned away
        // above.
        const int32_t node = int32_t(chain->NodeCount() - 1);
        const int32_t parent = chain->Parent(node);
        PoseChainFromValues(*chain, *defaults, values, bindings, map, *local, node, -1);
        // global[node] now holds the transform to preserve, so this must come before the root is
        // replaced.
        skeleton::LocalToGlobal(*chain, *local, *global);
        (*local)[0] = motion;
        // Starts at the parent, so global[parent] follows the new root while global[node] keeps
        // its old value. Starting at `node` would overwrite the transform being preserved.
        skeleton::NodeLocalToGlobal(*chain, *local, *global, parent, -1);
        Store((*local)[node], InverseCompose(Load((*global)[node]), Load((*global)[parent])));
        (*local)[0] = math::xform();
        // The values are first written here, after the last step that can fail.
        ValuesFromPoseChain(*chain, *local, bindings, map, values, node, -1);
    }
    skeleton::FreeXformPose(global, allocator);
    skeleton::FreeXformPose(local, allocator);
    return ok;
}

void RegisterAvatarFieldRenames()
{
    // The last argument has to match the name AvatarConstant::Transfer uses for the field; if a
    // field is renamed there, its entry here must follow.
    RegisterFieldRename("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterFieldRename("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}
} // namespace kinetra
