#pragma once
// The muscle clip constant: a clip's precomputed, relocatable form that the animation runtime
// evaluates (curve blocks, the muscle-to-curve index table, pose offsets, root transforms and the
// looping switches). It is only ever read from data; it lives in the clip's chained allocator.
#include "Runtime/Animation/Kinetra/ClipData.h"
#include "Runtime/Animation/Kinetra/HumanPose.h"
#include "Runtime/Animation/Kinetra/MathRecords.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferBase.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The 161 human muscle curves that m_IndexArray is indexed by.
constexpr size_t kMuscleCurveCount = 161;
const char* GetMuscleCurveName(size_t index);

struct ClipMuscleConstant
{
    ClipMuscleConstant();

    HumanPose m_DeltaPose;
    math::xform m_StartX;
    math::xform m_StopX;
    math::xform m_LeftFootStartX;
    math::xform m_RightFootStartX;
    math::float3 m_AverageSpeed;
    OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0.0f;
    float m_StopTime = 1.0f;
    float m_OrientationOffsetY = 0.0f;
    float m_Level = 0.0f;
    float m_CycleOffset = 0.0f;
    float m_AverageAngularSpeed = 0.0f;
    FixedArray<int32_t, kMuscleCurveCount> m_IndexArray;
    OffsetArray<ValueDelta> m_ValueArrayDelta;
    OffsetArray<float> m_ValueArrayReferencePose;
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_StartAtOrigin = true;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;

    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template <typename TF> void Transfer(TF& t);

    // Curves that drive muscle curves 0-6 and 7-13.
    bool HasMotionCurves() const;
    bool HasRootCurves() const;
};

// The invariants the evaluation relies on (curve indices of the key stream, sample counts, index
// table, per-curve arrays, 16-bit curve offsets). False with the reason when one is broken.
bool ValidateClipMuscleConstant(const ClipMuscleConstant& constant, core::string& reason);

template <typename TF> void ClipMuscleConstant::Transfer(TF& t)
{
    t.SetVersion(3);
    t.Transfer(m_DeltaPose, "m_DeltaPose");
    t.Transfer(m_StartX, "m_StartX");
    t.Transfer(m_StopX, "m_StopX");
    t.Transfer(m_LeftFootStartX, "m_LeftFootStartX");
    t.Transfer(m_RightFootStartX, "m_RightFootStartX");
    t.Transfer(m_AverageSpeed, "m_AverageSpeed");
    t.Transfer(m_Clip, "m_Clip");
    t.Transfer(m_StartTime, "m_StartTime");
    t.Transfer(m_StopTime, "m_StopTime");
    t.Transfer(m_OrientationOffsetY, "m_OrientationOffsetY");
    t.Transfer(m_Level, "m_Level");
    t.Transfer(m_CycleOffset, "m_CycleOffset");
    t.Transfer(m_AverageAngularSpeed, "m_AverageAngularSpeed");
    t.Transfer(m_IndexArray, "m_IndexArray");
    t.Transfer(m_ValueArrayDelta, "m_ValueArrayDelta");
    t.Transfer(m_ValueArrayReferencePose, "m_ValueArrayReferencePose");
    t.Transfer(m_Mirror, "m_Mirror");
    t.Transfer(m_LoopTime, "m_LoopTime");
    t.Transfer(m_LoopBlend, "m_LoopBlend");
    // Version 1 had one switch for both.
    if constexpr (TF::IsVersionTolerant())
        if (t.IsVersionSmallerOrEqual(1))
            m_LoopTime = m_LoopBlend;
    t.Transfer(m_LoopBlendOrientation, "m_LoopBlendOrientation");
    t.Transfer(m_LoopBlendPositionY, "m_LoopBlendPositionY");
    t.Transfer(m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
    t.Transfer(m_StartAtOrigin, "m_StartAtOrigin");
    t.Transfer(m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
    t.Transfer(m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
    t.Transfer(m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
    t.Transfer(m_HeightFromFeet, "m_HeightFromFeet");
    t.Align();
    // Version 2 and older lacked the three upper-chest muscles (48-50).
    if constexpr (TF::IsVersionTolerant())
        if (t.IsVersionSmallerOrEqual(2))
            for (size_t i = kMuscleCurveCount - 1; i >= 51; --i)
                m_IndexArray[i] = m_IndexArray[i - 3];
}
