#pragma once
// The humanoid pose: body transform, four limb goals, look-at request, both hands' finger muscles,
// the 55 body muscles and eight translation offsets. Clips store it under these keys; the
// retargeting, blending and IK operations work on it in place. `FixedArray` is the stored
// "staticvector": a fixed capacity written as a count and its elements.
#include "Runtime/Animation/Kinetra/MathRecords.h"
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
