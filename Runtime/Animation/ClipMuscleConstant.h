#pragma once
// The muscle clip constant: a clip's precomputed, relocatable form that the animation runtime
// evaluates (curve blocks, the muscle-to-curve index table, pose offsets, root transforms and the
// looping switches). It is only ever read from data; it lives in the clip's chained allocator.
#include "Runtime/Animation/ClipData.h"
#include "Runtime/Animation/Kinetra/MathRecords.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferBase.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// A basic element of a fixed array, seen as a record so that arrays of it are read one element at
// a time (a stored count above the capacity must never reach a block read).
template <typename T> struct FixedArrayElement
{
    T value;
};
template <typename T> struct ExternalTransfer<FixedArrayElement<T>>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return BasicTypeName<T>::Get(); }
    template <typename TF> static void Transfer(FixedArrayElement<T>& e, TF& t) { t.TransferBasicData(e.value); }
};

// "staticvector": a fixed capacity without a count in memory. Stored as a count and the elements;
// writers store the capacity, readers read at most the capacity and keep the rest.
template <typename T, size_t N> struct FixedArray
{
    using Element = std::conditional_t<std::is_arithmetic_v<T>, FixedArrayElement<T>, T>;
    static_assert(sizeof(Element) == sizeof(T));
    T values[N];

    T& operator[](size_t i) { return values[i]; }
    const T& operator[](size_t i) const { return values[i]; }
    static constexpr size_t size() { return N; }
};

template <typename T, size_t N> struct ExternalTransfer<FixedArray<T, N>>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "staticvector"; }

    class View
    {
      public:
        using value_type = typename FixedArray<T, N>::Element;
        explicit View(FixedArray<T, N>& a) : m_Data(reinterpret_cast<value_type*>(a.values)) {}
        size_t size() const { return m_Size; }
        value_type* data() { return m_Data; }
        value_type* begin() { return m_Data; }
        value_type* end() { return m_Data + m_Size; }
        void resize(size_t n) { m_Size = n < N ? n : N; }

      private:
        value_type* m_Data;
        size_t m_Size = N;
    };

    template <typename TF> static void Transfer(FixedArray<T, N>& a, TF& t)
    {
        View view(a);
        t.TransferSTLStyleArray(view, 0);
    }
};

struct HumanGoal
{
    math::xform m_X;
    float m_WeightT = 0.0f;
    float m_WeightR = 0.0f;
    math::float3 m_HintT;
    float m_HintWeightT = 0.0f;

    static const char* GetTypeString() { return "HumanGoal"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(m_X, "m_X");
        t.Transfer(m_WeightT, "m_WeightT");
        t.Transfer(m_WeightR, "m_WeightR");
        t.Transfer(m_HintT, "m_HintT");
        t.Transfer(m_HintWeightT, "m_HintWeightT");
    }
};

struct HandPose
{
    math::xform m_GrabX;
    FixedArray<float, 20> m_DoFArray{};
    float m_Override = 0.0f;
    float m_CloseOpen = 0.0f;
    float m_InOut = 0.0f;
    float m_Grab = 0.0f;

    static const char* GetTypeString() { return "HandPose"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(m_GrabX, "m_GrabX");
        t.Transfer(m_DoFArray, "m_DoFArray");
        t.Transfer(m_Override, "m_Override");
        t.Transfer(m_CloseOpen, "m_CloseOpen");
        t.Transfer(m_InOut, "m_InOut");
        t.Transfer(m_Grab, "m_Grab");
    }
};

struct HumanPose
{
    math::xform m_RootX;
    math::float3 m_LookAtPosition;
    math::float4 m_LookAtWeight;
    FixedArray<HumanGoal, 4> m_GoalArray;
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    FixedArray<float, 55> m_DoFArray{};
    FixedArray<math::float3, 8> m_TDoFArray;

    static const char* GetTypeString() { return "HumanPose"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(m_RootX, "m_RootX");
        t.Transfer(m_LookAtPosition, "m_LookAtPosition");
        t.Transfer(m_LookAtWeight, "m_LookAtWeight");
        t.Transfer(m_GoalArray, "m_GoalArray");
        t.Transfer(m_LeftHandPose, "m_LeftHandPose");
        t.Transfer(m_RightHandPose, "m_RightHandPose");
        t.Transfer(m_DoFArray, "m_DoFArray");
        t.Transfer(m_TDoFArray, "m_TDoFArray");
    }
};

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
