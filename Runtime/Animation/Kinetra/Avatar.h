#pragma once
// An animated character as the runtime sees it: the `AvatarConstant` (its skeleton and default
// pose, an optional humanoid with the node maps between the human and the avatar skeleton, an
// optional root-motion node) and the four records each Animator creates from it (evaluation
// settings, the memory kept across frames, scratch buffers, the result). A constant made from
// stored data is checked once (CheckAvatarConstant); every other operation trusts it.
#include "Runtime/Animation/Kinetra/Human.h"
#include "Runtime/Animation/Kinetra/HumanPose.h"
#include "Runtime/Animation/Kinetra/KinetraAllocator.h"
#include "Runtime/Animation/Kinetra/MathRecords.h"
#include "Runtime/Animation/Kinetra/Memory.h"
#include "Runtime/Animation/Kinetra/MotionResult.h"
#include "Runtime/Animation/Kinetra/OffsetPtr.h"
#include "Runtime/Animation/Kinetra/Skeleton.h"
#include "Runtime/Animation/Kinetra/ValueArray.h"
#include "Runtime/Core/Strings/String.h"

#include <cstdint>

namespace kinetra
{
using human::Human;
using skeleton::AffinePose;
using skeleton::Skeleton;
using skeleton::SkeletonPose;

struct AvatarConstant
{
    OffsetPtr<Skeleton> m_AvatarSkeleton;
    OffsetPtr<SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<SkeletonPose> m_DefaultPose;
    OffsetArray<uint32_t> m_SkeletonNameIDArray;
    OffsetPtr<Human> m_Human;
    OffsetArray<int32_t> m_HumanSkeletonIndexArray;
    OffsetArray<int32_t> m_HumanSkeletonReverseIndexArray;
    int32_t m_RootMotionBoneIndex = -1;
    math::xform m_RootMotionBoneX;
    OffsetPtr<Skeleton> m_RootMotionSkeleton;
    OffsetPtr<SkeletonPose> m_RootMotionSkeletonPose;
    OffsetArray<int32_t> m_RootMotionSkeletonIndexArray;

    AvatarConstant() = default;
    AvatarConstant(const AvatarConstant&) = delete;
    AvatarConstant& operator=(const AvatarConstant&) = delete;

    bool IsHuman() const
    {
        return !m_Human.IsNull() && !m_Human->m_Skeleton.IsNull() && m_Human->m_Skeleton->NodeCount() > 0;
    }

