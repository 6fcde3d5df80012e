#pragma once
// Whole human poses copied, cleared, combined, weighted, mirrored and blended, and the 70-bit body
// mask that selects their parts: bit 0 the root, 1 .. 55 the body muscles, 56 .. 59 the goals, 60
// and 61 the hands' finger muscles, 62 .. 69 the translation offsets. The transform part of a root
// or goal is t, q and s of its `xform`; goal weights, hints, look-at data, grab transforms and hand
// scalars are never touched. A quaternion of squared length 1e-30 or less normalises to the
// identity.
#include "Runtime/Animation/Kinetra/HumanPose.h"

#include <cstdint>

namespace kinetra
{
namespace human
{
struct HumanPoseMask
{
    uint32_t m_Words[3] = {0, 0, 0};

    static const char* GetTypeString() { return "HumanPoseMask"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(m_Words[0], "word0");
        t.Transfer(m_Words[1], "word1");
        t.Transfer(m_Words[2], "word2");
    }

    bool Test(int bit) const { return (m_Words[bit / 32] >> (bit % 32)) & 1u; }
    void Set(int bit, bool value)
    {
        const uint32_t b = 1u << (bit % 32);
        m_Words[bit / 32] = value ? m_Words[bit / 32] | b : m_Words[bit / 32] & ~b;
    }
    bool operator==(const HumanPoseMask& o) const
    {
        return m_Words[0] == o.m_Words[0] && m_Words[1] == o.m_Words[1] && m_Words[2] == o.m_Words[2];
    }
};
constexpr int kMaskRootBit = 0;
constexpr int kMaskFirstMuscleBit = 1;
constexpr int kMaskFirstGoalBit = 56;
constexpr int kMaskLeftHandBit = 60;
constexpr int kMaskRightHandBit = 61;
constexpr int kMaskFirstTDoFBit = 62;
constexpr int kMaskBitCount = 70;

HumanPoseMask FullHumanPoseMask();
inline bool HumanPoseMaskHasLeftFootGoal(const HumanPoseMask& mask)
{
    return mask.Test(kMaskFirstGoalBit);
}
inline bool HumanPoseMaskHasRightFootGoal(const HumanPoseMask& mask)
{
    return mask.Test(kMaskFirstGoalBit + 1);
}

void HumanPoseResetValues(HumanPose& pose);
void HumanPoseClearAccumulator(HumanPose& pose);
// Root and goal transforms unless bit 0 of `flags` is set; always the muscles and offsets.
void HumanPoseCopy(HumanPose& destination, const HumanPose& source, uint32_t flags = 0);
void HumanPoseMaskedCopy(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask);
void HumanPoseResetUnmasked(HumanPose& pose, const HumanPoseMask& mask);
// The result may be either input.
void HumanPoseAdd(HumanPose& result, const HumanPose& a, const HumanPose& b);
void HumanPoseSub(HumanPose& result, const HumanPose& a, const HumanPose& b);
void HumanPoseWeight(HumanPose& result, const HumanPose& source, float weight);
void HumanPoseMirror(HumanPose& pose);
void HumanPoseAccumulate(HumanPose& accumulator, const HumanPose& source, float weight);
void HumanPoseCompleteBlend(HumanPose& pose, const float* weightSum);
void HumanPoseBlendLayer(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float weight);
void HumanPoseAddLayer(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float weight);
} // namespace human
} // namespace kinetra
