#pragma once
// Names as identifiers: the runtime names a value, a state or a humanoid curve by the CRC-32 of its
// bytes (ComputeCRC32, the engine's one CRC-32). This holds the built-in table of the 103 named
// value identifiers, the humanoid name tables (fingers, phalanges, finger muscles, bones, muscles,
// the translation-DoF bones), the composers of the humanoid muscle and bone names, and the
// rotation-order sign table of the Euler conversion. All of it is constant data, ready before
// any static initialiser runs; the lookups do not check their index unless they say so.
#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/Core/Math/Simd/Simd4.h"
#include "Runtime/Core/Strings/String.h"

#include <array>
#include <cstdint>

namespace kinetra
{
struct NamedValueId
{
    uint32_t m_ID;
    const char* m_Name;
};

constexpr int kNamedValueCount = 103;
constexpr int kFingerCount = 5;
constexpr int kPhalanxCount = 3;
constexpr int kFingerMuscleCount = 4;
constexpr int kBoneCount = 25;
constexpr int kMuscleCount = 55;
constexpr int kTDoFBoneCount = 8;
// The entry the clip binding sets look up: "GravityWeight".
constexpr int kGravityWeightName = 43;
// The trait lists: the body's, then each hand's finger muscles (20) and finger bones (15).
constexpr int kHumanMuscleNameCount = kMuscleCount + 2 * kFingerCount * kFingerMuscleCount;
constexpr int kHumanBoneNameCount = kBoneCount + 2 * kFingerCount * kPhalanxCount;

namespace names
{
inline constexpr const char* kNamedValueNames[kNamedValueCount] = {
    "T",
    "Q",
    "S",
    "A",
    "B",
    "C",
    "D",
    "E",
    "X",
    "Y",
    "Z",
    "W",
    "Result",
    "Min",
    "Max",
    "Value",
    "MinMin",
    "MinMax",
    "MaxMin",
    "MaxMax",
    "In",
    "Out",
    "RangeA",
    "RangeB",
    "RangeC",
    "RangeD",
    "RangeE",
    "WeightA",
    "WeightB",
    "WeightC",
    "WeightD",
    "WeightE",
    "OutA",
    "OutB",
    "OutC",
    "OutD",
    "OutE",
    "Num",
    "Den",
    "Rem",
    "DampTime",
    "DeltaTime",
    "PreviousValue",
    "GravityWeight",
    "SrcRefX",
    "DstRefX",
    "SrcPivotX",
    "DstPivotX",
    "RefWeight",
    "PivotWeight",
    "XI",
    "XO",
    "Condition",
    "StateTime",
    "StateSpeed",
    "StateExitTime",
    "DoTransition",
    "NextStateStartTime",
    "TransitionDuration",
    "TransitionOffset",
    "TransitionStartTime",
    "StateMachineWeight",
    "TransitionTime",
    "BlendWeight",
    "StateWeight",
    "StabilizeFeet",
    "RootX",
    "LeftFoot.WeightT",
    "LeftFoot.WeightR",
    "RightFoot.WeightT",
    "RightFoot.WeightR",
    "ComputeSource",
    "LookAt",
    "LeftFootX",
    "RightFootX",
    "LeftFootSpeedT",
    "LeftFootSpeedQ",
    "RightFootSpeedT",
    "RightFootSpeedQ",
    "LeftFootStableT",
    "LeftFootStableQ",
    "RightFootStableT",
    "RightFootStableQ",
    "RootSpeedT",
    "RootSpeedQ",
    "RootStableT",
    "RootStableQ",
    "LeftFootProjX",
    "RightFootProjX",
    "PlantFeet",
    "LeftFootSafeX",
    "RightFootSafeX",
    "PositionX",
    "PositionY",
    "PositionZ",
    "QuaternionX",
    "QuaternionY",
    "QuaternionZ",
    "QuaternionW",
    "ScaleX",
    "ScaleY",
    "ScaleZ",
    "DynamicCurve",
};

inline constexpr const char* kFingerNames[kFingerCount] = {"Thumb", "Index", "Middle", "Ring", "Little"};
inline constexpr const char* kPhalanxNames[kPhalanxCount] = {"Proximal", "Intermediate", "Distal"};
inline constexpr const char* kFingerMuscleNames[kFingerMuscleCount] = {"1 Stretched", "Spread", "2 Stretched",
                                                                       "3 Stretched"};

inline constexpr const char* kBoneNames[kBoneCount] = {
    "Hips",         "LeftUpperLeg",  "RightUpperLeg", "LeftLowerLeg",  "RightLowerLeg", "LeftFoot",     "RightFoot",
    "Spine",        "Chest",         "UpperChest",    "Neck",          "Head",          "LeftShoulder", "RightShoulder",
    "LeftUpperArm", "RightUpperArm", "LeftLowerArm",  "RightLowerArm", "LeftHand",      "RightHand",    "LeftToes",
    "RightToes",    "LeftEye",       "RightEye",      "Jaw",
};

inline constexpr const char* kMuscleNames[kMuscleCount] = {
    "Spine Front-Back",
    "Spine Left-Right",
    "Spine Twist Left-Right",
    "Chest Front-Back",
    "Chest Left-Right",
    "Chest Twist Left-Right",
    "UpperChest Front-Back",
    "UpperChest Left-Right",
    "UpperChest Twist Left-Right",
    "Neck Nod Down-Up",
    "Neck Tilt Left-Right",
    "Neck Turn Left-Right",
    "Head Nod Down-Up",
    "Head Tilt Left-Right",
    "Head Turn Left-Right",
    "Left Eye Down-Up",
    "Left Eye In-Out",
    "Right Eye Down-Up",
    "Right Eye In-Out",
    "Jaw Close",
    "Jaw Left-Right",
    "Left Upper Leg Front-Back",
    "Left Upper Leg In-Out",
    "Left Upper Leg Twist In-Out",
    "Left Lower Leg Stretch",
    "Left Lower Leg Twist In-Out",
    "Left Foot Up-Down",
    "Left Foot Twist In-Out",
    "Left Toes Up-Down",
    "Right Upper Leg Front-Back",
    "Right Upper Leg In-Out",
    "Right Upper Leg Twist In-Out",
    "Right Lower Leg Stretch",
    "Right Lower Leg Twist In-Out",
    "Right Foot Up-Down",
    "Right Foot Twist In-Out",
    "Right Toes Up-Down",
    "Left Shoulder Down-Up",
    "Left Shoulder Front-Back",
    "Left Arm Down-Up",
    "Left Arm Front-Back",
    "Left Arm Twist In-Out",
    "Left Forearm Stretch",
    "Left Forearm Twist In-Out",
    "Left Hand Down-Up",
    "Left Hand In-Out",
    "Right Shoulder Down-Up",
    "Right Shoulder Front-Back",
    "Right Arm Down-Up",
    "Right Arm Front-Back",
    "Right Arm Twist In-Out",
    "Right Forearm Stretch",
    "Right Forearm Twist In-Out",
    "Right Hand Down-Up",
    "Right Hand In-Out",
};

// Bone indices of the bones with a translation degree of freedom: Spine, Chest, UpperChest, Neck,
// LeftUpperLeg, RightUpperLeg, LeftShoulder, RightShoulder.
inline constexpr int32_t kTDoFBoneIndices[kTDoFBoneCount] = {7, 8, 9, 10, 1, 2, 12, 13};

consteval std::array<NamedValueId, kNamedValueCount> MakeNamedValueTable()
{
    std::array<NamedValueId, kNamedValueCount> table{};
    for (int k = 0; k < kNamedValueCount; ++k)
        table[k] = {ComputeCRC32Constant(kNamedValueNames[k]), kNamedValueNames[k]};
    return table;
}
inline constexpr std::array<NamedValueId, kNamedValueCount> kNamedValueTable = MakeNamedValueTable();

// Per Euler rotation order 0..5 the two sign vectors of the conversion to a quaternion.
inline constexpr float kRotationOrderSigns[6][2][4] = {
    {{1, 1, 1, 1}, {-1, 1, -1, 1}}, {{1, 1, 1, 1}, {1, 1, -1, -1}}, {{1, -1, 1, 1}, {-1, 1, 1, 1}},
    {{1, 1, 1, 1}, {-1, 1, 1, -1}}, {{1, -1, 1, 1}, {1, 1, -1, 1}}, {{1, -1, 1, 1}, {1, 1, 1, -1}},
};
} // namespace names

// The 103 entries, in index order.
constexpr const NamedValueId* GetNamedValueTable()
{
    return names::kNamedValueTable.data();
}
constexpr uint32_t GetNamedValueId(int index)
{
    return names::kNamedValueTable[index].m_ID;
}
constexpr const char* GetFingerName(int finger)
{
    return names::kFingerNames[finger];
}
constexpr const char* GetPhalanxName(int phalanx)
{
    return names::kPhalanxNames[phalanx];
}
constexpr const char* GetFingerMuscleName(int muscle)
{
    return names::kFingerMuscleNames[muscle];
}
constexpr const char* GetBoneName(int bone)
{
    return names::kBoneNames[bone];
}
constexpr const char* GetMuscleName(int muscle)
{
    return names::kMuscleNames[muscle];
}
// The only checked lookup: -1 for anything outside 0..7 (negative arguments included).
constexpr int32_t GetTDoFBoneIndex(int32_t dof)
{
    return static_cast<uint32_t>(dof) < static_cast<uint32_t>(kTDoFBoneCount) ? names::kTDoFBoneIndices[dof] : -1;
}
// Order 0..5.
inline void GetRotationOrderSigns(int order, float4& first, float4& second)
{
    first = float4::Load(names::kRotationOrderSigns[order][0]);
    second = float4::Load(names::kRotationOrderSigns[order][1]);
}

// Entry 0..94 of the trait list: the body muscles, then "Left " or "Right " + finger + " " +
// finger muscle ("Left Thumb 1 Stretched").
core::string ComposeHumanMuscleName(int index);
// Entry 0..54: the body bones, then "Left " or "Right " + finger + " " + phalanx
// ("Right Index Distal").
core::string ComposeHumanBoneName(int index);
// A finger muscle's curve name, hand 0 (left) or 1: "LeftHand." + finger + "." + finger muscle for
// finger muscle 0..19 ("LeftHand.Thumb.1 Stretched").
core::string ComposeFingerMuscleCurveName(int hand, int fingerMuscle);
} // namespace kinetra