    static const char* GetTypeString() { return "AvatarConstant"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(m_AvatarSkeleton, "m_AvatarSkeleton");
        t.Transfer(m_AvatarSkeletonPose, "m_AvatarSkeletonPose");
        t.Transfer(m_DefaultPose, "m_DefaultPose");
        t.Transfer(m_SkeletonNameIDArray, "m_SkeletonNameIDArray");
        t.Transfer(m_Human, "m_Human");
        t.Transfer(m_HumanSkeletonIndexArray, "m_HumanSkeletonIndexArray");
        t.Transfer(m_HumanSkeletonReverseIndexArray, "m_HumanSkeletonReverseIndexArray");
        t.Transfer(m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
        t.Transfer(m_RootMotionBoneX, "m_RootMotionBoneX");
        t.Transfer(m_RootMotionSkeleton, "m_RootMotionSkeleton");
        t.Transfer(m_RootMotionSkeletonPose, "m_RootMotionSkeletonPose");
        t.Transfer(m_RootMotionSkeletonIndexArray, "m_RootMotionSkeletonIndexArray");
    }
};

struct AvatarEvalSettings
{
    float m_DeltaTime = 0.0f;
    int32_t m_TargetIndex = -1;
    float m_TargetTime = 1.0f;
    float m_PivotCorrectionWeight = 1.0f;
    bool m_LimitFootMovement = false;
    bool m_SkipHumanPose = false;
    bool m_KeepVelocities = false;
    bool m_FeetIK = false;
};

struct AvatarScratch
{
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_ValueMask = nullptr;
    SkeletonPose* m_SkeletonPose = nullptr;
    AffinePose* m_AffinePose = nullptr;
    MotionResult* m_MotionResult = nullptr;
    HumanPose* m_SecondHumanPose = nullptr;
    HumanPose* m_HumanPose = nullptr;
};

struct AvatarResult
{
    SkeletonPose* m_HumanLocalPose = nullptr;
    SkeletonPose* m_HumanGlobalPose = nullptr;
    SkeletonPose* m_HumanWorkPose = nullptr;
    math::xform m_AvatarX;
    bool m_ComputeGoalHints = false;
    bool m_HumanPassDone = false;
    bool m_SkeletonPosePending = false;
};

// The value slots of one avatar node's position, rotation and scale, -1 where not animated.
struct NodeValueBinding
{
    int32_t m_PositionIndex = -1;
    int32_t m_QuaternionIndex = -1;
    int32_t m_ScaleIndex = -1;
};

// Stores the references (not owned) and builds the node maps: with a human, human to avatar by
// identifier and its inverse; without one and with a root-motion node, the root-motion map.
AvatarConstant* CreateAvatarConstant(Skeleton* avatarSkeleton, SkeletonPose* avatarPose, SkeletonPose* secondPose,
                                     Human* human, Skeleton* rootMotionSkeleton, int32_t rootMotionIndex,
                                     const math::xform& rootMotionX, memory::Allocator& allocator);
void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator);
// Every index of a loaded constant checked: skeletons (CheckSkeleton), pose counts and finite
// lanes, human bone and hand indices, node maps, the root-motion index and chain. False with the
// reason otherwise.
bool CheckAvatarConstant(const AvatarConstant& constant, core::string& reason);

AvatarEvalSettings* CreateAvatarEvalSettings(memory::Allocator& allocator);
void DestroyAvatarEvalSettings(AvatarEvalSettings* settings, memory::Allocator& allocator);
// Identity transforms, pivot weight 0.5, first evaluation pending.
AvatarMemory* CreateAvatarMemory(memory::Allocator& allocator);
void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator);
// With `humanOnly` clear, both avatar poses when the skeleton has nodes; set, the transform pose
// only and only for a humanoid. A humanoid also gets its two human poses.
AvatarScratch* CreateAvatarScratch(const AvatarConstant& constant, bool humanOnly, memory::Allocator& allocator);
// The bound values' array and mask, and with `withMotion` a cleared motion result.
bool CreateAvatarScratchValues(AvatarScratch& scratch, bool withMotion, const ValueArrayConstant* values,
                               memory::Allocator& allocator);
void ReleaseAvatarScratchValues(AvatarScratch& scratch, memory::Allocator& allocator);
void DestroyAvatarScratch(AvatarScratch* scratch, memory::Allocator& allocator);
// The three human skeleton poses for a humanoid with an avatar skeleton.
AvatarResult* CreateAvatarResult(const AvatarConstant& constant, memory::Allocator& allocator);
void DestroyAvatarResult(AvatarResult* result, memory::Allocator& allocator);

// Transforms between poses and the animated values bound to their nodes.
void SkeletonPoseFromValues(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                            const NodeValueBinding* bindings, SkeletonPose& output, const int32_t* avatarToHuman,
                            int32_t firstNode);
void PoseChainFromValues(const Skeleton& chain, const SkeletonPose& defaultPose, const ValueArray& values,
                         const NodeValueBinding* bindings, const int32_t* chainToAvatar, SkeletonPose& output,
                         int32_t node, int32_t stop);
void ValuesFromPoseChain(const Skeleton& chain, const SkeletonPose& pose, const NodeValueBinding* bindings,
                         const int32_t* chainToAvatar, ValueArray& values, int32_t node, int32_t stop);
void ValuesFromPose(uint32_t count, const SkeletonPose& pose, const NodeValueBinding* bindings, ValueArray& values);
// Takes the root-motion transform out of the bound values of a generic avatar's root-motion node
// (the last node of its root-motion chain): with the chain root placed at `motion` the node keeps
// the global transform it had, and the chain root is written as the identity. False (values
// untouched) without a chain of at least two mapped nodes, a default pose or memory.
bool RemoveChainRootMotion(const AvatarConstant& constant, const NodeValueBinding* bindings, const math::xform& motion,
                           ValueArray& values, memory::Allocator& allocator);

// At class registration: the old names of two fields of stored avatar constants.
void RegisterAvatarFieldRenames();
} // namespace kinetra
