#pragma once
// The humanoid constant and its muscle space: how three muscle values of a human bone become the
// local rotation of its skeleton node and back, the folding of muscles of missing bones into their
// neighbours, the body transform measured on a pose, the translation offsets, the retargeting of a
// `HumanPose` onto the human skeleton and the twist shared between limb segments. Everything reads
// the constant and writes caller-owned poses; nothing allocates, locks or checks an index (the
// avatar constant is checked where it is loaded).
#include "Runtime/Animation/Kinetra/HumanPose.h"
#include "Runtime/Animation/Kinetra/KinetraAllocator.h"
#include "Runtime/Animation/Kinetra/MathRecords.h"
#include "Runtime/Animation/Kinetra/OffsetPtr.h"
#include "Runtime/Animation/Kinetra/Skeleton.h"
#include "Runtime/Core/Math/Simd/Simd4.h"

#include <cstdint>

namespace kinetra
{
namespace human
{
using skeleton::Skeleton;
using skeleton::SkeletonPose;

enum HumanBone : int32_t
{
    kHips = 0,
    kLeftUpperLeg,
    kRightUpperLeg,
    kLeftLowerLeg,
    kRightLowerLeg,
    kLeftFoot,
    kRightFoot,
    kSpine,
    kChest,
    kUpperChest,
    kNeck,
    kHead,
    kLeftShoulder,
    kRightShoulder,
    kLeftUpperArm,
    kRightUpperArm,
    kLeftLowerArm,
    kRightLowerArm,
    kLeftHand,
    kRightHand,
    kLeftToes,
    kRightToes,
    kLeftEye,
    kRightEye,
    kJaw,
    kLastBone
};
constexpr int kHumanBoneCount = kLastBone;
constexpr int kGoalCount = 4;
constexpr int kHandBoneCount = 15;
constexpr int kHumanMuscleCount = 55;
constexpr int kHandMuscleCount = 20;
constexpr int kTDoFCount = 8;

// Per human bone the body muscles of its axes x (twist), y and z; -1 for an axis without one.
extern const int32_t kBoneMuscles[kHumanBoneCount][3];
// Per goal (left foot, right foot, left hand, right hand): upper, middle and end bone.
extern const int32_t kGoalBones[kGoalCount][3];
// Per translation offset: the moved bone and its parent human bone.
extern const int32_t kTDoFBones[kTDoFCount][2];

// Five fingers of proximal, intermediate and distal phalanx nodes, -1 where missing.
struct HandBones
{
    FixedArray<int32_t, kHandBoneCount> m_HandBoneIndex;

    static const char* GetTypeString() { return "Hand"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(m_HandBoneIndex, "m_HandBoneIndex"); }
};

struct Human
{
    math::xform m_ReferenceBodyX;
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_SkeletonPose;
    OffsetPtr<HandBones> m_LeftHandBones;
    OffsetPtr<HandBones> m_RightHandBones;
    FixedArray<int32_t, kHumanBoneCount> m_BoneIndex;
    FixedArray<float, kHumanBoneCount> m_BoneMass;
    float m_HumanScale = 1.0f;
    float m_UpperArmTwist = 0.5f;
    float m_LowerArmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LowerLegTwist = 0.5f;
    float m_ArmReachStretch = 0.05f;
    float m_LegReachStretch = 0.05f;
    bool m_LeftHandPresent = false;
    bool m_RightHandPresent = false;
    bool m_TranslationDoFEnabled = false;

    Human()
    {
        for (int i = 0; i < kHumanBoneCount; ++i)
            m_BoneIndex[i] = -1, m_BoneMass[i] = 0.0f;
    }
    Human(const Human&) = delete;
    Human& operator=(const Human&) = delete;

    static const char* GetTypeString() { return "Human"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(m_ReferenceBodyX, "m_ReferenceBodyX");
        t.Transfer(m_Skeleton, "m_Skeleton");
        t.Transfer(m_SkeletonPose, "m_SkeletonPose");
        t.Transfer(m_LeftHandBones, "m_LeftHandBones");
        t.Transfer(m_RightHandBones, "m_RightHandBones");
        t.Transfer(m_BoneIndex, "m_BoneIndex");
        t.Transfer(m_BoneMass, "m_BoneMass");
        t.Transfer(m_HumanScale, "m_HumanScale");
        t.Transfer(m_UpperArmTwist, "m_UpperArmTwist");
        t.Transfer(m_LowerArmTwist, "m_LowerArmTwist");
        t.Transfer(m_UpperLegTwist, "m_UpperLegTwist");
        t.Transfer(m_LowerLegTwist, "m_LowerLegTwist");
        t.Transfer(m_ArmReachStretch, "m_ArmReachStretch");
        t.Transfer(m_LegReachStretch, "m_LegReachStretch");
        t.Transfer(m_LeftHandPresent, "m_LeftHandPresent");
        t.Transfer(m_RightHandPresent, "m_RightHandPresent");
        t.Transfer(m_TranslationDoFEnabled, "m_TranslationDoFEnabled");
        t.Align();
    }
};

// A human with both hand tables (every phalanx -1), no skeleton or pose (not owned: the caller
// sets and frees them) and no bone mapped; null without memory. DestroyHuman accepts null.
Human* CreateHuman(memory::Allocator& allocator);
void DestroyHuman(Human* human, memory::Allocator& allocator);

// Identity transforms; weights, hints, look-at, hand scalars and every muscle and offset 0.
void ClearHumanPose(HumanPose& pose);

// Muscle space of one node (lanes x, y, z of the muscles; w ignored).
void MusclesToBoneRotation(const Skeleton& skeleton, SkeletonPose& local, float4 muscles, int32_t node);
float4 BoneRotationToMuscles(const Skeleton& skeleton, const SkeletonPose& local, int32_t node);
// `rotation` turned so that the node's bone axis points where it pointed under `old`.
float4 RealignBoneAxis(const Skeleton& skeleton, float4 old, float4 rotation, int32_t node);

void FoldMissingBoneMuscles(const Human& human, HumanPose& pose);
void ApplyBoneMuscles(const Human& human, const HumanPose& pose, SkeletonPose& local, int32_t bone);
void ApplyFingerMuscles(const HandBones& hand, const Skeleton& skeleton, const float* muscles, SkeletonPose& local);
void ApplyHumanMuscles(const Human& human, const HumanPose& pose, SkeletonPose& local);

float4 BoneSegmentCentre(const Human& human, const SkeletonPose& global, int32_t bone);
float4 BodyRotationFromPose(const Human& human, const SkeletonPose& global);
math::xform BodyTransformFromPose(const Human& human, const SkeletonPose& global);
void ApplyTranslationDoF(const Human& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global);

// The retargeting: `pose` (and the muscles of `second`, when given) played on the human skeleton
// under the avatar transform `avatarX`; `work` receives the converted pose, with the goals in the
// avatar's space. `global` is not refreshed after the hips are placed.
void HumanPoseToSkeletonPose(const Human& human, const HumanPose& pose, const HumanPose* second,
                             const math::xform& avatarX, HumanPose& work, SkeletonPose& local, SkeletonPose& global);

// Bone `a` keeps the weighted part of its twist, its child bone `b` its orientation.
void ShareBoneTwist(const Human& human, SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b, float4 weight);
void ApplyLimbTwists(const Human& human, SkeletonPose& local, SkeletonPose& global);
} // namespace human
} // namespace kinetra
