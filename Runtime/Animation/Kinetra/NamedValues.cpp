/*
 * Builds humanoid muscle, bone and finger curve names by splitting a flat index into hand, finger
 * and part, then joining entries of the constant name tables.
 */
#include "Runtime/Animation/Kinetra/NamedValues.h"

namespace kinetra
{
namespace
{
core::string Join(const char* a, const char* b, const char* separator, const char* c)
{
    core::string s(a);
    s += b;
    s += separator;
    s += c;
    return s;
}
} // namespace

core::string ComposeHumanMuscleName(int index)
{
    if (index < kMuscleCount)
        return core::string(GetMuscleName(index));
    const int perHand = kFingerCount * kFingerMuscleCount;
    // Position within one hand, 0..19: index 80 is 25 past the body, so the right hand with i = 5,
    // "Right Index Spread".
    const int i = (index - kMuscleCount) % perHand;
    return Join(index - kMuscleCount < perHand ? "Left " : "Right ", GetFingerName(i / kFingerMuscleCount), " ",
                GetFingerMuscleName(i % kFingerMuscleCount));
}

core::string ComposeHumanBoneName(int index)
{
    if (index < kBoneCount)
        return core::string(GetBoneName(index));
    const int perHand = kFingerCount * kPhalanxCount;
    // Index 45 is 20 past the body, beyond the left hand's 15, so i = 5 splits by three into
    // "Right Index Distal".
    const int i = (index - kBoneCount) % perHand;
    return Join(index - kBoneCount < perHand ? "Left " : "Right ", GetFingerName(i / kPhalanxCount), " ",
                GetPhalanxName(i % kPhalanxCount));
}

core::string ComposeFingerMuscleCurveName(int hand, int fingerMuscle)
{
    // Any nonzero hand means right; hand 0 with finger muscle 6 gives "LeftHand.Index.2
    // Stretched".
    return Join(hand == 0 ? "LeftHand." : "RightHand.", GetFingerName(fingerMuscle / kFingerMuscleCount), ".",
                GetFingerMuscleName(fingerMuscle % kFingerMuscleCount));
}
} // namespace kinetra
