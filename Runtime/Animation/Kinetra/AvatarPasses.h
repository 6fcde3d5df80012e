#pragma once
// The passes that turn an evaluated animation into a pose of the character, run per animator on
// its evaluation job after the playable graph: humanoid root motion with the feet pivot, advancing
// the character transform, the human pass (retargeting, feet stabilisation), the IK pass and the
// skeleton pass; and the evaluation result records playables pass to each other. Everything is
// created at binding; the passes allocate nothing and touch only the animator's own records.
// Avatars without a human skeleton skip the humanoid passes.
#include "Runtime/Animation/Kinetra/Avatar.h"
#include "Runtime/Animation/Kinetra/HumanPoseBlend.h"
#include "Runtime/Animation/Kinetra/KinetraAllocator.h"
#include "Runtime/Animation/Kinetra/MotionResult.h"
#include "Runtime/Animation/Kinetra/ValueArray.h"

#include <cstdint>

namespace kinetra
{
struct AnimationEvalResult
{
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_ValueMask = nullptr;
    MotionResult* m_MotionResult = nullptr;
    uint32_t m_HasRootMotion = 0;
    HumanPose* m_HumanPose = nullptr;
    HumanPose* m_SecondHumanPose = nullptr;
    uint32_t m_HasHumanPose = 0;
};

AnimationEvalResult* CreateEvalResult(const ValueArrayConstant* values, bool rootMotion, bool human,
                                      bool withoutSecondPose, memory::Allocator& allocator);
void DestroyEvalResult(AnimationEvalResult* result, memory::Allocator& allocator);
void CopyEvalResult(const AnimationEvalResult& source, AnimationEvalResult& destination, bool rootMotion, bool human,
                    const human::HumanPoseMask& mask);
// Nothing when the result has no motion result.
void ResetEvalResult(AnimationEvalResult& result, bool human);

// m_FirstEval stays set only while the evaluated delta time is 0.
void UpdateFirstEval(AvatarMemory& memory, float deltaTime);
// The character's new transform from the scratch motion result, with the pivot between the feet
// held where the planted foot stood (after the first evaluation).
void ComputeAvatarRootMotion(const AvatarConstant& constant, const AvatarEvalSettings& settings, AvatarMemory& memory,
                             AvatarResult& result, AvatarScratch& scratch);
void AdvanceAvatarTransform(const AvatarConstant& constant, const AvatarEvalSettings& settings,
                            const AvatarScratch& scratch, AvatarMemory& memory, const AvatarResult& result);
void AvatarHumanPass(const AvatarConstant& constant, const AvatarEvalSettings& settings, AvatarScratch& scratch,
                     AvatarMemory& memory, AvatarResult& result, bool singlePose);
// Foot 0 left, 1 right: its goal weights set and, with the limit flag after the first evaluation
// and a delta time above 0, its move from the remembered foot limited by the allowed speeds.
void StabiliseFoot(const AvatarEvalSettings& settings, const AvatarScratch& scratch, AvatarMemory& memory,
                   const AvatarResult& result, int foot);
void AvatarIKPass(const AvatarConstant& constant, const AvatarEvalSettings& settings, AvatarScratch& scratch,
                  AvatarMemory& memory, AvatarResult& result, bool hints);
void AvatarSkeletonPass(const AvatarConstant& constant, const AvatarEvalSettings& settings, AvatarScratch& scratch,
                        AvatarMemory& memory, AvatarResult& result);
} // namespace kinetra
